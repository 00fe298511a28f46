// The UIKit stand-in: view geometry and hit testing, presentation and appearance order, the
// notification centre, and the URL checks before anything reaches the desktop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/uikit/AlertController.h"
#include "tests/support/FakeDesktopOpener.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

class UIKitStandInTest : public zvtest::FrameworkTest {};

// The centre is origin plus half the size: 10 + 50 and 20 + 25 give (60, 45). Doubling about it
// puts the frame's origin at 60 - 100 and 45 - 50, which is (-40, -5), while the bounds ignore the
// transform.
TEST_F(UIKitStandInTest, FrameBoundsCentreAndTransformAgree) {
    zvp::View v(zvp::Rect(10, 20, 100, 50));
    EXPECT_EQ(v.Center(), (zvp::Point{60, 45}));
    EXPECT_EQ(v.Bounds(), zvp::Rect(0, 0, 100, 50));
    v.SetTransform(zvp::AffineTransform::MakeScale(2, 2));
    EXPECT_EQ(v.Frame(), zvp::Rect(-40, -5, 200, 100)); // scaled about the centre
    EXPECT_EQ(v.Bounds(), zvp::Rect(0, 0, 100, 50));
    v.SetTransform(zvp::AffineTransform::Identity());
    v.SetCenter({0, 0});
    // With the identity transform back, moving the centre to the origin leaves half the size on
    // each side of it.
    EXPECT_EQ(v.Frame(), zvp::Rect(-50, -25, 100, 50));
}

// The views are changed step by step, so each expectation depends on the hidden, interaction and
// alpha settings left by the lines before it.
TEST_F(UIKitStandInTest, HitTestingSkipsHiddenAndInertViewsAndPrefersTheFront) {
    auto root = std::make_shared<zvp::View>(zvp::Rect(0, 0, 200, 200));
    auto back = std::make_shared<zvp::View>(zvp::Rect(0, 0, 100, 100));
    auto front = std::make_shared<zvp::View>(zvp::Rect(50, 50, 100, 100));
    root->AddSubview(back);
    // Added last, so it lies in front; the two overlap from (50, 50) to (100, 100).
    root->AddSubview(front);
    struct Case {
        const char* name;
        zvp::Point p;
        std::shared_ptr<zvp::View> expected;
    };
    // A rectangle includes its left and top edges but not its right one, so x = 200 misses a root
    // that is 200 wide. A point that no subview claims belongs to the root itself.
    const Case cases[] = {
        {"overlap goes to the front view", {75, 75}, front},
        {"only the back view", {10, 10}, back},
        {"no subview", {190, 10}, root},
        {"right edge is outside", {200, 10}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root->HitTest(c.p), c.expected);
    }
    front->SetHidden(true);
    EXPECT_EQ(root->HitTest({75, 75}), back);
    back->SetUserInteractionEnabled(false);
    // With the front view hidden and the back one inert, the touch falls through to the root
    // instead of being lost.
    EXPECT_EQ(root->HitTest({75, 75}), root);
    front->SetHidden(false);
    // Nearly transparent counts as hidden for hit testing, although the alpha is not zero. The
    // back view is still inert, so the root answers again.
    front->SetAlpha(0.005);
    EXPECT_EQ(root->HitTest({75, 75}), root);

    // A scaled subview is hit in its own coordinates.
    auto scaled = std::make_shared<zvp::View>(zvp::Rect(150, 150, 20, 20));
    scaled->SetTransform(zvp::AffineTransform::MakeScale(2, 2));
    root->AddSubview(scaled);
    // Scaling 20 by 20 about its centre (160, 160) gives a frame from 140 to 180, so 145 is inside
    // only after scaling. The front view also covers this point but is skipped for its alpha.
    EXPECT_EQ(root->HitTest({145, 145}), scaled); // inside the scaled frame only
    // The transform is undone about the centre: (140 - 160) / 2 + 10 = 0, the view's own top left
    // corner.
    EXPECT_EQ(scaled->ConvertFromSuperview({140, 140}), (zvp::Point{0, 0}));
}

TEST_F(UIKitStandInTest, SubviewsMoveBetweenSuperviewsAndKeepTheirOrder) {
    auto a = std::make_shared<zvp::View>();
    auto b = std::make_shared<zvp::View>();
    auto child = std::make_shared<zvp::View>();
    auto other = std::make_shared<zvp::View>();
    a->AddSubview(child);
    a->AddSubview(other);
    // The end of the subview list is the front, so the child moves from first to last place.
    a->BringSubviewToFront(child);
    EXPECT_EQ(a->Subviews().back(), child);
    // Adding to a new superview takes the view out of the old one, so a view has at most one
    // superview and the caller need not remove it first.
    b->AddSubview(child);
    EXPECT_EQ(a->Subviews().size(), 1u);
    EXPECT_EQ(child->Superview(), b);
    b->AddSubview(b);     // a view never contains itself
    child->AddSubview(b); // nor its own ancestor
    // Both refused calls must leave the tree as it was; accepting either would make a cycle in
    // which walking up or down never ends.
    EXPECT_TRUE(b->Subviews().size() == 1 && child->Subviews().empty());
    child->RemoveFromSuperview();
    EXPECT_EQ(child->Superview(), nullptr);
}

// Writes each appearance call to a list shared by several controllers, which gives one common
// order across them. The entry is made before the base class runs, so anything the base triggers
// is listed after it.
class LoggingController : public zvp::ViewController {
public:
    explicit LoggingController(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void ViewDidLoad() override { log->push_back(name + " load"); }
    void ViewWillAppear(bool a) override {
        log->push_back(name + " willAppear");
        ViewController::ViewWillAppear(a);
    }
    void ViewDidAppear(bool a) override {
        log->push_back(name + " didAppear");
        ViewController::ViewDidAppear(a);
    }
    void ViewWillDisappear(bool a) override {
        log->push_back(name + " willDisappear");
        ViewController::ViewWillDisappear(a);
    }
    void ViewDidDisappear(bool a) override {
        log->push_back(name + " didDisappear");
        ViewController::ViewDidDisappear(a);
    }
    std::string name;
    // Not owned: the list must outlive the controller.
    std::vector<std::string>* log;
};

TEST_F(UIKitStandInTest, PresentAndDismissCallAppearanceInOrderThenTheCompletion) {
    // Declared before the controllers that point to it, so it is destroyed after them.
    std::vector<std::string> calls;
    auto window = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
    auto root = std::make_shared<LoggingController>("root", &calls);
    window->SetRootViewController(root);
    auto modal = std::make_shared<LoggingController>("modal", &calls);
    // Full screen covers the presenter, which is why the root is expected to get its disappearance
    // calls.
    modal->SetModalPresentationStyle(0); // full screen
    // Drops whatever the root logged while it was installed in the window.
    calls.clear();
    // The list is compared straight after this call, so even an animated presentation finishes and
    // runs its completion before returning.
    EXPECT_TRUE(root->PresentViewController(modal, true, [&] { calls.push_back("presented"); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"modal load", "modal willAppear", "root willDisappear",
                                               "modal didAppear", "root didDisappear", "presented"}));
    EXPECT_EQ(modal->GetView()->Superview(), window);
    // A controller presents one other at a time: a second request is refused while the modal is
    // up.
    EXPECT_FALSE(root->PresentViewController(std::make_shared<zvp::ViewController>(), false, nullptr));

    calls.clear();
    modal->DismissViewController(true, [&] { calls.push_back("dismissed"); }); // forwarded to the presenter
    EXPECT_EQ(calls, (std::vector<std::string>{"modal willDisappear", "root willAppear", "modal didDisappear",
                                               "root didAppear", "dismissed"}));
    EXPECT_FALSE(root->PresentedViewController());
    // Dismissal also takes the modal's view out of the window, not just the link between the
    // controllers.
    EXPECT_EQ(modal->GetView()->Superview(), nullptr);
}

TEST_F(UIKitStandInTest, TappingAnAlertActionDismissesItThenRunsTheHandler) {
    auto root = std::make_shared<zvp::ViewController>();
    auto alert = std::make_shared<zvp::AlertController>("t", "m");
    // Starts as true so that the test also fails if the handler never runs.
    bool stillPresentedInHandler = true;
    alert->AddAction(std::make_shared<zvp::AlertAction>(
        "OK", zvp::AlertAction::Default, [&](const std::shared_ptr<zvp::AlertAction>& a) {
            EXPECT_EQ(a->Title(), "OK");
            stillPresentedInHandler = root->PresentedViewController() != nullptr;
        }));
    EXPECT_FALSE(alert->TapAction(0)); // not on screen
    root->PresentViewController(alert, true, nullptr);
    // Only index 0 exists; one past the end is refused without dismissing the alert, as the
    // successful tap that follows shows.
    EXPECT_FALSE(alert->TapAction(1));
    EXPECT_TRUE(alert->TapAction(0));
    EXPECT_FALSE(stillPresentedInHandler);
}

// Posting on the main thread calls main-queue observers before Post returns, so the lists are
// checked without draining the queue.
TEST_F(UIKitStandInTest, NotificationCentreCallsObserversInOrderOfRegistration) {
    zvp::NotificationCenter& centre = zvp::NotificationCenter::Default();
    std::vector<std::string> calls;
    int sender = 0;
    // Declared ahead of the first observer, whose block captures it by reference and reads it only
    // when a post arrives, by which time the real token has been stored.
    zvp::NotificationCenter::Token second = 0;
    centre.AddObserver("N", nullptr, zvp::DeliveryQueue::Main, [&](const zvp::Notification&) {
        calls.push_back("first");
        centre.RemoveObserver(second); // removed during the post: not called
    });
    second = centre.AddObserver("N", nullptr, zvp::DeliveryQueue::Main,
                                [&](const zvp::Notification&) { calls.push_back("second"); });
    // An observer registered for a sender hears only posts from that sender: it is silent for the
    // first post, which names none, and called for the second.
    centre.AddObserver("N", &sender, zvp::DeliveryQueue::Main,
                       [&](const zvp::Notification&) { calls.push_back("sender only"); });
    // An empty name matches notifications of every name, and this observer still takes its turn by
    // order of registration.
    centre.AddObserver("", nullptr, zvp::DeliveryQueue::Posting,
                       [&](const zvp::Notification& n) { calls.push_back("any:" + n.name); });
    centre.Post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "any:N"}));
    calls.clear();
    // The first observer removes the same token again here, so removing one that is already gone
    // has to be harmless.
    centre.Post("N", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "sender only", "any:N"}));
}

TEST_F(UIKitStandInTest, LifeCycleNotificationsFollowThePostedEvents) {
    std::vector<std::string> names;
    // Listening without a name catches each notification, so an extra or doubled one would show up
    // in the comparison too.
    zvp::NotificationCenter::Default().AddObserver("", nullptr, zvp::DeliveryQueue::Main,
                                                   [&](const zvp::Notification& n) { names.push_back(n.name); });
    using E = zvp::LifecycleEvent;
    for (E e : {E::DidFinishLaunching, E::WillResignActive, E::DidEnterBackground, E::WillEnterForeground,
                E::DidBecomeActive, E::WillTerminate})
        zvp::UIApplicationShared::PostLifecycle(e);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "UIApplicationDidFinishLaunchingNotification", "UIApplicationWillResignActiveNotification",
                         "UIApplicationDidEnterBackgroundNotification", "UIApplicationWillEnterForegroundNotification",
                         "UIApplicationDidBecomeActiveNotification", "UIApplicationWillTerminateNotification"}));
}

TEST_F(UIKitStandInTest, OnlyPlainWebAndMailLinksMayReachTheDesktop) {
    // The two answers are separate: a link can be correct in form and still be kept from the
    // desktop. No row is malformed yet allowed.
    struct Case {
        const char* url;
        bool wellFormed;
        bool desktopSafe;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c", true, true},
        {"http://example.com", true, true},
        {"mailto:support@example.com?subject=Zipvane%20Support&body=a%0Ab", true, true},
        {"mailto:-oProxyCommand=x", true, false},
        {"mailto:", true, false},
        {"http:///etc/passwd", true, false},
        {"ftp://example.com/", true, false},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"https://-oProxyCommand=x", true, false},
        {"https://exa mple.com", false, false},
        {"https://example.com/\n", false, false},
        {"https://example.com/;rm -rf", false, false},
        {"1https://x", false, false},
        {"https:", true, false},
        {"", false, false},
        {"https://example.com/p?q=1&r=(2);s=$x,%20'y'*+!~#top", true, true},
        {"https:///etc/passwd", true, false},
        {"https://example.com/\"quoted\"", true, false},
        {"https://example.com/`id`", true, false},
        {"https://example.com/a|b", true, false},
        {"https://example.com/a\\b", true, false},
        {"https://example.com/{x}<y>^", true, false},
        {"https://example.com/caf\xc3\xa9", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(zvp::UIApplicationShared::IsWellFormedURL(c.url), c.wellFormed);
        EXPECT_EQ(zvp::UIApplicationShared::IsDesktopSafeURL(c.url), c.desktopSafe);
    }
    // Hand-off is off unless the host turns it on; the request is still recorded.
    bool answered = false, success = false;
    zvp::UIApplicationShared::OpenURL("https://example.com", [&](bool ok) {
        answered = true;
        success = ok;
    });
    EXPECT_FALSE(answered); // the answer comes on the main queue
    // Completions are queued rather than called inside OpenURL, so a caller never gets its answer
    // before the call has returned.
    zvp::MainQueue::Drain();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(success) << "recorded only: nothing opened it, and the caller hears so";
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(), std::vector<std::string>{"https://example.com"});
}

// The desktop hand-off itself, with an opener of the test's own first on the PATH that logs
// its arguments: only an allowed link is handed over, as exactly one argument.
TEST_F(UIKitStandInTest, TheDesktopOpenerGetsTheURLAsItsOnlyArgument) {
    // The process id in the name keeps test processes running side by side out of each other's
    // directory.
    const std::string dir = ::testing::TempDir() + "zv_fake_opener_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    auto opener = std::make_unique<zvtest::FakeDesktopOpener>(dir);

    // Contains characters that a shell would interpret, so it arrives whole and as one argument
    // only if no shell splits or expands it.
    const std::string good = "https://example.com/a?b=c&d=(e);f=$g";
    zvp::UIApplicationShared::OpenURL("https://example.com/off", nullptr); // hand-off not allowed yet
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(true);
    zvp::UIApplicationShared::OpenURL("ftp://example.com/plain", nullptr);
    zvp::UIApplicationShared::OpenURL("https://example.com/`id`", nullptr);
    zvp::UIApplicationShared::OpenURL(good, nullptr);
    // Switching off right after the request does not take back a link already handed over: the
    // opener's log still has to show it.
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);

    const std::string calls = opener->WaitForCalls();
    opener.reset();
    // The log line is the argument count, a bar and the argument. A single line means that the
    // other three requests never started the opener.
    EXPECT_EQ(calls, "1|" + good + "\n");
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 4u); // every request is recorded
    std::filesystem::remove_all(dir);
}

// A link that does not open is told to the host with why, on the main queue after the
// caller's completion: kept closed, not a link the desktop may have, no opener on the PATH,
// or an opener that ends with a failure (its exit status, heard once it has ended).
TEST_F(UIKitStandInTest, ALinkNotOpenedIsToldWithWhy) {
    using Why = zvp::UIApplicationShared::URLRefusal;
    const std::string dir = ::testing::TempDir() + "zv_link_refusals_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    const std::string none = dir + "/none", failing = dir + "/failing", good = dir + "/good";
    for (const std::string& d : {none, failing, good}) std::filesystem::create_directories(d);
    // Each script names its shell by absolute path and uses only a built-in command, so it still
    // runs when PATH holds nothing but its own directory.
    std::ofstream(failing + "/xdg-open") << "#!/bin/sh\nexit 3\n";
    std::ofstream(good + "/xdg-open") << "#!/bin/sh\nexit 0\n";
    for (const std::string& d : {failing, good})
        std::filesystem::permissions(d + "/xdg-open", std::filesystem::perms::owner_all);
    struct Told {
        std::string url;
        Why why;
        int status;
    };
    std::vector<Told> told;
    std::vector<std::string> order;
    // The handler captures locals of this test by reference, so it has to be cleared before they
    // go out of scope.
    zvp::UIApplicationShared::SetURLNotOpenedHandler([&](const std::string& url, Why why, int status) {
        told.push_back({url, why, status});
        order.push_back("told");
    });
    struct Case {
        const char* name;
        bool enabled;
        std::string path;
        const char* url;
        bool opened; // what the completion hears
        Why why;     // Why::None: nothing told
        int status;
    };
    // The failing opener still gives its completion true: that answer says the link was handed
    // over, and the exit status 3 follows later through the handler. The first three rows never
    // start an opener, so their completion hears false and the status is 0.
    const Case cases[] = {
        {"kept closed", false, good, "https://example.com/", false, Why::KeptClosed, 0},
        {"not a desktop link", true, good, "ftp://example.com/", false, Why::NotAllowed, 0},
        {"no opener", true, none, "https://example.com/", false, Why::NoOpener, 0},
        {"the opener fails", true, failing, "mailto:help@example.com", true, Why::OpenerFailed, 3},
        {"opened", true, good, "http://example.com/", true, Why::None, 0},
    };
    const char* oldPath = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string savedPath = oldPath ? oldPath : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        order.clear();
        ::setenv("PATH", c.path.c_str(), 1);
        // PATH names only this case's directory while OpenURL runs and is put back straight
        // afterwards, so an opener installed on the machine is not found.
        zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(c.enabled);
        // Starts as the opposite of the expected answer, so a completion that never runs fails the
        // check.
        bool opened = !c.opened;
        zvp::UIApplicationShared::OpenURL(c.url, [&](bool ok) {
            opened = ok;
            order.push_back("completion");
        });
        ::setenv("PATH", savedPath.c_str(), 1);
        EXPECT_TRUE(told.empty()) << "told on the main queue, not at once";
        // The opener is a process of its own: its end is waited for on the wall clock.
        for (int i = 0; i < 1000 && (order.size() < 2 || c.why == Why::None); ++i) {
            zvp::MainQueue::Drain();
            // When nothing should be told there is no event to wait for, so the loop gives a wrong
            // message about 50 pauses of 5 ms, a quarter of a second, to turn up. The other cases
            // stop as soon as both entries are in, or after 1000 passes.
            if (c.why == Why::None && i >= 50) break;
            if (order.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(opened, c.opened);
        if (c.why == Why::None) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].url, c.url);
        EXPECT_EQ(told[0].why, c.why);
        EXPECT_EQ(told[0].status, c.status);
        // Two entries in this order prove that the caller hears its own answer before the host is
        // told why.
        EXPECT_EQ(order, (std::vector<std::string>{"completion", "told"}));
        EXPECT_STRNE(zvp::UIApplicationShared::DescribeURLRefusal(c.why), "");
    }
    zvp::UIApplicationShared::SetURLNotOpenedHandler(nullptr);
    // The switch is global, so it is turned off again for whatever runs next.
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST_F(UIKitStandInTest, APostFromAnotherThreadReachesMainQueueObserversOnTheMainQueue) {
    std::vector<std::string> calls;
    std::thread::id seenOn;
    zvp::NotificationCenter::Default().AddObserver("Off", nullptr, zvp::DeliveryQueue::Main,
                                                   [&](const zvp::Notification& n) {
                                                       calls.push_back(n.name);
                                                       seenOn = std::this_thread::get_id();
                                                   });
    std::thread poster([] { zvp::NotificationCenter::Default().Post("Off"); });
    // Joining first makes the next check certain: the post has finished, and an empty list means
    // that it was queued rather than run on the posting thread.
    poster.join();
    EXPECT_TRUE(calls.empty());
    zvp::MainQueue::Drain();
    EXPECT_EQ(calls, std::vector<std::string>{"Off"});
    EXPECT_EQ(seenOn, std::this_thread::get_id());
}

// A delivery waiting on the main queue does not keep its observer: one removed meanwhile is
// not called, and its block (with what it captured) goes when it is removed.
TEST_F(UIKitStandInTest, AnObserverRemovedBeforeItsQueuedDeliveryIsNotCalledNorKept) {
    int calls = 0;
    auto captured = std::make_shared<int>(0);
    zvp::NotificationCenter& centre = zvp::NotificationCenter::Default();
    const auto token = centre.AddObserver("Off", nullptr, zvp::DeliveryQueue::Main,
                                          [&calls, captured](const zvp::Notification&) { ++calls; });
    std::thread poster([] { zvp::NotificationCenter::Default().Post("Off"); });
    poster.join();
    // Falls between the post and the drain, while the delivery is already waiting in the queue.
    centre.RemoveObserver(token);
    // Checked before draining: only this test's own pointer is left, so the queued delivery holds
    // no copy of the block.
    EXPECT_EQ(captured.use_count(), 1);
    zvp::MainQueue::Drain();
    EXPECT_EQ(calls, 0);
}

// Other threads may post to the centre, queue on the main queue and open URLs while the main
// thread adds and removes observers and drains; every main-queue observer then runs on the
// main thread, once per post. (Run under ThreadSanitizer as well.)
TEST_F(UIKitStandInTest, ThreadsPostQueueAndOpenWhileTheMainThreadDrains) {
    constexpr int kThreads = 4, kPosts = 200;
    // Plain integers are enough, because both are changed only by blocks that run while the main
    // thread drains.
    int delivered = 0, queued = 0;
    bool offMain = false;
    const auto mainId = std::this_thread::get_id();
    zvp::NotificationCenter& centre = zvp::NotificationCenter::Default();
    centre.AddObserver("Busy", nullptr, zvp::DeliveryQueue::Main, [&](const zvp::Notification&) {
        ++delivered;
        offMain = offMain || std::this_thread::get_id() != mainId;
    });
    // Written by the posting threads and read by the main one, hence atomic, unlike the counters
    // above.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are still running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                centre.Post("Busy", nullptr, {{"i", static_cast<long long>(i)}});
                zvp::MainQueue::Async([&] { ++queued; });
                // True for i = 0, 50, 100 and 150, so each thread opens 4 links, 16 in all, which
                // matches 4 * 200 / 50 in the last check.
                if (i % 50 == 0) zvp::UIApplicationShared::OpenURL("https://example.com/" + std::to_string(t), nullptr);
            }
            ++finished;
        });
    }
    while (finished < kThreads) {
        // Nobody posts this name, so the observer is never called; adding and removing it changes
        // the observer list while other threads are posting.
        const auto token =
            centre.AddObserver("Other", nullptr, zvp::DeliveryQueue::Posting, [](const zvp::Notification&) {});
        centre.RemoveObserver(token);
        zvp::MainQueue::Drain();
    }
    for (auto& th : threads) th.join();
    // The loop can end with work queued after its last drain. With all threads joined nothing more
    // can arrive, so this drain completes the counts: 4 * 200 = 800 each.
    zvp::MainQueue::Drain();
    EXPECT_EQ(delivered, kThreads * kPosts);
    EXPECT_EQ(queued, kThreads * kPosts);
    EXPECT_FALSE(offMain);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), static_cast<size_t>(kThreads * kPosts / 50));
}

} // namespace

namespace {

// Sits at the end of the responder chain and writes down each touch that reaches it, without
// passing it further.
class TouchRecordingController : public zvp::ViewController {
public:
    void TouchesBegan(const zvp::TouchSet& t) override { Record("began", t); }
    void TouchesMoved(const zvp::TouchSet& t) override { Record("moved", t); }
    void TouchesEnded(const zvp::TouchSet& t) override { Record("ended", t); }
    void TouchesCancelled(const zvp::TouchSet& t) override { Record("cancelled", t); }
    void Record(const std::string& what, const zvp::TouchSet& t) {
        for (auto& touch : t) {
            // Positions are taken in the controller's view whichever subview was hit, then cut to
            // whole numbers for the text.
            const zvp::Point p = touch->LocationInView(GetView().get());
            events.push_back(what + " " + std::to_string(touch->FingerId()) + " " + std::to_string(int(p.x)) + "," +
                             std::to_string(int(p.y)));
        }
    }
    std::vector<std::string> events;
};

// Takes only the beginning of a touch. The other phases keep the inherited behaviour and travel on
// up the chain, so the controller can hear a touch cancelled that it never heard begin.
class SwallowingView : public zvp::View {
public:
    using zvp::View::View;
    void TouchesBegan(const zvp::TouchSet&) override { ++began; }
    int began = 0;
};

TEST_F(UIKitStandInTest, TouchesTravelTheResponderChainToTheController) {
    auto window = zvp::Window::Create(zvp::Rect(0, 0, 400, 200));
    auto vc = std::make_shared<TouchRecordingController>();
    window->SetRootViewController(vc);
    // Needed for finger 1, which lands on this view while finger 0 is already down.
    vc->GetView()->SetMultipleTouchEnabled(true);
    auto label = std::make_shared<zvp::View>(zvp::Rect(100, 50, 50, 50)); // passes touches on
    vc->GetView()->AddSubview(label);
    auto button = std::make_shared<SwallowingView>(zvp::Rect(300, 0, 100, 100));
    vc->GetView()->AddSubview(button);

    EXPECT_TRUE(window->SendTouch(0, zvp::TouchPhase::Began, {110, 60}));
    EXPECT_TRUE(window->SendTouch(1, zvp::TouchPhase::Began, {10, 10}));
    // The new point lies outside the label, yet the touch keeps going through the label to the
    // controller, because its view is chosen once, when it begins.
    EXPECT_TRUE(window->SendTouch(0, zvp::TouchPhase::Moved, {390, 190})); // stays with its first view
    // Lands on the button, which keeps it: the controller's list has no "began 2".
    EXPECT_TRUE(window->SendTouch(2, zvp::TouchPhase::Began, {350, 50}));
    EXPECT_EQ(button->began, 1);
    // Ends all three touches at their last known points, so finger 0 is cancelled at 390,190 and
    // not where it began.
    window->CancelAllTouches();
    EXPECT_EQ(window->ActiveTouchCount(), 0u);
    EXPECT_EQ(vc->events,
              (std::vector<std::string>{"began 0 110,60", "began 1 10,10", "moved 0 390,190", "cancelled 0 390,190",
                                        "cancelled 1 10,10", "cancelled 2 350,50"})); // the button passes the rest on
    EXPECT_FALSE(window->SendTouch(5, zvp::TouchPhase::Ended, {0, 0}));               // never began

    // A view that takes one finger ignores a second one until it lifts.
    vc->events.clear();
    vc->GetView()->SetMultipleTouchEnabled(false);
    EXPECT_TRUE(window->SendTouch(0, zvp::TouchPhase::Began, {10, 10}));
    EXPECT_FALSE(window->SendTouch(1, zvp::TouchPhase::Began, {20, 20}));
    // The refused finger was never tracked, so its end is refused too and leaves no trace in the
    // list, while finger 0 carries on undisturbed.
    EXPECT_FALSE(window->SendTouch(1, zvp::TouchPhase::Ended, {20, 20}));
    EXPECT_TRUE(window->SendTouch(0, zvp::TouchPhase::Ended, {12, 10}));
    EXPECT_EQ(vc->events, (std::vector<std::string>{"began 0 10,10", "ended 0 12,10"}));
}

} // namespace
