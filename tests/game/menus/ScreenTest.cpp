// The widget screens: what each builder places from the layout kit, the flags that leave
// controls out, sizes with and without a sized layout, the highlight and the back flag.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/menus/DriverSelect.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/MenuEngine.h"
#include "tests/game/menus/ScreenKit.h"

using menutest::Control;
using menutest::ScreenFixture;

namespace {

using Names = std::vector<std::string>;

class ScreenTest : public ScreenFixture {};

// ButtonNames is compared as a whole vector, so a missing button, an extra one or a changed order
// fails the case. The kit starts once and each Show replaces the screen before it, so buttons left
// over from the previous screen would fail the next case too.
TEST_F(ScreenTest, EveryBuilderPlacesItsButtons) {
    const Names grid = {"1-1", "1-2", "1-3", "1-S", "2-1", "2-2", "2-3", "2-S",
                        "3-1", "3-2", "3-3", "3-S", "S-1", "S-2", "S-3", "S-S"};
    // The expected order on screen 13 is the start button, the sixteen grid cells row by row, then
    // the five others: 1 + 16 + 5 = 22 names.
    Names zorky = {"Rule Start"};
    zorky.insert(zorky.end(), grid.begin(), grid.end());
    for (const char* n : {"Name", "Chara left", "Chara Right", "Exit", "ZBEnter"}) zorky.push_back(n);
    // Shared by screens 10 and 20; screen 10 only appends "Edit Withdraw".
    const Names settings = {"Exit", "Select Music", "Mute", "SEVolume Left", "SEVolume Right", "Controls", "Vibration"};
    Names settingsFront = settings;
    settingsFront.push_back("Edit Withdraw");
    struct Case {
        int id;
        Names names;
    };
    const Case cases[] = {
        {0, {"TitleStart"}},
        {1, {"Play Game", "Help And Options", "Exit"}},
        {2, {"Arcade", "Original", "Zorky Box", "Records", "Name Register", "Exit"}},
        {3, {"Controls", "Settings", "Credits", "Special", "PrivacyPolicy", "TermsOfUse", "Exit"}},
        {4, {"Arcade Rule", "3 minutes", "5 minutes", "10 minutes", "Exit"}},
        {5, {}},
        {6, {"Exit", "1 Name", "2 Name", "3 Name", "4 Name"}},
        {7, {}},
        {8,
         {"left up", "Left Middle", "left down", "center up", "Center Middle", "center down", "right up",
          "Right Middle", "right down", "Enter", "Exit"}},
        {9, {"Yes", "No"}},
        {10, settingsFront},
        {11, {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"}},
        {12, {"AC", "OR", "ZB", "Left", "Right", "Exit"}},
        {13, zorky},
        {14, {"Name Warning"}},
        {15, {"ORVY", "VAN", "LUMA", "NED", "Left", "Right", "Exit"}},
        {16, {"EnterNewName", "NO Enter Name"}},
        {17, {}},
        {18, {"Resume", "Help And Option", "Main Menu", "Retry"}},
        {19, {"Controls", "Settings", "PrivacyPolicy", "TermsOfUse", "Exit"}},
        {20, settings},
        {21, {"left", "Right"}},
        {22, {"Credits"}},
        {23, {"Left", "Right", "Exit"}},
        {24, {"Display Speed", "Arrow", "Destination Mark", "Another Day", "Exit"}},
        {25, {"Exit", "Left", "Right"}},
        {26, {"TitleStart"}},
        {27, {"Branch"}},
        {30, {"More Info", "OK"}},
    };
    StartKit();
    for (const Case& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.id));
        Show(c.id);
        EXPECT_EQ(ButtonNames(), c.names);
        // Screens 5, 7 and 17 expect no buttons, so for them this is the check that shows the
        // change of screen took place.
        EXPECT_EQ(g_MenuType, c.id);
    }
}

TEST_F(ScreenTest, FlagsLeaveControlsOut) {
    StartKit();
    struct Case {
        const char* what;
        int id, flags, selectedSlot;
        Names names;
    };
    // The meaning of a flag bit depends on the screen: 0x10 removes record 4 on screen 11 but name
    // slot 2 on screen 6. Records 1 and 4 use 1 << 1 and 1 << 4, while name slot 2 is written as
    // 0x8 << 1.
    const Case cases[] = {
        {"play game without Zorky Box", 2, 0x4, 0, {"Arcade", "Original", "Records", "Name Register", "Exit"}},
        {"records 1 and 4 left out", 11, 0x2 | 0x10, 0, {"Total", "2 Record", "3 Record", "Exit"}},
        {"name slot 2 left out", 6, 0x8 << 1, 0, {"Exit", "1 Name", "3 Name", "4 Name"}},
        {"selected slot shows its group without Delete",
         6,
         0x2,
         1,
         {"Modify Name", "Exit", "1 Name", "2 Name", "3 Name", "4 Name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before Show, because the slot decides which buttons get built: with slot 0 the list
        // has no "Modify Name", with slot 1 it comes first.
        SelectedNameSlot = c.selectedSlot;
        Show(c.id, c.flags);
        EXPECT_EQ(ButtonNames(), c.names);
    }
    // The two bits together remove cell 1-1 and "Chara left"; the neighbouring cell 1-2 must still
    // be there exactly once.
    Show(13, 0x4 | 0x2);
    const Names names = ButtonNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "1-1"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "1-2"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Chara left"), 0);
}

// A zero side drops the button whichever side it is: most rows here have no height, but "Special"
// has height 40 and width 0. Being listed with such a rectangle therefore differs from not being
// listed at all.
TEST_F(ScreenTest, HiddenRowsWithZeroHeightBuildNoButton) {
    const float z = 0.0f;
    StartKit(
        1136, 640, 1136,
        {{"mainmenu.xml",
          {{"PlayGame", {{100, 100, 200, z, ""}}, {}},
           {"HelpOption", {{100, 200, 200, 40, ""}}, {}},
           {"MenuExit", {{100, 300, 200, z, ""}}, {}}}},
         {"helpandoption.xml", {{"HowToPlay", {{100, 20, 200, 40, ""}}, {}}, {"Special", {{100, 200, z, 40, ""}}, {}}}},
         {"settings_ios_noselect_music.xml",
          {{"Back", {{20, 20, 200, 40, ""}}, {}},
           {"BGMSelect", {{300, 20, 200, z, ""}}, {}},
           {"BGMMute", {{300, 80, 200, 40, ""}}, {}},
           {"SEVolumeLevel", {{300, 140, 60, 40, ""}, {500, 140, 60, 40, ""}}, {}},
           {"Control", {{300, 200, 200, z, ""}}, {}},
           {"Vibration", {{300, 260, 200, z, ""}}, {}},
           {"AgeGate", {{300, 320, 200, z, ""}}, {}}}}});
    Show(1);
    EXPECT_EQ(ButtonNames(), (Names{"Help And Options"}));
    Show(3);
    // A control missing from the layout still gets a zero-sized button at the origin.
    EXPECT_EQ(ButtonNames(), (Names{"Controls", "Settings", "Credits", "PrivacyPolicy", "TermsOfUse", "Exit"}));
    // The two rectangles of SEVolumeLevel become two buttons, left and right. The four rows
    // without height take "Select Music", "Controls", "Vibration" and "Edit Withdraw" out of the
    // usual list.
    Show(10);
    EXPECT_EQ(ButtonNames(), (Names{"Exit", "Mute", "SEVolume Left", "SEVolume Right"}));
}

TEST_F(ScreenTest, SizesWithAndWithoutASizedLayout) {
    StartKit();
    Show(1);
    const Quelm::MGui::MRectF sized = FindScreenButton(GetGuiScreenManager(), "Exit")->GetRect();
    EXPECT_FLOAT_EQ(sized.x, 100.0f);
    EXPECT_FLOAT_EQ(sized.y, 300.0f);
    EXPECT_FLOAT_EQ(sized.w, 200.0f);
    EXPECT_FLOAT_EQ(sized.h, 40.0f);
    DestroyGuiController();

    listed_.clear();
    StartKit(1136, 640, 0);
    Show(1);
    const Quelm::MGui::MRectF r = FindScreenButton(GetGuiScreenManager(), "Exit")->GetRect();
    // The unsized row 100, 300, 200, 40 is first stretched across to x 118.33 and width 236.67.
    // The padding then grows it about its centre (236.67, 320) to 286.67 by 64, so its left edge
    // ends near 93.33 and its top at 288.
    const float rowW = 200.0f * 1.1833333f;
    EXPECT_FLOAT_EQ(r.w, rowW + 50.0f) << "pad 10 widens by 50";
    EXPECT_FLOAT_EQ(r.h, 40.0f + 24.0f) << "pad 2 heightens by 24";
    EXPECT_FLOAT_EQ(r.x + r.w / 2.0f, 100.0f * 1.1833333f + rowW / 2.0f) << "centred on the row";
    EXPECT_FLOAT_EQ(r.y + r.h / 2.0f, 320.0f);
}

TEST_F(ScreenTest, ClearingRequestKeepsTheMenuTypeAndTheLastRequestWins) {
    StartKit();
    Show(1);
    ChangeScreen(GetGuiScreenManager(), 2, 0);
    // Both requests are made before a Frame, so only the second takes effect. Had screen 2 been
    // built in between, g_MenuType would read 2 instead of 1.
    ChangeScreen(GetGuiScreenManager(), -2, 0);
    Frame();
    EXPECT_TRUE(ButtonNames().empty());
    EXPECT_EQ(g_MenuType, 1);
    EXPECT_EQ(GetGuiScreenManager()->panel, nullptr);
}

// The order of the steps matters: apart from the step from -2 to 21, each one expects the opposite
// of the flag before it, so a value left over from the previous screen is noticed. Clearing the
// screen with -2 also drops the flag.
TEST_F(ScreenTest, BackButtonFlagByScreen) {
    StartKit();
    const struct {
        int id;
        int flag;
    } steps[] = {{30, 1}, {5, 0}, {1, 1}, {17, 0}, {22, 1}, {16, 0}, {3, 1}, {-2, 0}, {21, 0}, {15, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE("screen " + std::to_string(s.id));
        Show(s.id);
        EXPECT_EQ(g_BackButtonFlag, s.flag);
    }
}

TEST_F(ScreenTest, RecordsEntryStacksOneRowPerRegisteredName) {
    // The builder gets the number of rows from this link, so it has to be in place before
    // Show(16).
    g_MenuLinks.getNameCount = [] { return 3; };
    StartKit();
    Show(16);
    std::vector<ScreenButtonInfo> list;
    GetScreenButtons(GetGuiScreenManager(), &list);
    ASSERT_EQ(ButtonNames(), (Names{"RecordsEnterName 1", "RecordsEnterName 2", "RecordsEnterName 3", "EnterNewName",
                                    "NO Enter Name"}));
    // Row 6 is the first rectangle (y 380, 30 high) and row 7's y (440) the step.
    const Quelm::MGui::MRectF first = FindScreenButton(GetGuiScreenManager(), "RecordsEnterName 1")->GetRect();
    EXPECT_FLOAT_EQ(first.y + first.h / 2.0f, 380.0f + 15.0f);
    // GetRect answers in the 640-high design space, the button list in a 480-high one, so the step
    // of 440 appears here as 440 x 480 / 640 = 330.
    for (size_t i = 1; i < list.size(); ++i) { EXPECT_FLOAT_EQ(list[i].y - list[i - 1].y, 440.0f * 480.0f / 640.0f); }
}

// A grid cell keeps its highlight value after release, while "Exit" gives its own back and leaves
// 0. The second Frame after lifting from the cell would expose a reset that comes one frame late.
TEST_F(ScreenTest, HighlightOfTheMiniGameGridStaysAfterTheFingerLifts) {
    StartKit();
    Show(13);
    float px = 0, py = 0;
    ASSERT_TRUE(CentrePixels("1-1", &px, &py));
    Touch(0, px, py);
    Frame();
    EXPECT_EQ(ButtonHighlight, 2048);
    Touch(2, px, py);
    Frame();
    Frame();
    EXPECT_EQ(ButtonHighlight, 2048);
    ASSERT_TRUE(CentrePixels("Exit", &px, &py));
    Touch(0, px, py);
    Frame();
    EXPECT_EQ(ButtonHighlight, 1024);
    Touch(2, px, py);
    Frame();
    EXPECT_EQ(ButtonHighlight, 0);
}

TEST_F(ScreenTest, SliderTapOnlyWhenReleasedNearThePress) {
    StartKit();
    // The distances lie on either side of the 16 unit limit. At 20 the release is a drag and the
    // back byte stays 1; at 10 it counts as a tap and the byte becomes 0. "MouseR" fires once in
    // both cases.
    for (const float distance : {20.0f, 10.0f}) {
        SCOPED_TRACE(distance);
        Show(15);
        std::vector<GuiSlider*> sliders;
        for (Quelm::MGui::MObject* o : GetGuiScreenManager()->panel->GetChildren()) {
            if (auto* s = dynamic_cast<GuiSlider*>(o)) sliders.push_back(s);
        }
        // Has to be fatal, since sliders[0] is used right below.
        ASSERT_EQ(sliders.size(), 1u);
        int released = 0;
        // The callback refers to this pass's counter, so it is meaningful only until the pass
        // ends; the next pass shows the screen again and connects to the slider found then.
        sliders[0]->Connect("MouseR", nullptr, [&released] { ++released; });
        g_CarSelectBackByte = 1;
        // The slider spans 300..800 at y 500..560 (design units = pixels here).
        Touch(0, 500, 530);
        Frame();
        Touch(1, 500 + distance, 530);
        Frame();
        Touch(2, 500 + distance, 530);
        Frame();
        EXPECT_EQ(released, 1);
        EXPECT_EQ(g_CarSelectBackByte, distance < 16.0f ? 0 : 1) << "\"Clicked\" leaves driver select";
    }
}

TEST_F(ScreenTest, ScreenButtonsInTheWideLayoutSpace) {
    StartKit(2436, 1125);
    Show(1);
    std::vector<ScreenButtonInfo> list;
    ASSERT_EQ(GetScreenButtons(GetGuiScreenManager(), &list), 3);
    // Y = 480 x 2436 / 1125 = 1039: x = centre x Y / 1136 - 199.
    EXPECT_FLOAT_EQ(list[0].x, 200.0f * 1039.0f / 1136.0f - 199.0f);
    EXPECT_FLOAT_EQ(list[0].y, 120.0f * 480.0f / 640.0f);
    EXPECT_EQ(list[0].index, 1);
    EXPECT_EQ(list[2].index, 3);
    EXPECT_EQ(list[0].state, 0);
}

// The record table's tabs: a tap on a tab chooses its table, and the next tap on another
// tab (the first one included) chooses that one, however the table was chosen before.
TEST_F(ScreenTest, RecordTabsFollowEveryTap) {
    // The menu path is put on the record table by hand, at depth 3 with the table number in
    // index[3], so RecordTableMenu can be called without walking through the menus above it.
    StartKit();
    Show(12);
    MenuPath& p = MenuPaths[kFrontEndPath];
    p.depth = 3;
    p.index[2] = 0;
    p.index[3] = 0;
    p.flags = MENU_READY;
    const auto tap = [](const char* name) {
        float px = 0, py = 0;
        // A failure here returns only from the lambda, so the caller goes on and its own checks
        // fail as well; the streamed name tells which tab was not found.
        ASSERT_TRUE(CentrePixels(name, &px, &py)) << name;
        Touch(0, px, py);
        Frame();
        Touch(2, px, py);
        Frame();
        RecordTableMenu();
    };
    const struct {
        const char* tab;
        int table;
    } taps[] = {{"OR", 1}, {"AC", 0}, {"ZB", 2}, {"OR", 1}, {"AC", 0}};
    for (const auto& t : taps) {
        tap(t.tab);
        EXPECT_EQ(p.index[3], t.table) << t.tab;
        EXPECT_EQ(RecordTab, t.table) << t.tab << ": the drawn tab";
    }
    // The last tap was on "AC", and the table now changes without a tap. Tapping "AC" again must
    // still count, so a tap can't be recognised merely by differing from the tab tapped last.
    p.index[3] = 2; // the keys moved to the Zorky Box table
    RecordTableMenu();
    tap("AC");
    EXPECT_EQ(p.index[3], 0);
}

} // namespace

// Driver select's row of cars follows the layout's anchor for it; a layout without one
// leaves the row in the middle.
TEST_F(ScreenTest, TheCarRowStandsAtItsLayoutAnchor) {
    StartKit();
    EXPECT_EQ(CarRowLayoutOffset(), 0.0f);
    DestroyGuiController();
    StartKit(1136, 640, 1136, {{"carselect.xml", {Control{"Car", {}, {{"Car", 420.0f, 240.0f, 1.0f}}}}}});
    // The anchor's x of 420 comes back as 100, so the offset is counted from x = 320, and no
    // offset means the row stays in the middle.
    EXPECT_FLOAT_EQ(CarRowLayoutOffset(), 100.0f);
}
