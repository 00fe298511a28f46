/*
 * Packs a font's characters 32 to 127 into one texture, and writes and checks the table that says
 * where each glyph stands. PackPrinterFont measures and places the glyphs at falling sizes, and
 * draws only once a size fits. Its glyph lists then go to BuildPrinterTableFile, and
 * CheckPrinterTableFile reads the resulting bytes back against the same catalogue. Packer and
 * checker share one test for missing characters, so they agree on which glyphs must be absent.
 */
#include "tools/kit/PrinterFontWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/kit/TableFileWriter.h"

namespace zvkit {

namespace cat = catalogue;

namespace {

// Space and 127 count as missing in every font, on top of the font's own list.
bool IsMissing(const cat::PrinterFontEntry& font, int ch) {
    return ch == ' ' || ch == 127 || std::strchr(font.missing, ch) != nullptr;
}

// The negative x marks the absence. The pen moves by width - 1, so the extra 1 here makes it move
// by exactly spaceAdvance.
PrinterGlyph MissingGlyph(const cat::PrinterFontEntry& font) { return {-1.0f, float(font.spaceAdvance + 1), 0}; }

// The seconds mark is printed between a clock's seconds and tenths, where the tenths' picture
// begins just past its ink: its cell ends at its ink and the pixel of edge round it, not at
// the face's wider advance, so that the next picture does not reach over its empty part.
int CellWidth(const FontRaster& raster, int ch, float size) {
    const std::u32string text(1, char32_t(ch));
    // One more than the measured advance, because the pen moves by width - 1.
    const int advance = raster.Measure(text, size) + 1;
    if (ch != '"') return advance;
    // Starts fully transparent, so a nonzero alpha afterwards is ink. The 8 spare pixels each way
    // leave room for ink that reaches past the advance.
    RgbaImage scratch(uint32_t(advance + 8), uint32_t(raster.LineHeight(size) + 8), 0xFFFFFF00);
    raster.Draw(&scratch, 0, 0, text, size, 0xFFFFFFFF);
    int right = -1;
    for (uint32_t y = 0; y < scratch.height; ++y)
        for (uint32_t x = 0; x < scratch.width; ++x)
            if ((scratch.At(x, y) & 0xFF) != 0) right = std::max(right, int(x));
    // With the last ink column at 5 the cell is 7 wide: columns 0 to 5 and one for the edge. It
    // never grows past the advance, and a glyph without ink keeps the advance.
    return right < 0 ? advance : std::min(advance, right + 2);
}

float F32(const Bytes& b, size_t at) {
    const uint32_t bits = Le32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

void OutlineGlyphCell(RgbaImage* image, int left, int top, int right, int bottom) {
    // Clamped to the image, so a cell that hangs over a border is cut and one wholly outside does
    // nothing.
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, int(image->width)), bottom = std::min(bottom, int(image->height));
    if (left >= right || top >= bottom) return;
    const int w = right - left, h = bottom - top;
    // A copy of the alpha is needed because the loop below overwrites it while neighbouring pixels
    // still have to read the old coverage.
    std::vector<uint8_t> cover(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cover[size_t(y) * size_t(w) + size_t(x)] =
                image->pixels[((size_t(top + y) * image->width) + size_t(left + x)) * 4 + 3];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The edge is as strong as the strongest letter pixel next to it; the letter lies
            // over it, white in its coverage.
            uint32_t edge = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    edge = std::max<uint32_t>(edge, cover[size_t(ny) * size_t(w) + size_t(nx)]);
                }
            const uint32_t c = cover[size_t(y) * size_t(w) + size_t(x)];
            // The letter laid over its edge, rounded to nearest. Coverage 100 with edge 200 gives
            // 100 + (200 * 155 + 127) / 255 = 222, and the grey below becomes (25500 + 111) / 222
            // = 115.
            const uint32_t a = c + (edge * (255 - c) + 127) / 255;
            uint8_t* p = &image->pixels[((size_t(top + y) * image->width) + size_t(left + x)) * 4];
            // Where nothing covers the pixel it stays transparent white, which also avoids a
            // division by zero.
            const uint8_t grey = a == 0 ? 255 : uint8_t((c * 255 + a / 2) / a);
            p[0] = p[1] = p[2] = grey;
            p[3] = uint8_t(a);
        }
}

Bytes EncodePrinterGlyph(const PrinterGlyph& glyph) {
    // This order puts the fields at bytes 0, 4 and 8, where CheckPrinterTableFile reads them.
    return zvtools::TableFileWriter::Record().F32(glyph.x).F32(glyph.width).I32(glyph.row).bytes();
}

void PrinterRowPixels(int row, int height, int* top, int* bottom) {
    double t, b;
    if (row == 8) {
        t = 0.0;
        b = 0.495;
    } else if (row == 9) {
        t = 0.5;
        b = 0.995;
    } else if (row == 10) {
        t = 0.75;
        b = 0.995;
    } else {
        // The span of 0.12 is a little less than an eighth, which leaves a gap between rows. At
        // height 256, row 1 runs from 32 to 62.72; rounding inward gives pixels 32 to 61, and row
        // 2 starts at 64.
        t = row / 8.0;
        b = t + 0.12;
    }
    *top = int(std::ceil(t * height));
    *bottom = int(std::floor(b * height));
}

bool PackPrinterFont(const FontRaster& raster, const cat::PrinterFontEntry& font, RgbaImage* image,
                     std::vector<PrinterGlyph>* glyphs) {
    int top0 = 0, bottom0 = 0;
    PrinterRowPixels(font.firstRow, font.height, &top0, &bottom0);
    // The height a line may take, measured on the font's first row. At height 256, row 0 has 30
    // pixels, so an inset of 2 leaves 28.
    const int span = bottom0 - top0 - font.topInset;
    // Sizes fall by one pixel, so the first that fits is the largest tried. The outputs are
    // written only after a full fit, so a false return leaves both untouched.
    for (float size = font.pixelHeight; size >= 6.0f; size -= 1.0f) {
        // The glyphs of one line must stand inside a row, below its inset.
        if (raster.LineHeight(size) > span) continue;
        std::vector<PrinterGlyph> out;
        std::vector<std::pair<int, int>> at; // pixel left and row top of each drawn glyph
        int row = font.firstRow, x = 0;
        bool fits = true;
        for (int ch = 32; ch < 32 + cat::kPrinterGlyphCount; ++ch) {
            if (IsMissing(font, ch)) {
                out.push_back(MissingGlyph(font));
                // Missing characters get an entry too, so index i means character 32 + i in both
                // lists.
                at.emplace_back(-1, -1);
                continue;
            }
            const int cell = CellWidth(raster, ch, size);
            // A cell may end exactly at the right edge. At width 256, a cell of 10 fits at x = 246
            // but wraps at 247.
            if (x + cell > font.width) {
                x = 0;
                ++row;
            }
            if (row >= font.firstRow + font.rowCount) {
                fits = false;
                break;
            }
            int top = 0, bottom = 0;
            PrinterRowPixels(row, font.height, &top, &bottom);
            out.push_back({float(x), float(cell), row});
            // The inset moves only the drawn ink; the record keeps just the row number.
            at.emplace_back(x, top + font.topInset);
            x += cell;
        }
        if (!fits) continue;
        *image = RgbaImage(font.width, font.height, 0xFFFFFF00);
        for (int i = 0; i < cat::kPrinterGlyphCount; ++i) {
            if (at[size_t(i)].first < 0) continue;
            raster.Draw(image, at[size_t(i)].first, at[size_t(i)].second, std::u32string(1, char32_t(32 + i)), size,
                        0xFFFFFFFF);
        }
        // Each glyph's edge stays inside its own cell (the texture part the printer draws
        // for it), so no glyph's edge shows in its neighbour's.
        if (font.outlined)
            for (int i = 0; i < cat::kPrinterGlyphCount; ++i) {
                if (at[size_t(i)].first < 0) continue;
                int rowTop = 0, rowBottom = 0;
                PrinterRowPixels(out[size_t(i)].row, font.height, &rowTop, &rowBottom);
                // The cell begins at the row's top, not below the inset, so the edge above a
                // letter can use the inset's pixels.
                OutlineGlyphCell(image, at[size_t(i)].first, rowTop, at[size_t(i)].first + int(out[size_t(i)].width),
                                 rowBottom);
            }
        *glyphs = std::move(out);
        return true;
    }
    return false;
}

Bytes BuildPrinterTableFile(const std::vector<std::vector<PrinterGlyph>>& fonts) {
    zvtools::TableFileWriter tables;
    // Fonts pair with catalogue entries by position. Lists beyond the catalogue are ignored, and
    // with too few the checker reports the first absent tag.
    for (size_t f = 0; f < fonts.size() && f < std::size(cat::kPrinterFonts); ++f) {
        tables.Begin(cat::kPrinterFonts[f].tag, cat::kPrinterGlyphRecordSize);
        for (const PrinterGlyph& g : fonts[f]) tables.Row(EncodePrinterGlyph(g));
    }
    return tables.Build();
}

std::string CheckPrinterTableFile(const Bytes& b) {
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || Le32(b, 4) != 1) return "not a table file";
    // Held in 64 bits so that a huge count cannot wrap the size sum below.
    const uint64_t count = Le32(b, 8);
    if (16 + count * 48 > b.size()) return "table directory runs past the end";
    for (const cat::PrinterFontEntry& font : cat::kPrinterFonts) {
        bool found = false;
        for (uint64_t i = 0; i < count && !found; ++i) {
            const size_t e = size_t(16 + i * 48);
            // Comparing the length as well as the bytes keeps a longer tag with the same beginning
            // from matching; strnlen stops at the 32-byte field.
            if (strnlen(reinterpret_cast<const char*>(&b[e]), 32) != std::strlen(font.tag) ||
                std::memcmp(&b[e], font.tag, std::strlen(font.tag)) != 0)
                continue;
            // Ends the search, so only the first table with this tag is checked.
            found = true;
            const uint64_t rows = Le32(b, e + 32), size = Le32(b, e + 36), offset = Le32(b, e + 40);
            if (rows != uint64_t(cat::kPrinterGlyphCount) || size != cat::kPrinterGlyphRecordSize)
                return std::string(font.tag) + ": not 96 records of 12 bytes";
            // The records must start after the directory and end within the file, which keeps the
            // reads below in range.
            if (offset < 16 + count * 48 || offset + rows * size > b.size())
                return std::string(font.tag) + ": records outside the file";
            for (int ch = 32; ch < 32 + cat::kPrinterGlyphCount; ++ch) {
                const size_t r = size_t(offset) + size_t(ch - 32) * 12;
                const float x = F32(b, r), width = F32(b, r + 4);
                const int32_t row = int32_t(Le32(b, r + 8));
                const std::string where = std::string(font.tag) + " character " + std::to_string(ch);
                // Finiteness is tested explicitly because a NaN would slip through the
                // comparisons. A width of at least 1 keeps the pen from moving backwards.
                if (!std::isfinite(x) || !std::isfinite(width) || width < 1.0f) return where + ": bad numbers";
                if ((x < 0.0f) != IsMissing(font, ch)) return where + ": glyph presence differs from the font's set";
                // The row and right edge of a missing glyph do not matter.
                if (x < 0.0f) continue;
                if (row < font.firstRow || row >= font.firstRow + font.rowCount)
                    return where + ": row outside the font's";
                if (x + width > float(font.width)) return where + ": runs past the texture's right edge";
            }
        }
        if (!found) return std::string(font.tag) + " missing";
    }
    return {};
}

} // namespace zvkit
