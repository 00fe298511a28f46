#pragma once
// The framework's platform queries: connection state, bundle and Documents paths, device
// identity, screen and safe area, the application's name and versions from the bundle's
// information file, the development-build test, the anchor-point move, and the two helper
// singletons FoundationHelper and ErrorHandler.
//
// On this host the main bundle is the data folder the host chose; its information file is
// "Info.plist" (a property list in any of its forms: XML, binary or old-style text) at its
// top. The framework's own bundle is the folder "Frameworks/WyxExtensionFw_NoAds.framework"
// inside it, as an embedded framework sits inside an application.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/netlib/Value.h"

namespace WyxExtension {

struct V2 {
    float x = 0;
    float y = 0;
};

enum SAFE_AREA : int { SAFE_AREA_TOP = 0, SAFE_AREA_BOTTOM = 1, SAFE_AREA_LEFT = 2, SAFE_AREA_RIGHT = 3 };

// Process-wide caches (an empty text counts as not yet known).
extern std::string __wyx_ios_game_name;
extern std::string __wyx_ios_get_version_name;
extern std::string __wyx_ios_get_version_code;
extern int32_t __wyx_ios_is_developer_build; // -1 unknown, then 0 or 1

// The framework bundle's folder below the main bundle.
inline constexpr const char* kFrameworkBundleDir = "Frameworks/WyxExtensionFw_NoAds.framework";

// Connection state: fixed answers, no monitor is consulted.
int IOS_getInternetState();
void INTERNAL_WYX_IOS_onEndNetworkChecking();

std::string IOS_getBundlePath();
std::string IOS_getLocalPath();
// "base.type[.more]": the framework bundle's resource base.type, or "" when it has none;
// a name without a dot comes back unchanged.
std::string IOS_getFullPathFileBundle(const std::string& name);

int IOS_isIpad();
// The framework's identity of this machine, derived from /etc/machine-id (never the machine
// id itself), as an upper-case version 4 UUID text; "" when the machine id is unreadable.
std::string IOS_getDeviceUDID();
// The host's model setting (at most 99 bytes, as the kernel query's buffer holds).
std::string IOS_getDeviceName();
std::string IOS_getOSVersion();
// There is no advertising identifier on this host: the zero UUID, as a device with ad
// tracking limited reports it.
std::string IOS_getIDFA();

void IOS_getScreenSize(int* width, int* height);
void IOS_getScreenScale(float* first, float* second);
float IOS_getSafeSize(SAFE_AREA edge);
int IOS_IsDeviceWithHomeIndicator();

std::string IOS_getGameName();
std::string IOS_getVersionName();
std::string IOS_getVersionCode();
int IOS_isDevelopementBuild();

// view: a zvp::View*. Moves the view's anchor point (unit coordinates) and shifts its
// position so that the view keeps its place.
void setAnchorPoint(V2 anchor, void* view);
#ifdef WYX_FRAMEWORK_PRIVATE
// The anchor point last set on the view ((0.5, 0.5) when none was).
V2 INTERNAL_IOS_getAnchorPoint(void* view);
// A text for a host that binds by name: a copy owned by the current autorelease pool, so it
// stays valid until the pool drains.
const char* INTERNAL_WYX_pooledText(std::string utf8);
#endif

} // namespace WyxExtension

// Plain-function exports for hosts that bind by symbol name (C linkage, found with dlsym).
// Each text is zero-terminated UTF-8 owned by the framework, valid until the current
// autorelease pool drains (at the end of the platform run loop's turn, or in the framework's
// tick) whatever is asked meanwhile.
extern "C" {
const char* __c_ios_get_idfa();
const char* __c_ios_get_version();
const char* __c_ios_get_device_name();
const char* __c_ios_get_os_version();
int __c_ios_is_ipad();
int __c_wyx_ios_is_network_connected();
}

// An exception as the platform hands it over; absent parts are left out of the error record.
struct NSException {
    std::optional<std::string> name;
    std::optional<std::string> reason;
    std::optional<std::vector<uint64_t>> callStackReturnAddresses;
    std::optional<std::vector<std::string>> callStackSymbols;
    std::optional<std::map<std::string, std::string>> userInfo;
};

struct NSError {
    std::string domain;
    long long code = 0;
    netlib::ValueMap userInfo;
};

class FoundationHelper {
public:
    static constexpr const char* kErrorDomain = "WyxExtension Error Domain";
    static constexpr long long kExceptionErrorCode = 23;

    static FoundationHelper* sharedManager();

    NSError getNSErrorfromNSException(const NSException& exception) const;
    // The key's text in the main bundle's string table for the user's language, else in its
    // Base localisation with the fallback as default; the key itself when both are empty.
    std::string getLocalizedStringAutoBase(const std::string& key, const std::string& fallback) const;
    static std::string getAppEnvironment();

private:
    FoundationHelper() = default;
};

class ErrorHandler {
public:
    static ErrorHandler* sharedManager();
    void recordException(const NSException& exception);
    void recordError(const NSError& error);

private:
    ErrorHandler() = default;
};

// The localised text of a key (empty fallback), owned by the framework and valid until the
// current autorelease pool drains (at the end of the platform run loop's turn, or in the
// framework's tick).
const char* Foundation_getNSLocalizedString(const char* key);
// The same text as zero-terminated UTF-16 little-endian.
void* Foundation_getNSLocalizedString_utf16(const char* key);
