#pragma once
// The framework's ready-made reader of hardware game controllers: a hidden event view
// controller over the game's root view that follows connections, takes the first connected
// controller and turns its buttons, directional pad and thumbsticks into the host's two
// callbacks. The game program of this system reads controllers itself and does not start
// it. Main thread only.
#include <functional>
#include <memory>

#include "platform/gamecontroller/EventViewController.h"
#include "platform/uikit/NotificationCenter.h"

namespace zvp {
class GameController;
}

namespace WyxExtension {

// Codes of the button callback. 9 to 11 are not produced.
enum BTN_CONTROL : int {
    BTN_CONTROL_A = 0,
    BTN_CONTROL_B = 1,
    BTN_CONTROL_X = 2,
    BTN_CONTROL_Y = 3,
    BTN_CONTROL_UP = 4, // directional pad or left stick
    BTN_CONTROL_DOWN = 5,
    BTN_CONTROL_LEFT = 6,
    BTN_CONTROL_RIGHT = 7,
    BTN_CONTROL_PAUSE = 8, // press only
    BTN_CONTROL_LEFT_SHOULDER = 12,
    BTN_CONTROL_RIGHT_SHOULDER = 13,
    BTN_CONTROL_LEFT_TRIGGER = 14,
    BTN_CONTROL_RIGHT_TRIGGER = 15,
};

enum STICK_TYPE : int { STICK_TYPE_LEFT = 0, STICK_TYPE_RIGHT = 1 };

using ControllerButtonFunc = std::function<void(int button, bool pressed)>;
using ControllerMoveFunc = std::function<void(float x, float y, int stick)>;

extern ControllerButtonFunc _fu_callback_control;
extern ControllerMoveFunc _fu_callback_control_move;

void initGamepadController();
void IOS_InitGamePadController();
void setCallBackController(const ControllerButtonFunc& func);
void setCallBackControllerMove(const ControllerMoveFunc& func);
void callBackController(BTN_CONTROL button, bool pressed);
void callBackControllerMove(float x, float y, STICK_TYPE stick);

} // namespace WyxExtension

class wyxController : public zvp::EventViewController {
public:
    zvp::NotificationCenter::Token connectObserver = 0;
    zvp::NotificationCenter::Token disconnectObserver = 0;
    std::shared_ptr<zvp::GameController> controller;
    bool connected = false;

    void LoadView() override { zvp::EventViewController::LoadView(); }
    void ViewDidAppear(bool animated) override { zvp::EventViewController::ViewDidAppear(animated); }
    void ViewDidLoad() override;
    void joystickConnected();
    void joystickDisconnected();
    void toggleHardwareController(bool on);
};

namespace WyxExtension {
extern std::shared_ptr<wyxController> __ios_wyx_controller;
}
