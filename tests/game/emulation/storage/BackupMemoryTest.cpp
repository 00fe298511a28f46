#include "game/emulation/storage/BackupMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/emulation/memory/ConsoleBytes.h"
#include "tests/game/emulation/storage/StorageTestFolders.h"
#include "tests/support/SpecialTargets.h"

namespace {

using zv::emu::LoadLE16;
using zv::emu::LoadLE32;
using zvtest::Pattern;
using zvtest::Quietly;

constexpr const char* kSaveName = "ZIPVANE_SYS"; // stored as "zipvane_sys"
constexpr int kSaveBlocks = 23;
constexpr size_t kSaveBytes = 11776;

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BackupMemoryTest : public ::testing::Test {
protected:
    zvtest::TempFolders folders_;
};

TEST_F(BackupMemoryTest, BlockCounts) {
    struct Case {
        int length;
        int blocks;
    } cases[] = {{9656, 23},
                 {0, 4},
                 {8063, 19},
                 {8064, 20},
                 {1000, 6},
                 {-2176, 0},
                 // Lengths at the ends of int: no overflow on the way to the quotient.
                 {INT32_MAX, 4194308},
                 {INT32_MIN, -4194299}};
    for (const Case& c : cases) EXPECT_EQ(tlBackupCalcBlocks(0, 0, c.length), c.blocks) << c.length;
}

TEST_F(BackupMemoryTest, MissingFileAnswersNoFile) {
    std::string log = Quietly([] {
        EXPECT_EQ(tlBackupFileExists(0, kSaveName), TL_BACKUP_ERR_NO_FILE);
        EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveName), TL_BACKUP_ERR_NO_FILE);
        TlBackupFileInfo info;
        std::memset(&info, 0xAB, sizeof(info));
        EXPECT_EQ(tlBackupGetFileInfo(0, kSaveName, &info), TL_BACKUP_ERR_NO_FILE);
        EXPECT_EQ(info.bytes[0], 0xAB);
        std::vector<uint8_t> buffer(512, 0xCC);
        EXPECT_EQ(tlBackupLoad(0, kSaveName, buffer.data(), 1), TL_BACKUP_ERR_NO_FILE);
        EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0xCC));
    });
    EXPECT_NE(log.find("zipvane_sys not exists."), std::string::npos) << log;
}

TEST_F(BackupMemoryTest, SaveCreatesTheFileAndReplacesItWhole) {
    const auto first = Pattern(kSaveBytes, 1);
    EXPECT_EQ(Quietly([&] { EXPECT_EQ(tlBackupSave(0, kSaveName, first.data(), kSaveBlocks), TL_BACKUP_OK); }), "");
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), first);

    // A shorter save leaves no tail of the longer one behind, and no temporary file.
    const auto second = Pattern(2 * 512, 2);
    EXPECT_EQ(tlBackupSave(0, kSaveName, second.data(), 2), TL_BACKUP_OK);
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), second);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folders_.Documents())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"zipvane_sys"});
}

// A player who keeps the save behind a link (on another disk, say) keeps it there; a FIFO or
// device at its name takes the bytes and stays what it is.
TEST_F(BackupMemoryTest, ASaveBehindALinkOrInAFifoStaysWhereItIs) {
    const auto data = Pattern(kSaveBytes, 3);
    std::string failures;
    Quietly([&] {
        failures = zvtest::CheckWritesThroughSpecialTargets(
            folders_.Documents(), folders_.Documents("zipvane_sys"),
            [&] { return tlBackupSave(0, kSaveName, data.data(), kSaveBlocks) == TL_BACKUP_OK; });
    });
    EXPECT_EQ(failures, "");
}

// Something at the save's name that is no regular file is there but unusable: the check
// finds it, the block count and the load refuse it (so the game reads it as a damaged
// save), a save into a FIFO without a reader fails with the device-error code, and nothing
// waits for a FIFO's peer or changes the node. A hang is ended by the child's alarm (200 +
// 14).
TEST_F(BackupMemoryTest, ANodeThatIsNoFileIsThereButUnusableAndNothingWaits) {
    const std::string save = folders_.Documents("zipvane_sys");
    struct Case {
        const char* name;
        std::function<void()> make;
        mode_t kind;
    } cases[] = {
        {"a FIFO", [&] { ::mkfifo(save.c_str(), 0600); }, S_IFIFO},
        {"a folder", [&] { std::filesystem::create_directories(save); }, S_IFDIR},
        {"a looping link", [&] { ::symlink("zipvane_sys", save.c_str()); }, S_IFLNK},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(save);
        c.make();
        const int status = zvtest::special_targets::InChild(false, [] {
            int failures = 0;
            Quietly([&] {
                std::vector<uint8_t> buffer(kSaveBytes, 0);
                TlBackupFileInfo info;
                if (tlBackupFileExists(0, kSaveName) != TL_BACKUP_OK) failures |= 1;
                if (tlBackupGetFileBlocks(0, kSaveName) != TL_BACKUP_ERR_NO_FILE) failures |= 2;
                if (tlBackupGetFileInfo(0, kSaveName, &info) != TL_BACKUP_ERR_NO_FILE) failures |= 2;
                if (tlBackupLoad(0, kSaveName, buffer.data(), kSaveBlocks) != TL_BACKUP_ERR_NO_FILE) failures |= 4;
                if (tlBackupSave(0, kSaveName, buffer.data(), kSaveBlocks) != TL_BACKUP_ERR_DEVICE) failures |= 8;
            });
            return failures;
        });
        EXPECT_EQ(status, 0) << c.name << ": 1 check, 2 blocks or information, 4 load, 8 save, 214 a hang";
        EXPECT_TRUE(zvtest::special_targets::IsKind(save, c.kind)) << c.name;
    }
}

TEST_F(BackupMemoryTest, InformationOfAnElevenThousandByteFile) {
    const auto data = Pattern(kSaveBytes, 3);
    ASSERT_EQ(tlBackupSave(0, kSaveName, data.data(), kSaveBlocks), TL_BACKUP_OK);
    EXPECT_EQ(tlBackupFileExists(0, kSaveName), TL_BACKUP_OK);
    EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveName), 23);

    TlBackupFileInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(tlBackupGetFileInfo(7, kSaveName, &info), TL_BACKUP_OK);
    const uint8_t expected[18] = {0x00, 0x2E, 0x00, 0x00, 23,   0,    0x00, 0x01, 0x00,
                                  0x00, 0xD1, 0x07, 0x0C, 0x1F, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(info.bytes, expected, sizeof(expected)), 0);
}

TEST_F(BackupMemoryTest, ThousandByteFileIsOneBlockAndLoadsToItsEnd) {
    const auto data = Pattern(1000, 4);
    zvtest::WriteBytes(folders_.Documents("zipvane_sys"), data);
    EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveName), 1);
    TlBackupFileInfo info;
    ASSERT_EQ(tlBackupGetFileInfo(0, kSaveName, &info), TL_BACKUP_OK);
    EXPECT_EQ(LoadLE32(info.bytes), 1000u);
    EXPECT_EQ(LoadLE16(info.bytes + 4), 1);

    // Asking for more blocks than the file has stops at its end; the rest stays as it was.
    std::vector<uint8_t> buffer(4 * 512, 0xCC);
    EXPECT_EQ(tlBackupLoad(0, kSaveName, buffer.data(), 4), TL_BACKUP_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 1000), data);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1000, buffer.end()), std::vector<uint8_t>(1048, 0xCC));

    // A block count of 0 reads nothing.
    std::vector<uint8_t> untouched(512, 0xCC);
    EXPECT_EQ(tlBackupLoad(0, kSaveName, untouched.data(), 0), TL_BACKUP_OK);
    EXPECT_EQ(untouched, std::vector<uint8_t>(512, 0xCC));
    // One block reads exactly one.
    std::vector<uint8_t> one(1024, 0xCC);
    EXPECT_EQ(tlBackupLoad(0, kSaveName, one.data(), 1), TL_BACKUP_OK);
    EXPECT_EQ(std::vector<uint8_t>(one.begin(), one.begin() + 512),
              std::vector<uint8_t>(data.begin(), data.begin() + 512));
    EXPECT_EQ(one[512], 0xCC);
}

TEST_F(BackupMemoryTest, DiskInfoFigures) {
    TlBackupDiskInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(tlBackupGetDiskInfo(0, &info), TL_BACKUP_OK);
    EXPECT_EQ(info.bytes[31], 0xAB); // the layer writes bytes 32-55 only
    const uint16_t figures[8] = {160, 20, 100, 100, 20, 20, 512, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(LoadLE16(info.bytes + 32 + 2 * i), figures[i]) << i;
    EXPECT_EQ(LoadLE16(info.bytes + 48), 2000);
    EXPECT_EQ(LoadLE32(info.bytes + 50), 7948u);
    EXPECT_EQ(LoadLE16(info.bytes + 54), 256);
}

TEST_F(BackupMemoryTest, PackAndFileDataPointAtTheRecord) {
    std::vector<uint8_t> record = Pattern(9656, 5);
    TlBackupFileDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    tlBackupFileDescSetData(&desc, record.data());
    tlBackupFileDescSetLength(&desc, 9656);
    EXPECT_EQ(LoadLE32(desc.bytes + 120), 9656u);

    std::vector<uint8_t> blocks(kSaveBytes, 0xCC);
    EXPECT_EQ(tlBackupPackFile(blocks.data(), &desc), 23);
    EXPECT_EQ(std::vector<uint8_t>(blocks.begin(), blocks.begin() + 9656), record);
    EXPECT_EQ(blocks[9656], 0xCC);

    TlBackupFileDesc empty;
    std::memset(&empty, 0, sizeof(empty));
    EXPECT_EQ(tlBackupPackFile(blocks.data(), &empty), 4);

    // Length without data: nothing copied, no blocks.
    tlBackupFileDescSetLength(&empty, 100);
    EXPECT_EQ(tlBackupPackFile(blocks.data(), &empty), 0);

    TlBackupFileDesc loaded;
    std::memset(&loaded, 0, sizeof(loaded));
    EXPECT_EQ(tlBackupGetFileData(&loaded, blocks.data()), 0);
    EXPECT_EQ(tlBackupFileDescGetData(&loaded), blocks.data());
}

TEST_F(BackupMemoryTest, SaveIntoAFolderThatCannotHoldFilesFails) {
    // A Documents "folder" that is a regular file: nothing can be created below it, also
    // for root (chmod would not stop root).
    const std::string notAFolder = folders_.Root() + "/plain_file";
    zvtest::WriteBytes(notAFolder, {1, 2, 3});
    zvp::Paths::SetDocumentsDir(notAFolder);
    const auto data = Pattern(512, 6);
    std::string log = Quietly([&] { EXPECT_EQ(tlBackupSave(0, kSaveName, data.data(), 1), TL_BACKUP_ERR_DEVICE); });
    EXPECT_NE(log.find("plain_file/zipvane_sys not written: cannot write"), std::string::npos) << log;
    Quietly([] { EXPECT_EQ(tlBackupFileExists(0, kSaveName), TL_BACKUP_ERR_NO_FILE); });
    EXPECT_EQ(zvtest::ReadBytes(notAFolder), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BackupMemoryTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    const auto old = Pattern(kSaveBytes, 11);
    ASSERT_EQ(tlBackupSave(0, kSaveName, old.data(), kSaveBlocks), TL_BACKUP_OK);
    const std::string folder = folders_.Documents();
    // The save is tried by a child that gives up root when it has it: the permission bits
    // do not stop a privileged user, and CI runs as root.
    ASSERT_EQ(::chmod(folders_.Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folders_.Documents("zipvane_sys").c_str(), 0644), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        int failures = 0;
        const auto next = Pattern(kSaveBytes, 12);
        std::string log;
        const int result = [&] {
            int r = 0;
            log = Quietly([&] { r = tlBackupSave(0, kSaveName, next.data(), kSaveBlocks); });
            return r;
        }();
        if (result != TL_BACKUP_ERR_DEVICE) failures |= 1;
        if (log.find("zipvane_sys not written: cannot write") == std::string::npos) failures |= 2;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 77) << "could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail with the device-error code, 2: no log line";
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), old);
    std::vector<uint8_t> loaded(kSaveBytes, 0);
    EXPECT_EQ(tlBackupLoad(0, kSaveName, loaded.data(), kSaveBlocks), TL_BACKUP_OK);
    EXPECT_EQ(loaded, old);
}

TEST_F(BackupMemoryTest, BadArgumentsWriteNothing) {
    const auto old = Pattern(512, 7);
    zvtest::WriteBytes(folders_.Documents("zipvane_sys"), old);
    EXPECT_EQ(tlBackupSave(0, kSaveName, nullptr, 1), TL_BACKUP_ERR_DEVICE);
    EXPECT_EQ(tlBackupSave(0, kSaveName, old.data(), -1), TL_BACKUP_ERR_DEVICE);
    EXPECT_EQ(tlBackupSave(0, nullptr, old.data(), 1), TL_BACKUP_ERR_DEVICE);
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), old);
}

// Runs f in a child process and returns its exit status (-1 when it did not exit).
template <typename F>
int InChild(F f) {
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) _exit(f());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BackupMemoryTest, ShortWriteKeepsTheOldFile) {
    const auto old = Pattern(kSaveBytes, 8);
    ASSERT_EQ(tlBackupSave(0, kSaveName, old.data(), kSaveBlocks), TL_BACKUP_OK);
    const auto next = Pattern(kSaveBytes, 9);
    // A file-size limit below the save makes the device run out of room half way.
    const int result = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
        const int code = tlBackupSave(0, kSaveName, next.data(), kSaveBlocks);
        return code == TL_BACKUP_ERR_NO_SPACE ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), old);
    EXPECT_EQ(Names(folders_.Documents()), std::vector<std::string>{"zipvane_sys"}) << "no temporary file is left";
}

// The save goes through a temporary file of its own name: what the user keeps beside the
// save ("zipvane_sys.tmp" included) is never opened, and nothing is left behind.
TEST_F(BackupMemoryTest, SaveLeavesTheFilesBesideItAlone) {
    const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
    zvtest::WriteBytes(folders_.Documents("zipvane_sys.tmp"), users);
    const auto data = Pattern(kSaveBytes, 13);
    ASSERT_EQ(tlBackupSave(0, kSaveName, data.data(), kSaveBlocks), TL_BACKUP_OK);
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys")), data);
    EXPECT_EQ(zvtest::ReadBytes(folders_.Documents("zipvane_sys.tmp")), users);
    EXPECT_EQ(Names(folders_.Documents()), (std::vector<std::string>{"zipvane_sys", "zipvane_sys.tmp"}));
    // The saved file has the mode of a new file, not the temporary file's private one.
    struct stat st;
    ASSERT_EQ(::stat(folders_.Documents("zipvane_sys").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Writers in several processes saving one file at once: each save is whole, so the file
// holds one writer's blocks, never a mix, and no temporary file is left.
TEST_F(BackupMemoryTest, ConcurrentSavesLeaveOneWholeFile) {
    constexpr int kWriters = 4;
    constexpr int kSaves = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const auto data = Pattern(kSaveBytes, static_cast<uint8_t>(20 + w));
            int failed = 0;
            for (int n = 0; n < kSaves; ++n) failed += tlBackupSave(0, kSaveName, data.data(), kSaveBlocks) != 0;
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save succeeds";
    }
    const auto saved = zvtest::ReadBytes(folders_.Documents("zipvane_sys"));
    bool whole = false;
    for (int w = 0; w < kWriters; ++w) whole = whole || saved == Pattern(kSaveBytes, static_cast<uint8_t>(20 + w));
    EXPECT_TRUE(whole) << "the file is one writer's save";
    EXPECT_EQ(Names(folders_.Documents()), std::vector<std::string>{"zipvane_sys"});
}

// Writes in this process, reads in a fresh one (this test program again, with a filter).
TEST_F(BackupMemoryTest, FreshProcessReadsWhatThisOneWrote) {
    const auto data = Pattern(kSaveBytes, 10);
    ASSERT_EQ(tlBackupSave(0, kSaveName, data.data(), kSaveBlocks), TL_BACKUP_OK);
    const std::string folder = folders_.Documents();
    const int result = InChild([&] {
        setenv("ZV_BACKUP_READER_DIR", folder.c_str(), 1);
        char exe[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=BackupFreshProcess.ReadsTheSave";
        char brief[] = "--gtest_brief=1";
        char* argv[] = {exe, filter, brief, nullptr};
        execv(exe, argv);
        return 127;
    });
    EXPECT_EQ(result, 0);
}

TEST(BackupFreshProcess, ReadsTheSave) {
    const char* folder = std::getenv("ZV_BACKUP_READER_DIR");
    if (!folder) GTEST_SKIP() << "run by FreshProcessReadsWhatThisOneWrote";
    zvp::Paths::SetDocumentsDir(folder);
    EXPECT_EQ(tlBackupFileExists(0, kSaveName), TL_BACKUP_OK);
    EXPECT_EQ(tlBackupGetFileBlocks(0, kSaveName), kSaveBlocks);
    std::vector<uint8_t> buffer(kSaveBytes, 0);
    EXPECT_EQ(tlBackupLoad(0, kSaveName, buffer.data(), kSaveBlocks), TL_BACKUP_OK);
    EXPECT_EQ(buffer, Pattern(kSaveBytes, 10));
}

} // namespace
