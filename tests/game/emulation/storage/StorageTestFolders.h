#pragma once
// The storage tests' folders (a fresh bundle and Documents folder per test), patterned
// bytes, and standard output captured around a call.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolders.h"

namespace zvtest {

// Bytes that differ from position to position (and from seed to seed).
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Runs f with standard output captured (the file wrappers log missing files there).
template <typename F>
std::string Quietly(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace zvtest
