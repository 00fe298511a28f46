#include "game/menus/OverlayMenus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/CourseTables.h"
#include "game/core/FontHelper.h"
#include "game/core/WyxBridge.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/HelpOptions.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/DriverSelectScene.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuPending.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Printer.h"
#include "game/world/scene/SceneLight.h"
#include "framework/services/Ads.h"

const MenuTreeNode* OverlayRoot = nullptr;
int32_t OverlayShown = 0;
int32_t OverlayRunning = 0;
int32_t ReturnMode = 0;
int32_t ReturnSubState = 0;
int32_t FollowUpOverlay = 0;
SavedOverlayPathWords SavedOverlayPath = {};
int32_t FullScreenPageRan = 0;
int32_t SnapshotReady = 0;
float FadeCurrent = 0.0f;
float FadeTarget = 0.0f;
int32_t ReturnToBoxMenu = 0;
int32_t ReturnToPlayGame = 0;
int32_t AdviceVoiceIndex = 0;
int32_t UnlockNoticeCounter = 0;
int32_t UnlockBikeYaw = 0;
float UnlockBikeOffset = 0.0f;
TlSprite SnapshotSprite = {};

namespace {

int32_t s_UnlockNoticeStarted = 0;
TlSprite s_FadeQuad = {};

// ---- the overlay trees

constexpr MenuTreeNode kCloseLevelNode = {CloseOverlayLevel, 0, nullptr};
constexpr MenuTreeNode kMenuBackNode = {MenuBack, 0, nullptr};
constexpr MenuTreeNode kLeaveNode = {LeaveOverlayToFrontEnd, 0, nullptr};
constexpr MenuTreeNode kRetryNode = {RetryGame, 0, nullptr};
constexpr MenuTreeNode kRegisterNameNode = {RegisterNameStep, 0, nullptr};
constexpr MenuTreeNode kDeleteNameNode = {DeleteNameStep, 0, nullptr};

constexpr MenuTreeItem kPauseHelpItems[] = {{&kHowToPlayNode, nullptr}, {&kSettingsNode, nullptr}, {nullptr, nullptr},
                                            {nullptr, nullptr},         {&kMenuBackNode, nullptr}, {nullptr, nullptr}};
// The pause copy lists seven rows for its six items; the cursor is bounded by the items.
constexpr MenuTreeNode kPauseHelpNode = {HelpAndOptionMenu, 6, kPauseHelpItems};
constexpr MenuTreeItem kQuitItems[] = {{&kLeaveNode, nullptr}, {&kMenuBackNode, nullptr}};
constexpr MenuTreeNode kQuitNode = {QuitConfirmDialog, 2, kQuitItems};
constexpr MenuTreeItem kRetryItems[] = {{&kRetryNode, nullptr}, {&kMenuBackNode, nullptr}};
constexpr MenuTreeNode kRetryConfirmNode = {RetryConfirmDialog, 2, kRetryItems};
constexpr MenuTreeItem kPauseItems[] = {
    {&kCloseLevelNode, nullptr}, {&kPauseHelpNode, nullptr}, {&kQuitNode, nullptr}, {&kRetryConfirmNode, nullptr}};
constexpr MenuTreeNode kPauseNode = {PauseMenu, 4, kPauseItems};

constexpr MenuTreeItem kBoxRetryItems[] = {{&kRetryNode, nullptr}, {&kLeaveNode, nullptr}};
constexpr MenuTreeNode kBoxRetryNode = {BoxRetryDialog, 2, kBoxRetryItems};

constexpr MenuTreeNode kBackupLoadNode = {BackupLoadScreen, 0, nullptr};
constexpr MenuTreeNode kBackupSaveNode = {BackupSaveScreen, 0, nullptr};
constexpr MenuTreeNode kBackupErrorNode = {BackupErrorScreen, 0, nullptr};
constexpr MenuTreeNode kBackupNoSpaceNode = {BackupNoSpaceScreen, 0, nullptr};
constexpr MenuTreeNode kBackupNoFileNode = {BackupNoFileScreen, 0, nullptr};
constexpr MenuTreeNode kBackupSkipNode = {BackupSkipNotice, 0, nullptr};

constexpr MenuTreeItem kSkipEntryItems[] = {{&kLeaveNode, nullptr}, {&kCloseLevelNode, nullptr}};
constexpr MenuTreeNode kSkipEntryNode = {SkipEntryDialog, 2, kSkipEntryItems};
constexpr MenuTreeItem kRecordsEntryItems[] = {{&kRegisterNameNode, nullptr},
                                               {&kRegisterNameNode, nullptr},
                                               {&kRegisterNameNode, nullptr},
                                               {&kRegisterNameNode, nullptr},
                                               {nullptr, nullptr},
                                               {&kSkipEntryNode, nullptr}};
constexpr MenuTreeNode kRecordsEntryNode = {RecordsEntryMenu, 6, kRecordsEntryItems};
constexpr MenuTreeItem kNameSlotItems[] = {
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr MenuTreeNode kNameSlotNode = {NameSlotMenu, 4, kNameSlotItems};
constexpr MenuTreeItem kDeleteNameItems[] = {{&kDeleteNameNode, nullptr}, {&kCloseLevelNode, nullptr}};
constexpr MenuTreeNode kDeleteNameDialogNode = {DeleteNameDialog, 2, kDeleteNameItems};
constexpr MenuTreeItem kConfirmNameItems[] = {{&kRegisterNameNode, nullptr}, {&kCloseLevelNode, nullptr}};
constexpr MenuTreeNode kConfirmNameNode = {ConfirmNameDialog, 2, kConfirmNameItems};
constexpr MenuTreeItem kNameEntryItems[] = {{&kConfirmNameNode, nullptr}};
constexpr MenuTreeNode kNameEntryNode = {NameEntryMenu, 1, kNameEntryItems};
constexpr MenuTreeNode kNameExistsNode = {NameExistsNotice, 0, nullptr};
constexpr MenuTreeItem kNoticeItems[] = {{&kCloseLevelNode, nullptr}};
constexpr MenuTreeNode kAdviceNode = {AdviceNotice, 1, kNoticeItems};
constexpr MenuTreeNode kUnlockNode = {UnlockNotice, 1, kNoticeItems};

constexpr const MenuTreeNode* kOverlayRoots[17] = {
    nullptr,
    &kPauseNode,
    &kBoxRetryNode,
    &kLeaveNode,
    &kBackupLoadNode,
    &kBackupSaveNode,
    &kBackupErrorNode,
    &kBackupNoSpaceNode,
    &kBackupNoFileNode,
    &kBackupSkipNode,
    &kRecordsEntryNode,
    &kNameSlotNode,
    &kDeleteNameDialogNode,
    &kNameEntryNode,
    &kNameExistsNode,
    &kAdviceNode,
    &kUnlockNode,
};

MenuPath& Overlay() { return MenuPaths[kOverlayPath]; }

void SaveReturnPoint() {
    ReturnMode = game_mode;
    ReturnSubState = game_sub_state;
}

void StopVoicesAndEffects() {
    stopAllVoices();
    stop_voice_streams();
    initSERequests();
}

void ToFrontEndMode() {
    if (game_mode != GAME_MODE_FRONT_END) {
        SetGameMode(GAME_MODE_FRONT_END, 0);
        game_sub_state = 0;
    }
}

const MenuTreeNode* ResolveNode(const MenuPath& path, const MenuTreeNode* root) {
    const MenuTreeNode* node = root;
    const int depth = path.depth < 0 ? 0 : (path.depth >= kMenuPathLevels ? kMenuPathLevels - 1 : path.depth);
    for (int l = 0; l < depth && node != nullptr; ++l) {
        const int i = path.index[l];
        if (i < 0 || i >= node->count || node->items[i].child == nullptr) break;
        node = node->items[i].child;
    }
    return node;
}

// The yes/no dialogs: cursor on No when the default-to-No flag was primed.
void TakeDefaultToNo() {
    if (!DefaultToNoFlag) return;
    MenuPath& p = Overlay();
    p.index[p.depth] = 1;
    DefaultToNoFlag = 0;
}

// The dialogs draw in the menus' face (font 1) in every language: font 2 is a fixed-advance
// face of capitals and digits, in which a question came out tiny, letter-spaced and without
// its question mark.
constexpr int kDialogFont = 1;

// The dialog stands on a panel of its own over whatever it opens on (a race, a menu), from
// above its first line to below its Yes/No pair.
void DrawDialogPanel(const char* layout) {
    CoordRow lines[4];
    CoordRow pair[2];
    const int n = LangFileDirData::GetCoordList(&g_UiData, layout, lines, 4);
    if (n < 1 || LangFileDirData::GetCoordList(&g_UiData, "readyset|ReadySetList", pair, 2) < 1) return;
    DrawDialogPlate(lines[0].y - 24.0f, pair[0].y + 52.0f, 0.001f);
}

void DrawYesNoList() {
    DrawButtonList(8230, "readyset|ReadySetList", 2, Overlay().index[Overlay().depth], 0, kYesNoTexts, 0.0f,
                   kDialogFont);
}

} // namespace

void DrawDialogLines(const char* layout, const MenuTextTable& lines) {
    DrawDialogPanel(layout);
    DrawLabelledList(8228, layout, lines.count, -1, 0, lines, 0.0f, kDialogFont);
}

const MenuTreeNode* OverlayTreeRoot(int type) {
    if (type < 0 || type > 16) return nullptr;
    return kOverlayRoots[type];
}

void SetOverlayMenu(int type) {
    const bool wasActive = OverlayRoot != nullptr;
    MenuPath& p = Overlay();
    if (type >= 1 && type <= 16) {
        OverlayRoot = kOverlayRoots[type];
        if (type == 1 || type == 2) RacePausedFlag = 1;
        if (type == 4 || type == 5) BlinkCounter = 0;
        p.flags = (p.flags & ~0xF) | MENU_SLIDE_IN;
        OverlayRunning = 1;
    } else {
        OverlayRoot = nullptr;
        if (type == 0) {
            p.flags = 0;
            RacePausedFlag = 0;
            OverlayRunning = 0;
        }
    }
    if (wasActive && p.depth == 1 && p.index[0] == 1 && (p.index[1] == 1 || p.index[1] == 2)) {
        SavedOverlayPath = {1, 1, p.index[1]};
    }
    p.depth = 0;
    p.index[0] = p.index[1] = p.index[2] = 0;
    SlideCounter[kOverlayPath] = 0;
    FollowUpOverlay = 0;
}

void RunOverlayMenu() {
    if (OverlayRoot == nullptr) return;
    MenuPath& p = Overlay();
    const MenuTreeNode* target = ResolveNode(p, OverlayRoot);
    // The race's text depth: texts drawn at it come out at the fade quad's depth and, queued
    // after it, in front of it, so an overlay stays bright over the menu it dims.
    MenuDrawDepth = g_PrinterState.glyphDepth;
    // Neutral in the scene light itself, not only in the graphics layer's colour: a tint kept
    // there (the race's under-water blue) would come back at the next re-application, over
    // the front end and the demos. The pause root keeps the frozen race's colours.
    if (target != &kPauseNode) {
        setBaseLightColor(1.0f, 1.0f, 1.0f);
        setOffsetLightColor(1.0f, 1.0f, 1.0f);
        applySceneColors();
    }
    tlProbeSetLayer(TL_PROBE_DIALOG);
    WalkMenuTree(&p, OverlayRoot);
    tlProbeSetLayer(TL_PROBE_OTHER);
    const MenuNodeCallback ran = target != nullptr ? target->callback : nullptr;
    if (ran == HowToPlayMenu || ran == HelpAndOptionMenu || ran == SettingsMenu) FullScreenPageRan = 1;
}

void RunRaceOverlayMenu() {
    UpdateMenuInput(1);
    // The race steps the fade as the front end does, so a target set over the race (or left
    // by the overlay it closes) is reached, and drawn, frame by frame here too.
    StepScreenFade();
    if (OverlayShown) {
        if (OverlayRoot == &kPauseNode && (g_MenuInput.pressed & MENU_START) && Overlay().depth == 0) {
            RacePausedFlag = 0;
            SnapshotReady = 0;
        } else if (RacePausedFlag) {
            const float w = ProfileScreenWidth > 0 ? float(ProfileScreenWidth) : 4.0f;
            const float h = ProfileScreenHeight > 0 ? float(ProfileScreenHeight) : 3.0f;
            SnapshotSprite.scaleX = 3.0f * w / (4.0f * h);
            SnapshotSprite.scaleY = 1.0f;
            FullScreenPageRan = 0;
            RunOverlayMenu();
            if (!FullScreenPageRan) tlDrawSprite(&SnapshotSprite);
        }
        if (!RacePausedFlag) {
            OverlayShown = 0;
            SetOverlayMenu(0);
        }
    } else {
        const bool start = (g_MenuInput.pressed & MENU_START) != 0 && OverlayRoot == nullptr;
        if (start && WyxExtension::Ads::haveInterstitialShown()) {
            UpdateMenuInput(0);
        } else if (start || OverlayRoot != nullptr) {
            if (g_tevraRender != nullptr && g_tevraTextureSlots != nullptr) {
                g_tevraRender->SetRenderTarget(g_tevraTextureSlots[kTevraSceneTextureSlot].texture);
            }
            SnapshotSprite.textureSlot = kTevraSceneTextureSlot;
            SnapshotSprite.x = 320.0f;
            SnapshotSprite.y = 240.0f;
            SnapshotSprite.depth = 500.0f;
            SnapshotSprite.u0 = 0.0f;
            SnapshotSprite.v0 = 0.0f;
            SnapshotSprite.u1 = 1.0f;
            SnapshotSprite.v1 = 1.0f;
            SnapshotSprite.alpha = 1.0f;
            SnapshotSprite.flags = 10;
            if (start) OpenPauseMenu();
            if (RacePausedFlag) OverlayShown = 1;
        }
    }
    if (OverlayRoot == nullptr) SnapshotReady = 0;
}

void OpenPauseMenu() {
    SaveReturnPoint();
    StopVoicesAndEffects();
    SetOverlayMenu(1);
}

void OpenBoxRetryMenu() {
    SaveReturnPoint();
    StopVoicesAndEffects();
    stop_bgm();
    MenuBranch = -1;
    SetOverlayMenu(2);
    RequestMenuVoice(629);
}

void OpenRecordsEntryMenu(int) {
    if (AnotherDayFlag()) return;
    SaveReturnPoint();
    if (game_mode != GAME_MODE_FRONT_END) {
        SetGameMode(GAME_MODE_FRONT_END, 0);
        game_sub_state = 0;
        SetMenuPathDepth(1);
    }
    FadeTarget = 0.75f;
    SetOverlayMenu(10);
}

void OpenNameEntryMenu() {
    SaveReturnPoint();
    ToFrontEndMode();
    FadeTarget = 0.75f;
    SetOverlayMenu(13);
    InitNameEntry();
}

void OpenDeleteNameMenu() {
    SaveReturnPoint();
    ToFrontEndMode();
    FadeTarget = 0.75f;
    SetOverlayMenu(12);
}

void OpenAdviceNotice() {
    SaveReturnPoint();
    ToFrontEndMode();
    FadeTarget = 0.75f;
    SetOverlayMenu(15);
    AdviceVoiceIndex = (AdviceVoiceIndex + 1) % 3;
    static constexpr int kAdviceVoices[3] = {634, 636, 638};
    RequestMenuVoice(kAdviceVoices[AdviceVoiceIndex]);
}

void OpenBackupErrorMenu(int code) {
    SaveReturnPoint();
    SetOverlayMenu(0);
    SetOverlayMenu(code == -255 ? 7 : code == -252 ? 8 : 6);
}

void CloseOverlayLevel() {
    if (FollowUpOverlay != 0) {
        const int type = FollowUpOverlay;
        FollowUpOverlay = 0;
        SetOverlayMenu(type);
        return;
    }
    MenuPath& p = Overlay();
    if (p.depth > 1) {
        p.depth -= 2;
    } else {
        CloseOverlayMenu();
    }
}

void CloseOverlayMenu() {
    if (FollowUpOverlay != 0) {
        const int type = FollowUpOverlay;
        FollowUpOverlay = 0;
        SetOverlayMenu(type);
        return;
    }
    FadeTarget = 0.0f;
    SetOverlayMenu(0);
    RacePausedFlag = 0;
    SetGameMode(ReturnMode, 0);
    game_sub_state = ReturnSubState;
    if (ReturnMode == GAME_MODE_TITLE) {
        play_mode = 0;
        mini_game_number = 0;
        course_kind = 0;
    }
}

void LeaveOverlayToFrontEnd() {
    SetGameMode(GAME_MODE_FRONT_END, 1);
    game_sub_state = 0;
    tlReleaseModels();
    MenuPath& fe = MenuPaths[kFrontEndPath];
    if (fe.index[1] <= 2) fe.depth = 0;
    if (ReturnToBoxMenu || ReturnToPlayGame) {
        ReturnToBoxMenu = 0;
        ReturnToPlayGame = 0;
        fe.depth = 2;
    }
    FadeTarget = 0.0f;
    SetOverlayMenu(0);
    RacePausedFlag = 0;
    if (!is_loop_bgm_playing(0)) stop_race_bgm();
}

void RetryGame() {
    game_sub_state = 0;
    stop_area_streaming();
    reset_area_streaming();
    request_start_areas();
    if (OverlayRoot == &kPauseNode || OverlayRoot == &kBoxRetryNode) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "Ads showInterstitial");
    }
    FadeTarget = 0.0f;
    SetOverlayMenu(0);
    RacePausedFlag = 0;
    stop_race_bgm();
}

void QuitToTitle() {
    SetGameMode(GAME_MODE_TITLE, 0);
    game_sub_state = 8;
    MenuPaths[kFrontEndPath].depth = 0;
    MenuPaths[kFrontEndPath].index[0] = 0;
    SetScreenFade(0);
    SetOverlayMenu(0);
    StopVoicesAndEffects();
    stop_bgm();
    setPrintDepth(0.1f);
    course_kind = 0;
    play_mode = 0;
    mini_game_number = 0;
    DeleteCreditsRoll();
}

void SetScreenFade(int kind) {
    switch (kind) {
    case 0: {
        const int w = MenuDesignWidth();
        s_FadeQuad = {};
        s_FadeQuad.textureSlot = -1;
        s_FadeQuad.x = float(-(w - 640) / 2 - 5);
        s_FadeQuad.y = 0.0f;
        s_FadeQuad.scaleX = 50.0f + 5.0f * float(w - 640) / 80.0f;
        s_FadeQuad.depth = 0.1f;
        s_FadeQuad.alpha = 0.4f;
        FadeCurrent = FadeTarget = 0.0f;
        break;
    }
    case 1: FadeCurrent = FadeTarget = 0.0f; break;
    case 2: FadeCurrent = FadeTarget = 1.0f; break;
    case 3: FadeCurrent = FadeTarget = 0.75f; break;
    case 4: FadeTarget = 0.0f; break;
    case 5: FadeTarget = 1.0f; break;
    case 6: FadeTarget = 0.75f; break;
    default: break;
    }
}

void StepScreenFade() {
    const float d = FadeTarget - FadeCurrent;
    if (d > -0.05f && d < 0.05f) {
        FadeCurrent = FadeTarget;
    } else {
        FadeCurrent += d > 0.0f ? 0.05f : -0.05f;
    }
    if (FadeCurrent == 0.0f) return;
    // The quad covers the design screen widened by the side margins, in black at the
    // current alpha, in front of everything the menus draw behind the overlay.
    const float x0 = s_FadeQuad.x;
    const float x1 = 640.0f - x0;
    const TlColor black = tlMakeColor(0.0f, 0.0f, 0.0f, FadeCurrent);
    const TlPolygon2DVertex quad[4] = {
        {x0, 0.0f, s_FadeQuad.depth, black},
        {x0, 480.0f, s_FadeQuad.depth, black},
        {x1, 0.0f, s_FadeQuad.depth, black},
        {x1, 480.0f, s_FadeQuad.depth, black},
    };
    tlDrawPolygon2D(4, quad);
    applySceneColors();
}

// ---- the pause family

void PauseMenu() {
    OverlaySlideIn(1);
    if (!(g_MenuInput.pressed & MENU_CANCEL)) RunListMenu(kOverlayPath, 4, 0, PauseMenu);
    if (!SnapshotReady && g_tevraRender != nullptr && g_tevraRender->TakeTargetChanged()) SnapshotReady = 1;
    if (SnapshotReady || g_tevraRender == nullptr) {
        const float saved = MenuDrawDepth;
        MenuDrawDepth = 2.0f;
        const char* list = g_PlainLayoutFlag ? "pauseongame|PauseOnGameList" : "pauseongameads|PauseOnGameList";
        // The menu stands on a panel of its own, from above its heading to below its last
        // item, at the depth of its items and queued before them: the frozen race picture
        // behind it keeps the messages the race showed when it stopped ("STOP BY A
        // CUSTOMER!" in the screen's middle), which would otherwise run across the items.
        CoordRow rows[4];
        const int n = LangFileDirData::GetCoordList(&g_UiData, list, rows, 4);
        float bottom = 100.0f;
        for (int i = 0; i < n; ++i) bottom = std::max(bottom, rows[i].y);
        DrawDialogPlate(40.0f, bottom + 40.0f);
        DrawButtonList(4202516, list, 4, Overlay().index[Overlay().depth], 0, kPauseTexts, 0.0f, 1);
        // The heading on a plate of its own: the race behind it may be any colour.
        const float half = float(FontHelper::GetTextWidth(MenuText(kPauseTexts, 4), 1, 1.2f)) / 2.0f + 24.0f;
        DrawMenuFrame(320.0f - half, 50.0f, 320.0f + half, 100.0f, 0, true);
        DrawFontText(0x24, MenuText(kPauseTexts, 4), 1, 0, 320.0f, 62.0f, 1.2f);
        MenuDrawDepth = saved;
    }
    JoyNavFocusStep(g_PlainLayoutFlag ? "pauseongame" : "pauseongameads", 18,
                    JoyNavRowFocus(kPauseButtons, Overlay().index[Overlay().depth]));
    OverlaySlideOut(20);
}

void QuitConfirmDialog() {
    OverlaySlideIn(1);
    TakeDefaultToNo();
    RunListMenu(kOverlayPath, 2, 0, QuitConfirmDialog);
    DrawYesNoList();
    DrawDialogLines("readyset|GoBackMenu", kQuitConfirmLines);
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(Overlay().index[Overlay().depth]));
    OverlaySlideOut(20);
}

void RetryConfirmDialog() {
    OverlaySlideIn(1);
    TakeDefaultToNo();
    RunListMenu(kOverlayPath, 2, 0, RetryConfirmDialog);
    DrawYesNoList();
    DrawDialogLines("readyset|Retry", kRetryConfirmLines);
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(Overlay().index[Overlay().depth]));
    OverlaySlideOut(20);
}

void BoxRetryDialog() {
    OverlaySlideIn(1);
    MenuPath& p = Overlay();
    const bool ready = (p.flags & MENU_READY) != 0;
    const bool decide = ready && (g_MenuInput.pressed & MENU_DECIDE);
    const bool cancel = ready && (g_MenuInput.pressed & MENU_CANCEL);
    RunListMenu(kOverlayPath, 2, 0, BoxRetryDialog);
    if (decide && p.index[p.depth] == 0) {
        RequestMenuVoice(631);
    } else if (decide || cancel) {
        RequestMenuVoice(605);
        FollowUpOverlay = 3;
        // The player gave up this challenge, not the Zorky Box: the leave lands on its menu.
        ReturnToBoxMenu = 1;
    }
    DrawYesNoList();
    DrawDialogLines("readyset|PauseRetry", kBoxRetryLines);
    JoyNavFocusStep("readyset", 9, JoyNavYesNoFocus(Overlay().index[Overlay().depth]));
    OverlaySlideOut(90);
}

void AdviceNotice() {
    MenuPath& p = Overlay();
    if (p.flags & MENU_SLIDE_IN) resetPanelFrames(3);
    OverlaySlideIn(1);
    if ((p.flags & MENU_READY)) {
        RequestMenuScreen(24, 26, 0);
        if (g_MenuInput.pressed & (MENU_START | MENU_DECIDE)) p.flags |= MENU_SLIDE_OUT;
    }
    const float saved = MenuDrawDepth;
    // The notice stands in front of the fade quad (sprite depth 0.1) it opens over: its frame
    // and ground at 0.09 (the panel box puts its frame 0.02 behind the draw depth it is
    // given), its picture and its lines in front of them at the depth the printer gives a
    // text of draw depth 12.5 (1 / depth, 0.08).
    MenuDrawDepth = 0.07f;
    const bool grown = DrawPanelBox(5, 8.0f, 264.0f) == 1;
    MenuDrawDepth = 12.5f;
    const float front = 1.0f / MenuDrawDepth;
    if (grown) {
        // The Zorky Box menu's item 2 + n is mini-game n.
        const int game = MenuPaths[kFrontEndPath].index[2] - 2;
        if (game >= 0 && game < kMiniGameCount) {
            const int lang = int(GameLanguageIndex);
            const float scale = (lang >= 2 && lang <= 5)    ? 0.8f
                                : (lang >= 8 && lang <= 10) ? 0.6f
                                : lang == 11                ? 0.7f
                                                            : 0.85f;
            const float x = GetTextLanguageIndex() == 0 ? 35.0f : 20.0f;
            DrawMenuSprite(MiniGamePictureSprite(game), 64.0f, 304.0f, front);
            for (int line = 0; line < 6; ++line) {
                DrawFontText(0x20, MenuText(kMiniGameAdvice, game * 6 + line), 1, 0, x, 265.0f + 25.0f * float(line),
                             scale);
            }
        }
    }
    MenuDrawDepth = saved;
    OverlaySlideOut(20);
}

void UnlockNotice() {
    MenuPath& p = Overlay();
    OverlaySlideIn(0);
    if (!s_UnlockNoticeStarted) {
        s_UnlockNoticeStarted = 1;
        UnlockNoticeCounter = 240;
        UnlockBikeYaw = 0;
        UnlockBikeOffset = kUnlockBikeStartOffset;
        RequestMenuVoice(698);
    }
    if ((p.flags & MENU_READY) && UnlockNoticeCounter > 0) {
        UnlockNoticeCounter -= 1;
        if (UnlockNoticeCounter > 30) {
            UnlockBikeYaw = int16_t(UnlockBikeYaw + 256);
        } else {
            // Settling: the distance shrinks by its share of the frames left and the turn
            // winds back to face the player by 256 a frame.
            const int left = UnlockNoticeCounter + 1;
            UnlockBikeOffset -= UnlockBikeOffset / float(left);
            if (UnlockBikeYaw > 0) UnlockBikeYaw = std::max(0, UnlockBikeYaw - 256);
            if (UnlockBikeYaw < 0) UnlockBikeYaw = std::min(0, UnlockBikeYaw + 256);
        }
        if (UnlockNoticeCounter == 60) tlsndPlaySE(265129);
        if (UnlockNoticeCounter == 10) tlsndPlaySE(656553);
        if (UnlockNoticeCounter == 0) {
            tlsndPlaySE(198825);
            p.flags |= MENU_SLIDE_OUT;
            ReturnToPlayGame = 1;
            FollowUpOverlay = 3;
            s_UnlockNoticeStarted = 0;
        }
    }
    // The swing: a slow nod while it spins, gone once it has settled.
    const float phase = float(UnlockNoticeCounter) * 0.1f;
    const int32_t swing = UnlockNoticeCounter > 30
                              ? int32_t(1024.0f * std::sin(phase))
                              : int32_t(1024.0f * std::sin(phase) * float(UnlockNoticeCounter) / 30.0f);
    drawUnlockNoticeBike(UnlockBikeYaw, swing, UnlockBikeOffset);
    // Its words stand in front of whatever else the frame holds, as the unlock notices' lines
    // do (the printer's 1 / 12.5).
    const float saved = MenuDrawDepth;
    MenuDrawDepth = 12.5f;
    if (UnlockNoticeCounter > 30) {
        DrawFontText(0x24, MenuText(kUnlockNoticeTexts, 0), 1, 0, 320.0f, 380.0f, 2.0f);
    } else {
        DrawFontText(0x24, MenuText(kUnlockNoticeTexts, 1), 1, 0, 320.0f, 272.0f, 1.0f);
    }
    MenuDrawDepth = saved;
    OverlaySlideOut(60);
}
