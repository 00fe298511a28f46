#include "framework/netlib/NetHttpClient.h"

#include <new>

#include "framework/netlib/HttpClient.h"
#include "framework/netlib/HttpResponse.h"
#include "framework/netlib/Log.h"

namespace netlib {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

NetHttpClient::NetHttpClient() = default;

NetHttpClient::~NetHttpClient() = default;

void NetHttpClient::RequestUrl(const std::string& url, const network::HttpDataCallback& dataCallback,
                               const network::HttpStatusCallback& statusCallback, HttpRequest::Type type,
                               bool immediate)
{
    HttpRequest* request = new (std::nothrow) HttpRequest();
    if (request == nullptr) {
        return;
    }
    request->setUrl(url);
    request->setRequestType(type);
    request->setResponseCallback(
        [this](HttpClient* sender, HttpResponse* response) { onHttpRequestCompleted(sender, response); });
    request->setDataCallback(dataCallback);
    request->setStatusCallback(statusCallback);
    HttpClient* client = HttpClient::getInstance();
    if (immediate) {
        request->setTag("GET immediate test1");
        if (client != nullptr) {
            client->sendImmediate(request);
        }
    } else {
        request->setTag("GET test1");
        if (client != nullptr) {
            client->send(request);
        }
    }
    request->release();
}

void NetHttpClient::onHttpRequestCompleted(HttpClient* /*sender*/, HttpResponse* response)
{
    if (response == nullptr) {
        log("ERROR : WYX : NETLIB : NetHttpClient::onHttpRequestCompleted : response = null ");
        return;
    }
    HttpRequest* request = response->getHttpRequest();
    if (request->getTag()[0] != '\0') {
        log("[NetHttpClient] : %s completed", request->getTag());
    }
    log("[NetHttpClient] : response code: %ld", static_cast<long>(response->getResponseCode()));

    if (response->isSucceed()) {
        if (request->getStatusCallback()) {
            request->getStatusCallback()(0);
        }
        if (request->getDataCallback()) {
            std::vector<char>* body = response->getResponseData();
            if (body->empty()) {
                request->getDataCallback()(nullptr, 0);
            } else {
                request->getDataCallback()(body->data(), static_cast<uint32_t>(body->size()));
            }
        }
    } else {
        log("[NetHttpClient] : response failed");
        log("[NetHttpClient] : error buffer: %s", response->getErrorBuffer());
        if (request->getStatusCallback()) {
            request->getStatusCallback()(-1);
        }
    }
}

void NetHttpClient::onUpdate(float /*dt*/) {}

} // namespace netlib
