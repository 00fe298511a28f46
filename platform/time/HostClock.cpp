/*
 * Answers time queries from one mutex-guarded state in two modes: real time measured from a steady
 * origin, or a nanosecond counter that moves as frames begin, code sleeps or Advance is called. A
 * date is the current mode's date origin plus the clock's seconds. Mode changes and resets start a
 * newly numbered time line.
 */
#include "platform/time/HostClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace zvp {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    std::mutex lock;
    bool fixed = false;
    SteadyClock::time_point origin = SteadyClock::now();
    double realDateAtOrigin = 0.0;
    double fixedDateOrigin = 1767225600.0; // 2026-01-01 00:00:00 UTC
    uint64_t fixedNanos = 0;
    uint64_t frame = 0;
    uint64_t timeLine = 0;
    double timeLineStart = 0.0;
    double tickDeadline = -1.0;
};

// The state is never freed, so threads and static destructors still running at exit can read the
// clock.
ClockState& ClockStore() {
    static ClockState* s = [] {
        auto* st = new ClockState();
        st->realDateAtOrigin =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        return st;
    }();
    return *s;
}

uint64_t SecondsToNanos(double seconds) {
    // Written as a negation so that NaN also gives 0 and never reaches llround.
    if (!(seconds > 0.0)) return 0;
    return static_cast<uint64_t>(std::llround(seconds * 1e9));
}

// Frame 1 starts at 16666666 ns and frame 3 at exactly 50000000, so rounding never accumulates.
uint64_t FrameStartNanos(uint64_t frame) {
    // Exact in integers: n/60 s = n * 1e9 / 60 ns, rounded down.
    return frame * 1000000000ull / 60ull;
}

} // namespace

void HostClock::SetFixedStep(bool fixed) {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    const bool changed = s.fixed != fixed;
    s.fixed = fixed;
    // Fixed time comes from the frame count, not from the real time elapsed: after 120 frames it
    // is 2 s.
    s.fixedNanos = FrameStartNanos(s.frame);
    if (changed) {
        ++s.timeLine;
        s.timeLineStart = fixed ? static_cast<double>(s.fixedNanos) * 1e-9
                                : std::chrono::duration<double>(SteadyClock::now() - s.origin).count();
    }
}

HostClock::TimeLine HostClock::CurrentTimeLine() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    return {s.timeLine, s.timeLineStart};
}

bool HostClock::IsFixedStep() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    return s.fixed;
}

uint64_t HostClock::NowNanos() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.fixed) return s.fixedNanos;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - s.origin).count());
}

double HostClock::Now() { return static_cast<double>(NowNanos()) * 1e-9; }

double HostClock::UnixTime() {
    // Read before locking, since NowNanos takes the same non-recursive mutex and would deadlock.
    double now = Now();
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    return (s.fixed ? s.fixedDateOrigin : s.realDateAtOrigin) + now;
}

void HostClock::SetDateOrigin(double unixSeconds) {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.fixedDateOrigin = unixSeconds;
}

void HostClock::BeginFrame() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    ++s.frame;
    if (s.fixed) {
        uint64_t slot = FrameStartNanos(s.frame);
        // The clock must not step back. A 0.05 s sleep in frame 1 takes it to 66666666 ns; frames
        // 2 to 4 leave it there and frame 5 moves it to 83333333.
        if (slot > s.fixedNanos) s.fixedNanos = slot;
    }
}

uint64_t HostClock::FrameIndex() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    return s.frame;
}

void HostClock::Sleep(double seconds) {
    if (!(seconds > 0.0)) return;
    double deadline = -1.0;
    {
        ClockState& s = ClockStore();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.fixed) {
            s.fixedNanos += SecondsToNanos(seconds);
            return;
        }
        deadline = s.tickDeadline;
    }
    if (deadline >= 0.0) {
        // With 0.006 s left in the tick, a 0.1 s sleep lasts 0.006 s. Once the deadline has
        // passed, sleeps return at once until it is moved or made negative.
        seconds = std::min(seconds, deadline - Now());
        if (!(seconds > 0.0)) return;
    }
    // The mutex is already released here, so other threads can read the clock during the sleep.
    std::this_thread::sleep_for(std::chrono::nanoseconds(SecondsToNanos(seconds)));
}

void HostClock::SetTickDeadline(double seconds) {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.tickDeadline = seconds;
}

void HostClock::Advance(double seconds) {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.fixed) s.fixedNanos += SecondsToNanos(seconds);
}

void HostClock::Reset() {
    ClockState& s = ClockStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.fixed = false;
    s.tickDeadline = -1.0;
    s.origin = SteadyClock::now();
    // The real date is kept as "date at the origin + time since": a new origin needs the
    // date of that moment, or every later date lags by the time before the reset.
    s.realDateAtOrigin = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    s.fixedNanos = 0;
    s.frame = 0;
    ++s.timeLine;
    s.timeLineStart = 0.0;
}

} // namespace zvp
