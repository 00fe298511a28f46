#pragma once
// Stopwatch and sleep on the host clock, so that fixed-step runs are deterministic.
#include <cstdint>

namespace Quelm::Base {

class Timer {
public:
    // Starts now.
    Timer();
    ~Timer() = default;
    // start = now; returns it in seconds.
    double Restart();
    // (now - start) x 1000.
    double GetElapsedMs() const;

private:
    // A timer started before the host chose its clock (a static one) restarts at the new
    // clock's beginning when it is next read.
    void FollowTimeLine() const;
    mutable double start_;
    mutable uint64_t timeLine_;
};

// Blocks the calling thread for milliseconds / 1000 seconds (in fixed-step mode the clock
// moves on instead).
void SleepMs(int milliseconds);

} // namespace Quelm::Base
