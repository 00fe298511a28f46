// Protocol classes of the URL-loading layer: the registry, a taken request that never reaches
// the network and ends by its requester's time-out on the scheduler's clock or by cancelling,
// and requests no class takes going out as before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/UrlLoading.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using netlib::network::UrlProtocol;
using netlib::network::UrlProtocolClass;
using netlib::network::UrlRequest;
using netlib::network::UrlTransfer;

using Recording = nettest::RecordingListener;

// What the instances of a test class saw.
struct Seen {
    std::vector<std::string> created; // canonical URLs
    // Totals over all instances that share this object. The counts outlive the instances, so a
    // stop made while a transfer is destroyed can still be checked.
    int starts = 0;
    int stops = 0;
};

// Only counts the calls and never reports a response, data or an end. A request it takes therefore
// stays open until it times out, is cancelled or is destroyed.
class CountingProtocol : public UrlProtocol {
public:
    explicit CountingProtocol(Seen* seen) : _seen(seen) {}
    void startLoading() override { ++_seen->starts; }
    void stopLoading() override { ++_seen->stops; }

private:
    // Not owned; it must outlive each instance, since stopLoading writes through it.
    Seen* _seen;
};

// Takes every request whose URL contains the word; its canonical form drops a "#fragment".
UrlProtocolClass takingClass(const std::string& name, const std::string& word, Seen* seen)
{
    UrlProtocolClass c;
    c.name = name;
    // The word is captured by value because the registered class is used long after this function
    // has returned.
    c.canInitWithRequest = [word](const UrlRequest& r) { return r.url.find(word) != std::string::npos; };
    c.canonicalRequestForRequest = [](const UrlRequest& r) {
        UrlRequest canonical = r;
        // Without a '#' find returns npos, and substr then keeps the whole URL.
        canonical.url = r.url.substr(0, r.url.find('#'));
        return canonical;
    };
    // Records the URL it is handed, which lets a test check that the canonical form, and not the
    // original request, reaches the factory. The captured pointer must stay valid as long as the
    // class can create instances.
    c.create = [seen](const UrlRequest& r) -> std::unique_ptr<UrlProtocol> {
        seen->created.push_back(r.url);
        return std::make_unique<CountingProtocol>(seen);
    };
    return c;
}

// The scheduler's clock moved on in frames of 1/60 s.
void advance(double seconds)
{
    // Adding 0.5 rounds to the nearest whole frame: 4.9 s gives 294 frames. No real time has to
    // pass, so a time-out of 60 s can be tested quickly.
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
        netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
    }
}

class UrlProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "download_peer.py")); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }
    // The registry outlives a test, but the registered functions point to a Seen local to that
    // test. A class left behind could take a later test's request and write through a dangling
    // pointer.
    void TearDown() override
    {
        for (const auto& name : netlib::network::registeredUrlProtocolClasses()) {
            netlib::network::unregisterUrlProtocolClass(name);
        }
    }
    // A timeout of 0 leaves the choice to the default, which the tests below expect to be 60 s.
    static UrlRequest request(const std::string& path, unsigned timeout = 0)
    {
        UrlRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(peer->port()) + path;
        r.timeoutSeconds = timeout;
        return r;
    }

    static zvtest::LoopbackPeer* peer;
};
zvtest::LoopbackPeer* UrlProtocolTest::peer = nullptr;

TEST_F(UrlProtocolTest, RegistryKeepsOneClassPerNameLatestFirst)
{
    Seen seen;
    EXPECT_TRUE(netlib::network::registerUrlProtocolClass(takingClass("first", "x", &seen)));
    EXPECT_TRUE(netlib::network::registerUrlProtocolClass(takingClass("second", "x", &seen)));
    // The name alone decides: a different word does not help, and the class registered first under
    // that name stays.
    EXPECT_FALSE(netlib::network::registerUrlProtocolClass(takingClass("first", "y", &seen)));
    // A class without a create function is refused, and so is one with an empty name.
    UrlProtocolClass incomplete = takingClass("third", "x", &seen);
    incomplete.create = nullptr;
    EXPECT_FALSE(netlib::network::registerUrlProtocolClass(incomplete));
    incomplete = takingClass("", "x", &seen);
    EXPECT_FALSE(netlib::network::registerUrlProtocolClass(incomplete));
    // The latest registration comes first, and the refused ones have left no trace.
    EXPECT_EQ(netlib::network::registeredUrlProtocolClasses(), (std::vector<std::string>{"second", "first"}));
    netlib::network::unregisterUrlProtocolClass("second");
    EXPECT_EQ(netlib::network::registeredUrlProtocolClasses(), (std::vector<std::string>{"first"}));
}

TEST_F(UrlProtocolTest, ATakenRequestNeverGoesOutAndTimesOutOnTheSchedulersClock)
{
    Seen older, newer;
    ASSERT_TRUE(netlib::network::registerUrlProtocolClass(takingClass("older", "/file/", &older)));
    ASSERT_TRUE(netlib::network::registerUrlProtocolClass(takingClass("newer", "held", &newer)));

    // Paths with "/file/" suit the older class and those with "held" the newer one. The first two
    // rows suit both, so they show that the latest registered class is asked first.
    const struct {
        const char* what;
        std::string path;
        unsigned timeout;
        int expectWait;
        Seen* taker;
    } cases[] = {
        {"own time-out, latest class first", "/file/16?held#frag", 5, 5, &newer},
        {"the default time-out", "/file/32?held", 0, 60, &newer},
        {"only the older class takes it", "/file/48", 3, 3, &older},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts run on over the rows, since the first two share a taker, so each check is
        // made against the value before the transfer.
        const size_t before = c.taker->created.size();
        Recording listener;
        UrlTransfer transfer(request(c.path, c.timeout), &listener);
        ASSERT_TRUE(transfer.start());
        EXPECT_TRUE(transfer.started());
        EXPECT_TRUE(transfer.claimed());
        ASSERT_EQ(c.taker->created.size(), before + 1);
        EXPECT_EQ(c.taker->created.back().find('#'), std::string::npos); // the canonical request
        EXPECT_EQ(c.taker->starts, int(before) + 1);

        // The clock stops 0.1 s short of the time-out and then goes 0.1 s past it: for 5 s,
        // nothing at 4.9 s and the completion by 5.1 s.
        advance(c.expectWait - 0.1);
        EXPECT_TRUE(listener.completions.empty());
        advance(0.2);
        EXPECT_EQ(listener.completions, std::vector<int64_t>{netlib::network::kUrlErrorTimedOut});
        // The time-out arrives as a completion only, with no status or data before it.
        EXPECT_TRUE(listener.statuses.empty());
        EXPECT_EQ(listener.bytes, 0u);
        EXPECT_EQ(c.taker->stops, int(before) + 1);
        // Starting a finished transfer returns true but has no effect: after another full waiting
        // time there is still one completion and no more.
        EXPECT_TRUE(transfer.start()); // done: not started again
        advance(c.expectWait + 1);
        EXPECT_EQ(listener.completions.size(), 1u);
    }
    // The peer logs the requests it receives, so a count of zero after all rows shows that no
    // taken request reached the network.
    EXPECT_EQ(peer->countLines("REQ"), 0u);

    // A request no class takes goes out as before.
    Recording listener;
    UrlTransfer transfer(request("/status/200"), &listener);
    ASSERT_TRUE(transfer.start());
    EXPECT_FALSE(transfer.claimed());
    // This answer comes from the real peer, so the test waits for it to arrive and does not
    // advance the clock by a fixed time.
    ASSERT_TRUE(nettest::tickUntil([&] { return !listener.completions.empty(); }));
    EXPECT_EQ(listener.completions, std::vector<int64_t>{0});
    EXPECT_EQ(listener.statuses, std::vector<long>{200});
    // The peer logs a request on its own thread, possibly after the answer has arrived.
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l.rfind("REQ", 0) == 0; }));
    EXPECT_EQ(peer->countLines("REQ"), 1u);
}

TEST_F(UrlProtocolTest, CancellingOrDestroyingATakenRequestStopsItWithNothingDelivered)
{
    Seen seen;
    ASSERT_TRUE(netlib::network::registerUrlProtocolClass(takingClass("taker", "held", &seen)));
    Recording listener;
    {
        UrlTransfer cancelled(request("/file/8?held", 2), &listener);
        ASSERT_TRUE(cancelled.start());
        cancelled.cancel();
        // Cancelling stops the protocol at once, without waiting for a tick or for the end of the
        // scope.
        EXPECT_EQ(seen.stops, 1);
        // This transfer is not cancelled: leaving the block destroys it, and that alone must
        // produce the second stop.
        UrlTransfer dropped(request("/file/8?held", 2), &listener);
        ASSERT_TRUE(dropped.start());
    }
    EXPECT_EQ(seen.starts, 2);
    EXPECT_EQ(seen.stops, 2);
    // Well past both time-outs of 2 s, so a timer left running would have delivered a completion
    // by now.
    advance(5);
    EXPECT_TRUE(listener.completions.empty());

    // The listener may destroy the transfer from the time-out's completion.
    auto owned = std::make_unique<UrlTransfer>(request("/file/8?held", 1), &listener);
    // The listener gets the address of the owning pointer and resets it inside its callback, so
    // the transfer must not touch its own members after reporting the completion.
    listener.destroyOnCompletion = &owned;
    ASSERT_TRUE(owned->start());
    advance(1.2);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(listener.completions.size(), 1u);
    // The third stop belongs to the timed-out transfer: it is stopped exactly once although it
    // both timed out and was destroyed.
    EXPECT_EQ(seen.stops, 3);
}

} // namespace
