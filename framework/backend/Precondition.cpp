/*
 * Counts broken preconditions in an atomic counter and logs each one, so reports from several
 * threads are all counted.
 */
#include "framework/backend/Precondition.h"

#include <atomic>

#include "framework/netlib/Log.h"

namespace WyxExtension::Backend {

namespace {
std::atomic<uint64_t> g_broken{0};
}

void reportBrokenPrecondition(const char* condition, const char* function) {
    ++g_broken;
    netlib::log("Assert failed: %s (%s)", condition, function);
}

uint64_t brokenPreconditionCount() { return g_broken.load(); }

} // namespace WyxExtension::Backend
