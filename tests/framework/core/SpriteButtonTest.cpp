/*
 * Drives a sprite button along two routes: touches sent through a window into a scene, and events
 * raised directly with controlEventOccured. A press delivers event 1 and a release events 2 and 3,
 * while handlers write what they receive into lists whose order is compared. Animations move only
 * when the scene or node is advanced, so a test must let time pass before it reads a scale or a
 * position. Each touch test builds its own stage, whereas the selectors share one global list that
 * has to be cleared before use.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/WyxSKButton.h"
#include "platform/spritekit/SpriteKit.h"
#include "platform/uikit/View.h"

namespace {

// A window showing a 400 x 300 scene with a 100 x 50 button at its centre (window
// coordinates x 150 to 250, y 125 to 175).
struct Stage {
    std::shared_ptr<zvp::Window> window = std::make_shared<zvp::Window>(zvp::Rect(0, 0, 400, 300));
    std::shared_ptr<zvp::sk::SKView> view = std::make_shared<zvp::sk::SKView>(zvp::Rect(0, 0, 400, 300));
    std::shared_ptr<zvp::sk::Scene> scene = std::make_shared<zvp::sk::Scene>(zvp::Size{400, 300});
    std::shared_ptr<WyxSKButton> button = WyxSKButton::buttonWithColor({1, 0, 0, 1}, {100, 50});
    std::vector<long> events;
    double now = 0;

    // The blocks capture this, so a Stage must stay where it was built and must not be copied or
    // moved. One block for each of the events 1, 2 and 3 records its own number.
    Stage() {
        window->AddSubview(view);
        view->SetMultipleTouchEnabled(true);
        view->PresentScene(scene);
        button->position = {200, 150};
        scene->AddChild(button);
        for (long e : {1L, 2L, 3L}) button->performBlock([this, e] { events.push_back(e); }, e);
        scene->Update(now);
    }
    void Touch(int finger, zvp::TouchPhase phase, double x, double y) { window->SendTouch(finger, phase, {x, y}); }
    // The time carries on from one call to the next, so the scene never sees it go backwards. 0.05
    // seconds make 3 frames and 0.3 make 18.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) scene->Update(now += 1.0 / 60);
    }
};

TEST(SpriteButtonTest, PressAndReleaseDeliverOneTwoThreeAndRestoreTheScale) {
    Stage s;
    s.Touch(1, zvp::TouchPhase::Began, 200, 150);
    EXPECT_EQ(s.events, std::vector<long>{1});
    EXPECT_TRUE(s.button->currentTouch);
    s.Run(0.05);
    // The release comes only 3 frames after the press. The scale must still come back to 1, with
    // no action left running on the button.
    s.Touch(1, zvp::TouchPhase::Ended, 200, 150);
    EXPECT_EQ(s.events, (std::vector<long>{1, 2, 3}));
    EXPECT_FALSE(s.button->currentTouch);
    s.Run(0.3);
    EXPECT_NEAR(s.button->xScale, 1.0, 1e-9);
    EXPECT_NEAR(s.button->yScale, 1.0, 1e-9);
    EXPECT_FALSE(s.button->HasActions());
}

TEST(SpriteButtonTest, PressedButtonShrinksToFourFifths) {
    Stage s;
    s.Touch(1, zvp::TouchPhase::Began, 200, 150);
    s.Run(0.2);
    EXPECT_NEAR(s.button->xScale, 0.8, 1e-9);
}

// The button covers x 150 to 250 and y 125 to 175, and the tolerance is 10 on each side: 261 is 11
// beyond the right edge and cancels, 259 is 9 beyond and does not. Above it, 125 - 11 gives 114.
TEST(SpriteButtonTest, WanderingOffByMoreThanTenPointsCancels) {
    struct Case {
        const char* name;
        double x, y;
        bool cancels;
    } cases[] = {
        {"11 beyond the right edge", 261, 150, true},
        {"9 beyond the right edge", 259, 150, false},
        {"11 beyond the left edge", 139, 150, true},
        {"11 above", 200, 114, true},
        {"9 below", 200, 184, false},
    };
    for (const Case& c : cases) {
        Stage s;
        s.Touch(1, zvp::TouchPhase::Began, 200, 150);
        s.Touch(1, zvp::TouchPhase::Moved, c.x, c.y);
        EXPECT_EQ(!s.button->currentTouch, c.cancels) << c.name;
        // After a cancel the button has let go of the finger, so this release must deliver nothing
        // and the list stays at event 1. Within the tolerance it still counts as a normal release.
        s.Touch(1, zvp::TouchPhase::Ended, c.x, c.y);
        const std::vector<long> expected = c.cancels ? std::vector<long>{1} : std::vector<long>{1, 2, 3};
        EXPECT_EQ(s.events, expected) << c.name;
        s.Run(0.3);
        EXPECT_NEAR(s.button->xScale, 1.0, 1e-9) << c.name;
    }
}

TEST(SpriteButtonTest, SecondFingerAndNonExclusiveButtonAreIgnored) {
    Stage s;
    s.Touch(1, zvp::TouchPhase::Began, 200, 150);
    // The second finger lands inside the button, so it is ignored because another finger holds the
    // button and not because of its place. Its release must not end the first finger's press.
    s.Touch(2, zvp::TouchPhase::Began, 210, 150);
    s.Touch(2, zvp::TouchPhase::Ended, 210, 150);
    EXPECT_EQ(s.events, std::vector<long>{1});
    s.Touch(1, zvp::TouchPhase::Ended, 200, 150);
    EXPECT_EQ(s.events, (std::vector<long>{1, 2, 3}));

    Stage off;
    // Without exclusive touch the button takes no touch at all: no event, no held finger and no
    // shrinking action.
    off.button->setExclusiveTouch(false);
    off.Touch(1, zvp::TouchPhase::Began, 200, 150);
    off.Touch(1, zvp::TouchPhase::Ended, 200, 150);
    EXPECT_TRUE(off.events.empty());
    EXPECT_FALSE(off.button->currentTouch);
    EXPECT_FALSE(off.button->HasActions());
}

// Target calls, written down by the selectors below.
std::vector<std::string> g_calls;
// The selectors cast every target and argument to this type without a check, so only objects of
// this type may be registered with them.
struct Target : zvp::Object {
    std::string name;
    explicit Target(std::string n) : name(std::move(n)) {}
};
// Tells three cases apart: no argument at all writes "A:t", a pointer to an empty object
// "A:t(nil)", and a pointer to an object its name, as in "A:t(arg)".
void SelA(const std::shared_ptr<zvp::Object>& t, const std::shared_ptr<zvp::Object>* arg) {
    std::string line = "A:" + static_cast<Target&>(*t).name;
    if (arg) line += *arg ? "(" + static_cast<Target&>(**arg).name + ")" : "(nil)";
    g_calls.push_back(line);
}
void SelB(const std::shared_ptr<zvp::Object>& t, const std::shared_ptr<zvp::Object>*) {
    g_calls.push_back("B:" + static_cast<Target&>(*t).name);
}

TEST(SpriteButtonTest, TargetsAreCalledWithOrWithoutTheirObjectInOrder) {
    g_calls.clear();
    auto b = WyxSKButton::buttonWithColor({}, {10, 10});
    auto t = std::make_shared<Target>("t"), u = std::make_shared<Target>("u");
    std::shared_ptr<zvp::Object> arg = std::make_shared<Target>("arg");
    b->addTarget(t, SelA, &arg, 1);
    b->addTarget(u, SelA, nullptr, 1);
    b->addTarget(u, SelB, nullptr, 2);
    b->performBlock([&] { g_calls.push_back("block"); }, 1);
    // Only records for event 1 run, so the SelB record for event 2 stays silent. The targets come
    // in the order they were added, and the block follows them.
    b->controlEventOccured(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A:t(arg)", "A:u", "block"}));
}

TEST(SpriteButtonTest, RemovalMatchesTargetSelectorAndEvent) {
    auto t = std::make_shared<Target>("t"), u = std::make_shared<Target>("u");
    auto fill = [&](WyxSKButton& b) {
        b.addTarget(t, SelA, nullptr, 1);
        b.addTarget(t, SelB, nullptr, 2);
        b.addTarget(u, SelA, nullptr, 1);
        b.addTarget(t, SelB, nullptr, 1);
    };
    // A null target or selector matches any, and event 4 matches every event. Of the four records,
    // t with event 1 takes the first and the last and leaves 2, while t with SelA on event 2
    // matches none, since t has SelA only on event 1.
    struct Case {
        const char* name;
        bool withT;
        WyxSKButton::Selector sel;
        long event;
        size_t left;
    } cases[] = {
        {"everything", false, nullptr, 4, 0},
        {"t's records for event 1", true, nullptr, 1, 2},
        {"selector B for every event", false, SelB, 4, 2},
        {"t with A on event 2: none", true, SelA, 2, 4},
    };
    for (const Case& c : cases) {
        auto b = WyxSKButton::buttonWithColor({}, {10, 10});
        fill(*b);
        b->removeTarget(c.withT ? std::shared_ptr<zvp::Object>(t) : nullptr, c.sel, c.event);
        EXPECT_EQ(b->marrSelectors->size(), c.left) << c.name;
    }
    auto b = WyxSKButton::buttonWithColor({}, {10, 10});
    fill(*b);
    b->performBlock([] {}, 1);
    b->removeAllTargets();
    // Removing all targets drops the list itself, whereas removeTarget with wildcards leaves an
    // empty list behind. Code that reads the list has to allow for null.
    EXPECT_FALSE(b->marrSelectors);
    EXPECT_EQ(b->marrBlocks->size(), 1u) << "blocks stay";
}

TEST(SpriteButtonTest, NodeActionsRunOnTheirEventAndNonNodesAreRefused) {
    auto b = WyxSKButton::buttonWithColor({}, {10, 10});
    auto node = std::make_shared<zvp::sk::Node>();
    // The move takes no time, so a single advance after event 3 completes it. Event 1 must not
    // start it, which the first advance shows.
    b->performAction(zvp::sk::Action::MoveBy(5, 0, 0), node, 3);
    b->controlEventOccured(1);
    node->AdvanceActions(0.1);
    EXPECT_EQ(node->position.x, 0);
    b->controlEventOccured(3);
    node->AdvanceActions(0.1);
    EXPECT_EQ(node->position.x, 5);

    auto notANode = std::make_shared<Target>("x");
    try {
        b->performAction(zvp::sk::Action::MoveBy(1, 0, 0), notANode, 1);
        FAIL() << "no exception";
    } catch (const WyxSKButtonException& e) {
        EXPECT_EQ(e.name(), "Incompatible object.");
        // Only the start and the end of the message are fixed; the text between them is left open.
        EXPECT_EQ(e.reason().rfind("Object ", 0), 0u);
        EXPECT_NE(e.reason().find(" cannot perform actions."), std::string::npos);
    }
    // The refused action was not stored, so the list still holds only the one added first.
    EXPECT_EQ(b->marrActions->size(), 1u);
}

TEST(SpriteButtonTest, LabelIsCreatedOnceAndReusedWithOnlyTheGivenParts) {
    auto b = WyxSKButton::buttonWithTexture(std::make_shared<zvp::sk::Texture>(zvp::sk::Texture{"btn", {64, 32}}));
    EXPECT_EQ(b->size, (zvp::Size{64, 32}));
    EXPECT_TRUE(b->exclusiveTouch());
    EXPECT_TRUE(b->IsUserInteractionEnabled());
    const std::string text = "Go";
    const UIFont font{"Avenir", 12};
    const zvp::Color red{1, 0, 0, 1};
    b->setLabelWithText(&text, &font, &red);
    auto label = b->label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->verticalAlignmentMode, zvp::sk::LabelNode::Center);
    EXPECT_EQ(label->fontName, "Avenir");
    EXPECT_EQ(label->fontSize, 12);
    const std::string again = "Stop";
    // A null part leaves the label's present value alone: the text changes to "Stop" while the red
    // colour stays. The same label is used again, so the button keeps a single child.
    b->setLabelWithText(&again, nullptr, nullptr);
    EXPECT_EQ(b->label(), label);
    EXPECT_EQ(label->text, "Stop");
    EXPECT_EQ(label->fontColor, red);
    EXPECT_EQ(b->Children().size(), 1u);
}

} // namespace
