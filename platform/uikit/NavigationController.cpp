/*
 * Places one root controller's view below a bar and lets that root decide orientations, rotation
 * and status bar hiding, with the base class answering when root is null. The root becomes a child
 * in LoadView, not in the constructor.
 */
#include "platform/uikit/NavigationController.h"

namespace zvp {

bool BarButtonItem::Tap() {
    if (!enabled_ || !action_) return false;
    // The action may release the item (its controller closes): keep it alive for the call.
    std::shared_ptr<Object> keep = weak_from_this().lock();
    // The copy keeps the running callable alive even if lock() gave null and the action destroys
    // the item.
    std::function<void()> action = action_;
    action();
    return true;
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : root_(std::move(root)) {}

void NavigationController::LoadView() {
    ViewController::LoadView();
    if (!root_) return;
    AddChildViewController(root_);
    std::shared_ptr<View> content = root_->GetView();
    Rect bounds = GetView()->Bounds();
    Rect frame = bounds;
    frame.origin.y += kBarHeight;
    // A height of 300 leaves 256 for the content; 44 or less gives 0, never a negative height.
    frame.size.height = bounds.size.height > kBarHeight ? bounds.size.height - kBarHeight : 0;
    content->SetFrame(frame);
    GetView()->AddSubview(content);
}

unsigned long NavigationController::SupportedInterfaceOrientations() const {
    return root_ ? root_->SupportedInterfaceOrientations() : ViewController::SupportedInterfaceOrientations();
}

bool NavigationController::ShouldAutorotate() const {
    return root_ ? root_->ShouldAutorotate() : ViewController::ShouldAutorotate();
}

bool NavigationController::PrefersStatusBarHidden() const {
    return root_ ? root_->PrefersStatusBarHidden() : ViewController::PrefersStatusBarHidden();
}

std::shared_ptr<NavigationController> NavigationControllerOf(const ViewController& vc) {
    // Checks the direct parent only, so a controller nested deeper gets null.
    return std::dynamic_pointer_cast<NavigationController>(vc.ParentViewController());
}

} // namespace zvp
