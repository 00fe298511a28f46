/*
 * Runs SocketClient against a loopback WebSocket peer that the whole suite shares. A test calls
 * init with a host and port, then ticks until the connection state changes, since init returns
 * before the connection is up. What was sent is checked from the peer's log lines, and the
 * client's own state from getSocket and isConnected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/netlib/SocketClient.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/support/LoopbackPeer.h"

using netlib::SocketClient;
using netlib::network::WebSocket;

namespace {

class SocketClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "ws_peer.py", {"--no-deflate"})); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }

    static std::string port() { return std::to_string(peer->port()); }

    static zvtest::LoopbackPeer* peer;
};

zvtest::LoopbackPeer* SocketClientTest::peer = nullptr;

} // namespace

TEST_F(SocketClientTest, AHostWithoutSchemeConnectsPlainAndSendsBinary)
{
    SocketClient client;
    EXPECT_EQ(client.getSocket(), nullptr);
    client.init("127.0.0.1", (port()).c_str());
    ASSERT_NE(client.getSocket(), nullptr);
    EXPECT_EQ(client.getSocket()->getUrl(), "127.0.0.1:" + port());
    EXPECT_FALSE(client.isConnected());
    ASSERT_TRUE(nettest::tickUntil([&] { return client.isConnected(); }));

    const unsigned char bytes[] = {9, 8, 7};
    client._send(bytes, sizeof(bytes));
    // The peer logs the frame type and the payload size, so the three bytes must arrive as one
    // binary message.
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l == "MSG binary 3"; }));
    client.closeSocket();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.getSocket(), nullptr);
    client._send(bytes, sizeof(bytes)); // no socket: nothing
}

TEST_F(SocketClientTest, TheWssSchemeAsksForTls)
{
    // The peer speaks plain WebSocket, so a TLS hand-shake with it fails.
    SocketClient client;
    client.init("wss://127.0.0.1", port().c_str());
    ASSERT_NE(client.getSocket(), nullptr);
    // Wait for CLOSED here: isConnected is false from the start, so it could not tell a failed
    // hand-shake from one still under way.
    ASSERT_TRUE(nettest::tickUntil([&] { return client.getSocket()->getReadyState() == WebSocket::State::CLOSED; }));
    EXPECT_FALSE(client.isConnected());
}

TEST_F(SocketClientTest, InitTwiceReplacesTheSocketAndCloseClearsConnected)
{
    SocketClient client;
    client.init("127.0.0.1", port().c_str());
    ASSERT_TRUE(nettest::tickUntil([&] { return client.isConnected(); }));
    client.init("127.0.0.1", port().c_str());
    // The second init drops the connected state at once, so the next wait can only be met by the
    // new connection.
    EXPECT_FALSE(client.isConnected());
    ASSERT_TRUE(nettest::tickUntil([&] { return client.isConnected(); }));

    // After onClose the socket stays, but sends go nowhere.
    WebSocket* socket = client.getSocket();
    socket->closeAsync();
    ASSERT_TRUE(nettest::tickUntil([&] { return !client.isConnected(); }));
    EXPECT_EQ(client.getSocket(), socket);
    // The suite shares one peer log, so compare with a count taken just before the send. The 50 ms
    // of ticks give a stray message time to show up.
    const size_t before = peer->countLines("MSG");
    const unsigned char byte = 1;
    client._send(&byte, 1);
    nettest::tickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(peer->countLines("MSG"), before);

    // With a single argument the existing socket must be left in place, so the pointer is
    // compared.
    client.init("single text"); // does nothing
    EXPECT_EQ(client.getSocket(), socket);
}
