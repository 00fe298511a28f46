// The device fonts' glyph tables ("tables/newfont<n>.gly"): read by the game's reader, handed
// to the font manager with a font image that loads, and every text the game measures and
// draws set in them. The first byte picks the table (and so its glyph count) and the font
// slot, the second the spacing, the next two the proportional glyph count and the fixed
// advance; then come the table's bytes (its exact size when the input has them, else the
// whole rest, which the reader refuses) and the text, as UTF-8.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "game/core/FontHelper.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "tests/fuzz/ConsoleMemory.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A 2 x 2 uncompressed 32-bit TGA: the font's image, so that glyphs are drawn.
const uint8_t kImage[] = {0,    0,   2,   0,   0,   0,   0,   0,   0, 0,   0,   0,   2,   0,   2,   0,   32,
                          0x28, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 128, 255, 255, 255, 255};

const std::string& ImagePath() {
    static const std::string path = [] {
        const std::string p = zvfuzz::ScratchFolder() + "/font.tga";
        zvfuzz::WriteInput(p, kImage, sizeof kImage);
        return p;
    }();
    return path;
}

// The glyph counts of the five tables the game reads.
constexpr int kCounts[5] = {161, 160, 63, 207, 241};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zvfuzz::ConsoleInput console;
    static const bool locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)locale;
    if (size < 4) return 0;
    const int table = data[0] % 5;
    const int font = (data[0] / 5) % TevraFontMgr::kFonts;
    const int spacing = int(int8_t(data[1]));
    const int proportional = int(int8_t(data[2]));
    const int advance = int(int8_t(data[3]));
    data += 4;
    size -= 4;
    const size_t tableBytes = size_t(kCounts[table]) * 20;
    const size_t taken = size >= tableBytes ? tableBytes : size;
    const std::vector<uint8_t> bytes(data, data + taken);
    // The font keeps the table: it lives as long as the fonts.
    static TlFontGlyph glyphs[TevraFontMgr::kFonts][241];
    if (!ReadGlyphTable(bytes, kCounts[table], glyphs[font])) {
        ZV_FUZZ_CHECK(bytes.size() != tableBytes);
        return 0;
    }
    tlLoadFont(font, font, ImagePath().c_str(), 512, 256, 1, glyphs[font], kCounts[table]);
    tlSetFontAdvance(font, proportional, advance);

    // The text: what follows the table, and every code the table names.
    const std::string utf8(reinterpret_cast<const char*>(data + taken), size - taken);
    std::vector<wchar_t> text(utf8.size() + 1, L'\0');
    const size_t n = tlMbsToWcs(utf8.c_str(), text.data(), text.size() - 1);
    if (n == size_t(-1)) text[0] = L'\0';
    std::vector<wchar_t> codes;
    for (int i = 0; i < kCounts[table]; ++i)
        if (glyphs[font][i].code != 0) codes.push_back(wchar_t(glyphs[font][i].code));
    codes.push_back(L'\0');
    for (const std::vector<wchar_t>* s : {&text, &codes}) {
        for (float scale : {1.0f, 0.5f, -3.0f}) {
            (void)tlMeasureString(s->data(), font, scale);
            (void)FontHelper::GetTextWidth(s->data(), font, scale);
            tlDrawString(10, 20, s->data(), spacing, font, TlColor{}, 1.0f, scale);
            FontHelper::DrawText(10, 20, s->data(), spacing, font, TlColor{}, 1.0f, scale);
        }
    }
    wchar_t format[32] = L"[%s]";
    tlFormatWideString(format, utf8.c_str(), 32);
    std::vector<char> back(utf8.size() * 4 + 8, 0);
    (void)tlWcsToMbs(back.data(), text.data(), back.size() - 1);
    return 0;
}
