#include "game/engine/base/Timer.h"

#include "platform/time/HostClock.h"

namespace Quelm::Base {

Timer::Timer() : start_(zvp::HostClock::Now()) {}

double Timer::Restart() {
    start_ = zvp::HostClock::Now();
    return start_;
}

double Timer::GetElapsedMs() const { return (zvp::HostClock::Now() - start_) * 1000.0; }

void SleepMs(int milliseconds) { zvp::HostClock::Sleep(milliseconds / 1000.0); }

} // namespace Quelm::Base
