#include "game/menus/BackupScreens.h"

#include <vector>

#include "game/core/GameLinks.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/core/StageTables.h"
#include "game/core/SaveData.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/emulation/storage/BackupMemory.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/hostlink/DeviceMemory.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"

int32_t BackupState = 0;
int32_t SaveMode = -1;
int32_t BackupSlot = 0;
int32_t BackupChanged = 0;
int32_t BackupDelay = 0;
int32_t LastCheckResult = 0;
int32_t SaveConfirm = 1;
int32_t BlinkCounter = 0;
int32_t RefusedFileInPlace = 0;

const wchar_t* const kBackupSlotNameTexts[kBackupSlotNames] = {L"A1", L"A2", L"B1", L"B2", L"C1", L"C2", L"D1", L"D2"};

namespace {

// The player is told where the refused file went: it may hold records worth keeping.
int KeepFileAside(int drive, const char* fileName) {
    char kept[256] = {};
    const int code = tlBackupKeepAside(drive, fileName, kept, sizeof kept);
    if (code == TL_BACKUP_OK)
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "The save file %s could not be read; it is kept as %s.",
                         GetDocumentPath(Quelm::Base::ToLower(fileName)).c_str(), GetDocumentPath(kept).c_str());
    else
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "The save file %s could not be read nor moved aside (%d).",
                         GetDocumentPath(Quelm::Base::ToLower(fileName)).c_str(), code);
    return code;
}

} // namespace

BackupDevice DefaultBackupDevice() { return {tlBackupFileExists, read_save_data, write_save_data, KeepFileAside}; }
BackupDevice g_BackupDevice = DefaultBackupDevice();

namespace {

constexpr const wchar_t* kWaitEnglish[] = {L"NOW LOADING...PLEASE WAIT...", L"SAVING...PLEASE WAIT..."};
constexpr MenuTextStore kWaitStore(kWaitEnglish);
constexpr MenuTextTable kWaitTexts = kWaitStore.table();
// How to go on when a refused file is replaced by a fresh record: the message table has a
// row for the first line only, so both are written here, in one letter.
constexpr const wchar_t* kFreshRecordEnglish[] = {L"PRESS START TO CONTINUE", L"WITH A NEW SAVE FILE."};
constexpr MenuTextStore kFreshRecordStore(kFreshRecordEnglish);
constexpr MenuTextTable kBackupFreshRecordLines = kFreshRecordStore.table();
// How far the top of a message row's line stands above the row's y, where its capitals stand.
constexpr float kMessageTextRise = 20.0f;
// A message row's picture is 32 units tall, standing on its y.
constexpr float kMessageRowHeight = 32.0f;

// The screen's rows stand on a panel of their own, from above the first to below the last:
// the dim leaves the buttons and frames of the menu under it in sight, and their edges would
// run through the rows' words.
void DrawRowsPlate(float firstRowY, float lastRowY) {
    DrawDialogPlate(firstRowY - kMessageRowHeight - 24.0f, lastRowY + 24.0f);
}

constexpr int kBackupSlideFrames = 20;
constexpr int kTransferDelay = 60;
constexpr int kBusy = -1;
constexpr int kBlinkPeriod = 40;
constexpr int kBlinkShown = 30;

// Set when a save was asked for over an open overlay (the pause menu's settings): the
// finished save goes back to that overlay instead of closing.
int32_t s_SaveOverOverlay = 0;
// The overlay path's item as the save question last wrote it; a touch that selects the
// other button shows as a difference.
int32_t s_QuestionItem = 0;
constexpr int kYesNoBranch = 8;
constexpr int kYesNoScreen = 9;
// The error screens are answered through a full-screen button that decides (the widget
// screen of the name warning, with its focus map): a tap anywhere, the OK of a controller
// or of the keyboard, as well as Start.
constexpr int kAnswerBranch = 14;
constexpr int kAnswerScreen = 14;
constexpr const char* kAnswerFocus = "namewarning";
// An answer (a tap on the screen, Return, Start) made while an error screen slides in: it
// is kept and acted on once the screen is ready, as a key pressed while a menu slides in
// is, instead of being lost with no sign.
int32_t s_HeldAnswer = 0;

MenuPath& BackupOverlay() { return MenuPaths[kOverlayPath]; }

const wchar_t* SlotName() {
    return BackupSlot >= 0 && BackupSlot < kBackupSlotNames ? kBackupSlotNameTexts[BackupSlot] : L"";
}

void RestartSlideIn() {
    BackupOverlay().flags = (BackupOverlay().flags & ~0xF) | MENU_SLIDE_IN;
    SlideCounter[kOverlayPath] = 0;
}

// One frame of a slide-in of the given length; true once the screen is ready.
bool StepSlideIn(int frames) {
    MenuPath& p = BackupOverlay();
    if (!(p.flags & MENU_SLIDE_IN)) return (p.flags & MENU_READY) != 0;
    int32_t& c = SlideCounter[kOverlayPath];
    c = c <= 0 ? frames : c - 1;
    if (c < 2) {
        p.flags = MENU_READY;
        c = 0;
    }
    return (p.flags & MENU_READY) != 0;
}

void StartSlideOut() {
    BackupOverlay().flags = MENU_SLIDE_OUT;
    SlideCounter[kOverlayPath] = 0;
}

// One frame of a slide-out of the given length; true on the frame it ends.
bool StepSlideOut(int frames) {
    MenuPath& p = BackupOverlay();
    if (!(p.flags & MENU_SLIDE_OUT)) return false;
    int32_t& c = SlideCounter[kOverlayPath];
    c = c <= 0 ? frames : c - 1;
    if (c > 1) return false;
    c = 0;
    p.flags = 0;
    return true;
}

void OpenErrorScreenOf(int code) {
    SetOverlayMenu(0);
    SetOverlayMenu(code == TL_BACKUP_ERR_NO_SPACE ? 7 : code == TL_BACKUP_ERR_ACCESS ? 8 : 6);
}

void DrawWaitText(int which) {
    BlinkCounter = (BlinkCounter + 1) % kBlinkPeriod;
    if (BlinkCounter >= kBlinkShown) return;
    const int lang = int(GameLanguageIndex);
    const float scale = (lang >= GAME_LANGUAGE_CHS && lang <= GAME_LANGUAGE_KOR) ? 1.0f : 0.8f;
    // The load's text stands on the front end's yellow ground, where white hardly reads; the
    // save's stands on the dim.
    DrawFontText(which == 0 ? 0x14 : 0x24, MenuText(kWaitTexts, which), 1, 0, 320.0f, 240.0f, scale);
}

// The settings screen's working values follow the record's options (quietly: these are not
// the player's presses).
void ApplyLoadedOptions() {
    g_Vibration = test_option_bits(OPTF_DEVICE_VIBRATION_OFF);
    g_ControlType = test_option_bits(OPTF_TOUCH_TYPE_0) ? 0 : 1;
}

} // namespace

static bool KeepRefusedFileAside() {
    if (g_BackupDevice.keepAside == nullptr) return false;
    // A file that has gone meanwhile needs no protecting.
    const int code = g_BackupDevice.keepAside(BackupSlot, kSaveFileName);
    if (code != TL_BACKUP_OK && code != TL_BACKUP_ERR_NO_FILE) return false;
    RefusedFileInPlace = 0;
    return true;
}

void ResetBackupState() {
    SaveMode = -1;
    BackupSlot = 0;
    BackupChanged = 0;
    BackupState = 1;
    BackupDelay = 0;
    s_SaveOverOverlay = 0;
}

void OpenBackupLoadMenu(int flag) {
    SaveMode = 0;
    if (BackupState == 0) {
        if (flag != 0) return;
        BackupState = 1;
    }
    ReturnMode = game_mode;
    ReturnSubState = game_sub_state;
    if (game_mode != GAME_MODE_FRONT_END) {
        SetGameMode(GAME_MODE_FRONT_END, 0);
        game_sub_state = 0;
    }
    SetOverlayMenu(4);
}

void RequestSave(int flag) {
    s_SaveOverOverlay = OverlayRoot != nullptr ? 1 : 0;
    if (OverlayRoot == nullptr) {
        ReturnMode = game_mode;
        // The all-mini-games announcement runs from the front end's first step.
        ReturnSubState = (UnlockPending & 0x1) ? 0 : game_sub_state;
        if (game_mode != GAME_MODE_FRONT_END) {
            SetGameMode(GAME_MODE_FRONT_END, 0);
            game_sub_state = 0;
        }
    }
    SaveMode = 1;
    if (flag == 0 && BackupState == 0) BackupState = 1;
    RebuildRankings();
    if (BackupState != 0) {
        SetOverlayMenu(5);
    } else {
        sync_save_mirror();
    }
}

void NotifyBackupSlotChange(int slot) {
    if (BackupState == 3 && slot != BackupSlot) return;
    BackupChanged = 1;
}

void BackupLoadScreen() {
    if (BackupChanged) return;
    if (BackupState == 1) {
        BackupState = 2;
        RestartSlideIn();
        return;
    }
    if (BackupOverlay().flags & MENU_SLIDE_IN) {
        StepSlideIn(kBackupSlideFrames);
        const int code = g_BackupDevice.fileExists(BackupSlot, kSaveFileName);
        if (code == TL_BACKUP_OK) {
            BackupDelay = kTransferDelay;
            return;
        }
        // With no file to read, the record in memory is what the first save will write: the
        // settings show what it holds, or the next start (which reads it) shows the player
        // other controls and vibration than this one did.
        ApplyLoadedOptions();
        if (code == TL_BACKUP_ERR_NO_FILE) {
            SetOverlayMenu(0);
            SetGameMode(ReturnMode, 0);
            game_sub_state = ReturnSubState;
            RequestSave(0);
            SaveMode = 0;
        } else {
            OpenErrorScreenOf(code);
        }
        return;
    }
    if (RegisteredNameCount() > 0) CurrentPlayer = 0;
    if (ReturnMode != 0 || ReturnSubState != 0) DrawWaitText(0);
    g_GameLinks.lock_memory_card_slot(BackupSlot, 0);
    if (BackupDelay > 0) {
        BackupDelay -= 1;
        return;
    }
    // The settings write byte 4 as a music-on flag: read it as one, or the music plays
    // about 18 dB too quiet after every load.
    set_bgm_volume(g_SaveData.option(OPT_MUSIC) != 0 ? 127 : 0);
    const int code = g_BackupDevice.read(BackupSlot);
    g_GameLinks.unlock_memory_card_slot(0);
    ApplyLoadedOptions();
    // The file is there (the check found it) but holds no save record.
    if (code == kSaveReadWrongSize) RefusedFileInPlace = 1;
    if (code != 0) {
        OpenErrorScreenOf(code);
        return;
    }
    RebuildRankings();
    CloseOverlayLevel();
    FadeTarget = 0.0f;
    SetOverlayMenu(0);
    if (BackupState == 2) BackupState = 3;
}

void BackupSaveScreen() {
    if (OverlayRunning) DrawDimBackground();
    if (BackupChanged) return;
    MenuPath& p = BackupOverlay();
    if (BackupState == 1) {
        BackupState = 2;
        RestartSlideIn();
        if (SaveMode == 0) SetOverlayMenu(4);
        return;
    }
    if (p.flags & MENU_SLIDE_IN) {
        // One answer per slide-in, on its first frame (the counter is not armed yet): a busy
        // card is asked again on the next frame, any other answer is kept while it runs on.
        if (SlideCounter[kOverlayPath] <= 0) {
            const int code = g_BackupDevice.fileExists(BackupSlot, kSaveFileName);
            if (code == kBusy) return;
            LastCheckResult = code;
            if (code != TL_BACKUP_OK && code != TL_BACKUP_ERR_NO_FILE) {
                OpenErrorScreenOf(code);
                return;
            }
            SaveConfirm = 1;
            s_QuestionItem = 0;
            // Asked over the pause menu, the question's message rows need the menu text
            // bank, which the race does not hold.
            g_GameLinks.load_message_sprites();
            BackupDelay = kTransferDelay;
        }
        StepSlideIn(kBackupSlideFrames);
        return;
    }
    if (p.flags & MENU_READY) {
        if (BackupState != 2 || LastCheckResult != 0) {
            // The question is a yes/no dialog: its Yes and No buttons select the overlay
            // path's item (0 Yes, 1 No) and decide, as on every yes/no screen.
            RequestMenuScreen(kYesNoBranch, kYesNoScreen, 0);
            int32_t& item = p.index[p.depth];
            if (item != s_QuestionItem) SaveConfirm = item == 0 ? 1 : 0;
            DrawRowsPlate(176.0f, 368.0f);
            DrawMessageRow(0x24, 36, nullptr, 190.0f, 176.0f);
            DrawMessageRow(0x24, 37, nullptr, 190.0f, 208.0f);
            DrawYesNoPair("readyset|ReadySetList", SaveConfirm == 1 ? 0 : 1);
            DrawMessageRow(0x24, 7, SlotName(), 220.0f, 368.0f);
            // A controller's cursor walks the two buttons and presses the focused one.
            JoyNavFocusStep("readyset", kYesNoScreen, JoyNavYesNoFocus(SaveConfirm == 1 ? 0 : 1));
            if (g_MenuInput.pressed & (MENU_UP | MENU_DOWN)) SaveConfirm ^= 1;
            if (g_MenuInput.pressed & MENU_CANCEL) SaveConfirm = 0;
            item = s_QuestionItem = SaveConfirm == 1 ? 0 : 1;
            if (!(g_MenuInput.pressed & (MENU_DECIDE | MENU_CANCEL))) return;
            // The answer is given: the buttons go, and the menu behind asks for its own again.
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            MenuBranch = -1;
        }
        StartSlideOut();
    }
    if (!(p.flags & MENU_SLIDE_OUT)) return;
    if (SaveConfirm == 0) {
        // No transfer follows: the delay armed by the check must not keep running, or the
        // front end's notice, which waits for it, would wait for ever.
        BackupDelay = 0;
        SetOverlayMenu(9);
        return;
    }
    if (LastCheckResult == 0) DrawWaitText(1);
    g_GameLinks.lock_memory_card_slot(BackupSlot, 1);
    if (BackupDelay > 0) {
        BackupDelay -= 1;
        return;
    }
    // A refused file is never written over: it goes aside first, or nothing is written.
    if (RefusedFileInPlace && !KeepRefusedFileAside()) {
        g_GameLinks.unlock_memory_card_slot(1);
        // The save could not be made: "could not be saved", not "no save file was found".
        OpenBackupErrorMenu(TL_BACKUP_ERR_DEVICE);
        return;
    }
    const int code = g_BackupDevice.write(BackupSlot);
    g_GameLinks.unlock_memory_card_slot(1);
    if (code != 0) {
        // What failed is a save, also when the load's missing file asked for it: the error
        // screen reports it with the save's row ("could not be saved"), and a new check
        // asked for from there saves again.
        SaveMode = 1;
        OpenBackupErrorMenu(code);
        return;
    }
    const bool stateDone = SaveConfirm == 1 && BackupState == 2;
    if (s_SaveOverOverlay) {
        // Back on the pause menu's help and options page the save was asked from.
        const SavedOverlayPathWords saved = SavedOverlayPath;
        SetOverlayMenu(1);
        MenuPath& now = BackupOverlay();
        now.depth = saved.depth;
        now.index[0] = saved.index0;
        now.index[1] = saved.index1;
        s_SaveOverOverlay = 0;
    } else {
        CloseOverlayLevel();
        FadeTarget = 0.0f;
        SetOverlayMenu(0);
    }
    if (stateDone) BackupState = 3;
}

namespace {

void DropAnswerScreen() {
    if (MenuBranch != kAnswerBranch) return;
    ChangeScreen(GetGuiScreenManager(), -2, 0);
    MenuBranch = -1;
}

// The three error screens share their ending: a new check goes back to the load or save
// screen; an answer (a touch, a controller's or the keyboard's OK, Start) gives the card up.
// A load that refused the file (not a save record) instead moves it aside and goes on as
// for a missing file: the save question offers a fresh record in its place.
void ErrorScreenStep() {
    MenuPath& p = BackupOverlay();
    constexpr int32_t kAnswers = MENU_START | MENU_DECIDE | MENU_CANCEL;
    if ((p.flags & MENU_SLIDE_IN) && SlideCounter[kOverlayPath] <= 0) s_HeldAnswer = 0;
    StepSlideIn(kBackupSlideFrames);
    if (p.flags & MENU_SLIDE_IN) {
        // The screen is drawn from its first frame: its answer button is there with it, so
        // a tap on it counts too, and so does a controller's or the keyboard's OK on it.
        if (BackupState != 1) {
            RequestMenuScreen(kAnswerBranch, kAnswerScreen, 0);
            JoyNavFocusStep(kAnswerFocus, kAnswerScreen);
        }
        if (g_MenuInput.pressed & kAnswers) s_HeldAnswer = 1;
    }
    if (p.flags & MENU_READY) {
        if (BackupState == 1) {
            DropAnswerScreen();
            s_HeldAnswer = 0;
            BackupState = 2;
            SetOverlayMenu(SaveMode == 1 ? 5 : 4);
            return;
        }
        RequestMenuScreen(kAnswerBranch, kAnswerScreen, 0);
        JoyNavFocusStep(kAnswerFocus, kAnswerScreen);
        if ((g_MenuInput.pressed & kAnswers) || s_HeldAnswer) {
            s_HeldAnswer = 0;
            DropAnswerScreen();
            StartSlideOut();
        }
    }
    if (StepSlideOut(kBackupSlideFrames)) {
        if (SaveMode == 0 && RefusedFileInPlace && KeepRefusedFileAside()) {
            SetOverlayMenu(0);
            SetGameMode(ReturnMode, 0);
            game_sub_state = ReturnSubState;
            RequestSave(0);
            SaveMode = 0;
            return;
        }
        BackupState = 0;
        SetOverlayMenu(9);
    }
}

void DrawAdviceRows(float firstY) {
    if (BackupErrorOffersFreshRecord()) {
        // The message table has no row for the second line: both lines are written in the
        // menus' font (a row's picture above the font's line read as two letters), on the
        // rows' base lines, centred on the panel as the rows are.
        for (int line = 0; line < 2; ++line)
            DrawFontText(0x24, MenuText(kBackupFreshRecordLines, line), 1, 0, 320.0f,
                         firstY + 32.0f * float(line) - kMessageTextRise, 1.0f);
        return;
    }
    DrawMessageRow(0x24, 3, nullptr, 160.0f, firstY);
    DrawMessageRow(0x24, 4, nullptr, 160.0f, firstY + 32.0f);
}

} // namespace

bool BackupErrorOffersFreshRecord() {
    // A load that refused the file goes on with a fresh record in its place (the save
    // question follows), not without saving: its screen must not promise the other. A card
    // that cannot move the file aside gives up as every other error does.
    return SaveMode == 0 && RefusedFileInPlace && g_BackupDevice.keepAside != nullptr;
}

void BackupErrorScreen() {
    DrawDimBackground();
    DrawRowsPlate(208.0f, 368.0f);
    DrawMessageRow(0x24, SaveMode == 1 ? 13 : 19, nullptr, 160.0f, 208.0f);
    DrawAdviceRows(272.0f);
    DrawMessageRow(0x24, 7, SlotName(), 220.0f, 368.0f);
    ErrorScreenStep();
}

void BackupNoSpaceScreen() {
    DrawDimBackground();
    DrawRowsPlate(144.0f, 304.0f);
    DrawMessageRow(0x24, 0, nullptr, 160.0f, 144.0f);
    DrawMessageRow(0x24, 1, nullptr, 160.0f, 176.0f);
    DrawMessageRow(0x24, 2, kBackupBlocksText, 160.0f, 208.0f);
    DrawAdviceRows(272.0f);
    ErrorScreenStep();
}

void BackupNoFileScreen() {
    DrawDimBackground();
    DrawRowsPlate(112.0f, 368.0f);
    DrawMessageRow(0x24, 9, SlotName(), 160.0f, 112.0f);
    DrawMessageRow(0x24, 10, SlotName(), 160.0f, 144.0f);
    DrawMessageRow(0x24, 1, nullptr, 160.0f, 176.0f);
    DrawMessageRow(0x24, 2, kBackupBlocksText, 160.0f, 208.0f);
    DrawAdviceRows(272.0f);
    DrawMessageRow(0x24, 7, SlotName(), 220.0f, 368.0f);
    ErrorScreenStep();
}

void BackupSkipNotice() {
    DrawDimBackground();
    DrawRowsPlate(240.0f, 240.0f);
    DrawMessageRow(0x24, 39, nullptr, 209.0f, 240.0f);
    MenuPath& p = BackupOverlay();
    if (p.flags & MENU_SLIDE_IN) {
        int32_t& c = SlideCounter[kOverlayPath];
        c = c <= 0 ? 60 : c - 1;
        if (c < 2) {
            c = 0;
            p.flags = MENU_READY;
        }
    }
    if (p.flags & MENU_READY) StartSlideOut();
    if (StepSlideOut(kBackupSlideFrames)) {
        FadeTarget = 0.0f;
        SetOverlayMenu(0);
        BackupState = 0;
        // A No to the save question ends here instead of in the closing that restores the
        // front end's entry step, so the entry that starts the title track would never come:
        // the menus would stay silent until the first game. The front end's entry runs again,
        // as it does after a Yes.
        if (game_mode == GAME_MODE_FRONT_END && ReturnMode == GAME_MODE_FRONT_END && ReturnSubState == 0)
            game_sub_state = 0;
    }
}

void DrawDimBackground() {
    // One unit wider than the design width, as the menus' slides are: the width is whole
    // units, the screen's is not (853.76 units on a 16:9 phone), and the quad of the bare
    // width left the outermost pixel column on either side undimmed.
    const float w = float(MenuDesignWidth() + 1);
    const float x0 = -(w - 640.0f) / 2.0f;
    const float x1 = (w - 640.0f) / 2.0f + 640.0f;
    // The vertex colour word is alpha over grey level: 0xCC00 and 0xC500 dim to black.
    const float alpha = float(IsLowMemory() ? 0xCC : 0xC5) / 255.0f;
    const TlColor colour = tlMakeColor(0.0f, 0.0f, 0.0f, alpha);
    // At the overlay's text depth (that of the fade it raises), not the menus' depth 100: the
    // menu the dialog opened over draws its items and buttons at depth 1.0 and its band at
    // 99.9, and a dim behind them would leave them bright over the dialog's words. The menu is
    // walked before the overlay in every frame, so even a menu text at this very depth lies
    // under the dim; the dialog's rows stand nearer still and its texts are queued after it.
    const float depth = MenuDrawDepth > 0.0f ? 1.0f / MenuDrawDepth : 0.1f;
    const TlPolygon2DVertex quad[4] = {
        {x0, 0.0f, depth, colour},
        {x0, 480.0f, depth, colour},
        {x1, 0.0f, depth, colour},
        {x1, 480.0f, depth, colour},
    };
    tlDrawPolygon2D(4, quad);
    tlSetColor(1.0f, 1.0f, 1.0f);
    // The heading at the quad's depth, queued after it: in front of the dimming, not under it.
    const float saved = MenuDrawDepth;
    MenuDrawDepth = depth;
    DrawSpriteList(GetMenuSpriteList(kDimHeadingList), 0.0f, 0.0f);
    MenuDrawDepth = saved;
}
