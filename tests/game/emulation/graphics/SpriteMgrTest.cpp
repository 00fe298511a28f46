// The 2D queue against a recording device: sprite quads from the anchor table, scale,
// rotation, texture coordinates and colours; polygons; the back-to-front order with the
// depth test switched off for the nearest entries; batches merged by texture; the GPU
// buffers and the fallback without them; slots that do not hold a texture and a full queue.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"

using namespace Quelm::RenderCore;
using layertest::Draw;

namespace {

constexpr int kSlotA = 5;
constexpr int kSlotB = 6;

TlSprite MakeSprite(int slot, float x, float y, float depth) {
    TlSprite s{};
    s.textureSlot = slot;
    s.x = x;
    s.y = y;
    s.depth = depth;
    s.scaleX = s.scaleY = 1.0f;
    s.u0 = 0.0f;
    s.v0 = 0.0f;
    s.u1 = 1.0f;
    s.v1 = 1.0f;
    s.alpha = 1.0f;
    return s;
}

struct Corner {
    float x, y;
};

std::vector<Corner> Corners(const TevraSpriteVertex* e) {
    std::vector<Corner> out;
    for (int i = 0; i < 4; ++i) out.push_back({e[i].x, e[i].y});
    return out;
}

class SpriteMgrTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        PutSlot(kSlotA, 20, 10);
        PutSlot(kSlotB, 8, 8);
    }
    // A slot holding a texture object of its own (the texture manager frees it).
    static void PutSlot(int index, int w, int h) {
        TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(index);
        slot->texture = new Texture();
        slot->width = w;
        slot->height = h;
    }
    static const TevraSpriteVertex* Last() { return g_tevraSpriteMgr->GetEntry(g_tevraSpriteMgr->GetEntryCount() - 1); }
    // Sprite draws (the sprite program), in drawing order.
    std::vector<Draw> SpriteDraws() const {
        std::vector<Draw> out;
        for (const Draw& d : device->draws)
            if (d.program == TEVRA_PROG_UI) out.push_back(d);
        return out;
    }
};

TEST_F(SpriteMgrTest, TheAnchorPlacesTheQuad) {
    struct Case {
        uint32_t anchor;
        float x0, x1, y0, y1; // offsets of the quad from (x, y) for a 20 x 10 slot
    };
    const Case cases[] = {
        {0, 0, 20, 0, 10},   {1, 0, 20, 0, 10},     {5, 0, 20, 0, 10},    {6, -10, 10, 0, 10}, {7, -20, 0, 0, 10},
        {8, 0, 20, 0, 10},   {9, 0, 20, -5, 5},     {10, -10, 10, -5, 5}, {11, -20, 0, -5, 5}, {12, 0, 20, 0, 10},
        {13, 0, 20, -10, 0}, {14, -10, 10, -10, 0}, {15, -20, 0, -10, 0},
    };
    for (const auto& c : cases) {
        TlSprite s = MakeSprite(kSlotA, 100.0f, 50.0f, 10.0f);
        s.flags = c.anchor;
        ASSERT_EQ(tlDrawSprite(&s), 1);
        const auto got = Corners(Last());
        // Corners 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom.
        const Corner want[4] = {
            {100 + c.x0, 50 + c.y0}, {100 + c.x0, 50 + c.y1}, {100 + c.x1, 50 + c.y0}, {100 + c.x1, 50 + c.y1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "anchor " << c.anchor << " corner " << i;
            EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "anchor " << c.anchor << " corner " << i;
        }
    }
}

TEST_F(SpriteMgrTest, ScaleRotationAndTheScreenOffset) {
    TlSprite s = MakeSprite(kSlotA, 100.0f, 50.0f, 10.0f);
    s.scaleX = 2.0f;
    s.scaleY = 3.0f;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    EXPECT_FLOAT_EQ(Last()[3].x, 140.0f);
    EXPECT_FLOAT_EQ(Last()[3].y, 80.0f);

    // A quarter turn: t = -90 degrees, (ox, oy) -> (oy, -ox).
    s = MakeSprite(kSlotA, 100.0f, 50.0f, 10.0f);
    s.angle = 0x4000;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    EXPECT_NEAR(Last()[2].x, 100.0f, 1e-4f); // right-top (20, 0) -> (0, -20)
    EXPECT_NEAR(Last()[2].y, 30.0f, 1e-4f);
    EXPECT_NEAR(Last()[1].x, 110.0f, 1e-4f); // left-bottom (0, 10) -> (10, 0)
    EXPECT_NEAR(Last()[1].y, 50.0f, 1e-4f);

    // The 2D offset of the system parameters comes off both axes.
    TlSystemParams params{};
    params.words[1] = 1;
    params.offset = 4.0f;
    params.lastWords[0] = 99; // not read
    tlSetSystemParams(&params);
    s = MakeSprite(kSlotA, 100.0f, 50.0f, 10.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    EXPECT_FLOAT_EQ(Last()[0].x, 96.0f);
    EXPECT_FLOAT_EQ(Last()[0].y, 46.0f);
    EXPECT_FLOAT_EQ(Last()[0].depth, 10.0f / 502.0f);
}

TEST_F(SpriteMgrTest, TextureCoordinatesAndColours) {
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 10.0f);
    s.u0 = 0.25f;
    s.u1 = 0.75f;
    s.v0 = 0.9f;
    s.v1 = 0.1f;
    s.alpha = 0.5f;
    struct Case {
        uint32_t flags;
        float u[4], v[4];
    };
    const Case cases[] = {
        {0, {0.25f, 0.25f, 0.75f, 0.75f}, {0.1f, 0.9f, 0.1f, 0.9f}},
        {TL_SPRITE_SWAP_U, {0.75f, 0.75f, 0.25f, 0.25f}, {0.1f, 0.9f, 0.1f, 0.9f}},
        {TL_SPRITE_SWAP_V, {0.25f, 0.25f, 0.75f, 0.75f}, {0.9f, 0.1f, 0.9f, 0.1f}},
    };
    for (const auto& c : cases) {
        s.flags = c.flags;
        ASSERT_EQ(tlDrawSprite(&s), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(Last()[i].u, c.u[i]) << c.flags << " " << i;
            EXPECT_NEAR(Last()[i].v, c.v[i], 1e-6f) << c.flags << " " << i;
            EXPECT_EQ(Last()[i].colour, 0x80FFFFFFu); // white with the sprite's alpha
            EXPECT_EQ(Last()[i].offset, 0u);
        }
    }

    // Per-corner colours and offsets.
    for (int i = 0; i < 4; ++i) {
        s.cornerColours[i] = 0xFF000000u | uint32_t(i + 1);
        s.cornerOffsets[i] = 0x00100000u * uint32_t(i + 1);
    }
    s.flags = TL_SPRITE_CORNER_COLOURS;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Last()[i].colour, s.cornerColours[i]);
        EXPECT_EQ(Last()[i].offset, s.cornerOffsets[i]);
    }
    // The model colour wins over the corners.
    tlSetColor(1.0f, 0.5f, 0.0f);
    s.flags = TL_SPRITE_CORNER_COLOURS | TL_SPRITE_MODEL_COLOUR;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Last()[i].colour, 0x80FF8000u);
        EXPECT_EQ(Last()[i].offset, 0u);
    }
}

// Plain sprites take white with their own alpha, whatever alpha the sprites before them had
// (repeated, changed, a model-coloured sprite between, a NaN that must read as 0).
TEST_F(SpriteMgrTest, EachPlainSpriteTakesItsOwnAlpha) {
    struct Case {
        float alpha;
        uint32_t flags;
        uint32_t colour;
    };
    const Case cases[] = {
        {1.0f, 0, 0xFFFFFFFFu},  {0.5f, 0, 0x80FFFFFFu}, {0.5f, 0, 0x80FFFFFFu},
        {0.0f, 0, 0x00FFFFFFu},  {1.0f, 0, 0xFFFFFFFFu}, {0.25f, TL_SPRITE_MODEL_COLOUR, 0x40FF8000u},
        {1.0f, 0, 0xFFFFFFFFu},  {NAN, 0, 0x00FFFFFFu},  {NAN, 0, 0x00FFFFFFu},
        {0.25f, 0, 0x40FFFFFFu},
    };
    tlSetColor(1.0f, 0.5f, 0.0f);
    int n = 0;
    for (const Case& c : cases) {
        TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 10.0f);
        s.alpha = c.alpha;
        s.flags = c.flags;
        ASSERT_EQ(tlDrawSprite(&s), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Last()[i].colour, c.colour) << "sprite " << n << " corner " << i;
        ++n;
    }
}

TEST_F(SpriteMgrTest, PolygonsAreTriangleStripsWithoutTexture) {
    const TlPolygon2DVertex quad[4] = {
        {0, 0, 20, 0xFF0000FFu}, {0, 10, 20, 0xFF00FF00u}, {10, 0, 20, 0xFFFF0000u}, {10, 10, 20, 0xFFFFFFFFu}};
    EXPECT_EQ(tlDrawPolygon2D(4, quad), 4);
    const TevraSpriteVertex* e = Last();
    EXPECT_EQ(e[0].textureSlot, -1);
    EXPECT_EQ(e[0].vertexCount, 4);
    EXPECT_EQ(e[3].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(e[0].depth, 20.0f / 502.0f);
    // Two vertices: an entry without triangles.
    EXPECT_EQ(tlDrawPolygon2D(2, quad), 2);
    EXPECT_EQ(tlGetSpriteCount(), 2);
    // Nothing for no vertices.
    EXPECT_EQ(tlDrawPolygon2D(0, quad), 0);
    EXPECT_EQ(tlDrawPolygon2D(-3, quad), 0);
    EXPECT_EQ(tlDrawPolygon2D(3, nullptr), 0);
    EXPECT_EQ(tlGetSpriteCount(), 2);

    tlFlushSprites();
    EXPECT_EQ(g_tevraSpriteMgr->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(g_tevraSpriteMgr->GetBatches().size(), 2u);
    EXPECT_EQ(g_tevraSpriteMgr->GetBatches()[1].indexCount, 0);
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 1u); // one run: both without texture
    EXPECT_EQ(draws[0].texture, nullptr);
    EXPECT_EQ(draws[0].count, 2); // triangles, drawn from memory
}

TEST_F(SpriteMgrTest, FartherEntriesFirstAndNoDepthTestForTheNearest) {
    tlInitDrawBuffers(nullptr, 0, 0);
    ASSERT_TRUE(g_tevraSpriteMgr->HasBuffers());
    // Queue order A(400), B(400), C(30, slot B), D(40, slot B), E(100).
    const struct {
        int slot;
        float depth;
    } queue[] = {{kSlotA, 400.0f}, {kSlotA, 400.0f}, {kSlotB, 30.0f}, {kSlotB, 40.0f}, {kSlotA, 100.0f}};
    for (const auto& q : queue) {
        TlSprite s = MakeSprite(q.slot, 0.0f, 0.0f, q.depth);
        ASSERT_EQ(tlDrawSprite(&s), 1);
    }
    EXPECT_EQ(tlGetSpriteCount(), 5);
    tlFlush();
    EXPECT_EQ(tlGetSpriteCount(), 0);

    const auto& batches = g_tevraSpriteMgr->GetBatches();
    ASSERT_EQ(batches.size(), 5u);
    // A, B, E, D, C: depth order; A before B, queued first at the same depth.
    const double keys[] = {400.0 / 502.0, 400.0 / 502.0, 100.0 / 502.0, 40.0 / 502.0, 30.0 / 502.0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(batches[size_t(i)].sortKey, keys[i], 1e-6) << i;
    EXPECT_GT(batches[0].sortKey, batches[1].sortKey);

    // Runs: (A, B, E) of slot A, then (D, C) of slot B; D's depth 40 is <= 50.2, so the second
    // run and everything after it is drawn without the depth test.
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].kind, "indexed");
    EXPECT_EQ(draws[0].first, 0);
    EXPECT_EQ(draws[0].count, 18);
    EXPECT_EQ(draws[0].texture, g_tevraTextureMgr->GetSlot(kSlotA)->texture);
    EXPECT_EQ(draws[0].State(RenderState::ZEnable), 1);
    EXPECT_EQ(draws[1].first, 18);
    EXPECT_EQ(draws[1].count, 12);
    EXPECT_EQ(draws[1].texture, g_tevraTextureMgr->GetSlot(kSlotB)->texture);
    EXPECT_EQ(draws[1].State(RenderState::ZEnable), 0);
    for (const auto& d : draws) {
        EXPECT_EQ(d.vertexFormat, TEVRA_VF_SPRITE);
        EXPECT_EQ(d.State(RenderState::ZWriteEnable), 0);
        EXPECT_EQ(d.State(RenderState::ZFunc), int(CompareFunc::LessEqual));
        EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1);
        EXPECT_EQ(d.State(RenderState::SrcBlend), int(BlendFactor::SrcAlpha));
        EXPECT_EQ(d.State(RenderState::DestBlend), int(BlendFactor::InvSrcAlpha));
        EXPECT_EQ(d.State(RenderState::CullMode), 0);
        EXPECT_EQ(d.State(RenderState::Kept0), 2);
        EXPECT_EQ(d.State(RenderState::Kept1), 1);
        EXPECT_EQ(d.sampler, (SamplerState{2, 2, 2, 2, 2, 2, 0}));
    }
    EXPECT_EQ(device->State(int(RenderState::ZEnable)), 1);
    // A sprite gives the triangles (0, 1, 2) and (2, 1, 3) of its four vertices.
    const auto& idx = g_tevraSpriteMgr->GetIndices();
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
}

TEST_F(SpriteMgrTest, NearestFilteringSplitsARun) {
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 300.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    s.flags = TL_SPRITE_NEAREST;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    tlFlushSprites();
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].sampler, (SamplerState{2, 2, 2, 2, 2, 2, 0}));
    EXPECT_EQ(draws[1].sampler, (SamplerState{0, 0, 2, 2, 2, 2, 0}));
}

TEST_F(SpriteMgrTest, EveryRunDrawsWithTheSpriteProgram) {
    // Three sprites of one texture, with and without offset colours, merge into one run;
    // the polygon after them (no texture) is a run of its own. All of them draw with the
    // sprite program and its p42 says whether a texture is bound.
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 300.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    s.flags = TL_SPRITE_CORNER_COLOURS;
    for (TlColor& c : s.cornerColours) c = 0xFFFFFFFFu;
    s.cornerOffsets[2] = 0x00000100u;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    s.cornerOffsets[2] = 0xFF000000u;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    const TlPolygon2DVertex triangle[3] = {
        {0, 0, 300.0f, 0xFF00FF00u}, {10, 0, 300.0f, 0xFF00FF00u}, {0, 10, 300.0f, 0xFF00FF00u}};
    ASSERT_EQ(tlDrawPolygon2D(3, triangle), 3);
    tlFlushSprites();
    ASSERT_EQ(device->draws.size(), 2u);
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const Draw& d : draws) EXPECT_EQ(d.vertexFormat, TEVRA_VF_SPRITE);
    EXPECT_EQ(draws[0].count, 6); // three sprites of two triangles
    EXPECT_EQ(draws[1].count, 1);
    EXPECT_NE(draws[0].texture, nullptr);
    EXPECT_EQ(draws[1].texture, nullptr);
    EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_UI);
    EXPECT_EQ(render->GetPixelConstant(TEVRA_P_TEXTURE_PRESENT).x, 0.0f);
}

TEST_F(SpriteMgrTest, WithoutGpuBuffersTheTrianglesAreDrawnFromMemory) {
    ASSERT_FALSE(g_tevraSpriteMgr->HasBuffers());
    TlSprite s = MakeSprite(kSlotA, 10.0f, 20.0f, 300.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    tlFlushSprites();
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, "user");
    EXPECT_EQ(draws[0].primitiveType, int(PrimitiveType::TriangleList));
    EXPECT_EQ(draws[0].count, 2);
    const auto v = draws[0].As<TevraSpriteGpuVertex>();
    ASSERT_EQ(v.size(), 6u);
    const float xs[6] = {10, 10, 30, 30, 10, 30};
    const float ys[6] = {20, 30, 20, 20, 30, 30};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, ys[i]) << i;
    }
}

TEST_F(SpriteMgrTest, AFailedBufferLockDropsTheFramesDrawing) {
    tlInitDrawBuffers(nullptr, 0, 0);
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 300.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    device->failLocks = true;
    tlFlushSprites();
    EXPECT_TRUE(SpriteDraws().empty());
    EXPECT_EQ(tlGetSpriteCount(), 0);
    device->failLocks = false;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    tlFlushSprites();
    EXPECT_EQ(SpriteDraws().size(), 1u);
}

TEST_F(SpriteMgrTest, SlotsWithoutATextureQueueNothing) {
    for (int slot : {-1, -100000, 7 /* empty */, kTevraTextureSlots, kTevraTextureSlots + 5, INT32_MAX}) {
        TlSprite s = MakeSprite(slot, 0.0f, 0.0f, 10.0f);
        EXPECT_EQ(tlDrawSprite(&s), 0) << slot;
    }
    EXPECT_EQ(tlDrawSprite(nullptr), 0);
    EXPECT_EQ(tlGetSpriteCount(), 0);
    // While drawing is suspended the calls answer as if queued.
    tlSetSuspend(1);
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 10.0f);
    EXPECT_EQ(tlDrawSprite(&s), 1);
    const TlPolygon2DVertex tri[3] = {};
    EXPECT_EQ(tlDrawPolygon2D(3, tri), 3);
    tlSetSuspend(0);
    EXPECT_EQ(tlGetSpriteCount(), 0);
}

// The queue's entries point at their first staging record; the records follow one another in
// the preallocated staging, every vertex carrying its entry's fields, and stay where they are
// while the frame queues more. A clear starts the staging over.
TEST_F(SpriteMgrTest, EntriesPointIntoOneStagingOfFullRecords) {
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 300.0f);
    s.flags = TL_SPRITE_NEAREST;
    ASSERT_EQ(tlDrawSprite(&s), 1);
    const TlPolygon2DVertex tri[3] = {{0, 0, 20, 0xFF0000FFu}, {0, 10, 20, 0xFF00FF00u}, {10, 0, 20, 0xFFFF0000u}};
    ASSERT_EQ(tlDrawPolygon2D(3, tri), 3);
    const TevraSpriteVertex* first = g_tevraSpriteMgr->GetEntry(0);
    const TevraSpriteVertex* second = g_tevraSpriteMgr->GetEntry(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first + 4);
    EXPECT_EQ(g_tevraSpriteMgr->GetVertexCount(), 7);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].textureSlot, kSlotA) << i;
        EXPECT_EQ(first[i].vertexCount, 4) << i;
        EXPECT_EQ(first[i].flags, TL_SPRITE_NEAREST) << i;
        EXPECT_EQ(first[i].sortKey, first[0].sortKey) << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(second[i].textureSlot, -1) << i;
        EXPECT_EQ(second[i].vertexCount, 3) << i;
        EXPECT_EQ(second[i].sortKey, second[0].sortKey) << i;
    }
    for (int i = 0; i < 50; ++i) ASSERT_EQ(tlDrawSprite(&s), 1);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntry(0), first);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntry(51), first + 7 + 49 * 4);
    tlClearSprites(0, 0);
    ASSERT_EQ(tlDrawPolygon2D(3, tri), 3);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntry(0), first);
}

TEST_F(SpriteMgrTest, TheQueueHoldsTwelveHundredEntriesAFrame) {
    TlSprite s = MakeSprite(kSlotA, 0.0f, 0.0f, 10.0f);
    for (int i = 0; i < TevraSpriteMgr::kMaxSprites; ++i) ASSERT_EQ(tlDrawSprite(&s), 1) << i;
    EXPECT_EQ(tlDrawSprite(&s), 0);
    tlClearSprites(0, 0);
    EXPECT_EQ(tlGetSpriteCount(), 0);
    // Polygons count against the 4800 vertices and the 7200 indices of the buffers.
    std::vector<TlPolygon2DVertex> big(4801);
    EXPECT_EQ(tlDrawPolygon2D(4801, big.data()), 0);
    EXPECT_EQ(tlDrawPolygon2D(2402, big.data()), 2402); // 7200 indices
    EXPECT_EQ(tlDrawPolygon2D(3, big.data()), 0);       // no index left
    EXPECT_EQ(tlDrawPolygon2D(2, big.data()), 2);       // needs none
    tlInitDrawBuffers(nullptr, 0, 0);
    tlFlushSprites();
    const auto draws = SpriteDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 7200);
}

class SpriteScaleTest : public SpriteMgrTest {
protected:
    void SetUp() override {
        StartManager(1280, 960);
        PutSlot(kSlotA, 20, 10);
    }
};

TEST_F(SpriteScaleTest, DesignSpaceIsScaledToTheDevice) {
    EXPECT_FLOAT_EQ(g_tevraSpriteMgr->GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(g_tevraSpriteMgr->GetScaleY(), 2.0f);
    TlSprite s = MakeSprite(kSlotA, 320.0f, 240.0f, 10.0f);
    ASSERT_EQ(tlDrawSprite(&s), 1);
    EXPECT_FLOAT_EQ(Last()[0].x, 640.0f);
    EXPECT_FLOAT_EQ(Last()[0].y, 480.0f);
    EXPECT_FLOAT_EQ(Last()[3].x, 680.0f);
    EXPECT_FLOAT_EQ(Last()[3].y, 500.0f);
    const TlPolygon2DVertex tri[3] = {{320, 240, 1, 0}, {0, 0, 1, 0}, {640, 480, 1, 0}};
    ASSERT_EQ(tlDrawPolygon2D(3, tri), 3);
    EXPECT_FLOAT_EQ(Last()[2].x, 1280.0f);
    EXPECT_FLOAT_EQ(Last()[2].y, 960.0f);
}

} // namespace
