#pragma once
// Little-endian (and, for the audio headers, big-endian) fields appended to a byte vector.
// Every writer of the kit builds its files through these, by explicit offsets, never by
// copying a struct, so a field lands where the format puts it whatever the compiler does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zvkit {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void I16(int16_t v) { Le(uint16_t(v), 2); }
    void I32(int32_t v) { Le(uint32_t(v), 4); }
    void F32(float v);
    void U16Be(uint16_t v) { Be(v, 2); }
    void U32Be(uint32_t v) { Be(v, 4); }
    void Raw(const void* data, size_t size);
    void Raw(std::string_view text) { Raw(text.data(), text.size()); }
    void Raw(const Bytes& data) { Raw(data.data(), data.size()); }
    // Zero bytes up to the next multiple of alignment.
    void Align(size_t alignment);
    void PadTo(size_t size);
    // Overwrites a 32-bit little-endian field already written (sizes known only at the end).
    void PatchU32(size_t offset, uint32_t v);

    size_t Size() const { return bytes_.size(); }
    const Bytes& Data() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void Be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    Bytes bytes_;
};

// A 32-bit little-endian field of bytes already written, at an offset the caller knows is
// inside them (a writer reading back its own header or table).
inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads back what ByteWriter wrote; out-of-range reads give 0 and clear ok().
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}
    uint32_t U32(size_t at) const;
    uint16_t U16(size_t at) const;
    uint32_t U32Be(size_t at) const;
    uint16_t U16Be(size_t at) const;
    bool ok() const { return ok_; }

private:
    bool In(size_t at, size_t n) const;
    const uint8_t* data_;
    size_t size_;
    mutable bool ok_ = true;
};

// One table of a program table file (tools/kit/README.md), as the kit's checks read it back.
struct TableEntry {
    uint32_t rows = 0, size = 0, offset = 0;
    bool found = false;
};

// A table by its tag; not found when the file or the table is malformed (records of no
// size, or records that leave the file).
TableEntry FindTableEntry(const Bytes& b, const char* tag);

// Writes a whole file, creating its folders; false (with nothing half-written left under
// the name) when the file system refuses.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
bool WriteFileText(const std::string& path, std::string_view text);
bool ReadFileBytes(const std::string& path, Bytes* out);

} // namespace zvkit
