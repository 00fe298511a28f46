/*
 * Events are turned into a name and, where they carry parameters, a JSON text, and then handed to
 * the tracking hooks together with the tracking object they are meant for. Calls that start, pause
 * or describe tracking go to the primary object first and then to the secondary one. The launch
 * counter lives in a replaceable store, with the user defaults as fallback, and decides whether
 * the first-open event is sent. Two C functions at the end give callers without C++ types the same
 * event calls.
 */
#include "framework/services/Tracking.h"

#include <limits>

#include "framework/core/WyxLog.h"
#include "framework/services/SdkHooks.h"
#include "platform/defaults/UserDefaults.h"

namespace WyxExtension::Tracking {

bool __wyx_have_begin_track_app = false;
bool __wyx_ios_use_anonymous_tracking = false;

namespace {
// The enum value is the index, so the order must follow EVENT_TRACKING: value 5 gives
// "ad_request". A new enumerator needs its name at the same position.
constexpr const char* kEventNames[] = {
    "first_open",        "ad_init",        "ad_complete",
    "pause_start",       "pause_duration", "ad_request",
    "ad_impression",     "ad_cache",       "ad_interstitial_clicked",
    "ad_native_clicked", "ad_clicked",     "vuzavu_btn_click",
    "vuzavu_btn_view",   "age_gate",       "first_seen_att",
    "att_status",
};
} // namespace

std::string convertEnum(EVENT_TRACKING event) {
    const int i = static_cast<int>(event);
    // A value outside the table gives an empty name, and the track functions still send the event
    // under it.
    if (i < 0 || i >= static_cast<int>(std::size(kEventNames))) return "";
    return kEventNames[i];
}

std::string INTERNAL_WYX_buildJson(const std::map<std::string, std::string>& params) {
    std::string json = "{";
    for (const auto& [key, value] : params) json += "\"" + key + "\":\"" + value + "\",";
    // Removes the comma after the last pair: a=1 and b=2 give {"a":"1","b":"2"}, in key order.
    // Without the check an empty map would lose its opening brace. Keys and values are inserted
    // unescaped, so they must already be valid inside a JSON string.
    if (!params.empty()) json.pop_back();
    return json + "}";
}

void track_event_pairs(OBJECT_TRACKING object, EVENT_TRACKING event, std::initializer_list<const char*> args) {
    std::map<std::string, std::string> params;
    // A null pointer ends the list early: "Type", "Reward", nullptr becomes {"Type":"Reward"}.
    for (auto it = args.begin(); it != args.end() && *it != nullptr; ++it) {
        const char* key = *it;
        if (++it == args.end() || *it == nullptr) break; // a key left without a value is dropped
        params.emplace(key, *it);                        // the first value of a repeated key wins
    }
    IOS_tracking_logTrackingEventWithJSONformat(object, convertEnum(event), INTERNAL_WYX_buildJson(params));
}

void track_event(EVENT_TRACKING event, const std::map<std::string, std::string>& params, OBJECT_TRACKING object) {
    track_event_arg(convertEnum(event), params, object);
}

void track_event_arg(const std::string& name, const std::map<std::string, std::string>& params,
                     OBJECT_TRACKING object) {
    const std::string json = INTERNAL_WYX_buildJson(params);
    INTERNAL_WYX_log("track_event_arg %s | %s", name.c_str(), json.c_str());
    IOS_tracking_logTrackingEventWithJSONformat(object, name, json);
}

RESULT trackEventJsonParams(const std::string& name, const std::string& json, OBJECT_TRACKING object) {
    return IOS_tracking_logTrackingEventWithJSONformat(object, name, json);
}

RESULT trackEvent(const std::string& name, OBJECT_TRACKING object) {
    return IOS_tracking_logTrackingEvent(object, name);
}

void INTERNAL_WYX_pauseTracking(bool pause) { IOS_pauseTracking(pause); }

void INTERNAL_WYX_beginTracking() {
    if (!__wyx_have_begin_track_app) __wyx_have_begin_track_app = true;
}

void setAnonymousTrackingEnable(bool enable) { IOS_setAnonymousTrackingEnable(enable); }

RESULT IOS_tracking_logTrackingEventWithJSONformat(OBJECT_TRACKING object, const std::string& name,
                                                   const std::string& json) {
    return __iOS_callfunc_logTrackingEvent3(object, name, json);
}

RESULT IOS_tracking_logTrackingEvent(OBJECT_TRACKING object, const std::string& name) {
    return __iOS_callfunc_logTrackingEvent1(object, name);
}

RESULT INTERNAL_IOS_initTracking() {
    // Both hook results are dropped, so RESULT_SUCCESS only says that both objects were asked,
    // even with no adapter set.
    __iOS_callfunc_initTracking(OBJECT_TRACKING_PRIMARY);
    __iOS_callfunc_initTracking(OBJECT_TRACKING_SECONDARY);
    return RESULT_SUCCESS;
}

RESULT IOS_beginTracking() {
    __iOS_callfunc_beginTracking(OBJECT_TRACKING_PRIMARY);
    __iOS_callfunc_beginTracking(OBJECT_TRACKING_SECONDARY);
    return RESULT_SUCCESS;
}

void INTERNAL_IOS_Tracking_printSDK() {
    __iOS_callfunc_track_printfSDK(OBJECT_TRACKING_PRIMARY);
    __iOS_callfunc_track_printfSDK(OBJECT_TRACKING_SECONDARY);
}

RESULT IOS_pauseTracking(bool pause) {
    __iOS_callfunc_pauseTracking(OBJECT_TRACKING_PRIMARY, pause);
    __iOS_callfunc_pauseTracking(OBJECT_TRACKING_SECONDARY, pause);
    return RESULT_SUCCESS;
}

namespace {
LaunchTimesStore& Store() {
    // Built on first use, so it is ready even when another static initialiser sets the store.
    static LaunchTimesStore store;
    return store;
}
} // namespace

// Passing a default LaunchTimesStore, whose functions are empty, returns the counter to the user
// defaults.
void INTERNAL_WYX_setLaunchTimesStore(LaunchTimesStore store) { Store() = std::move(store); }

RESULT IOS_saveLaunchTimes(OBJECT_TRACKING object) {
    LaunchTimesStore& store = Store();
    const long long launches = store.read ? store.read(kLaunchTimesKey)
                                          : static_cast<long long>(zvp::UserDefaults::IntegerForKey(kLaunchTimesKey));
    // The count comes from a settings file the user can edit: a value at the top of the
    // range stays there rather than overflowing.
    const long long next = launches < std::numeric_limits<long long>::max() ? launches + 1 : launches;
    // Reading and writing fall back separately, so a store should supply both functions; otherwise
    // the count is read in one place and written in another.
    if (store.write)
        store.write(kLaunchTimesKey, next);
    else
        zvp::UserDefaults::SetInteger(kLaunchTimesKey, next);
    // Uses the count from before the increment: 0 is saved as 1 and sends the event, 7 is saved as
    // 8 and answers RESULT_NOT_POSSIBLE, the normal result of later launches. Saving first means
    // that a failed hook call is not repeated on the next launch.
    if (launches == 0) return __iOS_callfunc_logTrackingEvent1(object, "first_open");
    return RESULT_NOT_POSSIBLE;
}

void IOS_setAnonymousTrackingEnable(bool enable) { __wyx_ios_use_anonymous_tracking = enable; }
bool INTERNAL_IOS_isAnonymousTrackingEnable() { return __wyx_ios_use_anonymous_tracking; }
bool INTERNAL_IOS_isConsentAnalyticsTracking() { return false; }

} // namespace WyxExtension::Tracking

extern "C" int logTrackingEventWithJSONformat(int object, const char* name, const char* json) {
    using namespace WyxExtension::Tracking;
    // Null becomes an empty text, because building a std::string from a null pointer is undefined.
    // The object number is cast without a range check.
    return IOS_tracking_logTrackingEventWithJSONformat(static_cast<OBJECT_TRACKING>(object), name ? name : "",
                                                       json ? json : "");
}

extern "C" int logTrackingEvent(int object, const char* name) {
    using namespace WyxExtension::Tracking;
    return IOS_tracking_logTrackingEvent(static_cast<OBJECT_TRACKING>(object), name ? name : "");
}
