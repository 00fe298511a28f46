#pragma once
// A screen that presented frames go to as they are presented (the desktop window): the
// context hands it each frame of a drawable-backed renderbuffer, and the screen has the
// pixels read straight into memory of its own, in its own layout, so a frame costs one read
// and no allocation. Screen captures are apart (ScreenCapture) and unaffected.
#include <cstdint>

namespace zvp {

// What the screen's memory holds per pixel, as bytes in memory order.
enum class PixelOrder { RGBA, BGRA };

// The frame being presented, readable during ScreenOutput::ShowFrame only.
class PresentedFrame {
public:
    virtual ~PresentedFrame() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Reads the whole frame into memory: rows top first, `pitch` bytes apart (at least
    // Width() * 4), 4 bytes a pixel. The fourth byte is undefined. False when GL refuses.
    virtual bool ReadInto(uint8_t* pixels, int pitch, PixelOrder order) const = 0;
};

class ScreenOutput {
public:
    virtual ~ScreenOutput() = default;
    // Called on the presenting thread with the presenting context current.
    virtual void ShowFrame(const PresentedFrame& frame) = 0;

    // The one screen of the process (null: none, the default). The caller keeps it alive
    // while it is set.
    static void Set(ScreenOutput* output);
    static ScreenOutput* Get();
};

} // namespace zvp
