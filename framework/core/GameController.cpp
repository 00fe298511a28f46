/*
 * Turns a hardware controller's events into calls of two global host functions, one for buttons
 * and one for stick positions. Initialising creates a single wyxController and asks for its view;
 * loading that view registers the connection observers and takes up a controller that is already
 * there. Both ways lead to toggleHardwareController, which hangs handlers on the controller's
 * profile. Those handlers go through callBackController and callBackControllerMove, which read the
 * host functions at the moment of the event, so the host may set them before or after
 * initialising.
 */
#include "framework/core/GameController.h"

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/WyxLog.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/View.h"

namespace WyxExtension {

ControllerButtonFunc _fu_callback_control;
ControllerMoveFunc _fu_callback_control_move;
std::shared_ptr<wyxController> __ios_wyx_controller;

void initGamepadController() { IOS_InitGamePadController(); }

void IOS_InitGamePadController() {
    // One reader per process: a second one would register its own observers as well.
    if (__ios_wyx_controller) return;
    __ios_wyx_controller = std::make_shared<wyxController>();
    // Touching the view's options loads it, which registers the observers.
    std::shared_ptr<zvp::View> view = __ios_wyx_controller->GetView();
    view->SetMultipleTouchEnabled(true);
    // The view lies over the game's root view, so it must not take the touches meant for the game.
    view->SetUserInteractionEnabled(false);
    if (auto root = App::INTERNAL_IOS_getRootView()) root->AddSubview(view);
}

// Replaces the earlier function. An empty one turns button reports off, because callBackController
// tests it before each call.
void setCallBackController(const ControllerButtonFunc& func) { _fu_callback_control = func; }
void setCallBackControllerMove(const ControllerMoveFunc& func) { _fu_callback_control_move = func; }

void callBackController(BTN_CONTROL button, bool pressed) {
    if (_fu_callback_control) _fu_callback_control(button, pressed);
}

void callBackControllerMove(float x, float y, STICK_TYPE stick) {
    if (_fu_callback_control_move) _fu_callback_control_move(x, y, stick);
}

} // namespace WyxExtension

using namespace WyxExtension;

namespace {

// The left stick doubles as a directional pad past this deflection (compared in single
// precision, so a stick at exactly -0.51 counts).
constexpr float kStickThreshold = 0.51f;

// Sends all four directions whichever one changed, so that rolling from up to right gives up false
// and right true in one pass. The host therefore gets repeats of unchanged states.
void ReportDpad(zvp::ControllerDirectionPad& dpad) {
    callBackController(BTN_CONTROL_UP, dpad.Up().IsPressed());
    callBackController(BTN_CONTROL_DOWN, dpad.Down().IsPressed());
    callBackController(BTN_CONTROL_LEFT, dpad.Left().IsPressed());
    callBackController(BTN_CONTROL_RIGHT, dpad.Right().IsPressed());
}

// The buttons both profiles have; true when the element was one of them.
template <class Profile>
bool ReportCommon(Profile& p, zvp::ControllerElement& e) {
    struct Row {
        zvp::ControllerButtonInput* button;
        BTN_CONTROL code;
    };
    // Elements are told apart by address, so the rows are built anew from the pad that raised the
    // event.
    const Row rows[] = {{&p.ButtonA(), BTN_CONTROL_A},
                        {&p.ButtonB(), BTN_CONTROL_B},
                        {&p.ButtonX(), BTN_CONTROL_X},
                        {&p.ButtonY(), BTN_CONTROL_Y},
                        {&p.LeftShoulder(), BTN_CONTROL_LEFT_SHOULDER},
                        {&p.RightShoulder(), BTN_CONTROL_RIGHT_SHOULDER}};
    for (const Row& r : rows) {
        if (&e != r.button) continue;
        callBackController(r.code, r.button->IsPressed());
        return true;
    }
    if (&e == &p.Dpad()) {
        ReportDpad(p.Dpad());
        return true;
    }
    return false;
}

} // namespace

void wyxController::ViewDidLoad() {
    zvp::EventViewController::ViewDidLoad();
    SetControllerUserInteractionEnabled(false);

    // The observers outlive this call; a strong reference in them would keep the view controller
    // alive.
    std::weak_ptr<wyxController> weak = SharedAs<wyxController>();
    zvp::GameController::ObserveFirstAndLast(
        [weak] {
            if (auto self = weak.lock()) self->joystickConnected();
        },
        [weak] {
            if (auto self = weak.lock()) self->joystickDisconnected();
        },
        &connectObserver, &disconnectObserver);
    INTERNAL_WYX_tieObserver(connectObserver);
    INTERNAL_WYX_tieObserver(disconnectObserver);
    if (!zvp::GameController::Controllers().empty()) {
        INTERNAL_WYX_log("toggleHardwareController");
        toggleHardwareController(true);
    }
}

void wyxController::joystickConnected() {
    connected = true;
    toggleHardwareController(true);
    INTERNAL_WYX_log("joystickConnected");
}

void wyxController::joystickDisconnected() {
    // The handlers stay on the controller object.
    connected = false;
    INTERNAL_WYX_log("joystickDisconnected");
}

// Adopts the first controller in the platform's list. With an empty list the member becomes null
// and no handler is installed.
void wyxController::toggleHardwareController(bool on) {
    if (!on) return;
    const auto all = zvp::GameController::Controllers();
    controller = all.empty() ? nullptr : all.front();
    if (!controller) return;

    controller->SetControllerPausedHandler([](zvp::GameController&) { callBackController(BTN_CONTROL_PAUSE, true); });

    // Only one profile gets a handler, so a controller that offers both does not report its
    // buttons twice.
    if (auto extended = controller->GetExtendedGamepad()) {
        extended->SetValueChangedHandler([](zvp::ExtendedGamepad& pad, zvp::ControllerElement& e) {
            // What is left after the common buttons are the triggers; a thumbstick matches neither
            // test and is reported by its own handler below.
            if (ReportCommon(pad, e)) return;
            if (&e == &pad.LeftTrigger())
                callBackController(BTN_CONTROL_LEFT_TRIGGER, pad.LeftTrigger().IsPressed());
            else if (&e == &pad.RightTrigger())
                callBackController(BTN_CONTROL_RIGHT_TRIGGER, pad.RightTrigger().IsPressed());
        });
        extended->LeftThumbstick().SetValueChangedHandler([](zvp::ControllerDirectionPad&, float x, float y) {
            // Each movement reports all four directions, released ones included, and then the raw
            // position. For x = 0.6 and y = -0.2 only right is pressed; for 0.6 and 0.6 right and
            // up both are. The codes are shared with the directional pad, so the host sees
            // whichever of the two moved last.
            callBackController(BTN_CONTROL_LEFT, x <= -kStickThreshold);
            callBackController(BTN_CONTROL_RIGHT, x >= kStickThreshold);
            callBackController(BTN_CONTROL_UP, y >= kStickThreshold);
            callBackController(BTN_CONTROL_DOWN, y <= -kStickThreshold);
            callBackControllerMove(x, y, STICK_TYPE_LEFT);
        });
        extended->RightThumbstick().SetValueChangedHandler(
            [](zvp::ControllerDirectionPad&, float x, float y) { callBackControllerMove(x, y, STICK_TYPE_RIGHT); });
    } else if (auto gamepad = controller->GetGamepad()) {
        gamepad->SetValueChangedHandler([](zvp::Gamepad& pad, zvp::ControllerElement& e) { ReportCommon(pad, e); });
    }
    // The controller is the platform's and may outlive the framework: unloading the framework
    // takes its handlers back.
    INTERNAL_WYX_onUnload([weak = std::weak_ptr<zvp::GameController>(controller)] {
        // Held weakly, so that waiting for the unload does not keep the controller alive.
        auto taken = weak.lock();
        if (!taken) return;
        taken->SetControllerPausedHandler(nullptr);
        if (auto extended = taken->GetExtendedGamepad()) {
            extended->SetValueChangedHandler(nullptr);
            extended->LeftThumbstick().SetValueChangedHandler(nullptr);
            extended->RightThumbstick().SetValueChangedHandler(nullptr);
        }
        // Not an else branch as at installation: both profiles are cleared, whichever of them
        // carried the handler.
        if (auto gamepad = taken->GetGamepad()) gamepad->SetValueChangedHandler(nullptr);
    });
}
