#pragma once
// Broken preconditions (a caller's programming error) are logged with the condition's text
// and the operation is refused, so that bad input never writes or reads out of bounds.
#include <cstdint>

namespace WyxExtension::Backend {

void reportBrokenPrecondition(const char* condition, const char* function);
#ifdef WYX_FRAMEWORK_PRIVATE
// How many preconditions were broken so far in this process (tests compare before and after).
uint64_t brokenPreconditionCount();
#endif

} // namespace WyxExtension::Backend

#define BACKEND_REQUIRE(cond, text) \
    ((cond) ? true : (::WyxExtension::Backend::reportBrokenPrecondition(text, __func__), false))
