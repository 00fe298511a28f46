/*
 * Writes lines to standard error while an atomic flag, on at start, allows it; any thread may flip
 * the flag.
 */
#include "platform/foundation/SystemLog.h"

#include <atomic>
#include <cstdio>

namespace zvp {
namespace {

std::atomic<bool> gShown{true};

} // namespace

void SystemLog(const char* text) {
    // Null text prints an empty line.
    if (gShown.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s\n", text ? text : "");
}

void SetSystemLogShown(bool shown) { gShown.store(shown, std::memory_order_relaxed); }

bool IsSystemLogShown() { return gShown.load(std::memory_order_relaxed); }

} // namespace zvp
