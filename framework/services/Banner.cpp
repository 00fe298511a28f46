#include "framework/services/Banner.h"

#include <algorithm>

#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/WebLinks.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension::Ads {

std::vector<std::unique_ptr<bannerBehaveParam>> __wyx_banner_list_behavious;
bool __wyx_banner_start_stack = false;
int __wyx_banner_count = 0;
std::vector<int> __wyx_list_actual_banner_count;
std::vector<int> _stack_banner_id;
int __wyx_last_banner_called_show = -1;
int __wyx_current_banner_show = -1;
BannerInfoFunc __wyx_func_banner_get_info;
BannerStateFunc __wyx_callback_banner_state;
BannerAfterFunc __wyx_func_show_banner;
void** __wyx_obj_func_show_banner = nullptr;
int __wyx_number_params_show = 0;
BannerAfterFunc __wyx_func_hide_banner;
void** __wyx_obj_func_hide_banner = nullptr;
int __wyx_number_params_hide = 0;
bool __wyx_did_temp_hide_banner = false;

bool __wyx_ios_is_banner_init = false;
std::unique_ptr<int> __wyx_ios_bannerAdsVar;
float __wyx_ios_latestBannerScaleX = 1;
float __wyx_ios_latestBannerScaleY = 1;

namespace {

BannerRule g_ruleForTests = nullptr;

// The provider value whose banners are leaderboard-sized on a tablet.
constexpr unsigned kLeaderboardProvider = 6;

// Takes the oldest request off the list before running it: running it may report a banner
// state at once, and that report advances the queue to the next request.
void HandleOldestRequest() {
    if (__wyx_banner_list_behavious.empty()) return;
    std::unique_ptr<bannerBehaveParam> entry = std::move(__wyx_banner_list_behavious.front());
    __wyx_banner_list_behavious.erase(__wyx_banner_list_behavious.begin());
    INTERNAL_handleStack(*entry);
}

void QueueRequest(int type, int behave) {
    if (__wyx_banner_list_behavious.empty() && !__wyx_banner_start_stack) __wyx_banner_start_stack = true;
    __wyx_banner_list_behavious.push_back(std::make_unique<bannerBehaveParam>(bannerBehaveParam{type, behave}));
}

} // namespace

void INTERNAL_WYX_setBannerRuleForTests(BannerRule rule) { g_ruleForTests = rule; }

bool INTERNAL_WYX_bannerRuleAdmits(int type) {
    return g_ruleForTests ? g_ruleForTests(type) : canShowBannerWithType(type);
}

// ---- Portable half ----------------------------------------------------------------------

bool canShowBannerWithType(int type) {
    if (type == INTERNAL_WYX_getBannerTypeVuzAvu()) return INTERNAL_WYX_canShowBannerVuzAvu(type);
    return false;
}

RESULT showBanner(int type, bool now, bool atOnce) {
    if (!INTERNAL_WYX_bannerRuleAdmits(type)) return RESULT_NOT_POSSIBLE;
    if (getInternetState() == 0) return RESULT_NO_INTERNET;
    if (now) {
        __wyx_last_banner_called_show = type;
        __wyx_current_banner_show = type;
        if (atOnce) return INTERNAL_WYX_showBannerBody();
        App::addEvent([](void*, void*) { INTERNAL_WYX_showBannerBody(); }, nullptr, nullptr, 0);
        return RESULT_SUCCESS;
    }
    QueueRequest(type, kBannerBehaveShow);
    return static_cast<RESULT>(1);
}

RESULT hideBanner(int type, bool now, bool atOnce, bool destroy) {
    if (now) {
        if (atOnce) return INTERNAL_WYX_hideBannerBody(type, destroy);
        App::addEvent([type, destroy](void*, void*) { INTERNAL_WYX_hideBannerBody(type, destroy); }, nullptr, nullptr,
                      0);
        return RESULT_SUCCESS;
    }
    QueueRequest(type, kBannerBehaveHide);
    return static_cast<RESULT>(1);
}

RESULT INTERNAL_WYX_showBannerBody() {
    ++__wyx_banner_count;
    _stack_banner_id.push_back(__wyx_current_banner_show);
    INTERNAL_WYX_log("Show Banner Ads Type : %d and banner_count: %d ", __wyx_last_banner_called_show,
                     __wyx_banner_count);
    const RESULT result = IOS_showBanner(__wyx_last_banner_called_show);
    if (result != RESULT_SUCCESS) {
        --__wyx_banner_count;
        INTERNAL_WYX_log("Have Issue in show banner type : %d and banner_count: %d ", __wyx_last_banner_called_show,
                         __wyx_banner_count);
    }
    if (__wyx_func_show_banner) __wyx_func_show_banner(__wyx_obj_func_show_banner, __wyx_number_params_show);
    return result;
}

RESULT INTERNAL_WYX_hideBannerBody(int type, bool destroy) {
    if (!_stack_banner_id.empty()) _stack_banner_id.erase(_stack_banner_id.begin());
    --__wyx_banner_count;
    INTERNAL_WYX_log("Hide All Banner Ads & banner_count: %d ", __wyx_banner_count);
    RESULT result = RESULT_SUCCESS;
    if (__wyx_banner_count < 1 || __wyx_list_actual_banner_count.empty()) {
        if (type == -1) __wyx_current_banner_show = -1;
        __wyx_banner_count = 0;
        result = IOS_hideBanner(__wyx_current_banner_show, destroy);
    }
    if (__wyx_func_hide_banner) __wyx_func_hide_banner(__wyx_obj_func_hide_banner, __wyx_number_params_hide);
    return result;
}

void INTERNAL_handleStack(const bannerBehaveParam& entry) {
    if (entry.behave == kBannerBehaveHide)
        INTERNAL_WYX_hideBannerBody(entry.type, false);
    else
        showBanner(entry.type, true, true);
}

void INTERNAL_WYX_upateAdsBanner(float) {
    if (__wyx_banner_start_stack && !__wyx_banner_list_behavious.empty()) {
        HandleOldestRequest();
        __wyx_banner_start_stack = false;
    }
}

void INTERNAL_WYX_callBackBannerState(int type, TYPE_BANNER_SIZE size, BANNER_STATE state) {
    if (state == BANNER_SHOW || state == BANNER_HIDE) {
        auto& shown = __wyx_list_actual_banner_count;
        const auto at = std::find(shown.begin(), shown.end(), type);
        if (state == BANNER_SHOW) {
            INTERNAL_WYX_log("INTERNAL_WYX_callBackBannerState:BANNER_SHOW %d ", type);
            if (at == shown.end()) shown.push_back(type);
        } else {
            INTERNAL_WYX_log("INTERNAL_WYX_callBackBannerState:BANNER_HIDE %d ", type);
            if (at != shown.end()) shown.erase(at);
        }
        if (static_cast<int>(shown.size()) != __wyx_banner_count) {
            __wyx_banner_count = static_cast<int>(shown.size());
            INTERNAL_WYX_log("Actual banner count & banner_count: %d ", __wyx_banner_count);
        }
    }
    if (__wyx_callback_banner_state) __wyx_callback_banner_state(type, size, state);
    // The game hears of this banner before the next request runs: a controller that reports
    // at once would otherwise tell it of the next banner's hide before this one's show.
    if (state == BANNER_SHOW || state == BANNER_HIDE) HandleOldestRequest();
}

std::unique_ptr<int[]> INTERNAL_WYX_callBackBannerTye(int type) {
    if (!__wyx_func_banner_get_info) return nullptr;
    return std::unique_ptr<int[]>(__wyx_func_banner_get_info(type));
}

// The banners have no pause of their own: the callers go on whatever the answer.
bool pauseBanner(App::REASON_PAUSE) { return false; }
bool resumeBanner(App::REASON_PAUSE) { return false; }
bool isBannerForcePause(int) { return false; }

void setBannerCallBack(const BannerInfoFunc& info, const BannerStateFunc& state) {
    __wyx_func_banner_get_info = info;
    __wyx_callback_banner_state = state;
}

void setfuncShowBanner(const BannerAfterFunc& func, void** object, int count) {
    __wyx_func_show_banner = func;
    __wyx_obj_func_show_banner = object;
    __wyx_number_params_show = count;
}

void setfuncHideBanner(const BannerAfterFunc& func, void** object, int count) {
    __wyx_func_hide_banner = func;
    __wyx_obj_func_hide_banner = object;
    __wyx_number_params_hide = count;
}

BannerAfterFunc getFuncShowBanner() { return __wyx_func_show_banner; }
BannerAfterFunc getFuncHideBanner() { return __wyx_func_hide_banner; }

int getCurrentBannerCount() { return __wyx_banner_count; }
int getCurrentBannerShow() { return __wyx_current_banner_show; }
std::vector<int>* getStackBannerID() { return &_stack_banner_id; }
int getCurrentBannerState() { return IOS_getCurrentBannerState(); }
RESULT INTERNAL_canShowBanner(int) { return RESULT_SUCCESS; }
RESULT INTERNAL_canHideBanner(int) { return RESULT_SUCCESS; }

RESULT INTERNAL_pauseBanner_temp() {
    if (getCurrentBannerState() == 1) return hideBanner(__wyx_current_banner_show, true, false, false);
    return RESULT_NOT_POSSIBLE;
}

// Nothing sets the temporary-hide flag, the temporary hide included, so this answers 2.
RESULT INTERNAL_resumeBanner_temp() {
    if (__wyx_did_temp_hide_banner) return showBanner(__wyx_last_banner_called_show, true, false);
    return RESULT_NOT_POSSIBLE;
}

// ---- Sizes ----------------------------------------------------------------------------

bool getBannerSizeWithType(int kind, float* width, float* height) {
    if (kind != TYPE_320x50 && kind != TYPE_300x250 && kind != TYPE_VUZAVU) return false;
    const zvp::Size size = __IOS_getBannerSizeType(kind);
    if (width) *width = static_cast<float>(size.width);
    if (height) *height = static_cast<float>(size.height);
    return true;
}

zvp::Size __IOS_getBannerSizeType(int kind) {
    if (kind == TYPE_300x250) return {300, 250};
    if ((kind == TYPE_320x50 || kind == TYPE_VUZAVU) && isTablet() &&
        haveAdsProvider(static_cast<TYPE_ADS_PROVIDER>(kLeaderboardProvider)))
        return {728, 90};
    return {320, 50};
}

int __IOS_getBannerTypeWithSize(zvp::Size size) {
    if ((size.width == 320 && size.height == 50) || (size.width == 728 && size.height == 90)) return TYPE_320x50;
    if (size.width == 300 && size.height == 250) return TYPE_300x250;
    return TYPE_VUZAVU;
}

std::string __IOS_geBannertNameSize(int kind) {
    switch (kind) {
    case TYPE_320x50: return "TYPE_BANNER_SIZE::TYPE_320x50";
    case TYPE_300x250: return "TYPE_BANNER_SIZE::TYPE_300x250";
    case TYPE_VUZAVU: return "TYPE_BANNER_SIZE::TYPE_VUZAVU";
    default: return "TYPE_BANNER_SIZE::UNKNOWN";
    }
}

// ---- iOS half ---------------------------------------------------------------------------

RESULT IOS_showBanner(int type) {
    if (type < 0) return RESULT_NOT_POSSIBLE;
    if (!INTERNAL_WYX_bannerRuleAdmits(type)) return RESULT_OBJECT_MISSING;
    if (!__wyx_ios_is_banner_init) {
        __wyx_ios_bannerAdsVar = std::make_unique<int>(type);
        return RESULT_NOT_READY;
    }

    int kind = TYPE_300x250;
    double x = 0, y = 0;
    float scale = 1.0f;
    if (const std::unique_ptr<int[]> info = INTERNAL_WYX_callBackBannerTye(type)) {
        kind = info[1];
        x = info[2];
        y = info[3];
        scale = static_cast<float>(info[4]) / 100.0f;
    }

    // The game gives the origin in the top view's scaled space; a missing view, or one whose
    // scale is zero, leaves it undivided rather than making an infinite frame.
    double a = 1, d = 1;
    if (auto top = App::INTERNAL_IOS_getTopViewController()) {
        const zvp::AffineTransform t = top->GetView()->Transform();
        if (t.a != 0) a = t.a;
        if (t.d != 0) d = t.d;
    }
    const zvp::Size size =
        (kind == TYPE_320x50 || kind == TYPE_VUZAVU) ? __IOS_getBannerSizeType(kind) : zvp::Size{300, 250};

    __wyx_ios_latestBannerScaleX = scale;
    __wyx_ios_latestBannerScaleY = scale;
    const zvp::Rect frame(x / a, y / d, size.width, size.height);
    if (auto controller = __iOS_callfunc_getBannerViewController()) {
        const std::shared_ptr<zvp::View> view = controller->GetView();
        const zvp::AffineTransform placed = zvp::AffineTransform::MakeScale(scale, scale)
                                                .Concat(zvp::AffineTransform::MakeTranslation(x / a, y / d))
                                                .Concat(zvp::AffineTransform::Identity());
        view->SetTransform(placed);
        view->SetFrame(frame);
    }
    return __iOS_callfunc_showBanner(type, static_cast<TYPE_BANNER_SIZE>(kind), frame);
}

RESULT IOS_hideBanner(int type, unsigned char) {
    __wyx_ios_bannerAdsVar.reset();
    const RESULT result = __iOS_callfunc_hideBanner(type);
    if (auto controller = __iOS_callfunc_getBannerViewController()) {
        const std::shared_ptr<zvp::View> view = controller->GetView();
        if (view->Superview()) view->RemoveFromSuperview();
    }
    return result;
}

RESULT INTERNAL_IOS_initBanner() {
    const RESULT result = __iOS_callfunc_initBanner();
    if (result != RESULT_SUCCESS) return result;
    __wyx_ios_is_banner_init = true;
    if (__wyx_ios_bannerAdsVar) IOS_showBanner(*__wyx_ios_bannerAdsVar);
    return RESULT_SUCCESS;
}

int IOS_getCurrentBannerState() { return __iOS_callfunc_haveBannerDisplay() ? 1 : 2; }

void INERNAL_WYX_IOS_pauseBanner() { __iOS_callfunc_pauseBanner(); }
void INERNAL_WYX_IOS_resumeBanner() { __iOS_callfunc_resumeBanner(); }
bool IOS_pauseBanner() { return __iOS_callfunc_pauseBanner(); }
bool IOS_resumeBanner() { return __iOS_callfunc_resumeBanner(); }
RESULT IOS_canShowBanner(int type) { return __iOS_callfunc_canShowBanner(type); }
RESULT IOS_canHideBanner(int type) { return __iOS_callfunc_canHideBanner(type); }
bool INTERNAL_IOS_destroyBannerAds() { return __iOS_callfunc_destroyBanner(); }

bool INERNAL_IOS_changeSuperViewBanner(const std::shared_ptr<zvp::ViewController>& parent,
                                       const std::shared_ptr<zvp::View>& view) {
    if (!view) return false;
    if (parent) {
        const std::shared_ptr<zvp::View> target = parent->GetView();
        if (view->Superview() == target) return false;
        view->RemoveFromSuperview();
        target->AddSubview(view);
        return true;
    }
    if (!view->Superview()) return false;
    view->RemoveFromSuperview();
    return true;
}

void INTERNAL_WYX_resetBannerState() {
    __wyx_banner_list_behavious.clear();
    __wyx_banner_start_stack = false;
    __wyx_banner_count = 0;
    __wyx_list_actual_banner_count.clear();
    _stack_banner_id.clear();
    __wyx_last_banner_called_show = -1;
    __wyx_current_banner_show = -1;
    __wyx_func_banner_get_info = nullptr;
    __wyx_callback_banner_state = nullptr;
    setfuncShowBanner(nullptr, nullptr, 0);
    setfuncHideBanner(nullptr, nullptr, 0);
    __wyx_did_temp_hide_banner = false;
    __wyx_ios_is_banner_init = false;
    __wyx_ios_bannerAdsVar.reset();
    __wyx_ios_latestBannerScaleX = 1;
    __wyx_ios_latestBannerScaleY = 1;
}

} // namespace WyxExtension::Ads

using namespace WyxExtension;

std::shared_ptr<zvp::ViewController> __IOS_getBannerViewController() {
    return Ads::__iOS_callfunc_getBannerViewController();
}
RESULT __IOS_initBanner() { return Ads::__iOS_callfunc_initBanner(); }
bool __IOS_destroyBanner() { return Ads::__iOS_callfunc_destroyBanner(); }
bool __IOS_pauseBanner() { return Ads::__iOS_callfunc_pauseBanner(); }
bool __IOS_resumeBanner() { return Ads::__iOS_callfunc_resumeBanner(); }
RESULT __IOS_showBanner(int type, Ads::TYPE_BANNER_SIZE size, zvp::Rect frame) {
    return Ads::__iOS_callfunc_showBanner(type, size, frame);
}
RESULT __IOS_hideBanner(int type, unsigned char) { return Ads::__iOS_callfunc_hideBanner(type); }
RESULT __IOS_cacheBanner() { return Ads::__iOS_callfunc_cacheBanner(); }
bool __IOS_haveBannerDisplay() { return Ads::__iOS_callfunc_haveBannerDisplay(); }
bool __IOS_isDisplayBanner(int type) { return Ads::__iOS_callfunc_isDisplayBanner(type); }
RESULT __IOS_canShowBanner(int type) { return Ads::__iOS_callfunc_canShowBanner(type); }
RESULT __IOS_canHideBanner(int type) { return Ads::__iOS_callfunc_canHideBanner(type); }
