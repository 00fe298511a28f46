// Rival taxis and stuck cars in the race's frame: the rival's speeds against a normal car's,
// what makes a rival change lane or wait (a car or the player in its way, never a bend on
// its own), and the back-up cycle of a car held by a wall.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/game/world/traffic/TrafficFixture.h"

namespace traffictest {
namespace {

class TrafficRivalTest : public TrafficTest {
protected:
    // The paths installed, a floor under them, the player far away unless a test places it,
    // and a traffic range that holds every car of the test.
    void Start(const std::vector<PathSpec>& specs, float x0, float z0, float x1, float z1) {
        Install(specs);
        Floor(x0, z0, x1, z1, 0);
        g_CarWork.position = {-50000, 0, -50000};
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        g_Traffic.viewRange = 20000;
        g_Traffic.centre = {(x0 + x1) / 2, 0, (z0 + z1) / 2};
    }
    void CarFrame() {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    TrafficCar* SpawnAt(int32_t path, int node, bool rival) {
        const float* p = trafficPathPoint(path, node);
        const TlVector at = {p[0], p[1], p[2]};
        TrafficCar* car = spawnTrafficCar(rival ? 0 : 1, path, &at);
        if (car == nullptr) return nullptr;
        car->flags = rival ? car->flags | kTcRival : car->flags & ~kTcRival;
        return car;
    }
};

// On a straight road a rival holds 1.3 x the path speed but never less than 4.6296; a
// normal car holds the path speed.
TEST_F(TrafficRivalTest, RivalDrivesFasterThanThePathAndNeverBelowItsMinimum) {
    const struct {
        const char* name;
        uint32_t speedClass;
        bool rival;
        float speed;
    } cases[] = {
        {"rival on a fast road", 3, true, 4.1667f * 1.3f},
        {"rival on a slow road", 0, true, 4.6296f},
        {"normal car on a fast road", 3, false, 4.1667f},
        {"normal car on a slow road", 0, false, 0.8333f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PathSpec road{Line({0, 0, 0}, {0, 0, 15}, 400), c.speedClass | 1u << 4 | 5u << 8};
        Start({road}, -300, -300, 300, 6300);
        TrafficCar* car = SpawnAt(1, 3, c.rival);
        ASSERT_NE(car, nullptr);
        float sum = 0;
        int n = 0;
        for (int f = 0; f < 600 && car->node < 330; ++f) {
            CarFrame();
            ASSERT_EQ(Cars().size(), 1u);
            if (f >= 300) sum += car->speed, ++n;
        }
        ASSERT_GT(n, 30);
        // Speed control settles a little under its target against the rolling friction.
        EXPECT_GT(sum / float(n), 0.94f * c.speed);
        EXPECT_LT(sum / float(n), c.speed + 0.05f);
        EXPECT_EQ(car->flags & (kTcLane1 | kTcLane2 | kTcWaiting), 0u);
    }
}

// A sharp bend slows a rival to the bend's crawl (phase 3) with nothing ahead of it: it
// neither waits on a one-lane road nor changes onto a neighbour lane.
TEST_F(TrafficRivalTest, ABendWithNothingAheadNeitherStopsNorMovesARival) {
    for (bool neighbour : {false, true}) {
        SCOPED_TRACE(neighbour ? "two lanes" : "one lane");
        TearDown();
        SetUp();
        // Forty points north, then a right angle east; the second lane 60 to the side.
        auto bend = [](float dx) {
            std::vector<TlVector> v = Line({dx, 0, 0}, {0, 0, 15}, 40);
            for (int i = 1; i <= 40; ++i) v.push_back({dx + 15.0f * float(i), 0, 585});
            return v;
        };
        PathSpec a{bend(0), 3u | 1u << 4 | 5u << 8};
        PathSpec b{bend(60), 3u | 1u << 4 | 5u << 8};
        if (neighbour) a.neighbour = 2, b.neighbour = 1;
        Start({a, b}, -300, -300, 1000, 900);
        TrafficCar* car = SpawnAt(1, 15, true);
        ASSERT_NE(car, nullptr);
        int bendFrames = 0;
        uint32_t seen = 0;
        for (int f = 0; f < 900 && car->path == 1 && car->node < 60; ++f) {
            CarFrame();
            if (car->phase == 3 && !(car->flags & kTcObstacle)) ++bendFrames;
            seen |= car->flags;
        }
        EXPECT_GT(bendFrames, 0) << "the bend slowed the rival";
        EXPECT_EQ(seen & kTcWaiting, 0u) << "no wait in a bend";
        EXPECT_EQ(seen & (kTcLane1 | kTcLane2), 0u) << "no lane change in a bend";
        EXPECT_EQ(car->path, 1);
        EXPECT_GE(car->node, 60) << "the rival drove through the bend";
    }
}

// The player's taxi standing in a rival's lane is an obstacle like a car: on a two-lane
// road the rival changes onto the other lane; on a one-lane road it waits.
TEST_F(TrafficRivalTest, ThePlayerAheadMakesARivalPassOrWait) {
    for (bool neighbour : {true, false}) {
        SCOPED_TRACE(neighbour ? "two lanes" : "one lane");
        TearDown();
        SetUp();
        PathSpec a{Line({0, 0, 0}, {0, 0, 15}, 120), 3u | 1u << 4 | 5u << 8};
        PathSpec b{Line({60, 0, 0}, {0, 0, 15}, 120), 3u | 1u << 4 | 5u << 8};
        if (neighbour) a.neighbour = 2, b.neighbour = 1;
        Start({a, b}, -300, -300, 400, 2100);
        g_CarWork.position = g_CarWork.body.position = {0, 0, 900};
        g_CarWork.body.velocity = {0, 0, 0};
        ASSERT_EQ(registerCollisionBody(&g_CarWork.body, 0), 1);
        TrafficCar* car = SpawnAt(1, 5, true);
        ASSERT_NE(car, nullptr);
        int heldByPlayer = 0;
        uint32_t seen = 0;
        bool movedOver = false;
        for (int f = 0; f < 600 && !movedOver && !(seen & kTcWaiting); ++f) {
            g_CarWork.body.position = {0, 0, 900};
            g_CarWork.body.velocity = {0, 0, 0};
            CarFrame();
            if (car->phase == 5) ++heldByPlayer;
            seen |= car->flags;
            movedOver |= car->path == 2;
        }
        EXPECT_GT(heldByPlayer, 0) << "the rival came up behind the taxi";
        if (neighbour) {
            EXPECT_NE(seen & (kTcLane1 | kTcLane2), 0u) << "a lane change started";
            EXPECT_TRUE(movedOver) << "onto the other lane";
        } else {
            EXPECT_NE(seen & kTcWaiting, 0u) << "a rival blocked on one lane waits";
            EXPECT_LT(car->position.z, 900.0f) << "still behind the taxi";
        }
        unregisterCollisionBody(&g_CarWork.body);
    }
}

// A car held by a heavy body that is not an obstacle of its rules (a truck's body, held in
// place across the lane) backs up at 0.6944 for 121 frames, drives on again, and its stuck
// timer restarts at -181: the next back-up comes only after more than 300 stuck frames.
// The lane's points stand 300 apart, so the car backs up within one node: a back-up that
// crosses into the node behind meets the mark its own node left ahead of it and ends there.
// Backing up aims at -0.6944 and coasts on once 0.6944 past it.
TEST_F(TrafficRivalTest, AStuckCarBacksUpThenWaitsOutItsRestart) {
    PathSpec road{Line({0, 0, 0}, {0, 0, 300}, 30), 3u | 1u << 4 | 5u << 8};
    Start({road}, -300, -300, 300, 9000);
    const TlVector held = {0, 0, 1025};
    BodyBasis basis{};
    basis.forward = {1, 0, 0};
    basis.up = {0, 1, 0};
    CollisionObject block{};
    block.position = held;
    block.basis = &basis;
    ASSERT_EQ(registerCollisionBody(&block, kTrafficKindTable[11].shape), 1);
    TrafficCar* car = SpawnAt(1, 1, false);
    ASSERT_NE(car, nullptr);
    std::vector<int> starts, ends, restartTimers;
    float slowestBack = 0;
    int wasFollowing = car->following;
    for (int f = 0; f < 1400 && ends.size() < 2; ++f) {
        block.position = held;
        block.velocity = {0, 0, 0};
        CarFrame();
        ASSERT_LT(car->position.z, 1025.0f) << "the body holds the car";
        ASSERT_NE(car->phase, 5) << "the body is no obstacle of the car's rules";
        if (car->following != wasFollowing) {
            if (car->following < 1) {
                starts.push_back(f);
            } else {
                ends.push_back(f);
                restartTimers.push_back(car->stuckTimer);
            }
            wasFollowing = car->following;
        }
        if (car->following < 1) slowestBack = std::min(slowestBack, car->speed);
    }
    unregisterCollisionBody(&block);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0] - starts[0], 121) << "121 frames of backing up";
    EXPECT_EQ(ends[1] - starts[1], 121);
    EXPECT_EQ(restartTimers[0], -181);
    EXPECT_GT(starts[1] - ends[0], 300) << "181 frames of restart and more than 120 stuck frames";
    EXPECT_LT(slowestBack, -0.6944f) << "it backed up";
    EXPECT_GT(slowestBack, -2 * 0.6944f - 0.1f) << "it stops driving at 0.6944 past its backing speed";
}

} // namespace
} // namespace traffictest
