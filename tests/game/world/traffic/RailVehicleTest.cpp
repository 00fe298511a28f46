// Rail vehicles: a train looping a closed track with its wagons, wagons that exist only
// near the player, a full event heap, trucks and their trailers.
#include <algorithm>
#include <cmath>

#include "game/world/WorldSound.h"
#include "tests/game/world/traffic/TrafficFixture.h"

namespace traffictest {
namespace {

float Dist(const TlVector& a, const TlVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class RailTest : public TrafficTest {
protected:
    // The track of 100 points, radius 400, in view, wagons on.
    void Loop() {
        ClosedTrack(kPoints, kRadius, 1000);
        ASSERT_FALSE(HasFailure()) << "the collision image loads";
        g_Traffic.viewRange = 1200;
        g_Traffic.centre = {0, 0, 0};
        TrainSwitch = 1;
        resetRailDwellCredits();
    }
    void RailFrame() {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    // Path 289 runs along +z to its turntable at (5300, 1370.2, 3100), with the player beside
    // the table and two cable cars loaded on the path.
    void TwoCableCarsBeforeTheirTurntable(std::vector<TrafficCar*>* out) {
        Install({}, 290);
        SetPath(289, Line({5300, 1370.2f, -100}, {0, 0, 10}, 320));
        links[289] = {3, 0, 289, 0, 289, 0, 0, 0};
        Floor(5000, -300, 5600, 3400, 1370.2f);
        play_mode = 0;
        g_CarWork.position = {5300, 1370.2f, 2900};
        g_CarWork.areaIndex = 0;
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        g_Traffic.viewRange = 1200;
        createTurntables();
        *out = Cars();
        ASSERT_EQ(out->size(), 2u);
    }
    static float OffTrack(const TlVector& p) { return std::fabs(std::sqrt(p.x * p.x + p.z * p.z) - kRadius); }
    // A truck (kind 11, with its trailer) on a straight lane in view, the taxi far away; the
    // lane's kind mix may offer other kinds first. Null when the course did not load or no
    // truck came.
    TrafficCar* SpawnTruck(float lift = 0.0f) {
        PathSpec lane{Line({0, 0, 0}, {0, 0, 15}, 80), 3u};
        Install({lane});
        Floor(-400, -400, 400, 1400, 0);
        g_CarWork.position = {-5000, 0, -5000};
        if (Load() != 1) return nullptr;
        initCollisionBodies(0);
        drawTrafficCars(0);
        g_Traffic.viewRange = 3000;
        g_Traffic.centre = {0, 0, 600};
        const float* p = trafficPathPoint(1, 20);
        const TlVector at = {p[0], p[1] + lift, p[2]};
        for (int i = 0; i < 20; ++i) {
            TrafficCar* c = spawnTrafficCar(11, 1, &at);
            if (c != nullptr && c->kind == 11) return c;
            if (c != nullptr) removeTrafficCar(c);
        }
        return nullptr;
    }
    static constexpr int kPoints = 100;
    static constexpr float kRadius = 400.0f;
};

TEST_F(RailTest, TrainLoopsAClosedTrackWithItsWagons) {
    Loop();
    TrafficCar* lead = spawnRailVehicle(16, 315, nullptr);
    ASSERT_NE(lead, nullptr);
    lead->flags &= ~kTcInRange; // the lines start without wagons
    RailFrame();
    ASSERT_TRUE(lead->flags & kTcInRange);
    int kinds[kRailWagons];
    for (int n = 0; n < kRailWagons; ++n) {
        ASSERT_NE(lead->wagons[n], nullptr) << n;
        kinds[n] = lead->wagons[n]->kind;
    }
    EXPECT_EQ(kinds[0], 17);
    EXPECT_EQ(kinds[3], 17);
    EXPECT_EQ(kinds[4], 18) << "the farthest is the last wagon";
    // They run right after the lead, nearest first.
    EXPECT_EQ(lead->event.next, &lead->wagons[0]->event);
    EXPECT_EQ(g_Traffic.carCount, 6);

    int wraps = 0;
    int32_t last = lead->node;
    float worstTrack = 0, worstGap = 0;
    for (int f = 0; f < 2400; ++f) {
        RailFrame();
        if (lead->node < last - 50) ++wraps;
        last = lead->node;
        if (f < 200) continue;
        worstTrack = std::max(worstTrack, OffTrack(lead->position));
        const TrafficCar* ahead = lead;
        for (TrafficCar* w : lead->wagons) {
            ASSERT_NE(w, nullptr);
            worstTrack = std::max(worstTrack, OffTrack(w->position));
            worstGap = std::max(worstGap, std::fabs(Dist(w->position, ahead->position) - 170.0f));
            ahead = w;
        }
    }
    EXPECT_GE(wraps, 1) << "the lead went round the closed track";
    EXPECT_LT(worstTrack, 25.0f);
    EXPECT_LT(worstGap, 40.0f) << "each wagon keeps its coupling distance";

    // Out of 3000 of the player the wagons go together, the lead stays.
    g_CarWork.position = {0, 0, 9000};
    RailFrame();
    RailFrame();
    EXPECT_EQ(Cars().size(), 1u);
    EXPECT_EQ(g_Traffic.carCount, 1);
    for (TrafficCar* w : lead->wagons) EXPECT_EQ(w, nullptr);
    // Back near, and the train switch off: still none.
    g_CarWork.position = {0, 0, 0};
    TrainSwitch = 0;
    RailFrame();
    EXPECT_EQ(Cars().size(), 1u);
    TrainSwitch = 1;
    RailFrame();
    EXPECT_EQ(Cars().size(), 6u);
}

void Filler(EventNode*, void*) {}

TEST_F(RailTest, FullEventHeapLeavesOtherNodesUntouched) {
    Loop();
    TrafficCar* lead = spawnRailVehicle(16, 315, nullptr);
    ASSERT_NE(lead, nullptr);
    lead->flags &= ~kTcInRange;
    // Fill the heap with foreign nodes holding a pattern, then free two of them: room for
    // two wagons only.
    std::vector<EventNode*> fillers;
    while (EventNode* e = set_event(sizeof(TrafficCar), Filler)) fillers.push_back(e);
    ASSERT_GT(fillers.size(), 4u);
    kill_event(fillers[fillers.size() - 1]);
    kill_event(fillers[fillers.size() - 3]);
    fillers.erase(fillers.end() - 3);
    fillers.pop_back();
    const size_t payload = sizeof(TrafficCar) - sizeof(EventNode);
    for (EventNode* e : fillers) std::memset(reinterpret_cast<uint8_t*>(e) + sizeof(EventNode), 0xA5, payload);
    auto untouched = [&]() {
        for (EventNode* e : fillers) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(e) + sizeof(EventNode);
            for (size_t i = 0; i < payload; ++i)
                if (p[i] != 0xA5) return false;
        }
        return true;
    };
    for (int f = 0; f < 300; ++f) RailFrame();
    int made = 0;
    for (TrafficCar* w : lead->wagons) {
        if (w == nullptr) continue;
        ++made;
        EXPECT_EQ(w->event.callback, wagonEvent);
        EXPECT_EQ(w->lead, lead);
    }
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(g_Traffic.carCount, 3);
    // Leaving the range clears only the lead's own wagons.
    g_CarWork.position = {0, 0, 9000};
    RailFrame();
    RailFrame();
    EXPECT_TRUE(untouched());
    EXPECT_EQ(g_Traffic.carCount, 1);
    for (EventNode* e : fillers) EXPECT_EQ(e->callback, Filler);
    EXPECT_TRUE(event_heap_walk([](void*, void*, int32_t, bool) {}, nullptr));
}

TEST_F(RailTest, StationDwellStopsTheTrainUntilTheCreditIsSpent) {
    // A longer loop so that the station 109-146 of path 315 lies on it.
    const std::vector<TlVector> pts = ClosedTrack(300, 900.0f, 1200);
    ASSERT_FALSE(HasFailure()) << "the collision image loads";
    TrainSwitch = 0; // no wagons: the lead alone
    const TlVector at = {pts[60].x, 0, pts[60].z};
    TrafficCar* lead = spawnRailVehicle(16, 315, &at);
    ASSERT_NE(lead, nullptr);
    int stoppedFrames = 0;
    bool sawSlow = false;
    for (int f = 0; f < 3000 && lead->node < 150; ++f) {
        // Arrive with credit: the credit drawn on the last frame outside counts.
        if (lead->node <= 112) RailDwellCredits[0] = 300;
        RailFrame();
        if (lead->node > 109 && lead->node < 146) {
            if (lead->phase == 3) sawSlow = true;
            if (lead->phase == 4) ++stoppedFrames;
        }
    }
    EXPECT_TRUE(sawSlow);
    EXPECT_EQ(stoppedFrames, 300);
    EXPECT_GE(lead->node, 146);
}

TEST_F(RailTest, CableCarWaitsAtThePathEndUntilItsTurntableReachesStateSix) {
    std::vector<TrafficCar*> cars;
    ASSERT_NO_FATAL_FAILURE(TwoCableCarsBeforeTheirTurntable(&cars));
    TrafficCar* first = cars[0]->node > cars[1]->node ? cars[0] : cars[1];
    std::vector<int> states;
    bool movedBeforeSix = false;
    int arrivedAt = -1;
    // The table's sounds: each request restarts its sample, so the turning sound is asked
    // for once per turn (the player stands within 800 of the table) and the stop once after.
    std::vector<int32_t> tableSounds;
    for (int f = 0; f < 2000 && TurntableStates[1] != 6; ++f) {
        RailFrame();
        for (int32_t id : g_SEQueues[0].ids)
            if (id == 4521 || id == 70057) tableSounds.push_back(id);
        g_SEQueues[0] = SERequestQueue{};
        if (states.empty() || states.back() != TurntableStates[1]) states.push_back(TurntableStates[1]);
        if (first->node >= 317 && arrivedAt < 0) arrivedAt = f;
        if (arrivedAt >= 0 && f > arrivedAt + 60 && std::fabs(first->speed) > 0.05f) movedBeforeSix = true;
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "a car at the end starts the turn";
    EXPECT_GE(arrivedAt, 0);
    EXPECT_FALSE(movedBeforeSix) << "the car stands at the end while the table turns";
    EXPECT_EQ(tableSounds, (std::vector<int32_t>{4521, 70057, 4521, 70057})) << "states 1 and 4 each turn it once";
    // Outside sectors 0-5 the cable cars neither move nor queue themselves.
    g_CarWork.areaIndex = 9;
    const TlVector at = first->position;
    RailFrame();
    RailFrame();
    EXPECT_EQ(first->position.x, at.x);
    EXPECT_EQ(first->position.z, at.z);
    EXPECT_EQ(g_Traffic.drawCount, 0);
}

// The air counter is the road car's on an Arcade cable car started by the race: one frame of
// credit spent in each frame it holds any, five gained (up to ten) each time it comes down on
// the ground, so a car lifted clear of its track runs out of grip until it lands again. Only
// the Original lines hold theirs at ten.
TEST_F(RailTest, ArcadeCableCarsKeepTheRoadCarsAirCounterAndOriginalLinesHoldTen) {
    const auto spent = [](int32_t c) { return c > 0 ? c - 1 : c; };
    struct Track {
        const char* name;
        int playMode;
        uint16_t path;
        EventCallback callback;
    } tracks[] = {{"Arcade cable car", 0, 289, cableCarEvent}, {"Original cable car", 1, 317, railVehicleEvent}};
    for (const Track& line : tracks) {
        SCOPED_TRACE(line.name);
        TearDown();
        SetUp();
        Install({}, 319);
        SetPath(line.path, Line({5300, 1370.2f, -100}, {0, 0, 10}, 320));
        links[line.path] = {3, 0, line.path, 0, line.path, 0, 0, 0};
        Floor(5000, -300, 5600, 3400, 1370.2f);
        play_mode = line.playMode;
        g_CarWork.position = {5300, 1370.2f, 2900};
        g_CarWork.areaIndex = 0;
        ASSERT_NO_FATAL_FAILURE(StartRace());
        TrafficCar* car = nullptr;
        for (TrafficCar* c : Cars())
            if (c->event.callback == line.callback) car = c;
        ASSERT_NE(car, nullptr) << "the race start made no car on path " << line.path;

        std::vector<int32_t> counts = {car->airCounter};
        bool landed = false;
        for (int f = 0; f < 240; ++f) {
            // Lifted clear of the track once it has settled: the fall takes over a second.
            if (f == 120) car->body.position.y += 200.0f;
            Frame();
            counts.push_back(car->airCounter);
            if (f > 120 && car->position.y < 1371.0f) landed = true;
        }
        ASSERT_TRUE(landed) << "the lifted car never came down";
        if (line.playMode == 1) {
            for (size_t f = 1; f < counts.size(); ++f) EXPECT_EQ(counts[f], 10) << "frame " << f;
            continue;
        }
        for (size_t f = 1; f < counts.size(); ++f) {
            const int32_t air = spent(counts[f - 1]), ground = std::min(air + 5, 10);
            EXPECT_TRUE(counts[f] == air || counts[f] == ground)
                << "frame " << f << ": " << counts[f - 1] << " then " << counts[f];
        }
        EXPECT_EQ(*std::max_element(counts.begin(), counts.begin() + 120), 10) << "settled on its track";
        // In the air the credit runs out; the landing gives it back.
        const auto out = std::find(counts.begin() + 122, counts.end(), 0);
        ASSERT_NE(out, counts.end()) << "the lifted car kept its grip";
        EXPECT_GE(*std::max_element(out, counts.end()), 5) << "no credit from the landing";
    }
}

// The turntables keep the live cable cars in an index of their own: a car removed while its
// table carries it leaves the table's hold and the index, and the table turns on without it
// (its freed block, taken by another event, is not moved), then takes the other car in turn.
TEST_F(RailTest, CableCarRemovedWhileItsTurntableCarriesItIsLeftAlone) {
    std::vector<TrafficCar*> cars;
    ASSERT_NO_FATAL_FAILURE(TwoCableCarsBeforeTheirTurntable(&cars));
    TrafficCar* first = cars[0]->node > cars[1]->node ? cars[0] : cars[1];
    TrafficCar* second = first == cars[0] ? cars[1] : cars[0];
    for (int f = 0; f < 2000 && TurntableStates[1] != 3; ++f) RailFrame();
    ASSERT_EQ(TurntableStates[1], 3) << "the table holds the first car";

    removeTrafficCar(first);
    auto* stand = reinterpret_cast<uint8_t*>(set_event(sizeof(TrafficCar), nullptr));
    ASSERT_EQ(stand, reinterpret_cast<uint8_t*>(first)) << "the freed block is taken again";
    std::vector<uint8_t> filled(sizeof(TrafficCar) - sizeof(EventNode), 0x5A);
    std::copy(filled.begin(), filled.end(), stand + sizeof(EventNode));
    std::vector<int> states;
    for (int f = 0; f < 2000 && TurntableStates[1] != 6; ++f) {
        RailFrame();
        if (states.empty() || states.back() != TurntableStates[1]) states.push_back(TurntableStates[1]);
    }
    EXPECT_EQ(states, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_TRUE(std::equal(filled.begin(), filled.end(), stand + sizeof(EventNode))) << "the table moved freed memory";
    EXPECT_EQ(Cars(), (std::vector<TrafficCar*>{second}));

    // The next turn is for the other car once it reaches the end.
    bool carriedSecond = false;
    for (int f = 0; f < 4000 && !carriedSecond; ++f) {
        RailFrame();
        carriedSecond = TurntableStates[1] == 3 && second->node > 290;
    }
    EXPECT_TRUE(carriedSecond);
}

// A trailer folded past 67.5 degrees against its truck is turned back about the coupling
// point to the limit, and from there it keeps folding back toward its truck's heading.
TEST_F(RailTest, FoldedTrailerTurnsBackToItsTruck) {
    TrafficCar* truck = SpawnTruck();
    ASSERT_NE(truck, nullptr);
    TrafficCar* trailer = truck->trailer;
    ASSERT_NE(trailer, nullptr);
    for (int f = 0; f < 30; ++f) {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
    }
    // Fold it 84 degrees to either side: its body stands 100 from the coupling point, off the
    // truck's heading by that angle.
    for (const float side : {1.0f, -1.0f}) {
        const float heading = float(int16_t(truck->yaw)) * 6.2831853f / 65536.0f;
        const float fold = side * 84.0f * 3.14159265f / 180.0f;
        const TlVector c = {truck->position.x - std::sin(heading) * 32.0f, trailer->position.y,
                            truck->position.z - std::cos(heading) * 32.0f};
        trailer->body.position = {c.x - std::sin(heading + fold) * 100.0f, trailer->position.y,
                                  c.z - std::cos(heading + fold) * 100.0f};
        trailer->body.velocity = {0, 0, 0};
        int worst = 0;
        for (int f = 0; f < 4; ++f) {
            drawTrafficCars(1);
            exec_events();
            checkCollisions();
            const int coupling = std::abs(int(int16_t(uint16_t(trailer->yaw - truck->yaw))));
            worst = std::max(worst, coupling);
        }
        EXPECT_LE(worst, 0x3000 + 64) << "side " << side << ": the fold is held at 67.5 degrees";
        EXPECT_NEAR(Dist(trailer->position, truck->position), 132.0f, 40.0f) << "side " << side;
    }
}

// A trailer is set down 1 above the road under it, wherever its truck stands: on its lane's
// point, or, for a truck off the roads (path 0), on the ground.
TEST_F(RailTest, TrailerStartsOneAboveItsRoadNotItsTruck) {
    TrafficCar* truck = SpawnTruck(40.0f);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(truck->trailer, nullptr);
    ASSERT_GT(truck->position.y, 30.0f) << "the truck stands above its lane";
    EXPECT_FLOAT_EQ(truck->trailer->position.y, trafficPathPoint(1, truck->node)[1] + 1.0f) << "on the lane";
    removeTrafficCar(truck->trailer);
    truck->path = 0;
    TrafficCar* trailer = spawnTrailer(truck, 1.0f);
    ASSERT_NE(trailer, nullptr);
    EXPECT_FLOAT_EQ(trailer->position.y, 1.0f) << "on the floor under it";
}

TEST_F(RailTest, TruckRemovedTakesItsTrailerOnTheNextFrame) {
    TrafficCar* truck = SpawnTruck();
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(truck->trailer, nullptr);
    TrafficCar* trailer = truck->trailer;
    EXPECT_EQ(truck->event.next, &trailer->event) << "the trailer runs right after its truck";
    EXPECT_TRUE(trailer->kind == 12 || trailer->kind == 13);
    for (int f = 0; f < 200; ++f) {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
    }
    EXPECT_NEAR(Dist(trailer->position, truck->position), 132.0f, 20.0f) << "100 behind the coupling point";
    EXPECT_GT(truck->node, 20);
    const int before = g_Traffic.carCount;
    removeTrafficCar(truck);
    EXPECT_EQ(Cars().size(), 1u);
    exec_events();
    EXPECT_TRUE(Cars().empty());
    EXPECT_EQ(g_Traffic.carCount, before - 2);
}

} // namespace
} // namespace traffictest

namespace traffictest {
namespace {

// What the drawing reads of the followers: wagons stand on the ground under their bogies,
// their bogies turn with a curving track, a trailer rests on the road, and each draws its
// shadow under its own attitude.
TEST_F(RailTest, FollowersStandOnTheirGroundWithBogiesOnTheCurve) {
    Loop();
    TrafficCar* lead = spawnRailVehicle(16, 315, nullptr);
    ASSERT_NE(lead, nullptr);
    lead->flags &= ~kTcInRange; // the lines start without wagons
    for (int f = 0; f < 300; ++f) RailFrame();
    for (TrafficCar* w : lead->wagons) {
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->groundHeight, 0.0f, 0.01f);
        EXPECT_EQ(w->groundYaw, w->yaw);
        EXPECT_EQ(w->groundPitch, w->pitch);
        // On a circle the front bogie turns into the curve and the back one out of it.
        const int front = int16_t(w->steering), rear = int16_t(w->rearSteer);
        EXPECT_GT(std::abs(front), 200) << front;
        EXPECT_GT(std::abs(rear), 200) << rear;
        EXPECT_LT(front * rear, 0) << front << " " << rear;
    }
    EXPECT_EQ(lead->groundYaw, lead->yaw);

    // A truck on a lane whose road runs its whole length (the circle's floor ends at z 1000,
    // and a trailer driven off it would fall).
    kill_all_events();
    TrafficCar* truck = SpawnTruck();
    ASSERT_NE(truck, nullptr);
    TrafficCar* trailer = truck->trailer;
    ASSERT_NE(trailer, nullptr);
    float lowest = 1e9f;
    for (int f = 0; f < 300; ++f) {
        RailFrame();
        lowest = std::min(lowest, trailer->position.y);
    }
    EXPECT_GT(lowest, -0.5f) << "the trailer never sinks into the road";
    EXPECT_NEAR(trailer->groundHeight, 0.0f, 0.01f);
    EXPECT_EQ(trailer->groundYaw, trailer->yaw);
    EXPECT_LT(std::abs(int(int16_t(trailer->pitch))), 1500);
}

} // namespace
} // namespace traffictest
