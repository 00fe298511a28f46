#pragma once
// The painted sprites a player must read on the road from the boot to the records entry:
// the race HUD's digits, signs and words, the start countdown and the time-up letters, the
// results' letters, digits and labels, the read-error notice, and the touch pad's sheet of
// buttons. Each is painted from the kit's own font rasteriser and shapes at the size the
// game draws it (one design unit per texel at scale 1); every other slot of the banks stays
// a placeholder carrying its name and number.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"

namespace zvkit {

namespace catalogue {

enum class HudArtKind : uint8_t {
    Text,    // the text in its colour, in a dark outline, centred
    Plated,  // like Text, on a translucent dark plate of the picture's size (a small label
             // that must read over any ground)
    Sign,    // a sign beside digits ("$", ",", "."): like Text, placed as on a digit's line
    Digit,   // a digit: like Text, sized by "8" so that every digit of a set has one height
    Blank,   // nothing (a blank digit or separator)
    Bar,     // a solid bar of the colour
    Soft,    // the colour fading out towards every edge: reads at its size and stretched
    Panel,   // a rounded panel: translucent dark fill, a border of the colour
    Box,     // a rounded box: opaque dark fill, a border of the colour
    Outline, // a rounded border of the colour, empty inside
    Prime,   // the minute mark: a short slanted stroke
    Rule,    // a line of the colour along the picture's bottom (the clock's frame)
    Band,    // the upper half of the picture in the colour, the lower half clear
};

struct HudArt {
    int slot;
    uint16_t width, height;
    HudArtKind kind;
    const char* text;
    uint32_t rgba; // 0xRRGGBBAA
};

// Colours: white where the game tints the sprite (its tint multiplies), the game's own
// colours elsewhere.
inline constexpr uint32_t kInkWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kInkGold = 0xFFD84AFFu;
inline constexpr uint32_t kInkMoney = 0xFFF4B0FFu;
inline constexpr uint32_t kInkRide = 0xB8FF8CFFu;

#define ZV_HUD_DIGITS(first, w, h, ink)                                                                 \
    {first + 0, w, h, HudArtKind::Digit, "0", ink}, {first + 1, w, h, HudArtKind::Digit, "1", ink},     \
        {first + 2, w, h, HudArtKind::Digit, "2", ink}, {first + 3, w, h, HudArtKind::Digit, "3", ink}, \
        {first + 4, w, h, HudArtKind::Digit, "4", ink}, {first + 5, w, h, HudArtKind::Digit, "5", ink}, \
        {first + 6, w, h, HudArtKind::Digit, "6", ink}, {first + 7, w, h, HudArtKind::Digit, "7", ink}, \
        {first + 8, w, h, HudArtKind::Digit, "8", ink}, {                                               \
        first + 9, w, h, HudArtKind::Digit, "9", ink                                                    \
    }

inline constexpr HudArt kHudArt[] = {
    // Common bank: the clock's digits (tinted yellow or red), its frame and minute mark.
    ZV_HUD_DIGITS(5, 40, 48, kInkWhite),
    {15, 300, 30, HudArtKind::Rule, nullptr, 0xFFE060C0u},
    // The minute mark is placed 50 units above the digits' middle: its picture is tall and
    // clear above the stroke and right of it (its inset below), so that the stroke stands
    // in the middle of the gap between the minutes and the seconds, at the digits' top,
    // where the seconds' mark stands too.
    {16, 22, 112, HudArtKind::Prime, nullptr, kInkWhite},
    // The panel frames' piece: 8 units square, its upper half the frame's band, turned and
    // stretched into the corners and edges of the growing frames (tinted 0.9), the band
    // outward: a band of half the piece round the panel, closed at the corners.
    {119, 8, 8, HudArtKind::Band, nullptr, kInkWhite},
    // The results' rank label, no-rank mark and rank digits.
    {62, 96, 32, HudArtKind::Text, "RANK", kInkWhite},
    {64, 160, 40, HudArtKind::Text, "NO RANK", kInkWhite},
    ZV_HUD_DIGITS(65, 34, 44, kInkGold),
    // The trick label's combo digits (tinted).
    ZV_HUD_DIGITS(80, 24, 32, kInkWhite),
    // The distance readout's point (tinted with its digits), centred on their baseline.
    {92, 6, 6, HudArtKind::Bar, nullptr, kInkWhite},
    // The results' separator rows (ruling the panel right of the driver's column) and the
    // start countdown's last word (tinted).
    {93, 360, 2, HudArtKind::Bar, nullptr, 0xFFFFFF60u},
    {99, 220, 110, HudArtKind::Text, "GO!", kInkWhite},
    // The Zorky Box start banner (tinted orange), centred on the screen: drawn in two
    // halves that slide together, it reads whole once they meet, before the GO! above.
    {117, 280, 80, HudArtKind::Text, "READY?", kInkWhite},
    // Race bank: the results' digits.
    ZV_HUD_DIGITS(240, 34, 44, kInkGold),
    // The ride panel: blank digit, blank separator, lamps, end cap, digits and signs.
    {253, 16, 32, HudArtKind::Blank, nullptr, 0},
    {254, 12, 32, HudArtKind::Blank, nullptr, 0},
    {255, 176, 44, HudArtKind::Outline, nullptr, 0x60A040A0u},
    {256, 176, 44, HudArtKind::Outline, nullptr, 0x90E070E0u},
    {257, 176, 44, HudArtKind::Outline, nullptr, 0xD0FFB0FFu},
    {258, 6, 32, HudArtKind::Bar, nullptr, 0xFFC830FFu},
    ZV_HUD_DIGITS(259, 16, 30, kInkRide),
    {269, 12, 32, HudArtKind::Sign, ",", kInkRide},
    {270, 16, 32, HudArtKind::Sign, "$", kInkRide},
    {271, 10, 32, HudArtKind::Sign, ".", kInkRide},
    ZV_HUD_DIGITS(272, 14, 26, kInkRide),
    // "GAME OVER": G A M E O V E R from 284, 282, 285, 283, 286, 288, 283, 287, each letter
    // off the middle of its picture as kHudArtInsets says.
    {282, 112, 48, HudArtKind::Text, "A", kInkGold},
    {283, 112, 48, HudArtKind::Text, "E", kInkGold},
    {284, 112, 48, HudArtKind::Text, "G", kInkGold},
    {285, 112, 48, HudArtKind::Text, "M", kInkGold},
    {286, 112, 48, HudArtKind::Text, "O", kInkGold},
    {287, 112, 48, HudArtKind::Text, "R", kInkGold},
    {288, 112, 48, HudArtKind::Text, "V", kInkGold},
    // The rating marks of ratings -1, 1, 0 and 2 (drawn black, then tinted).
    {289, 200, 56, HudArtKind::Text, "LATE", kInkWhite},
    {290, 200, 56, HudArtKind::Text, "GOOD", kInkWhite},
    {291, 200, 56, HudArtKind::Text, "OK", kInkWhite},
    {292, 200, 56, HudArtKind::Text, "GREAT!", kInkWhite},
    // The panel background: stretched 9 x 2 behind the ride money and at its own size behind
    // the money counter's middle, so it has no edge to show at either size.
    {296, 18, 20, HudArtKind::Soft, nullptr, 0x10183060u},
    // The results: driver names, the customers label and its plural part, the header
    // letters R E S U L T (305, 303, 306, 308, 304, 307).
    {297, 88, 32, HudArtKind::Text, "ORVY", kInkWhite},
    {298, 88, 32, HudArtKind::Text, "R.K.VAN", kInkWhite},
    {299, 96, 32, HudArtKind::Text, "CUSTOMER", kInkWhite},
    {300, 88, 32, HudArtKind::Text, "LUMA", kInkWhite},
    {301, 88, 32, HudArtKind::Text, "NED", kInkWhite},
    {302, 24, 32, HudArtKind::Text, "S", kInkWhite},
    {303, 56, 64, HudArtKind::Text, "E", kInkGold},
    {304, 56, 64, HudArtKind::Text, "L", kInkGold},
    {305, 56, 64, HudArtKind::Text, "R", kInkGold},
    {306, 56, 64, HudArtKind::Text, "S", kInkGold},
    {307, 56, 64, HudArtKind::Text, "T", kInkGold},
    {308, 56, 64, HudArtKind::Text, "U", kInkGold},
    // The top grades' letters, one sprite each, drawn 40 units apart: 99 spells AWESOME
    // (321 310 311 312 313 314 311), 999 CRAZY!!! (319 to 323, then 317 three times), and the
    // flourish that follows them.
    {310, 40, 48, HudArtKind::Text, "W", kInkGold},
    {311, 40, 48, HudArtKind::Text, "E", kInkGold},
    {312, 40, 48, HudArtKind::Text, "S", kInkGold},
    {313, 40, 48, HudArtKind::Text, "O", kInkGold},
    {314, 40, 48, HudArtKind::Text, "M", kInkGold},
    {317, 40, 48, HudArtKind::Text, "!", kInkGold},
    {318, 64, 64, HudArtKind::Text, "\u2605", kInkGold},
    {319, 40, 48, HudArtKind::Text, "C", kInkGold},
    {320, 40, 48, HudArtKind::Text, "R", kInkGold},
    {321, 40, 48, HudArtKind::Text, "A", kInkGold},
    {322, 40, 48, HudArtKind::Text, "Z", kInkGold},
    {323, 40, 48, HudArtKind::Text, "Y", kInkGold},
    // The live rank: digits, ordinal suffixes and the blinking label.
    ZV_HUD_DIGITS(328, 28, 36, kInkWhite),
    {339, 32, 24, HudArtKind::Text, "nd", kInkWhite},
    {340, 32, 24, HudArtKind::Text, "rd", kInkWhite},
    {341, 32, 24, HudArtKind::Text, "st", kInkWhite},
    {342, 32, 24, HudArtKind::Text, "th", kInkWhite},
    {343, 64, 20, HudArtKind::Text, "RANK", kInkWhite},
    {344, 64, 20, HudArtKind::Text, "RANK", kInkGold},
    // The start countdown's first two words (tinted orange).
    {410, 280, 80, HudArtKind::Text, "ARE YOU", kInkWhite},
    {411, 280, 80, HudArtKind::Text, "READY?", kInkWhite},
    // The time-bonus message (tinted): its digit is a clock digit.
    {412, 220, 28, HudArtKind::Text, "TIME BONUS", kInkWhite},
    {413, 40, 28, HudArtKind::Text, "+", kInkWhite},
    {414, 64, 24, HudArtKind::Text, "SEC", kInkWhite},
    // The money counter's lamps (its box, behind the digits: an opaque fill, so the panel
    // background drawn at its own size in the box's middle does not show), the ride panel's
    // rail and the time-up letters.
    {415, 176, 44, HudArtKind::Box, nullptr, 0x806020FFu},
    {416, 176, 44, HudArtKind::Box, nullptr, 0xC09030FFu},
    {417, 176, 44, HudArtKind::Box, nullptr, 0xFFD040FFu},
    {418, 150, 3, HudArtKind::Bar, nullptr, 0xFFC830FFu},
    {419, 224, 80, HudArtKind::Text, "TIME", kInkWhite},
    {420, 120, 80, HudArtKind::Text, "UP", kInkWhite},
    // The money counter: dollar digits, separators and cent digits.
    ZV_HUD_DIGITS(421, 16, 30, kInkMoney),
    {431, 12, 32, HudArtKind::Sign, ",", kInkMoney},
    {432, 20, 32, HudArtKind::Sign, "$", kInkMoney},
    {433, 10, 32, HudArtKind::Sign, ".", kInkMoney},
    ZV_HUD_DIGITS(434, 14, 26, kInkMoney),
    {444, 16, 32, HudArtKind::Blank, nullptr, 0},
    {445, 12, 32, HudArtKind::Blank, nullptr, 0},
    // English race texts: the pick-up hint, the customer hints and the destination sign
    // (tinted red).
    {470, 420, 40, HudArtKind::Text, "STOP BY A CUSTOMER!", kInkWhite},
    {471, 420, 40, HudArtKind::Text, "FOLLOW THE ARROW!", kInkWhite},
    {472, 320, 56, HudArtKind::Text, "DESTINATION", kInkWhite},
    {473, 320, 56, HudArtKind::Text, "HERE!", kInkWhite},
    // The Zorky Box bank: the mini-games' labels and marks, each sized to stand clear of the
    // counts and digits drawn beside it (the digits are the combo digits 80-89, 24 wide,
    // right-anchored). The blank digit.
    {480, 24, 32, HudArtKind::Blank, nullptr, 0},
    // "of" between a count and its total ("12 / 70"): right-anchored at 523, so it ends
    // before the total's first digit (526) and starts after the count's last (498).
    {481, 20, 32, HudArtKind::Sign, "/", kInkWhite},
    // The jump game's goal line "JUMP TO 150m": 487, 488 and 482 centred at 491, 531 and
    // 580 (tinted orange), the first two at y 57, the goal at 50. Their centres stand 40
    // and 49 apart, so the pictures abut (465-517, 517-545, 545-615) and the words are
    // sized to about one height within them; JUMP sits at the right of its picture and the
    // goal in the lower left of its own (kHudArtInsets), so the three read as one line with
    // a word space between words.
    {487, 52, 18, HudArtKind::Text, "JUMP", kInkWhite},
    {488, 28, 18, HudArtKind::Text, "TO", kInkWhite},
    {482, 70, 34, HudArtKind::Text, "150m", kInkWhite},
    // The combo games' goal: a mark left of the goal number, "COMBO!" right of it (tinted
    // blue).
    {486, 14, 14, HudArtKind::Bar, nullptr, kInkWhite},
    {483, 64, 24, HudArtKind::Text, "COMBO", kInkWhite},
    {484, 8, 24, HudArtKind::Text, "!", kInkWhite},
    // A goal's icon in the goal panel (dimmed once reached) and the panel's two halves
    // (tinted green).
    {485, 28, 28, HudArtKind::Panel, nullptr, kInkWhite},
    {494, 96, 40, HudArtKind::Outline, nullptr, kInkWhite},
    {495, 96, 40, HudArtKind::Outline, nullptr, kInkWhite},
    // The distance readout's label and unit. The label (centred at y 80) ends above the
    // readout's digits, whose pictures start at y 86 (32 high, centred at 102); its letters
    // are too small for their outline alone to hold them off the arena's walls.
    {501, 96, 16, HudArtKind::Plated, "DISTANCE", kInkWhite},
    {489, 24, 24, HudArtKind::Text, "m", kInkWhite},
    // Mini-game 3's label over its count, right-anchored at 477 and 501.
    {490, 128, 22, HudArtKind::Text, "TARGETS LEFT", kInkWhite},
    {491, 16, 20, HudArtKind::Text, ":", kInkWhite},
    // Mini-game 2's label over its count (tinted red), centred at 506 and 602.
    {492, 80, 22, HudArtKind::Text, "TARGETS", kInkWhite},
    {493, 48, 22, HudArtKind::Text, "LEFT", kInkWhite},
    // A group of targets all broken: the banner's two lines (drawn at scale 1.4).
    {497, 160, 36, HudArtKind::Text, "ALL BROKEN", kInkGold},
    {498, 160, 36, HudArtKind::Text, "PERFECT!", kInkGold},
    // A target's icon in the group's triangle (tinted yellow or grey, drawn at scale 2).
    {502, 10, 10, HudArtKind::Bar, nullptr, kInkWhite},
    // English common texts: the read-error notice's two lines.
    {167, 300, 28, HudArtKind::Text, "The disc could not be read.", kInkWhite},
    {168, 300, 28, HudArtKind::Text, "Please wait...", kInkWhite},
};

#undef ZV_HUD_DIGITS

// Pictures whose text is painted in a part of the picture only: texels left clear on the
// left and on the right. The game places the letters of "GAME OVER" 64 units apart with
// no room for the blank, and "TIME" and "UP" so that their pictures touch: the words would
// read "GAMEOVER" and "TIMEUP". The letters of GAME OVER stand off the middles of their
// pictures (G 24 units to the right, A 12, M and V not at all, E 12 to the left, as it
// must in both words, O 12 to the right, R 24 to the left), so the letters of a word stand
// 52 units apart and the two words 88; each letter is painted 52 units wide, and its
// picture low enough that the widest (M) is sized by its height as the others are. TIME
// ends short of its picture's right edge and UP starts well inside its own. Texels left
// clear at the top put a word drawn higher than its neighbours on their line: the jump
// game's goal "150m", and the minute clock's mark.
struct HudArtInset {
    int slot;
    uint16_t left, right, top;
};
inline constexpr HudArtInset kHudArtInsets[] = {
    {284, 54, 6, 0}, {282, 42, 18, 0}, {285, 30, 30, 0}, {283, 18, 42, 0}, {286, 42, 18, 0}, {288, 30, 30, 0},
    {287, 6, 54, 0}, {419, 0, 12, 0},  {420, 20, 0, 0},  {487, 10, 0, 0},  {482, 3, 12, 14}, {16, 0, 8, 86},
};

// The destination panel's land picture: a slot of the common bank whose texture is read
// from the land staging area, where each streamed land picture (128 x 128 ARGB1555
// rectangle) arrives.
inline constexpr int kLandPictureSlot = 122;
inline constexpr uint32_t kLandStagingAddress = 0x0CE98000u;
inline constexpr uint16_t kLandPictureSide = 128;

// The touch pad's sprite sheet, a loose replacement picture.
inline constexpr const char* kPadSheetName = "newtexture/game_ui.dds";
inline constexpr uint32_t kPadSheetSide = 512;

} // namespace catalogue

// The text in its colour over a dark outline, centred in the picture, as large as the
// picture holds it; the reference text sets the height (so digits of a set share one).
void PaintHudText(const FontRaster& raster, RgbaImage* image, const std::string& text, const std::string& reference,
                  uint32_t rgba);
// A rounded rectangle: inside fill, a border of the given width in its colour.
void PaintHudRounded(RgbaImage* image, int x0, int y0, int w, int h, int radius, int border, uint32_t fill,
                     uint32_t edge);

// The art of a slot, or null when the slot keeps its placeholder.
const catalogue::HudArt* FindHudArt(int slot);
RgbaImage PaintHudArt(const FontRaster& raster, const catalogue::HudArt& art);
RgbaImage PaintPadSheet(const FontRaster& raster);

// Checks that every painted slot of the catalogue lies in a bank of the kit and has the
// catalogue's size there. Faults are appended.
void ValidateHudArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
