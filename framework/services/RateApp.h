#pragma once
// The store rating prompt. The store gives no callback for its review window, so the
// framework watches every window's level changes, recognises the store's window by its
// description, and hangs a monitor object on it; the monitor's birth and death become the
// "visible" and "hidden" notifications that pause and resume the game.
#include <memory>

#include "platform/uikit/Object.h"
#include "platform/uikit/View.h"

namespace WyxExtension {

inline constexpr const char* kWindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification";
inline constexpr const char* kWindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification";

class iOS_Rating : public zvp::Object {
public:
    // The singleton's plain init: no owner, no notification.
    iOS_Rating();
    // A monitor of a review window: posts "visible" with itself as sender.
    static std::shared_ptr<iOS_Rating> init(const std::shared_ptr<zvp::Window>& window);
    // Posts "hidden" with itself as sender.
    ~iOS_Rating() override;

    void rateApp();

    std::weak_ptr<zvp::Window> owner;

    // Whether a notification's sender is an iOS_Rating (a window's own visibility
    // notifications carry the window instead).
    static bool IsRatingObject(const void* object);

    // The key under which a monitor is attached to its window.
    static constexpr const char* monitorObjectKey = "iOS_Rating.monitorObjectKey";
};

extern iOS_Rating* __wyx_ios_rating_obj;

void IOS_RateApp();
iOS_Rating* INTERNAL_iOS_getRatingObj();
#ifdef WYX_FRAMEWORK_PRIVATE
// Requests made through IOS_RateApp since load (or the last reset).
int INTERNAL_iOS_rateRequestCount();
#endif

// The window class's level setter with the monitor hook; exchanged in once, at load.
void setWindowLevel_startMonitor(zvp::Window& window, double level);
#ifdef WYX_FRAMEWORK_PRIVATE
bool INTERNAL_iOS_isWindowLevelMonitorInstalled();
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// Drops the singleton and its observers (tests, whose fixtures clear the notification
// centre between cases).
void INTERNAL_iOS_resetRatingObj();
#endif

} // namespace WyxExtension
