// The city life drawn from the kit's tables on real Mesa and read back: roadside objects
// of a few kinds standing on a floor, a big crate knocked into its planks, a small fish and
// the posed sea creature, each in its table's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/world/CollisionFixture.h"
#include "tests/game/world/citylife/CityLifeKit.h"
#include "tests/support/HeadlessGL.h"

namespace {

// Draws city life objects into a 64 by 64 Mesa frame and checks the pixels read back against the
// kit's colours. SetUp loads a floor, opens the renderer, installs the tables and clears the event
// heap, collision bodies and sound queues. A test then places its object in the image or in the
// global slots, aims the camera with Look, and passes Frame a step that draws. Roadside objects
// are drawn by exec_events, so they must be initialised and activated first, while the fish and
// the sea creature are drawn by their own update calls. Much of this state is global and outlives
// a test unless it is reset.
constexpr int kSize = 64;
constexpr uint32_t kBackground = 0xFF202020u; // ARGB clear colour

class CityLifeFrameTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        Floor(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f, 0);
        ASSERT_EQ(Load(), 1);
        TevraManager* manager = nullptr;
        ASSERT_NO_FATAL_FAILURE(gfxtest::OpenMesaRender(gl, kSize, kSize, true, manager, render));
        tlInitMatrix(nullptr, 0);
        tlSetModelClipping(0);
        // Unlit: a model shows its material colour.
        tlSetColor(1.0f, 1.0f, 1.0f);
        tlSetLightIntensity(0.0f);
        ASSERT_GL_OK();
        ASSERT_FALSE(lifetest::Kit().tables.empty()) << lifetest::Kit().error;
        lifetest::PlaceImages();
        ASSERT_TRUE(setCityLifeTables(lifetest::Kit().tables));
        reset_event_heap();
        initCollisionBodies(0);
        // Zeroing also puts the car at the origin, the same place WriteObject uses for its group.
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        initSERequests();
    }
    void TearDown() override {
        reset_event_heap();
        clearCityLifeTables();
        game_mode = GAME_MODE_TITLE;
        tlShutdownLibrary();
        EXPECT_GL_OK();
        CollisionImageTest::TearDown();
    }
    static void Look(const TlVector& eye, const TlVector& target) {
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        // With 0x10000 as a full turn, 0x1C00 is 7168 / 65536 * 360 = 39.4 degrees.
        tlSetPerspectiveHFov(TlAngle(0x1C00), 1.0f, 1.0f, 5000.0f); // about 40 degrees
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        TlVector e = eye;
        // Eye and target must not lie on one vertical line, or the view has no defined up
        // direction. The sea creature test looks down from above and so shifts its target by 0.01
        // in z.
        tlLookAt(&e, &target, 0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlUpdateModelView();
    }
    // One frame around whatever `step` draws.
    template <typename Step>
    void Frame(Step step) {
        render->BeginFrame();
        render->GetDevice()->Clear(3, kBackground, 1.0f, 0);
        step();
        tlFlush();
        render->EndFrame();
        // A fatal assertion leaves only this function, so a GL error here marks the test failed
        // but the caller's loop goes on.
        ASSERT_GL_OK();
    }
    // Pixels read back carry alpha in the low byte; masking it leaves a value that compares with
    // an RGB colour shifted left by 8.
    uint32_t Centre() const { return gl.PixelAt(kSize / 2, kSize / 2) & 0xFFFFFF00u; }
    // Takes the colour as 0xRRGGBB and shifts it to the pixel layout, so 0x6070A0 is compared as
    // 0x6070A000.
    int CountNear(uint32_t rgb, int tolerance) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) n += gfxtest::Near(gl.PixelAt(x, y), rgb << 8, tolerance) ? 1 : 0;
        return n;
    }
    // One object of a kind in group 0 at the origin, standing on the floor.
    static void WriteObject(int kind, int variant) {
        auto put32 = [](uint32_t a, uint32_t v) { zv::emu::StoreLE32(At(a), v); };
        auto putF = [&](uint32_t a, float f) {
            uint32_t b;
            std::memcpy(&b, &f, 4);
            put32(a, b);
        };
        // The group record sits at the start of the image and points, at offset 20, to its object
        // record 0x800 bytes further on.
        const uint32_t group = kRoadsideImageAddress, object = kRoadsideImageAddress + 0x800;
        // Clearing the whole image first leaves no groups or objects from an earlier call, so the
        // single object written below is the only one.
        std::memset(At(group), 0, kRoadsideImageBytes);
        putF(group, 0.0f), putF(group + 4, 0.0f), putF(group + 8, 0.0f);
        At(group + 16)[0] = 1;
        put32(group + 20, object);
        // The object is raised by the hy of its kind, which stands it on the floor at height 0;
        // the tests aim the camera at the same height.
        putF(object, 0.0f), putF(object + 4, zvkit::kRoadsideLooks[kind].hy), putF(object + 8, 0.0f);
        At(object + 16)[0] = uint8_t(kind);
        At(object + 18)[0] = uint8_t(variant);
        // Comes after the bytes are written, because the colour test puts a new kind at the same
        // addresses on each pass.
        requestRoadsideRebuild();
    }

    zvt::HeadlessGL gl;
    TevraRenderImpl* render = nullptr;
};

TEST_F(CityLifeFrameTest, RoadsideKindsDrawnInTheirColours) {
    const int kinds[] = {0, 12, 14, 16};
    for (int kind : kinds) {
        SCOPED_TRACE(zvkit::kRoadsideLooks[kind].name);
        // Events and bodies of the previous kind are dropped first, or they could still be drawn
        // or collided with in this pass.
        reset_event_heap();
        initCollisionBodies(0);
        WriteObject(kind, 0);
        initRoadsideObjects();
        activateRoadsideObjects();
        const float hy = zvkit::kRoadsideLooks[kind].hy;
        Look({0.0f, hy, 25.0f}, {0.0f, hy, 0.0f});
        for (int f = 0; f < 3; ++f) Frame([] { exec_events(); });
        // Checked before the colour, so an object that never became live is not reported as one
        // drawn wrongly.
        ASSERT_GE(RoadsideGroups[0].live[0].state, 0);
        const uint32_t want = zvkit::kRoadsideLooks[kind].colour << 8;
        EXPECT_TRUE(gfxtest::Near(Centre(), want, 8)) << std::hex << Centre() << " want " << want;
        // The shift pushes the ARGB alpha out of the 32 bits: 0xFF202020 becomes 0x20202000.
        EXPECT_TRUE(gfxtest::Near(gl.PixelAt(1, 1), kBackground << 8, 4)); // the rest is background
    }
}

TEST_F(CityLifeFrameTest, BigCrateKnockedIntoItsPlanks) {
    WriteObject(16, 0);
    initRoadsideObjects();
    activateRoadsideObjects();
    Look({0.0f, 4.0f, 40.0f}, {0.0f, 4.0f, 0.0f});
    for (int f = 0; f < 2; ++f) Frame([] { exec_events(); });
    const uint32_t crate = zvkit::kRoadsideLooks[16].colour, plank = 0xA87848u;
    EXPECT_GT(CountNear(crate, 6), 20);
    EXPECT_EQ(CountNear(plank, 6), 0);
    RoadsideObject& o = RoadsideGroups[0].live[0];
    // The hit is written straight into the body, as contact, impulse and velocity, so no car has
    // to be driven into the crate; the next frames' events act on it.
    o.body.contactMask = 1u;
    o.body.impactImpulse = 1.0f;
    o.body.velocity = {0.0f, 3.0f, 5.0f};
    for (int f = 0; f < 2; ++f) Frame([] { exec_events(); });
    EXPECT_EQ(o.state, kRoadsideBroken);
    // The sound is at index 0 because SetUp emptied the ring and nothing flushes it here. It is
    // queued at all only because the mode is in game with no replay.
    EXPECT_EQ(g_SEQueues[1].ids[0], 786601);
    EXPECT_EQ(CountNear(crate, 6), 0);
    EXPECT_GT(CountNear(plank, 6), 20);
}

TEST_F(CityLifeFrameTest, FishDrawnSideOn) {
    std::memset(SmallFishSlots, 0, sizeof SmallFishSlots);
    // Every slot taken, so no fish spawns into the frame; the others swim far behind.
    for (SmallFish& f : SmallFishSlots) f = SmallFish{{0.0f, 3.0f, 5000.0f}, 0, 0, 0.0f, FishModels[1], 0, 0};
    // Replaces one filler with the fish under test, 4 units in front of the eye. The fillers at z
    // 5000 are behind the camera, which looks from z 4 towards 0. The angle 0x4000 is a quarter
    // turn.
    SmallFishSlots[0] = SmallFish{{0.0f, 3.0f, 0.0f}, 0x4000, 0x4000, 0.0f, FishModels[6], 0, 0};
    Look({0.0f, 3.0f, 4.0f}, {0.0f, 3.0f, 0.0f});
    // Look sets only the drawing matrices, so the game's own camera record is given the same view.
    g_CameraWork.outEye = {0.0f, 3.0f, 4.0f};
    g_CameraWork.outTarget = {0.0f, 3.0f, 0.0f};
    Frame([] { updateUnderwaterObjects(nullptr, 1000.0f); });
    EXPECT_TRUE(gfxtest::Near(Centre(), 0xF0F0F000u, 8)) << std::hex << Centre();
    // The slots are global and TearDown does not clear them, so the fish are removed here.
    std::memset(SmallFishSlots, 0, sizeof SmallFishSlots);
}

TEST_F(CityLifeFrameTest, SeaCreaturePosedAndDrawn) {
    ASSERT_NE(SeaCreatureModel, 0u);
    resetSeaCreature();
    // A copy taken after the reset, so car and camera stay placed around the starting point even
    // if the creature moves.
    const TlVector at = g_SeaCreature.position;
    g_CarWork.position = {at.x, -1300.0f, at.z - 300.0f}; // under water, straight ahead of it
    // From above: its back.
    Look({at.x, at.y + 120.0f, at.z - 20.0f}, {at.x, at.y, at.z - 20.0f + 0.01f});
    Frame([] { updateSeaCreature(); });
    EXPECT_TRUE(gfxtest::Near(Centre(), 0x6070A000u, 8)) << std::hex << Centre();
    // The joints swing the tail away from its rest pose as the pose time runs.
    for (int f = 0; f < 40; ++f) Frame([] { updateSeaCreature(); });
    float moved = 0.0f;
    // Takes the largest sideways shift from the rest pose among vertices 61 and up; one vertex
    // moved by more than 0.5 is enough to pass.
    for (int v = 61; v < kCreatureVertices; ++v)
        moved = std::max(moved, std::fabs(SeaCreatureVertices[v].x - SeaCreatureRestVertices[v].x));
    EXPECT_GT(moved, 0.5f);
    // The posed body must still cover more than 40 of the 4096 pixels, which catches a pose that
    // moves vertices but spoils the drawing.
    EXPECT_GT(CountNear(0x6070A0u, 8), 40);
}

} // namespace
