#include "platform/foundation/Paths.h"

#include <filesystem>
#include <mutex>

namespace zvp {
namespace {

struct PathState {
    std::mutex lock;
    std::string bundle = ".";
    std::string documents = ".";
    std::string caches;
};

PathState& PathStore() {
    static PathState* s = new PathState();
    return *s;
}

std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

} // namespace

std::string Paths::BundleResourceDir() {
    std::lock_guard<std::mutex> g(PathStore().lock);
    return PathStore().bundle;
}

void Paths::SetBundleResourceDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(PathStore().lock);
    PathStore().bundle = WithoutTrailingSlash(dir);
}

std::string Paths::DocumentsDir() {
    std::lock_guard<std::mutex> g(PathStore().lock);
    return PathStore().documents;
}

void Paths::SetDocumentsDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(PathStore().lock);
    PathStore().documents = WithoutTrailingSlash(dir);
}

std::string Paths::CachesDir() {
    std::lock_guard<std::mutex> g(PathStore().lock);
    if (!PathStore().caches.empty()) return PathStore().caches;
    const std::filesystem::path parent = std::filesystem::path(PathStore().documents).parent_path();
    return (parent / "Library" / "Caches").string();
}

void Paths::SetCachesDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(PathStore().lock);
    PathStore().caches = dir.empty() ? dir : WithoutTrailingSlash(dir);
}

} // namespace zvp
