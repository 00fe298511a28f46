// The maker's splash in the desktop window: before the game's first frame the window shows
// the kit's movie full screen, and afterwards the game's own boot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/App.h"
#include "framework/core/IntroVideo.h"
#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "platform/gl/ScreenOutput.h"
#include "platform/time/HostClock.h"
#include "platform/window/DesktopWindow.h"
#include "tests/support/TempDir.h"

// SDL's X11 video starts D-Bus, whose library keeps one buffer for the life of the
// process; it is the system library's, not ours. (One definition for this program: its
// other window runs are skipped under the sanitizers, this one is not.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

int Count(const zvp::RgbaImage& img, bool (*test)(uint32_t)) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += test(img.At(x, y)) ? 1 : 0;
    return n;
}
bool White(uint32_t c) { return (c >> 24) > 220 && ((c >> 16) & 0xFF) > 220 && ((c >> 8) & 0xFF) > 220; }
bool Yellow(uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 80; }
bool Black(uint32_t c) { return (c >> 24) < 16 && ((c >> 16) & 0xFF) < 16 && ((c >> 8) & 0xFF) < 16; }

TEST(WindowSplashTest, TheWindowShowsTheSplashMovieThenTheGame) {
    zvtest::TempDir dir;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    options.documentsDir = dir.Path() + "/docs";
    options.fixedStep = true;
    options.frames = 200;
    options.window = true;
    zvp::RgbaImage during, after;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        auto* window = dynamic_cast<zvp::DesktopWindow*>(zvp::ScreenOutput::Get());
        if (window == nullptr) return;
        if (tick == 45) during = window->Shown();
        if (tick == 199) after = window->Shown();
    };
    // The splash plays once a process; runs of this program's tests before this one had it.
    WyxExtension::App::setNeedPlayKavoLogo(true);
    WyxExtension::__wyx_ios_intro_video.reset();
    zvp::HostClock::Reset();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = zv::host::RunHost(
        options,
        [](const zv::host::HostOptions&) {
            return std::unique_ptr<zvp::ApplicationDelegate>(std::make_unique<ZipvaneAppDelegate>());
        },
        hooks);
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << log;

    ASSERT_FALSE(during.Empty()) << "the window showed nothing during the splash";
    const int area = during.width * during.height;
    EXPECT_GT(Count(during, White), area / 100) << "the movie's name";
    EXPECT_GT(Count(during, Yellow), area / 200) << "the movie's taxi";
    EXPECT_GT(Count(during, Black), area / 3) << "the movie's black ground";
    ASSERT_FALSE(after.Empty());
    EXPECT_LT(Count(after, Black), after.width * after.height / 3) << "the game's boot after the splash";
}

} // namespace
