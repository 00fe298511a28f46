/*
 * Implements view geometry, the view tree, layout, touch delivery and the window list. Frames are
 * computed from bounds, anchor, transform and position; a size change marks the view for layout
 * and resizes its subviews by mask, and LayoutIfNeeded later walks down the tree. A window
 * hit-tests a finger once, when it lands, and sends its later phases to the same view, from where
 * unhandled touches climb to controllers and superviews. Parents own their subviews and children
 * point back weakly, so views in a tree must be held by shared pointers. The mutex guards only the
 * window list and the key window.
 */
#include "platform/uikit/View.h"

#include <algorithm>
#include <mutex>

#include "platform/time/HostTime.h"
#include "platform/uikit/ViewController.h"

namespace zvp {

// The smallest upright rectangle around the four transformed corners: a quarter turn takes (-50,
// -25, 100, 50) to (-25, -50, 50, 100).
Rect ApplyTransform(const Rect& r, const AffineTransform& t) {
    const Point corners[4] = {t.Apply({r.MinX(), r.MinY()}), t.Apply({r.MaxX(), r.MinY()}),
                              t.Apply({r.MinX(), r.MaxY()}), t.Apply({r.MaxX(), r.MaxY()})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect View::Frame() const {
    // The bounds rectangle with the anchor at the origin, transformed, then moved to the
    // position.
    const double w = bounds_.size.width, h = bounds_.size.height;
    // Bounds of 100 x 50, a centred anchor, position (200, 100) and scale 2 give (-100, -50, 200,
    // 100) here and the frame (100, 50, 200, 100) below. The origin of the bounds plays no part.
    Rect r = ApplyTransform(Rect(-w * anchor_.x, -h * anchor_.y, w, h), transform_);
    r.origin.x += center_.x;
    r.origin.y += center_.y;
    return r;
}

void View::SetFrame(const Rect& frame) {
    // Under a transform the bounds take the size that the transform maps onto the frame
    // (a view scaled by s given a frame of width f gets bounds of width f / s), so that
    // reading the frame and setting it again changes nothing. A transform that cannot be
    // inverted leaves the size alone.
    Size size{std::fabs(frame.size.width), std::fabs(frame.size.height)};
    if (!transform_.IsIdentity()) {
        AffineTransform linear = transform_;
        linear.tx = linear.ty = 0;
        if (linear.a * linear.d - linear.b * linear.c != 0) {
            size = ApplyTransform(Rect(0, 0, size.width, size.height), linear.Inverted()).size;
        } else {
            size = bounds_.size;
        }
    }
    const Size oldSize = bounds_.size;
    bounds_.size = size;
    // The position that puts the frame's middle where the given frame's middle is.
    const Point mid = transform_.Apply({(0.5 - anchor_.x) * size.width, (0.5 - anchor_.y) * size.height});
    // With scale 2, anchor (0, 0) and frame (100, 50, 200, 100), the bounds become 100 x 50 and
    // mid (100, 50), so the position is (100, 50), the frame's corner.
    center_ = {frame.MidX() - mid.x, frame.MidY() - mid.y};
    if (size.width != oldSize.width || size.height != oldSize.height) {
        needsLayout_ = true;
        ResizeSubviews(oldSize);
    }
}

// The position stays, so a new size grows or shrinks the frame about the anchor; a change of
// origin alone asks for no layout.
void View::SetBounds(const Rect& bounds) {
    const Size oldSize = bounds_.size;
    bounds_ = bounds;
    if (bounds.size.width != oldSize.width || bounds.size.height != oldSize.height) {
        needsLayout_ = true;
        ResizeSubviews(oldSize);
    }
}

// Needs bounds_ to hold the new size already. A superview going from 100 to 150 wide turns a
// flexible child of 40 into 90, and SetFrame carries the change on to that child's own subviews.
void View::ResizeSubviews(const Size& oldSize) {
    const double dw = bounds_.size.width - oldSize.width, dh = bounds_.size.height - oldSize.height;
    // A copy: a subview's own resizing may lay out or move views.
    const std::vector<std::shared_ptr<View>> children = subviews_;
    for (const std::shared_ptr<View>& child : children) {
        const unsigned mask = child->autoresizingMask_;
        if ((mask & (kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight)) == 0) continue;
        Rect frame = child->Frame();
        // A size cannot go below zero; a superview that shrinks past a child leaves it empty.
        if (mask & kAutoresizingFlexibleWidth) frame.size.width = std::max(0.0, frame.size.width + dw);
        if (mask & kAutoresizingFlexibleHeight) frame.size.height = std::max(0.0, frame.size.height + dh);
        child->SetFrame(frame);
    }
}

void View::LayoutIfNeeded() {
    if (needsLayout_) {
        // Cleared first, so that a SetNeedsLayout made inside LayoutSubviews survives for the next
        // pass.
        needsLayout_ = false;
        LayoutSubviews();
    }
    // A copy: a layout may add or remove subviews.
    const std::vector<std::shared_ptr<View>> children = subviews_;
    for (const std::shared_ptr<View>& child : children) child->LayoutIfNeeded();
}

// Erasing the parent's entry may release the last reference to this view, and superview_ is still
// written afterwards, so callers hold a reference across the call.
void View::DetachFromSuperview() {
    if (auto parent = superview_.lock()) {
        auto& list = parent->subviews_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
                   list.end());
    }
    superview_.reset();
}

void View::AddSubview(const std::shared_ptr<View>& view) { InsertSubview(view, subviews_.size() + 1); }

void View::InsertSubview(const std::shared_ptr<View>& view, size_t index) {
    // Refusing an ancestor keeps the tree free of cycles, on which the walks up through superview_
    // would not end.
    if (!view || view.get() == this || IsDescendantOf(*view)) return;
    std::shared_ptr<View> keep = view; // detaching may drop the last other reference
    keep->DetachFromSuperview();
    // Clamped after detaching, because a move within the same superview has just shortened the
    // list: in [A, B, C], inserting A at 3 becomes index 2 and gives [B, C, A].
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = std::static_pointer_cast<View>(shared_from_this());
    keep->DidMoveToSuperview();
}

void View::RemoveFromSuperview() {
    if (superview_.expired()) return;
    std::shared_ptr<View> keep = std::static_pointer_cast<View>(shared_from_this());
    DetachFromSuperview();
    keep->DidMoveToSuperview();
}

void View::BringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Only this view changes its place among the others: bringing B forward in [A, B, C] gives [A,
    // C, B].
    std::rotate(it, it + 1, subviews_.end());
}

void View::SendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
}

bool View::IsDescendantOf(const View& other) const {
    for (const View* v = this; v;) {
        if (v == &other) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

std::shared_ptr<Window> View::GetWindow() const {
    std::shared_ptr<const View> v = std::static_pointer_cast<const View>(shared_from_this());
    while (auto parent = v->superview_.lock()) v = parent;
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(v));
}

// For untransformed bounds of 100 x 50 with a centred anchor at (200, 100), the point (0, 0)
// becomes (-50, -25) relative to the anchor and (150, 75) in the superview.
Point View::ConvertToSuperview(Point p) const {
    // From bounds space to the anchor-relative space, through the transform, to the parent.
    const Point rel{p.x - bounds_.origin.x - bounds_.size.width * anchor_.x,
                    p.y - bounds_.origin.y - bounds_.size.height * anchor_.y};
    const Point t = transform_.Apply(rel);
    return {t.x + center_.x, t.y + center_.y};
}

Point View::ConvertFromSuperview(Point p) const {
    const Point rel = transform_.Inverted().Apply({p.x - center_.x, p.y - center_.y});
    return {rel.x + bounds_.origin.x + bounds_.size.width * anchor_.x,
            rel.y + bounds_.origin.y + bounds_.size.height * anchor_.y};
}

// The last subview is the front one, hence the reverse walk. This view is tested first, so a
// hidden or disabled view shuts out its whole subtree, and a subview cannot be hit where
// PointInside refuses the point here.
std::shared_ptr<View> View::HitTest(Point p) {
    if (hidden_ || !userInteraction_ || alpha_ < 0.01 || !PointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        std::shared_ptr<View> child = *it; // a subview may be removed while asked
        if (auto hit = child->HitTest(child->ConvertFromSuperview(p))) return hit;
    }
    return std::static_pointer_cast<View>(shared_from_this());
}

// Window coordinates are the root's bounds space, so the root adds no conversion. The chain is
// gathered upwards but applied from the top down, as each step needs a point in the parent's
// space.
Point View::ConvertFromWindow(Point p) const {
    std::vector<const View*> chain; // this view up to, not including, the root
    for (const View* v = this;;) {
        auto parent = v->superview_.lock();
        if (!parent) break;
        chain.push_back(v);
        v = parent.get();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->ConvertFromSuperview(p);
    return p;
}

Point View::ConvertToWindow(Point p) const {
    for (const View* v = this;;) {
        auto parent = v->superview_.lock();
        if (!parent) break;
        p = v->ConvertToSuperview(p);
        v = parent.get();
    }
    return p;
}

// The next responder after a view: its controller, else its superview.
#define ZVP_FORWARD_TOUCHES(Method)                                   \
    void View::Method(const TouchSet& touches) {                      \
        if (auto vc = owner_.lock()) {                                \
            if (vc->IsViewLoaded() && vc->GetView().get() == this) {  \
                vc->Method(touches);                                  \
                return;                                               \
            }                                                         \
        }                                                             \
        if (auto parent = superview_.lock()) parent->Method(touches); \
    }
// An override that does not call the base ends the climb; a touch that passes a root without a
// controller is dropped.
ZVP_FORWARD_TOUCHES(TouchesBegan)
ZVP_FORWARD_TOUCHES(TouchesMoved)
ZVP_FORWARD_TOUCHES(TouchesEnded)
ZVP_FORWARD_TOUCHES(TouchesCancelled)
#undef ZVP_FORWARD_TOUCHES

Point Touch::LocationInView(const View* view) const { return view ? view->ConvertFromWindow(location_) : location_; }

// The old point goes through the view's present geometry, even if the view has moved since the
// last event.
Point Touch::PreviousLocationInView(const View* view) const {
    return view ? view->ConvertFromWindow(previousLocation_) : previousLocation_;
}

// With interaction off, HitTest passes over the picture to what lies behind. A picture of 200 x
// 100 pixels at scale 2 gets 100 x 50 points.
ImageView::ImageView(std::shared_ptr<const Image> image) : image_(std::move(image)) {
    SetUserInteractionEnabled(false);
    if (image_) SetFrame(Rect(0, 0, image_->PointSize().width, image_->PointSize().height));
}

namespace {
std::mutex& WindowMutex() {
    static std::mutex m;
    return m;
}
// Strong references: a window made by Create lives until RemoveAllWindows even if its creator
// drops it, whereas the key window slot below is weak.
std::vector<std::shared_ptr<Window>>& Windows() {
    static std::vector<std::shared_ptr<Window>> windows;
    return windows;
}
std::weak_ptr<Window>& KeyWindowSlot() {
    static std::weak_ptr<Window> key;
    return key;
}
} // namespace

std::shared_ptr<Window> Window::Create(const Rect& frame) {
    auto w = std::make_shared<Window>(frame);
    std::lock_guard lock(WindowMutex());
    Windows().push_back(w);
    return w;
}

std::vector<std::shared_ptr<Window>> Window::AllWindows() {
    std::lock_guard lock(WindowMutex());
    return Windows();
}

std::shared_ptr<Window> Window::KeyWindow() {
    std::lock_guard lock(WindowMutex());
    return KeyWindowSlot().lock();
}

void Window::MakeKeyAndVisible() {
    SetHidden(false);
    std::lock_guard lock(WindowMutex());
    KeyWindowSlot() = std::static_pointer_cast<Window>(shared_from_this());
}

bool Window::IsKeyWindow() const {
    std::lock_guard lock(WindowMutex());
    return KeyWindowSlot().lock().get() == this;
}

void Window::RemoveAllWindows() {
    std::vector<std::shared_ptr<Window>> gone;
    {
        std::lock_guard lock(WindowMutex());
        // Taken out under the lock but released after it: a destructor run by the release may ask
        // for the key window, and the mutex is not recursive.
        gone.swap(Windows());
        KeyWindowSlot().reset();
    }
    for (auto& w : gone) w->root_.reset();
}

bool Window::SendTouch(int finger, TouchPhase phase, Point location) {
    auto it = touches_.find(finger);
    if (phase == TouchPhase::Began) {
        if (it != touches_.end()) return false; // the finger is down already
        std::shared_ptr<View> target = HitTest(location);
        auto touch = std::make_shared<Touch>();
        touch->finger_ = finger;
        touch->phase_ = TouchPhase::Began;
        touch->location_ = touch->previousLocation_ = location;
        touch->timestamp_ = SystemUptime();
        bool accepted = target != nullptr;
        // Ignored touches have no view and so do not count here. With finger 1 on a single-touch
        // view, finger 2 is refused there but accepted on another view.
        if (accepted && !target->IsMultipleTouchEnabled()) {
            for (auto& [id, other] : touches_)
                if (other->GetView() == target) accepted = false;
        }
        if (accepted) touch->view_ = target;
        touches_[finger] = touch; // an ignored touch is remembered so its later phases stay ignored
        if (!accepted) return false;
        target->TouchesBegan({touch});
        return true;
    }
    if (it == touches_.end()) return false;
    std::shared_ptr<Touch> touch = it->second;
    touch->previousLocation_ = touch->location_;
    touch->location_ = location;
    touch->phase_ = phase;
    touch->timestamp_ = SystemUptime();
    const bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    // Forgotten before delivery, so a handler that calls CancelAllTouches does not cancel this
    // touch again; the local pointer keeps it alive.
    if (ends) touches_.erase(it);
    std::shared_ptr<View> target = touch->GetView();
    // Empty for an ignored touch, and also when the view has been destroyed since the touch began.
    if (!target) return false;
    switch (phase) {
    case TouchPhase::Moved: target->TouchesMoved({touch}); break;
    case TouchPhase::Stationary: break; // a finger that did not move is not reported alone
    case TouchPhase::Ended: target->TouchesEnded({touch}); break;
    case TouchPhase::Cancelled: target->TouchesCancelled({touch}); break;
    case TouchPhase::Began: break;
    }
    return true;
}

void Window::CancelAllTouches() {
    std::vector<int> fingers;
    for (auto& [id, touch] : touches_) fingers.push_back(id);
    for (int id : fingers) {
        // Looked up again, because a handler called for an earlier finger may have ended this one.
        auto it = touches_.find(id);
        if (it != touches_.end()) SendTouch(id, TouchPhase::Cancelled, it->second->location_);
    }
}

void Window::Resize(const Size& size) {
    const Point origin = Frame().origin;
    SetFrame(Rect(origin.x, origin.y, size.width, size.height));
    if (root_ && root_->IsViewLoaded()) {
        const std::shared_ptr<View> content = root_->GetView();
        // Set outright, since a content view without flexible mask bits would not follow the
        // window.
        content->SetFrame(Rect(0, 0, size.width, size.height));
        // The content is laid out after any change of the window, also at the same size.
        content->SetNeedsLayout();
    }
    LayoutIfNeeded();
}

void Window::SetRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (root_ == vc) return;
    if (root_ && root_->IsViewLoaded()) root_->GetView()->RemoveFromSuperview();
    root_ = vc;
    if (!vc) return;
    auto view = vc->GetView();
    // Sized before ViewWillAppear, so both appearance calls find the view filling the window; it
    // joins the tree between them.
    view->SetFrame(Rect(0, 0, Bounds().size.width, Bounds().size.height));
    vc->ViewWillAppear(false);
    AddSubview(view);
    vc->ViewDidAppear(false);
}

} // namespace zvp
