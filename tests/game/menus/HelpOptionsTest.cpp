// The help, options and records screens on scripted presses: the SE volume row and the
// effect channels, the controller vibration row, leaving the settings with a save, the
// how-to-play pages' ends, the special rows and their save, and the records' cursor and
// Zorky Box pages.
#include "tests/game/menus/MenuEngineKit.h"

#include "game/emulation/sound/SoundEffects.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/HelpOptions.h"

using menutest::FrontEndMenusFixture;

namespace {

// Runs the menus without the rest of the front end. A test places the path with At, then moves it
// by Press and Step, and reads the outcome from the path, the save data or the count of backup
// writes.
class HelpOptionsTest : public FrontEndMenusFixture {
protected:
    void SetUp() override {
        FrontEndMenusFixture::SetUp();
        // A pending end-of-service notice would come before the menus and take the first press.
        ShutdownNoticePending = 0;
    }
    // The front end at a node: path indices from the main menu, ready.
    static void At(std::initializer_list<int> indices) {
        MenuPath& p = MenuPaths[kFrontEndPath];
        // A fresh path clears what an earlier case left behind. Then At({3, 1, 1}) sets index[0]
        // to 3, index[1] and index[2] to 1 and depth to 2; an empty list would give depth -1, so
        // at least one index is needed.
        p = MenuPath();
        int level = 0;
        for (int i : indices) p.index[level++] = i;
        p.depth = level - 1;
        p.flags = MENU_READY;
    }
    static void Step() {
        // Input is read before the menus run, so a press made just before Step is acted on in that
        // same frame.
        Frame([] {
            UpdateMenuInput(1);
            RunFrontEndMenu();
            RunOverlayMenu();
        });
    }
    static void Press(void (*press)()) {
        press();
        Step();
    }
    static int SeVolume() { return g_SaveData.option(OPT_SE_VOLUME); }
};

TEST_F(HelpOptionsTest, SeVolumeStaysInsideItsRangeAndSetsTheEffectChannels) {
    // The range is 0 to 2 and its ends do not wrap. A stored 7 lies outside it, and a press to the
    // right then gives 1, just as from 0.
    struct Case {
        int from;
        void (*press)();
        int to;
    } cases[] = {{2, PressLeft, 1},  {1, PressLeft, 0},  {0, PressLeft, 0},
                 {0, PressRight, 1}, {2, PressRight, 2}, {7, PressRight, 1}};
    for (const Case& c : cases) {
        g_SaveData.bytes[kSaveOptionsOffset + OPT_SE_VOLUME] = uint8_t(c.from);
        At({3, 1, 1}); // help and options, settings, SE volume
        Press(c.press);
        EXPECT_EQ(SeVolume(), c.to) << c.from;
        // The conversion to int cuts the fraction off: volume 1 gives 29.25 and so 29, volume 2
        // gives 58.5 and so 58.
        EXPECT_EQ(g_sePlayer.GetChannelVolume(0), int(float(c.to) * 0.25f * 117.0f)) << c.from;
        EXPECT_EQ(g_sePlayer.GetChannelVolume(9), g_sePlayer.GetChannelVolume(0));
    }
    EXPECT_EQ(int(2 * 0.25f * 117.0f), 58);
}

TEST_F(HelpOptionsTest, ControllerVibrationRowNeedsAController) {
    g_SaveData.bytes[kSaveOptionsOffset + OPT_VIBRATION] = 1;
    At({3, 1, 3});
    Press(PressLeft);
    EXPECT_EQ(g_SaveData.option(OPT_VIBRATION), 1) << "no controller, no change";
    // Only this link changes between the two presses to the left, so the same press that did
    // nothing before now switches the option off.
    g_MenuLinks.gameControllerConnected = [] { return true; };
    Press(PressLeft);
    EXPECT_EQ(g_SaveData.option(OPT_VIBRATION), 0);
    Press(PressRight);
    EXPECT_EQ(g_SaveData.option(OPT_VIBRATION), 1);
}

TEST_F(HelpOptionsTest, LeavingTheSettingsSavesAndReturnsToHelp) {
    At({3, 1, 0});
    Press(PressCancel);
    // The save screen opens some frames after the press. The bound ends the wait if it never does,
    // and the check below then reports it.
    for (int i = 0; i < 40 && OverlayRoot == nullptr; ++i) Step();
    EXPECT_EQ(OverlayRoot, OverlayTreeRoot(5)) << "the save screen follows";
    EXPECT_EQ(MenuPaths[kFrontEndPath].depth, 1);
    EXPECT_EQ(MenuPaths[kFrontEndPath].index[1], 1);
    // The decide press counts only once the overlay is ready, so the loop waits for that flag
    // first.
    for (int i = 0; i < 60 && !(MenuPaths[kOverlayPath].flags & MENU_READY); ++i) Step();
    Press(PressDecide);
    for (int i = 0; i < 100 && OverlayRoot != nullptr; ++i) Step();
    EXPECT_EQ(BackupWrites(), 1);
}

TEST_F(HelpOptionsTest, HowToPlayPagesStopAtTheirEnds) {
    HowToPlayPage = 0;
    HowToPlaySlideX = 0;
    // Argument 1 turns back and 0 turns forward. At the first page a turn back changes neither the
    // page nor the slide.
    TurnHowToPlayPage(1);
    EXPECT_EQ(HowToPlayPage, 0);
    EXPECT_EQ(HowToPlaySlideX, 0);
    // Turns past the end must leave the previous page alone too, or it would equal the last page.
    // Six turns reach the end only while kHowToPlayLastPage is at most 6.
    for (int i = 0; i < 6; ++i) TurnHowToPlayPage(0);
    EXPECT_EQ(HowToPlayPage, kHowToPlayLastPage);
    EXPECT_EQ(HowToPlayPreviousPage, kHowToPlayLastPage - 1);

    // With the pad a turn waits for the turn state, which only the arrows clear.
    At({3, 0, 0});
    HowToPlayPage = 0;
    HowToPlayTurnState = 0;
    Press(PressRight);
    EXPECT_EQ(HowToPlayPage, 1);
    EXPECT_EQ(HowToPlayTurnState, 1024);
    EXPECT_GT(HowToPlaySlideX, 0);
    Press(PressRight);
    EXPECT_EQ(HowToPlayPage, 1);
    // The direct call does not wait for the turn state and clears it, which lets the next pad
    // press through. The page goes 0, 1, 1, 2, 1.
    TurnHowToPlayPage(0);
    EXPECT_EQ(HowToPlayPage, 2);
    EXPECT_EQ(HowToPlayTurnState, 0);
    Press(PressLeft);
    EXPECT_EQ(HowToPlayPage, 1);
}

TEST_F(HelpOptionsTest, SpecialRowsFlipOnlyWhenOpenAndLeavingSaves) {
    InstallMenuEngineLinks();
    g_MenuLinks.testOptionBits = [](int bits) { return test_option_bits(uint8_t(bits)); };
    // The flip is checked against the value found here, so the test does not depend on the
    // default; a second flip brings it back.
    const int before = SpecialValues[3];
    set_option_bits(0x40, 1);
    g_MenuLinks.flipSpecialValue(3);
    EXPECT_EQ(SpecialValues[3], before ^ 1);
    EXPECT_EQ(SpecialChanged[3], 1);
    g_MenuLinks.flipSpecialValue(3);
    EXPECT_EQ(SpecialValues[3], before);
    At({3, 3, 0});
    Press(PressCancel);
    // The write is already counted in the frame of the press, with no save screen to confirm,
    // unlike leaving the settings.
    EXPECT_EQ(BackupWrites(), 1);
    EXPECT_TRUE(MenuPaths[kFrontEndPath].flags & MENU_SLIDE_OUT);

    // With the card given up nothing is written; the mirror keeps the change.
    BackupState = 0;
    At({3, 3, 0});
    Press(PressDecide);
    // The 1 is still the write from the first leave, so this one added none.
    EXPECT_EQ(BackupWrites(), 1);
    EXPECT_EQ(std::memcmp(g_SaveMirror.bytes, g_SaveData.bytes, kSaveDataSize), 0);
}

TEST_F(HelpOptionsTest, ZorkyBoxRecordPagesDropLockedEndPages) {
    // Each page holds two games, and only the 12/13 and 14/15 pages can drop out, each when both
    // its bits are set. 0x3000 sets bits 12 and 13 and leaves 7 pages; 0x1000 sets just bit 12 and
    // keeps all 8.
    struct Case {
        const char* name;
        uint32_t locked;
        int pages;
    } cases[] = {
        {"all open", 0x0000, 8},       {"12 and 13 locked", 0x3000, 7},        {"12-15 locked", 0xF000, 6},
        {"only 12 locked", 0x1000, 8}, {"early games locked stay", 0x0003, 8}, {"everything locked", 0xFFFF, 6},
    };
    for (const Case& c : cases) {
        int pages[8];
        EXPECT_EQ(RecordBoxPages(c.locked, pages), c.pages) << c.name;
    }
    int pages[8];
    ASSERT_EQ(RecordBoxPages(0x3000, pages), 7);
    EXPECT_EQ(pages[6], 7) << "the 14/15 page follows the 10/11 page";
}

TEST_F(HelpOptionsTest, RecordsCursorSkipsUnregisteredPlayers) {
    // With two names, Down from item 2 passes over 3 and 4 to the back item 5, and Up passes over
    // them again.
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 2;
    At({0, 3, 2});
    Press(PressDown);
    EXPECT_EQ(MenuPaths[kFrontEndPath].index[2], 5);
    Press(PressUp);
    EXPECT_EQ(MenuPaths[kFrontEndPath].index[2], 2);
}

} // namespace
