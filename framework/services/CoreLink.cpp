// The player services' side of the framework core's calls into them: installed from a
// static initialiser, so the core has them before the host starts it.
#include "framework/core/ServicesLink.h"
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/Notification.h"
#include "framework/services/RateApp.h"
#include "framework/services/Tracking.h"

namespace WyxExtension {
namespace {

// None of the links captures anything, so the table keeps no object alive.
ServicesLinks MakeServicesLinks() {
    ServicesLinks links;
    links.pauseBanner = &Ads::pauseBanner;
    links.resumeBanner = &Ads::resumeBanner;
    // The game's grid callback runs before the banner is paused, and likewise before it is resumed
    // on closing.
    links.gridInterstitialShown = [] {
        Ads::INTERNAL_WYX_callCallBackGrid(Ads::CALLBACK_GRID_SHOWN);
        Ads::INERNAL_WYX_IOS_pauseBanner();
    };
    links.gridInterstitialClosed = [] {
        Ads::INTERNAL_WYX_callCallBackGrid(Ads::CALLBACK_GRID_CLOSED);
        Ads::INERNAL_WYX_IOS_resumeBanner();
    };
    links.isVideoFeedVisible = &Ads::isVuzAvuViewVisible;
    links.videoFeedViewController = &Ads::INTERNAL_WYX_iOS_getVuzAvuViewController;
    links.registerNotifications = &Notification::IOS_registerNotification;
    links.unregisterNotifications = &Notification::IOS_unregisterNotification;
    links.askNotificationPermission = &Notification::INTERNAL_WYX_askUserNotificationPermission;
    links.requestReview = &IOS_RateApp;
    links.trackingBegins = [] {
        // Tracking is begun first, so that the init event is sent after it.
        Tracking::INTERNAL_WYX_beginTracking();
        Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_INIT, nullptr);
    };
    links.adsInitialised = [] {
        Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_COMPLETE, nullptr);
    };
    // Lowers the flag; adsInitialised above does not raise it but only tracks an event.
    links.adsDestroyed = [] { Ads::INTERNAL_WYX_setInitAds(false); };
    return links;
}

// The comma expression makes the value true whatever the setter returns; the variable exists for
// the call alone. C++ fixes no order against initialisers in other source files, so those must not
// count on the links being there.
[[maybe_unused]] const bool g_servicesLinked = (INTERNAL_WYX_setServicesLinks(MakeServicesLinks()), true);

} // namespace
} // namespace WyxExtension
