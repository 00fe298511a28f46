// The touch pad on a real widget tree: touches posted in screen pixels, dispatched by the
// GUI, the buttons' signals, and the virtual joystick the pad emulation reads at the end of
// the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/core/DeviceProfile.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/GuiInput.h"
#include "game/app/shell/ZVButton.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "platform/audio/SystemSound.h"
#include "platform/uikit/Accelerometer.h"

namespace {

// 1334 / 1136 is about 1.174 and 750 / 640 about 1.172, so a screen pixel is not a design unit and
// touches have to be converted on each axis.
constexpr int kScreenW = 1334, kScreenH = 750;
constexpr int kDesignW = 1136, kDesignH = 640;
constexpr float kFrame = 1.0f / 60.0f;

// The fixture builds a fresh GUI and pad for each test over process-wide globals. Tests post
// touches, run Frame(), then read the virtual joystick; a posted touch has no effect on the
// joystick until a frame has run.
class TouchPad : public ::testing::Test {
protected:
    void SetUp() override {
        ProfileScreenWidth = FrameBufferWidth = kScreenW;
        ProfileScreenHeight = FrameBufferHeight = kScreenH;
        // Taken before SetScreenClass overwrites it, so that TearDown can put the shared device
        // profile back.
        savedClass_ = GetDeviceProfile().screenClass;
        SetScreenClass(SCREEN_CLASS_16TO9);
        // If this assertion fails, gtest skips the test body but still runs TearDown. input_ is
        // still null then, and deleting null does nothing.
        ASSERT_EQ(CreateGuiController(nullptr, kDesignW, kDesignH), 1);
        // The pad counts a race as running with this mode, sub state 1 and no pause. Tests leave
        // that state by raising RacePausedFlag or moving the sub state to 2.
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = 1;
        RacePausedFlag = 0;
        course_kind = 0;
        NoGameControllerFlag = 1;
        g_PadMenuButtonMask = 0;
        GuiControllerHoldOff = 0;
        PauseRequestFlag = 0;
        PauseRequestCountdown = -1;
        // Control type 1 steers with the left and right buttons; type 0 steers by tilt and shows
        // the tilt brake instead.
        SetControlType(1);
        SetAccelValues(0, 0, 0);
        // Input takes over the GuiInput singleton: deleting input_ also ends the singleton, so
        // pad_ is only borrowed and must not be used or deleted after that.
        input_ = new Quelm::INPUT::Input(GuiInput::Instance());
        input_->Init(0, 0);
        pad_ = GuiInput::Instance();
    }

    void TearDown() override {
        delete input_;
        DestroyGuiController();
        game_mode = 0;
        game_sub_state = 0;
        ProfileScreenWidth = FrameBufferWidth = ProfileScreenHeight = FrameBufferHeight = 0;
        SetScreenClass(savedClass_);
    }
    int savedClass_ = SCREEN_CLASS_4TO3;

    // A touch at the centre of a button's hit area, in screen pixels, as the view
    // controller posts it.
    void Touch(int phase, int id, float designX, float designY) {
        Quelm::MGui::MManager* m = GetGuiManager();
        // Scale first, then offset, turns design units into the screen pixels the handler expects.
        const float pixel[2] = {designX * m->GetScale().x + m->GetOffset().x,
                                designY * m->GetScale().y + m->GetOffset().y};
        // A failed ASSERT leaves only this helper, not the calling test, so the test would go on
        // without its touch.
        auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(m->GetMsgHandler());
        ASSERT_NE(handler, nullptr);
        // Phase 0 puts the finger down, 1 moves it and 2 lifts it. The message carries one finger,
        // hence the count of 1, and waits for GuiProcessInput in the next Frame().
        handler->PostTouchMsg(phase, 1, pixel, &id);
    }
    void TouchButton(int phase, int id, int button) {
        // The frame's drawing has laid out the buttons the last update showed.
        GetGuiManager()->Render(nullptr);
        const Quelm::MGui::MRectF r = pad_->m_buttons[button]->GetRect();
        Touch(phase, id, r.x + r.w / 2, r.y + r.h / 2);
    }

    // One frame as the game host runs it: dispatch, update ("Pressed") and layout, then
    // the pad update.
    void Frame(float dt = kFrame) {
        GuiProcessInput();
        GetGuiManager()->Update(dt);
        GetGuiManager()->Render(nullptr);
        // One update per frame matters to the edge checks: IsPressed is true for the update that
        // first sees the button down, and the next update leaves only IsDown.
        input_->Update();
    }

    GuiJoystick& Joy() { return *pad_->m_joystick; }

    Quelm::INPUT::Input* input_ = nullptr;
    GuiInput* pad_ = nullptr;
};

TEST(TouchPadLayout, ButtonRectanglesByScreenShape) {
    struct Case {
        const char* name;
        int button, screenClass, w, h, dw, dh;
        float rect[4];
    };
    // 16:9: sx = (750 / 640) x 1136 / 1334, sy = 1.
    const float sx = (750.0f / 640.0f) * 1136.0f / 1334.0f;
    // Each rect is x, y, width, height in design units. With sx about 0.998, the wide drive
    // button's 300 becomes about 299.4, while heights stay as they are.
    const Case cases[] = {
        {"left 4:3", GuiInput::kLeft, SCREEN_CLASS_4TO3, 1024, 768, 1024, 768, {0, 0, 135, 268}},
        {"drive 4:3", GuiInput::kDrive, SCREEN_CLASS_4TO3, 1024, 768, 1024, 768, {0, -139, 316, 239}},
        {"tilt brake 4:3", GuiInput::kTiltBrake, SCREEN_CLASS_4TO3, 2048, 1536, 1024, 768, {0, 0, 300, 270}},
        // Not exactly 4:3 in pixels, but a 4:3 class screen.
        {"drive 4:3 class", GuiInput::kDrive, SCREEN_CLASS_4TO3, 2732, 2048, 1024, 768, {0, -139, 316, 239}},
        {"right wide", GuiInput::kRight, SCREEN_CLASS_16TO9, 1334, 750, 1136, 640, {150 * sx, 0, 252 * sx, 268}},
        {"drive wide", GuiInput::kDrive, SCREEN_CLASS_16TO9, 1334, 750, 1136, 640, {0, -124, 300 * sx, 224}},
        {"pause wide", GuiInput::kPause, SCREEN_CLASS_16TO9, 1334, 750, 1136, 640, {0, 0, 198 * sx, 185}},
    };
    for (const Case& c : cases) {
        float r[4] = {};
        GuiInputButtonRect(c.button, c.screenClass, c.w, c.h, c.dw, c.dh, r);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r[i], c.rect[i]) << c.name << " [" << i << "]";
    }
}

TEST_F(TouchPad, ControlsShowOnlyInARunningRace) {
    Frame();
    for (int b : {GuiInput::kLeft, GuiInput::kRight, GuiInput::kDrive, GuiInput::kReverse, GuiInput::kPause})
        EXPECT_TRUE(pad_->m_buttons[b]->IsVisible()) << b;
    EXPECT_FALSE(pad_->m_buttons[GuiInput::kTiltBrake]->IsVisible());

    // Both flags are set before the frame, so the request meets a paused race and must be cleared
    // rather than kept for when the race resumes.
    RacePausedFlag = 1;
    PauseRequestFlag = 1;
    Frame();
    for (int b = 0; b < GuiInput::kButtonCount; ++b) EXPECT_FALSE(pad_->m_buttons[b]->IsVisible()) << b;
    EXPECT_EQ(PauseRequestFlag, 0) << "a pause request outside a running race is dropped";
    EXPECT_FALSE(Joy().IsDown(kJoyPause));

    // The same request in a running race is used up by one frame and comes out as a pause press on
    // the joystick.
    RacePausedFlag = 0;
    PauseRequestFlag = 1;
    Frame();
    EXPECT_TRUE(Joy().IsDown(kJoyPause));
    EXPECT_EQ(PauseRequestFlag, 0);
}

TEST_F(TouchPad, PressHoldSlideOffAndRelease) {
    Frame();
    TouchButton(0, 0, GuiInput::kDrive);
    Frame();
    EXPECT_TRUE(pad_->m_buttons[GuiInput::kDrive]->IsPressed());
    EXPECT_TRUE(Joy().IsPressed(kJoyRightShoulder));
    // No new touch is posted: the button stays down from its own state until a lift arrives for
    // that finger.
    Frame();
    EXPECT_TRUE(Joy().IsDown(kJoyRightShoulder));
    EXPECT_FALSE(Joy().IsPressed(kJoyRightShoulder)) << "held, not pressed again";

    // Off the button onto the bare panel: the press holds.
    Touch(1, 0, 500, 100);
    Frame();
    EXPECT_TRUE(Joy().IsDown(kJoyRightShoulder));

    // The lift lands far from the button and still releases it, because the button follows the
    // finger's id and not its position.
    Touch(2, 0, 500, 100);
    Frame();
    EXPECT_FALSE(pad_->m_buttons[GuiInput::kDrive]->IsPressed());
    EXPECT_TRUE(Joy().IsReleased(kJoyRightShoulder));
}

TEST_F(TouchPad, FingerSlidesFromReverseToDrive) {
    Frame();
    TouchButton(0, 0, GuiInput::kReverse);
    Frame();
    EXPECT_TRUE(pad_->m_buttons[GuiInput::kReverse]->IsPressed());
    // Moving onto another button hands the finger over, unlike moving onto the bare panel: reverse
    // lets go and its id returns to -1, while drive takes id 0.
    TouchButton(1, 0, GuiInput::kDrive);
    Frame();
    EXPECT_FALSE(pad_->m_buttons[GuiInput::kReverse]->IsPressed());
    EXPECT_TRUE(pad_->m_buttons[GuiInput::kDrive]->IsPressed());
    EXPECT_EQ(pad_->m_buttons[GuiInput::kDrive]->m_touchId, 0);
    EXPECT_EQ(pad_->m_buttons[GuiInput::kReverse]->m_touchId, -1);
}

TEST_F(TouchPad, TwoFingersSteerAndDrive) {
    Frame();
    TouchButton(0, 0, GuiInput::kLeft);
    // Both fingers go down before one frame, so a single dispatch has to handle two touches and
    // keep them apart by id.
    TouchButton(0, 1, GuiInput::kDrive);
    Frame();
    EXPECT_TRUE(Joy().IsDown(kJoyLeft));
    EXPECT_TRUE(Joy().IsDown(kJoyRightShoulder));
    EXPECT_FALSE(Joy().IsDown(kJoyRight));

    TouchButton(2, 0, GuiInput::kLeft);
    Frame();
    EXPECT_FALSE(Joy().IsDown(kJoyLeft));
    EXPECT_TRUE(Joy().IsDown(kJoyRightShoulder)) << "the other finger still holds drive";
}

TEST_F(TouchPad, TapsDoubleTapsAndLongPress) {
    ZVButton* drive = pad_->m_buttons[GuiInput::kDrive];
    std::vector<int> taps;
    int longClicked = 0, longPressed = 0;
    // The handlers hold references to locals of this test, so these signals must not fire once the
    // body has returned.
    drive->Connect("Tap", this, [&](int32_t n) { taps.push_back(n); });
    drive->Connect("LongClicked", this, [&]() { ++longClicked; });
    drive->Connect("LongPressed", this, [&]() { ++longPressed; });
    Frame();
    for (int i = 0; i < 3; ++i) {
        TouchButton(0, 0, GuiInput::kDrive);
        Frame();
        TouchButton(2, 0, GuiInput::kDrive);
        Frame();
    }
    // The second tap falls inside the first one's window and reports 2. That completes the pair,
    // so the third starts again at 1.
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));

    // Held 0.8 s: one long click, long presses from then on, no tap on release.
    taps.clear();
    for (int i = 0; i < 200; ++i) Frame(); // the double-tap window closes
    TouchButton(0, 0, GuiInput::kDrive);
    // 48 frames of 1/60 s make the 0.8 s hold. The long click comes once, while the long press
    // repeats as the hold goes on.
    for (int i = 0; i < 48; ++i) Frame();
    EXPECT_EQ(longClicked, 1);
    EXPECT_GT(longPressed, 1);
    TouchButton(2, 0, GuiInput::kDrive);
    Frame();
    EXPECT_TRUE(taps.empty());
}

TEST_F(TouchPad, TiltSteersPastTheDeadZone) {
    SetControlType(0);
    struct Case {
        float y;
        bool left, right;
    };
    // -0.1 steers left and 0.5 right, while 0.02 and -0.03 fall in the dead zone. The third case
    // also shows that right is let go when the tilt returns to the middle.
    const Case cases[] = {{-0.1f, true, false}, {0.5f, false, true}, {0.02f, false, false}, {-0.03f, false, false}};
    Frame();
    EXPECT_TRUE(pad_->m_buttons[GuiInput::kTiltBrake]->IsVisible());
    EXPECT_FALSE(pad_->m_buttons[GuiInput::kLeft]->IsVisible());
    // The accelerometer is read every 0.1 s when the device has shadows and every 1/60 s
    // otherwise.
    EXPECT_DOUBLE_EQ(zvp::Accelerometer::Shared().UpdateInterval(), HasShadows() ? 0.1 : 1.0 / 60.0);
    for (const Case& c : cases) {
        SetAccelValues(0, c.y, 0);
        Frame();
        EXPECT_EQ(Joy().IsDown(kJoyLeft) != 0, c.left) << c.y;
        EXPECT_EQ(Joy().IsDown(kJoyRight) != 0, c.right) << c.y;
    }
    // Outside a running race the interval becomes 9999 s, which in practice stops the readings.
    game_sub_state = 2;
    Frame();
    EXPECT_DOUBLE_EQ(zvp::Accelerometer::Shared().UpdateInterval(), 9999.0);
}

TEST_F(TouchPad, ControllerButtonsAndPauseDuringARace) {
    Frame();
    // A controller arrives with a double tap of reverse pending: the gestures start afresh.
    TouchButton(0, 0, GuiInput::kReverse);
    Frame();
    TouchButton(2, 0, GuiInput::kReverse);
    Frame();
    EXPECT_GT(pad_->m_tapWindow[GuiInput::kTapReverse], 0);
    // Clearing this flag tells the pad that a controller is present; the next frame then empties
    // the pending tap window.
    NoGameControllerFlag = 0;
    tlPadMenuButton(kJoyA, true);
    tlPadMenuButton(kJoyRightTrigger, true);
    Frame();
    EXPECT_EQ(pad_->m_tapWindow[GuiInput::kTapReverse], 0);
    EXPECT_TRUE(Joy().IsDown(kJoyA));
    EXPECT_TRUE(Joy().IsDown(kJoyRightTrigger));

    // A controller's pause goes through the countdown, from -1 (none) to 0, and does not show as a
    // joystick button.
    tlPadMenuButton(kJoyPause, true);
    Frame();
    EXPECT_EQ(PauseRequestCountdown, 0) << "the pause bit raises the request at the next host update";
    EXPECT_FALSE(Joy().IsDown(kJoyPause));
    tlPadMenuButton(kJoyPause, false);

    // A stays pressed throughout. The hold-off hides it for a while, and it reads as down again
    // without a new press once the count has run out.
    GuiControllerHoldOff = 2;
    Frame();
    EXPECT_FALSE(Joy().IsDown(kJoyA)) << "held off";
    Frame();
    Frame();
    EXPECT_EQ(GuiControllerHoldOff, 0);
    EXPECT_TRUE(Joy().IsDown(kJoyA));
    tlPadMenuButton(kJoyA, false);
    tlPadMenuButton(kJoyRightTrigger, false);
}

TEST_F(TouchPad, CodesOutsideTheTableAreNeverWritten) {
    GuiJoystick& j = Joy();
    // Valid codes run from 0 to 79. 80 and -1 are the nearest codes outside: writes to them are
    // ignored and reads give 0.
    j.SetValue(80, 1.0f);
    j.SetValue(-1, 1.0f);
    EXPECT_EQ(j.GetAxis(80), 0.0f);
    EXPECT_EQ(j.IsDown(-1), 0);
    j.SetValue(79, 0.5f);
    EXPECT_EQ(j.GetAxis(79), 0.5f);
}

TEST_F(TouchPad, VibrationOnlyInARunningRaceWithVibrationOn) {
    zvp::ResetSystemSoundCounts();
    // 0 means vibration on and 1 means off. Sound 4095 is the iOS vibration sound, so its play
    // count is the number of buzzes.
    SetVibration(0);
    EXPECT_EQ(Joy().Vibrate(100, 100), 1);
    EXPECT_EQ(zvp::SystemSoundPlayCount(4095), 1);
    RacePausedFlag = 1;
    Joy().Vibrate(100, 100);
    EXPECT_EQ(zvp::SystemSoundPlayCount(4095), 1);
    RacePausedFlag = 0;
    SetVibration(1);
    Joy().Vibrate(100, 100);
    EXPECT_EQ(zvp::SystemSoundPlayCount(4095), 1);
    SetVibration(0); // switched back on: one buzz to show it
    // The count rises from 1 to 2 although both arguments are 0, so this buzz comes from the
    // switch and not from a requested vibration.
    Joy().Vibrate(0, 0);
    EXPECT_EQ(zvp::SystemSoundPlayCount(4095), 2);
}

TEST_F(TouchPad, ResumeButtonOnThePausePanel) {
    auto* panel = new Quelm::MGui::MWidget(GetGuiManager());
    panel->SetGeometry(0, 0, kDesignW, kDesignH);
    GuiInput::CreateResumeButton(pad_, panel);
    ASSERT_NE(pad_->m_resumeButton, nullptr);
    EXPECT_EQ(GuiResumeButtonExists, 1);
    ResumeRequestFlag = 0;
    // The new button has no usable rectangle until an update and a render have laid it out, so
    // these run before GetRect.
    GetGuiManager()->Update(kFrame);
    GetGuiManager()->Render(nullptr);
    const Quelm::MGui::MRectF r = pad_->m_resumeButton->GetRect();
    Touch(0, 0, r.x + 5, r.y + 5);
    Frame();
    Touch(2, 0, r.x + 5, r.y + 5);
    Frame();
    // Taken with the touches that raised it: RESUME GAME is decided before the game step.
    EXPECT_EQ(ResumeRequestFlag, 0);
    EXPECT_NE(g_PadButtonTable[g_PadKeyCodes[kPadKeyDecide]], 0) << "the decide key is pressed";
    // The button is a child of the panel and dies with it. Its destruction must also clear the
    // pad's pointer and the exists flag, or the pad would keep a dangling button.
    delete panel;
    EXPECT_EQ(pad_->m_resumeButton, nullptr);
    EXPECT_EQ(GuiResumeButtonExists, 0);
}

TEST(TouchPadTeardown, DeletingTheInputObjectForgetsTheSingletonAndTheList) {
    // No fixture here, because the test itself deletes the input object and the GUI, in both
    // orders.
    ASSERT_EQ(CreateGuiController(nullptr, kDesignW, kDesignH), 1);
    auto* input = new Quelm::INPUT::Input(GuiInput::Instance());
    input->Init(0, 0);
    EXPECT_TRUE(GuiInput::Exists());
    // Five entries show that the list starts clean, with nothing left over from earlier tests.
    EXPECT_EQ(ZVButton::LongPressList().size(), 5u);
    delete input;
    EXPECT_FALSE(GuiInput::Exists());
    EXPECT_TRUE(ZVButton::LongPressList().empty());

    // The GUI went first: the panel and buttons went with it, nothing is deleted twice.
    input = new Quelm::INPUT::Input(GuiInput::Instance());
    input->Init(0, 0);
    // The buttons leave the static list as the GUI destroys them, while the input object is still
    // alive.
    DestroyGuiController();
    EXPECT_TRUE(ZVButton::LongPressList().empty());
    delete input;
    EXPECT_FALSE(GuiInput::Exists());
}

} // namespace
