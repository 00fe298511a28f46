/*
 * Checks that archives come through loading, lookup, saving and extraction with the expected
 * contents, using PakWriter as an independent source of the format. Most tests build an archive,
 * write it to a temporary folder or keep it in memory, load it into a PakFile and compare entries
 * or whole files with known bytes. A whole load leaves the bytes in the PakFile, so it can be
 * saved or extracted. A streamed load leaves only offsets, so both are refused. Archives and
 * folders are locals of each test, so nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <list>
#include <string>

#include "PakTestSupport.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/Path.h"
#include "game/engine/packer/Packer.h"
#include "game/engine/packer/PakFile.h"

using namespace Quelm::Packer;
using zvtest::Bytes;
using zvtest::TempDir;
using zvtools::PakWriter;

namespace {

// Three entries as the game's archives store them (lower case, '\\' separators), one of
// them empty.
PakWriter ThreeEntries() {
    // Add takes the key, the stored path and the bytes. The sizes 20, 0 and 7 make the total of 27
    // that several tests expect, so a changed entry means changed numbers there.
    PakWriter writer;
    writer.Add("textures\\road.pvr", "textures\\road.pvr", zvtest::ToBytes("ROADBYTES-0123456789"));
    writer.Add("empty.bin", "empty.bin", {});
    writer.Add("ui\\menu\\title.png", "ui\\menu\\title.png", zvtest::ToBytes("PNGDATA"));
    return writer;
}

} // namespace

TEST(PakFile, WholeLoadKeepsHeaderTableAndBytes) {
    TempDir dir;
    PakWriter writer = ThreeEntries();
    // These come back as entry count 3, data size 20 + 0 + 7 = 27 and stored size 27, equal
    // because nothing is compressed. The fourth word has four different bytes, so a wrong byte
    // order would show.
    const uint32_t words[5] = {3, 27, 27, 0xAABBCCDD, 0};
    writer.SetHeaderWords(words);
    ASSERT_TRUE(writer.WriteTo(dir / "a.pak"));

    PakFile pak;
    ASSERT_TRUE(pak.Load(nullptr, dir / "a.pak", PAK_LOAD_WHOLE));
    EXPECT_EQ(pak.GetTag(), "pak");
    EXPECT_EQ(pak.GetEntryCount(), 3u);
    EXPECT_EQ(pak.GetDataSize(), 27u);
    EXPECT_EQ(pak.GetStoredSize(), 27u);
    EXPECT_EQ(pak.GetHeaderWord3(), 0xAABBCCDDu);
    // The sizes are asserted because the lines below index the blocks, which would read past the
    // end of a shorter vector.
    ASSERT_EQ(pak.GetEntries().size(), 3u);
    ASSERT_EQ(pak.GetDataBlocks().size(), 3u);
    EXPECT_EQ(pak.GetDataBlocks()[0].length, 20u);
    EXPECT_EQ(pak.GetDataBlocks()[1].length, 0u);

    PakEntryInfo info;
    ASSERT_TRUE(pak.FindEntry("textures\\road.pvr", &info));
    EXPECT_EQ(info.size, 20u);
    EXPECT_EQ(zvtest::EntryText(info), "ROADBYTES-0123456789");
    // An entry of no bytes is still found: the return value tells whether the key exists, not
    // whether it has data.
    ASSERT_TRUE(pak.FindEntry("empty.bin", &info));
    EXPECT_EQ(info.size, 0u);
    ASSERT_TRUE(pak.FindEntry("ui\\menu\\title.png", &info));
    EXPECT_EQ(zvtest::EntryText(info), "PNGDATA");
}

// The getters report the header as stored, while the entries come from the table itself. So the
// count reads 99 although three entries were loaded, and code that walks the entries must use the
// size of GetEntries.
TEST(PakFile, HeaderWordsAreKeptEvenWhenTheyDisagreeWithTheTable) {
    PakWriter writer = ThreeEntries();
    const uint32_t words[5] = {99, 1, 2, 3, 4};
    writer.SetHeaderWords(words);
    writer.SetHeaderValue(0x12345678); // never checked
    writer.SetTag("not-a-pak");        // never checked
    const Bytes bytes = writer.Build();

    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(pak.GetEntryCount(), 99u);
    EXPECT_EQ(pak.GetHeaderWord(4), 4u);
    EXPECT_EQ(pak.GetEntries().size(), 3u);
    EXPECT_EQ(pak.GetTag(), "not-a-pak");
}

TEST(PakFile, BigEndianArchiveIsByteSwapped) {
    PakWriter writer = ThreeEntries();
    writer.SetBigEndian(true);
    const Bytes bytes = writer.Build();
    // Checks the fixture before the reader: the flag byte is 0 and the word at byte 37 is stored
    // as 00 00 00 03, which puts the 3 at byte 40. Otherwise the load below could pass without
    // swapping anything.
    ASSERT_EQ(bytes[0], 0);
    // The first header word is 3 most significant byte first.
    ASSERT_EQ(bytes[37 + 3], 3);

    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(pak.GetEntryCount(), 3u);
    EXPECT_EQ(pak.GetDataSize(), 27u);
    PakEntryInfo info;
    ASSERT_TRUE(pak.FindEntry("ui\\menu\\title.png", &info));
    EXPECT_EQ(info.size, 7u);
    // Only the numbers are swapped; the entry's bytes stay in their order.
    EXPECT_EQ(zvtest::EntryText(info), "PNGDATA");
}

TEST(PakFile, TagWithoutNulKeepsThirtyOneCharacters) {
    PakWriter writer;
    // Fills the whole 32-byte field and leaves no room for a terminator. The reader gives the last
    // place to one, so 31 characters remain, and the entry after it must still be found.
    writer.SetTag(std::string(32, 'T'));
    writer.Add("a", "x");
    const Bytes bytes = writer.Build();
    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(pak.GetTag(), std::string(31, 'T'));
    // A null info is allowed when only the key's presence matters.
    EXPECT_TRUE(pak.FindEntry("a", nullptr));
}

TEST(PakFile, StreamedOpenKeepsAbsoluteOffsetsInsteadOfBytes) {
    TempDir dir;
    PakWriter writer;
    // 61 header bytes and records of 16 + 3 and 16 + 4 bytes end the table at byte 100.
    writer.Add("a", "aa", Bytes(10, 'A'));
    writer.Add("b", "bbb", Bytes(20, 'B'));
    // Fixes the expected offsets: 61 + 19 + 20 = 100 is where the first entry's bytes begin, and
    // the second's follow its 10 bytes at 110.
    ASSERT_EQ(writer.TableEnd(), 100u);
    ASSERT_TRUE(writer.WriteTo(dir / "s.pak"));

    PakFile pak;
    ASSERT_TRUE(pak.Load(nullptr, dir / "s.pak", PAK_LOAD_STREAMED));
    EXPECT_EQ(pak.GetLoadMode(), PAK_LOAD_STREAMED);
    PakEntryInfo info;
    ASSERT_TRUE(pak.FindEntry("a", &info));
    EXPECT_EQ(info.stored, 100u);
    EXPECT_EQ(info.size, 10u);
    EXPECT_EQ(info.data, nullptr);
    ASSERT_TRUE(pak.FindEntry("b", &info));
    EXPECT_EQ(info.stored, 110u);
    // In this mode the block's length field carries the entry's offset, not its 20 bytes; the size
    // has to be taken from FindEntry.
    EXPECT_EQ(pak.GetDataBlocks()[1].length, 110u);
    EXPECT_EQ(pak.GetDataBlocks()[1].data, nullptr);
}

TEST(PakFile, FindEntryNormalisesTheName) {
    PakWriter writer = ThreeEntries();
    writer.Add("Mixed\\Case.DAT", "stored as written");
    const Bytes bytes = writer.Build();
    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));

    struct Case {
        const char* what;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"exact key", "textures\\road.pvr", true},
        {"mixed case with forward slashes", "Textures/ROAD.pvr", true},
        {"doubled separators collapse", "ui//menu\\\\title.png", true},
        {"leading backslash retried without it", "\\textures\\road.pvr", true},
        {"leading slash retried without it", "/UI/Menu/Title.PNG", true},
        {"two leading separators collapse to one, then go", "\\\\empty.bin", true},
        {"a key stored with capitals is out of reach", "Mixed\\Case.DAT", false},
        {"unknown name", "textures\\grass.pvr", false},
        {"only a separator", "/", false},
        {"empty name", "", false},
    };
    for (const Case& c : cases) {
        PakEntryInfo info;
        EXPECT_EQ(pak.FindEntry(c.name, &info), c.found) << c.what;
    }
    // A null name is a plain miss, also when there is no info to fill.
    EXPECT_FALSE(pak.FindEntry(nullptr, nullptr));
}

TEST(PakFile, ListNamesAppendsInTableOrder) {
    const Bytes bytes = ThreeEntries().Build();
    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));
    std::list<std::string> names = {"already here"};
    // The result is the length of the list after appending, not the number of names added: one
    // already there plus three gives 4.
    EXPECT_EQ(pak.ListNames(&names), 4u);
    const std::list<std::string> expected = {"already here", "textures\\road.pvr", "empty.bin", "ui\\menu\\title.png"};
    EXPECT_EQ(names, expected);

    PakFile empty;
    std::list<std::string> two = {"x", "y"};
    // With nothing loaded the list is left as it was, and its own length of 2 comes back.
    EXPECT_EQ(empty.ListNames(&two), 2u);
    EXPECT_EQ(two.size(), 2u);
}

TEST(PakFile, MissingFileAndNoDataLeaveItEmpty) {
    TempDir dir;
    PakFile pak;
    EXPECT_FALSE(pak.Load(nullptr, dir / "absent.pak", PAK_LOAD_WHOLE));
    EXPECT_FALSE(pak.Load(nullptr, dir / "absent.pak", PAK_LOAD_STREAMED));
    EXPECT_EQ(pak.GetEntryCount(), 0u);
    EXPECT_TRUE(pak.GetEntries().empty());
    // A real byte with lengths 0 and -1 shows that the length alone is enough for refusal, just as
    // the null pointer is with length 10.
    const uint8_t byte = 1;
    EXPECT_FALSE(pak.LoadFromMemory(nullptr, nullptr, 10));
    EXPECT_FALSE(pak.LoadFromMemory(nullptr, &byte, 0));
    EXPECT_FALSE(pak.LoadFromMemory(nullptr, &byte, -1));
}

TEST(PakFile, AddFileAndSaveWriteTheFormatByteForByte) {
    TempDir dir;
    const std::string road = dir.Write("src/Road.PVR", "ROADBYTES-0123456789");
    const std::string none = dir.Write("src/empty.bin", "");
    const std::string title = dir.Write("src/title.png", "PNGDATA");

    PakFile pak;
    // A refused file must leave no entry behind, or the count of 3 below would be higher.
    EXPECT_FALSE(pak.AddFile("", road));
    EXPECT_FALSE(pak.AddFile("key", ""));
    EXPECT_FALSE(pak.AddFile("key", dir / "src/absent"));
    // The files are added in the order of ThreeEntries, because the saved table is compared with
    // that fixture byte for byte.
    ASSERT_TRUE(pak.AddFile("Textures//Road.PVR", road));
    ASSERT_TRUE(pak.AddFile("empty.bin", none));
    ASSERT_TRUE(pak.AddFile("UI/menu\\title.png", title));
    EXPECT_EQ(pak.GetEntryCount(), 3u);
    EXPECT_EQ(pak.GetDataSize(), 27u);
    EXPECT_EQ(pak.GetStoredSize(), 27u);
    // Keys take the lookup form, so what was packed is found again.
    PakEntryInfo info;
    ASSERT_TRUE(pak.FindEntry("textures/road.pvr", &info));
    EXPECT_EQ(info.key, "textures\\road.pvr");
    EXPECT_EQ(info.path, "textures\\road.pvr");

    ASSERT_TRUE(pak.Save(nullptr, dir / "out.pak"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pak.tmp"));
    const std::string saved = TempDir::Read(dir / "out.pak");
    const Bytes expected = ThreeEntries().Build();
    EXPECT_EQ(saved, std::string(expected.begin(), expected.end()));
}

// The old archive was written beside "NAME.tmp" and renamed over the name: a link to the
// archive lost its target's new bytes and a FIFO or device at the name became a plain file.
TEST(PakFile, SaveGoesThroughLinksAndIntoSpecialFiles) {
    TempDir dir;
    PakFile pak;
    const std::string folder = dir / "special";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/out.pak";
    // The helper answers with a text, and an empty one means that it found nothing wrong. The
    // first callback saves to the fixed path, the second to whatever path the helper passes in.
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(
                  folder, path, [&] { return pak.Save(nullptr, path); },
                  [&](const std::string& at) { return pak.Save(nullptr, at); }),
              "");
}

TEST(PakFile, SaveOfAnEmptyArchiveIsJustTheHeader) {
    TempDir dir;
    PakFile pak;
    ASSERT_TRUE(pak.Save(nullptr, dir / "empty.pak"));
    const Bytes expected = PakWriter().Build();
    ASSERT_EQ(expected.size(), 61u);
    const std::string saved = TempDir::Read(dir / "empty.pak");
    EXPECT_EQ(saved, std::string(expected.begin(), expected.end()));
}

TEST(PakFile, WholeLoadThenSaveReproducesTheArchive) {
    TempDir dir;
    PakWriter writer = ThreeEntries();
    ASSERT_TRUE(writer.WriteTo(dir / "in.pak"));
    PakFile pak;
    ASSERT_TRUE(pak.Load(nullptr, dir / "in.pak", PAK_LOAD_WHOLE));
    ASSERT_TRUE(pak.Save(nullptr, dir / "again.pak"));
    EXPECT_EQ(TempDir::Read(dir / "again.pak"), TempDir::Read(dir / "in.pak"));
}

TEST(PakFile, StreamedArchiveIsNeitherSavedNorExtracted) {
    TempDir dir;
    ASSERT_TRUE(ThreeEntries().WriteTo(dir / "in.pak"));
    // The existing file shows that Save refuses before it opens its target; opening it for writing
    // first would already have emptied it.
    dir.Write("keep.pak", "old contents");
    PakFile pak;
    ASSERT_TRUE(pak.Load(nullptr, dir / "in.pak", PAK_LOAD_STREAMED));
    // It holds offsets, not bytes: writing them would read through null.
    EXPECT_FALSE(pak.Save(nullptr, dir / "keep.pak"));
    EXPECT_EQ(TempDir::Read(dir / "keep.pak"), "old contents");
    // The folder is made beforehand so that the missing road.pvr comes from the refusal and not
    // from a missing folder.
    std::filesystem::create_directories(dir / "out/textures");
    EXPECT_FALSE(pak.Extract(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/textures/road.pvr"));
}

TEST(PakFile, ExtractWritesEntriesIntoExistingFoldersOnly) {
    TempDir dir;
    PakWriter writer = ThreeEntries();
    // This entry follows title.png in the table, so finding it on disk shows that Extract carries
    // on after an entry fails and reports the failure at the end.
    writer.Add("flat.txt", "flat.txt", zvtest::ToBytes("flat"));
    const Bytes bytes = writer.Build();
    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));

    std::filesystem::create_directories(dir / "out/textures");
    // "ui/menu" does not exist and folders are not made here: that entry fails.
    EXPECT_FALSE(pak.Extract(dir / "out"));
    EXPECT_EQ(TempDir::Read(dir / "out/textures/road.pvr"), "ROADBYTES-0123456789");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(dir / "out/empty.bin"), 0u);
    EXPECT_EQ(TempDir::Read(dir / "out/flat.txt"), "flat");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/ui"));

    std::filesystem::create_directories(dir / "all/textures");
    std::filesystem::create_directories(dir / "all/ui/menu");
    // With the folders in place the same archive extracts completely, and a separator at the end
    // of the target is accepted.
    EXPECT_TRUE(pak.Extract(dir / "all/"));
    EXPECT_EQ(TempDir::Read(dir / "all/ui/menu/title.png"), "PNGDATA");
}

TEST(PakFile, ExtractRefusesPathsThatLeaveTheFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "out/sub");
    PakWriter writer;
    // Key and path differ here because Extract goes by the path. The first two climb out, one with
    // '\\' and one by entering "sub" and going up twice. "ok..txt" has two dots inside a name,
    // which is not a step upwards.
    writer.Add("a", "..\\escaped.txt", zvtest::ToBytes("evil"));
    writer.Add("b", "sub/../../escaped2.txt", zvtest::ToBytes("evil"));
    writer.Add("c", "/rooted.txt", zvtest::ToBytes("inside"));
    writer.Add("d", "sub\\ok..txt", zvtest::ToBytes("fine"));
    const Bytes bytes = writer.Build();
    PakFile pak;
    ASSERT_TRUE(pak.LoadFromMemory(nullptr, bytes.data(), static_cast<int>(bytes.size())));

    // Two refused entries make the result false, yet the other two are still written.
    EXPECT_FALSE(pak.Extract(dir / "out"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped2.txt"));
    // A leading separator stays inside: the folder is put in front of it.
    EXPECT_EQ(TempDir::Read(dir / "out/rooted.txt"), "inside");
    EXPECT_EQ(TempDir::Read(dir / "out/sub/ok..txt"), "fine");
    // Nor is an empty folder taken as the file system's root.
    EXPECT_FALSE(pak.Extract(""));
}

TEST(PakFile, ReadingAndWritingLeaveTheProcessLocaleAlone) {
    TempDir dir;
    // With a null name setlocale only asks for the current setting. The answer is copied into a
    // string because a later setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(ThreeEntries().WriteTo(dir / "in.pak"));
    PakFile pak;
    ASSERT_TRUE(pak.Load(nullptr, dir / "in.pak", PAK_LOAD_WHOLE));
    ASSERT_TRUE(pak.Save(nullptr, dir / "out.pak"));
    PakFile streamed;
    ASSERT_TRUE(streamed.Load(nullptr, dir / "in.pak", PAK_LOAD_STREAMED));
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}
