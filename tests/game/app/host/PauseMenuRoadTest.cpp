// The pause menu as a player meets it in an Arcade race on the kit (the road of
// scripts/play-arcade.txt): paused while the race shows its "STOP BY A CUSTOMER!" hint in
// the middle of the screen, then HELP & OPTIONS, then SETTINGS, each by a tap on its button.
// The hint stays in the frozen race picture behind the menu and must not show between its
// items; each page's heading stands on its band as in the front end, readable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "game/app/shell/GuiInput.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/FrontEnd.h"
#include "game/world/hud/HudMessages.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace pauseroad {

// The race is driving from about frame 1570 of the road (the splash movie's 90 frames first).
constexpr int kHint = 1690, kPause = 1694, kPaused = 1750, kHelp = 1760, kHelpShown = 1830, kSettings = 1840,
              kSettingsShown = 1910;

// The heading's band across the top (its cream stripes) and the heading's right half, in
// pixels of the 1334 x 750 screen.
constexpr int kBandTop = 20, kBandBottom = 100;

bool Cream(uint32_t rgba) {
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return r > 200 && g > 200 && b > 150;
}

} // namespace pauseroad

TEST(PauseMenuRoadTest, AMessageOfTheRaceStaysBehindThePauseMenuAndItsPagesKeepTheirHeadings) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    using namespace pauseroad;
    using namespace kitscreen;
    const char* source = std::getenv("ZV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", zvtest::ReadFile(std::string(source) + "/scripts/play-arcade.txt"));
    std::map<int, zvp::RgbaImage> frames;
    std::map<int, std::vector<TlProbeText>> texts;
    std::string missing;
    auto wanted = [](int f) { return f == kPaused || f == kHelpShown || f == kSettingsShown; };
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application&, uint64_t tick, zv::host::InputScript& script) {
        const int f = int(tick);
        float x = 0, y = 0;
        std::string error;
        auto tap = [&](bool found, const char* what) {
            if (found) {
                script.Add(sweep::TapLines(tick, x, y, 4), what, &error);
            } else {
                missing += std::string(what) + " was not there at frame " + std::to_string(f) + "\n";
            }
        };
        if (f == kPause) tap(sweep::PadButtonCentre(GuiInput::kPause, &x, &y), "the pause button");
        if (f == kHelp) tap(sweep::WidgetCentre("Help And Option", &x, &y), "HELP & OPTIONS");
        if (f == kSettings) tap(sweep::WidgetCentre("Settings", &x, &y), "SETTINGS");
        if (wanted(f)) tlProbeEnable(true);
    };
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        // The notice shows once per install: the road taps its OK, as the first run meets it.
        if (f == 669) ShutdownNoticePending = 1;
        if (f == kHint) showPickUpHint();
        if (wanted(f + 1)) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (wanted(f)) {
            if (zvp::ScreenCapture::HasFrame()) frames[f] = zvp::ScreenCapture::LastFrame();
            texts[f] = tlProbeFrame().texts;
            tlProbeEnable(false);
        }
    };
    FrontEndStarted = 0;
    std::string log;
    ASSERT_EQ(RunGameLogged(ScriptedRunOptions(dir.Path(), kSettingsShown + 1), hooks, &log), 0) << log;
    EXPECT_EQ(missing, "");
    ASSERT_EQ(frames.size(), 3u);

    // Paused: between HELP & OPTIONS and MAIN MENU, across the wider of them, nothing of the
    // hint's white letters.
    const TlProbeText *help = nullptr, *menu = nullptr;
    for (const TlProbeText& t : texts[kPaused]) {
        if (t.text == L"HELP & OPTIONS") help = &t;
        if (t.text == L"MAIN MENU") menu = &t;
    }
    ASSERT_TRUE(help != nullptr && menu != nullptr) << "the pause menu's items were not drawn";
    const int gapTop = int(help->box.y1) + 8, gapBottom = int(menu->box.y0) - 8;
    ASSERT_LT(gapTop, gapBottom);
    EXPECT_EQ(CountPixels(frames[kPaused], int(help->box.x0) - 60, gapTop, int(help->box.x1) + 60, gapBottom, Bright),
              0)
        << "the race's message shows between the pause menu's items";

    // HELP & OPTIONS over the race: its heading in its yellow on the cream band, as in the
    // front end (under the dim it was a dark brown on black).
    const zvp::RgbaImage& helpPage = frames[kHelpShown];
    EXPECT_GT(CountPixels(helpPage, 0, kBandTop, kWidth / 2, kBandBottom, Cream), (kWidth / 2) * 40)
        << "no band behind the heading";
    EXPECT_GT(CountPixels(helpPage, kWidth / 2, kBandTop, kWidth, kBandBottom, Yellow), 1500)
        << "the heading is not in its yellow";

    // SETTINGS over the race: its band and its heading (dark outlines on the band).
    const zvp::RgbaImage& settings = frames[kSettingsShown];
    EXPECT_GT(CountPixels(settings, 0, kBandTop, kWidth / 2, kBandBottom, Cream), (kWidth / 2) * 40)
        << "no band behind the heading";
    EXPECT_GT(DarkPixels(settings, kWidth / 2, kBandTop, kWidth, kBandBottom), 1500) << "no heading";
}
