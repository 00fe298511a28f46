#include "framework/netlib/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/netlib/Console.h"
#include "framework/netlib/NetworkMgr.h"

namespace netlib {

void _log(const char* format, va_list args)
{
    if (format == nullptr) {
        return;
    }
    const int bufferSize = MAX_LOG_LENGTH;
    char* buf = new (std::nothrow) char[bufferSize];
    if (buf == nullptr) {
        return;
    }
    // Room for the newline and the terminator after the longest kept line.
    const int limit = bufferSize - 3;
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(buf, static_cast<size_t>(limit), format, copy);
    va_end(copy);
    // A negative answer is an encoding error: formatting again with a larger buffer gives
    // the same error, so the line is dropped at once.
    if (written < 0) {
        delete[] buf;
        return;
    }
    std::strcat(buf, "\n");

    std::fputs(buf, stdout);
    std::fflush(stdout);

    NetworkMgr* manager = NetworkMgr::getInstance();
    if (manager != nullptr && manager->getConsole() != nullptr) {
        manager->getConsole()->log(buf);
    }
    delete[] buf;
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void NLLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

} // namespace netlib
