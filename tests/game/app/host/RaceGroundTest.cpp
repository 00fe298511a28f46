// The ground of the Arcade race around the taxi, as a player drives it: the road of
// scripts/play-arcade.txt into the race, then the keyboard drives (A held), steers left for
// a moment and lets the taxi slide into the kerb, so that its wheels throw smoke and dust.
// The puffs are billboards, drawn between the camera and the course; the course's areas
// beside and under the taxi must be drawn on every frame of it, moving and paused, and not
// leave the sky showing through the street. At the race's start, where the camera comes down
// right behind the taxi, the taxi's shadow darkens only the street around it; while the
// wheels smoke, the sky keeps its colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "game/core/GameState.h"
#include "game/menus/FrontEnd.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kitscreen;

// The sky's blue (the clear colour and the sky model, lit or under the shadow's darkening):
// blue well above red. The street's asphalt, kerbs and sand are grey to beige.
bool SkyBlue(uint32_t c) {
    const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
    return b > r + 40 && b > g + 10;
}

// The kit's asphalt, lit and under the shadow's darkening (darkness 80 of 255).
bool NearRgb(uint32_t c, int r, int g, int b) {
    return std::abs(int(c >> 24) - r) <= 2 && std::abs(int((c >> 16) & 0xFF) - g) <= 2 &&
           std::abs(int((c >> 8) & 0xFF) - b) <= 2;
}
bool LitAsphalt(uint32_t c) { return NearRgb(c, 64, 64, 72); }
bool ShadedAsphalt(uint32_t c) { return NearRgb(c, 44, 44, 49); }
// The kit's sky, and the sky under a colour of 0.7.
bool LitSky(uint32_t c) { return NearRgb(c, 135, 184, 232); }
bool GreyedSky(uint32_t c) { return NearRgb(c, 94, 129, 162); }

// Screen rectangles beside and below the taxi (which stands in the middle of the lower
// half), clear of the HUD's BRAKE, DRIVE and REVERSE buttons and of the pause menu.
struct Band {
    const char* name;
    int x0, y0, x1, y1;
};
constexpr Band kBands[] = {
    {"left of the taxi", 200, 440, 460, 620},
    {"right of the taxi", 880, 440, 1120, 620},
    {"below the taxi", 200, 640, 1120, 750},
};

} // namespace

TEST(RaceGroundTest, TheStreetAroundTheTaxiIsDrawnWhileItsWheelsThrowPuffsAndWhilePaused) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    const char* source = std::getenv("ZV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    zvtest::TempDir dir;
    // The taxi crashes into the kerb at about 1870 and rolls back along it with puffs at its
    // wheels; the pause is pressed at 1942 and its menu stands from a few frames on.
    constexpr int kPause = 1942, kPaused = 1970;
    zvtest::WriteFile(dir.Path() + "/road.txt", zvtest::ReadFile(std::string(source) + "/scripts/play-arcade.txt") +
                                                    "1590 key a down\n"
                                                    "1790 key left down\n"
                                                    "1890 key left up\n"
                                                    "2390 key a up\n" +
                                                    std::to_string(kPause) + " key space down\n");
    // The frame the road was found on, the frames around it (where the ground came and went
    // from one frame to the next) and a paused one.
    std::map<int, zvp::RgbaImage> frames;
    std::map<int, int> modeAt, pausedAt;
    // The race's start: the camera comes down right behind the taxi.
    constexpr int kCloseBehind = 1494, kCloseBehindLast = 1496;
    // Steered into the kerb, the taxi's wheels smoke grey.
    constexpr int kSmoking = 1890;
    auto wanted = [](int f) {
        return (f >= kCloseBehind && f <= kCloseBehindLast) || f == kSmoking || (f >= 1930 && f <= 1941) ||
               f == kPaused;
    };
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        // The notice shows once per install: runs of this program's tests that came before
        // have had it; the road taps its OK, as the first run of all meets it.
        if (f == 669) ShutdownNoticePending = 1;
        if (wanted(f + 1)) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (wanted(f) && zvp::ScreenCapture::HasFrame()) frames[f] = zvp::ScreenCapture::LastFrame();
        modeAt[f] = game_mode;
        pausedAt[f] = RacePausedFlag;
    };
    FrontEndStarted = 0;
    std::string log;
    ASSERT_EQ(RunGameLogged(ScriptedRunOptions(dir.Path(), kPaused + 1), hooks, &log), 0) << log;
    ASSERT_EQ(modeAt[1590], GAME_MODE_IN_GAME) << "the road reached the race";
    ASSERT_EQ(modeAt[kPaused], GAME_MODE_IN_GAME);
    ASSERT_EQ(pausedAt[1851], 0);
    ASSERT_EQ(pausedAt[kPaused], 1) << "the race is paused";

    // Seen from close behind, the taxi's shadow darkens the street beside and behind it, not
    // the whole screen (its volume's near faces stay inside the body, which hides them).
    for (int f = kCloseBehind; f <= kCloseBehindLast; ++f) {
        ASSERT_EQ(frames.count(f), 1u) << "frame " << f;
        const zvp::RgbaImage& img = frames[f];
        const int lit = CountPixels(img, 0, 0, img.width, img.height, LitAsphalt);
        const int shaded = CountPixels(img, 0, 0, img.width, img.height, ShadedAsphalt);
        EXPECT_GT(lit, shaded) << "frame " << f << ": the street in the taxi's shadow";
        EXPECT_LT(shaded, img.width * img.height / 4) << "frame " << f << ": the street in the taxi's shadow";
    }
    // The grey smoke greys its own puffs only: the sky keeps its colour.
    {
        ASSERT_EQ(frames.count(kSmoking), 1u);
        const zvp::RgbaImage& img = frames[kSmoking];
        const int lit = CountPixels(img, 0, 0, img.width, img.height / 2, LitSky);
        const int greyed = CountPixels(img, 0, 0, img.width, img.height / 2, GreyedSky);
        EXPECT_GT(lit, img.width * img.height / 50) << "the sky seen while the wheels smoke";
        EXPECT_LT(greyed, lit / 10) << "the sky greyed while the wheels smoke";
    }
    for (const auto& [f, img] : frames) {
        if (f < 1930) continue;
        for (const Band& b : kBands) {
            const int area = (b.x1 - b.x0) * (b.y1 - b.y0);
            // A few blue pixels may be a passer-by's clothes; the sky through the street
            // fills most of a band.
            EXPECT_LT(CountPixels(img, b.x0, b.y0, b.x1, b.y1, SkyBlue), area / 50)
                << "frame " << f << (f == kPaused ? " (paused)" : "") << ": sky " << b.name;
        }
    }
    for (int f = 1930; f <= 1941; ++f) EXPECT_EQ(frames.count(f), 1u) << "frame " << f;
    EXPECT_EQ(frames.count(kPaused), 1u) << "the paused frame";
}
