/*
 * Serves page files from disk the way a browser view would, with history, delegate callbacks and
 * simulated time-outs. Loads, page links, back and forward meet in Navigate, which logs the
 * address, asks the delegate, has ReadPage fetch the bytes and only then changes the page and the
 * history. A fragment link and a load from the unanswered host stop short of Navigate and write
 * the log themselves. ReadPage admits a file only under readAccess_, which LoadFileURL alone sets,
 * so no file can be read before the first LoadFileURL.
 */
#include "platform/webkit/WebView.h"

#include "platform/dispatch/MainQueue.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zvp {
namespace {

namespace fs = std::filesystem;

// Answers -1 for a character that is no hex digit, which lets FilePathOf keep a malformed escape
// as plain text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether the address names a scheme ("https:", "mailto:") rather than a relative path.
bool HasScheme(const std::string& href) {
    // A slash ends the scan with false, so "dir/a:b" counts as a relative path although it holds a
    // colon.
    for (size_t i = 0; i < href.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(href[i]);
        if (c == ':') return i > 0;
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
        if (i == 0 && !std::isalpha(c)) return false;
    }
    return false;
}

std::string StripFragment(const std::string& url) {
    const size_t hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

// The folder with symbolic links resolved, so that a link cannot lead out of it.
std::string CanonicalFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(folder), ec);
    // An empty folder is how a failure is passed on: IsInside refuses every path against it.
    if (ec) return std::string();
    return p.string();
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const std::string resolved = fs::weakly_canonical(fs::path(path), ec).string();
    if (ec) return false;
    // Access given to one file lets it read that file alone.
    if (resolved == folder) return true;
    if (resolved.size() <= folder.size() || resolved.compare(0, folder.size(), folder) != 0) return false;
    // A shared prefix is not enough, the match must end at a folder boundary: against "/a/b",
    // "/a/bc" has 'c' at index 4 and is refused, while "/a/b/c" has '/' there. The first test
    // covers the root folder, whose own last character is the slash.
    return folder.back() == '/' || resolved[folder.size()] == '/';
}

} // namespace

std::string WebView::FilePathOf(const std::string& url) {
    static const std::string kScheme = "file://";
    std::string rest;
    if (url.compare(0, kScheme.size(), kScheme) == 0) {
        rest = url.substr(kScheme.size());
        // "file://localhost/..." names the same file as "file:///...".
        if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
        // What follows the scheme must now be an absolute path; any other host name left in front
        // makes this no local file.
        if (rest.empty() || rest[0] != '/') return std::string();
    } else if (!url.empty() && url[0] == '/') {
        rest = url;
    } else {
        return std::string();
    }
    // The fragment and the query are cut before the escapes are decoded, so "%23" and "%3F" can
    // still stand for '#' and '?' in a file name: "/a%23b#c" gives "/a#b".
    rest = StripFragment(rest);
    const size_t query = rest.find('?');
    if (query != std::string::npos) rest.resize(query);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            const char decoded = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            // A NUL byte would cut the path short of what the URL names.
            if (decoded == '\0') return std::string();
            path += decoded;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // Normalised after decoding, so that dot segments written as escapes are folded too.
    return fs::path(path).lexically_normal().string();
}

std::string WebView::FileURLOf(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes are taken unsigned to keep c >> 4 within the 16 digits of kHex. A space (0x20)
    // becomes "%20", and '#' becomes "%23", which FilePathOf will not take for a fragment.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

bool WebView::LoadFileURL(const std::string& fileUrl, const std::string& readAccessFolder) {
    // Set before navigating, because ReadPage checks against it; it stays in force for later
    // links, back and forward.
    readAccess_ = CanonicalFolder(readAccessFolder);
    const std::string path = FilePathOf(fileUrl);
    return Navigate(path.empty() ? fileUrl : FileURLOf(path), Kind::New);
}

bool WebView::FollowLink(const std::string& href) {
    if (href.empty()) return false;
    if (href[0] == '#') {
        // A fragment stays on the page: nothing is loaded again.
        if (history_.empty()) return false;
        // The page's own fragment is removed first, so "#b" followed on "p#a" is logged as "p#b".
        // The history entry does not change.
        log_.push_back(StripFragment(history_[index_]) + href);
        return false;
    }
    if (HasScheme(href)) return Navigate(href, Kind::New);
    const std::string current = history_.empty() ? std::string() : FilePathOf(history_[index_]);
    if (current.empty()) return false;
    // A relative address starts from the folder of the current page: "../c.html" on "/a/b/p.html"
    // becomes "/a/c.html" once normalised.
    fs::path target = href[0] == '/' ? fs::path(href) : fs::path(current).parent_path() / href;
    // Kept aside and added back after FileURLOf, which would otherwise write its '#' as "%23".
    const std::string fragment = href.find('#') == std::string::npos ? std::string() : href.substr(href.find('#'));
    target = fs::path(StripFragment(target.string())).lexically_normal();
    return Navigate(FileURLOf(target.string()) + fragment, Kind::New);
}

namespace {
// One value shared by all views; while it is empty, LoadRequest sends every address to Navigate.
std::string& UnansweredHost() {
    static std::string host;
    return host;
}

std::string HostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information goes before the port, since it may hold a colon itself: "u:p@Host:80"
    // becomes "Host:80", then "Host", and finally "host".
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    if (const size_t colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}
} // namespace

WebView::~WebView() { *alive_ = false; }

// Stored as given and compared exactly with the result of HostOf, so it must be in lower case and
// without a port.
void WebView::SetUnansweredHost(const std::string& host) { UnansweredHost() = host; }

bool WebView::LoadURL(const std::string& url) { return LoadRequest(url, kDefaultTimeoutSeconds); }

bool WebView::LoadRequest(const std::string& url, double timeoutSeconds) {
    lastTimeout_ = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    const unsigned load = ++loads_;
    // Disowns a time-out still waiting from an earlier request: its callback will find that the
    // number no longer matches.
    pending_ = 0;
    if (UnansweredHost().empty() || HostOf(url) != UnansweredHost()) return Navigate(url, Kind::New);
    log_.push_back(url);
    if (delegate_ != nullptr && !delegate_->DecidePolicyForNavigation(*this, url)) return false;
    if (delegate_ != nullptr) delegate_->DidStartNavigation(*this);
    // Set only after the delegate has agreed, so a refused request never shows as loading.
    pending_ = load;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::AsyncAfter(lastTimeout_, [this, alive, load, url] {
        // The weak pointer is tested first because pending_ belongs to a view that may be gone by
        // now.
        if (alive.expired() || pending_ != load) return;
        // Cleared before the delegate hears of it, so that IsLoading() is already false and a
        // retry started from the callback keeps its own number.
        pending_ = 0;
        if (delegate_ != nullptr) delegate_->DidFailProvisionalNavigation(*this, url, kErrorTimedOut, kTimedOutError);
    });
    return false;
}

bool WebView::PostScriptMessage(const std::string& name, const std::string& body) {
    const auto it = configuration_.scriptMessageHandlers.find(name);
    if (it == configuration_.scriptMessageHandlers.end() || it->second == nullptr) return false;
    it->second->DidReceiveScriptMessage(*this, name, body);
    return true;
}

bool WebView::RequestNewWindow(const std::string& url, bool targetIsMainFrame) {
    if (uiDelegate_ == nullptr) return false;
    // A delegate may answer null and load the address in this view instead. The log must have
    // grown, as the page could have been showing that address already, and URL() must match, as
    // refused and failed navigations are logged too.
    const size_t before = log_.size();
    WebView* other = uiDelegate_->CreateWebView(*this, url, targetIsMainFrame);
    if (other != nullptr) return other->LoadURL(url);
    return log_.size() > before && URL() == url;
}

void WebView::RequestAlert(const std::string& message, std::function<void()> done) {
    // Lives only for this call, which is enough because the default panels answer before they
    // return.
    WebUIDelegate fallback;
    (uiDelegate_ ? uiDelegate_ : &fallback)->RunJavaScriptAlertPanel(*this, message, std::move(done));
}

void WebView::RequestConfirm(const std::string& message, std::function<void(bool)> done) {
    WebUIDelegate fallback;
    (uiDelegate_ ? uiDelegate_ : &fallback)->RunJavaScriptConfirmPanel(*this, message, std::move(done));
}

void WebView::RequestTextInput(const std::string& prompt, const std::string& defaultText,
                               std::function<void(const std::string*)> done) {
    WebUIDelegate fallback;
    (uiDelegate_ ? uiDelegate_ : &fallback)->RunJavaScriptTextInputPanel(*this, prompt, defaultText, std::move(done));
}

bool WebView::LongPressElement(const std::string& element) {
    WebUIDelegate fallback;
    WebUIDelegate* ui = uiDelegate_ ? uiDelegate_ : &fallback;
    bool hasMenu = false;
    // The answer goes into a local variable, so a delegate must call the completion before it
    // returns; if it never does, there is no menu.
    ui->ContextMenuConfigurationForElement(*this, element, [&hasMenu](bool menu) { hasMenu = menu; });
    if (!hasMenu) return false;
    ui->ContextMenuWillPresentForElement(*this, element);
    ui->ContextMenuForElementWillCommit(*this, element, "preview");
    ui->ContextMenuDidEndForElement(*this, element);
    return true;
}

bool WebView::PeekElement(const std::string& element) {
    WebUIDelegate fallback;
    WebUIDelegate* ui = uiDelegate_ ? uiDelegate_ : &fallback;
    // Without a UI delegate this passes, but the default preview is null, so the answer is still
    // false.
    if (!ui->ShouldPreviewElement(*this, element)) return false;
    auto preview = ui->PreviewingViewControllerForElement(*this, element);
    if (preview == nullptr) return false;
    ui->CommitPreviewingViewController(*this, preview);
    return true;
}

const char* WebView::DefaultUserAgent() {
    return "Mozilla/5.0 (Linux; Zipvane) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
}

void WebView::SetScriptResult(const std::string& script, const std::string& result, const std::string& error) {
    scripts_[script] = {result, error};
}

void WebView::EvaluateJavaScript(const std::string& script, ScriptCompletion completion) {
    std::string result;
    std::string error;
    // Answers that were set come first, matched on the exact script text, so they can also replace
    // the two built-in ones.
    if (auto it = scripts_.find(script); it != scripts_.end()) {
        result = it->second.first;
        error = it->second.second;
    } else if (script == "navigator.userAgent") {
        result = userAgent_;
    } else if (script == "document.body.innerHTML") {
        result = content_;
    } else {
        error = "JavaScript evaluation is not available";
    }
    if (!completion) return;
    // The closure owns its strings and does not hold the view: a navigation before it runs does
    // not alter the answer, and the view may be gone by then.
    MainQueue::Async([completion = std::move(completion), result = std::move(result), error = std::move(error)] {
        completion(result, error);
    });
}

bool WebView::GoBack() {
    if (!CanGoBack()) return false;
    // Navigate moves index_ only once the page is read, so a refused or failed step leaves the
    // view where it was.
    return Navigate(history_[index_ - 1], Kind::Back);
}

bool WebView::GoForward() {
    if (!CanGoForward()) return false;
    return Navigate(history_[index_ + 1], Kind::Forward);
}

// On failure only code and error are written, on success only content.
bool WebView::ReadPage(const std::string& url, std::string* content, long* code, std::string* error) const {
    const std::string path = FilePathOf(url);
    auto fail = [&](long c, const char* text) {
        *code = c;
        *error = text;
        return false;
    };
    if (path.empty()) return fail(kErrorNotConnected, "no network in this web view");
    // Checked before the disk is asked about the file, so a path outside gets the same error
    // whether or not it exists.
    if (!IsInside(path, readAccess_))
        return fail(kErrorNoPermissionsToReadFile, "outside the folder the page may read");
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) return fail(kErrorFileDoesNotExist, "file not found");
    // Refused before the buffer is allocated; a file of exactly 16,777,216 bytes still passes.
    if (size > kMaxPageBytes) return fail(kErrorDataLengthExceedsMaximum, "page too large");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Also fails when the file could not be opened or has become shorter than the size just
    // measured.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return fail(kErrorCannotOpenFile, "read error");
    *content = std::move(bytes);
    return true;
}

bool WebView::Navigate(const std::string& url, Kind kind) {
    // Logged before the delegate is asked, so refused addresses appear as well.
    log_.push_back(url);
    if (delegate_ != nullptr && !delegate_->DecidePolicyForNavigation(*this, url)) return false;
    if (delegate_ != nullptr) delegate_->DidStartNavigation(*this);
    std::string content;
    std::string error;
    long code = 0;
    if (!ReadPage(url, &content, &code, &error)) {
        if (delegate_ != nullptr) delegate_->DidFailProvisionalNavigation(*this, url, code, error);
        return false;
    }
    // Reached only after a successful read; until here the old page, its bytes and the history are
    // intact.
    content_ = std::move(content);
    switch (kind) {
    case Kind::New:
        // A new page drops the entries ahead of the current one: with three entries and index_ 1,
        // two remain, the new one makes three and index_ becomes 2.
        if (!history_.empty()) history_.resize(index_ + 1);
        history_.push_back(url);
        index_ = history_.size() - 1;
        break;
    case Kind::Back: --index_; break;
    case Kind::Forward: ++index_; break;
    }
    // Told last, so that URL() and Content() already describe the new page inside the callback.
    if (delegate_ != nullptr) delegate_->DidFinishNavigation(*this);
    return true;
}

} // namespace zvp
