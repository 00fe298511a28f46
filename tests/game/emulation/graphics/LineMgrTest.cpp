// Line strips against a recording device: line lists read from the emulated main memory,
// the thickening copies, the strip and point limits, the matrices and state captured at
// the call, the line pass's program, registers and blending, and lists that run off the
// end of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"

using namespace Quelm::RenderCore;
using layertest::ConsoleWriter;
using layertest::Draw;

namespace {

constexpr TlConsoleAddress kList = 0x0C400000u;

struct Point {
    float x, y, z;
};

// One list entry: n = points - 1.
void PutEntry(ConsoleWriter& w, TlColor colour, const std::vector<Point>& points) {
    w.I32(static_cast<int32_t>(points.size()) - 1).U32(colour);
    for (const auto& p : points) w.F32(p.x).F32(p.y).F32(p.z);
}

std::vector<Point> Row(int n, float y = 0.0f) {
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) out.push_back({float(i), y, 0.0f});
    return out;
}

class LineMgrTest : public layertest::LayerFixture {
protected:
    void* List() const { return gfxtest::ConsoleMemory::At(kList); }
    std::vector<Draw> LineDraws() const { return device->DrawsOf(TEVRA_PROG_OBJ_UNTEXTURED); }
};

TEST_F(LineMgrTest, AStripOfThreePointsIsDrawnEightTimesEachCopyRaised) {
    ConsoleWriter w(kList);
    PutEntry(w, 0xFF00FF00u, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    w.I32(0);
    EXPECT_EQ(tlDrawLineStrips(List()), 1);
    ASSERT_EQ(g_tevraLineMgr->GetStripCount(), 1);
    g_tevraLineMgr->Draw(1);

    const auto draws = LineDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveType, int(PrimitiveType::LineList));
    EXPECT_EQ(draws[0].count, 16);
    EXPECT_EQ(draws[0].stride, 16);
    const auto v = draws[0].As<TevraLineVertex>();
    ASSERT_EQ(v.size(), 32u);
    // Copy r holds (p0, p1), (p1, p2) at y = 1 + 0.03 r.
    for (int r = 0; r < 8; ++r) {
        const float y = v[size_t(4 * r)].y;
        EXPECT_FLOAT_EQ(v[size_t(4 * r)].x, 0.0f);
        EXPECT_FLOAT_EQ(v[size_t(4 * r + 1)].x, 1.0f);
        EXPECT_FLOAT_EQ(v[size_t(4 * r + 2)].x, 1.0f);
        EXPECT_FLOAT_EQ(v[size_t(4 * r + 3)].x, 2.0f);
        EXPECT_NEAR(y, 1.0f + 0.03f * float(r), 1e-5f) << r;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(v[size_t(4 * r + k)].colour, 0xFF00FF00u);
    }
    EXPECT_NEAR(v[28].y - v[0].y, 0.21f, 1e-5f);
    // Drawn strips are gone and the state is back to its defaults.
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
    device->draws.clear();
    g_tevraLineMgr->Draw(1);
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(LineMgrTest, WidthDecidesTheNumberOfCopies) {
    struct Case {
        float width;
        int vertices; // of a two-segment strip
    };
    const Case cases[] = {{2.0f, 32}, {1.0f, 16}, {0.5f, 8}, {0.3f, 4}, {0.2f, 0},
                          {0.0f, 0},  {-3.0f, 0}, {NAN, 0},  {1e30f, 0}};
    for (const auto& c : cases) {
        ConsoleWriter w(kList);
        PutEntry(w, 0xFFFFFFFFu, Row(3));
        w.I32(0);
        tlSetLineWidth(c.width);
        ASSERT_EQ(tlDrawLineStrips(List()), 1);
        device->draws.clear();
        g_tevraLineMgr->Draw(1);
        const auto draws = LineDraws();
        if (c.vertices == 0) {
            // Queued, but nothing to draw (a huge width no longer fits the staging).
            EXPECT_TRUE(draws.empty()) << c.width;
        } else {
            ASSERT_EQ(draws.size(), 1u) << c.width;
            EXPECT_EQ(draws[0].count * 2, c.vertices) << c.width;
        }
        EXPECT_FLOAT_EQ(g_tevraLineMgr->GetWidth(), 2.0f);
    }
}

TEST_F(LineMgrTest, AnEntryBeyondFortyEightPointsFailsAndTheEntriesBeforeAreStillDrawn) {
    ConsoleWriter w(kList);
    PutEntry(w, 0xFFFF0000u, Row(3));
    PutEntry(w, 0xFF0000FFu, Row(49, 5.0f));
    PutEntry(w, 0xFF00FF00u, Row(2));
    w.I32(0);
    EXPECT_EQ(tlDrawLineStrips(List()), -1);
    // The third entry was never reached.
    ASSERT_EQ(g_tevraLineMgr->GetStripCount(), 2);
    EXPECT_EQ(g_tevraLineMgr->GetStrip(1)->pointCount, 48);
    g_tevraLineMgr->Draw(1);
    const auto draws = LineDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 16);
    // The failed entry's strip ends at the last point it holds: 47 segments, never a 49th.
    EXPECT_EQ(draws[1].count, 47 * 8);
    for (const auto& v : draws[1].As<TevraLineVertex>()) EXPECT_LE(v.x, 47.0f);
}

TEST_F(LineMgrTest, TheTwoHundredFiftySeventhStripFails) {
    ConsoleWriter w(kList);
    for (int i = 0; i < 257; ++i) PutEntry(w, 0xFFFFFFFFu, Row(2));
    w.I32(0);
    tlSetLineWidth(0.25f);
    EXPECT_EQ(tlDrawLineStrips(List()), -1);
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 256);
    g_tevraLineMgr->Draw(1);
    EXPECT_EQ(LineDraws().size(), 256u);
}

TEST_F(LineMgrTest, GeometryBeyondTheStagingCapacityIsNotDrawn) {
    // 47 segments x 2 x R vertices per strip; width 64 gives R = 256: 24,064 vertices, and a
    // second strip no longer fits the 24,576.
    ConsoleWriter w(kList);
    PutEntry(w, 0xFFFFFFFFu, Row(48));
    PutEntry(w, 0xFFFFFFFFu, Row(48));
    PutEntry(w, 0xFFFFFFFFu, Row(2));
    w.I32(0);
    tlSetLineWidth(64.0f);
    ASSERT_EQ(tlDrawLineStrips(List()), 1);
    g_tevraLineMgr->Draw(1);
    const auto draws = LineDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 47 * 256);
    EXPECT_LE(g_tevraLineMgr->GetStaging().size(), size_t(TevraLineMgr::kCapacity));
}

TEST_F(LineMgrTest, ListsThatQueueNothing) {
    ConsoleWriter(kList).I32(0);
    EXPECT_EQ(tlDrawLineStrips(List()), 1);
    ConsoleWriter(kList).I32(-4);
    EXPECT_EQ(tlDrawLineStrips(List()), 1);
    EXPECT_EQ(tlDrawLineStrips(nullptr), 1);
    EXPECT_EQ(tlDrawLineStripsNoView(nullptr), 1);
    ConsoleWriter w(kList);
    PutEntry(w, 0xFFFFFFFFu, Row(3));
    w.I32(0);
    tlSetSuspend(1);
    EXPECT_EQ(tlDrawLineStrips(List()), 1);
    EXPECT_EQ(tlDrawLineStripsNoView(List()), 1);
    tlSetSuspend(0);
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
}

TEST_F(LineMgrTest, AListRunningOffTheEndOfMemoryFailsWithoutReadingPastIt) {
    struct Case {
        const char* name;
        size_t bytes; // of the list that lie inside the block
    };
    // One entry of three points is 8 + 36 bytes; the terminator 4 more.
    const Case cases[] = {{"in the count", 2}, {"in the colour", 6}, {"in a point", 30}, {"at the terminator", 44}};
    for (const auto& c : cases) {
        uint8_t* end = tlGetMainMemory() + kTlMainMemorySize;
        uint8_t* start = end - c.bytes;
        std::vector<uint8_t> full(48, 0);
        zv::emu::StoreLE32(full.data(), 2);
        zv::emu::StoreLE32(full.data() + 4, 0xFFFFFFFFu);
        std::memcpy(start, full.data(), c.bytes);
        EXPECT_EQ(tlDrawLineStrips(start), -1) << c.name;
        g_tevraLineMgr->Reset();
    }
}

TEST_F(LineMgrTest, StripsKeepTheMatricesOfTheirCall) {
    ConsoleWriter w(kList);
    PutEntry(w, 0xFF112233u, Row(2));
    PutEntry(w, 0xFF112233u, Row(3));
    w.I32(0);
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlLoadIdentity();
    tlTranslate(0.0f, 0.0f, -7.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    tlTranslate(3.0f, 0.0f, 0.0f);
    ASSERT_EQ(tlDrawLineStrips(List()), 1);
    ASSERT_EQ(tlDrawLineStripsNoView(List()), 1);
    // Every strip record holds its own copies of the tops in force when it opened, the view
    // only where the strip uses it.
    ASSERT_EQ(g_tevraLineMgr->GetStripCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TevraLineStrip* s = g_tevraLineMgr->GetStrip(i);
        EXPECT_EQ(s->useView, i < 2 ? 1 : 0) << i;
        EXPECT_FLOAT_EQ(s->model.m[12], 3.0f) << i;
    }
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(g_tevraLineMgr->GetStrip(i)->view.m[14], -7.0f) << i;
    // Changes after the call do not reach the queued strips.
    tlLoadIdentity();
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlLoadIdentity();

    device->uploads.clear();
    g_tevraLineMgr->Draw(1);
    ASSERT_EQ(LineDraws().size(), 4u);
    std::vector<const gfxtest::RecordingDevice::Upload*> wvp;
    for (const auto& u : device->uploads)
        if (u.stage == 0 && u.reg == TEVRA_C_WVP) wvp.push_back(&u);
    // The renderer uploads the matrix only when it changes: once per call here.
    ASSERT_EQ(wvp.size(), 2u);
    // Row-vector matrices: the translation is in elements 12..14 of model x view x projection.
    EXPECT_FLOAT_EQ(wvp[0]->values[12], 3.0f);
    EXPECT_FLOAT_EQ(wvp[0]->values[14], -7.0f);
    EXPECT_FLOAT_EQ(wvp[1]->values[12], 3.0f);
    EXPECT_FLOAT_EQ(wvp[1]->values[14], 0.0f);
    // The strip's colour is the colour register; texturing is off.
    const auto* colour = device->LastUpload(0, TEVRA_C_COLOR);
    ASSERT_NE(colour, nullptr);
    EXPECT_NEAR(colour->values[0], 0x11 / 255.0f, 1e-6f);
    EXPECT_NEAR(colour->values[3], 1.0f, 1e-6f);
    const auto* terms = device->LastUpload(0, TEVRA_C_TERMS);
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->values[0], 0.0f);
    EXPECT_EQ(terms->values[2], 1.0f);
}

TEST_F(LineMgrTest, BlendFactorsAreTakenWhenTheStripOpensAndResetAfterTheDraw) {
    ConsoleWriter w(kList);
    PutEntry(w, 0xFFFFFFFFu, Row(2));
    w.I32(0);
    tlSetLineBlend(4, 5);
    tlSetLineAuxValue(128.0f);
    ASSERT_EQ(tlDrawLineStrips(List()), 1);
    tlSetLineBlend(1, 1); // too late for the strip above
    g_tevraLineMgr->Draw(1);
    const auto draws = LineDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].State(RenderState::AlphaBlendEnable), 1);
    EXPECT_EQ(draws[0].State(RenderState::SrcBlend), 4);
    EXPECT_EQ(draws[0].State(RenderState::DestBlend), 5);
    EXPECT_EQ(draws[0].texture, nullptr);
    EXPECT_EQ(g_tevraLineMgr->GetSrcBlend(), 1);
    EXPECT_EQ(g_tevraLineMgr->GetDestBlend(), 4);
    EXPECT_FLOAT_EQ(g_tevraLineMgr->GetAuxValue(), 1.0f);

    // Pass 0 draws only pass-0 strips (the entry points queue pass 1), without blending,
    // and still empties the queue.
    ASSERT_EQ(tlDrawLineStrips(List()), 1);
    device->draws.clear();
    g_tevraLineMgr->Draw(0);
    EXPECT_TRUE(LineDraws().empty());
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
}

TEST_F(LineMgrTest, ResetEmptiesTheQueueAndRestoresTheDefaults) {
    ConsoleWriter w(kList);
    PutEntry(w, 0xFFFFFFFFu, Row(2));
    w.I32(0);
    tlSetLineWidth(5.0f);
    tlSetLineBlend(2, 3);
    ASSERT_EQ(tlDrawLineStrips(List()), 1);
    tlResetLines(0, 0);
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
    EXPECT_FLOAT_EQ(g_tevraLineMgr->GetWidth(), 2.0f);
    EXPECT_EQ(g_tevraLineMgr->GetSrcBlend(), 1);
    EXPECT_EQ(g_tevraLineMgr->GetDestBlend(), 4);
    EXPECT_EQ(g_tevraLineMgr->GetCapacity(), 0x6000);
}

} // namespace
