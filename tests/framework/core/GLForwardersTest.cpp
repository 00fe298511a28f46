// The exported OpenGL ES forwarders: the table read back against the export order, and
// calls through the forwarders on real Mesa contexts (OpenGL ES 2 as the game runs it, and
// an OpenGL ES 1.1 context for the fixed-function rows), with pixels read back.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/core/GLForwarders.h"
#include "tests/support/HeadlessGL.h"

namespace {

using WyxExtension::kGLForwarderCount;
using WyxExtension::kGLForwarderTable;

// The order of the table is what is pinned here. The sampled rows sit mostly at the edges of
// groups, so a row added or dropped in between shifts a later sample and fails by name.
TEST(GLForwarderTable, HoldsTheExportTableInOrder) {
    // Fatal on purpose: the samples below index up to row 193.
    ASSERT_EQ(kGLForwarderCount, 194u);
    struct Row {
        size_t index;
        const char* name;
        bool linked;
    };
    const Row rows[] = {
        {0, "glAlphaFunc", true},
        {38, "glTranslatef", true},    // last floating-point row
        {39, "glActiveTexture", true}, // first of the rest of the common profile
        {89, "glGetString", true},
        {135, "glTexImage2D", true},
        {143, "glViewport", true}, // last core row
        {144, "glCurrentPaletteMatrixOES", false},
        {148, "glPointSizePointerOES", true}, // the one extension the ES 1 library exports
        {161, "glBindRenderbufferOES", false},
        {181, "glIsVertexArrayOES", false},
        {182, "glCopyTextureLevelsAPPLE", false},
        {184, "glResolveMultisampleFramebufferAPPLE", false},
        {185, "glLabelObjectEXT", false},
        {193, "glTexStorage2DEXT", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(kGLForwarderTable[r.index].glName, r.name);
        EXPECT_EQ(kGLForwarderTable[r.index].linked, r.linked);
    }

    // A set drops duplicates, so it reaches 194 names only if all of them differ.
    std::set<std::string> names;
    size_t linked = 0;
    for (size_t i = 0; i < kGLForwarderCount; ++i) {
        const auto& e = kGLForwarderTable[i];
        names.insert(e.glName);
        EXPECT_EQ(std::string(e.exported), std::string("__wyx_c_gles_func_") + e.glName);
        // Rows that are not linked need a function too, so callers find an entry point for each
        // export.
        EXPECT_NE(e.function, nullptr);
        if (e.linked) ++linked;
    }
    EXPECT_EQ(names.size(), 194u) << "a function is listed twice";
    // Rows 0 to 143 make 144 core functions, and glPointSizePointerOES at row 148 is the one more.
    EXPECT_EQ(linked, 145u);
}

// ---- OpenGL ES 2, the context the game runs ------------------------------------------------

class GLForwarderES2Test : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a context.
    void SetUp() override { ASSERT_TRUE(gl.Init(16, 8)) << gl.Error(); }
    zvt::HeadlessGL gl;
};

TEST_F(GLForwarderES2Test, ClearAndReadBackThroughForwarders) {
    __wyx_c_gles_func_glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    __wyx_c_gles_func_glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box confines the second clear to x 0 to 3 and y 0 to 1. Pixel (1, 1) therefore
    // turns red while (10, 5) keeps the green of the first clear.
    __wyx_c_gles_func_glEnable(GL_SCISSOR_TEST);
    EXPECT_EQ(__wyx_c_gles_func_glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    __wyx_c_gles_func_glScissor(0, 0, 4, 2);
    __wyx_c_gles_func_glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    __wyx_c_gles_func_glClear(GL_COLOR_BUFFER_BIT);
    __wyx_c_gles_func_glDisable(GL_SCISSOR_TEST);

    std::array<uint8_t, 4> inside{}, outside{};
    __wyx_c_gles_func_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    __wyx_c_gles_func_glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside.data());
    __wyx_c_gles_func_glReadPixels(10, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside.data());
    EXPECT_EQ(inside, (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(outside, (std::array<uint8_t, 4>{0, 255, 0, 255}));
    // The last column and row inside the box, read by the fixture instead of a forwarder. It shows
    // that both work on the same buffer.
    EXPECT_EQ(gl.PixelAt(3, 1), 0xff0000ffu);

    GLint viewport[4] = {};
    // No viewport is set in this test, so the size is the one left by Init(16, 8). Elements 2 and
    // 3 are width and height.
    __wyx_c_gles_func_glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    EXPECT_NE(std::strstr(reinterpret_cast<const char*>(__wyx_c_gles_func_glGetString(GL_VERSION)), "OpenGL ES"),
              nullptr);
    EXPECT_GL_OK();
}

TEST_F(GLForwarderES2Test, ErrorsPassBothWays) {
    // Starts from a clear error state, so that the errors below can only come from the calls made
    // here.
    EXPECT_EQ(__wyx_c_gles_func_glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Raised through a forwarder and read directly. Reading an error also clears it, so the second
    // read shows that it was recorded once.
    __wyx_c_gles_func_glEnable(0x1234); // not a capability
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The other direction: raised by a direct call, read and cleared through the forwarder.
    glBindTexture(0x1234, 0);
    EXPECT_EQ(__wyx_c_gles_func_glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(__wyx_c_gles_func_glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A fixed-function row reaches the real entry point, which this OpenGL ES 2 context
    // refuses as an operation it does not have.
    __wyx_c_gles_func_glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
}

// Reads level 0 of a texture through a framebuffer object made with the OES rows.
std::vector<uint8_t> ReadTexture(GLuint texture, int w, int h) {
    GLuint fbo = 0;
    __wyx_c_gles_func_glGenFramebuffersOES(1, &fbo);
    __wyx_c_gles_func_glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo);
    // Attaching level 0 needs no mipmaps or filter settings, which sampling the texture in a
    // shader would.
    __wyx_c_gles_func_glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture,
                                                0);
    // The filler makes a failed read recognisable: if the framebuffer is incomplete, the caller
    // gets 0xcd bytes back instead of pixels.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0xcd);
    if (__wyx_c_gles_func_glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES)
        __wyx_c_gles_func_glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Deleting the bound framebuffer resets the binding to 0, so whatever the caller had bound
    // before is not restored.
    __wyx_c_gles_func_glDeleteFramebuffersOES(1, &fbo);
    return px;
}

TEST_F(GLForwarderES2Test, TexImage2DUploadsWhatTheDirectCallUploads) {
    const int w = 3, h = 2; // rows of 12 bytes: no padding at alignment 4
    std::vector<uint8_t> pixels(w * h * 4);
    // 37 is odd, so the 24 bytes modulo 256 all differ (11, 48, 85, ...). Swapped channels, pixels
    // or rows would show up in the comparison.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);

    GLuint tex[2] = {};
    __wyx_c_gles_func_glGenTextures(2, tex);
    // glGenTextures only reserves names; the texture object comes into being at its first bind.
    EXPECT_EQ(__wyx_c_gles_func_glIsTexture(tex[0]), GL_FALSE); // named, not yet bound
    __wyx_c_gles_func_glBindTexture(GL_TEXTURE_2D, tex[0]);
    __wyx_c_gles_func_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(__wyx_c_gles_func_glIsTexture(tex[0]), GL_TRUE);
    ASSERT_GL_OK();

    const std::vector<uint8_t> viaForwarder = ReadTexture(tex[0], w, h);
    EXPECT_EQ(viaForwarder, ReadTexture(tex[1], w, h));
    // Needed besides the comparison above, since two failed reads would also equal each other.
    EXPECT_EQ(viaForwarder, pixels);

    // The ninth argument of the sub-image row reaches GL as well.
    const uint8_t patch[4] = {1, 2, 3, 4};
    // The direct upload left tex[1] bound, and ReadTexture binds no texture. Without this call the
    // patch would land in the wrong one.
    __wyx_c_gles_func_glBindTexture(GL_TEXTURE_2D, tex[0]);
    __wyx_c_gles_func_glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, patch);
    const std::vector<uint8_t> patched = ReadTexture(tex[0], w, h);
    // Pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20, so the patch is the last four of the 24
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(patched.begin() + 20, patched.end()), std::vector<uint8_t>(patch, patch + 4));

    __wyx_c_gles_func_glDeleteTextures(2, tex);
    gl.Bind();
    EXPECT_GL_OK();
}

// ---- OpenGL ES 1.1, for the fixed-function rows -----------------------------------------

// A surfaceless OpenGL ES 1.1 context on the process's EGL display, current for the test;
// the platform stand-in offers only OpenGL ES 2.
class ES1Context {
public:
    // Returns false at the first step the EGL cannot do, and the test then skips instead of
    // failing.
    bool Init() {
        // An extension function has to be looked up at run time, and the lookup may give null.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return false;
        dpy_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // Initialising a display that is already initialised has no further effect, so sharing it
        // is fine. The bound API decides what kind of context eglCreateContext makes.
        if (dpy_ == EGL_NO_DISPLAY || !eglInitialize(dpy_, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
            return false;
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint n = 0;
        // This call succeeds even when no config matches and reports n = 0. The context is then
        // created without a config.
        if (!eglChooseConfig(dpy_, attrs, &config, 1, &n)) return false;
        const EGLint ctxAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        ctx_ = eglCreateContext(dpy_, n > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttrs);
        // Current without any surface, so there is no default framebuffer to draw to and the test
        // has to bring its own.
        return ctx_ != EGL_NO_CONTEXT && eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx_);
    }
    ~ES1Context() {
        // The display is shared with the platform's contexts and stays initialised.
        if (ctx_ == EGL_NO_CONTEXT) return;
        // A context that is still current is only marked for deletion, so it is released before
        // being destroyed.
        eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(dpy_, ctx_);
        eglReleaseThread();
    }

private:
    EGLDisplay dpy_ = EGL_NO_DISPLAY;
    // Keeps this value until creation succeeds, which lets the destructor run after an Init that
    // gave up early.
    EGLContext ctx_ = EGL_NO_CONTEXT;
};

TEST(GLForwarderES1Test, FixedFunctionDrawingThroughForwarders) {
    ES1Context context;
    if (!context.Init()) GTEST_SKIP() << "no OpenGL ES 1.1 context on this EGL";
    ASSERT_NE(std::strstr(reinterpret_cast<const char*>(__wyx_c_gles_func_glGetString(GL_VERSION)), "ES-CM 1.1"),
              nullptr);

    const int w = 8, h = 4;
    GLuint fbo = 0, rb = 0;
    // This framebuffer with its renderbuffer is the drawing target, as the context has no surface.
    __wyx_c_gles_func_glGenFramebuffersOES(1, &fbo);
    __wyx_c_gles_func_glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo);
    __wyx_c_gles_func_glGenRenderbuffersOES(1, &rb);
    __wyx_c_gles_func_glBindRenderbufferOES(GL_RENDERBUFFER_OES, rb);
    __wyx_c_gles_func_glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, w, h);
    __wyx_c_gles_func_glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                                   rb);
    ASSERT_EQ(__wyx_c_gles_func_glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    EXPECT_EQ(__wyx_c_gles_func_glIsRenderbufferOES(rb), GL_TRUE);
    GLint width = 0;
    __wyx_c_gles_func_glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    EXPECT_EQ(width, w);

    __wyx_c_gles_func_glViewport(0, 0, w, h);
    // The format is 16.16, so 0x10000 is 65536 / 65536 = 1.0, here for blue and alpha.
    __wyx_c_gles_func_glClearColorx(0, 0, 0x10000, 0x10000); // fixed point: blue
    __wyx_c_gles_func_glClear(GL_COLOR_BUFFER_BIT);

    // The left half in yellow through the fixed-function pipeline.
    __wyx_c_gles_func_glMatrixMode(GL_PROJECTION);
    __wyx_c_gles_func_glLoadIdentity();
    // One unit equals one pixel with this projection, so the quad's coordinates can be read as
    // pixel positions.
    __wyx_c_gles_func_glOrthof(0, static_cast<GLfloat>(w), 0, static_cast<GLfloat>(h), -1, 1);
    __wyx_c_gles_func_glMatrixMode(GL_MODELVIEW);
    __wyx_c_gles_func_glLoadIdentity();
    // The translation serves only the matrix check. The push and pop keep it from shifting the
    // quad drawn afterwards.
    __wyx_c_gles_func_glPushMatrix();
    __wyx_c_gles_func_glTranslatef(2, 3, 0);
    GLfloat modelview[16] = {};
    __wyx_c_gles_func_glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Matrices are stored by column, so the translation is in elements 12 and 13.
    EXPECT_EQ(modelview[12], 2.0f);
    EXPECT_EQ(modelview[13], 3.0f);
    __wyx_c_gles_func_glPopMatrix();
    const GLfloat quad[] = {0, 0, 4, 0, 0, 4, 4, 4};
    __wyx_c_gles_func_glColor4f(1, 1, 0, 1);
    __wyx_c_gles_func_glEnableClientState(GL_VERTEX_ARRAY);
    // With no buffer object bound, GL reads the array from client memory at the draw call, so quad
    // must still be alive then.
    __wyx_c_gles_func_glVertexPointer(2, GL_FLOAT, 0, quad);
    __wyx_c_gles_func_glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    __wyx_c_gles_func_glDisableClientState(GL_VERTEX_ARRAY);
    __wyx_c_gles_func_glFinish();
    // An error stays recorded until it is read, so this one check covers the calls since the
    // context was made.
    EXPECT_EQ(__wyx_c_gles_func_glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<uint8_t> px(w * h * 4);
    __wyx_c_gles_func_glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Rows run from the bottom up: (4, 0) begins at byte (0 * 8 + 4) * 4 = 16.
    auto at = [&](int x, int y) {
        return std::array<uint8_t, 4>{px[(y * w + x) * 4], px[(y * w + x) * 4 + 1], px[(y * w + x) * 4 + 2],
                                      px[(y * w + x) * 4 + 3]};
    };
    EXPECT_EQ(at(1, 1), (std::array<uint8_t, 4>{255, 255, 0, 255}));
    // Coverage goes by pixel centres: 3.5 lies left of the quad's edge at x = 4, while 4.5 in the
    // next check lies beyond it.
    EXPECT_EQ(at(3, 3), (std::array<uint8_t, 4>{255, 255, 0, 255}));
    EXPECT_EQ(at(4, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(7, 3), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    __wyx_c_gles_func_glDeleteFramebuffersOES(1, &fbo);
    __wyx_c_gles_func_glDeleteRenderbuffersOES(1, &rb);
    // Once deleted, the name no longer denotes a framebuffer.
    EXPECT_EQ(__wyx_c_gles_func_glIsFramebufferOES(fbo), GL_FALSE);
}

} // namespace
