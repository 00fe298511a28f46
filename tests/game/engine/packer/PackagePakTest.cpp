/*
 * Exercises reading files through mounted archives: which names a package answers to, when it is
 * preferred to the disk, and how its entries seek, read and close. Most tests write an archive
 * into a temporary folder, mount a PackagePAK over it and then go through the ordinary File or
 * MemoryFile interface, so the choice between package and disk is tested along with the reading.
 * The list of mounted packages is shared by the whole process, so the fixture empties it after
 * each test. Mounting hands the package over, which is why tests create it with new and do not
 * delete it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PakTestSupport.h"
#include "tests/support/FileReadAll.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/File.h"
#include "game/engine/base/MemoryFile.h"
#include "game/engine/base/Package.h"
#include "game/engine/packer/PackagePAK.h"
#include "game/engine/packer/PakFile.h"

using namespace Quelm::Packer;
using Quelm::Base::File;
using Quelm::Base::FILE_MODE_READ;
using Quelm::Base::PackageEntry;
using zvtest::Bytes;
using zvtest::TempDir;
using zvtools::PakWriter;

namespace {

class PackagePakTest : public testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early; otherwise its package would stay mounted and
    // could serve names to the next test. It also comes before dir is destroyed.
    void TearDown() override { Quelm::Base::UnmountAllPackages(); }

    // The key under which a package serves an absolute path of the temporary folder.
    static std::string KeyFor(const std::string& path) { return PakFile::LookupKey(path).substr(1); }

    // KeyFor needs an absolute path from this folder: it drops the first character, the leading
    // separator, since the archive keys here have none.
    TempDir dir;
};

using zvtest::ReadAll;

// The character tells its offset: '0' to '9' are at 0 to 9 and 'A' to 'J' at 10 to 19, so a wrong
// position shows in the text that was read.
const std::string kDigits = "0123456789ABCDEFGHIJ"; // 20 bytes

// An archive with a name, an empty entry and a neighbour, written independently.
std::string WriteArchive(const TempDir& dir, const std::string& name, const std::string& key,
                         const std::string& bytes) {
    PakWriter writer;
    // The neighbours, 16 bytes before and 15 after, have text of their own, so a read that strays
    // over an entry's edge shows up as foreign letters. The test that cuts the archive short
    // relies on the 16 and on this order of entries.
    writer.Add("before\\it", "before\\it", zvtest::ToBytes("NEIGHBOUR-BEFORE"));
    writer.Add(key, key, zvtest::ToBytes(bytes));
    writer.Add("empty.bin", "empty.bin", {});
    writer.Add("after\\it", "after\\it", zvtest::ToBytes("NEIGHBOUR-AFTER"));
    const std::string path = dir / name;
    EXPECT_TRUE(writer.WriteTo(path));
    return path;
}

} // namespace

TEST_F(PackagePakTest, ReadModeIsServedFromTheMountedPackageBeforeTheDisk) {
    const std::string onDisk = dir.Write("Data/Course/Map.BIN", "disk bytes");
    const std::string archive = WriteArchive(dir, "game.pak", KeyFor(onDisk), kDigits);

    File file;
    // No package is mounted yet, so the same path first has to give the disk copy. The two copies
    // differ in length, 10 bytes against 20, so size as well as text tells them apart.
    ASSERT_EQ(file.Open(onDisk, FILE_MODE_READ), 1);
    EXPECT_EQ(file.GetEntry(), nullptr);
    EXPECT_EQ(ReadAll(file), "disk bytes");
    file.Close();

    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    EXPECT_TRUE(Quelm::Base::HasPackages());
    ASSERT_EQ(file.Open(onDisk, FILE_MODE_READ), 1);
    ASSERT_NE(file.GetEntry(), nullptr);
    EXPECT_EQ(file.GetSize(), 20);
    EXPECT_EQ(ReadAll(file), kDigits);
    // Writes never reach a package.
    int written = -1;
    EXPECT_EQ(file.Write("x", 1, &written), 0);
    // The count started at -1, so 0 shows that the refused write did set it.
    EXPECT_EQ(written, 0);
    file.Close();

    // Other modes and names no package holds go to the disk.
    ASSERT_EQ(file.Open(onDisk, Quelm::Base::FILE_MODE_UPDATE), 1);
    EXPECT_EQ(file.GetEntry(), nullptr);
    EXPECT_EQ(ReadAll(file), "disk bytes");
    file.Close();
    // This name is missing from the mounted archive, so a read-mode open has to go past the
    // package to the disk.
    const std::string other = dir.Write("other.txt", "only on disk");
    ASSERT_EQ(file.Open(other, FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "only on disk");

    // The whole-file loader goes the same way.
    Quelm::Base::MemoryFile memory;
    ASSERT_EQ(memory.Load(onDisk), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetData()), memory.GetSize()), kDigits);
}

TEST_F(PackagePakTest, GameStyleNamesAreFoundWhateverTheirCaseAndSeparators) {
    const std::string archive = WriteArchive(dir, "game.pak", "data\\ui\\title.png", kDigits);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    for (const char* name : {"data/ui/title.png", "DATA\\UI\\Title.PNG", "data//ui\\\\title.png", "/data/ui/title.png",
                             "\\Data/UI/title.png"}) {
        File file;
        ASSERT_EQ(file.Open(name, FILE_MODE_READ), 1) << name;
        EXPECT_EQ(ReadAll(file, 7), kDigits) << name;
        // The entry keeps the name exactly as the caller spelled it, not the key it was found
        // under.
        EXPECT_EQ(file.GetEntry() ? file.GetEntry()->name : "", name);
    }
    // One letter short of a real key: a lookup must match the whole name, not just its beginning.
    EXPECT_EQ(Quelm::Base::OpenPackageEntry("data/ui/title.pn"), nullptr);
}

TEST_F(PackagePakTest, EntryOperations) {
    const std::string archive = WriteArchive(dir, "game.pak", "digits", kDigits);
    auto* package = new PackagePAK(archive);
    ASSERT_EQ(Quelm::Base::MountPackage(package), 1);

    File file;
    ASSERT_EQ(file.Open("digits", FILE_MODE_READ), 1);
    PackageEntry* entry = file.GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->owner, package);
    EXPECT_EQ(entry->size, 20u);
    EXPECT_EQ(entry->position, 0u);
    EXPECT_EQ(package->GetOpenEntryCount(), 1u);

    char buffer[32] = {};
    uint32_t got = 0;
    struct Step {
        const char* what;
        long seek;
        int whence; // -1: no seek
        uint32_t length;
        std::string bytes;
        long tellAfter;
        bool eofAfter;
    };
    // The steps share one file, so each starts where the last one ended and their order matters.
    // After four bytes the position is 4, a seek of 2 from there gives 6, and reading "678" ends
    // at 9. From the end, -4 gives 20 - 4 = 16, where a request for 8 bytes gets only "GHIJ". A
    // short or empty read still returns 1 here because the count is passed.
    const Step steps[] = {
        {"read from the start", 0, -1, 4, "0123", 4, false},
        {"seek from the current position", 2, 1, 3, "678", 9, false},
        {"seek from the start", 10, 0, 5, "ABCDE", 15, false},
        {"the last four bytes from the end", -4, 2, 8, "GHIJ", 20, true},
        {"nothing is left", 0, -1, 8, "", 20, true},
        {"seek back into the entry", 19, 0, 8, "J", 20, true},
        {"an unknown whence counts from the start", 1, 7, 2, "12", 3, false},
        {"past the end is allowed and reads nothing", 5, 2, 4, "", 25, true},
    };
    for (const Step& step : steps) {
        if (step.whence >= 0) { EXPECT_EQ(file.Seek(step.seek, step.whence), 1) << step.what; }
        ASSERT_EQ(file.Read(buffer, step.length, &got), 1) << step.what;
        EXPECT_EQ(std::string(buffer, got), step.bytes) << step.what;
        EXPECT_EQ(file.Tell(), step.tellAfter) << step.what;
        EXPECT_EQ(file.IsEof(), step.eofAfter) << step.what;
    }
    EXPECT_EQ(file.GetSize(), 20);

    // A position before the start is refused and the position kept.
    ASSERT_EQ(file.Seek(4, 0), 1);
    // The targets would be 0 - 5 = -5, 4 - 5 = -1 and 20 - 21 = -1, one for each kind of whence.
    // Starting from 4 rather than 0 makes a position that was wrongly reset visible.
    EXPECT_EQ(file.Seek(-5, 0), 0);
    EXPECT_EQ(file.Seek(-5, 1), 0);
    EXPECT_EQ(file.Seek(-21, 2), 0);
    EXPECT_EQ(file.Tell(), 4);
    // The package's own slots, straight: an unknown whence leaves the position.
    EXPECT_EQ(package->Seek(entry, 9, 7), 1);
    // File::Seek took whence 7 as counting from the start, which would give 9 here. The package
    // itself answers 1 but does not move, so the two layers differ on this point.
    EXPECT_EQ(package->Tell(entry), 4);

    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(package->GetOpenEntryCount(), 0u);
    // A second Close has nothing left to close and answers 0.
    EXPECT_EQ(file.Close(), 0);
}

TEST_F(PackagePakTest, EmptyEntryOpensAtItsEnd) {
    const std::string archive = WriteArchive(dir, "game.pak", "digits", kDigits);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    File file;
    ASSERT_EQ(file.Open("EMPTY.BIN", FILE_MODE_READ), 1);
    EXPECT_EQ(file.GetSize(), 0);
    // The position 0 already equals the size 0, so the end is reported before any read.
    EXPECT_TRUE(file.IsEof());
    char byte = 0;
    uint32_t got = 7;
    EXPECT_EQ(file.Read(&byte, 1, &got), 1);
    // The count was preset to 7, so 0 proves that the read wrote it, although it had no bytes to
    // deliver.
    EXPECT_EQ(got, 0u);
    Quelm::Base::MemoryFile memory;
    EXPECT_EQ(memory.Load("empty.bin"), 1);
    EXPECT_EQ(memory.GetSize(), 0u);
}

TEST_F(PackagePakTest, EntriesOfOnePackageInterleave) {
    const std::string archive = WriteArchive(dir, "game.pak", "digits", kDigits);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    File a, b, c;
    ASSERT_EQ(a.Open("digits", FILE_MODE_READ), 1);
    ASSERT_EQ(b.Open("before/it", FILE_MODE_READ), 1);
    ASSERT_EQ(c.Open("after/it", FILE_MODE_READ), 1);
    std::string ra, rb, rc;
    char chunk[2];
    uint32_t got = 0;
    // Twelve rounds of 2 bytes ask for 24, more than the longest entry's 20, so each file also
    // gets reads at its end, which succeed with a count of 0. The files take turns on one archive,
    // so each entry must keep its own position.
    for (int i = 0; i < 12; ++i) {
        if (a.Read(chunk, 2, &got) && got) ra.append(chunk, got);
        if (b.Read(chunk, 2, &got) && got) rb.append(chunk, got);
        if (c.Read(chunk, 2, &got) && got) rc.append(chunk, got);
    }
    EXPECT_EQ(ra, kDigits);
    EXPECT_EQ(rb, "NEIGHBOUR-BEFORE");
    EXPECT_EQ(rc, "NEIGHBOUR-AFTER");
}

TEST_F(PackagePakTest, FirstMountedPackageWins) {
    const std::string first = WriteArchive(dir, "first.pak", "shared.txt", "from the first");
    PakWriter second;
    second.Add("shared.txt", "from the second");
    second.Add("only-second.txt", "second only");
    ASSERT_TRUE(second.WriteTo(dir / "second.pak"));

    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(first)), 1);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(dir / "second.pak")), 1);
    File file;
    ASSERT_EQ(file.Open("shared.txt", FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "from the first");
    // The first package does not hold this name, so the search has to go on to the second one.
    ASSERT_EQ(file.Open("only-second.txt", FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "second only");
}

TEST_F(PackagePakTest, BigEndianArchiveServesItsEntries) {
    PakWriter writer;
    writer.SetBigEndian(true);
    writer.Add("be\\one", "first");
    writer.Add("be\\two", "second entry");
    ASSERT_TRUE(writer.WriteTo(dir / "be.pak"));
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(dir / "be.pak")), 1);
    File file;
    // The second entry is chosen because its place depends on the first one's size. Read in the
    // wrong byte order, that size of 5 would become 0x05000000.
    ASSERT_EQ(file.Open("be/two", FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "second entry");
}

TEST_F(PackagePakTest, UnreadableArchiveHoldsNothingAndTheDiskServes) {
    const std::string onDisk = dir.Write("plain.txt", "disk");
    dir.Write("broken.pak", "this is not an archive at all, just some text long enough");
    auto* missing = new PackagePAK(dir / "missing.pak");
    auto* broken = new PackagePAK(dir / "broken.pak");
    // Constructing a package over a missing or unreadable file still gives a usable object: it
    // knows its name, can be mounted and finds nothing.
    EXPECT_EQ(missing->GetName(), dir / "missing.pak");
    EXPECT_EQ(missing->Open("plain.txt"), nullptr);
    EXPECT_EQ(broken->Open(KeyFor(onDisk)), nullptr);
    ASSERT_EQ(Quelm::Base::MountPackage(missing), 1);
    ASSERT_EQ(Quelm::Base::MountPackage(broken), 1);
    File file;
    ASSERT_EQ(file.Open(onDisk, FILE_MODE_READ), 1);
    EXPECT_EQ(file.GetEntry(), nullptr);
    EXPECT_EQ(ReadAll(file), "disk");
}

TEST_F(PackagePakTest, ArchiveCutShortAfterMountingReadsOnlyWhatIsThere) {
    const std::string archive = WriteArchive(dir, "game.pak", "digits", kDigits);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    // Cut the file in the middle of "digits" while the package is mounted.
    PakWriter probe;
    probe.Add("before\\it", "before\\it", zvtest::ToBytes("NEIGHBOUR-BEFORE"));
    probe.Add("digits", "digits", zvtest::ToBytes(kDigits));
    probe.Add("empty.bin", "empty.bin", {});
    probe.Add("after\\it", "after\\it", zvtest::ToBytes("NEIGHBOUR-AFTER"));
    // The probe repeats the entries of WriteArchive only to learn where its table ends, and must
    // be kept the same as that function. "digits" follows the 16 bytes of the first neighbour, and
    // keeping 5 more bytes leaves "01234".
    const size_t digitsAt = probe.TableEnd() + 16;
    std::filesystem::resize_file(archive, digitsAt + 5);

    File file;
    // Opening still works because the table was read before the cut; the loss only shows when
    // bytes are read.
    ASSERT_EQ(file.Open("digits", FILE_MODE_READ), 1);
    char buffer[20];
    uint32_t got = 0;
    EXPECT_EQ(file.Read(buffer, 20, &got), 1);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(buffer, got), "01234");
    // The position moves by the 5 bytes delivered, not by the 20 requested.
    EXPECT_EQ(file.Tell(), 5);
    // Without a count to look at, the short read answers 0.
    EXPECT_EQ(file.Read(buffer, 4, nullptr), 0);
}

TEST_F(PackagePakTest, PackageClosesOnlyItsOwnEntriesAndFreesTheRestOnUnmount) {
    const std::string archive = WriteArchive(dir, "game.pak", "digits", kDigits);
    auto* package = new PackagePAK(archive);
    ASSERT_EQ(Quelm::Base::MountPackage(package), 1);
    PackageEntry* one = package->Open("digits");
    PackageEntry* two = package->Open("Digits");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Opening the same entry twice gives two separate handles, each with the name it was asked
    // for.
    EXPECT_NE(one, two);
    EXPECT_EQ(two->name, "Digits");
    EXPECT_EQ(package->GetOpenEntryCount(), 2u);

    PackageEntry stranger;
    // The stranger lives on the stack, so deleting it would be an error. Close answers 1 all the
    // same, so only the open count shows that nothing was released.
    EXPECT_EQ(package->Close(&stranger), 1);
    EXPECT_EQ(package->GetOpenEntryCount(), 2u);
    EXPECT_EQ(package->Close(one), 1);
    EXPECT_EQ(package->GetOpenEntryCount(), 1u);
    // "two" is still open: unmounting deletes it with the package (the leak check sees).
    EXPECT_EQ(Quelm::Base::UnmountAllPackages(), 1);
    EXPECT_FALSE(Quelm::Base::HasPackages());
}

TEST_F(PackagePakTest, ArchivesCanBePackedFromAMountedPackage) {
    const std::string archive = WriteArchive(dir, "game.pak", "data\\src.txt", kDigits);
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(archive)), 1);
    PakFile pak;
    // The source exists only inside the package.
    ASSERT_TRUE(pak.AddFile("copied.txt", "data/src.txt"));
    PakEntryInfo info;
    // The entry is found under the key given to AddFile, not under the name of its source.
    ASSERT_TRUE(pak.FindEntry("copied.txt", &info));
    EXPECT_EQ(zvtest::EntryText(info), kDigits);
}
