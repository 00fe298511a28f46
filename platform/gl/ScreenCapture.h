#pragma once
// What was last put on screen. Presenting a drawable-backed renderbuffer reads its pixels
// back when a capture is asked for (screenshots, tests), which waits for the frame to be
// drawn; with the mode off presenting only hands the frame to the driver.
#include <cstdint>

#include "platform/image/RgbaImage.h"

namespace zvp {

class ScreenCapture {
public:
    enum class Mode {
        Off,          // presents read nothing back
        NextPresent,  // the next present reads back, then the mode returns to Off
        EveryPresent, // every present reads back (the host's screenshot of the last frame)
    };

    static void SetMode(Mode mode);
    static Mode GetMode();

    // The last frame read back, top row first; empty when none was.
    static RgbaImage LastFrame();
    static bool HasFrame();
    static uint64_t CapturedCount();

    // Forgets the last frame and sets the mode to Off (tests).
    static void Reset();

    // Used by the context's present: whether to read back, and the frame read back.
    static bool Wanted();
    static void Store(RgbaImage&& frame);
};

} // namespace zvp
