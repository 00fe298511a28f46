#pragma once
// The framework's other persistence: typed wrappers over the standard user defaults (with
// plain-function exports), dates kept there, whole-file reads from the install path or the
// framework's bundle, and the small JSON configuration file "config.txt" in Documents.
#include <cstdio>
#include <mutex>
#include <string>

#include "framework/netlib/Value.h"

namespace WyxExtension {

extern std::string temp_ios_json_sys_save;
extern std::string installPath;
extern std::string temp_str_path;

void setUserDataInt(const std::string& key, int value);
void setUserDataFloat(const std::string& key, float value);
void setUserDataLong(const std::string& key, long long value);
void setUserDataBool(const std::string& key, bool value);
void setUserDataString(const std::string& key, const std::string& value);
int getUserDataInt(const std::string& key, int defaultValue);
float getUserDataFloat(const std::string& key, float defaultValue);
long long getUserDataLong(const std::string& key, long long defaultValue);
bool getUserDataBool(const std::string& key, bool defaultValue);
std::string getUserDataString(const std::string& key, const std::string& defaultValue);
void setUserDataName(const std::string& name);
void saveDate(std::string key, long seconds);
// A new long (the caller deletes it), or null when the key holds no date.
long* dateForKey(std::string key);

void IOS_setUserDataInt(const std::string& key, int value);
void IOS_setUserDataFloat(const std::string& key, float value);
void IOS_setUserDataLong(const std::string& key, long long value);
void IOS_setUserDataBool(const std::string& key, bool value);
void IOS_setUserDataString(const std::string& key, const std::string& value);
int IOS_getUserDataInt(const std::string& key, int defaultValue);
float IOS_getUserDataFloat(const std::string& key, float defaultValue);
long long IOS_getUserDataLong(const std::string& key, long long defaultValue);
bool IOS_getUserDataBool(const std::string& key, bool defaultValue);
std::string IOS_getUserDataString(const std::string& key, const std::string& defaultValue);
void IOS_saveDate(std::string key, long seconds);
long* IOS_dateForKey(std::string key);

void setPathInstall(const std::string& path);
bool isFullPath(const char* path);
const char* getDataPathFromInstall(const char* path);
// Reads size bytes from offset (the whole file from offset when size is 0) into a new
// malloc'd buffer (the caller frees it). A file shorter than asked is a failure; out is
// touched only on success.
bool getDataFromPath(char** out, const char* path, unsigned offset, unsigned& size);
char* readDataFromAssert(const std::string& name, unsigned& size);
// An open read-only file positioned at its end (the caller closes it); null when it cannot
// be opened.
FILE* readFileFromPathAssert(const std::string& name, unsigned& start, unsigned& length);

// "Documents" of the user domain.
std::string NSFileManager_getAppDocumentDirectoryPath();
// The object of a JSON file, or an empty dictionary when it is missing or does not parse.
netlib::ValueMap NSDictionary_initWithJSONFile(const std::string& path);
// The dictionary as JSON text, pretty-printed when asked; "{}" when it cannot be written.
std::string NSDictionary_bv_jsonStringWithPrettyPrint(const netlib::ValueMap& dictionary, bool prettyPrint);

} // namespace WyxExtension

extern "C" {
void __c_wyx_ios_set_user_data_int(const char* key, int value);
void __c_wyx_ios_set_user_data_float(const char* key, float value);
void __c_wyx_ios_set_user_data_long(const char* key, long long value);
void __c_wyx_ios_set_user_data_bool(const char* key, bool value);
void __c_wyx_ios_set_user_data_string(const char* key, const char* value);
int __c_wyx_ios_get_user_data_int(const char* key, int defaultValue);
float __c_wyx_ios_get_user_data_float(const char* key, float defaultValue);
long long __c_wyx_ios_get_user_data_long(const char* key, long long defaultValue);
bool __c_wyx_ios_get_user_data_bool(const char* key, bool defaultValue);
// The stored text (valid until the next string read) or the given default pointer.
const char* __c_wyx_ios_get_user_data_string(const char* key, const char* defaultValue);
}

// The configuration in effect, read from Documents/"config.txt" (written with the defaults
// when missing). Its properties are read and replaced under the instance's lock.
class ConfigSettingsFile {
public:
    static constexpr const char* configFileName = "config.txt";

    static ConfigSettingsFile* sharedManager();

    netlib::ValueMap getDefaultConfig() const;
    // Re-reads the file; a key it lacks takes the default's value (in memory only). NONE for
    // a key in neither.
    netlib::Value getConfigValueForKey(const std::string& key);
    netlib::ValueMap refreshConfigContent();

    netlib::ValueMap configContent() const;
    void setConfigContent(const netlib::ValueMap& content);
    netlib::ValueMap defaultConfig() const;
    void setDefaultConfig(const netlib::ValueMap& config);

    // A fresh instance reading the file again (tests).
    static void INTERNAL_reset();

private:
    ConfigSettingsFile();

    mutable std::mutex lock_;
    netlib::ValueMap configContent_;
    netlib::ValueMap defaultConfig_;
};
