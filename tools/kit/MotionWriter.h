#pragma once
// Writes the two motion formats of the motion image: curve motions (a length word, 17
// channel offsets in words, each channel three key curves of {frame, value, in-tangent,
// out-tangent}) and baked motions of people (a header {frame count, node count, address of
// the frame records}, then records of 2N + 3 vectors). Little-endian, from the formats.
#include <array>
#include <cstdint>
#include <vector>

namespace zvtools {

struct MotionKey {
    int32_t frame;
    float value; // stored as a float in vector channels, as an int32 in angle channels
    float inTangent;
    float outTangent;
};
using MotionCurve = std::vector<MotionKey>;

constexpr int kMotionChannelCount = 17;
// 0-based channel indices of the five vector channels (1, 6, 9, 13 and 16 counted from 1).
bool IsVectorMotionChannel(int channel);

struct CurveMotionSpec {
    int32_t length = 2;
    // Three curves per channel; empty curves are written with a key count of 0.
    std::array<std::array<MotionCurve, 3>, kMotionChannelCount> channels;
};

std::vector<uint8_t> WriteCurveMotion(const CurveMotionSpec& spec);

// A constant curve motion: every channel holds two keys (0 and length - 1) at the values.
CurveMotionSpec ConstantCurveMotion(int32_t length, const std::array<std::array<float, 3>, 5>& vectors,
                                    const std::array<std::array<int32_t, 3>, 12>& angles);

using BakedVector = std::array<float, 3>;
// Header at `address` with the frame records right behind it (address + 12).
std::vector<uint8_t> WriteBakedMotion(uint32_t address, int32_t nodeCount,
                                      const std::vector<std::vector<BakedVector>>& records);
// A standing person: 15 nodes, `frames` records, the root at (frame index, 0, 0), every
// node's pair along (1, 0, 0) and (0, 1, 0).
std::vector<uint8_t> WriteStandingBakedMotion(uint32_t address, int32_t frames);

} // namespace zvtools
