/*
 * Turns wide strings into sprites cut from font images. LoadFont ties a font to a texture slot and
 * a borrowed glyph table, SetAdvance picks its spacing rule, and DrawString and MeasureString then
 * walk a string through the same FindGlyph and Advance lookups. A quad takes its size from the
 * texture slot, so DrawGlyph rewrites that size per glyph and the slot no longer holds the image
 * size once text is drawn. The entry points that need the manager do nothing, or measure 0, while
 * g_tevraFontMgr is null.
 */
#include "game/emulation/graphics/TevraFontMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/engine/base/MemoryFile.h"
#include "game/engine/base/Path.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/hostlink/AssetMisses.h"

TevraFontMgr* g_tevraFontMgr = nullptr;

namespace {

// Anchor 9 (left, vertically centred), the per-corner colours and bit 12, as the console's
// font code set them.
constexpr uint32_t kGlyphFlags = 0x21009u;

using namespace TevraDraw;

} // namespace

const TevraFontMgr::Font* TevraFontMgr::GetFont(int font) const {
    return font >= 0 && font < kFonts ? &fonts_[font] : nullptr;
}

void TevraFontMgr::LoadFont(int n, int font, const char* path, int width, int height, int hasAlpha,
                            const TlFontGlyph* glyphs, int count) {
    // The table and metrics are stored before the image is looked at, so a repeated call refreshes
    // them even when the slot already has its texture. The advance rule goes back to proportional
    // as well, so SetAdvance has to follow LoadFont.
    if (font < 0 || font >= kFonts) return;
    const int slotIndex = kTevraExtraTextureSlotBase + n;
    TevraTextureSlot* slot = n >= 0 ? SlotOf(slotIndex) : nullptr;
    if (slot == nullptr) return;
    Font& f = fonts_[font];
    f.glyphs = glyphs;
    // A null table or a negative count becomes 0 glyphs, which keeps FindGlyph from ever reading a
    // null table.
    f.glyphCount = glyphs != nullptr && count > 0 ? count : 0;
    f.textureWidth = width;
    f.textureHeight = height;
    f.proportional = -1;
    if (slot->texture != nullptr) return;

    auto* texture = new Quelm::RenderCore::Texture();
    slot->texture = texture;
    if (path == nullptr) return;
    Quelm::Base::MemoryFile file;
    if (file.Load(Quelm::Base::NormalizePath(path)) != 1 || file.GetData() == nullptr || file.GetSize() == 0) return;
    // An image the device cannot decode leaves the font unloaded, as an unreadable one does.
    if (!texture->CreateFromFileData(Quelm::RenderCore::kTexture2D, file.GetData(), static_cast<int>(file.GetSize()), 2,
                                     1, 512))
        return;
    slot->width = width;
    slot->height = height;
    slot->hasAlpha = static_cast<uint8_t>(hasAlpha);
    // Set last, so a font whose image failed to load keeps the slot number it had before, -1 on a
    // first load.
    f.slot = slotIndex;
}

// count is a position in the glyph table, not a character code. With count 10 and advance 24,
// glyphs 0 to 9 move the pen by their own width and glyph 10 onwards by 24; count -1 makes the
// whole table proportional again.
void TevraFontMgr::SetAdvance(int font, int count, int advance) {
    if (font < 0 || font >= kFonts) return;
    fonts_[font].proportional = count;
    fonts_[font].fixedAdvance = advance;
}

// A linear search in table order, so the first of two entries with the same code wins. The result
// is an index rather than a pointer because Advance compares it with the proportional count.
int TevraFontMgr::FindGlyph(const Font& f, wchar_t code) const {
    for (int i = 0; i < f.glyphCount; ++i)
        if (f.glyphs[i].code == static_cast<int32_t>(code)) return i;
    return -1;
}

int TevraFontMgr::Advance(const Font& f, int index) const {
    return f.proportional == -1 || index < f.proportional ? f.glyphs[index].width : f.fixedAdvance;
}

void TevraFontMgr::DrawGlyph(const Font& f, const TlFontGlyph& glyph, TlColor colour, float x, float y, float depth,
                             float scale, float heightScale) {
    TevraTextureSlot* slot = SlotOf(f.slot);
    if (slot == nullptr) return;
    // The quad takes its size from the slot, so the slot takes the glyph's.
    slot->width = glyph.width;
    slot->height = glyph.height;
    // Kept apart from the slot's size, which now describes the glyph: texture coordinates must be
    // divided by the size of the whole image.
    const float tw = static_cast<float>(f.textureWidth), th = static_cast<float>(f.textureHeight);
    TlSprite s{};
    s.textureSlot = f.slot;
    s.x = x;
    s.y = y;
    s.depth = 1.0f / depth;
    s.scaleX = scale;
    s.scaleY = scale * heightScale;
    s.u0 = static_cast<float>(glyph.x) / tw;
    // The table counts y down from the top, while v runs up. In a 256 pixel high image a glyph at
    // y 32 with height 32 gets v0 = 0.875 and v1 = 0.75.
    s.v0 = 1.0f - static_cast<float>(glyph.y) / th;
    // The far edges in 64 bits: a glyph table is data, and its sums need not fit an int.
    s.u1 = static_cast<float>(int64_t{glyph.x} + glyph.width) / tw;
    s.v1 = 1.0f - static_cast<float>(int64_t{glyph.y} + glyph.height) / th;
    s.angle = 0;
    s.alpha = 1.0f;
    s.reserved = -1;
    s.flags = kGlyphFlags;
    for (int i = 0; i < 4; ++i) {
        s.cornerColours[i] = colour;
        s.cornerOffsets[i] = 0;
    }
    tlDrawSprite(&s);
}

void TevraFontMgr::DrawString(const wchar_t* codes, int spacing, int font, TlColor colour, float x, float y,
                              float depth, float scale, float heightScale) {
    if (codes == nullptr || font < 0 || font >= kFonts) return;
    const Font& f = fonts_[font];
    tlProbeBeginText(colour);
    // The loop moves codes forward, so the start is kept for the probe's closing call.
    const wchar_t* text = codes;
    for (; *codes != 0; ++codes) {
        const int i = FindGlyph(f, *codes);
        // A code without a glyph is reported and skipped; it leaves x where it was, so the next
        // glyph takes its place.
        if (i < 0) {
            char id[48];
            std::snprintf(id, sizeof id, "font %d glyph U+%04X", font, static_cast<unsigned>(*codes));
            zv::assets::NoteAssetMiss(zv::assets::AssetKind::Text, id);
            continue;
        }
        // The id is formatted only while assets are being watched, which spares ordinary drawing
        // the work for each glyph.
        if (zv::assets::WatchingAssets()) {
            char id[48];
            std::snprintf(id, sizeof id, "font %d glyph U+%04X", font, static_cast<unsigned>(*codes));
            zv::assets::NoteAssetFound(zv::assets::AssetKind::Text, id);
        }
        if (*codes == L' ') tlProbeBlankGlyph();
        DrawGlyph(f, f.glyphs[i], colour, x, y, depth, scale, heightScale);
        // Only the glyph's advance is scaled; spacing is added as it is. A width of 20 at scale
        // 0.5 with spacing 2 moves x by 12.
        x += static_cast<float>(Advance(f, i)) * scale + static_cast<float>(spacing);
    }
    tlProbeEndText(text);
}

// Adds up the advances DrawString would use, but takes no spacing, so a caller drawing with
// spacing must add it. Codes without a glyph count as nothing, and the scaled sum is truncated:
// widths 10 and 11 at scale 0.5 give 10.
int TevraFontMgr::MeasureString(const wchar_t* codes, int font, float scale) const {
    if (codes == nullptr || font < 0 || font >= kFonts) return 0;
    const Font& f = fonts_[font];
    int64_t sum = 0;
    for (; *codes != 0; ++codes) {
        const int i = FindGlyph(f, *codes);
        if (i >= 0) sum += Advance(f, i);
    }
    const float width = static_cast<float>(sum) * scale;
    // Held inside int before the truncation, which would otherwise be undefined.
    if (!(width > -2147483648.0f)) return width != width ? 0 : INT32_MIN;
    // The limit is 2 to the power 31 because a float cannot hold INT32_MAX exactly.
    if (width >= 2147483648.0f) return INT32_MAX;
    return static_cast<int>(width);
}

void TevraFontMgr::FormatWide(wchar_t* text, const char* source, int maximum) const {
    if (text == nullptr || maximum <= 0) return;
    const size_t room = static_cast<size_t>(maximum);
    std::vector<wchar_t> wide(room, L'\0');
    if (source != nullptr) {
        const size_t n = std::mbstowcs(wide.data(), source, room - 1);
        // A source that is not valid multibyte text converts to an empty string, so the "%s" is
        // still removed.
        wide[n == static_cast<size_t>(-1) ? 0 : std::min(n, room - 1)] = L'\0';
    }
    const size_t length = wcsnlen(text, room);
    if (length == room) return; // no terminator within the buffer: not a text to edit
    const std::wstring current(text, length);
    const size_t at = current.find(L"%s");
    if (at == std::wstring::npos) return;
    std::wstring result = current.substr(0, at) + wide.data() + current.substr(at + 2);
    // One place is held back for the terminator copied below. With maximum 8, "HP %s!" and "1234"
    // make the eight characters "HP 1234!", which are cut to "HP 1234".
    if (result.size() > room - 1) result.resize(room - 1);
    std::wmemcpy(text, result.c_str(), result.size() + 1);
}

// ---------------------------------------------------------------- entry points

void tlLoadFont(int n, int font, const char* path, int width, int height, int hasAlpha, const TlFontGlyph* glyphs,
                int count) {
    if (g_tevraFontMgr != nullptr) g_tevraFontMgr->LoadFont(n, font, path, width, height, hasAlpha, glyphs, count);
}

void tlSetFontAdvance(int font, int count, int advance) {
    if (g_tevraFontMgr != nullptr) g_tevraFontMgr->SetAdvance(font, count, advance);
}

void tlDrawString(int x, int y, const wchar_t* codes, int spacing, int font, TlColor colour, float depth, float scale,
                  float heightScale) {
    if (g_tevraFontMgr != nullptr)
        g_tevraFontMgr->DrawString(codes, spacing, font, colour, static_cast<float>(x), static_cast<float>(y), depth,
                                   scale, heightScale);
}

int tlMeasureString(const wchar_t* codes, int font, float scale) {
    return g_tevraFontMgr != nullptr ? g_tevraFontMgr->MeasureString(codes, font, scale) : 0;
}

void tlFormatWideString(wchar_t* text, const char* source, int maximum) {
    if (g_tevraFontMgr != nullptr) g_tevraFontMgr->FormatWide(text, source, maximum);
}

size_t tlMbsToWcs(const char* source, wchar_t* destination, size_t maximum) {
    // A null source gives the same result as a failed conversion, so callers need a single test.
    if (source == nullptr) return static_cast<size_t>(-1);
    return std::mbstowcs(destination, source, maximum);
}

// maximum counts bytes here, not characters, and no terminator is written when the converted text
// fills them.
size_t tlWcsToMbs(char* destination, const wchar_t* source, size_t maximum) {
    if (source == nullptr) return static_cast<size_t>(-1);
    return std::wcstombs(destination, source, maximum);
}
