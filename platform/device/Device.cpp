/*
 * Keeps one process-wide record of device and locale settings behind a single mutex, and answers
 * every query from a copy taken under that lock. Set merges new values into the record and Reset
 * puts the defaults back. The single-value getters each take their own copy, so two calls in a row
 * may straddle a Set; code that needs matching values should read one Settings() result.
 * ApplyTimeZone has to be called after Locale::Set for a new zone to reach the C library.
 */
#include "platform/device/Device.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace zvp {
namespace {

struct Settings {
    std::mutex lock;
    DeviceSettings device;
    LocaleSettings locale;
};

// Never freed, so calls made during process exit still find a live mutex.
Settings& DeviceStore() {
    static Settings* s = new Settings();
    return *s;
}

// NaN fails the first comparison and infinity the second, so neither can replace a stored size.
bool Positive(double v) { return v > 0.0 && v < 1e9; }

// A region subtag: two letters or three digits ("GB", "419").
bool IsRegionSubtag(const std::string& s) {
    if (s.size() == 2)
        return std::isalpha(static_cast<unsigned char>(s[0])) && std::isalpha(static_cast<unsigned char>(s[1]));
    if (s.size() == 3) {
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    }
    return false;
}

} // namespace

DeviceSettings Device::Settings() {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    return DeviceStore().device;
}

void Device::Set(const DeviceSettings& settings) {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    DeviceSettings& d = DeviceStore().device;
    // Both strings are taken even when empty, unlike the sizes below.
    d.model = settings.model;
    d.systemVersion = settings.systemVersion;
    if (Positive(settings.screenWidth)) d.screenWidth = settings.screenWidth;
    if (Positive(settings.screenHeight)) d.screenHeight = settings.screenHeight;
    if (Positive(settings.scale)) d.scale = settings.scale;
}

void Device::Reset() {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    DeviceStore().device = DeviceSettings();
}

std::string Device::Model() { return Settings().model; }
std::string Device::SystemVersion() { return Settings().systemVersion; }
bool Device::IsPad() { return Settings().model.find("iPad") != std::string::npos; }
double Device::ScreenWidth() { return Settings().screenWidth; }
double Device::ScreenHeight() { return Settings().screenHeight; }
double Device::Scale() { return Settings().scale; }

LocaleSettings Locale::Settings() {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    return DeviceStore().locale;
}

void Locale::Set(const LocaleSettings& settings) {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    LocaleSettings& l = DeviceStore().locale;
    if (!settings.preferredLanguages.empty()) l.preferredLanguages = settings.preferredLanguages;
    l.regionCode = settings.regionCode;
    l.timeZone = settings.timeZone;
}

void Locale::Reset() {
    std::lock_guard<std::mutex> g(DeviceStore().lock);
    DeviceStore().locale = LocaleSettings();
}

std::vector<std::string> Locale::PreferredLanguages() { return Settings().preferredLanguages; }
std::string Locale::RegionCode() { return Settings().regionCode; }
std::string Locale::TimeZoneName() { return Settings().timeZone; }

std::string Locale::CurrentIdentifier() {
    // One snapshot, so language and region come from the same Set.
    const LocaleSettings l = Settings();
    std::string lang = l.preferredLanguages.empty() ? std::string("en") : l.preferredLanguages.front();
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are skipped, so "en--US" splits into "en" and "US".
    while (start <= lang.size()) {
        size_t dash = lang.find_first_of("-_", start);
        if (dash == std::string::npos) dash = lang.size();
        if (dash > start) parts.push_back(lang.substr(start, dash - start));
        start = dash + 1;
    }
    // A lone part stays, since "en" itself would pass for a region. "zh-Hans-CN" drops "CN" and,
    // in region US, ends as "zh_Hans_US".
    if (parts.size() > 1 && IsRegionSubtag(parts.back())) parts.pop_back();
    std::string id;
    for (const std::string& p : parts) {
        if (!id.empty()) id += '_';
        id += p;
    }
    if (!l.regionCode.empty()) id += "_" + l.regionCode;
    return id;
}

void Locale::ApplyTimeZone() {
    const std::string tz = TimeZoneName();
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

} // namespace zvp
