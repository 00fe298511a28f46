/*
 * Turns scripted changes of buttons and pads into handler calls, and keeps the process-wide list
 * of connected controllers. A changed element calls its own handler, then the sink that Connect
 * gave it, which leads through ElementChanged to the profiles' Report. Connect and Disconnect
 * queue their list changes on the main queue, so a controller just returned by Connect is not
 * listed until its block has run.
 */
#include "platform/gamecontroller/GameController.h"

#include <algorithm>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/NotificationCenter.h"

namespace zvp {

namespace {
std::vector<std::shared_ptr<GameController>>& List() {
    static std::vector<std::shared_ptr<GameController>> list;
    return list;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

void ControllerButtonInput::SetValueQuietly(float value) {
    value_ = Clamp(value, 0.0f, 1.0f);
    pressed_ = value_ >= kPressedThreshold;
}

void ControllerButtonInput::SetValue(float value) {
    const float before = value_;
    SetValueQuietly(value);
    // Compares the clamped value, so SetValue(1.7) on a button already at 1 reports nothing.
    if (value_ == before) return;
    if (handler_) handler_(*this, value_, pressed_);
    ReportToProfiles();
}

void ControllerDirectionPad::SetValue(float x, float y) {
    x = Clamp(x, -1.0f, 1.0f);
    y = Clamp(y, -1.0f, 1.0f);
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    // The direction buttons are brought in step before the pad's handler runs, so it can read
    // them. For x = -0.25, y = 0.75: up is 0.75 and pressed, left 0.25 and not pressed, down and
    // right 0.
    up_.SetValueQuietly(y > 0 ? y : 0);
    down_.SetValueQuietly(y < 0 ? -y : 0);
    right_.SetValueQuietly(x > 0 ? x : 0);
    left_.SetValueQuietly(x < 0 ? -x : 0);
    if (handler_) handler_(*this, x_, y_);
    ReportToProfiles();
}

void Gamepad::Report(ControllerElement& element) {
    // The gamepad profile has no triggers or thumbsticks.
    if (&element == &e_->leftTrigger || &element == &e_->rightTrigger || &element == &e_->leftThumbstick ||
        &element == &e_->rightThumbstick)
        return;
    if (handler_) handler_(*this, element);
}

void ExtendedGamepad::Report(ControllerElement& element) {
    if (handler_) handler_(*this, element);
}

// Returns a copy, so a caller can walk it while the list changes.
std::vector<std::shared_ptr<GameController>> GameController::Controllers() { return List(); }

std::shared_ptr<GameController> GameController::Connect(Profile profile, const std::string& vendorName) {
    std::shared_ptr<GameController> c(new GameController());
    c->vendor_ = vendorName;
    c->elements_ = std::make_shared<ControllerElements>();
    c->gamepad_ = std::make_shared<Gamepad>(c->elements_);
    if (profile == Profile::ExtendedGamepad) c->extended_ = std::make_shared<ExtendedGamepad>(c->elements_);
    // The controller owns the elements and they hold the sink; a strong pointer here would be a
    // cycle that keeps the controller alive for ever.
    std::weak_ptr<GameController> weak = c;
    auto sink = [weak](ControllerElement& element) {
        if (auto self = weak.lock()) self->ElementChanged(element);
    };
    ControllerElements& e = *c->elements_;
    for (ControllerElement* element : std::initializer_list<ControllerElement*>{
             &e.buttonA, &e.buttonB, &e.buttonX, &e.buttonY, &e.leftShoulder, &e.rightShoulder, &e.leftTrigger,
             &e.rightTrigger, &e.dpad, &e.leftThumbstick, &e.rightThumbstick})
        element->SetChangeSink(sink);

    MainQueue::Async([c] {
        auto& list = List();
        if (std::find(list.begin(), list.end(), c) != list.end()) return;
        // Attached and listed before the post, so observers find the controller already in
        // Controllers().
        c->attached_ = true;
        list.push_back(c);
        NotificationCenter::Default().Post(kControllerDidConnectNotification, c.get());
    });
    return c;
}

void GameController::Disconnect() {
    // Holds the controller through the notification, even if the list had the last other
    // reference.
    std::shared_ptr<GameController> self = SharedAs<GameController>();
    MainQueue::Async([self] {
        auto& list = List();
        auto it = std::find(list.begin(), list.end(), self);
        // A second Disconnect finds nothing here and posts nothing.
        if (it == list.end()) return;
        list.erase(it);
        self->attached_ = false;
        NotificationCenter::Default().Post(kControllerDidDisconnectNotification, self.get());
    });
}

void GameController::PressPause() {
    if (paused_) paused_(*this);
}

void GameController::RemoveAllForTests() {
    // Flags are cleared first, while the list still holds the controllers. Blocks already queued
    // are not cancelled: a pending Connect still adds its controller later.
    for (auto& c : List()) c->attached_ = false;
    List().clear();
}

void GameController::ElementChanged(ControllerElement& element) {
    // Handlers may replace themselves or the profiles' handlers; hold the profiles.
    std::shared_ptr<ExtendedGamepad> extended = extended_;
    std::shared_ptr<Gamepad> gamepad = gamepad_;
    // The extended profile hears of a change before the gamepad profile.
    if (extended) extended->Report(element);
    if (gamepad) gamepad->Report(element);
}

void GameController::ObserveFirstAndLast(std::function<void()> firstConnected, std::function<void()> lastDisconnected,
                                         uint64_t* connectToken, uint64_t* disconnectToken) {
    NotificationCenter& centre = NotificationCenter::Default();
    *connectToken = centre.AddObserver(kControllerDidConnectNotification, nullptr, DeliveryQueue::Main,
                                       [firstConnected = std::move(firstConnected)](const Notification&) {
                                           // The count is read when the observer runs. With a
                                           // controller already listed at registration, the next
                                           // arrival makes two and firstConnected stays silent.
                                           if (Controllers().size() == 1) firstConnected();
                                       });
    *disconnectToken = centre.AddObserver(kControllerDidDisconnectNotification, nullptr, DeliveryQueue::Main,
                                          [lastDisconnected = std::move(lastDisconnected)](const Notification&) {
                                              if (Controllers().empty()) lastDisconnected();
                                          });
}

} // namespace zvp
