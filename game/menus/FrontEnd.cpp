#include "game/menus/FrontEnd.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "game/core/FontHelper.h"
#include "game/core/GameLinks.h"
#include "game/core/EventList.h"
#include "game/menus/MenuEngine.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/menus/HelpOptions.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/core/StageTables.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/MenuPending.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/NameEntry.h"
#include "game/menus/NameRegister.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"
#include "game/world/WorldSound.h"
#include "game/world/scene/SceneLight.h"

int32_t FrontEndStarted = 0;
int32_t ShutdownNoticePending = 0;
int32_t NoticeDimmed = 0;
int32_t BoxDriver = 0;
int32_t ExitConfirmChoice = 1;
int32_t ShutdownReturnArmed = 0;

namespace {

constexpr MenuTreeNode kBackNode = {MenuBack, 0, nullptr};
constexpr MenuTreeNode kLaunchNode = {LaunchGame, 0, nullptr};
constexpr MenuTreeNode kExitConfirmNode = {ExitConfirmMenu, 0, nullptr};

// The help pages, credits and special rows are chosen on their own screens: how-to-play
// turns pages and credits run the roll with no items; settings has five rows and its
// Exit (the rows act in place, so no row opens a sub-menu); special keeps its row cursor
// apart and its one item backs out (its Exit button decides on item 0).
constexpr MenuTreeNode kCreditsNode = {CreditsMenu, 0, nullptr};
constexpr MenuTreeItem kSpecialItems[] = {{&kBackNode, nullptr}};
constexpr MenuTreeNode kSpecialNode = {SpecialMenu, 1, kSpecialItems};
constexpr MenuTreeItem kHelpItems[] = {{&kHowToPlayNode, nullptr}, {&kSettingsNode, nullptr}, {&kCreditsNode, nullptr},
                                       {&kSpecialNode, nullptr},   {nullptr, nullptr},        {nullptr, nullptr},
                                       {&kBackNode, nullptr},      {nullptr, nullptr}};
constexpr MenuTreeNode kHelpNode = {HelpAndOptionMenu, 8, kHelpItems};

constexpr MenuTreeItem kRuleItems[] = {{&kLaunchNode, nullptr},
                                       {&kLaunchNode, nullptr},
                                       {&kLaunchNode, nullptr},
                                       {&kLaunchNode, nullptr},
                                       {&kBackNode, nullptr}};
constexpr MenuTreeNode kRuleNode = {RuleSelectMenu, 5, kRuleItems};
constexpr MenuTreeItem kBoxItems[] = {
    {nullptr, BoxNameRow},          {nullptr, BoxDriverRow},        {&kLaunchNode, BoxMiniGameRow},
    {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow},
    {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow},
    {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow},
    {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow},
    {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow}, {&kLaunchNode, BoxMiniGameRow},
    {&kBackNode, nullptr}};
constexpr MenuTreeNode kBoxNode = {ZorkyBoxMenu, 19, kBoxItems};
constexpr MenuTreeItem kRecordTableItems[] = {
    {nullptr, RecordTableRows}, {nullptr, RecordTableRows}, {nullptr, RecordTableRows}, {&kBackNode, nullptr}};
constexpr MenuTreeNode kRecordTableNode = {RecordTableMenu, 4, kRecordTableItems};
constexpr MenuTreeItem kRecordsItems[] = {{&kRecordTableNode, nullptr}, {&kRecordTableNode, nullptr},
                                          {&kRecordTableNode, nullptr}, {&kRecordTableNode, nullptr},
                                          {&kRecordTableNode, nullptr}, {&kBackNode, nullptr}};
constexpr MenuTreeNode kRecordsNode = {RecordsMenu, 6, kRecordsItems};
constexpr MenuTreeItem kNameSaveLoadItems[] = {
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {&kBackNode, nullptr}};
constexpr MenuTreeNode kNameSaveLoadNode = {NameSaveLoadMenu, 4, kNameSaveLoadItems};
constexpr MenuTreeItem kPlayItems[] = {{&kRuleNode, nullptr},    {&kRuleNode, nullptr},         {&kBoxNode, nullptr},
                                       {&kRecordsNode, nullptr}, {&kNameSaveLoadNode, nullptr}, {&kBackNode, nullptr}};
constexpr MenuTreeNode kPlayNode = {PlayGameMenu, 6, kPlayItems};
constexpr MenuTreeItem kMainItems[] = {{&kPlayNode, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
                                       {&kHelpNode, nullptr}, {nullptr, nullptr}, {&kExitConfirmNode, nullptr},
                                       {nullptr, nullptr}};
constexpr MenuTreeItem kShutdownItems[] = {{&kExitConfirmNode, nullptr}};

constexpr int kMiniGameVoices[16] = {606, 639, 608, 609, 652, 653, 654, 653, 655, 656, 657, 615, 661, 662, 663, 665};

// The Zorky Box's enter button.
constexpr const wchar_t* kBoxEnterEnglish[] = {L"ENTER"};
constexpr MenuTextStore kBoxEnterStore(kBoxEnterEnglish);
constexpr MenuTextTable kBoxEnterTexts = kBoxEnterStore.table();
constexpr int kRuleVoices[4] = {673, 674, 675, 677};
constexpr int kDriverUnlockVoices[4] = {38, 75, 148, 111};

MenuPath& FrontPath() { return MenuPaths[kFrontEndPath]; }
int Selected() {
    const MenuPath& p = FrontPath();
    return p.index[p.depth < 0 ? 0 : (p.depth >= kMenuPathLevels ? kMenuPathLevels - 1 : p.depth)];
}
bool Ready() { return (FrontPath().flags & MENU_READY) != 0 && !OverlayRunning; }

void ArmFrontEndPath() {
    const int w = MenuDesignWidth();
    FrontPath().flags = MENU_SLIDE_IN;
    PanelOffset = ItemOffset = w + 1;
    SlideCounter[0] = SlideCounter[1] = 0;
}

// The menus' titles and footers slide with their band.
void DrawBandSprites(int list) { DrawPanelSpriteList(GetMenuSpriteList(list), float(PanelOffset)); }

// The first coordinate row of a layout id; false (row untouched) when the layouts have none.
bool LayoutPoint(const char* id, CoordRow* row) { return LangFileDirData::GetCoordList(&g_UiData, id, row, 1) >= 1; }

uint32_t BoxDisabledMask() {
    if (RegisteredNameCount() == 0) return 0x3FFFEu;
    return GetLockedMiniGames(CurrentPlayer) << 2;
}

} // namespace

const MenuTreeNode kHowToPlayNode = {HowToPlayMenu, 0, nullptr};
namespace {
constexpr MenuTreeItem kSettingsItems[] = {{nullptr, nullptr}, {nullptr, SeVolumeRow},
                                           {nullptr, nullptr}, {nullptr, SettingsOptionRows},
                                           {nullptr, nullptr}, {nullptr, nullptr}};
}
const MenuTreeNode kSettingsNode = {SettingsMenu, 6, kSettingsItems};
const MenuTreeNode kMainMenuNode = {MainMenu, 7, kMainItems};
const MenuTreeNode kShutdownNoticeNode = {ShutdownNoticeMenu, 1, kShutdownItems};

bool CycleWithLeftRight(int32_t* value, int count) {
    if (value == nullptr || count <= 0) return false;
    int v = *value;
    if (MenuDirection(MENU_LEFT)) {
        v = (v - 1 + count) % count;
    } else if (MenuDirection(MENU_RIGHT)) {
        v = (v + 1) % count;
    }
    if (v == *value) return false;
    *value = v;
    tlsndPlaySE(kSeMenuValue);
    return true;
}

void InstallMenuEngineLinks() {
    MenuLinks& links = g_MenuLinks;
    links.getNameCount = [] { return RegisteredNameCount(); };
    links.getLockedMiniGames = [] { return GetLockedMiniGames(CurrentPlayer); };
    links.isBikeUnlocked = [] { return IsBikeUnlockState(); };
    links.turnHowToPlayPage = [](int direction) { TurnHowToPlayPage(direction < 0 ? 1 : 0); };
    links.flipSpecialValue = [](int row) { FlipSpecialValue(row); };
    links.stepNameWheel = [](int steps) { step_name_wheel(steps); };
    links.chooseDriver = [](int driver) { ChooseDriver(driver); };
    links.driverSelectBack = [] { LeaveDriverSelect(); };
    links.toggleDriverBike = [] { ToggleDriverBike(); };
    links.mainMenuLayoutPath = [] {
        static const char* const kVariants[4] = {"mainmenu", "mainmenuads", "mainmenunogamecenter",
                                                 "mainmenuadsnogamecenter"};
        return kVariants[MainMenuVariant()];
    };
    // The cursor marks the focus on whatever it stands on: at depth 0 it comes after every
    // menu layer, the dialogs' plates and the fade included, and skips the depth test.
    links.drawSprite = [](int sprite, float x, float y) { return DrawMenuSprite(sprite, x, y, 0.0f); };
}

void EnterFrontEnd() {
    ReturnMode = game_mode;
    ReturnSubState = game_sub_state;
    SetGameMode(GAME_MODE_FRONT_END, 0);
    game_sub_state = 0;
    ChangeScreen(GetGuiScreenManager(), -2, 0);
}

void FrontEndFrame() {
    NoticeDimmed = 0;
    if (!FrontEndStarted) {
        FrontEndStarted = 1;
        FrontEndReset();
    }
    UpdateMenuInput(1);
    switch (game_sub_state) {
    case 0: FrontEndEnter(); break;
    case 1: RunFrontEndMenu(); break;
    case 2:
    case 3: game_sub_state = 0; break;
    default: break;
    }
    if (!CreditsRollExists() && game_mode == GAME_MODE_FRONT_END) DrawFrontEndBackground();
    StepScreenFade();
    RunOverlayMenu();
    if (OverlayRoot != nullptr) {
        g_GameLinks.pause_expansion_scan();
    } else {
        g_GameLinks.resume_expansion_scan();
    }
}

void FrontEndReset() {
    MenuPaths[0] = MenuPath{};
    MenuPaths[1] = MenuPath{};
    OverlayRunning = 0;
    OverlayShown = 0;
    FollowUpOverlay = 0;
    ReturnMode = 0;
    ReturnSubState = 0;
    // The widget screens read records and layout names through these entries.
    InstallMenuEngineLinks();
    ResetBackupState();
    InitSystemOptions();
    CurrentPlayer = 0;
    BoxDriver = 0;
    RecordTab = 0;
    AdviceVoiceIndex = 0;
    LastGameScore = 0;
    sync_save_mirror();
    std::memset(RankingBlock, 0xFF, sizeof RankingBlock);
    RebuildRankings();
    UnlockPending = 0;
    GroupPending = 0;
    UpdateMenuInput(0);
    MenuDrawDepth = 1.0f;
    PanelOffset = ItemOffset = MenuDesignWidth() + 1;
    SetScreenFade(0);
    SetOverlayMenu(0);
    OpenBackupLoadMenu(1);
    for (int i = 0; i < 8; ++i) PreloadNewTexture(128 + i, 756 + i, 0);
    SeVolumeRowPosition = 280;
    ShutdownNoticePending = CheckShutdownNotice(nullptr) ? 1 : 0;
}

void FrontEndEnter() {
    reset_event_heap();
    kill_all_events();
    stopAllVoices();
    stop_voice_streams();
    if (!is_loop_bgm_playing(0)) {
        stop_bgm();
        initSERequests();
    }
    // Back from a game the race's banks hold the sprite slots: the menus take theirs back.
    g_GameLinks.load_menu_sprites();
    g_GameLinks.init_title_screen();
    // The menus are drawn in black and yellow on the title's screen colour; the race and the
    // game over text leave the screen black, which would hide every menu drawn after a game.
    tlSetBackColor(kTitleScreenColour, kTitleScreenColour, kTitleScreenColour);
    resetPanelFrames(6);
    // A game left under water keeps its blue tint in the scene light until it is cleared.
    setUnderwaterTint(0);
    PreloadNewTexture(0, 0, GetTextLanguageIndex());
    for (int i = 0; i < 3; ++i) PreloadNewTexture(268 + i, 1255 + i, 0);
    ArmFrontEndPath();
    if (OverlayRoot == OverlayTreeRoot(1)) SetOverlayMenu(0);
    UpdateMenuInput(0);
    set_bgm_volume(127);
    // Entered from elsewhere as the backup load screen means it: a return point other than the
    // cleared one. The front end's own return point (3, 0) counts: the backup screens and the
    // records entry close by restoring it, and that is the entry that first finds no overlay
    // open, so the title track starts once the save question or the load is over.
    const bool fromElsewhere = ReturnMode != 0 || ReturnSubState != 0;
    if ((!is_loop_bgm_playing(0) && OverlayRoot == nullptr && fromElsewhere) || AnotherDayFlag()) play_bgm(0);
    if (ReturnMode == GAME_MODE_TITLE && (ReturnSubState == 7 || ReturnSubState == 9)) {
        if (!DriverSelectVoiceFlag) RequestMenuVoice(672);
        DriverSelectVoiceFlag = 0;
    }
    if (OverlayRoot == nullptr) {
        if (UnlockPending & 0x1) {
            SetOverlayMenu(16);
            UnlockPending &= uint8_t(~0x1);
            UnlockPageState[0] = 1;
            resetPanelFrames(4);
        } else if (GroupPending & 0x70) {
            static constexpr uint8_t kGroups[3] = {0x10, 0x20, 0x40};
            for (int g = 0; g < 3; ++g) {
                if (GroupPending & kGroups[g]) {
                    GroupPending &= uint8_t(~(kGroups[g] | (kGroups[g] - 1)));
                    UnlockPageState[g + 1] = 1;
                    resetPanelFrames(4);
                    break;
                }
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                if (UnlockPending & (2 << i)) {
                    stopVoice(0);
                    RequestMenuVoice(kDriverUnlockVoices[i]);
                    UnlockPending &= uint8_t(~(2 << i));
                }
            }
            if (UnlockPending & 0x20) {
                RequestMenuVoice(161);
                UnlockPending &= uint8_t(~0x20);
            }
        }
    }
    game_sub_state = 1;
    KeepSceneTextureForPause();
}

void KeepSceneTextureForPause() {
    if (g_tevraRender != nullptr && g_tevraTextureSlots != nullptr) {
        TevraTextureSlot& scene = g_tevraTextureSlots[kTevraSceneTextureSlot];
        scene.texture = g_tevraRender->GetSceneTexture();
        // The picture is the 640 x 480 design screen; the pause overlay widens its sprite
        // by 3w / 4h to the screen's whole design width.
        scene.width = 640;
        scene.height = 480;
    }
}

void RunFrontEndMenu() {
    MenuDrawDepth = 1.0f;
    // The confirmed shutdown notice hands over to the main menu as the next slide-in begins.
    MenuPath& p = FrontPath();
    if (ShutdownReturnArmed && (p.flags & MENU_SLIDE_IN)) {
        // The notice's OK chose item 1 of the same level, which the main menu has no row
        // for: the main menu comes with PLAY GAME chosen, as on a start without the notice.
        p.depth = 0;
        p.index[0] = 0;
        ShutdownNoticePending = 0;
        ShutdownReturnArmed = 0;
    }
    // The bike's presentation is a model turning over the front end's background: a menu's
    // panels and words, drawn after every model, would stand over the bike and through its
    // words. The menu waits under it (it takes no input while an overlay is open) and comes
    // back when the presentation ends.
    if (OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(16)) return;
    tlProbeSetLayer(TL_PROBE_MENU);
    WalkMenuTree(&FrontPath(), ShutdownNoticePending ? &kShutdownNoticeNode : &kMainMenuNode);
    tlProbeSetLayer(TL_PROBE_OTHER);
}

int MainMenuVariant() {
    constexpr bool kGameService = false;
    constexpr bool kAds = true;
    if (kGameService) return kAds ? 0 : 1;
    return kAds ? 2 : 3;
}

const char* MainMenuLayoutPath(int item) {
    static const char* const kVariants[4] = {"mainmenu", "mainmenuads", "mainmenunogamecenter",
                                             "mainmenuadsnogamecenter"};
    static const char* const kControls[4] = {"PlayGame", "HelpOption", "MenuList", "MenuExit"};
    static std::string path;
    if (item < 0 || item > 3) item = 2;
    path = std::string(kVariants[MainMenuVariant()]) + "|" + kControls[item];
    return path.c_str();
}

const MenuTextTable& GetMainMenuTexts() { return MainMenuVariant() >= 2 ? kMainMenuTexts : kMainMenuServiceTexts; }

namespace {

// The main menu's items are numbered as its buttons choose them (PLAY GAME 0, HELP &
// OPTIONS 3, EXIT 5) while its list draws one row per text: the lit row is the row of the
// chosen item, and none when no row stands for it. Drawn by the item number, the light
// never followed the choice past PLAY GAME.
int MainMenuLitRow(int item) {
    static constexpr int kRowItems[] = {0, 3, 5};
    static constexpr int kServiceRowItems[] = {0, 1, 2, 3, 5};
    auto rowOf = [item](const auto& items) {
        for (int row = 0; row < int(std::size(items)); ++row)
            if (items[row] == item) return row;
        return -1;
    };
    return MainMenuVariant() >= 2 ? rowOf(kRowItems) : rowOf(kServiceRowItems);
}

} // namespace

void MainMenu() {
    MenuPath& p = FrontPath();
    MenuSlideIn();
    DrawMenuPanel();
    DrawBandSprites(kMainMenuTitleList);
    DrawBandSprites(kMainMenuFooterList);
    if (Ready()) {
        RequestMenuScreen(1, 1, 0);
        const int f = p.index[0];
        if (g_MenuInput.pressed & MENU_DECIDE) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            PreloadMenuTextures(0, f);
            if (MenuCurrentChild(p) != nullptr) {
                p.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            }
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            MenuBranch = -1;
            g_GameLinks.set_title_hold(1);
            QuitToTitle();
            return;
        } else if (MenuDirection(MENU_UP)) {
            p.index[0] = (f + 6) % 7;
        } else if (MenuDirection(MENU_DOWN)) {
            p.index[0] = (f + 1) % 7;
        }
        if (p.index[0] != f) tlsndPlaySE(kSeMenuDecide);
    }
    const MenuTextTable& texts = GetMainMenuTexts();
    DrawLabelledList(2071, MainMenuLayoutPath(2), texts.count, MainMenuLitRow(p.index[0]), 0, texts, 0.0f, 1);
    const int lang = int(GameLanguageIndex);
    // The main menu's items by number: the variants' other items are not in the focus map.
    static constexpr const char* kMainMenuButtons[] = {"Play Game",        nullptr, nullptr,
                                                       "Help And Options", nullptr, "Exit"};
    JoyNavFocusStep((lang == 0 || lang == 10) ? "mainmenujpkor"
                    : g_PlainLayoutFlag       ? "mainmenu"
                                              : "mainmenuads",
                    1, JoyNavRowFocus(kMainMenuButtons, p.index[0]));
    MenuSlideOut();
    if (BackToTitleRequested) {
        const int w = MenuDesignWidth();
        PanelOffset = std::min(PanelOffset + (w + 1) / 10, w + 1);
        ItemOffset = std::min(ItemOffset + (w + 1) / 10, w + 1);
        if (PanelOffset > w) {
            g_GameLinks.set_title_hold(1);
            QuitToTitle();
            BackToTitleRequested = 0;
            if (g_MenuType == 1) JoyNavReset(&g_JoyNavigator);
        }
    }
}

void PlayGameMenu() {
    MenuSlideIn();
    RunListMenu(kFrontEndPath, 6, 0, PlayGameMenu);
    DrawMenuPanel();
    DrawBandSprites(kPlayGameTitleList);
    DrawLabelledList(2071, g_PlainLayoutFlag ? "playgame|PlayGameList" : "playgameads|PlayGameList", 6, Selected(), 0,
                     kPlayGameTexts, 0.0f, 1);
    JoyNavFocusStep("playgame", 2, JoyNavRowFocus(kPlayGameButtons, Selected()));
    MenuSlideOut();
}

void RuleSelectMenu() {
    MenuSlideIn();
    const bool decide = Ready() && (g_MenuInput.pressed & MENU_DECIDE);
    const int chosen = Selected();
    RunListMenu(kFrontEndPath, 3, 0, RuleSelectMenu);
    if (decide && chosen <= 3) RequestMenuVoice(kRuleVoices[chosen]);
    DrawMenuPanel();
    DrawBandSprites(FrontPath().index[1] == 1 ? kOriginalTitleList : kArcadeTitleList);
    // The Russian rule names are the longest: drawn smaller, the banner layout's a little less.
    const float scale = GameLanguageIndex != GAME_LANGUAGE_RUS ? 0.0f : g_PlainLayoutFlag ? 0.75f : 0.8f;
    DrawLabelledList(262167, g_PlainLayoutFlag ? "arcade|ArcadeList" : "arcade|ArcadeListAds", 5, Selected(), 0,
                     kRuleSelectTexts, scale * kMenuTextFullSize, 1);
    JoyNavFocusStep("arcade", 4, JoyNavRowFocus(kRuleButtons, Selected()));
    MenuSlideOut();
}

namespace {

// The selection ENTER and the bike switch were last set for; -1 until the screen asks.
int s_BoxButtonsSelection = -1;

// ENTER and the bike switch are drawn only while a mini-game is chosen (ENTER only while
// that game can be played): the screen's build and a chosen game ask for them to be set
// again, and so does any other change of the selection (the name and driver rows), so that
// neither a tap nor the key cursor lands on a blank spot. With no name registered the
// grid is left out and the cursor begins on the name row.
void ApplyBoxButtonRequests(uint32_t disabled) {
    if (g_MenuType != 13) return;
    const int item = Selected();
    const bool asked =
        ZorkyBoxButtonEnableRequest[0] != 0 || ZorkyBoxButtonEnableRequest[1] != 0 || ZorkyBoxEnterEnableRequest != 0;
    if (!asked && item == s_BoxButtonsSelection) return;
    GuiScreenManager* manager = GetGuiScreenManager();
    if (manager == nullptr) return;
    const bool game = item >= 2 && item <= 17;
    if (ZorkyBoxButtonEnableRequest[0] != 0 || ZorkyBoxEnterEnableRequest != 0 || item != s_BoxButtonsSelection) {
        if (Quelm::MGui::MWidget* enter = FindScreenButton(manager, "ZBEnter"))
            enter->SetEnabled(game && !((disabled >> item) & 1u));
    }
    if (ZorkyBoxButtonEnableRequest[1] != 0 || item != s_BoxButtonsSelection) {
        if (Quelm::MGui::MWidget* bike = FindScreenButton(manager, "Bike")) bike->SetEnabled(game);
    }
    ZorkyBoxButtonEnableRequest[0] = ZorkyBoxButtonEnableRequest[1] = 0;
    ZorkyBoxEnterEnableRequest = 0;
    s_BoxButtonsSelection = item;
}

} // namespace

void ZorkyBoxMenu() {
    MenuPath& p = FrontPath();
    const uint32_t mask = BoxDisabledMask();
    const int f = Selected();
    const bool unlockPage = ShownUnlockPage() >= 0;
    MenuSlideIn();
    // A notice up over the menu takes the presses (Return or A presses its button too): the
    // menu's chosen game would start under it, or its advice open.
    if (Ready() && !unlockPage) {
        RequestMenuScreen(12, 13, int(mask));
        if (g_MenuInput.pressed & MENU_DECIDE) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            MenuBranch = -1;
            // Disabled rows have no button on the screen; a pad decide on one stays put.
            const bool enabled = !((mask >> (f & 31)) & 1u);
            if (enabled && MenuCurrentChild(p) != nullptr) {
                p.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            }
            if (f >= 2 && f <= 17) RequestMenuVoice(kMiniGameVoices[f - 2]);
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            p.flags |= MENU_SLIDE_OUT | MENU_BACK;
            tlsndPlaySE(kSeMenuBack);
        } else if ((g_MenuInput.pressed & MENU_START) && f >= 2 && f <= 17) {
            OpenAdviceNotice();
        }
    }
    if (Selected() != f) tlsndPlaySE(kSeMenuCursor);
    DrawMenuPanel();
    DrawLabelledList(4119, "zorkybox|SelectMiniGame", 19, Selected(), mask, kBoxRowTexts, 0.0f, 1);
    CoordRow bike;
    if (IsBikeUnlockState() && f >= 2 && f <= 17) {
        if (LayoutPoint("zorkybox|ZbBikeCon", &bike))
            DrawFontText(0x24, MenuText(kBoxCaptionTexts, BoxBikeOn ? 4 : 5), 1, 0, bike.x, bike.y,
                         bike.scale != 0.0f ? bike.scale : 0.8f);
        ZorkyBoxEnterEnableRequest = 1;
    }
    DrawBoxEnter(mask);
    ApplyBoxButtonRequests(mask);
    for (int i = 0; i < 4; ++i) {
        if (UnlockPageState[i] == 1 && ItemOffset == 0) UnlockPageState[i] = 2;
    }
    UnlockContentScreen();
    JoyNavFocusStep("zorkybox", 13);
    MenuSlideOut();
}

bool ZorkyBoxTakesStart() {
    const int f = Selected();
    if (g_MenuType != 13 || game_mode != GAME_MODE_FRONT_END || FrontPath().depth != 2 || FrontPath().index[1] != 2 ||
        f < 2 || f > 17 || !Ready())
        return false;
    PressStartButton();
    return true;
}

namespace {

// The side panel beside the grid: the frame grows in slot 3 at (312, 72) and the texts
// stand inside it from (330, 96).
constexpr float kSidePanelX = 330.0f;
constexpr float kSidePanelY = 96.0f;
// The panel spans x 312 to 632. A game's records run about 307 units from their first
// column to the end of the name, so they stand in the middle of it; the game's picture (128
// units wide) ends inside its right edge.
constexpr float kSidePanelTableX = 322.0f;
constexpr float kSidePanelPictureX = 492.0f;

// The side panel's frame: a panel frame of its own, grown in slot 3 (the slot the mini-game
// advice regrows) over the right of the design screen from (312, 72) to (632, 452), around
// its rule lines, picture and records; 1 once grown. Its white texts (profiles, rules,
// records) would stand on the orange ground, where they are not read: the grown panel is
// shaded dark behind them, all of it inside the frame's band.
int DrawSidePanelFrame() {
    constexpr float kLeft = 312.0f, kTop = 72.0f, kHalfWidth = 160.0f, kHalfHeight = 190.0f;
    tlProbeBeginContainer(1);
    const int grown = drawPanelFrameSized(kLeft + kHalfWidth, kTop + kHalfHeight, kHalfWidth, kHalfHeight, 6, 3, 3,
                                          0.8f, MenuDrawDepth + 0.02f);
    tlProbeEndContainer();
    if (grown)
        DrawQuad(kLeft, kTop, kLeft + 2.0f * kHalfWidth, kTop + 2.0f * kHalfHeight, MenuDrawDepth + 0.03f,
                 (kPanelGround & 0x00FFFFFFu) | 0xB0000000u);
    return grown;
}

} // namespace

void DrawBoxEnter(uint32_t disabled) {
    const int item = Selected();
    const bool game = item >= 2 && item <= 17;
    if (game && !((disabled >> item) & 1u)) {
        // Lit: the chosen game starts from it.
        CoordRow at;
        if (LayoutPoint("zorkybox|Enter", &at))
            DrawHighlightRow(0x8000024, 1, MenuText(kBoxEnterTexts, 0), at.x, at.y, at.scale != 0.0f ? at.scale : 0.8f);
    }
}

void BoxNameRow(int32_t isSelected, int32_t) {
    const int names = RegisteredNameCount();
    const int slots = names < 4 ? names + 1 : 4;
    // Index `names` is the ENTRY slot; past the slots (a name was deleted) is name 0.
    if (names >= 1 && CurrentPlayer >= slots) CurrentPlayer = 0;
    if (isSelected && Ready()) {
        CycleWithLeftRight(&CurrentPlayer, slots);
        if ((g_MenuInput.pressed & MENU_DECIDE) && CurrentPlayer >= names) OpenNameEntryMenu();
    }
    // The name (or ENTRY) stays in its row while another row is chosen, so the player still
    // sees whose records the grid shows. Its arrows answer a tap (and the key cursor) whichever
    // row is chosen, so they show whenever there is another slot to cycle to, as the driver
    // row's do.
    CoordRow arrows[2];
    // The row stands on the menu's pale heading band: its texts are black, as its label is.
    if (slots > 1 && LangFileDirData::GetCoordList(&g_UiData, "zorkybox|SelectName", arrows, 2) >= 2) {
        DrawFontText(0x14, L"<", 1, 0, arrows[0].x, arrows[0].y, arrows[0].scale != 0.0f ? arrows[0].scale : 1.0f);
        DrawFontText(0x14, L">", 1, 0, arrows[1].x, arrows[1].y, arrows[1].scale != 0.0f ? arrows[1].scale : 1.0f);
    }
    CoordRow at;
    if (CurrentPlayer < names) {
        if (LayoutPoint("zorkybox|EnterName", &at))
            DrawMenuTextSpaced(0x14, PlayerNameText(CurrentPlayer), at.x, at.y, 24.0f,
                               (at.scale != 0.0f ? at.scale : 1.0f) * 18.0f);
    } else if (LayoutPoint("zorkybox|NewEnter", &at)) {
        // ENTRY is the way to the name entry (its Name button lies on it): framed as a button,
        // not a word in the row.
        DrawHighlightRow(0x14, 0, MenuText(kBoxCaptionTexts, 3), at.x, at.y, at.scale != 0.0f ? at.scale : 1.0f);
    }
    if (!isSelected || DrawSidePanelFrame() != 1) return;
    // The side panel: whose name the games are played under, or on the ENTRY slot what
    // choosing it does.
    DrawFontText(0x40, MenuText(kBoxRowTexts, 0), 1, 0, kSidePanelX, kSidePanelY, 0.8f);
    if (CurrentPlayer < names)
        DrawMenuTextSpaced(0x20, PlayerNameText(CurrentPlayer), kSidePanelX, kSidePanelY + 50.0f, 24.0f, 18.0f);
    else
        DrawFontText(0x20, NameEntryPrompt(), 1, 0, kSidePanelX, kSidePanelY + 40.0f, 0.75f);
}

namespace {

// While CABBIE is chosen: the driver's name and profile; LUMA's (driver 2) weight stays
// hidden until her rows in the records have unlocked it.
void DrawDriverProfile(int driver) {
    if (DrawSidePanelFrame() != 1) return;
    DrawDriverName(0x20, driver, kSidePanelX, kSidePanelY);
    for (int row = 0; row < kDriverProfileRows; ++row) {
        const float y = kSidePanelY + 40.0f + 28.0f * float(row);
        DrawFontText(0x20, MenuText(kDriverProfileLabels, row), 1, 0, kSidePanelX, y, 0.75f);
        std::wstring value = DriverProfileValue(driver, row);
        if (driver == 2 && row == 3 && !(g_SaveData.option(OPT_UNLOCK) & 0x20))
            value = value.find(L"lbs") != std::wstring::npos ? L": ???lbs" : L": ??kg";
        DrawFontText(0x20, value.c_str(), 1, 0, kSidePanelX + 130.0f, y, 0.75f);
    }
}

const MenuTextTable& DriverNameTable() {
    static const MenuTextStore<4> store(kDriverNames);
    static const MenuTextTable table = store.table();
    return table;
}

} // namespace

void BoxDriverRow(int32_t isSelected, int32_t) {
    if (BoxDriver > 3) BoxDriver = 0;
    if (isSelected && Ready()) CycleWithLeftRight(&BoxDriver, 4);
    setPlayerDriverIndex(BoxDriver + (BoxBikeOn ? 4 : 0));
    // The driver stays named in the row while another row is chosen. Its arrows answer a
    // tap whichever row is chosen, so they show whenever the row is open (a name is
    // registered); the names wrap both ways, so both arrows always show.
    // Black, as the row's label: white is not read on the orange ground.
    const uint32_t arrows = RegisteredNameCount() >= 1 ? 0x2000000u : 0x1800000u;
    DrawChoiceRow(arrows | 0x14u, "zorkybox|SelectChara", 4, BoxDriver, &DriverNameTable(), 0.0f);
    if (isSelected) DrawDriverProfile(BoxDriver);
}

void BoxMiniGameRow(int32_t isSelected, int32_t index) {
    if (!isSelected) return;
    const int game = index - 2;
    if (DrawSidePanelFrame() != 1) return;
    DrawFontText(0x40, MenuText(kBoxCaptionTexts, 0), 1, 0, kSidePanelX, kSidePanelY, 0.8f);
    for (int line = 0; line < 3; ++line) {
        DrawFontText(0x20, MenuText(kMiniGameRules, game * 3 + line), 1, 0, kSidePanelX,
                     kSidePanelY + 30.0f + 25.0f * float(line), 0.75f);
    }
    // The game's picture under its rule, at the panel's right.
    DrawMenuSprite(MiniGamePictureSprite(game), kSidePanelPictureX, kSidePanelY + 110.0f, MenuDrawDepth);
    if (g_PadState[0].buttons[PAD_BUTTON_Y]) {
        DrawFontText(0x40, MenuText(kBoxCaptionTexts, 2), 1, 0, kSidePanelX, 260.0f, 0.8f);
        DrawRecordTable(0x21, -1, 8 + game, 0, 4, 1, kSidePanelTableX, 290.0f);
    } else {
        DrawFontText(0x40, MenuText(kBoxCaptionTexts, 1), 1, 0, kSidePanelX, 260.0f, 0.8f);
        DrawRecordTable(0x21, CurrentPlayer, 8 + game, 0, 4, 1, kSidePanelTableX, 290.0f);
    }
}

void LaunchGame() {
    SetGameMode(GAME_MODE_START_LOADING, 1);
    const MenuPath& p = FrontPath();
    switch (p.index[1]) {
    case 1:
        game_sub_state = 4;
        play_mode = 1;
        mini_game_number = 0;
        course_kind = COURSE_ORIGINAL;
        break;
    case 2:
        game_sub_state = 0;
        play_mode = 2;
        mini_game_number = p.index[2] - 2;
        course_kind = p.index[2] == 17 ? COURSE_ARCADE : COURSE_ARENA;
        break;
    default:
        game_sub_state = 4;
        play_mode = 0;
        mini_game_number = 0;
        course_kind = COURSE_ARCADE;
        break;
    }
    LastGameScore = 0;
    if (IsControllerConnected()) tlPadSetVibrationEnabled(g_SaveData.option(OPT_VIBRATION) != 0 ? 1 : 0);
    SetScreenFade(0);
    g_GameLinks.hide_title_screen();
}

void ExitConfirmMenu() {
    MenuPath& p = FrontPath();
    // Reached by a push at the end of a slide-out: it slides in like every node.
    MenuSlideIn();
    DrawMenuPanel();
    if (Ready()) {
        if (MenuDirection(MENU_UP) || MenuDirection(MENU_DOWN)) ExitConfirmChoice ^= 1;
        if (g_MenuInput.pressed & MENU_DECIDE) {
            tlsndPlaySE(kSeMenuDecide);
            if (ExitConfirmChoice == 1) {
                if (p.depth > 0) p.depth -= 1;
            } else {
                ExitRequestFlag = 1;
            }
            ExitConfirmChoice = 1;
        }
    }
    const int font = GameLanguageIndex == GAME_LANGUAGE_JAP ? 2 : 1;
    // The question on a panel of its own: white on the orange ground is not read.
    DrawMenuFrame(60.0f, 176.0f, 580.0f, 320.0f, 0, true, 0.001f);
    DrawFontText(0x24, MenuText(kExitConfirmTexts, 0), font, 0, 320.0f, 200.0f, 1.0f);
    for (int i = 0; i < 2; ++i) {
        DrawHighlightRow(8230, ExitConfirmChoice == i, MenuText(kExitConfirmTexts, 1 + i), 260.0f + 120.0f * float(i),
                         280.0f, 1.0f);
    }
}

void ShutdownNoticeMenu() {
    MenuPath& p = FrontPath();
    NoticeDimmed = 1;
    MenuSlideIn();
    DrawMenuPanel();
    if (BackupDelay > 0) return;
    const NoticeLayoutRow* rows = GetNoticeLayout(g_UiData.aspectIndex);
    const float x = float(ItemOffset);
    // The Chinese and Korean labels each take their row's scale; every other language
    // writes them at the font's own size.
    for (int i = 0; i < 2; ++i) {
        const NoticeLayoutRow& r = rows[kNoticeMoreInfoRow + i];
        DrawFontText(0x14, MenuText(kShutdownButtonTexts, i), 1, 0, x + r.x, r.y, IsCjkLanguage() ? r.scale : 1.0f);
    }
    const NoticeLayoutRow& heading = rows[kNoticeHeadingRow];
    DrawFontText(0x14, NoticeText(0), 1, 0, x + heading.x, heading.y, heading.scale);
    const wchar_t* const lines[4] = {NoticeText(1), NoticeText(2), NoticeText(3), NoticeText(4)};
    NoticeLayoutRow first = rows[kNoticeLinesRow];
    first.x += x;
    DrawNoticeLines(first, lines, 0);
    if (Ready()) {
        RequestMenuScreen(29, 30, 0);
        if (g_MenuInput.pressed & MENU_DECIDE) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            p.flags |= MENU_SLIDE_OUT;
            ShutdownReturnArmed = 1;
        }
    }
    JoyNavFocusStep("notice", 30);
    MenuSlideOut();
}

void DrawNoticeLines(const NoticeLayoutRow& row, const wchar_t* const lines[4], uint32_t colour) {
    if (lines == nullptr) return;
    for (int line = 0; line < 4; ++line)
        DrawFontText(23, lines[line], 1, colour, row.x, row.y + 30.0f * float(line), row.scale);
}

void DrawFrontEndBackground() {
    const float depth = MenuDrawDepth;
    const float alpha = MenuSpriteAlpha;
    MenuDrawDepth = 500.0f;
    MenuSpriteAlpha = NoticeDimmed ? 0.15f : 0.5f;
    if (!HowToPlayShowing) DrawSpriteList(GetMenuSpriteList(kFrontEndBackgroundList), 368.0f, 208.0f);
    MenuSpriteAlpha = 1.0f;
    MenuDrawDepth = depth;
    (void)alpha;
}
