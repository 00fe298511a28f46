/*
 * Tests the facade that turns an HTTP answer into a status callback and a data callback and logs
 * each completion. A request goes in through RequestUrl, the manager's tick delivers the answer,
 * and the callbacks note their calls as short strings so that order and number can be compared in
 * one step. Standard output is captured all the while, because the log line is the one sign of
 * completion when no callback was given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/netlib/HttpClient.h"
#include "framework/netlib/NetHttpClient.h"
#include "framework/netlib/NetworkMgr.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/support/LoopbackPeer.h"

using netlib::NetHttpClient;
using netlib::NetworkMgr;
using netlib::network::HttpRequest;

namespace {

// The calls a request's two callbacks received, in order.
struct Calls {
    // Entries look like "status 0" or "data 11", the number being the status or the size in bytes.
    std::vector<std::string> events;
    std::string body;
    bool dataWasNull = false;
};

// The facade belongs to the network manager and sends through the shared HTTP client, so the peer
// is the suite's own but the client's settings are common to every suite in the program.
class NetHttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "http_peer.py")); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }
    void SetUp() override
    {
        facade = NetworkMgr::getInstance()->getNetHttpClient();
        ASSERT_NE(facade, nullptr);
        // Other suites change the CA file and the read limit of this same client, so both are set
        // again here.
        netlib::network::HttpClient::getInstance()->setSSLVerification("");
        netlib::network::HttpClient::getInstance()->setTimeoutForRead(60);
    }

    static std::string url(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
    }

    // The completion's log line: what was fetched, without its query.
    static std::string completed(const std::string& path, bool immediate)
    {
        return std::string("[NetHttpClient] : ") + (immediate ? "GET immediate " : "GET ") +
               url(path.substr(0, path.find('?'))) + " completed\n";
    }

    netlib::network::HttpDataCallback dataInto(Calls* calls)
    {
        return [calls](char* data, uint32_t size) {
            calls->events.push_back("data " + std::to_string(size));
            calls->dataWasNull = data == nullptr;
            // An empty body arrives as a null pointer with size 0; the string is left alone then,
            // since a null pointer must not be read as characters.
            if (data != nullptr) {
                calls->body.assign(data, size);
            }
        };
    }
    netlib::network::HttpStatusCallback statusInto(Calls* calls)
    {
        return [calls](int32_t status) { calls->events.push_back("status " + std::to_string(status)); };
    }

    // Sends and ticks until the expected number of callbacks came, then a little longer
    // to see that no more come; returns what the tick printed.
    std::string request(const std::string& path, Calls* calls, bool withData, bool withStatus, HttpRequest::Type type,
                        bool immediate, size_t expectedEvents)
    {
        // The capture starts before the request is sent, so no line of the completion can slip
        // past it.
        testing::internal::CaptureStdout();
        facade->RequestUrl(url(path), withData ? dataInto(calls) : nullptr, withStatus ? statusInto(calls) : nullptr,
                           type, immediate);
        const std::string marker = completed(path, immediate);
        std::string printed;
        // The log line of the completion tells that the answer has been handled.
        nettest::tickUntil([&] {
            // Reading the captured text also ends the capture, so a new one is begun at once for
            // the next tick. The pieces are joined in printed, which is what the marker is
            // searched in.
            printed += testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            // Both halves are needed: a request without callbacks expects no events, so the log
            // line alone tells that it is done, while with callbacks the line might be seen before
            // they have run.
            return printed.find(marker) != std::string::npos && calls->events.size() >= expectedEvents;
        });
        nettest::tickFor(std::chrono::milliseconds(20));
        // Ends the capture that the last check of the condition left open.
        printed += testing::internal::GetCapturedStdout();
        return printed;
    }

    static zvtest::LoopbackPeer* peer;
    NetHttpClient* facade = nullptr;
};

zvtest::LoopbackPeer* NetHttpClientTest::peer = nullptr;

} // namespace

TEST_F(NetHttpClientTest, SuccessGivesStatusThenData)
{
    for (bool immediate : {true, false}) {
        Calls calls;
        const std::string printed = request("/hello", &calls, true, true, HttpRequest::Type::GET, immediate, 2);
        // The status comes first, with 0 for success rather than the HTTP code, and "hello world"
        // is 11 bytes long.
        EXPECT_EQ(calls.events, (std::vector<std::string>{"status 0", "data 11"}));
        EXPECT_EQ(calls.body, "hello world");
        EXPECT_NE(printed.find(completed("/hello", immediate)), std::string::npos) << printed;
        EXPECT_NE(printed.find("[NetHttpClient] : response code: 200\n"), std::string::npos);
    }
}

TEST_F(NetHttpClientTest, EmptyBodyGivesANullPointerAndZero)
{
    Calls calls;
    request("/empty", &calls, true, true, HttpRequest::Type::GET, true, 2);
    EXPECT_EQ(calls.events, (std::vector<std::string>{"status 0", "data 0"}));
    EXPECT_TRUE(calls.dataWasNull);
}

TEST_F(NetHttpClientTest, FailureIsLoggedAndGivesOnlyTheStatus)
{
    Calls calls;
    const std::string printed = request("/status/404", &calls, true, true, HttpRequest::Type::GET, true, 1);
    // The peer does send a body with its 404, but the facade passes on just the failure status.
    EXPECT_EQ(calls.events, (std::vector<std::string>{"status -1"}));
    // The expected lines are joined into one string, so they must follow each other directly and
    // in this order.
    EXPECT_NE(printed.find(completed("/status/404", true) + "[NetHttpClient] : response code: 404\n"
                                                            "[NetHttpClient] : response failed\n"
                                                            "[NetHttpClient] : error buffer: "),
              std::string::npos)
        << printed;
}

// The line names what was fetched, and nothing of what the address carries beside it: no
// query, no fragment, no user name or password.
TEST_F(NetHttpClientTest, TheCompletionNamesTheAddressWithoutWhatItCarries)
{
    // Kept without the scheme so that a user name and password can be put in front of the host.
    const std::string address = "127.0.0.1:" + std::to_string(peer->port());
    const struct {
        const char* name;
        std::string url;
        std::string shown;
    } cases[] = {
        {"a query and a fragment", url("/hello?token=hidden#hidden"), url("/hello")},
        {"a user and a password", "http://user:hidden@" + address + "/hello", url("/hello")},
        {"a user and no path", "http://hidden@" + address + "?q=hidden", "http://" + address},
    };
    for (const auto& c : cases) {
        Calls calls;
        testing::internal::CaptureStdout();
        facade->RequestUrl(c.url, nullptr, statusInto(&calls), HttpRequest::Type::GET, true);
        std::string printed;
        nettest::tickUntil([&] {
            printed += testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            // The status callback ends the wait here, as the printed line is what is being tested
            // and cannot be relied on as the signal.
            return !calls.events.empty();
        });
        printed += testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("[NetHttpClient] : GET immediate " + c.shown + " completed\n"), std::string::npos)
            << c.name << "\n"
            << printed;
        // The word "hidden" stands in every place that must not be logged, so a single search
        // covers query, fragment, user name and password.
        EXPECT_EQ(printed.find("hidden"), std::string::npos) << c.name << "\n" << printed;
    }
}

TEST_F(NetHttpClientTest, EitherCallbackMayBeMissing)
{
    const struct {
        const char* name;
        const char* path;
        bool withData;
        bool withStatus;
        // The number of entries is also the number of callbacks to wait for. Where it is zero, the
        // wait rests on the log line alone.
        std::vector<std::string> events;
    } cases[] = {
        {"data only, success", "/hello", true, false, {"data 11"}},
        {"data only, failure", "/status/500", true, false, {}},
        {"status only, success", "/hello", false, true, {"status 0"}},
        {"neither", "/hello", false, false, {}},
    };
    for (const auto& c : cases) {
        Calls calls;
        const std::string printed =
            request(c.path, &calls, c.withData, c.withStatus, HttpRequest::Type::GET, true, c.events.size());
        EXPECT_EQ(calls.events, c.events) << c.name;
        // The code is logged even when nobody asked for a callback.
        EXPECT_NE(printed.find("response code"), std::string::npos) << c.name;
    }
}

TEST_F(NetHttpClientTest, OtherMethodsAndTheUnknownMethod)
{
    Calls post;
    request("/echo", &post, true, true, HttpRequest::Type::POST, true, 2);
    EXPECT_EQ(post.events, (std::vector<std::string>{"status 0", "data 5"}));
    // The facade takes no body, so the peer echoes the method and colon alone, the five bytes
    // counted above.
    EXPECT_EQ(post.body, "POST:");

    // Nothing goes out for the unknown method, and that is no success.
    Calls unknown;
    const std::string printed = request("/hello", &unknown, true, true, HttpRequest::Type::UNKNOWN, false, 1);
    EXPECT_EQ(unknown.events, (std::vector<std::string>{"status -1"}));
    EXPECT_NE(printed.find("[NetHttpClient] : response code: -1\n"), std::string::npos);
}

TEST_F(NetHttpClientTest, ANullResponseIsLogged)
{
    testing::internal::CaptureStdout();
    // Called directly, since a request to the peer would always bring a response object.
    facade->onHttpRequestCompleted(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR : WYX : NETLIB : NetHttpClient::onHttpRequestCompleted : response = null \n");
}
