#pragma once
// What the framework core asks of the player services. The services sit above the core and
// install these at load; the core never includes them. Without them (the core on its own)
// every call does nothing and the top controller is the core's own.
#include <memory>

#include "framework/core/App.h"

namespace zvp {
class ViewController;
}

namespace WyxExtension {

struct ServicesLinks {
    // Banner pause and resume on a change of the pause mask.
    bool (*pauseBanner)(App::REASON_PAUSE reason) = nullptr;
    bool (*resumeBanner)(App::REASON_PAUSE reason) = nullptr;
    // The grid interstitial covering the game and going away: the grid callback and the
    // banners; the core hides and shows the game view itself.
    void (*gridInterstitialShown)() = nullptr;
    void (*gridInterstitialClosed)() = nullptr;
    // The video-feed screen, the top controller while it is visible.
    bool (*isVideoFeedVisible)() = nullptr;
    std::shared_ptr<zvp::ViewController> (*videoFeedViewController)() = nullptr;
    // Local notifications: scheduled on entering the background, removed on coming back.
    void (*registerNotifications)() = nullptr;
    void (*unregisterNotifications)() = nullptr;
    void (*askNotificationPermission)() = nullptr;
    // The system's rating request.
    void (*requestReview)() = nullptr;
    // The framework state hub's ad and tracking states.
    void (*trackingBegins)() = nullptr;
    void (*adsInitialised)() = nullptr;
    void (*adsDestroyed)() = nullptr;
};

void INTERNAL_WYX_setServicesLinks(const ServicesLinks& links);
const ServicesLinks& INTERNAL_WYX_servicesLinks();

} // namespace WyxExtension
