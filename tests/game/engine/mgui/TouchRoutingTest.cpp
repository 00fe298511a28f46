// Scripted touches from the platform handler through the queue to the widgets: targets,
// owners, masks, enter and leave, capture, and the queue itself.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MWidget.h"
#include "tests/game/engine/mgui/MGuiTestUtil.h"

using namespace Quelm::MGui;
using zvtest::MakeWidget;
using zvtest::Record;

namespace {

struct Touch {
    float x, y; // design units; posted scaled to screen pixels
    int id;
};

// A GUI as the game sets it up: the design space is 1024 by 768 on a screen twice as
// large, and touches are queued until the frame dispatches them.
class TouchRouting : public ::testing::Test {
protected:
    void SetUp() override {
        handler = new MMsgHandler_IOS(&manager);
        handler->SetQueueMode(1);
        manager.SetMsgHandler(handler);
        manager.SetGeometry(0, 0, 1024, 768);
        manager.SetScale(MVec2F(2.0f, 2.0f));
        manager.SetName("manager");
        panel = MakeWidget(&manager, "panel", 0, 0, 512, 768);
        a = MakeWidget(panel, "a", 100, 100, 100, 100);
        b = MakeWidget(panel, "b", 300, 100, 100, 100);
        other = MakeWidget(&manager, "other", 600, 100, 100, 100); // under another parent
        for (MWidget* w : {a, b, other}) {
            Record(w, {"TouchBegin", "TouchMove", "TouchEnd", "TouchEnter", "TouchLeave"}, &log);
        }
        zvtest::Frame(manager); // hit bounds come from a render
    }

    void Post(int phase, std::initializer_list<Touch> touches) {
        std::vector<float> positions;
        std::vector<int> ids;
        for (const Touch& t : touches) {
            positions.push_back(t.x * 2.0f);
            positions.push_back(t.y * 2.0f);
            ids.push_back(t.id);
        }
        handler->PostTouchMsg(phase, static_cast<int>(ids.size()), positions.data(), ids.data());
    }

    MManager_Private* Targets() { return manager.GetPrivate(); }

    MManager manager;
    MMsgHandler_IOS* handler = nullptr;
    MWidget* panel = nullptr;
    MWidget* a = nullptr;
    MWidget* b = nullptr;
    MWidget* other = nullptr;
    std::vector<std::string> log;
};

TEST_F(TouchRouting, TwoFingersOnOneWidget) {
    a->SetTouchIdEnabled(1, true);
    MTouchEvent seen(0);
    a->Connect("TouchBegin", nullptr, [&seen](MTouchEvent* e) { seen = *e; });
    Post(0, {{120, 130, 1}, {150, 160, 0}});
    EXPECT_TRUE(log.empty()); // queued, not yet delivered
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin"}));
    ASSERT_EQ(seen.GetTouchPoints().size(), 2u);
    EXPECT_EQ(seen.GetTouchPoints()[0].touchId, 1);
    EXPECT_EQ(seen.GetTouchPoints()[1].touchId, 0);
    EXPECT_EQ(seen.GetTouchPoints()[1], (MVec2F{150, 160}));
    // The first finger to land owns the widget; the event's position is its point.
    EXPECT_EQ(a->GetTouchOwner(), 1);
    EXPECT_EQ(seen.GetPosition(), (MVec2F{120, 130}));
    EXPECT_EQ(seen.GetButton(), 1);
    EXPECT_EQ(seen.GetButtons(), 1);
    EXPECT_EQ(seen.GetReceiver(), a);
}

TEST_F(TouchRouting, AFingerOutsideTheMaskTargetsButIsNotHeard) {
    MTouchEvent seen(0);
    a->Connect("TouchMove", nullptr, [&seen](MTouchEvent* e) { seen = *e; });
    Post(0, {{120, 120, 0}});
    Post(0, {{150, 150, 1}}); // second finger on the same widget; mask holds only id 0
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin"}));
    EXPECT_EQ(Targets()->GetTouchTarget(false, 1), a);
    EXPECT_EQ(a->GetTouchOwner(), 0);

    // Both move in one message: only the owner's point is carried.
    log.clear();
    Post(1, {{125, 125, 0}, {155, 155, 1}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchMove"}));
    ASSERT_EQ(seen.GetTouchPoints().size(), 1u);
    EXPECT_EQ(seen.GetTouchPoints()[0].touchId, 0);

    // A widget owned by a finger outside its mask hears nothing at all.
    log.clear();
    Post(0, {{320, 120, 3}});
    manager.DispatchMessages();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->GetTouchOwner(), 3);
}

TEST_F(TouchRouting, SlidingToASiblingLeavesAndEnters) {
    Post(0, {{150, 150, 0}});
    Post(1, {{350, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "a.TouchLeave", "b.TouchEnter", "b.TouchMove"}));
    EXPECT_EQ(a->GetTouchOwner(), -1);
    EXPECT_EQ(b->GetTouchOwner(), 0);
    EXPECT_EQ(Targets()->GetTouchTarget(false, 0), b);
}

TEST_F(TouchRouting, CaptureGivesTheFingerOnlyToSiblings) {
    a->SetTouchCapture(true);
    Post(0, {{150, 150, 0}});
    Post(1, {{650, 150, 0}}); // over a widget under another parent: stays with a
    Post(1, {{350, 150, 0}}); // over a sibling: moves
    manager.DispatchMessages();
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.TouchBegin", "a.TouchMove", "a.TouchLeave", "b.TouchEnter", "b.TouchMove"}));

    // Without capture the widget under another parent takes it.
    log.clear();
    Post(1, {{650, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"b.TouchLeave", "other.TouchEnter", "other.TouchMove"}));
}

TEST_F(TouchRouting, AFingerOffEveryWidgetStaysWithItsWidget) {
    panel->SetTouchable(false);
    manager.SetTouchable(false);
    Post(0, {{150, 150, 0}});
    Post(1, {{900, 700, 0}});
    Post(2, {{900, 700, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "a.TouchMove", "a.TouchEnd"}));
    // A touch that lands on nothing and has no target is dropped.
    log.clear();
    Post(0, {{900, 700, 2}});
    manager.DispatchMessages();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Targets()->GetTouchTarget(false, 2), nullptr);
}

TEST_F(TouchRouting, EndReleasesTheTargetBeforeTheEvent) {
    int targetDuringEnd = 99;
    a->Connect("TouchEnd", nullptr,
               [&] { targetDuringEnd = Targets()->GetTouchTarget(false, 0) == nullptr ? a->GetTouchOwner() : 42; });
    Post(0, {{150, 150, 0}});
    Post(2, {{150, 150, 0}});
    Post(0, {{350, 150, 0}}); // the same id again starts from no target: no enter event
    manager.DispatchMessages();
    EXPECT_EQ(targetDuringEnd, -1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "a.TouchEnd", "b.TouchBegin"}));
}

TEST_F(TouchRouting, ATargetThatLeftTheTreeIsForgotten) {
    Post(0, {{150, 150, 0}});
    manager.DispatchMessages();
    delete a; // gone while the finger is down
    a = nullptr;
    zvtest::Frame(manager);
    log.clear();
    Post(1, {{350, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"b.TouchMove"})); // no leave to the dead widget
}

TEST_F(TouchRouting, AWidgetDeletedByAnEarlierDeliveryIsSkipped) {
    // Two fingers lift in one message; the first widget's handler deletes the second.
    b->SetTouchIdEnabled(1, true);
    Post(0, {{150, 150, 0}, {350, 150, 1}});
    a->Connect("TouchEnd", nullptr, [this] {
        delete b;
        b = nullptr;
    });
    Post(2, {{150, 150, 0}, {350, 150, 1}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "b.TouchBegin", "a.TouchEnd"}));
    // The dead widget's entry is forgotten without being read.
    EXPECT_EQ(Targets()->GetTouchTarget(true, 1), nullptr);
}

TEST_F(TouchRouting, ALeaveHandlerThatDeletesTheNextTarget) {
    // The finger slides from a to b, and a's leave handler deletes b: the touch ends up
    // with no target and nothing reads the deleted widget.
    a->Connect("TouchLeave", nullptr, [this] {
        delete b;
        b = nullptr;
    });
    Post(0, {{150, 150, 0}});
    Post(1, {{350, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "a.TouchLeave"}));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Targets()->GetTouchTarget(true, 0), nullptr);
    EXPECT_EQ(a->GetTouchOwner(), -1);
    // The next move finds what is under the finger now (the panel) as for a new touch.
    Post(1, {{360, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(Targets()->GetTouchTarget(true, 0), panel);
}

TEST_F(TouchRouting, PositionsAreConvertedToTheDesignSpace) {
    manager.Offset() = MVec2F(100.0f, 40.0f);
    MVec2F at;
    b->Connect("TouchBegin", nullptr, [&at](MTouchEvent* e) { at = e->GetPosition(); });
    const float screen[2] = {100.0f + 2.0f * 310.0f, 40.0f + 2.0f * 120.0f};
    const int id = 0;
    handler->PostTouchMsg(0, 1, screen, &id);
    manager.DispatchMessages();
    EXPECT_EQ(at, (MVec2F{310, 120}));
}

TEST_F(TouchRouting, BadPostsQueueNothing) {
    const float p[2] = {300, 300};
    const int id = 0;
    for (int phase : {3, -1, 200, 0x7FFFFFFF}) handler->PostTouchMsg(phase, 1, p, &id);
    handler->PostTouchMsg(0, 1, nullptr, &id);
    handler->PostTouchMsg(0, 1, p, nullptr);
    handler->PostTouchMsg(0, -1, p, &id);
    EXPECT_EQ(handler->GetQueuedCount(), 0u);
    manager.DispatchMessages();
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchRouting, TouchIdsWithoutASlotAreRefused) {
    // Ids beyond the sixteen-entry target table are dropped; the good touch of the same
    // post still arrives.
    a->SetTouchIdEnabled(16, true); // the mask wraps at 32 bits, the table does not
    Post(0, {{150, 150, 16}, {150, 150, -1}, {150, 150, 1000}, {350, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"b.TouchBegin"}));
    EXPECT_EQ(Targets()->GetTouchTarget(true, 16), nullptr);
    EXPECT_EQ(Targets()->GetTouchTarget(true, -1), nullptr);
    Targets()->SetTouchTarget(a, 16);
    Targets()->ReleaseTouch(-5);
    EXPECT_EQ(a->GetTouchOwner(), -1);

    // The common routing refuses them too when called directly.
    const MVec2F points[1] = {{150, 150}};
    const int ids[1] = {99};
    handler->DispatchTouch(MEVENT_TOUCH_BEGIN, 1, points, ids);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TouchRouting, ImmediateModeRoutesInsideThePost) {
    handler->SetQueueMode(0);
    Post(0, {{150, 150, 0}});
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin"}));
    EXPECT_EQ(handler->GetQueuedCount(), 0u);
}

TEST_F(TouchRouting, QueueIsTakenWholeAndCanBeCleared) {
    Post(0, {{150, 150, 0}});
    Post(2, {{150, 150, 0}});
    EXPECT_EQ(handler->GetQueuedCount(), 2u);
    handler->ClearMsgCache();
    EXPECT_EQ(handler->GetQueuedCount(), 0u);
    manager.DispatchMessages();
    EXPECT_TRUE(log.empty());

    // A handler that posts during the dispatch (as the pad's emulated taps do) gets its
    // message delivered at the next dispatch, and nothing deadlocks.
    a->Connect("TouchBegin", nullptr, [this] { Post(2, {{150, 150, 0}}); });
    Post(0, {{150, 150, 0}});
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin"}));
    EXPECT_EQ(handler->GetQueuedCount(), 1u);
    manager.DispatchMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a.TouchBegin", "a.TouchEnd"}));
}

TEST_F(TouchRouting, PostsFromAnotherThreadAreNeitherLostNorTorn) {
    // The queue's lock is what this checks: a producer thread posting while the frame
    // drains. Every post is a begin/end pair on widget a; each pair must arrive whole.
    int begins = 0, ends = 0;
    a->Connect("TouchBegin", nullptr, [&begins] { ++begins; });
    a->Connect("TouchEnd", nullptr, [&ends] { ++ends; });
    constexpr int kPairs = 500;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        const float p[2] = {300, 300};
        const int id = 0;
        for (int i = 0; i < kPairs; ++i) {
            handler->PostTouchMsg(0, 1, p, &id);
            handler->PostTouchMsg(2, 1, p, &id);
        }
        done = true;
    });
    while (!done) manager.DispatchMessages();
    producer.join();
    manager.DispatchMessages();
    EXPECT_EQ(begins, kPairs);
    EXPECT_EQ(ends, kPairs);
}

TEST(TouchManagerTest, PostedEventsArriveAfterTheUpdate) {
    MManager manager;
    auto* w = MakeWidget(&manager, "w", 0, 0, 10, 10);
    std::vector<std::string> log;
    Record(w, {"OnUpdate", "Paint"}, &log);
    manager.PostEvent(w, new MEvent(MEVENT_PAINT));
    manager.PostEvent(nullptr, new MEvent(MEVENT_PAINT)); // no receiver: dropped
    manager.PostEvent(w, nullptr);
    EXPECT_EQ(manager.GetPrivate()->GetPostedCount(), 1u);
    // An event posted while the posted ones are delivered waits for the next update.
    w->Connect("Paint", nullptr, [&manager, w, &log] {
        if (log.size() < 5) manager.PostEvent(w, new MEvent(MEVENT_PAINT));
    });
    manager.Update(0.017f);
    EXPECT_EQ(log, (std::vector<std::string>{"w.OnUpdate", "w.Paint"}));
    manager.Update(0.017f);
    EXPECT_EQ(log, (std::vector<std::string>{"w.OnUpdate", "w.Paint", "w.OnUpdate", "w.Paint"}));
    // One more waits in the list; the manager's destructor frees it (checked under ASan).
    EXPECT_EQ(manager.GetPrivate()->GetPostedCount(), 1u);
}

TEST(TouchManagerTest, PostedEventsForWidgetsGoneBeforeDeliveryAreDropped) {
    MManager manager;
    auto* dying = MakeWidget(&manager, "dying", 0, 0, 10, 10);
    auto* deleted = MakeWidget(&manager, "deleted", 0, 0, 10, 10);
    auto* survivor = MakeWidget(&manager, "survivor", 0, 0, 10, 10);
    std::vector<std::string> log;
    Record(survivor, {"Paint"}, &log);
    // One receiver is marked dead and so deleted by the very update that precedes the
    // delivery; another is deleted outright before the update. Neither may be read.
    manager.PostEvent(dying, new MEvent(MEVENT_PAINT));
    manager.PostEvent(deleted, new MEvent(MEVENT_PAINT));
    manager.PostEvent(survivor, new MEvent(MEVENT_PAINT));
    dying->SetAlive(false);
    delete deleted;
    manager.Update(0.017f);
    EXPECT_EQ(log, (std::vector<std::string>{"survivor.Paint"}));
    EXPECT_EQ(manager.GetChildren().size(), 1u);
    EXPECT_EQ(manager.GetPrivate()->GetPostedCount(), 0u);

    // A widget outside the manager's tree is not one of its receivers either.
    MWidget stranger;
    std::vector<std::string> strangerLog;
    Record(&stranger, {"Paint"}, &strangerLog);
    manager.PostEvent(&stranger, new MEvent(MEVENT_PAINT));
    manager.Update(0.017f);
    EXPECT_TRUE(strangerLog.empty());
}

} // namespace
