#pragma once
// Up to sixteen bitmap fonts: a texture in slot 0x4000 + n and the caller's glyph table;
// each glyph of a string is queued as one sprite.
#include <cstddef>
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

// One glyph of a font's texture, in texture pixels (y from the top of the image).
struct TlFontGlyph {
    int32_t code;
    int32_t x, y;
    int32_t width, height;
};
static_assert(sizeof(TlFontGlyph) == 20, "TlFontGlyph is a 20-byte record");
static_assert(sizeof(wchar_t) == 4, "strings are 32-bit character codes");

class TevraFontMgr {
public:
    static constexpr int kFonts = 16;

    struct Font {
        int slot = -1;                       // -1 until loaded
        const TlFontGlyph* glyphs = nullptr; // the caller's; must outlive the font
        int glyphCount = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        int proportional = -1; // -1: every glyph advances by its own width
        int fixedAdvance = 0;
    };

    TevraFontMgr() = default;
    TevraFontMgr(const TevraFontMgr&) = delete;
    TevraFontMgr& operator=(const TevraFontMgr&) = delete;

    void LoadFont(int n, int font, const char* path, int width, int height, int hasAlpha, const TlFontGlyph* glyphs,
                  int count);
    void SetAdvance(int font, int count, int advance);
    // heightScale stretches the glyphs' height alone (1: as wide as tall).
    void DrawString(const wchar_t* codes, int spacing, int font, TlColor colour, float x, float y, float depth,
                    float scale, float heightScale = 1.0f);
    int MeasureString(const wchar_t* codes, int font, float scale) const;
    // Replaces the first "%s" of text (maximum wide characters, terminator included) by the
    // multibyte source; the result is cut to fit.
    void FormatWide(wchar_t* text, const char* source, int maximum) const;

    // Null outside 0-15.
    const Font* GetFont(int font) const;

private:
    int FindGlyph(const Font& f, wchar_t code) const;
    int Advance(const Font& f, int index) const;
    void DrawGlyph(const Font& f, const TlFontGlyph& glyph, TlColor colour, float x, float y, float depth, float scale,
                   float heightScale);

    Font fonts_[kFonts];
};

// Published by the graphics manager (null without one).
extern TevraFontMgr* g_tevraFontMgr;

void tlLoadFont(int n, int font, const char* path, int width, int height, int hasAlpha, const TlFontGlyph* glyphs,
                int count);
void tlSetFontAdvance(int font, int count, int advance);
void tlDrawString(int x, int y, const wchar_t* codes, int spacing, int font, TlColor colour, float depth, float scale,
                  float heightScale = 1.0f);
int tlMeasureString(const wchar_t* codes, int font, float scale);
void tlFormatWideString(wchar_t* text, const char* source, int maximum);
size_t tlMbsToWcs(const char* source, wchar_t* destination, size_t maximum);
size_t tlWcsToMbs(char* destination, const wchar_t* source, size_t maximum);
