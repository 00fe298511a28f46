/*
 * Answers the framework's questions about its host: where the bundle lies, what the application
 * and the device are called, how large the screen is, and which text a key has in the user's
 * language. Device and screen values come from the platform library, while the application's name,
 * versions and localised texts are read from files below the bundle path. The name, the versions
 * and the development-build answer are kept in process-wide variables, but string tables are
 * parsed anew at each lookup. The text exports for C hosts copy their answer into a pooled object,
 * so the pointer must not be kept beyond the pool's drain.
 */
#include "framework/core/PlatformUtils.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sys/stat.h>

#include "framework/core/TextUtils.h"
#include "framework/netlib/NetLibraries.h"
#include "framework/netlib/PropertyList.h"
#include "framework/netlib/Ref.h"
#include "platform/foundation/BundleLookups.h"
#include "platform/foundation/TemporaryFile.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"

// The tablet test of the UI helpers; when they are not linked in, the device's interface
// idiom answers directly.
extern "C" __attribute__((weak)) int UIHelper_IsTablet();

namespace WyxExtension {

std::string __wyx_ios_game_name;
std::string __wyx_ios_get_version_name;
std::string __wyx_ios_get_version_code;
int32_t __wyx_ios_is_developer_build = -1;

namespace {

// A whole file of the bundle (or the machine), opened once and without waiting: a FIFO, a
// device or a folder at the path, behind a link or put there after any earlier look, is
// refused at the open rather than waited on, and what is read is what was checked.
bool ReadWholeFile(const std::string& path, std::string* out) {
    std::FILE* in = zvp::OpenRegularStreamForReading(path);
    if (in == nullptr) return false;
    // Collected apart from the result, so the caller's string stays untouched when the read fails
    // halfway.
    std::string bytes;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it has to be asked before the stream is closed.
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    if (ok) *out = std::move(bytes);
    return ok;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as one; a missing path simply gives
    // false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
    // An empty folder gives the bare name, without a leading slash that would point at the root.
    // "a" and "a/" joined with "b" both give "a/b".
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The main bundle's information dictionary: the string values of the top dictionary of
// "Info.plist", in any form of property list the runtime reads (XML, binary or old-style
// text). A missing or malformed file, or anything but a regular file, reads as an empty
// dictionary.
std::string InfoValue(const std::string& key) {
    const std::string path = Join(IOS_getBundlePath(), "Info.plist");
    std::string bytes;
    netlib::Value root;
    // The order matters: parsing needs the bytes, and asValueMap below may only be asked once the
    // root is known to be a map.
    if (!ReadWholeFile(path, &bytes) || !netlib::plist::parse(bytes.data(), bytes.size(), &root) ||
        root.getType() != netlib::Value::Type::MAP) {
        return std::string();
    }
    const netlib::ValueMap& info = root.asValueMap();
    const auto it = info.find(key);
    // No conversion takes place: a version stored as a number instead of a string reads as empty.
    if (it == info.end() || it->second.getType() != netlib::Value::Type::STRING) return std::string();
    return it->second.asString();
}

std::string CachedInfoValue(std::string& cache, const char* key) {
    // Empty means not known, so a key that is missing from the file has the file read again at
    // each call. Once a text is held, later changes to the file are not seen.
    if (!cache.empty()) return cache;
    cache = InfoValue(key);
    return cache;
}

// ---- String tables (".strings": "key" = "value"; with comments) --------------------------

void AppendUtf8(std::string& out, uint32_t cp) {
    std::u32string one(1, static_cast<char32_t>(cp));
    std::string bytes;
    // A code point the converter refuses adds nothing, and the rest of the text goes on.
    if (StringUtils::UTF32ToUTF8(one, bytes)) out += bytes;
}

// Reads a table in one forward pass: pos_ is the shared cursor, and each helper leaves it just
// after what it consumed. Parse starts from wherever the cursor stands, so an object serves for
// one parse.
class StringsParser {
public:
    explicit StringsParser(const std::string& text) : text_(text) {}

    std::map<std::string, std::string> Parse() {
        std::map<std::string, std::string> table;
        for (;;) {
            std::string key, value;
            SkipSpace();
            if (pos_ >= text_.size()) break;
            // Any malformed entry ends the parse but keeps the entries before it. With "a" = "1";
            // "b" "2"; "c" = "3"; the missing equals sign after b stops the loop, and only a is
            // returned.
            if (!ReadToken(&key)) break;
            SkipSpace();
            if (Peek() == ';') { // "key"; stands for "key" = "key";
                ++pos_;
                // emplace leaves an earlier entry alone, whereas the assignment for full entries
                // below replaces it. So "a" = "x"; followed by "a"; keeps x, but followed by "a" =
                // "y"; it gives y.
                table.emplace(key, key);
                continue;
            }
            if (Peek() != '=') break;
            ++pos_;
            SkipSpace();
            if (!ReadToken(&value)) break;
            SkipSpace();
            if (Peek() != ';') break;
            ++pos_;
            table[key] = value;
        }
        return table;
    }

private:
    // The end of the text reads as a zero character, which equals none of the marks tested for, so
    // a truncated entry fails like a malformed one.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                size_t end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string::npos ? text_.size() : end + 2;
            } else {
                break;
            }
        }
    }

    bool ReadToken(std::string* out) {
        if (Peek() != '"') {
            // Unquoted words are allowed for plain identifiers.
            size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                           text_[pos_] == '_' || text_[pos_] == '.' || text_[pos_] == '-'))
                ++pos_;
            *out = text_.substr(start, pos_ - start);
            // An empty word is a failure; this is what stops Parse at a stray character instead of
            // letting it loop without moving.
            return pos_ > start;
        }
        // Steps over the opening quote. From here only an unescaped closing quote gives success.
        ++pos_;
        out->clear();
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            // A backslash as the very last character has nothing to escape, and reading on would
            // pass the end.
            if (pos_ >= text_.size()) return false;
            char e = text_[pos_++];
            switch (e) {
            case 'n': out->push_back('\n'); break;
            case 't': out->push_back('\t'); break;
            case 'r': out->push_back('\r'); break;
            case 'U':
            case 'u': {
                // All four digits must still be there, which lets the loop below read them without
                // checking the end each time.
                if (pos_ + 4 > text_.size()) return false;
                uint32_t cp = 0;
                for (int k = 0; k < 4; ++k) {
                    const char h = text_[pos_++];
                    if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
                    // Each digit shifts the value up by four bits: for 00e9 it runs 0, 0, 14, then
                    // 14 * 16 + 9 = 233, which is U+00E9.
                    cp = cp * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(h))
                                                             ? h - '0'
                                                             : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
                }
                AppendUtf8(*out, cp);
                break;
            }
            // Any other escaped character stands for itself, which covers the escaped quote and
            // the escaped backslash.
            default: out->push_back(e); break;
            }
        }
        // The text ended before the closing quote. The caller gets false and drops the partial
        // token.
        return false;
    }

    // Only a reference: the text has to outlive the parser.
    const std::string& text_;
    size_t pos_ = 0;
};

// A table file as text: UTF-16 with a byte-order mark is converted, UTF-8 taken as it is.
std::map<std::string, std::string> LoadStringsTable(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return {};
    // The casts are needed because char may be signed; 0xFF would then read as -1 and never match.
    if (bytes.size() >= 2 && ((uint8_t)bytes[0] == 0xFF && (uint8_t)bytes[1] == 0xFE)) {
        std::u16string units;
        // Starts after the two bytes of the mark, and an odd last byte is dropped: a 7-byte file
        // gives units from bytes 2-3 and 4-5, and byte 6 is left out.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>((uint8_t)bytes[i] | ((uint8_t)bytes[i + 1] << 8)));
        std::string utf8;
        if (!StringUtils::UTF16ToUTF8(units, utf8)) return {};
        bytes = utf8;
    } else if (bytes.size() >= 2 && ((uint8_t)bytes[0] == 0xFE && (uint8_t)bytes[1] == 0xFF)) {
        // Here the high byte comes first: 0x00 0x41 becomes 0x0041.
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(((uint8_t)bytes[i] << 8) | (uint8_t)bytes[i + 1]));
        std::string utf8;
        if (!StringUtils::UTF16ToUTF8(units, utf8)) return {};
        bytes = utf8;
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // The mark is not part of the table; left in place, it would stand before the first key
        // and be read as part of the entry.
        bytes.erase(0, 3);
    }
    return StringsParser(bytes).Parse();
}

// The main bundle's localisation folder for the user's language: the first preferred
// language (whole tag, then its language part) that the bundle has a folder for.
std::string CurrentLprojDir() {
    const std::string bundle = IOS_getBundlePath();
    for (const std::string& tag : zvp::Locale::PreferredLanguages()) {
        std::string dir = Join(bundle, tag + ".lproj");
        if (IsDirectory(dir)) return dir;
        // Both forms of one language are tried before the next language: for "pt-BR" first
        // pt-BR.lproj, then pt.lproj. A tag without a separator yields itself, so the same folder
        // is just tested twice.
        const std::string lang = tag.substr(0, tag.find_first_of("-_"));
        dir = Join(bundle, lang + ".lproj");
        if (IsDirectory(dir)) return dir;
    }
    // No folder matched; LookUp takes the empty path as "no table".
    return std::string();
}

// A bundle's lookup in its default table: the text, else the default value, else the key.
std::string LookUp(const std::string& tableDir, const std::string& key, const std::string& value) {
    if (!tableDir.empty()) {
        const auto table = LoadStringsTable(Join(tableDir, "Localizable.strings"));
        auto it = table.find(key);
        // An entry that exists with an empty text is returned as it is; the default and the key
        // are only for missing entries.
        if (it != table.end()) return it->second;
    }
    return value.empty() ? key : value;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Lies outside 0 to 15, so a caller can tell a bad character from the digit 0.
    return -1;
}

// The framework's application id (0e4ee70b-c406-422b-a5fe-a95a90f03197) for its identity
// derived from the machine's.
constexpr unsigned char kVendorAppId[16] = {0x0e, 0x4e, 0xe7, 0x0b, 0xc4, 0x06, 0x42, 0x2b,
                                            0xa5, 0xfe, 0xa9, 0x5a, 0x90, 0xf0, 0x31, 0x97};

} // namespace

int IOS_getInternetState() { return 2; }

void INTERNAL_WYX_IOS_onEndNetworkChecking() {}

std::string IOS_getBundlePath() { return zvp::Paths::BundleResourceDir(); }

std::string IOS_getLocalPath() { return zvp::Paths::DocumentsDir(); }

std::string IOS_getFullPathFileBundle(const std::string& name) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        // Splits at every dot, keeping empty pieces: "icon.png.bak" gives icon, png and bak, and
        // ".png" gives an empty piece and png.
        pieces.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 2) return name;
    // Only the first two pieces name the resource, so "icon.png.bak" looks for "icon.png".
    const std::string resource = pieces[0] + "." + pieces[1];
    const std::string path = Join(Join(IOS_getBundlePath(), kFrameworkBundleDir), resource);
    if (IsRegularFile(path)) return path;
    zvp::BundleLookups::NoteMiss("WyxExtensionFw_NoAds.framework", resource);
    return std::string();
}

int IOS_isIpad() {
    // A weak function that is not linked in has a null address, so it must be tested before the
    // call. Only an answer of exactly 1 counts as a tablet.
    if (UIHelper_IsTablet) return UIHelper_IsTablet() == 1 ? 1 : 0;
    return zvp::Device::IsPad() ? 1 : 0;
}

std::string IOS_getDeviceUDID() {
    std::string text;
    if (!ReadWholeFile("/etc/machine-id", &text)) return std::string();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // 32 hex digits make the 16 bytes of the key; any other length is refused rather than padded
    // or cut.
    if (text.size() != 32) return std::string();
    unsigned char machine[16];
    for (size_t i = 0; i < 16; ++i) {
        // Two characters make one byte: 'a' and '3' give 10 << 4 | 3 = 163.
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::string();
        machine[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    // The machine id must never leave the machine, so the vendor identity is derived from it
    // the way systemd derives application-specific ids: HMAC-SHA256 keyed by the machine id
    // over the framework's own id, first half, marked as a random (version 4) UUID. It stays
    // the same for the machine, as a vendor identifier does for a device.
    const netlib::network::CryptoLibrary* crypto = netlib::network::cryptoLibrary();
    // Without the crypto library there is no derived identity, and the result is empty rather than
    // the raw id.
    if (crypto == nullptr) return std::string();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    // The key is the machine id and the message the application id. The buffer has room for the
    // largest digest, and at least 16 bytes are required because that many are formatted below.
    if (crypto->HMAC(crypto->EVP_sha256(), machine, sizeof machine, kVendorAppId, sizeof kVendorAppId, mac,
                     &macLength) == nullptr ||
        macLength < 16)
        return std::string();
    // The high half of byte 6 carries the version and the low half is kept: 0xB7 becomes 0x47.
    mac[6] = static_cast<unsigned char>((mac[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 carry the variant and the other six are kept: 0xD5 becomes 0x95.
    mac[8] = static_cast<unsigned char>((mac[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789ABCDEF";
    std::string uuid;
    for (size_t i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which gives the usual groups of 8, 4, 4, 4 and
        // 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
        uuid += digits[mac[i] >> 4];
        uuid += digits[mac[i] & 15];
    }
    return uuid;
}

std::string IOS_getDeviceName() {
    std::string model = zvp::Device::Model();
    if (model.size() > 99) model.resize(99);
    return model;
}

std::string IOS_getOSVersion() { return "iOS " + zvp::Device::SystemVersion(); }

std::string IOS_getIDFA() { return "00000000-0000-0000-0000-000000000000"; }

void IOS_getScreenSize(int* width, int* height) {
    const zvp::Rect b = zvp::Screen::MainBounds();
    const double w = b.size.width, h = b.size.height;
    // The longer side is always reported as the width, whatever the orientation: bounds of 390 by
    // 844 give width 844 and height 390. Fractions are cut off, and a null pointer skips that
    // value.
    if (width) *width = static_cast<int>(w >= h ? w : h);
    if (height) *height = static_cast<int>(w >= h ? h : w);
}

void IOS_getScreenScale(float* first, float* second) {
    const double scale = zvp::Screen::MainScale();
    if (second) *second = static_cast<float>(scale);
    // The stand-in screen renders at its nominal scale, so the native scale is the same.
    if (first) *first = static_cast<float>(scale);
}

float IOS_getSafeSize(SAFE_AREA edge) {
    // The stand-in windows are full rectangles with no insets on any edge.
    switch (edge) {
    case SAFE_AREA_TOP:
    case SAFE_AREA_BOTTOM:
    case SAFE_AREA_LEFT:
    case SAFE_AREA_RIGHT: return 0.0f;
    }
    // Reached only for a value outside the four named edges, which an enum over int can hold.
    return 0.0f;
}

int IOS_IsDeviceWithHomeIndicator() { return IOS_getSafeSize(SAFE_AREA_BOTTOM) > 0 ? 1 : 0; }

std::string IOS_getGameName() { return CachedInfoValue(__wyx_ios_game_name, "CFBundleDisplayName"); }
std::string IOS_getVersionName() { return CachedInfoValue(__wyx_ios_get_version_name, "CFBundleShortVersionString"); }
std::string IOS_getVersionCode() { return CachedInfoValue(__wyx_ios_get_version_code, "CFBundleVersion"); }

int IOS_isDevelopementBuild() {
    if (__wyx_ios_is_developer_build == 1) return 1;
    if (__wyx_ios_is_developer_build == 0) return 0;
    std::string bytes;
    if (!ReadWholeFile(Join(IOS_getBundlePath(), "embedded.mobileprovision"), &bytes)) {
        // A missing or unreadable profile is remembered as 0, so the file is not tried again in
        // this process.
        __wyx_ios_is_developer_build = 0;
        return 0;
    }
    // White space is taken out so that the key and its value match however the profile is
    // indented. The search goes by length, so zero bytes among the file's other content do not end
    // it early.
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (!std::isspace(static_cast<unsigned char>(c))) text.push_back(c);
    __wyx_ios_is_developer_build = text.find("<key>get-task-allow</key><true/>") != std::string::npos ? 1 : 0;
    return __wyx_ios_is_developer_build;
}

V2 INTERNAL_IOS_getAnchorPoint(void* view) {
    const auto* v = static_cast<const zvp::View*>(view);
    // No view answers with the centre, the same value a view has before any anchor is set.
    if (v == nullptr) return V2{0.5f, 0.5f};
    const zvp::Point a = v->AnchorPoint();
    return V2{static_cast<float>(a.x), static_cast<float>(a.y)};
}

void setAnchorPoint(V2 anchor, void* view) {
    auto* v = static_cast<zvp::View*>(view);
    if (v == nullptr) return;
    const zvp::Point old = v->AnchorPoint();
    const zvp::Rect bounds = v->Bounds();
    const zvp::AffineTransform t = v->Transform();
    // The centre is where the anchor point lies in the parent, so it must move by the distance
    // between both anchors, measured after the transform. For bounds of 100 by 50, no transform
    // and a centre of (200, 100), going from (0.5, 0.5) to (0, 0) gives pOld (50, 25) and pNew (0,
    // 0), hence a new centre of (150, 75).
    const zvp::Point pNew = t.Apply({bounds.size.width * anchor.x, bounds.size.height * anchor.y});
    const zvp::Point pOld = t.Apply({bounds.size.width * old.x, bounds.size.height * old.y});
    const zvp::Point pos = v->Center();
    v->SetCenter({pos.x - pOld.x + pNew.x, pos.y - pOld.y + pNew.y});
    v->SetAnchorPoint({anchor.x, anchor.y});
}

} // namespace WyxExtension

// ---- Plain-function exports -------------------------------------------------------------------

namespace {
// One answer handed to the host, released when the current autorelease pool drains (at the
// end of the platform run loop's turn, or in the framework's tick), so that each result stays
// valid until then whatever is asked next.
struct PooledText : netlib::Ref {
    std::string utf8;
    // Filled only by the UTF-16 export; kept beside the UTF-8 text so that both live equally long.
    std::u16string utf16;
};

PooledText* NewPooledText(std::string utf8) {
    auto* text = new PooledText();
    text->utf8 = std::move(utf8);
    // From here the pool owns the release: callers may use the object until the drain but must not
    // release it themselves.
    text->autorelease();
    return text;
}
} // namespace

const char* WyxExtension::INTERNAL_WYX_pooledText(std::string utf8) {
    // Points into the pooled object's own string, which must therefore not be changed once the
    // pointer is given out.
    return NewPooledText(std::move(utf8))->utf8.c_str();
}

extern "C" const char* __c_ios_get_idfa() { return WyxExtension::INTERNAL_WYX_pooledText(WyxExtension::IOS_getIDFA()); }
extern "C" const char* __c_ios_get_version() {
    return WyxExtension::INTERNAL_WYX_pooledText(WyxExtension::IOS_getVersionName());
}
extern "C" const char* __c_ios_get_device_name() {
    return WyxExtension::INTERNAL_WYX_pooledText(WyxExtension::IOS_getDeviceName());
}
extern "C" const char* __c_ios_get_os_version() {
    return WyxExtension::INTERNAL_WYX_pooledText(WyxExtension::IOS_getOSVersion());
}
extern "C" int __c_wyx_ios_is_network_connected() { return 1; }

// ---- FoundationHelper and ErrorHandler ----------------------------------------------------------

using namespace WyxExtension;

FoundationHelper* FoundationHelper::sharedManager() {
    // Made on first use and never deleted, so it can still be used while other statics are
    // destroyed at process exit.
    static FoundationHelper* instance = new FoundationHelper();
    return instance;
}

NSError FoundationHelper::getNSErrorfromNSException(const NSException& exception) const {
    NSError error;
    error.domain = kErrorDomain;
    error.code = kExceptionErrorCode;
    // A part that is absent writes no key at all, so a reader can tell it from one that is present
    // but empty.
    if (exception.name) error.userInfo["ExceptionName"] = netlib::Value(*exception.name);
    if (exception.reason) error.userInfo["ExceptionReason"] = netlib::Value(*exception.reason);
    if (exception.callStackReturnAddresses) {
        // The addresses are widened to one fixed type below, as uint64_t is a different built-in
        // type from platform to platform.
        netlib::ValueVector addresses;
        for (uint64_t a : *exception.callStackReturnAddresses)
            addresses.emplace_back(static_cast<unsigned long long>(a));
        error.userInfo["ExceptionCallStackReturnAddresses"] = netlib::Value(std::move(addresses));
    }
    if (exception.callStackSymbols) {
        netlib::ValueVector symbols;
        for (const std::string& s : *exception.callStackSymbols) symbols.emplace_back(s);
        error.userInfo["ExceptionCallStackSymbols"] = netlib::Value(std::move(symbols));
    }
    if (exception.userInfo) {
        netlib::ValueMap info;
        for (const auto& [k, val] : *exception.userInfo) info[k] = netlib::Value(val);
        error.userInfo["ExceptionUserInfo"] = netlib::Value(std::move(info));
    }
    return error;
}

std::string FoundationHelper::getLocalizedStringAutoBase(const std::string& key, const std::string& fallback) const {
    // The empty default makes a miss come back as the key itself, so comparing with the key tells
    // whether a text was found. A text equal to its key therefore counts as a miss too.
    const std::string first = WyxExtension::IOS_getBundlePath().empty() ? key : LookUp(CurrentLprojDir(), key, "");
    if (first != key) return first;
    const std::string base = Join(WyxExtension::IOS_getBundlePath(), "Base.lproj");
    // Without a Base folder the language's table is asked again, this time with the fallback. For
    // the key "ok" found nowhere, the fallback "Fine" gives "Fine" and an empty one gives "ok".
    return LookUp(IsDirectory(base) ? base : CurrentLprojDir(), key, fallback);
}

std::string FoundationHelper::getAppEnvironment() {
    const std::string receipts = Join(WyxExtension::IOS_getBundlePath(), "StoreKit");
    // Only the presence of the receipt file decides; its content is not read.
    return IsRegularFile(Join(receipts, "sandboxReceipt")) ? "TestFlight" : "unknown";
}

ErrorHandler* ErrorHandler::sharedManager() {
    static ErrorHandler* instance = new ErrorHandler();
    return instance;
}

void ErrorHandler::recordException(const NSException& exception) {
    recordError(FoundationHelper::sharedManager()->getNSErrorfromNSException(exception));
}

void ErrorHandler::recordError(const NSError&) {}

namespace {
PooledText* NewLocalizedText(const char* key) {
    // A null key is turned into an empty one, since a std::string must not be built from a null
    // pointer.
    return NewPooledText(FoundationHelper::sharedManager()->getLocalizedStringAutoBase(key ? key : "", ""));
}
} // namespace

const char* Foundation_getNSLocalizedString(const char* key) { return NewLocalizedText(key)->utf8.c_str(); }

void* Foundation_getNSLocalizedString_utf16(const char* key) {
    PooledText* text = NewLocalizedText(key);
    // Converted into the pooled object rather than a local string, whose buffer would be gone on
    // return.
    StringUtils::UTF8ToUTF16(text->utf8, text->utf16);
    return text->utf16.data();
}
