// Motions of the motion image (curve motions and baked motions of people), read in the
// emulated memory by console address, and the rider's curve motions, read as program data by
// host address. The input's first byte picks the person type drawn and a frame fraction; the
// next four give the offset of a second motion in the image (for blends); the rest is the
// image, laid at the last 64 KiB of the emulated memory with zeros behind it, so a read
// past the memory's end is one past the allocation. The same bytes are also handed in as
// program data of exactly their size. Every motion must be refused or read inside what its
// address reaches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/people/Motion.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr uint32_t kImageAddress = 0x0D000000u - 0x10000u;
constexpr size_t kImageBytes = 0x10000u;

void Play(uintptr_t motion, uintptr_t other, int type, float shift) {
    const int32_t curve = curveMotionLength(motion);
    const int32_t baked = bakedMotionLength(motion);
    ZV_FUZZ_CHECK(curve >= 0 && baked >= 0);
    const float length = float(std::max(curve, baked));
    MotionPose pose{};
    TlVector root{};
    // A dozen frames across the motion and past both its ends (each costs the motion's keys,
    // which the image bounds, as one person's frame does in the game).
    const float frames[] = {-1.0f,
                            0.0f,
                            shift,
                            1.0f,
                            length * 0.25f + shift,
                            length * 0.5f,
                            length - 1.0f - shift,
                            length - 1.0f,
                            length,
                            length + 1.5f,
                            1e9f,
                            -3e38f};
    for (float frame : frames) {
        (void)startMotion(motion, &pose, frame);
        (void)bakedRootPosition(motion, frame, &root);
        (void)bakedRecordIndex(baked, frame);
        tlPushMatrix(nullptr);
        (void)drawPersonPose(motion, type, frame, frame > 2.0f);
        tlPopMatrix(1);
        tlPushMatrix(nullptr);
        (void)drawPersonPoseBlend(motion, frame, other, frame * 0.5f, type, 1, 0.25f);
        tlPopMatrix(1);
        tlPushMatrix(nullptr);
        (void)drawPersonFromCurves(motion, type, frame);
        tlPopMatrix(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::Once([] { tlInitLibraryHX(); });
    if (size < 5) return 0;
    const int type = data[0] % 60;
    const float shift = float(data[0] / 60) * 0.25f;
    const uint32_t otherOffset = zvfuzz::Le32(data + 1);
    data += 5;
    size -= 5;

    uint8_t* image = static_cast<uint8_t*>(tlToHostAddress(kImageAddress));
    const size_t used = std::min(size, kImageBytes);
    std::memset(image, 0, kImageBytes);
    if (used > 0) std::memcpy(image, data, used);
    Play(kImageAddress, kImageAddress + (used > 0 ? otherOffset % used : 0), type, shift);

    // The rider's motions: program data of exactly the input's bytes.
    if (size > 0) {
        registerProgramMotionData(data, size);
        const auto host = reinterpret_cast<uintptr_t>(data);
        Play(host, host + otherOffset % size, type, shift);
        clearProgramMotionData();
        // A channel block read directly, as the rider's drawing reads one.
        float v[3] = {};
        int32_t a[3] = {};
        (void)evalVectorCurves(data, size, v, 3.5f);
        (void)evalAngleCurves(data, size, a, 1.0f);
        tlPushMatrix(nullptr);
        multEulerMatrixFloat(data, size, 2.0f);
        tlPopMatrix(1);
    }
    return 0;
}
