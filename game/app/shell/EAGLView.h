#pragma once
// The game's OpenGL ES view: its layer is the drawable the colour renderbuffer takes its
// storage from, and it owns the framebuffer the game draws into (colour plus one combined
// 24-bit depth / 8-bit stencil renderbuffer). Main thread only.
#include <memory>

#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/uikit/View.h"

class EAGLView : public zvp::View {
public:
    // Built as the application's interface file builds it: multi-touch on, the device
    // profile made from the model string, the screen's scale on phones (1 on tablets), an
    // opaque RGB565 layer without retained backing.
    explicit EAGLView(const zvp::Rect& frame);
    // Deletes the framebuffer.
    ~EAGLView() override;

    const std::shared_ptr<zvp::EAGLContext>& context() const { return context_; }
    // A different context first deletes the framebuffer and clears the current context.
    void setContext(const std::shared_ptr<zvp::EAGLContext>& context);

    // Needs a context and no framebuffer; logs an incomplete framebuffer and registers the
    // colour renderbuffer with the framework in every case.
    void createFramebuffer();
    void deleteFramebuffer();
    // Makes the context current and creates, binds and sizes the framebuffer when there is
    // none. An existing framebuffer is left to the render device, which binds its targets.
    void setFramebuffer();
    // Presents the colour renderbuffer; false without a context or when presenting fails.
    bool presentFramebuffer();
    // Re-creates the framebuffer for the view's current size.
    void layoutSubviews();
    // The platform's layout pass (a resized window) comes here.
    void LayoutSubviews() override { layoutSubviews(); }

    const std::shared_ptr<zvp::EAGLLayer>& layer() const { return layer_; }
    unsigned defaultFramebuffer() const { return defaultFramebuffer_; }
    unsigned colorRenderbuffer() const { return colorRenderbuffer_; }
    unsigned depthStencilRenderbuffer() const { return depthStencilRenderbuffer_; }
    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }

private:
    std::shared_ptr<zvp::EAGLContext> context_;
    std::shared_ptr<zvp::EAGLLayer> layer_;
    unsigned defaultFramebuffer_ = 0;
    unsigned colorRenderbuffer_ = 0;
    unsigned depthStencilRenderbuffer_ = 0;
    int framebufferWidth_ = 0;
    int framebufferHeight_ = 0;
};
