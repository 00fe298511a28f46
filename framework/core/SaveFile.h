#pragma once
// The framework's own save file: a flat JSON object in the Documents folder (the one the host
// set with zvp::Paths::SetDocumentsDir, else the program's own in the user's data folder),
// held in memory as a key-ordered map of netlib::Value and rewritten whole on every change,
// and the three notice flags kept in it.
//
// The file is replaced through a temporary file, flushed and renamed, so a crash leaves the
// old file or the new one. Numbers are written so that they read back exactly: integers in
// decimal, FLOAT as the shortest decimal that gives the float back (fixed notation, always
// with a fraction), DOUBLE as the shortest decimal that gives the double back in exponent
// form. A number read with an exponent is DOUBLE, one with a fraction only is FLOAT when a
// float can hold it, so a DOUBLE comes back as DOUBLE and a FLOAT as FLOAT. Non-finite
// numbers are refused.
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "framework/netlib/Value.h"

namespace WyxExtension {

extern std::map<std::string, netlib::Value> _map_save_data;
extern std::string full_path_name;
extern const netlib::Value null_value;
extern bool __wyx_force_show_merchandise;

inline constexpr const char* kShutdownKey = "SHUTDOWN_KEY";
inline constexpr const char* kAmzShowIntroKey = "AMZ_SHOW_INTRO";
inline constexpr const char* kMerchandiseTimeKey = "MerchandiseTime";

bool setWyxSaveFile(const std::string& name);
bool readWyxfile();
bool saveWyxfile();
const netlib::Value& getValueByKeyFromSave(const std::string& key);
// Refuses (and logs) a FLOAT or DOUBLE that is not finite: JSON has no text for it.
void setValueByKeyFromSave(const std::string& key, const netlib::Value& value);
std::string printValue(const netlib::Value& value);
// A parsed JSON value as a netlib::Value. numberText, when given, is the number's own text
// as it stood in the file, which decides its kind and exact value.
netlib::Value convertToValue(const rapidjson::Value& json, const char* numberText = nullptr, size_t numberLength = 0);

void saveShowShutdown();
bool shouldShowShutdown();
bool shouldShowAmzIntro();
void saveShowAmzIntro();
void saveMerchandiseShowTime();
void setForceShowMerchandise();
bool shouldShowMerchandise();

} // namespace WyxExtension
