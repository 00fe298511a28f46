/*
 * Forwards each facade call to the implementation when there is one, and otherwise answers from
 * the shared null devices or with 0. Only Init and Shutdown look at the initialised flag; updates,
 * commands and queries are passed on whether or not Init has run. The null devices' instances and
 * their two computed answers live here as well.
 */
#include "game/engine/input/Input.h"

#include "game/engine/input/NullDevices.h"

namespace Quelm::INPUT {

namespace {
// Constant-initialised, so they exist before any other static object can ask for them.
constinit ControllerNull g_controllerNull;
constinit JoystickNull g_joystickNull;
constinit KeyboardNull g_keyboardNull;
constinit MouseNull g_mouseNull;
} // namespace

ControllerNull* ControllerNull::Get() { return &g_controllerNull; }
JoystickNull* JoystickNull::Get() { return &g_joystickNull; }
KeyboardNull* KeyboardNull::Get() { return &g_keyboardNull; }
MouseNull* MouseNull::Get() { return &g_mouseNull; }

float JoystickNull::GetAxis(int) {
    static const double zero = 0.0;
    // Left unset on purpose: AssignDouble writes it before reading it back.
    double value;
    return static_cast<float>(AssignDouble(&value, &zero));
}

Vector2 MouseNull::GetPosition() {
    // The value is 9765625 x 1024, which a float holds exactly, so the narrowing below loses
    // nothing.
    static const double far = -10000000000.0;
    double value;
    float v = static_cast<float>(AssignDouble(&value, &far));
    return Vector2{v, v};
}

double AssignDouble(double* destination, const double* source) {
    *destination = *source;
    return *destination;
}

// ---- the facade

Input::Input(InputImpl* impl) : impl_(impl) {}

Input::~Input() { delete impl_; }

void Input::Init(int a, int b) {
    if (impl_ == nullptr) return;
    if (initialised_) Shutdown();
    impl_->Init(a, b);
    initialised_ = true;
}

void Input::Shutdown() {
    // A second Shutdown, or one before Init, does not reach the implementation.
    if (impl_ == nullptr || !initialised_) return;
    impl_->Shutdown();
    initialised_ = false;
}

void Input::Update() {
    if (impl_ != nullptr) impl_->Update();
}

// The null device stands in only for a missing implementation. A null answered by an existing one
// is passed through, here and in the three getters below.
Mouse* Input::GetMouse(int index) { return impl_ != nullptr ? impl_->GetMouse(index) : MouseNull::Get(); }

Keyboard* Input::GetKeyboard(int index) { return impl_ != nullptr ? impl_->GetKeyboard(index) : KeyboardNull::Get(); }

Joystick* Input::GetJoystick(int index) { return impl_ != nullptr ? impl_->GetJoystick(index) : JoystickNull::Get(); }

Controller* Input::GetController(int index) {
    return impl_ != nullptr ? impl_->GetController(index) : ControllerNull::Get();
}

void Input::Command(int a, int b, int c, int d) {
    if (impl_ != nullptr) impl_->Command(a, b, c, d);
}

int Input::Query1() { return impl_ != nullptr ? impl_->Query1() : 0; }
int Input::Query2() { return impl_ != nullptr ? impl_->Query2() : 0; }
int Input::Query3() { return impl_ != nullptr ? impl_->Query3() : 0; }

} // namespace Quelm::INPUT
