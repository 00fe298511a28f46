// Shadow volumes against a recording device: shadow models written into the emulated main
// memory become triangles in the orders of their strips and lists (inline and referenced
// vertices), malformed and truncated models queue nothing and read nothing outside the
// block, equal neighbouring volumes share a batch, and the stencil passes and the
// darkening quad run with their render states.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"

using namespace Quelm::RenderCore;
using layertest::Addr;
using layertest::ConsoleWriter;
using layertest::Draw;

namespace {

constexpr TlConsoleAddress kShadowModel = 0x0C600000u;
constexpr TlConsoleAddress kOther = 0x0C610000u;

struct P {
    float x, y, z;
};

// A vertex entry: inline (position, then five words; bit 0 of the first byte marks it) or a
// reference to the entry `back` entries before it in the same strip.
struct Entry {
    P p{};
    int back = 0; // 0: inline
};

struct Strip {
    uint32_t flags;
    int32_t count; // vertices of a strip, triangles of a list
    std::vector<Entry> entries;
};

using gfxtest::Marked;

// Header (sphere at the origin, radius 1), one material whose region covers the strips,
// the strips, the end word. Returns the address after the end word.
TlConsoleAddress PutShadowModel(TlConsoleAddress at, const std::vector<Strip>& strips, int32_t header = 0,
                                int32_t regionSlack = 0) {
    ConsoleWriter w(at);
    w.I32(header).U32(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    uint32_t bytes = 0;
    for (const auto& s : strips) {
        bytes += 8;
        for (const auto& e : s.entries) bytes += e.back == 0 ? 32 : 8;
    }
    w.U32(0x80000000u).Zeros(18).I32(static_cast<int32_t>(bytes) + regionSlack);
    for (const auto& s : strips) {
        // Bit 8 (not read) keeps a flags value of 0 from ending the model.
        w.U32(s.flags | 0x100u).I32(s.count);
        std::vector<TlConsoleAddress> starts;
        for (const auto& e : s.entries) {
            starts.push_back(w.Here());
            if (e.back == 0) {
                w.F32(Marked(e.p.x)).F32(e.p.y).F32(e.p.z).Zeros(5);
            } else {
                const TlConsoleAddress target = starts[starts.size() - 1 - size_t(e.back)];
                const int64_t offset = int64_t(target) - int64_t(w.Here() + 8);
                w.U32(0).I32(static_cast<int32_t>(offset));
            }
        }
    }
    w.I32(0);
    return w.Here();
}

// Positions 0..n-1 as (i, 0, 0): a staged position names its source vertex by its x.
std::vector<Entry> Numbered(int n) {
    std::vector<Entry> out;
    for (int i = 0; i < n; ++i) out.push_back({{float(i), 0.0f, 0.0f}, 0});
    return out;
}

std::vector<int> StagedOrder() {
    std::vector<int> out;
    for (const auto& p : g_tevraShadowMgr->GetStaging()) out.push_back(int(p.x));
    return out;
}

class ShadowMgrTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        tlSetModelClipping(0);
        tlInitShadow(128);
        ASSERT_TRUE(g_tevraShadowMgr->HasBuffers());
        device->draws.clear();
    }
    std::vector<Draw> ShadowDraws() const { return device->DrawsOf(TEVRA_PROG_SHADOW); }
};

TEST_F(ShadowMgrTest, TrianglesComeInTheOrderOfTheirStripOrList) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t count;
        int entries;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"strip, flags 0", 0x0u, 5, 5, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {"strip, flags 1", 0x1u, 4, 4, {0, 2, 1, 1, 2, 3}},
        {"strip, flags 2", 0x2u, 4, 4, {0, 1, 2, 1, 3, 2}},
        {"list", 0x8u, 2, 6, {0, 1, 2, 3, 4, 5}},
        {"list, cull bits 3", 0xBu, 2, 6, {0, 2, 1, 3, 5, 4}},
        {"list, cull bits 1", 0x9u, 1, 3, {0, 1, 2}},
        {"strip of two", 0x0u, 2, 2, {}},
    };
    for (const auto& c : cases) {
        g_tevraShadowMgr->ClearVolumes();
        PutShadowModel(kShadowModel, {Strip{c.flags, c.count, Numbered(c.entries)}});
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        ASSERT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u) << c.name;
        EXPECT_EQ(StagedOrder(), c.order) << c.name;
        const TevraShadowVolume& v = g_tevraShadowMgr->GetVolumes()[0];
        EXPECT_EQ(v.first, 0);
        EXPECT_EQ(v.count, int(c.order.size())) << c.name;
        EXPECT_EQ(v.cull, int(c.flags & 2u)) << c.name;
    }
}

TEST_F(ShadowMgrTest, EveryCallReadsTheModelsBytesOfItsMoment) {
    const std::vector<Strip> big = {{0x0u, 5, Numbered(5)}, {0xBu, 1, Numbered(3)}};
    const std::vector<int> bigOrder = {0, 1, 2, 1, 3, 2, 2, 3, 4, 0, 2, 1};
    const std::vector<Strip> small = {{0x0u, 3, Numbered(3)}};
    // Whether or not the model manager holds the model for drawing, a shadow call walks the
    // records as they stand: the second volume follows the bytes written between the calls.
    for (bool held : {false, true}) {
        PutShadowModel(kShadowModel, big);
        if (held) tlPreloadModel(Addr(kShadowModel), 1);
        ASSERT_EQ(g_tevraModelMgr->FindCached(Addr(kShadowModel)) != nullptr, held);
        g_tevraShadowMgr->ClearVolumes();
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        PutShadowModel(kShadowModel, small);
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        std::vector<int> both = bigOrder;
        both.insert(both.end(), {0, 1, 2});
        EXPECT_EQ(StagedOrder(), both) << held;
        const std::vector<TevraShadowVolume>& volumes = g_tevraShadowMgr->GetVolumes();
        ASSERT_EQ(volumes.size(), 2u) << held;
        EXPECT_EQ(volumes[0].cull, 2) << held;
        EXPECT_EQ(volumes[1].first, 12) << held;
        EXPECT_EQ(volumes[1].count, 3) << held;
        EXPECT_EQ(volumes[1].cull, 0) << held;

        // A model spoilt after a good call queues nothing on the next.
        ConsoleWriter(kShadowModel).I32(-1);
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 2u) << held;
        g_tevraShadowMgr->ClearVolumes();
        tlReleaseModels();
    }
}

TEST_F(ShadowMgrTest, ReferencedVerticesAndSeveralStripsMakeOneVolume) {
    // A strip 0, 1, 2, 3 whose last two entries refer back to vertices 0 and 1, then a list
    // whose flags decide the volume's cull value (the last strip's bit 1).
    std::vector<Entry> entries = Numbered(2);
    entries.push_back({{}, 2}); // vertex 0
    entries.push_back({{}, 2}); // vertex 1
    PutShadowModel(kShadowModel, {{0x0u, 4, entries}, {0xAu, 1, Numbered(3)}});
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    ASSERT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
    EXPECT_EQ(StagedOrder(), (std::vector<int>{0, 1, 0, 1, 1, 0, 0, 1, 2}));
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes()[0].cull, 2);
}

TEST_F(ShadowMgrTest, ModelsThatQueueNoVolume) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"header word -1",
         [] {
             PutShadowModel(kShadowModel, {{0x0u, 3, Numbered(3)}}, -1);
         }},
        {"strip before any material",
         [] {
             ConsoleWriter w(kShadowModel);
             w.I32(0).U32(0).Zeros(4);
             w.U32(0x100u).I32(3);
             for (int i = 0; i < 3; ++i) w.F32(Marked(1.0f)).Zeros(7);
             w.I32(0);
         }},
        {"strip outside its material's region",
         [] {
             PutShadowModel(kShadowModel, {{0x0u, 3, Numbered(3)}, {0x0u, 3, Numbered(3)}}, 0, -110);
         }},
        {"reference ahead of itself",
         [] {
             std::vector<Entry> e = Numbered(3);
             PutShadowModel(kShadowModel, {{0x0u, 3, e}});
             // Turn the third entry into a reference to the bytes after it.
             const TlConsoleAddress third = kShadowModel + 24 + 80 + 8 + 64;
             ConsoleWriter(third).U32(0).I32(16);
         }},
        {"reference before the model's records",
         [] {
             PutShadowModel(kShadowModel, {{0x0u, 3, Numbered(3)}});
             ConsoleWriter(kShadowModel + 24 + 80 + 8 + 64).U32(0).I32(-(24 + 80 + 8 + 64 + 8 + 4));
         }},
        {"more vertices than a strip may hold",
         [] {
             PutShadowModel(kShadowModel, {{0x0u, 5001, Numbered(3)}});
         }},
        {"negative count",
         [] {
             PutShadowModel(kShadowModel, {{0x8u, -1, Numbered(3)}});
         }},
    };
    for (const auto& c : cases) {
        // A good volume first: a failed build must leave its positions where they were.
        PutShadowModel(kOther, {{0x0u, 3, Numbered(3)}});
        tlDrawShadow(Addr(kOther), 0, 1);
        c.write();
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u) << c.name;
        EXPECT_EQ(g_tevraShadowMgr->GetStaging().size(), 3u) << c.name;
        g_tevraShadowMgr->ClearVolumes();
    }
}

TEST_F(ShadowMgrTest, ConsoleAndHostAddressesReachTheSameModel) {
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    // A console address without the translate flag is still read from the emulated memory.
    tlDrawShadow(Addr(kShadowModel), 0, 0);
    // The game's own buffers are host pointers.
    std::vector<uint8_t> own(gfxtest::ConsoleMemory::At(kShadowModel),
                             gfxtest::ConsoleMemory::At(kShadowModel) + 24 + 80 + 8 + 96 + 4);
    tlDrawShadow(reinterpret_cast<uintptr_t>(own.data()), 0, 0);
    ASSERT_EQ(g_tevraShadowMgr->GetVolumes().size(), 3u);
    EXPECT_EQ(StagedOrder(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

TEST_F(ShadowMgrTest, ModelsCutOffByTheEndOfMemoryAreRefused) {
    // The same model moved so that the block ends inside it, at every record boundary and in
    // between: each build stops at the block's end (ASan sees any read beyond).
    PutShadowModel(kShadowModel, {{0x0u, 4, Numbered(4)}});
    const size_t size = 24 + 80 + 8 + 4 * 32 + 4;
    std::vector<uint8_t> image(gfxtest::ConsoleMemory::At(kShadowModel),
                               gfxtest::ConsoleMemory::At(kShadowModel) + size);
    uint8_t* end = tlGetMainMemory() + kTlMainMemorySize;
    for (size_t keep : {size_t(0), size_t(3), size_t(20), size_t(24), size_t(60), size_t(104), size_t(110), size_t(112),
                        size_t(150), size_t(240), size - 1}) {
        std::memcpy(end - keep, image.data(), keep);
        tlDrawShadow(reinterpret_cast<uintptr_t>(end - keep), 0, 0);
        EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty()) << keep;
        EXPECT_TRUE(g_tevraShadowMgr->GetStaging().empty()) << keep;
    }
    std::memcpy(end - size, image.data(), size);
    tlDrawShadow(reinterpret_cast<uintptr_t>(end - size), 0, 0);
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
}

TEST_F(ShadowMgrTest, EqualNeighboursShareABatchOfTwoDraws) {
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    g_tevraShadowMgr->Draw();
    auto draws = ShadowDraws();
    // Increment, decrement, then the quad.
    ASSERT_EQ(draws.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(draws[i].first, 0);
        EXPECT_EQ(draws[i].count, 6);
        EXPECT_EQ(draws[i].buffer, g_tevraShadowMgr->GetPositionBuffer());
        EXPECT_EQ(draws[i].State(RenderState::ColorWriteEnable), 0);
        EXPECT_EQ(draws[i].State(RenderState::StencilEnable), 1);
        EXPECT_EQ(draws[i].State(RenderState::StencilFunc), int(CompareFunc::Always));
        EXPECT_EQ(draws[i].State(RenderState::ZFunc), int(CompareFunc::LessEqual));
        EXPECT_EQ(draws[i].State(RenderState::ZWriteEnable), 0);
        EXPECT_EQ(draws[i].State(RenderState::ZEnable), 1);
        EXPECT_EQ(draws[i].State(RenderState::StencilRef), 1);
    }
    EXPECT_EQ(draws[0].State(RenderState::StencilPass), int(StencilOp::Incr));
    EXPECT_EQ(draws[0].State(RenderState::CullMode), 2);
    EXPECT_EQ(draws[1].State(RenderState::StencilPass), int(StencilOp::Decr));
    EXPECT_EQ(draws[1].State(RenderState::CullMode), 1);
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());

    // A different model matrix splits them: two batches, four draws.
    device->draws.clear();
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    tlTranslate(1.0f, 0.0f, 0.0f);
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    g_tevraShadowMgr->Draw();
    draws = ShadowDraws();
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].first, 0);
    EXPECT_EQ(draws[0].count, 3);
    EXPECT_EQ(draws[2].first, 3);
    EXPECT_EQ(draws[2].count, 3);
}

int g_hookCalls = 0;
uintptr_t g_hookModel = 0;
void InvertingHook(uintptr_t model, uint8_t* invert) {
    ++g_hookCalls;
    g_hookModel = model;
    *invert = 1;
}

TEST_F(ShadowMgrTest, DepthModeAndTheHookChooseDepthFunctionAndFaces) {
    struct Case {
        const char* name;
        uint32_t flags;
        int mode;
        bool hook;
        int zfunc;
        std::vector<int> culls; // of the stencil draws
    };
    const Case cases[] = {
        {"culled, mode 0", 0x2u, 0, false, int(CompareFunc::LessEqual), {2, 1}},
        {"culled, mode 1", 0x2u, 1, false, int(CompareFunc::Greater), {2, 1}},
        {"culled, inverted by the hook", 0x2u, 1, true, int(CompareFunc::Greater), {1, 2}},
        {"hook not asked in mode 0", 0x2u, 0, true, int(CompareFunc::LessEqual), {2, 1}},
        // Cull mode 3 culls both faces: the decrement pass draws nothing.
        {"unculled", 0x0u, 0, false, int(CompareFunc::LessEqual), {0}},
        {"unculled, inverted", 0x0u, 1, true, int(CompareFunc::Greater), {0}},
    };
    for (const auto& c : cases) {
        g_hookCalls = 0;
        tlSetShadowModelHook(c.hook ? &InvertingHook : nullptr);
        PutShadowModel(kShadowModel, {{c.flags, 3, Numbered(3)}});
        tlDrawShadow(Addr(kShadowModel), c.mode, 1);
        EXPECT_EQ(g_hookCalls, c.hook && c.mode != 0 ? 1 : 0) << c.name;
        if (g_hookCalls != 0) { EXPECT_EQ(g_hookModel, Addr(kShadowModel)) << c.name; }
        device->draws.clear();
        g_tevraShadowMgr->Draw();
        auto draws = ShadowDraws();
        ASSERT_EQ(draws.size(), c.culls.size() + 1) << c.name;
        for (size_t i = 0; i < c.culls.size(); ++i) {
            EXPECT_EQ(draws[i].State(RenderState::CullMode), c.culls[i]) << c.name << " " << i;
            EXPECT_EQ(draws[i].State(RenderState::ZFunc), c.zfunc) << c.name;
        }
    }
    tlSetShadowModelHook(nullptr);
}

// A closed box of half side 1 about (cx, 0, cz), as one triangle list.
Strip BoxList(uint32_t cull, float cx, float cz) {
    const P corner[8] = {{cx - 1, -1, cz - 1}, {cx + 1, -1, cz - 1}, {cx + 1, 1, cz - 1}, {cx - 1, 1, cz - 1},
                         {cx - 1, -1, cz + 1}, {cx + 1, -1, cz + 1}, {cx + 1, 1, cz + 1}, {cx - 1, 1, cz + 1}};
    constexpr int kFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    Strip s{0x8u | cull, 12, {}};
    for (const auto& f : kFaces)
        for (int k : f) s.entries.push_back({corner[k], 0});
    return s;
}

TEST_F(ShadowMgrTest, AVolumeAroundTheEyeCountsTheFacesBehindWhatIsDrawn) {
    struct Case {
        const char* name;
        uint32_t cull;
        float cx, cz; // the box's centre; the eye stands at the origin
        int zfunc;
        std::vector<int> culls; // of the stencil draws, increment first
    };
    const Case cases[] = {
        {"every face counted, eye outside", 0x0u, 0.0f, -5.0f, int(CompareFunc::LessEqual), {0}},
        {"every face counted, eye inside", 0x0u, 0.0f, 0.0f, int(CompareFunc::Greater), {0}},
        {"faces told apart, eye outside", 0x2u, 3.0f, -5.0f, int(CompareFunc::LessEqual), {2, 1}},
        // Behind what is drawn, the faces the eye leaves by add: the passes swap.
        {"faces told apart, eye inside", 0x2u, 0.3f, -0.2f, int(CompareFunc::Greater), {1, 2}},
    };
    for (const auto& c : cases) {
        PutShadowModel(kShadowModel, {BoxList(c.cull, c.cx, c.cz)});
        tlDrawShadow(Addr(kShadowModel), 0, 1);
        device->draws.clear();
        g_tevraShadowMgr->Draw();
        const auto draws = ShadowDraws();
        ASSERT_EQ(draws.size(), c.culls.size() + 1) << c.name;
        for (size_t i = 0; i < c.culls.size(); ++i) {
            EXPECT_EQ(draws[i].State(RenderState::CullMode), c.culls[i]) << c.name << " " << i;
            EXPECT_EQ(draws[i].State(RenderState::ZFunc), c.zfunc) << c.name;
        }
    }
}

TEST_F(ShadowMgrTest, TheQuadDarkensWhereTheStencilIsSet) {
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    device->uploads.clear();
    g_tevraShadowMgr->Draw();
    const auto draws = ShadowDraws();
    ASSERT_EQ(draws.size(), 3u);
    const Draw& quad = draws[2];
    EXPECT_EQ(quad.buffer, g_tevraShadowMgr->GetQuadBuffer());
    EXPECT_EQ(quad.primitiveType, int(PrimitiveType::TriangleStrip));
    EXPECT_EQ(quad.count, 4);
    EXPECT_EQ(quad.State(RenderState::ZEnable), 0);
    EXPECT_EQ(quad.State(RenderState::CullMode), 0);
    EXPECT_EQ(quad.State(RenderState::ColorWriteEnable), 7);
    EXPECT_EQ(quad.State(RenderState::AlphaBlendEnable), 1);
    EXPECT_EQ(quad.State(RenderState::SrcBlend), int(BlendFactor::SrcAlpha));
    EXPECT_EQ(quad.State(RenderState::DestBlend), int(BlendFactor::InvSrcAlpha));
    EXPECT_EQ(quad.State(RenderState::StencilEnable), 1);
    EXPECT_EQ(quad.State(RenderState::StencilFunc), int(CompareFunc::LessEqual));
    EXPECT_EQ(quad.State(RenderState::StencilPass), int(StencilOp::Keep));
    // (0, 0, 0, darkness / 255) through the packed colour, and identity matrices.
    const auto* colour = device->LastUpload(0, TEVRA_C_COLOR);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->values, (std::vector<float>{0.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
    const auto* wvp = device->LastUpload(0, TEVRA_C_WVP);
    ASSERT_NE(wvp, nullptr);
    const TlMatrix identity = TlMatrixIdentity();
    EXPECT_EQ(wvp->values, std::vector<float>(identity.m, identity.m + 16));
    // Left with the depth test on and the stencil test off.
    EXPECT_EQ(device->State(int(RenderState::ZEnable)), 1);
    EXPECT_EQ(device->State(int(RenderState::StencilEnable)), 0);
}

TEST_F(ShadowMgrTest, DisabledOrSuspendedShadowsQueueAndDrawNothing) {
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlSetShadowEnable(0);
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());
    tlSetShadowEnable(1);
    tlSetSuspend(1);
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    tlSetSuspend(0);
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());

    // Queued, then switched off before the flush: no quad, and the volumes go with the frame.
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    tlSetShadowEnable(0);
    g_tevraShadowMgr->Draw();
    EXPECT_TRUE(ShadowDraws().empty());
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());
    EXPECT_TRUE(g_tevraShadowMgr->GetStaging().empty());
}

TEST_F(ShadowMgrTest, VolumesBeyondTheBufferAreLoggedAndNotDrawn) {
    // 600 triangles a volume: 1800 positions; three volumes stage 5400.
    PutShadowModel(kShadowModel, {{0xAu, 600, Numbered(1800)}});
    // Three equal volumes make one batch that would end beyond 4999: none of it is drawn.
    for (int i = 0; i < 3; ++i) tlDrawShadow(Addr(kShadowModel), 0, 1);
    testing::internal::CaptureStdout();
    g_tevraShadowMgr->Draw();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ShadowDraws().size(), 1u); // the quad only
    device->draws.clear();

    for (int i = 0; i < 3; ++i) {
        tlTranslate(1.0f, 0.0f, 0.0f); // separate batches
        tlDrawShadow(Addr(kShadowModel), 0, 1);
    }
    ASSERT_EQ(g_tevraShadowMgr->GetStaging().size(), 5400u);
    testing::internal::CaptureStdout();
    g_tevraShadowMgr->Draw();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Tevra.IOS][Error]Shadow max exceed: 5400"), std::string::npos) << out;
    const auto draws = ShadowDraws();
    // Two batches fit below position 4999; the third would end at 5400.
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[2].first, 1800);
    EXPECT_EQ(draws[2].count, 1800);
}

TEST_F(ShadowMgrTest, ClippingTestsTheModelSphereAgainstTheFrustum) {
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 1.0f, 1.0f, 100.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlSetModelClipping(1);
    tlLoadIdentity();
    tlTranslate(0.0f, 0.0f, -10.0f); // in front of the camera
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
    tlLoadIdentity();
    tlTranslate(0.0f, 0.0f, 10.0f); // behind it
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
    tlSetModelClipping(0);
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 2u);
}

TEST_F(ShadowMgrTest, TheQuadCoversTheWholeScreenWhereverTheVolumesLie) {
    // The quad buffer holds the four corners of the screen as a triangle strip, from its
    // creation on.
    const VertexBuffer* quadBuffer = g_tevraShadowMgr->GetQuadBuffer();
    ASSERT_NE(quadBuffer, nullptr);
    EXPECT_EQ(quadBuffer->GetVertexCount(), 4);
    EXPECT_EQ(quadBuffer->GetPrimitiveType(), PrimitiveType::TriangleStrip);

    // A triangle from 10 units ahead of the eye to 10 behind it, one wholly behind the eye,
    // and the first moved aside: each flush darkens through the same full-screen quad.
    PutShadowModel(kModel, {{0x8u, 1, {{{0.0f, 0.0f, -10.0f}}, {{1.0f, 0.0f, -10.0f}}, {{0.0f, 0.0f, 10.0f}}}}});
    PutShadowModel(kOther, {{0x8u, 1, {{{0.0f, 0.0f, 5.0f}}, {{1.0f, 0.0f, 5.0f}}, {{0.0f, 1.0f, 5.0f}}}}});
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 1.0f, 1.0f, 100.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    const std::vector<std::function<void()>> frames = {[] { tlDrawShadow(Addr(kModel), 0, 1); },
                                                       [] { tlDrawShadow(Addr(kOther), 0, 1); },
                                                       [] {
                                                           tlTranslate(-3.0f, 0.0f, 0.0f);
                                                           tlDrawShadow(Addr(kModel), 0, 1);
                                                       }};
    for (size_t f = 0; f < frames.size(); ++f) {
        device->draws.clear();
        frames[f]();
        g_tevraShadowMgr->Draw();
        const auto draws = ShadowDraws();
        ASSERT_FALSE(draws.empty()) << f;
        EXPECT_EQ(draws.back().buffer, quadBuffer) << f;
        EXPECT_EQ(draws.back().first, 0) << f;
        EXPECT_EQ(draws.back().count, 4) << f;
        EXPECT_TRUE(g_tevraShadowMgr->GetStaging().empty()) << f;
    }
}

TEST_F(ShadowMgrTest, NothingIsDrawnBeforeTheBuffersExist) {
    // A manager whose tlInitShadow never ran.
    tlShutdownLibrary();
    StartManager(640, 480);
    tlSetModelClipping(0);
    PutShadowModel(kShadowModel, {{0x2u, 3, Numbered(3)}});
    tlDrawShadow(Addr(kShadowModel), 0, 1);
    EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
    g_tevraShadowMgr->Draw();
    EXPECT_TRUE(ShadowDraws().empty());
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());
    // Shadows switched off: tlInitShadow keeps the darkness but makes no buffers.
    tlSetShadowEnable(0);
    tlInitShadow(40);
    EXPECT_FALSE(g_tevraShadowMgr->HasBuffers());
    EXPECT_EQ(g_tevraShadowMgr->GetDarkness(), 40);
}

} // namespace
