/*
 * Turns 16-bit PCM into an ADX stream and synthesises simple sounds as PCM. EncodeAdx writes the
 * header, derives one pair of prediction coefficients, then feeds the interleaved samples to
 * EncodeFrame one frame per channel in turn. Each channel's decoded history passes from frame to
 * frame, so frames must be encoded in playing order. The Synth functions return a single channel
 * that can go to EncodeAdx with channels set to 1. No state outlives a call.
 */
#include "tools/kit/AdxEncoder.h"

#include <algorithm>
#include <cmath>

namespace zvkit {

namespace {
constexpr int kFrameSamples = 32;
constexpr int kFrameBytes = 18;
constexpr uint32_t kDataOffset = 0x38;

int32_t Clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }

// One frame of one channel; hist[0] is the last output sample, hist[1] the one before.
void EncodeFrame(const int32_t* in, const int32_t coef[2], int32_t hist[2], uint8_t out[kFrameBytes]) {
    // Open-loop residual bound picks the scale; the closed loop below then tracks the
    // decoder exactly.
    int64_t maxResidual = 0;
    {
        // This pass predicts from the true input samples, since the decoded ones depend on the
        // scale still being chosen. The coefficients carry 12 fraction bits, hence the shift.
        int64_t s1 = hist[0], s2 = hist[1];
        for (int i = 0; i < kFrameSamples; ++i) {
            const int64_t predicted = (coef[0] * s1 + coef[1] * s2) >> 12;
            maxResidual = std::max<int64_t>(maxResidual, std::llabs(in[i] - predicted));
            s2 = s1;
            s1 = in[i];
        }
    }
    // Rounds up so the largest residual fits nibble 7: a residual of 100 gives scale 15, and 100 /
    // 15 rounds to 7. The minimum of 1 avoids dividing by zero on silence; the maximum keeps the
    // top bit clear, which marks the end frame.
    int64_t scale = std::clamp<int64_t>((maxResidual + 6) / 7, 1, 0x7FFF);
    out[0] = uint8_t(scale >> 8);
    out[1] = uint8_t(scale);
    int64_t s1 = hist[0], s2 = hist[1];
    for (int i = 0; i < kFrameSamples; ++i) {
        const int64_t predictedFixed = coef[0] * s1 + coef[1] * s2;
        const double want = (double(in[i]) * 4096.0 - double(predictedFixed)) / (4096.0 * double(scale));
        int nibble = int(std::lround(want));
        // Decoded history differs slightly from the input, so a residual can exceed the bound
        // found above; it must still fit a signed 4-bit value.
        nibble = std::clamp(nibble, -8, 7);
        // Rebuilds the sample from the nibble and keeps that as history, so quantising errors are
        // corrected by later nibbles instead of piling up unseen.
        const int64_t s0 = Clamp16((int64_t(nibble) * 4096 * scale + predictedFixed) >> 12);
        s2 = s1;
        s1 = s0;
        const uint8_t bits = uint8_t(nibble & 0x0F);
        // The even sample comes first and assigns the high nibble, which also clears what the
        // reused buffer held; the odd one can then be ORed in.
        if (i & 1)
            out[2 + i / 2] |= bits;
        else
            out[2 + i / 2] = uint8_t(bits << 4);
    }
    hist[0] = int32_t(s1);
    hist[1] = int32_t(s2);
}
} // namespace

// Results have 12 fraction bits, so 4096 stands for 1.0. A cutoff of 0 gives c = 1 and the pair
// 8192, -4096. The rate must not be 0.
void AdxPredictionCoefficients(uint32_t cutoff, uint32_t rate, int32_t out[2]) {
    const double a = std::sqrt(2.0) - std::cos(2.0 * M_PI * double(cutoff) / double(rate));
    const double b = std::sqrt(2.0) - 1.0;
    const double c = (a - std::sqrt((a + b) * (a - b))) / b;
    out[0] = int32_t(std::lrint(c * 8192.0));
    out[1] = int32_t(std::lrint(-(c * c) * 4096.0));
}

// Returns no bytes for an unsupported channel count or a zero rate. Lengths count samples per
// channel, and an incomplete last group is dropped.
Bytes EncodeAdx(const std::vector<int16_t>& pcm, int channels, const AdxOptions& options) {
    if (channels < 1 || channels > 2 || options.sampleRate == 0) return {};
    const uint32_t samples = uint32_t(pcm.size() / size_t(channels));
    const uint32_t frames = (samples + kFrameSamples - 1) / kFrameSamples;
    ByteWriter out;
    out.U16Be(0x8000);
    out.U16Be(uint16_t(kDataOffset - 4)); // the copyright offset: data start minus 4
    out.U8(3);                            // fixed-coefficient ADPCM
    out.U8(kFrameBytes);
    out.U8(4);
    out.U8(uint8_t(channels));
    out.U32Be(options.sampleRate);
    out.U32Be(samples);
    out.U16Be(options.highpassCutoff);
    out.U8(3); // version
    out.U8(0); // flags: not encrypted
    // Loop block of version 3.
    const uint32_t loopStart = options.loop ? options.loopStart / kFrameSamples * kFrameSamples : 0;
    // A loopEnd of 0 means the end of the sound, and a larger one is cut to it. The start was
    // rounded down to a frame boundary, so 100 becomes 96.
    const uint32_t loopEnd = options.loop ? (options.loopEnd == 0 ? samples : std::min(options.loopEnd, samples)) : 0;
    const bool loop = options.loop && loopStart < loopEnd;
    const uint32_t frameBytes = uint32_t(kFrameBytes * channels);
    out.U16Be(0);
    out.U16Be(loop ? 1 : 0);
    out.U32Be(loop ? 1 : 0);
    out.U32Be(loop ? loopStart : 0);
    // Byte positions count whole frames of all channels: in mono, start 96 is 56 + 3 * 18 = 110,
    // and an end of 100 rounds up to 56 + 4 * 18 = 128.
    out.U32Be(loop ? kDataOffset + loopStart / kFrameSamples * frameBytes : 0);
    out.U32Be(loop ? loopEnd : 0);
    out.U32Be(loop ? kDataOffset + (loopEnd + kFrameSamples - 1) / kFrameSamples * frameBytes : 0);
    // Leaves exactly the six bytes of the mark before the audio data.
    out.PadTo(kDataOffset - 6);
    out.Raw("(c)CRI", 6);

    int32_t coef[2];
    AdxPredictionCoefficients(options.highpassCutoff, options.sampleRate, coef);
    int32_t hist[2][2] = {};
    int32_t block[kFrameSamples];
    uint8_t frame[kFrameBytes];
    for (uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < kFrameSamples; ++i) {
                const size_t s = size_t(f) * kFrameSamples + size_t(i);
                // Zeros fill the last frame: 33 samples make two frames, the second with 31 zeros.
                block[i] = s < samples ? pcm[s * size_t(channels) + size_t(c)] : 0;
            }
            EncodeFrame(block, coef, hist[c], frame);
            out.Raw(frame, kFrameBytes);
        }
    }
    // The end frame: scale word with the top bit set, then the bytes left in the frame.
    out.U16Be(0x8001);
    out.U16Be(kFrameBytes - 4);
    for (int i = 4; i < kFrameBytes; ++i) out.U8(0);
    return out.Take();
}

// The rise over the first `attack` samples and the fall over the last, 1 between: a tone
// that starts and stops without a click.
namespace {
// Tones shorter than two attacks don't reach full level.
double EdgeEnvelope(size_t i, size_t count, double attack) {
    return std::min({1.0, double(i) / attack, double(count - i) / attack});
}

// A sine whose frequency at sample i of count is hzAt(i, count), with the edge envelope.
template <typename HzAt>
std::vector<int16_t> Sine(uint32_t sampleRate, double seconds, double amplitude, HzAt hzAt) {
    const size_t count = size_t(seconds * sampleRate);
    std::vector<int16_t> out(count);
    const double attack = 0.01 * sampleRate;
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        // Summing the phase keeps the wave continuous while the frequency changes.
        phase += 2.0 * M_PI * hzAt(i, count) / sampleRate;
        out[i] = int16_t(std::lrint(amplitude * 32767.0 * EdgeEnvelope(i, count, attack) * std::sin(phase)));
    }
    return out;
}
} // namespace

std::vector<int16_t> SynthTone(uint32_t sampleRate, double seconds, double hz, double amplitude, double warbleHz) {
    return Sine(sampleRate, seconds, amplitude, [&](size_t i, size_t) {
        const double t = double(i) / sampleRate;
        // The warble swings the pitch by 5 percent: 440 Hz moves between 418 and 462.
        return warbleHz > 0 ? hz * (1.0 + 0.05 * std::sin(2.0 * M_PI * warbleHz * t)) : hz;
    });
}

std::vector<int16_t> SynthHarmonics(uint32_t sampleRate, double seconds, double hz, double amplitude,
                                    const std::vector<double>& levels, double pulseHz, double pulseDepth,
                                    bool seamless) {
    const size_t count = size_t(seconds * sampleRate);
    std::vector<int16_t> out(count);
    double total = 0;
    for (double l : levels) total += std::fabs(l);
    // Empty or all-zero levels give silence of the full length and avoid a division by zero.
    if (total <= 0) return out;
    const double attack = 0.01 * sampleRate;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        double v = 0;
        for (size_t k = 0; k < levels.size(); ++k) v += levels[k] * std::sin(2.0 * M_PI * hz * double(k + 1) * t);
        v /= total;
        // The gain starts at 1 and dips to 1 - pulseDepth halfway through each pulse.
        if (pulseHz > 0) v *= 1.0 - pulseDepth * (0.5 - 0.5 * std::cos(2.0 * M_PI * pulseHz * t));
        // Without the edges the end can meet the start, provided whole cycles of tone and pulse
        // fit the duration.
        if (!seamless) v *= EdgeEnvelope(i, count, attack);
        out[i] = int16_t(std::lrint(amplitude * 32767.0 * v));
    }
    return out;
}

std::vector<int16_t> SynthNoise(uint32_t sampleRate, double seconds, double brightness, double amplitude, uint32_t seed,
                                bool seamless) {
    const size_t count = size_t(seconds * sampleRate);
    std::vector<int16_t> out(count);
    const double attack = 0.003 * sampleRate;
    // Brightness 1 leaves the noise unfiltered; the lower limit keeps the loudness divisor below
    // above zero.
    const double keep = 1.0 - std::clamp(brightness, 0.02, 1.0);
    uint32_t state = seed * 2654435761u + 1u;
    double smooth = 0;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double white = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
        smooth = keep * smooth + (1.0 - keep) * white;
        // The smoothing takes loudness off the dark noises: bring it back.
        double v = smooth / std::sqrt((1.0 - keep) / (1.0 + keep));
        // The gain, about 10 at the darkest setting, can push peaks past full scale.
        v = std::clamp(v, -1.0, 1.0);
        if (!seamless) {
            const double left = double(count - i) / double(count);
            // A quick rise, then a squared decay: a quarter of the level remains at the midpoint.
            v *= std::min(1.0, double(i) / attack) * left * left;
        }
        out[i] = int16_t(std::lrint(amplitude * 32767.0 * v));
    }
    return out;
}

std::vector<int16_t> SynthGlide(uint32_t sampleRate, double seconds, double fromHz, double toHz, double amplitude) {
    return Sine(sampleRate, seconds, amplitude, [&](size_t i, size_t count) {
        // Dividing by count - 1 makes the last sample land on toHz; a single sample stays at
        // fromHz.
        const double at = count > 1 ? double(i) / double(count - 1) : 0.0;
        return fromHz + (toHz - fromHz) * at;
    });
}

} // namespace zvkit
