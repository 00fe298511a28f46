// The pad bridge and the callbacks: which frame step an emulated press lands in, the
// once-per-update start, decide and cancel presses, the long press, the back button and
// the name list's early decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/emulation/pad/TlPadMenu.h"
#include "platform/time/HostClock.h"
#include "tests/game/menus/ScreenKit.h"

using menutest::ScreenFixture;

namespace {

// Drives the menu screens with touches and reads back what they cause: the emulated pad words, the
// menu path indices and the calls made through g_MenuLinks. A test starts the kit, shows a screen
// by number and touches a widget by name. It then either calls GuiProcessInput and GuiUpdate
// apart, to look between the two steps, or Frame when only the outcome matters. Much of the state
// is global, so a test plants the values it depends on before it acts, and PadUpdate has to come
// between two presses that must both count.
class CallbackTest : public ScreenFixture {
protected:
    // The phases argument is a bit mask: 1 sends the touch down, 2 sends the lift, and the default
    // 3 sends both at the same point with no frame between. Passing 1 and later 2 lets frames run
    // while the finger rests.
    void Tap(const std::string& name, int phases = 3) {
        float px = 0, py = 0;
        // A failed ASSERT returns from Tap alone; the calling test goes on without any touch
        // having been sent.
        ASSERT_TRUE(CentrePixels(name, &px, &py)) << name;
        if (phases & 1) Touch(0, px, py);
        if (phases & 2) Touch(2, px, py);
    }
    // The pad update of the emulation layer clears the stamps of keys the keyboard does
    // not hold; between frames of these tests no key is held.
    static void PadUpdate() {
        // The whole stamp table is wiped, but of port 0 only the held and pressed words, four
        // bytes each. Without this, a later press of the same button can find the old stamp and be
        // dropped.
        for (int i = 0; i < kPadTableCodeWords; ++i) g_PadButtonTable[i] = 0;
        TlPadPort* port = tlPadGetPort(0);
        std::memset(port->bytes + kTlPadHeldOffset, 0, 4);
        std::memset(port->bytes + kTlPadPressedOffset, 0, 4);
    }
    // The back press before this one, ms before now.
    static void LastBackPressAgo(int ms) { g_LastBackPressMs = static_cast<double>(tlPadNowMs() - ms); }
};

TEST_F(CallbackTest, TouchAndClickLandInTheInputStepPressedInTheUpdate) {
    StartKit();
    Show(1);
    // 9 is not the index this tap selects, so reading 0 afterwards proves that the touch wrote it.
    MenuPaths[0].index[0] = 9;
    Tap("Play Game", 1);
    GuiProcessInput();
    EXPECT_EQ(MenuPaths[0].index[0], 0) << "\"TouchBegin\" selects before the game step";
    EXPECT_EQ(PressedMask(), 0u);
    // Closes the first frame with the finger still down, so the lift below belongs to a later
    // input step.
    GuiUpdate(0.017f);
    Tap("Play Game", 2);
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), kPadBitA) << "\"Clicked\" decides before the game step";
    EXPECT_EQ(HeldMask(), kPadBitA);

    Show(8);
    NameCursor = 0;
    Tap("left up", 1);
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), kPadBitUp) << "the touch steps once at once";
    EXPECT_EQ(LongPressCounter, 0);
    GuiUpdate(0.017f);
    EXPECT_EQ(LongPressCounter, 1) << "\"Pressed\" comes with the GUI update, after the game step";
}

TEST_F(CallbackTest, TwoTapsInOneFrameDecideOnce) {
    StartKit();
    Show(1);
    Tap("Play Game");
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), kPadBitA);
    GuiUpdate(0.017f);
    // Clears the stamp left by the first tap; otherwise the taps below would be measured against
    // that one and not against each other.
    PadUpdate();
    Tap("Play Game");
    Tap("Play Game");
    // Both taps go through one input step with no PadUpdate between them. The second decide
    // therefore meets the stamp of the first, which leaves the pressed word empty while A stays
    // held.
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), 0u) << "the second press found the first one's stamp";
    EXPECT_EQ(HeldMask(), kPadBitA);
}

TEST_F(CallbackTest, DirectionRepeatsAfterTheStampClearsOrAges) {
    StartKit();
    zvp::HostClock::Advance(1.0); // a stamp of 0 would read as clear
    PressLeft();
    EXPECT_EQ(g_PadButtonTable[kPadTablePulseLeft], 1);
    EXPECT_EQ(HeldMask(), kPadBitLeft | kPadBitLeftHeld);
    PressLeft();
    EXPECT_EQ(g_PadButtonTable[kPadTablePulseLeft], 0) << "within 250 ms of the last";
    // Advances by the limit itself and does not call PadUpdate, so the third press is accepted
    // because of the stamp's age and not because the table was cleared.
    zvp::HostClock::Advance(0.25);
    PressLeft();
    EXPECT_EQ(g_PadButtonTable[kPadTablePulseLeft], 1);
}

TEST_F(CallbackTest, LongPressRepeatsByTheProfileRate) {
    StartKit();
    struct Case {
        int fps;
        std::vector<int> repeats; // 1-based "Pressed" counts that set the repeat word
    };
    // The first repeat comes at count 13 for 60 fps and at count 7 for 30 and 20 fps. After that
    // the gaps are 6, 3 and 2 counts, which is a tenth of a second at each rate: 6/60, 3/30, 2/20.
    // The lists stop at 25 because the finger is held for 25 frames.
    const Case cases[] = {
        {60, {13, 19, 25}}, {30, {7, 10, 13, 16, 19, 22, 25}}, {20, {7, 9, 11, 13, 15, 17, 19, 21, 23, 25}}};
    // Static, because a lambda without captures can read a static local but not an automatic one.
    static int fps = 60;
    g_MenuLinks.profileFps = [] { return fps; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        fps = c.fps;
        Show(8);
        NameCursor = 0;
        std::vector<int> seen;
        int count = 0;
        // This extra listener numbers the "Pressed" signals and notes those at which the repeat
        // word reads 1. It refers to count and seen, which live for one pass of the loop, so the
        // signal must not reach it after the pass ends.
        FindScreenButton(GetGuiScreenManager(), "left up")->Connect("Pressed", nullptr, [&] {
            ++count;
            if (NameArrowPressed == 1) seen.push_back(count);
        });
        Tap("left up", 1);
        for (int frame = 0; frame < 25; ++frame) Frame();
        EXPECT_EQ(seen, c.repeats);
        Tap("left up", 2);
        Frame();
        Frame();
        EXPECT_EQ(LongPressCounter, 0) << "reset once no button is held";
        EXPECT_EQ(NameArrowPressed, 0);
    }
}

TEST_F(CallbackTest, BackButtonTimingAndScreens) {
    StartKit();
    Show(9);
    HandleBackButton();
    EXPECT_EQ(MenuPaths[1].index[0], 1) << "the yes/no dialog answers No";
    EXPECT_EQ(PressedMask(), kPadBitA);
    EXPECT_EQ(g_BackButtonFlag, 0);

    // The dialog's answer left A pressed; clearing it makes the A expected from Resume a new
    // press.
    PadUpdate();
    Show(18);
    LastBackPressAgo(300);
    HandleBackButton();
    EXPECT_EQ(ResumeRequestFlag, 0) << "300 ms after the last accepted press: only logged";
    // The stamp is planted again, so the result does not depend on whether the refused press moved
    // it. The two tries put the limit somewhere above 300 ms and at or below 400 ms.
    LastBackPressAgo(400);
    HandleBackButton();
    EXPECT_EQ(ResumeRequestFlag, 1);
    // Starts on an item other than Resume. The back press has only raised the request; the input
    // step below takes it, selects item 0 and emulates the decide.
    MenuPaths[1].index[0] = 3;
    GuiProcessInput(); // the next frame's touches: before its game step
    EXPECT_EQ(ResumeRequestFlag, 0);
    EXPECT_EQ(MenuPaths[1].index[0], 0) << "the pause menu's Resume";
    EXPECT_EQ(PressedMask(), kPadBitA);
    EXPECT_NE(GetGuiScreenManager()->panel, nullptr) << "the pause screen keeps its widgets";

    PadUpdate();
    uint8_t titleActive = 1;
    g_MenuLinks.titleActive = &titleActive;
    float startInput = 0.0f;
    // The link's lambda has no captures, so it reaches the local startInput through this static
    // pointer.
    static float* startSink = nullptr;
    startSink = &startInput;
    g_MenuLinks.setStartInput = [](float v) { *startSink = v; };
    Show(0);
    LastBackPressAgo(400);
    HandleBackButton();
    EXPECT_EQ(g_MenuType, -1);
    EXPECT_EQ(startInput, 1.0f);
    EXPECT_EQ(PressedMask(), kPadBitStart) << "on the title the back button starts the game";

    PadUpdate();
    Show(5);
    // 400 ms was enough on the pause screen, so the refusal here comes from the screen and not
    // from the timing.
    LastBackPressAgo(400);
    HandleBackButton();
    EXPECT_EQ(PressedMask(), 0u) << "a screen that does not accept back";

    Show(1);
    LastBackPressAgo(400);
    HandleBackButton();
    EXPECT_EQ(PressedMask(), kPadBitB) << "any other screen cancels";
    EXPECT_EQ(GetGuiScreenManager()->panel, nullptr) << "and loses its widgets";
}

TEST_F(CallbackTest, VolumeArrowsSelectThePathOfTheirMenu) {
    StartKit();
    Show(20);
    RacePausedFlag = 1;
    Tap("SEVolume Left");
    Frame();
    EXPECT_EQ(MenuPaths[1].index[0], 1);
    EXPECT_EQ(MenuPaths[0].index[0], 0);
    EXPECT_EQ(GetArrowTouched(), 0);
    EXPECT_EQ(PressedMask(), kPadBitLeft);

    RacePausedFlag = 0;
    // Puts back the index the left arrow changed, so the check below can show that this time only
    // path 0 was touched.
    MenuPaths[1].index[0] = 0;
    Show(10);
    Tap("SEVolume Right");
    Frame();
    EXPECT_EQ(MenuPaths[0].index[0], 1);
    EXPECT_EQ(MenuPaths[1].index[0], 0);
    EXPECT_EQ(GetArrowTouched(), 1);
}

TEST_F(CallbackTest, SettingsToggles) {
    static int optionBits = 0;
    // Keeps a word as the real setter's arguments describe it: the given bits are set when on is
    // nonzero and cleared otherwise, and other bits stay.
    g_MenuLinks.setOptionBits = [](int bits, int on) { optionBits = on ? (optionBits | bits) : (optionBits & ~bits); };
    StartKit();
    Show(10);
    Tap("Controls");
    Frame();
    EXPECT_EQ(GetControlType(), 1);
    EXPECT_EQ(optionBits & 0x4, 0) << "touch buttons clear the tilt bit";
    Tap("Vibration");
    Frame();
    EXPECT_EQ(GetVibration(), 1);
    EXPECT_EQ(optionBits & 0x2, 0x2) << "bit 0x2 set while vibration is off";
    SetMusicState(2);
    // Overwrites 2 with 0, so the restore has to bring back the state before the last set and not
    // the current one.
    SetMusicState(0);
    EXPECT_EQ(GetMusicState(), 0);
    RestoreMusicState();
    EXPECT_EQ(GetMusicState(), 2);
}

TEST_F(CallbackTest, EmptyNameSlotDecidesBeforeTheFingerLifts) {
    StartKit();
    // Any slot but the first would do; the tap on "1 Name" must change it to 0.
    CurrentPlayer = 3;
    Show(6);
    Tap("1 Name", 1);
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), kPadBitA) << "decided on the press";
    EXPECT_EQ(CurrentPlayer, 0);
    EXPECT_TRUE(g_NameSlotPressFlag);
    GuiUpdate(0.017f);

    // The menu engine opens the name editor; its grid waits for the finger.
    ChangeScreen(GetGuiScreenManager(), 8, 0);
    Frame();
    Frame();
    EXPECT_TRUE(ButtonNames().empty());
    float px = 60 + 100, py = 30 + 20; // where "1 Name" was
    // No button exists at this point, so Tap would find no centre to aim at. The lift is sent by
    // bare position instead, at 160, 50.
    Touch(2, px, py);
    Frame();
    EXPECT_FALSE(g_NameSlotPressFlag);
    EXPECT_EQ(ButtonNames().size(), 11u) << "built when the finger lifted";
}

TEST_F(CallbackTest, RuleStartFollowsTheMiniGameChoice) {
    g_MenuLinks.getNameCount = [] { return 1; };
    g_MenuLinks.getLockedMiniGames = [] { return 0u; };
    StartKit();
    // 19 is the value that goes with a disabled start button. "2-1" replaces it with 6 and enables
    // the button, and "Chara left" brings back both the 19 and the disabled state.
    ZorkyBoxSelection = 19;
    Show(13);
    ASSERT_NE(g_RuleStartButton, nullptr);
    EXPECT_EQ(g_RuleStartButton->GetState(), Quelm::MGui::MBUTTON_DISABLED);
    Tap("2-1");
    Frame();
    EXPECT_EQ(ZorkyBoxSelection, 6);
    EXPECT_EQ(MenuPaths[0].index[0], 6);
    EXPECT_EQ(ZorkyBoxEnterEnableRequest, 1);
    EXPECT_NE(g_RuleStartButton->GetState(), Quelm::MGui::MBUTTON_DISABLED);
    Tap("Chara left");
    Frame();
    EXPECT_EQ(g_RuleStartButton->GetState(), Quelm::MGui::MBUTTON_DISABLED);
    EXPECT_EQ(ZorkyBoxSelection, 19);
}

// A tap on each control: the menu path item its touch selects and the pad button its click
// emulates (A decide 0x4, B cancel 0x2, start 0x8, 0 none).
TEST_F(CallbackTest, TapsSelectTheirItemAndEmulateTheirButton) {
    struct Case {
        int screen;
        const char* name;
        int path, index; // index -1: the tap selects nothing
        uint32_t pressed;
    };
    const uint32_t A = kPadBitA, B = kPadBitB, S = kPadBitStart;
    const Case cases[] = {
        {0, "TitleStart", 0, -1, S},
        {1, "Play Game", 0, 0, A},
        {1, "Help And Options", 0, 3, A},
        {1, "Exit", 0, 5, 0},
        {2, "Arcade", 0, 0, A},
        {2, "Original", 0, 1, A},
        {2, "Zorky Box", 0, 2, A},
        {2, "Records", 0, 3, A},
        {2, "Name Register", 0, 4, A},
        {2, "Exit", 0, 5, A},
        {3, "Controls", 0, 0, A},
        {3, "Settings", 0, 1, A},
        {3, "Credits", 0, 2, A},
        {3, "Special", 0, 3, A},
        {3, "PrivacyPolicy", 0, 4, 0},
        {3, "TermsOfUse", 0, 5, 0},
        {3, "Exit", 0, 6, A},
        {4, "Arcade Rule", 0, 0, A},
        {4, "3 minutes", 0, 1, A},
        {4, "5 minutes", 0, 2, A},
        {4, "10 minutes", 0, 3, A},
        {4, "Exit", 0, 4, A},
        {9, "Yes", 1, 0, A},
        {9, "No", 1, 1, A},
        {10, "Exit", 0, 5, A},
        {10, "Select Music", 1, 0, 0},
        {10, "Mute", 0, 3, 0},
        // CONTROLS selects its own row, not the last item (EXIT), which a decide would choose.
        {10, "Controls", 0, 2, 0},
        {10, "Vibration", 1, 3, 0},
        {11, "Total", 0, 0, A},
        {11, "2 Record", 0, 2, A},
        {11, "Exit", 0, 5, A},
        {14, "Name Warning", 0, -1, A},
        {16, "EnterNewName", 1, 4, A},
        {16, "NO Enter Name", 1, 5, A},
        {18, "Resume", 1, 0, A},
        {18, "Help And Option", 1, 1, A},
        {18, "Main Menu", 1, 2, A},
        {18, "Retry", 1, 3, A},
        {19, "Controls", 1, 0, A},
        {19, "Settings", 1, 1, A},
        {19, "PrivacyPolicy", 1, 2, 0},
        {19, "TermsOfUse", 1, 3, 0},
        {19, "Exit", 1, 4, A},
        {22, "Credits", 0, -1, B},
        {23, "Exit", 0, 1, B},
        {24, "Exit", 0, 0, A},
        {30, "More Info", 0, 0, 0},
        {30, "OK", 0, 1, A},
    };
    static std::vector<int> legal;
    // A static vector outlives the test body, so a repeated run in the same process would
    // otherwise begin with old entries.
    legal.clear();
    g_MenuLinks.openLegalDocument = [](int which) { legal.push_back(which); };
    StartKit();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen) + " " + c.name);
        Show(c.screen);
        // Many neighbouring rows expect the same button, and a stamp left by the row before would
        // swallow the press.
        PadUpdate();
        // 77 lies outside every index in the table, so a match can only come from this row's tap.
        for (MenuPath& p : MenuPaths) std::fill(std::begin(p.index), std::end(p.index), 77);
        Tap(c.name);
        GuiProcessInput();
        if (c.index >= 0) { EXPECT_EQ(MenuPaths[c.path].index[0], c.index); }
        EXPECT_EQ(PressedMask(), c.pressed);
        GuiUpdate(0.017f);
    }
    // The order is that of the table: both documents are opened from screen 3 and then again from
    // screen 19.
    EXPECT_EQ(legal, (std::vector<int>{1, 0, 1, 0})) << "privacy policy 1, terms of use 0";
    EXPECT_EQ(BackToTitleRequested, 1);
}

// The letter wheel: dragging steps the wheel by whole values against the drag, a tap steps
// by the value under the finger, and a tap on the middle decides.
TEST_F(CallbackTest, LetterWheelDragAndTap) {
    static std::vector<int> steps;
    steps.clear();
    g_MenuLinks.stepNameWheel = [](int n) { steps.push_back(n); };
    StartKit();
    Show(21);
    // 570 units wide from x 193, values -4 .. 4.
    const float y = 495.5f;
    // 478 is the middle of the wheel, 193 + 570 / 2, where the value is 0.
    Touch(0, 478.0f, y);
    Frame();
    // Eight steps span 570 units, so one value is 71.25 wide. The finger moves 142.5 to the right,
    // which is two values, and the wheel turns the other way by -2.
    Touch(1, 620.5f, y);
    Frame();
    EXPECT_EQ(steps, (std::vector<int>{-2}));
    Touch(2, 620.5f, y);
    Frame();
    EXPECT_EQ(steps, (std::vector<int>{-2})) << "a drag is no tap";

    // This is 106.875 right of the middle, or 1.5 values; the expected step of 1 shows that the
    // fraction is dropped and not rounded up.
    Touch(0, 584.875f, y);
    Frame();
    Touch(2, 584.875f, y);
    Frame();
    EXPECT_EQ(steps, (std::vector<int>{-2, 1}));

    PadUpdate();
    Touch(0, 478.0f, y);
    Frame();
    Touch(2, 478.0f, y);
    GuiProcessInput();
    EXPECT_EQ(PressedMask(), kPadBitA);
    // The tap on the middle adds no step, not even one of 0.
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(CallbackTest, DriverChoiceWrapsByArrowsAndSlider) {
    static std::vector<int> chosen;
    chosen.clear();
    g_MenuLinks.chooseDriver = [](int d) { chosen.push_back(d); };
    StartKit();
    Show(15);
    Tap("Left");
    Frame();
    Tap("Right");
    Frame();
    // Press and lift fall in separate frames, yet the list below holds a single 3 for them, so the
    // choice is reported once per tap.
    Tap("NED", 1);
    Frame();
    Tap("NED", 2);
    Frame();
    Tap("Right");
    Frame();
    // Left goes to 3 and Right back to 0, so the choice wraps over 0 to 3. NED then picks 3, and
    // Right wraps to 0 again.
    EXPECT_EQ(chosen, (std::vector<int>{3, 0, 3, 0}));
    // The slider spans 300..800: 400 units move its value by 16 of its 20.
    Touch(0, 350, 530);
    Frame();
    Touch(1, 750, 530);
    Frame();
    Touch(2, 750, 530);
    Frame();
    // Only the last report counts here, since a drag may pass through other drivers on its way.
    EXPECT_EQ(chosen.back(), 1);
    EXPECT_EQ(GetGuiScreenManager()->carSelectDriver, 1);
}

TEST_F(CallbackTest, LoadingHowToPlayPagesAndExit) {
    static int optionBits = 0;
    g_MenuLinks.setOptionBits = [](int bits, int on) { optionBits = on ? (optionBits | bits) : (optionBits & ~bits); };
    int32_t holdOff = 0;
    g_MenuLinks.controllerHoldOff = &holdOff;
    LoadingHowToPlayPage = 0;
    // Three pages make the valid range 0 to 2, enough for a turn from the first, a turn onto the
    // last and one back.
    LoadingHowToPlayPageCount = 3;
    LoadingHowToPlaySlideOffset = 0;
    StartKit();
    Show(25);
    Tap("Right");
    Frame();
    EXPECT_EQ(LoadingHowToPlayPage, 1);
    EXPECT_EQ(LoadingHowToPlayPreviousPage, 0);
    EXPECT_EQ(LoadingHowToPlaySlideOffset, 852) << "one 16:9 screen width";
    Tap("Right");
    Frame();
    EXPECT_EQ(LoadingHowToPlayPage, 1) << "no turn while the slide runs";
    // The test ends the slide by hand; while the offset is not 0 a tap on the arrow turns no page.
    LoadingHowToPlaySlideOffset = 0;
    Tap("Right");
    Frame();
    EXPECT_EQ(LoadingHowToPlayPage, 2);
    auto* right = dynamic_cast<Quelm::MGui::MPushButton*>(FindScreenButton(GetGuiScreenManager(), "Right"));
    EXPECT_EQ(right->GetState(), Quelm::MGui::MBUTTON_DISABLED) << "on the last page";
    LoadingHowToPlaySlideOffset = 0;
    Tap("Left");
    Frame();
    EXPECT_EQ(LoadingHowToPlayPage, 1);
    // Turning back starts the slide from the opposite side, hence the negative offset.
    EXPECT_EQ(LoadingHowToPlaySlideOffset, -852);

    // Lowered first, so the 1 read below is known to come from Exit.
    g_BackButtonFlag = 0;
    Tap("Exit");
    Frame();
    EXPECT_EQ(CarSelectState, 5);
    EXPECT_EQ(g_MenuType, -1);
    EXPECT_EQ(g_BackButtonFlag, 1);
    EXPECT_EQ(holdOff, 5);
    EXPECT_EQ(optionBits & 0x8, 0x8);
    // The panel is looked at only after one more frame, since Exit and the clearing of the widgets
    // need not fall in the same one.
    Frame();
    EXPECT_EQ(GetGuiScreenManager()->panel, nullptr) << "the widgets are cleared";
    // The page count is a global that outlives this test, so it goes back to a single page.
    LoadingHowToPlayPageCount = 1;
}

} // namespace
