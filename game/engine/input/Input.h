#pragma once
// The input facade. Readers (the pad emulation, a few game queries) talk to one Input
// object; the game supplies the devices through an InputImpl, and without one every
// query is answered by a shared null device, so readers never see a missing facade.
// Device queries answer booleans as integers. The hooks and queries whose meaning is
// left to each implementation keep neutral names.
#include <cstdint>

namespace Quelm::INPUT {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

class Controller {
public:
    explicit constexpr Controller(int32_t index = 0) : index_(index) {}
    virtual ~Controller() = default;
    virtual int IsMouse() = 0;
    virtual int IsKeyboard() = 0;
    virtual int IsJoystick() = 0;
    virtual int IsConnected() = 0;

    int32_t GetIndex() const { return index_; }

protected:
    int32_t index_;
};

class Joystick : public Controller {
public:
    using Controller::Controller;
    virtual void Hook1() = 0;
    virtual void Hook2() = 0;
    // Moves the current state to the previous one and clears the current one.
    virtual void NewFrame() = 0;
    virtual int IsPressed(int index) = 0;
    virtual int IsReleased(int index) = 0;
    virtual int IsDown(int index) = 0;
    virtual int IsUp(int index) = 0;
    virtual int IsHeld(int index) = 0;
    virtual float GetAxis(int index) = 0;
    virtual Vector2 GetVector() = 0;
    virtual int Vibrate(int a, int b) = 0;
    virtual int Capability1() = 0;
    virtual int Capability2() = 0;
    virtual int Capability3() = 0;
    virtual int Capability4() = 0;
};

class Keyboard : public Controller {
public:
    using Controller::Controller;
    virtual void Hook1() = 0;
    virtual void Hook2() = 0;
    virtual void NewFrame() = 0;
    virtual int IsPressed(int key) = 0;
    virtual int IsReleased(int key) = 0;
    virtual int IsDown(int key) = 0;
    virtual int IsUp(int key) = 0;
    virtual int IsHeld(int key) = 0;
    virtual int Query(int key) = 0;
};

class Mouse : public Controller {
public:
    using Controller::Controller;
    virtual void Hook1() = 0;
    virtual void Hook2() = 0;
    virtual void NewFrame() = 0;
    virtual int IsPressed(int button) = 0;
    virtual int IsReleased(int button) = 0;
    virtual int IsDown(int button) = 0;
    virtual int IsUp(int button) = 0;
    virtual int IsHeld(int button) = 0;
    virtual int Query1() = 0;
    virtual int Query2() = 0;
    virtual int Query3() = 0;
    virtual void Hook3() = 0;
    virtual Vector2 GetPosition() = 0;
};

class InputImpl {
public:
    virtual ~InputImpl() = default;
    virtual void Init(int a, int b) = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    // Any of these may answer null for a device kind the implementation lacks.
    virtual Mouse* GetMouse(int index) = 0;
    virtual Keyboard* GetKeyboard(int index) = 0;
    virtual Joystick* GetJoystick(int index) = 0;
    virtual Controller* GetController(int index) = 0;
    virtual void Command(int a, int b, int c, int d) = 0;
    virtual int Query1() = 0;
    virtual int Query2() = 0;
    virtual int Query3() = 0;
};

// Forwards to its implementation, which it owns.
class Input : public InputImpl {
public:
    explicit Input(InputImpl* impl);
    // Deletes the implementation without shutting it down.
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Re-initialising shuts the implementation down first.
    void Init(int a, int b) override;
    void Shutdown() override;
    void Update() override;
    // Without an implementation: the shared null device of the kind, never null.
    Mouse* GetMouse(int index) override;
    Keyboard* GetKeyboard(int index) override;
    Joystick* GetJoystick(int index) override;
    Controller* GetController(int index) override;
    void Command(int a, int b, int c, int d) override;
    int Query1() override;
    int Query2() override;
    int Query3() override;

    InputImpl* GetImpl() const { return impl_; }
    bool IsInitialised() const { return initialised_; }

private:
    InputImpl* impl_;
    bool initialised_ = false;
};

// Copies *source to *destination and returns it.
double AssignDouble(double* destination, const double* source);

} // namespace Quelm::INPUT
