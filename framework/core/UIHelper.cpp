/*
 * Gives games screen measures, view-controller containment, view scaling, a countdown overlay and
 * an alert through one lazily made shared helper. The countdown lives in namespace-level
 * variables, not in the helper: starting it builds the overlay, label and repeating timer
 * together, and TakeDownCountdown releases them together. The timer's ticks come back to the
 * shared helper's timerFired, which updates the label until the count runs out and then tells the
 * delegate. The C functions at the end read and clear the same countdown state.
 */
#include "framework/core/UIHelper.h"

#include <cstdio>
#include <mutex>

#include "framework/core/PlatformTies.h"
#include "platform/device/Device.h"
#include "platform/uikit/Object.h"
#include "platform/uikit/Screen.h"

namespace WyxUIHelper {
std::shared_ptr<zvp::View> overlay_1;
std::shared_ptr<UIHelperLabel> countdownLabel;
std::shared_ptr<zvp::Timer> timer;
int64_t secondsLeft = 0;
bool isShowingCountdown = false;
// The last alert built, kept so that a later request can tell whether it is still on screen.
std::shared_ptr<zvp::AlertController> alert;
} // namespace WyxUIHelper

using namespace WyxUIHelper;

namespace {
std::string SecondsText(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(n));
    return buf;
}

// Ends the countdown without telling the delegate; callers that want the ending message send it
// themselves. Each pointer is tested, so a call with no countdown up changes nothing. The timer is
// invalidated before its pointer is dropped, since a repeating timer would otherwise go on firing.
void TakeDownCountdown() {
    if (timer) timer->Invalidate();
    timer.reset();
    if (countdownLabel) countdownLabel->RemoveFromSuperview();
    if (overlay_1) overlay_1->RemoveFromSuperview();
    countdownLabel.reset();
    overlay_1.reset();
    isShowingCountdown = false;
}
} // namespace

UIHelper* UIHelper::sharedManager() {
    static std::mutex creation;
    static UIHelper* shared = nullptr;
    // The unload hook takes this same lock and clears the pointer, so a later call builds a new
    // helper instead of returning a freed one.
    std::lock_guard lock(creation);
    if (!shared) {
        shared = new UIHelper;
        // It lives for as long as the framework is loaded: unloading it takes the countdown
        // (its timer and views, which the platform would keep) down and frees the helper.
        WyxExtension::INTERNAL_WYX_onUnload([] {
            TakeDownCountdown();
            std::lock_guard lock(creation);
            delete shared;
            shared = nullptr;
        });
    }
    return shared;
}

std::shared_ptr<zvp::ViewController> UIHelper::createViewControllerFrom(const std::string&,
                                                                        const std::string& identifier) {
    // The storyboard name plays no part in the lookup. A registered class that is not a view
    // controller fails the cast and also gives null.
    return std::dynamic_pointer_cast<zvp::ViewController>(zvp::ClassRegistry::Create(identifier));
}

std::shared_ptr<zvp::ViewController> UIHelper::createViewController(const std::string& identifier) {
    return createViewControllerFrom("Main", identifier);
}

void UIHelper::addViewController(const std::shared_ptr<zvp::ViewController>& child,
                                 const std::shared_ptr<zvp::ViewController>& parent) {
    if (!child || !parent) return;
    parent->AddChildViewController(child);
    auto parentView = parent->GetView();
    auto childView = child->GetView();
    // The parent's bounds, not its frame, because the child's frame is measured in the parent
    // view's own coordinates.
    childView->SetFrame(parentView->Bounds());
    childView->SetAutoresizingMask(zvp::kAutoresizingFlexibleWidth | zvp::kAutoresizingFlexibleHeight);
    parentView->AddSubview(childView);
    child->DidMoveToParentViewController(parent);
}

void UIHelper::destroyViewController(const std::shared_ptr<zvp::ViewController>& controller) {
    if (!controller) return;
    controller->WillMoveToParentViewController(nullptr);
    // Asking for the view of a controller that has not loaded one would load it just to remove it.
    if (controller->IsViewLoaded()) controller->GetView()->RemoveFromSuperview();
    controller->RemoveFromParentViewController();
}

unsigned UIHelper::getScreenHeight() const { return static_cast<unsigned>(zvp::Screen::MainBounds().size.height); }
unsigned UIHelper::getScreenWidth() const { return static_cast<unsigned>(zvp::Screen::MainBounds().size.width); }

zvp::Size UIHelper::getRealScreenResolution() const {
    const zvp::Rect b = zvp::Screen::MainBounds();
    // Points times scale gives pixels: 390 by 844 at scale 3 is 1170 by 2532.
    const double s = zvp::Screen::MainScale();
    return {b.size.width * s, b.size.height * s};
}

bool UIHelper::isIpad() const { return zvp::Device::IsPad(); }

std::shared_ptr<zvp::ViewController> UIHelper::getTopMostViewController() const {
    auto window = zvp::Window::KeyWindow();
    // This is the key window's root controller, even when it presents another; the alert code
    // walks up the presented chain itself.
    return window ? window->RootViewController() : nullptr;
}

void UIHelper::zoomViewBasedOnScreen(const std::shared_ptr<zvp::View>& view, unsigned designHeight) {
    // A design height of 0 would give an infinite scale and a view that vanishes for good.
    if (!view || designHeight == 0) return;
    const float s = static_cast<float>(getScreenHeight()) / static_cast<float>(designHeight);
    // A tablet gets three quarters of the scale in width. Screen height 1024 against a design
    // height of 768 gives 1.333 vertically and 1.0 horizontally.
    const double sx = isIpad() ? 0.75 * s : s;
    view->SetTransform(zvp::AffineTransform::MakeScale(sx, s));
    const zvp::Point c = view->Center();
    view->SetCenter(view->Superview() ? view->ConvertToSuperview(c) : view->ConvertToWindow(c));
}

void UIHelper::addBlackOverlayCountdown(const std::shared_ptr<zvp::ViewController>& controller, long length) {
    if (!controller) return;
    // A countdown started over another would leave the first one's overlay and timer
    // behind for good: the old one goes first, without its ending message.
    if (WyxUIHelper::isShowingCountdown) TakeDownCountdown();
    if (delegate) delegate->onTimerWillStart();
    auto view = controller->GetView();
    const zvp::Rect vb = view->Bounds();
    overlay_1 = std::make_shared<zvp::View>(zvp::Rect(0, 0, vb.size.width, vb.size.height));
    overlay_1->SetBackgroundColor({0, 0, 0, 0.3f});
    view->AddSubview(overlay_1);

    const float h = static_cast<float>(zvp::Screen::MainBounds().size.height);
    countdownLabel = std::make_shared<UIHelperLabel>(zvp::Rect(vb.size.width / 2, h / 2, h / 3, h / 3));
    countdownLabel->textColor = {1, 1, 1, 1};
    countdownLabel->SetCenter(view->Center());
    countdownLabel->boldFont = true;
    countdownLabel->fontSize = h / 5;
    countdownLabel->text = SecondsText(length);
    countdownLabel->textAlignment = 1;
    view->AddSubview(countdownLabel);

    // The label shows the full length until the first tick a second later. A length of 3 shows 3,
    // 2, 1, 0 and comes down on the fourth tick; 0 or less comes down on the first.
    secondsLeft = length;
    timer = WyxExtension::INTERNAL_WYX_scheduleTimer(1.0, true,
                                                     [](zvp::Timer&) { UIHelper::sharedManager()->timerFired(); });
    WyxUIHelper::isShowingCountdown = true;
}

void UIHelper::timerFired() {
    if (secondsLeft < 1) {
        // Taken down before the delegate hears of it, so a delegate that starts a new countdown
        // from onTimerEnding does not have it removed here.
        TakeDownCountdown();
        if (delegate) delegate->onTimerEnding();
        return;
    }
    --secondsLeft;
    if (countdownLabel) countdownLabel->text = SecondsText(secondsLeft);
}

bool UIHelper::isShowingCountdown() const { return WyxUIHelper::isShowingCountdown; }

namespace Helpers {

void iOS_UIHelper_showUIAlertView(const char* message) {
    // While the earlier alert is still presented, the new message is dropped, not queued.
    if (alert && alert->PresentingViewController()) return;
    auto next = std::make_shared<zvp::AlertController>("", message ? message : "", zvp::AlertController::Alert);
    next->AddAction(std::make_shared<zvp::AlertAction>("OK", zvp::AlertAction::Cancel, nullptr));
    alert = next;
    // The alert floats over whatever is on top of the key window.
    std::shared_ptr<zvp::ViewController> top = UIHelper::sharedManager()->getTopMostViewController();
    while (top && top->PresentedViewController()) top = top->PresentedViewController();
    // With no key window there is nothing to present on, and the message is not shown.
    if (top) top->PresentViewController(next, true, nullptr);
}

void iOS_UIHelper_lockRotation() {}
void iOS_UIHelper_setRotationLandscape() {}

} // namespace Helpers

extern "C" {
int UIHelper_IsTablet() { return UIHelper::sharedManager()->isIpad() ? 1 : 0; }
int UIHelper_IsCountdown() { return WyxUIHelper::isShowingCountdown ? 1 : 0; }
void UIHelper_removeCountdownOverlay() {
    // Stopping the countdown this way does not call onTimerEnding.
    if (!WyxUIHelper::isShowingCountdown) return;
    TakeDownCountdown();
}
}
