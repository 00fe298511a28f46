#pragma once
// The front end's layouts in the kit: the 26 layout files, the controls the screen
// builders look up in each ("screen|control"), how many rectangles each control holds and
// how they are laid out, and the focus map's button names per screen. The generator writes
// "xml_ui/filename.xml", the layouts for the 16:9 phone class (in English and for any other
// language) and "xml_ui/joydata.xml" from these rows.
#include <cstdint>

namespace zvkit::catalogue {

inline constexpr const char* kUiFolder = "xml_ui";
// The layout variant of the host's default device: 16:9 class, phone, English.
inline constexpr const char* kUiVariant = "scr16to9\\iphone\\eng";
// The same layouts for every other language: the loader falls back to the "0com" language
// folder of the phone's class when its own language has no folder of its own.
inline constexpr const char* kUiAnyLanguageVariant = "scr16to9\\iphone\\0com";
// The language folders whose settings layout the kit writes apart: the game draws their
// setting values further right, and the SE volume's value follows (BuildLayout).
inline constexpr const char* kShiftedSettingsLanguages[] = {"ger", "fre", "spa", "ita", "por", "rus"};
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

// The how-to-play pages' exit (or enter) button: its centre at the bottom right inside the
// page's frame, whose right edge stands at about 975 units on a 16:9 screen; at 991 the
// button stood across it.
inline constexpr float kPageButtonX = 880.0f;

// The yes/no pair: two buttons side by side under the dialogs' message lines, centred on
// the screen (x 568 of 1136), their centres at y 373 (280 of the 480-unit height).
inline constexpr float kYesNoLeft = 568.0f - 215.0f;
inline constexpr float kYesNoTop = 373.0f - 32.0f;

// The records entry's choices, one zone per row the menu draws: its rows stand at y 156
// (one name or none) or 81 (two to four names) of the 480-unit height, 150 apart with no
// name and 75 apart otherwise, each a text line centred on x 320 with its middle 10 units
// below its top. A zone in these layout units is a third taller than in those.
struct RecordsEntryRows {
    float firstCentre; // the first zone's middle, layout units
    float step;
};
inline constexpr float kRecordsEntryW = 400.0f;
inline constexpr float kRecordsEntryH = 64.0f;
constexpr RecordsEntryRows RecordsEntryLayout(int names) {
    const float top = names <= 1 ? 156.0f : 81.0f;
    const float gap = names == 0 ? 150.0f : 75.0f;
    return {(top + 10.0f) / 0.75f, gap / 0.75f};
}

inline constexpr UiControl kUiControls[] = {
    {"arcade.xml", "ArcadeList", 5, UiRows::Rects},
    {"arcade.xml", "ArcadeListAds", 5, UiRows::Rects},
    {"carselect.xml", "Slider", 1, UiRows::Rects},
    {"carselect.xml", "Face", 4, UiRows::Rects},
    {"carselect.xml", "Arrow", 2, UiRows::Rects},
    {"carselect.xml", "Back", 1, UiRows::Rects},
    {"carselect.xml", "Bike", 1, UiRows::Rects},
    {"zorkybox.xml", "StartRule", 1, UiRows::Rects},
    {"zorkybox.xml", "SelectMiniGame", 3, UiRows::Grid},
    {"zorkybox.xml", "Choose", 7, UiRows::Rects},
    {"zorkybox.xml", "Enter", 1, UiRows::Rects},
    {"zorkybox.xml", "ZbBikeCon", 1, UiRows::Rects},
    {"helpandoption.xml", "HowToPlay", 1, UiRows::Band},
    {"helpandoption.xml", "Settings", 1, UiRows::Band},
    {"helpandoption.xml", "Credits", 1, UiRows::Band},
    {"helpandoption.xml", "Special", 1, UiRows::Band},
    {"helpandoption.xml", "PrivacyPolicy", 1, UiRows::Band},
    {"helpandoption.xml", "TermsOfUse", 1, UiRows::Band},
    {"helpandoption.xml", "Exit", 1, UiRows::Band},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 4, UiRows::Rects},
    {"mainhowtoplay.xml", "LeftAndRight", 3, UiRows::Rects},
    {"mainhowtoplay.xml", "Exit", 1, UiRows::Band, kPageButtonX - 105.0f, 556.0f},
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
    {"nameenter.xml", "NameEnterList", 10, UiRows::Rects},
    {"nameenter.xml", "ExitAndEnter", 2, UiRows::Rects},
    {"namesaveload.xml", "SaveLoadList", 4, UiRows::Rects},
    {"namesaveload.xml", "NameList", 5, UiRows::Rects},
    {"pausehelpandoption.xml", "PauseHandOList", 5, UiRows::Rects},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 5, UiRows::Rects},
    {"pauseongame.xml", "PauseOnGameList", 4, UiRows::Rects},
    {"pauseongameads.xml", "PauseOnGameList", 4, UiRows::Rects},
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
    {"putrecord.xml", "PutRecordList", 3, UiRows::Band, 300.0f, 556.0f},
    {"putrecord.xml", "Sign", 2, UiRows::Rects},
    {"putrecord.xml", "Exit", 1, UiRows::Band, 40.0f, 556.0f},
    {"readyset.xml", "ReadySetList", 2, UiRows::Band, kYesNoLeft, kYesNoTop},
    {"readyset.xml", "RecordsEntry", 10, UiRows::RectAndStep},
    {"record.xml", "RecordList", 6, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "Back", 1, UiRows::Band, 40.0f, 556.0f},
    {"settings_ios_noselect_music.xml", "BGMSelect", 1, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "BGMMute", 1, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "SEVolumeLevel", 2, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "Control", 1, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "Vibration", 1, UiRows::Rects},
    {"settings_ios_noselect_music.xml", "AgeGate", 1, UiRows::Rects},
    {"special.xml", "SpecialList", 1, UiRows::Band},
    {"special.xml", "Offset", 1, UiRows::Step},
    {"special.xml", "Exit", 1, UiRows::Band, 40.0f, 556.0f},
};

// The Zorky Box screen: the name row and the driver row at the top left (a label, then the
// arrows either side of the choice), the 4 x 4 grid of mini-games under them, Exit, the bike
// switch, Rule Start and Enter along the bottom, and the side panel (drawn by the menu in
// the 640-unit area from x 312) right of the grid.
inline constexpr float kBoxGridLeft = 40.0f, kBoxGridTop = 200.0f;
inline constexpr float kBoxGridStepX = 110.0f, kBoxGridStepY = 88.0f;
inline constexpr float kBoxCellW = 100.0f, kBoxCellH = 78.0f;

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
// The name entry's letter columns (x of the 1136-unit layout) and the top of their frames.
inline constexpr float kNameColumnX(int column) { return (250.0f + 70.0f * float(column) + 106.0f) / 0.75f; }
inline constexpr float kNameFrameTop = 202.0f / 0.75f;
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
    // The name register: the four name slots down the left (their group first), DELETE NAME
    // and MODIFY NAME down the right (their group first), EXIT at the bottom left; each
    // button as wide as the frame its label is drawn in (300 units of 640).
    {"namesaveload.xml", "SaveLoadList", 660, 100, 440, 220},
    {"namesaveload.xml", "SaveLoadList", 680, 120, 400, 80},
    {"namesaveload.xml", "SaveLoadList", 680, 220, 400, 80},
    {"namesaveload.xml", "SaveLoadList", 60, 556, 400, 64},
    {"namesaveload.xml", "NameList", 60, 60, 520, 440},
    {"namesaveload.xml", "NameList", 80, 80, 480, 80},
    {"namesaveload.xml", "NameList", 80, 180, 480, 80},
    {"namesaveload.xml", "NameList", 80, 280, 480, 80},
    {"namesaveload.xml", "NameList", 80, 380, 480, 80},
    // The name entry's letters: the group round the three columns, then per column (left,
    // centre, right) its up zone just above the letter's frame, the letter itself and its
    // down zone just below. The letters are drawn 70 units of 640 apart from x 250, centred
    // on y 230, in frames from y 202 to 258 (480 units high).
    {"nameenter.xml", "NameEnterList", kNameColumnX(0) - 45.0f, kNameFrameTop - 80.0f,
     kNameColumnX(2) - kNameColumnX(0) + 90.0f, 235},
    {"nameenter.xml", "NameEnterList", kNameColumnX(0) - 45.0f, kNameFrameTop - 80.0f, 90, 80},
    {"nameenter.xml", "NameEnterList", kNameColumnX(0) - 45.0f, kNameFrameTop, 90, 75},
    {"nameenter.xml", "NameEnterList", kNameColumnX(0) - 45.0f, kNameFrameTop + 75.0f, 90, 80},
    {"nameenter.xml", "NameEnterList", kNameColumnX(1) - 45.0f, kNameFrameTop - 80.0f, 90, 80},
    {"nameenter.xml", "NameEnterList", kNameColumnX(1) - 45.0f, kNameFrameTop, 90, 75},
    {"nameenter.xml", "NameEnterList", kNameColumnX(1) - 45.0f, kNameFrameTop + 75.0f, 90, 80},
    {"nameenter.xml", "NameEnterList", kNameColumnX(2) - 45.0f, kNameFrameTop - 80.0f, 90, 80},
    {"nameenter.xml", "NameEnterList", kNameColumnX(2) - 45.0f, kNameFrameTop, 90, 75},
    {"nameenter.xml", "NameEnterList", kNameColumnX(2) - 45.0f, kNameFrameTop + 75.0f, 90, 80},
    // The name entry's ENTER and EXIT side by side under the letters and their arrows.
    {"nameenter.xml", "ExitAndEnter", 350, 470, 210, 64},
    {"nameenter.xml", "ExitAndEnter", 576, 470, 210, 64},
    // Rule Start (a bare touch zone) on the chosen game's rule in the side panel: its
    // "RULE" caption and three lines, so that the rule a tap (or the key cursor) opens the
    // explanation of is what stands there (the panel runs from 557 to 984 across).
    {"zorkybox.xml", "StartRule", 571, 125, 402, 139},
    {"zorkybox.xml", "Choose", 40, 40, 530, 144}, // the group of the two rows
    {"zorkybox.xml", "Choose", 270, 40, 50, 64},  // Name Left
    {"zorkybox.xml", "Choose", 480, 40, 50, 64},  // Name Right
    {"zorkybox.xml", "Choose", 325, 40, 150, 64}, // Name
    // Chara left and Chara Right on the "<" and ">" the driver row draws 100 units of 640
    // either side of the driver's name (its text row "SelectChara" at 400).
    {"zorkybox.xml", "Choose", (94.0f + 106.0f) / 0.75f - 35.0f, 120, 70, 64},
    {"zorkybox.xml", "Choose", (294.0f + 106.0f) / 0.75f - 35.0f, 120, 70, 64},
    {"zorkybox.xml", "Choose", 40, 556, 210, 64}, // Exit
    {"zorkybox.xml", "Enter", 800, 524, 168, 50},
    // The bike switch under the grid, left of the side panel (x 557 of the layout): its
    // label "BIKE OFF" stood across the panel's border.
    {"zorkybox.xml", "ZbBikeCon", 300, 556, 200, 64},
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
    // The records tables' switch of rules and pages: on the "<" and ">" drawn 220 units of
    // 640 either side of the rule's name (its text row at y 100).
    {"putrecord.xml", "Sign", (100.0f + 106.0f) / 0.75f - 50.0f, 140.0f - 40.0f, 100, 80},
    {"putrecord.xml", "Sign", (540.0f + 106.0f) / 0.75f - 50.0f, 140.0f - 40.0f, 100, 80},
    // The pages: Exit (the enter button, bottom right inside the page's frame), the two page
    // arrows on the "<" and ">" the screen draws in the page's margins (30 units of 640 in
    // from its sides, at half its height), and the slider over the page between them for
    // swipes.
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", kPageButtonX - 105.0f, 556, 210, 64},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", (30.0f + 106.0f) / 0.75f - 40.0f, 270, 80, 100},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", (610.0f + 106.0f) / 0.75f - 40.0f, 270, 80, 100},
    {"loadinghowtoplay.xml", "LoadingHowToPlayList", 224, 30, 688, 500},
    // The how-to-play pages from the help menu: the page arrows on the "<" and ">" drawn
    // either side of the page number (its row "Page" below, the arrows 100 units of 640 to
    // either side), and the slider (Exit is a band at the bottom right).
    {"mainhowtoplay.xml", "LeftAndRight", (220.0f + 106.0f) / 0.75f - 45.0f, 548, 90, 80},
    {"mainhowtoplay.xml", "LeftAndRight", (420.0f + 106.0f) / 0.75f - 45.0f, 548, 90, 80},
    {"mainhowtoplay.xml", "LeftAndRight", 140, 30, 856, 500},
    // The pause lists: one column in the middle of the screen, under the heading.
    {"pauseongame.xml", "PauseOnGameList", 418, 150, 300, 64},
    {"pauseongame.xml", "PauseOnGameList", 418, 240, 300, 64},
    {"pauseongame.xml", "PauseOnGameList", 418, 330, 300, 64},
    {"pauseongame.xml", "PauseOnGameList", 418, 420, 300, 64},
    {"pauseongameads.xml", "PauseOnGameList", 418, 150, 300, 64},
    {"pauseongameads.xml", "PauseOnGameList", 418, 240, 300, 64},
    {"pauseongameads.xml", "PauseOnGameList", 418, 330, 300, 64},
    {"pauseongameads.xml", "PauseOnGameList", 418, 420, 300, 64},
    {"pausehelpandoption.xml", "PauseHandOList", 418, 120, 300, 64},
    {"pausehelpandoption.xml", "PauseHandOList", 418, 210, 300, 64},
    {"pausehelpandoption.xml", "PauseHandOList", 418, 300, 300, 64},
    {"pausehelpandoption.xml", "PauseHandOList", 418, 390, 300, 64},
    {"pausehelpandoption.xml", "PauseHandOList", 418, 480, 300, 64},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 418, 120, 300, 64},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 418, 210, 300, 64},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 418, 300, 300, 64},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 418, 390, 300, 64},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", 418, 480, 300, 64},
    // The records menu: one column of six rows.
    {"record.xml", "RecordList", kBandLeft, 40, 300, 64},
    {"record.xml", "RecordList", kBandLeft, 122, 300, 64},
    {"record.xml", "RecordList", kBandLeft, 204, 300, 64},
    {"record.xml", "RecordList", kBandLeft, 286, 300, 64},
    {"record.xml", "RecordList", kBandLeft, 368, 300, 64},
    {"record.xml", "RecordList", kBandLeft, 450, 300, 64},
    // Settings: the value buttons right of the labels (music choice hidden: this layout
    // has no music select), the volume's two arrows either side of its value.
    {"settings_ios_noselect_music.xml", "BGMSelect", 600, 128, 0, 0},
    {"settings_ios_noselect_music.xml", "BGMMute", 600, 128, 200, 64},
    {"settings_ios_noselect_music.xml", "SEVolumeLevel", 510, 210, 110, 64},
    {"settings_ios_noselect_music.xml", "SEVolumeLevel", 780, 210, 110, 64},
    {"settings_ios_noselect_music.xml", "Control", 600, 292, 200, 64},
    {"settings_ios_noselect_music.xml", "Vibration", 600, 374, 200, 64},
    {"settings_ios_noselect_music.xml", "AgeGate", 600, 456, 200, 64},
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
// A point of the 1136 x 640 layout in those units (y: a text line's half height above).
inline constexpr float TextX(float x) { return x * 0.75f - 106.0f; }
inline constexpr float TextY(float y) { return y * 0.75f - 10.0f; }
inline constexpr float kSettingsLabelX = 250.0f;
inline constexpr float kMenuListX = (kBandLeft + 105.0f) * 0.75f - 106.0f;
inline constexpr float kRuleListX = (kBandLeft + kRuleRowW / 2) * 0.75f - 106.0f;
// The unlock notices on the Zorky Box menu: their box (8 columns of 62.4 units, 19 rows of
// 7.3, its middle 160 right of and 72 below the place given) stands from x 150 to 650 and y
// 251 to 389, over the side panel's records whole and clear of the grid's third column, of
// S-2 above and of ENTER below; its four lines 25 apart from 30 below its top, so the focus
// cursor of the notice's screen-wide button (its tip at the screen's middle, 320, 240, the
// picture 30 units high) stands above the first of them.
inline constexpr float kUnlockNoticeMiddleX = 400.0f, kUnlockNoticeMiddleY = 320.0f;
inline constexpr float kUnlockNoticeTop = kUnlockNoticeMiddleY - 19.0f * 7.3f / 2.0f;
inline constexpr float kUnlockLineY(int line) { return kUnlockNoticeTop + 30.0f + 25.0f * float(line); }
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
    {"loadinghowtoplay.xml", "LoadingHowToPlayEnter", "Enter", kPageButtonX * 0.75f - 106.0f, 588.0f * 0.75f - 10.0f,
     1.0f},
    // The Yes/No labels at their buttons' centres (210 wide, 10 apart), a line's half
    // height above them.
    {"readyset.xml", "ReadySetList", "Yes", (kYesNoLeft + 105.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
    {"readyset.xml", "ReadySetList", "No", (kYesNoLeft + 325.0f) * 0.75f - 106.0f, 373.0f * 0.75f - 10.0f, 1.0f},
    // The name register's labels at their buttons' centres; the first slot's name (its number
    // 60 units to the left) and the step to the next slot.
    {"namesaveload.xml", "SaveLoadList", "DeleteName", TextX(880.0f), TextY(160.0f), 0.0f},
    {"namesaveload.xml", "SaveLoadList", "ModifyName", TextX(880.0f), TextY(260.0f), 0.0f},
    {"namesaveload.xml", "SaveLoadList", "Exit", TextX(260.0f), TextY(588.0f), 0.0f},
    {"namesaveload.xml", "NoDelete", "Exit", TextX(260.0f), TextY(588.0f), 0.0f},
    {"namesaveload.xml", "NoEnter", "Name", TextX(300.0f), TextY(120.0f), 1.0f},
    {"namesaveload.xml", "OffSet", "Step", 0.0f, 75.0f, 1.0f},
    // The records entry's dialogs: their message lines above the yes/no pair, centred.
    {"readyset.xml", "RegisterDataTo", "Line", 320.0f, 200.0f, 1.0f},
    {"readyset.xml", "ChangeName", "Line", 320.0f, 200.0f, 1.0f},
    {"readyset.xml", "ExitRecordEntry", "Line0", 320.0f, 180.0f, 0.0f},
    {"readyset.xml", "ExitRecordEntry", "Line1", 320.0f, 215.0f, 0.0f},
    // The name entry: the three letters centred on the screen, and the ENTER and EXIT labels
    // on their two buttons under them.
    {"nameenter.xml", "NameEnterList", "Letters", 320.0f, 230.0f, 1.0f},
    {"nameenter.xml", "ExitAndEnter", "Enter", TextX(455.0f), TextY(502.0f), 1.0f},
    {"nameenter.xml", "ExitAndEnter", "Exit", TextX(681.0f), TextY(502.0f), 1.0f},
    // The help menus' lists on their buttons, and the legal line at the bottom right.
    {"helpandoption.xml", "HelpAndOptionList", "HowToPlay", kMenuListX, TextY(72), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "Settings", kMenuListX, TextY(154), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "Credits", kMenuListX, TextY(236), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "Special", kMenuListX, TextY(318), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "PrivacyPolicy", kMenuListX, TextY(400), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "TermsOfUse", kMenuListX, TextY(482), 0.0f},
    {"helpandoption.xml", "HelpAndOptionList", "Exit", kMenuListX, TextY(564), 0.0f},
    {"helpandoption.xml", "LegalLine", "Legal", TextX(800), TextY(600), 0.0f},
    {"pausehelpandoption.xml", "PauseHandOList", "HowToPlay", TextX(568), TextY(152), 0.0f},
    {"pausehelpandoption.xml", "PauseHandOList", "Settings", TextX(568), TextY(242), 0.0f},
    {"pausehelpandoption.xml", "PauseHandOList", "PrivacyPolicy", TextX(568), TextY(332), 0.0f},
    {"pausehelpandoption.xml", "PauseHandOList", "TermsOfUse", TextX(568), TextY(422), 0.0f},
    {"pausehelpandoption.xml", "PauseHandOList", "Exit", TextX(568), TextY(512), 0.0f},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", "HowToPlay", TextX(568), TextY(152), 0.0f},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", "Settings", TextX(568), TextY(242), 0.0f},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", "PrivacyPolicy", TextX(568), TextY(332), 0.0f},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", "TermsOfUse", TextX(568), TextY(422), 0.0f},
    {"pausehelpandoptionnopp.xml", "PauseHandOList", "Exit", TextX(568), TextY(512), 0.0f},
    // The pause list on its column.
    {"pauseongame.xml", "PauseOnGameList", "Resume", TextX(568), TextY(182), 0.0f},
    {"pauseongame.xml", "PauseOnGameList", "HelpAndOption", TextX(568), TextY(272), 0.0f},
    {"pauseongame.xml", "PauseOnGameList", "MainMenu", TextX(568), TextY(362), 0.0f},
    {"pauseongame.xml", "PauseOnGameList", "Retry", TextX(568), TextY(452), 0.0f},
    {"pauseongameads.xml", "PauseOnGameList", "Resume", TextX(568), TextY(182), 0.0f},
    {"pauseongameads.xml", "PauseOnGameList", "HelpAndOption", TextX(568), TextY(272), 0.0f},
    {"pauseongameads.xml", "PauseOnGameList", "MainMenu", TextX(568), TextY(362), 0.0f},
    {"pauseongameads.xml", "PauseOnGameList", "Retry", TextX(568), TextY(452), 0.0f},
    // The pause's questions: their message lines above the yes/no pair.
    {"readyset.xml", "GoBackMenu", "Line0", 320.0f, 180.0f, 0.0f},
    {"readyset.xml", "GoBackMenu", "Line1", 320.0f, 215.0f, 0.0f},
    {"readyset.xml", "Retry", "Line0", 320.0f, 180.0f, 0.0f},
    {"readyset.xml", "Retry", "Line1", 320.0f, 215.0f, 0.0f},
    {"readyset.xml", "PauseRetry", "Line", 320.0f, 200.0f, 0.0f},
    // Settings: the row labels on the left, each value centred between its arrows on the
    // right (the volume's value sits 102 units right of its row, the others at it). The
    // first row starts clear of the heading band, and the labels far enough left that the
    // longest ("SE VOLUME") ends before its value's left arrow.
    {"settings_ios_noselect_music.xml", "LeftScrLetter", "BGM", TextX(kSettingsLabelX), TextY(160), 0.0f},
    {"settings_ios_noselect_music.xml", "LeftScrLetter", "SEVolume", TextX(kSettingsLabelX), TextY(242), 0.0f},
    {"settings_ios_noselect_music.xml", "LeftScrLetter", "Controls", TextX(kSettingsLabelX), TextY(324), 0.0f},
    {"settings_ios_noselect_music.xml", "LeftScrLetter", "Vibration", TextX(kSettingsLabelX), TextY(406), 0.0f},
    {"settings_ios_noselect_music.xml", "LeftScrLetter", "AgeGate", TextX(kSettingsLabelX), TextY(488), 0.0f},
    {"settings_ios_noselect_music.xml", "Back", "Back", TextX(145), TextY(588), 0.0f},
    {"settings_ios_noselect_music.xml", "BGMMute", "BGMMute", TextX(700), TextY(160), 1.0f},
    {"settings_ios_noselect_music.xml", "SEVolumeLevel", "SEVolume", TextX(700) - 102.0f, TextY(242), 1.0f},
    {"settings_ios_noselect_music.xml", "Control", "Control", TextX(700), TextY(324), 1.0f},
    {"settings_ios_noselect_music.xml", "Vibration", "Vibration", TextX(700), TextY(406), 1.0f},
    // The special menu: each switch's name on its row (the rows step 90 down from the
    // list's button), its value to the right, Exit at the bottom left.
    {"special.xml", "SpecialList", "DisplaySpeed", kMenuListX, TextY(72), 0.0f},
    {"special.xml", "SpecialList", "Arrow", kMenuListX, TextY(162), 0.0f},
    {"special.xml", "SpecialList", "DestinationMark", kMenuListX, TextY(252), 0.0f},
    {"special.xml", "SpecialList", "AnotherDay", kMenuListX, TextY(342), 0.0f},
    // The specials' values, clear of the menu's title picture (from x 403) on the first row's
    // band: at 650 the first value's plate covered its S.
    {"special.xml", "Offset", "DisplaySpeed", TextX(600), TextY(72), 0.0f},
    {"special.xml", "Offset", "Arrow", TextX(600), TextY(162), 0.0f},
    {"special.xml", "Offset", "DestinationMark", TextX(600), TextY(252), 0.0f},
    {"special.xml", "Offset", "AnotherDay", TextX(600), TextY(342), 0.0f},
    {"special.xml", "Exit", "Exit", TextX(145), TextY(588), 0.0f},
    // The records menu's column, and the record tables: the course tabs along the
    // bottom, the rule and mini-game names over their tables, Exit at the bottom left.
    // The players' rows at a smaller size: the player's name stands 64 units left of the
    // label's middle, in the same frame.
    {"record.xml", "RecordList", "Total", TextX(278), TextY(72), 0.0f},
    {"record.xml", "RecordList", "1Record", TextX(278), TextY(154), 0.7f},
    {"record.xml", "RecordList", "2Record", TextX(278), TextY(236), 0.7f},
    {"record.xml", "RecordList", "3Record", TextX(278), TextY(318), 0.7f},
    {"record.xml", "RecordList", "4Record", TextX(278), TextY(400), 0.7f},
    {"record.xml", "RecordList", "Exit", TextX(278), TextY(482), 0.0f},
    {"putrecord.xml", "PutRecordList", "AR", TextX(405), TextY(588), 0.0f},
    {"putrecord.xml", "PutRecordList", "OR", TextX(625), TextY(588), 0.0f},
    {"putrecord.xml", "PutRecordList", "ZR", TextX(845), TextY(588), 0.0f},
    {"putrecord.xml", "Exit", "Exit", TextX(145), TextY(588), 0.0f},
    {"putrecord.xml", "SelectRule", "Arcade", 320.0f, 104.0f, 0.0f},
    {"putrecord.xml", "SelectRule", "3Minutes", 320.0f, 104.0f, 0.0f},
    {"putrecord.xml", "SelectRule", "5Minutes", 320.0f, 104.0f, 0.0f},
    {"putrecord.xml", "SelectRule", "10Minutes", 320.0f, 104.0f, 0.0f},
    // Each Zorky Box game's name stands 30 above its table's first row (128 and 285), clear
    // of its letters; the first on the page switch's line.
    {"putrecord.xml", "ZorkyBoxName1", "Name", 170.0f, 98.0f, 0.0f},
    {"putrecord.xml", "ZorkyBoxName2", "Name", 170.0f, 255.0f, 0.0f},
    // The Zorky Box list: the two rows' labels left of their choices, each mini-game on its
    // grid cell, Exit on its button; the name row's arrows, the name or ENTRY and the
    // driver's name between the arrows; the bike switch's and the enter button's texts on
    // their buttons; the unlock notices' place.
    {"zorkybox.xml", "SelectMiniGame", "YourName", TextX(150), TextY(72), 0.7f},
    {"zorkybox.xml", "SelectMiniGame", "Cabbie", TextX(150), TextY(152), 0.7f},
    {"zorkybox.xml", "SelectMiniGame", "1-1", TextX(kBoxGridLeft + 0 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 0 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "1-2", TextX(kBoxGridLeft + 0 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 1 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "1-3", TextX(kBoxGridLeft + 0 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 2 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "1-S", TextX(kBoxGridLeft + 0 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 3 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "2-1", TextX(kBoxGridLeft + 1 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 0 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "2-2", TextX(kBoxGridLeft + 1 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 1 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "2-3", TextX(kBoxGridLeft + 1 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 2 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "2-S", TextX(kBoxGridLeft + 1 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 3 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "3-1", TextX(kBoxGridLeft + 2 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 0 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "3-2", TextX(kBoxGridLeft + 2 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 1 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "3-3", TextX(kBoxGridLeft + 2 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 2 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "3-S", TextX(kBoxGridLeft + 2 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 3 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "S-1", TextX(kBoxGridLeft + 3 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 0 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "S-2", TextX(kBoxGridLeft + 3 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 1 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "S-3", TextX(kBoxGridLeft + 3 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 2 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "S-S", TextX(kBoxGridLeft + 3 * kBoxGridStepX + kBoxCellW / 2),
     TextY(kBoxGridTop + 3 * kBoxGridStepY + kBoxCellH / 2), 0.0f},
    {"zorkybox.xml", "SelectMiniGame", "Exit", TextX(145), TextY(588), 0.0f},
    {"zorkybox.xml", "SelectName", "Left", TextX(295), TextY(72), 1.0f},
    {"zorkybox.xml", "SelectName", "Right", TextX(505), TextY(72), 1.0f},
    {"zorkybox.xml", "EnterName", "Name", TextX(400), TextY(72), 1.0f},
    {"zorkybox.xml", "NewEnter", "Entry", TextX(400), TextY(72), 0.8f},
    {"zorkybox.xml", "SelectChara", "Chara", TextX(400), TextY(152), 0.8f},
    {"zorkybox.xml", "ZbBikeCon", "Bike", TextX(400), TextY(588), 0.8f},
    {"zorkybox.xml", "Enter", "Enter", TextX(884), TextY(549), 0.8f},
    {"zorkybox.xml", "UnlockContent", "Notice", kUnlockNoticeMiddleX - 160.0f, kUnlockNoticeMiddleY - 72.0f, 0.0f},
    {"zorkybox.xml", "UnlockLines", "Line1", kUnlockNoticeMiddleX, kUnlockLineY(0), 0.0f},
    {"zorkybox.xml", "UnlockLines", "Line2", kUnlockNoticeMiddleX, kUnlockLineY(1), 0.0f},
    {"zorkybox.xml", "UnlockLines", "Line3", kUnlockNoticeMiddleX, kUnlockLineY(2), 0.0f},
    {"zorkybox.xml", "UnlockLines", "Line4", kUnlockNoticeMiddleX, kUnlockLineY(3), 0.0f},
    // The how-to-play pages: the page number between its arrows, Exit on its button.
    {"mainhowtoplay.xml", "LeftAndRight", "Page", 320.0f, TextY(588), 1.0f},
    {"mainhowtoplay.xml", "Exit", "Exit", TextX(kPageButtonX), TextY(588), 0.0f},
};

// The focus map "xml_ui/joydata.xml": per focus screen (the name a menu asks for), its
// buttons by the builders' labels and, 1-based, each one's neighbours up, down, left and
// right (0: the cursor stops). A screen's first entry whose button is on the screen takes
// the focus; a move passes over neighbours that are missing or disabled.
struct JoyButton {
    const char* name;
    int up, down, left, right;
};
inline constexpr int kJoyMaxButtons = 25;
struct JoyScreen {
    const char* screen;
    JoyButton buttons[kJoyMaxButtons];
};

// Lists the menu moves through top to bottom: up and down wrap at both ends as the list's
// own cursor does, left and right stop.
struct JoyColumn {
    const char* screen;
    const char* buttons[8];
};
inline constexpr JoyColumn kJoyColumns[] = {
    {"mainmenu", {"Play Game", "Help And Options", "Exit"}},
    {"mainmenuads", {"Play Game", "Help And Options", "Exit"}},
    {"mainmenujpkor", {"Play Game", "Help And Options", "Exit"}},
    {"playgame", {"Arcade", "Original", "Zorky Box", "Records", "Name Register", "Exit"}},
    {"arcade", {"Arcade Rule", "3 minutes", "5 minutes", "10 minutes", "Exit"}},
    // The front end's help menu and the pause's (which has no Credits and no Special).
    {"helpandoptionsandroid", {"Controls", "Settings", "Credits", "Special", "PrivacyPolicy", "TermsOfUse", "Exit"}},
    {"records", {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"}},
    // Delete and Modify are on the screen only while a name is chosen.
    {"nameregister", {"1 Name", "2 Name", "3 Name", "4 Name", "Delete Name", "Modify Name", "Exit"}},
    {"recordsenter",
     {"RecordsEnterName 1", "RecordsEnterName 2", "RecordsEnterName 3", "RecordsEnterName 4", "EnterNewName",
      "NO Enter Name"}},
    {"pauseongame", {"Resume", "Help And Option", "Main Menu", "Retry"}},
    {"pauseongameads", {"Resume", "Help And Option", "Main Menu", "Retry"}},
    {"special", {"Display Speed", "Arrow", "Destination Mark", "Another Day", "Exit"}},
    {"namewarning", {"Name Warning"}},
    {"branch", {"Branch"}},
};

// The Zorky Box screen: the 4 x 4 grid of mini-games ("a-b": column a, row b), rows and
// columns wrapping, its left and right edges leading to "Name" in the column of controls
// beside it (Rule Start is disabled until a mini-game is chosen); from that column left and
// right lead back to the grid, except between the two arrows of a pair.
inline constexpr JoyScreen ZorkyBoxFocus() {
    JoyScreen z{"zorkybox", {}};
    constexpr const char* kCells[16] = {"1-1", "1-2", "1-3", "1-S", "2-1", "2-2", "2-3", "2-S",
                                        "3-1", "3-2", "3-3", "3-S", "S-1", "S-2", "S-3", "S-S"};
    constexpr int kName = 19;
    for (int k = 0; k < 16; ++k) {
        const int a = k / 4, b = k % 4;
        z.buttons[k] = {kCells[k], a * 4 + (b + 3) % 4 + 1, a * 4 + (b + 1) % 4 + 1,
                        a == 0 ? kName : (a - 1) * 4 + b + 1, a == 3 ? kName : (a + 1) * 4 + b + 1};
    }
    z.buttons[16] = {"Rule Start", 25, 18, 1, 1};
    z.buttons[17] = {"ZBEnter", 17, 19, 1, 1};
    z.buttons[18] = {"Name", 18, 20, 1, 1};
    z.buttons[19] = {"Name Left", 19, 22, 21, 21};
    z.buttons[20] = {"Name Right", 19, 23, 20, 20};
    z.buttons[21] = {"Chara left", 20, 24, 23, 23};
    z.buttons[22] = {"Chara Right", 21, 24, 22, 22};
    z.buttons[23] = {"Bike", 22, 25, 1, 1};
    z.buttons[24] = {"Exit", 24, 17, 1, 1};
    return z;
}

inline constexpr JoyScreen kJoyScreens[] = {
    // Yes and No side by side; every direction goes to the other one.
    {"readyset", {{"Yes", 2, 2, 2, 2}, {"No", 1, 1, 1, 1}}},
    // The first visit's notice: OK first, More Info beside it.
    {"notice", {{"OK", 0, 0, 2, 2}, {"More Info", 0, 0, 1, 1}}},
    // The three letter columns, Enter and Exit in one row around; up and down on a column
    // step its letter, so they move nothing.
    {"nameenter",
     {{"Left Middle", 0, 0, 5, 2},
      {"Center Middle", 0, 0, 1, 3},
      {"Right Middle", 0, 0, 2, 4},
      {"Enter", 0, 0, 3, 5},
      {"Exit", 0, 0, 4, 1}}},
    // The settings rows top to bottom, the volume's two arrows side by side, Back last. The
    // consent row's button is left out: its row is a label with no control to show, and
    // its press has nothing to ask in this edition.
    {"settings",
     {{"Select Music", 7, 2, 0, 0},
      {"Mute", 1, 3, 0, 0},
      {"SEVolume Left", 2, 5, 4, 4},
      {"SEVolume Right", 2, 5, 3, 3},
      {"Controls", 3, 6, 0, 0},
      {"Vibration", 5, 7, 0, 0},
      {"Exit", 6, 1, 0, 0}}},
    // The course tabs in a row, the page arrows under them, Exit at the bottom.
    {"putrecords",
     {{"AC", 6, 4, 3, 2},
      {"OR", 6, 4, 1, 3},
      {"ZB", 6, 5, 2, 1},
      {"Left", 1, 6, 5, 5},
      {"Right", 3, 6, 4, 4},
      {"Exit", 4, 1, 0, 0}}},
    // Page arrows and Exit: the cursor starts on the next page and, once the last page
    // is up (the arrow disabled), on Exit. Left and right go to the arrow that points that
    // way (from Exit left to the arrows), up and down to Exit and back.
    {"howtoplay", {{"Right", 2, 2, 3, 0}, {"Exit", 1, 1, 1, 0}, {"Left", 2, 2, 0, 1}}},
    // The four faces in a row (moving onto one chooses that driver), Exit and the bike. The
    // screen's arrow buttons are left out: the select scene draws no arrows, and the faces
    // already step the driver.
    {"carselect",
     {{"ORVY", 5, 5, 4, 2},
      {"VAN", 5, 5, 1, 3},
      {"LUMA", 5, 5, 2, 4},
      {"NED", 5, 5, 3, 1},
      {"Exit", 1, 6, 0, 0},
      {"Bike", 5, 1, 0, 0}}},
    ZorkyBoxFocus(),
};

} // namespace zvkit::catalogue
