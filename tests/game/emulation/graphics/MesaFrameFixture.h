#pragma once
// The graphics layer on real Mesa: the emulated memory, the manager with its render front
// end on a 64 x 64 headless screen, the nine shader passes and the system parameters, as
// every frame test starts from; pixels read back in engine coordinates.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/support/HeadlessGL.h"

namespace gfxtest {

// A new manager with its render front end on the headless screen, the nine shader passes
// and the system parameters, on an initialised library. firstFrameShown false sends the
// first frame through the scene texture; true draws straight to the screen (whose
// framebuffer has the stencil the shadows need).
inline void OpenMesaRender(zvt::HeadlessGL& gl, int width, int height, bool firstFrameShown, TevraManager*& manager,
                           TevraRenderImpl*& render) {
    ASSERT_TRUE(gl.Init(width, height)) << gl.Error();
    g_tevraFirstFrameShown = firstFrameShown;
    manager = tlCreateManager(nullptr);
    render = manager->GetRender();
    render->SetDirectScreenMatrix(1);
    render->CreateDevice(gl.Layer().get(), width, height);
    ASSERT_NE(render->GetDevice(), nullptr);
    render->LoadShaders(kPassTable, ShaderFolder().c_str(), 9);
    TlSystemParams params{};
    params.words[1] = 1;
    tlSetSystemParams(&params);
}

class MesaFrameFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    // The library and the render on the 64 x 64 screen (firstFrameShown: see OpenMesaRender).
    void StartFrame(bool firstFrameShown) {
        tlInitLibraryHX();
        TevraManager* manager = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenMesaRender(gl, kSize, kSize, firstFrameShown, manager, render));
        ASSERT_GL_OK();
    }
    // A frame straight to the screen with the sprite draw buffers and the shadows ready.
    void StartDrawFrame() {
        ASSERT_NO_FATAL_FAILURE(StartFrame(true));
        tlInitDrawBuffers(nullptr, 0, 0);
        tlInitShadow(128);
    }
    // StartDrawFrame with the model matrix stack selected and no model clipping, as sprites
    // and layers are drawn.
    void StartSpriteFrame() {
        ASSERT_NO_FATAL_FAILURE(StartDrawFrame());
        tlSetModelClipping(0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
    }
    void TearDown() override {
        tlShutdownLibrary();
        EXPECT_GL_OK();
    }

    // One frame on a grey background: what draw queues, flushed and presented.
    template <typename Draw>
    void DrawOnGrey(Draw draw) {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        draw();
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
    }

    // Engine coordinates (origin top-left) as 0xRRGGBB00.
    uint32_t ScreenPixel(int x, int y) const { return gl.PixelAt(x, kSize - 1 - y) & 0xFFFFFF00u; }

    zvt::HeadlessGL gl;
    TevraRenderImpl* render = nullptr;
};

} // namespace gfxtest
