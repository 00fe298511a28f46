#pragma once
// Where the application's bundle (read-only data) and its Documents folder (writable)
// live. The host chooses both before anything reads a file; tests point them at
// temporary folders.
#include <string>

namespace zvp {

class Paths {
public:
    // The bundle's resource folder. The game's data sits under "<resource>/data/".
    static std::string BundleResourceDir();
    static void SetBundleResourceDir(const std::string& dir);

    // The application's Documents folder (save files).
    static std::string DocumentsDir();
    static void SetDocumentsDir(const std::string& dir);

    // The caches folder (data the application can download again). Unless the host sets
    // it, "Library/Caches" beside the Documents folder, as on the device.
    static std::string CachesDir();
    static void SetCachesDir(const std::string& dir);
};

} // namespace zvp
