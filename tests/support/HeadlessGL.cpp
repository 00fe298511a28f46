/*
 * Makes a GL context with an offscreen framebuffer, and reads back or paints pixels with plain GL
 * calls. A failed Init leaves its reason in error_ and keeps what it had built until the next Init
 * or the destructor releases it. The drawing and reading methods use whichever context is current
 * on the calling thread, not context_, so Init must have succeeded and its context must still be
 * current.
 */
#include "tests/support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "platform/gl/GLErrors.h"

namespace zvt {

HeadlessGL::~HeadlessGL() { Release(); }

void HeadlessGL::Release() {
    // GL names belong to their context, so it has to be current for the deletes to reach them. If
    // it cannot be made current, the names are just forgotten along with the context.
    if (context_ && zvp::EAGLContext::SetCurrentContext(context_)) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
        zvp::EAGLContext::SetCurrentContext(nullptr);
    }
    // Zeroed in either case, so a second Release finds nothing to delete.
    framebuffer_ = color_ = depthStencil_ = 0;
    context_.reset();
    layer_.reset();
}

bool HeadlessGL::Init(int width, int height) {
    // Init may be called again, for instance with another size; it starts from nothing each time.
    Release();
    error_.clear();
    if (width <= 0 || height <= 0) {
        error_ = "bad size";
        return false;
    }
    context_ = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    if (!context_) {
        error_ = "no GL context: " + zvp::EAGLContext::CreationError();
        return false;
    }
    if (!zvp::EAGLContext::SetCurrentContext(context_)) {
        error_ = "cannot make the GL context current";
        return false;
    }
    layer_ = std::make_shared<zvp::EAGLLayer>(width, height, 1.0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    // The storage goes to the renderbuffer bound at this moment, so color_ must be bound first.
    if (!context_->RenderbufferStorage(GL_RENDERBUFFER, layer_)) {
        error_ = "no drawable storage for the colour renderbuffer";
        return false;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // One packed buffer is attached twice because OpenGL ES 2 has no combined depth and stencil
    // attachment point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "framebuffer incomplete: " + zvp::GLFramebufferStatusName(status);
        return false;
    }
    // Errors left pending here would otherwise surface in a test's first check and be blamed on
    // its own drawing.
    std::string errors = zvp::TakeGLErrors();
    if (!errors.empty()) {
        error_ = "GL errors while building the framebuffer: " + errors;
        return false;
    }
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    return true;
}

void HeadlessGL::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> HeadlessGL::ReadPixels() const {
    // Four bytes per pixel: 64 by 32 gives 8192. Before the first successful Init the size is 0
    // and GL is not called.
    std::vector<uint8_t> px(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u);
    if (px.empty()) return px;
    GLint align = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    // Rows must follow each other without padding to fit px. With an alignment of 8, a row 3
    // pixels wide would take 16 bytes instead of 12. The caller's setting is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    return px;
}

zvp::RgbaImage HeadlessGL::ReadImage() const {
    std::vector<uint8_t> raw = ReadPixels();
    zvp::RgbaImage img;
    img.width = width_;
    img.height = height_;
    img.pixels.resize(raw.size());
    const size_t stride = static_cast<size_t>(width_) * 4u;
    // GL's first row is the bottom one, so at height 32 image row 0 comes from GL row 31.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(img.pixels.data() + stride * static_cast<size_t>(y),
                    raw.data() + stride * static_cast<size_t>(height_ - 1 - y), stride);
    }
    return img;
}

uint32_t HeadlessGL::PixelAt(int x, int y) const {
    // Starts at zero so that a read GL refuses gives 0 rather than garbage.
    uint8_t p[4] = {0, 0, 0, 0};
    GLint align = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    // Shifting byte by byte makes the result independent of the machine's byte order: 0x12, 0x34,
    // 0x56, 0x78 give 0x12345678.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PaintFramebuffer(unsigned int framebuffer, float red, float green, float blue, float alpha) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // glClear obeys the scissor test and the colour mask, so both are opened for the clear and
    // restored after it.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
}

std::string PendingGLErrors() { return zvp::TakeGLErrors(); }

} // namespace zvt
