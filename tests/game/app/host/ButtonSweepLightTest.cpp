// The light a player follows on the menus: on a list screen the lit row is the item the
// menu has chosen, and the focus cursor marks the button a press of Return (or A) takes.
// A key moves the cursor only; the press's touch on the focused button chooses (and lights)
// its row, so a menu come back to lights the row it was left by, and opens its cursor there:
// one light and the cursor agree, and Return presses the row that is lit. Each check of the light
// reads the picture: the lit row's frame at a button's place on the screen, the way a
// player sees it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/host/ScriptedInput.h"
#include "game/core/GameState.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

// The lit frame of a front-end list row is amber; a row that is not lit is a pale panel.
bool Amber(uint32_t rgba) {
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return r > 235 && g > 180 && g < 215 && b < 50;
}
// A lit answer of a dialog stands on a dark frame.
bool DarkFrame(uint32_t rgba) {
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    return r < 70 && g < 70 && b > 40 && b < 100;
}

// The share of a button's inner half (the middle of its drawn rectangle) that passes a test.
double Share(const zvp::RgbaImage& img, const sweep::Button& b, bool (*test)(uint32_t)) {
    const float w = b.right - b.left, h = b.bottom - b.top;
    const int x0 = int(b.left + w / 4), x1 = int(b.right - w / 4), y0 = int(b.top + h / 4), y1 = int(b.bottom - h / 4);
    int n = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            ++all;
            n += test(img.At(x, y)) ? 1 : 0;
        }
    return all == 0 ? 0.0 : double(n) / all;
}

// The buttons of the current screen that the picture shows lit.
std::set<std::string> LitButtons(const zvp::RgbaImage& img, bool (*lit)(uint32_t), double least) {
    std::set<std::string> names;
    for (const sweep::Button& b : sweep::ScreenButtons())
        if (Share(img, b, lit) > least) names.insert(b.name);
    return names;
}

std::string Names(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return "{" + s + "}";
}

// One step of a road: once `screen` stands ready for a few frames, the picture is read and
// `look` judges it, then `act` gives the step's input.
struct Step {
    std::string what;
    int screen;
    std::function<void(const zvp::RgbaImage&, std::vector<std::string>*)> look;
    std::function<void(uint64_t, zv::host::InputScript&)> act;
};

// Drives the run through the steps; failures are gathered with the step's name.
class LitRoad {
public:
    explicit LitRoad(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void Before(zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (g_MenuType != lastScreen_) {
            lastScreen_ = g_MenuType;
            since_ = tick;
        }
        if (next_ >= steps_.size()) {
            if (tick > busyUntil_ + 10) app.Quit(0);
            return;
        }
        const Step& s = steps_[next_];
        if (tick > waitFrom_ + 1500) {
            failures_.push_back(s.what + ": screen " + std::to_string(s.screen) + " never came (screen " +
                                std::to_string(g_MenuType) + ")");
            next_ = steps_.size();
            return;
        }
        if (tick < busyUntil_ || tick < since_ + 20 || !sweep::ScreenReady(s.screen, 0)) return;
        if (s.look && !shot_.Valid()) {
            if (captureAt_ == 0) {
                captureAt_ = tick;
                zvp::ScreenCapture::Reset();
                zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
            }
            return;
        }
        if (s.look) {
            std::vector<std::string> found;
            s.look(shot_, &found);
            for (const std::string& f : found) failures_.push_back(s.what + ": " + f);
        }
        if (s.act) s.act(tick, script);
        shot_ = {};
        captureAt_ = 0;
        busyUntil_ = tick + 12;
        waitFrom_ = tick;
        ++next_;
    }

    void After(uint64_t tick) {
        if (captureAt_ != 0 && tick >= captureAt_ && zvp::ScreenCapture::HasFrame() && !shot_.Valid())
            shot_ = zvp::ScreenCapture::LastFrame();
    }

    const std::vector<std::string>& Failures() const { return failures_; }
    bool Done() const { return next_ >= steps_.size(); }
    size_t Next() const { return next_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    uint64_t busyUntil_ = 0, waitFrom_ = 0, since_ = 0, captureAt_ = 0;
    int32_t lastScreen_ = -99;
    zvp::RgbaImage shot_;
    std::vector<std::string> failures_;
};

void Key(uint64_t tick, zv::host::InputScript& script, const char* key) {
    std::string error;
    script.Add(std::to_string(tick) + " key " + key + " down\n" + std::to_string(tick + 3) + " key " + key + " up\n",
               "key", &error);
}

auto Press(const char* key) {
    return [key](uint64_t tick, zv::host::InputScript& script) { Key(tick, script, key); };
}

auto TapOn(const char* button) {
    return [button](uint64_t tick, zv::host::InputScript& script) {
        float x = 0, y = 0;
        std::string error;
        if (sweep::WidgetCentre(button, &x, &y)) script.Add(sweep::TapLines(tick, x, y, 4), "tap", &error);
    };
}

// The picture shows exactly `row` lit on a front-end list; with `cursor`, the keyboard's
// focus cursor is shown on that button.
auto LitRow(std::string row, std::string cursor = "") {
    return [row, cursor](const zvp::RgbaImage& img, std::vector<std::string>* found) {
        const std::set<std::string> lit = LitButtons(img, Amber, 0.5);
        if (lit != std::set<std::string>{row}) found->push_back("lit " + Names(lit) + ", not {" + row + "}");
        if (cursor.empty()) return;
        if (!JoyNavIsCursorShown(&g_JoyNavigator)) found->push_back("no focus cursor");
        if (JoyNavGetFocusName(&g_JoyNavigator) != cursor)
            found->push_back("the cursor is on " + JoyNavGetFocusName(&g_JoyNavigator) + ", not on " + cursor);
    };
}

int RunRoad(LitRoad* road, uint64_t frames, std::string* log, bool verbose = false) {
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), frames);
    // A small phone screen of the same shape draws faster and lays out alike.
    options.width = 667;
    options.height = 375;
    options.verbose = verbose;
    zv::host::RunHooks hooks;
    hooks.beforeTick = [road](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        road->Before(app, tick, script);
    };
    hooks.afterTick = [road](zvp::Application&, uint64_t tick) { road->After(tick); };
    return kitscreen::RunGameLogged(options, hooks, log);
}

void Judge(const LitRoad& road, size_t steps, const std::string& log, int status) {
    ASSERT_EQ(status, 0) << log;
    for (const std::string& f : road.Failures()) ADD_FAILURE() << f;
    EXPECT_EQ(road.Next(), steps) << "the road stopped early";
}

// The first start by keys up to the main menu: Escape on the title, Return on Yes and on
// the notice's OK.
std::vector<Step> KeysToMainMenu() {
    return {{"the title", 0, nullptr, Press("escape")},
            {"the save question", 9, nullptr, Press("return")},
            {"the notice", 30, nullptr, Press("return")}};
}

// Up and Down move the focus cursor over the rows of the main menu, help and options and
// the play menu and leave the light where it is; Return presses the cursor's row, which its
// touch lights, and a menu come back to lights the row it was left by, the cursor on it.
TEST(ButtonSweepTest, TheLightStaysOnTheChosenRowWhileKeysMoveTheCursor) {
    ZV_RELEASE_ONLY("a run through the menus takes minutes under the sanitizers");
    std::vector<Step> steps = KeysToMainMenu();
    auto add = [&](const std::string& what, int screen, const std::string& lit, const std::string& cursor,
                   const char* key) {
        steps.push_back({what, screen, LitRow(lit, cursor), Press(key)});
    };
    add("main menu", 1, "Play Game", "Play Game", "down");
    add("main menu, one down", 1, "Play Game", "Help And Options", "down");
    add("main menu, two down", 1, "Play Game", "Exit", "down");
    add("main menu, three down (round)", 1, "Play Game", "Play Game", "up");
    add("main menu, one up (round)", 1, "Play Game", "Exit", "up");
    add("main menu, two up", 1, "Play Game", "Help And Options", "return");
    const char* const help[] = {"Controls", "Settings", "Credits", "Special", "PrivacyPolicy", "TermsOfUse", "Exit"};
    for (int i = 0; i < 7; ++i)
        add(std::string("help and options, cursor on ") + help[i], 3, "Controls", help[i], "down");
    add("help and options, round to the top", 3, "Controls", "Controls", "escape");
    add("main menu, back from help and options", 1, "Help And Options", "Help And Options", "up");
    add("main menu, up from help and options", 1, "Help And Options", "Play Game", "return");
    const char* const play[] = {"Arcade", "Original", "Zorky Box", "Records", "Name Register", "Exit"};
    for (int i = 0; i < 6; ++i)
        add(std::string("play game, cursor on ") + play[i], 2, "Arcade", play[i], i < 5 ? "down" : "escape");
    steps.push_back({"main menu, back from play game", 1, LitRow("Play Game", "Play Game"), nullptr});
    LitRoad road(steps);
    std::string log;
    const int status = RunRoad(&road, 4000, &log);
    Judge(road, steps.size(), log, status);
}

// A player who used the mouse, then presses Down: that key connects the keyboard and only
// shows the cursor, on the row the mouse left lit (CREDITS, come back to from the credits),
// which stays lit; the next Down moves the cursor alone, and Return presses the cursor's row.
TEST(ButtonSweepTest, ACursorShownByTheFirstKeyMovesNoLight) {
    ZV_RELEASE_ONLY("a run through the menus takes minutes under the sanitizers");
    const std::vector<Step> steps = {
        {"the title", 0, nullptr, TapOn("TitleStart")},
        {"the save question", 9, nullptr, TapOn("Yes")},
        {"the notice", 30, nullptr, TapOn("OK")},
        {"main menu", 1, nullptr, TapOn("Help And Options")},
        {"help and options", 3, nullptr, TapOn("Credits")},
        {"credits", 22, nullptr, TapOn("Credits")},
        {"help and options, back from the credits", 3, LitRow("Credits"), Press("down")},
        {"help and options, the first key", 3, LitRow("Credits", "Credits"), Press("up")},
        {"help and options, the second key", 3, LitRow("Credits", "Settings"), Press("return")},
        {"settings, by the cursor's Return", 10, nullptr, nullptr},
    };
    LitRoad road(steps);
    std::string log;
    const int status = RunRoad(&road, 4000, &log);
    Judge(road, steps.size(), log, status);
}

// A first start lights PLAY GAME on the main menu, by mouse as by keys; by keys the notice
// before it draws its two answers alike, the cursor marking OK.
class FirstStartTest : public testing::TestWithParam<bool> {};

TEST_P(FirstStartTest, LightsPlayGameAndByKeysTheNoticesCursorIsOnOK) {
    ZV_RELEASE_ONLY("a run to the main menu takes minutes under the sanitizers");
    const bool keys = GetParam();
    auto notice = [](const zvp::RgbaImage& img, std::vector<std::string>* found) {
        const std::set<std::string> lit = LitButtons(img, DarkFrame, 0.3);
        if (!lit.empty()) found->push_back("lit " + Names(lit) + ", where the notice lights no answer");
        if (!JoyNavIsCursorShown(&g_JoyNavigator)) found->push_back("no focus cursor");
        if (JoyNavGetFocusName(&g_JoyNavigator) != "OK") found->push_back("the cursor is not on OK");
    };
    std::vector<Step> steps;
    if (keys) {
        steps = {{"the title", 0, nullptr, Press("escape")},
                 {"the save question", 9, nullptr, Press("return")},
                 {"the notice", 30, notice, Press("return")},
                 {"main menu", 1, LitRow("Play Game", "Play Game"), nullptr}};
    } else {
        steps = {{"the title", 0, nullptr, TapOn("TitleStart")},
                 {"the save question", 9, nullptr, TapOn("Yes")},
                 {"the notice", 30, nullptr, TapOn("OK")},
                 {"main menu", 1, LitRow("Play Game"), nullptr}};
    }
    LitRoad road(steps);
    std::string log;
    const int status = RunRoad(&road, 2000, &log);
    Judge(road, steps.size(), log, status);
}

INSTANTIATE_TEST_SUITE_P(ButtonSweepTest, FirstStartTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "keys" : "mouse"; });

} // namespace
