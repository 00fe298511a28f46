#pragma once
// The web-view stand-in: it loads page files from disk and keeps the navigation history
// (back and forward) and a log of every navigation asked for, but draws nothing and runs no
// script. Reads are confined to the folder the page was loaded with, as a file-URL load
// that allows read access only to that folder is on the device. Other addresses reach the
// view only when the delegate allows them, and then fail: the stand-in has no network.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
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
    // A failure after the page had begun to arrive.
    virtual void DidFailNavigation(WebView& view, const std::string& url, const std::string& error) {
        (void)view;
        (void)url;
        (void)error;
    }
    // A failure before any of the page arrived (no answer, no file, no access), with the
    // platform's URL error code; by default reported as any other failure.
    virtual void DidFailProvisionalNavigation(WebView& view, const std::string& url, long code,
                                              const std::string& error) {
        (void)code;
        DidFailNavigation(view, url, error);
    }
};

// The page's script posts messages to handlers registered by name in the configuration.
class WebScriptMessageHandler {
public:
    virtual ~WebScriptMessageHandler() = default;
    virtual void DidReceiveScriptMessage(WebView& view, const std::string& name, const std::string& body) = 0;
};

// A script the view injects into its pages (kept, not run: the stand-in runs no script).
struct WebUserScript {
    std::string source;
    bool atDocumentEnd = true;
    bool forMainFrameOnly = true;
};

// What a view is made with; the handlers are not retained (their owner outlives the view).
struct WebViewConfiguration {
    std::vector<WebUserScript> userScripts;
    std::map<std::string, WebScriptMessageHandler*> scriptMessageHandlers;
};

// The page's requests for user interface: new windows, script panels, context menus and link
// previews. The defaults answer as a view without a UI delegate does.
class WebUIDelegate {
public:
    virtual ~WebUIDelegate() = default;
    // A link or script asks for a new window; null target frame or another frame than the
    // main one. The answer is the view to load it in (null: none).
    virtual WebView* CreateWebView(WebView& view, const std::string& url, bool targetIsMainFrame) {
        (void)view, (void)url, (void)targetIsMainFrame;
        return nullptr;
    }
    virtual void RunJavaScriptAlertPanel(WebView& view, const std::string& message, std::function<void()> done) {
        (void)view, (void)message;
        if (done) done();
    }
    virtual void RunJavaScriptConfirmPanel(WebView& view, const std::string& message, std::function<void(bool)> done) {
        (void)view, (void)message;
        if (done) done(false);
    }
    virtual void RunJavaScriptTextInputPanel(WebView& view, const std::string& prompt, const std::string& defaultText,
                                             std::function<void(const std::string*)> done) {
        (void)view, (void)prompt, (void)defaultText;
        if (done) done(nullptr);
    }
    // Context menu of a page element (its link address): the answer says whether a menu shows.
    virtual void ContextMenuConfigurationForElement(WebView& view, const std::string& element,
                                                    std::function<void(bool hasMenu)> done) {
        (void)view, (void)element;
        if (done) done(true);
    }
    virtual void ContextMenuWillPresentForElement(WebView& view, const std::string& element) {
        (void)view, (void)element;
    }
    virtual void ContextMenuForElementWillCommit(WebView& view, const std::string& element,
                                                 const std::string& animator) {
        (void)view, (void)element, (void)animator;
    }
    virtual void ContextMenuDidEndForElement(WebView& view, const std::string& element) { (void)view, (void)element; }
    // Link previews (a hard press on a link).
    virtual bool ShouldPreviewElement(WebView& view, const std::string& element) {
        (void)view, (void)element;
        return true;
    }
    virtual std::shared_ptr<View> PreviewingViewControllerForElement(WebView& view, const std::string& element) {
        (void)view, (void)element;
        return nullptr;
    }
    virtual void CommitPreviewingViewController(WebView& view, const std::shared_ptr<View>& preview) {
        (void)view, (void)preview;
    }
};

class WebView : public View {
public:
    // Page files larger than this are refused.
    static constexpr size_t kMaxPageBytes = 16u << 20;

    // A request's time-out when the caller gives none (the platform's default).
    static constexpr double kDefaultTimeoutSeconds = 60.0;
    static constexpr const char* kTimedOutError = "The request timed out.";
    // The platform's URL error codes of the failures before a page arrives.
    static constexpr long kErrorTimedOut = -1001;
    static constexpr long kErrorNotConnected = -1009;
    static constexpr long kErrorFileDoesNotExist = -1100;
    static constexpr long kErrorNoPermissionsToReadFile = -1102;
    static constexpr long kErrorDataLengthExceedsMaximum = -1103;
    static constexpr long kErrorCannotOpenFile = -3000;

    WebView() = default;
    explicit WebView(const Rect& frame) : View(frame) {}
    WebView(const Rect& frame, WebViewConfiguration configuration)
        : View(frame), configuration_(std::move(configuration)) {}
    ~WebView() override;

    const WebViewConfiguration& Configuration() const { return configuration_; }
    void SetUIDelegate(WebUIDelegate* delegate) { uiDelegate_ = delegate; }
    WebUIDelegate* UIDelegate() const { return uiDelegate_; }
    bool AllowsBackForwardNavigationGestures() const { return backForwardGestures_; }
    void SetAllowsBackForwardNavigationGestures(bool on) { backForwardGestures_ = on; }

    // The delegate is not retained (the controller that owns the view is its delegate).
    void SetNavigationDelegate(WebNavigationDelegate* delegate) { delegate_ = delegate; }
    WebNavigationDelegate* NavigationDelegate() const { return delegate_; }

    // Loads a "file://" URL (or an absolute path), allowing reads below readAccessFolder
    // only, or of that one file when it names a file. Answers whether the page loaded.
    bool LoadFileURL(const std::string& fileUrl, const std::string& readAccessFolder);
    // The user follows a link of the current page: a relative address is resolved against
    // the page; a fragment alone stays on the page. Answers whether a page loaded.
    bool FollowLink(const std::string& href);

    // Any other address (the feed's https page, a link the page follows): the delegate
    // decides; an allowed address that is not a file URL fails, as the stand-in has no
    // network. Answers whether a page loaded.
    bool LoadURL(const std::string& url);
    // The same with the request's own time-out. An address of an unanswered host starts and
    // then fails with kTimedOutError once the time-out has passed on the host clock.
    bool LoadRequest(const std::string& url, double timeoutSeconds);
    double LastRequestTimeout() const { return lastTimeout_; }
    bool IsLoading() const { return pending_ != 0; }
    // Stand-in network: addresses of this host are never answered (tests).
    static void SetUnansweredHost(const std::string& host);

    // What the page does (tests drive it as a page or its reader would). A script message
    // answers whether a handler of that name took it.
    bool PostScriptMessage(const std::string& name, const std::string& body);
    // A link asks for a new window; answers whether a view loaded it.
    bool RequestNewWindow(const std::string& url, bool targetIsMainFrame);
    void RequestAlert(const std::string& message, std::function<void()> done);
    void RequestConfirm(const std::string& message, std::function<void(bool)> done);
    void RequestTextInput(const std::string& prompt, const std::string& defaultText,
                          std::function<void(const std::string*)> done);
    // A long press on a link: the menu is asked for, then shown, chosen from and closed.
    // Answers whether a menu was shown.
    bool LongPressElement(const std::string& element);
    // A hard press on a link: answers whether a preview was shown.
    bool PeekElement(const std::string& element);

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
    bool ReadPage(const std::string& url, std::string* content, long* code, std::string* error) const;

    WebNavigationDelegate* delegate_ = nullptr;
    WebUIDelegate* uiDelegate_ = nullptr;
    WebViewConfiguration configuration_;
    bool backForwardGestures_ = false;
    double lastTimeout_ = kDefaultTimeoutSeconds;
    // The load waiting for an answer (0: none); a newer load or the view's end drops it.
    unsigned pending_ = 0;
    unsigned loads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string readAccess_;
    std::vector<std::string> history_;
    size_t index_ = 0;
    std::string content_;
    std::vector<std::string> log_;
    std::string userAgent_ = DefaultUserAgent();
    std::map<std::string, std::pair<std::string, std::string>> scripts_;
};

} // namespace zvp
