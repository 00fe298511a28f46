// The race HUD driven frame by frame: a ride from boarding through the tally to the money
// transfer, the caps, a fare that waits for a running roll, the ten-second voice of both
// clocks, the live rank against the stored rankings, and what the arena and the fixed-time
// rules leave out.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/SaveData.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/MenuEngine.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Printer.h"
#include "tests/game/world/hud/HudFixture.h"

namespace {

using namespace hudtest;

void SetRule(int rule) { MenuPaths[kFrontEndPath].index[2] = rule; }

class RaceHudTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        SetRule(0);
        write_default_ranking(g_SaveData.ranking(0), 0);
        g_RaceWork = RaceWork{};
        g_RaceWork.slowLimit = 300;
        initHud();
        gear = 1;
        bindClockHud(&g_RaceWork.gameClock, &g_RaceWork.pendingBonus, &g_RaceWork.money, &g_RaceWork.rideEarnings,
                     &gear);
    }
    void TearDown() override {
        SetRule(0);
        reset_event_heap();
        game_mode = 0;
        HudFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ClearSprites();
            drawHud();
            exec_events();
        }
    }
    // Frames until the ride panel reaches a state (at most limit frames); the count run.
    int RunUntilRideState(int state, int limit = 1000) {
        int n = 0;
        while (g_HudState.rideState != state && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    int32_t gear = 1;
};

TEST_F(RaceHudTest, ARideFromBoardingToTheMoneyCounter) {
    RaceWork& rw = g_RaceWork;
    rw.gameClock = 3600;
    rw.rideTimer = 600;
    bindRideHud(&rw.rideTimer);
    EXPECT_EQ(RunUntilRideState(2), 9) << "36 units at 4 per frame";
    EXPECT_EQ(CountOf(TakeEffects(), 460201), 1);

    rw.fareTotal = 1234;
    rw.tipTotal = 100;
    Frames(1);
    EXPECT_EQ(g_HudState.rideMoney, 1334);
    EXPECT_EQ(rw.fareTotal, 0);
    EXPECT_EQ(rw.tipTotal, 0);
    // A fare while the digits roll waits for them to settle.
    rw.fareTotal = 50;
    Frames(1);
    EXPECT_EQ(rw.fareTotal, 50);
    EXPECT_EQ(g_HudState.rideMoney, 1334);
    Frames(60);
    EXPECT_EQ(g_HudState.rideMoney, 1384);
    EXPECT_EQ(rw.fareTotal, 0);

    rw.rideTimeBonus = 300;
    showRideRating(2);
    startRideTally();
    EXPECT_EQ(rw.rideTimer, 659) << "rounded up to a second less one frame";
    Frames(1);
    EXPECT_NE(g_HudState.flags & HUD_TIME_BONUS, 0u);
    RunUntilRideState(9);
    ASSERT_EQ(g_HudState.rideState, 9);
    Frames(1);
    EXPECT_EQ(rw.money, 1684) << "fares, tips and the time bonus, each once";
    EXPECT_EQ(rw.rideEarnings, 0);
    // The money counter rolls to $16.84: digit i spins at least i + 11 steps.
    Frames(200);
    const int32_t want[8] = {4, 8, 6, 1, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_HudState.moneyDigits[i].shown, want[i]) << i;
        EXPECT_EQ(g_HudState.moneyDigits[i].settled, 1) << i;
    }
    EXPECT_EQ(g_HudState.rideTally, 0);
}

TEST_F(RaceHudTest, MoneyAndRideMoneyStopAtTheirCaps) {
    RaceWork& rw = g_RaceWork;
    rw.money = 99999990;
    rw.rideTimer = 600;
    bindRideHud(&rw.rideTimer);
    RunUntilRideState(2);
    rw.fareTotal = 9999990;
    rw.tipTotal = 100;
    Frames(1);
    EXPECT_EQ(g_HudState.rideMoney, 9999999);
    startRideTally();
    RunUntilRideState(9);
    Frames(1);
    EXPECT_EQ(rw.money, 99999999);
}

TEST_F(RaceHudTest, TallyRoundingOfTheRideTimer) {
    const struct {
        int32_t timer, rounded;
    } cases[] = {{600, 659}, {659, 659}, {125, 179}, {1, 59}, {0, 59}, {119, 119}};
    for (const auto& c : cases) {
        int32_t timer = c.timer;
        bindRideHud(&timer);
        startRideTally();
        EXPECT_EQ(timer, c.rounded) << c.timer;
        EXPECT_EQ(g_HudState.rideFrozenTimer, c.rounded);
    }
}

TEST_F(RaceHudTest, TheTenSecondVoiceOfEachClock) {
    const struct {
        int rule;
        int32_t at;
    } cases[] = {{0, 659}, {1, 600}, {3, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        SetRule(c.rule);
        for (VoiceChannel& v : g_VoiceChannels) v.script = nullptr;
        g_RaceWork.gameClock = c.at + 1;
        Frames(1);
        EXPECT_EQ(g_VoiceChannels[0].script, nullptr);
        g_RaceWork.gameClock = c.at;
        Frames(1);
        ASSERT_NE(g_VoiceChannels[0].script, nullptr);
        EXPECT_EQ(g_VoiceChannels[0].script->voice, 171);
        // A clock held at that value does not ask again.
        g_VoiceChannels[0].script = nullptr;
        Frames(3);
        EXPECT_EQ(g_VoiceChannels[0].script, nullptr);
    }
}

// The arcade rule's seconds clock: hundreds from 6000 frames only, tens and units always,
// so the last seconds read 09 .. 01 in the tens and units places.
TEST_F(RaceHudTest, SecondsClockDigitsByPlace) {
    for (int d = 0; d <= 9; ++d) LoadTexture(5 + d, 8, 8);
    const struct {
        int32_t clock;
        int hundreds, tens, units; // -1: not drawn
    } cases[] = {{540, -1, 0, 9},  {60, -1, 0, 1},  {3000, -1, 5, 0},
                 {5999, -1, 9, 9}, {6000, 1, 0, 0}, {59999, 9, 9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        g_RaceWork.gameClock = c.clock;
        g_HudState.blinkCounter = 0;
        Frames(1);
        auto drawnAt = [&](float x) {
            for (int d = 0; d <= 9; ++d)
                for (const Queued& q : SpritesOf(5 + d))
                    if (std::abs((q.c[0].x + q.c[2].x) / 2 - x) < 0.5f) return d;
            return -1;
        };
        EXPECT_EQ(drawnAt(62.0f), c.hundreds);
        EXPECT_EQ(drawnAt(104.0f), c.tens);
        EXPECT_EQ(drawnAt(146.0f), c.units);
    }
}

TEST_F(RaceHudTest, PendingBonusMovesSixtyFramesAFrame) {
    g_RaceWork.gameClock = 1000;
    g_RaceWork.pendingBonus = 150;
    Frames(1);
    EXPECT_EQ(g_RaceWork.gameClock, 1060);
    Frames(2);
    EXPECT_EQ(g_RaceWork.gameClock, 1150);
    EXPECT_EQ(g_RaceWork.pendingBonus, 0);
}

TEST_F(RaceHudTest, LiveRankAgainstTheStoredTotals) {
    const struct {
        int32_t money;
        int32_t rank;
    } steps[] = {
        {500, kNoRank}, // below every stored total
        {1500, 99},     // above row 99's 2000? no: the 99th total is 2000, so 1500 ranks nowhere
        {2500, 99},     // above the 99th total (2000)
        {350000, 21},   // a tie ranks after the stored total
        {350001, 20},   {700000, 1},
    };
    for (const auto& s : steps) {
        g_RaceWork.money = s.money;
        updateLiveRank();
        if (s.money == 1500) {
            EXPECT_EQ(g_HudState.rank, kNoRank);
            continue;
        }
        EXPECT_EQ(g_HudState.rank, s.rank) << s.money;
        EXPECT_EQ(g_PublishedRank, s.rank) << s.money;
    }
    EXPECT_NE(g_HudState.flags & HUD_RANK, 0u);
    // A lower total never lowers the rank.
    g_RaceWork.money = 1000;
    updateLiveRank();
    EXPECT_EQ(g_HudState.rank, 1);
}

TEST_F(RaceHudTest, TheRankListLeavesOutTheOldestShortRow) {
    uint8_t* table = g_SaveData.ranking(0);
    // Row 51 (a short row) gets the smallest date word.
    uint8_t* row51 = table + 20 * 16 + 30 * 8;
    save_write_s32(row51 + 4, 0);
    int32_t list[99];
    ASSERT_EQ(buildRankList(table, list), 99);
    EXPECT_EQ(rankListExcludedRow(table), 50);
    EXPECT_EQ(list[19], 350000);
    EXPECT_EQ(list[49], save_read_s32(table + 20 * 16 + 29 * 8));
    EXPECT_EQ(list[50], save_read_s32(table + 20 * 16 + 31 * 8)) << "row 52 follows row 50";
    EXPECT_EQ(list[98], 1000) << "the last row stays in";
}

TEST_F(RaceHudTest, RankingOffInTheTimedRulesAndOnInTheBox) {
    SetRule(2);
    g_PublishedRank = 7;
    resetHudState();
    EXPECT_EQ(g_HudState.rankingOn, 0);
    EXPECT_EQ(g_PublishedRank, 7) << "left as it was";
    RaceWork& rw = g_RaceWork;
    rw.rideTimer = 600;
    bindClockHud(&rw.gameClock, &rw.pendingBonus, &rw.money, &rw.rideEarnings, nullptr);
    bindRideHud(&rw.rideTimer);
    rw.fareTotal = 500000;
    RunUntilRideState(2);
    startRideTally();
    RunUntilRideState(9);
    Frames(2);
    EXPECT_EQ(rw.money, 500000);
    EXPECT_EQ(g_HudState.flags & HUD_RANK, 0u) << "no rank display without ranking";

    play_mode = 2;
    resetHudState();
    EXPECT_EQ(g_HudState.rankingOn, 1);
    EXPECT_EQ(g_HudState.rankListCount, 0);
    EXPECT_EQ(g_PublishedRank, kNoRank);
}

TEST_F(RaceHudTest, TheArenaDrawsNoRidePanelOrRatingMark) {
    for (int slot : {253, 259, 260, 272, 296, 289, 290, 291, 292, 5, 6, 7, 15}) LoadTexture(slot, 8, 8);
    int32_t timer = 600;
    bindRideHud(&timer);
    showRideRating(1);
    course_kind = COURSE_ARENA;
    play_mode = 2;
    mini_game_number = 3; // game 0 shows no clock
    g_RaceWork.gameClock = 3000;
    Frames(1);
    for (int slot : {253, 259, 272, 296, 290}) EXPECT_TRUE(SpritesOf(slot).empty()) << slot;
    EXPECT_FALSE(SpritesOf(15).empty()) << "the clock frame is drawn";
    course_kind = COURSE_ARCADE;
    play_mode = 0;
    Frames(1);
    EXPECT_FALSE(SpritesOf(296).empty());
}

// The ride panel's thousands separator stands beside the thousands digit: the blank 254
// while that digit is blank (under $1000.00), 269 once it shows.
TEST_F(RaceHudTest, TheThousandsSeparatorFollowsTheThousandsDigit) {
    const struct {
        int32_t cents;
        int slot;
    } cases[] = {{500, 254}, {1000, 254}, {99999, 254}, {100000, 269}, {123456, 269}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        TearDown();
        SetUp();
        for (int slot : {254, 269}) LoadTexture(slot, 8, 8);
        RaceWork& rw = g_RaceWork;
        rw.rideTimer = 600;
        bindRideHud(&rw.rideTimer);
        RunUntilRideState(2);
        rw.fareTotal = c.cents;
        Frames(120);
        ASSERT_EQ(g_HudState.rideMoney, c.cents);
        const std::vector<Queued> shown = SpritesOf(c.slot), other = SpritesOf(c.slot == 254 ? 269 : 254);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(other.empty());
        EXPECT_NEAR((shown[0].c[0].x + shown[0].c[2].x) / 2, 492.0f, 0.5f) << "centred on x 492";
    }
}

// The money counter's comma (431, else the blank 445) follows the digits it shows: money
// set before the digits roll to it (they still show $0.00) leaves the blank, and the comma
// comes with the thousands digit.
TEST_F(RaceHudTest, TheMoneyCommaFollowsTheDigitsShown) {
    for (int slot : {431, 445}) LoadTexture(slot, 8, 8);
    g_RaceWork.money = 123456;
    ClearSprites();
    Frames(1);
    EXPECT_TRUE(SpritesOf(431).empty()) << "no comma between blanks";
    EXPECT_EQ(SpritesOf(445).size(), 1u);
    const int shown[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        g_HudState.moneyDigits[i].shown = shown[i];
        g_HudState.moneyDigits[i].settled = 1;
    }
    g_HudState.moneyHighestDigit = 5;
    ClearSprites();
    Frames(1);
    EXPECT_EQ(SpritesOf(431).size(), 1u) << "$1,234.56";
    EXPECT_TRUE(SpritesOf(445).empty());
}

// The minute clock's mark: x 94 under ten minutes, 126 from ten minutes on (the digits
// themselves move 36).
TEST_F(RaceHudTest, TheMinuteMarkMovesWithTheTensOfMinutes) {
    LoadTexture(16, 8, 8);
    SetRule(1);
    const struct {
        int32_t clock;
        float x;
    } cases[] = {{9 * 3600 + 59 * 60, 94.0f}, {10 * 3600, 126.0f}, {59 * 3600, 126.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        g_RaceWork.gameClock = c.clock;
        Frames(1);
        const std::vector<Queued> mark = SpritesOf(16);
        ASSERT_EQ(mark.size(), 1u);
        EXPECT_NEAR((mark[0].c[0].x + mark[0].c[2].x) / 2, c.x, 0.5f);
    }
}

// The minute clock's seconds mark stands between the seconds and the tenths, where the
// clock's frame reaches over its cell: it is printed at the digits' depth over the frame, not
// behind the whole clock at the depth of the last text printed, and the printer keeps that
// depth after.
TEST_F(RaceHudTest, TheSecondsMarkIsPrintedOverTheClocksFrameAtItsDigitsDepth) {
    for (int slot = 5; slot <= 15; ++slot) LoadTexture(slot, 8, 8);
    LoadTexture(113, 1024, 64); // font 2
    initFontPrinter(0);
    ASSERT_TRUE(GlyphTables().Set(2, '"', 0, 10, 8).Install());
    SetRule(1);
    for (const int32_t clock : {9 * 3600 + 57 * 60 + 56, 57 * 60 + 56}) {
        SCOPED_TRACE(clock);
        setPrintDepth(0.1f); // as the destination name leaves it
        g_RaceWork.gameClock = clock;
        ClearSprites();
        Frames(1);
        const std::vector<Queued> queued = Sprites();
        const auto at = [&](int slot) {
            return std::find_if(queued.begin(), queued.end(), [&](const Queued& q) { return q.slot == slot; });
        };
        const auto mark = at(113), frame = at(15), digit = at(5 + 7); // the seconds' 7
        ASSERT_NE(mark, queued.end());
        ASSERT_NE(frame, queued.end());
        ASSERT_NE(digit, queued.end());
        EXPECT_TRUE(
            tlProbeDrawnOver(mark->depth, int(mark - queued.begin()), frame->depth, int(frame - queued.begin())));
        EXPECT_FLOAT_EQ(mark->depth, digit->depth);
        EXPECT_FLOAT_EQ(g_PrinterState.glyphDepth, 10.0f);
    }
    setPrinterGlyphTables({});
}

TEST_F(RaceHudTest, IndexesFromOutsideStayInTheirTables) {
    LoadTexture(292, 8, 8);
    TlSprite record = makeHudSprite(5, 0, 0);
    drawSpriteAt(&record, kTevraTextureSlots, 10, 10);
    drawSpriteAt(&record, -1, 10, 10);
    drawCommonSprite(0x7FFFFFFF, 1, 1);
    EXPECT_TRUE(Sprites().empty());
    showRideRating(9);
    EXPECT_EQ(g_HudState.rideRating, 2);
    drawRatingMark();
    EXPECT_EQ(SpritesOf(292).size(), 2u);
    g_HudState.rank = -40;
    g_RaceWork.money = 1;
    updateLiveRank();
    EXPECT_EQ(g_HudState.rank, -40) << "a nonsense rank finds no place and changes nothing";
}

TEST(RaceHudTables, FlashSequenceAndDigits) {
    const int expected[] = {1, 1, 1, 2, 2, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 1, 1, 1};
    for (int n = 0; n < 20; ++n) EXPECT_EQ(flashValue(n), expected[n]) << n;
    for (int n = 20; n <= 46; ++n) EXPECT_EQ(flashValue(n), 0) << n;
    EXPECT_EQ(flashValue(47), 2);
    EXPECT_EQ(flashValue(90), 2);
    int32_t d[4];
    splitDigits(d, 12345, 4);
    EXPECT_EQ((std::vector<int32_t>(d, d + 4)), (std::vector<int32_t>{2, 3, 4, 5}));
    splitDigits(d, INT32_MIN, 4);
    EXPECT_EQ((std::vector<int32_t>(d, d + 4)), (std::vector<int32_t>{3, 6, 4, 8}));
}

// The money counter's box and the ride panel's background are drawn after their digits but
// lie behind them, and the background drawn at its own size in the counter's middle lies
// under the box drawn after it at its depth: the digits stand on the box, and no darker
// patch shows in it.
TEST_F(RaceHudTest, TheBoxesLieBehindTheirDigits) {
    std::vector<int> digits;
    for (int slot = 421; slot <= 445; ++slot) digits.push_back(slot);
    for (int slot = 259; slot <= 281; ++slot) digits.push_back(slot);
    for (int slot : digits) LoadTexture(slot, 16, 32);
    LoadTexture(296, 18, 20);
    for (int slot : {415, 416, 417}) LoadTexture(slot, 176, 44);
    int32_t timer = 600;
    bindRideHud(&timer);
    Frames(40);
    float nearestBox = 1e9f, farthestDigit = -1e9f;
    std::vector<Queued> lamps, backgrounds = SpritesOf(296);
    for (int slot : {415, 416, 417})
        for (const Queued& q : SpritesOf(slot)) lamps.push_back(q);
    ASSERT_EQ(lamps.size(), 1u);
    ASSERT_EQ(backgrounds.size(), 3u) << "twice behind the ride panel, once in the counter";
    for (const Queued& q : lamps) nearestBox = std::min(nearestBox, q.depth);
    for (const Queued& q : backgrounds) nearestBox = std::min(nearestBox, q.depth);
    for (int slot : digits)
        for (const Queued& q : SpritesOf(slot)) farthestDigit = std::max(farthestDigit, q.depth);
    EXPECT_GT(nearestBox, farthestDigit);
    // The counter's own background: the one at its own size, inside the box, at its depth.
    const Queued& lamp = lamps[0];
    bool covered = false;
    for (const Queued& b : backgrounds) {
        const float w = b.c[2].x - b.c[0].x;
        if (std::abs(w - 18.0f) > 0.5f) continue;
        covered = b.depth == lamp.depth && b.c[0].x >= lamp.c[0].x && b.c[3].x <= lamp.c[3].x &&
                  b.c[0].y >= lamp.c[0].y && b.c[3].y <= lamp.c[3].y;
    }
    EXPECT_TRUE(covered);
}

} // namespace
