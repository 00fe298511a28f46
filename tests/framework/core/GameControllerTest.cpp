// The framework's game-controller reader: its hidden view over the root view, which
// controller it takes, and the codes and moves its callbacks receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/GameController.h"
#include "framework/core/MainViewController.h"
#include "platform/gamecontroller/GameController.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using zvp::GameController;
using Profile = zvp::GameController::Profile;

// One vector of these holds both kinds of callback in the order they arrive, so a test can compare
// how buttons and moves interleave. The code -1 keeps a move from ever equalling a button report,
// whose codes here run from 0 to 15.
struct Report {
    // A button: code and pressed. A move: code -1, stick in `stick`, x and y.
    int code;
    bool pressed;
    int stick = -1;
    float x = 0, y = 0;
    // Compares every member, the floats exactly, so an expected move must use the same float value
    // that was given to the stick.
    bool operator==(const Report&) const = default;
};
Report Btn(int code, bool pressed) { return {code, pressed}; }
Report Move(float x, float y, int stick) { return {-1, false, stick, x, y}; }

class GameControllerReaderTest : public zvtest::FrameworkTest {
protected:
    // The base fixture comes first, then controllers left connected are removed, so that a reader
    // created by a test starts with none. The callbacks are in place before any test creates the
    // reader.
    void SetUp() override {
        zvtest::FrameworkTest::SetUp();
        GameController::RemoveAllForTests();
        WyxExtension::setCallBackController([this](int code, bool pressed) { reports.push_back(Btn(code, pressed)); });
        WyxExtension::setCallBackControllerMove(
            [this](float x, float y, int stick) { reports.push_back(Move(x, y, stick)); });
    }
    // The reader and both callbacks are globals that outlive the fixture, and the callbacks set in
    // SetUp capture `this`. They are cleared here so that no later event can push into a destroyed
    // `reports`.
    void TearDown() override {
        WyxExtension::__ios_wyx_controller.reset();
        WyxExtension::_fu_callback_control = nullptr;
        WyxExtension::_fu_callback_control_move = nullptr;
        GameController::RemoveAllForTests();
        zvtest::FrameworkTest::TearDown();
    }
    // Drains the main queue before returning, so that a reader which already exists has handled
    // the connection by then. Without a reader the controller just stays connected, to be found
    // when one is created.
    static std::shared_ptr<GameController> Connect(Profile profile, const char* name = "Pad") {
        auto c = GameController::Connect(profile, name);
        zvp::MainQueue::Drain();
        return c;
    }
    // Dereferences the global without a check, so it may be called only after
    // initGamepadController.
    static wyxController& Reader() { return *WyxExtension::__ios_wyx_controller; }

    std::vector<Report> reports;
};

TEST_F(GameControllerReaderTest, TheReaderSitsHiddenOverTheRootView) {
    auto game = std::make_shared<Wyx_iOS_Main_VC>();
    game->GetView();
    WyxExtension::initGamepadController();
    auto reader = WyxExtension::__ios_wyx_controller;
    ASSERT_TRUE(reader);
    auto view = reader->GetView();
    EXPECT_EQ(view->Superview(), game->GetView());
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_FALSE(view->IsUserInteractionEnabled());
    EXPECT_FALSE(reader->ControllerUserInteractionEnabled());
    // Only the reader's view joins the game's hierarchy. The reader itself gets no parent, and the
    // game controller lists no child.
    EXPECT_EQ(reader->ParentViewController(), nullptr);
    EXPECT_TRUE(game->ChildViewControllers().empty());

    WyxExtension::IOS_InitGamePadController(); // once only
    // A second initialisation, through the other entry point, must keep the same object. A second
    // reader view would raise the subview count below from 2 to 3.
    EXPECT_EQ(WyxExtension::__ios_wyx_controller, reader);
    EXPECT_EQ(game->GetView()->Subviews().size(), 2u); // the snapshot view and the reader
}

TEST_F(GameControllerReaderTest, ExtendedProfileReportsTheChangedElementOnly) {
    WyxExtension::initGamepadController(); // no game view controller: added to nothing, works all the same
    EXPECT_EQ(Reader().GetView()->Superview(), nullptr);
    auto c = Connect(Profile::ExtendedGamepad);
    ASSERT_EQ(Reader().controller, c);
    EXPECT_TRUE(Reader().connected);
    EXPECT_TRUE(Logged("joystickConnected"));
    auto pad = c->GetExtendedGamepad();

    struct Case {
        zvp::ControllerButtonInput* button;
        int code;
    };
    // The codes jump from 3 to 12 because those between are not single buttons of this table: 4 to
    // 7 are the directions checked below, and 8 is the pause button of a later test.
    const Case cases[] = {{&pad->ButtonA(), 0},      {&pad->ButtonB(), 1},       {&pad->ButtonX(), 2},
                          {&pad->ButtonY(), 3},      {&pad->LeftShoulder(), 12}, {&pad->RightShoulder(), 13},
                          {&pad->LeftTrigger(), 14}, {&pad->RightTrigger(), 15}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        reports.clear();
        k.button->Press();
        k.button->Release();
        // Exactly two reports are expected for a press and a release. An extra report for an
        // untouched element would make the vectors differ.
        EXPECT_EQ(reports, (std::vector<Report>{Btn(k.code, true), Btn(k.code, false)}));
    }

    // Any change of the directional pad reports all four directions, up, down, left, right.
    reports.clear();
    // x = -1 is left and y = 1 is up, so codes 4 (up) and 6 (left) are pressed while 5 (down) and
    // 7 (right) are reported as released.
    pad->Dpad().SetValue(-1, 1);
    EXPECT_EQ(reports, (std::vector<Report>{Btn(4, true), Btn(5, false), Btn(6, true), Btn(7, false)}));
}

TEST_F(GameControllerReaderTest, TheLeftStickDoublesAsADirectionalPad) {
    WyxExtension::initGamepadController();
    auto pad = Connect(Profile::ExtendedGamepad)->GetExtendedGamepad();
    struct Case {
        const char* name;
        float x, y;
        bool left, right, up, down;
    };
    // The threshold is strict and the same on both axes: 0.51 counts as a direction, 0.50 does
    // not. The axes are judged separately, so (-1, -1) gives left and down together.
    const Case cases[] = {
        {"x at -0.51 is left", -0.51f, 0, true, false, false, false},
        {"x at -0.50 is not", -0.50f, 0, false, false, false, false},
        {"x at 0.51 is right", 0.51f, 0.1f, false, true, false, false},
        {"y at 0.51 is up", 0, 0.51f, false, false, true, false},
        {"y at -0.51 is down", 0.2f, -0.51f, false, false, false, true},
        {"a corner is two directions", -1, -1, true, false, false, true},
        {"within the threshold all four are released", 0.3f, -0.3f, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reports.clear();
        pad->LeftThumbstick().SetValue(k.x, k.y);
        // The stick reports its directions as left, right, up, down, which is codes 6, 7, 4, 5 and
        // not the 4, 5, 6, 7 of the directional pad. The move follows them with the raw values,
        // even inside the threshold.
        EXPECT_EQ(reports, (std::vector<Report>{Btn(6, k.left), Btn(7, k.right), Btn(4, k.up), Btn(5, k.down),
                                                Move(k.x, k.y, 0)}));
    }

    // The stick releases what the directional pad holds.
    pad->Dpad().SetValue(0, 1);
    // Drops the four reports the directional pad has just made, so that only those of the stick
    // are compared.
    reports.clear();
    pad->LeftThumbstick().SetValue(0.1f, 0.1f);
    EXPECT_EQ(reports,
              (std::vector<Report>{Btn(6, false), Btn(7, false), Btn(4, false), Btn(5, false), Move(0.1f, 0.1f, 0)}));

    // The right stick only moves.
    reports.clear();
    // Both values are beyond 0.5, where the left stick would press left and up. Here the one
    // report is a move with stick number 1.
    pad->RightThumbstick().SetValue(-0.9f, 0.75f);
    EXPECT_EQ(reports, (std::vector<Report>{Move(-0.9f, 0.75f, 1)}));
}

TEST_F(GameControllerReaderTest, PauseIsAPressWithoutRelease) {
    WyxExtension::initGamepadController();
    auto c = Connect(Profile::ExtendedGamepad);
    c->PressPause();
    c->PressPause();
    // Each pause gives a single press of code 8 and nothing else, so a receiver must not wait for
    // a release before it accepts the next one.
    EXPECT_EQ(reports, (std::vector<Report>{Btn(8, true), Btn(8, true)}));
}

TEST_F(GameControllerReaderTest, GamepadProfileHasNoTriggersOrSticks) {
    WyxExtension::initGamepadController();
    auto c = Connect(Profile::Gamepad);
    auto pad = c->GetGamepad();
    pad->ButtonB().Press();
    pad->RightShoulder().Press();
    pad->Dpad().SetValue(1, 0);
    c->PressPause();
    // The codes are the same as in the extended profile. One push to the right still brings all
    // four directions, with only 7 pressed.
    EXPECT_EQ(reports, (std::vector<Report>{Btn(1, true), Btn(13, true), Btn(4, false), Btn(5, false), Btn(6, false),
                                            Btn(7, true), Btn(8, true)}));
}

TEST_F(GameControllerReaderTest, TheFirstControllerIsKeptAndLaterOnesAreIgnored) {
    auto first = Connect(Profile::ExtendedGamepad, "first");
    auto second = Connect(Profile::ExtendedGamepad, "second");
    // Two controllers are connected before the reader exists, so it picks one while loading. That
    // path logs toggleHardwareController and leaves `connected` false.
    WyxExtension::initGamepadController();
    EXPECT_TRUE(Logged("toggleHardwareController"));
    EXPECT_EQ(Reader().controller, first);
    EXPECT_FALSE(Reader().connected) << "taken at load, not through a connection";

    // This connection does reach the reader, but it brings the count to three, so nothing is taken
    // and nothing is logged.
    auto third = Connect(Profile::ExtendedGamepad, "third");
    EXPECT_EQ(Reader().controller, first);
    EXPECT_FALSE(Logged("joystickConnected"));
    third->GetExtendedGamepad()->ButtonA().Press();
    second->GetExtendedGamepad()->ButtonA().Press();
    // Presses on controllers that were not taken give no reports, so the reader has put handlers
    // on the first one only.
    EXPECT_TRUE(reports.empty());
    first->GetExtendedGamepad()->ButtonA().Press();
    EXPECT_EQ(reports, std::vector<Report>{Btn(0, true)});
}

TEST_F(GameControllerReaderTest, DisconnectingTheLastControllerClearsTheFlagOnly) {
    WyxExtension::initGamepadController();
    auto first = Connect(Profile::ExtendedGamepad, "first");
    auto second = Connect(Profile::Gamepad, "second");
    ASSERT_TRUE(Reader().connected);

    // The second controller still counts although the reader never took it, so the flag stays set
    // until that one goes as well.
    first->Disconnect();
    zvp::MainQueue::Drain();
    EXPECT_TRUE(Reader().connected) << "one is left";
    EXPECT_FALSE(Logged("joystickDisconnected"));
    second->Disconnect();
    zvp::MainQueue::Drain();
    EXPECT_FALSE(Reader().connected);
    EXPECT_TRUE(Logged("joystickDisconnected"));
    EXPECT_EQ(Reader().controller, first) << "the controller and its handlers stay";

    // Connecting again makes the count exactly one: the new controller is taken.
    auto again = Connect(Profile::Gamepad, "again");
    // The reader still held `first` from before. Taking the new controller replaces that pointer
    // and sets the flag again.
    EXPECT_EQ(Reader().controller, again);
    EXPECT_TRUE(Reader().connected);
}

TEST_F(GameControllerReaderTest, WithoutCallbacksReportsGoNowhere) {
    // Replaces the recording callbacks of SetUp with empty ones. Calling an empty std::function
    // would throw, so the press, the stick move and the pause below show that the reader checks
    // before each kind of report.
    WyxExtension::setCallBackController(nullptr);
    WyxExtension::setCallBackControllerMove(nullptr);
    WyxExtension::initGamepadController();
    auto c = Connect(Profile::ExtendedGamepad);
    c->GetExtendedGamepad()->ButtonA().Press();
    c->GetExtendedGamepad()->LeftThumbstick().SetValue(-1, 0);
    c->PressPause();
    EXPECT_TRUE(reports.empty());
}

} // namespace
