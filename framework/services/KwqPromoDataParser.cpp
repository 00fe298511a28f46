/*
 * Turns the text of a promotion document (JSON) into ad records and picks, for each ad, the main
 * image whose shape best fits the screen. parseMetaData drives the work: a router object maps app
 * versions to the name of a root object, the root lists ad names, and each name is looked up at
 * the top level of the document and passed to parseAdData. A missing member usually ends in null
 * or a skipped ad, while a value of the wrong kind throws WrongKind, which parseMetaData catches
 * and turns into null for the whole document. Settings sit behind one mutex; screen metrics are
 * globals filled on first use.
 */
#include "framework/services/KwqPromoDataParser.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "framework/core/Exports.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/core/WyxUIKit.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"

namespace WyxExtension {
namespace {

using Json = rapidjson::Value;

// The six settings share this one mutex, so no field may be touched except through Read, Write or
// a block that holds the lock, as INTERNAL_reset does.
struct ConfigState {
    std::mutex lock;
    std::string metaDataURL, languageId, appVersion, routerPropertyName;
    bool developmentMode = false;
    bool debugOutput = false;
};

// The object is allocated once and never deleted, so settings can still be read while other static
// objects are being destroyed at exit.
ConfigState& Config() {
    static ConfigState* state = new ConfigState();
    return *state;
}

// The field is chosen by a pointer to member, so one template serves texts and flags alike. It
// returns a copy made under the lock; a reference would let the caller read the text while another
// thread rewrites it.
template <typename T>
T Read(T ConfigState::*field) {
    std::lock_guard<std::mutex> g(Config().lock);
    return Config().*field;
}
template <typename T>
void Write(T ConfigState::*field, const T& value) {
    std::lock_guard<std::mutex> g(Config().lock);
    Config().*field = value;
}

// A value of the wrong kind where the document needs another: the parse gives up.
struct WrongKind : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json& AsJson(const void* p) { return *static_cast<const Json*>(p); }

// Keys are looked up by their whole length: a key holding a NUL must not match (or miss)
// by the text before it.
const Json* Member(const Json& object, const std::string& key) {
    // FindMember may only be called on an object, and the document's top level or an ad record can
    // turn out to be a list or a scalar. Throwing here makes that a parse failure instead of an
    // assertion.
    if (!object.IsObject()) throw WrongKind("not an object where \"" + key + "\" is looked up");
    // StringRef borrows the bytes of key without copying them, which is enough because the name is
    // used only within this call.
    const Json name(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size())));
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Passing the length keeps a text that contains a NUL whole; building it from the pointer alone
// would cut it there.
std::string Text(const Json& v, const char* what) {
    if (!v.IsString()) throw WrongKind(std::string(what) + " is not a text");
    return std::string(v.GetString(), v.GetStringLength());
}

// A value as JSON text, for a log line about it. The value comes from the server and may be
// nested as deep as the document allows (millions of levels in 4 MiB), so it is walked with a
// stack of its own, as the document was read, rather than by recursion.
std::string JsonText(const Json& root) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    struct Open {
        const Json* container;
        rapidjson::SizeType next;
    };
    // One entry per container that has been started but not ended, innermost last, with the index
    // of the child to write next. For [1,{"a":2}] the stack grows to the list, then list and
    // object, and empties as each one is closed.
    std::vector<Open> open;
    const Json* v = &root;
    for (;;) {
        if (v != nullptr) {
            if (v->IsArray()) {
                writer.StartArray();
                open.push_back({v, 0});
            } else if (v->IsObject()) {
                writer.StartObject();
                open.push_back({v, 0});
            } else {
                v->Accept(writer); // a scalar: no recursion
            }
            // A null v means that nothing new is waiting to be written, so the pass goes on with
            // the innermost open container.
            v = nullptr;
        }
        // An empty stack means the root is finished, which for a scalar root is already the case
        // on the first pass.
        if (open.empty()) break;
        // Fetched anew on each pass, because a push_back may move the entries and leave an older
        // reference dangling.
        Open& top = open.back();
        if (top.container->IsArray()) {
            if (top.next < top.container->Size()) {
                // The index moves on before the child is visited, so the container resumes at the
                // following child once this one is closed.
                v = &(*top.container)[top.next++];
                continue;
            }
            writer.EndArray(top.container->Size());
        } else {
            if (top.next < top.container->MemberCount()) {
                const auto member = top.container->MemberBegin() + top.next++;
                writer.Key(member->name.GetString(), member->name.GetStringLength());
                v = &member->value;
                continue;
            }
            writer.EndObject(top.container->MemberCount());
        }
        open.pop_back();
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A number, or a text read as a leading integer (0 when it starts with none).
int32_t IntValue(const Json& v, const char* what) {
    // Whole numbers that fit are returned as they are. Other numbers are cut toward zero and
    // clamped to the int32 range, so 1.9 gives 1 and 3000000000 gives INT32_MAX. A value that is
    // neither number nor text throws.
    if (v.IsInt()) return v.GetInt();
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        // The range is checked before the cast, since converting a double that does not fit an
        // int32_t is undefined behaviour.
        if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0) return d < 0 ? INT32_MIN : INT32_MAX;
        return static_cast<int32_t>(d);
    }
    if (v.IsString()) {
        // Reading stops at the first character that is not part of the number: "120px" gives 120
        // and "px" gives 0. strtoll itself saturates at the limits of long long, so the two clamps
        // below hold for longer digit runs too.
        const long long n = std::strtoll(v.GetString(), nullptr, 10);
        if (n > INT32_MAX) return INT32_MAX;
        if (n < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(n);
    }
    throw WrongKind(std::string(what) + " is not a number");
}

const char* kParseMeta = "KwqPromoDataParser:parseMetaData:";
const char* kParseAd = "KwqPromoDataParser:parseAdData:";
const char* kParseTexture = "KwqPromoDataParser:parseTexture:";

// A zero scale or a zero width marks a metric as not computed yet. The resolution is derived from
// the other two, so all three have to be reset together.
double g_scale = 0;
GridRect g_bounds;
GridSize g_resolution;

} // namespace

std::string KwqPromoConfig::metaDataURL() { return Read(&ConfigState::metaDataURL); }
void KwqPromoConfig::setMetaDataURL(const std::string& v) { Write(&ConfigState::metaDataURL, v); }
std::string KwqPromoConfig::languageId() { return Read(&ConfigState::languageId); }
void KwqPromoConfig::setLanguageId(const std::string& v) { Write(&ConfigState::languageId, v); }
std::string KwqPromoConfig::appVersion() { return Read(&ConfigState::appVersion); }
void KwqPromoConfig::setAppVersion(const std::string& v) { Write(&ConfigState::appVersion, v); }
std::string KwqPromoConfig::routerPropertyName() { return Read(&ConfigState::routerPropertyName); }
void KwqPromoConfig::setRouterPropertyName(const std::string& v) { Write(&ConfigState::routerPropertyName, v); }
bool KwqPromoConfig::developmentMode() { return Read(&ConfigState::developmentMode); }
void KwqPromoConfig::setDevelopmentMode(bool v) { Write(&ConfigState::developmentMode, v); }
bool KwqPromoConfig::debugOutput() { return Read(&ConfigState::debugOutput); }
void KwqPromoConfig::setDebugOutput(bool v) { Write(&ConfigState::debugOutput, v); }
// The lock is taken once for all six fields. Calling Write from here would lock the same
// non-recursive mutex a second time on this thread.
void KwqPromoConfig::INTERNAL_reset() {
    std::lock_guard<std::mutex> g(Config().lock);
    Config().metaDataURL.clear();
    Config().languageId.clear();
    Config().appVersion.clear();
    Config().routerPropertyName.clear();
    Config().developmentMode = false;
    Config().debugOutput = false;
}

std::string KwqPromoCacheKey(const std::string& urlText) {
    uint64_t h = 1469598103934665603ull;
    // Taking each byte as unsigned keeps bytes above 0x7F from being sign-extended into the upper
    // bits of the hash.
    for (unsigned char c : urlText) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[32];
    // The number is not padded with zeros, so keys vary in length; the longest, 16 digits and the
    // closing NUL, fits the buffer.
    std::snprintf(buf, sizeof buf, "%" PRIx64, h);
    return buf;
}

// The file name is worked out from the URL once, here; assigning URL later would leave
// localFileName pointing at the old text.
KwqPromoTexture::KwqPromoTexture(const std::string& url, GridSize size)
    : URL(url), resolution(size), localFileName(KwqPromoCacheKey(url)) {}

void KwqPromoDebugLog(const std::string& text) { WyxLog(text.c_str()); }

// Walks both texts in step, comparing digit runs as numbers and other characters as bytes. "1.10"
// beats "1.9" because 10 has more digits than 9, "1.02" equals "1.2", and "1.2.0" beats "1.2"
// because text is left over.
int KwqPromoCompareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            // Leading zeros are dropped but the last digit stays, so "000" becomes "0". Without
            // zeros in front, the longer run is the larger number and runs of equal length compare
            // as text, so no run is too long to compare.
            size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            const std::string na = a.substr(is, ie - is), nb = b.substr(js, je - js);
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (na != nb) return na < nb ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Follows two links by name: with a router of {"1.0":"A","2.0":"B"} and app version "1.5", the
// router yields "1.0", its value "A" names the root, and the root's "Ads" names the ad records. A
// document whose ads are all skipped still gives a result, with an empty allAds.
std::shared_ptr<KwqPromoMetaData> KwqPromoDataParser::parseMetaData(const std::string* content) {
    if (content == nullptr) return nullptr;
    // The iterative parse keeps deep nesting off the call stack; the transfer already bounds
    // the document's size.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(content->data(), content->size());
    if (doc.HasParseError()) return nullptr;
    const std::string routerName = KwqPromoConfig::routerPropertyName();
    try {
        const Json* router = Member(doc, routerName);
        if (router == nullptr) {
            KwqPromoDebugLog(std::string(kParseMeta) + " missing " + routerName);
            return nullptr;
        }
        const std::string version = parseVersionRouter(router);
        if (version.empty()) {
            KwqPromoDebugLog(std::string(kParseMeta) + " missing metaRoot specified from " + routerName);
            return nullptr;
        }
        const Json* rootEntry = Member(*router, version);
        if (rootEntry == nullptr) throw WrongKind("the chosen version has no meta root name");
        const std::string rootName = Text(*rootEntry, "the meta root name");
        const Json* metaRoot = Member(doc, rootName);
        if (metaRoot == nullptr) {
            KwqPromoDebugLog(std::string(kParseMeta) + " missing metaRoot " + rootName);
            return nullptr;
        }
        const Json* ads = Member(*metaRoot, "Ads");
        if (ads == nullptr) {
            KwqPromoDebugLog(std::string(kParseMeta) + " missing Ads array in metaRoot " + version);
            return nullptr;
        }
        if (!ads->IsArray()) throw WrongKind("\"Ads\" is not a list");
        auto meta = std::make_shared<KwqPromoMetaData>();
        // The key's presence is what counts; its value is not read, so even false switches the
        // system on.
        meta->isSystemEnabled = Member(*metaRoot, "SystemEnabled") != nullptr;
        // The language comes from the device locale here, not from KwqPromoConfig::languageId.
        meta->pressToPlayString = findPressToPlayString(&doc, NSLocaleLanguage::currentLanguageCode());
        // A name that is not a text names no ad: it is a missing ad like any other, and the
        // rest of the document stands.
        if (const Json* first = Member(*metaRoot, "FirstAd")) {
            if (first->IsString()) {
                meta->firstAd = Text(*first, "\"FirstAd\"");
            } else {
                KwqPromoDebugLog(std::string(kParseMeta) + " missing ad " + JsonText(*first));
            }
        }
        for (const Json& entry : ads->GetArray()) {
            if (!entry.IsString()) {
                KwqPromoDebugLog(std::string(kParseMeta) + " missing ad " + JsonText(entry));
                continue;
            }
            const std::string name = Text(entry, "an ad name");
            const Json* record = Member(doc, name);
            if (record == nullptr) {
                KwqPromoDebugLog(std::string(kParseMeta) + " missing ad " + name);
                continue;
            }
            // A null ad is merely left out, but a WrongKind thrown inside parseAdData leaves this
            // loop and discards the whole document. The order of the list is kept, and a name
            // listed twice gives two records.
            if (auto ad = parseAdData(name, record)) meta->allAds.push_back(std::move(ad));
        }
        return meta;
    } catch (const WrongKind& e) {
        KwqPromoDebugLog(std::string(kParseMeta) + " Exception " + e.what());
        return nullptr;
    }
}

// Tries the exact language, then "default", then gives an empty text. An entry that exists but is
// not a text throws instead of falling through to the next choice.
std::string KwqPromoDataParser::findPressToPlayString(const void* rootPtr, const std::string& languageID) {
    const Json* table = Member(AsJson(rootPtr), "PressToPlayString");
    if (table == nullptr) return "";
    if (const Json* entry = Member(*table, languageID)) return Text(*entry, "a press-to-play text");
    if (const Json* entry = Member(*table, "default")) return Text(*entry, "a press-to-play text");
    return "";
}

// Picks the highest key that is not newer than the app. With keys "1.0", "1.9", "1.10" and "2.0"
// and app "1.12", the choice moves from "1.0" to "1.9" to "1.10", and "2.0" is passed over. If all
// keys are newer the result is empty, as it is for an empty app version and non-empty keys.
std::string KwqPromoDataParser::parseVersionRouter(const void* routerPtr) {
    const Json& router = AsJson(routerPtr);
    if (!router.IsObject()) throw WrongKind("the version router is not an object");
    const std::string app = KwqPromoConfig::appVersion();
    std::string chosen;
    for (auto it = router.MemberBegin(); it != router.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const int order = KwqPromoCompareVersions(key, app);
        if (order == 0) {
            chosen = key;
            break;
        }
        if (order > 0) continue;
        if (chosen.empty() || KwqPromoCompareVersions(key, chosen) > 0) chosen = key;
    }
    if (!chosen.empty()) {
        // The lookup cannot come back null, because chosen was copied from a key of this same
        // object.
        const Json& target = *Member(router, chosen);
        // A target that is not a text only leaves the log line blank here; parseMetaData throws on
        // it when it reads the root name.
        const std::string name = target.IsString() ? std::string(target.GetString(), target.GetStringLength()) : "";
        KwqPromoDebugLog("KwqPromoMetaData:parseVersionRouter: versiontoUsed:" + chosen + " which equal to: " + name);
    }
    return chosen;
}

// Null means the ad is to be skipped; WrongKind means the document is malformed. "enabled" counts
// by presence alone, whatever its value.
std::shared_ptr<KwqPromoAd> KwqPromoDataParser::parseAdData(const std::string& name, const void* adPtr) {
    const Json& ad = AsJson(adPtr);
    if (Member(ad, "enabled") == nullptr) {
        KwqPromoDebugLog(std::string(kParseAd) + " ad not enabled: " + name);
        return nullptr;
    }
    const Json* store = Member(ad, "storelink");
    const std::string storeLink = store != nullptr ? Text(*store, "\"storelink\"") : "";
    if (storeLink.empty()) {
        KwqPromoDebugLog(std::string(kParseAd) + " missing store link in ad: " + name);
        return nullptr;
    }
    const Json* iconImage = Member(ad, "iconimage");
    if (iconImage == nullptr) {
        KwqPromoDebugLog(std::string(kParseAd) + " no iconimage in ad: " + name);
        return nullptr;
    }
    // An icon without a size or URL becomes null and the ad is still built, whereas an ad without
    // a usable main image is dropped.
    auto icon = parseTexture(iconImage);
    const Json* mainImages = Member(ad, "mainimages");
    if (mainImages == nullptr) return nullptr;
    if (!mainImages->IsArray()) throw WrongKind("\"mainimages\" is not a list");
    if (mainImages->Empty()) return nullptr;
    auto main = parseMainImage(mainImages);
    if (!main) return nullptr;
    return std::make_shared<KwqPromoAd>(name, std::move(icon), std::move(main), storeLink);
}

std::shared_ptr<KwqPromoTexture> KwqPromoDataParser::parseTexture(const void* imagePtr) {
    const Json& image = AsJson(imagePtr);
    const Json* width = Member(image, "width");
    const Json* height = Member(image, "height");
    if (width == nullptr || height == nullptr) {
        KwqPromoDebugLog(std::string(kParseTexture) + " ad is missing width and heigh information");
        return nullptr;
    }
    const Json* url = Member(image, "url");
    const std::string urlText = url != nullptr ? Text(*url, "\"url\"") : "";
    if (urlText.empty()) {
        KwqPromoDebugLog(std::string(kParseTexture) + " ad is missing url");
        return nullptr;
    }
    // Zero and negative sizes pass through here, so an icon can carry them; parseMainImage refuses
    // them for main images.
    const GridSize size{static_cast<double>(IntValue(*width, "\"width\"")),
                        static_cast<double>(IntValue(*height, "\"height\""))};
    return std::make_shared<KwqPromoTexture>(urlText, size);
}

std::shared_ptr<KwqPromoTexture> KwqPromoDataParser::parseMainImage(const void* imagesPtr) {
    const Json& images = AsJson(imagesPtr);
    if (!images.IsArray()) throw WrongKind("\"mainimages\" is not a list");
    const GridSize screen = GRID_MPScreenResolution();
    // A size of 0 or less would divide by zero and turn an infinity into an integer.
    if (screen.width <= 0 || screen.height <= 0) return nullptr;
    // Height over width in rounded percent. A portrait screen of 1170 x 2532 gives 216 and the
    // same screen in landscape gives 46; an image of 1080 x 2340 gives 217, one step from the
    // portrait goal.
    const int target = static_cast<int>(screen.height / screen.width * 100.0 + 0.5);
    const float goal = static_cast<float>(target);
    std::shared_ptr<KwqPromoTexture> best;
    float bestRatio = 0;
    for (const Json& entry : images.GetArray()) {
        auto texture = parseTexture(&entry);
        if (!texture) continue;
        if (texture->resolution.width <= 0 || texture->resolution.height <= 0) {
            KwqPromoDebugLog(std::string(kParseTexture) + " image size refused: " + texture->URL);
            continue;
        }
        const float w = static_cast<float>(texture->resolution.width);
        const float h = static_cast<float>(texture->resolution.height);
        // Rounded but kept a float: a tall narrow image (1 x 2^27) has a ratio no int holds.
        const float ratio = std::floor(h / w * 100.0f + 0.5f);
        // The first image with exactly the goal ratio ends the search, so list order decides
        // between exact matches and their height is not compared.
        if (ratio == goal) return texture;
        // The nearest ratio wins, and among equal ratios the image whose height is nearest the
        // screen's. Ratios equally far on either side of the goal, such as 215 and 217 for 216,
        // keep the earlier image.
        if (!best || std::fabs(goal - ratio) < std::fabs(goal - bestRatio) ||
            (ratio == bestRatio && std::fabs(screen.height - texture->resolution.height) <
                                       std::fabs(screen.height - best->resolution.height))) {
            best = texture;
            bestRatio = ratio;
        }
    }
    return best;
}

// Values 3 and 4 are the landscape ones, for which GRID_MPScreenBounds swaps the sides. From
// system version 13.0 on, an application that is not active is reported as 3.
int GRID_MPInterfaceOrientation() {
    if (__wyx_ios_c_use_wyx_view_controller() != 0) return 3;
    const int statusBar = zvp::UIApplicationShared::StatusBarOrientation();
    if (wyxui::CompareVersions(zvp::Device::SystemVersion(), "13.0") < 0) return statusBar;
    // The application has one scene, foreground-active while the application is active;
    // it shows the interface in the status bar's orientation.
    const zvp::Application* app = zvp::Application::Shared();
    return app && app->State() == zvp::ApplicationState::Active ? statusBar : 3;
}

double GRID_MPDeviceScaleFactor() {
    if (g_scale == 0) {
        const double s = zvp::Screen::MainScale();
        // A scale of zero or less is replaced by 1.0, which also keeps the cached value off the
        // zero that means not computed.
        g_scale = s > 0 ? s : 1.0;
    }
    return g_scale;
}

GridRect GRID_MPScreenBounds() {
    if (g_bounds.width == 0) {
        const zvp::Rect b = zvp::Screen::MainBounds();
        // The fixed coordinate space is the portrait one, whatever the screen reports.
        double w = std::min(b.size.width, b.size.height);
        double h = std::max(b.size.width, b.size.height);
        const int o = GRID_MPInterfaceOrientation();
        // The portrait sides are swapped for landscape, so 390 x 844 becomes 844 x 390. The
        // orientation at the first successful call is kept; a later rotation does not change the
        // cached bounds.
        if (o == 3 || o == 4) std::swap(w, h);
        g_bounds = GridRect{b.origin.x, b.origin.y, w, h};
    }
    return g_bounds;
}

GridSize GRID_MPScreenResolution() {
    if (g_resolution.width == 0) {
        const GridRect b = GRID_MPScreenBounds();
        const double s = GRID_MPDeviceScaleFactor();
        g_resolution = GridSize{b.width * s, b.height * s};
    }
    return g_resolution;
}

void INTERNAL_GRID_resetScreenMetrics() {
    g_scale = 0;
    g_bounds = GridRect{};
    g_resolution = GridSize{};
}

} // namespace WyxExtension
