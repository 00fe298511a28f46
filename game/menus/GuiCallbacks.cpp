/*
 * Turns touches on the screen's widgets, and the back button, into what the menus read: an item
 * index in MenuPaths and key presses written to pad port 0. In general a touch handler moves the
 * selection and the click handler that follows acts on it through PressDecide, PressCancel or a
 * direction, so the index must be in place before the press. Settings, drivers and wheel steps go
 * instead through the optional hooks in g_MenuLinks, tested for null before use. The long-press
 * counter, the touched arrow, ZorkyBoxSelection, SelectedNameSlot and g_NameSlotPressFlag carry
 * state from one callback to the next.
 */
#include "game/menus/GuiCallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/base/Log.h"
#include "game/menus/DriverSelect.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"

int32_t LongPressCounter = 0;
// 0 while no repeat is due, 1 for a repeat in direction 0 and 2 for the other direction;
// LongPressStep rewrites it on each call.
int32_t NameArrowPressed = 0;
int32_t g_ControlType = 0;
int32_t g_Vibration = 0;
int32_t g_MusicState = 0;
int32_t g_LastMusicState = 0;
// Set when a state change on an empty name slot has already made the decision, so that the click
// that follows does not decide a second time. A touch end clears it on both the slot screen and
// the name editor.
bool g_NameSlotPressFlag = false;
// Far enough back that the first back press is always taken.
double g_LastBackPressMs = -1000.0;

namespace {

using Quelm::MGui::MWidget;

// 1 steps up and 0 steps down, the reverse of the direction LongPressStep takes.
int32_t s_NameStepDirection = 0;
int32_t s_ArrowTouched = 0;
// 0 puts the focus on Enter, 1 on Exit.
int32_t s_EnterExitFocus = 0;

// An arrow held for more than this many LongPressStep calls has already repeated, so the touch
// handlers skip their own single step.
constexpr int kLongPressTouchLimit = 60;
constexpr int kBackPressMinMs = 400;

// Stores both masks in the port byte by byte, lowest byte first, whatever the host's byte order.
// Both words are overwritten, not merged, so a second press before the port is read replaces the
// first.
void WritePortMasks(uint32_t pressed, uint32_t held) {
    TlPadPort* port = tlPadGetPort(0);
    if (port == nullptr) return;
    auto write = [port](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) port->bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    write(kTlPadHeldOffset, held);
    write(kTlPadPressedOffset, pressed);
}

// Returns the key's word in the pad table, or null when its code lies outside the table; callers
// must check before they read or stamp it.
int32_t* KeyEntry(int key) {
    const int code = g_PadKeyCodes[key];
    if (code < 0 || code >= kPadTableCodeWords) return nullptr;
    return &g_PadButtonTable[code];
}

// Start, decide and cancel: a pressed bit once per pad update, the held bit always.
void PressButton(int key, uint32_t bit) {
    int32_t* entry = KeyEntry(key);
    uint32_t pressed = 0;
    // A key without a table entry still reports its held bit but never a pressed one, since there
    // is nowhere to remember that it was sent.
    if (entry != nullptr && *entry == 0) {
        *entry = 1;
        pressed = bit;
    }
    WritePortMasks(pressed, bit);
}

// Directions: accepted when the key's stamp is clear or at least 250 ms old.
void PressDirection(int key, int flagWord, uint32_t pressedBit, uint32_t heldBits) {
    int32_t* entry = KeyEntry(key);
    const int32_t t = tlPadNowMs();
    bool accepted = false;
    // A refused press leaves the stamp alone, so the wait runs from the last accepted one: after a
    // press at 1000 ms, one at 1200 is refused and one at 1250 is taken.
    if (entry != nullptr && (*entry == 0 || t - *entry >= 250)) {
        *entry = t;
        accepted = true;
    }
    // The pulse word carries the verdict of the 250 ms test. The port masks are written either
    // way, so a reader that wants the repeat limit has to look at this word.
    g_PadButtonTable[flagWord] = accepted ? 1 : 0;
    WritePortMasks(pressedBit, heldBits);
}

// Finds the widget's name by exact match and returns its position, or -1 for a null widget or an
// unlisted name. Callers use the position as the menu item, so the order of a name table is part
// of its meaning.
int NameIndex(const MWidget* w, const char* const* names, int count) {
    if (w == nullptr) return -1;
    const std::string& name = w->GetName();
    for (int i = 0; i < count; ++i) {
        if (name == names[i]) return i;
    }
    return -1;
}

bool Is(const MWidget* w, const char* name) { return w != nullptr && w->GetName() == name; }

// Adding 4 before the second remainder handles steps below zero, as C++ gives -1 % 4 = -1: -1
// becomes 3, and 4 becomes 0.
int WrapDriver(int driver) { return (driver % 4 + 4) % 4; }

// The manager's copy is what the arrows and the slider step from, and the hook passes the choice
// on; changing one without the other would let them drift apart.
void ChooseDriver(GuiScreenManager* m, int driver) {
    m->carSelectDriver = driver;
    if (g_MenuLinks.chooseDriver != nullptr) g_MenuLinks.chooseDriver(driver);
}

// Items 2 to 17 are the sixteen game cells. The handlers below store 19 when no game is chosen,
// which falls outside this range.
bool SelectionIsMiniGame() { return ZorkyBoxSelection >= 2 && ZorkyBoxSelection <= 17; }

void EnableRuleStart(bool enabled) {
    if (g_RuleStartButton != nullptr) g_RuleStartButton->SetEnabled(enabled);
}

void StartInput() {
    if (g_MenuLinks.setStartInput != nullptr) g_MenuLinks.setStartInput(1.0f);
}

void OpenLegal(int which) {
    if (g_MenuLinks.openLegalDocument != nullptr) g_MenuLinks.openLegalDocument(which);
}

// Gives 0 for a widget that is not a slider. SliderPressValue does the same, so a drag measured on
// such a widget comes out as 0 and turns nothing.
float SliderValue(const MWidget* w) {
    const auto* slider = dynamic_cast<const GuiSlider*>(w);
    return slider != nullptr ? slider->GetValue() : 0.0f;
}

float SliderPressValue(const MWidget* w) {
    const auto* slider = dynamic_cast<const GuiSlider*>(w);
    return slider != nullptr ? slider->pressValue : 0.0f;
}

// The how-to-play pages of the loading screen slide by one screen width.
int PageSlideWidth() {
    // The height test also keeps the division below from dividing by zero.
    if (g_UiData.aspectIndex == 0 || ProfileScreenHeight <= 0) return 640;
    // Multiplying before dividing keeps the precision in integers: 1920 by 1080 gives 480 * 1920 /
    // 1080 = 853.
    return 480 * ProfileScreenWidth / ProfileScreenHeight;
}

// The left arrow is off on the first page and the right one on the last, so this has to run after
// the page number changes. Either button may be absent from the screen.
void UpdatePageArrows(GuiScreenManager* m) {
    if (MWidget* left = FindScreenButton(m, "Left")) left->SetEnabled(LoadingHowToPlayPage != 0);
    if (MWidget* right = FindScreenButton(m, "Right")) {
        right->SetEnabled(LoadingHowToPlayPage != LoadingHowToPlayPageCount - 1);
    }
}

bool LoadingPageBack(GuiScreenManager* m) {
    // A slide still under way, shown by a non-zero offset, refuses the turn, so pages cannot be
    // skipped while one is moving.
    if (LoadingHowToPlayPage <= 0 || LoadingHowToPlaySlideOffset != 0) return false;
    // The outgoing page must be saved before the number changes. The offset's sign then tells the
    // two directions apart: negative for back, positive for forward.
    LoadingHowToPlayPreviousPage = LoadingHowToPlayPage;
    LoadingHowToPlayPage -= 1;
    UpdatePageArrows(m);
    LoadingHowToPlaySlideOffset = -PageSlideWidth();
    tlsndPlaySE(kSePageTurn);
    return true;
}

bool LoadingPageForward(GuiScreenManager* m) {
    if (LoadingHowToPlayPage >= LoadingHowToPlayPageCount - 1 || LoadingHowToPlaySlideOffset != 0) return false;
    LoadingHowToPlayPreviousPage = LoadingHowToPlayPage;
    LoadingHowToPlayPage += 1;
    UpdatePageArrows(m);
    LoadingHowToPlaySlideOffset = PageSlideWidth();
    tlsndPlaySE(kSePageTurn);
    return true;
}

// On the first or last page one of the arrows has just been disabled, so the navigator is reset
// and its cursor shown again rather than left on a button that no longer answers.
void ResetFocusAtPageEnd() {
    if (LoadingHowToPlayPage == 0 || LoadingHowToPlayPage == LoadingHowToPlayPageCount - 1) {
        JoyNavReset(&g_JoyNavigator);
        JoyNavShowCursor(&g_JoyNavigator);
    }
}

} // namespace

// ---- bridge

void PressStart() { PressButton(kPadKeyStart, kPadBitStart); }

void PressStartButton() {
    StartInput();
    PressStart();
}

void PressDecide() {
    PressButton(kPadKeyDecide, kPadBitA);
    // The menu type is cleared after the press is written, for type 4 and for type 9 reached from
    // no menu. Callers that depend on the type must read it before deciding.
    if ((g_MenuType == 9 && g_PreviousMenuType == -1) || g_MenuType == 4) g_MenuType = -1;
    // Once a decision is made in type 8, the back button no longer resets the current player
    // there; HandleBackButton tests this byte.
    if (g_MenuType == 8) g_DialogBackByte = 0;
    JoyNavReset(&g_JoyNavigator);
}

void PressCancel() { PressButton(kPadKeyCancel, kPadBitB); }
void PressUp() { PressDirection(kPadKeyUp, kPadTablePulseUp, kPadBitUp, kPadBitUp | kPadBitUpHeld); }
void PressDown() { PressDirection(kPadKeyDown, kPadTablePulseDown, kPadBitDown, kPadBitDown | kPadBitDownHeld); }
void PressLeft() { PressDirection(kPadKeyLeft, kPadTablePulseLeft, kPadBitLeft, kPadBitLeft | kPadBitLeftHeld); }
void PressRight() { PressDirection(kPadKeyRight, kPadTablePulseRight, kPadBitRight, kPadBitRight | kPadBitRightHeld); }

// Writes the item at the path's current depth. A bad path or a depth outside 0 to 4 is ignored,
// but the index itself is stored unchecked, so the caller must pass one that the open menu has.
void SetMenuPathIndex(int path, int index) {
    if (path < 0 || path >= kMenuPathCount) return;
    MenuPath& p = MenuPaths[path];
    if (p.depth < 0 || p.depth >= 5) return;
    p.index[p.depth] = index;
}

void SetButtonHighlight(int32_t bits) { ButtonHighlight = bits; }

void SetControlType(int32_t type) {
    tlsndPlaySE(kSeChange);
    g_ControlType = type;
    // The option bit is the inverse of the type: type 0 sets it and any other type clears it.
    if (g_MenuLinks.setOptionBits != nullptr) g_MenuLinks.setOptionBits(0x4, type == 0 ? 1 : 0);
}

int32_t GetControlType() { return g_ControlType; }

void SetVibration(int32_t value) {
    tlsndPlaySE(kSeChange);
    g_Vibration = value;
    if (g_MenuLinks.setOptionBits != nullptr) g_MenuLinks.setOptionBits(0x2, value);
}

int32_t GetVibration() { return g_Vibration; }

void SetMusicState(int32_t state) {
    Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "BMG_MUSIC_STATE SetMusicState %d", state);
    // Zero is never remembered, so RestoreMusicState can undo a mute: after states 2 and then 0,
    // it sets 2 again. If no other state was ever set, it sets 0.
    if (state != 0) g_LastMusicState = state;
    if (g_MenuLinks.setMusicOnOption != nullptr) g_MenuLinks.setMusicOnOption(state != 0 ? 1 : 0);
    g_MusicState = state;
}

void RestoreMusicState() { SetMusicState(g_LastMusicState); }
int32_t GetMusicState() { return g_MusicState; }
void PlayDecideSE() { tlsndPlaySE(kSeDecide); }
void PlayChangeSE() { tlsndPlaySE(kSeChange); }

// Moving to a column loads that column's letter into NameCharIndex, so later steps start from the
// letter shown there. Touching the current column again makes no sound.
void SelectNameColumn(int column) {
    if (column < 0 || column > 2) return;
    if (column != NameCursor) tlsndPlaySE(kSeChange);
    NameCursor = column;
    NameCharIndex = NameLetterIndex[column];
}

int32_t GetNameColumn() { return NameCursor; }

void SetNameStepDirection(int direction) {
    if (direction == 0 || direction == 1) s_NameStepDirection = direction;
}
int32_t GetNameStepDirection() { return s_NameStepDirection; }

void SetArrowTouched(int side) {
    if (side != 0 && side != 1) return;
    s_ArrowTouched = side;
    // The finger is on the arrow now: it lights before the release moves the value.
    LightChoiceArrow(side);
}
int32_t GetArrowTouched() { return s_ArrowTouched; }

void ResetMenuBranch() { MenuBranch = -1; }

void GetRecordView(int32_t* tab, int32_t* page) {
    if (tab != nullptr) *tab = RecordTab;
    if (page != nullptr) *page = RecordPage;
}
void SetRecordTab(int32_t tab) { RecordTab = tab; }
void ResetRecordPage() { RecordPage = 0; }
void SetTouchedRecordTab(int32_t tab) { TouchedRecordTab = tab; }

int GetNameCount() { return g_MenuLinks.getNameCount != nullptr ? g_MenuLinks.getNameCount() : 0; }

// Bit n set means item n of the Zorky Box cannot be chosen.
uint32_t GetLockedBoxMask() {
    // With no name registered, bits 1 to 17 are set: the driver row and the sixteen games are
    // locked, while the name row (0) and the exit (18) stay open.
    if (GetNameCount() == 0) return 0x3fffe;
    const uint32_t locked = g_MenuLinks.getLockedMiniGames != nullptr ? g_MenuLinks.getLockedMiniGames() : 0;
    // The hook numbers games from bit 0 and the menu's first game is item 2, so a hook value of
    // 0x1 locks item 2. The shift leaves bit 1 clear, which keeps the driver row open once a name
    // exists.
    return locked << 2;
}

// CurrentPlayer counts from zero, so with two names registered 0 and 1 are players and 2 is the
// new slot.
bool IsNewPlayerSlot() { return CurrentPlayer >= GetNameCount(); }
void SetEnterExitFocus(int32_t value) { s_EnterExitFocus = value; }
int32_t GetEnterExitFocus() { return s_EnterExitFocus; }
void ToggleBike() { BoxBikeOn = BoxBikeOn == 0 ? 1 : 0; }

void SelectBoxItem(int item) {
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. A
    // locked item returns with no sound and leaves the menu path as it was.
    if (item >= 0 && item < 32 && (GetLockedBoxMask() & (1u << item)) != 0) return;
    SetMenuPathIndex(0, item);
    tlsndPlaySE(kSeChange);
    ZorkyBoxEnterEnableRequest = 1;
}

// Counts one step of a held arrow and decides whether it repeats now. The constants follow the
// frame rate so that the pace in seconds stays about the same; a rate other than 30 or 20 uses the
// values for 60.
void LongPressStep(int direction) {
    const int fps = g_MenuLinks.profileFps != nullptr ? g_MenuLinks.profileFps() : 60;
    int b = 6;
    int c = 10;
    if (fps == 30) {
        b = 3;
        c = 5;
    } else if (fps == 20) {
        b = 2;
        c = 4;
    }
    // At 60 the repeats come at counts 12, 18, 24; at 30 at 6, 9, 12; at 20 at 6, 8, 10. With one
    // call per frame that is a repeat every tenth of a second after 0.2 to 0.3 seconds.
    if (LongPressCounter > c && LongPressCounter % b == 0) {
        NameArrowPressed = direction == 0 ? 1 : 2;
    } else {
        NameArrowPressed = 0;
    }
    ++LongPressCounter;
}

// Must run when a hold ends, otherwise the next touch would inherit the old count and might be
// taken for a long press.
void ResetLongPress() {
    LongPressCounter = 0;
    NameArrowPressed = 0;
}

// Posts a touch message at the middle of the name arrow in the current column, once for each time
// the matching sent flag was raised.
void EndPadArrowTouch(bool up) {
    int32_t& sent = up ? g_PadNameArrowUpSent : g_PadNameArrowDownSent;
    if (sent == 0) return;
    // Cleared before the lookups, so if the button or the handler is missing the message is
    // dropped and not retried.
    sent = 0;
    static constexpr const char* kUp[3] = {"left up", "center up", "right up"};
    static constexpr const char* kDown[3] = {"left down", "center down", "right down"};
    // Keeps a cursor outside 0 to 2 from indexing past the three-name tables.
    const int column = std::clamp(NameCursor, 0, 2);
    const MWidget* w = FindScreenButton(GetGuiScreenManager(), up ? kUp[column] : kDown[column]);
    Quelm::MGui::MManager* manager = GetGuiManager();
    if (manager == nullptr || w == nullptr) return;
    auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(manager->GetMsgHandler());
    if (handler == nullptr) return;
    const Quelm::MGui::MRectF& r = w->GetRect();
    const Quelm::MGui::MVec2F scale = manager->GetScale();
    // The widget's rectangle is scaled by the manager's factor: x 100, width 40 and scale 2 give
    // 240.
    const float position[2] = {(r.x + r.w / 2.0f) * scale.x, (r.y + r.h / 2.0f) * scale.y};
    const int id = 0;
    handler->PostTouchMsg(2, 1, position, &id);
}

// ---- back button

void HandleBackButton() {
    // Presses less than 400 ms after the last accepted one are dropped without moving the stamp:
    // after one at 1000 ms, 1300 is dropped and 1400 is taken.
    const double t = static_cast<double>(tlPadNowMs());
    if (t - g_LastBackPressMs < kBackPressMinMs) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "BackButton return g_MenuType: %d", g_MenuType);
        return;
    }
    // Stamped before the flag test, so a press refused because the back button is off still starts
    // the 400 ms wait.
    g_LastBackPressMs = t;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "g_BackButtonFlag: %d. g_MenuType: %d.\r\n", g_BackButtonFlag,
                     g_MenuType);
    if (g_BackButtonFlag != 1) return;
    GuiScreenManager* manager = GetGuiScreenManager();
    if (g_MenuType != 0 && g_MenuType != 15 && g_MenuType != 18 && g_MenuType != 25 && manager != nullptr) {
        // The pending screen id is put back after the release, so a screen change already asked
        // for outlives the closing of the current one.
        const int32_t pending = manager->pendingId;
        manager->ReleaseScreen();
        manager->pendingId = pending;
    }
    // Setting the type to -1 here also steers the switch below: a press on the title ends in the
    // case for -1, which clears the pause countdown.
    if (g_MenuLinks.titleActive != nullptr && *g_MenuLinks.titleActive == 1) {
        g_MenuType = -1;
        StartInput();
        PressStart();
    }
    if (g_MenuLinks.gameSubState != nullptr && *g_MenuLinks.gameSubState == 12) g_BackButtonFlag = 0;

    switch (g_MenuType) {
    case 3:
        SetMenuPathIndex(0, 6);
        PressDecide();
        break;
    case 8:
        // The byte is still 1 if nothing has been decided in this dialog. The player then returns
        // to the first one, and a selected slot beyond the registered names is dropped, as with
        // the editor's own Exit.
        if (g_DialogBackByte == 1) {
            CurrentPlayer = 0;
            if (SelectedNameSlot > GetNameCount()) SelectedNameSlot = 0;
        }
        PressCancel();
        break;
    case 9:
        SetMenuPathIndex(1, 1);
        PressDecide();
        g_BackButtonFlag = 0;
        break;
    case 13:
        // Does what a click on the box's Exit does: item 18, no game chosen, then decide.
        SetMenuPathIndex(0, 18);
        ZorkyBoxSelection = 19;
        PressDecide();
        break;
    case 14:
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "g_MenuType == 14");
        PressDecide();
        break;
    case 15:
        // Mirrors the Exit button of the driver screen, but only until a driver is confirmed,
        // since CarSelectSliderClicked clears this byte.
        if (g_CarSelectBackByte == 1) {
            if (manager != nullptr) manager->carSelectDriver = 0;
            if (g_MenuLinks.driverSelectBack != nullptr) g_MenuLinks.driverSelectBack();
            tlsndPlaySE(kSeDecide);
            g_MenuType = 4;
        }
        break;
    case 18: ResumeRequestFlag = 1; break;
    case 19:
        SetMenuPathIndex(1, 4);
        PressDecide();
        break;
    case 22:
    case -1: PauseRequestCountdown = 0; break;
    case 24:
        SetMenuPathIndex(0, 0);
        PressDecide();
        break;
    case 30:
        SetMenuPathIndex(0, 0);
        PressDecide();
        g_BackButtonFlag = 0;
        break;
    case 27:
        CloseUnlockPage();
        // Its screen went with the press: a notice still due asks for it again.
        MenuBranch = -1;
        break;
    default: PressCancel(); break;
    }
}

// ---- callbacks

void GuiScreenManager::TitleClicked(MWidget*) {
    StartInput();
    PressStart();
}

void GuiScreenManager::MainMenuTouch(MWidget* w) {
    if (Is(w, "Play Game")) SetMenuPathIndex(0, 0);
    if (Is(w, "Help And Options")) SetMenuPathIndex(0, 3);
    if (Is(w, "Exit")) SetMenuPathIndex(0, 5);
}

// Exit asks for the title directly; the other buttons rely on the index that MainMenuTouch stored
// when the finger went down.
void GuiScreenManager::MainMenuClicked(MWidget* w) {
    if (Is(w, "Exit")) {
        BackToTitleRequested = 1;
    } else {
        PressDecide();
    }
}

void GuiScreenManager::PlayGameTouch(MWidget* w) {
    const int i = NameIndex(w, kPlayGameButtons, 6);
    if (i < 0) return;
    // The submenus opened by items 4 and 2 start with nothing chosen: no name slot for the first,
    // no game for the second.
    if (i == 4) SelectedNameSlot = 0;
    SetMenuPathIndex(0, i);
    if (i == 2) ZorkyBoxSelection = 19;
}

void GuiScreenManager::HelpOptionTouch(MWidget* w) {
    const int i = NameIndex(w, kHelpOptionButtons, 7);
    if (i < 0) return;
    // The special options screen starts on its first row each time this item is touched.
    if (i == 3) SpecialRow = 0;
    SetMenuPathIndex(0, i);
}

void GuiScreenManager::HelpOptionClicked(MWidget* w) {
    if (Is(w, "PrivacyPolicy")) {
        OpenLegal(1);
    } else if (Is(w, "TermsOfUse")) {
        OpenLegal(0);
    } else {
        PressDecide();
    }
}

void GuiScreenManager::ArcadeRuleTouch(MWidget* w) {
    const int i = NameIndex(w, kRuleButtons, 5);
    if (i >= 0) SetMenuPathIndex(0, i);
}

void GuiScreenManager::ReadySetTouch(MWidget* w) { SetMenuPathIndex(1, Is(w, "Yes") ? 0 : 1); }

void GuiScreenManager::Decide(MWidget*) { PressDecide(); }
void GuiScreenManager::Cancel(MWidget*) { PressCancel(); }

void GuiScreenManager::SettingsTouch(MWidget* w) {
    if (Is(w, "Exit")) {
        // RacePausedFlag serves as the path number here, so the same row is set in path 0 outside
        // a race and in path 1 while one is paused.
        SetMenuPathIndex(RacePausedFlag, 5);
    } else if (Is(w, "Select Music")) {
        SetMenuPathIndex(1, 0);
    } else if (Is(w, "Mute")) {
        SetMenuPathIndex(0, 3);
    } else if (Is(w, "SEVolume Left") || Is(w, "SEVolume Right")) {
        SetArrowTouched(Is(w, "SEVolume Left") ? 0 : 1);
        SetMenuPathIndex(RacePausedFlag, 1);
    } else if (Is(w, "Controls")) {
        // Its own row (CONTROLS, the third): the list's last item is EXIT, which a tap here
        // lit, and which the next Return or A then chose, leaving the settings.
        SetMenuPathIndex(0, 2);
    } else if (Is(w, "Vibration")) {
        SetMenuPathIndex(1, 3);
    }
}

void GuiScreenManager::SettingsClicked(MWidget* w) {
    if (Is(w, "Exit")) {
        PressDecide();
    } else if (Is(w, "Select Music")) {
        tlsndPlaySE(kSeChange);
        if (g_MenuLinks.showMusicPicker != nullptr) g_MenuLinks.showMusicPicker();
    } else if (Is(w, "Mute")) {
        tlsndPlaySE(kSeChange);
        if (g_MenuLinks.toggleMusicState != nullptr) g_MenuLinks.toggleMusicState();
    } else if (Is(w, "SEVolume Left")) {
        PressLeft();
    } else if (Is(w, "SEVolume Right")) {
        PressRight();
    } else if (Is(w, "Controls")) {
        // The switches act at once through their setters, which play the sound themselves; no
        // decide press is sent, so the menu does not also act on the selected row.
        SetControlType(GetControlType() == 0 ? 1 : 0);
    } else if (Is(w, "Vibration")) {
        SetVibration(GetVibration() == 0 ? 1 : 0);
    } else if (Is(w, "Edit Withdraw")) {
        if (g_MenuLinks.editAgeAndConsent != nullptr) g_MenuLinks.editAgeAndConsent();
    }
}

void GuiScreenManager::RecordTouch(MWidget* w) {
    const int i = NameIndex(w, kRecordButtons, 6);
    if (i >= 0) SetMenuPathIndex(0, i);
}

void GuiScreenManager::PutRecordTouch(MWidget* w) {
    static const char* const kTabs[] = {"AC", "OR", "ZB"};
    const int t = NameIndex(w, kTabs, 3);
    if (t >= 0) {
        SetTouchedRecordTab(t);
        // RecordTab is not changed here; the touched tab and the path index carry the request.
        // Touching the open tab keeps its page.
        if (RecordTab != t) {
            SetMenuPathIndex(0, t);
            ResetRecordPage();
        }
        tlsndPlaySE(kSeChange);
    } else if (Is(w, "Left") || Is(w, "Right")) {
        SetArrowTouched(Is(w, "Left") ? 0 : 1);
    }
}

void GuiScreenManager::PutRecordClicked(MWidget* w) {
    if (Is(w, "Left")) {
        PressLeft();
    } else if (Is(w, "Right")) {
        PressRight();
    } else if (Is(w, "Exit") && RecordTab != 3) {
        // Setting the tab to 3 makes the enclosing test fail next time, so a second click on Exit
        // does not send another decide.
        SetMenuPathIndex(0, 3);
        SetRecordTab(3);
        ResetRecordPage();
        PressDecide();
    }
}

namespace {
const char* const kMiniGameCellNames[16] = {"1-1", "1-2", "1-3", "1-S", "2-1", "2-2", "2-3", "2-S",
                                            "3-1", "3-2", "3-3", "3-S", "S-1", "S-2", "S-3", "S-S"};
}

void GuiScreenManager::ZorkyBoxTouch(MWidget* w) {
    const int k = NameIndex(w, kMiniGameCellNames, 16);
    if (k >= 0) {
        // Cells follow the two rows for name and driver: "1-1" is item 2 and "S-S" is item 17.
        const int item = k + 2;
        SelectBoxItem(item);
        // This must read the old selection, before the next line replaces it: the start button is
        // switched on when going from no game to a game, and left alone when going from one game
        // to another.
        if (!SelectionIsMiniGame()) EnableRuleStart(true);
        ZorkyBoxSelection = item;
        return;
    }
    if (Is(w, "Name Left") || Is(w, "Name Right")) {
        SetArrowTouched(Is(w, "Name Left") ? 0 : 1);
        SetMenuPathIndex(0, 0);
        ZorkyBoxSelection = 19;
    } else if (Is(w, "Name")) {
        SetMenuPathIndex(0, 0);
        ZorkyBoxSelection = 19;
    } else if (Is(w, "Chara left") || Is(w, "Chara Right")) {
        // Without a registered name the driver row is locked, so the row is not selected, though
        // the arrow still lights.
        if ((GetLockedBoxMask() & 0x2) == 0) SetMenuPathIndex(0, 1);
        SetArrowTouched(Is(w, "Chara left") ? 0 : 1);
        if (SelectionIsMiniGame()) EnableRuleStart(false);
        ZorkyBoxSelection = 19;
    }
}

void GuiScreenManager::ZorkyBoxClicked(MWidget* w) {
    const int k = NameIndex(w, kMiniGameCellNames, 16);
    if (k >= 0) {
        ZorkyBoxSelection = k + 2;
        return;
    }
    if (Is(w, "Rule Start")) {
        PressStartButton();
    } else if (Is(w, "Name Left") || Is(w, "Name Right")) {
        if (Is(w, "Name Left")) {
            PressLeft();
        } else {
            PressRight();
        }
        ResetMenuBranch();
        ZorkyBoxSelection = 19;
    } else if (Is(w, "Name")) {
        // Only the new-player slot leads on to a decision; on a registered name the click just
        // clears the chosen game.
        if (IsNewPlayerSlot()) {
            PressDecide();
            tlsndPlaySE(kSeChange);
        }
        ZorkyBoxSelection = 19;
    } else if (Is(w, "Chara left") || Is(w, "Chara Right")) {
        if ((GetLockedBoxMask() & 0x2) == 0) {
            if (Is(w, "Chara left")) {
                PressLeft();
            } else {
                PressRight();
            }
        }
        ZorkyBoxSelection = 19;
    } else if (Is(w, "Exit")) {
        SetMenuPathIndex(0, 18);
        // Has to come before the selection becomes 19, after which the test could no longer tell
        // that a game had been chosen.
        if (SelectionIsMiniGame()) EnableRuleStart(false);
        ZorkyBoxSelection = 19;
        PressDecide();
    } else if (Is(w, "ZBEnter")) {
        if (SelectionIsMiniGame()) {
            const int item = ZorkyBoxSelection;
            SelectBoxItem(item);
            // A cell's touch stores the selection even when the game is locked, so the lock is
            // tested again before the press.
            if ((GetLockedBoxMask() & (1u << item)) == 0) PressDecide();
            g_MenuType = -1;
        }
    } else if (Is(w, "Bike")) {
        if (SelectionIsMiniGame()) {
            ToggleBike();
            tlsndPlaySE(kSeChange);
        }
    }
}

void GuiScreenManager::ZorkyBoxExitLeave(MWidget*) { ResetMenuBranch(); }

void GuiScreenManager::CarSelectTouch(MWidget* w) {
    // The order gives the driver numbers 0 to 3 that ChooseDriver expects.
    static const char* const kFaces[] = {"ORVY", "VAN", "LUMA", "NED"};
    const int face = NameIndex(w, kFaces, 4);
    if (face >= 0) {
        ChooseDriver(this, face);
        tlsndPlaySE(kSeChange);
    } else if (Is(w, "Exit")) {
        SetEnterExitFocus(1);
    }
}

void GuiScreenManager::CarSelectClicked(MWidget* w) {
    if (Is(w, "Left") || Is(w, "Right")) {
        // Stepping left from driver 0 wraps to 3, and right from 3 to 0.
        ChooseDriver(this, WrapDriver(carSelectDriver + (Is(w, "Left") ? -1 : 1)));
        tlsndPlaySE(kSeChange);
    } else if (Is(w, "Exit")) {
        carSelectDriver = 0;
        if (g_MenuLinks.driverSelectBack != nullptr) g_MenuLinks.driverSelectBack();
        tlsndPlaySE(kSeDecide);
    } else if (Is(w, "Bike")) {
        if (g_MenuLinks.toggleDriverBike != nullptr) g_MenuLinks.toggleDriverBike();
        tlsndPlaySE(kSeChange);
    }
}

// Remembers where the drag began; the release handlers subtract this value to find how far and
// which way it went.
void GuiScreenManager::SliderStoreValue(MWidget* w) {
    if (auto* slider = dynamic_cast<GuiSlider*>(w)) slider->pressValue = slider->GetValue();
}

void GuiScreenManager::CarSelectSliderPress(MWidget* w) { SliderStoreValue(w); }

// A tap on the slider confirms the driver. Only the manager's copy goes back to 0; ChooseDriver is
// not called, so the choice already passed through the hook stands. Clearing the back byte stops
// the back button from leaving the driver screen after this.
void GuiScreenManager::CarSelectSliderClicked(MWidget*) {
    carSelectDriver = 0;
    g_CarSelectBackByte = 0;
    g_MenuType = -1;
    PressDecide();
}

void GuiScreenManager::CarSelectSliderRelease(MWidget* w) {
    // The slider must move by more than 3 either way: from driver 0, a move of -3.5 selects driver
    // 3, while exactly -3 does nothing. A positive move goes to the next driver, the opposite of
    // the page sliders below.
    const float moved = SliderValue(w) - SliderPressValue(w);
    int driver = carSelectDriver;
    if (moved < -3.0f) {
        driver = WrapDriver(driver - 1);
    } else if (moved > 3.0f) {
        driver = WrapDriver(driver + 1);
    } else {
        return;
    }
    ChooseDriver(this, driver);
    tlsndPlaySE(kSeChange);
}

void GuiScreenManager::RecordsEnterTouch(MWidget* w) {
    // The position is the item in path 1: the four names are 0 to 3, a new name is 4 and declining
    // is 5.
    static const char* const kNames[] = {"RecordsEnterName 1", "RecordsEnterName 2", "RecordsEnterName 3",
                                         "RecordsEnterName 4", "EnterNewName",       "NO Enter Name"};
    const int i = NameIndex(w, kNames, 6);
    if (i >= 0) SetMenuPathIndex(1, i);
}

void GuiScreenManager::RecordsEnterClicked(MWidget* w) {
    // Declining a name falls back to the first player before the decision is read.
    if (Is(w, "NO Enter Name")) CurrentPlayer = 0;
    PressDecide();
}

void GuiScreenManager::PauseTouch(MWidget* w) {
    const int i = NameIndex(w, kPauseButtons, 4);
    if (i >= 0) SetMenuPathIndex(1, i);
}

void GuiScreenManager::PauseHelpTouch(MWidget* w) {
    const int i = NameIndex(w, kPauseHelpButtons, 5);
    if (i >= 0) SetMenuPathIndex(1, i);
}

void GuiScreenManager::PauseHelpClicked(MWidget* w) { HelpOptionClicked(w); }

void GuiScreenManager::LetterWheelOver(MWidget* w) {
    auto* slider = dynamic_cast<GuiSlider*>(w);
    if (slider == nullptr) return;
    const float value = slider->GetValue();
    // The cast drops the fraction, and lastValue moves only on a whole step, so slow drags add up:
    // from 2.0, values of 2.4 and 2.8 do nothing and 3.1 steps the wheel by -1.
    const int d = static_cast<int>(value - slider->lastValue);
    if (d != 0) {
        if (g_MenuLinks.stepNameWheel != nullptr) g_MenuLinks.stepNameWheel(-d);
        slider->lastValue = value;
    }
}

// Two marks are kept: lastValue follows the drag in LetterWheelOver, while pressValue stays put so
// that the release can tell a tap from a drag.
void GuiScreenManager::LetterWheelPress(MWidget* w) {
    if (auto* slider = dynamic_cast<GuiSlider*>(w)) {
        slider->lastValue = slider->GetValue();
        slider->pressValue = slider->lastValue;
    }
}

void GuiScreenManager::LetterWheelRelease(MWidget* w) {
    auto* slider = dynamic_cast<GuiSlider*>(w);
    if (slider == nullptr) return;
    const float value = slider->GetValue();
    // A move of more than 0.5 was a drag, which LetterWheelOver has dealt with; what passes this
    // line is a tap.
    if (std::fabs(value - slider->pressValue) > 0.5f) return;
    // For a tap, the whole part of the value is the number of letters to step: 2.3 steps by 2,
    // while -0.7 becomes 0 and confirms the current letter.
    const int v = static_cast<int>(value);
    if (v != 0) {
        if (g_MenuLinks.stepNameWheel != nullptr) g_MenuLinks.stepNameWheel(v);
    } else {
        PressDecide();
    }
}

void GuiScreenManager::LetterArrowTouch(MWidget* w) {
    const bool left = Is(w, "left");
    SetArrowTouched(left ? 0 : 1);
    // The count left by LetterArrowPressed tells a tap from a hold: up to 60 gives one step, and
    // beyond that the repeats have done the work. The count is then reset for the next touch.
    if (LongPressCounter <= kLongPressTouchLimit) {
        if (left) {
            PressLeft();
        } else {
            PressRight();
        }
    }
    ResetLongPress();
}

void GuiScreenManager::LetterArrowPressed(MWidget* w) {
    const bool left = Is(w, "left");
    // Runs even when the wheel hook is missing, because the count also decides whether
    // LetterArrowTouch adds its single step.
    LongPressStep(left ? 0 : 1);
    if (g_MenuLinks.stepNameWheel == nullptr) return;
    if (left && NameArrowPressed == 1) g_MenuLinks.stepNameWheel(-1);
    if (!left && NameArrowPressed == 2) g_MenuLinks.stepNameWheel(1);
}

void GuiScreenManager::HowToPlayTouch(MWidget* w) {
    if (Is(w, "Left") || Is(w, "Right")) {
        SetArrowTouched(Is(w, "Left") ? 0 : 1);
    } else if (Is(w, "Exit")) {
        SetMenuPathIndex(0, 1);
    }
}

void GuiScreenManager::HowToPlayClicked(MWidget* w) {
    if (Is(w, "Exit")) {
        PressCancel();
    } else if (g_MenuLinks.turnHowToPlayPage != nullptr) {
        // A button other than Left or Exit turns the page forward.
        g_MenuLinks.turnHowToPlayPage(Is(w, "Left") ? -1 : 1);
    }
}

void GuiScreenManager::HowToPlaySliderRelease(MWidget* w) {
    // Dragging to a higher value turns back a page and to a lower one turns forward; a move of 0.5
    // or less counts as no drag.
    const float moved = SliderValue(w) - SliderPressValue(w);
    if (g_MenuLinks.turnHowToPlayPage == nullptr) return;
    if (moved > 0.5f) {
        g_MenuLinks.turnHowToPlayPage(-1);
    } else if (moved < -0.5f) {
        g_MenuLinks.turnHowToPlayPage(1);
    }
}

namespace {
const char* const kSpecialNames[4] = {"Display Speed", "Arrow", "Destination Mark", "Another Day"};
// Option bits that must be set before each row can be changed; the two middle rows share one bit.
constexpr int kSpecialGroups[4] = {0x10, 0x20, 0x20, 0x40};
} // namespace

void GuiScreenManager::SpecialTouch(MWidget* w) {
    const int row = NameIndex(w, kSpecialNames, 4);
    if (row >= 0) {
        SpecialRow = row;
    } else if (Is(w, "Exit")) {
        SetMenuPathIndex(0, 0);
    }
}

void GuiScreenManager::SpecialClicked(MWidget* w) {
    const int row = NameIndex(w, kSpecialNames, 4);
    if (row < 0) {
        if (Is(w, "Exit")) PressDecide();
        return;
    }
    tlsndPlaySE(kSeChange);
    // Without the test hook the row counts as closed. The sound has already played, so a closed
    // row still answers the touch but keeps its value.
    const bool open = g_MenuLinks.testOptionBits != nullptr && g_MenuLinks.testOptionBits(kSpecialGroups[row]) != 0;
    if (open && g_MenuLinks.flipSpecialValue != nullptr) g_MenuLinks.flipSpecialValue(row);
}

void GuiScreenManager::LoadingHowToPlayTouch(MWidget* w) {
    if (Is(w, "Left") || Is(w, "Right")) SetArrowTouched(Is(w, "Left") ? 0 : 1);
}

void GuiScreenManager::LoadingHowToPlayClicked(MWidget* w) {
    if (Is(w, "Left") || Is(w, "Right")) {
        if (Is(w, "Left")) {
            LoadingPageBack(this);
        } else {
            LoadingPageForward(this);
        }
        // Runs even when the turn was refused, so clicking again on an end page also resets the
        // focus.
        ResetFocusAtPageEnd();
    } else if (Is(w, "Exit")) {
        // Leaving the pages moves the driver selection on to state 5, closes the screen, sets
        // option bit 0x8 and makes the back button work again.
        CarSelectState = 5;
        ChangeScreen(this, -2, 0);
        if (g_MenuLinks.setOptionBits != nullptr) g_MenuLinks.setOptionBits(0x8, 1);
        if (g_MenuLinks.controllerHoldOff != nullptr) *g_MenuLinks.controllerHoldOff = 5;
        g_MenuType = -1;
        g_BackButtonFlag = 1;
    }
}

void GuiScreenManager::LoadingHowToPlaySliderRelease(MWidget* w) {
    const float moved = SliderValue(w) - SliderPressValue(w);
    if (moved > 0.5f) {
        LoadingPageBack(this);
    } else if (moved < -0.5f) {
        LoadingPageForward(this);
    }
    // As with the arrows, this follows the turn so that it tests the new page number.
    ResetFocusAtPageEnd();
}

void GuiScreenManager::BranchClicked(MWidget*) { CloseUnlockPage(); }

void GuiScreenManager::NoticeTouch(MWidget* w) { SetMenuPathIndex(0, Is(w, "More Info") ? 0 : 1); }

void GuiScreenManager::NoticeClicked(MWidget* w) {
    if (Is(w, "More Info")) {
        if (g_MenuLinks.openWebPage != nullptr) g_MenuLinks.openWebPage(11);
    } else {
        tlsndPlaySE(kSeChange);
        PressDecide();
    }
}

// ---- name save and load (screen 6)

namespace {
// Slots count from 1 here so that 0 can mean that the widget is not a slot. DecideEmptySlot
// subtracts 1 to get the player number.
int NameSlotOf(const MWidget* w) {
    static const char* const kSlots[] = {"1 Name", "2 Name", "3 Name", "4 Name"};
    const int i = NameIndex(w, kSlots, 4);
    return i < 0 ? 0 : i + 1;
}

void DecideEmptySlot(int slot) {
    CurrentPlayer = slot - 1;
    SetMenuPathIndex(0, 0);
    PressDecide();
}
} // namespace

void GuiScreenManager::NameSlotTouch(MWidget* w) {
    const int n = NameSlotOf(w);
    if (n == 0) return;
    // -1 is stored when the screen's Exit is clicked, and a late touch on a slot must not replace
    // it.
    if (SelectedNameSlot != -1) SelectedNameSlot = n;
    tlsndPlaySE(kSeChange);
}

void GuiScreenManager::NameSlotClicked(MWidget* w) {
    const int n = NameSlotOf(w);
    if (n == 0) return;
    SelectedNameSlot = n;
    // Slots fill from the first, so with two names registered slots 3 and 4 are empty.
    if (n > GetNameCount()) {
        // The state change has already decided for this slot; the flag is used up here and the
        // click does nothing more.
        if (g_NameSlotPressFlag) {
            g_NameSlotPressFlag = false;
        } else {
            DecideEmptySlot(n);
        }
    }
}

void GuiScreenManager::NameSlotStateChanged(int32_t state, MWidget* w) {
    const int n = NameSlotOf(w);
    if (n == 0) return;
    const bool empty = n > GetNameCount();
    if (state == 0) {
        // While the press flag is up, the empty slot just decided keeps its selection although its
        // state has gone back to 0.
        if (empty && !g_NameSlotPressFlag) SelectedNameSlot = 0;
    } else if (state == 1 || state == 2) {
        SelectedNameSlot = n;
        if (empty) {
            DecideEmptySlot(n);
            if (state == 2) g_NameSlotPressFlag = true;
        }
    }
    // Rebuilt last, so that the group is laid out from the new selection.
    BuildNameSaveLoadGroup();
}

void GuiScreenManager::NameSaveLoadTouch(MWidget* w) {
    const bool selected = SelectedNameSlot > 0;
    // The item numbers depend on the selection: with a slot chosen, delete, modify and exit are 1,
    // 2 and 3; with none, exit is 1 and the other two fall to 0.
    if (Is(w, "Delete Name")) {
        SetMenuPathIndex(0, selected ? 1 : 0);
    } else if (Is(w, "Modify Name")) {
        SetMenuPathIndex(0, selected ? 2 : 0);
    } else if (Is(w, "Exit")) {
        SetMenuPathIndex(0, selected ? 3 : 1);
    }
}

void GuiScreenManager::NameSaveLoadClicked(MWidget* w) {
    const bool selected = SelectedNameSlot > 0;
    if (Is(w, "Delete Name") || Is(w, "Modify Name")) {
        if (!selected) return;
        // The index is set again here, not trusted from the touch, because the selection may have
        // changed the numbering in between.
        SetMenuPathIndex(0, Is(w, "Delete Name") ? 1 : 2);
        PressDecide();
        SlotChosenByTouch = 1;
    } else if (Is(w, "Exit")) {
        // -1 marks the screen as closing and makes NameSlotTouch leave the selection alone.
        SelectedNameSlot = -1;
        PressCancel();
        ChangeScreen(this, -2, 0);
        // Once the screen is left, its touch-end handler must no longer run for touches elsewhere.
        UnbindWidgetEvent(GetGuiManager(), "TouchEnd", this);
    }
}

void GuiScreenManager::NameSaveLoadTouchEnd(MWidget*) { g_NameSlotPressFlag = false; }

// ---- name editor (screen 8)

namespace {
// Ties an arrow's widget name to the letter column it belongs to and the way it steps.
struct ArrowButton {
    const char* name;
    int column;
    bool up;
};
constexpr ArrowButton kArrows[6] = {{"left up", 0, true},      {"left down", 0, false}, {"center up", 1, true},
                                    {"center down", 1, false}, {"right up", 2, true},   {"right down", 2, false}};
const ArrowButton* ArrowOf(const MWidget* w) {
    for (const ArrowButton& a : kArrows) {
        if (Is(w, a.name)) return &a;
    }
    return nullptr;
}
} // namespace

void GuiScreenManager::NameEnterTouch(MWidget* w) {
    if (const ArrowButton* a = ArrowOf(w)) {
        // Arrows outside the cursor's column do not step a letter, but the long-press count is
        // still reset below.
        if (NameCursor == a->column) {
            SetNameStepDirection(a->up ? 1 : 0);
            if (LongPressCounter <= kLongPressTouchLimit) {
                if (a->up) {
                    PressUp();
                } else {
                    PressDown();
                }
            }
        }
        ResetLongPress();
        return;
    }
    static const char* const kMiddles[] = {"Left Middle", "Center Middle", "Right Middle"};
    const int column = NameIndex(w, kMiddles, 3);
    if (column >= 0) {
        SelectNameColumn(column);
    } else if (Is(w, "Enter")) {
        SetEnterExitFocus(0);
    } else if (Is(w, "Exit")) {
        SetEnterExitFocus(1);
    }
}

void GuiScreenManager::NameEnterPressed(MWidget* w) {
    const ArrowButton* a = ArrowOf(w);
    // Up is passed as 0, so a repeat upward sets NameArrowPressed to 1 and one downward sets it to
    // 2.
    if (a != nullptr && NameCursor == a->column) LongPressStep(a->up ? 0 : 1);
}

void GuiScreenManager::NameEnterClicked(MWidget* w) {
    if (Is(w, "Enter")) {
        PressDecide();
    } else if (Is(w, "Exit")) {
        CurrentPlayer = 0;
        // A slot beyond the registered names was being filled and now stays empty, so it is
        // deselected: with two names, slot 3 becomes 0 while slot 2 stays selected.
        if (SelectedNameSlot > GetNameCount()) SelectedNameSlot = 0;
        PressCancel();
    }
}

// The flag can still be up from the slot press that opened the editor. The first touch end lowers
// it and rebuilds the grid; later ones return at once.
void GuiScreenManager::NameEnterTouchEnd(MWidget*) {
    if (!g_NameSlotPressFlag) return;
    g_NameSlotPressFlag = false;
    BuildNameEnterGrid();
}
