// Rewarded video: availability answers, the state handler's sequence with the game's
// callback (pause while playing, the reward's amount and message, the re-request reported
// before the state that caused it), the load countdown, and the default controller behind a
// provider stand-in registered by the adapter's class name.
#include "framework/services/AdsProvider.h"
#include "platform/uikit/View.h"
#include "tests/framework/services/AdsTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Ads;
using zvtest::AdsTest;

// An adapter's video that its SDK has filled.
class LoadedReward : public Wyx_Reward {
public:
    // Sets the inherited flag by hand, because no SDK runs in the test to fill the video. Until a
    // test calls this, a created and loaded video still reports itself as unavailable.
    void markLoaded() { m_is_available = true; }
};

// getAdsId answers an id for whatever index it is given, so the single video counted after the
// controller's onInit is not the result of ids running out.
class StandInRewardedVideo : public iOS_RewardedVideo {
public:
    std::string getAdsId(int index) const override { return "reward-" + std::to_string(index); }
    // The controller calls this factory while it initialises. onInit must come before onLoad so
    // that the id and type are in place when the video asks for an ad, and that load accounts for
    // the one ad_request event expected after the controller's onInit. The result of onLoad is
    // dropped, so a video is returned whether or not a request went out.
    std::shared_ptr<Wyx_Reward> createRewardVideo(const std::string& id, int type) override {
        auto video = std::make_shared<LoadedReward>();
        video->onInit(id, type);
        video->onLoad();
        return video;
    }
};

// One report received by the game's callback. The state is kept as an int so that expected lists
// can use bare numbers, and the defaulted comparison needs all four members equal. The float is
// compared exactly, which works for the amounts used here: 0 and 10.5 have exact binary forms.
struct Call {
    int type;
    int state;
    float amount;
    std::string message;
    bool operator==(const Call&) const = default;
};

class RewardedVideoTest : public AdsTest {
protected:
    // The base set-up runs first and the callback goes in afterwards. The lambda holds this, so it
    // may be called only while the fixture is alive.
    void SetUp() override {
        AdsTest::SetUp();
        setCallBackRewardVideo([this](int type, CALLBACK_REWARDED_VIDEO state, float amount, std::string message) {
            calls.push_back({type, state, amount, message});
        });
    }
    // The controller found by name is kept in a global, so it has to be dropped as well as the
    // class registration. Otherwise a later test would get this test's controller back without any
    // lookup. The base tear-down comes last, in the reverse order of SetUp.
    void TearDown() override {
        __wyx_ios_rewardedVideo_controller.reset();
        zvp::ClassRegistry::Unregister("iOS_MP_RewardedVideo");
        AdsTest::TearDown();
    }
    std::vector<Call> calls;
};

TEST_F(RewardedVideoTest, AvailabilityAnswers) {
    EXPECT_EQ(isRewardVideoAvailable(0), RESULT_NOT_AVAILABLE); // connected, no hook
    // The hook answers differently for type 0 and type 1, which shows that the type asked for
    // reaches it.
    __set_ios_callfunc_haveRewardVideo([](int type) { return type == 0 ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE; });
    EXPECT_EQ(isRewardVideoAvailable(0), RESULT_SUCCESS);
    EXPECT_EQ(isRewardVideoAvailable(1), RESULT_NOT_POSSIBLE);
    // The hook is still installed and would still answer success for type 0, so the changed answer
    // below comes from this switch alone.
    INTERNAL_WYX_setIsRVForPaidUser(false);
    EXPECT_EQ(isRewardVideoAvailable(0), RESULT_NOT_POSSIBLE); // switched off for this player
    EXPECT_EQ(showRewardedVideo(0, true), 1);
    EXPECT_EQ(INTERNAL_requestRewardVideo(0), 1);
    int requested = 0;
    // The counter is needed because the return value cannot show whether the hook ran. It reaches
    // 1 although the paid-user switch is still off, so that switch does not hold back a request
    // made at this level.
    __set_ios_callfunc_requestRewardVideo([&](int) {
        ++requested;
        return RESULT_SUCCESS;
    });
    EXPECT_EQ(iOS_RewardedVideo_Request(0), RESULT_NOT_AVAILABLE); // 8 whatever the hook says
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(iOS_RewardedVideo_Show(0), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(IOS_loadAllRewardVideo(), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(INTERNAL_IOS_initRewardVideo(), RESULT_NOT_AVAILABLE);
}

TEST_F(RewardedVideoTest, StartedCompletedEndedPausesRewardsAndAsksForTheNext) {
    INTERNAL_WYX_callBackRewardVideo(2, CALLBACK_RV_VIDEO_STARTED, 0, "");
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(App::INTERNAL_containMaskPauseGame(App::PAUSE_REWARD_VIDEO));
    EXPECT_TRUE(isRewardVideoVisible());
    EXPECT_TRUE(App::isAdsInterrupt());
    std::string message = "coins";
    INTERNAL_WYX_callBackRewardVideo(2, CALLBACK_RV_VIDEO_COMPLETED, 10.5f, message);
    message.clear(); // the game's copy is its own
    // The reward has been paid out but the video is still on screen, so COMPLETED must leave the
    // pause alone. ENDED is the state that lifts it.
    EXPECT_TRUE(App::isGamePause());
    INTERNAL_WYX_callBackRewardVideo(2, CALLBACK_RV_VIDEO_ENDED, 0, "");
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(isRewardVideoVisible());
    // Type 2 starts (1), completes (4) and ends (2). The {0, 6} entry is the request for the next
    // video: it is made while ENDED is handled, before the game hears of ENDED, and it uses type 0
    // whatever type was playing.
    const std::vector<Call> expected = {{2, 1, 0, ""}, {2, 4, 10.5f, "coins"}, {0, 6, 0, ""}, {2, 2, 0, ""}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(__wyx_current_type_reward_request, 0);
    EXPECT_EQ(__wyx_time_to_load_reward, kRewardReloadSeconds);
    EXPECT_TRUE(Logged("reward video callback state is : CALLBACK_RV_VIDEO_COMPLETED"));
}

// Every case reports type 3, so a request for the next video stands out in the expected list by
// its type 0.
TEST_F(RewardedVideoTest, FailuresAndOtherStates) {
    struct Case {
        const char* name;
        int state;
        std::vector<Call> reachesGame;
        bool showError;
    };
    const Case cases[] = {
        {"load failed asks for the next video first", -1, {{0, 6, 0, ""}, {3, -1, 0, ""}}, false},
        {"failed to start without a start: show error, nothing to resume", -2, {{3, -2, 0, ""}}, true},
        {"loaded changes nothing", 0, {{3, 0, 0, ""}}, false},
        {"interrupted changes nothing", 3, {{3, 3, 0, ""}}, false},
        {"failed changes nothing", -3, {{3, -3, 0, ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset also drops the game's callback, which the block after the loop relies on, so
        // each case has to install it again.
        ResetPauseAndAdStates();
        setCallBackRewardVideo([this](int type, CALLBACK_REWARDED_VIDEO state, float amount, std::string message) {
            calls.push_back({type, state, amount, message});
        });
        calls.clear();
        log.clear();
        INTERNAL_WYX_callBackRewardVideo(3, static_cast<CALLBACK_REWARDED_VIDEO>(c.state), 0, "");
        EXPECT_EQ(calls, c.reachesGame);
        EXPECT_EQ(App::isAdsShowError(), c.showError);
        EXPECT_FALSE(App::isGamePause());
        EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
        // FAILED_TO_START tries to resume the game although nothing was paused, and App refuses
        // with this error line. For the other four cases the comparison with -2 demands that the
        // line is absent.
        const bool refusedResume = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("ERROR : Wyx_App : activeGame=true") != std::string::npos;
        });
        EXPECT_EQ(refusedResume, c.state == -2);
    }
    // Without a game callback the states still act, silently.
    ResetPauseAndAdStates();
    INTERNAL_WYX_callBackRewardVideo(1, CALLBACK_RV_VIDEO_STARTED, 0, "");
    EXPECT_TRUE(App::isGamePause());
    // Clearing here keeps the STARTED step out of the check below, which shows that the state's
    // log line is written only when a callback is set.
    log.clear();
    INTERNAL_WYX_callBackRewardVideo(1, CALLBACK_RV_VIDEO_ENDED, 0, "");
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(Logged("reward video callback state is : CALLBACK_RV_VIDEO_ENDED"));
}

TEST_F(RewardedVideoTest, RequestAndLoadCountdown) {
    requestRewardVideo(4, 0.05f);
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the commas in the list would otherwise split the macro's arguments.
    EXPECT_EQ(calls, (std::vector<Call>{{4, 6, 0, ""}}));
    EXPECT_TRUE(__wyx_call_state_reward_loading);
    // The first update after a request clears the loading flag and reports state 5 with type -1.
    // It takes about 0.017 off the 0.05 seconds, so the countdown is still running.
    INTERNAL_WYX_updateLoadReward(1.0f / 60);
    EXPECT_EQ(calls.back(), (Call{-1, 5, 0, ""}));
    EXPECT_FALSE(__wyx_call_state_reward_loading);
    EXPECT_GT(__wyx_time_to_load_reward, 0.0f);
    // With the first update this makes four frames, about 0.067 seconds, which is past 0.05 even
    // with float rounding. An elapsed countdown rests at exactly -1, and running out reports
    // nothing to the game.
    for (int i = 0; i < 3; ++i) INTERNAL_WYX_updateLoadReward(1.0f / 60);
    EXPECT_EQ(__wyx_time_to_load_reward, -1.0f);
    EXPECT_EQ(calls.size(), 2u);

    // State 5 has an empty name although the game does receive it during the countdown. 7 and -4
    // lie just outside the range at either end.
    const std::pair<int, const char*> names[] = {{-3, "CALLBACK_RV_FAILED"},
                                                 {-2, "CALLBACK_RV_VIDEO_FAILED_TO_START"},
                                                 {-1, "CALLBACK_RV_LOAD_FAILED"},
                                                 {0, "CALLBACK_RV_VIDEO_LOADED"},
                                                 {1, "CALLBACK_RV_VIDEO_STARTED"},
                                                 {2, "CALLBACK_RV_VIDEO_ENDED"},
                                                 {3, "CALLBACK_RV_VIDEO_SHOWING_INTERRUPTED"},
                                                 {4, "CALLBACK_RV_VIDEO_COMPLETED"},
                                                 {5, ""},
                                                 {6, "CALLBACK_RV_VIDEO_LOADING"},
                                                 {7, ""},
                                                 {-4, ""}};
    for (auto& [state, name] : names) EXPECT_EQ(INTERNAL_rwToString(state), name) << state;
}

TEST_F(RewardedVideoTest, ControllerBehindAProviderStandIn) {
    // The base class without overrides has no ad unit id. The failed onInit is reported to the
    // game as type -1 with state -3, and the controller stays uninitialised for the calls that
    // follow.
    auto plain = std::make_shared<iOS_RewardedVideo>();
    EXPECT_EQ(plain->onInit(), RESULT_NO_AD_UNIT_ID);
    EXPECT_FALSE(plain->isInited());
    EXPECT_EQ(calls, (std::vector<Call>{{-1, -3, 0, ""}}));
    EXPECT_EQ(plain->onLoad(0), RESULT_NOT_READY);
    EXPECT_EQ(plain->onShow(0, nullptr), RESULT_NOT_READY);
    EXPECT_EQ(plain->isAvailable(0), RESULT_NOT_READY);
    EXPECT_EQ(plain->onLoadAll(), RESULT_NOT_POSSIBLE);

    // Registration has to come before the handler is asked for, since that call looks the class up
    // by name.
    zvp::ClassRegistry::Register<StandInRewardedVideo>("iOS_MP_RewardedVideo");
    auto controller = std::dynamic_pointer_cast<iOS_RewardedVideo>(IOS_getRewardedVideoHandler());
    ASSERT_TRUE(controller);
    events.clear();
    EXPECT_EQ(controller->onInit(), RESULT_SUCCESS);
    // A repeated onInit creates no second video and sends no second request, as the list and the
    // events below confirm.
    EXPECT_EQ(controller->onInit(), RESULT_ALREADY_INITED);
    ASSERT_EQ(controller->videos().size(), 1u);
    EXPECT_EQ(events, std::vector<std::string>{R"(ad_request {"Type":"Reward"})"});
    EXPECT_TRUE(Logged("Wyx_Reward : onInit with ID : reward-0 and Type : 0"));

    EXPECT_EQ(controller->onLoad(-1), RESULT_SUCCESS); // every video
    EXPECT_EQ(events.size(), 2u);
    // Both bad indexes are reported to the game as state -3 with the index that was asked for.
    // With one video in the list, 0 is the last valid index.
    calls.clear();
    EXPECT_EQ(controller->onShow(1, nullptr), RESULT_OBJECT_MISSING); // the list's length
    EXPECT_EQ(controller->onLoad(5), RESULT_OBJECT_MISSING);
    EXPECT_EQ(calls, (std::vector<Call>{{1, -3, 0, ""}, {5, -3, 0, ""}}));
    EXPECT_TRUE(Logged("iOS_RewardedVideo : onShow ERROR with type 1"));

    // The static cast is valid because createRewardVideo puts nothing but LoadedReward objects in
    // the list.
    auto video = std::static_pointer_cast<LoadedReward>(controller->videos()[0]);
    // An unfilled video and an index outside the list get the same answer here, unlike onShow and
    // onLoad, which report a missing object.
    EXPECT_EQ(controller->isAvailable(0), RESULT_NOT_POSSIBLE);
    EXPECT_EQ(controller->isAvailable(3), RESULT_NOT_POSSIBLE);
    video->markLoaded();
    EXPECT_EQ(controller->isAvailable(0), RESULT_SUCCESS);
    EXPECT_FALSE(video->onLoad()); // already available: no request
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(controller->onShow(0, std::make_shared<zvp::View>()), RESULT_SUCCESS);
    // Showing uses the video up, so a second show is refused until it is filled again.
    EXPECT_FALSE(video->isAvailable());
    EXPECT_FALSE(video->onShow(nullptr));

    controller->onPause();
    // The controller has already passed the pause on, so pausing the video directly answers false.
    // The refused load after it cannot be due to an ad being ready, since the show used that ad
    // up.
    EXPECT_FALSE(video->onPause());
    EXPECT_FALSE(video->onLoad());
    controller->onResume();
    EXPECT_FALSE(video->onResume());
    controller->onStop();
    EXPECT_TRUE(Logged("iOS_RewardedVideo : onStop"));
    controller->onDestroy();
    EXPECT_FALSE(controller->isInited());
    EXPECT_TRUE(controller->videos().empty());
    // The local pointer keeps the video alive after the controller has emptied its list, so its
    // reset type can still be read.
    EXPECT_EQ(video->getType(), -1);
}

} // namespace
