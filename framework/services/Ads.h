#pragma once
// The ad-layer entry points the framework core calls: banner pause and resume, the grid
// state report and the video-feed view's visibility. In this edition no banner is shown,
// the grid stays dormant and nothing opens the video feed.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/App.h"
#include "framework/services/AdsTypes.h"

namespace zvp {
class ViewController;
}

namespace WyxExtension::Ads {

// Pause and resume the shown banners; in this edition neither has an effect (Banner.cpp).
bool pauseBanner(App::REASON_PAUSE reason);
bool resumeBanner(App::REASON_PAUSE reason);

// The pause-banner and resume-banner hooks (nothing happens without an adapter).
void INERNAL_WYX_IOS_pauseBanner();
void INERNAL_WYX_IOS_resumeBanner();

// The grid pager's state: 1 shown, 0 closed.
void setCallBackGrid(const std::function<void(CALLBACK_GRID)>& callback);
void INTERNAL_WYX_callCallBackGrid(CALLBACK_GRID state);
extern std::function<void(CALLBACK_GRID)> __wyx_callback_grid;
extern bool __wyx_is_grid_promote_visible;

// The video-feed view.
bool isVuzAvuViewVisible();
std::shared_ptr<zvp::ViewController> INTERNAL_WYX_iOS_getVuzAvuViewController();
extern bool __wyx_is_vuzavu_view_visible;
// The banner placement shown with the video feed (negative: none) and the feed's banner rule,
// which refuses every placement.
int INTERNAL_WYX_getBannerTypeVuzAvu();
void setBannerTypeVuzAvu(int type);
bool INTERNAL_WYX_canShowBannerVuzAvu(int type);
extern int __wyx_banner_type_vuzavu;

// The cross-promotion grid's router and title; the grid stays dormant in this edition, so
// setting them changes nothing.
void setRouterGridButton(const std::string& router, const std::string& name);
// Whether an interstitial ad is on screen; no interstitial is shown in this edition
// (Interstitial.cpp).
bool haveInterstitialShown();

} // namespace WyxExtension::Ads
