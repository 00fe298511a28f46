// Course drawing: which areas a frame asks for at each guide node of a synthetic course
// (sector ranges, visibility lists, each as often as named, nothing outside the lists), the draw
// ranges per node, and the player's shadow volume written into its bounded console-format
// buffers and handed to the shadow layer through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/shell/GameZV.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/core/RoadPaths.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/scene/SceneTables.h"
#include "tests/game/world/scene/ShadowMeshFixture.h"
#include "tools/kit/ModelWriter.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/memory/MainMemory.h"

namespace {

constexpr int kNodes = 400;

// The Original city's sectors side by side along x, 100 wide: the camera's x picks the sector.
std::vector<float> SectorsAlongX() {
    std::vector<float> quads;
    for (int i = 0; i < kOriginalSectorCount; ++i) {
        const float x0 = 100.0f * float(i), x1 = x0 + 100.0f;
        quads.insert(quads.end(), {x0, 0.0f, x0, 100.0f, x1, 100.0f, x1, 0.0f});
    }
    return quads;
}

class CourseDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        course_kind = COURSE_ARCADE;
        g_ViewDistanceScale = 1.0f;
        g_CarWork = CarWork{};
        // A straight guide path, node i at z = 10 i.
        for (int i = 0; i < kNodes; ++i) points.insert(points.end(), {0.0f, 0.0f, 10.0f * float(i)});
        count = kNodes;
        path = {points.data(), &count, links};
        g_RoadPaths = &path;
        g_RoadPathCount = 1;
        ++g_RoadPathGeneration;
        // Every area sits at the camera and is huge: only the lists decide.
        for (int l = 0; l < 2; ++l) {
            CourseKindTables& k = g_StageTables.kinds[0];
            k.areas[l].assign(size_t(kArcadeAreaCounts[l]), AreaRecord{1.0e5f, {0.0f, 0.0f, 0.0f}, 1});
            entries[l].clear();
            for (int i = 0; i < kArcadeAreaCounts[l]; ++i) entries[l].push_back(l * 1000 + i);
            set_stream_area_list(l, k.areas[l].data(), entries[l].data(), kArcadeAreaCounts[l]);
        }
        clear_scene_tables();
        set_scene_tables({}, nullptr); // no file: nothing from the kit
        initCourseScenery(0);
    }
    void TearDown() override {
        for (int l = 0; l < 2; ++l) {
            set_stream_area_list(l, nullptr, nullptr, 0);
            g_StageTables.kinds[0].areas[l].clear();
            setVisibilityLists(l, nullptr, 0);
        }
        reset_area_streaming();
        clear_scene_tables();
        g_RoadPaths = nullptr;
        g_RoadPathCount = 0;
        g_tevraManager = nullptr;
        delete manager;
    }
    // One frame with the camera at a guide node and the car at another; the areas asked
    // for, as list x 1000 + area, each checked to be asked once.
    std::set<int> Frame(int cameraNode, int carNode) {
        reset_area_streaming();
        g_CameraWork.outEye = {0.0f, 0.0f, 10.0f * float(cameraNode)};
        for (auto& list : g_StageTables.kinds[0].areas)
            for (AreaRecord& a : list) a.centre[2] = g_CameraWork.outEye.z;
        Republish();
        g_CameraWork.fov = 60.0f;
        g_CarWork.roadPathIndex = carNode;
        return Drawn(cameraNode);
    }
    // The areas are indexed by place when a list is set: moved areas are set again.
    void Republish() {
        for (int l = 0; l < 2; ++l)
            set_stream_area_list(l, g_StageTables.kinds[0].areas[l].data(), entries[l].data(), kArcadeAreaCounts[l]);
    }
    std::set<int> Drawn(int cameraNode) {
        drawCourse();
        std::set<int> got;
        for (int b = 0; b < kStreamBlockCount; ++b) {
            const StreamBlock& blk = stream_blocks[b];
            if (blk.state == STREAM_IDLE || blk.key < 0) continue;
            if (onceEach) { EXPECT_EQ(blk.uses, 1) << "area " << blk.key << " asked for twice at node " << cameraNode; }
            uses[blk.key] = blk.uses;
            got.insert(blk.key);
        }
        return got;
    }
    static std::set<int> Range(int list, int first, int last, int count) {
        std::set<int> s;
        for (int a = first;; a = (a + 1) % count) {
            s.insert(list * 1000 + a);
            if (a == last) break;
        }
        return s;
    }
    static std::set<int> Join(std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    }

    TevraManager* manager = nullptr;
    std::vector<float> points;
    int32_t count = 0;
    uint16_t links[8] = {};
    RoadPath path{};
    std::vector<int32_t> entries[2];
    bool onceEach = true;    // no list of the frame names an area twice
    std::map<int, int> uses; // of the last frame, by key
};

TEST_F(CourseDrawTest, SectorRangesWrapAndSkipByTheCarsNode) {
    EXPECT_EQ(findGuideSector(kGuideSectorStarts, kGuideSectorCount, 399), 20) << "beyond the last start";
    EXPECT_EQ(findGuideSector(kGuideSectorStarts, kGuideSectorCount, 18), 0);
    EXPECT_EQ(findGuideSector(kGuideSectorStarts, kGuideSectorCount, 19), 1);
    EXPECT_EQ(findGuideSector(kGuideSectorStarts, kGuideSectorCount, -1), -1);
    struct Case {
        int cameraNode, carNode;
        std::set<int> want;
        const char* what;
    } cases[] = {
        {399, 390, Join(Range(0, 243, 18, 255), Range(1, 229, 20, 240)), "sector 20 wraps to its neighbours 18 and 1"},
        {100, 100, Join(Range(0, 49, 90, 255), Range(1, 52, 92, 240)), "sector 5"},
        {120, 130, Join(Range(0, 58, 93, 255), Range(1, 62, 108, 240)),
         "car at 127-134: list-0 areas from 94 left out"},
        {70, 146, Range(0, 19, 57, 255), "car at 143-149: the list-1 range 21-61 lies below 107, left out"},
    };
    for (const Case& c : cases) {
        // A node with no visibility row (none are loaded here) falls back to its range.
        EXPECT_EQ(Frame(c.cameraNode, c.carNode), c.want) << c.what;
    }
}

// A view along the ground from eye towards the heading (binary angle about y), loaded as the
// view stack's top with the model stack's top the identity, as the race's camera leaves them.
void LookFrom(const TlVector& eye, int32_t heading, float fov) {
    float s = 0.0f, c = 0.0f;
    tlSinCos(heading, &s, &c);
    TlVector from = eye;
    const TlVector to = {eye.x + 1000.0f * s, eye.y - 50.0f, eye.z + 1000.0f * c};
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlLookAt(&from, &to, 0);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    tlUpdateModelView();
    setFrustumFov(fov);
}

// The per-area view test of the candidate loop, for the oracle.
bool AreaPassesTheViewTest(const AreaRecord& a) {
    const TlVector c = {a.centre[0], a.centre[1], a.centre[2]};
    TlVector v = c;
    tlTransformToViewSpace(&c, &v);
    return inFrustumView(&v, a.radius) != 0;
}

TEST_F(CourseDrawTest, RunsOutOfViewLeaveOutOnlyAreasTheViewTestWouldRefuse) {
    // Areas strewn over the city (neighbours in the list near each other, as a city's
    // lists are made, with some runs spread wide and a few huge areas), the camera at
    // several places looking several ways: the areas drawn are those the plain test of
    // each candidate gives.
    uint32_t seed = 12345u;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int l = 0; l < 2; ++l) {
        std::vector<AreaRecord>& areas = g_StageTables.kinds[0].areas[l];
        for (size_t i = 0; i < areas.size(); ++i) {
            const float spread = i % 40 < 8 ? 6000.0f : 900.0f;
            const float cx = float(int(i / 8) % 6) * 2500.0f - 6000.0f, cz = float(int(i / 48)) * 2500.0f - 6000.0f;
            const float radius = i % 61 == 0 ? 5000.0f : next(20.0f, 700.0f);
            areas[i] = {radius, {cx + next(-spread, spread), next(-30.0f, 80.0f), cz + next(-spread, spread)}, 1};
        }
    }
    Republish();
    g_CameraWork.fov = 60.0f;
    g_CarWork.roadPathIndex = 100; // no list, no node filter
    int drawnInAll = 0;
    for (int node : {20, 100, 199, 300}) {
        for (int32_t heading : {0, 0x2000, 0x5555, 0x8000, 0xC100}) {
            for (float fov : {50.0f, 90.0f}) {
                reset_area_streaming();
                g_CameraWork.outEye = {float(node % 7) * 900.0f - 3000.0f, 60.0f, float(node) * 10.0f - 2000.0f};
                // The guide node is the path point nearest the eye: the path runs along z.
                points.assign(points.size(), 0.0f);
                for (int i = 0; i < kNodes; ++i) {
                    points[size_t(3 * i)] = g_CameraWork.outEye.x;
                    points[size_t(3 * i + 2)] = g_CameraWork.outEye.z + 10.0f * float(i - node);
                }
                ++g_RoadPathGeneration; // refilled in place, as a course loaded again would be
                LookFrom(g_CameraWork.outEye, heading, fov);
                const std::set<int> got = Drawn(node);
                ASSERT_EQ(CameraGuideNode, node);
                const int sector = findGuideSector(kGuideSectorStarts, kGuideSectorCount, node);
                std::set<int> want;
                for (int l = 0; l < 2; ++l) {
                    const int count = kArcadeAreaCounts[l];
                    const int first =
                        (kSectorBoundaries[l][(sector + kGuideSectorCount - 2) % kGuideSectorCount] + 1) % count;
                    const int last = kSectorBoundaries[l][(sector + 1) % kGuideSectorCount];
                    for (int key : Range(l, first, last, count)) {
                        const AreaRecord& a = g_StageTables.kinds[0].areas[l][size_t(key % 1000)];
                        if (!AreaPassesTheViewTest(a)) continue;
                        const float dx = a.centre[0] - g_CameraWork.outEye.x, dy = a.centre[1] - g_CameraWork.outEye.y,
                                    dz = a.centre[2] - g_CameraWork.outEye.z;
                        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                        TlVector v;
                        const TlVector c = {a.centre[0], a.centre[1], a.centre[2]};
                        tlTransformToViewSpace(&c, &v);
                        if (isAreaInDrawRange(key % 1000, node, l, d, v.x, a.radius) != 0) want.insert(key);
                    }
                }
                EXPECT_EQ(got, want) << "node " << node << " heading " << heading << " fov " << fov;
                drawnInAll += int(got.size());
            }
        }
    }
    EXPECT_GT(drawnInAll, 40) << "the views see something";
}

TEST_F(CourseDrawTest, ARunIsTurnedAwayOnlyWhenEachOfItsAreasIs) {
    // Runs against views of every kind: when the run's test says "out", each of its areas
    // fails its own test; runs well behind the eye are found out.
    uint32_t seed = 777u;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    int turnedAway = 0, tried = 0;
    std::vector<AreaRecord>& areas = g_StageTables.kinds[0].areas[0];
    for (int view = 0; view < 40; ++view) {
        const TlVector eye = {next(-5000.0f, 5000.0f), next(0.0f, 200.0f), next(-5000.0f, 5000.0f)};
        LookFrom(eye, int32_t(next(0.0f, 65535.0f)), next(30.0f, 120.0f));
        if (view % 4 == 3) { // a scaled model top: the stretch counts
            tlScale(next(0.5f, 2.0f), next(0.5f, 2.0f), next(0.5f, 2.0f));
            tlUpdateModelView();
        }
        float cx = 0.0f, cz = 0.0f, spread = 0.0f;
        for (size_t i = 0; i < areas.size(); ++i) {
            if (i % kAreaRunLength == 0) {
                cx = eye.x + next(-8000.0f, 8000.0f);
                cz = eye.z + next(-8000.0f, 8000.0f);
                spread = i % 32 < 8 ? next(1000.0f, 4000.0f) : next(1.0f, 600.0f);
            }
            areas[i] = {
                next(1.0f, 800.0f), {cx + next(-spread, spread), next(-100.0f, 100.0f), cz + next(-spread, spread)}, 1};
        }
        Republish();
        const AreaRuns runs = get_stream_area_runs(0);
        ASSERT_EQ(runs.count, kArcadeAreaCounts[0]);
        for (int r = 0; r * kAreaRunLength < runs.count; ++r) {
            ++tried;
            if (areaRunMayBeInView(runs.runs[r])) continue;
            ++turnedAway;
            for (int i = r * kAreaRunLength; i < std::min((r + 1) * kAreaRunLength, runs.count); ++i)
                EXPECT_FALSE(AreaPassesTheViewTest(areas[size_t(i)])) << "view " << view << " area " << i;
        }
    }
    EXPECT_GT(turnedAway, tried / 5) << "runs out of view are found";

    // What the run test cannot vouch for is kept.
    LookFrom({0.0f, 0.0f, 0.0f}, 0, 60.0f);
    for (size_t i = 0; i < areas.size(); ++i) areas[i] = {10.0f, {0.0f, 0.0f, -5000.0f - float(i)}, 1};
    areas[3].centre[1] = std::numeric_limits<float>::quiet_NaN();
    Republish();
    const AreaRuns runs = get_stream_area_runs(0);
    EXPECT_FALSE(areaRunMayBeInView(runs.runs[1])) << "a run behind the eye";
    EXPECT_TRUE(areaRunMayBeInView(runs.runs[0])) << "a run with a centre not a number";
    TlMatrix projective = *tlGetMatrix(nullptr);
    projective.m[11] = -1.0f;
    tlLoadMatrix(&projective);
    tlUpdateModelView();
    EXPECT_TRUE(areaRunMayBeInView(runs.runs[1])) << "a model-view that divides by w";
}

TEST_F(CourseDrawTest, VisibilityListsReplaceTheRangeAndAreCheckedAgainstTheAreaCount) {
    std::vector<int32_t> rows[2];
    for (int l = 0; l < 2; ++l) rows[l].assign(size_t(kNodes) * kVisibilityListLength, -1);
    // Node 10: a duplicate and an index past list 0's 255 areas; node 11 in list 1: 240 is
    // one past its last area, -7 is no area.
    const int32_t list0[] = {5, 7, 5, 300, 254};
    std::copy(std::begin(list0), std::end(list0), rows[0].begin() + 10 * kVisibilityListLength);
    const int32_t list1[] = {1, 239, 240, -7};
    std::copy(std::begin(list1), std::end(list1), rows[1].begin() + 10 * kVisibilityListLength);
    for (int l = 0; l < 2; ++l) setVisibilityLists(l, rows[l].data(), kNodes);
    onceEach = false;
    EXPECT_EQ(Frame(10, 10), (std::set<int>{5, 7, 254, 1001, 1239}));
    EXPECT_EQ(uses[5], 2) << "named twice: drawn twice";
    EXPECT_EQ(uses[7], 1);
    onceEach = true;

    // Every guide node: never an area twice but node 10's duplicate (checked in Frame), never an area outside the
    // lists, and an empty row draws nothing of its list.
    for (int node = 0; node < kNodes; ++node) {
        onceEach = node != 10;
        const std::set<int> got = Frame(node, node);
        for (int key : got) {
            const int list = key / 1000;
            EXPECT_LT(key % 1000, kArcadeAreaCounts[list]) << "node " << node;
        }
        if (node != 10 && node < 51) {
            EXPECT_EQ(std::count_if(got.begin(), got.end(), [](int k) { return k < 1000; }), 0);
        }
    }
}

TEST_F(CourseDrawTest, OriginalCitySectorListsBySurfaceClass) {
    course_kind = COURSE_ORIGINAL;
    const std::vector<float> quads = SectorsAlongX();
    AreaQuadsOriginal = quads.data();
    std::vector<uint8_t> lists(size_t(kOriginalSectorCount) * kOriginalSectorListBytes, 0xFE);
    auto sector = [&](int s, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), lists.begin() + s * kOriginalSectorListBytes);
    };
    sector(3, {5, 12, 30, 0xFF, 3, 0xFE});
    sector(68, {0xFF, 0xFE});
    sector(38, {0xFE});
    setOriginalSectorLists(lists.data(), kOriginalSectorCount);
    auto frame = [&](int s, int surfaceClass) {
        reset_area_streaming();
        g_CameraWork.outEye = {100.0f * float(s) + 50.0f, 0.0f, 50.0f};
        for (auto& list : g_StageTables.kinds[0].areas)
            for (AreaRecord& a : list) a.centre[0] = g_CameraWork.outEye.x, a.centre[2] = 50.0f;
        CameraSurfaceClass = surfaceClass;
        drawCourse();
        std::set<int> got;
        for (int b = 0; b < kStreamBlockCount; ++b)
            if (stream_blocks[b].state != STREAM_IDLE && stream_blocks[b].key >= 0) got.insert(stream_blocks[b].key);
        return got;
    };
    struct Case {
        int sector, surfaceClass;
        std::set<int> want;
        const char* what;
    } cases[] = {
        {3, 0, {5, 30, 1003}, "open: list-0 areas 9-28 never drawn"},
        {3, 1, {5, 12, 30, 1003}, "enclosed: all"},
        {3, 2, {5, 12}, "class 2: only the list-0 areas below 29"},
        {38, 0, {106, 107, 108, 111, 112, 113, 224, 232, 233, 234}, "the fixed list without 109 and 110"},
        {68, 0, {1111}, "list-1 area 111 in sectors 67-70"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame(c.sector, c.surfaceClass), c.want) << c.what;
        EXPECT_EQ(OriginalSector, c.sector) << c.what;
    }
    CameraSurfaceClass = 0;
    AreaQuadsOriginal = nullptr;
    setOriginalSectorLists(nullptr, 0);
    course_kind = COURSE_ARCADE;
}

// Each candidate is asked for as its rule says: drawn (a fresh run waits at least 90) as often
// as the lists name it, or only requested (a fresh run waits 0).
TEST_F(CourseDrawTest, EachCandidateIsDrawnOrRequestedAsItsRuleSays) {
    course_kind = COURSE_ORIGINAL;
    const std::vector<float> quads = SectorsAlongX();
    AreaQuadsOriginal = quads.data();
    std::vector<uint8_t> lists(size_t(kOriginalSectorCount) * kOriginalSectorListBytes, 0xFE);
    const uint8_t twice[] = {5, 5, 0xFE};
    std::copy(std::begin(twice), std::end(twice), lists.begin() + 3 * kOriginalSectorListBytes);
    setOriginalSectorLists(lists.data(), kOriginalSectorCount);
    auto run = [](int32_t key) -> const StreamBlock* {
        for (int b = 0; b < kStreamBlockCount; b += 1 + std::max(0, stream_blocks[b].run))
            if (stream_blocks[b].key == key) return &stream_blocks[b];
        return nullptr;
    };
    auto frame = [&](int s) {
        reset_area_streaming();
        g_CameraWork.outEye = {100.0f * float(s) + 50.0f, 0.0f, 50.0f};
        for (auto& list : g_StageTables.kinds[0].areas)
            for (AreaRecord& a : list) a.centre[0] = g_CameraWork.outEye.x, a.centre[2] = 50.0f;
        drawCourse();
    };
    frame(3);
    const StreamBlock* named = run(5);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->uses, 2) << "named twice by its sector's list: drawn twice";
    EXPECT_GE(named->wait, 90) << "drawn";
    frame(38);
    for (int32_t area : {106, 107, 108, 111, 112, 113, 224, 232, 233, 234}) {
        const StreamBlock* fixed = run(area);
        ASSERT_NE(fixed, nullptr) << area;
        EXPECT_EQ(fixed->wait, 0) << "the fixed list is requested, not drawn: " << area;
    }
    AreaQuadsOriginal = nullptr;
    setOriginalSectorLists(nullptr, 0);

    // In the arena a mini-game without a drawn range draws its single area, its whole course,
    // wherever the camera is.
    course_kind = COURSE_ARENA;
    mini_game_number = 13;
    reset_area_streaming();
    g_CameraWork.outEye = {1.0e7f, 0.0f, 1.0e7f};
    drawCourse();
    const StreamBlock* single = run(kArenaAreaRanges[13].first);
    ASSERT_NE(single, nullptr);
    EXPECT_GE(single->wait, 90);
    mini_game_number = 0;
    course_kind = COURSE_ARCADE;
}

// The Original city's two animated objects are drawn wherever the camera is; the Arcade
// city's object only within 3000 of it.
TEST_F(CourseDrawTest, AnimatedObjectsReachByCity) {
    tlInitLibraryHX();
    constexpr uint32_t kAnchorA = 0x0C5E0000u, kAnchorB = 0x0C5ECBB0u, kFrame = 0x0C5F0000u;
    zvkit::ModelWriter box;
    box.AddBox(-10.0f, 0.0f, -10.0f, 10.0f, 20.0f, 10.0f, 0x808080u);
    const zvkit::Bytes bytes = box.Build();
    for (uint32_t at : {kAnchorA, kAnchorB, kFrame})
        std::memcpy(tlToHostAddress(uintptr_t(at)), bytes.data(), bytes.size());
    CourseKindTables& k = g_StageTables.kinds[0];
    k.scenery[0].assign(109, kFrame);
    k.scenery[0][10] = k.scenery[0][11] = 0; // no shadow casters
    for (int i = 0; i < 19; ++i) k.scenery[0][size_t(i)] = 0;
    struct Case {
        const char* name;
        int32_t kind;
        float distance;
        int drawn; // models queued
    };
    const Case cases[] = {
        {"Original city, far: both objects, the first twice", COURSE_ORIGINAL, 20000.0f, 3},
        {"Original city, near", COURSE_ORIGINAL, 100.0f, 3},
        {"Arcade city, far: nothing", COURSE_ARCADE, 20000.0f, 0},
        {"Arcade city, within 3000", COURSE_ARCADE, 2000.0f, 1},
    };
    for (const Case& c : cases) {
        course_kind = c.kind;
        initCourseScenery(c.kind);
        g_CameraWork.outEye = {0.0f, 10.0f, c.distance};
        const int before = tlGetModelCount();
        animateScenery();
        EXPECT_EQ(tlGetModelCount() - before, c.drawn) << c.name;
    }
    for (uint32_t at : {kAnchorA, kAnchorB, kFrame}) std::memset(tlToHostAddress(uintptr_t(at)), 0, bytes.size());
    k.scenery[0].clear();
    course_kind = COURSE_ARCADE;
}

TEST_F(CourseDrawTest, SceneModelRegistrationCopiesTheLightAndRegistersEveryList) {
    CourseKindTables& k = g_StageTables.kinds[0];
    k.scenery[0].assign(4, 0x0C5F0000u);
    k.scenery[1].assign(3, 0x0C5F1000u);
    setLightDirection(0x2200, 0x2900);
    registerSceneModels();
    const SceneModelRegistration& r = sceneModelRegistration();
    EXPECT_EQ(r.light.x, getSceneLightDirection().x);
    EXPECT_EQ(r.light.y, getSceneLightDirection().y);
    EXPECT_EQ(r.light.z, getSceneLightDirection().z);
    EXPECT_NE(r.light.y, 0.0f);
    EXPECT_EQ(r.objects, 7);
    EXPECT_EQ(r.fixedModels, 8);
    EXPECT_EQ(r.commits, 1);
    k.scenery[0].clear();
    k.scenery[1].clear();
}

TEST_F(CourseDrawTest, TheGamesShutdownFreesTheShadowBuffers) {
    setVehicleShadowMeshes(0, nullptr);
    drawPlayerShadow(0);
    ASSERT_NE(getShadowBuffer(0), nullptr);
    GameZV::Shutdown(nullptr);
    for (int b = 0; b < kShadowBufferCount; ++b) EXPECT_EQ(getShadowBuffer(b), nullptr) << b;
}

TEST_F(CourseDrawTest, ArenaRangesByMiniGame) {
    course_kind = COURSE_ARENA;
    EXPECT_EQ(kArenaAreaRanges[12].first, 93);
    EXPECT_EQ(kArenaAreaRanges[12].count, 31);
    EXPECT_EQ(kArenaAreaRanges[15].distance, 3000.0f);
    struct Case {
        int game;
        std::set<int> want;
    } cases[] = {
        {1, {20}},
        {4, {33, 34, 35, 36, 37}},
        {15, {253}},
    };
    for (const Case& c : cases) {
        mini_game_number = c.game;
        EXPECT_EQ(Frame(0, 0), c.want) << "mini-game " << c.game;
    }
    mini_game_number = 9;
    EXPECT_EQ(Frame(0, 0).size(), 17u) << "areas 67-83";
    mini_game_number = 0;
    course_kind = COURSE_ARCADE;
}

// An area's distance is measured across the ground: raised high over the camera it is
// still at distance 0, so it is drawn within its range and its fresh run waits 120 + 90.
TEST_F(CourseDrawTest, AreaDistancesLeaveHeightOut) {
    struct Case {
        const char* what;
        int32_t kind, game;
        int32_t area; // list 0
    } cases[] = {
        {"Arcade city", COURSE_ARCADE, 0, 130},
        {"arena, mini-game 2 (range 10000)", COURSE_ARENA, 2, 21},
    };
    for (const Case& c : cases) {
        course_kind = c.kind;
        mini_game_number = c.game;
        reset_area_streaming();
        g_CameraWork.outEye = {0.0f, 0.0f, 10.0f * 200.0f};
        for (auto& list : g_StageTables.kinds[0].areas)
            for (AreaRecord& a : list) a.centre[1] = 12000.0f, a.centre[2] = g_CameraWork.outEye.z;
        Republish();
        g_CameraWork.fov = 60.0f;
        drawCourse();
        const StreamBlock* found = nullptr;
        for (int b = 0; b < kStreamBlockCount; b += 1 + std::max(0, stream_blocks[b].run))
            if (stream_blocks[b].key == c.area) found = &stream_blocks[b];
        ASSERT_NE(found, nullptr) << c.what << ": drawn";
        EXPECT_EQ(found->wait, 210) << c.what;
    }
    mini_game_number = 0;
    course_kind = COURSE_ARCADE;
}

TEST_F(CourseDrawTest, DrawRangeByGuideNode) {
    const DrawRangeRule rules[] = {
        {200, 210, 0, 10, 20, DRAW_RANGE_ALWAYS, 2500.0f, 5000.0f, 0, 0},
        {220, 230, -1, 0, 254, DRAW_RANGE_CAR_NODE, 0.0f, 6000.0f, 244, 244},
        {220, 230, -1, 0, 254, DRAW_RANGE_CAR_BELOW, 4500.0f, 0.0f, -500, 0},
    };
    setDrawRangeRules(rules, 3);
    struct Case {
        int area, node, list;
        float distance, viewX, radius;
        int want;
        const char* what;
    } cases[] = {
        {255, 10, 0, 0, 0, 0, 0, "list 0 has 255 areas"},
        {240, 10, 1, 0, 0, 0, 0, "list 1 has 240 areas"},
        {-1, 10, 0, 0, 0, 0, 0, "no area"},
        {3, 10, 0, 2999, 0, 0, 1, "3000 by default"},
        {3, 10, 0, 3001, 0, 0, 0, "3000 by default"},
        {3, 44, 1, 4100, 0, 0, 1, "list 1 at 42-45"},
        {3, 44, 0, 3900, 0, 0, 1, "list 0 at 43-49"},
        {3, 44, 0, 4100, 0, 0, 0, "list 0 at 43-49"},
        {35, 60, 0, 4400, 0, 0, 1, "area 35 accepted outright"},
        {35, 60, 0, 4600, 0, 0, 0, "area 35 past 4500"},
        {28, 60, 0, 3900, 0, 0, 1, "area 28 at 4000"},
        {3, 90, 0, 2600, 0, 0, 0, "2500 at 80-95"},
        {70, 120, 0, 3400, 0, 0, 1, "list-0 areas 69-71 at 3500"},
        {72, 120, 0, 2600, 0, 0, 0, "2500 at 107-137"},
        {108, 150, 1, 5900, 0, 0, 1, "list-1 area 108 at 6000"},
        {95, 150, 0, 6900, 0, 0, 1, "list-0 area 95 at 7000"},
        {97, 150, 0, 4200, 0, 0, 0, "other list-0 areas at 4100"},
        {15, 205, 0, 2400, 0, 0, 1, "rule: accepted below 2500"},
        {15, 205, 0, 4900, 0, 0, 1, "rule: limit 5000"},
        {15, 205, 0, 5100, 0, 0, 0, "rule: limit 5000"},
        {30, 205, 0, 3100, 0, 0, 0, "no rule for the area: 3000"},
        {15, 205, 1, 4900, 0, 0, 0, "the rule is for list 0"},
        {3, 370, 1, 1900, 0, 0, 1, "everything closer than 2000 at 366-375"},
        {3, 225, 1, 3500, 0, 0, 0, "car at node 0 and height 0: no car rule applies"},
        {235, 360, 0, 3400, 5000, 0, 1, "list-0 area 235 at 3500"},
        {5, 360, 1, 2700, 100, 50, 1, "near the side: 2800"},
        {5, 360, 1, 2700, 2000, 50, 0, "far to the side: refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAreaInDrawRange(c.area, c.node, c.list, c.distance, c.viewX, c.radius), c.want) << c.what;
    }
    g_CarWork.roadPathIndex = 244;
    EXPECT_EQ(isAreaInDrawRange(3, 225, 1, 5900, 0, 0), 1) << "car at node 244: 6000";
    g_CarWork.roadPathIndex = 0;
    g_CarWork.position.y = -600.0f;
    EXPECT_EQ(isAreaInDrawRange(3, 225, 1, 4400, 0, 0), 1) << "car below -500: accepted below 4500";
    EXPECT_EQ(isAreaInDrawRange(3, 225, 1, 4600, 0, 0), 0) << "then the default 3000";
    g_CarWork.position.y = 0.0f;
    g_ViewDistanceScale = 0.5f;
    EXPECT_EQ(isAreaInDrawRange(3, 10, 0, 1400, 0, 0), 1) << "the distance is divided by the scale";
    EXPECT_EQ(isAreaInDrawRange(3, 10, 0, 1600, 0, 0), 0);
}

TEST_F(CourseDrawTest, SignsBlinkOnlyWhileInRange) {
    const SceneSign sign[] = {{{0.0f, 0.0f, 100.0f}, 0.0f, 90.0f}, {{0.0f, 0.0f, 9000.0f}, 0.0f, 0.0f}};
    setSceneSigns(sign, 2);
    g_CameraWork.outEye = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 49; ++i) blinkSigns();
    EXPECT_EQ(getSignState(0).lit, 0);
    blinkSigns();
    EXPECT_EQ(getSignState(0).lit, 1) << "toggled after 50 drawn frames";
    EXPECT_EQ(getSignState(1).counter, 0) << "out of range: counter kept";
    g_CameraWork.outEye = {0.0f, 0.0f, 8000.0f};
    for (int i = 0; i < 10; ++i) blinkSigns();
    EXPECT_EQ(getSignState(1).counter, 10);
    EXPECT_EQ(getSignState(0).counter, 0) << "the first sign keeps its state out of range";
    EXPECT_EQ(getSignState(0).lit, 1);
    setSceneSigns(nullptr, 0);
}

using scenetest::BoxMesh;

// The triangles of the volumes the shadow layer holds for this frame, in queue order.
std::vector<int> QueuedTriangles() {
    std::vector<int> out;
    for (const TevraShadowVolume& v : g_tevraShadowMgr->GetVolumes()) out.push_back(v.count / 3);
    return out;
}

int32_t Word(const uint8_t* b, size_t at) {
    int32_t w;
    std::memcpy(&w, b + at, 4);
    return w;
}

float Float(const uint8_t* b, size_t at) {
    float f;
    std::memcpy(&f, b + at, 4);
    return f;
}

TEST_F(CourseDrawTest, ShadowBuffersAreMadeOnFirstUseWithTheirTemplate) {
    freeShadowBuffers();
    for (int k = 0; k < kShadowBufferCount; ++k) ASSERT_EQ(getShadowBuffer(k), nullptr);
    // The first call makes all 30, whether or not the vehicle has meshes.
    setVehicleShadowMeshes(2, nullptr);
    drawPlayerShadow(2);
    for (int k = 0; k < kShadowBufferCount; ++k) {
        const uint8_t* b = getShadowBuffer(k);
        ASSERT_NE(b, nullptr) << k;
        // Header: a word that is not -1 and the sphere (the origin, twice the extrusion).
        EXPECT_EQ(Word(b, 0), 1);
        EXPECT_EQ(Float(b, 8), 0.0f);
        EXPECT_EQ(Float(b, 20), 40000.0f);
        // One material record whose strip region covers the rest of the buffer, then the
        // head of one triangle list.
        EXPECT_EQ(Word(b, 24), -1);
        EXPECT_EQ(Word(b, 24 + 76), kShadowBufferBytes - 24 - 80);
        EXPECT_EQ(Word(b, 104), 8) << "the list flag";
    }
    EXPECT_EQ(getShadowBuffer(kShadowBufferCount), nullptr);
}

TEST_F(CourseDrawTest, ShadowVolumeOfABoxUnderTheSun) {
    // Light from above and ahead: the box's top and front faces face away from it.
    setLightDirection(-0x3000, 0);
    BoxMesh box;
    const ShadowMesh* meshes[] = {&box.mesh, nullptr};
    setVehicleShadowMeshes(0, meshes);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    g_tevraShadowMgr->ClearVolumes();
    drawPlayerShadow(0);
    const uint8_t* b = getShadowBuffer(0);
    ASSERT_NE(b, nullptr);
    // Caps: the 2 top and 2 back triangles; silhouette: their outline of 6 edges (the edge
    // they share and the two diagonals close).
    ASSERT_EQ(Word(b, 108), 4 + 2 * 6);
    EXPECT_EQ(Word(b, 112 + size_t(16) * 3 * 32), 0) << "terminating word";
    ASSERT_EQ(QueuedTriangles(), std::vector<int>{4 + 2 * 6});
    const TevraShadowVolume& volume = g_tevraShadowMgr->GetVolumes()[0];
    EXPECT_EQ(volume.first, 0);
    EXPECT_EQ(volume.cull, 0);
    EXPECT_EQ(volume.depthMode, 0);
    EXPECT_EQ(volume.invert, 0);
    const std::vector<TlVector>& staged = g_tevraShadowMgr->GetStaging();
    ASSERT_EQ(staged.size(), 48u);
    for (const TlVector& p : staged)
        for (float f : {p.x, p.y, p.z}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            ASSERT_EQ(bits & 1u, 1u) << "marked coordinate";
        }
    // The shadow layer read the volume out of the mesh's buffer: vertex for vertex, its
    // positions are the buffer's.
    for (size_t i = 0; i < staged.size(); ++i) {
        EXPECT_EQ(staged[i].x, Float(b, 112 + i * 32)) << i;
        EXPECT_EQ(staged[i].y, Float(b, 112 + i * 32 + 4)) << i;
        EXPECT_EQ(staged[i].z, Float(b, 112 + i * 32 + 8)) << i;
    }
    // The first cap is the top's first triangle, its vertices in reverse order: box corners
    // 6, 7, 4.
    EXPECT_NEAR(staged[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(staged[0].z, 2.0f, 1e-6f);
    EXPECT_NEAR(staged[2].x, -1.0f, 1e-6f);
    EXPECT_NEAR(staged[2].z, -2.0f, 1e-6f);
    // The first side triangle (after 4 caps of 3 vertices) is (a, c, c + V): V is the
    // reversed light scaled to 20000.
    const TlVector c = staged[13], c2 = staged[14];
    EXPECT_NEAR(c2.x - c.x, 0.0f, 0.01f);
    EXPECT_NEAR(c2.y - c.y, 20000.0f * 0.9238795f, 0.5f);
    EXPECT_NEAR(c2.z - c.z, -20000.0f * 0.3826834f, 0.5f);
    g_tevraShadowMgr->ClearVolumes();
    setVehicleShadowMeshes(0, nullptr);
}

TEST_F(CourseDrawTest, OversizedShadowsAreDroppedAndLoggedOnce) {
    setLightDirection(-0x3000, 0);
    // 200 separate up-facing triangles: 200 caps + 2 x 600 edges do not fit one buffer.
    std::vector<TlVector> v;
    std::vector<ShadowTriangle> t;
    for (int i = 0; i < 200; ++i) {
        const float x = float(i) * 3.0f;
        v.insert(v.end(), {{x, 1, 0}, {x + 1, 1, 1}, {x + 1, 1, 0}});
        ShadowTriangle s{};
        s.normal = {0, 1, 0};
        for (int k = 0; k < 3; ++k) {
            s.vertex[k] = uint16_t(3 * i + k);
            s.edge[k] = uint16_t(3 * i + k);
        }
        t.push_back(s);
    }
    ShadowMesh big{v.data(), int32_t(v.size()), t.data(), int32_t(t.size())};
    BoxMesh box;
    ASSERT_GT(200 + 2 * 600, shadowBufferTriangleCapacity());
    std::vector<const ShadowMesh*> meshes = {&big, &box.mesh};
    for (int i = 0; i < 30; ++i) meshes.push_back(&box.mesh); // 32 meshes for 30 buffers
    meshes.push_back(nullptr);
    setVehicleShadowMeshes(1, meshes.data());
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlLoadIdentity();
    const int32_t before = getShadowDropCount();
    g_tevraShadowMgr->ClearVolumes();
    testing::internal::CaptureStdout();
    drawPlayerShadow(1);
    drawPlayerShadow(1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(getShadowDropCount() - before, 4) << "the big mesh and the 31st mesh, on both frames";
    size_t lines = 0;
    for (size_t at = log.find("player shadow dropped"); at != std::string::npos;
         at = log.find("player shadow dropped", at + 1))
        ++lines;
    EXPECT_LE(lines, 1u) << "logged once at most";
    // The meshes that fit are still written and cast theirs: the boxes of meshes 2 to 30, on
    // both frames.
    EXPECT_EQ(Word(getShadowBuffer(1), 108), 16);
    EXPECT_EQ(QueuedTriangles(), std::vector<int>(2 * 29, 16));
    g_tevraShadowMgr->ClearVolumes();
    setVehicleShadowMeshes(1, nullptr);
}

} // namespace
