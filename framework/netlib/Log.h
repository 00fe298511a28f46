#pragma once
// The runtime's one diagnostic line: printf-style, at most 16,380 characters, written to
// standard output and offered to the debug console of the network manager.
#include <cstdarg>

namespace netlib {

static constexpr int MAX_LOG_LENGTH = 16 * 1024;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NLLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The shared formatter of both; the argument list is copied for every formatting attempt,
// so the caller's list is never consumed twice.
void _log(const char* format, va_list args);

} // namespace netlib
