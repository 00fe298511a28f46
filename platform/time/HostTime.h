#pragma once
// The platform's time sources, all read from the one host clock: the absolute tick count
// with its time base (ticks x numer / denom = nanoseconds), the system uptime that stamps
// touches, and the current date. In fixed-step mode every one of them advances exactly
// with the frames.
#include <cstdint>

namespace zvp {

struct TimebaseInfo {
    uint32_t numer;
    uint32_t denom;
};

// Ticks since the clock's origin.
uint64_t AbsoluteTime();
// Ticks are nanoseconds here: {1, 1}.
TimebaseInfo AbsoluteTimebase();

// Seconds the "device" has been up, for event timestamps.
double SystemUptime();

// The current date in seconds since 1970-01-01 00:00:00 UTC.
double CurrentDate();

// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (UTC).
constexpr double kReferenceDateSince1970 = 978307200.0;
// The current date in seconds since 2001-01-01 00:00:00 UTC.
double TimeIntervalSinceReferenceDate();

} // namespace zvp
