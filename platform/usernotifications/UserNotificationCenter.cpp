/*
 * Keeps one process-wide notification state behind a mutex and moves requests from pending to
 * delivered without a timer. Adding a request computes its next date once; later calls that read
 * or change the lists first run a delivery pass against the host clock, so their results reflect
 * that moment. Calendar matching is a forward search in local time, used both on adding and on
 * rescheduling repeats. Completions are posted to the main queue after the mutex is released,
 * carrying values captured at the time of the call.
 */
#include "platform/usernotifications/UserNotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"

namespace zvp {

namespace {

// The marker is the largest int, not 0, because 0 is a valid hour, minute or second.
bool Defined(int v) { return v != UNDateComponents::kUndefined; }

// 2000 and 2024 are leap years, 1900 and 2100 are not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Month counts from 1 and must lie in 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Seconds since 1970 of a local calendar moment; -1 when the C library cannot express it.
time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // The C structure counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative flag lets mktime work out whether daylight saving applies at that moment.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct Pending {
    UNNotificationRequest request;
    // Empty when the trigger has no future date; such an entry stays pending until it is removed
    // or replaced.
    std::optional<double> next;
};

struct NotificationState {
    std::mutex mutex;
    UNAuthorizationStatus status = UNAuthorizationStatus::NotDetermined;
    // Fixed when the prompt is answered; later requests change lastRequestedOptions but not this.
    unsigned authorizedOptions = 0;
    unsigned lastRequestedOptions = 0;
    int promptCount = 0;
    bool promptAnswer = true;
    std::vector<Pending> pending;          // in the order they were added
    std::vector<UNNotification> delivered; // oldest first
};

NotificationState& Center() {
    static NotificationState state;
    return state;
}

// Caller holds the lock.
size_t DeliverDueLocked(NotificationState& s) {
    const double now = HostClock::UnixTime();
    std::vector<std::pair<double, UNNotificationRequest>> due;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        // A date equal to the clock reading counts as due.
        if (!it->next || *it->next > now) {
            ++it;
            continue;
        }
        // Copied before the erase below destroys the entry, with the scheduled date rather than
        // the current time as its delivery date.
        due.emplace_back(*it->next, it->request);
        if (it->request.trigger.repeats) {
            // Repetitions missed while nobody looked are not made up for: the next one is
            // the first still to come.
            it->next = it->request.trigger.nextTriggerDate(now);
            ++it;
        } else {
            it = s.pending.erase(it);
        }
    }
    // Pending entries are in order of adding, so sorting is needed to keep the delivered list
    // oldest first; the stable sort leaves equal dates in order of adding.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [date, request] : due) {
        // A delivered notification takes the place of an earlier one with its identifier.
        // A plain reference: clang 14 cannot capture a structured binding in a lambda.
        const std::string& identifier = request.identifier;
        std::erase_if(s.delivered,
                      [&identifier](const UNNotification& n) { return n.request.identifier == identifier; });
        // The request is moved only after the erase, because identifier refers to the string
        // inside it.
        s.delivered.push_back(UNNotification{std::move(request), date});
    }
    return due.size();
}

// Works on either list through identifierOf, which extracts the identifier from an entry.
// Identifiers that match nothing are ignored. The caller holds the lock.
void RemoveIdentifiers(std::vector<std::string> const& ids, auto& list, auto identifierOf) {
    std::erase_if(
        list, [&](const auto& entry) { return std::find(ids.begin(), ids.end(), identifierOf(entry)) != ids.end(); });
}

} // namespace

// Rejects fields out of range, then tries days, hours, minutes and seconds in ascending order, so
// the first match is the earliest. Undefined fields are free: with only hour 9 set, a search from
// 08:00 gives 09:00:00, and one from 09:00:00 gives 09:00:01.
std::optional<double> UNCalendarNotificationTrigger::nextTriggerDate(double after) const {
    const UNDateComponents& c = dateComponents;
    if (Defined(c.year) && c.year < 1) return std::nullopt;
    if (Defined(c.month) && (c.month < 1 || c.month > 12)) return std::nullopt;
    if (Defined(c.day) && (c.day < 1 || c.day > 31)) return std::nullopt;
    if (Defined(c.hour) && (c.hour < 0 || c.hour > 23)) return std::nullopt;
    if (Defined(c.minute) && (c.minute < 0 || c.minute > 59)) return std::nullopt;
    if (Defined(c.second) && (c.second < 0 || c.second > 59)) return std::nullopt;
    // Converting an infinity or NaN to time_t below would be undefined.
    if (!std::isfinite(after)) return std::nullopt;

    // Both 100.0 and 100.9 give 101. Floor matters before 1970: -0.5 gives 0, where truncation
    // would give 1 and miss a second.
    const time_t start = static_cast<time_t>(std::floor(after)) + 1;
    std::tm now{};
    if (localtime_r(&start, &now) == nullptr) return std::nullopt;
    int y = now.tm_year + 1900;
    int m = now.tm_mon + 1;
    int d = now.tm_mday;
    bool firstDay = true;
    if (Defined(c.year)) {
        if (c.year < y) return std::nullopt;
        // A later year starts at its own 1 January, so the bounded search below need not cross the
        // years between. Today's time of day no longer limits the candidates.
        if (c.year > y) {
            y = c.year;
            m = 1;
            d = 1;
            firstDay = false;
        }
    }
    // Day by day over eight years: long enough for every day of the month, 29 February
    // included, to come round at least once.
    for (int step = 0; step < 8 * 366 + 1; ++step) {
        if (Defined(c.year) && y > c.year) return std::nullopt;
        const bool dayMatches =
            (!Defined(c.year) || y == c.year) && (!Defined(c.month) || m == c.month) && (!Defined(c.day) || d == c.day);
        if (dayMatches) {
            for (int h = 0; h < 24; ++h) {
                if (Defined(c.hour) && h != c.hour) continue;
                // On the starting day, earlier times are skipped field by field. Starting at
                // 14:30:10, seconds below 10 are skipped only within 14:30; from 14:31 on they are
                // all open again.
                if (firstDay && h < now.tm_hour) continue;
                for (int mi = 0; mi < 60; ++mi) {
                    if (Defined(c.minute) && mi != c.minute) continue;
                    if (firstDay && h == now.tm_hour && mi < now.tm_min) continue;
                    for (int s = 0; s < 60; ++s) {
                        if (Defined(c.second) && s != c.second) continue;
                        if (firstDay && h == now.tm_hour && mi == now.tm_min && s < now.tm_sec) continue;
                        const time_t moment = LocalMoment(y, m, d, h, mi, s);
                        // Around a clock change, mktime may map a local time to an instant before
                        // the start, so the result is compared as well as the fields.
                        if (moment != static_cast<time_t>(-1) && moment >= start) return static_cast<double>(moment);
                    }
                }
            }
        }
        firstDay = false;
        // Stepping through real month lengths means 30 February is never reached, and the search
        // ends without a date. After 31 December both month and year roll over.
        if (++d > DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    return std::nullopt;
}

UNUserNotificationCenter& UNUserNotificationCenter::currentNotificationCenter() {
    static UNUserNotificationCenter centre;
    return centre;
}

// If a first request for options 6 is allowed, a later one for 1 is recorded as last requested,
// but the authorised options stay 6. A refusal arrives as granted false with no error.
void UNUserNotificationCenter::requestAuthorization(unsigned options, AuthorizationCompletion completion) {
    NotificationState& s = Center();
    bool granted;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.lastRequestedOptions = options;
        if (s.status == UNAuthorizationStatus::NotDetermined) {
            // The prompt: the player answers once, for good.
            ++s.promptCount;
            s.status = s.promptAnswer ? UNAuthorizationStatus::Authorized : UNAuthorizationStatus::Denied;
            s.authorizedOptions = s.promptAnswer ? options : 0;
        }
        granted = s.status == UNAuthorizationStatus::Authorized;
    }
    if (completion) {
        MainQueue::Async([completion = std::move(completion), granted] { completion(granted, std::nullopt); });
    }
}

void UNUserNotificationCenter::addNotificationRequest(const UNNotificationRequest& request, AddCompletion completion) {
    NotificationState& s = Center();
    std::optional<Error> error;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Runs before the replacement below, so an older request with this identifier that is
        // already due is delivered rather than lost.
        DeliverDueLocked(s);
        if (s.status != UNAuthorizationStatus::Authorized) {
            error = Error{kUNErrorDomain, kUNErrorCodeNotificationsNotAllowed,
                          "Notifications are not allowed for this application"};
        } else {
            std::erase_if(s.pending, [&](const Pending& p) { return p.request.identifier == request.identifier; });
            // A replacement goes to the end of the list. A trigger with no future date is still
            // accepted and reports no error.
            s.pending.push_back(Pending{request, request.trigger.nextTriggerDate(HostClock::UnixTime())});
        }
    }
    if (completion) {
        MainQueue::Async([completion = std::move(completion), error] { completion(error); });
    }
}

void UNUserNotificationCenter::getPendingNotificationRequests(
    std::function<void(std::vector<UNNotificationRequest>)> completion) {
    // The list is fixed now, not when the completion runs. pendingRequests takes the mutex itself,
    // so it must not be held here. Due requests are delivered even without a completion.
    std::vector<UNNotificationRequest> list = pendingRequests();
    if (completion)
        MainQueue::Async([completion = std::move(completion), list = std::move(list)] { completion(list); });
}

void UNUserNotificationCenter::getDeliveredNotifications(std::function<void(std::vector<UNNotification>)> completion) {
    std::vector<UNNotification> list = deliveredNotifications();
    if (completion)
        MainQueue::Async([completion = std::move(completion), list = std::move(list)] { completion(list); });
}

void UNUserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A request already due counts as delivered and escapes the removal; a repeating one is also
    // still pending and can be removed.
    DeliverDueLocked(s);
    RemoveIdentifiers(identifiers, s.pending, [](const Pending& p) { return p.request.identifier; });
}

void UNUserNotificationCenter::removeAllPendingNotificationRequests() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    DeliverDueLocked(s);
    s.pending.clear();
}

void UNUserNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Delivering first lets the removal catch notifications that have only just come due.
    DeliverDueLocked(s);
    RemoveIdentifiers(identifiers, s.delivered, [](const UNNotification& n) { return n.request.identifier; });
}

void UNUserNotificationCenter::removeAllDeliveredNotifications() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    // One-off requests already due are delivered and cleared with the rest; repeating ones stay
    // pending for their next date.
    DeliverDueLocked(s);
    s.delivered.clear();
}

// Read only when a prompt occurs, so once the status is settled a new answer has no effect until
// reset.
void UNUserNotificationCenter::setPromptAnswer(bool allow) {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.promptAnswer = allow;
}

UNAuthorizationStatus UNUserNotificationCenter::authorizationStatus() const {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.status;
}

unsigned UNUserNotificationCenter::authorizedOptions() const {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.authorizedOptions;
}

int UNUserNotificationCenter::promptCount() const {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.promptCount;
}

unsigned UNUserNotificationCenter::lastRequestedOptions() const {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastRequestedOptions;
}

std::vector<UNNotificationRequest> UNUserNotificationCenter::pendingRequests() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    DeliverDueLocked(s);
    std::vector<UNNotificationRequest> list;
    list.reserve(s.pending.size());
    for (const Pending& p : s.pending) list.push_back(p.request);
    return list;
}

std::vector<UNNotification> UNUserNotificationCenter::deliveredNotifications() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    DeliverDueLocked(s);
    return s.delivered;
}

std::optional<double> UNUserNotificationCenter::nextTriggerDate(const std::string& identifier) {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    // After this pass a remaining date lies beyond the clock reading; a one-off request that has
    // just come due yields none.
    DeliverDueLocked(s);
    for (const Pending& p : s.pending) {
        if (p.request.identifier == identifier) return p.next;
    }
    return std::nullopt;
}

// A second call at the same clock reading returns 0, since rescheduled dates lie strictly after
// it.
size_t UNUserNotificationCenter::deliverDueRequests() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return DeliverDueLocked(s);
}

// Pending requests are dropped without a delivery pass. Completions already queued still run with
// the values they captured.
void UNUserNotificationCenter::reset() {
    NotificationState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.status = UNAuthorizationStatus::NotDetermined;
    s.authorizedOptions = 0;
    s.lastRequestedOptions = 0;
    s.promptCount = 0;
    s.promptAnswer = true;
    s.pending.clear();
    s.delivered.clear();
}

} // namespace zvp
