// The loading screen on real Mesa: the boot's backdrop, a picture file read into its
// replacement-texture slot, comes out upright and over the whole screen.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "game/app/flow/StagedLoading.h"
#include "game/core/DeviceProfile.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kRed = 0xFF000000u, kBlue = 0x0000FF00u;

class LoadingScreenFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        saved_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        savedClass_ = GetDeviceProfile().screenClass;
        savedWidth_ = GetDeviceProfile().screenWidth;
        savedHeight_ = GetDeviceProfile().screenHeight;
        StartFrame(true);
        if (HasFatalFailure()) return;
        tlInitDrawBuffers(nullptr, 0, 0);
    }
    void TearDown() override {
        tlFreeNewTexture(kLoadingBackdropTexture);
        MesaFrameFixture::TearDown();
        SetScreenClass(savedClass_);
        SetScreenSize(savedWidth_, savedHeight_);
        zvp::Paths::SetBundleResourceDir(saved_);
        ResetResourcePathCache();
    }

    // A picture far smaller than the screen: red top half, blue bottom half.
    bool WriteBackdrop(const std::string& name) {
        constexpr int kSide = 16;
        std::vector<uint8_t> rgba(kSide * kSide * 4);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = &rgba[size_t(y * kSide + x) * 4];
                p[0] = y < kSide / 2 ? 255 : 0;
                p[1] = 0;
                p[2] = y < kSide / 2 ? 0 : 255;
                p[3] = 255;
            }
        }
        std::filesystem::create_directories(dir_ / "data/newtexture");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, (dir_ / ("data/newtexture/" + name)).c_str(), 0, rgba.data(), 0,
                                       nullptr) != 0;
    }

    zvtest::TempDir dir_;
    std::string saved_;
    int savedClass_ = 0, savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(LoadingScreenFrameTest, TheBackdropStandsUprightOverTheWholeScreen) {
    // A 16:9 phone: the boot takes the iPhone 5 backdrop and stretches it to the wide screen.
    SetScreenClass(SCREEN_CLASS_16TO9);
    SetScreenSize(1136, 640);
    ASSERT_TRUE(WriteBackdrop("load_screen_iphone5.png"));
    RegisterBootTextures(); // the label and the bar have no files here: nothing to draw
    ASSERT_EQ(tlGetLoadedNewTextures().at(kLoadingBackdropTexture).row, 514);

    loading_display display(1);
    render->BeginFrame();
    tlSetBackColor(0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u);
    tlDrawBackground();
    display.Draw(0.0f);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();

    // The picture's top rows at the top of the screen, its bottom rows at the bottom, and
    // none of the green behind it left at the edges.
    for (int x : {0, 32, 63}) {
        EXPECT_EQ(ScreenPixel(x, 0), kRed) << x;
        EXPECT_EQ(ScreenPixel(x, 28), kRed) << x;
        EXPECT_EQ(ScreenPixel(x, 36), kBlue) << x;
        EXPECT_EQ(ScreenPixel(x, 63), kBlue) << x;
    }
    for (int id : {kLoadingLabelTexture, kLoadingBarTexture}) tlFreeNewTexture(id);
}

} // namespace
