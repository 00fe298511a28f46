// A lit, textured console model drawn by the flush on real Mesa: the model image and its
// texture come out of the emulated memory, the light and colour are set through the tl
// entry points, and the picture is read back pixel by pixel.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"
#include "tests/support/HeadlessGL.h"

using gfxtest::ConsoleMemory;
using gfxtest::ImageMaterial;
using gfxtest::ImageVertex;
using gfxtest::ModelImage;

namespace {

using gfxtest::Near;

constexpr TlConsoleAddress kFrameModel = 0x0C400000u;
constexpr TlConsoleAddress kFrameTexData = 0x0C500000u;
constexpr int kSlot = 7;

class ModelFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartFrame(true); // straight to the screen
        if (HasFatalFailure()) return;
        tlInitMatrix(nullptr, 0);

        // Red, green / blue, white; opaque ARGB4444, rows top first.
        ConsoleMemory::Put16(kFrameTexData, {0xFF00, 0xF0F0, 0xF00F, 0xFFFF});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = kFrameTexData;
        tlDispStripLoadTexture(kSlot, &d);
        ASSERT_NE(g_tevraTextureSlots[kSlot].texture, nullptr);

        // A lit quad filling clip space, facing +z, one modulate material on the texture.
        ImageMaterial m;
        m.texture = kSlot;
        m.kind = 1;
        m.shading = 1;
        m.addressU = m.addressV = 2;
        m.rgb[0] = 1.0f;
        m.rgb[1] = 0.5f;
        m.rgb[2] = 0.0f;
        m.colourFactor = 0.25f; // the ambient share of the colour
        m.sphere[3] = 2.0f;
        ModelImage image(0, 0, 0, 2);
        image.Material(m);
        auto vertex = [](float x, float y, float u, float v) {
            ImageVertex p;
            p.x = x;
            p.y = y;
            p.z = 0.5f;
            p.u = u;
            p.v = v;
            return p;
        };
        image.Strip(0, {vertex(-1, 1, 0, 0), vertex(1, 1, 1, 0), vertex(-1, -1, 0, 1), vertex(1, -1, 1, 1)});
        ModelImage::Place(kFrameModel, image.Finish());
        ASSERT_GL_OK();
    }
};

TEST_F(ModelFrameTest, LitTexturedModel) {
    struct Case {
        const char* name;
        float intensity;
        TlVector direction;
        float lambert; // max(n . -direction, 0) with n = (0, 0, 1)
    };
    const Case cases[] = {
        {"light from the eye", 1.0f, {0, 0, -1}, 1.0f},
        {"half intensity", 0.5f, {0, 0, -1}, 1.0f},
        {"light at an angle", 1.0f, {0.0f, -0.6f, -0.8f}, 0.8f},
        {"light from the side: ambient only", 1.0f, {1, 0, 0}, 0.0f},
        {"light from behind: ambient only", 1.0f, {0, 0, 1}, 0.0f},
    };
    const float texels[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const float colour[3] = {1.0f, 0.5f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tlSetColor(1.0f, 1.0f, 1.0f);
        tlSetLightIntensity(c.intensity);
        tlSetLightDirection(&c.direction);
        tlSetModelClipping(0);
        render->BeginFrame();
        render->GetDevice()->Clear(3, 0xFF404040u, 1.0f, 0);
        tlDrawModel(kFrameModel, 1);
        EXPECT_EQ(tlGetModelCount(), 1);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();

        // Near the corners, where the clamped, filtered texture gives one texel alone.
        const int at[4][2] = {{4, 4}, {59, 4}, {4, 59}, {59, 59}};
        for (int q = 0; q < 4; ++q) {
            uint32_t want = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const float lit = std::min(1.0f, colour[ch] * (c.intensity * c.lambert + 0.25f));
                const auto v = uint32_t(std::lround(255.0f * texels[q][ch] * lit));
                want |= v << (24 - 8 * ch);
            }
            const uint32_t got = ScreenPixel(at[q][0], at[q][1]);
            EXPECT_TRUE(Near(got, want, 3)) << "quadrant " << q << ": 0x" << std::hex << got << " want 0x" << want;
        }
    }
}

} // namespace
