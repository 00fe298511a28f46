#include "platform/window/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/app/Application.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/uikit/Accelerometer.h"
#include "platform/uikit/View.h"

namespace zvp {

namespace {

// Touch ids of the window's own pointers, away from the small ids of scripted fingers.
constexpr int kMouseFinger = 900;
constexpr int kFirstScreenFinger = 910;
constexpr int kScreenFingers = 64;
// How far an arrow key tips the phone (in g): past the steering's full lock.
constexpr double kTiltKeyG = 0.3;

float AxisValue(int16_t v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// A controller's elements through its richest profile.
template <class F>
void WithPad(GameController& c, F&& f) {
    if (auto ext = c.GetExtendedGamepad())
        f(*ext);
    else if (auto pad = c.GetGamepad())
        f(*pad);
}

void SetDirection(ControllerDirectionPad& d, int which, bool down) {
    float x = d.XAxis(), y = d.YAxis();
    switch (which) {
    case 0: y = down ? 1.0f : (y > 0 ? 0.0f : y); break;  // up
    case 1: y = down ? -1.0f : (y < 0 ? 0.0f : y); break; // down
    case 2: x = down ? -1.0f : (x < 0 ? 0.0f : x); break; // left
    case 3: x = down ? 1.0f : (x > 0 ? 0.0f : x); break;  // right
    default: break;
    }
    d.SetValue(x, y);
}

// SDL's drivers that have no screen behind them ("evdev" is the dummy one with input).
bool IsOffscreenVideoDriver(const char* name) {
    for (const char* none : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(name, none) == 0) return true;
    return false;
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Which display the failure concerns, as the user set it.
std::string NoDisplayHint() {
    std::string set;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (!IsSet(variable)) continue;
        set += (set.empty() ? " (" : ", ") + std::string(variable) + "=" + std::getenv(variable);
    }
    if (set.empty() || set.find("DISPLAY=") == std::string::npos)
        return set + (set.empty() ? "" : ")") + "; neither DISPLAY nor WAYLAND_DISPLAY is set";
    return set + ")";
}

} // namespace

struct DesktopWindow::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    int screenW = 0, screenH = 0;
    uint64_t presented = 0;
    bool mouseDown = false;
    std::map<SDL_FingerID, int> fingers;
    struct Pad {
        SDL_GameController* sdl = nullptr;
        std::shared_ptr<GameController> controller;
    };
    std::map<SDL_JoystickID, Pad> pads;
    std::shared_ptr<GameController> keyboard;
    bool tiltLeft = false, tiltRight = false;
    // Keys pressed in the event pump that connected the keyboard: the game hears of the
    // connection on the main queue after the pump and binds its handlers then, so these
    // reach the controller at the next pump instead of being lost.
    std::vector<std::pair<SDL_Keycode, bool>> keysAfterConnect;

    // Window coordinates to the key window's points.
    Point ToPoints(double x, double y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const double sx = w > 0 ? (screenW / 2.0) / w : 1.0;
        const double sy = h > 0 ? (screenH / 2.0) / h : 1.0;
        return Point{x * sx, y * sy};
    }
    static void Touch(int finger, TouchPhase phase, Point p) {
        if (auto key = Window::KeyWindow()) key->SendTouch(finger, phase, p);
    }
    int FingerSlot(SDL_FingerID id, bool take) {
        auto it = fingers.find(id);
        if (it != fingers.end()) return it->second;
        if (!take) return -1;
        for (int n = 0; n < kScreenFingers; ++n) {
            bool used = false;
            for (auto& [k, v] : fingers) used = used || v == kFirstScreenFinger + n;
            if (!used) return fingers[id] = kFirstScreenFinger + n;
        }
        return -1;
    }
    void Key(SDL_Keycode key, bool down) {
        if (key == SDLK_LEFT || key == SDLK_RIGHT) {
            // The desktop's tilt sensor: left and right tip the phone that way, so the
            // TILT controls steer with them while the pedals are on the mouse. Alone they
            // do not make the keyboard the game's controller (that would take the race's
            // driving from the touch pad); once it is, they are its direction pad too.
            (key == SDLK_LEFT ? tiltLeft : tiltRight) = down;
            const double y = (tiltRight ? kTiltKeyG : 0.0) - (tiltLeft ? kTiltKeyG : 0.0);
            Accelerometer::Shared().Deliver(Acceleration{0.0, y, -1.0});
            if (!keyboard) return;
        }
        if (!keyboard) {
            keyboard = GameController::Connect(GameController::Profile::ExtendedGamepad, "Keyboard");
            keysAfterConnect.emplace_back(key, down);
            return;
        }
        if (!keysAfterConnect.empty()) { // still the pump that connected it: keep the order
            keysAfterConnect.emplace_back(key, down);
            return;
        }
        GameController& k = *keyboard;
        switch (key) {
        case SDLK_SPACE:
        case SDLK_p:
            if (down) k.PressPause();
            return;
        default: break;
        }
        WithPad(k, [&](auto& pad) {
            const float v = down ? 1.0f : 0.0f;
            switch (key) {
            case SDLK_UP: SetDirection(pad.Dpad(), 0, down); break;
            case SDLK_DOWN: SetDirection(pad.Dpad(), 1, down); break;
            case SDLK_LEFT: SetDirection(pad.Dpad(), 2, down); break;
            case SDLK_RIGHT: SetDirection(pad.Dpad(), 3, down); break;
            case SDLK_RETURN: pad.ButtonA().SetValue(v); break;
            case SDLK_ESCAPE:
            case SDLK_BACKSPACE: pad.ButtonB().SetValue(v); break;
            case SDLK_x: pad.ButtonX().SetValue(v); break;
            case SDLK_y: pad.ButtonY().SetValue(v); break;
            // The keyboard counts as a connected controller, which takes the race's driving
            // from the touch pad: without shoulders it could steer but never move the taxi.
            case SDLK_a: pad.RightShoulder().SetValue(v); break;
            case SDLK_z: pad.LeftShoulder().SetValue(v); break;
            default: break;
            }
        });
    }
    void PadButton(SDL_JoystickID id, uint8_t button, bool down) {
        auto it = pads.find(id);
        if (it == pads.end()) return;
        GameController& c = *it->second.controller;
        if (button == SDL_CONTROLLER_BUTTON_START) {
            if (down) c.PressPause();
            return;
        }
        WithPad(c, [&](auto& pad) {
            const float v = down ? 1.0f : 0.0f;
            switch (button) {
            case SDL_CONTROLLER_BUTTON_A: pad.ButtonA().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_B: pad.ButtonB().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_X: pad.ButtonX().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_Y: pad.ButtonY().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: pad.LeftShoulder().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: pad.RightShoulder().SetValue(v); break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: SetDirection(pad.Dpad(), 0, down); break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: SetDirection(pad.Dpad(), 1, down); break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: SetDirection(pad.Dpad(), 2, down); break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: SetDirection(pad.Dpad(), 3, down); break;
            default: break;
            }
        });
    }
    void PadAxis(SDL_JoystickID id, uint8_t axis, int16_t value) {
        auto it = pads.find(id);
        if (it == pads.end()) return;
        auto ext = it->second.controller->GetExtendedGamepad();
        if (!ext) return;
        const float v = AxisValue(value);
        switch (axis) {
        // SDL's stick y grows downwards; the controller's upwards.
        case SDL_CONTROLLER_AXIS_LEFTX: ext->LeftThumbstick().SetValue(v, ext->LeftThumbstick().YAxis()); break;
        case SDL_CONTROLLER_AXIS_LEFTY: ext->LeftThumbstick().SetValue(ext->LeftThumbstick().XAxis(), -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: ext->RightThumbstick().SetValue(v, ext->RightThumbstick().YAxis()); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: ext->RightThumbstick().SetValue(ext->RightThumbstick().XAxis(), -v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: ext->LeftTrigger().SetValue(std::max(0.0f, v)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: ext->RightTrigger().SetValue(std::max(0.0f, v)); break;
        default: break;
        }
    }
    void PadAdded(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* sdl = SDL_GameControllerOpen(deviceIndex);
        if (sdl == nullptr) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl));
        if (pads.count(id) != 0) {
            SDL_GameControllerClose(sdl);
            return;
        }
        const char* name = SDL_GameControllerName(sdl);
        pads[id] =
            Pad{sdl, GameController::Connect(GameController::Profile::ExtendedGamepad, name ? name : "Controller")};
    }
    void PadRemoved(SDL_JoystickID id) {
        auto it = pads.find(id);
        if (it == pads.end()) return;
        it->second.controller->Disconnect();
        SDL_GameControllerClose(it->second.sdl);
        pads.erase(it);
    }
};

DesktopWindow::DesktopWindow(std::unique_ptr<State> state) : s_(std::move(state)) {}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const Options& options, std::string* error) {
    // The window's surface must not be made by a GL renderer of SDL's: that loads a second
    // GL stack beside the game's EGL one and takes its context away.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Without a desktop SDL would probe every driver (the Wayland library complaining on
    // stderr on the way) and end on one that draws into memory. A driver named by the user
    // (a console's kmsdrm, say) is still tried.
    if (!IsSet("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (IsSet("DISPLAY")) drivers = "x11";
        if (IsSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            if (error) *error = "no display to open the window on" + NoDisplayHint();
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
        if (error) *error = std::string("no window: ") + SDL_GetError() + NoDisplayHint();
        return nullptr;
    }
    // With no display SDL falls back to a driver that draws into memory: the window would
    // "open", show nothing and leave the player looking at no game at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || IsOffscreenVideoDriver(driver)) {
        if (error)
            *error = std::string("no display to open the window on: SDL's video driver '") +
                     (driver ? driver : "none") + "' shows nothing" + NoDisplayHint();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->screenW = std::max(2, options.screenWidth);
    s->screenH = std::max(2, options.screenHeight);
    s->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 s->screenW / 2, s->screenH / 2, SDL_WINDOW_RESIZABLE);
    // The game draws through its own GL context; the window only copies finished frames,
    // so it keeps to SDL's software renderer and never touches the game's context.
    if (s->window != nullptr) s->renderer = SDL_CreateRenderer(s->window, -1, SDL_RENDERER_SOFTWARE);
    if (s->window == nullptr || s->renderer == nullptr) {
        if (error) *error = std::string("no window: ") + SDL_GetError();
        if (s->window != nullptr) SDL_DestroyWindow(s->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
        return nullptr;
    }
    // Touch-screen fingers arrive as fingers; the mouse events SDL makes of them are not
    // wanted twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(s)));
}

DesktopWindow::~DesktopWindow() {
    for (auto& [id, pad] : s_->pads) SDL_GameControllerClose(pad.sdl);
    if (s_->texture != nullptr) SDL_DestroyTexture(s_->texture);
    SDL_DestroyRenderer(s_->renderer);
    SDL_DestroyWindow(s_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

void DesktopWindow::PumpEvents() {
    State& s = *s_;
    if (!s.keysAfterConnect.empty()) {
        std::vector<std::pair<SDL_Keycode, bool>> keys;
        keys.swap(s.keysAfterConnect);
        for (const auto& [key, down] : keys) s.Key(key, down);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            if (Application* app = Application::Shared()) app->Quit(0);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (Application* app = Application::Shared()) app->Quit(0);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (Application* app = Application::Shared()) app->ResignActive();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (Application* app = Application::Shared()) app->BecomeActive();
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The desktop window only shows the phone's screen, scaled to fit: the screen
                // keeps its points (the game fixes its pixels at launch), and its content is
                // laid out again, so the GL view rebuilds its framebuffer from its layer.
                if (auto key = Window::KeyWindow()) key->Resize(key->Bounds().size);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.mouseDown) break;
            s.mouseDown = true;
            State::Touch(kMouseFinger, TouchPhase::Began, s.ToPoints(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
            State::Touch(kMouseFinger, TouchPhase::Moved, s.ToPoints(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !s.mouseDown) break;
            s.mouseDown = false;
            State::Touch(kMouseFinger, TouchPhase::Ended, s.ToPoints(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int finger = s.FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) break;
            int w = 0, h = 0;
            SDL_GetWindowSize(s.window, &w, &h);
            const Point p = s.ToPoints(e.tfinger.x * w, e.tfinger.y * h);
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            if (e.type == SDL_FINGERUP) s.fingers.erase(e.tfinger.fingerId);
            State::Touch(finger, phase, p);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat == 0) s.Key(e.key.keysym.sym, e.type == SDL_KEYDOWN);
            break;
        case SDL_CONTROLLERDEVICEADDED: s.PadAdded(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: s.PadRemoved(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            s.PadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: s.PadAxis(e.caxis.which, e.caxis.axis, e.caxis.value); break;
        default: break;
        }
    }
}

void DesktopWindow::Present(const RgbaImage& frame) {
    State& s = *s_;
    if (!frame.Valid()) return;
    if (s.texture == nullptr || s.textureW != frame.width || s.textureH != frame.height) {
        if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                      frame.height);
        s.textureW = frame.width;
        s.textureH = frame.height;
        if (s.texture == nullptr) return;
    }
    SDL_UpdateTexture(s.texture, nullptr, frame.pixels.data(), frame.width * 4);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
    ++s.presented;
}

RgbaImage DesktopWindow::Shown() const {
    RgbaImage image;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(s_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    if (SDL_RenderReadPixels(s_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), w * 4) != 0)
        return RgbaImage{};
    return image;
}

uint64_t DesktopWindow::PresentedCount() const { return s_->presented; }

int DesktopWindow::Width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(s_->window, &w, &h);
    return w;
}

int DesktopWindow::Height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(s_->window, &w, &h);
    return h;
}

uint32_t DesktopWindow::WindowId() const { return SDL_GetWindowID(s_->window); }

} // namespace zvp
