// The network's libraries are opened by the first use that needs them, not at start-up: a
// program that links the whole network layer, makes its managers and never goes online has
// none of them mapped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/netlib/HttpClient.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/UrlLoading.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/support/ProcessMaps.h"

namespace {

using netlib::network::UrlRequest;
using netlib::network::UrlTransfer;

// Exits with 0 when every step holds, else names the first that did not.
void FirstTransferOpensTheLibraries()
{
    const auto fail = [](const char* what, const char* library) {
        std::fprintf(stderr, "%s: %s\n", what, library);
        std::_Exit(1);
    };
    for (const char* library : zvtest::kNetworkLibraries) {
        if (zvtest::LibraryIsMapped(library))
            fail("mapped at start", library);
    }
    // The managers a game makes at start-up (the HTTP client once set the library up as it
    // was made).
    netlib::NetworkMgr::getInstance();
    netlib::network::HttpClient::getInstance();
    for (const char* library : zvtest::kNetworkLibraries) {
        if (zvtest::LibraryIsMapped(library))
            fail("mapped by the managers", library);
    }
    // A port nobody listens on: the refusal is libcurl's own answer.
    UrlRequest request;
    request.url = "http://127.0.0.1:1/";
    nettest::RecordingListener listener;
    UrlTransfer transfer(request, &listener);
    if (!transfer.start())
        fail("not started", "");
    if (!nettest::tickUntil([&] { return !listener.completions.empty(); }))
        fail("no completion", "");
    if (listener.completions[0] != netlib::network::kUrlErrorCannotConnectToHost)
        fail("not refused", "");
    for (const char* library : {"libcurl.so", "libssl.so", "libcrypto.so"}) {
        if (!zvtest::LibraryIsMapped(library))
            fail("not opened by the transfer", library);
    }
    std::_Exit(0);
}

TEST(NetLibrariesTest, TheFirstTransferOpensTheNetworkLibraries)
{
    // A fresh process: this program's other tests may have gone online already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstTransferOpensTheLibraries(), ::testing::ExitedWithCode(0), "");
}

} // namespace
