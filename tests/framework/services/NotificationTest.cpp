// Local notifications: the game's slot store, one calendar request per slot on entering
// the background (dated and worded by the game's callback), removal on return, the
// in-use switches and the permission answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Notification.h"
#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"
#include "platform/usernotifications/UserNotificationCenter.h"
#include "tests/support/PendingNotifications.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Notification;

// The whole suite runs from this instant. Dates expected below are offsets from it: the trigger
// date in the log is 06:30:10, ten seconds later, and the first reminder of the game's callback
// falls at kT0 + 3600, which is 07:30:00.
constexpr double kT0 = 1797229800.0; // 2026-12-14 06:30:00 UTC

using zvtest::Centre;
using zvtest::Ids;

// Builds the expected identifiers in slot order, so SlotIds(3) ends with DUVLocalNotification2.
// Tests compare it with the whole list of pending identifiers, which checks order, count and the
// absence of strangers at once.
std::vector<std::string> SlotIds(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back("DUVLocalNotification" + std::to_string(i));
    return ids;
}

// The notification settings, the centre, the clock and the queue are process-wide, so both SetUp
// and TearDown put them back. Each test then starts with no slots, no permission and nothing
// queued.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        zvp::HostClock::SetDateOrigin(kT0);
        zvp::MainQueue::Reset();
        zvp::LocaleSettings settings = zvp::Locale::Settings();
        settings.timeZone = "UTC";
        zvp::Locale::Set(settings);
        // The zone has to be applied after the settings are stored. GameNotification reads the
        // time through localtime_r, and its expected hours hold only when local time is UTC.
        zvp::Locale::ApplyTimeZone();
        Centre().reset();
        INTERNAL_WYX_resetNotification();
        // Both callbacks capture this and append to the fixture's vectors. TearDown must detach
        // them before the fixture is destroyed, or a later state or log line would write into a
        // dead object.
        App::setCallBackKavoState([this](App::KAVO_WYX_STATE s) { states_.push_back(s); });
        INTERNAL_WYX_setLogObserver([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        INTERNAL_WYX_setLogObserver(nullptr);
        App::setCallBackKavoState(nullptr);
        INTERNAL_WYX_resetNotification();
        Centre().reset();
        zvp::MainQueue::Reset();
        zvp::HostClock::Reset();
        zvp::Locale::Reset();
        zvp::Locale::ApplyTimeZone();
    }

    // Grants permission straight through the centre, without the framework's switches or its age
    // gate. The answer is delivered on the main queue, so the drain is what completes it before
    // the test goes on.
    static void Authorise() {
        Centre().requestAuthorization(7, nullptr);
        zvp::MainQueue::Drain();
    }
    // Makes a request that does not come from the slots. It falls due at 06:30:05, five seconds
    // after the start, so it stays pending until a test advances the clock past that.
    static zvp::UNNotificationRequest Other(const std::string& id) {
        zvp::UNNotificationRequest r;
        r.identifier = id;
        r.trigger.dateComponents = {2026, 12, 14, 6, 30, 5};
        return r;
    }
    // Counts log lines containing the text, not occurrences: a line holding it twice still adds
    // one, because each comparison contributes 0 or 1.
    size_t LogCount(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : log_) n += l.find(line) != std::string::npos;
        return n;
    }

    std::vector<int> states_;
    std::vector<std::string> log_;
};

TEST_F(NotificationTest, WithoutSlotsThereIsNoArrayAndNothingToSchedule) {
    Authorise();
    EXPECT_EQ(getNumberNotify(), 0);
    EXPECT_EQ(getwyxNotifyAtIdx(0), nullptr);
    EXPECT_EQ(INTERNAL_getwyxNotify(), nullptr);
    const char* texts[] = {"a"};
    int32_t days[] = {3};
    // With a count of zero there is nowhere to store the values, so the call must neither fail nor
    // create the array, although the arguments hold one entry each.
    setParamForNotifyStruct(texts, days, days, days, days);
    EXPECT_EQ(__wyx_notify_object, nullptr);
    setNotificationParam("Zipvane", [](int*, int) { return "never asked"; });
    IOS_registerNotification();
    EXPECT_TRUE(Centre().pendingRequests().empty());
}

TEST_F(NotificationTest, TheGamesSlotStore) {
    setNumberNotify(7);
    EXPECT_EQ(getwyxNotifyAtIdx(-1), nullptr);
    EXPECT_EQ(getwyxNotifyAtIdx(7), nullptr);
    // This pointer is kept to the end of the test, to show that the later calls fill the same
    // array instead of replacing it.
    NotificationStruct* slots = INTERNAL_getwyxNotify();
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(getwyxNotifyAtIdx(0), &slots[0]);
    EXPECT_EQ(getwyxNotifyAtIdx(6), &slots[6]);
    EXPECT_EQ(slots[3].text, "");
    EXPECT_EQ(slots[3].dayOffset, 0);
    EXPECT_EQ(slots[3].second, 0);

    // Five null arrays do not mean "leave alone": they write the defaults, which differ from the
    // zeros of a fresh slot. A defaulted slot reads one day ahead at 00:00:10.
    setParamForNotifyStruct(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 7; ++i) {
        const NotificationStruct& s = *getwyxNotifyAtIdx(i);
        EXPECT_EQ(s.text, "") << i;
        EXPECT_EQ(s.dayOffset, 1) << i;
        EXPECT_EQ(s.hour, 0) << i;
        EXPECT_EQ(s.minute, 0) << i;
        EXPECT_EQ(s.second, 10) << i;
    }

    // Each array on its own: the others keep their defaults. A null text counts as "".
    const char* texts[] = {"Come back!", "Taxi time", nullptr, "Fares wait", "Drive", "Rush hour", "Last call"};
    int32_t days[] = {0, 1, 2, 3, 4, 5, 6};
    int32_t hours[] = {19, 19, 12, 8, 20, 17, 21};
    int32_t minutes[] = {7, 8, 9, 10, 11, 12, 13};
    // The seconds are passed as null, so they take the default of 10. Slot 6 ends up as "Last
    // call", six days on, at 21:13:10.
    setParamForNotifyStruct(texts, days, hours, minutes, nullptr);
    EXPECT_EQ(getwyxNotifyAtIdx(0)->text, "Come back!");
    EXPECT_EQ(getwyxNotifyAtIdx(2)->text, "");
    EXPECT_EQ(getwyxNotifyAtIdx(6)->text, "Last call");
    EXPECT_EQ(getwyxNotifyAtIdx(4)->dayOffset, 4);
    EXPECT_EQ(getwyxNotifyAtIdx(5)->hour, 17);
    EXPECT_EQ(getwyxNotifyAtIdx(6)->minute, 13);
    EXPECT_EQ(getwyxNotifyAtIdx(6)->second, 10);
    EXPECT_EQ(INTERNAL_getwyxNotify(), slots) << "made once, never moved";
}

// The count and the array's real length are separate values, and an index must be below both.
// Raising 3 to 5 gives no new entries; lowering it to 2 hides the third entry without freeing it.
TEST_F(NotificationTest, ACountChangedAfterTheArrayWasMadeStopsAtTheArray) {
    setNumberNotify(3);
    NotificationStruct* slots = INTERNAL_getwyxNotify();
    ASSERT_NE(slots, nullptr);
    setNumberNotify(5); // the array keeps its three entries
    EXPECT_EQ(getwyxNotifyAtIdx(3), nullptr);
    EXPECT_EQ(getwyxNotifyAtIdx(4), nullptr);
    const char* texts[] = {"a", "b", "c", "d", "e"};
    int32_t values[] = {1, 2, 3, 4, 5};
    // The inputs hold five entries for an array of three, so the copy has to stop at the smaller
    // of the count and the array's length.
    setParamForNotifyStruct(texts, values, values, values, values); // no write past the third
    EXPECT_EQ(getwyxNotifyAtIdx(2)->text, "c");
    setNumberNotify(2);
    EXPECT_EQ(getwyxNotifyAtIdx(2), nullptr);
    setParamForNotifyStruct(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(getwyxNotifyAtIdx(1)->text, "");
    // The accessor now answers null for index 2, so the test looks through the raw pointer. The
    // defaults written just before would have blanked this text if the loop had gone past the
    // count.
    EXPECT_EQ(slots[2].text, "c") << "beyond the count, left alone";
    EXPECT_EQ(INTERNAL_getwyxNotify(), slots);
}

TEST_F(NotificationTest, EnteringTheBackgroundAddsOneCalendarRequestPerSlot) {
    Authorise();
    setNumberNotify(7);
    struct Call {
        int slot;
        // Copied before the callback fills the date in, to prove that each slot is handed six
        // zeros and not what the previous slot left there.
        std::vector<int> dateOnEntry;
    };
    std::vector<Call> calls;
    std::vector<std::string> texts;
    setNotificationParam("Zipvane", [&](int* date, int slot) -> const char* {
        calls.push_back({slot, std::vector<int>(date, date + 6)});
        // Every field depends on the slot, so a mixed-up field or slot shows. Slot 2 gives
        // 2027-01-04 12:22:32.
        const int filled[6] = {2027, 1, 2 + slot, 10 + slot, 20 + slot, 30 + slot};
        std::copy(filled, filled + 6, date);
        // The date has already been filled in when slot 3 answers null, so a request with the
        // right date and an empty body is expected, not a skipped slot.
        if (slot == 3) return nullptr;
        texts.push_back("Slot " + std::to_string(slot) + " \xC3\xA9t\xC3\xA9");
        // The pointer belongs to a string in texts and may die when a later push_back reallocates
        // the vector. The bodies checked below are therefore right only if each text is taken
        // before the next slot is asked.
        return texts.back().c_str();
    });
    EXPECT_EQ(INTERNAL_iOS_getNotification()->str_title, "Zipvane");

    IOS_registerNotification();

    // Nothing has been drained yet: the callback runs, and the requests are added, inside
    // IOS_registerNotification itself. Only the centre's replies wait for the queue.
    ASSERT_EQ(calls.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(calls[i].slot, i);
        EXPECT_EQ(calls[i].dateOnEntry, std::vector<int>(6, 0)) << "slot " << i;
    }
    const auto pending = Centre().pendingRequests();
    ASSERT_EQ(Ids(pending), SlotIds(7));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const zvp::UNNotificationRequest& r = pending[i];
        EXPECT_FALSE(r.trigger.repeats);
        EXPECT_EQ(r.trigger.dateComponents, (zvp::UNDateComponents{2027, 1, 2 + i, 10 + i, 20 + i, 30 + i}));
        EXPECT_EQ(r.content.title, "Zipvane");
        EXPECT_EQ(r.content.body, i == 3 ? "" : "Slot " + std::to_string(i) + " \xC3\xA9t\xC3\xA9");
        EXPECT_EQ(r.content.sound, zvp::UNNotificationSound::Default);
        EXPECT_FALSE(r.content.badge.has_value());
        EXPECT_TRUE(r.content.categoryIdentifier.empty());
        EXPECT_TRUE(r.content.userInfo.empty());
        EXPECT_TRUE(r.content.attachments.empty());
        EXPECT_TRUE(r.content.subtitle.empty());
    }
    // The date logged here comes from the clock, ten seconds after the start, and not from the
    // callback, whose dates lie in 2027. It appears once for the whole registration, not once per
    // slot.
    EXPECT_EQ(LogCount("trigger date 2026-12-14 06:30:10"), 1u);
    EXPECT_EQ(LogCount("Pending Notifications"), 0u) << "the centre answers on its queue";
    zvp::MainQueue::Drain();
    EXPECT_EQ(LogCount("Pending Notifications: (DUVLocalNotification0, DUVLocalNotification1, "
                       "DUVLocalNotification2, DUVLocalNotification3, DUVLocalNotification4, "
                       "DUVLocalNotification5, DUVLocalNotification6)"),
              1u);
    EXPECT_EQ(LogCount("Something went wrong"), 0u);

    // Each stay in the background dates them afresh; the new requests replace the old.
    IOS_registerNotification();
    // Identifiers are reused, so a second registration leaves seven requests and not fourteen,
    // while the callback has been asked for all seven slots again.
    EXPECT_EQ(Ids(Centre().pendingRequests()), SlotIds(7));
    EXPECT_EQ(calls.size(), 14u);
}

TEST_F(NotificationTest, WithoutACallbackEverySlotIsStillRequestedWithNoTextAndNoDate) {
    Authorise();
    setNumberNotify(7);
    setNotificationParam("Zipvane", nullptr);
    IOS_registerNotification();
    const auto pending = Centre().pendingRequests();
    ASSERT_EQ(Ids(pending), SlotIds(7));
    for (const auto& r : pending) {
        EXPECT_EQ(r.content.body, "");
        EXPECT_EQ(r.trigger.dateComponents, (zvp::UNDateComponents{0, 0, 0, 0, 0, 0}));
        // The six zeros reach the trigger untouched. The request is accepted and listed as
        // pending, but the centre can find no date to match it.
        EXPECT_EQ(Centre().nextTriggerDate(r.identifier), std::nullopt) << "a date that never comes";
    }
}

TEST_F(NotificationTest, TheSlotCountIsReadAgainBeforeEachSlot) {
    Authorise();
    setNumberNotify(7);
    setNotificationParam("Zipvane", [](int*, int slot) {
        // The count drops while slot 1 is being built. Slot 1 is still added, slot 2 passes the
        // check against 3, and the loop ends before slot 3, which leaves three requests.
        if (slot == 1) setNumberNotify(3);
        return "x";
    });
    IOS_registerNotification();
    EXPECT_EQ(Ids(Centre().pendingRequests()), SlotIds(3));
}

TEST_F(NotificationTest, ARefusedRequestIsLoggedAndTheOtherSlotsAreStillAdded) {
    // Never authorised: the centre refuses every one of them.
    setNumberNotify(7);
    int asked = 0;
    setNotificationParam("Zipvane", [&](int*, int) {
        ++asked;
        return "x";
    });
    IOS_registerNotification();
    // The refusals are reported on the main queue, so the seven log lines can be counted only
    // after this drain.
    zvp::MainQueue::Drain();
    EXPECT_EQ(asked, 7);
    EXPECT_EQ(LogCount("Notification Something went wrong: Notifications are not allowed for this application"), 7u);
    EXPECT_TRUE(Centre().pendingRequests().empty());
}

TEST_F(NotificationTest, ReturningRemovesEveryNotificationOfTheApplication) {
    Authorise();
    setNumberNotify(2);
    setNotificationParam("Zipvane", [](int* date, int) {
        // The slots fall due at 06:31:00 and the foreign request at 06:30:05. Advancing ten
        // seconds lands between them, so one notification is delivered and two are pending, and
        // the removal has both lists to clear.
        const int when[6] = {2026, 12, 14, 6, 31, 0};
        std::copy(when, when + 6, date);
        return "x";
    });
    Centre().addNotificationRequest(Other("scheduled-elsewhere"));
    IOS_registerNotification();
    zvp::HostClock::Advance(10);
    EXPECT_EQ(Centre().deliveredNotifications().size(), 1u); // the one added elsewhere
    EXPECT_EQ(Centre().pendingRequests().size(), 2u);

    IOS_unregisterNotification();
    EXPECT_TRUE(Centre().pendingRequests().empty());
    EXPECT_TRUE(Centre().deliveredNotifications().empty());
}

TEST_F(NotificationTest, WithThePlatformSwitchOffTheCentreIsLeftAlone) {
    Authorise();
    setNumberNotify(7);
    setNotificationParam("Zipvane", [](int*, int) { return "x"; });
    Centre().addNotificationRequest(Other("kept"));
    // Switched off only after a request is in place, so the test sees both halves: registering
    // adds nothing, and unregistering removes nothing, not even what was there before.
    IOS_setUseNotification(false);
    IOS_registerNotification();
    EXPECT_EQ(Ids(Centre().pendingRequests()), std::vector<std::string>{"kept"});
    IOS_unregisterNotification();
    EXPECT_EQ(Ids(Centre().pendingRequests()), std::vector<std::string>{"kept"});
}

TEST_F(NotificationTest, PermissionAnswersArriveAsFrameworkStates) {
    const struct {
        const char* name;
        bool portableSwitch, platformSwitch, playerAllows;
        // States seen before and after the drain; 11 is permission granted and 12 refused. The
        // second list is cumulative, so {12} in both columns means a synchronous refusal with no
        // second answer following from the queue.
        std::vector<int> atOnce, afterDrain;
        int prompts;
        // The refusal line belongs to a player who was asked and said no. A refusal caused by a
        // switch reports the same state 12 but logs nothing.
        size_t refusalLines;
    } cases[] = {
        {"allowed: the answer comes from the centre's queue", true, true, true, {}, {11}, 1, 0},
        {"refused by the player", true, true, false, {}, {12}, 1, 1},
        {"portable switch off: refused, nobody asked", false, true, true, {12}, {12}, 0, 0},
        {"platform switch off: refused, nobody asked", true, false, true, {12}, {12}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so permission, prompt count, states and log are cleared
        // before each. The switches and the prompt answer are set after the resets, so that the
        // resets cannot undo them.
        INTERNAL_WYX_resetNotification();
        Centre().reset();
        states_.clear();
        log_.clear();
        __wyx_use_notification = c.portableSwitch;
        IOS_setUseNotification(c.platformSwitch);
        Centre().setPromptAnswer(c.playerAllows);
        App::askUserNotificationPermission();
        EXPECT_EQ(states_, c.atOnce);
        zvp::MainQueue::Drain();
        EXPECT_EQ(states_, c.afterDrain);
        EXPECT_EQ(Centre().promptCount(), c.prompts);
        if (c.prompts != 0) { EXPECT_EQ(Centre().lastRequestedOptions(), 7u) << "badge, sound and alert"; }
        EXPECT_EQ(LogCount("User did not allow app to push notifications"), c.refusalLines);
    }
}

TEST_F(NotificationTest, AnIneligiblePlayerIsNeitherAskedNorReminded) {
    // Every player is old enough in this edition; a controller that says otherwise shows
    // what the age gate holds back.
    struct TooYoung : notificationController {
        bool isLocalNotificationAllowed() override { return false; }
    };
    INTERNAL_IOS_setNotificationController(std::make_unique<TooYoung>());
    // Permission is granted first, so that the empty pending list below can be blamed on the age
    // gate and not on a centre that refuses requests.
    Authorise();
    setNumberNotify(7);
    setNotificationParam("Zipvane", [](int*, int) { return "x"; });
    IOS_registerNotification();
    EXPECT_TRUE(Centre().pendingRequests().empty());
    EXPECT_EQ(LogCount("trigger date"), 0u);

    // Clears the prompt made by Authorise. Otherwise the final count of zero could not show that
    // the framework asked nobody.
    Centre().reset();
    App::askUserNotificationPermission();
    EXPECT_EQ(states_, std::vector<int>{12});
    zvp::MainQueue::Drain();
    EXPECT_EQ(states_, std::vector<int>{12});
    EXPECT_EQ(Centre().promptCount(), 0);
}

// The portable call writes both flags, while IOS_setUseNotification is the one used above to turn
// off the platform's switch by itself.
TEST_F(NotificationTest, SetUseNotificationSetsBothSwitches) {
    setUseNotification(false);
    EXPECT_FALSE(__wyx_use_notification);
    EXPECT_FALSE(__wyx_ios_use_notification);
    setUseNotification(true);
    EXPECT_TRUE(__wyx_use_notification);
    EXPECT_TRUE(__wyx_ios_use_notification);
}

// The game's own way of dating its reminders: the first an hour from now, the others on
// later days at the slot's time, one day later still after 16:28.
const char* GameNotification(int* date, int slot) {
    // Answers an empty text and leaves the date alone for a slot beyond the count or beyond the
    // array. The second test also protects the dereference on the next line.
    if (slot >= getNumberNotify() || getwyxNotifyAtIdx(slot) == nullptr) return "";
    const NotificationStruct& s = *getwyxNotifyAtIdx(slot);
    const time_t now = static_cast<time_t>(zvp::HostClock::UnixTime());
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900 and months from 0, while the trigger takes calendar
    // numbers: 126 and 11 become 2026 and 12.
    date[0] = t.tm_year + 1900;
    date[1] = t.tm_mon + 1;
    if (slot == 0) {
        date[2] = t.tm_mday;
        date[3] = t.tm_hour + 1;
        date[4] = t.tm_min;
        date[5] = t.tm_sec;
    } else {
        // 16:28 is still early and 16:29 is late. With a day offset of 3 on the 14th, the reminder
        // falls on the 17th before that minute and on the 18th from it on.
        const bool late = t.tm_hour > 16 || (t.tm_hour == 16 && t.tm_min >= 29);
        date[2] = t.tm_mday + s.dayOffset + (late ? 1 : 0);
        date[3] = s.hour;
        date[4] = s.minute;
        date[5] = s.second;
    }
    // The additions above can leave the month: day 14 plus 20 is 34. The date is corrected in
    // place, so this must come after every field is set.
    check_valid_date(date);
    // The pointer refers to the slot's own string and stays good until that slot's text is changed
    // or the store is reset.
    return s.text.c_str();
}

TEST_F(NotificationTest, AStayInTheBackgroundWithTheGamesReminders) {
    setNumberNotify(7);
    setNotificationParam("Zipvane", GameNotification);
    const char* texts[] = {"Your cab is waiting!", "t1", "t2", "t3", "t4", "t5", "Twenty days off the road?"};
    int32_t days[] = {0, 3, 5, 7, 10, 14, 20};
    int32_t hours[] = {0, 19, 19, 19, 19, 19, 19};
    int32_t minutes[] = {0, 7, 7, 7, 7, 7, 7};
    setParamForNotifyStruct(texts, days, hours, minutes, nullptr);
    App::askUserNotificationPermission();
    zvp::MainQueue::Drain();
    ASSERT_EQ(states_, std::vector<int>{11});

    IOS_unregisterNotification(); // resigning active
    IOS_registerNotification();   // in the background at 06:30 on 14 December
    // Slot 0 ignores its stored time and uses the current one plus an hour, 07:30:00.
    EXPECT_EQ(Centre().nextTriggerDate("DUVLocalNotification0"), kT0 + 3600);
    // 20 days on from 14 December: 3 January, across the year's end.
    EXPECT_EQ(Centre().pendingRequests()[6].trigger.dateComponents, (zvp::UNDateComponents{2027, 1, 3, 19, 7, 10}));

    // Lands exactly on slot 0's second, so a notification due at the current instant counts as
    // delivered. Slot 1 is next, on 17 December at 19:07:10, so six remain pending.
    zvp::HostClock::Advance(3600);
    const auto delivered = Centre().deliveredNotifications();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].request.identifier, "DUVLocalNotification0");
    EXPECT_EQ(delivered[0].request.content.title, "Zipvane");
    EXPECT_EQ(delivered[0].request.content.body, "Your cab is waiting!");
    EXPECT_EQ(Centre().pendingRequests().size(), 6u);

    IOS_unregisterNotification(); // will enter the foreground
    EXPECT_TRUE(Centre().pendingRequests().empty());
    EXPECT_TRUE(Centre().deliveredNotifications().empty());
}

} // namespace
