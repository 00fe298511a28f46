#pragma once
// The phone's screen on the desktop (SDL2): a window that shows each presented frame and
// turns what happens to it into the platform's input: mouse buttons and touch-screen
// fingers become touches on the key window, SDL game controllers become controllers of the
// game-controller stand-in, the keyboard is one more controller (arrows the directional
// pad, Return A, Escape or Backspace B, X and Y, Space or P the pause button), focus is the
// application's active state and closing the window ends the run. Headless runs never make
// one. Main thread only.
//
// The window opens at the screen's pixel size, or the largest size of the screen's aspect
// that fits the desktop; it can be resized, and shows the whole screen at the largest size
// that fits it, aspect kept, with black bars beside or above and below. As the screen output
// of the GL contexts it takes every presented frame straight into its own window surface
// (shared with the X server where there is one); a frame of the picture's size is one read,
// another size one read and a filtered scaling.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gl/ScreenOutput.h"
#include "platform/image/RgbaImage.h"

namespace zvp {

class DesktopWindow : public ScreenOutput {
public:
    struct Options {
        std::string title = "Zipvane";
        // The screen in pixels (twice the phone's points).
        int screenWidth = 1334;
        int screenHeight = 750;
    };
    // Where the screen's picture lies in the window, in window coordinates.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The picture's place in a window of this size: the largest of the screen's aspect
    // that fits, centred.
    static Area Letterbox(int screenWidth, int screenHeight, int windowWidth, int windowHeight);
    // The window's size at opening on a desktop of this usable size (0: unknown).
    static void OpeningSize(int screenWidth, int screenHeight, int desktopWidth, int desktopHeight, int* width,
                            int* height);

    // Null with the reason when no window can be opened: no display (neither DISPLAY nor
    // WAYLAND_DISPLAY set, unless SDL_VIDEODRIVER names a driver), an unreachable one, or a
    // video driver that draws off-screen ("offscreen", "dummy", "evdev"), which would show
    // nothing.
    static std::unique_ptr<DesktopWindow> Open(const Options& options, std::string* error);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Takes every waiting event of the window, the mouse, the keyboard and the controllers.
    void PumpEvents();
    // Shows a frame (top row first).
    void Present(const RgbaImage& frame);
    // Shows a presented GL frame (ScreenOutput: set the window as the screen output and every
    // present of the screen's drawable comes here).
    void ShowFrame(const PresentedFrame& frame) override;

    // What the window shows now (its own surface), and how many frames it was given.
    RgbaImage Shown() const;
    uint64_t PresentedCount() const;
    // The window's size in its own coordinates.
    int Width() const;
    int Height() const;
    Area Picture() const;
    uint32_t WindowId() const;

private:
    struct State;
    explicit DesktopWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace zvp
