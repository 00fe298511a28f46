/*
 * Turns controller button edges, stick positions and shoulder values into actions on the menu
 * screens. The stick and shoulder functions feed tlPadMenuButton, which records each edge in the
 * held mask, drops repeats and then routes by the current screen id: a tap at the screen centre,
 * the back flag, or Navigate on screens with a focus cursor. Navigate acts through the installed
 * links and by touches posted at widget positions, and at times calls tlPadMenuButton again to
 * make up a press. A key that comes before a screen has buttons is parked until
 * tlPadMenuPlayHeldKey.
 */
#include "game/emulation/pad/TlPadMenu.h"

#include "game/hostlink/GameHostWords.h"
#include "game/emulation/pad/TlPad.h"
#include "game/engine/base/Log.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "platform/device/Device.h"
#include "platform/time/HostTime.h"

uint64_t g_PadMenuButtonMask = 0;
int32_t g_PadNameArrowUpSent = 0;
int32_t g_PadNameArrowDownSent = 0;

namespace {

TlPadMenuLinks s_menu;

// The key held while the screen had no buttons: its code (-1 a press that only shows the
// cursor), and when it came.
bool s_keyHeld = false;
int s_heldCode = -1;
double s_heldAt = 0.0;
constexpr double kHeldKeySeconds = 1.5;

// Values of the previous call; the next call compares with them to find a threshold crossing.
float s_stickX = 0.0f;
float s_stickY = 0.0f;
float s_leftShoulder = 0.0f;
float s_rightShoulder = 0.0f;

constexpr int kScreenTitle = 0;
constexpr int kScreenNameEntry = 8;
constexpr int kScreenRecordsName = 14;
constexpr int kScreenDriverSelect = 15;
constexpr int kScreenTapAnyA = 22;
constexpr int kScreenTapAnyB = 26;
constexpr int kScreenBackOnPress = 27;

bool IsMenuCode(int code) { return (code >= 0 && code <= 5) || code == 7 || code == 10 || (code >= 32 && code <= 37); }

// Screens whose buttons the focus cursor walks. The first visit's notice (30) is among them:
// its screen build shows the cursor, and without the walk a controller could not answer it.
bool IsNavigatedScreen(int id) {
    return (id >= 1 && id <= 4) || (id >= 6 && id <= 21) || (id >= 23 && id <= 25) || id == 27 || id == 30;
}

// Without the link the id is -1, which matches no screen tested here, so no button is routed.
int MenuType() { return s_menu.menuType != nullptr ? *s_menu.menuType : -1; }

void SetBackButtonFlag() {
    if (s_menu.backButtonFlag != nullptr) *s_menu.backButtonFlag = 1;
}

std::string FocusName() { return s_menu.getFocusName != nullptr ? s_menu.getFocusName() : std::string(); }
bool CursorShown() { return s_menu.isCursorShown != nullptr && s_menu.isCursorShown(); }
void Call(void (*f)()) {
    if (f != nullptr) f();
}

bool IsDriverName(const std::string& name) {
    return name == "ORVY" || name == "VAN" || name == "LUMA" || name == "NED";
}

// Null when the link or the manager is missing or the handler is of another type. tlPadMenuButton
// then only updates the mask.
Quelm::MGui::MMsgHandler_IOS* TouchHandler() {
    if (s_menu.getGuiManager == nullptr) return nullptr;
    Quelm::MGui::MManager* manager = s_menu.getGuiManager();
    if (manager == nullptr) return nullptr;
    return dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(manager->GetMsgHandler());
}

void Touch(Quelm::MGui::MMsgHandler_IOS* handler, int phase, float x, float y) {
    const float position[2] = {x, y};
    const int id = 0;
    handler->PostTouchMsg(phase, 1, position, &id);
}

// Phase 0 puts the finger down and phase 2 lifts it at the same point. PressNameArrow sends phase
// 0 alone.
void Tap(Quelm::MGui::MMsgHandler_IOS* handler, float x, float y) {
    Touch(handler, 0, x, y);
    Touch(handler, 2, x, y);
}

void TapCentre(Quelm::MGui::MMsgHandler_IOS* handler) {
    Tap(handler, static_cast<float>(FrameBufferWidth / 2), static_cast<float>(FrameBufferHeight / 2));
}

// A layout position in pixels; false while the host has not given the screen metrics.
bool LayoutToPixels(float x, float y, float* px, float* py) {
    if (ProfileScreenWidth <= 0 || ProfileScreenHeight <= 0) return false;
    // The layout is 480 high and as wide as the profile screen's shape asks. A 1920x1080 profile
    // gives a width of 853.3, so with a 1280x720 frame buffer the layout point (426.7, 240)
    // becomes pixel (640, 360).
    const float layoutWidth = 480.0f * static_cast<float>(ProfileScreenWidth) / static_cast<float>(ProfileScreenHeight);
    *px = x * static_cast<float>(FrameBufferWidth) / layoutWidth;
    *py = y * static_cast<float>(FrameBufferHeight) / 480.0f;
    return true;
}

bool FindButtonPixels(const std::string& name, float* px, float* py) {
    float x = 0.0f;
    float y = 0.0f;
    if (s_menu.findButton == nullptr || !s_menu.findButton(name, &x, &y)) return false;
    return LayoutToPixels(x, y, px, py);
}

// Driver select: a move onto a driver taps that driver, so the choice follows the cursor.
void TapFocusedDriver(Quelm::MGui::MMsgHandler_IOS* handler) {
    if (MenuType() != kScreenDriverSelect) return;
    const std::string focus = FocusName();
    if (!IsDriverName(focus)) return;
    float px = 0.0f;
    float py = 0.0f;
    if (FindButtonPixels(focus, &px, &py)) Tap(handler, px, py);
}

// Name entry: up or down on a letter column holds that column's arrow down until the
// screen lets it go.
void PressNameArrow(Quelm::MGui::MMsgHandler_IOS* handler, bool up) {
    if (MenuType() != kScreenNameEntry) return;
    const std::string focus = FocusName();
    const char* arrow = nullptr;
    if (focus == "Left Middle") {
        arrow = up ? "left up" : "left down";
    } else if (focus == "Center Middle") {
        arrow = up ? "center up" : "center down";
    } else if (focus == "Right Middle") {
        arrow = up ? "right up" : "right down";
    }
    if (arrow == nullptr) return;
    int32_t& sent = up ? g_PadNameArrowUpSent : g_PadNameArrowDownSent;
    // The flag stays set until the screen ends the touch, so a second press in the same direction
    // posts no second touch-down. It is set only after a touch went out, so a missing arrow button
    // leaves the next press free to try again.
    if (sent != 0) return;
    float px = 0.0f;
    float py = 0.0f;
    if (!FindButtonPixels(arrow, &px, &py)) return;
    Touch(handler, 0, px, py);
    sent = 1;
}

bool OnLetterColumn() {
    const std::string focus = FocusName();
    return focus == "Left Middle" || focus == "Center Middle" || focus == "Right Middle";
}

void Navigate(Quelm::MGui::MMsgHandler_IOS* handler, int code, bool pressed) {
    const int screen = MenuType();
    // These two screens get the back flag on the press; elsewhere the switch below sets it on the
    // release.
    if (pressed && code == 1 && (screen == kScreenBackOnPress || screen == kScreenRecordsName)) {
        SetBackButtonFlag();
    } else if (pressed && code == 7 && screen == kScreenDriverSelect) {
        TapCentre(handler);
        Call(s_menu.reset);
        return;
    }
    // Where a menu reads Start itself (the Zorky Box: the chosen game's advice), Start is that,
    // with or without the cursor, not a press of the focused button.
    if (pressed && code == 7 && s_menu.takeStart != nullptr && s_menu.takeStart()) return;

    // Between two screens there is nothing to move over or press: the key waits for the
    // next screen instead of being lost.
    if (pressed && code != 1 && s_menu.hasButtons != nullptr && !s_menu.hasButtons()) {
        s_keyHeld = true;
        // There is one slot, so a later key replaces an earlier one. Only directions keep their
        // code, as any other key will just show the cursor.
        s_heldCode = code >= 32 && code <= 35 ? code : -1;
        s_heldAt = zvp::SystemUptime();
        return;
    }

    // With the cursor hidden, the first press only reveals it and moves or presses nothing. Code 1
    // is exempt so that going back works without a cursor, and releases pass on to the switch.
    if (!CursorShown() && pressed && code != 1) {
        Call(s_menu.showCursor);
        return;
    }

    switch (code) {
    case 0:
    case 7:
    case 10:
        // Confirming a focused driver is replayed as code 7, which the branch at the top turns
        // into a centre tap and a reset. The release must follow, or bit 7 would stay set and the
        // next replay would be dropped as a repeat.
        if (MenuType() == kScreenDriverSelect && pressed && IsDriverName(FocusName())) {
            tlPadMenuButton(7, true);
            tlPadMenuButton(7, false);
        } else if (s_menu.press != nullptr) {
            s_menu.press(pressed ? 1 : 0);
        }
        break;
    case 1:
        if (!pressed) SetBackButtonFlag();
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "JOYBTN_CIRCLE");
        break;
    case 32:
    case 33:
        if (!pressed) break;
        Call(code == 32 ? s_menu.moveUp : s_menu.moveDown);
        Call(s_menu.showCursor);
        // Runs after the move, because it reads the name of the newly focused widget.
        TapFocusedDriver(handler);
        PressNameArrow(handler, code == 32);
        break;
    case 34:
    case 35:
        if (!pressed) break;
        Call(code == 34 ? s_menu.moveLeft : s_menu.moveRight);
        Call(s_menu.showCursor);
        // Moving sideways onto a letter column also presses it: the made-up code 0 reaches the
        // press link as 1, then 0.
        if (OnLetterColumn()) {
            tlPadMenuButton(0, true);
            tlPadMenuButton(0, false);
        }
        TapFocusedDriver(handler);
        break;
    default: break;
    }
}

} // namespace

void tlPadSetMenuLinks(const TlPadMenuLinks& links) { s_menu = links; }

void tlPadMenuButton(int code, bool pressed) {
    if (!IsMenuCode(code)) return;
    int bit = code;
    // Only the mask bit is exchanged; the routing below still uses the code as given. On that
    // device code 0 sets bit 1, so an empty mask becomes 0x2.
    if (zvp::Device::Model() == kPadSwappedButtonsModel && (code == 0 || code == 1)) bit = 1 - code;
    const uint64_t mask =
        pressed ? g_PadMenuButtonMask | (uint64_t{1} << bit) : g_PadMenuButtonMask & ~(uint64_t{1} << bit);
    // An unchanged mask means a repeated press or release, which must not act twice.
    if (mask == g_PadMenuButtonMask) return;
    // Stored before routing because Navigate can call back into this function. Code 0 on a focused
    // driver takes the mask from 0x1 to 0x81 and back to 0x1.
    g_PadMenuButtonMask = mask;

    Quelm::MGui::MMsgHandler_IOS* handler = TouchHandler();
    if (handler == nullptr) return;

    if (MenuType() == kScreenTitle) {
        if (!pressed) {
            if (code == 1) SetBackButtonFlag();
            return;
        }
        if (code != 0 && code != 7 && code != 10) return;
        TapCentre(handler);
    }

    // Read again, since the title tap may have changed the screen; if so, the same press goes on
    // to the new one.
    const int screen = MenuType();
    if (screen == kScreenTapAnyA || screen == kScreenTapAnyB) {
        if (!pressed && code == 1) {
            // Code 1 does both here: its press taps the centre like codes 0, 2 and 3, and its
            // release sets the back flag.
            SetBackButtonFlag();
        } else if (pressed && (code <= 3 || code == 7)) {
            TapCentre(handler);
        }
    }

    if (IsNavigatedScreen(MenuType())) Navigate(handler, code, pressed);
}

void tlPadMenuPlayHeldKey() {
    if (!s_keyHeld) return;
    // Cleared before anything else, so a key that is too old or has no handler is gone for good,
    // while Navigate can still park it again if the buttons are not in yet.
    s_keyHeld = false;
    if (zvp::SystemUptime() - s_heldAt > kHeldKeySeconds) return;
    Quelm::MGui::MMsgHandler_IOS* handler = TouchHandler();
    if (handler == nullptr || !IsNavigatedScreen(MenuType())) return;
    if (s_heldCode < 0) {
        Call(s_menu.showCursor);
        return;
    }
    // Goes straight to Navigate because the mask already took this edge when the key came; through
    // tlPadMenuButton a key still held would be dropped as a repeat.
    Navigate(handler, s_heldCode, true);
}

void tlPadMenuStick(int /*ignored*/, int /*ignored2*/, float x, float y) {
    const float px = s_stickX;
    const float py = s_stickY;
    // The product is zero or negative when the old and new values lie on opposite sides of the
    // threshold or touch it. From 0.1 to 0.6 it is 0.35 * -0.15, and the rise makes it a press of
    // 35; falling back to 0 gives the release. Negative y is up.
    if ((x - 0.25f) * (px - 0.25f) <= 0.0f) tlPadMenuButton(35, x > px);
    if ((x + 0.25f) * (px + 0.25f) <= 0.0f) tlPadMenuButton(34, x < px);
    if ((y + 0.25f) * (py + 0.25f) <= 0.0f) tlPadMenuButton(32, y < py);
    if ((y - 0.25f) * (py - 0.25f) <= 0.0f) tlPadMenuButton(33, y > py);
    s_stickX = x;
    s_stickY = y;
}

void tlPadMenuLeftShoulder(float value) {
    const float previous = s_leftShoulder;
    // From 0.2 to 0.7 the product is 0.2 * -0.3, a crossing upward, so code 4 is pressed.
    if ((value - 0.5f) * (previous - 0.5f) <= 0.0f) tlPadMenuButton(4, value > previous);
    s_leftShoulder = value;
}

void tlPadMenuRightShoulder(float value) {
    const float previous = s_rightShoulder;
    if ((value - 0.5f) * (previous - 0.5f) <= 0.0f) tlPadMenuButton(5, value > previous);
    s_rightShoulder = value;
}

void tlPadMenuReset() {
    // Cleared directly, so no releases are routed to the menus.
    g_PadMenuButtonMask = 0;
    s_keyHeld = false;
    s_stickX = s_stickY = 0.0f;
    s_leftShoulder = s_rightShoulder = 0.0f;
}
