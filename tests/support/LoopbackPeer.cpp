/*
 * Runs a Python script as a child process and follows its output over a pipe: the first line names
 * its port, and a reader thread collects the later ones for tests to wait on or count. _mutex
 * guards _lines and _eof, and _cv is signalled for each new line and at the end of output. The
 * thread starts only after the port line has been read, and stop ends the child before joining it.
 * The free functions give such tests loopback sockets, temporary directories and certificates.
 */
#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace zvtest {

LoopbackPeer::~LoopbackPeer() { stop(); }

bool LoopbackPeer::start(const std::string& script, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout) {
    int in[2];
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child. If it inherited in[1], it would
    // hold its own input open and closing ours would never show it an end of file.
    if (::pipe2(in, O_CLOEXEC) != 0) { return false; }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on 0 and 1 do not carry the close-on-exec flag, so these two do survive into
    // the script.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    // -u turns off output buffering, so the port line arrives at once; -B keeps Python from
    // writing bytecode files beside the scripts.
    std::vector<std::string> argvStrings = {"/usr/bin/python3", "-u", "-B", peerScript(script)};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) { argv.push_back(a.data()); }
    argv.push_back(nullptr);

    const int rc = ::posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent next drops the child's two ends. While it held out[1], reading out[0] would never
    // reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        // The pid is unspecified after a failed spawn; -1 makes stop skip the kill and the wait.
        _pid = -1;
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    _stdinFd = in[1];
    _stdoutFd = out[0];

    // The port line is read here; the rest by the reader thread.
    std::string first;
    // One deadline covers the whole line, however many reads it takes, and the steady clock
    // ignores changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (first.empty() || first.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stop();
            return false;
        }
        pollfd pfd{_stdoutFd, POLLIN, 0};
        // A timeout and an interrupted poll both go back to the deadline check, which decides
        // whether to give up.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) { continue; }
        char c;
        // One byte at a time, so nothing after the newline is taken; those bytes are the reader
        // thread's.
        if (::read(_stdoutFd, &c, 1) != 1) {
            stop();
            return false;
        }
        first.push_back(c);
    }
    if (first.rfind("PORT ", 0) != 0) {
        stop();
        return false;
    }
    // "PORT 8080" gives 8080, as the number starts at offset 5. Text that is no number gives 0,
    // which the return below reports as failure.
    _port = std::atoi(first.c_str() + 5);
    _reader = std::thread(&LoopbackPeer::readLoop, this);
    return _port > 0;
}

// Runs on the reader thread. The partial line is local and needs no lock; it is joined across
// reads, and only lines ended by a newline are stored.
void LoopbackPeer::readLoop() {
    std::string line;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(_stdoutFd, buf, sizeof(buf));
        if (n <= 0) { break; }
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                std::lock_guard<std::mutex> lock(_mutex);
                _lines.push_back(line);
                line.clear();
                _cv.notify_all();
            } else {
                line.push_back(buf[i]);
            }
        }
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // Wakes waiters at the end of output, so they need not sit out their timeout for lines that
    // cannot come.
    _eof = true;
    _cv.notify_all();
}

// Can be called repeatedly, and after a start that failed, because each step checks its handle and
// resets it.
void LoopbackPeer::stop() {
    if (_stdinFd >= 0) {
        ::close(_stdinFd);
        _stdinFd = -1;
    }
    // The test matters: kill with a pid of -1 would signal every process it is allowed to.
    if (_pid > 0) {
        // Closing its input ends it; the signal only hurries a peer busy in a handler.
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }
    // With the child gone its end of the pipe closes, the blocked read returns and the thread can
    // finish. The descriptor is closed only after the join, so the thread never reads from a
    // number that has been reused.
    if (_reader.joinable()) { _reader.join(); }
    if (_stdoutFd >= 0) {
        ::close(_stdoutFd);
        _stdoutFd = -1;
    }
}

// Returns a copy, which the caller can walk while the reader goes on adding lines.
std::vector<std::string> LoopbackPeer::lines() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

// Lines that arrived before the call count too. The predicate runs with _mutex held, so it must
// not call lines() or countLines() on the same peer: that would deadlock.
bool LoopbackPeer::waitForLine(const std::function<bool(const std::string&)>& predicate,
                               std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _cv.wait_for(lock, timeout, [&] {
        for (const auto& l : _lines) {
            if (predicate(l)) { return true; }
        }
        // End of output also ends the wait, so the search is repeated, still under the lock, to
        // tell a match from a peer that just finished.
        return _eof;
    }) && [&] {
        for (const auto& l : _lines) {
            if (predicate(l)) { return true; }
        }
        return false;
    }();
}

size_t LoopbackPeer::countLines(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(_mutex);
    size_t n = 0;
    for (const auto& l : _lines) {
        // Matches only at the start of a line; an empty prefix counts every line.
        if (l.rfind(prefix, 0) == 0) { ++n; }
    }
    return n;
}

// The caller owns the new peer even when this returns false, so stopSuitePeer is due in both
// cases.
bool startSuitePeer(LoopbackPeer*& peer, const std::string& script, const std::vector<std::string>& args) {
    peer = new LoopbackPeer();
    return peer->start(script, args);
}

void stopSuitePeer(LoopbackPeer*& peer) {
    // The destructor stops the child; a null peer is fine.
    delete peer;
    peer = nullptr;
}

std::string peerScript(const std::string& name) {
    // Without the variable the path is relative, so the tests must then run from the source root.
    const char* source = std::getenv("ZV_SOURCE_DIR");
    std::string root = source != nullptr ? source : ".";
    return root + "/tests/support/peers/" + name;
}

int unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) { return -1; }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, and getsockname tells which. The socket is closed
    // before returning, so the port is not reserved for the caller.
    addr.sin_port = 0;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        socklen_t len = sizeof(addr);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) { port = ntohs(addr.sin_port); }
    }
    ::close(fd);
    return port;
}

std::string makeTempDir(const std::string& prefix) {
    // mkdtemp rewrites the six X characters in place, so they must end the name, and templ then
    // holds the real path. Failure gives an empty string.
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) { return std::string(); }
    return templ;
}

void removeTree(const std::string& dir) {
    // The error_code overload reports problems instead of throwing, and the result is dropped:
    // cleanup must not fail a test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Both paths are filled in even when openssl fails. san uses openssl's own syntax, such as
// "DNS:localhost".
bool makeSelfSignedCertificate(const std::string& dir, const std::string& name, const std::string& commonName,
                               const std::string& san, std::string* certPath, std::string* keyPath) {
    *certPath = dir + "/" + name + ".crt";
    *keyPath = dir + "/" + name + ".key";
    const std::string subject = "/CN=" + commonName;
    const std::string ext = "subjectAltName=" + san;
    // -nodes leaves the key unencrypted, so openssl does not stop to ask for a passphrase.
    std::vector<std::string> argvStrings = {"/usr/bin/openssl",
                                            "req",
                                            "-x509",
                                            "-newkey",
                                            "ec",
                                            "-pkeyopt",
                                            "ec_paramgen_curve:prime256v1",
                                            "-nodes",
                                            "-keyout",
                                            *keyPath,
                                            "-out",
                                            *certPath,
                                            "-days",
                                            "2",
                                            "-subj",
                                            subject,
                                            "-addext",
                                            ext};
    std::vector<char*> argv;
    for (auto& a : argvStrings) { argv.push_back(a.data()); }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) { return false; }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with status 0 counts; death by a signal is a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns a connected blocking socket that the caller must close, or -1.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) { return -1; }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The suffix is looked for only at the very end of what has arrived. A timeout, a closed
// connection or an error returns the text so far, so the caller must check it; an empty suffix
// returns at once without reading.
std::string readUntil(int fd, const std::string& suffix, std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) { break; }
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) { continue; }
        char buf[1024];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) { break; }
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

} // namespace zvtest
