#pragma once
// The addresses of the downloaded files that feed the consent and age rules, the handlers
// that read those files when their bytes arrive, and the two checks that decide whether the
// rules must be computed again: the device-region check and the embedded country-index
// check. No request is made here: a driver fetches a file and hands its bytes over. Main
// thread only.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "framework/services/WebLinks.h"

namespace WyxExtension {

namespace Legal {

enum TYPE_URL_GDPR : int32_t {
    URL_GDPR_VERSION = 0,
    URL_GDPR_COUNTRY_IDX = 1,
    URL_GDPR_LEGALS2 = 2,
    URL_GDPR_LEGALS = 3,
    URL_GDPR_COUNT = 4,
};

struct LEGAL_JS {
    std::string title;
    std::string link;
    time_t published = 0;
    time_t last_updated = 0;
};

inline constexpr int kLegalUrlKinds = 3;
extern std::string __wyx_legal_list_string_urls[kLegalUrlKinds][URL_GDPR_COUNT];
extern std::map<std::string, LEGAL_JS> __wyx_legal_list_legal_jses;

inline constexpr const char* kSaveRegionKey = "WYX_SAVE_REGION";
inline constexpr const char* kSaveIdxCountryKey = "SAVE_IDX_COUNTRY";

void setUrlGDPR(TYPE_URL_GDPR column, const std::string& url);
std::string INTERNAL_getURLByType(TYPE_URL_GDPR column);
void INTERNAL_countryJsonHandler(bool which, const std::string& tag, const char* data, unsigned size);
void INTERNAL_legalURLJsonHandler(const std::string& tag, const char* data, unsigned size);
int INTERNAL_parseJSON(const char* data, unsigned size);
const LEGAL_JS* INTERNAL_getURLFromValueMap(KAVO_WEBSITES kind);
void INTERNAL_changeRegionHandler(const std::string& tag);

#ifdef WYX_FRAMEWORK_PRIVATE
// The address table and the texts list as at load (tests).
void INTERNAL_WYX_resetLegalFlow();
#endif

} // namespace Legal

namespace AgeLegal {
void INTERNAL_checkUseEmbeddedCountryIdxFile();
} // namespace AgeLegal

} // namespace WyxExtension
