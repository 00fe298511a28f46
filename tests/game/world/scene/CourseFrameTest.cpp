// One race frame of a tiny Arcade course on real Mesa: the sky, the ground and a building
// drawn as streamed course areas by the course drawing, a box standing in for the taxi with
// its shadow volume, the chase camera's view and the fog words handed to the renderer; the
// picture is read back and compared by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlFog.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CarWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/scene/SceneTables.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"
#include "tests/game/world/scene/ShadowMeshFixture.h"

namespace {

constexpr uint32_t kSky = 0x0C46C730u; // the sky's second model (the first stays "no model")
constexpr uint32_t kSkyFirst = 0x0C462B70u;
constexpr uint32_t kGround = 0x0C600000u;
constexpr uint32_t kBuilding = 0x0C610000u;
constexpr uint32_t kTaxi = 0x0C620000u;
constexpr uint32_t kSkyTwin = 0x0C630000u; // half the sky's ceiling, in another colour
constexpr uint32_t kHaze = 0x0C640000u;    // below the sky's ceiling, writing no depth

// Unlit flat-coloured triangles (vertex kind -1), one material per model.
std::vector<uint8_t> FlatModel(const std::vector<std::array<TlVector, 3>>& tris, float r, float g, float b,
                               bool depthWritesOff = false) {
    gfxtest::ModelImage m(0, 0, 0, 1.0e6f);
    gfxtest::ImageMaterial mat;
    mat.depthWritesOff = depthWritesOff;
    mat.kind = -1;
    mat.rgb[0] = r;
    mat.rgb[1] = g;
    mat.rgb[2] = b;
    mat.sphere[3] = 1.0e6f;
    m.Material(mat);
    std::vector<gfxtest::ImageVertex> v;
    for (const auto& t : tris)
        for (const TlVector& p : t) {
            gfxtest::ImageVertex x;
            x.x = p.x, x.y = p.y, x.z = p.z;
            v.push_back(x);
        }
    m.Strip(0x8, v);
    return m.Finish();
}

void Quad(std::vector<std::array<TlVector, 3>>* tris, TlVector a, TlVector b, TlVector c, TlVector d) {
    tris->push_back({a, b, c});
    tris->push_back({a, c, d});
}

std::vector<std::array<TlVector, 3>> Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    std::vector<std::array<TlVector, 3>> t;
    Quad(&t, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});
    Quad(&t, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});
    Quad(&t, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
    Quad(&t, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
    Quad(&t, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});
    return t;
}

void Put(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::memcpy(tlToHostAddress(address), bytes.data(), bytes.size());
}

class CourseFrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartDrawFrame();
        if (HasFatalFailure()) return;
        FrameBufferWidth = FrameBufferHeight = kSize;
        course_kind = COURSE_ARCADE;
        game_mode = GAME_MODE_IN_GAME;

        // Sky: a blue ceiling 400 above the camera's middle (800 at the sky's scale of 2).
        std::vector<std::array<TlVector, 3>> sky;
        Quad(&sky, {-6000, 400, -6000}, {6000, 400, -6000}, {6000, 400, 6000}, {-6000, 400, 6000});
        Put(kSky, FlatModel(sky, 0.2f, 0.4f, 1.0f));
        Put(kSkyFirst, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Ground: green, 3000 around; a red building 150 ahead; the yellow taxi.
        std::vector<std::array<TlVector, 3>> ground;
        Quad(&ground, {-3000, 0, -3000}, {-3000, 0, 3000}, {3000, 0, 3000}, {3000, 0, -3000});
        Put(kGround, FlatModel(ground, 0.0f, 0.8f, 0.0f));
        Put(kBuilding, FlatModel(Box(-30, 0, 150, 30, 80, 200), 1.0f, 0.0f, 0.0f));
        Put(kTaxi, FlatModel(Box(-8, 0, -15, 8, 6, 15), 1.0f, 1.0f, 0.0f));

        // A straight guide path along z; the areas of list 0: 0 the ground, 1 the building.
        for (int i = 0; i < 400; ++i) points.insert(points.end(), {0.0f, 0.0f, 10.0f * float(i) - 200.0f});
        pointCount = 400;
        guide = {points.data(), &pointCount, links};
        g_RoadPaths = &guide;
        g_RoadPathCount = 1;
        ++g_RoadPathGeneration;
        for (int l = 0; l < 2; ++l) {
            CourseKindTables& k = g_StageTables.kinds[0];
            k.areas[l].assign(size_t(kArcadeAreaCounts[l]), AreaRecord{10.0f, {0.0f, -100000.0f, 0.0f}, 1});
            entries[l].clear();
            for (int i = 0; i < kArcadeAreaCounts[l]; ++i) entries[l].push_back(l * 1000 + i);
        }
        g_StageTables.kinds[0].areas[0][0] = AreaRecord{4300.0f, {0.0f, 0.0f, 0.0f}, 1};
        g_StageTables.kinds[0].areas[0][1] = AreaRecord{60.0f, {0.0f, 40.0f, 175.0f}, 1};
        for (int l = 0; l < 2; ++l)
            set_stream_area_list(l, g_StageTables.kinds[0].areas[l].data(), entries[l].data(), kArcadeAreaCounts[l]);
        reset_area_streaming();
        // The two areas are resident: the stream holds their models.
        stream_blocks[0] = StreamBlock{STREAM_RESIDENT, 0, 0, 0, 0, tlToHostAddress(kGround)};
        stream_blocks[1] = StreamBlock{STREAM_RESIDENT, 1, 0, 0, 0, tlToHostAddress(kBuilding)};

        clear_scene_tables();
        set_scene_tables({}, nullptr);
        g_CarWork = CarWork{};
        g_CarWork.gear = 1;
        g_CarWork.roadPathIndex = 20;
        setLightDirection(0x1000, 0); // low, ahead of the taxi: its shadow falls behind it
        setAmbientLight(1.0f);
        restoreLight();
        setUnderwaterTint(0);
        initFog();
        initCourseScenery(0);
        setVehicleShadowMeshes(0, meshes); // after the (empty) scene tables were applied
        setCameraStartCounter(0);
        initGameCamera(0);
        for (int i = 0; i < 300; ++i) updateGameCamera(0);
        updateFog();
    }
    void TearDown() override {
        setVehicleShadowMeshes(0, nullptr);
        for (int l = 0; l < 2; ++l) {
            set_stream_area_list(l, nullptr, nullptr, 0);
            g_StageTables.kinds[0].areas[l].clear();
        }
        reset_area_streaming();
        clear_scene_tables();
        freeShadowBuffers();
        g_RoadPaths = nullptr;
        g_RoadPathCount = 0;
        FrameBufferWidth = FrameBufferHeight = 0;
        game_mode = GAME_MODE_TITLE;
        MesaFrameFixture::TearDown();
    }

    // The sky's placing as the course drawing makes it, for models drawn where it is.
    static void AtTheSky(uint32_t model) {
        const TlVector e = g_CameraWork.outEye;
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlPushTranslation(e.x, e.y, e.z);
        tlScale(2.0f, 2.0f, 2.0f);
        tlSetScaleHint(2.0f);
        tlDrawModel(uintptr_t(model), 1);
        tlPopMatrix(1);
    }

    // after: a model drawn after the course where the sky is (0 none).
    void DrawFrame(uint32_t after = 0) {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
        tlDrawBackground();
        drawCourse();
        if (after != 0) AtTheSky(after);
        // The taxi's drawing: its model and its shadow under the car's matrix.
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlPushIdentity();
        tlTranslate(g_CarWork.position.x, g_CarWork.position.y, g_CarWork.position.z);
        tlDrawModel(uintptr_t(kTaxi), 1);
        drawPlayerShadow(0);
        tlPopMatrix(1);
        // What the frame's system sync hands the renderer.
        tlSetFogColor(getEnvFogColor());
        tlSetFogDensity(getEnvFogDensity());
        tlFlush();
        render->EndFrame();
    }

    std::vector<float> points;
    int32_t pointCount = 0;
    uint16_t links[8] = {};
    RoadPath guide{};
    std::vector<int32_t> entries[2];
    scenetest::BoxMesh taxiShadow{-8, 0, -15, 8, 6, 15};
    const ShadowMesh* meshes[2] = {&taxiShadow.mesh, nullptr};
};

bool Greenish(uint32_t p) { return (p >> 24) < 0x20 && ((p >> 16) & 0xFF) > 0x40 && ((p >> 8) & 0xFF) < 0x20; }

TEST_F(CourseFrameTest, GroundBuildingTaxiShadowAndSky) {
    DrawFrame();
    ASSERT_GL_OK();
    const uint32_t sky = 0x3366FF00u, green = 0x00CC0000u, red = 0xFF000000u, yellow = 0xFFFF0000u;
    // Top rows: the sky's ceiling; bottom corners: the ground beside the shadow.
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(4, 2), sky, 3)) << std::hex << ScreenPixel(4, 2);
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(60, 2), sky, 3)) << std::hex << ScreenPixel(60, 2);
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(2, 62), green, 3)) << std::hex << ScreenPixel(2, 62);
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(61, 62), green, 3)) << std::hex << ScreenPixel(61, 62);
    // The building straight ahead above the taxi, the taxi in the lower middle.
    int redPixels = 0, yellowPixels = 0, darkGreen = 0;
    int yellowTop = kSize, yellowBottom = -1;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint32_t p = ScreenPixel(x, y);
            if (gfxtest::Near(p, red, 3)) ++redPixels;
            if (gfxtest::Near(p, yellow, 3)) {
                ++yellowPixels;
                yellowTop = std::min(yellowTop, y);
                yellowBottom = std::max(yellowBottom, y);
            }
        }
    }
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(32, 26), red, 3)) << std::hex << ScreenPixel(32, 26);
    EXPECT_GT(redPixels, 20);
    EXPECT_GT(yellowPixels, 20);
    EXPECT_GT(yellowTop, 30) << "the taxi sits below the middle";
    // The shadow: the ground just below the taxi is darkened by 128 / 255, while the ground
    // to the sides at the same rows is not.
    for (int y = yellowBottom + 1; y < kSize; ++y) {
        const uint32_t p = ScreenPixel(32, y);
        if (Greenish(p) && gfxtest::Near(p, 0x00660000u, 3)) ++darkGreen;
    }
    EXPECT_GE(darkGreen, 5) << "the shadow reaches several rows below the taxi";
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(4, yellowBottom + 2), green, 3))
        << std::hex << ScreenPixel(4, yellowBottom + 2);
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty()) << "the flush consumed the volume";

    // Open-air fog words reach the renderer: white, 850000.
    EXPECT_FLOAT_EQ(render->GetFogColor().x, 1.0f);
    EXPECT_FLOAT_EQ(render->GetFogDensity()[1], 850000.0f);
}

// The sky is drawn in its queued place, before the models queued after it: a mesh that
// writes no depth (a haze below the sky's ceiling, drawn after the course) keeps its pixels
// in front of the sky, and a model at the sky's very depth drawn after it wins the tie.
TEST_F(CourseFrameTest, TheSkyInItsQueuedPlaceKeepsWhatIsDrawnInFrontOfIt) {
    std::vector<std::array<TlVector, 3>> twin, haze;
    Quad(&twin, {0, 400, -6000}, {6000, 400, -6000}, {6000, 400, 6000}, {0, 400, 6000});
    Quad(&haze, {0, 300, -6000}, {6000, 300, -6000}, {6000, 300, 6000}, {0, 300, 6000});
    Put(kSkyTwin, FlatModel(twin, 1.0f, 0.0f, 1.0f));
    Put(kHaze, FlatModel(haze, 1.0f, 1.0f, 1.0f, true));
    const struct {
        const char* name;
        uint32_t after;    // drawn after the course, where the sky is
        uint32_t leftHalf; // the ceiling's left half on the screen
    } cases[] = {{"the course alone", 0, 0x3366FF00u},
                 {"a model at the sky's depth", kSkyTwin, 0xFF00FF00u},
                 {"a mesh without depth writes", kHaze, 0xFFFFFF00u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawFrame(c.after);
        ASSERT_GL_OK();
        EXPECT_TRUE(gfxtest::Near(ScreenPixel(4, 2), c.leftHalf, 3)) << std::hex << ScreenPixel(4, 2);
        EXPECT_TRUE(gfxtest::Near(ScreenPixel(60, 2), 0x3366FF00u, 3)) << std::hex << ScreenPixel(60, 2);
    }
}

TEST_F(CourseFrameTest, TunnelFogWordsReachTheRenderer) {
    switchEnvironment(FOG_TUNNEL_FIRST_PATH);
    for (int i = 0; i < 400; ++i) updateFog();
    DrawFrame();
    ASSERT_GL_OK();
    EXPECT_FLOAT_EQ(render->GetFogDensity()[1], 2000.0f);
    EXPECT_NEAR(render->GetFogColor().z, 16.0f / 255.0f, 1e-6f);
    EXPECT_EQ(render->GetFogColor().x, 0.0f);
    // The game's shaders carry no fog: the picture is the same as in open air.
    EXPECT_TRUE(gfxtest::Near(ScreenPixel(32, 26), 0xFF000000u, 3));
}

} // namespace
