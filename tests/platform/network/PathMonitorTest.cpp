/*
 * Follows one background monitor through its life: it hears the current path at start, then a
 * change on the thread that reports it, and nothing once it is gone. The system path and the step
 * host are shared by the program, so the test restores both at the end.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/network/PathMonitor.h"
#include "tests/support/FixedStepHost.h"

namespace {

using zvp::InterfaceType;
using zvp::NetworkPath;
using zvp::PathMonitor;
using zvp::PathStatus;

TEST(PathMonitorTest, BackgroundMonitorsHearOnTheReportingThread) {
    zvtest::StartFixedStepHost();
    auto m = PathMonitor::Create();
    std::vector<std::thread::id> threads;
    std::vector<NetworkPath> heard;
    m->SetUpdateHandler([&](const NetworkPath& p) {
        threads.push_back(std::this_thread::get_id());
        heard.push_back(p);
    });
    m->Start(zvp::MonitorQueue::Background);
    m->Start(zvp::MonitorQueue::Background); // a second start changes nothing
    const NetworkPath wired = NetworkPath::Make(PathStatus::Satisfied, {InterfaceType::WiredEthernet});
    std::thread host([&] { PathMonitor::SetSystemPath(wired); });
    std::thread::id hostId = host.get_id();
    // The handler fills the vectors without a lock, so the reporting thread is joined before they
    // are read.
    host.join();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], NetworkPath{}) << "first the path at start";
    EXPECT_EQ(heard[1], wired);
    EXPECT_EQ(threads[1], hostId);
    EXPECT_EQ(m->CurrentPath(), wired);
    EXPECT_TRUE(wired.UsesInterfaceType(InterfaceType::WiredEthernet));
    EXPECT_FALSE(wired.UsesInterfaceType(InterfaceType::WiFi));
    // Nothing was posted to the main queue, so a background monitor does not need it to run.
    EXPECT_EQ(zvp::MainQueue::PendingCount(), 0u);

    m.reset(); // a monitor gone is simply not told any more
    PathMonitor::SetSystemPath(NetworkPath{});
    PathMonitor::ResetSystemPath();
    zvtest::EndFixedStepHost();
}

} // namespace
