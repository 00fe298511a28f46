/*
 * Tests the network manager, the one object that owns the scheduler, the console and the clients,
 * and whose mainLoop is the frame tick. Other threads hand work to the scheduler, and the tick
 * runs timers, then that work, and empties the autorelease pool. Most tests share the manager of
 * this process, so they take their timers away again. Those that depend on a first use, or that
 * take the manager apart, are disabled by name and started by one test in fresh processes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/AsyncTaskPool.h"
#include "framework/netlib/AutoreleasePool.h"
#include "framework/netlib/Console.h"
#include "framework/netlib/Log.h"
#include "framework/netlib/Configuration.h"
#include "framework/netlib/NetHttpClient.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"
#include "framework/netlib/SocketClient.h"
#include "platform/time/HostClock.h"
#include "tests/framework/netlib/NetTestSupport.h"

using namespace netlib;

namespace {

// Makes destruction visible: the destructor adds one to an int that belongs to the test, which
// must outlive the object.
class Counted : public Ref {
public:
    explicit Counted(int* destroyed) : _destroyed(destroyed) {}
    ~Counted() override { ++*_destroyed; }

private:
    int* _destroyed;
};

// Runs one of the disabled tests below in a process of its own, where nothing of the
// runtime exists yet.
int runInFreshProcess(const char* testName)
{
    // The child at once replaces itself with a new run of this same program, so it inherits no
    // manager, scheduler or threads. The _exit is reached only if that failed, and 127 then makes
    // the test fail.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string filter = std::string("--gtest_filter=NetworkMgrFreshProcess.") + testName;
        const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so it is reported as -1 and cannot pass for a
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(NetworkMgr, OneManagerWithItsPartsForEveryCaller)
{
    NetworkMgr* first = NetworkMgr::getInstance();
    ASSERT_NE(first, nullptr);
    Scheduler* scheduler = first->getScheduler();
    EXPECT_EQ(first, NetworkMgr::getInstance());
    EXPECT_EQ(scheduler, NetworkMgr::getInstance()->getScheduler());
    EXPECT_NE(first->getConsole(), nullptr);
    EXPECT_NE(first->getNetHttpClient(), nullptr);
    ASSERT_NE(first->getSocketClient(), nullptr);
    EXPECT_FALSE(first->getSocketClient()->isConnected());
    EXPECT_FALSE(first->getConsole()->isRunning());
}

TEST(NetworkMgr, TickClearsTheAutoreleasePoolEvenWithNothingQueued)
{
    int destroyed = 0;
    (new Counted(&destroyed))->autorelease();
    // Still alive here, because autorelease puts the object into the pool and the pool is emptied
    // by the tick.
    EXPECT_EQ(destroyed, 0);
    NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(destroyed, 1);
}

TEST(NetworkMgr, WorkerQueuedWorkRunsInTheNextTickAfterTimers)
{
    NetworkMgr* manager = NetworkMgr::getInstance();
    Scheduler* scheduler = manager->getScheduler();
    std::vector<std::string> order;
    int target = 0;
    scheduler->schedule([&](float) { order.push_back("timer"); }, &target, 0.0f, false, "t");
    manager->mainLoop(1.0f / 60.0f); // arms the timer
    // Drops anything the arming tick recorded, so the comparison below sees the entries of one
    // tick.
    order.clear();

    std::thread worker([&] { scheduler->performFunctionInMainThread([&] { order.push_back("queued"); }); });
    worker.join();
    // The worker has been joined, so an empty list proves that its function was queued and not run
    // on the worker.
    EXPECT_TRUE(order.empty());
    manager->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "queued"}));
    // The timer refers to local variables of this test, so leaving it scheduled would let a later
    // tick use them after they are gone.
    scheduler->unscheduleAllForTarget(&target);
}

TEST(NetworkMgr, ResetDropsTimersAndCallbacksButNotQueuedWork)
{
    NetworkMgr* manager = NetworkMgr::getInstance();
    Scheduler* scheduler = manager->getScheduler();
    int target = 0;
    int ticks = 0;
    int timers = 0;
    int queued = 0;
    scheduler->schedulePerFrame([&](float) { ++ticks; }, &target, 0, false);
    scheduler->schedule([&](float) { ++timers; }, &target, 0.0f, false, "t");
    // Queued before the reset, so the final count of 1 shows that the reset spared it while both
    // timers were removed.
    scheduler->performFunctionInMainThread([&] { ++queued; });
    manager->reset();
    EXPECT_FALSE(scheduler->isScheduled("t", &target));
    manager->mainLoop(0.1f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(queued, 1);
}

TEST(NetworkMgr, PauseAndResumeOnlyFlipTheFlag)
{
    NetworkMgr* manager = NetworkMgr::getInstance();
    int queued = 0;
    manager->pause();
    EXPECT_TRUE(manager->isPaused());
    manager->getScheduler()->performFunctionInMainThread([&] { ++queued; });
    manager->mainLoop(0.0f);
    // The queued work ran although the manager was paused: the flag does not hold the tick back.
    EXPECT_EQ(queued, 1);
    manager->resume();
    EXPECT_FALSE(manager->isPaused());
}

TEST(NetworkMgr, FreeFunctions)
{
    EXPECT_STREQ(netlibVersion(), "netlib 1.0.0a");

    const struct {
        int x;
        int pot;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1025, 2048}, {1 << 30, 1 << 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(nlNextPOT(c.x), c.pot) << c.x;
    }

    // 12 seconds give 12000 and 999999 microseconds give 999, cut and not rounded, hence 12999. In
    // the same way 999 microseconds give 0.
    EXPECT_EQ(utils::millisecondsFrom(12, 999999), 12999);
    EXPECT_EQ(utils::millisecondsFrom(0, 999), 0);
    EXPECT_DOUBLE_EQ(utils::gettimeFrom(12, 500000), 12.5);
}

TEST(NetworkMgr, ClockReadingsFollowTheHostClock)
{
    zvp::HostClock::SetFixedStep(true);
    zvp::HostClock::SetDateOrigin(1000000000.25);
    const double t = utils::gettime();
    const int64_t ms = utils::getTimeInMilliseconds();
    // Both readings are taken before the reset, and the reset comes before the checks so that the
    // fixed clock does not stay on for later tests.
    zvp::HostClock::Reset();
    EXPECT_NEAR(t, 1000000000.25, 0.01);
    // The same origin in milliseconds; the tolerance of 10 matches the 0.01 seconds allowed above.
    EXPECT_NEAR(static_cast<double>(ms), 1000000000250.0, 10.0);
}

TEST(NetworkMgr, FirstUseInAFreshProcess)
{
    // The name goes into the child's filter, so it must match the test's name exactly, prefix
    // included. Exit code 0 means that the child's checks passed.
    EXPECT_EQ(runInFreshProcess("DISABLED_LogLineCreatesTheManager"), 0);
    EXPECT_EQ(runInFreshProcess("DISABLED_SeveralThreadsAskFirst"), 0);
    EXPECT_EQ(runInFreshProcess("DISABLED_TaskPoolCompletionsArriveThroughTheTick"), 0);
    EXPECT_EQ(runInFreshProcess("DISABLED_TaskPoolCompletionBeforeTheManagerExists"), 0);
    EXPECT_EQ(runInFreshProcess("DISABLED_TickWithoutAScheduler"), 0);
    EXPECT_EQ(runInFreshProcess("DISABLED_DestroyingTheManagerDestroysTheConfiguration"), 0);
}

// ---- run only by FirstUseInAFreshProcess -------------------------------------------------

TEST(NetworkMgrFreshProcess, DISABLED_LogLineCreatesTheManager)
{
    // Logging comes before any call to getInstance, so the log call is the first use of the
    // network layer in this process.
    testing::internal::CaptureStdout();
    netlib::log("first line %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first line 1\n");
    NetworkMgr* manager = NetworkMgr::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->getConsole(), nullptr);
    EXPECT_NE(manager->getScheduler(), nullptr);
}

TEST(NetworkMgrFreshProcess, DISABLED_SeveralThreadsAskFirst)
{
    std::atomic<bool> go{false};
    // Sized beforehand so that each thread writes a slot of its own without a lock; the slots are
    // read after the joins.
    std::vector<NetworkMgr*> seen(8, nullptr);
    std::vector<Scheduler*> schedulers(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            while (!go) {
            }
            seen[i] = NetworkMgr::getInstance();
            schedulers[i] = seen[i]->getScheduler();
        });
    }
    go = true;
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        // Every caller must see a finished manager, with its scheduler in place, and not one still
        // being built.
        EXPECT_NE(schedulers[i], nullptr);
        EXPECT_EQ(schedulers[i], schedulers[0]);
    }
}

TEST(NetworkMgrFreshProcess, DISABLED_TaskPoolCompletionsArriveThroughTheTick)
{
    NetworkMgr::getInstance();
    // Atomic because the worker sets it, whereas completed is plain because the tick sets it on
    // this thread.
    std::atomic<bool> ran{false};
    bool completed = false;
    AsyncTaskPool::getInstance()->enqueue(
        0, [&](void*) { completed = true; }, nullptr, [&] { ran = true; });
    EXPECT_TRUE(nettest::tickUntil([&] { return completed; }));
    EXPECT_TRUE(ran);
    AsyncTaskPool::destroyInstance();
}

TEST(NetworkMgrFreshProcess, DISABLED_TaskPoolCompletionBeforeTheManagerExists)
{
    // The task finishes before anything has made the manager: its completion waits on the
    // scheduler of the manager made for it, and the first tick delivers it.
    std::atomic<bool> ran{false};
    bool completed = false;
    AsyncTaskPool::getInstance()->enqueue(
        0, [&](void*) { completed = true; }, nullptr, [&] { ran = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits without ticking, since tickUntil would itself ask for the manager and deliver the
    // completion too early for this test.
    while (!ran && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(ran);
    AsyncTaskPool::destroyInstance(); // joins the worker: the completion is queued by now
    // The task is done and its worker joined, yet the completion has not run, so it was left for
    // the tick.
    EXPECT_FALSE(completed);
    NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_TRUE(completed);
}

TEST(NetworkMgrFreshProcess, DISABLED_TickWithoutAScheduler)
{
    NetworkMgr* manager = NetworkMgr::getInstance();
    manager->setScheduler(nullptr);
    EXPECT_EQ(manager->getScheduler(), nullptr);
    // The tick still empties the pool; reset has nothing to remove.
    int destroyed = 0;
    (new Counted(&destroyed))->autorelease();
    manager->mainLoop(1.0f / 60.0f);
    manager->reset();
    EXPECT_EQ(destroyed, 1);

    auto* scheduler = new Scheduler();
    manager->setScheduler(scheduler);
    // Drops the creator's reference. The manager holds its own, which is why the scheduler can
    // still be used through it below.
    scheduler->release();
    bool ran = false;
    manager->getScheduler()->performFunctionInMainThread([&] { ran = true; });
    manager->mainLoop(1.0f / 60.0f);
    EXPECT_TRUE(ran);
}

TEST(NetworkMgrFreshProcess, DISABLED_DestroyingTheManagerDestroysTheConfiguration)
{
    NetworkMgr* manager = NetworkMgr::getInstance();
    Configuration::getInstance()->setValue("marker", Value(7));
    ASSERT_EQ(Configuration::getInstance()->getValue("marker").asInt(), 7);
    // Drops the last reference, which destroys the manager and the configuration with it. The
    // pointer must not be used after this.
    manager->release();
    // A later use finds a fresh store, with none of the old settings.
    EXPECT_EQ(Configuration::getInstance()->getValue("marker").getType(), Value::Type::NONE);
    // The check above made a new store with no manager to destroy it, so it is destroyed here.
    Configuration::destroyInstance();
}
