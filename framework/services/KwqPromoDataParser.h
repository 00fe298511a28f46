#pragma once
// The cross-promotion grid's metadata: the class-level settings, the records one parsed
// document yields, the parser and the screen metrics it chooses images by.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace WyxExtension {

// Settings shared by every grid object, under one lock.
class KwqPromoConfig {
public:
    static std::string metaDataURL();
    static void setMetaDataURL(const std::string& value);
    static std::string languageId();
    static void setLanguageId(const std::string& value);
    static std::string appVersion();
    static void setAppVersion(const std::string& value);
    static std::string routerPropertyName();
    static void setRouterPropertyName(const std::string& value);
    static bool developmentMode();
    static void setDevelopmentMode(bool value);
    static bool debugOutput();
    static void setDebugOutput(bool value);
    // Every property back to its default.
    static void INTERNAL_reset();
};

struct GridSize {
    double width = 0;
    double height = 0;
};

struct KwqPromoTexture {
    KwqPromoTexture(const std::string& url, GridSize size);
    std::string URL;
    GridSize resolution;
    // The image-cache key of the URL text.
    std::string localFileName;
};

struct KwqPromoAd {
    KwqPromoAd(const std::string& name, std::shared_ptr<KwqPromoTexture> icon,
               std::shared_ptr<KwqPromoTexture> fullscreen, const std::string& store)
        : adName(name), iconTexture(std::move(icon)), fullscreenTexture(std::move(fullscreen)), storeURL(store) {}
    std::string adName;
    std::shared_ptr<KwqPromoTexture> iconTexture; // null when the icon object was unusable
    std::shared_ptr<KwqPromoTexture> fullscreenTexture;
    std::string storeURL;
};

struct KwqPromoMetaData {
    bool isSystemEnabled = false;
    std::string pressToPlayString;
    std::string firstAd;
    std::vector<std::shared_ptr<KwqPromoAd>> allAds;
};

// The cache key of a URL text: a 64-bit FNV-1a hash printed as lower-case hexadecimal.
std::string KwqPromoCacheKey(const std::string& urlText);

// Writes "%@" with the text to the log (the promotion object's class log).
void KwqPromoDebugLog(const std::string& text);

// The transfer of a metadata document stops at this many bytes (a body past it ends as an
// error).
inline constexpr size_t kPromoMaxDocumentBytes = 4u << 20;

class KwqPromoDataParser {
public:
    // Null for a document that cannot be used; every failure is logged.
    std::shared_ptr<KwqPromoMetaData> parseMetaData(const std::string* content);
    // The parsing operations below take a JSON value (rapidjson) through an opaque pointer
    // so that the header stays free of the JSON library.
    std::string findPressToPlayString(const void* root, const std::string& languageID);
    std::string parseVersionRouter(const void* router);
    static std::shared_ptr<KwqPromoAd> parseAdData(const std::string& name, const void* adData);
    static std::shared_ptr<KwqPromoTexture> parseTexture(const void* image);
    static std::shared_ptr<KwqPromoTexture> parseMainImage(const void* images);
};

// Compares version texts with runs of digits compared by value: -1, 0 or 1.
int KwqPromoCompareVersions(const std::string& a, const std::string& b);

struct GridRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Screen metrics, computed on first use and kept for the life of the process.
int GRID_MPInterfaceOrientation();
double GRID_MPDeviceScaleFactor();
GridRect GRID_MPScreenBounds();
GridSize GRID_MPScreenResolution();
#ifdef WYX_FRAMEWORK_PRIVATE
// Tests: forget the cached metrics.
void INTERNAL_GRID_resetScreenMetrics();
#endif

} // namespace WyxExtension
