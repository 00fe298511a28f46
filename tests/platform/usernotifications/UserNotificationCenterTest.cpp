// The user-notification centre stand-in: calendar triggers matched in local time, the
// permission prompt, pending requests replaced and removed by identifier, delivery on the
// host clock, completions on the main queue.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"
#include "platform/usernotifications/UserNotificationCenter.h"

namespace {

using namespace zvp;

// A whole minute, which the offsets below rely on: second 0 next comes round after 60 seconds,
// second 30 after 30.
constexpr double kT0 = 1797229800.0; // 2026-12-14 06:30:00 UTC
// An undefined field matches any value. That differs from 0, which is a value to be matched: six
// zeros name no date, while six undefined fields match the very next second.
constexpr int U = UNDateComponents::kUndefined;

UNDateComponents Components(int year, int month, int day, int hour, int minute, int second) {
    UNDateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return c;
}

// Title and body are built from the identifier, so a delivered notification can be traced to its
// request by its content.
UNNotificationRequest Request(const std::string& id, const UNDateComponents& when, bool repeats = false) {
    UNNotificationRequest r;
    r.identifier = id;
    r.content.title = "Title " + id;
    r.content.body = "Body " + id;
    r.trigger.dateComponents = when;
    r.trigger.repeats = repeats;
    return r;
}

// Keeps the order of the list, so comparisons with the result check the order as well as the
// membership.
std::vector<std::string> Ids(const std::vector<UNNotificationRequest>& list) {
    std::vector<std::string> ids;
    for (const auto& r : list) ids.push_back(r.identifier);
    return ids;
}
std::vector<std::string> Ids(const std::vector<UNNotification>& list) {
    std::vector<std::string> ids;
    for (const auto& n : list) ids.push_back(n.request.identifier);
    return ids;
}

// Changes the zone in a copy of the current settings, which leaves the other settings alone. The
// settings must be stored before ApplyTimeZone, which takes no argument and works from what is
// stored.
void UseTimeZone(const std::string& zone) {
    LocaleSettings settings = Locale::Settings();
    settings.timeZone = zone;
    Locale::Set(settings);
    Locale::ApplyTimeZone();
}

// Clock, main queue, locale and notification centre are shared by the whole process, so each test
// starts from a known state and puts it back. With the date origin at kT0, a request due at kT0 +
// 60 is due once the clock has been advanced by 60 seconds.
class UserNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostClock::Reset();
        HostClock::SetFixedStep(true);
        HostClock::SetDateOrigin(kT0);
        MainQueue::Reset();
        UseTimeZone("UTC");
        centre().reset();
    }
    void TearDown() override {
        centre().reset();
        MainQueue::Reset();
        HostClock::Reset();
        Locale::Reset();
        Locale::ApplyTimeZone();
    }
    static UNUserNotificationCenter& centre() { return UNUserNotificationCenter::currentNotificationCenter(); }
    // Relies on the prompt being answered with yes after a reset. The drain leaves the queue
    // empty, so that what a test finds there later is its own.
    static void Authorise() {
        centre().requestAuthorization(UNAuthorizationOptionAlert, nullptr);
        MainQueue::Drain();
    }
};

// The match must lie strictly after now, and undefined fields take the earliest value that fits.
// Hour 7 alone gives 07:00:00, 1800 seconds on; hour 6 is already running, so it gives 06:30:01.
// The first of the month is 17.5 hours plus 17 days away: 63000 + 1468800 = 1531800. Impossible
// dates are not rolled over, so 30 February does not become 2 March; those with a year use 2027,
// so that being in the past cannot be what rules them out.
TEST_F(UserNotificationCenterTest, CalendarTriggersFireAtTheFirstMatchingSecondAfterNow) {
    const struct {
        const char* name;
        UNDateComponents when;
        std::optional<double> offset; // from kT0
    } cases[] = {
        {"an hour from now", Components(2026, 12, 14, 7, 30, 0), 3600},
        {"one second from now", Components(2026, 12, 14, 6, 30, 1), 1},
        {"now itself is not after now", Components(2026, 12, 14, 6, 30, 0), std::nullopt},
        {"a second ago", Components(2026, 12, 14, 6, 29, 59), std::nullopt},
        {"a year gone by", Components(2025, U, U, U, U, U), std::nullopt},
        {"all six zero names no date", Components(0, 0, 0, 0, 0, 0), std::nullopt},
        {"month 13", Components(2027, 13, 1, 0, 0, 0), std::nullopt},
        {"day 0", Components(2027, 1, 0, 0, 0, 0), std::nullopt},
        {"hour 24", Components(2027, 1, 1, 24, 0, 0), std::nullopt},
        {"minute 60", Components(2027, 1, 1, 0, 60, 0), std::nullopt},
        {"second -1", Components(2027, 1, 1, 0, 0, -1), std::nullopt},
        {"30 February", Components(2027, 2, 30, 0, 0, 0), std::nullopt},
        {"29 February of a common year", Components(2027, 2, 29, 0, 0, 0), std::nullopt},
        {"31 April, any year", Components(U, 4, 31, U, U, U), std::nullopt},
        {"29 February of any year: the next leap year", Components(U, 2, 29, 12, 0, 0), 38208600},
        {"far ahead", Components(2040, 1, 1, 0, 0, 0), 411759000},
        {"only the hour: its first second", Components(U, U, U, 7, U, U), 1800},
        {"only the current hour: the next second", Components(U, U, U, 6, U, U), 1},
        {"only second 0: the next whole minute", Components(U, U, U, U, U, 0), 60},
        {"only the first day of the month", Components(U, U, 1, U, U, U), 1531800},
        {"today's date earlier in the day, no year: next year", Components(U, 12, 14, 6, 0, 0), 31534200},
        {"nothing set: the next second", UNDateComponents{}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UNCalendarNotificationTrigger trigger{c.when, false};
        // Now is passed in as an argument, so this test never has to move the clock.
        const std::optional<double> next = trigger.nextTriggerDate(kT0);
        // Stops the test on a mismatch, so below this line both values are present or both are
        // missing.
        ASSERT_EQ(next.has_value(), c.offset.has_value());
        if (next) { EXPECT_EQ(*next - kT0, *c.offset); }
    }
}

TEST_F(UserNotificationCenterTest, CalendarFieldsAreTheDevicesLocalTime) {
    UseTimeZone("Europe/Paris");
    UNCalendarNotificationTrigger winter{Components(2026, 12, 14, 9, 0, 0), false};
    // Paris is one hour ahead of UTC in December, so 09:00 there is 1.5 hours after 06:30 UTC. A
    // missing date becomes 0 and fails the comparison instead of throwing.
    EXPECT_EQ(winter.nextTriggerDate(kT0).value_or(0) - kT0, 5400); // 08:00 UTC
    UNCalendarNotificationTrigger summer{Components(2027, 7, 1, 9, 0, 0), false};
    // The offset is the one in force on the trigger's date, not today's: two hours in July. That
    // makes 199 days and half an hour, 17193600 + 1800.
    EXPECT_EQ(summer.nextTriggerDate(kT0).value_or(0) - kT0, 17195400); // 07:00 UTC
}

TEST_F(UserNotificationCenterTest, ThePlayerAnswersThePromptOnceAndForAll) {
    const struct {
        const char* name;
        bool allow;
        UNAuthorizationStatus status;
        unsigned options;
    } cases[] = {{"allowed", true, UNAuthorizationStatus::Authorized, 7},
                 {"refused", false, UNAuthorizationStatus::Denied, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An answer once given sticks, so the centre has to be reset before the next case can be
        // prompted.
        centre().reset();
        centre().setPromptAnswer(c.allow);
        EXPECT_EQ(centre().authorizationStatus(), UNAuthorizationStatus::NotDetermined);
        std::vector<bool> answers;
        for (int i = 0; i < 2; ++i) {
            centre().requestAuthorization(7, [&](bool granted, const std::optional<Error>& error) {
                EXPECT_FALSE(error.has_value());
                EXPECT_TRUE(MainQueue::IsMainThread());
                answers.push_back(granted);
            });
        }
        // The change of mind comes too late: the first answer holds.
        centre().setPromptAnswer(!c.allow);
        centre().requestAuthorization(7,
                                      [&](bool granted, const std::optional<Error>&) { answers.push_back(granted); });
        EXPECT_TRUE(answers.empty()) << "answers come on the main queue";
        MainQueue::Drain();
        // All three requests get the first answer, although the prompt's answer was turned round
        // before the queue ran. The answer is therefore settled when the first request is made,
        // not when its completion is delivered.
        EXPECT_EQ(answers, std::vector<bool>(3, c.allow));
        EXPECT_EQ(centre().promptCount(), 1);
        EXPECT_EQ(centre().authorizationStatus(), c.status);
        EXPECT_EQ(centre().authorizedOptions(), c.options);
        // The options asked for are remembered even after a refusal, whereas the authorised
        // options are then 0.
        EXPECT_EQ(centre().lastRequestedOptions(), 7u);
    }
}

TEST_F(UserNotificationCenterTest, RequestsNeedPermission) {
    // Never having asked and having been refused must both end in the same error.
    for (bool prompted : {false, true}) {
        SCOPED_TRACE(prompted ? "refused at the prompt" : "never asked");
        centre().reset();
        if (prompted) {
            centre().setPromptAnswer(false);
            centre().requestAuthorization(7, nullptr);
        }
        // An empty optional in the list means success and an empty list means the completion never
        // ran, so the size is checked before the first entry is read.
        std::vector<std::optional<Error>> results;
        centre().addNotificationRequest(Request("a", Components(2027, 1, 1, 0, 0, 0)),
                                        [&](const std::optional<Error>& e) { results.push_back(e); });
        MainQueue::Drain();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_TRUE(results[0].has_value());
        EXPECT_EQ(results[0]->domain, kUNErrorDomain);
        EXPECT_EQ(results[0]->code, kUNErrorCodeNotificationsNotAllowed);
        EXPECT_FALSE(results[0]->description.empty());
        EXPECT_TRUE(centre().pendingRequests().empty());
    }
}

TEST_F(UserNotificationCenterTest, PendingRequestsAreReplacedAndRemovedByIdentifier) {
    Authorise();
    std::vector<std::optional<Error>> results;
    auto record = [&](const std::optional<Error>& e) { results.push_back(e); };
    centre().addNotificationRequest(Request("a", Components(2027, 1, 1, 0, 0, 0)), record);
    centre().addNotificationRequest(Request("b", Components(2027, 1, 2, 0, 0, 0)), record);
    centre().addNotificationRequest(Request("c", Components(2027, 1, 3, 0, 0, 0)), record);
    UNNotificationRequest again = Request("a", Components(2027, 2, 1, 0, 0, 0));
    again.content.body = "replaced";
    centre().addNotificationRequest(again, record);
    MainQueue::Drain();
    ASSERT_EQ(results.size(), 4u);
    for (const auto& r : results) EXPECT_FALSE(r.has_value());

    const auto pending = centre().pendingRequests();
    // A replacement does not keep the old place: "a" leaves the front and joins the end with its
    // new date and body.
    EXPECT_EQ(Ids(pending), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(pending.back().content.body, "replaced");
    EXPECT_EQ(pending.back().trigger.dateComponents, Components(2027, 2, 1, 0, 0, 0));

    // An identifier that matches nothing is passed over, and the others are still removed.
    centre().removePendingNotificationRequests({"c", "not-there"});
    EXPECT_EQ(Ids(centre().pendingRequests()), (std::vector<std::string>{"b", "a"}));

    std::vector<std::string> seen;
    centre().getPendingNotificationRequests([&](std::vector<UNNotificationRequest> list) { seen = Ids(list); });
    // The list arrives through the main queue, so nothing may have been seen before the drain.
    EXPECT_TRUE(seen.empty());
    MainQueue::Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));

    centre().removeAllPendingNotificationRequests();
    EXPECT_TRUE(centre().pendingRequests().empty());
}

// In seconds from kT0, "each-minute" is due at 30 and then every 60, "soon" at 60 and "later" at
// 3600. The clock is stopped at 29, 30, 60 and 3660.
TEST_F(UserNotificationCenterTest, DueRequestsMoveToDeliveredOnTheHostClock) {
    Authorise();
    centre().addNotificationRequest(Request("soon", Components(2026, 12, 14, 6, 31, 0)));
    centre().addNotificationRequest(Request("later", Components(2026, 12, 14, 7, 30, 0)));
    centre().addNotificationRequest(Request("never", Components(0, 0, 0, 0, 0, 0)));
    centre().addNotificationRequest(Request("each-minute", Components(U, U, U, U, U, 30), true));
    EXPECT_EQ(centre().nextTriggerDate("soon"), kT0 + 60);
    // A request whose trigger can never match is still accepted and stays pending; it just has no
    // next date.
    EXPECT_EQ(centre().nextTriggerDate("never"), std::nullopt);

    HostClock::Advance(29);
    EXPECT_TRUE(centre().deliveredNotifications().empty());
    HostClock::Advance(1);
    EXPECT_EQ(Ids(centre().deliveredNotifications()), (std::vector<std::string>{"each-minute"}));

    HostClock::Advance(30);
    const auto delivered = centre().deliveredNotifications();
    ASSERT_EQ(Ids(delivered), (std::vector<std::string>{"each-minute", "soon"}));
    EXPECT_EQ(delivered[1].date, kT0 + 60);
    EXPECT_EQ(delivered[1].request.content.title, "Title soon");
    // "soon" fired once and is no longer pending, while the repeating request stays.
    EXPECT_EQ(Ids(centre().pendingRequests()), (std::vector<std::string>{"later", "never", "each-minute"}));

    // An hour later: the repeating one fired again (replacing its earlier notification,
    // without making up for the minutes nobody looked) and the hour's one is delivered.
    HostClock::Advance(3600);
    // Advancing the clock delivers nothing by itself, or this would return 0. The two are
    // "each-minute" and "later"; the calls above show that reading the delivered list also brings
    // it up to date.
    EXPECT_EQ(centre().deliverDueRequests(), 2u);
    const auto later = centre().deliveredNotifications();
    EXPECT_EQ(Ids(later), (std::vector<std::string>{"soon", "each-minute", "later"}));
    // Dated by the first firing that was missed, at 90, and not by the present 3660. That also
    // places it between "soon" at 60 and "later" at 3600.
    EXPECT_EQ(later[1].date, kT0 + 90);
    // The next date is counted from now: the first second 30 after 3660 is 3690, so the minutes in
    // between are skipped.
    EXPECT_EQ(centre().nextTriggerDate("each-minute"), kT0 + 3690);
    EXPECT_EQ(Ids(centre().pendingRequests()), (std::vector<std::string>{"never", "each-minute"}));

    centre().removeDeliveredNotifications({"soon"});
    EXPECT_EQ(Ids(centre().deliveredNotifications()), (std::vector<std::string>{"each-minute", "later"}));
    std::vector<std::string> seen;
    centre().getDeliveredNotifications([&](std::vector<UNNotification> list) { seen = Ids(list); });
    MainQueue::Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"each-minute", "later"}));
    centre().removeAllDeliveredNotifications();
    EXPECT_TRUE(centre().deliveredNotifications().empty());
    // Clearing delivered notifications does not touch the schedule, so the repeating request will
    // fire again.
    EXPECT_EQ(Ids(centre().pendingRequests()), (std::vector<std::string>{"never", "each-minute"}));
}

} // namespace
