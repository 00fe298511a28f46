#include "framework/services/SdkHooks.h"

namespace WyxExtension {

// The forwarder bodies by mode. Arguments are taken by value, so an object argument stays
// alive for the length of the hook's call whatever the hook does with the caller's copy.
#define WYX_FORWARD_PASS(hook, Args, Default)   \
    if (!__wyx_ios_func_##hook) return Default; \
    return __wyx_ios_func_##hook Args;
#define WYX_FORWARD_FIXED(hook, Args, Default)             \
    if (__wyx_ios_func_##hook) __wyx_ios_func_##hook Args; \
    return Default;
#define WYX_FORWARD_VOID(hook, Args, Default) \
    if (__wyx_ios_func_##hook) __wyx_ios_func_##hook Args;

#define WYX_DEFINE_HOOK(hook, fwd, Ret, Params, Args, Types, Default, Mode)                                \
    std::function<Ret Types> __wyx_ios_func_##hook;                                                        \
    void __set_ios_callfunc_##hook(const std::function<Ret Types>& func) { __wyx_ios_func_##hook = func; } \
    Ret __iOS_callfunc_##fwd Params { WYX_FORWARD_##Mode(hook, Args, Default) }

namespace Ads {
WYX_ADS_HOOKS(WYX_DEFINE_HOOK)

RESULT IOS_clearAdsValue() { return __iOS_callfunc_clearAdsValue(); }
} // namespace Ads

namespace Tracking {
WYX_TRACKING_HOOKS(WYX_DEFINE_HOOK)

RESULT IOS_initCrashTracking() { return __iOS_callfunc_initCrash(); }
RESULT IOS_crash() { return __iOS_callfunc_callCrash(); }
RESULT IOS_recordError(const zvp::Error& error) { return __iOS_callfunc_recordError(error); }
void INTERNAL_IOS_crash_printfSDK() { __iOS_callfunc_crash_printfSDK(); }
} // namespace Tracking

namespace CS {
WYX_CS_HOOKS(WYX_DEFINE_HOOK)
}

} // namespace WyxExtension

WyxExtension::RESULT __wyx_ios_c_record_error(const zvp::Error& error) {
    return WyxExtension::Tracking::__iOS_callfunc_recordError(error);
}
