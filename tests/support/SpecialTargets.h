#pragma once
// What a whole-file writer must do when the file it replaces is not a plain file of its own:
// a symbolic link keeps pointing at the file, which takes the new bytes; a FIFO or a device
// takes the bytes in place and stays what it is, and a FIFO with no reader fails at once; a
// hard-linked file stays one file under both names; another user's file keeps its owner; a
// writable file in a folder that takes no new file is still written; a file the writer may
// not write, a loop of links and a folder refuse the write and stay. Every writer of the
// system's files runs the same cases, through its own entry point. Nothing outside the
// given folder is touched: the device is one made inside it, where that is allowed.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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

inline std::string LinkText(const std::string& path) {
    char text[4096];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

// Runs `f` in a child process, as a user without root's rights when the test runs as root
// (the child keeps its user id but drops every capability, so the permission bits bind it
// as they bind any owner, and the folders above stay reachable). A writer that hangs is
// ended by an alarm. Returns the child's exit status, or 200 + the signal that ended it.
inline int InChild(bool withoutRootRights, const std::function<int()>& f) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        if (withoutRootRights && ::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            if (::syscall(SYS_capset, &header, data) != 0) ::_exit(77);
        }
        ::_exit(f());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFSIGNALED(status)) return 200 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes through `write` while a reader drains the FIFO at `fifo`; the bytes it got.
inline std::string WriteWithAReader(const std::string& fifo, const std::function<bool()>& write, bool* wrote) {
    // Both ends are opened here before the write (the reading end without waiting for a
    // writer), and this side's writing end is held until the write returns, so neither side
    // blocks for good whatever the writer does.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int keep = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (readEnd >= 0) ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
    std::string received;
    std::thread reader([&] {
        if (readEnd < 0) return;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
        ::close(readEnd);
    });
    *wrote = write();
    if (keep >= 0) ::close(keep);
    reader.join();
    return received;
}

} // namespace special_targets

// `write` writes the writer's file at `path` (whatever it writes) and tells whether it
// succeeded; `path` lies in `folder`, which the cases empty and fill as they need. Where the
// writer takes any name, `writeAt` writes the same at another path of the folder (a name
// of 250 bytes). A writer whose rule is to replace a folder at its path says so. Returns the failed cases, one line each; empty when every case holds.
inline std::string CheckWritesThroughSpecialTargets(const std::string& folder, const std::string& path,
                                                    const std::function<bool()>& write,
                                                    const std::function<bool(const std::string&)>& writeAt = nullptr,
                                                    bool replacesAFolder = false) {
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

    // A hard link: both names keep naming one file, which holds the new bytes.
    Clear(folder);
    std::filesystem::create_directories(aside);
    WriteFile(aside + "/other", "old bytes");
    if (::link((aside + "/other").c_str(), path.c_str()) == 0) {
        if (!write()) fail("a hard link", "the write failed");
        if (ReadFile(aside + "/other") != expected) fail("a hard link", "the other name kept the old bytes");
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || st.st_nlink != 2) fail("a hard link", "the file was split");
    } else {
        fail("a hard link", "cannot make one");
    }

    // A FIFO with a reader, at the path and behind a link: the reader gets the bytes.
    for (const bool behindALink : {false, true}) {
        const char* name = behindALink ? "a link to a FIFO" : "a FIFO";
        Clear(folder);
        std::filesystem::create_directories(aside);
        const std::string fifo = behindALink ? aside + "/fifo" : path;
        if (behindALink) ::symlink(fifo.c_str(), path.c_str());
        if (::mkfifo(fifo.c_str(), 0600) != 0) {
            fail(name, "cannot make one");
            continue;
        }
        bool wrote = false;
        const std::string received = WriteWithAReader(fifo, write, &wrote);
        if (!wrote) fail(name, "the write failed");
        if (!IsKind(fifo, S_IFIFO)) fail(name, "the FIFO was replaced");
        if (behindALink && !IsLink(path)) fail(name, "the link was replaced");
        if (received != expected) fail(name, "the reader got " + std::to_string(received.size()) + " bytes");
    }

    // A FIFO with no reader: the write fails at once (a hang is ended by the child's alarm)
    // and the FIFO stays.
    Clear(folder);
    if (::mkfifo(path.c_str(), 0600) == 0) {
        const int status = InChild(false, [&] { return write() ? 1 : 0; });
        if (status == 200 + SIGALRM)
            fail("a FIFO with no reader", "the write hung");
        else if (status != 0)
            fail("a FIFO with no reader", "the write did not fail");
        if (!IsKind(path, S_IFIFO)) fail("a FIFO with no reader", "the FIFO was replaced");
    } else {
        fail("a FIFO with no reader", "cannot make one");
    }

    // A null device made inside the folder, behind a link: it takes the bytes and stays a
    // device. (Never the machine's own device: a broken writer would replace it. Where no
    // device can be made or opened here, the case is left out.)
    Clear(folder);
    std::filesystem::create_directories(aside);
    const std::string device = aside + "/null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const int probe = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            ::symlink(device.c_str(), path.c_str());
            if (!write()) fail("a link to a device", "the write failed");
            if (!IsLink(path)) fail("a link to a device", "the link was replaced");
            if (!IsKind(device, S_IFCHR)) fail("a link to a device", "the device is no longer a device");
        }
    }

    // A loop of links: the write fails, and the link stays as it was.
    Clear(folder);
    ::symlink(path.c_str(), path.c_str());
    if (write()) fail("a looping link", "the write succeeded");
    if (!IsLink(path) || LinkText(path) != path) fail("a looping link", "the link was replaced");

    // A folder at the path is no file to write (unless the writer's own rule is to put the
    // file in its place, as a download does).
    Clear(folder);
    std::filesystem::create_directories(path);
    if (replacesAFolder) {
        if (!write() || ReadFile(path) != expected) fail("a folder", "the file did not take its place");
    } else {
        if (write()) fail("a folder", "the write succeeded");
        if (!IsKind(path, S_IFDIR)) fail("a folder", "the folder was replaced");
    }

    // Another user's file written by root: it keeps its owner and takes the new bytes.
    if (::geteuid() == 0) {
        Clear(folder);
        WriteFile(path, "old bytes");
        ::chmod(path.c_str(), 0666);
        if (::chown(path.c_str(), 65534, 65534) == 0) {
            if (!write()) fail("another user's file", "the write failed");
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || st.st_uid != 65534 || st.st_gid != 65534)
                fail("another user's file", "its owner changed");
            if (ReadFile(path) != expected) fail("another user's file", "the file did not get the new bytes");
        } else {
            fail("another user's file", "cannot give it away");
        }
    }

    // Without root's rights: a writable file in a folder that takes no new file is written;
    // a file the writer may not write is not, and keeps its bytes.
    struct RightsCase {
        const char* name;
        mode_t folderMode, fileMode;
        bool written;
    } rights[] = {
        {"a writable file in a folder that takes no file", 0555, 0644, true},
        {"a read-only file", 0755, 0444, false},
    };
    for (const RightsCase& c : rights) {
        Clear(folder);
        WriteFile(path, "old bytes");
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        const int status = InChild(true, [&] { return write() ? 1 : 0; });
        ::chmod(folder.c_str(), 0755);
        if (status == 77)
            fail(c.name, "cannot give up root's rights");
        else if (status != (c.written ? 1 : 0))
            fail(c.name, c.written ? "the write failed" : "the write succeeded");
        if (ReadFile(path) != (c.written ? expected : std::string("old bytes")))
            fail(c.name, c.written ? "the file did not get the new bytes" : "the file lost its bytes");
        if (!IsKind(path, S_IFREG)) fail(c.name, "the file was replaced");
    }

    // A name of 250 bytes, the most a file system takes being 255.
    if (writeAt) {
        Clear(folder);
        const std::string longPath = folder + "/" + std::string(250, 'n');
        if (!writeAt(longPath))
            fail("a 250-byte name", "the write failed");
        else if (ReadFile(longPath).empty())
            fail("a 250-byte name", "nothing was written");
    }

    Clear(folder);
    return failures;
}

} // namespace zvtest
