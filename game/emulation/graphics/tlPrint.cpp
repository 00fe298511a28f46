/*
 * Hands arguments back unchanged and formats debug text into one static buffer, which the next
 * tlPrintf overwrites.
 */
#include "game/emulation/graphics/tlPrint.h"

#include <cstdarg>
#include <cstdio>

namespace {
char g_printBuffer[1024];
} // namespace

void* tlInitPrint(void* area, int /*size*/) { return area; }
void tlPrintLocate(int /*column*/, int /*row*/) {}
void tlSetPrintCharSize(int /*width*/, int /*height*/) {}
void* tlSetPrintArea(void* area) { return area; }
TlColor tlSetPrintColor(TlColor colour) { return colour; }

int tlPrintf(const char* format, ...) {
    if (format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(g_printBuffer, sizeof g_printBuffer, format, args);
    va_end(args);
    return 0;
}
