#pragma once
// The one clock of the process. Every time the system reads (the host time base, system
// uptime, the current date, timers, sleeps) comes from here, so that a fixed-step run is
// deterministic from the first frame to the last.
#include <cstdint>

namespace zvp {

class HostClock {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    // Real time (monotonic) is the default; fixed-step is chosen by the host before the
    // first frame, or by a test.
    static void SetFixedStep(bool fixed);
    static bool IsFixedStep();

    // Seconds since the process's clock origin.
    static double Now();
    static uint64_t NowNanos();

    // Wall-clock date in seconds since 1970-01-01 UTC. In fixed-step mode the date starts
    // at a fixed origin (settable) and advances with the clock.
    static double UnixTime();
    static void SetDateOrigin(double unixSeconds);

    // Called by the host loop once per frame. Fixed-step: frame n begins exactly at n/60 s
    // (or later, when sleeps inside the previous frame already went past that instant).
    // Real time: only counts the frame.
    static void BeginFrame();
    static uint64_t FrameIndex();

    // Blocks for the given time in real mode. In fixed-step mode it returns at once and
    // moves the clock forward by the same amount, so a loop that polls the clock ends.
    static void Sleep(double seconds);

    // Real time: the end of the host loop's current tick (seconds on Now's line; negative:
    // none). A sleep inside the tick wakes at that instant at the latest, so a wake-up the
    // host delivered late in one tick is not carried on into every tick after it.
    static void SetTickDeadline(double seconds);

    // Fixed-step only: moves the clock forward without a frame (tests).
    static void Advance(double seconds);

    // Back to real time at origin now, frame 0 (tests).
    static void Reset();

    // The clock's time line: a number that changes whenever the time line is replaced (a
    // switch between real time and fixed steps, a reset) and the time, on the new line, at
    // which it began. A stopwatch started on an older line (one built before the host chose
    // its clock) counts from that beginning, so it reads the same in every fixed-step run.
    struct TimeLine {
        uint64_t number;
        double start;
    };
    static TimeLine CurrentTimeLine();
};

} // namespace zvp
