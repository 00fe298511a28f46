/*
 * Paints the HUD sprites and the sheet of touch buttons, and checks the sprites' sizes in the
 * built banks. FindHudArt looks up the catalogue entry of a slot, and PaintHudArt paints it
 * according to its kind with three painters: text, rounded rectangle and triangle. PaintPadSheet
 * builds its buttons from the same three. These painters replace pixels instead of blending, so
 * text that goes over a plate or button is painted into a picture of its own first and then mixed
 * in. Colours hold red in the top byte and alpha in the lowest.
 */
#include "tools/kit/KitHudArt.h"

#include <algorithm>
#include <cmath>

#include "tools/kit/KitCatalogue.h"

namespace zvkit {

namespace cat = catalogue;

namespace {

// Both ends belong to the ink, so a width is right - left + 1.
struct InkBounds {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    bool Empty() const { return right < left; }
};

// The text drawn in white into a transparent picture (coverage in alpha), strokes made
// heavier by drawing it again a few pixels to the right: the face has no bold cut.
RgbaImage HudInk(const FontRaster& raster, const std::u32string& text, float size, int weight) {
    // The 8 extra pixels are a margin of 4 on either side, and weight makes room for the last
    // shifted copy. Empty text still gets a picture of at least one pixel.
    const int w = raster.Measure(text, size) + 8 + weight, h = raster.LineHeight(size) + 8;
    RgbaImage ink(uint32_t(std::max(w, 1)), uint32_t(std::max(h, 1)), 0xFFFFFF00u);
    for (int dx = 0; dx <= weight; ++dx) raster.Draw(&ink, 4 + dx, 4, text, size, 0xFFFFFFFFu);
    return ink;
}

// Alpha of 40 or less counts as no ink, so faint soft edges do not widen the box. The bounds start
// inside out, and without ink they stay so, which Empty reports.
InkBounds HudInkBounds(const RgbaImage& ink) {
    InkBounds b{int(ink.width), int(ink.height), -1, -1};
    for (uint32_t j = 0; j < ink.height; ++j)
        for (uint32_t i = 0; i < ink.width; ++i)
            if ((ink.At(i, j) & 0xFF) > 40) {
                b.left = std::min(b.left, int(i));
                b.right = std::max(b.right, int(i));
                b.top = std::min(b.top, int(j));
                b.bottom = std::max(b.bottom, int(j));
            }
    return b;
}

// Judges a size from the glyph boxes alone, placed at 4, 4 as HudInk draws them. With a room of
// 100, a width up to 108 is still left for the real drawing to decide. When a box cannot be had
// the answer is false, so the size is drawn and measured.
bool HudSurelyTooLarge(const FontRaster& raster, const std::u32string& ref, const std::u32string& body, float size,
                       int weight, int roomW, int roomH) {
    constexpr int kMargin = 4;
    int rl = 0, rt = 0, rr = 0, rb = 0, bl = 0, bt = 0, br = 0, bb = 0;
    if (!raster.CoverBox(4, 4, ref, size, &rl, &rt, &rr, &rb) || !raster.CoverBox(4, 4, body, size, &bl, &bt, &br, &bb))
        return false;
    const int width = br - bl + 1 + weight, height = std::max(rb, bb) - std::min(rt, bt) + 1;
    return width - 2 * kMargin > roomW || height - 2 * kMargin > roomH;
}

// Mixes all four channels, alpha included: t = 0 gives under, t = 1 gives over. t must lie within
// 0 to 1, or a channel would run into its neighbours.
uint32_t HudMix(uint32_t under, uint32_t over, float t) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int shift = 24 - 8 * c;
        const float a = float((under >> shift) & 0xFF), b = float((over >> shift) & 0xFF);
        out |= uint32_t(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

} // namespace

// Paints the text in its colour over a dark outline, centred in the picture. The size
// is found from the reference text (so all digits of a set share one height), its ink
// kept inside the picture less the outline.
void PaintHudText(const FontRaster& raster, RgbaImage* image, const std::string& text, const std::string& reference,
                  uint32_t rgba) {
    // A picture of 128 x 32 gets an outline of 2, which leaves a room of 122 x 26 for the ink.
    const int outline = std::max(1, int(std::min(image->width, image->height)) / 16);
    const int roomW = int(image->width) - 2 * outline - 2, roomH = int(image->height) - 2 * outline - 2;
    if (roomW <= 0 || roomH <= 0) return;
    const std::u32string ref = Utf32(reference), body = Utf32(text);
    float size = float(image->height) * 1.6f;
    InkBounds refBox, bodyBox;
    RgbaImage ink;
    // Sizes fall one by one from 1.6 times the picture's height, so the first that fits is the
    // largest tried. If none fits, the last size drawn is used and whatever overhangs the picture
    // is cut off.
    for (; size > 4.0f; size -= 1.0f) {
        const int weight = std::max(0, int(size / 20.0f));
        // Sizes whose glyph boxes are already too large by a margin (a box's outermost
        // pixel rows can be nearly empty, so its ink may be a little smaller) are passed
        // over without drawing: the first size that fits is the same.
        if (HudSurelyTooLarge(raster, ref, body, size, weight, roomW, roomH)) continue;
        refBox = HudInkBounds(HudInk(raster, ref, size, weight));
        ink = HudInk(raster, body, size, weight);
        bodyBox = HudInkBounds(ink);
        if (refBox.Empty() || bodyBox.Empty()) continue;
        // The height spans both inks, but the width is the text's own: the reference sets the
        // scale and is never painted.
        const int h = std::max(refBox.bottom, bodyBox.bottom) - std::min(refBox.top, bodyBox.top) + 1;
        if (bodyBox.right - bodyBox.left + 1 <= roomW && h <= roomH) break;
    }
    if (bodyBox.Empty()) return;
    // Vertically the reference's ink is centred (a comma then sits on the digits'
    // baseline), horizontally the text's own.
    const int top = std::min(refBox.top, bodyBox.top), bottom = std::max(refBox.bottom, bodyBox.bottom);
    // dx and dy lead from ink to picture. In a picture 64 wide, ink in columns 10 to 29 gets (64 -
    // 20) / 2 - 10 = 12, so column 10 lands on 22.
    const int dx = (int(image->width) - (bodyBox.right - bodyBox.left + 1)) / 2 - bodyBox.left;
    const int dy = (int(image->height) - (bottom - top + 1)) / 2 - top;
    auto fillAt = [&](int x, int y) {
        const int i = x - dx, j = y - dy;
        if (i < 0 || j < 0 || uint32_t(i) >= ink.width || uint32_t(j) >= ink.height) return 0.0f;
        return float(ink.At(uint32_t(i), uint32_t(j)) & 0xFF) / 255.0f;
    };
    const uint32_t dark = 0x000000FFu;
    for (uint32_t y = 0; y < image->height; ++y) {
        for (uint32_t x = 0; x < image->width; ++x) {
            const float fill = fillAt(int(x), int(y));
            // edge becomes the highest coverage within the outline's radius, which thickens the
            // letter into its outline. The search ends early once it is full.
            float edge = fill;
            for (int oy = -outline; oy <= outline && edge < 1.0f; ++oy)
                for (int ox = -outline; ox <= outline; ++ox)
                    if (ox * ox + oy * oy <= outline * outline) edge = std::max(edge, fillAt(int(x) + ox, int(y) + oy));
            if (edge <= 0.0f) continue;
            // The text's share of the colour is fill / edge, and the rest is black. The alpha
            // follows edge, scaled by the text colour's own alpha, so a translucent text has an
            // equally translucent outline.
            const uint32_t colour = HudMix(dark, rgba | 0xFFu, edge > 0.0f ? fill / edge : 0.0f);
            const float alpha = edge * float(rgba & 0xFF) / 255.0f;
            image->Set(x, y, (colour & 0xFFFFFF00u) | uint32_t(std::lround(alpha * 255.0f)));
        }
    }
}

// A rounded rectangle: inside fill, a border of the given width in its colour.
void PaintHudRounded(RgbaImage* image, int x0, int y0, int w, int h, int radius, int border, uint32_t fill,
                     uint32_t edge) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            // Distance outside the rounded rectangle's inner corner box.
            const float cx = float(std::clamp(x, x0 + radius, x0 + w - 1 - radius));
            const float cy = float(std::clamp(y, y0 + radius, y0 + h - 1 - radius));
            const float d = std::hypot(float(x) - cx, float(y) - cy);
            if (d > float(radius)) continue;
            // With a border of 0 none of these tests can hold, and the whole shape takes the fill.
            const bool onBorder = d > float(radius - border) || x < x0 + border || x >= x0 + w - border ||
                                  y < y0 + border || y >= y0 + h - border;
            const uint32_t c = onBorder ? edge : fill;
            // A colour of alpha 0 leaves the picture as it was, which is how the Outline kind
            // keeps its middle open.
            if ((c & 0xFF) != 0) image->Set(uint32_t(x), uint32_t(y), c);
        }
    }
}

namespace {

// A filled triangle by its three corners.
void PaintHudTriangle(RgbaImage* image, float ax, float ay, float bx, float by, float cx, float cy, uint32_t rgba) {
    // The sign tells on which side of the line from the first point to the second the pixel lies.
    auto side = [](float px, float py, float x0, float y0, float x1, float y1) {
        return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    for (uint32_t y = 0; y < image->height; ++y)
        for (uint32_t x = 0; x < image->width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float s0 = side(px, py, ax, ay, bx, by), s1 = side(px, py, bx, by, cx, cy),
                        s2 = side(px, py, cx, cy, ax, ay);
            // Accepting either sign lets the corners come in either turning direction. Pixel
            // centres exactly on an edge count as inside.
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) image->Set(x, y, rgba);
        }
}

} // namespace

// Null when the catalogue has no art for the slot, so callers must test the result.
const cat::HudArt* FindHudArt(int slot) {
    for (const cat::HudArt& a : cat::kHudArt)
        if (a.slot == slot) return &a;
    return nullptr;
}

RgbaImage PaintHudArt(const FontRaster& raster, const cat::HudArt& art) {
    // Art with an inset is painted smaller and copied into a transparent picture of full size: 100
    // x 40 with 10 left, 10 right and 8 on top is painted at 80 x 32 and placed at 10, 8. Insets
    // that leave no room are passed over.
    for (const cat::HudArtInset& inset : cat::kHudArtInsets) {
        if (inset.slot != art.slot || art.slot == 0 || inset.left + inset.right >= art.width || inset.top >= art.height)
            continue;
        cat::HudArt inner = art;
        // Slot 0 matches no inset, so the inner call paints directly and the recursion ends after
        // one level.
        inner.slot = 0;
        inner.width = uint16_t(art.width - inset.left - inset.right);
        inner.height = uint16_t(art.height - inset.top);
        const RgbaImage part = PaintHudArt(raster, inner);
        RgbaImage image(art.width, art.height, 0xFFFFFF00u);
        for (uint32_t y = 0; y < part.height; ++y)
            for (uint32_t x = 0; x < part.width; ++x) image.Set(x + inset.left, y + inset.top, part.At(x, y));
        return image;
    }
    RgbaImage image(art.width, art.height, 0xFFFFFF00u);
    const int w = art.width, h = art.height;
    switch (art.kind) {
    case cat::HudArtKind::Text: PaintHudText(raster, &image, art.text, art.text, art.rgba); break;
    case cat::HudArtKind::Plated: {
        PaintHudRounded(&image, 0, 0, w, h, std::min(w, h) / 4, 0, 0x000000A8u, 0);
        RgbaImage text(art.width, art.height, 0xFFFFFF00u);
        PaintHudText(raster, &text, art.text, art.text, art.rgba);
        // The letters over the plate: their soft edges blend into it instead of cutting
        // holes of a lower alpha.
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint32_t over = text.At(x, y), under = image.At(x, y);
                const float a = float(over & 0xFF) / 255.0f, b = float(under & 0xFF) / 255.0f;
                // Text of alpha 0.5 over the plate's 0.66 gives 0.83, of which 0.5 / 0.83 = 0.60
                // is the text's colour. Outside the plate's round corners under has alpha 0, and
                // the text's colour stays unmixed.
                const float out = a + b * (1.0f - a);
                if (out <= 0.0f) continue;
                const uint32_t colour = HudMix(under | 0xFFu, over | 0xFFu, a / out);
                image.Set(x, y, (colour & 0xFFFFFF00u) | uint32_t(std::lround(out * 255.0f)));
            }
        break;
    }
    case cat::HudArtKind::Digit:
    // Measured beside an "8", a small sign such as a comma keeps its natural size instead of being
    // enlarged to fill the picture.
    case cat::HudArtKind::Sign: PaintHudText(raster, &image, art.text, "8", art.rgba); break;
    // A line three texels thick with three empty rows below it: at a height of 32 it fills rows 26
    // to 28.
    case cat::HudArtKind::Rule: image.FillRect(0, h - 6, w, 3, art.rgba); break;
    case cat::HudArtKind::Band: image.FillRect(0, 0, w, h / 2, art.rgba); break;
    case cat::HudArtKind::Blank: break;
    case cat::HudArtKind::Bar: image.FillRect(0, 0, w, h, art.rgba); break;
    case cat::HudArtKind::Soft:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Full strength over the middle half, falling to nothing at the edges.
                auto ramp = [](float t) { return std::clamp(std::min(t, 1.0f - t) * 4.0f, 0.0f, 1.0f); };
                // The two ramps multiply, so corners fade faster than sides: where both are at a
                // half, a quarter of the alpha is left.
                const float f = ramp((float(x) + 0.5f) / float(w)) * ramp((float(y) + 0.5f) / float(h));
                const uint32_t a = uint32_t(float(art.rgba & 0xFFu) * f + 0.5f);
                image.Set(uint32_t(x), uint32_t(y), (art.rgba & 0xFFFFFF00u) | a);
            }
        break;
    case cat::HudArtKind::Panel:
        // Panel, Box and Outline share one frame and differ in the inside: translucent, solid and
        // empty.
        PaintHudRounded(&image, 0, 0, w, h, std::min(w, h) / 4, 3, 0x10183090u, art.rgba);
        break;
    case cat::HudArtKind::Box: PaintHudRounded(&image, 0, 0, w, h, std::min(w, h) / 4, 3, 0x182040FFu, art.rgba); break;
    case cat::HudArtKind::Outline: PaintHudRounded(&image, 0, 0, w, h, std::min(w, h) / 4, 3, 0, art.rgba); break;
    case cat::HudArtKind::Prime:
        PaintHudTriangle(&image, float(w) * 0.45f, 0.0f, float(w), 0.0f, float(w) * 0.25f, float(h), art.rgba);
        break;
    }
    return image;
}

// The cells are fixed texel rectangles that do not overlap, which matters because buttons are
// written without blending. They reach to 500 across and 476 down, so the sheet's side must not be
// smaller than that.
RgbaImage PaintPadSheet(const FontRaster& raster) {
    RgbaImage sheet(cat::kPadSheetSide, cat::kPadSheetSide, 0xFFFFFF00u);
    // Released buttons are dim, pressed ones lit.
    constexpr uint32_t kFill[2] = {0x20202070u, 0xF0C02CB0u};
    constexpr uint32_t kEdge[2] = {0xFFFFFFB0u, 0xFFFFFFFFu};
    auto button = [&](int x, int y, int w, int h, bool lit) {
        // The frame is drawn two texels inside its cell, so buttons in adjoining cells do not
        // touch.
        PaintHudRounded(&sheet, x + 2, y + 2, w - 4, h - 4, std::min(w, h) / 5, 4, kFill[lit], kEdge[lit]);
    };
    auto label = [&](int x, int y, int w, int h, const char* text, bool lit) {
        // Painted straight onto the sheet, the letters' soft edges would replace the button's
        // pixels and leave gaps in its fill. The mix also raises alpha, so a solid letter is
        // opaque on a translucent button.
        RgbaImage part(uint32_t(w), uint32_t(h), 0xFFFFFF00u);
        PaintHudText(raster, &part, text, text, lit ? 0x201000FFu : 0xFFFFFFFFu);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint32_t c = part.At(uint32_t(i), uint32_t(j));
                if ((c & 0xFF) > 0)
                    sheet.Set(uint32_t(x + i), uint32_t(y + j),
                              HudMix(sheet.At(uint32_t(x + i), uint32_t(y + j)), c | 0xFFu, float(c & 0xFF) / 255.0f));
            }
    };
    auto arrow = [&](int x, int y, int w, int h, bool right, bool lit) {
        button(x, y, w, h, lit);
        // The arrow reaches 0.3 of the cell's height from its centre each way: 37.8 texels in a
        // cell 126 high.
        const float cx = float(x) + float(w) / 2, cy = float(y) + float(h) / 2, r = float(h) * 0.3f;
        const uint32_t ink = lit ? 0x201000FFu : 0xFFFFFFFFu;
        if (right)
            PaintHudTriangle(&sheet, cx - r, cy - r, cx - r, cy + r, cx + r, cy, ink);
        else
            PaintHudTriangle(&sheet, cx + r, cy - r, cx + r, cy + r, cx - r, cy, ink);
    };
    // Left and right: released, pressed.
    arrow(343, 254, 157, 126, false, false);
    arrow(343, 0, 157, 126, false, true);
    arrow(0, 350, 157, 126, true, false);
    arrow(343, 127, 157, 126, true, true);
    // Drive, reverse and the tilt brake: released at x 0, pressed (or the gear shown) at 171.
    const struct {
        int y, h;
        const char* text;
    } pedals[] = {{0, 113, "DRIVE"}, {114, 113, "REVERSE"}, {228, 121, "BRAKE"}};
    for (const auto& p : pedals)
        for (int lit = 0; lit < 2; ++lit) {
            const int x = lit ? 171 : 0;
            button(x, p.y, 170, p.h, lit != 0);
            // The label strip is 40 high and centred, with 18 texels free on both sides: in the
            // 113 high DRIVE cell it starts at row 56 - 20 = 36.
            label(x + 18, p.y + p.h / 2 - 20, 134, 40, p.text, lit != 0);
        }
    // Pause: released at x 168, pressed at 268.
    for (int lit = 0; lit < 2; ++lit) {
        const int x = lit ? 268 : 168;
        button(x, 381, 98, 85, lit != 0);
        const uint32_t ink = lit ? 0x201000FFu : 0xFFFFFFFFu;
        // Two bars 10 wide, at 34 and 54, leave 34 texels on either side of the 98 wide cell.
        sheet.FillRect(x + 34, 381 + 24, 10, 38, ink);
        sheet.FillRect(x + 54, 381 + 24, 10, 38, ink);
    }
    return sheet;
}

// Gathers the sizes of all banks by slot first, then compares the catalogue against them, so an
// art entry need not name its bank.
void ValidateHudArt(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    std::map<int, std::pair<int, int>> textures;
    for (const cat::StageBankEntry& bank : cat::kStageSpriteBanks) {
        auto image = files.find(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + bank.file);
        // A missing bank is not reported by itself here; its art shows up below as slots that no
        // bank holds.
        if (image == files.end()) continue;
        ByteReader r(image->second);
        // The table ends at an address of 0xFFFFFFFF or with the data, and the size is tested
        // first so that no entry is read past the end. Entry 3 lies at byte 48 and is slot
        // firstSlot + 3.
        for (size_t at = 0; at + 16 <= image->second.size() && r.U32(at + 8) != 0xFFFFFFFFu; at += 16)
            textures[bank.firstSlot + int(at / 16)] = {r.U16(at), r.U16(at + 2)};
    }
    for (const cat::HudArt& a : cat::kHudArt) {
        auto t = textures.find(a.slot);
        if (t == textures.end())
            problems->push_back("sprite slot " + std::to_string(a.slot) + ": no bank holds its picture");
        else if (t->second != std::pair<int, int>(a.width, a.height))
            problems->push_back("sprite slot " + std::to_string(a.slot) + ": not " + std::to_string(a.width) + " x " +
                                std::to_string(a.height) + " texels");
    }
}

} // namespace zvkit
