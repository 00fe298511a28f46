#pragma once
// The menus' art tables in the sample kit ("tables/menuart.tbl"): the sprite lists of the
// menus' titles, headings and footer and of the front end's background, the sprite kinds'
// colour modes, the glyph-width tables, the big letter sheet and its advance table, the
// shutdown notice's rows and wording, the drivers' profile texts and the Zorky Box
// mini-games' pictures. The pictures are painted into the menu bank ("sprmenu.bin") after
// the front end's own (KitFrontEndArt.h); their sprite records go to "tables/menus.tbl".
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"
#include "tools/kit/KitFrontEndArt.h"

namespace zvkit {

namespace catalogue {

inline constexpr const char* kMenuArtTablePath = "tables/menuart.tbl";
inline constexpr const char* kMenuArtBankTag = "SprList_MENU";

// The named lists in the order the game indexes them.
enum MenuArtList : int {
    kListBackground,
    kListMainTitle,
    kListMainFooter,
    kListPlayGameTitle,
    kListArcadeTitle,
    kListOriginalTitle,
    kListRecordsHeading,
    kListSpecialHeading,
    // The record tables' header bands, by course (Arcade, Original) and table (the merged
    // rankings, a player's own).
    kListRecordHeaderArcadeRanking,
    kListRecordHeaderArcadePlayer,
    kListRecordHeaderOriginalRanking,
    kListRecordHeaderOriginalPlayer,
    // The record tables' extra heading of game languages 8-11: the records title's picture.
    kListRecordTableExtraHeading,
    // Help and options: its heading and its footer (the main menu's checker strip); the
    // settings' heading; the heading over the dimmed screen the overlays open on.
    kListHelpHeading,
    kListHelpFooter,
    kListSettingsHeading,
    kListDimHeading,
    // The name register's heading and footer (the main menu's checker strip).
    kListNameRegisterHeading,
    kListNameRegisterFooter,
    kMenuArtLists
};

// The titles and headings: orange words on the menus' band (kind 4), their top-left corner
// at (x, y) from the band's slide position.
struct MenuTitleArt {
    MenuArtList list;
    const char* text;
    int16_t x, y;
};
inline constexpr uint16_t kTitleWidth = 256, kTitleHeight = 48;
inline constexpr MenuTitleArt kMenuTitles[] = {
    {kListMainTitle, "MAIN MENU", 384, 16},
    {kListPlayGameTitle, "PLAY GAME", 384, 16},
    {kListArcadeTitle, "ARCADE", 384, 16},
    {kListOriginalTitle, "ORIGINAL", 384, 16},
    {kListRecordsHeading, "RECORDS", 384, 16},
    {kListSpecialHeading, "SPECIAL", 384, 16},
    {kListHelpHeading, "HELP & OPTIONS", 384, 16},
    {kListSettingsHeading, "SETTINGS", 384, 16},
    {kListNameRegisterHeading, "NAME REGISTER", 384, 16},
};
// The main menu's footer: a taxi's checker strip, one 16 x 16 tile repeated along the
// bottom of the widest screen (the tiles advance by the tile's width in the width table).
inline constexpr uint16_t kFooterTileSide = 16;
inline constexpr int16_t kFooterX = -112, kFooterY = 456;
inline constexpr uint8_t kFooterTiles = 55;
// The dimmed overlays' heading: the same strip along the top edge, above every overlay's
// texts, which do not all share a title.
inline constexpr int16_t kDimHeadingY = 0;

// The record tables' header labels: white words on the band over the columns of an Arcade
// or Original table (grade, money, driver, then the player's name in the rankings or the
// date in a player's own table), each centred over its column as the rows centre theirs; x
// from the band's left edge, which lies 40 units left of the rows.
inline constexpr uint16_t kHeaderLabelWidth = 80, kHeaderLabelHeight = 16;
enum RecordHeaderLabel : int { kLabelLicense, kLabelScore, kLabelCabbie, kLabelName, kLabelDate, kHeaderLabels };
inline constexpr const char* kHeaderLabelTexts[kHeaderLabels] = {"LICENSE", "SCORE", "CABBIE", "NAME", "DATE"};
struct RecordHeaderArt {
    MenuArtList list;
    RecordHeaderLabel last; // the name or the date column
    int16_t lastX;
};
inline constexpr int16_t kHeaderLabelX[3] = {16, 144, 284};
inline constexpr int16_t kHeaderLabelY = -2;
inline constexpr RecordHeaderArt kRecordHeaders[] = {
    {kListRecordHeaderArcadeRanking, kLabelName, 400},
    {kListRecordHeaderArcadePlayer, kLabelDate, 392},
    {kListRecordHeaderOriginalRanking, kLabelName, 400},
    {kListRecordHeaderOriginalPlayer, kLabelDate, 392},
};

// Sprite kinds and their colour modes (1 white, 2 black, 3 half grey, 4 orange, 5 blue):
// 1 and 4 for the lists, 7, 8 and 10 the message rows' white, black and yellow.
inline constexpr uint16_t kKindWhite = 1, kKindOrange = 4;
inline constexpr uint16_t kMenuSpriteKinds[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 1}, {8, 2}, {10, 4}};

// The big letter sheet: cells by the name editor's letter index (A-Z, 0-9, ".", "&", "!",
// "?", "É", and 41 for anything else, left blank).
inline constexpr uint16_t kBigSheetWidth = 360, kBigSheetHeight = 480;
inline constexpr int kBigCells = 42, kBigColumns = 7, kBigCellWidth = 50, kBigCellHeight = 80;
inline constexpr const char* kBigCellLetters[kBigCells] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",      "U",
    "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "&", "!", "?", "\u00C9", ""};
// The blank's advance in texels.
inline constexpr float kBigBlankAdvance = 24.0f;

// The shutdown notice per screen class (0 4:3, 1 3:2, 2 5:3, 3 16:9): its heading, its
// four lines (30 units apart from the first), and its two labels on the notice-dialog
// buttons of the class.
inline constexpr int kNoticeScreenClasses = 4;
inline constexpr const char* kNoticeEnglish[5] = {"NOTICE", "The online services of this game", "have come to an end.",
                                                  "The game itself stays playable.", "Tap MORE INFO for the details."};
inline constexpr uint32_t kNoticeTextRecordSize = 96;
// The labels' scale in the Chinese and Korean languages (the others draw them at 1).
inline constexpr float kNoticeCjkLabelScale = 0.8f;

// The drivers' profiles: age, sex, height, weight, blood type; game language 1 (US English)
// shows feet and pounds, every other language centimetres and kilograms.
inline constexpr uint32_t kProfileRecordSize = 32;
inline constexpr const char* kProfilesMetric[4][5] = {
    {": 26", ": male", ": 178cm", ": 70kg", ": O"},
    {": 47", ": male", ": 183cm", ": 86kg", ": A"},
    {": 23", ": female", ": 164cm", ": 49kg", ": B"},
    {": 61", ": male", ": 170cm", ": 66kg", ": AB"},
};
inline constexpr const char* kProfilesImperial[4][5] = {
    {": 26", ": male", ": 5'10\"", ": 154lbs", ": O"},
    {": 47", ": male", ": 6'0\"", ": 190lbs", ": A"},
    {": 23", ": female", ": 5'5\"", ": 108lbs", ": B"},
    {": 61", ": male", ": 5'7\"", ": 146lbs", ": AB"},
};

// The mini-games' pictures: a panel in the colour of its group with the game's grid name.
inline constexpr uint16_t kMiniGamePictureWidth = 128, kMiniGamePictureHeight = 64;
inline constexpr const char* kMiniGameGrid[16] = {"1-1", "1-2", "1-3", "1-S", "2-1", "2-2", "2-3", "2-S",
                                                  "3-1", "3-2", "3-3", "3-S", "S-1", "S-2", "S-3", "S-S"};

// How many pictures the menu bank gets: the titles, the footer's tile, the mini-games'
// pictures, the big letter sheet, the record tables' header labels and the controller's
// focus cursor.
inline constexpr int kMenuArtPictures = int(std::size(kMenuTitles)) + 1 + 16 + 1 + kHeaderLabels + 1;

} // namespace catalogue

struct MenuArtKit {
    // Sprite ids of the painted pictures (each its own texture slot).
    uint16_t titles[std::size(catalogue::kMenuTitles)] = {};
    uint16_t footerTile = 0;
    uint16_t bigSheet = 0;
    uint16_t pictures[16] = {};
    uint16_t headerLabels[catalogue::kHeaderLabels] = {};
    // Each picture's width in design units, by sprite id.
    std::map<uint16_t, float> widths;
    // The big sheet's glyph widths in texels, by cell.
    std::vector<float> bigGlyphWidths;
};

// Appends the pictures to the menu bank's (when bankTag is it), whose first texture has
// texture slot firstSlot, and their sprite records to art. True when pictures were
// appended.
bool AppendMenuArt(const FontRaster& raster, std::string_view bankTag, int firstSlot, std::vector<RgbaImage>* pictures,
                   FrontEndArt* art, MenuArtKit* kit);

// The table file.
Bytes BuildMenuArtTableFile(const MenuArtKit& kit);

// Checks the art table against the menus table and the banks: every list sprite and
// mini-game picture has a sprite record, every repeated list sprite has a width, the big
// sheet's texture is 360 x 480 and its glyphs fit their cells, the notice's rows lie on the
// design screen of their class.
void ValidateMenuArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

// The pictures (tests look at them).
RgbaImage PaintBigLetterSheet(const FontRaster& raster, std::vector<float>* glyphWidths);

} // namespace zvkit
