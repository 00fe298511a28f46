/*
 * Assembles binary buffers field by field, reads them back with bounds checks, and moves whole
 * files to and from disk. Integers are built and split by shifts, so their layout does not depend
 * on the host's byte order. The reader's typed getters share one range check and one sticky
 * failure flag, so a caller can read several fields and test ok() once. The table lookup uses that
 * reader after checking the sizes itself.
 */
#include "tools/kit/ByteWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zvkit {

TableEntry FindTableEntry(const Bytes& b, const char* tag) {
    ByteReader r(b);
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0) return {};
    const uint64_t count = r.U32(8);
    // Done in 64 bits, so a huge record count cannot wrap round and pass the check.
    if (16 + count * 48 > b.size()) return {};
    for (uint64_t i = 0; i < count; ++i) {
        const size_t e = size_t(16 + i * 48);
        // A tag may fill all 32 bytes with no terminator, hence strnlen.
        if (std::string_view(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32)) !=
            tag)
            continue;
        TableEntry t{r.U32(e + 32), r.U32(e + 36), r.U32(e + 40), true};
        // The first entry with the tag decides: if it is malformed, later ones are not tried. A
        // table of no rows still passes.
        if (t.size == 0 || uint64_t(t.offset) + uint64_t(t.rows) * t.size > b.size()) return {};
        return t;
    }
    return {};
}

void ByteWriter::F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ByteWriter::Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ByteWriter::Align(size_t alignment) {
    // With 5 bytes and alignment 4, (5 + 3) / 4 * 4 gives 8. Alignments 0 and 1 add nothing, which
    // also avoids dividing by zero.
    if (alignment > 1) bytes_.resize((bytes_.size() + alignment - 1) / alignment * alignment, 0);
}

void ByteWriter::PadTo(size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, 0);
}

void ByteWriter::PatchU32(size_t offset, uint32_t v) {
    // A field that is not wholly written yet is left alone, without any report.
    if (offset + 4 > bytes_.size()) return;
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = uint8_t(v >> (8 * i));
}

bool ByteReader::In(size_t at, size_t n) const {
    // Subtracting only after at is known to be within size_ keeps the check from wrapping for
    // large offsets.
    if (at > size_ || n > size_ - at) {
        ok_ = false;
        return false;
    }
    return true;
}

uint32_t ByteReader::U32(size_t at) const {
    if (!In(at, 4)) return 0;
    return uint32_t(data_[at]) | uint32_t(data_[at + 1]) << 8 | uint32_t(data_[at + 2]) << 16 |
           uint32_t(data_[at + 3]) << 24;
}

uint16_t ByteReader::U16(size_t at) const {
    if (!In(at, 2)) return 0;
    return uint16_t(data_[at] | data_[at + 1] << 8);
}

uint32_t ByteReader::U32Be(size_t at) const {
    if (!In(at, 4)) return 0;
    return uint32_t(data_[at]) << 24 | uint32_t(data_[at + 1]) << 16 | uint32_t(data_[at + 2]) << 8 |
           uint32_t(data_[at + 3]);
}

uint16_t ByteReader::U16Be(size_t at) const {
    if (!In(at, 2)) return 0;
    return uint16_t(data_[at] << 8 | data_[at + 1]);
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // The error is not tested here because a missing folder makes the open below fail.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // The block above has closed the stream by now, so its buffered bytes are flushed before the
    // file takes its final name.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool WriteFileText(const std::string& path, std::string_view text) {
    return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

bool ReadFileBytes(const std::string& path, Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace zvkit
