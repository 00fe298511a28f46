/*
 * Drives a Scheduler by hand with chosen time steps and checks what fires, in which order and how
 * often. A timer's first update only arms it, and later ones add dt to its elapsed time; per-frame
 * callbacks run from the first update on. Within one update the per-frame callbacks run by
 * priority, then timers, then queued functions, then queued parameter calls. Targets are
 * identified by address and not retained, so plain ints serve as targets and real objects must be
 * unscheduled before they die. Most callbacks capture test locals by reference, so they must not
 * run once the test body has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/AutoreleasePool.h"
#include "framework/netlib/Scheduler.h"

using namespace netlib;

namespace {

// Firing times such as 0.1f have no exact binary form, so they are compared within this margin.
constexpr float kTol = 1e-5f;

// Owns one scheduler per test; the scheduler is a Ref like any runtime object.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    // Runs after the test body's locals are gone. Releasing the only reference destroys the
    // scheduler, which must not invoke callbacks that are still registered or queued.
    void TearDown() override { scheduler->release(); }

    Scheduler* scheduler = nullptr;
    // Only the addresses of these ints matter, as distinct target identities; their values are not
    // read.
    int targetA = 0;
    int targetB = 0;
    int targetC = 0;
    int targetD = 0;
    int targetE = 0;
};

// A Ref target for selector timers.
class Ticker : public Ref {
public:
    // Stores the dt of each firing, so a test can check both how often and with what step it was
    // called.
    void tick(float dt) { ticks.push_back(dt); }
    std::vector<float> ticks;
};

} // namespace

TEST_F(SchedulerTest, TimerFiringsOverFixedSteps)
{
    struct Case {
        const char* name;
        float interval;
        // Counts firings after the first one: 0 fires once, 2 fires three times.
        unsigned int repeat;
        // Stands in for the first interval: with delay 2.0 and interval 1.0 the first firing comes
        // at 2.0 and receives 2.0, the next one comes 1.0 later.
        float delay;
        std::vector<float> dts;         // the first update only arms the timer
        std::vector<float> firings;     // dt passed to each firing
        std::vector<int> firedAtUpdate; // the update (0-based) of each firing
    };
    // Two cases traced. Interval 1.0 with steps of 0.4: update 0 arms, elapsed is 0.4 and 0.8
    // after updates 1 and 2, then 1.2 at update 3 fires with dt 1.0, the interval and not the
    // step. Delay 2.0 with steps of 0.5: update 0 arms, update 4 reaches 2.0 and fires, update 6
    // adds the 1.0 interval and fires again, and repeat 1 is then used up, so updates 7 and 8 do
    // nothing.
    const Case cases[] = {
        {"interval 1.0 with steps of 0.4 fires in the fourth update",
         1.0f,
         REPEAT_FOREVER,
         0.0f,
         {0.4f, 0.4f, 0.4f, 0.4f},
         {1.0f},
         {3}},
        {"interval 0 fires every update with its dt",
         0.0f,
         REPEAT_FOREVER,
         0.0f,
         {0.5f, 0.25f, 0.125f},
         {0.25f, 0.125f},
         {1, 2}},
        {"a large step fires several times",
         0.1f,
         REPEAT_FOREVER,
         0.0f,
         {0.016f, 0.35f},
         {0.1f, 0.1f, 0.1f},
         {1, 1, 1}},
        {"repeat 0 fires once", 0.1f, 0, 0.0f, {0.0f, 0.1f, 0.1f, 0.1f}, {0.1f}, {1}},
        {"repeat 2 fires three times", 0.1f, 2, 0.0f, {0.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f}, {1, 1, 1}},
        {"delay 2.0 then interval 1.0, repeat 1",
         1.0f,
         1,
         2.0f,
         {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {2.0f, 1.0f},
         {4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> firings;
        std::vector<int> at;
        int update = 0;
        // update is captured by reference, so each firing records the index of the update that is
        // running at that moment.
        scheduler->schedule(
            [&](float dt) {
                firings.push_back(dt);
                at.push_back(update);
            },
            &targetA, c.interval, c.repeat, c.delay, false, "t");
        for (; update < static_cast<int>(c.dts.size()); ++update) {
            scheduler->update(c.dts[static_cast<size_t>(update)]);
        }
        // Must stop the test on a mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(c.firings.size(), firings.size());
        for (size_t i = 0; i < firings.size(); ++i) {
            EXPECT_NEAR(c.firings[i], firings[i], kTol) << "firing " << i;
            EXPECT_EQ(c.firedAtUpdate[i], at[i]) << "firing " << i;
        }
        // The next case reuses the same target and key. If this timer stayed, scheduling again
        // would only change its interval, and its callback would refer to vectors of a finished
        // iteration.
        scheduler->unscheduleAllForTarget(&targetA);
    }
}

TEST_F(SchedulerTest, ElapsedLeftOverIsKept)
{
    std::vector<float> fired;
    scheduler->schedule([&](float dt) { fired.push_back(dt); }, &targetA, 0.1f, false, "k");
    scheduler->update(0.0f);
    // Three intervals of 0.1 fit into 0.35, and the remainder is carried over, not dropped.
    scheduler->update(0.35f);
    ASSERT_EQ(3u, fired.size());
    // 0.05 remains: another 0.05 makes exactly one more firing.
    scheduler->update(0.04f);
    // 0.05 + 0.04 = 0.09 is still short of 0.1; the next step brings it to 0.11.
    EXPECT_EQ(3u, fired.size());
    scheduler->update(0.02f);
    EXPECT_EQ(4u, fired.size());
}

TEST_F(SchedulerTest, RepeatCountsAtTheTop)
{
    int forever = 0;
    int huge = 0;
    scheduler->schedule([&](float) { ++forever; }, &targetA, 0.0f, REPEAT_FOREVER, 0.0f, false, "forever");
    // One above REPEAT_FOREVER and the largest 32-bit value. Computing repeat + 1 would wrap to 0
    // here and end the timer at once, so this guards the end test against that overflow.
    scheduler->schedule([&](float) { ++huge; }, &targetB, 0.0f, 4294967295u, 0.0f, false, "huge");
    for (int i = 0; i < 200; ++i) {
        scheduler->update(1.0f / 60.0f);
    }
    // 200 updates less the first, which only arms.
    EXPECT_EQ(199, forever);
    EXPECT_EQ(199, huge);
    EXPECT_TRUE(scheduler->isScheduled("forever", &targetA));
    EXPECT_TRUE(scheduler->isScheduled("huge", &targetB));
    EXPECT_EQ(4294967294u, REPEAT_FOREVER);
}

TEST_F(SchedulerTest, ExhaustedTimerIsRemoved)
{
    int fired = 0;
    scheduler->schedule([&](float) { ++fired; }, &targetA, 0.1f, 0, 0.0f, false, "once");
    scheduler->update(0.0f);
    scheduler->update(0.1f);
    EXPECT_EQ(1, fired);
    // The timer goes within the update that uses up its last repeat, without an unschedule call.
    EXPECT_FALSE(scheduler->isScheduled("once", &targetA));
    EXPECT_FALSE(scheduler->isTargetPaused(&targetA));
}

TEST_F(SchedulerTest, SchedulingTheSameKeyOnlyReplacesTheInterval)
{
    std::vector<std::string> fired;
    scheduler->schedule([&](float) { fired.push_back("first"); }, &targetA, 1.0f, false, "k");
    scheduler->update(0.0f);
    scheduler->update(0.5f);
    // Target and key match the running timer, so the new callback is discarded and only the
    // interval changes.
    scheduler->schedule([&](float) { fired.push_back("second"); }, &targetA, 0.25f, false, "k");
    scheduler->update(0.0f);
    // Elapsed (0.5) is kept; the new interval 0.25 fires twice with the first callback.
    ASSERT_EQ(2u, fired.size());
    EXPECT_EQ("first", fired[0]);
    EXPECT_EQ("first", fired[1]);
}

TEST_F(SchedulerTest, SelectorTimers)
{
    auto* ticker = new Ticker();
    // There is no key string here: the selector together with the target identifies the timer.
    scheduler->schedule(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker, 0.5f, false);
    EXPECT_TRUE(scheduler->isScheduled(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker));
    EXPECT_EQ(1u, ticker->getReferenceCount()) << "targets are not retained";
    scheduler->update(0.0f);
    // 1.0 holds two intervals of 0.5, and each firing receives 0.5, not 1.0.
    scheduler->update(1.0f);
    ASSERT_EQ(2u, ticker->ticks.size());
    EXPECT_NEAR(0.5f, ticker->ticks[0], kTol);
    scheduler->unschedule(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker);
    EXPECT_FALSE(scheduler->isScheduled(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker));
    scheduler->update(1.0f);
    EXPECT_EQ(2u, ticker->ticks.size());

    // repeat 0 through the selector overload: the timer cancels itself by its selector.
    scheduler->schedule(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker, 0.1f, 0, 0.0f, false);
    scheduler->update(0.0f);
    // The step covers several intervals of 0.1, yet repeat 0 allows one firing: the total goes
    // from 2 to 3.
    scheduler->update(1.0f);
    EXPECT_EQ(3u, ticker->ticks.size());
    EXPECT_FALSE(scheduler->isScheduled(NL_SCHEDULE_SELECTOR(Ticker::tick), ticker));
    // Its timer has already cancelled itself. Since the scheduler keeps no reference, freeing the
    // ticker earlier would leave a timer with a dangling target.
    ticker->release();
}

TEST_F(SchedulerTest, PerFrameOrderByPriority)
{
    std::vector<std::string> order;
    scheduler->schedulePerFrame([&](float) { order.push_back("A-5"); }, &targetA, -5, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("B3"); }, &targetB, 3, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("C0"); }, &targetC, 0, false);
    // Has the same priority as A and is scheduled later, so it runs after A but before C0. Lower
    // priorities run first, and ties keep the order of scheduling.
    scheduler->schedulePerFrame([&](float) { order.push_back("D-5"); }, &targetD, -5, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("E7"); }, &targetE, 7, false);
    scheduler->update(0.016f);
    EXPECT_EQ((std::vector<std::string>{"A-5", "D-5", "C0", "B3", "E7"}), order);
}

TEST_F(SchedulerTest, PerFrameRescheduling)
{
    std::vector<std::string> order;
    scheduler->schedulePerFrame([&](float) { order.push_back("A"); }, &targetA, 1, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("B"); }, &targetB, 2, false);
    // Same priority: the first callback stays, and so does its paused state.
    scheduler->schedulePerFrame([&](float) { order.push_back("A-new"); }, &targetA, 1, true);
    // A still runs although the repeated call passed paused as true, which shows that the whole
    // call was ignored.
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), order);

    // Another priority: the old callback goes and the new one is placed by its priority.
    order.clear();
    // Moving A from priority 1 to 3 puts it behind B, which has 2.
    scheduler->schedulePerFrame([&](float) { order.push_back("A-new"); }, &targetA, 3, false);
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"B", "A-new"}), order);
}

TEST_F(SchedulerTest, PerFrameUnscheduleDuringUpdate)
{
    std::vector<std::string> order;
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("A");
            scheduler->unscheduleUpdate(&targetA); // itself
        },
        &targetA, 0, false);
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back("B");
            scheduler->unscheduleUpdate(&targetC); // the next entry of the same list
        },
        &targetB, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("C"); }, &targetC, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("D"); }, &targetD, 0, false);
    // First update: A removes itself, B removes C before its turn, D still runs, giving A B D.
    // Second update: B and D are left, and B's repeated removal of C does nothing.
    scheduler->update(0.0f);
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "D", "B", "D"}), order);
}

TEST_F(SchedulerTest, RemovedPerFrameEntryLivesUntilTheEndOfTheUpdate)
{
    // The callback captures this shared state by copy, so the weak pointer below expires exactly
    // when the scheduler destroys the callback.
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    bool aliveAfterRemoval = false;
    scheduler->schedulePerFrame(
        [this, state](float) {
            ++*state;
            // The callback runs from the entry it removes here. Destroying the entry at once would
            // destroy the closure while it executes, so destruction has to wait.
            scheduler->unscheduleUpdate(&targetA);
        },
        &targetA, -1, false);
    // Drops the test's own reference and leaves the scheduled callback as the only owner.
    state.reset();
    // Runs after the removal, in the same update: the removed entry (and its callback's
    // captures) must still exist.
    scheduler->schedulePerFrame([&](float) { aliveAfterRemoval = !watch.expired(); }, &targetB, 1, false);
    scheduler->update(0.0f);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(watch.expired()) << "destroyed at the end of the update";

    // Outside an update the entry goes at once.
    auto other = std::make_shared<int>(0);
    std::weak_ptr<int> otherWatch = other;
    scheduler->schedulePerFrame([other](float) {}, &targetC, 0, false);
    other.reset();
    // No callback is running, so nothing can still be using the entry and it need not be kept.
    scheduler->unscheduleUpdate(&targetC);
    EXPECT_TRUE(otherWatch.expired());
}

TEST_F(SchedulerTest, TimerUnschedulingItselfFiresOnce)
{
    int fired = 0;
    int other = 0;
    scheduler->schedule(
        [&](float) {
            ++fired;
            scheduler->unschedule("self", &targetA);
        },
        &targetA, 0.1f, false, "self");
    // Shares the target with the first timer and comes after it in that target's list. When the
    // first is removed in mid-walk this one moves into its slot, and a loop that simply stepped on
    // would miss it.
    scheduler->schedule([&](float) { ++other; }, &targetA, 0.1f, false, "other");
    scheduler->update(0.0f);
    scheduler->update(0.5f); // several intervals: the aborted timer stops after one
    EXPECT_EQ(1, fired);
    EXPECT_EQ(5, other) << "the timer that moved into the removed slot is not skipped";
    EXPECT_FALSE(scheduler->isScheduled("self", &targetA));
    scheduler->update(0.5f);
    EXPECT_EQ(1, fired);
}

TEST_F(SchedulerTest, UnscheduleAllForTargetInsideItsOwnTimer)
{
    int fired = 0;
    scheduler->schedule(
        [&](float) {
            ++fired;
            // Takes away more than the running timer: timer b and the per-frame callback of the
            // same target go too, while the scheduler is still walking that target's timers.
            scheduler->unscheduleAllForTarget(&targetA);
        },
        &targetA, 0.0f, false, "a");
    scheduler->schedule([&](float) { ++fired; }, &targetA, 0.0f, false, "b");
    scheduler->schedulePerFrame([&](float) { ++fired; }, &targetA, 0, false);
    scheduler->update(0.0f);
    // The first update armed both timers and ran the per-frame callback. This one runs the
    // per-frame callback again and then timer a, which removes b before its turn: 2 + 1 = 3.
    scheduler->update(0.1f);
    EXPECT_EQ(3, fired) << "per-frame twice, then timer a once; b never ran";
    EXPECT_FALSE(scheduler->isScheduled("a", &targetA));
    scheduler->update(0.1f);
    EXPECT_EQ(3, fired);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityZero)
{
    std::vector<std::string> order;
    scheduler->schedulePerFrame([&](float) { order.push_back("neg"); }, &targetA, -1, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("zero"); }, &targetB, 0, false);
    scheduler->schedulePerFrame([&](float) { order.push_back("pos"); }, &targetC, 1, false);
    scheduler->schedule([&](float) { order.push_back("timer"); }, &targetD, 0.0f, false, "t");
    // Priority 0 itself is included, so zero and pos go while neg stays. Timers have no priority
    // and are removed as well.
    scheduler->unscheduleAllWithMinPriority(0);
    scheduler->update(0.0f);
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"neg", "neg"}), order);
    EXPECT_FALSE(scheduler->isScheduled("t", &targetD));

    // A target with timers loses its per-frame callback too, whatever its priority.
    scheduler->schedule([&](float) {}, &targetA, 0.0f, false, "t");
    // The same call spared this target's callback at priority -1 earlier; now that the target also
    // owns a timer, both go.
    scheduler->unscheduleAllWithMinPriority(0);
    scheduler->update(0.0f);
    EXPECT_EQ(2u, order.size());
    scheduler->unscheduleAll();
    scheduler->update(0.0f);
    EXPECT_EQ(2u, order.size());
}

TEST_F(SchedulerTest, PausingKeepsElapsedTime)
{
    EXPECT_FALSE(scheduler->isTargetPaused(&targetE)) << "unknown target";
    int timer = 0;
    int frames = 0;
    scheduler->schedule([&](float) { ++timer; }, &targetA, 1.0f, false, "t");
    scheduler->schedulePerFrame([&](float) { ++frames; }, &targetB, -3, false);
    scheduler->update(0.0f);
    // Leaves the timer with 0.6 of its 1.0 interval, which has to survive the pause.
    scheduler->update(0.6f);

    // Returns the targets it paused, so that exactly those can be resumed later. Timer targets are
    // included regardless of the minimum.
    std::set<void*> paused = scheduler->pauseAllTargetsWithMinPriority(-2);
    EXPECT_EQ((std::set<void*>{&targetA}), paused) << "the per-frame entry is below the minimum";
    EXPECT_TRUE(scheduler->isTargetPaused(&targetA));
    EXPECT_FALSE(scheduler->isTargetPaused(&targetB));
    // Time that passes during a pause is not added: 5.0 would otherwise fire the timer at once on
    // resuming.
    scheduler->update(5.0f);
    EXPECT_EQ(0, timer);
    EXPECT_EQ(3, frames);

    scheduler->resumeTargets(paused);
    scheduler->update(0.3f);
    EXPECT_EQ(0, timer);
    scheduler->update(0.1f);
    EXPECT_EQ(1, timer) << "0.6 + 0.3 + 0.1 reached the interval";

    std::set<void*> all = scheduler->pauseAllTargets();
    EXPECT_EQ(2u, all.size());
    scheduler->update(1.0f);
    EXPECT_EQ(5, frames);
    // Targets resume independently: the frame count moves on from 5 to 6 while the timer of
    // targetA stays paused.
    scheduler->resumeTarget(&targetB);
    scheduler->update(1.0f);
    EXPECT_EQ(6, frames);
    EXPECT_EQ(1, timer);

    // A paused target's existing entry keeps its state when another timer is added.
    int late = 0;
    // Passes paused as false, yet the new timer does not run, because the pause belongs to the
    // target and not to the single timer.
    scheduler->schedule([&](float) { ++late; }, &targetA, 0.0f, false, "late");
    EXPECT_TRUE(scheduler->isTargetPaused(&targetA));
    scheduler->update(1.0f);
    scheduler->update(1.0f);
    EXPECT_EQ(0, late);

    scheduler->pauseTarget(&targetC);
    EXPECT_FALSE(scheduler->isTargetPaused(&targetC)) << "pausing a target with nothing scheduled keeps nothing";
}

TEST_F(SchedulerTest, MainThreadQueueFromSeveralThreadsRunsInOrderAfterTimers)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    // Needs no lock: the workers only queue closures that refer to it, and the entries are added
    // during update on the main thread.
    std::vector<std::pair<int, int>> ran;
    std::vector<std::string> phases;
    scheduler->schedule([&](float) { phases.push_back("timer"); }, &targetA, 0.0f, false, "t");
    scheduler->update(0.0f); // arms the timer

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &ran]() {
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are captured by value, since the closure runs long after the worker's
                // loop has moved on and its thread has ended.
                scheduler->performFunctionInMainThread([t, i, &ran]() { ran.emplace_back(t, i); });
            }
        });
    }
    // With all workers joined, the 1000 closures are queued before the update.
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_TRUE(ran.empty()) << "nothing runs before the update";
    // Work queued from queued work waits for the next update. Running it in the same pass would
    // let a function that requeues itself keep update from returning.
    scheduler->performFunctionInMainThread([&]() {
        phases.push_back("queued");
        scheduler->performFunctionInMainThread([&]() { phases.push_back("queued by queued work"); });
    });
    scheduler->update(0.0f);

    ASSERT_EQ(static_cast<size_t>(kThreads * kPerThread), ran.size());
    // Holds the next index expected from each thread. How the threads interleave is left open, but
    // the calls of one thread must run in the order it queued them.
    std::vector<int> next(kThreads, 0);
    for (const auto& [t, i] : ran) {
        EXPECT_EQ(next[static_cast<size_t>(t)], i) << "thread " << t;
        next[static_cast<size_t>(t)] = i + 1;
    }
    EXPECT_EQ((std::vector<std::string>{"timer", "queued"}), phases);
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"timer", "queued", "timer", "queued by queued work"}), phases);
}

TEST_F(SchedulerTest, ParameterCallsCarryTheirPointersAndRunAfterFunctions)
{
    std::vector<std::string> order;
    int a = 1;
    int b = 2;
    int c = 3;
    std::vector<void*> received;
    std::thread worker([&]() {
        // The count covers the three pointers and not the closing nullptr, as the received list
        // shows.
        scheduler->performFunctionWithParamInMainTheard(
            [&](void** args, int count) {
                order.push_back("param");
                // Copies the pointers out, because the argument array belongs to the call object,
                // which is released after it has run.
                received.assign(args, args + count);
            },
            3, &a, &b, &c, nullptr);
        // Queued after the parameter call but run before it: plain functions go first whatever the
        // order of queueing.
        scheduler->performFunctionInMainThread([&]() { order.push_back("function"); });
    });
    worker.join();
    scheduler->update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"function", "param"}), order);
    EXPECT_EQ((std::vector<void*>{&a, &b, &c}), received);

    // An empty function is skipped; the call is still released (the leak check would see it).
    scheduler->performFunctionWithParamInMainTheard(nullptr, 1, &a, nullptr);
    scheduler->update(0.0f);
    EXPECT_EQ(2u, order.size());
}

TEST_F(SchedulerTest, RemovingQueuedWorkDropsItUnrun)
{
    int ran = 0;
    int x = 0;
    scheduler->performFunctionInMainThread([&]() { ++ran; });
    scheduler->performFunctionWithParamInMainTheard([&](void**, int) { ++ran; }, 1, &x, nullptr);
    // Covers both kinds of queued work, as neither increment shows up after the update.
    scheduler->removeAllFunctionsToBePerformedInMainThread();
    scheduler->update(0.0f);
    EXPECT_EQ(0, ran);

    // Work still queued when the scheduler goes is not run either.
    scheduler->performFunctionInMainThread([&]() { ++ran; });
    // Neither call may run during TearDown, as ran and x are out of scope by then.
    scheduler->performFunctionWithParamInMainTheard([&](void**, int) { ++ran; }, 1, &x, nullptr);
}

namespace {
// Needed because SchedulerParam::create takes a va_list, which only a variadic function can build.
// The result carries one reference that the caller must release.
SchedulerParam* makeParam(const SchedulerParam::Function& fn, uint64_t count, void* first, ...)
{
    va_list args;
    va_start(args, first);
    // first travels separately: it is a named parameter, so the va_list starts with the argument
    // after it.
    SchedulerParam* param = SchedulerParam::create(fn, count, first, args);
    va_end(args);
    return param;
}
} // namespace

TEST(SchedulerParam, CreatedOnAWorkerWithOneReferenceAndNothingInAPool)
{
    int a = 0;
    int b = 0;
    SchedulerParam* param = nullptr;
    std::thread worker([&]() { param = makeParam([](void**, int) {}, 2, &a, &b, nullptr); });
    // Besides ending the thread, the join makes its write to param visible here.
    worker.join();
    ASSERT_NE(nullptr, param);
    EXPECT_EQ(1u, param->getReferenceCount()) << "the queue's reference is the only one";
    // Nothing may release the object behind the queue's back; a pool entry would drop the sole
    // reference at the next clear.
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(param));
    EXPECT_EQ(2u, param->count);
    // The separately passed first pointer takes slot 0, and those from the va_list follow.
    EXPECT_EQ(&a, param->args[0]);
    EXPECT_EQ(&b, param->args[1]);
    param->release();

    // A count of 0 stores nothing (there is no slot for the first argument).
    SchedulerParam* empty = makeParam(nullptr, 0, &a, nullptr);
    EXPECT_EQ(nullptr, empty->args);
    empty->release();
}

// Entries are removed by target (and key); one without them could never be removed, so a
// repeat-0 timer would keep firing and the entries would outlive the scheduler.
TEST_F(SchedulerTest, EntriesWithoutTargetOrKeyAreRefused)
{
    int fired = 0;
    scheduler->schedule([&](float) { ++fired; }, nullptr, 0.0f, 0, 0.0f, false, "key");
    scheduler->schedule([&](float) { ++fired; }, &targetA, 0.0f, 0, 0.0f, false, "");
    scheduler->schedulePerFrame([&](float) { ++fired; }, nullptr, 0, false);
    Ticker* ticker = new Ticker();
    // Here the missing part is the selector, which takes the place of the key in this overload.
    scheduler->schedule(nullptr, ticker, 0.0f, 0, 0.0f, false);
    // Several updates are needed, as the first one only arms a timer and would hide an entry that
    // was wrongly accepted.
    for (int i = 0; i < 10; ++i) scheduler->update(0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(ticker->ticks.empty());
    ticker->release();

    // With a target and key, repeat 0 still fires exactly once.
    scheduler->schedule([&](float) { ++fired; }, &targetA, 0.0f, 0, 0.0f, false, "key");
    // The first update arms the timer, the second fires and removes it, and the other eight find
    // nothing to run.
    for (int i = 0; i < 10; ++i) scheduler->update(0.1f);
    EXPECT_EQ(fired, 1);
}
