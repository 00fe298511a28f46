// Traffic cars: a car driving a lane through a junction curve, near misses and hits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/game/world/traffic/TrafficFixture.h"

namespace traffictest {
namespace {

int TipPopups(int level) {
    int n = 0;
    for (EventNode* e = event_head; e != nullptr; e = e->next)
        if (e->callback == tipPopupEvent && reinterpret_cast<TipPopup*>(e)->level == level) ++n;
    return n;
}

class TrafficCarTest : public TrafficTest {
protected:
    // A lane along +z that turns right onto a lane along +x through a junction.
    void LTurn() {
        PathSpec in{Line({0, 0, 0}, {0, 0, 15}, 40), 3u, 2, 0, 0, 0};
        PathSpec out{Line({45, 0, 630}, {15, 0, 0}, 60), 3u, 0, 0, 1, 0};
        Install({in, out});
        Floor(-400, -400, 1400, 1200, 0);
        g_CarWork.position = {-5000, 0, -5000};
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        g_Traffic.viewRange = 3000;
        g_Traffic.centre = {300, 0, 300};
    }
    void CarFrame() {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    // The car passes the player at each closing speed in turn, then draws away.
    static void PassPlayer(TrafficCar* car, const std::vector<float>& closing) {
        for (float c : closing) {
            car->basis.nearPlayer = 1;
            car->basis.closingSpeed = c;
            updateCarContact(car);
        }
        car->basis.nearPlayer = 0;
        updateCarContact(car);
    }
};

TEST_F(TrafficCarTest, CarFollowsItsLaneThroughAJunctionCurve) {
    LTurn();
    const float* p = trafficPathPoint(1, 3);
    const TlVector start = {p[0], p[1], p[2]};
    TrafficCar* car = spawnTrafficCar(1, 1, &start);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->flags & (kTcInRange | kTcMoving | kTcBody), kTcInRange | kTcMoving | kTcBody);
    float worst = 0;
    bool reached = false;
    for (int f = 0; f < 1500 && !reached; ++f) {
        CarFrame();
        ASSERT_EQ(Cars().size(), 1u) << "frame " << f;
        // Distance to the lane: the nearer of the two straight lines, or the corner's chord.
        const TlVector q = car->position;
        float d = std::fabs(q.x);
        if (q.z > 585) d = std::min(d, std::fabs(q.z - 630.0f));
        if (q.z > 560 && q.x < 60) d = std::min(d, 30.0f);
        if (q.z <= 585 || q.x > 45) worst = std::max(worst, d);
        reached = car->path == 2 && car->node > 20;
    }
    EXPECT_TRUE(reached) << "path " << car->path << " node " << car->node;
    EXPECT_LT(worst, 35.0f);
    EXPECT_GT(car->speed, 2.0f);
}

TEST_F(TrafficCarTest, NearMissPaysOnlyAFastPassWithACustomer) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1], p[2]};
    struct Case {
        const char* what;
        int counting;
        std::vector<float> closing; // one flagged frame each
        int combo;
        int level;
    } cases[] = {
        {"fast pass with a customer", 1, {3.0f, 6.0f, 6.0f}, 1, 2},
        {"no customer", 0, {6.0f, 6.0f}, 0, 0},
        {"one slow frame spoils it", 1, {6.0f, 2.5f, 6.0f}, 0, 0},
        {"fast pass, level from the last speed", 1, {6.0f, 16.0f}, 1, 4},
    };
    for (const Case& k : cases) {
        kill_all_events();
        reset_event_heap();
        drawTrafficCars(0);
        comboCount = 0;
        g_CarWork.countingFlag = k.counting;
        TrafficCar* car = spawnTrafficCar(1, 1, &at);
        ASSERT_NE(car, nullptr);
        PassPlayer(car, k.closing);
        EXPECT_EQ(comboCount, k.combo) << k.what;
        if (k.level > 0) { EXPECT_EQ(TipPopups(k.level), 1) << k.what; }
        EXPECT_EQ(car->nearMissState, 0) << k.what;
        // The first flagged frame sent a pass-by sound.
        bool passBy = false;
        for (int32_t id : g_SEQueues[2].ids)
            if (id == 68521 || id == 199593 || id == 134057 || id == 265129) passBy = true;
        EXPECT_TRUE(passBy) << k.what;
        initSERequests();
    }
}

// The pass-by is heard from the side of the screen the car is on: turning the taxi round
// under the same camera keeps the sound; turning the camera round swaps it.
TEST_F(TrafficCarTest, PassBySoundFollowsTheScreenSideNotTheTaxi) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1], p[2]};
    auto look = [&](float dz) {
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        TlVector eye = {at.x + 50.0f, at.y + 20.0f, at.z - dz};
        const TlVector target = {at.x + 50.0f, at.y, at.z};
        tlLookAt(&eye, &target, 0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlUpdateModelView();
    };
    // The sound of one pass under a camera behind (+1) or ahead of (-1) the car, taxi yaw given.
    auto passBy = [&](float camera, uint16_t yaw) {
        kill_all_events();
        reset_event_heap();
        drawTrafficCars(0);
        initSERequests();
        look(300.0f * camera);
        g_CarWork.position = {at.x - 40.0f, at.y, at.z};
        g_CarWork.yaw = yaw;
        TrafficCar* car = spawnTrafficCar(1, 1, &at);
        EXPECT_NE(car, nullptr);
        if (car == nullptr) return std::pair<int32_t, int>{0, 0};
        const int parity = car->kind & 1;
        PassPlayer(car, {6.0f});
        int32_t id = 0;
        for (int32_t s : g_SEQueues[2].ids)
            if (s == 68521 || s == 199593 || s == 134057 || s == 265129) id = s;
        return std::pair<int32_t, int>{id, parity};
    };
    const auto behind0 = passBy(1.0f, 0), behindTurned = passBy(1.0f, 0x8000);
    const auto ahead0 = passBy(-1.0f, 0), aheadTurned = passBy(-1.0f, 0x8000);
    const int32_t left[2] = {68521, 199593}, right[2] = {134057, 265129};
    auto side = [&](std::pair<int32_t, int> r) {
        return r.first == left[r.second] ? -1 : (r.first == right[r.second] ? 1 : 0);
    };
    EXPECT_NE(side(behind0), 0);
    EXPECT_EQ(side(behind0), side(behindTurned));
    EXPECT_EQ(side(ahead0), side(aheadTurned));
    EXPECT_EQ(side(behind0), -side(ahead0));
}

// Near misses count in the cities and, of the arena's challenges, only in 9 and 12; Zorky Box
// 15 runs in the Arcade city and counts them as a city game does.
TEST_F(TrafficCarTest, NearMissCountsByCourseNotByPlayMode) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1], p[2]};
    struct Case {
        const char* what;
        int playMode, courseKind, game;
        int combo;
    } cases[] = {
        {"Arcade city", 0, 0, 0, 1},
        {"Zorky Box 15 in the Arcade city", 2, 0, 15, 1},
        {"arena challenge 12", 2, 2, 12, 1},
        {"arena challenge 5", 2, 2, 5, 0},
    };
    for (const Case& k : cases) {
        kill_all_events();
        reset_event_heap();
        drawTrafficCars(0);
        play_mode = k.playMode;
        course_kind = k.courseKind;
        mini_game_number = k.game;
        comboCount = 0;
        g_CarWork.countingFlag = 1;
        TrafficCar* car = spawnTrafficCar(1, 1, &at);
        ASSERT_NE(car, nullptr);
        PassPlayer(car, {6.0f, 6.0f});
        EXPECT_EQ(comboCount, k.combo) << k.what;
        initSERequests();
    }
    play_mode = course_kind = mini_game_number = 0;
}

// A car tipped hard enough rolls over: the roll advances by 50 times its rate each frame
// until it lies on its side or roof.
TEST_F(TrafficCarTest, RollingCarTurnsOver) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1] + 20.0f, p[2]};
    TrafficCar* car = spawnTrafficCar(1, 1, &at);
    ASSERT_NE(car, nullptr);
    car->flags |= kTcRolling;
    car->rollRate = 0.01f;
    const uint16_t before = car->roll;
    const TlVector still = {0, 0, 0};
    updateCarAttitude(car, &still);
    // 0.01 x 50 radians in 16-bit units.
    EXPECT_NEAR(int(int16_t(uint16_t(car->roll - before))), 5215, 2);
    // Through the car's own frames: a hard spin about its forward axis turns it over.
    kill_all_events();
    reset_event_heap();
    drawTrafficCars(0);
    car = spawnTrafficCar(1, 1, &at);
    ASSERT_NE(car, nullptr);
    int most = 0;
    for (int f = 0; f < 120; ++f) {
        if (f == 0) {
            car->rollRate = 0.05f;
            car->basis.angularVelocity = {car->basis.forward.x * 0.05f, car->basis.forward.y * 0.05f,
                                          car->basis.forward.z * 0.05f};
        }
        CarFrame();
        most = std::max(most, std::abs(int(int16_t(car->roll))));
    }
    EXPECT_GT(most, 0x3000) << "the car turned past 67.5 degrees";
}

TEST_F(TrafficCarTest, HitEndsComboLowersDensityAndRespectsSoundCooldown) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1], p[2]};
    TrafficCar* car = spawnTrafficCar(1, 1, &at);
    ASSERT_NE(car, nullptr);
    for (int cooldown : {0, 3}) {
        initSERequests();
        comboCount = 3;
        g_Traffic.densityLevel = 6;
        g_Traffic.minimumDensity = 1;
        g_Traffic.slowTimer = 10;
        g_Traffic.impactCooldown = cooldown;
        car->body.contactMask = 1;
        car->basis.nearPlayer = 1; // a hit during a pass spoils the pass
        car->basis.closingSpeed = 6.0f;
        car->basis.impactCosine = 0.5f;
        car->body.impactImpulse = 2.1f; // sound 3
        updateCarContact(car);
        EXPECT_EQ(comboCount, 0);
        EXPECT_EQ(g_Traffic.densityLevel, 5);
        EXPECT_EQ(car->nearMissState, -1);
        EXPECT_EQ(g_Traffic.impactCooldown, 5);
        bool sound = false;
        for (int32_t id : g_SEQueues[1].ids) sound |= id == 524457;
        EXPECT_EQ(sound, cooldown == 0) << cooldown;
    }
    // The pass that was hit pays nothing when it ends.
    g_CarWork.countingFlag = 1;
    car->body.contactMask = 0;
    car->basis.nearPlayer = 0;
    updateCarContact(car);
    EXPECT_EQ(comboCount, 0);
    EXPECT_EQ(car->nearMissState, 0);
    // A glancing contact vibrates instead and leaves the combo alone.
    comboCount = 2;
    car->body.contactMask = 1;
    car->basis.impactCosine = 0.0f;
    updateCarContact(car);
    EXPECT_EQ(comboCount, 2);
}

// A car held by its hit cool-down coasts in silence: the horn of a car standing near the
// taxi waits for the cool-down to end. A waiting car is not held by a cool-down at all.
TEST_F(TrafficCarTest, TheHornWaitsOutTheHitCoolDown) {
    LTurn();
    const float* p = trafficPathPoint(1, 10);
    const TlVector at = {p[0], p[1], p[2]};
    TrafficCar* car = spawnTrafficCar(1, 1, &at);
    ASSERT_NE(car, nullptr);
    g_CarWork.position = {at.x + 100.0f, at.y, at.z};
    car->hitCooldown = 180;
    int hornAt = -1;
    for (int f = 0; f < 400 && hornAt < 0; ++f) {
        initSERequests();
        car->body.nearMask = 1; // the taxi stands in its way: target speed 0
        CarFrame();
        for (int i = 0; i < g_SEQueues[2].count; ++i)
            if (g_SEQueues[2].ids[(g_SEQueues[2].read + i) % kSEQueueSize] == 65961) hornAt = f;
    }
    EXPECT_GE(hornAt, 180) << "no horn while the cool-down runs";
    EXPECT_LT(hornAt, 180 + 130) << "the horn once the car stands";

    car->flags |= kTcWaiting;
    car->laneTimer = 360;
    car->hitCooldown = 100;
    for (int f = 0; f < 10; ++f) CarFrame();
    EXPECT_EQ(car->hitCooldown, 100) << "a waiting car skips the cool-down rule";
}

// The bus stands on the ground under both its axles: across a step its height is the mean
// of the two and its ground leans along its length; with one axle off the ground it takes
// the other's.
TEST_F(TrafficCarTest, TheBusSamplesTheGroundUnderBothAxles) {
    Floor(-300, -300, 300, 0, 0.0f);
    Floor(-300, 0, 300, 300, 10.0f);
    ASSERT_EQ(Load(), 1);
    TrafficCar bus{};
    bus.kind = 10;
    bus.yaw = 0;
    bus.position = {0.0f, 30.0f, 0.0f};
    const float axle = kTrafficKindTable[10].axleZ;
    EXPECT_FLOAT_EQ(axle, 36.7f);
    ASSERT_TRUE(sampleAxleGround(&bus, axle));
    EXPECT_NEAR(bus.groundHeight, 5.0f, 0.01f);
    EXPECT_GT(std::fabs(bus.groundNormal.z), 0.05f) << "leans along the step";
    EXPECT_NEAR(bus.groundNormal.x, 0.0f, 1e-4f);
    EXPECT_GT(bus.groundNormal.y, 0.9f);

    bus.position = {0.0f, 30.0f, 300.0f - 10.0f}; // the front axle beyond the floor's edge
    ASSERT_TRUE(sampleAxleGround(&bus, axle));
    EXPECT_NEAR(bus.groundHeight, 10.0f, 0.01f);
    EXPECT_NEAR(bus.groundNormal.y, 1.0f, 1e-4f);

    bus.position = {5000.0f, 30.0f, 5000.0f};
    EXPECT_FALSE(sampleAxleGround(&bus, axle)) << "no ground under either axle";
}

// A bus that keeps what its axles found answers as a bus asking afresh, whether it stands,
// moves on, stops again or turns: the kept ground is only used for the points it came from.
TEST_F(TrafficCarTest, KeptAxleGroundAnswersAsAFreshQuery) {
    Floor(-300, -300, 300, 0, 0.0f);
    Floor(-300, 0, 300, 300, 10.0f);
    ASSERT_EQ(Load(), 1);
    const float axle = kTrafficKindTable[10].axleZ;
    struct Step {
        const char* name;
        TlVector position;
        uint16_t yaw;
    };
    const Step steps[] = {
        {"first query", {0, 30, 0}, 0},
        {"standing", {0, 30, 0}, 0},
        {"standing again", {0, 30, 0}, 0},
        {"moved along", {0, 30, 20}, 0},
        {"moved on", {0, 30, 40}, 0},
        {"stopped", {0, 30, 40}, 0},
        {"stopped still", {0, 30, 40}, 0},
        {"turned on the spot", {0, 30, 40}, 0x3000},
        {"one axle off the floor", {0, 30, 290}, 0},
        {"standing there", {0, 30, 290}, 0},
        {"back on the step", {0, 30, 0}, 0},
    };
    TrafficCar kept{};
    kept.kind = 10;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        kept.position = s.position;
        kept.yaw = s.yaw;
        const bool keptFound = sampleAxleGround(&kept, axle);
        const GroundInfo keptQuery = g_GroundInfo;
        TrafficCar fresh{};
        fresh.kind = 10;
        fresh.position = s.position;
        fresh.yaw = s.yaw;
        EXPECT_EQ(sampleAxleGround(&fresh, axle), keptFound);
        EXPECT_EQ(std::memcmp(&fresh.groundHeight, &kept.groundHeight, sizeof kept.groundHeight), 0);
        EXPECT_EQ(std::memcmp(&fresh.groundNormal, &kept.groundNormal, sizeof kept.groundNormal), 0);
        EXPECT_EQ(g_GroundInfo.height, keptQuery.height);
        EXPECT_EQ(g_GroundInfo.attribute, keptQuery.attribute);
    }
}

// A car keeps the ground angles it worked out while the normal under it and its heading stay
// the same; any change of either gives what a car meeting that ground afresh works out.
TEST_F(TrafficCarTest, GroundAnglesFollowEveryChangeOfNormalAndHeading) {
    const float s = std::sin(0.2f), c = std::cos(0.2f);
    struct Step {
        const char* name;
        uint16_t yaw;
        TlVector normal;
    };
    const Step steps[] = {
        {"flat", 0x2000, {0, 1, 0}},
        {"uphill ahead", 0x2000, {0, c, -s}},
        {"the same slope again", 0x2000, {0, c, -s}},
        {"turned on the slope", 0x6000, {0, c, -s}},
        {"the slope across", 0x6000, {s, c, 0}},
        {"the slope across, steeper", 0x6000, {std::sin(0.3f), std::cos(0.3f), 0}},
        {"flat again", 0x6000, {0, 1, 0}},
    };
    TrafficCar kept{};
    const TlVector still{0, 0, 0};
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    for (const Step& step : steps) {
        kept.yaw = step.yaw;
        kept.groundNormal = step.normal;
        updateCarAttitude(&kept, &still);
        TrafficCar fresh{};
        fresh.yaw = step.yaw;
        fresh.groundNormal = step.normal;
        updateCarAttitude(&fresh, &still);
        ASSERT_TRUE(fresh.levelKnown) << "the axes need the graphics layer's matrix stack";
        EXPECT_EQ(kept.groundPitch, fresh.groundPitch) << step.name;
        EXPECT_EQ(kept.groundRoll, fresh.groundRoll) << step.name;
        EXPECT_EQ(kept.groundYaw, step.yaw) << step.name;
        seen.emplace_back(kept.groundPitch, kept.groundRoll);
    }
    // The steps do tilt the car: a kept answer that ignored a change would show.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[2], seen[3]);
    EXPECT_NE(seen[3], seen[4]);
    EXPECT_NE(seen[4], seen[5]);
}

TEST_F(TrafficCarTest, ParkedCarNeedsGroundThatIsNotAttributeTwelve) {
    struct Case {
        bool floor;
        int32_t attribute;
        int expect;
    } cases[] = {{true, 0, 8}, {true, 12, 0}, {false, 0, 0}};
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        Install({PathSpec{Line({0, 0, 0}, {0, 0, 15}, 40), 3u}});
        if (k.floor)
            Floor(-400, -400, 400, 1200, 0, k.attribute);
        else
            Floor(3000, 3000, 3100, 3100, 0, 0);
        g_CarWork.position = {-5000, 0, -5000};
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        const float* p = trafficPathPoint(1, 10);
        const TlVector at = {p[0], p[1], p[2]};
        int made = 0;
        for (int i = 0; i < 8; ++i) {
            if (TrafficCar* c = spawnParkedCar(1, 1, &at)) {
                ++made;
                EXPECT_NEAR(std::fabs(c->position.x), 50.0f, 0.01f) << "50 beside the lane";
                EXPECT_EQ(c->airCounter, 10);
            }
        }
        EXPECT_EQ(made, k.expect) << k.attribute;
        EXPECT_EQ(int(Cars().size()), made);
        EXPECT_EQ(g_Traffic.carCount, made);
        EXPECT_EQ(CollisionBodyTotal, made) << "a refused car leaves no body";
    }
}

TEST_F(TrafficCarTest, FourBitPathFieldsBeyondTheirTablesReadTheLastEntry) {
    // Speed class 15, kind-mix row 15, spacing class 15 on a path far from the taxi.
    PathSpec lane{Line({0, 0, 0}, {0, 0, 15}, 80), 0xFFFu};
    Install({lane});
    Floor(-400, -400, 400, 1400, 0);
    g_CarWork.position = {-5000, 0, -5000};
    ASSERT_EQ(Load(), 1);
    initCollisionBodies(0);
    drawTrafficCars(0);
    g_Traffic.viewRange = 1200;
    const float* p = trafficPathPoint(1, 20);
    const TlVector at = {p[0], p[1], p[2]};
    TrafficCar* car = spawnTrafficCar(1, 1, &at);
    ASSERT_NE(car, nullptr);
    const float v = std::sqrt(car->velocity.x * car->velocity.x + car->velocity.z * car->velocity.z);
    EXPECT_NEAR(v, 7.4074f * 0.7f, 0.01f) << "the fastest class";
    removeTrafficCar(car);
    for (int i = 0; i < 40; ++i) {
        int32_t spacing = pathSpacing(1), platoon = 0;
        clearPathOccupancy(1);
        ASSERT_EQ(trySpawnOnPath(1, 1, 40, spacing, &spacing, 0, &platoon), 1);
    }
    for (TrafficCar* c : Cars()) {
        EXPECT_GE(c->kind, 0);
        EXPECT_LE(c->kind, 13) << "a road kind or a trailer";
    }
}

} // namespace
} // namespace traffictest
