#pragma once
// Local notifications as the framework core's life-cycle observers and the game's
// permission request reach them.
#include <functional>
#include <memory>

namespace WyxExtension::Notification {

// Whether the framework schedules notifications at all (the default) and whether it may
// ask for permission.
extern bool __wyx_ios_use_notification;
extern bool __wyx_use_notification;

// Schedules the game's local notifications through the notification controller.
void IOS_registerNotification();
// Removes every pending and delivered local notification.
void IOS_unregisterNotification();
// Asks for permission when the player is old enough and notifications are in use; the
// answer arrives as framework state 11 (granted) or 12 (refused or not in use).
void INTERNAL_WYX_askUserNotificationPermission();
void IOS_askUserNotificationPermission();

// The controller that talks to the system's notification centre.
class NotificationController {
public:
    virtual ~NotificationController() = default;
    virtual void triggerLocalNotification() {}
    virtual void removeLocalNotifications() {}
    virtual void requestAuthorization(std::function<void(bool granted)> answer);
};
NotificationController& INTERNAL_IOS_getNotificationController();
// Installs another controller (the scheduling one, or a test's); null restores the default.
void INTERNAL_IOS_setNotificationController(std::unique_ptr<NotificationController> controller);

} // namespace WyxExtension::Notification
