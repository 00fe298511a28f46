#pragma once
// Touches as the platform reports them: one object per finger for the whole of its contact,
// delivered through the responder chain (the touched view, then its controller when it is a
// controller's view, then the superview, and so on up to the window).
#include <memory>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/Object.h"

namespace zvp {

class View;
class Window;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class Touch : public Object {
public:
    TouchPhase Phase() const { return phase_; }
    int TapCount() const { return tapCount_; }
    // The host's identifier of the finger.
    int FingerId() const { return finger_; }
    // System uptime in seconds when the touch last changed.
    double Timestamp() const { return timestamp_; }
    // The view the touch began in; it keeps receiving the touch until it ends.
    std::shared_ptr<View> GetView() const { return view_.lock(); }
    // In the coordinate space of the view (the window's when null).
    Point LocationInView(const View* view) const;
    Point PreviousLocationInView(const View* view) const;

private:
    friend class Window;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    int finger_ = 0;
    double timestamp_ = 0.0;
    Point location_;         // window coordinates
    Point previousLocation_; // window coordinates
    std::weak_ptr<View> view_;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

} // namespace zvp
