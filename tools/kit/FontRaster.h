#pragma once
// Glyphs rasterised from a TrueType font of a Debian package (stb_truetype): text painted
// into pictures (so a placeholder shows its name and id on screen), and font images packed
// with their glyph tables.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/afs/AfsWriter.h"
#include "tools/fonts/GlyphTableWriter.h"
#include "tools/kit/ImageFiles.h"

namespace zvkit {

class FontRaster {
public:
    bool Load(const std::string& ttfPath);
    bool Loaded() const { return !ttf_.empty(); }

    // Paints UTF-32 text with its top-left corner at (x, y), pixelHeight tall, blending
    // the colour (0xRRGGBBAA) by the glyphs' coverage. Returns the width drawn.
    int Draw(RgbaImage* image, int x, int y, const std::u32string& text, float pixelHeight, uint32_t rgba) const;
    int Measure(const std::u32string& text, float pixelHeight) const;
    // The pixels Draw(x, y, ...) may cover (inclusive corners), from the glyphs' boxes
    // alone, without rasterising them. False when no glyph has any.
    bool CoverBox(int x, int y, const std::u32string& text, float pixelHeight, int* left, int* top, int* right,
                  int* bottom) const;
    // Pixels from the top of a line drawn by Draw to the bottom of its lowest glyph.
    int LineHeight(float pixelHeight) const;

    // Packs the glyphs of codes into a width x height image (white, coverage in alpha) at
    // the largest pixel height up to maxPixelHeight where all fit; one record per code in
    // the order given. False when not even the smallest size fits. fixedCell > 0: every glyph
    // is a cell that wide with its letter in the middle (a face drawn at a fixed advance).
    bool PackFont(const std::vector<char32_t>& codes, uint32_t width, uint32_t height, float maxPixelHeight,
                  RgbaImage* image, std::vector<zvtools::GlyphRecord>* glyphs, float* pixelHeight,
                  int fixedCell = 0) const;

private:
    std::vector<uint8_t> ttf_;
    struct Info;
    std::shared_ptr<Info> info_;
};

std::u32string Utf32(const std::string& ascii);

} // namespace zvkit
