/*
 * Paints the menu and logo pictures pixel by pixel from signed distances and text coverage, then
 * registers them as sprites and checks the finished tables. The painters share one scheme: a
 * shape's distance becomes a coverage, and Over blends a colour by that coverage onto the image,
 * so the order of calls decides what lies on top. AppendFrontEndArt adds the pictures to the bank
 * being built and records their slots and sprite ids in FrontEndArt, so it has to run for both
 * text banks before TitleLogoRows turns the logo ids into table rows. The two Validate functions
 * work on the finished file map instead, appending a message for each fault they find.
 */
#include "tools/kit/KitFrontEndArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitMenuCatalogue.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit {

namespace cat = catalogue;

namespace {

struct Colour {
    float r, g, b, a; // 0..255
};

// Red goes in the top byte and alpha in the lowest, the order Unpack reads back. Clamping comes
// before rounding so a blend that strays past 0 or 255 cannot spill into the next channel: kGold
// (255, 197, 0, 255) packs to 0xFFC500FF.
uint32_t Pack(const Colour& c) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

Colour Unpack(uint32_t rgba) {
    return {float(rgba >> 24), float(rgba >> 16 & 0xFF), float(rgba >> 8 & 0xFF), float(rgba & 0xFF)};
}

// Alpha is mixed along with the colours. t is not clamped here, so callers keep it within 0..1.
Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Paints colour over the pixel with the given coverage (0..1), as a picture layer over
// what is already there.
void Over(RgbaImage* image, int x, int y, const Colour& colour, float coverage) {
    // Callers may paint past the edges, as those pixels are dropped. The signs are tested before
    // the casts, because a negative coordinate would turn into a huge unsigned one.
    if (x < 0 || y < 0 || uint32_t(x) >= image->width || uint32_t(y) >= image->height || coverage <= 0.0f) return;
    const Colour dst = Unpack(image->At(uint32_t(x), uint32_t(y)));
    // Colours are stored without their alpha multiplied in, so each side is weighted by its own
    // alpha and the sum divided by the resulting alpha oa. kShadow at full coverage over a clear
    // pixel gives sa = oa = 150/255 and da = 0, which leaves the colour black and the alpha 150.
    const float sa = std::clamp(coverage, 0.0f, 1.0f) * colour.a / 255.0f;
    const float da = dst.a / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Two fully clear layers would otherwise divide by zero in channel.
    if (oa <= 0.0f) return;
    auto channel = [&](float s, float d) { return (s * sa + d * da * (1.0f - sa)) / oa; };
    image->Set(uint32_t(x), uint32_t(y),
               Pack({channel(colour.r, dst.r), channel(colour.g, dst.g), channel(colour.b, dst.b), oa * 255.0f}));
}

// Signed distance from (px, py) to a rounded rectangle (negative inside).
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    // The half sides are shortened by the radius, the distance to that inner box is measured, and
    // the radius is taken off at the end, which rounds the corners. For the 512 x 160 plate hx is
    // 227, so at (1, 80) qx is 28, qy is negative and the result is 28 - 28 = 0, exactly on the
    // edge.
    const float hx = (x1 - x0) / 2.0f - radius, hy = (y1 - y0) / 2.0f - radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Coverage of a pixel by a shape at signed distance d from its centre: one pixel of
// smoothing at the edge.
float EdgeCoverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// A text's coverage (0..1 per pixel), made heavier by painting it again a pixel or two to
// the right: the kit's face has no bold cut.
std::vector<float> TextMask(const FontRaster& raster, uint32_t width, uint32_t height, int x, int y,
                            const std::u32string& text, float size, int weight) {
    // Only the alpha of this layer is read back, so its colour does not matter. The text is drawn
    // weight + 1 times, which makes it weight pixels wider than Measure tells; the caller has to
    // add that to its width.
    RgbaImage layer(width, height, 0xFFFFFF00u);
    for (int dx = 0; dx <= weight; ++dx) raster.Draw(&layer, x + dx, y, text, size, 0xFFFFFFFFu);
    std::vector<float> mask(size_t(width) * height);
    for (uint32_t j = 0; j < height; ++j)
        for (uint32_t i = 0; i < width; ++i) mask[size_t(j) * width + i] = float(layer.At(i, j) & 0xFF) / 255.0f;
    return mask;
}

// The mask grown by a disc of the radius: the outline around the letters.
std::vector<float> Grow(const std::vector<float>& mask, uint32_t width, uint32_t height, int radius) {
    // The result goes to a separate buffer, since growing in place would let already grown pixels
    // spread further.
    std::vector<float> out(mask.size(), 0.0f);
    for (uint32_t j = 0; j < height; ++j) {
        for (uint32_t i = 0; i < width; ++i) {
            float best = 0.0f;
            // Each pixel takes the strongest mask value within reach, weighted by how far the disc
            // covers that offset. With radius 3 a full pixel 3 to the side gives 0.5 and one at
            // (2, 2) about 0.67, so the outline's edge stays smooth. Once the value reaches 1 no
            // further row can raise it, so the search ends early.
            for (int dy = -radius; dy <= radius && best < 1.0f; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int x = int(i) + dx, y = int(j) + dy;
                    if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) continue;
                    const float fall = EdgeCoverage(std::hypot(float(dx), float(dy)) - float(radius));
                    best = std::max(best, mask[size_t(y) * width + size_t(x)] * fall);
                }
            }
            out[size_t(j) * width + i] = best;
        }
    }
    return out;
}

constexpr Colour kPlate{28.0f, 26.0f, 30.0f, 255.0f};
constexpr Colour kGold{255.0f, 197.0f, 0.0f, 255.0f};
constexpr Colour kCheckerLight{245.0f, 245.0f, 240.0f, 255.0f};
constexpr Colour kLetterTop{255.0f, 240.0f, 120.0f, 255.0f};
constexpr Colour kLetterBottom{255.0f, 150.0f, 20.0f, 255.0f};
constexpr Colour kOutline{255.0f, 255.0f, 255.0f, 255.0f};
constexpr Colour kShadow{0.0f, 0.0f, 0.0f, 150.0f};

// The two-row checker strips of a taxi's side along the top and the bottom of the plate.
constexpr int kCheckerSquare = 8;
// Each strip is two squares (16 pixels) high, so they cover rows 12-27 and 132-147 and leave 12
// rows free at the top and bottom of the 160-pixel plate. Moving either one also changes the room
// and the centre PaintTitleLogoFront computes for the letters.
constexpr int kCheckerTop = 12;
constexpr int kCheckerBottom = 132;
constexpr int kCheckerLeft = 28;

} // namespace

RgbaImage PaintTitleLogoBack() {
    const uint32_t w = cat::kTitleLogoWidth, h = cat::kTitleLogoHeight;
    RgbaImage image(w, h, 0);
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            const float px = float(i) + 0.5f, py = float(j) + 0.5f;
            // The plate is inset by one pixel, so the outermost pixels along the straight sides
            // have distance 0.5 and stay clear.
            const float d = RoundedRectDistance(px, py, 1.0f, 1.0f, float(w) - 1.0f, float(h) - 1.0f, 28.0f);
            Over(&image, int(i), int(j), kPlate, EdgeCoverage(d));
            // A gold line inside the plate's edge.
            const float ring = std::fabs(d + 7.0f) - 1.5f;
            // The ring distance is zero 1.5 pixels to either side of the line seven pixels inside
            // the edge, which makes a gold line three pixels wide. It is painted after the plate,
            // which would cover it otherwise.
            Over(&image, int(i), int(j), kGold, EdgeCoverage(ring));
        }
    }
    for (int strip : {kCheckerTop, kCheckerBottom}) {
        for (int line = 0; line < 2; ++line) {
            // A square is painted only if it fits whole before the right margin: 57 squares take
            // 456 pixels, from x 28 to exactly 484. Squares with odd k + line are skipped and show
            // the dark plate, so the two rows alternate.
            for (int k = 0; kCheckerLeft + (k + 1) * kCheckerSquare <= int(w) - kCheckerLeft; ++k) {
                if ((k + line) % 2 != 0) continue;
                const int x = kCheckerLeft + k * kCheckerSquare, y = strip + line * kCheckerSquare;
                for (int j = 0; j < kCheckerSquare; ++j)
                    for (int i = 0; i < kCheckerSquare; ++i) Over(&image, x + i, y + j, kCheckerLight, 1.0f);
            }
        }
    }
    return image;
}

RgbaImage PaintTitleLogoFront(const FontRaster& raster) {
    const uint32_t w = cat::kTitleLogoWidth, h = cat::kTitleLogoHeight;
    // Clear white: Over weights by alpha, so this white never tints what is painted on it.
    RgbaImage image(w, h, 0xFFFFFF00u);
    const std::u32string text = Utf32(cat::kTitleLogoText);
    // The largest size whose line fits between the checker strips and inside the plate.
    const int room = kCheckerBottom - (kCheckerTop + 2 * kCheckerSquare) - 8;
    // The room is 132 - 28 - 8 = 96 pixels high and 440 wide. Sizes go down from 140 in steps of 2
    // and stop at 12 even if the text still does not fit, so the loop always ends. The 2 added to
    // the measured width is the extra weight passed to TextMask below.
    float size = 140.0f;
    while (size > 12.0f && (raster.LineHeight(size) > room || raster.Measure(text, size) + 2 > int(w) - 72))
        size -= 2.0f;
    const int textW = raster.Measure(text, size) + 2, textH = raster.LineHeight(size);
    const int x = (int(w) - textW) / 2;
    const int top = (kCheckerTop + 2 * kCheckerSquare + kCheckerBottom) / 2 - textH / 2;
    const std::vector<float> fill = TextMask(raster, w, h, x, top, text, size, 2);
    // The outline is grown from the heavier letters, so it surrounds their final shape by about
    // three pixels.
    const std::vector<float> outline = Grow(fill, w, h, 3);
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            // The shadow reads the outline four rows up and four pixels left. Without its test on
            // i and j the index would wrap below zero in the first rows, or fetch the end of an
            // earlier row at the left side.
            const size_t at = size_t(j) * w + i;
            // The drop shadow lies four pixels down and right of the outline.
            if (i >= 4 && j >= 4) Over(&image, int(i), int(j), kShadow, outline[at - 4 * w - 4]);
            // Shadow, outline and letters have to follow in this order, as each covers the one
            // before. The masks are complete by now, so all three can be painted in one pass over
            // the pixels.
            Over(&image, int(i), int(j), kOutline, outline[at]);
            // The gradient runs over the line's height, not the whole image, and holds its end
            // colours above and below it. The max keeps an empty line height from dividing by
            // zero.
            const float t = std::clamp((float(j) - float(top)) / float(std::max(textH, 1)), 0.0f, 1.0f);
            Over(&image, int(i), int(j), Mix(kLetterTop, kLetterBottom, t), fill[at]);
        }
    }
    return image;
}

RgbaImage PaintFrontEndBackground() {
    const uint32_t side = cat::kBackgroundSide;
    RgbaImage image(side, side, 0);
    // The menus draw this at half over the screen's yellow, and light a pressed arrow and a
    // chosen word in that same yellow: the picture is dark (a deep red fading to near black)
    // so the ground comes out a dark amber that both the yellow and the black labels read
    // on at 3:1 or better, its stripes only a shade lighter.
    const Colour top{50.0f, 4.0f, 0.0f, 255.0f}, bottom{20.0f, 0.0f, 0.0f, 255.0f};
    const Colour stripe{70.0f, 16.0f, 0.0f, 255.0f};
    for (uint32_t j = 0; j < side; ++j) {
        // Dividing by side - 1 makes the last row reach the bottom colour exactly.
        const Colour base = Mix(top, bottom, float(j) / float(side - 1));
        for (uint32_t i = 0; i < side; ++i) {
            image.Set(i, j, Pack(base));
            // Speed stripes running up to the right, soft at their edges.
            const float phase = std::fmod(float(i + side - j) + 0.5f, 64.0f);
            // The phase repeats every 64 pixels, four times across the 256-pixel side, and side is
            // added before j is subtracted so the unsigned sum cannot wrap. In row 0, i = 32 gives
            // phase 32.5 and d = -9.5, inside a stripe 20 pixels wide; i = 10 gives 10.5 and d =
            // 11.5, outside.
            const float d = std::fabs(phase - 32.0f) - 10.0f;
            // Halving d spreads the edge over two pixels instead of one, and 0.22 caps the
            // strength: in the top row red rises from 50 to about 54.
            Over(&image, int(i), int(j), stripe, 0.22f * EdgeCoverage(d / 2.0f));
        }
    }
    return image;
}

RgbaImage PaintMenuBandTile() {
    const uint32_t side = cat::kBandTileSide;
    RgbaImage image(side, side, 0);
    // Both colours carry alpha 230 and are set rather than blended, so the whole tile is evenly
    // translucent at about 90 percent.
    const Colour light{255.0f, 248.0f, 222.0f, 230.0f}, hatch{242.0f, 226.0f, 188.0f, 230.0f};
    // A fine diagonal hatch whose period divides the tile, so the tiles join without a seam.
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) image.Set(i, j, Pack((i + j) % 8 < 4 ? light : hatch));
    return image;
}

namespace {

// Distance from (px, py) to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is the foot of the perpendicular along the segment, clamped so that points beyond an end
    // measure to that end. The two ends must differ, or this divides by zero.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Signed distance from (px, py) to a closed polygon (negative inside, even-odd rule).
template <size_t N>
float PolygonDistance(float px, float py, const float (&points)[N][2]) {
    float d = 1e9f;
    bool inside = false;
    // j trails i by one and starts at the last point, so the first pass handles the edge that
    // closes the polygon.
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const float ax = points[j][0], ay = points[j][1], bx = points[i][0], by = points[i][1];
        d = std::min(d, SegmentDistance(px, py, ax, ay, bx, by));
        // Counts the edges crossed by a ray to the right; an odd count means inside. The first
        // test demands ends on different sides of py, which also keeps by - ay from being zero in
        // the division. In the pointer below, (5, 10) crosses just the slanted edge, at x of about
        // 10.4, and is inside.
        if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
    }
    return inside ? -d : d;
}

} // namespace

RgbaImage PaintFocusCursor() {
    const uint32_t w = cat::kFocusCursorWidth, h = cat::kFocusCursorHeight;
    RgbaImage image(w, h, 0xFFFFFF00u);
    // A pointer with its tip near the top-left corner (the anchor): the head's two edges,
    // then the tail down to the right.
    static constexpr float kPointer[][2] = {{2.0f, 2.0f},   {2.0f, 31.0f},  {9.0f, 24.5f}, {14.5f, 36.0f},
                                            {20.0f, 33.5f}, {14.5f, 22.5f}, {23.5f, 22.5f}};
    constexpr Colour kInk{20.0f, 20.0f, 28.0f, 255.0f};
    constexpr Colour kFill{255.0f, 255.0f, 255.0f, 255.0f};
    constexpr Colour kSoftShadow{0.0f, 0.0f, 0.0f, 110.0f};
    // Inside this function the name means a width and hides the outline colour declared above.
    constexpr float kOutline = 2.5f;
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            const float px = float(i) + 0.5f, py = float(j) + 0.5f;
            // Sampling three pixels up and left moves the shadow three down and right. With the
            // one pixel of growth its lowest point reaches 36 + 1 + 3 = 40, the full height of the
            // picture, so a larger offset would be cut off.
            Over(&image, int(i), int(j), kSoftShadow,
                 EdgeCoverage(PolygonDistance(px - 3.0f, py - 3.0f, kPointer) - 1.0f));
            const float d = PolygonDistance(px, py, kPointer);
            Over(&image, int(i), int(j), kInk, EdgeCoverage(d - 1.0f));
            // The ink reaches one pixel outside the polygon and the fill stops 1.5 pixels inside
            // it, which leaves a dark rim 2.5 pixels wide.
            Over(&image, int(i), int(j), kFill, EdgeCoverage(d + kOutline - 1.0f));
        }
    }
    return image;
}

bool AppendFrontEndArt(const FontRaster& raster, std::string_view bankTag, int firstSlot,
                       std::vector<RgbaImage>* pictures, FrontEndArt* art) {
    // The slot follows from the picture's place in the list, so pictures must already hold the
    // bank's other textures: with five there and firstSlot 100, the next one gets slot 105. A
    // sprite of 0 means the slot number serves as the sprite id too, which therefore has to fit 16
    // bits.
    auto add = [&](RgbaImage image, uint16_t sprite, uint16_t anchor, float scaleX, float scaleY) {
        pictures->push_back(std::move(image));
        const int slot = firstSlot + int(pictures->size()) - 1;
        // The whole texture, its top edge at v 1 as the sprite layer reads it.
        art->records.push_back(
            {sprite != 0 ? sprite : uint16_t(slot), anchor, slot, 0.0f, 1.0f, 1.0f, 0.0f, scaleX, scaleY});
        return uint16_t(slot);
    };
    // The result indexes FrontEndArt::logo; -1 stands for a bank that is not one of the two text
    // banks.
    const int language = bankTag == "SprList_CJAP" ? 0 : bankTag == "SprList_CENG" ? 1 : -1;
    if (language >= 0) {
        art->logo[language][0] =
            add(PaintTitleLogoBack(), 0, cat::kAnchorTopLeft, cat::kTitleLogoScale, cat::kTitleLogoScale);
        art->logo[language][1] =
            add(PaintTitleLogoFront(raster), 0, cat::kAnchorTopLeft, cat::kTitleLogoScale, cat::kTitleLogoScale);
        return true;
    }
    if (bankTag == "SprList_MENU") {
        add(PaintFrontEndBackground(), cat::kFrontEndBackgroundSprite, cat::kAnchorCentred, cat::kBackgroundScaleX,
            cat::kBackgroundScaleY);
        add(PaintMenuBandTile(), cat::kMenuBandSprite, cat::kAnchorTopLeft, 1.0f, 1.0f);
        return true;
    }
    // Other banks carry none of this art, and both pictures and art are left as they were.
    return false;
}

std::vector<Bytes> TitleLogoRows(const FrontEndArt& art) {
    std::vector<Bytes> rows;
    for (int language = 0; language < cat::kTitleLogoLanguages; ++language) {
        // An id stays 0 if its text bank was never passed to AppendFrontEndArt. Each row holds the
        // back layer's id first, then the front's.
        const uint16_t* logo = art.logo[language == 1 ? 0 : 1];
        rows.push_back(zvtools::TableFileWriter::Record().U16(logo[0]).U16(logo[1]).bytes());
    }
    return rows;
}

void ValidateFrontEndArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    const std::string path = std::string(cat::kDataFolder) + cat::kMenuTablePath;
    auto table = files.find(path);
    if (table == files.end()) {
        problems->push_back(path + ": missing");
        return;
    }
    // The textures of every stage bank by texture slot: the list at each image's start.
    std::map<int, std::pair<int, int>> textures;
    for (const cat::StageBankEntry& bank : cat::kStageSpriteBanks) {
        auto image = files.find(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + bank.file);
        // The slots of an absent bank stay unknown, so sprites that name them are reported below.
        if (image == files.end()) continue;
        ByteReader r(image->second);
        // Entries are 16 bytes with the two sides in the first two 16-bit fields, and the list
        // ends at an entry whose word at offset 8 is all ones. The size test comes first so a list
        // without that end mark stops at the end of the data. The entry at offset 32 belongs to
        // slot firstSlot + 2.
        for (size_t at = 0; at + 16 <= image->second.size() && r.U32(at + 8) != 0xFFFFFFFFu; at += 16)
            textures[bank.firstSlot + int(at / 16)] = {r.U16(at), r.U16(at + 2)};
    }
    const Bytes& b = table->second;
    ByteReader r(b);
    const TableEntry sprites = FindTableEntry(b, cat::kMenuSpritesTag);
    const TableEntry logo = FindTableEntry(b, cat::kTitleLogoTag);
    // With another record size the field offsets below would be meaningless, so checking stops
    // here.
    if (!sprites.found || sprites.size != cat::kMenuSpriteRecordSize) {
        problems->push_back(path + ": no sprite records of 32 bytes");
        return;
    }
    std::map<int, int> slotOf;
    for (uint32_t i = 0; i < sprites.rows; ++i) {
        const size_t at = sprites.offset + size_t(i) * sprites.size;
        const int sprite = r.U16(at), slot = int32_t(r.U32(at + 4));
        // If a sprite has several records, the last one counts in the checks that follow.
        slotOf[sprite] = slot;
        if (textures.count(slot) == 0)
            problems->push_back(path + ": sprite " + std::to_string(sprite) + " names texture slot " +
                                std::to_string(slot) + ", which no sprite bank holds");
    }
    for (int sprite : {cat::kFrontEndBackgroundSprite, cat::kMenuBandSprite})
        if (slotOf.count(sprite) == 0) problems->push_back(path + ": no record for sprite " + std::to_string(sprite));
    // Both counts are tested before the maps are indexed, because operator[] would insert an empty
    // entry for a key that is absent.
    if (slotOf.count(cat::kMenuBandSprite) != 0 && textures.count(slotOf[cat::kMenuBandSprite]) != 0 &&
        textures[slotOf[cat::kMenuBandSprite]] != std::pair<int, int>(cat::kBandTileSide, cat::kBandTileSide))
        problems->push_back(path + ": the band's tile is not 16 x 16 texels");
    if (!logo.found || logo.rows != uint32_t(cat::kTitleLogoLanguages) || logo.size != cat::kTitleLogoRecordSize) {
        problems->push_back(path + ": no TitleLogo table of 12 rows of 4 bytes");
        return;
    }
    for (uint32_t language = 0; language < logo.rows; ++language) {
        for (int layer = 0; layer < 2; ++layer) {
            const int sprite = r.U16(logo.offset + language * logo.size + 2 * size_t(layer));
            // Sprite 0 means no picture for that layer. Text language 0 must have both, while the
            // other languages may leave them out.
            if (sprite == 0 && language == 0)
                problems->push_back(path + ": text language 0 has no logo layer " + std::to_string(layer));
            if (sprite != 0 && slotOf.count(sprite) == 0)
                problems->push_back(path + ": TitleLogo row " + std::to_string(language) + " names sprite " +
                                    std::to_string(sprite) + ", which has no record");
        }
    }
}

void ValidateDeviceFonts(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    for (const cat::FontEntry& font : cat::kFonts) {
        if (font.table == nullptr) continue;
        const std::string path = std::string(cat::kDataFolder) + cat::kGlyphTableFolder + font.table;
        auto table = files.find(path);
        if (table == files.end()) {
            problems->push_back(path + ": missing");
            continue;
        }
        const Bytes& b = table->second;
        // The exact size is what keeps the reads in the glyph loop within the table.
        if (b.size() != size_t(font.glyphCount) * 20) {
            problems->push_back(path + ": not " + std::to_string(font.glyphCount) + " glyphs of 20 bytes");
            continue;
        }
        ByteReader r(b);
        std::map<uint32_t, int> seen;
        for (int i = 0; i < font.glyphCount; ++i) {
            const size_t at = size_t(i) * 20;
            const uint32_t code = r.U32(at);
            const int32_t x = int32_t(r.U32(at + 4)), y = int32_t(r.U32(at + 8));
            const int32_t w = int32_t(r.U32(at + 12)), h = int32_t(r.U32(at + 16));
            const std::string where = path + " glyph " + std::to_string(i);
            // The count is raised after the comparison, so the first use of a code passes and each
            // repeat is reported.
            if (seen[code]++ != 0) problems->push_back(where + ": code " + std::to_string(code) + " twice");
            // The sums are made in 64 bits, as a damaged table could overflow 32. A glyph may
            // touch the right or bottom edge: x + w equal to the width passes.
            if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > int64_t(font.width) ||
                int64_t(y) + h > int64_t(font.height))
                problems->push_back(where + ": outside the image");
            // A fixed advance of zero or less turns this check off for the font.
            if (font.fixedAdvance > 0 && w > font.fixedAdvance)
                problems->push_back(where + ": wider than the font's fixed advance");
        }
    }
}

} // namespace zvkit
