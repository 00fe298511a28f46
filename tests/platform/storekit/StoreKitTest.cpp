// The store stand-in: window levels and their exchangeable setter, window descriptions, the
// review window shown for a set time on the host clock, and the product page's load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/storekit/StoreKit.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
#include "tests/support/FixedStepHost.h"

namespace {

// The review and product page controllers keep their state in statics, so it is reset on both
// sides of each test; otherwise a request count or an open window would carry over into the next
// one.
class StoreKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::StoreReviewController::Reset();
        zvp::StoreProductViewController::Reset();
    }
    void TearDown() override {
        zvp::StoreReviewController::Reset();
        zvp::StoreProductViewController::Reset();
        zvtest::EndFixedStepHost();
    }
    // The clock moves first and the queue is drained after it, so that blocks the advance put on
    // the main queue have run before the caller checks anything.
    static void Run(double seconds) {
        zvp::HostClock::Advance(seconds);
        zvp::MainQueue::Drain();
    }
};

TEST_F(StoreKitTest, WindowLevelIsKeptOnTheWindowAndTheSetterCanBeExchanged) {
    auto window = std::make_shared<zvp::Window>(zvp::Rect(0, 0, 100, 50));
    EXPECT_EQ(zvp::WindowLevel(*window), zvp::kWindowLevelNormal);
    zvp::SetWindowLevel(*window, 7);
    EXPECT_EQ(zvp::WindowLevel(*window), 7);

    // A replacement that chains to the setter it displaced, as a category's exchange does.
    std::vector<double> seen;
    // Declared apart from the exchange because the lambda captures it by reference and the
    // exchange's return value fills it. The lambda must not be called before that assignment is
    // done.
    zvp::WindowLevelSetter previous;
    previous = zvp::ExchangeWindowLevelSetter([&](zvp::Window& w, double level) {
        previous(w, level);
        // Reads the level back after chaining, so the 12 in the list proves that the displaced
        // setter really stored it.
        seen.push_back(zvp::WindowLevel(w));
    });
    zvp::SetWindowLevel(*window, 12);
    EXPECT_EQ(seen, std::vector<double>{12});
    EXPECT_EQ(zvp::WindowLevel(*window), 12);

    // Puts the first setter back and receives the lambda in return. The lambda refers to locals of
    // this test, so it must not stay installed once the test ends.
    zvp::WindowLevelSetter mine = zvp::ExchangeWindowLevelSetter(previous);
    EXPECT_TRUE(static_cast<bool>(mine));
    zvp::SetWindowLevel(*window, 3);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(zvp::WindowLevel(*window), 3);
}

TEST_F(StoreKitTest, DescriptionsNameTheWindowClass) {
    zvp::Window plain(zvp::Rect(0, 0, 10, 10));
    zvp::StoreReviewWindow review(zvp::Rect(0, 0, 10, 10));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(zvp::WindowDescription(plain).rfind("<UIWindow: ", 0), 0u);
    EXPECT_EQ(zvp::WindowDescription(plain).find("SKStore"), std::string::npos);
    EXPECT_EQ(zvp::WindowDescription(review).rfind("<SKStoreReviewPresentationWindow: ", 0), 0u);
}

TEST_F(StoreKitTest, ReviewRequestsAreOnlyCountedUnlessTheHostShowsAWindow) {
    zvp::StoreReviewController::RequestReview();
    zvp::StoreReviewController::RequestReview();
    EXPECT_EQ(zvp::StoreReviewController::RequestCount(), 2);
    EXPECT_EQ(zvp::StoreReviewController::ReviewWindow(), nullptr);
    // A request that shows no window must not leave a closing timer or other work on the queue
    // either.
    EXPECT_EQ(zvp::MainQueue::PendingCount(), 0u);
}

TEST_F(StoreKitTest, ReviewWindowStaysForTheSetTimeOnTheHostClockAndIsReleased) {
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 2.0);
    zvp::StoreReviewController::RequestReview();
    // Held weakly, so that the test can see when the last owner lets the window go.
    std::weak_ptr<zvp::StoreReviewWindow> weak = zvp::StoreReviewController::ReviewWindow();
    auto window = weak.lock();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(zvp::WindowLevel(*window), zvp::kWindowLevelAlert + 1);
    EXPECT_EQ(window->Frame(), zvp::Screen::MainBounds());
    // This strong reference would keep the window alive and the expiry checks below could not
    // succeed.
    window.reset();

    // One prompt at a time.
    zvp::StoreReviewController::RequestReview();
    // The second request is counted but shows the same window, and it does not extend the time:
    // the window still closes 2.0 seconds after the first request.
    EXPECT_EQ(zvp::StoreReviewController::ReviewWindow(), weak.lock());
    EXPECT_EQ(zvp::StoreReviewController::RequestCount(), 2);

    Run(1.9);
    EXPECT_FALSE(weak.expired());
    Run(0.1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(zvp::StoreReviewController::ReviewWindow(), nullptr);

    // A new request after it closed shows a new one.
    zvp::StoreReviewController::RequestReview();
    EXPECT_NE(zvp::StoreReviewController::ReviewWindow(), nullptr);
}

// The first window would close at 2.0 seconds but is dismissed at 0. The second opens at 1.0 and
// is due at 3.0. The checks fall at 2.5, when a leftover timer would already have closed it, and
// at 3.0.
TEST_F(StoreKitTest, ClosingEarlyDoesNotLetTheOldTimerCloseTheNextWindow) {
    zvp::StoreReviewController::SetPresentsReviewWindow(true, 2.0);
    zvp::StoreReviewController::RequestReview();
    zvp::StoreReviewController::DismissReviewWindow();
    EXPECT_EQ(zvp::StoreReviewController::ReviewWindow(), nullptr);

    Run(1.0);
    zvp::StoreReviewController::RequestReview();
    std::weak_ptr<zvp::StoreReviewWindow> second = zvp::StoreReviewController::ReviewWindow();
    Run(1.5); // the first window's time is up, not the second's
    EXPECT_FALSE(second.expired());
    Run(0.5);
    EXPECT_TRUE(second.expired());
}

TEST_F(StoreKitTest, ProductPageLoadsOnlyWhenTheHostAllowsAndReportsOnTheMainQueue) {
    struct Case {
        const char* name;
        bool allow;
        bool loaded;
        std::string error;
    };
    const Case cases[] = {
        {"no store", false, false, zvp::StoreProductViewController::kLoadFailedText},
        {"host lets pages load", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the loaded items too, so the list checked at the end of the loop holds this
        // case's item alone.
        zvp::StoreProductViewController::Reset();
        zvp::StoreProductViewController::SetProductPagesLoad(c.allow);
        auto page = std::make_shared<zvp::StoreProductViewController>();
        int calls = 0;
        // Starts as the opposite of the expected result, so the comparison passes only if the
        // callback wrote to it.
        bool loaded = !c.loaded;
        std::string error = "unset";
        page->LoadProduct("123456", [&](bool ok, const std::string& e) {
            ++calls;
            loaded = ok;
            error = e;
        });
        EXPECT_EQ(calls, 0);
        zvp::MainQueue::Drain();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(page->ItemIdentifier(), "123456");
        // The item is recorded in both cases, even when the load is reported as failed.
        EXPECT_EQ(zvp::StoreProductViewController::LoadedItems(), std::vector<std::string>{"123456"});
    }
}

TEST_F(StoreKitTest, ProductPageFinishCallsTheDelegate) {
    auto page = std::make_shared<zvp::StoreProductViewController>();
    page->Finish(); // no delegate: nothing
    int finished = 0;
    // Captures page by reference. A copy of the shared pointer inside a handler that the page
    // itself holds would keep the page alive for good.
    page->SetFinishHandler([&](zvp::StoreProductViewController& c) {
        EXPECT_EQ(&c, page.get());
        ++finished;
    });
    page->Finish();
    EXPECT_EQ(finished, 1);
}

} // namespace
