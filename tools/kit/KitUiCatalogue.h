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
// rectangle/step pairs; a step in y only).
enum class UiRows { Band, Grid, RectAndStep, Step };

struct UiControl {
    const char* file; // layout file
    const char* control;
    int rows;
    UiRows kind;
    // The band's top-left corner; negative: the next free band of the file.
    float left = -1.0f;
    float top = -1.0f;
};

// The yes/no pair: two buttons side by side under the dialogs' message lines, centred on
// the screen (x 568 of 1136), their centres at y 373 (280 of the 480-unit height).
inline constexpr float kYesNoLeft = 568.0f - 215.0f;
inline constexpr float kYesNoTop = 373.0f - 32.0f;

inline constexpr UiControl kUiControls[] = {
    {"arcade.xml", "ArcadeList", 5, UiRows::Band},
    {"arcade.xml", "ArcadeListAds", 5, UiRows::Band},
    {"carselect.xml", "Slider", 1, UiRows::Band},
    {"carselect.xml", "Face", 4, UiRows::Band},
    {"carselect.xml", "Arrow", 2, UiRows::Band},
    {"carselect.xml", "Back", 1, UiRows::Band},
    {"carselect.xml", "Bike", 1, UiRows::Band},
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
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 4, UiRows::Band},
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

// Coordinate lists of the menu engine's drawn lists (x in the 16:9 class's 852-unit design
// width with 0 at the 640-unit area's left edge, y in 480 units, scale 0 = fit the text).
// The main menus' labels sit on their three buttons (bands 0-2 of the file: centres at
// x 173, y 72, 154, 236 of the 1136 x 640 layout, a text line's half height above them);
// the loading bar runs along the bottom of the loading screen.
struct UiCoord {
    const char* file;
    const char* control;
    const char* name;
    float x, y, scale;
};
inline constexpr float kMenuListX = 173.0f * 0.75f - 106.0f;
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
    // The Yes/No labels at their buttons' centres (210 wide, 10 apart), a line's half
    // height above them.
    {"readyset.xml", "ReadySetList", "Yes", (kYesNoLeft + 105.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
    {"readyset.xml", "ReadySetList", "No", (kYesNoLeft + 325.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
    // The records entry's dialogs: their message lines above the yes/no pair, centred.
    {"readyset.xml", "RegisterDataTo", "Line", 320.0f, 200.0f, 1.0f},
    {"readyset.xml", "ChangeName", "Line", 320.0f, 200.0f, 1.0f},
    {"readyset.xml", "ExitRecordEntry", "Line0", 320.0f, 180.0f, 0.0f},
    {"readyset.xml", "ExitRecordEntry", "Line1", 320.0f, 215.0f, 0.0f},
    // The name entry: the three letters centred on the screen, and the ENTER and EXIT labels
    // on their two buttons (band 1 of the file: 210 wide from x 68, centres at y 154).
    {"nameenter.xml", "NameEnterList", "Letters", 320.0f, 230.0f, 1.0f},
    {"nameenter.xml", "ExitAndEnter", "Enter", 173.0f * 0.75f - 106.0f, 154.0f * 0.75f - 10.0f, 1.0f},
    {"nameenter.xml", "ExitAndEnter", "Exit", 393.0f * 0.75f - 106.0f, 154.0f * 0.75f - 10.0f, 1.0f},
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
