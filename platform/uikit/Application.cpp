#include "platform/uikit/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/uikit/MainQueueBridge.h"
#include "platform/uikit/NotificationCenter.h"

extern char** environ;

namespace zvp {

const char* LifecycleNotificationName(LifecycleEvent event) {
    switch (event) {
    case LifecycleEvent::DidFinishLaunching: return kDidFinishLaunchingNotification;
    case LifecycleEvent::WillResignActive: return kWillResignActiveNotification;
    case LifecycleEvent::DidEnterBackground: return kDidEnterBackgroundNotification;
    case LifecycleEvent::WillEnterForeground: return kWillEnterForegroundNotification;
    case LifecycleEvent::DidBecomeActive: return kDidBecomeActiveNotification;
    case LifecycleEvent::WillTerminate: return kWillTerminateNotification;
    }
    return "";
}

namespace {
std::mutex g_urlMutex;
std::vector<std::string> g_openedURLs;
std::atomic<bool> g_desktopEnabled{false};
std::atomic<bool> g_idleTimerDisabled{false};

// The application's life-cycle calls become notifications from the moment the library is
// loaded, so every observer of the centre hears them after the delegate.
[[maybe_unused]] const int g_lifecycleBridge =
    Application::AddObserver([](ApplicationEvent e) { UIApplicationShared::PostLifecycle(e); });

UIApplicationShared::URLNotOpenedHandler& NotOpenedHandler() {
    // Never destroyed: an opener that ends while the process exits may still look for it.
    static auto* handler = new UIApplicationShared::URLNotOpenedHandler();
    return *handler;
}

void TellNotOpened(const std::string& url, UIApplicationShared::URLRefusal why, int status) {
    uikit_detail::DispatchAsyncMain([url, why, status] {
        std::function<void(const std::string&, UIApplicationShared::URLRefusal, int)> handler;
        {
            std::lock_guard lock(g_urlMutex);
            handler = NotOpenedHandler();
        }
        if (handler) handler(url, why, status);
    });
}

bool SpawnDesktopOpener(const std::string& url) {
    // argv holds the URL as one argument; no shell ever sees it.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped off the main thread: the opener may take its time, the game must not wait. An
    // opener that finds no browser ends with a failure status, which the host hears then.
    std::thread([pid, url] {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            TellNotOpened(url, UIApplicationShared::URLRefusal::OpenerFailed, WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            TellNotOpened(url, UIApplicationShared::URLRefusal::OpenerFailed, 128 + WTERMSIG(status));
    }).detach();
    return true;
}
} // namespace

void UIApplicationShared::PostLifecycle(LifecycleEvent event) {
    NotificationCenter::Default().Post(LifecycleNotificationName(event));
}

namespace {
std::atomic<int> g_statusBarOrientation{4};
}
int UIApplicationShared::StatusBarOrientation() { return g_statusBarOrientation.load(); }
void UIApplicationShared::SetStatusBarOrientation(int orientation) { g_statusBarOrientation = orientation; }

bool UIApplicationShared::IsIdleTimerDisabled() { return g_idleTimerDisabled; }
void UIApplicationShared::SetIdleTimerDisabled(bool disabled) { g_idleTimerDisabled = disabled; }

bool UIApplicationShared::IsWellFormedURL(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool UIApplicationShared::IsDesktopSafeURL(const std::string& url) {
    if (!IsWellFormedURL(url)) return false;
    // The schemes a browser or a mail program answers, each with something after it; a
    // leading '-' would read as an option to the opener, and a web address needs a host.
    size_t rest = 0;
    if (url.compare(0, 8, "https://") == 0) {
        rest = 8;
    } else if (url.compare(0, 7, "http://") == 0) {
        rest = 7;
    } else if (url.compare(0, 7, "mailto:") == 0) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() <= rest || url[rest] == '-' || url[rest] == '/') return false;
    // Only the characters a URL may hold (letters, digits, the unreserved and reserved marks
    // and '%'). The desktop's opener is a shell script, so quotes, backslashes, backquotes,
    // '<', '>', '|', '^', braces and raw non-ASCII bytes never reach it.
    static constexpr const char* kMarks = "-._~:/?#[]@!$&'()*+,;=%";
    for (unsigned char c : url) {
        if (std::isalnum(c)) continue;
        if (c == 0 || !std::strchr(kMarks, c)) return false;
    }
    return true;
}

const char* UIApplicationShared::DescribeURLRefusal(URLRefusal why) {
    switch (why) {
    case URLRefusal::None: return "opened";
    case URLRefusal::NotAllowed: return "only plain http, https and mailto links are handed to the desktop";
    case URLRefusal::KeptClosed: return "links are kept closed in this run";
    case URLRefusal::NoOpener: return "the desktop has no xdg-open to open links with";
    case URLRefusal::OpenerFailed: return "the desktop's xdg-open could not open it";
    }
    return "";
}

void UIApplicationShared::OpenURL(const std::string& url, std::function<void(bool)> completion) {
    OpenURL(nullptr, url, std::move(completion));
}

void UIApplicationShared::OpenURL(const void* owner, const std::string& url, std::function<void(bool)> completion) {
    {
        std::lock_guard lock(g_urlMutex);
        g_openedURLs.push_back(url);
    }
    // Opened only when handed to the desktop's opener: a link the host keeps closed is
    // recorded and answered as not opened, so the caller's failure path (its log line) runs
    // instead of a tap that silently does nothing.
    URLRefusal why = URLRefusal::None;
    if (!g_desktopEnabled) {
        why = URLRefusal::KeptClosed;
    } else if (!IsDesktopSafeURL(url)) {
        why = URLRefusal::NotAllowed;
    } else if (!SpawnDesktopOpener(url)) {
        why = URLRefusal::NoOpener;
    }
    const bool ok = why == URLRefusal::None;
    if (completion) {
        // The platform reports the outcome later, on the main queue.
        uikit_detail::DispatchAsyncMain(owner, [completion = std::move(completion), ok] { completion(ok); });
    }
    if (!ok) TellNotOpened(url, why, 0);
}

void UIApplicationShared::SetURLNotOpenedHandler(URLNotOpenedHandler handler) {
    std::lock_guard lock(g_urlMutex);
    NotOpenedHandler() = std::move(handler);
}

std::vector<std::string> UIApplicationShared::OpenedURLs() {
    std::lock_guard lock(g_urlMutex);
    return g_openedURLs;
}

void UIApplicationShared::ClearOpenedURLs() {
    std::lock_guard lock(g_urlMutex);
    g_openedURLs.clear();
}

void UIApplicationShared::SetDesktopURLOpeningEnabled(bool enabled) { g_desktopEnabled = enabled; }

bool UIApplicationShared::OpenFileURLOnDesktop(const std::string& fileUrl, URLRefusal* why) {
    URLRefusal refusal = URLRefusal::None;
    static constexpr const char* kPrefix = "file:///";
    if (!g_desktopEnabled) {
        refusal = URLRefusal::KeptClosed;
    } else if (fileUrl.compare(0, 8, kPrefix) != 0 || fileUrl.size() == 8) {
        refusal = URLRefusal::NotAllowed;
    } else {
        for (size_t i = 8; i < fileUrl.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(fileUrl[i]);
            if (c == 0 || (!std::isalnum(c) && !std::strchr("/-_.~%", c))) refusal = URLRefusal::NotAllowed;
        }
    }
    if (refusal == URLRefusal::None) {
        {
            std::lock_guard lock(g_urlMutex);
            g_openedURLs.push_back(fileUrl);
        }
        if (!SpawnDesktopOpener(fileUrl)) refusal = URLRefusal::NoOpener;
    }
    if (why != nullptr) *why = refusal;
    return refusal == URLRefusal::None;
}
bool UIApplicationShared::IsDesktopURLOpeningEnabled() { return g_desktopEnabled; }

} // namespace zvp
