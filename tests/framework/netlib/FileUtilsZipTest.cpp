#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/netlib/FileUtils.h"
#include "tests/framework/netlib/FileUtilsTestSupport.h"

using namespace netlib;

namespace {

// Entries made by Python's own zip writer: a deflated text in a folder, a stored binary
// block, an empty entry and a name that differs from another only in case.
const char* kMakeZip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('data/a.txt'), b'alpha ' * 2000, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo('bin.dat'), bytes(range(256)) * 4, compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('empty.txt'), b'', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo('Case.txt'), b'upper', compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('../escape.txt'), b'out', compress_type=zipfile.ZIP_STORED)
)";

class FileUtilsZipTest : public fileutilstest::FileUtilsFixture {
protected:
    void SetUp() override
    {
        FileUtilsFixture::SetUp();
        zipPath = documents / "pack.zip";
        ASSERT_TRUE(runPython(scratch, kMakeZip, zipPath));
        archive = zvtest::TempDir::Read(zipPath);
        ASSERT_GT(archive.size(), 100u);
    }

    // The entry's bytes, or "<null>" when the read fails; a failure must leave size 0.
    std::string entry(const std::string& zip, const std::string& name)
    {
        ssize_t size = 1234;
        unsigned char* block = fu->getFileDataFromZip(zip, name, &size);
        if (block == nullptr) {
            EXPECT_EQ(size, 0) << name;
            return "<null>";
        }
        std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(size));
        std::free(block);
        return bytes;
    }

    zvtest::TempDir scratch;
    std::string zipPath;
    std::string archive;
};

std::string byteRange()
{
    std::string bytes;
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 256; ++i) {
            bytes += static_cast<char>(i);
        }
    }
    return bytes;
}

} // namespace

TEST_F(FileUtilsZipTest, EntriesAreReadByTheirExactName)
{
    std::string alpha;
    for (int i = 0; i < 2000; ++i) {
        alpha += "alpha ";
    }
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"data/a.txt", alpha}, {"bin.dat", byteRange()}, {"empty.txt", ""},
        {"Case.txt", "upper"}, {"case.txt", "<null>"},   {"missing.txt", "<null>"},
        {"data/", "<null>"},   {"", "<null>"},           {"../escape.txt", "out"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry(zipPath, c.name), c.expected) << c.name;
    }
    EXPECT_EQ(entry("", "bin.dat"), "<null>");
    EXPECT_EQ(entry(documents / "missing.zip", "bin.dat"), "<null>");
    EXPECT_EQ(fu->getFileDataFromZip(zipPath, "missing.txt", nullptr), nullptr);
}

TEST_F(FileUtilsZipTest, DamagedArchivesFailCleanly)
{
    // Every cut of the archive: none may read out of bounds or hand back a wrong entry.
    for (size_t cut = 0; cut < archive.size(); cut += 7) {
        const std::string path = scratch.Write("cut.zip", archive.substr(0, cut));
        const std::string got = entry(path, "bin.dat");
        EXPECT_TRUE(got == "<null>" || got == byteRange()) << "cut at " << cut;
    }

    // Damaged compressed bytes fail the inflate or the checksum.
    std::string flipped = archive;
    const size_t data = flipped.find("data/a.txt") + 10;
    for (size_t i = data + 4; i < data + 24; ++i) {
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    }
    EXPECT_EQ(entry(scratch.Write("flipped.zip", flipped), "data/a.txt"), "<null>");

    // A stored entry whose bytes were changed fails its checksum.
    std::string stored = archive;
    const size_t binary = stored.find("bin.dat") + 7;
    stored[binary + 100] = static_cast<char>(stored[binary + 100] ^ 0x01);
    EXPECT_EQ(entry(scratch.Write("stored.zip", stored), "bin.dat"), "<null>");

    // A central directory that claims a huge size: the read ends early and fails instead of
    // reporting bytes that were never there.
    std::string huge = archive;
    size_t central = huge.find("PK\x01\x02");
    while (central != std::string::npos) {
        const size_t nameLength =
            static_cast<unsigned char>(huge[central + 28]) | (static_cast<unsigned char>(huge[central + 29]) << 8);
        if (huge.compare(central + 46, nameLength, "bin.dat") == 0) {
            huge[central + 24] = '\xff';
            huge[central + 25] = '\xff';
            huge[central + 26] = '\xff';
            huge[central + 27] = '\x7f';
        }
        central = huge.find("PK\x01\x02", central + 4);
    }
    EXPECT_EQ(entry(scratch.Write("huge.zip", huge), "bin.dat"), "<null>");

    EXPECT_EQ(entry(scratch.Write("garbage.zip", std::string(4096, 'Z')), "bin.dat"), "<null>");
}
