#pragma once
// Little-endian field reads bounded by the data length, for the file decoders. A field that
// lies (partly) past the end reads as 0, which the formats whose headers may be short rely on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quelm::TextureLoader::ByteReader {

inline uint32_t Le16(const uint8_t* data, size_t length, uint64_t offset) {
    if (offset + 2 > length) return 0;
    return static_cast<uint32_t>(data[offset] | (data[offset + 1] << 8));
}

inline uint32_t Le32(const uint8_t* data, size_t length, uint64_t offset) {
    if (offset + 4 > length) return 0;
    const uint8_t* p = data + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint8_t At(const uint8_t* data, size_t length, uint64_t offset) { return offset < length ? data[offset] : 0; }

// Copies up to wanted bytes from offset, never past the data or the destination's capacity;
// returns the number copied.
inline uint64_t CopyBounded(uint8_t* dest, uint64_t capacity, const uint8_t* data, size_t length, uint64_t offset,
                            uint64_t wanted) {
    if (dest == nullptr || offset >= length) return 0;
    const uint64_t n = std::min({wanted, capacity, static_cast<uint64_t>(length) - offset});
    if (n != 0) std::memcpy(dest, data + offset, static_cast<size_t>(n));
    return n;
}

} // namespace Quelm::TextureLoader::ByteReader
