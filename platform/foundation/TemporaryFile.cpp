#include "platform/foundation/TemporaryFile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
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

constexpr const char* kTemporaryName = ".zv-XXXXXX";

} // namespace

int CreateTemporaryBeside(const std::string& target, std::string* path, std::string* error) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string pattern = folder + kTemporaryName;
    const int fd = MakeUnique(&pattern);
    if (fd < 0) {
        const int err = errno;
        if (error) *error = "cannot create a temporary file beside " + target + ": " + std::strerror(err);
        errno = err;
        return -1;
    }
    // mkostemp makes the file private; the file it becomes gets the mode of a new file.
    ::fchmod(fd, 0666 & ~CurrentUmask());
    if (path) *path = pattern;
    return fd;
}

int OpenRegularForReading(const std::string& path, std::string* error) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (error) *error = "cannot open " + path + ": " + std::strerror(err);
        errno = err;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "cannot open " + path + ": not a regular file";
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularStreamForReading(const std::string& path) {
    const int fd = OpenRegularForReading(path, nullptr);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

bool IsFullDeviceErrno(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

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

bool FileReplacement::Fail(int err, std::string* error) {
    lastErrno_ = err;
    if (error) *error = Reason("cannot write " + finalPath_, err);
    return false;
}

int FileReplacement::OpenInPlace(int extraFlags, std::string* error) {
    // O_NONBLOCK: a FIFO with no reader fails at once (ENXIO) instead of waiting for one.
    // O_NOFOLLOW: the path was resolved; a link put there meanwhile is not followed.
    fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | extraFlags, 0666);
    if (fd_ < 0) {
        Fail(errno, error);
        return -1;
    }
    struct stat st;
    special_ = ::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
    if (!special_) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    inPlace_ = true;
    return fd_;
}

int FileReplacement::Open(const std::string& target, std::string* error) {
    Discard();
    lastErrno_ = 0;
    special_ = false;
    if (target.empty()) {
        lastErrno_ = ENOENT;
        if (error) *error = "empty file name";
        return -1;
    }
    finalPath_ = ResolveFinalLink(target);
    struct stat st;
    if (::lstat(finalPath_.c_str(), &st) != 0) {
        if (errno != ENOENT) return Fail(errno, error), -1;
        // No file yet: a new one is put in place whole.
        fd_ = CreateTemporaryBeside(finalPath_, &tempPath_, error);
        if (fd_ >= 0) return fd_;
        lastErrno_ = errno;
        tempPath_.clear();
        if (lastErrno_ == ENAMETOOLONG) return OpenInPlace(O_CREAT, error);
        return -1;
    }
    // Still a link after every hop the kernel would take: a loop, which no write ends.
    if (S_ISLNK(st.st_mode)) return Fail(ELOOP, error), -1;
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR, error), -1;
    // A device or a FIFO takes the bytes itself: replacing it would make it a plain file.
    if (!S_ISREG(st.st_mode)) return OpenInPlace(0, error);
    // A file the writer may not write is not written by other means either.
    if (::faccessat(AT_FDCWD, finalPath_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno, error), -1;
    // A second name would keep the old bytes; another user's file would become ours.
    if (st.st_nlink != 1 || st.st_uid != ::geteuid()) return OpenInPlace(0, error);
    fd_ = CreateTemporaryBeside(finalPath_, &tempPath_, error);
    if (fd_ < 0) {
        lastErrno_ = errno;
        tempPath_.clear();
        // A folder that takes no new file still lets its writable files be written; a full
        // device is told as such, and the old bytes stay.
        if (lastErrno_ == EACCES || lastErrno_ == EPERM || lastErrno_ == ENAMETOOLONG) return OpenInPlace(0, error);
        return -1;
    }
    struct stat made;
    if (::fstat(fd_, &made) == 0 && made.st_gid != st.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // The file's group is one the writer cannot give: written in place, it keeps it.
        Discard();
        return OpenInPlace(0, error);
    }
    ::fchmod(fd_, st.st_mode & 07777);
    return fd_;
}

namespace {

// How long a FIFO's reader may take no bytes before the write gives up on it.
constexpr int kSpecialStallMs = 2000;

// One write(2) to a FIFO or a device, whose reader may go away half way: the SIGPIPE that
// would end the program is held and dropped, and the write fails with EPIPE instead.
ssize_t WriteSpecial(int fd, const void* bytes, size_t size) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const ssize_t wrote = ::write(fd, bytes, size);
    const int err = errno;
    if (wrote < 0 && err == EPIPE && !wasPending) {
        const struct timespec none = {0, 0};
        ::sigtimedwait(&pipe, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return wrote;
}

} // namespace

bool FileReplacement::WriteAll(const void* bytes, size_t size, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "no file open";
        return false;
    }
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t wrote = special_ ? WriteSpecial(fd_, at, size) : ::write(fd_, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN && special_) {
            struct pollfd p = {fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kSpecialStallMs);
            if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
            if (ready == 0) errno = EAGAIN;
            return Fail(errno, error);
        }
        if (wrote <= 0) return Fail(wrote < 0 ? errno : ENOSPC, error);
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
    bool ok = true;
    int err = 0;
    // A FIFO or a device has nothing to flush and no size to check.
    if (!special_ && ::fsync(fd_) != 0) {
        ok = false;
        err = errno;
    }
    struct stat st;
    if (ok && !special_ && expectedSize >= 0 &&
        (::fstat(fd_, &st) != 0 || st.st_size != static_cast<off_t>(expectedSize))) {
        ok = false;
        err = ENOSPC;
    }
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    if (inPlace_) {
        inPlace_ = false;
        special_ = false;
        return ok || Fail(err, error);
    }
    if (ok && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return Fail(err, error);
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
    special_ = false;
}

bool WriteFileReplacing(const std::string& target, const void* bytes, size_t size, std::string* error) {
    FileReplacement file;
    if (file.Open(target, error) < 0) return false;
    if (!file.WriteAll(bytes, size, error)) return false;
    return file.Commit(static_cast<long long>(size), error);
}

} // namespace zvp
