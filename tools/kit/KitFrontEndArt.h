#pragma once
// The front end's own pictures in the sample kit: the title logo (two layers, in the common
// text banks of both sprite languages), the background behind every front-end menu (sprite
// 97) and the band behind the menus (sprite 98, a tile), in the menu bank. Each stage bank
// the art belongs to gets its pictures after its other textures; the menus table
// ("tables/menus.tbl") gets their sprite records and the "TitleLogo" rows.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"

namespace zvkit {

namespace catalogue {

inline constexpr const char* kTitleLogoTag = "TitleLogo";
inline constexpr int kTitleLogoLanguages = 12; // text languages 0-11
inline constexpr uint32_t kTitleLogoRecordSize = 4;
// The banner's layers sit at (30, 40) of the 640 x 480 design space: 580 units wide they
// stand centred on the screen above the title's prompt.
inline constexpr uint16_t kTitleLogoWidth = 512;
inline constexpr uint16_t kTitleLogoHeight = 160;
inline constexpr float kTitleLogoScale = 580.0f / 512.0f;
inline constexpr const char* kTitleLogoText = "Zipvane";

inline constexpr uint16_t kFrontEndBackgroundSprite = 97;
inline constexpr uint16_t kMenuBandSprite = 98;
// The background is drawn centred at (368, 208): 1200 x 600 units cover the screen's
// 480-unit height and, on the widest phones, the width the 640-unit design area leaves on
// either side.
inline constexpr uint16_t kBackgroundSide = 256;
inline constexpr float kBackgroundScaleX = 1200.0f / 256.0f;
inline constexpr float kBackgroundScaleY = 600.0f / 256.0f;
// The band is drawn as 16 x 16 unit tiles, four rows of them.
inline constexpr uint16_t kBandTileSide = 16;

// The controller's focus cursor, drawn 14 units left of the focused button's centre: a
// pointer whose tip is that point (its picture's top-left corner), so it stands on the
// button's left half. White inside a dark outline with a soft shadow, it reads on the lit
// rows' amber, the dialogs' dark panels and the settings' grey alike.
inline constexpr uint16_t kFocusCursorSprite = 16659;
inline constexpr uint16_t kFocusCursorWidth = 32;
inline constexpr uint16_t kFocusCursorHeight = 40;
inline constexpr float kFocusCursorScale = 0.75f;

// Anchors of the sprite layer: top-left and centred.
inline constexpr uint16_t kAnchorTopLeft = 0;
inline constexpr uint16_t kAnchorCentred = 10;

} // namespace catalogue

// One "MenuSprites" row: sprite id, anchor, texture slot, u0, v0, u1, v1, scale x, scale y.
struct MenuSpriteRow {
    uint16_t sprite;
    uint16_t anchor;
    int32_t slot;
    float u0, v0, u1, v1;
    float scaleX, scaleY;
};

struct FrontEndArt {
    std::vector<MenuSpriteRow> records;
    // The logo's two sprite ids in each sprite language's text bank (0 Japanese, 1 English).
    uint16_t logo[2][2] = {};
};

// Appends the pictures of the bank with this texture-list tag (if it carries any) to
// pictures, whose first texture has texture slot firstSlot, and their records to art.
// True when pictures were appended: they need the bank's 16-bit format with 4-bit alpha.
bool AppendFrontEndArt(const FontRaster& raster, std::string_view bankTag, int firstSlot,
                       std::vector<RgbaImage>* pictures, FrontEndArt* art);

// The "TitleLogo" rows, by text language: the Japanese text language (1) shows the
// Japanese text bank's logo, every other language the English one.
std::vector<Bytes> TitleLogoRows(const FrontEndArt& art);

// Checks the menus table against the stage banks it names: every sprite record on a
// texture of a bank, the background's and the band's records there, twelve "TitleLogo"
// rows whose sprites all have records (text language 0 both layers). Faults are appended.
void ValidateFrontEndArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

// Checks the device fonts' glyph tables ("tables/newfont<n>.gly", 20-byte records of code,
// x, y, width, height) against their images: the count the game reads, codes once each,
// every glyph inside the image, and font 2's glyphs no wider than its fixed advance.
void ValidateDeviceFonts(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

// The pictures themselves (tests look at them).
RgbaImage PaintTitleLogoBack();
RgbaImage PaintTitleLogoFront(const FontRaster& raster);
RgbaImage PaintFrontEndBackground();
RgbaImage PaintMenuBandTile();
RgbaImage PaintFocusCursor();

} // namespace zvkit
