#pragma once
// Analytics events: a fixed list of named events, a flat JSON text of string parameters
// and a launch counter, all handed to the tracking hooks.
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "framework/core/Result.h"
#include "framework/services/TrackingTypes.h"

namespace WyxExtension::Tracking {

std::string convertEnum(EVENT_TRACKING event);

#ifdef WYX_FRAMEWORK_PRIVATE
// The parameter text: {"key":"value",...} in ascending key order, nothing escaped.
std::string INTERNAL_WYX_buildJson(const std::map<std::string, std::string>& params);
#endif

// The C-string parameters of the form below, as one list: key and value alternately, read up
// to the first null pointer or the end of the list.
void track_event_pairs(OBJECT_TRACKING object, EVENT_TRACKING event, std::initializer_list<const char*> args);

// Parameters follow as C strings, key and value alternately, ended by a null pointer. A
// template rather than a C variadic: va_start on the enum before the dots is undefined, and
// an argument that is no C string is refused by the compiler instead of misread.
template <typename... Args>
void track_event(OBJECT_TRACKING object, EVENT_TRACKING event, Args... args) {
    track_event_pairs(object, event, {static_cast<const char*>(args)...});
}
void track_event(EVENT_TRACKING event, const std::map<std::string, std::string>& params, OBJECT_TRACKING object);
void track_event_arg(const std::string& name, const std::map<std::string, std::string>& params, OBJECT_TRACKING object);
RESULT trackEventJsonParams(const std::string& name, const std::string& json, OBJECT_TRACKING object);
RESULT trackEvent(const std::string& name, OBJECT_TRACKING object);

void INTERNAL_WYX_pauseTracking(bool pause);
void INTERNAL_WYX_beginTracking();
void setAnonymousTrackingEnable(bool enable);

RESULT IOS_tracking_logTrackingEventWithJSONformat(OBJECT_TRACKING object, const std::string& name,
                                                   const std::string& json);
RESULT IOS_tracking_logTrackingEvent(OBJECT_TRACKING object, const std::string& name);
RESULT INTERNAL_IOS_initTracking();
RESULT IOS_beginTracking();
void INTERNAL_IOS_Tracking_printSDK();
RESULT IOS_pauseTracking(bool pause);
RESULT IOS_saveLaunchTimes(OBJECT_TRACKING object);
void IOS_setAnonymousTrackingEnable(bool enable);
bool INTERNAL_IOS_isAnonymousTrackingEnable();
bool INTERNAL_IOS_isConsentAnalyticsTracking();

extern bool __wyx_have_begin_track_app;
extern bool __wyx_ios_use_anonymous_tracking;

// The user-defaults key of the launch counter.
inline constexpr const char* kLaunchTimesKey = "LaunchTimes";

// Where the launch counter is kept: the standard user defaults (absent reads as 0) unless
// another store is installed (tests).
struct LaunchTimesStore {
    std::function<long long(const std::string& key)> read;
    std::function<void(const std::string& key, long long value)> write;
};
#ifdef WYX_FRAMEWORK_PRIVATE
void INTERNAL_WYX_setLaunchTimesStore(LaunchTimesStore store);
#endif

} // namespace WyxExtension::Tracking

// The plain-function forms for hosts that bind by name.
extern "C" int logTrackingEventWithJSONformat(int object, const char* name, const char* json);
extern "C" int logTrackingEvent(int object, const char* name);
