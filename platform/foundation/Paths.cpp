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

PathState& State() {
    static PathState* s = new PathState();
    return *s;
}

std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

} // namespace

std::string Paths::BundleResourceDir() {
    std::lock_guard<std::mutex> g(State().lock);
    return State().bundle;
}

void Paths::SetBundleResourceDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(State().lock);
    State().bundle = WithoutTrailingSlash(dir);
}

std::string Paths::DocumentsDir() {
    std::lock_guard<std::mutex> g(State().lock);
    return State().documents;
}

void Paths::SetDocumentsDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(State().lock);
    State().documents = WithoutTrailingSlash(dir);
}

std::string Paths::CachesDir() {
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().caches.empty()) return State().caches;
    const std::filesystem::path parent = std::filesystem::path(State().documents).parent_path();
    return (parent / "Library" / "Caches").string();
}

void Paths::SetCachesDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(State().lock);
    State().caches = dir.empty() ? dir : WithoutTrailingSlash(dir);
}

} // namespace zvp
