#pragma once
// The in-race and menu text printer: a pen in the 640 x 480 design space, four bitmap fonts
// whose glyphs are sprites of the texture table, four corner colours, and a bounded line
// buffer that callers assemble texts and numbers in. Also the side margin of wide screens.
// Main thread only; global state in the original's style.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kPrinterFonts = 4;
constexpr int kPrinterGlyphs = 96; // characters 32..127
constexpr int kPrinterGlyphRows = 11;
constexpr size_t kPrintBufferSize = 256; // at most 255 characters and the terminator

struct FontGlyph {
    float x;     // left edge in texture pixels; negative: no glyph for the character
    float width; // pixels; the pen advances by width - 1
    int32_t row; // texture row 0..10
};

struct PrinterFontInfo {
    int32_t textureSlot;
    float uScale; // per texture pixel
    float lineHeight;
    float vAdjust;
};
extern const PrinterFontInfo kPrinterFontInfo[kPrinterFonts];

struct PrinterState {
    int32_t halfSize;
    int32_t font;
    const FontGlyph* glyphs;
    float uScale;
    float lineHeight;
    float yScale;
    float effectiveLineHeight;
    float xScale;
    float penX, penY;
    TlColor colours[4];
    float glyphDepth;
    // The colour driver select hands over for the chosen driver's name (0 until set).
    TlColor backColour;
    char buffer[kPrintBufferSize];
    size_t cursor;
    char digits[10];
};
extern PrinterState g_PrinterState;

// The glyph tables of the four fonts ("tables/printer.tbl", tags "PrinterFont0".."3", 96
// records of {f32 x, f32 width, i32 row}).
inline constexpr const char* kPrinterTableFile = "tables/printer.tbl";
// Reads and checks the table file; on a fault every glyph is missing and advances nothing.
bool loadPrinterGlyphTables();
// The same from bytes already read (tests, tools). False names the fault in the log.
bool setPrinterGlyphTables(std::vector<uint8_t> bytes);
// The glyph record of a font (0..3) and character (32..127), or null.
const FontGlyph* getPrinterGlyph(int font, int ch);

void initFontPrinter(int halfSize);
void setFont(int font);
void setFontScale(float xScale, float yScale);
void setPrintPos(float x, float y);
void setPrintDepth(float depth);
void setFontColors(TlColor c0, TlColor c1, TlColor c2, TlColor c3);
float getTextWidth(const char* text);
// The text colour of the chosen driver: driver select sets it and prints the name in it.
void setPrintBackColor(TlColor colour);
TlColor getPrintBackColor();

void clearPrintBuffer();
void appendPrintChar(char ch);
void appendPrintText(const char* text);
void appendPrintNumber(int32_t value, int digits);
const char* getPrintBuffer();

void printGlyph(int ch);
void printText(const char* text);
void printTextAt(float x, float y, const char* text);
void printTextCentered(float centreX, float y, const char* text);
// The texts of the two centred number prints, built into the line buffer.
void buildTimeText(int32_t frames);
void buildDecimalText(int withUnit, float value);
void printTimeCentered(float centreX, float y, int32_t frames);
void printDecimalCentered(float centreX, float y, int withUnit, float value);
void printComboCentered(float centreX, float y, int32_t count, int withWord);

// Design units beyond the 640-wide area on each side of a wide screen (0 on 4:3).
int getSideMargin();
