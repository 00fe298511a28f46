// Driver select run through the game's own in-game sub-states, read back as the texts the
// frame queued: the HUD's pass draws the labels of the special options over the scene
// (another day, no arrows, no destination mark, both as EXPERT), and while the player
// chooses nothing stands over the middle of the screen (where a tap decides). A mini-game's
// record table is read back the same way, its texts measured as the printer drew them.
#include "game/menus/Records.h"
#include "game/menus/MenuDraw.h"
#include <cstring>
#include <map>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/core/EventList.h"
#include "game/core/FontHelper.h"
#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/GuiController.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/UiData.h"
#include "platform/time/HostClock.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempFolders.h"
#include "tools/fonts/GlyphTableWriter.h"
#include "tools/kit/KitGenerator.h"

// A namespace of its own: the folder's tests build as one unit.
namespace driverselecthud {

class DriverSelectHudTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        zvtest::StartFixedStepHost();
        tlPadInit();
        init_save_data();
        reset_event_heap();
        // The fonts of the menus and the labels, each table at its own length: glyphs from
        // the space up in 16-pixel cells.
        const std::pair<const char*, int> kTables[] = {{"1", 161}, {"2", 160}, {"3", 63}};
        for (const auto& [n, count] : kTables) {
            std::vector<zvtools::GlyphRecord> glyphs;
            for (int i = 0; i < count; ++i) glyphs.push_back({0x20 + i, (i % 16) * 16, (i / 16) * 16, 12, 16});
            WriteFile(std::string("tables/newfont") + n + ".gly", zvtools::WriteGlyphTable(glyphs));
            WriteFile(std::string("newtexture/newfont") + n + ".dds", "image bytes");
        }
        FontHelper::RegisterFonts();
        tlProbeEnable(true);
    }
    void TearDown() override {
        tlProbeEnable(false);
        tlPadFree();
        zvtest::EndFixedStepHost();
        for (int i = 1; i <= 3; ++i) SpecialValues[i] = i == 3 ? 0 : 1;
        game_mode = 0;
        game_sub_state = 0;
        CarSelectState = 0;
        layertest::LayerFixture::TearDown();
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(folders_.Data(name)).parent_path());
        FILE* f = std::fopen(folders_.Data(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // One logic step as the host runs it; the texts it queued.
    static std::vector<std::wstring> Step(uint32_t pressed = 0) {
        tlProbeClear();
        TlPadPort* port = tlPadGetPort(0);
        for (size_t offset : {kTlPadHeldOffset, kTlPadPressedOffset})
            for (size_t i = 0; i < 4; ++i) port->bytes[offset + i] = uint8_t(pressed >> (8 * i));
        run_game_frame();
        sync_system_state();
        zvp::HostClock::BeginFrame();
        std::vector<std::wstring> texts;
        for (const TlProbeText& t : tlProbeFrame().texts) texts.push_back(t.text);
        return texts;
    }
    static bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
        for (const std::wstring& t : texts)
            if (t == text) return true;
        return false;
    }

    zvtest::TempFolders folders_;
};

TEST_F(DriverSelectHudTest, TheSpecialOptionsLabelsStandOverTheScene) {
    const std::wstring kLabels[] = {L"no arrows", L"no destination mark", L"EXPERT", L"another day"};
    // The special screen's switches: arrow, destination mark (off sets the option) and
    // another day (on sets it).
    struct Case {
        int arrow, mark, anotherDay;
        const wchar_t* choosing; // the label of the expert options while choosing (null none)
    } const kCases[] = {
        {1, 1, 0, nullptr},   {0, 1, 0, L"no arrows"}, {1, 0, 0, L"no destination mark"},
        {0, 0, 0, L"EXPERT"}, {1, 1, 1, nullptr},      {0, 0, 1, L"EXPERT"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " mark " << c.mark << " another day "
                                        << c.anotherDay);
        SpecialValues[1] = c.arrow;
        SpecialValues[2] = c.mark;
        SpecialValues[3] = c.anotherDay;
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = INGAME_DRIVER_SELECT_START;
        Step();
        ASSERT_EQ(game_sub_state, INGAME_DRIVER_SELECT);
        std::vector<std::wstring> texts = Step();
        ASSERT_EQ(CarSelectState, 0);
        for (const std::wstring& label : kLabels)
            EXPECT_EQ(Has(texts, label), c.choosing != nullptr && label == c.choosing)
                << std::string(label.begin(), label.end());
        // The driver record's variant word is cleared as the scene opens and written again by
        // the decision: another day shows from then on, with the expert label.
        Step(kPadBitA);
        ASSERT_EQ(CarSelectState, 1);
        texts = Step();
        EXPECT_EQ(Has(texts, L"another day"), c.anotherDay == 1);
        if (c.choosing != nullptr) { EXPECT_TRUE(Has(texts, c.choosing)); }
    }
}

TEST_F(DriverSelectHudTest, NothingButTheSceneStandsOnTheTapAreaWhileThePlayerChooses) {
    // The kit's driver select layout on a 16:9 phone. The middle of the screen is the
    // scene's slider, which no cursor reaches: a prompt or plate there is a target the keys
    // never land on.
    WriteFile("xml_ui/scr16to9/iphone/eng/carselect.xml", zvkit::BuildLayout("carselect.xml"));
    WriteFile("xml_ui/filename.xml",
              "<LangFileDirData>\n  <Vector>\n    "
              "<File>xml_ui\\scr16to9\\iphone\\eng\\carselect.xml</File>\n"
              "  </Vector>\n</LangFileDirData>\n");
    ProfileScreenWidth = GuiDesignWidth = 1136;
    ProfileScreenHeight = GuiDesignHeight = 640;
    LangFileDirData::SetFolders(&g_UiData, 1, 3, "iphone");
    LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    game_mode = GAME_MODE_IN_GAME;
    game_sub_state = INGAME_DRIVER_SELECT_START;
    Step();
    tlProbeClear();
    const std::vector<std::wstring> texts = Step();
    ASSERT_EQ(CarSelectState, 0);
    EXPECT_FALSE(Has(texts, L"ENTER"));
    // The driver's name plate is the one plate of the choosing screen, at its foot.
    for (const TlProbeContainer& c : tlProbeFrame().containers) EXPECT_GT(c.box.y0, 380.0f) << "a plate over the scene";
    ProfileScreenWidth = ProfileScreenHeight = 0;
    GuiDesignWidth = GuiDesignHeight = 0;
}

// A combo game's record stands in its column with its word: "12 combo" ends before the
// name beside it starts, on a table of the game's own font sizes.
TEST_F(DriverSelectHudTest, AComboRecordEndsBeforeTheNameBesideIt) {
    std::memcpy(g_SaveData.playerBlock(0), "ZIP", 4);
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
    uint8_t* row = MiniGameRows(g_SaveData.playerBlock(0), 4);
    save_write_s32(row, 12);
    row[8] = 0; // the driver byte
    RebuildRankings();
    for (const uint32_t flags : {0x0u, 0x21u}) {
        SCOPED_TRACE(flags);
        tlProbeClear();
        DrawRecordTable(flags, -1, 8 + 4, 0, 0, 1, 100.0f, 200.0f);
        std::map<int, TlProbeBox> items;
        std::map<int, std::wstring> words;
        for (const TlProbeText& t : tlProbeFrame().texts) {
            TlProbeBox& b = items[t.item];
            if (words[t.item].empty()) b = t.box;
            b.x0 = std::min(b.x0, t.box.x0);
            b.x1 = std::max(b.x1, t.box.x1);
            words[t.item] += t.text;
        }
        const TlProbeBox* value = nullptr;
        for (const auto& [item, text] : words)
            if (text.find(L"combo") != std::wstring::npos) value = &items[item];
        ASSERT_NE(value, nullptr);
        // The name: the nearest item right of the record's start.
        const TlProbeBox* name = nullptr;
        for (const auto& [item, box] : items)
            if (&box != value && box.x0 > value->x0 && (name == nullptr || box.x0 < name->x0)) name = &box;
        ASSERT_NE(name, nullptr);
        EXPECT_LT(value->x1 + 4.0f, name->x0) << "the combo's word runs into the name";
    }
}

} // namespace driverselecthud
