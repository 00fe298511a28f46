/*
 * Stores game settings in the platform's user defaults, loads files by path, and keeps a JSON
 * configuration file in the documents directory. The settings getters return the caller's default
 * for a missing key, and the C exports wrap them with null checks. File reads resolve a path as
 * given first and under the install directory second. Two global strings back the pointers handed
 * to callers, so those pointers last only until the string is next changed. ConfigSettingsFile
 * ties the parts together: it reads its file through the JSON reader, writes the defaults through
 * the JSON writer when no file exists, and guards its maps with a lock.
 */
#include "framework/core/UserData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "framework/core/PlatformUtils.h"
#include "framework/core/WyxLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/TemporaryFile.h"

namespace WyxExtension {

// The last string setting read. The C string getter returns a pointer into it, so a later string
// read can invalidate that pointer.
std::string temp_ios_json_sys_save;
// Empty until first needed; once set it ends in a slash, so a relative path can be appended
// directly.
std::string installPath;
// Backs the pointer that getDataPathFromInstall returns for a path resolved under the install
// directory.
std::string temp_str_path;

// ---- User defaults ---------------------------------------------------------------------------

void IOS_setUserDataInt(const std::string& key, int value) { zvp::UserDefaults::SetInteger(key, value); }
void IOS_setUserDataFloat(const std::string& key, float value) { zvp::UserDefaults::SetFloat(key, value); }
void IOS_setUserDataLong(const std::string& key, long long value) { zvp::UserDefaults::SetInteger(key, value); }
void IOS_setUserDataBool(const std::string& key, bool value) { zvp::UserDefaults::SetBool(key, value); }
void IOS_setUserDataString(const std::string& key, const std::string& value) {
    zvp::UserDefaults::SetString(key, value);
}

int IOS_getUserDataInt(const std::string& key, int defaultValue) {
    // Asking for the object first tells a stored 0 from a missing key. A stored 4294967301, which
    // is 2^32 + 5, then reads as 5.
    if (!zvp::UserDefaults::HasObject(key)) return defaultValue;
    // The platform's integer reading is the machine word; an int takes its low bits.
    return static_cast<int>(zvp::UserDefaults::IntegerForKey(key));
}

float IOS_getUserDataFloat(const std::string& key, float defaultValue) {
    if (!zvp::UserDefaults::HasObject(key)) return defaultValue;
    return static_cast<float>(zvp::UserDefaults::FloatForKey(key));
}

long long IOS_getUserDataLong(const std::string& key, long long defaultValue) {
    if (!zvp::UserDefaults::HasObject(key)) return defaultValue;
    return static_cast<long long>(zvp::UserDefaults::IntegerForKey(key));
}

bool IOS_getUserDataBool(const std::string& key, bool defaultValue) {
    if (!zvp::UserDefaults::HasObject(key)) return defaultValue;
    return zvp::UserDefaults::BoolForKey(key);
}

std::string IOS_getUserDataString(const std::string& key, const std::string& defaultValue) {
    if (!zvp::UserDefaults::HasObject(key)) return defaultValue;
    std::optional<std::string> text = zvp::UserDefaults::StringForKey(key);
    // A key can exist and still have no string reading; it gets the default too, and the shared
    // buffer keeps its earlier text.
    if (!text) return defaultValue;
    temp_ios_json_sys_save = *text;
    return temp_ios_json_sys_save;
}

void IOS_saveDate(std::string key, long seconds) { zvp::UserDefaults::SetDate(key, static_cast<double>(seconds)); }

// Returns a newly allocated long that the caller must delete, or null when the key has no date or
// the date is not finite.
long* IOS_dateForKey(std::string key) {
    std::optional<double> date = zvp::UserDefaults::DateForKey(key);
    if (!date || !std::isfinite(*date)) return nullptr;
    // The settings file is outside input: a date beyond what a long holds saturates rather
    // than overflowing the conversion.
    constexpr double kLongLimit = 9.2233720368547758e18; // 2^63
    // The comparison includes equality because 2^63 is one more than the largest 64-bit long, so
    // converting it would already overflow.
    if (*date >= kLongLimit) return new long(std::numeric_limits<long>::max());
    if (*date <= -kLongLimit) return new long(std::numeric_limits<long>::min());
    // The conversion drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
    return new long(static_cast<long>(*date));
}

void setUserDataInt(const std::string& key, int value) { IOS_setUserDataInt(key, value); }
void setUserDataFloat(const std::string& key, float value) { IOS_setUserDataFloat(key, value); }
void setUserDataLong(const std::string& key, long long value) { IOS_setUserDataLong(key, value); }
void setUserDataBool(const std::string& key, bool value) { IOS_setUserDataBool(key, value); }
void setUserDataString(const std::string& key, const std::string& value) { IOS_setUserDataString(key, value); }
int getUserDataInt(const std::string& key, int defaultValue) { return IOS_getUserDataInt(key, defaultValue); }
float getUserDataFloat(const std::string& key, float defaultValue) { return IOS_getUserDataFloat(key, defaultValue); }
long long getUserDataLong(const std::string& key, long long defaultValue) {
    return IOS_getUserDataLong(key, defaultValue);
}
bool getUserDataBool(const std::string& key, bool defaultValue) { return IOS_getUserDataBool(key, defaultValue); }
std::string getUserDataString(const std::string& key, const std::string& defaultValue) {
    return IOS_getUserDataString(key, defaultValue);
}
void setUserDataName(const std::string&) {}
void saveDate(std::string key, long seconds) { IOS_saveDate(std::move(key), seconds); }
long* dateForKey(std::string key) { return IOS_dateForKey(std::move(key)); }

// ---- Files ------------------------------------------------------------------------------------

void setPathInstall(const std::string& path) {
    installPath = path;
    // "/app" becomes "/app/", and an empty path becomes "/". The result is therefore not empty,
    // which getDataPathFromInstall relies on to know that the path has been set.
    if (installPath.empty() || installPath.back() != '/') installPath += '/';
}

// Tests that something exists at the path, not that the path is absolute. A relative name found
// from the working directory passes, and so does a directory.
bool isFullPath(const char* path) {
    if (path == nullptr) return false;
    struct stat st;
    return ::stat(path, &st) == 0;
}

// Returns the caller's own pointer when the path exists, otherwise a pointer into the shared
// string, which the next such call overwrites. The joined path is not checked for existence. Null
// counts as an empty path and gives the install directory.
const char* getDataPathFromInstall(const char* path) {
    if (path == nullptr) path = "";
    if (isFullPath(path)) return path;
    if (installPath.empty()) setPathInstall(IOS_getBundlePath());
    temp_str_path = installPath + path;
    return temp_str_path.c_str();
}

// On entry size is the number of bytes wanted, with 0 meaning all from the offset to the end; on
// success it is the number read. The caller frees the buffer with free. On failure neither output
// is changed.
bool getDataFromPath(char** out, const char* path, unsigned offset, unsigned& size) {
    // Copied at once, because the returned pointer may lead into the shared path string.
    const std::string resolved = getDataPathFromInstall(path);
    // Not waiting for a writer: a FIFO at the path is refused below, like any non-file.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    INTERNAL_WYX_log("full path data open is : %s ", resolved.c_str());
    if (fd < 0) {
        INTERNAL_WYX_logError("the path is invalid");
        return false;
    }
    struct stat st;
    // Checking the open descriptor rather than the path makes sure that the file tested is the
    // file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        INTERNAL_WYX_logError("the path is invalid");
        return false;
    }
    const unsigned long long fileSize = static_cast<unsigned long long>(st.st_size);
    unsigned want = size;
    // The limit of 4294967295 bytes applies to the file's full size, whatever the offset, since
    // sizes are returned as 32-bit values here.
    if (want == 0) {
        // The whole file from the offset.
        if (fileSize > 0xFFFFFFFFull) {
            ::close(fd);
            INTERNAL_WYX_logError("the file is too large to read whole");
            return false;
        }
        // A 100-byte file read from offset 10 gives 90. An offset past the end gives 0 here and
        // fails the next test, while an offset exactly at the end succeeds with no bytes.
        want = static_cast<unsigned>(fileSize > offset ? fileSize - offset : 0);
    }
    // Widened before adding: in 32 bits, offset 4294967295 plus 1 would wrap to 0 and pass.
    if (static_cast<unsigned long long>(offset) + want > fileSize) {
        ::close(fd);
        INTERNAL_WYX_logError("the file is shorter than the data asked for");
        return false;
    }
    // malloc(0) may return null, which would look like a lack of memory, so an empty read still
    // asks for one byte.
    char* buffer = static_cast<char*>(std::malloc(want > 0 ? want : 1));
    if (buffer == nullptr) {
        ::close(fd);
        INTERNAL_WYX_logError("no memory for %u bytes", want);
        return false;
    }
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, buffer + got, want - got, static_cast<off_t>(offset + got));
        // A read interrupted by a signal is tried again. Another error, or the end of a file that
        // has shrunk since it was measured, leaves the loop and is caught by the count below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != want) {
        std::free(buffer);
        INTERNAL_WYX_logError("short read of %s", resolved.c_str());
        return false;
    }
    size = want;
    *out = buffer;
    return true;
}

// Tries the ordinary path lookup first and the bundle second. A size of 0 asks for the whole file;
// another size must be available in full, so a file that is too short also falls through to the
// bundle. The caller frees the result, and null leaves size unchanged.
char* readDataFromAssert(const std::string& name, unsigned& size) {
    char* data = nullptr;
    unsigned want = size;
    if (getDataFromPath(&data, name.c_str(), 0, want)) {
        size = want;
        return data;
    }
    INTERNAL_WYX_log("GET PATH IOS FROM BUNDLE");
    const std::string bundlePath = IOS_getFullPathFileBundle(name);
    want = size;
    if (!bundlePath.empty() && getDataFromPath(&data, bundlePath.c_str(), 0, want)) {
        size = want;
        return data;
    }
    return nullptr;
}

// Opens the file and reports its range as start 0 and its length. The stream is left at its end by
// the measuring, so the caller must seek before reading, and must close it. When null is returned,
// start and length are untouched.
FILE* readFileFromPathAssert(const std::string& name, unsigned& start, unsigned& length) {
    const std::string resolved = getDataPathFromInstall(name.c_str());
    FILE* file = zvp::OpenRegularStreamForReading(resolved);
    if (file == nullptr) return nullptr;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const long end = std::ftell(file);
    start = 0;
    length = end > 0 ? static_cast<unsigned>(end) : 0;
    return file;
}

// ---- JSON dictionaries ------------------------------------------------------------------------

namespace {

// Bounds the recursion in both directions. Reading turns an array or object at depth 64 into an
// empty value, while writing fails as a whole for a value deeper than 64.
constexpr int kMaxJsonDepth = 64;

netlib::Value FromJson(const rapidjson::Value& v, int depth) {
    if (v.IsBool()) return netlib::Value(v.GetBool());
    if (v.IsString()) return netlib::Value(std::string(v.GetString(), v.GetStringLength()));
    // The narrowest type is tried first, because a small integer passes the wider tests as well. 5
    // becomes an int, 3000000000 a long long, 2^63 an unsigned long long and 1.5 a double.
    if (v.IsInt()) return netlib::Value(v.GetInt());
    if (v.IsInt64()) return netlib::Value(static_cast<long long>(v.GetInt64()));
    if (v.IsUint64()) return netlib::Value(static_cast<unsigned long long>(v.GetUint64()));
    if (v.IsNumber()) return netlib::Value(v.GetDouble());
    // Placed after the scalars, so plain values at the limit are still kept.
    if (depth >= kMaxJsonDepth) return netlib::Value();
    if (v.IsArray()) {
        netlib::ValueVector items;
        for (const auto& item : v.GetArray()) items.push_back(FromJson(item, depth + 1));
        return netlib::Value(std::move(items));
    }
    if (v.IsObject()) {
        netlib::ValueMap map;
        // When an object repeats a name, the later value replaces the earlier one.
        for (const auto& m : v.GetObject())
            map[std::string(m.name.GetString(), m.name.GetStringLength())] = FromJson(m.value, depth + 1);
        return netlib::Value(std::move(map));
    }
    return netlib::Value();
}

// Writes one value and recurses into containers. False from a nested value is passed straight up,
// leaving unfinished text in the buffer that the caller must discard.
template <typename Writer>
bool WriteJson(Writer& w, const netlib::Value& v, int depth) {
    using Type = netlib::Value::Type;
    if (depth > kMaxJsonDepth) return false;
    switch (v.getType()) {
    case Type::NONE: return w.Null();
    case Type::BYTE: return w.Uint(v.asByte());
    case Type::LONG: return w.Int64(v.asLong());
    case Type::ULONG: return w.Uint64(v.asUnsignedLong());
    case Type::INTEGER: return w.Int(v.asInt());
    case Type::UNSIGNED: return w.Uint(v.asUnsignedInt());
    case Type::FLOAT:
    // JSON has no form for NaN or infinity, so one such number fails the whole dictionary.
    case Type::DOUBLE: return std::isfinite(v.asDouble()) && w.Double(v.asDouble());
    case Type::BOOLEAN: return w.Bool(v.asBool());
    case Type::STRING: {
        const std::string s = v.asString();
        return w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    }
    case Type::VECTOR: {
        if (!w.StartArray()) return false;
        for (const auto& item : v.asValueVector())
            if (!WriteJson(w, item, depth + 1)) return false;
        return w.EndArray();
    }
    case Type::MAP: {
        if (!w.StartObject()) return false;
        // Sorting by key makes the output order independent of the order in which the value map
        // iterates.
        std::map<std::string, const netlib::Value*> sorted;
        for (const auto& [k, item] : v.asValueMap()) sorted[k] = &item;
        for (const auto& [k, item] : sorted) {
            if (!w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()))) return false;
            if (!WriteJson(w, *item, depth + 1)) return false;
        }
        return w.EndObject();
    }
    case Type::INT_KEY_MAP: {
        if (!w.StartObject()) return false;
        for (const auto& [k, item] : v.asIntKeyMap()) {
            // JSON names must be strings, so key 7 is written as "7" and reads back as a
            // string-keyed map.
            const std::string key = std::to_string(k);
            if (!w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()))) return false;
            if (!WriteJson(w, item, depth + 1)) return false;
        }
        return w.EndObject();
    }
    }
    return false;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    return zvp::WriteFileReplacing(path, text.data(), text.size(), nullptr);
}

// Joins the entry names with commas for the log, in the order the system returns them. A directory
// that cannot be opened gives an empty string.
std::string DirectoryListing(const std::string& dir) {
    std::string names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!names.empty()) names += ", ";
        names += e->d_name;
    }
    ::closedir(d);
    return names;
}

} // namespace

std::string NSFileManager_getAppDocumentDirectoryPath() { return IOS_getLocalPath(); }

// A missing file, a read error, malformed JSON and a root that is not an object all give an empty
// map, so callers cannot tell them apart from an empty object.
netlib::ValueMap NSDictionary_initWithJSONFile(const std::string& path) {
    FILE* f = zvp::OpenRegularStreamForReading(path);
    if (f == nullptr) return {};
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // The error flag has to be read before fclose, which ends the stream's life.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return {};
    rapidjson::Document doc;
    // The iterative parser keeps its nesting state on the heap, so a deeply nested file does not
    // use up the call stack before FromJson applies its own limit.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return {};
    netlib::Value v = FromJson(doc, 0);
    return v.getType() == netlib::Value::Type::MAP ? v.asValueMap() : netlib::ValueMap();
}

std::string NSDictionary_bv_jsonStringWithPrettyPrint(const netlib::ValueMap& dictionary, bool prettyPrint) {
    rapidjson::StringBuffer buffer;
    bool ok;
    const netlib::Value root(dictionary);
    if (prettyPrint) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        ok = WriteJson(w, root, 0);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        ok = WriteJson(w, root, 0);
    }
    // The buffer may stop halfway through a container, so a valid empty object is returned in its
    // place.
    if (!ok) {
        INTERNAL_WYX_log("bv_jsonStringWithPrettyPrint: error: %s", "the dictionary holds a value JSON cannot hold");
        return "{}";
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace WyxExtension

// ---- Plain-function exports --------------------------------------------------------------------

extern "C" {

// In these exports a null key becomes the empty key, because building a std::string from a null
// pointer is undefined.
void __c_wyx_ios_set_user_data_int(const char* key, int value) {
    WyxExtension::IOS_setUserDataInt(key ? key : "", value);
}
void __c_wyx_ios_set_user_data_float(const char* key, float value) {
    WyxExtension::IOS_setUserDataFloat(key ? key : "", value);
}
void __c_wyx_ios_set_user_data_long(const char* key, long long value) {
    WyxExtension::IOS_setUserDataLong(key ? key : "", value);
}
void __c_wyx_ios_set_user_data_bool(const char* key, bool value) {
    WyxExtension::IOS_setUserDataBool(key ? key : "", value);
}
// A null value is stored as an empty string; it does not remove the key.
void __c_wyx_ios_set_user_data_string(const char* key, const char* value) {
    WyxExtension::IOS_setUserDataString(key ? key : "", value ? value : "");
}
int __c_wyx_ios_get_user_data_int(const char* key, int defaultValue) {
    return WyxExtension::IOS_getUserDataInt(key ? key : "", defaultValue);
}
float __c_wyx_ios_get_user_data_float(const char* key, float defaultValue) {
    return WyxExtension::IOS_getUserDataFloat(key ? key : "", defaultValue);
}
long long __c_wyx_ios_get_user_data_long(const char* key, long long defaultValue) {
    return WyxExtension::IOS_getUserDataLong(key ? key : "", defaultValue);
}
bool __c_wyx_ios_get_user_data_bool(const char* key, bool defaultValue) {
    return WyxExtension::IOS_getUserDataBool(key ? key : "", defaultValue);
}
const char* __c_wyx_ios_get_user_data_string(const char* key, const char* defaultValue) {
    const std::string k = key ? key : "";
    // Without a string reading the caller gets its own default pointer back, null included, and
    // not whatever the shared buffer last held.
    if (!zvp::UserDefaults::StringForKey(k)) return defaultValue;
    // Called for its side effect of filling the shared buffer, whose pointer is returned next and
    // holds until that buffer changes.
    WyxExtension::IOS_getUserDataString(k, "");
    return WyxExtension::temp_ios_json_sys_save.c_str();
}

} // extern "C"

// ---- ConfigSettingsFile ------------------------------------------------------------------------

namespace {
// Guards the instance's creation and removal; the maps inside the instance have their own lock.
std::mutex g_configClassLock;
std::unique_ptr<ConfigSettingsFile>& ConfigInstance() {
    static std::unique_ptr<ConfigSettingsFile> instance;
    return instance;
}
} // namespace

ConfigSettingsFile* ConfigSettingsFile::sharedManager() {
    std::lock_guard<std::mutex> g(g_configClassLock);
    auto& instance = ConfigInstance();
    // The constructor runs with the class lock held, so it must not call sharedManager, which
    // would lock the same mutex again.
    if (!instance) instance.reset(new ConfigSettingsFile());
    return instance.get();
}

void ConfigSettingsFile::INTERNAL_reset() {
    std::lock_guard<std::mutex> g(g_configClassLock);
    // Destroys the instance, so pointers obtained earlier from sharedManager are no longer valid.
    ConfigInstance().reset();
}

ConfigSettingsFile::ConfigSettingsFile() {
    netlib::ValueMap defaults;
    defaults["acceleration"] = netlib::Value(0.3);
    // The defaults must be set before the refresh, which writes them to disk when there is no
    // configuration file yet.
    setDefaultConfig(defaults);
    setConfigContent(refreshConfigContent());
}

netlib::ValueMap ConfigSettingsFile::getDefaultConfig() const { return defaultConfig(); }

netlib::ValueMap ConfigSettingsFile::refreshConfigContent() {
    const std::string docs = WyxExtension::NSFileManager_getAppDocumentDirectoryPath();
    // Adds a slash only where one is needed. An empty documents path leaves the bare file name,
    // relative to the working directory.
    const std::string path = (docs.empty() || docs.back() == '/' ? docs : docs + "/") + configFileName;
    WyxExtension::INTERNAL_WYX_log("%s", WyxExtension::DirectoryListing(docs).c_str());
    struct stat st;
    // An existing file is not overwritten, even if it cannot be parsed; it then counts as empty,
    // and lookups fall back to the defaults.
    if (::stat(path.c_str(), &st) == 0) return WyxExtension::NSDictionary_initWithJSONFile(path);
    const netlib::ValueMap defaults = defaultConfig();
    WyxExtension::WriteTextFile(path, WyxExtension::NSDictionary_bv_jsonStringWithPrettyPrint(defaults, true));
    // The defaults are returned whether or not the write succeeded.
    return defaults;
}

netlib::Value ConfigSettingsFile::getConfigValueForKey(const std::string& key) {
    // Reads the file again on each lookup, so an edit takes effect without a restart and content
    // held only in memory is replaced. This must come before the lock below, because
    // setConfigContent takes the same non-recursive mutex.
    setConfigContent(refreshConfigContent());
    std::lock_guard<std::mutex> g(lock_);
    auto it = configContent_.find(key);
    if (it != configContent_.end()) return it->second;
    // With a file holding {}, "acceleration" is found here and gives 0.3. The map is read directly
    // because the defaultConfig accessor would lock again.
    auto def = defaultConfig_.find(key);
    if (def == defaultConfig_.end()) return netlib::Value();
    // The copy stays in memory and is not written to the file, so the next refresh drops it.
    configContent_[key] = def->second;
    return def->second;
}

netlib::ValueMap ConfigSettingsFile::configContent() const {
    std::lock_guard<std::mutex> g(lock_);
    // Returns a copy made under the lock, so the caller can use it while another thread replaces
    // the content.
    return configContent_;
}

void ConfigSettingsFile::setConfigContent(const netlib::ValueMap& content) {
    std::lock_guard<std::mutex> g(lock_);
    configContent_ = content;
}

netlib::ValueMap ConfigSettingsFile::defaultConfig() const {
    std::lock_guard<std::mutex> g(lock_);
    return defaultConfig_;
}

void ConfigSettingsFile::setDefaultConfig(const netlib::ValueMap& config) {
    std::lock_guard<std::mutex> g(lock_);
    defaultConfig_ = config;
}
