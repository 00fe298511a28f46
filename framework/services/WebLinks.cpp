/*
 * Answers which web page belongs to a link kind and sends the framework's web requests. A lookup
 * tries the run-time link first, then the one saved in user data, then the default. The request
 * for the legal pages goes through the shared request function, and its answer handler writes to
 * the default layer alone, so links set at run time or saved keep winning. The links are plain
 * globals without a lock.
 */
#include "framework/services/WebLinks.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <string>

#include "framework/core/PlatformUtils.h"
#include "framework/core/TextUtils.h"
#include "framework/core/UserData.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/netlib/NetHttpClient.h"
#include "framework/netlib/NetworkMgr.h"

namespace WyxExtension {

netlib::network::HttpRequest::Type __wyx_default_type_get = netlib::network::HttpRequest::Type::GET;
bool __wyx_default_immediate = true;

namespace {

// Both the start-up values and the reset come from here, so the two cannot drift apart. A kind
// outside 0 to 3 gives an empty text.
std::string DefaultLink(int kind) {
    switch (kind) {
    case KAVO_WEBSITES_TERM: return std::string(kKavoWebServiceHost) + "/legals/english-us-terms-of-use/";
    case KAVO_WEBSITES_PRIVACY: return std::string(kKavoWebServiceHost) + "/legals/english-us-privacy-policy/";
    case KAVO_WEBSITES_CONTACT: return std::string(kKavoHelpDeskHost) + "/hc/en-us/requests/new";
    case KAVO_WEBSITES_FAQ: return std::string(kKavoWebServiceHost) + "/legals/english-us-faq/";
    default: return std::string();
    }
}

// Guards the four-element link and key arrays: these kinds are their indexes, so the enum values 0
// to 3 must stay in step with the arrays.
bool IsStoredKind(int kind) { return kind >= KAVO_WEBSITES_TERM && kind <= KAVO_WEBSITES_FAQ; }

// The "link" text of a list element, or null when it has none.
const std::string* LinkOf(const nlohmann::json& element) {
    // The pointer returned below refers to the string inside the element and lasts only as long as
    // the parsed answer.
    const auto link = element.find("link");
    if (link == element.end() || !link->is_string()) return nullptr;
    return &link->get_ref<const std::string&>();
}

} // namespace

std::string __wyx_kavo_websites[4];
std::string __wyx_kavo_websites_default[4] = {DefaultLink(0), DefaultLink(1), DefaultLink(2), DefaultLink(3)};

int getInternetState() { return IOS_getInternetState(); }

void setKavoWebsite(KAVO_WEBSITES kind, const std::string& url, bool save) {
    // The two regional kinds, 4 and 5, have no storage, so setting them does nothing.
    if (!IsStoredKind(kind)) return;
    // An empty address clears the run-time link, and the next lookup falls through to the saved
    // one or the default.
    __wyx_kavo_websites[kind] = url;
    if (save) setUserDataString(kKavoWebsiteSaveKeys[kind], url);
}

std::string getKavoWebsite(KAVO_WEBSITES kind) {
    if (IsStoredKind(kind)) {
        if (!__wyx_kavo_websites[kind].empty()) return __wyx_kavo_websites[kind];
        // A saved link is copied into the run-time array, so user data is not read again for this
        // kind until that entry is cleared.
        const std::string saved = getUserDataString(kKavoWebsiteSaveKeys[kind], "");
        if (!saved.empty()) {
            __wyx_kavo_websites[kind] = saved;
            return saved;
        }
        return __wyx_kavo_websites_default[kind];
    }
    // The regional pages are built anew on each call and follow the region of the moment.
    if (kind == KAVO_WEBSITES_PRIVACY_CHOICES || kind == KAVO_WEBSITES_CALIFORNIA_PRIVACY) return getNewLegalLink(kind);
    return std::string();
}

std::string getNewLegalLink(KAVO_WEBSITES kind) {
    // Regions without a case below keep English. REGION_PT with the privacy-choices kind, for
    // instance, ends in /pt-br/your-privacy-choices.
    const char* language = "en";
    switch (getRegion()) {
    case REGION_ES: language = "es"; break;
    case REGION_FR: language = "fr"; break;
    case REGION_DE: language = "de"; break;
    case REGION_IT: language = "it"; break;
    case REGION_PT: language = "pt-br"; break;
    default: break;
    }
    if (kind == KAVO_WEBSITES_PRIVACY_CHOICES) {
        return std::string(kKavoPrivacyHost) + "/" + language + "/your-privacy-choices";
    }
    if (kind == KAVO_WEBSITES_CALIFORNIA_PRIVACY) {
        return std::string(kKavoPrivacyHost) + "/" + language +
               "/kavo-of-america-inc-privacy-policy#9-california-privacy-notice";
    }
    return std::string();
}

void loadURLWithCallBack(const std::string& url, const netlib::network::HttpDataCallback& dataCallback,
                         const netlib::network::HttpStatusCallback& statusCallback) {
    // The word is searched in the whole address, path and query included, and not just in the
    // host.
    if (url.find("kavo") != std::string::npos) return;
    netlib::NetworkMgr::getInstance()->getNetHttpClient()->RequestUrl(url, dataCallback, statusCallback,
                                                                      __wyx_default_type_get, __wyx_default_immediate);
}

void setDefaultUseImmediate(bool immediate) { __wyx_default_immediate = immediate; }

bool hasEnding(const std::string& text, const std::string& ending) {
    // The size test comes first because the subtraction would wrap around for an ending longer
    // than the text. An empty ending matches every text.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string INTERNAL_WYX_getKavoPagesURL(const std::string& regionCode, const std::string& gameId) {
    return std::string(kKavoWebServiceHost) + "/wp-admin/admin-ajax.php?action=legals" + "&t=" + regionCode +
           "&game=" + gameId;
}

void loadKavoPagesForGame(const std::string& gameId, const LoadPagesFunc& /*callback*/) {
    const std::string region = getRegionCode();
    loadURLWithCallBack(INTERNAL_WYX_getKavoPagesURL(region, gameId), INTERNAL_WYX_onKavoPagesLoaded, nullptr);

    std::string lower = region;
    // The cast to unsigned char is needed: tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // These regions get the contact form in their own language: "ES" turns /hc/en-us/requests/new
    // into /hc/es/requests/new. This happens whether or not the request above was sent.
    if (lower == "es" || lower == "de" || lower == "fr") {
        StringUtils::replace(__wyx_kavo_websites_default[KAVO_WEBSITES_CONTACT], "en-us", lower);
    }
}

void INTERNAL_WYX_onKavoPagesLoaded(char* data, uint32_t size) {
    // The text is built from the given size, so the data needs no terminator. Null data gives an
    // empty text, which the parser refuses.
    std::string text = data != nullptr ? std::string(data, size) : std::string();
    // One trailing percent sign is dropped, as it would make the whole text invalid JSON.
    if (hasEnding(text, "%")) text.pop_back();

    // The parse and the value's destruction are iterative: deep nesting reaches no call stack.
    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        INTERNAL_WYX_logError("legal pages: answer refused: %s", e.what());
        return;
    }
    if (!answer.is_array()) return;

    for (const nlohmann::json& element : answer) {
        // A bad element ends the loop, but the links taken from the elements before it stay.
        if (!element.is_object()) return;
        const auto title = element.find("title");
        if (title == element.end() || !title->is_string()) return;
        const std::string& name = title->get_ref<const std::string&>();
        // One title may name more than one page; each match takes the element's link.
        struct Match {
            const char* word;
            KAVO_WEBSITES kind;
        };
        static constexpr Match kMatches[] = {{"FAQ", KAVO_WEBSITES_FAQ},
                                             {"Terms of Use", KAVO_WEBSITES_TERM},
                                             {"Privacy Policy", KAVO_WEBSITES_PRIVACY}};
        for (const Match& match : kMatches) {
            // A title holding both "Terms of Use" and "Privacy Policy" sets both defaults to its
            // one link. A title with none of the words is passed over, and its link is not looked
            // at.
            if (name.find(match.word) == std::string::npos) continue;
            const std::string* link = LinkOf(element);
            if (link == nullptr) return;
            __wyx_kavo_websites_default[match.kind] = *link;
        }
    }
}

void INTERNAL_WYX_resetKavoWebsites() {
    // Links saved in user data are not touched, so a lookup after the reset can still find them.
    for (int kind = 0; kind < 4; ++kind) {
        __wyx_kavo_websites[kind].clear();
        __wyx_kavo_websites_default[kind] = DefaultLink(kind);
    }
    __wyx_default_immediate = true;
}

} // namespace WyxExtension
