/*
 * Lays an overlay over a view and hides it, at once or by a main-queue timer. shown_ lets Hide act
 * only once, so an early Hide turns a pending delayed one into a no-op.
 */
#include "platform/uikit/ProgressOverlay.h"

#include "platform/uikit/MainQueueBridge.h"

namespace zvp {

std::shared_ptr<ProgressOverlay> ProgressOverlay::ShowAddedTo(const std::shared_ptr<View>& view, bool) {
    auto hud = std::make_shared<ProgressOverlay>();
    if (view) {
        hud->SetFrame(Rect(0, 0, view->Bounds().size.width, view->Bounds().size.height));
        view->AddSubview(hud);
    }
    hud->shown_ = true;
    return hud;
}

void ProgressOverlay::Hide(bool) {
    if (!shown_) return;
    shown_ = false;
    SetHidden(true);
    if (removeFromSuperViewOnHide) RemoveFromSuperview();
}

void ProgressOverlay::HideAfterDelay(bool animated, double seconds) {
    // Weak, so a pending timer does not keep a discarded overlay alive.
    std::weak_ptr<ProgressOverlay> weak = SharedAs<ProgressOverlay>();
    uikit_detail::DispatchAfterMain(seconds, [weak, animated] {
        if (auto hud = weak.lock()) hud->Hide(animated);
    });
}

Point ProgressOverlay::PanelCenter() const {
    const Rect b = Bounds();
    return {b.MidX() + offset.x, b.MidY() + offset.y};
}

} // namespace zvp
