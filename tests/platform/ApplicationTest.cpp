/*
 * Runs whole application lives through ApplicationMain and checks what they leave behind. The
 * fixture registers an observer, and a logging delegate writes into the same list of strings, so
 * the order between delegate and observers shows in a single sequence. The tests act from inside
 * the run through the beforeTick hook, since the application object exists only while
 * ApplicationMain is running. They cover launch and teardown, state transitions, quitting, and an
 * observer removing itself. A last test, outside the fixture, measures the allocator after a run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/app/Application.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "tests/support/Sanitizers.h"

namespace {

using zvp::Application;
using zvp::ApplicationDelegate;
using zvp::ApplicationEvent;
using zvp::ApplicationMain;
using zvp::ApplicationRunOptions;
using zvp::ApplicationState;
using zvp::HostClock;
using zvp::MainQueue;
using zvp::RunLoop;
using zvp::Timer;

// Points at the running test's log between SetUp and TearDown and is null otherwise. The logging
// delegate writes through it without a null check, even in its destructor, so that delegate must
// be gone before TearDown.
std::vector<std::string>* gLog = nullptr;

const char* Name(ApplicationEvent e) {
    switch (e) {
    case ApplicationEvent::DidFinishLaunching: return "launched";
    case ApplicationEvent::WillResignActive: return "resign";
    case ApplicationEvent::DidEnterBackground: return "background";
    case ApplicationEvent::WillEnterForeground: return "foreground";
    case ApplicationEvent::DidBecomeActive: return "active";
    case ApplicationEvent::WillTerminate: return "terminate";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler's switch
    // warning can point out an event added later.
    return "?";
}

// Logs its calls, and runs a frame timer as the shell's view controller does.
class LoggingDelegate : public ApplicationDelegate {
public:
    ~LoggingDelegate() override { gLog->push_back("delegate destroyed"); }
    bool DidFinishLaunching(Application& app) override {
        gLog->push_back("d:launched");
        EXPECT_EQ(Application::Shared(), &app);
        EXPECT_EQ(app.State(), ApplicationState::Inactive);
        EXPECT_TRUE(MainQueue::IsMainThread());
        // The callback captures the delegate itself, so the timer must not fire once the delegate
        // is destroyed. It records the clock's time at each firing.
        timer_ = Timer::Scheduled(0.001, true, [this](Timer&) { frameTimes.push_back(HostClock::NowNanos()); });
        return true;
    }
    void WillResignActive(Application&) override { gLog->push_back("d:resign"); }
    void DidEnterBackground(Application&) override { gLog->push_back("d:background"); }
    void WillEnterForeground(Application&) override { gLog->push_back("d:foreground"); }
    void DidBecomeActive(Application&) override { gLog->push_back("d:active"); }
    void WillTerminate(Application&) override { gLog->push_back("d:terminate"); }

    std::vector<uint64_t> frameTimes;
    std::shared_ptr<Timer> timer_;
};

class ApplicationTest : public ::testing::Test {
protected:
    // The observer is registered before any run starts, so it hears the launch event too.
    void SetUp() override {
        gLog = &log;
        HostClock::Reset();
        HostClock::SetFixedStep(true);
        observer = Application::AddObserver([this](ApplicationEvent e) { log.push_back(std::string("o:") + Name(e)); });
    }
    void TearDown() override {
        // The observer's callback holds a pointer to this fixture, and registration is not tied to
        // a run, so leaving it in place would let a later test's events write into a destroyed
        // log.
        Application::RemoveObserver(observer);
        HostClock::Reset();
        gLog = nullptr;
    }
    std::vector<std::string> log;
    int observer = 0;
};

TEST_F(ApplicationTest, LaunchesRunsTheFrameLimitOnTheFixedStepClockAndTearsDown) {
    auto delegate = std::make_unique<LoggingDelegate>();
    // Usable only during the run: the delegate's ownership moves into ApplicationMain, which
    // destroys it before returning.
    LoggingDelegate* d = delegate.get();
    std::vector<uint64_t> frameTimes;
    std::vector<uint64_t> ticks;
    ApplicationRunOptions opts;
    opts.frameLimit = 5;
    opts.beforeTick = [&](Application& app, uint64_t tick) {
        ticks.push_back(tick);
        EXPECT_EQ(app.Tick(), tick);
        EXPECT_EQ(app.State(), ApplicationState::Active);
        // Tick 4 is the last under a limit of 5, so the times are copied out here while the
        // delegate still lives. The hook runs before that tick's timer firing, which is why four
        // times are expected for five ticks.
        if (tick == 4) frameTimes = d->frameTimes;
    };
    EXPECT_EQ(ApplicationMain(std::move(delegate), opts), 0);

    EXPECT_EQ(ticks, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    // The launch has the first frame; the 1 ms frame timer then fires once in every tick,
    // the first included, tick n at (n + 1)/60 s exactly.
    EXPECT_EQ(frameTimes,
              (std::vector<uint64_t>{1000000000ull / 60, 2000000000ull / 60, 3000000000ull / 60, 4000000000ull / 60}));
    EXPECT_EQ(log, (std::vector<std::string>{"d:launched", "o:launched", "d:active", "o:active", "d:terminate",
                                             "o:terminate", "delegate destroyed"}));
    EXPECT_EQ(Application::Shared(), nullptr);
    EXPECT_EQ(RunLoop::Main().TimerCount(), 0u) << "the delegate's timers do not outlive the run";
    EXPECT_EQ(MainQueue::PendingCount(), 0u);
}

// Each step starts from the state the previous one left, so the order of the table matters; the
// first relies on the run being active when the hook is called. The call's return value tells
// whether the transition applied, and one that did not must change no state and tell nobody.
TEST_F(ApplicationTest, LifeCycleTransitionsFollowTheStatesAndReachDelegateThenObservers) {
    struct Step {
        const char* name;
        bool (Application::*call)();
        bool applies;
        ApplicationState after;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"becoming active while active", &Application::BecomeActive, false, ApplicationState::Active, {}},
        {"resign", &Application::ResignActive, true, ApplicationState::Inactive, {"d:resign", "o:resign"}},
        {"resign again", &Application::ResignActive, false, ApplicationState::Inactive, {}},
        {"enter foreground while inactive", &Application::EnterForeground, false, ApplicationState::Inactive, {}},
        {"background",
         &Application::EnterBackground,
         true,
         ApplicationState::Background,
         {"d:background", "o:background"}},
        {"become active from the background passes through the foreground",
         &Application::BecomeActive,
         true,
         ApplicationState::Active,
         {"d:foreground", "o:foreground", "d:active", "o:active"}},
        {"background from active resigns first",
         &Application::EnterBackground,
         true,
         ApplicationState::Background,
         {"d:resign", "o:resign", "d:background", "o:background"}},
        {"foreground",
         &Application::EnterForeground,
         true,
         ApplicationState::Inactive,
         {"d:foreground", "o:foreground"}},
        {"active", &Application::BecomeActive, true, ApplicationState::Active, {"d:active", "o:active"}},
    };
    ApplicationRunOptions opts;
    opts.frameLimit = 1;
    opts.beforeTick = [&](Application& app, uint64_t) {
        for (const Step& s : steps) {
            // Cleared for each step so that the comparison sees only the calls of this one
            // transition, the implied ones included.
            log.clear();
            EXPECT_EQ((app.*s.call)(), s.applies) << s.name;
            EXPECT_EQ(app.State(), s.after) << s.name;
            EXPECT_EQ(log, s.calls) << s.name;
        }
        log.clear();
    };
    ApplicationMain(std::make_unique<LoggingDelegate>(), opts);
}

TEST_F(ApplicationTest, QuitEndsTheRunWithItsStatusAndDropsWaitingWork) {
    bool lateBlockRan = false;
    // With no limit, only Quit can end this run; if it failed to, the test would hang.
    ApplicationRunOptions opts; // no frame limit
    opts.beforeTick = [&](Application& app, uint64_t tick) {
        if (tick == 2) {
            // Still waiting when the run ends. It captures a local by reference, so a block
            // surviving the run could later write to a dead variable.
            MainQueue::AsyncAfter(10.0, [&] { lateBlockRan = true; });
            app.Quit(3);
            app.Quit(0); // the first status stands
        }
    };
    EXPECT_EQ(ApplicationMain(std::make_unique<ApplicationDelegate>(), opts), 3);
    EXPECT_FALSE(lateBlockRan);
    EXPECT_EQ(MainQueue::PendingCount(), 0u);
    EXPECT_EQ(HostClock::FrameIndex(), 3u) << "the launch's frame and ticks 0 to 2";

    // A signal ends the next run the same way.
    opts.beforeTick = [&](Application&, uint64_t tick) {
        if (tick == 1) Application::QuitFromSignal();
    };
    EXPECT_EQ(ApplicationMain(std::make_unique<ApplicationDelegate>(), opts), 0);
}

TEST_F(ApplicationTest, ObserversMayRemoveThemselvesWhileBeingTold) {
    int calls = 0;
    int self = 0;
    // The callback captures the id by reference because it is assigned only after AddObserver
    // returns; no event arrives before the run starts. A one-tick run sends launched, active and
    // terminate, so a count of 1 shows that the removal took effect at once.
    self = Application::AddObserver([&](ApplicationEvent) {
        ++calls;
        Application::RemoveObserver(self);
    });
    ApplicationRunOptions opts;
    opts.frameLimit = 1;
    ApplicationMain(std::make_unique<ApplicationDelegate>(), opts);
    EXPECT_EQ(calls, 1);
}

} // namespace

namespace {

#if defined(__GLIBC__)
// Blocks the allocator holds in mappings of their own.
size_t MappedBlocks() { return ::mallinfo2().hblks; }
#endif

// A block the size of the GL driver's upload blocks, taken after a larger one was freed
// (as the loading frees pixel buffers), must still get a mapping of its own: from the heap
// it would leave its freed space resident for the rest of the run.
TEST(ApplicationAllocatorTest, LargeBlocksKeepMappingsOfTheirOwnAfterALargerOneIsFreed) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the allocator's thresholds are set only with the GNU C library";
#else
    ZV_RELEASE_ONLY("the sanitizers' allocator keeps no mappings per block");
    ApplicationRunOptions opts;
    opts.frameLimit = 1;
    // The run comes first because the application sets the allocator's thresholds, which the
    // measurements below depend on.
    ApplicationMain(std::make_unique<ApplicationDelegate>(), opts);

    for (size_t size : {size_t(8) << 20, size_t(1) << 20, size_t(256) << 10}) {
        // By default glibc raises its mapping threshold to the size of a larger mapped block when
        // that is freed. After this 8 MiB block, all three sizes, even the equal one, would then
        // come from the heap.
        void* large = std::malloc(size_t(8) << 20);
        ASSERT_NE(large, nullptr);
        std::memset(large, 1, 4096);
        std::free(large);
        // Read after the free, so the larger block is not in the baseline. The count covers the
        // whole process, so nothing else may map or unmap a block before the checks.
        const size_t before = MappedBlocks();
        void* block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MappedBlocks(), before + 1) << size;
        std::free(block);
        EXPECT_EQ(MappedBlocks(), before) << "a freed block goes back at once: " << size;
    }
#endif
}

} // namespace
