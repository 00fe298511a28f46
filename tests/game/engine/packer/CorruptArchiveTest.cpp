/*
 * Feeds damaged archives to the archive readers and checks that a refused one leaves an empty
 * object behind. Sample builds a small valid archive, the tests cut it short, overwrite table
 * fields or scatter random bytes, and LoadEveryWay runs the result through the whole, streamed and
 * memory readers and then through a package. The returned flags let a test state which reader
 * should accept the bytes, while the checks on emptiness and read length run inside the helper.
 * The last test mounts a damaged archive and expects the file on disk to be served.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "PakTestSupport.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/File.h"
#include "game/engine/base/Package.h"
#include "game/engine/packer/PackagePAK.h"
#include "game/engine/packer/Packer.h"
#include "game/engine/packer/PakFile.h"

using namespace Quelm::Packer;
using zvtest::Bytes;
using zvtest::TempDir;
using zvtools::PakWriter;

namespace {

// The payload is 40 + 0 + 25 = 65 bytes with data\b.bin last, so cutting even one byte off the end
// shortens that entry.
PakWriter Sample() {
    PakWriter writer;
    writer.Add("data\\a.bin", "data\\a.bin", Bytes(40, 'a'));
    writer.Add("empty", "empty", {});
    writer.Add("data\\b.bin", "data\\b.bin", Bytes(25, 'b'));
    return writer;
}

bool IsEmpty(const PakFile& pak) {
    return pak.GetEntries().empty() && pak.GetDataBlocks().empty() && pak.GetEntryCount() == 0 &&
           pak.GetDataSize() == 0 && !pak.FindEntry("data\\a.bin", nullptr);
}

// Loads bytes every way an archive can be read and reports whether each reader accepted it.
// A rejected archive must be left empty.
struct Outcome {
    bool whole = false;
    bool streamed = false;
    bool memory = false;
};

Outcome LoadEveryWay(const TempDir& dir, const Bytes& bytes) {
    Outcome outcome;
    const std::string path = dir / "case.pak";
    EXPECT_TRUE(PakWriter::WriteBytes(path, bytes));
    PakFile whole, streamed, memory;
    outcome.whole = whole.Load(nullptr, path, PAK_LOAD_WHOLE);
    outcome.streamed = streamed.Load(nullptr, path, PAK_LOAD_STREAMED);
    // Zero bytes are not passed to LoadFromMemory; that case counts as refused, with the object
    // left as constructed.
    outcome.memory = !bytes.empty() && memory.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size()));
    if (!outcome.whole) { EXPECT_TRUE(IsEmpty(whole)); }
    if (!outcome.streamed) { EXPECT_TRUE(IsEmpty(streamed)); }
    if (!outcome.memory) { EXPECT_TRUE(IsEmpty(memory)); }
    // A package over it answers cleanly either way.
    PackagePAK package(path);
    if (Quelm::Base::PackageEntry* entry = package.Open("data/b.bin")) {
        char buffer[64];
        uint32_t got = 0;
        EXPECT_EQ(package.Read(entry, buffer, sizeof(buffer), &got), 1);
        // 25 is the full length of data\b.bin; the 64-byte buffer leaves room for a longer read to
        // show itself.
        EXPECT_LE(got, 25u);
        package.Close(entry);
    }
    return outcome;
}

void PutU32At(Bytes& bytes, size_t at, uint32_t value) {
    // Stores the lowest byte first, so 0x10000 becomes 00 00 01 00. The caller must keep at + 3
    // inside the vector.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

TEST(CorruptArchive, EveryTruncationFailsCleanly) {
    TempDir dir;
    const Bytes full = Sample().Build();
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
        const Outcome outcome = LoadEveryWay(dir, cut);
        EXPECT_FALSE(outcome.whole);
        EXPECT_FALSE(outcome.memory);
        EXPECT_FALSE(outcome.streamed);
    }
    // The uncut archive is the control: it shows that the refusals above come from the missing
    // bytes and not from the sample.
    const Outcome outcome = LoadEveryWay(dir, full);
    EXPECT_TRUE(outcome.whole && outcome.streamed && outcome.memory);
}

TEST(CorruptArchive, ForgedFieldsAreRejected) {
    TempDir dir;
    const Bytes good = Sample().Build();
    constexpr size_t kCount = 57;
    constexpr size_t kFirstKeyLength = 61;
    // The first key and path have 10 characters each and a 4-byte length before them, so the size
    // field is at 61 + 28 = 89 and the stored field at 93. Renaming the first entry of Sample
    // moves both.
    constexpr size_t kFirstSize = kFirstKeyLength + 4 + 10 + 4 + 10;
    constexpr size_t kFirstStored = kFirstSize + 4;

    // The streamed reader never reads the entries' bytes, so stored sizes cannot trip it;
    // the whole readers keep the bytes and want the size to lie within them.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        bool wholeAccepts;
        bool streamedAccepts;
    };
    // With a count of 4 the fourth record would begin in the payload, where four 'a' bytes read as
    // a key length of 0x61616161. A size of 66 is one more than the 65 payload bytes.
    const Case cases[] = {
        {"a record count of four billion", kCount, 0xFFFFFFFFu, false, false},
        {"one record more than the table holds", kCount, 4, false, false},
        {"a key length beyond the file", kFirstKeyLength, 0x7FFFFFFFu, false, false},
        {"a key length of four billion", kFirstKeyLength, 0xFFFFFFFFu, false, false},
        {"a path length beyond the file", kFirstKeyLength + 4 + 10, 1000, false, false},
        {"an entry size reaching past the end", kFirstSize, 40 + 25 + 1, false, false},
        {"an entry size of four billion", kFirstSize, 0xFFFFFFFFu, false, false},
        {"a stored size reaching past the end", kFirstStored, 1000, false, true},
        {"a stored size of four billion", kFirstStored, 0xFFFFFFFFu, false, true},
        {"a smaller size is only shorter", kFirstSize, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the forged fields from adding up.
        Bytes bytes = good;
        PutU32At(bytes, c.at, c.value);
        const Outcome outcome = LoadEveryWay(dir, bytes);
        EXPECT_EQ(outcome.whole, c.wholeAccepts);
        EXPECT_EQ(outcome.memory, c.wholeAccepts);
        EXPECT_EQ(outcome.streamed, c.streamedAccepts);
    }
}

TEST(CorruptArchive, SizesThatWrapRoundTheOffsetAreRejectedWhenStreamed) {
    TempDir dir;
    PakWriter writer;
    // The second entry would start at an offset that only fits after wrapping round 2^32.
    writer.Add("huge", "huge", Bytes(8, 'h')).size = 0xFFFFFFF0u;
    // In 32 bits, adding 0xFFFFFFF0 is the same as subtracting 16, so a wrapped offset for this
    // entry would fall 16 bytes before the payload and look as if it were inside the file.
    writer.Add("next", "next", Bytes(8, 'n'));
    ASSERT_TRUE(writer.WriteTo(dir / "wrap.pak"));
    PakFile pak;
    EXPECT_FALSE(pak.Load(nullptr, dir / "wrap.pak", PAK_LOAD_STREAMED));
    EXPECT_TRUE(IsEmpty(pak));
    PackagePAK package(dir / "wrap.pak");
    EXPECT_EQ(package.Open("next"), nullptr);
    EXPECT_EQ(package.Open("huge"), nullptr);
}

TEST(CorruptArchive, RandomDamageNeverReadsOutOfBounds) {
    TempDir dir;
    const Bytes good = Sample().Build();
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and table, where the damage matters.
            const size_t at = random() % (random() % 2 ? Sample().TableEnd() : bytes.size());
            bytes[at] = static_cast<uint8_t>(random());
        }
        if (random() % 3 == 0) bytes.resize(random() % bytes.size());
        // The outcome is dropped because some damage, such as a changed payload byte, can leave an
        // acceptable archive. What counts are the checks inside the helper.
        LoadEveryWay(dir, bytes);
    }
}

TEST(CorruptArchive, DamagedMountedArchiveFallsBackToTheDisk) {
    TempDir dir;
    Bytes bytes = Sample().Build();
    // Offset 57 is the record count, which now claims 65536 records where the table has three.
    PutU32At(bytes, 57, 0x10000);
    ASSERT_TRUE(PakWriter::WriteBytes(dir / "bad.pak", bytes));
    const std::string onDisk = dir.Write("data/a.bin", "disk copy");
    ASSERT_EQ(Quelm::Base::MountPackage(new PackagePAK(dir / "bad.pak")), 1);
    Quelm::Base::File file;
    ASSERT_EQ(file.Open(onDisk, Quelm::Base::FILE_MODE_READ), 1);
    EXPECT_EQ(file.GetEntry(), nullptr);
    EXPECT_EQ(file.GetSize(), 9);
    file.Close();
    Quelm::Base::UnmountAllPackages();
}
