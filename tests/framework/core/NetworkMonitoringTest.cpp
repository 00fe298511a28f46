/*
 * Checks how changes of the network path become the numbers 0, 1 and 2 that a controller's
 * callback receives, and when they arrive. A test sets a simulated system path, NetworkCheck
 * queues a call for each registered controller, and the call runs when the test drains the main
 * queue. The path, the reachability status and the notification centre are shared by the whole
 * process, so the fixture begins offline and resets them afterwards. The last tests use a path
 * monitor and a reachability manager directly, under the same queueing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/core/NetworkCheck.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/network/PathMonitor.h"
#include "platform/network/Reachability.h"
#include "platform/uikit/NotificationCenter.h"
#include "tests/support/FixedStepHost.h"

namespace {

using zvp::InterfaceType;
using zvp::NetworkPath;
using zvp::PathMonitor;
using zvp::PathStatus;

NetworkPath Wifi() { return NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::WiFi}); }
NetworkPath Cellular() { return NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::Cellular}); }
NetworkPath Offline() { return NetworkPath::Make(PathStatus::Unsatisfied, {}); }

class NetworkMonitoringTest : public ::testing::Test {
protected:
    // The path is set offline before any test registers an observer, and the drain flushes
    // whatever that change queued, so it cannot show up among a test's own reports.
    void SetUp() override {
        zvtest::StartFixedStepHost();
        PathMonitor::SetSystemPath(Offline());
        zvp::MainQueue::Drain();
    }
    void TearDown() override {
        PathMonitor::ResetSystemPath();
        zvp::Reachability::ResetSystemStatus();
        // Observers added by a test capture its local variables by reference, so they must not
        // stay registered after it.
        zvp::NotificationCenter::Default().RemoveAllObservers();
        zvtest::EndFixedStepHost();
    }
    // A controller whose reports go into `out`.
    static std::shared_ptr<networkController> Controller(std::vector<int>& out) {
        auto c = std::make_shared<networkController>();
        // The callback keeps a reference to `out`, so the vector must outlive the controller. The
        // tests declare the vector first, which destroys it last.
        c->setCallBackWithFu([&out](int v) { out.push_back(v); });
        return c;
    }
};

TEST_F(NetworkMonitoringTest, ReportRuleMapsStatusAndFirstKnownInterface) {
    struct Case {
        const char* name;
        NetworkPath path;
        // The status is decided first: anything but Satisfied gives 0, even with WiFi listed. Then
        // WiFi gives 2 wherever it stands in the list, cellular gives 1 and the other kinds give
        // 2. Satisfied with no interface gives no report at all.
        std::vector<int> expected;
    } cases[] = {
        {"unsatisfied", Offline(), {0}},
        {"requires connection", NetworkPath::Make(PathStatus::RequiresConnection, {InterfaceType::WiFi}), {0}},
        {"wifi", Wifi(), {2}},
        {"cellular", Cellular(), {1}},
        {"wifi before cellular",
         NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::Cellular, InterfaceType::WiFi}),
         {2}},
        {"loopback", NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::Loopback}), {2}},
        {"wired", NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::WiredEthernet}), {2}},
        {"other", NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::Other}), {2}},
        {"satisfied without interface", NetworkPath::Make(PathStatus::Satisfied, {}), {}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        auto ctl = Controller(got);
        // Calls the rule directly, without registration or queue, so the report is there as soon
        // as the call returns.
        ctl->networkStatusDidChange(c.path.status, c.path);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // No callback: nothing happens.
    networkController bare;
    bare.networkStatusDidChange(PathStatus::Satisfied, Wifi());
}

TEST_F(NetworkMonitoringTest, PathChangesReachObserversOnTheMainQueueOnly) {
    std::vector<int> got;
    auto ctl = Controller(got);
    ctl->onBegin();
    PathMonitor::SetSystemPath(Wifi());
    EXPECT_TRUE(got.empty()) << "observer calls wait for the main queue";
    zvp::MainQueue::Drain();
    PathMonitor::SetSystemPath(Cellular());
    zvp::MainQueue::Drain();
    PathMonitor::SetSystemPath(Offline());
    zvp::MainQueue::Drain();
    // WiFi, cellular and offline, in the order they were set. Draining after each change delivers
    // one report at a time.
    EXPECT_EQ(got, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(NetworkCheck::sharedInstance()->currentPathStatus(), PathStatus::Unsatisfied);
    ctl->onEnd();
}

TEST_F(NetworkMonitoringTest, ObserversComeAndGoAndVanishedOnesArePruned) {
    std::vector<int> a, b, c;
    auto ca = Controller(a), cb = Controller(b), cc = Controller(c);
    EXPECT_EQ(ca->networkCheck, NetworkCheck::sharedInstance());
    // The NetworkCheck is shared and may already hold observers, so the counts below are relative
    // to this one.
    const size_t before = NetworkCheck::sharedInstance()->observationCount();
    ca->onBegin();
    ca->onBegin(); // twice registers once
    cb->onBegin();
    cc->onBegin();
    EXPECT_EQ(NetworkCheck::sharedInstance()->observationCount(), before + 3);

    PathMonitor::SetSystemPath(Wifi());
    zvp::MainQueue::Drain();
    EXPECT_EQ(a, std::vector<int>{2});
    EXPECT_EQ(b, std::vector<int>{2});

    cb->onEnd();
    cc.reset(); // released without onEnd
    // onEnd removes its record at once, while the released controller leaves its record behind:
    // three less one is two.
    EXPECT_EQ(NetworkCheck::sharedInstance()->observationCount(), before + 2);
    PathMonitor::SetSystemPath(Cellular());
    // The stale record goes while the new path is being handed out, before the queue is drained.
    // Only `ca` is left of the three.
    EXPECT_EQ(NetworkCheck::sharedInstance()->observationCount(), before + 1) << "the vanished record goes";
    zvp::MainQueue::Drain();
    EXPECT_EQ(a, (std::vector<int>{2, 1}));
    EXPECT_EQ(b, std::vector<int>{2});
    EXPECT_EQ(c, std::vector<int>{2});
    ca->onEnd();
}

TEST_F(NetworkMonitoringTest, AnObserverReleasedBeforeItsCallRunsGetsNothing) {
    std::vector<int> got;
    auto ctl = Controller(got);
    ctl->onBegin();
    PathMonitor::SetSystemPath(Wifi());
    // The call is already queued when the controller goes. It must neither keep the controller
    // alive nor reach it afterwards.
    ctl.reset();
    zvp::MainQueue::Drain();
    EXPECT_TRUE(got.empty());
}

TEST_F(NetworkMonitoringTest, PathUpdatesFromTheSystemThreadRaceSafelyWithObserverChanges) {
    std::vector<int> kept;
    auto steady = Controller(kept);
    steady->onBegin();
    std::thread system([] {
        // WiFi and cellular alternate, starting with cellular after the fixture's offline path, so
        // each of the 2000 settings is a real change.
        for (int i = 0; i < 2000; ++i) PathMonitor::SetSystemPath(i % 2 ? Wifi() : Cellular());
    });
    for (int i = 0; i < 2000; ++i) {
        // Declared before `passing`, so the controller is destroyed first. Calls still queued for
        // it then find nobody and cannot write into a dead vector.
        std::vector<int> sink;
        auto passing = Controller(sink);
        passing->onBegin();
        // Every third controller, from i = 0, skips onEnd, so both ways of leaving run against the
        // other thread: explicit removal and pruning.
        if (i % 3) passing->onEnd(); // the others vanish without onEnd
    }
    // All changes must be queued before the drain, otherwise the count of 2000 could fall short.
    system.join();
    zvp::MainQueue::Drain();
    EXPECT_EQ(kept.size(), 2000u) << "one report per change for the observer that stayed";
    steady->onEnd();
}

TEST_F(NetworkMonitoringTest, CallbackCanBeReplacedAndPlainFunctionsServe) {
    // Static, so the lambda below can use it without a capture and so convert to a plain function
    // pointer. It is cleared first in case the test runs more than once in a process.
    static std::vector<int> plain;
    plain.clear();
    std::vector<int> block;
    auto ctl = Controller(block);
    ctl->setCallBack([](int v) { plain.push_back(v); });
    ctl->networkStatusDidChange(PathStatus::Satisfied, Cellular());
    // There is one callback slot: the plain function has replaced the block, and nullptr then
    // empties it.
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(plain, std::vector<int>{1});
    ctl->setCallBack(nullptr);
    ctl->networkStatusDidChange(PathStatus::Satisfied, Cellular());
    EXPECT_EQ(plain, std::vector<int>{1});
}

TEST_F(NetworkMonitoringTest, MonitorOnTheMainQueueHearsTheCurrentPathThenChangesUntilCancelled) {
    PathMonitor::SetSystemPath(Cellular());
    auto m = PathMonitor::Create();
    std::vector<NetworkPath> heard;
    m->SetUpdateHandler([&](const NetworkPath& p) { heard.push_back(p); });
    m->Start(zvp::MonitorQueue::Main);
    // Starting reports the current path without waiting for a change, but through the main queue,
    // so nothing is heard before the drain.
    EXPECT_TRUE(heard.empty());
    zvp::MainQueue::Drain();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], Cellular());
    PathMonitor::SetSystemPath(Wifi());
    // The WiFi update is already queued at this point. Cancelling before the drain is what drops
    // it.
    m->Cancel();
    zvp::MainQueue::Drain();
    EXPECT_EQ(heard.size(), 1u) << "a cancelled monitor's queued update is dropped";
    EXPECT_FALSE(m->IsStarted());
}

TEST_F(NetworkMonitoringTest, ReachabilityReportsStatusAndNotifiesOnlyWhileMonitoring) {
    auto manager = std::make_shared<ReachabilityManager>();
    EXPECT_EQ(manager->currentStatus(), 0);
    int posts = 0;
    zvp::NotificationCenter::Default().AddObserver(zvp::kReachabilityChangedNotification, nullptr,
                                                   zvp::DeliveryQueue::Posting,
                                                   [&](const zvp::Notification&) { ++posts; });
    zvp::Reachability::SetSystemStatus(zvp::ReachabilityStatus::ReachableViaWiFi);
    zvp::MainQueue::Drain();
    EXPECT_EQ(posts, 0);
    // The status follows the system without monitoring; only the notifications need
    // startMonitoring. WiFi is 1 and WWAN is 2 here, the reverse of the numbers the path
    // controllers report.
    EXPECT_EQ(manager->currentStatus(), 1);

    manager->startMonitoring();
    zvp::Reachability::SetSystemStatus(zvp::ReachabilityStatus::ReachableViaWWAN);
    EXPECT_EQ(posts, 0) << "delivered on the main queue";
    zvp::MainQueue::Drain();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(manager->currentStatus(), 2);

    manager->stopMonitoring();
    zvp::Reachability::SetSystemStatus(zvp::ReachabilityStatus::NotReachable);
    zvp::MainQueue::Drain();
    EXPECT_EQ(posts, 1);

    // Going away stops the notifier: a change queued for it finds nobody.
    manager->startMonitoring();
    zvp::Reachability::SetSystemStatus(zvp::ReachabilityStatus::ReachableViaWiFi);
    manager.reset();
    zvp::MainQueue::Drain();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ReachabilityManager::sharedManager(), ReachabilityManager::sharedManager());
}

} // namespace
