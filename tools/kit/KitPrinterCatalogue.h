#pragma once
// The printer's four bitmap fonts in the sample kit: textures of the common sprite bank at
// the slots the printer reads, and their glyph tables in "tables/printer.tbl". The texture
// size follows from each font's u scale (one texture pixel per 1/u), the rows from the
// printer's row table (rows 0..7 are eighths of the texture, 8 and 9 its halves).
#include <cstdint>

namespace zvkit::catalogue {

inline constexpr const char* kPrinterTablePath = "tables/printer.tbl";
inline constexpr int kPrinterGlyphCount = 96; // characters 32..127
inline constexpr uint32_t kPrinterGlyphRecordSize = 12;

struct PrinterFontEntry {
    const char* tag; // the glyph table's tag
    int slot;        // texture slot in the common sprite bank
    uint16_t width, height;
    int firstRow, rowCount; // texture rows the glyphs are laid in
    float pixelHeight;      // the largest glyph size tried
    int topInset;           // pixels between a row's top and its glyphs (font 0's v adjust)
    int spaceAdvance;       // the pen's advance for the space
    const char* missing;    // characters (besides the space and 127) that have no glyph
    // The glyphs stand in a dark edge of a pixel, inside their cells: the printer tints its
    // letters by multiplying the texture, so the edge stays dark in any colour and a caption
    // reads over whatever the race shows behind it (red over the grey road).
    bool outlined;
};

inline constexpr PrinterFontEntry kPrinterFonts[] = {
    {"PrinterFont0", 3, 128, 128, 0, 8, 14.0f, 1, 6, "<>[]\\_`{}", true},
    {"PrinterFont1", 0, 256, 256, 0, 5, 28.0f, 0, 8, "<>[]\\_`{}\"#$%+,:;=", false},
    {"PrinterFont2", 113, 1024, 64, 8, 2, 28.0f, 0, 12, "<>[]\\_`{}", true},
    {"PrinterFont3", 118, 128, 128, 0, 8, 14.0f, 1, 7, "=[]\\_`{}", false},
};

// The common bank ("sprcomm.bin", first slot 0) reaches the highest font slot; its other
// textures are small painted placeholders so that the bank fits its room.
inline constexpr int kCommonBankTextures = 119;
inline constexpr uint16_t kCommonPlaceholderWidth = 32;
inline constexpr uint16_t kCommonPlaceholderHeight = 16;

} // namespace zvkit::catalogue
