#include "framework/services/Notification.h"

#include "framework/core/App.h"
#include "platform/dispatch/MainQueue.h"

namespace WyxExtension::Notification {

bool __wyx_ios_use_notification = true;
bool __wyx_use_notification = true;

namespace {
std::unique_ptr<NotificationController>& ControllerSlot() {
    static std::unique_ptr<NotificationController> controller;
    return controller;
}
} // namespace

void NotificationController::requestAuthorization(std::function<void(bool)> answer) {
    // No one is there to ask on the host; the system's answer comes back on the main queue
    // as it would from the permission prompt, and it is a yes.
    zvp::MainQueue::Async([answer = std::move(answer)] { answer(true); });
}

NotificationController& INTERNAL_IOS_getNotificationController() {
    auto& slot = ControllerSlot();
    if (!slot) slot = std::make_unique<NotificationController>();
    return *slot;
}

void INTERNAL_IOS_setNotificationController(std::unique_ptr<NotificationController> controller) {
    ControllerSlot() = std::move(controller);
}

void IOS_registerNotification() {
    if (__wyx_ios_use_notification) INTERNAL_IOS_getNotificationController().triggerLocalNotification();
}

void IOS_unregisterNotification() {
    if (__wyx_ios_use_notification) INTERNAL_IOS_getNotificationController().removeLocalNotifications();
}

void INTERNAL_WYX_askUserNotificationPermission() {
    if (isEnoughtAge() && __wyx_use_notification) {
        IOS_askUserNotificationPermission();
        return;
    }
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
}

void IOS_askUserNotificationPermission() {
    INTERNAL_IOS_getNotificationController().requestAuthorization([](bool granted) {
        App::INTERNAL_WYX_callBackKavoState(granted ? App::KAVO_WYX_STATE_NOTIFICATION_GRANTED
                                                    : App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
    });
}

} // namespace WyxExtension::Notification
