// Matrix stacks, rotations with binary angles, look-at, perspective, the sphere test,
// inverses, vectors and the scalar helpers, each against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"

namespace {

constexpr float kTol = 1e-5f;

class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
    }
    void TearDown() override { delete manager; }

    static TlVector Apply(const TlVector& p) {
        TlVector out{};
        tlTransformPoint(&p, &out);
        return out;
    }

    TevraManager* manager = nullptr;
};

void ExpectVector(const TlVector& got, const TlVector& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

TEST_F(MatrixTest, RotationsAtTheQuarterTurns) {
    struct Case {
        const char* name;
        void (*rotate)(TlAngle);
        TlAngle angle;
        TlVector point;
        TlVector want;
    };
    const Case cases[] = {
        {"X 0", tlRotateX, 0, {0, 1, 0}, {0, 1, 0}},
        {"X 0x4000", tlRotateX, 0x4000, {0, 1, 0}, {0, 0, 1}},
        {"X 0x8000", tlRotateX, 0x8000, {0, 1, 0}, {0, -1, 0}},
        {"X 0xC000", tlRotateX, 0xC000, {0, 1, 0}, {0, 0, -1}},
        {"Y 0", tlRotateY, 0, {0, 0, 1}, {0, 0, 1}},
        {"Y 0x4000", tlRotateY, 0x4000, {0, 0, 1}, {1, 0, 0}},
        {"Y 0x8000", tlRotateY, 0x8000, {0, 0, 1}, {0, 0, -1}},
        {"Y 0xC000", tlRotateY, 0xC000, {0, 0, 1}, {-1, 0, 0}},
        {"Z 0", tlRotateZ, 0, {1, 0, 0}, {1, 0, 0}},
        {"Z 0x4000", tlRotateZ, 0x4000, {1, 0, 0}, {0, 1, 0}},
        {"Z 0x8000", tlRotateZ, 0x8000, {1, 0, 0}, {-1, 0, 0}},
        {"Z 0xC000", tlRotateZ, 0xC000, {1, 0, 0}, {0, -1, 0}},
        // Only the low 16 bits count: a full turn more is the same angle.
        {"Y 0x14000", tlRotateY, 0x14000, {0, 0, 1}, {1, 0, 0}},
        {"Y -0x4000", tlRotateY, -0x4000, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        tlLoadIdentity();
        c.rotate(c.angle);
        ExpectVector(Apply(c.point), c.want, c.name);
    }
}

TEST_F(MatrixTest, TransformsPremultiplyTheTop) {
    // Translate, then rotate: the rotation applies to the point first.
    tlLoadIdentity();
    tlTranslate(10, 0, 0);
    tlRotateZ(0x4000);
    ExpectVector(Apply({1, 0, 0}), {10, 1, 0}, "rotate then translate");
    tlScale(2, 3, 4);
    ExpectVector(Apply({1, 1, 1}), {7, 2, 4}, "scale first");
    TlVector t{};
    tlGetTranslation(&t);
    ExpectVector(t, {10, 0, 0}, "translation row");
    const TlVector v{1, 2, 3};
    tlSetTranslation(&v);
    tlGetTranslation(&t);
    ExpectVector(t, v, "set translation");
    tlLoadIdentity();
    tlTranslateNeg(&v);
    ExpectVector(Apply({0, 0, 0}), {-1, -2, -3}, "negative translation");
    TlVector out{};
    tlTransformVector(&v, &out);
    ExpectVector(out, v, "vectors ignore the translation");
}

TEST_F(MatrixTest, AxisRotation) {
    const TlVector zAxis{0, 0, 5}; // normalised inside
    tlLoadIdentity();
    EXPECT_NE(tlRotateAxis(&zAxis, 0x4000), nullptr);
    ExpectVector(Apply({1, 0, 0}), {0, 1, 0}, "about z");
    EXPECT_EQ(tlRotateAxis(nullptr, 0x4000), nullptr);

    // A zero axis names no rotation: the point stays where it is, not scaled by cos.
    const TlVector zero{0, 0, 0};
    const TlVector tiny{1e-8f, 0, 0};
    for (const TlVector* axis : {&zero, &tiny}) {
        tlLoadIdentity();
        tlRotateAxis(axis, 0x2000);
        ExpectVector(Apply({1, 2, 3}), {1, 2, 3}, "zero axis");
    }

    tlLoadIdentity();
    const TlVector from{1, 0, 0}, to{0, 0, 2};
    tlRotateVecToVec(&from, &to);
    ExpectVector(Apply(from), {0, 0, 1}, "vec to vec");
    // Parallel vectors have no axis: nothing happens.
    tlLoadIdentity();
    const TlVector same{2, 0, 0};
    tlRotateVecToVec(&from, &same);
    ExpectVector(Apply({0, 1, 0}), {0, 1, 0}, "parallel");
}

TEST_F(MatrixTest, StackDepthAndParents) {
    TevraMatrixMgr* mgr = g_tevraMatrixMgr;
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 1);
    for (int i = 1; i < 64; ++i) ASSERT_EQ(tlPushIdentity(), 1);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 64);
    tlTranslate(1, 2, 3);
    const TlMatrix before = *tlGetMatrix(nullptr);
    EXPECT_EQ(tlPushMatrix(nullptr), 0);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 64);
    EXPECT_EQ(std::memcmp(tlGetMatrix(nullptr), &before, sizeof(TlMatrix)), 0);

    EXPECT_EQ(tlPopMatrix(0), 1);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 64);
    EXPECT_EQ(tlPopMatrix(100), 0);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 1);
    EXPECT_EQ(tlPopMatrix(1), 0);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 1);

    // Three entries: the parent is entry 1 and the stack keeps its three entries.
    tlLoadIdentity();
    tlTranslate(1, 0, 0);
    tlPushMatrix(nullptr);
    tlTranslate(0, 2, 0);
    tlPushMatrix(nullptr);
    tlTranslate(0, 0, 3);
    TlMatrix parent{};
    tlGetParentMatrix(&parent);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 3);
    EXPECT_FLOAT_EQ(parent.m[12], 1);
    EXPECT_FLOAT_EQ(parent.m[13], 2);
    EXPECT_FLOAT_EQ(parent.m[14], 0);
    // The null form copies the parent over the top.
    tlGetParentMatrix(nullptr);
    EXPECT_FLOAT_EQ(tlGetMatrix(nullptr)->m[14], 0);

    // One entry: it is its own parent, and the stack ends up holding it twice.
    tlPopMatrix(2);
    tlLoadIdentity();
    tlTranslate(5, 0, 0);
    tlGetParentMatrix(&parent);
    EXPECT_FLOAT_EQ(parent.m[12], 5);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_MODEL), 2);

    // Each boot adds three identities to the projection stack, up to its 64 entries.
    const int projection = mgr->GetDepth(TL_MATRIX_PROJECTION);
    tlInitMatrix(nullptr, 0);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_PROJECTION), projection + 3);
    for (int i = 0; i < 30; ++i) tlInitMatrix(nullptr, 0);
    EXPECT_EQ(mgr->GetDepth(TL_MATRIX_PROJECTION), 64);
}

TEST_F(MatrixTest, StacksAreSelectedAndCombined) {
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlLoadIdentity();
    tlTranslate(0, 0, -10);
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlLoadIdentity();
    tlScale(2, 2, 2);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    tlTranslate(1, 0, 0);
    tlUpdateModelView();
    TlVector out{};
    const TlVector origin{0, 0, 0};
    tlTransformToViewSpace(&origin, &out);
    ExpectVector(out, {1, 0, -10}, "model-view");
    tlMultViewProjection();
    ExpectVector(Apply(origin), {2, 0, -20}, "model x view x projection");
    tlLoadIdentity();
    tlPushMultView();
    EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), 2);
    ExpectVector(Apply(origin), {0, 0, -10}, "push-mult view");
    // Any selector but 2 and 3 picks the model stack.
    tlSelectMatrixStack(7);
    EXPECT_EQ(tlGetMatrix(nullptr), g_tevraMatrixMgr->ModelTop());
}

// Every update multiplies the model top by the view top afresh: every kind of change must
// reach the cached model-view, bit for bit, including a write through the top's pointer and a
// change of the sign of a zero that the product keeps.
TEST_F(MatrixTest, TheModelViewFollowsEveryChangeOfTheStacksBitForBit) {
    TlMatrix negatedW = TlMatrixIdentity();
    negatedW.m[15] = -1.0f;
    negatedW.m[12] = negatedW.m[13] = negatedW.m[14] = -0.0f;
    struct Step {
        const char* name;
        void (*change)(const TlMatrix& negatedW);
    };
    const Step steps[] = {
        {"first use", [](const TlMatrix&) {}},
        {"unchanged", [](const TlMatrix&) {}},
        {"model translated", [](const TlMatrix&) { tlTranslate(1.0f, 2.0f, 3.0f); }},
        {"model pushed and turned",
         [](const TlMatrix&) {
             tlPushMatrix(nullptr);
             tlRotateY(0x2000);
         }},
        {"model popped back", [](const TlMatrix&) { tlPopMatrix(1); }},
        {"model written through its pointer", [](const TlMatrix&) { tlGetMatrix(nullptr)->m[13] = 7.5f; }},
        {"view moved",
         [](const TlMatrix&) {
             tlSelectMatrixStack(TL_MATRIX_VIEW);
             tlTranslate(0.0f, 0.0f, -10.0f);
             tlSelectMatrixStack(TL_MATRIX_MODEL);
         }},
        {"view reset, model with negative zeros",
         [](const TlMatrix& m) {
             tlSelectMatrixStack(TL_MATRIX_VIEW);
             tlLoadIdentity();
             tlSelectMatrixStack(TL_MATRIX_MODEL);
             tlLoadMatrix(&m);
         }},
        {"the zeros made positive", [](const TlMatrix&) { tlGetMatrix(nullptr)->m[12] = 0.0f; }},
        {"a NaN", [](const TlMatrix&) { tlGetMatrix(nullptr)->m[0] = std::nanf(""); }},
        {"the NaN again", [](const TlMatrix&) {}},
    };
    for (const Step& step : steps) {
        step.change(negatedW);
        tlUpdateModelView();
        const TlMatrix want = TlMatrixProduct(*g_tevraMatrixMgr->ModelTop(), *g_tevraMatrixMgr->ViewTop());
        EXPECT_EQ(std::memcmp(&g_tevraMatrixMgr->GetModelView(), &want, sizeof want), 0) << step.name;
    }
    // The kept model-view itself changes only when asked to.
    const TlMatrix kept = g_tevraMatrixMgr->GetModelView();
    tlTranslate(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(std::memcmp(&g_tevraMatrixMgr->GetModelView(), &kept, sizeof kept), 0);
}

// A pushed translation is the identity pushed and then translated: the matrix must be the one
// the two calls make, bit for bit, whatever the values and however deep the stack.
TEST_F(MatrixTest, APushedTranslationIsTheIdentityTranslatedBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* name;
        float x, y, z;
    } const cases[] = {
        {"plain", 12.5f, -3.0f, 1e6f},           {"zeros", 0.0f, 0.0f, 0.0f},
        {"negative zeros", -0.0f, -0.0f, -0.0f}, {"a negative zero among negatives", -5.0f, -0.0f, -2.0f},
        {"tiny", 1e-40f, -1e-45f, 3e38f},        {"infinite", inf, 1.0f, -0.0f},
        {"not a number", 1.0f, nan, 2.0f},
    };
    for (int depth : {1, TevraMatrixMgr::kStackDepth - 1, TevraMatrixMgr::kStackDepth}) {
        for (const Case& c : cases) {
            TlMatrix base = TlMatrixIdentity();
            base.m[0] = -2.0f;
            base.m[13] = -0.0f;
            auto fill = [&] {
                while (g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL) > 1) tlPopMatrix(1);
                tlLoadMatrix(&base);
                while (g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL) < depth) tlPushMatrix(nullptr);
            };
            fill();
            const int wantPushed = tlPushIdentity();
            tlTranslate(c.x, c.y, c.z);
            const TlMatrix want = *tlGetMatrix(nullptr);
            const int wantDepth = g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL);
            fill();
            EXPECT_EQ(tlPushTranslation(c.x, c.y, c.z), wantPushed) << c.name << " at depth " << depth;
            EXPECT_EQ(g_tevraMatrixMgr->GetDepth(TL_MATRIX_MODEL), wantDepth) << c.name << " at depth " << depth;
            EXPECT_EQ(std::memcmp(tlGetMatrix(nullptr), &want, sizeof want), 0) << c.name << " at depth " << depth;
        }
    }
}

TEST_F(MatrixTest, LookAt) {
    TlVector eye{0, 0, 10};
    const TlVector target{0, 0, 0};
    tlLookAt(&eye, &target, 0);
    ExpectVector(Apply({0, 0, 0}), {0, 0, -10}, "target in front, along -z");
    ExpectVector(Apply({1, 0, 0}), {1, 0, -10}, "x to the right");
    EXPECT_EQ(std::memcmp(&g_tevraRender->GetLookAtMatrix(), tlGetMatrix(nullptr), sizeof(TlMatrix)), 0);

    // A roll turns the up vector (d.z sin r, cos r, -d.x sin r) about the line of sight
    // d = (0, 0, -1): a quarter turn makes world -x the screen's up, so world +y lands on the
    // view's +x; a half turn turns the picture upside down.
    struct RollCase {
        TlAngle roll;
        TlVector point;
        TlVector want;
    };
    const RollCase rolls[] = {
        {0x4000, {0, 1, 0}, {1, 0, -10}},  {0x4000, {-1, 0, 0}, {0, 1, -10}}, {0x8000, {0, 1, 0}, {0, -1, -10}},
        {0xC000, {0, 1, 0}, {-1, 0, -10}}, {0x10000, {0, 1, 0}, {0, 1, -10}}, // a full turn is roll 0
    };
    for (const auto& r : rolls) {
        tlLookAt(&eye, &target, r.roll);
        ExpectVector(Apply(r.point), r.want, "roll");
    }

    // Eye on the target: the caller's eye moves down z by 0.001.
    TlVector same{3, 4, 5};
    const TlVector at{3, 4, 5};
    tlLookAt(&same, &at, 0);
    EXPECT_FLOAT_EQ(same.z, 5.0f - 0.001f);
    EXPECT_FLOAT_EQ(same.x, 3.0f);

    TlVector eye2{10, 0, 0};
    const TlVector upZ{0, 0, 1};
    tlLookAtUp(&eye2, &target, &upZ);
    ExpectVector(Apply({0, 0, 1}), {0, 1, -10}, "explicit up");
}

TEST_F(MatrixTest, Perspective) {
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 4.0f / 3.0f, 1.0f, 1000.0f);
    const TlMatrix& m = *tlGetMatrix(nullptr);
    EXPECT_NEAR(m.m[5], 2.4142137f, 1e-6f);
    EXPECT_NEAR(m.m[0], 2.4142137f * 0.75f, 1e-6f);
    EXPECT_NEAR(m.m[10], -1.001001f, 1e-6f);
    EXPECT_NEAR(m.m[14], -1.001001f, 1e-6f);
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    const TevraProjection* p = manager->GetProjection();
    EXPECT_NEAR(p->t, std::tan(float(M_PI) / 8), 1e-6f);
    EXPECT_NEAR(p->tA, p->t * 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(p->s, std::sqrt(1 + p->t * p->t), 1e-6f);
    // Near and far planes land at depth 0 and 1.
    ExpectVector(Apply({0, 0, -1}), {0, 0, 0}, "near");
    EXPECT_NEAR(Apply({0, 0, -1000}).z, 1.0f, 1e-5f);

    // The horizontal form divides by 65535 and by the aspect.
    tlSetPerspectiveHFov(0x4000, 2.0f, 1.0f, 100.0f);
    const float fov = float(double(float(0x4000) / 65535.0f) * 2.0 * M_PI / 2.0);
    EXPECT_FLOAT_EQ(p->fov, fov);
    EXPECT_FLOAT_EQ(p->farZ, 100.0f);
}

TEST_F(MatrixTest, SphereVisibility) {
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 1.0f, 1.0f, 100.0f);
    struct Case {
        TlVector centre;
        float radius;
        int want;
    };
    const Case cases[] = {
        {{0, 0, -10}, 1, 1},      {{0, 0, 5}, 1, 0}, // behind the camera
        {{0, 0, -0.5f}, 1, 1},                       // reaches past the near plane
        {{0, 0, -0.1f}, 0.5f, 0},                    // wholly before it
        {{0, 0, -150}, 10, 0},                       // beyond the far plane
        {{0, 0, -105}, 10, 1},                       // straddles it
        {{50, 0, -10}, 1, 0},                        // off to the side
        {{0, 50, -10}, 1, 0},                        // above
        {{4.5f, 0, -10}, 1, 1},                      // partly inside on the side
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tlIsSphereVisible(&c.centre, c.radius), c.want)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
    }
}

TEST_F(MatrixTest, Inverses) {
    tlLoadIdentity();
    tlTranslate(1, 2, 3);
    tlRotateY(0x2000);
    tlScale(2, 2, 2);
    TlMatrix m = *tlGetMatrix(nullptr);
    const TlMatrix original = m;
    EXPECT_NEAR(tlInvertMatrix(&m), 8.0f, 1e-4f);
    const TlMatrix product = TlMatrixProduct(original, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;

    // Singular: all zeros, the determinant still returned.
    TlMatrix flat = TlMatrixIdentity();
    flat.m[10] = 0.0f;
    EXPECT_EQ(tlInvertMatrix(&flat), 0.0f);
    for (float v : flat.m) EXPECT_EQ(v, 0.0f);

    // Rigid: rotation plus translation undone.
    tlLoadIdentity();
    tlTranslate(4, 5, 6);
    tlRotateX(0x1234);
    tlRotateZ(0x0777);
    const TlMatrix rigid = *tlGetMatrix(nullptr);
    tlInvertRigidMatrix();
    const TlMatrix back = TlMatrixProduct(rigid, *tlGetMatrix(nullptr));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST_F(MatrixTest, ProjectToScreenMirrorsX) {
    tlLoadIdentity();
    float out[3] = {};
    const TlVector p{0.5f, 0.5f, 0.25f};
    tlProjectToScreen(&p, out);
    EXPECT_FLOAT_EQ(out[0], 160.0f);
    EXPECT_FLOAT_EQ(out[1], 120.0f);
    EXPECT_FLOAT_EQ(out[2], 125.5f);
}

TEST(MathTest, Atan2) {
    struct Case {
        float y, x;
        TlAngle want;
    };
    const Case cases[] = {
        {0, 1, 0},      {1, 0, 0x4000},  {0, -1, 0x8000}, {-1, 0, 0xC000},
        {1, 1, 0x2000}, {-1, 1, 0xE000}, {0, 0, 0},       {-1e-9f, 1, 0}, // wraps to 0, not 0x10000
    };
    for (const auto& c : cases) EXPECT_EQ(tlAtan2(c.y, c.x), c.want) << c.y << "," << c.x;
    EXPECT_EQ(tlAtan2(NAN, 1), 0);
}

TEST(MathTest, RandomSequence) {
    tlSeedRand(1);
    EXPECT_EQ(tlRand(), 16838);
    tlSeedRand(1);
    EXPECT_FLOAT_EQ(tlRandFloat(), 16838.0f / 32768.0f);
    // The next value of the same generator: seed 1103527590 advanced once more.
    const uint32_t seed = 1103527590u * 1103515245u + 12345u;
    EXPECT_EQ(tlRand(), int((seed >> 16) & 0x7FFF));
}

TEST(MathTest, Scalars) {
    float s = 0, c = 0;
    tlSinCos(0x4000, &s, &c);
    EXPECT_NEAR(s, 1.0f, kTol);
    EXPECT_NEAR(c, 0.0f, kTol);
    tlSinCos(0x8000, nullptr, &c);
    EXPECT_NEAR(c, -1.0f, kTol);
    EXPECT_EQ(tlSqrt(-4), 0.0f);
    EXPECT_EQ(tlSqrt(0), 0.0f);
    EXPECT_FLOAT_EQ(tlSqrt(9), 3.0f);
    EXPECT_FLOAT_EQ(tlFraction(2.75f), 0.75f);
    EXPECT_FLOAT_EQ(tlFraction(-2.75f), -0.75f);
    EXPECT_EQ(tlSetScaleHint(3.5f), 3.5f);
}

TEST(MathTest, Vectors) {
    TlVector a{3, 4, 0};
    EXPECT_FLOAT_EQ(tlVecLength(&a), 5);
    EXPECT_FLOAT_EQ(tlVecLengthSq(&a), 25);
    EXPECT_EQ(tlVecLength(nullptr), 0);
    EXPECT_FLOAT_EQ(tlVecNormalize(&a), 5);
    ExpectVector(a, {0.6f, 0.8f, 0}, "normalised");
    TlVector zero{0, 0, 0};
    EXPECT_EQ(tlVecNormalize(&zero), 0);
    ExpectVector(zero, {0, 0, 0}, "zero stays zero");
    EXPECT_EQ(tlVecUnit(nullptr), 0);
    TlVector out{};
    const TlVector b{0, 0, 2};
    EXPECT_FLOAT_EQ(tlVecNormalizeTo(&b, &out), 2);
    ExpectVector(out, {0, 0, 1}, "normalise to");
    tlVecSetLength(&out, &b, 7);
    ExpectVector(out, {0, 0, 7}, "set length");
    tlVecSetLength(&out, &zero, 7);
    ExpectVector(out, {0, 0, 0}, "zero length stays zero");
    const TlVector x{1, 0, 0}, y{0, 1, 0};
    tlVecCross(&x, &y, &out);
    ExpectVector(out, {0, 0, 1}, "x cross y");
    EXPECT_FLOAT_EQ(tlVecDot(&x, &y), 0);
    tlVecCombine(&x, &y, &out, 2, 3);
    ExpectVector(out, {2, 3, 0}, "combine");
    EXPECT_FLOAT_EQ(tlVecDistance(&x, &y), std::sqrt(2.0f));
    tlVecAddTo(&out, &x, &y);
    tlVecSub(&out, &y);
    ExpectVector(out, x, "add then sub");
    tlVecScale(&out, &b, -1);
    ExpectVector(out, {0, 0, -2}, "scale");
}

TEST(MathTest, ColourConversions) {
    const TlVector4 f = TlColorToFloat4(0x80FF4000u);
    EXPECT_FLOAT_EQ(f.x, 1.0f);
    EXPECT_FLOAT_EQ(f.y, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(f.z, 0.0f);
    EXPECT_FLOAT_EQ(f.w, 128.0f / 255.0f);
    struct Case {
        float r, g, b, a;
        TlColor want;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0xFFFF0000u},
        {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},
        {2, -1, 0.001f, 1, 0xFFFF0000u}, // clamped
        {NAN, 0, 0, 1, 0xFF000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(tlMakeColor(c.r, c.g, c.b, c.a), c.want) << std::hex << c.want;
    EXPECT_EQ(TlFloat4ToColor(TlColorToFloat4(0x12345678u)), 0x12345678u);
}

} // namespace
