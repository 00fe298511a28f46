#pragma once
// What a whole-file writer must do when the file it replaces is not a plain file: a symbolic
// link keeps pointing at the file, which takes the new bytes; a FIFO or a device takes the
// bytes in place and stays what it is; a folder refuses the write. Every writer of the
// system's files runs the same cases, through its own entry point.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace zvtest {

namespace special_targets {

inline bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline bool IsKind(const std::string& path, mode_t kind) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

inline void Clear(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

} // namespace special_targets

// `write` writes the writer's file at `path` (whatever it writes) and tells whether it
// succeeded; `path` lies in `folder`, which the cases empty and fill as they need. Returns
// the failed cases, one line each; empty when every case holds.
inline std::string CheckWritesThroughSpecialTargets(const std::string& folder, const std::string& path,
                                                    const std::function<bool()>& write) {
    using namespace special_targets;
    std::string failures;
    auto fail = [&](const char* name, const std::string& what) { failures += std::string(name) + ": " + what + "\n"; };
    const std::string aside = folder + "/aside";

    Clear(folder);
    if (!write()) return "a plain write failed\n";
    const std::string expected = ReadFile(path);
    if (expected.empty()) return "a plain write wrote nothing\n";

    struct LinkCase {
        const char* name;
        std::string linkText; // what the link at the path holds
        std::string real;     // the file it ends in
        bool realExists;
    } links[] = {
        {"an absolute link", aside + "/real", aside + "/real", true},
        {"a chain of relative links", "hop", aside + "/real", true},
        {"a dangling link", aside + "/real", aside + "/real", false},
    };
    for (const LinkCase& c : links) {
        Clear(folder);
        std::filesystem::create_directories(aside);
        if (c.realExists) WriteFile(c.real, "old bytes");
        if (c.linkText == "hop") { ::symlink("aside/real", (folder + "/hop").c_str()); }
        ::symlink(c.linkText.c_str(), path.c_str());
        if (!write()) {
            fail(c.name, "the write failed");
            continue;
        }
        if (!IsLink(path)) fail(c.name, "the link was replaced");
        if (ReadFile(c.real) != expected) fail(c.name, "the linked file did not get the new bytes");
    }

    // A link to the null device: the device takes the bytes and stays a device. (Never the
    // device itself at the path: a broken writer would replace the machine's /dev/null.)
    Clear(folder);
    ::symlink("/dev/null", path.c_str());
    if (!write()) fail("a link to /dev/null", "the write failed");
    if (!IsLink(path)) fail("a link to /dev/null", "the link was replaced");
    if (!IsKind("/dev/null", S_IFCHR)) fail("a link to /dev/null", "/dev/null is no longer a device");

    // A FIFO at the path: a reader gets the bytes. Both ends are opened here before the write
    // (the reading end without waiting for a writer), and this side's writing end is held
    // until the write returns, so neither side blocks for good whatever the writer does.
    Clear(folder);
    if (::mkfifo(path.c_str(), 0600) == 0) {
        const int readEnd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int keep = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (readEnd >= 0) ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
        std::string received;
        std::thread reader([&] {
            if (readEnd < 0) return;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
            ::close(readEnd);
        });
        const bool wrote = write();
        if (keep >= 0) ::close(keep);
        reader.join();
        if (!wrote) fail("a FIFO", "the write failed");
        if (!IsKind(path, S_IFIFO)) fail("a FIFO", "the FIFO was replaced");
        if (received != expected) fail("a FIFO", "the reader got " + std::to_string(received.size()) + " bytes");
    } else {
        fail("a FIFO", "cannot make one");
    }

    // A folder at the path is no file to write.
    Clear(folder);
    std::filesystem::create_directories(path);
    if (write()) fail("a folder", "the write succeeded");
    if (!IsKind(path, S_IFDIR)) fail("a folder", "the folder was replaced");

    Clear(folder);
    return failures;
}

} // namespace zvtest
