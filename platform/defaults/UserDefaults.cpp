/*
 * Keeps typed settings in memory and mirrors them to a text file of one "kind key value" line per
 * entry. The first access loads the file; each set, and each removal of a key that exists,
 * rewrites it whole before returning. One mutex guards everything: public methods take it, then
 * call helpers that rely on it being held. Getters convert between kinds where a number or a truth
 * value can be read, while texts and dates come back only from entries of their own kind.
 */
#include "platform/defaults/UserDefaults.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFile.h"

namespace zvp {

// Defined here, not inline in the header: an inline variable of this library would be a
// "unique" symbol, which keeps the library loaded for good once any host opened it.
const char* const UserDefaults::kFileName = "standard.defaults";

namespace {

constexpr const char* kHeader = "zvp-defaults 1";

// The kind says which one of the value fields counts; the others keep their defaults.
struct Entry {
    UserDefaults::Kind kind = UserDefaults::Kind::Integer;
    int64_t integer = 0;
    double number = 0; // float and date
    bool flag = false;
    std::string text;
};

// All fields are guarded by the lock. Functions with Locked in their name expect the caller to
// hold it, and since std::mutex is not recursive, code under the lock must not call the public
// methods.
struct Store {
    std::mutex lock;
    std::string settingsDir; // empty: beside Documents
    bool loaded = false;
    // The path the entries came from. It is compared with the current path on each access, and
    // saves go to it.
    std::string loadedPath;
    std::map<std::string, Entry> entries;
    std::vector<std::string> unreadable; // lines kept as they were
};

Store& S() {
    // Never deleted, so calls made while static objects are being destroyed at exit still find a
    // live mutex and map.
    static Store* s = new Store();
    return *s;
}

std::string DefaultSettingsDir() {
    std::error_code ec;
    std::filesystem::path docs = std::filesystem::absolute(Paths::DocumentsDir(), ec);
    if (ec) docs = Paths::DocumentsDir();
    docs = docs.lexically_normal();
    // A trailing slash leaves the path without a file name, and parent_path would then only strip
    // the slash. With this step both /a/Documents and /a/Documents/ give /a/Preferences.
    if (!docs.empty() && !docs.has_filename()) docs = docs.parent_path();
    return (docs.parent_path() / "Preferences").string();
}

std::string SettingsDirLocked() { return S().settingsDir.empty() ? DefaultSettingsDir() : S().settingsDir; }

std::string PathLocked() { return (std::filesystem::path(SettingsDirLocked()) / UserDefaults::kFileName).string(); }

// Leaves no space, control character or bare percent sign in the result, which is what lets a line
// be split at spaces and the file at newlines: "a b%" becomes "a%20b%25". Bytes from 0x80 up pass
// unchanged, so UTF-8 text stays as it is.
std::string Escape(const std::string& in) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size());
    for (unsigned char c : in) {
        if (c < 0x21 || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out->push_back(in[i]);
            continue;
        }
        // Two digits must follow the percent sign: "%41" passes with i 0 and size 3, while "%4" is
        // refused.
        if (i + 2 >= in.size()) return false;
        int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale, so 0.1 is stored as "0.1" and saving repeatedly does not drift.
std::string FormatDouble(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool ParseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    // The whole text must be used up: "1.5x" stops at the x and is refused, so its line is kept as
    // unreadable rather than loaded as 1.5.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseInt(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

const char* KindName(UserDefaults::Kind k) {
    switch (k) {
    case UserDefaults::Kind::Integer: return "int";
    case UserDefaults::Kind::Float: return "float";
    case UserDefaults::Kind::Bool: return "bool";
    case UserDefaults::Kind::String: return "string";
    case UserDefaults::Kind::Date: return "date";
    }
    return "int";
}

// Cuts at the first two spaces only; the key cannot hold one, because it was escaped. "int volume
// 7" gives kind int, key volume and value 7. An empty text is a line that ends with the second
// space. On false, key and e may be half filled and must be dropped.
bool ParseLine(const std::string& line, std::string* key, Entry* e) {
    size_t s1 = line.find(' ');
    if (s1 == std::string::npos) return false;
    size_t s2 = line.find(' ', s1 + 1);
    if (s2 == std::string::npos) return false;
    const std::string kind = line.substr(0, s1);
    const std::string rawKey = line.substr(s1 + 1, s2 - s1 - 1);
    const std::string rawValue = line.substr(s2 + 1);
    if (rawKey.empty() || !Unescape(rawKey, key)) return false;
    if (kind == "int") {
        e->kind = UserDefaults::Kind::Integer;
        return ParseInt(rawValue, &e->integer);
    }
    if (kind == "float" || kind == "date") {
        e->kind = kind == "float" ? UserDefaults::Kind::Float : UserDefaults::Kind::Date;
        return ParseDouble(rawValue, &e->number);
    }
    if (kind == "bool") {
        e->kind = UserDefaults::Kind::Bool;
        if (rawValue != "0" && rawValue != "1") return false;
        e->flag = rawValue == "1";
        return true;
    }
    if (kind == "string") {
        e->kind = UserDefaults::Kind::String;
        return Unescape(rawValue, &e->text);
    }
    return false;
}

std::string FormatLine(const std::string& key, const Entry& e) {
    std::string v;
    switch (e.kind) {
    case UserDefaults::Kind::Integer: v = std::to_string(e.integer); break;
    case UserDefaults::Kind::Float:
    case UserDefaults::Kind::Date: v = FormatDouble(e.number); break;
    case UserDefaults::Kind::Bool: v.assign(1, e.flag ? '1' : '0'); break;
    case UserDefaults::Kind::String: v = Escape(e.text); break;
    }
    std::string line = KindName(e.kind);
    line += ' ';
    line += Escape(key);
    line += ' ';
    line += v;
    return line;
}

// Does nothing while the store already matches the current path; otherwise it drops the entries
// and reads again. It must run before any use of the entries or of loadedPath.
void EnsureLoadedLocked() {
    Store& s = S();
    const std::string path = PathLocked();
    if (s.loaded && s.loadedPath == path) return;
    // Set before the file is opened, so a missing file counts as loaded and empty, and is not
    // tried again on each access.
    s.loaded = true;
    s.loadedPath = path;
    s.entries.clear();
    s.unreadable.clear();
    // Never waiting on a FIFO at the path, and reading nothing but a regular file.
    std::FILE* file = OpenRegularStreamForReading(path);
    if (file == nullptr) return;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            // Only the first line may be the header. A first line that differs falls through and
            // is read as an entry.
            if (line == kHeader) continue;
        }
        if (line.empty()) continue;
        std::string key;
        Entry e;
        if (ParseLine(line, &key, &e)) {
            // When a key appears twice, the later line wins.
            s.entries[key] = std::move(e);
        } else {
            // A line of an unknown kind or with a bad value is kept, and SaveLocked writes it back
            // unchanged.
            s.unreadable.push_back(line);
        }
    }
}

// Needs EnsureLoadedLocked first, which sets loadedPath. Entries come out in key order, then the
// unreadable lines, so a line may move within the file but is not lost.
bool SaveLocked() {
    Store& s = S();
    const std::filesystem::path path(s.loadedPath);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, e] : s.entries) {
        text += FormatLine(key, e);
        text += '\n';
    }
    for (const auto& line : s.unreadable) {
        text += line;
        text += '\n';
    }

    return WriteFileReplacing(s.loadedPath, text.data(), text.size(), nullptr);
}

// Replaces the whole entry, so setting a key can change its kind. Memory is updated before the
// file: when this returns false, getters still give the new value.
bool Store1(const std::string& key, Entry e) {
    std::lock_guard<std::mutex> g(S().lock);
    EnsureLoadedLocked();
    S().entries[key] = std::move(e);
    return SaveLocked();
}

// The pointer leads into the map, so it may be used only while the lock is held and before the
// next load or removal.
const Entry* FindLocked(const std::string& key) {
    EnsureLoadedLocked();
    auto it = S().entries.find(key);
    return it == S().entries.end() ? nullptr : &it->second;
}

// The platform's reading of a text as a number: leading white space, then the longest
// decimal prefix; nothing readable gives 0.
double LeadingNumber(const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    double v = std::strtod(p, &end);
    return end == p ? 0.0 : v;
}

} // namespace

void UserDefaults::SetSettingsDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(S().lock);
    // Only recorded here: the next access sees that the path differs from loadedPath and loads the
    // file there. An empty dir brings back the default.
    S().settingsDir = dir;
}

std::string UserDefaults::SettingsDir() {
    std::lock_guard<std::mutex> g(S().lock);
    return SettingsDirLocked();
}

std::string UserDefaults::FilePath() {
    std::lock_guard<std::mutex> g(S().lock);
    return PathLocked();
}

bool UserDefaults::SetInteger(const std::string& key, int64_t value) {
    Entry e;
    e.kind = Kind::Integer;
    e.integer = value;
    return Store1(key, std::move(e));
}

bool UserDefaults::SetFloat(const std::string& key, double value) {
    Entry e;
    e.kind = Kind::Float;
    e.number = value;
    return Store1(key, std::move(e));
}

bool UserDefaults::SetBool(const std::string& key, bool value) {
    Entry e;
    e.kind = Kind::Bool;
    e.flag = value;
    return Store1(key, std::move(e));
}

bool UserDefaults::SetString(const std::string& key, const std::string& value) {
    Entry e;
    e.kind = Kind::String;
    e.text = value;
    return Store1(key, std::move(e));
}

bool UserDefaults::SetDate(const std::string& key, double secondsSince1970) {
    Entry e;
    e.kind = Kind::Date;
    e.number = secondsSince1970;
    return Store1(key, std::move(e));
}

bool UserDefaults::RemoveObject(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    EnsureLoadedLocked();
    // Removing an absent key succeeds without touching the file.
    if (S().entries.erase(key) == 0) return true;
    return SaveLocked();
}

bool UserDefaults::HasObject(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    return FindLocked(key) != nullptr;
}

std::optional<UserDefaults::Kind> UserDefaults::KindOf(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    if (!e) return std::nullopt;
    return e->kind;
}

int64_t UserDefaults::IntegerForKey(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    if (!e) return 0;
    switch (e->kind) {
    case Kind::Integer: return e->integer;
    case Kind::Float: {
        // Out-of-range values saturate rather than overflow.
        if (!(e->number == e->number)) return 0;
        // The limit is 2 to the 63rd, since INT64_MAX has no exact double. The cast is undefined
        // from that value up, hence >= and not >. Below it the cast drops the fraction: 2.9 gives
        // 2 and -2.9 gives -2.
        if (e->number >= 9.2233720368547758e18) return INT64_MAX;
        if (e->number <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<int64_t>(e->number);
    }
    case Kind::Bool: return e->flag ? 1 : 0;
    case Kind::String: {
        const double v = LeadingNumber(e->text);
        // strtod accepts the text "nan", so a stored string can yield NaN, which must not reach
        // the cast.
        if (!(v == v)) return 0;
        if (v >= 9.2233720368547758e18) return INT64_MAX;
        if (v <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<int64_t>(v);
    }
    // A date is not read as a number, although it shares the field that floats use.
    case Kind::Date: return 0;
    }
    return 0;
}

double UserDefaults::FloatForKey(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    if (!e) return 0.0;
    switch (e->kind) {
    case Kind::Integer: return static_cast<double>(e->integer);
    case Kind::Float: return e->number;
    case Kind::Bool: return e->flag ? 1.0 : 0.0;
    case Kind::String: return LeadingNumber(e->text);
    case Kind::Date: return 0.0;
    }
    return 0.0;
}

bool UserDefaults::BoolForKey(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    if (!e) return false;
    switch (e->kind) {
    case Kind::Integer: return e->integer != 0;
    case Kind::Float: return e->number != 0.0;
    case Kind::Bool: return e->flag;
    case Kind::String: {
        const std::string& t = e->text;
        // These words match exactly; other text is true when it starts with a number other than 0,
        // so "2x" is true and "NO" is false.
        if (t == "YES" || t == "yes" || t == "Y" || t == "y" || t == "true" || t == "TRUE" || t == "True") return true;
        return LeadingNumber(t) != 0.0;
    }
    case Kind::Date: return false;
    }
    return false;
}

std::optional<std::string> UserDefaults::StringForKey(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    // No conversion: an integer entry gives nullopt here, not its digits.
    if (!e || e->kind != Kind::String) return std::nullopt;
    return e->text;
}

std::optional<double> UserDefaults::DateForKey(const std::string& key) {
    std::lock_guard<std::mutex> g(S().lock);
    const Entry* e = FindLocked(key);
    if (!e || e->kind != Kind::Date) return std::nullopt;
    return e->number;
}

std::vector<std::string> UserDefaults::Keys() {
    std::lock_guard<std::mutex> g(S().lock);
    EnsureLoadedLocked();
    std::vector<std::string> keys;
    for (const auto& kv : S().entries) keys.push_back(kv.first);
    return keys;
}

void UserDefaults::Reload() {
    std::lock_guard<std::mutex> g(S().lock);
    // Only marks the store stale; the next access that needs the entries reads the file. A value
    // whose save failed is lost then.
    S().loaded = false;
}

} // namespace zvp
