// GL code outside the game's render device, reaching OpenGL through the framework's
// exported forwarders, finds OpenGL as the device was asked to leave it: a depth and stencil
// clear the device still keeps back is done first, and the depth test is on when asked.
#include <GLES2/gl2.h>

#include <thread>

#include "framework/core/GLForwarders.h"
#include "tests/game/engine/rendercore/GLDeviceFixture.h"
#include "tests/support/HeadlessGL.h"

namespace {

using namespace rendertest;

// The device keeps back a depth and stencil clear and its depth test until foreign code
// meets OpenGL on the device's own thread.
class ForeignGLTest : public GLDeviceTest {
protected:
    void KeepBackAClearAndTheDepthTest() {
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
    }

    // Foreign code on the device's thread asks OpenGL through the forwarders, then draws where
    // the stencil is 0x5A: the whole screen passes when the clear was there before it.
    void ExpectForeignCodeFindsTheClearAndTheDepthTest() {
        EXPECT_EQ(__wyx_c_gles_func_glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
        __wyx_c_gles_func_glEnable(GL_STENCIL_TEST);
        __wyx_c_gles_func_glStencilFunc(GL_EQUAL, 0x5A, 0xFF);
        __wyx_c_gles_func_glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        const float red[4] = {1, 0, 0, 1};
        device->SetShaderConstantVector(1, 0, red);
        device->DrawPrimitiveUP(device->GetInputLayout(kPosElements, 2), PrimitiveType::TriangleStrip, 2, kQuad);
        device->Present();
        __wyx_c_gles_func_glDisable(GL_STENCIL_TEST);

        EXPECT_EQ(ScreenPixel(1, 1), Rgba(255, 0, 0));
        EXPECT_EQ(ScreenPixel(kWidth / 2, kHeight / 2), Rgba(255, 0, 0));
        EXPECT_EQ(ScreenPixel(kWidth - 2, kHeight - 2), Rgba(255, 0, 0));
        EXPECT_GL_OK();
    }
};

TEST_F(ForeignGLTest, ThroughTheForwardersSeesTheDevicesClearAndDepthTest) {
    ASSERT_NO_FATAL_FAILURE(KeepBackAClearAndTheDepthTest());
    ExpectForeignCodeFindsTheClearAndTheDepthTest();
}

// What a host's own render thread, with a context of its own, sees of a forwarder call.
struct HostThreadSees {
    GLboolean depthTest = GL_TRUE;
    GLint scissor[4] = {-1, -1, -1, -1};
    GLint stencilClear = -1;
    uint32_t insideStencil7 = 0; // a pixel drawn where the stencil still holds 7
    GLenum error = GL_NO_ERROR;
};

HostThreadSees RunHostThread() {
    HostThreadSees sees;
    std::thread host([&sees] {
        zvt::HeadlessGL own;
        if (!own.Init(8, 8)) return;
        // The host's framebuffer holds stencil 7; its clear value and scissor box are its own.
        glClearStencil(7);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClearStencil(3);
        glScissor(1, 2, 3, 4);
        // The forwarder calls of a host that asks OpenGL about its context.
        sees.depthTest = __wyx_c_gles_func_glIsEnabled(GL_DEPTH_TEST);
        __wyx_c_gles_func_glGetIntegerv(GL_SCISSOR_BOX, sees.scissor);
        __wyx_c_gles_func_glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &sees.stencilClear);
        // Its stencil still holds 7 everywhere: a red quad drawn where it does covers it all.
        const char* vs = "attribute vec4 a_pos; void main() { gl_Position = a_pos; }";
        const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
        const GLuint program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(program, 0, "a_pos");
        glLinkProgram(program);
        glUseProgram(program);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 7, 0xFF);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_STENCIL_TEST);
        glDeleteProgram(program);
        sees.insideStencil7 = own.PixelAt(5, 5);
        sees.error = glGetError();
    });
    host.join();
    return sees;
}

TEST_F(ForeignGLTest, OnAHostThreadWithItsOwnContextLeavesTheDeviceAndThatContextAlone) {
    ASSERT_NO_FATAL_FAILURE(KeepBackAClearAndTheDepthTest());

    // The host's thread meets its own context only.
    const HostThreadSees sees = RunHostThread();
    EXPECT_EQ(sees.depthTest, GL_FALSE);
    EXPECT_EQ(sees.scissor[0], 1);
    EXPECT_EQ(sees.scissor[1], 2);
    EXPECT_EQ(sees.scissor[2], 3);
    EXPECT_EQ(sees.scissor[3], 4);
    EXPECT_EQ(sees.stencilClear, 3);
    EXPECT_EQ(sees.insideStencil7, Rgba(255, 0, 0));
    EXPECT_EQ(sees.error, GLenum(GL_NO_ERROR));

    // The device still keeps what it kept for its own thread: foreign code there finds the
    // clear done and the depth test on, exactly as without the host thread.
    ExpectForeignCodeFindsTheClearAndTheDepthTest();
}

} // namespace
