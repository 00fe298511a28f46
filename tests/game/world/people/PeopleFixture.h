/*
 * Keeps the global state that people tests need set up and undone around each case. A test fills a
 * PeopleTableContent, whose Build turns it into table file bytes, and UseTables hands those bytes
 * to the game's loader. Place copies motion data to the addresses that the tables name. When the
 * game then draws, RecordDraw appends to the one list behind Drawn, which tests read and empty
 * between frames. PeopleTest::SetUp zeroes the whole emulated memory, so a derived fixture must
 * run it before placing anything.
 */
#pragma once
// Shared fixtures of the people tests: the emulated memory with motions placed at console
// addresses, a matrix manager, a draw layer that records every model drawn with the matrix
// it was drawn with, and a people table file built with the kit's table writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/WorldSound.h"
#include "tools/kit/MotionWriter.h"
#include "tools/kit/TableFileWriter.h"

namespace peopletest {

struct DrawnModel {
    uint32_t model;
    TlMatrix matrix;
};
// A static local of an inline function is one object for the whole program, so the hook and every
// test source share this list, and it outlives each test.
inline std::vector<DrawnModel>& Drawn() {
    static std::vector<DrawnModel> drawn;
    return drawn;
}
inline void RecordDraw(uintptr_t model, int) {
    TlMatrix m = TlMatrixIdentity();
    // The matrix is copied at draw time because the stack top changes afterwards; with no current
    // matrix the identity is recorded.
    if (const TlMatrix* top = tlGetMatrix(nullptr)) m = *top;
    Drawn().push_back({static_cast<uint32_t>(model), m});
}

// A failed assertion returns from this helper only, so the calling test runs on without the bytes
// in place.
inline void Place(uint32_t address, const std::vector<uint8_t>& bytes) {
    ASSERT_GE(address, kTlConsoleMemoryBase);
    ASSERT_LE(address + bytes.size(), kTlConsoleMemoryEnd);
    std::memcpy(static_cast<uint8_t*>(tlToHostAddress(address)), bytes.data(), bytes.size());
}

// Everything the table file holds, zero by default.
struct PeopleTableContent {
    std::vector<PersonPartRecord> parts = std::vector<PersonPartRecord>(kPersonKindCount);
    // The two -1 values are the eye and mouth timings.
    std::vector<PersonKindRecord> kinds =
        std::vector<PersonKindRecord>(kPersonKindCount, {0, -1, -1, 0, 0, 0, 0, 0, 0, kPersonDefaultFlags});
    struct Extra {
        int32_t type, node;
        uint32_t model;
    };
    std::vector<Extra> extras;
    std::vector<uint32_t> motions = std::vector<uint32_t>(peopleMotionRows());
    std::vector<DriverMotionRecord> driver = std::vector<DriverMotionRecord>(driverMotionRows(), {0, 0, -1, -1});
    std::vector<uint8_t> rider = std::vector<uint8_t>(4, 0);
    std::vector<uint32_t> riderIndex = std::vector<uint32_t>(kRiderMotionCount, 0);
    std::vector<std::array<int32_t, 2>> faces = {{0, 1000}};
    std::vector<VoiceScriptEntry> scripts = {{0, 0, 0}};
    // A line holds the index of its first script row. Row 0 is a real row, so the blank value has
    // to be -1.
    std::vector<int32_t> lines = std::vector<int32_t>(voiceLineRows(), -1);
    std::vector<int32_t> calls = std::vector<int32_t>(kVoiceTypes, 0);
    std::vector<TlVector> outline = std::vector<TlVector>(kTaxiOutlineRows, TlVector{0, 0, 0});

    // Sets lie end to end in one table, so a row is the sum of the earlier sets' counts plus the
    // index: after sets of 3 and 5 rows, index 1 of the third is row 9. An index past its own set
    // lands in a later one; at() throws only outside the whole table.
    void SetMotion(int set, int index, uint32_t address) {
        int row = 0;
        for (int s = 0; s < set; ++s) row += peopleMotionSetCount(s);
        motions.at(row + index) = address;
    }
    void SetDriver(int set, int index, DriverMotionRecord r) {
        int row = 0;
        for (int s = 0; s < set; ++s) row += driverMotionSetCount(s);
        driver.at(row + index) = r;
    }
    void SetLine(int set, int index, int32_t first) {
        int row = 0;
        for (int s = 0; s < set; ++s) row += voiceLineSetCount(s);
        lines.at(row + index) = first;
    }

    // Row counts come from the vectors as they stand, so a test can drop a part or add a line and
    // get a file for the loader to refuse. Fields must be written in record order.
    std::vector<uint8_t> Build() const {
        using zvtools::TableFileWriter;
        TableFileWriter w;
        w.Begin("PersonParts", kPersonPartRecordBytes);
        for (const PersonPartRecord& p : parts) {
            TableFileWriter::Record r;
            for (uint32_t m : p.models) r.U32(m);
            r.U32(p.farModel);
            w.Row(r);
        }
        w.Begin("PersonKinds", kPersonKindRecordBytes);
        for (const PersonKindRecord& k : kinds) {
            w.Row(TableFileWriter::Record()
                      .U32(k.walkMotion)
                      .I32(k.eyeTiming)
                      .I32(k.mouthTiming)
                      .I32(k.stepVariant)
                      .F32(k.eyeU)
                      .F32(k.eyeV)
                      .F32(k.mouthU)
                      .F32(k.mouthV)
                      .F32(k.rowStep)
                      .U32(k.initialFlags));
        }
        w.Begin("PersonExtraModels", 12);
        // No extras gives a table without rows, which the loader accepts, unlike empty rider data
        // or face timings.
        for (const Extra& e : extras) w.Row(TableFileWriter::Record().I32(e.type).I32(e.node).U32(e.model));
        w.Words("PeopleMotions", motions);
        w.Begin("DriverMotions", 16);
        for (const DriverMotionRecord& d : driver) {
            w.Row(TableFileWriter::Record().U32(d.motion).I32(d.waitFrame).I32(d.eyeTiming).I32(d.mouthTiming));
        }
        w.Blob("RiderMotions", rider);
        w.Words("RiderMotionIndex", riderIndex);
        w.Begin("FaceTimings", 8);
        for (const auto& f : faces) w.Row(TableFileWriter::Record().I32(f[0]).I32(f[1]));
        w.Begin("VoiceScripts", 12);
        for (const VoiceScriptEntry& e : scripts)
            w.Row(TableFileWriter::Record().I32(e.voice).I32(e.startFrame).I32(e.length));
        w.Begin("VoiceLines", 4);
        for (int32_t l : lines) w.Row(TableFileWriter::Record().I32(l));
        w.Begin("PersonCallEffects", 4);
        for (int32_t c : calls) w.Row(TableFileWriter::Record().I32(c));
        w.Begin("TaxiOutline", 12);
        for (const TlVector& o : outline) w.Row(TableFileWriter::Record().F32(o.x).F32(o.y).F32(o.z));
        return w.Build();
    }
};

// Memory, matrices and the recording draw layer for one test.
class PeopleTest : public ::testing::Test {
protected:
    void SetUp() override {
        tlInitLibraryHX();
        std::memset(tlGetMainMemory(), 0, kTlMainMemorySize);
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        TlGraphicsLink link;
        link.drawModel = RecordDraw;
        tlSetGraphicsLink(link);
        // Clears what an earlier test drew.
        Drawn().clear();
    }
    void TearDown() override {
        tlSetGraphicsLink({});
        // The loaded tables are global and would otherwise carry over into the next test.
        clearPeopleTables();
        delete manager;
        g_tevraManager = nullptr;
    }
    // Can be called again within a test to load changed content. As in Place, a failure ends only
    // this helper, reporting the loader's first error.
    void UseTables(const PeopleTableContent& content) {
        std::vector<std::string> errors;
        ASSERT_TRUE(setPeopleTables(content.Build(), &errors)) << (errors.empty() ? "" : errors[0]);
    }
    TevraManager* manager = nullptr;
};

inline TlVector Apply(const TlMatrix& m, TlVector p) { return TlTransformCoord(p, m); }

} // namespace peopletest
