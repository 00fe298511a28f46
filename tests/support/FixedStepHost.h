#pragma once
// The host's clock and main queue as a fresh process has them, in fixed-step time with the
// test's thread as the main thread, so that timers and queued blocks run only when a test
// advances frames.
#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"

namespace zvtest {

inline void StartFixedStepHost() {
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    zvp::MainQueue::Reset();
    zvp::MainQueue::BindMainThread();
}

// Other suites of the same program expect the clock and queue untouched.
inline void EndFixedStepHost() {
    zvp::MainQueue::Reset();
    zvp::HostClock::Reset();
}

} // namespace zvtest
