#include "game/world/hud/Printer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/core/ProgramTables.h"
#include "game/core/DeviceProfile.h"
#include "game/core/TableBytes.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/engine/base/Log.h"
#include "game/emulation/memory/ConsoleBytes.h"

const PrinterFontInfo kPrinterFontInfo[kPrinterFonts] = {
    {3, 1.0f / 128.0f, 16.0f, -0.005f},
    {0, 1.0f / 256.0f, 32.0f, 0.0f},
    {113, 1.0f / 1024.0f, 32.0f, 0.0f},
    {118, 1.0f / 128.0f, 16.0f, 0.0f},
};

namespace {
// White corners and depth 10 until a caller sets them, font 0 at scale 1.
PrinterState InitialPrinter() {
    PrinterState p{};
    for (TlColor& c : p.colours) c = 0xFFFFFFFFu;
    p.glyphDepth = 10.0f;
    p.xScale = p.yScale = 1.0f;
    p.uScale = 1.0f / 128.0f;
    p.lineHeight = p.effectiveLineHeight = 16.0f;
    return p;
}
} // namespace

PrinterState g_PrinterState = InitialPrinter();

namespace {

constexpr uint32_t kGlyphRecordSize = 12;

// Until a table is read every character is a missing glyph of width 1: nothing is drawn
// and the pen does not move, so a kit without the tables prints nothing instead of garbage.
FontGlyph g_glyphs[kPrinterFonts][kPrinterGlyphs];

struct RowSpan {
    float top, bottom;
};
RowSpan RowOf(int row) {
    if (row == 8) return {0.0f, 0.495f};
    if (row == 9) return {0.5f, 0.995f};
    if (row == 10) return {0.75f, 0.995f};
    const float top = float(row) / 8.0f;
    return {top, top + 0.12f};
}

void ClearGlyphs() {
    for (auto& font : g_glyphs)
        for (FontGlyph& g : font) g = {-1.0f, 1.0f, 0};
}

const bool g_glyphsCleared = (ClearGlyphs(), true);

using namespace TableBytes;

void DeriveLineHeight() {
    PrinterState& p = g_PrinterState;
    p.effectiveLineHeight = p.lineHeight * p.yScale;
    if (p.halfSize != 0) p.effectiveLineHeight *= 0.5f;
}

// Texture pixels of the slot a font draws from; false while the slot holds no texture.
bool FontTextureSize(int slot, float* width, float* height) {
    const TevraTextureSlot* s = g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->GetSlot(slot) : nullptr;
    const Quelm::RenderCore::Texture* t = s != nullptr ? s->texture : nullptr;
    if (t == nullptr || t->GetWidth() <= 0 || t->GetHeight() <= 0) return false;
    *width = float(t->GetWidth());
    *height = float(t->GetHeight());
    return true;
}

// Keeps the caller's text when it is the line buffer itself, which the print calls empty
// before they print.
std::string Copy(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

} // namespace

bool setPrinterGlyphTables(std::vector<uint8_t> bytes) {
    ClearGlyphs();
    static const ProgramTableSpec kSpecs[kPrinterFonts] = {
        {"PrinterFont0", kPrinterGlyphs, kGlyphRecordSize, 0},
        {"PrinterFont1", kPrinterGlyphs, kGlyphRecordSize, 0},
        {"PrinterFont2", kPrinterGlyphs, kGlyphRecordSize, 0},
        {"PrinterFont3", kPrinterGlyphs, kGlyphRecordSize, 0},
    };
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kSpecs, kPrinterFonts)) {
        for (const std::string& e : file.Errors())
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: %s", kPrinterTableFile, e.c_str());
        return false;
    }
    for (int f = 0; f < kPrinterFonts; ++f) {
        const ProgramTable* t = file.Find(kSpecs[f].tag);
        for (int i = 0; i < kPrinterGlyphs; ++i) {
            const uint8_t* r = t->Row(uint32_t(i));
            FontGlyph g{F32(r), F32(r + 4),
                        int32_t(uint32_t(r[8]) | uint32_t(r[9]) << 8 | uint32_t(r[10]) << 16 | uint32_t(r[11]) << 24)};
            // A record the printer cannot draw is kept as a missing glyph: its texture row
            // must be one of the eleven, its numbers finite and its width not negative.
            if (!std::isfinite(g.x) || !std::isfinite(g.width) || g.width < 0.0f || g.row < 0 ||
                g.row >= kPrinterGlyphRows) {
                Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "%s: font %d glyph %d unusable", kPrinterTableFile, f,
                                 i + 32);
                g = {-1.0f, std::isfinite(g.width) && g.width >= 0.0f ? g.width : 1.0f, 0};
            }
            g_glyphs[f][i] = g;
        }
    }
    return true;
}

bool loadPrinterGlyphTables() {
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(kPrinterTableFile, &bytes)) {
        ClearGlyphs();
        return false;
    }
    return setPrinterGlyphTables(std::move(bytes));
}

const FontGlyph* getPrinterGlyph(int font, int ch) {
    if (font < 0 || font >= kPrinterFonts || ch < 32 || ch > 127) return nullptr;
    return &g_glyphs[font][ch - 32];
}

void initFontPrinter(int halfSize) {
    PrinterState& p = g_PrinterState;
    p.halfSize = halfSize;
    clearPrintBuffer();
    p.xScale = 1.0f;
    p.yScale = 1.0f;
    for (TlColor& c : p.colours) c = 0xFFFFFFFFu;
    p.glyphDepth = 10.0f;
    setFont(0);
    loadPrinterGlyphTables();
}

void setFont(int font) {
    PrinterState& p = g_PrinterState;
    if (font < 0 || font >= kPrinterFonts) font = 0;
    p.font = font;
    p.glyphs = g_glyphs[font];
    p.uScale = kPrinterFontInfo[font].uScale;
    p.lineHeight = kPrinterFontInfo[font].lineHeight;
    DeriveLineHeight();
}

void setFontScale(float xScale, float yScale) {
    g_PrinterState.xScale = xScale;
    g_PrinterState.yScale = yScale;
    DeriveLineHeight();
}

void setPrintPos(float x, float y) {
    g_PrinterState.penX = x;
    g_PrinterState.penY = g_PrinterState.halfSize != 0 ? y * 0.5f : y;
}

void setPrintDepth(float depth) {
    if (depth > 0.0f) g_PrinterState.glyphDepth = 1.0f / depth;
}

void setFontColors(TlColor c0, TlColor c1, TlColor c2, TlColor c3) {
    TlColor* c = g_PrinterState.colours;
    c[0] = c0;
    c[1] = c1;
    c[2] = c2;
    c[3] = c3;
}

void setPrintBackColor(TlColor colour) { g_PrinterState.backColour = colour; }
TlColor getPrintBackColor() { return g_PrinterState.backColour; }

float getTextWidth(const char* text) {
    const PrinterState& p = g_PrinterState;
    float width = 0.0f;
    for (const char* t = text; t != nullptr && *t != 0; ++t) {
        const int ch = static_cast<signed char>(*t);
        if (ch < 32) continue;
        width += (g_glyphs[p.font][ch - 32].width - 1.0f) * p.xScale;
    }
    return width + p.xScale;
}

void clearPrintBuffer() {
    g_PrinterState.cursor = 0;
    g_PrinterState.buffer[0] = 0;
}

// Characters past the 255th are dropped: the buffer never runs over.
void appendPrintChar(char ch) {
    PrinterState& p = g_PrinterState;
    if (p.cursor >= kPrintBufferSize - 1) return;
    p.buffer[p.cursor++] = ch;
    p.buffer[p.cursor] = 0;
}

void appendPrintText(const char* text) {
    for (const char* t = text; t != nullptr && *t != 0; ++t) appendPrintChar(*t);
}

void appendPrintNumber(int32_t value, int digits) {
    PrinterState& p = g_PrinterState;
    // The magnitude in 32 unsigned bits, so the most negative value has one too.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    if (value < 0) appendPrintChar('-');
    int count = 0;
    do {
        p.digits[count++] = char('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0 && count < int(sizeof p.digits));
    for (int pad = count; pad < digits && p.cursor < kPrintBufferSize - 1; ++pad) appendPrintChar('0');
    while (count > 0) appendPrintChar(p.digits[--count]);
}

const char* getPrintBuffer() { return g_PrinterState.buffer; }

void printGlyph(int ch) {
    PrinterState& p = g_PrinterState;
    if (ch < 32 || ch > 127) return;
    const FontGlyph& g = g_glyphs[p.font][ch - 32];
    const float advance = (g.width - 1.0f) * p.xScale;
    if (g.x < 0.0f) {
        p.penX += advance;
        return;
    }
    const PrinterFontInfo& info = kPrinterFontInfo[p.font];
    float texWidth = 0.0f, texHeight = 0.0f;
    if (FontTextureSize(info.textureSlot, &texWidth, &texHeight)) {
        RowSpan row = RowOf(g.row);
        float top = row.top - info.vAdjust;
        if (p.font == 3 && ch == '>') top -= 0.005f;
        if (p.font == 3 && ch == '@') top += 0.005f;
        TlSprite s{};
        s.textureSlot = info.textureSlot;
        s.x = p.penX;
        s.y = p.penY;
        s.depth = p.glyphDepth;
        s.scaleX = g.width * p.xScale / texWidth;
        s.scaleY = p.effectiveLineHeight / texHeight;
        s.u0 = g.x * p.uScale;
        s.u1 = (g.x + g.width) * p.uScale;
        // The sprite layer measures v from the bottom of the image; the rows from its top.
        s.v0 = 1.0f - top;
        s.v1 = 1.0f - row.bottom;
        s.angle = 0;
        s.alpha = 1.0f;
        s.flags = TL_SPRITE_CORNER_COLOURS;
        for (int i = 0; i < 4; ++i) s.cornerColours[i] = p.colours[i];
        tlDrawSprite(&s);
    }
    p.penX += advance;
}

void printText(const char* text) {
    // A line of the printer is a text as the menus' are: the screen checks read it.
    tlProbeBeginText(g_PrinterState.colours[0]);
    std::wstring wide;
    for (const char* t = text; t != nullptr && *t != 0; ++t) {
        if (*t == ' ') tlProbeBlankGlyph();
        printGlyph(static_cast<signed char>(*t));
        wide += wchar_t(static_cast<unsigned char>(*t));
    }
    tlProbeEndText(wide.c_str());
}

void printTextAt(float x, float y, const char* text) {
    const std::string copy = Copy(text);
    clearPrintBuffer();
    setPrintPos(x, y);
    printText(copy.c_str());
}

void printTextCentered(float centreX, float y, const char* text) {
    const std::string copy = Copy(text);
    clearPrintBuffer();
    setPrintPos(centreX - getTextWidth(copy.c_str()) / 2.0f, y);
    printText(copy.c_str());
}

void buildTimeText(int32_t frames) {
    const int32_t minutes = frames / 3600;
    const int32_t rest = frames % 3600;
    const int32_t seconds = rest / 60;
    // (rest mod 60) / 60 x 100 rounded away from zero, in integers so that no float
    // rounding lifts an exact hundredth.
    const int32_t part = rest % 60;
    const int32_t hundredths = part >= 0 ? (part * 5 + 2) / 3 : -((-part * 5 + 2) / 3);
    clearPrintBuffer();
    if (frames >= 3600 || frames <= -3600) {
        appendPrintNumber(minutes, 0);
        appendPrintChar('\'');
    }
    if (rest < 600) appendPrintChar('0');
    appendPrintNumber(seconds, 0);
    appendPrintChar('"');
    if (hundredths <= 9) appendPrintChar('0');
    appendPrintNumber(hundredths < 0 ? 0 : hundredths, 0);
}

void printTimeCentered(float centreX, float y, int32_t frames) {
    buildTimeText(frames);
    printTextCentered(centreX, y, getPrintBuffer());
}

void buildDecimalText(int withUnit, float value) {
    // Only non-negative values are shown; others as 0, and the whole part kept in range.
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 2147483520.0f) value = 2147483520.0f;
    const int32_t whole = int32_t(value);
    const int32_t decimals = int32_t((value - float(whole)) * 100.0f);
    clearPrintBuffer();
    appendPrintNumber(whole, 0);
    appendPrintChar('.');
    if (decimals < 10) appendPrintChar('0');
    appendPrintNumber(decimals, 0);
    if (withUnit != 0) appendPrintText(" m");
}

void printDecimalCentered(float centreX, float y, int withUnit, float value) {
    buildDecimalText(withUnit, value);
    printTextCentered(centreX, y, getPrintBuffer());
}

void printComboCentered(float centreX, float y, int32_t count, int withWord) {
    clearPrintBuffer();
    appendPrintNumber(count, 0);
    if (withWord != 0) appendPrintText(" combo");
    printTextCentered(centreX, y, getPrintBuffer());
}

int getSideMargin() {
    const DeviceProfile& d = GetDeviceProfile();
    // No screen yet (or a nonsense one) has no margin rather than a division by zero.
    if (d.screenHeight <= 0 || d.screenWidth <= 0) return 0;
    return (480 * d.screenWidth / d.screenHeight - 640) / 2;
}
