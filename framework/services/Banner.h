#pragma once
// Banner ads: the portable request layer (counts of shown banners, the queue of show and
// hide requests, state reports to the game) and the iOS half that lays the banner view out
// from the game's placement data and calls the banner hooks. This is the ad-free edition:
// canShowBannerWithType refuses every placement, so show requests stop at that rule; the
// machinery behind it runs for any placement a rule admits.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Result.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/Geometry.h"

namespace zvp {
class View;
class ViewController;
} // namespace zvp

namespace WyxExtension::Ads {

// A queued request: behave 0 shows, 1 hides.
struct bannerBehaveParam {
    int type;
    int behave;
};
inline constexpr int kBannerBehaveShow = 0;
inline constexpr int kBannerBehaveHide = 1;

// The game's placement data: an array of five ints allocated by the callback with new[] and
// freed by the framework with delete[] after reading: [1] size kind, [2] x, [3] y in points,
// [4] scale in percent ([0] is not read).
using BannerInfoFunc = std::function<int*(int type)>;
using BannerStateFunc = std::function<void(int type, TYPE_BANNER_SIZE size, BANNER_STATE state)>;
using BannerAfterFunc = std::function<void(void** object, int count)>;

// ---- Portable half ----------------------------------------------------------------------

bool canShowBannerWithType(int type);
RESULT showBanner(int type, bool now, bool atOnce);
RESULT hideBanner(int type, bool now, bool atOnce, bool destroy);
bool isBannerForcePause(int type);

void INTERNAL_WYX_callBackBannerState(int type, TYPE_BANNER_SIZE size, BANNER_STATE state);
// The game's placement data for the type (owned by the caller now), or null without a callback.
std::unique_ptr<int[]> INTERNAL_WYX_callBackBannerTye(int type);
void INTERNAL_WYX_upateAdsBanner(float timeStep);

void setBannerCallBack(const BannerInfoFunc& info, const BannerStateFunc& state);
void setfuncShowBanner(const BannerAfterFunc& func, void** object, int count);
void setfuncHideBanner(const BannerAfterFunc& func, void** object, int count);
BannerAfterFunc getFuncShowBanner();
BannerAfterFunc getFuncHideBanner();

int getCurrentBannerCount();
int getCurrentBannerShow();
std::vector<int>* getStackBannerID();
int getCurrentBannerState();
RESULT INTERNAL_canShowBanner(int type);
RESULT INTERNAL_canHideBanner(int type);
RESULT INTERNAL_pauseBanner_temp();
RESULT INTERNAL_resumeBanner_temp();

#ifdef WYX_FRAMEWORK_PRIVATE
// The bodies the queue and the event queue run.
RESULT INTERNAL_WYX_showBannerBody();
RESULT INTERNAL_WYX_hideBannerBody(int type, bool destroy);
#endif
void INTERNAL_handleStack(const bannerBehaveParam& entry);

// Sizes in points of the size kinds, and back.
bool getBannerSizeWithType(int kind, float* width, float* height);
zvp::Size __IOS_getBannerSizeType(int kind);
int __IOS_getBannerTypeWithSize(zvp::Size size);
std::string __IOS_geBannertNameSize(int kind);

// The rule the banner code asks before showing: canShowBannerWithType, unless a test has put
// a stand-in for an ad-network edition's rule in its place (null restores the shipped rule).
using BannerRule = bool (*)(int type);
#ifdef WYX_FRAMEWORK_PRIVATE
void INTERNAL_WYX_setBannerRuleForTests(BannerRule rule);
bool INTERNAL_WYX_bannerRuleAdmits(int type);
#endif

extern std::vector<std::unique_ptr<bannerBehaveParam>> __wyx_banner_list_behavious;
extern bool __wyx_banner_start_stack;
extern int __wyx_banner_count;
extern std::vector<int> __wyx_list_actual_banner_count;
extern std::vector<int> _stack_banner_id;
extern int __wyx_last_banner_called_show;
extern int __wyx_current_banner_show;
extern BannerInfoFunc __wyx_func_banner_get_info;
extern BannerStateFunc __wyx_callback_banner_state;
extern BannerAfterFunc __wyx_func_show_banner;
extern void** __wyx_obj_func_show_banner;
extern int __wyx_number_params_show;
extern BannerAfterFunc __wyx_func_hide_banner;
extern void** __wyx_obj_func_hide_banner;
extern int __wyx_number_params_hide;
extern bool __wyx_did_temp_hide_banner;

// ---- iOS half ---------------------------------------------------------------------------

RESULT IOS_showBanner(int type);
RESULT IOS_hideBanner(int type, unsigned char destroy);
RESULT INTERNAL_IOS_initBanner();
int IOS_getCurrentBannerState();
bool IOS_pauseBanner();
bool IOS_resumeBanner();
RESULT IOS_canShowBanner(int type);
RESULT IOS_canHideBanner(int type);
bool INTERNAL_IOS_destroyBannerAds();
bool INERNAL_IOS_changeSuperViewBanner(const std::shared_ptr<zvp::ViewController>& parent,
                                       const std::shared_ptr<zvp::View>& view);

extern bool __wyx_ios_is_banner_init;
extern std::unique_ptr<int> __wyx_ios_bannerAdsVar;
extern float __wyx_ios_latestBannerScaleX;
extern float __wyx_ios_latestBannerScaleY;

#ifdef WYX_FRAMEWORK_PRIVATE
// Restores every value above to its state at load (tests).
void INTERNAL_WYX_resetBannerState();
#endif

} // namespace WyxExtension::Ads

// The exported plain forms of the banner hooks.
std::shared_ptr<zvp::ViewController> __IOS_getBannerViewController();
WyxExtension::RESULT __IOS_initBanner();
bool __IOS_destroyBanner();
bool __IOS_pauseBanner();
bool __IOS_resumeBanner();
WyxExtension::RESULT __IOS_showBanner(int type, WyxExtension::Ads::TYPE_BANNER_SIZE size, zvp::Rect frame);
WyxExtension::RESULT __IOS_hideBanner(int type, unsigned char destroy);
WyxExtension::RESULT __IOS_cacheBanner();
bool __IOS_haveBannerDisplay();
bool __IOS_isDisplayBanner(int type);
WyxExtension::RESULT __IOS_canShowBanner(int type);
WyxExtension::RESULT __IOS_canHideBanner(int type);
