#pragma once
// Motion playback: curve motions (17 channels of Hermite key curves) evaluated into poses,
// baked motions (node orientations per frame), pose blends, the two-bone limb solver and the
// drawing of a person of a given type through the emulation layer's matrix stack.
//
// Motions live in the emulated main memory (the motion image and course images) and are
// named by console address; the rider's motions are program data handed in by host
// address. Every read is bounded by the memory the address can reach: a motion whose header
// or curves run past that, or whose header belongs to the other format, is refused and
// nothing is evaluated or drawn from it.
#include <cstddef>
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kMotionChannels = 17;
constexpr int kPoseVectors = 5;
constexpr int kPoseAngles = 12;
constexpr int kCurveHeaderWords = 1 + kMotionChannels;

struct MotionPose {
    TlVector vectors[kPoseVectors]; // channels 1, 6, 9, 13, 16: root, then end effectors
    int32_t angles[kPoseAngles][3]; // the other twelve channels, in channel order
};

// Pose vectors and angle triples by role.
enum PoseVector : int {
    kPoseRoot = 0,
    kPoseHandA = 1,
    kPoseHandB = 2,
    kPoseFootA = 3,
    kPoseFootB = 4,
};
enum PoseAngle : int {
    kAngleBody = 0,
    kAngleChest = 1,
    kAngleHead = 2,
    kAngleHandA = 3,
    kAngleHandB = 4,
    kAngleFootA = 5,
    kAngleFootB = 6,
    kAngleHips = 7,
    kAngleArmA = 8, // twist of the upper arm about its own axis
    kAngleArmB = 9,
    kAngleLegA = 10,
    kAngleLegB = 11,
};

// Baked motions of people: 15 nodes, 2N + 3 = 33 vectors per frame record.
constexpr int kBakedNodeCount = 15;
constexpr int kBakedVectors = 2 * kBakedNodeCount + 3;
constexpr size_t kBakedRecordBytes = kBakedVectors * 12;
constexpr size_t kBakedHeaderBytes = 12;

// The sixteen drawn nodes of a person; a part table record holds one model per node, then
// the extra part drawn first when present.
enum PersonNode : int {
    kNodePelvis,
    kNodeChest,
    kNodeHead,
    kNodeUpperArmA,
    kNodeForearmA,
    kNodeHandA,
    kNodeUpperArmB,
    kNodeForearmB,
    kNodeHandB,
    kNodeHips,
    kNodeThighA,
    kNodeShinA,
    kNodeFootA,
    kNodeThighB,
    kNodeShinB,
    kNodeFootB,
    kPersonNodes
};
constexpr int kPersonPartSlots = kPersonNodes + 1; // + the extra part

// Limb lengths (upper, lower) and their squares: index 0 arms, 1 legs.
struct LimbLengths {
    float upper, lower, upperSq, lowerSq;
};
inline constexpr LimbLengths kLimbLengths[2] = {
    {2.5079761f, 2.5144770f, 6.2899437f, 6.3225946f},
    {4.0509591f, 4.2466278f, 16.410269f, 18.033850f},
};

// Program data addressed by host pointer (the rider's motions); reads through such an
// address stay inside the registered range. Registering the same start again replaces it;
// a size of 0 removes it.
void registerProgramMotionData(const void* data, size_t bytes);
void clearProgramMotionData();

// Motion length B of a curve motion, or 0 when the address holds no well-formed curve motion.
int32_t curveMotionLength(uintptr_t motion);
// Frame count F of a baked motion of people, or 0 when it is not one.
int32_t bakedMotionLength(uintptr_t motion);
// Frame record a frame of a baked motion of F frames plays (the first record is never
// played, except by a motion of one frame, which has no other).
int32_t bakedRecordIndex(int32_t frameCount, float frame);
// The root vector of the record a frame plays; 0 (out untouched) when the motion is refused.
int bakedRootPosition(uintptr_t motion, float frame, TlVector* out);

// 1 when the pose was evaluated; 0 (pose unchanged) when the motion was refused.
int startMotion(uintptr_t motion, MotionPose* pose, float frame);
// A channel block of `bytes` bytes: three curves. A curve with fewer than two keys, or a
// time outside its keys, leaves its output unchanged. 0 when the block is malformed.
int evalVectorCurves(const uint8_t* block, size_t bytes, float out[3], float frame);
int evalAngleCurves(const uint8_t* block, size_t bytes, int32_t out[3], float frame);

void blendPose(MotionPose* a, const MotionPose* b, float w);
int32_t blendAngle(int32_t a, int32_t b, float w);

// Onto the current matrix.
void multEulerMatrix(const int32_t angles[3]);
void multEulerMatrixFloat(const uint8_t* block, size_t bytes, float frame);
TlMatrix eulerMatrix(const int32_t angles[3]);

// Root and target in the current matrix's space; turns the current matrix to the limb's
// frame at the root (x toward the target, the bend plane holding the reference axis).
void solveLimb(int limb, const TlVector* root, const TlVector* target, int32_t* rootAngle, int32_t* bendAngle);

int drawPersonFromCurves(uintptr_t motion, int type, float frame);
void drawPersonFromPose(const MotionPose* pose, int type);
// 1 when drawn; 0 when the motion was refused (nothing drawn, the matrix stack unchanged).
int drawPersonPose(uintptr_t motion, int type, float frame, int ground);
int drawPersonPoseBlend(uintptr_t motionA, float frameA, uintptr_t motionB, float frameB, int type, int ground,
                        float weight);

// The chest and hip positions of the last baked person drawn while the ride flags asked
// for them (the ride-timer panel places itself there).
extern int32_t g_PersonPanelPointsWanted;
extern TlVector g_PersonPanelChest;
extern TlVector g_PersonPanelHips;
