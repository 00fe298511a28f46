/*
 * Recognises ADX and PCM WAV data held in memory and turns it into interleaved 16-bit samples, or
 * passes over samples without producing them. Open parses the header, and for ADX derives the two
 * predictor weights; Read and Skip then go through one path per codec. ADX predicts each sample
 * from the two before it in its channel, so blocks must be taken in order, and a jump back to the
 * loop start needs the history saved when that block was first passed. WAV frames stand alone and
 * are addressed directly. The decoder keeps a pointer into the caller's bytes, so these must
 * outlive it.
 */
#include "platform/audio/AudioCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvp {

namespace {

uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
    // Widened before shifting: a byte of 0x80 or more moved up 24 bits would overflow the int it
    // is promoted to.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Takes 64 bits so that an overshooting prediction reaches the clamp whole instead of wrapping
// first.
int16_t Clip16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// Reads the loop block of an ADX header when the header is long enough to hold it (the
// signature sits right before the data, so a short header simply has no loop block).
void ReadAdxLoop(const uint8_t* b, uint32_t loopBase, uint32_t signatureAt, AudioHeaderInfo* info) {
    // The whole block must end before the signature. In version 3 it starts at 0x14, so the
    // signature may begin at 0x2C at the earliest.
    if (loopBase + 0x18 > signatureAt) return;
    if (Be32(b + loopBase + 0x04) == 0) return;
    const int64_t start = Be32(b + loopBase + 0x08);
    int64_t end = Be32(b + loopBase + 0x10);
    // With the end held to the sample count and an empty range refused below, a jump back always
    // leaves at least one sample to play before the next.
    end = std::min<int64_t>(end, info->numSamples);
    if (start < 0 || start >= end) return;
    info->loop = true;
    info->loopStart = start;
    info->loopEnd = end;
}

} // namespace

// The result is built in a local and stored only at the end, so a refused header leaves *info
// untouched.
bool AnalyzeAdxHeader(const uint8_t* b, size_t size, AudioHeaderInfo* info) {
    if (!b || size < 0x14 || Be16(b) != 0x8000) return false;
    // The stored offset counts from byte 4: a stored 0x20 puts the data at 0x24 and the six
    // signature bytes at 0x1E. The least offset accepted keeps the signature clear of the 0x14
    // fixed bytes read here.
    const uint32_t dataOffset = uint32_t(Be16(b + 2)) + 4;
    if (dataOffset < 0x14 + 6 || dataOffset > size) return false;
    const uint32_t signatureAt = dataOffset - 6;
    if (std::memcmp(b + signatureAt, "(c)CRI", 6) != 0) return false;
    const int encoding = b[4];
    const int blockSize = b[5];
    const int bits = b[6];
    const int channels = b[7];
    const uint32_t rate = Be32(b + 8);
    const uint32_t samples = Be32(b + 12);
    const int cutoff = Be16(b + 0x10);
    const int version = b[0x12];
    const int flags = b[0x13];
    // Only the linear-scale encoding with standard frames; encrypted streams are refused.
    if (encoding != 3 || blockSize != int(kAdxFrameBytes) || bits != 4) return false;
    if (channels < 1 || channels > kMaxDecodeChannels) return false;
    if (rate == 0 || rate > 192000) return false;
    if (flags & 0x08) return false;

    AudioHeaderInfo out;
    out.codec = AudioCodec::Adx;
    out.samplingRate = int32_t(rate);
    out.numChannels = channels;
    out.numSamples = samples;
    out.bitsPerSample = 16;
    out.dataOffset = dataOffset;
    // Samples are rounded up to whole frames: one sample past a full frame costs another frame in
    // every channel. This is the size the header implies; whether the bytes are there is tested
    // block by block while decoding.
    out.dataSize = (uint64_t(samples) + kAdxFrameSamples - 1) / kAdxFrameSamples * kAdxFrameBytes * channels;
    out.highpassCutoff = cutoff;
    out.adxVersion = version;
    if (version == 3) {
        ReadAdxLoop(b, 0x14, signatureAt, &out);
    } else if (version == 4 || version == 5) {
        // Version 4 keeps per-channel history words before the loop block (at least two).
        const uint32_t historyBytes = channels > 1 ? 4u * channels : 8u;
        // Four bytes of history per channel with a floor of eight puts the loop block at 0x20 for
        // both mono and stereo.
        ReadAdxLoop(b, 0x18 + historyBytes, signatureAt, &out);
    }
    *info = out;
    return true;
}

// Walks the chunks until "data", which must come after "fmt " because its frame count needs the
// channels and sample width. Other chunks are stepped over. A data chunk may claim more bytes than
// the buffer holds; Open limits playback to those present.
bool AnalyzeWavHeader(const uint8_t* b, size_t size, AudioHeaderInfo* info) {
    if (!b || size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint32_t chunkSize = Le32(b + pos + 4);
        const uint8_t* body = b + pos + 8;
        const size_t bodyAvail = size - (pos + 8);
        if (std::memcmp(b + pos, "fmt ", 4) == 0) {
            if (chunkSize < 16 || bodyAvail < 16) return false;
            const int format = Le16(body);
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            bits = Le16(body + 14);
            // 1 is plain PCM; 0xFFFE is the extensible form, whose first 16 bytes are laid out
            // alike.
            if (format != 1 && format != 0xFFFE) return false;
            if (channels < 1 || channels > kMaxDecodeChannels) return false;
            if (rate == 0 || rate > 192000 || (bits != 8 && bits != 16)) return false;
            haveFormat = true;
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            if (!haveFormat) return false;
            AudioHeaderInfo out;
            out.codec = AudioCodec::Wav;
            out.samplingRate = int32_t(rate);
            out.numChannels = channels;
            out.bitsPerSample = bits;
            out.dataOffset = uint32_t(pos + 8);
            out.dataSize = chunkSize;
            // A partial last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
            out.numSamples = int64_t(chunkSize / (uint32_t(channels) * (bits / 8)));
            *info = out;
            return true;
        }
        // Chunks are padded to an even length.
        const uint64_t next = uint64_t(pos) + 8 + chunkSize + (chunkSize & 1);
        if (next > size) return false;
        pos = size_t(next);
    }
    return false;
}

bool AnalyzeAudioHeader(const void* bytes, size_t size, AudioHeaderInfo* info) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (!b || !info) return false;
    return AnalyzeAdxHeader(b, size, info) || AnalyzeWavHeader(b, size, info);
}

// Derives the predictor weights from the high-pass cutoff, as fixed point with kAdxCoefficientBits
// fraction bits. Cutoff 0 makes a equal b, so c is 1 and the weights are 2 and -1, a straight line
// through the last two samples. Cutoff 500 at 44100 Hz gives c near 0.895, so about 1.79 and
// -0.80. The rate must not be zero, which the header check ensures.
void AdxCoefficients(int cutoff, int samplingRate, int32_t coefficients[2]) {
    const double a = M_SQRT2 - std::cos(2.0 * M_PI * double(cutoff) / double(samplingRate));
    const double b = M_SQRT2 - 1.0;
    const double c = (a - std::sqrt((a + b) * (a - b))) / b;
    coefficients[0] = int32_t(std::lrint(c * 2.0 * (1 << kAdxCoefficientBits)));
    coefficients[1] = int32_t(std::lrint(-(c * c) * (1 << kAdxCoefficientBits)));
}

// Decodes one channel's frame, a 16-bit scale followed by two samples per byte, high nibble first.
// history[0] is the newest sample and history[1] the one before; both are carried into the
// channel's next frame. outStride spaces the samples so that channels can interleave.
bool DecodeAdxFrame(const uint8_t frame[kAdxFrameBytes], const int32_t coefficients[2], int32_t history[2],
                    int16_t out[kAdxFrameSamples], int outStride) {
    const uint16_t scale = Be16(frame);
    // A set top bit marks the end of the stream and is no scale; neither the output nor the
    // history has been touched yet.
    if (scale & 0x8000) return false;
    int64_t s1 = history[0], s2 = history[1];
    for (int i = 0; i < kAdxFrameSamples; ++i) {
        const uint8_t byte = frame[2 + i / 2];
        int nibble = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        // Sign-extends four bits: 0xF becomes 7 - 8 = -1, 0x8 becomes -8 and 0x7 stays 7.
        nibble = (nibble ^ 8) - 8;
        // The residual is raised to the weights' fixed-point scale so that all three terms add
        // directly; the shift below removes it again.
        const int64_t s0 =
            int64_t(nibble) * (1 << kAdxCoefficientBits) * scale + coefficients[0] * s1 + coefficients[1] * s2;
        s2 = s1;
        // The clipped value is what feeds the next prediction, so the history matches the samples
        // put out.
        s1 = Clip16(s0 >> kAdxCoefficientBits);
        out[i * outStride] = int16_t(s1);
    }
    history[0] = int32_t(s1);
    history[1] = int32_t(s2);
    return true;
}

// Starts from a fresh decoder, so nothing of an earlier stream survives, even when the new header
// is refused.
bool AudioStreamDecoder::Open(const uint8_t* bytes, size_t size) {
    *this = AudioStreamDecoder();
    if (!AnalyzeAudioHeader(bytes, size, &info_)) return false;
    bytes_ = bytes;
    size_ = size;
    playableSamples_ = info_.numSamples;
    if (info_.codec == AudioCodec::Adx) {
        AdxCoefficients(info_.highpassCutoff, info_.samplingRate, coefficients_);
    } else {
        const uint64_t frameBytes = uint64_t(info_.numChannels) * (info_.bitsPerSample / 8);
        // A chunk claiming 1000 bytes with 402 present plays 100 frames of 16-bit stereo. The
        // header walk guarantees that the data offset lies within size, so the subtraction cannot
        // wrap.
        const uint64_t avail = std::min<uint64_t>(info_.dataSize, size - info_.dataOffset);
        playableSamples_ = int64_t(avail / frameBytes);
    }
    return true;
}

void AudioStreamDecoder::Rewind() {
    position_ = 0;
    framesRead_ = 0;
    ended_ = false;
    // -1 makes block 0 the next one in order. The loop snapshot and the bad-block scan are kept.
    blockIndex_ = -1;
    std::memset(history_, 0, sizeof(history_));
}

// Handles one block, that is one frame for each channel in turn. blockIndex_ moves only on
// success; on failure some channels' history may already have advanced, and the callers end the
// stream.
bool AudioStreamDecoder::DecodeAdxBlock(int64_t block, bool decode) {
    const int channels = info_.numChannels;
    const uint64_t offset = uint64_t(info_.dataOffset) + uint64_t(block) * kAdxFrameBytes * channels;
    if (offset + kAdxFrameBytes * channels > size_) return false;
    // Saved before the block is decoded, because a jump to the loop start decodes this same block
    // again and needs the history that led into it.
    if (info_.loop && !loopSnapshot_ && block == info_.loopStart / kAdxFrameSamples) {
        std::memcpy(loopHistory_, history_, sizeof(history_));
        loopSnapshot_ = true;
    }
    // Without decoding, only the scale words are examined for the end mark; history_ and block_
    // stay as they are.
    if (!decode) {
        for (int c = 0; c < channels; ++c) {
            if (Be16(bytes_ + offset + c * kAdxFrameBytes) & 0x8000) return false;
        }
        blockIndex_ = block;
        return true;
    }
    for (int c = 0; c < channels; ++c) {
        // Channel c starts at slot c and steps by the channel count, so stereo fills 0, 2, 4 and
        // 1, 3, 5.
        if (!DecodeAdxFrame(bytes_ + offset + c * kAdxFrameBytes, coefficients_, history_[c], block_ + c, channels)) {
            return false;
        }
    }
    blockIndex_ = block;
    return true;
}

bool AudioStreamDecoder::AdxBlockFits(int64_t block) const {
    const uint64_t offset = uint64_t(info_.dataOffset) + uint64_t(block) * kAdxFrameBytes * info_.numChannels;
    return offset + kAdxFrameBytes * info_.numChannels <= size_;
}

// Playable means wholly inside the buffer and free of the end mark in every channel.
bool AudioStreamDecoder::AdxBlockPlayable(int64_t block) const {
    if (!AdxBlockFits(block)) return false;
    const uint64_t offset = uint64_t(info_.dataOffset) + uint64_t(block) * kAdxFrameBytes * info_.numChannels;
    for (int c = 0; c < info_.numChannels; ++c) {
        if (Be16(bytes_ + offset + c * kAdxFrameBytes) & 0x8000) return false;
    }
    return true;
}

// Finds the first unplayable block in from..to, or answers to + 1. The scan from block 0 is
// remembered between calls, so a good block is tested once. With block 6 bad, 3..9 gives 6 and
// 3..4 gives 5.
int64_t AudioStreamDecoder::FirstBadAdxBlock(int64_t from, int64_t to) {
    while (firstBadBlock_ < 0 && scannedBlocks_ <= to) {
        if (AdxBlockPlayable(scannedBlocks_)) {
            scannedBlocks_++;
        } else {
            firstBadBlock_ = scannedBlocks_;
        }
    }
    if (firstBadBlock_ < 0 || firstBadBlock_ > to) return to + 1;
    if (firstBadBlock_ >= from) return firstBadBlock_;
    // Past the first bad block (only a loop start can land there): block by block.
    for (int64_t b = from; b <= to; ++b) {
        if (!AdxBlockPlayable(b)) return b;
    }
    return to + 1;
}

// Moves the position to end, or to the first bad block before it, and returns the frames passed.
// end must lie beyond the position and within the playable samples.
int64_t AudioStreamDecoder::SkipAdxRun(int64_t end) {
    const int64_t start = position_;
    const int64_t current = start / kAdxFrameSamples;
    // The blocks this run enters, in order: the first must follow the one last passed.
    const int64_t first = current == blockIndex_ ? blockIndex_ + 1 : current;
    const int64_t last = (end - 1) / kAdxFrameSamples;
    // The run stays inside a block already passed, so there is nothing to test.
    if (last < first) {
        position_ = end;
        return end - start;
    }
    // A gap in the block order ends the stream, as it does when decoding.
    if (first != blockIndex_ + 1) {
        ended_ = true;
        return 0;
    }
    const int64_t bad = FirstBadAdxBlock(first, last);
    if (info_.loop && !loopSnapshot_) {
        // Taken where the block-by-block walk would pass the loop's first block (the history
        // does not move while skipping, so only whether it is passed matters).
        const int64_t loopBlock = info_.loopStart / kAdxFrameSamples;
        // A bad loop block still counts if its bytes are present, since DecodeAdxBlock takes the
        // snapshot after the size test but before it sees the end mark.
        if (loopBlock >= first && (loopBlock < bad || (loopBlock == bad && bad <= last && AdxBlockFits(bad)))) {
            std::memcpy(loopHistory_, history_, sizeof(history_));
            loopSnapshot_ = true;
        }
    }
    if (bad <= last) {
        ended_ = true;
        if (bad > first) blockIndex_ = bad - 1;
        // The start of the bad block may lie behind a position already inside it; the maximum
        // keeps the skip from going backwards.
        position_ = std::max(start, bad * kAdxFrameSamples);
        return position_ - start;
    }
    blockIndex_ = last;
    position_ = end;
    return end - start;
}

// Each pass jumps back at the loop end, stops at the stream's end, or serves a piece of one block;
// a null out skips whole runs instead. The count falls short of maxFrames only when the stream has
// ended.
size_t AudioStreamDecoder::ReadAdx(int16_t* out, size_t maxFrames, bool honourLoop) {
    const int channels = info_.numChannels;
    size_t done = 0;
    while (done < maxFrames && !ended_) {
        const bool looping = honourLoop && info_.loop;
        if (looping && position_ >= info_.loopEnd) {
            position_ = info_.loopStart;
            // The jump breaks the block order on purpose, so the loop's block is decoded right
            // here with the restored history, before the in-order test below can refuse it.
            blockIndex_ = -1;
            if (loopSnapshot_) {
                std::memcpy(history_, loopHistory_, sizeof(history_));
            } else {
                std::memset(history_, 0, sizeof(history_));
            }
            if (!DecodeAdxBlock(position_ / kAdxFrameSamples, out != nullptr)) {
                ended_ = true;
                break;
            }
        }
        // A read that takes exactly the last frame does not set the end; the next one does, and
        // returns 0.
        if (position_ >= playableSamples_) {
            ended_ = true;
            break;
        }
        if (!out) {
            int64_t limit = playableSamples_;
            if (looping) limit = std::min<int64_t>(limit, info_.loopEnd);
            done += size_t(SkipAdxRun(std::min<int64_t>(limit, position_ + int64_t(maxFrames - done))));
            continue;
        }
        const int64_t block = position_ / kAdxFrameSamples;
        if (block != blockIndex_) {
            // Blocks are only ever decoded in order, so the history is always the one
            // the encoder saw.
            if (block != blockIndex_ + 1 || !DecodeAdxBlock(block, out != nullptr)) {
                ended_ = true;
                break;
            }
        }
        int64_t limit = std::min<int64_t>((block + 1) * kAdxFrameSamples, playableSamples_);
        // Asked for 100 frames with 10 left to the loop end, this pass copies 10 and the next one
        // jumps back.
        if (looping) limit = std::min<int64_t>(limit, info_.loopEnd);
        const size_t n = size_t(std::min<int64_t>(limit - position_, int64_t(maxFrames - done)));
        const int64_t inBlock = position_ - block * kAdxFrameSamples;
        if (out) std::memcpy(out + done * channels, block_ + inBlock * channels, n * channels * sizeof(int16_t));
        done += n;
        position_ += int64_t(n);
    }
    // Counts on across loops, whereas position_ falls back to the loop start.
    framesRead_ += int64_t(done);
    return done;
}

size_t AudioStreamDecoder::ReadWav(int16_t* out, size_t maxFrames) {
    const int channels = info_.numChannels;
    const size_t n = size_t(std::min<int64_t>(playableSamples_ - position_, int64_t(maxFrames)));
    const uint8_t* src = bytes_ + info_.dataOffset;
    for (size_t f = 0; out && f < n; ++f) {
        const int64_t frame = position_ + int64_t(f);
        for (int c = 0; c < channels; ++c) {
            const int64_t sample = frame * channels + c;
            if (info_.bitsPerSample == 16) {
                out[f * channels + c] = int16_t(Le16(src + sample * 2));
            } else {
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                out[f * channels + c] = int16_t((int(src[sample]) - 128) << 8);
            }
        }
    }
    position_ += int64_t(n);
    framesRead_ += int64_t(n);
    if (n == 0) ended_ = true;
    return n;
}

// out needs room for maxFrames times the channel count. Asking for 0 frames also returns 0, so
// that result means the end only for a non-zero request.
size_t AudioStreamDecoder::Read(int16_t* out, size_t maxFrames, bool honourLoop) {
    if (!bytes_ || ended_ || maxFrames == 0) return 0;
    if (info_.codec == AudioCodec::Adx) return ReadAdx(out, maxFrames, honourLoop);
    return ReadWav(out, maxFrames);
}

// Advances through the same codec paths with no output buffer, following the loop in the same way.
size_t AudioStreamDecoder::Skip(size_t maxFrames, bool honourLoop) {
    if (!bytes_ || ended_ || maxFrames == 0) return 0;
    if (info_.codec == AudioCodec::Adx) return ReadAdx(nullptr, maxFrames, honourLoop);
    return ReadWav(nullptr, maxFrames);
}

} // namespace zvp
