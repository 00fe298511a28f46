/*
 * Checks the folders a run reads and writes, and holds the lock that lets one run at a time use a
 * Documents folder. The functions that can fail return true on success; otherwise they return
 * false and put one message for the user in *why, which must point to a string. The data checks
 * look at which files exist and which layouts are listed, not at whether the contents are sound.
 * The lock lasts as long as the DocumentsLock object that took it.
 */
#include "game/app/host/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "game/app/shell/GameZV.h"
#include "game/menus/UiData.h"
#include "platform/foundation/TemporaryFile.h"

namespace zv::host {
namespace {

bool IsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts; a path that cannot be
    // examined counts as absent.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone: "/a/b/" gives "/a", "/kit" and "/" give "/", and "kit" gives ".".
std::string ParentOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace

// Makes each prefix in turn: "/a/b" tries "/a", then "/a/b". Folders made before a failure stay.
bool MakeFolders(const std::string& path, std::string* why) {
    std::string partial;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        pos = slash + 1;
        if (partial.empty()) continue;
        // EEXIST is accepted so that existing folders, or ones another process has just made, do
        // not stop the walk.
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            *why = partial + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also the answer when a plain file has the name, so the result is checked here; an
    // empty path fails here too.
    if (!IsFolder(path)) {
        *why = path + ": not a folder";
        return false;
    }
    return true;
}

bool CheckDataKit(const std::string& dataDir, const std::vector<std::string>& needed, bool isDefault,
                  std::string* why) {
    // The build writes the kit into the build tree; the folder beside it is the build's.
    const std::string build = ParentOf(dataDir);
    const std::string howToBuild =
        "the build generates it (`make run`, or `cmake --build " + build + " --target zv_kit`)";
    if (!IsFolder(dataDir)) {
        *why = isDefault ? "no data kit at " + dataDir + ": " + howToBuild : "no such data folder: " + dataDir;
        return false;
    }
    for (const std::string& file : needed) {
        if (IsRegularFile(dataDir + "/" + file)) continue;
        std::string hint;
        if (isDefault) {
            hint = "; " + howToBuild;
        } else if (NameOf(dataDir) == "data" && IsRegularFile(ParentOf(dataDir) + "/" + file)) {
            // Reached when /kit/data was given instead of /kit: the file is missing under the
            // first but present under the second.
            hint = "; the kit is its parent folder, " + ParentOf(dataDir);
        }
        *why = "the data folder " + dataDir + " is not a data kit: it has no " + file + hint;
        return false;
    }
    return true;
}

// A list that cannot be read leaves the text empty, so no class is found and the message says the
// kit has none.
bool CheckScreenLayouts(const std::string& dataDir, int width, int height, std::string* why) {
    std::ifstream file(dataDir + "/data/xml_ui/filename.xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string list = text.str();
    auto listed = [&list](int screenClass) {
        // The closing backslash keeps a folder from matching a longer name that begins the same
        // way.
        return list.find(std::string("xml_ui\\") + UiAspectFolder(screenClass) + "\\") != std::string::npos;
    };
    // The game always sees landscape: the longer side is the width.
    const int wanted = ScreenClassForSize(std::max(width, height), std::min(width, height));
    if (listed(wanted)) return true;
    // Both tables are indexed by screen class, 0 to 3, and must keep the order ScreenClassForSize
    // uses.
    static constexpr const char* kShapes[] = {"4:3", "3:2", "5:3", "16:9"};
    static constexpr const char* kSizes[] = {"1024x768", "960x640", "800x480", "1334x750"};
    std::string have, instead;
    for (int c = 0; c < 4; ++c) {
        if (!listed(c)) continue;
        have += std::string(have.empty() ? "" : ", ") + kShapes[c];
        if (instead.empty()) instead = kSizes[c];
    }
    *why = "--size " + std::to_string(width) + "x" + std::to_string(height) + ": the data kit has no layouts for " +
           kShapes[wanted] + " screens" +
           (have.empty() ? std::string(" (it has none)") : " (only for " + have + "); use a size such as " + instead);
    return false;
}

bool CheckDocumentsWritable(const std::string& documentsDir, std::string* why) {
    std::string reason;
    if (zvp::FolderTakesNewFiles(documentsDir, &reason)) return true;
    // The folder's own errno text is the reason; the save files could not be written.
    const size_t colon = reason.rfind(": ");
    *why = "the Documents folder " + documentsDir + " cannot be written (" +
           (colon == std::string::npos ? reason : reason.substr(colon + 2)) + "); the game could not save there";
    return false;
}

DocumentsLock::~DocumentsLock() {
    // Closing the descriptor releases the lock; the file stays, so that a run starting
    // meanwhile locks the same file rather than a new one.
    if (fd_ >= 0) ::close(fd_);
}

// A failed call leaves a lock taken earlier in place. flock belongs to the open file, so asking
// again for a folder already held is refused, even within one process.
bool DocumentsLock::Take(const std::string& documentsDir, std::string* why) {
    const std::string path = documentsDir + "/" + kDocumentsLockName;
    // There is no O_TRUNC, as that would wipe the holder's process id before the lock is won.
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and prolonging the
    // lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *why = "cannot make the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        if (error == EWOULDBLOCK) {
            // The holder wrote its process id into the file.
            char text[32] = {0};
            const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
            std::string holder = "another Zipvane";
            if (got > 0) {
                std::string pid(text, static_cast<size_t>(got));
                while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
                // Only digits are quoted; an empty or odd file still gives the message, without a
                // number.
                if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
                    holder += " (process " + pid + ")";
            }
            *why = holder + " is running on the Documents folder " + documentsDir +
                   "; one game at a time saves there (close it, or give another --documents)";
        } else {
            *why = "cannot lock " + path + ": " + std::strerror(error);
        }
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or "99" written over "12345" would leave old digits behind. Failure is
    // ignored because the id serves only the message.
    if (::ftruncate(fd, 0) == 0) { [[maybe_unused]] const ssize_t wrote = ::pwrite(fd, pid.data(), pid.size(), 0); }
    // The old lock is let go only once the new one is held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

} // namespace zv::host
