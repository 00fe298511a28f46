// The rating prompt: the window-level hook that recognises the store's review window, the
// monitor that lives as long as that window, and the pause it holds meanwhile.
#include <gtest/gtest.h>

#include "framework/core/App.h"
#include "framework/services/RateApp.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/NotificationCenter.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using WyxExtension::App;
using WyxExtension::iOS_Rating;

// Drives rating requests against a simulated store controller and checks when the game's rate-app
// pause is held. A request goes through the App or the rating function to the controller, which
// may present a review window; raising that window's level attaches a monitor to it, and the pause
// ends when the window goes. The request singleton, its notification observers and the controller
// are shared between tests, so they are reset on both sides of each one. Time moves only when a
// test advances the host clock.
class RateAppTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        WyxExtension::INTERNAL_iOS_resetRatingObj();
        zvp::StoreReviewController::Reset();
    }
    void TearDown() override {
        zvp::StoreReviewController::Reset();
        WyxExtension::INTERNAL_iOS_resetRatingObj();
        FrameworkTest::TearDown();
    }
    static bool RatePaused() { return App::INTERNAL_containMaskPauseGame(App::PAUSE_RATE_APP); }
    // The drain comes after the advance, so main-queue work that falls due at the new time has run
    // before the next expectation.
    static void Run(double seconds) {
        zvp::HostClock::Advance(seconds);
        zvp::MainQueue::Drain();
    }
};

TEST_F(RateAppTest, OnlyTheStoresWindowGetsAMonitor) {
    ASSERT_TRUE(WyxExtension::INTERNAL_iOS_isWindowLevelMonitorInstalled());
    auto plain = std::make_shared<zvp::Window>(zvp::Rect(0, 0, 100, 100));
    zvp::SetWindowLevel(*plain, 1);
    EXPECT_EQ(zvp::WindowLevel(*plain), 1); // the platform's own change still happens
    EXPECT_EQ(plain->AssociatedObject(iOS_Rating::monitorObjectKey), nullptr);

    auto review = std::make_shared<zvp::StoreReviewWindow>(zvp::Rect(0, 0, 100, 100));
    zvp::SetWindowLevel(*review, 2001);
    EXPECT_EQ(zvp::WindowLevel(*review), 2001);
    // The cast gives null both for a missing object and for one of another type, so the assertion
    // must come before the dereference.
    auto monitor = std::dynamic_pointer_cast<iOS_Rating>(review->AssociatedObject(iOS_Rating::monitorObjectKey));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->owner.lock(), review);
}

TEST_F(RateAppTest, TheGameIsPausedWhileTheReviewWindowLives) {
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 3.0);
    App::showRateAppBySystem();
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_rateRequestCount(), 1);
    EXPECT_EQ(zvp::StoreReviewController::RequestCount(), 1);
    EXPECT_TRUE(RatePaused());
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(Logged("the review request was shown!"));

    // The window is set to last 3.0 seconds: at 2.9 the pause must still hold, and the further 0.1
    // reaches the limit and must release it.
    Run(2.9);
    EXPECT_TRUE(RatePaused());
    Run(0.1);
    EXPECT_FALSE(RatePaused());
    EXPECT_FALSE(App::isGamePause());
    EXPECT_TRUE(Logged("the review request was hide!"));
}

TEST_F(RateAppTest, ThePlayerClosingThePromptEarlyResumesTheGame) {
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 10.0);
    WyxExtension::IOS_RateApp();
    ASSERT_TRUE(RatePaused());
    zvp::StoreReviewController::DismissReviewWindow();
    EXPECT_FALSE(RatePaused());
    // Runs past the 10 seconds the window was due to last, to show that the original closing time
    // does not bring the pause back.
    Run(10.0);
    EXPECT_FALSE(RatePaused());
}

TEST_F(RateAppTest, WithoutAReviewWindowARequestPausesNothing) {
    WyxExtension::IOS_RateApp();
    EXPECT_EQ(zvp::StoreReviewController::RequestCount(), 1);
    EXPECT_FALSE(RatePaused());
    EXPECT_FALSE(App::isGamePause());
}

TEST_F(RateAppTest, ASecondRequestReusesTheSingletonAndItsObservers) {
    auto& centre = zvp::NotificationCenter::Default();
    WyxExtension::IOS_RateApp();
    iOS_Rating* first = WyxExtension::__wyx_ios_rating_obj;
    ASSERT_NE(first, nullptr);
    // The singleton is tied to no window, unlike a monitor, whose owner is the window it was
    // attached to.
    EXPECT_EQ(first->owner.lock(), nullptr);
    WyxExtension::IOS_RateApp();
    EXPECT_EQ(WyxExtension::__wyx_ios_rating_obj, first);
    // Registering again on the second request would make this 2.
    EXPECT_EQ(centre.ObserverCount(WyxExtension::kWindowDidBecomeVisibleNotification), 1u);
    EXPECT_EQ(centre.ObserverCount(WyxExtension::kWindowDidBecomeHiddenNotification), 1u);
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_rateRequestCount(), 2);
}

TEST_F(RateAppTest, AReviewWindowBeforeTheFirstRequestPausesNothing) {
    auto review = std::make_shared<zvp::StoreReviewWindow>(zvp::Rect(0, 0, 100, 100));
    zvp::SetWindowLevel(*review, 2001);
    EXPECT_NE(review->AssociatedObject(iOS_Rating::monitorObjectKey), nullptr);
    EXPECT_FALSE(RatePaused());
    review.reset();
    EXPECT_FALSE(RatePaused());
    EXPECT_FALSE(Logged("the review request"));
}

TEST_F(RateAppTest, AWindowsOwnVisibilityNotificationsAreIgnored) {
    // Creates the singleton without making a request.
    WyxExtension::INTERNAL_iOS_getRatingObj();
    auto window = std::make_shared<zvp::Window>(zvp::Rect(0, 0, 100, 100));
    auto& centre = zvp::NotificationCenter::Default();
    centre.Post(WyxExtension::kWindowDidBecomeVisibleNotification, window.get());
    EXPECT_FALSE(RatePaused());
    // Sets the pause by hand, so that a handler wrongly acting on the plain window's hidden
    // notification would visibly clear it.
    App::activeGame(false, App::PAUSE_RATE_APP);
    centre.Post(WyxExtension::kWindowDidBecomeHiddenNotification, window.get());
    EXPECT_TRUE(RatePaused());
    // Releases the pause taken by hand above, since no review window exists here to end it.
    App::activeGame(true, App::PAUSE_RATE_APP);
}

} // namespace
