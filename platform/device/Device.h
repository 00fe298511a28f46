#pragma once
// The simulated device: its hardware model identifier (what the kernel's machine field
// reports), operating-system version, main screen (points, landscape, and scale) and the
// user's language, region and time zone. The host sets them from its command line before
// launch; everything else reads them. The defaults are a current phone held in landscape,
// with a model identifier the game's device table knows.
#include <string>
#include <vector>

namespace zvp {

struct DeviceSettings {
    std::string model = "iPhone10,4";
    std::string systemVersion = "16.7";
    // Main screen bounds in points, landscape: the longer side is the width.
    double screenWidth = 667.0;
    double screenHeight = 375.0;
    double scale = 2.0;
};

class Device {
public:
    static DeviceSettings Settings();
    // Sizes or scales that are not positive keep their previous values.
    static void Set(const DeviceSettings& settings);
    static void Reset(); // back to the defaults (tests)

    static std::string Model();
    static std::string SystemVersion();
    // The interface idiom: tablets are the models named as such.
    static bool IsPad();
    static double ScreenWidth();
    static double ScreenHeight();
    static double Scale();
};

struct LocaleSettings {
    // The user's preferred languages, most preferred first, as language tags ("en-US").
    std::vector<std::string> preferredLanguages = {"en-US"};
    std::string regionCode = "US";
    // An IANA zone name, applied to the C library's local time by ApplyTimeZone.
    std::string timeZone = "UTC";
};

class Locale {
public:
    static LocaleSettings Settings();
    // An empty language list keeps the previous one.
    static void Set(const LocaleSettings& settings);
    static void Reset(); // back to the defaults (tests)

    static std::vector<std::string> PreferredLanguages();
    static std::string RegionCode();
    static std::string TimeZoneName();

    // The current locale's identifier: the first preferred language without its region
    // subtag, '-' turned to '_', then '_' and the region: "en-GB" in region US gives
    // "en_US", "zh-Hans" gives "zh_Hans_US".
    static std::string CurrentIdentifier();

    // Makes the C library's local time (localtime, mktime) use the time zone.
    static void ApplyTimeZone();
};

} // namespace zvp
