/*
 * Runs one HTTP request and gathers its outcome in fields the owner polls. startRequest drops any
 * earlier transfer, clears the body, errors and finish flag, sets up pinning and starts the new
 * transfer. The transfer then reports back through the listener methods: a response fills the
 * headers and status, data chunks extend the body, and completion sets finish. Two kinds of
 * failure are kept apart: responseError for a status outside 200..299, connError for a transfer
 * that failed.
 */
#include "framework/netlib/HttpAsynConnection.h"

#include <cstdio>

#include "platform/foundation/Paths.h"

namespace netlib {
namespace network {

const char* const HttpAsynConnection::kBadResponseDomain = "VOZizezizUrirod";
const char* const HttpAsynConnection::kBadResponseDescription = "Bad HTTP Response Code";

namespace {

struct StatusText {
    int code;
    const char* text;
};

// Searched from the top for an exact match; codes without a row fall back to a text for their
// hundred.
constexpr StatusText kStatusTexts[] = {
    {100, "continue"},
    {101, "switching protocols"},
    {200, "no error"},
    {201, "created"},
    {202, "accepted"},
    {203, "non-authoritative information"},
    {204, "no content"},
    {205, "reset content"},
    {206, "partial content"},
    {300, "multiple choices"},
    {301, "moved permanently"},
    {302, "found"},
    {303, "see other"},
    {304, "not modified"},
    {305, "needs proxy"},
    {307, "temporarily redirected"},
    {308, "permanently redirected"},
    {400, "bad request"},
    {401, "unauthorized"},
    {402, "payment required"},
    {403, "forbidden"},
    {404, "not found"},
    {405, "method not allowed"},
    {406, "unacceptable"},
    {407, "proxy authentication required"},
    {408, "request timed out"},
    {409, "conflict"},
    {410, "no longer exists"},
    {411, "length required"},
    {412, "precondition failed"},
    {413, "request too large"},
    {414, "requested URL too long"},
    {415, "unsupported media type"},
    {416, "requested range not satisfiable"},
    {417, "expectation failed"},
    {429, "too many requests"},
    {500, "internal server error"},
    {501, "unimplemented"},
    {502, "bad gateway"},
    {503, "service unavailable"},
    {504, "gateway timed out"},
    {505, "unsupported version"},
};

// The DER certificate named in the bundle; empty when it cannot be read.
std::vector<uint8_t> bundleCertificate(const std::string& name)
{
    std::vector<uint8_t> der;
    const std::string path = zvp::Paths::BundleResourceDir() + "/" + name + ".der";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return der;
    }
    uint8_t buffer[4096];
    size_t n;
    // Reads in blocks until fread returns 0: a 5000-byte file arrives as 4096 and then 904 bytes.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        der.insert(der.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return der;
}

} // namespace

HttpAsynConnection::~HttpAsynConnection()
{
    // Stops the transfer before the fields it reports into go.
    conn.reset();
}

std::string HttpAsynConnection::localizedStringForStatusCode(int64_t code)
{
    for (const auto& row : kStatusTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    // Examples of the fallback: 299 gives "success" and 418 gives "client error". Whatever lies
    // outside 100..499 ends as "server error", including 0 and negative codes.
    if (code >= 100 && code < 200) {
        return "informational";
    }
    if (code >= 200 && code < 300) {
        return "success";
    }
    if (code >= 300 && code < 400) {
        return "redirected";
    }
    if (code >= 400 && code < 500) {
        return "client error";
    }
    return "server error";
}

void HttpAsynConnection::startRequest(const UrlRequest& request)
{
    // The old transfer goes first, so that it cannot report into the fields being cleared for the
    // new one.
    conn.reset();
    finish = false;
    responseData.clear();
    _getDataTime = 0;
    responseError.reset();
    connError.reset();
    conn = std::make_unique<UrlTransfer>(request, this);
    _pinned = !sslFile.empty();
    if (_pinned) {
        // The pin has to be in place before start(), since the handshake depends on it.
        std::vector<uint8_t> der = bundleCertificate(sslFile);
        // An unreadable certificate pins nothing that could match: the bytes stay non-empty so
        // that the handshake is refused instead of falling back to the system store.
        conn->setPinnedCertificateDer(der.empty() ? std::vector<uint8_t>{0} : std::move(der));
    }
    // If the transfer does not start, finish is set here; an owner polling it would otherwise wait
    // for a completion that may not come.
    if (!conn->start()) {
        connError = std::make_shared<UrlError>(urlErrorFromCurl(-1, "No loop to run the connection on."));
        finish = true;
    }
}

void HttpAsynConnection::transferDidReceiveResponse(const UrlResponse& response)
{
    responseHeader.clear();
    for (const auto& field : response.headerFields) {
        auto it = responseHeader.find(field.first);
        if (it == responseHeader.end()) {
            responseHeader.emplace(field.first, field.second);
        } else {
            // A repeated field is joined into one value in order of arrival: "a" and then "b"
            // become "a, b".
            it->second += ", " + field.second;
        }
    }
    _responseCode = response.statusCode;
    // 200 is given "OK" here and so never shows the table's "no error".
    statusString = _responseCode == 200 ? std::string("OK") : localizedStringForStatusCode(_responseCode);
    // A bad status does not end the transfer: finish stays unset and the body that follows is
    // still collected.
    if (_responseCode < 200 || _responseCode > 299) {
        responseError = std::make_shared<UrlError>();
        responseError->domain = kBadResponseDomain;
        responseError->code = _responseCode;
        responseError->localizedDescription = kBadResponseDescription;
    }
    // Should another response follow, body bytes gathered for the previous one are dropped.
    responseData.clear();
}

void HttpAsynConnection::transferDidReceiveData(std::vector<uint8_t>&& chunk)
{
    responseData.insert(responseData.end(), chunk.begin(), chunk.end());
    // Counts the chunks received, not a time: three chunks leave it at 3, whatever their sizes.
    ++_getDataTime;
}

void HttpAsynConnection::transferDidComplete(const UrlError* error)
{
    if (error != nullptr) {
        // A copy is kept, because the code may be replaced below. Without pinning, the same two
        // errors keep their original codes.
        connError = std::make_shared<UrlError>(*error);
        // A pinned certificate that does not vouch for the server refuses the challenge.
        if (_pinned &&
            (error->code == kUrlErrorServerCertificateUntrusted || error->code == kUrlErrorSecureConnectionFailed)) {
            connError->code = kUserCancelledAuthentication;
        }
    }
    // Set last, so that connError is already in place when the owner sees the flag. It marks the
    // end, not success; both error fields still need checking.
    finish = true;
}

} // namespace network
} // namespace netlib
