#pragma once
// Views, image views and windows of the UIKit stand-in. A view keeps its frame as bounds,
// position, anchor point and transform, as the platform's layer does: the position is where
// the anchor point of the bounds lies in the superview, the transform acts about the anchor,
// and the frame is only derived from them. Setting a transform keeps the position and
// changes only the frame seen from outside.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/Object.h"
#include "platform/uikit/Touch.h"

namespace zvp {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// A picture: width x height pixels at a scale (pixels per point), RGBA8 rows top first. With a
// size and no bytes it is a clear picture (every byte zero) whose pixels are not stored.
struct Image {
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1;
    std::vector<uint8_t> rgba;
    Size PointSize() const { return {pixelWidth / scale, pixelHeight / scale}; }
};

class GestureRecognizer : public Object {
public:
    bool delaysTouchesBegan = true;
    bool delaysTouchesEnded = true;
    bool cancelsTouchesInView = true;
};

class ViewController;
class Window;

// Autoresizing mask bits, the platform's values. A view whose superview changes size follows
// it by its mask: a flexible width or height takes up the whole change of the superview's
// width or height. The stand-in models no flexible margins: a view keeps its origin, and the
// margin bits (1, 4, 8, 32) are kept but move nothing.
constexpr unsigned kAutoresizingNone = 0;
constexpr unsigned kAutoresizingFlexibleWidth = 2;
constexpr unsigned kAutoresizingFlexibleHeight = 16;

class View : public Object {
public:
    View() = default;
    // A new view is laid out by whoever shows it; only later size changes ask for layout.
    explicit View(const Rect& frame) {
        SetFrame(frame);
        needsLayout_ = false;
    }

    // Geometry.
    Rect Frame() const;
    void SetFrame(const Rect& frame);
    Rect Bounds() const { return bounds_; }
    void SetBounds(const Rect& bounds);
    // The layer's position: the anchor point's place in the superview (the view's centre
    // while the anchor is the middle of the bounds).
    Point Center() const { return center_; }
    void SetCenter(Point p) { center_ = p; }
    AffineTransform Transform() const { return transform_; }
    void SetTransform(const AffineTransform& t) { transform_ = t; }
    // Unit coordinates in the bounds, (0.5, 0.5) by default. Changing it keeps the position,
    // so the view moves on screen, as a layer's does.
    Point AnchorPoint() const { return anchor_; }
    void SetAnchorPoint(Point p) { anchor_ = p; }
    // How the view follows a change of its superview's size (kAutoresizing* bits), applied
    // whenever the superview's bounds change size through SetFrame or SetBounds.
    unsigned AutoresizingMask() const { return autoresizingMask_; }
    void SetAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

    // Appearance and interaction.
    bool IsHidden() const { return hidden_; }
    void SetHidden(bool hidden) { hidden_ = hidden; }
    double Alpha() const { return alpha_; }
    void SetAlpha(double a) { alpha_ = a; }
    Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    bool IsUserInteractionEnabled() const { return userInteraction_; }
    void SetUserInteractionEnabled(bool on) { userInteraction_ = on; }
    bool IsExclusiveTouch() const { return exclusiveTouch_; }
    void SetExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    bool IsMultipleTouchEnabled() const { return multipleTouch_; }
    void SetMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    double ContentScaleFactor() const { return contentScale_; }
    void SetContentScaleFactor(double s) { contentScale_ = s; }

    // Hierarchy. Adding a view that has another superview moves it; adding it again to the
    // same superview brings it to the front.
    void AddSubview(const std::shared_ptr<View>& view);
    void InsertSubview(const std::shared_ptr<View>& view, size_t index);
    void RemoveFromSuperview();
    void BringSubviewToFront(const std::shared_ptr<View>& view);
    void SendSubviewToBack(const std::shared_ptr<View>& view);
    const std::vector<std::shared_ptr<View>>& Subviews() const { return subviews_; }
    std::shared_ptr<View> Superview() const { return superview_.lock(); }
    bool IsDescendantOf(const View& other) const;
    // The window at the root of the hierarchy, if any.
    std::shared_ptr<Window> GetWindow() const;

    // The controller whose view this is (not retained).
    std::shared_ptr<ViewController> OwningViewController() const { return owner_.lock(); }
    void SetOwningViewController(const std::shared_ptr<ViewController>& vc) { owner_ = vc; }

    // Gesture recognisers attached to this view.
    void AddGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) { gestures_.push_back(g); }
    const std::vector<std::shared_ptr<GestureRecognizer>>& GestureRecognizers() const { return gestures_; }

    // Points in this view's coordinate space to and from its superview's.
    Point ConvertToSuperview(Point p) const;
    Point ConvertFromSuperview(Point p) const;

    // Hit testing as the platform does it: hidden, non-interactive or nearly transparent
    // views (alpha below 0.01) and points outside are skipped; subviews are asked front to
    // back. The point is in this view's coordinate space.
    virtual bool PointInside(Point p) const { return bounds_.Contains(p); }
    virtual std::shared_ptr<View> HitTest(Point p);

    // Called after the view is added to or removed from a superview (for subclasses).
    virtual void DidMoveToSuperview() {}

    // Layout, as the platform runs it: a change of the view's size (or a request) marks it,
    // and the next layout pass calls LayoutSubviews on every marked view, parents before
    // their subviews. Subclasses lay out their contents (a GL view rebuilds its drawable).
    virtual void LayoutSubviews() {}
    void SetNeedsLayout() { needsLayout_ = true; }
    bool NeedsLayout() const { return needsLayout_; }
    void LayoutIfNeeded();

    // Points from and to the coordinate space of the window at the root of the hierarchy
    // (or of the topmost superview when there is no window).
    Point ConvertFromWindow(Point p) const;
    Point ConvertToWindow(Point p) const;

    // The responder chain: by default a view hands touches to its controller, when it is a
    // controller's view, else to its superview.
    virtual void TouchesBegan(const TouchSet& touches);
    virtual void TouchesMoved(const TouchSet& touches);
    virtual void TouchesEnded(const TouchSet& touches);
    virtual void TouchesCancelled(const TouchSet& touches);

private:
    void DetachFromSuperview();
    // The subviews follow this view's bounds, which were oldSize, by their masks.
    void ResizeSubviews(const Size& oldSize);

    Rect bounds_;
    Point center_;
    Point anchor_{0.5, 0.5};
    AffineTransform transform_;
    unsigned autoresizingMask_ = kAutoresizingNone;
    bool hidden_ = false;
    double alpha_ = 1;
    Color background_;
    bool userInteraction_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouch_ = false;
    int tag_ = 0;
    double contentScale_ = 1;
    bool needsLayout_ = false;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<ViewController> owner_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
};

class ImageView : public View {
public:
    ImageView() { SetUserInteractionEnabled(false); }
    // Sized to the picture, in points.
    explicit ImageView(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> GetImage() const { return image_; }
    void SetImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }

private:
    std::shared_ptr<const Image> image_;
};

// A translucent blur over whatever lies behind it; only its style is kept here.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(int blurStyle) : style_(blurStyle) {}
    int BlurStyle() const { return style_; }

private:
    int style_;
};

class Window : public View {
public:
    explicit Window(const Rect& frame) : View(frame) {}

    std::shared_ptr<ViewController> RootViewController() const { return root_; }
    // Installs the controller's view as the window's content, filling the window.
    void SetRootViewController(const std::shared_ptr<ViewController>& vc);
    // The host resized the window (points): the content view follows it and is laid out
    // again (also when its size stays), at once, before the next frame is drawn.
    void Resize(const Size& size);

    // The application's windows, in creation order, and the key window.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    static std::shared_ptr<Window> Create(const Rect& frame);
    static std::vector<std::shared_ptr<Window>> AllWindows();
    static std::shared_ptr<Window> KeyWindow();
    static void RemoveAllWindows(); // tests

    // A finger event from the host, in window coordinates. A touch that begins where no view
    // takes it, or on a view that takes one finger while it already has one, is ignored
    // until it ends. Answers whether a view received it.
    bool SendTouch(int finger, TouchPhase phase, Point location);
    // Cancels every touch in progress (the application resigns active, say).
    void CancelAllTouches();
    size_t ActiveTouchCount() const { return touches_.size(); }

private:
    std::shared_ptr<ViewController> root_;
    std::map<int, std::shared_ptr<Touch>> touches_;
};

} // namespace zvp
