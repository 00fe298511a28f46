#include "game/menus/HelpOptions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/FontHelper.h"
#include "game/core/GameLinks.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/core/StageTables.h"
#include "game/core/DeviceProfile.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/base/Timer.h"
#include "game/engine/mgui/MWidget.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/CreditsRoll.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"
#include "game/world/WorldSound.h"

int32_t SoundOutputMode = 0;
int32_t SeVolumeRowPosition = 0;
int32_t SpriteLanguage = 1;
int32_t HowToPlayShowing = 0;
int32_t HowToPlayPage = 0;
int32_t HowToPlayPreviousPage = 0;
int32_t HowToPlaySlideX = 0;
int32_t HowToPlayTurnState = 0;
// The arrow and the destination mark show unless the player turns them off.
int32_t SpecialValues[kSpecialRowCount] = {0, 1, 1, 0};
int32_t SpecialChanged[kSpecialRowCount] = {};
const uint8_t kSpecialRowGroups[kSpecialRowCount] = {0x10, 0x20, 0x20, 0x40};
int32_t RecordRule = 0;

namespace {

// ---- texts (English column)

constexpr const wchar_t* kHelpEnglish[] = {L"HOW TO PLAY",    L"SETTINGS",     L"CREDITS", L"SPECIAL",
                                           L"PRIVACY POLICY", L"TERMS OF USE", L"EXIT"};
constexpr MenuTextStore kHelpStore(kHelpEnglish);
constexpr MenuTextTable kHelpTexts = kHelpStore.table();
constexpr const wchar_t* kLegalEnglish[] = {L"(C) ZIPVANE. ALL RIGHTS RESERVED."};
constexpr MenuTextStore kLegalStore(kLegalEnglish);
constexpr MenuTextTable kLegalTexts = kLegalStore.table();
constexpr const wchar_t* kPauseHelpEnglish[] = {L"HOW TO PLAY", L"SETTINGS", L"PRIVACY POLICY", L"TERMS OF USE",
                                                L"EXIT"};
constexpr MenuTextStore kPauseHelpStore(kPauseHelpEnglish);
constexpr MenuTextTable kPauseHelpTexts = kPauseHelpStore.table();
constexpr const wchar_t* kSettingsRowsEnglish[] = {L"BGM", L"SE VOLUME", L"CONTROLS", L"VIBRATION", L"FACEBOOK"};
constexpr MenuTextStore kSettingsRowsStore(kSettingsRowsEnglish);
constexpr MenuTextTable kSettingsRows = kSettingsRowsStore.table();
constexpr const wchar_t* kSettingsRowsNoVibEnglish[] = {L"BGM", L"SE VOLUME", L"CONTROLS", L"", L"FACEBOOK"};
constexpr MenuTextStore kSettingsRowsNoVibStore(kSettingsRowsNoVibEnglish);
constexpr MenuTextTable kSettingsRowsNoVib = kSettingsRowsNoVibStore.table();
constexpr const wchar_t* kExitEnglish[] = {L"EXIT"};
constexpr MenuTextStore kExitStore(kExitEnglish);
constexpr MenuTextTable kExitTexts = kExitStore.table();
// The page counter between the arrows counts pages from 1, as a reader does.
constexpr const wchar_t* kPageNumbers[kHowToPlayLastPage + 1] = {L"1 / 5", L"2 / 5", L"3 / 5", L"4 / 5", L"5 / 5"};
constexpr MenuTextStore kPageNumberStore(kPageNumbers);
constexpr MenuTextTable kPageNumberTexts = kPageNumberStore.table();
constexpr const wchar_t* kSeVolumeEnglish[] = {L"0", L"1", L"2"};
constexpr MenuTextStore kSeVolumeStore(kSeVolumeEnglish);
constexpr MenuTextTable kSeVolumeTexts = kSeVolumeStore.table();
constexpr const wchar_t* kControlEnglish[] = {L"TILT", L"TOUCH", L"CONTROLLER"};
constexpr MenuTextStore kControlStore(kControlEnglish);
constexpr MenuTextTable kControlTexts = kControlStore.table();
constexpr const wchar_t* kOnOffEnglish[] = {L"ON", L"OFF"};
constexpr MenuTextStore kOnOffStore(kOnOffEnglish);
constexpr MenuTextTable kOnOffTexts = kOnOffStore.table();
constexpr const wchar_t* kMusicEnglish[] = {L"SELECT MUSIC", L"ON", L"OFF"};
constexpr MenuTextStore kMusicStore(kMusicEnglish);
constexpr MenuTextTable kMusicTexts = kMusicStore.table();
constexpr const wchar_t* kSpecialEnglish[] = {L"DISPLAY SPEED", L"ARROW", L"DESTINATION MARK", L"ANOTHER DAY",
                                              L"OFF",           L"ON",    L"???????????"};
constexpr MenuTextStore kSpecialStore(kSpecialEnglish);
constexpr MenuTextTable kSpecialTexts = kSpecialStore.table();
constexpr const wchar_t* kRecordsEnglish[] = {L"TOTAL RECORDS", L"RECORDS", L"RECORDS", L"RECORDS",
                                              L"RECORDS",       L"EXIT",    L"NO ENTRY"};
constexpr MenuTextStore kRecordsStore(kRecordsEnglish);
constexpr MenuTextTable kRecordsTexts = kRecordsStore.table();
constexpr const wchar_t* kTabsEnglish[] = {L"AR", L"OR", L"ZR"};
constexpr MenuTextStore kTabsStore(kTabsEnglish);
constexpr MenuTextTable kTabTexts = kTabsStore.table();
constexpr const wchar_t* kRuleNamesEnglish[] = {L"PLAY BY ARCADE RULES", L"PLAY BY 3 MINUTES RULES",
                                                L"PLAY BY 5 MINUTES RULES", L"PLAY BY 10 MINUTES RULES"};
constexpr MenuTextStore kRuleNamesStore(kRuleNamesEnglish);
constexpr MenuTextTable kRuleNames = kRuleNamesStore.table();

// A table of texts made at run time (the same text in every language).
template <int N>
struct RuntimeTexts {
    const wchar_t* entries[N * kMenuTextLanguages] = {};
    void Set(int t, const wchar_t* text) {
        for (int l = 0; l < kMenuTextLanguages; ++l) entries[t * kMenuTextLanguages + l] = text;
    }
    MenuTextTable Table() const { return {entries, N}; }
};

constexpr int kSettingsSlideFrames = 20;
constexpr int kSeVolumeMax = 2;
constexpr int kPadPageTurnState = 1024;

Quelm::Base::Timer& MenuTimer() {
    static Quelm::Base::Timer timer;
    return timer;
}
double s_FrameMs = 0.0;

// The path a node runs on: the overlay path while the overlay walk is at it.
int NodePath(MenuNodeCallback node) {
    const MenuTreeNode* n = MenuPaths[kOverlayPath].current;
    return (OverlayRoot != nullptr && n != nullptr && n->callback == node) ? kOverlayPath : kFrontEndPath;
}

int Level(const MenuPath& p) { return std::clamp(p.depth, 0, kMenuPathLevels - 1); }
int Cursor(const MenuPath& p) { return p.index[Level(p)]; }
bool PathReady(int path) {
    return (MenuPaths[path].flags & MENU_READY) != 0 && !(path == kFrontEndPath && OverlayRunning);
}
int HelpWrap(int index, int count) { return count <= 0 ? 0 : ((index % count) + count) % count; }

int PageWidth() { return IsScreen4to3() ? 640 : MenuDesignWidth(); }

void HelpButtonEnabled(const char* name, bool enabled) {
    GuiScreenManager* m = GetGuiScreenManager();
    if (m == nullptr) return;
    if (Quelm::MGui::MWidget* w = FindScreenButton(m, name)) w->SetEnabled(enabled);
}

uint8_t& OptionByte(int option) { return g_SaveData.bytes[kSaveOptionsOffset + size_t(option)]; }

void ReapplySounds(bool engine) {
    ApplySeVolume();
    if (engine) initEngineSound();
    initVoiceChannels();
    set_bgm_volume(127);
}

// A player who gave the card up (no saving) is not saved to behind their back: the
// mirror takes the options instead.
void WriteBackupFile() {
    if (BackupState == 0) {
        sync_save_mirror();
        return;
    }
    g_GameLinks.lock_memory_card_slot(BackupSlot, 1);
    g_BackupDevice.write(BackupSlot);
    g_GameLinks.unlock_memory_card_slot(1);
}

void OverlayDim(int path) {
    if (path != kOverlayPath) return;
    const float saved = MenuDrawDepth;
    if (MenuPaths[kOverlayPath].flags & MENU_SLIDE_IN) MenuDrawDepth = 1.0f;
    DrawDimBackground();
    MenuDrawDepth = saved;
}

// Over a race a page's heading (and footer) stand on the menus' band as in the front end,
// in front of what the page is drawn over: under the dim their dark letters read at 1.5:1
// on black, and the settings' ground has no heading at all. The band and the heading go at
// the depth of the dim or ground's front (1 / draw depth, as the dim takes it), queued after
// it; the page's items, at that depth too, are queued after them.
void OverlayHeading(const MenuSpriteEntry* heading, const MenuSpriteEntry* footer) {
    const float saved = MenuDrawDepth;
    if (MenuPaths[kOverlayPath].flags & MENU_SLIDE_IN) MenuDrawDepth = 1.0f;
    const float front = MenuDrawDepth > 0.0f ? 1.0f / MenuDrawDepth : 0.1f;
    const int w = MenuDesignWidth();
    const float x = float(-(w - 640) / 2 - 1);
    for (int row = 0; row < 4; ++row) {
        for (int t = 0; t < w / 16 + 1; ++t)
            DrawMenuSprite(kMenuPanelSprite, x + float(16 * t), float(8 + 16 * row), front);
    }
    MenuDrawDepth = front;
    DrawSpriteList(heading, 0.0f, 0.0f);
    if (footer != nullptr) DrawPanelSpriteList(footer, 0.0f);
    MenuDrawDepth = saved;
}

// Over a race the settings page stands alone (the frozen race picture is not drawn behind
// it) and its labels and values are black, as on the front end: they get the front end's
// ground, the title's screen colour, across the whole design width.
void OverlayPageGround(int path) {
    if (path != kOverlayPath) return;
    const float w = float(MenuDesignWidth());
    // A unit beyond each edge: the design width rounds to whole units of the screen.
    const float x0 = -(w - 640.0f) / 2.0f - 1.0f;
    const float x1 = x0 + w + 2.0f;
    constexpr float kDepth = 500.0f;
    const TlPolygon2DVertex quad[4] = {{x0, 0.0f, kDepth, kTitleScreenColour},
                                       {x0, 480.0f, kDepth, kTitleScreenColour},
                                       {x1, 0.0f, kDepth, kTitleScreenColour},
                                       {x1, 480.0f, kDepth, kTitleScreenColour}};
    tlDrawPolygon2D(4, quad);
    tlSetColor(1.0f, 1.0f, 1.0f);
}

// The page picture of the how-to-play pages, per device class.
} // namespace

namespace {

// A page's picture into its slot; nothing when it is there already.
void LoadHowToPlayPicture(int page) {
    const int rows = IsDeviceIPad() ? kHowToPlayPageRowsIPad : kHowToPlayPageRowsOther;
    PreloadNewTexture(HowToPlayPageSlot(page), rows + 12 * page, GetTextLanguageIndex());
}

} // namespace

void LoadHowToPlayPictures() {
    for (int page = 0; page <= kHowToPlayLastPage; ++page) LoadHowToPlayPicture(page);
}

void FreeHowToPlayPictures() {
    for (int page = 0; page <= kHowToPlayLastPage; ++page) tlFreeNewTexture(HowToPlayPageSlot(page));
}

void DrawHowToPlayPage(int page, float x) {
    LoadHowToPlayPicture(page);
    DrawSlotPicture(HowToPlayPageSlot(page), x + 320.0f, 240.0f, 50.0f, 1.0f);
}

int HowToPlayPageSlot(int page) { return (IsDeviceIPad() ? kHowToPlayPageSlotIPad : kHowToPlayPageSlotOther) + page; }

// ---- system options

void InitSystemOptions() {
    SoundOutputMode = 0;
    // The derivation answers 0 (Japanese) whatever it finds; the language it derives is the
    // one it keeps as the original game's, English unless the text language is Japanese.
    // Taken from its answer, every message picture would be the Japanese one.
    DeriveGameLanguage();
    const int language = GetOriginalGameLanguage();
    SpriteLanguage = language < 5 ? language : 1;
}

void ApplySoundOutputMode() { tlsndSystemControl(0, SoundOutputMode == 0 ? 0x800A0 : 0x900A0, 0); }

void ApplySeVolume() {
    const int volume = int(float(g_SaveData.option(OPT_SE_VOLUME)) * 0.25f * 117.0f);
    tlsndSystemControl(8, TLSND_CMD_CHANNEL_VOLUME, volume);
}

bool IsControllerConnected() {
    return g_MenuLinks.gameControllerConnected != nullptr && g_MenuLinks.gameControllerConnected();
}

bool AdjustSettingValue(int path, int32_t* value, int maximum, int32_t* changed) {
    ApplySeVolume();
    if (value == nullptr || (path == kFrontEndPath && OverlayRunning)) return false;
    if (!(MenuPaths[path].flags & MENU_READY)) return false;
    if (*value < 0 || *value > maximum) *value = 0;
    const int32_t before = *value;
    const bool left = MenuDirection(MENU_LEFT);
    const bool right = !left && MenuDirection(MENU_RIGHT);
    if (left && *value > 0) *value -= 1;
    if (right && *value < maximum) *value += 1;
    if (changed != nullptr && (g_MenuInput.pressed & (MENU_LEFT | MENU_RIGHT))) *changed = 1;
    return *value != before;
}

// ---- help and options

int RunHelpOptionList(int path, int count) {
    MenuPath& p = MenuPaths[path];
    const int level = Level(p);
    const int f = p.index[level];
    if (path == kFrontEndPath && OverlayRunning) return 0;
    count = MenuChildCount(p, count);
    int index = f;
    if (p.flags & MENU_READY) {
        RequestMenuScreen(path == kFrontEndPath ? 3 : 18, path == kFrontEndPath ? 3 : 19, 0);
        if ((g_MenuInput.pressed & MENU_DECIDE) || g_JoyNavigator.pressPending) {
            if (index == 1) PreloadMenuTextures(path, index);
            if (index == 0) {
                HowToPlayPage = HowToPlayPreviousPage = 0;
                HowToPlaySlideX = HowToPlayTurnState = 0;
                MenuTimer().Restart();
                LoadHowToPlayPictures();
            }
            if (path == kFrontEndPath && index == 2) {
                PreloadMenuTextures(path, index);
                DeleteCreditsRoll();
                CreateCreditsRoll();
                MenuBranch = -1;
            }
            if (path == kFrontEndPath && index == 3) {
                static constexpr int kOpen[3][2] = {{217, 1204}, {218, 1205}, {220, 1207}};
                static constexpr int kLocked[3][2] = {{214, 1201}, {215, 1202}, {216, 1203}};
                static constexpr uint8_t kGroups[3] = {0x10, 0x20, 0x40};
                for (int g = 0; g < 3; ++g) {
                    const int(&t)[2] = test_option_bits(kGroups[g]) ? kOpen[g] : kLocked[g];
                    PreloadNewTexture(t[0], t[1], 0);
                }
            }
            // The pause copy's last row is its Exit.
            if (path == kOverlayPath && index == 4) {
                p.flags |= MENU_SLIDE_OUT | MENU_BACK;
                tlsndPlaySE(kSeMenuBack);
            } else if (MenuCurrentChild(p) != nullptr) {
                ChangeScreen(GetGuiScreenManager(), -2, 0);
                p.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            }
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            if (p.depth > 0 || path == kOverlayPath) {
                p.flags |= MENU_SLIDE_OUT | MENU_BACK;
                tlsndPlaySE(kSeMenuBack);
            }
        } else if (MenuDirection(MENU_UP)) {
            index = HelpWrap(index - 1, count);
        } else if (MenuDirection(MENU_DOWN)) {
            index = HelpWrap(index + 1, count);
        }
    }
    p.index[level] = index;
    if (index != f) {
        tlsndPlaySE(kSeMenuCursor);
        return 1;
    }
    return 0;
}

// The list drawers' flag that keeps items off the front end's item offset.
constexpr uint32_t kItemsStill = 0x2000;

void HelpAndOptionMenu() {
    const int path = NodePath(HelpAndOptionMenu);
    MenuPath& p = MenuPaths[path];
    if (path == kFrontEndPath) {
        MenuSlideIn();
        DrawMenuPanel();
    } else {
        OverlaySlideIn(1);
        OverlayDim(path);
    }
    RunHelpOptionList(path, path == kFrontEndPath ? 8 : 7);
    // The heading and the footer slide with the panel in the front end; over a race the
    // front end's panel offset is off the screen, and they stand still.
    if (path == kFrontEndPath) {
        DrawSpriteList(GetMenuSpriteList(kHelpHeadingList), float(PanelOffset), 0.0f);
        DrawPanelSpriteList(GetMenuSpriteList(kHelpFooterList), float(PanelOffset));
    } else {
        OverlayHeading(GetMenuSpriteList(kHelpHeadingList), GetMenuSpriteList(kHelpFooterList));
    }
    if (path == kFrontEndPath) {
        DrawLabelledList(2071, "helpandoption|HelpAndOptionList", 7, Cursor(p), 0, kHelpTexts, 0.0f, 1);
        DrawLabelledList(0x4000017, "helpandoption|LegalLine", 1, -1, 0, kLegalTexts, 0.0f, 1);
    } else {
        // Over a race the front end's item offset is still where its last slide-out left
        // it (off the screen): the pause copy's items stand still.
        DrawLabelledList(2071 | kItemsStill, "pausehelpandoption|PauseHandOList", 5, Cursor(p), 0, kPauseHelpTexts,
                         0.0f, 1);
    }
    JoyNavFocusStep("helpandoptionsandroid", path == kFrontEndPath ? 3 : 19,
                    path == kFrontEndPath ? JoyNavRowFocus(kHelpOptionButtons, Cursor(p))
                                          : JoyNavRowFocus(kPauseHelpButtons, Cursor(p)));
    if (path == kOverlayPath) {
        OverlaySlideOut(20);
    } else {
        MenuSlideOut();
    }
}

// ---- settings

void SettingsMenu() {
    const int path = NodePath(SettingsMenu);
    MenuPath& p = MenuPaths[path];
    if (path == kFrontEndPath) {
        MenuSlideIn();
        RunSettingsList(kFrontEndPath, 6);
        DrawMenuPanel();
        DrawSpriteList(GetMenuSpriteList(kSettingsHeadingList), float(PanelOffset), 0.0f);
    } else {
        OverlaySlideIn(1);
        OverlayPageGround(path);
        RunSettingsList(kOverlayPath, 6);
        OverlayHeading(GetMenuSpriteList(kSettingsHeadingList), nullptr);
    }
    const int lang = int(GameLanguageIndex);
    const float labelScale = (lang == GAME_LANGUAGE_RUS || lang == GAME_LANGUAGE_GER) ? 0.9f : 0.0f;
    const MenuTextTable& rows = CanVibrate() ? kSettingsRows : kSettingsRowsNoVib;
    DrawLabelledList(0x4000013 | (path == kOverlayPath ? kItemsStill : 0u), "settings|LeftScrLetter", rows.count, -1, 0,
                     rows, labelScale * 18.0f, 1);
    DrawButtonList(0x4000013, "settings|Back", 1, Cursor(p) >= rows.count ? 0 : -1, 0, kExitTexts, 0.0f, 1);
    JoyNavFocusStep("settings", path == kFrontEndPath ? 10 : 20);
    HelpButtonEnabled("Controls", g_MenuLinks.noGameController == nullptr || g_MenuLinks.noGameController());

    // Leaving the settings writes the options to the backup file.
    const bool leaving = (p.flags & MENU_SLIDE_OUT) && (p.flags & MENU_BACK);
    if (path == kOverlayPath) {
        OverlaySlideOut(kSettingsSlideFrames);
    } else {
        MenuSlideOut();
    }
    const MenuPath& now = MenuPaths[path];
    if (leaving && !(now.flags & MENU_SLIDE_OUT) && (now.flags & MENU_SLIDE_IN)) RequestSave(1);
}

void SeVolumeRow(int32_t isSelected, int32_t) {
    const int path = MenuPaths[kOverlayPath].current != nullptr && OverlayRoot != nullptr &&
                             MenuPaths[kOverlayPath].current->callback == SettingsMenu
                         ? kOverlayPath
                         : kFrontEndPath;
    ReapplySounds(true);
    int32_t value = g_SaveData.option(OPT_SE_VOLUME);
    if (isSelected) {
        int32_t changed = 0;
        if (AdjustSettingValue(path, &value, kSeVolumeMax, &changed)) {
            OptionByte(OPT_SE_VOLUME) = uint8_t(value);
            ReapplySounds(path == kOverlayPath);
            tlsndPlaySE(kSeMenuValue);
        } else if (value != g_SaveData.option(OPT_SE_VOLUME)) {
            OptionByte(OPT_SE_VOLUME) = uint8_t(value);
        }
    }
    DrawChoiceRow(0x2008017, "settings|SEVolumeLevel", 3, std::clamp<int32_t>(value, 0, 2), &kSeVolumeTexts, 102.0f,
                  isSelected != 0);
}

void SettingsOptionRows(int32_t isSelected, int32_t) {
    const int path = MenuPaths[kOverlayPath].current != nullptr && OverlayRoot != nullptr &&
                             MenuPaths[kOverlayPath].current->callback == SettingsMenu
                         ? kOverlayPath
                         : kFrontEndPath;
    if (isSelected && PathReady(path) && IsControllerConnected()) {
        const int before = g_SaveData.option(OPT_VIBRATION);
        int after = before;
        if (MenuDirection(MENU_LEFT)) after = 0;
        if (MenuDirection(MENU_RIGHT)) after = 1;
        if (after != before) {
            OptionByte(OPT_VIBRATION) = uint8_t(after);
            tlsndPlaySE(kSeMenuValue);
            uint8_t request[16] = {};
            if (after == 1) {
                tlPadSetVibrationEnabled(1);
                // A short test pulse; the pad stops it after its 20 frames.
                request[kTlVibrationStrengthOffset] = 7;
                request[kTlVibrationSourceOffset] = 20;
                tlPadVibrate(0, request, 0);
            } else {
                tlPadVibrate(0, request, 0);
                tlPadSetVibrationEnabled(0);
            }
        }
    }
    const int lang = int(GameLanguageIndex);
    const bool narrow = lang == 0 || lang == 1 || lang == 8 || lang == 9 || lang == 10;
    const uint32_t flags = narrow ? 0x200017 : 0x40017;
    const float dx = narrow ? 0.0f : 52.0f;
    // These values are buttons of their own: a tap on the value changes it, so each is drawn
    // in its frame with no arrows beside it (only the volume steps with arrows).
    auto value = [&](const char* coords, const MenuTextTable& texts, int index, float x, float scale) {
        CoordRow row[1];
        if (LangFileDirData::GetCoordList(&g_UiData, coords, row, 1) < 1) return;
        DrawHighlightRow(flags, 0, MenuText(texts, index), row[0].x + x, row[0].y, scale);
    };
    if (CanVibrate()) value("settings|Vibration", kOnOffTexts, GetVibration() == 0 ? 0 : 1, dx, 1.0f);
    const bool controller = g_MenuLinks.noGameController != nullptr && !g_MenuLinks.noGameController();
    if (controller) {
        value("settings|Control", kControlTexts, 2, lang == GAME_LANGUAGE_RUS ? 76.0f : 52.0f, 1.0f);
    } else {
        value("settings|Control", kControlTexts, GetControlType() == 0 ? 0 : 1, dx, 1.0f);
    }
    // The French wording runs longer than its button.
    value("settings|BGMSelect", kMusicTexts, 0, dx, lang == GAME_LANGUAGE_FRE ? 0.8f : 1.0f);
    value("settings|BGMMute", kMusicTexts, GetMusicState() >= 1 ? 1 : 2, dx, 1.0f);
}

// ---- how to play

void TurnHowToPlayPage(int backwards) {
    const int w = PageWidth();
    if (backwards && HowToPlayPage > 0) {
        tlsndPlaySE(kSeMenuBack);
        HowToPlayPreviousPage = HowToPlayPage;
        HowToPlayPage -= 1;
        HowToPlaySlideX = -w;
    } else if (!backwards && HowToPlayPage < kHowToPlayLastPage) {
        tlsndPlaySE(kSeMenuBack);
        HowToPlayPreviousPage = HowToPlayPage;
        HowToPlayPage += 1;
        HowToPlaySlideX = w;
    } else {
        return;
    }
    HowToPlayTurnState = 0;
    if (HowToPlayPage == 0 || HowToPlayPage == kHowToPlayLastPage) {
        JoyNavReset(&g_JoyNavigator);
        JoyNavShowCursor(&g_JoyNavigator);
    }
}

void HowToPlayMenu() {
    const int path = NodePath(HowToPlayMenu);
    MenuPath& p = MenuPaths[path];
    HowToPlayShowing = 1;
    if (path == kOverlayPath) {
        OverlaySlideIn(1);
    } else {
        MenuSlideIn();
    }
    s_FrameMs = MenuTimer().GetElapsedMs();
    MenuTimer().Restart();
    if (PathReady(path)) {
        RequestMenuScreen(23, 23, 0);
        if (g_MenuInput.pressed & MENU_CANCEL) {
            p.flags |= MENU_SLIDE_OUT | MENU_BACK;
            tlsndPlaySE(kSeMenuBack);
            ChangeScreen(GetGuiScreenManager(), -2, 0);
        } else if (HowToPlayTurnState == 0) {
            const bool left = MenuDirection(MENU_LEFT);
            const bool right = !left && MenuDirection(MENU_RIGHT);
            if ((left && HowToPlayPage > 0) || (right && HowToPlayPage < kHowToPlayLastPage)) {
                const int w = PageWidth();
                tlsndPlaySE(kSeMenuBack);
                HowToPlayPreviousPage = HowToPlayPage;
                HowToPlayPage += left ? -1 : 1;
                HowToPlaySlideX = left ? -w : w;
                HowToPlayTurnState = GameLanguageIndex == GAME_LANGUAGE_JAP ? 0 : kPadPageTurnState;
            }
        }
    }
    // Backdrop over the whole width, then the page (and the one it replaces beside it).
    const float w = float(MenuDesignWidth());
    const float grey = IsLowMemory() ? 0.2f : 0.35f;
    const TlColor colour = tlMakeColor(grey, grey, grey, 1.0f);
    const float x0 = -(w - 640.0f) / 2.0f;
    const float x1 = x0 + w;
    const TlPolygon2DVertex quad[4] = {
        {x0, 0.0f, 60.0f, colour}, {x0, 480.0f, 60.0f, colour}, {x1, 0.0f, 60.0f, colour}, {x1, 480.0f, 60.0f, colour}};
    tlDrawPolygon2D(4, quad);
    tlSetColor(1.0f, 1.0f, 1.0f);
    const int step = (MenuDesignWidth() + 1) / 20;
    if (HowToPlaySlideX > 0) HowToPlaySlideX = std::max(0, HowToPlaySlideX - step);
    if (HowToPlaySlideX < 0) HowToPlaySlideX = std::min(0, HowToPlaySlideX + step);
    DrawHowToPlayPage(HowToPlayPage, float(HowToPlaySlideX));
    if (HowToPlaySlideX != 0) {
        const float beside = float(HowToPlaySlideX) + (HowToPlaySlideX > 0 ? -float(PageWidth()) : float(PageWidth()));
        DrawHowToPlayPage(HowToPlayPreviousPage, beside);
    }
    if (!(p.flags & MENU_SLIDE_OUT)) {
        HelpButtonEnabled("Left", HowToPlayPage != 0);
        HelpButtonEnabled("Right", HowToPlayPage != kHowToPlayLastPage);
        const uint32_t arrowFlags = HowToPlayPage == 0                    ? 0x800000u
                                    : HowToPlayPage == kHowToPlayLastPage ? 0x1000000u
                                                                          : 0u;
        DrawChoiceRow(arrowFlags | 0x2000000u | 0x20u, "mainhowtoplay|LeftAndRight", kHowToPlayLastPage + 1,
                      HowToPlayPage, &kPageNumberTexts, 0.0f);
        const int lang = int(GameLanguageIndex);
        const float scale = (lang >= GAME_LANGUAGE_CHS && lang <= GAME_LANGUAGE_KOR) ? 0.65f * 18.0f : 0.0f;
        DrawButtonList(GetTextLanguageIndex() == 0 ? 535 : 524311, "mainhowtoplay|Exit", 1, 0, 0, kExitTexts, scale, 1);
    }
    JoyNavFocusStep("howtoplay", 23);
    const bool wasSliding = (p.flags & MENU_SLIDE_OUT) != 0;
    if (path == kOverlayPath) {
        OverlaySlideOut(20);
    } else {
        MenuSlideOut();
    }
    if (wasSliding && !(MenuPaths[path].flags & MENU_SLIDE_OUT)) HowToPlayShowing = 0;
}

// ---- special

void FlipSpecialValue(int row) {
    if (row < 0 || row >= kSpecialRowCount) return;
    SpecialValues[row] ^= 1;
    SpecialChanged[row] = 1;
}

void SpecialMenu() {
    MenuPath& p = MenuPaths[kFrontEndPath];
    MenuSlideIn();
    if (PathReady(kFrontEndPath)) {
        RequestMenuScreen(22, 24, 0);
        // A key's press is a tap on the focused button: a row's tap switches that row in
        // place and only EXIT's decides, so a pending press is no decide of its own here.
        if (g_MenuInput.pressed & MENU_DECIDE) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            MenuBranch = -1;
            if (MenuCurrentChild(p) != nullptr) {
                p.flags |= MENU_SLIDE_OUT;
                tlsndPlaySE(kSeMenuDecide);
            }
            WriteBackupFile();
        } else if (g_MenuInput.pressed & MENU_CANCEL) {
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            MenuBranch = -1;
            DeleteCreditsRoll();
            p.flags |= MENU_SLIDE_OUT | MENU_BACK;
            tlsndPlaySE(kSeMenuBack);
            g_GameLinks.load_menu_sprites();
            WriteBackupFile();
        }
    }
    DrawMenuPanel();
    {
        // The heading sits 20 units further left in Spanish and 40 further right in Russian.
        const int lang = int(GameLanguageIndex);
        const float shift = lang == GAME_LANGUAGE_SPA ? -20.0f : lang == 11 ? 40.0f : 0.0f;
        DrawSpriteList(GetMenuSpriteList(kSpecialHeadingList), float(PanelOffset) + shift, 0.0f);
    }
    RuntimeTexts<kSpecialRowCount> names;
    RuntimeTexts<kSpecialRowCount> values;
    for (int r = 0; r < kSpecialRowCount; ++r) {
        const bool open = test_option_bits(kSpecialRowGroups[r]) != 0;
        names.Set(r, open ? MenuText(kSpecialTexts, r) : MenuText(kSpecialTexts, 6));
        values.Set(r, open ? MenuText(kSpecialTexts, SpecialValues[r] ? 5 : 4) : L"");
    }
    DrawTabRow(0x20, "special|SpecialList", kSpecialRowCount, SpecialRow, names.Table());
    DrawTabRow(0x20, "special|Offset", kSpecialRowCount, SpecialRow, values.Table());
    // The list's cursor is one of the rows, never the EXIT button: lit, it stood beside the
    // lit row as a second choice.
    DrawButtonList(0x4000013, "special|Exit", 1, -1, 0, kExitTexts, 0.0f, 1);
    JoyNavFocusStep("special", 24);
    MenuSlideOut();
}

// ---- credits

void CreditsMenu() {
    const int path = NodePath(CreditsMenu);
    MenuPath& p = MenuPaths[path];
    if (path == kOverlayPath) {
        OverlaySlideIn(1);
    } else {
        MenuSlideIn();
    }
    bool ended = false;
    if (CreditsRollExists()) ended = !CreditsRollFrame(g_CreditsRoll);
    if (PathReady(path) && MenuBranch == 21 && ((g_MenuInput.pressed & MENU_CANCEL) || ended)) {
        ChangeScreen(GetGuiScreenManager(), -2, 0);
        DeleteCreditsRoll();
        p.flags |= MENU_SLIDE_OUT | MENU_BACK;
        tlsndPlaySE(kSeMenuBack);
        g_GameLinks.load_menu_sprites();
    }
    if (path == kOverlayPath) {
        OverlaySlideOut(20);
    } else {
        MenuSlideOut();
    }
}

// ---- records

void RecordsMenu() {
    MenuPath& p = MenuPaths[kFrontEndPath];
    MenuSlideIn();
    const int n = RegisteredNameCount();
    uint32_t mask = 0;
    for (int i = n + 1; i <= 4; ++i) mask |= 1u << i;
    // The record table opens on its first tab each time the records screen comes back.
    if (PathReady(kFrontEndPath) && MenuBranch != 10) RecordTab = 0;
    RunListMenu(kFrontEndPath, 6, mask, RecordsMenu);
    DrawMenuPanel();
    DrawSpriteList(GetMenuSpriteList(kRecordsHeadingList), float(PanelOffset), 0.0f);
    DrawLabelledList(2071, "record|RecordList", 6, Cursor(p), mask, kRecordsTexts, 0.0f, 1);
    CoordRow rows[6];
    const int count = LangFileDirData::GetCoordList(&g_UiData, "record|RecordList", rows, 6);
    for (int i = 1; i <= 4 && i < count; ++i) {
        std::wstring name = MenuText(kRecordsTexts, 6);
        if (i - 1 < n) {
            const uint8_t* b = PlayerRecordBlock(i - 1);
            name.clear();
            for (int c = 0; c < 3 && b != nullptr && b[c] != 0; ++c) name += wchar_t(b[c]);
        }
        const float x = rows[i].x - 64.0f + ((i % 2 == 0) ? -float(ItemOffset) : float(ItemOffset));
        // The name ends 64 units left of the label's middle and must start inside the row's
        // frame: a long one ("NO ENTRY") is drawn smaller.
        constexpr float kNameScale = 0.8f, kNameRoom = kListFrameRoom - 64.0f - 12.0f;
        const int width = FontHelper::GetTextWidth(name.c_str(), 1, 1.0f);
        const float scale = width > 0 ? std::min(kNameScale, kNameRoom / float(width)) : kNameScale;
        // A registered name stands on its row's pale (or lit) frame: black, as the row's label;
        // "NO ENTRY" on the greyed frame stays white.
        DrawFontText(i - 1 < n ? 0x18 : 0x28, name.c_str(), 1, 0, x, rows[i].y, scale);
    }
    JoyNavFocusStep("records", 11, JoyNavRowFocus(kRecordButtons, Cursor(p)));
    MenuSlideOut();
}

constexpr float kRecordHeadingY = 14.0f;

void RecordTableMenu() {
    MenuPath& p = MenuPaths[kFrontEndPath];
    const bool sliding = (p.flags & MENU_SLIDE_IN) != 0;
    MenuSlideIn();
    if (sliding && !(p.flags & MENU_SLIDE_IN)) RecordPage = 0;
    if (RunListMenu(kFrontEndPath, 3, 0, RecordTableMenu)) RecordPage = 0;
    // The shown tab is the chosen table, whether keys or the tab buttons chose it; the tab
    // buttons compare their own against it.
    const int chosen = p.depth >= 0 && p.depth < kMenuPathLevels ? p.index[p.depth] : 0;
    if (chosen >= 0 && chosen < 3) RecordTab = chosen;
    DrawMenuPanel();
    const int player = GetMenuPathIndex(2) - 1;
    const int lang = int(GameLanguageIndex);
    std::wstring heading = MenuText(kRecordsTexts, 0);
    if (player >= 0) {
        const uint8_t* b = PlayerRecordBlock(player);
        std::wstring name;
        for (int c = 0; c < 3 && b != nullptr && b[c] != 0; ++c) name += wchar_t(b[c]);
        heading = name + L" " + MenuText(kRecordsTexts, 1);
    }
    // The heading stands on the pale band at the top of the menu (8 to 72): the sheet's
    // letters fill the upper half of their 80-unit cells.
    DrawBigName(heading.c_str(), lang == GAME_LANGUAGE_SPA ? 27.0f : 33.0f, kRecordHeadingY,
                lang == GAME_LANGUAGE_SPA ? 0.8f : 1.0f);
    if (lang >= GAME_LANGUAGE_CHS && lang <= GAME_LANGUAGE_RUS)
        DrawSpriteList(GetMenuSpriteList(kRecordTableExtraHeadingList), float(PanelOffset), 0.0f);
    DrawTabRow(0x20, "putrecord|PutRecordList", 3, RecordTab, kTabTexts);
    // EXIT is lit only once it was chosen: beside a lit tab it stood as a second choice.
    DrawButtonList(0x4000013, "putrecord|Exit", 1, RecordTab == 3 ? 0 : -1, 0, kExitTexts, 0.0f, 1);
    MenuSlideOut();
}

int RecordBoxPages(uint32_t lockedMask, int pages[8]) {
    int n = 0;
    for (int f = 0; f < 8; ++f) {
        const bool bothLocked = ((lockedMask >> (2 * f)) & 3u) == 3u;
        if ((f == 6 || f == 7) && bothLocked) continue;
        pages[n++] = f;
    }
    return n;
}

// The tables' left edges: each table centred on the 640-unit screen (a rule table runs
// about 590 units to the end of its date column, a mini-game table about 300 to the end of
// the name), so both stay inside the 4:3 area and so on every wider screen.
constexpr float kRuleTableX = 26.0f;
constexpr float kMiniGameTableX = 170.0f;

// The switch of the rules (and of the Zorky Box pages) on either side of the rule's name,
// where its two buttons lie: without them nothing showed that the other rules' tables exist.
constexpr float kRecordSwitchOffset = 220.0f;

void DrawRecordSwitchArrows(float y) {
    DrawFontText(0x14, L"<", 1, 0, 320.0f - kRecordSwitchOffset, y, 1.0f);
    DrawFontText(0x14, L">", 1, 0, 320.0f + kRecordSwitchOffset, y, 1.0f);
}

void RecordTableRows(int32_t isSelected, int32_t index) {
    if (!isSelected) return;
    const int player = GetMenuPathIndex(2) - 1;
    const bool ready = PathReady(kFrontEndPath);
    const int lang = int(GameLanguageIndex);
    if (index == 0 || index == 1) {
        CoordRow rules[kRuleCount];
        const int ruleCount =
            std::max(1, LangFileDirData::GetCoordList(&g_UiData, "putrecord|SelectRule", rules, kRuleCount));
        if (RecordRule >= ruleCount) RecordRule = 0;
        if (ready) CycleWithLeftRight(&RecordRule, ruleCount);
        const float scale = lang == GAME_LANGUAGE_RUS ? (index == 0 ? 0.7f : 0.9f) : 1.0f;
        // Black: the row stands on the orange ground under the heading band.
        DrawFontText(0x14, MenuText(kRuleNames, RecordRule), 1, 0, 320.0f, 100.0f, scale);
        DrawRecordSwitchArrows(100.0f);
        DrawRecordTable(36, player, RecordRule + 4 * index, 0, 9, 2, kRuleTableX, 128.0f);
    } else if (index == 2) {
        uint32_t locked = 0;
        if (player >= 0) {
            locked = GetLockedMiniGames(player);
        } else {
            locked = 0xFFFFu;
            for (int i = 0; i < 4; ++i) locked &= GetLockedMiniGames(i);
        }
        int pages[8];
        const int count = RecordBoxPages(locked, pages);
        if (RecordPage >= count) RecordPage = 0;
        if (ready) CycleWithLeftRight(&RecordPage, count);
        const int f = pages[RecordPage];
        DrawRecordSwitchArrows(100.0f);
        static constexpr const char* kNameRows[2] = {"putrecord|ZorkyBoxName1", "putrecord|ZorkyBoxName2"};
        for (int k = 0; k < 2; ++k) {
            const int game = 2 * f + k;
            if ((locked >> game) & 1u) continue;
            CoordRow row[1];
            const float y = k == 0 ? 128.0f : 285.0f;
            if (LangFileDirData::GetCoordList(&g_UiData, kNameRows[k], row, 1) == 1) {
                // The grid's own names: the last row and column are the "S" games.
                std::wstring label =
                    L"(" + std::wstring(MenuText(kBoxRowTexts, game + 2)) + L")  " + MenuText(kMiniGameNames, game);
                // Black, as the rule's name: white on the orange ground hardly reads.
                DrawFontText(0x10, label.c_str(), 1, 0, row[0].x, row[0].y, 0.8f);
            }
            // Black as their names: these tables have no band under them, and white on the
            // orange ground hardly reads.
            DrawRecordTable(0x14, player, 8 + game, 0, 4, 1, kMiniGameTableX, y);
        }
    }
    JoyNavFocusStep("putrecords", 12);
}
