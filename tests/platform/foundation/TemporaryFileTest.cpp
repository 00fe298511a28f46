#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/foundation/TemporaryFile.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/TempDir.h"

namespace {

TEST(FileReplacementTest, LinksFifosDevicesAndFoldersAtTheTarget) {
    zvtest::TempDir dir;
    const std::string path = dir / "save.bin";
    const std::string bytes(100000, 'z'); // more than a pipe holds: the FIFO's reader must drain it
    auto writeAt = [&](const std::string& at) {
        return zvp::WriteFileReplacing(at, bytes.data(), bytes.size(), nullptr);
    };
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(
                  dir.Path(), path, [&] { return writeAt(path); }, writeAt),
              "");
}

// Which targets are replaced whole and which are written in place: the replace only where
// it keeps what a plain truncating write keeps.
TEST(FileReplacementTest, OnlyAPlainFileOfOurOwnIsReplaced) {
    zvtest::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool inPlace;
    } cases[] = {
        {"no file yet", [](const std::string&) {}, false},
        {"a plain file", [](const std::string& p) { zvtest::WriteFile(p, "old"); }, false},
        {"a hard-linked file",
         [&](const std::string& p) {
             zvtest::WriteFile(p, "old");
             ::link(p.c_str(), (dir / "second").c_str());
         },
         true},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "t");
        std::filesystem::remove(dir / "second");
        std::filesystem::create_directories(dir / "t");
        const std::string path = dir / "t/file";
        c.make(path);
        // A FIFO needs a reader for the open to succeed without waiting.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        zvp::FileReplacement file;
        std::string error;
        ASSERT_GE(file.Open(path, &error), 0) << c.name << ": " << error;
        EXPECT_EQ(file.InPlace(), c.inPlace) << c.name;
        file.Discard();
        if (reader >= 0) ::close(reader);
    }
}

TEST(FileReplacementTest, TheTemporaryNameIsShortAndFixedWhateverTheTarget) {
    zvtest::TempDir dir;
    std::string path;
    const int fd = zvp::CreateTemporaryBeside(dir / std::string(255, 'x'), &path, nullptr);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.rfind(".zv-", 0), 0u) << name;
    EXPECT_EQ(name.size(), 10u) << name;
    ::unlink(path.c_str());
}

TEST(FileReplacementTest, AReplacedFileKeepsItsModeAndNoTemporaryFileIsLeft) {
    zvtest::TempDir dir;
    const std::string path = dir.Write("kept", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(zvp::WriteFileReplacing(path, "new", 3, nullptr));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(zvtest::ReadFile(path), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// A file-size limit below the new bytes makes the device run out of room half way: the old
// file stays, with the reason, and nothing is left beside it.
TEST(FileReplacementTest, AShortWriteKeepsTheOldFile) {
    zvtest::TempDir dir;
    const std::string path = dir.Write("kept", "old bytes");
    const std::string bytes(64 * 1024, 'n');
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        std::string error;
        zvp::FileReplacement file;
        if (file.Open(path, &error) < 0) ::_exit(2);
        const bool wrote = file.WriteAll(bytes.data(), bytes.size(), &error);
        file.Discard(); // _exit runs no destructor
        ::_exit(!wrote && file.LastErrno() == EFBIG && error.find("cannot write") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(zvtest::ReadFile(path), "old bytes");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(FileReplacementTest, ResolveFinalLinkFollowsOnlyTheLastName) {
    zvtest::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    ::symlink("real", (dir / "folder").c_str());
    ::symlink("../target", (dir / "real/link").c_str());
    ::symlink("loop", (dir / "loop").c_str());
    EXPECT_EQ(zvp::ResolveFinalLink(dir / "folder/link"), dir / "folder/../target");
    EXPECT_EQ(zvp::ResolveFinalLink(dir / "plain"), dir / "plain");
    // A loop ends after as many hops as the kernel allows; the write then fails to open.
    EXPECT_EQ(zvp::ResolveFinalLink(dir / "loop"), dir / "loop");
}

} // namespace
