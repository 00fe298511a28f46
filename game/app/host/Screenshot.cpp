/*
 * Decides which file a run's output may replace and writes the screenshot there.
 * ResolveOutputFileTarget does the checking, and ResolveScreenshotTarget and WriteScreenshot both
 * go through it, so one set of rules covers an early check and the final write. On success the
 * target is filled in; on refusal only the reason is.
 */
#include "game/app/host/Screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/TemporaryFile.h"
#include "platform/image/PngWriter.h"

namespace zv::host {
namespace {

// The folder part of a path: "shot.png" gives ".", "/shot.png" gives "/" and "out/shot.png" gives
// "out".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

} // namespace

bool ResolveScreenshotTarget(const std::string& path, bool probeFolder, std::string* target, std::string* why) {
    return ResolveOutputFileTarget(path, "the screenshot", probeFolder, target, why);
}

bool ResolveOutputFileTarget(const std::string& path, const char* what, bool probeFolder, std::string* target,
                             std::string* why) {
    if (path.empty() || path.back() == '/') {
        *why = "expected a file name, got '" + path + "'";
        return false;
    }
    // lstat looks at the link itself. With stat, a dangling symlink would report ENOENT and be
    // taken for a new file.
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            *why = path + ": " + std::strerror(errno);
            return false;
        }
        const std::string folder = FolderOf(path);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *why = "no such folder: " + folder;
            return false;
        }
        if (probeFolder && !zvp::FolderTakesNewFiles(folder, why)) return false;
        *target = path;
        return true;
    }
    std::string resolved = path;
    struct stat st = link;
    if (S_ISLNK(link.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        // Only a failed realpath adds the errno text; free accepts the null it then leaves.
        if (!real || ::stat(real, &st) != 0) {
            *why = path + " is a symlink to nothing" + (real ? "" : std::string(" (") + std::strerror(errno) + ")");
            std::free(real);
            return false;
        }
        resolved = real;
        std::free(real);
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "expected a file name, got '" + path + "', a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = path + (resolved == path ? "" : " (" + resolved + ")") + " is " + KindOf(st.st_mode) +
               "; only a regular file is replaced by " + what;
        return false;
    }
    // Probes the folder of the resolved file, not of the link, because the temporary file is
    // created there.
    if (probeFolder && !zvp::FolderTakesNewFiles(FolderOf(resolved), why)) return false;
    *target = resolved;
    return true;
}

bool WriteScreenshot(const std::string& path, const zvp::RgbaImage& image, std::string* why) {
    std::string target;
    // No probe here, since writing the picture itself meets a folder that refuses files.
    if (!ResolveScreenshotTarget(path, false, &target, why)) return false;
    return zvp::WritePng(target, image, why);
}

} // namespace zv::host
