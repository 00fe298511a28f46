/*
 * Answers region, language, date, text, random and device questions for the rest of the program,
 * mostly by asking the platform layer and reshaping its reply. Locale codes pass from zvp::Locale
 * through NSLocaleLanguage, which caches them under its lock, then through the IOS_ functions to
 * the plain getters, which copy them into globals; getRegion turns the region code into a number.
 * Device strings are cached in globals where empty means not known yet. The codecs and date
 * helpers keep no state, while the back-key handler is one slot shared by the process.
 */
#include "framework/core/Utilities.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <typeinfo>

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "platform/device/Device.h"
#include "platform/foundation/SystemLog.h"
#include "platform/time/HostTime.h"
#include "platform/uikit/Object.h"

namespace WyxExtension {

std::string __wyx_region_code = "US";
std::string __wyx_language_code = "en";
std::string __wyx_device_id;
std::string __wyx_device_user_ads_id;
std::string __wyx_device_name;
std::string __wyx_device_os_version;
const std::string base64_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {
// Builds one entry per byte value, zero-padded to three digits, so 7 becomes "007". The fixed
// width lets convert_normal_byte cut the text back into bytes without separators.
std::array<std::string, 256> MakeConvertTable() {
    std::array<std::string, 256> t;
    for (int i = 0; i < 256; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", i);
        t[static_cast<size_t>(i)] = buf;
    }
    return t;
}
} // namespace

const std::array<std::string, 256> convert_table = MakeConvertTable();
std::function<BACKKEY_RESULT(int)> __wyx_fu_backkey_handle_result;
std::random_device __game_uti_random_device("/dev/urandom");

std::string NSLocaleLanguage::__wyx_ios_current_lang_code;
std::string NSLocaleLanguage::__wyx_ios_current_region_code;
std::mutex NSLocaleLanguage::lock;

// ---- Locale --------------------------------------------------------------------------------

std::string NSLocaleLanguage::currentLanguageCode() {
    // The mutex is not recursive and both locale methods take it, so neither may call the other
    // while holding it.
    std::lock_guard<std::mutex> g(lock);
    if (!__wyx_ios_current_lang_code.empty()) return __wyx_ios_current_lang_code;
    const std::vector<std::string> langs = zvp::Locale::PreferredLanguages();
    const std::string first = langs.empty() ? std::string() : langs.front();
    // Keeps the first two characters, so "zh-Hans-CN" gives "zh". With no preferred language the
    // result is empty, which leaves the cache unset and makes the next call ask again.
    __wyx_ios_current_lang_code = first.substr(0, 2);
    return __wyx_ios_current_lang_code;
}

std::string NSLocaleLanguage::currentRegionCode() {
    std::lock_guard<std::mutex> g(lock);
    if (!__wyx_ios_current_region_code.empty()) return __wyx_ios_current_region_code;
    // A script part stands where the region would (zh_Hans_CN gives Hans); peers key their
    // regional rules on this answer, so it is kept as it always was.
    const std::vector<std::string> parts = splitString(zvp::Locale::CurrentIdentifier(), "_");
    // An identifier such as "en_US" splits into "en" and "US", and the second part is taken. One
    // without an underscore yields a single part and falls through to the preferred language.
    if (parts.size() > 1) {
        __wyx_ios_current_region_code = parts[1];
        return __wyx_ios_current_region_code;
    }
    const std::vector<std::string> langs = zvp::Locale::PreferredLanguages();
    const std::string first = langs.empty() ? std::string() : langs.front();
    // Five characters fit the form "pt-BR", where the text from index 3 is the region, "BR".
    // Longer tags such as "zh-Hans-CN" are not cut here.
    if (first.size() == 5) {
        __wyx_ios_current_region_code = first.substr(3);
        return __wyx_ios_current_region_code;
    }
    // Only a locale without a region gets here: it has no country and no currency, and the
    // system locale has neither either; absent codes print as the system log prints them.
    const std::string country = zvp::Locale::RegionCode();
    const std::string current = country.empty() ? "(null)" : country;
    zvp::SystemLog(("countryCode  " + current + " system (null)").c_str());
    zvp::SystemLog("currency code (null) system (null)");
    // The first of the platform's ISO country codes, which are sorted.
    zvp::SystemLog("ISO AD");
    // Returned without being cached, so each later call repeats the whole lookup and logs again
    // until an earlier step finds a region.
    return country;
}

std::string IOS_getRegionCode() { return NSLocaleLanguage::currentRegionCode(); }
std::string IOS_getLanguageCode() { return NSLocaleLanguage::currentLanguageCode(); }

// Each call overwrites the global with the current answer, even an empty one, so the initial "US"
// lasts only until the first call.
std::string getRegionCode() {
    __wyx_region_code = IOS_getRegionCode();
    return __wyx_region_code;
}

std::string getLanguageCode() {
    __wyx_language_code = IOS_getLanguageCode();
    return __wyx_language_code;
}

int getRegion(const char* code) {
    // Codes that are null or not exactly two characters long, such as an empty code or "Hans", get
    // the US rules. REGION_UK is 0, so a zero result is a real region and not a failure.
    if (code == nullptr || std::strlen(code) != 2) return REGION_US;
    struct Row {
        const char* code;
        REGION region;
    };
    // "KO" and not "KR": the regional rules have always keyed Korea this way.
    static const Row rows[] = {{"UK", REGION_UK}, {"GB", REGION_UK}, {"US", REGION_US}, {"AU", REGION_AU},
                               {"ES", REGION_ES}, {"FR", REGION_FR}, {"DE", REGION_DE}, {"IT", REGION_IT},
                               {"NL", REGION_NL}, {"CA", REGION_CA}, {"PT", REGION_PT}, {"BR", REGION_PT},
                               {"JP", REGION_JP}, {"KO", REGION_KO}, {"CN", REGION_CN}, {"VN", REGION_VN},
                               {"RU", REGION_RU}};
    // The match is case-sensitive, and several codes may share a region: "BR" gives REGION_PT, 9.
    // Unlisted codes fall back to US.
    for (const Row& r : rows)
        if (std::strcmp(r.code, code) == 0) return r.region;
    return REGION_US;
}

int getRegion() { return getRegion(getRegionCode().c_str()); }

// ---- Dates ----------------------------------------------------------------------------------

int INTERNAL_get_max_day(int month, int year) {
    switch (month) {
    case 2: {
        // The 400-year rule is not applied: notification dates have always used this one.
        const bool leap = year % 4 == 0 && year % 100 != 0;
        return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

// Carries overflow upward, smallest unit first, because each step can push the next one over its
// limit. For 2017-12-31 23:59:75 the seconds become 15, the minute 60 carries to hour 24, that
// carries to day 32, and the loop ends at 2018-01-01 00:00:15. Only values that are too large are
// handled: negative ones are not borrowed, and the month must already be 1 to 12.
void check_valid_date(int* date) {
    if (date == nullptr) return;
    int& year = date[0];
    int& month = date[1];
    int& day = date[2];
    int& hour = date[3];
    int& minute = date[4];
    int& second = date[5];
    if (second >= 60) {
        minute += second / 60;
        second %= 60;
    }
    if (minute >= 60) {
        hour += minute / 60;
        minute %= 60;
    }
    if (hour >= 24) {
        day += hour / 24;
        hour %= 24;
    }
    // Subtracts one month's length at a time and asks for the limit again, since it changes with
    // the month and the year. The subtraction must come before the month is advanced, as it uses
    // the length of the month being left.
    while (day > INTERNAL_get_max_day(month, year)) {
        day -= INTERNAL_get_max_day(month, year);
        ++month;
        if (month > 12) {
            month = 1;
            ++year;
        }
    }
}

long convertDateFormatJS(const char* text) {
    if (text == nullptr) return 0;
    const time_t now = static_cast<time_t>(zvp::CurrentDate());
    struct tm tm {};
    // Fills every field with the current UTC time first, so that whatever the text does not supply
    // keeps these values.
    gmtime_r(&now, &tm);
    // The weekday and its comma take the first five characters; a shorter text has no
    // fields to read.
    if (std::strlen(text) > 5) {
        int day = tm.tm_mday, year = tm.tm_year + 1900, hour = tm.tm_hour, minute = tm.tm_min, second = tm.tm_sec;
        char month[4] = {0};
        char zone[6] = {0};
        // sscanf stops at the first field that fails, so n tells how many leading fields are
        // usable. %3c and %5c write no terminator; the zeroed arrays, one character longer than
        // the widths, provide it. The zone is read but does not affect the result.
        const int n =
            std::sscanf(text + 5, "%2d %3c %4d %2d:%2d:%2d %5c", &day, month, &year, &hour, &minute, &second, zone);
        if (n >= 1) tm.tm_mday = day;
        if (n >= 2) {
            static const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            // An unrecognised month name leaves the current month in place. The index is used
            // directly because tm_mon counts from 0.
            for (int i = 0; i < 12; ++i)
                if (std::strncmp(month, names[i], 3) == 0) tm.tm_mon = i;
        }
        // struct tm counts years from 1900, so 2017 is stored as 117. The sample date Wed, 14 Jun
        // 2017 07:00:00 GMT comes out as 1497423600.
        if (n >= 3) tm.tm_year = year - 1900;
        if (n >= 4) tm.tm_hour = hour;
        if (n >= 5) tm.tm_min = minute;
        if (n >= 6) tm.tm_sec = second;
    }
    tm.tm_isdst = 0;
    // Web dates are GMT: converting in the device's zone would shift them by its offset.
    return static_cast<long>(timegm(&tm));
}

// ---- Texts and codecs -------------------------------------------------------------------------

std::vector<std::string> splitString(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    // An empty separator would be found at every position without moving start, so the loop would
    // never end; it returns no parts, as does empty text.
    if (text.empty() || separator.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        // Adjacent separators keep their empty part: "a,,b" gives "a", "" and "b". A trailing
        // separator likewise adds a final empty part.
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return out;
}

std::string base64_encode(const unsigned char* data, unsigned length) {
    std::string out;
    if (data == nullptr || length == 0) return out;
    out.reserve((length + 2) / 3 * 4);
    unsigned i = 0;
    // Takes three bytes as 24 bits and writes them as four 6-bit indexes. The one or two bytes
    // left over are handled below with padding, so the output length is always a multiple of four.
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (uint32_t)data[i] << 16 | (uint32_t)data[i + 1] << 8 | data[i + 2];
        out += base64_chars[(v >> 18) & 63];
        out += base64_chars[(v >> 12) & 63];
        out += base64_chars[(v >> 6) & 63];
        out += base64_chars[v & 63];
    }
    const unsigned rest = length - i;
    // The missing bytes count as zero bits: the single byte "M" (77) gives indexes 19 and 16,
    // hence "TQ==".
    if (rest == 1) {
        const uint32_t v = (uint32_t)data[i] << 16;
        out += base64_chars[(v >> 18) & 63];
        out += base64_chars[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t)data[i] << 16 | (uint32_t)data[i + 1] << 8;
        out += base64_chars[(v >> 18) & 63];
        out += base64_chars[(v >> 12) & 63];
        out += base64_chars[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const size_t pos = (c == '=') ? std::string::npos : base64_chars.find(c);
        // Decoding ends at the first character outside the alphabet, including padding, a space or
        // a line break; what was decoded before it is kept.
        if (pos == std::string::npos) break;
        group = group << 6 | static_cast<uint32_t>(pos);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, of which the low 4 are filler; three hold 18 with 2
    // filler. For "TWE=" the group is 79236, and the shifts by 10 and 2 give 77 and 97, "Ma". A
    // single leftover character cannot fill a byte and is dropped.
    if (count == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

std::string convert_normal_string(const char* data, unsigned length) {
    std::string out;
    if (data == nullptr) return out;
    out.reserve(static_cast<size_t>(length) * 3);
    // The cast keeps bytes of 128 and above from becoming negative indexes where char is signed.
    for (unsigned i = 0; i < length; ++i) out += convert_table[static_cast<unsigned char>(data[i])];
    return out;
}

char* convert_normal_byte(const std::string& text, unsigned& count) {
    count = 0;
    if (text.size() < 3) return nullptr;
    // One or two characters beyond the last full triple are ignored, so seven characters give two
    // bytes. The buffer has no terminating zero; callers must rely on count.
    const size_t n = text.size() / 3;
    char* out = static_cast<char*>(std::malloc(n));
    if (out == nullptr) return nullptr;
    for (size_t k = 0; k < n; ++k) {
        char digits[4] = {text[3 * k], text[3 * k + 1], text[3 * k + 2], 0};
        out[k] = static_cast<char>(static_cast<unsigned char>(std::atoi(digits)));
    }
    count = static_cast<unsigned>(n);
    return out;
}

int getRandom(int a, int b, int exclude) {
    // Equal bounds return at once, before exclude is looked at. This also guarantees at least two
    // candidates below, so the redraw loop can always find another value.
    if (a == b) return a;
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    std::mt19937 engine(__game_uti_random_device());
    // Both ends are included, and the bounds may be given in either order. With 1, 3 and exclude 2
    // the result is 1 or 3; an exclude outside the range has no effect.
    std::uniform_int_distribution<int> dist(lo, hi);
    int v = dist(engine);
    if (exclude != kRandomNoExclude)
        while (v == exclude) v = dist(engine);
    return v;
}

void setBackKeyHandleCallBack(const std::function<BACKKEY_RESULT(int)>& handler) {
    __wyx_fu_backkey_handle_result = handler;
}

BACKKEY_RESULT backKeyHandleResult(int key) {
    // Calling an empty std::function throws, so an unset handler is reported as NONE instead.
    if (!__wyx_fu_backkey_handle_result) return BACKKEY_RESULT_NONE;
    return __wyx_fu_backkey_handle_result(key);
}

// ---- Device facts and forwarders -----------------------------------------------------------

namespace {
std::string Cached(std::string& cache, std::string (*ask)()) {
    // An empty answer is not remembered, so the platform is asked again on the next call.
    if (cache.empty()) cache = ask();
    return cache;
}
} // namespace

std::string getDeviceID() { return Cached(__wyx_device_id, IOS_getDeviceUDID); }
std::string getUserAdsID() { return Cached(__wyx_device_user_ads_id, IOS_getIDFA); }
std::string getDeviceName() { return Cached(__wyx_device_name, IOS_getDeviceName); }
std::string getOSVersion() { return Cached(__wyx_device_os_version, IOS_getOSVersion); }
std::string getMacAddress() { return ""; }
bool isGoogleSignIn() { return false; }
void openWebView(int) {}
void showURL(const char* url) { IOS_showURL(url); }

void showSystemDialog(const std::string& title, const std::string& message, const std::string& firstButton,
                      const std::string& secondButton, const std::function<void(int)>& callback, int kind,
                      int extraOption) {
    IOS_showDialogWithParam(title, message, firstButton, secondButton, callback, kind, extraOption);
}

void showSystemToast(const std::string& text, float delaySeconds, float durationSeconds) {
    IOS_showToast(text, delaySeconds, durationSeconds);
}

bool isTablet() { return IOS_isIpad() != 0; }
void getScreenSize(int* width, int* height) { IOS_getScreenSize(width, height); }
void getScreenScale(float* first, float* second) { IOS_getScreenScale(first, second); }
float getScreenSafeSize(SAFE_AREA edge) { return IOS_getSafeSize(edge); }
std::string getGameName() { return IOS_getGameName(); }
std::string getVersionName() { return IOS_getVersionName(); }
std::string getVersionCode() { return IOS_getVersionCode(); }

std::string getClassName(const zvp::Object& object) {
    // This text belongs to the runtime and must not be freed, unlike the demangled copy, which
    // __cxa_demangle allocates with malloc. If demangling fails, the mangled name is returned;
    // free accepts the null pointer left in that case.
    const char* mangled = typeid(object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

} // namespace WyxExtension

extern "C" int __c_ios_is_ipad() { return WyxExtension::isTablet() ? 1 : 0; }
