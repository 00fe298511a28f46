/*
 * Checks how game and save file names become host paths, and what opening, reading and loading
 * through those paths give back. The fixture supplies temporary bundle and Documents folders, and
 * the cases write files there and reach them through differently spelled names. Files are made in
 * raw storage, so each must be created before it is opened and released at the end. The bundle
 * folder, its cached copy and the mounted packages are shared by the process, so a test that
 * changes them has to undo it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "game/hostlink/DeviceMemory.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/engine/base/Package.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempFolders.h"

namespace {

namespace fs = std::filesystem;

// A log line without its time of day ("[hh:mm:ss]", the host clock's).
std::string WithoutTime(const std::string& line) { return line.size() > 10 && line[0] == '[' ? line.substr(10) : line; }

// A bundle with a data folder and a Documents folder under one temporary root.
class FilesTest : public testing::Test {
protected:
    // Runs even when an assertion ends a test early, so a mounted package cannot redirect the next
    // test's paths.
    void TearDown() override { Quelm::Base::UnmountAllPackages(); }
    std::string Data(const std::string& name) const { return folders_.Data(name); }
    std::string Doc(const std::string& name) const { return folders_.Documents(name); }
    static void Put(const std::string& path, const std::string& bytes) { zvtest::WriteFile(path, bytes); }
    static std::string Get(const std::string& path) { return zvtest::ReadFile(path); }

    zvtest::TempFolders folders_;
};

// Raw storage for the in-place constructors, as the game's callers hold it.
struct alignas(Quelm::Base::File) FileStorage {
    unsigned char bytes[sizeof(Quelm::Base::File)];
    // The pointer can be taken before a File exists in the bytes; it may be used as one only
    // between GameFileCreate and the matching release, as no constructor or destructor runs by
    // itself.
    Quelm::Base::File* get() { return reinterpret_cast<Quelm::Base::File*>(bytes); }
};
struct alignas(Quelm::Base::MemoryFile) MemoryFileStorage {
    unsigned char bytes[sizeof(Quelm::Base::MemoryFile)];
    Quelm::Base::MemoryFile* get() { return reinterpret_cast<Quelm::Base::MemoryFile*>(bytes); }
};

// A package that serves one name, to show the paths used while packages are mounted.
class OneFilePackage : public Quelm::Base::PackageFile {
public:
    OneFilePackage(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    // Frees an entry that was never closed; after a Close the pointer is null and the delete does
    // nothing.
    ~OneFilePackage() override { delete open_; }
    Quelm::Base::PackageEntry* Open(const std::string& name) override {
        // The name must match exactly, case and slashes included, and a second open is refused
        // until the first entry is closed.
        if (name != name_ || open_) return nullptr;
        open_ = new Quelm::Base::PackageEntry();
        open_->size = static_cast<uint32_t>(bytes_.size());
        open_->owner = this;
        open_->name = name;
        return open_;
    }
    int Close(Quelm::Base::PackageEntry* e) override {
        // An entry that is not the open one is left alone, yet the answer is still 1.
        if (e == open_) {
            delete open_;
            open_ = nullptr;
        }
        return 1;
    }
    int Read(Quelm::Base::PackageEntry* e, void* buffer, uint32_t length, uint32_t* count) override {
        // The inner min keeps the unsigned subtraction from wrapping if the position is past the
        // end. With 12 bytes held and 32 asked for at position 0, n is 12; the next read gives 0
        // and still answers 1.
        const uint32_t n = std::min<uint32_t>(length, e->size - std::min(e->size, e->position));
        std::memcpy(buffer, bytes_.data() + e->position, n);
        e->position += n;
        if (count) *count = n;
        return 1;
    }
    long Tell(Quelm::Base::PackageEntry* e) override { return e->position; }
    bool IsEof(Quelm::Base::PackageEntry* e) override { return e->position >= e->size; }
    long GetSize(Quelm::Base::PackageEntry* e) override { return e->size; }

private:
    std::string name_, bytes_;
    Quelm::Base::PackageEntry* open_ = nullptr;
};

} // namespace

TEST_F(FilesTest, PathsAreBuiltOnTheHostFolders) {
    EXPECT_EQ(GetResourcePath("shader/glsl/"), folders_.Root() + "/bundle/data/shader/glsl/");
    // With no package mounted the name is appended as given: neither the backslash nor the
    // capitals are changed at this stage.
    EXPECT_EQ(GetResourcePath("Keep\\As_Given"), folders_.Root() + "/bundle/data/Keep\\As_Given");
    EXPECT_EQ(GetDocumentPath("save.bin"), folders_.Root() + "/documents/save.bin");
}

TEST_F(FilesTest, TheBundleFolderIsAskedOnceAndKeptWhole) {
    EXPECT_EQ(GetResourcePath("a"), folders_.Root() + "/bundle/data/a");
    // Asked once: a later change of the bundle's folder is not seen until the kept one is
    // forgotten.
    zvp::Paths::SetBundleResourceDir(folders_.Root() + "/other");
    EXPECT_EQ(GetResourcePath("a"), folders_.Root() + "/bundle/data/a");
    ResetResourcePathCache();
    EXPECT_EQ(GetResourcePath("a"), folders_.Root() + "/other/data/a");

    // A folder longer than a fixed 1,024-byte buffer is kept whole, and files under it open.
    std::string deep = folders_.Root();
    while (deep.size() < 1100) deep += "/a_rather_long_folder_name";
    // The path grows by 26 characters a turn until it has at least 1,100, using short folder names
    // because file systems also limit the length of a single name.
    fs::create_directories(deep + "/data");
    Put(deep + "/data/deep.bin", "deep");
    zvp::Paths::SetBundleResourceDir(deep);
    ResetResourcePathCache();
    EXPECT_EQ(GetResourcePath("deep.bin"), deep + "/data/deep.bin");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GameFileReadAll("DEEP.BIN", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "deep");
    // The kept folder outlives this test, so both the setting and the cached copy are put back;
    // otherwise later lookups would still go to the deep folder.
    zvp::Paths::SetBundleResourceDir(folders_.Root() + "/bundle");
    ResetResourcePathCache();
}

TEST_F(FilesTest, GameFilesResolveLowerCasedNames) {
    Put(Data("newtexture/logo.pvr"), "PVR!");
    FileStorage storage;
    Quelm::Base::File* file = storage.get();
    GameFileCreate(file);
    struct Case {
        const char* name;
    };
    // Capitals with a backslash, the plain form, and a doubled backslash must all reach the same
    // file.
    const Case cases[] = {{"NewTexture\\LOGO.PVR"}, {"newtexture/logo.pvr"}, {"NEWTEXTURE\\\\Logo.pvr"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // The same File is opened again on each turn without a close between, and every open must
        // read from the start.
        ASSERT_TRUE(GameFileOpen(file, c.name, Quelm::Base::FILE_MODE_READ)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(file->GetPath(), Data("newtexture/logo.pvr"));
        char buffer[8] = {};
        uint32_t count = 0;
        EXPECT_TRUE(GameFileRead(file, buffer, sizeof(buffer), &count));
        // Only count bytes, 4 of the 8 asked for, belong to the file, so the string is built from
        // the count and not from a terminator.
        EXPECT_EQ(std::string(buffer, count), "PVR!");
    }
    GameFileRelease(file);
}

TEST_F(FilesTest, MissingGameFileIsLogged) {
    FileStorage storage;
    Quelm::Base::File* file = storage.get();
    GameFileCreate(file);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GameFileOpen(file, "SoundData\\Missing.ADX", Quelm::Base::FILE_MODE_READ));
    EXPECT_EQ(WithoutTime(testing::internal::GetCapturedStdout()),
              "[ZV.IOS][Error]File " + Data("sounddata/missing.adx") + " not exists.\n");
    EXPECT_FALSE(file->IsOpen());
    // Starts at a value other than 0 to show that a failed read sets the count itself.
    uint32_t count = 9;
    char b;
    EXPECT_FALSE(GameFileRead(file, &b, 1, &count));
    EXPECT_EQ(count, 0u);
    GameFileRelease(file);
}

TEST_F(FilesTest, WholeGameFilesAreReadOrRefused) {
    // The explicit length of 6 covers the newline and the 0xFF byte, which must come back without
    // any text conversion.
    Put(Data("sounddata/se.txt"), std::string("line\n\xFF", 6));
    Put(Data("sounddata/empty.bin"), "");
    // A folder with a file's name exists on disk but must still be refused.
    fs::create_directories(Data("sounddata/folder.adx"));
    struct Case {
        const char* name;
        bool ok;
        std::string bytes;
    };
    // For a refused name, "untouched" means the output vector must keep its old contents. The
    // folder row's empty string makes no such claim: its output is not compared.
    const Case cases[] = {
        {"SoundData\\SE.TXT", true, std::string("line\n\xFF", 6)},
        {"sounddata/empty.bin", true, ""},
        {"sounddata/missing.bin", false, "untouched"},
        {"sounddata/folder.adx", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that an empty file, which must clear it, can be told from a missing
        // one, which must leave it.
        std::vector<uint8_t> out = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
        testing::internal::CaptureStdout();
        EXPECT_EQ(GameFileReadAll(c.name, &out), c.ok);
        testing::internal::GetCapturedStdout();
        if (c.ok || c.bytes == "untouched") { EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes); }
    }
}

TEST_F(FilesTest, SaveFilesLiveInDocuments) {
    FileStorage storage;
    Quelm::Base::File* file = storage.get();
    GameFileCreate(file);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveFileOpen(file, "BACKUP.BIN", Quelm::Base::FILE_MODE_READ));
    EXPECT_EQ(WithoutTime(testing::internal::GetCapturedStdout()),
              "[ZV.IOS][Error]File " + Doc("backup.bin") + " not exists.\n");

    ASSERT_TRUE(SaveFileOpen(file, "BACKUP.BIN", Quelm::Base::FILE_MODE_CREATE));
    int written = 0;
    file->Write("block", 5, &written);
    file->Close();
    EXPECT_EQ(Get(Doc("backup.bin")), "block");

    // Write mode replaces the old contents: "new" over "block" must leave "new", not "newck".
    ASSERT_TRUE(SaveFileOpen(file, "Backup.bin", Quelm::Base::FILE_MODE_WRITE));
    file->Write("new", 3, &written);
    file->Close();
    EXPECT_EQ(Get(Doc("backup.bin")), "new");

    ASSERT_TRUE(SaveFileOpen(file, "backup.bin", Quelm::Base::FILE_MODE_READ));
    char buffer[8];
    uint32_t count = 0;
    EXPECT_TRUE(GameFileRead(file, buffer, sizeof(buffer), &count));
    EXPECT_EQ(std::string(buffer, count), "new");
    SaveFileRelease(file);
}

TEST_F(FilesTest, MemoryFileLoadAlwaysAnswersOne) {
    Put(Data("newtexture/criware512x512.pvr"), std::string(700, 'p'));
    MemoryFileStorage storage;
    Quelm::Base::MemoryFile* memory = storage.get();
    MemoryFileCreate(memory);
    EXPECT_EQ(MemoryFileLoad(memory, "NewTexture\\criware512x512.pvr"), 1);
    EXPECT_EQ(memory->GetSize(), 700u);
    EXPECT_EQ(memory->GetPath(), Data("newtexture/criware512x512.pvr"));
    // The answer is 1 for an absent file too, so a caller has to look at the data or size to
    // notice the failure. The 700 bytes of the earlier load must be gone as well.
    EXPECT_EQ(MemoryFileLoad(memory, "NewTexture\\absent.pvr"), 1);
    EXPECT_EQ(memory->GetData(), nullptr);
    EXPECT_EQ(memory->GetSize(), 0u);
    MemoryFileRelease(memory);
}

TEST_F(FilesTest, MountedPackagesServeDataPaths) {
    testing::internal::CaptureStdout();
    MountPackages(); // the list is empty: nothing mounted, nothing said
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Quelm::Base::HasPackages());

    // The package compares names exactly, so the mixed-case open below succeeds only if the name
    // has been lower-cased, given forward slashes and prefixed with "data/" first.
    Quelm::Base::MountPackage(new OneFilePackage("data/xml_ui/devicedata.xml", "<DeviceAll/>"));
    // While a package is mounted the result is a package name relative to "data/", with the
    // doubled backslash folded into one slash, and not a path under the bundle folder.
    EXPECT_EQ(GetResourcePath("xml_ui\\\\devicedata.xml"), "data/xml_ui/devicedata.xml");
    FileStorage storage;
    Quelm::Base::File* file = storage.get();
    GameFileCreate(file);
    ASSERT_TRUE(GameFileOpen(file, "XML_UI\\DeviceData.xml", Quelm::Base::FILE_MODE_READ));
    char buffer[32];
    uint32_t count = 0;
    EXPECT_TRUE(GameFileRead(file, buffer, sizeof(buffer), &count));
    EXPECT_EQ(std::string(buffer, count), "<DeviceAll/>");
    // Released while the package is still mounted, because the open entry points back to its
    // owner.
    GameFileRelease(file);

    UnmountPackages();
    EXPECT_FALSE(Quelm::Base::HasPackages());
    EXPECT_EQ(GetResourcePath("a"), folders_.Root() + "/bundle/data/a");
}

TEST(DeviceMemory, LowMemoryFollowsPhysicalMemory) {
    // Widened to 64 bits before multiplying so that the byte count cannot overflow a 32-bit long.
    // For example, 2,097,152 pages of 4,096 bytes give 8,192.
    const uint64_t mb =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1048576u;
    // Before the check has run the answer is 0, so this needs a process in which nothing has
    // called CheckDeviceMemory yet.
    EXPECT_EQ(IsLowMemory(), 0);
    testing::internal::CaptureStdout();
    const int low = CheckDeviceMemory();
    EXPECT_EQ(WithoutTime(testing::internal::GetCapturedStdout()),
              "[ZV.IOS][Trace]Memory: " + std::to_string(static_cast<int>(mb)) + "\n");
    // The limit itself is not low: 319 gives 1 and 320 gives 0.
    EXPECT_EQ(low, mb < 320 ? 1 : 0);
    EXPECT_EQ(IsLowMemory(), low);
}
