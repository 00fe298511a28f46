#pragma once
// Fetches the grid's metadata document, one request at a time, with the browser's user agent.
#include <memory>
#include <string>

#include "framework/netlib/UrlLoading.h"

namespace zvp {
class WebView;
}

namespace WyxExtension {

using PromoError = netlib::network::UrlError;

class AdServerCommunicatorDelegate {
public:
    virtual ~AdServerCommunicatorDelegate() = default;
    // Null when the body is not valid UTF-8.
    virtual void communicatorDidReceiveAdResponse(const std::string* response) = 0;
    virtual void communicatorDidFailWithError(const PromoError& error) = 0;
};

extern const char* const kAdServerCommunicatorErrorDomain;

class AdServerCommunicator : public netlib::network::UrlTransferListener {
public:
    explicit AdServerCommunicator(AdServerCommunicatorDelegate* delegate) : delegate(delegate) {}
    ~AdServerCommunicator() override;

    void loadURL(const std::string& url);
    void cancel();
    void adRequestForURL(const std::string& url,
                         const std::function<void(const netlib::network::UrlRequest*, const PromoError*)>& handler);
    void requestUserAgentWithCompletionHandler(
        const std::function<void(const std::string& agent, const PromoError*)>& handler);
    static PromoError errorForStatusCode(long status);

    // Not retained: the owner clears it before it goes away.
    AdServerCommunicatorDelegate* delegate = nullptr;
    bool loading = false;
    std::string URL;
    std::string userAgent;
    bool haveUserAgent = false;
    std::unique_ptr<netlib::network::UrlTransfer> sessionDataTask;
    std::shared_ptr<zvp::WebView> webView;

private:
    void transferDidReceiveResponse(const netlib::network::UrlResponse& response) override;
    void transferDidReceiveData(std::vector<uint8_t>&& chunk) override;
    void transferDidWriteData(int64_t, int64_t, int64_t) override {}
    void transferDidResumeAtOffset(int64_t, int64_t) override {}
    void transferDidComplete(const PromoError* error) override;

    bool haveResponse_ = false;
    long status_ = 0;
    std::string body_;
    bool haveData_ = false;
    // Bumped by every load and cancel, so a user-agent answer of an older load is dropped.
    unsigned generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace WyxExtension
