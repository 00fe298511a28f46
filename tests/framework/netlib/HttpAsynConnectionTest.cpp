/*
 * Runs HTTP and HTTPS requests against peers on the loopback address and checks what a connection
 * reports. startRequest() only begins the work; tests then pump nettest::tickUntil() until
 * `finish` turns true, and read the result fields after that. Failures come in two kinds:
 * connError when no complete answer arrived, responseError when one arrived with a bad status. The
 * plain HTTP tests share one peer for the whole suite, while the TLS test starts two of its own,
 * because it needs servers with different certificates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/netlib/HttpAsynConnection.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/framework/netlib/TlsTestCertificates.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempFolders.h"

using netlib::network::HttpAsynConnection;
using netlib::network::UrlRequest;

namespace {

class HttpAsynConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "download_peer.py")); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }

    // The ten-second limit lets a silent peer end in an error instead of holding up the test.
    static UrlRequest get(const std::string& address)
    {
        UrlRequest request;
        request.url = address;
        request.timeoutSeconds = 10;
        return request;
    }
    // Usable only while the suite's peer is running, since the port is asked of it on each call.
    static std::string url(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
    }

    // Static because the suite hooks that start and stop the peer run once, outside any test
    // object.
    static zvtest::LoopbackPeer* peer;
};

zvtest::LoopbackPeer* HttpAsynConnectionTest::peer = nullptr;

TEST_F(HttpAsynConnectionTest, AnswersAreCollectedAndFinishIsSetOnlyByTheTick)
{
    HttpAsynConnection connection;
    connection.startRequest(get(url("/file/3000")));
    EXPECT_FALSE(connection.finish);
    ASSERT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ /file/3000 -"; }));
    // The peer has logged the request, and this pause leaves time for the answer to arrive. With
    // no tick run meanwhile, `finish` must still be false: arrival alone does not set it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(connection.finish);
    ASSERT_TRUE(nettest::tickUntil([&] { return connection.finish; }));
    EXPECT_EQ(connection.responseCode(), 200);
    EXPECT_EQ(connection.statusString, "OK");
    EXPECT_EQ(connection.responseError, nullptr);
    EXPECT_EQ(connection.connError, nullptr);
    EXPECT_EQ(connection.responseData.size(), 3000u);
    EXPECT_GE(connection.getDataTime(), 1);
    EXPECT_EQ(connection.responseHeader["Content-Length"], "3000");

    // The same object serves the next request from a clean start.
    connection.startRequest(get(url("/status/404")));
    EXPECT_FALSE(connection.finish);
    EXPECT_TRUE(connection.responseData.empty());
    ASSERT_TRUE(nettest::tickUntil([&] { return connection.finish; }));
    EXPECT_EQ(connection.responseCode(), 404);
    EXPECT_EQ(connection.statusString, "not found");
    // A 404 is still a completed exchange, so responseError is set, connError stays null and the
    // error page is collected as the body.
    ASSERT_NE(connection.responseError, nullptr);
    EXPECT_EQ(connection.responseError->domain, "VOZizezizUrirod");
    EXPECT_EQ(connection.responseError->code, 404);
    EXPECT_EQ(connection.responseError->localizedDescription, "Bad HTTP Response Code");
    EXPECT_EQ(connection.connError, nullptr);
    EXPECT_EQ(std::string(connection.responseData.begin(), connection.responseData.end()), "error page 404");
}

TEST_F(HttpAsynConnectionTest, ConnectionFailuresSetConnErrorAndFinish)
{
    // Three points of failure: no connection at all, a connection lost after the body began, and
    // an address refused for its scheme.
    const struct {
        const char* name;
        std::string address;
        int64_t code;
    } cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(zvtest::unusedLoopbackPort()) + "/",
         netlib::network::kUrlErrorCannotConnectToHost},
        {"dropped mid-body", url("/drop/50000"), netlib::network::kUrlErrorNetworkConnectionLost},
        {"not an HTTP address", "ftp://127.0.0.1/x", netlib::network::kUrlErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        HttpAsynConnection connection;
        connection.startRequest(get(c.address));
        // Even the unsupported address, which needs no network, reports through the tick like the
        // others.
        ASSERT_TRUE(nettest::tickUntil([&] { return connection.finish; })) << c.name;
        ASSERT_NE(connection.connError, nullptr) << c.name;
        EXPECT_EQ(connection.connError->code, c.code) << c.name;
        EXPECT_EQ(connection.connError->domain, "NSURLErrorDomain") << c.name;
    }
}

TEST_F(HttpAsynConnectionTest, StatusTextsOfThePlatform)
{
    // Codes without a text of their own fall back to one for their hundred: 299 gives "success",
    // 418 "client error", 599 "server error". For 200 the text is "no error", although a finished
    // connection's statusString says "OK".
    const struct {
        int64_t code;
        const char* text;
    } cases[] = {{200, "no error"}, {404, "not found"},    {500, "internal server error"},
                 {299, "success"},  {418, "client error"}, {599, "server error"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HttpAsynConnection::localizedStringForStatusCode(c.code), c.text) << c.code;
    }
}

TEST(HttpAsynConnectionTlsTest, ThePinnedBundleCertificateIsTheOnlyAnchor)
{
    const auto& certs = nettest::TlsTestCertificates::get();
    ASSERT_TRUE(certs.ok);
    zvtest::TempFolders folders;
    const std::string bundle = folders.Root() + "/bundle/";
    for (const auto& [pem, name] :
         {std::pair{certs.loopbackCert, "loopback"}, std::pair{certs.otherHostCert, "other"}}) {
        // The pins are stored as DER files in the bundle folder. The cases name them without the
        // extension, so "loopback" stands for loopback.der.
        const std::string command =
            "openssl x509 -in '" + pem + "' -outform DER -out '" + bundle + name + ".der' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    zvtest::LoopbackPeer loopback;
    zvtest::LoopbackPeer otherHost;
    ASSERT_TRUE(loopback.start("download_peer.py", {"--cert", certs.loopbackCert, "--key", certs.loopbackKey}));
    ASSERT_TRUE(otherHost.start("download_peer.py", {"--cert", certs.otherHostCert, "--key", certs.otherHostKey}));
    const std::string right = "https://127.0.0.1:" + std::to_string(loopback.port()) + "/file/100";
    // Same address as `right` on another port; what differs is the certificate, which was issued
    // for another host.
    const std::string wrongHost = "https://127.0.0.1:" + std::to_string(otherHost.port()) + "/file/100";
    // Only the exact pin together with a matching host name succeeds. The last case pins the very
    // certificate its server presents and must still fail on the name.
    const struct {
        const char* name;
        std::string address;
        std::string sslFile;
        bool succeeded;
    } cases[] = {
        {"pinned to the server's certificate", right, "loopback", true},
        {"no pin: the system store does not know it", right, "", false},
        {"pinned to another certificate", right, "other", false},
        {"pinned certificate missing from the bundle", right, "absent", false},
        {"pinned, but issued for another host name", wrongHost, "other", false},
    };
    for (const auto& c : cases) {
        HttpAsynConnection connection;
        // The pin has to be in place before startRequest() begins the handshake.
        connection.sslFile = c.sslFile;
        UrlRequest request;
        request.url = c.address;
        connection.startRequest(request);
        ASSERT_TRUE(nettest::tickUntil([&] { return connection.finish; })) << c.name;
        if (c.succeeded) {
            // The message after << is evaluated only when the check fails, which is when connError
            // is not null and can be followed.
            EXPECT_EQ(connection.connError, nullptr) << c.name << ": " << connection.connError->localizedDescription;
            EXPECT_EQ(connection.responseCode(), 200) << c.name;
            EXPECT_EQ(connection.responseData.size(), 100u) << c.name;
        } else {
            ASSERT_NE(connection.connError, nullptr) << c.name;
            // Without a pin, the system's own check rejects the unknown certificate as untrusted.
            // With one, the connection itself refuses, which shows up as a cancelled
            // authentication, even when the pinned file does not exist.
            const int64_t expected = c.sslFile.empty() ? int64_t{netlib::network::kUrlErrorServerCertificateUntrusted}
                                                       : HttpAsynConnection::kUserCancelledAuthentication;
            EXPECT_EQ(connection.connError->code, expected)
                << c.name << ": " << connection.connError->localizedDescription;
            // A refused server must not have delivered any body bytes.
            EXPECT_TRUE(connection.responseData.empty()) << c.name;
        }
    }
}

} // namespace
