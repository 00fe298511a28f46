/*
 * Downloads one text document over HTTP and hands it, or an error, to a delegate. A load first
 * cancels the previous one, then obtains the user agent from a hidden web view or from the cached
 * value, builds the request and starts a transfer. The transfer calls back into this object with
 * the status, the body chunks and the completion, where the outcome is decided. A generation
 * counter ties the asynchronous user-agent answer to the load that asked for it.
 */
#include "framework/services/AdServerCommunicator.h"

#include "framework/core/Exports.h"
#include "framework/core/WyxLog.h"
#include "framework/services/KwqPromoDataParser.h"
#include "platform/uikit/View.h"
#include "platform/webkit/WebView.h"

namespace WyxExtension {

const char* const kAdServerCommunicatorErrorDomain = "com.zipvane.grid.AdServerCommunicator";

namespace {

// Decodes each sequence to a code point and checks its range as well as its byte pattern. E2 82 AC
// starts as 2, becomes 0x82, then 0x20AC, and passes. An empty string is valid.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; checking here also keeps the inner
        // loop within the string.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects values written in more bytes than they need, those above 0x10FFFF, and
        // surrogates: C0 80 decodes to 0, below 0x80, and ED A0 80 decodes to 0xD800.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace

AdServerCommunicator::~AdServerCommunicator() {
    *alive_ = false;
    cancel();
}

// Reports nothing to the delegate. Raising the generation also drops a load that is still waiting
// for its user agent and has no transfer to cancel yet.
void AdServerCommunicator::cancel() {
    loading = false;
    ++generation_;
    if (sessionDataTask) {
        sessionDataTask->cancel();
        sessionDataTask.reset();
    }
}

PromoError AdServerCommunicator::errorForStatusCode(long status) {
    PromoError e;
    e.domain = kAdServerCommunicatorErrorDomain;
    e.code = status;
    e.localizedDescription = "Status code " + std::to_string(status) + ".";
    return e;
}

// The handler runs before this returns when the agent is cached, and otherwise from the script's
// completion, so callers must cope with both.
void AdServerCommunicator::requestUserAgentWithCompletionHandler(
    const std::function<void(const std::string&, const PromoError*)>& handler) {
    if (haveUserAgent) {
        handler(userAgent, nullptr);
        return;
    }
    if (!webView) {
        zvp::Rect frame;
        if (auto* root = static_cast<zvp::View*>(__wyx_c_ios_get_root_view())) frame = root->Frame();
        webView = std::make_shared<zvp::WebView>(frame);
        // The view exists only to evaluate the script and is not meant to be seen.
        webView->SetHidden(true);
    }
    // The completion may arrive after this object is gone. The weak pointer expires with alive_,
    // so it is tested before any member is touched.
    std::weak_ptr<bool> alive = alive_;
    webView->EvaluateJavaScript(
        "navigator.userAgent", [this, alive, handler](const std::string& result, const std::string& error) {
            if (alive.expired()) return;
            WyxLog(("GRID WKWebView Error " + (error.empty() ? std::string("(null)") : error)).c_str());
            WyxLog(("GRID WKWebView Result " + result).c_str());
            userAgent = result;
            haveUserAgent = true;
            if (error.empty()) {
                handler(userAgent, nullptr);
            } else {
                PromoError e{kAdServerCommunicatorErrorDomain, -1, error};
                handler(userAgent, &e);
            }
        });
}

void AdServerCommunicator::adRequestForURL(
    const std::string& url, const std::function<void(const netlib::network::UrlRequest*, const PromoError*)>& handler) {
    requestUserAgentWithCompletionHandler([url, handler](const std::string& agent, const PromoError* error) {
        netlib::network::UrlRequest request;
        request.url = url;
        request.method = "GET";
        request.headers.push_back("User-Agent: " + agent);
        // The loader keeps no cache, so every request reaches the server, as a reload that
        // ignores local data does.
        request.handleCookies = true;
        request.timeoutSeconds = 10;
        // A body is held whole in memory as it arrives: one past the bound (a server that
        // never stops) ends as an error before it exhausts the memory.
        request.maxBodyBytes = static_cast<int64_t>(kPromoMaxDocumentBytes);
        // The request is a local, so the pointer is good only during the handler call. It is
        // passed even when the user agent lookup gave an error.
        handler(&request, error);
    });
}

void AdServerCommunicator::loadURL(const std::string& url) {
    cancel();
    URL = url;
    // Taken after cancel has raised the counter. If a second load begins while the first waits,
    // the first holds 1 and the counter is 2, so its answer is ignored.
    const unsigned generation = generation_;
    adRequestForURL(url, [this, generation](const netlib::network::UrlRequest* request, const PromoError*) {
        if (request == nullptr || generation != generation_) return;
        // Cleared before the transfer starts, so no status or bytes of an earlier response mix
        // into this one.
        haveResponse_ = false;
        status_ = 0;
        body_.clear();
        haveData_ = false;
        sessionDataTask = std::make_unique<netlib::network::UrlTransfer>(*request, this);
        if (!sessionDataTask->start()) {
            sessionDataTask.reset();
            return;
        }
        loading = true;
    });
}

void AdServerCommunicator::transferDidReceiveResponse(const netlib::network::UrlResponse& response) {
    haveResponse_ = true;
    status_ = response.statusCode;
}

// Chunks are joined raw, and UTF-8 is checked only on the whole body, since a character may be
// split across two chunks.
void AdServerCommunicator::transferDidReceiveData(std::vector<uint8_t>&& chunk) {
    haveData_ = true;
    body_.append(chunk.begin(), chunk.end());
}

void AdServerCommunicator::transferDidComplete(const PromoError* error) {
    if (error != nullptr) {
        loading = false;
        if (delegate) delegate->communicatorDidFailWithError(*error);
        return;
    }
    if (!haveResponse_) return;
    // The body of an error response is not passed on; the delegate gets only the status, such as
    // "Status code 404.".
    if (status_ >= 400) {
        loading = false;
        if (delegate) delegate->communicatorDidFailWithError(errorForStatusCode(status_));
        return;
    }
    // An empty body still is data: the delegate decides what an empty document means.
    loading = false;
    // Moving the body to a local empties body_ first, so a delegate that starts another load from
    // the callback cannot alter the text it is reading. The pointer it gets is valid only during
    // the call.
    std::string text;
    text.swap(body_);
    if (delegate) delegate->communicatorDidReceiveAdResponse(ValidUtf8(text) ? &text : nullptr);
}

} // namespace WyxExtension
