// Course collision: the sign conventions pinned on hand-computed records, the ground query
// and its climb, the ray cast and sweep, the wall push, areas, point in polygon, the course
// kinds, and damaged images.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "game/emulation/memory/ConsoleBytes.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

using worldtest::CollisionImageTest;
using worldtest::kArcadePolyCells;
using worldtest::kArcadeWallCells;
using zv::emu::LoadLE16;
using zv::emu::LoadLE32;
using zv::emu::StoreLE32;

float F(const uint8_t* p, int offset) { return std::bit_cast<float>(LoadLE32(p + offset)); }

TEST_F(CollisionImageTest, WriterSignConventionsByHand) {
    // A quad listed (0,0), (0,100), (100,100), (100,0) in (x, z): (v1 - v0) x (v2 - v0) =
    // (0,0,100) x (100,0,100) = (0, 10000, 0), so it faces up, d = 0, radius 100 sqrt 2.
    const uint32_t poly = Floor(0, 0, 100, 100, 0);
    // A segment from (0,0) to (100,0): direction +x, normal (t.z, -t.x) = (0, -1).
    const uint32_t seg = writer.AddSegment(0, 0, 100, 0, 0, 50, true, false, 10);
    ASSERT_EQ(Load(), 1);
    const uint8_t* p = At(poly);
    EXPECT_EQ(F(p, 0), 0.0f);
    EXPECT_EQ(F(p, 4), 1.0f);
    EXPECT_EQ(F(p, 12), 0.0f);
    EXPECT_NEAR(F(p, 16), 141.421f, 1e-3f);
    EXPECT_EQ(LoadLE32(p + 72), 4u);
    const uint8_t* s = At(seg);
    EXPECT_EQ(F(s, 0), 0.0f);
    EXPECT_EQ(F(s, 4), -1.0f);
    EXPECT_EQ(F(s, 28), 100.0f);
    EXPECT_EQ(LoadLE32(s + 20) & 1u, 1u);
    EXPECT_EQ(LoadLE32(s + 24) & 1u, 0u);
    // The cell of (50, 50): (0 + 157) + 322 x (0 + 142).
    const uint32_t cell =
        LoadLE32(At(kCollisionImageAddress + (0x0CD5A3D8u - kCollisionImageAddress) + 4 * (157 + 322 * 142)));
    ASSERT_NE(cell, 0u);
    EXPECT_EQ(LoadLE16(At(cell) + 8), 1);
    EXPECT_EQ(LoadLE16(At(cell) + 10), 1);
    EXPECT_EQ(LoadLE32(At(cell) + 12), poly);

    // The reader on the same records: inside the up-facing quad; in front of the wall on
    // its -z side, a circle of 5 at z = -3 is pushed to z = -5.
    const TlVector q{50, 10, 50};
    EXPECT_EQ(getGroundInfo(&q, 20)->attribute, 0);
    TlVector w{50, 0, -3};
    EXPECT_EQ(pushOutOfWalls(&w, 5), 1);
    EXPECT_FLOAT_EQ(w.z, -5.0f);
    EXPECT_EQ(w.x, 50.0f);
}

TEST_F(CollisionImageTest, GroundFlatRampAndEdges) {
    Floor(0, 0, 100, 100, 0, 0);
    Floor(100, 0, 200, 100, 0, 3);
    // A ramp rising 50 over z 200..300.
    writer.AddPolygon({{0, 0, 200}, {0, 50, 300}, {100, 50, 300}, {100, 0, 200}}, 0, true);
    Floor(300, 0, 400, 100, 30, kSurfaceSlope);
    writer.AddPolygon({{500, 0, 0}, {500, 0, 100}, {600, 0, 0}}, 7, true);
    ASSERT_EQ(Load(), 1);
    struct Case {
        TlVector p;
        float height;
        int32_t attribute;
        const char* what;
    } cases[] = {
        {{50, 5, 50}, 0, 0, "flat road"},
        {{150, 5, 50}, 0, 3, "flat grass"},
        {{100, 5, 50}, 0, 0, "on the shared edge: the first polygon"},
        {{0, 5, 0}, 0, 0, "on a corner"},
        {{50, 100, 240}, 20, 0, "ramp at z 240"},
        {{350, 50, 50}, 0, -1, "a slope polygon is never ground"},
        {{510, 5, 10}, 0, 7, "triangle in the last three slots"},
        {{590, 5, 90}, 0, -1, "beside the triangle"},
        {{1e6f, 5, 50}, 0, -1, "outside the grid"},
        {{-5000, 5, -5000}, 0, -1, "an empty cell"},
    };
    for (const Case& c : cases) {
        const GroundInfo* g = getGroundInfo(&c.p, 20);
        EXPECT_EQ(g->attribute, c.attribute) << c.what;
        if (c.attribute >= 0) {
            EXPECT_NEAR(g->height, c.height, 1e-3f) << c.what;
            EXPECT_EQ(g->groundHeight, g->height) << c.what;
            EXPECT_EQ(g->x, c.p.x) << c.what;
        }
    }
    const TlVector onRamp{50, 100, 240};
    const GroundInfo* g = getGroundInfo(&onRamp, 20);
    EXPECT_NEAR(g->normal.y, 0.894427f, 1e-5f);
    EXPECT_NEAR(g->normal.z, -0.447214f, 1e-5f);
}

TEST_F(CollisionImageTest, StepClimb) {
    // Floors stacked over four separate cells, one stack per case.
    struct Case {
        std::vector<float> heights;
        float y;
        float want;
        const char* what;
    } cases[] = {
        {{0, 15}, 5, 15, "climbs from 5 onto 15"},
        {{40, 100}, 10, 40, "all above: the lowest, and 100 is out of reach"},
        {{40, 55, 70}, 10, 70, "climbs 40, 55, 70"},
        {{0, 30}, 5, 0, "30 is more than a step above 5"},
    };
    for (int i = 0; i < 4; ++i) {
        for (float h : cases[i].heights) Floor(1000.0f + 200 * i, 0, 1100.0f + 200 * i, 100, h);
    }
    ASSERT_EQ(Load(), 1);
    for (int i = 0; i < 4; ++i) {
        const TlVector p{1050.0f + 200 * i, cases[i].y, 50};
        const GroundInfo* g = getGroundInfo(&p, 20);
        ASSERT_EQ(g->attribute, 0) << cases[i].what;
        EXPECT_EQ(g->height, cases[i].want) << cases[i].what;
    }
}

TEST_F(CollisionImageTest, KeptListDropsTheFarthest) {
    // Twelve floors 110, 100 .. 0 over one spot: the list of ten keeps the ten nearest the
    // query height (0..90), so the climb from 5 in steps of 20 ends on 90, not 110.
    for (int h = 110; h >= 0; h -= 10) Floor(0, 0, 100, 100, static_cast<float>(h));
    ASSERT_EQ(Load(), 1);
    const TlVector p{50, 5, 50};
    EXPECT_EQ(getGroundInfo(&p, 20)->height, 90.0f);
    EXPECT_EQ(getGroundInfo(&p, 5)->height, 10.0f);
}

TEST_F(CollisionImageTest, RayCastAcrossCells) {
    Floor(0, 0, 400, 100, 0, 9);
    ASSERT_EQ(Load(), 1);
    const TlVector down{50, 100, 50}, dv{0, -200, 0};
    const SegmentHit* h = intersectGround(&down, &dv, 0);
    ASSERT_EQ(h->attribute, 9);
    EXPECT_FLOAT_EQ(h->fraction, 0.5f);
    EXPECT_FLOAT_EQ(h->point.y, 0.0f);
    EXPECT_EQ(h->normal.y, 1.0f);
    // Long and shallow: enters the floor in the third cell along x.
    const TlVector s{50, 10, 50}, v{300, -20, 0};
    h = intersectGround(&s, &v, 0);
    ASSERT_EQ(h->attribute, 9);
    EXPECT_NEAR(h->point.x, 200.0f, 1e-3f);
    // From below (back face) or stopping short: nothing.
    const TlVector up{50, -10, 50}, uv{0, 20, 0};
    EXPECT_EQ(intersectGround(&up, &uv, 0)->attribute, -1);
    const TlVector shortV{0, -50, 0};
    EXPECT_EQ(intersectGround(&down, &shortV, 0)->attribute, -1);
    const TlVector zero{0, 0, 0};
    EXPECT_EQ(intersectGround(&down, &zero, 0)->attribute, -1);
    const TlVector nan{std::nanf(""), 0, 0}, huge{3e38f, -1, 0};
    EXPECT_EQ(intersectGround(&nan, &dv, 0)->attribute, -1);
    EXPECT_EQ(intersectGround(&down, &huge, 0)->attribute, -1);
    EXPECT_EQ(getGroundInfo(&nan, 20)->attribute, -1);
    // An offset radius stops the ray that much before the plane.
    h = intersectGround(&down, &dv, 10);
    EXPECT_FLOAT_EQ(h->fraction, 0.45f);
}

TEST_F(CollisionImageTest, RayCastOntoATriangle) {
    // A triangle leaves its record's first vertex slot empty: its bounds are about the
    // second, far from the origin the empty slot holds.
    writer.AddPolygon({{500, 0, 0}, {500, 0, 100}, {600, 0, 0}}, 7, true);
    ASSERT_EQ(Load(), 1);
    const TlVector down{0, -20, 0};
    struct Case {
        TlVector s;
        int32_t attribute;
        const char* what;
    } cases[] = {
        {{510, 10, 10}, 7, "inside, near the first vertex"},
        {{580, 10, 10}, 7, "inside, near the far corner"},
        {{590, 10, 90}, -1, "beside the long edge"},
    };
    for (const Case& c : cases) {
        const SegmentHit* h = intersectGround(&c.s, &down, 0);
        EXPECT_EQ(h->attribute, c.attribute) << c.what;
        if (c.attribute >= 0) { EXPECT_FLOAT_EQ(h->fraction, 0.5f) << c.what; }
    }
}

TEST_F(CollisionImageTest, SweepReflects) {
    // A wall polygon at x = 200 facing -x: (0,0,100) x (0,100,100) = (-10000, 0, 0).
    writer.AddPolygon({{200, 0, 0}, {200, 0, 100}, {200, 100, 100}, {200, 100, 0}}, 2, false);
    ASSERT_EQ(Load(), 1);
    struct Case {
        float bounce;
        float endX, moveX;
        const char* what;
    } cases[] = {
        {0.0f, 200, 0, "stops on the wall"},
        {1.0f, 150, -100, "bounces back with the wall's restitution 1"},
    };
    for (const Case& c : cases) {
        TlVector p{150, 50, 50}, m{100, 0, 0};
        const SweepResult* r = sweepWalls(&p, &m, c.bounce, 0);
        EXPECT_FLOAT_EQ(p.x, c.endX) << c.what;
        EXPECT_FLOAT_EQ(m.x, c.moveX) << c.what;
        EXPECT_EQ(r->firstAttribute, 2) << c.what;
        EXPECT_FLOAT_EQ(r->firstFraction, 0.5f) << c.what;
        EXPECT_FLOAT_EQ(r->firstPoint.x, 200.0f) << c.what;
        EXPECT_EQ(r->lastAttribute, 2) << c.what;
        EXPECT_FLOAT_EQ(r->lastFraction, 0.5f) << c.what;
        EXPECT_EQ(r->attributeMask, 1 << 2) << c.what;
    }
    TlVector p{10, 50, 50}, m{50, 0, 0};
    const SweepResult* r = sweepWalls(&p, &m, 1, 0);
    EXPECT_EQ(r->firstAttribute, -1);
    EXPECT_EQ(r->lastAttribute, -1);
    EXPECT_EQ(r->lastFraction, 1.0f);
    EXPECT_EQ(r->attributeMask, 0);
    EXPECT_EQ(p.x, 60.0f);
}

TEST_F(CollisionImageTest, PushOutOfWalls) {
    writer.AddSegment(0, 0, 100, 0, 0, 50, false, false, 10); // normal (0, -1)
    writer.AddPost(300, 50, 10, 0, 50, 10);
    writer.AddSegment(0, 500, 100, 500, 20, 50, false, false, 10); // raised: bottom 20
    ASSERT_EQ(Load(), 1);
    struct Case {
        TlVector p;
        float r;
        TlVector want;
        int moved;
        const char* what;
    } cases[] = {
        {{50, 0, -3}, 5, {50, 0, -5}, 1, "front face: out to the radius"},
        {{50, 0, 3}, 5, {50, 0, -5}, 1, "behind the line: through to the front"},
        {{50, 0, -7}, 5, {50, 0, -7}, 0, "out of reach"},
        {{50, 60, -3}, 5, {50, 60, -3}, 0, "above the top"},
        {{50, 0, 497}, 5, {50, 0, 497}, 0, "below a raised wall's bottom - radius"},
        {{50, 16, 497}, 5, {50, 16, 495}, 1, "within the radius of its bottom"},
        {{105, 0, -1}, 5, {105, 0, -1}, 0, "past the end: no corner there"},
        {{305, 0, 50}, 5, {315, 0, 50}, 1, "post: out along centre to point"},
        {{300, 0, 50}, 5, {315, 0, 50}, 1, "post centre: out along +x"},
        {{5000, 0, 5000}, 5, {5000, 0, 5000}, 0, "outside the grid"},
    };
    for (const Case& c : cases) {
        TlVector p = c.p;
        EXPECT_EQ(pushOutOfWalls(&p, c.r), c.moved) << c.what;
        EXPECT_NEAR(p.x, c.want.x, 1e-4f) << c.what;
        EXPECT_NEAR(p.z, c.want.z, 1e-4f) << c.what;
    }
    // Beside the start point: pushed radially until 5 from it.
    TlVector p{-3, 0, -1};
    EXPECT_EQ(pushOutOfWalls(&p, 5), 1);
    EXPECT_NEAR(std::hypot(p.x, p.z), 5.0f, 1e-4f);
    EXPECT_LT(p.x, -3.0f);
}

TEST(PointInPolygonTest, EdgesCornersAndParity) {
    const float square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float ell[] = {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20};
    struct Case {
        const float* poly;
        int n;
        TlVector p;
        int want;
        const char* what;
    } cases[] = {
        {square, 4, {5, 0, 5}, 1, "inside"},
        {square, 4, {15, 0, 5}, 0, "right of it"},
        {square, 4, {-5, 0, 5}, 0, "left of it"},
        {square, 4, {10, 0, 5}, 1, "on the right edge"},
        {square, 4, {5, 0, 10}, 1, "on the top edge"},
        {square, 4, {0, 0, 0}, 1, "on a corner"},
        {square, 4, {-5, 0, 0}, 0, "level with a corner, outside"},
        {square, 4, {-5, 0, 10}, 0, "level with the top edge, outside"},
        {ell, 6, {15, 0, 15}, 0, "in the notch"},
        {ell, 6, {5, 0, 15}, 1, "in the upright"},
        {ell, 6, {-1, 0, 10}, 0, "level with the inner corner"},
        {ell, 6, {15, 0, 10}, 1, "on the inner edge"},
    };
    for (const Case& c : cases) EXPECT_EQ(pointInPolygon(&c.p, c.poly, c.n), c.want) << c.what;
}

TEST(AreaTest, SearchOutwardsWithWrap) {
    // Area i covers x in [100 i, 100 i + 100], z in [0, 100], wound like the ground.
    std::vector<float> arcade, original;
    for (int i = 0; i < kOriginalAreaCount; ++i) {
        const float x0 = 100.0f * i, x1 = x0 + 100;
        original.insert(original.end(), {x0, 0, x0, 100, x1, 100, x1, 0});
    }
    arcade.assign(original.begin(), original.begin() + 8 * kArcadeAreaCount);
    AreaQuadsArcade = arcade.data();
    AreaQuadsOriginal = original.data();
    struct Case {
        float x;
        int32_t previous, want;
        const char* what;
    } cases[] = {
        {250, 0, 2, "a few areas on"},        {250, 2, 2, "the previous area"},
        {2450, 0, 24, "behind, by wrapping"}, {2450, -7, 24, "previous out of range: from 0"},
        {50, 24, 0, "successor wraps to 0"},  {9000, 0, -1, "in no area"},
    };
    for (const Case& c : cases) {
        const TlVector p{c.x, 0, 50};
        EXPECT_EQ(findAreaArcade(&p, c.previous), c.want) << c.what;
    }
    const TlVector far{9550, 0, 50};
    EXPECT_EQ(findAreaOriginal(&far, 0), 95);
    const TlVector mid{4850, 0, 50};
    EXPECT_EQ(findAreaOriginal(&mid, 0), 48);
    AreaQuadsArcade = nullptr;
    AreaQuadsOriginal = nullptr;
    EXPECT_EQ(findAreaArcade(&far, 0), -1);
}

TEST_F(CollisionImageTest, CourseKinds) {
    Floor(0, 0, 100, 100, 0);
    // Kind -1, unknown kinds and arena games without their headers are refused: nothing is
    // built and every query finds nothing.
    for (int kind : {-1, 3}) {
        EXPECT_EQ(Load(kind), 0) << kind;
        const TlVector p{50, 5, 50};
        EXPECT_EQ(getGroundInfo(&p, 20)->attribute, -1) << kind;
    }
    mini_game_number = 0; // headers 4 and 18: not in the program tables here
    EXPECT_EQ(Load(COURSE_ARENA), 0);
    mini_game_number = 15;
    EXPECT_EQ(Load(COURSE_ARENA), 0);
    mini_game_number = 0;
    EXPECT_EQ(Load(COURSE_ARCADE), 1);
}

TEST_F(CollisionImageTest, ArenaMiniGameSeven) {
    // Mini-game 7 reads polygon header 0 and wall header 14 at 0x0CB47D38 / 0x0CC8A8C8.
    const CollisionGridHeader saved0 = ArenaGridHeaders[0], saved = ArenaGridHeaders[14];
    ArenaGridHeaders[0] = {-20, -20, 20, 19, 41, 40, 1640, 200.0f};
    ArenaGridHeaders[14] = {-10, -10, 9, 9, 20, 20, 400, 200.0f};
    zvtools::CollisionImageWriter arena;
    arena.SetPolygonGrid(0x0CB47D38u, {-20, -20, 20, 19, 41, 40, 1640, 200.0f});
    arena.SetWallGrid(0x0CC8A8C8u, {-10, -10, 9, 9, 20, 20, 400, 200.0f});
    arena.AddPolygon({{-100, 7, -100}, {-100, 7, 100}, {100, 7, 100}, {100, 7, -100}}, 15, true);
    arena.AddSegment(-100, 50, 100, 50, 0, 40, false, false, 10);
    writer = arena;
    mini_game_number = 7;
    ASSERT_EQ(Load(COURSE_ARENA), 1);
    const TlVector p{10, 20, 10};
    EXPECT_EQ(getGroundInfo(&p, 20)->attribute, 15);
    EXPECT_EQ(g_GroundInfo.height, 7.0f);
    TlVector w{0, 10, 53};
    // Normal (0, -1): z = 53 is behind the line, so the circle goes through to z = 45.
    EXPECT_EQ(pushOutOfWalls(&w, 5), 1);
    EXPECT_FLOAT_EQ(w.z, 45.0f);
    mini_game_number = 0;
    ArenaGridHeaders[0] = saved0;
    ArenaGridHeaders[14] = saved;
}

TEST_F(CollisionImageTest, ArenaGridOfVerySmallCellsCastsNoRay) {
    // The mini-games' table only asks a cell size above 0: at 1e-30 an ordinary position is
    // a cell number no integer holds, so a ray cast over such a grid crosses no cell.
    const CollisionGridHeader saved0 = ArenaGridHeaders[0], saved = ArenaGridHeaders[14];
    const zvtools::ColGridHeader tiny = {-2, -2, 1, 1, 4, 4, 16, 1e-30f};
    ArenaGridHeaders[0] = {-2, -2, 1, 1, 4, 4, 16, 1e-30f};
    ArenaGridHeaders[14] = {-2, -2, 1, 1, 4, 4, 16, 1e-30f};
    zvtools::CollisionImageWriter arena;
    arena.SetPolygonGrid(0x0CB47D38u, tiny);
    arena.SetWallGrid(0x0CC8A8C8u, tiny);
    arena.AddPolygon({{-1e-30f, 0, -1e-30f}, {-1e-30f, 0, 1e-30f}, {1e-30f, 0, 1e-30f}, {1e-30f, 0, -1e-30f}}, 3, true);
    writer = arena;
    mini_game_number = 7;
    ASSERT_EQ(Load(COURSE_ARENA), 1);
    const TlVector s{10, 20, 10}, v{30, -50, -20};
    EXPECT_EQ(intersectGround(&s, &v, 1.5f)->attribute, -1);
    TlVector moving = s, movement = {25, 0, 5};
    EXPECT_EQ(sweepWalls(&moving, &movement, 0.5f, 2.0f)->firstAttribute, -1);
    EXPECT_EQ(moving.x, 35.0f);
    mini_game_number = 0;
    ArenaGridHeaders[0] = saved0;
    ArenaGridHeaders[14] = saved;
}

TEST_F(CollisionImageTest, DamagedImagesGiveNoGround) {
    const uint32_t poly = Floor(0, 0, 100, 100, 0);
    writer.AddSegment(0, 0, 100, 0, 0, 50, false, false, 10);
    ASSERT_EQ(Load(), 1);
    const uint32_t cellSlot = kArcadePolyCells + 4 * (157 + 322 * 142);
    // Build lays the records out the same way every time, so the cell stays where it is.
    const uint32_t cell = LoadLE32(At(cellSlot));
    const TlVector p{50, 5, 50};
    struct Damage {
        uint32_t address;
        uint32_t value;
        bool word16;
        const char* what;
    } damages[] = {
        {cellSlot, 0x0D30AFF8u, false, "cell address at the very end of memory"},
        {cellSlot, 0x12345678u, false, "cell address outside memory"},
        {cellSlot, kCollisionImageAddress + 0x3FFFF0u, false, "cell address past the image"},
        {cell + 8, 0xFFFF, true, "a negative polygon count"},
        {cell + 10, 5, true, "more ground polygons than polygons"},
        {cell + 12, 0x0D30AFF0u, false, "polygon straddling the end of memory"},
        {cell + 12, 0xDEADBEEFu, false, "polygon address outside memory"},
    };
    for (const Damage& d : damages) {
        Load();
        uint8_t* at = At(d.address);
        if (d.word16) {
            at[0] = static_cast<uint8_t>(d.value);
            at[1] = static_cast<uint8_t>(d.value >> 8);
        } else {
            StoreLE32(at, d.value);
        }
        course_kind = COURSE_ARCADE;
        initCourseCollision();
        EXPECT_EQ(getGroundInfo(&p, 20)->attribute, -1) << d.what;
        const TlVector s{50, 100, 50}, v{0, -200, 0};
        EXPECT_EQ(intersectGround(&s, &v, 0)->attribute, -1) << d.what;
    }
    // A cell table whose end lies past the image: the whole grid is refused.
    Load();
    CollisionImageBytes = kArcadePolyCells - kCollisionImageAddress + 16;
    initCourseCollision();
    EXPECT_EQ(getGroundInfo(&p, 20)->attribute, -1);
    // A wall cell with a negative segment count reads none.
    Load();
    const uint32_t wallCell = LoadLE32(At(kArcadeWallCells + 4 * (157 + 322 * 141))); // the cell of z = -3
    At(wallCell)[0] = 0xFF;
    At(wallCell)[1] = 0xFF;
    initCourseCollision();
    TlVector w{50, 0, -3};
    EXPECT_EQ(pushOutOfWalls(&w, 5), 0);
    (void)poly;
}

TEST(SurfaceTableTest, NamesAndRestitution) {
    EXPECT_STREQ(kSurfaceAttributes[0].name, "#road");
    EXPECT_STREQ(kSurfaceAttributes[13].name, "#slope");
    EXPECT_STREQ(kSurfaceAttributes[21].name, "#sub_road");
    for (int i = 0; i < kSurfaceAttributeCount; ++i) {
        EXPECT_EQ(kSurfaceAttributes[i].restitution, (i == 2 || i == 6) ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(kOriginalWallGrid.count, 40110);
    EXPECT_EQ(kArenaWallHeaderIndex[14], 23);
    EXPECT_EQ(kArenaPolygonCells[11], 0x0CB47D38u);
}

} // namespace
