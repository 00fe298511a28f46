// Removing an observer while posts are under way on other threads: once the removal returns,
// the observer is never called again and its block is gone, as a library that removes its
// observers while it is unloaded needs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/NotificationCenter.h"
#include "tests/support/FixedStepHost.h"

namespace {

using zvp::DeliveryQueue;
using zvp::NotificationCenter;

// Generous: the machine may be busy, and nothing here waits this long when it works.
constexpr auto kPatience = std::chrono::seconds(60);

template <class Done>
bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// What a block captured: tells whether the block is still held anywhere.
struct Capture {
    std::shared_ptr<int> held = std::make_shared<int>(0);
    bool Released() const { return held.use_count() == 1; }
};

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::StartFixedStepHost(); }
    void TearDown() override {
        centre.RemoveAllObservers();
        zvtest::EndFixedStepHost();
    }
    NotificationCenter& centre = NotificationCenter::Default();
};

// Observer A (main queue) and B (posting thread, which holds the post open): the main thread
// removes A while the post is under way, then drains the queue where A's delivery waits.
TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostInFlightIsNotCalledAndItsBlockGoesAtOnce) {
    std::atomic<int> aCalls{0};
    std::atomic<bool> bEntered{false}, bRelease{false};
    Capture aCapture;
    const auto a = centre.AddObserver("N", nullptr, DeliveryQueue::Main,
                                      [&aCalls, held = aCapture.held](const zvp::Notification&) { ++aCalls; });
    centre.AddObserver("N", nullptr, DeliveryQueue::Posting, [&](const zvp::Notification&) {
        bEntered = true;
        WaitFor([&] { return bRelease.load(); });
    });
    std::thread poster([&] { centre.Post("N"); });
    ASSERT_TRUE(WaitFor([&] { return bEntered.load(); }));
    centre.RemoveObserver(a);
    EXPECT_TRUE(aCapture.Released()) << "the post under way still holds the removed observer's block";
    zvp::MainQueue::Drain();
    bRelease = true;
    poster.join();
    zvp::MainQueue::Drain();
    EXPECT_EQ(aCalls, 0);
}

// A removal from another thread returns only once the observer's delivery under way has ended;
// a later post does not reach it.
TEST_F(NotificationCenterTest, ARemovalWaitsForTheObserversDeliveryOnAnotherThread) {
    std::atomic<bool> entered{false}, release{false}, removed{false}, removedWhileRunning{false};
    std::atomic<int> calls{0};
    Capture capture;
    const auto token =
        centre.AddObserver("N", nullptr, DeliveryQueue::Posting, [&, held = capture.held](const zvp::Notification&) {
            ++calls;
            entered = true;
            WaitFor([&] { return release.load(); });
            // Still inside the delivery: the removal must not have returned.
            removedWhileRunning = removed.load();
        });
    std::thread poster([&] { centre.Post("N"); });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    std::thread remover([&] {
        centre.RemoveObserver(token);
        removed = true;
        // The block went with the removal, though its delivery was under way when it began.
        EXPECT_TRUE(capture.Released());
    });
    // A removal that did not wait would return meanwhile; one that waits cannot.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    poster.join();
    remover.join();
    EXPECT_FALSE(removedWhileRunning);
    centre.Post("N");
    EXPECT_EQ(calls, 1);
}

// An observer that removes itself from inside its own delivery neither waits for itself nor
// loses its block (and what the block captured) before it returns; a post from another thread
// meanwhile does not deadlock with it either.
TEST_F(NotificationCenterTest, AnObserverMayRemoveItselfInsideItsOwnDelivery) {
    struct Case {
        const char* name;
        bool fromAnotherThread;
    };
    for (const Case& c : {Case{"on the main thread", false}, Case{"on a posting thread", true}}) {
        SCOPED_TRACE(c.name);
        NotificationCenter::Token token = 0;
        int calls = 0;
        auto text = std::make_shared<std::string>("still here");
        std::string seenAfterRemoval;
        token = centre.AddObserver("Self", nullptr, DeliveryQueue::Posting, [&, text](const zvp::Notification&) {
            ++calls;
            centre.RemoveObserver(token);
            seenAfterRemoval = *text; // the capture must outlive the removal
        });
        if (c.fromAnotherThread) {
            std::thread poster([&] { centre.Post("Self"); });
            poster.join();
        } else {
            centre.Post("Self");
        }
        EXPECT_EQ(seenAfterRemoval, "still here");
        EXPECT_EQ(text.use_count(), 1) << "the block stays after its delivery ended";
        centre.Post("Self");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(centre.ObserverCount("Self"), 0u);
    }
}

// Many posts from other threads while the main thread removes the observer: none reaches it
// after the removal returned.
TEST_F(NotificationCenterTest, NoPostReachesAnObserverAfterItsRemovalReturned) {
    constexpr int kThreads = 3;
    std::atomic<bool> stop{false}, removed{false}, lateCall{false};
    std::atomic<int> calls{0};
    const auto token = centre.AddObserver("Busy", nullptr, DeliveryQueue::Posting, [&](const zvp::Notification&) {
        if (removed) lateCall = true;
        ++calls;
    });
    std::vector<std::thread> posters;
    for (int i = 0; i < kThreads; ++i)
        posters.emplace_back([&] {
            while (!stop) centre.Post("Busy");
        });
    ASSERT_TRUE(WaitFor([&] { return calls > 100; }));
    centre.RemoveObserver(token);
    removed = true;
    const int atRemoval = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& poster : posters) poster.join();
    EXPECT_FALSE(lateCall);
    EXPECT_EQ(calls, atRemoval);
}

} // namespace
