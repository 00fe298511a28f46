#pragma once
// WyxExtension::App: the framework's application service. It has no per-object data (the
// game creates one instance and calls through it); everything lives in process-wide
// values, declared here as static members under their own names.
//
//   AppStartup.cpp  start-up, the game view controller and the controller registry
//   AppPause.cpp    pause-reason arbitration, app state and the framework state hub
//   AppEvents.cpp   the three timed event queues and the update tick
//   AppDialogs.cpp  system alerts, the toast and web links
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace zvp {
class ViewController;
class View;
class Window;
class AlertController;
} // namespace zvp

namespace WyxExtension {

class App {
public:
    // ---- Pause reasons and states ------------------------------------------------------

    // One bit per reason; any other 32-bit value is accepted as well.
    enum REASON_PAUSE : uint32_t {
        PAUSE_UNKNOWN = 0,
        PAUSE_BACKGROUND = 1,
        PAUSE_INACTIVE = 2,
        PAUSE_INTERSTITIAL = 4,
        PAUSE_REWARD_VIDEO = 8,
        PAUSE_GRID_PROMOTE = 16,
        PAUSE_VUZAVU = 32,
        PAUSE_NO_INTERNET = 64,
        PAUSE_INTRO_VIDEO = 128,
        PAUSE_LEGAL_DIALOG = 256,
        PAUSE_LEGAL_CUSTOMISE_DIALOG = 512,
        PAUSE_LEGAL_CONFIRM_DIALOG = 1024,
        PAUSE_LEGAL_SUBMENU_DIALOG = 2048,
        PAUSE_FORCE_RESTART_DIALOG = 4096,
        PAUSE_RATE_APP = 8192,
        PAUSE_AGE_GATE = 0x4000,
        PAUSE_MP_DIALOG = 0x8000,
        PAUSE_GAME_SERVICE = 0x10000,
        PAUSE_IN_APP_UPDATE = 0x20000,
        PAUSE_EXTERNAL_DIALOG = 0x40000,
        PAUSE_MUSIC_PICKER = 0x80000,
    };

    // The decision callback's answer. -1 stands for "no callback".
    enum DECIDE : int { DECIDE_NONE = -1, DECIDE_APPLY = 0, DECIDE_IGNORE = 1 };

    enum AUDIO_INTERRUPT : int { AUDIO_INTERRUPT_SESSION = 1 };

    enum APP_STATE : int {
        APP_STATE_DID_BECOME_ACTIVE = 0, // first did-become-active observer
        APP_STATE_DID_ENTER_BACKGROUND = 1,
        APP_STATE_WILL_ENTER_FOREGROUND = 2,
        APP_STATE_DID_BECOME_ACTIVE_RESUME = 3, // second did-become-active observer
        APP_STATE_WILL_RESIGN_ACTIVE = 4,
        APP_STATE_WILL_TERMINATE = 5,
    };

    // The framework's internal state reports.
    enum KAVO_WYX_STATE : int {
        KAVO_WYX_STATE_INTRO_PLAYING = 0,
        KAVO_WYX_STATE_INTRO_ENDED = 1,
        KAVO_WYX_STATE_BEGIN_TRACKING = 2,
        KAVO_WYX_STATE_ADS_INITED = 3,
        KAVO_WYX_STATE_ADS_DESTROYED = 4,
        KAVO_WYX_STATE_INTERNET_AVAILABLE = 5,
        KAVO_WYX_STATE_NO_INTERNET = 6,
        KAVO_WYX_STATE_SHOW_IN_APP_UPDATE = 7,
        KAVO_WYX_STATE_HIDE_IN_APP_UPDATE = 8,
        KAVO_WYX_STATE_NOTIFICATION_GRANTED = 11,
        KAVO_WYX_STATE_NOTIFICATION_REFUSED = 12,
    };

    enum ORIENTATION : int {
        ORIENTATION_PORTRAIT = 0,
        ORIENTATION_LANDSCAPE = 1,
        ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
        ORIENTATION_ALL = 3,
    };

    enum HANDLE_AVPLAYER : int { HANDLE_AVPLAYER_PLAY = 0, HANDLE_AVPLAYER_PAUSE = 1 };

    using ActiveGameFunc = std::function<DECIDE(bool active, REASON_PAUSE reason, unsigned mask, bool changed)>;
    using PlaySoundFunc = std::function<void(bool play, AUDIO_INTERRUPT kind)>;
    using AppStateFunc = std::function<void(APP_STATE)>;
    using KavoStateFunc = std::function<void(KAVO_WYX_STATE)>;
    using OrientationFunc = std::function<ORIENTATION()>;
    using CanRotateFunc = std::function<bool()>;

    // ---- Pause arbitration (AppPause.cpp) ----------------------------------------------

    static void setActiveGameFunc(const ActiveGameFunc& func);
    static void activeGame(bool active, REASON_PAUSE reason);
    static bool isGamePause();
    static void setFuncPlaySound(const PlaySoundFunc& func);
    static void askUserNotificationPermission();

    static void setCallBackAppState(const AppStateFunc& func);
    static void setCallBackKavoState(const KavoStateFunc& func);
    static void setSupportedOrientation(const OrientationFunc& orientation, const CanRotateFunc& canRotate);
    static ORIENTATION INTERNAL_WYX_supportedOritentation();
    static bool INTERNAL_WYX_canRotate();

    static std::string INTERNAL_getStringReason(REASON_PAUSE reason);
    static bool INTERNAL_containMaskPauseGame(REASON_PAUSE reason);
    static bool isReasonPauseToBlurBackground(REASON_PAUSE reason);

    static bool isAdsInterrupt();
    static void setAdsInterrupt(bool value);
    static bool isAdsShowError();
    static void setAdsShowError();
    static void clearAdsShowError();
    static bool isGameDraw();
    static void setGameDraw(bool value);
    static void exitGame();
    static void showRateAppBySystem();

    static void INTERNAL_WYX_setAppState(APP_STATE state);
    static void INTERNAL_WYX_runPlaySound(bool play, AUDIO_INTERRUPT kind);
    static void INTERNAL_WYX_callBackKavoState(KAVO_WYX_STATE state);

    static ActiveGameFunc __wyx_active_game_fu;
    static PlaySoundFunc __wyx_func_play_sound;
    static AppStateFunc __wyx_app_state_fu;
    static KavoStateFunc __wyx_kavo_wyx_callback;
    static OrientationFunc __wyx_func_supported_orientation;
    static CanRotateFunc __wyx_func_can_rotate_device;

    static uint32_t __wyx_g_flag_pause_reason;
    static bool __wyx_g_have_pause_update;
    static bool __wyx_g_have_pause_interstial;
    static bool __wyx_g_is_show_interstial_error;
    static bool __wyx_g_have_draw_frame;
    static bool __wyx_have_no_internet_event;

    // ---- Start-up and the view-controller registry (AppStartup.cpp) --------------------

    // window: a zvp::Window* or null; rootViewController: a zvp::ViewController* or null.
    static void INTERNAL_IOS_onInit(void* window, void* rootViewController);
    static void INTERNAL_IOS_onViewDidLoad(zvp::ViewController* controller);
    static void IOS_setRootViewController(void* viewController);

    static std::shared_ptr<zvp::ViewController> INTERNAL_IOS_getGameViewController();
    static std::shared_ptr<zvp::ViewController> INTERNAL_IOS_getRootViewController();
    static std::shared_ptr<zvp::View> INTERNAL_IOS_getRootView();
    static std::shared_ptr<zvp::View> INTERNAL_IOS_getGameView();
    static void INTERNAL_IOS_onSetGLView(void* view);
    static std::shared_ptr<zvp::View> INTERNAL_IOS_getGLView();
    static std::shared_ptr<zvp::ViewController> INTERNAL_IOS_getTopViewController();
    static void INTERNAL_IOS_pushViewController(const std::shared_ptr<zvp::ViewController>& vc, bool push);
    static std::shared_ptr<zvp::ViewController> INTERNAL_IOS_getWyxViewController();
    static std::shared_ptr<zvp::View> INTERNAL_IOS_getWyxView();
    static void INTERNAL_IOS_visibleWyxView(bool visible);
    static bool INTERNAL_IOS_onHandleCurrentAVPlayer(HANDLE_AVPLAYER handle);

    static unsigned long INTERNAL_IOS_supportedInterfaceOrientations();
    static unsigned long INTERNAL_getSupportedOritentation();
    static unsigned long INTERNAL_IOS_supportedAppOrientation();
    static bool INTERNAL_IOS_shouldAutorotate();

    // Resident and physical memory in bytes; false with an error text when unavailable.
    using MemoryProbe = std::function<bool(uint64_t& resident, uint64_t& physical, std::string& error)>;
#ifdef WYX_FRAMEWORK_PRIVATE
    // Replaces the process probe (/proc/self/statm and sysconf); an empty function restores it.
    static void INTERNAL_setMemoryProbe(MemoryProbe probe);
    static int INTERNAL_needToReleaseResourceMemWarning();
#endif

    static std::shared_ptr<zvp::ViewController> __wyx_ios_game_view_controller;
    static std::shared_ptr<zvp::View> __wyx_ios_gl_view;
    static std::shared_ptr<zvp::ViewController> __wyx_ios_wyx_view_controller;
    static std::vector<std::shared_ptr<zvp::ViewController>> __wyx_ios_view_stack_controller;
    // A full-screen video player slot; nothing fills it in this system.
    struct AVPlayerController {
        virtual ~AVPlayerController() = default;
        virtual void play() = 0;
        virtual void pause() = 0;
    };
    static std::shared_ptr<AVPlayerController> __wyx_ios_current_av_player_controller;

    // ---- Event queues and the update tick (AppEvents.cpp) ------------------------------

    using EventFunc = std::function<void(void*, void*)>;

    struct wyx_app_event {
        void* first = nullptr;
        void* second = nullptr;
        EventFunc body;
        float delay = 0;
        bool done = false;
    };
    static constexpr int kEventQueueCapacity = 100;

    static void addEvent(const EventFunc& body, void* first, void* second, float delay);
    static void addEventSEQ(const EventFunc& body, void* first, void* second, float delay);
    static void addEventGLNative(const EventFunc& body, void* first, void* second, float delay);
    static void IOS_triggerQueueInGLThread();
    static void INTERNAL_WYX_updateEventGLNative(float timeStep);
    static void INTERNAL_WYX_updateEvent(float timeStep);

    static wyx_app_event __wyx_ev_queue[kEventQueueCapacity];
    static int __wyx_number_event;
    static wyx_app_event __wyx_ev_queue_seq[kEventQueueCapacity];
    static int __wyx_number_event_seq;
    static wyx_app_event __wyx_ev_queue_gl_native[kEventQueueCapacity];
    static int __wyx_number_event_gl_native;
    static bool __wyx_ios_use_thread_trigger_gl_queue;
    static float __wyx_time_show_popup_no_internet;

    // ---- System dialogs (AppDialogs.cpp) ------------------------------------------------

    using DialogCallback = std::function<void(int button)>;

    struct wyx_dialog_system {
        void* owner = nullptr; // the alert controller shown for it, not retained
        std::string title;
        std::string message;
        std::string firstButton;
        std::string secondButton;
        DialogCallback resultCallback;
        int kind = 0;

        static wyx_dialog_system* create(void* owner, const DialogCallback& callback, int kind);
        void setInfoDialog(const std::string& title, const std::string& message, const std::string& firstButton,
                           const std::string& secondButton);
        wyx_dialog_system* clone() const;
        // The caller's callback with the button, then the record leaves the screen.
        void callback(int button);
        void onShowDialog();
    };

    static bool INTERNAL_WYX_onVisibleSystemDialog(wyx_dialog_system* record, bool visible);
    static wyx_dialog_system* INTERNAL_WYX_getDialogByObject(void* owner,
                                                             const std::function<bool(void*, void*)>& match);
#ifdef WYX_FRAMEWORK_PRIVATE
    // Destroys the records taken off the screen.
    static void INTERNAL_WYX_emptyDialogTrash();
#endif

    static std::list<wyx_dialog_system*> __wyx_internal_list_system_dialog_visible;
    static std::list<wyx_dialog_system*> __wyx_internal_list_trash_dialog;
    static std::list<wyx_dialog_system*> __wyx_ios_temp_ls_dialog_visible;

    // ---- Splash video (IntroVideo.cpp) --------------------------------------------------

    static bool playKavoLogo();
    static void setNeedPlayKavoLogo(bool need);
    static void IOS_setDefaultAVAudioSession();
    static bool __wyx_have_play_intro;
};

// The framework's general per-frame pump and its registered update functions.
void WyxUpdate(float timeStep);
void registerUpdate(const std::function<void(float)>& update);
extern std::vector<std::function<void(float)>> list_updates;

// Steps of the update tick: the snapshot correction and the no-internet countdown.
void INTERNAL_updateGLBackgroundChange();
void INTERNAL_updateCheckInternet(float timeStep);

bool isEnoughtAge();

// A platform string from the UTF-8 bytes, the whole length (zero bytes included).
std::string IOS_ConvertStr(const std::string& text);

// The iOS halves of the system alert, the toast and web links.
App::wyx_dialog_system* INTERNAL_IOS_createAlertView(const std::string& title, const std::string& message,
                                                     const std::string& firstButton, const std::string& secondButton,
                                                     const App::DialogCallback& callback, int kind);
// extraOption: the second option word of the callers (0); the dialog does not read it.
void IOS_showDialogWithParam(const std::string& title, const std::string& message, const std::string& firstButton,
                             const std::string& secondButton, const App::DialogCallback& callback, int kind,
                             int extraOption);
void IOS_showToast(const std::string& text, float delaySeconds, float durationSeconds);
void IOS_showURL(const char* url);

} // namespace WyxExtension
