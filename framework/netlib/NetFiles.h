#pragma once
// The few file-service answers the network code needs: the writable folder (cookie file),
// whether a certificate file exists and its full path, and the listing the debug console
// prints. Kept in one place so the file utilities can take them over whole.
#include <string>
#include <utility>
#include <vector>

namespace netlib {
namespace netfiles {

// The application's writable folder, with a trailing '/'.
std::string writablePath();

// The full path of an existing regular file: an absolute path as given, a relative one
// looked up in the bundle's resource folder and then in the working folder. Empty when
// there is no such file.
std::string fullPathOfExistingFile(const std::string& path);

struct Listing {
    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutionOrder;
    std::string writablePath;
    std::vector<std::pair<std::string, std::string>> fullPathCache;
};

Listing describe();

} // namespace netfiles
} // namespace netlib
