// The splash video: the file chosen by the screen's height, the pause it holds from the
// first frame to its end, headphones and the background during it, and the splash ending
// at once when the framework bundle has no playable video.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Exports.h"
#include "framework/core/IntroVideo.h"
#include "framework/core/MainViewController.h"
#include "framework/core/PlatformUtils.h"
#include "platform/avfoundation/MovieDecoder.h"
#include "platform/avfoundation/Player.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/MovieFile.h"
#include "tests/support/TempDir.h"

namespace {

using WyxExtension::App;
namespace fs = std::filesystem;

// One call of the active-game callback, without its third argument, which these tests do not
// compare. The defaulted equality lets a whole list of calls be checked against a literal one.
struct SplashAsked {
    bool active;
    uint32_t reason;
    bool changed;
    bool operator==(const SplashAsked&) const = default;
};

// Each test gets its own temporary framework bundle, a 1024 x 768 screen and callbacks that write
// down what the framework tells the game. The intro controller and the bundle path are process
// globals, so TearDown has to put them back.
class SplashVideoTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        zvtest::FrameworkTest::SetUp();
        ASSERT_FALSE(temp_.Path().empty());
        bundle_ = temp_.Path();
        frameworkDir_ = bundle_ / WyxExtension::kFrameworkBundleDir;
        fs::create_directories(frameworkDir_);
        oldBundle_ = zvp::Paths::BundleResourceDir();
        // The splash looks for its file below this directory, so the test decides which videos
        // exist. The old path was read just before, for TearDown to restore.
        zvp::Paths::SetBundleResourceDir(bundle_.string());
        SetScreen(1024, 768);
        // The answer applies a change and ignores a call that changes nothing. Each call is
        // recorded before the answer, so a superfluous one would also show up in the list.
        App::setActiveGameFunc([this](bool active, App::REASON_PAUSE reason, unsigned, bool changed) {
            asked.push_back({active, reason, changed});
            return changed ? App::DECIDE_APPLY : App::DECIDE_IGNORE;
        });
        App::setCallBackKavoState([this](App::KAVO_WYX_STATE s) { states.push_back(s); });
        // The reader answers within its own five seconds on a quiet machine; on a loaded one
        // it may wait longer for a core, and the file's fault must still be the one told.
        zvp::MovieDecoder::SetDefaultReadBound(120);
    }
    void TearDown() override {
        zvp::MovieDecoder::SetDefaultReadBound(0);
        // The framework keeps the controller after the splash has ended, so without this reset the
        // next test would begin with a used one.
        WyxExtension::__wyx_ios_intro_video.reset();
        WyxExtension::observer = WyxExtension::observerActive = 0;
        zvtest::FrameworkTest::TearDown();
        zvp::Paths::SetBundleResourceDir(oldBundle_);
        zvp::Device::Reset();
    }

    static void SetScreen(double width, double height) {
        zvp::DeviceSettings device;
        device.screenWidth = width;
        device.screenHeight = height;
        device.scale = 1;
        zvp::Device::Set(device);
    }
    // A failed ASSERT in a helper leaves only the helper. The calling test goes on, and then
    // usually fails again at its own check of the splash.
    void PutVideo(const std::string& name, double seconds) {
        ASSERT_TRUE(zvt::WritePlayableMovie((frameworkDir_ / name).string(), seconds));
    }
    // Plays time at 60 frames a second; adding 0.5 rounds to the nearest frame, so 0.2 seconds
    // make 12 frames. The queue is drained after each clock step, so work posted during a frame
    // runs before the next one.
    static void Run(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            zvp::HostClock::BeginFrame();
            zvp::MainQueue::Drain();
        }
    }
    // Asking for the view loads the controller, and loading is what registers it as the game's.
    // Without that call the splash would have no game controller to be presented on.
    std::shared_ptr<Wyx_iOS_Main_VC> RegisterGame() {
        auto game = std::make_shared<Wyx_iOS_Main_VC>();
        game->GetView();
        return game;
    }
    // Null until a splash has created its controller, so callers check the result before they use
    // it.
    static std::shared_ptr<zvp::Player> Player() {
        return WyxExtension::__wyx_ios_intro_video ? WyxExtension::__wyx_ios_intro_video->avPlayer : nullptr;
    }

    zvtest::TempDir temp_;
    fs::path bundle_, frameworkDir_;
    std::string oldBundle_;
    std::vector<SplashAsked> asked;
    std::vector<App::KAVO_WYX_STATE> states;
};

TEST_F(SplashVideoTest, TheScreenHeightChoosesTheFile) {
    PutVideo("Kavo_720.mp4", 1);
    PutVideo("Kavo_1080.mp4", 1);
    struct Case {
        double width, height;
        const char* file;
    };
    // The border is a height of 768: that height takes the 1080 file and 767 the 720 one. The
    // width plays no part, since 1024 occurs with both files.
    const Case cases[] = {{1024, 768, "Kavo_1080.mp4"},
                          {1366, 1024, "Kavo_1080.mp4"},
                          {1024, 767, "Kavo_720.mp4"},
                          {667, 375, "Kavo_720.mp4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::to_string(c.height));
        // The splash plays once, so each round drops the finished controller and arms the flag
        // again. Otherwise playKavoLogo would refuse from the second case on.
        WyxExtension::__wyx_ios_intro_video.reset();
        App::setNeedPlayKavoLogo(true);
        SetScreen(c.width, c.height);
        ASSERT_TRUE(App::playKavoLogo());
        ASSERT_TRUE(Player());
        EXPECT_EQ(fs::path(Player()->CurrentItem()->Path()).filename(), c.file);
        // The movie lasts 1 second, so 1.5 seconds carry it past its end. The pause must be gone
        // before the next case starts, or that case would begin with a paused game.
        Run(1.5);
        EXPECT_FALSE(App::isGamePause());
    }
}

TEST_F(SplashVideoTest, PlaysOnTheGameControllerWhileTheGameIsPausedThenLeaves) {
    PutVideo("Kavo_1080.mp4", 2);
    auto game = RegisterGame();

    EXPECT_TRUE(App::playKavoLogo());
    auto intro = WyxExtension::__wyx_ios_intro_video;
    ASSERT_TRUE(intro);
    EXPECT_EQ(game->PresentedViewController(), intro);
    EXPECT_EQ(intro->ModalPresentationStyle(), 0);
    EXPECT_EQ(intro->GetView()->BackgroundColor(), (zvp::Color{0, 0, 0, 1}));
    // 24 is 8 + 16, the bits for orientations 3 and 4. It agrees with the checks below, which
    // accept 3 and 4 and refuse 1.
    EXPECT_EQ(intro->SupportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(intro->PrefersStatusBarHidden());
    EXPECT_TRUE(intro->shouldAutorotateToInterfaceOrientation(3));
    EXPECT_TRUE(intro->shouldAutorotateToInterfaceOrientation(4));
    EXPECT_FALSE(intro->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_EQ(zvp::AudioSession::Shared().CategoryOptions(), 8u);
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(states.empty()) << "the layer and the first play wait for the main queue";
    // A second request is refused while the first splash is still waiting or running, so only one
    // controller and one pause exist at a time.
    EXPECT_FALSE(App::playKavoLogo());

    // One drain does the queued part: it reports the playing state, attaches the layer and starts
    // the player. The game was already paused before this, so it cannot run on in between.
    zvp::MainQueue::Drain();
    EXPECT_EQ(states, std::vector<App::KAVO_WYX_STATE>{App::KAVO_WYX_STATE_INTRO_PLAYING});
    ASSERT_TRUE(intro->videoLayer);
    EXPECT_EQ(intro->videoLayer->SuperlayerView(), intro->GetView());
    EXPECT_EQ(intro->videoLayer->Frame(), zvp::Rect(0, 0, 1024, 768));
    EXPECT_EQ(intro->videoLayer->VideoGravity(), "AVLayerVideoGravityResizeAspectFill");
    EXPECT_TRUE(intro->avPlayer->IsAdvancing());
    EXPECT_EQ(intro->avPlayer->GetActionAtItemEnd(), zvp::Player::ActionAtItemEndNone);

    // The movie lasts 2 seconds: after 1.9 the pause still holds, and 0.2 more make 2.1, just past
    // the end.
    Run(1.9);
    EXPECT_TRUE(App::isGamePause());
    EXPECT_FALSE(App::playKavoLogo());
    Run(0.2);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_TRUE(App::isGameDraw());
    EXPECT_EQ(states,
              (std::vector<App::KAVO_WYX_STATE>{App::KAVO_WYX_STATE_INTRO_PLAYING, App::KAVO_WYX_STATE_INTRO_ENDED}));
    // Exactly one pause and one resume reach the game, both with the intro reason and both as real
    // changes. A repeated request would add a third entry.
    EXPECT_EQ(asked,
              (std::vector<SplashAsked>{{false, App::PAUSE_INTRO_VIDEO, true}, {true, App::PAUSE_INTRO_VIDEO, true}}));
    EXPECT_EQ(game->PresentedViewController(), nullptr);
    // The controller and its layer outlive the splash, so the layer has to leave the view
    // explicitly, and the observers have to be removed as well.
    EXPECT_EQ(intro->videoLayer->SuperlayerView(), nullptr);
    EXPECT_EQ(WyxExtension::observer, 0u);
    EXPECT_EQ(WyxExtension::observerActive, 0u);
    EXPECT_EQ(zvp::NotificationCenter::Default().ObserverCount(zvp::kWillEnterForegroundNotification), 0u);
    EXPECT_EQ(zvp::NotificationCenter::Default().ObserverCount(zvp::kPlayerItemDidPlayToEndTimeNotification), 0u);

    // Once played, the splash stays refused. The extra 3 seconds would reveal a late second ending
    // as a third state.
    EXPECT_FALSE(App::playKavoLogo());
    Run(3);
    EXPECT_EQ(states.size(), 2u);
    EXPECT_EQ(WyxExtension::__wyx_ios_intro_video, intro) << "kept for the process";
}

TEST_F(SplashVideoTest, PullingHeadphonesResumesAtOnceAndPluggingInRestartsNothing) {
    PutVideo("Kavo_1080.mp4", 2);
    ASSERT_TRUE(App::playKavoLogo());
    zvp::MainQueue::Drain();
    auto player = Player();
    Run(0.5);

    zvp::AudioRoutes::RemoveOutputDevice(); // the system pauses, the splash plays on
    EXPECT_TRUE(player->IsAdvancing());

    // The player is stopped by hand, so that a restart by either route change would be seen. Only
    // the removal of a device may start it again.
    player->Pause();
    zvp::AudioRoutes::AddOutputDevice();
    zvp::AudioSession::Shared().ChangeRoute(3); // a category change
    EXPECT_FALSE(player->IsAdvancing());
    player->Play();
    // No frame ran while the player was stopped, so it goes on from 0.5 seconds. Another 1.6 make
    // 2.1, beyond the 2 second movie.
    Run(1.6);
    EXPECT_FALSE(App::isGamePause());
}

TEST_F(SplashVideoTest, TheBackgroundPausesTheVideoAndTheGameWaitsForBoth) {
    PutVideo("Kavo_1080.mp4", 2);
    // Neither a window nor a controller is handed over; start-up alone is needed here, so that the
    // game's own pause follows the life cycle next to the video's.
    __wyx_c_ios_init(nullptr, nullptr);
    ASSERT_TRUE(App::playKavoLogo());
    zvp::MainQueue::Drain();
    auto player = Player();
    Run(1.0);

    using zvp::LifecycleEvent;
    // Draining after each event finishes the work it queued, so a check sees the result of that
    // event and not of the one before.
    auto post = [](LifecycleEvent e) {
        zvp::UIApplicationShared::PostLifecycle(e);
        zvp::MainQueue::Drain();
    };
    post(LifecycleEvent::WillResignActive);
    post(LifecycleEvent::DidEnterBackground);
    EXPECT_FALSE(player->IsAdvancing());
    // Frames keep coming in the background, but the position must stay at 1.0, where the video was
    // stopped.
    Run(5.0);
    EXPECT_NEAR(player->CurrentTime(), 1.0, 1e-6);

    post(LifecycleEvent::WillEnterForeground);
    EXPECT_TRUE(player->IsAdvancing());
    post(LifecycleEvent::DidBecomeActive);
    // Becoming active clears the game's inactive reason but not the intro's. The mask holds one
    // bit for each reason, and the game runs again only when it is 0.
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, static_cast<uint32_t>(App::PAUSE_INTRO_VIDEO));
    // The five background seconds do not count: 1.0 + 0.9 is 1.9, still inside the 2 second movie,
    // and the next 0.2 pass its end.
    Run(0.9);
    EXPECT_TRUE(App::isGamePause());
    Run(0.2);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
}

TEST_F(SplashVideoTest, WithoutAPlayableVideoTheSplashEndsAtOnce) {
    struct Case {
        const char* name;
        int file; // 0 none, 1 no movie, 2 a movie header without pictures
        const char* logged;
    };
    const Case cases[] = {
        {"no file in the bundle", 0, "Kavo splash video Kavo_1080.mp4 is not in the framework bundle"},
        {"a file that is no movie", 1, "Kavo splash video cannot be played: no movie box"},
        {"a movie without a picture to decode", 2,
         "Kavo splash video cannot be played: no video stream that can be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes first in each round because the log observer and both callbacks are set
        // again after it, and the splash must be allowed to play once more.
        zvtest::ResetFramework();
        WyxExtension::__wyx_ios_intro_video.reset();
        asked.clear();
        states.clear();
        log.clear();
        WyxExtension::INTERNAL_WYX_setLogObserver([this](const std::string& line) { log.push_back(line); });
        App::setActiveGameFunc([this](bool active, App::REASON_PAUSE reason, unsigned, bool changed) {
            asked.push_back({active, reason, changed});
            return changed ? App::DECIDE_APPLY : App::DECIDE_IGNORE;
        });
        App::setCallBackKavoState([this](App::KAVO_WYX_STATE s) { states.push_back(s); });
        // Removing a file that does not exist is no error for fs::remove, so the first round
        // passes here too and later rounds start without the previous file.
        fs::remove(frameworkDir_ / "Kavo_1080.mp4");
        if (c.file == 1) std::ofstream(frameworkDir_ / "Kavo_1080.mp4") << "not a movie";
        if (c.file == 2) { ASSERT_TRUE(zvt::WriteMovieFile((frameworkDir_ / "Kavo_1080.mp4").string(), {1000, 2000})); }
        auto game = RegisterGame();

        // The call succeeds even without a usable file. The fault shows only when the queued part
        // runs, so the game is paused for a moment in each of these cases.
        ASSERT_TRUE(App::playKavoLogo());
        EXPECT_TRUE(App::isGamePause());
        zvp::MainQueue::Drain();
        EXPECT_FALSE(App::isGamePause());
        EXPECT_TRUE(App::isGameDraw());
        // A failed splash reports the same two states as a played one, so a game that waits for
        // the ended state is not left hanging.
        EXPECT_EQ(states, (std::vector<App::KAVO_WYX_STATE>{App::KAVO_WYX_STATE_INTRO_PLAYING,
                                                            App::KAVO_WYX_STATE_INTRO_ENDED}));
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(game->PresentedViewController(), nullptr);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(zvp::NotificationCenter::Default().ObserverCount(zvp::kDidBecomeActiveNotification), 0u);
        // A splash that could not be played counts as played: it is not tried again.
        EXPECT_FALSE(App::playKavoLogo());
    }
}

} // namespace
