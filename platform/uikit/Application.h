#pragma once
// The application as UIKit code sees it: the life-cycle notifications posted on the
// default notification centre, the idle timer, and opening URLs.
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Application.h"

namespace zvp {

// Life-cycle notification names, posted with no object after the delegate has been told.
constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";

// The application's own life-cycle events, under the name UIKit code knows them by.
using LifecycleEvent = ApplicationEvent;

const char* LifecycleNotificationName(LifecycleEvent event);

class UIApplicationShared {
public:
    // Posts the event's notification on the default centre (on the main queue).
    static void PostLifecycle(LifecycleEvent event);

    // The interface orientation the status bar shows: 3 landscape right, 4 landscape left
    // (the default), as the platform numbers them.
    static int StatusBarOrientation();
    static void SetStatusBarOrientation(int orientation);

    static bool IsIdleTimerDisabled();
    static void SetIdleTimerDisabled(bool disabled);

    // Why a URL was not opened.
    enum class URLRefusal {
        None,
        NotAllowed,   // not an http, https or mailto link the desktop may be handed
        KeptClosed,   // the host keeps links closed
        NoOpener,     // the desktop's opener (xdg-open) could not be started
        OpenerFailed, // the opener started but ended with a failure status
    };
    // A short reason, in words a user can act on.
    static const char* DescribeURLRefusal(URLRefusal why);

    // Opening a URL. Every request is recorded. Only when the host allows it is an http,
    // https or mailto URL handed to the desktop, as a single argument of xdg-open (found on
    // the PATH) started without a shell; other schemes stay recorded only. The completion
    // is told whether the URL was opened: true only when the desktop's opener started.
    static void OpenURL(const std::string& url, std::function<void(bool success)> completion);
    // The same for a caller that may go away before its completion runs (a library that may
    // be unloaded): the completion waits on the main queue as the owner's, so that
    // MainQueue::DropOwnedBy takes it back.
    static void OpenURL(const void* owner, const std::string& url, std::function<void(bool success)> completion);
    static std::vector<std::string> OpenedURLs();
    static void ClearOpenedURLs();
    static void SetDesktopURLOpeningEnabled(bool enabled);
    // Told, on the main queue, of each URL that was not opened and why: after the caller's
    // completion, or later when the opener ends with a failure (`status` its exit status,
    // else 0). The host uses it to show and log why a link the player pressed did not open.
    using URLNotOpenedHandler = std::function<void(const std::string& url, URLRefusal why, int status)>;
    static void SetURLNotOpenedHandler(URLNotOpenedHandler handler);
    // A page file of the application handed to the desktop's browser, when the host allows
    // it: a "file:///" URL whose path is percent-encoded (letters, digits and "/-_.~%"
    // alone), one argument of xdg-open started without a shell. Recorded like OpenURL;
    // answers whether the opener started, and when not, why (into `why` when given).
    static bool OpenFileURLOnDesktop(const std::string& fileUrl, URLRefusal* why = nullptr);
    static bool IsDesktopURLOpeningEnabled();

    // The check applied before a URL is opened at all: a scheme of letters, digits, '+',
    // '-' or '.' starting with a letter, a ':' and no spaces or control characters.
    static bool IsWellFormedURL(const std::string& url);
    // The stricter check for the desktop hand-off.
    static bool IsDesktopSafeURL(const std::string& url);
};

} // namespace zvp
