/*
 * Schedules local reminders through the system's notification centre and asks the user for
 * permission to show them. The title and date callback set by the game are stored on one
 * controller, made on demand, which calls the callback once per slot index when it schedules. The
 * slot array is a separate store that scheduling does not read. Set the slot count before the
 * array is first touched, because the array keeps the size it gets then. Two switches, written
 * together by setUseNotification, gate the permission request; registering and removing check only
 * the platform one.
 */
#include "framework/services/Notification.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "platform/time/HostClock.h"
#include "platform/usernotifications/UserNotificationCenter.h"

namespace WyxExtension::Notification {

int __wyx_number_notification = 0;
// Owned here: made by INTERNAL_getwyxNotify on demand and freed with delete[] in
// INTERNAL_WYX_resetNotification.
NotificationStruct* __wyx_notify_object = nullptr;
bool __wyx_use_notification = true;
bool __wyx_ios_use_notification = true;
std::shared_ptr<notificationController> __wyx_ios_notification_obj;

namespace {

// The array keeps the size it was made with; a slot count changed afterwards must not lead
// reads or fills past it.
int __wyx_notify_size = 0;

// The smaller of the two numbers wins. An array made for 3 slots still gives 3 after the count is
// raised to 5, and gives 2 after it is lowered to 2.
int SlotsInArray() {
    return __wyx_number_notification < __wyx_notify_size ? __wyx_number_notification : __wyx_notify_size;
}

std::string DescribeRequests(const std::vector<zvp::UNNotificationRequest>& requests) {
    std::string text = "(";
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i != 0) text += ", ";
        text += requests[i].identifier;
    }
    return text + ")";
}

} // namespace

// ---- Portable half --------------------------------------------------------------------------

void setNumberNotify(int count) { __wyx_number_notification = count; }

// triggerLocalNotification loops up to this number and not up to the array's size, so a count
// raised after the array was made still schedules the additional slots.
int getNumberNotify() { return __wyx_number_notification; }

void setNotificationParam(const std::string& title, const CalculateNotifyDateFunc& callback) {
    IOS_setParamNotification(title, callback);
}

NotificationStruct* INTERNAL_getwyxNotify() {
    // A count below 1 creates nothing and is not remembered, so a later call can still make the
    // array once the count is set.
    if (__wyx_notify_object == nullptr && __wyx_number_notification >= 1) {
        __wyx_notify_object = new NotificationStruct[static_cast<size_t>(__wyx_number_notification)];
        __wyx_notify_size = __wyx_number_notification;
    }
    return __wyx_notify_object;
}

// The pointer leads into the array itself, so writes through it change the slot. It stops being
// valid when INTERNAL_WYX_resetNotification frees the array.
NotificationStruct* getwyxNotifyAtIdx(int index) {
    NotificationStruct* slots = INTERNAL_getwyxNotify();
    if (slots == nullptr || index < 0 || index >= SlotsInArray()) return nullptr;
    return &slots[index];
}

// No lengths are passed: each non-null array must hold at least SlotsInArray() entries. Texts are
// copied into the slots, so the caller may release its arrays afterwards.
void setParamForNotifyStruct(void* texts, void* dayOffsets, void* hours, void* minutes, void* seconds) {
    if (__wyx_number_notification < 1) return;
    NotificationStruct* slots = INTERNAL_getwyxNotify();
    const auto* textArray = static_cast<const char* const*>(texts);
    const auto* dayArray = static_cast<const int32_t*>(dayOffsets);
    const auto* hourArray = static_cast<const int32_t*>(hours);
    const auto* minuteArray = static_cast<const int32_t*>(minutes);
    const auto* secondArray = static_cast<const int32_t*>(seconds);
    const int count = SlotsInArray();
    for (int j = 0; j < count; ++j) {
        NotificationStruct& slot = slots[j];
        // A null entry in the texts counts as an empty text rather than a crash.
        slot.text = textArray != nullptr && textArray[j] != nullptr ? textArray[j] : "";
        // A missing array gives day offset 1 here, while a slot that was never filled keeps the 0
        // from its declaration.
        slot.dayOffset = dayArray != nullptr ? dayArray[j] : 1;
        slot.hour = hourArray != nullptr ? hourArray[j] : 0;
        slot.minute = minuteArray != nullptr ? minuteArray[j] : 0;
        slot.second = secondArray != nullptr ? secondArray[j] : 10;
    }
}

void setUseNotification(bool use) {
    __wyx_use_notification = use;
    IOS_setUseNotification(use);
}

void INTERNAL_WYX_askUserNotificationPermission() {
    // First of three gates. IOS_askUserNotificationPermission then checks the platform switch and
    // the controller checks eligibility again. A gate that fails reports the refusal itself, so
    // the game gets an answer without the system being asked.
    if (isEnoughtAge() && __wyx_use_notification) {
        IOS_askUserNotificationPermission();
        return;
    }
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
}

// ---- Platform half --------------------------------------------------------------------------

notificationController* INTERNAL_iOS_getNotification() {
    // The raw pointer is only borrowed. Installing another controller or resetting can destroy the
    // object, so fetch it again for each use.
    if (!__wyx_ios_notification_obj) __wyx_ios_notification_obj = std::make_shared<notificationController>();
    return __wyx_ios_notification_obj.get();
}

void INTERNAL_IOS_setNotificationController(std::unique_ptr<notificationController> controller) {
    // The title and callback live on the controller, so a replacement starts without those given
    // to the previous one; set them after installing it.
    __wyx_ios_notification_obj = std::move(controller);
}

void IOS_setParamNotification(const std::string& title, const CalculateNotifyDateFunc& callback) {
    notificationController* controller = INTERNAL_iOS_getNotification();
    controller->str_title = title;
    controller->func_calculate_notify_date = callback;
}

void IOS_registerNotification() {
    if (__wyx_ios_use_notification) INTERNAL_iOS_getNotification()->triggerLocalNotification();
}

void IOS_unregisterNotification() {
    // With the switch off the centre is left alone, so requests that are already pending stay
    // there.
    if (__wyx_ios_use_notification) INTERNAL_iOS_getNotification()->removeLocalNotifications();
}

void IOS_askUserNotificationPermission() {
    if (!__wyx_ios_use_notification) {
        App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
        return;
    }
    INTERNAL_iOS_getNotification()->askUserNotificationPermissionIfEligible();
}

void IOS_setUseNotification(bool use) { __wyx_ios_use_notification = use; }

// Virtual, so an override changes the eligibility test for both the permission request and the
// scheduling.
bool notificationController::isLocalNotificationAllowed() { return isEnoughtAge(); }

void notificationController::askUserNotificationPermissionIfEligible() {
    if (!isLocalNotificationAllowed()) {
        App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
        return;
    }
    // The lambda captures nothing, so the answer can arrive after this controller has been
    // replaced or destroyed.
    requestAuthorization([](bool granted) {
        if (granted) {
            App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_GRANTED);
            return;
        }
        INTERNAL_WYX_log("User did not allow app to push notifications");
        App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_REFUSED);
    });
}

void notificationController::requestAuthorization(std::function<void(bool)> answer) {
    zvp::UNUserNotificationCenter::currentNotificationCenter().requestAuthorization(
        zvp::UNAuthorizationOptionBadge | zvp::UNAuthorizationOptionSound | zvp::UNAuthorizationOptionAlert,
        [answer = std::move(answer)](bool granted, const std::optional<zvp::Error>&) {
            // Only the yes or no is passed on; the system's error is dropped. An empty answer
            // function is accepted and simply not called.
            if (answer) answer(granted);
        });
}

void notificationController::triggerLocalNotification() {
    if (!isLocalNotificationAllowed()) return;
    zvp::UNUserNotificationCenter& centre = zvp::UNUserNotificationCenter::currentNotificationCenter();

    const time_t triggerDate = static_cast<time_t>(zvp::HostClock::UnixTime()) + 10;
    std::tm local{};
    // localtime_r fills the caller's own structure instead of a shared static one. tm_year counts
    // from 1900 and tm_mon from 0, so 130 and 4 are logged as 2030-05.
    localtime_r(&triggerDate, &local);
    INTERNAL_WYX_log("trigger date %04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    for (int i = 0; i < getNumberNotify(); ++i) {
        zvp::UNDateComponents components;
        components.year = local.tm_year + 1900;
        components.month = local.tm_mon + 1;
        components.day = local.tm_mday;

        // Made afresh for each slot, so nothing carries over from the slot before. The order is
        // year, month, day, hour, minute, second: {2030, 5, 17, 9, 30, 0} asks for 17 May 2030 at
        // 09:30:00.
        int date[6] = {0, 0, 0, 0, 0, 0};
        std::string body;
        if (func_calculate_notify_date) {
            // The text is copied into body at once, so the callback may reuse its buffer for the
            // next slot. A null text leaves the body empty but the request is still added.
            const char* text = func_calculate_notify_date(date, i);
            if (text != nullptr) body = text;
        }
        // Every field comes from the game's six integers, even without a callback.
        components.hour = date[3];
        components.minute = date[4];
        components.second = date[5];
        components.day = date[2];
        components.month = date[1];
        components.year = date[0];

        zvp::UNNotificationRequest request;
        // The name depends on the slot index alone, so scheduling again produces the same names;
        // with 3 slots they end in 0, 1 and 2.
        request.identifier = "DUVLocalNotification" + std::to_string(i);
        request.trigger.dateComponents = components;
        request.trigger.repeats = false;
        request.content.sound = zvp::UNNotificationSound::Default;
        request.content.title = IOS_ConvertStr(str_title);
        request.content.body = IOS_ConvertStr(body);
        // A failure is logged and goes no further: the loop carries on with the other slots and
        // the caller is not told.
        centre.addNotificationRequest(request, [](const std::optional<zvp::Error>& error) {
            if (error) INTERNAL_WYX_log("Notification Something went wrong: %s", error->description.c_str());
        });
    }

    centre.getDeliveredNotifications([](const std::vector<zvp::UNNotification>&) { INTERNAL_WYX_log("%s", ""); });
    // Requested after the loop has handed over its requests, to log the names the centre holds as
    // pending.
    centre.getPendingNotificationRequests([](const std::vector<zvp::UNNotificationRequest>& pending) {
        INTERNAL_WYX_log("Pending Notifications: %s", DescribeRequests(pending).c_str());
    });
}

void notificationController::removeLocalNotifications() {
    // Nothing is filtered by name, so requests added elsewhere in the application are removed as
    // well.
    zvp::UNUserNotificationCenter& centre = zvp::UNUserNotificationCenter::currentNotificationCenter();
    centre.removeAllPendingNotificationRequests();
    centre.removeAllDeliveredNotifications();
}

void INTERNAL_WYX_resetNotification() {
    delete[] __wyx_notify_object;
    __wyx_notify_object = nullptr;
    // The size is cleared together with the pointer; the next INTERNAL_getwyxNotify sets both
    // again from the count of that moment.
    __wyx_notify_size = 0;
    __wyx_number_notification = 0;
    __wyx_use_notification = true;
    __wyx_ios_use_notification = true;
    __wyx_ios_notification_obj.reset();
}

} // namespace WyxExtension::Notification
