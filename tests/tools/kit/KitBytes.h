#pragma once
// Little-endian reads and patches of a kit file's bytes, for the tests that damage a copy
// of a file the generator wrote and check that its validator names the damage.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tools/kit/ByteWriter.h"

namespace kittest {

inline uint32_t Le32(const zvkit::Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void PutLe32(zvkit::Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline float F32(const zvkit::Bytes& b, size_t at) {
    const uint32_t u = Le32(b, at);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
inline void PutF32(zvkit::Bytes* b, size_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutLe32(b, at, u);
}

} // namespace kittest
