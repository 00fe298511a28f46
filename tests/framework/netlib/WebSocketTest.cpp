/*
 * Runs WebSocket against local peer scripts and compares what its delegate heard, and what the
 * peer logged, with the expected sequence. Events from the connection reach the delegate when the
 * test ticks, through tickUntil or tickFor, while a synchronous close calls onClose before it
 * returns. Tests that must see a connected socket with undelivered events therefore poll
 * getReadyState and do not tick. Peers are shared by a whole suite and their logs accumulate, so a
 * test has to allow for lines left by earlier ones. Each delegate is declared before its socket
 * and so outlives it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/WebSocket.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/framework/netlib/TlsTestCertificates.h"
#include "tests/support/LoopbackPeer.h"

using netlib::network::WebSocket;

namespace {

// Everything a socket told its delegate, in order, with the thread it was told on.
class Recorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { add("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        add(std::string(data.isBinary ? "binary " : "text ") + std::to_string(data.len));
        // Copies the payload, so a test can inspect it after the callback has returned.
        messages.emplace_back(data.bytes, data.bytes + data.len);
        // A text message carries a zero byte after its last byte.
        zeroAfterText.push_back(data.isBinary || data.bytes[data.len] == '\0');
    }
    void onClose(WebSocket* ws) override
    {
        add("close");
        closeThread = std::this_thread::get_id();
        // Reads the state inside the callback, because a check made after close() returns could
        // not show that CLOSED was already set when onClose ran.
        stateInOnClose = ws->getReadyState();
    }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override
    {
        add("error " + std::to_string(static_cast<int>(error)));
    }

    size_t count(const std::string& event) const
    {
        size_t n = 0;
        for (const auto& e : events) {
            // The comparison yields 0 or 1, so this adds one for each equal entry.
            n += e == event;
        }
        return n;
    }
    bool has(const std::string& event) const { return count(event) > 0; }

    // Messages are entered by kind and length only, such as "text 5"; their bytes are in messages,
    // in the same order.
    std::vector<std::string> events;
    std::vector<std::vector<char>> messages;
    // Binary messages are entered as true without reading past their end, so a run with no
    // violation is a vector of true values.
    std::vector<bool> zeroAfterText;
    std::thread::id closeThread;
    // Starts as CONNECTING so that a test expecting CLOSED fails if onClose never ran.
    WebSocket::State stateInOnClose = WebSocket::State::CONNECTING;

private:
    void add(const std::string& event) { events.push_back(event); }
};

bool startsWith(const std::string& s, const std::string& prefix)
{
    // With start position 0, rfind can match only at the very beginning, so it does not search the
    // rest of the string.
    return s.rfind(prefix, 0) == 0;
}

std::string wsUrl(const zvtest::LoopbackPeer& peer, const std::string& path, const char* scheme = "ws")
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(peer.port()) + path;
}

// Holds three peers for the suite: one that offers compression, one started with --no-deflate, and
// one that logs single frames. Starting them once saves a process start per test.
class WebSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        deflatePeer = new zvtest::LoopbackPeer();
        // A failed ASSERT leaves this function at once, so the peers after it stay null; deleting
        // a null pointer in the teardown is harmless.
        ASSERT_TRUE(deflatePeer->start("ws_peer.py", {}));
        plainPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(plainPeer->start("ws_peer.py", {"--no-deflate"}));
        rawPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(rawPeer->start("raw_ws_peer.py", {}));
    }
    static void TearDownTestSuite()
    {
        delete deflatePeer;
        delete plainPeer;
        delete rawPeer;
    }

    // A socket that has reported onOpen.
    std::unique_ptr<WebSocket> open(Recorder* recorder, const std::string& url,
                                    const std::vector<std::string>* protocols = nullptr, const std::string& ca = "")
    {
        // The recorder must be fresh: the wait below ends at its first event of whatever kind, and
        // that event is then required to be "open". A refused connection thus fails on the
        // comparison instead of running into the timeout.
        auto ws = std::make_unique<WebSocket>();
        EXPECT_TRUE(ws->init(*recorder, url, protocols, ca));
        EXPECT_TRUE(nettest::tickUntil([&] { return !recorder->events.empty(); })) << url;
        // A peer that speaks first may have its message delivered in the same tick.
        EXPECT_FALSE(recorder->events.empty());
        // An ASSERT cannot be used in a function that returns a value, so the index is guarded by
        // hand after the EXPECT.
        if (!recorder->events.empty()) {
            EXPECT_EQ(recorder->events[0], "open") << url;
        }
        return ws;
    }

    static zvtest::LoopbackPeer* deflatePeer;
    static zvtest::LoopbackPeer* plainPeer;
    static zvtest::LoopbackPeer* rawPeer;
};

zvtest::LoopbackPeer* WebSocketTest::deflatePeer = nullptr;
zvtest::LoopbackPeer* WebSocketTest::plainPeer = nullptr;
zvtest::LoopbackPeer* WebSocketTest::rawPeer = nullptr;

} // namespace

TEST_F(WebSocketTest, TextAndBinaryEchoOverDeflate)
{
    Recorder recorder;
    auto ws = open(&recorder, wsUrl(*deflatePeer, "/echo"));
    // Confirms that compression was really agreed; without this the echoes would pass over an
    // uncompressed connection too.
    EXPECT_TRUE(
        deflatePeer->waitForLine([](const std::string& l) { return startsWith(l, "OPEN /echo permessage-deflate"); }));

    std::string big;
    for (int i = 0; big.size() < 200000; ++i) {
        big += "line " + std::to_string(i) + " of a long and very compressible text\n";
    }
    // Cuts the text to exactly 200000 bytes, usually in the middle of a line, so the expected
    // event can name the length.
    big.resize(200000);
    // Zero bytes at the start and the end show that the given length is used and not the position
    // of the first zero.
    const unsigned char bytes[] = {0, 1, 2, 255, 0};
    ws->send("hello");
    ws->send(bytes, sizeof(bytes));
    ws->send(big);
    // A null pointer with length 0 is a valid empty message and comes back as "binary 0".
    ws->send(nullptr, 0);
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.messages.size() == 4; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text 5", "binary 5", "text 200000", "binary 0"}));
    EXPECT_EQ(std::string(recorder.messages[0].begin(), recorder.messages[0].end()), "hello");
    EXPECT_EQ(recorder.messages[1], std::vector<char>(bytes, bytes + sizeof(bytes)));
    EXPECT_EQ(std::string(recorder.messages[2].begin(), recorder.messages[2].end()), big);
    EXPECT_EQ(recorder.zeroAfterText, (std::vector<bool>{true, true, true, true}));

    // The synchronous close runs onClose on this thread before it returns, and the socket
    // is CLOSED from onClose on, for good.
    ws->close();
    EXPECT_EQ(recorder.events.back(), "close");
    EXPECT_EQ(recorder.closeThread, std::this_thread::get_id());
    EXPECT_EQ(recorder.stateInOnClose, WebSocket::State::CLOSED);
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    ws->close();
    ws->closeAsync();
    // Gives a wrongly queued second close time to arrive before the count is taken.
    nettest::tickFor(std::chrono::milliseconds(30));
    EXPECT_EQ(recorder.count("close"), 1u);
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_TRUE(deflatePeer->waitForLine([](const std::string& l) { return startsWith(l, "CLOSED /echo"); }));
}

TEST_F(WebSocketTest, FragmentedMessagesArriveWhole)
{
    // Covers reassembly both with and without compression.
    for (zvtest::LoopbackPeer* peer : {deflatePeer, plainPeer}) {
        Recorder recorder;
        auto ws = open(&recorder, wsUrl(*peer, "/fragments"));
        ASSERT_TRUE(nettest::tickUntil([&] { return recorder.messages.size() == 2; }));
        // The length 28 is 8 + 1 + 8 + 1 + 10 for the three joined parts. One event per message
        // shows that fragments are not reported singly.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text 28", "binary 6"}));
        EXPECT_EQ(std::string(recorder.messages[0].begin(), recorder.messages[0].end()),
                  "frag-one|frag-two|frag-three");
        EXPECT_EQ(recorder.messages[1], (std::vector<char>{0, 1, 2, 3, 4, 5}));
        ws->closeAsync();
        EXPECT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
    }
}

TEST_F(WebSocketTest, ServerInitiatedClose)
{
    Recorder recorder;
    auto ws = open(&recorder, wsUrl(*plainPeer, "/close"));
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
    // A close started by the server is an ordinary end, so no error event comes before it.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    // Closing what is closed changes nothing and tells nothing twice.
    ws->close();
    EXPECT_EQ(recorder.count("close"), 1u);
}

TEST_F(WebSocketTest, OutgoingMessagesAreCutInto65536ByteFrames)
{
    Recorder recorder;
    auto ws = open(&recorder, wsUrl(*rawPeer, "/frames"));
    const std::vector<unsigned char> binary(200000, 0x5a);
    ws->send(binary.data(), static_cast<unsigned int>(binary.size()));
    ws->send(std::string(65536, 't'));
    ws->send(std::string(65537, 'u'));
    // 200000 bytes are three frames of 65536, or 196608, and a rest of 3392. Only the first frame
    // carries the opcode (2 binary, 1 text); the others have 0, and fin=1 marks the last. Exactly
    // 65536 bytes still fit one frame, and one byte more starts a second. Frames from a client
    // must be masked.
    const std::vector<std::string> expected = {
        "FRAME fin=0 op=2 len=65536 masked=1", "FRAME fin=0 op=0 len=65536 masked=1",
        "FRAME fin=0 op=0 len=65536 masked=1", "FRAME fin=1 op=0 len=3392 masked=1",
        "FRAME fin=1 op=1 len=65536 masked=1", "FRAME fin=0 op=1 len=65536 masked=1",
        "FRAME fin=1 op=0 len=1 masked=1",
    };
    ASSERT_TRUE(nettest::tickUntil([&] { return rawPeer->countLines("FRAME") >= expected.size(); }));
    std::vector<std::string> frames;
    // Compares all FRAME lines the peer has logged, so another test that sends to rawPeer in this
    // suite would disturb the result.
    for (const auto& l : rawPeer->lines()) {
        if (startsWith(l, "FRAME")) {
            frames.push_back(l);
        }
    }
    EXPECT_EQ(frames, expected);
    ws->close();
    EXPECT_TRUE(rawPeer->waitForLine([](const std::string& l) { return l == "CLOSE"; }));
}

TEST_F(WebSocketTest, UnreachablePeerGivesErrorThenClose)
{
    Recorder recorder;
    WebSocket ws;
    // Init succeeds although nobody listens: it only starts the attempt, and the failure arrives
    // later through the delegate.
    ASSERT_TRUE(ws.init(recorder, "ws://127.0.0.1:" + std::to_string(zvtest::unusedLoopbackPort()) + "/x"));
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error 1", "close"}));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
    // Already closed: close returns at once, without a second onClose.
    const auto start = std::chrono::steady_clock::now();
    ws.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    nettest::tickFor(std::chrono::milliseconds(20));
    EXPECT_EQ(recorder.count("close"), 1u);
}

// A port beyond 16 bits is no address: wrapped, it would reach a peer on another port (here,
// one that listens on the port the wrap gives).
TEST_F(WebSocketTest, APortBeyondSixteenBitsIsRefused)
{
    // Cut to 16 bits, 70000 would become 4464. The second URL would wrap to plainPeer's real port
    // and open normally, so there a missing range check shows up as "open" instead of an error.
    const std::string urls[] = {
        "ws://127.0.0.1:70000/",
        "ws://127.0.0.1:" + std::to_string(plainPeer->port() + 65536) + "/echo",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, url));
        ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error 1", "close"}));
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
    }
}

TEST_F(WebSocketTest, InitAndSendPreconditions)
{
    Recorder recorder;
    {
        WebSocket ws;
        EXPECT_FALSE(ws.init(recorder, ""));
        // A refused init starts nothing, so the state is still the one the socket was constructed
        // with.
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CONNECTING);
    }

    auto ws = std::make_unique<WebSocket>();
    ASSERT_TRUE(ws->init(recorder, wsUrl(*plainPeer, "/echo")));
    ws->send("too early"); // not OPEN yet: dropped
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("open"); }));
    ws->send("on time");
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.messages.size() == 1; }));
    nettest::tickFor(std::chrono::milliseconds(30));
    // "on time" has 7 characters and "too early" has 9, so a message that was kept and sent after
    // opening would show up as "text 9".
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text 7"}));
}

// Closes right after init, while the connection is still being made. Both ways of closing must
// report exactly one close and no error, since giving up an attempt is not a failed connection.
TEST_F(WebSocketTest, ClosingBeforeTheConnectionExists)
{
    for (bool synchronous : {true, false}) {
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, wsUrl(*plainPeer, "/echo")));
        const auto start = std::chrono::steady_clock::now();
        if (synchronous) {
            ws.close();
            // No tick has run yet, so this close can only have come from within close() itself.
            EXPECT_EQ(recorder.count("close"), 1u);
        } else {
            ws.closeAsync();
        }
        // Closing must not wait for the connection attempt to finish.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
        nettest::tickFor(std::chrono::milliseconds(50));
        EXPECT_EQ(recorder.count("close"), 1u) << synchronous;
        EXPECT_FALSE(recorder.has("error 1"));
        EXPECT_EQ(recorder.stateInOnClose, WebSocket::State::CLOSED) << synchronous;
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED) << synchronous;
    }
}

TEST_F(WebSocketTest, DestroyedSocketHearsNothingOfWhatWasQueued)
{
    Recorder recorder;
    auto ws = std::make_unique<WebSocket>();
    ASSERT_TRUE(ws->init(recorder, wsUrl(*plainPeer, "/fragments")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls without ticking: the state turns OPEN before onOpen is delivered, and a tick would
    // hand over the very event that has to remain queued.
    while (ws->getReadyState() != WebSocket::State::OPEN && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(ws->getReadyState(), WebSocket::State::OPEN);
    // The fragments are probably queued too by now; none of it may reach the delegate.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ws.reset();
    // Ticks after the destruction, when queued events would reach the recorder if they were not
    // dropped with their socket.
    nettest::tickFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(WebSocketTest, AnOversizedIncomingMessageClosesWith1009)
{
    EXPECT_EQ(WebSocket::getReceivedMessageLimit(), 16u * 1024 * 1024);
    // A smaller limit keeps the test quick; the check is the same.
    const size_t limit = 3 * 1024 * 1024 + 17;
    // The limit is static and so applies to sockets of the whole process, not to one connection.
    // It has to be set before the message arrives and put back at the end for the tests that
    // follow.
    WebSocket::setReceivedMessageLimit(limit);
    Recorder recorder;
    // One byte over the limit, 3145746 against 3145745, so together with the second half the test
    // fixes the exact boundary.
    const size_t size = limit + 1;
    auto ws = open(&recorder, wsUrl(*plainPeer, "/big/" + std::to_string(size)));
    ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("close"); }));
    EXPECT_TRUE(recorder.messages.empty());
    // 1009 is the protocol's close code for a message that is too big. It is read from the peer's
    // log because the delegate is not told the code.
    EXPECT_TRUE(plainPeer->waitForLine(
        [&](const std::string& l) { return l == "CLOSED /big/" + std::to_string(size) + " 1009"; }));

    // Exactly at the limit is still a message.
    Recorder fits;
    auto ws2 = open(&fits, wsUrl(*plainPeer, "/big/" + std::to_string(limit)));
    ASSERT_TRUE(nettest::tickUntil([&] { return !fits.messages.empty(); }));
    ASSERT_FALSE(fits.messages.empty());
    EXPECT_EQ(fits.messages[0].size(), limit);
    ws2->close();
    WebSocket::setReceivedMessageLimit(WebSocket::kMaxReceivedMessage);
}

TEST_F(WebSocketTest, SubProtocolIsNegotiated)
{
    Recorder recorder;
    const std::vector<std::string> protocols = {"chat"};
    auto ws = open(&recorder, wsUrl(*plainPeer, "/info"), &protocols);
    ASSERT_TRUE(nettest::tickUntil([&] { return !recorder.messages.empty(); }));
    const std::string info(recorder.messages[0].begin(), recorder.messages[0].end());
    // Checks the server's view of the agreed protocol; getProtocol below checks the client's, and
    // both must name the same one.
    EXPECT_NE(info.find("\"subprotocol\": \"chat\""), std::string::npos) << info;
    EXPECT_EQ(ws->getProtocol(), "chat");
}

TEST_F(WebSocketTest, CloseAllConnections)
{
    Recorder a;
    Recorder b;
    auto first = open(&a, wsUrl(*plainPeer, "/echo"));
    auto second = open(&b, wsUrl(*deflatePeer, "/echo"));
    WebSocket::closeAllConnections();
    // Counted without a tick in between, so closeAllConnections has to deliver onClose before it
    // returns.
    EXPECT_EQ(a.count("close"), 1u);
    EXPECT_EQ(b.count("close"), 1u);
    // The sockets are closed but still belong to the test; destroying them now must work although
    // they have already left the list of live sockets.
    first.reset();
    second.reset();

    // The list of live sockets is made again for new sockets.
    Recorder c;
    auto third = open(&c, wsUrl(*plainPeer, "/echo"));
    third->close();
    EXPECT_EQ(c.count("close"), 1u);
}

// ---- wss -----------------------------------------------------------------------------------

class SecureWebSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto& certs = nettest::TlsTestCertificates::get();
        ASSERT_TRUE(certs.ok);
        loopbackPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(loopbackPeer->start("ws_peer.py", {"--cert", certs.loopbackCert, "--key", certs.loopbackKey}));
        otherHostPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(otherHostPeer->start("ws_peer.py", {"--cert", certs.otherHostCert, "--key", certs.otherHostKey}));
    }
    static void TearDownTestSuite()
    {
        delete loopbackPeer;
        delete otherHostPeer;
    }

    static zvtest::LoopbackPeer* loopbackPeer;
    static zvtest::LoopbackPeer* otherHostPeer;
};

zvtest::LoopbackPeer* SecureWebSocketTest::loopbackPeer = nullptr;
zvtest::LoopbackPeer* SecureWebSocketTest::otherHostPeer = nullptr;

TEST_F(SecureWebSocketTest, PeerAndHostNameAreVerified)
{
    const auto& certs = nettest::TlsTestCertificates::get();
    // Each refusing row breaks one condition. The last uses the CA file that matches its peer, so
    // the chain is accepted and only the host name can cause the refusal.
    const struct {
        const char* name;
        zvtest::LoopbackPeer* peer;
        std::string caFile;
        bool opens;
    } cases[] = {
        {"the right CA file", loopbackPeer, certs.loopbackCert, true},
        {"no CA file: the system store does not know it", loopbackPeer, "", false},
        {"a CA file of another certificate", loopbackPeer, certs.otherHostCert, false},
        {"trusted, but issued for another host name", otherHostPeer, certs.otherHostCert, false},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, wsUrl(*c.peer, "/echo", "wss"), nullptr, c.caFile));
        // Waits for "close" and not for the error, because a refused connection reports both and
        // the comparison below needs the complete pair.
        ASSERT_TRUE(nettest::tickUntil([&] { return recorder.has("open") || recorder.has("close"); })) << c.name;
        if (c.opens) {
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"open"})) << c.name;
            ws.send("secret");
            ASSERT_TRUE(nettest::tickUntil([&] { return !recorder.messages.empty(); })) << c.name;
            EXPECT_EQ(std::string(recorder.messages[0].begin(), recorder.messages[0].end()), "secret");
            ws.close();
        } else {
            // A refused certificate looks like an unreachable peer to the delegate: an error, then
            // a close, and never an open.
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"error 1", "close"})) << c.name;
        }
    }
}

TEST_F(WebSocketTest, DestroyingOneOfSeveralOpenSocketsClosesItsConnection)
{
    Recorder kept;
    // Uses another path, so that its lines in the peer's log are not counted with those of the
    // "/echo" socket.
    auto stays = open(&kept, wsUrl(*plainPeer, "/"));
    Recorder gone;
    auto leaves = open(&gone, wsUrl(*plainPeer, "/echo"));
    // Past the writes of the opening, with the service thread idle.
    nettest::tickFor(std::chrono::milliseconds(300));
    // The peer's log may already hold such lines from earlier tests, so the test looks for an
    // increase and not for a fixed count. 1001 is the close code for an endpoint that is going
    // away.
    const size_t closedBefore = plainPeer->countLines("CLOSED /echo 1001");
    // Another socket keeps the service thread running, so only the socket's own teardown
    // can end its connection; left open, the peer would hold it until the process ends.
    leaves.reset();
    EXPECT_TRUE(nettest::tickUntil([&] { return plainPeer->countLines("CLOSED /echo 1001") > closedBefore; },
                                   std::chrono::milliseconds(3000)));
    // Destroying a socket closes the connection but does not call onClose, unlike close().
    EXPECT_TRUE(gone.events == std::vector<std::string>{"open"});

    stays->send("still here");
    ASSERT_TRUE(nettest::tickUntil([&] { return kept.messages.size() == 1; }));
    stays->close();
    EXPECT_EQ(kept.events, (std::vector<std::string>{"open", "text 10", "close"}));
}

namespace {

// A delegate that lets its socket go as soon as it hears of the close.
class DestroysOnClose : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override {}
    void onMessage(WebSocket*, const WebSocket::Data&) override {}
    void onClose(WebSocket* ws) override
    {
        ++closes;
        delete ws;
    }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {}
    int closes = 0;
};

} // namespace

TEST_F(WebSocketTest, ADelegateMayDestroyTheLastSocketFromOnClose)
{
    // Runs once with the attempt still under way and once fully connected, because the service
    // thread is in a different state when the socket disappears.
    for (bool connected : {false, true}) {
        DestroysOnClose delegate;
        auto* ws = new WebSocket();
        ASSERT_TRUE(ws->init(delegate, wsUrl(*plainPeer, "/echo")));
        if (connected) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (ws->getReadyState() != WebSocket::State::OPEN && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(ws->getReadyState(), WebSocket::State::OPEN);
        }
        // The last socket: its destruction stops the service thread, which must not be
        // waiting for a lock the closing thread still holds.
        const auto start = std::chrono::steady_clock::now();
        // The socket is deleted inside this call, so the pointer must not be used afterwards; the
        // checks below read only the delegate.
        ws->close();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << connected;
        EXPECT_EQ(delegate.closes, 1) << connected;
        nettest::tickFor(std::chrono::milliseconds(30));
        // The second count, after some ticks, shows that no further close was queued for the
        // deleted socket.
        EXPECT_EQ(delegate.closes, 1) << connected;
    }
}
