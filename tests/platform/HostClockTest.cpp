#include <gtest/gtest.h>

#include "platform/time/HostClock.h"

namespace {

using zvp::HostClock;

class HostClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostClock::Reset();
        HostClock::SetFixedStep(true);
    }
    void TearDown() override { HostClock::Reset(); }
};

TEST_F(HostClockTest, FrameNBeginsExactlyAtNSixtiethsOfASecond) {
    EXPECT_EQ(HostClock::NowNanos(), 0u);
    for (uint64_t n = 1; n <= 3600; ++n) {
        HostClock::BeginFrame();
        ASSERT_EQ(HostClock::FrameIndex(), n);
        ASSERT_EQ(HostClock::NowNanos(), n * 1000000000ull / 60ull) << "frame " << n;
    }
    EXPECT_EQ(HostClock::NowNanos(), 60000000000ull) << "one minute after 3600 frames, to the nanosecond";
}

TEST_F(HostClockTest, SleepsReturnAtOnceMoveTheClockAndNeverCarryIntoTheFrameGrid) {
    HostClock::BeginFrame();
    // The frame driver sleeps out the rest of its 1/60 s in whole microseconds.
    HostClock::Sleep(0.016666);
    EXPECT_EQ(HostClock::NowNanos(), 1000000000ull / 60ull + 16666000ull);
    HostClock::BeginFrame();
    EXPECT_EQ(HostClock::NowNanos(), 2000000000ull / 60ull) << "a short sleep does not shift the next frame";

    // A sleep past the next frame's start delays that frame to where the sleep ended.
    HostClock::Sleep(0.020);
    const uint64_t afterLongSleep = HostClock::NowNanos();
    HostClock::BeginFrame();
    EXPECT_EQ(HostClock::NowNanos(), afterLongSleep);
    HostClock::BeginFrame();
    EXPECT_EQ(HostClock::NowNanos(), 4000000000ull / 60ull);

    // Sleeping nothing, or a negative or NaN time, changes nothing.
    const uint64_t before = HostClock::NowNanos();
    HostClock::Sleep(0.0);
    HostClock::Sleep(-1.0);
    HostClock::Sleep(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(HostClock::NowNanos(), before);
}

// Real time: a sleep inside a host tick wakes at the tick's end at the latest, so a frame
// that asks for its whole 1/60 s after a late start does not push every later tick back.
// The fixed-step clock's sleeps are its time steps and keep their length.
TEST_F(HostClockTest, SleepsEndAtTheirTicksEndInRealTime) {
    HostClock::SetTickDeadline(HostClock::Now() + 1.0);
    HostClock::Sleep(0.25);
    EXPECT_EQ(HostClock::NowNanos(), 250000000ull) << "fixed steps";

    HostClock::Reset();
    const double start = HostClock::Now();
    HostClock::SetTickDeadline(start + 0.002);
    HostClock::Sleep(30.0);
    EXPECT_LT(HostClock::Now() - start, 5.0) << "woken at the tick's end";
    EXPECT_GE(HostClock::Now() - start, 0.002);
    const double past = HostClock::Now();
    HostClock::Sleep(30.0);
    EXPECT_LT(HostClock::Now() - past, 5.0) << "a tick already over sleeps no more";
    HostClock::SetTickDeadline(-1.0);
}

TEST_F(HostClockTest, TheDateAdvancesWithTheFixedStepClock) {
    HostClock::SetDateOrigin(1767225600.0);
    EXPECT_DOUBLE_EQ(HostClock::UnixTime(), 1767225600.0);
    for (int i = 0; i < 60; ++i) HostClock::BeginFrame();
    EXPECT_DOUBLE_EQ(HostClock::UnixTime(), 1767225601.0);
}

} // namespace
