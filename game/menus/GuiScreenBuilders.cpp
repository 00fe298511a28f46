// The builders of the widget screens 0-30: engine push buttons, labels and sliders on
// the rectangles of each screen's layout, bound to the callbacks of GuiCallbacks.cpp.
#include <algorithm>
#include <iterator>
#include <string>

#include "game/core/WyxBridge.h"
#include "game/engine/base/Log.h"
#include "game/engine/mgui/MManager.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/UiData.h"

namespace {

using Quelm::MGui::MWidget;
using GSM = GuiScreenManager;

// The rows of one layout control; rows the layout does not give stay zero.
struct Rows {
    explicit Rows(const std::string& identifier) {
        // The identifier has the form "layout|control", for instance "mainmenu|PlayGame". A
        // control that the layout lacks shows up as a row of zero width and height, which is what
        // the builders test before making an optional button.
        count = LangFileDirData::GetButtonList(&g_UiData, identifier, rows, std::size(rows));
    }
    const ButtonRow& operator[](int i) const { return rows[i]; }
    // Layout rows give the top left corner while the widget factories take the centre: x 100 with
    // w 40 gives 120.
    float cx(int i) const { return rows[i].x + rows[i].w / 2.0f; }
    float cy(int i) const { return rows[i].y + rows[i].h / 2.0f; }
    ButtonRow rows[LangFileDirData::kDefaultRowCapacity];
    int count = 0;
};

// Takes tb as the touch, cl as the click and pr as the press callback; null leaves that event
// without one. Here pr comes last so that it can be omitted, but CreateMenuButton expects it
// before hl, so keep the two orders apart when editing.
MWidget* Button(GSM* m, MWidget* parent, const char* label, GuiCallback tb, GuiCallback cl, const Rows& r, int row,
                float padX, float padY, int32_t hl, GuiCallback pr = nullptr) {
    return CreateMenuButton(m, parent, label, tb, cl, r.cx(row), r.cy(row), r[row].w, r[row].h, padX, padY, pr, hl);
}

// The centre passed on is the one from the layout, just as in Button, and not an offset from the
// parent. Callers therefore give screen positions for grouped buttons too.
MWidget* Child(GSM* m, MWidget* parent, const char* label, GuiCallback tb, GuiCallback cl, const Rows& r, int row,
               float padX, float padY, int32_t hl, GuiCallback pr = nullptr) {
    return CreateChildButton(m, parent, label, tb, cl, r.cx(row), r.cy(row), r[row].w, r[row].h, padX, padY, pr, hl);
}

// Takes no parent and hangs the slider on the screen's panel, so CreatePanel has to run before it.
GuiSlider* Slider(GSM* m, const Rows& r, int row, float range, GuiCallback over, GuiCallback press,
                  GuiCallback release) {
    return CreateMenuSlider(m, m->panel, over, press, r.cx(row), r.cy(row), r[row].w, r[row].h, 0.0f, 0.0f, range,
                            release);
}

void Ads(int state) {
    // The hook is optional; without it the screens are built the same and no state is reported.
    if (g_MenuLinks.setAdvState != nullptr) g_MenuLinks.setAdvState(state);
}

// Read at each call rather than stored, because the design size is zero until CreateGuiController
// has set it.
float GW() { return static_cast<float>(GuiDesignWidth); }
float GH() { return static_cast<float>(GuiDesignHeight); }

// Covers the full design height and is centred, so a smaller w leaves equal margins left and
// right: the title's width of GW() - 160 keeps 80 units free on each side.
MWidget* FullScreenButton(GSM* m, const char* label, float w, GuiCallback cl, int32_t hl) {
    return CreateMenuButton(m, m->panel, label, nullptr, cl, GW() / 2.0f, GH() / 2.0f, w, GH(), 0.0f, 0.0f, nullptr,
                            hl);
}

// Without the hook the bike counts as locked and its buttons are not built.
bool BikeUnlocked() { return g_MenuLinks.isBikeUnlocked != nullptr && g_MenuLinks.isBikeUnlocked(); }

// Forgets a group and its buttons before the group is deleted, so that the highlight
// walk never meets a deleted button.
void DeleteGroup(GSM* m, MWidget* group) {
    // Null is accepted, so callers can pass the result of a failed lookup straight in.
    if (group == nullptr) return;
    std::vector<Quelm::MGui::MObject*> inside;
    // The list has to be gathered while the group still exists. Asking for the class name MWidget
    // is what the static_cast in the loop relies on.
    group->FindChildren("MWidget", &inside);
    for (Quelm::MGui::MObject* o : inside) m->buttonMap.erase(static_cast<MWidget*>(o));
    m->buttonMap.erase(group);
    // Bindings of the group and of everything inside it go as well, or the list would keep
    // pointers to deleted widgets.
    std::erase_if(m->bindings, [&](const GSM::Binding& b) {
        return b.widget == group || std::find(inside.begin(), inside.end(), b.widget) != inside.end();
    });
    delete group;
}

} // namespace

void GuiScreenManager::CreateTitleScreen() {
    // Comes first in every screen builder, because the buttons and sliders that follow take the
    // panel as their parent or ancestor.
    CreatePanel();
    Ads(4);
    FullScreenButton(this, "TitleStart", GW() - 160.0f, &GSM::TitleClicked, 0);
}

void GuiScreenManager::CreateMainMenuScreen() {
    CreatePanel();
    Ads(5);
    // The hook can name another layout for the main menu; the control names after the bar stay the
    // same, so such a layout must use them too.
    const std::string screen =
        g_MenuLinks.mainMenuLayoutPath != nullptr ? g_MenuLinks.mainMenuLayoutPath() : std::string("mainmenu");
    const Rows play(screen + "|PlayGame");
    // Play Game and Exit exist only where the layout gives their row a height. Help And Options is
    // built without that test, so each main menu layout needs a row for it.
    if (play[0].h > 0.0f) {
        Button(this, panel, "Play Game", &GSM::MainMenuTouch, &GSM::MainMenuClicked, play, 0, 0, 4, 1);
    }
    const Rows help(screen + "|HelpOption");
    Button(this, panel, "Help And Options", &GSM::MainMenuTouch, &GSM::MainMenuClicked, help, 0, 0, 4, 1);
    const Rows exit(screen + "|MenuExit");
    if (exit[0].h > 0.0f) Button(this, panel, "Exit", &GSM::MainMenuTouch, &GSM::MainMenuClicked, exit, 0, 10, 2, 1);
}

void GuiScreenManager::CreatePlayGameScreen() {
    CreatePanel();
    Ads(6);
    const std::string screen = g_PlainLayoutFlag ? "playgame" : "playgameads";
    struct Item {
        const char* label;
        const char* control;
    };
    // The label names the widget, while the control only finds its rectangle, so the two may
    // differ, as with Name Register and SaveAndLoad.
    static const Item kItems[] = {{"Arcade", "Arcade"},   {"Original", "Original"},         {"Zorky Box", "ZorkyBox"},
                                  {"Records", "Records"}, {"Name Register", "SaveAndLoad"}, {"Exit", "Exit"}};
    for (const Item& item : kItems) {
        const bool exit = std::string(item.label) == "Exit";
        // The meaning of a flags bit depends on the screen: 0x4 hides Zorky Box here, but Modify
        // Name on the name list.
        if (std::string(item.label) == "Zorky Box" && (flags & 0x4) != 0) continue;
        const Rows r(screen + "|" + item.control);
        Button(this, panel, item.label, &GSM::PlayGameTouch, &GSM::Decide, r, 0, exit ? 10.0f : 0.0f,
               exit ? 2.0f : 3.0f, 1);
    }
}

// Does not report an ad state, so the one set by the previous screen stays in force.
void GuiScreenManager::CreateHelpAndOptionScreen() {
    CreatePanel();
    struct Item {
        const char* label;
        const char* control;
    };
    static const Item kItems[] = {
        {"Controls", "HowToPlay"}, {"Settings", "Settings"},           {"Credits", "Credits"},
        {"Special", "Special"},    {"PrivacyPolicy", "PrivacyPolicy"}, {"TermsOfUse", "TermsOfUse"}};
    for (const Item& item : kItems) {
        const Rows r(std::string("helpandoption|") + item.control);
        // Special is left out when its rectangle lacks a width or a height; the other entries are
        // built whatever the layout says.
        if (std::string(item.label) == "Special" && (r[0].w == 0.0f || r[0].h == 0.0f)) continue;
        Button(this, panel, item.label, &GSM::HelpOptionTouch, &GSM::HelpOptionClicked, r, 0, 0, 4, 1);
    }
    const Rows exit("helpandoption|Exit");
    Button(this, panel, "Exit", &GSM::HelpOptionTouch, &GSM::HelpOptionClicked, exit, 0, 10, 2, 1);
}

void GuiScreenManager::CreateArcadeRuleScreen() {
    CreatePanel();
    Ads(11);
    const Rows r(g_PlainLayoutFlag ? "arcade|ArcadeList" : "arcade|ArcadeListAds");
    static const char* const kLabels[] = {"Arcade Rule", "3 minutes", "5 minutes", "10 minutes", "Exit"};
    // One control holds the rows of all five buttons, so the order of kLabels must match the order
    // of the rows in both layouts. Exit, the last, gets its own padding.
    for (int i = 0; i < 5; ++i) {
        Button(this, panel, kLabels[i], &GSM::ArcadeRuleTouch, &GSM::Decide, r, i, i == 4 ? 10.0f : 0.0f,
               i == 4 ? 2.0f : 4.0f, 1);
    }
}

// Can be called again while the screen is up: the old G1 is found by its label and deleted first,
// so the group is not doubled. Row 0 is the group's rectangle, rows 1 and 2 are its buttons, and
// row 3 belongs to the Exit button of CreateNameSaveLoadScreen. Flags 0x2 and 0x4 leave out Delete
// Name and Modify Name.
void GuiScreenManager::BuildNameSaveLoadGroup() {
    if (panel == nullptr) return;
    DeleteGroup(this, dynamic_cast<MWidget*>(panel->FindChild("G1", false)));
    const Rows r("namesaveload|SaveLoadList");
    MWidget* group = Button(this, panel, "G1", nullptr, nullptr, r, 0, 0, 3, 0);
    if ((flags & 0x2) == 0) {
        Child(this, group, "Delete Name", &GSM::NameSaveLoadTouch, &GSM::NameSaveLoadClicked, r, 1, 0, 4, 1);
    }
    if ((flags & 0x4) == 0) {
        Child(this, group, "Modify Name", &GSM::NameSaveLoadTouch, &GSM::NameSaveLoadClicked, r, 2, 0, 4, 1);
    }
}

void GuiScreenManager::CreateNameSaveLoadScreen() {
    CreatePanel();
    Ads(11);
    BindWidgetEvent(GetGuiManager(), "TouchEnd", this, &GSM::NameSaveLoadTouchEnd);
    // Slots count from 1, so with a selection of 0 there is no name to delete or modify and the
    // group is not built.
    if (SelectedNameSlot > 0) BuildNameSaveLoadGroup();
    const Rows list("namesaveload|SaveLoadList");
    Button(this, panel, "Exit", &GSM::NameSaveLoadTouch, &GSM::NameSaveLoadClicked, list, 3, 10, 2, 1);

    const Rows names("namesaveload|NameList");
    MWidget* group = Button(this, panel, "G2", nullptr, nullptr, names, 0, 0, 3, 0);
    static const char* const kSlots[] = {"1 Name", "2 Name", "3 Name", "4 Name"};
    for (int n = 1; n <= 4; ++n) {
        // A set bit leaves the slot out: 0x8 stands for slot 1, 0x10 for slot 2, up to 0x40 for
        // slot 4. The remaining slots keep their own rows and do not move up.
        if ((flags & (0x8 << (n - 1))) != 0) continue;
        MWidget* slot =
            Child(this, group, kSlots[n - 1], &GSM::NameSlotTouch, &GSM::NameSlotClicked, names, n, 0, 3, 0);
        // Connected through a lambda because the handler needs to know which slot changed. The
        // connection's id is recorded in bindings together with the slot, the list that
        // DeleteGroup also clears by widget.
        const uint64_t id =
            slot->Connect("StateChanged", this, [this, slot](int32_t state) { NameSlotStateChanged(state, slot); });
        bindings.push_back({slot, "StateChanged", id});
    }
}

// A bare panel with no buttons of its own, for a screen that offers nothing to touch.
void GuiScreenManager::CreateEmptyScreen() {
    CreatePanel();
    Ads(11);
}

// Unlike BuildNameSaveLoadGroup this removes no earlier G1, so it must run only once for a panel.
// CreateNameEnterScreen may leave it out, which is why it checks the panel itself.
void GuiScreenManager::BuildNameEnterGrid() {
    if (panel == nullptr) return;
    const Rows r("nameenter|NameEnterList");
    MWidget* group = Button(this, panel, "G1", nullptr, nullptr, r, 0, 3, 4, 0);
    struct Cell {
        const char* label;
        bool middle;
        int32_t hl;
    };
    // Listed column by column, three cells each, and taken from layout rows 1 to 9 in that order:
    // "center up" at index 3 uses row 4. Up and down of a column share one highlight bit (4, 8 or
    // 16), and the middle cells have none.
    static const Cell kCells[9] = {{"left up", false, 4},   {"Left Middle", true, 0},   {"left down", false, 4},
                                   {"center up", false, 8}, {"Center Middle", true, 0}, {"center down", false, 8},
                                   {"right up", false, 16}, {"Right Middle", true, 0},  {"right down", false, 16}};
    for (int i = 0; i < 9; ++i) {
        const Cell& c = kCells[i];
        // The cells have no click callback. The up and down arrows act on the press, while the
        // middle cells get just the touch callback and a larger vertical padding.
        Child(this, group, c.label, &GSM::NameEnterTouch, nullptr, r, i + 1, 3, c.middle ? 9.0f : 4.0f, c.hl,
              c.middle ? nullptr : &GSM::NameEnterPressed);
    }
    const Rows ee("nameenter|ExitAndEnter");
    Button(this, panel, "Enter", &GSM::NameEnterTouch, &GSM::NameEnterClicked, ee, 0, 1, 2, 2);
    Button(this, panel, "Exit", &GSM::NameEnterTouch, &GSM::NameEnterClicked, ee, 1, 1, 2, 2);
}

void GuiScreenManager::CreateNameEnterScreen() {
    CreatePanel();
    Ads(11);
    JoyNavReset(&g_JoyNavigator);
    // Bound before the early return below, because the lift of the held finger must be noticed
    // even though the grid does not exist yet.
    BindWidgetEvent(panel, "TouchEnd", this, &GSM::NameEnterTouchEnd);
    // The finger that chose an empty slot on the name list is still down: the grid waits
    // for it to lift, so that the same touch cannot press a letter.
    if (g_NameSlotPressFlag) return;
    BuildNameEnterGrid();
}

void GuiScreenManager::CreateReadySetScreen() {
    CreatePanel();
    Ads(11);
    const Rows r("readyset|ReadySetList");
    Button(this, panel, "Yes", &GSM::ReadySetTouch, &GSM::Decide, r, 0, 30, 4, 2);
    Button(this, panel, "No", &GSM::ReadySetTouch, &GSM::Decide, r, 1, 30, 4, 2);
}

// Shared by the settings of the main menu and of the pause menu, which differ here only in the
// withdraw button. Select Music, Controls, Vibration and Edit Withdraw depend on their row having
// a height; Exit, Mute and the volume arrows are built regardless. Both volume arrows carry
// highlight 8, so they count as one entry.
void GuiScreenManager::BuildSettingsControls(bool withWithdraw) {
    const GuiCallback tb = &GSM::SettingsTouch;
    const GuiCallback cl = &GSM::SettingsClicked;
    const Rows back("settings|Back");
    Button(this, panel, "Exit", tb, cl, back, 0, 10, 2, 1);
    const Rows select("settings|BGMSelect");
    if (select[0].h != 0.0f) Button(this, panel, "Select Music", tb, cl, select, 0, 60, 4, 4);
    const Rows mute("settings|BGMMute");
    Button(this, panel, "Mute", tb, cl, mute, 0, 60, 4, 64);
    const Rows volume("settings|SEVolumeLevel");
    Button(this, panel, "SEVolume Left", tb, cl, volume, 0, 30, 4, 8);
    Button(this, panel, "SEVolume Right", tb, cl, volume, 1, 30, 4, 8);
    const Rows control("settings|Control");
    if (control[0].h != 0.0f) Button(this, panel, "Controls", tb, cl, control, 0, 60, 4, 2);
    const Rows vibration("settings|Vibration");
    if (vibration[0].h != 0.0f) Button(this, panel, "Vibration", tb, cl, vibration, 0, 60, 4, 128);
    if (!withWithdraw) return;
    const Rows age("settings|AgeGate");
    if (age[0].h != 0.0f) {
        const float offset = static_cast<float>(GetSettingsRowOffset());
        // The row offset moves this button to the left of its layout place: a centre of 500 with
        // an offset of 40 ends up at 460. The width, height and vertical position stay those of
        // the layout.
        CreateMenuButton(this, panel, "Edit Withdraw", nullptr, cl, age.cx(0) - offset, age.cy(0), age[0].w, age[0].h,
                         60, 4, nullptr, 512);
    }
}

void GuiScreenManager::CreateSettingsScreen() {
    CreatePanel();
    Ads(10);
    BuildSettingsControls(true);
}

void GuiScreenManager::CreatePauseSettingsScreen() {
    CreatePanel();
    Ads(11);
    BuildSettingsControls(false);
}

void GuiScreenManager::CreateRecordScreen() {
    CreatePanel();
    Ads(11);
    const Rows r("record|RecordList");
    static const char* const kLabels[] = {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"};
    for (int i = 0; i < 6; ++i) {
        // Only the four name tabs can be hidden: 0x2 stands for "1 Record" and 0x10 for "4
        // Record". The row index stays i, so a hidden tab leaves a gap and does not shift the
        // others.
        if (i >= 1 && i <= 4 && (flags & (0x2 << (i - 1))) != 0) continue;
        const bool exit = i == 5;
        Button(this, panel, kLabels[i], &GSM::RecordTouch, &GSM::Decide, r, i, exit ? 10.0f : 0.0f, exit ? 2.0f : 4.0f,
               1);
    }
}

void GuiScreenManager::CreatePutRecordScreen() {
    CreatePanel();
    Ads(11);
    const Rows g1("putrecord|G1");
    MWidget* group = Button(this, panel, "G1", nullptr, nullptr, g1, 0, 20, 4, 0);
    const Rows tabs("putrecord|PutRecordList");
    static const char* const kTabs[] = {"AC", "OR", "ZB"};
    // The tabs react to the touch alone and have no click callback, unlike the arrows below, which
    // have both.
    for (int i = 0; i < 3; ++i) Child(this, group, kTabs[i], &GSM::PutRecordTouch, nullptr, tabs, i, 20, 4, 2);
    const Rows sign("putrecord|Sign");
    Child(this, panel, "Left", &GSM::PutRecordTouch, &GSM::PutRecordClicked, sign, 0, 30, 4, 4);
    Child(this, panel, "Right", &GSM::PutRecordTouch, &GSM::PutRecordClicked, sign, 1, 30, 4, 4);
    const Rows exit("putrecord|Exit");
    Button(this, panel, "Exit", nullptr, &GSM::PutRecordClicked, exit, 0, 10, 2, 1);
}

void GuiScreenManager::CreateZorkyBoxScreen() {
    CreatePanel();
    Ads(11);
    const GuiCallback tb = &GSM::ZorkyBoxTouch;
    const GuiCallback cl = &GSM::ZorkyBoxClicked;
    const Rows start("zorkybox|StartRule");
    // The cast is needed because Button returns a plain MWidget, which is kept here as a push
    // button for SetEnabled. The global points into this screen's tree, so it is valid only as
    // long as the panel.
    g_RuleStartButton =
        dynamic_cast<Quelm::MGui::MPushButton*>(Button(this, panel, "Rule Start", nullptr, cl, start, 0, 4, 2, 0));
    // Selections 2 to 17 are sixteen values, as many as there are games; with any other selection
    // the start button is disabled.
    if (g_RuleStartButton != nullptr) g_RuleStartButton->SetEnabled(ZorkyBoxSelection >= 2 && ZorkyBoxSelection <= 17);

    const Rows grid("zorkybox|SelectMiniGame");
    // These rows are not rectangles but pairs: row 0 is the top left corner of the grid, row 1 the
    // step between cells and row 2 the size of a cell.
    const float x0 = grid[0].x, y0 = grid[0].y, dx = grid[1].x, dy = grid[1].y, w = grid[2].x, h = grid[2].y;
    // The group spans four cells, that is three steps plus one cell each way: a step of 100 and a
    // cell of 80 make it 380 wide, with its centre at x0 + 190.
    MWidget* g1 = CreateMenuButton(this, panel, "G1", nullptr, nullptr, x0 + (3 * dx + w) / 2.0f,
                                   y0 + (3 * dy + h) / 2.0f, 3 * dx + w, 3 * dy + h, 2, 3, nullptr, 0);
    static const char* const kGames[16] = {"1-1", "1-2", "1-3", "1-S", "2-1", "2-2", "2-3", "2-S",
                                           "3-1", "3-2", "3-3", "3-S", "S-1", "S-2", "S-3", "S-S"};
    for (int k = 0; k < 16; ++k) {
        // Game k is hidden by bit k + 2, from 0x4 for "1-1" to 0x20000 for "S-S". Its cell stays
        // empty.
        if ((flags & (0x4 << k)) != 0) continue;
        // The games run down the columns: k = 6, "2-3", lies in column 1, row 2, so its centre is
        // x0 + dx + w/2, y0 + 2dy + h/2.
        const int column = k / 4;
        const int row = k % 4;
        CreateChildButton(this, g1, kGames[k], tb, cl, x0 + column * dx + w / 2.0f, y0 + row * dy + h / 2.0f, w, h, 2,
                          3, nullptr, 2048);
    }

    const Rows choose("zorkybox|Choose");
    MWidget* g2 = Button(this, panel, "G2", nullptr, nullptr, choose, 0, 30, 4, 0);
    // The name arrows need at least one registered name to step through; the Name button itself is
    // built even with none.
    if (GetNameCount() >= 1) {
        Child(this, g2, "Name Left", tb, cl, choose, 1, 0, 4, 256);
        Child(this, g2, "Name Right", tb, cl, choose, 2, 0, 4, 256);
    }
    Child(this, g2, "Name", tb, cl, choose, 3, 0, 4, 128);
    // Flag 0x2 takes both character arrows away. The later rows of the control keep their numbers,
    // so Exit is still row 6.
    if ((flags & 0x2) == 0) {
        Child(this, g2, "Chara left", tb, cl, choose, 4, 30, 4, 32);
        Child(this, g2, "Chara Right", tb, cl, choose, 5, 30, 4, 32);
    }
    MWidget* exit = Button(this, panel, "Exit", nullptr, cl, choose, 6, 10, 2, 1024);
    BindWidgetEvent(exit, "TouchLeave", this, &GSM::ZorkyBoxExitLeave);
    const Rows enter("zorkybox|Enter");
    Button(this, panel, "ZBEnter", nullptr, cl, enter, 0, 2, 2, 512);
    ZorkyBoxButtonEnableRequest[0] = 1;
    ZorkyBoxButtonEnableRequest[1] = 1;
    if (BikeUnlocked()) {
        const Rows bike("zorkybox|ZbBikeCon");
        Button(this, panel, "Bike", nullptr, cl, bike, 0, 4, 2, 64);
    }
}

void GuiScreenManager::CreateNameWarningScreen() {
    CreatePanel();
    Ads(11);
    FullScreenButton(this, "Name Warning", GW(), &GSM::Decide, 0);
}

void GuiScreenManager::CreateCarSelectScreen() {
    CreatePanel();
    Ads(11);
    const Rows slider("carselect|Slider");
    GuiSlider* s = Slider(this, slider, 0, 10.0f, nullptr, &GSM::CarSelectSliderPress, &GSM::CarSelectSliderRelease);
    // Slider takes only over, press and release callbacks, so the click is bound separately.
    BindWidgetEvent(s, "Clicked", this, &GSM::CarSelectSliderClicked);
    const Rows faces("carselect|Face");
    static const char* const kFaces[] = {"ORVY", "VAN", "LUMA", "NED"};
    // The faces act on the touch and have no click; the arrows below are the reverse.
    for (int i = 0; i < 4; ++i) Button(this, panel, kFaces[i], &GSM::CarSelectTouch, nullptr, faces, i, 1, 1, 1);
    const Rows arrows("carselect|Arrow");
    Button(this, panel, "Left", nullptr, &GSM::CarSelectClicked, arrows, 0, 20, 4, 8);
    Button(this, panel, "Right", nullptr, &GSM::CarSelectClicked, arrows, 1, 20, 4, 16);
    const Rows back("carselect|Back");
    Button(this, panel, "Exit", &GSM::CarSelectTouch, &GSM::CarSelectClicked, back, 0, 10, 2, 2);
    if (BikeUnlocked()) {
        const Rows bike("carselect|Bike");
        Button(this, panel, "Bike", nullptr, &GSM::CarSelectClicked, bike, 0, 1, 2, 4);
    }
}

void GuiScreenManager::CreateRecordsEnterScreen() {
    CreatePanel();
    Ads(11);
    // The clamp keeps both the row indices (at most 9) and the range copied from kNames within
    // bounds, whatever the name count says.
    const int n = std::clamp(GetNameCount(), 0, 4);
    const Rows r("readyset|RecordsEntry");
    // The layout has a pair of rows for each number of names: row 2n is the first button's
    // rectangle, and the y of row 2n + 1 is the distance between buttons. Two names use rows 4 and
    // 5.
    const ButtonRow& first = r[2 * n];
    const float step = r[2 * n + 1].y;
    static const char* const kNames[] = {"RecordsEnterName 1", "RecordsEnterName 2", "RecordsEnterName 3",
                                         "RecordsEnterName 4"};
    std::vector<const char*> labels(kNames, kNames + n);
    // A new name is offered only while one of the four places is free. No names give two buttons,
    // two names give four, and four names give five.
    if (n < 4) labels.push_back("EnterNewName");
    labels.push_back("NO Enter Name");
    for (size_t i = 0; i < labels.size(); ++i) {
        // With a first y of 200 and a step of 60, the third button starts at 320.
        const float top = first.y + static_cast<float>(i) * step;
        CreateMenuButton(this, panel, labels[i], &GSM::RecordsEnterTouch, &GSM::RecordsEnterClicked,
                         first.x + first.w / 2.0f, top + first.h / 2.0f, first.w, first.h, 0, 4, nullptr, 32);
    }
}

void GuiScreenManager::CreatePauseScreen() {
    CreatePanel();
    Ads(11);
    const Rows r(g_PlainLayoutFlag ? "pauseongame|PauseOnGameList" : "pauseongameads|PauseOnGameList");
    static const char* const kLabels[] = {"Resume", "Help And Option", "Main Menu", "Retry"};
    for (int i = 0; i < 4; ++i) Button(this, panel, kLabels[i], &GSM::PauseTouch, &GSM::Decide, r, i, 0, 4, 2);
    // An optional hook adds its own button to the same panel after the four regular ones.
    if (g_MenuLinks.createResumeButton != nullptr) g_MenuLinks.createResumeButton(panel);
}

// Like the main menu's help screen, this leaves the ad state as it was.
void GuiScreenManager::CreatePauseHelpAndOptionScreen() {
    CreatePanel();
    const Rows r("pausehelpandoption|PauseHandOList");
    static const char* const kLabels[] = {"Controls", "Settings", "PrivacyPolicy", "TermsOfUse", "Exit"};
    for (int i = 0; i < 5; ++i) {
        const bool exit = i == 4;
        Button(this, panel, kLabels[i], &GSM::PauseHelpTouch, &GSM::PauseHelpClicked, r, i, exit ? 10.0f : 0.0f,
               exit ? 2.0f : 4.0f, 1);
    }
}

void GuiScreenManager::CreateLetterWheelScreen() {
    CreatePanel();
    Ads(11);
    // Positions are fixed here rather than read from the layout: one set for aspect index 0 and
    // another for the rest. They are centres already, so they go to the factories without the
    // halving that Rows does.
    const bool fourThree = g_UiData.aspectIndex == 0;
    GuiSlider* s =
        CreateMenuSlider(this, panel, &GSM::LetterWheelOver, &GSM::LetterWheelPress, fourThree ? 511.0f : 478.0f,
                         fourThree ? 577.0f : 495.5f, fourThree ? 684.0f : 570.0f, fourThree ? 200.0f : 191.0f, 0, 0,
                         4.0f, &GSM::LetterWheelRelease);
    (void)s;
    const float y = fourThree ? 624.0f : 519.0f;
    // The arrows have a press callback in place of a click, so they respond when the finger goes
    // down.
    CreateMenuButton(this, panel, "left", &GSM::LetterArrowTouch, nullptr, fourThree ? 44.0f : 92.0f, y, 44, 40, 30, 4,
                     &GSM::LetterArrowPressed, 8);
    CreateMenuButton(this, panel, "Right", &GSM::LetterArrowTouch, nullptr, fourThree ? 948.0f : 847.0f, y, 44, 40, 30,
                     4, &GSM::LetterArrowPressed, 8);
}

void GuiScreenManager::CreateCreditsScreen() {
    CreatePanel();
    Ads(11);
    // A tap anywhere leaves the credits, as the one button covers the whole screen and its click
    // is a cancel.
    FullScreenButton(this, "Credits", GW(), &GSM::Cancel, 1);
}

void GuiScreenManager::CreateHowToPlayScreen() {
    CreatePanel();
    Ads(11);
    Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "CreateWidgetControls.\r\n");
    const Rows lr("mainhowtoplay|LeftAndRight");
    Button(this, panel, "Left", &GSM::HowToPlayTouch, &GSM::HowToPlayClicked, lr, 0, 3, 2, 4);
    Button(this, panel, "Right", &GSM::HowToPlayTouch, &GSM::HowToPlayClicked, lr, 1, 3, 2, 4);
    // Row 2 of the arrows' control is the slider's rectangle. SliderStoreValue runs on the press,
    // before the release handler finishes the drag.
    Slider(this, lr, 2, 10.0f, nullptr, &GSM::SliderStoreValue, &GSM::HowToPlaySliderRelease);
    const Rows exit("mainhowtoplay|Exit");
    Button(this, panel, "Exit", &GSM::HowToPlayTouch, &GSM::HowToPlayClicked, exit, 0, 10, 2, 1);
}

void GuiScreenManager::CreateSpecialScreen() {
    CreatePanel();
    Ads(11);
    const Rows list("special|SpecialList");
    const Rows offset("special|Offset");
    static const char* const kLabels[] = {"Display Speed", "Arrow", "Destination Mark", "Another Day"};
    static const int32_t kHighlights[] = {4, 8, 16, 32};
    for (int k = 0; k < 4; ++k) {
        // The layout gives one rectangle and a vertical step, not four rows: with a step of 70,
        // Another Day (k = 3) lies 210 below Display Speed. kLabels and kHighlights are read with
        // the same index and must stay in step.
        CreateMenuButton(this, panel, kLabels[k], &GSM::SpecialTouch, &GSM::SpecialClicked, list.cx(0),
                         list.cy(0) + static_cast<float>(k) * offset[0].y, list[0].w, list[0].h, 0, 2, nullptr,
                         kHighlights[k]);
    }
    const Rows exit("special|Exit");
    Button(this, panel, "Exit", &GSM::SpecialTouch, &GSM::SpecialClicked, exit, 0, 10, 2, 1);
}

void GuiScreenManager::CreateLoadingHowToPlayScreen() {
    CreatePanel();
    Ads(11);
    const Rows r("loadinghowtoplay|LoadingHowToPlayList");
    // Exit is row 0 here, so the arrows are rows 1 and 2 and the slider row 3, one further on than
    // on the main how-to-play screen.
    Button(this, panel, "Exit", nullptr, &GSM::LoadingHowToPlayClicked, r, 0, 3, 2, 1);
    Button(this, panel, "Left", &GSM::LoadingHowToPlayTouch, &GSM::LoadingHowToPlayClicked, r, 1, 10, 3, 4);
    Button(this, panel, "Right", &GSM::LoadingHowToPlayTouch, &GSM::LoadingHowToPlayClicked, r, 2, 10, 3, 4);
    Slider(this, r, 3, 10.0f, nullptr, &GSM::SliderStoreValue, &GSM::LoadingHowToPlaySliderRelease);
}

void GuiScreenManager::CreateBranchScreen() {
    CreatePanel();
    Ads(11);
    FullScreenButton(this, "Branch", GW(), &GSM::BranchClicked, 0);
}

void GuiScreenManager::CreateNoticeScreen() {
    CreatePanel();
    Ads(9);
    // The rectangles come from a table chosen by aspect index instead of a layout control, and the
    // loop reads two entries, More Info first.
    const NoticeButtonRect* rects = GetNoticeButtonLayout(g_UiData.aspectIndex);
    static const char* const kLabels[] = {"More Info", "OK"};
    for (int i = 0; i < 2; ++i) {
        const NoticeButtonRect& r = rects[i];
        // The table stores corners too, and without Rows the centre is worked out here: x 300 with
        // w 200 gives 400.
        CreateMenuButton(this, panel, kLabels[i], &GSM::NoticeTouch, &GSM::NoticeClicked, r.x + r.w / 2.0f,
                         r.y + r.h / 2.0f, r.w, r.h, 10, 2, nullptr, 1);
    }
}
