/*
 * Turns touch buttons, device tilt and a game controller into the values of one virtual joystick,
 * and draws the button sprites. Init builds the joystick and the buttons, whose signal handlers
 * mostly record taps, holds and requests in counters and flags. Update then starts a fresh
 * joystick frame, consumes those counters and flags, and writes the steering, pedal and pause
 * codes, so Init has to come first; without a joystick Update does nothing. DrawControls reads the
 * visibility and pressed state that Update and the buttons left behind. The menus reach the same
 * instance through the link table filled at the end.
 */
#include "game/app/shell/GuiInput.h"

#include <cmath>

#include "game/world/taxi/PlayerCar.h"
#include "game/world/rides/GameClock.h"
#include "game/world/minigames/BoxGames.h"
#include "game/app/flow/GameModes.h"
#include "game/core/DeviceProfile.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/ZVButton.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/mgui/MManager.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/MenuEngine.h"
#include "platform/audio/SystemSound.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/Accelerometer.h"

int32_t GuiControllerHoldOff = 0;
int32_t GuiResumeButtonExists = 0;

namespace {

GuiInput* s_instance = nullptr;

// Frames in which a second press counts as a double tap of the gestures.
constexpr int32_t kTapWindowFrames = 10;
// The system sound that vibrates the device.
constexpr uint32_t kVibrateSystemSound = 4095;

constexpr int kAlignBottomLeft = 0x21;
constexpr int kAlignBottomRight = 0x22;
constexpr int kAlignTopLeft = 0x11;

struct ButtonLayout {
    float square[4]; // 4:3 screens
    float wide[4];   // others: x, y, w, h multiplied by the factors below
    bool wideXScaled[4];
    int corner;
    bool longPress;
};

// Wide-screen entries are multiplied by sx (x and w) or sy (y and h) as marked.
struct WideRect {
    float v[4];
    char scale[4]; // 'x', 'y' or 0
};

// Rows follow ButtonIndex. Drive's y of -124 mirrors reverse's height of 124 and both take the
// same factor, so the two pedals keep meeting at any scale; change them together.
constexpr WideRect kWide[GuiInput::kButtonCount] = {
    {{0, 0, 152, 268}, {0, 0, 'x', 'y'}},      // left
    {{150, 0, 252, 268}, {'x', 0, 'x', 'y'}},  // right
    {{0, -124, 300, 224}, {0, 'y', 'x', 'y'}}, // drive
    {{0, 0, 300, 124}, {0, 0, 'x', 'y'}},      // reverse
    {{0, 0, 198, 185}, {0, 0, 'x', 'y'}},      // pause
    {{0, 0, 300, 268}, {0, 0, 'x', 'y'}},      // tilt brake
};
// Used unscaled. As in the wide table, drive's y of -139 is tied to reverse's height of 139, and
// right starts at 135, where left's width ends.
constexpr float kSquare[GuiInput::kButtonCount][4] = {
    {0, 0, 135, 268}, {135, 0, 252, 268}, {0, -139, 316, 239}, {0, 0, 316, 139}, {0, 0, 198, 185}, {0, 0, 300, 270},
};
constexpr int kCorner[GuiInput::kButtonCount] = {kAlignBottomLeft,  kAlignBottomLeft, kAlignBottomRight,
                                                 kAlignBottomRight, kAlignTopLeft,    kAlignBottomLeft};
constexpr bool kListed[GuiInput::kButtonCount] = {true, true, true, true, false, true};

// Each dimension falls back to the frame buffer on its own when the profile has no positive value.
// The result can still be 0, which callers have to allow for.
void ScreenSize(int* w, int* h) {
    *w = ProfileScreenWidth > 0 ? ProfileScreenWidth : FrameBufferWidth;
    *h = ProfileScreenHeight > 0 ? ProfileScreenHeight : FrameBufferHeight;
}

bool RaceRunning() { return game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && RacePausedFlag == 0; }

bool BoxControlsLocked() { return course_kind == 2 && (getBoxOverlayFlags() & 0x20u) != 0; }

} // namespace

// Leaves out untouched for a button index out of range. An unknown screen size gets the 4:3
// layout, which also keeps the division by screenW below from seeing 0.
void GuiInputButtonRect(int button, int screenClass, int screenW, int screenH, int designW, int designH, float out[4]) {
    if (button < 0 || button >= GuiInput::kButtonCount) return;
    if (screenClass == SCREEN_CLASS_4TO3 || screenW <= 0 || screenH <= 0) {
        for (int i = 0; i < 4; ++i) out[i] = kSquare[button][i];
        return;
    }
    // Table widths are for a screen 640 high: screenH / 640 gives pixels, designW / screenW turns
    // those into design units. On 1920 x 1080 with a design size of 960 x 640, sx is 1.6875 * 0.5
    // = 0.84375, so left's width of 152 becomes 128.25, while sy is 1 and its height stays 268.
    const float sx = (static_cast<float>(screenH) / 640.0f) * static_cast<float>(designW) / static_cast<float>(screenW);
    const float sy = static_cast<float>(designH) / 640.0f;
    for (int i = 0; i < 4; ++i) {
        const WideRect& r = kWide[button];
        out[i] = r.v[i] * (r.scale[i] == 'x' ? sx : r.scale[i] == 'y' ? sy : 1.0f);
    }
}

// ---- GuiJoystick

void GuiJoystick::NewFrame() {
    // Clearing after the copy means a code stays down only if it is set again in each frame. It
    // has to run before the frame's first SetValue, or that value would be moved to the previous
    // frame.
    for (int i = 0; i < kCodeCount; ++i) {
        m_previous[i] = m_values[i];
        m_values[i] = 0.0f;
    }
}

// True only in the frame where the value goes from 0 to non-zero; a code held for a second frame
// no longer counts.
int GuiJoystick::IsPressed(int code) { return Valid(code) && m_values[code] != 0.0f && m_previous[code] == 0.0f; }

int GuiJoystick::IsReleased(int code) { return Valid(code) && m_values[code] == 0.0f && m_previous[code] != 0.0f; }

int GuiJoystick::IsDown(int code) { return Valid(code) && m_values[code] != 0.0f; }

void GuiJoystick::SetValue(int code, float value) {
    if (Valid(code)) m_values[code] = value;
}

int GuiJoystick::Vibrate(int a, int b) {
    // Function statics, so the remembered setting outlives a joystick that Init or Shutdown
    // replaces. The first call adopts the current setting, so starting up with vibration on gives
    // no buzz.
    static bool s_first = true;
    static int32_t s_remembered = 0;
    const int32_t setting = GetVibration();
    if (s_first) {
        s_first = false;
        s_remembered = setting;
    }
    // A setting of 0 means vibration is on. The two arguments are only tested for being non-zero,
    // so their size does not change the buzz. The countdown limit of 60 is the one at which
    // SetVisibility shows the pause button.
    if ((a != 0 || b != 0) && setting == 0 && getRaceCountdown() <= 60 && game_mode == GAME_MODE_IN_GAME &&
        RacePausedFlag == 0) {
        zvp::AudioServicesPlaySystemSound(kVibrateSystemSound);
    }
    // Vibration just switched on: one buzz to show it.
    if (setting == 0 && s_remembered == 1) zvp::AudioServicesPlaySystemSound(kVibrateSystemSound);
    // A switch of the setting is noticed only at the next call, so calls with two zeros matter
    // too: they are what gives the confirming buzz outside a race.
    s_remembered = setting;
    return 1;
}

// ---- GuiInput

GuiInput* GuiInput::Instance() {
    if (s_instance == nullptr) s_instance = new GuiInput();
    return s_instance;
}

// Lets a caller test for the instance without creating it, which Instance() would do.
bool GuiInput::Exists() { return s_instance != nullptr; }

// Shutdown runs while s_instance is still set, so a ButtonDestroyed call made during it still
// finds this object. Once the pointer is cleared, the next Instance() makes a new object.
GuiInput::~GuiInput() {
    Shutdown();
    if (s_instance == this) s_instance = nullptr;
}

Quelm::INPUT::Joystick* GuiInput::GetJoystick(int index) { return index == 0 ? m_joystick : nullptr; }

// Leaves m_tiltFlag alone; callers that want it reset do so themselves.
void GuiInput::ClearGestures() {
    for (int32_t& w : m_tapWindow) w = 0;
    for (int32_t& h : m_holdCount) h = 0;
    m_driveReleased = 0;
    m_backDash = 0;
}

void GuiInput::Init(int /*a*/, int /*b*/) {
    // A second Init rebuilds from nothing.
    Shutdown();
    m_joystick = new GuiJoystick();
    Quelm::MGui::MManager* manager = GetGuiManager();
    m_panel = new ZVGamePanel(manager);
    m_panelInGui = manager != nullptr;
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    m_panel->SetGeometry(0.0f, 0.0f, static_cast<float>(GuiDesignWidth), static_cast<float>(GuiDesignHeight));

    m_tiltFlag = 0;
    ClearGestures();
    PauseRequestFlag = 0;
    ResumeRequestFlag = 0;
    // Taking the current state here keeps the first Update from seeing a controller change that
    // did not happen.
    m_controllerAbsent = NoGameControllerFlag;

    for (int i = 0; i < kButtonCount; ++i) {
        ZVButton* b = new ZVButton(m_panel, kListed[i]);
        GuiInputButtonRect(i, GetDeviceProfile().screenClass, w, h, GuiDesignWidth, GuiDesignHeight, b->m_rect);
        b->SetAlignment(kCorner[i]);
        b->SetGeometryRect(b->m_rect);
        b->SetTextAlignment(0x33);
        // Buttons stay hidden until an Update finds a running race and calls SetVisibility.
        b->SetVisible(false);
        m_buttons[i] = b;
    }

    ZVButton* left = m_buttons[kLeft];
    ZVButton* right = m_buttons[kRight];
    ZVButton* drive = m_buttons[kDrive];
    ZVButton* reverse = m_buttons[kReverse];
    ZVButton* pause = m_buttons[kPause];

    for (int side = 0; side < 2; ++side) {
        ZVButton* b = side == 0 ? left : right;
        const int tap = side == 0 ? kTapLeft : kTapRight;
        // Tap and side are captured by value because the loop's variables are gone when a signal
        // arrives. A window starts only from 0, so more taps within its ten frames do not lengthen
        // it.
        b->Connect("Tap", this, [this, tap](int32_t) {
            if (m_tapWindow[tap] == 0) m_tapWindow[tap] = kTapWindowFrames;
        });
        // A press inside the tap window arms the hold at 1. The next signal raises it to 2 without
        // effect, the one after that to 3 and calls superDrift, as does each later one. Update
        // resets the count when the button is let go.
        b->Connect("Pressed", this, [this, tap, side]() {
            int32_t& hold = m_holdCount[side];
            if (hold >= 1) {
                const int32_t was = hold++;
                if (was != 1) superDrift();
            }
            if (m_tapWindow[tap] > 0 && hold == 0) hold = 1;
        });
    }
    drive->Connect("Tap", this, [this](int32_t) {
        if (m_tapWindow[kTapDrive] == 0) m_tapWindow[kTapDrive] = kTapWindowFrames;
    });
    // The two dashes are tested separately, so one press can trigger both: a released drive button
    // gives ultraDash, and an open tap window gives zorkyDash as well. The release mark has no
    // time limit, unlike the window.
    drive->Connect("Pressed", this, [this]() {
        if (m_driveReleased) {
            ultraDash();
            m_driveReleased = 0;
        }
        if (m_tapWindow[kTapDrive] > 0) {
            zorkyDash();
            m_backDash = 0;
            m_tapWindow[kTapDrive] = 0;
            m_driveReleased = 0;
        }
        // With tilt steering there are no left and right buttons to hold, so pressing drive
        // shortly after tapping reverse drifts instead. Each such press uses up one extra frame of
        // the reverse window.
        if (m_tiltFlag && m_tapWindow[kTapReverse] > 0) {
            superDrift();
            --m_tapWindow[kTapReverse];
        }
    });
    drive->Connect("Clicked", this, [this]() { m_driveReleased = 1; });
    reverse->Connect("Tap", this, [this](int32_t) {
        if (m_tapWindow[kTapReverse] == 0) m_tapWindow[kTapReverse] = kTapWindowFrames;
    });
    reverse->Connect("Pressed", this, [this]() {
        if (m_tapWindow[kTapReverse] > 0) {
            zorkyDash();
            // Tells Update that this dash goes backwards, so that it keeps the right shoulder code
            // down for as long as the dash lasts.
            m_backDash = 1;
            m_tapWindow[kTapReverse] = 0;
        }
    });
    // Only leaves a request; the next Update turns it into the pause code or drops it.
    pause->Connect("Clicked", this, []() { PauseRequestFlag = 1; });
}

void GuiInput::Shutdown() {
    if (m_panel != nullptr) {
        // The manager deletes its children when it goes first; the panel is ours to delete
        // only while it is still in the tree (or never joined one).
        Quelm::MGui::MManager* manager = GetGuiManager();
        const bool inTree = manager != nullptr && manager->Contains(m_panel, true);
        if (inTree || !m_panelInGui) delete m_panel;
        m_panel = nullptr;
    }
    for (ZVButton*& b : m_buttons) b = nullptr;
    // The list held the buttons just deleted (or deleted with the manager).
    ZVButton::ClearLongPressList();
    delete m_joystick;
    m_joystick = nullptr;
}

// A missing button counts as not pressed, so the drawing and update code can ask before Init or
// after Shutdown.
bool GuiInput::Pressed(int button) const { return m_buttons[button] != nullptr && m_buttons[button]->IsPressed(); }

// The tilt brake and the left and right buttons exclude each other. Pause also waits for the
// countdown: at 61 it is hidden, at 60 it appears.
void GuiInput::SetVisibility(bool active) {
    auto show = [this](int i, bool on) {
        if (m_buttons[i] != nullptr) m_buttons[i]->SetVisible(on);
    };
    show(kTiltBrake, m_tiltFlag && active);
    show(kLeft, !m_tiltFlag && active);
    show(kRight, !m_tiltFlag && active);
    show(kDrive, active);
    show(kReverse, active);
    show(kPause, active && getRaceCountdown() < 61);
}

void GuiInput::Update() {
    if (m_joystick == nullptr) return;
    GuiJoystick& joy = *m_joystick;
    joy.NewFrame();

    // Control type 1 is steering by buttons; every other value is treated as tilt.
    m_tiltFlag = GetControlType() != 1 ? 1 : 0;

    bool active = false;
    if (!RaceRunning()) {
        // A pause press left over from outside the race is discarded, so it cannot pause the next
        // one as soon as it runs. While the box controls are locked, a press is likewise consumed
        // without effect.
        PauseRequestFlag = 0;
    } else {
        active = !BoxControlsLocked();
        if (PauseRequestFlag) {
            PauseRequestFlag = 0;
            if (active) joy.SetValue(kJoyPause, 1.0f);
        }
    }

    // A controller was connected or removed. Half-finished taps and holds are dropped so they
    // cannot complete under the other input method; tilt is off for this frame only, as the next
    // Update reads the control type again.
    if (NoGameControllerFlag != m_controllerAbsent) {
        m_tiltFlag = 0;
        ClearGestures();
        m_controllerAbsent = NoGameControllerFlag;
    }

    if (NoGameControllerFlag == 0 && active) {
        // Counts down only in frames with a controller and active controls. NewFrame has already
        // cleared the joystick, so the controller's buttons read as up during these frames.
        if (GuiControllerHoldOff > 0) {
            --GuiControllerHoldOff;
            return;
        }
        // The bit number is itself the input code: bit 5 sets code 5. The pause bit is the
        // exception; it zeroes PauseRequestCountdown and leaves the joystick alone.
        for (int bit = 0; bit < 64; ++bit) {
            if ((g_PadMenuButtonMask >> bit & 1u) == 0) continue;
            if (bit == kJoyPause)
                PauseRequestCountdown = 0;
            else
                joy.SetValue(bit, 1.0f);
        }
        SetVisibility(true);
        // Returning here skips the touch path, so turn rate, gear, tap windows and hold counts
        // keep their values while a controller drives.
        return;
    }

    // Samples are wanted only while tilt steers: ten a second on devices with shadows, otherwise
    // sixty. The interval of 9999 seconds practically switches them off.
    zvp::Accelerometer::Shared().SetUpdateInterval(m_tiltFlag && active ? (HasShadows() ? 0.1 : 1.0 / 60.0) : 9999.0);

    SetVisibility(active);

    float steer = 0.0f;
    if (m_tiltFlag) {
        if (Pressed(kTiltBrake)) superDrift();
        const float y = g_AccelValues[1];
        // Tilt within 0.03 of level does not steer. Beyond that the code gives the direction and
        // steer the positive strength: y = -0.14 sets left with 0.4, while y = -0.35 would give
        // 1.0 and is capped at 0.75.
        if (active && (y < -0.03f || y > 0.03f)) {
            if (y < -0.03f) {
                joy.SetValue(kJoyLeft, 1.0f);
                steer = y / -0.35f;
            } else {
                joy.SetValue(kJoyRight, 1.0f);
                steer = y / 0.35f;
            }
            if (steer > 0.75f) steer = 0.75f;
        }
    } else if (active) {
        joy.SetValue(kJoyLeft, Pressed(kLeft) ? 1.0f : 0.0f);
        joy.SetValue(kJoyRight, Pressed(kRight) ? 1.0f : 0.0f);
        steer = 0.7f;
    }

    // A hold count above 2 is the point where the press handler starts calling superDrift, so
    // drifting and the faster 0.8 turn rate begin together. This has to come before the hold
    // counts are reset below.
    setTurnRateScale(m_holdCount[0] > 2 || m_holdCount[1] > 2 || Pressed(kTiltBrake) ? 0.8f : steer);

    const bool drive = Pressed(kDrive);
    const bool reverse = Pressed(kReverse);
    // The left shoulder code works against the current motion, the right one with the selected
    // gear. At speed -0.5 drive sends left shoulder in gear 0; once the car has stopped it selects
    // gear 1 and sends right shoulder. Only gear 0 is replaced, so higher forward gears survive.
    if (drive) {
        if (getPlayerSpeed() < -0.001f) {
            setPlayerGear(0);
            joy.SetValue(kJoyLeftShoulder, 1.0f);
        } else {
            if (getPlayerGear() == 0) setPlayerGear(1);
            joy.SetValue(kJoyRightShoulder, 1.0f);
        }
    }
    // Drive wins when both pedals are pressed. Reverse first sends left shoulder while the car
    // still moves forward, then right shoulder; a backward dash skips that first stage.
    if (reverse && !drive) {
        setPlayerGear(0);
        if (isPlayerDashing() && m_backDash)
            joy.SetValue(kJoyRightShoulder, 1.0f);
        else
            joy.SetValue(getPlayerSpeed() > 0.001f ? kJoyLeftShoulder : kJoyRightShoulder, 1.0f);
    }
    // With no pedal pressed, a car rolling backwards gets the same code that drive uses against
    // backward motion.
    if (!drive && !reverse && getPlayerSpeed() < -0.01f) joy.SetValue(kJoyLeftShoulder, 1.0f);

    for (int32_t& w : m_tapWindow) {
        if (w > 0) --w;
    }
    // The joystick test also ends a hold when the controls become inactive, since the code is then
    // no longer set even if a finger stays on the button.
    if (!(Pressed(kLeft) && joy.IsDown(kJoyLeft))) m_holdCount[0] = 0;
    if (!(Pressed(kRight) && joy.IsDown(kJoyRight))) m_holdCount[1] = 0;
}

void GuiInput::DrawControls() {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    if (w <= 0 || h <= 0) return;
    const bool square = IsScreen4to3();
    // D is the screen's width at a height of 480, and E the left edge when that width is centred
    // on 640. For 1920 x 1080, D is 853 and E is -106, so the pedals start at 747 - 123 = 624; for
    // 1024 x 768, D is 640 and E is 0.
    const int D = w * 480 / h;
    const int E = (640 - D) / 2;
    auto visible = [this](int i) { return m_buttons[i] != nullptr && m_buttons[i]->IsVisible(); };
    auto fx = [](int v) { return static_cast<float>(v); };
    const GuiJoystick* joy = m_joystick;
    // The joystick value is checked too, so the arrows also light up when a controller steers.
    const bool leftLit = Pressed(kLeft) || (joy != nullptr && joy->m_values[kJoyLeft] != 0.0f);
    const bool rightLit = Pressed(kRight) || (joy != nullptr && joy->m_values[kJoyRight] != 0.0f);

    if (visible(kLeft)) {
        const float s = square ? 0.84f : 1.1f;
        DrawPadSprite(fx(E + 2), square ? 406.0f : 393.0f, s, s, 343, leftLit ? 0 : 254, 157, 126);
    }
    if (visible(kRight)) {
        const float s = square ? 0.84f : 1.1f;
        DrawPadSprite(fx(E + (square ? 85 : 113)), square ? 406.0f : 393.0f, s, s, rightLit ? 343 : 0,
                      rightLit ? 127 : 350, 157, 126);
    }
    const float pedalScale = square ? 1.0f : 1.1f;
    const float pedalX = fx(E + D - (square ? 109 : 123));
    const float driveY = square ? 323.0f : 312.0f;
    const float reverseY = square ? 393.0f : 387.0f;
    if (visible(kDrive)) DrawPadSprite(pedalX, driveY, pedalScale, pedalScale, Pressed(kDrive) ? 171 : 0, 0, 170, 113);
    if (visible(kReverse))
        DrawPadSprite(pedalX, reverseY, pedalScale, pedalScale, Pressed(kReverse) ? 171 : 0, 114, 170, 113);
    if (visible(kTiltBrake)) {
        const float s = square ? 1.0f : 1.2f;
        DrawPadSprite(fx(E + (square ? 2 : 12)), square ? 403.0f : 387.0f, s, s, Pressed(kTiltBrake) ? 171 : 0, 228,
                      170, 121);
    }
    const float pauseScale = square ? 1.0f : 1.1f;
    if (visible(kPause)) DrawPadSprite(fx(E), 0.0f, pauseScale, pauseScale, Pressed(kPause) ? 268 : 168, 381, 98, 85);
    // Shares the pause sprite's place without clashing: a paused race makes the next Update hide
    // the pause button.
    if (m_resumeButton != nullptr)
        DrawPadSprite(fx(E), 0.0f, pauseScale, pauseScale, m_resumeButton->IsPressed() ? 268 : 168, 381, 98, 85);

    // With a controller the pedals show the gear instead. The gearbox runs the forward
    // gears 1 to 5 (0 is reverse), and DRIVE stands for all of them: lit for first gear only,
    // it went dark as soon as the taxi got going.
    if (RaceRunning() && NoGameControllerFlag == 0 && !BoxControlsLocked()) {
        // Drawn at the same positions as the pedals above, so it has to come after them to cover
        // them.
        const int gear = getPlayerGear();
        DrawPadSprite(pedalX, driveY, pedalScale, pedalScale, gear >= 1 ? 171 : 0, 0, 170, 113);
        DrawPadSprite(pedalX, reverseY, pedalScale, pedalScale, gear == 0 ? 171 : 0, 114, 170, 113);
    }
}

void GuiInput::CreateResumeButton(GuiInput* input, Quelm::MGui::MWidget* panel) {
    if (input == nullptr || panel == nullptr) return;
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    // The button is a child of the pause screen's panel, not of m_panel, so Shutdown neither
    // deletes it nor clears the pointer to it.
    ZVButton* b = new ZVButton(panel, false);
    GuiInputButtonRect(kPause, GetDeviceProfile().screenClass, w, h, GuiDesignWidth, GuiDesignHeight, b->m_rect);
    b->SetAlignment(kAlignTopLeft);
    b->SetGeometryRect(b->m_rect);
    b->SetTextAlignment(0x33);
    b->Connect("Clicked", input, []() { ResumeRequestFlag = 1; });
    input->m_resumeButton = b;
    GuiResumeButtonExists = 1;
}

void GuiInput::ButtonDestroyed(ZVButton* button) {
    if (GuiResumeButtonExists) GuiResumeButtonExists = 0;
    // DrawControls dereferences m_resumeButton, so the pointer must be dropped when its button
    // goes. Reading s_instance directly avoids creating a new instance when a button outlives the
    // old one.
    if (s_instance != nullptr && s_instance->m_resumeButton == button) s_instance->m_resumeButton = nullptr;
}

void InstallTouchPadMenuLinks() {
    // The value lasts until the next Update, whose NewFrame clears it. Without an instance or
    // joystick the call does nothing.
    g_MenuLinks.setStartInput = [](float value) {
        if (GuiInput::Exists() && GuiInput::Instance()->m_joystick != nullptr)
            GuiInput::Instance()->m_joystick->SetValue(kJoyPause, value);
    };
    g_MenuLinks.createResumeButton = [](Quelm::MGui::MWidget* panel) {
        GuiInput::CreateResumeButton(GuiInput::Instance(), panel);
    };
    // Hands out the counter's address, so the menus write the very value that Update counts down.
    g_MenuLinks.controllerHoldOff = &GuiControllerHoldOff;
    g_MenuLinks.gameControllerConnected = [] { return !zvp::GameController::Controllers().empty(); };
    g_MenuLinks.noGameController = [] { return NoGameControllerFlag != 0; };
    g_MenuLinks.showMusicPicker = [] {
        if (g_CurrentViewController) g_CurrentViewController->showMusicPicker();
    };
    g_MenuLinks.toggleMusicState = [] {
        if (g_CurrentViewController) g_CurrentViewController->toggleMusicState();
    };
}
