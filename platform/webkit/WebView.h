#pragma once
// The web-view stand-in: it loads page files from disk and keeps the navigation history
// (back and forward) and a log of every navigation asked for, but draws nothing and runs no
// script. Reads are confined to the folder the page was loaded with, as a file-URL load
// that allows read access only to that folder is on the device. Other addresses reach the
// view only when the delegate allows them, and then fail: the stand-in has no network.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/View.h"

namespace zvp {

class WebView;

// Decisions and reports of a web view's navigations, on the main thread.
class WebNavigationDelegate {
public:
    virtual ~WebNavigationDelegate() = default;
    // Whether the view may load the address (links, back and forward ask too).
    virtual bool DecidePolicyForNavigation(WebView& view, const std::string& url) {
        (void)view;
        (void)url;
        return true;
    }
    virtual void DidStartNavigation(WebView& view) { (void)view; }
    virtual void DidFinishNavigation(WebView& view) { (void)view; }
    virtual void DidFailNavigation(WebView& view, const std::string& url, const std::string& error) {
        (void)view;
        (void)url;
        (void)error;
    }
};

class WebView : public View {
public:
    // Page files larger than this are refused.
    static constexpr size_t kMaxPageBytes = 16u << 20;

    WebView() = default;
    explicit WebView(const Rect& frame) : View(frame) {}

    // The delegate is not retained (the controller that owns the view is its delegate).
    void SetNavigationDelegate(WebNavigationDelegate* delegate) { delegate_ = delegate; }
    WebNavigationDelegate* NavigationDelegate() const { return delegate_; }
    unsigned AutoresizingMask() const { return autoresizingMask_; }
    void SetAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

    // Loads a "file://" URL (or an absolute path), allowing reads below readAccessFolder
    // only. Answers whether the page loaded.
    bool LoadFileURL(const std::string& fileUrl, const std::string& readAccessFolder);
    // The user follows a link of the current page: a relative address is resolved against
    // the page; a fragment alone stays on the page. Answers whether a page loaded.
    bool FollowLink(const std::string& href);

    // Any other address (the feed's https page, a link the page follows): the delegate
    // decides; an allowed address that is not a file URL fails, as the stand-in has no
    // network. Answers whether a page loaded.
    bool LoadURL(const std::string& url);

    // Script evaluation. The stand-in runs no script: "navigator.userAgent" answers the
    // view's user agent, "document.body.innerHTML" the page's bytes, and any other script
    // the answer a test set for it (or an error). The completion runs on the main queue,
    // as the engine answers asynchronously.
    using ScriptCompletion = std::function<void(const std::string& result, const std::string& error)>;
    void EvaluateJavaScript(const std::string& script, ScriptCompletion completion);
    void SetScriptResult(const std::string& script, const std::string& result, const std::string& error = "");
    std::string UserAgent() const { return userAgent_; }
    void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
    static const char* DefaultUserAgent();

    bool CanGoBack() const { return index_ > 0; }
    bool CanGoForward() const { return index_ + 1 < history_.size(); }
    bool GoBack();
    bool GoForward();

    // The page shown ("" before the first load) and its bytes.
    std::string URL() const { return history_.empty() ? std::string() : history_[index_]; }
    const std::string& Content() const { return content_; }
    // Every address a navigation was asked for, in order, whatever became of it.
    const std::vector<std::string>& NavigationLog() const { return log_; }
    const std::vector<std::string>& History() const { return history_; }

    // "file:///a%20b/c.html#x" -> "/a b/c.html"; "" when the URL is not a file URL.
    static std::string FilePathOf(const std::string& url);
    static std::string FileURLOf(const std::string& path);

private:
    enum class Kind { New, Back, Forward };
    bool Navigate(const std::string& url, Kind kind);
    bool ReadPage(const std::string& url, std::string* content, std::string* error) const;

    WebNavigationDelegate* delegate_ = nullptr;
    unsigned autoresizingMask_ = 0;
    std::string readAccess_;
    std::vector<std::string> history_;
    size_t index_ = 0;
    std::string content_;
    std::vector<std::string> log_;
    std::string userAgent_ = DefaultUserAgent();
    std::map<std::string, std::pair<std::string, std::string>> scripts_;
};

} // namespace zvp
