#pragma once
// A synthetic course for the customer tests: a straight guide path along +z, one customer
// spot beside its start and square destination zones, written as a rides table file with
// the kit's table writer; the graphics manager and matrices the markers draw through; and
// a race frame in the race mode's order on the fixed step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/RideTables.h"
#include "game/world/rides/SeatedPassenger.h"
#include "tests/game/world/rides/RidesFixture.h"
#include "tools/kit/KitRides.h"
#include "tools/kit/TableFileWriter.h"

namespace ridestest {

struct SpotRow {
    int32_t type;
    float x, y, z;
    int8_t d[3];
};
struct ZoneSquare {
    float cx, cz, half;
};

// Table content: every spot unused and every zone a far square unless set.
struct RideContent {
    std::vector<SpotRow> arcade = std::vector<SpotRow>(kArcadeSpots, SpotRow{-1, 0, 0, 0, {-1, -1, -1}});
    std::vector<ZoneSquare> zones = std::vector<ZoneSquare>(totalZoneCount(), ZoneSquare{90000, 90000, 100});
    std::vector<std::string> arcadeNames = std::vector<std::string>(kArcadeNames, "Place");
    int32_t badZoneFirst = 0; // added to the first vertex of zone 0
    std::vector<uint32_t> rideMotions = std::vector<uint32_t>(kRideMotionRows, 0);

    std::vector<uint8_t> Build() const {
        using zvtools::TableFileWriter;
        using Record = TableFileWriter::Record;
        TableFileWriter w;
        const auto spots = [&w](const char* tag, const std::vector<SpotRow>& rows) {
            w.Begin(tag, kSpotRecordBytes);
            for (const SpotRow& s : rows) {
                w.Row(Record()
                          .I32(s.type)
                          .F32(s.x)
                          .F32(s.y)
                          .F32(s.z)
                          .U8(uint8_t(s.d[0]))
                          .U8(uint8_t(s.d[1]))
                          .U8(uint8_t(s.d[2]))
                          .U8(0));
            }
        };
        const std::vector<SpotRow> none(1, SpotRow{-1, 0, 0, 0, {-1, -1, -1}});
        spots("Spots_ARCADE", arcade);
        spots("Spots_ARCADE_ALT", std::vector<SpotRow>(kArcadeAltSpots, none[0]));
        spots("Spots_HX", std::vector<SpotRow>(kOriginalSpots, none[0]));
        spots("Spots_HX_ALT", std::vector<SpotRow>(kOriginalSpots, none[0]));
        spots("Spots_BOX15", none);
        spots("Spots_BOX", std::vector<SpotRow>(totalBoxSpots(), none[0]));
        w.Begin("DestZones", 8);
        for (size_t k = 0; k < zones.size(); ++k)
            w.Row(Record().I32(4).I32(int32_t(4 * k) + (k == 0 ? badZoneFirst : 0)));
        w.Begin("DestZoneVertices", 12);
        for (const ZoneSquare& z : zones) {
            w.Row(Record().F32(z.cx - z.half).F32(0).F32(z.cz - z.half));
            w.Row(Record().F32(z.cx + z.half).F32(0).F32(z.cz - z.half));
            w.Row(Record().F32(z.cx + z.half).F32(0).F32(z.cz + z.half));
            w.Row(Record().F32(z.cx - z.half).F32(0).F32(z.cz + z.half));
        }
        const auto names = [&w](const char* tag, const std::vector<std::string>& list) {
            w.Begin(tag, kNameRecordBytes);
            for (const std::string& n : list) {
                std::vector<uint8_t> b(kNameRecordBytes, 0);
                std::memcpy(b.data(), n.data(), std::min<size_t>(n.size(), kNameRecordBytes));
                w.Row(b);
            }
        };
        names("DestNames_ARCADE", arcadeNames);
        names("DestNames_HX", std::vector<std::string>(kOriginalNames, "Place"));
        w.Begin("RideMotions", 4);
        for (uint32_t motion : rideMotions) w.Row(Record().U32(motion));
        return w.Build();
    }
};

class CourseTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        tlInitLibraryHX();
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        reset_event_heap();
        resetPersonSlots();
        std::memset(&g_DriverWork, 0, sizeof g_DriverWork);
        g_CurrentPassenger = nullptr;
        g_CarWork.bodyMatrix = TlMatrixIdentity();
        for (int i = 0; i < 100; ++i) {
            path[3 * i] = 0.0f;
            path[3 * i + 1] = 0.0f;
            path[3 * i + 2] = 100.0f * float(i);
        }
    }
    void TearDown() override {
        reset_event_heap();
        clearRideTables();
        delete manager;
        g_tevraManager = nullptr;
    }
    void UseContent(const RideContent& content) {
        std::vector<std::string> errors;
        ASSERT_TRUE(setRideTables(content.Build(), &errors)) << (errors.empty() ? "" : errors[0]);
    }
    // A game on the straight path: the clock set up, the customers placed.
    void StartGame() {
        initGameClock();
        guidePath = {path, 100};
        initCustomers();
        spotTrace.clear();
        Trace();
    }
    void PlaceTaxi(float x, float z) {
        g_CarWork.position = {x, 0.0f, z};
        g_CarWork.body.position = g_CarWork.position;
        int32_t index = 0;
        nearestPathPoint(0, path, 100, &index, &g_CarWork.position);
        g_CarWork.roadPathIndex = index;
    }
    // One race frame: the clock before the taxi, the customers after it, then the events.
    void RaceFrame() {
        updateGameClock();
        updateCustomers();
        Trace();
        exec_events();
        Trace();
        updateMarkerPulse();
    }
    // The states spot 0 went through, as seen after each step of the frame.
    void Trace() {
        if (g_SpotCount == 0) return;
        if (spotTrace.empty() || spotTrace.back() != g_Spots[0].state) spotTrace.push_back(g_Spots[0].state);
    }
    std::vector<int> spotTrace;

public:
    void RaceFrameForTest() { RaceFrame(); }

protected:
    TevraManager* manager = nullptr;
    float path[300];
};

} // namespace ridestest
