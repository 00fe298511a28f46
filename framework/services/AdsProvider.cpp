#include "framework/services/AdsProvider.h"

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Banner.h"
#include "framework/services/Interstitial.h"
#include "framework/services/RewardedVideo.h"
#include "framework/services/SdkHooks.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension::Ads {

int __wyx_ios_selected_ads_provider = 1;
std::shared_ptr<zvp::Object> __wyx_ios_ads_manager;
std::shared_ptr<zvp::Object> __wyx_ios_banner_controller;
std::shared_ptr<zvp::Object> __wyx_ios_interstitial_controller;
std::shared_ptr<zvp::Object> __wyx_ios_rewardedVideo_controller;

unsigned __wyx_ads_provider = 0;
bool __wyx_have_init_ads = false;
bool __wyx_isRVForPaidUser = true;
bool __wyx_ads_tracking_permission = true;

namespace {
struct ProviderRow {
    int provider;
    ProviderClassNames names;
};
constexpr ProviderRow kProviders[] = {
    {1, {"iOS_Mopub_Ads", "iOS_Mopub_Banner", "iOS_Mopub_Interstitial", "iOS_MP_RewardedVideo"}},
    {4, {"iOS_Unity_Ads", "iOS_Unity_Banner", "iOS_Unity_Interstitial", "iOS_UnityAds_RewardedVideo"}},
    {6, {"iOS_Max_Ads", "iOS_Max_Banner", "iOS_Max_Interstitial", "iOS_Max_RewardedVideo"}},
    {8, {"iOS_AdMob_Ads", "iOS_AdMob_Banner", "iOS_AdMob_Interstitial", "iOS_AdMob_RewardedVideo"}},
    {10, {"iOS_IS_Ads", "iOS_IS_Banner", "iOS_IS_Interstitial", "iOS_IS_RewardedVideo"}},
};
constexpr ProviderClassNames kOwnClasses = {"IOS_Ads", "iOS_Banner", "iOS_Interstitial", "iOS_RewardedVideo"};

std::shared_ptr<zvp::Object> CreateOnce(std::shared_ptr<zvp::Object>& slot, const char* className) {
    if (!slot) slot = zvp::ClassRegistry::Create(className);
    return slot;
}

// The framework's own classes are known by name from load time until it is unloaded.
const zvp::ClassRegistration<IOS_Ads> g_adsClass{"IOS_Ads"};
const zvp::ClassRegistration<IOS_Track_Crash> g_trackCrashClass{"IOS_Track_Crash"};
const zvp::ClassRegistration<iOS_Tracking> g_trackingClass{"iOS_Tracking"};
const zvp::ClassRegistration<iOS_CS> g_csClass{"iOS_CS"};
const zvp::ClassRegistration<ALPostbackRequest> g_postbackClass{"ALPostbackRequest"};
} // namespace

ProviderClassNames INTERNAL_WYX_providerClassNames(int provider) {
    for (const ProviderRow& row : kProviders)
        if (row.provider == provider) return row.names;
    return kOwnClasses;
}

std::shared_ptr<zvp::Object> IOS_getAdsMgr() {
    return CreateOnce(__wyx_ios_ads_manager, INTERNAL_WYX_providerClassNames(__wyx_ios_selected_ads_provider).manager);
}

std::shared_ptr<zvp::Object> IOS_getBannerHandler() {
    const bool created = !__wyx_ios_banner_controller;
    auto banner = CreateOnce(__wyx_ios_banner_controller,
                             INTERNAL_WYX_providerClassNames(__wyx_ios_selected_ads_provider).banner);
    // The banner controller's own view must not swallow the game's touches.
    if (created && banner)
        if (auto vc = std::dynamic_pointer_cast<zvp::ViewController>(banner))
            vc->GetView()->SetUserInteractionEnabled(false);
    return banner;
}

std::shared_ptr<zvp::Object> IOS_getInterstitialHandler() {
    return CreateOnce(__wyx_ios_interstitial_controller,
                      INTERNAL_WYX_providerClassNames(__wyx_ios_selected_ads_provider).interstitial);
}

std::shared_ptr<zvp::Object> IOS_getRewardedVideoHandler() {
    return CreateOnce(__wyx_ios_rewardedVideo_controller,
                      INTERNAL_WYX_providerClassNames(__wyx_ios_selected_ads_provider).rewardedVideo);
}

std::string IOS_getAdsID(TYPE_ADS_PROVIDER, TYPE_ADS, int) { return ""; }

std::string INTERNAL_iOS_convertATTStatus(int status) {
    switch (status) {
    case 0: return "Not Determined";
    case 1: return "Restricted";
    case 2: return "Denied";
    case 3: return "Authorized";
    default: return "Unknown";
    }
}

bool IOS_isAllAdsInited() { return __iOS_callfunc_isAdsSDKInited() == RESULT_SUCCESS; }
RESULT IOS_initAllAds() { return RESULT_SUCCESS; }
void INTERNAL_initAllAds() {}

void INTERNAL_WYX_destroyAllAds() {
    if (!__wyx_have_init_ads) return;
    INTERNAL_WYX_log("INTERNAL_WYX_ All Ads");
    IOS_detroyAllAds();
}

void IOS_detroyAllAds() {
    INTERNAL_IOS_destroyBannerAds();
    INTERNAL_IOS_destroyInterstitial();
    INTERNAL_IOS_destroyRewardVideo();
    __iOS_callfunc_clearAdsValue();
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_ADS_DESTROYED);
}

void INTERNAL_WYX_setInitAds(bool inited) { __wyx_have_init_ads = inited; }
bool INTERNAL_WYX_isInitAds() { return __wyx_have_init_ads; }

void INTERNAL_WYX_addAdsProvider(unsigned value) { __wyx_ads_provider |= value; }

bool haveAdsProvider(TYPE_ADS_PROVIDER provider) {
    return (__wyx_ads_provider & static_cast<unsigned>(provider)) == static_cast<unsigned>(provider);
}

unsigned INTERNAL_WYX_getAdsProvider(int index) {
    if (index < 0) return 0;
    int seen = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        const unsigned value = 1u << bit;
        if (!(__wyx_ads_provider & value)) continue;
        if (seen++ == index) return value;
    }
    return 0;
}

bool INTERNAL_WYX_isRVForPaidUser() { return __wyx_isRVForPaidUser; }
void INTERNAL_WYX_setIsRVForPaidUser(bool value) { __wyx_isRVForPaidUser = value; }
bool INTERNAL_WYX_supportAdsTrackingPermission() { return __wyx_ads_tracking_permission; }
void setAdsTrackingPermission(bool value) { __wyx_ads_tracking_permission = value; }
void INTERNAL_WYX_adsUpdate(float) {}

} // namespace WyxExtension::Ads

namespace WyxExtension::CS {

std::shared_ptr<zvp::Object> __wyx_ios_cs_handler_obj;

std::shared_ptr<zvp::Object> IOS_getCS() {
    if (!__wyx_ios_cs_handler_obj) __wyx_ios_cs_handler_obj = std::make_shared<iOS_CS>();
    return __wyx_ios_cs_handler_obj;
}

int INTERNAL_IOS_currentOrientationZendesk() { return 2; }

} // namespace WyxExtension::CS

extern "C" int __c_ios_zd_vc_state() { return 0; }

bool IOS_Ads::finishInit() {
    WyxExtension::Ads::INTERNAL_IOS_initBanner();
    printfSDK();
    WyxExtension::App::INTERNAL_WYX_callBackKavoState(WyxExtension::App::KAVO_WYX_STATE_ADS_INITED);
    return true;
}
