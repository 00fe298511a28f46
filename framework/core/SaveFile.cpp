/*
 * Keeps a flat set of named values in memory and mirrors it to one JSON file. setWyxSaveFile must
 * come first: it fixes the path, creates the file when absent and loads it; until then saving
 * fails and values live only in the map. Loading collects members through a rapidjson handler,
 * then merges them without overriding keys already in the map. Setting a value that differs from
 * the stored one triggers a save. NumberFromText and printValue are a matched pair, so a change to
 * one has to be carried into the other.
 */
#include "framework/core/SaveFile.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "framework/core/PlatformUtils.h"
#include "framework/core/WyxLog.h"
#include "platform/foundation/TemporaryFile.h"
#include "platform/time/HostTime.h"

namespace WyxExtension {

std::map<std::string, netlib::Value> _map_save_data;
std::string full_path_name;
const netlib::Value null_value;
bool __wyx_force_show_merchandise = false;

namespace {

using Type = netlib::Value::Type;

bool IsFiniteNumber(const netlib::Value& v) {
    if (v.getType() == Type::FLOAT) return std::isfinite(v.asFloat());
    if (v.getType() == Type::DOUBLE) return std::isfinite(v.asDouble());
    return true;
}

// The loop variable is unsigned so that bytes from 0x80 up are not taken for control characters
// below 0x20; UTF-8 text passes through unchanged.
std::string JsonString(const std::string& text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

// ---- Numbers by their text -----------------------------------------------------------------

netlib::Value FromDouble(double d) {
    // Range alone picks the kind: up to FLT_MAX a FLOAT, rounded to what a float holds, above it a
    // DOUBLE. Infinity and NaN become NONE.
    if (!std::isfinite(d)) return netlib::Value();
    if (std::fabs(d) <= static_cast<double>(FLT_MAX)) return netlib::Value(static_cast<float>(d));
    return netlib::Value(d);
}

bool ParseDoubleText(const std::string& text, double* out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return true;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero or a subnormal, too large to infinity (refused later).
        *out = std::strtod(text.c_str(), nullptr);
        return true;
    }
    return false;
}

// The spelling picks the kind: 1e2 is DOUBLE, 100.0 is FLOAT and 100 is INTEGER. Text that cannot
// be read as a finite number becomes NONE.
netlib::Value NumberFromText(const char* text, size_t length) {
    const std::string t(text, length);
    const bool exponent = t.find_first_of("eE") != std::string::npos;
    const bool fraction = t.find('.') != std::string::npos;
    if (exponent) {
        double d = 0;
        if (!ParseDoubleText(t, &d) || !std::isfinite(d)) return netlib::Value();
        return netlib::Value(d);
    }
    if (fraction) {
        double d = 0;
        if (!ParseDoubleText(t, &d) || !std::isfinite(d)) return netlib::Value();
        if (std::fabs(d) > static_cast<double>(FLT_MAX)) return netlib::Value(d);
        // The float nearest the text itself, not the float nearest its double.
        float f = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), f);
        // Text too small for a float, such as "0." followed by fifty zeros and a 1, fails
        // from_chars and takes the rounded double, here zero.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) f = static_cast<float>(d);
        return netlib::Value(f);
    }
    int64_t i = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        // The narrowest kind wins, whatever kind was saved: 7 is INTEGER, 3000000000 is UNSIGNED
        // and 5000000000 is LONG. A LONG holding 7 therefore comes back as INTEGER.
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return netlib::Value(static_cast<int>(i));
        if (i >= 0 && i <= std::numeric_limits<uint32_t>::max()) return netlib::Value(static_cast<unsigned int>(i));
        return netlib::Value(static_cast<long long>(i));
    }
    // Only integers above the int64 maximum match here, up to 18446744073709551615. Anything
    // longer goes on to floating point and loses exact digits.
    uint64_t u = 0;
    auto ru = std::from_chars(t.data(), t.data() + t.size(), u);
    if (ru.ec == std::errc() && ru.ptr == t.data() + t.size()) return netlib::Value(static_cast<unsigned long long>(u));
    double d = 0;
    if (!ParseDoubleText(t, &d)) return netlib::Value();
    return FromDouble(d);
}

// ---- Reading: one flat object --------------------------------------------------------------

// Collects the root object's members in file order. Anything but an object at the root
// stops the parse; nested arrays and objects become NONE values.
class MemberCollector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberCollector> {
public:
    std::vector<std::pair<std::string, netlib::Value>> members;
    bool rootIsObject = false;

    bool Default() { return Scalar(netlib::Value()); }
    bool Null() { return Scalar(netlib::Value()); }
    bool Bool(bool b) { return Scalar(netlib::Value(b)); }
    // kParseNumbersAsStringsFlag makes numbers arrive here as text. The placeholder only steers
    // convertToValue into its number branch; the value comes from str. A number at the root
    // returns false, which stops the parse.
    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        if (depth_ == 1) {
            rapidjson::Value placeholder(0);
            members.emplace_back(key_, convertToValue(placeholder, str, length));
            return true;
        }
        return depth_ > 1;
    }
    bool String(const char* str, rapidjson::SizeType length, bool) {
        return Scalar(netlib::Value(std::string(str, length)));
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        // Only the root's own keys are kept. In {"a":{"b":1},"c":2} the member a becomes NONE, b
        // leaves no trace and c is 2.
        if (depth_ == 1) key_.assign(str, length);
        return true;
    }
    bool StartObject() {
        if (depth_ == 0)
            rootIsObject = true;
        else if (depth_ == 1)
            members.emplace_back(key_, netlib::Value());
        ++depth_;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        return true;
    }
    bool StartArray() {
        if (depth_ == 0) return false;
        if (depth_ == 1) members.emplace_back(key_, netlib::Value());
        ++depth_;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return true;
    }

private:
    bool Scalar(netlib::Value v) {
        if (depth_ == 0) return false; // a scalar root
        if (depth_ == 1) members.emplace_back(key_, std::move(v));
        return true;
    }

    // Objects and arrays open around the current event: 0 at the root value, 1 for the root's
    // members, more inside nested ones, whose contents are skipped.
    int depth_ = 0;
    std::string key_;
};

// Replaces the file through a temporary file beside it: written, flushed and renamed.
bool ReplaceFile(const std::string& path, const std::string& text) {
    return zvp::WriteFileReplacing(path, text.data(), text.size(), nullptr);
}

} // namespace

// Without the text, the narrowest integer test has to come first: 5 passes all four, and the first
// match decides. Null, arrays and objects become NONE.
netlib::Value convertToValue(const rapidjson::Value& json, const char* numberText, size_t numberLength) {
    if (json.IsBool()) return netlib::Value(json.GetBool());
    if (json.IsString()) return netlib::Value(std::string(json.GetString(), json.GetStringLength()));
    if (json.IsNumber()) {
        if (numberText != nullptr) return NumberFromText(numberText, numberLength);
        if (json.IsInt()) return netlib::Value(json.GetInt());
        if (json.IsUint()) return netlib::Value(json.GetUint());
        if (json.IsInt64()) return netlib::Value(static_cast<long long>(json.GetInt64()));
        if (json.IsUint64()) return netlib::Value(static_cast<unsigned long long>(json.GetUint64()));
        return FromDouble(json.GetDouble());
    }
    return netlib::Value();
}

std::string printValue(const netlib::Value& value) {
    char buf[128];
    switch (value.getType()) {
    // The byte is written as signed, so 200 comes out as -56.
    case Type::BYTE: return std::to_string(static_cast<int>(static_cast<signed char>(value.asByte())));
    case Type::LONG: return std::to_string(value.asLong());
    case Type::ULONG: return std::to_string(value.asUnsignedLong());
    case Type::INTEGER: return std::to_string(value.asInt());
    case Type::UNSIGNED: return std::to_string(value.asUnsignedInt());
    case Type::FLOAT: {
        const float f = value.asFloat();
        if (!std::isfinite(f)) break;
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
        std::string s(buf, r.ptr);
        // A float of 2 prints as "2" and needs the ".0", otherwise it would read back as INTEGER.
        if (s.find('.') == std::string::npos) s += ".0";
        return s;
    }
    case Type::DOUBLE: {
        const double d = value.asDouble();
        if (!std::isfinite(d)) break;
        // The exponent marks the kind: 0.5 is written as 5e-01 and returns as DOUBLE, while plain
        // 0.5 would return as FLOAT.
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        return std::string(buf, r.ptr);
    }
    case Type::BOOLEAN: return value.asBool() ? "true" : "false";
    case Type::STRING: return JsonString(value.asString());
    default: break;
    }
    return "\"null\"";
}

// The first successful call fixes the path; later ones return true and ignore their name. A failed
// open clears the path, so another call can try again.
bool setWyxSaveFile(const std::string& name) {
    if (!full_path_name.empty()) return true;
    std::string path = IOS_getLocalPath();
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    full_path_name = path;
    INTERNAL_WYX_log("full name save path is : %s ", full_path_name.c_str());

    int fd = ::open(full_path_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Created only when it is not there: any other failure must not empty a save.
        fd = ::open(full_path_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Something else may have created the file between the two opens. O_EXCL then fails, and
        // that file is opened instead of being emptied.
        if (fd < 0 && errno == EEXIST) fd = ::open(full_path_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        full_path_name.clear();
        INTERNAL_WYX_logError("save path is empty or invalid");
        return false;
    }
    ::close(fd);
    // A newly created file is empty, so this returns false although the set-up succeeded; the
    // result is therefore not passed on.
    readWyxfile();
    return true;
}

// Nothing is added unless the whole text parses and its root is an object, so a failure leaves the
// map as it was.
bool readWyxfile() {
    if (full_path_name.empty()) return false;
    // O_NONBLOCK keeps the open from waiting if the path is a pipe; the S_ISREG test then turns it
    // down.
    const int fd = ::open(full_path_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1) {
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    char* buffer = static_cast<char*>(std::malloc(size + 1));
    if (buffer == nullptr) {
        ::close(fd);
        INTERNAL_WYX_logError("no memory for the save file (%zu bytes)", size);
        return false;
    }
    size_t got = 0;
    // One read may return less than asked or be interrupted by a signal. End of file or another
    // error leaves got below size, and the load fails.
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != size) {
        std::free(buffer);
        INTERNAL_WYX_logError("short read of the save file");
        return false;
    }
    buffer[size] = '\0';
    INTERNAL_WYX_log("Wyx File save is : %s", buffer);

    // Iterative parsing: a deeply nested damaged file cannot exhaust the stack. Numbers come
    // as their text so that their kind and value are read exactly.
    MemberCollector collector;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(buffer, size);
    const rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, collector);
    std::free(buffer);
    if (!ok || !collector.rootIsObject) return false;
    // emplace leaves an existing key alone: a value set before loading wins over the file's, and
    // the first of repeated keys in the file wins over later ones.
    for (auto& member : collector.members) _map_save_data.emplace(std::move(member.first), std::move(member.second));
    return true;
}

// An empty map is not written. This also guarantees that the last character, replaced by the
// closing brace below, is a comma.
bool saveWyxfile() {
    if (full_path_name.empty() || _map_save_data.empty()) return false;
    std::string text = "{";
    for (const auto& [key, value] : _map_save_data) {
        text += JsonString(key);
        text += ':';
        text += printValue(value);
        text += ',';
    }
    text.back() = '}';
    return ReplaceFile(full_path_name, text);
}

// A missing key gives null_value, of type NONE. A found one gives a reference into the map, which
// shows later changes to that key.
const netlib::Value& getValueByKeyFromSave(const std::string& key) {
    auto it = _map_save_data.find(key);
    return it == _map_save_data.end() ? null_value : it->second;
}

void setValueByKeyFromSave(const std::string& key, const netlib::Value& value) {
    if (!IsFiniteNumber(value)) {
        INTERNAL_WYX_logError("refused a number that is not finite for the key %s", key.c_str());
        return;
    }
    auto it = _map_save_data.find(key);
    if (it != _map_save_data.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        _map_save_data.emplace(key, value);
    }
    saveWyxfile();
}

// ---- Notice flags ------------------------------------------------------------------------------

void saveShowShutdown() { setValueByKeyFromSave(kShutdownKey, netlib::Value(1)); }

// Only the presence of the key counts, not the value stored under it.
bool shouldShowShutdown() { return getValueByKeyFromSave(kShutdownKey).getType() == Type::NONE; }

bool shouldShowAmzIntro() {
    const netlib::Value v = getValueByKeyFromSave(kAmzShowIntroKey);
    // If saveShowAmzIntro is called once per showing, a missing count, 1 and 2 pass and 3 stops
    // it: three showings in all.
    return v.getType() == Type::NONE || v.asInt() < 3;
}

void saveShowAmzIntro() {
    const netlib::Value v = getValueByKeyFromSave(kAmzShowIntroKey);
    setValueByKeyFromSave(kAmzShowIntroKey, netlib::Value(v.getType() == Type::NONE ? 1 : v.asInt() + 1));
}

void saveMerchandiseShowTime() {
    setValueByKeyFromSave(kMerchandiseTimeKey, netlib::Value(static_cast<long long>(zvp::CurrentDate())));
}

void setForceShowMerchandise() { __wyx_force_show_merchandise = true; }

// Reading clears the flag, so one setForceShowMerchandise gives a single true. The flag lives in
// memory and is not part of the save file.
bool shouldShowMerchandise() {
    const bool show = __wyx_force_show_merchandise;
    __wyx_force_show_merchandise = false;
    return show;
}

} // namespace WyxExtension
