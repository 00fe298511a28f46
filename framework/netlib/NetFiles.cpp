/*
 * Answers path questions from the disk and records each file found in a name-to-path list. Lookups
 * add to that list but never read it, so a file that appears or vanishes is noticed on the next
 * call. One mutex guards the list, since the listing copies it whole.
 */
#include "framework/netlib/NetFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Paths.h"

namespace netlib {
namespace netfiles {

namespace {

std::mutex g_cacheMutex;
// Requested name -> full path, in the order first resolved.
std::vector<std::pair<std::string, std::string>> g_cache;

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string absolute(const std::string& path)
{
    // realpath also removes symbolic links and dot segments; when it fails, the path is returned
    // unresolved.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

void remember(const std::string& name, const std::string& full)
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    for (auto& entry : g_cache) {
        if (entry.first == name) {
            // A name found again keeps its place and takes the newest path.
            entry.second = full;
            return;
        }
    }
    g_cache.emplace_back(name, full);
}

} // namespace

std::string writablePath()
{
    std::string dir = zvp::Paths::DocumentsDir();
    // The empty test comes first because back() needs a character; an empty folder name becomes
    // "/".
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string fullPathOfExistingFile(const std::string& path)
{
    if (path.empty()) {
        return std::string();
    }
    std::string found;
    if (path[0] == '/') {
        if (isRegularFile(path)) {
            found = path;
        }
    } else {
        const std::string inBundle = zvp::Paths::BundleResourceDir() + "/" + path;
        if (isRegularFile(inBundle)) {
            found = absolute(inBundle);
        } else if (isRegularFile(path)) {
            found = absolute(path);
        }
    }
    if (!found.empty()) {
        remember(path, found);
    }
    return found;
}

Listing describe()
{
    Listing listing;
    listing.searchPaths.push_back(zvp::Paths::BundleResourceDir() + "/");
    listing.resolutionOrder.push_back("");
    listing.writablePath = writablePath();
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    listing.fullPathCache = g_cache;
    return listing;
}

} // namespace netfiles
} // namespace netlib
