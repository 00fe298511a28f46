/*
 * Keeps one malloc block with a read cursor and a write end as raw pointers into it. A writer
 * calls Reserve, fills the bytes at the write pointer and then commits them; Read consumes from
 * the cursor. Since growth may move the block, pointers taken before a Reserve must be fetched
 * again.
 */
#include "game/engine/base/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quelm::Base {
namespace {

constexpr uint64_t kFirstBlock = 512;
constexpr uint64_t kMaxCapacity = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

} // namespace

ByteBuffer::ByteBuffer(uint32_t reserveSize) {
    if (reserveSize != 0) Reserve(reserveSize);
}

ByteBuffer::~ByteBuffer() { Release(); }

int ByteBuffer::Reserve(uint32_t need) {
    // The sums are done in 64 bits, so used + need cannot wrap before it is checked against the
    // limit.
    const uint64_t used = static_cast<uint64_t>(writeEnd_ - begin_);
    if (static_cast<uint64_t>(capacity_) >= used + need) return 1;
    // The capacity is a signed 32-bit count; a request beyond it fails instead of wrapping.
    if (used + need > kMaxCapacity) return 0;

    if (used == 0) {
        // The old block (too small, and holding nothing) is given back, not dropped.
        const uint64_t size = std::max<uint64_t>(kFirstBlock, need);
        auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        // Failing before the old block is freed leaves the buffer as it was.
        if (!block) return 0;
        std::free(begin_);
        begin_ = cursor_ = writeEnd_ = block;
        capacity_ = static_cast<int32_t>(size);
        return 1;
    }

    // Growth is computed in single precision, as the stored sizes always were.
    const float grown = static_cast<float>(used + need) * 1.5f;
    // With 600 bytes used and 200 more needed, this gives 800 * 1.5 = 1200. Results at or above
    // the limit are capped, which keeps the later cast to int32_t in range.
    uint64_t size = grown >= static_cast<float>(kMaxCapacity) ? kMaxCapacity : static_cast<uint64_t>(grown);
    if (size < used + need) size = used + need;
    auto* block = static_cast<uint8_t*>(std::realloc(begin_, static_cast<size_t>(size)));
    // A failed realloc leaves the old block valid, so a fresh block can still be tried and the
    // used bytes copied over.
    if (!block) {
        block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (!block) return 0;
        std::memcpy(block, begin_, static_cast<size_t>(used));
        std::free(begin_);
    }
    begin_ = cursor_ = block;
    writeEnd_ = block + used;
    capacity_ = static_cast<int32_t>(size);
    return 1;
}

uint32_t ByteBuffer::GetFreeSize() const {
    if (!begin_) return 0;
    return static_cast<uint32_t>((begin_ + capacity_) - writeEnd_);
}

void ByteBuffer::CommitWrite(uint32_t n) { writeEnd_ += std::min(n, GetFreeSize()); }

int ByteBuffer::Read(void* dst, uint32_t* length) {
    if (!length || *length == 0) return 0;
    const uint32_t available = static_cast<uint32_t>(writeEnd_ - cursor_);
    if (available >= *length) {
        std::memcpy(dst, cursor_, *length);
        cursor_ += *length;
        return 1;
    }
    // An empty buffer may have null pointers, which must not reach memcpy.
    if (available) std::memcpy(dst, cursor_, available);
    cursor_ = writeEnd_;
    *length = available;
    return 0;
}

void ByteBuffer::Release() {
    std::free(begin_);
    begin_ = cursor_ = writeEnd_ = nullptr;
    capacity_ = 0;
}

} // namespace Quelm::Base
