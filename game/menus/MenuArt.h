#pragma once
// The menus' art that comes with the sprite banks as data: the constant sprite lists the
// menus show (titles, headings, footers, the front end's background), the sprite kinds'
// colour modes, the glyph-width tables that space repeated sprites, the big letter sheet of
// the record headings, the shutdown notice's rows and wording, the drivers' profile texts
// and the Zorky Box mini-games' pictures.
#include <cstdint>
#include <vector>

struct MenuSpriteEntry;

// "tables/menuart.tbl":
//   "MenuSpriteKinds"     any rows of {u16 kind, u16 colour mode}
//   "MenuSpriteLists"     any rows of {u16 sprite, u8 kind, u8 count, i16 x, i16 y}; a list
//                         runs to its sprite-0 row
//   "MenuSpriteListIndex" kMenuSpriteListCount rows of {i32 first row in the lists, -1 none}
//   "SpriteWidthRanges"   13 rows of {u16 first sprite, u16 count, i32 first row of widths}
//   "SpriteWidths"        any rows of {f32 advance in design units}
//   "BigNameSheet"        1 row of {i32 texture slot}
//   "BigNameGlyphs"       42 rows of {f32 advance, f32 width} in sheet texels, by cell
//   "NoticeLayout"        16 rows of {f32 x, y, scale}: 4 screen classes x kNoticeLayoutRows
//   "NoticeText"          60 rows of 96 bytes of UTF-8 (NUL-padded): line x 12 + language
//   "DriverProfiles"      240 rows of 32 bytes of UTF-8: (driver x 5 + row) x 12 + language
//   "MiniGamePictures"    16 rows of {u16 sprite, u16 reserved}
// On a fault nothing of the file is kept and false names the fault in the log.
inline constexpr const char* kMenuArtTableFile = "tables/menuart.tbl";
bool LoadMenuArtTables();
bool SetMenuArtTables(std::vector<uint8_t> bytes);

// The sprite lists the menus draw.
enum MenuSpriteListId : int {
    kFrontEndBackgroundList,
    kMainMenuTitleList,
    kMainMenuFooterList,
    kPlayGameTitleList,
    kArcadeTitleList,
    kOriginalTitleList,
    kRecordsHeadingList,
    kSpecialHeadingList,
    // The record tables' header bands (`DrawRecordTable`'s column option 2), by course and
    // table.
    kRecordHeaderArcadeRankingList,
    kRecordHeaderArcadePlayerList,
    kRecordHeaderOriginalRankingList,
    kRecordHeaderOriginalPlayerList,
    // The record tables' heading for the languages the big letter sheet cannot spell (game
    // languages 8-11), drawn beside the heading in big letters.
    kRecordTableExtraHeadingList,
    // Help and options' heading and footer, the settings' heading, and the heading over the
    // dimmed screen an overlay opens on.
    kHelpHeadingList,
    kHelpFooterList,
    kSettingsHeadingList,
    kDimHeadingList,
    // The name register's heading and footer.
    kNameRegisterHeadingList,
    kNameRegisterFooterList,
    kMenuSpriteListCount
};
// Null when the data has no such list.
const MenuSpriteEntry* GetMenuSpriteList(int id);

// How far a repeated sprite advances: its width from the glyph-width tables of the 13
// sprite-id ranges; 0 for a sprite no range holds.
inline constexpr int kSpriteWidthRanges = 13;
float MenuSpriteWidth(int sprite);

// The big letter sheet: 7 cells a row, 50 x 80 texels each, in a 360 x 480 texture.
inline constexpr int kBigNameCells = 42;
inline constexpr int kBigNameColumns = 7;
inline constexpr float kBigNameCellWidth = 50.0f;
inline constexpr float kBigNameCellHeight = 80.0f;
inline constexpr float kBigNameSheetWidth = 360.0f;
inline constexpr float kBigNameSheetHeight = 480.0f;
struct BigNameGlyph {
    float advance, width;
};
// -1 when the data has no sheet.
int BigNameSheetSlot();
const BigNameGlyph& GetBigNameGlyph(int cell);

// The shutdown notice's rows of a screen class (0 4:3, 1 3:2, 2 5:3, 3 16:9; others as
// 3:2): the heading, the first of the four lines, the "MORE INFO" and the "OK" labels, in
// design units. The labels' scale is that of game languages 8-10; the others write the
// labels at scale 1.
struct NoticeLayoutRow {
    float x, y, scale;
};
enum NoticeLayoutRowId : int {
    kNoticeHeadingRow,
    kNoticeLinesRow,
    kNoticeMoreInfoRow,
    kNoticeOkRow,
    kNoticeLayoutRows
};
const NoticeLayoutRow* GetNoticeLayout(int screenClass);
// Line 0 is the heading, 1-4 the notice's lines, in the current game language.
inline constexpr int kNoticeTextLines = 5;
const wchar_t* NoticeText(int line);

// A driver's profile value (row 0 age, 1 sex, 2 height, 3 weight, 4 blood type) in the
// current game language; "" when none.
inline constexpr int kDriverProfileRows = 5;
const wchar_t* DriverProfileValue(int driver, int row);

// The picture of Zorky Box mini-game n (a sprite id, 0 none).
int MiniGamePictureSprite(int game);
