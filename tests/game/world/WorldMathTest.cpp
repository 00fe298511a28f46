// World maths: the generators' sequences, angle arithmetic, bases against the matrix
// stack, the frustum side test, and the road-path searches on small hand-built paths.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldMath.h"

namespace {

TEST(WorldRandTest, SequencesFromTheRaceSeed) {
    // seed' = seed x 1103515245 + 12345, worked by hand in 32 bits from 12345.
    setWorldSeed(12345);
    const int32_t world[] = {21468, 9988, 22117};
    for (int32_t want : world) EXPECT_EQ(worldRand(), want);
    setPersonSeed(12345);
    const int32_t person[] = {54236, 42756, 22117 | 0x8000};
    for (int32_t want : person) EXPECT_EQ(personRand(), want);
    EXPECT_EQ(getPersonSeed() >> 16, static_cast<uint32_t>(22117 | 0x8000));
}

TEST(WorldAngleTest, ShortWayDifferencesAndSteps) {
    struct Case {
        int32_t from, to;
        float factor;
        int32_t want;
        const char* what;
    } cases[] = {
        {0xF000, 0x1000, 1.0f, 0x2000, "across zero upwards"},
        {0x1000, 0xF000, 1.0f, -0x2000, "across zero downwards"},
        {0x1000, 0x3000, 0.5f, 0x1000, "scaled"},
        {0, 0x8000, 1.0f, -0x8000, "half turn wraps to the negative"},
        {0, 0x7FFF, 1.0f, 0x7FFF, "just under a half turn"},
    };
    for (const Case& c : cases) EXPECT_EQ(scaledAngleDiff(c.from, c.to, c.factor), c.want) << c.what;
    EXPECT_EQ(clampedAngleStep(0xF000, 0x1000, 1.0f, 0x800), 0x800);
    EXPECT_EQ(clampedAngleStep(0x1000, 0xF000, 1.0f, 0x800), -0x800);

    int16_t a = static_cast<int16_t>(0xF000);
    turnAngleTowards(0x1000, &a, 0.5f);
    EXPECT_EQ(a, 0);
    int32_t v = 10;
    turnIntTowards(20, &v, 0.25f);
    EXPECT_EQ(v, 12);

    const TlVector origin{0, 0, 0}, px{1, 0, 0}, pz{0, 5, 1};
    EXPECT_EQ(angleBetweenXZ(&origin, &px), 0) << "a at the origin";
    EXPECT_EQ(angleBetweenXZ(&px, &origin), 0x4000);
    EXPECT_EQ(angleBetweenXZ(&pz, &origin), 0);
    int16_t out = 0;
    atan2ToAngle(&out, -1.0f, 0.0f);
    EXPECT_EQ(out, 0x4000);
}

TEST(WorldSpringTest, SpringsAndBezier) {
    Spring s{};
    Spring src{{1, 2, 3}, {9, 9, 9}, {0, 0, 0}, 5, 5};
    initSpring(&s, &src);
    EXPECT_EQ(s.target.z, 3.0f);
    EXPECT_EQ(s.rate, 1.0f);
    s.target = {11, 2, 3};
    stepSpring(&s);
    EXPECT_EQ(s.position.x, 11.0f);

    AngleSpring as{};
    as.angle[0] = static_cast<int16_t>(0xF000);
    as.target[0] = 0x1000;
    as.rate = 0.5f;
    as.damping = 0.0f;
    as.target2 = 100;
    stepAngleSpring(&as);
    EXPECT_EQ(as.velocity[0], 0x1000);
    EXPECT_EQ(as.angle[0], 0);
    EXPECT_EQ(as.angle2, 50);

    const TlVector p[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 1}};
    TlVector out{};
    bezier3(p, &out, 0.0f);
    EXPECT_EQ(out.x, 0.0f);
    bezier3(p, &out, 1.0f);
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.z, 1.0f);
    bezier3(p, &out, 0.5f);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 1.5f);
}

class WorldMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
    }
    void TearDown() override { delete manager; }
    TevraManager* manager = nullptr;
};

TEST_F(WorldMatrixTest, BasisFromAnglesReadsBack) {
    struct Case {
        int32_t pitch, yaw, roll;
    } cases[] = {{0, 0, 0}, {0, 0x4000, 0}, {0x800, 0x2000, 0}, {-0x1000, 0x6000, 0x0C00}, {0x0400, -0x3000, -0x0800}};
    for (const Case& c : cases) {
        WorldBasis b{};
        basisFromAngles(&b, c.pitch, c.yaw, c.roll);
        loadBasisMatrix(&b, nullptr);
        int16_t p = 0, y = 0, r = 0;
        anglesFromMatrix(&p, &y, &r);
        EXPECT_LE(std::abs(static_cast<int16_t>(p - c.pitch)), 2) << c.pitch << " " << c.yaw << " " << c.roll;
        EXPECT_LE(std::abs(static_cast<int16_t>(y - c.yaw)), 2) << c.pitch << " " << c.yaw << " " << c.roll;
        EXPECT_LE(std::abs(static_cast<int16_t>(r - c.roll)), 2) << c.pitch << " " << c.yaw << " " << c.roll;
    }
    // Yaw a quarter turn: forward is +x, up stays +y, and right = up x forward is -z.
    WorldBasis b{};
    basisFromAngles(&b, 0, 0x4000, 0);
    EXPECT_NEAR(b.forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.up.y, 1.0f, 1e-5f);
    const TlVector pos{5, 6, 7};
    loadBasisMatrix(&b, &pos);
    const TlVector one{1, 0, 0};
    TlVector w{};
    tlTransformPoint(&one, &w);
    EXPECT_NEAR(w.x, 5.0f, 1e-5f);
    EXPECT_NEAR(w.z, 6.0f, 1e-5f);

    const TlVector side{3, 0, 4};
    EXPECT_FLOAT_EQ(setSideAxis(&side), 5.0f);
    const TlMatrix* m = tlGetMatrix(nullptr);
    EXPECT_NEAR(m->m[8], -0.8f, 1e-6f);
    EXPECT_NEAR(m->m[10], 0.6f, 1e-6f);
}

// Bases are kept by their angles between calls: asked again in any order, and with angles
// that share a place in the keep, each comes out bit for bit as the rotations on the matrix
// stack make it, and the caller's matrix is left as it was.
TEST_F(WorldMatrixTest, KeptBasesMatchTheStackRotations) {
    const int32_t cases[][3] = {{0, 0, 0},
                                {0, 0x4000, 0},
                                {0x800, 0x2000, 0},
                                {0, 0x2000, 0},
                                {0x800, 0x2000, 1},
                                {0, 64, 0},
                                {0, 128, 0},
                                {-0x1000, 0x6000, 0x0C00},
                                {0x0400, -0x3000, -0x0800},
                                {7, 0, 0},
                                {0, 0, 0}};
    auto byStack = [](const int32_t* a) {
        tlPushIdentity();
        tlRotateY(a[1]);
        tlRotateX(a[0]);
        tlRotateZ(a[2]);
        WorldBasis b{};
        storeBasis(&b);
        tlPopMatrix(1);
        return b;
    };
    const TlVector pos{1, 2, 3};
    const WorldBasis callers{{0, 0, 1}, {0, 1, 0}, {}};
    loadBasisMatrix(&callers, &pos);
    const TlMatrix before = *tlGetMatrix(nullptr);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const int32_t* a = cases[round == 1 ? std::size(cases) - 1 - i : i];
            const WorldBasis want = byStack(a);
            WorldBasis got{};
            basisFromAngles(&got, a[0], a[1], a[2]);
            EXPECT_EQ(std::memcmp(&got.forward, &want.forward, sizeof(TlVector)), 0)
                << a[0] << " " << a[1] << " " << a[2];
            EXPECT_EQ(std::memcmp(&got.up, &want.up, sizeof(TlVector)), 0) << a[0] << " " << a[1] << " " << a[2];
        }
    }
    EXPECT_EQ(std::memcmp(tlGetMatrix(nullptr), &before, sizeof(TlMatrix)), 0);
}

// With no stack current, or with the current one full (where the push of the stack's own
// steps fails), a basis not yet kept is not worked out and nothing is written.
TEST_F(WorldMatrixTest, NoBasisWithoutRoomOnTheStack) {
    const WorldBasis untouched{{9, 9, 9}, {8, 8, 8}, {}};
    auto sameAsUntouched = [&](const WorldBasis& b) {
        return std::memcmp(&b.forward, &untouched.forward, sizeof(TlVector)) == 0 &&
               std::memcmp(&b.up, &untouched.up, sizeof(TlVector)) == 0;
    };
    int pushed = 0;
    while (tlPushIdentity() != 0) ++pushed;
    WorldBasis b = untouched;
    basisFromAngles(&b, 0x123, 0x4567, 0x89);
    EXPECT_TRUE(sameAsUntouched(b)) << "a full stack";
    tlPopMatrix(pushed);
    basisFromAngles(&b, 0x123, 0x4567, 0x89);
    EXPECT_FALSE(sameAsUntouched(b)) << "room again";

    TevraMatrixMgr* const published = g_tevraMatrixMgr;
    TevraMatrixMgr unselected;
    g_tevraMatrixMgr = &unselected;
    b = untouched;
    basisFromAngles(&b, 0x123, 0x4567, 0x89);
    EXPECT_TRUE(sameAsUntouched(b)) << "no stack current, even for a kept basis";
    g_tevraMatrixMgr = nullptr;
    basisFromAngles(&b, 0x124, 0x4567, 0x89);
    EXPECT_TRUE(sameAsUntouched(b)) << "no stack at all";
    g_tevraMatrixMgr = published;
}

// A placed matrix is pushed whole: it must hold, bit for bit, what a pushed identity moved to
// the place (and turned) holds, zeros' signs too, and leave the caller's matrix as it was.
TEST_F(WorldMatrixTest, PlacedMatricesAreWhatTheStackMakesOfAMoveAndATurn) {
    const TlVector places[] = {{0.0f, 0.0f, 0.0f},
                               {-0.0f, -0.0f, -0.0f},
                               {-0.0f, 12.5f, -3.0f},
                               {1234.5f, -0.0f, 0.0f},
                               {-4711.25f, 16.5f, 9000.125f},
                               {0.1f, -0.2f, 1.0e-30f},
                               {std::numeric_limits<float>::infinity(), 0.0f, -1.0f}};
    const TlAngle yaws[] = {0, 1, 0x1234, 0x4000, 0x8000, 0xC000, 0xFFFF};
    auto top = []() { return *tlGetMatrix(nullptr); };
    const TlVector pos{1, 2, 3};
    const WorldBasis callers{{0, 0, 1}, {0, 1, 0}, {}};
    loadBasisMatrix(&callers, &pos);
    const TlMatrix before = top();
    for (const TlVector& at : places) {
        tlPushIdentity();
        tlTranslateVec(&at);
        const TlMatrix moved = top();
        tlPopMatrix(1);
        pushPlacedMatrix(&at);
        EXPECT_EQ(std::memcmp(&moved, tlGetMatrix(nullptr), sizeof(TlMatrix)), 0) << at.x << " " << at.y << " " << at.z;
        tlPopMatrix(1);
        for (TlAngle yaw : yaws) {
            tlPushIdentity();
            tlTranslateVec(&at);
            tlRotateY(yaw);
            const TlMatrix turned = top();
            tlPopMatrix(1);
            pushPlacedMatrix(&at, yaw);
            EXPECT_EQ(std::memcmp(&turned, tlGetMatrix(nullptr), sizeof(TlMatrix)), 0)
                << at.x << " " << at.y << " " << at.z << " yaw " << yaw;
            tlPopMatrix(1);
        }
    }
    EXPECT_EQ(std::memcmp(tlGetMatrix(nullptr), &before, sizeof(TlMatrix)), 0);
}

TEST(WorldDownhillTest, SlopesFlatAndVertical) {
    TlVector out{};
    const TlVector flat{0, 1, 0};
    downhillFromNormal(&out, &flat);
    EXPECT_EQ(out.x, 1.0f);
    // Tilted about z: the ground falls towards +x; the vector lies in the plane with
    // length 1 / ny = 1.25.
    const TlVector slope{0.6f, 0.8f, 0};
    downhillFromNormal(&out, &slope);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.y, -0.75f, 1e-5f);
    EXPECT_NEAR(out.x * slope.x + out.y * slope.y, 0.0f, 1e-5f);
    const TlVector wall{1, 0, 0};
    downhillFromNormal(&out, &wall);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
    EXPECT_EQ(out.y, -1.0f);
}

TEST(WorldFrustumTest, SideTest) {
    setFrustumFov(90.0f); // h = 0x2000 - 1
    EXPECT_NEAR(FrustumInvSin, 1.41421f, 1e-3f);
    EXPECT_NEAR(FrustumInvTan, 1.0f, 1e-3f);
    struct Case {
        TlVector p;
        float r;
        int want;
    } cases[] = {
        {{0, 0, -10}, 1, 1}, {{9, 0, -10}, 1, 1}, {{20, 0, -10}, 1, 0}, {{-20, 0, -10}, 1, 0}, {{-20, 0, -10}, 10, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(inFrustumView(&c.p, c.r), c.want) << c.p.x << " " << c.r;
}

// Paths laid along x, ten units apart per point, so distances are easy to read.
struct PathFixture {
    std::vector<std::vector<float>> points;
    std::vector<int32_t> counts;
    std::vector<std::vector<uint16_t>> links;
    std::vector<RoadPath> table;

    void Add(int n, float x0, float z, uint16_t succ0, uint16_t succ1, uint16_t pred) {
        std::vector<float> p;
        for (int i = 0; i < n; ++i) {
            p.push_back(x0 + 10.0f * i);
            p.push_back(0);
            p.push_back(z);
        }
        points.push_back(p);
        counts.push_back(n);
        links.push_back({0, 0, succ0, succ1, pred});
    }
    void Publish() {
        table.clear();
        for (size_t i = 0; i < points.size(); ++i) table.push_back({points[i].data(), &counts[i], links[i].data()});
        g_RoadPaths = table.data();
        g_RoadPathCount = static_cast<int32_t>(table.size());
        ++g_RoadPathGeneration;
    }
    ~PathFixture() {
        g_RoadPaths = nullptr;
        g_RoadPathCount = 0;
    }
};

TEST(WorldPathTest, NearestPointModes) {
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) pts.insert(pts.end(), {10.0f * i, 0, 0});
    const TlVector q{62, 0, 0};
    struct Case {
        int mode;
        int32_t start;
        int32_t want;
        const char* what;
    } cases[] = {
        {0, 3, 6, "full scan"},
        {1, 2, 6, "forward while nearer"},
        {1, 8, 8, "forward does not go back"},
        {2, 8, 6, "backward then forward"},
        {3, 0, 6, "seven forward"},
        {3, 8, 8, "seven forward wrapping"},
        {4, 9, 6, "seven back"},
        {4, 1, 6, "seven back then forward"},
    };
    for (const Case& c : cases) {
        int32_t i = c.start;
        const float d = nearestPathPoint(c.mode, pts.data(), 10, &i, &q);
        EXPECT_EQ(i, c.want) << c.what;
        EXPECT_NEAR(d, std::fabs(62.0f - 10.0f * i), 1e-4f) << c.what;
    }
    int32_t i = 4;
    EXPECT_EQ(nearestPathPoint(0, pts.data(), 0, &i, &q), kNoPathDistance);
    EXPECT_EQ(i, 4);
    // Every point at the same distance: the walk stops instead of circling.
    std::vector<float> ring;
    for (int k = 0; k < 8; ++k) ring.insert(ring.end(), {0, 0, 0});
    i = 3;
    EXPECT_EQ(nearestPathPoint(2, ring.data(), 8, &i, &q), 62.0f);
    EXPECT_EQ(i, 3);
}

// The grid search against the scan it replaces, over paths shaped to trouble a grid: the
// answer must be the scan's index and distance to the bit, ties and misses included.
TEST(WorldPathTest, TheGridSearchChoosesWhatTheFullScanChooses) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(55);
    auto uniform = [&rng](double lo, double hi) { return float(lo + (hi - lo) * (double(rng()) / 4294967296.0)); };

    // Whole-numbered points, so that the midpoint of two is exactly as far from each.
    std::vector<float> loop;
    for (int i = 0; i < 400; ++i) {
        const double a = 6.283185307179586 * i / 400.0;
        loop.insert(loop.end(), {std::round(float(3000.0 * std::cos(a))), std::round(float(40.0 * std::sin(3.0 * a))),
                                 std::round(float(2000.0 * std::sin(a)))});
    }
    std::vector<float> thereAndBack;
    for (int i = 0; i < 60; ++i) thereAndBack.insert(thereAndBack.end(), {20.0f * i, 0.0f, (i % 2) * 30.0f});
    for (int i = 59; i >= 0; --i) thereAndBack.insert(thereAndBack.end(), {20.0f * i, 0.0f, (i % 2) * 30.0f});
    std::vector<float> line;
    for (int i = 0; i < 50; ++i) line.insert(line.end(), {-500.0f + 24.0f * i, float(i % 7) * 3.0f, 800.0f});
    std::vector<float> onePlace(3 * 9, 0.0f);
    for (size_t k = 0; k < onePlace.size(); k += 3) onePlace[k] = 125.0f;
    const std::vector<float> unplaced = {kNaN, 0, 0, 40, 0, 40, kInf, 0, 3, 10, kNaN, 10, 0, 0, -kInf, 44, 0, 38};
    const std::vector<float> single = {12.0f, 5.0f, -7.0f};
    struct Case {
        const std::vector<float>* points;
        const char* what;
        bool midpointsTie; // the midpoint of i and i + 1 has no nearer point: i wins the tie
    } cases[] = {
        {&loop, "a loop like the guide path", true},
        {&thereAndBack, "every point twice, there and back", false},
        {&line, "points along one line", false},
        {&onePlace, "every point at one place", false},
        {&unplaced, "points without a finite place among others", false},
        {&single, "a path of one point", false},
    };
    auto check = [&](const std::vector<float>& pts, const TlVector& q, const char* what, const char* query) {
        const int32_t count = int32_t(pts.size() / 3);
        const int32_t start = int32_t(rng() % uint32_t(count + 4)) - 2;
        int32_t scanned = start, indexed = start;
        const float want = nearestPathPoint(0, pts.data(), count, &scanned, &q);
        const float got = nearestPathPointIndexed(pts.data(), count, &indexed, &q);
        EXPECT_EQ(indexed, scanned) << what << ", " << query << " at " << q.x << " " << q.y << " " << q.z;
        EXPECT_EQ(got, want) << what << ", " << query << " at " << q.x << " " << q.y << " " << q.z;
        return indexed;
    };
    for (const Case& c : cases) {
        const std::vector<float>& pts = *c.points;
        const size_t n = pts.size() / 3;
        for (int k = 0; k < 300; ++k) {
            const float* at = &pts[3 * (rng() % n)];
            const float x = std::isfinite(at[0]) ? at[0] : 0.0f, z = std::isfinite(at[2]) ? at[2] : 0.0f;
            check(pts, {x + uniform(-60, 60), uniform(-60, 60), z + uniform(-60, 60)}, c.what, "near a point");
        }
        for (int k = 0; k < 100; ++k)
            check(pts, {uniform(-2e5, 2e5), uniform(-2e3, 2e3), uniform(-2e5, 2e5)}, c.what, "far away");
        for (size_t i = 0; i < n; ++i) check(pts, {pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}, c.what, "on a point");
        for (size_t i = 0; i + 1 < n; ++i) {
            const TlVector mid{(pts[3 * i] + pts[3 * i + 3]) / 2.0f, (pts[3 * i + 1] + pts[3 * i + 4]) / 2.0f,
                               (pts[3 * i + 2] + pts[3 * i + 5]) / 2.0f};
            const int32_t chosen = check(pts, mid, c.what, "between two points");
            if (c.midpointsTie) { EXPECT_EQ(chosen, int32_t(i)) << c.what; }
        }
        const TlVector beyond[] = {{4e6f, 0, 0}, {0, 0, -3e6f}, {0, 2e6f, 0},
                                   {kNaN, 0, 0}, {0, kInf, 0},  {0, 0, -kInf}};
        for (const TlVector& q : beyond) check(pts, q, c.what, "no point within the scan's reach");
    }

    // Refilled in place (same address, same count) after a search: the grid follows the
    // new points.
    int32_t i = 0;
    const TlVector centre{0, 0, 0};
    nearestPathPointIndexed(loop.data(), 400, &i, &centre);
    for (size_t k = 0; k < loop.size(); k += 3) loop[k] += 5000.0f;
    for (int k = 0; k < 100; ++k) {
        const float* at = &loop[3 * (rng() % 400)];
        check(loop, {at[0] + uniform(-60, 60), at[1], at[2] + uniform(-60, 60)}, "the loop moved", "near a point");
    }
}

// Searches by path number, several paths in turn as the tunnel, special path and snap
// searches make them: each path is searched in its own grid and gives the scan's answer,
// after its points are refilled in place and after the table is published again too.
TEST(WorldPathTest, PathsSearchedByNumberInTurnGiveTheScansAnswers) {
    std::mt19937 rng(7);
    auto uniform = [&rng](double lo, double hi) { return float(lo + (hi - lo) * (double(rng()) / 4294967296.0)); };
    PathFixture f;
    f.Add(40, 0, 0, 0, 0, 0);
    f.Add(25, 100, 50, 1, 1, 1);
    f.Add(1, -30, -30, 2, 2, 2);
    f.Add(60, -300, 15, 3, 3, 3);
    f.Publish();
    auto checkAll = [&](const char* when) {
        for (int k = 0; k < 400; ++k) {
            const int32_t path = int32_t(rng() % 5); // 4: no such path
            const TlVector q{uniform(-400, 500), uniform(-20, 20), uniform(-80, 120)};
            int32_t scanned = 0, indexed = 0;
            const float want = nearestPathPointOfPath(0, path, &scanned, &q);
            const float got = nearestPathPointOfPathIndexed(path, &indexed, &q);
            EXPECT_EQ(indexed, scanned) << when << ", path " << path << " at " << q.x << " " << q.z;
            EXPECT_EQ(got, want) << when << ", path " << path << " at " << q.x << " " << q.z;
        }
    };
    checkAll("first searches");
    // Refilled in place, as a course's data are loaded again over the same memory: the
    // paths' generation moves (the course tables publish again), and the grid follows it.
    for (size_t k = 0; k < f.points[3].size(); k += 3) f.points[3][k] = 900.0f - f.points[3][k];
    ++g_RoadPathGeneration;
    checkAll("path 3 refilled in place");
    f.points.resize(2);
    f.counts.resize(2);
    f.links.resize(2);
    f.points[0].assign(f.points[0].size(), 0.0f);
    f.Publish();
    checkAll("a table of two paths, path 0 all at the origin");
}

TEST(WorldPathTest, WalksIntoSuccessorsAndPredecessors) {
    PathFixture f;
    f.Add(10, 0, 0, 1, 1, 0);   // 0: its own predecessor
    f.Add(10, 100, 0, 1, 1, 0); // 1: its own successor
    f.Publish();
    int32_t column = 0, path = 0, index = 5;
    const TlVector ahead{141, 0, 0};
    walkPath(1, &column, &path, &index, &ahead);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(index, 4);

    const TlVector behind{29, 0, 0};
    path = 1;
    index = 2;
    walkPath(2, &column, &path, &index, &behind);
    EXPECT_EQ(path, 0);
    EXPECT_EQ(index, 3);

    // Mode 4 near the start of path 1 looks into its predecessor.
    path = 1;
    index = 3;
    walkPath(4, &column, &path, &index, &behind);
    EXPECT_EQ(path, 0);
    EXPECT_EQ(index, 3);

    // Far beyond the end of a path that is its own successor: the walk ends there.
    const TlVector far{5000, 0, 0};
    path = 1;
    index = 0;
    walkPath(1, &column, &path, &index, &far);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(index, 9);
}

TEST(WorldPathTest, AdvanceKeepsToTheTwoLaneColumns) {
    PathFixture f;
    f.Add(10, 0, 0, 1, 0, 2);   // 0: column 1 has no successor, column 0 goes to 1
    f.Add(10, 100, 0, 3, 3, 0); // 1
    f.Add(5, -50, 0, 0, 0, 2);  // 2: the predecessor of 0 (and of itself)
    f.Add(10, 200, 0, 3, 3, 1); // 3
    f.Publish();
    // From path 0 in column 1, 25 points on: 0 -> 1 (column 0 taken) -> 3. A column that
    // ran on to 2 would read the predecessor word and land back on path 0.
    int32_t path = 0, index = 25, column = 1;
    advanceOnPath(&path, &index, &column);
    EXPECT_EQ(path, 3);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(column, 0);

    path = 0;
    index = -2;
    advanceOnPath(&path, &index, &column);
    EXPECT_EQ(path, 2);
    EXPECT_EQ(index, 3);

    // A loop of zero-length paths cannot hold the walk forever.
    f.counts[2] = 0;
    path = 0;
    index = -2;
    advanceOnPath(&path, &index, &column);
    EXPECT_EQ(path, 0);
}

TEST(WorldPathTest, SnapToRoadUsesThePlayModeRange) {
    PathFixture f;
    f.Add(10, 0, 0, 0, 0, 0);
    f.Add(10, 0, 500, 1, 1, 1);
    f.Publish();
    play_mode = 1;
    g_SnapRangeByPlayMode[1] = {1, 1};
    TlVector p{33, 7, 10};
    snapToRoad(&p);
    EXPECT_EQ(p.x, 30.0f);
    EXPECT_EQ(p.z, 500.0f);
    g_SnapRangeByPlayMode[1] = {0, 0};
    play_mode = 0;
}

TEST(WorldRouteTest, TableRows) {
    int pairs = 0;
    for (int a = 0; a < kSpecialPathCount; ++a) {
        for (int b = a + 1; b < kSpecialPathCount; ++b) {
            const SpecialRoute* r = specialRoutes(a, b);
            ASSERT_NE(r, nullptr);
            EXPECT_GE(r[0].count, 2) << a << "," << b;
            EXPECT_EQ(r[0].path[0], a);
            EXPECT_EQ(r[0].path[r[0].count - 1], b);
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 36);
    EXPECT_EQ(specialRoutes(3, 3), nullptr);
    const SpecialRoute* r03 = specialRoutes(0, 3);
    const int8_t path[] = {0, 1, 8, 4, 3}, dir[] = {-1, 1, -1, -1, -1};
    ASSERT_EQ(r03[2].count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r03[2].path[i], path[i]);
        EXPECT_EQ(r03[2].dir[i], dir[i]);
    }
    const SpecialRoute* r78 = specialRoutes(7, 8);
    EXPECT_EQ(r78[1].count, 4);
    EXPECT_EQ(r78[1].dir[0], -1);
    EXPECT_EQ(r78[2].count, 0);
    EXPECT_EQ(specialRoutes(1, 2)[1].count, 0);
}

// Special path i runs along x from 10000 i, ten units per point.
struct SpecialFixture : PathFixture {
    SpecialFixture() {
        for (int i = 0; i < kFirstSpecialPath; ++i) Add(1, -1e6f, -1e6f, 0, 0, 0);
        for (int i = 0; i < kSpecialPathCount; ++i) Add(kSpecialPathPointCounts[i], 10000.0f * i, 0, 0, 0, 0);
        Publish();
    }
    static TlVector At(int special, int index) { return {10000.0f * special + 10.0f * index, 0, 0}; }
};

TEST(WorldRouteTest, GuidePointAndRouteDistance) {
    SpecialFixture f;
    struct Case {
        int carPath, carIndex, targetPath, targetIndex;
        TlVector want;
        const char* what;
    } cases[] = {
        {0, 30, 0, 36, SpecialFixture::At(0, 36), "same path, near: the target"},
        {0, 10, 0, 36, SpecialFixture::At(0, 13), "same path, far: three on"},
        {0, 30, 3, 15, SpecialFixture::At(0, 33), "0+ 3+: three on along P"},
        {0, 40, 3, 15, SpecialFixture::At(3, 1), "0+ 3+: into path 3 from its start"},
        {3, 10, 0, 30, SpecialFixture::At(3, 7), "reversed 3- 0-"},
        {3, 1, 0, 20, SpecialFixture::At(0, 40), "reversed: into path 0 from its end"},
        {3, 1, 0, 41, SpecialFixture::At(0, 41), "reversed, under 9 points: the target"},
    };
    for (const Case& c : cases) {
        const TlVector car = SpecialFixture::At(c.carPath, c.carIndex);
        findNearestSpecialPath(&car, 0);
        EXPECT_EQ(CarSpecialLocation.path, kFirstSpecialPath + c.carPath) << c.what;
        EXPECT_EQ(CarSpecialLocation.index, c.carIndex) << c.what;
        const TlVector target = SpecialFixture::At(c.targetPath, c.targetIndex);
        locateOnSpecialPaths(&target, -1);
        TlVector out{};
        guidePoint(&out);
        EXPECT_EQ(out.x, c.want.x) << c.what;
    }
    // 0+ 3+ needs 2 + 5 points; the longer routes lose.
    const TlVector a = SpecialFixture::At(0, 40), b = SpecialFixture::At(3, 5);
    EXPECT_FLOAT_EQ(routeDistance(&a, &b, -1), 7 * 500.0f);
    EXPECT_FLOAT_EQ(routeDistance(&b, &a, -1), 7 * 500.0f);
    const TlVector a2 = SpecialFixture::At(2, 1), b2 = SpecialFixture::At(2, 8);
    EXPECT_FLOAT_EQ(routeDistance(&a2, &b2, -1), 7 * 500.0f);
    const TlVector off{10.0f * 3, 4, 3};
    EXPECT_FLOAT_EQ(routeDistance(&off, &a, 0), 37 * 500.0f + 5.0f);
    // The customers' set-up measures one destination on special path 1 (its argument is the
    // special path's number): a point of path 0 is then 9,950 from its point on path 1.
    const TlVector onZero = SpecialFixture::At(0, 5);
    EXPECT_FLOAT_EQ(routeDistance(&a, &onZero, -1), 35 * 500.0f);
    const TlVector startOfOne = SpecialFixture::At(1, 0);
    EXPECT_FLOAT_EQ(routeDistance(&a, &onZero, 1), routeDistance(&a, &startOfOne, -1) + 9950.0f);
    // Areas 44 and 55 leave out the last two paths.
    const TlVector onSeven = SpecialFixture::At(7, 2);
    findNearestSpecialPath(&onSeven, 44);
    EXPECT_NE(CarSpecialLocation.path, kFirstSpecialPath + 7);
}

} // namespace
