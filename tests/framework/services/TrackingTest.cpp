// Tracking: event names, the parameter JSON byte for byte, and the launch counter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "framework/core/WyxLog.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "platform/defaults/UserDefaults.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Tracking;

// One event as it arrives at the JSON hook, with the tracking object kept as an int: 0 is primary
// and 1 is secondary.
struct Sent {
    int object;
    std::string name;
    std::string json;
    bool operator==(const Sent&) const = default;
};

class TrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variadic, map and ready-JSON calls in these tests all end at this one hook, so a
        // single list records them in order. It always answers success, which lets a test see
        // whether a caller passes that answer on.
        __set_ios_callfunc_logTrackingEvent3([this](OBJECT_TRACKING o, const std::string& n, const std::string& j) {
            sent.push_back({o, n, j});
            return RESULT_SUCCESS;
        });
    }
    void TearDown() override {
        __set_ios_callfunc_logTrackingEvent3(nullptr);
        // Only the launch counter test installs this hook, and it does not remove it. The hook
        // refers to that test's local list, so clearing it here keeps it from being called after
        // the list is gone.
        __set_ios_callfunc_logTrackingEvent1(nullptr);
        // An empty store takes away the test's reader and writer, which refer to a local map. The
        // counter then goes back to the standard user defaults, as the last test in the file
        // needs.
        INTERNAL_WYX_setLaunchTimesStore({});
    }
    std::vector<Sent> sent;
};

TEST_F(TrackingTest, EventNames) {
    // 16 is the first value past the last name and -1 lies below the first. Both give an empty
    // name.
    const std::pair<int, const char*> cases[] = {{0, "first_open"},
                                                 {5, "ad_request"},
                                                 {8, "ad_interstitial_clicked"},
                                                 {11, "vuzavu_btn_click"},
                                                 {15, "att_status"},
                                                 {16, ""},
                                                 {-1, ""}};
    for (auto& [value, name] : cases) EXPECT_EQ(convertEnum(static_cast<EVENT_TRACKING>(value)), name);
}

TEST_F(TrackingTest, VariadicParametersBecomeFlatJsonInKeyOrder) {
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_REQUEST, "Type", "Reward", nullptr);
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_INTERSTITIAL_CLICKED, nullptr);
    // The pairs go in as b, a and come out as a, b, so the output follows key order, not call
    // order.
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE, "b", "2", "a", "1", nullptr);
    // For a repeated key the first value is kept.
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE, "a", "1", "a", "2", nullptr);
    // The key b meets the end of the list before its value, so the whole pair is dropped.
    track_event(OBJECT_TRACKING_SECONDARY, EVENT_AD_CACHE, "a", "1", "b", nullptr);
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CLICKED, "q\"uote", "x y", nullptr); // copied unescaped
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {0, "ad_request", R"({"Type":"Reward"})"},
                        {0, "ad_interstitial_clicked", "{}"},
                        {0, "ad_cache", R"({"a":"1","b":"2"})"},
                        {0, "ad_cache", R"({"a":"1"})"},
                        {1, "ad_cache", R"({"a":"1"})"},
                        {0, "ad_clicked", R"({"q"uote":"x y"})"},
                    }));
}

// The list ends at its first null pointer or at its last argument, whichever comes first:
// nothing past either is read.
TEST_F(TrackingTest, VariadicParametersEndAtTheNullOrTheLastArgument) {
    // A null held in a const char* variable, so the end of the list is also recognised when it is
    // not the literal nullptr.
    const char* const none = nullptr;
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE, "a", "1", none, "b", "2");
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE, "a", "1");
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE, "a", "1", "b");
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_CACHE);
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {0, "ad_cache", R"({"a":"1"})"},
                        {0, "ad_cache", R"({"a":"1"})"},
                        {0, "ad_cache", R"({"a":"1"})"},
                        {0, "ad_cache", "{}"},
                    }));
}

TEST_F(TrackingTest, MapFormsAndReadyJson) {
    std::vector<std::string> log;
    INTERNAL_WYX_setLogObserver([&](const std::string& line) { log.push_back(line); });
    track_event(OBJECT_TRACKING_PRIMARY, EVENT_AD_REQUEST, "Type", "Reward", nullptr); // writes no log line
    // Drops the event just sent, so that the list checked below holds only the map and ready-JSON
    // events.
    sent.clear();
    // Both map forms produce a log line that begins with track_event_arg, including this one,
    // which is called through track_event.
    track_event(EVENT_AD_IMPRESSION, {{"Type", "Banner"}}, OBJECT_TRACKING_PRIMARY);
    track_event_arg("custom", {}, OBJECT_TRACKING_SECONDARY);
    INTERNAL_WYX_setLogObserver(nullptr);
    EXPECT_EQ(log,
              (std::vector<std::string>{"WyxExtension LOG : track_event_arg ad_impression | {\"Type\":\"Banner\"} \n",
                                        "WyxExtension LOG : track_event_arg custom | {} \n"}));
    EXPECT_EQ(trackEventJsonParams("raw", R"({"k":1})", OBJECT_TRACKING_PRIMARY), RESULT_SUCCESS);
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {0, "ad_impression", R"({"Type":"Banner"})"}, {1, "custom", "{}"}, {0, "raw", R"({"k":1})"}}));
    // The plain form carries no JSON and goes to a different hook, which is empty in this test, so
    // the default comes back and nothing is added to the list.
    EXPECT_EQ(trackEvent("plain", OBJECT_TRACKING_PRIMARY), RESULT_NOT_AVAILABLE); // no hook
    // A null JSON pointer reaches the hook as an empty string, not as "{}", since the hook takes a
    // string reference and cannot be given null.
    EXPECT_EQ(logTrackingEventWithJSONformat(1, "c", nullptr), RESULT_SUCCESS);
    EXPECT_EQ(sent.back(), (Sent{1, "c", ""}));
}

TEST_F(TrackingTest, SetUpCallsAddressBothObjects) {
    std::vector<int> objects;
    __set_ios_callfunc_pauseTracking([&](OBJECT_TRACKING o, bool) {
        objects.push_back(o);
        // The hook answers not available while IOS_pauseTracking still answers success, so the
        // wrapper does not pass the answers for the two objects on.
        return RESULT_NOT_AVAILABLE;
    });
    EXPECT_EQ(IOS_pauseTracking(true), RESULT_SUCCESS);
    EXPECT_EQ(objects, (std::vector<int>{0, 1}));
    __set_ios_callfunc_pauseTracking(nullptr);
    EXPECT_EQ(INTERNAL_IOS_initTracking(), RESULT_SUCCESS);
    EXPECT_EQ(IOS_beginTracking(), RESULT_SUCCESS);
    INTERNAL_WYX_beginTracking();
    EXPECT_TRUE(__wyx_have_begin_track_app);
    setAnonymousTrackingEnable(true);
    EXPECT_TRUE(INTERNAL_IOS_isAnonymousTrackingEnable());
    // Switching anonymous tracking on leaves the analytics consent off, so the two settings are
    // separate.
    EXPECT_FALSE(INTERNAL_IOS_isConsentAnalyticsTracking());
}

TEST_F(TrackingTest, LaunchCounterSendsFirstOpenOnce) {
    std::map<std::string, long long> defaults;
    // The store is a reader and a writer. The reader answers 0 for a missing key, which is what
    // makes the next launch count as the first, and it checks before indexing so that reading adds
    // no entry.
    INTERNAL_WYX_setLaunchTimesStore({[&](const std::string& k) { return defaults.count(k) ? defaults[k] : 0LL; },
                                      [&](const std::string& k, long long v) { defaults[k] = v; }});
    std::vector<std::string> firstOpens;
    EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_NOT_AVAILABLE); // no hook: 8
    // The count is saved even though the event had no hook to go to. That launch is therefore used
    // up, and the next call sends no first_open although a hook is there by then.
    EXPECT_EQ(defaults["LaunchTimes"], 1);
    __set_ios_callfunc_logTrackingEvent1([&](OBJECT_TRACKING, const std::string& n) {
        firstOpens.push_back(n);
        return RESULT_SUCCESS;
    });
    EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_NOT_POSSIBLE);
    EXPECT_EQ(defaults["LaunchTimes"], 2);
    EXPECT_TRUE(firstOpens.empty());
    // Emptying the store makes the count 0 again, so the next call is a first launch, this time
    // with a hook to receive the event.
    defaults.clear();
    EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_SUCCESS);
    EXPECT_EQ(firstOpens, std::vector<std::string>{"first_open"});

    // A count edited to the top of the range, or below zero, is neither a first launch nor
    // an overflow.
    const long long top = std::numeric_limits<long long>::max();
    // The top value stays where it is, because adding 1 to it would overflow a signed number. -5
    // becomes -4, yet is not treated as a first launch.
    for (long long stored : {top, -5LL}) {
        SCOPED_TRACE(stored);
        defaults["LaunchTimes"] = stored;
        EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_NOT_POSSIBLE);
        EXPECT_EQ(defaults["LaunchTimes"], stored == top ? top : stored + 1);
    }
    EXPECT_EQ(firstOpens.size(), 1u);
}

} // namespace

namespace {

// Runs outside the fixture and sets no store, so the counter goes through the real user defaults.
TEST(TrackingDefaultsTest, LaunchCounterLivesInTheStandardUserDefaults) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    // Stops before the path is built, since constructing a std::string from a null pointer is
    // undefined.
    ASSERT_NE(build, nullptr);
    const std::string dir = std::string(build) + "/test-tmp/tracking-defaults";
    // A directory left by an aborted run would still hold a count, and the first call below would
    // then not be a first launch.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    zvp::UserDefaults::SetSettingsDir(dir);
    // Changing the directory is followed by a reload, so that values read from the previous one
    // are not used.
    zvp::UserDefaults::Reload();

    EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_NOT_AVAILABLE); // first launch, no hook
    EXPECT_EQ(IOS_saveLaunchTimes(OBJECT_TRACKING_PRIMARY), RESULT_NOT_POSSIBLE);
    zvp::UserDefaults::Reload(); // as a new process would read it
    EXPECT_EQ(zvp::UserDefaults::IntegerForKey("LaunchTimes"), 2);

    // The defaults are pointed away from the test directory and reloaded before it is deleted, so
    // later tests do not read its count.
    zvp::UserDefaults::SetSettingsDir("");
    zvp::UserDefaults::Reload();
    std::filesystem::remove_all(dir);
}

} // namespace
