// The menu screens on the kit's own layouts (as the kit generator writes them, loaded as the
// game loads them): every list the pause, help, settings, special, records and record-table
// screens draw finds a coordinate row per item, on the design screen, and the lists that
// are buttons as well draw each item on its own button.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "game/menus/UiData.h"
#include "tests/game/menus/ScreenKit.h"
#include "tools/kit/KitGenerator.h"
#include "tools/kit/KitUiCatalogue.h"

using menutest::ScreenFixture;

namespace {

class KitScreensTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        for (const char* file : zvkit::catalogue::kLayoutFiles)
            AddLayout("scr16to9", "iphone", "eng", file, zvkit::BuildLayout(file));
        StartScreen(1136, 640, 3, 1136, 640);
    }
    void TearDown() override {
        // The next tests find no layouts of the kit left loaded.
        dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({}));
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
        ScreenFixture::TearDown();
    }
    static int Rows(const char* id, CoordRow* rows, size_t capacity) {
        return LangFileDirData::GetCoordList(&g_UiData, id, rows, capacity);
    }
};

TEST_F(KitScreensTest, EveryListOfTheScreensHasARowPerItem) {
    // Each layout id with the number of items its screen draws there.
    const std::pair<const char*, int> lists[] = {
        {"pauseongame|PauseOnGameList", 4},
        {"pauseongameads|PauseOnGameList", 4},
        {"pausehelpandoption|PauseHandOList", 5},
        {"helpandoption|HelpAndOptionList", 7},
        {"helpandoption|LegalLine", 1},
        {"settings|LeftScrLetter", 5},
        {"settings|Back", 1},
        {"settings|SEVolumeLevel", 1},
        {"settings|Vibration", 1},
        {"settings|Control", 1},
        {"settings|BGMMute", 1},
        {"special|SpecialList", 4},
        {"special|Offset", 4},
        {"special|Exit", 1},
        {"record|RecordList", 6},
        {"putrecord|PutRecordList", 3},
        {"putrecord|Exit", 1},
        {"putrecord|SelectRule", 4},
        {"putrecord|ZorkyBoxName1", 1},
        {"putrecord|ZorkyBoxName2", 1},
        {"mainhowtoplay|LeftAndRight", 1},
        {"mainhowtoplay|Exit", 1},
        {"readyset|ReadySetList", 2},
        {"readyset|GoBackMenu", 2},
        {"readyset|Retry", 2},
        {"readyset|PauseRetry", 1},
    };
    for (const auto& [id, count] : lists) {
        SCOPED_TRACE(id);
        CoordRow rows[16];
        const int n = Rows(id, rows, 16);
        EXPECT_GE(n, count);
        std::set<std::pair<float, float>> points;
        for (int i = 0; i < n; ++i) {
            // The 16:9 design width runs from -106 to 746 around the 640-unit area.
            EXPECT_GE(rows[i].x, -106.0f) << i;
            EXPECT_LE(rows[i].x, 746.0f) << i;
            EXPECT_GE(rows[i].y, 0.0f) << i;
            EXPECT_LE(rows[i].y, 470.0f) << i;
            points.insert({rows[i].x, rows[i].y});
        }
        // Only the rule list (read for its count; one name drawn) shares one point.
        if (std::string(id) != "putrecord|SelectRule") { EXPECT_EQ(int(points.size()), n) << "items overlap"; }
    }
}

TEST_F(KitScreensTest, ButtonListsDrawEachItemOnItsButton) {
    struct Case {
        int screen;
        const char* list;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {18, "pauseongame|PauseOnGameList", {"Resume", "Help And Option", "Main Menu", "Retry"}},
        {19, "pausehelpandoption|PauseHandOList", {"Controls", "Settings", "PrivacyPolicy", "TermsOfUse", "Exit"}},
        {3,
         "helpandoption|HelpAndOptionList",
         {"Controls", "Settings", "Credits", "Special", "PrivacyPolicy", "TermsOfUse", "Exit"}},
        {11, "record|RecordList", {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"}},
        {12, "putrecord|PutRecordList", {"AC", "OR", "ZB"}},
        {12, "putrecord|Exit", {"Exit"}},
        {24, "special|SpecialList", {"Display Speed", "Arrow", "Destination Mark", "Another Day"}},
        {24, "special|Exit", {"Exit"}},
        {20, "settings|Back", {"Exit"}},
        {20, "settings|Control", {"Controls"}},
        {20, "settings|Vibration", {"Vibration"}},
        {20, "settings|BGMMute", {"Mute"}},
        {13, "zorkybox|Enter", {"ZBEnter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Show(c.screen);
        CoordRow rows[16];
        ASSERT_GE(Rows(c.list, rows, 16), int(c.buttons.size()));
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            Quelm::MGui::MWidget* w = FindScreenButton(GetGuiScreenManager(), c.buttons[i]);
            ASSERT_NE(w, nullptr) << c.buttons[i];
            const Quelm::MGui::MRectF& r = w->GetRect();
            // The text's point back in the layout (its line centred half a line below).
            const float x = (rows[i].x + 106.0f) / 0.75f;
            const float y = (rows[i].y + 10.0f) / 0.75f;
            EXPECT_GE(x, r.x) << c.buttons[i];
            EXPECT_LE(x, r.x + r.w) << c.buttons[i];
            EXPECT_GE(y, r.y) << c.buttons[i];
            EXPECT_LE(y, r.y + r.h) << c.buttons[i];
        }
    }
}

} // namespace
