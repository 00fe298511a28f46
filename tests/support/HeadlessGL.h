#pragma once
// Headless GL for tests: an OpenGL ES 2 context (the platform's EAGL stand-in on Mesa)
// made current on the calling thread, with a framebuffer object of the given size built
// as the shell builds its screen: an RGBA8 colour renderbuffer whose storage comes from a
// layer's drawable, plus one GL_DEPTH24_STENCIL8_OES renderbuffer attached as depth and
// stencil. The framebuffer is bound and the viewport covers it.
//
//   zvt::HeadlessGL gl;
//   ASSERT_TRUE(gl.Init(64, 32)) << gl.Error();
//   glClearColor(1, 0, 0, 1);
//   glClear(GL_COLOR_BUFFER_BIT);
//   EXPECT_EQ(gl.PixelAt(0, 0), 0xff0000ffu);     // 0xRRGGBBAA, GL coordinates (y up)
//   EXPECT_GL_OK();                               // fails with the names of pending errors
//
// ReadPixels() gives the whole framebuffer in GL order (bottom row first); ReadImage()
// gives it top row first, like a screenshot. Destroying the object deletes the GL objects
// and clears the thread's current context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/image/RgbaImage.h"

namespace zvt {

class HeadlessGL {
public:
    HeadlessGL() = default;
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    // False with Error() set when no context, storage or complete framebuffer could be made.
    bool Init(int width, int height);
    const std::string& Error() const { return error_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    unsigned int Framebuffer() const { return framebuffer_; }
    unsigned int ColorRenderbuffer() const { return color_; }
    unsigned int DepthStencilRenderbuffer() const { return depthStencil_; }
    const std::shared_ptr<zvp::EAGLContext>& Context() const { return context_; }
    const std::shared_ptr<zvp::EAGLLayer>& Layer() const { return layer_; }

    // Binds the fixture's framebuffer again and resets the viewport to cover it.
    void Bind() const;

    // RGBA8 of the bound read framebuffer, bottom row first.
    std::vector<uint8_t> ReadPixels() const;
    // The same, top row first.
    zvp::RgbaImage ReadImage() const;
    // One pixel as 0xRRGGBBAA; (0, 0) is the bottom-left corner.
    uint32_t PixelAt(int x, int y) const;

private:
    void Release();

    std::shared_ptr<zvp::EAGLContext> context_;
    std::shared_ptr<zvp::EAGLLayer> layer_;
    unsigned int framebuffer_ = 0;
    unsigned int color_ = 0;
    unsigned int depthStencil_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

// Fills the whole colour buffer of a framebuffer with one colour (0..1 each), whatever the
// scissor box and colour mask say, and leaves the binding and that state as they were: a
// frame drawn after it shows the colour wherever the frame left pixels alone.
void PaintFramebuffer(unsigned int framebuffer, float red, float green, float blue, float alpha);

// Empty when the current context has no pending GL error, else their names.
std::string PendingGLErrors();

} // namespace zvt

// Fails the test (without stopping it) when GL errors are pending; drains them.
#define EXPECT_GL_OK() EXPECT_EQ(::zvt::PendingGLErrors(), "")
#define ASSERT_GL_OK() ASSERT_EQ(::zvt::PendingGLErrors(), "")
