/*
 * Forwards the platform's time calls to HostClock, so ticks, uptime and dates agree; the reference
 * date only shifts the epoch.
 */
#include "platform/time/HostTime.h"

#include "platform/time/HostClock.h"

namespace zvp {

uint64_t AbsoluteTime() { return HostClock::NowNanos(); }

TimebaseInfo AbsoluteTimebase() { return TimebaseInfo{1, 1}; }

double SystemUptime() { return HostClock::Now(); }

double CurrentDate() { return HostClock::UnixTime(); }

double TimeIntervalSinceReferenceDate() { return HostClock::UnixTime() - kReferenceDateSince1970; }

} // namespace zvp
