#include "platform/foundation/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

} // namespace zvp
