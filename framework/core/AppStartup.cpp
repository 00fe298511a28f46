// Framework start-up: the life-cycle, audio-interruption and promotion observers, the game
// view controller and the small registry of controllers the framework presents on.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/core/App.h"
#include "framework/core/Exports.h"
#include "framework/core/GLBackground.h"
#include "framework/core/MainViewController.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/ServicesLink.h"
#include "framework/core/SupportServices.h"
#include "framework/core/Texts.h"
#include "framework/core/WyxLog.h"
#include "framework/core/WyxUIKit.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/Object.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension {

// Connects the host application to the framework: it stores the game's view controller and GL
// view, turns platform notifications into App states, and answers the host's C calls. Start-up
// runs through INTERNAL_IOS_onInit, which registers the root controller and then the observers;
// their handlers feed INTERNAL_WYX_setAppState, and from there the pause logic. The base
// controllers register themselves when their view loads, so the root may arrive by either way, and
// the first one is kept. The static pointers share ownership of what they hold, while the C
// functions hand out bare pointers. Some registrations happen already at library load, before any
// host call.
std::shared_ptr<zvp::ViewController> App::__wyx_ios_game_view_controller;
std::shared_ptr<zvp::View> App::__wyx_ios_gl_view;
std::shared_ptr<zvp::ViewController> App::__wyx_ios_wyx_view_controller;
std::vector<std::shared_ptr<zvp::ViewController>> App::__wyx_ios_view_stack_controller;
std::shared_ptr<App::AVPlayerController> App::__wyx_ios_current_av_player_controller;

std::string IOS_ConvertStr(const std::string& text) { return text; }

namespace {
// Indexed by the value of App::ORIENTATION, so the order must follow that enum. The last entry
// joins the other three: 2 + 24 + 4 = 30.
constexpr unsigned long kOrientationMasks[4] = {2, 24, 4, 30};

// The framework keeps what the host hands it for the process, so it can only take objects
// held by shared ownership; anything else (an object on the host's stack, say) is ignored
// like a nil argument instead of ending the process.
template <class T>
std::shared_ptr<T> Held(void* p) {
    // The address must have been a T* when it became void*, because the cast back adjusts nothing.
    // A pointer to a derived class should be converted to T* first. An object without a shared
    // owner gives an empty weak pointer, and so a null result.
    if (!p) return nullptr;
    return std::dynamic_pointer_cast<T>(static_cast<T*>(p)->weak_from_this().lock());
}

// The overlay's interface file holds one WyxView: touches pass through it except where an
// interactive subview takes them.
class OverlayViewController : public zvp::ViewController {
public:
    // The frame is the main screen's bounds at the moment the view loads.
    void LoadView() override { SetView(std::make_shared<WyxView>(zvp::Screen::MainBounds())); }
    void ViewDidLoad() override { GetView()->SetBackgroundColor({0, 0, 0, 0}); }
};

// Made on first use, so it does not depend on the order of static initialisation. An empty probe
// means that ProcessMemory does the measuring.
App::MemoryProbe& MemoryProbeSlot() {
    static App::MemoryProbe probe;
    return probe;
}

// Gives resident and installed memory in bytes. On failure it returns false with a message in
// error and leaves both numbers untouched.
bool ProcessMemory(uint64_t& resident, uint64_t& physical, std::string& error) {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        // Read straight after the failed open, before another library call can overwrite errno.
        error = std::strerror(errno);
        return false;
    }
    unsigned long long size = 0, pages = 0;
    // The first two fields of statm are the total and the resident size, both in pages; the first
    // is read just to reach the second.
    const int n = std::fscanf(f, "%llu %llu", &size, &pages);
    std::fclose(f);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long physPages = sysconf(_SC_PHYS_PAGES);
    // sysconf reports failure as -1, which must be caught before the casts to unsigned below turn
    // it into a huge size.
    if (n != 2 || pageSize <= 0 || physPages <= 0) {
        error = "(os/kern) failure";
        return false;
    }
    // With 4096-byte pages, 25600 resident pages give 104857600 bytes.
    resident = pages * static_cast<uint64_t>(pageSize);
    physical = static_cast<uint64_t>(physPages) * static_cast<uint64_t>(pageSize);
    return true;
}

// Stops the game's sound when an interruption begins, and restarts it once the audio session could
// be made active again.
void OnAudioInterruption(const zvp::Notification& note) {
    const std::string info = note.DescribeUserInfo();
    INTERNAL_WYX_log("iOS_App_Wyx : Interruption notification %s received! and key %s", note.name.c_str(),
                     info.c_str());
    if (note.name != zvp::kAudioSessionInterruptionNotification) return;
    long long type = -1;
    // Type 1 is handled as the beginning. Any other value, or a notification without the key,
    // falls through to the path that ends the interruption.
    if (note.IntegerValue(zvp::kAudioSessionInterruptionTypeKey, type) && type == 1) {
        App::INTERNAL_WYX_runPlaySound(false, App::AUDIO_INTERRUPT_SESSION);
        return;
    }
    std::string error;
    const bool activated =
        zvp::AudioSession::Shared().SetActive(true, zvp::AudioSession::OptionNotifyOthersOnDeactivation, &error);
    // If the session cannot be activated the game is not told to play, and the error goes to the
    // log alone.
    if (activated) App::INTERNAL_WYX_runPlaySound(true, App::AUDIO_INTERRUPT_SESSION);
    INTERNAL_WYX_log("iOS_App_Wyx : Interruption ended with error %s !", activated ? "(null)" : error.c_str());
}

// Loading the framework registers its URL filter, before the host's first call; start-up
// registers it once more. This runs during static initialisation, so the filter may rely
// only on state that is constant-initialised or made on first use.
[[maybe_unused]] const bool g_urlFilterRegisteredAtLoad = (IOS_InitURLProtocol(), true);

// The framework's base controllers are known by name, like the platform's own classes. Both
// registrations below end when the framework is unloaded: a host may dlclose the library,
// and the platform library it leaves loaded must keep none of the framework's code.
const zvp::ClassRegistration<Wyx_iOS_Main_VC> g_mainVCClass{"Wyx_iOS_Main_VC"};
const zvp::ClassRegistration<Wyx_iOS_Main_GLKVC> g_mainGLKVCClass{"Wyx_iOS_Main_GLKVC"};

// Every view controller's appearance calls are reported, from the moment the framework is
// loaded, once per call of the base implementation.
const zvp::AppearanceHookRegistration g_appearanceHook{[](zvp::ViewController& vc, zvp::Appearance state, bool) {
    // The state crosses the C boundary as an int, so the receiver sees the numeric values of
    // zvp::Appearance.
    __c_wyx_ios_on_vc_state_callback(&vc, static_cast<int>(state));
}};
} // namespace

// Either argument may be null. A null window skips the gesture set-up, and a null controller
// leaves the root to be registered later from a base controller's ViewDidLoad.
void App::INTERNAL_IOS_onInit(void* window, void* rootViewController) {
    IOS_setRootViewController(rootViewController);

    if (window) {
        // With the delay off, the window's gesture recognisers no longer hold back the start of a
        // touch, and the views below receive it at once.
        for (auto& g : static_cast<zvp::Window*>(window)->GestureRecognizers()) g->delaysTouchesBegan = false;
    }

    IOS_InitURLProtocol();

    // The observers stay for as long as the framework is loaded (a second start-up adds a
    // second set); unloading it takes them back, with the code they run.
    const auto main = zvp::DeliveryQueue::Main;
    // One platform notification is reported as two App states. This one just reaches the game's
    // callback, while APP_STATE_DID_BECOME_ACTIVE_RESUME, registered further down, also releases
    // PAUSE_INACTIVE.
    INTERNAL_WYX_addObserver(zvp::kDidBecomeActiveNotification, nullptr, main,
                             [](const zvp::Notification&) { INTERNAL_WYX_setAppState(APP_STATE_DID_BECOME_ACTIVE); });
    // Entering the background schedules the notifications, pauses the game under PAUSE_BACKGROUND
    // and then pauses the current AV player, if there is one.
    INTERNAL_WYX_addObserver(zvp::kDidEnterBackgroundNotification, nullptr, main, [](const zvp::Notification&) {
        if (auto schedule = INTERNAL_WYX_servicesLinks().registerNotifications) schedule();
        INTERNAL_WYX_setAppState(APP_STATE_DID_ENTER_BACKGROUND);
        INTERNAL_IOS_onHandleCurrentAVPlayer(HANDLE_AVPLAYER_PAUSE);
    });
    // Releases PAUSE_BACKGROUND only. PAUSE_INACTIVE is still held here, so by default the game
    // resumes when the app becomes active.
    INTERNAL_WYX_addObserver(zvp::kWillEnterForegroundNotification, nullptr, main, [](const zvp::Notification&) {
        if (auto remove = INTERNAL_WYX_servicesLinks().unregisterNotifications) remove();
        INTERNAL_WYX_setAppState(APP_STATE_WILL_ENTER_FOREGROUND);
    });
    INTERNAL_WYX_addObserver(zvp::kDidBecomeActiveNotification, nullptr, main, [](const zvp::Notification&) {
        INTERNAL_WYX_setAppState(APP_STATE_DID_BECOME_ACTIVE_RESUME);
    });
    // The platform sends this before the background notification, so the removal here does not
    // cancel what the background handler schedules afterwards.
    INTERNAL_WYX_addObserver(zvp::kWillResignActiveNotification, nullptr, main, [](const zvp::Notification&) {
        if (auto remove = INTERNAL_WYX_servicesLinks().unregisterNotifications) remove();
        INTERNAL_WYX_setAppState(APP_STATE_WILL_RESIGN_ACTIVE);
    });
    INTERNAL_WYX_addObserver(zvp::kWillTerminateNotification, nullptr, main, [](const zvp::Notification&) {
        // Network checking ends first, so it is already shut down when the game's callback hears
        // of the termination.
        INTERNAL_WYX_IOS_onEndNetworkChecking();
        INTERNAL_WYX_setAppState(APP_STATE_WILL_TERMINATE);
    });
    zvp::AudioSession* session = &zvp::AudioSession::Shared();
    INTERNAL_WYX_addObserver(zvp::kAudioSessionInterruptionNotification, session, main, OnAudioInterruption);
    INTERNAL_WYX_addObserver(zvp::kAudioSessionMediaServicesWereResetNotification, session, main,
                             [](const zvp::Notification& note) {
                                 const std::string info = note.DescribeUserInfo();
                                 INTERNAL_WYX_log(
                                     "Interruption AVAudioSessionMediaServicesWereResetNotification %s and "
                                     "key %s",
                                     note.name.c_str(), info.c_str());
                             });
    // The game's view is hidden while the grid interstitial is up, and the close handler below
    // shows it again; the two notifications have to come as a pair. Without a registered game
    // controller only the service link is called.
    INTERNAL_WYX_addObserver("willShowGridInterstitial", nullptr, main, [](const zvp::Notification&) {
        if (auto shown = INTERNAL_WYX_servicesLinks().gridInterstitialShown) shown();
        if (__wyx_ios_game_view_controller) __wyx_ios_game_view_controller->GetView()->SetHidden(true);
    });
    INTERNAL_WYX_addObserver("onCloseGridInterstitial", nullptr, main, [](const zvp::Notification&) {
        if (auto closed = INTERNAL_WYX_servicesLinks().gridInterstitialClosed) closed();
        if (__wyx_ios_game_view_controller) __wyx_ios_game_view_controller->GetView()->SetHidden(false);
    });
    zvp::AdNetwork::RegisterAppForAdNetworkAttribution();
}

// Called by both base controllers once their view has loaded. The parameter is typed, so the
// pointer is already a zvp::ViewController* when it turns into void* for Held.
void App::INTERNAL_IOS_onViewDidLoad(zvp::ViewController* controller) {
    IOS_setRootViewController(controller);
    if (controller) controller->SetNeedsUpdateOfHomeIndicatorAutoHidden();
}

void App::IOS_setRootViewController(void* viewController) {
    // The first controller wins: later calls, including the base controller's own after start-up
    // has named it, change nothing.
    if (!viewController || __wyx_ios_game_view_controller) return;
    std::shared_ptr<zvp::ViewController> controller = Held<zvp::ViewController>(viewController);
    if (!controller) return;
    // Stored before its view is asked for. Should that load the view, the base controller's
    // ViewDidLoad comes back into this method and finds the slot taken.
    __wyx_ios_game_view_controller = controller;
    INTERNAL_IOS_setUpGLBackground(INTERNAL_IOS_getGLView());
}

std::shared_ptr<zvp::ViewController> App::INTERNAL_IOS_getGameViewController() {
    return __wyx_ios_game_view_controller;
}
std::shared_ptr<zvp::ViewController> App::INTERNAL_IOS_getRootViewController() {
    return __wyx_ios_game_view_controller;
}

std::shared_ptr<zvp::View> App::INTERNAL_IOS_getRootView() {
    // The game view controller's view is loaded already when it registers itself.
    return __wyx_ios_game_view_controller ? __wyx_ios_game_view_controller->GetView() : nullptr;
}
std::shared_ptr<zvp::View> App::INTERNAL_IOS_getGameView() { return INTERNAL_IOS_getRootView(); }

// The first GL view wins, and the snapshot view moves into it. It may arrive before or after the
// root controller: if it comes first there is no snapshot view to move yet, and
// IOS_setRootViewController later builds it inside this view.
void App::INTERNAL_IOS_onSetGLView(void* view) {
    if (!view || __wyx_ios_gl_view) return;
    std::shared_ptr<zvp::View> glView = Held<zvp::View>(view);
    if (!glView) return;
    __wyx_ios_gl_view = glView;
    INTERNAL_IOS_changeGLBackground(__wyx_ios_gl_view);
}

// Falls back to the root view until a GL view is set, and is null while neither is known.
std::shared_ptr<zvp::View> App::INTERNAL_IOS_getGLView() {
    return __wyx_ios_gl_view ? __wyx_ios_gl_view : INTERNAL_IOS_getRootView();
}

// Picks the controller to present on: a visible video feed first, then the latest pushed
// controller, then the game's own, which may be null.
std::shared_ptr<zvp::ViewController> App::INTERNAL_IOS_getTopViewController() {
    const ServicesLinks& services = INTERNAL_WYX_servicesLinks();
    // Both links are checked before either is called, so a half-connected service falls through to
    // the stack.
    if (services.isVideoFeedVisible && services.videoFeedViewController && services.isVideoFeedVisible())
        return services.videoFeedViewController();
    if (!__wyx_ios_view_stack_controller.empty()) return __wyx_ios_view_stack_controller.back();
    return __wyx_ios_game_view_controller;
}

// The list holds each controller once, and removal works at any position. After pushing A, B and A
// again it holds A, B with B on top; removing A leaves B.
void App::INTERNAL_IOS_pushViewController(const std::shared_ptr<zvp::ViewController>& vc, bool push) {
    if (!vc) return;
    auto& stack = __wyx_ios_view_stack_controller;
    auto it = std::find(stack.begin(), stack.end(), vc);
    if (push) {
        if (it == stack.end()) stack.push_back(vc);
    } else if (it != stack.end()) {
        stack.erase(it);
    }
}

std::shared_ptr<zvp::ViewController> App::INTERNAL_IOS_getWyxViewController() {
    if (!__wyx_ios_wyx_view_controller) {
        __wyx_ios_wyx_view_controller = std::make_shared<OverlayViewController>();
        // Asks for the view at once, so the overlay is loaded by the time the controller is handed
        // out.
        __wyx_ios_wyx_view_controller->GetView();
    }
    return __wyx_ios_wyx_view_controller;
}

std::shared_ptr<zvp::View> App::INTERNAL_IOS_getWyxView() { return INTERNAL_IOS_getWyxViewController()->GetView(); }

// Attaches the overlay to a window or detaches it. Even a hide creates the overlay if it does not
// exist yet.
void App::INTERNAL_IOS_visibleWyxView(bool visible) {
    std::shared_ptr<zvp::View> overlay = INTERNAL_IOS_getWyxView();
    if (!visible) {
        overlay->RemoveFromSuperview();
        return;
    }
    // Without a key window the first window of the list serves; with no window at all the call
    // does nothing.
    std::shared_ptr<zvp::Window> window = zvp::Window::KeyWindow();
    if (!window) {
        auto all = zvp::Window::AllWindows();
        if (!all.empty()) window = all.front();
    }
    if (!window) return;
    window->AddSubview(overlay);
    // Puts the overlay above the window's other subviews.
    window->BringSubviewToFront(overlay);
}

// The result says whether a player exists, not whether it did anything: a handle other than pause
// or play still returns true.
bool App::INTERNAL_IOS_onHandleCurrentAVPlayer(HANDLE_AVPLAYER handle) {
    if (!__wyx_ios_current_av_player_controller) return false;
    if (handle == HANDLE_AVPLAYER_PAUSE)
        __wyx_ios_current_av_player_controller->pause();
    else if (handle == HANDLE_AVPLAYER_PLAY)
        __wyx_ios_current_av_player_controller->play();
    return true;
}

unsigned long App::INTERNAL_IOS_supportedInterfaceOrientations() {
    const int index = INTERNAL_WYX_supportedOritentation();
    // The index can come from the game's callback, so it is checked before the table is read. A
    // result of 2 gives 4, and a result of 7 gives 24, the same as index 1.
    return index >= 0 && index <= 3 ? kOrientationMasks[index] : 24;
}
unsigned long App::INTERNAL_getSupportedOritentation() { return INTERNAL_IOS_supportedInterfaceOrientations(); }
unsigned long App::INTERNAL_IOS_supportedAppOrientation() { return INTERNAL_IOS_supportedInterfaceOrientations(); }
bool App::INTERNAL_IOS_shouldAutorotate() { return INTERNAL_WYX_canRotate(); }

// Replaces the way memory is measured; an empty probe restores ProcessMemory.
void App::INTERNAL_setMemoryProbe(MemoryProbe probe) { MemoryProbeSlot() = std::move(probe); }

// Returns 1 when resident memory is above 40 percent of the installed memory, otherwise 0. A
// failed measurement also gives 0, so nothing is released on unknown figures.
int App::INTERNAL_needToReleaseResourceMemWarning() {
    uint64_t resident = 0, physical = 0;
    std::string error;
    const MemoryProbe& probe = MemoryProbeSlot();
    const bool ok = probe ? probe(resident, physical, error) : ProcessMemory(resident, physical, error);
    if (!ok) {
        INTERNAL_WYX_log("Error with task_info(): %s", error.c_str());
        return 0;
    }
    INTERNAL_WYX_log("didReceiveMemoryWarning : Memory in use (in bytes): %lu", static_cast<unsigned long>(resident));
    // The multiplication comes first because 10 / 25 alone is 0 in integers. With physical at 1000
    // the limit is 400: 401 asks for a release, 400 does not.
    if (resident > physical * 10 / 25) {
        INTERNAL_WYX_log("didReceiveMemoryWarning : Memory is over 40-percent, so release the resource");
        return 1;
    }
    return 0;
}

} // namespace WyxExtension

// ---- Base view controllers ----------------------------------------------------------------

using WyxExtension::App;

void Wyx_iOS_Main_VC::ViewDidLoad() {
    // The base implementation runs first, so the platform's own set-up is finished when the
    // framework registers the controller and adds its snapshot view.
    zvp::ViewController::ViewDidLoad();
    App::INTERNAL_IOS_onViewDidLoad(this);
}
bool Wyx_iOS_Main_VC::ShouldAutorotate() const { return App::INTERNAL_IOS_shouldAutorotate(); }
unsigned long Wyx_iOS_Main_VC::SupportedInterfaceOrientations() const {
    return App::INTERNAL_IOS_supportedInterfaceOrientations();
}

void Wyx_iOS_Main_GLKVC::ViewDidLoad() {
    zvp::GLKViewController::ViewDidLoad();
    App::INTERNAL_IOS_onViewDidLoad(this);
}
bool Wyx_iOS_Main_GLKVC::ShouldAutorotate() const { return App::INTERNAL_IOS_shouldAutorotate(); }
unsigned long Wyx_iOS_Main_GLKVC::SupportedInterfaceOrientations() const {
    return App::INTERNAL_IOS_supportedInterfaceOrientations();
}

// ---- Plain-function entry points ------------------------------------------------------------

extern "C" {

// An id without text becomes an empty string, so the caller never has to handle null from the
// lookup. The pooled copy keeps the characters valid after the temporary string is gone.
const char* __c_ios_get_str_id(int id) {
    const char* text = GetString8(id);
    return WyxExtension::INTERNAL_WYX_pooledText(WyxExtension::IOS_ConvertStr(text ? text : ""));
}

void __wyx_c_ios_init(void* window, void* rootViewController) { App::INTERNAL_IOS_onInit(window, rootViewController); }

// Bare pointers carry no ownership, so the caller must not delete them. This one is null until a
// root controller is registered.
void* __wyx_c_ios_get_root_vc() { return App::INTERNAL_IOS_getRootViewController().get(); }
void* __wyx_c_ios_get_root_view() { return App::INTERNAL_IOS_getRootView().get(); }
void __wyx_c_ios_set_gl_view(void* view) { App::INTERNAL_IOS_onSetGLView(view); }
void* __wyx_c_ios_get_gl_view() { return App::INTERNAL_IOS_getGLView().get(); }
void* __wyx_c_ios_get_top_vc() { return App::INTERNAL_IOS_getTopViewController().get(); }
// A controller without a shared owner becomes null in Held, and the push then ignores it.
void __wyx_c_ios_push_top_vc(void* viewController, bool push) {
    App::INTERNAL_IOS_pushViewController(WyxExtension::Held<zvp::ViewController>(viewController), push);
}
// Creates the overlay controller on first use, so this does not return null the way the root
// getters can.
void* __wyx_c_ios_get_wyx_vc() { return App::INTERNAL_IOS_getWyxViewController().get(); }
void* __wyx_c_ios_get_wyx_view() { return App::INTERNAL_IOS_getWyxView().get(); }
void __wyx_c_ios_visible_wyx_view(int visible) { App::INTERNAL_IOS_visibleWyxView(visible != 0); }

int __wyx_ios_c_use_wyx_view_controller() { return 0; }
int __wyx_c_isNeedToTrackFirst() { return 1; }
unsigned long __wyx_c_supported_app_orientaion() { return App::INTERNAL_IOS_supportedInterfaceOrientations(); }
int __wyx_c_need_to_release_resource_mem_warning() { return App::INTERNAL_needToReleaseResourceMemWarning(); }
void __c_wyx_ios_on_vc_state_callback(void*, int) {}

} // extern "C"

void __c_wyx_ios_on_vc_swizzle_method(const std::string& className, const std::vector<std::string>& classNames,
                                      zvp::Appearance method, const VcStateHandler& handler) {
    // The hook captures copies of the names and the handler, so the caller's own objects may go
    // away after this call.
    zvp::ViewController::AddAppearanceHook(
        [className, classNames, method, handler](zvp::ViewController& vc, zvp::Appearance state, bool) {
            if (state != method || !zvp::ClassRegistry::IsKindOf(vc, className)) return;
            // One appearance can call the handler several times: with a base class and its
            // subclass both listed, a controller of the subclass is reported under each name.
            for (const std::string& name : classNames)
                if (zvp::ClassRegistry::IsKindOf(vc, name) && handler) handler(name, vc);
        });
}
