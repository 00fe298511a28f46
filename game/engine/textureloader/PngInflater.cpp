/*
 * Inflates a zlib or gzip stream piece by piece, as its caller asks for bytes. Start strips the
 * wrapper and must come first; Read then copies from the window and calls Resume whenever that
 * runs dry. Resume slides the window down to the history that matches may still refer to, and Run
 * steps through block headers, stored blocks and Huffman blocks until enough output is waiting or
 * the stream ends. These steps share the bit buffer, the input pointer and the stage, which lets a
 * block pause midway and go on later. A failure while decoding moves the stage to Error.
 */
#include "game/engine/textureloader/PngInflater.h"

#include <algorithm>
#include <cstring>

namespace Quelm::TextureLoader {

namespace {

// A table entry keeps a symbol in its low 16 bits and the number of bits to drop from bit 16 up.
// With kSubTable set, these fields hold the offset of the sub-table and its index width instead.
constexpr uint32_t kInvalid = 0x80000000u;
constexpr uint32_t kSubTable = 0x40000000u;

// Indexed by symbol minus 257. Symbol 266 has base 13 and one extra bit, so it stands for length
// 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol. Symbol 5 has base 7 and one extra bit, so it means 7 or 8; the
// largest distance is 24577 + 8191 = 32768.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// A literal/length code that matches nothing within this many bits ends its block.
constexpr uint32_t kMaxCodeSearch = 19;

// Huffman codes arrive with their first bit lowest in the buffer, so a code has to be mirrored
// before it can serve as an index: 110 becomes 011.
uint32_t Reverse(uint32_t code, uint32_t bits) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian host
}

} // namespace

// Builds a lookup table from code lengths, which must be 0 to 15, with 0 for an unused symbol.
// Codes that leave gaps are accepted: the slots nothing claims stay kInvalid, and the decoders
// test for that.
bool PngInflater::BuildTable(const uint8_t* lengths, uint32_t count, uint32_t tableBits, uint32_t* table) {
    uint32_t perLength[16] = {};
    for (uint32_t s = 0; s < count; ++s) perLength[lengths[s]]++;
    perLength[0] = 0;
    int32_t left = 1;
    for (uint32_t len = 1; len <= 15; ++len) {
        // Counts the codes still free at each length. Lengths 1, 2, 2 leave 1 and then 0; three
        // codes of length 1 give 2 - 3 = -1 and are refused.
        left = left * 2 - static_cast<int32_t>(perLength[len]);
        if (left < 0) return false; // over-subscribed: no prefix code
    }
    uint32_t nextCode[16] = {};
    for (uint32_t len = 1, code = 0; len <= 15; ++len) {
        // First code of each length, as deflate numbers them. Lengths 2, 1, 2 give symbol 1 the
        // code 0, and symbols 0 and 2 the codes 10 and 11.
        code = (code + perLength[len - 1]) << 1;
        nextCode[len] = code;
    }

    const uint32_t primarySize = 1u << tableBits;
    std::fill(table, table + primarySize, kInvalid);

    // Codes longer than the primary index go to a sub-table per leading bit pattern, sized by
    // the longest code sharing that pattern.
    uint8_t longest[1u << 10] = {};
    {
        uint32_t code[16];
        // Works on a copy, because the filling loop further down has to hand out the same codes
        // again from the start.
        std::memcpy(code, nextCode, sizeof code);
        for (uint32_t s = 0; s < count; ++s) {
            const uint32_t len = lengths[s];
            if (len <= tableBits) {
                if (len != 0) code[len]++;
                continue;
            }
            const uint32_t prefix = Reverse(code[len]++ >> (len - tableBits), tableBits);
            longest[prefix] = static_cast<uint8_t>(std::max<uint32_t>(longest[prefix], len));
        }
    }
    uint32_t used = primarySize;
    for (uint32_t prefix = 0; prefix < primarySize; ++prefix) {
        if (longest[prefix] == 0) continue;
        // With 10 primary bits and a longest code of 13, the sub-table has 3 index bits and 8
        // entries. Offsets must stay below 65536 to fit the low half of the entry.
        const uint32_t subBits = longest[prefix] - tableBits;
        table[prefix] = kSubTable | used | (subBits << 16);
        std::fill(table + used, table + used + (1u << subBits), kInvalid);
        used += 1u << subBits;
    }

    for (uint32_t s = 0; s < count; ++s) {
        const uint32_t len = lengths[s];
        if (len == 0) continue;
        const uint32_t code = nextCode[len]++;
        if (len <= tableBits) {
            const uint32_t entry = s | (len << 16);
            // The bits above a short code belong to whatever follows, so each index ending in the
            // code gets the entry. Code 10 mirrors to 1 and fills slots 1, 5, 9 and so on.
            for (uint32_t i = Reverse(code, len); i < primarySize; i += 1u << len) table[i] = entry;
        } else {
            const uint32_t extraBits = len - tableBits;
            const uint32_t head = table[Reverse(code >> extraBits, tableBits)];
            const uint32_t subBits = (head >> 16) & 31;
            uint32_t* sub = table + (head & 0xFFFF);
            // Stores only the bits beyond the primary index, since the decoder has already dropped
            // those.
            const uint32_t entry = s | (extraBits << 16);
            for (uint32_t i = Reverse(code & ((1u << extraBits) - 1), extraBits); i < (1u << subBits);
                 i += 1u << extraBits) {
                sub[i] = entry;
            }
        }
    }
    return true;
}

inline void PngInflater::Refill() {
    if (inEnd_ - in_ >= 8) [[likely]] {
        // Bits above bitCount_ may already hold part of the next byte. Loading that byte again ORs
        // in the same values, so no masking is needed.
        bitBuf_ |= Load64(in_) << bitCount_;
        // Advances by the whole bytes that fit. With 12 bits held, 51 >> 3 = 6 bytes are taken and
        // 12 | 56 = 60 is the new count.
        in_ += (63 - bitCount_) >> 3;
        bitCount_ |= 56;
        return;
    }
    RefillAtEnd();
}

// Near the end of the input, bytes are fetched singly, since a load of 8 would run past it.
// Missing bytes are replaced by zeros and counted in overrun_, so decoding can go on and the
// callers find out through Overran.
void PngInflater::RefillAtEnd() {
    while (bitCount_ <= 56) {
        uint64_t byte = 0;
        if (in_ < inEnd_) {
            byte = *in_++;
        } else {
            ++overrun_;
        }
        bitBuf_ |= byte << bitCount_;
        bitCount_ += 8;
    }
}

bool PngInflater::Fail() {
    stage_ = Stage::Error;
    return false;
}

// Resets the state and skips the wrapper. The data is not copied, so it must stay in place until
// the last Read.
bool PngInflater::Start(const uint8_t* data, size_t length) {
    in_ = data;
    inEnd_ = data + length;
    bitBuf_ = 0;
    bitCount_ = 0;
    overrun_ = 0;
    writePos_ = readPos_ = 0;
    storedLeft_ = 0;
    final_ = false;
    if (length < 2) return Fail();
    method_ = data[0];
    size_t pos = 1;
    if (method_ == 31) {
        // A gzip member: fixed fields, then an optional zero-terminated file name.
        if (length < 10) return Fail();
        const uint8_t flags = data[3];
        pos = 10;
        if (flags & 8) {
            while (pos < length && data[pos] != 0) ++pos;
            if (pos >= length) return Fail();
            ++pos;
        }
        method_ = 0x78;
    } else if ((method_ & 15) == 8) {
        const uint8_t flags = data[pos++];
        if (flags & 0x20) pos += 4; // preset dictionary id; no dictionary is used
        // The skipped dictionary id may lie beyond the data, so the position is tested before in_
        // is set from it.
        if (pos > length) return Fail();
    } else {
        // No deflate data behind this header: there are no rows to hand out.
        return Fail();
    }
    in_ = data + pos;
    stage_ = Stage::BlockHeader;
    return true;
}

// Succeeds only if all count bytes could be delivered; after a false, dest may be partly filled.
// Bytes waiting in the window are still handed out once the stage is Done.
bool PngInflater::Read(uint8_t* dest, size_t count) {
    while (count > 0) {
        if (readPos_ == writePos_) {
            if (stage_ == Stage::Done || !Resume()) return false;
            continue;
        }
        const size_t n = std::min(count, writePos_ - readPos_);
        std::memcpy(dest, window_ + readPos_, n);
        readPos_ += n;
        dest += n;
        count -= n;
    }
    return true;
}

bool PngInflater::Resume() {
    if (stage_ == Stage::Error) return false;
    // Read calls this only with the window fully consumed, so moving both positions by the same
    // shift loses no output. kPauseThreshold must not be below kHistorySize, or Run would return
    // at once with nothing new and Read would loop for ever.
    if (writePos_ > kHistorySize) {
        const size_t shift = writePos_ - kHistorySize;
        std::memmove(window_, window_ + shift, kHistorySize);
        writePos_ -= shift;
        readPos_ -= shift;
    }
    return Run();
}

bool PngInflater::Run() {
    for (;;) {
        switch (stage_) {
        case Stage::BlockHeader:
            if (!ReadBlockHeader()) return Fail();
            break;
        case Stage::Stored:
            // A full window pauses the block here; stage_ and storedLeft_ keep its place for the
            // next Resume.
            if (writePos_ > kPauseThreshold) return true;
            if (!CopyStored()) return Fail();
            if (storedLeft_ == 0) stage_ = final_ ? Stage::Done : Stage::BlockHeader;
            break;
        case Stage::Huffman: {
            if (writePos_ > kPauseThreshold) return true;
            // Bits past the end of the input were zeros of our own: whatever they decoded to
            // is never handed out.
            if (!DecodeHuffman() || Overran()) return Fail();
            break;
        }
        case Stage::Done: return true;
        case Stage::Error: return false;
        }
        // The last block may have ended on made-up zero bits, which turns the finish into a
        // failure.
        if (stage_ == Stage::Done) return !Overran() || Fail();
    }
}

bool PngInflater::ReadBlockHeader() {
    Refill();
    final_ = Take(1) != 0;
    blockType_ = Take(2);
    if (blockType_ == 0) {
        // Stored blocks begin on a byte boundary. Input is fetched in whole bytes, so the count
        // modulo 8 is what remains of the current one: 56 bits less the 3 of the header leaves 53,
        // and 5 are dropped.
        Drop(bitCount_ & 7);
        Refill();
        const uint32_t len = Take(16);
        const uint32_t nlen = Take(16);
        if (Overran()) return false;
        // The stored bytes are read straight from the input, so give back the whole bytes
        // the bit buffer fetched ahead.
        const uint32_t ahead = bitCount_ / 8;
        // Zeros added past the end never came from the input and must not be given back. If 24
        // real bits remain after the two lengths, in_ moves back 3 bytes.
        const uint32_t realAhead = ahead - overrun_;
        in_ -= realAhead;
        // Clearing the count alone would not do: leftover bits above it would be ORed into the
        // next refill.
        bitBuf_ = 0;
        bitCount_ = 0;
        overrun_ = 0;
        if ((len ^ 0xFFFFu) != nlen) return false;
        storedLeft_ = len;
        stage_ = Stage::Stored;
        if (len == 0) stage_ = final_ ? Stage::Done : Stage::BlockHeader;
        return true;
    }
    if (blockType_ == 1) {
        // The fixed code of deflate. Literal symbols 286 and 287 and distances 30 and 31 belong to
        // the code and need their lengths here, but DecodeHuffman refuses them.
        uint8_t lengths[288 + 32];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        std::fill(lengths + 288, lengths + 320, 5);
        if (!BuildTable(lengths, 288, kLitBits, litTable_)) return false;
        if (!BuildTable(lengths + 288, 32, kDistBits, distTable_)) return false;
        stage_ = Stage::Huffman;
        return !Overran();
    }
    if (blockType_ == 2) {
        if (!ReadDynamicTables()) return false;
        stage_ = Stage::Huffman;
        return !Overran();
    }
    return false; // reserved block type
}

bool PngInflater::ReadDynamicTables() {
    Refill();
    // The largest values are 288 and 32, which exactly fill the 320 lengths below.
    const uint32_t hlit = Take(5) + 257;
    const uint32_t hdist = Take(5) + 1;
    const uint32_t hclen = Take(4) + 4;
    uint8_t codeLengthLengths[19] = {};
    for (uint32_t i = 0; i < hclen; ++i) {
        if (bitCount_ < 3) Refill();
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Take(3));
    }
    // No code here is longer than 7 bits, so 7 index bits need no sub-tables and 128 entries are
    // enough.
    uint32_t clTable[1u << 7];
    if (!BuildTable(codeLengthLengths, 19, 7, clTable)) return false;

    uint8_t lengths[288 + 32] = {};
    const uint32_t total = hlit + hdist;
    uint32_t n = 0;
    // Literal and distance lengths form one run, so a repeat may cross from the first group into
    // the second.
    while (n < total) {
        // A length code takes at most 7 bits and its repeat count 7 more, so 32 bits cover one
        // round.
        if (bitCount_ < 32) Refill();
        if (Overran()) return false;
        const uint32_t e = clTable[Bits(7)];
        if (e & kInvalid) return false;
        Drop((e >> 16) & 31);
        const uint32_t sym = e & 0xFFFF;
        if (sym < 16) {
            lengths[n++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint32_t repeat;
        uint8_t value = 0;
        if (sym == 16) {
            if (n == 0) return false;
            value = lengths[n - 1];
            repeat = 3 + Take(2);
        } else if (sym == 17) {
            repeat = 3 + Take(3);
        } else {
            repeat = 11 + Take(7);
        }
        // Must come before the fill, since a repeat of up to 138 could run past the array.
        if (n + repeat > total) return false;
        std::fill(lengths + n, lengths + n + repeat, value);
        n += repeat;
    }
    if (Overran()) return false;
    uint8_t distLengths[32] = {};
    std::copy(lengths + hlit, lengths + total, distLengths);
    if (!BuildTable(lengths, hlit, kLitBits, litTable_)) return false;
    return BuildTable(distLengths, hdist, kDistBits, distTable_);
}

// Copies as much as the window can take and leaves the rest in storedLeft_. Input shorter than
// that amount is a failure, with nothing copied.
bool PngInflater::CopyStored() {
    const size_t room = kWindowSize - writePos_;
    const size_t n = std::min<size_t>(storedLeft_, room);
    if (static_cast<size_t>(inEnd_ - in_) < n) return false;
    std::memcpy(window_ + writePos_, in_, n);
    in_ += n;
    writePos_ += n;
    storedLeft_ -= static_cast<uint32_t>(n);
    return true;
}

bool PngInflater::DecodeHuffman() {
    uint8_t* const window = window_;
    size_t pos = writePos_;
    // The test comes before each symbol, so the window needs room beyond kPauseThreshold for one
    // longest match of 258 bytes, rounded up to 264 by the copy in steps of 8.
    while (pos <= kPauseThreshold) {
        // One refill is enough for a whole match: 15 + 5 bits for the length and 15 + 13 for the
        // distance make 48, and at least 56 are held.
        Refill();
        uint32_t e = litTable_[Bits(kLitBits)];
        uint32_t consumed = 0;
        if (e & kSubTable) {
            Drop(kLitBits);
            consumed = kLitBits;
            e = litTable_[(e & 0xFFFF) + Bits((e >> 16) & 31)];
        }
        if (e & kInvalid) {
            // No code matches: the block ends here, as the bit-at-a-time search would.
            Drop(kMaxCodeSearch - consumed);
            stage_ = final_ ? Stage::Done : Stage::BlockHeader;
            break;
        }
        Drop((e >> 16) & 31);
        const uint32_t sym = e & 0xFFFF;
        if (sym < 256) {
            window[pos++] = static_cast<uint8_t>(sym);
            continue;
        }
        if (sym == 256) {
            stage_ = final_ ? Stage::Done : Stage::BlockHeader;
            break;
        }
        // The length tables end at symbol 285, so higher ones would index past them.
        if (sym > 285) {
            writePos_ = pos;
            return false;
        }
        const uint32_t li = sym - 257;
        const uint32_t length = kLengthBase[li] + Take(kLengthExtra[li]);

        uint32_t d = distTable_[Bits(kDistBits)];
        if (d & kSubTable) {
            Drop(kDistBits);
            d = distTable_[(d & 0xFFFF) + Bits((d >> 16) & 31)];
        }
        if (d & kInvalid) {
            writePos_ = pos;
            return false;
        }
        Drop((d >> 16) & 31);
        const uint32_t dsym = d & 0xFFFF;
        if (dsym >= 30) {
            writePos_ = pos;
            return false;
        }
        const uint32_t distance = kDistBase[dsym] + Take(kDistExtra[dsym]);
        // Nothing precedes the first byte of the stream.
        if (distance > pos) {
            writePos_ = pos;
            return false;
        }
        uint8_t* dst = window + pos;
        const uint8_t* src = dst - distance;
        if (distance >= 8) {
            // With a distance of 8 or more, each step reads bytes that are already final. It may
            // write up to 7 bytes too many, which later output overwrites as pos advances by
            // length alone.
            for (uint32_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            // Distances 2 to 7 overlap, and each byte may depend on one just written: after "ab",
            // distance 2 and length 5 give "ababa".
            for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        }
        pos += length;
    }
    writePos_ = pos;
    return true;
}

} // namespace Quelm::TextureLoader
