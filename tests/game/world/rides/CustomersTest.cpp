#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/world/rides/CourseFixture.h"

namespace ridestest {
namespace {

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

TEST(RideTableFile, FaultyTablesAreRefusedWhole) {
    struct Case {
        const char* name;
        void (*spoil)(RideContent&);
    };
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
    std::vector<uint8_t> cut = RideContent().Build();
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(setRideTables(cut));
    clearRideTables();
}

TEST(CustomerRules, TripColourAndWrappedDifference) {
    struct Colour {
        float distance, c;
    };
    const Colour colours[] = {{0.0f, 0.0f}, {2000.0f, 0.0f}, {10500.0f, 0.5f}, {19000.0f, 1.0f}, {40000.0f, 1.0f}};
    for (const Colour& c : colours) EXPECT_FLOAT_EQ(tripColour(c.distance), c.c) << c.distance;
    EXPECT_EQ(wrappedPathDifference(10, 20, 100), 10);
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
    const DestZone& z = g_RaceWork.destZones[2];
    EXPECT_EQ(g_RaceWork.destZones[0].id, -1);
    EXPECT_EQ(z.id, 1);
    EXPECT_FLOAT_EQ(z.centreZ, 3000.0f);
    EXPECT_NEAR(z.radius, 1.2f * 200.0f * std::sqrt(2.0f), 0.01f);
    EXPECT_EQ(z.pathPoint, 30);
    ASSERT_EQ(g_SpotCount, kArcadeSpots);
    EXPECT_EQ(g_Spots[0].state, kSpotFree);
    EXPECT_EQ(g_Spots[1].state, kSpotUnused);
    EXPECT_EQ(g_Spots[0].pathPoint, 1);
    // 29 path points apart, the zone on its point, the spot 50 from its point.
    EXPECT_NEAR(g_Spots[0].routeDistance[0], 300.0f * 29 + 0.0f + std::sqrt(50.0f * 50 + 20.0f * 20), 0.01f);
    EXPECT_FLOAT_EQ(g_Spots[0].routeDistance[1], 0.0f);
    EXPECT_EQ(g_SpawnDistance, 1100.0f);
    EXPECT_EQ(g_DespawnDistance, 1200.0f);
    EXPECT_EQ(g_ArrowEnabled, 1);
}

// Runs race frames until the predicate holds; false after the limit.
template <typename F>
bool RunUntil(CourseTest* t, F done, int limit, std::vector<int>* spotStates, const CustomerSpot* spot) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        t->RaceFrameForTest();
        if (spotStates != nullptr && (spotStates->empty() || spotStates->back() != spot->state))
            spotStates->push_back(spot->state);
    }
    return done();
}

} // namespace
} // namespace ridestest
