// The menus' art tables: the kit's file as the game reads it, damaged files refused whole,
// and on real Mesa the sprite lists' repeats spaced by the width tables and the big letter
// sheet's cells, advances and tall accented cell.
#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/support/TempDir.h"
#include "tools/kit/TableFileWriter.h"

namespace {

using zvtools::TableFileWriter;
using Record = TableFileWriter::Record;

constexpr uint16_t kArtTileSprite = 600;
constexpr int kArtTileSlot = 12;
constexpr int kArtSheetSlot = 13;

// A whole art file; the fields say where a case breaks it.
struct MenuArtFixture {
    std::vector<Record> lists; // "MenuSpriteLists" rows
    int32_t firstList = 0;     // index row 0's first row (the others name no list)
    uint16_t rangeFirst = kArtTileSprite, rangeCount = 1;
    int32_t rangeWidths = 0;
    std::vector<float> widths = {160.0f};
    int noticeRows = 60;
};

Record ArtEntry(uint16_t sprite, uint8_t count, int16_t x, int16_t y) {
    return Record().U16(sprite).U8(1).U8(count).I16(x).I16(y);
}

std::vector<uint8_t> MenuArtBytes(const MenuArtFixture& f) {
    TableFileWriter w;
    w.Begin("MenuSpriteKinds", 4);
    w.Row(Record().U16(1).U16(1));
    w.Begin("MenuSpriteLists", 8);
    for (const Record& r : f.lists) w.Row(r);
    w.Begin("MenuSpriteListIndex", 4);
    for (int i = 0; i < kMenuSpriteListCount; ++i) w.Row(Record().I32(i == 0 ? f.firstList : -1));
    w.Begin("SpriteWidthRanges", 8);
    w.Row(Record().U16(f.rangeFirst).U16(f.rangeCount).I32(f.rangeWidths));
    for (int i = 1; i < kSpriteWidthRanges; ++i) w.Row(Record().U16(0).U16(0).I32(0));
    w.Begin("SpriteWidths", 4);
    for (float v : f.widths) w.Row(Record().F32(v));
    w.Begin("BigNameSheet", 4);
    w.Row(Record().I32(kArtSheetSlot));
    w.Begin("BigNameGlyphs", 8);
    for (int c = 0; c < kBigNameCells; ++c) w.Row(Record().F32(50).F32(c == 41 ? 0 : 50));
    w.Begin("NoticeLayout", 12);
    for (int i = 0; i < 16; ++i) w.Row(Record().F32(float(i)).F32(100).F32(1));
    w.Begin("NoticeText", 96);
    for (int i = 0; i < f.noticeRows; ++i) w.Row(Record().Bytes(std::vector<uint8_t>(96, 0)));
    w.Begin("DriverProfiles", 32);
    for (int i = 0; i < 240; ++i) {
        std::vector<uint8_t> text(32, 0);
        if (i == (2 * 5 + 3) * 12 + 1) text = {':', ' ', 0xC3, 0x89, 'k', 'g', 0xFF}; // "É" then a broken byte
        text.resize(32, 0);
        w.Row(Record().Bytes(text));
    }
    w.Begin("MiniGamePictures", 4);
    for (int i = 0; i < 16; ++i) w.Row(Record().U16(uint16_t(i == 3 ? 77 : 0)).U16(0));
    return w.Build();
}

TEST(MenuArtTables, TheKitsFileGivesEveryListAndTheRowsTheMenusRead) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    const std::string bytes = zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/tables/menuart.tbl");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(SetMenuArtTables(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    for (int id = 0; id < kMenuSpriteListCount; ++id) {
        const MenuSpriteEntry* list = GetMenuSpriteList(id);
        ASSERT_NE(list, nullptr) << id;
        EXPECT_NE(list->sprite, 0) << id;
        // A repeated sprite advances by its width, or its copies would pile up.
        for (const MenuSpriteEntry* e = list; e->sprite != 0; ++e)
            if (e->count > 1) { EXPECT_GT(MenuSpriteWidth(e->sprite), 0.0f) << id; }
    }
    EXPECT_EQ(GetMenuSpriteList(kFrontEndBackgroundList)->sprite, kFrontEndBackgroundSprite);
    EXPECT_GE(BigNameSheetSlot(), 0);
    // Every letter of the record headings has a glyph; the blank cell advances only.
    for (int cell = 0; cell < 41; ++cell) EXPECT_GT(GetBigNameGlyph(cell).width, 0.0f) << cell;
    EXPECT_EQ(GetBigNameGlyph(41).width, 0.0f);
    EXPECT_GT(GetBigNameGlyph(41).advance, 0.0f);
    // The 16:9 notice's labels sit on the two notice-dialog buttons of that class.
    const NoticeLayoutRow* rows = GetNoticeLayout(3);
    EXPECT_NEAR(rows[kNoticeMoreInfoRow].x, (200.0f + 190.0f) * 0.75f - 106.0f, 0.01f);
    EXPECT_NEAR(rows[kNoticeOkRow].x, (680.0f + 90.0f) * 0.75f - 106.0f, 0.01f);
    const GameLanguage saved = GameLanguageIndex;
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    EXPECT_STREQ(NoticeText(0), L"NOTICE");
    EXPECT_STREQ(DriverProfileValue(2, 3), L": 108lbs");
    GameLanguageIndex = GameLanguage(2);
    EXPECT_STREQ(DriverProfileValue(2, 3), L": 49kg");
    GameLanguageIndex = saved;
    for (int game = 0; game < 16; ++game) EXPECT_NE(MiniGamePictureSprite(game), 0) << game;
}

TEST(MenuArtTables, ADamagedFileIsRefusedWhole) {
    struct Case {
        const char* name;
        MenuArtFixture art;
        bool reads;
    };
    MenuArtFixture good;
    good.lists = {ArtEntry(kArtTileSprite, 3, 0, 0), ArtEntry(0, 0, 0, 0)};
    MenuArtFixture unended = good;
    unended.lists = {ArtEntry(kArtTileSprite, 3, 0, 0)};
    MenuArtFixture pastEnd = good;
    pastEnd.firstList = 5;
    MenuArtFixture wideRange = good;
    wideRange.rangeCount = 2;
    MenuArtFixture shortText = good;
    shortText.noticeRows = 59;
    const Case cases[] = {
        {"a whole file", good, true},
        {"a list without its end row", unended, false},
        {"a list starting past the table", pastEnd, false},
        {"a width range past the widths", wideRange, false},
        {"a short notice text", shortText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetMenuArtTables(MenuArtBytes(good)));
        EXPECT_EQ(SetMenuArtTables(MenuArtBytes(c.art)), c.reads);
        EXPECT_EQ(GetMenuSpriteList(0) != nullptr, c.reads);
        EXPECT_EQ(BigNameSheetSlot() >= 0, c.reads);
        EXPECT_EQ(MiniGamePictureSprite(3), c.reads ? 77 : 0);
    }
    // Text fields are UTF-8 within their row; a broken byte reads as a replacement mark.
    ASSERT_TRUE(SetMenuArtTables(MenuArtBytes(good)));
    const GameLanguage saved = GameLanguageIndex;
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    EXPECT_STREQ(DriverProfileValue(2, 3), L": \u00C9kg\uFFFD");
    EXPECT_STREQ(DriverProfileValue(4, 0), L"");
    GameLanguageIndex = saved;
}

constexpr TlConsoleAddress kArtTileTexels = 0x0C500000u;
constexpr TlConsoleAddress kArtSheetTexels = 0x0C510000u;
constexpr uint32_t kArtBackground = 0x40404000u;
constexpr uint32_t kArtGreen = 0x00FF0000u, kArtRed = 0xFF000000u, kArtBlue = 0x0000FF00u;

class MenuArtFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartSpriteFrame();
        if (HasFatalFailure()) return;
        // The tile: an opaque green 2 x 2 texture drawn 80 x 80 units (ARGB4444).
        gfxtest::ConsoleMemory::Put16(kArtTileTexels, {0xF0F0, 0xF0F0, 0xF0F0, 0xF0F0});
        Load(kArtTileSlot, 2, 2, kArtTileTexels);
        TlSprite tile{};
        tile.textureSlot = kArtTileSlot;
        tile.scaleX = tile.scaleY = 40.0f;
        tile.u1 = tile.v1 = 1.0f;
        tile.alpha = 1.0f;
        SetMenuSpriteRecord(kArtTileSprite, tile);
        // The big letter sheet: 'A' (cell 0) red, 'B' (cell 1) blue, 'É' (cell 40, row 5,
        // column 5) green with the six texel rows above its cell, the rest clear.
        std::vector<uint16_t> sheet(360 * 480, 0);
        auto fill = [&](int x0, int y0, int x1, int y1, uint16_t texel) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sheet[size_t(y) * 360 + size_t(x)] = texel;
        };
        fill(0, 0, 50, 80, 0xFF00);
        fill(50, 0, 100, 80, 0xF00F);
        fill(250, 394, 300, 480, 0xF0F0);
        gfxtest::ConsoleMemory::Put16(kArtSheetTexels, sheet);
        Load(kArtSheetSlot, 360, 480, kArtSheetTexels);
        MenuDrawDepth = 1.0f;
        MenuSpriteAlpha = 1.0f;
        // The 640 x 480 design screen on the 64-pixel one: no device profile's width.
        ProfileScreenWidth = ProfileScreenHeight = 0;
    }
    void TearDown() override {
        ClearMenuSpriteRecords();
        MesaFrameFixture::TearDown();
    }
    static void Load(int slot, int w, int h, TlConsoleAddress texels) {
        TlTextureDesc d;
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = texels;
        tlDispStripLoadTexture(slot, &d);
        ASSERT_NE(g_tevraTextureSlots[slot].texture, nullptr);
    }
};

// Three copies of the tile, each the width table's 160 units right of the last (16 pixels
// of the 64-pixel screen); a sprite no range holds repeats in place.
TEST_F(MenuArtFrameTest, RepeatedSpritesAdvanceByTheirWidthFromTheTables) {
    MenuArtFixture art;
    art.lists = {ArtEntry(kArtTileSprite, 3, 0, 0), ArtEntry(0, 0, 0, 0)};
    ASSERT_TRUE(SetMenuArtTables(MenuArtBytes(art)));
    DrawOnGrey([] { DrawSpriteList(GetMenuSpriteList(0), 0.0f, 0.0f); });
    for (int x : {4, 20, 36}) EXPECT_EQ(ScreenPixel(x, 4), kArtGreen) << x;
    for (int x : {12, 28, 52}) EXPECT_EQ(ScreenPixel(x, 4), kArtBackground) << x;

    art.rangeFirst = kArtTileSprite + 1;
    ASSERT_TRUE(SetMenuArtTables(MenuArtBytes(art)));
    DrawOnGrey([] { DrawSpriteList(GetMenuSpriteList(0), 0.0f, 0.0f); });
    EXPECT_EQ(ScreenPixel(4, 4), kArtGreen);
    EXPECT_EQ(ScreenPixel(20, 4), kArtBackground);
}

// At scale 4 a cell is 125 units wide (50 texels x 4 x 640 / 1024) and 320 high: 'A' then
// 'B' one advance to its right; a character the sheet has no letter for leaves its advance
// blank; 'É' reaches 24 units (its six extra texel rows) above the line's top.
TEST_F(MenuArtFrameTest, BigNamesDrawTheSheetsCellsAtTheirAdvances) {
    MenuArtFixture art;
    art.lists = {ArtEntry(kArtTileSprite, 1, 0, 0), ArtEntry(0, 0, 0, 0)};
    ASSERT_TRUE(SetMenuArtTables(MenuArtBytes(art)));
    struct Case {
        const wchar_t* text;
        float y;
        int px, py;
        uint32_t colour;
    };
    const Case cases[] = {
        {L"AB", 0, 6, 20, kArtRed},         {L"AB", 0, 18, 20, kArtBlue},       {L"AB", 0, 30, 20, kArtBackground},
        {L"AB", 0, 6, 45, kArtBackground},  {L"~B", 0, 6, 20, kArtBackground},  {L"~B", 0, 18, 20, kArtBlue},
        {L"\u00C9", 100, 6, 12, kArtGreen}, {L"\u00C9", 100, 6, 50, kArtGreen}, {L"A", 100, 6, 12, kArtBackground},
        {L"A", 100, 6, 20, kArtRed},
    };
    for (const Case& c : cases) {
        DrawOnGrey([&] { DrawBigName(c.text, 0.0f, c.y, 4.0f); });
        EXPECT_EQ(ScreenPixel(c.px, c.py), c.colour) << "case " << (&c - cases);
    }
}

} // namespace
