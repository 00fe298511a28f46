// A first start and a second start of one Documents folder, each taken by touch from the
// title into an Arcade race, as a player does who changes nothing in SETTINGS: the race's
// pad must offer the same buttons both times (the first start saves a record that the
// second reads, and the settings must not change between them).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "game/app/shell/GuiInput.h"
#include "game/core/GameState.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

// What a start showed in its race.
struct RacePad {
    bool reached = false;
    bool shown[GuiInput::kButtonCount] = {};
    int32_t vibration = -1;
};

// The button each screen of the road is left by ("slider": driver select's car row, which
// confirms the driver). The save question and the notice come on a first start only.
const std::map<int, const char*> kRoad = {
    {0, "TitleStart"}, {9, "Yes"},         {30, "OK"},     {1, "Play Game"},
    {2, "Arcade"},     {4, "Arcade Rule"}, {15, "slider"}, {25, "Exit"},
};

// One start on the Documents folder under folder: each screen of the road is tapped once it
// has stood still, until the race drives; then its pad is read.
RacePad StartIntoARace(const std::string& folder) {
    RacePad pad;
    int lastScreen = -2;
    uint64_t since = 0, tappedAt = 0;
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (pad.reached) return;
        if (sweep::ScreenReady(sweep::kRaceScreen, 0)) {
            pad.reached = true;
            for (int b = 0; b < GuiInput::kButtonCount; ++b) pad.shown[b] = sweep::PadButtonCentre(b, nullptr, nullptr);
            pad.vibration = GetVibration();
            app.Quit(0);
            return;
        }
        GuiScreenManager* m = GetGuiScreenManager();
        const int screen = m != nullptr && m->pendingId == -1 ? g_MenuType : -2;
        if (screen != lastScreen) {
            lastScreen = screen;
            since = tick;
        }
        const auto leave = kRoad.find(screen);
        if (leave == kRoad.end() || !sweep::ScreenReady(screen, 0) || tick < since + 10 || tick < tappedAt + 30) return;
        float x = 0, y = 0;
        std::string error;
        if (sweep::WidgetCentre(leave->second, &x, &y)) {
            script.Add(sweep::TapLines(tick, x, y, 4), leave->second, &error);
            tappedAt = tick;
        }
    };
    FrontEndStarted = 0;
    std::string log;
    EXPECT_EQ(kitscreen::RunGameLogged(kitscreen::ScriptedRunOptions(folder, 6000), hooks, &log), 0) << log;
    return pad;
}

} // namespace

TEST(SecondStartTest, TheRacePadOfASecondStartIsTheFirstStartsWhenNothingWasChanged) {
    ZV_RELEASE_ONLY("two runs into the race take minutes under the sanitizers");
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    // The first start in this process is a fresh process's: its settings words at their start.
    g_ControlType = 0;
    g_Vibration = 0;
    const RacePad first = StartIntoARace(dir.Path());
    ASSERT_TRUE(first.reached) << "the first start did not reach the race";
    const RacePad second = StartIntoARace(dir.Path());
    ASSERT_TRUE(second.reached) << "the second start did not reach the race";
    const char* const names[GuiInput::kButtonCount] = {"left arrow", "right arrow", "DRIVE",
                                                       "REVERSE",    "pause",       "BRAKE"};
    for (int b = 0; b < GuiInput::kButtonCount; ++b)
        EXPECT_EQ(first.shown[b], second.shown[b])
            << names[b] << (first.shown[b] ? " shown" : " hidden") << " on the first start, not on the second";
    EXPECT_EQ(first.vibration, second.vibration) << "VIBRATION changed between the starts";
}
