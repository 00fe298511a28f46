// The stock widgets: the push button's state machine (as a table, then as scripted
// fingers through the touch queue), the progress bar's value and bar, slider drags and
// label text layout.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/engine/mgui/MLabel.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MProgressBar.h"
#include "game/engine/mgui/MPushButton.h"
#include "tests/game/engine/mgui/MGuiTestUtil.h"

using namespace Quelm::MGui;
using zvtest::Record;

namespace {

// Records the push button's own signals, with their values.
void RecordButton(MPushButton* b, std::vector<std::string>* log) {
    // The name is copied when the recorder connects, so a later SetName would not reach the log.
    // Callers that want a readable prefix set the name first.
    const std::string n = b->GetName();
    // The lambdas hold a pointer to the log, not a copy of it, so a test can clear the log between
    // steps and keep recording into the same vector.
    b->Connect("Pressed", nullptr, [log, n] { log->push_back(n + ".Pressed"); });
    b->Connect("Clicked", nullptr, [log, n] { log->push_back(n + ".Clicked"); });
    b->Connect("StateChanged", nullptr,
               [log, n](int32_t s) { log->push_back(n + ".StateChanged " + std::to_string(s)); });
    // std::to_string has no uint8_t overload; the value is promoted to an integer and logged as
    // "1" or "0" rather than as a raw character.
    b->Connect("CheckChanged", nullptr,
               [log, n](uint8_t c) { log->push_back(n + ".CheckChanged " + std::to_string(c)); });
}

using Log = std::vector<std::string>;

// A row is one transition: it builds a fresh manager and button, forces the start state, sends a
// single event directly with SendEvent, and then compares the resulting state and the exact order
// of signals. No queue or target lookup is involved, so a failure here points at the button's own
// handling.
TEST(PushButtonTest, StateTable) {
    // IN becomes (150, 125), the centre of a button covering 100 to 200 by 100 to 150; OUT becomes
    // (10, 10), well clear of it.
    enum Where { IN, OUT };
    // Powers of two, so a row can combine them: CAPTURE | HOLD is 3 and switches both options on.
    // BUBBLED is no button option; it changes which widget the event is sent to.
    enum Flags { NONE = 0, CAPTURE = 1, HOLD = 2, CHECKABLE = 4, BUBBLED = 8 };
    const struct {
        const char* what;
        // States are plain numbers, and the rows show their roles: 0 is normal, 1 hovered, 2
        // pressed, 3 reached when the mouse moves outside, and 4 is the disabled state used in the
        // next test.
        int start;
        int flags;
        // Touch types run 200 begin, 201 move, 202 end, 203 enter and 204 leave. The mouse rows
        // use 2 press, 3 release, 5 move, 10 enter and 11 leave.
        int type;
        Where where;
        int button;
        int expected;
        // Written without the button's name, which the loop puts in front before comparing. An
        // empty list is a real expectation: the event must cause no signal.
        Log signals;
    } cases[] = {
        {"touch begin presses", 0, NONE, 200, IN, 1, 2, {"StateChanged 2"}},
        {"touch begin from any state", 4, NONE, 200, OUT, 1, 2, {"StateChanged 2"}},
        {"touch enter presses", 0, NONE, 203, IN, 1, 2, {"StateChanged 2"}},
        {"touch leave releases", 2, NONE, 204, IN, 1, 0, {"StateChanged 0"}},
        {"capture: back inside presses", 0, CAPTURE, 201, IN, 1, 2, {"StateChanged 2"}},
        {"capture: outside releases", 2, CAPTURE, 201, OUT, 1, 0, {"StateChanged 0"}},
        {"capture and hold: outside stays", 2, CAPTURE | HOLD, 201, OUT, 1, 2, {}},
        {"no capture: outside stays", 2, NONE, 201, OUT, 1, 2, {}},
        {"capture: inside from hover stays", 1, CAPTURE, 201, IN, 1, 1, {}},
        {"touch end clicks", 2, NONE, 202, IN, 1, 0, {"StateChanged 0", "Clicked"}},
        {"touch end outside clicks too", 2, NONE, 202, OUT, 1, 0, {"StateChanged 0", "Clicked"}},
        {"touch end toggles a checkable", 2, CHECKABLE, 202, IN, 1, 0, {"CheckChanged 1", "StateChanged 0", "Clicked"}},
        {"touch end when not pressed", 0, NONE, 202, IN, 1, 0, {}},
        {"touch end when pressed outside", 3, CHECKABLE, 202, IN, 1, 3, {}},
        {"mouse enter hovers", 0, NONE, 10, IN, 1, 1, {"StateChanged 1"}},
        {"mouse leave", 2, NONE, 11, IN, 1, 0, {"StateChanged 0"}},
        {"mouse press from hover", 1, NONE, 2, IN, 1, 2, {"StateChanged 2", "Pressed"}},
        {"mouse press needs hover", 0, NONE, 2, IN, 1, 0, {}},
        {"mouse press needs button 1", 1, NONE, 2, IN, 2, 1, {}},
        {"mouse release inside clicks", 2, NONE, 3, IN, 1, 1, {"StateChanged 1", "Clicked"}},
        {"mouse release toggles even unpressed", 1, CHECKABLE, 3, IN, 1, 1, {"CheckChanged 1"}},
        {"mouse release outside", 2, NONE, 3, OUT, 1, 0, {"StateChanged 0"}},
        {"mouse release needs button 1", 2, NONE, 3, IN, 2, 2, {}},
        {"mouse move back inside", 3, NONE, 5, IN, 1, 2, {"StateChanged 2"}},
        {"mouse move inside hovers", 0, NONE, 5, IN, 1, 1, {"StateChanged 1"}},
        {"mouse move inside when pressed", 2, NONE, 5, IN, 1, 2, {}},
        {"mouse move outside", 1, NONE, 5, OUT, 1, 3, {"StateChanged 3"}},
        {"bubbled from a child: ignored", 0, BUBBLED, 200, IN, 1, 0, {}},
        {"bubbled end: ignored", 2, BUBBLED, 202, IN, 1, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MManager manager;
        manager.SetGeometry(0, 0, 640, 480);
        auto* button = new MPushButton(&manager);
        // Needed by the BUBBLED rows, where the event is aimed at this child and reaches the
        // button from below.
        auto* child = new MWidget(button);
        button->SetGeometry(100, 100, 100, 50);
        // The update has to come before SetState, because the first one runs OnCreate, which puts
        // the button back to 0 and would wipe out the row's start state. The render that follows
        // provides the bounds against which positions are tested.
        manager.Update(0.017f);
        manager.Render(nullptr);
        button->SetState(c.start);
        button->SetTouchCapture(c.flags & CAPTURE);
        button->SetTouchHold(c.flags & HOLD);
        button->SetCheckable(c.flags & CHECKABLE);
        // Recording starts after the setup calls, so the StateChanged caused by forcing the start
        // state stays out of the comparison.
        Log log;
        RecordButton(button, &log);

        // The same event class carries the mouse rows too; the type number alone selects the
        // branch under test.
        MTouchEvent e(c.type);
        e.SetPosition(c.where == IN ? MVec2F(150, 125) : MVec2F(10, 10));
        e.SetButton(c.button);
        // Held buttons stay at 1 in all rows. Rows such as "mouse press needs button 1" vary the
        // button that caused the event, not the ones held down.
        e.SetButtons(1);
        if (c.flags & BUBBLED) {
            manager.SendEvent(child, &e);
            EXPECT_FALSE(e.IsAccepted());
        } else {
            manager.SendEvent(button, &e);
            // Acceptance does not depend on a transition: "mouse press needs hover" changes
            // nothing and emits nothing, yet the event still counts as accepted.
            EXPECT_TRUE(e.IsAccepted());
        }
        EXPECT_EQ(button->GetState(), c.expected);
        Log expected;
        for (const auto& s : c.signals) expected.push_back(button->GetName() + "." + s);
        // Comparing whole vectors checks order as well as content. For a checkable button the
        // check change must come first, then the state change, then the click, so a Clicked
        // listener already sees the new check and state.
        EXPECT_EQ(log, expected);
    }
}

TEST(PushButtonTest, UpdatesEnablingAndChecking) {
    MManager manager;
    auto* button = new MPushButton(&manager);
    button->SetName("b");
    Log log;
    RecordButton(button, &log);
    // These two names are recorded to prove an absence: the logs expected below contain neither,
    // so the button goes through creation and updates without emitting them.
    Record(button, {"OnCreate", "OnUpdate"}, &log);
    // Set before the first update, so the signal goes out at once and OnCreate then undoes the
    // state. No Pressed follows, as the button is already back at 0.
    button->SetState(2);
    manager.Update(0.017f); // first update: OnCreate resets to normal, no signals of its own
    EXPECT_EQ(log, (Log{"b.StateChanged 2", "b.StateChanged 0"}));
    log.clear();
    // After creation the state survives updates, and an update that finds state 2 emits Pressed.
    // Two updates therefore give two Pressed signals after one StateChanged.
    button->SetState(2);
    manager.Update(0.017f);
    manager.Update(0.017f);
    EXPECT_EQ(log, (Log{"b.StateChanged 2", "b.Pressed", "b.Pressed"}));
    log.clear();
    button->Reset();
    EXPECT_EQ(log, (Log{"b.StateChanged 0"}));

    log.clear();
    button->SetEnabled(false);
    EXPECT_FALSE(button->IsEnabled());
    // The call goes through the MOption base, a separate route to SetEnabled. It has to bring the
    // button from 4 back to 0, just as a call on the button would.
    static_cast<MOption*>(button)->SetEnabled(true); // the option slot behaves the same
    EXPECT_EQ(log, (Log{"b.StateChanged 4", "b.StateChanged 0"}));

    log.clear();
    button->SetChecked(true); // not checkable: nothing
    button->SetCheckable(true);
    button->SetChecked(true);
    // Repeating the current value is silent, so the four SetChecked calls yield two signals: one
    // for becoming checked and one for becoming unchecked.
    button->SetChecked(true);
    button->SetChecked(false);
    EXPECT_EQ(log, (Log{"b.CheckChanged 1", "b.CheckChanged 0"}));
}

// Two buttons side by side and one under another parent, fed by the platform handler.
class ButtonFingers : public ::testing::Test {
protected:
    void SetUp() override {
        handler = new MMsgHandler_IOS(&manager);
        // Mode 1 holds posts until a dispatch, which lets a test script a whole gesture first and
        // then route it in one go.
        handler->SetQueueMode(1);
        manager.SetMsgHandler(handler);
        manager.SetGeometry(0, 0, 960, 640);
        auto* panel = new MWidget(&manager);
        panel->SetGeometry(0, 0, 480, 640);
        // Button a covers x 100 to 200 and b covers 300 to 400, both y 100 to 200. That leaves a
        // gap between them and empty panel below, where a finger finds no touchable widget.
        a = MakeButton(panel, "a", 100);
        b = MakeButton(panel, "b", 300);
        auto* otherPanel = new MWidget(&manager);
        otherPanel->SetGeometry(480, 0, 480, 640);
        other = MakeButton(otherPanel, "other", 100);
        // Panels and the root take no touches, so the space between buttons is empty.
        for (MWidget* w : {static_cast<MWidget*>(&manager), panel, otherPanel}) w->SetTouchable(false);
        // One frame has to pass before the first finger: it gets the creation reset out of the way
        // and renders the widgets, which is where their hit bounds come from.
        zvtest::Frame(manager);
    }

    // SetName precedes RecordButton because the recorder copies the name when it connects.
    MPushButton* MakeButton(MWidget* parent, const char* name, float x) {
        auto* button = new MPushButton(parent);
        button->SetName(name);
        button->SetGeometry(x, 100, 100, 100);
        RecordButton(button, &log);
        return button;
    }

    // Phases are 0 for begin, 1 for move and 2 for end. The position array and the id are gone
    // once this returns, while dispatch happens later, so the tests depend on a queued post not
    // holding on to these pointers.
    void Finger(int phase, float x, float y, int id = 0) {
        const float p[2] = {x, y};
        handler->PostTouchMsg(phase, 1, p, &id);
    }

    MManager manager;
    MMsgHandler_IOS* handler = nullptr;
    MPushButton* a = nullptr;
    MPushButton* b = nullptr;
    MPushButton* other = nullptr;
    Log log;
};

// Four frames run but three Pressed signals are expected, since one frame's update finds the
// button up. The button changes state before TouchBegin listeners run, so such a listener can rely
// on GetState already being 2.
TEST_F(ButtonFingers, PressHoldAndReleaseOnTheButton) {
    Record(a, {"TouchBegin"}, &log);
    Finger(0, 150, 150);
    zvtest::Frame(manager);
    zvtest::Frame(manager);
    Finger(1, 160, 160);
    zvtest::Frame(manager);
    Finger(2, 160, 160);
    zvtest::Frame(manager);
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "a.TouchBegin", "a.Pressed", "a.Pressed", "a.Pressed", "a.StateChanged 0",
                        "a.Clicked"}));
    EXPECT_EQ(a->GetState(), 0);
}

TEST_F(ButtonFingers, ReleasedOffTheButton) {
    // Without capture the finger keeps its button over empty space, so lifting it there
    // still clicks; with capture leaving the rectangle releases the button, and coming
    // back presses it again.
    Finger(0, 150, 150);
    Finger(1, 150, 400);
    Finger(2, 150, 400);
    // Dispatching without a frame runs no update, so the logs in this test hold no Pressed entries
    // even while the button is down.
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "a.StateChanged 0", "a.Clicked"}));

    log.clear();
    a->SetTouchCapture(true);
    Finger(0, 150, 150);
    Finger(1, 150, 400); // off: released
    Finger(1, 150, 150); // back: pressed again
    Finger(1, 700, 150); // over a button under another parent: captured, released
    // The button was released by the move before this one, and an end that finds it unpressed does
    // not click. That is why the log stops at "StateChanged 0".
    Finger(2, 700, 150);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "a.StateChanged 0", "a.StateChanged 2", "a.StateChanged 0"}));
    EXPECT_EQ(other->GetState(), 0);

    log.clear();
    // Hold is added on top of the capture set above. The finger leaves the rectangle, the state
    // stays 2, and so the lift off the button still clicks.
    a->SetTouchHold(true);
    Finger(0, 150, 150);
    Finger(1, 150, 400); // held: stays pressed
    Finger(2, 150, 400);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "a.StateChanged 0", "a.Clicked"}));
}

// With capture off, the slide turns into a leave for a and an enter for b. Leaving releases a
// without a click, entering presses b, and the lift then clicks b although the gesture began on a.
TEST_F(ButtonFingers, SlidingOntoASiblingButton) {
    Finger(0, 150, 150);
    Finger(1, 350, 150);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "a.StateChanged 0", "b.StateChanged 2"}));
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(b->GetState(), 2);
    log.clear();
    Finger(2, 350, 150);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"b.StateChanged 0", "b.Clicked"}));
}

TEST_F(ButtonFingers, TwoFingersOnTwoButtons) {
    Finger(0, 150, 150, 0);
    Finger(0, 350, 150, 1); // b listens to id 0 only: targeted but unheard
    Finger(2, 350, 150, 1);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2"}));
    // With id 1 in its mask, b now hears the second finger. The log is not cleared, and a stays
    // pressed by finger 0 throughout, so b's complete press and click must land between a's press
    // and a's release.
    b->SetTouchIdEnabled(1, true);
    Finger(0, 355, 150, 1);
    Finger(2, 355, 150, 1);
    Finger(2, 150, 150, 0);
    manager.DispatchMessages();
    EXPECT_EQ(log, (Log{"a.StateChanged 2", "b.StateChanged 2", "b.StateChanged 0", "b.Clicked", "a.StateChanged 0",
                        "a.Clicked"}));
}

TEST_F(ButtonFingers, DisabledButtonsAreSkipped) {
    a->SetEnabled(false);
    zvtest::Frame(manager);
    // Cleared after the frame so that the "StateChanged 4" from disabling is not mistaken for a
    // reaction to the finger.
    log.clear();
    Finger(0, 150, 150);
    Finger(2, 150, 150);
    zvtest::Frame(manager);
    EXPECT_TRUE(log.empty());
    // Neither the begin nor the end may move the button out of the disabled state; in particular
    // the lift must not bring it back to 0.
    EXPECT_EQ(a->GetState(), 4);
}

TEST(ProgressBarTest, ValueRangeAndSignal) {
    // The bar has no manager or parent here: storing values, clamping and signalling work without
    // a widget tree.
    MProgressBar bar;
    std::vector<float> changes;
    bar.Connect("ValueChanged", nullptr, [&changes](float v) { changes.push_back(v); });
    EXPECT_EQ(bar.GetValue(), 0.0f);
    bar.SetRange(10, 20);
    bar.SetValue(15);
    EXPECT_EQ(bar.GetValue(), 15.0f);
    // Values are clamped to the range before they are compared with the current one. 25 becomes 20
    // and signals; the 30 that follows also becomes 20 and is silent; -100 becomes 10 and signals.
    bar.SetValue(25);
    EXPECT_EQ(bar.GetValue(), 20.0f);
    bar.SetValue(30); // still the maximum: no change, no signal
    bar.SetValue(-100);
    EXPECT_EQ(changes, (std::vector<float>{15, 20, 10}));
    // An empty range (5 to 5) and a reversed one (9 to 1) have no usable width to normalise by, so
    // SetValue is ignored and the signal count stays at 3.
    bar.SetRange(5, 5);
    bar.SetValue(7);
    bar.SetRange(9, 1);
    bar.SetValue(7);
    EXPECT_EQ(changes.size(), 3u);
    bar.SetRange(0, 1);
    bar.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bar.GetValue(), 0.0f); // NaN is refused
    // The range is only stored: the normalised value stays.
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.GetNormalisedValue(), 0.0f);
    // 50 in the range 0 to 100 is stored as 0.5. Changing the range to 0 to 10 keeps that 0.5,
    // which now reads back as 5.
    bar.SetValue(50);
    bar.SetRange(0, 10);
    EXPECT_EQ(bar.GetValue(), 5.0f);
}

TEST(ProgressBarTest, BarPlacementPerOrientation) {
    const struct {
        // 0 fills from the left, 1 from the right, 2 from the top and 3 from the bottom. The value
        // 7 is laid out like 3.
        int orientation;
        // A quarter of 194 is 48.5 and a quarter of 42 is 10.5. Filling from the far end shifts
        // the origin by the remainder: 194 - 48.5 = 145.5 and 42 - 10.5 = 31.5.
        MRectF expected; // requested position and size of the bar, relative to the bar widget
    } cases[] = {
        // Inner size 200 - 2 - 4 = 194 by 50 - 3 - 5 = 42, value 0.25.
        {0, {0, 0, 48.5f, 42}},      {1, {145.5f, 0, 48.5f, 42}}, {2, {0, 0, 194, 10.5f}},
        {3, {0, 31.5f, 194, 10.5f}}, {7, {0, 31.5f, 194, 10.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        MManager manager;
        auto* progress = new MProgressBar(&manager);
        progress->SetGeometry(20, 30, 200, 50);
        progress->SetOrientation(c.orientation);
        auto* fill = new MWidget(progress);
        // The margins are written straight through the returned reference, before the bar is
        // attached and the value set, so the placement takes them into account. The first and
        // third reduce the width, the second and fourth the height.
        fill->GetMargins() = MMarginsF{2, 3, 4, 5};
        progress->SetBarWidget(fill);
        progress->SetValue(0.25f);
        // No update has run, so SetValue itself must have placed the bar. The requested position
        // starts at 0 rather than 2, because the margins reduce the size without being added to
        // the offset.
        EXPECT_EQ(fill->GetRequestedRect(), c.expected);
    }
}

TEST(ProgressBarTest, ReplacingTheBar) {
    MManager manager;
    auto* progress = new MProgressBar(&manager);
    progress->SetGeometry(0, 0, 100, 10);
    auto* first = new MWidget(progress);
    progress->SetBarWidget(first);
    // Setting the current bar again must not be treated as a replacement, which would kill the
    // very widget being installed.
    progress->SetBarWidget(first);
    EXPECT_TRUE(first->IsAlive());
    auto* second = new MWidget(nullptr); // not yet in the tree
    progress->SetBarWidget(second);
    // The replaced bar is marked dead but not yet deleted, which is why it can still be asked
    // here. The update further down removes it and leaves one child.
    EXPECT_FALSE(first->IsAlive());
    EXPECT_EQ(second->GetParent(), progress);
    EXPECT_EQ(second->GetParentWidget(), progress);
    EXPECT_EQ(second->GetRequestedRect(), (MRectF{0, 0, 0, 10})); // value 0
    manager.Update(0.017f);
    EXPECT_EQ(progress->GetChildren().size(), 1u);
    EXPECT_EQ(progress->GetBarWidget(), second);
}

// The track covers x 100 to 500 and y 300 to 340. A finger at x 200 gives (200 - 100) / 400 = 25
// %, and x 600 or 50 clamps to 100 or 0. Reversed, x 101 gives 1 - 1/400 = 99.75 %. From the
// bottom, y 339 gives (340 - 339) / 40 = 2.5 %.
TEST(SliderTest, DragsSetTheValueAlongTheTrack) {
    const struct {
        const char* what;
        int orientation;
        // The first point is the begin and the others are moves. The lift is posted separately at
        // the last point.
        std::vector<MVec2F> finger; // begin, moves..., end
        std::vector<float> values;  // "ValueChanged" in order
    } cases[] = {
        {"left to right", 0, {{200, 320}, {300, 320}, {600, 320}, {50, 320}}, {25, 50, 100, 0}},
        {"right to left: left end is the maximum", 1, {{101, 320}, {300, 320}}, {99.75f, 50}},
        {"right to left: past the left end", 1, {{300, 320}, {20, 320}}, {50, 100}},
        {"bottom to top", 3, {{150, 339}, {150, 310}}, {2.5f, 75}},
        {"top to bottom", 2, {{150, 310}, {150, 330}}, {25, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MManager manager;
        auto* handler = new MMsgHandler_IOS(&manager);
        handler->SetQueueMode(1);
        manager.SetMsgHandler(handler);
        manager.SetGeometry(0, 0, 800, 480);
        // With the root untouchable, a finger past either end of the slider hits nothing and stays
        // with the slider, so the clamped values are reached.
        manager.SetTouchable(false);
        auto* slider = new MSlider(&manager);
        slider->SetGeometry(100, 300, 400, 40);
        slider->SetOrientation(c.orientation);
        slider->SetRange(0, 100);
        auto* fill = new MWidget(slider);
        slider->SetBarWidget(fill);
        std::vector<float> values;
        slider->Connect("ValueChanged", nullptr, [&values](float v) { values.push_back(v); });
        zvtest::Frame(manager);

        for (size_t i = 0; i < c.finger.size(); ++i) {
            const float p[2] = {c.finger[i].x, c.finger[i].y};
            const int id = 0;
            int phase = i == 0 ? 0 : 1;
            handler->PostTouchMsg(phase, 1, p, &id);
            // A frame per point delivers the gesture step by step, as in play, instead of as one
            // batch.
            zvtest::Frame(manager);
        }
        const float p[2] = {c.finger.back().x, c.finger.back().y};
        const int id = 0;
        // The lift repeats the last position, and the size check below proves that it adds no
        // further ValueChanged.
        handler->PostTouchMsg(2, 1, p, &id);
        zvtest::Frame(manager);
        // A fatal check, because the loop after it indexes both vectors by the same counter and
        // would run past the shorter one.
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 1e-3) << i;
    }
}

TEST(SliderTest, PointsThatDoNotSetTheValue) {
    MManager manager;
    auto* slider = new MSlider(&manager);
    slider->SetGeometry(0, 0, 100, 10);
    std::vector<float> values;
    slider->Connect("ValueChanged", nullptr, [&values](float v) { values.push_back(v); });

    // This press would mean 0.5 on a slider with a bar. Sent before one is attached, it must leave
    // the value alone.
    MTouchEvent press(MEVENT_TOUCH_BEGIN);
    press.SetPosition(MVec2F(50, 5));
    manager.SendEvent(slider, &press); // no bar yet
    auto* fill = new MWidget(slider);
    slider->SetBarWidget(fill);
    MTouchEvent move(MEVENT_TOUCH_MOVE);
    move.SetPosition(MVec2F(50, 5));
    // The bar exists by now, so the missing button is what makes the slider ignore this move.
    move.SetButtons(0); // not held
    manager.SendEvent(slider, &move);
    EXPECT_TRUE(values.empty());

    // A slider with no track length yet ignores points instead of storing NaN.
    MSlider empty;
    // The bar is attached so that its absence cannot be the reason the point is ignored. What
    // remains is the zero track length, where 0 / 0 would give NaN.
    empty.SetBarWidget(new MWidget(&empty));
    const float p[2] = {0, 0};
    empty.SetValueFromPoint(p);
    EXPECT_EQ(empty.GetValue(), 0.0f);
}

TEST(SliderTest, ABarThatIsGoneIsForgotten) {
    // The bar marked dead and deleted by the update, deleted outright, or moved away: the
    // slider forgets it, and a later press or value change reads nothing that is gone.
    enum How { DEAD, DELETED, MOVED };
    for (How how : {DEAD, DELETED, MOVED}) {
        SCOPED_TRACE(how);
        MManager manager;
        manager.SetGeometry(0, 0, 640, 480);
        auto* slider = new MSlider(&manager);
        slider->SetGeometry(0, 0, 100, 10);
        auto* bar = new MWidget(slider);
        slider->SetBarWidget(bar);
        auto* elsewhere = new MWidget(&manager);
        zvtest::Frame(manager);
        // Marking it dead leaves the deletion to the next frame, whereas the DELETED case frees it
        // here. In the MOVED case the bar stays alive, but it is no longer the slider's child.
        if (how == DEAD) bar->SetAlive(false);
        if (how == DELETED) delete bar;
        if (how == MOVED) bar->SetParent(elsewhere);
        zvtest::Frame(manager);
        EXPECT_EQ(slider->GetBarWidget(), nullptr);
        MTouchEvent press(MEVENT_TOUCH_BEGIN);
        press.SetPosition(MVec2F(50, 5));
        // With no bar left the press is ignored, and SetValue must still store 0.5 without trying
        // to place the old widget.
        manager.SendEvent(slider, &press);
        slider->SetValue(0.5f);
        EXPECT_EQ(slider->GetValue(), 0.5f);
    }

    // Replacing the bar kills the old one without forgetting the new.
    MManager manager;
    auto* slider = new MSlider(&manager);
    slider->SetBarWidget(new MWidget(slider));
    auto* second = new MWidget(slider);
    // The first bar is removed by the frame that follows, when the second is already installed.
    // Its removal must not clear the slider's pointer, which by then refers to another widget.
    slider->SetBarWidget(second);
    zvtest::Frame(manager);
    EXPECT_EQ(slider->GetBarWidget(), second);
}

class MeasuringPainter : public MWidgetPainter {
public:
    bool HandlesHitTest() override { return false; }
    bool HitTest(const float*, MWidget*) override { return false; }
    void Update(MWidget*, float) override {}
    void Render(void*, MWidget*) override {}
    void DrawText(void* context, const std::string& text, const MRectF& clipped, const MRectF& rect,
                  const int32_t* colour) override {
        drawn.push_back(text);
        lastContext = context;
        lastClipped = clipped;
        lastRect = rect;
        lastAlpha = colour[3];
    }
    MVec2F MeasureText(void* context, const std::string& text) override {
        // Kept apart from the drawing context, so a test can tell which context the measuring was
        // done with.
        lastMeasureContext = context;
        return MVec2F(10.0f * static_cast<float>(text.size()), 10.0f);
    }
    std::vector<std::string> drawn;
    void* lastContext = nullptr;
    void* lastMeasureContext = nullptr;
    MRectF lastClipped, lastRect;
    int lastAlpha = 0;
};

TEST(LabelTest, TextLayoutAlignmentAndClipping) {
    const struct {
        const char* what;
        const char* text;
        // One hex digit per axis: 1 aligns to the left or top, 2 to the right or bottom, and 3
        // centres. The rows use the same digit for both axes.
        int alignment;
        MVec2F offset;
        // "abcd" measures 40 by 10. Centred, x is 10 + (100 - 40) / 2 = 40 and y is 20 + (50 - 10)
        // / 2 = 40. At the bottom right, x is 10 + 100 - 40 = 70 and y is 20 + 50 - 10 = 60.
        MRectF rect;
        // The text rectangle cut to the label's. Fourteen characters span -10 to 130 and are cut
        // to 10 to 110. Text pushed down to y 65 would end at 75, but the label ends at 70, so a
        // height of 5 is left.
        MRectF clipped;
    } cases[] = {
        // Label at (10, 20) size 100 by 50.
        {"centred", "abcd", 0x33, {}, {40, 40, 40, 10}, {40, 40, 40, 10}},
        {"top left", "abcd", 0x11, {}, {10, 20, 40, 10}, {10, 20, 40, 10}},
        {"bottom right", "abcd", 0x22, {}, {70, 60, 40, 10}, {70, 60, 40, 10}},
        {"offset", "abcd", 0x11, {5, 6}, {15, 26, 40, 10}, {15, 26, 40, 10}},
        {"too wide: clipped both sides", "abcdefghijklmn", 0x33, {}, {-10, 40, 140, 10}, {10, 40, 100, 10}},
        {"pushed out below", "ab", 0x11, {0, 45}, {10, 65, 20, 10}, {10, 65, 20, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MManager manager;
        manager.SetGeometry(0, 0, 640, 480);
        auto* painter = new MeasuringPainter();
        manager.SetPainter(painter);
        auto* label = new MLabel(&manager);
        label->SetGeometry(10, 20, 100, 50);
        // SetText takes a printf-style format, so the row's text goes in as an argument and not as
        // the format itself.
        label->SetText("%s", c.text);
        label->SetTextAlignment(c.alignment);
        label->SetTextOffset(c.offset.x, c.offset.y);
        manager.Update(0.017f);
        // A local whose address serves as a recognisable render context; the painter stores the
        // pointer and does not read through it.
        int context = 0;
        manager.Render(&context);
        EXPECT_EQ(label->GetTextRectangle(), c.rect);
        EXPECT_EQ(label->GetClippedTextRect(), c.clipped);
        // Exactly one draw is expected. The check is fatal because the painter's last rectangles
        // and alpha mean nothing if no draw took place.
        ASSERT_EQ(painter->drawn, (std::vector<std::string>{c.text}));
        EXPECT_EQ(painter->lastContext, &context);
        EXPECT_EQ(painter->lastRect, c.rect);
        EXPECT_EQ(painter->lastClipped, c.clipped);
        EXPECT_EQ(painter->lastAlpha, 255);
    }

    // Without auto-clip the clipped rectangle is the text rectangle.
    MManager manager;
    manager.SetGeometry(0, 0, 640, 480);
    manager.SetPainter(new MeasuringPainter());
    auto* label = new MLabel(&manager);
    label->SetGeometry(0, 0, 20, 20);
    // Nine characters measure 90 units in a label 20 wide, so clipping would make the two
    // rectangles differ if it were still on.
    label->SetText("wide text");
    label->SetAutoClip(false);
    manager.Render(nullptr);
    label->LayoutText();
    EXPECT_EQ(label->GetClippedTextRect(), label->GetTextRectangle());
}

TEST(LabelTest, DrawingLaysOutThroughTheOverridableLayout) {
    // A label that places its text itself: drawing must use its layout, and its layout
    // measures with the render context being drawn with.
    class FixedLabel : public MLabel {
    public:
        using MLabel::MLabel;
        void LayoutText() override {
            ++layouts;
            // Called with a null context on purpose of the check below: during a render the
            // painter must still be handed the context being drawn with.
            measuredWith = MeasureText(nullptr).w;
            MLabel::LayoutText();
        }
        int layouts = 0;
        // Starts at a value no measurement gives, so a layout that did not run cannot pass for one
        // that measured zero.
        float measuredWith = -1.0f;
    };
    MManager manager;
    manager.SetGeometry(0, 0, 640, 480);
    auto* painter = new MeasuringPainter();
    manager.SetPainter(painter);
    auto* label = new FixedLabel(&manager);
    label->SetGeometry(10, 20, 100, 50);
    label->SetText("abcd");
    manager.Update(0.017f);
    int context = 0;
    manager.Render(&context);
    // An update and a render together cause a single layout, and it goes through the override. A
    // second count would mean the text is laid out more often than it is drawn.
    EXPECT_EQ(label->layouts, 1);
    EXPECT_EQ(label->measuredWith, 40.0f);
    EXPECT_EQ(painter->lastMeasureContext, &context);
    EXPECT_EQ(label->GetTextRectangle(), (MRectF{40, 40, 40, 10}));
}

TEST(LabelTest, WithoutAPainterNothingIsMeasuredOrDrawn) {
    MLabel label;
    label.SetGeometry(10, 20, 100, 50);
    label.SetText("%d laps", 3);
    EXPECT_EQ(label.GetText(), "3 laps");
    EXPECT_EQ(label.GetTextRef(), "3 laps");
    label.UpdateLayout();
    label.DrawText(nullptr);
    // Unmeasured text has size zero and is centred by default, so it collapses to the label's
    // middle: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(label.GetTextRectangle(), (MRectF{60, 45, 0, 0}));
    const int32_t* colour = label.GetTextColour();
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 0);
    EXPECT_EQ(colour[3], 255);

    std::string longText(2000, 'x');
    label.SetText("%s", longText.c_str());
    // The terminator takes the buffer's last byte, so 1,023 of the 2,000 characters survive and
    // the rest are cut without an error.
    EXPECT_EQ(label.GetTextRef().size(), 1023u); // formatted into a 1,024-byte buffer
}

} // namespace
