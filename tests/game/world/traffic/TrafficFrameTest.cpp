// Traffic drawn on real Mesa with the kit's models: a car's box where the camera sees it in
// its kind's colour (painted kinds in their paint), its lamps by its flags and the blink
// clock, and a train with its wagons; the picture is read back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/flow/StageLoaders.h"
#include "game/core/GameFiles.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/traffic/TrafficModels.h"
#include "platform/image/PngWriter.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/world/traffic/TrafficFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TempFolders.h"
#include "tools/kit/KitTraffic.h"
#include "tools/kit/ModelWriter.h"

namespace traffictest {
namespace {

constexpr int kSize = 96;

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t rgb) { return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }

// A lit face keeps its colour's proportions: the pixel is the colour scaled by one factor.
bool SameHue(uint32_t pixel, uint32_t colour) {
    const Rgb p = Split(pixel >> 8), c = Split(colour);
    const int cm = std::max({c.r, c.g, c.b}), pm = std::max({p.r, p.g, p.b});
    if (cm == 0 || pm < 40) return false;
    const float k = float(pm) / float(cm);
    const float tolerance = 14.0f;
    return std::fabs(float(p.r) - k * float(c.r)) <= tolerance && std::fabs(float(p.g) - k * float(c.g)) <= tolerance &&
           std::fabs(float(p.b) - k * float(c.b)) <= tolerance;
}
uint32_t Scale(uint32_t colour, float r, float g, float b) {
    const Rgb c = Split(colour);
    auto ch = [](int v, float f) { return uint32_t(std::clamp(int(std::lround(float(v) * f)), 0, 255)); };
    return ch(c.r, r) << 16 | ch(c.g, g) << 8 | ch(c.b, b);
}

class TrafficFrameTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // The renderer on a headless screen instead of the fixture's bare manager.
        delete manager;
        g_tevraManager = nullptr;
        ASSERT_NO_FATAL_FAILURE(gfxtest::OpenMesaRender(gl, kSize, kSize, true, manager, render));
        tlInitDrawBuffers(nullptr, 0, 0);
        FrameBufferWidth = FrameBufferHeight = kSize;
        ASSERT_GL_OK();

        // The kit's traffic models in the common model image, loaded as the boot loads it.
        zvkit::Bytes image, motions, table;
        std::vector<uint32_t> list;
        std::string error;
        ASSERT_TRUE(zvkit::city::BuildCommonImages(&image, &motions, &list, &error, {zvkit::TrafficAppend(&table)}))
            << error;
        ASSERT_TRUE(zvkit::WriteFileBytes(folders.Data("data_little/polhx0.bin"), image));
        ASSERT_EQ(LoadGameFile(kCommonModelAddress, "polHX0.BIN", 0), 0);
        tableBytes = table;

        setLightDirection(0x2200, 0x2900);
        setAmbientLight(1.0f);
        restoreLight();
        setUnderwaterTint(0);
    }
    void TearDown() override {
        clear_traffic_models();
        FrameBufferWidth = FrameBufferHeight = 0;
        TrafficTest::TearDown();
    }

    // A fixed eye looking at a target (the scripted camera's snap).
    void Look(TlVector eye, TlVector target) {
        setCameraMode(8);
        setCameraStyle(1);
        setCameraEye(&eye, 0);
        setCameraTarget(&target, 0);
        setCameraFov(60.0f);
        updateGameCamera(0);
    }
    // One drawn frame: the queued cars drawn by the manager, then the flush.
    void DrawFrame() {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
        tlDrawBackground();
        drawTrafficCars(1);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
        // ZV_FRAME_PNG=<folder> keeps each frame for a look.
        if (const char* folder = std::getenv("ZV_FRAME_PNG")) {
            static int n = 0;
            zvp::WritePng(std::string(folder) + "/traffic_frame_" + std::to_string(n++) + ".png", gl.ReadImage());
        }
    }
    uint32_t Pixel(int x, int y) const { return gl.PixelAt(x, kSize - 1 - y) & 0xFFFFFF00u; }
    int Count(uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) n += SameHue(Pixel(x, y), colour) ? 1 : 0;
        return n;
    }
    // A car standing on the ground, facing away from the camera.
    static TrafficCar Standing(int kind, TlVector at) {
        TrafficCar car{};
        car.kind = kind;
        car.colour = -1;
        car.position = at;
        car.groundHeight = at.y;
        car.groundNormal = {0, 1, 0};
        car.viewRadius = 80;
        car.flags = kTcInRange | kTcMoving;
        return car;
    }

    zvt::HeadlessGL gl;
    TevraRenderImpl* render = nullptr;
    zvtest::TempFolders folders;
    std::vector<uint8_t> tableBytes;
};

TEST_F(TrafficFrameTest, CarBoxWhereTheCameraSeesItInItsKindsColour) {
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    drawTrafficCars(0);
    Look({0, 40, -120}, {0, 10, 60});
    const TrafficPaint* paint = trafficPaint(trafficKindModels(3)->colours[0]);
    ASSERT_NE(paint, nullptr);
    struct Case {
        int kind;
        int colour; // -1 none
        uint32_t expected;
    };
    const Case cases[] = {
        {0, -1, zvkit::TrafficBodyColour(0)},
        {10, -1, zvkit::TrafficBodyColour(10)},
        {14, -1, zvkit::TrafficBodyColour(14)},
        {3, trafficKindModels(3)->colours[0], Scale(zvkit::TrafficBodyColour(3), paint->r, paint->g, paint->b)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kTrafficKindTable[c.kind].name);
        // Beside the middle: the camera sees the box on that side of the screen only.
        int seenOn[2] = {-1, -1};
        for (int side = 0; side < 2; ++side) {
            TrafficCar car = Standing(c.kind, {side == 0 ? -25.0f : 25.0f, 0, 60});
            car.colour = c.colour;
            queueTrafficDraw(&car);
            DrawFrame();
            EXPECT_TRUE(car.flags & kTcDrawn);
            int half[2] = {0, 0};
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    if (SameHue(Pixel(x, y), c.expected)) half[x < kSize / 2 ? 0 : 1] += 1;
            EXPECT_GT(half[0] + half[1], 60) << std::hex << "middle pixel " << Pixel(kSize / 2, kSize / 2);
            EXPECT_TRUE(half[0] == 0 || half[1] == 0) << half[0] << " " << half[1];
            seenOn[side] = half[0] > 0 ? 0 : 1;
        }
        EXPECT_NE(seenOn[0], seenOn[1]) << "the box moved across with the car";
    }
    // The painted kind without its paint is its white body: the paint really tinted it.
    TrafficCar white = Standing(3, {-25, 0, 60});
    queueTrafficDraw(&white);
    DrawFrame();
    EXPECT_EQ(Count(cases[3].expected), 0);

    // Behind the camera: not drawn, flag cleared.
    TrafficCar behind = Standing(10, {0, 0, -400});
    behind.flags |= kTcDrawn;
    queueTrafficDraw(&behind);
    DrawFrame();
    EXPECT_FALSE(behind.flags & kTcDrawn);
    EXPECT_EQ(Count(zvkit::TrafficBodyColour(10)), 0);

    // Without a model table the traffic draws nothing.
    clear_traffic_models();
    TrafficCar bare = Standing(0, {-25, 0, 60});
    queueTrafficDraw(&bare);
    DrawFrame();
    EXPECT_EQ(Count(zvkit::TrafficBodyColour(0)), 0);
}

// The draw keeps each vehicle's matrices while what they are made from stays the same. A car
// drawn once and then changed in one thing must look exactly like a car drawn for the first
// time with that change: whatever a kept matrix is made from, changing it makes it again.
TEST_F(TrafficFrameTest, ACarDrawnAgainAfterAnyChangeLooksAsIfDrawnAfresh) {
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    drawTrafficCars(0);
    // Low beside the car, so a turn, a tilt, a lift and the wheels all show.
    Look({-90, 25, 10}, {0, 8, 60});
    TrafficCar base = Standing(10, {0, 0, 60});
    base.id = 5;
    struct Case {
        const char* what;
        void (*change)(TrafficCar&);
    };
    const Case cases[] = {
        {"moved", [](TrafficCar& c) { c.position.x += 6.0f; }},
        {"raised", [](TrafficCar& c) { c.position.y += 5.0f; }},
        {"turned", [](TrafficCar& c) { c.yaw = uint16_t(c.yaw + 0x0800); }},
        {"pitched", [](TrafficCar& c) { c.pitch = uint16_t(c.pitch + 0x0400); }},
        {"rolled", [](TrafficCar& c) { c.roll = uint16_t(c.roll + 0x0400); }},
        {"body lifted", [](TrafficCar& c) { c.suspensionLift = 4.0f; }},
        {"body rolled over", [](TrafficCar& c) { c.rollLift = 4.0f; }},
        {"body pitched", [](TrafficCar& c) { c.bodyPitch = 500; }},
        {"body rolled", [](TrafficCar& c) { c.bodyRoll = 900; }},
        {"steered", [](TrafficCar& c) { c.steering = 5000; }},
        {"wheels rolled", [](TrafficCar& c) { c.wheelSpin = 0.7f; }},
        {"shadow lower", [](TrafficCar& c) { c.groundHeight -= 6.0f; }},
        {"shadow turned", [](TrafficCar& c) { c.groundYaw = uint16_t(c.groundYaw + 0x1000); }},
        {"shadow tilted", [](TrafficCar& c) { c.groundRoll = uint16_t(c.groundRoll + 0x0800); }},
    };
    auto draw = [&](TrafficCar& car) {
        queueTrafficDraw(&car);
        DrawFrame();
        return gl.ReadImage().pixels;
    };
    TrafficCar first = base;
    const std::vector<uint8_t> unchanged = draw(first);
    int fresh = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same car (the same number) drawn as it was, twice, then changed.
        TrafficCar car = base;
        EXPECT_EQ(draw(car), unchanged);
        EXPECT_EQ(draw(car), unchanged);
        c.change(car);
        const std::vector<uint8_t> again = draw(car);
        // The same change on a car drawn for the first time.
        TrafficCar other = base;
        other.id = fresh++;
        c.change(other);
        EXPECT_EQ(again, draw(other));
        EXPECT_NE(again, unchanged) << "the change shows in the picture";
    }
}

TEST_F(TrafficFrameTest, LampsFollowTheSignalsTheBrakeAndTheBlinkClock) {
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    drawTrafficCars(0);
    // Close behind the car: its rear with both lamp groups, one on each half of the screen.
    Look({0, 12, -45}, {0, 8, 0});
    constexpr uint32_t kAmber = 0xFFA000u, kRed = 0xFF2020u;
    struct Case {
        const char* what;
        uint32_t flags;
        float brake;
        int frame;
        bool amberSide1, amberSide2, red;
    };
    const Case cases[] = {
        {"side-1 signal, blink on", kTcSignal1, 0, 16, true, false, false},
        {"side-1 signal, blink off", kTcSignal1, 0, 15, false, false, false},
        {"side-2 lane change, blink on", kTcLane2, 0, 48, false, true, false},
        {"braking", 0, 0.5f, 3, false, false, true},
        {"barely braking", 0, 0.01f, 3, false, false, false},
        {"signal and brake", kTcSignal1, 0.5f, 16, true, false, true},
    };
    int side1 = -1; // the screen half of the side-1 group, found by the first case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficCar car = Standing(1, {0, 0, 0}); // a painted kind unpainted: a white body
        car.flags |= c.flags;
        car.brake = c.brake;
        frame_count = c.frame;
        queueTrafficDraw(&car);
        DrawFrame();
        int amber[2] = {0, 0}, red = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t p = Pixel(x, y);
                if (SameHue(p, kAmber)) amber[x < kSize / 2 ? 0 : 1] += 1;
                if (SameHue(p, kRed)) ++red;
            }
        if (side1 < 0 && c.amberSide1) side1 = amber[0] > 0 ? 0 : 1;
        ASSERT_GE(side1, 0);
        EXPECT_EQ(amber[side1] > 0, c.amberSide1) << amber[side1];
        EXPECT_EQ(amber[1 - side1] > 0, c.amberSide2) << amber[1 - side1];
        EXPECT_EQ(red > 0, c.red) << red;
    }
}

TEST_F(TrafficFrameTest, HeadlightFlaresFaceTheCameraOnly) {
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    drawTrafficCars(0);
    // Bright, nearly white: the flare cards (the bodies and the black are far from it).
    auto flarePixels = [&] {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Rgb p = Split(Pixel(x, y) >> 8);
                n += p.r > 200 && p.g > 200 && p.b > 120 && p.b < p.r ? 1 : 0;
            }
        return n;
    };
    struct Case {
        const char* what;
        int kind;
        TlVector eye;
        bool flares;
    };
    // Both face +z: seen from ahead their flares glare (the engine's pair, the cable car's
    // lone one), from behind there are none.
    CameraSurfaceClass = 1; // the Original city's cable cars show only then
    for (const Case& c :
         {Case{"engine ahead", 16, {0, 30, 260}, true}, Case{"engine behind", 16, {0, 30, -260}, false},
          Case{"cable car ahead", 19, {0, 30, 260}, true}, Case{"cable car behind", 19, {0, 30, -260}, false}}) {
        SCOPED_TRACE(c.what);
        int framesWithFlares = 0;
        for (int f = 0; f < 8; ++f) {
            TrafficCar vehicle = Standing(c.kind, {0, 0, 0});
            queueTrafficDraw(&vehicle);
            Look(c.eye, {0, 20, 0});
            DrawFrame();
            framesWithFlares += flarePixels() > 4 ? 1 : 0;
        }
        if (c.flares)
            EXPECT_GE(framesWithFlares, 6);
        else
            EXPECT_EQ(framesWithFlares, 0);
    }
    // Over open ground the Original city's cable cars are not drawn at all.
    CameraSurfaceClass = 0;
    TrafficCar hidden = Standing(19, {0, 0, 0});
    queueTrafficDraw(&hidden);
    Look({0, 30, 260}, {0, 20, 0});
    DrawFrame();
    EXPECT_EQ(Count(zvkit::TrafficBodyColour(19)), 0);
    EXPECT_EQ(flarePixels(), 0);
}

// A spawned car is tested against the view by its near body model's bounding radius plus
// the z of that sphere's centre, read from the model image's header.
TEST_F(TrafficFrameTest, ViewRadiusIsTheBodyModelsRadiusPlusItsCentreZ) {
    Install(StraightRoad(1, 0.0f));
    Floor(-400, -400, 400, 1800, 0);
    g_CarWork.position = {-5000, 0, -5000};
    ASSERT_EQ(Load(), 1);
    initCollisionBodies(0);
    drawTrafficCars(0);
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    auto headerFloat = [](uint32_t model, size_t offset) {
        float f = 0.0f;
        std::memcpy(&f, static_cast<const uint8_t*>(tlMapConsoleAddress(uintptr_t(model))) + offset, 4);
        return f;
    };
    int checked = 0;
    for (int kind : {0, 1, 3, 6, 10, 14}) {
        const TlVector at{0, 0, 150.0f + 100.0f * float(checked)};
        TrafficCar* car = spawnTrafficCar(kind, 1, &at);
        ASSERT_NE(car, nullptr) << kind;
        const uint32_t body = trafficKindModels(car->kind)->body[0];
        ASSERT_NE(body, 0u) << kTrafficKindTable[car->kind].name;
        EXPECT_FLOAT_EQ(car->viewRadius, headerFloat(body, 20) + headerFloat(body, 16))
            << kTrafficKindTable[car->kind].name;
        ++checked;
    }
}

TEST_F(TrafficFrameTest, TrainDrawnWithItsWagons) {
    // A closed track of radius 250 on flat ground, seen from high above its middle.
    ClosedTrack(100, 250.0f, 1000);
    ASSERT_FALSE(HasFailure()) << "the collision image loads";
    g_Traffic.viewRange = 1200;
    TrainSwitch = 1;
    resetRailDwellCredits();
    TrafficCar* lead = spawnRailVehicle(16, 315, nullptr);
    ASSERT_NE(lead, nullptr);
    lead->flags &= ~kTcInRange;
    for (int f = 0; f < 120; ++f) {
        drawTrafficCars(1);
        exec_events();
        checkCollisions();
        frame_count += 1;
    }
    for (TrafficCar* w : lead->wagons) ASSERT_NE(w, nullptr);

    // The models are read now, so only the drawn frame queues them.
    ASSERT_TRUE(set_traffic_models(tableBytes, nullptr));
    Look({0, 900, -1}, {0, 0, 0});
    DrawFrame();
    EXPECT_TRUE(lead->flags & kTcDrawn);
    for (TrafficCar* w : lead->wagons) EXPECT_TRUE(w->flags & kTcDrawn);
    const int engine = Count(zvkit::TrafficBodyColour(16)), wagons = Count(zvkit::TrafficBodyColour(17));
    EXPECT_GT(engine, 15);
    EXPECT_GT(wagons, 4 * engine) << "five wagons behind one engine";

    // The player leaves: the wagons go, the engine stays and is drawn alone.
    g_CarWork.position = {0, 0, 9000};
    exec_events();
    exec_events();
    Look({0, 900, -1}, {0, 0, 0});
    DrawFrame();
    EXPECT_GT(Count(zvkit::TrafficBodyColour(16)), 15);
    EXPECT_EQ(Count(zvkit::TrafficBodyColour(17)), 0);
}

} // namespace
} // namespace traffictest
