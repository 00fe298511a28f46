#pragma once
// Frame pacing: how long to wait before the next frame is due at a target rate.
#include <cstdint>

namespace Quelm::Base {

class FrameController {
public:
    explicit FrameController(double startMs);
    virtual ~FrameController() {}

    void SetFrameRate(double fps) { frameRate_ = fps; }
    double GetFrameRate() const { return frameRate_; }
    // frames = 0, start = nowMs.
    void Reset(double nowMs);
    // The milliseconds to wait before the next frame is due (negative when late). The
    // period restarts every tick, at the due time or at now when late, so lateness is not
    // carried over.
    double Tick(double nowMs);

    double GetStartTime() const { return startTime_; }
    int32_t GetFrames() const { return frames_; }

private:
    double frameRate_ = 60.0;
    double threshold_ = 0.0;
    double startTime_;
    int32_t frames_ = 0;
};

} // namespace Quelm::Base
