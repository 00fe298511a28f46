/*
 * Turns downloaded JSON into the saved region type, two age bounds, the terms and privacy links
 * and a list of legal texts. Handlers parse raw bytes into a local document, read values through
 * null-returning lookups and store them through setters. The country and link handlers report
 * their outcome by callback, and mask bits collect what changed. The region check wipes the saved
 * type and bounds when the device region is new or different, so it must run before that region's
 * country index is applied.
 */
#include "framework/services/LegalFlow.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "framework/core/TextUtils.h"
#include "framework/core/UserData.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Legal.h"

namespace WyxExtension {

namespace Legal {

namespace {

constexpr const char* kServiceBase = "https://kavo-service.example.com/wp-admin/admin-ajax.php?action=";
constexpr const char* kStorageBase = "https://legal-files.example.com";
constexpr const char* kTestGameId = "zipvane-test";

// With withRegion set, the result still holds a %s that INTERNAL_getURLByType fills on request, so
// the region is read then and not at load time.
std::string ServiceUrl(const char* action, bool withRegion) {
    return std::string(kServiceBase) + action + (withRegion ? "&t=%s" : "") + "&game=" + kTestGameId;
}

// REGION_JP gives ja rather than jp, and a region without a case falls back to us, so the result
// is never null.
const char* RegionWord(int region) {
    switch (region) {
    case REGION_UK: return "uk";
    case REGION_AU: return "au";
    case REGION_ES: return "es";
    case REGION_FR: return "fr";
    case REGION_DE: return "de";
    case REGION_IT: return "it";
    case REGION_NL: return "nl";
    case REGION_CA: return "ca";
    case REGION_PT: return "pt";
    case REGION_JP: return "ja";
    case REGION_RU: return "ru";
    default: return "us";
    }
}

// Parses the bytes into doc; an empty text on success, else why it was refused.
std::string ParseRuleFile(const char* data, unsigned size, rapidjson::Document& doc) {
    // The iterative parse keeps deep nesting off the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(data, size);
    // Text after the root value is an error too. Any root type passes, so callers check for the
    // object or array they need.
    if (doc.HasParseError()) return "malformed";
    return std::string();
}

// FindMember asserts that it is called on an object, so the type is tested first and a wrong root
// or element reads as a missing member. The returned pointer dies with the document.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const char* TextMember(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = Member(object, name);
    return v && v->IsString() ? v->GetString() : nullptr;
}

// A value such as 16.0, "16" or one beyond the int range fails this test and leaves out untouched.
bool IntMember(const rapidjson::Value& object, const char* name, int& out) {
    const rapidjson::Value* v = Member(object, name);
    if (!v || !v->IsInt()) return false;
    out = v->GetInt();
    return true;
}

// The callback receives the exact result, while the stored state gets either success or the single
// value 1 for every failure.
void Report(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result) {
    INTERNAL_WYX_resultCallBackLegalAge(state, result);
    INTERNAL_SET_RESULT(
        state, result == RESULT_LEGAL_SUCCESS ? RESULT_LEGAL_SUCCESS : static_cast<TYPE_STATE_RESULT_LEGAL>(1));
}

// Compares a bound from the index with the one in effect and keeps the new one.
void ApplyBound(Age::I_TYPE_AGE_DETERMINE index, int value, TYPE_STATE_LEGAL state, int maskBit, bool& changed) {
    // The comparison must come before the store below, or every value would look the same. With 13
    // in effect, a new 16 reports CHANGED, adds the mask bit and sets changed; a new 13 reports
    // SAME and leaves changed as it was.
    if (value == Age::INTERNAL_WYX_getAgeTypeRange(index)) {
        INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_SAME);
    } else {
        INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_CHANGED);
        INTERNAL_addMask(maskBit);
        changed = true;
    }
    Age::INTERNAL_setAgeTypeRange(index, value);
}

std::string Lower(std::string text) {
    // tolower is undefined for most negative values, which a signed char can hold, hence the
    // unsigned cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The row is the kind from INTERNAL_getUseGDPR and the column a TYPE_URL_GDPR. Row 0 starts empty
// for setUrlGDPR to fill, and in row 1 the last two entries carry a %s for the region.
std::string __wyx_legal_list_string_urls[kLegalUrlKinds][URL_GDPR_COUNT] = {
    {"", "", "", ""},
    {ServiceUrl("legals2-version", false), ServiceUrl("agegate", false), ServiceUrl("legals2", true),
     ServiceUrl("legals", true)},
    {std::string(kStorageBase) + "/test/gdpr/update_version.json",
     std::string(kStorageBase) + "/test/gdpr/update_country_index.json",
     std::string(kStorageBase) + "/test/gdpr/update_legals.json",
     std::string(kStorageBase) + "/test/gdpr/legals_url.json"}};
std::map<std::string, LEGAL_JS> __wyx_legal_list_legal_jses;

// Writes row 0 alone, so the address counts while INTERNAL_getUseGDPR returns 0. An empty url is
// ignored and cannot erase an earlier one.
void setUrlGDPR(TYPE_URL_GDPR column, const std::string& url) {
    if (column < 0 || column >= URL_GDPR_COUNT || url.empty()) return;
    __wyx_legal_list_string_urls[0][column] = url;
}

// For kind 1 and REGION_DE the LEGALS2 address ends in legals2&t=de&game=zipvane-test. A column
// out of range or an unknown kind yields an empty string.
std::string INTERNAL_getURLByType(TYPE_URL_GDPR column) {
    if (column < 0 || column >= URL_GDPR_COUNT) return std::string();
    const int kind = INTERNAL_getUseGDPR();
    if (kind == 0 || kind == 2) return __wyx_legal_list_string_urls[kind][column];
    if (kind != 1) return std::string();
    // The entry is a format with one text argument; filling it by replacement keeps a
    // percent sign elsewhere in an address from being read as a conversion.
    std::string url = __wyx_legal_list_string_urls[1][column];
    StringUtils::replace(url, "%s", RegionWord(getRegion()));
    return url;
}

// Applies the type and ages of the first country entry that fits the device region, or the COPPA
// type with a lower bound of 13 when none does. The which flag just picks the state named in the
// final report. Each refusal returns before a setting is touched, so the earlier rules stay in
// effect.
void INTERNAL_countryJsonHandler(bool which, const std::string& tag, const char* data, unsigned size) {
    const TYPE_STATE_LEGAL state = which ? STATE_LEGAL_COUNTRY_IDX : STATE_LEGAL_COUNTRY_IDX_OTHER;
    const char* t = tag.c_str();
    if (!data || size == 0) {
        INTERNAL_WYX_logError("[%s] [COUNTRY_JS] : ERROR : could not read buffer", t);
        Report(state, RESULT_LEGAL_NO_DATA);
        return;
    }
    rapidjson::Document doc;
    const std::string refused = ParseRuleFile(data, size, doc);
    if (!refused.empty()) {
        INTERNAL_WYX_logError("[%s] [COUNTRY_JS] : ERROR : could not parse json doc", t);
        INTERNAL_WYX_logError("[%s] [COUNTRY_JS] : refused: %s", t, refused.c_str());
        Report(state, RESULT_LEGAL_NOT_PARSEABLE);
        return;
    }
    // Member yields null for a root that is not an object, so valid JSON such as a bare array is
    // reported as NO_COUNTRIES.
    const rapidjson::Value* countries = Member(doc, "countries");
    if (!countries || !countries->IsArray()) {
        INTERNAL_WYX_logError("[%s] [COUNTRY_JS] : ERROR : could not read param 'countries' in json file", t);
        Report(state, RESULT_LEGAL_NO_COUNTRIES);
        return;
    }

    const std::string region = Lower(getRegionCode());
    // Read before anything is saved, because FIRST, CHANGED and SAME are all judged against it; -1
    // means no earlier type.
    const int storedType = INTERNAL_getSaveRegionType();
    bool changed = false;
    const rapidjson::Value* match = nullptr;
    for (const auto& element : countries->GetArray()) {
        const rapidjson::Value* id = Member(element, "id");
        if (!id || !id->IsString()) continue;
        const std::string idText(id->GetString(), id->GetStringLength());
        // An id fits when the region begins with it, and the first fit wins. For a region us-ca,
        // an entry us listed ahead of us-ca is taken, so longer ids must come first in the file.
        if (region.compare(0, idText.size(), idText) == 0 && region.size() >= idText.size()) {
            match = &element;
            break;
        }
    }

    int newType = TYPE_REGION_COPPA;
    if (match) {
        const char* type = TextMember(*match, "type");
        const std::string typeText = type ? type : "";
        // A missing or unknown type counts as COPPA.
        newType = typeText == "consent" ? TYPE_REGION_CONSENT
                  : typeText == "ccpa"  ? TYPE_REGION_CCPA
                                        : TYPE_REGION_COPPA;
        const char* id = TextMember(*match, "id");
        INTERNAL_WYX_log("[%s] [COUNTRY_JS] : type country is %d & name country is %s", t, newType, id);
        if (storedType != newType) {
            INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE,
                                                storedType == -1 ? RESULT_LEGAL_FIRST : RESULT_LEGAL_CHANGED);
            INTERNAL_addMask(0x10);
            changed = true;
        } else {
            INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE, RESULT_LEGAL_SAME);
        }
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE,
                                            newType == TYPE_REGION_CONSENT ? RESULT_LEGAL_CONSENT
                                            : newType == TYPE_REGION_CCPA  ? RESULT_LEGAL_CCPA
                                                                           : RESULT_LEGAL_COPPA);
        int age = 0;
        if (IntMember(*match, "age", age)) {
            INTERNAL_WYX_log("[%s] [COUNTRY_JS] : coppa age is %d ", t, age);
            ApplyBound(Age::AGE_LOWER_BOUND, age, STATE_LEGAL_IDX_LOWER_AGE, 0x20, changed);
        }
        if (IntMember(*match, "overAge", age)) {
            INTERNAL_WYX_log("[%s] [COUNTRY_JS] : overAge age is %d ", t, age);
            ApplyBound(Age::AGE_UPPER_BOUND, age, STATE_LEGAL_IDX_UPPER_AGE, 0x40, changed);
        }
        // A new age alone leads here even when the type is the same, since ApplyBound raises the
        // same flag.
        if (changed) {
            INTERNAL_clearBaseLegal();
            INTERNAL_setSaveRegionType(static_cast<TYPE_REGION_GDPR>(newType));
        }
        INTERNAL_WYX_log(
            "[%s] [COUNTRY_JS] [FOUND] : type country is %d & name country is %s with coopa age : %d , middle age : %d",
            t, INTERNAL_getSaveRegionType(), region.c_str(), Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND),
            Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_UPPER_BOUND));
    } else {
        INTERNAL_WYX_log("[%s] [COUNTRY_JS] [NOT FOUND IN JS] : type country is %d & name country is %s", t,
                         TYPE_REGION_COPPA, region.c_str());
        if (storedType == TYPE_REGION_COPPA) {
            INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE, RESULT_LEGAL_SAME);
        } else {
            INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE,
                                                storedType == -1 ? RESULT_LEGAL_FIRST : RESULT_LEGAL_CHANGED);
            INTERNAL_addMask(0x10);
            INTERNAL_setSaveRegionType(TYPE_REGION_COPPA);
            changed = true;
        }
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION_TYPE, RESULT_LEGAL_COPPA);
        INTERNAL_WYX_log("[%s] [COUNTRY_JS] [NOT FOUND IN JS] : coppa age is %d ", t, 13);
        ApplyBound(Age::AGE_LOWER_BOUND, 13, STATE_LEGAL_IDX_LOWER_AGE, 0x20, changed);
        if (changed) {
            INTERNAL_clearBaseLegal();
            INTERNAL_setSaveRegionType(TYPE_REGION_COPPA);
        }
    }
    Report(state, RESULT_LEGAL_SUCCESS);
}

void INTERNAL_legalURLJsonHandler(const std::string& tag, const char* data, unsigned size) {
    const char* t = tag.c_str();
    if (!data || size == 0) {
        INTERNAL_WYX_logError("[%s] [ONLINE_LEGAL_JS] : ERROR : could not read buffer", t);
        Report(STATE_LEGAL_LINKS, RESULT_LEGAL_NO_DATA);
        return;
    }
    rapidjson::Document doc;
    std::string refused = ParseRuleFile(data, size, doc);
    if (refused.empty() && !doc.IsObject()) refused = "not an object";
    if (!refused.empty()) {
        INTERNAL_WYX_logError("[%s] [ONLINE_LEGAL_JS] : ERROR : could not parse json doc", t);
        INTERNAL_WYX_logError("[%s] [ONLINE_LEGAL_JS] : refused: %s", t, refused.c_str());
        Report(STATE_LEGAL_LINKS, RESULT_LEGAL_NOT_PARSEABLE);
        return;
    }
    const char* terms = TextMember(doc, "TOU");
    const char* privacy = TextMember(doc, "PP");
    // The links end up in the URL opener: a non-empty one that is not https with a host
    // refuses the whole file, so the stored pair stays consistent.
    for (const char* link : {terms, privacy})
        if (link && *link && !INTERNAL_isSecureWebLink(link)) {
            INTERNAL_WYX_logError("[%s] [ONLINE_LEGAL_JS] : ERROR : link is not https with a host", t);
            Report(STATE_LEGAL_LINKS, RESULT_LEGAL_NOT_PARSEABLE);
            return;
        }
    // Null means the member is missing or not a string, and the stored link then stays. An empty
    // string passes the check above and is handed on.
    if (terms) setKavoWebsite(KAVO_WEBSITES_TERM, terms, true);
    if (privacy) setKavoWebsite(KAVO_WEBSITES_PRIVACY, privacy, true);
    if ((terms && *terms) || (privacy && *privacy)) INTERNAL_addMask(0x80);
    INTERNAL_WYX_log("[%s] [ONLINE_LEGAL_JS]  : set ToU %s & PP %s completed", t, terms ? terms : "",
                     privacy ? privacy : "");
    Report(STATE_LEGAL_LINKS, RESULT_LEGAL_SUCCESS);
}

int INTERNAL_parseJSON(const char* data, unsigned size) {
    // A filled list ends the call with 0 before data is looked at, so new bytes have no effect
    // until INTERNAL_WYX_resetLegalFlow empties it.
    if (!__wyx_legal_list_legal_jses.empty()) return 0;
    __wyx_legal_list_legal_jses.clear();
    if (!data) return -1;
    rapidjson::Document doc;
    const std::string refused = ParseRuleFile(data, size, doc);
    if (!refused.empty() || !doc.IsArray()) {
        INTERNAL_WYX_logError("[LEGAL_LIST] : refused: %s", refused.empty() ? "not an array" : refused.c_str());
        return -1;
    }
    for (const auto& element : doc.GetArray()) {
        const char* title = TextMember(element, "title");
        if (!title) continue;
        LEGAL_JS record;
        record.title = title;
        const char* link = TextMember(element, "link");
        // Only a link the URL opener may be given is kept.
        if (link && INTERNAL_isSecureWebLink(link)) record.link = link;
        if (const char* p = TextMember(element, "published")) record.published = convertDateFormatJS(p);
        if (const char* u = TextMember(element, "last_updated")) record.last_updated = convertDateFormatJS(u);
        // emplace keeps an existing entry, so of two equal titles the first in the file stays.
        __wyx_legal_list_legal_jses.emplace(record.title, record);
    }
    return 0;
}

const LEGAL_JS* INTERNAL_getURLFromValueMap(KAVO_WEBSITES kind) {
    // Indexed by kind. The search is case-sensitive and walks the map in title order, so for kind
    // 1 "Old Privacy Note" is found before "Privacy Policy". The returned pointer is valid until
    // the list is cleared.
    static const char* const kWords[] = {"Term", "Privacy", "CONTACT", "FAQ"};
    if (kind < 0 || kind > 3 || __wyx_legal_list_legal_jses.empty()) return nullptr;
    for (const auto& [title, record] : __wyx_legal_list_legal_jses)
        if (title.find(kWords[kind]) != std::string::npos) return &record;
    return nullptr;
}

void INTERNAL_changeRegionHandler(const std::string& tag) {
    const char* t = tag.c_str();
    const std::string saved = getUserDataString(kSaveRegionKey, "");
    const std::string device = getRegionCode();
    // Puts the type and both bounds back to unset, so that the next country index is not measured
    // against the previous region's values.
    auto rearm = [] {
        INTERNAL_setSaveRegionType(TYPE_REGION_NONE);
        Age::INTERNAL_setAgeTypeRange(Age::AGE_LOWER_BOUND, -1);
        Age::INTERNAL_setAgeTypeRange(Age::AGE_UPPER_BOUND, -1);
    };
    if (saved.empty()) {
        INTERNAL_WYX_log("[%s] [REGION HANDLER] : no save region so use the system region", t);
        setUserDataString(kSaveRegionKey, device);
        INTERNAL_clearBaseLegal();
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION, RESULT_LEGAL_FIRST);
        rearm();
        INTERNAL_addMask(0x4);
    } else if (saved != device) {
        INTERNAL_WYX_log(
            "[%s] [REGION HANDLER] : region is different with our saved region, so need to get file "
            "country and legal again",
            t);
        setUserDataString(kSaveRegionKey, device);
        INTERNAL_clearBaseLegal();
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_REGION, RESULT_LEGAL_CHANGED);
        rearm();
        // A changed region adds 0x2 to the 0x4 of a first run and also raises the global flag,
        // which a first run leaves alone.
        INTERNAL_addMask(0x2 | 0x4);
        __is_region_changed = true;
    } else {
        INTERNAL_addMask(0x100);
    }
}

void INTERNAL_WYX_resetLegalFlow() {
    for (auto& cell : __wyx_legal_list_string_urls[0]) cell.clear();
    __wyx_legal_list_legal_jses.clear();
}

} // namespace Legal

namespace AgeLegal {

void INTERNAL_checkUseEmbeddedCountryIdxFile() {
    const int recorded = getUserDataInt(Legal::kSaveIdxCountryKey, -1);
    if (recorded < Legal::__wyx_version_tag_country_idx_file_embedded) {
        // Recording the version makes this branch run once per newer embedded file, as the next
        // call finds equal numbers. With nothing recorded, -1 is compared, so an embedded version
        // 0 already counts as newer.
        setUserDataInt(Legal::kSaveIdxCountryKey, Legal::__wyx_version_tag_country_idx_file_embedded);
        Legal::INTERNAL_addMask(0x1 | 0x2 | 0x200000);
    } else {
        Legal::INTERNAL_addMask(0x200 | 0x400);
    }
}

} // namespace AgeLegal

} // namespace WyxExtension
