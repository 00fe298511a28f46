#include "game/app/shell/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "framework/core/Exports.h"
#include "game/app/flow/GameLinksSetup.h"
#include "game/core/DeviceProfile.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/hostlink/GameHostWords.h"
#include "platform/device/Device.h"
#include "platform/uikit/Screen.h"

EAGLView::EAGLView(const zvp::Rect& frame) : zvp::View(frame) {
    SetMultipleTouchEnabled(true);
    // The profile reads the menus' device table through the flow's links.
    InstallGameLinks();
    // The kernel's machine name of the device ("iPhone10,4").
    InitDeviceProfile(zvp::Device::Model());
    // Tablets keep a factor of 1, so their framebuffer has the point size of the screen.
    if (!zvp::Device::IsPad()) SetContentScaleFactor(zvp::Screen::MainScale());
    layer_ = std::make_shared<zvp::EAGLLayer>(Bounds().size.width, Bounds().size.height, ContentScaleFactor());
    layer_->SetOpaque(true);
    zvp::EAGLLayer::DrawableProperties properties;
    properties.retainedBacking = false;
    properties.colorFormat = zvp::EAGLLayer::ColorFormat::RGB565;
    layer_->SetDrawableProperties(properties);
}

EAGLView::~EAGLView() { deleteFramebuffer(); }

void EAGLView::setContext(const std::shared_ptr<zvp::EAGLContext>& context) {
    if (context_ == context) return;
    deleteFramebuffer();
    context_ = context;
    zvp::EAGLContext::SetCurrentContext(nullptr);
}

void EAGLView::createFramebuffer() {
    if (!context_ || defaultFramebuffer_ != 0) return;
    zvp::EAGLContext::SetCurrentContext(context_);
    // The layer follows the view's size and scale, as a view's backing layer does.
    layer_->SetBounds(Bounds().size.width, Bounds().size.height);
    layer_->SetContentsScale(ContentScaleFactor());

    glGenFramebuffers(1, &defaultFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);

    glGenRenderbuffers(1, &colorRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    context_->RenderbufferStorage(GL_RENDERBUFFER, layer_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &framebufferWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &framebufferHeight_);
    // The controller's taps on the screen's centre and on focused buttons are placed in
    // these pixels; left at 0 every such tap would land in the corner, on no button.
    FrameBufferWidth = framebufferWidth_;
    FrameBufferHeight = framebufferHeight_;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);

    glGenRenderbuffers(1, &depthStencilRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencilRenderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, framebufferWidth_, framebufferHeight_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencilRenderbuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencilRenderbuffer_);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "Failed to make complete framebuffer object %x\n", static_cast<unsigned>(status));
    __c_wyx_ios_set_render_buffer_id(colorRenderbuffer_);
}

void EAGLView::deleteFramebuffer() {
    if (!context_) return;
    zvp::EAGLContext::SetCurrentContext(context_);
    if (defaultFramebuffer_ != 0) {
        glDeleteFramebuffers(1, &defaultFramebuffer_);
        defaultFramebuffer_ = 0;
    }
    if (colorRenderbuffer_ != 0) {
        glDeleteRenderbuffers(1, &colorRenderbuffer_);
        colorRenderbuffer_ = 0;
    }
    if (depthStencilRenderbuffer_ != 0) {
        glDeleteRenderbuffers(1, &depthStencilRenderbuffer_);
        depthStencilRenderbuffer_ = 0;
    }
}

void EAGLView::setFramebuffer() {
    if (!context_) return;
    zvp::EAGLContext::SetCurrentContext(context_);
    if (defaultFramebuffer_ != 0) return;
    createFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glViewport(0, 0, framebufferWidth_, framebufferHeight_);
}

bool EAGLView::presentFramebuffer() {
    if (!context_) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) != colorRenderbuffer_) glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    return context_->PresentRenderbuffer(GL_RENDERBUFFER);
}

void EAGLView::layoutSubviews() {
    deleteFramebuffer();
    createFramebuffer();
    // The render device returns to the screen's framebuffer by name after drawing into a
    // texture; the re-created one has a new name, which it must take, or it would draw
    // into a deleted framebuffer from then on.
    TevraRenderImpl* render = g_tevraManager != nullptr ? g_tevraManager->GetRender() : nullptr;
    auto* device =
        render != nullptr ? dynamic_cast<Quelm::RenderCore::RenderDevice_OpenGL*>(render->GetDevice()) : nullptr;
    if (device != nullptr && defaultFramebuffer_ != 0) device->SetDefaultFramebuffer(defaultFramebuffer_);
}
