/*
 * Builds each log line from a time-stamped prefix and a formatted message, then prints both
 * together. A line must pass the threshold and then the filter before any formatting is done.
 * Threshold and filter are shared by the whole process, while the fact-scope count belongs to each
 * thread.
 */
#include "game/engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/time/HostClock.h"

namespace Quelm::Base {
namespace {

constexpr size_t kLineBufferSize = 1024;
constexpr const char* kPlatformName = "IOS";
constexpr const char* kLevelNames[] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};

// The game never raises it; the program's host may.
int32_t g_logThreshold = 0;
LogFilter g_logFilter = nullptr;
// A count rather than a flag, so leaving an inner scope does not end the outer one.
thread_local int t_factScopes = 0;

// The prefix's time of day is the host clock's date in the device's time zone, so a
// fixed-step run stamps the same times on every run.
struct tm LogTime() {
    const time_t now = static_cast<time_t>(zvp::HostClock::UnixTime());
    struct tm local {};
    // A failed conversion yields a zeroed time, printed as 00:00:00.
    if (localtime_r(&now, &local) == nullptr) local = {};
    return local;
}

int Clamp(int written, size_t size) {
    // snprintf returns the length the full text would have had, so a result of 1500 for a
    // 1024-byte buffer becomes 1023, the characters really stored.
    if (written < 0) return 0;
    return static_cast<size_t>(written) >= size ? static_cast<int>(size - 1) : written;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    if (level < 0 || level > LOG_ERROR) return "";
    return kLevelNames[level];
}

int FormatLogPrefix(char* buffer, const char* module, unsigned level) {
    const struct tm time = LogTime();
    // A negative level passed to Log arrives here as a huge unsigned value, so it gets an empty
    // name instead of indexing before the table.
    int n = std::snprintf(buffer, kLineBufferSize, "[%02d:%02d:%02d][%s.%s][%s]", time.tm_hour, time.tm_min,
                          time.tm_sec, module ? module : "", kPlatformName,
                          level <= static_cast<unsigned>(LOG_ERROR) ? kLevelNames[level] : "");
    return Clamp(n, kLineBufferSize);
}

void SetLogThreshold(LogLevel level) { g_logThreshold = level; }

LogLevel GetLogThreshold() { return g_logThreshold; }

void SetLogFilter(LogFilter filter) { g_logFilter = filter; }

LogFactScope::LogFactScope() { ++t_factScopes; }
LogFactScope::~LogFactScope() { --t_factScopes; }
bool InLogFactScope() { return t_factScopes > 0; }

void Log(const char* module, int level, const char* format, ...) {
    if (level < g_logThreshold) return;
    if (g_logFilter != nullptr && !g_logFilter(module, level, format)) return;
    char prefix[kLineBufferSize];
    char message[kLineBufferSize];
    FormatLogPrefix(prefix, module, static_cast<unsigned>(level));
    // A null format leaves the message empty, and the prefix is still printed.
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // Messages longer than 1023 characters are cut.
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    std::printf("%s%s\n", prefix, message);
}

} // namespace Quelm::Base
