/*
 * Keeps what the app asked of the store in function-local state and plays the answers back through
 * the main queue. A review request can put up a window whose level goes through the exchangeable
 * setter, so code that swapped the setter sees that window appear. Timed and manual closes share
 * one dismissal path, and a generation number keeps an old timer off a newer window. Only the
 * setter has a mutex; the review, registration and product records have none.
 */
#include "platform/storekit/StoreKit.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Screen.h"

namespace zvp {

// ---- Window levels ----------------------------------------------------------------------

namespace {

// The level rides on the window as an associated object, so it lives and dies with it.
class WindowLevelValue : public Object {
public:
    explicit WindowLevelValue(double l) : level(l) {}
    double level;
};
constexpr const char* kLevelKey = "zvp.storekit.windowLevel";

std::mutex& SetterMutex() {
    static std::mutex m;
    return m;
}
// The reference is to be used only while SetterMutex is held. Being built on first use, the
// default is in place even for an exchange made during static initialisation.
WindowLevelSetter& CurrentSetter() {
    static WindowLevelSetter setter = StoreWindowLevel;
    return setter;
}

} // namespace

void StoreWindowLevel(Window& window, double level) {
    window.SetAssociatedObject(kLevelKey, std::make_shared<WindowLevelValue>(level));
}

// A window whose level was never stored has no value attached, so it reads as normal, 0.
double WindowLevel(const Window& window) {
    auto value = std::dynamic_pointer_cast<WindowLevelValue>(window.AssociatedObject(kLevelKey));
    return value ? value->level : kWindowLevelNormal;
}

void SetWindowLevel(Window& window, double level) {
    // The call runs on a copy, so an exchange made meanwhile, even by the setter itself, cannot
    // replace the function being run.
    WindowLevelSetter setter;
    {
        std::lock_guard lock(SetterMutex());
        setter = CurrentSetter();
    }
    // Called outside the lock: the setter in effect usually calls the one it displaced.
    if (setter) setter(window, level);
}

// The caller must keep the returned setter to continue the chain: unless a replacement reaches
// StoreWindowLevel, the level is not recorded. An empty setter turns SetWindowLevel into a no-op.
WindowLevelSetter ExchangeWindowLevelSetter(WindowLevelSetter setter) {
    std::lock_guard lock(SetterMutex());
    WindowLevelSetter previous = std::move(CurrentSetter());
    CurrentSetter() = std::move(setter);
    return previous;
}

std::string WindowDescription(const Window& window) {
    const char* name = dynamic_cast<const StoreReviewWindow*>(&window) ? StoreReviewWindow::kClassName : "UIWindow";
    const Rect f = window.Frame();
    char text[256];
    std::snprintf(text, sizeof text, "<%s: %p; frame = (%g %g; %g %g); level = %g>", name,
                  static_cast<const void*>(&window), f.origin.x, f.origin.y, f.size.width, f.size.height,
                  WindowLevel(window));
    return text;
}

// ---- Review requests ----------------------------------------------------------------------

namespace {
struct ReviewState {
    int requests = 0;
    bool presents = false;
    double seconds = 5.0;
    std::shared_ptr<StoreReviewWindow> window;
    // Tells a scheduled close whether its window is still the one on screen.
    uint64_t generation = 0;
};
ReviewState& Review() {
    static ReviewState state;
    return state;
}
} // namespace

void StoreReviewController::SetPresentsReviewWindow(bool presents, double seconds) {
    Review().presents = presents;
    // Negative and NaN durations fail the test and become 0.
    Review().seconds = seconds > 0 ? seconds : 0;
}

bool StoreReviewController::PresentsReviewWindow() { return Review().presents; }

void StoreReviewController::RequestReview() {
    ReviewState& s = Review();
    ++s.requests;
    // The store shows one prompt at a time; a request while one is up changes nothing.
    if (!s.presents || s.window) return;
    auto window = std::make_shared<StoreReviewWindow>(Screen::MainBounds());
    // Recorded before the level is set, so a setter that looks for the review window finds it, and
    // one that requests another review returns early.
    s.window = window;
    // The first window gets 1; closing it early makes the count 2 and the next window gets 3, so
    // the first timer, still holding 1, leaves that window alone.
    const uint64_t generation = ++s.generation;
    window->SetHidden(false);
    SetWindowLevel(*window, kWindowLevelAlert + 1);
    MainQueue::AsyncAfter(s.seconds, [generation] {
        if (Review().generation == generation) DismissReviewWindow();
    });
}

int StoreReviewController::RequestCount() { return Review().requests; }

std::shared_ptr<StoreReviewWindow> StoreReviewController::ReviewWindow() { return Review().window; }

void StoreReviewController::DismissReviewWindow() {
    ReviewState& s = Review();
    std::shared_ptr<StoreReviewWindow> window = std::move(s.window);
    s.window.reset();
    ++s.generation;
    if (!window) return;
    window->SetHidden(true);
    // The store drops its window here; whatever was attached to it goes with it.
    window.reset();
}

// The generation is not set back, so a close queued before the reset cannot match a later window.
void StoreReviewController::Reset() {
    DismissReviewWindow();
    Review().requests = 0;
    Review().presents = false;
    Review().seconds = 5.0;
}

// ---- Ad-network attribution ----------------------------------------------------------------

namespace {
int& AdNetworkRegistrations() {
    static int registrations = 0;
    return registrations;
}
} // namespace

void AdNetwork::RegisterAppForAdNetworkAttribution() { ++AdNetworkRegistrations(); }

int AdNetwork::RegistrationCount() { return AdNetworkRegistrations(); }

void AdNetwork::Reset() { AdNetworkRegistrations() = 0; }

// ---- Store product page -------------------------------------------------------------------

namespace {
struct ProductState {
    bool pagesLoad = false;
    std::vector<std::string> loaded;
};
ProductState& Products() {
    static ProductState state;
    return state;
}
} // namespace

void StoreProductViewController::LoadProduct(const std::string& itemIdentifier, LoadCompletion completion) {
    item_ = itemIdentifier;
    Products().loaded.push_back(itemIdentifier);
    // The outcome is fixed at the call; changing the setting before the completion runs has no
    // effect on it. The queued block does not capture the controller.
    const bool loaded = Products().pagesLoad;
    MainQueue::Async([completion = std::move(completion), loaded] {
        if (completion) completion(loaded, loaded ? std::string() : std::string(kLoadFailedText));
    });
}

void StoreProductViewController::Finish() {
    if (finish_) finish_(*this);
}

void StoreProductViewController::SetProductPagesLoad(bool load) { Products().pagesLoad = load; }
std::vector<std::string> StoreProductViewController::LoadedItems() { return Products().loaded; }
void StoreProductViewController::Reset() { Products() = ProductState{}; }

} // namespace zvp
