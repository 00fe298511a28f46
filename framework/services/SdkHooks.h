/*
 * Three macro lists drive the code here: a row names one hook, and passing a list to a generator
 * macro turns its rows into a slot, a setter and a forwarder. This header applies the declaring
 * generator, and SdkHooks.cpp applies a defining one to the same rows, so declarations and
 * definitions cannot drift apart. At run time an adapter stores its function through the setter,
 * and framework code calls the forwarder, directly or through a thin wrapper. Setters replace the
 * earlier function without any locking, so hooks should be filled before other threads start
 * calling forwarders.
 */
#pragma once
// The SDK hook table. The framework links no ad-network, analytics, crash-reporting or
// customer-support SDK; where one would be called it calls a hook instead: a process-wide
// std::function that an adapter may fill once at start-up through its setter. Each
// forwarder calls the hook when it is set and otherwise answers a fixed default, so the
// player services run, reporting that nothing is available, with no adapter at all.
//
// The table is one list per service. Columns:
//   hook name, forwarder name, result type, parameters, call arguments, parameter types,
//   default when empty, forwarding mode (PASS: the hook's result; FIXED: the hook is called
//   but the default is answered all the same; VOID: no result).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/core/Result.h"
#include "framework/services/AdsTypes.h"
#include "framework/services/TrackingTypes.h"
#include "platform/uikit/Error.h"
#include "platform/uikit/Geometry.h"

namespace zvp {
// A forward declaration is enough, because the table only passes shared pointers to this class
// around. An adapter that creates or uses the controller has to include its full definition
// itself.
class ViewController;
}

namespace WyxExtension {

using ViewControllerRef = std::shared_ptr<zvp::ViewController>;
using StringDictionary = std::map<std::string, std::string>;

// The first two columns may differ: an adapter fills __set_ios_callfunc_initBannerAds, while
// callers use __iOS_callfunc_initBanner. Both are pasted into identifiers, so changing a spelling
// renames public functions. Parameters, arguments and types stay in parentheses so that their
// commas do not split a macro argument. A VOID row has an empty default, and the blank between its
// two commas must stay or the mode would move into the wrong column. showInterstitial and
// requestRewardVideo are FIXED: with or without an adapter they answer RESULT_NOT_AVAILABLE, so
// callers cannot read success from them.
#define WYX_ADS_HOOKS(X)                                                                                               \
    X(initAdsSDK, initAdsSDK, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                          \
    X(AdsSDKInited, isAdsSDKInited, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                    \
    X(clearAdsValue, clearAdsValue, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                    \
    X(getBannerViewController, getBannerViewController, ViewControllerRef, (), (), (), nullptr, PASS)                  \
    X(initBannerAds, initBanner, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                       \
    X(destroyBanner, destroyBanner, bool, (), (), (), false, PASS)                                                     \
    X(pauseBanner, pauseBanner, bool, (), (), (), false, PASS)                                                         \
    X(resumeBanner, resumeBanner, bool, (), (), (), false, PASS)                                                       \
    X(showBanner, showBanner, RESULT, (int type, Ads::TYPE_BANNER_SIZE size, zvp::Rect rect), (type, size, rect),      \
      (int, Ads::TYPE_BANNER_SIZE, zvp::Rect), RESULT_NOT_AVAILABLE, PASS)                                             \
    X(hideBanner, hideBanner, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS)                           \
    X(cacheBannerAds, cacheBanner, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                     \
    X(haveBannerDisplay, haveBannerDisplay, bool, (), (), (), false, PASS)                                             \
    X(isDisplayBanner, isDisplayBanner, bool, (int type), (type), (int), false, PASS)                                  \
    X(canShowBanner, canShowBanner, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS)                     \
    X(canHideBanner, canHideBanner, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS)                     \
    X(initInterstitial, initInterstitial, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                              \
    X(showInterstitial, showInterstitial, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, FIXED)              \
    X(loadAllInterstitial, loadAllInterstitial, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                        \
    X(isInterstitialAvailable, isInterstitialAvailable, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS) \
    X(detroyInterstitial, detroyInterstitial, void, (), (), (), , VOID)                                                \
    X(isInterstitialDisplay, isInterstitialDisplay, bool, (), (), (), false, PASS)                                     \
    X(initRewardVideo, initRewardVideo, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                \
    X(loadAllRewardVideo, loadAllRewardVideo, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                          \
    X(showRewardVideo, showRewardVideo, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS)                 \
    X(requestRewardVideo, requestRewardVideo, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, FIXED)          \
    X(haveRewardVideo, haveRewardVideo, RESULT, (int type), (type), (int), RESULT_NOT_AVAILABLE, PASS)                 \
    X(destroyRewardVideo, destroyRewardVideo, void, (), (), (), , VOID)                                                \
    X(setConsent, setConsent, void, (bool consent), (consent), (bool), , VOID)                                         \
    X(setRegionAds, setRegionAds, void, (int region), (region), (int), , VOID)

// The parameter and type columns differ on purpose: the forwarder takes strings, dictionaries and
// errors by value, while the hook receives const references to those copies. The references end
// with the call, so a hook that queues an event for later must copy what it needs. An event can
// travel as a bare name, with a dictionary, or with ready JSON text; the pair and map helpers in
// Tracking.cpp use the JSON form, logTrackingEvent3. Keep the parameter, argument and type columns
// in the same order when adding a row.
#define WYX_TRACKING_HOOKS(X)                                                                                          \
    X(initTracking, initTracking, RESULT, (Tracking::OBJECT_TRACKING object), (object), (Tracking::OBJECT_TRACKING),   \
      RESULT_NOT_AVAILABLE, PASS)                                                                                      \
    X(beginTracking, beginTracking, RESULT, (Tracking::OBJECT_TRACKING object), (object), (Tracking::OBJECT_TRACKING), \
      RESULT_NOT_AVAILABLE, PASS)                                                                                      \
    X(pauseTracking, pauseTracking, RESULT, (Tracking::OBJECT_TRACKING object, bool pause), (object, pause),           \
      (Tracking::OBJECT_TRACKING, bool), RESULT_NOT_AVAILABLE, PASS)                                                   \
    X(logTrackingEvent1, logTrackingEvent1, RESULT, (Tracking::OBJECT_TRACKING object, std::string event),             \
      (object, event), (Tracking::OBJECT_TRACKING, const std::string&), RESULT_NOT_AVAILABLE, PASS)                    \
    X(logTrackingEvent2, logTrackingEvent2, RESULT,                                                                    \
      (Tracking::OBJECT_TRACKING object, std::string event, StringDictionary params), (object, event, params),         \
      (Tracking::OBJECT_TRACKING, const std::string&, const StringDictionary&), RESULT_NOT_AVAILABLE, PASS)            \
    X(logTrackingEvent3, logTrackingEvent3, RESULT,                                                                    \
      (Tracking::OBJECT_TRACKING object, std::string event, std::string json), (object, event, json),                  \
      (Tracking::OBJECT_TRACKING, const std::string&, const std::string&), RESULT_NOT_AVAILABLE, PASS)                 \
    X(track_printfSDK, track_printfSDK, void, (Tracking::OBJECT_TRACKING object), (object),                            \
      (Tracking::OBJECT_TRACKING), , VOID)                                                                             \
    X(initCrash, initCrash, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                            \
    X(callCrash, callCrash, RESULT, (), (), (), RESULT_NOT_AVAILABLE, PASS)                                            \
    X(recordError, recordError, RESULT, (zvp::Error error), (error), (const zvp::Error&), RESULT_NOT_AVAILABLE, PASS)  \
    X(crash_printfSDK, crash_printfSDK, void, (), (), (), , VOID)

// Without an adapter the bool rows answer false, so showCS(1) reports that nothing was shown and
// isVisibleCS(1) that nothing is visible. The kind is handed to the hook unchanged and unchecked.
#define WYX_CS_HOOKS(X)                                                       \
    X(initCS, initCS, bool, (), (), (), false, PASS)                          \
    X(showCS, showCS, bool, (int kind), (kind), (int), false, PASS)           \
    X(isVisibleCS, isVisibleCS, bool, (int kind), (kind), (int), false, PASS) \
    X(handleRequestCS, handleRequestCS, bool, (), (), (), false, PASS)        \
    X(printfSDKCS, printfSDKCS, void, (), (), (), , VOID)

// Slots, setters and forwarders.
#define WYX_DECLARE_HOOK(hook, fwd, Ret, Params, Args, Types, Default, Mode) \
    extern std::function<Ret Types> __wyx_ios_func_##hook;                   \
    void __set_ios_callfunc_##hook(const std::function<Ret Types>& func);    \
    Ret __iOS_callfunc_##fwd Params;

namespace Ads {
// For hideBanner this yields the slot __wyx_ios_func_hideBanner of type
// std::function<RESULT(int)>, the setter __set_ios_callfunc_hideBanner and the forwarder RESULT
// __iOS_callfunc_hideBanner(int type). The rows end without a semicolon here because the generator
// supplies its own. The types are looked up at this point, so they must be declared above it.
WYX_ADS_HOOKS(WYX_DECLARE_HOOK)
}
namespace Tracking {
// Expanded inside its own namespace, so a hook name has to be unique within its list but may
// appear again in another service's list.
WYX_TRACKING_HOOKS(WYX_DECLARE_HOOK)
}
namespace CS {
// SdkHooks.cpp must expand this list in the same namespace, or the declared functions would have
// no definitions at link time.
WYX_CS_HOOKS(WYX_DECLARE_HOOK)
}

// Thin wrappers through which the rest of the framework reaches the hooks.
namespace Ads {
// Answers the hook's own result, or RESULT_NOT_AVAILABLE while the hook is empty.
RESULT IOS_clearAdsValue();
}
namespace Tracking {
// Reaches the initCrash hook; the wrapper's name differs from the hook's, so search for both when
// tracing a call.
RESULT IOS_initCrashTracking();
RESULT IOS_crash();
// The error is copied on its way through the forwarder, so the hook sees that copy and not the
// caller's object.
RESULT IOS_recordError(const zvp::Error& error);
void INTERNAL_IOS_crash_printfSDK();
} // namespace Tracking

} // namespace WyxExtension

// The plain-function form of recordError for hosts that bind by name.
WyxExtension::RESULT __wyx_ios_c_record_error(const zvp::Error& error);
