// What the driving throws off: the spark ring's overflow rule, the jump and drift stunt
// timers with the passenger's counting flag, the impact sounds' cooldowns, puffs by
// surface, and the flyer's arrival and departure.
#include <gtest/gtest.h>

#include "game/core/EventList.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "tests/game/world/taxi/TaxiFixture.h"

namespace taxitest {

namespace {
int CountEvents() {
    int n = 0;
    for (EventNode* e = event_head; e != nullptr; e = e->next) ++n;
    return n;
}
} // namespace

TEST_F(TaxiTest, SparkRingOverflow) {
    ASSERT_EQ(Load(), 1);
    const TlVector at = {1, 2, 3}, v = {1, 0, 0}, slow = {0.39f, 0, 0};
    struct Case {
        int alive;
        int wantCount, wantOldest;
        int firstSlot; // where the first new spark goes
    } cases[] = {
        {0, 4, 0, 0},
        {88, 90, 0, 88}, // halved to 2, both into the free slots
        {89, 90, 1, 89}, // halved to 2: one free slot, one over the oldest
        {90, 90, 2, 0},  // halved to 2, both over the oldest
    };
    for (const Case& c : cases) {
        initSparks();
        for (int i = 0; i < c.alive; ++i) spawnSparks(&at, &v, 1);
        ASSERT_EQ(g_SparkCount, c.alive);
        const TlVector other = {9, 9, 9};
        spawnSparks(&other, &v, 4);
        EXPECT_EQ(g_SparkCount, c.wantCount) << c.alive;
        EXPECT_EQ(g_SparkOldest, c.wantOldest) << c.alive;
        EXPECT_EQ(g_Sparks[c.firstSlot].position.x, 9.0f) << c.alive;
        EXPECT_EQ(g_Sparks[c.firstSlot].life, kSparkLife);
        EXPECT_EQ(g_SparkLines[c.firstSlot].colour, 1u);
    }
    // Too slow to throw sparks: |v| x 0.5 below 0.2.
    initSparks();
    spawnSparks(&at, &slow, 4);
    EXPECT_EQ(g_SparkCount, 0);

    // Each update ages them; colours come from the table; after 30 frames they are gone.
    spawnSparks(&at, &v, 3);
    updateSparks();
    EXPECT_EQ(g_Sparks[0].life, 29);
    EXPECT_EQ(g_SparkLines[0].colour, kSparkColours[29]);
    EXPECT_EQ(kSparkColours[14], 0xF0E0C038u);
    EXPECT_EQ(kSparkColours[15], 0xF0E0C040u);
    for (int i = 0; i < 29; ++i) updateSparks();
    EXPECT_EQ(g_SparkCount, 0);
    EXPECT_EQ(g_SparkOldest, 3);
    skipSparkTrails();
    EXPECT_EQ(g_SparkTrailsSuppressed, 1);
    updateSparks();
    EXPECT_EQ(g_SparkTrailsSuppressed, 0);
}

TEST_F(TaxiTest, SparkTrailsReachTheLineLayerOneStripASparkInRingOrder) {
    ASSERT_EQ(Load(), 1);
    ASSERT_NE(g_tevraLineMgr, nullptr);
    // Six sparks that wrap the ring: slots 87, 88, 89, then 0, 1, 2 (two runs of the list).
    initSparks();
    const TlVector at = {1, 2, 3}, v = {1, 0, 0};
    for (int i = 0; i < 87; ++i) spawnSparks(&at, &v, 1);
    for (int i = 0; i < kSparkLife; ++i) updateSparks();
    ASSERT_EQ(g_SparkCount, 0);
    for (int i = 0; i < 6; ++i) {
        const TlVector p = {float(10 * i), 2, 3};
        spawnSparks(&p, &v, 1);
    }
    ASSERT_EQ(g_SparkOldest, 87);
    g_tevraLineMgr->Reset();
    updateSparks();
    ASSERT_EQ(g_tevraLineMgr->GetStripCount(), 6);
    for (int k = 0; k < 6; ++k) {
        const int slot = (87 + k) % kSparkCount;
        const TevraLineStrip* strip = g_tevraLineMgr->GetStrip(k);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->segmentCount, 1) << k;
        // Queued as line-list entries without the view (the ends are in view space already).
        EXPECT_EQ(strip->useView, 0) << k;
        EXPECT_EQ(strip->pass, 1) << k;
        ASSERT_EQ(strip->pointCount, 2) << k;
        for (int e = 0; e < 2; ++e) {
            const TlVector& want = g_SparkLines[slot].ends[e];
            EXPECT_EQ(strip->points[e].x, want.x) << k;
            EXPECT_EQ(strip->points[e].y, want.y) << k;
            EXPECT_EQ(strip->points[e].z, want.z) << k;
            EXPECT_EQ(strip->points[e].colour, g_SparkLines[slot].colour) << k;
        }
    }
    // The first spark's new end moved along its path; the other end is where it started.
    EXPECT_NE(g_SparkLines[87].ends[0].x, g_SparkLines[87].ends[1].x);
    g_tevraLineMgr->Reset();
}

class StuntTest : public TaxiTest {
protected:
    void SetUp() override {
        TaxiTest::SetUp();
        FlatRoad();
        StartRace();
        initCarEffects();
    }
    // One detector frame with every wheel airborne or on the road.
    void Detect(bool airborne, uint16_t turn = 0, float speed = 0.0f) {
        for (CarWheel& w : g_CarWork.wheels) w.surfaceAttribute = airborne ? -1 : 0;
        g_CarWork.yaw = uint16_t(0x4000 + turn);
        g_CarWork.travelHeading = 0x4000;
        const TlVector v = {speed, 0.0f, 0.0f};
        updateCarSurfaceEffects(g_CarWork.wheels, &v);
    }
};

TEST_F(StuntTest, JumpTipsNeedAPassengerAndThirtyFrames) {
    struct Case {
        int32_t counting;
        int frames;
        int32_t wantLevel;
    } cases[] = {{1, 29, 1}, {1, 30, 2}, {1, 49, 2}, {1, 50, 3}, {0, 50, 1}, {2, 50, 1}};
    for (const Case& c : cases) {
        g_CarWork.countingFlag = c.counting;
        Detect(false);
        for (int i = 0; i < c.frames; ++i) Detect(true);
        EXPECT_EQ(g_Stunts.jumpLevel, c.wantLevel) << c.counting << " " << c.frames;
    }
    // A traffic car touched in mid-air blocks the tip until the wheels are down again.
    g_CarWork.countingFlag = 1;
    Detect(false);
    Detect(true);
    g_CarWork.body.contactMask = 1u << 5;
    Detect(true);
    g_CarWork.body.contactMask = 0;
    for (int i = 0; i < 40; ++i) Detect(true);
    EXPECT_EQ(g_Stunts.jumpLevel, 1);
    EXPECT_EQ(g_Stunts.jumpBlocked, 1);
    Detect(false);
    EXPECT_EQ(g_Stunts.jumpBlocked, 0);
    for (int i = 0; i < 30; ++i) Detect(true);
    EXPECT_EQ(g_Stunts.jumpLevel, 2);
}

TEST_F(StuntTest, DriftTipsEveryFifteenFramesAfterTwenty) {
    g_CarWork.countingFlag = 1;
    Detect(false);
    int tips = 0, firstTip = -1;
    for (int i = 1; i <= 50; ++i) {
        const int32_t before = g_Stunts.driftLevel;
        Detect(false, 0x2000, 3.0f);
        if (g_Stunts.driftLevel != before) {
            ++tips;
            if (firstTip < 0) firstTip = i;
        }
    }
    EXPECT_EQ(firstTip, 20);
    EXPECT_EQ(tips, 3); // frames 20, 35, 50
    EXPECT_EQ(g_Stunts.driftLevel, 4);
    // Not a drift: a turn under 6145 or too slow; and no tips without a counting passenger.
    struct Case {
        int32_t counting;
        uint16_t turn;
        float speed;
    } still[] = {{1, 0x1800, 3.0f}, {1, 0x2000, 2.0f}, {0, 0x2000, 3.0f}, {2, 0x2000, 3.0f}};
    for (const Case& c : still) {
        g_CarWork.countingFlag = c.counting;
        Detect(false);
        for (int i = 0; i < 40; ++i) Detect(false, c.turn, c.speed);
        EXPECT_EQ(g_Stunts.driftLevel, 1) << c.counting << " " << c.turn << " " << c.speed;
    }
    // In the arena's mini-games 5, 6, 7 and 11 nothing drifts.
    course_kind = COURSE_ARENA;
    mini_game_number = 6;
    g_CarWork.countingFlag = 1;
    Detect(false);
    for (int i = 0; i < 40; ++i) Detect(false, 0x2000, 3.0f);
    EXPECT_EQ(g_Stunts.driftLevel, 1);
}

TEST_F(StuntTest, ImpactSoundsKeepTheirCooldowns) {
    const TlVector at = {0, 5, 0}, v = {2, 0, 0};
    wallScrape(&at, &v, 0);
    EXPECT_EQ(g_SparkCount, 4);
    Detect(false);
    EXPECT_EQ(g_Stunts.hardCooldown, 6);
    bool hard = false;
    for (int32_t id : g_SEQueues[0].ids) hard |= id != 0 && (id & 0xFFFF) == 169;
    EXPECT_TRUE(hard);
    // A soft hit while the hard cooldown runs stays silent; new hits hold the cooldown.
    initSERequests();
    wallScrape(&at, &v, 1);
    wallScrape(&at, &v, 0);
    Detect(false);
    EXPECT_EQ(g_Stunts.hardCooldown, 6);
    EXPECT_FALSE(Queued(917673));
    for (int i = 0; i < 6; ++i) Detect(false);
    EXPECT_EQ(g_Stunts.hardCooldown, 0);
    wallScrape(&at, &v, 1);
    Detect(false);
    EXPECT_TRUE(Queued(917673));
    EXPECT_EQ(g_Stunts.softCooldown, 6);
}

// The hard hit's variant is drawn from the shared generator only when a hit sounds: quiet
// frames and frames inside the cooldown leave the stream where it was.
TEST_F(StuntTest, TheHitVariantDrawsOnlyWhenAHitSounds) {
    auto nextDraws = [] {
        std::vector<int> v;
        for (int i = 0; i < 4; ++i) v.push_back(tlRand());
        return v;
    };
    tlSeedRand(777);
    const std::vector<int> fresh = nextDraws();
    tlSeedRand(777);
    for (int i = 0; i < 20; ++i) Detect(false);
    EXPECT_EQ(nextDraws(), fresh) << "no draw on frames without a hit";

    // A hit pending (as a wall scrape leaves it, without its sparks' draws).
    tlSeedRand(777);
    const int variant = tlRand() & 7;
    tlSeedRand(777);
    initSERequests();
    g_Stunts.hardPending = 1;
    Detect(false);
    EXPECT_TRUE(Queued(169 + 0x10000 * variant)) << "the hit's variant is the next draw";
    g_Stunts.hardPending = 1; // held inside the cooldown: silent, no draw
    for (int i = 0; i < 10; ++i) Detect(false);
    const std::vector<int> now = nextDraws();
    tlSeedRand(777);
    tlRand();
    EXPECT_EQ(nextDraws(), now) << "one draw for the one hit that sounded";
}

TEST_F(StuntTest, PuffsBySurface) {
    const TlVector v = {3, 0, 0};
    struct Case {
        int32_t attribute;
        bool sliding;
        int wantPuffs; // over 12 frames
    } cases[] = {
        {0, false, 0},  // plain road, rolling straight
        {0, true, 8},   // sliding on the road: smoke every 6 frames per wheel
        {3, false, 8},  // grass: dust
        {5, false, 48}, // water: a splash each frame per wheel above 0.4
    };
    for (const Case& c : cases) {
        reset_event_heap();
        initCarEffects();
        for (CarWheel& w : g_CarWork.wheels) w.surfaceAttribute = c.attribute;
        g_CarWork.yaw = uint16_t(0x4000 + (c.sliding ? 0x1800 : 0));
        g_CarWork.travelHeading = 0x4000;
        g_CarWork.frontSlip = g_CarWork.rearSlip = 0.0f;
        for (int i = 0; i < 12; ++i) updateCarSurfaceEffects(g_CarWork.wheels, &v);
        EXPECT_EQ(CountEvents(), c.wantPuffs) << c.attribute << " " << c.sliding;
    }
    // Entering water sounds once.
    initSERequests();
    EXPECT_EQ(g_Stunts.waterWheels, 4);
    for (CarWheel& w : g_CarWork.wheels) w.surfaceAttribute = 0;
    updateCarSurfaceEffects(g_CarWork.wheels, &v);
    EXPECT_TRUE(Queued(199849));
    EXPECT_TRUE(Queued(68777, 1));
}

// A puff finds its point in view space through a model-view taken under its own position.
// The view tests that follow the events in the race frame (the course's areas, whose
// ground vanished around a sliding taxi) read the model-view as the view alone.
TEST_F(StuntTest, PuffsLeaveTheModelViewToTheCamera) {
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    TlVector eye = {0.0f, 20.0f, -60.0f}, target = {0.0f, 0.0f, 0.0f};
    tlLookAt(&eye, &target, 0);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlUpdateModelView();
    const TlMatrix view = *g_tevraMatrixMgr->ViewTop();
    const TlVector wheel = {5.0f, 0.0f, 10.0f}, velocity = {0.5f, 0.0f, 0.0f};
    reset_event_heap();
    for (int32_t kind = 0; kind < 4; ++kind) spawnWheelPuff(&wheel, &velocity, kind);
    ASSERT_EQ(CountEvents(), 4);
    exec_events();
    const TlVector area = {300.0f, 0.0f, 900.0f};
    TlVector seen = {};
    tlTransformToViewSpace(&area, &seen);
    const TlVector want = TlTransformCoord(area, view);
    EXPECT_FLOAT_EQ(seen.x, want.x);
    EXPECT_FLOAT_EQ(seen.y, want.y);
    EXPECT_FLOAT_EQ(seen.z, want.z);
}

TEST_F(TaxiTest, FlyerArrivesInItsAreaAndLeaves) {
    FlatRoad();
    StartRace();
    resetFlyerEvent();
    CarWork& car = g_CarWork;
    car.areaIndex = 3;
    updateFlyerEvent();
    EXPECT_EQ(g_Flyer, nullptr);
    car.areaIndex = kFlyerArea;
    updateFlyerEvent();
    ASSERT_NE(g_Flyer, nullptr);
    EXPECT_TRUE(Queued(266665));
    exec_events();
    car.areaIndex = 9;
    updateFlyerEvent();
    EXPECT_EQ(g_FlyerDepartures, 1);
    EXPECT_EQ(g_FlyerTarget.y, 2000.0f);
    // Once gone far enough it removes itself, and does not come back.
    car.position = {-30000.0f, 0.0f, 0.0f};
    for (int i = 0; i < 20 && g_Flyer != nullptr; ++i) {
        updateFlyerEvent();
        exec_events();
    }
    EXPECT_EQ(g_Flyer, nullptr);
    car.areaIndex = kFlyerArea;
    updateFlyerEvent();
    EXPECT_EQ(g_Flyer, nullptr);
}

} // namespace taxitest
