// The logos as a player sees them, on the kit: the boot's second logo over its white screen,
// and the picture the credits end on, once it has come to rest over the street. Each must
// stand whole on the screen with its panel's rounded corners, and nothing of its picture but
// the panel may hide what lies behind it (a picture painted on an opaque ground shows a
// box of black around the panel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/core/GameState.h"
#include "game/menus/CreditsRoll.h"
#include "game/menus/FrontEnd.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace logopicture {

using namespace kitscreen;

// The logo panel's blue; the sprites draw it untinted.
bool PanelBlue(uint32_t c) {
    const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
    return std::abs(r - 0x1C) < 12 && std::abs(g - 0x3C) < 12 && std::abs(b - 0x8C) < 12;
}
bool Black(uint32_t c) { return (c >> 24) < 8 && ((c >> 16) & 0xFF) < 8 && ((c >> 8) & 0xFF) < 8; }
bool NotWhite(uint32_t c) { return (c >> 24) < 235 || ((c >> 16) & 0xFF) < 235 || ((c >> 8) & 0xFF) < 235; }

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0; }
};

Box BoxOf(const zvp::RgbaImage& img, bool (*test)(uint32_t)) {
    Box b;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (test(img.At(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Black pixels in the squares of side `side` at the box's four corners: the rounded
// panel leaves there what lies behind the picture.
int BlackInCorners(const zvp::RgbaImage& img, const Box& b, int side) {
    int black = 0;
    for (int cy : {b.y0, b.y1 - side + 1})
        for (int cx : {b.x0, b.x1 - side + 1}) black += CountPixels(img, cx, cy, cx + side, cy + side, Black);
    return black;
}

// The end marker's distance below the first staff line, as the roll lays the lines out.
float EndMarkerOffset(const CreditsRoll& roll) {
    float y = 0.0f;
    for (int i = 0; i < roll.lineCount; ++i) {
        const int kind = roll.lines[i].kind;
        if (kind == CREDITS_END) return y;
        if (kind == CREDITS_TITLE || kind == CREDITS_SUBTITLE) y += 35.0f;
        if (kind == CREDITS_NAME || kind == CREDITS_SPACER) y += 20.0f;
    }
    return y;
}

} // namespace logopicture

TEST(LogoPictureTest, TheBootLogoAndTheCreditsEndPictureStandWholeWithClearCorners) {
    using namespace logopicture;
    ZV_RELEASE_ONLY("a run into the credits takes minutes under the sanitizers");
    zvtest::TempDir dir;
    // Taps: the title's start, Yes to saving, OK on the notice (as scripts/play-arcade.txt
    // takes them), HELP & OPTIONS, CREDITS.
    zvtest::WriteFile(dir.Path() + "/road.txt",
                      "641 touch down 0 667 375\n644 touch up 0 667 375\n"
                      "669 touch down 0 537 437\n672 touch up 0 537 437\n"
                      "756 touch down 0 904 503\n759 touch up 0 904 503\n"
                      "803 touch down 0 273 170\n806 touch up 0 273 170\n"
                      "850 touch down 0 273 267\n853 touch up 0 273 267\n");
    // Behind the splash movie (its first 90 frames) the boot shows this logo from about frame
    // 420 to 510.
    constexpr int kBootLogo = 480;
    // Once the roll has begun, its lines are taken on to where the end marker has just
    // passed the top; the picture is shot when it has rested there for a moment.
    constexpr int kRested = 40;
    int jumpedAt = -1;
    zvp::RgbaImage boot, rested;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        if (f == 669) ShutdownNoticePending = 1;
        if (f + 1 == kBootLogo) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (f == kBootLogo && zvp::ScreenCapture::HasFrame()) boot = zvp::ScreenCapture::LastFrame();
        CreditsRoll* roll = g_CreditsRoll;
        if (jumpedAt < 0 && roll != nullptr && roll->state == 4 && roll->lines != nullptr) {
            roll->scroll = 15.0f - EndMarkerOffset(*roll);
            jumpedAt = f;
        }
        if (jumpedAt >= 0 && f + 1 == jumpedAt + kRested)
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (jumpedAt >= 0 && f == jumpedAt + kRested && zvp::ScreenCapture::HasFrame())
            rested = zvp::ScreenCapture::LastFrame();
    };
    FrontEndStarted = 0;
    std::string log;
    ASSERT_EQ(RunGameLogged(ScriptedRunOptions(dir.Path(), 1890), hooks, &log), 0) << log;

    // The boot's second logo, on white: what is not white is the framed panel, rounded.
    ASSERT_FALSE(boot.Empty()) << "frame " << kBootLogo;
    const Box logo = BoxOf(boot, NotWhite);
    ASSERT_FALSE(logo.Empty()) << "the boot shows its logo";
    EXPECT_GT(logo.y0, 0);
    EXPECT_LT(logo.y1, boot.height - 1);
    EXPECT_EQ(BlackInCorners(boot, logo, 8), 0) << "black corners around the boot's logo";

    // The credits' end picture at rest: its panel whole on the screen, in the middle of its
    // width, below the top, and the street seen at its corners.
    ASSERT_GE(jumpedAt, 0) << "the credits roll";
    ASSERT_FALSE(rested.Empty()) << "the end picture at rest";
    const Box panel = BoxOf(rested, PanelBlue);
    ASSERT_FALSE(panel.Empty()) << "the end picture shows its logo";
    EXPECT_GT(panel.y0, rested.height / 10) << "the logo stands below the top of the screen";
    EXPECT_LT(panel.y1, rested.height - 1);
    EXPECT_NEAR((panel.x0 + panel.x1) / 2, rested.width / 2, rested.width / 50) << "the logo is centred";
    EXPECT_EQ(BlackInCorners(rested, panel, 6), 0) << "black corners around the end picture's logo";
}
