// The words a player reads on the kit's screens, each where its screen shows it, in one run
// of the game in this process (1334 x 750, fixed-step clock): the save question's dim to the
// screen's edges; the settings after a tap on CONTROLS and the special options, each with
// one thing lit; a player's records heading in the big letters; the Zorky Box with no name
// (ENTRY framed as its button, the side panel's request) and its ENTER in its panel; driver
// select's name as a caption, not a button; the records list's names on their plates; and in a game the start countdown, TIME UP, GAME OVER and, in the Zorky Box,
// the jump's start banner, goal line and distance readout. Between frames the test moves the menus' paths and answers
// the game as a player's buttons would; the tap on CONTROLS is a touch of the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/host/Host.h"
#include "game/app/host/ScriptedInput.h"
#include "game/app/shell/GameZV.h"
#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/HudState.h"
#include "game/world/minigames/BoxGames.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"

// A named namespace: the folder's tests are compiled as one unit, and the helpers of other
// files have the same names.
namespace screenwords {

using namespace kitscreen;
using kittest::GoFrontEnd;
using kittest::OverlayReady;
using kittest::OverlayType;
using kittest::PressPad;

// Screen pixels of the design space: the 16:9 screen is 853.76 units wide, 640 in the middle.
constexpr float kDesignWidth = 480.0f * float(kWidth) / float(kHeight);
int Sx(float x) { return int((x + (kDesignWidth - 640.0f) / 2.0f) * float(kWidth) / kDesignWidth); }
int Sy(float y) { return int(y * float(kHeight) / 480.0f); }

int Luma(uint32_t c) { return int((c >> 24) + ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF)) / 3; }
// The countdown's orange (the words' tint, half see-through while they slide) over the road.
bool CountdownOrange(uint32_t c) {
    const int r = int(c >> 24), b = int((c >> 8) & 0xFF);
    return r > 120 && r - b > 70;
}
// The lit button's yellow, and the pale plate of a button that is not lit.
bool LitYellow(uint32_t c) {
    const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
    return r > 235 && g > 180 && g < 240 && b < 150;
}
bool PalePlate(uint32_t c) {
    const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
    return r > 200 && g > 200 && b > 170;
}

// The columns of a screen band holding a pixel that passes the test, as runs [first, last].
std::vector<std::pair<int, int>> InkRuns(const zvp::RgbaImage& img, int x0, int x1, int y0, int y1,
                                         bool (*ink)(uint32_t)) {
    std::vector<std::pair<int, int>> runs;
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
        bool any = false;
        for (int y = std::max(0, y0); y < std::min(img.height, y1) && !any; ++y) any = ink(img.At(x, y));
        if (!any) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// The widest stretch of columns without ink between the first and the last inked column.
int WidestGap(const std::vector<std::pair<int, int>>& runs, int* at = nullptr) {
    int widest = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        const int gap = runs[i].first - runs[i - 1].second - 1;
        if (gap > widest) {
            widest = gap;
            if (at != nullptr) *at = (runs[i].first + runs[i - 1].second) / 2;
        }
    }
    return widest;
}

// The first and the last row of a column range holding a pixel that passes the test.
std::pair<int, int> InkRows(const zvp::RgbaImage& img, int x0, int x1, int y0, int y1, bool (*ink)(uint32_t)) {
    int top = y1, bottom = -1;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
            if (ink(img.At(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

bool InFrontEnd() { return game_mode == GAME_MODE_FRONT_END && g_GameZV.m_bootLoader == nullptr; }
bool IdleFront() { return InFrontEnd() && OverlayType() == 0 && !ShutdownNoticePending; }

// One screen of the walk: wait for it, set it up, let it settle, then read its frame.
struct Stop {
    std::string name;
    std::function<bool()> ready;
    std::function<void(zv::host::InputScript&, int)> enter;
    int settle;
};

struct Shot {
    zvp::RgbaImage frame;
    TlProbeFrame probe;
    float countdownOffset = 0.0f;
};

} // namespace screenwords

using namespace screenwords;

TEST(ScreenWordsTest, EachWordStandsWholeWhereItsScreenShowsIt) {
    Rect control, back, specialExit;
    ASSERT_TRUE(LayoutButton(KitLayout("settings_ios_noselect_music.xml"), "Control", &control));
    ASSERT_TRUE(LayoutButton(KitLayout("settings_ios_noselect_music.xml"), "Back", &back));
    ASSERT_TRUE(LayoutButton(KitLayout("special.xml"), "Exit", &specialExit));
    Rect recordExit;
    ASSERT_TRUE(LayoutButton(KitLayout("putrecord.xml"), "Exit", &recordExit));
    const std::vector<Rect> ruleSwitch = LayoutButtons(KitLayout("putrecord.xml"), "Sign");
    ASSERT_EQ(ruleSwitch.size(), 2u);
    auto nothing = [](zv::host::InputScript&, int) {};
    auto front = [](std::vector<int> path) { return [path](zv::host::InputScript&, int) { GoFrontEnd(path); }; };
    const std::vector<Stop> walk = {
        // The first visit's save question over the title, the menus dimmed behind it.
        {"save_question", [] { return OverlayType() == 5 && OverlayReady(); }, nothing, 20},
        // The settings, then a tap on the CONTROLS value.
        {"settings", IdleFront, front({3, 1, 0}), 40},
        {"settings_controls_tapped", [] { return true; },
         [control](zv::host::InputScript& script, int t) {
             std::string error;
             const std::string at = TapAt(control);
             script.Add(std::to_string(t + 1) + " touch down 0 " + at + "\n" + std::to_string(t + 4) + " touch up 0 " +
                            at + "\n",
                        "tap", &error);
         },
         20},
        {"special", IdleFront, front({3, 3, 0}), 40},
        // The Zorky Box before any name is registered: YOUR NAME chosen, its ENTRY slot.
        {"zorky_box_no_name", IdleFront, front({0, 2, 0}), 50},
        // A player "WCA": the records menu, and the heading of WCA's own records.
        {"records", IdleFront,
         [](zv::host::InputScript&, int) {
             std::memcpy(g_SaveData.playerBlock(0), "WCA", 4);
             g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
             RebuildRankings();
             GoFrontEnd({0, 3, 0});
         },
         40},
        {"records_of_wca", IdleFront, front({0, 3, 1, 0}), 40},
        // The Zorky Box with its first mini-game chosen and the bike open: ENTER shown.
        {"zorky_box", IdleFront,
         [](zv::host::InputScript&, int) {
             g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] |= 0x1;
             GoFrontEnd({0, 2, 2});
         },
         60},
        // An Arcade game: driver select, its pages, the countdown's first word sliding in.
        {"loading", IdleFront,
         [](zv::host::InputScript&, int) {
             GoFrontEnd({0, 0, 0});
             LaunchGame();
         },
         1},
        {"driver_select", [] { return game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_DRIVER_SELECT; },
         nothing, 60},
        {"driver_chosen", [] { return true; }, [](zv::host::InputScript&, int) { PressPad(kPadBitA); }, 1},
        {"pages", [] { return CarSelectState == 4; }, [](zv::host::InputScript&, int) { CarSelectState = 5; }, 1},
        // Word one once its two copies have met in the middle (its 25th frame).
        {"countdown", [] { return game_sub_state == INGAME_RACE && g_StartCountdown.calls >= 256 - 1; }, nothing, 0},
        // The clock run out: TIME UP grown to its size.
        {"time_up", [] { return game_sub_state == INGAME_RACE && g_RaceWork.countdown <= 0; },
         [](zv::host::InputScript&, int) { g_RaceWork.gameClock = 2; }, 0},
        {"time_up_grown", [] { return (g_HudState.flags & HUD_TIME_UP) != 0 && g_HudState.timeUpCounter >= 10; },
         nothing, 0},
        // GAME OVER once its eight letters stand.
        {"game_over", [] { return game_sub_state == INGAME_GAME_OVER_TEXT && g_GameOverText.placing >= 8; }, nothing,
         2},
        // Back in the menus, the Zorky Box's jump: its distance readout while the car runs.
        {"box_jump", [] { return OverlayType() == 10 && OverlayReady(); },
         [](zv::host::InputScript&, int) {
             SetOverlayMenu(0);
             GoFrontEnd({0, 2, 2});
             LaunchGame();
         },
         1},
        {"box_readout",
         [] {
             return game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE &&
                    (g_BoxRun.overlay & kBoxDistanceReadout) != 0;
         },
         nothing, 30},
        // The game won: its result panel, slid in whole.
        {"box_result", [] { return game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE; },
         [](zv::host::InputScript&, int) { boxSucceed(); }, 125},
    };

    std::map<std::string, Shot> shots;
    size_t at = 0;
    int enteredAt = -1, shootAt = -1;
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = ScriptedRunOptions(dir.Path(), 9000);
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        const int t = int(tick);
        if (at >= walk.size()) {
            app.Quit(0);
            return;
        }
        // The first start's questions, whenever they come: start on the title, Yes to saving
        // (once its picture is taken), OK on the notice.
        if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && t % 20 == 0) PressPad(kPadBitStart);
        if (walk[at].name != "save_question" && OverlayType() == 5 && OverlayReady() && t % 10 == 0) PressPad(kPadBitA);
        if (InFrontEnd() && OverlayType() == 0 && ShutdownNoticePending && t % 30 == 0) PressPad(kPadBitA);
        // Start skips the results' roll, as a player taps through it.
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RESULTS && t % 10 == 0) PressPad(kPadBitStart);
        const Stop& stop = walk[at];
        if (shootAt >= 0 && t == shootAt + 1) {
            Shot& shot = shots[stop.name];
            shot.frame = zvp::ScreenCapture::LastFrame();
            shot.probe = tlProbeFrame();
            shot.countdownOffset = g_StartCountdown.offsets[0];
            tlProbeEnable(false);
            if (const char* out = std::getenv("ZV_SCREEN_WORDS_DIR")) {
                std::string error;
                zvp::WritePng(std::string(out) + "/" + stop.name + ".png", shot.frame, &error);
                std::printf("%s at frame %d\n", stop.name.c_str(), t);
            }
            ++at;
            enteredAt = shootAt = -1;
            return;
        }
        if (enteredAt < 0 && stop.ready()) {
            stop.enter(script, t);
            enteredAt = t;
        }
        if (enteredAt >= 0 && shootAt < 0 && t >= enteredAt + stop.settle) {
            shootAt = t;
            tlProbeEnable(true);
            tlProbeClear();
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        }
    };
    FrontEndStarted = 0;
    std::string log;
    const int status = RunGameLogged(options, hooks, &log);
    ASSERT_EQ(status, 0) << log;
    ASSERT_EQ(at, walk.size()) << "the walk stopped before " << walk[std::min(at, walk.size() - 1)].name;
    for (const Stop& s : walk) ASSERT_TRUE(shots[s.name].frame.Valid()) << s.name;

    // The dim behind a dialog reaches the outermost pixel column on either side: the edge
    // columns are as dark as their neighbours.
    {
        const zvp::RgbaImage& img = shots["save_question"].frame;
        int brighter = 0;
        for (int y = 20; y < kHeight - 20; y += 10) {
            if (Luma(img.At(0, y)) > Luma(img.At(3, y)) + 12) ++brighter;
            if (Luma(img.At(kWidth - 1, y)) > Luma(img.At(kWidth - 4, y)) + 12) ++brighter;
        }
        EXPECT_EQ(brighter, 0) << "rows whose edge column stays bright under the dim";
    }

    // A tap on CONTROLS lights no EXIT: the EXIT button stays a pale plate, as it is before.
    auto inside = [](const Rect& r) { return Rect{r.x + r.w / 4, r.y + r.h / 4, r.w / 2, r.h / 2}; };
    EXPECT_GT(CountInside(shots["settings"].frame, inside(back), PalePlate), 50);
    EXPECT_EQ(CountInside(shots["settings_controls_tapped"].frame, inside(back), LitYellow), 0) << "EXIT lit";
    EXPECT_GT(CountInside(shots["settings_controls_tapped"].frame, inside(back), PalePlate), 50) << "EXIT lit";
    // SPECIAL: its first row lit, its EXIT not.
    EXPECT_EQ(CountInside(shots["special"].frame, inside(specialExit), LitYellow), 0) << "EXIT lit beside the row";
    EXPECT_GT(CountInside(shots["special"].frame, inside(specialExit), PalePlate), 50);

    // A records table: the AR tab lit and EXIT not; the switch to the other rules' tables is
    // drawn on each of its two buttons.
    EXPECT_EQ(CountInside(shots["records_of_wca"].frame, inside(recordExit), LitYellow), 0) << "EXIT lit beside AR";
    for (const Rect& r : ruleSwitch)
        EXPECT_GT(CountInside(shots["records_of_wca"].frame, inside(r), Dark), 20) << "an undrawn switch at " << r.x;

    // "WCA RECORDS" in the big letters: W as tall as C and A.
    {
        const zvp::RgbaImage& img = shots["records_of_wca"].frame;
        const auto runs = InkRuns(img, Sx(30.0f), Sx(200.0f), Sy(16.0f), Sy(64.0f), Dark);
        ASSERT_GE(runs.size(), 3u);
        const auto w = InkRows(img, runs[0].first, runs[0].second + 1, Sy(16.0f), Sy(64.0f), Dark);
        const auto c = InkRows(img, runs[1].first, runs[1].second + 1, Sy(16.0f), Sy(64.0f), Dark);
        const auto a = InkRows(img, runs[2].first, runs[2].second + 1, Sy(16.0f), Sy(64.0f), Dark);
        EXPECT_NEAR(w.second - w.first, a.second - a.first, 3) << "W against A";
        EXPECT_NEAR(w.second - w.first, c.second - c.first, 4) << "W against C";
        EXPECT_NEAR(w.first, a.first, 2) << "W's top against A's";
    }

    // With no name, the Zorky Box's way in is a button, and the side panel says what it is
    // for: ENTRY stands inside a button frame, the name entry's request inside the panel.
    {
        const Shot& s = shots["zorky_box_no_name"];
        const auto inside = [](const TlProbeBox& t, int kind, const Shot& shot) {
            for (const TlProbeContainer& c : shot.probe.containers)
                if (c.kind == kind && c.box.x0 <= t.x0 && c.box.x1 >= t.x1 && c.box.y0 <= t.y0 && c.box.y1 >= t.y1)
                    return true;
            return false;
        };
        int entries = 0, prompts = 0;
        for (const TlProbeText& t : s.probe.texts) {
            if (t.text == L"ENTRY") {
                ++entries;
                EXPECT_TRUE(inside(t.box, 0, s)) << "ENTRY is a bare word, not a button";
            } else if (t.text == L"Please enter your name.") {
                ++prompts;
                EXPECT_TRUE(inside(t.box, 1, s)) << "the request out of the side panel";
            }
        }
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(prompts, 1) << "no side panel for YOUR NAME";
    }

    // Driver select: the chosen driver's name is a caption on a band of the driver's colour,
    // not a button (nothing acts on a tap there): no button frame holds it.
    {
        const Shot& s = shots["driver_select"];
        int names = 0;
        for (const TlProbeText& t : s.probe.texts) {
            if (t.text != L"ORVY") continue;
            ++names;
            for (const TlProbeContainer& c : s.probe.containers)
                EXPECT_FALSE(c.kind == 0 && c.box.x0 <= t.box.x0 && c.box.x1 >= t.box.x1 && c.box.y0 <= t.box.y0 &&
                             c.box.y1 >= t.box.y1)
                    << "the driver's name stands in a button's frame";
        }
        EXPECT_EQ(names, 1);
    }

    // The Zorky Box's ENTER stands inside the side panel (the design area from x 312 to 632
    // and y 72 to 452), not half out of its right edge.
    {
        const Shot& s = shots["zorky_box"];
        int enters = 0;
        for (const TlProbeText& t : s.probe.texts) {
            if (t.text != L"ENTER") continue;
            ++enters;
            EXPECT_GE(t.box.x0, float(Sx(312.0f)));
            EXPECT_LE(t.box.x1, float(Sx(632.0f))) << "ENTER out of the panel's right edge";
            EXPECT_LE(t.box.y1, float(Sy(452.0f))) << "ENTER below the panel";
        }
        EXPECT_EQ(enters, 1);
    }

    // The records list: a name and its label stand in the middle of their row's plate, not
    // on its bottom edge.
    {
        const Shot& s = shots["records"];
        int rows = 0;
        for (const TlProbeText& t : s.probe.texts) {
            if (t.text != L"WCA") continue;
            for (const TlProbeContainer& c : s.probe.containers) {
                const float cy = (t.box.y0 + t.box.y1) / 2.0f;
                if (c.box.x0 > t.box.x0 || c.box.x1 < t.box.x1 || c.box.y0 > cy || c.box.y1 < cy) continue;
                // The plate's fill between its borders, and the letters' ink on it.
                const int x = int(t.box.x0) + 2;
                int top = int(c.box.y0), bottom = int(c.box.y1);
                while (top < bottom && Dark(s.frame.At(x - 4, top))) ++top;
                while (bottom > top && Dark(s.frame.At(x - 4, bottom))) --bottom;
                const auto ink = InkRows(s.frame, int(t.box.x0), int(t.box.x1), top + 1, bottom, Dark);
                ASSERT_LE(ink.first, ink.second);
                const int above = ink.first - top, below = bottom - ink.second;
                EXPECT_GE(below, 4) << "the name on its plate's bottom edge";
                EXPECT_NEAR(above, below, 5) << "the name off the middle of its plate";
                ++rows;
            }
        }
        EXPECT_EQ(rows, 1) << "the name WCA on its row's plate";
    }

    // The countdown's first word, its two copies met: one whole word, at full strength, as
    // wide on the left of the middle as on the right.
    {
        const Shot& s = shots["countdown"];
        ASSERT_GT(s.countdownOffset, -6.0f);
        const auto runs = InkRuns(s.frame, Sx(20.0f), Sx(620.0f), Sy(215.0f), Sy(265.0f), CountdownOrange);
        ASSERT_FALSE(runs.empty()) << "the word";
        const int left = Sx(320.0f) - runs.front().first, right = runs.back().second - Sx(320.0f);
        EXPECT_GT(left, Sx(360.0f) - Sx(320.0f)) << "the word's left half";
        EXPECT_NEAR(left, right, 4) << "centred on the middle: one word, not two apart";
    }

    // TIME UP and GAME OVER: a blank between the words, wider than between two letters.
    {
        const zvp::RgbaImage& img = shots["time_up_grown"].frame;
        // The letters' pale yellow (the tint 1, 1, 0.7 on white).
        auto pale = [](uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 120; };
        const auto runs = InkRuns(img, Sx(150.0f), Sx(530.0f), Sy(205.0f), Sy(275.0f), pale);
        int gapAt = 0;
        const int gap = WidestGap(runs, &gapAt);
        EXPECT_GE(gap, Sx(16.0f) - Sx(0.0f)) << "TIME and UP run together";
        EXPECT_NEAR(gapAt, Sx(400.0f), Sx(30.0f) - Sx(0.0f)) << "the blank not between TIME and UP";
    }
    {
        const zvp::RgbaImage& img = shots["game_over"].frame;
        auto gold = [](uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 140; };
        const auto runs = InkRuns(img, Sx(60.0f), Sx(580.0f), Sy(200.0f), Sy(280.0f), gold);
        int gapAt = 0;
        const int gap = WidestGap(runs, &gapAt);
        EXPECT_NEAR(gapAt, Sx(320.0f), Sx(12.0f) - Sx(0.0f)) << "the widest blank is not between GAME and OVER";
        int letterGap = 0;
        for (size_t i = 1; i < runs.size(); ++i) {
            const int g = runs[i].first - runs[i - 1].second - 1;
            if (std::abs((runs[i].first + runs[i - 1].second) / 2 - gapAt) > 4) letterGap = std::max(letterGap, g);
        }
        EXPECT_GE(gap, letterGap + Sx(20.0f) - Sx(0.0f)) << "GAME and OVER no further apart than two letters";
    }

    // The Zorky Box result: the ranking's rows inside the panel's frame and drawn over the
    // race's taxi, and the name under its caption "your name" (printed from y 144 to 157).
    {
        const Shot& s = shots["box_result"];
        const TlProbeContainer* frame = nullptr;
        for (const TlProbeContainer& c : s.probe.containers)
            if (c.kind == 1) frame = &c;
        ASSERT_NE(frame, nullptr) << "no panel frame";
        int rows = 0, name = 0;
        for (const TlProbeText& t : s.probe.texts) {
            const std::string what(t.text.begin(), t.text.end());
            if (t.text == L"your name") continue; // the caption itself
            if (t.box.y1 < float(Sy(200.0f))) {
                ++name;
                EXPECT_GE(t.box.y0, float(Sy(157.0f))) << what << ": a letter of the name over its caption";
                continue;
            }
            if (t.box.y0 < float(Sy(300.0f))) continue;
            ++rows;
            EXPECT_GT(t.box.x0, frame->box.x0) << what << " left of the frame";
            EXPECT_LT(t.box.x1, frame->box.x1) << what << " right of the frame";
            EXPECT_GT(t.box.y0, frame->box.y0) << what << " above the frame";
            EXPECT_LT(t.box.y1, frame->box.y1) << what << " below the frame";
            if (t.text != L"-" && t.text != L".") {
                EXPECT_GT(
                    CountPixels(s.frame, int(t.box.x0), int(t.box.y0), int(t.box.x1) + 1, int(t.box.y1) + 1, Bright), 4)
                    << what << " at " << t.box.x0 << ", " << t.box.y0 << " hidden by the race";
            }
        }
        EXPECT_EQ(name, 3);
        EXPECT_GE(rows, 3 * 9) << "the three rows of the ranking";
    }

    // The Zorky Box jump's distance readout at the top right, under the start banner: no kit
    // placeholder picture anywhere (the readout's point is a picture of its own, the banner's
    // READY? another).
    {
        const Shot& s = shots["box_readout"];
        for (const TlProbePlaceholder& p : s.probe.placeholders)
            ADD_FAILURE() << "a placeholder picture (" << p.width << " x " << p.height << ") at " << p.box.x0 << ", "
                          << p.box.y0;
        EXPECT_GT(CountPixels(s.frame, Sx(520.0f), Sy(86.0f), kWidth, Sy(122.0f), Yellow), 100) << "the digits";
        // The DISTANCE label's letters end above the digits' pictures: drawn after it, they
        // would hide the feet of its letters.
        std::map<int, std::vector<TlProbeBox>> boxes;
        for (const TlProbeShape& shape : s.probe.shapes)
            if (shape.slot >= 0) boxes[shape.slot].push_back(shape.box);
        ASSERT_EQ(boxes[501].size(), 1u) << "the DISTANCE label";
        const TlProbeBox label = boxes[501][0];
        auto green = [](uint32_t c) {
            const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
            return r < 80 && g > 150 && b > 50 && b < 160;
        };
        const auto [letterTop, letterBottom] =
            InkRows(s.frame, int(label.x0), int(std::ceil(label.x1)), int(label.y0), int(std::ceil(label.y1)), green);
        ASSERT_GE(letterBottom, letterTop) << "no letters of DISTANCE";
        for (int slot = 80; slot <= 89; ++slot)
            for (const TlProbeBox& digit : boxes[slot]) {
                if (digit.x1 > label.x0 && digit.x0 < label.x1) {
                    EXPECT_LT(float(letterBottom), digit.y0) << "digit " << slot - 80 << " over the label's letters";
                }
            }
        // ... and a line of ground shows between them and the digits' own letters.
        const auto [digitTop, digitBottom] =
            InkRows(s.frame, int(label.x0), int(std::ceil(label.x1)), int(label.y0), Sy(122.0f), Yellow);
        ASSERT_GE(digitBottom, digitTop) << "no digits under the label";
        EXPECT_GE(digitTop - letterBottom - 1, Sy(2.0f)) << "DISTANCE and the digits touch";
        // "JUMP TO 150m" reads as one line: a word space between the words and letters of
        // about one height.
        auto orange = [](uint32_t c) {
            const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
            return r > 200 && g > 110 && g < 220 && b < 90;
        };
        int lastEnd = -1, firstHeight = 0;
        for (int slot : {487, 488, 482}) {
            ASSERT_EQ(boxes[slot].size(), 1u) << slot;
            const TlProbeBox& b = boxes[slot][0];
            const auto runs =
                InkRuns(s.frame, int(b.x0), int(std::ceil(b.x1)), int(b.y0), int(std::ceil(b.y1)), orange);
            ASSERT_FALSE(runs.empty()) << slot;
            const auto [top, bottom] =
                InkRows(s.frame, int(b.x0), int(std::ceil(b.x1)), int(b.y0), int(std::ceil(b.y1)), orange);
            const int height = bottom - top + 1;
            if (lastEnd >= 0) {
                EXPECT_GE(runs.front().first - lastEnd - 1, Sx(4.0f) - Sx(0.0f)) << "no word space before " << slot;
                EXPECT_NEAR(height, firstHeight, firstHeight / 4) << "letters of " << slot << " vs JUMP";
            } else {
                firstHeight = height;
            }
            lastEnd = runs.back().second;
        }
    }
}
