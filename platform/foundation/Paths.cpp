#include "platform/foundation/Paths.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace zvp {
namespace {

struct PathState {
    std::mutex lock;
    std::string bundle = ".";
    std::string documents; // empty until the host sets it or the default is first asked for
    bool documentsMade = false;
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

// The user's data folder for this program, made when missing. Without HOME the account's
// home folder from the user database stands in; only a process with neither falls back to
// the working folder.
std::string ProgramDocumentsDir() {
    std::string app = program_invocation_short_name ? program_invocation_short_name : "";
    for (char& c : app) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (app.empty()) app = "application";
    std::string dir = Paths::DefaultDocumentsDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), app);
    if (dir.empty()) {
        const passwd* account = ::getpwuid(::getuid());
        dir = Paths::DefaultDocumentsDir(nullptr, account ? account->pw_dir : nullptr, app);
    }
    if (dir.empty()) return ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

// A folder the host chose is made on first use too, as the default one is, so that the first
// save into a fresh folder lands instead of failing.
std::string& DocumentsLocked(PathState& s) {
    if (s.documents.empty()) {
        s.documents = ProgramDocumentsDir();
        s.documentsMade = true;
    }
    if (!s.documentsMade) {
        std::error_code ec;
        std::filesystem::create_directories(s.documents, ec);
        s.documentsMade = !ec;
    }
    return s.documents;
}

} // namespace

std::string Paths::DefaultDocumentsDir(const char* xdgDataHome, const char* home, const std::string& app) {
    if (xdgDataHome && xdgDataHome[0] == '/') return WithoutTrailingSlash(xdgDataHome) + "/" + app + "/Documents";
    if (home && home[0] == '/') return WithoutTrailingSlash(home) + "/.local/share/" + app + "/Documents";
    return "";
}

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
    return DocumentsLocked(PathStore());
}

void Paths::SetDocumentsDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(PathStore().lock);
    PathStore().documents = WithoutTrailingSlash(dir);
    PathStore().documentsMade = false;
}

std::string Paths::CachesDir() {
    std::lock_guard<std::mutex> g(PathStore().lock);
    if (!PathStore().caches.empty()) return PathStore().caches;
    const std::filesystem::path parent = std::filesystem::path(DocumentsLocked(PathStore())).parent_path();
    return (parent / "Library" / "Caches").string();
}

void Paths::SetCachesDir(const std::string& dir) {
    std::lock_guard<std::mutex> g(PathStore().lock);
    PathStore().caches = dir.empty() ? dir : WithoutTrailingSlash(dir);
}

} // namespace zvp
