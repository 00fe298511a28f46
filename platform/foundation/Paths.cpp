#include "platform/foundation/Paths.h"

#include <mutex>

namespace zvp {
namespace {

struct PathState {
    std::mutex lock;
    std::string bundle = ".";
    std::string documents = ".";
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

} // namespace zvp
