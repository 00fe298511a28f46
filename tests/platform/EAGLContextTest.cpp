/*
 * Runs the path from a layer to a presented frame on a real OpenGL ES 2 driver without a window. A
 * context is made current, a bound renderbuffer takes its storage from a layer, GL draws into it,
 * and PresentRenderbuffer counts the frame on the layer and passes it to the screen output or the
 * capture if one wants it. The capture and the screen output are shared by the process and the
 * current context belongs to a thread, so tests must put them back. The last test checks the PNG
 * writer and needs no GL.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>
#include <thread>

#include "platform/gl/EAGLContext.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/gl/ScreenOutput.h"
#include "platform/image/PngWriter.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/PngFile.h"

namespace {

using zvp::EAGLContext;
using zvp::EAGLLayer;
using zvp::EAGLRenderingAPI;
using zvp::ScreenCapture;

// Leaves no capture mode, captured frame or current context behind for the next test. The thread
// retains its current context, so clearing it in TearDown is what lets a context created by the
// test be freed.
class EAGLContextTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenCapture::Reset(); }
    void TearDown() override {
        ScreenCapture::Reset();
        EAGLContext::SetCurrentContext(nullptr);
    }
};

// A framebuffer, bound with its colour renderbuffer, the renderbuffer's storage taken from a
// layer of this size and colour format and attached once it is given.
struct LayerFramebuffer {
    std::shared_ptr<EAGLLayer> layer;
    GLuint fb = 0, rb = 0;
    bool stored = false;
    // The context must already be current on this thread, because the gl calls act on it. The
    // scale of 1.0 makes w and h the pixel size. The colour format is set on the layer before
    // RenderbufferStorage reads it. Both objects stay bound afterwards, so a test can draw and
    // present at once.
    LayerFramebuffer(EAGLContext& ctx, int w, int h, EAGLLayer::ColorFormat format)
        : layer(std::make_shared<EAGLLayer>(w, h, 1.0)) {
        EAGLLayer::DrawableProperties props;
        props.colorFormat = format;
        layer->SetDrawableProperties(props);
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &rb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        stored = ctx.RenderbufferStorage(GL_RENDERBUFFER, layer);
        // Without storage there is nothing to attach, so callers must check stored before they
        // draw.
        if (stored) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    }
    // Must run while the context is still current, or the deletes would miss their objects. Tests
    // declare this after the context, so it is destroyed first.
    ~LayerFramebuffer() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &rb);
    }
};

TEST_F(EAGLContextTest, ClearsTheDrawableFramebufferAndReadsTheColourBack) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(64, 32)) << gl.Error();

    // Starts at -1 so that a query that wrote nothing is not mistaken for framebuffer 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0) << "the screen must be a real framebuffer object";
    EXPECT_EQ(static_cast<GLuint>(bound), gl.Framebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    GLint type = 0, depthBits = 0, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);

    // The parameter queries below read whichever renderbuffer is bound, so the colour one is bound
    // first.
    glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
    GLint w = 0, h = 0, fmt = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &fmt);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(fmt, GL_RGBA8_OES);

    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The scissor box limits glClear to an 8 by 4 corner, which gives the image a different colour
    // at the bottom than at the top. An upside-down read would then show.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4); // bottom-left corner in GL coordinates
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // Colours are packed with red in the highest byte and alpha in the lowest, so 0x00ff00ff is
    // opaque green and 0xff00ffff opaque magenta. PixelAt counts rows from the bottom as GL does,
    // while the image counts them from the top.
    EXPECT_EQ(gl.PixelAt(0, 0), 0x00ff00ffu);
    EXPECT_EQ(gl.PixelAt(63, 31), 0xff00ffffu);
    zvp::RgbaImage img = gl.ReadImage();
    ASSERT_TRUE(img.Valid());
    EXPECT_EQ(img.At(0, 31), 0x00ff00ffu) << "the GL bottom row is the image's last row";
    EXPECT_EQ(img.At(0, 0), 0xff00ffffu);
    EXPECT_GL_OK();
}

TEST_F(EAGLContextTest, PresentReadsBackOnlyWhenAskedAndKeepsBindingsAndErrors) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(16, 8)) << gl.Error();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 7, 16, 1); // top row in GL coordinates
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
    // The capture mode is still off here, so this present must only raise the layer's frame count
    // and store no frame.
    ASSERT_TRUE(gl.Context()->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_FALSE(ScreenCapture::HasFrame());
    EXPECT_EQ(gl.Layer()->PresentedFrames(), 1u);

    // A pending application error survives the present; the bindings too.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    // The error is raised before the present so that it is pending while the capture makes its own
    // GL calls.
    glEnable(0x1234); // GL_INVALID_ENUM
    GLuint other = 0;
    // This framebuffer has no attachments, so pixels cannot be read through it. The capture has to
    // reach the presented renderbuffer by another binding and then put this one back.
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
    ScreenCapture::SetMode(ScreenCapture::Mode::NextPresent);
    ASSERT_TRUE(gl.Context()->PresentRenderbuffer(GL_RENDERBUFFER));
    // The text must match exactly, so a present that swallowed the error or added one of its own
    // would fail here.
    EXPECT_EQ(zvt::PendingGLErrors(), "GL_INVALID_ENUM");
    GLint fb = 0, rb = 0, align = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    EXPECT_EQ(static_cast<GLuint>(fb), other);
    EXPECT_EQ(static_cast<GLuint>(rb), gl.ColorRenderbuffer());
    EXPECT_EQ(align, 8);
    // The drawable framebuffer is bound again before the temporary one is deleted, so the deletion
    // does not leave framebuffer 0 bound.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.Framebuffer());
    glDeleteFramebuffers(1, &other);

    ASSERT_TRUE(ScreenCapture::HasFrame());
    EXPECT_EQ(ScreenCapture::GetMode(), ScreenCapture::Mode::Off) << "a one-shot capture turns itself off";
    zvp::RgbaImage shot = ScreenCapture::LastFrame();
    ASSERT_EQ(shot.width, 16);
    ASSERT_EQ(shot.height, 8);
    EXPECT_EQ(shot.At(5, 0), 0xff0000ffu) << "screenshots are top row first";
    EXPECT_EQ(shot.At(5, 7), 0x0000ffffu);
    // Two frames were presented, but only the second was asked for.
    EXPECT_EQ(ScreenCapture::CapturedCount(), 1u);
    EXPECT_GL_OK();
}

// The screen output reads the game's storage (no alpha) in either byte order, rows top first,
// into rows wider than the frame: every pixel lands, the bytes past each row stay untouched.
// Seven columns leave a remainder beside the reads done four pixels at a time.
TEST_F(EAGLContextTest, AScreenOutputReadsEveryPixelInEitherByteOrder) {
    // A row holds 7 * 4 = 28 bytes of pixels and 12 bytes of padding, 40 in all.
    constexpr int kW = 7, kH = 3, kPitch = kW * 4 + 12;
    auto ctx = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(ctx) << EAGLContext::CreationError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(ctx));
    LayerFramebuffer screen(*ctx, kW, kH, EAGLLayer::ColorFormat::RGB565);
    ASSERT_TRUE(screen.stored);
    // Pixel (x, y), y from the top: red 10x+1, green 40y+2, blue 200.
    auto expected = [](int x, int y) {
        // Pixel (6, 2) is 61, 82, 200, so the values fit in a byte and no two pixels are alike.
        // Red stays far below blue, which makes swapped channels visible.
        return std::array<uint8_t, 3>{uint8_t(10 * x + 1), uint8_t(40 * y + 2), uint8_t(200)};
    };
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto c = expected(x, y);
            // Rows are counted from the top here but from the bottom in GL, so y = 0 goes to GL
            // row 2. A one-pixel scissor turns each clear into a single pixel write, with no
            // shader needed.
            glScissor(x, kH - 1 - y, 1, 1);
            glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);

    struct Output : zvp::ScreenOutput {
        // Both buffers start as 0xEE, so a byte written outside the pixels can be told from one
        // left alone.
        std::vector<uint8_t> rgba = std::vector<uint8_t>(kPitch * kH, 0xEE);
        std::vector<uint8_t> bgra = std::vector<uint8_t>(kPitch * kH, 0xEE);
        bool read = false;
        void ShowFrame(const zvp::PresentedFrame& frame) override {
            // The size is compared first, and && stops there on a mismatch, so ReadInto never
            // writes a frame of another size into buffers made for 7 by 3.
            read = frame.Width() == kW && frame.Height() == kH &&
                   frame.ReadInto(rgba.data(), kPitch, zvp::PixelOrder::RGBA) &&
                   frame.ReadInto(bgra.data(), kPitch, zvp::PixelOrder::BGRA);
        }
    } output;
    // The output is a local object, so it is unregistered straight after the present. The
    // assertions wait until then because a failing ASSERT returns from the test and would leave a
    // dangling pointer registered.
    zvp::ScreenOutput::Set(&output);
    const bool presented = ctx->PresentRenderbuffer(GL_RENDERBUFFER);
    zvp::ScreenOutput::Set(nullptr);
    ASSERT_TRUE(presented);
    ASSERT_TRUE(output.read);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const auto c = expected(x, y);
            const uint8_t* p = &output.rgba[size_t(y) * kPitch + size_t(x) * 4];
            const uint8_t* q = &output.bgra[size_t(y) * kPitch + size_t(x) * 4];
            // Only the three colours are compared, since this storage has no alpha. In BGRA order
            // red is the third byte, hence the reversed indices.
            EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), c);
            EXPECT_EQ((std::array<uint8_t, 3>{q[2], q[1], q[0]}), c);
        }
        for (int i = kW * 4; i < kPitch; ++i) {
            EXPECT_EQ(output.rgba[size_t(y) * kPitch + size_t(i)], 0xEE) << "row " << y;
            EXPECT_EQ(output.bgra[size_t(y) * kPitch + size_t(i)], 0xEE) << "row " << y;
        }
    }
    EXPECT_GL_OK();
}

// A present without a capture does not wait for the frame: the driver may still be drawing
// earlier frames when the next one is submitted. Each frame here paints one band over what
// the frames before it left; the captured last frame must hold every band, in order.
TEST_F(EAGLContextTest, FramesPresentedWithoutACaptureAreDrawnWholeAndInOrder) {
    constexpr int kBands = 24;
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(96, 2 * kBands)) << gl.Error();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int band = 0; band < kBands; ++band) {
        // Every band is painted twice, the second time over the first and in its own frame.
        for (float red : {1.0f, static_cast<float>(band) / 255.0f}) {
            glScissor(0, 2 * band, 96, 2);
            glClearColor(red, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The first pass of each band uses red 1.0, so this holds only for the second pass of
            // band 23, the last of 48 presents. The capture is switched on just for that one.
            const bool last = band + 1 == kBands && red < 1.0f;
            if (last) ScreenCapture::SetMode(ScreenCapture::Mode::NextPresent);
            glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
            ASSERT_TRUE(gl.Context()->PresentRenderbuffer(GL_RENDERBUFFER));
        }
    }
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(ScreenCapture::CapturedCount(), 1u);
    EXPECT_EQ(gl.Layer()->PresentedFrames(), 2u * kBands);
    zvp::RgbaImage shot = ScreenCapture::LastFrame();
    ASSERT_EQ(shot.height, 2 * kBands);
    for (int band = 0; band < kBands; ++band) {
        // Top row first in the image: band 0 is at the bottom.
        const uint32_t want = (static_cast<uint32_t>(band) << 24) | 0x00ff00ffu;
        // Band 0 covers image rows 47 and 46, and band 23 rows 1 and 0. Both rows of a band are
        // sampled, at different columns. Band 5 must read 0x05ff00ff; a red byte of ff would mean
        // that its second paint was lost or came too early.
        EXPECT_EQ(shot.At(50, 2 * kBands - 1 - 2 * band), want) << "band " << band;
        EXPECT_EQ(shot.At(3, 2 * kBands - 2 - 2 * band), want) << "band " << band;
    }
    EXPECT_GL_OK();
}

TEST_F(EAGLContextTest, AnOpaqueLayerIsCapturedOpaque) {
    for (bool opaque : {true, false}) {
        zvt::HeadlessGL gl;
        ASSERT_TRUE(gl.Init(4, 4)) << gl.Error();
        // The flag is set after Init has already given the storage, so it must take effect at the
        // present.
        gl.Layer()->SetOpaque(opaque);
        glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.ColorRenderbuffer());
        ScreenCapture::SetMode(ScreenCapture::Mode::NextPresent);
        ASSERT_TRUE(gl.Context()->PresentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_TRUE(ScreenCapture::HasFrame());
        // The clear wrote alpha 0. An opaque layer must give ff in the alpha byte instead, while
        // the other layer keeps the 0 that was drawn.
        EXPECT_EQ(ScreenCapture::LastFrame().At(1, 2), opaque ? 0x00ff00ffu : 0x00ff0000u) << opaque;
        // Drops the first frame so that the HasFrame check of the second pass cannot be met by it.
        ScreenCapture::Reset();
    }
}

TEST_F(EAGLContextTest, StorageAndPresentRefuseWhatHasNoDrawable) {
    auto ctx = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(ctx) << EAGLContext::CreationError();
    auto layer = std::make_shared<EAGLLayer>(10, 5, 2.0);

    // Not current: nothing may touch GL.
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_RENDERBUFFER, layer));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(ctx));

    // No renderbuffer bound.
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_RENDERBUFFER, layer));

    GLuint rb[2] = {0, 0};
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    // With a renderbuffer bound, each call has just one thing wrong: no layer, a width of zero, a
    // width of 2,000,000,000 pixels, or a target that is not a renderbuffer. The refusals must
    // leave no GL error, as the check at the end would find it.
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_RENDERBUFFER, std::make_shared<EAGLLayer>(0, 5, 2.0)));
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_RENDERBUFFER, std::make_shared<EAGLLayer>(1e9, 5, 2.0)));
    EXPECT_FALSE(ctx->RenderbufferStorage(GL_TEXTURE_2D, layer));

    // The same layer and renderbuffer work now, so the refusals above left neither unusable.
    ASSERT_TRUE(ctx->RenderbufferStorage(GL_RENDERBUFFER, layer));
    GLint w = 0, h = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    EXPECT_EQ(w, 20) << "pixel size is the bounds times the contents scale";
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));

    // An ordinary renderbuffer does not present.
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    // Size and format equal those of the renderbuffer that did present, so the absence of a layer
    // is the only difference.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 20, 10);
    EXPECT_FALSE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));

    // Storage given again by hand takes the drawable away.
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 4, 4);
    EXPECT_FALSE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));

    glDeleteRenderbuffers(2, rb);
    EXPECT_GL_OK();
    // Refused presents must not be counted, which leaves the single successful one.
    EXPECT_EQ(layer->PresentedFrames(), 1u);
}

TEST_F(EAGLContextTest, ALayerAskingForRGB565GetsStorageWithoutAlphaThatPresents) {
    auto ctx = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(ctx) << EAGLContext::CreationError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(ctx));
    // A request for RGB565 is met with 8 bits per colour and no alpha, so colours keep their full
    // precision.
    const struct {
        EAGLLayer::ColorFormat asked;
        GLint format;
        GLint alphaBits;
    } cases[] = {{EAGLLayer::ColorFormat::RGBA8, GL_RGBA8_OES, 8}, {EAGLLayer::ColorFormat::RGB565, GL_RGB8_OES, 0}};
    for (const auto& c : cases) {
        LayerFramebuffer screen(*ctx, 8, 4, c.asked);
        ASSERT_TRUE(screen.stored);
        GLint format = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Starts at -1 because 0 is a valid answer for the format without alpha.
        GLint alphaBits = -1;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        EXPECT_EQ(alphaBits, c.alphaBits);
        // The game's colour mask leaves alpha out: the colour still lands whole.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Puts alpha at 0 while the mask still lets it through, so the masked clear that follows
        // has a known value to leave in place.
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The colour mask belongs to the context, which lives on into the next pass. Left as it
        // was, it would stop that pass from clearing alpha.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        uint8_t px[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // 0.2, 0.4 and 0.6 of 255 are exactly 51, 102 and 153. Five bits of red could not hold 51:
        // the nearest step, 6 of 31, reads back as 49.
        EXPECT_EQ(px[0], 51);
        EXPECT_EQ(px[1], 102);
        EXPECT_EQ(px[2], 153);
        EXPECT_EQ(px[3], c.alphaBits == 0 ? 255 : 0) << "without alpha storage reads give opaque";
        EXPECT_TRUE(ctx->PresentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(screen.layer->PresentedFrames(), 1u);
    }
    EXPECT_GL_OK();
}

TEST_F(EAGLContextTest, OnlyOpenGLES2IsOffered) {
    EXPECT_EQ(EAGLContext::Create(EAGLRenderingAPI::OpenGLES1), nullptr);
    // A failed Create returns null and leaves its reason in CreationError.
    EXPECT_FALSE(EAGLContext::CreationError().empty());
    EXPECT_NE(EAGLContext::Create(EAGLRenderingAPI::OpenGLES2), nullptr);
}

TEST_F(EAGLContextTest, EachThreadHasItsOwnCurrentContextAndItIsRetained) {
    auto a = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2);
    auto b = EAGLContext::Create(EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(a && b);
    // Watches the lifetime of the context without keeping it alive.
    std::weak_ptr<EAGLContext> weakA = a;
    ASSERT_TRUE(EAGLContext::SetCurrentContext(a));
    EXPECT_TRUE(a->IsCurrent());

    // Starts as a, so a null afterwards proves that the thread really looked and found no context
    // of its own.
    std::shared_ptr<EAGLContext> seenOnThread = a;
    bool setOnThread = false;
    std::string rendererOnThread;
    std::thread t([&] {
        seenOnThread = EAGLContext::CurrentContext();
        setOnThread = EAGLContext::SetCurrentContext(b);
        // glGetString gives null when no context is current, so a name here shows that b is
        // current for GL itself and not just in the wrapper.
        const GLubyte* r = glGetString(GL_RENDERER);
        rendererOnThread = r ? reinterpret_cast<const char*>(r) : "";
        // Releases b from this thread before the thread ends.
        EAGLContext::SetCurrentContext(nullptr);
    });
    // The results are read only after the join, so the two threads never touch them at the same
    // time.
    t.join();
    EXPECT_EQ(seenOnThread, nullptr);
    EXPECT_TRUE(setOnThread);
    EXPECT_FALSE(rendererOnThread.empty());
    EXPECT_EQ(EAGLContext::CurrentContext(), a) << "another thread's change does not touch ours";

    // The thread overwrote seenOnThread with null, so this was the last reference held by the
    // test. What keeps the context alive now is its being current.
    a.reset();
    EXPECT_FALSE(weakA.expired()) << "the current context is retained";
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    // Clearing the current context must free it at once, not at some later call.
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}

TEST_F(EAGLContextTest, PngWriterRoundTripsAndReportsFailures) {
    zvp::RgbaImage img;
    img.width = 3;
    img.height = 2;
    // Six pixels of four bytes, 24 in all. Some have colour under an alpha of 0, 4 or 128, which
    // would come back changed if the colours were multiplied by alpha on the way.
    img.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4, 250, 251, 252, 0, 9, 8, 7, 128};
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/zv_png_roundtrip.png";
    std::string err;
    // A file the user keeps under the target's name plus ".tmp" is not the writer's to use.
    if (std::FILE* user = std::fopen((path + ".tmp").c_str(), "wb")) {
        std::fputs("user", user);
        std::fclose(user);
    }
    ASSERT_TRUE(zvp::WritePng(path, img, &err)) << err;
    {
        std::FILE* user = std::fopen((path + ".tmp").c_str(), "rb");
        ASSERT_NE(user, nullptr);
        char text[8] = {0};
        // The array is larger than the text and zero filled, so the four bytes read stay
        // terminated for the string comparison.
        EXPECT_EQ(std::fread(text, 1, sizeof text, user), 4u);
        EXPECT_STREQ(text, "user");
        std::fclose(user);
        // Removed so that the later check for this name cannot find the user's file.
        std::remove((path + ".tmp").c_str());
    }
    zvp::RgbaImage back;
    ASSERT_TRUE(zvt::ReadPng(path, &back, &err)) << err;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, img.pixels);
    std::FILE* tmp = std::fopen((path + ".tmp").c_str(), "rb");
    EXPECT_EQ(tmp, nullptr) << "no temporary file is left behind";
    if (tmp) std::fclose(tmp);
    std::remove(path.c_str());

    struct Case {
        const char* name;
        std::string path;
        zvp::RgbaImage image;
    };
    zvp::RgbaImage shortPixels = img;
    // Leaves 23 bytes where 3 by 2 pixels need 24.
    shortPixels.pixels.pop_back();
    // Each entry has one fault only: the first two pair a usable path with a bad image, the last
    // two a good image with a bad path.
    const Case bad[] = {
        {"empty image", path, zvp::RgbaImage()},
        {"pixel count does not match the size", path, shortPixels},
        {"folder does not exist", dir + "/no/such/folder/x.png", img},
        {"empty path", "", img},
    };
    for (const Case& c : bad) {
        // Emptied each time so that a message from the case before cannot pass for this one's.
        err.clear();
        EXPECT_FALSE(zvp::WritePng(c.path, c.image, &err)) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
    }
}

} // namespace
