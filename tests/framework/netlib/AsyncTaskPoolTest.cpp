/*
 * Checks a worker pool whose tasks run on background threads while their completion callbacks run
 * on the thread that ticks a Scheduler. The fixture creates the scheduler and registers it with
 * the pool; a test then enqueues a queue number, a completion, a pointer for that completion and
 * the task body, waits on a Latch, and ticks until the completion has landed. Destroying the pool
 * joins its workers, so the tests use that call as the point after which no task can still be
 * running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/AsyncTaskPool.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"

using namespace netlib;

namespace {

// Waits for a condition set by a worker, with a bound so a fault fails instead of hanging.
class Latch {
public:
    // The flag is set under the mutex, so a waiter cannot check it, miss the change and then sleep
    // through the notification. Nothing clears it again, so a later wait returns at once.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate is checked before sleeping and after each wakeup, which covers both an
        // earlier open and a spurious wakeup. The result is false only when ten seconds pass
        // without an open.
        return _cv.wait_for(lock, std::chrono::seconds(10), [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};

// Gives each test its own scheduler as the target of completions, and removes the pool afterwards
// because it is shared by the whole process.
class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scheduler = new Scheduler();
        AsyncTaskPool::setCompletionScheduler(scheduler);
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        // The pool goes first, since a worker that is still running could hand a completion to the
        // scheduler released below.
        AsyncTaskPool::destroyInstance();
        AsyncTaskPool::setCompletionScheduler(nullptr);
        scheduler->release();
    }

    // Ticks until n completions have arrived; each tick is one frame of the main thread.
    void tickUntil(const std::vector<int>& completions, size_t n, Latch* lastTaskDone)
    {
        // A failed assertion leaves only this helper, not the calling test, whose own expectations
        // then report the missing completions.
        ASSERT_TRUE(lastTaskDone->wait());
        // The completion is queued right after the task returns; one more tick may be needed
        // when it lands just after a tick has copied the queue out.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (completions.size() < n && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.0f);
            std::this_thread::yield();
        }
    }

    Scheduler* scheduler = nullptr;
    std::thread::id mainThread;
};

} // namespace

TEST_F(AsyncTaskPoolTest, TasksRunInOrderOffTheMainThreadAndCompleteOnTheTick)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    EXPECT_EQ(pool, AsyncTaskPool::getInstance());

    // Guards ran and taskThreads, which the worker writes while the test is running.
    std::mutex ranMutex;
    std::vector<int> ran;
    std::vector<std::thread::id> taskThreads;
    std::vector<int> completions;
    std::vector<std::thread::id> completionThreads;
    Latch done;
    // Must outlive the completions, because each receives a pointer to its own element; the values
    // 10, 11 and 12 show which parameter arrived and in what order.
    int params[3] = {10, 11, 12};

    for (int i = 0; i < 3; ++i) {
        pool->enqueue(
            0,
            [&](void* p) {
                completions.push_back(*static_cast<int*>(p));
                completionThreads.push_back(std::this_thread::get_id());
            },
            &params[i],
            [&, i]() {
                // The index is captured by value, since the loop may have moved on by the time a
                // worker runs this.
                std::lock_guard<std::mutex> lock(ranMutex);
                ran.push_back(i);
                taskThreads.push_back(std::this_thread::get_id());
                // Tasks of one queue run in order, so the third one opening the latch means that
                // all three have run.
                if (i == 2) {
                    done.open();
                }
            });
    }

    ASSERT_TRUE(done.wait());
    // Finished tasks deliver nothing until the main thread ticks.
    EXPECT_TRUE(completions.empty());
    tickUntil(completions, 3, &done);

    {
        std::lock_guard<std::mutex> lock(ranMutex);
        EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
        ASSERT_EQ(3u, taskThreads.size());
        EXPECT_NE(mainThread, taskThreads[0]);
        EXPECT_EQ(taskThreads[0], taskThreads[1]) << "one worker per queue";
        EXPECT_EQ(taskThreads[0], taskThreads[2]);
    }
    EXPECT_EQ((std::vector<int>{10, 11, 12}), completions);
    for (auto id : completionThreads) {
        EXPECT_EQ(mainThread, id);
    }
}

// The function posted by the task body reaches the scheduler before the body returns, and the
// completion is queued only afterwards, so one list must read 1 and then 2.
TEST_F(AsyncTaskPoolTest, WorkQueuedByATaskArrivesBeforeItsCompletion)
{
    std::vector<int> order;
    Latch done;
    AsyncTaskPool::getInstance()->enqueue(
        1, [&](void*) { order.push_back(2); }, nullptr,
        [&]() {
            scheduler->performFunctionInMainThread([&]() { order.push_back(1); });
            done.open();
        });
    tickUntil(order, 2, &done);
    EXPECT_EQ((std::vector<int>{1, 2}), order);
}

namespace {
// Opens a latch when the last copy of the task that holds it is destroyed: a dropped task
// is destroyed without running, so this tells the running task that the drop has happened.
struct OpenOnDestroy {
    explicit OpenOnDestroy(Latch* latch) : latch(latch) {}
    ~OpenOnDestroy() { latch->open(); }
    Latch* latch;
};
} // namespace

// The pool is destroyed while the first task is blocked and the second waits behind it in queue 0.
TEST_F(AsyncTaskPoolTest, DestroyDropsQueuedTasksButARunningOneCompletes)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    Latch started;
    Latch dropped;
    std::vector<int> completions;
    std::atomic<int> ran{0};
    std::atomic<bool> droppedBeforeFinish{false};

    pool->enqueue(
        0, [&](void*) { completions.push_back(1); }, nullptr,
        [&]() {
            started.open();
            // Stores true only if the queued task was dropped while this one was still running. If
            // the pool joined its worker before clearing the queue, the wait would run out and
            // store false.
            droppedBeforeFinish = dropped.wait();
            ++ran;
        });
    {
        // The enclosing block ends the test's own reference to the sentinel, so the queued task
        // holds the last one. Otherwise the latch could not open during the destruction.
        auto sentinel = std::make_shared<OpenOnDestroy>(&dropped);
        pool->enqueue(
            0, [&](void*) { completions.push_back(2); }, nullptr, [&ran, sentinel]() { ++ran; });
    }
    // Without this wait the pool could be destroyed before a worker picked up the first task, and
    // that one would be dropped too.
    ASSERT_TRUE(started.wait());

    AsyncTaskPool::destroyInstance();

    EXPECT_TRUE(droppedBeforeFinish.load());
    EXPECT_EQ(1, ran.load()) << "the queued task never ran";
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<int>{1}), completions) << "the running task's completion still arrives";

    // A fresh pool after destruction works as the first did.
    AsyncTaskPool* again = AsyncTaskPool::getInstance();
    Latch done;
    std::vector<int> more;
    again->enqueue(
        2, [&](void*) { more.push_back(7); }, nullptr, [&]() { done.open(); });
    tickUntil(more, 1, &done);
    EXPECT_EQ((std::vector<int>{7}), more);
}

TEST_F(AsyncTaskPoolTest, UnknownQueueAndMissingSchedulerAreHandled)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    bool ran = false;
    // Queues 0, 1 and 2 are used as valid ones in these tests; 3 and -1 lie just outside them on
    // either side, and a task sent there must not run.
    pool->enqueue(
        3, [](void*) {}, nullptr, [&]() { ran = true; });
    pool->enqueue(
        -1, [](void*) {}, nullptr, [&]() { ran = true; });
    AsyncTaskPool::destroyInstance();
    EXPECT_FALSE(ran);

    // With no scheduler registered the completion goes to the network manager's, not lost.
    AsyncTaskPool::setCompletionScheduler(nullptr);
    Latch done;
    bool completed = false;
    AsyncTaskPool::getInstance()->enqueue(
        0, [&](void*) { completed = true; }, nullptr, [&]() { done.open(); });
    ASSERT_TRUE(done.wait());
    AsyncTaskPool::destroyInstance(); // joins the worker: its completion step is over
    scheduler->update(0.0f);
    EXPECT_FALSE(completed) << "the withdrawn scheduler got it";
    NetworkMgr::getInstance()->getScheduler()->update(0.0f);
    EXPECT_TRUE(completed);
}

TEST_F(AsyncTaskPoolTest, RunningTaskMayAskForThePoolWhileItIsDestroyed)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    Latch started;
    Latch dropped;
    // Written by the worker and read after the destruction has joined it, so it needs no atomic.
    AsyncTaskPool* seenByTask = nullptr;
    std::atomic<int> lateRuns{0};
    std::atomic<int> lateCompletions{0};
    pool->enqueue(
        0, [](void*) {}, nullptr,
        [&]() {
            started.open();
            // A failure returns from the task at once and leaves seenByTask null, which the
            // comparison with pool then reports too.
            ASSERT_TRUE(dropped.wait());
            seenByTask = AsyncTaskPool::getInstance();
            // Every queue is stopping by now, the task's own and the ones not joined yet.
            for (int queue : {0, 2}) {
                seenByTask->enqueue(
                    queue, [&](void*) { ++lateCompletions; }, nullptr, [&]() { ++lateRuns; });
            }
        });
    {
        auto sentinel = std::make_shared<OpenOnDestroy>(&dropped);
        pool->enqueue(
            0, [](void*) {}, nullptr, [sentinel]() {});
    }
    ASSERT_TRUE(started.wait());
    // Capturing spans the whole destruction, so the log includes what the refused enqueue calls
    // print.
    testing::internal::CaptureStdout();
    AsyncTaskPool::destroyInstance();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pool, seenByTask) << "the task built a second pool during the destruction";
    EXPECT_NE(std::string::npos, log.find("already stop")) << log;
    scheduler->update(0.0f);
    EXPECT_EQ(0, lateRuns.load());
    EXPECT_EQ(0, lateCompletions.load());
}

TEST_F(AsyncTaskPoolTest, FirstUseFromSeveralThreadsCreatesOnePool)
{
    // Makes sure that no instance exists, so the threads race for the creation itself.
    AsyncTaskPool::destroyInstance();
    std::vector<AsyncTaskPool*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes its own element of a vector that already has its full size, so no
        // lock is needed, and the joins make the writes visible to the final loop.
        threads.emplace_back([&seen, i]() { seen[i] = AsyncTaskPool::getInstance(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (AsyncTaskPool* p : seen) {
        EXPECT_EQ(seen[0], p);
    }
}
