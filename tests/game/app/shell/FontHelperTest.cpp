// The game's fonts over the emulation layer's font manager on a recording device: the faces
// of each language in their slots with their glyph tables read from the bundle, and the
// Russian substitutions and vertical offsets of measuring and drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/FontHelper.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/hostlink/GameGlobals.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/support/TempFolders.h"
#include "tools/fonts/GlyphTableWriter.h"

namespace {

// Glyph i has the code 0x20 + i in a grid of 16-pixel cells.
std::string GlyphTable(int count) {
    std::vector<zvtools::GlyphRecord> glyphs;
    // Sixteen glyphs fill a row. Glyph 17 therefore lies at x = (17 % 16) * 16 = 16 and y = (17 /
    // 16) * 16 = 16, with width 10 + 17 % 5 = 12; ExpectFace checks these very numbers.
    for (int i = 0; i < count; ++i) glyphs.push_back({0x20 + i, (i % 16) * 16, (i / 16) * 16, 10 + i % 5, 16});
    return zvtools::WriteGlyphTable(glyphs);
}

// What one registered font must look like: its number, the slot counted from
// kTevraExtraTextureSlotBase, the glyph table with its exact record count, and the image with the
// texture size the font reports.
struct Face {
    int font;
    int slotN;
    const char* table;
    int glyphs;
    const char* image;
    // Every image file in these tests holds the same few bytes, so these sizes cannot come from
    // the content of the files.
    int width, height;
};
const Face kLatin[] = {
    {0, 58, "newfont1.gly", 161, "newfont1.dds", 512, 352},
    {1, 59, "newfont2.gly", 160, "newfont2.dds", 512, 320},
    {2, 60, "newfont3.gly", 63, "newfont3.dds", 256, 256},
    {3, 61, "newfont3.gly", 63, "newfont4.dds", 1, 1},
};
const Face kRussian[] = {
    {10, 68, "newfont11.gly", 207, "newfont11.dds", 512, 1024},
    {11, 69, "newfont12.gly", 241, "newfont12.dds", 512, 1024},
};

class FontHelperTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        for (const Face* faces : {kLatin, kRussian}) {
            // The loop holds only a pointer to the first row, so the row counts are written out
            // here. A row added to kLatin or kRussian needs its number raised too, or its files
            // are never written.
            const int n = faces == kLatin ? 4 : 2;
            for (int i = 0; i < n; ++i) {
                // Two Latin rows name newfont3.gly. It is written twice with the same 63 glyphs,
                // so the order makes no difference.
                zvtest::WriteFile(folders_.Data(std::string("tables/") + faces[i].table), GlyphTable(faces[i].glyphs));
                zvtest::WriteFile(folders_.Data(std::string("newtexture/") + faces[i].image), "image bytes");
            }
        }
        // The images are found through the bundle, never the working folder.
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        // The language is a global that every font call reads; without this reset a Russian test
        // would pass its language on to the next one.
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        layertest::LayerFixture::TearDown();
    }
    void ExpectFace(const Face& face, bool loaded) {
        SCOPED_TRACE(face.font);
        const TevraFontMgr::Font* f = g_tevraFontMgr->GetFont(face.font);
        // A font that was not loaded still has a record, marked by slot -1, so a null pointer is a
        // failure in both cases. The assertion leaves only this helper; the caller's loop goes on
        // to the next face.
        ASSERT_NE(f, nullptr);
        if (!loaded) {
            EXPECT_EQ(f->slot, -1);
            return;
        }
        EXPECT_EQ(f->slot, kTevraExtraTextureSlotBase + face.slotN);
        EXPECT_EQ(f->glyphCount, face.glyphs);
        EXPECT_EQ(f->textureWidth, face.width);
        EXPECT_EQ(f->textureHeight, face.height);
        ASSERT_NE(f->glyphs, nullptr);
        EXPECT_EQ(f->glyphs[0].code, 0x20);
        // Checks that the table was read to its last record: with 161 glyphs the last code is 0x20
        // + 160 = 0xC0.
        EXPECT_EQ(f->glyphs[face.glyphs - 1].code, 0x20 + face.glyphs - 1);
        EXPECT_EQ(f->glyphs[17].x, 16);
        EXPECT_EQ(f->glyphs[17].y, 16);
        EXPECT_EQ(f->glyphs[17].width, 12);
    }
    // Copies the queued sprites by value, because the tests clear the queue before they draw the
    // reference text.
    std::vector<TevraSpriteVertex> Sprites() const {
        std::vector<TevraSpriteVertex> out;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) out.push_back(*g_tevraSpriteMgr->GetEntry(i));
        return out;
    }

    zvtest::TempFolders folders_;
    std::filesystem::path saved_;
};

TEST_F(FontHelperTest, LatinLanguagesRegisterFourFaces) {
    GameLanguageIndex = GAME_LANGUAGE_FRE;
    // Constructing the helper is enough to register the faces of the current language; the other
    // tests call the static RegisterFonts instead.
    FontHelper helper;
    for (const Face& face : kLatin) ExpectFace(face, true);
    for (const Face& face : kRussian) ExpectFace(face, false);
    // One texture load per Latin face. The shared glyph table does not reduce the number of
    // images, and the Russian faces add none.
    EXPECT_EQ(device->Count("CreateTextureFromFileData"), 4);
    // Fonts 2 and 3 share one glyph table; font 2 advances by a fixed 25.
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->glyphs, g_tevraFontMgr->GetFont(3)->glyphs);
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->proportional, 0);
    EXPECT_EQ(g_tevraFontMgr->GetFont(2)->fixedAdvance, 25);
    // The flag for a proportional font is -1, so code that compares it with 1 would miss this
    // font.
    EXPECT_EQ(g_tevraFontMgr->GetFont(0)->proportional, -1);
}

TEST_F(FontHelperTest, RussianRegistersItsOwnFaces) {
    GameLanguageIndex = GAME_LANGUAGE_RUS;
    FontHelper::RegisterFonts();
    for (const Face& face : kRussian) ExpectFace(face, true);
    for (const Face& face : kLatin) ExpectFace(face, false);
}

TEST_F(FontHelperTest, AGlyphTableOfTheWrongSizeLeavesItsFontWithoutGlyphs) {
    // Three ways for a table to be wrong: one record too few (159 for 160), one stray byte after
    // the right 161 records, and no file at all. Fonts 2 and 3 both lose their glyphs through the
    // third.
    zvtest::WriteFile(folders_.Data("tables/newfont2.gly"), GlyphTable(159));
    zvtest::WriteFile(folders_.Data("tables/newfont1.gly"), GlyphTable(161) + "x");
    std::filesystem::remove(folders_.Data("tables/newfont3.gly"));
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    FontHelper::RegisterFonts();
    for (int font : {0, 1, 2, 3}) {
        EXPECT_EQ(g_tevraFontMgr->GetFont(font)->glyphCount, 0) << font;
        // Without glyphs, measuring must give 0 and not read through a missing table.
        EXPECT_EQ(FontHelper::GetTextWidth(L"AB", font, 1.0f), 0);
    }
}

TEST(GlyphTableReader, ReadsExactlyTheCountOfRecordsOrNothing) {
    // The second record uses a negative x, 70000, which does not fit in 16 bits, and the largest
    // 32-bit signed value, so a reader with narrower or unsigned fields would fail.
    const std::string text = zvtools::WriteGlyphTable({{'A', 1, 2, 3, 4}, {0x416, -5, 70000, 0x7FFFFFFF, -1}});
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    TlFontGlyph glyphs[3] = {};
    ASSERT_TRUE(ReadGlyphTable(bytes, 2, glyphs));
    EXPECT_EQ(glyphs[0].code, 'A');
    EXPECT_EQ(glyphs[0].height, 4);
    EXPECT_EQ(glyphs[1].code, 0x416);
    EXPECT_EQ(glyphs[1].x, -5);
    EXPECT_EQ(glyphs[1].y, 70000);
    EXPECT_EQ(glyphs[1].width, 0x7FFFFFFF);
    EXPECT_EQ(glyphs[1].height, -1);
    TlFontGlyph untouched[3] = {{7, 7, 7, 7, 7}};
    // The bytes hold exactly two records, so 1 leaves data over, 3 asks for too much and -1 is no
    // count at all. Each must be refused before anything is written, which the sevens reveal.
    for (int count : {1, 3, -1}) {
        EXPECT_FALSE(ReadGlyphTable(bytes, count, untouched)) << count;
        EXPECT_EQ(untouched[0].code, 7) << count;
    }
    EXPECT_FALSE(ReadGlyphTable(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 2, untouched));
}

TEST_F(FontHelperTest, RussianSubstitutesFontsAndOffsetsEveryLine) {
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    // Both languages are registered in turn, and the second registration must leave the faces of
    // the first usable: the English rows below still measure and draw with fonts 0 to 3.
    FontHelper::RegisterFonts();
    GameLanguageIndex = GAME_LANGUAGE_RUS;
    FontHelper::RegisterFonts();
    const wchar_t* text = L"AB C";
    const TlColor white = 0xFFFFFFFFu;

    // A requested font and scale, and what must really be used. In Russian, font 1 becomes 10 with
    // the scale times 0.85, so 2.0 gives 1.7; fonts 0, 2 and 3 become 11 at the same scale. The
    // offset is 5 except for font 2 outside Russian, where it is 0.
    struct Case {
        int language;
        int font;
        float scale;
        int usedFont;
        float usedScale;
        int yOffset;
    } const kCases[] = {
        {GAME_LANGUAGE_ENG, 0, 1.0f, 0, 1.0f, 5},   {GAME_LANGUAGE_ENG, 1, 1.5f, 1, 1.5f, 5},
        {GAME_LANGUAGE_ENG, 2, 1.0f, 2, 1.0f, 0},   {GAME_LANGUAGE_ENG, 3, 2.0f, 3, 2.0f, 5},
        {GAME_LANGUAGE_RUS, 1, 1.0f, 10, 0.85f, 5}, {GAME_LANGUAGE_RUS, 1, 2.0f, 10, 1.7f, 5},
        {GAME_LANGUAGE_RUS, 0, 1.5f, 11, 1.5f, 5},  {GAME_LANGUAGE_RUS, 2, 1.0f, 11, 1.0f, 5},
        {GAME_LANGUAGE_RUS, 3, 1.0f, 11, 1.0f, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " font " << c.font);
        GameLanguageIndex = static_cast<GameLanguage>(c.language);
        const int width = FontHelper::GetTextWidth(text, c.font, c.scale);
        EXPECT_GT(width, 0);
        // The layer's own measuring with the substituted font and scale is the reference, so no
        // pixel widths are fixed here.
        EXPECT_EQ(width, tlMeasureString(text, c.usedFont, c.usedScale));

        tlClearSprites(0, 0);
        FontHelper::DrawText(100, 40, text, 2, c.font, white, 3.0f, c.scale);
        const std::vector<TevraSpriteVertex> drawn = Sprites();
        tlClearSprites(0, 0);
        // Draws the reference straight through the layer. The offset is added by hand, so a line
        // asked for at y 40 is expected at 45 where yOffset is 5.
        tlDrawString(100, 40 + c.yOffset, text, 2, c.usedFont, white, 3.0f, c.usedScale);
        const std::vector<TevraSpriteVertex> expected = Sprites();
        // Two empty lists would compare as equal and prove nothing.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            // The slot shows which font's texture was used, and so whether the substitution took
            // place.
            EXPECT_EQ(drawn[i].textureSlot, expected[i].textureSlot);
            EXPECT_EQ(drawn[i].x, expected[i].x);
            EXPECT_EQ(drawn[i].y, expected[i].y);
            EXPECT_EQ(drawn[i].u, expected[i].u);
            EXPECT_EQ(drawn[i].v, expected[i].v);
        }
        tlClearSprites(0, 0);
    }
}

TEST_F(FontHelperTest, WideAndMultibyteConversions) {
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    // The buffer is both the format and the destination: it holds "Hi %s!" on entry and the
    // finished text afterwards.
    wchar_t out[16] = L"Hi %s!";
    FontHelper::ToWideString(out, "Bob", 16);
    EXPECT_EQ(std::wstring(out), L"Hi Bob!");
    wchar_t small[6] = L"%s";
    FontHelper::ToWideString(small, "a long name", 6);
    // Six elements leave room for five characters and the terminator, so the long name is cut
    // short and the result stays terminated.
    EXPECT_EQ(std::wstring(small).size(), 5u);

    wchar_t wide[8] = {};
    // The returned count leaves out the terminator: 3 for "abc".
    EXPECT_EQ(TextMbsToWcs("abc", wide, 8), 3u);
    EXPECT_EQ(std::wstring(wide), L"abc");
    char narrow[8] = {};
    EXPECT_EQ(TextWcsToMbs(narrow, L"xyz", 8), 3u);
    EXPECT_STREQ(narrow, "xyz");
}

} // namespace
