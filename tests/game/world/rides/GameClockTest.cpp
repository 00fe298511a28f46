/*
 * Checks the timing, fare, difficulty and water rules of the taxi game against worked figures. The
 * table and formula tests call plain functions, while the others run on RulesTest, which zeroes
 * the shared race and car records before each test. A clock test picks a mode with UseGame, calls
 * initGameClock, which reads that mode, and then steps updateGameClock one frame at a time. Many
 * tests write fields of g_RaceWork directly to reach a late state without playing up to it, so
 * those writes must follow initGameClock, which resets much of the record. Times are counted in
 * frames, 3600 to a minute.
 */
#include <gtest/gtest.h>

#include "game/app/flow/RaceMode.h"
#include "game/emulation/graphics/TlModelData.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/menus/Records.h"
#include "game/world/CustomerWork.h"
#include "tests/game/world/rides/RidesFixture.h"

namespace ridestest {
namespace {

// Spot checks of the raw tables, taken mostly at the ends and at entries that later cases depend
// on. A shifted or lost row shows up here before it appears as a wrong ride timer or clock.
TEST(RideRuleTables, TransactionTablesReadBack) {
    EXPECT_FLOAT_EQ(allowanceFactorTable[3], 0.98f);
    EXPECT_FLOAT_EQ(allowanceFactorTable[9], 0.90f);
    EXPECT_EQ(rideBaseTable[1], 1620);
    EXPECT_EQ(rideBaseTable[9], 840);
    EXPECT_EQ(fastLimitTable[5], 780);
    EXPECT_EQ(fastLimitTable[9], 540);
    EXPECT_EQ(startTimeTable[3], 50);
    EXPECT_EQ(boxTimeLimitTable[0], 100);
    EXPECT_EQ(boxTimeLimitTable[15], 240);
    EXPECT_EQ(guidePathRowTable[2 + 14], 14);
    EXPECT_EQ(guidePathRowTable[2 + 15], 0);
}

// The table index is the number of whole minutes played, frames / 3600. Frame 10799 still gives
// index 2 and 1.0, while 10800 gives index 3 and 0.98. From 36000 on the index would be 10, past
// the last entry, and a separate 0.86 applies instead of the 0.90 held in entry 9.
TEST(RideRuleTables, AllowanceFactorByMinuteOfPlay) {
    struct Case {
        const char* name;
        int32_t frames;
        float factor;
    };
    const Case cases[] = {
        {"first frame", 0, 1.0f},           {"end of minute 3", 3 * 3600 - 1, 1.0f},
        {"minute 4", 3 * 3600, 0.98f},      {"minute 5", 4 * 3600, 0.95f},
        {"last table minute", 35999, 0.9f}, {"ten minutes: not the last entry", 36000, 0.86f},
        {"an hour", 216000, 0.86f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(getAllowanceFactor(c.frames), c.factor) << c.name;
}

// Both lookups hold at entry 9 for larger indexes, so 10 and 57 give the same 840 and 540. The
// difficulty index can grow past the tables, and this clamp keeps it from reading beyond them.
TEST(RideRuleTables, DifficultyStepsAboveTheTable) {
    struct Case {
        int32_t index, base, fast;
    };
    const Case cases[] = {{0, 1800, 1500}, {2, 1380, 900}, {8, 900, 600},
                          {9, 840, 540},   {10, 840, 540}, {57, 840, 540}};
    for (const Case& c : cases) {
        EXPECT_EQ(getRideBase(c.index), c.base) << c.index;
        EXPECT_EQ(getFastLimit(c.index), c.fast) << c.index;
    }
}

// The allowance figures fit 240 + 0.11 * distance with a floor of 300, times the factor for the
// minute. A distance of 500 gives 295 and is lifted to 300, 600 gives 306, and 10000 gives 1340,
// or 1340 * 0.95 = 1273 in minute 5. The fare is 2.5 * distance and does not depend on the time
// played.
TEST(RideRuleTables, AllowanceAndFareFromRouteDistance) {
    struct Case {
        const char* name;
        float distance;
        int32_t frames;
        int32_t allowance; // int(a)
        int32_t fare;
    };
    const Case cases[] = {
        {"no distance keeps the floor", 0.0f, 0, 300, 0},
        {"a short trip still gets 300", 500.0f, 0, 300, 1250},
        {"just above the floor", 600.0f, 0, 306, 1500},
        {"a long trip", 10000.0f, 0, 1340, 25000},
        {"the same trip in minute 5", 10000.0f, 4 * 3600, 1273, 25000},
        {"after ten minutes", 10000.0f, 36000, 1152, 25000},
        {"fare truncates", 1234.5f, 0, 375, 3086},
    };
    // The allowance is a float, so the cast drops its fraction as the expected values do: 1234.5
    // gives about 375.8, compared as 375. The fare is already whole, 3086.25 having become 3086.
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(rideAllowance(c.distance, c.frames)), c.allowance) << c.name;
        EXPECT_EQ(rideFare(c.distance), c.fare) << c.name;
    }
}

// In a normal game the menu rule selects the clock: 0 gives 3000 frames and 1 to 3 give 3, 5 and
// 10 minutes. An unknown rule falls back to 3000, and so does the demo, whatever the menu holds.
// Mini-games have their own limits and a shorter countdown of 190; number 15 gets 240 * 60 =
// 14400, which agrees with boxTimeLimitTable[15].
TEST_F(RulesTest, ClockByRuleAndMode) {
    struct Case {
        const char* name;
        GameSetting game;
        int32_t clock;
        int32_t countdown;
    };
    const Case cases[] = {
        {"arcade rule", {GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, 0}, 3000, 383},
        {"3 minutes", {GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, 1}, 10800, 383},
        {"5 minutes", {GAME_MODE_IN_GAME, 1, 0, COURSE_ORIGINAL, 2}, 18000, 383},
        {"10 minutes", {GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, 3}, 36000, 383},
        {"rule out of range", {GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, 4}, 3000, 383},
        {"demo ignores the menu", {GAME_MODE_TITLE, 0, 0, COURSE_ARCADE, 3}, 3000, 383},
        {"mini-game 4", {GAME_MODE_IN_GAME, 2, 4, COURSE_ARENA, 1}, 1800, 190},
        {"mini-game 15 in the city", {GAME_MODE_IN_GAME, 2, 15, COURSE_ARCADE, 0}, 14400, 190},
    };
    for (const Case& c : cases) {
        UseGame(c.game);
        // Leftovers from an earlier race, planted so that the zero checks below prove a reset and
        // not just the fixture's cleared memory.
        g_RaceWork.thresholdIndex = 4;
        g_RaceWork.fareTotal = 99;
        initGameClock();
        EXPECT_EQ(g_RaceWork.gameClock, c.clock) << c.name;
        EXPECT_EQ(g_RaceWork.countdown, c.countdown) << c.name;
        EXPECT_EQ(g_RaceWork.thresholdIndex, 0) << c.name;
        EXPECT_EQ(g_RaceWork.fareTotal, 0) << c.name;
        EXPECT_EQ(g_RaceWork.thresholdRaised, 1) << c.name;
        EXPECT_EQ(g_RaceWork.slowLimit, 300) << c.name;
        EXPECT_EQ(g_RaceWork.hintInterval, 900) << c.name;
    }
    EXPECT_EQ(g_SEQueues[0].ids[0], 0x605A9);
}

// The countdown starts at 383, so 322 frames leave 61 and the next one reaches 60, where the taxi
// is released. The game clock needs the countdown to reach zero, another 60 frames, and that last
// frame only switches the phase: the first tick, 3000 to 2999, comes one frame later.
TEST_F(RulesTest, StartCountdownReleasesTheTaxi60FramesBeforeTheClock) {
    initGameClock();
    g_CarWork.controlState = kCarControlHeldAtStart;
    Frames(322);
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseCountdown);
    EXPECT_EQ(g_CarWork.controlState, kCarControlHeldAtStart);
    Frames(1); // countdown reaches 60
    EXPECT_EQ(getRaceCountdown(), 60);
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseDriving);
    EXPECT_EQ(g_CarWork.controlState, kCarControlReleaseRequested);
    Frames(59);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseCountdown);
    EXPECT_EQ(g_RaceWork.gameClock, 3000) << "the clock waits for the countdown";
    Frames(1);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    Frames(1);
    EXPECT_EQ(g_RaceWork.gameClock, 2999);
    EXPECT_EQ(g_RaceWork.framesPlayed, 1);
}

// At the drop-off the clock holds at 2900 while framesPlayed goes on from 100 to 150, so the
// allowance factor keeps aging during a stop. The second half follows the end of the game, from
// the last two frames on the clock to the results.
TEST_F(RulesTest, ClockStandsStillAtTheDestinationAndEndsTheGame150FramesAfterZero) {
    initGameClock();
    PassCountdown();
    Frames(100);
    EXPECT_EQ(g_RaceWork.gameClock, 2900);
    g_RaceWork.racePhase = kRacePhaseDropOff;
    Frames(50);
    EXPECT_EQ(g_RaceWork.gameClock, 2900);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    EXPECT_EQ(g_RaceWork.framesPlayed, 150);
    g_RaceWork.racePhase = kRacePhaseDriving;
    g_RaceWork.gameClock = 2;
    g_RaceWork.pendingBonus = 300; // not yet moved by the HUD: too late
    g_RaceWork.money = 4321;
    // The clock goes from 2 to 1 and the race is still running; the frame that makes it 0 ends the
    // race at once. The 300 pending frames do not extend it, because they count only after they
    // have been moved into the clock.
    Frames(1);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    Frames(1);
    EXPECT_EQ(g_RaceWork.gameClock, 0);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseTimeUp);
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseTimeUp);
    EXPECT_EQ(g_RaceWork.countdown, 150);
    // The countdown field is reused as the delay after time-up. After 150 frames it has run out
    // but the sub-state is still the race, with the taxi held and the money already copied to
    // LastGameScore; frame 151 makes the change to the results.
    Frames(150);
    EXPECT_EQ(game_sub_state, INGAME_RACE);
    EXPECT_EQ(g_CarWork.controlState, kCarControlHeld);
    EXPECT_EQ(LastGameScore, 4321);
    Frames(1);
    EXPECT_EQ(game_sub_state, INGAME_RESULTS_START);
}

// Time-up does not end the ride itself: the ride timer gets its normal step on that frame, 500 to
// 499, and is not cleared with the game clock.
TEST_F(RulesTest, TimeUpWithACustomerAboardKeepsTheRideTimer) {
    initGameClock();
    PassCountdown();
    g_RaceWork.customerAboard = 1;
    g_RaceWork.rideTimer = 500;
    g_RaceWork.gameClock = 1;
    Frames(1);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseTimeUp);
    EXPECT_EQ(g_RaceWork.rideTimer, 499);
}

// In this mini-game the clock stops at 0 without entering the time-up phase or leaving the race
// state, so the mini-game has to decide when it is over. Its ride timer is not counted down by the
// clock step either.
TEST_F(RulesTest, MiniGameClockLeavesTheEndToTheMiniGame) {
    UseGame({GAME_MODE_IN_GAME, 2, 5, COURSE_ARENA, 0});
    initGameClock();
    Frames(130); // countdown 190 -> 60: the taxi is released
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseDriving);
    const int32_t clock = g_RaceWork.gameClock;
    Frames(10); // the arena's clock already runs in the countdown's last 60 frames
    EXPECT_EQ(g_RaceWork.gameClock, clock - 10);
    Frames(50);
    ASSERT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    g_RaceWork.gameClock = 1;
    Frames(30);
    EXPECT_EQ(g_RaceWork.gameClock, 0);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    EXPECT_EQ(game_sub_state, INGAME_RACE);
    // With a customer aboard, one frame sets the slow limit to 0 and leaves the ride timer at 40,
    // where a normal game would have taken a frame off it.
    g_RaceWork.customerAboard = 1;
    g_RaceWork.rideTimer = 40;
    Frames(1);
    EXPECT_EQ(g_RaceWork.slowLimit, 0);
    EXPECT_EQ(g_RaceWork.rideTimer, 40);
}

// Mini-game 0 starts at 100 * 60 = 6000 and stays there, through the last 60 countdown frames and
// after them, unlike mini-game 5 above.
TEST_F(RulesTest, MiniGame0HoldsTheClock) {
    UseGame({GAME_MODE_IN_GAME, 2, 0, COURSE_ARENA, 0});
    initGameClock();
    PassCountdown();
    Frames(50);
    EXPECT_EQ(g_RaceWork.gameClock, 6000);
}

// The smallest event startRide can work from: a spot whose route distance sits in the slot the
// event names as its destination. The event points at the spot inside the same object, so a copied
// PickUp would still point into the original.
struct PickUp {
    CustomerSpot spot{};
    CustomerEvent event{};
    explicit PickUp(float distance) {
        spot.routeDistance[1] = distance;
        event.spot = &spot;
        event.destinationSlot = 1;
    }
};

// The ride timer is the smaller of the difficulty base and the time in hand, clock plus pending,
// with the allowance added. In the second case 1000 + 200 = 1200 is below the base of 1620, so the
// timer is 1200 + 306 = 1506 and the pending time becomes 200 + 306 = 506. Under a minute rule the
// customer still gets the allowance, but the game clock earns nothing. The fast limit follows the
// difficulty alone.
TEST_F(RulesTest, PickUpSetsTheRideTimerFromBaseAndAllowance) {
    struct Case {
        const char* name;
        int rule;
        int32_t threshold, clock, pending;
        float distance;
        int32_t rideTimer, pendingAfter, fastLimit;
    };
    const Case cases[] = {
        {"arcade, long clock", 0, 0, 3000, 0, 10000.0f, 1800 + 1340, 1340, 1500},
        {"arcade, pending counts toward the cap", 0, 1, 1000, 200, 600.0f, 1200 + 306, 506, 1200},
        {"100 frames left", 0, 0, 100, 0, 0.0f, 100 + 300, 300, 1500},
        {"threshold 12", 0, 12, 3000, 0, 0.0f, 840 + 300, 300, 540},
        {"minute rule earns no time", 2, 0, 18000, 0, 10000.0f, 1800 + 1340, 0, 1500},
    };
    for (const Case& c : cases) {
        UseGame({GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, c.rule});
        initGameClock();
        g_RaceWork.thresholdIndex = c.threshold;
        g_RaceWork.gameClock = c.clock;
        g_RaceWork.pendingBonus = c.pending;
        PickUp p(c.distance);
        startRide(&p.event);
        EXPECT_EQ(g_RaceWork.customerAboard, 1) << c.name;
        EXPECT_FLOAT_EQ(g_RaceWork.tripDistance, c.distance) << c.name;
        EXPECT_EQ(g_RaceWork.rideTimer, c.rideTimer) << c.name;
        EXPECT_EQ(g_RaceWork.pendingBonus, c.pendingAfter) << c.name;
        EXPECT_EQ(g_RaceWork.fastLimit, c.fastLimit) << c.name;
        EXPECT_EQ(g_RaceWork.fareTotal, rideFare(c.distance)) << c.name;
        EXPECT_EQ(g_RaceWork.pickups, 1) << c.name;
    }
}

// A mini-game ride takes the game clock as its timer and adds no allowance, though this distance
// would be worth 790 frames by the normal formula.
TEST_F(RulesTest, MiniGamePickUpRidesOnTheGameClock) {
    UseGame({GAME_MODE_IN_GAME, 2, 9, COURSE_ARENA, 0});
    initGameClock();
    g_RaceWork.gameClock = 777;
    PickUp p(5000.0f);
    startRide(&p.event);
    EXPECT_EQ(g_RaceWork.rideTimer, 777);
    EXPECT_EQ(g_RaceWork.pendingBonus, 0);
}

// The slow limit belongs to the slow rating and the fast limit to the fast one: 300 rates 0, 301
// rates 1 and 1200 rates 2. Under the arcade rule these earn 0, 120 and 300 frames. Minute rules
// keep the ratings but add no time.
TEST_F(RulesTest, RatingLimitsAndBonusSeconds) {
    struct Case {
        const char* name;
        int rule;
        int32_t rideTimer;
        int rating;
        int32_t bonus;
    };
    const Case cases[] = {
        {"exactly the slow limit", 0, 300, 0, 0},
        {"one above", 0, 301, 1, 120},
        {"just under fast", 0, 1199, 1, 120},
        {"exactly the fast limit", 0, 1200, 2, 300},
        {"no time left", 0, 0, 0, 0},
        {"minute rule fast", 1, 1500, 2, 0},
        {"minute rule normal", 3, 600, 1, 0},
    };
    for (const Case& c : cases) {
        UseGame({GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, c.rule});
        initGameClock();
        g_RaceWork.customerAboard = 1;
        g_RaceWork.slowLimit = 300;
        g_RaceWork.fastLimit = 1200;
        g_RaceWork.rideTimer = c.rideTimer;
        g_RaceWork.hintCounter = 55;
        // Read before finishRide, which clears the ride timer the rating is based on.
        EXPECT_EQ(getRideRating(), c.rating) << c.name;
        EXPECT_EQ(finishRide(nullptr), c.rating) << c.name;
        EXPECT_EQ(g_RaceWork.pendingBonus, c.bonus) << c.name;
        EXPECT_EQ(g_RaceWork.rideTimeBonus, c.rideTimer * 10) << c.name;
        EXPECT_EQ(g_RaceWork.rideTimer, 0) << c.name;
        EXPECT_EQ(g_RaceWork.customerAboard, 0) << c.name;
        EXPECT_EQ(g_RaceWork.deliveries, 1) << c.name;
        EXPECT_EQ(g_RaceWork.hintCounter, 0) << c.name;
    }
}

// Driven distance is kept in two sums, a running total and a step that loses 1200 for each
// difficulty rise. The 2501 here leaves 1301 after the first rise and 101 after the second, while
// the total stays whole. Both rises are due at once but come on successive frames.
TEST_F(RulesTest, DifficultyStepsByDistanceAndAnAbandonedRideTakesOneBack) {
    initGameClock();
    PassCountdown();
    // initGameClock leaves this flag at 1, so it is cleared here to show that a rise sets it
    // again.
    g_RaceWork.thresholdRaised = 0;
    for (int i = 0; i < 1200; ++i) addDrivenDistance(10.0f); // 1200.0 after the 0.1 factor
    Frames(1);
    EXPECT_EQ(g_RaceWork.thresholdIndex, 0) << "the step needs more than 1200";
    addDrivenDistance(13010.0f); // 1301 more: two steps due, one per frame
    Frames(1);
    EXPECT_EQ(g_RaceWork.thresholdIndex, 1);
    EXPECT_EQ(g_RaceWork.thresholdRaised, 1);
    Frames(1);
    EXPECT_EQ(g_RaceWork.thresholdIndex, 2);
    EXPECT_NEAR(g_RaceWork.distanceStep, 101.0f, 0.01f);
    EXPECT_NEAR(g_RaceWork.distanceTotal, 2501.0f, 0.01f);
    g_RaceWork.customerAboard = 1;
    g_RaceWork.rideTimer = 5;
    // The raised flag permits a single step back: the first call lowers the index from 2 to 1 and
    // clears the flag, and the second finds it clear and leaves the index alone.
    abandonRide(nullptr);
    EXPECT_EQ(g_RaceWork.thresholdIndex, 1);
    EXPECT_EQ(g_RaceWork.thresholdRaised, 0);
    EXPECT_EQ(g_RaceWork.customerAboard, 0);
    EXPECT_EQ(g_RaceWork.rideTimer, 0);
    abandonRide(nullptr);
    EXPECT_EQ(g_RaceWork.thresholdIndex, 1) << "only the last step is taken back";
}

// The counter restarts at 1 when it passes the interval. It gets through 900 on the first wait,
// and frame 901 restarts it and shortens the interval to 600; from 1, another 600 frames bring it
// round to 1 again. A counter that stays at 1 later on therefore means it is frozen.
TEST_F(RulesTest, PickUpHintsEvery600FramesUntilTheSecondPickUp) {
    initGameClock();
    PassCountdown();
    // The test runs over 3500 frames, more than the 3000 of the arcade clock, so the clock is
    // raised to keep time-up from interfering.
    g_RaceWork.gameClock = 100000;
    Frames(900);
    EXPECT_EQ(g_RaceWork.hintInterval, 900);
    Frames(1);
    EXPECT_EQ(g_RaceWork.hintInterval, 600) << "first hint after 900 frames";
    EXPECT_EQ(g_RaceWork.hintCounter, 1);
    Frames(600);
    EXPECT_EQ(g_RaceWork.hintCounter, 1) << "next hint 600 frames later";
    g_RaceWork.customerAboard = 1;
    Frames(20);
    EXPECT_EQ(g_RaceWork.hintCounter, 1) << "no hints while a customer rides";
    g_RaceWork.customerAboard = 0;
    g_RaceWork.pickups = 2;
    Frames(2000);
    EXPECT_EQ(g_RaceWork.hintCounter, 1) << "hints stop after the second pick-up";
}

// The level depends on the mini-game as well as the course: two arena games differ, -9.8 against
// 0. Each set-up also has to leave the same timer and flag values.
TEST_F(RulesTest, WaterLevelByCourse) {
    struct Case {
        GameSetting game;
        float level;
    };
    const Case cases[] = {
        {{GAME_MODE_IN_GAME, 0, 0, COURSE_ARCADE, 0}, -1237.0f},
        {{GAME_MODE_IN_GAME, 1, 0, COURSE_ORIGINAL, 0}, -30.0f},
        {{GAME_MODE_IN_GAME, 2, 1, COURSE_ARENA, 0}, -9.8f},
        {{GAME_MODE_IN_GAME, 2, 2, COURSE_ARENA, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        UseGame(c.game);
        init_water_level();
        EXPECT_FLOAT_EQ(getWaterEffectLevel(), c.level);
        EXPECT_EQ(g_WaterEffect.timers[1], 30);
        EXPECT_EQ(g_WaterEffect.flags[0], 1);
    }
}

// The effect models are marked only once they are in memory: a race started before the
// common models were read leaves them to the next race's set-up.
TEST_F(RulesTest, WaterModelsAreMarkedOnlyOnceTheirImageIsLoaded) {
    // Library start-up output is captured and dropped to keep it out of the test log. The emulated
    // memory is then zeroed so that the model places read as empty, whatever ran before.
    testing::internal::CaptureStdout();
    tlInitLibraryHX();
    testing::internal::GetCapturedStdout();
    std::memset(tlGetMainMemory(), 0, kTlMainMemorySize);
    // Turns a model number and a byte offset into a host pointer inside that model's material
    // record. The models lie a fixed step apart in emulated memory.
    auto word = [](int model, size_t offset) {
        const uint32_t address = kWaterEffectModel + kWaterEffectModelStep * uint32_t(model);
        return static_cast<uint8_t*>(tlToHostAddress(address)) + TlModelLayout::kBuiltMaterial + offset;
    };
    // Copies the bytes out, as the pointer need not be aligned for a 32-bit read.
    auto load = [](uint8_t* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    UseGame({});
    init_water_level();
    for (int m = 0; m < kWaterEffectModels; ++m)
        EXPECT_EQ(load(word(m, TlModelLayout::kMatDepthWord)), 0u) << "nothing written over memory without a model";

    // The common models arrive: a header and a material record in each place.
    for (int m = 0; m < kWaterEffectModels; ++m) {
        // One nonzero first word in the material record is enough to make the place count as
        // loaded.
        const uint32_t material = 0x80000000u;
        std::memcpy(word(m, 0), &material, 4);
    }
    init_water_level();
    for (int m = 0; m < kWaterEffectModels; ++m) {
        EXPECT_EQ(load(word(m, TlModelLayout::kMatDepthWord)) & TlModelLayout::kDepthWriteOff,
                  TlModelLayout::kDepthWriteOff)
            << m;
        // The low six bits are masked off on both sides, so the test fixes the rest of the mode
        // word and leaves those bits open.
        EXPECT_EQ(load(word(m, TlModelLayout::kMatModeWord)) & ~0x3Fu, 0x941604C0u & ~0x3Fu) << m;
    }
    tlShutdownLibrary();
}

} // namespace
} // namespace ridestest
