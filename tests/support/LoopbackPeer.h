#pragma once
// Network peers for tests: small Python servers started on a free loopback port, read back
// through their standard output, and stopped when the test is done (they also stop by
// themselves when their standard input closes, so a crashed test leaves nothing behind).
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

class LoopbackPeer {
public:
    LoopbackPeer() = default;
    ~LoopbackPeer();

    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Runs Debian's /usr/bin/python3 with a script of tests/support/peers and its arguments,
    // and waits (at most the given time: generous, since a loaded machine starts Python slowly)
    // for its first line, "PORT <n>".
    bool start(const std::string& script, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void stop();

    int port() const { return _port; }

    // Every line the peer printed after its port line.
    std::vector<std::string> lines();
    // Waits until some line satisfies the predicate; false when the time runs out (generous:
    // a line that is due comes at once on a quiet machine, and a loaded one must not fail it).
    bool waitForLine(const std::function<bool(const std::string&)>& predicate,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The number of lines that start with the prefix.
    size_t countLines(const std::string& prefix);

private:
    void readLoop();

    pid_t _pid = -1;
    int _stdinFd = -1;
    int _stdoutFd = -1;
    int _port = 0;
    std::thread _reader;
    std::mutex _mutex;
    std::condition_variable _cv;
    std::vector<std::string> _lines;
    bool _eof = false;
};

// The path of a peer script.
std::string peerScript(const std::string& name);

// The peer that the tests of a suite share: made and started by the suite's set-up (false
// when it does not start), stopped and dropped by its tear-down.
bool startSuitePeer(LoopbackPeer*& peer, const std::string& script, const std::vector<std::string>& args = {});
void stopSuitePeer(LoopbackPeer*& peer);

// A port with nothing listening on 127.0.0.1 (bound, read and closed again).
int unusedLoopbackPort();

// A fresh folder under the system's temporary folder, removed with removeTree.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& dir);

// A self-signed certificate and its key, made with the openssl command. san is an
// subjectAltName value such as "IP:127.0.0.1" or "DNS:other.invalid".
bool makeSelfSignedCertificate(const std::string& dir, const std::string& name, const std::string& commonName,
                               const std::string& san, std::string* certPath, std::string* keyPath);

// Connects a TCP client to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);
// Reads from a socket until the text ends with the suffix, or the time runs out; returns
// what was read.
std::string readUntil(int fd, const std::string& suffix, std::chrono::milliseconds timeout = std::chrono::seconds(3));

} // namespace zvtest
