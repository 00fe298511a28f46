#pragma once
// The framework's log sink. Every framework log line is formatted by its caller with
// "WyxExtension LOG : %s \n" or "WyxExtension ERROR : %s \n" and handed to WyxLog, which
// discards it (the shipped framework logs nothing).
#include <functional>
#include <string>

namespace WyxExtension {

void WyxLog(const char* text);

#ifdef WYX_FRAMEWORK_PRIVATE
// printf-style message, wrapped in the LOG or ERROR line form and handed to WyxLog.
void INTERNAL_WYX_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void INTERNAL_WYX_logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// Diagnostics and tests may watch the lines WyxLog receives; nothing is installed by default.
void INTERNAL_WYX_setLogObserver(std::function<void(const std::string&)> observer);
#endif

} // namespace WyxExtension
