#pragma once
// The game-controller stand-in: connected controllers with the gamepad profile (A, B, X, Y,
// two shoulders, a directional pad) and, for extended controllers, the extended profile
// (two triggers and two thumbsticks more), a pause button, and the connection and
// disconnection notifications. No device is read here: the host's scripted input or a test
// connects controllers and moves their elements.
//
// Connecting and disconnecting take effect on the next turn of the main queue, where the
// list of controllers changes and the notification is posted (object: the controller), as
// the system discovers controllers on the main run loop. Element handlers run on the
// calling (main) thread: the element's own handler first, then the profiles' handlers with
// the element. An extended controller's gamepad profile is a view of the same elements.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Object.h"

namespace zvp {

constexpr const char* kControllerDidConnectNotification = "GCControllerDidConnectNotification";
constexpr const char* kControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

class ControllerElement : public Object {
public:
    // Set by the controller that owns the element: reports a change to the profiles.
    void SetChangeSink(std::function<void(ControllerElement&)> sink) { sink_ = std::move(sink); }

protected:
    void ReportToProfiles() {
        if (sink_) sink_(*this);
    }

private:
    std::function<void(ControllerElement&)> sink_;
};

// A button with a value of 0 to 1; pressed from kPressedThreshold up (analogue triggers and
// shoulders pass through values below it without being pressed).
class ControllerButtonInput : public ControllerElement {
public:
    static constexpr float kPressedThreshold = 0.5f;
    using ValueChangedHandler = std::function<void(ControllerButtonInput& button, float value, bool pressed)>;

    float Value() const { return value_; }
    bool IsPressed() const { return pressed_; }
    void SetValueChangedHandler(ValueChangedHandler handler) { handler_ = std::move(handler); }

    // Host side. Handlers run only when the value changes.
    void SetValue(float value);
    void Press() { SetValue(1.0f); }
    void Release() { SetValue(0.0f); }
    // Without handlers (a directional pad keeps its direction buttons in step this way).
    void SetValueQuietly(float value);

private:
    float value_ = 0;
    bool pressed_ = false;
    ValueChangedHandler handler_;
};

// Two axes of -1 to 1 (right and up positive) with the four directions as buttons: a
// directional pad or a thumbstick.
class ControllerDirectionPad : public ControllerElement {
public:
    using ValueChangedHandler = std::function<void(ControllerDirectionPad& pad, float x, float y)>;

    float XAxis() const { return x_; }
    float YAxis() const { return y_; }
    ControllerButtonInput& Up() { return up_; }
    ControllerButtonInput& Down() { return down_; }
    ControllerButtonInput& Left() { return left_; }
    ControllerButtonInput& Right() { return right_; }
    const ControllerButtonInput& Up() const { return up_; }
    const ControllerButtonInput& Down() const { return down_; }
    const ControllerButtonInput& Left() const { return left_; }
    const ControllerButtonInput& Right() const { return right_; }
    void SetValueChangedHandler(ValueChangedHandler handler) { handler_ = std::move(handler); }

    // Host side. Handlers run only when an axis changes.
    void SetValue(float x, float y);

private:
    float x_ = 0, y_ = 0;
    ControllerButtonInput up_, down_, left_, right_;
    ValueChangedHandler handler_;
};

// The elements of one controller, shared by its profiles.
struct ControllerElements {
    ControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    ControllerButtonInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    ControllerDirectionPad dpad, leftThumbstick, rightThumbstick;
};

class Gamepad : public Object {
public:
    using ValueChangedHandler = std::function<void(Gamepad& gamepad, ControllerElement& element)>;
    explicit Gamepad(std::shared_ptr<ControllerElements> e) : e_(std::move(e)) {}

    ControllerButtonInput& ButtonA() { return e_->buttonA; }
    ControllerButtonInput& ButtonB() { return e_->buttonB; }
    ControllerButtonInput& ButtonX() { return e_->buttonX; }
    ControllerButtonInput& ButtonY() { return e_->buttonY; }
    ControllerButtonInput& LeftShoulder() { return e_->leftShoulder; }
    ControllerButtonInput& RightShoulder() { return e_->rightShoulder; }
    ControllerDirectionPad& Dpad() { return e_->dpad; }

    void SetValueChangedHandler(ValueChangedHandler handler) { handler_ = std::move(handler); }
    void Report(ControllerElement& element);

private:
    std::shared_ptr<ControllerElements> e_;
    ValueChangedHandler handler_;
};

class ExtendedGamepad : public Object {
public:
    using ValueChangedHandler = std::function<void(ExtendedGamepad& gamepad, ControllerElement& element)>;
    explicit ExtendedGamepad(std::shared_ptr<ControllerElements> e) : e_(std::move(e)) {}

    ControllerButtonInput& ButtonA() { return e_->buttonA; }
    ControllerButtonInput& ButtonB() { return e_->buttonB; }
    ControllerButtonInput& ButtonX() { return e_->buttonX; }
    ControllerButtonInput& ButtonY() { return e_->buttonY; }
    ControllerButtonInput& LeftShoulder() { return e_->leftShoulder; }
    ControllerButtonInput& RightShoulder() { return e_->rightShoulder; }
    ControllerButtonInput& LeftTrigger() { return e_->leftTrigger; }
    ControllerButtonInput& RightTrigger() { return e_->rightTrigger; }
    ControllerDirectionPad& Dpad() { return e_->dpad; }
    ControllerDirectionPad& LeftThumbstick() { return e_->leftThumbstick; }
    ControllerDirectionPad& RightThumbstick() { return e_->rightThumbstick; }

    void SetValueChangedHandler(ValueChangedHandler handler) { handler_ = std::move(handler); }
    void Report(ControllerElement& element);

private:
    std::shared_ptr<ControllerElements> e_;
    ValueChangedHandler handler_;
};

class GameController : public Object {
public:
    enum class Profile { Gamepad, ExtendedGamepad };
    using PausedHandler = std::function<void(GameController& controller)>;

    // The connected controllers, in the order they connected.
    static std::vector<std::shared_ptr<GameController>> Controllers();

    const std::string& VendorName() const { return vendor_; }
    bool IsAttached() const { return attached_; }
    // Every controller has the gamepad profile; only extended controllers the extended one.
    std::shared_ptr<Gamepad> GetGamepad() const { return gamepad_; }
    std::shared_ptr<ExtendedGamepad> GetExtendedGamepad() const { return extended_; }
    void SetControllerPausedHandler(PausedHandler handler) { paused_ = std::move(handler); }

    // Host side. The controller object is made at once; it joins the list on the next turn of
    // the main queue, which posts the connection.
    static std::shared_ptr<GameController> Connect(Profile profile, const std::string& vendorName);
    // Leaves the list on the next turn of the main queue, which posts the disconnection.
    void Disconnect();
    // A press of the pause (menu) button: the pause handler runs; there is no release.
    void PressPause();
    // Tests: forgets every controller at once, without notifications.
    static void RemoveAllForTests();

    // Watches arrivals and losses on the main queue: firstConnected runs when a connection
    // leaves exactly one controller, lastDisconnected when a disconnection leaves none. The
    // two observer tokens are written to the given places; remove them with the centre.
    static void ObserveFirstAndLast(std::function<void()> firstConnected, std::function<void()> lastDisconnected,
                                    uint64_t* connectToken, uint64_t* disconnectToken);

private:
    GameController() = default;
    void ElementChanged(ControllerElement& element);

    std::string vendor_;
    bool attached_ = false;
    std::shared_ptr<ControllerElements> elements_;
    std::shared_ptr<Gamepad> gamepad_;
    std::shared_ptr<ExtendedGamepad> extended_;
    PausedHandler paused_;
};

} // namespace zvp
