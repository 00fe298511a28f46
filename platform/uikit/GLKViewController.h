#pragma once
// The platform's GL view controller: a view controller that drives its GL view's drawing at
// a preferred rate and can be paused. Drawing itself goes through the GL stand-in.
#include "platform/uikit/ViewController.h"

namespace zvp {

class GLKViewController : public ViewController {
public:
    int PreferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void SetPreferredFramesPerSecond(int fps) { preferredFramesPerSecond_ = fps > 0 ? fps : 30; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

private:
    int preferredFramesPerSecond_ = 30;
    bool paused_ = false;
};

} // namespace zvp
