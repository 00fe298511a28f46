#pragma once
// The application's standard user defaults: one typed entry per key (integer, float, bool,
// string or date), kept in a text file in the host's settings folder and rewritten whole,
// through a temporary file and a rename, on every change, so a crash leaves the old file or
// the new one. Every process-wide user of the defaults goes through this one store.
//
// File format ("standard.defaults", UTF-8, one entry a line after the header line):
//     zvp-defaults 1
//     <kind> <key> <value>
// kind is one of int, float, bool, string, date; key and string values are percent-escaped
// (every byte below 0x21, '%' and 0x7F as %XX); floats and dates are shortest round-trip
// decimals (a date counts seconds since 1970). Lines the reader cannot use are kept and
// written back unchanged, so a damaged file loses nothing more than it already lost.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvp {

class UserDefaults {
public:
    enum class Kind { Integer, Float, Bool, String, Date };

    static const char* const kFileName;

    // The settings folder. By default the folder "Preferences" beside the Documents folder
    // (its parent's "Preferences"); an empty text restores that default.
    static void SetSettingsDir(const std::string& dir);
    static std::string SettingsDir();
    static std::string FilePath();

    // Setters store the entry and rewrite the file; false when the file could not be written
    // (the entry is kept in memory all the same). Keys may hold any bytes.
    static bool SetInteger(const std::string& key, int64_t value);
    static bool SetFloat(const std::string& key, double value);
    static bool SetBool(const std::string& key, bool value);
    static bool SetString(const std::string& key, const std::string& value);
    // Seconds since 1970, fractions kept.
    static bool SetDate(const std::string& key, double secondsSince1970);
    static bool RemoveObject(const std::string& key);

    static bool HasObject(const std::string& key);
    static std::optional<Kind> KindOf(const std::string& key);

    // Typed readings as the platform gives them: numbers and bools convert into each other,
    // a string is read for its leading number ("YES" and "true" count as true), a date and an
    // absent key give 0, 0.0 or false.
    static int64_t IntegerForKey(const std::string& key);
    static double FloatForKey(const std::string& key);
    static bool BoolForKey(const std::string& key);
    // Only string entries give a text.
    static std::optional<std::string> StringForKey(const std::string& key);
    // Only date entries give seconds.
    static std::optional<double> DateForKey(const std::string& key);

    static std::vector<std::string> Keys();

    // Forgets what was read, so the next access reads the file again (tests, host restarts).
    static void Reload();
};

} // namespace zvp
