/*
 * Derives a frame rate from the frames counted and the time passed since the last measurement.
 */
#include "game/engine/base/FrameCounter.h"

namespace Quelm::Base {

FrameCounter::FrameCounter() { Reset(); }

void FrameCounter::Reset() {
    frameCount_ = 0;
    frameRate_ = 0.0;
    lastCount_ = 0;
    lastTime_ = 0.0;
}

int FrameCounter::Update() {
    const double now = GetTime();
    const double elapsed = now - lastTime_;
    if (!(elapsed > window_)) return 0;
    const uint32_t frames = static_cast<uint32_t>(frameCount_ - lastCount_);
    // For example, 30 frames in 1200 ms give 1000 / 1200 * 30 = 25 frames per second.
    frameRate_ = (1000.0 / elapsed) * frames;
    lastTime_ = now;
    lastCount_ = frameCount_;
    return 1;
}

} // namespace Quelm::Base
