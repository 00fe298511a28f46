#pragma once
// The game's text fonts: registers the bitmap font faces of the game language with the
// emulation layer's font manager, and measures and draws text with the per-language font
// substitutions (Russian has faces of its own).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

struct TlFontGlyph;

class FontHelper {
public:
    // Registers the fonts of the current game language.
    FontHelper();
    ~FontHelper() = default;
    FontHelper(const FontHelper&) = delete;
    FontHelper& operator=(const FontHelper&) = delete;

    static void RegisterFonts();
    static int GetTextWidth(const wchar_t* text, int font, float scale);
    static void DrawText(int x, int y, const wchar_t* text, int spacing, int font, TlColor colour, float depth,
                         float scale);
    // Replaces the first "%s" of out (length wide characters with the terminator) by text.
    static void ToWideString(wchar_t* out, const char* text, int length);
};

// A glyph table file's bytes ("tables/newfont<n>.gly"): exactly count 20-byte records of
// code, x, y, width and height (32-bit little-endian) into glyphs; false, with nothing
// written, for a file of any other size.
bool ReadGlyphTable(const std::vector<uint8_t>& bytes, int count, TlFontGlyph* glyphs);

size_t TextMbsToWcs(const char* source, wchar_t* destination, size_t max);
size_t TextWcsToMbs(char* destination, const wchar_t* source, size_t max);
