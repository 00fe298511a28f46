// The pause-reason mask, the decision callback, the paused flag, the snapshot request and the
// application-state mapping.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/core/ServicesLink.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/Notification.h"
#include "framework/services/SdkHooks.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using WyxExtension::App;

// One call of the decision callback with its four arguments, kept so that a test can check both
// what was passed and how often the game was asked.
struct Asked {
    bool active;
    uint32_t reason;
    unsigned mask;
    bool changed;
};

class PauseTest : public zvtest::FrameworkTest {
protected:
    // The game's own rule: act exactly when the mask turned.
    void InstallGameCallback() {
        // `changed` is true when the mask turns between empty and not empty, so under this rule
        // the game pauses with the first reason and resumes with the last. Each call is recorded
        // before it is answered.
        App::setActiveGameFunc([this](bool active, App::REASON_PAUSE reason, unsigned mask, bool changed) {
            asked.push_back({active, reason, mask, changed});
            return changed ? App::DECIDE_APPLY : App::DECIDE_IGNORE;
        });
    }
    // Takes a raw number, so the tests can also pass values without a name and several bits at
    // once.
    static void Pause(uint32_t r) { App::activeGame(false, static_cast<App::REASON_PAUSE>(r)); }
    static void Resume(uint32_t r) { App::activeGame(true, static_cast<App::REASON_PAUSE>(r)); }

    std::vector<Asked> asked;
};

// The banners the arbitration pauses and resumes, with the reason each was handed.
std::vector<std::pair<bool, uint32_t>> g_banners;
// A plain function with no access to the fixture, which is why it records into a global.
bool RecordPause(App::REASON_PAUSE r) {
    g_banners.push_back({false, r});
    return false;
}
bool RecordResume(App::REASON_PAUSE r) {
    g_banners.push_back({true, r});
    return false;
}
// Records the banners from now on, from none; returns the links installed before, to put back.
WyxExtension::ServicesLinks RecordBanners() {
    const WyxExtension::ServicesLinks installed = WyxExtension::INTERNAL_WYX_servicesLinks();
    // Starts from a copy of the installed links, so everything except the two banner functions
    // keeps working. The caller must put the returned links back.
    WyxExtension::ServicesLinks recording = installed;
    recording.pauseBanner = RecordPause;
    recording.resumeBanner = RecordResume;
    WyxExtension::INTERNAL_WYX_setServicesLinks(recording);
    g_banners.clear();
    return installed;
}

TEST_F(PauseTest, EveryReasonPausesAndResumesAndOnlyNonExemptOnesAskForTheSnapshot) {
    struct Case {
        uint32_t reason;
        bool exempt;
        const char* logName;
    };
    // `exempt` marks the reasons that pause without asking for the snapshot. An empty logName
    // means that the reason text is the bare prefix "REASON_PAUSE::".
    const Case cases[] = {
        {1, true, "PAUSE_BACKGROUND"},
        {2, true, "PAUSE_INACTIVE"},
        {4, true, "PAUSE_INTERSTITIAL"},
        {8, true, "PAUSE_REWARD_VIDEO"},
        {16, true, "PAUSE_GRID_PROMOTE"},
        {32, true, "PAUSE_VUZAVU"},
        {64, false, "PAUSE_NO_INTERNET"},
        {128, true, "PAUSE_INTRO_VIDEO"},
        {256, false, "PAUSE_LEGAL_DIALOG"},
        {512, false, "PAUSE_LEGAL_CUSTOMISE_DIALOG"},
        {1024, false, "PAUSE_LEGAL_CONFIRM_DIALOG"},
        {2048, false, ""},
        {4096, false, "PAUSE_FORCE_RESTART_DIALOG"},
        {8192, false, "PAUSE_RATE_APP"},
        {0x4000, true, "PAUSE_AGE_GATE"},
        {0x8000, false, "PAUSE_MP_DIALOG"},
        {0x10000, false, "PAUSE_GAME_SERVICE"},
        {0x20000, false, "PAUSE_IN_APP_UPDATE"},
        {0x40000, false, "PAUSE_EXTERNAL_DIALOG"},
        {0x80000, false, ""},
        {0x100000, false, ""}, // an unnamed value is accepted as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Every row starts from an empty mask, and the callback is installed again after the
        // reset. A bit left over from the row before would make the first request no longer a turn
        // of the mask.
        zvtest::ResetFramework();
        asked.clear();
        InstallGameCallback();
        const WyxExtension::ServicesLinks installed = RecordBanners();
        const auto reason = static_cast<App::REASON_PAUSE>(c.reason);
        EXPECT_EQ(App::INTERNAL_getStringReason(reason), std::string("REASON_PAUSE::") + c.logName);
        EXPECT_EQ(App::isReasonPauseToBlurBackground(reason), !c.exempt);

        Pause(c.reason);
        EXPECT_EQ(App::__wyx_g_flag_pause_reason, c.reason);
        EXPECT_TRUE(App::isGamePause());
        EXPECT_EQ(WyxExtension::INTERNAL_WYX_isVisibleGLBackground(), !c.exempt);

        Resume(c.reason);
        EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
        EXPECT_FALSE(App::isGamePause());
        EXPECT_FALSE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());

        // Put back before the ASSERT checks below, which leave the test when they fail and would
        // otherwise leave the recording links installed.
        WyxExtension::INTERNAL_WYX_setServicesLinks(installed);
        // The banners pause with the snapshot and resume with it, for no reason of the
        // game's: a banner's pause is the arbitration's own.
        if (c.exempt) {
            EXPECT_TRUE(g_banners.empty());
        } else {
            ASSERT_EQ(g_banners.size(), 2u);
            EXPECT_EQ(g_banners[0], std::make_pair(false, uint32_t(App::PAUSE_UNKNOWN)));
            EXPECT_EQ(g_banners[1], std::make_pair(true, uint32_t(App::PAUSE_UNKNOWN)));
        }

        ASSERT_EQ(asked.size(), 2u);
        EXPECT_FALSE(asked[0].active);
        // The callback gets the mask as it is after the request: the reason's own bit on the
        // pause, and 0 on the resume.
        EXPECT_EQ(asked[0].mask, c.reason);
        EXPECT_TRUE(asked[0].changed);
        EXPECT_TRUE(asked[1].active);
        EXPECT_EQ(asked[1].mask, 0u);
        EXPECT_TRUE(asked[1].changed);
    }
}

TEST_F(PauseTest, OverlappingReasonsAskWithChangedOnlyAtTheEdgesAndNoSnapshotOutlivesThePause) {
    InstallGameCallback();
    const WyxExtension::ServicesLinks installed = RecordBanners();
    // The mask goes 0x10000, 0x10001, 1, 0 through the four requests. Only the first and the last
    // turn it between empty and not empty, so only those two carry `changed`.
    Pause(0x10000);
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
    Pause(1);
    Resume(0x10000);
    EXPECT_TRUE(App::isGamePause());
    // The reason that asked for the snapshot is gone and the one left is exempt, yet the snapshot
    // stays for as long as the game is paused.
    EXPECT_TRUE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
    Resume(1);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_TRUE(asked[0].changed);
    EXPECT_FALSE(asked[1].changed);
    EXPECT_FALSE(asked[2].changed);
    EXPECT_TRUE(asked[3].changed);
    EXPECT_EQ(asked[1].mask, 0x10001u);
    EXPECT_EQ(asked[2].mask, 1u);
    EXPECT_FALSE(App::isGamePause());
    // The mask emptied through an exempt reason; the running game must not stay covered,
    // and the banner paused with the snapshot resumes with its taking down.
    EXPECT_FALSE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
    WyxExtension::INTERNAL_WYX_setServicesLinks(installed);
    // One pause and one resume for the whole overlap, although two reasons came and went: the
    // banners follow the snapshot and not the single requests.
    EXPECT_EQ(g_banners, (std::vector<std::pair<bool, uint32_t>>{{false, uint32_t(App::PAUSE_UNKNOWN)},
                                                                 {true, uint32_t(App::PAUSE_UNKNOWN)}}));
}

TEST_F(PauseTest, RefusedRequestsChangeNothingAndAskNobody) {
    InstallGameCallback();
    Pause(1);
    Pause(1); // duplicate
    // A refused request stops before the callback, so the game is not asked and the mask keeps its
    // value. Only the log tells of it.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(
        Logged("activeGame=false and reason REASON_PAUSE::PAUSE_BACKGROUND failed due the flag have "
               "contain reason pause"));
    Resume(2); // absent
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(Logged("activeGame=true and reason REASON_PAUSE::PAUSE_INACTIVE failed due the flag not contain"));
    Resume(1);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
    EXPECT_FALSE(App::isGamePause());

    // Several bits: refused when any is set; a resume clears every bit it holds.
    Pause(1);
    // 3 is bits 1 and 2. Bit 1 is already held, so the whole request is refused and bit 2 is not
    // added either.
    Pause(3);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 1u);
    // The mask is 1, so sharing one bit is enough for the resume to be accepted. It clears both
    // bits, which leaves 0.
    Resume(3);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
    EXPECT_FALSE(App::isGamePause());
}

TEST_F(PauseTest, UnknownReasonHoldsNoBit) {
    InstallGameCallback();
    // Reason 0 adds nothing to the mask, but the request still reaches the callback, and with
    // `changed` true because no reason was held before it.
    Pause(0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].changed); // the mask was empty
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
    Resume(0);
    // The resume of 0 is refused, since no bit of it can be found in the mask. The count stays at
    // one.
    EXPECT_EQ(asked.size(), 1u);
    Pause(1);
    Pause(0);
    ASSERT_EQ(asked.size(), 3u);
    // Reason 1 is held by now, so the same request for 0 is passed on with `changed` false.
    EXPECT_FALSE(asked[2].changed);
    // The mask is 1. Reason 0 counts as contained because it needs no bit, and 3 does not because
    // bit 2 is missing. All bits must be present here, whereas a pause is refused as soon as one
    // of them is.
    EXPECT_TRUE(App::INTERNAL_containMaskPauseGame(App::PAUSE_UNKNOWN));
    EXPECT_TRUE(App::INTERNAL_containMaskPauseGame(App::PAUSE_BACKGROUND));
    EXPECT_FALSE(App::INTERNAL_containMaskPauseGame(static_cast<App::REASON_PAUSE>(3)));
}

TEST_F(PauseTest, DecisionAnswersControlThePausedFlag) {
    struct Case {
        const char* name;
        bool haveCallback;
        int answer;
        bool pausedAfterPause;
        bool pausedAfterSecondPause; // a second reason, mask not turning
    };
    // Pause(1) turns the mask and Pause(2) does not. With no callback, or with the answer -1, the
    // flag changes only on the turns; answer 0 applies every request; 1 and 7 leave the flag as it
    // was, so the game is never marked as paused.
    const Case cases[] = {
        {"no callback: default on the edges only", false, 0, true, true},
        {"answer -1 acts like no callback", true, -1, true, true},
        {"apply always", true, 0, true, true},
        {"ignore always", true, 1, false, false},
        {"any other value stops it", true, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::ResetFramework();
        if (c.haveCallback)
            App::setActiveGameFunc(
                [&c](bool, App::REASON_PAUSE, unsigned, bool) { return static_cast<App::DECIDE>(c.answer); });
        Pause(1);
        EXPECT_EQ(App::isGamePause(), c.pausedAfterPause);
        Pause(2);
        EXPECT_EQ(App::isGamePause(), c.pausedAfterSecondPause);
        // Leaves the mask at 2, so only the next resume empties it. The flag is then down in every
        // row, either released or never raised.
        Resume(1);
        Resume(2);
        EXPECT_FALSE(App::isGamePause());
    }
}

TEST_F(PauseTest, ApplyOnANonEdgeResumeUnpausesWhileReasonsRemain) {
    // A callback that always applies follows each request, not the mask.
    App::setActiveGameFunc([](bool, App::REASON_PAUSE, unsigned, bool) { return App::DECIDE_APPLY; });
    Pause(1);
    Pause(2);
    // The mask goes from 3 to 2, which is no turn, but the answer applies the resume all the same.
    // The game runs while reason 2 is still held.
    Resume(1);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 2u);
    // Empties the mask, so that the second half starts with no reason held.
    Resume(2);

    // The game runs again, through an exempt resume, while a covering reason is still held:
    // its snapshot goes too.
    Pause(0x10000);
    Pause(1);
    EXPECT_TRUE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
    Resume(1);
    EXPECT_FALSE(App::isGamePause());
    // The mask went 0x10000, 0x10001, 0x10000. The bit that brought the snapshot is still set, so
    // the snapshot follows the paused flag here and not the mask.
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0x10000u);
    EXPECT_FALSE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
}

TEST_F(PauseTest, AppStatesMapToReasonsAndEveryStateReachesTheCallback) {
    InstallGameCallback();
    std::vector<int> states;
    // Records every state on its own, apart from the pause requests, so a state whose request is
    // refused still shows in the list.
    App::setCallBackAppState([&](App::APP_STATE s) { states.push_back(s); });

    // Launch: 0 then 3; the resume of 3 is refused since INACTIVE is absent.
    App::INTERNAL_WYX_setAppState(App::APP_STATE_DID_BECOME_ACTIVE);
    App::INTERNAL_WYX_setAppState(App::APP_STATE_DID_BECOME_ACTIVE_RESUME);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
    // Background: 4 then 1.
    App::INTERNAL_WYX_setAppState(App::APP_STATE_WILL_RESIGN_ACTIVE);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 2u);
    App::INTERNAL_WYX_setAppState(App::APP_STATE_DID_ENTER_BACKGROUND);
    // Resigning set 2 and entering the background adds 1, which makes 3. These are two separate
    // reasons, and both must be resumed before the mask is empty.
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 3u);
    EXPECT_TRUE(App::isGamePause());
    // Return: 2, 0, 3.
    App::INTERNAL_WYX_setAppState(App::APP_STATE_WILL_ENTER_FOREGROUND);
    App::INTERNAL_WYX_setAppState(App::APP_STATE_DID_BECOME_ACTIVE);
    // Entering the foreground and becoming active are not enough. With the callback used here the
    // game resumes only when the mask empties, and that happens at the last state, 3.
    EXPECT_TRUE(App::isGamePause());
    App::INTERNAL_WYX_setAppState(App::APP_STATE_DID_BECOME_ACTIVE_RESUME);
    EXPECT_FALSE(App::isGamePause());
    App::INTERNAL_WYX_setAppState(App::APP_STATE_WILL_TERMINATE);
    EXPECT_EQ(states, (std::vector<int>{0, 3, 4, 1, 2, 0, 3, 5}));
    // Exempt reasons never show the snapshot.
    EXPECT_FALSE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
}

TEST_F(PauseTest, StateHubActsAndForwardsEveryState) {
    std::vector<int> reported;
    App::setCallBackKavoState([&](App::KAVO_WYX_STATE s) { reported.push_back(s); });
    std::vector<std::pair<std::string, std::string>> events;
    // Takes the place of the real tracking call and keeps the event name and its JSON, so the test
    // sees what the hub sends.
    WyxExtension::Tracking::__set_ios_callfunc_logTrackingEvent3(
        [&](WyxExtension::Tracking::OBJECT_TRACKING, const std::string& name, const std::string& json) {
            events.emplace_back(name, json);
            return WyxExtension::RESULT_SUCCESS;
        });

    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_BEGIN_TRACKING);
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_ADS_INITED);
    // These two states each send one tracking event with an empty JSON object, in the order the
    // states came.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"ad_init", "{}"}, {"ad_complete", "{}"}}));

    // Set by hand, so that the destroyed state has something to clear.
    WyxExtension::Ads::__wyx_have_init_ads = true;
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_ADS_DESTROYED);
    EXPECT_FALSE(WyxExtension::Ads::__wyx_have_init_ads);

    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_SHOW_IN_APP_UPDATE);
    // Showing and hiding the update work as a pause and a resume of one reason, so the mask
    // returns to 0 only when the two states come as a pair.
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, static_cast<uint32_t>(App::PAUSE_IN_APP_UPDATE));
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_HIDE_IN_APP_UPDATE);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);

    App::activeGame(false, App::PAUSE_INTRO_VIDEO);
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_ENDED);
    // The end of the intro does two things: it lets the game draw and it resumes the intro's own
    // reason, which must have been paused before.
    EXPECT_TRUE(App::isGameDraw());
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);

    // No internet while paused under the music picker: one countdown step of the whole rest.
    App::activeGame(false, App::PAUSE_MUSIC_PICKER);
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NO_INTERNET);
    EXPECT_TRUE(App::__wyx_have_no_internet_event);
    EXPECT_FLOAT_EQ(App::__wyx_time_show_popup_no_internet, 0.0f);
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTERNET_AVAILABLE);
    EXPECT_FALSE(App::__wyx_have_no_internet_event);

    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_NOTIFICATION_GRANTED);
    // One entry for each state sent, in order, whatever the hub itself did with it. The numbers
    // are the enum values, so they do not rise with the order of the calls.
    EXPECT_EQ(reported, (std::vector<int>{2, 3, 4, 7, 8, 1, 6, 5, 11}));
    // The tracking callback holds a reference to the local `events`, so it is removed before that
    // vector goes.
    WyxExtension::Tracking::__set_ios_callfunc_logTrackingEvent3(nullptr);
}

TEST_F(PauseTest, NotificationPermissionAnswersArriveAsFrameworkStates) {
    using WyxExtension::Notification::__wyx_use_notification;
    std::vector<int> reported;
    App::setCallBackKavoState([&](App::KAVO_WYX_STATE s) { reported.push_back(s); });
    // Answers inside the request itself, with no queue between, which is why the refusal is
    // already reported before the drain.
    struct Refusing : WyxExtension::Notification::NotificationController {
        void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
    };
    struct Case {
        const char* name;
        bool inUse;
        bool refusing;
        std::vector<int> beforeDrain, afterDrain;
    };
    // 11 is the granted state and 12 the refused one. Comparing before and after the drain shows
    // when the answer came: the system's arrives only with the drain, the other two at once, and
    // the drain adds no second report.
    const Case cases[] = {
        {"the system answers later, on the main queue", true, false, {}, {11}},
        {"refused", true, true, {12}, {12}},
        {"not in use: refused at once, nobody asked", false, false, {12}, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        __wyx_use_notification = c.inUse;
        if (c.refusing)
            WyxExtension::Notification::INTERNAL_IOS_setNotificationController(std::make_unique<Refusing>());
        App::askUserNotificationPermission();
        EXPECT_EQ(reported, c.beforeDrain);
        zvp::MainQueue::Drain();
        EXPECT_EQ(reported, c.afterDrain);
        // The controller and the flag are put back after each row, so that a refusal or a
        // switched-off flag does not carry over into the next one.
        WyxExtension::Notification::INTERNAL_IOS_setNotificationController(nullptr);
        __wyx_use_notification = true;
    }
}

TEST_F(PauseTest, CallbacksAndFlagsKeepTheLastValue) {
    // Without callbacks the answers are landscape and true. Setting both callbacks to nullptr
    // further down must bring the landscape default back, not keep the last answer.
    EXPECT_EQ(App::INTERNAL_WYX_supportedOritentation(), App::ORIENTATION_LANDSCAPE);
    EXPECT_TRUE(App::INTERNAL_WYX_canRotate());
    App::setSupportedOrientation([] { return App::ORIENTATION_ALL; }, [] { return false; });
    EXPECT_EQ(App::INTERNAL_WYX_supportedOritentation(), App::ORIENTATION_ALL);
    EXPECT_FALSE(App::INTERNAL_WYX_canRotate());
    App::setSupportedOrientation(nullptr, nullptr);
    EXPECT_EQ(App::INTERNAL_WYX_supportedOritentation(), App::ORIENTATION_LANDSCAPE);

    std::vector<std::pair<bool, int>> sounds;
    App::INTERNAL_WYX_runPlaySound(false, App::AUDIO_INTERRUPT_SESSION); // no callback: nothing
    App::setFuncPlaySound([&](bool play, App::AUDIO_INTERRUPT k) { sounds.emplace_back(play, k); });
    App::INTERNAL_WYX_runPlaySound(false, App::AUDIO_INTERRUPT_SESSION);
    // One entry only: the first call came before the callback was set and is not kept for later.
    // The session interrupt has the value 1.
    EXPECT_EQ(sounds, (std::vector<std::pair<bool, int>>{{false, 1}}));

    App::setAdsShowError();
    EXPECT_TRUE(App::isAdsShowError());
    App::clearAdsShowError();
    EXPECT_FALSE(App::isAdsShowError());
    App::setAdsInterrupt(true);
    EXPECT_TRUE(App::isAdsInterrupt());
    EXPECT_TRUE(WyxExtension::isEnoughtAge());

    // Every line is in the framework's LOG form.
    App::activeGame(false, App::PAUSE_BACKGROUND);
    // An ASSERT, because front() on an empty log would be undefined behaviour.
    ASSERT_FALSE(log.empty());
    // The whole line is compared, including the 0 after activeGame, the space before the newline
    // and the newline itself, so any change to the log format fails here.
    EXPECT_EQ(log.front(),
              "WyxExtension LOG : Wyx_App : activeGame0 false and reason REASON_PAUSE::PAUSE_BACKGROUND \n");
}

} // namespace
