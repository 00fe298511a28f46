#pragma once
// The PNG decoder's own zlib inflater. It decodes into a sliding window and hands out the
// decompressed bytes a scan line at a time, so a whole decompressed image never exists in
// memory: the window keeps 32 KB of history plus at least 7.5 KB of new bytes per resume.
#include <cstddef>
#include <cstdint>

namespace Quelm::TextureLoader {

class PngInflater {
public:
    static constexpr size_t kWindowSize = 40960;
    static constexpr size_t kHistorySize = 32768;
    // Decoding pauses once the write position passes this, leaving room for a whole match.
    static constexpr size_t kPauseThreshold = 40268;

    PngInflater() = default;
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    // Parses the zlib (or gzip) stream header. The data must outlive the inflater.
    bool Start(const uint8_t* data, size_t length);
    // Copies exactly count decompressed bytes, resuming the decoder whenever the window has
    // no unread byte. False on a corrupt stream, exhausted input, or a stream that ended
    // before count bytes.
    bool Read(uint8_t* dest, size_t count);
    bool Failed() const { return stage_ == Stage::Error; }
    bool Done() const { return stage_ == Stage::Done; }

private:
    enum class Stage : uint8_t { BlockHeader, Stored, Huffman, Done, Error };

    // Tables: an entry holds the symbol (or a sub-table offset) in bits 0-15 and the bits
    // to consume (or the sub-table's index bits) in bits 16-20.
    static constexpr uint32_t kLitBits = 10;
    static constexpr uint32_t kDistBits = 8;
    static constexpr uint32_t kLitTableSize = (1u << kLitBits) + 288 * 32;
    static constexpr uint32_t kDistTableSize = (1u << kDistBits) + 32 * 128;

    bool Resume();
    bool Run();
    bool Fail();
    bool ReadBlockHeader();
    bool ReadDynamicTables();
    bool DecodeHuffman();
    bool CopyStored();

    void Refill();
    // The last bytes of the input, and zeros past it (counted, so they are never trusted).
    void RefillAtEnd();
    uint32_t Bits(uint32_t n) const { return static_cast<uint32_t>(bitBuf_ & ((uint64_t{1} << n) - 1)); }
    void Drop(uint32_t n) {
        bitBuf_ >>= n;
        bitCount_ -= n;
    }
    uint32_t Take(uint32_t n) {
        const uint32_t v = Bits(n);
        Drop(n);
        return v;
    }
    // True once bits that lie past the end of the input have been consumed.
    bool Overran() const { return static_cast<uint64_t>(overrun_) * 8 > bitCount_; }

    static bool BuildTable(const uint8_t* lengths, uint32_t count, uint32_t tableBits, uint32_t* table);

    const uint8_t* in_ = nullptr;
    const uint8_t* inEnd_ = nullptr;
    uint64_t bitBuf_ = 0;
    uint32_t bitCount_ = 0;
    uint32_t overrun_ = 0; // zero bytes fed past the end of the input

    uint8_t method_ = 0;
    Stage stage_ = Stage::Error;
    bool final_ = false;
    uint32_t blockType_ = 0;
    uint32_t storedLeft_ = 0;

    size_t writePos_ = 0;
    size_t readPos_ = 0;

    uint32_t litTable_[kLitTableSize];
    uint32_t distTable_[kDistTableSize];
    // Slack past the window lets a match copy in 8-byte steps.
    uint8_t window_[kWindowSize + 16];
};

} // namespace Quelm::TextureLoader
