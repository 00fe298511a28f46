// The three timed event queues, the GL-native drain at the game's frame boundary, the update
// tick and the general per-frame pump.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/Exports.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using WyxExtension::App;

constexpr float kFrame = static_cast<float>(zvp::HostClock::kFrameSeconds);

class EventQueueTest : public zvtest::FrameworkTest {
protected:
    // A body that records its id when it runs.
    App::EventFunc Record(int id) {
        return [this, id](void*, void*) { ran.push_back(id); };
    }
    // One game frame on the fixed-step clock, ending with the framework's sync call.
    void Frame() {
        zvp::HostClock::BeginFrame();
        zvp::MainQueue::Drain();
        __c_wyx_ios_sync_gl_thread(kFrame);
    }
    std::vector<int> ran;
};

TEST_F(EventQueueTest, GLNativeEventsRunOnePerSyncCall) {
    __c_wyx_ios_sync_gl_thread(kFrame); // the game's frames have begun
    App::addEventGLNative(Record(1), nullptr, nullptr, 0);
    App::addEventGLNative(Record(2), nullptr, nullptr, 0);
    EXPECT_EQ(zvp::MainQueue::PendingCount(), 0u); // no posted drains once the game drives it
    __c_wyx_ios_sync_gl_thread(0);                 // a zero step still runs a due head
    EXPECT_EQ(ran, std::vector<int>{1});
    Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(App::__wyx_number_event_gl_native, 0);
}

TEST_F(EventQueueTest, GLNativeDelayCountsDownInFrames) {
    __c_wyx_ios_sync_gl_thread(kFrame);
    App::addEventGLNative(Record(1), nullptr, nullptr, 0.04f);
    Frame();
    Frame();
    EXPECT_TRUE(ran.empty());
    Frame();
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(EventQueueTest, DelaysOfASequentialQueueAreMeasuredOneAfterAnother) {
    __c_wyx_ios_sync_gl_thread(kFrame);
    App::addEventGLNative(Record(1), nullptr, nullptr, 0.02f); // 2 frames
    App::addEventGLNative(Record(2), nullptr, nullptr, 0.02f); // 2 more after the first ran
    std::vector<int> frameOfRun;
    for (int f = 1; f <= 5; ++f) {
        const size_t before = ran.size();
        Frame();
        if (ran.size() != before) frameOfRun.push_back(f);
    }
    EXPECT_EQ(frameOfRun, (std::vector<int>{2, 4}));
}

TEST_F(EventQueueTest, BeforeTheFirstSyncEachAddPostsOneDrainStepOfOneSecond) {
    App::addEventGLNative(Record(1), nullptr, nullptr, 0);
    App::addEventGLNative(Record(2), nullptr, nullptr, 0);
    App::addEventGLNative(Record(3), nullptr, nullptr, 0);
    App::addEventGLNative(Record(4), nullptr, nullptr, 2.5f);
    EXPECT_EQ(zvp::MainQueue::PendingCount(), 4u);
    zvp::MainQueue::Drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(App::__wyx_number_event_gl_native, 1);
    EXPECT_FLOAT_EQ(App::__wyx_ev_queue_gl_native[0].delay, 1.5f);
    // From the game's first sync call on, frames are the only drain steps.
    // 1.5 s is 90 frames (give or take the rounding of single-precision steps).
    for (int f = 0; f < 88; ++f) Frame();
    EXPECT_EQ(ran.size(), 3u);
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EventQueueTest, ARefusedGLNativeAddPostsNoDrainStep) {
    for (int i = 0; i < 101; ++i) App::addEventGLNative(Record(i), nullptr, nullptr, 5);
    EXPECT_EQ(App::__wyx_number_event_gl_native, 100);
    EXPECT_EQ(zvp::MainQueue::PendingCount(), 100u);
}

TEST_F(EventQueueTest, EveryQueueHoldsAHundredEvents) {
    using AddFn = void (*)(const App::EventFunc&, void*, void*, float);
    struct Case {
        const char* name;
        AddFn add;
        int* count;
        void (*runOne)();
    };
    const Case cases[] = {
        {"general", &App::addEvent, &App::__wyx_number_event, [] { App::INTERNAL_WYX_updateEvent(0); }},
        {"sequential", &App::addEventSEQ, &App::__wyx_number_event_seq, [] { App::INTERNAL_WYX_updateEvent(0); }},
        {"GL-native", &App::addEventGLNative, &App::__wyx_number_event_gl_native,
         [] { __c_wyx_ios_sync_gl_thread(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::ResetFramework();
        __c_wyx_ios_sync_gl_thread(0);
        int runs = 0;
        // The first event waits for the moment the test lets it run; the others are far off.
        c.add([&](void*, void*) { ++runs; }, nullptr, nullptr, 0);
        for (int i = 1; i < 100; ++i) c.add([&](void*, void*) { ++runs; }, nullptr, nullptr, 1000);
        EXPECT_EQ(*c.count, 100);
        c.add([&](void*, void*) { runs += 1000; }, nullptr, nullptr, 0); // the 101st
        EXPECT_EQ(*c.count, 100);
        c.runOne();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(*c.count, 99);
        c.add([&](void*, void*) {}, nullptr, nullptr, 1000);
        EXPECT_EQ(*c.count, 100);
    }
}

TEST_F(EventQueueTest, GeneralEventsCountDownTogetherAndSeeEventsAddedDuringTheWalk) {
    int marker = 7;
    void* seenFirst = nullptr;
    App::addEvent(
        [&](void* first, void*) {
            seenFirst = first;
            ran.push_back(1);
            App::addEvent(Record(3), nullptr, nullptr, 0); // runs in this same tick
        },
        &marker, nullptr, 0.5f);
    App::addEvent(Record(2), nullptr, nullptr, 0.5f);
    App::addEvent(Record(4), nullptr, nullptr, 1.0f);
    App::INTERNAL_WYX_updateEvent(0.25f);
    EXPECT_TRUE(ran.empty());
    App::INTERNAL_WYX_updateEvent(0.25f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seenFirst, &marker);
    ASSERT_EQ(App::__wyx_number_event, 1);
    EXPECT_FLOAT_EQ(App::__wyx_ev_queue[0].delay, 0.5f);
    App::INTERNAL_WYX_updateEvent(0.5f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(App::__wyx_number_event, 0);
}

TEST_F(EventQueueTest, SequentialEventsRunAtTheSecondThirdAndFourthTick) {
    App::addEventSEQ(Record(1), nullptr, nullptr, 1.0f);
    App::addEventSEQ(Record(2), nullptr, nullptr, 0);
    App::addEventSEQ(Record(3), nullptr, nullptr, 0);
    std::vector<int> tickOfRun;
    for (int tick = 1; tick <= 5; ++tick) {
        const size_t before = ran.size();
        App::INTERNAL_WYX_updateEvent(0.5f);
        if (ran.size() != before) tickOfRun.push_back(tick);
    }
    EXPECT_EQ(tickOfRun, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(EventQueueTest, UpdateTickTakesDownASnapshotLeftOverARunningGame) {
    WyxExtension::INTERNAL_WYX_visibleGLBackground(true);
    App::__wyx_g_have_pause_update = false;
    App::INTERNAL_WYX_updateEvent(kFrame);
    EXPECT_FALSE(WyxExtension::INTERNAL_WYX_isVisibleGLBackground());
}

TEST_F(EventQueueTest, WyxUpdateStartsTheSplashFirstThenRunsQueuesAndRegisteredUpdates) {
    std::vector<float> steps;
    WyxExtension::registerUpdate([&](float t) { steps.push_back(t); });
    App::addEvent(Record(1), nullptr, nullptr, 0);

    WyxExtension::WyxUpdate(kFrame); // the first call starts the splash and ends there
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(App::isGamePause());

    zvp::MainQueue::Drain(); // the splash has no video here and ends on the next turn
    EXPECT_FALSE(App::isGamePause());
    EXPECT_TRUE(App::isGameDraw());

    bool runtimeTicked = false;
    netlib::NetworkMgr::getInstance()->getScheduler()->performFunctionInMainThread([&] { runtimeTicked = true; });
    WyxExtension::WyxUpdate(kFrame);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(steps, std::vector<float>{kFrame});
    EXPECT_TRUE(runtimeTicked); // the runtime library's main-thread queue ran in the tick
    EXPECT_FALSE(App::playKavoLogo());
}

TEST_F(EventQueueTest, SplashPausesOnceAndResumesOnceUnderTheIntroReason) {
    std::vector<std::pair<bool, bool>> asked; // (active, changed)
    App::setActiveGameFunc([&](bool active, App::REASON_PAUSE reason, unsigned, bool changed) {
        EXPECT_EQ(reason, App::PAUSE_INTRO_VIDEO);
        asked.emplace_back(active, changed);
        return changed ? App::DECIDE_APPLY : App::DECIDE_IGNORE;
    });
    EXPECT_TRUE(App::playKavoLogo());
    EXPECT_FALSE(App::playKavoLogo());
    zvp::MainQueue::Drain();
    EXPECT_EQ(asked, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));
    EXPECT_TRUE(Logged("WyxExtension LOG : Play Kavo Logo \n"));
}

TEST_F(EventQueueTest, ASplashTurnedOffBeforehandNeverStarts) {
    App::setNeedPlayKavoLogo(false);
    EXPECT_FALSE(App::playKavoLogo());
    EXPECT_FALSE(App::isGamePause());
    App::setNeedPlayKavoLogo(true);
    EXPECT_TRUE(App::playKavoLogo());
    zvp::MainQueue::Drain();
    EXPECT_FALSE(App::isGamePause());
}

TEST_F(EventQueueTest, SnapshotRequestsApplyAtTheFrameBoundaryOnly) {
    auto root = std::make_shared<zvp::View>(zvp::Rect(0, 0, 100, 50));
    WyxExtension::INTERNAL_IOS_setUpGLBackground(root);
    auto img = WyxExtension::__wyx_ios_gl_img;
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->IsHidden());
    EXPECT_EQ(root->Subviews().back(), img);
    __c_wyx_ios_sync_gl_thread(kFrame);

    App::activeGame(false, App::PAUSE_GAME_SERVICE);
    EXPECT_TRUE(img->IsHidden()); // not before the frame boundary
    Frame();
    EXPECT_FALSE(img->IsHidden());

    // A resume and a pause within one frame: only the last request is applied.
    App::activeGame(true, App::PAUSE_GAME_SERVICE);
    App::activeGame(false, App::PAUSE_GAME_SERVICE);
    Frame();
    Frame();
    EXPECT_FALSE(img->IsHidden());

    App::activeGame(true, App::PAUSE_GAME_SERVICE);
    Frame();
    EXPECT_TRUE(img->IsHidden());

    // Moving to the GL view carries the image view along.
    auto glView = std::make_shared<zvp::View>(zvp::Rect(0, 0, 100, 50));
    WyxExtension::INTERNAL_IOS_changeGLBackground(glView);
    EXPECT_EQ(img->Superview(), glView);
    WyxExtension::INTERNAL_IOS_setUpGLBackground(root); // once only
    EXPECT_EQ(WyxExtension::__wyx_ios_gl_img, img);
}

} // namespace
