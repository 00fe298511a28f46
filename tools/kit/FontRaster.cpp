/*
 * Turns text into pixels of an RgbaImage, and lays a set of glyphs out on one sheet with a record
 * of each cell. Load has to succeed first: the drawing and measuring methods work from the font
 * state it sets up and return 0 or false without it. Draw and CoverBox place glyphs alike, with
 * the baseline the rounded ascent below the top and a fractional pen that moves by each advance.
 * PackFont tests sizes by arithmetic alone and paints through Draw once a size fits.
 */
#include "tools/kit/FontRaster.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

// Keeps the stb type out of the header: a shared_ptr can be declared on an incomplete type, as its
// deleter is fixed where the object is made.
struct FontRaster::Info {
    stbtt_fontinfo font;
};

// Widens char by char without decoding UTF-8, so the input must be plain ASCII.
std::u32string Utf32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

bool FontRaster::Load(const std::string& ttfPath) {
    Bytes bytes;
    if (!ReadFileBytes(ttfPath, &bytes) || bytes.empty()) return false;
    auto info = std::make_shared<Info>();
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    // The font info points into these bytes instead of copying them, so they move into the member
    // before stbtt_InitFont runs and must stay unchanged while info_ is in use.
    ttf_ = std::move(bytes);
    if (offset < 0 || !stbtt_InitFont(&info->font, ttf_.data(), offset)) {
        ttf_.clear();
        return false;
    }
    info_ = info;
    return true;
}

namespace {

// Coverage scales the colour's own alpha, with 127 added so that the division rounds to nearest:
// alpha 255 at coverage 128 gives a = 128. The old colour is weighted by 255 - a whatever its own
// alpha, so the hidden colour of a transparent pixel shows through at soft edges.
void Blend(RgbaImage* image, int x, int y, uint32_t rgba, uint8_t coverage) {
    if (x < 0 || y < 0 || uint32_t(x) >= image->width || uint32_t(y) >= image->height || coverage == 0) return;
    uint8_t* p = &image->pixels[(size_t(y) * image->width + size_t(x)) * 4];
    const uint32_t a = ((rgba & 0xFF) * coverage + 127) / 255;
    for (int c = 0; c < 3; ++c) {
        const uint32_t src = (rgba >> (24 - 8 * c)) & 0xFF;
        p[c] = uint8_t((src * a + p[c] * (255 - a) + 127) / 255);
    }
    p[3] = uint8_t(a + (p[3] * (255 - a) + 127) / 255);
}

} // namespace

int FontRaster::Measure(const std::u32string& text, float pixelHeight) const {
    if (!info_) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixelHeight);
    float x = 0;
    for (char32_t c : text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_->font, int(c), &advance, &bearing);
        x += advance * scale;
    }
    // The sum is rounded up once, at the end; rounding per glyph would widen long text: three
    // advances of 5.4 give 17, not 18.
    return int(std::ceil(x));
}

bool FontRaster::CoverBox(int x, int y, const std::u32string& text, float pixelHeight, int* left, int* top, int* right,
                          int* bottom) const {
    if (!info_) return false;
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    const int baseline = y + int(std::lround(ascent * scale));
    float pen = float(x);
    bool any = false;
    for (char32_t c : text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_->font, int(c), &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info_->font, int(c), scale, scale, &x0, &y0, &x1, &y1);
        // A space has an empty box: it moves the pen but must not stretch the result. With no
        // inked glyph the outputs stay unwritten.
        if (x1 > x0 && y1 > y0) {
            const int l = int(std::lround(pen)) + x0, t = baseline + y0;
            // The right and bottom edges of stb's box are exclusive, hence the -1: pen 10.4 with
            // x0 = 1 and x1 = 7 covers columns 11 to 16.
            const int r = l + (x1 - x0) - 1, b = t + (y1 - y0) - 1;
            *left = any ? std::min(*left, l) : l;
            *top = any ? std::min(*top, t) : t;
            *right = any ? std::max(*right, r) : r;
            *bottom = any ? std::max(*bottom, b) : b;
            any = true;
        }
        pen += advance * scale;
    }
    return any;
}

int FontRaster::LineHeight(float pixelHeight) const {
    if (!info_) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    // The ascent is rounded as Draw rounds its baseline; the descent, negative in font units, is
    // rounded up: 18.6 and -5.2 pixels give 19 + 6 = 25.
    return int(std::lround(ascent * scale)) + int(std::ceil(-descent * scale));
}

int FontRaster::Draw(RgbaImage* image, int x, int y, const std::u32string& text, float pixelHeight,
                     uint32_t rgba) const {
    if (!info_) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
    const int baseline = y + int(std::lround(ascent * scale));
    float pen = float(x);
    for (char32_t c : text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_->font, int(c), &advance, &bearing);
        int w = 0, h = 0, xo = 0, yo = 0;
        // A horizontal scale of 0 tells stb to use the vertical one. A blank glyph comes back with
        // no width or height, so the loops below do nothing.
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&info_->font, 0, scale, int(c), &w, &h, &xo, &yo);
        // The glyph snaps to a whole pixel while the pen keeps its fraction, so rounding errors do
        // not add up along the line.
        const int left = int(std::lround(pen)) + xo;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) Blend(image, left + i, baseline + yo + j, rgba, bitmap[j * w + i]);
        stbtt_FreeBitmap(bitmap, nullptr);
        pen += advance * scale;
    }
    return int(std::ceil(pen)) - x;
}

bool FontRaster::PackFont(const std::vector<char32_t>& codes, uint32_t width, uint32_t height, float maxPixelHeight,
                          RgbaImage* image, std::vector<zvtools::GlyphRecord>* glyphs, float* pixelHeight,
                          int fixedCell) const {
    if (!info_) return false;
    // Steps down a pixel at a time and gives up below 4: a start of 6.5 tries 6.5, 5.5 and 4.5.
    // The outputs are written only once a size fits.
    for (float size = maxPixelHeight; size >= 4.0f; size -= 1.0f) {
        const float scale = stbtt_ScaleForPixelHeight(&info_->font, size);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
        const int lineHeight = int(std::ceil((ascent - descent) * scale)) + 1;
        // Shelf packing in the order given: one row of cells after another, with an empty
        // gutter round each cell, because a glyph scaled on screen is sampled with bilinear
        // filtering and would otherwise pick up the edge of its neighbour (an 'I' showed a
        // dot of the glyph below it). Text drawn smaller than its sheet reads the first
        // mipmap level, where the gutter is half as wide, so it takes four texels.
        constexpr int kGutter = 4;
        std::vector<zvtools::GlyphRecord> records;
        std::vector<int> insets; // where each letter starts in its cell
        int x = 0, y = 0;
        bool fits = true;
        for (char32_t c : codes) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_->font, int(c), &advance, &bearing);
            // An advance of 9.3 pixels takes 11: rounded up, plus one spare column.
            const int own = std::max(1, int(std::ceil(advance * scale)) + 1);
            // At a fixed advance a narrow letter drawn at its cell's left leaves its gap on one
            // side only, and a word falls apart at it ("DI RECTOR"): the letter is centred.
            if (fixedCell > 0 && own > fixedCell) {
                fits = false;
                break;
            }
            const int cell = fixedCell > 0 ? fixedCell : own;
            // A fixed cell of 20 with an own width of 11 insets the letter by 4; without a fixed
            // cell the inset is 0.
            insets.push_back((cell - own) / 2);
            if (x + cell > int(width)) {
                x = 0;
                y += lineHeight + kGutter;
            }
            // The width test catches a cell wider than the sheet, which a new row cannot help.
            if (y + lineHeight > int(height) || cell > int(width)) {
                fits = false;
                break;
            }
            records.push_back({int32_t(c), x, y, cell, lineHeight});
            x += cell + kGutter;
        }
        if (!fits) continue;
        *image = RgbaImage(width, height, 0xFFFFFF00);
        // records and insets run in step here, since a size that fits has pushed one of each per
        // code.
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            // White glyphs: the colour comes from the text colour at draw time.
            Draw(image, r.left + insets[i], r.top, std::u32string(1, char32_t(r.code)), size, 0xFFFFFFFF);
        }
        *glyphs = std::move(records);
        *pixelHeight = size;
        return true;
    }
    return false;
}

} // namespace zvkit
