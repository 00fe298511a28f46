#pragma once
// The framework's web links (terms of use, privacy policy, support contact form, FAQ and
// the two regional privacy pages), its internet-state answer, its one HTTP request
// function with the maker-host filter, and the request for the list of legal pages whose
// answer may replace the default links.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/netlib/HttpRequest.h"

namespace WyxExtension {

enum KAVO_WEBSITES : int {
    KAVO_WEBSITES_TERM = 0,
    KAVO_WEBSITES_PRIVACY = 1,
    KAVO_WEBSITES_CONTACT = 2,
    KAVO_WEBSITES_FAQ = 3,
    KAVO_WEBSITES_PRIVACY_CHOICES = 4,
    KAVO_WEBSITES_CALIFORNIA_PRIVACY = 5,
};

using LoadPagesFunc = std::function<void(char*, uint32_t)>;

// Hosts of the maker's web service (which also serves the legal-pages list), help desk and
// privacy pages: reserved example names, as nobody here owns the maker's hosts. The web
// service's host keeps the maker word "kavo", which loadURLWithCallBack refuses, so the
// legal-pages request of this edition still never leaves the device.
inline constexpr const char* kKavoWebServiceHost = "https://www.kavo.example.com";
inline constexpr const char* kKavoHelpDeskHost = "https://support.example.com";
inline constexpr const char* kKavoPrivacyHost = "https://privacy.example.com";

// The user-defaults keys of the saved links, kinds 0 to 3.
inline constexpr const char* kKavoWebsiteSaveKeys[4] = {"SAVE_URL_TERM", "SAVE_URL_PRIVACY", "SAVE_URL_CONTACT",
                                                        "SAVE_URL_FAQ"};

// The requests' method and whether each goes out on a thread of its own.
extern netlib::network::HttpRequest::Type __wyx_default_type_get;
extern bool __wyx_default_immediate;
// Per kind 0 to 3: the run-time links (empty at load) and the default links.
extern std::string __wyx_kavo_websites[4];
extern std::string __wyx_kavo_websites_default[4];

int getInternetState();

void setKavoWebsite(KAVO_WEBSITES kind, const std::string& url, bool save);
std::string getKavoWebsite(KAVO_WEBSITES kind);
std::string getNewLegalLink(KAVO_WEBSITES kind);

// Refuses (silently, calling neither callback) every URL holding the maker word "kavo".
void loadURLWithCallBack(const std::string& url, const netlib::network::HttpDataCallback& dataCallback,
                         const netlib::network::HttpStatusCallback& statusCallback);
void setDefaultUseImmediate(bool immediate);
bool hasEnding(const std::string& text, const std::string& ending);

// Asks the maker's web service for the legal pages; the callback is not used.
void loadKavoPagesForGame(const std::string& gameId, const LoadPagesFunc& callback);
#ifdef WYX_FRAMEWORK_PRIVATE
// The address of that request for a region code and game id (both put in unescaped).
std::string INTERNAL_WYX_getKavoPagesURL(const std::string& regionCode, const std::string& gameId);
// The answer's handler: a JSON array of {"title", "link"} objects whose FAQ, terms-of-use
// and privacy-policy links replace the defaults. A malformed answer changes nothing or
// stops at its first bad element.
void INTERNAL_WYX_onKavoPagesLoaded(char* data, uint32_t size);
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// The links as the module's start-up left them, nothing set at run time (tests).
void INTERNAL_WYX_resetKavoWebsites();
#endif

} // namespace WyxExtension
