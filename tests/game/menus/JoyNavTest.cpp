// Controller navigation: the focus map, moves along neighbours, and presses that become
// taps on real widgets through the pad emulation's menu buttons, on a 16:9 screen of its
// class's own aspect and on a wider one.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "game/emulation/pad/TlPadMenu.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuLinks.h"
#include "tests/game/menus/ScreenKit.h"

using menutest::MenuFixture;
using menutest::ScreenFixture;

namespace {

// Each up, down, left or right holds the id of an entry in the same screen, and 0 leads nowhere.
// The main menu is a ring in both directions: down runs 1, 2, 3, 1. Its Exit entry spells the
// fields as child elements instead of attributes, so the clicks test, which walks down to Exit,
// needs the loader to accept both forms.
const char* const kJoyData =
    "<AllJoyData><Vector>"
    "<mainmenu><Vector>"
    "<J name=\"Play Game\" id=\"1\" up=\"3\" down=\"2\" left=\"0\" right=\"0\"/>"
    "<J name=\"Help And Options\" id=\"2\" up=\"1\" down=\"3\" left=\"0\" right=\"0\"/>"
    "<J><name>Exit</name><id>3</id><up>2</up><down>1</down><left>0</left><right>0</right></J>"
    "</Vector></mainmenu>"
    "<nameenter><Vector><J name=\"Left Middle\" id=\"1\" up=\"0\" down=\"0\" left=\"0\" right=\"0\"/>"
    "</Vector></nameenter>"
    "<settings><Vector><J name=\"Exit\" id=\"1\" up=\"1\" down=\"1\"/></Vector></settings>"
    "</Vector></AllJoyData>";

class JoyNavTest : public ScreenFixture {
protected:
    // The navigator is a global, so its map is emptied before the file written here is loaded into
    // it. The pad links keep the address of backRequest_, a member of this fixture, so they have
    // to be installed again for each test.
    void SetUp() override {
        ScreenFixture::SetUp();
        g_MenuLinks.gameControllerConnected = [] { return true; };
        dir_.Write("data/xml_ui/joydata.xml", kJoyData);
        g_JoyNavigator.map.screens.Clear();
        JoyNavLoadData(&g_JoyNavigator);
        JoyNavInstallPadLinks(&backRequest_);
    }
    void TearDown() override {
        g_JoyNavigator.map.screens.Clear();
        g_PadMenuButtonMask = 0;
        ScreenFixture::TearDown();
    }

    // One frame as the game runs it: touches, the menu step (which hands the navigator its
    // screen and buttons), then the GUI update and draw.
    void NavFrame(const char* screen) {
        // Touches are read before the navigator steps, so a touch that JoyNavUpdate queues reaches
        // the widgets only in the next frame.
        GuiProcessInput();
        JoyNavSetScreen(&g_JoyNavigator, screen);
        std::vector<ScreenButtonInfo> buttons;
        GetScreenButtons(GetGuiScreenManager(), &buttons);
        // The list is rebuilt and handed over each frame. That does not lose the focus: with the
        // same screen and the same number of buttons only the positions are refreshed.
        JoyNavSetButtons(&g_JoyNavigator, buttons, g_MenuType);
        JoyNavUpdate(&g_JoyNavigator);
        GuiUpdate(0.017f);
        GuiDraw();
    }
    // Press and release come with no frame between them, so the length of a tap on a widget is set
    // by the navigator's delayed touch-up and not by this release.
    static void Button(int code) {
        tlPadMenuButton(code, true);
        tlPadMenuButton(code, false);
    }

    uint8_t backRequest_ = 0;
};

TEST_F(JoyNavTest, ControllerClicksTheFocusedWidgetOnNarrowAndWideScreens) {
    struct Case {
        int w, h;
    };
    // On the 480-high scale the first size is 480 * 1136 / 640 = 852 wide, and the second is 1039
    // (1039.36 with the fraction cut).
    const Case cases[] = {{1136, 640}, {2436, 1125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        listed_.clear();
        // "Exit" sits near the right edge, where a tap scaled by the class's width would
        // land off the screen of the wide phone.
        StartKit(c.w, c.h, 1136,
                 {{"mainmenu.xml",
                   {{"PlayGame", menutest::One(100, 100), {}},
                    {"HelpOption", menutest::One(100, 200), {}},
                    {"MenuExit", menutest::One(900, 500), {}}}}});
        // A click on Exit sets this to 1. Left over from the first size, it would let the check at
        // the end of the second pass succeed without a click.
        BackToTitleRequested = 0;
        // The main menu opens on PLAY GAME, not on the Exit the last size pressed.
        MenuPaths[kFrontEndPath].index[0] = 0;
        Show(1);
        NavFrame("mainmenu");
        ASSERT_TRUE(JoyNavIsCursorShown(&g_JoyNavigator));
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Play Game");

        Button(33); // down
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Help And Options");
        // A move takes five updates and another is refused until they are over, so without this
        // wait the second down would leave the focus on Help And Options.
        for (int i = 0; i < 5; ++i) NavFrame("mainmenu");
        Button(33);
        EXPECT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Exit");
        for (int i = 0; i < 5; ++i) NavFrame("mainmenu");

        ScreenButtonInfo found;
        ASSERT_TRUE(JoyNavFindButton(&g_JoyNavigator, &found, "Exit"));
        const int wide = 480 * c.w / c.h;
        // The two x values differ by half of the width beyond 640: (852 - 640) / 2 = 106 on the
        // first screen and (1039 - 640) / 2 = 199 on the second. Both divisions are on integers,
        // and the comparison is close to exact, so the expected value must drop the same
        // fractions.
        EXPECT_FLOAT_EQ(found.x, g_JoyNavigator.focusX + static_cast<float>((wide - 640) / 2));

        Button(0); // A: touch-down now, touch-up two frames later
        NavFrame("mainmenu");
        // The layout calls this widget MenuExit; the lookup goes by the name the focus map uses.
        // The cast gives null both for a missing widget and for one that is not a push button.
        auto* exit = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(GetGuiScreenManager(), "Exit"));
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->GetState(), Quelm::MGui::MBUTTON_PRESSED) << "the tap landed on Exit";
        EXPECT_EQ(MenuPaths[0].index[0], 5);
        // The second update after the press queues the touch-up, at the end of this frame; the
        // next frame reads it, and only then does the click arrive.
        NavFrame("mainmenu");
        NavFrame("mainmenu");
        EXPECT_EQ(BackToTitleRequested, 1) << "\"Clicked\" on Exit";
        EXPECT_FALSE(JoyNavIsCursorShown(&g_JoyNavigator)) << "the screen is left after the press";
        DestroyGuiController();
    }
}

TEST_F(JoyNavTest, FocusPositionBackToPixelsHitsTheButtonCentre) {
    // The third size is 4:3: its width comes to 480 * 1024 / 768 = 640, so the side offset is 0
    // and only the scaling is left to check.
    for (const auto& [w, h] : {std::pair{1136, 640}, std::pair{2436, 1125}, std::pair{1024, 768}}) {
        SCOPED_TRACE(w);
        ProfileScreenWidth = w;
        ProfileScreenHeight = h;
        CreateGuiController(nullptr, 1136, 640);
        auto* b = new Quelm::MGui::MPushButton(GetGuiManager());
        // The centre is at 900 + 200 / 2 = 1000 and 500 + 40 / 2 = 520, the two numbers used
        // below.
        b->SetGeometry(900, 500, 200, 40);
        GuiDraw();
        GetGuiScreenManager()->panel = nullptr;
        // The listing formula, then back to pixels and through the manager's scale.
        const int wide = 480 * w / h;
        // For 1136 x 640 this is 1000 * 852 / 1136 - 106 = 644.
        const float x = 1000.0f * static_cast<float>(wide) / 1136.0f - static_cast<float>((wide - 640) / 2);
        float px = 0, py = 0;
        JoyNavToPixels(x, 520.0f * 480.0f / 640.0f, &px, &py);
        // Cutting 1039.36 to 1039 costs about 0.35 in 1000, so x gets a tolerance of a whole unit.
        // The y value, 520 * 480 / 640 = 390, has no such rounding.
        EXPECT_NEAR(px / GetGuiManager()->GetScale().x, 1000.0f, 1.0f);
        EXPECT_NEAR(py / GetGuiManager()->GetScale().y, 520.0f, 0.01f);
        DestroyGuiController();
    }
}

// Up on a letter column holds that column's arrow down as a finger would, for as long as
// the button is held; the name editor lets it go with the button, so one controller press
// touches the arrow once.
TEST_F(JoyNavTest, UpOnALetterColumnStepsItOnce) {
    StartKit();
    Show(8);
    NameCursor = 0;
    NavFrame("nameenter");
    NavFrame("nameenter");
    ASSERT_EQ(JoyNavGetFocusName(&g_JoyNavigator), "Left Middle");
    int presses = 0;
    // The arrow has no entry in the focus map, and Left Middle has 0 as its up neighbour, so this
    // press cannot be an ordinary move of the focus.
    auto* arrow = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(GetGuiScreenManager(), "left up"));
    ASSERT_NE(arrow, nullptr);
    // The lambda refers to the local counter, so the arrow must not be touched after the test body
    // has ended.
    arrow->Connect("TouchBegin", nullptr, [&presses] { ++presses; });

    tlPadMenuButton(32, true);
    EXPECT_EQ(g_PadNameArrowUpSent, 1) << "the pad holds the arrow down";
    NavFrame("nameenter");
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(PressedMask(), kPadBitUp);
    NavFrame("nameenter");
    EXPECT_EQ(arrow->GetState(), Quelm::MGui::MBUTTON_PRESSED) << "held while the button is";
    EXPECT_EQ(g_PadNameArrowUpSent, 1);
    tlPadMenuButton(32, false);
    EndPadArrowTouch(true); // what the editor does once the button is up
    EXPECT_EQ(g_PadNameArrowUpSent, 0);
    NavFrame("nameenter");
    EXPECT_NE(arrow->GetState(), Quelm::MGui::MBUTTON_PRESSED) << "and let go with it";
    // These extra frames give a touch that was never let go the time to show itself as a second
    // press or a repeat.
    for (int i = 0; i < 30; ++i) NavFrame("nameenter");
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(NameArrowPressed, 0) << "no long-press repeat";
}

// The navigator alone, with hand-made button lists.
class JoyNavMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With screenId at -1, an id no test here passes, the first JoyNavSetButtons counts as a
        // new screen and picks a focus.
        nav.focusList.clear();
        nav.buttons.clear();
        nav.screenId = -1;
    }
    // State 0 is a button that can take the focus; the cases below pass 4 for a disabled one.
    static ScreenButtonInfo B(const char* name, float x, int state = 0) { return {name, x, 100.0f, 0, state}; }
    static JoyNavFocusEntry E(const char* name, int id, int up, int down = 0) { return {name, id, up, down, 0, 0}; }
    // Only the update runs here; the buttons stay as the last JoyNavSetButtons left them.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) JoyNavUpdate(&nav);
    }
    JoyNavigator nav;
};

// A neighbour that cannot take the focus is passed by following its own link in the same
// direction: with B disabled, up from A goes 1, 2, 3 and ends on C. If the links only circle among
// unavailable buttons (2, 3, 2), or lead to an id that is not in the list, the focus stays on A.
TEST_F(JoyNavMoveTest, MovesSkipDisabledNeighboursAndEndOnCyclesAndBadIds) {
    struct Case {
        const char* what;
        std::vector<JoyNavFocusEntry> map;
        std::vector<ScreenButtonInfo> buttons;
        std::string after;
    };
    const Case cases[] = {
        {"plain neighbour", {E("A", 1, 2), E("B", 2, 3), E("C", 3, 1)}, {B("A", 0), B("B", 10), B("C", 20)}, "B"},
        {"disabled neighbour skipped",
         {E("A", 1, 2), E("B", 2, 3), E("C", 3, 1)},
         {B("A", 0), B("B", 10, 4), B("C", 20)},
         "C"},
        {"missing neighbour skipped", {E("A", 1, 2), E("B", 2, 3), E("C", 3, 1)}, {B("A", 0), B("C", 20)}, "C"},
        {"cycle without an available button ends",
         {E("A", 1, 2), E("B", 2, 3), E("C", 3, 2)},
         {B("A", 0), B("B", 10, 4), B("C", 20, 4)},
         "A"},
        {"neighbour id beyond the list", {E("A", 1, 9), E("B", 2, 1)}, {B("A", 0), B("B", 10)}, "A"},
        {"neighbour id 0", {E("A", 1, 0), E("B", 2, 1)}, {B("A", 0), B("B", 10)}, "A"},
        {"negative neighbour id", {E("A", 1, -3), E("B", 2, 1)}, {B("A", 0), B("B", 10)}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menutest::ClearNavigator(&nav);
        // The map has to be in place before the buttons are set, because that call picks the first
        // focus.
        nav.focusList = c.map;
        JoyNavSetButtons(&nav, c.buttons, 1);
        ASSERT_EQ(JoyNavGetFocusName(&nav), "A");
        JoyNavMoveUp(&nav);
        EXPECT_EQ(JoyNavGetFocusName(&nav), c.after);
    }
}

TEST_F(JoyNavMoveTest, MovesAreRefusedDuringTheFiveFramesOfAMove) {
    nav.focusList = {E("A", 1, 0, 2), E("B", 2, 1, 3), E("C", 3, 2, 0)};
    JoyNavSetButtons(&nav, {B("A", 0), B("B", 10), B("C", 20)}, 1);
    nav.cursorShown = true;
    JoyNavMoveDown(&nav);
    EXPECT_EQ(JoyNavGetFocusName(&nav), "B");
    // The refused moves are neither stored nor do they restart the count: after the fifth frame a
    // single move leads to C, one step on from B.
    for (int frame = 1; frame <= 4; ++frame) {
        Frames(1);
        JoyNavMoveDown(&nav);
        EXPECT_EQ(JoyNavGetFocusName(&nav), "B") << "frame " << frame;
    }
    Frames(1);
    JoyNavMoveDown(&nav);
    EXPECT_EQ(JoyNavGetFocusName(&nav), "C");
}

// Where the cursor is drawn each frame: 14 units left of the focused button, half way
// between the two buttons for the first two frames of a move, then at the new one; not at
// all while it is hidden.
TEST_F(JoyNavMoveTest, TheCursorIsDrawnLeftOfTheFocusAndHalfWayDuringAMovesFirstFrames) {
    struct Drawn {
        int sprite;
        float x, y;
    };
    // The hook below captures nothing, so the list must be static for it to reach. It therefore
    // outlives a run and is emptied first.
    static std::vector<Drawn> drawn;
    drawn.clear();
    const auto saved = g_MenuLinks.drawSprite;
    g_MenuLinks.drawSprite = [](int sprite, float x, float y) {
        drawn.push_back({sprite, x, y});
        return 1;
    };
    nav.focusList = {E("A", 1, 0, 2), E("B", 2, 1, 0)};
    JoyNavSetButtons(&nav, {{"A", 100.0f, 200.0f, 1, 0}, {"B", 300.0f, 260.0f, 2, 0}}, 1);
    Frames(1);
    EXPECT_TRUE(drawn.empty()) << "a hidden cursor is drawn";
    nav.cursorShown = true;
    Frames(1);
    JoyNavMoveDown(&nav);
    // Six updates go one past the five of the move, so the resting place after it is drawn too.
    Frames(6);
    // The hook is put back before the ASSERT_EQ below, which leaves the test at once when it
    // fails.
    g_MenuLinks.drawSprite = saved;
    // The first row is A at rest, 100 - 14 = 86. Half way is (100 + 300) / 2 - 14 = 186 across and
    // (200 + 260) / 2 = 230 down, for two frames; the other four are B at 300 - 14 = 286.
    const Drawn want[] = {{kJoyNavCursorSprite, 86.0f, 200.0f},  {kJoyNavCursorSprite, 186.0f, 230.0f},
                          {kJoyNavCursorSprite, 186.0f, 230.0f}, {kJoyNavCursorSprite, 286.0f, 260.0f},
                          {kJoyNavCursorSprite, 286.0f, 260.0f}, {kJoyNavCursorSprite, 286.0f, 260.0f},
                          {kJoyNavCursorSprite, 286.0f, 260.0f}};
    ASSERT_EQ(drawn.size(), std::size(want));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].sprite, want[i].sprite);
        EXPECT_FLOAT_EQ(drawn[i].x, want[i].x);
        EXPECT_FLOAT_EQ(drawn[i].y, want[i].y);
    }
}

TEST_F(JoyNavMoveTest, SameScreenWithTheSameButtonsKeepsItsFocus) {
    nav.focusList = {E("A", 1, 0, 2), E("B", 2, 1, 0)};
    JoyNavSetButtons(&nav, {B("A", 0), B("B", 10)}, 4);
    JoyNavMoveDown(&nav);
    ASSERT_EQ(JoyNavGetFocusName(&nav), "B");
    JoyNavSetButtons(&nav, {B("A", 1), B("B", 11)}, 4);
    EXPECT_EQ(JoyNavGetFocusName(&nav), "B");
    EXPECT_FLOAT_EQ(nav.buttons[1].x, 11.0f) << "positions refreshed";
    // B is still listed and available, yet the focus leaves it: the changed count alone makes the
    // navigator start over.
    JoyNavSetButtons(&nav, {B("A", 0), B("B", 10), B("C", 20)}, 4);
    EXPECT_EQ(JoyNavGetFocusName(&nav), "A") << "a different count picks the focus again";
}

// No frames are run here: the tests look at the touches waiting in the message handler's queue,
// which GuiProcessInput would otherwise consume.
class JoyNavPressTest : public ScreenFixture {};

TEST_F(JoyNavPressTest, NameListTapsAtOnceAndExitResetsAfterTheTouchUp) {
    StartKit();
    auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(GetGuiManager()->GetMsgHandler());
    menutest::ClearNavigator(&g_JoyNavigator);
    g_JoyNavigator.focusList = {{"Exit", 1, 0, 0, 0, 0}};
    JoyNavSetButtons(&g_JoyNavigator, {{"Exit", 320, 240, 1, 0}}, 6);
    JoyNavShowCursor(&g_JoyNavigator);

    // The kind of press follows g_MenuType, not the screen given to JoyNavSetButtons: that stays 6
    // for both presses, and only this global changes between them.
    g_MenuType = 6;
    JoyNavPress(&g_JoyNavigator, 1);
    EXPECT_EQ(handler->GetQueuedCount(), 2u) << "touch-down and touch-up in the same frame";
    EXPECT_FALSE(g_JoyNavigator.pressPending);
    handler->ClearMsgCache();

    g_MenuType = 10; // a screen that stays after a press
    // This press relies on the focus and the cursor left from the first one, so a press on Exit in
    // the name list does not reset the navigator.
    JoyNavPress(&g_JoyNavigator, 1);
    EXPECT_EQ(handler->GetQueuedCount(), 1u);
    JoyNavUpdate(&g_JoyNavigator);
    EXPECT_EQ(handler->GetQueuedCount(), 1u);
    JoyNavUpdate(&g_JoyNavigator);
    EXPECT_EQ(handler->GetQueuedCount(), 2u) << "the touch-up two frames later";
    EXPECT_EQ(g_JoyNavigator.screenId, -1) << "a press on Exit resets the navigator";
    EXPECT_TRUE(g_JoyNavigator.focusList.empty());
    EXPECT_FALSE(JoyNavIsCursorShown(&g_JoyNavigator));
    handler->ClearMsgCache();

    JoyNavPress(&g_JoyNavigator, 1);
    EXPECT_EQ(handler->GetQueuedCount(), 0u) << "no press while the cursor is hidden";
}

} // namespace
