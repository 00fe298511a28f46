// Menu drawing: record numbers and dates as the tables print them, the text tables' shape
// and language rule, and one main-menu frame drawn on real Mesa and read back.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/WyxBridge.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/NameRegister.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/hud/Printer.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/menus/MenuEngineKit.h"
#include "tests/game/menus/MenuFixture.h"
#include "tools/kit/TableFileWriter.h"

namespace {

TEST(MenuDrawFormat, RecordNumbersByType) {
    const uint32_t march = PackRecordDate(2021, 3, 1, 12, 30, 44);
    const uint32_t november = PackRecordDate(2021, 11, 5, 0, 0, 0);
    const struct {
        int32_t value;
        int digits, type, language;
        std::wstring text;
    } cases[] = {
        {123456, 6, 1, 1, L"$1,234.56"},
        {123456, 8, 1, 1, L"$  1,234.56"},
        {0, 8, 1, 1, L"$      0.00"},
        {-1, 8, 1, 1, L"$---,---.--"},
        {1500, 5, 2, 1, L"0'15\"00"},
        {1500, 8, 2, 1, L"   0'15\"00"},
        {-1, 5, 2, 1, L"-'--\"--"},
        // Minutes and seconds are digit groups: a minute or more reads as stored.
        {10100, 5, 2, 1, L"1'01\"00"},
        {12000, 8, 2, 1, L"   1'20\"00"},
        {40000, 8, 2, 1, L"   4'00\"00"},
        {125999, 8, 2, 1, L"  12'59\"99"},
        {17000, 5, 3, 1, L"170.00 m"},
        {17000, 8, 3, 1, L"   170.00 m"},
        {5, 3, 3, 1, L"0.05 m"},
        {12, 2, 4, 1, L"12 combo"},
        {12, 2, 4, 2, L"12 kombo"},
        {7, 3, 0, 1, L"  7"},
        {-1, 3, 0, 1, L"---"},
        {int32_t(november), 2, 5, 0, L"05/11/2021"},
        {int32_t(march), 2, 5, 3, L"01/03/2021"},
        {int32_t(march), 2, 5, 1, L"03/01/2021"},
        {-1, 2, 5, 1, L"--/--/----"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRecordText(c.value, c.digits, c.type, c.language), c.text)
            << c.value << " type " << c.type << " language " << c.language;
    }
}

TEST(MenuDrawFormat, PackedDatesAndMiniGameTypes) {
    EXPECT_EQ(PackRecordDate(1957, 1, 1, 0, 0, 0) >> 24, 1u) << "the year's absolute difference";
    EXPECT_EQ(PackRecordDate(2021, 3, 1, 12, 30, 44),
              (63u << 24) | (3u << 20) | (1u << 15) | (12u << 10) | (30u << 4) | 11u);
    EXPECT_EQ(MiniGameValueType(0), 3);
    EXPECT_EQ(MiniGameValueType(4), 4);
    EXPECT_EQ(MiniGameValueType(12), 4);
    EXPECT_EQ(MiniGameValueType(7), 2);
}

TEST(MenuTexts, TablesHoldTheirTextsInEveryLanguage) {
    const struct {
        const MenuTextTable* table;
        int count;
        int probe;
        const wchar_t* text;
    } cases[] = {
        {&kPlayGameTexts, 6, 4, L"NAME REGISTER"},
        {&kRuleSelectTexts, 5, 3, L"WORK FOR 10 MINUTES"},
        {&kBoxRowTexts, 19, 17, L"S-S"},
        {&kMiniGameNames, 16, 11, L"ZORKY ZIGZAG 2"},
        {&kMiniGameRules, 48, 45, L"Complete the ARCADE course"},
        {&kMainMenuTexts, 3, 1, L"HELP & OPTIONS"},
        {&kUnlockPageLines, 16, 8, L"ARROW and DESTINATION MARK"},
        {&kExitConfirmTexts, 3, 0, L"Are you sure you want to exit?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.table->count, c.count);
        for (int language = 0; language < kMenuTextLanguages; ++language) {
            EXPECT_EQ(std::wstring(MenuTextAt(*c.table, c.probe, language)), c.text) << language;
        }
        EXPECT_EQ(std::wstring(MenuTextAt(*c.table, c.count, 1)), L"") << "past the table";
    }
    EXPECT_EQ(std::wstring(MenuTextAt(kMiniGameRules, 3 * 0 + 1, 1)), L"") << "an empty rule line";
    EXPECT_EQ(std::wstring(GradeLabel(999)), L"ZORKY");
    EXPECT_EQ(std::wstring(GradeLabel(6)), L"NON");
    EXPECT_STREQ(MainMenuLayoutPath(0), "mainmenunogamecenter|PlayGame");
    EXPECT_STREQ(MainMenuLayoutPath(3), "mainmenunogamecenter|MenuExit");
}

TEST(MenuDrawScales, LanguageFactors) {
    const GameLanguage saved = GameLanguageIndex;
    const struct {
        GameLanguage language;
        float name, driver, box;
        bool cjk;
    } cases[] = {
        {GAME_LANGUAGE_ENG, 1.0f, 1.0f, 0.75f, false}, {GAME_LANGUAGE_GER, 1.0f, 0.85f, 0.5f, false},
        {GAME_LANGUAGE_FRE, 0.6f, 0.85f, 0.4f, false}, {GAME_LANGUAGE_ITA, 1.0f, 0.8f, 0.65f, false},
        {GAME_LANGUAGE_CHS, 1.0f, 1.0f, 0.6f, true},   {GAME_LANGUAGE_RUS, 0.8f, 1.0f, 0.6f, false},
    };
    for (const auto& c : cases) {
        GameLanguageIndex = c.language;
        EXPECT_FLOAT_EQ(GetNameScale(), c.name) << c.language;
        EXPECT_FLOAT_EQ(GetDriverTextScale(), c.driver) << c.language;
        EXPECT_FLOAT_EQ(GetBoxRowScale(), c.box) << c.language;
        EXPECT_EQ(IsCjkLanguage(), c.cjk) << c.language;
    }
    GameLanguageIndex = saved;
}

constexpr TlConsoleAddress kTexels = 0x0C500000u;
constexpr int kPanelSlot = 12;

class MenuFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartSpriteFrame();
        if (HasFatalFailure()) return;
        // The panel band's tile: an opaque green 2 x 2 texture (ARGB4444).
        gfxtest::ConsoleMemory::Put16(kTexels, {0xF0F0, 0xF0F0, 0xF0F0, 0xF0F0});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = kTexels;
        tlDispStripLoadTexture(kPanelSlot, &d);
        ASSERT_NE(g_tevraTextureSlots[kPanelSlot].texture, nullptr);
        // Sprite 98 as the sprite banks describe it: a 16 x 16 tile anchored top-left.
        TlSprite tile{};
        tile.textureSlot = kPanelSlot;
        tile.scaleX = tile.scaleY = 8.0f;
        tile.u1 = tile.v1 = 1.0f;
        tile.alpha = 1.0f;
        SetMenuSpriteRecord(kMenuPanelSprite, tile);
        for (MenuPath& p : MenuPaths) p = MenuPath();
        SetOverlayMenu(0);
        MenuBranch = 1;
        ProfileScreenWidth = ProfileScreenHeight = 0;
    }
    // The kit's menu art tables, and a red 2 x 2 picture in the slot after the band's, as a
    // sprite drawn 80 units square: what a list under test is drawn with.
    void LoadKitArtAndRedSquare(TlSprite* square) {
        const char* build = std::getenv("ZV_BUILD_DIR");
        const std::string art = zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/tables/menuart.tbl");
        ASSERT_FALSE(art.empty());
        ASSERT_TRUE(SetMenuArtTables(std::vector<uint8_t>(art.begin(), art.end())));
        constexpr TlConsoleAddress kRedTexels = kTexels + 0x100;
        constexpr int kRedSlot = kPanelSlot + 1;
        gfxtest::ConsoleMemory::Put16(kRedTexels, {0xFF00, 0xFF00, 0xFF00, 0xFF00});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = kRedTexels;
        tlDispStripLoadTexture(kRedSlot, &d);
        *square = TlSprite{};
        square->textureSlot = kRedSlot;
        square->scaleX = square->scaleY = 40.0f;
        square->u1 = square->v1 = 1.0f;
        square->alpha = 1.0f;
    }
    void TearDown() override {
        ClearMenuSpriteRecords();
        MesaFrameFixture::TearDown();
    }
    // One main-menu frame: the node walked as the front end walks it, then the flush.
    void DrawMainMenuFrame() { DrawOnGrey(RunFrontEndMenu); }
};

TEST_F(MenuFrameTest, MainMenuBandStandsAndSlidesOut) {
    MenuPaths[0].flags = MENU_READY;
    PanelOffset = ItemOffset = 0;
    DrawMainMenuFrame();
    const uint32_t green = 0x00FF0000u, background = 0x40404000u;
    // Four rows of tiles from y 8 to 72 of 480: pixel rows 1 to 9 of the 64-pixel screen.
    for (int x : {1, 32, 62}) {
        EXPECT_EQ(ScreenPixel(x, 2), green) << x;
        EXPECT_EQ(ScreenPixel(x, 8), green) << x;
    }
    EXPECT_EQ(ScreenPixel(32, 0), background);
    EXPECT_EQ(ScreenPixel(32, 11), background);
    EXPECT_EQ(ScreenPixel(32, 40), background);

    // Mid-slide the band has moved right by the panel offset; once out it is gone.
    PanelOffset = 320;
    DrawMainMenuFrame();
    EXPECT_EQ(ScreenPixel(16, 4), background);
    EXPECT_EQ(ScreenPixel(48, 4), green);
    PanelOffset = MenuDesignWidth() + 1;
    DrawMainMenuFrame();
    EXPECT_EQ(ScreenPixel(62, 4), background);
}

// The kit's headings, each drawn as a red 80-unit square: help and options shows its
// heading and its footer, the settings their heading, and the overlays' dim its heading in
// front of the dimming.
TEST_F(MenuFrameTest, HelpSettingsAndTheDimDrawTheirHeadings) {
    TlSprite square{};
    ASSERT_NO_FATAL_FAILURE(LoadKitArtAndRedSquare(&square));
    const uint32_t red = 0xFF000000u;
    struct Case {
        const char* name;
        int list;
        int depth, index0, index1; // the front-end path; depth -1: the dim alone
        int px, py;                // a pixel of the square (64 x 64 screen)
    } cases[] = {{"help heading", kHelpHeadingList, 1, 3, 0, 42, 7},
                 {"help footer", kHelpFooterList, 1, 3, 0, 32, 62},
                 {"settings heading", kSettingsHeadingList, 2, 3, 1, 42, 7},
                 {"dim heading", kDimHeadingList, -1, 0, 0, 32, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuSpriteEntry* list = GetMenuSpriteList(c.list);
        ASSERT_NE(list, nullptr);
        for (const Case& other : cases) {
            if (GetMenuSpriteList(other.list) != nullptr)
                SetMenuSpriteRecord(GetMenuSpriteList(other.list)->sprite, {});
        }
        SetMenuSpriteRecord(list->sprite, square);
        for (MenuPath& p : MenuPaths) p = MenuPath();
        MenuPath& p = MenuPaths[kFrontEndPath];
        p.depth = std::max(c.depth, 0);
        p.index[0] = c.index0;
        p.index[1] = c.index1;
        p.flags = MENU_READY;
        PanelOffset = ItemOffset = 0;
        DrawOnGrey(c.depth < 0 ? DrawDimBackground : RunFrontEndMenu);
        EXPECT_EQ(ScreenPixel(c.px, c.py), red) << std::hex << ScreenPixel(c.px, c.py);
        if (c.depth < 0) {
            // Below the heading the screen is dimmed.
            EXPECT_TRUE(gfxtest::Near(ScreenPixel(32, 40), 0x0F0F0F00u, 3)) << std::hex << ScreenPixel(32, 40);
        }
    }
    SetMenuArtTables({});
}

// The kit's footer strip reaches left into the side margin of wide screens: the main menu's
// and help and options' footers (drawn as a red 80-unit square at the list's x, -112) slide
// with the panel, and once it has slid away on a 4:3 screen nothing of them is left at the
// right edge.
TEST_F(MenuFrameTest, FootersSlideAwayWhole) {
    TlSprite square{};
    ASSERT_NO_FATAL_FAILURE(LoadKitArtAndRedSquare(&square));
    const uint32_t red = 0xFF000000u;
    struct Case {
        const char* name;
        int list;
        int depth, index0; // the front-end path
    } menus[] = {{"main menu", kMainMenuFooterList, 0, 0}, {"help and options", kHelpFooterList, 1, 3}};
    struct Slide {
        int32_t offset;
        int px; // a pixel of the square at the bottom of the 64 x 64 screen; -1 none anywhere
    } slides[] = {{320, 24}, {MenuDesignWidth() + 1, -1}};
    for (const Case& c : menus) {
        const MenuSpriteEntry* list = GetMenuSpriteList(c.list);
        ASSERT_NE(list, nullptr);
        ASSERT_LT(list->x, 0) << "the footer no longer reaches into the side margin";
        SetMenuSpriteRecord(list->sprite, square);
        for (const Slide& slide : slides) {
            SCOPED_TRACE(std::string(c.name) + " at panel offset " + std::to_string(slide.offset));
            for (MenuPath& p : MenuPaths) p = MenuPath();
            MenuPath& p = MenuPaths[kFrontEndPath];
            p.depth = c.depth;
            p.index[0] = c.index0;
            p.flags = MENU_READY;
            PanelOffset = ItemOffset = slide.offset;
            DrawOnGrey(RunFrontEndMenu);
            if (slide.px >= 0) {
                EXPECT_EQ(ScreenPixel(slide.px, 62), red) << std::hex << ScreenPixel(slide.px, 62);
            } else {
                for (int x = 0; x < 64; ++x) EXPECT_NE(ScreenPixel(x, 62), red) << x;
            }
        }
        SetMenuSpriteRecord(list->sprite, {});
    }
    SetMenuArtTables({});
}

TEST_F(MenuFrameTest, MessageRowsDrawTheirSpriteLanguagesRow) {
    MessageRow table[kMessageRows * kMessageLanguages] = {};
    table[3 * kMessageLanguages + 1] = {kMenuPanelSprite, 320, 0}; // row 3, English sprites
    SetMessageTable(table);
    const int32_t saved = SpriteLanguage;
    // -1: the sprite language the system options derive at boot.
    const struct {
        int32_t spriteLanguage;
        int row;
        bool drawn;
    } cases[] = {{1, 3, true}, {-1, 3, true}, {2, 3, true}, {0, 3, false}, {1, 4, false}, {1, 40, false}};
    for (const auto& c : cases) {
        if (c.spriteLanguage < 0) {
            SpriteLanguage = 0;
            InitSystemOptions();
        } else {
            SpriteLanguage = c.spriteLanguage;
        }
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        DrawMessageRow(0x20, c.row, nullptr, 0.0f, 240.0f);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
        // A 16-unit tile at (320, 240): pixels 32-33 across, 32-33 down.
        EXPECT_EQ(ScreenPixel(32, 33) == 0x00FF0000u, c.drawn) << c.spriteLanguage << " row " << c.row;
    }
    SpriteLanguage = saved;
    SetMessageTable(nullptr);
}

// A dialog over the menu it opened from, in the order the front end draws a frame: the menu
// walked at its depth (its band, and a button at the plain draw depth 1.0), the fade, then the
// overlay at the printer's text depth with the backup screens' dim and a message row over
// the button. The whole menu lies dimmed under the dialog and the row stands bright over the
// button.
TEST_F(MenuFrameTest, ADialogsDimAndRowsStandOverTheMenuUnderIt) {
    MessageRow table[kMessageRows * kMessageLanguages] = {};
    table[36 * kMessageLanguages + 1] = {kMenuPanelSprite, 130, 0}; // a green tile at x 320
    SetMessageTable(table);
    const int32_t savedLanguage = SpriteLanguage;
    SpriteLanguage = 1;
    const float savedDepth = MenuDrawDepth;
    const uint32_t green = 0x00FF0000u;
    for (const int fade : {1, 3}) { // none, and the 0.75 the records entry raises
        SCOPED_TRACE(fade == 1 ? "no fade" : "under the fade");
        MenuPaths[kFrontEndPath].flags = MENU_READY;
        PanelOffset = ItemOffset = 0;
        SetScreenFade(0);
        SetScreenFade(fade);
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        RunFrontEndMenu();
        // A released button of the menu across the row's place.
        DrawMenuFrame(100.0f, 150.0f, 540.0f, 240.0f, 0, false);
        StepScreenFade();
        MenuDrawDepth = g_PrinterState.glyphDepth; // the overlay's draw depth
        DrawDimBackground();
        DrawMessageRow(0x24, 36, nullptr, 190.0f, 176.0f);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
        MenuDrawDepth = savedDepth;
        // The row's tile (320-336, 176-192) is bright green, over the button.
        EXPECT_EQ(ScreenPixel(32, 24), green) << std::hex << ScreenPixel(32, 24);
        // The band and the button beside the row are dimmed: nothing of the menu is as bright
        // as it was drawn.
        EXPECT_LT(ScreenPixel(20, 4) >> 16 & 0xFF, 0x80u) << std::hex << ScreenPixel(20, 4);
        const uint32_t button = ScreenPixel(50, 24);
        EXPECT_LT(button >> 24 & 0xFF, 0x80u) << std::hex << button;
        EXPECT_LT(button >> 16 & 0xFF, 0x80u) << std::hex << button;
    }
    SetScreenFade(0);
    SpriteLanguage = savedLanguage;
    SetMessageTable(nullptr);
}

// The pause overlay over a race at 16:9: the front end's scene slot, the frame after Start
// rendered into it, and the frozen picture drawn behind the overlay across the whole screen.
TEST_F(MenuFrameTest, PausePictureCoversTheScreen) {
    ProfileScreenWidth = 1136;
    ProfileScreenHeight = 640;
    KeepSceneTextureForPause();
    game_mode = GAME_MODE_IN_GAME;
    SetOverlayMenu(1);
    const auto frame = [&](uint32_t colour, bool overlay) {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(colour, colour, colour);
        tlDrawBackground();
        if (overlay) RunRaceOverlayMenu();
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
    };
    frame(0xFF404040u, true);  // binds the snapshot
    frame(0xFF0000FFu, false); // the race frame that goes into it
    frame(0xFF404040u, true);  // paused: the picture behind the overlay
    EXPECT_EQ(RacePausedFlag, 1);
    const uint32_t frozen = ScreenPixel(32, 60);
    EXPECT_NE(frozen, 0x40404000u) << "the frozen picture is drawn";
    for (int x : {0, 32, 63}) {
        for (int y : {0, 32, 63}) EXPECT_EQ(ScreenPixel(x, y), frozen) << x << "," << y;
    }
    SetOverlayMenu(0);
    RacePausedFlag = 0;
    ProfileScreenWidth = ProfileScreenHeight = 0;
}

namespace {

// A menus table file: row 3's English sprite is `sprite` at x 320; one sprite record for it
// (the panel tile, top-left anchored, 16 units); each case spoils one thing of it.
struct MenuTableFixture {
    int messageRows = kMessageRows * kMessageLanguages;
    uint32_t messageRecord = 12;
    bool sprites = true;
    int32_t slot = kPanelSlot;
    uint16_t anchor = 0;
    float scale = 8.0f;
};

std::vector<uint8_t> MenuTableBytes(const MenuTableFixture& f) {
    using zvtools::TableFileWriter;
    using Record = TableFileWriter::Record;
    constexpr uint16_t kSprite = 600;
    TableFileWriter w;
    w.Begin("MessageTable", f.messageRecord);
    for (int i = 0; i < f.messageRows; ++i) {
        Record r;
        if (i == 3 * kMessageLanguages + 1) {
            r.U16(kSprite).U16(0).I32(320).I32(0);
        } else {
            r.U16(0).U16(0).I32(0).I32(0);
        }
        w.Row(r);
    }
    if (f.sprites) {
        w.Begin("MenuSprites", 32);
        w.Row(Record().U16(kSprite).U16(f.anchor).I32(f.slot).F32(0).F32(0).F32(1).F32(1).F32(f.scale).F32(f.scale));
    }
    return w.Build();
}

} // namespace

// The table file read with the menu banks gives the message rows and their sprites; a
// damaged file leaves every row empty, a damaged record only its own sprite.
TEST_F(MenuFrameTest, MessageRowsComeFromTheMenuTableFile) {
    struct Case {
        const char* name;
        MenuTableFixture table;
        bool accepted;
        bool drawn;
    };
    MenuTableFixture shortTable, wideRecords, noSprites, farSlot, badAnchor, nanScale;
    shortTable.messageRows -= 1;
    wideRecords.messageRecord = 16;
    noSprites.sprites = false;
    farSlot.slot = kTevraTextureSlots;
    badAnchor.anchor = 16;
    nanScale.scale = std::nanf("");
    const Case cases[] = {
        {"good", MenuTableFixture(), true, true},
        {"199 message rows", shortTable, false, false},
        {"16-byte message rows", wideRecords, false, false},
        {"no sprite records", noSprites, false, false},
        {"texture slot past the table", farSlot, true, false},
        {"anchor past the anchor bits", badAnchor, true, false},
        {"scale not a number", nanScale, true, false},
    };
    const GameLanguage saved = GameLanguageIndex;
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    auto drawRow3 = [&] {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        DrawMessageRow(0x20, 3, nullptr, 0.0f, 240.0f);
        tlFlush();
        render->EndFrame();
        return ScreenPixel(32, 33) == 0x00FF0000u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMenuSpriteRecords();
        EXPECT_EQ(SetMenuSpriteTables(MenuTableBytes(c.table)), c.accepted);
        EXPECT_EQ(drawRow3(), c.drawn);
        ASSERT_GL_OK();
    }
    // Not a table file at all.
    EXPECT_FALSE(SetMenuSpriteTables({'Z', 'V', 'T', 'B', 1}));
    EXPECT_FALSE(drawRow3());
    GameLanguageIndex = saved;
    SetMessageTable(nullptr);
}

TEST_F(MenuFrameTest, FadeDarkensTheMenuAtItsAlpha) {
    MenuPaths[0].flags = MENU_READY;
    PanelOffset = ItemOffset = 0;
    SetScreenFade(0);
    SetScreenFade(2); // black at once
    render->BeginFrame();
    tlBeginScene(0, 0);
    tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
    tlDrawBackground();
    RunFrontEndMenu();
    StepScreenFade();
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();
    EXPECT_EQ(ScreenPixel(32, 4), 0u) << "the band is under the fade";
    EXPECT_EQ(ScreenPixel(0, 63), 0u);
    EXPECT_EQ(ScreenPixel(63, 32), 0u);

    SetScreenFade(3); // 0.75
    render->BeginFrame();
    tlBeginScene(0, 0);
    tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
    tlDrawBackground();
    StepScreenFade();
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(32, 32), 0x10101000u, 2)) << std::hex << ScreenPixel(32, 32);
}

// The title banner: the text language's two logo layers from the menus table at (x + 30,
// 40), the second in front of the first, in the pictures' own colours whatever colour the
// scene left set; a language without layers, or a table without logo rows, draws nothing.
TEST_F(MenuFrameTest, TitleBannerDrawsTheLanguagesTwoLayers) {
    constexpr int kBackSlot = 13;
    constexpr uint16_t kBack = 700, kFront = 701;
    // The back layer: an opaque red 2 x 2 texture; the front layer is the green tile.
    gfxtest::ConsoleMemory::Put16(kTexels + 0x100, {0xFF00, 0xFF00, 0xFF00, 0xFF00});
    TlTextureDesc d;
    d.width = d.height = 2;
    d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
    d.data = kTexels + 0x100;
    tlDispStripLoadTexture(kBackSlot, &d);
    ASSERT_NE(g_tevraTextureSlots[kBackSlot].texture, nullptr);

    // Back 80 x 80 units, front 40 x 40, both anchored top-left; text language 0 shows both,
    // 2 only the back layer, the others none. Rows short of twelve refuse the file.
    auto tableBytes = [&](int logoRows) {
        using zvtools::TableFileWriter;
        using Record = TableFileWriter::Record;
        TableFileWriter w;
        w.Begin("MessageTable", 12);
        for (int i = 0; i < kMessageRows * kMessageLanguages; ++i) w.Row(Record().U16(0).U16(0).I32(0).I32(0));
        w.Begin("MenuSprites", 32);
        w.Row(Record().U16(kBack).U16(0).I32(kBackSlot).F32(0).F32(1).F32(1).F32(0).F32(40).F32(40));
        w.Row(Record().U16(kFront).U16(0).I32(kPanelSlot).F32(0).F32(1).F32(1).F32(0).F32(20).F32(20));
        if (logoRows > 0) {
            w.Begin("TitleLogo", 4);
            for (int language = 0; language < logoRows; ++language) {
                const uint16_t back = language == 0 || language == 2 ? kBack : 0;
                w.Row(Record().U16(back).U16(language == 0 ? kFront : 0));
            }
        }
        return w.Build();
    };
    const uint32_t red = 0xFF000000u, green = 0x00FF0000u, background = 0x40404000u;
    TitleOverlay overlay{};
    auto drawBanner = [&](float x) {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        tlSetColor(0.0f, 0.0f, 1.0f); // a colour some earlier drawing left set
        DrawTitleBanner(&overlay, x);
        tlSetColor(1.0f, 1.0f, 1.0f);
        tlFlush();
        render->EndFrame();
    };
    const int savedLanguage = GetTextLanguage();
    ASSERT_TRUE(SetMenuSpriteTables(tableBytes(kTitleLogoLanguages)));

    // The screen is 64 pixels for 640 x 480 units: the back layer spans pixels 3-10 across
    // and 6-15 down, the front one 3-6 across and 6-10 down.
    const struct {
        int language;
        float x;
        uint32_t front, backOnly, beside;
    } cases[] = {
        {0, 0.0f, green, red, background},
        {0, 100.0f, background, background, green}, // moved right by 10 pixels
        {2, 0.0f, red, red, background},
        {3, 0.0f, background, background, background},
        {11, 0.0f, background, background, background},
    };
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        overlay = TitleOverlay{};
        drawBanner(c.x);
        ASSERT_GL_OK();
        SCOPED_TRACE(testing::Message() << "language " << c.language << " x " << c.x);
        EXPECT_EQ(ScreenPixel(5, 8), c.front);
        EXPECT_EQ(ScreenPixel(9, 14), c.backOnly);
        EXPECT_EQ(ScreenPixel(15, 8), c.beside);
    }
    SetTextLanguage(0);
    drawBanner(0.0f);
    EXPECT_EQ(overlay.logo[0].x, 30.0f);
    EXPECT_EQ(overlay.logo[0].y, 40.0f);
    EXPECT_EQ(overlay.logo[0].depth, 1.0f);
    EXPECT_EQ(overlay.logo[1].depth, 0.9f);
    EXPECT_EQ(overlay.logo[1].textureSlot, kPanelSlot);

    // Without logo rows the menus table still serves; eleven rows refuse it.
    ClearMenuSpriteRecords();
    EXPECT_TRUE(SetMenuSpriteTables(tableBytes(0)));
    drawBanner(0.0f);
    EXPECT_EQ(ScreenPixel(5, 8), background);
    EXPECT_FALSE(SetMenuSpriteTables(tableBytes(kTitleLogoLanguages - 1)));
    EXPECT_NO_FATAL_FAILURE(DrawTitleBanner(nullptr, 0.0f));
    SetTextLanguage(savedLanguage);
    SetMessageTable(nullptr);
}

} // namespace

namespace {

// The list drawers on a 320 x 240 Mesa screen (two design units a pixel) with a layout of
// their own: rows read back by their frames and marks.
class MenuListFrameTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 240;
    static constexpr uint32_t kBackground = 0x40404000u;

    void SetUp() override {
        zvtest::StartFixedStepHost();
        savedBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        tlInitLibraryHX();
        TevraManager* manager = nullptr;
        ASSERT_NO_FATAL_FAILURE(gfxtest::OpenMesaRender(gl_, kW, kH, true, manager, render_));
        init_save_data();
        CurrentPlayer = 0;
        ItemOffset = 0;
        MenuDrawDepth = 2.0f;
        ProfileScreenWidth = ProfileScreenHeight = 0;
    }
    void TearDown() override {
        dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({}));
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
        tlShutdownLibrary();
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        ResetResourcePathCache();
        zvtest::EndFixedStepHost();
    }
    // One layout file holding one control's coordinate rows, loaded as the game loads it.
    void Layout(const std::string& file, const std::string& control, const std::vector<menutest::Anchor>& rows) {
        const std::string listed = "xml_ui\\scr16to9\\0com\\0com\\" + file;
        dir_.Write("data/xml_ui/scr16to9/0com/0com/" + file, menutest::LayoutXml(1136, 640, {{control, {}, rows}}));
        dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({listed}));
        LangFileDirData::SetFolders(&g_UiData, 1, 3, "iphone");
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    }
    template <typename Draw>
    void DrawFrame(Draw draw) {
        render_->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        draw();
        tlFlush();
        render_->EndFrame();
        ASSERT_GL_OK();
    }
    uint32_t Pixel(int x, int y) const { return gl_.PixelAt(x, kH - 1 - y) & 0xFFFFFF00u; }
    // Pixels inside a design-space box that pass a test.
    int Count(float x0, float y0, float x1, float y1, bool (*test)(uint32_t)) const {
        int n = 0;
        for (int y = int(y0 / 2); y < int(y1 / 2); ++y)
            for (int x = int(x0 / 2); x < int(x1 / 2); ++x)
                if (x >= 0 && y >= 0 && x < kW && y < kH) n += test(Pixel(x, y)) ? 1 : 0;
        return n;
    }
    static bool Green(uint32_t p) { return (p >> 16 & 0xFF) > 150 && (p >> 24) < 100 && (p >> 8 & 0xFF) < 120; }
    static bool Drawn(uint32_t p) { return p != kBackground; }

    zvtest::TempDir dir_;
    std::string savedBundle_;
    zvt::HeadlessGL gl_;
    TevraRenderImpl* render_ = nullptr;
};

// The Zorky Box grid: game 0 cleared, game 1 open, game 3 (1-S) still locked. The list
// keeps the locked game in its cell on a greyed frame, frames the open ones on the pale
// ground and marks the cleared one.
TEST_F(MenuListFrameTest, TheZorkyBoxGridGreysLockedGamesAndMarksClearedOnes) {
    std::vector<menutest::Anchor> rows(18, {"", -2000.0f, 0.0f, 0.0f});
    rows[2] = {"g0", 200.0f, 80.0f, 0.0f};  // game 0: cleared
    rows[3] = {"g1", 200.0f, 300.0f, 0.0f}; // game 1: open
    rows[5] = {"g3", 480.0f, 190.0f, 0.0f}; // game 3: locked until 0-2 are cleared
    Layout("zorkybox.xml", "Grid", rows);
    save_write_s32(g_SaveData.playerBlock(0) + kPlayerBlockClearedOffset, 0x1);
    ASSERT_NE(GetLockedMiniGames(0) & 0x8u, 0u);
    DrawFrame([] { DrawLabelledList(0x1000 | 0x800 | 0x2000, "zorkybox|Grid", 18, -1, 0, kBoxRowTexts, 0.0f, 1); });
    // The frame's ground left of the text: the pale panel (0xF4EEDC at 0.8) or the greyed one
    // (0x808080 at 0.6) over the dark background.
    auto pale = [](uint32_t p) { return (p >> 24) > 180 && (p >> 16 & 0xFF) > 180; };
    auto greyed = [](uint32_t p) {
        const int r = int(p >> 24), g = int(p >> 16 & 0xFF), b = int(p >> 8 & 0xFF);
        return r > 85 && r < 125 && std::abs(r - g) < 6 && std::abs(r - b) < 6;
    };
    struct Case {
        const char* name;
        float x, y;
        bool locked, marked;
    } cases[] = {
        {"cleared", 200, 80, false, true}, {"open", 200, 300, false, false}, {"locked", 480, 190, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame spans 150 units either side of the item and its line; the cleared mark
        // stands just left of the text.
        EXPECT_GT(Count(c.x - 140, c.y - 4, c.x + 140, c.y + 24, Drawn), 200);
        const uint32_t ground = Pixel(int((c.x - 120) / 2), int((c.y + 4) / 2));
        EXPECT_EQ(greyed(ground), c.locked) << std::hex << ground;
        EXPECT_EQ(pale(ground), !c.locked) << std::hex << ground;
        EXPECT_EQ(Count(c.x - 30, c.y, c.x, c.y + 20, Green) > 4, c.marked);
    }
    // The same game cleared on another player's block marks nothing for this one.
    save_write_s32(g_SaveData.playerBlock(0) + kPlayerBlockClearedOffset, 0x0);
    save_write_s32(g_SaveData.playerBlock(1) + kPlayerBlockClearedOffset, 0x1);
    DrawFrame([] { DrawLabelledList(0x1000 | 0x800 | 0x2000, "zorkybox|Grid", 18, -1, 0, kBoxRowTexts, 0.0f, 1); });
    EXPECT_EQ(Count(170, 80, 200, 100, Green), 0);
}

// The Zorky Box menu as the front end runs it: with a name and an open game chosen, ENTER
// stands lit (yellow-edged) on its button; without a name, with a locked game or with
// CABBIE chosen there is no ENTER.
TEST_F(MenuListFrameTest, TheZorkyBoxMenuLightsEnterForAnOpenGame) {
    std::vector<menutest::Anchor> grid(19, {"", 320.0f, 470.0f, 0.5f});
    for (int g = 0; g < 16; ++g)
        grid[size_t(g + 2)] = {"g", 40.0f + 60.0f * float(g / 4), 100.0f + 60.0f * float(g % 4), 0.5f};
    const std::string listed = "xml_ui\\scr16to9\\0com\\0com\\zorkybox.xml";
    dir_.Write(
        "data/xml_ui/scr16to9/0com/0com/zorkybox.xml",
        menutest::LayoutXml(1136, 640, {{"SelectMiniGame", {}, grid}, {"Enter", {}, {{"", 600.0f, 440.0f, 0.8f}}}}));
    dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({listed}));
    LangFileDirData::SetFolders(&g_UiData, 1, 3, "iphone");
    LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    game_mode = GAME_MODE_FRONT_END;
    MenuPath& p = MenuPaths[kFrontEndPath];
    p.depth = 2;
    p.index[1] = 2;
    struct Case {
        const char* name;
        int names, item;
        bool enter;
    } cases[] = {{"no name", 0, 0, false},
                 {"no name, 1-1 chosen", 0, 2, false},
                 {"a name, 1-1 chosen", 1, 2, true},
                 {"a name, 1-S (locked) chosen", 1, 5, false},
                 {"a name, CABBIE chosen", 1, 1, false}};
    auto yellow = [](uint32_t px) { return (px >> 24) > 220 && (px >> 16 & 0xFF) > 160 && (px >> 8 & 0xFF) < 60; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = uint8_t(c.names);
        for (int i = 0; i < c.names; ++i) std::memcpy(g_SaveData.playerBlock(i), "ABC", 4);
        ASSERT_NE(GetLockedMiniGames(0) & 0x8u, 0u);
        p.index[2] = c.item;
        for (int frame = 0; frame < 2; ++frame) {
            p.flags = MENU_READY;
            DrawFrame([] { ZorkyBoxMenu(); });
        }
        EXPECT_EQ(Count(585, 420, 615, 460, yellow) > 0, c.enter);
    }
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 0;
    game_mode = 0;
}

// The record tables' column option 2: a header band and a stripe behind every other row,
// the rows of the table shifted in under them.
TEST_F(MenuListFrameTest, RecordTablesWithTheBandDrawItAndStripeTheirRows) {
    std::memset(RankingBlock, 0xFF, sizeof RankingBlock);
    DrawFrame([] { DrawRecordTable(0x21, -1, 0, 0, 3, 2, 40.0f, 100.0f); });
    auto near = [this](float x, float y, TlColor argb) {
        const uint32_t p = Pixel(int(x / 2), int(y / 2));
        // 80 % over the grey background.
        auto mix = [](uint32_t c) { return uint32_t(0.8f * float(c) + 0.2f * 64.0f + 0.5f); };
        const uint32_t want = (mix(argb >> 16 & 0xFF) << 24) | (mix(argb >> 8 & 0xFF) << 16) | (mix(argb & 0xFF) << 8);
        return gfxtest::Near(p, want, 6);
    };
    EXPECT_TRUE(near(500, 107, kRecordHeaderColour)) << std::hex << Pixel(250, 53);
    EXPECT_TRUE(near(500, 126, kRecordStripeColours[0])) << std::hex << Pixel(250, 63);
    EXPECT_TRUE(near(500, 146, kRecordStripeColours[1])) << std::hex << Pixel(250, 73);
    EXPECT_TRUE(near(500, 166, kRecordStripeColours[0])) << std::hex << Pixel(250, 83);
    EXPECT_EQ(Pixel(250, 100), kBackground) << "below the last of the four rows";
    EXPECT_EQ(Pixel(300, 60), kBackground) << "right of the table";
}

// The kit's preload table, read as the game reads it: choosing ZORKY BOX in play game loads
// the unlock notices' pictures ahead; the same item one menu deeper loads nothing; every
// choice in an overlay loads the overlay's background (the common pack's id 21).
TEST_F(MenuListFrameTest, ChoosingZorkyBoxPreloadsTheUnlockPicturesOfTheKit) {
    constexpr int kOverlayBackground = 21;
    const char* build = std::getenv("ZV_BUILD_DIR");
    const std::string file = zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/tables/menupreloads.tbl");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(SetMenuPreloadTable(std::vector<uint8_t>(file.begin(), file.end())));
    const int ids[4] = {213, 210, 211, 212};
    for (int id : ids) tlFreeNewTexture(id);
    MenuPaths[kFrontEndPath].depth = 2;
    PreloadMenuTextures(kFrontEndPath, 2);
    for (int id : ids) EXPECT_EQ(tlGetLoadedNewTextures().count(id), 0u) << id;
    MenuPaths[kFrontEndPath].depth = 1;
    PreloadMenuTextures(kFrontEndPath, 2);
    const int rows[4] = {1200, 1197, 1198, 1199};
    for (int i = 0; i < 4; ++i) {
        const auto it = tlGetLoadedNewTextures().find(ids[i]);
        ASSERT_NE(it, tlGetLoadedNewTextures().end()) << ids[i];
        EXPECT_EQ(it->second.row, rows[i]) << ids[i];
        tlFreeNewTexture(ids[i]);
    }
    EXPECT_EQ(tlGetLoadedNewTextures().count(kOverlayBackground), 0u) << "no front-end choice loads it";
    MenuPaths[kFrontEndPath].depth = 0;
    // Every choice in an overlay, at any depth, also loads the overlay's background.
    for (const auto& [depth, item] : {std::pair{0, 1}, {1, 0}, {2, 3}}) {
        tlFreeNewTexture(kOverlayBackground);
        MenuPaths[kOverlayPath].depth = depth;
        PreloadMenuTextures(kOverlayPath, item);
        const auto it = tlGetLoadedNewTextures().find(kOverlayBackground);
        ASSERT_NE(it, tlGetLoadedNewTextures().end()) << depth << " " << item;
        EXPECT_EQ(it->second.row, 243);
    }
    tlFreeNewTexture(kOverlayBackground);
    MenuPaths[kOverlayPath].depth = 0;
    // A table that is not one loads nothing and says so.
    EXPECT_FALSE(SetMenuPreloadTable({1, 2, 3}));
    MenuPaths[kFrontEndPath].depth = 1;
    PreloadMenuTextures(kFrontEndPath, 2);
    for (int id : ids) EXPECT_EQ(tlGetLoadedNewTextures().count(id), 0u) << id;
    MenuPaths[kFrontEndPath].depth = 0;
}

// The name entry's cursor is a frame around the current letter (white, yellow while the
// controller's cursor shows); the other letters get a dash below them.
TEST_F(MenuListFrameTest, TheNameEntryCursorFramesTheCurrentLetterBetweenItsStepArrows) {
    Layout("nameenter.xml", "NameEnterList", {{"", 160.0f, 200.0f, 0.0f}});
    g_MenuInput = MenuInput();
    GameLanguageIndex = GAME_LANGUAGE_JAP; // no heading or buttons: only the letters' row
    NameEntryScreen(0);
    for (int cursor = 0; cursor < 3; ++cursor) {
        SCOPED_TRACE(cursor);
        NameCursor = cursor;
        DrawFrame([] { NameEntryScreen(1); });
        for (int letter = 0; letter < 3; ++letter) {
            // The frame's edges: 56 units square from 8 above the letter's line; the three
            // letters stand centred on the row's x, 70 apart.
            const float x = 160.0f + 70.0f * float(letter - 1);
            const bool white = Pixel(int((x - 27.0f) / 2), int((200.0f + 20.0f) / 2)) == 0xFFFFFF00u;
            EXPECT_EQ(white, letter == cursor) << letter;
            // Its step arrows above and below the frame, on the framed letter's column only: a
            // tap there steps that letter.
            const bool up = Pixel(int(x / 2), int(153.0f / 2)) == 0xFFFFFF00u;
            const bool down = Pixel(int(x / 2), int(247.0f / 2)) == 0xFFFFFF00u;
            EXPECT_EQ(up, letter == cursor) << letter << " up";
            EXPECT_EQ(down, letter == cursor) << letter << " down";
        }
    }
    GameLanguageIndex = GAME_LANGUAGE_ENG;
}

// Over a race the settings page has no frozen picture behind it and draws black texts: it
// stands on the front end's ground, the title's screen colour, from edge to edge; the help
// and options page before it keeps the dim over the race.
TEST_F(MenuListFrameTest, SettingsOverARaceStandOnTheFrontEndsGround) {
    const uint32_t ground = (kTitleScreenColour & 0x00FFFFFFu) << 8;
    struct Case {
        const char* name;
        int depth;
        bool ground;
    } cases[] = {{"settings", 2, true}, {"help and options", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOverlayMenu(1);
        MenuPath& p = MenuPaths[kOverlayPath];
        p.depth = c.depth;
        p.index[0] = 1; // HELP & OPTIONS
        p.index[1] = 1; // SETTINGS
        p.flags = MENU_READY;
        DrawFrame([] { RunOverlayMenu(); });
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kW - 1, kH - 1}, std::pair{kW / 2, kH / 2}})
            EXPECT_EQ(gfxtest::Near(Pixel(x, y), ground, 4), c.ground)
                << x << "," << y << " " << std::hex << Pixel(x, y);
    }
    SetOverlayMenu(0);
}

} // namespace
