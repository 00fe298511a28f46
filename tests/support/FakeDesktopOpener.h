#pragma once
// A desktop opener of the test's own: an "xdg-open" first on the PATH that logs how many
// arguments it got and the first one, a line per call, so a test sees exactly what the
// program hands the desktop. The PATH is put back when the opener goes.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace zvtest {

class FakeDesktopOpener {
public:
    explicit FakeDesktopOpener(const std::string& dir) : dir_(dir), log_(dir + "/calls.log") {
        std::filesystem::create_directories(dir_);
        {
            std::ofstream script(dir_ + "/xdg-open");
            script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log_ << "'\n";
        }
        std::filesystem::permissions(dir_ + "/xdg-open", std::filesystem::perms::owner_all);
        const char* oldPath = std::getenv("PATH");
        savedPath_ = oldPath ? oldPath : "";
        ::setenv("PATH", (dir_ + ":/usr/bin:/bin").c_str(), 1);
    }
    ~FakeDesktopOpener() { ::setenv("PATH", savedPath_.c_str(), 1); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // The calls logged once the first one has arrived: the opener runs as a process of its
    // own, so this waits for it on the wall clock (ten seconds at most), not the game's.
    std::string WaitForCalls() const {
        std::string calls;
        for (int i = 0; i < 2000 && calls.find('\n') == std::string::npos; ++i) {
            std::ifstream in(log_);
            calls.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (calls.find('\n') == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return calls;
    }

private:
    std::string dir_;
    std::string log_;
    std::string savedPath_;
};

} // namespace zvtest
