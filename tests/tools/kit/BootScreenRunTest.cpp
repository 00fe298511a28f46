// The loading screen of the boot, the whole program on the kit: drawn where its bar moved
// over the picture the screen holds, each frame shows what the same frame drawn whole shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/engine/rendercore/GLApi.h"
#include "platform/app/Application.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"

// A namespace of its own: the folder's tests build as one unit.
namespace bootscreenrun {

class BootScreenRunTest : public kittest::KitRunTest {
protected:
    BootScreenRunTest() : KitRunTest(320, 180) {}

    struct Frame {
        zvp::RgbaImage picture;
        uint64_t scissorBoxes = 0; // the GL scissor boxes it set
    };

    // The boot loader's frames as presented, from a fresh start; `whole` draws each in full.
    std::vector<Frame> RunBoot(bool whole) {
        zvtest::TempDir documents;
        zvp::Paths::SetDocumentsDir(documents.Path());
        g_tevraFirstFrameShown = false;
        zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
        auto scissors = [] { return Quelm::RenderCore::GL::CallCount(Quelm::RenderCore::GL::Fn::Scissor); };
        std::vector<Frame> frames;
        bool boot = false;
        uint64_t captured = 0, scissorsBefore = 0;
        zvp::ApplicationRunOptions run;
        run.frameLimit = 240;
        run.beforeTick = [&](zvp::Application&, uint64_t) {
            // The tick before: what it presented, when it ran the boot.
            if (boot && zvp::ScreenCapture::CapturedCount() > captured)
                frames.push_back({zvp::ScreenCapture::LastFrame(), scissors() - scissorsBefore});
            captured = zvp::ScreenCapture::CapturedCount();
            scissorsBefore = scissors();
            boot = g_GameZV.m_bootLoader != nullptr;
            if (whole) ForgetBootScreen();
        };
        EXPECT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run), 0);
        return frames;
    }
};

TEST_F(BootScreenRunTest, TheBarsBoxDrawnOverTheHeldPictureShowsTheWholeFrame) {
    ZV_RELEASE_ONLY("two boots of the whole program");
    const std::vector<Frame> whole = RunBoot(true);
    TearDown();
    SetUp();
    const std::vector<Frame> boxed = RunBoot(false);

    // The bar fills in 3500 ms: 210 frames on the fixed-step clock.
    ASSERT_GE(whole.size(), 200u);
    ASSERT_EQ(boxed.size(), whole.size());
    EXPECT_NE(whole.front().picture.pixels, whole.back().picture.pixels) << "the bar grows";
    size_t boxes = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        boxes += boxed[i].scissorBoxes > whole[i].scissorBoxes ? 1 : 0;
        ASSERT_EQ(boxed[i].picture.width, whole[i].picture.width);
        EXPECT_TRUE(boxed[i].picture.pixels == whole[i].picture.pixels) << "frame " << i;
    }
    // All but the first two: the first is drawn to the scene picture and copied, and the
    // second is the first drawn straight to the screen.
    EXPECT_EQ(boxes, whole.size() - 2);
}

} // namespace bootscreenrun
