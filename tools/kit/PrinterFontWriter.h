#pragma once
// The printer's glyph tables and font textures. A glyph record is 12 little-endian bytes:
// f32 left edge in texture pixels (negative: no glyph), f32 width in pixels (the pen moves
// by width - 1), i32 texture row 0..10. A table holds 96 records, characters 32..127.
// Rows r = 0..7 span v r/8 .. r/8 + 0.12 of the texture, row 8 v 0 .. 0.495, row 9
// v 0.5 .. 0.995, row 10 v 0.75 .. 0.995 (v from the top).
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"
#include "tools/kit/KitPrinterCatalogue.h"

namespace zvkit {

struct PrinterGlyph {
    float x = -1.0f;
    float width = 1.0f;
    int32_t row = 0;
};

Bytes EncodePrinterGlyph(const PrinterGlyph& glyph);

// Top and bottom pixel rows (bottom exclusive) of texture row r in an image of height h.
void PrinterRowPixels(int row, int height, int* top, int* bottom);

// Rasterises the font's glyphs row by row (white, coverage in alpha) at the largest size up
// to its pixel height where all fit; 96 records in character order. False when none fits.
// An outlined font's glyphs stand in a dark edge inside their cells.
bool PackPrinterFont(const FontRaster& raster, const catalogue::PrinterFontEntry& font, RgbaImage* image,
                     std::vector<PrinterGlyph>* glyphs);

// Lays a dark edge of a pixel round the white glyph in the cell (left, top)-(right, bottom),
// right and bottom exclusive, reading and writing no pixel outside it: the edge's strength is
// the strongest coverage next to each pixel, and the glyph lies over it, white in its own.
void OutlineGlyphCell(RgbaImage* image, int left, int top, int right, int bottom);

// The whole "tables/printer.tbl" from the four fonts' glyphs, in catalogue order.
Bytes BuildPrinterTableFile(const std::vector<std::vector<PrinterGlyph>>& fonts);

// Checks a "tables/printer.tbl" against the catalogue: the table-file frame, four tables of
// 96 records, rows among the font's, glyphs inside the texture, the missing set. Empty when
// it passes.
std::string CheckPrinterTableFile(const Bytes& bytes);

} // namespace zvkit
