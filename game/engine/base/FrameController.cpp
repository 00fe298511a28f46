#include "game/engine/base/FrameController.h"

#include <cmath>

namespace Quelm::Base {

FrameController::FrameController(double startMs) : startTime_(startMs) {}

void FrameController::Reset(double nowMs) {
    frames_ = 0;
    startTime_ = nowMs;
}

double FrameController::Tick(double nowMs) {
    ++frames_;
    const double elapsed = nowMs - startTime_;
    // One rounding for frames x period - elapsed, as the pacing was tuned with.
    const double wait = std::fma(static_cast<double>(frames_), 1000.0 / frameRate_, -elapsed);
    if (elapsed >= threshold_) {
        frames_ = 0;
        startTime_ = wait > 0.0 ? nowMs + wait : nowMs;
    }
    return wait;
}

} // namespace Quelm::Base
