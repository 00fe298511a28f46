#pragma once
// The answer to one HttpRequest: success, body, raw header lines, code and error text.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/netlib/HttpRequest.h"
#include "framework/netlib/Ref.h"

namespace netlib {
namespace network {

class HttpResponse : public Ref {
public:
    // Retains the request.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }
    // Takes over a reference to the request that the caller holds (no retain), for a
    // response built on a thread that must not touch reference counts the main thread uses.
    void adoptHttpRequest(HttpRequest* request) { _pHttpRequest = request; }
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    int64_t getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }
    void setResponseHeader(const std::vector<char>& data) { _responseHeader = data; }
    void setResponseCode(int64_t value) { _responseCode = value; }
    void setErrorBuffer(const char* value) { _errorBuffer = value != nullptr ? value : ""; }

private:
    HttpRequest* _pHttpRequest;
    bool _succeed;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode;
    std::string _errorBuffer;
};

} // namespace network
} // namespace netlib
