/*
 * Drives the HTTP client against a scripted peer on the loopback address and checks what comes
 * back. A test builds a request, hands it to the client through its queue or on a thread of its
 * own, and ticks the network manager until the callback has copied the answer into an Outcome. The
 * client is one shared instance whose settings outlive a test, so the fixture sets them again
 * before every test. Tests that destroy the client must fetch a new one before they send again.
 * The HTTPS suite at the end reuses the same helpers with two TLS peers that differ in their
 * certificates.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/HttpClient.h"
#include "platform/foundation/Paths.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/framework/netlib/TlsTestCertificates.h"
#include "tests/support/LoopbackPeer.h"

using netlib::Ref;
using netlib::network::HttpClient;
using netlib::network::HttpRequest;
using netlib::network::HttpResponse;

namespace {

// What a delivered response said, copied out on the main thread.
struct Outcome {
    // Turned true by the callback whatever the result, so a wait on it ends for failures as well
    // as for successes.
    bool delivered = false;
    bool succeeded = false;
    // The HTTP status, or -1 when no HTTP answer was obtained, as the tests for time-outs,
    // refusals and bad certificates expect.
    int64_t code = 0;
    std::string body;
    std::string headers;
    std::string error;
};

// One peer process serves the whole suite, while the client pointer is fetched anew for each test.
// The helpers run on the test's own thread, which is also the one that ticks, so the callbacks and
// the checks need no lock between them.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "http_peer.py")); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }
    void SetUp() override
    {
        // Fetched here and not kept from test to test, because some tests destroy the instance and
        // an old pointer would then dangle.
        client = HttpClient::getInstance();
        ASSERT_NE(client, nullptr);
        // The settings live in the shared client. Without this reset the one-second read limit of
        // the time-out test, for example, would carry over into later tests.
        client->setTimeoutForConnect(30);
        client->setTimeoutForRead(60);
        client->setSSLVerification("");
        client->enableCookies("");
    }

    // Reads the suite's plain HTTP peer, so it can be called only while that peer runs; the HTTPS
    // test builds its addresses from its own peers instead.
    static std::string url(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
    }

    // A request whose answer lands in the outcome; the caller's reference is dropped after
    // sending, as the facade does.
    HttpRequest* request(HttpRequest::Type type, const std::string& address, Outcome* outcome)
    {
        // The new request starts with one reference, which belongs to the caller; run gives it up
        // once the client has been handed the request.
        auto* r = new HttpRequest();
        r->setRequestType(type);
        r->setUrl(address);
        // The callback holds a bare pointer to the outcome, so the outcome must still exist when
        // the answer is delivered.
        r->setResponseCallback([outcome](HttpClient*, HttpResponse* response) {
            outcome->delivered = true;
            outcome->succeeded = response->isSucceed();
            outcome->code = response->getResponseCode();
            // Copying the range keeps zero bytes in the body, where a copy by C string would stop
            // at the first one.
            outcome->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            outcome->headers.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            outcome->error = response->getErrorBuffer();
        });
        return r;
    }

    // Makes an asynchronous request look like a plain call: build, send by the chosen road, then
    // tick until the callback has filled the outcome. The immediate flag picks between a thread of
    // the request's own and the client's queue, and callers often try both because the results
    // must agree.
    Outcome run(HttpRequest::Type type, const std::string& address, const std::string& body = "",
                const std::vector<std::string>& headers = {}, bool immediate = true)
    {
        Outcome outcome;
        HttpRequest* r = request(type, address, &outcome);
        // With an empty body setRequestData is not called at all, which is how the table's POST
        // with no body comes about.
        if (!body.empty()) {
            r->setRequestData(body.data(), body.size());
        }
        r->setHeaders(headers);
        if (immediate) {
            client->sendImmediate(r);
        } else {
            client->send(r);
        }
        // Gives up this function's reference before the answer exists. The request must live on
        // through a reference of the client's own, so r must not be touched below this line.
        r->release();
        // The callback arrives through the manager's tick, so merely sleeping here would never see
        // it. The address is printed if the time bound passes first.
        EXPECT_TRUE(nettest::tickUntil([&] { return outcome.delivered; })) << address;
        return outcome;
    }

    static zvtest::LoopbackPeer* peer;
    HttpClient* client = nullptr;
};

zvtest::LoopbackPeer* HttpClientTest::peer = nullptr;

} // namespace

TEST_F(HttpClientTest, MethodsBodiesAndAnswers)
{
    const struct {
        const char* name;
        HttpRequest::Type type;
        const char* path;
        const char* body;
        // An error status counts as a failure, yet its code and body must still reach the caller,
        // as the 404 and 500 rows check.
        bool succeeded;
        int64_t code;
        // Null stands for the long text built below, which the gzip row must give back unpacked.
        const char* answer;
    } cases[] = {
        {"GET", HttpRequest::Type::GET, "/hello", "", true, 200, "hello world"},
        {"POST with a body", HttpRequest::Type::POST, "/echo", "a=1&b=2", true, 200, "POST:a=1&b=2"},
        {"POST with no body", HttpRequest::Type::POST, "/echo", "", true, 200, "POST:"},
        {"PUT", HttpRequest::Type::PUT, "/echo", "payload", true, 200, "PUT:payload"},
        {"DELETE", HttpRequest::Type::DELETE, "/echo", "", true, 200, "DELETE:"},
        {"GET follows a redirect", HttpRequest::Type::GET, "/redirect", "", true, 200, "hello world"},
        {"gzip is decoded", HttpRequest::Type::GET, "/gzip", "", true, 200, nullptr},
        {"empty body", HttpRequest::Type::GET, "/empty", "", true, 200, ""},
        {"404 keeps code and body", HttpRequest::Type::GET, "/status/404", "", false, 404, "not here"},
        {"500 keeps code and body", HttpRequest::Type::GET, "/status/500", "", false, 500, "broken"},
    };
    std::string squeezed;
    // Nine characters repeated 200 times make 1800, the text the peer is expected to have
    // compressed.
    for (int i = 0; i < 200; ++i) {
        squeezed += "squeezed ";
    }
    for (const auto& c : cases) {
        // Each row takes both roads, the thread of its own and the queue, and has to give the same
        // answer on either.
        for (bool immediate : {true, false}) {
            const Outcome o = run(c.type, url(c.path), c.body, {}, immediate);
            EXPECT_EQ(o.succeeded, c.succeeded) << c.name;
            EXPECT_EQ(o.code, c.code) << c.name;
            EXPECT_EQ(o.body, c.answer != nullptr ? std::string(c.answer) : squeezed) << c.name;
        }
    }
}

TEST_F(HttpClientTest, HeadersGoOutAndComeBack)
{
    const Outcome o = run(HttpRequest::Type::GET, url("/headers"), "", {"X-Custom: value one", "X-Second: 2"});
    EXPECT_TRUE(o.succeeded);
    // The peer writes the headers it received into the body with lower-case names, so the search
    // uses lower case although the request was given X-Custom. The value with a space in it must
    // arrive whole.
    EXPECT_NE(o.body.find("\"x-custom\": \"value one\""), std::string::npos) << o.body;
    EXPECT_NE(o.body.find("\"x-second\": \"2\""), std::string::npos) << o.body;

    const Outcome hello = run(HttpRequest::Type::GET, url("/hello"));
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix: the status line has to come first in the header text.
    EXPECT_EQ(hello.headers.rfind("HTTP/1.1 200", 0), 0u) << hello.headers;
    EXPECT_NE(hello.headers.find("X-Peer: yes\r\n"), std::string::npos);
}

TEST_F(HttpClientTest, UnknownTypeMakesNoTransferAndReportsFailure)
{
    for (bool immediate : {true, false}) {
        // The odd query marks this request in the peer's record, so that it cannot be confused
        // with another test's fetch of the same path.
        const Outcome o = run(HttpRequest::Type::UNKNOWN, url("/hello?unknown-type"), "", {}, immediate);
        EXPECT_FALSE(o.succeeded);
        EXPECT_EQ(o.code, -1);
        EXPECT_TRUE(o.body.empty());
        EXPECT_FALSE(o.error.empty());
    }
    // A request made after them has reached the peer; theirs never did.
    EXPECT_TRUE(run(HttpRequest::Type::GET, url("/empty?after-unknown")).succeeded);
    // This wait has to come before the count. A count taken at once could be zero merely because
    // the peer's lines had not been read yet; once the later request shows up, an earlier one
    // would have shown up too.
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ GET /empty?after-unknown"; }));
    EXPECT_EQ(peer->countLines("REQ GET /hello?unknown-type"), 0u);
}

TEST_F(HttpClientTest, TimeOutsAndUnreachablePeers)
{
    client->setTimeoutForRead(1);
    EXPECT_EQ(client->getTimeoutForRead(), 1);
    const auto start = std::chrono::steady_clock::now();
    const Outcome slow = run(HttpRequest::Type::GET, url("/slow"));
    // The limit is one second, and 2.5 seconds leaves room for a slow machine while still proving
    // that the one-second setting took effect and not the 60 seconds from SetUp.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_FALSE(slow.succeeded);
    EXPECT_EQ(slow.code, -1);
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(slow.error.find("imed out"), std::string::npos) << slow.error;

    client->setTimeoutForConnect(2);
    EXPECT_EQ(client->getTimeoutForConnect(), 2);
    // Nothing listens on this port, so the connection fails before any HTTP status exists and the
    // code stays -1.
    const int closed = zvtest::unusedLoopbackPort();
    const Outcome refused = run(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(closed) + "/hello");
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.error.empty());
}

// A port beyond 16 bits is no address: the request fails rather than reaching the peer on the
// port a wrap would give.
TEST_F(HttpClientTest, APortBeyondSixteenBitsIsRefused)
{
    // A peer on port 40000 would give 105536, which cut to 16 bits is 40000 again. A client that
    // wrapped the number would reach the peer and get a real answer, which the checks below would
    // notice.
    const std::string wrapped = std::to_string(peer->port() + 65536);
    // The search for 70000 in the call below sends the first address through the queue and the
    // wrapped one on a thread of its own.
    const std::string addresses[] = {"http://127.0.0.1:70000/hello", "http://127.0.0.1:" + wrapped + "/hello"};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        // Both roads: a thread of its own, and the client's queue.
        const Outcome o = run(HttpRequest::Type::GET, address, "", {}, address.find("70000") == std::string::npos);
        EXPECT_FALSE(o.succeeded);
        EXPECT_EQ(o.code, -1);
        EXPECT_FALSE(o.error.empty());
        EXPECT_EQ(o.body, "");
    }
}

// Checks the jar twice, first under a file name given by the test and then under the default name
// in the documents directory. Both times the cookie must be found on disk after the request, not
// just in memory.
TEST_F(HttpClientTest, CookiesAreKeptInTheirFileBetweenRequests)
{
    const std::string dir = zvtest::makeTempDir("zv-cookies-");
    const std::string file = dir + "/jar.txt";
    client->enableCookies(file.c_str());
    EXPECT_EQ(client->getCookieFilename(), file);
    EXPECT_TRUE(run(HttpRequest::Type::GET, url("/setcookie")).succeeded);
    // A separate request from the one that set the cookie, so the value can come only from what
    // the client kept in between.
    EXPECT_EQ(run(HttpRequest::Type::GET, url("/getcookie")).body, "session=abc123");
    std::ifstream jar(file);
    std::stringstream contents;
    contents << jar.rdbuf();
    // The cookie file is text with fields parted by tabs, and the name and the value are the last
    // two fields of a line.
    EXPECT_NE(contents.str().find("session\tabc123"), std::string::npos);

    // The documents directory is a setting of the whole process, so it is saved here and put back
    // at the end of the test.
    const std::string documents = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(dir);
    // Null asks for the default file. Its path is built from the documents directory, which
    // therefore has to be changed before this call.
    client->enableCookies(nullptr);
    EXPECT_EQ(client->getCookieFilename(), dir + "/cookieFile.txt");
    EXPECT_TRUE(run(HttpRequest::Type::GET, url("/setcookie")).succeeded);
    std::ifstream written(dir + "/cookieFile.txt");
    std::stringstream writtenContents;
    writtenContents << written.rdbuf();
    EXPECT_NE(writtenContents.str().find("session\tabc123"), std::string::npos);
    // The client is turned away from the jar and the directory setting restored before the tree is
    // removed, so later requests do not name a file in a directory that is gone.
    client->enableCookies("");
    zvp::Paths::SetDocumentsDir(documents);
    zvtest::removeTree(dir);
}

TEST_F(HttpClientTest, QueuedRequestsRunInOrderImmediateOnesAllArrive)
{
    std::vector<std::string> order;
    for (const char* path : {"/hello", "/echo", "/empty"}) {
        auto* r = new HttpRequest();
        r->setRequestType(HttpRequest::Type::GET);
        r->setUrl(url(path));
        // Capturing path by value copies a pointer to a string literal, which stays valid after
        // the loop. The callbacks run in the tick, so the vector needs no lock.
        r->setResponseCallback([&order, path](HttpClient*, HttpResponse*) { order.push_back(path); });
        client->send(r);
        r->release();
    }
    ASSERT_TRUE(nettest::tickUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/hello", "/echo", "/empty"}));

    int arrived = 0;
    for (int i = 0; i < 4; ++i) {
        auto* r = new HttpRequest();
        r->setRequestType(HttpRequest::Type::GET);
        r->setUrl(url("/hello"));
        // Adds 1 for a success and 0 for a failure, so the wait below reaches 4 only if all four
        // requests succeeded. Their order is left unchecked, since each runs on its own.
        r->setResponseCallback([&arrived](HttpClient*, HttpResponse* response) { arrived += response->isSucceed(); });
        client->sendImmediate(r);
        r->release();
    }
    EXPECT_TRUE(nettest::tickUntil([&] { return arrived == 4; }));
    // A null request must be tolerated; there is no result to check beyond the call returning.
    client->send(nullptr);
}

namespace {

// The selector form calls a member function on a Ref, so the target has to be derived from it.
class Receiver : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) { code = response->getResponseCode(); }
    // Zero means that no answer has come yet. A status such as 404 and the failure code -1 both
    // differ from it, so either would end the wait.
    int64_t code = 0;
};

} // namespace

TEST_F(HttpClientTest, TheSelectorFormOfTheCallback)
{
    auto* receiver = new Receiver();
    auto* r = new HttpRequest();
    r->setRequestType(HttpRequest::Type::GET);
    r->setUrl(url("/status/404"));
    receiver->retain();
    r->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
    client->send(r);
    r->release();
    EXPECT_TRUE(nettest::tickUntil([&] { return receiver->code != 0; }));
    EXPECT_EQ(receiver->code, 404);
    receiver->release();
}

TEST_F(HttpClientTest, DestroyingTheClientWithWorkInFlightDeliversNothingAndLeaksNothing)
{
    int delivered = 0;
    for (int i = 0; i < 3; ++i) {
        auto* r = new HttpRequest();
        r->setRequestType(HttpRequest::Type::GET);
        r->setUrl(url("/pause"));
        r->setResponseCallback([&delivered](HttpClient*, HttpResponse*) { ++delivered; });
        // One request goes on a thread of its own and two go to the queue, so the client is
        // destroyed with both kinds of work under way.
        if (i == 0) {
            client->sendImmediate(r);
        } else {
            client->send(r);
        }
        r->release();
    }
    // The peer answers after 0.2 s, so every answer comes after the client was told to go.
    HttpClient::destroyInstance();
    // The second call finds no client and must do nothing.
    HttpClient::destroyInstance();
    // Three answers of 0.2 seconds, even one after another, take 0.6 seconds, so 0.8 seconds of
    // ticks would show any late delivery.
    nettest::tickFor(std::chrono::milliseconds(800));
    EXPECT_EQ(delivered, 0);

    HttpClient* fresh = HttpClient::getInstance();
    ASSERT_NE(fresh, nullptr);
    // The fixture's pointer still names the destroyed client, and run sends through that member,
    // so it must be replaced first.
    client = fresh;
    EXPECT_TRUE(run(HttpRequest::Type::GET, url("/hello")).succeeded);
}

namespace {

// Linux lists one entry per live thread under /proc/self/task, so counting the entries counts
// threads that the test has no handle on.
size_t threadsOfThisProcess()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

TEST_F(HttpClientTest, SendsFromSeveralThreadsAtOnceStartOneWorker)
{
    // A new client has not started its worker yet, which is the moment the test needs. The short
    // ticking afterwards gives threads of the old client time to end before they are counted.
    HttpClient::destroyInstance();
    client = HttpClient::getInstance();
    ASSERT_NE(client, nullptr);
    nettest::tickFor(std::chrono::milliseconds(100));
    const size_t before = threadsOfThisProcess();

    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back([&] {
            // Every sender spins until the flag flips, so the eight calls meet at the worker's
            // first start instead of coming one by one.
            while (!go) {
            }
            // A null request carries no transfer, which leaves the start of the worker as the
            // thing under test.
            client->send(nullptr);
        });
    }
    go = true;
    for (auto& t : senders) {
        t.join();
    }
    // One stop request ends one worker: a second one would wait for work for ever.
    HttpClient::destroyInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The worker may end some time after destroyInstance returns, so the count is polled for up to
    // three seconds instead of being read once.
    while (threadsOfThisProcess() > before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Compared with at most, not equal, because a thread counted in the first reading may itself
    // have ended since.
    EXPECT_LE(threadsOfThisProcess(), before);

    client = HttpClient::getInstance();
    // Goes through the queue on purpose, to show that a new client can start a worker again after
    // the old one was stopped.
    EXPECT_TRUE(run(HttpRequest::Type::GET, url("/hello"), "", {}, false).succeeded);
}

// ---- HTTPS ---------------------------------------------------------------------------------

class HttpsClientTest : public HttpClientTest {
protected:
    static void SetUpTestSuite()
    {
        const auto& certs = nettest::TlsTestCertificates::get();
        ASSERT_TRUE(certs.ok);
        loopbackPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(loopbackPeer->start("http_peer.py", {"--cert", certs.loopbackCert, "--key", certs.loopbackKey}));
        otherHostPeer = new zvtest::LoopbackPeer();
        ASSERT_TRUE(otherHostPeer->start("http_peer.py", {"--cert", certs.otherHostCert, "--key", certs.otherHostKey}));
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, so this also holds when the set-up stopped at a
        // failed assertion before making the peers.
        delete loopbackPeer;
        delete otherHostPeer;
    }

    static zvtest::LoopbackPeer* loopbackPeer;
    static zvtest::LoopbackPeer* otherHostPeer;
};

zvtest::LoopbackPeer* HttpsClientTest::loopbackPeer = nullptr;
zvtest::LoopbackPeer* HttpsClientTest::otherHostPeer = nullptr;

TEST_F(HttpsClientTest, PeerAndHostNameAreVerified)
{
    const auto& certs = nettest::TlsTestCertificates::get();
    const std::string loopback = "https://127.0.0.1:" + std::to_string(loopbackPeer->port()) + "/hello";
    const std::string other = "https://127.0.0.1:" + std::to_string(otherHostPeer->port()) + "/hello";
    const struct {
        const char* name;
        std::string address;
        // In the last row the CA file does vouch for the peer's certificate, so the host name is
        // the one reason left for the refusal. The row before it fails for the opposite reason:
        // right host, wrong CA.
        std::string caFile;
        bool succeeded;
    } cases[] = {
        {"the right CA file", loopback, certs.loopbackCert, true},
        {"no CA file: the system store does not know it", loopback, "", false},
        {"a CA file of another certificate", loopback, certs.otherHostCert, false},
        {"trusted, but issued for another host name", other, certs.otherHostCert, false},
    };
    for (const auto& c : cases) {
        client->setSSLVerification(c.caFile);
        EXPECT_EQ(client->getSSLVerification(), c.caFile);
        const Outcome o = run(HttpRequest::Type::GET, c.address);
        EXPECT_EQ(o.succeeded, c.succeeded) << c.name << ": " << o.error;
        if (c.succeeded) {
            EXPECT_EQ(o.body, "hello world") << c.name;
        } else {
            // The handshake fails before any HTTP is exchanged, so there is no status to report.
            EXPECT_EQ(o.code, -1) << c.name;
        }
    }
    client->setSSLVerification("");
}
