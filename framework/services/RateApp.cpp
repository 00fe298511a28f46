#include "framework/services/RateApp.h"

#include <mutex>
#include <set>
#include <string>

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/WyxLog.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/NotificationCenter.h"

namespace WyxExtension {

iOS_Rating* __wyx_ios_rating_obj = nullptr;

namespace {

int g_rateRequests = 0;

// Every iOS_Rating alive (or being destroyed): a notification carries its sender as a bare
// address, so the class test is a lookup. Made at load, so that they outlive the rating
// objects that unloading the framework ends.
std::mutex g_liveMutex;
std::set<const void*> g_live;
std::mutex& LiveMutex() { return g_liveMutex; }
std::set<const void*>& Live() { return g_live; }

// The singleton lives for as long as the framework is loaded. It is held from the heap and
// ended by the framework's unloading (at exit too), which comes before the notification
// centre is torn down, so its "hidden" post still finds one.
std::shared_ptr<iOS_Rating>*& SingletonHolder() {
    static std::shared_ptr<iOS_Rating>* holder = nullptr;
    return holder;
}
zvp::NotificationCenter::Token g_visibleToken = 0;
zvp::NotificationCenter::Token g_hiddenToken = 0;

void EndRatingObj() {
    delete SingletonHolder();
    SingletonHolder() = nullptr;
    __wyx_ios_rating_obj = nullptr;
}

zvp::WindowLevelSetter g_platformSetWindowLevel;
bool g_monitorInstalled = false;

// The category's load: installed when the framework is loaded, before any window exists.
// Unloading the framework gives the platform its own setter back, so that the platform
// library, which may stay loaded, holds no setter of the framework's code.
struct WindowCategory {
    WindowCategory() {
        g_platformSetWindowLevel = zvp::ExchangeWindowLevelSetter(setWindowLevel_startMonitor);
        g_monitorInstalled = true;
    }
    ~WindowCategory() {
        zvp::ExchangeWindowLevelSetter(std::move(g_platformSetWindowLevel));
        g_monitorInstalled = false;
    }
    WindowCategory(const WindowCategory&) = delete;
    WindowCategory& operator=(const WindowCategory&) = delete;
};
const WindowCategory g_windowCategory;

} // namespace

iOS_Rating::iOS_Rating() {
    std::lock_guard lock(LiveMutex());
    Live().insert(this);
}

std::shared_ptr<iOS_Rating> iOS_Rating::init(const std::shared_ptr<zvp::Window>& window) {
    auto monitor = std::make_shared<iOS_Rating>();
    monitor->owner = window;
    zvp::NotificationCenter::Default().Post(kWindowDidBecomeVisibleNotification, monitor.get());
    return monitor;
}

iOS_Rating::~iOS_Rating() {
    zvp::NotificationCenter::Default().Post(kWindowDidBecomeHiddenNotification, this);
    std::lock_guard lock(LiveMutex());
    Live().erase(this);
}

bool iOS_Rating::IsRatingObject(const void* object) {
    if (!object) return false;
    std::lock_guard lock(LiveMutex());
    return Live().count(object) != 0;
}

void iOS_Rating::rateApp() { zvp::StoreReviewController::RequestReview(); }

iOS_Rating* INTERNAL_iOS_getRatingObj() {
    if (__wyx_ios_rating_obj) return __wyx_ios_rating_obj;
    SingletonHolder() = new std::shared_ptr<iOS_Rating>(std::make_shared<iOS_Rating>());
    __wyx_ios_rating_obj = SingletonHolder()->get();
    // Unloading the framework ends it (after its observers are gone, so that its "hidden"
    // post resumes nothing), while the notification centre still stands.
    INTERNAL_WYX_onUnload(EndRatingObj);

    g_visibleToken = INTERNAL_WYX_addObserver(kWindowDidBecomeVisibleNotification, nullptr, zvp::DeliveryQueue::Main,
                                              [](const zvp::Notification& note) {
                                                  if (!iOS_Rating::IsRatingObject(note.object)) return;
                                                  INTERNAL_WYX_log("the review request was shown!");
                                                  App::activeGame(false, App::PAUSE_RATE_APP);
                                              });
    g_hiddenToken = INTERNAL_WYX_addObserver(kWindowDidBecomeHiddenNotification, nullptr, zvp::DeliveryQueue::Main,
                                             [](const zvp::Notification& note) {
                                                 if (!iOS_Rating::IsRatingObject(note.object)) return;
                                                 INTERNAL_WYX_log("the review request was hide!");
                                                 App::activeGame(true, App::PAUSE_RATE_APP);
                                             });
    return __wyx_ios_rating_obj;
}

void IOS_RateApp() {
    ++g_rateRequests;
    INTERNAL_iOS_getRatingObj()->rateApp();
}

int INTERNAL_iOS_rateRequestCount() { return g_rateRequests; }

void setWindowLevel_startMonitor(zvp::Window& window, double level) {
    if (g_platformSetWindowLevel)
        g_platformSetWindowLevel(window, level);
    else
        zvp::StoreWindowLevel(window, level);
    if (zvp::WindowDescription(window).find("SKStore") == std::string::npos) return;
    auto self = std::dynamic_pointer_cast<zvp::Window>(window.weak_from_this().lock());
    if (!self) return;
    std::shared_ptr<iOS_Rating> monitor = iOS_Rating::init(self);
    window.SetAssociatedObject(iOS_Rating::monitorObjectKey, monitor);
    // The window belongs to the platform and may outlive the framework: unloading the
    // framework takes its monitor back.
    INTERNAL_WYX_onUnload(
        [weakWindow = std::weak_ptr<zvp::Window>(self), weakMonitor = std::weak_ptr<iOS_Rating>(monitor)] {
            auto window = weakWindow.lock();
            auto monitor = weakMonitor.lock();
            if (window && monitor && window->AssociatedObject(iOS_Rating::monitorObjectKey) == monitor)
                window->SetAssociatedObject(iOS_Rating::monitorObjectKey, nullptr);
        });
}

bool INTERNAL_iOS_isWindowLevelMonitorInstalled() { return g_monitorInstalled; }

void INTERNAL_iOS_resetRatingObj() {
    INTERNAL_WYX_removeObserver(g_visibleToken);
    INTERNAL_WYX_removeObserver(g_hiddenToken);
    g_visibleToken = g_hiddenToken = 0;
    EndRatingObj();
    g_rateRequests = 0;
}

} // namespace WyxExtension
