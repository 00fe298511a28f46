#pragma once
// The framework's one entry into the HTTP client: a URL and two plain callbacks in, the
// status and then the body out, on the main thread.
#include <string>

#include "framework/netlib/HttpRequest.h"
#include "framework/netlib/Ref.h"

namespace netlib {

namespace network {
class HttpClient;
class HttpResponse;
} // namespace network

class NetHttpClient : public Ref {
public:
    NetHttpClient();
    ~NetHttpClient() override;

    // Either callback may be empty. immediate: a thread of its own; otherwise the queue.
    void RequestUrl(const std::string& url, const network::HttpDataCallback& dataCallback,
                    const network::HttpStatusCallback& statusCallback, network::HttpRequest::Type type, bool immediate);

    void onHttpRequestCompleted(network::HttpClient* sender, network::HttpResponse* response);

    void onUpdate(float dt);
};

} // namespace netlib
