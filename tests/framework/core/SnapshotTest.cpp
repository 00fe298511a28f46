// The paused-game snapshot: the image view with its blur, the GL read-back on real Mesa
// (upright, at the GL view's scale), the view-hierarchy picture, and the show and hide
// requests at the frame boundary.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "framework/core/Exports.h"
#include "framework/core/GLBackground.h"
#include "framework/core/MainViewController.h"
#include "platform/device/Device.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/HeadlessGL.h"

namespace {

using WyxExtension::App;
using Pixel = std::array<uint8_t, 4>;

Pixel At(const zvp::Image& image, int x, int y) { // (0, 0) is the top-left pixel
    const size_t i = (static_cast<size_t>(y) * image.pixelWidth + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

class SnapshotTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        zvtest::FrameworkTest::SetUp();
        zvp::DeviceSettings device;
        device.screenWidth = 40;
        device.screenHeight = 30;
        device.scale = 2;
        zvp::Device::Set(device);
    }
    void TearDown() override {
        zvtest::FrameworkTest::TearDown();
        zvp::Device::Reset();
    }

    // Clears the bound framebuffer: the top `topRows` rows red, the rest blue, so that a
    // picture turned upside down shows at once.
    static void PaintFrame(int width, int height, int topRows) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, height - topRows, width, topRows);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static void Frame() { __c_wyx_ios_sync_gl_thread(1.0f / 60); }

    // The game's root controller with its view loaded, which registers it.
    std::shared_ptr<Wyx_iOS_Main_VC> RegisterGame() {
        auto game = std::make_shared<Wyx_iOS_Main_VC>();
        game->GetView();
        return game;
    }
};

TEST_F(SnapshotTest, ReadBackIsUprightAtTheGLViewScale) {
    struct Case {
        const char* name;
        int width, height;
        double scale;
        int pointsW, pointsH, pixelsW, pixelsH;
    };
    const Case cases[] = {
        {"one pixel per point", 24, 16, 1, 24, 16, 24, 16},
        {"a 2048 x 1536 buffer at scale 2 is 1024 x 768 points", 2048, 1536, 2, 1024, 768, 2048, 1536},
        {"odd sizes truncate to whole points", 25, 17, 2, 12, 8, 24, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::ResetFramework();
        zvt::HeadlessGL gl;
        ASSERT_TRUE(gl.Init(c.width, c.height)) << gl.Error();
        PaintFrame(c.width, c.height, c.height / 4);
        auto glView = std::make_shared<zvp::View>(zvp::Rect(0, 0, c.pointsW, c.pointsH));
        glView->SetContentScaleFactor(c.scale);
        __wyx_c_ios_set_gl_view(glView.get());
        __c_wyx_ios_set_render_buffer_id(gl.ColorRenderbuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, 0); // the snapshot binds the registered one

        std::shared_ptr<zvp::Image> picture = WyxExtension::INTERNAL_IOS_gl_snapshot();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->scale, c.scale);
        EXPECT_EQ(picture->PointSize(), (zvp::Size{static_cast<double>(c.pointsW), static_cast<double>(c.pointsH)}));
        ASSERT_EQ(picture->pixelWidth, c.pixelsW);
        ASSERT_EQ(picture->pixelHeight, c.pixelsH);
        EXPECT_EQ(At(*picture, 0, 0), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(At(*picture, c.pixelsW - 1, c.pixelsH / 8), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(At(*picture, c.pixelsW / 2, c.pixelsH / 2), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(At(*picture, c.pixelsW - 1, c.pixelsH - 1), (Pixel{0, 0, 255, 255}));

        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), gl.ColorRenderbuffer()) << "the registered buffer stays bound";
        EXPECT_GL_OK();
    }
}

TEST_F(SnapshotTest, WithoutARenderBufferTheReadBackIsEmpty) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(8, 8)) << gl.Error();
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    std::shared_ptr<zvp::Image> picture = WyxExtension::INTERNAL_IOS_gl_snapshot();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth, 0);
    EXPECT_EQ(picture->pixelHeight, 0);
    EXPECT_TRUE(picture->rgba.empty());
    EXPECT_GL_OK();
}

TEST_F(SnapshotTest, ImageViewIsSetUpHiddenWithALightBlur) {
    {
        // With the game's render buffer bound, the first picture has its size.
        zvt::HeadlessGL gl;
        ASSERT_TRUE(gl.Init(32, 24)) << gl.Error();
        auto game = RegisterGame();
        auto img = WyxExtension::__wyx_ios_gl_img;
        ASSERT_TRUE(img);
        EXPECT_TRUE(img->IsHidden());
        EXPECT_EQ(img->Superview(), game->GetView());
        EXPECT_EQ(game->GetView()->Subviews().back(), img);
        ASSERT_TRUE(img->GetImage());
        EXPECT_EQ(img->GetImage()->pixelWidth, 32);
        EXPECT_EQ(img->GetImage()->pixelHeight, 24);
        EXPECT_EQ(img->Bounds(), zvp::Rect(0, 0, 32, 24)); // sized to the picture, in points
        // A clear picture: its zero pixels are not stored a second time.
        EXPECT_TRUE(img->GetImage()->rgba.empty());
        // The zero-filled buffer kept for the process (sized by the first picture it made).
        const WyxExtension::GLBackgroundPixels& kept = WyxExtension::m_data_gl_background;
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(std::count(kept.data, kept.data + kept.size, 0), static_cast<std::ptrdiff_t>(kept.size));
        ASSERT_EQ(img->Subviews().size(), 1u);
        auto blur = std::dynamic_pointer_cast<zvp::VisualEffectView>(img->Subviews()[0]);
        ASSERT_TRUE(blur);
        EXPECT_EQ(blur->BlurStyle(), 1);
        EXPECT_EQ(blur->Frame(), img->Bounds());
        EXPECT_FALSE(blur->IsHidden());
    }
    // With no GL context the screen's size in points, longer side first, stands in.
    zvtest::ResetFramework();
    RegisterGame();
    ASSERT_TRUE(WyxExtension::__wyx_ios_gl_img);
    EXPECT_EQ(WyxExtension::__wyx_ios_gl_img->GetImage()->pixelWidth, 40);
    EXPECT_EQ(WyxExtension::__wyx_ios_gl_img->GetImage()->pixelHeight, 30);
}

TEST_F(SnapshotTest, APauseShowsTheGameFrameAndTheResumeHidesIt) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(40, 30)) << gl.Error();
    auto game = RegisterGame();
    __c_wyx_ios_set_render_buffer_id(gl.ColorRenderbuffer());
    WyxExtension::setTypeImgGlView(0);
    auto img = WyxExtension::__wyx_ios_gl_img;
    ASSERT_TRUE(img);
    auto first = img->GetImage();

    PaintFrame(40, 30, 10);
    App::activeGame(false, App::PAUSE_LEGAL_DIALOG);
    EXPECT_TRUE(img->IsHidden());
    EXPECT_EQ(img->GetImage(), first) << "nothing is taken before the frame boundary";
    Frame();
    EXPECT_FALSE(img->IsHidden());
    ASSERT_NE(img->GetImage(), first);
    EXPECT_EQ(At(*img->GetImage(), 5, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(*img->GetImage(), 5, 25), (Pixel{0, 0, 255, 255}));

    // The frames drawn behind the snapshot do not change it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Frame();
    EXPECT_EQ(At(*img->GetImage(), 5, 25), (Pixel{0, 0, 255, 255}));

    App::activeGame(true, App::PAUSE_LEGAL_DIALOG);
    EXPECT_FALSE(img->IsHidden());
    Frame();
    EXPECT_TRUE(img->IsHidden());
    EXPECT_FALSE(WyxExtension::__wyx_ios_is_visible_gl_background);
    EXPECT_GL_OK();
}

TEST_F(SnapshotTest, APauseAndItsResumeInOneFrameNeverShowASnapshot) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(40, 30)) << gl.Error();
    RegisterGame();
    WyxExtension::setTypeImgGlView(0);
    auto img = WyxExtension::__wyx_ios_gl_img;
    auto first = img->GetImage();

    App::activeGame(false, App::PAUSE_RATE_APP);
    App::activeGame(true, App::PAUSE_RATE_APP);
    EXPECT_EQ(App::__wyx_number_event_gl_native, 2);
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_TRUE(img->IsHidden());
        EXPECT_FALSE(WyxExtension::__wyx_ios_is_visible_gl_background);
    }
    EXPECT_EQ(App::__wyx_number_event_gl_native, 0);
    EXPECT_EQ(img->GetImage(), first);
}

TEST_F(SnapshotTest, ViewHierarchyPictureLeavesOutHiddenViewsAndTheSnapshotItself) {
    auto game = RegisterGame(); // 40 x 30 points at scale 2
    auto root = game->GetView();
    root->SetBackgroundColor({1, 0, 0, 1});
    auto panel = std::make_shared<zvp::View>(zvp::Rect(10, 5, 10, 10));
    panel->SetBackgroundColor({0, 1, 0, 1});
    root->AddSubview(panel);
    auto faded = std::make_shared<zvp::View>(zvp::Rect(30, 20, 5, 5));
    faded->SetBackgroundColor({0, 0, 1, 1});
    faded->SetAlpha(0.5);
    root->AddSubview(faded);
    auto hidden = std::make_shared<zvp::View>(zvp::Rect(0, 0, 5, 5));
    hidden->SetBackgroundColor({1, 1, 1, 1});
    hidden->SetHidden(true);
    root->AddSubview(hidden);
    // A picture inside the panel, 2 x 1 pixels stretched over the panel's right half.
    auto picture = std::make_shared<zvp::Image>();
    picture->pixelWidth = 2;
    picture->pixelHeight = 1;
    picture->rgba = {255, 255, 0, 255, 0, 255, 255, 255};
    auto imageView = std::make_shared<zvp::ImageView>(picture);
    imageView->SetFrame(zvp::Rect(5, 0, 5, 10));
    panel->AddSubview(imageView);
    // The first, clear picture shown over the whole root leaves every pixel as it is.
    auto clear = std::make_shared<zvp::ImageView>(WyxExtension::INTERNAL_createGLImageRef());
    clear->SetFrame(root->Bounds());
    root->AddSubview(clear);
    // The snapshot view sits on top already (set up at registration); bring it forward and
    // give it a white picture: hidden, it must not be in the result.
    auto img = WyxExtension::__wyx_ios_gl_img;
    root->BringSubviewToFront(img);
    auto white = std::make_shared<zvp::Image>();
    white->pixelWidth = white->pixelHeight = 1;
    white->rgba = {255, 255, 255, 255};
    img->SetImage(white);

    App::activeGame(false, App::PAUSE_EXTERNAL_DIALOG);
    Frame();
    ASSERT_FALSE(img->IsHidden());
    auto shot = img->GetImage();
    ASSERT_NE(shot, white);
    EXPECT_EQ(shot->scale, 2.0);
    ASSERT_EQ(shot->pixelWidth, 80);
    ASSERT_EQ(shot->pixelHeight, 60);
    EXPECT_EQ(At(*shot, 2, 2), (Pixel{255, 0, 0, 255}));     // root, the hidden view left out
    EXPECT_EQ(At(*shot, 22, 12), (Pixel{0, 255, 0, 255}));   // panel
    EXPECT_EQ(At(*shot, 31, 12), (Pixel{255, 255, 0, 255})); // left pixel of the picture
    EXPECT_EQ(At(*shot, 38, 28), (Pixel{0, 255, 255, 255})); // right pixel of the picture
    EXPECT_EQ(At(*shot, 40, 12), (Pixel{255, 0, 0, 255}));   // just past the panel
    EXPECT_EQ(At(*shot, 65, 45), (Pixel{128, 0, 128, 255})); // half blue over red
}

TEST_F(SnapshotTest, ViewHierarchyPictureShowsTheGameFrameInTheGLView) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(40, 30)) << gl.Error();
    auto game = RegisterGame(); // 40 x 30 points at scale 2
    auto root = game->GetView();
    root->SetBackgroundColor({0, 1, 0, 1});
    // The GL view covers the right half; a panel sits over part of it.
    auto glView = std::make_shared<zvp::View>(zvp::Rect(20, 0, 20, 30));
    root->InsertSubview(glView, 0);
    __wyx_c_ios_set_gl_view(glView.get());
    auto panel = std::make_shared<zvp::View>(zvp::Rect(30, 20, 10, 10));
    panel->SetBackgroundColor({1, 1, 1, 1});
    root->AddSubview(panel);
    __c_wyx_ios_set_render_buffer_id(gl.ColorRenderbuffer());
    PaintFrame(40, 30, 15); // top half red, bottom half blue
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    App::activeGame(false, App::PAUSE_LEGAL_DIALOG);
    Frame();
    auto img = WyxExtension::__wyx_ios_gl_img;
    ASSERT_EQ(img->Superview(), glView) << "moved to the GL view when it was set";
    ASSERT_FALSE(img->IsHidden());
    auto shot = img->GetImage();
    ASSERT_EQ(shot->pixelWidth, 80);
    ASSERT_EQ(shot->pixelHeight, 60);
    EXPECT_EQ(At(*shot, 10, 10), (Pixel{0, 255, 0, 255}));     // root, left of the GL view
    EXPECT_EQ(At(*shot, 50, 10), (Pixel{255, 0, 0, 255}));     // the frame's top half, stretched over the view
    EXPECT_EQ(At(*shot, 45, 50), (Pixel{0, 0, 255, 255}));     // its bottom half
    EXPECT_EQ(At(*shot, 70, 50), (Pixel{255, 255, 255, 255})); // the panel above it
    GLint bound = -1;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "a view-hierarchy picture leaves the GL binding as it was";
    EXPECT_GL_OK();
}

TEST_F(SnapshotTest, KindsOtherThanZeroAndOneShowThePictureTheViewHas) {
    RegisterGame();
    auto img = WyxExtension::__wyx_ios_gl_img;
    auto first = img->GetImage();
    WyxExtension::setTypeImgGlView(7);
    App::activeGame(false, App::PAUSE_MP_DIALOG);
    Frame();
    EXPECT_FALSE(img->IsHidden());
    EXPECT_EQ(img->GetImage(), first);
}

TEST_F(SnapshotTest, TakeScreenShotRGBAReadsTheBoundFramebuffer) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(6, 4)) << gl.Error();
    PaintFrame(6, 4, 1);
    std::vector<uint8_t> pixels(6 * 4 * 4, 0xcd);
    WyxExtension::Graphic::takeScreenShotRGBA(pixels.data(), 4, 6, 0);
    EXPECT_EQ((Pixel{pixels[0], pixels[1], pixels[2], pixels[3]}), (Pixel{0, 0, 255, 255})); // bottom row first
    const size_t top = 3 * 6 * 4;
    EXPECT_EQ((Pixel{pixels[top], pixels[top + 1], pixels[top + 2], pixels[top + 3]}), (Pixel{255, 0, 0, 255}));
    // Nothing to write into, or nothing to read: no call reaches GL.
    WyxExtension::Graphic::takeScreenShotRGBA(nullptr, 4, 6, 0);
    WyxExtension::Graphic::takeScreenShotRGBA(pixels.data(), -1, 6, 0);
    EXPECT_GL_OK();
}

} // namespace
