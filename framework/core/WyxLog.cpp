/*
 * Turns printf-style calls into finished log lines and passes them to one optional observer. The
 * message is formatted first and then put in place of the %s of its line form, so percent signs in
 * the finished message are not interpreted again. While no observer is set, WyxLog drops the text.
 */
#include "framework/core/WyxLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace WyxExtension {

namespace {
std::function<void(const std::string&)> g_observer;

std::string FormatV(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
    // the pass that writes.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

void Emit(const char* lineForm, const std::string& message) {
    std::string line = lineForm;
    line.replace(line.find("%s"), 2, message);
    WyxLog(line.c_str());
}
} // namespace

void WyxLog(const char* text) {
    if (g_observer && text) g_observer(text);
}

void INTERNAL_WYX_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatV(format, args);
    va_end(args);
    Emit("WyxExtension LOG : %s \n", message);
}

void INTERNAL_WYX_logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatV(format, args);
    va_end(args);
    Emit("WyxExtension ERROR : %s \n", message);
}

void INTERNAL_WYX_setLogObserver(std::function<void(const std::string&)> observer) { g_observer = std::move(observer); }

} // namespace WyxExtension
