// The menu engine: input flags and their repeat on the fixed-step clock, the tree walk
// with recording callbacks, the list logic and the slides.
#include <vector>

#include "tests/game/menus/MenuEngineKit.h"

using menutest::MenuEngineFixture;

namespace {

std::vector<std::pair<int, int>> g_Calls; // (who, argument): node 100 + id, item (selected, index)

void RootNode() { g_Calls.push_back({100, 0}); }
void ChildNode() { g_Calls.push_back({101, 0}); }
void ItemA(int32_t selected, int32_t index) { g_Calls.push_back({selected, index}); }
// Moves the path while the items are drawn: the walk must run the new node's callback.
void ItemJump(int32_t selected, int32_t index) {
    g_Calls.push_back({selected, index});
    MenuPaths[0].current = nullptr;
}

constexpr MenuTreeNode kChild = {ChildNode, 0, nullptr};
constexpr MenuTreeItem kRootItems[] = {{nullptr, ItemA}, {&kChild, ItemA}, {nullptr, nullptr}};
constexpr MenuTreeNode kRoot = {RootNode, 3, kRootItems};
constexpr MenuTreeItem kJumpItems[] = {{nullptr, ItemJump}, {nullptr, ItemA}};
constexpr MenuTreeNode kJumpRoot = {RootNode, 2, kJumpItems};

// A list node for RunListMenu: its callback is passed as the node.
void ListNode() {}
constexpr MenuTreeItem kFiveItems[] = {
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr MenuTreeNode kFive = {ListNode, 5, kFiveItems};
constexpr MenuTreeNode kThree = {ListNode, 3, kFiveItems};

class MenuEngineTest : public MenuEngineFixture {
protected:
    void SetUp() override {
        MenuEngineFixture::SetUp();
        g_Calls.clear();
    }
    // A list frame on the front-end path as a node callback runs it.
    int ListFrame(const MenuTreeNode* node, int count, uint32_t mask) {
        int moved = 0;
        Frame([&] {
            UpdateMenuInput(1);
            MenuPaths[0].current = node;
            moved = RunListMenu(0, count, mask, ListNode);
        });
        return moved;
    }
};

TEST_F(MenuEngineTest, HeldButtonsRepeatAfterTwentyFramesThenEverySeven) {
    // X (pad 0x400, menu 0x80) pressed on frame 0 and held.
    std::vector<int> repeats;
    for (int frame = 0; frame < 45; ++frame) {
        Frame([&] {
            HoldPadBits(frame == 0 ? 0x400 : 0, 0x400);
            read_pads();
            UpdateMenuInput(1);
            if (MenuDirection(0x80)) repeats.push_back(frame);
        });
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 20, 27, 34, 41}));

    // A second button pressed while the first is held restarts the wait.
    repeats.clear();
    for (int frame = 0; frame < 30; ++frame) {
        Frame([&] {
            const uint32_t held = frame < 5 ? 0x400 : 0x600;
            HoldPadBits(frame == 0 ? 0x400 : frame == 5 ? 0x200 : 0, held);
            read_pads();
            UpdateMenuInput(1);
            if (MenuDirection(0x80)) repeats.push_back(frame);
        });
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 25})) << "the press of Y at frame 5 restarts X's 20 frames";
}

TEST_F(MenuEngineTest, InputMapsPadBitsAndTouchDirectionsOnce) {
    Frame([] {
        HoldPadBits(0x8 | 0x2 | 0x80000, 0x8 | 0x2 | 0x80000);
        read_pads();
        UpdateMenuInput(1);
    });
    EXPECT_EQ(g_MenuInput.pressed, MENU_START | MENU_CANCEL | 0x800);
    PressDown(); // a touch on the down arrow
    Frame([] { UpdateMenuInput(1); });
    EXPECT_EQ(g_MenuInput.pressed & MENU_DOWN, MENU_DOWN);
    Frame([] { UpdateMenuInput(1); });
    EXPECT_EQ(g_MenuInput.pressed & MENU_DOWN, 0) << "one touch is one step";
    UpdateMenuInput(0);
    EXPECT_EQ(g_MenuInput.pressed | g_MenuInput.held | g_MenuInput.repeat, 0);
}

TEST_F(MenuEngineTest, WalkFollowsThePathAndDrawsItems) {
    MenuPaths[0].index[0] = 1;
    WalkMenuTree(&MenuPaths[0], &kRoot);
    EXPECT_EQ(MenuPaths[0].current, &kRoot);
    EXPECT_EQ(g_Calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {100, 0}}));

    g_Calls.clear();
    MenuPaths[0].depth = 1;
    MenuPaths[0].index[1] = 0;
    WalkMenuTree(&MenuPaths[0], &kRoot);
    EXPECT_EQ(MenuPaths[0].current, &kChild);
    EXPECT_EQ(g_Calls, (std::vector<std::pair<int, int>>{{101, 0}}));

    // A stored index past the node's children names nothing: the walk stays at the node.
    g_Calls.clear();
    MenuPaths[0].index[0] = 7;
    WalkMenuTree(&MenuPaths[0], &kRoot);
    EXPECT_EQ(MenuPaths[0].current, &kRoot);

    // An item that changes the path ends the item loop.
    g_Calls.clear();
    MenuPaths[0] = MenuPath();
    WalkMenuTree(&MenuPaths[0], &kJumpRoot);
    EXPECT_EQ(g_Calls, (std::vector<std::pair<int, int>>{{1, 0}})) << "no second item, no node callback";
}

TEST_F(MenuEngineTest, ListSkipsDisabledItemsBothWaysAndWraps) {
    MenuPaths[0].flags = MENU_READY;
    MenuPaths[0].depth = 1;
    MenuBranch = 99;
    const uint32_t odd = 0x2 | 0x8; // items 1 and 3 of five disabled
    struct Case {
        void (*press)();
        int expected;
    };
    const Case cases[] = {{PressDown, 2}, {PressDown, 4}, {PressDown, 0}, {PressUp, 4}, {PressUp, 2}, {PressUp, 0}};
    for (const Case& c : cases) {
        c.press();
        EXPECT_EQ(ListFrame(&kFive, 5, odd), 1);
        EXPECT_EQ(MenuPaths[0].index[1], c.expected);
    }
    EXPECT_EQ(ListFrame(&kFive, 5, odd), 0) << "no move without input";
}

TEST_F(MenuEngineTest, ListCursorStaysInsideTheNodesOwnChildren) {
    // The caller asks for seven rows of a node with three items.
    MenuPaths[0].flags = MENU_READY;
    MenuBranch = 99;
    for (int i = 0; i < 5; ++i) {
        PressUp();
        ListFrame(&kThree, 7, 0);
        EXPECT_GE(MenuPaths[0].index[0], 0);
        EXPECT_LT(MenuPaths[0].index[0], 3);
    }
    EXPECT_EQ(MenuPaths[0].index[0], 1) << "0 -> 2 -> 1 -> 0 -> 2 -> 1";
}

TEST_F(MenuEngineTest, CancelBacksOutExceptAtTheFrontEndRoot) {
    MenuPaths[0].flags = MENU_READY;
    MenuBranch = 99;
    PressCancel();
    ListFrame(&kFive, 5, 0);
    EXPECT_EQ(MenuPaths[0].flags, MENU_READY) << "front end, depth 0: ignored";

    MenuPaths[0].depth = 1;
    PressCancel();
    ListFrame(&kFive, 5, 0);
    EXPECT_EQ(MenuPaths[0].flags & (MENU_SLIDE_OUT | MENU_BACK), MENU_SLIDE_OUT | MENU_BACK);

    // The overlay path backs out at depth 0 (the records entry excepted).
    MenuPaths[1].flags = MENU_READY;
    PressCancel();
    Frame([] {
        UpdateMenuInput(1);
        MenuPaths[1].current = &kFive;
        RunListMenu(1, 5, 0, ListNode);
    });
    EXPECT_EQ(MenuPaths[1].flags & (MENU_SLIDE_OUT | MENU_BACK), MENU_SLIDE_OUT | MENU_BACK);
}

TEST_F(MenuEngineTest, FrontEndSlideSwitchesOnTheTwentyFirstFrame) {
    ProfileScreenWidth = 1334;
    ProfileScreenHeight = 750;
    const int w = MenuDesignWidth();
    ASSERT_EQ(w, 853);
    MenuPaths[0].flags = MENU_SLIDE_OUT;
    int switchedAt = -1;
    for (int frame = 1; frame <= 25 && switchedAt < 0; ++frame) {
        MenuSlideOut();
        // Ten steps of (W + 1) / 10 take the panel out; the cap keeps it at W + 1.
        if (frame == 10) { EXPECT_GE(PanelOffset, 10 * ((w + 1) / 10)); }
        if (frame == 11) { EXPECT_EQ(PanelOffset, w + 1); }
        if (MenuPaths[0].depth == 1) switchedAt = frame;
    }
    EXPECT_EQ(switchedAt, 21);
    EXPECT_EQ(MenuPaths[0].flags, MENU_SLIDE_IN);
    EXPECT_EQ(ItemOffset, w + 1);

    int readyAt = -1;
    for (int frame = 1; frame <= 25 && readyAt < 0; ++frame) {
        MenuSlideIn();
        if (MenuPaths[0].flags == MENU_READY) readyAt = frame;
    }
    EXPECT_EQ(readyAt, 21);
    EXPECT_EQ(PanelOffset, 0);
    EXPECT_EQ(ItemOffset, 0);
}

TEST_F(MenuEngineTest, BackSlidePopsTwoLevels) {
    MenuPaths[0].depth = 2;
    MenuPaths[0].flags = MENU_SLIDE_OUT | MENU_BACK;
    for (int frame = 0; frame < 21; ++frame) MenuSlideOut();
    EXPECT_EQ(MenuPaths[0].depth, 1) << "pushed to 3, then back by two";
    MenuPaths[0].depth = 1;
    MenuBack();
    EXPECT_EQ(ExitRequestFlag, 1) << "back at the root asks to exit";
}

TEST_F(MenuEngineTest, OverlaySlideOfZeroSwitchesInTheSameFrame) {
    SetOverlayMenu(1);
    MenuPaths[1].flags = MENU_SLIDE_OUT;
    OverlaySlideOut(0);
    EXPECT_EQ(MenuPaths[1].depth, 1);
    EXPECT_EQ(MenuPaths[1].flags, MENU_SLIDE_IN);

    MenuPaths[1].flags = MENU_SLIDE_OUT;
    int frames = 0;
    while (MenuPaths[1].depth == 1 && frames < 30) {
        OverlaySlideOut(20);
        ++frames;
    }
    EXPECT_EQ(frames, 21);
}

TEST_F(MenuEngineTest, MenuBranchLogsTheCrossPromotionHookOnlyFromZero) {
    const std::string line = "mopub setMenuBranch check show cross ads";
    auto logged = [&](auto step) {
        testing::internal::CaptureStdout();
        step();
        const std::string out = testing::internal::GetCapturedStdout();
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    };
    MenuBranch = 0;
    EXPECT_EQ(logged([] { SetMenuBranch(1); }), 1u) << "0 to 1 logs the hook";
    EXPECT_EQ(MenuBranch, 1);
    EXPECT_EQ(logged([] { RequestMenuScreen(1, 1, 0); }), 0u) << "the same branch: nothing";
    EXPECT_EQ(MenuBranch, 1);
    EXPECT_EQ(logged([] { RequestMenuScreen(2, 2, 0); }), 0u) << "1 to 2 is not from 0";
    EXPECT_EQ(MenuBranch, 2);
    MenuBranch = 2;
    EXPECT_EQ(logged([] { SetMenuBranch(1); }), 0u) << "2 to 1 is not from 0";
}

} // namespace
