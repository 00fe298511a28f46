#pragma once
// One HTTP request of the runtime's client: method, address, body, header lines and the
// callbacks its answer is delivered to on the main thread.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/netlib/Ref.h"

namespace netlib {
namespace network {

class HttpClient;
class HttpResponse;

typedef std::function<void(HttpClient* client, HttpResponse* response)> ccHttpRequestCallback;
typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);

#define httpresponse_selector(_SELECTOR) static_cast<netlib::network::SEL_HttpResponse>(&_SELECTOR)

// The two plain callbacks of a framework request: the body (only on success) and the
// status, 0 for success and -1 for failure, always called first.
typedef std::function<void(char* data, uint32_t size)> HttpDataCallback;
typedef std::function<void(int32_t status)> HttpStatusCallback;

class HttpRequest : public Ref {
public:
    enum class Type : int {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest();
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const char* getUrl() const { return _url.c_str(); }

    void setRequestData(const char* buffer, size_t len);
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    ssize_t getRequestDataSize() const { return static_cast<ssize_t>(_requestData.size()); }

    void setTag(const std::string& tag) { _tag = tag; }
    const char* getTag() const { return _tag.c_str(); }

    // The older form: the selector is called on the target, which the caller has retained
    // and the request releases when it is destroyed.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _pTarget; }
    SEL_HttpResponse getSelector() const { return _pSelector; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    // Complete header lines ("Name: value").
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    void setDataCallback(const HttpDataCallback& callback) { _dataCallback = callback; }
    const HttpDataCallback& getDataCallback() const { return _dataCallback; }
    void setStatusCallback(const HttpStatusCallback& callback) { _statusCallback = callback; }
    const HttpStatusCallback& getStatusCallback() const { return _statusCallback; }

private:
    Type _requestType;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _pTarget;
    SEL_HttpResponse _pSelector;
    ccHttpRequestCallback _callback;
    std::vector<std::string> _headers;
    HttpDataCallback _dataCallback;
    HttpStatusCallback _statusCallback;
};

} // namespace network
} // namespace netlib
