#pragma once
// One HTTP request at a time through the URL-loading layer, its events arriving on the main
// thread's loop: the answer's header fields, status and body are collected, and the server's
// certificate can be pinned to a DER certificate of the application bundle. The owner polls
// `finish` and then reads the results.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/netlib/UrlLoading.h"

namespace netlib {
namespace network {

class HttpAsynConnection : public UrlTransferListener {
public:
    // Domain of the error kept for a status outside 200..299.
    static const char* const kBadResponseDomain;      // "VOZizezizUrirod"
    static const char* const kBadResponseDescription; // "Bad HTTP Response Code"
    // The loading layer's code for a refused certificate challenge.
    static constexpr int64_t kUserCancelledAuthentication = -1012;

    HttpAsynConnection() = default;
    ~HttpAsynConnection() override;

    std::string srcURL;
    std::string sslFile; // empty: no pinning
    std::map<std::string, std::string> responseHeader;
    std::vector<uint8_t> responseData;
    std::string statusString;
    std::shared_ptr<UrlError> responseError;
    std::shared_ptr<UrlError> connError;
    std::unique_ptr<UrlTransfer> conn;
    bool finish = false;
    void* runLoop = nullptr; // kept for the owner

    int64_t getDataTime() const { return _getDataTime; }
    int64_t responseCode() const { return _responseCode; }

    void startRequest(const UrlRequest& request);

    // The platform's text for a status code.
    static std::string localizedStringForStatusCode(int64_t code);

private:
    void transferDidReceiveResponse(const UrlResponse& response) override;
    void transferDidReceiveData(std::vector<uint8_t>&& chunk) override;
    void transferDidWriteData(int64_t, int64_t, int64_t) override {}
    void transferDidResumeAtOffset(int64_t, int64_t) override {}
    void transferDidComplete(const UrlError* error) override;

    int64_t _getDataTime = 0;
    int64_t _responseCode = 0;
    bool _pinned = false;
};

} // namespace network
} // namespace netlib
