#pragma once
// The two formats the audio middleware plays: ADX (4-bit ADPCM, big-endian header with the
// "(c)CRI" signature right before the audio data, 18-byte frames of 32 samples per channel)
// and RIFF/WAVE with 8- or 16-bit PCM. Everything here reads by explicit offsets and checks
// every offset against the byte count it was given.
#include <cstddef>
#include <cstdint>

namespace zvp {

enum class AudioCodec : int32_t { Unknown = 0, Adx = 1, Wav = 2 };

struct AudioHeaderInfo {
    AudioCodec codec = AudioCodec::Unknown;
    int32_t samplingRate = 0;
    int32_t numChannels = 0;
    int64_t numSamples = 0; // per channel
    int32_t bitsPerSample = 0;
    bool loop = false;
    int64_t loopStart = 0;   // first sample of the loop
    int64_t loopEnd = 0;     // sample after the last one of the loop
    uint32_t dataOffset = 0; // first byte of the audio data
    uint64_t dataSize = 0;   // bytes of audio data the header announces
    // ADX only
    int32_t highpassCutoff = 0;
    int32_t adxVersion = 0;
};

constexpr size_t kAdxFrameBytes = 18;
constexpr int kAdxFrameSamples = 32;
constexpr int kAdxCoefficientBits = 12;
constexpr int kMaxDecodeChannels = 2;

// Reads the header at the start of bytes[0, size). False when it is neither ADX nor WAV,
// when a field is out of range, or when the header does not fit in the bytes.
bool AnalyzeAudioHeader(const void* bytes, size_t size, AudioHeaderInfo* info);
bool AnalyzeAdxHeader(const uint8_t* bytes, size_t size, AudioHeaderInfo* info);
bool AnalyzeWavHeader(const uint8_t* bytes, size_t size, AudioHeaderInfo* info);

// The two prediction coefficients of an ADX stream, in 1/4096 units, derived from the
// highpass cutoff and the sampling rate.
void AdxCoefficients(int cutoff, int samplingRate, int32_t coefficients[2]);

// Decodes one ADX frame of one channel into 32 samples; history holds the two previous
// output samples (most recent first) and is updated. False for an end-of-stream frame.
bool DecodeAdxFrame(const uint8_t frame[kAdxFrameBytes], const int32_t coefficients[2], int32_t history[2],
                    int16_t out[kAdxFrameSamples], int outStride);

// A pull decoder over bytes the caller keeps alive: interleaved 16-bit frames, and a jump
// back to the header's loop start. Never reads outside the bytes it was given; a stream cut
// short simply ends early.
class AudioStreamDecoder {
public:
    bool Open(const uint8_t* bytes, size_t size);
    const AudioHeaderInfo& Info() const { return info_; }
    // Up to maxFrames frames (numChannels samples each); 0 at the end of the stream. With
    // honourLoop, reaching the loop end continues at the loop start.
    size_t Read(int16_t* out, size_t maxFrames, bool honourLoop);
    // Moves on exactly as Read would (the same frame count, loops and end, a bad block
    // ending the stream alike) without producing the samples: for a playback nobody
    // hears. The ADX prediction history is not kept up, so samples read after a skip
    // start from a guessed history (an inaudible blip at most).
    size_t Skip(size_t maxFrames, bool honourLoop);
    void Rewind();
    // Frames produced since Open/Rewind, counted through loops.
    int64_t FramesRead() const { return framesRead_; }
    // Sample index inside the stream of the next frame.
    int64_t Position() const { return position_; }

private:
    // With decode false only checks that the block is there and not an end frame.
    bool DecodeAdxBlock(int64_t block, bool decode);
    bool AdxBlockFits(int64_t block) const;
    bool AdxBlockPlayable(int64_t block) const;
    // The first block of [from, to] that is cut short or an end frame, else to + 1.
    int64_t FirstBadAdxBlock(int64_t from, int64_t to);
    // out null: skip.
    size_t ReadAdx(int16_t* out, size_t maxFrames, bool honourLoop);
    // Moves from position_ towards end (at most the end of the loop or the data) as ReadAdx
    // would without decoding, but by whole runs of blocks: the frames it moved.
    int64_t SkipAdxRun(int64_t end);
    size_t ReadWav(int16_t* out, size_t maxFrames);

    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    AudioHeaderInfo info_;
    int64_t playableSamples_ = 0;
    int64_t position_ = 0;
    int64_t framesRead_ = 0;
    bool ended_ = false;

    // ADX state: the decoded block, its index, the history before the next block, and the
    // state at the start of the block holding the loop start (taken when first passed).
    int32_t coefficients_[2] = {0, 0};
    int16_t block_[kAdxFrameSamples * kMaxDecodeChannels] = {};
    int64_t blockIndex_ = -1;
    int32_t history_[kMaxDecodeChannels][2] = {};
    bool loopSnapshot_ = false;
    int32_t loopHistory_[kMaxDecodeChannels][2] = {};
    // Blocks [0, scannedBlocks_) are known playable; firstBadBlock_ is the first that is
    // not, once found (-1 before). Loops and later skips then pass known blocks unread.
    int64_t scannedBlocks_ = 0;
    int64_t firstBadBlock_ = -1;
};

} // namespace zvp
