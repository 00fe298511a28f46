// The manager: occupancy scans, spacing and density pacing, junction light phases, and
// spawning and despawning around a viewpoint that moves along a long road.
#include <array>
#include <cmath>
#include <set>

#include "game/core/GameLinks.h"
#include "tests/game/world/traffic/TrafficFixture.h"

namespace traffictest {
namespace {

float CarDist(const TlVector& a, const TlVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(TrafficTest, OccupancyScanFollowsLinksAndFoldsLongScans) {
    PathSpec a{Line({0, 0, 0}, {0, 0, 10}, 10), 0, 2, 3, 0, 0};
    PathSpec b{Line({0, 0, 100}, {0, 0, 10}, 10), 0, 0, 3, 1, 0}; // no successor 0: the other one
    PathSpec c{Line({50, 0, 100}, {0, 0, 10}, 10), 0, 0, 0, 1, 0};
    PathSpec d{Line({0, 0, 500}, {0, 0, 10}, 100), 0, 0, 0, 0, 0};
    Install({a, b, c, d});
    drawTrafficCars(0);
    struct Case {
        int32_t markPath, markNode, path, node, direction, count;
        uint32_t expect;
    } cases[] = {
        {1, 5, 1, 3, 0, 4, 1u << 2},    // plain forward
        {1, 3, 1, 3, 0, 4, 1u},         // the start node is bit 0
        {2, 1, 1, 8, 0, 4, 1u << 3},    // past the end into successor 0
        {3, 0, 1, 9, 1, 1, 1u << 1},    // direction 1 takes successor 1
        {3, 0, 1, 9, 0, 1, 0u},         // direction 0 does not see it
        {3, 0, 2, 9, 0, 1, 1u << 1},    // successor 0 missing: the other successor
        {1, 9, 3, 0, 0, -1, 1u << 1},   // backward into the predecessor's last node
        {4, 19, 4, 10, 0, 64, 1u << 3}, // 64 nodes: four nodes per bit
        {4, 9, 4, 10, 0, 4, 0u},        // behind a forward scan
    };
    for (const Case& k : cases) {
        clearPathOccupancy(1);
        markPathNode(k.markPath, k.markNode);
        EXPECT_EQ(scanPathOccupancy(k.path, k.node, k.direction, k.count), k.expect)
            << k.path << ":" << k.node << " dir " << k.direction << " count " << k.count;
    }
    // Marks outside a path's words or on a path without words are dropped.
    clearPathOccupancy(1);
    markPathNode(1, 5000);
    markPathNode(99, 1);
    markPathNode(-1, 1);
    EXPECT_EQ(scanPathOccupancy(1, 0, 0, 9), 0u);
    EXPECT_EQ(scanPathOccupancy(99, 0, 0, 9), 0u);
}

// What a scan gives when it reads one node per step (the start node's bit read on its own).
uint32_t WalkScan(int32_t path, int32_t node, int32_t direction, int32_t count) {
    auto marked = [](int32_t p, int32_t i) { return (scanPathOccupancy(p, i, 0, 0) & 1u) != 0; };
    const int32_t n = std::abs(count);
    const int shift = (n >> 5) & 31;
    uint32_t mask = marked(path, node) ? 1u : 0u;
    int32_t p = path, i = node, d = direction;
    for (int32_t k = 1; k <= n; ++k) {
        if (count > 0) {
            if (++i >= trafficPathCount(p)) {
                int col = d > 1 ? 1 : (d < 0 ? 0 : d);
                int32_t next = trafficPathLink(p, col);
                if (next == 0) {
                    col ^= 1;
                    next = trafficPathLink(p, col);
                    d += 1;
                }
                if (next == 0) break;
                p = next;
                i = 0;
            }
        } else if (--i < 0) {
            p = trafficPathLink(p, 2);
            if (p == 0) break;
            i = trafficPathCount(p) - 1;
        }
        if (marked(p, i)) mask |= 1u << std::min(((k - 1) >> shift) + 1, 31);
    }
    return mask;
}

// The scan reads a path's marks a word at a time; it must give what a walk of one node per
// step gives, over word edges, long folded scans, successor switches, a path of no nodes and
// both directions.
TEST_F(TrafficTest, OccupancyScanReadsWhatANodeByNodeWalkReads) {
    PathSpec a{Line({0, 0, 0}, {0, 0, 10}, 70), 0, 2, 3, 0, 0};
    PathSpec b{Line({0, 0, 700}, {0, 0, 10}, 33), 0, 0, 4, 1, 0}; // no successor 0
    PathSpec c{Line({50, 0, 700}, {0, 0, 10}, 5), 0, 1, 0, 1, 0}; // loops back to a
    PathSpec d{Line({0, 0, 1100}, {0, 0, 10}, 96), 0, 5, 0, 2, 0};
    PathSpec e{{}, 0, 0, 0, 0, 0}; // no nodes: its one word is still read
    Install({a, b, c, d, e});
    drawTrafficCars(0);
    uint32_t seed = 77;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 40; ++round) {
        clearPathOccupancy(1);
        for (int m = 0; m < 1 + round % 9; ++m) markPathNode(1 + int32_t(next() % 4), int32_t(next() % 100));
        for (int32_t path = 1; path <= 5; ++path) {
            for (int32_t count : {1, 8, 31, 32, 33, 40, 64, 100, 250, -1, -16, -33, -64, -120}) {
                const int32_t node = int32_t(next() % 110) - 5;
                const int32_t direction = int32_t(next() % 4) - 1;
                EXPECT_EQ(scanPathOccupancy(path, node, direction, count), WalkScan(path, node, direction, count))
                    << "round " << round << ", " << path << ":" << node << " dir " << direction << " count " << count;
            }
        }
    }
}

// Short closed tracks that lead back onto themselves, alone or past another path: a scan goes
// round them lap after lap, and a lap over a path with no mark must still count its steps
// when a mark waits further on, while a clear loop reads nothing however long the scan.
TEST_F(TrafficTest, OccupancyScanRoundTracksThatLeadBackOntoThemselves) {
    PathSpec selfAhead{Line({0, 0, 0}, {0, 0, 10}, 2), 0, 1, 0, 1, 0};   // both ways onto itself
    PathSpec selfOther{Line({0, 0, 100}, {0, 0, 10}, 3), 0, 0, 2, 2, 0}; // only successor 1
    PathSpec intoLoop{Line({0, 0, 200}, {0, 0, 10}, 4), 0, 1, 1, 5, 0};  // onto the first loop
    PathSpec pairA{Line({0, 0, 300}, {0, 0, 10}, 2), 0, 5, 5, 5, 0};     // two paths in a ring
    PathSpec pairB{Line({0, 0, 400}, {0, 0, 10}, 1), 0, 4, 4, 4, 0};
    Install({selfAhead, selfOther, intoLoop, pairA, pairB});
    drawTrafficCars(0);
    // Path and node of each mark.
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> markings = {
        {}, {{1, 0}}, {{1, 1}}, {{2, 2}}, {{3, 3}}, {{3, 0}, {2, 1}}, {{4, 1}}, {{5, 0}}, {{1, 1}, {5, 0}},
    };
    for (size_t m = 0; m < markings.size(); ++m) {
        clearPathOccupancy(1);
        for (const auto& [path, node] : markings[m]) markPathNode(path, node);
        for (int32_t path = 1; path <= 5; ++path) {
            for (int32_t node : {0, 1, 3, 9})
                for (int32_t count : {1, 5, 16, 23, 40, 200, -1, -7, -16, -40, -200})
                    for (int32_t direction : {-1, 0, 1, 2})
                        EXPECT_EQ(scanPathOccupancy(path, node, direction, count),
                                  WalkScan(path, node, direction, count))
                            << "marking " << m << ", " << path << ":" << node << " dir " << direction << " count "
                            << count;
        }
    }
}

TEST_F(TrafficTest, SpacingByClassAtFullDensityAndOutOfTableClasses) {
    std::vector<PathSpec> specs;
    for (uint32_t cls = 0; cls < 16; ++cls) specs.push_back({Line({0, 0, 0}, {0, 0, 10}, 10), cls << 8});
    for (uint32_t cls = 0; cls < 8; ++cls) specs.push_back({Line({0, 0, 0}, {0, 0, 10}, 10), cls << 8 | 0x1000});
    Install(specs);
    g_Traffic.densityLevel = 23;
    const int expect[8] = {27, 17, 8, 8, 8, 8, 7, 5};
    for (int cls = 0; cls < 8; ++cls) {
        EXPECT_EQ(pathSpacing(1 + cls), expect[cls]) << cls;
        EXPECT_EQ(pathSpacing(17 + cls), 2 * expect[cls]) << cls;
    }
    // Classes 8-15 of the 4-bit field read the last entry, not past the table.
    for (int cls = 8; cls < 16; ++cls) EXPECT_EQ(pathSpacing(1 + cls), 5) << cls;
    g_Traffic.densityLevel = 1;
    EXPECT_EQ(pathSpacing(1), 49);
}

// While the replay plays back the recorded car alone the world stands still: the cars
// queued for drawing stay queued; any other replay state empties the list after drawing.
TEST_F(TrafficTest, DrawListKeptOnlyWhileTheReplayPlaysTheCarAlone) {
    Install({PathSpec{Line({0, 0, 0}, {0, 0, 10}, 40)}});
    Floor(-400, -400, 400, 800, 0);
    g_CarWork.position = {-5000, 0, -5000};
    StartRace();
    TrafficCar* car = spawnTrafficCar(1, 1, nullptr);
    ASSERT_NE(car, nullptr);
    const auto saved = g_GameLinks.replay_control;
    struct Case {
        const char* what;
        int (*state)(int);
        int left;
    } cases[] = {
        {"car-only playback", [](int) { return 4; }, 1},
        {"playback", [](int) { return 3; }, 0},
        {"recording", [](int) { return 2; }, 0},
    };
    for (const Case& k : cases) {
        g_Traffic.drawCount = 0;
        queueTrafficDraw(car);
        g_GameLinks.replay_control = k.state;
        drawTrafficCars(1);
        EXPECT_EQ(g_Traffic.drawCount, k.left) << k.what;
    }
    g_GameLinks.replay_control = saved;
    g_Traffic.drawCount = 0;
}

TEST_F(TrafficTest, DensityStepsBonusGiveBackAndCollisionPenalty) {
    Install({PathSpec{Line({0, 0, 0}, {0, 0, 10}, 10)}});
    play_mode = 2;
    mini_game_number = 3; // no traffic paths: pacing alone
    g_CarWork.position = {0, 0, 0};
    StartRace();
    EXPECT_EQ(g_Traffic.densityLevel, 1);
    for (int f = 0; f < 900; ++f) updateTraffic(1);
    EXPECT_EQ(g_Traffic.densityLevel, 1);
    updateTraffic(1);
    EXPECT_EQ(g_Traffic.densityLevel, 2) << "a step every 901 frames";

    g_CarWork.countingFlag = 1;
    for (int f = 0; f < 301; ++f) updateTraffic(1);
    EXPECT_EQ(g_Traffic.bonusDensity, 1);
    EXPECT_EQ(g_Traffic.densityLevel, 3);

    comboCount = 4;
    g_CarWork.countingFlag = 0;
    updateTraffic(1);
    EXPECT_EQ(g_Traffic.densityLevel, 2);
    EXPECT_EQ(g_Traffic.bonusDensity, 0);
    EXPECT_EQ(comboCount, 0);

    // Give-back never goes below the minimum.
    g_Traffic.densityLevel = 2;
    g_Traffic.bonusDensity = 5;
    updateTraffic(1);
    EXPECT_EQ(g_Traffic.densityLevel, 1);

    g_Traffic.densityLevel = 6;
    g_Traffic.slowTimer = 10;
    bumpTrafficDensity(-1);
    EXPECT_EQ(g_Traffic.densityLevel, 5);
    EXPECT_EQ(g_Traffic.slowTimer, -180);
    bumpTrafficDensity(-1);
    EXPECT_EQ(g_Traffic.densityLevel, 5) << "no second penalty while the timer is not positive";
    // No traffic paths: no cars and no lights, yet pacing ran.
    EXPECT_TRUE(Cars().empty());
}

TEST_F(TrafficTest, TitleDemoDensityNeverBelowThree) {
    Install({PathSpec{Line({0, 0, 0}, {0, 0, 10}, 10)}});
    game_mode = GAME_MODE_TITLE;
    play_mode = 2;
    mini_game_number = 3;
    StartRace();
    EXPECT_EQ(g_Traffic.densityLevel, 3);
    EXPECT_FLOAT_EQ(g_Traffic.viewRange, 1700.0f);
    g_Traffic.slowTimer = 5;
    bumpTrafficDensity(-1);
    EXPECT_EQ(g_Traffic.densityLevel, 3);
}

TEST_F(TrafficTest, JunctionLightPhasesAndAllRed) {
    Install({PathSpec{Line({0, 0, -300}, {0, 0, 15}, 20)}, PathSpec{Line({-300, 0, 0}, {15, 0, 0}, 20)}});
    JunctionRow row{};
    row.centre = {0, 0, 0};
    row.entries[0] = 1;
    row.entries[6] = 2;
    ASSERT_TRUE(set_traffic_tables(Tables({}, {row})));
    g_CarWork.position = {50000, 0, 50000};
    g_Traffic.viewRange = 1200;
    drawTrafficCars(0);
    setJunctionLights(0, 0);
    // Stop node: point count - 2.
    auto red = [](int32_t path) { return (scanPathOccupancy(path, 18, 0, 0) & 1u) != 0; };
    struct Seen {
        bool red1, red2;
    };
    std::vector<Seen> seen;
    for (int f = 1; f <= 1300; ++f) {
        drawTrafficCars(1);
        exec_events();
        seen.push_back({red(1), red(2)});
    }
    auto at = [&](int frame) { return seen[size_t(frame - 1)]; };
    for (int f : {1, 200, 421}) {
        EXPECT_FALSE(at(f).red1) << f;
        EXPECT_TRUE(at(f).red2) << f;
    }
    for (int f : {422, 500, 601}) {
        EXPECT_TRUE(at(f).red1) << f;
        EXPECT_TRUE(at(f).red2) << f;
    }
    for (int f : {602, 800, 1022}) {
        EXPECT_TRUE(at(f).red1) << f;
        EXPECT_FALSE(at(f).red2) << f;
    }
    EXPECT_TRUE(at(1023).red1 && at(1023).red2);
    EXPECT_FALSE(at(1204).red1) << "phase 0 again after 600 more frames";
}

// Entries scattered over both halves with gaps and a path too short for a stop node: each
// phase holds every entry of its red half, and all red holds all of them.
TEST_F(TrafficTest, JunctionLightsHoldEveryEntryOfTheRedHalf) {
    std::vector<PathSpec> specs;
    for (int k = 0; k < 5; ++k) specs.push_back({Line({float(k) * 400, 0, -300}, {0, 0, 15}, 20)});
    specs.push_back({Line({0, 0, 900}, {0, 0, 15}, 1)}); // path 6: no stop node
    Install(specs);
    JunctionRow row{};
    row.centre = {0, 0, 0};
    row.entries[2] = 1;
    row.entries[4] = 6;
    row.entries[5] = 2;
    row.entries[7] = 3;
    row.entries[10] = 4;
    row.entries[11] = 5;
    ASSERT_TRUE(set_traffic_tables(Tables({}, {row})));
    g_CarWork.position = {50000, 0, 50000};
    g_Traffic.viewRange = 1200;
    drawTrafficCars(0);
    setJunctionLights(0, 0);
    std::vector<std::vector<int32_t>> held; // per frame, the paths held at their stop node
    for (int f = 1; f <= 800; ++f) {
        drawTrafficCars(1);
        exec_events();
        std::vector<int32_t> paths;
        for (int32_t p = 1; p <= 6; ++p)
            if (scanPathOccupancy(p, std::max(trafficPathCount(p) - 2, 0), 0, 0) & 1u) paths.push_back(p);
        held.push_back(paths);
    }
    const std::vector<int32_t> secondHalf{3, 4, 5}, all{1, 2, 3, 4, 5}, firstHalf{1, 2};
    EXPECT_EQ(held[199], secondHalf);
    EXPECT_EQ(held[499], all);
    EXPECT_EQ(held[799], firstHalf);
}

// Lights set one after another run in one event, up to a group's size; another event in
// between starts a new group. Every junction holds its own stops, whatever group it is in.
TEST_F(TrafficTest, JunctionLightsSetInARowShareAnEventAndHoldTheirOwnStops) {
    std::vector<PathSpec> specs;
    for (int k = 0; k < 4; ++k) specs.push_back({Line({float(k) * 400, 0, -300}, {0, 0, 15}, 20)});
    Install(specs);
    JunctionRow a{}, b{};
    a.entries[0] = 1;
    a.entries[6] = 2;
    b.entries[0] = 3;
    b.entries[6] = 4;
    ASSERT_TRUE(set_traffic_tables(Tables({}, {a, b})));
    g_CarWork.position = {50000, 0, 50000};
    g_Traffic.viewRange = 1200;
    drawTrafficCars(0);
    // 43 lights of junction a and one of b fill a group; b again starts the second, another
    // event follows, then b once more.
    for (int k = 0; k < 43; ++k) setJunctionLights(0, 0);
    setJunctionLights(0, 1);
    setJunctionLights(0, 1);
    set_event(sizeof(EventNode), [](EventNode*, void*) {});
    setJunctionLights(0, 1);
    std::vector<int> groups;
    for (EventNode* n = event_head; n != nullptr; n = n->next)
        if (junctionLightCount(n) > 0) groups.push_back(junctionLightCount(n));
    EXPECT_EQ(groups, (std::vector<int>{44, 1, 1}));

    auto held = [] {
        std::vector<int32_t> paths;
        for (int32_t p = 1; p <= 4; ++p)
            if (scanPathOccupancy(p, 18, 0, 0) & 1u) paths.push_back(p);
        return paths;
    };
    std::vector<std::vector<int32_t>> seen;
    for (int f = 1; f <= 800; ++f) {
        drawTrafficCars(1);
        exec_events();
        seen.push_back(held());
    }
    EXPECT_EQ(seen[199], (std::vector<int32_t>{2, 4})) << "phase 0: the second halves";
    EXPECT_EQ(seen[499], (std::vector<int32_t>{1, 2, 3, 4})) << "all red";
    EXPECT_EQ(seen[799], (std::vector<int32_t>{1, 3})) << "phase 1: the first halves";
}

// The even junctions watch the edge of the view range from their own centres (halfway
// between their first stops): set among others in one group, each still goes all red when
// the taxi stands at the edge from its own centre, and only then.
TEST_F(TrafficTest, JunctionLightsWatchTheViewEdgeFromTheirOwnCentres) {
    std::vector<PathSpec> specs;
    for (int k = 0; k < 6; ++k) specs.push_back({Line({float(k) * 400, 0, -300}, {0, 0, 15}, 20)});
    Install(specs);
    JunctionRow rows[3]{};
    for (int j = 0; j < 3; ++j) {
        rows[j].entries[0] = 2 * j + 1;
        rows[j].entries[6] = 2 * j + 2;
    }
    ASSERT_TRUE(set_traffic_tables(Tables({}, {rows[0], rows[1], rows[2]})));
    g_Traffic.viewRange = 1200;
    auto held = [] {
        std::vector<int32_t> paths;
        for (int32_t p = 1; p <= 6; ++p)
            if (scanPathOccupancy(p, 18, 0, 0) & 1u) paths.push_back(p);
        return paths;
    };
    // The stop nodes lie at z = -30; junction 0's centre is at x = 200, junction 2's at 1800.
    struct Case {
        const char* what;
        TlVector taxi;
        std::vector<int32_t> held;
    };
    const Case cases[] = {
        {"far from all: phase 0 holds the second halves", {50000, 0, 50000}, {2, 4, 6}},
        {"at the edge from junction 2", {1800, 0, -30 + 1215}, {2, 4, 5, 6}},
        {"at the edge from junction 0", {200, 0, -30 - 1215}, {1, 2, 4, 6}},
        {"inside the range of both", {1000, 0, -30}, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kill_all_events();
        drawTrafficCars(0);
        setJunctionLights(0, 1);
        setJunctionLights(0, 0);
        setJunctionLights(0, 2);
        g_CarWork.position = c.taxi;
        drawTrafficCars(1);
        exec_events();
        EXPECT_EQ(held(), c.held);
    }
}

// A road sample newly within the range brings traffic, on whichever side of the centre it
// lies and however close to the edge; one just beyond the edge brings none. The sample sits
// at the side of one of the spawner's grid cells that faces the centre (a second road at the
// origin fixes the grid's origin; the cells are 512 wide), and its road leads away from the
// centre so that no other sample comes nearer.
TEST_F(TrafficTest, ASampleJustWithinTheRangeSpawnsOnEverySideOfTheCentre) {
    const float range = 600;
    struct Case {
        const char* what;
        TlVector sample;
        TlVector away; // from the centre to the sample, a unit step
        float distance;
        bool spawns;
    };
    const Case cases[] = {
        {"just inside, east", {2048, 0, 2048}, {1, 0, 0}, range - 0.25f, true},
        {"just beyond, east", {2048, 0, 2048}, {1, 0, 0}, range + 0.25f, false},
        {"just inside, west", {2047.5f, 0, 2047.5f}, {-1, 0, 0}, range - 0.25f, true},
        {"just beyond, west", {2047.5f, 0, 2047.5f}, {-1, 0, 0}, range + 0.25f, false},
        {"just inside, north", {2048, 0, 2048}, {0, 0, 1}, range - 0.25f, true},
        {"just beyond, north", {2048, 0, 2048}, {0, 0, 1}, range + 0.25f, false},
        {"just inside, south", {2047.5f, 0, 2047.5f}, {0, 0, -1}, range - 0.25f, true},
        {"just beyond, south", {2047.5f, 0, 2047.5f}, {0, 0, -1}, range + 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kill_all_events();
        // Class 7 roads keep a short spacing, so the first sample's run has room for a car.
        Install({PathSpec{Line(c.sample, c.away, 40), 0x700u}, PathSpec{Line({0, 0, 0}, {1, 0, 0}, 40), 0x700u}});
        Floor(-300, -300, 2800, 2800, 0);
        ASSERT_EQ(Load(), 1);
        play_mode = 0;
        g_CarWork.position = {50000, 0, 50000};
        g_Traffic.viewRange = 1200;
        initCollisionBodies(0);
        drawTrafficCars(0);
        const TlVector centre = {c.sample.x - c.away.x * c.distance, 0, c.sample.z - c.away.z * c.distance};
        spawnAlongPaths(0, &centre, range);
        spawnAlongPaths(1, &centre, range);
        EXPECT_EQ(!Cars().empty(), c.spawns);
    }
}

TEST_F(TrafficTest, TrafficAppearsAheadAndLeavesBehindAMovingViewpoint) {
    // A long road along +z of sixteen paths of 100 points, 15 apart.
    Install(StraightRoad(16, -12000.0f));
    Floor(-300, -12200, 300, 12200, 0);
    g_CarWork.position = {0, 0, -10000};
    g_CarWork.yaw = 0;
    StartRace();
    Frames(3);
    EXPECT_GT(g_Traffic.centre.z, g_CarWork.position.z + 400.0f) << "the centre lies ahead of the taxi";
    Frames(57);
    std::vector<TrafficCar*> cars = Cars();
    ASSERT_FALSE(cars.empty());
    EXPECT_EQ(g_Traffic.carCount, int32_t(cars.size()));
    for (TrafficCar* c : cars) {
        EXPECT_LT(CarDist(c->position, g_Traffic.centre), g_Traffic.viewRange + 30.0f + 10.0f);
        EXPECT_GT(c->position.z, -10000.0f - g_Traffic.viewRange);
    }
    const TlVector oldCentre = g_Traffic.centre;
    // Move the viewpoint 6000 on: every old car goes, new ones come.
    g_CarWork.position.z += 6000.0f;
    Frames(60);
    cars = Cars();
    ASSERT_FALSE(cars.empty());
    EXPECT_EQ(g_Traffic.carCount, int32_t(cars.size()));
    for (TrafficCar* c : cars) {
        EXPECT_GT(CarDist(c->position, oldCentre), 1200.0f);
        EXPECT_LT(CarDist(c->position, g_Traffic.centre), g_Traffic.viewRange + 40.0f);
    }
    // None of the cars was created within half the range of the taxi.
    for (TrafficCar* c : cars) EXPECT_GT(c->id, 0);
    // Away from all roads: everything leaves.
    g_CarWork.position = {0, 0, 40000};
    Frames(5);
    EXPECT_TRUE(Cars().empty());
    EXPECT_EQ(g_Traffic.carCount, 0);
}

// The pool's listed owners, the player's car or the bodies of live cars, never a car whose
// event has ended (its block may already hold another).
std::set<const CollisionObject*> ListedOwners() {
    std::set<const CollisionObject*> owners;
    for (const CollisionCategoryList& list : CollisionLists)
        for (const CollisionBody* s = list.head; s != nullptr; s = s->next) owners.insert(s->owner);
    return owners;
}

TEST_F(TrafficTest, EventsEndedAtOnceTakeTheirCarsOutOfTheCollisionPool) {
    Install(StraightRoad(4, -3000.0f));
    Floor(-300, -3200, 300, 3200, 0);
    g_CarWork.position = {0, 0, -2000};
    g_CarWork.yaw = 0;
    StartRace();
    g_CarWork.body.basis = &g_CarWork.basis;
    ASSERT_EQ(registerCollisionBody(&g_CarWork.body, 0), 1);
    auto liveBodies = [] {
        std::set<const CollisionObject*> owners = {&g_CarWork.body};
        for (TrafficCar* c : Cars())
            if (c->flags & kTcBody) owners.insert(&c->body);
        return owners;
    };
    Frames(40);
    ASSERT_GT(liveBodies().size(), 2u);
    EXPECT_EQ(ListedOwners(), liveBodies());

    // The race ends: every event goes, the player's car (not an event) stays listed.
    kill_all_events();
    EXPECT_EQ(ListedOwners(), std::set<const CollisionObject*>{&g_CarWork.body});
    EXPECT_EQ(CollisionBodyTotal, 1);

    // Traffic comes again before anything makes the pool anew: the new cars take the ended
    // ones' blocks, and the pool lists each of them once and nothing else.
    drawTrafficCars(0);
    updateTraffic(0);
    Frames(40);
    ASSERT_GT(liveBodies().size(), 2u);
    EXPECT_EQ(ListedOwners(), liveBodies());
    EXPECT_EQ(CollisionBodyTotal, int32_t(liveBodies().size()));
    kill_all_events();
    unregisterCollisionBody(&g_CarWork.body);
}

// A new race clears the spawner's record of the samples in range: a race started again where
// the last one stood (so the record is full of the paths there) spawns the same traffic as
// the first start did.
// The race start finds the car's node on its start path and gives it to the car itself, so
// the car's node is right from the first frame; each frame the manager keeps the car's own.
TEST_F(TrafficTest, TheRaceStartGivesTheCarItsNearestRoadNode) {
    Install(StraightRoad(1, 0.0f));
    SetPath(0, Line({-200, 0, 0}, {0, 0, 10}, 200));
    Floor(-400, -400, 400, 2400, 0);
    g_CarWork.position = {-190, 0, 1234};
    g_CarWork.roadPathIndex = 0; // as the car's own start leaves it
    StartRace();
    EXPECT_EQ(g_CarWork.roadPathIndex, 123);
    g_CarWork.roadPathIndex = 57; // the car's local search moved it
    Frame();
    EXPECT_EQ(g_Traffic.playerNode, 57);
}

TEST_F(TrafficTest, ARaceStartedAgainWhereTheLastOneStoodSpawnsAsTheFirst) {
    std::vector<PathSpec> specs;
    constexpr int kPaths = 16;
    for (int i = 0; i < kPaths; ++i) {
        PathSpec s{Line({0, 0, -12000.0f + 1500.0f * float(i)}, {0, 0, 15}, 100)};
        s.flags = 3u | 1u << 4 | 5u << 8;
        s.next0 = uint16_t(i + 2 <= kPaths ? i + 2 : 0);
        s.previous = uint16_t(i >= 1 ? i : 0);
        specs.push_back(s);
    }
    Install(specs);
    Floor(-300, -12200, 300, 12200, 0);
    auto race = [&] {
        setWorldSeed(4242);
        g_CarWork.position = {0, 0, -6000};
        g_CarWork.yaw = 0;
        StartRace();
        Frames(30);
        g_CarWork.position.z += 900.0f;
        Frames(30);
        std::vector<std::array<float, 3>> seen;
        for (TrafficCar* c : Cars()) seen.push_back({c->position.x, c->position.z, float(c->id)});
        kill_all_events();
        return seen;
    };
    const auto first = race();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(race(), first);
}

// The spawner finds the road samples near its centre by place. A race started on another
// city (the same paths moved far off, the path table refilled) places them again: traffic
// comes along the new roads, also at the far edge of the city, and none where the old
// ones lay.
TEST_F(TrafficTest, TrafficFollowsTheRoadsOfEachNewRace) {
    struct Place {
        float x, z;
    } places[] = {{0, -3000}, {52000, 41000}, {-60000, 70000}};
    for (const Place& at : places) {
        std::vector<PathSpec> specs;
        for (int i = 0; i < 4; ++i) {
            PathSpec s{Line({at.x, 0, at.z + 1500.0f * float(i)}, {0, 0, 15}, 100)};
            s.flags = 3u | 1u << 4 | 5u << 8;
            s.next0 = uint16_t(i + 2 <= 4 ? i + 2 : 0);
            s.previous = uint16_t(i >= 1 ? i : 0);
            specs.push_back(s);
        }
        // A far road keeps the city wide, so the samples spread over many places.
        specs.push_back({Line({-80000, 0, -80000}, {0, 0, 15}, 100)});
        Install(specs);
        Floor(at.x - 300, at.z - 300, at.x + 300, at.z + 6300, 0);
        g_CarWork.position = {at.x, 0, at.z + 200};
        g_CarWork.yaw = 0;
        StartRace();
        Frames(60);
        const std::vector<TrafficCar*> cars = Cars();
        EXPECT_FALSE(cars.empty()) << at.x << " " << at.z;
        for (TrafficCar* c : cars) {
            EXPECT_NEAR(c->position.x, at.x, 60.0f) << at.x << " " << at.z;
            EXPECT_GT(c->position.z, at.z - 100.0f) << at.x << " " << at.z;
        }
        kill_all_events();
    }
}

} // namespace
} // namespace traffictest
