/*
 * Drives a controller's view loading, appearance calls, modal links and child links, all
 * synchronously on the caller's stack. Presenting and dismissing load or detach views and fire the
 * appearance methods in a fixed order, whose base versions pass through one report function to a
 * mutex-guarded, process-wide hook list. Ownership runs downwards: a presenter holds what it
 * presents and a parent holds its children by shared pointer, while the links back up are weak.
 */
#include "platform/uikit/ViewController.h"

#include <algorithm>
#include <mutex>

#include "platform/uikit/Screen.h"

namespace zvp {

namespace {
struct HookEntry {
    int id;
    ViewController::AppearanceHook hook;
};
std::mutex g_hookMutex;
// A function-local static is built on the first call, so a hook added during another file's static
// initialisation still finds a working list.
std::vector<HookEntry>& Hooks() {
    static std::vector<HookEntry> hooks;
    return hooks;
}
int g_nextHook = 1;
} // namespace

// Ids start at 1 and count upwards; removing a hook does not free its number for the next one.
int ViewController::AddAppearanceHook(AppearanceHook hook) {
    std::lock_guard lock(g_hookMutex);
    Hooks().push_back({g_nextHook, std::move(hook)});
    return g_nextHook++;
}

void ViewController::RemoveAppearanceHook(int id) {
    std::lock_guard lock(g_hookMutex);
    auto& h = Hooks();
    h.erase(std::remove_if(h.begin(), h.end(), [id](const HookEntry& e) { return e.id == id; }), h.end());
}

void ViewController::ReportAppearance(Appearance a, bool animated) {
    // Hooks run from a copy with the mutex released. A hook may therefore add or remove hooks
    // without locking the mutex twice or invalidating this loop; such changes take effect from the
    // next report.
    std::vector<HookEntry> copy;
    {
        std::lock_guard lock(g_hookMutex);
        copy = Hooks();
    }
    for (auto& e : copy) e.hook(*this, a, animated);
}

void ViewController::ViewWillAppear(bool animated) { ReportAppearance(Appearance::WillAppear, animated); }
void ViewController::ViewDidAppear(bool animated) { ReportAppearance(Appearance::DidAppear, animated); }
void ViewController::ViewWillDisappear(bool animated) { ReportAppearance(Appearance::WillDisappear, animated); }
void ViewController::ViewDidDisappear(bool animated) { ReportAppearance(Appearance::DidDisappear, animated); }

std::shared_ptr<View> ViewController::GetView() {
    // While LoadView runs, loading_ makes a nested GetView return null instead of recursing. A
    // view installed earlier through SetView skips both LoadView and ViewDidLoad.
    if (!view_ && !loading_) {
        loading_ = true;
        LoadView();
        if (!view_) SetView(std::make_shared<View>(Screen::MainBounds()));
        loading_ = false;
        ViewDidLoad();
    }
    return view_;
}

void ViewController::SetView(std::shared_ptr<View> view) {
    view_ = std::move(view);
    if (view_) view_->SetOwningViewController(SharedAs<ViewController>());
}

void ViewController::LoadView() { SetView(std::make_shared<View>(Screen::MainBounds())); }

bool ViewController::PresentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    // Refusals come before any state changes, so a false return leaves both controllers as they
    // were.
    if (!vc || vc.get() == this || presented_ || !vc->presenting_.expired()) return false;
    auto self = SharedAs<ViewController>();
    presented_ = vc;
    vc->presenting_ = self;

    auto presenterView = GetView();
    std::shared_ptr<View> container = presenterView->GetWindow();
    if (!container) container = presenterView;
    auto view = vc->GetView();
    // The presented view fills the window, or the presenter's own view when that is in no window.
    view->SetFrame(Rect(0, 0, container->Bounds().size.width, container->Bounds().size.height));
    // Full-screen styles take the presenter off screen; sheets and alerts keep it.
    const bool coversPresenter = vc->modalStyle_ == 0;
    vc->ViewWillAppear(animated);
    if (coversPresenter) ViewWillDisappear(animated);
    container->AddSubview(view);
    vc->ViewDidAppear(animated);
    if (coversPresenter) ViewDidDisappear(animated);
    if (completion) completion();
    return true;
}

void ViewController::DismissViewController(bool animated, std::function<void()> completion) {
    auto self = SharedAs<ViewController>();
    if (!presented_) {
        if (auto presenter = presenting_.lock()) {
            presenter->DismissViewController(animated, std::move(completion));
            return;
        }
        if (completion) completion();
        return;
    }
    std::shared_ptr<ViewController> gone = presented_;
    // Whatever the dismissed controller presents goes with it.
    if (gone->presented_) gone->DismissViewController(false, nullptr);
    const bool coversPresenter = gone->modalStyle_ == 0;
    gone->ViewWillDisappear(animated);
    if (coversPresenter) ViewWillAppear(animated);
    // The loaded check keeps a dismissal from creating a view just to remove it.
    if (gone->IsViewLoaded()) gone->GetView()->RemoveFromSuperview();
    presented_.reset();
    gone->presenting_.reset();
    gone->ViewDidDisappear(animated);
    if (coversPresenter) ViewDidAppear(animated);
    if (completion) completion();
}

void ViewController::AddChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    // Leaving the old parent first keeps a child in one list at a time; adding it again to the
    // same parent moves it to the end.
    child->RemoveFromParentViewController();
    auto self = SharedAs<ViewController>();
    child->WillMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
}

void ViewController::RemoveFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // This reference keeps the controller alive when the parent's list held the last one.
    auto self = SharedAs<ViewController>();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    parent_.reset();
    DidMoveToParentViewController(nullptr);
}

} // namespace zvp

namespace zvp {

// Reads view_ directly, so a touch does not trigger loading; without a view or superview the touch
// stops here.
void ViewController::TouchesBegan(const TouchSet& t) {
    if (auto parent = view_ ? view_->Superview() : nullptr) parent->TouchesBegan(t);
}
void ViewController::TouchesMoved(const TouchSet& t) {
    if (auto parent = view_ ? view_->Superview() : nullptr) parent->TouchesMoved(t);
}
void ViewController::TouchesEnded(const TouchSet& t) {
    if (auto parent = view_ ? view_->Superview() : nullptr) parent->TouchesEnded(t);
}
void ViewController::TouchesCancelled(const TouchSet& t) {
    if (auto parent = view_ ? view_->Superview() : nullptr) parent->TouchesCancelled(t);
}

} // namespace zvp
