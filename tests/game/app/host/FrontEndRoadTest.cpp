// The road from the title into a race on the kit, taken by touch as a player takes it: the
// host runs the game in this process on the fixed-step clock with a script of touches (the
// same script a `--script` run reads), and the test follows the game's own state frame by
// frame and reads back the frames on which each screen stands still.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/rides/GameClock.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/Sanitizers.h"

namespace {

using namespace kitscreen;

// One tap of the road: the frame its finger goes down (it lifts 3 frames later, which is
// when a button acts), the widget screen that must be built and taking input then, and the
// layout rectangle it hits.
struct Tap {
    int frame;
    const char* what;
    int screen;
    Rect at;
};

// The menus of the front end take input once their slide-in has ended.
bool FrontEndReady() {
    const MenuPath& p = MenuPaths[kFrontEndPath];
    return game_mode == GAME_MODE_FRONT_END && (p.flags & MENU_READY) != 0;
}

// The frames each screen took, as the game's state showed them.
struct Seen {
    std::map<int, int> screenAtTap; // tap frame -> g_MenuType just before it
    std::map<int, bool> readyAtTap; // tap frame -> the screen took input
    std::map<int, zvp::RgbaImage> frames;
    int launched = -1;         // the front end handed over to the loading mode
    int driverSelect = -1;     // driver select's first frame
    int raceStart = -1;        // the first race frame
    int released = -1;         // the race phase turned to driving (control released)
    int clockRunning = -1;     // the game clock started
    bool leftRace = false;     // the race left sub-state 1 once started
    int mainMenuSelected = -1; // the main menu's selected row on the frame read before PLAY GAME
};

// Frames driver 0's chosen motion plays in the kit: its first record is never played.
int KitChosenMotionFrames(int driver) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    const std::string kit = std::string(build ? build : ".") + "/kit/data/";
    const std::string table = zvtest::ReadFile(kit + "tables/carselect.tbl");
    const std::string motions = zvtest::ReadFile(kit + "data_little/mothx.bin");
    auto le32 = [](const std::string& b, size_t at) {
        if (at + 4 > b.size()) return uint32_t(0);
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
        return v;
    };
    for (uint32_t i = 0; i < le32(table, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (table.compare(e, 13, std::string("DriverSelect\0", 13)) != 0) continue;
        const uint32_t motion = le32(table, le32(table, e + 40) + size_t(driver) * le32(table, e + 36) + 8);
        return int(le32(motions, motion - 0x0C880000u)) - 1;
    }
    return 0;
}

} // namespace

TEST(FrontEndRoadTest, TouchesLeadFromTheTitleThroughTheMenusAndDriverSelectIntoARunningArcadeRace) {
    // The end-to-end Arcade game takes the same road through the sanitizers.
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    const std::string mainMenu = KitLayout("mainmenunogamecenter.xml"), playGame = KitLayout("playgame.xml"),
                      rules = KitLayout("arcade.xml"), carSelect = KitLayout("carselect.xml"),
                      pages = KitLayout("loadinghowtoplay.xml");
    Rect yes, play, arcade;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    ASSERT_TRUE(LayoutButton(mainMenu, "PlayGame", &play));
    ASSERT_TRUE(LayoutButton(playGame, "Arcade", &arcade));
    const std::vector<Rect> ruleRows = LayoutButtons(rules, "ArcadeList"), faces = LayoutButtons(carSelect, "Face"),
                            slider = LayoutButtons(carSelect, "Slider"), back = LayoutButtons(carSelect, "Back"),
                            pageRows = LayoutButtons(pages, "LoadingHowToPlayList");
    ASSERT_EQ(ruleRows.size(), 5u);
    ASSERT_EQ(faces.size(), 4u);
    ASSERT_EQ(slider.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(pageRows.size(), 4u);
    // The whole screen is the title's button; the notice's OK is on the notice-dialog
    // rectangle of a 16:9 screen.
    const Rect title{0, 0, 1136, 640}, ok{680, 410, 180, 40};

    // Each tap comes a frame or two after its screen has slid in: the road is as short as
    // the game lets it be (the logos, the loading screen's minimum time and the start
    // countdown make most of it). After the car row confirms driver 0, the scene plays the
    // reaction, the blend and the chosen motion (its length is the kit's) one step a frame
    // before the pages come.
    constexpr int kConfirm = 1136;
    const int chosenFrames = KitChosenMotionFrames(0);
    ASSERT_GT(chosenFrames, 0);
    const int enter =
        kConfirm + 3 + kDriverReactionWait[0] + kDriverBlendFrames[0] + chosenFrames + kChosenMotionHold + 2;
    const std::vector<Tap> taps = {
        {635, "the title's start", 0, title},
        {663, "Yes to the save question", 9, yes},
        {750, "OK on the first visit's notice", 30, ok},
        {797, "PLAY GAME", 1, play},
        {844, "ARCADE", 2, arcade},
        {891, "PLAY BY ARCADE RULES", 4, ruleRows[0]},
        {1130, "driver 0's face", 15, faces[0]},
        {kConfirm, "the car row (confirms)", 15, slider[0]},
        {enter, "ENTER on the how-to-play pages", 25, pageRows[0]},
    };
    // The race's loading and its start countdown after the pages.
    const int kFrames = enter + 389;

    zvtest::TempDir dir;
    WriteTapScript(dir.Path(), taps);

    Seen seen;
    std::map<int, int> shotAt; // frame read back -> tap frame it stands for
    for (const Tap& t : taps) shotAt[t.frame - 1] = t.frame;
    shotAt[kFrames - 1] = kFrames;

    const zv::host::HostOptions options = ScriptedRunOptions(dir.Path(), kFrames);
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        // Read back the frame just before each tap: the screen as the player sees it.
        if (shotAt.count(f + 1) != 0) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (shotAt.count(f) != 0 && zvp::ScreenCapture::HasFrame())
            seen.frames[shotAt[f]] = zvp::ScreenCapture::LastFrame();
        if (f == 796) seen.mainMenuSelected = MenuPaths[kFrontEndPath].index[0];
        for (const Tap& t : taps) {
            if (t.frame != f + 1) continue;
            seen.screenAtTap[t.frame] = g_MenuType;
            const bool inGame = game_mode == GAME_MODE_IN_GAME && game_sub_state == 5;
            seen.readyAtTap[t.frame] = t.screen == 0 || t.screen == 9 || t.screen == 30 ? true
                                       : t.screen >= 15                                 ? inGame
                                                                                        : FrontEndReady();
        }
        if (seen.launched < 0 && game_mode == GAME_MODE_LOADING) seen.launched = f;
        if (seen.driverSelect < 0 && game_mode == GAME_MODE_IN_GAME && game_sub_state == 5) seen.driverSelect = f;
        if (seen.raceStart < 0 && game_mode == GAME_MODE_IN_GAME && game_sub_state == 1) seen.raceStart = f;
        if (seen.raceStart >= 0) {
            if (game_mode != GAME_MODE_IN_GAME || game_sub_state != 1) seen.leftRace = true;
            if (seen.released < 0 && g_RaceWork.racePhase == kRacePhaseDriving) seen.released = f;
            if (seen.clockRunning < 0 && g_RaceWork.clockPhase == kClockPhaseRunning) seen.clockRunning = f;
        }
    };

    std::string log;
    const int status = RunGameLogged(options, hooks, &log);
    ASSERT_EQ(status, 0) << log;

    // Every tap met its screen built and taking input.
    for (const Tap& t : taps) {
        EXPECT_EQ(seen.screenAtTap[t.frame], t.screen) << t.what << " at frame " << t.frame;
        EXPECT_TRUE(seen.readyAtTap[t.frame]) << t.what << " at frame " << t.frame;
    }
    // Nothing the road reads from the kit was missing or unreadable (the save file of a
    // first run is not there yet, which is no fault; the crowds' optional tables of walk and
    // fling motions, screams and the Original city's points are not in the kit yet).
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(options.documentsDir) != std::string::npos) continue;
        if (line.find("table \"Crowd") != std::string::npos) continue;
        for (const char* fault : {"not exists", "not found", "not read", "missing", "does not decode", "damaged"})
            EXPECT_EQ(line.find(fault), std::string::npos) << line;
    }

    // Each screen shows its labels on the buttons the layout puts them on: black text on the
    // front end's yellow, white text on driver select's and the pages' black.
    auto labelled = [&](int tap, const std::vector<Rect>& rects, bool (*ink)(uint32_t), const char* screen,
                        int least = 100) {
        ASSERT_EQ(seen.frames.count(tap), 1u) << screen;
        const zvp::RgbaImage& img = seen.frames[tap];
        ASSERT_EQ(img.width, kWidth);
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_GT(CountInside(img, rects[i], ink), least) << screen << " row " << i;
    };
    auto first = [&](const std::string& xml, std::initializer_list<const char*> controls) {
        std::vector<Rect> rects;
        for (const char* c : controls) {
            Rect r;
            EXPECT_TRUE(LayoutButton(xml, c, &r)) << c;
            rects.push_back(r);
        }
        return rects;
    };
    labelled(797, first(mainMenu, {"PlayGame", "HelpOption", "MenuExit"}), Dark, "main menu");
    // The main menu's rows stand on frames: the selected one lit (its yellow fill), the
    // others on pale panels with a dark border, so a controller's selection shows.
    {
        const std::vector<Rect> rows = first(mainMenu, {"PlayGame", "HelpOption", "MenuExit"});
        ASSERT_GE(seen.mainMenuSelected, 0);
        ASSERT_LT(seen.mainMenuSelected, 3);
        auto lit = [](uint32_t c) {
            return (c >> 24) > 247 && std::abs(int(c >> 16 & 0xFF) - 197) < 8 && (c >> 8 & 0xFF) < 10;
        };
        auto border = [](uint32_t c) {
            return std::abs(int(c >> 24) - 80) < 8 && std::abs(int(c >> 16 & 0xFF) - 64) < 8 &&
                   std::abs(int(c >> 8 & 0xFF) - 48) < 8;
        };
        for (int i = 0; i < 3; ++i) {
            const zvp::RgbaImage& img = seen.frames[797];
            if (i == seen.mainMenuSelected) {
                EXPECT_GT(CountInside(img, rows[size_t(i)], lit), 1000) << "selected row " << i;
            } else {
                EXPECT_EQ(CountInside(img, rows[size_t(i)], lit), 0) << "row " << i;
                EXPECT_GT(CountInside(img, rows[size_t(i)], border), 100) << "row " << i;
            }
        }
    }
    labelled(844, first(playGame, {"Arcade", "Original", "ZorkyBox", "Records", "SaveAndLoad", "Exit"}), Dark,
             "play game");
    labelled(891, ruleRows, Dark, "rule select");
    // The rule texts are wider than the play-game labels: they stand on their rows, none
    // runs off to the screen's left edge.
    for (const Rect& r : ruleRows)
        EXPECT_EQ(
            DarkPixels(seen.frames[891], 0, int(r.y * kLayoutY), int(r.x * kLayoutX) - 10, int((r.y + r.h) * kLayoutY)),
            0);
    // Driver select: the four face pictures on their buttons (painted, so not black), the
    // back arrow on its button, and nothing drawn over the choice at the screen's top right.
    auto notBlack = [](uint32_t rgba) { return (rgba >> 8) != 0; };
    labelled(1130, faces, notBlack, "driver select's faces");
    // The arrow is one small glyph: less ink than a word, but never none.
    labelled(1130, back, Bright, "driver select's back button", 50);
    // The pages: ENTER on the enter button, no text on the arrows' buttons.
    labelled(enter, {pageRows[0]}, Bright, "the pages' enter button");

    // The road's mode words: the rule launched an Arcade game, driver select ran before the
    // load's race initialisation, and the race runs with driver 0.
    EXPECT_GE(seen.launched, 891);
    EXPECT_GT(seen.driverSelect, seen.launched);
    EXPECT_GT(seen.raceStart, seen.driverSelect);
    EXPECT_FALSE(seen.leftRace);
    EXPECT_EQ(game_mode, GAME_MODE_IN_GAME);
    EXPECT_EQ(game_sub_state, 1);
    EXPECT_EQ(play_mode, 0);
    EXPECT_EQ(course_kind, 0);
    EXPECT_EQ(GetMenuPathIndex(1), 0) << "Arcade";
    EXPECT_EQ(GetMenuPathIndex(2), 0) << "the Arcade rule";
    EXPECT_EQ(g_PlayerDriverIndex, 0);
    // The start countdown: control is released when 60 of its frames are left and the
    // clock starts when it runs out, counted from the first race frame.
    EXPECT_EQ(seen.released - seen.raceStart, kCountdownFrames - 60 - 1);
    EXPECT_EQ(seen.clockRunning - seen.raceStart, kCountdownFrames - 1);
    EXPECT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    EXPECT_EQ(g_RaceWork.racePhase, kRacePhaseDriving);
    EXPECT_EQ(g_CarWork.controlState, kCarControlDriving);
    // The last frame is the race: the city under its sky, not driver select's black.
    ASSERT_EQ(seen.frames.count(kFrames), 1u);
    const zvp::RgbaImage& race = seen.frames[kFrames];
    auto sky = [](uint32_t rgba) { return (rgba >> 8 & 0xFF) > (rgba >> 24) + 40; };
    EXPECT_GT(CountPixels(race, 0, 0, kWidth, kHeight / 3, sky), kWidth * kHeight / 12);
}
