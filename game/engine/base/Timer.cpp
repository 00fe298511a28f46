#include "game/engine/base/Timer.h"

#include "platform/time/HostClock.h"

namespace Quelm::Base {

Timer::Timer() : start_(zvp::HostClock::Now()), timeLine_(zvp::HostClock::CurrentTimeLine().number) {}

void Timer::FollowTimeLine() const {
    const zvp::HostClock::TimeLine line = zvp::HostClock::CurrentTimeLine();
    if (line.number == timeLine_) return;
    // Started on the old clock: its start is meaningless on the new one (a fixed-step run
    // would otherwise read a real-time offset from before the first frame).
    timeLine_ = line.number;
    start_ = line.start;
}

double Timer::Restart() {
    timeLine_ = zvp::HostClock::CurrentTimeLine().number;
    start_ = zvp::HostClock::Now();
    return start_;
}

double Timer::GetElapsedMs() const {
    FollowTimeLine();
    return (zvp::HostClock::Now() - start_) * 1000.0;
}

void SleepMs(int milliseconds) { zvp::HostClock::Sleep(milliseconds / 1000.0); }

} // namespace Quelm::Base
