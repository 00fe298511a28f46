#pragma once
// The phone's screen on the desktop (SDL2): a window that shows each presented frame and
// turns what happens to it into the platform's input: mouse buttons and touch-screen
// fingers become touches on the key window, SDL game controllers become controllers of the
// game-controller stand-in, the keyboard is one more controller (arrows the directional
// pad, Return A, Escape or Backspace B, X and Y, Space or P the pause button), focus is the
// application's active state and closing the window ends the run. Headless runs never make
// one. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image/RgbaImage.h"

namespace zvp {

class DesktopWindow {
public:
    struct Options {
        std::string title = "Zipvane";
        // The screen in pixels; the window opens at half that (the phone's points).
        int screenWidth = 1334;
        int screenHeight = 750;
    };

    // Null with the reason when no window can be opened: no display (neither DISPLAY nor
    // WAYLAND_DISPLAY set, unless SDL_VIDEODRIVER names a driver), an unreachable one, or a
    // video driver that draws off-screen ("offscreen", "dummy", "evdev"), which would show
    // nothing.
    static std::unique_ptr<DesktopWindow> Open(const Options& options, std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Takes every waiting event of the window, the mouse, the keyboard and the controllers.
    void PumpEvents();
    // Shows a frame (top row first).
    void Present(const RgbaImage& frame);

    // What the window shows now (its own read-back), and how many frames it was given.
    RgbaImage Shown() const;
    uint64_t PresentedCount() const;
    // The window's size in its own coordinates.
    int Width() const;
    int Height() const;
    uint32_t WindowId() const;

private:
    struct State;
    explicit DesktopWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace zvp
