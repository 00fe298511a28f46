#pragma once
// The user-notification centre of the application: the permission prompt with the player's
// answer, pending requests with their content and calendar triggers, and the notifications
// already delivered. Requests whose trigger date has come on the host clock move from the
// pending list to the delivered list whenever the centre is consulted; nothing is shown on
// the desktop. Completions run on the main queue, in the order they were asked for, so that
// a fixed-step run sees every answer at the same tick.
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Error.h"

namespace zvp {

// Authorisation options, as bits.
enum UNAuthorizationOptions : unsigned {
    UNAuthorizationOptionBadge = 1,
    UNAuthorizationOptionSound = 2,
    UNAuthorizationOptionAlert = 4,
};

enum class UNAuthorizationStatus { NotDetermined, Denied, Authorized };

// The error domain of the centre and its one code for a request it refuses.
constexpr const char* kUNErrorDomain = "UNErrorDomain";
constexpr long long kUNErrorCodeNotificationsNotAllowed = 1;

// Calendar fields; a field left undefined matches every value.
struct UNDateComponents {
    static constexpr int kUndefined = std::numeric_limits<int>::max();
    int year = kUndefined;
    int month = kUndefined; // 1 to 12
    int day = kUndefined;   // day of the month
    int hour = kUndefined;
    int minute = kUndefined;
    int second = kUndefined;
    bool operator==(const UNDateComponents&) const = default;
};

// Fires at the moments whose fields, in the device's calendar and time zone (the C
// library's local time), match the components.
struct UNCalendarNotificationTrigger {
    UNDateComponents dateComponents;
    bool repeats = false;

    // The first whole second strictly after `after` (seconds since 1970) that matches; none
    // when the components name no date that is still to come (a month 13, 30 February, a
    // year gone by).
    std::optional<double> nextTriggerDate(double after) const;
};

enum class UNNotificationSound { None, Default };

struct UNNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    UNNotificationSound sound = UNNotificationSound::None;
    std::optional<int> badge;
    std::string categoryIdentifier;
    std::map<std::string, std::string> userInfo;
    std::vector<std::string> attachments; // attachment identifiers
};

struct UNNotificationRequest {
    std::string identifier;
    UNNotificationContent content;
    UNCalendarNotificationTrigger trigger;
};

struct UNNotification {
    UNNotificationRequest request;
    double date = 0; // seconds since 1970 at delivery
};

class UNUserNotificationCenter {
public:
    using AuthorizationCompletion = std::function<void(bool granted, const std::optional<Error>& error)>;
    using AddCompletion = std::function<void(const std::optional<Error>& error)>;

    static UNUserNotificationCenter& currentNotificationCenter();

    // The first request prompts the player, whose answer (setPromptAnswer) becomes the
    // application's status; later requests answer that status without a prompt.
    void requestAuthorization(unsigned options, AuthorizationCompletion completion);
    // Refused with kUNErrorCodeNotificationsNotAllowed unless authorised. A request with the
    // identifier of a pending one replaces it.
    void addNotificationRequest(const UNNotificationRequest& request, AddCompletion completion = nullptr);
    void getPendingNotificationRequests(std::function<void(std::vector<UNNotificationRequest>)> completion);
    void getDeliveredNotifications(std::function<void(std::vector<UNNotification>)> completion);
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers);
    void removeAllDeliveredNotifications();

    // --- The host's and the tests' side ---------------------------------------------------
    // The player's answer at the permission prompt (allow by default).
    void setPromptAnswer(bool allow);
    UNAuthorizationStatus authorizationStatus() const;
    unsigned authorizedOptions() const;
    int promptCount() const;
    unsigned lastRequestedOptions() const;
    // Snapshots, taken after due requests were delivered.
    std::vector<UNNotificationRequest> pendingRequests();
    std::vector<UNNotification> deliveredNotifications();
    // The next trigger date of a pending request; none when it will never fire or is absent.
    std::optional<double> nextTriggerDate(const std::string& identifier);
    // Moves every request whose trigger date is not after the host clock's date to the
    // delivered list (a repeating one stays pending for its next date); the count moved.
    size_t deliverDueRequests();
    // Forgets everything: status, answer, requests and notifications (tests).
    void reset();

private:
    UNUserNotificationCenter() = default;
};

} // namespace zvp
