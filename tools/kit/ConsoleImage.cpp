/*
 * Collects named pieces of data at fixed addresses and flattens them into one block of bytes. Both
 * ways of adding a piece end in Pin, which alone enforces that pieces stay in the room and do not
 * overlap; Build relies on that when it copies without checks. The memory map applies the same
 * overlap test to whole rooms. Ranges are half-open and computed in 64 bits, so one that ends at
 * the top of the 32-bit space does not wrap to zero.
 */
#include "tools/kit/ConsoleImage.h"

#include <algorithm>
#include <cstdio>

namespace zvkit {

std::string HexAddress(uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(address));
    return text;
}

namespace {
std::string Range(uint64_t begin, uint64_t end) {
    std::string out = "[";
    return out.append(HexAddress(begin)).append(", ").append(HexAddress(end)).append(")");
}
} // namespace

bool ConsoleImage::Pin(const std::string& user, uint32_t address, Bytes bytes) {
    const uint64_t begin = address;
    const uint64_t end = begin + bytes.size();
    const uint64_t roomEnd = uint64_t(base_) + room_;
    if (begin < base_ || end > roomEnd) {
        error_ =
            "'" + user + "' at " + Range(begin, end) + " leaves the room of '" + name_ + "' " + Range(base_, roomEnd);
        return false;
    }
    for (const Piece& p : pieces_) {
        const uint64_t pb = p.address, pe = pb + p.bytes.size();
        // Pieces that only touch are allowed: [0x100, 0x120) and [0x120, 0x140) fail the second
        // comparison.
        if (begin < pe && pb < end) {
            error_ = "'" + user + "' at " + Range(begin, end) + " overlaps '" + p.user + "' at " + Range(pb, pe) +
                     " in '" + name_ + "'";
            return false;
        }
    }
    pieces_.push_back({user, address, std::move(bytes)});
    return true;
}

uint32_t ConsoleImage::Append(const std::string& user, Bytes bytes, uint32_t alignment) {
    uint64_t end = base_;
    // Pieces may be pinned in any order, so the highest end is searched for; gaps between earlier
    // pieces are not filled.
    for (const Piece& p : pieces_) end = std::max<uint64_t>(end, uint64_t(p.address) + p.bytes.size());
    // An end of 0x105 with alignment 32 becomes 0x120.
    if (alignment > 1) end = (end + alignment - 1) / alignment * alignment;
    if (end > 0xFFFFFFFFull) {
        error_ = "'" + user + "' does not fit in the address space after '" + name_ + "'";
        return 0;
    }
    const uint32_t at = uint32_t(end);
    return Pin(user, at, std::move(bytes)) ? at : 0;
}

Bytes ConsoleImage::Build() const {
    uint64_t end = base_;
    for (const Piece& p : pieces_) end = std::max<uint64_t>(end, uint64_t(p.address) + p.bytes.size());
    // Sized to the last piece, not to the room, so an image without pieces gives no bytes.
    Bytes out(size_t(end - base_), 0);
    for (const Piece& p : pieces_) std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + (p.address - base_));
    return out;
}

bool ConsoleMemoryMap::AddRoom(const std::string& user, uint32_t base, uint32_t room) {
    const uint64_t begin = base, end = begin + room;
    for (const Room& r : rooms_) {
        if (begin < r.end && r.begin < end) {
            error_ = "room of '" + user + "' " + Range(begin, end) + " overlaps the room of '" + r.user + "' " +
                     Range(r.begin, r.end);
            return false;
        }
    }
    rooms_.push_back({user, begin, end});
    return true;
}

} // namespace zvkit
