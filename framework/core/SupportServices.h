#pragma once
// Three small platform services for games: the support e-mail (the mail composer over the
// paused game, or a mail link where no account is set up), the location prompt (asks for
// permission while it can still be asked, else offers the application's settings page) and
// the URL filter that can hold back requests to advertising and measurement services until
// tracking may start. Main thread only, except the filter's claim test, which the system's
// URL loading calls on its own threads.
#include <atomic>
#include <memory>
#include <string>

#include "platform/corelocation/LocationManager.h"
#include "platform/messageui/MailComposer.h"
#include "platform/uikit/Object.h"

namespace WyxExtension {

// Where support requests go.
inline constexpr const char* kSupportEmailAddress = "support@zipvane.games";
// The application's page in the system settings.
inline constexpr const char* kOpenSettingsURLString = "app-settings:";

// The two body categories, by whether the player is old enough.
inline constexpr const char* kSupportCategoryOfAge = "skejdux3";
inline constexpr const char* kSupportCategoryUnderAge = "jkc2ui32";

inline constexpr const char* kLocationDialogMessage =
    "Please enable location service for this app in ALLOW LOCATION ACCESS: Always, Go to Setting?";

// Results of the e-mail functions.
inline constexpr int kEmailOpened = 0;
inline constexpr int kEmailUnavailable = 2;

int openSupportEmail();
// params: recipient, subject and body joined by "&".
int IOS_openEmailWithParams(const std::string& params);
#ifdef WYX_FRAMEWORK_PRIVATE
// The support body filled with device model, system version, game version, advertising id.
std::string INTERNAL_iOS_supportEmailBody();
// The same for a player who is (or is not) old enough, which picks the category.
std::string INTERNAL_iOS_supportEmailBody(bool enoughAge);
#endif
// "mailto:<recipient>?subject=<subject>&body=<body>", subject and body percent-encoded.
std::string getURLEmailOpenner(const std::string& params);
#ifdef WYX_FRAMEWORK_PRIVATE
// Percent-encodes every byte outside the URL-query set of allowed characters.
std::string INTERNAL_iOS_percentEncodeQuery(const std::string& text);
#endif

void IOS_checkLocationServicePermission(bool askToOpenSettings);

void IOS_InitURLProtocol();
#ifdef WYX_FRAMEWORK_PRIVATE
// How often the filter has been registered with the URL loading (once at most).
int INTERNAL_iOS_URLProtocolRegistrations();
// The answer the claim test takes for whether tracking may start; __wyx_c_isNeedToTrackFirst
// unless replaced (tests). Null puts it back.
void INTERNAL_iOS_setNeedToTrackFirstProbe(int (*probe)());
// Back to load time: the shared objects, the filter's flag (tests).
void INTERNAL_resetSupportServices();
#endif

} // namespace WyxExtension

class UIViewController_iOS_eMail : public zvp::MailComposeViewController {
public:
    void ViewDidDisappear(bool animated) override;
};

class iOS_eMail : public zvp::Object, public zvp::MailComposeViewControllerDelegate {
public:
    int onOpenEmail(const std::string* params);
    void MailComposeControllerDidFinish(zvp::MailComposeViewController& controller, zvp::MailComposeResult result,
                                        const std::string& error) override;
};

class iOS_LocationService : public zvp::Object, public zvp::LocationManagerDelegate {
public:
    void askEnableLocationService(bool ask);
    void initLocationManager();
    void LocationManagerDidChangeAuthorizationStatus(zvp::LocationManager& manager,
                                                     zvp::AuthorizationStatus status) override;

    std::shared_ptr<zvp::LocationManager> locationManager;
};

class iOS_URLProtocol : public zvp::Object {
public:
    // Whether the filter claims a request for this absolute URL.
    static bool canInitWithRequest(const std::string& absoluteURL);
    static std::string canonicalRequestForRequest(const std::string& absoluteURL) { return absoluteURL; }
    // A claimed request is never answered: it ends by its requester's time-out or cancel.
    void startLoading() {}
    void stopLoading() {}

    std::shared_ptr<zvp::Object> connection;
};

namespace WyxExtension {
extern std::shared_ptr<iOS_eMail> __wyx_ios_email_obj;
extern std::shared_ptr<iOS_LocationService> __wyx_ios_location_service;
extern bool __wyx_ios_is_init_url_protocol;
extern std::atomic<bool> fast_condition_track;

iOS_eMail* INTERNAL_iOS_getEmail();
} // namespace WyxExtension
