// The whole frame's pass order through tlFlush on a recording device: opaque models, the
// shadow volumes with their darkening quad, the line strips, the translucent models, and
// the sprites last; and a flush with nothing queued draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"

using layertest::Addr;
using layertest::ConsoleWriter;

namespace {

constexpr TlConsoleAddress kModel = 0x0C700000u;
constexpr TlConsoleAddress kShadow = 0x0C710000u;
constexpr TlConsoleAddress kLines = 0x0C720000u;
constexpr int kSpriteSlot = 9;

// One untextured material with one three-vertex strip; the same bytes serve as a shadow
// model when the vertices carry the inline mark.
void PutTriangleModel(TlConsoleAddress at, bool marked) {
    ConsoleWriter w(at);
    w.I32(0).U32(0).F32(0).F32(0).F32(0).F32(100.0f);
    w.U32(0x80000000u).U32(0).U32(0).U32(0).F32(0).F32(0).F32(0).F32(100.0f);
    w.I32(-1).U32(1).F32(0.25f).F32(1.0f).F32(1).F32(1).F32(1).U32(0).F32(0).F32(0).F32(0).I32(8 + 3 * 32);
    w.U32(0x10002u).I32(3);
    const float xs[3] = {0.0f, 0.0f, 1.0f}, ys[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        float x = xs[i];
        if (marked) {
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            bits |= 1u;
            std::memcpy(&x, &bits, 4);
        }
        w.F32(x).F32(ys[i]).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);
    }
    w.I32(0);
}

using FlushOrderTest = layertest::LayerFixture;

// The passes of the recorded draws, consecutive repeats folded.
std::vector<std::string> Passes(const std::vector<layertest::Draw>& draws) {
    std::vector<std::string> out;
    for (const auto& d : draws) {
        std::string name;
        switch (d.vertexFormat) {
        case TEVRA_VF_MODEL:
            name = d.State(Quelm::RenderCore::RenderState::AlphaBlendEnable) ? "translucent" : "opaque";
            break;
        case TEVRA_VF_SHADOW: name = "shadow"; break;
        case TEVRA_VF_LINE: name = "lines"; break;
        case TEVRA_VF_SPRITE: name = "sprites"; break;
        default: name = std::to_string(d.vertexFormat); break;
        }
        if (out.empty() || out.back() != name) out.push_back(name);
    }
    return out;
}

TEST_F(FlushOrderTest, ModelsShadowsLinesTranslucentModelsThenSprites) {
    tlInitDrawBuffers(nullptr, 0, 0);
    tlInitShadow(100);
    tlSetModelClipping(0);
    PutTriangleModel(kModel, false);
    PutTriangleModel(kShadow, true);
    ConsoleWriter(kLines).I32(1).U32(0xFFFFFFFFu).Zeros(3).F32(1.0f).Zeros(2).I32(0);
    TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(kSpriteSlot);
    slot->texture = new Quelm::RenderCore::Texture();
    slot->width = slot->height = 4;
    TlSprite sprite{};
    sprite.textureSlot = kSpriteSlot;
    sprite.scaleX = sprite.scaleY = 1.0f;
    sprite.depth = 200.0f;
    sprite.alpha = 1.0f;

    // Queued in the opposite order of their drawing.
    ASSERT_EQ(tlDrawSprite(&sprite), 1);
    tlDrawModelAlpha(Addr(kModel), 0.5f);
    ASSERT_EQ(tlDrawLineStrips(gfxtest::ConsoleMemory::At(kLines)), 1);
    tlDrawShadow(Addr(kShadow), 0, 1);
    tlDrawModel(Addr(kModel), 1);
    tlFlush();

    EXPECT_EQ(Passes(device->draws), (std::vector<std::string>{"opaque", "shadow", "lines", "translucent", "sprites"}));
    // The shadow pass: two stencil draws and the quad.
    EXPECT_EQ(device->DrawsOf(TEVRA_PROG_SHADOW).size(), 3u);
    EXPECT_EQ(tlGetModelCount(), 0);
    EXPECT_EQ(tlGetSpriteCount(), 0);
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());

    // The next frame starts empty.
    device->draws.clear();
    tlFlush();
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(FlushOrderTest, ReleasingTheModelsDropsTheQueuedVolumes) {
    tlInitShadow(100);
    tlSetModelClipping(0);
    PutTriangleModel(kShadow, true);
    tlDrawShadow(Addr(kShadow), 0, 1);
    ASSERT_EQ(g_tevraShadowMgr->GetVolumes().size(), 1u);
    tlReleaseModels();
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());
    EXPECT_TRUE(g_tevraShadowMgr->GetStaging().empty());
}

} // namespace
