// The GL view on Mesa: its framebuffer made from the layer, left alone once it exists,
// re-made at layout with the new size, presented through the colour renderbuffer.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/GLBackground.h"
#include "game/app/shell/EAGLView.h"
#include "platform/device/Device.h"
#include "platform/gl/EAGLContext.h"
#include "platform/uikit/Screen.h"
#include "tests/support/FixedStepHost.h"

namespace {

class ShellGLView : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::Device::Reset();
        zvp::Screen::SetMain({zvp::Device::ScreenWidth(), zvp::Device::ScreenHeight()}, zvp::Device::Scale());
    }
    void TearDown() override {
        zvp::EAGLContext::SetCurrentContext(nullptr);
        zvp::Device::Reset();
        zvtest::EndFixedStepHost();
    }
};

GLint Binding(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

TEST_F(ShellGLView, FramebufferComesFromTheLayerAndIsLeftToTheDevice) {
    auto view = std::make_shared<EAGLView>(zvp::Rect(0, 0, 667, 375));
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_DOUBLE_EQ(view->ContentScaleFactor(), 2.0);
    EXPECT_TRUE(view->layer()->IsOpaque());
    EXPECT_EQ(view->layer()->GetDrawableProperties().colorFormat, zvp::EAGLLayer::ColorFormat::RGB565);
    EXPECT_FALSE(view->layer()->GetDrawableProperties().retainedBacking);

    // No context: nothing is made.
    view->setFramebuffer();
    EXPECT_EQ(view->defaultFramebuffer(), 0u);
    EXPECT_FALSE(view->presentFramebuffer());

    auto context = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(context) << zvp::EAGLContext::CreationError();
    view->setContext(context);
    view->setFramebuffer();
    ASSERT_NE(view->defaultFramebuffer(), 0u);
    EXPECT_NE(view->colorRenderbuffer(), 0u);
    EXPECT_NE(view->depthStencilRenderbuffer(), 0u);
    EXPECT_EQ(view->framebufferWidth(), 1334);
    EXPECT_EQ(view->framebufferHeight(), 750);
    EXPECT_EQ(zvp::EAGLContext::CurrentContext(), context);
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(view->defaultFramebuffer()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The framework's paused-game snapshot reads this renderbuffer.
    EXPECT_EQ(WyxExtension::__wyx_ios_render_buffer_id, view->colorRenderbuffer());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1334);
    EXPECT_EQ(viewport[3], 750);

    // Once it exists, binding and viewport are the render device's business.
    const unsigned made = view->defaultFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(1, 2, 3, 4);
    view->setFramebuffer();
    EXPECT_EQ(view->defaultFramebuffer(), made);
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);

    // Presenting binds the colour renderbuffer when another one is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, made);
    glBindRenderbuffer(GL_RENDERBUFFER, view->depthStencilRenderbuffer());
    EXPECT_TRUE(view->presentFramebuffer());
    EXPECT_EQ(view->layer()->PresentedFrames(), 1u);
    EXPECT_EQ(Binding(GL_RENDERBUFFER_BINDING), static_cast<GLint>(view->colorRenderbuffer()));

    // Layout re-makes it with the view's new size.
    view->SetFrame(zvp::Rect(0, 0, 400, 300));
    view->layoutSubviews();
    EXPECT_EQ(view->framebufferWidth(), 800);
    EXPECT_EQ(view->framebufferHeight(), 600);
    glBindFramebuffer(GL_FRAMEBUFFER, view->defaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Another context: the old framebuffer goes and nothing is current.
    auto other = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(other);
    view->setContext(other);
    EXPECT_EQ(view->defaultFramebuffer(), 0u);
    EXPECT_EQ(view->colorRenderbuffer(), 0u);
    EXPECT_EQ(zvp::EAGLContext::CurrentContext(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShellGLView, AnIncompleteFramebufferIsLoggedAndStillRegistered) {
    // A view of no size gives its colour renderbuffer no storage.
    auto view = std::make_shared<EAGLView>(zvp::Rect(0, 0, 0, 0));
    auto context = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(context);
    view->setContext(context);
    WyxExtension::__wyx_ios_render_buffer_id = 0;
    testing::internal::CaptureStderr();
    view->setFramebuffer();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Failed to make complete framebuffer object"), std::string::npos) << log;
    EXPECT_NE(view->colorRenderbuffer(), 0u);
    EXPECT_EQ(WyxExtension::__wyx_ios_render_buffer_id, view->colorRenderbuffer());
    glGetError(); // the storage request of a zero-size layer was refused
}

TEST_F(ShellGLView, TabletsKeepTheirPointSize) {
    zvp::DeviceSettings device = zvp::Device::Settings();
    device.model = "iPad7,5";
    zvp::Device::Set(device);
    auto view = std::make_shared<EAGLView>(zvp::Rect(0, 0, 1024, 768));
    EXPECT_DOUBLE_EQ(view->ContentScaleFactor(), 1.0);
    auto context = zvp::EAGLContext::Create(zvp::EAGLRenderingAPI::OpenGLES2);
    ASSERT_TRUE(context);
    view->setContext(context);
    view->setFramebuffer();
    EXPECT_EQ(view->framebufferWidth(), 1024);
    EXPECT_EQ(view->framebufferHeight(), 768);
}

} // namespace
