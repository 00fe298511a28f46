// Game-controller buttons on the menu screens: the held mask, emulated taps that reach a
// real widget tree through the touch handler, and the focus cursor's moves and presses
// through a recording navigator.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/hostlink/GameHostWords.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MWidget.h"
#include "platform/device/Device.h"
#include "platform/time/HostClock.h"

using namespace Quelm::MGui;

namespace {

// The navigator as the menus would answer: a log of calls, a cursor flag, a focus that a
// move replaces with the next scripted name, and button positions in layout units.
struct Navigator {
    // Entries stand in call order and the tests compare the whole list, so an extra call or a
    // swapped pair fails them.
    std::vector<std::string> calls;
    bool cursorShown = false;
    std::string focus;
    // Empty means a move leaves the focus where it is. A set name stays in force for later moves
    // until a test changes or clears it.
    std::string focusAfterMove;
    // A name absent from this map makes findButton return false, which stands for a button the
    // screen does not list.
    std::map<std::string, std::pair<float, float>> buttons;
};
// The link lambdas capture nothing, so they reach the running test's objects through these
// pointers. SetUp points them at the fixture's members and TearDown clears them.
Navigator* g_nav = nullptr;
MManager* g_manager = nullptr;
// Its address is handed to the links, so a test changes screen by plain assignment, without
// installing the links again.
int32_t g_menuType = -1;
uint8_t g_backButton = 0;

void Move(const char* name) {
    g_nav->calls.push_back(name);
    // The focus changes inside the move call, so pad code that asks for the focus name right after
    // a move sees the new button. The driver and letter column tests depend on that.
    if (!g_nav->focusAfterMove.empty()) g_nav->focus = g_nav->focusAfterMove;
}

TlPadMenuLinks NavigatorLinks() {
    // hasButtons is not set here. The test of keys between two screens adds it to its own copy.
    TlPadMenuLinks l;
    // The pointer is read at call time, so a test that nulls g_manager in its body takes the GUI
    // away at once.
    l.getGuiManager = [] { return g_manager; };
    l.menuType = &g_menuType;
    l.backButtonFlag = &g_backButton;
    l.showCursor = [] {
        g_nav->calls.push_back("show");
        g_nav->cursorShown = true;
    };
    l.isCursorShown = [] { return g_nav->cursorShown; };
    // Reset also hides the cursor. A test that goes on after a reset has to set cursorShown again,
    // or its next key only shows the cursor.
    l.reset = [] {
        g_nav->calls.push_back("reset");
        g_nav->cursorShown = false;
    };
    l.moveUp = [] { Move("up"); };
    l.moveDown = [] { Move("down"); };
    l.moveLeft = [] { Move("left"); };
    l.moveRight = [] { Move("right"); };
    l.press = [](int pressed) { g_nav->calls.push_back(pressed ? "press 1" : "press 0"); };
    l.getFocusName = [] { return g_nav->focus; };
    // x and y are left untouched when the name is unknown, so the return value has to be checked
    // before they are used.
    l.findButton = [](const std::string& name, float* x, float* y) {
        auto it = g_nav->buttons.find(name);
        if (it == g_nav->buttons.end()) return false;
        *x = it->second.first;
        *y = it->second.second;
        return true;
    };
    return l;
}

class PadMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_nav = &nav;
        g_manager = &manager;
        g_menuType = -1;
        g_backButton = 0;
        // The mask is process-wide. A bit left over from an earlier test would make the next press
        // of that button count as a repeat and do nothing.
        g_PadMenuButtonMask = 0;
        g_PadNameArrowUpSent = 0;
        g_PadNameArrowDownSent = 0;
        // With these sizes one layout unit is two pixels: 960 / 480 = 2, so a button at 100,200 is
        // tapped at 200,400.
        FrameBufferWidth = 1280;
        FrameBufferHeight = 960;
        ProfileScreenWidth = 640;
        ProfileScreenHeight = 480;

        auto* handler = new MMsgHandler_IOS(&manager);
        handler->SetQueueMode(0); // routed at once, so each call's taps can be read back
        manager.SetMsgHandler(handler);
        manager.SetGeometry(0, 0, 1280, 960);
        // The widget covers the whole frame buffer, so a tap at any point inside it reaches
        // Touched and is recorded.
        screen = new MWidget(&manager);
        screen->SetName("screen");
        screen->SetGeometry(0, 0, 1280, 960);
        screen->Connect("TouchBegin", nullptr, [this](MTouchEvent* e) { Touched("down", e); });
        screen->Connect("TouchEnd", nullptr, [this](MTouchEvent* e) { Touched("up", e); });
        manager.Update(0.017f);
        manager.Render(nullptr); // hit bounds come from a render
        tlPadSetMenuLinks(NavigatorLinks());
    }

    void TearDown() override {
        // The links go first, because their lambdas dereference g_nav, which is nulled below.
        tlPadSetMenuLinks(TlPadMenuLinks{});
        g_PadMenuButtonMask = 0;
        FrameBufferWidth = FrameBufferHeight = ProfileScreenWidth = ProfileScreenHeight = 0;
        g_nav = nullptr;
        g_manager = nullptr;
        // Undoes the device model that the SO-01D test sets, which would otherwise swap buttons 0
        // and 1 in later tests.
        zvp::Device::Reset();
    }

    // Turns a touch into text such as "down 640,480". Only the first touch point counts, and
    // fractions are cut off by the cast to int.
    void Touched(const char* phase, MTouchEvent* e) {
        const MTouchPoint& p = e->GetTouchPoints().at(0);
        touches.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                          std::to_string(static_cast<int>(p.y)));
    }

    // Press and release, as the shell reports one button.
    void Click(int code) {
        tlPadMenuButton(code, true);
        tlPadMenuButton(code, false);
    }

    // Empties the logs and the back flag only. The held mask, focus, focusAfterMove, cursor and
    // name arrow flags carry over, so a test that needs them fresh sets them itself.
    void Clear() {
        nav.calls.clear();
        touches.clear();
        g_backButton = 0;
    }

    using Strings = std::vector<std::string>;
    const Strings kCentreTap{"down 640,480", "up 640,480"};

    Navigator nav;
    MManager manager;
    MWidget* screen = nullptr;
    Strings touches;
};

// Code n owns bit n of the mask. The buttons are pressed one after another and stay down, so each
// step also checks that earlier bits survive.
TEST_F(PadMenu, HeldMaskByCode) {
    g_manager = nullptr; // the mask is kept without a GUI too
    const int accepted[] = {0, 1, 2, 3, 4, 5, 7, 10, 32, 33, 34, 35, 36, 37};
    uint64_t all = 0;
    for (int code : accepted) {
        tlPadMenuButton(code, true);
        // The 64-bit one is needed because codes run up to 37, and shifting a 32-bit value by 32
        // or more is undefined.
        all |= uint64_t{1} << code;
        EXPECT_EQ(g_PadMenuButtonMask, all) << code;
    }
    // These are tried while all accepted buttons are down, so a press that sets a wrong bit and a
    // release that clears one would both show. 6, 8 and 9 would fit in the mask but are not
    // accepted codes.
    const int ignored[] = {-1, 6, 8, 9, 11, 31, 38, 63, 64, 1000};
    for (int code : ignored) {
        tlPadMenuButton(code, true);
        tlPadMenuButton(code, false);
        EXPECT_EQ(g_PadMenuButtonMask, all) << code;
    }
    for (int code : accepted) {
        tlPadMenuButton(code, false);
        all &= ~(uint64_t{1} << code);
        EXPECT_EQ(g_PadMenuButtonMask, all) << code;
    }
    EXPECT_TRUE(nav.calls.empty());
}

// On this model code 0 drives bit 1 and code 1 drives bit 0, for releases as well as presses: with
// both down, releasing code 0 leaves 0x1. Code 2 keeps its own bit.
TEST_F(PadMenu, FirstTwoButtonsSwapOnTheSO01D) {
    zvp::DeviceSettings device;
    device.model = "SO-01D";
    zvp::Device::Set(device);
    tlPadMenuButton(0, true);
    EXPECT_EQ(g_PadMenuButtonMask, 0x2u);
    tlPadMenuButton(1, true);
    EXPECT_EQ(g_PadMenuButtonMask, 0x3u);
    tlPadMenuButton(0, false);
    EXPECT_EQ(g_PadMenuButtonMask, 0x1u);
    tlPadMenuButton(1, false);
    tlPadMenuButton(2, true);
    EXPECT_EQ(g_PadMenuButtonMask, 0x4u);
    device.model = "SO-01D2"; // exactly that model only
    zvp::Device::Set(device);
    // Empties the mask first, so the next check sees code 0 alone, back on its own bit.
    tlPadMenuButton(2, false);
    tlPadMenuButton(0, true);
    EXPECT_EQ(g_PadMenuButtonMask, 0x1u);
}

TEST_F(PadMenu, WithoutGuiOnlyTheMaskChanges) {
    // On this screen button 0 taps the centre when there is a GUI, as TitleScreen shows, so the
    // empty touch list belongs to the missing manager.
    g_menuType = 0;
    g_manager = nullptr;
    tlPadMenuButton(0, true);
    EXPECT_EQ(g_PadMenuButtonMask, 0x1u);
    tlPadMenuButton(0, false);
    EXPECT_TRUE(touches.empty());

    g_manager = &manager;
    manager.SetMsgHandler(nullptr); // a manager without its touch handler
    // With a handler, on this screen button 1 would raise the back flag and button 32 would show
    // the cursor. Neither happens here.
    g_menuType = 3;
    Click(1);
    Click(32);
    EXPECT_TRUE(nav.calls.empty());
    EXPECT_EQ(g_backButton, 0);
}

// Buttons 0, 7 and 10 tap the centre and button 1 only raises the back flag. The cursor is hidden
// throughout, yet no key shows it, unlike on the screens with navigation.
TEST_F(PadMenu, TitleScreen) {
    g_menuType = 0;
    struct Case {
        int code;
        bool taps;
        bool back;
    };
    const Case cases[] = {
        {0, true, false},  {7, true, false},   {10, true, false}, {1, false, true},
        {2, false, false}, {32, false, false}, {4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Clear();
        Click(c.code);
        EXPECT_EQ(touches, c.taps ? kCentreTap : Strings{});
        EXPECT_EQ(g_backButton, c.back ? 1 : 0);
        EXPECT_TRUE(nav.calls.empty());
    }
}

// The second press finds its bit already set and stops there. The one tap is complete, down and
// up, before any release, so the press alone sends both.
TEST_F(PadMenu, RepeatedPressOfAHeldButtonDoesNothing) {
    g_menuType = 0;
    tlPadMenuButton(0, true);
    tlPadMenuButton(0, true);
    EXPECT_EQ(touches, kCentreTap);
}

// Button 1 does two things here: it taps the centre and asks for back. Button 10 does nothing,
// although it taps on the title screen.
TEST_F(PadMenu, TapAnywhereScreens) {
    for (int screenId : {22, 26}) {
        g_menuType = screenId;
        struct Case {
            int code;
            bool taps;
            bool back;
        };
        const Case cases[] = {
            {0, true, false}, {1, true, true},    {2, true, false},   {3, true, false},
            {7, true, false}, {10, false, false}, {32, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "screen " << screenId << " code " << c.code);
            Clear();
            Click(c.code);
            EXPECT_EQ(touches, c.taps ? kCentreTap : Strings{});
            EXPECT_EQ(g_backButton, c.back ? 1 : 0);
            EXPECT_TRUE(nav.calls.empty());
        }
    }
}

// Not even button 1 has an effect on these screens, and the hidden cursor stays hidden.
TEST_F(PadMenu, ScreensWithoutNavigation) {
    for (int screenId : {-1, 5, 28}) {
        SCOPED_TRACE(screenId);
        g_menuType = screenId;
        Clear();
        for (int code : {0, 1, 7, 32, 35}) Click(code);
        EXPECT_TRUE(nav.calls.empty());
        EXPECT_TRUE(touches.empty());
        EXPECT_EQ(g_backButton, 0);
    }
}

TEST_F(PadMenu, HiddenCursorIsShownFirst) {
    g_menuType = 3;
    for (int code : {0, 7, 10, 32, 33, 34, 35, 2, 4}) {
        SCOPED_TRACE(code);
        Clear();
        // Has to be set again for each key, because the "show" call of the previous round turned
        // the flag on.
        nav.cursorShown = false;
        tlPadMenuButton(code, true);
        // Checked before the release, since releasing an accept button such as 0 adds a "press 0"
        // of its own. The key's own action is lost: direction 32 gives "show" without "up".
        EXPECT_EQ(nav.calls, Strings{"show"});
        tlPadMenuButton(code, false);
    }
}

// Screens 27 and 14 raise the back flag on the press already, while 3 and 15 wait for the release.
// Whether the cursor is shown makes no difference on screen 3.
TEST_F(PadMenu, BackButton) {
    struct Case {
        int screen;
        bool cursor;
        int backAfterPress;
    };
    const Case cases[] = {
        {3, true, 0}, {3, false, 0}, {27, true, 1}, {14, false, 1}, {15, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        g_menuType = c.screen;
        nav.cursorShown = c.cursor;
        Clear();
        testing::internal::CaptureStdout();
        tlPadMenuButton(1, true);
        EXPECT_EQ(g_backButton, c.backAfterPress);
        tlPadMenuButton(1, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_backButton, 1);     // every release asks for the back button
        EXPECT_TRUE(nav.calls.empty()); // B never shows the cursor
        size_t logged = 0;
        // Searching on from at + 1 counts each occurrence once. Two are expected, one for the
        // press and one for the release.
        for (size_t at = out.find("JOYBTN_CIRCLE"); at != std::string::npos; at = out.find("JOYBTN_CIRCLE", at + 1))
            ++logged;
        EXPECT_EQ(logged, 2u);
    }
}

// The help menu, and the first visit's notice, whose OK a controller must be able to press.
TEST_F(PadMenu, CursorMovesAndPresses) {
    for (int screen : {3, 30}) {
        SCOPED_TRACE(screen);
        g_menuType = screen;
        nav.cursorShown = true;
        struct Case {
            int code;
            Strings calls;
        };
        // A direction does all its work on the press, and its release adds nothing. The accept
        // buttons 0, 7 and 10 split theirs: "press 1" going down, "press 0" coming up. "show"
        // follows each move even though the cursor is already visible.
        const Case cases[] = {
            {32, {"up", "show"}},
            {33, {"down", "show"}},
            {34, {"left", "show"}},
            {35, {"right", "show"}},
            {0, {"press 1", "press 0"}},
            {7, {"press 1", "press 0"}},
            {10, {"press 1", "press 0"}},
            {2, {}},
            {3, {}},
            {4, {}},
            {5, {}},
            {36, {}},
            {37, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            Clear();
            Click(c.code);
            EXPECT_EQ(nav.calls, c.calls);
            EXPECT_TRUE(touches.empty());
        }
    }
}

// Between two screens (no buttons yet, the menu sliding in) a key waits: a direction acts
// once the next screen's focus is placed (it only shows a hidden cursor), a press only shows
// the cursor, B is never held, and a key older than 1.5 s is dropped.
TEST_F(PadMenu, AKeyBetweenScreensActsOnTheNextOne) {
    // Static, so that the lambda below can read it without a capture.
    static bool s_buttons = false;
    TlPadMenuLinks links = NavigatorLinks();
    links.hasButtons = [] { return s_buttons; };
    tlPadSetMenuLinks(links);
    zvp::HostClock::Reset();
    // With a fixed step the age of a held key comes from Advance alone, so 0.7 and 1.6 seconds
    // fall on either side of the 1.5 second limit however slowly the test runs.
    zvp::HostClock::SetFixedStep(true);
    struct Case {
        const char* what;
        int code;
        bool cursorOnTheNextScreen;
        double wait;
        Strings played;
    };
    const Case cases[] = {
        {"down, the cursor shown by the screen", 33, true, 0.7, {"down", "show"}},
        {"right, the cursor shown by the screen", 35, true, 0.7, {"right", "show"}},
        {"down, the cursor hidden", 33, false, 0.7, {"show"}},
        {"a press only shows the cursor", 0, true, 0.7, {"show"}},
        {"B is not held", 1, true, 0.7, {}},
        {"held too long", 33, true, 1.6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_menuType = 1;
        s_buttons = false;
        nav.cursorShown = false;
        Clear();
        // The key is down and up again before the next screen exists, so what plays later comes
        // from the stored key and not from the held mask.
        tlPadMenuButton(c.code, true);
        tlPadMenuButton(c.code, false);
        // Only a release may pass (it presses nothing).
        for (const std::string& call : nav.calls) EXPECT_EQ(call, "press 0") << "the key acted between screens";
        zvp::HostClock::Advance(c.wait);
        g_menuType = 2;
        s_buttons = true;
        nav.cursorShown = c.cursorOnTheNextScreen;
        // Drops the "press 0" a release may have logged, leaving only what the stored key does.
        nav.calls.clear();
        tlPadMenuPlayHeldKey();
        EXPECT_EQ(nav.calls, c.played);
        nav.calls.clear();
        // Playing a key uses it up, and a key that was too old is gone as well.
        tlPadMenuPlayHeldKey();
        EXPECT_TRUE(nav.calls.empty()) << "a held key acted twice";
    }
    // This fixture's TearDown leaves the clock alone, so the fixed step has to be undone here.
    zvp::HostClock::Reset();
    s_buttons = false;
}

TEST_F(PadMenu, DriverSelect) {
    g_menuType = 15;
    nav.cursorShown = true;
    // LUMA and NED are left out of this list. LUMA still counts as a driver when focused, so that
    // decision does not need a button position.
    nav.buttons["VAN"] = {100, 200};
    nav.buttons["Back"] = {10, 10};

    // Start taps the centre and forgets the focus, whatever is focused; its release is
    // an ordinary release.
    Clear();
    Click(7);
    EXPECT_EQ(touches, kCentreTap);
    EXPECT_EQ(nav.calls, (Strings{"reset", "press 0"}));

    // A with a driver focused is a whole start press; then A's own release.
    nav.cursorShown = true;
    nav.focus = "LUMA";
    Clear();
    Click(0);
    EXPECT_EQ(touches, kCentreTap);
    EXPECT_EQ(nav.calls, (Strings{"reset", "press 0", "press 0"}));
    // The start press made on A's behalf must not leave its own bit behind, nor A's.
    EXPECT_EQ(g_PadMenuButtonMask, 0u);

    // A elsewhere presses the focused button.
    nav.cursorShown = true;
    nav.focus = "Back";
    Clear();
    Click(0);
    EXPECT_TRUE(touches.empty());
    EXPECT_EQ(nav.calls, (Strings{"press 1", "press 0"}));

    // Moving onto a driver taps that driver, in pixels.
    for (int code : {32, 33, 34, 35}) {
        SCOPED_TRACE(code);
        // The previous round's move left the focus on VAN, so it is put back for each direction.
        nav.focus = "Back";
        nav.focusAfterMove = "VAN";
        Clear();
        Click(code);
        EXPECT_EQ(touches, (Strings{"down 200,400", "up 200,400"}));
    }
    // Onto a driver the screen does not list: no tap.
    nav.focusAfterMove = "NED";
    Clear();
    Click(32);
    EXPECT_TRUE(touches.empty());
}

// The layout space is 480 units high whatever the screen, so the scale here is 1280 / 480 = 2.667:
// 426 becomes 1136 and 240 becomes 640.
TEST_F(PadMenu, DriverTapOnAWideScreen) {
    g_menuType = 15;
    nav.cursorShown = true;
    FrameBufferWidth = 2272;
    FrameBufferHeight = 1280;
    ProfileScreenWidth = 1136;
    ProfileScreenHeight = 640;
    manager.SetGeometry(0, 0, 2272, 1280);
    screen->SetGeometry(0, 0, 2272, 1280);
    // SetUp's render fixed the hit bounds at 1280 by 960. They follow the new size only after
    // another update and render.
    manager.Update(0.017f);
    manager.Render(nullptr);
    nav.buttons["ORVY"] = {426, 240}; // the middle of the 852-wide layout space
    nav.focusAfterMove = "ORVY";
    Click(35);
    EXPECT_EQ(touches, (Strings{"down 1136,640", "up 1136,640"}));
}

TEST_F(PadMenu, NoTapWithoutScreenMetrics) {
    g_menuType = 15;
    nav.cursorShown = true;
    nav.buttons["VAN"] = {100, 200};
    nav.focusAfterMove = "VAN";
    // Without a screen height a layout position cannot be turned into pixels. The move and the
    // cursor still happen, and only the tap is left out.
    ProfileScreenHeight = 0;
    Click(32);
    EXPECT_TRUE(touches.empty());
    EXPECT_EQ(nav.calls, (Strings{"up", "show"}));
}

TEST_F(PadMenu, NameEntryArrowsAreHeldOnce) {
    g_menuType = 8;
    nav.cursorShown = true;
    nav.buttons = {{"left up", {100, 50}},    {"center up", {200, 50}},    {"right up", {300, 50}},
                   {"left down", {100, 150}}, {"center down", {200, 150}}, {"right down", {300, 150}}};
    struct Case {
        const char* focus;
        int code;
        const char* touch;
    };
    // The focused column picks the arrow: "Left Middle" with up finds "left up" at 100,50, touched
    // at 200,100 in pixels.
    const Case cases[] = {
        {"Left Middle", 32, "down 200,100"},   {"Center Middle", 32, "down 400,100"},
        {"Right Middle", 32, "down 600,100"},  {"Left Middle", 33, "down 200,300"},
        {"Center Middle", 33, "down 400,300"}, {"Right Middle", 33, "down 600,300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focus << " " << c.code);
        // The release inside Click does not clear these flags, so without this the next case in
        // the same direction would send no touch.
        g_PadNameArrowUpSent = 0;
        g_PadNameArrowDownSent = 0;
        nav.focus = c.focus;
        nav.focusAfterMove.clear();
        Clear();
        Click(c.code);
        EXPECT_EQ(touches, Strings{c.touch}); // a touch-down only: the screen lets it go
        EXPECT_EQ(c.code == 32 ? g_PadNameArrowUpSent : g_PadNameArrowDownSent, 1);
        Clear();
        Click(c.code); // still held: not sent again
        EXPECT_TRUE(touches.empty());
        // Only the touch is held back. The move and the cursor call are repeated on each press.
        EXPECT_EQ(nav.calls, (Strings{c.code == 32 ? "up" : "down", "show"}));
    }
    // Up and down keep their own flags.
    g_PadNameArrowUpSent = 1;
    g_PadNameArrowDownSent = 0;
    nav.focus = "Left Middle";
    Clear();
    Click(33);
    EXPECT_EQ(touches, Strings{"down 200,300"});
}

// Arriving sideways on a column adds a press to the move. Arriving on "OK" the same way does not,
// as the second half shows.
TEST_F(PadMenu, SidewaysOntoALetterColumnPressesIt) {
    g_menuType = 8;
    nav.cursorShown = true;
    nav.focus = "OK";
    nav.focusAfterMove = "Center Middle";
    Click(34);
    EXPECT_EQ(nav.calls, (Strings{"left", "show", "press 1", "press 0"}));
    nav.focusAfterMove = "OK";
    Clear();
    Click(35);
    EXPECT_EQ(nav.calls, (Strings{"right", "show"}));
    EXPECT_TRUE(touches.empty());
}

TEST_F(PadMenu, StickCrossingsBecomeDirections) {
    g_manager = nullptr;
    struct Step {
        float x, y;
        uint64_t mask;
    };
    const uint64_t up = uint64_t{1} << 32, down = uint64_t{1} << 33, left = uint64_t{1} << 34,
                   right = uint64_t{1} << 35;
    // Each step starts from the mask of the one before. The change from right and up to left and
    // down has to release two bits and set two others in one call. Negative y is up here, while on
    // the port's kJoyStickY positive is up.
    const Step steps[] = {
        {0.1f, 0, 0},   {0.3f, 0, right}, {0.2f, 0, 0}, {-0.3f, 0, left},          {-0.1f, 0, 0},
        {0, -0.5f, up}, {0, 0.5f, down},  {0, 0.2f, 0}, {0.9f, -0.9f, right | up}, {-0.9f, 0.9f, left | down},
        {0, 0, 0},
    };
    for (const Step& s : steps) {
        tlPadMenuStick(0, 0, s.x, s.y);
        EXPECT_EQ(g_PadMenuButtonMask, s.mask) << s.x << ", " << s.y;
    }
}

TEST_F(PadMenu, ShoulderCrossingsBecomeButtons) {
    g_manager = nullptr;
    struct Step {
        bool left;
        float value;
        uint64_t mask;
    };
    // The left side owns 0x10 and the right 0x20. A further 0.7 on a side already down changes
    // nothing, and letting one side go keeps the other's bit.
    const Step steps[] = {
        {true, 0.4f, 0},    {true, 0.6f, 0x10}, {false, 1.0f, 0x30}, {true, 0.7f, 0x30},
        {true, 0.2f, 0x20}, {false, 0.3f, 0},   {false, 0.0f, 0},
    };
    for (const Step& s : steps) {
        if (s.left) {
            tlPadMenuLeftShoulder(s.value);
        } else {
            tlPadMenuRightShoulder(s.value);
        }
        EXPECT_EQ(g_PadMenuButtonMask, s.mask) << (s.left ? "left " : "right ") << s.value;
    }
}

} // namespace
