#pragma once
// The menus' drawing helpers: texts in the game's fonts, constant sprite lists, formatted
// record numbers, record tables and the list drawers that place labelled items at the
// coordinates of the XML layouts. Everything is immediate: each helper queues sprites for
// the current frame.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraSpriteMgr.h"

struct MenuTextTable;

// The depth and the sprite alpha of everything the menus draw.
extern float MenuDrawDepth;
extern float MenuSpriteAlpha;

// Sprite ids the menus name.
constexpr int kMenuPanelSprite = 98;
// The picture behind every front-end menu.
constexpr int kFrontEndBackgroundSprite = 97;

// A sprite of the menu sprite banks: the banks' loader registers each record (texture
// slot, rectangle, scale, anchor); an id without a record draws nothing.
void SetMenuSpriteRecord(int sprite, const TlSprite& record);
void ClearMenuSpriteRecords();
int DrawMenuSprite(int sprite, float x, float y, float depth);

struct MenuSpriteEntry {
    uint16_t sprite; // 0 ends a list
    uint8_t kind;
    uint8_t count;
    int16_t x, y;
};
// Colour modes of the sprite kinds (1 white, 2 black, 3 half grey, 4 orange, 5 blue).
void SetMenuSpriteKindColour(int kind, int colourMode);
// Repeated sprites advance by their widths from the glyph-width tables (MenuArt.h).
void DrawSpriteList(const MenuSpriteEntry* list, float x, float y);
// A footer (or title) list that slides with the menu's panel, at the panel's x: nothing of
// it once the panel has slid off the screen's right edge (x past the design width).
void DrawPanelSpriteList(const MenuSpriteEntry* list, float x);
// A sprite record carrying its own texture rectangle (32 bytes, as the frames and the big
// letters are kept): its top-left corner at the list position plus (x, y), width x height
// design units; a negative texture slot ends a list.
struct MenuSpriteRecordAt {
    int16_t x, y;
    int32_t textureSlot;
    float u0, v0, u1, v1; // v measured from the texture's bottom, as the sprite layer reads it
    float width, height;
};
static_assert(sizeof(MenuSpriteRecordAt) == 32, "a sprite record of the lists is 32 bytes");
void DrawSpriteListAt(const MenuSpriteRecordAt* list, float x, float y);
// A text in the big letter sheet (MenuArt.h), its first letter's top-left corner at (x, y);
// letters are scale x 640 / 1024 wide per texel and scale high.
void DrawBigName(const wchar_t* text, float x, float y, float scale);

// The original message table: 40 rows x 5 sprite languages (only 0 Japanese and 1 English
// are used); a row is a sprite and the x offsets of the sprite and of appended text.
struct MessageRow {
    uint16_t sprite; // 0: no row
    int32_t x;
    int32_t appendX; // 0: nothing appended
};
constexpr int kMessageRows = 40;
constexpr int kMessageLanguages = 5;
// The table comes with the sprite banks; null leaves every row empty.
void SetMessageTable(const MessageRow* rows);

// The message table and the menu banks' sprite records are data of the sprite banks
// ("tables/menus.tbl": "MessageTable", 200 rows of {u16 sprite, u16 reserved, i32 x, i32
// append x}; "MenuSprites", any rows of {u16 sprite, u16 anchor, i32 texture slot, f32 u0,
// v0, u1, v1, scale x, scale y}; optionally "TitleLogo", 12 rows by text language of {u16
// first layer's sprite, u16 second layer's sprite}, 0 for none). On a fault the rows stay
// empty and no record is registered; false names the fault in the log.
inline constexpr const char* kMenuTableFile = "tables/menus.tbl";
bool LoadMenuSpriteTables();
bool SetMenuSpriteTables(std::vector<uint8_t> bytes);
void DrawMessageRow(uint32_t flags, int row, const wchar_t* text, float x, float y);

// The title banner: the two logo layers of the current text language at (x + 30, 40), the
// first at depth 1.0 and the second in front of it at 0.9, in the pictures' own colours.
// The layers' records are kept in the overlay record; a language without layers draws
// nothing.
// The title overlay record (the title sequence keeps it, g_TitleOverlay): drawn over mode 0
// while visible.
struct TitleOverlay {
    int32_t visible;
    int32_t variant;
    int32_t flag;
    TlColor screenColour;
    // Where the title banner's sprites sit (the banner draws at x + 30).
    float bannerX;
    // The banner's two logo layers as last drawn (the text language's sprite records).
    TlSprite logo[2];
};
constexpr int kTitleLogoLanguages = 12;
void DrawTitleBanner(TitleOverlay* record, float x);

// The text size every menu drawer reads as the font's full height: the records' rows pass
// 18 for full, 14 and 12 for the smaller ones, the list drawers 18 as their default, and a
// caller with a scale passes scale x kMenuTextFullSize.
inline constexpr float kMenuTextFullSize = 18.0f;
// The size of a name or number appended to a message row.
inline constexpr float kMessageAppendSize = 16.0f;
// How far the big list buttons' frames (flag 0x800) reach either side of their label's
// middle, at least: room for what a row draws beside its label.
inline constexpr float kListFrameRoom = 172.0f;

// A frame behind a text (left, top, right, bottom in design units), as the list drawers put
// behind their items: state 0 released, 1 selected, 2 disabled, 3 held; dark for white and
// yellow texts; behind moves it further back (a panel behind framed buttons).
void DrawMenuFrame(float left, float top, float right, float bottom, int state, bool dark, float behind = 0.0f);
// A band of one colour under the text drawn next, opaque between left and right and fading
// into the ground beyond them: a caption's ground, with no border that would make it a button.
void DrawColourPlate(float left, float top, float right, float bottom, TlColor fill);
// A plain shade of one colour (its alpha kept), without a border, under the text drawn next.
void DrawShade(float left, float top, float right, float bottom, TlColor colour);
// A flat box at a sprite depth as given.
void DrawQuad(float x0, float y0, float x1, float y1, float depth, TlColor colour);
// A dialog's own panel across the design screen's middle (x 40 to 600, or wider for a line
// of more than its width: halfWidth either side of x 320), from top to bottom: the dark
// frame of white texts, but opaque, so that no edge of the menu under the dialog shows
// through its words.
inline constexpr float kDialogPlateHalfWidth = 280.0f;
void DrawDialogPlate(float top, float bottom, float behind = 0.0f, float halfWidth = kDialogPlateHalfWidth);

// Text flags: font = flags & 3; 0x4 centre, 0x8 right-align; 0x10 black, 0x20 white,
// 0x40 yellow, 0x80 grey; 0x20000 height x 1.5.
TlColor MenuFlagColour(uint32_t flags, TlColor none);
// colour: 0 takes the flags' colour.
void DrawMenuText(uint32_t flags, const wchar_t* text, float x, float y, float size, TlColor colour = 0);
void DrawMenuTextSpaced(uint32_t flags, const wchar_t* text, float x, float y, float advance, float size);
void DrawFontText(uint32_t flags, const wchar_t* text, int font, TlColor colour, float x, float y, float scale);

// Type 0 plain, 1 money in cents, 2 time in 1/100 s, 3 distance in 1/100 m, 4 combo
// count, 5 packed date; -1 prints a dash for every digit.
std::wstring FormatRecordText(int32_t value, int digits, int type, int language);
void FormatRecordNumber(uint32_t flags, int32_t value, int digits, int type, float advance, float x, float y,
                        float size);
// The display type of a mini-game's values.
int MiniGameValueType(int game);
// The record tables' band and stripes (column option 2): their width from the table's x,
// the header band's colour and the two stripes' colours.
inline constexpr float kRecordTableWidth = 520.0f;
inline constexpr TlColor kRecordHeaderColour = 0xFF1A3A6Au;
inline constexpr TlColor kRecordStripeColours[2] = {0xFF303030u, 0xFF4A4A4Au};
// Player -1 draws the rankings; kinds 0-3 Arcade rules, 4-7 Original rules, 8 + n game n.
void DrawRecordTable(uint32_t flags, int player, int kind, int first, int last, int columns, float x, float y);
// colour: 0 takes the flags' colour (driver select passes the driver's text colour).
// size: the text size (kMenuTextFullSize when 0), as the record tables' rows pass theirs.
void DrawDriverName(uint32_t flags, int driver, float x, float y, TlColor colour = 0, float size = 0.0f);
// A growing panel frame in a panel slot, its middle at (x + 160, y + 72) for kinds 0-2 and
// 4 and at (x + 312, y + 72) for kinds 3 and 5; 1 once grown, -1 for other kinds.
int DrawPanelBox(int kind, float x, float y);
// Half the height of a kind's box (0 for other kinds): texts placed from its top find it.
float PanelBoxHalfHeight(int kind);
// The panel boxes' column, one reading for every kind: the longest notice line in the kit's
// fonts (some 330 units, 465 in the Russian face) stands inside the 8 columns of kinds 0-2
// and 4, and the 10 columns of kind 5 reach from 8 to 632 round the advice notice put at x 8.
inline constexpr float kPanelColumn = 62.4f;
// Their rows, one reading for every kind: the 38 rows of kinds 3 and 5 keep the advice
// notice's frame round its middle at y 336 on the 480-unit screen (rows of at most 7.3) and
// hold its six lines 25 apart; the 19 rows of kinds 0-2 and 4 then stand some 139 units high,
// and the unlock notices' four lines stand in them where the kit's layout rows put them.
inline constexpr float kPanelRow = 7.3f;
// The ground inside the panels that hold texts over a menu or a race.
inline constexpr TlColor kPanelGround = 0xFF182030u;

// The list family: item i at row i of a layout id's coordinates; texts i of the table.
void DrawLabelledList(uint32_t flags, const char* coords, int count, int selected, uint32_t disabled,
                      const MenuTextTable& texts, float fontSize, int font);
void DrawButtonList(uint32_t flags, const char* coords, int count, int selected, uint32_t disabled,
                    const MenuTextTable& texts, float fontSize, int font);
// The arrows stand kChoiceArrowOffset units either side of the value (further for a long
// value); while the row is focused the arrow used last is drawn pressed.
inline constexpr float kChoiceArrowOffset = 100.0f;
inline constexpr TlColor kChoiceArrowPressed = 0xFFFFC500u;
// A touch went down on a choice row's arrow (0 left, 1 right): that arrow is the one lit.
void LightChoiceArrow(int side);
void DrawChoiceRow(uint32_t flags, const char* coords, int count, int value, const MenuTextTable* texts, float xOffset,
                   bool focused = false, float scale = 1.0f);
void DrawHighlightRow(uint32_t flags, int selected, const wchar_t* text, float x, float y, float scale);
// A letter cursor's frame: state 0 idle, 1 focused by the controller, 2 pressed.
void DrawCursorFrame(float centreX, float top, float width, float height, int state);
// The letter's step arrows round a cursor frame of that top and bottom: one pointing up
// above it and one pointing down below it, in the frame's colour for the state.
void DrawCursorStepArrows(float centreX, float top, float bottom, int state);
void DrawYesNoPair(const char* pairLayout, int selected);
void DrawTabRow(uint32_t flags, const char* coords, int count, int selected, const MenuTextTable& texts);
// One quad of the touch-pad sprite sheet (texture 16652, 512 x 512): texture position and
// size in sheet pixels.
constexpr int kPadSpriteTexture = 16652;
constexpr float kPadSheetSide = 512.0f;
int DrawPadSprite(float x, float y, float scaleX, float scaleY, float texX, float texY, float texW, float texH);
// A whole picture of the replacement-texture slots (how-to-play pages, the staff roll's end
// picture) centred at (x, y), upright.
void DrawSlotPicture(int slot, float x, float y, float depth, float scale);

bool IsCjkLanguage();
float GetNameScale();
float GetDriverTextScale();
float GetBoxRowScale();
int GetTextLanguageIndex();

// Replacement textures of the menu about to open (texture slot 0x4000 + id).
void PreloadNewTexture(int id, int row, int offset);
// The preloads of each menu choice ("tables/menupreloads.tbl", "MenuPreloads": any rows of
// {u8 path, u8 depth, u8 item, u8 text-language offset 0/1, i32 id, i32 table row}; depth
// and item kAnyMenuPreload: every choice on the path); on a fault nothing is preloaded and
// false names the fault in the log.
inline constexpr uint8_t kAnyMenuPreload = 0xFF;
inline constexpr const char* kMenuPreloadFile = "tables/menupreloads.tbl";
bool LoadMenuPreloadTable();
bool SetMenuPreloadTable(std::vector<uint8_t> bytes);
void PreloadMenuTextures(int path, int item);
