// Pause-reason arbitration, the application-state model, the framework state hub and the
// callbacks the game registers.
#include "framework/core/App.h"
#include "framework/core/GLBackground.h"
#include "framework/core/ServicesLink.h"
#include "framework/core/WyxLog.h"

namespace WyxExtension {

// Holds the game's pause state as a bit mask of reasons, and from it derives the paused flag, the
// snapshot over the game and the banner pause. Life-cycle states and KAVO_WYX_STATE events come in
// through INTERNAL_WYX_setAppState and INTERNAL_WYX_callBackKavoState, which turn some of them
// into activeGame calls and then hand the state to the game's callback. Reasons are bits and are
// not counted, so each pause is matched by one resume with the same reason. The callbacks and
// flags are static, shared by the whole program, and an unset callback is either skipped or
// replaced by a default answer.
App::ActiveGameFunc App::__wyx_active_game_fu;
App::PlaySoundFunc App::__wyx_func_play_sound;
App::AppStateFunc App::__wyx_app_state_fu;
App::KavoStateFunc App::__wyx_kavo_wyx_callback;
App::OrientationFunc App::__wyx_func_supported_orientation;
App::CanRotateFunc App::__wyx_func_can_rotate_device;

// Bits of the reasons held at present; zero means none. It can disagree with the paused flag
// below, because the game's answer in activeGame may hold a change back or force it through.
uint32_t App::__wyx_g_flag_pause_reason = 0;
// The pause state as last applied, which isGamePause reports. activeGame moves it after the game
// has been asked.
bool App::__wyx_g_have_pause_update = false;
bool App::__wyx_g_have_pause_interstial = false;
bool App::__wyx_g_is_show_interstial_error = false;
bool App::__wyx_g_have_draw_frame = false;
// Follows the latest connectivity event: NO_INTERNET sets it and INTERNET_AVAILABLE clears it.
bool App::__wyx_have_no_internet_event = false;

namespace {
// Reasons whose pause and resume leave the snapshot and the banners alone.
bool IsExempt(uint32_t reason) {
    // The value is compared whole, so this expects a single reason and not a combined mask. A
    // reason absent from the list gets the snapshot and the banner pause, so a new one must be
    // listed here to opt out.
    switch (reason) {
    case App::PAUSE_UNKNOWN:
    case App::PAUSE_BACKGROUND:
    case App::PAUSE_INACTIVE:
    case App::PAUSE_INTERSTITIAL:
    case App::PAUSE_REWARD_VIDEO:
    case App::PAUSE_GRID_PROMOTE:
    case App::PAUSE_VUZAVU:
    case App::PAUSE_INTRO_VIDEO:
    case App::PAUSE_AGE_GATE: return true;
    default: return false;
    }
}
} // namespace

// Builds the text for activeGame's log lines: PAUSE_BACKGROUND gives
// "REASON_PAUSE::PAUSE_BACKGROUND", and a value without a case gives the bare prefix.
std::string App::INTERNAL_getStringReason(REASON_PAUSE reason) {
    const char* name = "";
    switch (static_cast<uint32_t>(reason)) {
    case PAUSE_UNKNOWN: name = "PAUSE_UNKNOWN"; break;
    case PAUSE_BACKGROUND: name = "PAUSE_BACKGROUND"; break;
    case PAUSE_INACTIVE: name = "PAUSE_INACTIVE"; break;
    case PAUSE_INTERSTITIAL: name = "PAUSE_INTERSTITIAL"; break;
    case PAUSE_REWARD_VIDEO: name = "PAUSE_REWARD_VIDEO"; break;
    case PAUSE_GRID_PROMOTE: name = "PAUSE_GRID_PROMOTE"; break;
    case PAUSE_VUZAVU: name = "PAUSE_VUZAVU"; break;
    case PAUSE_NO_INTERNET: name = "PAUSE_NO_INTERNET"; break;
    case PAUSE_INTRO_VIDEO: name = "PAUSE_INTRO_VIDEO"; break;
    case PAUSE_LEGAL_DIALOG: name = "PAUSE_LEGAL_DIALOG"; break;
    case PAUSE_LEGAL_CUSTOMISE_DIALOG: name = "PAUSE_LEGAL_CUSTOMISE_DIALOG"; break;
    case PAUSE_LEGAL_CONFIRM_DIALOG: name = "PAUSE_LEGAL_CONFIRM_DIALOG"; break;
    case PAUSE_FORCE_RESTART_DIALOG: name = "PAUSE_FORCE_RESTART_DIALOG"; break;
    case PAUSE_RATE_APP: name = "PAUSE_RATE_APP"; break;
    case PAUSE_AGE_GATE: name = "PAUSE_AGE_GATE"; break;
    case PAUSE_MP_DIALOG: name = "PAUSE_MP_DIALOG"; break;
    case PAUSE_GAME_SERVICE: name = "PAUSE_GAME_SERVICE"; break;
    case PAUSE_IN_APP_UPDATE: name = "PAUSE_IN_APP_UPDATE"; break;
    case PAUSE_EXTERNAL_DIALOG: name = "PAUSE_EXTERNAL_DIALOG"; break;
    default: break; // PAUSE_LEGAL_SUBMENU_DIALOG and PAUSE_MUSIC_PICKER log without a name
    }
    return std::string("REASON_PAUSE::") + name;
}

// All bits of the argument must be held. The tests in activeGame are looser for a value of several
// bits, where one shared bit is enough.
bool App::INTERNAL_containMaskPauseGame(REASON_PAUSE reason) { return (__wyx_g_flag_pause_reason & reason) == reason; }

bool App::isReasonPauseToBlurBackground(REASON_PAUSE reason) { return !IsExempt(reason); }

void App::setActiveGameFunc(const ActiveGameFunc& func) { __wyx_active_game_fu = func; }
void App::setFuncPlaySound(const PlaySoundFunc& func) { __wyx_func_play_sound = func; }
void App::setCallBackAppState(const AppStateFunc& func) { __wyx_app_state_fu = func; }
void App::setCallBackKavoState(const KavoStateFunc& func) { __wyx_kavo_wyx_callback = func; }

void App::setSupportedOrientation(const OrientationFunc& orientation, const CanRotateFunc& canRotate) {
    __wyx_func_supported_orientation = orientation;
    __wyx_func_can_rotate_device = canRotate;
}

// Landscape is the answer until the game registers a callback.
// INTERNAL_IOS_supportedInterfaceOrientations uses the result as a table index.
App::ORIENTATION App::INTERNAL_WYX_supportedOritentation() {
    return __wyx_func_supported_orientation ? __wyx_func_supported_orientation() : ORIENTATION_LANDSCAPE;
}

bool App::INTERNAL_WYX_canRotate() { return __wyx_func_can_rotate_device ? __wyx_func_can_rotate_device() : true; }

bool App::isGamePause() { return __wyx_g_have_pause_update; }

// Adds or removes one reason, lets the game decide, then applies the result. Leaving and reopening
// the app shows the mask at work: INACTIVE is added (changed), BACKGROUND is added (not changed),
// BACKGROUND is removed (INACTIVE remains, not changed), INACTIVE is removed (mask 0, changed). By
// default the game therefore pauses once and resumes once.
void App::activeGame(bool active, REASON_PAUSE reason) {
    const std::string reasonName = INTERNAL_getStringReason(reason);
    const char* activeText = active ? "true" : "false";
    INTERNAL_WYX_log("Wyx_App : activeGame0 %s and reason %s", activeText, reasonName.c_str());

    const uint32_t mask = __wyx_g_flag_pause_reason;
    bool changed = false;
    if (active) {
        // Resuming for a reason that is not held ends here, before the game is asked. This happens
        // at launch, when the app becomes active without having resigned first.
        if ((mask & reason) == 0) {
            INTERNAL_WYX_log(
                "ERROR : Wyx_App : activeGame=true and reason %s failed due the flag not contain "
                "reason pause",
                reasonName.c_str());
            return;
        }
        __wyx_g_flag_pause_reason = mask & ~static_cast<uint32_t>(reason);
        // Only the removal of the last reason counts as a change; while another is held the game
        // stays paused by default.
        changed = __wyx_g_flag_pause_reason == 0;
        if (changed) INTERNAL_WYX_log("Wyx_App : activeGame0 : remove reason : VALID");
    } else {
        // A repeated pause for a held reason is dropped, so two pauses followed by one resume
        // leave the reason released.
        if ((mask & reason) != 0) {
            INTERNAL_WYX_log(
                "ERROR : Wyx_App : activeGame=false and reason %s failed due the flag have contain "
                "reason pause",
                reasonName.c_str());
            return;
        }
        // Judged on the mask from before this reason is added: the first reason pauses, later ones
        // merely join.
        changed = mask == 0;
        if (changed) INTERNAL_WYX_log("Wyx_App : activeGame0 : Add reason : VALID");
        __wyx_g_flag_pause_reason = mask | reason;
    }

    // The mask is already updated when the game is asked, so the callback sees the new set of
    // reasons, and its answer does not undo that update.
    const DECIDE decision =
        __wyx_active_game_fu ? __wyx_active_game_fu(active, reason, __wyx_g_flag_pause_reason, changed) : DECIDE_NONE;
    INTERNAL_WYX_log("Wyx_App : activeGame1 %s and reason %s", activeText, reasonName.c_str());

    // DECIDE_APPLY goes ahead even if other reasons are still held, DECIDE_NONE follows the
    // changed value, and any other answer leaves the paused flag, snapshot and banners as they
    // are.
    if (!(decision == DECIDE_APPLY || (decision == DECIDE_NONE && changed))) return;

    __wyx_g_have_pause_update = !active;

    // A snapshot must never stay over a running game. The update tick that would take down
    // a snapshot left by an exempt resume has no caller in this system, so the paused flag
    // turning false takes it down here.
    if (!__wyx_g_have_pause_update && INTERNAL_WYX_isVisibleGLBackground()) {
        if (INTERNAL_WYX_visibleGLBackground(false))
            if (auto resume = INTERNAL_WYX_servicesLinks().resumeBanner) resume(PAUSE_UNKNOWN);
        return;
    }

    if (IsExempt(reason)) return;

    // The call returns true only if the requested visibility differs from the current one, so a
    // further pause under a snapshot already requested does not pause the banner again.
    if (INTERNAL_WYX_visibleGLBackground(!active)) {
        const ServicesLinks& services = INTERNAL_WYX_servicesLinks();
        // The banner's pause belongs to the arbitration, not to the reason that moved it.
        if (auto banner = __wyx_g_have_pause_update ? services.pauseBanner : services.resumeBanner)
            banner(PAUSE_UNKNOWN);
    }
}

void App::askUserNotificationPermission() {
    if (auto ask = INTERNAL_WYX_servicesLinks().askNotificationPermission) ask();
}

bool App::isAdsInterrupt() { return __wyx_g_have_pause_interstial; }
void App::setAdsInterrupt(bool value) { __wyx_g_have_pause_interstial = value; }
bool App::isAdsShowError() { return __wyx_g_is_show_interstial_error; }
// Latches the error until clearAdsShowError is called.
void App::setAdsShowError() { __wyx_g_is_show_interstial_error = true; }
void App::clearAdsShowError() { __wyx_g_is_show_interstial_error = false; }
bool App::isGameDraw() { return __wyx_g_have_draw_frame; }
void App::setGameDraw(bool value) { __wyx_g_have_draw_frame = value; }
void App::exitGame() {}
void App::showRateAppBySystem() {
    if (auto request = INTERNAL_WYX_servicesLinks().requestReview) request();
}

bool isEnoughtAge() { return true; }

// The pause state is updated before the game's callback runs, so the callback can rely on
// isGamePause. States without a case, such as APP_STATE_DID_BECOME_ACTIVE, change no reason and
// are just passed on.
void App::INTERNAL_WYX_setAppState(APP_STATE state) {
    switch (state) {
    case APP_STATE_DID_ENTER_BACKGROUND: activeGame(false, PAUSE_BACKGROUND); break;
    case APP_STATE_WILL_ENTER_FOREGROUND: activeGame(true, PAUSE_BACKGROUND); break;
    case APP_STATE_DID_BECOME_ACTIVE_RESUME: activeGame(true, PAUSE_INACTIVE); break;
    case APP_STATE_WILL_RESIGN_ACTIVE: activeGame(false, PAUSE_INACTIVE); break;
    default: break;
    }
    if (__wyx_app_state_fu) __wyx_app_state_fu(state);
}

void App::INTERNAL_WYX_runPlaySound(bool play, AUDIO_INTERRUPT kind) {
    if (__wyx_func_play_sound) __wyx_func_play_sound(play, kind);
}

void App::INTERNAL_WYX_callBackKavoState(KAVO_WYX_STATE state) {
    switch (state) {
    case KAVO_WYX_STATE_INTRO_ENDED:
        // Set before the resume, so the active-game callback already finds drawing enabled.
        setGameDraw(true);
        activeGame(true, PAUSE_INTRO_VIDEO);
        break;
    case KAVO_WYX_STATE_BEGIN_TRACKING:
        if (auto begin = INTERNAL_WYX_servicesLinks().trackingBegins) begin();
        break;
    case KAVO_WYX_STATE_ADS_INITED:
        if (auto initialised = INTERNAL_WYX_servicesLinks().adsInitialised) initialised();
        break;
    case KAVO_WYX_STATE_ADS_DESTROYED:
        if (auto destroyed = INTERNAL_WYX_servicesLinks().adsDestroyed) destroyed();
        break;
    case KAVO_WYX_STATE_INTERNET_AVAILABLE: __wyx_have_no_internet_event = false; break;
    case KAVO_WYX_STATE_NO_INTERNET:
        __wyx_have_no_internet_event = true;
        // The no-internet check is started only while the game is paused with the music picker
        // among the held reasons; otherwise the event just leaves its flag set.
        if (__wyx_g_have_pause_update && (__wyx_g_flag_pause_reason & PAUSE_MUSIC_PICKER) != 0)
            INTERNAL_updateCheckInternet(__wyx_time_show_popup_no_internet);
        break;
    case KAVO_WYX_STATE_SHOW_IN_APP_UPDATE: activeGame(false, PAUSE_IN_APP_UPDATE); break;
    case KAVO_WYX_STATE_HIDE_IN_APP_UPDATE: activeGame(true, PAUSE_IN_APP_UPDATE); break;
    default: break;
    }
    // Runs last and for every state, including those the switch ignores.
    if (__wyx_kavo_wyx_callback) __wyx_kavo_wyx_callback(state);
}

} // namespace WyxExtension
