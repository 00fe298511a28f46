// Every button the menus show on the kit, tapped as a finger taps it: held 3 to 10 frames
// and lifted, and on each screen once more sliding off its button before lifting (which
// must do nothing). A tap must show the player something: another screen, a changed value
// or a sound; the few buttons that by design show nothing in this program are listed with
// their reasons. The walk goes from the title through the save question, the notice, the
// main menu, help and options with its pages, settings, credits and special rows, the play
// menu, the records and record tables, name registration and the name editor, the rule
// list and driver select, the how-to-play pages, the race's pause menu with its help and
// settings, and back to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/app/host/Host.h"
#include "game/app/shell/GuiInput.h"
#include "game/core/GameState.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/taxi/PlayerCar.h"
#include "platform/gl/ScreenCapture.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameEntry.h"
#include "game/emulation/pad/TlPad.h"
#include "game/hostlink/GameHostWords.h"
#include "game/engine/mgui/MManager.h"
#include "game/menus/GuiController.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

using sweep::Leg;

// Buttons that by design show the player nothing in a test run, with the reason.
const std::map<std::string, const char*> kAllowed = {
    {"8/Left Middle", "chooses the left column, which the editor opens on"},
    {"13/ZBEnter", "enters a chosen mini-game; with no name registered every mini-game is locked"},
    {"10/Edit Withdraw", "hands the player to the framework's consent flow, which has no rule to ask in this edition"},
};

// Buttons the walk leaves untapped, with the reason.
const std::map<std::string, const char*> kUntried = {
    {"9/No", "a save question's No closes it as Yes does, without the save (DialogRoadsTest)"},
    {"30/More Info",
     "opens the maker's web site on the desktop, or the page screen saying why not, over the paused game "
     "(ZipvaneProgramTest.MoreInfoOnTheNoticeOpensTheLinkOrSaysWhyNot)"},
    {"19/PrivacyPolicy",
     "opens the page screen over the paused game, closed by the page's own button (HtmlPageScreenTest)"},
    {"19/TermsOfUse",
     "opens the page screen over the paused game, closed by the page's own button (HtmlPageScreenTest)"},
    {"3/PrivacyPolicy",
     "opens the page screen over the paused game, closed by the page's own button (HtmlPageScreenTest)"},
    {"4/3 minutes", "starts a game as the first rule does, which the walk takes"},
    {"4/5 minutes", "starts a game as the first rule does, which the walk takes"},
    {"4/10 minutes", "starts a game as the first rule does, which the walk takes"},
    {"6/2 Name", "an empty slot opens the name editor as the first does, which the walk takes"},
    {"6/3 Name", "an empty slot opens the name editor as the first does, which the walk takes"},
    {"6/4 Name", "an empty slot opens the name editor as the first does, which the walk takes"},
    {"3/TermsOfUse",
     "opens the page screen over the paused game, closed by the page's own button (HtmlPageScreenTest)"},
};

std::set<std::string> Keys(const std::map<std::string, const char*>& m) {
    std::set<std::string> keys;
    for (const auto& [k, why] : m) keys.insert(k);
    return keys;
}

// The race: a screen of its own for the walk (no widget screen while it runs).
constexpr int kRace = sweep::kRaceScreen;

// The race's steering as the walk saw it: the taxi's yaw over a straight stretch and over
// a stretch with the right steering button held, both with the drive pedal held.
struct Steering {
    uint64_t from = 0;
    int32_t controlType = -1;
    uint16_t yaw[3] = {};
} g_Steering, g_Tilting;

void TapWidget(uint64_t tick, zv::host::InputScript& script, const char* name) {
    float x = 0, y = 0;
    std::string error;
    if (sweep::WidgetCentre(name, &x, &y)) script.Add(sweep::TapLines(tick, x, y, 5), "tap", &error);
}

// Two fingers on the touch pad: drive held 150 frames, right held for the last 90 of them
// (or, with `tilt`, the phone tipped right for them); then the pad's pause button.
void DriveAndSteer(uint64_t tick, zv::host::InputScript& script, bool tilt) {
    float dx = 0, dy = 0, rx = 0, ry = 0, px = 0, py = 0;
    if (!sweep::PadButtonCentre(GuiInput::kDrive, &dx, &dy) || !sweep::PadButtonCentre(GuiInput::kPause, &px, &py))
        return;
    if (!tilt && !sweep::PadButtonCentre(GuiInput::kRight, &rx, &ry)) return;
    Steering& record = tilt ? g_Tilting : g_Steering;
    record.from = tick;
    record.controlType = GetControlType();
    std::ostringstream s;
    s << tick << " touch down 0 " << int(dx) << " " << int(dy) << "\n";
    if (tilt) {
        s << tick + 60 << " tilt 0 0.3 -1\n";
        s << tick + 150 << " tilt 0 0 -1\n";
    } else {
        s << tick + 60 << " touch down 1 " << int(rx) << " " << int(ry) << "\n";
        s << tick + 150 << " touch up 1 " << int(rx) << " " << int(ry) << "\n";
    }
    s << tick + 150 << " touch up 0 " << int(dx) << " " << int(dy) << "\n";
    s << tick + 160 << " touch down 0 " << int(px) << " " << int(py) << "\n";
    s << tick + 165 << " touch up 0 " << int(px) << " " << int(py) << "\n";
    std::string error;
    script.Add(s.str(), "race", &error);
}

void TapPause(uint64_t tick, zv::host::InputScript& script) {
    float px = 0, py = 0;
    std::string error;
    if (sweep::PadButtonCentre(GuiInput::kPause, &px, &py))
        script.Add(sweep::TapLines(tick, px, py, 5), "pause", &error);
}

// The walk: each leg's screen has its other buttons tapped, then is left by `leave`.
std::vector<Leg> FrontEndWalk() {
    return {
        {0, "TitleStart", nullptr, 0},
        {9, "Yes", nullptr, 0},
        {30, "OK", nullptr, 0},
        {1, "Help And Options", nullptr, 0},
        {3, "Controls", nullptr, 0},
        {23, "Exit", nullptr, 0},
        {3, "Settings", nullptr, 0},
        {10, "Exit", nullptr, 0},
        {9, "Yes", nullptr, 0}, // save the changed settings
        {3, "Credits", nullptr, 0},
        {22, "Credits", nullptr, 30},
        {3, "Special", nullptr, 0},
        {24, "Exit", nullptr, 0},
        {3, "Exit", nullptr, 0},
        {1, "Play Game", nullptr, 0},
        {2, "Records", nullptr, 0},
        {11, "Total", nullptr, 0},
        {12, "Exit", nullptr, 0},
        // No name is registered yet: the players' rows are grey, with no button to tap.
        {11, "Exit", nullptr, 0},
        {2, "Zorky Box", nullptr, 0},
        {13, "Name", nullptr, 0}, // a new name: the name editor
        // A column's arrows step its letter once the column is chosen.
        {8,
         "Exit",
         nullptr,
         0,
         {"Left Middle", "left up", "left down", "Center Middle", "center up", "center down", "Right Middle",
          "right up", "right down"}},
        {13, "Exit", nullptr, 0},
        {2, "Name Register", nullptr, 0},
        {6, "1 Name", nullptr, 0, {}, false}, // an empty slot decides as the finger lands
        {8, "Enter", nullptr, 0},
        {9, "Yes", nullptr, 0}, // register "AAA"
        {6, "Modify Name", nullptr, 0},
        {8, "Exit", nullptr, 0},
        {6, "Delete Name", nullptr, 0},
        {9, "Yes", nullptr, 0}, // "AAA" goes again
        {6, "Exit", nullptr, 0},
        {9, "Yes", nullptr, 0}, // save the names
        {2, "Original", nullptr, 0},
        {4, "Exit", nullptr, 0},
        {2, "Exit", nullptr, 0},
        {1, "Exit", nullptr, 0},
        {0, "TitleStart", nullptr, 0},
        {1, "Play Game", nullptr, 0},
        {2, "Arcade", nullptr, 0},
        {4, "Arcade Rule", nullptr, 0},
        {15, "Exit", nullptr, 0},
        {4, "Arcade Rule", nullptr, 0},
        // A tap in the middle of driver select (its car row) confirms the driver.
        {15, "", [](uint64_t tick, zv::host::InputScript& script) { TapWidget(tick, script, "slider"); }, 0},
        {25, "Exit", nullptr, 0},
        // CONTROLS on the settings went from the touch buttons (the default) to tilt: the
        // phone's tilt steers.
        {kRace, "", [](uint64_t tick, zv::host::InputScript& script) { DriveAndSteer(tick, script, true); }, 0},
        {18, "", nullptr, 0}, // the resume button in the pause button's place
        {kRace, "", [](uint64_t tick, zv::host::InputScript& script) { TapPause(tick, script); }, 0},
        {18, "Help And Option", nullptr, 0},
        {19, "Settings", nullptr, 0},
        {20, "Exit", nullptr, 0},
        {9, "Yes", nullptr, 0}, // save the changed settings
        {19, "Controls", nullptr, 0},
        {23, "Exit", nullptr, 0},
        {19, "Exit", nullptr, 0},
        {18, "Resume", nullptr, 0},
        // CONTROLS on the pause settings went back to the touch buttons: the right one steers.
        // The arrows come back with the race; the finger aims once they have been laid out
        // where they are drawn.
        {kRace, "", [](uint64_t tick, zv::host::InputScript& script) { DriveAndSteer(tick, script, false); }, 30},
        {18, "Retry", nullptr, 0},
        {9, "Yes", nullptr, 0}, // the race starts again
        {kRace, "", [](uint64_t tick, zv::host::InputScript& script) { TapPause(tick, script); }, 0},
        {18, "Main Menu", nullptr, 0},
        {9, "Yes", nullptr, 0}, // the race ends: back to the main menu
    };
}

// What the buttons that step a value are for, as a player sees it: an arrow of the name
// editor moves its letter by one (and the letter stays there), a page arrow turns one page,
// each settings arrow or value changes its own row.
void ExpectWhatTheStepsDo(sweep::TouchWalker& walker) {
    using sweep::Look;
    auto letter = [](int column, int step) {
        return [column, step](const Look& before, const Look& after) -> std::string {
            std::string seen;
            for (int c = 0; c < 3; ++c) {
                const int want = c == column ? (before.letters[c] + step + kNameEditorLetters) % kNameEditorLetters
                                             : before.letters[c];
                if (after.letters[c] != want)
                    seen += "letter " + std::to_string(c + 1) + " went from " + std::to_string(before.letters[c]) +
                            " to " + std::to_string(after.letters[c]) + ", not " + std::to_string(want) + "; ";
            }
            return seen;
        };
    };
    const char* const kArrows[3][2] = {
        {"left up", "left down"}, {"center up", "center down"}, {"right up", "right down"}};
    for (int c = 0; c < 3; ++c) {
        walker.Expect(sweep::Key(8, kArrows[c][0]), letter(c, 1));
        walker.Expect(sweep::Key(8, kArrows[c][1]), letter(c, -1));
    }
    auto page = [](int32_t Look::*field, int step) {
        return [field, step](const Look& before, const Look& after) -> std::string {
            if (after.*field == before.*field + step) return "";
            return "page " + std::to_string(before.*field) + " became " + std::to_string(after.*field);
        };
    };
    walker.Expect(sweep::Key(23, "Left"), page(&Look::page, -1));
    walker.Expect(sweep::Key(23, "Right"), page(&Look::page, 1));
    walker.Expect(sweep::Key(25, "Left"), page(&Look::loadingPage, -1));
    walker.Expect(sweep::Key(25, "Right"), page(&Look::loadingPage, 1));
    auto volume = [](int step) {
        return [step](const Look& before, const Look& after) -> std::string {
            const int want = std::clamp(before.seVolume + step, 0, 2);
            if (after.seVolume == want && after.music == before.music && after.control == before.control) return "";
            return "the volume went from " + std::to_string(before.seVolume) + " to " + std::to_string(after.seVolume);
        };
    };
    auto toggles = [](int32_t Look::*field, const char* row) {
        return [field, row](const Look& before, const Look& after) -> std::string {
            if ((after.*field != 0) != (before.*field != 0) && after.seVolume == before.seVolume) return "";
            return std::string(row) + " stayed " + std::to_string(after.*field);
        };
    };
    for (int screen : {10, 20}) {
        walker.Expect(sweep::Key(screen, "SEVolume Left"), volume(-1));
        walker.Expect(sweep::Key(screen, "SEVolume Right"), volume(1));
        walker.Expect(sweep::Key(screen, "Mute"), toggles(&Look::music, "BGM"));
        walker.Expect(sweep::Key(screen, "Controls"), toggles(&Look::control, "CONTROLS"));
    }
}

TEST(ButtonSweepTest, EveryButtonOfTheMenusAnswersAFingerHeldForFramesAndASlideOffDoesNothing) {
    ZV_RELEASE_ONLY("a walk through every menu takes minutes under the sanitizers");
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    sweep::TouchWalker walker(FrontEndWalk(), Keys(kAllowed), Keys(kUntried), true);
    ExpectWhatTheStepsDo(walker);
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 12000);
    // A small phone screen of the same shape draws faster and lays out alike.
    options.width = 667;
    options.height = 375;
    zv::host::RunHooks hooks;
    uint64_t last = 0;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const uint64_t at[3] = {10, 60, 150};
        for (Steering* record : {&g_Steering, &g_Tilting}) {
            for (int i = 0; i < 3; ++i)
                if (record->from != 0 && tick == record->from + at[i]) record->yaw[i] = g_CarWork.yaw;
        }
    };
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        last = tick;
        walker.Step(tick, script);
        if (walker.Done() && tick > walker.Get().endTick + 30) app.Quit(0);
    };
    std::string log;
    const int status = kitscreen::RunGameLogged(options, hooks, &log);
    ASSERT_EQ(status, 0) << log;
    const sweep::Result& r = walker.Get();
    std::ostringstream seen;
    for (const auto& [k, effect] : r.tapped) seen << "  " << k << ": " << effect << "\n";
    for (const std::string& f : r.failures) ADD_FAILURE() << f << "\n(tapped so far:\n" << seen.str() << ")";
    EXPECT_EQ(r.legsDone, int(FrontEndWalk().size())) << "at tick " << last << "\n" << seen.str();
    // The walk switched CONTROLS on the settings from the touch buttons to tilt and back: the
    // race's right button turns the taxi, which drives straight without it, and so does the
    // phone's tilt.
    auto turn = [](uint16_t a, uint16_t b) { return std::abs(int(int16_t(uint16_t(b - a)))); };
    EXPECT_EQ(g_Steering.controlType, 1);
    EXPECT_LT(turn(g_Steering.yaw[0], g_Steering.yaw[1]), 0x200) << "the taxi turned with no steering";
    EXPECT_GT(turn(g_Steering.yaw[1], g_Steering.yaw[2]), 0x800) << "the right button did not turn the taxi";
    EXPECT_EQ(g_Tilting.controlType, 0);
    EXPECT_GT(turn(g_Tilting.yaw[1], g_Tilting.yaw[2]), 0x800) << "tilting the phone did not turn the taxi";
    for (const std::string& k : r.seen) {
        if (kUntried.count(k) == 0) { EXPECT_EQ(r.tapped.count(k), 1u) << k << " was never tapped"; }
    }
}

// After an Arcade game with a name registered before it, the records entry offers the name,
// a new name and no registration: each is tapped where its words are drawn, and each must do
// what it says (the walk's next screen is that choice's). A tap on "Register to AAA." that
// opened the name editor, or on "Register a new name." that asked whether to skip, would
// leave for a screen the walk does not expect.
std::vector<Leg> AfterAGameWalk() {
    std::vector<Leg> walk = sweep::RegisterFirstNameLegs();
    walk.insert(
        walk.end(),
        {
            {6, "Exit", nullptr, 0},
            {9, "Yes", nullptr, 0}, // save the name
            {2, "Arcade", nullptr, 0},
            {4, "Arcade Rule", nullptr, 0},
            {15, "", [](uint64_t tick, zv::host::InputScript& script) { TapWidget(tick, script, "slider"); }, 0},
            {25, "Exit", nullptr, 0},
            {kRace, "", [](uint64_t, zv::host::InputScript&) {}, 0}, // the clock runs out
            {16, "EnterNewName", nullptr, 0},
            {8, "Exit", nullptr, 0}, // back to the choice
            {16, "NO Enter Name", nullptr, 0},
            {9, "No", nullptr, 0}, // back to the choice
            {16, "RecordsEnterName 1", nullptr, 0},
            {9, "Yes", nullptr, 0}, // save the game under "AAA"
        });
    return walk;
}

// The share of gold pixels (a lit pedal's ground) in a box of the picture.
double GoldShare(const zvp::RgbaImage& img, int x0, int y0, int x1, int y1) {
    int gold = 0, all = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(img.height)); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, int(img.width)); ++x) {
            const uint32_t c = img.At(x, y);
            const int r = int(c >> 24), b = int(c >> 8 & 0xFF);
            gold += r > 150 && r - b > 100;
            ++all;
        }
    return all == 0 ? 0.0 : double(gold) / all;
}

} // namespace

TEST(ButtonSweepTest, AfterAGameEachChoiceOfTheRecordsEntryAnswersATapOnItsWords) {
    ZV_RELEASE_ONLY("a walk through a whole game takes minutes under the sanitizers");
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    sweep::TouchWalker walker(AfterAGameWalk(), {}, {}, false);
    walker.LeavesOnly();
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 5000);
    options.width = 667;
    options.height = 375;
    zv::host::RunHooks hooks;
    uint64_t last = 0;
    bool clockCut = false;
    int32_t namesAtEnd = -1;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        last = tick;
        // The game is cut short as a test of the race's end cuts it: a short countdown, two
        // seconds of clock, and Start on the results.
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE) {
            if (g_RaceWork.clockPhase == 0 && g_RaceWork.countdown > 61) g_RaceWork.countdown = 61;
            if (!clockCut && g_RaceWork.clockPhase == 1) {
                g_RaceWork.gameClock = 120;
                clockCut = true;
            }
        }
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RESULTS && tick % 20 == 0)
            kitscreen::PressPad(kPadBitStart);
        walker.Step(tick, script);
        if (walker.Done() && tick > walker.Get().endTick + 30) {
            namesAtEnd = GetNameCount();
            app.Quit(0);
        }
    };
    std::string log;
    ASSERT_EQ(kitscreen::RunGameLogged(options, hooks, &log), 0) << log;
    const sweep::Result& r = walker.Get();
    std::ostringstream seen;
    for (const auto& [k, effect] : r.tapped) seen << "  " << k << ": " << effect << "\n";
    for (const std::string& f : r.failures) ADD_FAILURE() << f << "\n(tapped so far:\n" << seen.str() << ")";
    EXPECT_EQ(r.legsDone, int(AfterAGameWalk().size())) << "at tick " << last << "\n" << seen.str();
    EXPECT_TRUE(clockCut) << "no race ran";
    // The game went to the name chosen, not to a new one.
    EXPECT_EQ(namesAtEnd, 1);
}

// The keyboard alone, or a controller alone, from the title into a race: Return (A) on the
// title, the focus cursor moved with the arrows (the d-pad) down every list to its item,
// Return (A) on each choosing the item's row, then the race driven with A (the right
// shoulder) and steered with the right arrow, backed up in reverse (Escape, B) and put in
// drive again with Return (A), and paused with one press of Space (pause).
struct PadRoad {
    const char* name;
    const char* connect; // "" for the keyboard, which connects at its first key
    const char* press;   // the word of a key or button in a script line
    const char *accept, *down, *right, *drive;
    const char *brake, *reverse; // the brake, and the reverse gear's button
};

class PadRoadTest : public testing::TestWithParam<PadRoad> {};

TEST_P(PadRoadTest, TakesTheTitleTheMenusAndARaceWithNoTouch) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    const PadRoad& road = GetParam();
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", std::string(road.connect));
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 6000);
    options.width = 667;
    options.height = 375;

    // The items chosen on each screen, and the row the press on each chooses.
    struct Choice {
        int screen;
        const char* item;
        int row; // -1: not a list screen
    };
    const std::vector<Choice> choices = {{9, "Yes", 0},         {30, "OK", 1},    {1, "Play Game", 0},
                                         {2, "Records", 3},     {11, "Exit", 5},  {2, "Arcade", 0},
                                         {4, "Arcade Rule", 0}, {15, "ORVY", -1}, {25, "Exit", -1}};
    size_t next = 0;
    uint64_t busyUntil = 0;
    bool titleStarted = false, raceDriven = false;
    // The pedals' colours (drive, reverse) in a picture with the taxi under way.
    bool capturing = false;
    int gear = -1;
    double pedals[2] = {}; // their shares of gold
    // The same while backing up: reverse held with the accelerator.
    bool capturingBack = false;
    int backGear = -1;
    float backSpeed = 0.0f;
    double backPedals[2] = {};
    // Reverse let go with the accelerator held, then the accept button (drive) pressed.
    int keptGear = -1, driveGear = -1;
    float keptSpeed = 0.0f;
    uint64_t raceFrom = 0, pausedAt = 0, spaceAt = 0;
    uint16_t yaw[3] = {};
    std::vector<std::string> failures;
    auto press = [&](zv::host::InputScript& script, uint64_t tick, const char* what) {
        std::string error;
        script.Add(std::to_string(tick) + " " + road.press + " " + what + " down\n" + std::to_string(tick + 3) + " " +
                       road.press + " " + what + " up\n",
                   "pad", &error);
    };
    zv::host::RunHooks hooks;
    // The press's touch on the focused button chooses its row a few frames after the press,
    // before the menu acts on it.
    struct RowCheck {
        uint64_t at = 0;
        int screen = -1, row = -1;
        const char* item = "";
    } rowCheck;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (!titleStarted && game_mode == GAME_MODE_FRONT_END) titleStarted = true;
        if (rowCheck.at != 0 && tick == rowCheck.at) {
            const MenuPath& p = MenuPaths[rowCheck.screen == 9 ? kOverlayPath : kFrontEndPath];
            if (p.index[p.depth] != rowCheck.row)
                failures.push_back(std::string("the press on ") + rowCheck.item + " chose row " +
                                   std::to_string(p.index[p.depth]) + ", not " + std::to_string(rowCheck.row));
            rowCheck.at = 0;
        }
        if (tick < busyUntil) return;
        if (!titleStarted) {
            if (game_mode != GAME_MODE_TITLE || tick < 560) return;
            // One press is enough; a second would mean the first was lost.
            if (busyUntil != 0) failures.push_back("the title took no " + std::string(road.accept));
            press(script, tick, road.accept);
            busyUntil = tick + 60;
            return;
        }
        if (next < choices.size()) {
            const Choice& c = choices[next];
            if (!sweep::ScreenReady(c.screen, 0)) {
                if (tick > 5500) {
                    failures.push_back("screen " + std::to_string(c.screen) + " never came (" +
                                       std::to_string(g_MenuType) + ")");
                    next = choices.size();
                }
                return;
            }
            if (!JoyNavIsCursorShown(&g_JoyNavigator)) {
                failures.push_back("no focus cursor on screen " + std::to_string(c.screen));
                next = choices.size();
                return;
            }
            if (JoyNavGetFocusName(&g_JoyNavigator) != c.item) {
                press(script, tick, road.down);
                busyUntil = tick + 12;
                return;
            }
            press(script, tick, road.accept);
            if (c.row >= 0) rowCheck = {tick + 4, c.screen, c.row, c.item};
            ++next;
            busyUntil = tick + 10;
            return;
        }
        if (!raceDriven) {
            if (!sweep::ScreenReady(sweep::kRaceScreen, 0)) {
                if (tick == 5900) {
                    failures.push_back("no race: mode " + std::to_string(game_mode) + ", sub-state " +
                                       std::to_string(game_sub_state) + ", screen " + std::to_string(g_MenuType) +
                                       ", phase " + std::to_string(g_RaceWork.racePhase));
                }
                return;
            }
            raceDriven = true;
            raceFrom = tick;
            std::string error;
            const std::string d = std::string(road.press) + " " + road.drive,
                              r = std::string(road.press) + " " + road.right;
            script.Add(std::to_string(tick) + " " + d + " down\n" + std::to_string(tick + 60) + " " + r + " down\n" +
                           std::to_string(tick + 150) + " " + r + " up\n" + std::to_string(tick + 150) + " " + d +
                           " up\n",
                       "race", &error);
            return;
        }
        // The pedals' picture with the taxi under way.
        if (tick == raceFrom + 140) {
            zvp::ScreenCapture::Reset();
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
            capturing = true;
            gear = getPlayerGear();
        }
        if (tick == raceFrom + 10) yaw[0] = g_CarWork.yaw;
        if (tick == raceFrom + 60) yaw[1] = g_CarWork.yaw;
        if (tick == raceFrom + 150) yaw[2] = g_CarWork.yaw;
        // Brought to a stop by the brake, then backed up: reverse held with the accelerator.
        if (tick == raceFrom + 150) {
            std::string error;
            const std::string b = std::string(road.press) + " " + road.brake,
                              v = std::string(road.press) + " " + road.reverse,
                              d = std::string(road.press) + " " + road.drive;
            const auto line = [&](uint64_t at, const std::string& what, const char* how) {
                return std::to_string(at) + " " + what + " " + how + "\n";
            };
            // Reverse let go while the accelerator stays down: the gearbox stays in reverse
            // (reverse is chosen with its button, forward again with the drive button, the
            // accept key or A), so the taxi keeps backing up until the accept button comes.
            script.Add(line(tick + 1, b, "down") + line(tick + 120, b, "up") + line(tick + 121, v, "down") +
                           line(tick + 122, d, "down") + line(tick + 180, v, "up") + line(tick + 240, d, "up") +
                           line(tick + 250, std::string(road.press) + " " + road.accept, "down") +
                           line(tick + 253, std::string(road.press) + " " + road.accept, "up"),
                       "back", &error);
        }
        if (tick == raceFrom + 385) {
            keptGear = getPlayerGear();
            keptSpeed = g_CarWork.speed;
        }
        if (tick == raceFrom + 410) driveGear = getPlayerGear();
        if (tick == raceFrom + 380) {
            zvp::ScreenCapture::Reset();
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
            capturingBack = true;
            backGear = getPlayerGear();
            backSpeed = g_CarWork.speed;
        }
        if (tick == raceFrom + 420) {
            spaceAt = tick;
            std::string error;
            script.Add(std::to_string(tick) + (road.connect[0] == 0 ? " key space down\n" : " pause\n"), "pause",
                       &error);
        }
        if (spaceAt != 0 && pausedAt == 0 && g_MenuType == 18) pausedAt = tick;
        if (spaceAt != 0 && tick > spaceAt + 90) app.Quit(0);
    };
    hooks.afterTick = [&](zvp::Application&, uint64_t) {
        if ((!capturing && !capturingBack) || !zvp::ScreenCapture::HasFrame()) return;
        const zvp::RgbaImage shot = zvp::ScreenCapture::LastFrame();
        // Where the pedals' pictures stand on a wide screen: 1.1 times 85 x 56.5 units (their
        // 170 x 113 texels at two a unit) from (E + D - 123, 312) and (E + D - 123, 387), E
        // the screen's left edge.
        const int w = int(shot.width), h = int(shot.height);
        const int d = w * 480 / h;
        const float unit = float(h) / 480.0f;
        for (int pedal : {0, 1}) {
            // The middle half of the picture.
            const float x0 = float(d - 123) + 1.1f * 21.0f, y0 = (pedal == 0 ? 312.0f : 387.0f) + 1.1f * 14.0f;
            (capturing ? pedals : backPedals)[pedal] = GoldShare(
                shot, int(x0 * unit), int(y0 * unit), int((x0 + 1.1f * 42.5f) * unit), int((y0 + 1.1f * 28.0f) * unit));
        }
        capturing = capturingBack = false;
    };
    std::string log;
    ASSERT_EQ(kitscreen::RunGameLogged(options, hooks, &log), 0) << log;
    for (const std::string& f : failures) ADD_FAILURE() << road.name << ": " << f;
    // With a controller (the keyboard is one) the pedals show the gear: DRIVE lit (gold) in
    // every forward gear, the higher ones the taxi runs in once under way too, REVERSE dark.
    EXPECT_GT(gear, 1) << "the taxi never left first gear";
    EXPECT_GT(pedals[0], 0.4) << "DRIVE is dark in gear " << gear;
    EXPECT_LT(pedals[1], 0.05) << "REVERSE is lit in gear " << gear;
    // Reverse held with the accelerator backs the taxi up, REVERSE lit and DRIVE dark.
    EXPECT_EQ(backGear, 0) << "no reverse gear with " << road.reverse << " held";
    EXPECT_LT(backSpeed, -0.5f) << "the taxi does not back up";
    EXPECT_GT(backPedals[1], 0.4) << "REVERSE is dark while backing up";
    EXPECT_LT(backPedals[0], 0.05) << "DRIVE is lit while backing up";
    // Reverse stays after its button is let go: the accelerator alone backs up, and only the
    // drive button (Return, A) brings a forward gear back.
    EXPECT_EQ(keptGear, 0) << road.reverse << " let go left reverse";
    EXPECT_LT(keptSpeed, -0.5f) << "the accelerator alone did not keep backing up";
    EXPECT_GE(driveGear, 1) << road.accept << " did not bring DRIVE back";
    EXPECT_TRUE(titleStarted);
    EXPECT_EQ(next, choices.size()) << "stopped before the item " << (next < choices.size() ? choices[next].item : "");
    ASSERT_TRUE(raceDriven);
    auto turn = [](uint16_t a, uint16_t b) { return std::abs(int(int16_t(uint16_t(b - a)))); };
    EXPECT_LT(turn(yaw[0], yaw[1]), 0x200) << "the taxi turned with no steering";
    EXPECT_GT(turn(yaw[1], yaw[2]), 0x800) << "right did not turn the taxi";
    EXPECT_NE(pausedAt, 0u) << "one pause press did not open the pause menu";
}

INSTANTIATE_TEST_SUITE_P(ButtonSweepTest, PadRoadTest,
                         testing::Values(PadRoad{"keyboard", "", "key", "return", "down", "right", "a", "z", "escape"},
                                         PadRoad{"controller", "10 controller connect\n", "button", "a", "down",
                                                 "right", "r1", "l1", "b"}),
                         [](const testing::TestParamInfo<PadRoad>& info) { return std::string(info.param.name); });

// A player who used the mouse up to the main menu and then presses Return: the keyboard
// becomes the controller with that key, whose first press on a menu only shows the focus
// cursor (with its item lit); the next Return presses that item.
TEST(ButtonSweepTest, TheFirstKeyOnAMenuShowsTheCursorAndTheNextPressesIt) {
    ZV_RELEASE_ONLY("a run to the main menu takes minutes under the sanitizers");
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 3000);
    options.width = 667;
    options.height = 375;
    const std::vector<std::pair<int, const char*>> taps = {{0, "TitleStart"}, {9, "Yes"}, {30, "OK"}};
    size_t next = 0;
    uint64_t busyUntil = 0, firstKeyAt = 0, secondKeyAt = 0;
    bool cursorAfterFirst = false, stayedAfterFirst = false, litAfterFirst = false;
    int32_t screenAfterSecond = -1;
    zv::host::RunHooks hooks;
    int32_t lastScreen = -99;
    uint64_t since = 0;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (g_MenuType != lastScreen) {
            lastScreen = g_MenuType;
            since = tick;
        }
        if (tick < busyUntil || tick < since + 20) return;
        std::string error;
        if (next < taps.size()) {
            if (!sweep::ScreenReady(taps[next].first, 0) || tick < 560) return;
            float x = 0, y = 0;
            if (!sweep::WidgetCentre(taps[next].second, &x, &y)) return;
            script.Add(sweep::TapLines(tick, x, y, 4), "tap", &error);
            ++next;
            busyUntil = tick + 40;
            return;
        }
        if (firstKeyAt == 0) {
            if (!sweep::ScreenReady(1, 0)) return;
            script.Add(std::to_string(tick) + " key return down\n" + std::to_string(tick + 3) + " key return up\n",
                       "key", &error);
            firstKeyAt = tick;
            return;
        }
        if (secondKeyAt == 0 && tick == firstKeyAt + 30) {
            cursorAfterFirst = JoyNavIsCursorShown(&g_JoyNavigator);
            stayedAfterFirst = g_MenuType == 1;
            const MenuPath& p = MenuPaths[kFrontEndPath];
            litAfterFirst = JoyNavGetFocusName(&g_JoyNavigator) == "Play Game" && p.index[p.depth] == 0;
            script.Add(std::to_string(tick) + " key return down\n" + std::to_string(tick + 3) + " key return up\n",
                       "key", &error);
            secondKeyAt = tick;
            return;
        }
        if (secondKeyAt != 0 && tick == secondKeyAt + 120) {
            screenAfterSecond = g_MenuType;
            app.Quit(0);
        }
    };
    std::string log;
    ASSERT_EQ(kitscreen::RunGameLogged(options, hooks, &log), 0) << log;
    ASSERT_NE(firstKeyAt, 0u) << "the main menu never came (" << next << " taps, screen " << lastScreen << ")";
    EXPECT_TRUE(cursorAfterFirst) << "the first key was lost: no cursor";
    EXPECT_TRUE(stayedAfterFirst) << "the first key only shows the cursor";
    EXPECT_TRUE(litAfterFirst) << "the lit item is the cursor's";
    EXPECT_EQ(screenAfterSecond, 2) << "the second Return pressed PLAY GAME";
}
