// The menus by the keyboard alone, as a player who sees only the screen takes them: on every
// screen of the focus map the walk moves the focus cursor with the arrow keys to the button
// it wants and presses Return. After each key the cursor must have been drawn (queued with
// its picture, not only asked for) beside the focused button, its tip 14 units left of the
// button's middle; and Return must act on that button: the screen its touch opens comes.
// The walk goes from the title through the save question, the notice, the main menu, help
// and options with its pages, settings and special rows, the play menu, the records and a
// record table, the name register and the name editor, the Zorky Box, the rule list, driver
// select and the pages before a race, the race's pause menu with its help and settings, and
// after the race has run out the records entry. A page over help and options (PRIVACY
// POLICY, TERMS OF USE) is closed with B, after which the first key must show the cursor.
// A question opens its cursor on the answer it lights (No, where a Return on Yes would
// delete a name, quit the race or throw a result away), and a screen on a button it draws;
// a row of SPECIAL switches in place on Return, as its tap does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/app/host/Host.h"
#include "game/core/GameState.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/UiData.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

// The cursor as the last frame drew it.
struct CursorDraw {
    uint64_t frame = 0;
    float x = 0, y = 0;
    int queued = 0;
};
uint64_t g_Frame = 0;
CursorDraw g_LastCursor;
int (*g_GameDraw)(int, float, float) = nullptr;

int RecordDraw(int sprite, float x, float y) {
    const int queued = g_GameDraw != nullptr ? g_GameDraw(sprite, x, y) : 0;
    if (sprite == kJoyNavCursorSprite) g_LastCursor = {g_Frame, x, y, queued};
    return queued;
}

// One leg: on `screen` the cursor is walked to `button` and Return pressed; or, with no
// button, `key` pressed (the title's start, the race's pause).
struct KeyLeg {
    int screen;
    const char* button;
    const char* key = "";
    uint64_t patience = 1500; // frames the screen may take to come
    bool hidden = false;      // the cursor is hidden when the screen comes back: a key shows it
    // The button the cursor must stand on when the screen comes, before any key: a question
    // opens its cursor on its lit answer, a screen on a button it draws.
    const char* first = nullptr;
};

const char* const kDirections[4] = {"up", "down", "left", "right"};

// The first key of the shortest way along the focus map from the focused button to `to`,
// or "" when the map has none.
std::string FirstStep(const std::string& to) {
    const std::vector<JoyNavFocusEntry>& list = g_JoyNavigator.focusList;
    const int n = int(list.size());
    int from = -1, goal = -1;
    for (int i = 0; i < n; ++i) {
        if (from < 0 && list[size_t(i)].name == JoyNavGetFocusName(&g_JoyNavigator)) from = i;
        if (goal < 0 && list[size_t(i)].name == to) goal = i;
    }
    if (from < 0 || goal < 0) return "";
    std::vector<int> first(size_t(n), -1);
    std::deque<int> queue{from};
    first[size_t(from)] = 4;
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        if (at == goal) return kDirections[first[size_t(at)]];
        const JoyNavFocusEntry& e = list[size_t(at)];
        const int next[4] = {e.up, e.down, e.left, e.right};
        for (int d = 0; d < 4; ++d) {
            const int k = next[d] - 1;
            if (k < 0 || k >= n || first[size_t(k)] != -1) continue;
            first[size_t(k)] = at == from ? d : first[size_t(at)];
            queue.push_back(k);
        }
    }
    return "";
}

class KeyWalker {
public:
    explicit KeyWalker(std::vector<KeyLeg> legs) : legs_(std::move(legs)) {}

    void Step(zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        g_Frame = tick;
        if (g_MenuType != lastScreen_) {
            lastScreen_ = g_MenuType;
            since_ = tick;
            screens_ += " " + std::to_string(g_MenuType);
        }
        if (leg_ >= legs_.size()) {
            if (tick > busyUntil_ + 10) app.Quit(0);
            return;
        }
        const KeyLeg& leg = legs_[leg_];
        if (tick > legFrom_ + leg.patience)
            return Stop("screen " + std::to_string(leg.screen) + " never came, or " +
                        (leg.button != nullptr ? leg.button : leg.key) + " was never reached");
        if (tick < busyUntil_ || tick < since_ + 20 || !sweep::ScreenReady(leg.screen, 0)) return;
        if (leg.button == nullptr) {
            Press(tick, script, leg.key, 60);
            return Next(tick);
        }
        if (leg.hidden && !shownByKey_ && moves_ == 0 && JoyNavIsCursorShown(&g_JoyNavigator))
            failures_.push_back("screen " + std::to_string(leg.screen) + ": the cursor is shown before a key");
        // The cursor, once shown, is drawn beside the focused button every frame.
        if (leg.first != nullptr && moves_ == 0 && !firstChecked_) {
            firstChecked_ = true;
            if (JoyNavGetFocusName(&g_JoyNavigator) != leg.first)
                failures_.push_back("screen " + std::to_string(leg.screen) + " opened with the cursor on '" +
                                    JoyNavGetFocusName(&g_JoyNavigator) + "', not on " + leg.first);
        }
        if (JoyNavIsCursorShown(&g_JoyNavigator)) {
            if (!checked_) {
                CheckCursor(leg);
                checked_ = true;
            }
        } else if (!shownByKey_) {
            // A hidden cursor: the first key only shows it.
            Press(tick, script, "down", 14);
            shownByKey_ = true;
            return;
        } else {
            return Stop("a key did not show the cursor on screen " + std::to_string(leg.screen));
        }
        const std::string focus = JoyNavGetFocusName(&g_JoyNavigator);
        if (focus == leg.button) {
            Press(tick, script, "return", 0);
            return Next(tick);
        }
        if (++moves_ > 30) return Stop(std::string("the cursor never reached ") + leg.button);
        const std::string key = FirstStep(leg.button);
        if (key.empty())
            return Stop(std::string("no way from ") + focus + " to " + leg.button + " in the screen's focus map");
        Press(tick, script, key.c_str(), 14);
        checked_ = false;
    }

    const std::vector<std::string>& Failures() const { return failures_; }
    size_t LegsDone() const { return leg_; }
    size_t LegCount() const { return legs_.size(); }

private:
    void Press(uint64_t tick, zv::host::InputScript& script, const char* key, uint64_t busy) {
        std::string error;
        script.Add(
            std::to_string(tick) + " key " + key + " down\n" + std::to_string(tick + 3) + " key " + key + " up\n",
            "key", &error);
        busyUntil_ = tick + busy;
    }
    void Next(uint64_t tick) {
        ++leg_;
        legFrom_ = tick;
        moves_ = 0;
        checked_ = shownByKey_ = firstChecked_ = false;
        busyUntil_ = std::max(busyUntil_, tick + 10);
        // The next screen must come: the one before may stand on under it for a while.
        since_ = tick;
    }
    void Stop(const std::string& why) {
        failures_.push_back(why + " (screen " + std::to_string(g_MenuType) + ", focus '" +
                            JoyNavGetFocusName(&g_JoyNavigator) + "'; screens so far:" + screens_ + ")");
        leg_ = legs_.size();
    }
    void CheckCursor(const KeyLeg& leg) {
        const std::string focus = JoyNavGetFocusName(&g_JoyNavigator);
        const std::string where = "screen " + std::to_string(leg.screen) + ", cursor on " + focus + ": ";
        if (g_LastCursor.frame + 2 < g_Frame) {
            failures_.push_back(where + "the cursor was not drawn");
            return;
        }
        if (g_LastCursor.queued == 0) failures_.push_back(where + "the cursor has no picture");
        for (const sweep::Button& b : sweep::ScreenButtons()) {
            if (b.name != focus) continue;
            float px = 0, py = 0;
            JoyNavToPixels(g_LastCursor.x + 14.0f, g_LastCursor.y, &px, &py);
            if (std::fabs(px - b.x) > 2.0f || std::fabs(py - b.y) > 2.0f)
                failures_.push_back(where + "drawn for (" + std::to_string(int(px)) + ", " + std::to_string(int(py)) +
                                    "), the button's middle is (" + std::to_string(int(b.x)) + ", " +
                                    std::to_string(int(b.y)) + ")");
            return;
        }
        failures_.push_back(where + "no such button on the screen");
    }

    std::vector<KeyLeg> legs_;
    size_t leg_ = 0;
    uint64_t busyUntil_ = 0, since_ = 0, legFrom_ = 0;
    int32_t lastScreen_ = -99;
    int moves_ = 0;
    bool checked_ = false, shownByKey_ = false, firstChecked_ = false;
    std::vector<std::string> failures_;
    std::string screens_;
};

TEST(ButtonSweepTest, KeysAloneSeeTheCursorBesideTheButtonReturnPressesOnEveryScreen) {
    ZV_RELEASE_ONLY("a walk through the menus into a race takes minutes under the sanitizers");
    const std::vector<KeyLeg> legs = {
        {0, nullptr, "escape"},
        {9, "Yes"},
        {30, "OK"},
        {1, "Help And Options"},
        {3, "Controls"},
        {23, "Exit"},
        // A page over the menu: B closes it, and the first key after it shows the cursor.
        {3, "PrivacyPolicy"},
        {3, nullptr, "escape"},
        {3, "TermsOfUse", "", 1500, true},
        {3, nullptr, "escape"},
        {3, "Settings", "", 1500, true},
        {10, "Exit"},
        {9, "No"}, // leaving the settings asks to save them
        {3, "Special"},
        // A row's Return switches it in place (a locked row only lights), as its tap does.
        {24, "Arrow"},
        {24, "Exit"},
        {3, "Exit"},
        {1, "Play Game"},
        {2, "Records"},
        {11, "Total"},
        {12, "Exit"},
        {11, "Exit"},
        // A menu come back to opens its cursor on the row it lights: RECORDS, left last.
        // With no name registered the Zorky Box's grid and ENTER are not there: the cursor
        // begins on the name row, whose Return opens the name entry.
        {2, "Zorky Box", "", 1500, false, "Records"},
        {13, "Name", "", 1500, false, "Name"},
        {8, "Exit"},
        {13, "Exit"},
        {2, "Name Register"},
        {6, "1 Name"},
        // The box goes to the third letter; after a No to the question the editor comes
        // back with the box there, and the cursor beside it.
        {8, "Right Middle"},
        {8, "Enter"},
        {9, "No"},
        {8, "Enter", "", 1500, false, "Right Middle"},
        {9, "Yes"}, // register the name
        // The delete question opens with No lit: its cursor is there too, and Return keeps
        // the name; the register comes back with DELETE NAME lit and the cursor on it.
        {6, "Delete Name"},
        {9, "No", "", 1500, false, "No"},
        {6, "Exit", "", 1500, false, "Delete Name"},
        {2, "Zorky Box"},
        {13, "Exit"},
        {2, "Arcade"},
        {4, "Arcade Rule"},
        {15, "ORVY"},
        {25, "Exit"},
        {sweep::kRaceScreen, nullptr, "space"},
        {18, "Help And Option"},
        {19, "Settings"},
        {20, "Exit"},
        {19, "Exit"},
        {18, "Main Menu"},
        {9, "No", "", 1500, false, "No"}, // the quit question: Return stays in the race
        {18, "Resume"},
        // The race runs out; its result is kept under the name registered above. The records
        // entry comes with the cursor hidden: the first key shows it.
        {16, "NO Enter Name", "", 9000, true},
        {9, "No", "", 1500, false, "No"}, // don't register? Return keeps the result
        {16, "RecordsEnterName 1"},
        {1, "Play Game"},
        {2, nullptr, "escape"},
    };
    KeyWalker walker(legs);
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 16000);
    // A small phone screen of the same shape draws faster and lays out alike.
    options.width = 667;
    options.height = 375;
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (g_MenuLinks.drawSprite != &RecordDraw) {
            g_GameDraw = g_MenuLinks.drawSprite;
            g_MenuLinks.drawSprite = &RecordDraw;
        }
        // The title takes keys once its start is armed.
        if (game_mode == GAME_MODE_TITLE && tick < 560) return;
        walker.Step(app, tick, script);
    };
    std::string log;
    const int status = kitscreen::RunGameLogged(options, hooks, &log);
    if (g_MenuLinks.drawSprite == &RecordDraw) g_MenuLinks.drawSprite = g_GameDraw;
    ASSERT_EQ(status, 0) << log;
    for (const std::string& f : walker.Failures()) ADD_FAILURE() << f;
    EXPECT_EQ(walker.LegsDone(), legs.size());
}

// The keys to the main menu of a first start: the title, the save question, the notice.
std::vector<KeyLeg> KeyLegsToMainMenu() { return {{0, nullptr, "escape"}, {9, "Yes"}, {30, "OK"}}; }

// A run whose walk takes `legs`, after which `then` has the frames: it returns true when
// it is done.
int RunWalkThen(KeyWalker* walker, const std::function<bool(uint64_t, zv::host::InputScript&)>& then,
                std::string* log) {
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 4000);
    options.width = 667;
    options.height = 375;
    zv::host::RunHooks hooks;
    bool walked = false;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (g_MenuLinks.drawSprite != &RecordDraw) {
            g_GameDraw = g_MenuLinks.drawSprite;
            g_MenuLinks.drawSprite = &RecordDraw;
        }
        if (game_mode == GAME_MODE_TITLE && tick < 560) return;
        if (!walked) {
            walked = walker->LegsDone() == walker->LegCount() || !walker->Failures().empty();
            if (!walked) return walker->Step(app, tick, script);
        }
        if (!walker->Failures().empty() || then(tick, script)) app.Quit(0);
    };
    const int status = kitscreen::RunGameLogged(options, hooks, log);
    if (g_MenuLinks.drawSprite == &RecordDraw) g_MenuLinks.drawSprite = g_GameDraw;
    return status;
}

// A key pressed while the play menu slides in, before its buttons are there, is not lost:
// the cursor comes on the play menu moved by it (Down: from ARCADE to ORIGINAL), as the
// player who pressed it while the menu was already drawn expects.
TEST(ButtonSweepTest, AKeyPressedWhileAMenuSlidesInActsOnTheNextScreen) {
    ZV_RELEASE_ONLY("a run of the program through the menus");
    std::vector<KeyLeg> legs = KeyLegsToMainMenu();
    legs.push_back({1, "Play Game"});
    KeyWalker walker(legs);
    uint64_t downAt = 0, readyFrom = 0;
    std::string heldOn, focus;
    bool shown = false;
    std::string log;
    const int status = RunWalkThen(
        &walker,
        [&](uint64_t tick, zv::host::InputScript& script) {
            if (downAt == 0) {
                // Return was pressed on PLAY GAME: its buttons went with the decide, and the
                // menu slides out and the play menu in.
                if (g_MenuType == 1 && sweep::ScreenButtons().empty()) {
                    downAt = tick;
                    heldOn = std::to_string(g_MenuType);
                    std::string error;
                    script.Add(std::to_string(tick) + " key down down\n" + std::to_string(tick + 3) + " key down up\n",
                               "key", &error);
                }
                return tick > 3000;
            }
            if (!sweep::ScreenReady(2, 0)) return tick > downAt + 600;
            if (readyFrom == 0) readyFrom = tick;
            if (tick < readyFrom + 20) return false;
            focus = JoyNavGetFocusName(&g_JoyNavigator);
            shown = JoyNavIsCursorShown(&g_JoyNavigator);
            return true;
        },
        &log);
    ASSERT_EQ(status, 0) << log;
    for (const std::string& f : walker.Failures()) ADD_FAILURE() << f;
    ASSERT_NE(downAt, 0u) << "the main menu never stood without its buttons after Return";
    ASSERT_NE(readyFrom, 0u) << "the play menu never came";
    EXPECT_TRUE(shown) << "no cursor on the play menu";
    EXPECT_EQ(focus, "Original") << "Down, pressed while the play menu slid in, was lost";
}

// Leaving the settings by EXIT takes their buttons at once: a tap on the BGM switch while
// the list slides out switches nothing (it had switched the music the player had left).
TEST(ButtonSweepTest, LeavingTheSettingsATapWhileTheyGoSwitchesNothing) {
    ZV_RELEASE_ONLY("a run of the program through the menus");
    std::vector<KeyLeg> legs = KeyLegsToMainMenu();
    legs.push_back({1, "Help And Options"});
    legs.push_back({3, "Settings"});
    KeyWalker walker(legs);
    float muteX = 0, muteY = 0;
    int32_t music = -1, musicAfter = -1;
    uint64_t exitAt = 0, tappedAt = 0;
    std::string log;
    const int status = RunWalkThen(
        &walker,
        [&](uint64_t tick, zv::host::InputScript& script) {
            std::string error;
            if (exitAt == 0) {
                // The settings stand: remember the switch, then EXIT by keys.
                if (!sweep::ScreenReady(10, 0) || !sweep::WidgetCentre("Mute", &muteX, &muteY)) return tick > 3000;
                if (JoyNavGetFocusName(&g_JoyNavigator) != "Exit" || !JoyNavIsCursorShown(&g_JoyNavigator)) {
                    if (tick % 16 == 0)
                        script.Add(std::to_string(tick) + " key up down\n" + std::to_string(tick + 3) + " key up up\n",
                                   "key", &error);
                    return tick > 3000;
                }
                if (tick % 16 != 0) return false;
                music = GetMusicState();
                exitAt = tick;
                script.Add(std::to_string(tick) + " key return down\n" + std::to_string(tick + 3) + " key return up\n",
                           "key", &error);
                return false;
            }
            // The list slides out for 20 frames: the tap comes in the middle of it.
            if (tappedAt == 0 && tick == exitAt + 8) {
                tappedAt = tick;
                script.Add(sweep::TapLines(tick, muteX, muteY, 4), "tap", &error);
            }
            if (tick < exitAt + 40) return false;
            musicAfter = GetMusicState();
            return true;
        },
        &log);
    ASSERT_EQ(status, 0) << log;
    for (const std::string& f : walker.Failures()) ADD_FAILURE() << f;
    ASSERT_NE(tappedAt, 0u) << "the settings never stood with the cursor on EXIT";
    EXPECT_EQ(musicAfter, music) << "a tap on BGM after EXIT switched the music";
}

} // namespace

namespace {

// RECORDS with no name registered: the four players' rows are grey, and neither a key nor a
// tap can choose one. Down from TOTAL RECORDS passes them to EXIT, and a tap on a grey row
// leaves the player on RECORDS (a chosen grey row had left for the play menu).
TEST(ButtonSweepTest, TheRecordsGreyRowsAreNoStopsAndATapThereStays) {
    ZV_RELEASE_ONLY("a run of the program through the menus");
    std::vector<KeyLeg> legs = KeyLegsToMainMenu();
    legs.push_back({1, "Play Game"});
    legs.push_back({2, "Records"});
    KeyWalker walker(legs);
    std::string focus;
    int32_t afterTap = -1;
    uint64_t readyFrom = 0, downAt = 0, tapAt = 0;
    std::string log;
    const int status = RunWalkThen(
        &walker,
        [&](uint64_t tick, zv::host::InputScript& script) {
            std::string error;
            if (readyFrom == 0) {
                if (sweep::ScreenReady(11, 0)) readyFrom = tick;
                return tick > 3000;
            }
            if (tick < readyFrom + 20) return false;
            if (downAt == 0) {
                // The first key may only show the cursor: Down until it has left TOTAL RECORDS.
                if (JoyNavIsCursorShown(&g_JoyNavigator) && JoyNavGetFocusName(&g_JoyNavigator) != "Total") {
                    downAt = tick;
                    focus = JoyNavGetFocusName(&g_JoyNavigator);
                } else if (tick % 20 == 0) {
                    script.Add(std::to_string(tick) + " key down down\n" + std::to_string(tick + 3) + " key down up\n",
                               "key", &error);
                }
                return tick > readyFrom + 600;
            }
            if (tapAt == 0) {
                // The middle of the second player's row, where its grey frame is drawn.
                CoordRow rows[6];
                if (LangFileDirData::GetCoordList(&g_UiData, "record|RecordList", rows, 6) < 3) return true;
                float px = 0, py = 0;
                JoyNavToPixels(rows[2].x, rows[2].y, &px, &py);
                tapAt = tick;
                script.Add(sweep::TapLines(tick, px, py, 4), "tap", &error);
                return false;
            }
            if (tick < tapAt + 60) return false;
            afterTap = g_MenuType;
            return true;
        },
        &log);
    ASSERT_EQ(status, 0) << log;
    for (const std::string& f : walker.Failures()) ADD_FAILURE() << f;
    ASSERT_NE(downAt, 0u) << "the cursor never left TOTAL RECORDS";
    EXPECT_EQ(focus, "Exit") << "Down from TOTAL RECORDS stopped on a grey row";
    EXPECT_EQ(afterTap, 11) << "a tap on a grey row left RECORDS";
}

// Driver select by keys, as the player tried it: the taps of a first start to the rules, then
// Down onto the faces, Right twice (LUMA is chosen at once), Down to the back button and Up
// again. The cursor comes back to the chosen face, LUMA, as a list comes back on its lit
// row: it had come back to the first face and chosen ORVY with no sign that LUMA went.
TEST(ButtonSweepTest, TheDriverFacesComeBackByKeysOnTheChosenDriver) {
    ZV_RELEASE_ONLY("a run of the program into driver select");
    const char* source = std::getenv("ZV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string arcade = zvtest::ReadFile(std::string(source) + "/scripts/play-arcade.txt");
    // The road of a first game up to the rules; driver select comes about frame 1130.
    const std::string toRules = arcade.substr(0, arcade.find("# driver 0"));
    ASSERT_NE(toRules.find("897 touch down"), std::string::npos);
    std::string keys;
    for (const auto& [frame, key] : std::vector<std::pair<int, const char*>>{
             {1190, "down"}, {1220, "right"}, {1250, "right"}, {1310, "down"}, {1350, "up"}})
        keys += std::to_string(frame) + " key " + key + " down\n" + std::to_string(frame + 4) + " key " + key + " up\n";
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", toRules + keys);
    struct Seen {
        int frame;
        int driver;        // the driver chosen, as the plate names it
        const char* focus; // the button the cursor stands on
    };
    const Seen want[] = {{1300, 2, "LUMA"}, {1340, 2, "Exit"}, {1380, 2, "LUMA"}};
    std::map<int, std::pair<int, std::string>> seen;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application& app, uint64_t tick) {
        const int f = int(tick);
        // The notice shows once per install: the road taps its OK, as the first run meets it.
        if (f == 669) ShutdownNoticePending = 1;
        for (const Seen& w : want)
            if (w.frame == f)
                seen[f] = {CarSelectState == 0 ? g_CarSelect.driver : -1, JoyNavGetFocusName(&g_JoyNavigator)};
        if (f >= want[std::size(want) - 1].frame) app.Quit(0);
    };
    FrontEndStarted = 0;
    std::string log;
    ASSERT_EQ(kitscreen::RunGameLogged(kitscreen::ScriptedRunOptions(dir.Path(), 1400), hooks, &log), 0) << log;
    for (const Seen& w : want) {
        ASSERT_EQ(seen.count(w.frame), 1u) << "the run ended before frame " << w.frame;
        EXPECT_EQ(seen[w.frame].first, w.driver) << "the driver chosen at frame " << w.frame;
        EXPECT_EQ(seen[w.frame].second, w.focus) << "the cursor's button at frame " << w.frame;
    }
}

} // namespace
