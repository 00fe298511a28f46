#pragma once
// Whether this test program runs under AddressSanitizer. The release build runs every test;
// a long game run is left to it, because under the sanitizers it takes minutes and shorter
// tests already take the same code through the sanitizers.
#include <gtest/gtest.h>

namespace zvtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

} // namespace zvtest

// Skips the rest of a test in the sanitizer build, saying why.
#define ZV_RELEASE_ONLY(why)                                 \
    do {                                                     \
        if (zvtest::kUnderSanitizers) GTEST_SKIP() << (why); \
    } while (false)
