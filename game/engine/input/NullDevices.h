/*
 * Answers every device call with a constant or an empty body. No method changes a member, so one
 * instance can serve all callers and all indexes at once, and NewFrame has no state to move. The
 * facade in Input.cpp hands these objects out through the static Get functions, which keep
 * ownership, so callers must not delete them.
 */
#pragma once
// The devices the facade answers with when there is no implementation: one shared
// instance of each, index -1, never connected, every button up.
#include "game/engine/input/Input.h"

namespace Quelm::INPUT {

class ControllerNull : public Controller {
public:
    // The constructor has to stay constexpr, here and in the classes below: Input.cpp defines the
    // instances as constinit, which does not compile with a constructor that runs at start-up.
    constexpr ControllerNull() : Controller(-1) {}
    // The plain controller denies all three kinds, so code that chooses a device class by these
    // answers finds none to cast to.
    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 0; }
    int IsJoystick() override { return 0; }
    int IsConnected() override { return 0; }

    static ControllerNull* Get();
};

class JoystickNull : public Joystick {
public:
    constexpr JoystickNull() : Joystick(-1) {}
    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 0; }
    // The kind is still reported truthfully while IsConnected answers 0; a reader that cares about
    // presence has to ask both.
    int IsJoystick() override { return 1; }
    int IsConnected() override { return 0; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override {}
    int IsPressed(int) override { return 0; }
    int IsReleased(int) override { return 0; }
    int IsDown(int) override { return 0; }
    // The one button query that answers 1. It stays the opposite of IsDown, whatever index is
    // passed, even a negative one.
    int IsUp(int) override { return 1; }
    int IsHeld(int) override { return 0; }
    float GetAxis(int) override;
    Vector2 GetVector() override { return Vector2{0.0f, 0.0f}; }
    int Vibrate(int, int) override { return 0; }
    int Capability1() override { return 0; }
    int Capability2() override { return 0; }
    int Capability3() override { return 0; }
    int Capability4() override { return 0; }

    static JoystickNull* Get();
};

class KeyboardNull : public Keyboard {
public:
    constexpr KeyboardNull() : Keyboard(-1) {}
    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 1; }
    int IsJoystick() override { return 0; }
    int IsConnected() override { return 0; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override {}
    int IsPressed(int) override { return 0; }
    int IsReleased(int) override { return 0; }
    int IsDown(int) override { return 0; }
    // Up is a level, not an event: it holds on every call, while IsReleased stays 0 because no key
    // ever went down.
    int IsUp(int) override { return 1; }
    int IsHeld(int) override { return 0; }
    int Query(int) override { return 0; }

    static KeyboardNull* Get();
};

class MouseNull : public Mouse {
public:
    constexpr MouseNull() : Mouse(-1) {}
    int IsMouse() override { return 1; }
    int IsKeyboard() override { return 0; }
    int IsJoystick() override { return 0; }
    int IsConnected() override { return 0; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override {}
    int IsPressed(int) override { return 0; }
    int IsReleased(int) override { return 0; }
    int IsDown(int) override { return 0; }
    int IsUp(int) override { return 1; }
    int IsHeld(int) override { return 0; }
    int Query1() override { return 0; }
    int Query2() override { return 0; }
    int Query3() override { return 0; }
    void Hook3() override {}
    // Far off any screen, so a null mouse is never over anything.
    Vector2 GetPosition() override;

    static MouseNull* Get();
};

} // namespace Quelm::INPUT
