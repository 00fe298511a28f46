/*
 * Lays out motion data as little-endian byte images, in one of two shapes: key curves for 17
 * channels, or a flat run of vectors per frame. Both go through the same word and float writers
 * and return a fresh vector, so nothing is kept between calls. ConstantCurveMotion only prepares a
 * spec, which still has to go to WriteCurveMotion, while WriteStandingBakedMotion builds its
 * records and returns the finished image.
 */
#include "tools/kit/MotionWriter.h"

#include <cstring>

namespace zvtools {
namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>* out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}

} // namespace

bool IsVectorMotionChannel(int channel) {
    return channel == 0 || channel == 5 || channel == 8 || channel == 12 || channel == 15;
}

std::vector<uint8_t> WriteCurveMotion(const CurveMotionSpec& spec) {
    std::vector<uint8_t> out;
    Put32(&out, static_cast<uint32_t>(spec.length));
    // The offsets are not known yet, so zero words hold their places. With the length word the
    // header takes 18 words, so channel 0 starts at word 18.
    for (int c = 0; c < kMotionChannelCount; ++c) Put32(&out, 0);
    for (int c = 0; c < kMotionChannelCount; ++c) {
        // Offsets count words from the image's start. If each curve has two keys, a channel takes
        // 3 * (1 + 2 * 4) = 27 words, and channel 1 starts at word 45.
        const uint32_t words = static_cast<uint32_t>(out.size() / 4);
        std::memcpy(&out[4 + 4 * c], &words, 4);
        for (const MotionCurve& curve : spec.channels[c]) {
            Put32(&out, static_cast<uint32_t>(curve.size()));
            for (const MotionKey& k : curve) {
                Put32(&out, static_cast<uint32_t>(k.frame));
                if (IsVectorMotionChannel(c)) {
                    PutF(&out, k.value);
                    PutF(&out, k.inTangent);
                    PutF(&out, k.outTangent);
                } else {
                    // Truncates toward zero, 10.9 to 10. The step through int32_t keeps negative
                    // values defined, since a negative float may not be cast straight to unsigned.
                    Put32(&out, static_cast<uint32_t>(static_cast<int32_t>(k.value)));
                    Put32(&out, static_cast<uint32_t>(static_cast<int32_t>(k.inTangent)));
                    Put32(&out, static_cast<uint32_t>(static_cast<int32_t>(k.outTangent)));
                }
            }
        }
    }
    return out;
}

CurveMotionSpec ConstantCurveMotion(int32_t length, const std::array<std::array<float, 3>, 5>& vectors,
                                    const std::array<std::array<int32_t, 3>, 12>& angles) {
    CurveMotionSpec spec;
    spec.length = length;
    // Separate counters, because the two kinds interleave: channel 5 takes vectors[1] and channel
    // 6 takes angles[4].
    int v = 0, a = 0;
    for (int c = 0; c < kMotionChannelCount; ++c) {
        for (int i = 0; i < 3; ++i) {
            const float value = IsVectorMotionChannel(c) ? vectors[v][i] : static_cast<float>(angles[a][i]);
            // A length of 30 gives keys at frames 0 and 29. A length of 1 or less puts the second
            // key at 1, so the two never share a frame.
            spec.channels[c][i] = {{0, value, 0, 0}, {length > 1 ? length - 1 : 1, value, 0, 0}};
        }
        if (IsVectorMotionChannel(c)) {
            ++v;
        } else {
            ++a;
        }
    }
    return spec;
}

std::vector<uint8_t> WriteBakedMotion(uint32_t address, int32_t nodeCount,
                                      const std::vector<std::vector<BakedVector>>& records) {
    std::vector<uint8_t> out;
    Put32(&out, static_cast<uint32_t>(records.size()));
    Put32(&out, static_cast<uint32_t>(nodeCount));
    Put32(&out, address + 12);
    for (const auto& record : records) {
        // Records carry no size of their own, so each must hold the 2 * nodeCount + 3 vectors that
        // the header implies.
        for (const BakedVector& v : record) {
            for (float f : v) PutF(&out, f);
        }
    }
    return out;
}

std::vector<uint8_t> WriteStandingBakedMotion(uint32_t address, int32_t frames) {
    std::vector<std::vector<BakedVector>> records;
    for (int32_t f = 0; f < frames; ++f) {
        std::vector<BakedVector> r;
        r.push_back({static_cast<float>(f), 0.0f, 0.0f});
        // One root and 16 pairs make 33 vectors, which is 2 * 15 + 3.
        for (int pair = 0; pair < 16; ++pair) {
            r.push_back({1.0f, 0.0f, 0.0f});
            r.push_back({0.0f, 1.0f, 0.0f});
        }
        records.push_back(r);
    }
    return WriteBakedMotion(address, 15, records);
}

} // namespace zvtools
