/*
 * Exercises a shared UI helper: its countdown overlay, screen queries, view scaling, alert and
 * controller containment. The helper's overlay, label and alert are global to the program, so the
 * fixture clears them, along with timers, windows and device settings, to keep one test from
 * affecting the next. Countdown tests move time by stepping frames, sixty to a second, and then
 * read the label. A recorder set as the delegate notes start and end messages, which are compared
 * with the views still on the controller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/PlatformUtils.h"
#include "framework/core/UIHelper.h"
#include "platform/device/Device.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Object.h"
#include "tests/support/FixedStepHost.h"

namespace {

// Keeps the delegate messages in order of arrival, so a test can tell a missing message from a
// repeated or misplaced one.
struct Recorder : UIHelperDelegate {
    std::vector<std::string> calls;
    void onTimerWillStart() override { calls.push_back("start"); }
    void onTimerEnding() override { calls.push_back("end"); }
};

class UIHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        // The run loop and the device are shared by the whole process, so leftovers go before the
        // helper is given anything to work with.
        zvp::RunLoop::Main().RemoveAllTimers();
        zvp::Device::Reset();
        recorder = std::make_shared<Recorder>();
        UIHelper::sharedManager()->setDelegate(recorder);
        controller = std::make_shared<zvp::ViewController>();
        // Same size as the default screen, 667 by 375, which the overlay's frame is later compared
        // with.
        controller->GetView()->SetFrame(zvp::Rect(0, 0, 667, 375));
    }
    void TearDown() override {
        // The overlay goes first, while the host and run loop that drive its timer are still
        // running; the fixed-step host ends last.
        UIHelper_removeCountdownOverlay();
        UIHelper::sharedManager()->setDelegate(nullptr);
        // The alert is held globally and would otherwise count as still showing when a later test
        // asks for one.
        WyxUIHelper::alert.reset();
        zvp::Window::RemoveAllWindows();
        zvp::RunLoop::Main().RemoveAllTimers();
        zvp::Device::Reset();
        zvtest::EndFixedStepHost();
    }
    // Runs whole frames, rounded to the nearest: 1 gives 60 passes and 0.5 gives 30. Each pass
    // begins the host frame before the run loop turns, so timers see that frame's time.
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) {
            zvp::HostClock::BeginFrame();
            zvp::RunLoop::Main().RunOnce();
        }
    }
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<zvp::ViewController> controller;
};

// A countdown from n lasts n + 1 seconds, because zero is also shown for a full second. From 3,
// the label reads 3, 2, 1, 0 and the end comes after the fourth second.
TEST_F(UIHelperTest, CountdownShowsEachNumberForASecondThenEnds) {
    UIHelper::sharedManager()->addBlackOverlayCountdown(controller, 3);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"start"});
    EXPECT_EQ(UIHelper_IsCountdown(), 1);
    ASSERT_TRUE(WyxUIHelper::overlay_1);
    EXPECT_EQ(WyxUIHelper::overlay_1->Frame(), zvp::Rect(0, 0, 667, 375));
    EXPECT_EQ(WyxUIHelper::overlay_1->BackgroundColor(), (zvp::Color{0, 0, 0, 0.3f}));
    auto label = WyxUIHelper::countdownLabel;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Bounds().size, (zvp::Size{125, 125}));
    EXPECT_EQ(label->Center(), controller->GetView()->Center());
    EXPECT_EQ(label->fontSize, 75);
    EXPECT_TRUE(label->boldFont);
    EXPECT_EQ(label->textAlignment, 1);
    // The dimming overlay and the label both sit directly in the controller's view, so removal has
    // to take out two views.
    EXPECT_EQ(controller->GetView()->Subviews().size(), 2u);

    // The first sample is taken before any time passes, so the list also proves that the starting
    // number shows at once.
    std::vector<std::string> shown{label->text};
    for (int i = 0; i < 3; ++i) {
        Seconds(1);
        shown.push_back(label->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(UIHelper_IsCountdown(), 1);
    Seconds(1);
    EXPECT_EQ(UIHelper_IsCountdown(), 0);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(controller->GetView()->Subviews().empty());
    // The countdown's own timer must be gone too, or it would keep firing after the views are
    // removed.
    EXPECT_EQ(zvp::RunLoop::Main().TimerCount(), 0u);
}

// The n + 1 rule at its lower bound: still running after 30 frames, ended after 60.
TEST_F(UIHelperTest, CountdownOfZeroShowsZeroForOneSecond) {
    UIHelper::sharedManager()->addBlackOverlayCountdown(controller, 0);
    EXPECT_EQ(WyxUIHelper::countdownLabel->text, "0");
    Seconds(0.5);
    EXPECT_EQ(UIHelper_IsCountdown(), 1);
    Seconds(0.5);
    EXPECT_EQ(UIHelper_IsCountdown(), 0);
    EXPECT_EQ(recorder->calls.back(), "end");
}

TEST_F(UIHelperTest, RemovingTheOverlayEndsItSilentlyAndDoesNothingWhenNoneShows) {
    UIHelper_removeCountdownOverlay();
    EXPECT_TRUE(recorder->calls.empty());
    UIHelper::sharedManager()->addBlackOverlayCountdown(controller, 5);
    Seconds(1);
    UIHelper_removeCountdownOverlay();
    EXPECT_EQ(UIHelper_IsCountdown(), 0);
    EXPECT_TRUE(controller->GetView()->Subviews().empty());
    // A countdown from 5 would last 6 seconds and one has gone by, so 6 more pass the moment when
    // a surviving timer would have reported the end.
    Seconds(6);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"start"}) << "no ending message";
}

TEST_F(UIHelperTest, ASecondCountdownReplacesTheFirstInsteadOfStacking) {
    UIHelper::sharedManager()->addBlackOverlayCountdown(controller, 5);
    UIHelper::sharedManager()->addBlackOverlayCountdown(controller, 1);
    EXPECT_EQ(controller->GetView()->Subviews().size(), 2u);
    // The second countdown, from 1, ends after 2 seconds while the first would have run for 6.
    // Nothing left at this point means the first one's views and timer were dropped, and the
    // single "end" shows that being replaced sends no ending message.
    Seconds(2);
    EXPECT_EQ(UIHelper_IsCountdown(), 0);
    EXPECT_TRUE(controller->GetView()->Subviews().empty());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "start", "end"}));
}

TEST_F(UIHelperTest, ScreenQueriesAndTabletTest) {
    auto* h = UIHelper::sharedManager();
    EXPECT_EQ(h->getScreenWidth(), 667u);
    EXPECT_EQ(h->getScreenHeight(), 375u);
    // Real resolution is in pixels, here twice the 667 by 375 points on each axis.
    EXPECT_EQ(h->getRealScreenResolution(), (zvp::Size{1334, 750}));
    EXPECT_EQ(UIHelper_IsTablet(), 0);
    EXPECT_EQ(WyxExtension::IOS_isIpad(), 0);
    zvp::DeviceSettings pad;
    pad.model = "iPad8,1";
    // A fractional width tells truncation from rounding: 1194.5 must give 1194, not 1195.
    pad.screenWidth = 1194.5;
    pad.screenHeight = 834;
    zvp::Device::Set(pad);
    EXPECT_EQ(UIHelper_IsTablet(), 1);
    EXPECT_EQ(WyxExtension::IOS_isIpad(), 1) << "the framework's tablet test goes through the export";
    EXPECT_EQ(h->getScreenWidth(), 1194u) << "truncated";
}

TEST_F(UIHelperTest, ZoomScalesByScreenHeightAndThreeQuartersOfItsWidthOnATablet) {
    auto parent = std::make_shared<zvp::View>(zvp::Rect(0, 0, 667, 375));
    auto v = std::make_shared<zvp::View>(zvp::Rect(0, 0, 100, 50));
    parent->AddSubview(v);
    // 375 / 750 gives 0.5 on both axes, since the default device is not a tablet.
    UIHelper::sharedManager()->zoomViewBasedOnScreen(v, 750);
    EXPECT_EQ(v->Transform(), zvp::AffineTransform::MakeScale(0.5, 0.5));

    zvp::DeviceSettings pad;
    pad.model = "iPad8,1";
    pad.screenWidth = 1024;
    pad.screenHeight = 768;
    zvp::Device::Set(pad);
    UIHelper::sharedManager()->zoomViewBasedOnScreen(v, 384);
    // 768 / 384 gives 2 for the height, and three quarters of that, 1.5, for the width. The new
    // scale replaces the earlier 0.5; multiplying the two would have given 0.75 and 1.
    EXPECT_EQ(v->Transform(), zvp::AffineTransform::MakeScale(1.5, 2));
    const auto before = v->Transform();
    UIHelper::sharedManager()->zoomViewBasedOnScreen(v, 0);
    EXPECT_EQ(v->Transform(), before) << "a design height of 0 changes nothing";
}

TEST_F(UIHelperTest, AlertShowsOnceWhileVisible) {
    auto window = zvp::Window::Create(zvp::Rect(0, 0, 667, 375));
    auto root = std::make_shared<zvp::ViewController>();
    window->SetRootViewController(root);
    // The helper presents on the topmost controller, which it finds through the visible key
    // window, so this must come before the first alert.
    window->MakeKeyAndVisible();
    EXPECT_EQ(UIHelper::sharedManager()->getTopMostViewController(), root);
    Helpers::iOS_UIHelper_showUIAlertView("Hello");
    // Holding the first alert keeps it alive, so the later comparison cannot be fooled by a new
    // alert at the same address.
    auto first = WyxUIHelper::alert;
    ASSERT_TRUE(first);
    Helpers::iOS_UIHelper_showUIAlertView("Again");
    EXPECT_EQ(WyxUIHelper::alert, first);
    EXPECT_EQ(root->PresentedViewController(), first);
    EXPECT_EQ(first->Message(), "Hello");
    EXPECT_EQ(first->Title(), "");
    ASSERT_EQ(first->Actions().size(), 1u);
    EXPECT_EQ(first->Actions()[0]->Title(), "OK");
    // Tapping the action dismisses the alert, after which the next request makes a new one instead
    // of being ignored.
    EXPECT_TRUE(first->TapAction(0));
    Helpers::iOS_UIHelper_showUIAlertView("Later");
    EXPECT_NE(WyxUIHelper::alert, first);
    EXPECT_EQ(WyxUIHelper::alert->Message(), "Later");
}

// Records the containment notifications: "will" or "did", then the parent or "none".
struct ChildVC : zvp::ViewController {
    std::vector<std::string> moves;
    // Must be set before the child is added, otherwise the right parent is recorded as "other".
    std::shared_ptr<zvp::ViewController> expectedParent;
    void WillMoveToParentViewController(const std::shared_ptr<zvp::ViewController>& parent) override {
        moves.push_back(std::string("will ") + Name(parent));
    }
    void DidMoveToParentViewController(const std::shared_ptr<zvp::ViewController>& parent) override {
        moves.push_back(std::string("did ") + Name(parent));
    }
    std::string Name(const std::shared_ptr<zvp::ViewController>& parent) const {
        return !parent ? "none" : parent == expectedParent ? "parent" : "other";
    }
};

TEST_F(UIHelperTest, ControllersFromIdentifiersAndContainment) {
    zvp::ClassRegistry::Register<ChildVC>("ZvTestChildVC");
    auto made = UIHelper::sharedManager()->createViewController("ZvTestChildVC");
    ASSERT_TRUE(std::dynamic_pointer_cast<ChildVC>(made));
    // An unknown class name gives an empty pointer rather than a default controller.
    EXPECT_FALSE(UIHelper::sharedManager()->createViewController("NoSuchController"));
    // The name is needed only while creating; the controller already made stays usable.
    zvp::ClassRegistry::Unregister("ZvTestChildVC");

    auto child = std::dynamic_pointer_cast<ChildVC>(made);
    child->expectedParent = controller;
    UIHelper::sharedManager()->addViewController(made, controller);
    EXPECT_EQ(made->ParentViewController(), controller);
    EXPECT_EQ(made->GetView()->Superview(), controller->GetView());
    EXPECT_EQ(made->GetView()->Frame(), controller->GetView()->Bounds());
    // The child's view has flexible width and height: it keeps filling the parent's view
    // whenever that changes size (the screen turns, the host resizes its window).
    for (const zvp::Size size : {zvp::Size{800, 300}, zvp::Size{320, 480}}) {
        // The two sizes grow one axis and shrink the other relative to 667 by 375, so both
        // directions are covered for width and height.
        controller->GetView()->SetFrame(zvp::Rect(0, 0, size.width, size.height));
        EXPECT_EQ(made->GetView()->Frame(), zvp::Rect(0, 0, size.width, size.height));
    }
    // The child hears that it joins the parent before and after its view goes in.
    EXPECT_EQ(child->moves, (std::vector<std::string>{"will parent", "did parent"}));
    // Cleared so that the last check sees only the messages sent on leaving.
    child->moves.clear();
    UIHelper::sharedManager()->destroyViewController(made);
    EXPECT_FALSE(made->ParentViewController());
    EXPECT_FALSE(made->GetView()->Superview());
    EXPECT_EQ(child->moves, (std::vector<std::string>{"will none", "did none"}));
}

} // namespace
