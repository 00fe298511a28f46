// Results: the licence grade table, the ranking insert read back from the save record
// (a new first place, a tie, the row the live rank left out, rank 100), how the results
// end by rule and grade, a skip, the customer count's cap, and where the widest results stand
// on the kit's art.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/menus/Records.h"
#include "game/menus/DriverSelect.h"
#include "game/core/SaveData.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Results.h"
#include "tests/game/world/hud/HudFixture.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitHudCatalogue.h"
#include "tools/kit/ResultsTableWriter.h"

namespace {

using namespace hudtest;

TEST(ResultsTables, TheKitsFileIsTakenFromBytesAndACutOrForeignOneRefused) {
    const std::vector<uint8_t> file = zvkit::BuildResultsTableFile();
    EXPECT_TRUE(setResultsTables(file));
    EXPECT_FALSE(setResultsTables(std::vector<uint8_t>(file.begin(), file.begin() + 40)));
    EXPECT_FALSE(setResultsTables({}));
    EXPECT_FALSE(setResultsTables(std::vector<uint8_t>(64, 0xA5)));
    EXPECT_TRUE(setResultsTables(file));
}

TEST(LicenseGrade, ByTotal) {
    const struct {
        int32_t total;
        int grade, reveal, base;
    } cases[] = {
        {600000, 999, 325, 40}, {599999, 99, 325, 40}, {500000, 99, 325, 40}, {350000, 0, 325, 35},
        {349999, 1, 315, 32},   {250000, 1, 315, 32},  {200000, 2, 305, 29},  {150000, 3, 295, 26},
        {100000, 4, 285, 23},   {99999, 5, 275, 20},   {1, 5, 275, 20},       {0, 6, 265, 20},
        {-5, 6, 265, 20},
    };
    for (const auto& c : cases) {
        const int grade = getLicenseGrade(c.total);
        EXPECT_EQ(grade, c.grade) << c.total;
        EXPECT_EQ(licenseRevealFrame(grade), c.reveal) << c.total;
        EXPECT_EQ(licenseRollBase(grade), c.base) << c.total;
    }
}

struct Row {
    int32_t total;
    int32_t date;
};

std::vector<Row> ReadTable(const uint8_t* t) {
    std::vector<Row> rows;
    for (int i = 0; i < 100; ++i) {
        const uint8_t* p = i < 20 ? t + 16 * i : t + 320 + 8 * (i - 20);
        rows.push_back({save_read_s32(p), save_read_s32(p + (i < 20 ? 12 : 4))});
    }
    return rows;
}

bool Sorted(const std::vector<Row>& rows) {
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].total > rows[i - 1].total) return false;
    return true;
}

class ResultsTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        game_sub_state = 9;
        MenuPaths[kFrontEndPath].index[2] = 0;
        write_default_ranking(g_SaveData.ranking(0), 0);
        g_RaceWork = RaceWork{};
        g_PlayerLayoutVariant = 0;
        deliveredCount = 0;
        initHud();
    }
    void TearDown() override {
        MenuPaths[kFrontEndPath].index[2] = 0;
        game_mode = 0;
        HudFixture::TearDown();
    }
    // The HUD ranks the final money as its last transfer would, then the results start.
    void Finish(int32_t money, int driver = 2) {
        bindClockHud(&g_RaceWork.gameClock, &g_RaceWork.pendingBonus, &g_RaceWork.money, &g_RaceWork.rideEarnings,
                     nullptr);
        g_RaceWork.money = money;
        updateLiveRank();
        initResults(driver);
    }
    // Frames until the results hand over; the results frame counter when they did.
    int RunToEnd() {
        for (int i = 0; i < 2000 && game_sub_state == 9; ++i) updateResults();
        return g_ResultsState.frame;
    }
};

TEST_F(ResultsTest, ANewFirstPlaceTakesAFullRow) {
    deliveredCount = 12;
    Finish(700000, 6);
    const uint8_t* t = g_SaveData.ranking(0);
    EXPECT_EQ(save_read_s32(t), 700000);
    EXPECT_EQ(t[4], 12);
    EXPECT_EQ(t[5], 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 6), 3), "***");
    EXPECT_EQ(save_read_s32(t + 12), 0);
    const auto rows = ReadTable(t);
    EXPECT_EQ(rows[1].total, 600000);
    EXPECT_EQ(rows[20].total, 350000) << "row 20 moved into the first short row";
    EXPECT_EQ(rows[20].date, 81);
    EXPECT_EQ(rows[99].total, 2000) << "the oldest row, the last, made the room";
    EXPECT_TRUE(Sorted(rows));
}

TEST_F(ResultsTest, ATieRanksAfterTheStoredTotal) {
    Finish(580000);
    const auto rows = ReadTable(g_SaveData.ranking(0));
    EXPECT_EQ(rows[0].total, 600000);
    EXPECT_EQ(rows[1].total, 580000);
    EXPECT_EQ(rows[1].date, 99) << "the stored one stays first";
    EXPECT_EQ(rows[2].total, 580000);
    EXPECT_EQ(rows[2].date, 0);
    EXPECT_TRUE(Sorted(rows));
}

TEST_F(ResultsTest, TheRowTheRankLeftOutMakesTheRoomAndTheTableStaysSorted) {
    // The oldest short row sits in the middle (row 51): the live rank counted without it.
    uint8_t* t = g_SaveData.ranking(0);
    save_write_s32(t + 320 + 30 * 8 + 4, -1);
    const int32_t oldest = save_read_s32(t + 320 + 30 * 8);
    initHud();
    Finish(1500); // above the last row's 1000, below the 99th listed total (2000)
    EXPECT_EQ(g_PublishedRank, 99);
    const auto rows = ReadTable(t);
    EXPECT_TRUE(Sorted(rows));
    EXPECT_EQ(rows[98].total, 1500);
    EXPECT_EQ(rows[99].total, 1000) << "the last row is kept";
    for (const Row& r : rows) EXPECT_NE(r.total, oldest);
}

TEST_F(ResultsTest, NothingIsWrittenWithoutARankOrInAVariantGame) {
    const std::vector<Row> before = ReadTable(g_SaveData.ranking(0));
    Finish(500); // no rank
    EXPECT_EQ(g_ResultsState.rank, kNoRank);
    EXPECT_EQ(ReadTable(g_SaveData.ranking(0))[99].total, before[99].total);
    initHud();
    g_PlayerLayoutVariant = 1;
    Finish(700000);
    EXPECT_EQ(ReadTable(g_SaveData.ranking(0))[0].total, 600000);
    g_PlayerLayoutVariant = 0;
    MenuPaths[kFrontEndPath].index[2] = 2;
    g_PublishedRank = 1;
    g_RaceWork.money = 700000;
    initResults(0);
    EXPECT_EQ(ReadTable(g_SaveData.ranking(0))[0].total, 600000) << "timed rules are not ranked";
    EXPECT_FALSE(insertRankingRow(g_SaveData.ranking(0), 100, 1, 0, 0));
    EXPECT_FALSE(insertRankingRow(g_SaveData.ranking(0), 0, 1, 0, 0));
}

// The Arcade and Original records keep the ranking position the game reached: the results
// hand the rank on to the record the player then enters.
TEST_F(ResultsTest, TheRecordOfTheGameKeepsTheRankItReached) {
    struct Case {
        int32_t money;
        uint8_t extra;
    };
    for (const Case& c : {Case{700000, 1}, Case{500, uint8_t(kNoRank)}}) {
        initHud();
        Finish(c.money);
        EXPECT_EQ(LastRankingPosition, c.extra) << c.money;
        // The clock's time-up keeps the score the record is made from.
        clockTimeUpPhase();
        EXPECT_EQ(LastGameScore, c.money);
        MenuPaths[kFrontEndPath].index[1] = 0;
        const int32_t at = InsertRecord(&LastGameScore);
        ASSERT_GE(at, 0) << c.money;
        const RecordRow row =
            ReadRecordRow(RuleRows(g_SaveData.playerBlock(CurrentPlayer), 0, 0) + at * kRecordRowSize);
        EXPECT_EQ(row.value, c.money);
        EXPECT_EQ(row.extra, c.extra) << c.money;
    }
}

TEST_F(ResultsTest, HowTheResultsEnd) {
    const struct {
        int rule;
        int32_t total;
        int lastFrame; // the frame counter when the sub-state changed
        int next;
    } cases[] = {
        {0, 350000, 325 + 510, 12}, // the Arcade rule with a top grade: the ending
        {0, 600000, 325 + 510, 12},     {0, 200000, 305 + 390, 2},
        {2, 350000, 325 + 125 + 60, 2}, // a timed rule: game over at d + L + 60
        {1, 0, 265 + 140 + 60, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        MenuPaths[kFrontEndPath].index[2] = c.rule;
        game_sub_state = 9;
        initHud();
        Finish(c.total);
        EXPECT_EQ(RunToEnd(), c.lastFrame);
        EXPECT_EQ(game_sub_state, c.next);
    }
}

TEST_F(ResultsTest, StartSkipsTheRollToTheGrade) {
    deliveredCount = 5000;
    Finish(123456);
    EXPECT_EQ(g_ResultsState.customers, 999);
    for (int i = 0; i < 100; ++i) updateResults();
    EXPECT_EQ(g_ResultsState.digits[7].stopped, 0);
    g_PadState[0].held |= 0x8;
    updateResults();
    g_PadState[0].held &= ~0x8u;
    EXPECT_EQ(g_ResultsState.skipped, 1);
    EXPECT_EQ(g_ResultsState.frame, g_ResultsState.revealFrame + 1);
    EXPECT_EQ(g_ResultsState.shownCustomers, 999);
    const int32_t want[8] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g_ResultsState.digits[k].shown, want[k]) << k;
    // After the skip the results end 120 frames after the grade was reached.
    const int reached = g_ResultsState.gradeReached;
    EXPECT_EQ(reached, g_ResultsState.revealFrame);
    RunToEnd();
    EXPECT_EQ(g_ResultsState.frame, reached + 120);
    EXPECT_EQ(game_sub_state, 2);
}

TEST_F(ResultsTest, DigitsRollIntoTheirTargets) {
    Finish(98765432);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g_ResultsState.digits[k].steps, 40 + 1 + k) << "grade 999's base is 40";
    EXPECT_EQ(g_ResultsState.grade, 999);
    int frames = 0;
    while (!g_ResultsState.digits[7].stopped && frames < 1000) {
        updateResults();
        ++frames;
    }
    const int32_t want[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g_ResultsState.digits[k].shown, want[k]) << k;
}

// The total's digits as drawn once the roll has stopped, read left to right: no leading
// zeros, the units digit always.
TEST_F(ResultsTest, TheTotalIsDrawnWithoutLeadingZeros) {
    for (int slot = 240; slot <= 249; ++slot) LoadTexture(slot, 32, 32);
    const struct {
        int32_t total;
        const char* drawn;
    } cases[] = {
        {5, "5"}, {0, "0"}, {40, "40"}, {123, "123"}, {1000, "1000"}, {100000, "100000"}, {98765432, "98765432"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        game_sub_state = 9;
        Finish(c.total);
        for (int i = 0; i < 1000 && !g_ResultsState.digits[7].stopped; ++i) updateResults();
        ClearSprites();
        updateResults();
        std::vector<Queued> row;
        for (const Queued& q : Sprites())
            if (q.c[0].y < 300.0f && q.c[1].y > 240.0f && q.c[0].x > 80.0f && q.c[2].x < 440.0f) row.push_back(q);
        std::sort(row.begin(), row.end(), [](const Queued& a, const Queued& b) { return a.c[0].x < b.c[0].x; });
        std::string drawn;
        for (const Queued& q : row) drawn += q.slot >= 240 && q.slot <= 249 ? char('0' + q.slot - 240) : '?';
        EXPECT_EQ(drawn, c.drawn);
    }
}

// The grade is drawn at a tenth of its picture's size with the wobble added to that tenth:
// the reveal's first swings turn the letter inside out for a few frames, then it settles.
TEST_F(ResultsTest, TheWobbleIsAddedToTheGradesTenth) {
    LoadTexture(324, 64, 64); // grade code 4
    Finish(120000);
    ASSERT_EQ(g_ResultsState.grade, 4);
    const int d = g_ResultsState.revealFrame;
    int seen = 0, mirrored = 0;
    float last = 0.0f;
    while (g_ResultsState.frame < d + 140 && game_sub_state == 9) {
        const float wobble = g_ResultsState.wobble; // the value this frame draws with
        ClearSprites();
        updateResults();
        for (const Queued& q : SpritesOf(324)) {
            const float width = q.c[2].x - q.c[0].x;
            EXPECT_NEAR(width, 64.0f * (0.1f + wobble), 1e-3f) << "frame " << g_ResultsState.frame;
            if (width < 0.0f) ++mirrored;
            last = width;
            ++seen;
        }
    }
    EXPECT_GT(seen, 100);
    EXPECT_GT(mirrored, 0) << "the first swings pass through zero";
    EXPECT_NEAR(last, 6.4f, 1e-3f) << "settled at a tenth";
}

// The widest results drawn with the kit's pictures: eight digits of money and three of
// customers. Each word and number stands clear of the others and of the separator rows, on
// the first panel.
TEST_F(ResultsTest, TheWidestResultsStandApartOnTheirPanel) {
    constexpr int kPortrait = 16512, kBars = 16520;
    for (int slot : {93, 297, 299, 302, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249}) {
        const zvkit::catalogue::HudArt* art = zvkit::FindHudArt(slot);
        ASSERT_NE(art, nullptr) << slot;
        LoadTexture(slot, art->width, art->height);
    }
    LoadTexture(kPortrait, 64, 64);
    LoadTexture(kBars, int(zvkit::catalogue::kResultsBarWidth), int(zvkit::catalogue::kResultsBarHeight));
    deliveredCount = 999;
    Finish(99999999, 0);
    ASSERT_TRUE(setResultsTables(zvkit::BuildResultsTableFile()));
    while (g_ResultsState.frame < g_ResultsState.revealFrame && game_sub_state == 9) updateResults();
    ClearSprites();
    updateResults();

    struct Box {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        void Add(const Queued& q) {
            for (const Corner& c : q.c)
                x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
        }
        bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool Holds(const Box& o) const { return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1; }
    };
    const auto boxOf = [&](int slot) {
        Box b;
        for (const Queued& q : SpritesOf(slot)) b.Add(q);
        return b;
    };
    Box count, total;
    for (int slot = 240; slot <= 249; ++slot)
        for (const Queued& q : SpritesOf(slot)) (q.c[0].y < 200.0f ? count : total).Add(q);
    const struct {
        const char* name;
        Box box;
    } words[] = {{"portrait", boxOf(kPortrait)}, {"driver's name", boxOf(297)}, {"customers served", count},
                 {"CUSTOMER", boxOf(299)},       {"plural S", boxOf(302)},      {"total", total}};
    const std::vector<Queued> bars = SpritesOf(kBars);
    ASSERT_EQ(bars.size(), size_t(zvkit::catalogue::kResultsBars[0] + zvkit::catalogue::kResultsBars[1]));
    Box panel;
    for (int i = 0; i < zvkit::catalogue::kResultsBars[0]; ++i) panel.Add(bars[size_t(i)]);
    const std::vector<Queued> rows = SpritesOf(93);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < std::size(words); ++i) {
        EXPECT_LT(words[i].box.x0, words[i].box.x1) << words[i].name << " is drawn";
        EXPECT_TRUE(panel.Holds(words[i].box)) << words[i].name << " stays on the panel";
        for (size_t j = i + 1; j < std::size(words); ++j)
            EXPECT_FALSE(words[i].box.Meets(words[j].box)) << words[i].name << " meets " << words[j].name;
        for (const Queued& row : rows) {
            Box r;
            r.Add(row);
            EXPECT_FALSE(r.Meets(words[i].box)) << "a separator row runs through " << words[i].name;
        }
    }
    // The money sign stands a digit's width left of the first digit, on the panel too.
    EXPECT_GE(total.x0 - 34.0f, panel.x0);
}

} // namespace
