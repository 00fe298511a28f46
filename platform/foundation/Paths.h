#pragma once
// Where the application's bundle (read-only data) and its Documents folder (writable)
// live. The host chooses both before anything reads a file; tests point them at
// temporary folders. A program that never chooses its Documents folder gets one of its own
// in the user's data folder, as an application on the phone has, never the working folder.
#include <string>

namespace zvp {

class Paths {
public:
    // The bundle's resource folder. The game's data sits under "<resource>/data/".
    static std::string BundleResourceDir();
    static void SetBundleResourceDir(const std::string& dir);

    // The application's Documents folder (save files): the folder the host set, else
    // DefaultDocumentsDir for the program's own name in lower case (the file name it runs
    // from). Either is created, with its parents, on first use.
    static std::string DocumentsDir();
    static void SetDocumentsDir(const std::string& dir);
    // "<xdgDataHome>/<app>/Documents" when xdgDataHome is an absolute path, else
    // "<home>/.local/share/<app>/Documents"; empty when neither is usable.
    static std::string DefaultDocumentsDir(const char* xdgDataHome, const char* home, const std::string& app);

    // The caches folder (data the application can download again). Unless the host sets
    // it, "Library/Caches" beside the Documents folder, as on the device.
    static std::string CachesDir();
    static void SetCachesDir(const std::string& dir);
};

} // namespace zvp
