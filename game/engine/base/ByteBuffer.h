#pragma once
// A growable byte block: bytes are written at the write end and read at the cursor.
// begin <= cursor <= write end <= begin + capacity.
#include <cstdint>

namespace Quelm::Base {

class ByteBuffer {
public:
    // Reserves when reserveSize is not 0.
    explicit ByteBuffer(uint32_t reserveSize = 0);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Makes room for need more bytes after the write end. Growth is x1.5 of what is needed,
    // with a first block of at least 512 bytes; an empty buffer asked for 0 bytes keeps no
    // block. 0 when the memory cannot be had or the size does not fit the 32-bit capacity.
    int Reserve(uint32_t need);
    uint8_t* GetWritePtr() { return writeEnd_; }
    // Free bytes after the write end.
    uint32_t GetFreeSize() const;
    // Moves the write end by n (never past the block's end).
    void CommitWrite(uint32_t n);
    // Copies *length bytes from the cursor: 1 when they were all there; otherwise copies
    // what remains, sets *length to that count and answers 0. 0 for a length of 0.
    int Read(void* dst, uint32_t* length);
    uint8_t* GetData() { return begin_; }
    const uint8_t* GetData() const { return begin_; }
    uint8_t* GetCursor() { return cursor_; }
    uint32_t GetSize() const { return static_cast<uint32_t>(writeEnd_ - begin_); }
    int32_t GetCapacity() const { return capacity_; }
    // Frees the block and zeroes all four fields.
    void Release();

private:
    uint8_t* begin_ = nullptr;
    uint8_t* cursor_ = nullptr;
    uint8_t* writeEnd_ = nullptr;
    int32_t capacity_ = 0;
};

} // namespace Quelm::Base
