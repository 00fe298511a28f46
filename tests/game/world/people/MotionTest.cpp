// Motion playback: key curves, pose evaluation and its wrap, blends, the Euler matrix, the
// two-bone solver, baked frames and the drawing of both formats; malformed motions refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/world/people/Motion.h"
#include "tests/game/world/people/PeopleFixture.h"

using namespace peopletest;
using zvtools::ConstantCurveMotion;
using zvtools::CurveMotionSpec;
using zvtools::WriteCurveMotion;

namespace {

constexpr uint32_t kMotionAt = 0x0C880000u;

// One channel block of three curves, written through the motion writer (channel 0 is a
// vector channel, channel 1 an angle channel).
std::vector<uint8_t> ChannelBlock(int channel, const zvtools::MotionCurve& curve) {
    CurveMotionSpec spec;
    spec.channels[channel] = {curve, curve, curve};
    const std::vector<uint8_t> motion = WriteCurveMotion(spec);
    uint32_t words;
    std::memcpy(&words, &motion[4 + 4 * channel], 4);
    uint32_t end = static_cast<uint32_t>(motion.size());
    if (channel + 1 < 17) std::memcpy(&end, &motion[4 + 4 * (channel + 1)], 4), end *= 4;
    return std::vector<uint8_t>(motion.begin() + words * 4, motion.begin() + end);
}

// A person standing with the root at height 10, hands at 13 and feet at 2, each pair apart in x.
MotionPose StandingPose() {
    MotionPose pose{};
    pose.vectors[kPoseRoot] = {0, 10, 0};
    pose.vectors[kPoseHandA] = {1.5f, 13, 0.5f};
    pose.vectors[kPoseHandB] = {-1.5f, 13, 0.5f};
    pose.vectors[kPoseFootA] = {1, 2, 0.5f};
    pose.vectors[kPoseFootB] = {-1, 2, 0.5f};
    return pose;
}

class MotionTest : public PeopleTest {};

TEST(MotionCurveTest, KeyInterpolation) {
    // Keys (0, 10, out 4) and (10, 20, in 8) and (20, 30): tangents taken unscaled.
    const zvtools::MotionCurve curve = {{0, 10, 0, 4}, {10, 20, 8, 0}, {20, 30, 0, 0}};
    struct Case {
        const char* name;
        float x;
        float expected; // NaN: the output keeps its previous value
    } cases[] = {
        {"first key", 0, 10},
        {"middle of the first segment", 5, 10 * 0.5f + 4 * 0.125f + 20 * 0.5f + 8 * -0.125f},
        {"exactly on an inner key", 10, 20},
        {"exactly on the last key", 20, 30},
        {"before the first key", -1, NAN},
        {"after the last key", 20.5f, NAN},
    };
    const std::vector<uint8_t> vec = ChannelBlock(0, curve);
    const std::vector<uint8_t> ang = ChannelBlock(1, curve);
    for (const Case& c : cases) {
        float out[3] = {-7, -7, -7};
        ASSERT_EQ(evalVectorCurves(vec.data(), vec.size(), out, c.x), 1) << c.name;
        EXPECT_FLOAT_EQ(out[1], std::isnan(c.expected) ? -7.0f : c.expected) << c.name;
        int32_t a[3] = {-7, -7, -7};
        ASSERT_EQ(evalAngleCurves(ang.data(), ang.size(), a, c.x), 1) << c.name;
        EXPECT_EQ(a[2], std::isnan(c.expected) ? -7 : static_cast<int32_t>(c.expected)) << c.name;
    }
    // Angle curves keep the integer part of the float result.
    const std::vector<uint8_t> third = ChannelBlock(1, {{0, 0, 0, 0}, {3, 100, 0, 0}});
    int32_t a[3] = {};
    evalAngleCurves(third.data(), third.size(), a, 1.0f);
    EXPECT_EQ(a[0], static_cast<int32_t>(100.0f * (3.0f / 9.0f - 2.0f / 27.0f))); // 25.9 -> 25
    // A curve of one key leaves its output alone.
    const std::vector<uint8_t> single = ChannelBlock(0, {{0, 5, 0, 0}});
    float out[3] = {1, 2, 3};
    evalVectorCurves(single.data(), single.size(), out, 0.0f);
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(MotionTest, PoseFromAllChannelsAndTimeWrap) {
    // Channel c's first curve rises from 0 at frame 0 to 100 x (c + 1) at frame 10 (zero
    // tangents), so each pose slot shows which channel it came from.
    CurveMotionSpec spec;
    spec.length = 11; // time wraps modulo 10
    for (int c = 0; c < 17; ++c) spec.channels[c][0] = {{0, 0, 0, 0}, {10, 100.0f * (c + 1), 0, 0}};
    Place(kMotionAt, WriteCurveMotion(spec));
    EXPECT_EQ(curveMotionLength(kMotionAt), 11);

    MotionPose pose{};
    ASSERT_EQ(startMotion(kMotionAt, &pose, 10.0f), 1); // wraps to time 0
    EXPECT_EQ(pose.vectors[0].x, 0.0f);
    ASSERT_EQ(startMotion(kMotionAt, &pose, 25.0f), 1); // time 5: half way, value x 0.5
    const int vectorChannels[5] = {0, 5, 8, 12, 15};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(pose.vectors[i].x, 50.0f * (vectorChannels[i] + 1)) << i;
    const int angleChannels[12] = {1, 2, 3, 4, 6, 7, 9, 10, 11, 13, 14, 16};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pose.angles[i][0], 50 * (angleChannels[i] + 1)) << i;
    ASSERT_EQ(startMotion(kMotionAt, &pose, -5.0f), 1); // negative frames wrap forward
    EXPECT_FLOAT_EQ(pose.vectors[0].x, 50.0f);

    // A motion of one frame has only time 0 (no modulo by zero).
    spec.length = 1;
    Place(kMotionAt, WriteCurveMotion(spec));
    pose = MotionPose{};
    pose.vectors[0].x = -1;
    ASSERT_EQ(startMotion(kMotionAt, &pose, 37.0f), 1);
    EXPECT_EQ(pose.vectors[0].x, 0.0f);
}

TEST_F(MotionTest, MalformedCurveMotionsAreRefused) {
    const std::vector<uint8_t> good = WriteCurveMotion(ConstantCurveMotion(5, {}, {}));
    auto setWord = [](std::vector<uint8_t> b, size_t word, uint32_t v) {
        std::memcpy(&b[4 * word], &v, 4);
        return b;
    };
    const uint32_t firstBlock = 18;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"length 0", setWord(good, 0, 0)},
        {"negative length", setWord(good, 0, 0xFFFFFFFFu)},
        {"channel offset inside the header", setWord(good, 3, 2)},
        {"channel offset past the end", setWord(good, 5, 0x7FFFFFFFu)},
        {"negative key count", setWord(good, firstBlock, 0x80000000u)},
        {"key count past the end", setWord(good, firstBlock, 0x10000000u)},
        {"a baked header", zvtools::WriteStandingBakedMotion(0x0D300000u, 4)},
    };
    for (const Case& c : cases) {
        // At the very top of the emulated memory, so an overread leaves the block.
        const uint32_t at = kTlConsoleMemoryEnd - static_cast<uint32_t>(c.bytes.size());
        Place(at, c.bytes);
        MotionPose pose{};
        pose.vectors[0].x = 9;
        EXPECT_EQ(startMotion(at, &pose, 1.0f), 0) << c.name;
        EXPECT_EQ(pose.vectors[0].x, 9.0f) << c.name;
        EXPECT_EQ(curveMotionLength(at), 0) << c.name;
        EXPECT_EQ(drawPersonFromCurves(at, 1, 0.0f), 0) << c.name;
    }
    // The good motion, cut one word short at the top of memory, is refused too.
    std::vector<uint8_t> cut(good.begin(), good.end() - 4);
    Place(kTlConsoleMemoryEnd - cut.size(), cut);
    EXPECT_EQ(curveMotionLength(kTlConsoleMemoryEnd - cut.size()), 0);
    // No address, a stray host pointer and an address outside the window.
    int local = 0;
    EXPECT_EQ(curveMotionLength(0), 0);
    EXPECT_EQ(curveMotionLength(reinterpret_cast<uintptr_t>(&local)), 0);
    EXPECT_EQ(curveMotionLength(0x0A000000u), 0);
    EXPECT_EQ(evalVectorCurves(good.data() + 72, 3, nullptr, 0.0f), 0);
}

TEST_F(MotionTest, ProgramDataMotionsAreReadWithinTheirRange) {
    const std::vector<uint8_t> motion = WriteCurveMotion(ConstantCurveMotion(7, {{{1, 2, 3}}}, {}));
    const auto at = reinterpret_cast<uintptr_t>(motion.data());
    EXPECT_EQ(curveMotionLength(at), 0); // not registered: a stray pointer
    registerProgramMotionData(motion.data(), motion.size());
    EXPECT_EQ(curveMotionLength(at), 7);
    MotionPose pose{};
    ASSERT_EQ(startMotion(at, &pose, 2.0f), 1);
    EXPECT_EQ(pose.vectors[0].z, 3.0f);
    registerProgramMotionData(motion.data(), motion.size() - 1); // the range no longer holds it
    EXPECT_EQ(curveMotionLength(at), 0);
    registerProgramMotionData(motion.data(), 0);
}

TEST(MotionBlendTest, AnglesAndPoses) {
    struct Case {
        int32_t a, b;
        float w;
        int32_t expected;
    } cases[] = {
        {1000, 0, 0.5f, 500},           {0, 1000, 0.25f, 750},
        {0x0010, 0xFFF0, 0.5f, 0x0000},                            // the short way across zero
        {0xFFF0, 0x0010, 0.5f, 0x0000}, {0x8000, 0, 1.0f, 0x8000}, // half a turn: int16 -32768 from 0
        {-100, 100, 1.0f, 0xFFFF - 99},                            // results are 16-bit angles
        {300, 200, 0.0f, 200},
    };
    for (const Case& c : cases) { EXPECT_EQ(blendAngle(c.a, c.b, c.w), c.expected) << c.a << " " << c.b << " " << c.w; }
    MotionPose a{}, b{};
    a.vectors[2] = {0, 10, -4};
    b.vectors[2] = {8, 20, 4};
    a.angles[5][1] = 0;
    b.angles[5][1] = 4000;
    blendPose(&a, &b, 0.25f);
    EXPECT_FLOAT_EQ(a.vectors[2].x, 2.0f);
    EXPECT_FLOAT_EQ(a.vectors[2].y, 12.5f);
    EXPECT_FLOAT_EQ(a.vectors[2].z, -2.0f);
    EXPECT_EQ(a.angles[5][1], 1000); // from B's 4000 toward A's 0 by 1 - w of the way
}

TEST_F(MotionTest, EulerMatrixRows) {
    const int32_t angles[3] = {0x4000, 0x2000, 0};
    const TlMatrix m = eulerMatrix(angles);
    const float h = std::sqrt(0.5f);
    // (c2 c1, c1 s2, -s1), (c2 s1 s0 - s2 c0, s2 s1 s0 + c2 c0, c1 s0), (c2 s1 c0 + s2 s0, ...)
    const float expected[9] = {h, 0, -h, h, 0, h, 0, -1, 0};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[4 * r + c], expected[3 * r + c], 1e-6f) << r << "," << c;
    }
    tlLoadIdentity();
    tlTranslate(1, 2, 3);
    multEulerMatrix(angles);
    const TlVector p = Apply(*tlGetMatrix(nullptr), {1, 0, 0});
    EXPECT_NEAR(p.x, 1 + h, 1e-5f);
    EXPECT_NEAR(p.z, 3 - h, 1e-5f);
}

// The solved limb, drawn as the person drawing draws it: upper part turned by the root
// angle, the lower one an upper length on, turned by the bend.
TlVector LimbEnd(int limb, TlVector root, TlVector target, int32_t* rootAngle, int32_t* bend) {
    tlLoadIdentity();
    tlRotateY(0x1234); // any starting frame
    const TlMatrix start = *tlGetMatrix(nullptr);
    solveLimb(limb, &root, &target, rootAngle, bend);
    tlRotateZ(*rootAngle);
    tlTranslate(kLimbLengths[limb].upper, 0, 0);
    tlRotateZ(*bend);
    tlTranslate(kLimbLengths[limb].lower, 0, 0);
    const TlVector endWorld = Apply(*tlGetMatrix(nullptr), {0, 0, 0});
    // Back into the starting frame (a rotation about y: transpose).
    TlMatrix inv = start;
    tlInvertMatrix(&inv);
    return Apply(inv, endWorld);
}

TEST_F(MotionTest, TwoBoneLimbReach) {
    struct Case {
        const char* name;
        int limb;
        TlVector root, target;
        bool reachable;
    } cases[] = {
        {"arm within reach", 0, {1, 2, 0}, {3, 3.5f, 1}, true},
        {"arm nearly folded", 0, {0, 0, 0}, {0.3f, 0, 0.1f}, true},
        {"leg within reach", 1, {0, 0, 0}, {1, -7, 2}, true},
        {"leg along the reference axis", 1, {0, 0, 0}, {0, 0, 6}, true},
        {"arm out of reach", 0, {0, 0, 0}, {20, 5, 0}, false},
        {"leg out of reach", 1, {0, 0, 0}, {0, -30, 0}, false},
    };
    for (const Case& c : cases) {
        int32_t rootAngle = -1, bend = -1;
        const TlVector end = LimbEnd(c.limb, c.root, c.target, &rootAngle, &bend);
        if (c.reachable) {
            EXPECT_NEAR(end.x, c.target.x, 1e-3f) << c.name;
            EXPECT_NEAR(end.y, c.target.y, 1e-3f) << c.name;
            EXPECT_NEAR(end.z, c.target.z, 1e-3f) << c.name;
        } else {
            // Stretched straight toward the target.
            EXPECT_EQ(rootAngle, 0) << c.name;
            EXPECT_EQ(bend, 0) << c.name;
            const TlVector d{c.target.x - c.root.x, c.target.y - c.root.y, c.target.z - c.root.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float reach = kLimbLengths[c.limb].upper + kLimbLengths[c.limb].lower;
            EXPECT_NEAR(end.x, c.root.x + d.x / len * reach, 1e-3f) << c.name;
            EXPECT_NEAR(end.y, c.root.y + d.y / len * reach, 1e-3f) << c.name;
        }
    }
    // A target on the root: no direction, no NaN, the limb hangs in the current frame.
    int32_t rootAngle = -1, bend = -1;
    const TlVector end = LimbEnd(1, {1, 1, 1}, {1, 1, 1}, &rootAngle, &bend);
    EXPECT_EQ(rootAngle, 0);
    EXPECT_EQ(bend, 0);
    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
}

TEST(BakedMotionTest, RecordIndex) {
    struct Case {
        int32_t frames;
        float frame;
        int32_t record;
    } cases[] = {
        {61, 0, 1},   {61, 59, 60}, {61, 60, 1}, {61, 59.9f, 60}, {61, 121, 2},
        {61, -1, 60}, {2, 5, 1},    {1, 0, 0},   {1, 9, 0}, // one frame: the only record, not one past it
    };
    for (const Case& c : cases) EXPECT_EQ(bakedRecordIndex(c.frames, c.frame), c.record) << c.frames << " " << c.frame;
}

TEST_F(MotionTest, BakedFrameDrawsEveryNodeFromItsRecord) {
    PeopleTableContent tables;
    for (int n = 0; n < kPersonPartSlots; ++n) tables.parts[7].models[n] = 0x0C400000u + 0x100u * n;
    tables.extras.push_back({7, kNodeHead, 0x0C4FF000u});
    tables.extras.push_back({8, kNodeHead, 0x0C4FF100u}); // another type's
    UseTables(tables);
    Place(kMotionAt, zvtools::WriteStandingBakedMotion(kMotionAt, 61));
    EXPECT_EQ(bakedMotionLength(kMotionAt), 61);

    tlLoadIdentity();
    ASSERT_EQ(drawPersonPose(kMotionAt, 7, 59.0f, 0), 1);
    // Sixteen nodes, the extra part (drawn first, with the chest) and the head's accessory.
    ASSERT_EQ(Drawn().size(), 18u);
    EXPECT_EQ(Drawn()[0].model, 0x0C400000u); // pelvis
    EXPECT_EQ(Drawn()[1].model, 0x0C400000u + 0x100u * kPersonNodes);
    EXPECT_EQ(Drawn()[2].model, 0x0C400000u + 0x100u * kNodeChest);
    EXPECT_EQ(Drawn()[4].model, 0x0C4FF000u);
    EXPECT_FLOAT_EQ(Drawn()[0].matrix.m[12], 60.0f); // record 60's root
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1);

    // With the ground flag only the root's height moves the person.
    Drawn().clear();
    drawPersonPose(kMotionAt, 7, 59.0f, 1);
    EXPECT_FLOAT_EQ(Drawn()[0].matrix.m[12], 0.0f);

    // A blend mixes the two records' roots.
    Drawn().clear();
    ASSERT_EQ(drawPersonPoseBlend(kMotionAt, 0.0f, kMotionAt, 9.0f, 7, 0, 0.25f), 1);
    EXPECT_FLOAT_EQ(Drawn()[0].matrix.m[12], 1.0f * 0.75f + 10.0f * 0.25f);

    // A type without a part record draws nothing but keeps the stack balanced.
    Drawn().clear();
    EXPECT_EQ(drawPersonPose(kMotionAt, 200, 0.0f, 0), 1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1);
}

TEST_F(MotionTest, MalformedBakedMotionsAreRefused) {
    const uint32_t top = kTlConsoleMemoryEnd;
    auto header = [](int32_t frames, int32_t nodes, uint32_t data) {
        std::vector<uint8_t> b(12);
        std::memcpy(&b[0], &frames, 4);
        std::memcpy(&b[4], &nodes, 4);
        std::memcpy(&b[8], &data, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no frames", header(0, 15, kMotionAt)},
        {"negative frames", header(-3, 15, kMotionAt)},
        {"other node count", header(4, 14, kMotionAt)},
        {"records past the end of memory", header(4, 15, top - 3 * kBakedRecordBytes)},
        {"frame count overflowing the size", header(0x7FFFFFFF, 15, kMotionAt)},
        {"data address outside the window", header(1, 15, 0x00001000u)},
        {"a curve header", WriteCurveMotion(ConstantCurveMotion(3, {}, {}))},
    };
    for (const Case& c : cases) {
        const uint32_t at = kMotionAt + 0x10000u;
        Place(at, c.bytes);
        Drawn().clear();
        EXPECT_EQ(bakedMotionLength(at), 0) << c.name;
        EXPECT_EQ(drawPersonPose(at, 1, 0.0f, 0), 0) << c.name;
        EXPECT_EQ(drawPersonPoseBlend(at, 0.0f, at, 0.0f, 1, 0, 0.5f), 0) << c.name;
        EXPECT_TRUE(Drawn().empty()) << c.name;
    }
    // A header cut at the top of memory.
    const std::vector<uint8_t> cut = {1, 0, 0, 0, 15, 0, 0, 0};
    Place(top - 8, cut);
    EXPECT_EQ(bakedMotionLength(top - 8), 0);
}

TEST_F(MotionTest, CurvePoseDrawsLimbsTowardTheirEffectors) {
    PeopleTableContent tables;
    for (int n = 0; n < kPersonPartSlots; ++n) tables.parts[2].models[n] = 0x0C400000u + 0x100u * n;
    UseTables(tables);
    MotionPose pose = StandingPose();
    tlLoadIdentity();
    tlTranslate(100, 0, 0);
    drawPersonFromPose(&pose, 2);
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1);
    ASSERT_EQ(Drawn().size(), 17u); // sixteen parts and the extra part
    EXPECT_EQ(Drawn()[0].model, 0x0C400000u + 0x100u * kPersonNodes) << "the extra part is drawn first";
    // Each hand and foot part sits at its effector (the world position of the pose vector).
    struct Effector {
        uint32_t model;
        TlVector at;
    } effectors[] = {
        {0x0C400000u + 0x100u * kNodeHandA, {101.5f, 13, 0.5f}},
        {0x0C400000u + 0x100u * kNodeHandB, {98.5f, 13, 0.5f}},
        {0x0C400000u + 0x100u * kNodeFootA, {101, 2, 0.5f}},
        {0x0C400000u + 0x100u * kNodeFootB, {99, 2, 0.5f}},
    };
    for (const Effector& e : effectors) {
        bool found = false;
        for (const DrawnModel& d : Drawn()) {
            if (d.model != e.model) continue;
            found = true;
            EXPECT_NEAR(d.matrix.m[12], e.at.x, 2e-3f) << std::hex << e.model;
            EXPECT_NEAR(d.matrix.m[13], e.at.y, 2e-3f) << std::hex << e.model;
            EXPECT_NEAR(d.matrix.m[14], e.at.z, 2e-3f) << std::hex << e.model;
        }
        EXPECT_TRUE(found) << std::hex << e.model;
    }
}

// A person with nothing to draw is not posed at all; one model anywhere in it, its own or an
// extra one, must still be drawn where the whole person would draw it.
TEST_F(MotionTest, APoseDrawsItsOnlyModelWhereTheWholePersonWould) {
    constexpr uint32_t kAccessory = 0x0C4FF000u;
    MotionPose pose = StandingPose();
    pose.angles[kAngleHandB][1] = 0x1234;
    auto draw = [&](const PeopleTableContent& tables) {
        UseTables(tables);
        Drawn().clear();
        tlLoadIdentity();
        tlTranslate(100, 0, 0);
        drawPersonFromPose(&pose, 2);
        EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 1);
        return Drawn();
    };
    PeopleTableContent whole;
    for (int n = 0; n < kPersonPartSlots; ++n) whole.parts[2].models[n] = 0x0C400000u + 0x100u * n;
    whole.extras.push_back({2, kNodeFootB, kAccessory});
    const std::vector<DrawnModel> all = draw(whole);
    ASSERT_EQ(all.size(), 18u);

    struct Case {
        const char* name;
        int slot;          // own part slot, or -1
        int extraType;     // type of the one extra model, or -1
        uint32_t expected; // 0: nothing drawn
    } const cases[] = {
        {"no model", -1, -1, 0},
        {"the second hand only", kNodeHandB, -1, 0x0C400000u + 0x100u * kNodeHandB},
        {"the extra part only", kPersonNodes, -1, 0x0C400000u + 0x100u * kPersonNodes},
        {"an accessory only", -1, 2, kAccessory},
        {"another type's accessory only", -1, 3, 0},
    };
    for (const Case& c : cases) {
        PeopleTableContent one;
        if (c.slot >= 0) one.parts[2].models[c.slot] = whole.parts[2].models[c.slot];
        if (c.extraType >= 0) one.extras.push_back({c.extraType, kNodeFootB, kAccessory});
        const std::vector<DrawnModel> drawn = draw(one);
        if (c.expected == 0) {
            EXPECT_TRUE(drawn.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        EXPECT_EQ(drawn[0].model, c.expected) << c.name;
        bool same = false;
        for (const DrawnModel& d : all) {
            if (d.model == c.expected) same = std::memcmp(&d.matrix, &drawn[0].matrix, sizeof d.matrix) == 0;
        }
        EXPECT_TRUE(same) << c.name;
    }
}

} // namespace
