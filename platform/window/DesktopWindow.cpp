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

// The byte order of a 32-bit surface format, when it is one a GL read can fill.
bool OrderOf(uint32_t format, PixelOrder* order) {
    switch (format) {
    case SDL_PIXELFORMAT_XRGB8888:
    case SDL_PIXELFORMAT_ARGB8888: *order = PixelOrder::BGRA; return true;
    case SDL_PIXELFORMAT_XBGR8888:
    case SDL_PIXELFORMAT_ABGR8888: *order = PixelOrder::RGBA; return true;
    default: return false;
    }
}

} // namespace

DesktopWindow::Area DesktopWindow::Letterbox(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    Area a;
    if (screenWidth <= 0 || screenHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return a;
    // Whichever side fills the window, the other follows the screen's aspect, rounded.
    if (int64_t(windowWidth) * screenHeight <= int64_t(windowHeight) * screenWidth) {
        a.width = windowWidth;
        a.height = int((int64_t(windowWidth) * screenHeight * 2 + screenWidth) / (int64_t(screenWidth) * 2));
    } else {
        a.height = windowHeight;
        a.width = int((int64_t(windowHeight) * screenWidth * 2 + screenHeight) / (int64_t(screenHeight) * 2));
    }
    a.width = std::clamp(a.width, 1, windowWidth);
    a.height = std::clamp(a.height, 1, windowHeight);
    a.x = (windowWidth - a.width) / 2;
    a.y = (windowHeight - a.height) / 2;
    return a;
}

void DesktopWindow::OpeningSize(int screenWidth, int screenHeight, int desktopWidth, int desktopHeight, int* width,
                                int* height) {
    *width = screenWidth;
    *height = screenHeight;
    if (desktopWidth <= 0 || desktopHeight <= 0 || (screenWidth <= desktopWidth && screenHeight <= desktopHeight))
        return;
    const Area a = Letterbox(screenWidth, screenHeight, desktopWidth, desktopHeight);
    *width = a.width;
    *height = a.height;
}

struct DesktopWindow::State {
    SDL_Window* window = nullptr;
    // The window's surface (memory the X server shares where it can), valid until a resize.
    SDL_Surface* surface = nullptr;
    int surfaceW = 0, surfaceH = 0;
    // A frame of another size than the picture is read here first, then scaled.
    SDL_Surface* staging = nullptr;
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

    Area Picture() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return Letterbox(screenW, screenH, w, h);
    }
    // Window coordinates to the key window's points, held to the picture's edges; false when
    // the point lies in a bar beside the picture.
    bool ToPoints(double x, double y, Point* p) const {
        const Area a = Picture();
        if (a.width <= 0 || a.height <= 0) return false;
        const double px = (x - a.x) / a.width, py = (y - a.y) / a.height;
        *p = Point{std::clamp(px, 0.0, 1.0) * (screenW / 2.0), std::clamp(py, 0.0, 1.0) * (screenH / 2.0)};
        return px >= 0.0 && px <= 1.0 && py >= 0.0 && py <= 1.0;
    }
    // The window's surface, made again after a resize with its bars black.
    SDL_Surface* Surface() {
        SDL_Surface* now = SDL_GetWindowSurface(window);
        if (now == nullptr) return nullptr;
        if (now != surface || now->w != surfaceW || now->h != surfaceH) {
            surface = now;
            surfaceW = now->w;
            surfaceH = now->h;
            SDL_FillRect(now, nullptr, SDL_MapRGB(now->format, 0, 0, 0));
        }
        return now;
    }
    // A surface for frames of this size in the window surface's format (or one GL can fill).
    SDL_Surface* Staging(int w, int h, uint32_t format) {
        PixelOrder order;
        if (!OrderOf(format, &order)) format = SDL_PIXELFORMAT_ABGR8888;
        if (staging != nullptr && staging->w == w && staging->h == h && staging->format->format == format)
            return staging;
        if (staging != nullptr) SDL_FreeSurface(staging);
        staging = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        return staging;
    }
    // Puts a staged frame into the surface's picture area.
    void Scale(SDL_Surface* from, SDL_Surface* to, const Area& a) {
        SDL_Rect dst{a.x, a.y, a.width, a.height};
        if (from->w == a.width && from->h == a.height) {
            SDL_BlitSurface(from, nullptr, to, &dst);
        } else if (from->format->format != to->format->format || SDL_SoftStretchLinear(from, nullptr, to, &dst) != 0) {
            SDL_BlitScaled(from, nullptr, to, &dst);
        }
    }
    void Show() {
        SDL_UpdateWindowSurface(window);
        ++presented;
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
    SDL_Rect desktop{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) desktop = SDL_Rect{0, 0, 0, 0};
    int w = 0, h = 0;
    OpeningSize(s->screenW, s->screenH, desktop.w, desktop.h, &w, &h);
    s->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                 SDL_WINDOW_RESIZABLE);
    // The game draws through its own GL context; the window takes finished frames into its
    // surface (SDL's own memory, never a GL renderer) and never touches the game's context.
    if (s->window == nullptr || SDL_GetWindowSurface(s->window) == nullptr) {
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
    if (ScreenOutput::Get() == this) ScreenOutput::Set(nullptr);
    for (auto& [id, pad] : s_->pads) SDL_GameControllerClose(pad.sdl);
    if (s_->staging != nullptr) SDL_FreeSurface(s_->staging);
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
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // The surface still holds the last frame: the X server is only shown it again.
                if (s.surface != nullptr && SDL_GetWindowSurface(s.window) == s.surface)
                    SDL_UpdateWindowSurface(s.window);
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The desktop window only shows the phone's screen, scaled to fit: the screen
                // keeps its points (the game fixes its pixels at launch), and its content is
                // laid out again, so the GL view rebuilds its framebuffer from its layer.
                if (auto key = Window::KeyWindow()) key->Resize(key->Bounds().size);
            }
            break;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.mouseDown) break;
            // A press on a bar beside the picture is not on the phone's screen.
            Point p;
            if (!s.ToPoints(e.button.x, e.button.y, &p)) break;
            s.mouseDown = true;
            State::Touch(kMouseFinger, TouchPhase::Began, p);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
            Point p;
            s.ToPoints(e.motion.x, e.motion.y, &p);
            State::Touch(kMouseFinger, TouchPhase::Moved, p);
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !s.mouseDown) break;
            s.mouseDown = false;
            Point p;
            s.ToPoints(e.button.x, e.button.y, &p);
            State::Touch(kMouseFinger, TouchPhase::Ended, p);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            SDL_GetWindowSize(s.window, &w, &h);
            Point p;
            const bool onScreen = s.ToPoints(e.tfinger.x * w, e.tfinger.y * h, &p);
            if (e.type == SDL_FINGERDOWN && !onScreen) break;
            const int finger = s.FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) break;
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
    SDL_Surface* surface = s.Surface();
    SDL_Surface* staging = surface ? s.Staging(frame.width, frame.height, surface->format->format) : nullptr;
    if (staging == nullptr) return;
    SDL_ConvertPixels(frame.width, frame.height, SDL_PIXELFORMAT_ABGR8888, frame.pixels.data(), frame.width * 4,
                      staging->format->format, staging->pixels, staging->pitch);
    s.Scale(staging, surface, Letterbox(s.screenW, s.screenH, surface->w, surface->h));
    s.Show();
}

void DesktopWindow::ShowFrame(const PresentedFrame& frame) {
    State& s = *s_;
    SDL_Surface* surface = s.Surface();
    if (surface == nullptr || frame.Width() <= 0 || frame.Height() <= 0) return;
    const Area a = Letterbox(s.screenW, s.screenH, surface->w, surface->h);
    PixelOrder order;
    if (a.width == frame.Width() && a.height == frame.Height() && OrderOf(surface->format->format, &order) &&
        !SDL_MUSTLOCK(surface)) {
        // The picture's size: read straight into the window's memory.
        auto* at = static_cast<uint8_t*>(surface->pixels) + size_t(a.y) * size_t(surface->pitch) + size_t(a.x) * 4u;
        if (!frame.ReadInto(at, surface->pitch, order)) return;
    } else {
        SDL_Surface* staging = s.Staging(frame.Width(), frame.Height(), surface->format->format);
        if (staging == nullptr || !OrderOf(staging->format->format, &order) ||
            !frame.ReadInto(static_cast<uint8_t*>(staging->pixels), staging->pitch, order))
            return;
        s.Scale(staging, surface, a);
    }
    s.Show();
}

RgbaImage DesktopWindow::Shown() const {
    RgbaImage image;
    SDL_Surface* surface = s_->surface;
    if (surface == nullptr || SDL_GetWindowSurface(s_->window) != surface) return image;
    image.width = surface->w;
    image.height = surface->h;
    image.pixels.resize(size_t(surface->w) * size_t(surface->h) * 4u);
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ABGR8888, image.pixels.data(), surface->w * 4) != 0)
        return RgbaImage{};
    // The window shows no alpha: what is on screen is opaque.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0xFF;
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

DesktopWindow::Area DesktopWindow::Picture() const { return s_->Picture(); }

uint32_t DesktopWindow::WindowId() const { return SDL_GetWindowID(s_->window); }

} // namespace zvp
