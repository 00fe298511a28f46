#pragma once
// A synthetic road network for the traffic: any number of straight or hand-made paths in
// a course table (path 0 a stub), a flat floor written by the kit's collision writer, the
// matrix stack of a graphics manager without a renderer, and a race frame in the order the
// race runs it (draw and pacing, the events, then the collision pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/hud/Tips.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/traffic/Traffic.h"
#include "tests/game/world/RaceWorldFixture.h"
#include "tools/kit/TableFileWriter.h"

namespace traffictest {

struct PathSpec {
    std::vector<TlVector> points;
    uint32_t flags = 0;
    uint16_t next0 = 0, next1 = 0, previous = 0, neighbour = 0;
};

class TrafficTest : public worldtest::RaceWorldTest {
protected:
    void SetUp() override {
        RaceWorldTest::SetUp();
        frame_count = 0;
        setWorldSeed(1234);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        g_CarWork.areaIndex = -1;
        TrafficSwitch = 1;
        comboCount = 0;
        // No lots and no junctions unless a test loads them.
        set_traffic_tables(EmptyTables());
    }
    void TearDown() override {
        clear_traffic_tables();
        RaceWorldTest::TearDown();
    }

    // Table file bytes with the given lots and junctions (the rest of the 16 / 34 rows empty
    // and far away).
    // A further table of the file: lots (rows of ParkingLot) or junctions, any row count.
    struct ExtraTable {
        std::string tag;
        size_t rows;
        std::vector<ParkingLot> lots;
        std::vector<JunctionRow> junctions;
    };
    static std::vector<uint8_t> Tables(const std::vector<ParkingLot>& lots, const std::vector<JunctionRow>& junctions,
                                       const std::vector<ExtraTable>& extra = {}) {
        using W = zvtools::TableFileWriter;
        W t;
        auto vec = [](W::Record& r, const TlVector& v) { r.F32(v.x).F32(v.y).F32(v.z); };
        auto lotTable = [&](const std::string& tag, size_t rows, const std::vector<ParkingLot>& given) {
            t.Begin(tag, 352);
            for (size_t l = 0; l < rows; ++l) {
                ParkingLot lot{};
                lot.centre = {90000, 0, 90000};
                lot.radius = -1.0f;
                if (l < given.size()) lot = given[l];
                W::Record r;
                r.I32(0).I32(lot.rule).I32(lot.placeCount);
                vec(r, lot.centre);
                r.F32(lot.radius).I32(lot.path);
                for (const ParkingPlace& p : lot.places) {
                    vec(r, p.position);
                    r.I32(p.heading);
                }
                t.Row(r);
            }
        };
        auto junctionTable = [&](const std::string& tag, size_t rows, const std::vector<JunctionRow>& given) {
            t.Begin(tag, 60);
            for (size_t j = 0; j < rows; ++j) {
                JunctionRow row{};
                row.centre = {90000, 0, 90000};
                if (j < given.size()) row = given[j];
                W::Record r;
                vec(r, row.centre);
                for (int32_t e : row.entries) r.I32(e);
                t.Row(r);
            }
        };
        lotTable("ParkingLots_ARCADE", 16, lots);
        junctionTable("Junctions_ARCADE", 34, junctions);
        for (const ExtraTable& e : extra) {
            if (e.tag.rfind("Junctions", 0) == 0)
                junctionTable(e.tag, e.rows, e.junctions);
            else
                lotTable(e.tag, e.rows, e.lots);
        }
        return t.Build();
    }
    static std::vector<uint8_t> EmptyTables() { return Tables({}, {}); }

    // Installs the paths as paths 1.. (path 0 is a two-point stub far away).
    void Install(const std::vector<PathSpec>& specs, int32_t totalPaths = 0) {
        const size_t n = std::max<size_t>(specs.size() + 1, size_t(totalPaths));
        points.assign(n, {});
        counts.assign(n, 0);
        links.assign(n, {});
        roads.assign(n, RoadPath{});
        points[0] = {90000, 0, 90000, 90010, 0, 90000};
        counts[0] = 2;
        for (size_t i = 0; i < specs.size(); ++i) {
            const PathSpec& s = specs[i];
            for (const TlVector& p : s.points) points[i + 1].insert(points[i + 1].end(), {p.x, p.y, p.z});
            counts[i + 1] = int32_t(s.points.size());
            links[i + 1] = {
                uint16_t(s.flags), uint16_t(s.flags >> 16), s.next0, s.next1, s.previous, s.neighbour, 0, 0};
        }
        for (size_t i = 0; i < n; ++i) roads[i] = {points[i].data(), &counts[i], links[i].data()};
        g_RoadPaths = roads.data();
        g_RoadPathCount = int32_t(n);
        ++g_RoadPathGeneration;
    }
    // A straight run of points from a along the step.
    static std::vector<TlVector> Line(TlVector a, TlVector step, int count) {
        std::vector<TlVector> v;
        for (int i = 0; i < count; ++i)
            v.push_back({a.x + step.x * float(i), a.y + step.y * float(i), a.z + step.z * float(i)});
        return v;
    }
    // A straight road along +z from startZ: paths of 100 points 15 apart, each leading on to
    // the next; speed class 3, passenger cars only, spacing class 5.
    static std::vector<PathSpec> StraightRoad(int paths, float startZ) {
        std::vector<PathSpec> specs;
        for (int i = 0; i < paths; ++i) {
            PathSpec s{Line({0, 0, startZ + 1500.0f * float(i)}, {0, 0, 15}, 100)};
            s.flags = 3u | 1u << 4 | 5u << 8;
            s.next0 = uint16_t(i + 2 <= paths ? i + 2 : 0);
            s.previous = uint16_t(i >= 1 ? i : 0);
            specs.push_back(s);
        }
        return specs;
    }
    void SetPath(int32_t path, const std::vector<TlVector>& pts) {
        points[size_t(path)].clear();
        for (const TlVector& p : pts) points[size_t(path)].insert(points[size_t(path)].end(), {p.x, p.y, p.z});
        counts[size_t(path)] = int32_t(pts.size());
        roads[size_t(path)].points = points[size_t(path)].data();
    }

    // Path 315 a closed circle of the given points and radius around the origin, speed class
    // 3, on a square floor of the given half-width; the race started with the player at the
    // centre. Gives the track's points.
    std::vector<TlVector> ClosedTrack(int count, float radius, float floorHalf) {
        Install({}, 319);
        std::vector<TlVector> pts;
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * float(i) / float(count);
            pts.push_back({radius * std::sin(a), 0.0f, radius * std::cos(a)});
        }
        SetPath(315, pts);
        links[315] = {3, 0, 315, 0, 315, 0, 0, 0};
        Floor(-floorHalf, -floorHalf, floorHalf, floorHalf, 0);
        play_mode = 1;
        g_CarWork.position = {0, 0, 0};
        EXPECT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        return pts;
    }

    void StartRace() {
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        drawTrafficCars(0);
        updateTraffic(0);
    }
    void Frame() {
        drawTrafficCars(1);
        updateTraffic(1);
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The traffic cars in the event list (any of the car callbacks).
    static std::vector<TrafficCar*> Cars() {
        std::vector<TrafficCar*> v;
        for (EventNode* e = event_head; e != nullptr; e = e->next) {
            if (e->callback == trafficCarEvent || e->callback == parkedCarEvent || e->callback == lotCarEvent ||
                e->callback == railVehicleEvent || e->callback == wagonEvent || e->callback == trailerEvent ||
                e->callback == cableCarEvent)
                v.push_back(reinterpret_cast<TrafficCar*>(e));
        }
        return v;
    }

    std::vector<std::vector<float>> points;
    std::vector<int32_t> counts;
    std::vector<std::array<uint16_t, 8>> links;
    std::vector<RoadPath> roads;
};

} // namespace traffictest
