/*
 * Lets the player write to support, asks for location permission and decides which network
 * requests a URL filter claims. An e-mail travels as one text, recipient&subject&body, which is
 * split again for the in-app composer or for a mailto link. Presenting the composer pauses the
 * game under one reason, and its closing lifts it. The mail and location objects are made on first
 * use and kept in globals. The filter is registered once and consulted from loading threads; after
 * its flag is set it claims nothing until INTERNAL_resetSupportServices.
 */
#include "framework/core/SupportServices.h"

#include <cstdio>

#include "framework/core/App.h"
#include "framework/core/Exports.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/netlib/UrlLoading.h"
#include "platform/uikit/Application.h"

namespace WyxExtension {

std::shared_ptr<iOS_eMail> __wyx_ios_email_obj;
std::shared_ptr<iOS_LocationService> __wyx_ios_location_service;
// Constant-initialised: the filter is registered during static initialisation.
bool __wyx_ios_is_init_url_protocol = false;
// canInitWithRequest sets this on the first nonzero tracking check, and from then on requests pass
// without the check being repeated.
std::atomic<bool> fast_condition_track{false};

namespace {
int g_urlProtocolRegistrations = 0;
// While this is null, __wyx_c_isNeedToTrackFirst is asked instead.
std::atomic<int (*)()> g_trackFirstProbe{nullptr};

struct EmailFields {
    std::string recipient, subject, body;
};

// Recipient and subject end at the first and second "&"; the body is the rest, so a stray
// "&" in the body cannot drop the text after it, and missing fields are empty.
EmailFields SplitEmailParams(const std::string& params) {
    EmailFields f;
    // For example, "x&Hi&a&b" gives recipient x, subject Hi and body a&b.
    const size_t a = params.find('&');
    f.recipient = params.substr(0, a);
    // Without an "&" the whole text is the recipient. Going on would wrap a + 1 to 0 and copy that
    // text into the subject too.
    if (a == std::string::npos) return f;
    const size_t b = params.find('&', a + 1);
    f.subject = params.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos) f.body = params.substr(b + 1);
    return f;
}

// Tested by explicit ranges, so the locale has no influence. Space, "%", "#", double quotes and
// bytes from 0x80 up are among those refused, and the encoder escapes them.
bool IsQueryAllowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
    case '?': return true;
    default: return false;
    }
}

const char* StatusName(zvp::AuthorizationStatus s) {
    switch (s) {
    case zvp::AuthorizationStatus::NotDetermined: return "kCLAuthorizationStatusNotDetermined";
    case zvp::AuthorizationStatus::Restricted: return "kCLAuthorizationStatusRestricted";
    case zvp::AuthorizationStatus::Denied: return "kCLAuthorizationStatusDenied";
    case zvp::AuthorizationStatus::AuthorizedAlways: return "kCLAuthorizationStatusAuthorizedAlways";
    case zvp::AuthorizationStatus::AuthorizedWhenInUse: return "kCLAuthorizationStatusAuthorizedWhenInUse";
    }
    return "unknown";
}
} // namespace

// Works on bytes, so each byte of a UTF-8 character gets its own escape: a space becomes %20, and
// the bytes C3 A9 become %C3%A9. "%" is escaped too, so the input must not be encoded already.
std::string INTERNAL_iOS_percentEncodeQuery(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (IsQueryAllowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string getURLEmailOpenner(const std::string& params) {
    const EmailFields f = SplitEmailParams(params);
    return "mailto:" + f.recipient + "?subject=" + INTERNAL_iOS_percentEncodeQuery(f.subject) +
           "&body=" + INTERNAL_iOS_percentEncodeQuery(f.body);
}

std::string INTERNAL_iOS_supportEmailBody() { return INTERNAL_iOS_supportEmailBody(isEnoughtAge()); }

std::string INTERNAL_iOS_supportEmailBody(bool enoughAge) {
    const char* category = enoughAge ? kSupportCategoryOfAge : kSupportCategoryUnderAge;
    // Filled by concatenation, never through a format: the values come from outside.
    return std::string(
               "The information below will help us support your query. You can delete any fields before "
               "sending the mail, but without this information we may not be able to resolve your issue.\n\n") +
           "\tDevice model - " + getDeviceName() + "\n" + "\tOS version - " + getOSVersion() + "\n" +
           "\tGame version - " + getVersionName() + "\n" + "\tAdvertising ID - " + getUserAdsID() + "\n" +
           "\tCategory - " + category + "\n\n" + "Please provide details below on the problem you are experiencing:\n";
}

int openSupportEmail() {
    std::string name = getGameName();
    // The subject ends at the next "&" of the parameter text, so one in the game's name
    // would move the rest of the subject into the body.
    for (size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at + 3)) name.replace(at, 1, "and");
    // With the name "Cat & Dog" the "&" at index 4 became "and", the search resumed at 7, and the
    // subject is "Cat and Dog Support".
    const std::string subject = name + " Support";
    return IOS_openEmailWithParams(std::string(kSupportEmailAddress) + "&" + subject + "&" +
                                   INTERNAL_iOS_supportEmailBody());
}

iOS_eMail* INTERNAL_iOS_getEmail() {
    if (!__wyx_ios_email_obj) __wyx_ios_email_obj = std::make_shared<iOS_eMail>();
    return __wyx_ios_email_obj.get();
}

// The composer comes first. The mailto link is the fallback and needs both an installed handler
// and a well-formed URL; if either is missing, nothing opens and kEmailUnavailable is returned.
int IOS_openEmailWithParams(const std::string& params) {
    if (zvp::MailComposeViewController::CanSendMail()) return INTERNAL_iOS_getEmail()->onOpenEmail(&params);

    INTERNAL_WYX_log("IOS_openEmailWithParams : Mail services are not available.");
    const std::string url = getURLEmailOpenner(params);
    if (zvp::MailLinkHandler::IsInstalled() && zvp::UIApplicationShared::IsWellFormedURL(url)) {
        zvp::UIApplicationShared::OpenURL(url, nullptr);
        return kEmailOpened;
    }
    return kEmailUnavailable;
}

// The service object is kept after the call because the answer to the permission request arrives
// later, through its delegate method.
void IOS_checkLocationServicePermission(bool askToOpenSettings) {
    if (!__wyx_ios_location_service) __wyx_ios_location_service = std::make_shared<iOS_LocationService>();
    __wyx_ios_location_service->askEnableLocationService(askToOpenSettings);
}

namespace {
// The loading layer's instance of the filter for one claimed request.
class URLProtocolLoader : public netlib::network::UrlProtocol {
public:
    URLProtocolLoader() : filter_(std::make_shared<iOS_URLProtocol>()) {}
    void startLoading() override { filter_->startLoading(); }
    void stopLoading() override { filter_->stopLoading(); }

private:
    std::shared_ptr<iOS_URLProtocol> filter_;
};
} // namespace

void IOS_InitURLProtocol() {
    // The guard goes up before registration, so later calls leave without registering a second
    // time.
    if (__wyx_ios_is_init_url_protocol) return;
    __wyx_ios_is_init_url_protocol = true;
    ++g_urlProtocolRegistrations;
    using netlib::network::UrlRequest;
    netlib::network::UrlProtocolClass filter;
    filter.name = "iOS_URLProtocol";
    filter.canInitWithRequest = [](const UrlRequest& request) {
        return iOS_URLProtocol::canInitWithRequest(request.url);
    };
    filter.canonicalRequestForRequest = [](const UrlRequest& request) {
        // Starting from a copy carries everything but the URL over unchanged.
        UrlRequest canonical = request;
        canonical.url = iOS_URLProtocol::canonicalRequestForRequest(request.url);
        return canonical;
    };
    filter.create = [](const UrlRequest&) -> std::unique_ptr<netlib::network::UrlProtocol> {
        return std::make_unique<URLProtocolLoader>();
    };
    netlib::network::registerUrlProtocolClass(filter);
}

int INTERNAL_iOS_URLProtocolRegistrations() { return g_urlProtocolRegistrations; }

// Null restores the default check. fast_condition_track is left alone, so once it is set a new
// probe is not asked until the reset.
void INTERNAL_iOS_setNeedToTrackFirstProbe(int (*probe)()) { g_trackFirstProbe.store(probe); }

// The registration guard and count are kept, because the filter is not unregistered here; clearing
// the guard would let IOS_InitURLProtocol add it again.
void INTERNAL_resetSupportServices() {
    __wyx_ios_email_obj.reset();
    __wyx_ios_location_service.reset();
    fast_condition_track.store(false);
    g_trackFirstProbe.store(nullptr);
}

} // namespace WyxExtension

using namespace WyxExtension;

// ---- Support e-mail -------------------------------------------------------------------------

void UIViewController_iOS_eMail::ViewDidDisappear(bool animated) {
    // Lifts the pause however the composer goes away, even when MailComposeControllerDidFinish has
    // not been called.
    zvp::MailComposeViewController::ViewDidDisappear(animated);
    App::activeGame(true, App::PAUSE_RATE_APP);
}

int iOS_eMail::onOpenEmail(const std::string* params) {
    // Null params count as empty text and give a composer with empty fields.
    const EmailFields f = SplitEmailParams(params ? *params : std::string());
    auto composer = std::make_shared<UIViewController_iOS_eMail>();
    composer->SetMailComposeDelegate(SharedAs<iOS_eMail>());
    composer->SetToRecipients({f.recipient});
    composer->SetSubject(f.subject);
    composer->SetMessageBody(f.body, false);
    auto root = App::INTERNAL_IOS_getGameViewController();
    if (!root) {
        INTERNAL_WYX_logError("iOS_eMail : no game view controller to show the mail composer on");
        return 0;
    }
    // The pause is set only once the composer has been presented, so the early return above leaves
    // the game running. The callback captures nothing and does not depend on this object's
    // lifetime.
    root->PresentViewController(composer, true, [] { App::activeGame(false, App::PAUSE_RATE_APP); });
    return 0;
}

// A mail composer does not close itself; its delegate has to dismiss it. The result is not looked
// at, so sending and cancelling end the same way, and an error is only logged.
void iOS_eMail::MailComposeControllerDidFinish(zvp::MailComposeViewController& controller, zvp::MailComposeResult,
                                               const std::string& error) {
    if (!error.empty())
        INTERNAL_WYX_log("iOS_eMail : mailComposeController:didFinishWithResult and error %s", error.c_str());
    controller.DismissViewController(true, [] { App::activeGame(true, App::PAUSE_RATE_APP); });
}

// ---- Location prompt ----------------------------------------------------------------------

void iOS_LocationService::askEnableLocationService(bool ask) {
    // The ask argument counts only when location is switched off, restricted or denied: Denied
    // with ask true shows the dialog, with ask false nothing. An undecided or granted status goes
    // to initLocationManager either way.
    bool offerSettings = false;
    if (!zvp::LocationManager::LocationServicesEnabled()) {
        INTERNAL_WYX_log("iOS_LocationService : location services are disabled");
        offerSettings = true;
    } else {
        const zvp::AuthorizationStatus status = zvp::LocationManager::GetAuthorizationStatus();
        switch (status) {
        case zvp::AuthorizationStatus::NotDetermined:
        case zvp::AuthorizationStatus::AuthorizedAlways:
        case zvp::AuthorizationStatus::AuthorizedWhenInUse:
            INTERNAL_WYX_log("iOS_LocationService : %s", StatusName(status));
            initLocationManager();
            return;
        case zvp::AuthorizationStatus::Restricted:
        case zvp::AuthorizationStatus::Denied:
            INTERNAL_WYX_log("iOS_LocationService : %s", StatusName(status));
            offerSettings = true;
            break;
        default: return;
        }
    }
    if (!offerSettings || !ask) return;
    showSystemDialog(
        "", kLocationDialogMessage, "Open Setting", "No",
        [](int button) {
            if (button == 0) zvp::UIApplicationShared::OpenURL(kOpenSettingsURLString, nullptr);
        },
        0, 0);
}

// The member keeps the manager alive while the permission question is open; a local one would be
// gone before the answer. The delegate is set before the request so that the answer can reach it.
// Another call replaces the manager.
void iOS_LocationService::initLocationManager() {
    locationManager = std::make_shared<zvp::LocationManager>();
    locationManager->SetDelegate(SharedAs<iOS_LocationService>());
    if (locationManager->RespondsToRequestWhenInUseAuthorization()) {
        locationManager->RequestWhenInUseAuthorization();
        locationManager->StartUpdatingLocation();
    }
}

// Only logs; Restricted and NotDetermined leave no line.
void iOS_LocationService::LocationManagerDidChangeAuthorizationStatus(zvp::LocationManager&,
                                                                      zvp::AuthorizationStatus status) {
    if (status == zvp::AuthorizationStatus::AuthorizedAlways || status == zvp::AuthorizationStatus::AuthorizedWhenInUse)
        INTERNAL_WYX_log("allowed");
    else if (status == zvp::AuthorizationStatus::Denied)
        INTERNAL_WYX_log("denied");
}

// ---- URL filter ----------------------------------------------------------------------------

bool iOS_URLProtocol::canInitWithRequest(const std::string& absoluteURL) {
    // Called on the URL loading's own threads: only the atomic flag and the probe are read.
    int (*probe)() = g_trackFirstProbe.load();
    // The flag is tested first and spares the probe call. A nonzero answer sets the flag and
    // returns false, leaving this request and later ones to normal loading.
    if (fast_condition_track.load() || (probe ? probe() : __wyx_c_isNeedToTrackFirst()) != 0) {
        fast_condition_track.store(true);
        return false;
    }
    // Until the flag is set, a URL is claimed when one of these words stands anywhere in it, path
    // and query included. The comparison is case-sensitive.
    static const char* const kHeldBack[] = {"appsflyer", "mopub", "moatads", "facebook", "app-measurement"};
    for (const char* word : kHeldBack)
        if (absoluteURL.find(word) != std::string::npos) return true;
    return false;
}
