#include "game/world/people/Motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TlVectorOps.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/people/PeopleTables.h"

int32_t g_PersonPanelPointsWanted = 0;
TlVector g_PersonPanelChest{};
TlVector g_PersonPanelHips{};

namespace {

using zv::emu::LoadLE32;

// Vector channels (1-based channel numbers 1, 6, 9, 13, 16) go to the pose's vectors, the
// other twelve to its angle triples, each list in channel order.
constexpr bool kVectorChannel[kMotionChannels] = {true,  false, false, false, false, true,  false, false, true,
                                                  false, false, false, true,  false, false, true,  false};

struct HostRange {
    const uint8_t* data;
    size_t bytes;
};
std::vector<HostRange> g_programMotionData;

using namespace TableBytes;

// Saturating float-to-int conversion: a malformed curve must not reach the undefined
// conversion of an out-of-range or NaN value.
int32_t TruncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The bytes an address reaches: console addresses and pointers into the emulated memory up
// to its end, program data up to the end of its registered range; nothing else.
const uint8_t* ResolveBytes(uintptr_t address, size_t* avail) {
    *avail = 0;
    if (address == 0) return nullptr;
    if (auto* p = static_cast<const uint8_t*>(tlToHostAddressChecked(address, 1))) {
        *avail = tlHostBytesAvailable(p);
        return p;
    }
    for (const HostRange& r : g_programMotionData) {
        const auto start = reinterpret_cast<uintptr_t>(r.data);
        if (address >= start && address - start < r.bytes) {
            *avail = r.bytes - (address - start);
            return reinterpret_cast<const uint8_t*>(address);
        }
    }
    return nullptr;
}

// Bytes of one curve at p (int32 count n, then n keys of four words); 0 when malformed.
size_t CurveBytes(const uint8_t* p, size_t avail) {
    if (avail < 4) return 0;
    const int32_t n = I32(p);
    if (n < 0 || static_cast<uint64_t>(n) > (avail - 4) / 16) return 0;
    return 4 + static_cast<size_t>(n) * 16;
}

// Bytes of a channel block (three curves); 0 when any curve is malformed.
size_t ChannelBytes(const uint8_t* p, size_t avail) {
    size_t used = 0;
    for (int c = 0; c < 3; ++c) {
        const size_t n = CurveBytes(p + used, avail - used);
        if (n == 0) return 0;
        used += n;
    }
    return used;
}

struct CurveMotion {
    const uint8_t* base = nullptr;
    int32_t length = 0;
    const uint8_t* channel[kMotionChannels] = {};
    size_t channelBytes[kMotionChannels] = {};
};

// Checks the whole motion before anything is read from it: the header, every channel
// offset (past the header, inside the reachable bytes) and every curve of every channel.
// A baked header read here fails: its second word is a node count, which lies inside the
// curve header.
bool OpenCurveMotion(uintptr_t address, CurveMotion* out) {
    size_t avail = 0;
    const uint8_t* base = ResolveBytes(address, &avail);
    if (base == nullptr || avail < kCurveHeaderWords * 4) return false;
    const int32_t length = I32(base);
    if (length < 1) return false;
    out->base = base;
    out->length = length;
    for (int c = 0; c < kMotionChannels; ++c) {
        const uint32_t words = LoadLE32(base + 4 + 4 * c);
        if (words < kCurveHeaderWords || static_cast<uint64_t>(words) * 4 >= avail) return false;
        const uint8_t* block = base + static_cast<size_t>(words) * 4;
        const size_t bytes = ChannelBytes(block, avail - static_cast<size_t>(words) * 4);
        if (bytes == 0) return false;
        out->channel[c] = block;
        out->channelBytes[c] = bytes;
    }
    return true;
}

struct BakedMotion {
    int32_t frames = 0;
    const uint8_t* records = nullptr;
};

// A baked motion of people: node count 15 and every frame record reachable. A curve header
// read here fails: its second word is a channel offset of at least 18.
bool OpenBakedMotion(uintptr_t address, BakedMotion* out) {
    size_t avail = 0;
    const uint8_t* header = ResolveBytes(address, &avail);
    if (header == nullptr || avail < kBakedHeaderBytes) return false;
    const int32_t frames = I32(header);
    const int32_t nodes = I32(header + 4);
    if (frames < 1 || nodes != kBakedNodeCount) return false;
    size_t dataAvail = 0;
    const uint8_t* data = ResolveBytes(LoadLE32(header + 8), &dataAvail);
    if (data == nullptr || static_cast<uint64_t>(frames) * kBakedRecordBytes > dataAvail) return false;
    out->frames = frames;
    out->records = data;
    return true;
}

// Time of a curve motion's frame: wrapped modulo B - 1; a motion of one frame has only
// time 0 (the modulo would divide by zero).
float WrapCurveTime(int32_t length, float frame) {
    if (length <= 1 || !(frame == frame) || std::isinf(frame)) return 0.0f;
    const float span = static_cast<float>(length - 1);
    float t = std::fmod(frame, span);
    if (t < 0.0f) t += span;
    return t;
}

// One curve at time x; false leaves the output unchanged. Keys are {frame, value, in, out}.
template <typename Read>
bool EvalCurve(const uint8_t* curve, float x, Read read, float* out) {
    const int32_t n = I32(curve);
    if (n < 2) return false;
    const uint8_t* keys = curve + 4;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const uint8_t* a = keys + 16 * k;
        const uint8_t* b = a + 16;
        const float f0 = static_cast<float>(I32(a));
        const float f1 = static_cast<float>(I32(b));
        if (!(f0 <= x && x <= f1)) continue;
        if (x == f1) {
            *out = read(b + 4);
            return true;
        }
        const float g = std::clamp((x - f0) / (f1 - f0), 0.0f, 1.0f);
        const float g2 = g * g, g3 = g2 * g;
        *out = read(a + 4) * (2 * g3 - 3 * g2 + 1) + read(a + 12) * (g3 - 2 * g2 + g) +
               read(b + 4) * (3 * g2 - 2 * g3) + read(b + 8) * (g3 - g2);
        return true;
    }
    return false;
}

void EvalVectorBlock(const uint8_t* block, float out[3], float frame) {
    const uint8_t* curve = block;
    for (int i = 0; i < 3; ++i) {
        float v;
        if (EvalCurve(curve, frame, F32, &v)) out[i] = v;
        curve += 4 + 16 * static_cast<size_t>(I32(curve));
    }
}

void EvalAngleBlock(const uint8_t* block, int32_t out[3], float frame) {
    const uint8_t* curve = block;
    auto readInt = [](const uint8_t* p) { return static_cast<float>(I32(p)); };
    for (int i = 0; i < 3; ++i) {
        float v;
        if (EvalCurve(curve, frame, readInt, &v)) out[i] = TruncToInt(v);
        curve += 4 + 16 * static_cast<size_t>(I32(curve));
    }
}

void EvaluateInto(const CurveMotion& m, MotionPose* pose, float frame) {
    const float t = WrapCurveTime(m.length, frame);
    int v = 0, a = 0;
    for (int c = 0; c < kMotionChannels; ++c) {
        if (kVectorChannel[c]) {
            EvalVectorBlock(m.channel[c], &pose->vectors[v++].x, t);
        } else {
            EvalAngleBlock(m.channel[c], pose->angles[a++], t);
        }
    }
}

using tlvec::Add, tlvec::Cross, tlvec::Dot, tlvec::Length, tlvec::Scale, tlvec::Sub;

TlVector RowOf(const TlMatrix& m, int r) { return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]}; }
void SetRow(TlMatrix* m, int r, const TlVector& v) {
    m->m[4 * r] = v.x;
    m->m[4 * r + 1] = v.y;
    m->m[4 * r + 2] = v.z;
}

TlMatrix CurrentMatrix() {
    TlMatrix m = TlMatrixIdentity();
    if (const TlMatrix* top = tlGetMatrix(nullptr)) m = *top;
    return m;
}

// A point of world space into the space of a rigid matrix (rotation rows, translation row).
TlVector ToLocal(const TlMatrix& m, const TlVector& p) {
    const TlVector d = Sub(p, RowOf(m, 3));
    TlVector out{};
    for (int r = 0; r < 3; ++r) {
        const TlVector axis = RowOf(m, r);
        const float lenSq = Dot(axis, axis);
        (&out.x)[r] = lenSq > kTlEpsilon ? Dot(d, axis) / lenSq : 0.0f;
    }
    return out;
}

int32_t AngleFromAcos(float cosine) {
    // Out of reach (or a degenerate triangle) the cosine leaves -1..1: clamped, the limb
    // points straight at the target instead of taking acos of nothing.
    const float c = std::clamp(cosine, -1.0f, 1.0f);
    return static_cast<int32_t>(std::acos(c) * 65536.0f / 6.2831855f + 0.5f);
}

void DrawModel(uint32_t model) {
    if (model != 0) tlDrawModelAt(model);
}

// Offsets of each node from its parent, in the parent's frame (units of the part models).
constexpr TlVector kChestOffset{0.0f, 1.6f, 0.0f};
constexpr TlVector kHeadOffset{0.0f, 3.4f, 0.0f};
constexpr TlVector kShoulderOffset[2] = {{1.7f, 2.9f, 0.0f}, {-1.7f, 2.9f, 0.0f}};
constexpr TlVector kHipOffset[2] = {{0.9f, -0.6f, 0.0f}, {-0.9f, -0.6f, 0.0f}};
constexpr TlVector kHipsOffset{0.0f, -0.4f, 0.0f};

// A person whose nodes hold no model of their own and no extra one leaves nothing behind:
// its matrices are pushed and popped in pairs and its limbs are solved only to place models.
bool DrawsNothing(const uint32_t* models, int type) {
    for (int slot = 0; slot < kPersonPartSlots; ++slot) {
        if (models[slot] != 0) return false;
    }
    return !personHasExtraModels(type);
}

void DrawExtraModels(int type, int node) {
    forEachPersonExtraModel(type, node, [](uint32_t model) { DrawModel(model); });
}

// One limb: from the current matrix, aimed from root toward target (both in the current
// space), upper part turned by the root angle, the lower one upper length on by the bend.
void DrawLimb(int limb, const TlVector& root, const TlVector& target, const int32_t twist[3], const int32_t end[3],
              const uint32_t* parts, int upperNode, int type) {
    int32_t rootAngle = 0, bend = 0;
    tlPushMatrix(nullptr);
    solveLimb(limb, &root, &target, &rootAngle, &bend);
    tlRotateX(twist[0]);
    tlRotateZ(rootAngle);
    DrawModel(parts[upperNode]);
    DrawExtraModels(type, upperNode);
    tlTranslate(kLimbLengths[limb].upper, 0.0f, 0.0f);
    tlRotateZ(bend);
    DrawModel(parts[upperNode + 1]);
    DrawExtraModels(type, upperNode + 1);
    tlTranslate(kLimbLengths[limb].lower, 0.0f, 0.0f);
    multEulerMatrix(end);
    DrawModel(parts[upperNode + 2]);
    DrawExtraModels(type, upperNode + 2);
    tlPopMatrix(1);
}

// A node matrix from a baked vector pair: the first direction normalised, the second as
// given, the third their cross product; at a position in the person's space.
TlMatrix PairMatrix(const TlVector& first, const TlVector& second, const TlVector& at) {
    TlMatrix m = TlMatrixIdentity();
    TlVector x = first;
    const float len = Length(x);
    x = len > kTlEpsilon ? Scale(x, 1.0f / len) : TlVector{1.0f, 0.0f, 0.0f};
    SetRow(&m, 0, x);
    SetRow(&m, 1, second);
    SetRow(&m, 2, Cross(x, second));
    SetRow(&m, 3, at);
    return m;
}

TlVector Transform(const TlVector& p, const TlMatrix& m) {
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12], p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// Pair numbers (first vector of each pair) of the sixteen nodes, in PersonNode order.
constexpr int kNodePair[kPersonNodes] = {1, 17, 3, 9, 7, 5, 15, 13, 11, 31, 23, 21, 19, 29, 27, 25};
// Parent of each node (-1: the root) and its offset from the parent.
constexpr int kNodeParent[kPersonNodes] = {
    -1,         kNodePelvis,    kNodeChest,    kNodeChest,  kNodeUpperArmA, kNodeForearmA,
    kNodeChest, kNodeUpperArmB, kNodeForearmB, kNodePelvis, kNodeHips,      kNodeThighA,
    kNodeShinA, kNodeHips,      kNodeThighB,   kNodeShinB};

TlVector NodeOffset(int node) {
    switch (node) {
    case kNodeChest: return kChestOffset;
    case kNodeHead: return kHeadOffset;
    case kNodeUpperArmA: return kShoulderOffset[0];
    case kNodeUpperArmB: return kShoulderOffset[1];
    case kNodeForearmA:
    case kNodeForearmB: return {kLimbLengths[0].upper, 0.0f, 0.0f};
    case kNodeHandA:
    case kNodeHandB: return {kLimbLengths[0].lower, 0.0f, 0.0f};
    case kNodeHips: return kHipsOffset;
    case kNodeThighA: return kHipOffset[0];
    case kNodeThighB: return kHipOffset[1];
    case kNodeShinA:
    case kNodeShinB: return {kLimbLengths[1].upper, 0.0f, 0.0f};
    case kNodeFootA:
    case kNodeFootB: return {kLimbLengths[1].lower, 0.0f, 0.0f};
    default: return {0.0f, 0.0f, 0.0f};
    }
}

// Draws a baked frame given as 33 vectors (already blended when two motions are mixed).
void DrawBakedVectors(const TlVector* v, int type, int ground) {
    const PersonPartRecord* parts = personParts(type);
    tlPushMatrix(nullptr);
    if (ground) {
        tlTranslate(0.0f, v[0].y, 0.0f);
    } else {
        tlTranslateVec(&v[0]);
    }
    TlMatrix nodes[kPersonNodes];
    // Children follow their parents in the drawing order below, so one pass places all.
    static constexpr int kOrder[kPersonNodes] = {
        kNodePelvis, kNodeChest, kNodeHead,   kNodeUpperArmA, kNodeForearmA, kNodeHandA,  kNodeUpperArmB, kNodeForearmB,
        kNodeHandB,  kNodeHips,  kNodeThighA, kNodeShinA,     kNodeFootA,    kNodeThighB, kNodeShinB,     kNodeFootB};
    for (int node : kOrder) {
        const int parent = kNodeParent[node];
        const TlVector at = parent < 0 ? TlVector{0.0f, 0.0f, 0.0f} : Transform(NodeOffset(node), nodes[parent]);
        const int pair = kNodePair[node];
        nodes[node] = PairMatrix(v[pair], v[pair + 1], at);
        tlPushMatrix(nullptr);
        tlMultMatrix(&nodes[node]);
        if (node == kNodeChest && parts) DrawModel(parts->models[kPersonNodes]);
        if (parts) DrawModel(parts->models[node]);
        DrawExtraModels(type, node);
        if (g_PersonPanelPointsWanted && (node == kNodeChest || node == kNodeHips)) {
            TlVector p{};
            tlGetTranslation(&p);
            (node == kNodeChest ? g_PersonPanelChest : g_PersonPanelHips) = p;
        }
        tlPopMatrix(1);
    }
    tlPopMatrix(1);
}

void ReadRecord(const uint8_t* record, TlVector* out) {
    for (int i = 0; i < kBakedVectors; ++i) {
        out[i] = {F32(record + 12 * i), F32(record + 12 * i + 4), F32(record + 12 * i + 8)};
    }
}

} // namespace

void registerProgramMotionData(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (auto it = g_programMotionData.begin(); it != g_programMotionData.end(); ++it) {
        if (it->data == p) {
            if (bytes == 0) {
                g_programMotionData.erase(it);
            } else {
                it->bytes = bytes;
            }
            return;
        }
    }
    if (p != nullptr && bytes > 0) g_programMotionData.push_back({p, bytes});
}

void clearProgramMotionData() { g_programMotionData.clear(); }

int32_t curveMotionLength(uintptr_t motion) {
    CurveMotion m;
    return OpenCurveMotion(motion, &m) ? m.length : 0;
}

int32_t bakedMotionLength(uintptr_t motion) {
    BakedMotion m;
    return OpenBakedMotion(motion, &m) ? m.frames : 0;
}

int32_t bakedRecordIndex(int32_t frameCount, float frame) {
    if (frameCount <= 1) return 0;
    int64_t f = (frame == frame && std::fabs(frame) < 2.0e9f) ? static_cast<int64_t>(frame) : 0;
    f %= frameCount - 1;
    if (f < 0) f += frameCount - 1;
    return static_cast<int32_t>(f) + 1;
}

int bakedRootPosition(uintptr_t motion, float frame, TlVector* out) {
    BakedMotion m;
    if (!OpenBakedMotion(motion, &m)) return 0;
    const uint8_t* r = m.records + static_cast<size_t>(bakedRecordIndex(m.frames, frame)) * kBakedRecordBytes;
    *out = {F32(r), F32(r + 4), F32(r + 8)};
    return 1;
}

int startMotion(uintptr_t motion, MotionPose* pose, float frame) {
    CurveMotion m;
    if (pose == nullptr || !OpenCurveMotion(motion, &m)) return 0;
    EvaluateInto(m, pose, frame);
    return 1;
}

int evalVectorCurves(const uint8_t* block, size_t bytes, float out[3], float frame) {
    if (block == nullptr || ChannelBytes(block, bytes) == 0) return 0;
    EvalVectorBlock(block, out, frame);
    return 1;
}

int evalAngleCurves(const uint8_t* block, size_t bytes, int32_t out[3], float frame) {
    if (block == nullptr || ChannelBytes(block, bytes) == 0) return 0;
    EvalAngleBlock(block, out, frame);
    return 1;
}

int32_t blendAngle(int32_t a, int32_t b, float w) {
    const auto diff = static_cast<int16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    const int32_t step = static_cast<int32_t>(static_cast<float>(diff) * w);
    return static_cast<int32_t>((static_cast<uint32_t>(b) + static_cast<uint32_t>(step)) & 0xFFFFu);
}

void blendPose(MotionPose* a, const MotionPose* b, float w) {
    for (int i = 0; i < kPoseVectors; ++i) {
        TlVector& v = a->vectors[i];
        const TlVector& u = b->vectors[i];
        v = {v.x * (1.0f - w) + u.x * w, v.y * (1.0f - w) + u.y * w, v.z * (1.0f - w) + u.z * w};
    }
    for (int i = 0; i < kPoseAngles; ++i) {
        for (int c = 0; c < 3; ++c) a->angles[i][c] = blendAngle(a->angles[i][c], b->angles[i][c], 1.0f - w);
    }
}

TlMatrix eulerMatrix(const int32_t angles[3]) {
    float s0, c0, s1, c1, s2, c2;
    tlSinCos(angles[0], &s0, &c0);
    tlSinCos(angles[1], &s1, &c1);
    tlSinCos(angles[2], &s2, &c2);
    TlMatrix m = TlMatrixIdentity();
    const float rows[3][3] = {{c2 * c1, c1 * s2, -s1},
                              {c2 * s1 * s0 - s2 * c0, s2 * s1 * s0 + c2 * c0, c1 * s0},
                              {c2 * s1 * c0 + s2 * s0, s2 * s1 * c0 - c2 * s0, c1 * c0}};
    for (int r = 0; r < 3; ++r) SetRow(&m, r, {rows[r][0], rows[r][1], rows[r][2]});
    return m;
}

void multEulerMatrix(const int32_t angles[3]) {
    const TlMatrix m = eulerMatrix(angles);
    tlMultMatrix(&m);
}

void multEulerMatrixFloat(const uint8_t* block, size_t bytes, float frame) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    evalVectorCurves(block, bytes, values, frame);
    const int32_t angles[3] = {TruncToInt(values[0]), TruncToInt(values[1]), TruncToInt(values[2])};
    multEulerMatrix(angles);
}

void solveLimb(int limb, const TlVector* root, const TlVector* target, int32_t* rootAngle, int32_t* bendAngle) {
    const LimbLengths& L = kLimbLengths[limb == 0 ? 0 : 1];
    *rootAngle = 0;
    *bendAngle = 0;
    tlTranslateVec(root);
    const TlVector d = Sub(*target, *root);
    const float b = Length(d);
    // A target on the root gives no direction to aim along: the limb keeps the current
    // frame and hangs straight.
    if (!(b > kTlEpsilon) || std::isinf(b)) return;
    const TlVector x = Scale(d, 1.0f / b);
    // The bend plane holds the current frame's z axis; when the limb points along it, the
    // y axis serves instead.
    TlVector ref{0.0f, 0.0f, 1.0f};
    TlVector z = Cross(x, ref);
    if (Length(z) < 1.0e-4f) {
        ref = {0.0f, 1.0f, 0.0f};
        z = Cross(x, ref);
    }
    z = Scale(z, 1.0f / Length(z));
    const TlVector y = Cross(z, x);
    TlMatrix frame = TlMatrixIdentity();
    SetRow(&frame, 0, x);
    SetRow(&frame, 1, y);
    SetRow(&frame, 2, z);
    tlMultMatrix(&frame);
    *rootAngle = AngleFromAcos((b * b + L.upperSq - L.lowerSq) / (2.0f * b * L.upper)) & 0xFFFF;
    *bendAngle = -AngleFromAcos((b * b - L.upperSq - L.lowerSq) / (2.0f * L.upper * L.lower));
}

void drawPersonFromPose(const MotionPose* pose, int type) {
    const PersonPartRecord* parts = personParts(type);
    static const PersonPartRecord kNoParts{};
    const uint32_t* models = parts ? parts->models : kNoParts.models;
    // The ride-timer panel still needs the seat's chest and hips of a person with no models.
    if (DrawsNothing(models, type) && !g_PersonPanelPointsWanted) return;

    // End effectors in the space of the matrix the person is drawn in.
    const TlMatrix start = CurrentMatrix();
    TlVector effector[4];
    for (int i = 0; i < 4; ++i) effector[i] = Transform(pose->vectors[kPoseHandA + i], start);

    tlPushMatrix(nullptr);
    tlTranslateVec(&pose->vectors[kPoseRoot]);
    multEulerMatrix(pose->angles[kAngleBody]);
    tlRotateY(0x4000);
    const TlMatrix body = CurrentMatrix();
    // The extra part goes first, in the chest's frame, ahead of the body it is worn over.
    tlPushMatrix(nullptr);
    tlTranslateVec(&kChestOffset);
    multEulerMatrix(pose->angles[kAngleChest]);
    DrawModel(models[kPersonNodes]);
    tlPopMatrix(1);
    // Hips and legs hang from the body frame.
    tlPushMatrix(nullptr);
    tlTranslateVec(&kHipsOffset);
    multEulerMatrix(pose->angles[kAngleHips]);
    DrawModel(models[kNodeHips]);
    DrawExtraModels(type, kNodeHips);
    if (g_PersonPanelPointsWanted) tlGetTranslation(&g_PersonPanelHips);
    tlPopMatrix(1);
    DrawModel(models[kNodePelvis]);
    DrawExtraModels(type, kNodePelvis);
    for (int leg = 0; leg < 2; ++leg) {
        const TlVector target = ToLocal(body, effector[2 + leg]);
        DrawLimb(1, Add(kHipsOffset, kHipOffset[leg]), target, pose->angles[kAngleLegA + leg],
                 pose->angles[kAngleFootA + leg], models, leg == 0 ? kNodeThighA : kNodeThighB, type);
    }

    tlPushMatrix(nullptr);
    tlTranslateVec(&kChestOffset);
    multEulerMatrix(pose->angles[kAngleChest]);
    const TlMatrix chest = CurrentMatrix();
    DrawModel(models[kNodeChest]);
    DrawExtraModels(type, kNodeChest);
    if (g_PersonPanelPointsWanted) tlGetTranslation(&g_PersonPanelChest);
    tlPushMatrix(nullptr);
    tlTranslateVec(&kHeadOffset);
    multEulerMatrix(pose->angles[kAngleHead]);
    DrawModel(models[kNodeHead]);
    DrawExtraModels(type, kNodeHead);
    tlPopMatrix(1);
    for (int arm = 0; arm < 2; ++arm) {
        const TlVector target = ToLocal(chest, effector[arm]);
        DrawLimb(0, kShoulderOffset[arm], target, pose->angles[kAngleArmA + arm], pose->angles[kAngleHandA + arm],
                 models, arm == 0 ? kNodeUpperArmA : kNodeUpperArmB, type);
    }
    tlPopMatrix(1);
    tlPopMatrix(1);
}

int drawPersonFromCurves(uintptr_t motion, int type, float frame) {
    static MotionPose pose;
    pose = MotionPose{};
    if (!startMotion(motion, &pose, frame)) return 0;
    drawPersonFromPose(&pose, type);
    return 1;
}

int drawPersonPose(uintptr_t motion, int type, float frame, int ground) {
    BakedMotion m;
    if (!OpenBakedMotion(motion, &m)) return 0;
    static TlVector v[kBakedVectors];
    ReadRecord(m.records + static_cast<size_t>(bakedRecordIndex(m.frames, frame)) * kBakedRecordBytes, v);
    DrawBakedVectors(v, type, ground);
    return 1;
}

int drawPersonPoseBlend(uintptr_t motionA, float frameA, uintptr_t motionB, float frameB, int type, int ground,
                        float weight) {
    BakedMotion a, b;
    if (!OpenBakedMotion(motionA, &a) || !OpenBakedMotion(motionB, &b)) return 0;
    static TlVector va[kBakedVectors], vb[kBakedVectors];
    ReadRecord(a.records + static_cast<size_t>(bakedRecordIndex(a.frames, frameA)) * kBakedRecordBytes, va);
    ReadRecord(b.records + static_cast<size_t>(bakedRecordIndex(b.frames, frameB)) * kBakedRecordBytes, vb);
    for (int i = 0; i < kBakedVectors; ++i) {
        va[i] = Add(Scale(va[i], 1.0f - weight), Scale(vb[i], weight));
        // The first direction of each pair is normalised again after the mix.
        if (i >= 1 && (i % 2) == 1) {
            const float len = Length(va[i]);
            if (len > kTlEpsilon) va[i] = Scale(va[i], 1.0f / len);
        }
    }
    DrawBakedVectors(va, type, ground);
    return 1;
}
