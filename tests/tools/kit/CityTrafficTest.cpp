// Traffic in a race on the kit: the whole program on the fixed-step clock starts an Arcade
// game, the traffic's models come from the kit's table, cars spawn on the city's lanes and
// the frames read back show them in their kinds' colours. ZV_FRAME_PNG=<folder> keeps the
// frames looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/world/WorldMath.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/traffic/TrafficModels.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "platform/uikit/Screen.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitTraffic.h"

namespace {

using CityTrafficTest = kittest::KitRunTest;

// A lit face keeps its colour's proportions.
bool SameHue(const uint8_t* p, uint32_t colour) {
    const int c[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
    const int cm = std::max({c[0], c[1], c[2]}), pm = std::max({int(p[0]), int(p[1]), int(p[2])});
    if (pm < 40) return false;
    const float k = float(pm) / float(cm);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(float(p[i]) - k * float(c[i])) > 10.0f) return false;
    return true;
}

TEST_F(CityTrafficTest, CarsOnTheCitysLanesDrawnInTheirColours) {
    // The colours no piece of the city has: the bodies of the kinds that are not painted and
    // the paints on the white bodies.
    std::vector<uint32_t> hues;
    for (int kind : {0, 10, 11, 14}) hues.push_back(zvkit::TrafficBodyColour(kind));
    int startedAt = -1, inGameAt = -1;
    bool modelsRead = false;
    int mostDrawn = 0, mostCars = 0, bestPixels = 0;
    int axesChecked = 0, axesStale = 0;
    std::vector<int> lanesUsed;
    const char* keep = std::getenv("ZV_FRAME_PNG");

    zvp::ApplicationRunOptions options;
    options.frameLimit = 1000;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            LaunchArcadeGame();
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME && game_sub_state == 1) inGameAt = t;
        // A few frames once the first cars have driven a while; then the run ends.
        if (inGameAt >= 0 && (t == inGameAt + 150 || t == inGameAt + 250 || t == inGameAt + 350))
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (inGameAt >= 0 && t > inGameAt + 352) app.Quit(0);
    };
    options.afterTick = [&](zvp::Application&, uint64_t tick) {
        if (inGameAt < 0 || game_mode != GAME_MODE_IN_GAME) return;
        if (!modelsRead && trafficKindModels(0) != nullptr) {
            modelsRead = true;
            // The saturated paints on the painted kinds' white bodies (greys would match the road).
            for (int i = 0; const TrafficPaint* paint = trafficPaint(i); ++i) {
                if (std::max({paint->r, paint->g, paint->b}) - std::min({paint->r, paint->g, paint->b}) < 0.3f)
                    continue;
                auto ch = [](float v) { return uint32_t(std::clamp(v * 240.0f, 0.0f, 255.0f)); };
                hues.push_back(ch(paint->r) << 16 | ch(paint->g) << 8 | ch(paint->b));
            }
        }
        // A car's axes are worked out again only when its attitude changes: whatever attitude
        // they are kept for, they are that attitude's axes.
        for (EventNode* e = event_head; e != nullptr; e = e->next) {
            if (e->callback != trafficCarEvent && e->callback != parkedCarEvent && e->callback != lotCarEvent &&
                e->callback != cableCarEvent)
                continue;
            const TrafficCar* car = reinterpret_cast<const TrafficCar*>(e);
            if (!car->basisKnown) continue;
            WorldBasis b{};
            basisFromAngles(&b, int16_t(car->basisPitch), int16_t(car->basisYaw), int16_t(car->basisRoll));
            ++axesChecked;
            if (std::memcmp(&b.forward, &car->basis.forward, sizeof b.forward) != 0 ||
                std::memcmp(&b.up, &car->basis.up, sizeof b.up) != 0)
                ++axesStale;
        }
        int drawn = 0, cars = 0;
        for (EventNode* e = event_head; e != nullptr; e = e->next) {
            if (e->callback != trafficCarEvent && e->callback != parkedCarEvent && e->callback != lotCarEvent) continue;
            const TrafficCar* car = reinterpret_cast<const TrafficCar*>(e);
            ++cars;
            drawn += (car->flags & kTcDrawn) ? 1 : 0;
            if (car->path >= 1 && car->path <= 48 &&
                std::find(lanesUsed.begin(), lanesUsed.end(), car->path) == lanesUsed.end())
                lanesUsed.push_back(car->path);
        }
        mostDrawn = std::max(mostDrawn, drawn);
        mostCars = std::max(mostCars, cars);
        if (!zvp::ScreenCapture::HasFrame()) return;
        const zvp::RgbaImage frame = zvp::ScreenCapture::LastFrame();
        zvp::ScreenCapture::Reset();
        int pixels = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint8_t* p = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
                for (uint32_t h : hues)
                    if (SameHue(p, h)) {
                        ++pixels;
                        break;
                    }
            }
        bestPixels = std::max(bestPixels, pixels);
        if (keep != nullptr) zvp::WritePng(std::string(keep) + "/race_" + std::to_string(tick) + ".png", frame);
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);

    ASSERT_GE(inGameAt, 0) << "the race never started";
    EXPECT_TRUE(modelsRead) << "the kit's traffic table was not read";
    EXPECT_GE(mostCars, 3) << "traffic on the city's lanes and in its lots";
    EXPECT_GE(lanesUsed.size(), 1u);
    EXPECT_GE(mostDrawn, 1) << "a car in view";
    EXPECT_GT(bestPixels, 20) << "a car's body in a frame read back";
    EXPECT_GT(axesChecked, 100);
    EXPECT_EQ(axesStale, 0) << "of " << axesChecked << " cars' kept axes";
}

} // namespace
