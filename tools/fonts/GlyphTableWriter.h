#pragma once
// Writes the game's glyph tables ("tables/newfont<n>.gly" in the data folder): one 20-byte
// record per glyph, five little-endian 32-bit signed words each: character code, left and
// top of the glyph in its font image (pixels, y from the top), width and height. The file
// holds exactly the font's glyph count (161, 160, 63, 207 or 241 records). Used by the
// sample data kit and by the tests, apart from the game's reader.
#include <cstdint>
#include <string>
#include <vector>

namespace zvtools {

struct GlyphRecord {
    int32_t code;
    int32_t left, top;
    int32_t width, height;
};

inline std::string WriteGlyphTable(const std::vector<GlyphRecord>& glyphs) {
    std::string bytes;
    bytes.reserve(glyphs.size() * 20);
    const auto put = [&bytes](int32_t value) {
        const uint32_t v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    for (const GlyphRecord& g : glyphs) {
        put(g.code);
        put(g.left);
        put(g.top);
        put(g.width);
        put(g.height);
    }
    return bytes;
}

} // namespace zvtools
