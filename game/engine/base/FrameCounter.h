#pragma once
// The game's frame clock (milliseconds since construction) and frame-rate meter.
#include <cstdint>

#include "game/engine/base/Timer.h"

namespace Quelm::Base {

class FrameCounter {
public:
    FrameCounter();
    virtual ~FrameCounter() = default;
    // Frame count, measured rate and the last measurement set to 0 (the clock runs on).
    virtual void Reset();

    void CountFrame() { ++frameCount_; }
    // Measures a new rate when more than the window (1000 ms) passed since the last
    // measurement; 1 when it did.
    int Update();
    // Milliseconds since construction.
    double GetTime() const { return timer_.GetElapsedMs(); }

    double GetFrameRate() const { return frameRate_; }
    int32_t GetFrameCount() const { return frameCount_; }

private:
    int32_t frameCount_ = 0;
    double frameRate_ = 0.0;
    int32_t lastCount_ = 0;
    double lastTime_ = 0.0;
    double window_ = 1000.0;
    Timer timer_;
};

} // namespace Quelm::Base
