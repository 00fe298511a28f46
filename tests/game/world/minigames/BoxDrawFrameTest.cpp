// The mini-games' 3D drawing on real Mesa with the kit's own models and table file: mini-game
// 2's targets tinted by their number where the camera looks, the hit model after a hit and
// nothing once the target is gone; mini-game 8's figures far (turned to the camera) and near
// and walking to their stand points; mini-game 10's figures beside the last goal, the third
// only while the goal figure is up. Each picture is read back and judged by its colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/hostlink/GameHostWords.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/RaceWork.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/city/CommonImages.h"

namespace {

// Where the kit places mini-game 2's targets 2 (red), 3 (blue), 4 (yellow) and 0 (white).
const TlVector kTarget0 = {-32.0f, 12.0f, 488.0f};
const TlVector kTarget2 = {241.0f, 12.0f, -378.0f};
const TlVector kTarget3 = {-448.0f, 12.0f, 159.0f};
const TlVector kTarget4 = {375.0f, 12.0f, -132.0f};

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t p) { return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)}; }
bool IsBackground(uint32_t p) { return p == 0x40404000u; }

class BoxDrawFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartFrame(true);
        if (HasFatalFailure()) return;
        tlInitDrawBuffers(nullptr, 0, 0);
        FrameBufferWidth = FrameBufferHeight = kSize;
        // The kit's common model image with the arena's models where it appended them, and
        // the arena table naming them.
        zvkit::Bytes models, motions;
        std::vector<uint32_t> list;
        std::string error;
        ASSERT_TRUE(zvkit::city::BuildCommonImages(&models, &motions, &list, &error, {zvkit::ArenaAppend(&appended)}))
            << error;
        std::memcpy(tlToHostAddress(zvkit::city::kCommonModelAddress), models.data(), models.size());
        ASSERT_TRUE(setArenaTables(zvkit::BuildArenaTables(appended)));

        reset_event_heap();
        initCollisionBodies(0);
        g_CarWork = CarWork{};
        g_CarWork.position = {0.0f, 0.0f, -3000.0f};
        g_RaceWork = RaceWork{};
        g_RaceWork.gameClock = 3000;
        g_BoxRun = BoxRunState{};
        g_BoxRun.blinkFrames = 999;
        play_mode = 2;
        course_kind = COURSE_ARENA;
        game_mode = GAME_MODE_IN_GAME;
        tlSetColor(1.0f, 1.0f, 1.0f);
        tlSetLightIntensity(1.0f);
        tlSetLightDirectionXYZ(0.0f, -0.6f, 0.8f);
    }
    void TearDown() override {
        kill_all_events();
        reset_event_heap();
        clearArenaTables();
        play_mode = 0;
        course_kind = COURSE_ARCADE;
        mini_game_number = 0;
        game_mode = GAME_MODE_TITLE;
        FrameBufferWidth = FrameBufferHeight = 0;
        MesaFrameFixture::TearDown();
    }

    // One frame seen from eye toward target: what draw queues, flushed and read back.
    template <typename Draw>
    void Frame(const TlVector& eye, const TlVector& target, Draw draw) {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
        g_CameraWork.outEye = eye;
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        tlSetPerspective(7464, 1.0f, 3.0f, 15000.0f);
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        TlVector e = eye;
        tlLookAt(&e, &target, 0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlUpdateModelView();
        draw();
        queued = tlGetModelCount();
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
    }
    void EventFrame(const TlVector& eye, const TlVector& target) {
        Frame(eye, target, [] { exec_events(); });
    }
    // Pixels that are not background, and those of a dominant colour.
    int Count(bool (*match)(uint32_t)) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) n += match(ScreenPixel(x, y)) ? 1 : 0;
        return n;
    }
    struct Box {
        int count = 0, left = kSize, right = -1, top = kSize, bottom = -1;
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
    };
    // The bounds of the pixels of a colour.
    Box Extent(bool (*match)(uint32_t)) const {
        Box b;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (match(ScreenPixel(x, y))) {
                    ++b.count;
                    b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    static TlVector Eye(const TlVector& at, float dx, float dy, float dz) { return {at.x + dx, at.y + dy, at.z + dz}; }
    // The target's body in the collision pool, found by its place.
    static CollisionObject* TargetBody(const TlVector& at) {
        for (CollisionBody* s = CollisionLists[17].head; s != nullptr; s = s->next) {
            const TlVector& p = s->owner->position;
            if (std::abs(p.x - at.x) < 1.0f && std::abs(p.z - at.z) < 1.0f) return s->owner;
        }
        return nullptr;
    }

    std::vector<uint32_t> appended;
    int queued = 0;
};

bool Drawn(uint32_t p) { return !IsBackground(p); }
bool Reddish(uint32_t p) {
    const Rgb c = Split(p);
    return c.r > 60 && c.g < 20 && c.b < 20;
}
bool Bluish(uint32_t p) {
    const Rgb c = Split(p);
    return c.b > 60 && c.r < 20 && c.g < 20;
}
bool Yellowish(uint32_t p) {
    const Rgb c = Split(p);
    return c.r > 60 && c.g > 60 && c.b < 20;
}
bool Greyish(uint32_t p) {
    const Rgb c = Split(p);
    return c.r > 0x80 && std::abs(c.r - c.g) < 8 && std::abs(c.r - c.b) < 8;
}

TEST_F(BoxDrawFrameTest, TargetsStandTintedByTheirNumberWhereTheCameraSeesThem) {
    mini_game_number = 2;
    spawnBoxTargets();
    const struct {
        const char* name;
        TlVector at;
        bool (*colour)(uint32_t);
        uint32_t centre; // the tint at alpha 0.8 over the grey backdrop: 0xD9 or 0x0D a channel
    } cases[] = {{"target 2, red", kTarget2, Reddish, 0xD90D0D00u},
                 {"target 3, blue", kTarget3, Bluish, 0x0D0DD900u},
                 {"target 4, yellow", kTarget4, Yellowish, 0xD9D90D00u},
                 {"target 0, white", kTarget0, Greyish, 0xD9D9D900u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 60 in front, looking at the middle of the standing target (12 units tall at 2.4).
        const TlVector look = Eye(c.at, 0.0f, 6.0f, 0.0f);
        EventFrame(Eye(c.at, 0.0f, 10.0f, -60.0f), look);
        if (HasFatalFailure()) return;
        EXPECT_EQ(queued, kBoxTargetCount) << "every standing target is queued (the flush culls)";
        EXPECT_TRUE(gfxtest::Near(ScreenPixel(32, 32), c.centre, 3)) << std::hex << ScreenPixel(32, 32);
        const int pixels = Count(c.colour);
        EXPECT_GT(pixels, 40);
        EXPECT_LT(pixels, 600) << "a target, not the screen";
        EXPECT_TRUE(IsBackground(ScreenPixel(4, 32))) << "nothing beside it";
    }
    // Looking away from every target: nothing drawn.
    EventFrame({0.0f, 2000.0f, 0.0f}, {0.0f, 4000.0f, 10.0f});
    EXPECT_EQ(Count(Drawn), 0);
}

TEST_F(BoxDrawFrameTest, AHitTargetTurnsToItsHitModelAndIsGoneOnItsTwentiethFrame) {
    mini_game_number = 2;
    spawnBoxTargets();
    const TlVector eye = Eye(kTarget2, 0.0f, 10.0f, -60.0f), look = Eye(kTarget2, 0.0f, 6.0f, 0.0f);
    EventFrame(eye, look);
    const Box standing = Extent(Reddish);
    ASSERT_GT(standing.count, 40);
    EXPECT_GT(standing.Height(), standing.Width()) << "standing: taller than wide";

    CollisionObject* body = TargetBody(kTarget2);
    ASSERT_NE(body, nullptr);
    body->contactMask = 1u; // the taxi touched it
    EventFrame(eye, look);
    EXPECT_EQ(g_BoxTargetsLeft, kBoxTargetCount - 1);
    const Box hit = Extent(Reddish);
    ASSERT_GT(hit.count, 40) << "still its number's colour";
    EXPECT_GT(hit.Width(), hit.Height()) << "the hit model lies flat";
    EXPECT_GT(hit.Width(), standing.Width());
    for (int frame = 2; frame < 20; ++frame) {
        EventFrame(eye, look);
        EXPECT_GT(Count(Reddish), 10) << "frame " << frame << " after the hit";
        EXPECT_EQ(queued, kBoxTargetCount);
    }
    EventFrame(eye, look);
    EXPECT_EQ(Count(Reddish), 0) << "the twentieth frame releases the target";
    EXPECT_EQ(queued, kBoxTargetCount - 1);
    EXPECT_EQ(TargetBody(kTarget2), nullptr) << "its body is released";
    EventFrame(eye, look);
    EXPECT_EQ(Count(Reddish), 0);
    EXPECT_EQ(g_BoxTargetsLeft, kBoxTargetCount - 1) << "counted once";
}

TEST_F(BoxDrawFrameTest, TargetsAreNotDrawnWithoutTheTable) {
    clearArenaTables();
    mini_game_number = 2;
    spawnBoxTargets();
    EventFrame(Eye(kTarget2, 0.0f, 10.0f, -60.0f), Eye(kTarget2, 0.0f, 6.0f, 0.0f));
    EXPECT_EQ(Count(Drawn), 0);
    // Judged all the same: the last target down wins the game.
    for (CollisionBody* s = CollisionLists[17].head; s != nullptr; s = s->next) s->owner->contactMask = 1u;
    exec_events();
    EXPECT_EQ(g_BoxTargetsLeft, 0);
    drawBoxTargetHud();
    EXPECT_EQ(g_BoxRun.success, 1);
}

bool FirstSetGreen(uint32_t p) { return gfxtest::Near(p, 0x30C03000u, 2); }
bool SecondSetBlue(uint32_t p) { return gfxtest::Near(p, 0x3060E000u, 2); }
bool GoalOrange(uint32_t p) { return gfxtest::Near(p, 0xE0802000u, 2); }
bool GoalYellow(uint32_t p) { return gfxtest::Near(p, 0xE0E02000u, 2); }
bool GoalPink(uint32_t p) { return gfxtest::Near(p, 0xE0208000u, 2); }

TEST_F(BoxDrawFrameTest, FiguresFarAreTurnedToTheCameraNearStandAtTheirHeading) {
    // A card for the first set (upright in x and y, facing +z), so that which way it is
    // turned shows: seen edge-on it covers no pixel.
    constexpr uint32_t kCard = 0x0C5DF000u;
    zvkit::ModelWriter card;
    card.AddQuad({-6.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}, {6.0f, 16.0f, 0.0f}, {-6.0f, 16.0f, 0.0f}, 0x30C030u);
    card.AddQuad({-6.0f, 0.0f, 0.0f}, {-6.0f, 16.0f, 0.0f}, {6.0f, 16.0f, 0.0f}, {6.0f, 0.0f, 0.0f}, 0x30C030u);
    const zvkit::Bytes bytes = card.Build();
    std::memcpy(tlToHostAddress(kCard), bytes.data(), bytes.size());
    std::vector<uint32_t> rows = appended;
    rows[2] = kCard;
    ASSERT_TRUE(setArenaTables(zvkit::BuildArenaTables(rows)));

    mini_game_number = 8;
    spawnBoxMarkers();
    const TlVector at = {600.0f, 0.0f, 600.0f};
    const TlVector look = Eye(at, 0.0f, 8.0f, 0.0f);
    const TlVector fromSide = Eye(at, 60.0f, 8.0f, 0.0f), fromFront = Eye(at, 0.0f, 8.0f, -60.0f);
    EventFrame(fromFront, look);
    EXPECT_EQ(Count(FirstSetGreen), 0) << "not placed yet: not drawn";
    EXPECT_EQ(queued, 0);

    placeBoxMarker(2, 0, &at);
    EXPECT_NE(g_BoxRun.markerMask[0] & (1u << 8), 0u);
    g_CarWork.position = {0.0f, 0.0f, -3000.0f}; // far
    for (const TlVector& eye : {fromSide, fromFront, Eye(at, -42.0f, 8.0f, 42.0f)}) {
        EventFrame(eye, look);
        EXPECT_GT(Count(FirstSetGreen), 100) << "far, the card faces the camera from " << eye.x << " " << eye.z;
    }
    g_CarWork.position = {at.x, 0.0f, at.z - 400.0f}; // near: it stands at its heading
    EventFrame(fromSide, look);
    EXPECT_LT(Count(FirstSetGreen), 20) << "near, the card stands at its heading: edge-on from the side";
    EventFrame(fromFront, look);
    EXPECT_GT(Count(FirstSetGreen), 100);
}

TEST_F(BoxDrawFrameTest, AWalkingFigureReachesItsStandPoint) {
    mini_game_number = 8;
    spawnBoxMarkers();
    const TlVector stand = {1426.6f, 0.0f, -463.5f}; // stand point 1
    const TlVector from = {stand.x + 40.0f, 0.0f, stand.z};
    g_CarWork.position = {stand.x, 0.0f, stand.z - 100.0f};
    placeBoxMarker(1, 1, &from);
    const TlVector eye = Eye(stand, 0.0f, 8.0f, -60.0f), look = Eye(stand, 0.0f, 8.0f, 0.0f);
    EventFrame(eye, look);
    EXPECT_EQ(Count(SecondSetBlue), 0) << "still 40 to the side, out of view";
    // 0.625 a frame: it comes into view, closes on the middle of the picture frame by frame
    // and stops within 3 of its stand point after 59 frames.
    std::vector<int> offsets;
    for (int frame = 1; frame <= 90; ++frame) {
        EventFrame(eye, look);
        const Box b = Extent(SecondSetBlue);
        offsets.push_back(b.count > 0 ? std::abs(b.left + b.right - (kSize - 1)) : 999);
    }
    EXPECT_EQ(offsets[10], 999) << "not in view after 10 frames";
    EXPECT_LT(offsets[40], 999) << "in view after 40";
    for (int f = 41; f < 58; ++f) EXPECT_LE(offsets[size_t(f)], offsets[size_t(f) - 1]) << "frame " << f + 1;
    EXPECT_GT(offsets[45], offsets[75]) << "still walking at frame 46";
    EXPECT_LE(offsets[75], 10) << "it stands at its stand point (within 3 units: about 4 pixels)";
    EXPECT_EQ(offsets[89], offsets[75]) << "and stays there";
}

TEST_F(BoxDrawFrameTest, GoalFiguresStandBesideTheLastGoalTheThirdOnlyWhileRaised) {
    mini_game_number = 10;
    g_CarWork.position = {1320.0f, 0.0f, 8500.0f};
    const TlVector eye = {1322.0f, 20.0f, 8655.0f}, look = {1322.0f, 8.0f, 8715.0f};
    Frame(eye, look, [] { drawBoxGoalFigures(); });
    EXPECT_GT(Count(GoalOrange), 30);
    EXPECT_GT(Count(GoalYellow), 30);
    EXPECT_EQ(Count(GoalPink), 0) << "the goal figure is not up";

    setGoalFigure();
    EXPECT_NE(getBoxOverlayFlags() & kBoxGoalFigure, 0u);
    Frame(eye, look, [] { drawBoxGoalFigures(); });
    EXPECT_GT(Count(GoalOrange), 30);
    EXPECT_GT(Count(GoalYellow), 30);
    EXPECT_GT(Count(GoalPink), 30) << "raised: the third figure stands by them";

    // Elsewhere in the arena nothing of them is drawn.
    Frame({0.0f, 30.0f, -100.0f}, {0.0f, 8.0f, 0.0f}, [] { drawBoxGoalFigures(); });
    EXPECT_EQ(Count(Drawn), 0);
}

} // namespace
