#pragma once
// Builds the sample data kit in memory from the catalogue: device table, shaders, sound
// effects, voices and music. Deterministic: the same inputs give the same bytes.
#include <string>

#include "tools/kit/Manifest.h"

namespace zvkit {

struct KitOptions {
    std::string shaderDir; // the hand-written shader pairs, copied unchanged
    std::string fontPath;  // a TrueType font of a Debian package, for glyphs and labels
};

bool GenerateKit(const KitOptions& options, KitFiles* kit, std::string* error);

// The focus map "xml_ui/joydata.xml" of the kit's screens, as the kit writes it.
std::string BuildFocusMap();

// One layout file of "xml_ui" (a name of the catalogue's list), as the kit writes it.
// valueShift: how far right the settings' SE volume value stands (the languages whose other
// setting values the game draws further right).
std::string BuildLayout(const std::string& file, float valueShift = 0.0f);

// The settings layout's SE volume shift of a language folder of "xml_ui" ("ger", "fre"...):
// 52 where the game draws the other setting values 52 units right, else 0.
float SettingsValueShift(const std::string& languageFolder);

// Generates into root (removing the data of an earlier kit there first) and writes the
// manifest last, so an interrupted run leaves no manifest that looks complete.
bool GenerateKitFolder(const KitOptions& options, const std::string& root, std::string* error);

} // namespace zvkit
