// Bitmap fonts against a recording device, with a hand-built glyph table: loading into slot
// 0x4000 + n, the glyph sprites and the pen, proportional and fixed advances, measuring,
// unknown codes, fonts and slots outside their ranges, an unreadable image, and the wide
// string helpers. Also the background, fog and debug-print entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlFog.h"
#include "game/emulation/graphics/tlPrint.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"

using namespace Quelm::RenderCore;
using layertest::Draw;

namespace {

// A 64 x 32 texture: A (10 wide), B (12), C (8) on the top row, D (6) below.
const TlFontGlyph kGlyphs[] = {
    {'A', 0, 0, 10, 16},
    {'B', 10, 0, 12, 16},
    {'C', 22, 0, 8, 16},
    {'D', 0, 16, 6, 16},
};
// This number goes to tlLoadFont, which adds it to the base of the extra texture slots, so the
// font's texture lands in slot 0x4000 + 3 = 0x4003. The other tests load into the neighbouring
// numbers to stay clear of it.
constexpr int kFontSlotN = 3;
constexpr int kFontSlot = kTevraExtraTextureSlotBase + kFontSlotN;

class FontTest : public layertest::LayerFixture {
protected:
    // The base fixture comes up first. The image file must exist because loading reads it from
    // disk, but its bytes need not be a real PNG: the recording device logs the create call
    // without decoding them.
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        imagePath = testing::TempDir() + "zv_font_test.png";
        std::ofstream(imagePath, std::ios::binary) << "not decoded by the recording device";
    }
    void TearDown() override {
        std::remove(imagePath.c_str());
        layertest::LayerFixture::TearDown();
    }
    // The font keeps the pointer to the glyph table and does not copy it, so a table passed here
    // has to outlive the font; kGlyphs does, having static storage. The ASSERT leaves this helper
    // alone, so a test that calls it runs on after a failed load.
    void LoadFont(int font = 1) {
        tlLoadFont(kFontSlotN, font, imagePath.c_str(), 64, 32, 1, kGlyphs, 4);
        ASSERT_EQ(g_tevraFontMgr->GetFont(font)->slot, kFontSlot);
    }
    // An entry is one sprite quad, and its pointer addresses four vertices: [0] is the top left
    // corner and [3] the bottom right. The pointers lead to the manager's own queue, so take a
    // fresh list after clearing or drawing.
    std::vector<const TevraSpriteVertex*> Queued() const {
        std::vector<const TevraSpriteVertex*> out;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) out.push_back(g_tevraSpriteMgr->GetEntry(i));
        return out;
    }

    std::string imagePath;
};

TEST_F(FontTest, LoadingPlacesTheImageInItsSlot) {
    LoadFont();
    const TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(kFontSlot);
    ASSERT_NE(slot->texture, nullptr);
    EXPECT_TRUE(slot->texture->IsCreated());
    EXPECT_EQ(slot->width, 64);
    EXPECT_EQ(slot->height, 32);
    EXPECT_EQ(slot->hasAlpha, 1);
    EXPECT_EQ(device->Count("CreateTextureFromFileData"), 1);
    // The flag keeps the loop honest: without it, a log holding no create call would skip the
    // argument checks and still pass.
    bool found = false;
    for (const auto& c : device->Calls()) {
        if (c.name != "CreateTextureFromFileData") continue;
        {
            EXPECT_EQ(c.args.substr(0, 2), "1,") << c.args;                  // 2D
            EXPECT_NE(c.args.find(",2,1,512"), std::string::npos) << c.args; // format 2, 1 level, flags 512
            found = true;
        }
    }
    EXPECT_TRUE(found);
    const TevraFontMgr::Font* f = g_tevraFontMgr->GetFont(1);
    EXPECT_EQ(f->glyphs, kGlyphs);
    EXPECT_EQ(f->glyphCount, 4);
    EXPECT_EQ(f->proportional, -1);

    // A second font into the filled slot takes its glyphs but keeps its slot unset; the same
    // font loaded again keeps the slot it has.
    tlLoadFont(kFontSlotN, 2, imagePath.c_str(), 64, 32, 1, kGlyphs, 2);
    // Slot -1 marks a font that has no texture, and such a font draws nothing. Font 2 still gets
    // its glyph count of 2, so the table is stored even when the slot is refused.
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->slot, -1);
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->glyphCount, 2);
    tlLoadFont(kFontSlotN, 1, imagePath.c_str(), 64, 32, 1, kGlyphs, 3);
    EXPECT_EQ(g_tevraFontMgr->GetFont(1)->slot, kFontSlot);
    // Still one create call after three loads: neither the second font nor the reload of font 1
    // decoded the image again.
    EXPECT_EQ(device->Count("CreateTextureFromFileData"), 1);
}

TEST_F(FontTest, GlyphsAreSpritesAndThePenAdvancesByWidthTimesScalePlusSpacing) {
    LoadFont();
    tlDrawString(100, 50, L"ABC", 2, 1, 0xFF336699u, 4.0f, 1.0f);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 3u);
    // Pen at 100, then 100 + 10 + 2, then 112 + 12 + 2 = 126.
    const float pens[3] = {100.0f, 112.0f, 126.0f};
    for (int i = 0; i < 3; ++i) {
        const TevraSpriteVertex* v = q[size_t(i)];
        const TlFontGlyph& g = kGlyphs[i];
        EXPECT_EQ(v[0].textureSlot, kFontSlot);
        EXPECT_EQ(v[0].flags, 0x21009u);
        // Anchor 9: the glyph's left edge at the pen, centred on y.
        EXPECT_FLOAT_EQ(v[0].x, pens[i]);
        EXPECT_FLOAT_EQ(v[3].x, pens[i] + float(g.width));
        EXPECT_FLOAT_EQ(v[0].y, 50.0f - 8.0f);
        EXPECT_FLOAT_EQ(v[3].y, 50.0f + 8.0f);
        // Depth 1 / 4.
        EXPECT_FLOAT_EQ(v[0].depth, 0.25f / 502.0f);
        // The glyph rectangle, v counted from the top of the image.
        EXPECT_FLOAT_EQ(v[0].u, float(g.x) / 64.0f);
        EXPECT_FLOAT_EQ(v[3].u, float(g.x + g.width) / 64.0f);
        EXPECT_FLOAT_EQ(v[0].v, float(g.y) / 32.0f);
        EXPECT_FLOAT_EQ(v[3].v, float(g.y + g.height) / 32.0f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k].colour, 0xFF336699u);
            EXPECT_EQ(v[k].offset, 0u);
        }
    }
    // The slot was given the last glyph's size for its quad.
    EXPECT_EQ(g_tevraTextureMgr->GetSlot(kFontSlot)->width, 8);
    EXPECT_EQ(g_tevraTextureMgr->GetSlot(kFontSlot)->height, 16);
}

// The sum 0x7FFFFFF0 + 0x20 is 0x80000010, one bit too large for an int. Wrapped, it would turn
// negative and give u near -33554432; in 64 bits it gives +33554432, so the sign alone tells the
// two apart. The table is static because the font holds on to its pointer.
TEST_F(FontTest, AGlyphWhoseFarEdgeOverflowsAnIntIsDrawnWithItsEdgeInSixtyFourBits) {
    // From a damaged glyph table: x + width and y + height lie past the int range.
    static const TlFontGlyph kFar[] = {{'Z', 0x7FFFFFF0, 0x7FFFFFF0, 0x20, 0x40}};
    tlLoadFont(kFontSlotN, 2, imagePath.c_str(), 64, 32, 1, kFar, 1);
    tlDrawString(0, 0, L"Z", 0, 2, 0xFFFFFFFFu, 1.0f, 1.0f);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0][3].u, float(int64_t{0x7FFFFFF0} + 0x20) / 64.0f);
    EXPECT_FLOAT_EQ(q[0][3].v, float(int64_t{0x7FFFFFF0} + 0x40) / 32.0f);
}

// Measuring and drawing must agree on the advances, so the same table checks both. They differ in
// rounding: the measured width is cut to an int, while the pens keep their fractions.
TEST_F(FontTest, MeasuringAndAdvances) {
    LoadFont();
    struct Case {
        const char* name;
        const wchar_t* text;
        float scale;
        int proportional; // -1: not set
        int advance;
        int width;
        std::vector<float> pens; // of the glyphs drawn with spacing 0
    };
    // At scale 0.3, ABC gives 3 + 3.6 + 2.4 = 9; cutting each glyph first would give 3 + 3 + 2 =
    // 8, so the truncation belongs to the sum. "Fixed from index 1" means the index in the glyph
    // table, not the place in the string: the last A of ABCA is glyph 0 and keeps its own 10,
    // making 10 + 25 + 25 + 10 = 70, where counting by position would make 85.
    const std::vector<Case> cases = {
        {"own widths", L"AB", 1.0f, -1, 0, 22, {0, 10}},
        {"scaled, truncated", L"AB", 1.5f, -1, 0, 33, {0, 15}},
        {"scaled down", L"ABC", 0.3f, -1, 0, 9, {0, 3, 6.6f}},
        {"unknown codes skipped", L"A?B\u00e9", 1.0f, -1, 0, 22, {0, 10}},
        {"fixed from index 1", L"ABCA", 1.0f, 1, 25, 70, {0, 10, 35, 60}},
        {"all fixed", L"AD", 1.0f, 0, 7, 14, {0, 7}},
        {"empty", L"", 1.0f, -1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        if (c.proportional >= 0) {
            tlSetFontAdvance(1, c.proportional, c.advance);
        } else {
            // The advance setting belongs to the font and outlasts a case, so a case without one
            // has to put it back to -1. Otherwise the last row would inherit the fixed advance of
            // 7 from the row before it.
            tlSetFontAdvance(1, -1, 0);
        }
        EXPECT_EQ(tlMeasureString(c.text, 1, c.scale), c.width) << c.name;
        // Sprites pile up until they are cleared or flushed, so the queue is emptied here to leave
        // this case's glyphs alone in it. The measuring call before it queues nothing that is
        // checked.
        tlClearSprites(0, 0);
        tlDrawString(0, 100, c.text, 0, 1, 0xFFFFFFFFu, 1.0f, c.scale);
        const auto q = Queued();
        ASSERT_EQ(q.size(), c.pens.size()) << c.name;
        for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i][0].x, c.pens[i], 1e-5f) << c.name << " " << i;
    }
    EXPECT_EQ(tlMeasureString(nullptr, 1, 1.0f), 0);
}

TEST_F(FontTest, FontsSlotsAndStringsOutOfRangeDoNothing) {
    LoadFont();
    // Both ends of the font range are tried, with 16 as the first number too high. All four entry
    // points have to refuse the number by themselves, as none of them reports an error.
    for (int font : {-1, 16, 1000}) {
        tlLoadFont(kFontSlotN + 1, font, imagePath.c_str(), 64, 32, 1, kGlyphs, 4);
        tlSetFontAdvance(font, 0, 5);
        tlDrawString(0, 0, L"A", 0, font, 0, 1.0f, 1.0f);
        EXPECT_EQ(tlMeasureString(L"A", font, 1.0f), 0);
    }
    // The slot number was valid, so the empty slot shows that a bad font number stops the load
    // before a texture is made.
    EXPECT_EQ(g_tevraTextureMgr->GetSlot(kFontSlot + 1)->texture, nullptr);
    // Slot numbers whose 0x4000 + n is not a texture slot.
    for (int n : {-1, 0x400, 0x7FFFFFF}) {
        tlLoadFont(n, 4, imagePath.c_str(), 64, 32, 1, kGlyphs, 4);
        EXPECT_EQ(g_tevraFontMgr->GetFont(4)->slot, -1) << n;
    }
    // A font never loaded, a null string, a negative glyph count.
    tlDrawString(0, 0, L"A", 0, 9, 0, 1.0f, 1.0f);
    tlDrawString(0, 0, nullptr, 0, 1, 0, 1.0f, 1.0f);
    // The count of -4 is stored as 0, so the glyph search in the draw that follows has nothing to
    // walk through, even though the table pointer is good.
    tlLoadFont(kFontSlotN + 2, 5, imagePath.c_str(), 64, 32, 1, kGlyphs, -4);
    EXPECT_EQ(g_tevraFontMgr->GetFont(5)->glyphCount, 0);
    tlDrawString(0, 0, L"A", 0, 5, 0, 1.0f, 1.0f);
    // One check at the end covers all the draws above, since any glyph queued by them would still
    // be counted.
    EXPECT_EQ(tlGetSpriteCount(), 0);
}

TEST_F(FontTest, AnUnreadableOrUndecodableImageLeavesTheFontUnloaded) {
    tlLoadFont(kFontSlotN, 1, (testing::TempDir() + "zv_no_such_font.png").c_str(), 64, 32, 1, kGlyphs, 4);
    const TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(kFontSlot);
    ASSERT_NE(slot->texture, nullptr); // an empty texture object stays in the slot
    EXPECT_FALSE(slot->texture->IsCreated());
    // The slot holding a texture object is not enough for the font to count as loaded; the texture
    // must also have been created. With -1 kept in the font, the draw below queues nothing.
    EXPECT_EQ(g_tevraFontMgr->GetFont(1)->slot, -1);
    tlDrawString(0, 0, L"A", 0, 1, 0, 1.0f, 1.0f);
    EXPECT_EQ(tlGetSpriteCount(), 0);

    // This time the file can be read and the device refuses to create the texture. The switch goes
    // back off right after the load so that later creates work as usual.
    device->failCreates = true;
    tlLoadFont(kFontSlotN + 1, 2, imagePath.c_str(), 64, 32, 1, kGlyphs, 4);
    device->failCreates = false;
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->slot, -1);
    // Width 0 rather than 64 shows that the size is written to the slot only once the texture
    // exists.
    EXPECT_EQ(g_tevraTextureMgr->GetSlot(kFontSlot + 1)->width, 0);
}

TEST_F(FontTest, WideStrings) {
    struct Case {
        const char* name;
        const wchar_t* text;
        const char* source;
        int maximum;
        const wchar_t* want;
    };
    // The maximum counts characters including the terminator: with 12, "Score 12345" has 11
    // characters and the zero takes the last place; with 4, three letters remain. A null source
    // counts as an empty string.
    const Case cases[] = {
        {"replaced", L"Score %s!", "42", 32, L"Score 42!"},
        {"first only", L"%s and %s", "x", 32, L"x and %s"},
        {"no %s", L"Plain", "42", 32, L"Plain"},
        {"cut to fit", L"Score %s!", "123456789", 12, L"Score 12345"},
        {"long source", L"%s", "abcdefgh", 4, L"abc"},
        {"null source", L"[%s]", nullptr, 32, L"[]"},
    };
    for (const auto& c : cases) {
        // The buffer is larger than any maximum in the table, so a cut result comes from the
        // maximum and not from the array's end. Copying at most 63 characters leaves the last zero
        // in place.
        wchar_t buffer[64] = {};
        std::wcsncpy(buffer, c.text, 63);
        tlFormatWideString(buffer, c.source, c.maximum);
        EXPECT_EQ(std::wstring(buffer), std::wstring(c.want)) << c.name;
    }
    // A text without a terminator inside the maximum is left alone.
    wchar_t full[4] = {L'%', L's', L'%', L's'};
    tlFormatWideString(full, "x", 4);
    EXPECT_EQ(full[0], L'%');

    wchar_t wide[8] = {};
    // The counts returned leave out the terminator, as with the standard mbstowcs and wcstombs,
    // and the failure value for a null source is theirs too.
    EXPECT_EQ(tlMbsToWcs("abc", wide, 8), 3u);
    EXPECT_EQ(std::wstring(wide), L"abc");
    char narrow[8] = {};
    EXPECT_EQ(tlWcsToMbs(narrow, L"xyz", 8), 3u);
    EXPECT_STREQ(narrow, "xyz");
    EXPECT_EQ(tlMbsToWcs(nullptr, wide, 8), static_cast<size_t>(-1));
}

using BackgroundTest = layertest::LayerFixture;

TEST_F(BackgroundTest, EqualColoursClearAndDifferentOnesDrawTheGradient) {
    // The colour is given with alpha 0, yet the clear below uses 0xFF123456: the alpha is forced
    // to opaque.
    tlSetBackColor(0x00123456u, 0x00123456u, 0x00123456u);
    tlDrawBackground();
    ASSERT_EQ(device->Count("Clear"), 1);
    for (const auto& c : device->Calls()) {
        if (c.name == "Clear") {
            EXPECT_EQ(c.args, "7,4279383126,1,0"); // 0xFF123456, depth 1, stencil 0
        }
    }
    EXPECT_TRUE(device->draws.empty());

    // First top left, second top right, third along the bottom.
    tlSetBackColor(0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u);
    tlDrawBackground();
    // The count covers the whole test, so 1 means that the gradient added no clear to the one made
    // before.
    EXPECT_EQ(device->Count("Clear"), 1);
    ASSERT_EQ(device->draws.size(), 1u);
    const Draw& d = device->draws[0];
    EXPECT_EQ(d.program, TEVRA_PROG_UI);
    EXPECT_EQ(d.vertexFormat, TEVRA_VF_BACKGROUND);
    EXPECT_EQ(d.primitiveType, int(PrimitiveType::TriangleStrip));
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.texture, nullptr);
    // With depth test and depth writes off, the quad covers the screen and leaves the depth buffer
    // as it was, so it cannot hide what is drawn later in the frame.
    EXPECT_EQ(d.State(RenderState::ZEnable), 0);
    EXPECT_EQ(d.State(RenderState::ZWriteEnable), 0);
    EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 0);
    EXPECT_EQ(d.State(RenderState::StencilEnable), 0);
    EXPECT_EQ(d.State(RenderState::CullMode), 0);
    const auto v = d.As<TevraBackgroundVertex>();
    ASSERT_EQ(v.size(), 4u);
    // The strip runs top left, bottom left, top right, bottom right on a 640 x 480 screen. That is
    // why the third colour appears twice in the list below, at places 1 and 3.
    const float xs[4] = {0, 0, 640, 640}, ys[4] = {0, 480, 0, 480};
    const TlColor cs[4] = {0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, xs[i]);
        EXPECT_FLOAT_EQ(v[size_t(i)].y, ys[i]);
        EXPECT_FLOAT_EQ(v[size_t(i)].z, 1.0f);
        EXPECT_FLOAT_EQ(v[size_t(i)].w, 1.0f);
        EXPECT_EQ(v[size_t(i)].colour, cs[i]);
    }
    // The depth test was 0 during the draw and is 1 again afterwards, so the background does not
    // leak its states into the next pass.
    EXPECT_EQ(device->State(int(RenderState::ZEnable)), 1);
}

TEST_F(BackgroundTest, FogIsStoredAndDebugPrintShowsNothing) {
    // The three colour setters end in the one colour that GetFogColor returns. Here x is red, 0x33
    // / 255 = 0.2, and y is green; the alpha of 0 in the two later calls does not stop them from
    // taking effect.
    tlSetFogColor(0xFF336699u);
    EXPECT_FLOAT_EQ(render->GetFogColor().x, 0x33 / 255.0f);
    tlSetFogColorA(0x00FF0000u);
    EXPECT_FLOAT_EQ(render->GetFogColor().x, 1.0f);
    tlSetFogColorB(0x0000FF00u);
    EXPECT_FLOAT_EQ(render->GetFogColor().y, 1.0f);
    EXPECT_EQ(tlSetFogDensity(0.25f), 1);
    EXPECT_FLOAT_EQ(render->GetFogDensity()[0], 1.0f);
    EXPECT_FLOAT_EQ(render->GetFogDensity()[1], 0.25f);
    EXPECT_EQ(tlSetFogMode(0x807F), 0x807F);

    int area = 0;
    EXPECT_EQ(tlInitPrint(&area, 16), &area);
    EXPECT_EQ(tlSetPrintArea(&area), &area);
    EXPECT_EQ(tlSetPrintColor(0xFF00FF00u), 0xFF00FF00u);
    tlPrintLocate(3, 4);
    tlSetPrintCharSize(8, 8);
    // A text of 4000 characters checks that a long formatted string passes through the print call
    // without trouble; the result is 0 and not a character count.
    const std::string longText(4000, 'x');
    EXPECT_EQ(tlPrintf("%s %d", longText.c_str(), 7), 0);
    EXPECT_TRUE(device->draws.empty());
}

} // namespace
