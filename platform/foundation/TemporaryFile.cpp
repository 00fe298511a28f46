#include "platform/foundation/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zvp {
namespace {

// Read from the kernel rather than set and reset with umask(), which would race with
// files other threads create meanwhile.
mode_t CurrentUmask() {
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

int MakeUnique(std::string* pattern) { return ::mkostemp(pattern->data(), O_CLOEXEC); }

} // namespace

int CreateTemporaryBeside(const std::string& target, std::string* path, std::string* error) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "." + name + "-XXXXXX";
    const int fd = MakeUnique(&pattern);
    if (fd < 0) {
        if (error) *error = "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
        return -1;
    }
    // mkostemp makes the file private; the file it becomes gets the mode of a new file.
    ::fchmod(fd, 0666 & ~CurrentUmask());
    if (path) *path = pattern;
    return fd;
}

bool FolderTakesNewFiles(const std::string& folder, std::string* error) {
    std::string probe = (folder.empty() ? std::string(".") : folder) + "/.zipvane-probe-XXXXXX";
    const int fd = MakeUnique(&probe);
    if (fd < 0) {
        if (error) *error = "cannot write in the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string ResolveFinalLink(const std::string& path) {
    std::string current = path;
    // As many hops as the kernel itself follows before it calls a chain a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size() - 1);
        if (n <= 0) return current;
        const std::string to(text.data(), static_cast<size_t>(n));
        const size_t slash = current.rfind('/');
        if (to[0] == '/' || slash == std::string::npos) {
            current = to;
        } else {
            current = current.substr(0, slash + 1) + to;
        }
    }
    return current;
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

} // namespace

int FileReplacement::Open(const std::string& target, std::string* error) {
    Discard();
    if (target.empty()) {
        if (error) *error = "empty file name";
        return -1;
    }
    finalPath_ = ResolveFinalLink(target);
    struct stat st;
    const bool exists = ::stat(finalPath_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO takes the bytes itself; a folder refuses them here.
        fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) {
            lastErrno_ = errno;
            if (error) *error = Reason("cannot write " + finalPath_, lastErrno_);
            return -1;
        }
        inPlace_ = true;
        return fd_;
    }
    inPlace_ = false;
    fd_ = CreateTemporaryBeside(finalPath_, &tempPath_, error);
    if (fd_ < 0) {
        lastErrno_ = errno;
        return -1;
    }
    if (exists) ::fchmod(fd_, st.st_mode & 07777);
    return fd_;
}

bool FileReplacement::WriteAll(const void* bytes, size_t size, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "no file open";
        return false;
    }
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t wrote = ::write(fd_, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            lastErrno_ = wrote < 0 ? errno : ENOSPC;
            if (error) *error = Reason("cannot write " + finalPath_, lastErrno_);
            return false;
        }
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

bool FileReplacement::Commit(long long expectedSize, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "no file open";
        return false;
    }
    if (inPlace_) {
        const bool ok = ::close(fd_) == 0;
        const int err = errno;
        fd_ = -1;
        if (!ok) {
            lastErrno_ = err;
            if (error) *error = Reason("cannot write " + finalPath_, err);
        }
        return ok;
    }
    bool ok = true;
    int err = 0;
    if (::fsync(fd_) != 0) {
        ok = false;
        err = errno;
    }
    struct stat st;
    if (ok && expectedSize >= 0 && (::fstat(fd_, &st) != 0 || st.st_size != static_cast<off_t>(expectedSize))) {
        ok = false;
        err = ENOSPC;
    }
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    if (ok && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        lastErrno_ = err;
        if (error) *error = Reason("cannot write " + finalPath_, err);
        return false;
    }
    tempPath_.clear();
    // The rename itself is only kept once the folder is on disk.
    const int dir = ::open(FolderOf(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileReplacement::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    inPlace_ = false;
}

bool WriteFileReplacing(const std::string& target, const void* bytes, size_t size, std::string* error) {
    FileReplacement file;
    if (file.Open(target, error) < 0) return false;
    if (!file.WriteAll(bytes, size, error)) return false;
    return file.Commit(static_cast<long long>(size), error);
}

} // namespace zvp
