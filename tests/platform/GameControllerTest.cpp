// The game-controller stand-in: connections through the main queue and their notifications,
// element values with their pressed states, and the order in which handlers hear of a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/NotificationCenter.h"
#include "tests/support/FixedStepHost.h"

namespace {

using zvp::GameController;
using zvp::MainQueue;
using zvp::NotificationCenter;

// Controllers and observers are held for the whole process, so both are cleared before and after
// each test. Observers capture locals of the test by reference and must not stay registered when a
// later test posts.
class GameControllerStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        NotificationCenter::Default().RemoveAllObservers();
        GameController::RemoveAllForTests();
    }
    void TearDown() override {
        GameController::RemoveAllForTests();
        NotificationCenter::Default().RemoveAllObservers();
        zvtest::EndFixedStepHost();
    }
};

TEST_F(GameControllerStandInTest, ConnectionsTakeEffectOnTheMainQueueWithTheirNotifications) {
    std::vector<std::pair<std::string, size_t>> seen; // notification, list size when posted
    // Each entry records the list size at the moment of the call, which shows whether the list was
    // already updated when the notification went out.
    for (const char* name : {zvp::kControllerDidConnectNotification, zvp::kControllerDidDisconnectNotification})
        NotificationCenter::Default().AddObserver(
            name, nullptr, zvp::DeliveryQueue::Main,
            [&](const zvp::Notification& n) { seen.emplace_back(n.name, GameController::Controllers().size()); });
    // Connect returns the object at once but leaves attaching it to the main queue. Until the
    // drain, the list stays empty and the controller reports itself as not attached.
    auto first = GameController::Connect(GameController::Profile::ExtendedGamepad, "Pad One");
    auto second = GameController::Connect(GameController::Profile::Gamepad, "Pad Two");
    EXPECT_TRUE(GameController::Controllers().empty());
    EXPECT_FALSE(first->IsAttached());
    MainQueue::Drain();
    ASSERT_EQ(GameController::Controllers().size(), 2u);
    EXPECT_EQ(GameController::Controllers()[0], first);
    EXPECT_EQ(GameController::Controllers()[1]->VendorName(), "Pad Two");
    EXPECT_TRUE(first->IsAttached());
    // An extended controller offers the plain gamepad profile as well, but a plain one has no
    // extended profile.
    EXPECT_TRUE(first->GetExtendedGamepad());
    EXPECT_TRUE(first->GetGamepad());
    EXPECT_FALSE(second->GetExtendedGamepad());

    // Both calls are made before the drain, so the second cannot rely on the first having taken
    // effect.
    first->Disconnect();
    first->Disconnect(); // once gone, nothing more is posted
    MainQueue::Drain();
    EXPECT_EQ(GameController::Controllers(), std::vector<std::shared_ptr<GameController>>{second});
    EXPECT_FALSE(first->IsAttached());
    // The sizes 1 and 2 show that each controller is announced before the next one joins the list.
    // The last 1 shows that a leaving controller is already gone when its notice arrives.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, size_t>>{{zvp::kControllerDidConnectNotification, 1},
                                                                 {zvp::kControllerDidConnectNotification, 2},
                                                                 {zvp::kControllerDidDisconnectNotification, 1}}));
}

TEST_F(GameControllerStandInTest, ButtonsReportValueAndPressedToTheElementThenTheProfiles) {
    auto c = GameController::Connect(GameController::Profile::ExtendedGamepad, "Pad");
    auto ext = c->GetExtendedGamepad();
    auto pad = c->GetGamepad();
    std::vector<std::string> calls;
    // to_string gives "0.400000", and the first four characters make the "0.40" expected below.
    ext->RightTrigger().SetValueChangedHandler([&](zvp::ControllerButtonInput&, float v, bool pressed) {
        calls.push_back("element " + std::to_string(v).substr(0, 4) + (pressed ? " pressed" : " up"));
    });
    // Elements are recognised by address, so the handler must be given the profile's own element
    // and not a copy.
    ext->SetValueChangedHandler([&](zvp::ExtendedGamepad& g, zvp::ControllerElement& e) {
        calls.push_back(&e == &g.RightTrigger() ? "extended trigger"
                        : &e == &g.ButtonA()    ? "extended A"
                                                : "extended ?");
    });
    pad->SetValueChangedHandler([&](zvp::Gamepad& g, zvp::ControllerElement& e) {
        calls.push_back(&e == &g.ButtonA() ? "gamepad A" : "gamepad ?");
    });

    // 0.4 counts as up and 0.5 as pressed. The handlers run for every change of value, not only
    // when the pressed state flips, so the step from 0.5 to 1 is reported too.
    ext->RightTrigger().SetValue(0.4f); // analogue, below the press threshold
    ext->RightTrigger().SetValue(0.4f); // unchanged: nobody hears
    ext->RightTrigger().SetValue(0.5f);
    ext->RightTrigger().SetValue(7.0f); // clamped to 1
    EXPECT_EQ(ext->RightTrigger().Value(), 1.0f);
    ext->ButtonA().Press();
    EXPECT_TRUE(pad->ButtonA().IsPressed()) << "the gamepad profile shows the same elements";
    // Four trigger calls give three changes, each heard by the element and then by the extended
    // profile. Button A has no handler of its own and reaches the extended profile before the
    // gamepad.
    EXPECT_EQ(calls, (std::vector<std::string>{"element 0.40 up", "extended trigger", "element 0.50 pressed",
                                               "extended trigger", "element 1.00 pressed", "extended trigger",
                                               "extended A", "gamepad A"}));
}

TEST_F(GameControllerStandInTest, DirectionPadsKeepTheirDirectionButtonsInStep) {
    auto c = GameController::Connect(GameController::Profile::ExtendedGamepad, "Pad");
    auto& dpad = c->GetExtendedGamepad()->Dpad();
    int handled = 0;
    dpad.SetValueChangedHandler([&](zvp::ControllerDirectionPad&, float, float) { ++handled; });
    struct Case {
        float x, y;
        bool up, down, left, right;
    };
    // Positive y is up and negative y is down. A diagonal presses two buttons, and 0.3 with -0.2
    // moves the axes without pressing any. Each row differs from the one before, so each must run
    // the handler once.
    const Case cases[] = {
        {0, 1, true, false, false, false},         {0, -1, false, true, false, false},
        {-1, 0, false, false, true, false},        {1, 1, true, false, false, true},
        {0.3f, -0.2f, false, false, false, false}, {-3, 0, false, false, true, false}, // clamped
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
        dpad.SetValue(k.x, k.y);
        EXPECT_EQ(dpad.Up().IsPressed(), k.up);
        EXPECT_EQ(dpad.Down().IsPressed(), k.down);
        EXPECT_EQ(dpad.Left().IsPressed(), k.left);
        EXPECT_EQ(dpad.Right().IsPressed(), k.right);
    }
    EXPECT_EQ(dpad.XAxis(), -1.0f);
    // The last row was clamped from -3 to -1, so this equals the stored value and the count stays
    // at six.
    dpad.SetValue(-1, 0); // no change
    EXPECT_EQ(handled, 6);
}

TEST_F(GameControllerStandInTest, TheGamepadProfileHearsNothingOfTriggersAndSticks) {
    auto c = GameController::Connect(GameController::Profile::ExtendedGamepad, "Pad");
    int heard = 0;
    c->GetGamepad()->SetValueChangedHandler([&](zvp::Gamepad&, zvp::ControllerElement&) { ++heard; });
    c->GetExtendedGamepad()->LeftTrigger().Press();
    c->GetExtendedGamepad()->LeftThumbstick().SetValue(0.5f, 0.5f);
    EXPECT_EQ(heard, 0);
    // A shoulder button belongs to both profiles. Hearing it proves that the handler was working
    // while the trigger and the stick stayed silent.
    c->GetExtendedGamepad()->LeftShoulder().Press();
    EXPECT_EQ(heard, 1);
}

TEST_F(GameControllerStandInTest, EveryPausePressRunsThePauseHandler) {
    auto c = GameController::Connect(GameController::Profile::Gamepad, "Pad");
    // A press without a handler must do no harm and must not be saved for later, as the final
    // count of two confirms.
    c->PressPause(); // no handler yet
    int presses = 0;
    c->SetControllerPausedHandler([&](GameController& which) {
        EXPECT_EQ(&which, c.get());
        ++presses;
    });
    c->PressPause();
    c->PressPause();
    EXPECT_EQ(presses, 2);
}

} // namespace
