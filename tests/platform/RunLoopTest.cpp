/*
 * Drives the main queue, the timers and the turn-end observers by hand on a simulated clock, so
 * due times can be checked frame by frame. A tick moves the clock on one frame and then runs one
 * turn of the loop: waiting blocks first, then due timers, then observers. Queue, loop and clock
 * are reached through static calls and shared by the tests, so the fixture starts the host and
 * clears the timers around each one. Threads appear where the subject is handing work to the main
 * thread or waiting for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "tests/support/FixedStepHost.h"

namespace {

using zvp::HostClock;
using zvp::MainQueue;
using zvp::RunLoop;
using zvp::Timer;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        RunLoop::Main().RemoveAllTimers();
    }
    void TearDown() override {
        // Callbacks capture locals of the test body by reference, and those are gone by now, so no
        // timer may survive to fire in a later test.
        RunLoop::Main().RemoveAllTimers();
        zvtest::EndFixedStepHost();
    }
    // One host tick: the next frame begins, then the loop runs once.
    size_t Tick() {
        // The clock moves first so that work due at the new frame's time runs in this same tick
        // and not one frame late.
        HostClock::BeginFrame();
        return RunLoop::Main().RunOnce();
    }
};

TEST_F(RunLoopTest, MainQueueRunsBlocksInOrderAndLaterOnesWaitForTheNextDrain) {
    std::vector<std::string> log;
    MainQueue::Async([&] { log.push_back("a"); });
    // A drain runs only what was waiting when it began. The block queued by b is left for the
    // second drain, so a block that queues another cannot keep one drain going.
    MainQueue::Async([&] {
        log.push_back("b");
        MainQueue::Async([&] { log.push_back("queued by b"); });
    });
    MainQueue::Async([&] { log.push_back("c"); });
    EXPECT_EQ(MainQueue::PendingCount(), 3u);
    EXPECT_EQ(MainQueue::Drain(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(log.back(), "queued by b");
    EXPECT_EQ(MainQueue::Drain(), 0u);
}

TEST_F(RunLoopTest, DelayedBlocksAreDueOnTheFixedStepClock) {
    std::vector<std::string> log;
    // The longest delay is queued first to show that due time decides the order. The two equal
    // delays keep the order they were queued in.
    MainQueue::AsyncAfter(5.0, [&] { log.push_back("5 s"); });
    MainQueue::AsyncAfter(0.05, [&] { log.push_back("3 frames, first"); });
    MainQueue::AsyncAfter(0.05, [&] { log.push_back("3 frames, second"); });
    MainQueue::AsyncAfter(-1.0, [&] { log.push_back("negative is now"); });
    // The delay of -1 is clamped to the current time, 0, and does not give a due time in the past.
    EXPECT_DOUBLE_EQ(MainQueue::NextDelayedTime(), 0.0);

    // No frame begins here, so the clock still reads 0 and only the clamped block is due.
    RunLoop::Main().RunOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"negative is now"}));
    Tick();
    Tick();
    EXPECT_EQ(log.size(), 1u);
    Tick(); // frame 3 is 0.05 s
    EXPECT_EQ(log, (std::vector<std::string>{"negative is now", "3 frames, first", "3 frames, second"}));
    while (HostClock::FrameIndex() < 299) Tick();
    // Frame 299 is about 4.983 s, one frame short of the 5 s block.
    EXPECT_EQ(log.size(), 3u);
    Tick(); // frame 300 is 5 s exactly
    EXPECT_EQ(log.back(), "5 s");
    EXPECT_EQ(MainQueue::PendingCount(), 0u);
}

// A library that is unloaded takes back its blocks, immediate and delayed, and only its own;
// what they captured goes with them, unrun.
TEST_F(RunLoopTest, AnOwnerTakesBackItsWaitingBlocksAndOnlyThose) {
    // Only the addresses serve as owner tags. Both values are 0, so a match by content would
    // confuse the two.
    const char owner = 0, other = 0;
    std::vector<std::string> log;
    auto captured = std::make_shared<int>(0);
    MainQueue::Async(&owner, [&log, captured] { log.push_back("owner"); });
    MainQueue::Async(&other, [&] { log.push_back("other"); });
    MainQueue::Async([&] { log.push_back("nobody's"); });
    MainQueue::AsyncAfter(&owner, 0.05, [&log, captured] { log.push_back("owner, later"); });
    MainQueue::AsyncAfter(&other, 0.05, [&] { log.push_back("other, later"); });
    // One reference is the local and two are the copies held by the waiting closures.
    EXPECT_EQ(captured.use_count(), 3);

    // Null does not stand for blocks queued without an owner; "nobody's" stays and runs below.
    EXPECT_EQ(MainQueue::DropOwnedBy(nullptr), 0u);
    EXPECT_EQ(MainQueue::DropOwnedBy(&owner), 2u);
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(MainQueue::DropOwnedBy(&owner), 0u);
    // Three ticks reach 0.05 s, when the dropped delayed block would have run.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"other", "nobody's", "other, later"}));
}

TEST_F(RunLoopTest, OtherThreadsQueueSafelyAndSyncWaitsForTheMainThread) {
    constexpr int kThreads = 4, kEach = 250;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) MainQueue::Async([&] { ++ran; });
        });
    }
    // Joining first guarantees that all 4 * 250 = 1000 blocks are queued before the single drain.
    for (auto& t : threads) t.join();
    MainQueue::Drain();
    EXPECT_EQ(ran.load(), kThreads * kEach);

    bool onMain = false;
    std::atomic<bool> syncReturned{false};
    std::thread worker([&] {
        EXPECT_FALSE(MainQueue::IsMainThread());
        MainQueue::Sync([&] { onMain = MainQueue::IsMainThread(); });
        syncReturned = true;
    });
    while (MainQueue::PendingCount() == 0) std::this_thread::yield();
    // The block is queued but only this thread can drain it, so Sync must still be waiting.
    EXPECT_FALSE(syncReturned.load());
    // The drain has to come before the join: the worker cannot finish until its block has run
    // here.
    MainQueue::Drain();
    worker.join();
    EXPECT_TRUE(onMain);

    // On the main thread Sync runs at once.
    int inline_ = 0;
    // Waiting for a drain here would hang, because this is the thread that would have to do it.
    MainQueue::Sync([&] { inline_ = 1; });
    EXPECT_EQ(inline_, 1);
}

TEST_F(RunLoopTest, OnlyTheMainThreadDrains) {
    int ran = 0;
    MainQueue::Async([&] { ++ran; });
    // Off the main thread a drain returns 0 and leaves the block in place, as the later count of 1
    // shows.
    std::thread other([] { EXPECT_EQ(MainQueue::Drain(), 0u); });
    other.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(MainQueue::Drain(), 1u);
}

TEST_F(RunLoopTest, RepeatingTimersFireOncePerDueTickOnTheFixedStepClock) {
    struct Case {
        const char* name;
        double interval;
        int ticks;
        int expectedFires;
    };
    // A timer fires at most once per tick, however short its interval. At 60 frames a second 0.1 s
    // is six frames, so 60 ticks give 10 fires. The 5000-tick case would lose fires if rounding
    // errors pushed a due time just past its frame.
    const Case cases[] = {
        {"1 ms timer fires every frame", 0.001, 10, 10},
        {"1/60 s timer fires every frame, also after many frames", 1.0 / 60.0, 5000, 5000},
        {"1/30 s timer fires every other frame", 1.0 / 30.0, 10, 5},
        {"0.1 s timer fires every sixth frame", 0.1, 60, 10},
        {"zero interval counts as 0.1 ms", 0.0, 3, 3},
    };
    for (const Case& c : cases) {
        // Each case needs a freshly started host and an empty timer list, beyond the one SetUp the
        // framework has already run.
        SetUp();
        int fires = 0;
        auto t = Timer::Scheduled(c.interval, true, [&](Timer&) { ++fires; });
        for (int i = 0; i < c.ticks; ++i) Tick();
        EXPECT_EQ(fires, c.expectedFires) << c.name;
        EXPECT_TRUE(t->IsValid()) << c.name;
        // The callback refers to this iteration's counter, so the timer must stop before the
        // counter goes out of scope.
        t->Invalidate();
    }
}

TEST_F(RunLoopTest, TimersThatMissedInstantsFireOnceAndSkipAhead) {
    int fires = 0;
    auto t = Timer::Scheduled(0.01, true, [&](Timer&) { ++fires; });
    HostClock::Advance(0.105); // ten instants missed
    RunLoop::Main().RunOnce();
    EXPECT_EQ(fires, 1);
    // The next date stays on the original grid of 0.01 steps: the first instant after 0.105 is
    // 0.11, not 0.115.
    EXPECT_NEAR(t->FireDate(), 0.11, 1e-9);
    RunLoop::Main().RunOnce();
    EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, OneShotTimersAndInvalidation) {
    std::vector<std::string> log;
    auto once = Timer::Scheduled(2.0 / 60.0, false, [&](Timer&) { log.push_back("once"); });
    int selfFires = 0;
    auto selfStopping = Timer::Scheduled(1.0 / 60.0, true, [&](Timer& t) {
        log.push_back("self");
        if (++selfFires == 3) t.Invalidate();
    });
    auto cancelled = Timer::Scheduled(1.0 / 60.0, true, [&](Timer&) { log.push_back("cancelled"); });
    cancelled->Invalidate();
    // The cancelled timer has already left the count, before any turn has run.
    EXPECT_EQ(RunLoop::Main().TimerCount(), 2u);

    for (int i = 0; i < 6; ++i) Tick();
    // Tick 1 fires self. At tick 2 both are due and once, scheduled earlier, goes first. Tick 3 is
    // self's third fire, where it invalidates itself, and ticks 4 to 6 add nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "once", "self", "self"}));
    EXPECT_FALSE(once->IsValid());
    EXPECT_FALSE(selfStopping->IsValid());
    EXPECT_EQ(RunLoop::Main().TimerCount(), 0u);
}

TEST_F(RunLoopTest, TheLoopDrainsTheQueueBeforeFiringTimersAndReleasesInvalidatedCallbacks) {
    std::vector<std::string> log;
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> weakToken = token;
    // The token is captured by copy, so after the reset below the callback is its only owner and
    // the weak pointer shows whether the callback still exists.
    auto t = Timer::Scheduled(0.001, true, [&, token](Timer&) { log.push_back("timer"); });
    token.reset();
    MainQueue::Async([&] { log.push_back("block"); });
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"block", "timer"}));
    EXPECT_FALSE(weakToken.expired());
    t->Invalidate();
    // The test still holds the timer itself, so the token can only have gone because Invalidate
    // released the callback.
    EXPECT_TRUE(weakToken.expired()) << "an invalidated timer lets go of its callback";
    RunLoop::Main().RunOnce();
    EXPECT_EQ(RunLoop::Main().TimerCount(), 0u);
}

TEST_F(RunLoopTest, ATimerMadeOnAnotherThreadFiresOnTheMainThread) {
    bool firedOnMain = false;
    std::shared_ptr<Timer> t;
    std::thread other(
        [&] { t = Timer::Scheduled(0.001, false, [&](Timer&) { firedOnMain = MainQueue::IsMainThread(); }); });
    other.join();
    EXPECT_EQ(RunLoop::Main().TimerCount(), 0u) << "not added behind the main thread's back";
    Tick(); // the drain adds it, and it is already due
    EXPECT_TRUE(firedOnMain);
    EXPECT_FALSE(t->IsValid());
}

// The end of a turn comes after its blocks and timers, every turn; an observer removed (from
// inside itself or between turns) is not called again and its block goes.
TEST_F(RunLoopTest, TurnEndObserversRunAfterTheTurnsBlocksAndTimersUntilRemoved) {
    std::vector<std::string> log;
    auto captured = std::make_shared<int>(0);
    // Declared before the observer is added because the block reads the id by reference when it
    // runs, after the call has returned it.
    uint64_t self = 0;
    const uint64_t first = RunLoop::AddTurnEndObserver([&, captured] { log.push_back("end"); });
    self = RunLoop::AddTurnEndObserver([&] {
        log.push_back("once");
        RunLoop::RemoveTurnEndObserver(self);
        // Uses a captured reference after the removal, so the block must stay alive until its
        // running call returns.
        log.push_back("after removing itself");
    });
    auto t = Timer::Scheduled(0.001, false, [&](Timer&) { log.push_back("timer"); });
    MainQueue::Async([&] { log.push_back("block"); });
    EXPECT_EQ(RunLoop::TurnEndObserverCount(), 2u);
    Tick();
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"block", "timer", "end", "once", "after removing itself", "end"}));
    EXPECT_EQ(RunLoop::TurnEndObserverCount(), 1u);
    RunLoop::RemoveTurnEndObserver(first);
    EXPECT_EQ(captured.use_count(), 1) << "a removed observer's block stays";
    log.clear();
    Tick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(RunLoop::TurnEndObserverCount(), 0u);
}

// A removal from another thread waits for the end of a turn under way.
TEST_F(RunLoopTest, ARemovalFromAnotherThreadWaitsForTheTurnsEnd) {
    std::atomic<bool> entered{false}, release{false}, removed{false}, removedWhileRunning{false};
    // Only the main thread touches this count, so it need not be atomic.
    int calls = 0;
    const uint64_t id = RunLoop::AddTurnEndObserver([&] {
        ++calls;
        entered = true;
        while (!release) std::this_thread::yield();
        // Read as the observer's last step, while the turn is still under way: a removal that had
        // already returned would show here as true.
        removedWhileRunning = removed.load();
    });
    std::thread remover([&] {
        while (!entered) std::this_thread::yield();
        RunLoop::RemoveTurnEndObserver(id);
        removed = true;
    });
    // A third thread has to release the observer, since the main thread is spinning inside it and
    // the remover is blocked in its call.
    std::thread releaser([&] {
        while (!entered) std::this_thread::yield();
        // A removal that did not wait would return meanwhile; one that waits cannot.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    Tick();
    remover.join();
    releaser.join();
    EXPECT_FALSE(removedWhileRunning);
    Tick();
    EXPECT_EQ(calls, 1);
}

} // namespace
