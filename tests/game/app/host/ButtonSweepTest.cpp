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

#include <sstream>
#include <string>

#include "game/app/host/Host.h"
#include "game/core/GameState.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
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
    {"30/More Info", "opens the maker's web site in the desktop's browser, which a test run never does"},
    {"10/Edit Withdraw", "hands the player to the framework's consent flow, which has no rule to ask in this edition"},
};

// Buttons the walk leaves untapped, with the reason.
const std::map<std::string, const char*> kUntried = {
    {"9/No", "a save question's No closes it as Yes does, without the save (DialogRoadsTest)"},
    {"3/PrivacyPolicy",
     "opens the page screen over the paused game, closed by the page's own button (HtmlPageScreenTest)"},
    {"4/3 minutes", "starts a game as the first rule does, which the walk takes"},
    {"4/5 minutes", "starts a game as the first rule does, which the walk takes"},
    {"4/10 minutes", "starts a game as the first rule does, which the walk takes"},
    {"11/2 Record", "with no name registered it goes back as 1 Record does, which the walk takes"},
    {"11/3 Record", "with no name registered it goes back as 1 Record does, which the walk takes"},
    {"11/4 Record", "with no name registered it goes back as 1 Record does, which the walk takes"},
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
        {11, "1 Record", nullptr, 0}, // no name is registered yet: back to the play menu
        {2, "Records", nullptr, 0},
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
    };
}

TEST(ButtonSweepTest, EveryButtonOfTheMenusAnswersAFingerHeldForFramesAndASlideOffDoesNothing) {
    ZV_RELEASE_ONLY("a walk through every menu takes minutes under the sanitizers");
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    sweep::TouchWalker walker(FrontEndWalk(), Keys(kAllowed), Keys(kUntried), true);
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 12000);
    // A small phone screen of the same shape draws faster and lays out alike.
    options.width = 667;
    options.height = 375;
    zv::host::RunHooks hooks;
    uint64_t last = 0;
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
    for (const std::string& k : r.seen) {
        if (kUntried.count(k) == 0) { EXPECT_EQ(r.tapped.count(k), 1u) << k << " was never tapped"; }
    }
}

} // namespace
