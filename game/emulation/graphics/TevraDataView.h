#pragma once
// Bounded little-endian reads of the records the game hands to the graphics layer (line
// lists, shadow models). Data inside the emulated main memory ends where the 16 MB block
// ends, so a malformed record fails a bounds check instead of reading past the block; a
// pointer elsewhere is the program's own table, whose extent only its caller knows.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"

class TevraDataView {
public:
    TevraDataView() = default;

    // The bytes from pointer on (none for null).
    static TevraDataView Of(const void* pointer) {
        TevraDataView v;
        if (pointer == nullptr) return v;
        v.base_ = static_cast<const uint8_t*>(pointer);
        const size_t inBlock = tlHostBytesAvailable(pointer);
        const uint8_t* block = tlGetMainMemory();
        if (inBlock > 0) {
            v.size_ = inBlock;
        } else if (block != nullptr && v.base_ == block + kTlMainMemorySize) {
            v.size_ = 0; // the end of the block: nothing left to read
        } else {
            // Host data of the program: unbounded, short of wrapping the address space.
            v.size_ = static_cast<size_t>(UINTPTR_MAX - reinterpret_cast<uintptr_t>(pointer));
        }
        return v;
    }

    bool Valid() const { return base_ != nullptr; }
    const uint8_t* Data() const { return base_; }
    size_t Size() const { return size_; }
    bool Has(size_t offset, size_t bytes) const {
        return base_ != nullptr && offset <= size_ && bytes <= size_ - offset;
    }

    // Callers check Has first.
    uint32_t U32(size_t offset) const { return zv::emu::LoadLE32(base_ + offset); }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(size_t offset) const {
        const uint32_t bits = U32(offset);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* base_ = nullptr;
    size_t size_ = 0;
};
