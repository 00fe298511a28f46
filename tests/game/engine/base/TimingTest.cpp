#include <gtest/gtest.h>

#include "game/engine/base/FrameController.h"
#include "game/engine/base/FrameCounter.h"
#include "game/engine/base/Profiler.h"
#include "game/engine/base/Timer.h"
#include "platform/time/HostClock.h"

using namespace Quelm::Base;

namespace {

class FixedClock : public testing::Test {
protected:
    void SetUp() override {
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
    }
    void TearDown() override { zvp::HostClock::Reset(); }
};

constexpr double kFrameMs = 1000.0 / 60.0;

} // namespace

TEST_F(FixedClock, TimerAndSleepFollowTheHostClock) {
    Timer timer;
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 0.0);
    SleepMs(250);
    EXPECT_NEAR(timer.GetElapsedMs(), 250.0, 1e-6);
    zvp::HostClock::BeginFrame(); // frame 1 begins at 1/60 s, already passed
    EXPECT_NEAR(timer.GetElapsedMs(), 250.0, 1e-6);
    const double restarted = timer.Restart();
    EXPECT_NEAR(restarted, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 0.0);
    SleepMs(0);
    SleepMs(-5);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 0.0);
}

// A stopwatch built before the host chose fixed steps (the game's static frame clock) reads
// whole frames from the switch on, whatever real time passed before it; two runs then
// measure the same minimum load times to the frame.
TEST(TimerTimeLine, ATimerStartedOnRealTimeCountsFromTheSwitchToFixedSteps) {
    zvp::HostClock::Reset();
    const Timer early;
    zvp::HostClock::Sleep(0.002); // real time before the host's choice
    zvp::HostClock::SetFixedStep(true);
    EXPECT_DOUBLE_EQ(early.GetElapsedMs(), 0.0);
    for (int i = 0; i < 180; ++i) zvp::HostClock::BeginFrame();
    EXPECT_DOUBLE_EQ(early.GetElapsedMs(), 3000.0);
    // Started on the fixed clock, a timer is not moved by a later read.
    const Timer later;
    zvp::HostClock::BeginFrame();
    EXPECT_NEAR(later.GetElapsedMs(), kFrameMs, 1e-5); // whole nanoseconds
    // Setting the same mode again keeps the time line.
    zvp::HostClock::SetFixedStep(true);
    EXPECT_NEAR(early.GetElapsedMs(), 181 * kFrameMs, 1e-5);
    zvp::HostClock::Reset();
}

TEST_F(FixedClock, FrameControllerWaits) {
    struct Case {
        const char* what;
        double previous; // the tick before, which starts the period
        double now;
        double expectedWait;
        double expectedStart; // of the next period
    };
    const Case cases[] = {
        {"on time", 0.0, kFrameMs, 0.0, kFrameMs},
        {"5 ms after the previous tick", 100.0, 105.0, kFrameMs - 5.0, 100.0 + kFrameMs},
        {"late restarts at the tick", 100.0, 130.0, kFrameMs - 30.0, 130.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameController pacer(0.0);
        pacer.Reset(c.previous);
        const double wait = pacer.Tick(c.now);
        EXPECT_NEAR(wait, c.expectedWait, 1e-9);
        EXPECT_NEAR(pacer.GetStartTime(), c.expectedStart, 1e-9);
        EXPECT_EQ(pacer.GetFrames(), 0);
    }
}

TEST_F(FixedClock, FrameControllerOnTheFrameClock) {
    FrameCounter clock;
    FrameController pacer(0.0);
    EXPECT_DOUBLE_EQ(pacer.GetFrameRate(), 60.0);
    // Ticked exactly once per host frame: every wait is (near) zero.
    for (int i = 0; i < 120; ++i) {
        zvp::HostClock::BeginFrame();
        EXPECT_NEAR(pacer.Tick(clock.GetTime()), 0.0, 1e-6) << "frame " << i;
    }
    // At 30 fps a frame that took 5 ms waits the rest of its 33.33 ms, and the pacing loop
    // of the game (1 ms sleeps until the clock passed wait - 0.5 ms) lands on the due time.
    pacer.SetFrameRate(30.0);
    pacer.Reset(clock.GetTime());
    const double start = clock.GetTime();
    SleepMs(5);
    const double tickAt = clock.GetTime();
    const double wait = pacer.Tick(tickAt);
    EXPECT_NEAR(wait, 1000.0 / 30.0 - 5.0, 1e-6);
    int sleeps = 0;
    while (clock.GetTime() - tickAt <= wait - 0.5) {
        SleepMs(1);
        ++sleeps;
    }
    EXPECT_EQ(sleeps, 28);
    EXPECT_NEAR(pacer.GetStartTime(), start + 1000.0 / 30.0, 1e-6);
}

TEST_F(FixedClock, FrameCounterMeasuresOncePerWindow) {
    FrameCounter counter;
    for (int i = 0; i < 60; ++i) counter.CountFrame();
    zvp::HostClock::Advance(0.999);
    EXPECT_NEAR(counter.GetTime(), 999.0, 1e-6);
    EXPECT_EQ(counter.Update(), 0);
    EXPECT_DOUBLE_EQ(counter.GetFrameRate(), 0.0);
    zvp::HostClock::Advance(0.002);
    EXPECT_EQ(counter.Update(), 1);
    EXPECT_NEAR(counter.GetFrameRate(), 60.0 * 1000.0 / 1001.0, 1e-9); // about 59.94
    // The window counts from the last measurement, not from construction.
    zvp::HostClock::Advance(0.999);
    EXPECT_EQ(counter.Update(), 0);
    zvp::HostClock::Advance(0.002);
    EXPECT_EQ(counter.Update(), 1);
    EXPECT_DOUBLE_EQ(counter.GetFrameRate(), 0.0); // no frames in that window

    // Reset clears the measurements but not the clock.
    const double before = counter.GetTime();
    counter.Reset();
    EXPECT_EQ(counter.GetFrameCount(), 0);
    EXPECT_DOUBLE_EQ(counter.GetTime(), before);
}

TEST_F(FixedClock, ProfileSamplesAccumulate) {
    double a = 1.0, b = 10.0;
    TlProfileSample sample{&a, &b, SimpleProfiler::GetAbsoluteTime()};
    zvp::HostClock::Advance(0.004);
    tlProfileSampleEnd(&sample);
    EXPECT_NEAR(a, 5.0, 1e-6);
    EXPECT_NEAR(b, 14.0, 1e-6);
    TlProfileSample none{nullptr, nullptr, SimpleProfiler::GetAbsoluteTime()};
    tlProfileSampleEnd(&none);
    tlProfileSampleEnd(nullptr);
    TlProfileSample onlySecond{nullptr, &b, SimpleProfiler::GetAbsoluteTime()};
    zvp::HostClock::Advance(0.001);
    tlProfileSampleEnd(&onlySecond);
    EXPECT_NEAR(b, 15.0, 1e-6);
}
