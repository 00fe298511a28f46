// Interstitials: the fixed answers of this edition, the state handler's pause sequence as a
// table, and the default controller behind a provider stand-in (registered by the adapter's
// class name) driven through load, failure, reload timer, show, close and click on the
// fixed-step clock.
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "tests/framework/services/AdsTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Ads;
using zvtest::AdsTest;
using TI = TYPE_INTERSTITIAL;

// The adapter's controller as an ad network would provide it: ad unit ids for every slot
// but the pause-resume one.
class StandInInterstitials : public iOS_Interstitial {
public:
    // Slot 2 gets an empty id, so the controller's onInit reports {2, -2} for it and creates no
    // slot there. Slots 0, 1 and 3 get "inter-0", "inter-1" and "inter-3", which is why the tests
    // below expect three load requests from one init.
    std::string getAdsId(int index) const override { return index == 2 ? "" : "inter-" + std::to_string(index); }
};

// One call of the game callback, held as plain ints so that a table row can be written as {1, 3}:
// type 1, state 3. The defaulted equality lets whole vectors be compared, which checks the order
// and the number of reports as well as their values.
struct Report {
    int type;
    int state;
    bool operator==(const Report&) const = default;
};

class InterstitialTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        gameCallback = [this](TI type, CALLBACK_INTERSTITIAL state) {
            reports.push_back({static_cast<int>(type), state});
        };
        // The address is kept, not a copy, so the function has to be a member that lives as long
        // as the test.
        setInterstitialCallBack(&gameCallback);
    }
    void TearDown() override {
        // This holder is global and outlives the fixture; emptying it keeps a controller built by
        // one test from being handed to the next.
        __wyx_ios_interstitial_controller.reset();
        zvp::ClassRegistry::Unregister("iOS_Mopub_Interstitial");
        AdsTest::TearDown();
    }
    // Counts whole entries only, from the last events.clear() on. Counts therefore add up through
    // a test unless it clears the list.
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Wraps the text in the full log line, including the trailing space and newline, because the
    // comparison is for equality and a partial match would count as zero.
    int CountLog(const std::string& text) const {
        return static_cast<int>(std::count(log.begin(), log.end(), "WyxExtension LOG : " + text + " \n"));
    }

    InterstitialCallback gameCallback;
    std::vector<Report> reports;
};

const std::string kRequest = R"(ad_request {"Type":"Interstitial"})";

TEST_F(InterstitialTest, ThisEditionAnswersFixedValues) {
    // Runs over the four slot types and also 4, the value that the name lookup further down
    // answers with TYPE_UNKNOWN.
    for (int t = 0; t <= 4; ++t) {
        EXPECT_EQ(showInterstitial(static_cast<TI>(t), true), 1);
        EXPECT_EQ(isInterstitialLoaded(static_cast<TI>(t), false), RESULT_NOT_POSSIBLE);
    }
    EXPECT_FALSE(haveInterstitialShown());
    EXPECT_FALSE(isInterstitialVisible());
    setInterstialExtras(17);
    EXPECT_EQ(getInterstialExtras(), 17);
    // The show wrapper answers 8 even when a hook shows something; the others pass results on.
    int shows = 0;
    // The hook reports success, so the counter is what proves that the wrapper ran it although its
    // own answer stays the same.
    __set_ios_callfunc_showInterstitial([&](int) {
        ++shows;
        return RESULT_SUCCESS;
    });
    // The answer depends on the argument, so success for type 1 shows that both the type and the
    // result pass through the wrapper.
    __set_ios_callfunc_isInterstitialAvailable([](int t) { return t == 1 ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE; });
    EXPECT_EQ(IOS_showInterstitial(1), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(IOS_isInterstitialLoaded(1), RESULT_SUCCESS);
    // No hook is set in this test for init, load-all or display, so these three show the answers
    // given without one.
    EXPECT_EQ(INTERNAL_IOS_initInterstitial(), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(IOS_loadAllInterstitial(), RESULT_NOT_AVAILABLE);
    EXPECT_FALSE(IOS_isInterstitialDisplay());
    EXPECT_EQ(iOS_Interstitial::getNameInterstitial(3), "TYPE_INTERSTITIAL::TYPE_XPROMOTE");
    EXPECT_EQ(iOS_Interstitial::getNameInterstitial(4), "TYPE_INTERSTITIAL::TYPE_UNKNOWN");
}

TEST_F(InterstitialTest, StateHandlerPausesTheGameFromShownToClosedOrShowFailed) {
    // One row of the table. steps and pausedAfter run in parallel and need the same length, as the
    // loop indexes both with i. showError and interrupt are compared once, after the last step.
    struct Case {
        const char* name;
        std::vector<Report> steps;
        std::vector<bool> pausedAfter;
        bool showError;
        bool interrupt;
        std::vector<Report> reachesGame;
    };
    // In the fifth row, {3, 5} marks the interruption but leaves the game running, then {3, 1}
    // pauses it; the mark is still set at the end. In the last row type 4 is dropped before the
    // game callback, so reachesGame is empty.
    const Case cases[] = {
        {"shown then closed", {{1, 1}, {1, 3}}, {true, false}, false, false, {{1, 1}, {1, 3}}},
        {"closed without shown leaves the game alone", {{1, 3}}, {false}, false, false, {{1, 3}}},
        {"show failed while shown sets the error and resumes",
         {{0, 1}, {0, 4}},
         {true, false},
         true,
         false,
         {{0, 1}, {0, 4}}},
        {"show failed when not shown only sets the error", {{0, 4}}, {false}, true, false, {{0, 4}}},
        {"about to be shown marks the interruption", {{3, 5}, {3, 1}}, {false, true}, false, true, {{3, 5}, {3, 1}}},
        {"loaded, failed, clicked change nothing",
         {{2, 0}, {2, -1}, {2, 2}, {2, -2}},
         {false, false, false, false},
         false,
         false,
         {{2, 0}, {2, -1}, {2, 2}, {2, -2}}},
        {"no type is ignored", {{4, 1}, {4, 3}}, {false, false}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fifth case ends with the game paused, so without this reset the sixth would start
        // from a paused game and fail its first step.
        ResetPauseAndAdStates();
        // Installed anew for each case, because the reset also drops the callback; the check after
        // the loop relies on that.
        setInterstitialCallBack(&gameCallback);
        reports.clear();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            INTERNAL_WYX_callBackInterstitial(static_cast<TI>(c.steps[i].type),
                                              static_cast<CALLBACK_INTERSTITIAL>(c.steps[i].state));
            EXPECT_EQ(App::isGamePause(), c.pausedAfter[i]) << "step " << i;
            // Visibility is expected to change together with the pause, so one column of the table
            // serves both checks.
            EXPECT_EQ(isInterstitialVisible(), c.pausedAfter[i]) << "step " << i;
        }
        EXPECT_EQ(App::isAdsShowError(), c.showError);
        EXPECT_EQ(App::isAdsInterrupt(), c.interrupt);
        EXPECT_EQ(reports, c.reachesGame);
    }
    // Looked up after the loop, so both lines must survive in the log from earlier cases.
    EXPECT_TRUE(Logged("Wyx_App : activeGame : CALLBACK_INTERS_SHOWN_FAILED"));
    EXPECT_TRUE(Logged("Wyx_App : activeGame : CALLBACK_INTERS_START_SHOWN setAdsInterrupt"));

    // Without a game callback nothing happens at all.
    ResetPauseAndAdStates();
    INTERNAL_WYX_callBackInterstitial(TI::TYPE_INTERSTITIAL, CALLBACK_INTERS_SHOWN);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(isInterstitialVisible());
}

TEST_F(InterstitialTest, TheGamesFunctionIsUsedWhereItLives) {
    // The pointer handed over is the one kept, not a copy of the function behind it.
    EXPECT_EQ(__wyx_interstitial_callback, &gameCallback);
    INTERNAL_WYX_callBackInterstitial(TI::TYPE_PRESTITIAL, CALLBACK_INTERS_LOADED);
    EXPECT_EQ(reports, (std::vector<Report>{{0, 0}}));

    // A change the game makes to its own function is what the next report calls.
    std::vector<int> replaced;
    // This replaces the fixture's recorder, so reports stays at the one entry from the loaded
    // report and the clicked state lands in replaced.
    gameCallback = [&replaced](TI, CALLBACK_INTERSTITIAL state) { replaced.push_back(state); };
    INTERNAL_WYX_callBackInterstitial(TI::TYPE_PRESTITIAL, CALLBACK_INTERS_CLICKED);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(replaced, (std::vector<int>{CALLBACK_INTERS_CLICKED}));

    // An emptied function counts as none: nothing pauses and nothing throws.
    gameCallback = nullptr;
    ResetPauseAndAdStates();
    EXPECT_NO_THROW(INTERNAL_WYX_callBackInterstitial(TI::TYPE_INTERSTITIAL, CALLBACK_INTERS_SHOWN));
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(isInterstitialVisible());

    setInterstitialCallBack(nullptr);
    EXPECT_EQ(__wyx_interstitial_callback, nullptr);
    INTERNAL_WYX_callBackInterstitial(TI::TYPE_PRESTITIAL, CALLBACK_INTERS_LOADED);
    EXPECT_EQ(replaced.size(), 1u);
}

TEST_F(InterstitialTest, ControllerSlotsAndErrors) {
    auto plain = std::make_shared<iOS_Interstitial>(); // the framework's own: no ad unit ids
    EXPECT_EQ(plain->onLoad(1), RESULT_NOT_READY);
    EXPECT_EQ(plain->onShow(1), RESULT_NOT_READY);
    EXPECT_EQ(plain->isAvailable(1), RESULT_NOT_READY);
    EXPECT_EQ(plain->onLoadAll(), RESULT_NOT_POSSIBLE);
    reports.clear();
    // Init succeeds even when no type has an ad unit id; the gaps show only as one -2 report per
    // type, in type order.
    EXPECT_EQ(plain->onInit(), RESULT_SUCCESS);
    EXPECT_EQ(reports, (std::vector<Report>{{0, -2}, {1, -2}, {2, -2}, {3, -2}}));
    EXPECT_EQ(plain->onInit(), RESULT_ALREADY_INITED);

    zvp::ClassRegistry::Register<StandInInterstitials>("iOS_Mopub_Interstitial");
    auto controller = std::dynamic_pointer_cast<iOS_Interstitial>(IOS_getInterstitialHandler());
    ASSERT_TRUE(controller);
    reports.clear();
    // Init also starts the first loads: one request each for slots 0, 1 and 3, and just the -2
    // report for slot 2.
    EXPECT_EQ(controller->onInit(), RESULT_SUCCESS);
    EXPECT_EQ(reports, (std::vector<Report>{{2, -2}}));
    EXPECT_EQ(Count(kRequest), 3);
    EXPECT_TRUE(Logged("Wyx_Interstitial : onInit with adsID : inter-3 and type TYPE_INTERSTITIAL::TYPE_XPROMOTE"));
    EXPECT_EQ(controller->slot(1)->getParent(), controller);

    // Row 0 has a slot whose load starts but has not finished, so showing is not possible yet.
    // Type 2 has no ad unit, and 7 and -1 lie outside the slots; all three must give the same
    // answers.
    const struct {
        int type;
        RESULT load, show, available;
    } rows[] = {{0, RESULT_SUCCESS, RESULT_NOT_POSSIBLE, RESULT_NOT_POSSIBLE},
                {2, RESULT_OBJECT_MISSING, RESULT_OBJECT_MISSING, RESULT_NOT_POSSIBLE},
                {7, RESULT_OBJECT_MISSING, RESULT_OBJECT_MISSING, RESULT_NOT_POSSIBLE},
                {-1, RESULT_OBJECT_MISSING, RESULT_OBJECT_MISSING, RESULT_NOT_POSSIBLE}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        reports.clear();
        EXPECT_EQ(controller->onLoad(r.type), r.load);
        // The report carries the type as it was asked for, so loading 7 gives {7, -2}. It is
        // checked before onShow, which keeps reports from showing out of the comparison.
        if (r.load != RESULT_SUCCESS) { EXPECT_EQ(reports, (std::vector<Report>{{r.type, -2}})); }
        EXPECT_EQ(controller->onShow(r.type), r.show);
        EXPECT_EQ(controller->isAvailable(r.type), r.available);
    }
    EXPECT_EQ(controller->getInterstitialByType(3), controller->slot(3));
    EXPECT_EQ(controller->getInterstitialByType(2), nullptr);
    // An unknown type, 4, falls back to the slot's own type, 1, while the valid type 2 comes back
    // unchanged.
    EXPECT_EQ(controller->slot(1)->verifyType(4), 1);
    EXPECT_EQ(controller->slot(1)->verifyType(2), 2);

    // Paused ones refuse to load until resumed; stopped ones for good, even after a reset.
    auto one = controller->slot(1);
    controller->onPause();
    EXPECT_FALSE(one->onLoad());
    // Pausing twice, like resuming twice below, returns false because the state does not change.
    EXPECT_FALSE(one->onPause());
    controller->onResume();
    EXPECT_TRUE(one->onLoad());
    EXPECT_FALSE(one->onResume());
    controller->onStop();
    one->onReset();
    EXPECT_FALSE(one->onLoad());
    EXPECT_TRUE(
        Logged("Wyx_Interstitial : onLoad ERROR due mIsStop=true with adsID : inter-1 and type "
               "TYPE_INTERSTITIAL::TYPE_INTERSTITIAL"));
    // Destroying empties the slots and clears the init flag; the slot held in one stays alive only
    // through that local pointer.
    controller->onDestroy();
    EXPECT_FALSE(controller->isInited());
    EXPECT_EQ(controller->slot(1), nullptr);
}

TEST_F(InterstitialTest, LoadFailReloadShowCloseOnTheClock) {
    zvp::ClassRegistry::Register<StandInInterstitials>("iOS_Mopub_Interstitial");
    auto controller = std::dynamic_pointer_cast<iOS_Interstitial>(IOS_getInterstitialHandler());
    ASSERT_EQ(controller->onInit(), RESULT_SUCCESS);
    auto inter = controller->slot(1);
    auto other = controller->slot(0);
    // Drops the requests and reports made by init, so that the counts start at zero and the final
    // list holds only what follows.
    events.clear();
    reports.clear();

    // A failed load reloads five seconds later.
    inter->INTERNAL_DELEGATE_onFailed(other);
    EXPECT_EQ(reports, (std::vector<Report>{{1, -1}}));
    EXPECT_TRUE(inter->isLoadBlocked());
    // The two runs bracket the delay: at 4.9 s nothing has been requested, at 5.1 s the reload has
    // gone out and the block is lifted.
    RunSeconds(4.9);
    EXPECT_EQ(Count(kRequest), 0);
    RunSeconds(0.2);
    EXPECT_EQ(Count(kRequest), 1);
    EXPECT_FALSE(inter->isLoadBlocked());

    // Loaded, shown by the controller once, then the SDK's show report pauses the game.
    inter->INTERNAL_DELEGATE_onLoaded(other);
    EXPECT_EQ(controller->isAvailable(1), RESULT_SUCCESS);
    EXPECT_EQ(controller->onShow(1), RESULT_SUCCESS);
    EXPECT_EQ(controller->onShow(1), RESULT_NOT_POSSIBLE);
    // Makes slot 0 available first; otherwise the check after the show would pass without any
    // reset having happened.
    other->INTERNAL_DELEGATE_onLoaded(nullptr);
    inter->INTERNAL_DELEGATE_onShow(other);
    EXPECT_FALSE(other->isAvailable()); // the other type is reset
    EXPECT_TRUE(controller->isDisplay());
    EXPECT_TRUE(App::isGamePause());
    EXPECT_EQ(Count(R"(ad_impression {"Type":"Interstitial"})"), 1);
    inter->INTERNAL_DELEGATE_onClicked(other);
    EXPECT_EQ(Count("ad_interstitial_clicked {}"), 1);

    // Closing resumes the game and reloads five seconds later.
    inter->INTERNAL_DELEGATE_onHide(other);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(controller->isDisplay());
    RunSeconds(5.1);
    EXPECT_EQ(Count(kRequest), 2);
    // The controller's onShow adds no entry of its own; {1, 1} comes from the delegate's show
    // report.
    EXPECT_EQ(reports, (std::vector<Report>{{1, -1}, {1, 0}, {0, 0}, {1, 1}, {1, 2}, {1, 3}}));

    // A show failure reports, reloads later and resets.
    inter->INTERNAL_DELEGATE_onShowFailed(nullptr);
    EXPECT_EQ(reports.back(), (Report{1, 4}));
    RunSeconds(5.1);
    EXPECT_EQ(Count(kRequest), 3);
}

TEST_F(InterstitialTest, CrossPromotionRetriesThreeTimesInARow) {
    zvp::ClassRegistry::Register<StandInInterstitials>("iOS_Mopub_Interstitial");
    auto controller = std::dynamic_pointer_cast<iOS_Interstitial>(IOS_getInterstitialHandler());
    ASSERT_EQ(controller->onInit(), RESULT_SUCCESS);
    auto promo = controller->slot(3);
    events.clear();
    // Each pass outlasts the one-second retry delay. Failures one to three each lead to a request,
    // the fourth does not, so four failures give three requests.
    for (int i = 0; i < 4; ++i) {
        promo->INTERNAL_DELEGATE_onFailed(nullptr);
        RunSeconds(1.1);
    }
    EXPECT_EQ(
        CountLog("Wyx_Interstitial : onRefresh time 1 with adsID : inter-3 and type TYPE_INTERSTITIAL::TYPE_XPROMOTE"),
        3);
    EXPECT_EQ(Count(kRequest), 3);
    EXPECT_EQ(promo->reloadCount(), 3);
    // Being shown also stops retries; closing does not reload it.
    promo->onInit("inter-3", 3, controller);
    promo->INTERNAL_DELEGATE_onShow(nullptr);
    promo->INTERNAL_DELEGATE_onHide(nullptr);
    promo->INTERNAL_DELEGATE_onFailed(nullptr);
    RunSeconds(6);
    EXPECT_EQ(Count(kRequest), 3);
}

TEST_F(InterstitialTest, ReloadTimersEndWithTheirController) {
    zvp::ClassRegistry::Register<StandInInterstitials>("iOS_Mopub_Interstitial");
    // Built directly and not through the handler, so the global holder has no share in it and the
    // test decides when it dies.
    auto controller = std::make_shared<StandInInterstitials>();
    ASSERT_EQ(controller->onInit(), RESULT_SUCCESS);
    controller->slot(0)->INTERNAL_DELEGATE_onFailed(nullptr);
    controller->slot(1)->INTERNAL_DELEGATE_onHide(nullptr);
    controller->onDestroy(); // the slots are stopped and their reloads dropped
    auto held = controller->slot(0);
    EXPECT_EQ(held, nullptr);

    auto second = std::make_shared<StandInInterstitials>();
    ASSERT_EQ(second->onInit(), RESULT_SUCCESS);
    // Holding a slot does not keep its controller alive: after the reset below, getParent returns
    // null.
    std::shared_ptr<Wyx_Interstitial> kept = second->slot(3); // outlives its controller
    kept->INTERNAL_DELEGATE_onFailed(nullptr);
    second->slot(0)->INTERNAL_DELEGATE_onFailed(nullptr); // freed with the controller
    second.reset();
    EXPECT_EQ(kept->getParent(), nullptr);

    events.clear();
    log.clear();
    // Six seconds cover both the one-second retry of slot 3 and the five-second reload of slot 0,
    // so a surviving timer would leave an event or a log line.
    RunSeconds(6);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.empty());
}

// The adapter wired to the interstitial hooks; destroying all ads through the framework ends
// the reloads its interstitials have queued.
TEST_F(InterstitialTest, DestroyingAllAdsThroughTheHooksEndsQueuedReloads) {
    zvp::ClassRegistry::Register<StandInInterstitials>("iOS_Mopub_Interstitial");
    auto controller = std::dynamic_pointer_cast<iOS_Interstitial>(IOS_getInterstitialHandler());
    // Each hook captures the shared pointer by value, so the controller lives at least as long as
    // the hooks do.
    __set_ios_callfunc_initInterstitial([controller] { return controller->onInit(); });
    __set_ios_callfunc_isInterstitialAvailable([controller](int type) { return controller->isAvailable(type); });
    __set_ios_callfunc_loadAllInterstitial([controller] { return controller->onLoadAll(); });
    __set_ios_callfunc_isInterstitialDisplay([controller] { return controller->isDisplay(); });
    __set_ios_callfunc_detroyInterstitial([controller] { controller->onDestroy(); });

    EXPECT_EQ(IOS_loadAllInterstitial(), RESULT_NOT_POSSIBLE); // not yet initialised
    EXPECT_EQ(INTERNAL_IOS_initInterstitial(), RESULT_SUCCESS);
    EXPECT_EQ(IOS_loadAllInterstitial(), RESULT_SUCCESS);
    controller->slot(0)->INTERNAL_DELEGATE_onLoaded(nullptr);
    EXPECT_EQ(IOS_isInterstitialLoaded(0), RESULT_SUCCESS);
    EXPECT_EQ(IOS_isInterstitialLoaded(2), RESULT_NOT_POSSIBLE);
    controller->slot(0)->INTERNAL_DELEGATE_onShow(nullptr);
    EXPECT_TRUE(IOS_isInterstitialDisplay());
    controller->slot(0)->INTERNAL_DELEGATE_onHide(nullptr); // reload queued for 5 s later
    // Slot 1 queues a reload by the failure path, next to slot 0's from closing, so both kinds are
    // pending when everything is destroyed.
    controller->slot(1)->INTERNAL_DELEGATE_onFailed(nullptr);

    // Set by hand because only the interstitials were initialised here; the check below can then
    // see the flag go from true to false.
    INTERNAL_WYX_setInitAds(true);
    INTERNAL_WYX_destroyAllAds();
    EXPECT_FALSE(controller->isInited());
    EXPECT_FALSE(INTERNAL_WYX_isInitAds());
    events.clear();
    log.clear();
    RunSeconds(6);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.empty());
}

} // namespace
