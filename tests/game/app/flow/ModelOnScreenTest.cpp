// The HUD's model at a screen position, drawn by the flush on real Mesa: a small quad placed
// at points of the 640 x 480 design space lands on those points of the picture.
#include <gtest/gtest.h>

#include "game/app/flow/TitleSequence.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"

namespace {

using gfxtest::ImageMaterial;
using gfxtest::ImageVertex;
using gfxtest::ModelImage;

constexpr TlConsoleAddress kModel = 0x0C400000u;
constexpr uint32_t kBackground = 0x40404000u;

class ModelOnScreenTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartFrame(true);
        if (HasFatalFailure()) return;
        tlInitMatrix(nullptr, 0);
        // A square of side 1 around the model's origin, facing the camera.
        ImageMaterial m;
        m.rgb[0] = m.rgb[1] = m.rgb[2] = 1.0f;
        m.sphere[3] = 2.0f;
        ModelImage image(0, 0, 0, 2);
        image.Material(m);
        auto vertex = [](float x, float y) {
            ImageVertex p;
            p.x = x;
            p.y = y;
            return p;
        };
        image.Strip(0, {vertex(-0.5f, 0.5f), vertex(0.5f, 0.5f), vertex(-0.5f, -0.5f), vertex(0.5f, -0.5f)});
        ModelImage::Place(kModel, image.Finish());
        // The logo scene's projection on a square screen.
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        tlSetPerspective(7464, 1.0f, 3.0f, 15000.0f);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlSetModelClipping(0);
        tlSetLightIntensity(1.0f);
        const TlVector fromEye{0, 0, -1};
        tlSetLightDirection(&fromEye);
    }

    void DrawAt(float x, float y, float scale) {
        render->BeginFrame();
        render->GetDevice()->Clear(3, 0xFF404040u, 1.0f, 0);
        draw_model_on_screen(x, y, 0, tlToHostAddress(kModel), scale);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
    }
    bool Lit(int x, int y) const { return ScreenPixel(x, y) != kBackground; }
};

TEST_F(ModelOnScreenTest, LandsOnItsDesignPosition) {
    // 240 design units are half the 64-pixel height: design (320 + 120 k, 240 + 120 j) is
    // pixel (32 + 16 k, 32 + 16 j).
    struct Case {
        float x, y;
        int px, py;
    };
    for (const Case& c : {Case{320, 240, 32, 32}, Case{440, 120, 48, 16}, Case{200, 360, 16, 48}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        DrawAt(c.x, c.y, 1.0f);
        EXPECT_TRUE(Lit(c.px, c.py));
        // Nothing a quarter of the screen away on either axis.
        EXPECT_FALSE(Lit((c.px + 32) % 64, c.py));
        EXPECT_FALSE(Lit(c.px, (c.py + 32) % 64));
    }
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1) << "the model stack is left as found";
}

TEST_F(ModelOnScreenTest, ScaleAndRotationApplyAboutTheModel) {
    // A side of 1 at 10 units is about 4 pixels; scale 4 makes it about 17.
    DrawAt(320, 240, 4.0f);
    EXPECT_TRUE(Lit(32 + 7, 32));
    DrawAt(320, 240, 1.0f);
    EXPECT_FALSE(Lit(32 + 7, 32));
    // A quarter turn about z keeps the square on its place.
    render->BeginFrame();
    render->GetDevice()->Clear(3, 0xFF404040u, 1.0f, 0);
    draw_model_on_screen(440, 120, uint64_t(0x4000) << 32, tlToHostAddress(kModel), 1.0f);
    tlFlush();
    render->EndFrame();
    EXPECT_TRUE(Lit(48, 16));
    // No model, nothing drawn.
    draw_model_on_screen(320, 240, 0, nullptr, 1.0f);
    EXPECT_EQ(tlGetModelCount(), 0);
}

} // namespace
