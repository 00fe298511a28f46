#pragma once
// The choice of the ad controllers by class name, the framework's own do-nothing ad,
// tracking, crash and support classes, and the process-wide ad flags.
#include <memory>
#include <string>

#include "framework/core/Result.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/Object.h"

namespace WyxExtension::Ads {

// Chooses the class names of the four controllers; 1 at load and never changed.
extern int __wyx_ios_selected_ads_provider;

// The controllers, created by class name on first request; a name that resolves to no
// class gives no object, and the next request looks the name up again.
std::shared_ptr<zvp::Object> IOS_getAdsMgr();
std::shared_ptr<zvp::Object> IOS_getBannerHandler();
std::shared_ptr<zvp::Object> IOS_getInterstitialHandler();
std::shared_ptr<zvp::Object> IOS_getRewardedVideoHandler();
extern std::shared_ptr<zvp::Object> __wyx_ios_ads_manager;
extern std::shared_ptr<zvp::Object> __wyx_ios_banner_controller;
extern std::shared_ptr<zvp::Object> __wyx_ios_interstitial_controller;
extern std::shared_ptr<zvp::Object> __wyx_ios_rewardedVideo_controller;

// The class names a provider value selects: manager, banner, interstitial, rewarded video.
struct ProviderClassNames {
    const char* manager;
    const char* banner;
    const char* interstitial;
    const char* rewardedVideo;
};
#ifdef WYX_FRAMEWORK_PRIVATE
ProviderClassNames INTERNAL_WYX_providerClassNames(int provider);
#endif

std::string IOS_getAdsID(TYPE_ADS_PROVIDER provider, TYPE_ADS type, int index);
std::string INTERNAL_iOS_convertATTStatus(int status);

bool IOS_isAllAdsInited();
RESULT IOS_initAllAds();
void INTERNAL_initAllAds();
void INTERNAL_WYX_destroyAllAds();
void IOS_detroyAllAds();

void INTERNAL_WYX_setInitAds(bool inited);
bool INTERNAL_WYX_isInitAds();
void INTERNAL_WYX_addAdsProvider(unsigned value);
bool haveAdsProvider(TYPE_ADS_PROVIDER provider);
unsigned INTERNAL_WYX_getAdsProvider(int index);
bool INTERNAL_WYX_isRVForPaidUser();
void INTERNAL_WYX_setIsRVForPaidUser(bool value);
bool INTERNAL_WYX_supportAdsTrackingPermission();
void setAdsTrackingPermission(bool value);
void INTERNAL_WYX_adsUpdate(float timeStep);

extern unsigned __wyx_ads_provider;
extern bool __wyx_have_init_ads;
extern bool __wyx_isRVForPaidUser;
extern bool __wyx_ads_tracking_permission;

} // namespace WyxExtension::Ads

namespace WyxExtension::CS {
std::shared_ptr<zvp::Object> IOS_getCS();
extern std::shared_ptr<zvp::Object> __wyx_ios_cs_handler_obj;
int INTERNAL_IOS_currentOrientationZendesk();
} // namespace WyxExtension::CS

extern "C" int __c_ios_zd_vc_state();

// The framework's own classes, used when no adapter class is found.
class IOS_Ads : public zvp::Object {
public:
    int initAdsSDK() { return WyxExtension::RESULT_NOT_POSSIBLE; }
    int isInitAds() { return WyxExtension::RESULT_NOT_POSSIBLE; }
    int clearAdsValue() { return WyxExtension::RESULT_NOT_POSSIBLE; }
    void setConsent(bool) {}
    void setRegionAds(int) {}
    void printfSDK() {}
    std::string getAdsID() { return ""; }
    bool finishInit();
};

class IOS_Track_Crash : public zvp::Object {
public:
    int initAnalytics() { return WyxExtension::RESULT_NOT_POSSIBLE; }
    int crash() { return WyxExtension::RESULT_NOT_POSSIBLE; }
    int recordError(const void*) { return WyxExtension::RESULT_NOT_POSSIBLE; }
    void printfSDK() {}
};

class iOS_Tracking : public zvp::Object {
public:
    int initTracking() { return WyxExtension::RESULT_SUCCESS; }
    int beginTracking() { return WyxExtension::RESULT_NOT_READY; }
    int pauseTracking(bool) { return WyxExtension::RESULT_SUCCESS; }
    int logTrackingEvent(const std::string&) { return WyxExtension::RESULT_SUCCESS; }
    int logTrackingEventWithParams(const std::string&, const void*) { return WyxExtension::RESULT_SUCCESS; }
    int logTrackingEventWithJSONParams(const std::string&, const std::string&) { return WyxExtension::RESULT_SUCCESS; }
    void printfSDK() {}
};

class iOS_CS : public zvp::Object {
public:
    bool onInit() { return false; }
    bool onShow(int) { return false; }
    bool isVisible(int) { return false; }
    bool handleRequestUpdate() { return false; }
    void printfSDK() {}
};

class ALPostbackRequest : public zvp::Object {};
