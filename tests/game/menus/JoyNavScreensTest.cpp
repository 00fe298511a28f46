// The controller on every kind of widget screen, with the kit's own focus map and the real
// screen builders: where the cursor starts, where each direction takes it (on, around the
// ends, past buttons that are missing or disabled, or nowhere), what A presses and what B
// asks for.
#include <gtest/gtest.h>

#include "game/emulation/pad/TlPadMenu.h"
#include "tests/game/menus/ScreenKit.h"
#include "tools/kit/KitGenerator.h"

using menutest::ClearNavigator;
using menutest::ScreenFixture;

namespace {

constexpr int kA = 0, kB = 1, kUp = 32, kDown = 33, kLeft = 34, kRight = 35;

class JoyNavScreensTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        g_MenuLinks.gameControllerConnected = [] { return true; };
        dir_.Write("data/xml_ui/joydata.xml", zvkit::BuildFocusMap());
        g_JoyNavigator.map.screens.Clear();
        JoyNavLoadData(&g_JoyNavigator);
        JoyNavInstallPadLinks(&backRequest_);
        StartKit();
    }
    void TearDown() override {
        g_JoyNavigator.map.screens.Clear();
        g_PadMenuButtonMask = 0;
        ScreenFixture::TearDown();
    }

    // One frame as the game runs it: touches, the menu node's focus step, the GUI update.
    void NavFrame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            GuiProcessInput();
            JoyNavFocusStep(focusScreen_, g_MenuType);
            GuiUpdate(0.017f);
            GuiDraw();
        }
    }
    // A menu opens on its first item, as the push to it leaves its path: a case's choice
    // must not carry over.
    void Open(int screen, const char* focusScreen, int flags = 0) { Open(screen, focusScreen, flags, 0); }
    void Open(int screen, const char* focusScreen, int flags, int item) {
        // A fresh pad, as the frame's pad update leaves it: no press of a case before.
        tlPadFree();
        tlPadInit();
        focusScreen_ = focusScreen;
        ClearNavigator(&g_JoyNavigator);
        for (MenuPath& p : MenuPaths) p.index[p.depth] = item;
        Show(screen, flags);
        NavFrame(2);
    }
    static void Button(int code) {
        tlPadMenuButton(code, true);
        tlPadMenuButton(code, false);
    }
    static std::string Focus() { return JoyNavGetFocusName(&g_JoyNavigator); }

    const char* focusScreen_ = "";
    uint8_t backRequest_ = 0;
};

struct Step {
    int code;
    const char* focus; // after the move has run its five frames
};
struct Case {
    const char* what;
    int screen;
    const char* focusScreen;
    int flags;
    const char* first;
    std::vector<Step> steps;
};

TEST_F(JoyNavScreensTest, CursorStartsMovesWrapsAndStopsOnEveryKindOfScreen) {
    const Case cases[] = {
        {"main menu: a column wrapping at both ends, no sideways moves",
         1,
         "mainmenu",
         0,
         "Play Game",
         {{kDown, "Help And Options"},
          {kDown, "Exit"},
          {kDown, "Play Game"},
          {kUp, "Exit"},
          {kLeft, "Exit"},
          {kRight, "Exit"}}},
        {"play game without the Zorky Box: the missing button is passed over",
         2,
         "playgame",
         0x4,
         "Arcade",
         {{kDown, "Original"}, {kDown, "Records"}, {kUp, "Original"}, {kUp, "Arcade"}, {kUp, "Exit"}}},
        {"rule select", 4, "arcade", 0, "Arcade Rule", {{kUp, "Exit"}, {kUp, "10 minutes"}, {kDown, "Exit"}}},
        {"help and options", 3, "helpandoptionsandroid", 0, "Controls", {{kDown, "Settings"}, {kDown, "Credits"}}},
        {"the pause's help list shares the map without Credits and Special",
         19,
         "helpandoptionsandroid",
         0,
         "Controls",
         {{kDown, "Settings"}, {kDown, "PrivacyPolicy"}, {kUp, "Settings"}}},
        {"records", 11, "records", 0, "Total", {{kUp, "Exit"}, {kDown, "Total"}, {kDown, "1 Record"}}},
        {"pause", 18, "pauseongame", 0, "Resume", {{kUp, "Retry"}, {kUp, "Main Menu"}}},
        {"special", 24, "special", 0, "Display Speed", {{kDown, "Arrow"}, {kUp, "Display Speed"}, {kUp, "Exit"}}},
        {"records entry with no names: the name rows are not there",
         16,
         "recordsenter",
         0,
         "EnterNewName",
         {{kDown, "NO Enter Name"}, {kDown, "EnterNewName"}}},
        {"yes/no: every direction goes to the other button",
         9,
         "readyset",
         0,
         "Yes",
         {{kRight, "No"}, {kRight, "Yes"}, {kDown, "No"}, {kLeft, "Yes"}, {kUp, "No"}}},
        {"the first visit's notice: OK first, sideways only",
         30,
         "notice",
         0,
         "OK",
         {{kLeft, "More Info"}, {kRight, "OK"}, {kDown, "OK"}, {kUp, "OK"}}},
        {"name editor: columns, Enter and Exit in one row around",
         8,
         "nameenter",
         0,
         "Left Middle",
         {{kRight, "Center Middle"},
          {kRight, "Right Middle"},
          {kRight, "Enter"},
          {kRight, "Exit"},
          {kRight, "Left Middle"},
          {kLeft, "Exit"},
          {kUp, "Exit"}}},
        {"settings: rows, the volume arrows side by side",
         10,
         "settings",
         0,
         "Select Music",
         {{kDown, "Mute"},
          {kDown, "SEVolume Left"},
          {kRight, "SEVolume Right"},
          {kDown, "Controls"},
          {kUp, "SEVolume Left"},
          {kUp, "Mute"},
          {kUp, "Select Music"},
          {kUp, "Exit"},
          {kUp, "Vibration"}}},
        {"pause settings have no Edit Withdraw",
         20,
         "settings",
         0,
         "Select Music",
         {{kUp, "Exit"}, {kUp, "Vibration"}}},
        {"record table: tabs, arrows, Exit",
         12,
         "putrecords",
         0,
         "AC",
         {{kRight, "OR"},
          {kRight, "ZB"},
          {kRight, "AC"},
          {kDown, "Left"},
          {kRight, "Right"},
          {kDown, "Exit"},
          {kDown, "AC"}}},
        {"Zorky Box: the grid wraps; its edge leads to the controls beside it, Rule Start (disabled) is passed",
         13,
         "zorkybox",
         0,
         "1-1",
         {{kRight, "2-1"},
          {kDown, "2-2"},
          {kUp, "2-1"},
          {kUp, "2-S"},
          {kLeft, "1-S"},
          {kLeft, "Name"},
          {kRight, "1-1"},
          {kLeft, "Name"},
          {kUp, "ZBEnter"},
          {kUp, "Exit"}}},
        {"driver select: faces in a row, Exit; the undrawn arrows and the locked bike are passed; back on "
         "the faces on the chosen one (NED, chosen by the move onto him)",
         15,
         "carselect",
         0,
         "ORVY",
         {{kRight, "VAN"},
          {kLeft, "ORVY"},
          {kLeft, "NED"},
          {kDown, "Exit"},
          {kRight, "Exit"},
          {kLeft, "Exit"},
          {kDown, "NED"}}},
        {"how to play", 23, "howtoplay", 0, "Right", {{kDown, "Exit"}, {kDown, "Right"}}},
        {"a screen of one button: moves go nowhere", 14, "namewarning", 0, "Name Warning", {{kDown, "Name Warning"}}},
        {"the unlock page", 27, "branch", 0, "Branch", {{kUp, "Branch"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.screen, c.focusScreen, c.flags);
        ASSERT_EQ(g_MenuType, c.screen);
        if (c.screen == 16) {
            // The records entry comes up without the cursor; the first button shows it.
            EXPECT_FALSE(JoyNavIsCursorShown(&g_JoyNavigator));
            Button(kDown);
            NavFrame();
        }
        ASSERT_TRUE(JoyNavIsCursorShown(&g_JoyNavigator));
        EXPECT_EQ(Focus(), c.first);
        for (const Step& s : c.steps) {
            Button(s.code);
            NavFrame(5);
            EXPECT_EQ(Focus(), s.focus) << "after code " << s.code;
        }
    }
}

// The cursor appears on the first button of the focus map the screen shows, whatever row
// the menu has lit (a menu come back to lights the row it was left by, a dialog may light
// No), and moves over the buttons without touching the light: only a press's touch-down
// chooses the row.
TEST_F(JoyNavScreensTest, TheCursorStartsOnTheMapsFirstButtonAndMovesNoLight) {
    struct LitCase {
        const char* what;
        int screen;
        const char* focusScreen;
        int item;
        const char* first;
        int move;
        const char* moved;
    };
    const LitCase cases[] = {
        {"main menu come back to from help and options", 1, "mainmenu", 3, "Play Game", kDown, "Help And Options"},
        {"main menu on an item with no row", 1, "mainmenu", 1, "Play Game", kUp, "Exit"},
        {"help and options come back to from the credits", 3, "helpandoptionsandroid", 2, "Controls", kDown,
         "Settings"},
        {"a dialog that lights No", 9, "readyset", 1, "Yes", kRight, "No"},
        {"the notice", 30, "notice", 0, "OK", kRight, "More Info"},
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.screen, c.focusScreen, 0, c.item);
        ASSERT_TRUE(JoyNavIsCursorShown(&g_JoyNavigator));
        EXPECT_EQ(Focus(), c.first);
        const MenuPath& p = MenuPaths[c.screen == 9 ? kOverlayPath : kFrontEndPath];
        EXPECT_EQ(p.index[p.depth], c.item) << "showing the cursor";
        Button(c.move);
        NavFrame(5);
        EXPECT_EQ(Focus(), c.moved);
        EXPECT_EQ(p.index[p.depth], c.item) << "a move";
    }
}

// A presses the focused control: the touch-down selects its item at once, the touch-up
// two frames later clicks it. A screen that goes away after the press hides the cursor.
TEST_F(JoyNavScreensTest, APressesTheFocusedControl) {
    struct PressCase {
        const char* what;
        int screen;
        const char* focusScreen;
        std::vector<int> moves;
        const char* pressed;
        int path, item;
        uint32_t padBit;
        bool staysAfter;
    };
    const PressCase cases[] = {
        {"main menu", 1, "mainmenu", {kDown}, "Help And Options", 0, 3, kPadBitA, false},
        {"yes/no", 9, "readyset", {kRight}, "No", 1, 1, kPadBitA, false},
        {"the first visit's notice", 30, "notice", {}, "OK", 0, 1, kPadBitA, false},
        {"settings: an arrow steps the value and the screen stays",
         10,
         "settings",
         {kDown, kDown, kRight},
         "SEVolume Right",
         0,
         1,
         kPadBitRight,
         true},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWords();
        Open(c.screen, c.focusScreen);
        for (int code : c.moves) {
            Button(code);
            NavFrame(5);
        }
        ASSERT_EQ(Focus(), c.pressed);
        tlPadMenuButton(kA, true);
        NavFrame();
        auto* button = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(GetGuiScreenManager(), c.pressed));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetState(), Quelm::MGui::MBUTTON_PRESSED) << "the touch landed on the focused button";
        EXPECT_EQ(MenuPaths[c.path].index[MenuPaths[c.path].depth], c.item);
        tlPadMenuButton(kA, false);
        NavFrame(2);
        EXPECT_TRUE(PressedMask() & c.padBit) << "\"Clicked\"";
        EXPECT_EQ(JoyNavIsCursorShown(&g_JoyNavigator), c.staysAfter);
    }
}

// B asks the frame driver for the back button, whichever control is focused, and the
// back button does what the screen's back does.
TEST_F(JoyNavScreensTest, BAsksForTheBackButton) {
    struct BackCase {
        const char* what;
        int screen;
        const char* focusScreen;
        int path, item;
    };
    const BackCase cases[] = {
        {"help and options: Exit", 3, "helpandoptionsandroid", 0, 6},
        {"yes/no: No", 9, "readyset", 1, 1},
        {"the first visit's notice: OK", 30, "notice", 0, 0},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWords();
        Open(c.screen, c.focusScreen);
        backRequest_ = 0;
        Button(kB);
        EXPECT_EQ(backRequest_, 1);
        EXPECT_TRUE(JoyNavIsCursorShown(&g_JoyNavigator)) << "B moves no cursor";
        HandleBackButton();
        EXPECT_EQ(MenuPaths[c.path].index[MenuPaths[c.path].depth], c.item);
        EXPECT_TRUE(PressedMask() & kPadBitA) << "decide";
    }
}

// Only the node whose widget screen is up runs the step: a node drawn under an overlay
// neither steps the cursor a second time nor takes the focus over.
TEST_F(JoyNavScreensTest, OnlyTheCurrentScreensNodeStepsTheCursor) {
    Open(9, "readyset");
    Button(kRight);
    ASSERT_EQ(Focus(), "No");
    ASSERT_TRUE(g_JoyNavigator.moving);
    for (int frame = 1; frame <= 4; ++frame) {
        GuiProcessInput();
        JoyNavFocusStep("mainmenu", 1); // the main menu under the dialog
        JoyNavFocusStep("readyset", 9);
        GuiUpdate(0.017f);
        GuiDraw();
        Button(kRight);
        EXPECT_EQ(Focus(), "No") << "frame " << frame << ": the move's five frames are not shortened";
    }
    NavFrame();
    Button(kRight);
    EXPECT_EQ(Focus(), "Yes");
}

} // namespace
