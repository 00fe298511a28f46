/*
 * Turns a text script into input events and plays them, frame by frame, into the platform's
 * window, controllers, accelerometer and application. Load reads a file and hands it to Parse;
 * Parse and Add both go through ParseLines, which validates each event with Check, so RunFrame can
 * index words and numbers without testing them again. Events stay sorted by frame, which
 * RunFrame's search depends on. The scripted controller and keyboard live in a shared Devices
 * object and appear when an event first asks for them. RunFrame plays only events whose frame
 * equals its argument, so a frame number the caller skips loses its events.
 */
#include "game/app/host/ScriptedInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/Accelerometer.h"
#include "platform/uikit/View.h"

namespace zv::host {
namespace {

// A script is a short text; anything larger is not one.
constexpr std::streamoff kMaxScriptBytes = 4 << 20;
constexpr uint64_t kMaxFrame = 1000000000ull;
constexpr double kMaxPixel = 1 << 20;
constexpr long kMaxFinger = 1000;

// Accepts digits only, so a sign or a decimal point is refused. The ten-character limit keeps the
// sum below 10^10, far from overflowing 64 bits, before the range test: "1000000000" passes,
// "1000000001" is too large, and an eleven-character number fails even if it is mostly leading
// zeros.
bool ParseFrame(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > kMaxFrame) return false;
    *out = v;
    return true;
}

// The whole word must be a number within lo to hi, both included: "12px" fails because strtod
// stops at the "p". errno is cleared first since strtod sets it only on an error. The isfinite
// test is needed for NaN, which would pass both range comparisons because each is false for it.
bool ParseNumber(const std::string& s, double lo, double hi, double* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool OneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Checks one event's arguments; the reason on failure.
std::string Check(ScriptEvent& e) {
    // The event is taken by non-const reference because checking also stores the parsed values in
    // e.numbers: finger, X, Y for a touch, X, Y for a stick, and X, Y, Z for a tilt. RunFrame
    // reads them from the same places.
    const auto& w = e.words;
    auto count = [&](size_t n) { return w.size() == n; };
    if (e.command == "touch") {
        if (!count(4) || !OneOf(w[0], {"down", "move", "up"})) return "expected 'touch down|move|up FINGER X Y'";
        // The finger is parsed as a double, so "2" and "2.0" both pass while "1.5" differs from
        // its floor and is refused.
        if (!ParseNumber(w[1], 0, kMaxFinger, &e.numbers[0]) || e.numbers[0] != std::floor(e.numbers[0]))
            return "finger must be a whole number from 0 to " + std::to_string(kMaxFinger);
        if (!ParseNumber(w[2], -kMaxPixel, kMaxPixel, &e.numbers[1]) ||
            !ParseNumber(w[3], -kMaxPixel, kMaxPixel, &e.numbers[2]))
            return "X and Y must be pixel positions";
        return "";
    }
    if (e.command == "controller") {
        if (w.size() == 1 && w[0] == "disconnect") return "";
        if (!w.empty() && w[0] == "connect" &&
            (w.size() == 1 || (w.size() == 2 && OneOf(w[1], {"gamepad", "extended"}))))
            return "";
        return "expected 'controller connect [gamepad|extended]' or 'controller disconnect'";
    }
    if (e.command == "button") {
        if (!count(2) || !OneOf(w[0], {"a", "b", "x", "y", "l1", "r1", "l2", "r2", "up", "down", "left", "right"}) ||
            !OneOf(w[1], {"down", "up"}))
            return "expected 'button a|b|x|y|l1|r1|l2|r2|up|down|left|right down|up'";
        return "";
    }
    if (e.command == "pause") return count(0) ? "" : "'pause' takes no arguments";
    if (e.command == "stick") {
        if (!count(3) || !OneOf(w[0], {"left", "right"}) || !ParseNumber(w[1], -1, 1, &e.numbers[0]) ||
            !ParseNumber(w[2], -1, 1, &e.numbers[1]))
            return "expected 'stick left|right X Y' with X and Y from -1 to 1";
        return "";
    }
    if (e.command == "key") {
        if (!count(2) ||
            !OneOf(w[0], {"up", "down", "left", "right", "return", "escape", "x", "y", "a", "z", "space"}) ||
            !OneOf(w[1], {"down", "up"}))
            return "expected 'key up|down|left|right|return|escape|x|y|a|z|space down|up'";
        return "";
    }
    if (e.command == "app") {
        if (!count(1) || !OneOf(w[0], {"resign", "background", "foreground", "active", "quit"}))
            return "expected 'app resign|background|foreground|active|quit'";
        return "";
    }
    if (e.command == "tilt") {
        if (!count(3) || !ParseNumber(w[0], -16, 16, &e.numbers[0]) || !ParseNumber(w[1], -16, 16, &e.numbers[1]) ||
            !ParseNumber(w[2], -16, 16, &e.numbers[2]))
            return "expected 'tilt X Y Z' with each value from -16 to 16";
        return "";
    }
    return "unknown command '" + e.command + "'";
}

} // namespace

// The scripted devices: one controller and the keyboard, each a game controller of the
// stand-in. Element changes go through the profile the controller has.
struct InputScript::Devices {
    std::shared_ptr<zvp::GameController> controller;
    std::shared_ptr<zvp::GameController> keyboard;
    // Keys of the frame that connected the keyboard: the game binds a new controller's
    // handlers when the main queue tells it of the connection, after this frame's input,
    // so they reach the controller on the next frame instead of being lost (as the window's
    // keys do).
    std::vector<std::vector<std::string>> keysAfterConnect;
};

namespace {

// The elements of a controller, reached through its profile.
void PressElement(zvp::GameController& c, const std::string& name, bool down) {
    // A generic lambda, instantiated once for each profile type, so both share one mapping from
    // names to elements.
    auto apply = [&](auto& pad) {
        if (name == "up" || name == "down" || name == "left" || name == "right") {
            zvp::ControllerDirectionPad& d = pad.Dpad();
            float x = d.XAxis(), y = d.YAxis();
            // A release clears the axis only if it still points that way. With up held (y = 1),
            // pressing down makes y = -1; releasing up then leaves -1, and releasing down returns
            // it to 0. The other axis keeps its value, so up and right together give (1, 1).
            if (name == "up") y = down ? 1.0f : (y > 0 ? 0.0f : y);
            if (name == "down") y = down ? -1.0f : (y < 0 ? 0.0f : y);
            if (name == "left") x = down ? -1.0f : (x < 0 ? 0.0f : x);
            if (name == "right") x = down ? 1.0f : (x > 0 ? 0.0f : x);
            d.SetValue(x, y);
            return;
        }
        const float v = down ? 1.0f : 0.0f;
        if (name == "a" || name == "return") pad.ButtonA().SetValue(v);
        if (name == "b" || name == "escape") pad.ButtonB().SetValue(v);
        if (name == "x") pad.ButtonX().SetValue(v);
        if (name == "y") pad.ButtonY().SetValue(v);
        if (name == "l1") pad.LeftShoulder().SetValue(v);
        if (name == "r1") pad.RightShoulder().SetValue(v);
        // Compiled only for a profile type that has triggers; on the other, "l2" and "r2" change
        // nothing.
        if constexpr (requires { pad.LeftTrigger(); }) {
            if (name == "l2") pad.LeftTrigger().SetValue(v);
            if (name == "r2") pad.RightTrigger().SetValue(v);
        }
    };
    if (auto ext = c.GetExtendedGamepad())
        apply(*ext);
    else if (auto pad = c.GetGamepad())
        apply(*pad);
}

// A key of the keyboard controller: the window's keys, where A and Z are the shoulders
// (drive, brake), Return is A, Escape is B and Space is pause.
void PressKey(zvp::GameController& keyboard, const std::vector<std::string>& w) {
    // Pause is a single press without a held state, so the release of space is accepted and does
    // nothing.
    if (w[0] == "space") {
        if (w[1] == "down") keyboard.PressPause();
        return;
    }
    // The key names must be translated before PressElement, where "a" means button A. Key "a"
    // therefore becomes "r1", while "return" and "escape" pass through and are matched there.
    const std::string element = w[0] == "a" ? "r1" : w[0] == "z" ? "l1" : w[0];
    PressElement(keyboard, element, w[1] == "down");
}

} // namespace

bool InputScript::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure, which the negative test catches. Both tests come before the
    // buffer of that size is allocated.
    if (size < 0 || size > kMaxScriptBytes) {
        *error = path + ": not a script (larger than 4 MiB or unreadable)";
        return false;
    }
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // A read that delivers fewer bytes than the measured size sets the stream's fail state, so a
    // file cut short meanwhile is refused rather than parsed in part.
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    return Parse(text, path, error);
}

// Collects into a local list and assigns *out only at the end, so one bad line rejects the whole
// text and leaves the caller's list as it was.
bool InputScript::ParseLines(const std::string& text, const std::string& name, std::vector<ScriptEvent>* out,
                             std::string* error) const {
    std::vector<ScriptEvent> events;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline removes only the "\n"; the "\r" of a Windows line ending would otherwise be
        // refused as a control character below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& why) {
            *error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        for (char c : line) {
            // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
            // negative and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail("control character in the line");
        }
        std::istringstream words(line);
        std::string first;
        // Blank and comment lines are skipped after being counted, so messages give the line
        // number an editor shows. A "#" starts a comment only as the line's first word character;
        // in "10 pause # wait" it becomes an argument and the line is refused.
        if (!(words >> first) || first[0] == '#') continue;
        ScriptEvent e;
        e.line = number;
        if (!ParseFrame(first, &e.frame))
            return fail("'" + first + "' is not a frame number (0 to " + std::to_string(kMaxFrame) + ")");
        if (!(words >> e.command)) return fail("a frame number needs a command");
        // "30 touch down 1 667 375" becomes frame 30, command "touch" and the four words "down",
        // "1", "667", "375".
        for (std::string w; words >> w;) e.words.push_back(w);
        const std::string why = Check(e);
        if (!why.empty()) return fail(why);
        events.push_back(std::move(e));
    }
    // By frame, keeping the file's order within a frame, so a frame's events are found
    // without walking the whole script.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    *out = std::move(events);
    return true;
}

// Replaces the current events and starts with no scripted device. When the text is refused, both
// the events and the devices stay as they were.
bool InputScript::Parse(const std::string& text, const std::string& name, std::string* error) {
    std::vector<ScriptEvent> events;
    if (!ParseLines(text, name, &events, error)) return false;
    events_ = std::move(events);
    devices_ = std::make_shared<Devices>();
    return true;
}

// Joins more events to those already held and keeps the devices as they are. Both halves are
// sorted, as inplace_merge requires, and the merge is stable: frames 5, 20 joined by 5, 10 give
// the old 5, the new 5, 10, 20.
bool InputScript::Add(const std::string& text, const std::string& name, std::string* error) {
    std::vector<ScriptEvent> events;
    if (!ParseLines(text, name, &events, error)) return false;
    const size_t before = events_.size();
    events_.insert(events_.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    std::inplace_merge(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(before), events_.end(),
                       [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

// Detaches both devices but keeps the events, so a later connect or key event attaches a new one.
// The waiting keys must go too: RunFrame dereferences the keyboard for each of them, and it is
// null after this.
void InputScript::DisconnectDevices() {
    if (!devices_) return;
    for (std::shared_ptr<zvp::GameController>* c : {&devices_->controller, &devices_->keyboard}) {
        if (*c) (*c)->Disconnect();
        c->reset();
    }
    devices_->keysAfterConnect.clear();
}

void InputScript::RunFrame(uint64_t frame) {
    if (!devices_) devices_ = std::make_shared<Devices>();
    Devices& d = *devices_;
    // Keys held back by the previous call go first, ahead of this frame's events, so a press still
    // precedes a release scripted for this frame. A non-empty list implies that the keyboard is
    // connected.
    for (const std::vector<std::string>& w : d.keysAfterConnect) PressKey(*d.keyboard, w);
    d.keysAfterConnect.clear();
    const auto first = std::lower_bound(events_.begin(), events_.end(), frame,
                                        [](const ScriptEvent& e, uint64_t f) { return e.frame < f; });
    for (size_t i = static_cast<size_t>(first - events_.begin()); i < events_.size() && events_[i].frame == frame;
         ++i) {
        const ScriptEvent& e = events_[i];
        const auto& w = e.words;
        if (e.command == "touch") {
            std::shared_ptr<zvp::Window> window = zvp::Window::KeyWindow();
            if (!window) continue;
            // Scripts give pixels and the window takes points: at scale 2, X 667 becomes 333.5. A
            // scale of zero or less counts as 1, which avoids dividing by zero.
            const double scale = zvp::Device::Scale() > 0 ? zvp::Device::Scale() : 1.0;
            const zvp::TouchPhase phase = w[0] == "down"   ? zvp::TouchPhase::Began
                                          : w[0] == "move" ? zvp::TouchPhase::Moved
                                                           : zvp::TouchPhase::Ended;
            window->SendTouch(static_cast<int>(e.numbers[0]), phase,
                              zvp::Point{e.numbers[1] / scale, e.numbers[2] / scale});
        } else if (e.command == "controller") {
            if (w[0] == "connect") {
                // A connect while a controller is attached is ignored, even with another profile;
                // changing the profile takes a disconnect first. Without a profile word the
                // controller is extended.
                if (d.controller) continue;
                const bool gamepad = w.size() == 2 && w[1] == "gamepad";
                d.controller = zvp::GameController::Connect(
                    gamepad ? zvp::GameController::Profile::Gamepad : zvp::GameController::Profile::ExtendedGamepad,
                    "Scripted controller");
            } else if (d.controller) {
                d.controller->Disconnect();
                d.controller.reset();
            }
        } else if (e.command == "button") {
            if (d.controller) PressElement(*d.controller, w[0], w[1] == "down");
        } else if (e.command == "pause") {
            if (d.controller) d.controller->PressPause();
        } else if (e.command == "stick") {
            if (!d.controller) continue;
            // Only the extended profile has thumbsticks here, so a stick event for a "gamepad"
            // controller does nothing. X and Y are set together in one call.
            if (auto ext = d.controller->GetExtendedGamepad()) {
                zvp::ControllerDirectionPad& stick = w[0] == "left" ? ext->LeftThumbstick() : ext->RightThumbstick();
                stick.SetValue(static_cast<float>(e.numbers[0]), static_cast<float>(e.numbers[1]));
            }
        } else if (e.command == "key") {
            // The first key event connects the keyboard and waits. With "x down" and "x up" both
            // on that frame, the second finds the list non-empty and queues behind the first, so
            // the next RunFrame call plays them in order.
            if (!d.keyboard) {
                d.keyboard = zvp::GameController::Connect(zvp::GameController::Profile::ExtendedGamepad, "Keyboard");
                d.keysAfterConnect.push_back(w);
            } else if (!d.keysAfterConnect.empty()) { // the frame that connected it: keep the order
                d.keysAfterConnect.push_back(w);
            } else {
                PressKey(*d.keyboard, w);
            }
        } else if (e.command == "app") {
            zvp::Application* app = zvp::Application::Shared();
            if (app == nullptr) continue;
            // Each word makes just one application call and no implied steps, so a script that
            // wants to resign before entering the background has to list both events in that
            // order.
            if (w[0] == "resign") app->ResignActive();
            if (w[0] == "background") app->EnterBackground();
            if (w[0] == "foreground") app->EnterForeground();
            if (w[0] == "active") app->BecomeActive();
            if (w[0] == "quit") app->Quit(0);
        } else if (e.command == "tilt") {
            zvp::Accelerometer::Shared().Deliver(zvp::Acceleration{e.numbers[0], e.numbers[1], e.numbers[2]});
        }
    }
}

} // namespace zv::host
