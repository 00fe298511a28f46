#pragma once
// The front end's layouts in the kit: the 26 layout files, the controls the screen
// builders look up in each ("screen|control"), how many rectangles each control holds and
// how they are laid out, and the focus map's button names per screen. The generator writes
// "xml_ui/filename.xml", the layouts for the 16:9 phone class in English and
// "xml_ui/joydata.xml" from these rows.
#include <cstdint>

namespace zvkit::catalogue {

inline constexpr const char* kUiFolder = "xml_ui";
// The layout variant of the host's default device: 16:9 class, phone, English.
inline constexpr const char* kUiVariant = "scr16to9\\iphone\\eng";
inline constexpr int kUiDesignWidth = 1136;
inline constexpr int kUiDesignHeight = 640;

inline constexpr const char* kLayoutFiles[] = {
    "arcade.xml",
    "carselect.xml",
    "zorkybox.xml",
    "helpandoption.xml",
    "helpandoptionnopp.xml",
    "loading.xml",
    "loadinghowtoplay.xml",
    "mainhowtoplay.xml",
    "mainmenu.xml",
    "nameenter.xml",
    "namesaveload.xml",
    "pausehelpandoption.xml",
    "pausehelpandoptionnopp.xml",
    "pauseongame.xml",
    "playgame.xml",
    "putrecord.xml",
    "readyset.xml",
    "record.xml",
    "settings_ios_noselect_music.xml",
    "special.xml",
    "mainmenujapkor.xml",
    "mainmenuads.xml",
    "playgameads.xml",
    "pauseongameads.xml",
    "mainmenunogamecenter.xml",
    "mainmenuadsnogamecenter.xml",
};

// How a control's rectangles are placed: side by side in a band, or the special readings
// of three builders (a grid given by origin, step and cell size; the records entry list of
// rectangle/step pairs; a step in y only), or rectangles of their own (kUiRects).
enum class UiRows { Band, Grid, RectAndStep, Step, Rects };

struct UiControl {
    const char* file; // layout file
    const char* control;
    int rows;
    UiRows kind;
    // The band's top-left corner; negative: the next free band of the file.
    float left = -1.0f;
    float top = -1.0f;
};

// The bands' left edge: far enough in that the widest label fitted to 288 units stays on a
// 16:9 screen when centred on a 210-unit button.
inline constexpr float kBandLeft = 128.0f;

// The yes/no pair: two buttons side by side under the dialogs' message lines, centred on
// the screen (x 568 of 1136), their centres at y 373 (280 of the 480-unit height).
inline constexpr float kYesNoLeft = 568.0f - 215.0f;
inline constexpr float kYesNoTop = 373.0f - 32.0f;

inline constexpr UiControl kUiControls[] = {
    {"arcade.xml", "ArcadeList", 5, UiRows::Rects},
    {"arcade.xml", "ArcadeListAds", 5, UiRows::Rects},
    {"carselect.xml", "Slider", 1, UiRows::Rects},
    {"carselect.xml", "Face", 4, UiRows::Rects},
    {"carselect.xml", "Arrow", 2, UiRows::Rects},
    {"carselect.xml", "Back", 1, UiRows::Rects},
    {"carselect.xml", "Bike", 1, UiRows::Rects},
    {"zorkybox.xml", "StartRule", 1, UiRows::Band},
    {"zorkybox.xml", "SelectMiniGame", 3, UiRows::Grid},
    {"zorkybox.xml", "Choose", 7, UiRows::Band},
    {"zorkybox.xml", "Enter", 1, UiRows::Band},
    {"zorkybox.xml", "ZbBikeCon", 1, UiRows::Band},
    {"helpandoption.xml", "HowToPlay", 1, UiRows::Band},
    {"helpandoption.xml", "Settings", 1, UiRows::Band},
    {"helpandoption.xml", "Credits", 1, UiRows::Band},
    {"helpandoption.xml", "Special", 1, UiRows::Band},
    {"helpandoption.xml", "PrivacyPolicy", 1, UiRows::Band},
    {"helpandoption.xml", "TermsOfUse", 1, UiRows::Band},
    {"helpandoption.xml", "Exit", 1, UiRows::Band},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 4, UiRows::Rects},
    {"mainhowtoplay.xml", "LeftAndRight", 3, UiRows::Band},
    {"mainhowtoplay.xml", "Exit", 1, UiRows::Band},
    {"mainmenu.xml", "PlayGame", 1, UiRows::Band},
    {"mainmenu.xml", "HelpOption", 1, UiRows::Band},
    {"mainmenu.xml", "MenuExit", 1, UiRows::Band},
    {"mainmenuads.xml", "PlayGame", 1, UiRows::Band},
    {"mainmenuads.xml", "HelpOption", 1, UiRows::Band},
    {"mainmenuads.xml", "MenuExit", 1, UiRows::Band},
    {"mainmenunogamecenter.xml", "PlayGame", 1, UiRows::Band},
    {"mainmenunogamecenter.xml", "HelpOption", 1, UiRows::Band},
    {"mainmenunogamecenter.xml", "MenuExit", 1, UiRows::Band},
    {"mainmenuadsnogamecenter.xml", "PlayGame", 1, UiRows::Band},
    {"mainmenuadsnogamecenter.xml", "HelpOption", 1, UiRows::Band},
    {"mainmenuadsnogamecenter.xml", "MenuExit", 1, UiRows::Band},
    {"nameenter.xml", "NameEnterList", 10, UiRows::Band},
    {"nameenter.xml", "ExitAndEnter", 2, UiRows::Band},
    {"namesaveload.xml", "SaveLoadList", 4, UiRows::Band},
    {"namesaveload.xml", "NameList", 5, UiRows::Band},
    {"pausehelpandoption.xml", "PauseHandOList", 5, UiRows::Band},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 5, UiRows::Band},
    {"pauseongame.xml", "PauseOnGameList", 4, UiRows::Band},
    {"pauseongameads.xml", "PauseOnGameList", 4, UiRows::Band},
    {"playgame.xml", "Arcade", 1, UiRows::Band},
    {"playgame.xml", "Original", 1, UiRows::Band},
    {"playgame.xml", "ZorkyBox", 1, UiRows::Band},
    {"playgame.xml", "Records", 1, UiRows::Band},
    {"playgame.xml", "SaveAndLoad", 1, UiRows::Band},
    {"playgame.xml", "Exit", 1, UiRows::Band},
    {"playgameads.xml", "Arcade", 1, UiRows::Band},
    {"playgameads.xml", "Original", 1, UiRows::Band},
    {"playgameads.xml", "ZorkyBox", 1, UiRows::Band},
    {"playgameads.xml", "Records", 1, UiRows::Band},
    {"playgameads.xml", "SaveAndLoad", 1, UiRows::Band},
    {"playgameads.xml", "Exit", 1, UiRows::Band},
    {"putrecord.xml", "G1", 1, UiRows::Band},
    {"putrecord.xml", "PutRecordList", 3, UiRows::Band},
    {"putrecord.xml", "Sign", 2, UiRows::Band},
    {"putrecord.xml", "Exit", 1, UiRows::Band},
    {"readyset.xml", "ReadySetList", 2, UiRows::Band, kYesNoLeft, kYesNoTop},
    {"readyset.xml", "RecordsEntry", 10, UiRows::RectAndStep},
    {"record.xml", "RecordList", 6, UiRows::Band},
    {"settings_ios_noselect_music.xml", "Back", 1, UiRows::Band},
    {"settings_ios_noselect_music.xml", "BGMSelect", 1, UiRows::Band},
    {"settings_ios_noselect_music.xml", "BGMMute", 1, UiRows::Band},
    {"settings_ios_noselect_music.xml", "SEVolumeLevel", 2, UiRows::Band},
    {"settings_ios_noselect_music.xml", "Control", 1, UiRows::Band},
    {"settings_ios_noselect_music.xml", "Vibration", 1, UiRows::Band},
    {"settings_ios_noselect_music.xml", "AgeGate", 1, UiRows::Band},
    {"special.xml", "SpecialList", 1, UiRows::Band},
    {"special.xml", "Offset", 1, UiRows::Step},
    {"special.xml", "Exit", 1, UiRows::Band},
};

// The rectangles of the Rects controls, in row order (1136 x 640 layout units).
struct UiRect {
    const char* file;
    const char* control;
    float x, y, w, h;
};
// The rule list: one column of wide rows (its first text is the longest of the menus).
inline constexpr float kRuleRowW = 400.0f;
// Driver select: the four faces in a row at the top, 96 units apart (72 of the 480-unit
// height, the step the faces are drawn at), the car row in the middle under one wide
// slider (a tap on it confirms the driver, a swipe changes the driver), the arrows beside
// it, back at the bottom left and the bike switch at the bottom right.
inline constexpr float kFaceCentreX = 424.0f;
inline constexpr float kFaceCentreY = 80.0f;
inline constexpr float kFaceStep = 96.0f;
inline constexpr float kFaceSize = 90.0f;
inline constexpr UiRect kUiRects[] = {
    {"arcade.xml", "ArcadeList", kBandLeft, 40, kRuleRowW, 64},
    {"arcade.xml", "ArcadeList", kBandLeft, 122, kRuleRowW, 64},
    {"arcade.xml", "ArcadeList", kBandLeft, 204, kRuleRowW, 64},
    {"arcade.xml", "ArcadeList", kBandLeft, 286, kRuleRowW, 64},
    {"arcade.xml", "ArcadeList", kBandLeft, 368, kRuleRowW, 64},
    {"arcade.xml", "ArcadeListAds", kBandLeft, 40, kRuleRowW, 64},
    {"arcade.xml", "ArcadeListAds", kBandLeft, 122, kRuleRowW, 64},
    {"arcade.xml", "ArcadeListAds", kBandLeft, 204, kRuleRowW, 64},
    {"arcade.xml", "ArcadeListAds", kBandLeft, 286, kRuleRowW, 64},
    {"arcade.xml", "ArcadeListAds", kBandLeft, 368, kRuleRowW, 64},
    {"carselect.xml", "Slider", 318, 180, 500, 280},
    {"carselect.xml", "Face", kFaceCentreX - kFaceSize / 2, kFaceCentreY - kFaceSize / 2, kFaceSize, kFaceSize},
    {"carselect.xml", "Face", kFaceCentreX + kFaceStep - kFaceSize / 2, kFaceCentreY - kFaceSize / 2, kFaceSize,
     kFaceSize},
    {"carselect.xml", "Face", kFaceCentreX + 2 * kFaceStep - kFaceSize / 2, kFaceCentreY - kFaceSize / 2, kFaceSize,
     kFaceSize},
    {"carselect.xml", "Face", kFaceCentreX + 3 * kFaceStep - kFaceSize / 2, kFaceCentreY - kFaceSize / 2, kFaceSize,
     kFaceSize},
    {"carselect.xml", "Arrow", 190, 270, 100, 100},
    {"carselect.xml", "Arrow", 846, 270, 100, 100},
    {"carselect.xml", "Back", 40, 550, 150, 64},
    {"carselect.xml", "Bike", 946, 550, 150, 64},
    // The pages: Exit (the enter button, bottom right), the two page arrows at the sides,
    // and the slider over the page for swipes.
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 886, 556, 210, 64},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 20, 270, 100, 100},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 1016, 270, 100, 100},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 140, 30, 856, 500},
};

// Coordinate lists of the menu engine's drawn lists (x in the 16:9 class's 852-unit design
// width with 0 at the 640-unit area's left edge, y in 480 units, scale 0 = fit the text).
// The main menus' labels sit on their three buttons (bands 0-2 of the file: centres at
// x 233, y 72, 154, 236 of the 1136 x 640 layout, a text line's half height above them);
// the loading bar runs along the bottom of the loading screen.
struct UiCoord {
    const char* file;
    const char* control;
    const char* name;
    float x, y, scale;
};
inline constexpr float kMenuListX = (kBandLeft + 105.0f) * 0.75f - 106.0f;
inline constexpr float kRuleListX = (kBandLeft + kRuleRowW / 2) * 0.75f - 106.0f;
inline constexpr UiCoord kUiCoords[] = {
    {"mainmenu.xml", "MenuList", "PlayGame", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenu.xml", "MenuList", "HelpOption", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenu.xml", "MenuList", "MenuExit", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuads.xml", "MenuList", "PlayGame", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuads.xml", "MenuList", "HelpOption", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuads.xml", "MenuList", "MenuExit", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenunogamecenter.xml", "MenuList", "PlayGame", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenunogamecenter.xml", "MenuList", "HelpOption", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenunogamecenter.xml", "MenuList", "MenuExit", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuadsnogamecenter.xml", "MenuList", "PlayGame", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuadsnogamecenter.xml", "MenuList", "HelpOption", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"mainmenuadsnogamecenter.xml", "MenuList", "MenuExit", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"loading.xml", "LoadingBar", "Bar", 120.0f, 452.0f, 3.12f},
    // The play-game list on its six buttons (bands 0-5 of the file, 82 units apart).
    {"playgame.xml", "PlayGameList", "Arcade", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"playgame.xml", "PlayGameList", "Original", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"playgame.xml", "PlayGameList", "ZorkyBox", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"playgame.xml", "PlayGameList", "Records", kMenuListX, 318.0f * 0.75f - 10.0f, 0.0f},
    {"playgame.xml", "PlayGameList", "SaveAndLoad", kMenuListX, 400.0f * 0.75f - 10.0f, 0.0f},
    {"playgame.xml", "PlayGameList", "Exit", kMenuListX, 482.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "Arcade", kMenuListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "Original", kMenuListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "ZorkyBox", kMenuListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "Records", kMenuListX, 318.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "SaveAndLoad", kMenuListX, 400.0f * 0.75f - 10.0f, 0.0f},
    {"playgameads.xml", "PlayGameList", "Exit", kMenuListX, 482.0f * 0.75f - 10.0f, 0.0f},
    // The rule list on its five rows.
    {"arcade.xml", "ArcadeList", "Arcade", kRuleListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeList", "3Minutes", kRuleListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeList", "5Minutes", kRuleListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeList", "10Minutes", kRuleListX, 318.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeList", "Exit", kRuleListX, 400.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeListAds", "Arcade", kRuleListX, 72.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeListAds", "3Minutes", kRuleListX, 154.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeListAds", "5Minutes", kRuleListX, 236.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeListAds", "10Minutes", kRuleListX, 318.0f * 0.75f - 10.0f, 0.0f},
    {"arcade.xml", "ArcadeListAds", "Exit", kRuleListX, 400.0f * 0.75f - 10.0f, 0.0f},
    // Driver select: the first face (the others follow 72 units apart), the back button,
    // the car row at the slider's centre and the bike switch.
    {"carselect.xml", "Face", "Face", kFaceCentreX * 0.75f - 106.0f, kFaceCentreY * 0.75f - 10.0f, 1.0f},
    {"carselect.xml", "Back", "Back", 115.0f * 0.75f - 106.0f, 582.0f * 0.75f - 10.0f, 1.0f},
    {"carselect.xml", "Car", "Car", 568.0f * 0.75f - 106.0f, 320.0f * 0.75f, 1.0f},
    {"carselect.xml", "Bike", "Bike", 1021.0f * 0.75f - 106.0f, 582.0f * 0.75f - 10.0f, 1.0f},
    // The pages: one dot per page under the page, and the enter button's text.
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", "Page1", 280.0f, 400.0f, 1.0f},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", "Page2", 300.0f, 400.0f, 1.0f},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", "Page3", 320.0f, 400.0f, 1.0f},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", "Page4", 340.0f, 400.0f, 1.0f},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", "Page5", 360.0f, 400.0f, 1.0f},
    {"loadinghowtoplay.xml", "LoadingHowToPlayEnter", "Enter", 991.0f * 0.75f - 106.0f, 588.0f * 0.75f - 10.0f, 1.0f},
    // The Yes/No labels at their buttons' centres (210 wide, 10 apart), a line's half
    // height above them.
    {"readyset.xml", "ReadySetList", "Yes", (kYesNoLeft + 105.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
    {"readyset.xml", "ReadySetList", "No", (kYesNoLeft + 325.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
};

// The focus map: per screen, its buttons' names (the builders' labels) top to bottom.
struct JoyScreen {
    const char* screen;
    const char* buttons[8];
};
inline constexpr JoyScreen kJoyScreens[] = {
    {"mainmenu", {"Play Game", "Help And Options", "Exit"}},
    {"playgame", {"Arcade", "Original", "Zorky Box", "Records", "Name Register", "Exit"}},
    {"helpandoption", {"Controls", "Settings", "Credits", "Special", "PrivacyPolicy", "TermsOfUse", "Exit"}},
    {"arcade", {"Arcade Rule", "3 minutes", "5 minutes", "10 minutes", "Exit"}},
    {"record", {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"}},
    {"pauseongame", {"Resume", "Help And Option", "Main Menu", "Retry"}},
    {"pausehelpandoption", {"Controls", "Settings", "PrivacyPolicy", "TermsOfUse", "Exit"}},
    {"readyset", {"Yes", "No"}},
};

} // namespace zvkit::catalogue
