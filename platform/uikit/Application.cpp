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

bool SpawnDesktopOpener(const std::string& url) {
    // argv holds the URL as one argument; no shell ever sees it.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped off the main thread: the opener may take its time, the game must not wait.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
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
    if (url.size() <= 8 || url.compare(0, 8, "https://") != 0) return false;
    // A host must follow; a leading '-' would read as an option to the opener.
    if (url[8] == '/' || url[8] == '-') return false;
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

void UIApplicationShared::OpenURL(const std::string& url, std::function<void(bool)> completion) {
    {
        std::lock_guard lock(g_urlMutex);
        g_openedURLs.push_back(url);
    }
    // Opened only when handed to the desktop's opener: a link the host keeps closed is
    // recorded and answered as not opened, so the caller's failure path (its log line) runs
    // instead of a tap that silently does nothing.
    const bool ok = IsWellFormedURL(url) && g_desktopEnabled && IsDesktopSafeURL(url) && SpawnDesktopOpener(url);
    if (completion) {
        // The platform reports the outcome later, on the main queue.
        uikit_detail::DispatchAsyncMain([completion = std::move(completion), ok] { completion(ok); });
    }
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

bool UIApplicationShared::OpenFileURLOnDesktop(const std::string& fileUrl) {
    if (!g_desktopEnabled) return false;
    static constexpr const char* kPrefix = "file:///";
    if (fileUrl.compare(0, 8, kPrefix) != 0 || fileUrl.size() == 8) return false;
    for (size_t i = 8; i < fileUrl.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(fileUrl[i]);
        if (c == 0 || (!std::isalnum(c) && !std::strchr("/-_.~%", c))) return false;
    }
    {
        std::lock_guard lock(g_urlMutex);
        g_openedURLs.push_back(fileUrl);
    }
    return SpawnDesktopOpener(fileUrl);
}
bool UIApplicationShared::IsDesktopURLOpeningEnabled() { return g_desktopEnabled; }

} // namespace zvp
