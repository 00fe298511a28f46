#pragma once
// A scroll view: content size and offset. An animated offset change ends on the main queue
// with the delegate's end-of-animation call; a user's drag (DragTo) ends with the
// end-of-deceleration call, paged to whole page widths when paging is on.
#include <cmath>
#include <functional>
#include <memory>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/View.h"

namespace zvp {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void ScrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual void ScrollViewDidEndDecelerating(ScrollView&) {}
};

class ScrollView : public View {
public:
    ScrollView() = default;
    explicit ScrollView(const Rect& frame) : View(frame) {}

    Size ContentSize() const { return contentSize_; }
    void SetContentSize(Size s) { contentSize_ = s; }
    Point ContentOffset() const { return offset_; }
    void SetContentOffset(Point p, bool animated) {
        offset_ = p;
        if (!animated) return;
        std::weak_ptr<Object> self = weak_from_this();
        MainQueue::Async([this, self] {
            if (self.expired()) return;
            if (auto d = delegate_.lock()) d->ScrollViewDidEndScrollingAnimation(*this);
        });
    }
    void DragTo(Point p) {
        if (paging_ && Frame().size.width > 0) {
            const double w = Frame().size.width;
            p.x = std::round(p.x / w) * w;
        }
        offset_ = p;
        if (auto d = delegate_.lock()) d->ScrollViewDidEndDecelerating(*this);
    }
    bool Bounces() const { return bounces_; }
    void SetBounces(bool on) { bounces_ = on; }
    bool PagingEnabled() const { return paging_; }
    void SetPagingEnabled(bool on) { paging_ = on; }
    // 2: never adjust the content inset.
    int ContentInsetAdjustmentBehavior() const { return insetBehavior_; }
    void SetContentInsetAdjustmentBehavior(int b) { insetBehavior_ = b; }
    void SetDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }

private:
    Size contentSize_;
    Point offset_;
    bool bounces_ = false;
    bool paging_ = false;
    int insetBehavior_ = 0;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

} // namespace zvp

namespace zvp {

// A tap recognizer: Fire stands in for a recognised tap.
class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(std::function<void()> action) : action_(std::move(action)) {}
    void Fire() {
        if (action_) action_();
    }

private:
    std::function<void()> action_;
};

} // namespace zvp
