#pragma once
// What the ad-layer tests share: the fixed-step host, the framework log and tracking events
// as recorded lines, and a clean slate of hooks, rule and ad state for every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Banner.h"
#include "framework/services/Interstitial.h"
#include "framework/services/RewardedVideo.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "tests/support/FixedStepHost.h"

namespace zvtest {

// Every ad hook the tests set, emptied again.
inline void ClearAdHooks() {
    using namespace WyxExtension;
#define ZV_CLEAR_HOOK(hook, fwd, Ret, Params, Args, Types, Default, Mode) Ads::__set_ios_callfunc_##hook(nullptr);
    WYX_ADS_HOOKS(ZV_CLEAR_HOOK)
#undef ZV_CLEAR_HOOK
    Tracking::__set_ios_callfunc_logTrackingEvent3(nullptr);
}

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFixedStepHost();
        ClearAdHooks();
        WyxExtension::Ads::INTERNAL_WYX_resetBannerState();
        ResetPauseAndAdStates();
        WyxExtension::INTERNAL_WYX_setLogObserver([this](const std::string& line) { log.push_back(line); });
        WyxExtension::Tracking::__set_ios_callfunc_logTrackingEvent3(
            [this](WyxExtension::Tracking::OBJECT_TRACKING, const std::string& name, const std::string& json) {
                events.push_back(name + " " + json);
                return WyxExtension::RESULT_SUCCESS;
            });
    }
    void TearDown() override {
        WyxExtension::Ads::INTERNAL_WYX_setBannerRuleForTests(nullptr);
        WyxExtension::Ads::INTERNAL_WYX_resetBannerState();
        WyxExtension::INTERNAL_WYX_setLogObserver(nullptr);
        ResetPauseAndAdStates();
        ClearAdHooks();
        EndFixedStepHost();
    }

    // No pause reason, no ad flag, no game callback of the interstitials and videos.
    static void ResetPauseAndAdStates() {
        using namespace WyxExtension;
        App::setActiveGameFunc(nullptr);
        App::__wyx_g_flag_pause_reason = 0;
        App::__wyx_g_have_pause_update = false;
        App::setAdsInterrupt(false);
        App::clearAdsShowError();
        Ads::setInterstitialCallBack(nullptr);
        Ads::__wyx_is_interstitial_visible = false;
        Ads::setCallBackRewardVideo(nullptr);
        Ads::__wyx_is_reward_video_visible = false;
        Ads::__wyx_call_state_reward_loading = false;
        Ads::__wyx_time_to_load_reward = 0;
        Ads::INTERNAL_WYX_setIsRVForPaidUser(true);
    }

    // Moves the host clock on and runs what the main queue has due, frame by frame.
    static void RunSeconds(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            zvp::HostClock::BeginFrame();
            zvp::MainQueue::Drain();
        }
    }

    bool Logged(const std::string& text) const {
        const std::string line = "WyxExtension LOG : " + text + " \n";
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }

    std::vector<std::string> log;
    std::vector<std::string> events; // "name json" of every tracking event
};

// A rule that admits every placement from 0 to 9, standing in for an ad-network edition's.
inline bool AdmitBelowTen(int type) { return type >= 0 && type < 10; }

} // namespace zvtest
