#pragma once
// Local notifications: a fixed number of reminder slots that the system shows while the
// game is in the background. The portable half keeps the slot count, the game's per-slot
// parameters and the in-use switch; the platform half asks for permission, adds one
// calendar request per slot when the application enters the background and removes every
// notification when it comes back.
#include <functional>
#include <memory>
#include <string>

namespace WyxExtension::Notification {

// One slot's parameters. The framework never reads them: they are the game's own store,
// written with setParamForNotifyStruct and read back through getwyxNotifyAtIdx.
struct NotificationStruct {
    std::string text;
    int dayOffset = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Given six integers set to 0 and a slot index, fills year, month (1-12), day, hour, minute
// and second of the slot's moment in the device's calendar and returns its body text.
using CalculateNotifyDateFunc = std::function<const char*(int*, int)>;

class notificationController;

extern int __wyx_number_notification;
extern NotificationStruct* __wyx_notify_object;
extern bool __wyx_use_notification;
extern bool __wyx_ios_use_notification;
extern std::shared_ptr<notificationController> __wyx_ios_notification_obj;

// ---- Portable half ----------------------------------------------------------------------
void setNumberNotify(int count);
int getNumberNotify();
void setNotificationParam(const std::string& title, const CalculateNotifyDateFunc& callback);
// Null for an index below 0 or not below the slot count (or the array's size).
NotificationStruct* getwyxNotifyAtIdx(int index);
// texts: const char* per slot; the others int32 per slot. A null array gives its default
// ("", 1, 0, 0 and 10) to every slot.
void setParamForNotifyStruct(void* texts, void* dayOffsets, void* hours, void* minutes, void* seconds);
void setUseNotification(bool use);
// The array, created with as many entries as the count at the first call that finds the
// count at least 1; null before.
NotificationStruct* INTERNAL_getwyxNotify();
// Answers framework state 11 (granted) or 12 (refused, not eligible or not in use).
void INTERNAL_WYX_askUserNotificationPermission();

// ---- Platform half ----------------------------------------------------------------------
void IOS_setParamNotification(const std::string& title, const CalculateNotifyDateFunc& callback);
void IOS_registerNotification();
void IOS_unregisterNotification();
void IOS_askUserNotificationPermission();
void IOS_setUseNotification(bool use);
notificationController* INTERNAL_iOS_getNotification();

// Talks to the system's user-notification centre.
class notificationController {
public:
    virtual ~notificationController() = default;

    std::string str_title;
    CalculateNotifyDateFunc func_calculate_notify_date;

    // One non-repeating calendar request per slot, named "DUVLocalNotification<i>".
    virtual void triggerLocalNotification();
    // Every pending request and delivered notification of the application.
    virtual void removeLocalNotifications();
    virtual void askUserNotificationPermissionIfEligible();
    virtual bool isLocalNotificationAllowed();
    // The system's authorisation request for badge, sound and alert; the answer comes
    // from the system's queue.
    virtual void requestAuthorization(std::function<void(bool granted)> answer);
};
using NotificationController = notificationController;

#ifdef WYX_FRAMEWORK_PRIVATE
// Installs another controller (a test's); null drops it, so the next use creates the
// framework's own again.
void INTERNAL_IOS_setNotificationController(std::unique_ptr<notificationController> controller);
// Back to the state at load: no slots, no array, both switches on, no controller (tests).
void INTERNAL_WYX_resetNotification();
#endif

} // namespace WyxExtension::Notification
