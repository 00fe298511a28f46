// The text printer: number and time texts as tables (zero, negatives, the most negative
// int, widths past the digit scratch), the bounded line buffer, glyph sprites with their
// texture windows and the pen, missing glyphs, damaged glyph tables, the fade record and
// the side margin of wide screens.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "game/core/DeviceProfile.h"
#include "game/core/GameState.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/ScreenFade.h"
#include "tests/game/world/hud/HudFixture.h"
#include "tools/kit/TableFileWriter.h"

namespace {

using hudtest::GlyphTables;
using hudtest::HudFixture;

std::string Number(int32_t value, int digits) {
    clearPrintBuffer();
    appendPrintNumber(value, digits);
    return getPrintBuffer();
}

TEST(PrinterText, NumbersAsTheBufferHoldsThem) {
    const struct {
        int32_t value;
        int digits;
        const char* text;
    } cases[] = {
        {-5, 3, "-005"},
        {1234, 2, "1234"},
        {0, 0, "0"},
        {0, 3, "000"},
        {7, 12, "000000000007"}, // padding wider than the ten-digit scratch
        {INT_MAX, 0, "2147483647"},
        {INT_MIN, 0, "-2147483648"},
        {INT_MIN, 11, "-02147483648"},
        {-1, -4, "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Number(c.value, c.digits), c.text) << c.value << " / " << c.digits;
}

TEST(PrinterText, TimesAndDecimals) {
    const struct {
        int32_t frames;
        const char* text;
    } times[] = {
        {125, "02\"09"}, {3725, "1'02\"09"}, {59, "00\"99"},
        {0, "00\"00"},   {3600, "1'00\"00"}, {36000, "10'00\"00"},
        {600, "10\"00"}, {-30, "00\"00"},    {INT_MAX, "596523'14\"12"},
    };
    for (const auto& c : times) {
        buildTimeText(c.frames);
        EXPECT_STREQ(getPrintBuffer(), c.text) << c.frames;
    }
    const struct {
        float value;
        int unit;
        const char* text;
    } decimals[] = {
        {150.0f, 1, "150.00 m"}, {3.25f, 0, "3.25"},          {0.05f, 1, "0.05 m"},
        {-2.0f, 0, "0.00"},      {1e30f, 0, "2147483520.00"},
    };
    for (const auto& c : decimals) {
        buildDecimalText(c.unit, c.value);
        EXPECT_STREQ(getPrintBuffer(), c.text) << c.value;
    }
}

TEST(PrinterText, TheLineBufferStopsAt255Characters) {
    clearPrintBuffer();
    const std::string longText(300, 'x');
    appendPrintText(longText.c_str());
    EXPECT_EQ(std::strlen(getPrintBuffer()), 255u);
    appendPrintChar('y');
    appendPrintNumber(INT_MIN, 40);
    EXPECT_EQ(std::strlen(getPrintBuffer()), 255u);
    EXPECT_EQ(getPrintBuffer()[254], 'x');
    clearPrintBuffer();
    EXPECT_STREQ(getPrintBuffer(), "");
}

class PrinterDraw : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        LoadTexture(3, 128, 128);   // font 0
        LoadTexture(0, 256, 256);   // font 1
        LoadTexture(113, 1024, 64); // font 2
        LoadTexture(118, 128, 128); // font 3
        initFontPrinter(0);         // no table file here: every glyph missing until installed
        ASSERT_TRUE(GlyphTables()
                        .Set(0, 'A', 10, 9, 2)
                        .Set(0, 'B', 20, 5, 7)
                        .Set(2, 'A', 100, 20, 9)
                        .Set(3, '>', 0, 8, 1)
                        .Set(3, '@', 8, 8, 1)
                        .Install());
        setFont(0);
        ClearSprites();
    }
    void TearDown() override {
        setPrinterGlyphTables({});
        HudFixture::TearDown();
    }
};

TEST_F(PrinterDraw, AGlyphIsOneSpriteOfItsTextureWindow) {
    setFontColors(0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u);
    setPrintDepth(4.0f);
    setFontScale(2.0f, 1.5f);
    printTextAt(100, 50, "AB");
    auto s = Sprites();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].slot, 3);
    // 9 pixels wide at x scale 2, one line of 16 x 1.5 high, at the pen.
    EXPECT_FLOAT_EQ(s[0].c[0].x, 100.0f);
    EXPECT_FLOAT_EQ(s[0].c[0].y, 50.0f);
    EXPECT_FLOAT_EQ(s[0].c[3].x, 118.0f);
    EXPECT_FLOAT_EQ(s[0].c[3].y, 74.0f);
    EXPECT_FLOAT_EQ(s[0].c[0].u, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(s[0].c[3].u, 19.0f / 128.0f);
    // Row 2 from the top, font 0's tops 0.005 lower.
    EXPECT_FLOAT_EQ(s[0].c[0].v, 0.25f + 0.005f);
    EXPECT_FLOAT_EQ(s[0].c[3].v, 0.25f + 0.12f);
    EXPECT_EQ(s[0].c[0].colour, 0xFF000001u);
    EXPECT_EQ(s[0].c[1].colour, 0xFF000002u);
    EXPECT_FLOAT_EQ(s[0].depth, 0.25f / 502.0f);
    // The pen moved on by (9 - 1) x 2; glyphs overlap by one pixel.
    EXPECT_FLOAT_EQ(s[1].c[0].x, 116.0f);
    EXPECT_FLOAT_EQ(s[1].c[0].v, 0.875f + 0.005f);
    EXPECT_FLOAT_EQ(g_PrinterState.penX, 116.0f + 8.0f);
}

TEST_F(PrinterDraw, FontRowsAndTheirExceptions) {
    setFont(2);
    printTextAt(0, 0, "A");
    setFont(3);
    printTextAt(0, 0, ">@");
    auto s = Sprites();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].slot, 113);
    EXPECT_FLOAT_EQ(s[0].c[0].v, 0.5f);
    EXPECT_FLOAT_EQ(s[0].c[3].v, 0.995f);
    EXPECT_FLOAT_EQ(s[0].c[0].u, 100.0f / 1024.0f);
    EXPECT_FLOAT_EQ(s[0].c[3].y, 32.0f) << "font 2's line is 32 high";
    EXPECT_NEAR(s[1].c[0].v, 0.125f - 0.005f, 1e-6) << "font 3's greater-than sits higher";
    EXPECT_NEAR(s[2].c[0].v, 0.125f + 0.005f, 1e-6) << "and its at-sign lower";
}

TEST_F(PrinterDraw, MissingGlyphsAndOtherBytesMoveThePenOrNothing) {
    setPrintPos(10, 10);
    printText("<\x01\x80 A");
    auto s = Sprites();
    ASSERT_EQ(s.size(), 1u) << "only A has a glyph";
    // '<' and ' ' advance 6 each; the control byte and the byte above 127 do nothing.
    EXPECT_FLOAT_EQ(s[0].c[0].x, 22.0f);
    // An empty text measures one x scale and prints nothing.
    setFontScale(3.0f, 1.0f);
    EXPECT_FLOAT_EQ(getTextWidth(""), 3.0f);
    EXPECT_FLOAT_EQ(getTextWidth("AB"), (8.0f + 4.0f) * 3.0f + 3.0f);
    EXPECT_FLOAT_EQ(getTextWidth("A\x80\x05"), 8.0f * 3.0f + 3.0f);
    // A font past 3 is font 0; a depth of 0 or less keeps the glyph depth.
    setFont(7);
    EXPECT_EQ(g_PrinterState.font, 0);
    setPrintDepth(0.0f);
    setPrintDepth(-2.0f);
    EXPECT_FLOAT_EQ(g_PrinterState.glyphDepth, 10.0f);
}

TEST_F(PrinterDraw, CentringPrintsTheLineBufferItself) {
    clearPrintBuffer();
    appendPrintText("AA");
    printTextCentered(320, 0, getPrintBuffer());
    auto s = Sprites();
    ASSERT_EQ(s.size(), 2u) << "the text survives the buffer being emptied";
    EXPECT_FLOAT_EQ(s[0].c[0].x, 320.0f - (8.0f + 8.0f + 1.0f) / 2.0f);
}

TEST_F(PrinterDraw, DamagedGlyphTablesPrintNothingAndReadNothingOutside) {
    // A row outside the eleven, a NaN width: those glyphs are missing, the rest kept.
    GlyphTables t;
    t.Set(0, 'A', 10, 9, 11).Set(0, 'B', 20, std::nanf(""), 1).Set(0, 'C', 30, 9, 3);
    EXPECT_TRUE(t.Install());
    setFont(0);
    printTextAt(0, 0, "ABC");
    auto s = Sprites();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FLOAT_EQ(s[0].c[0].u, 30.0f / 128.0f);

    // A table file missing a font, a short table or no file at all: nothing is drawn.
    zvtools::TableFileWriter w;
    w.Begin("PrinterFont0", 12);
    for (int i = 0; i < 95; ++i) w.Row(zvkit::EncodePrinterGlyph({0, 9, 0}));
    EXPECT_FALSE(setPrinterGlyphTables(w.Build()));
    EXPECT_FALSE(setPrinterGlyphTables({'Z', 'V'}));
    ClearSprites();
    printTextAt(0, 0, "ABC");
    EXPECT_TRUE(Sprites().empty());
    EXPECT_FLOAT_EQ(g_PrinterState.penX, 0.0f);
    EXPECT_EQ(getPrinterGlyph(0, 128), nullptr);
    EXPECT_EQ(getPrinterGlyph(4, 'A'), nullptr);
}

TEST_F(PrinterDraw, ASlotWithoutTextureDrawsNothingButAdvances) {
    tlReleaseTexture(3);
    printTextAt(0, 0, "A");
    EXPECT_TRUE(Sprites().empty());
    EXPECT_FLOAT_EQ(g_PrinterState.penX, 8.0f);
}

TEST(ScreenFade, LevelColourStateAndQuads) {
    g_FadeState.state = 0;
    startFade();
    setFadeLevel(0.5f);
    EXPECT_EQ(g_FadeState.state, 1) << "0.5 keeps the state";
    setFadeLevel(1.5f);
    EXPECT_FLOAT_EQ(g_FadeState.level, 1.0f);
    EXPECT_EQ(g_FadeState.state, -1);
    g_FadeState.state = 0;
    setFadeLevel(-1.0f);
    EXPECT_EQ(g_FadeState.state, 0) << "an idle fade stays idle";
    EXPECT_FLOAT_EQ(g_FadeState.level, 0.0f);
    startFade();
    stopFade();
    EXPECT_EQ(g_FadeState.state, -1);
    stopFade();
    EXPECT_EQ(g_FadeState.state, -1);

    setFadeColor(0.9f, 0.8f, 2.0f);
    EXPECT_EQ(g_FadeState.packedColour, (229u << 16) | (204u << 8) | 255u);
    EXPECT_FLOAT_EQ(g_FadeState.b, 1.0f);

    const FadeState saved = g_FadeState;
    const int32_t kind = display_kind;
    display_kind = 2;
    adjustFadeQuads(1);
    EXPECT_FLOAT_EQ(g_FadeState.quads[0][1].x, 160.0f * 1.066f);
    EXPECT_FLOAT_EQ(g_FadeState.quads[0][1].depth, 5.0f);
    EXPECT_FLOAT_EQ(g_FadeState.quads[1][3].x, 512.0f * 1.066f);
    EXPECT_FLOAT_EQ(g_FadeState.quads[2][2].y, 480.0f);
    EXPECT_FLOAT_EQ(g_FadeState.quads[0][2].v, 0.9375f);
    g_FadeState = saved;
    display_kind = 0;
    adjustFadeQuads(0);
    EXPECT_FLOAT_EQ(g_FadeState.quads[1][3].x, 512.0f) << "other display kinds leave the quads";
    display_kind = kind;
    g_FadeState = saved;
}

TEST(SideMargin, ByScreenShape) {
    const struct {
        int width, height, margin;
    } cases[] = {
        {640, 480, 0}, {1024, 768, 0}, {1136, 640, 106}, {2436, 1125, 199}, {960, 640, 40}, {0, 0, 0}, {800, 0, 0},
    };
    for (const auto& c : cases) {
        SetScreenSize(c.width, c.height);
        EXPECT_EQ(getSideMargin(), c.margin) << c.width << " x " << c.height;
    }
    SetScreenSize(0, 0);
}

} // namespace
