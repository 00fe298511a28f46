#pragma once
// The engine's log line writer. Every line goes to standard output as one printf:
// "[hh:mm:ss][module.IOS][Level]message\n": the host clock's time of day in the device's
// time zone, and the platform text "IOS" so that logs compare line for line with the
// device's.
#include <cstdint>

namespace Quelm::Base {

using LogLevel = int32_t;
constexpr LogLevel LOG_TRACE = 0;
constexpr LogLevel LOG_WARNING_1 = 1;
constexpr LogLevel LOG_WARNING_2 = 2;
constexpr LogLevel LOG_WARNING_3 = 3;
constexpr LogLevel LOG_WARNING_4 = 4;
constexpr LogLevel LOG_ERROR = 5;

// The printed name of a level ("Trace", "Warning_1".."Warning_4", "Error"); "" outside 0..5.
const char* LogLevelName(LogLevel level);

// Writes the prefix into buffer, which holds at least 1,024 bytes; returns the number of
// characters written (a longer prefix is cut to 1,023).
int FormatLogPrefix(char* buffer, const char* module, unsigned level);

// Writes one line when level >= the process-wide threshold (0: every line) and the host's
// filter, when one is set, lets it through.
void Log(const char* module, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The threshold. The game never changes it; the program's host raises it so that a user
// sees only the lines at that level and above unless asked for every line.
void SetLogThreshold(LogLevel level);
LogLevel GetLogThreshold();

// The host's say over which lines a run shows, beyond the threshold: asked with a line's
// module, level and format text before the line is formatted; false drops the line. The
// game never sets one; nullptr (the default) lets every line through.
using LogFilter = bool (*)(const char* module, LogLevel level, const char* format);
void SetLogFilter(LogFilter filter);

// While one lives, the lines this thread logs are facts of a normal run whose format text is
// shared with real faults (a save file that is not there yet on a first start, against one
// that cannot be read), so that a filter can tell them apart. Scopes nest.
class LogFactScope {
public:
    LogFactScope();
    ~LogFactScope();
    LogFactScope(const LogFactScope&) = delete;
    LogFactScope& operator=(const LogFactScope&) = delete;
};
bool InLogFactScope();

} // namespace Quelm::Base
