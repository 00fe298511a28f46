#include "game/core/FontHelper.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/hostlink/AssetMisses.h"

namespace {

// Glyph tables: data of the bundle, one file of the font manager's 20-byte glyph records
// (code, x, y, width, height; 32-bit little-endian) per table under "tables/". A table is
// read whole or not at all: a wrong size leaves its font without glyphs.
struct GlyphTable {
    const char* file;
    int count;
    TlFontGlyph glyphs[241];
    int loaded = 0;
};

GlyphTable g_glyphTable1{"tables/newfont1.gly", 161, {}};
GlyphTable g_glyphTable2{"tables/newfont2.gly", 160, {}};
GlyphTable g_glyphTable3{"tables/newfont3.gly", 63, {}}; // fonts 2 and 3 share it
GlyphTable g_glyphTable11{"tables/newfont11.gly", 207, {}};
GlyphTable g_glyphTable12{"tables/newfont12.gly", 241, {}};

struct FontFace {
    int slot;
    int font;
    int textureRow; // row of the replacement-texture table naming the image
    int width;      // the image's size: the table's rows for the fonts give none
    int height;
    GlyphTable* table;
};

const FontFace kLatinFaces[] = {
    {58, 0, 589, 512, 352, &g_glyphTable1},
    {59, 1, 590, 512, 320, &g_glyphTable2},
    {60, 2, 591, 256, 256, &g_glyphTable3},
    {61, 3, 592, 1, 1, &g_glyphTable3},
};
const FontFace kRussianFaces[] = {
    {68, 10, 599, 512, 1024, &g_glyphTable11},
    {69, 11, 600, 512, 1024, &g_glyphTable12},
};

constexpr int kGlyphRecordBytes = 20;

int32_t ReadLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void LoadGlyphTable(GlyphTable* table) {
    std::vector<uint8_t> bytes;
    table->loaded = 0;
    if (!GameFileReadAll(table->file, &bytes)) { // logged by the open
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Text, std::string("glyph table ") + table->file);
        return;
    }
    if (!ReadGlyphTable(bytes, table->count, table->glyphs)) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Text, std::string("glyph table ") + table->file);
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Glyph table %s: %zu bytes, expected %d glyphs", table->file,
                         bytes.size(), table->count);
        return;
    }
    table->loaded = table->count;
}

void RegisterFace(const FontFace& face) {
    const TlNewTextureInfo* info = tlGetNewTextureInfo(face.textureRow);
    if (info == nullptr) return;
    // The image is read through the resource path, so the game runs from any folder.
    std::string image = Quelm::Base::ToLower(std::string(info->name, strnlen(info->name, sizeof info->name)));
    image = Quelm::Base::NormalizePath(image);
    if (image.rfind("newtexture/", 0) != 0) image = "newtexture/" + image;
    const std::string path = GetResourcePath(image);
    LoadGlyphTable(face.table);
    const int width = info->width != 0 ? info->width : face.width;
    const int height = info->height != 0 ? info->height : face.height;
    tlLoadFont(face.slot, face.font, path.c_str(), width, height, info->hasAlpha, face.table->glyphs,
               face.table->loaded);
}

bool IsRussian() { return GameLanguageIndex == GAME_LANGUAGE_RUS; }

// Russian text is set in the Russian faces: font 1 in font 10, a little smaller; every other
// font in font 11.
void Substitute(int* font, float* scale) {
    if (!IsRussian()) return;
    if (*font == 1) {
        *font = 10;
        *scale *= 0.85f;
    } else {
        *font = 11;
    }
}

} // namespace

bool ReadGlyphTable(const std::vector<uint8_t>& bytes, int count, TlFontGlyph* glyphs) {
    if (count < 0 || bytes.size() != static_cast<size_t>(count) * kGlyphRecordBytes) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * kGlyphRecordBytes;
        glyphs[i] = TlFontGlyph{ReadLe32(p), ReadLe32(p + 4), ReadLe32(p + 8), ReadLe32(p + 12), ReadLe32(p + 16)};
    }
    return true;
}

FontHelper::FontHelper() { RegisterFonts(); }

void FontHelper::RegisterFonts() {
    if (IsRussian()) {
        for (const FontFace& face : kRussianFaces) RegisterFace(face);
        return;
    }
    if (GameLanguageIndex < 0 || GameLanguageIndex > 7) return;
    for (const FontFace& face : kLatinFaces) RegisterFace(face);
    tlSetFontAdvance(2, 0, 25);
}

int FontHelper::GetTextWidth(const wchar_t* text, int font, float scale) {
    Substitute(&font, &scale);
    return tlMeasureString(text, font, scale);
}

void FontHelper::DrawText(int x, int y, const wchar_t* text, int spacing, int font, TlColor colour, float depth,
                          float scale) {
    if (IsRussian()) {
        Substitute(&font, &scale);
        tlDrawString(x, y + 5, text, spacing, font, colour, depth, scale);
        return;
    }
    tlDrawString(x, font == 2 ? y : y + 5, text, spacing, font, colour, depth, scale);
}

void FontHelper::ToWideString(wchar_t* out, const char* text, int length) { tlFormatWideString(out, text, length); }

size_t TextMbsToWcs(const char* source, wchar_t* destination, size_t max) {
    return tlMbsToWcs(source, destination, max);
}

size_t TextWcsToMbs(char* destination, const wchar_t* source, size_t max) {
    return tlWcsToMbs(destination, source, max);
}
