#pragma once
// An ADX encoder of our own: 4-bit ADPCM in 18-byte frames (a big-endian scale word and 32
// nibbles per channel), the version 3 header with its loop block, the "(c)CRI" signature
// right before the data and an end frame. The prediction uses the two coefficients the
// format derives from the highpass cutoff; each nibble is chosen against the decoder's own
// reconstruction so the error does not drift.
#include <cstdint>
#include <vector>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

struct AdxOptions {
    uint32_t sampleRate = 22050;
    uint16_t highpassCutoff = 500;
    bool loop = false;
    uint32_t loopStart = 0; // first sample of the loop (rounded down to a frame)
    uint32_t loopEnd = 0;   // sample after the loop; 0 means the end
};

// pcm holds interleaved 16-bit samples of 1 or 2 channels.
Bytes EncodeAdx(const std::vector<int16_t>& pcm, int channels, const AdxOptions& options);

// The prediction coefficients in 1/4096 units for a cutoff and rate.
void AdxPredictionCoefficients(uint32_t cutoff, uint32_t rate, int32_t out[2]);

// Deterministic synthesised sounds: a tone of the given pitch with a short attack and a
// decay, optionally warbled so two sounds are told apart by ear.
std::vector<int16_t> SynthTone(uint32_t sampleRate, double seconds, double hz, double amplitude, double warbleHz = 0);

// A tone of harmonics (levels[k] is the level of harmonic k + 1) whose loudness pulses at
// pulseHz by pulseDepth (0 none, 1 down to silence). Seamless: no attack or decay, for a
// sound that loops over its whole length (whole numbers of cycles of hz and pulseHz per
// second then join without a click); otherwise the attack and decay of SynthTone.
std::vector<int16_t> SynthHarmonics(uint32_t sampleRate, double seconds, double hz, double amplitude,
                                    const std::vector<double>& levels, double pulseHz, double pulseDepth,
                                    bool seamless);

// A burst of noise for a knock, crash or splash: brightness 0..1 (how much of the high end
// the one-pole smoothing lets through), fading out over the length unless seamless, for a
// noise that loops over its whole length. The seed makes every sound its own yet the same
// on every run.
std::vector<int16_t> SynthNoise(uint32_t sampleRate, double seconds, double brightness, double amplitude, uint32_t seed,
                                bool seamless);

// A sine gliding from one pitch to another over the length: a whoosh, a swish or a rise.
std::vector<int16_t> SynthGlide(uint32_t sampleRate, double seconds, double fromHz, double toHz, double amplitude);

} // namespace zvkit
