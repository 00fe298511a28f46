// The hook table: every forwarder's default without an adapter, replacement of a hook, the
// forwarders that answer their default even with a hook, and the ad-provider choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/SdkHooks.h"
#include "platform/uikit/Object.h"
#include "platform/uikit/ViewController.h"

namespace {

using namespace WyxExtension;

// One line of the table. The check is a plain function pointer, which the lambda in WYX_TEST_ROW
// converts to because it captures nothing.
struct HookRow {
    const char* service;
    const char* hook;
    bool (*answersDefault)(); // calls the forwarder with default arguments
};

// Called with the hook's return type given explicitly, so the answer and the listed default are
// both converted to that type before they are compared. Deduction would fail where the two differ,
// as with nullptr against a pointer class.
template <class T>
bool Same(const T& a, const T& b) {
    return a == b;
}

// Turns one entry of a hook list into a HookRow. Mode is pasted onto the check's name to pick one
// of the three macros below, and the trailing comma lets entries follow one another inside the
// table's braces. Params and Args are taken only to match the shape of the lists.
#define WYX_TEST_ROW(svc, hook, fwd, Ret, Params, Args, Types, Default, Mode) \
    HookRow{svc, #hook, [] { return WYX_TEST_CHECK_##Mode(svc, fwd, Ret, Types, Default); }},
// PASS and FIXED expand to the same comparison, because with no hook installed both kinds must
// give the default. They can be told apart only with a hook in place, which later tests do by
// name.
#define WYX_TEST_CHECK_PASS(svc, fwd, Ret, Types, Default) Same<Ret>(Call##fwd(), Default)
#define WYX_TEST_CHECK_FIXED(svc, fwd, Ret, Types, Default) Same<Ret>(Call##fwd(), Default)
// A void forwarder has no answer to compare, so the comma expression calls it and yields true.
// Such a row proves no more than that the call returns.
#define WYX_TEST_CHECK_VOID(svc, fwd, Ret, Types, Default) (Call##fwd(), true)

// Each forwarder called with value-initialised arguments.
template <class R, class... A>
R CallWithDefaults(R (*f)(A...)) {
    // decay_t strips const and references, so a const std::string& parameter gets an empty string
    // and an int gets 0. The temporaries live until the call has returned, which is long enough
    // for reference parameters.
    return f(std::decay_t<A>{}...);
}

// Defines one function without parameters per hook, so that a table row can call the forwarder
// without knowing its signature. The three caller macros differ only in the namespace they look
// in. All the functions land in this one namespace, so two services cannot both list a forwarder
// of the same name.
#define WYX_ADS_CALLER(hook, fwd, Ret, Params, Args, Types, Default, Mode) \
    Ret Call##fwd() { return CallWithDefaults(&Ads::__iOS_callfunc_##fwd); }
#define WYX_TRACKING_CALLER(hook, fwd, Ret, Params, Args, Types, Default, Mode) \
    Ret Call##fwd() { return CallWithDefaults(&Tracking::__iOS_callfunc_##fwd); }
#define WYX_CS_CALLER(hook, fwd, Ret, Params, Args, Types, Default, Mode) \
    Ret Call##fwd() { return CallWithDefaults(&CS::__iOS_callfunc_##fwd); }
// The lists are expanded twice: here to define the callers, then below to fill kRows with rows
// that use them. The callers must therefore come first. Because both come from the same lists, a
// hook added there gets its row without further work, and only the expected count has to change.
WYX_ADS_HOOKS(WYX_ADS_CALLER)
WYX_TRACKING_HOOKS(WYX_TRACKING_CALLER)
WYX_CS_HOOKS(WYX_CS_CALLER)

#define WYX_ADS_ROW(...) WYX_TEST_ROW("Ads", __VA_ARGS__)
#define WYX_TRACKING_ROW(...) WYX_TEST_ROW("Tracking", __VA_ARGS__)
#define WYX_CS_ROW(...) WYX_TEST_ROW("CS", __VA_ARGS__)
const HookRow kRows[] = {WYX_ADS_HOOKS(WYX_ADS_ROW) WYX_TRACKING_HOOKS(WYX_TRACKING_ROW) WYX_CS_HOOKS(WYX_CS_ROW)};

// Needs every hook to be empty. That is why the tests in this file that install one set it back to
// nullptr before they end.
TEST(SdkHooksTest, FortyFiveHooksAnswerTheirDefaultsWithoutAnAdapter) {
    // An assertion rather than an expectation, because kRows[44] is read further down and must
    // exist.
    ASSERT_EQ(std::size(kRows), 45u);
    for (const HookRow& row : kRows) {
        // The check yields a bare bool, so this trace is what names the failing row, for example
        // "Ads::initAdsSDK".
        SCOPED_TRACE(std::string(row.service) + "::" + row.hook);
        EXPECT_TRUE(row.answersDefault());
    }
    // A few rows read back by name and value.
    EXPECT_EQ(Ads::__iOS_callfunc_isAdsSDKInited(), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(Ads::__iOS_callfunc_getBannerViewController(), nullptr);
    EXPECT_FALSE(CS::__iOS_callfunc_showCS(1));
    EXPECT_EQ(Tracking::__iOS_callfunc_recordError(zvp::Error{"d", 1, "x"}), RESULT_NOT_AVAILABLE);
    // The first and last rows pin the order of the table: Ads first, then Tracking, then CS.
    EXPECT_STREQ(kRows[0].hook, "initAdsSDK");
    EXPECT_STREQ(kRows[44].hook, "printfSDKCS");
}

// The same defaults written out by hand, forwarder by forwarder, so that a slip in the
// hook list itself (a name, a default, a forwarder that passes the hook's result on where
// it must not) shows here.
TEST(SdkHooksTest, EveryForwarderByNameAnswersItsOwnDefault) {
    const zvp::Rect rect;
    // The enum answers convert to int, so forwarders from two namespaces fit in one array. With
    // the 10 bool forwarders, the controller getter and the 7 void ones, these 27 make up the 45
    // hooks of the table.
    const int r[] = {
        Ads::__iOS_callfunc_initAdsSDK(),
        Ads::__iOS_callfunc_isAdsSDKInited(),
        Ads::__iOS_callfunc_clearAdsValue(),
        Ads::__iOS_callfunc_initBanner(),
        Ads::__iOS_callfunc_showBanner(1, Ads::TYPE_320x50, rect),
        Ads::__iOS_callfunc_hideBanner(1),
        Ads::__iOS_callfunc_cacheBanner(),
        Ads::__iOS_callfunc_canShowBanner(1),
        Ads::__iOS_callfunc_canHideBanner(1),
        Ads::__iOS_callfunc_initInterstitial(),
        Ads::__iOS_callfunc_showInterstitial(0),
        Ads::__iOS_callfunc_loadAllInterstitial(),
        Ads::__iOS_callfunc_isInterstitialAvailable(0),
        Ads::__iOS_callfunc_initRewardVideo(),
        Ads::__iOS_callfunc_loadAllRewardVideo(),
        Ads::__iOS_callfunc_showRewardVideo(0),
        Ads::__iOS_callfunc_requestRewardVideo(0),
        Ads::__iOS_callfunc_haveRewardVideo(0),
        Tracking::__iOS_callfunc_initTracking(Tracking::OBJECT_TRACKING_PRIMARY),
        Tracking::__iOS_callfunc_beginTracking(Tracking::OBJECT_TRACKING_PRIMARY),
        Tracking::__iOS_callfunc_pauseTracking(Tracking::OBJECT_TRACKING_SECONDARY, true),
        Tracking::__iOS_callfunc_logTrackingEvent1(Tracking::OBJECT_TRACKING_PRIMARY, "e"),
        Tracking::__iOS_callfunc_logTrackingEvent2(Tracking::OBJECT_TRACKING_PRIMARY, "e", {{"k", "v"}}),
        Tracking::__iOS_callfunc_logTrackingEvent3(Tracking::OBJECT_TRACKING_PRIMARY, "e", "{}"),
        Tracking::__iOS_callfunc_initCrash(),
        Tracking::__iOS_callfunc_callCrash(),
        Tracking::__iOS_callfunc_recordError(zvp::Error{}),
    };
    // A failure shows just the position, counted from 0 in the order above, so 4 means showBanner.
    // The literal 8 also pins the number behind RESULT_NOT_AVAILABLE.
    for (size_t i = 0; i < std::size(r); ++i) EXPECT_EQ(r[i], 8) << "result forwarder " << i;

    // Braces forbid narrowing, so a forwarder that returned a RESULT instead of a bool would not
    // compile in this list.
    const bool b[] = {
        Ads::__iOS_callfunc_destroyBanner(),
        Ads::__iOS_callfunc_pauseBanner(),
        Ads::__iOS_callfunc_resumeBanner(),
        Ads::__iOS_callfunc_haveBannerDisplay(),
        Ads::__iOS_callfunc_isDisplayBanner(1),
        Ads::__iOS_callfunc_isInterstitialDisplay(),
        CS::__iOS_callfunc_initCS(),
        CS::__iOS_callfunc_showCS(0),
        CS::__iOS_callfunc_isVisibleCS(0),
        CS::__iOS_callfunc_handleRequestCS(),
    };
    for (size_t i = 0; i < std::size(b); ++i) EXPECT_FALSE(b[i]) << "bool forwarder " << i;
    EXPECT_EQ(Ads::__iOS_callfunc_getBannerViewController(), nullptr);

    // The seven void hooks do nothing without an adapter, and reach it with one.
    Ads::__iOS_callfunc_detroyInterstitial();
    Ads::__iOS_callfunc_destroyRewardVideo();
    Ads::__iOS_callfunc_setConsent(true);
    Ads::__iOS_callfunc_setRegionAds(3);
    Tracking::__iOS_callfunc_track_printfSDK(Tracking::OBJECT_TRACKING_SECONDARY);
    Tracking::__iOS_callfunc_crash_printfSDK();
    CS::__iOS_callfunc_printfSDKCS();
    // Two of the seven void hooks serve as samples. Each records its argument, because a void call
    // leaves nothing else to check.
    std::vector<std::string> reached;
    Ads::__set_ios_callfunc_setRegionAds([&](int region) { reached.push_back("region " + std::to_string(region)); });
    Tracking::__set_ios_callfunc_track_printfSDK(
        [&](Tracking::OBJECT_TRACKING o) { reached.push_back("print " + std::to_string(o)); });
    Ads::__iOS_callfunc_setRegionAds(3);
    Tracking::__iOS_callfunc_track_printfSDK(Tracking::OBJECT_TRACKING_SECONDARY);
    EXPECT_EQ(reached, (std::vector<std::string>{"region 3", "print 1"}));
    // The hooks are shared by the whole process and these two refer to the local vector, so they
    // must be removed before it goes out of scope.
    Ads::__set_ios_callfunc_setRegionAds(nullptr);
    Tracking::__set_ios_callfunc_track_printfSDK(nullptr);

    // A result hook's own answer is passed on by every result forwarder but two.
    Ads::__set_ios_callfunc_initAdsSDK([] { return RESULT_SUCCESS; });
    // The two hooks answer differently, and neither gives the default, so each result below can
    // only have come from its own hook.
    Ads::__set_ios_callfunc_showRewardVideo([](int) { return RESULT_PAUSED; });
    EXPECT_EQ(Ads::__iOS_callfunc_initAdsSDK(), RESULT_SUCCESS);
    EXPECT_EQ(Ads::__iOS_callfunc_showRewardVideo(2), RESULT_PAUSED);
    Ads::__set_ios_callfunc_initAdsSDK(nullptr);
    Ads::__set_ios_callfunc_showRewardVideo(nullptr);
}

TEST(SdkHooksTest, ALaterHookReplacesTheEarlierAndEmptyRestoresTheDefault) {
    Ads::__set_ios_callfunc_hideBanner([](int) { return RESULT_SUCCESS; });
    // This hook returns its own argument, so getting 13 back proves both that it replaced the
    // first hook, which would answer success, and that the argument was passed through.
    Ads::__set_ios_callfunc_hideBanner([](int type) { return static_cast<RESULT>(type); });
    EXPECT_EQ(Ads::__iOS_callfunc_hideBanner(13), 13);
    Ads::__set_ios_callfunc_hideBanner(nullptr);
    EXPECT_EQ(Ads::__iOS_callfunc_hideBanner(13), RESULT_NOT_AVAILABLE);
}

TEST(SdkHooksTest, ShowInterstitialAndRequestRewardVideoAnswerEightEvenWithAHook) {
    // Both hooks write to one list. The separate arguments 3 and 4 show that each was reached
    // once, in order, although its answer was discarded.
    std::vector<int> calls;
    Ads::__set_ios_callfunc_showInterstitial([&](int t) {
        calls.push_back(t);
        return RESULT_SUCCESS;
    });
    Ads::__set_ios_callfunc_requestRewardVideo([&](int t) {
        calls.push_back(t);
        return RESULT_SUCCESS;
    });
    EXPECT_EQ(Ads::__iOS_callfunc_showInterstitial(3), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(Ads::__iOS_callfunc_requestRewardVideo(4), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(calls, (std::vector<int>{3, 4}));
    Ads::__set_ios_callfunc_showInterstitial(nullptr);
    Ads::__set_ios_callfunc_requestRewardVideo(nullptr);
}

TEST(SdkHooksTest, WrappersReachTheirHooks) {
    // These three wrappers have no hook behind them, so they hand back the default of the
    // forwarder they call.
    EXPECT_EQ(Ads::IOS_clearAdsValue(), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(Tracking::IOS_initCrashTracking(), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(Tracking::IOS_crash(), RESULT_NOT_AVAILABLE);
    // The description is copied out inside the hook, since the error is a temporary that ends with
    // the call. The hook's success also comes back through the wrapper unchanged.
    std::string recorded;
    Tracking::__set_ios_callfunc_recordError([&](const zvp::Error& e) {
        recorded = e.description;
        return RESULT_SUCCESS;
    });
    EXPECT_EQ(__wyx_ios_c_record_error(zvp::Error{"NSCocoaErrorDomain", 4, "gone"}), RESULT_SUCCESS);
    EXPECT_EQ(recorded, "gone");
    Tracking::__set_ios_callfunc_recordError(nullptr);
}

TEST(AdsProviderTest, ProviderMaskAnswers) {
    Ads::__wyx_ads_provider = 0;
    // The mask 0b1010 holds the bits 2 and 8. The argument of INTERNAL_WYX_getAdsProvider counts
    // set bits from the lowest, and the answer is the bit's value, not its position: 0 gives 2 and
    // 1 gives 8. An index past the last set bit, or a negative one, gives 0.
    Ads::INTERNAL_WYX_addAdsProvider(0b1010);
    EXPECT_EQ(Ads::INTERNAL_WYX_getAdsProvider(0), 2u);
    EXPECT_EQ(Ads::INTERNAL_WYX_getAdsProvider(1), 8u);
    EXPECT_EQ(Ads::INTERNAL_WYX_getAdsProvider(2), 0u);
    EXPECT_EQ(Ads::INTERNAL_WYX_getAdsProvider(-1), 0u);
    // A combined value needs all of its bits. 6 is 0b0110, so a mask of 0b0100 is refused for
    // lacking bit 2, while 0b0110 is accepted.
    Ads::__wyx_ads_provider = 0b0100;
    EXPECT_FALSE(Ads::haveAdsProvider(static_cast<Ads::TYPE_ADS_PROVIDER>(6)));
    Ads::__wyx_ads_provider = 0b0110;
    EXPECT_TRUE(Ads::haveAdsProvider(static_cast<Ads::TYPE_ADS_PROVIDER>(6)));
    EXPECT_TRUE(Ads::haveAdsProvider(Ads::TYPE_ADS_PROVIDER_NONE));
    // The mask is a global, so it is emptied again for the tests that follow.
    Ads::__wyx_ads_provider = 0;
}

TEST(AdsProviderTest, ATTStatusNames) {
    // 7 and -1 lie outside the four named values on either side and share one fallback name.
    const std::pair<int, const char*> cases[] = {{0, "Not Determined"}, {1, "Restricted"}, {2, "Denied"},
                                                 {3, "Authorized"},     {7, "Unknown"},    {-1, "Unknown"}};
    for (auto& [status, name] : cases) EXPECT_EQ(Ads::INTERNAL_iOS_convertATTStatus(status), name);
}

TEST(AdsProviderTest, ControllersAreLookedUpByNameUntilTheClassExists) {
    // The class names looked up below depend on the selected provider, so the test stops here if
    // another one is selected.
    ASSERT_EQ(Ads::__wyx_ios_selected_ads_provider, 1);
    EXPECT_EQ(Ads::IOS_getAdsMgr(), nullptr);
    EXPECT_EQ(Ads::IOS_getAdsMgr(), nullptr);
    EXPECT_EQ(Ads::IOS_getInterstitialHandler(), nullptr);
    EXPECT_STREQ(Ads::INTERNAL_WYX_providerClassNames(8).rewardedVideo, "iOS_AdMob_RewardedVideo");
    EXPECT_STREQ(Ads::INTERNAL_WYX_providerClassNames(3).manager, "IOS_Ads");

    // An adapter whose class appears later is found on the next request and then kept.
    class FakeBanner : public zvp::ViewController {};
    zvp::ClassRegistry::Register<FakeBanner>("iOS_Mopub_Banner");
    auto banner = Ads::IOS_getBannerHandler();
    ASSERT_TRUE(banner);
    // The second request returns the same object, so the controller is created once and then kept.
    EXPECT_EQ(Ads::IOS_getBannerHandler(), banner);
    // FakeBanner adds nothing of its own, so the disabled touch input was not set by the class
    // itself.
    EXPECT_FALSE(std::dynamic_pointer_cast<zvp::ViewController>(banner)->GetView()->IsUserInteractionEnabled());
    zvp::ClassRegistry::Unregister("iOS_Mopub_Banner");
    // Unregistering the class does not release the controller already kept in the global, so that
    // has to be dropped separately.
    Ads::__wyx_ios_banner_controller.reset();

    EXPECT_TRUE(zvp::ClassRegistry::IsKnown("IOS_Ads"));
    // Create works from a name, so the result has to be cast to the concrete class. The assertion
    // then guards the call through it.
    auto own = std::dynamic_pointer_cast<IOS_Ads>(zvp::ClassRegistry::Create("IOS_Ads"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->initAdsSDK(), RESULT_NOT_POSSIBLE);
    EXPECT_EQ(CS::IOS_getCS(), CS::IOS_getCS());
    EXPECT_EQ(__c_ios_zd_vc_state(), 0);
}

TEST(AdsProviderTest, DestroyingAllAdsWithoutAHookStillReportsState4) {
    std::vector<int> states;
    std::vector<std::string> log;
    App::setCallBackKavoState([&](App::KAVO_WYX_STATE s) { states.push_back(s); });
    INTERNAL_WYX_setLogObserver([&](const std::string& line) { log.push_back(line); });
    // The case below needs ads to be uninitialised, so this would show a state left over from an
    // earlier test.
    EXPECT_FALSE(Ads::IOS_isAllAdsInited());
    Ads::INTERNAL_WYX_destroyAllAds(); // not initialised: nothing
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(log.empty());
    // Sets the flag directly, without any SDK, so that the destroy below gets past its check. The
    // destroy then clears the flag, which makes a further destroy do nothing again.
    Ads::INTERNAL_WYX_setInitAds(true);
    Ads::INTERNAL_WYX_destroyAllAds();
    EXPECT_EQ(states, std::vector<int>{4});
    EXPECT_EQ(log, std::vector<std::string>{"WyxExtension LOG : INTERNAL_WYX_ All Ads \n"});
    EXPECT_FALSE(Ads::INTERNAL_WYX_isInitAds());
    // Both callbacks refer to local vectors, so they are detached before the test returns.
    App::setCallBackKavoState(nullptr);
    INTERNAL_WYX_setLogObserver(nullptr);
}

} // namespace
