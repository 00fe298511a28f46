#include "game/engine/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace Quelm::Base {
namespace {

constexpr size_t kLineBufferSize = 1024;
constexpr const char* kPlatformName = "IOS";
constexpr const char* kLevelNames[] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};

// The game never raises it; the program's host may.
int32_t g_logThreshold = 0;

// The device build has no wall-clock source for the log prefix; the fields print as 00.
int LogHour() { return 0; }
int LogMinute() { return 0; }
int LogSecond() { return 0; }

int Clamp(int written, size_t size) {
    if (written < 0) return 0;
    return static_cast<size_t>(written) >= size ? static_cast<int>(size - 1) : written;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    if (level < 0 || level > LOG_ERROR) return "";
    return kLevelNames[level];
}

int FormatLogPrefix(char* buffer, const char* module, unsigned level) {
    int n = std::snprintf(buffer, kLineBufferSize, "[%02d:%02d:%02d][%s.%s][%s]", LogHour(), LogMinute(), LogSecond(),
                          module ? module : "", kPlatformName,
                          level <= static_cast<unsigned>(LOG_ERROR) ? kLevelNames[level] : "");
    return Clamp(n, kLineBufferSize);
}

void SetLogThreshold(LogLevel level) { g_logThreshold = level; }

LogLevel GetLogThreshold() { return g_logThreshold; }

void Log(const char* module, int level, const char* format, ...) {
    if (level < g_logThreshold) return;
    char prefix[kLineBufferSize];
    char message[kLineBufferSize];
    FormatLogPrefix(prefix, module, static_cast<unsigned>(level));
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    std::printf("%s%s\n", prefix, message);
}

} // namespace Quelm::Base
