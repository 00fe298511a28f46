/*
 * Checks the ride rules from the table loader up to whole rides played frame by frame. The plain
 * tests load tables or call pure rule functions. The fixture tests build a small course, load it,
 * start a game on it and then run race frames while moving the taxi by hand. Results are read from
 * shared globals such as the race work, the spot array and the event list, so the order matters:
 * content has to be loaded before the game starts, because starting it places the customers from
 * the tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/world/WorldMath.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/world/rides/CourseFixture.h"
#include "tools/kit/ModelWriter.h"

namespace ridestest {
namespace {

// Pins the counts and a few names of the kit's tables. Names keep their trailing spaces, and
// asking past a list gives an empty string, not null: city 1 has 29 zones, so index 28 is its last
// name and 29 is already outside. The tables are global and no fixture clears them here, so the
// test has to do it at its end.
TEST(RideTableFile, KitContentLoadsWithItsNames) {
    std::vector<std::string> errors;
    ASSERT_TRUE(setRideTables(zvkit::BuildRideTables(), &errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_NE(spotTable(kSpotsArcade), nullptr);
    EXPECT_EQ(spotTable(kSpotsArcade)->size(), 246u);
    EXPECT_EQ(spotTable(kSpotsArcadeAlt)->size(), 202u);
    EXPECT_EQ(spotTable(kSpotsBoxFirst + 5)->size(), 10u); // mini-game 8
    EXPECT_EQ(zoneRow(0).size(), 33u);
    EXPECT_EQ(zoneRow(1).size(), 29u);
    EXPECT_EQ(zoneRow(2 + 10).size(), 8u);
    EXPECT_EQ(zoneRow(17).size(), 8u);
    EXPECT_STREQ(getDestinationName(0, 7), "Cafeteria  ");
    EXPECT_STREQ(getDestinationName(0, 11), "Shoe Rack");
    EXPECT_STREQ(getDestinationName(1, 28), "Camping Village");
    EXPECT_STREQ(getDestinationName(1, 29), "");
    EXPECT_STREQ(getDestinationName(2, 0), "");
    clearRideTables();
}

// A single bad row must leave nothing loaded, not just that row missing. Each case starts from
// fresh valid content and spoils one thing, so a refusal can only come from that fault.
TEST(RideTableFile, FaultyTablesAreRefusedWhole) {
    struct Case {
        const char* name;
        void (*spoil)(RideContent&);
    };
    // The values sit at the edges of what is accepted. City 0 has 33 zones, so 32 is the last
    // valid destination and 33 the first bad one, while -1 means no destination and -2 is out of
    // range. The 32-character name leaves no byte for a terminating zero in its record.
    const Case cases[] = {
        {"destination beyond the city's zones",
         [](RideContent& c) {
             c.arcade[3] = {0, 0, 0, 0, {33, -1, -1}};
         }},
        {"destination below -1",
         [](RideContent& c) {
             c.arcade[3] = {0, 0, 0, 0, {-2, -1, -1}};
         }},
        {"person type out of range", [](RideContent& c) { c.arcade[0].type = 36; }},
        {"zone vertices past the list", [](RideContent& c) { c.badZoneFirst = 100000; }},
        {"name filling its record", [](RideContent& c) { c.arcadeNames[5] = std::string(32, 'x'); }},
        {"a table short", [](RideContent& c) { c.arcade.pop_back(); }},
    };
    for (const Case& c : cases) {
        RideContent content;
        c.spoil(content);
        std::vector<std::string> errors;
        EXPECT_FALSE(setRideTables(content.Build(), &errors)) << c.name;
        EXPECT_FALSE(errors.empty()) << c.name;
        EXPECT_FALSE(rideTablesLoaded()) << c.name;
        EXPECT_EQ(spotTable(kSpotsArcade), nullptr) << c.name;
    }
    // Half a file tests damage to the container itself rather than to a row. This call also shows
    // that the error list may be left out.
    std::vector<uint8_t> cut = RideContent().Build();
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(setRideTables(cut));
    clearRideTables();
}

TEST(CustomerRules, TripColourAndWrappedDifference) {
    struct Colour {
        float distance, c;
    };
    // The colour stays at 0 up to 2000, rises in a straight line and stays at 1 from 19000 on.
    // Halfway, (10500 - 2000) / 17000 gives 0.5.
    const Colour colours[] = {{0.0f, 0.0f}, {2000.0f, 0.0f}, {10500.0f, 0.5f}, {19000.0f, 1.0f}, {40000.0f, 1.0f}};
    for (const Colour& c : colours) EXPECT_FLOAT_EQ(tripColour(c.distance), c.c) << c.distance;
    EXPECT_EQ(wrappedPathDifference(10, 20, 100), 10);
    // On a closed path of 100 points the shorter way round wins: from 95 to 3 is -92, which wraps
    // to 8, and the opposite trip gives -8. Exactly half way round, 50, stays positive.
    EXPECT_EQ(wrappedPathDifference(95, 3, 100), 8);
    EXPECT_EQ(wrappedPathDifference(3, 95, 100), -8);
    EXPECT_EQ(wrappedPathDifference(0, 50, 100), 50);
}

TEST(CustomerRules, DrivingAwayFromTheRoute) {
    struct Case {
        const char* name;
        float speed;
        uint16_t taxi, route;
        bool away;
    };
    // Angles are 16-bit with 0x10000 for a full turn, so 0x4000 is 90 degrees and 0x5000 is 112.5.
    // 0xAFFF is 0x5001 measured the other way, which checks that the limit is symmetric across the
    // wrap. In reverse the direction of travel is the heading plus 0x8000: 0x2FFF becomes 0xAFFF
    // and counts as away, while 0x8000 becomes 0 and does not.
    const Case cases[] = {
        {"forward along the route", 1.0f, 0x1000, 0x1000, false},
        {"forward, 90 degrees off", 1.0f, 0x4000, 0, false},
        {"forward, just past 112.5 degrees", 1.0f, 0x5001, 0, true},
        {"forward, straight away", 1.0f, 0x8000, 0, true},
        {"forward, 112.5 degrees the other way", 1.0f, 0xAFFF, 0, true},
        {"reversing while pointing along", -1.0f, 0x0100, 0, true},
        {"reversing, 67.5 degrees off", -1.0f, 0x2FFF, 0, true},
        {"reversing, pointing away", -1.0f, 0x8000, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDrivingAway(c.speed, c.taxi, c.route), c.away) << c.name;
}

TEST_F(CourseTest, ZonesAndRouteDistancesAtPlacement) {
    RideContent content;
    content.zones[1] = {0.0f, 3000.0f, 200.0f};
    content.arcade[0] = {0, 50.0f, 0.0f, 120.0f, {1, -1, 1}};
    content.arcade[1] = {-1, 0, 0, 0, {1, 1, 1}};
    UseContent(content);
    StartGame();
    // Zone entries sit one place after their id: entry 0 has id -1 and stands for no destination,
    // so zone 1 is entry 2. Its radius is 1.2 times half the square's diagonal, 1.2 * 282.8 or
    // about 339.4, and z 3000 falls on path point 30 because the points lie 100 apart.
    const DestZone& z = g_RaceWork.destZones[2];
    EXPECT_EQ(g_RaceWork.destZones[0].id, -1);
    EXPECT_EQ(z.id, 1);
    EXPECT_FLOAT_EQ(z.centreZ, 3000.0f);
    EXPECT_NEAR(z.radius, 1.2f * 200.0f * std::sqrt(2.0f), 0.01f);
    EXPECT_EQ(z.pathPoint, 30);
    ASSERT_EQ(g_SpotCount, kArcadeSpots);
    EXPECT_EQ(g_Spots[0].state, kSpotFree);
    // Row 1 has valid destinations but person type -1, and the type alone decides that the spot is
    // unused.
    EXPECT_EQ(g_Spots[1].state, kSpotUnused);
    EXPECT_EQ(g_Spots[0].pathPoint, 1);
    // 29 path points apart, the zone on its point, the spot 50 from its point.
    EXPECT_NEAR(g_Spots[0].routeDistance[0], 300.0f * 29 + 0.0f + std::sqrt(50.0f * 50 + 20.0f * 20), 0.01f);
    // The second slot has no destination, so its distance is 0 rather than a stale or huge value.
    EXPECT_FLOAT_EQ(g_Spots[0].routeDistance[1], 0.0f);
    EXPECT_EQ(g_SpawnDistance, 1100.0f);
    EXPECT_EQ(g_DespawnDistance, 1200.0f);
    EXPECT_EQ(g_ArrowEnabled, 1);
}

// Runs race frames until the predicate holds; false after the limit.
template <typename F>
bool RunUntil(CourseTest* t, F done, int limit, std::vector<int>* spotStates, const CustomerSpot* spot) {
    // The predicate is tested before each frame and once more after the last, so a condition that
    // already holds runs no frame. States are noted only when they change and only at the end of a
    // frame, which is coarser than the fixture's own trace, taken after the customers and again
    // after the events. The spot may be null only when no state list is passed.
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        t->RaceFrameForTest();
        if (spotStates != nullptr && (spotStates->empty() || spotStates->back() != spot->state))
            spotStates->push_back(spot->state);
    }
    return done();
}

// One spot beside the path's start with zone 1 ahead; the taxi starts at the path's start.
RideContent OneRideCourse() {
    // All three destination slots name zone 1, so the ride is the same whichever slot the customer
    // clock selects.
    RideContent content;
    content.zones[1] = {0.0f, 3000.0f, 200.0f};
    content.arcade[0] = {0, 30.0f, 0.0f, 60.0f, {1, 1, 1}};
    return content;
}

CustomerEvent* FirstCustomer() {
    // Events of different kinds share one list, and the callback is what tells a customer from the
    // rest. The cast relies on the event node lying at the start of the customer event. The
    // pointer is good only while that event stays in the list.
    for (EventNode* n = event_head; n != nullptr; n = n->next) {
        if (n->callback == customerEvent) return reinterpret_cast<CustomerEvent*>(n);
    }
    return nullptr;
}

// Follows a ride from the customer's appearance to a fast delivery. The customer pointer taken
// early is used to the end, which works because a delivered customer's event is not removed.
TEST_F(CourseTest, OneWholeRide) {
    UseContent(OneRideCourse());
    StartGame();
    PlaceTaxi(0.0f, 0.0f);
    PassCountdown();
    CustomerSpot* spot = &g_Spots[0];
    std::vector<int> states{spot->state};
    const int32_t route = static_cast<int32_t>(spot->routeDistance[0]);
    ASSERT_TRUE(RunUntil(
        this, [] { return FirstCustomer() != nullptr; }, 5, &states, spot));
    CustomerEvent* c = FirstCustomer();
    EXPECT_EQ(c->destination->id, 1);
    EXPECT_EQ(c->ring.pointCount, 12);
    // The taxi stands in the ring: the customer boards, gets in and sits.
    ASSERT_TRUE(RunUntil(
        this, [c] { return c->state == 2; }, 2000, &states, spot))
        << "customer state " << c->state;
    EXPECT_EQ(g_RaceWork.customerAboard, 1);
    EXPECT_EQ(g_RaceWork.pickups, 1);
    EXPECT_EQ(g_RaceWork.fareTotal, rideFare(spot->routeDistance[0]));
    EXPECT_EQ(g_CarWork.countingFlag, 1);
    EXPECT_FLOAT_EQ(g_RaceWork.tripDistance, spot->routeDistance[0]);
    const int32_t allowance = static_cast<int32_t>(rideAllowance(float(route), 0));
    EXPECT_LE(g_RaceWork.rideTimer, 1800 + allowance);
    EXPECT_GT(g_RaceWork.rideTimer, 1500) << "the ride timer has run only while boarding";
    // Drive into the zone and stop there.
    const int32_t timerBefore = g_RaceWork.rideTimer;
    // The taxi jumps from path point 0 to point 30 and gets just one frame. In that frame the
    // clock runs before the customers and events, so the ride timer loses one tick before the
    // drop-off reads it. That is why the bonus is (timerBefore - 1) * 10: a timer of 1700 would
    // pay 16990.
    PlaceTaxi(0.0f, 3000.0f);
    RaceFrame();
    ASSERT_EQ(c->state, 4) << "stopped inside the zone: the drop-off comes at once";
    EXPECT_EQ(g_RaceWork.rideTimeBonus, (timerBefore - 1) * 10);
    EXPECT_EQ(g_RaceWork.rideTimer, 0);
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseDropOff);
    EXPECT_EQ(g_RaceWork.deliveries, 1);
    EXPECT_EQ(g_RaceWork.customerAboard, 0);
    EXPECT_EQ(personDeliveryCode(&c->person), 0) << "a fast delivery";
    EXPECT_EQ(g_RaceWork.pendingBonus, allowance + 300);
    // Taken after the drop-off frame, so the comparison below covers just the time the customer
    // needs to get out.
    const int32_t clock = g_RaceWork.gameClock;
    ASSERT_TRUE(RunUntil(
        this, [c] { return c->state == 5; }, 2000, &states, spot));
    EXPECT_EQ(g_RaceWork.gameClock, clock) << "the clock waits while the customer gets out";
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseDriving);
    EXPECT_EQ(deliveredCount, 1);
    RunUntil(
        this, [spot] { return spot->state == kSpotCounted; }, 5, &states, spot);
    const std::vector<int> expected = {0, 1, 3, 4, 5, 6, 7};
    EXPECT_EQ(spotTrace, expected);
    // The delivered customer keeps its event until the list is emptied.
    RunUntil(
        this, [] { return false; }, 600, nullptr, spot);
    EXPECT_EQ(FirstCustomer(), c);
    EXPECT_EQ(spot->state, kSpotCounted);
    EXPECT_EQ(g_CustomerAboardFlag, 0);
}

// Covers the failed ride: the difficulty step marked as raised is undone, nothing counts as
// delivered, and the spot ends unused instead of counted.
TEST_F(CourseTest, GiveUpRideTakesBackTheDifficultyStep) {
    UseContent(OneRideCourse());
    StartGame();
    PlaceTaxi(0.0f, 0.0f);
    PassCountdown();
    CustomerSpot* spot = &g_Spots[0];
    std::vector<int> states{spot->state};
    ASSERT_TRUE(RunUntil(
        this, [] { return FirstCustomer() != nullptr && FirstCustomer()->state == 2; }, 2000, &states, spot));
    CustomerEvent* c = FirstCustomer();
    // The index and its raised flag are set together, since the test expects one step back from 2
    // to 1. The taxi stays at the path's start, so the ten ticks left run out far from zone 1.
    g_RaceWork.thresholdIndex = 2;
    g_RaceWork.thresholdRaised = 1;
    g_RaceWork.rideTimer = 10; // running out away from the zone
    ASSERT_TRUE(RunUntil(
        this, [c] { return c->state == 3; }, 100, &states, spot));
    EXPECT_EQ(g_CarWork.countingFlag, 2);
    ASSERT_TRUE(RunUntil(
        this, [spot] { return spot->state == kSpotLeft || spot->state == kSpotUnused; }, 3000, &states, spot))
        << "customer state " << c->state << " person " << c->person.state << "/" << c->person.subState;
    EXPECT_EQ(g_RaceWork.thresholdIndex, 1);
    EXPECT_EQ(g_RaceWork.customerAboard, 0);
    EXPECT_EQ(g_RaceWork.deliveries, 0);
    EXPECT_EQ(deliveredCount, 0);
    EXPECT_EQ(g_CarWork.countingFlag, 0);
    // Removing the event can take a few more frames after the spot is given up. Once it is gone
    // the saved customer pointer must not be read, so the list is searched again.
    RunUntil(
        this, [] { return FirstCustomer() == nullptr; }, 5, &states, spot);
    EXPECT_EQ(FirstCustomer(), nullptr) << "a customer that gave up is removed";
    EXPECT_EQ(spot->state, kSpotUnused);
    const std::vector<int> expected = {0, 1, 3, 4, 5, 6, 7, -1};
    EXPECT_EQ(spotTrace, expected);
}

TEST_F(CourseTest, TimeUpInTheZonePreventsTheDropOff) {
    UseContent(OneRideCourse());
    StartGame();
    PlaceTaxi(0.0f, 0.0f);
    PassCountdown();
    CustomerSpot* spot = &g_Spots[0];
    ASSERT_TRUE(RunUntil(
        this, [] { return FirstCustomer() != nullptr && FirstCustomer()->state == 2; }, 2000, nullptr, spot));
    CustomerEvent* c = FirstCustomer();
    // With one tick left, the next frame's clock update ends the game before the customer update
    // can see the taxi in the zone. Clearing the pending bonus keeps time granted at boarding out
    // of the result. The customer therefore stays in state 2 for all 200 frames.
    g_RaceWork.gameClock = 1;
    g_RaceWork.pendingBonus = 0;
    PlaceTaxi(0.0f, 3000.0f);
    RunUntil(
        this, [] { return false; }, 200, nullptr, spot);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseTimeUp);
    EXPECT_EQ(c->state, 2);
    EXPECT_EQ(g_RaceWork.deliveries, 0);
    EXPECT_EQ(game_sub_state, INGAME_RESULTS_START);
}

// The spot is at x 30, z 60. From x 1200 the taxi is about 1171 away, beyond the spawn distance of
// 1100; from x 1000 it is about 971 away and the customer appears. At x 1300 it is about 1271
// away, past the despawn distance of 1200. The gap between the two limits keeps a customer from
// flickering at the edge.
TEST_F(CourseTest, SpawnDespawnAndTheSlotClock) {
    RideContent content = OneRideCourse();
    content.zones[5] = {0.0f, 6000.0f, 200.0f};
    content.arcade[0].d[0] = 5;
    content.arcade[0].d[2] = 11; // Shoe Rack: replaced by zone 10
    UseContent(content);
    StartGame();
    PassCountdown();
    CustomerSpot* spot = &g_Spots[0];
    PlaceTaxi(1200.0f, 100.0f); // path point 1, but too far
    RaceFrame();
    EXPECT_EQ(spot->state, kSpotFree);
    PlaceTaxi(1000.0f, 100.0f);
    RaceFrame();
    ASSERT_NE(FirstCustomer(), nullptr);
    EXPECT_EQ(FirstCustomer()->destination->id, 5) << "slot 0 in the first 600 frames";
    PlaceTaxi(1300.0f, 100.0f);
    RaceFrame();
    RaceFrame();
    EXPECT_EQ(spot->state, kSpotFree);
    EXPECT_EQ(FirstCustomer(), nullptr) << "beyond the despawn distance the event ends";
    // Each slot lasts 600 frames, so 600 selects the second slot and 1200 the third. The earlier
    // customer had to be driven out of range first, because these checks look at the destination
    // given to a newly appeared one.
    g_RaceWork.customerFrame = 600;
    PlaceTaxi(0.0f, 0.0f);
    RaceFrame();
    ASSERT_NE(FirstCustomer(), nullptr);
    EXPECT_EQ(FirstCustomer()->destination->id, 1);
    PlaceTaxi(1300.0f, 100.0f);
    RaceFrame();
    RaceFrame();
    g_RaceWork.customerFrame = 1200;
    PlaceTaxi(0.0f, 0.0f);
    RaceFrame();
    ASSERT_NE(FirstCustomer(), nullptr);
    EXPECT_EQ(FirstCustomer()->destination->id, 10);
}

// The frame walks only the spots the table gives a person: customers still appear on them
// in table order, however far down the table they sit, and never on a row out of use, even
// one that lies at the taxi's feet.
TEST_F(CourseTest, CustomersAppearOnTheUsedSpotsInTableOrder) {
    // The rows are placed so that table order is the reverse of distance: row 200 is nearest at z
    // 200 and row 3 farthest of the three at z 600. A walk sorted by distance would give 200, 7, 3
    // and fail. Row 120 at z 5000 is out of range at first, and the unused rows lie at the origin,
    // right under the taxi.
    RideContent content;
    content.zones[1] = {0.0f, 3000.0f, 200.0f};
    content.arcade[200] = {0, 30.0f, 0.0f, 200.0f, {1, 1, 1}};
    content.arcade[7] = {1, 30.0f, 0.0f, 400.0f, {1, 1, 1}};
    content.arcade[3] = {2, 30.0f, 0.0f, 600.0f, {1, 1, 1}};
    content.arcade[120] = {3, 30.0f, 0.0f, 5000.0f, {1, 1, 1}};
    UseContent(content);
    StartGame();
    PlaceTaxi(0.0f, 0.0f);
    auto customerSpots = [] {
        // The index is the spot's offset from the current spot array, so this may be called only
        // while the events' spots belong to that array.
        std::vector<int> spots;
        for (EventNode* n = event_head; n != nullptr; n = n->next)
            if (n->callback == customerEvent) spots.push_back(int(reinterpret_cast<CustomerEvent*>(n)->spot - g_Spots));
        return spots;
    };
    RaceFrame();
    EXPECT_EQ(customerSpots(), (std::vector<int>{3, 7, 200}));
    EXPECT_EQ(g_Spots[120].state, kSpotFree);
    for (int i = 0; i < g_SpotCount; ++i) {
        if (i != 3 && i != 7 && i != 120 && i != 200) { EXPECT_EQ(g_Spots[i].state, kSpotUnused) << i; }
    }
    PlaceTaxi(0.0f, 4600.0f);
    RaceFrame();
    // Only row 120 is looked for, since the customers left behind may still be in the list after a
    // single frame.
    const std::vector<int> spots = customerSpots();
    EXPECT_NE(std::find(spots.begin(), spots.end(), 120), spots.end());
    EXPECT_EQ(g_Spots[120].state, kSpotPresent);

    // Spots handed in afresh (another table's copy) are walked, not the list of the old ones.
    std::vector<CustomerSpot> other(2, g_Spots[120]);
    other[0].state = kSpotUnused;
    other[1].state = kSpotFree;
    g_Spots = other.data();
    g_SpotCount = 2;
    updateCustomers();
    EXPECT_EQ(other[0].state, kSpotUnused);
    EXPECT_EQ(other[1].state, kSpotPresent);
    // The heap is emptied first because a new customer can point into the local array, which dies
    // with this test. Placing the customers again then turns the global spot array back to lasting
    // storage.
    reset_event_heap();
    initCustomers();
}

TEST_F(CourseTest, FullHeapLeavesTheSpotWithoutACustomer) {
    UseContent(OneRideCourse());
    StartGame();
    PlaceTaxi(0.0f, 0.0f);
    std::vector<EventNode*> filler;
    // Blocks are taken from large to small until each size fails, so gaps too small for 4096 bytes
    // are filled by 256 and then 64. The callbacks do nothing, so running the events does not
    // disturb the full heap.
    for (size_t size : {4096u, 256u, 64u})
        while (EventNode* n = set_event(size, [](EventNode*, void*) {})) filler.push_back(n);
    RaceFrame();
    EXPECT_EQ(g_Spots[0].state, kSpotPresent);
    EXPECT_EQ(FirstCustomer(), nullptr);
    // A second frame shows that the spot stays present without its customer and does not fall back
    // to free.
    RaceFrame();
    EXPECT_EQ(g_Spots[0].state, kSpotPresent);
}

// Out of the zone the customer's arrow stands 2.5 up and 8.7 ahead of the camera, which looks
// along -z without the view, and its nose (the model's +z) points where the destination lies
// as the camera sees it (from its eye toward its target): to the right when the destination
// is on the right. It leaves the scene's colour and light to what is drawn after it.
TEST_F(CourseTest, DestinationArrowStandsAheadOfTheCameraAndPointsToTheDestination) {
    // One triangle is enough: its tip at z 1 gives the model a nose along +z. It is written
    // straight to the address the arrow is drawn from.
    zvkit::ModelWriter arrow;
    arrow.AddTriangle({0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, 0xFFFFFF);
    const zvkit::Bytes image = arrow.Build();
    std::memcpy(tlToHostAddress(kArrowModel), image.data(), image.size());
    game_mode = GAME_MODE_IN_GAME;
    replay_flag = 0;
    course_kind = COURSE_ARCADE;
    struct Case {
        const char* name;
        uint16_t cameraYaw;
        uint16_t turn; // of the destination from the camera's direction
        int side;      // on the screen: 1 right, -1 left, 0 ahead
    };
    // Yaw grows from +z toward +x, and a camera looking along +z has +x on its left. A turn of
    // 0x4000 therefore lies to the left, and turns above 0x8000 lie to the right: 0xF000 is 22.5
    // degrees right, 0x9000 is 157.5 degrees right.
    const Case cases[] = {
        {"straight ahead", 0x0000, 0x0000, 0},
        {"a quarter turn one way", 0x0000, 0x4000, -1},
        {"a quarter turn the other way", 0x0000, 0xC000, 1},
        {"ahead, camera turned", 0x3000, 0x0000, 0},
        {"slightly off, camera turned", 0xA000, 0xF000, 1},
        {"behind, a little aside", 0x6000, 0x9000, 1},
    };
    const TlVector taxi{100.0f, 0.0f, -200.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float yaw = float(c.cameraYaw) * 6.2831853f / 65536.0f;
        const float to = float(uint16_t(c.cameraYaw + c.turn)) * 6.2831853f / 65536.0f;
        // The camera behind the taxi looking along its yaw.
        TlVector eye{taxi.x - 60.0f * std::sin(yaw), 20.0f, taxi.z - 60.0f * std::cos(yaw)};
        const TlVector target{taxi.x, 20.0f, taxi.z};
        // The view goes on its own stack, and the model stack is selected again so that the
        // drawing below does not change the view.
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        tlLookAt(&eye, &target, 0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        g_CameraWork.outEye = eye;
        g_CameraWork.outTarget = target;
        g_CameraWork.outAngles[1] = 0x1234; // the chase camera's triple, left from its last cut
        // The destination 2000 away, where the customer's heading points.
        const TlVector destination{taxi.x + 2000.0f * std::sin(to), 0.0f, taxi.z + 2000.0f * std::cos(to)};
        int16_t heading = 0;
        atan2ToAngle(&heading, -(destination.x - taxi.x), destination.z - taxi.z);
        startDestBeacon(&destination); // hidden: the arrow is drawn whole
        tlSetColor(1.0f, 1.0f, 1.0f);
        tlSetLightDirectionXYZ(0.0f, -1.0f, 0.0f);
        drawDestArrow(uint16_t(heading), 0, 2000.0f);
        ASSERT_FALSE(g_tevraModelMgr->GetOpaqueNoView().empty());
        const TevraModelInstance& drawn = *g_tevraModelMgr->GetOpaqueNoView().back();
        EXPECT_EQ(drawn.color[1], 1.0f) << "tinted by the distance: green far away";
        EXPECT_EQ(drawn.color[0], 0.0f);
        // What is drawn after it keeps the scene's colour and light.
        tlDrawModel(kArrowModel, 1);
        const TevraModelInstance& after = *g_tevraModelMgr->GetOpaque().back();
        EXPECT_EQ(after.color[0], 1.0f);
        EXPECT_EQ(after.light.direction.y, -1.0f);
        const TlMatrix& m = drawn.modelMatrix;
        EXPECT_NEAR(m.m[12], 0.0f, 1e-4f);
        EXPECT_NEAR(m.m[13], 2.5f, 1e-4f);
        EXPECT_NEAR(m.m[14], -8.7f, 1e-4f) << "ahead of the camera";
        // The nose's direction against the destination's, both in the camera's space.
        const TlMatrix& view = *g_tevraMatrixMgr->ViewTop();
        // Only the view's rotation is applied, because a direction must not pick up the camera's
        // position. The nose is the third row of the model matrix, the image of +z, and dividing
        // by both lengths removes its scale. A cosine above 0.999 allows about 2.6 degrees of
        // error.
        const TlVector d{destination.x - taxi.x, 0.0f, destination.z - taxi.z};
        TlVector want{d.x * view.m[0] + d.z * view.m[8], 0.0f, d.x * view.m[2] + d.z * view.m[10]};
        const float wl = std::hypot(want.x, want.z);
        TlVector nose{m.m[8], 0.0f, m.m[10]};
        const float nl = std::hypot(nose.x, nose.z);
        ASSERT_GT(wl, 0.0f);
        ASSERT_GT(nl, 0.0f);
        EXPECT_GT((want.x * nose.x + want.z * nose.z) / (wl * nl), 0.999f);
        // The comparison above uses the view for its expected direction, so a mirrored view could
        // pass it. The fixed side from the table rules that out.
        if (c.side != 0) {
            EXPECT_EQ(nose.x > 0.0f ? 1 : -1, c.side);
        } else {
            EXPECT_LT(nose.z, 0.0f) << "straight ahead: into the screen";
        }
    }
    tlReleaseModels();
}

TEST_F(CourseTest, MarkerPulseAndZoneTest) {
    UseContent(OneRideCourse());
    StartGame();
    resetDestMarker();
    g_DestMarker.phase = 0.0f;
    g_DestMarker.pulseAngle = 0;
    // Each update adds 0.05 to the phase and 0x800 to the angle, so eight give 0.4 and 0x4000.
    // Twelve more bring the phase to 1.0, where it wraps to 0.
    for (int i = 0; i < 8; ++i) updateMarkerPulse();
    EXPECT_NEAR(g_DestMarker.pulse, 0.75f, 1e-5f); // a quarter turn
    EXPECT_NEAR(g_DestMarker.phase, 0.4f, 1e-5f);
    for (int i = 0; i < 12; ++i) updateMarkerPulse();
    EXPECT_NEAR(g_DestMarker.phase, 0.0f, 1e-4f);
    // The points separate the square from circles around it. The inside one is about 212 from the
    // centre, more than the half side of 200, but within both sides. The outside one is 250 away,
    // less than the zone's radius of about 339, but past the edge at x 200.
    const TlVector inside{150.0f, 0.0f, 3150.0f}, outside{250.0f, 0.0f, 3000.0f};
    EXPECT_EQ(isInDestZone(&inside, 1), 1);
    EXPECT_EQ(isInDestZone(&outside, 1), 0);
    // Ids outside the city's 0 to 32, including -1 for no destination, must answer 0 instead of
    // reading a zone.
    EXPECT_EQ(isInDestZone(&inside, 33), 0);
    EXPECT_EQ(isInDestZone(&inside, -1), 0);
}

} // namespace
} // namespace ridestest
