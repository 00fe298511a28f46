#pragma once
// The framework's general utilities: the device's region and language codes and the region
// number of the framework's regional rules, date normalisation for scheduled notifications,
// the web date parser, string splitting, Base64, the decimal byte-text codec, bounded random
// numbers, the back-key handler slot, cached device facts and the portable forwarders to the
// platform queries.
#include <array>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "framework/core/PlatformUtils.h"

namespace zvp {
class Object;
}

namespace WyxExtension {

enum BACKKEY_RESULT : int { BACKKEY_RESULT_NONE = 0, BACKKEY_RESULT_HANDLED = 1 };

// Region numbers of getRegion.
enum REGION : int {
    REGION_UK = 0,
    REGION_US = 1,
    REGION_AU = 2,
    REGION_ES = 3,
    REGION_FR = 4,
    REGION_DE = 5,
    REGION_IT = 6,
    REGION_NL = 7,
    REGION_CA = 8,
    REGION_PT = 9,
    REGION_JP = 10,
    REGION_KO = 11,
    REGION_CN = 12,
    REGION_VN = 13,
    REGION_RU = 14,
};

extern std::string __wyx_region_code;   // "US" at load
extern std::string __wyx_language_code; // "en" at load
extern std::string __wyx_device_id;
extern std::string __wyx_device_user_ads_id;
extern std::string __wyx_device_name;
extern std::string __wyx_device_os_version;
extern const std::string base64_chars;
extern const std::array<std::string, 256> convert_table;
extern std::function<BACKKEY_RESULT(int)> __wyx_fu_backkey_handle_result;
extern std::random_device __game_uti_random_device;

// The locale category: the device language and region codes, each cached after its first
// non-empty answer and computed under the category's lock.
struct NSLocaleLanguage {
    static std::string currentLanguageCode();
    static std::string currentRegionCode();
    static std::string __wyx_ios_current_lang_code;
    static std::string __wyx_ios_current_region_code;
    static std::mutex lock;
};

std::string getRegionCode();
std::string getLanguageCode();
std::string IOS_getRegionCode();
std::string IOS_getLanguageCode();
int getRegion(const char* code);
int getRegion();

// date: year, month (1-12), day (1-based), hour, minute, second; normalised in place.
void check_valid_date(int* date);
int INTERNAL_get_max_day(int month, int year);
// "Wed, 14 Jun 2017 07:00:00 GMT": seconds since 1970 of the date, read as UTC; fields the
// text lacks keep the current date's values. 0 for a null text.
long convertDateFormatJS(const char* text);

std::vector<std::string> splitString(const std::string& text, const std::string& separator);

std::string base64_encode(const unsigned char* data, unsigned length);
std::string base64_decode(const std::string& text);
std::string convert_normal_string(const char* data, unsigned length);
// A new malloc'd buffer of text length / 3 bytes (free it with free()); null and a count of
// 0 for a text shorter than three characters.
char* convert_normal_byte(const std::string& text, unsigned& count);

inline constexpr int kRandomNoExclude = 1048575;
int getRandom(int a, int b, int exclude);

void setBackKeyHandleCallBack(const std::function<BACKKEY_RESULT(int)>& handler);
BACKKEY_RESULT backKeyHandleResult(int key);

std::string getDeviceID();
std::string getUserAdsID();
std::string getDeviceName();
std::string getOSVersion();
std::string getMacAddress();
bool isGoogleSignIn();
void openWebView(int kind);
void showURL(const char* url);
void showSystemDialog(const std::string& title, const std::string& message, const std::string& firstButton,
                      const std::string& secondButton, const std::function<void(int)>& callback, int kind,
                      int extraOption);
void showSystemToast(const std::string& text, float delaySeconds, float durationSeconds);
bool isTablet();
void getScreenSize(int* width, int* height);
void getScreenScale(float* first, float* second);
float getScreenSafeSize(SAFE_AREA edge);
std::string getGameName();
std::string getVersionName();
std::string getVersionCode();

// The object's class name, as the runtime knows it.
std::string getClassName(const zvp::Object& object);

} // namespace WyxExtension
