#pragma once
// The store's half of the device, as far as the framework asks it: the review request with
// its review window, the store product page, and the window-level setter through which code
// can see that window appear. No store exists on this host and none is contacted: requests
// are recorded, and a review window or a loaded product page appears only when the host or
// a test asks for one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace zvp {

// ---- Window levels ----------------------------------------------------------------------
//
// The level of a window and the implementation of its level setter. The setter can be
// exchanged for another one, as the platform's runtime lets a category exchange two method
// implementations; the replacement is expected to call the one it displaced.

using WindowLevelSetter = std::function<void(Window& window, double level)>;

constexpr double kWindowLevelNormal = 0;
constexpr double kWindowLevelAlert = 2000;

double WindowLevel(const Window& window);
// Runs the setter in effect.
void SetWindowLevel(Window& window, double level);
// Installs a setter and answers the one it replaces.
WindowLevelSetter ExchangeWindowLevelSetter(WindowLevelSetter setter);
// The platform's own setter: it only stores the level.
void StoreWindowLevel(Window& window, double level);

// "<ClassName: 0x...; frame = (x y; w h); level = n>", as a window describes itself.
std::string WindowDescription(const Window& window);

// The window the store shows its review prompt in. Its description names its own class.
class StoreReviewWindow : public Window {
public:
    static constexpr const char* kClassName = "SKStoreReviewPresentationWindow";
    explicit StoreReviewWindow(const Rect& frame) : Window(frame) {}
};

// ---- Review requests ----------------------------------------------------------------------

class StoreReviewController {
public:
    // The store decides whether a prompt appears; here the host decides. With presentation
    // on, a request made while no review window is up shows one for `seconds` on the host
    // clock (its level is set at once, as the store does when it presents); it then goes
    // away and is released. Off by default: requests are only counted.
    static void SetPresentsReviewWindow(bool presents, double seconds = 5.0);
    static bool PresentsReviewWindow();

    static void RequestReview();
    static int RequestCount();

    // The review window on screen, if any.
    static std::shared_ptr<StoreReviewWindow> ReviewWindow();
    // The player closes the prompt before its time is up.
    static void DismissReviewWindow();

    // Forgets requests, settings and the window (tests).
    static void Reset();
};

// ---- Ad-network attribution ----------------------------------------------------------------

class AdNetwork {
public:
    // Registers the application for the store's install attribution. No store exists on this
    // host, so nothing is sent: the registrations are counted.
    static void RegisterAppForAdNetworkAttribution();
    static int RegistrationCount();
    // Forgets the registrations (tests).
    static void Reset();
};

// ---- Store product page -------------------------------------------------------------------

class StoreProductViewController : public ViewController {
public:
    using LoadCompletion = std::function<void(bool loaded, const std::string& error)>;
    using FinishHandler = std::function<void(StoreProductViewController& controller)>;

    // Loads the product page of an item. The completion runs on the main queue: loaded when
    // the host lets product pages load, else a failure with the store's error text.
    void LoadProduct(const std::string& itemIdentifier, LoadCompletion completion);

    // The delegate's "finished" call, made when the player leaves the page.
    void SetFinishHandler(FinishHandler handler) { finish_ = std::move(handler); }
    void Finish();

    const std::string& ItemIdentifier() const { return item_; }

    static constexpr const char* kLoadFailedText = "Cannot connect to the store";

    // Host settings and records (tests).
    static void SetProductPagesLoad(bool load);
    static std::vector<std::string> LoadedItems();
    static void Reset();

private:
    std::string item_;
    FinishHandler finish_;
};

// The host of the store's web addresses.
constexpr const char* kStoreHost = "apps.apple.com";

} // namespace zvp
