// Banners: the shipped rule refusing every show, the request queue and counters as tables
// (with the rule opened by a stand-in for an ad-network edition's rule and a scripted banner
// adapter behind the hooks), state reports, the SDK-not-ready placement and the layout of
// the banner view from the game's placement data.
#include <climits>
#include <optional>

#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/BannerController.h"
#include "platform/device/Device.h"
#include "platform/uikit/ViewController.h"
#include "tests/framework/services/AdsTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Ads;
using zvtest::AdsTest;

// ---- The shipped configuration ---------------------------------------------------------

TEST_F(AdsTest, ShippedRuleRefusesEveryShowAndChangesNothing) {
    // Records each placement that gets as far as the show hook. It has to stay empty, which shows
    // that the refusal happens before the adapter is asked.
    std::vector<int> hookCalls;
    __set_ios_callfunc_showBanner([&](int type, TYPE_BANNER_SIZE, zvp::Rect) {
        hookCalls.push_back(type);
        return RESULT_SUCCESS;
    });
    __set_ios_callfunc_initBannerAds([] { return RESULT_SUCCESS; });
    // With the banners initialised first, the refusals below come from the rule and not from the
    // not-ready path of IOS_showBanner.
    ASSERT_EQ(INTERNAL_IOS_initBanner(), RESULT_SUCCESS);
    auto controller = std::make_shared<iOS_Banner>();

    // Negative, ordinary, very large and extreme int values, so that no range of placements slips
    // past the rule.
    const int placements[] = {-1, 0, 1, 2, 3, 7, 1000, INT_MIN, INT_MAX};
    for (int feedPlacement : {-1, 3}) {
        setBannerTypeVuzAvu(feedPlacement); // the feed's own placement goes to the feed's rule
        for (int type : placements) {
            SCOPED_TRACE("placement " + std::to_string(type) + ", feed placement " + std::to_string(feedPlacement));
            EXPECT_FALSE(canShowBannerWithType(type));
            // The flag pairs cover a queued request, one for the event queue and one run at once;
            // a refusal gives the same result whichever way it was asked for.
            for (bool now : {false, true})
                for (bool atOnce : {false, true}) EXPECT_EQ(showBanner(type, now, atOnce), RESULT_NOT_POSSIBLE);
            // A negative placement gets a different code from one the rule refuses: -1 gives
            // RESULT_NOT_POSSIBLE, while 0 or 1000 gives RESULT_OBJECT_MISSING.
            EXPECT_EQ(IOS_showBanner(type), type < 0 ? RESULT_NOT_POSSIBLE : RESULT_OBJECT_MISSING);
            EXPECT_EQ(controller->show(type, TYPE_320x50, zvp::Rect(0, 0, 320, 50)), RESULT_OBJECT_MISSING);
        }
    }
    setBannerTypeVuzAvu(-1);
    // Requests can wait in the event queue or in the banner queue. Both are run here, so a refused
    // show that had been queued anyway would now turn up in hookCalls.
    App::INTERNAL_WYX_updateEvent(1.0f);
    INTERNAL_WYX_upateAdsBanner(1.0f);
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ(getCurrentBannerCount(), 0);
    EXPECT_EQ(getCurrentBannerShow(), -1);
    EXPECT_EQ(__wyx_last_banner_called_show, -1);
    EXPECT_TRUE(__wyx_banner_list_behavious.empty());
    EXPECT_FALSE(__wyx_banner_start_stack);
    EXPECT_TRUE(getStackBannerID()->empty());
    EXPECT_EQ(__wyx_ios_bannerAdsVar, nullptr);

    // A test's stand-in rule opens the banner code but never the shipped rule itself.
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    EXPECT_FALSE(canShowBannerWithType(3));
    EXPECT_TRUE(INTERNAL_WYX_bannerRuleAdmits(3));
    // Null puts the shipped rule back, so placement 3, admitted a moment ago, is refused again.
    INTERNAL_WYX_setBannerRuleForTests(nullptr);
    EXPECT_FALSE(INTERNAL_WYX_bannerRuleAdmits(3));

    // Pausing and resuming banners has no effect in this edition.
    EXPECT_FALSE(pauseBanner(App::PAUSE_INTERSTITIAL));
    EXPECT_FALSE(resumeBanner(App::PAUSE_INTERSTITIAL));
    EXPECT_FALSE(isBannerForcePause(3));
    EXPECT_EQ(INTERNAL_resumeBanner_temp(), RESULT_NOT_POSSIBLE);
    EXPECT_EQ(INTERNAL_pauseBanner_temp(), RESULT_NOT_POSSIBLE); // no banner displayed
}

// ---- The request queue and counters ---------------------------------------------------

enum class Op {
    // Queued requests wait in the banner list, the Now forms go through the App event queue, and
    // the AtOnce forms run inside the call itself.
    ShowQueued,
    ShowNow,
    ShowAtOnce,
    HideQueued,
    HideNow,
    HideAtOnce,
    // Frame and Events drive the two queues separately, so a case shows which of them held a
    // request.
    Frame,
    Events,
    // The scripted hooks never report a state themselves, so a case has to spell out each report
    // an adapter would send.
    ReportShow,
    ReportHide
};
// Lies outside the results the tables expect (0, 1, 2 and 8), so a step that returns nothing
// cannot be mistaken for a request's answer.
constexpr int kNoResult = -99;

// One operation with what must hold right after it: the value RunStep returns and the banner
// counter.
struct Step {
    Op op;
    // Ignored by Frame and Events, whose rows carry 0 here.
    int type;
    int result; // kNoResult for frames and reports
    int countAfter;
};

// A list of steps run in order from a reset state, followed by the hook calls and the banner state
// expected once the last step is done.
struct QueueCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> shownByHook;
    // Holds the placement handed to the hide hook, which can differ from the one requested: queued
    // hides of 3 reach the hook as -1 when no placement is current.
    std::vector<int> hiddenByHook;
    // Placements of shows that were carried out, in order. A failed show stays in it, and a
    // refused one never enters it.
    std::vector<int> stackAfter;
    // Placements reported shown and not yet reported hidden. Only reports change this list; a hide
    // request alone leaves it as it is.
    std::vector<int> actualAfter;
    size_t queuedAfter;
    // The last placement acted on, not necessarily one on screen: it stays 3 after a hide of 3, is
    // 5 after the failed show of 5, and becomes -1 after a hide of -1.
    int currentAfter;
};

// Passes on the result of showBanner or hideBanner, and gives kNoResult for the operations that
// have none to compare.
int RunStep(const Step& s) {
    switch (s.op) {
    case Op::ShowQueued: return showBanner(s.type, false, false);
    case Op::ShowNow: return showBanner(s.type, true, false);
    case Op::ShowAtOnce: return showBanner(s.type, true, true);
    case Op::HideQueued: return hideBanner(s.type, false, false, false);
    case Op::HideNow: return hideBanner(s.type, true, false, false);
    case Op::HideAtOnce: return hideBanner(s.type, true, true, false);
    case Op::Frame: INTERNAL_WYX_upateAdsBanner(1.0f / 60); return kNoResult;
    case Op::Events: App::INTERNAL_WYX_updateEvent(1.0f / 60); return kNoResult;
    // The size is the same for every report because the tables follow placements only.
    case Op::ReportShow: INTERNAL_WYX_callBackBannerState(s.type, TYPE_320x50, BANNER_SHOW); return kNoResult;
    case Op::ReportHide: INTERNAL_WYX_callBackBannerState(s.type, TYPE_320x50, BANNER_HIDE); return kNoResult;
    }
    // Every enumerator returns above; this line gives the function a value for an Op outside them.
    return kNoResult;
}

TEST_F(AdsTest, RequestQueueAndCounters) {
    // Result 0 is success, 1 queued, 2 refused, and 8 the failure the show hook gives for
    // placement 5. A show adds one to the counter, while a report sets it from the list of
    // placements really shown. So two shows of 3 count 1 and then 2, the first report brings the
    // counter back to 1, and the second adds no duplicate. In the first case the second frame
    // leaves 4 queued, because no report for 3 has arrived to move the queue on.
    const QueueCase cases[] = {
        {"a queued show waits for the frame update",
         {{Op::ShowQueued, 3, 1, 0},
          {Op::ShowQueued, 4, 1, 0},
          {Op::Frame, 0, kNoResult, 1},
          {Op::Frame, 0, kNoResult, 1}},
         {3},
         {},
         {3},
         {},
         1,
         3},
        {"queued show then hide: the show by the frame update, the hide by the show's report",
         {{Op::ShowQueued, 3, 1, 0},
          {Op::HideQueued, 3, 1, 0},
          {Op::Frame, 0, kNoResult, 1},
          {Op::ReportShow, 3, kNoResult, 0},
          {Op::ReportHide, 3, kNoResult, 0}},
         {3},
         {3},
         {},
         {},
         0,
         3},
        {"a queued hide waits for the next report, which runs it with the current placement",
         {{Op::HideQueued, 3, 1, 0},
          {Op::Frame, 0, kNoResult, 0},
          {Op::HideQueued, 3, 1, 0},
          {Op::ReportShow, 9, kNoResult, 0}},
         {},
         {-1, -1},
         {},
         {9},
         0,
         -1},
        {"two shows and a hide: 1, 2, 1; the banner stays while others are reported shown",
         {{Op::ShowAtOnce, 3, 0, 1},
          {Op::ReportShow, 3, kNoResult, 1},
          {Op::ShowAtOnce, 4, 0, 2},
          {Op::ReportShow, 4, kNoResult, 2},
          {Op::HideAtOnce, 4, 0, 1}},
         {3, 4},
         {},
         {4},
         {3, 4},
         0,
         4},
        {"two shows and a hide with none reported shown: hidden at once",
         {{Op::ShowAtOnce, 3, 0, 1}, {Op::ShowAtOnce, 4, 0, 2}, {Op::HideAtOnce, 4, 0, 0}},
         {3, 4},
         {4},
         {4},
         {},
         0,
         4},
        {"hide -1 hides with placement -1; the counter stays 0",
         {{Op::ShowAtOnce, 3, 0, 1}, {Op::HideAtOnce, -1, 0, 0}, {Op::HideAtOnce, -1, 0, 0}},
         {3},
         {-1, -1},
         {},
         {},
         0,
         -1},
        {"repeated shows of one placement count twice until its reports",
         {{Op::ShowAtOnce, 3, 0, 1},
          {Op::ShowAtOnce, 3, 0, 2},
          {Op::ReportShow, 3, kNoResult, 1},
          {Op::ReportShow, 3, kNoResult, 1}},
         {3, 3},
         {},
         {3, 3},
         {3},
         0,
         3},
        {"a refused placement is refused queued and at once",
         {{Op::ShowQueued, 42, 2, 0},
          {Op::ShowAtOnce, 42, 2, 0},
          {Op::ShowNow, -1, 2, 0},
          {Op::Frame, 0, kNoResult, 0}},
         {},
         {},
         {},
         {},
         0,
         -1},
        {"a failed show undoes its count but keeps its stack entry",
         {{Op::ShowAtOnce, 5, 8, 0}},
         {5},
         {},
         {5},
         {},
         0,
         5},
        {"show and hide now but not at once run from the event queue",
         {{Op::ShowNow, 3, 0, 0}, {Op::Events, 0, kNoResult, 1}, {Op::HideNow, 3, 0, 1}, {Op::Events, 0, kNoResult, 0}},
         {3},
         {3},
         {},
         {},
         0,
         3},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so SetUp does not come between them. Without this reset
        // the counter, stack and queue of one case would carry over into the next.
        INTERNAL_WYX_resetBannerState();
        INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
        // The hooks below hold references to these vectors, which live for one pass of the loop,
        // so the hooks must be set anew in each pass before any step runs.
        std::vector<int> shown, hidden;
        __set_ios_callfunc_initBannerAds([] { return RESULT_SUCCESS; });
        __set_ios_callfunc_showBanner([&](int type, TYPE_BANNER_SIZE, zvp::Rect) {
            shown.push_back(type);
            // Placement 5 is admitted by the rule but fails in the adapter, which gives the case
            // where a counted show has to be undone.
            return type == 5 ? RESULT_NOT_AVAILABLE : RESULT_SUCCESS;
        });
        __set_ios_callfunc_hideBanner([&](int type) {
            hidden.push_back(type);
            return RESULT_SUCCESS;
        });
        // Comes after the hooks are set, because without an init hook the call fails. The
        // assertion ends the test here, as no step means anything before the banners are ready.
        ASSERT_EQ(INTERNAL_IOS_initBanner(), RESULT_SUCCESS);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(RunStep(c.steps[i]), c.steps[i].result);
            // Checked after every step, because the final state cannot show a passing value such
            // as the 2 in 1, 2, 1.
            EXPECT_EQ(getCurrentBannerCount(), c.steps[i].countAfter);
        }
        EXPECT_EQ(shown, c.shownByHook);
        EXPECT_EQ(hidden, c.hiddenByHook);
        // A hide need not remove its own placement from the stack: shows of 3 and 4 followed by a
        // hide of 4 leave {4}, so the entry of 3 is the one that went.
        EXPECT_EQ(*getStackBannerID(), c.stackAfter);
        EXPECT_EQ(__wyx_list_actual_banner_count, c.actualAfter);
        EXPECT_EQ(__wyx_banner_list_behavious.size(), c.queuedAfter);
        EXPECT_EQ(getCurrentBannerShow(), c.currentAfter);
    }
}

TEST_F(AdsTest, AfterShowAndHideCallbacksAndLogLines) {
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    __set_ios_callfunc_initBannerAds([] { return RESULT_SUCCESS; });
    __set_ios_callfunc_showBanner([](int, TYPE_BANNER_SIZE, zvp::Rect) { return RESULT_SUCCESS; });
    ASSERT_EQ(INTERNAL_IOS_initBanner(), RESULT_SUCCESS);
    // Only the address of this array matters; the callbacks compare it and never read its
    // elements.
    void* objects[2] = {};
    std::vector<std::string> calls;
    // The pointer and the count are handed back as registered. The counts 2 and 7 differ so that
    // swapping the show and hide registrations would be noticed.
    setfuncShowBanner(
        [&](void** o, int n) { calls.push_back("show " + std::to_string(o == objects) + " " + std::to_string(n)); },
        objects, 2);
    setfuncHideBanner(
        [&](void** o, int n) { calls.push_back("hide " + std::to_string(o == objects) + " " + std::to_string(n)); },
        objects, 7);
    EXPECT_TRUE(getFuncShowBanner());
    EXPECT_EQ(showBanner(6, true, true), RESULT_SUCCESS);
    EXPECT_EQ(hideBanner(6, true, true, true), RESULT_NOT_AVAILABLE); // the hide hook is empty
    // The hide callback has run although hideBanner returned RESULT_NOT_AVAILABLE, so it does not
    // depend on the hook succeeding.
    EXPECT_EQ(calls, (std::vector<std::string>{"show 1 2", "hide 1 7"}));
    // Logged compares whole lines, so the trailing space belongs to the text. The counter printed
    // is the one after the change: 1 for the show, 0 for the hide.
    EXPECT_TRUE(Logged("Show Banner Ads Type : 6 and banner_count: 1 "));
    EXPECT_TRUE(Logged("Hide All Banner Ads & banner_count: 0 "));
}

TEST_F(AdsTest, StateReportsKeepTheShownListAndReachTheGame) {
    std::vector<std::string> reports;
    // Each report is kept as placement/size kind/state, so "3/1/4" is placement 3, TYPE_300x250,
    // BANNER_SHOW.
    setBannerCallBack(nullptr, [&](int type, TYPE_BANNER_SIZE size, BANNER_STATE state) {
        reports.push_back(std::to_string(type) + "/" + std::to_string(size) + "/" + std::to_string(state));
    });
    INTERNAL_WYX_callBackBannerState(3, TYPE_300x250, BANNER_SHOW);
    EXPECT_EQ(__wyx_list_actual_banner_count, std::vector<int>{3});
    // No show was requested here, yet the counter is 1: the report sets it from the list of shown
    // placements.
    EXPECT_EQ(getCurrentBannerCount(), 1);
    INTERNAL_WYX_callBackBannerState(3, TYPE_300x250, BANNER_HIDE);
    INTERNAL_WYX_callBackBannerState(3, TYPE_300x250, BANNER_HIDE); // not shown: nothing to remove
    INTERNAL_WYX_callBackBannerState(8, TYPE_320x50, BANNER_SHOW_REFUSED);
    EXPECT_TRUE(__wyx_list_actual_banner_count.empty());
    EXPECT_EQ(getCurrentBannerCount(), 0);
    // The repeated hide and the refusal leave the list and the counter alone, but the game still
    // hears of both.
    EXPECT_EQ(reports, (std::vector<std::string>{"3/1/4", "3/1/5", "3/1/5", "8/0/-1"}));
    EXPECT_TRUE(Logged("INTERNAL_WYX_callBackBannerState:BANNER_SHOW 3 "));
    EXPECT_TRUE(Logged("Actual banner count & banner_count: 1 "));
}

TEST_F(AdsTest, PlacementAskedBeforeTheSdkIsReadyIsShownWhenItIs) {
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    std::vector<int> shown;
    __set_ios_callfunc_showBanner([&](int type, TYPE_BANNER_SIZE, zvp::Rect) {
        shown.push_back(type);
        return RESULT_SUCCESS;
    });
    // Before initialisation the placement is remembered instead of being shown. There is room for
    // one only, so the later request wins.
    EXPECT_EQ(IOS_showBanner(3), RESULT_NOT_READY);
    EXPECT_EQ(IOS_showBanner(4), RESULT_NOT_READY); // replaces the pending placement
    // An assertion, because the next line dereferences the pointer.
    ASSERT_TRUE(__wyx_ios_bannerAdsVar);
    EXPECT_EQ(*__wyx_ios_bannerAdsVar, 4);

    EXPECT_EQ(INTERNAL_IOS_initBanner(), RESULT_NOT_AVAILABLE); // no init hook
    __set_ios_callfunc_initBannerAds([] { return RESULT_NOT_POSSIBLE; });
    // Neither a missing init hook nor a failing one marks the banners ready or shows the pending
    // placement, so a later attempt can still succeed.
    EXPECT_EQ(INTERNAL_IOS_initBanner(), RESULT_NOT_POSSIBLE);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(__wyx_ios_is_banner_init);

    __set_ios_callfunc_initBannerAds([] { return RESULT_SUCCESS; });
    EXPECT_EQ(INTERNAL_IOS_initBanner(), RESULT_SUCCESS);
    // The successful initialisation shows the pending placement itself; nobody asks for 4 again,
    // and 3 is never shown.
    EXPECT_EQ(shown, std::vector<int>{4});
    EXPECT_TRUE(__wyx_ios_bannerAdsVar); // stays until a hide
    // There is no hide hook, hence the result, but the pending placement is dropped all the same.
    EXPECT_EQ(IOS_hideBanner(4, 1), RESULT_NOT_AVAILABLE);
    EXPECT_FALSE(__wyx_ios_bannerAdsVar);

    // The default ad manager's finishInit starts the banners and reports state 3.
    std::vector<int> states;
    App::setCallBackKavoState([&](App::KAVO_WYX_STATE s) { states.push_back(s); });
    // Puts the banners back to not ready, so that placement 2 is held and finishInit has something
    // to show.
    __wyx_ios_is_banner_init = false;
    EXPECT_EQ(IOS_showBanner(2), RESULT_NOT_READY);
    EXPECT_TRUE(IOS_Ads().finishInit());
    EXPECT_EQ(shown, (std::vector<int>{4, 2}));
    EXPECT_EQ(states, std::vector<int>{3});
    // The callback refers to the local states vector and ResetPauseAndAdStates does not clear it,
    // so it has to be removed before the test returns.
    App::setCallBackKavoState(nullptr);
}

// ---- Layout -----------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    // The second value is the size kind, the third and fourth are the origin, and the last is the
    // scale in percent. The first is 9 in one case and 0 in the others, with no effect on the
    // layout.
    std::optional<std::array<int, 5>> info;      // none: no placement callback
    std::optional<zvp::AffineTransform> topView; // none: no top view controller
    bool tablet;
    // Changes the size only together with tablet; either one alone keeps 320 by 50.
    bool leaderboardProvider;
    // The kind the show hook receives. It is the game's own value even when unknown: 7 arrives as
    // 7 although the size falls back to 300 by 250.
    int kindPassed;
    // The origin is the game's position divided by the top view's scale on each axis, while the
    // size is neither divided nor scaled.
    zvp::Rect frame;
    float scale;
};

TEST_F(AdsTest, LayoutFromPlacementDataAgainstHandComputedFrames) {
    using T = zvp::AffineTransform;
    // For the stretched view, (40, 60) under a scale of 2 by 0.5 becomes (40 / 2, 60 / 0.5) = (20,
    // 120). The quarter turn has 0 in both diagonal places of its matrix, so there is no axis
    // scale to divide by and (30, 40) stays. A percentage of 50 gives scale 0.5, which leaves the
    // frame at 300 by 250 and goes into the banner view's transform instead.
    const LayoutCase cases[] = {
        {"no placement data: 300 by 250 at the origin, scale 1",
         std::nullopt,
         T{},
         false,
         false,
         1,
         {0, 0, 300, 250},
         1.0f},
        {"300 by 250 at (40, 60) at half scale under a 2x top view",
         std::array{9, 1, 40, 60, 50},
         T::MakeScale(2, 2),
         false,
         false,
         1,
         {20, 30, 300, 250},
         0.5f},
        {"320 by 50 under a landscape view stretched 2 by 0.5",
         std::array{0, 0, 40, 60, 100},
         T::MakeScale(2, 0.5),
         false,
         false,
         0,
         {20, 120, 320, 50},
         1.0f},
        {"the video-feed kind is 320 by 50",
         std::array{0, 2, 10, 20, 150},
         T{},
         false,
         false,
         2,
         {10, 20, 320, 50},
         1.5f},
        {"an unknown kind lays out 300 by 250 and is passed on",
         std::array{0, 7, 5, 5, 100},
         T{},
         false,
         false,
         7,
         {5, 5, 300, 250},
         1.0f},
        {"tablet with the leaderboard provider: 728 by 90",
         std::array{0, 0, 8, 4, 100},
         T{},
         true,
         true,
         0,
         {8, 4, 728, 90},
         1.0f},
        {"tablet without it stays 320 by 50", std::array{0, 2, 8, 4, 100}, T{}, true, false, 2, {8, 4, 320, 50}, 1.0f},
        {"leaderboard provider on a phone stays 320 by 50",
         std::array{0, 0, 8, 4, 100},
         T{},
         false,
         true,
         0,
         {8, 4, 320, 50},
         1.0f},
        {"a top view turned a quarter to portrait: origin undivided",
         std::array{0, 1, 30, 40, 100},
         T{0, 1, -1, 0, 0, 0},
         false,
         false,
         1,
         {30, 40, 300, 250},
         1.0f},
        {"no top view: origin undivided",
         std::array{0, 0, 30, 40, 100},
         std::nullopt,
         false,
         false,
         0,
         {30, 40, 320, 50},
         1.0f},
    };
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    // One controller serves all cases, so each show must overwrite the transform the previous case
    // left on its view.
    auto bannerController = std::make_shared<zvp::ViewController>();
    __set_ios_callfunc_getBannerViewController([&] { return bannerController; });
    __set_ios_callfunc_initBannerAds([] { return RESULT_SUCCESS; });
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, so that IOS_showBanner goes on to the layout instead of answering
        // RESULT_NOT_READY.
        __wyx_ios_is_banner_init = true;
        zvp::DeviceSettings device;
        device.model = c.tablet ? "iPad8,1" : "iPhone10,4";
        zvp::Device::Set(device);
        __wyx_ads_provider = c.leaderboardProvider ? 6u : 0u;
        int allocations = 0;
        // Both branches assign the callback. Otherwise a case without placement data would still
        // call the previous case's function, which refers to variables that no longer exist.
        if (c.info)
            __wyx_func_banner_get_info = [&](int) {
                ++allocations;
                // The banner code takes over the array and frees it, so every call has to allocate
                // a new one.
                int* data = new int[5];
                std::copy(c.info->begin(), c.info->end(), data);
                return data;
            };
        else
            __wyx_func_banner_get_info = nullptr;
        auto top = std::make_shared<zvp::ViewController>();
        // Without a transform the controller is never pushed, which is how a case gets no top view
        // at all.
        if (c.topView) {
            top->GetView()->SetTransform(*c.topView);
            App::INTERNAL_IOS_pushViewController(top, true);
        }
        // Empty until the hook runs, so a hook that was never called cannot pass for one called
        // with a zero rectangle.
        std::optional<zvp::Rect> passed;
        int kind = -1;
        __set_ios_callfunc_showBanner([&](int, TYPE_BANNER_SIZE k, zvp::Rect r) {
            kind = k;
            passed = r;
            return RESULT_SUCCESS;
        });
        EXPECT_EQ(IOS_showBanner(3), RESULT_SUCCESS);
        // Removed before the checks, because the assertion below can leave the test early, and so
        // that the next case does not inherit this top view.
        App::INTERNAL_IOS_pushViewController(top, false);

        ASSERT_TRUE(passed);
        EXPECT_EQ(kind, c.kindPassed);
        EXPECT_EQ(*passed, c.frame);
        // Exact comparison works because 0.5, 1 and 1.5 have exact float values.
        EXPECT_EQ(__wyx_ios_latestBannerScaleX, c.scale);
        EXPECT_EQ(__wyx_ios_latestBannerScaleY, c.scale);
        const zvp::AffineTransform t = bannerController->GetView()->Transform();
        // The scale sits on the diagonal and the frame's origin is the translation: the half-scale
        // case gives {0.5, 0, 0, 0.5, 20, 30}.
        EXPECT_EQ(t, (zvp::AffineTransform{c.scale, 0, 0, c.scale, c.frame.origin.x, c.frame.origin.y}));
        EXPECT_EQ(allocations, c.info ? 1 : 0); // each array read once and freed (ASan checks new[]/delete[])
    }
    // The provider and the device settings outlive this test, so both are put back for the ones
    // that follow.
    __wyx_ads_provider = 0;
    zvp::Device::Reset();
}

TEST_F(AdsTest, SizesOfTheSizeKinds) {
    // The -1 values show that an unknown kind is refused without writing to either output.
    float w = -1, h = -1;
    EXPECT_FALSE(getBannerSizeWithType(7, &w, &h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_TRUE(getBannerSizeWithType(TYPE_300x250, &w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 250);
    EXPECT_TRUE(getBannerSizeWithType(TYPE_VUZAVU, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 50);
    // Unlike getBannerSizeWithType, this lookup does not refuse an unknown kind but answers 320 by
    // 50. The layout differs again and falls back to 300 by 250.
    EXPECT_EQ(__IOS_getBannerSizeType(-4), (zvp::Size{320, 50}));
    // The way back is not an exact inverse: 320 by 50 gives kind 0 although kind 2 has that size
    // too, and a size matching nothing, such as 320 by 51, gives 2.
    const std::pair<zvp::Size, int> back[] = {{{320, 50}, 0}, {{728, 90}, 0}, {{300, 250}, 1}, {{320, 51}, 2}};
    for (auto& [size, kind] : back) EXPECT_EQ(__IOS_getBannerTypeWithSize(size), kind);
    EXPECT_EQ(__IOS_geBannertNameSize(0), "TYPE_BANNER_SIZE::TYPE_320x50");
    EXPECT_EQ(__IOS_geBannertNameSize(1), "TYPE_BANNER_SIZE::TYPE_300x250");
    EXPECT_EQ(__IOS_geBannertNameSize(2), "TYPE_BANNER_SIZE::TYPE_VUZAVU");
    EXPECT_EQ(__IOS_geBannertNameSize(3), "TYPE_BANNER_SIZE::UNKNOWN");
}

TEST_F(AdsTest, ChangingTheBannerViewsSuperview) {
    auto parent = std::make_shared<zvp::ViewController>();
    auto other = std::make_shared<zvp::View>();
    auto view = std::make_shared<zvp::View>();
    // The result tells whether the view was moved or removed; a missing view, or one with nothing
    // to change, gives false.
    EXPECT_FALSE(INERNAL_IOS_changeSuperViewBanner(parent, nullptr));
    EXPECT_FALSE(INERNAL_IOS_changeSuperViewBanner(nullptr, view)); // no superview
    // The view needs a superview first, so that the next call really moves it from one parent to
    // another.
    other->AddSubview(view);
    EXPECT_TRUE(INERNAL_IOS_changeSuperViewBanner(parent, view));
    EXPECT_EQ(view->Superview(), parent->GetView());
    EXPECT_FALSE(INERNAL_IOS_changeSuperViewBanner(parent, view)); // already there
    // A null controller means taking the view out of its superview, which works now because it has
    // one; the same arguments gave false at the start.
    EXPECT_TRUE(INERNAL_IOS_changeSuperViewBanner(nullptr, view));
    EXPECT_EQ(view->Superview(), nullptr);
}

} // namespace
