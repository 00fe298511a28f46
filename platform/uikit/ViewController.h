#pragma once
// View controllers of the UIKit stand-in: a lazily loaded view, the four appearance calls,
// modal presentation with completion, child containment and the rotation and chrome
// answers the platform asks a controller for. Transitions take no time here: a present or
// dismiss has finished, and its completion has run, when the call returns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/View.h"

namespace zvp {

// Interface-orientation masks as the platform numbers them.
enum : unsigned long {
    kOrientationMaskPortrait = 2,
    kOrientationMaskLandscapeLeft = 16,
    kOrientationMaskLandscapeRight = 8,
    kOrientationMaskPortraitUpsideDown = 4,
    kOrientationMaskLandscape = 24,
    kOrientationMaskAll = 30,
    kOrientationMaskAllButUpsideDown = 26,
};

enum class Appearance { WillAppear = 0, DidAppear = 1, WillDisappear = 2, DidDisappear = 3 };

class ViewController : public Object {
public:
    ViewController() = default;
    ~ViewController() override = default;

    // The view, loaded on first use (LoadView, then ViewDidLoad).
    std::shared_ptr<View> GetView();
    bool IsViewLoaded() const { return view_ != nullptr; }
    void SetView(std::shared_ptr<View> view);

    virtual void LoadView();
    virtual void ViewDidLoad() {}
    // The base implementations report to the process's appearance hooks; an override that
    // does not call them is not reported, as on the device.
    virtual void ViewWillAppear(bool animated);
    virtual void ViewDidAppear(bool animated);
    virtual void ViewWillDisappear(bool animated);
    virtual void ViewDidDisappear(bool animated);

    virtual bool ShouldAutorotate() const { return true; }
    virtual unsigned long SupportedInterfaceOrientations() const { return kOrientationMaskAllButUpsideDown; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual bool PrefersHomeIndicatorAutoHidden() const { return false; }
    virtual unsigned PreferredScreenEdgesDeferringSystemGestures() const { return 0; }
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++homeIndicatorUpdates_; }
    int HomeIndicatorUpdateRequests() const { return homeIndicatorUpdates_; }

    // Modal presentation. A controller presents at most one other; a second present, or
    // presenting a controller that is already presented, is refused (false, no completion).
    bool PresentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion);
    // Dismisses what this controller presents, or, when it presents nothing, this
    // controller from its presenter. The completion runs in every case.
    void DismissViewController(bool animated, std::function<void()> completion);
    std::shared_ptr<ViewController> PresentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> PresentingViewController() const { return presenting_.lock(); }
    int ModalPresentationStyle() const { return modalStyle_; }
    void SetModalPresentationStyle(int style) { modalStyle_ = style; }

    // Containment. Adding a child tells it it will move to this controller; removing it
    // tells it it did move to no parent. The other two notifications are the caller's.
    void AddChildViewController(const std::shared_ptr<ViewController>& child);
    void RemoveFromParentViewController();
    virtual void WillMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}
    virtual void DidMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}
    std::shared_ptr<ViewController> ParentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& ChildViewControllers() const { return children_; }

    // The responder chain after a controller's view: the view's superview.
    virtual void TouchesBegan(const TouchSet& touches);
    virtual void TouchesMoved(const TouchSet& touches);
    virtual void TouchesEnded(const TouchSet& touches);
    virtual void TouchesCancelled(const TouchSet& touches);

    // Process-wide observers of the base appearance calls, in the order added.
    using AppearanceHook = std::function<void(ViewController&, Appearance, bool animated)>;
    static int AddAppearanceHook(AppearanceHook hook);
    static void RemoveAppearanceHook(int id);

private:
    void ReportAppearance(Appearance a, bool animated);

    std::shared_ptr<View> view_;
    bool loading_ = false;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    int modalStyle_ = 1; // page sheet, the platform's default
    int homeIndicatorUpdates_ = 0;
};

// An appearance hook for as long as this object lives: a library that may be unloaded keeps
// its hooks this way, so that none of its code stays behind in the process-wide list.
class AppearanceHookRegistration {
public:
    explicit AppearanceHookRegistration(ViewController::AppearanceHook hook)
        : id_(ViewController::AddAppearanceHook(std::move(hook))) {}
    ~AppearanceHookRegistration() { ViewController::RemoveAppearanceHook(id_); }
    AppearanceHookRegistration(const AppearanceHookRegistration&) = delete;
    AppearanceHookRegistration& operator=(const AppearanceHookRegistration&) = delete;

private:
    int id_;
};

} // namespace zvp
