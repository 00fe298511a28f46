// GL code outside the game's render device, reaching OpenGL through the framework's
// exported forwarders, finds OpenGL as the device was asked to leave it: a depth and stencil
// clear the device still keeps back is done first, and the depth test is on when asked.
#include <GLES2/gl2.h>

#include "framework/core/GLForwarders.h"
#include "tests/game/engine/rendercore/GLDeviceFixture.h"

namespace {

using namespace rendertest;

TEST_F(GLDeviceTest, ForeignGLThroughTheForwardersSeesTheDevicesClearAndDepthTest) {
    ASSERT_NO_FATAL_FAILURE(UseShaders(kColorVS, kConstantPS));
    device->SetRenderState(RenderState::CullMode, 0);
    // The stencil holds 0 everywhere, then the device is asked to clear it to 0x5A and the
    // depth to its far value, with the depth test on for draws that pass everywhere.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::ZFunc, 7); // always
    device->Clear(1 | 2 | 4, 0xFF000000u, 1.0f, 0x5A);
    const float whole[4] = {1, 1, 0, 0}, black[4] = {0, 0, 0, 1};
    device->SetShaderConstantVector(0, 0, whole);
    device->SetShaderConstantVector(1, 0, black);
    device->DrawPrimitiveUP(device->GetInputLayout(kPosElements, 2), PrimitiveType::TriangleStrip, 2, kQuad);
    device->FlushBatch();

    // Foreign code asks OpenGL through the forwarders, then draws where the stencil is 0x5A.
    EXPECT_EQ(__wyx_c_gles_func_glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    __wyx_c_gles_func_glEnable(GL_STENCIL_TEST);
    __wyx_c_gles_func_glStencilFunc(GL_EQUAL, 0x5A, 0xFF);
    __wyx_c_gles_func_glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const float red[4] = {1, 0, 0, 1};
    device->SetShaderConstantVector(1, 0, red);
    device->DrawPrimitiveUP(device->GetInputLayout(kPosElements, 2), PrimitiveType::TriangleStrip, 2, kQuad);
    device->Present();
    __wyx_c_gles_func_glDisable(GL_STENCIL_TEST);

    // The whole screen passed the stencil test: the clear was there before the foreign code.
    EXPECT_EQ(ScreenPixel(1, 1), Rgba(255, 0, 0));
    EXPECT_EQ(ScreenPixel(kWidth / 2, kHeight / 2), Rgba(255, 0, 0));
    EXPECT_EQ(ScreenPixel(kWidth - 2, kHeight - 2), Rgba(255, 0, 0));
    EXPECT_GL_OK();
}

} // namespace
