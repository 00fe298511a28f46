#pragma once
// Stopwatch and sleep on the host clock, so that fixed-step runs are deterministic.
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
    double start_;
};

// Blocks the calling thread for milliseconds / 1000 seconds (in fixed-step mode the clock
// moves on instead).
void SleepMs(int milliseconds);

} // namespace Quelm::Base
