/*
 * Wraps a URL and two callbacks in a request, hands it to the shared HTTP client and passes the
 * outcome back. A success gives status 0 and then the body; a failure gives status -1 and no body.
 * The request itself carries the callbacks and the log tag to the completion, so nothing about a
 * pending request is kept here.
 */
#include "framework/netlib/NetHttpClient.h"

#include <new>
#include <string>

#include "framework/netlib/HttpClient.h"
#include "framework/netlib/HttpResponse.h"
#include "framework/netlib/Log.h"

namespace netlib {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

namespace {

// What the completion's log line names of a request: its address without the query and the
// fragment (which may carry tokens or what the player typed), without a user name or
// password, and with control characters spelled out, so that the line stays one line.
std::string shownUrl(const std::string& url)
{
    // Cutting here first keeps a '/' or '@' in the query out of the searches below.
    std::string shown = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t host = scheme + 3;
        const size_t path = shown.find('/', host);
        const size_t at = shown.rfind('@', path == std::string::npos ? std::string::npos : path - 1);
        if (at != std::string::npos && at >= host) {
            shown.erase(host, at + 1 - host);
        }
    }
    std::string out;
    for (const char c : shown) {
        // Unsigned, or bytes from 0x80 up could compare below 0x20 and UTF-8 text would be
        // escaped; a line feed, 0x0A, becomes %0A.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char* digits = "0123456789ABCDEF";
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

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
    // The lambda keeps a plain pointer to this object, which must still exist when the response
    // arrives.
    request->setResponseCallback(
        [this](HttpClient* sender, HttpResponse* response) { onHttpRequestCompleted(sender, response); });
    request->setDataCallback(dataCallback);
    request->setStatusCallback(statusCallback);
    HttpClient* client = HttpClient::getInstance();
    if (immediate) {
        request->setTag("GET immediate " + shownUrl(url));
        if (client != nullptr) {
            client->sendImmediate(request);
        }
    } else {
        request->setTag("GET " + shownUrl(url));
        if (client != nullptr) {
            client->send(request);
        }
    }
    // Gives up this function's own hold on the request, also when there was no client to send it.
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
            // An empty body still reaches the callback, as null and 0, so receivers must expect a
            // null pointer.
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
