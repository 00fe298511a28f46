// What the menus write, read back from the sprite layer: each glyph of the bitmap fonts is
// one queued sprite whose texture column names its character, so a frame of the menus on
// the kit's own layouts gives back its texts, their places and their sizes. The record
// table's Zorky Box names and rows, the settings' music row in French, the record table's
// extra heading, tall menu letters, the SE-volume row's position set by the first frame, and
// the panel boxes with the advice notice's frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/core/SaveData.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/minigames/BoxGames.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/game/menus/MenuEngineKit.h"
#include "tests/game/menus/ScreenKit.h"
#include "tests/support/TempDir.h"
#include "tools/kit/KitGenerator.h"
#include "tools/kit/KitUiCatalogue.h"

namespace {

// The test fonts: characters 0x20-0x7E in 16-texel cells along one 2048 x 16 texture.
constexpr int kCell = 16;
constexpr float kFontTextureWidth = 2048.0f;
constexpr int kFonts = 4;
// The texture slots of the Russian faces (fonts 10 and 11), after the picture's.
constexpr int kRussianFontSlot = 6;
// A texture slot holding a texture, for the pictures of the sprite lists.
constexpr int kPictureSlot = kTevraExtraTextureSlotBase + 5;

struct Glyph {
    wchar_t c;
    float x, y, w, h;
};

// Each untextured plate queued this frame, by its bounds.
template <typename Visit>
void ForEachPlate(Visit visit) {
    for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
        const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(i);
        if (v->textureSlot != -1) continue;
        float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
        for (int k = 1; k < v->vertexCount; ++k) {
            x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
            y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
        }
        visit(x0, y0, x1, y1);
    }
}

class MenuTextRowsTest : public menutest::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        for (const char* file : zvkit::catalogue::kLayoutFiles)
            AddLayout("scr16to9", "iphone", "eng", file, zvkit::BuildLayout(file));
        StartScreen(1136, 640, 3, 1136, 640);
        tlInitLibraryHX();
        device_ = new layertest::DrawRecorder();
        device_->width = 640;
        device_->height = 480;
        tlCreateManager(nullptr);
        g_tevraManager->GetRender()->AttachDevice(device_, true);
        TlSystemParams params{};
        params.words[1] = 1;
        tlSetSystemParams(&params);
        tlSetSuspend(0);
        for (int i = 0; i < 0x7F - 0x20; ++i) glyphs_.push_back({0x20 + i, i * kCell, 0, 12, 16});
        dir_.Write("font.dds", "image bytes");
        const std::string image = dir_.Path() + "/font.dds";
        for (int font = 0; font < kFonts; ++font)
            tlLoadFont(font, font, image.c_str(), int(kFontTextureWidth), kCell, 1, glyphs_.data(),
                       int(glyphs_.size()));
        tlLoadFont(5, 5, image.c_str(), 64, 64, 1, glyphs_.data(), 1);
        // The Russian faces, which the device-font texts take in Russian, on the same cells.
        for (int font : {10, 11})
            tlLoadFont(kRussianFontSlot + font - 10, font, image.c_str(), int(kFontTextureWidth), kCell, 1,
                       glyphs_.data(), int(glyphs_.size()));
        menutest::ResetMenuEngineWords();
        savedLanguage_ = GameLanguageIndex;
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        game_mode = GAME_MODE_FRONT_END;
        game_sub_state = 1;
        BackupState = 3;
    }
    void TearDown() override {
        GameLanguageIndex = savedLanguage_;
        g_BackupDevice = DefaultBackupDevice();
        ClearMenuSpriteRecords();
        tlShutdownLibrary();
        const TlSystemParams none{};
        tlSetSystemParams(&none);
        dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({}));
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
        ScreenFixture::TearDown();
    }

    // The front end at a node, ready: path indices from the main menu.
    static void At(std::initializer_list<int> indices) {
        MenuPath& p = MenuPaths[kFrontEndPath];
        p = MenuPath();
        int level = 0;
        for (int i : indices) p.index[level++] = i;
        p.depth = level - 1;
        p.flags = MENU_READY;
    }

    // One frame of the front end's menus; what it queued stays until the next.
    static void MenuFrame() {
        tlClearSprites(0, 0);
        UpdateMenuInput(1);
        RunFrontEndMenu();
    }

    // The glyphs queued, in order.
    static std::vector<Glyph> Queued() {
        std::vector<Glyph> out;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
            const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(i);
            const int font = v->textureSlot - kTevraExtraTextureSlotBase;
            if (!(font >= 0 && font < kFonts) && font != kRussianFontSlot && font != kRussianFontSlot + 1) continue;
            float u = v[0].u, x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
            for (int k = 1; k < v->vertexCount; ++k) {
                u = std::min(u, v[k].u);
                x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
                y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
            }
            const int cell = int(std::lround(u * kFontTextureWidth / float(kCell)));
            out.push_back({wchar_t(0x20 + cell), x0, y0, x1 - x0, y1 - y0});
        }
        return out;
    }
    static std::wstring Text(const std::vector<Glyph>& glyphs) {
        std::wstring s;
        for (const Glyph& g : glyphs) s += g.c;
        return s;
    }
    // The first glyph of the text in the queue, or null.
    static const Glyph* Find(const std::vector<Glyph>& glyphs, const std::wstring& text) {
        const size_t at = Text(glyphs).find(text);
        return at == std::wstring::npos ? nullptr : &glyphs[at];
    }
    static int QueuedOnSlot(int slot) {
        int n = 0;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i)
            n += g_tevraSpriteMgr->GetEntry(i)->textureSlot == slot;
        return n;
    }

    layertest::DrawRecorder* device_ = nullptr;
    std::vector<TlFontGlyph> glyphs_;
    GameLanguage savedLanguage_ = GAME_LANGUAGE_ENG;
};

// The Zorky Box record pages name each game by its place in the grid, whose last row and
// column are the "S" games.
TEST_F(MenuTextRowsTest, ZorkyBoxRecordPagesNameTheGamesByTheirGrid) {
    for (int player = 0; player < 4; ++player)
        save_write_s32(g_SaveData.playerBlock(player) + kPlayerBlockClearedOffset, 0xFFFF);
    const struct {
        int page;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {{0, L"(1-1)  ZORKY JUMP", L"(1-2)  ZORKY FLAG"},
                 {1, L"(1-3)  ZORKY BALLOONS", L"(1-S)  ZORKY BOWLING"},
                 {3, L"(2-3)  ZORKY BOUND", L"(2-S)  ZORKY ZIGZAG"},
                 {6, L"(S-1)  ZORKY THROUGH", L"(S-2)  ZORKY PARKING"},
                 {7, L"(S-3)  ZORKY PARTY", L"(S-S)  ZORKY ATTACK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        At({0, 3, 0, 2}); // play game, records, total records, the ZR tab
        RecordPage = c.page;
        MenuFrame();
        const std::vector<Glyph> glyphs = Queued();
        EXPECT_NE(Find(glyphs, c.first), nullptr) << std::string(Text(glyphs).begin(), Text(glyphs).end());
        EXPECT_NE(Find(glyphs, c.second), nullptr);
        EXPECT_EQ(Text(glyphs).find(L"-4)"), std::wstring::npos);
    }
}

// Each Zorky Box record page: the first game's five rows from y 128, the second's from 285,
// 20 apart, each table under its game's name with room between (the kit's name rows stand
// clear above the tables, the tables keep their rows).
TEST_F(MenuTextRowsTest, ZorkyBoxRecordTablesStandAtTheirRowsUnderTheirNames) {
    for (int player = 0; player < 4; ++player)
        save_write_s32(g_SaveData.playerBlock(player) + kPlayerBlockClearedOffset, 0xFFFF);
    At({0, 3, 0, 2}); // play game, records, total records, the ZR tab
    RecordPage = 0;
    MenuFrame();
    const std::vector<Glyph> glyphs = Queued();
    const std::wstring text = Text(glyphs);
    const std::wstring names[2] = {L"(1-1)  ZORKY JUMP", L"(1-2)  ZORKY FLAG"};
    const size_t at[2] = {text.find(names[0]), text.find(names[1])};
    ASSERT_NE(at[0], std::wstring::npos) << std::string(text.begin(), text.end());
    ASSERT_NE(at[1], std::wstring::npos);
    const float firstRow[2] = {128.0f, 285.0f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        float nameBottom = -1e9f;
        for (size_t i = at[k]; i < at[k] + names[k].size(); ++i)
            if (glyphs[i].c != L' ') nameBottom = std::max(nameBottom, glyphs[i].y + glyphs[i].h);
        // The table's glyphs follow its name, up to the next name (or the page's end).
        const size_t end = k == 0 ? at[1] : glyphs.size();
        std::vector<float> rows;
        float tableTop = 1e9f;
        for (size_t i = at[k] + names[k].size(); i < end; ++i) {
            const Glyph& g = glyphs[i];
            const float centre = g.y + g.h / 2.0f;
            // The page switch's arrows stand left; the tabs and EXIT far below.
            if (g.c == L' ' || g.x < 150.0f || centre < firstRow[k] - 20.0f || centre > firstRow[k] + 100.0f) continue;
            tableTop = std::min(tableTop, g.y);
            if (std::none_of(rows.begin(), rows.end(), [&](float r) { return std::fabs(r - centre) < 2.0f; }))
                rows.push_back(centre);
        }
        std::sort(rows.begin(), rows.end());
        ASSERT_EQ(rows.size(), 5u);
        for (int r = 0; r < 5; ++r) EXPECT_NEAR(rows[r], firstRow[k] + 20.0f * float(r), 0.75f) << "row " << r;
        EXPECT_LE(nameBottom + 4.0f, tableTop) << "the name crowds its table";
        if (k == 1) {
            EXPECT_GT(glyphs[at[1]].y, firstRow[0] + 80.0f + 4.0f) << "the second name under the first table";
        }
    }
}

// "SELECT MUSIC" is written at 0.8 of its size in French, at full size in the others. The
// kit's settings layout has no music choice, so a settings layout with one stands in.
TEST_F(MenuTextRowsTest, SelectMusicIsSmallerInFrench) {
    AddLayout("scr16to9", "iphone", "eng", "settings_ios_noselect_music.xml",
              menutest::LayoutXml(1136, 640, {{"BGMSelect", {}, {{"", 600.0f, 120.0f, 0.0f}}}}));
    LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    auto height = [](GameLanguage language) {
        GameLanguageIndex = language;
        At({3, 1, 0}); // help and options, settings
        MenuFrame();
        const std::vector<Glyph> glyphs = Queued();
        const Glyph* g = Find(glyphs, L"SELECT MUSIC");
        return g != nullptr ? g->h : -1.0f;
    };
    const float english = height(GAME_LANGUAGE_ENG);
    ASSERT_GT(english, 0.0f);
    EXPECT_FLOAT_EQ(height(GAME_LANGUAGE_GER), english);
    EXPECT_NEAR(height(GAME_LANGUAGE_FRE), english * 0.8f, 0.01f);
}

// Chinese, Korean and Russian, which the big letters cannot spell, get the record table's
// extra heading picture; the others do not.
TEST_F(MenuTextRowsTest, RecordTableHasItsExtraHeadingInLanguagesEightToEleven) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    const std::string file = zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/tables/menuart.tbl");
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(SetMenuArtTables(std::vector<uint8_t>(file.begin(), file.end())));
    const MenuSpriteEntry* list = GetMenuSpriteList(kRecordTableExtraHeadingList);
    ASSERT_NE(list, nullptr) << "the kit has the picture";
    TlSprite picture{};
    picture.textureSlot = kPictureSlot;
    picture.scaleX = picture.scaleY = 1.0f;
    picture.u1 = picture.v0 = 1.0f;
    picture.alpha = 1.0f;
    for (const MenuSpriteEntry* e = list; e->sprite != 0; ++e) SetMenuSpriteRecord(e->sprite, picture);
    for (int language = 0; language < 12; ++language) {
        SCOPED_TRACE(language);
        GameLanguageIndex = GameLanguage(language);
        At({0, 3, 0, 2});
        MenuFrame();
        EXPECT_EQ(QueuedOnSlot(kPictureSlot) > 0, language >= 8);
    }
    LoadMenuArtTables();
}

// Flag 0x20000 makes the letters half again as tall and no wider: the line keeps its length.
TEST_F(MenuTextRowsTest, TallLettersGrowInHeightOnly) {
    auto draw = [](uint32_t flags) {
        tlClearSprites(0, 0);
        DrawMenuText(flags, L"AB", 100.0f, 200.0f, 0.0f);
        return Queued();
    };
    const std::vector<Glyph> plain = draw(0x1);
    const std::vector<Glyph> tall = draw(0x1 | 0x20000);
    ASSERT_EQ(Text(plain), L"AB");
    ASSERT_EQ(Text(tall), L"AB");
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(tall[i].w, plain[i].w) << i;
        EXPECT_FLOAT_EQ(tall[i].h, plain[i].h * 1.5f) << i;
        EXPECT_FLOAT_EQ(tall[i].x, plain[i].x) << i;
    }
    // Centred, the line stands where the plain one does.
    const std::vector<Glyph> centred = draw(0x1 | 0x4), tallCentred = draw(0x1 | 0x4 | 0x20000);
    EXPECT_FLOAT_EQ(tallCentred[0].x, centred[0].x);
}

// The settings' values stand in one column in every language the game runs in (the host's
// languages; Japanese, Korean and Chinese run in English): the languages that draw the other
// values further right find the SE volume's moved as far in their own layout.
TEST_F(MenuTextRowsTest, SettingsValuesStandInOneColumnInEveryLanguage) {
    const struct {
        GameLanguage language;
        const char* folder;
    } languages[] = {{GAME_LANGUAGE_ENG, "eng"}, {GAME_LANGUAGE_GER, "ger"}, {GAME_LANGUAGE_FRE, "fre"},
                     {GAME_LANGUAGE_SPA, "spa"}, {GAME_LANGUAGE_ITA, "ita"}, {GAME_LANGUAGE_POR, "por"},
                     {GAME_LANGUAGE_RUS, "rus"}};
    g_SaveData.bytes[kSaveOptionsOffset + OPT_SE_VOLUME] = 1;
    for (const auto& l : languages) {
        SCOPED_TRACE(l.folder);
        const char* file = "settings_ios_noselect_music.xml";
        AddLayout("scr16to9", "iphone", l.folder, file, zvkit::BuildLayout(file, zvkit::SettingsValueShift(l.folder)));
        LangFileDirData::SetFolders(&g_UiData, int(l.language), 3, "iphone");
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
        GameLanguageIndex = l.language;
        At({3, 1, 0}); // help and options, settings
        MenuFrame();
        const std::vector<Glyph> glyphs = Queued();
        const std::wstring text = Text(glyphs);
        // The value's letters: the volume found by the arrows that follow it, the controls' value
        // by its word (drawn once, as a framed value).
        const auto centre = [&](const std::wstring& found, size_t letters) {
            const size_t at = text.find(found);
            if (at == std::wstring::npos) return -1000.0f;
            const Glyph& last = glyphs[at + letters - 1];
            return (glyphs[at].x + last.x + last.w) / 2.0f;
        };
        const float volume = centre(L"1<>", 1), controls = centre(L"TILT", 4);
        ASSERT_GT(volume, 0.0f) << std::string(text.begin(), text.end());
        ASSERT_GT(controls, 0.0f) << std::string(text.begin(), text.end());
        EXPECT_NEAR(volume, controls, 4.0f);
    }
}

// The front end's first frame sets the SE-volume row's position.
TEST_F(MenuTextRowsTest, TheFirstFrontEndFrameSetsTheSeVolumeRowPosition) {
    SeVolumeRowPosition = 0;
    game_sub_state = 0;
    FrontEndFrame();
    EXPECT_EQ(SeVolumeRowPosition, 280);
}

// The box round a panel frame's pieces (sprite 119) queued since the last clear.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int pieces = 0;
};
Box FramePieces() {
    Box b;
    for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
        const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(i);
        if (v->textureSlot != 119) continue;
        ++b.pieces;
        for (int k = 0; k < v->vertexCount; ++k) {
            b.x0 = std::min(b.x0, v[k].x), b.x1 = std::max(b.x1, v[k].x);
            b.y0 = std::min(b.y0, v[k].y), b.y1 = std::max(b.y1, v[k].y);
        }
    }
    return b;
}

// A panel box is a panel frame placed as every panel frame is, by its middle: (x + 160,
// y + 72) for kinds 0-2 and 4, (x + 312, y + 72) for kinds 3 and 5, grown in 6 frames and
// held 3. The advice notice's frame is the kind-5 box at (8, 264), the same box piece for
// piece, whole on the screen.
TEST_F(MenuTextRowsTest, APanelBoxStandsOnItsMiddleAndTheAdviceFrameIsTheKindFiveBox) {
    const struct {
        int kind;
        float x, y, middleX, middleY;
    } cases[] = {{0, 40.0f, 100.0f, 200.0f, 172.0f},
                 {4, 160.0f, 215.0f, 320.0f, 287.0f},
                 {3, 0.0f, 0.0f, 312.0f, 72.0f},
                 {5, 8.0f, 264.0f, 320.0f, 336.0f}};
    // The frame's piece: an 8 x 8 white picture in its slot.
    constexpr TlConsoleAddress kPieceTexels = 0x0C500000u;
    gfxtest::ConsoleMemory::Put16(kPieceTexels, std::vector<uint16_t>(64, 0xFFFF));
    TlTextureDesc piece;
    piece.width = piece.height = 8;
    piece.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
    piece.data = kPieceTexels;
    tlDispStripLoadTexture(119, &piece);
    ASSERT_NE(g_tevraTextureSlots[119].texture, nullptr);
    Box kindFive;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        resetPanelFrames(6);
        int frames = 0;
        for (; frames < 20; ++frames) {
            tlClearSprites(0, 0);
            if (DrawPanelBox(c.kind, c.x, c.y) == 1) break;
        }
        EXPECT_EQ(frames, 9) << "grows in 6 frames and holds 3";
        const Box b = FramePieces();
        ASSERT_EQ(b.pieces, 8);
        EXPECT_NEAR((b.x0 + b.x1) / 2.0f, c.middleX, 0.5f);
        EXPECT_NEAR((b.y0 + b.y1) / 2.0f, c.middleY, 0.5f);
        if (c.kind == 5) kindFive = b;
    }
    EXPECT_EQ(DrawPanelBox(6, 0.0f, 0.0f), -1);

    At({0, 2, 2}); // play game, Zorky Box, the first mini-game
    OpenAdviceNotice();
    Box notice;
    for (int frame = 0; frame < 30; ++frame) {
        tlClearSprites(0, 0);
        UpdateMenuInput(1);
        RunOverlayMenu();
        notice = FramePieces();
    }
    ASSERT_EQ(notice.pieces, 8);
    EXPECT_NEAR(notice.x0, kindFive.x0, 0.01f);
    EXPECT_NEAR(notice.x1, kindFive.x1, 0.01f);
    EXPECT_NEAR(notice.y0, kindFive.y0, 0.01f);
    EXPECT_NEAR(notice.y1, kindFive.y1, 0.01f);
    EXPECT_GE(notice.x0, 0.0f);
    EXPECT_LE(notice.x1, 640.0f);
    EXPECT_LE(notice.y1, 480.0f) << "the notice's frame stays on the screen";
}

// The advice notice: its frame is the panel box of kind 5 at (8, 264), centred on
// (320, 336) with its left edge at 8, its ground inside its band; its six lines are written 25
// apart from 265, each centred 5 units below its y as the device font's lines are, all
// inside the frame.
TEST_F(MenuTextRowsTest, TheAdviceNoticeFrameHoldsItsLinesWhereTheyAreWritten) {
    At({0, 2, 2}); // play game, Zorky Box, the first mini-game
    OpenAdviceNotice();
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (int frame = 0; frame < 30 && left > 1e8f; ++frame) {
        tlClearSprites(0, 0);
        UpdateMenuInput(1);
        RunOverlayMenu();
        // The frame's fill: the one wide plate of the notice.
        ForEachPlate([&](float x0, float y0, float x1, float y1) {
            if (x1 - x0 > 500.0f && x1 - x0 < 640.0f) left = x0, top = y0, right = x1, bottom = y1;
        });
    }
    ASSERT_LT(left, 1e8f) << "the frame grew and was filled";
    // The fill stands 4 units inside the frame's lines.
    EXPECT_NEAR(left - 4.0f, 8.0f, 0.5f);
    EXPECT_NEAR(right + 4.0f, 632.0f, 0.5f);
    EXPECT_NEAR((top + bottom) / 2.0f, 336.0f, 0.5f) << "centred on 264 + 72";
    const std::vector<Glyph> glyphs = Queued();
    for (int line = 0; line < 6; ++line) {
        const std::wstring text = MenuText(kMiniGameAdvice, line);
        if (text.empty()) continue;
        SCOPED_TRACE(line);
        const Glyph* g = Find(glyphs, text);
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(g->y + g->h / 2.0f, 265.0f + 5.0f + 25.0f * float(line), 0.75f);
        EXPECT_GT(g->y, top - 4.0f);
        EXPECT_LT(g->y + g->h, bottom + 4.0f);
    }
}

// The panel boxes count their rows in one unit: a kind-5 box (38 rows) is twice the height
// of a kind-4 box (19).
TEST_F(MenuTextRowsTest, EveryPanelBoxKindCountsItsRowsInOneUnit) {
    for (const int kind : {0, 1, 2, 4}) EXPECT_FLOAT_EQ(PanelBoxHalfHeight(kind), 19.0f * kPanelRow / 2.0f) << kind;
    EXPECT_FLOAT_EQ(PanelBoxHalfHeight(3), 2.0f * PanelBoxHalfHeight(4));
    EXPECT_FLOAT_EQ(PanelBoxHalfHeight(5), 2.0f * PanelBoxHalfHeight(4));
}

// Two unlock notices due on the Zorky Box menu: the first alone stands there, with no dim
// over the menu; its frame is the kind-4 box at the kit's notice place and its four lines
// stand where the kit's layout rows put them, inside its ground.
TEST_F(MenuTextRowsTest, AnUnlockNoticeStandsAloneWithoutADimItsLinesInItsBox) {
    namespace cat = zvkit::catalogue;
    At({0, 2, 0});
    UnlockPageState[0] = UnlockPageState[1] = 2;
    resetPanelFrames(4);
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f, widest = 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
        tlClearSprites(0, 0);
        UnlockContentScreen();
    }
    ForEachPlate([&](float x0, float y0, float x1, float y1) {
        widest = std::max(widest, x1 - x0);
        if (x1 - x0 > 400.0f && x1 - x0 < 600.0f) left = x0, top = y0, right = x1, bottom = y1;
    });
    ASSERT_LT(left, 1e8f) << "the notice's box grew and was filled";
    EXPECT_LT(widest, 600.0f) << "nothing spans the screen: no dim";
    EXPECT_NEAR((left + right) / 2.0f, cat::kUnlockNoticeMiddleX, 0.5f);
    EXPECT_NEAR((top + bottom) / 2.0f, cat::kUnlockNoticeMiddleY, 0.5f);
    EXPECT_NEAR(bottom - top + 8.0f, 19.0f * kPanelRow, 0.5f) << "19 rows, the ground 4 inside the frame";
    const std::vector<Glyph> glyphs = Queued();
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        const std::wstring second = MenuText(kUnlockPageLines, 4 + line);
        if (line == 0) { EXPECT_EQ(Find(glyphs, second), nullptr) << "the second waits"; }
        const std::wstring text = MenuText(kUnlockPageLines, line);
        if (text.empty()) continue;
        const Glyph* g = Find(glyphs, text);
        ASSERT_NE(g, nullptr);
        EXPECT_NEAR(g->y + g->h / 2.0f, cat::kUnlockLineY(line) + 5.0f, 0.75f);
        EXPECT_GT(g->y, top);
        EXPECT_LT(g->y + g->h, bottom);
    }
}

// A name appended to a message row (the slot of "MEMORY CARD SLOT") is written at the
// appended size (the row picture's letters' height), its letters 14 units apart, not at the
// font's full size.
TEST_F(MenuTextRowsTest, AMessageRowsAppendedNameIsWrittenAtItsSize) {
    MessageRow rows[kMessageRows * kMessageLanguages] = {};
    rows[7 * kMessageLanguages + 1] = {uint16_t(kPictureSlot), 0, 200};
    SetMessageTable(rows);
    tlClearSprites(0, 0);
    DrawMessageRow(0x20, 7, L"A1", 100.0f, 240.0f);
    SetMessageTable(nullptr);
    const std::vector<Glyph> glyphs = Queued();
    const Glyph* a = Find(glyphs, L"A1");
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->h, 16.0f * kMessageAppendSize / kMenuTextFullSize, 0.01f);
    EXPECT_NEAR(a[1].x + a[1].w / 2.0f - (a->x + a->w / 2.0f), 14.0f, 0.5f);
}

} // namespace
