/*
 * Drives the packer from outside: opening and replacing archives, adding files and directory
 * listings, saving, extracting, and passing archive bytes through a chain of filters. The packer
 * holds one current archive, which OpenPak replaces and which adding a file creates when there is
 * none, so many checks ask whether GetPak is null. Filters are pushed by address and stay with the
 * test. They work on the bytes of the archive as a whole, on the way in when it is opened and on
 * the way out when it is saved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PakTestSupport.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/DirectoryListing.h"
#include "game/engine/packer/Packer.h"

using namespace Quelm::Packer;
using zvtest::Bytes;
using zvtest::TempDir;
using zvtools::PakWriter;

namespace {

// The empty second entry checks that a length of zero survives packing, and the 300-byte entry
// comes first so that its data starts right at the table's end.
PakWriter TwoEntries() {
    PakWriter writer;
    writer.Add("data\\course\\map.bin", "data\\course\\map.bin", Bytes(300, 'M'));
    writer.Add("data\\empty", "data\\empty", {});
    return writer;
}

// Logs what the chain asks of it; its output is its input with one byte appended.
class RecordingFilter : public IPakFilter {
public:
    // The log is borrowed and shared by several filters, so it must outlive them; the order of its
    // letters is the order of the calls.
    RecordingFilter(char name, std::string* log, bool produces = true) : name_(name), log_(log), produces_(produces) {}
    bool Process(uint8_t** outData, int* outLength, const uint8_t* data, int length) override {
        *log_ += std::string(1, name_) + "p";
        // The call is logged before this point, so a filter that declines still shows its "p". It
        // leaves the out parameters untouched.
        if (!produces_) return false;
        // There is room for one output at a time, so a successful Process must be followed by
        // Release before the next one.
        out_ = new uint8_t[length + 1];
        std::memcpy(out_, data, length);
        out_[length] = static_cast<uint8_t>(name_);
        *outData = out_;
        *outLength = length + 1;
        return true;
    }
    void Release() override {
        *log_ += std::string(1, name_) + "r";
        delete[] out_;
        // Clearing the pointer keeps the destructor from freeing the same buffer again.
        out_ = nullptr;
    }
    ~RecordingFilter() override { delete[] out_; }

private:
    char name_;
    std::string* log_;
    bool produces_;
    uint8_t* out_ = nullptr;
};

} // namespace

TEST(Packer, OpenPakReplacesTheCurrentArchive) {
    TempDir dir;
    ASSERT_TRUE(TwoEntries().WriteTo(dir / "a.pak"));
    PackerImpl* packer = CreatePacker();
    EXPECT_EQ(packer->GetLoadMode(), PAK_LOAD_WHOLE);
    EXPECT_EQ(packer->GetPak(), nullptr);
    // A null or empty path is turned down before any archive is made, unlike a path to a missing
    // file, which gives an empty archive further down.
    EXPECT_EQ(packer->OpenPak(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(packer->OpenPak(""), nullptr);

    PakFile* first = packer->OpenPak((dir / "a.pak").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(packer->GetPak(), first);
    EXPECT_EQ(first->GetEntries().size(), 2u);
    PakEntryInfo info;
    ASSERT_TRUE(first->FindEntry("DATA/course/MAP.bin", &info));
    EXPECT_EQ(zvtest::EntryText(info), std::string(300, 'M'));

    // A file that cannot be read still gives an (empty) current archive.
    PakFile* second = packer->OpenPak((dir / "missing.pak").c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(packer->GetPak(), second);
    EXPECT_TRUE(second->GetEntries().empty());

    // An empty path changes nothing.
    EXPECT_EQ(packer->OpenPak(""), nullptr);
    EXPECT_EQ(packer->GetPak(), second);

    packer->ClosePak(second);
    // Closing the current archive leaves the packer without one; null is accepted both here and by
    // DestroyPacker.
    EXPECT_EQ(packer->GetPak(), nullptr);
    packer->ClosePak(nullptr);
    DestroyPacker(packer);
    DestroyPacker(nullptr);
}

TEST(Packer, OpenPakFromMemoryUsesTheToolsLoadMode) {
    const Bytes bytes = TwoEntries().Build();
    PackerImpl packer;
    // Either half of a bad pair is enough for refusal: a null pointer with a length, or a valid
    // pointer with length 0.
    EXPECT_EQ(packer.OpenPak(nullptr, 10), nullptr);
    EXPECT_EQ(packer.OpenPak(bytes.data(), 0), nullptr);

    PakFile* whole = packer.OpenPak(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(whole, nullptr);
    PakEntryInfo info;
    ASSERT_TRUE(whole->FindEntry("data\\course\\map.bin", &info));
    ASSERT_NE(info.data, nullptr);

    // The mode takes effect at the next OpenPak, so the same bytes are opened again to see the
    // difference.
    packer.SetLoadMode(PAK_LOAD_STREAMED);
    PakFile* streamed = packer.OpenPak(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(streamed->FindEntry("data\\course\\map.bin", &info));
    EXPECT_EQ(info.data, nullptr);
    // In streamed mode there is no data pointer, and stored is counted from the start of the
    // archive. For the first entry that is exactly the end of the table.
    EXPECT_EQ(info.stored, TwoEntries().TableEnd());
}

TEST(Packer, AddFileUsesTheBareFileNameAndSaveWritesIt) {
    TempDir dir;
    const std::string deep = dir.Write("assets/cars/Taxi.MDL", "taxi model");
    const std::string other = dir.Write("assets/other.txt", "other");
    PackerImpl packer;
    packer.AddFile(nullptr);
    packer.AddFile("");
    // Ignored names do not create an archive, so Save has nothing to write and fails.
    EXPECT_EQ(packer.GetPak(), nullptr);
    EXPECT_FALSE(packer.Save((dir / "nothing.pak").c_str()));

    packer.AddFile(deep.c_str());
    ASSERT_NE(packer.GetPak(), nullptr);
    const std::string absent = dir / "assets/absent";
    const char* more[] = {other.c_str(), absent.c_str()};
    packer.AddFiles(nullptr, 2);
    // The absent file is skipped without spoiling the rest of the batch, so only other.txt joins
    // the list.
    packer.AddFiles(more, 2);
    std::list<std::string> names;
    packer.GetPak()->ListNames(&names);
    // The folders are dropped and the name is lowered, so assets/cars/Taxi.MDL becomes taxi.mdl.
    // The list also fixes the order, which is the order of adding.
    EXPECT_EQ(names, (std::list<std::string>{"taxi.mdl", "other.txt"}));

    EXPECT_FALSE(packer.Save(nullptr));
    ASSERT_TRUE(packer.Save((dir / "out.pak").c_str()));
    PakWriter expected;
    expected.Add("taxi.mdl", "taxi model");
    expected.Add("other.txt", "other");
    const Bytes bytes = expected.Build();
    // Comparing the whole file with one built by the separate writer covers header, table and
    // payload together, not just what the packer can read back.
    EXPECT_EQ(TempDir::Read(dir / "out.pak"), std::string(bytes.begin(), bytes.end()));

    // The target folder is made first, so the test does not depend on Extract creating it.
    std::filesystem::create_directories(dir / "x");
    EXPECT_FALSE(packer.Extract(nullptr));
    EXPECT_TRUE(packer.Extract((dir / "x").c_str()));
    EXPECT_EQ(TempDir::Read(dir / "x/taxi.mdl"), "taxi model");
}

TEST(Packer, AddDirectoryFindsNothingToListOnThisPlatform) {
    TempDir dir;
    dir.Write("folder/a.txt", "a");
    PackerImpl packer;
    packer.AddDirectory(nullptr, PACK_HIDDEN | PACK_RECURSE);
    packer.AddDirectory("", PACK_HIDDEN | PACK_RECURSE);
    packer.AddDirectory((dir / "folder").c_str(), PACK_HIDDEN | PACK_RECURSE);
    // With nothing listed, no file is added, and so no archive is created, whatever the flags.
    EXPECT_EQ(packer.GetPak(), nullptr);
}

TEST(Packer, DirectoryWalkKeysHiddenFilesAndSubfolders) {
    TempDir dir;
    dir.Write("root/pack/a.txt", "A");
    dir.Write("root/pack/.hidden", "H");
    dir.Write("root/pack/sub/b.txt", "B");
    dir.Write("root/pack/.secret/c.txt", "C");

    // A listing as a platform with a directory reader would fill it.
    auto makeListing = [&] {
        // A new listing is built for each call because it holds its subfolders through unique_ptr
        // and cannot be copied.
        Quelm::Base::DirectoryListing listing;
        listing.files.push_back({"a.txt", 0});
        listing.files.push_back({".hidden", 0});
        auto sub = std::make_unique<Quelm::Base::DirectoryListing>();
        sub->files.push_back({"b.txt", 0});
        // Subfolders carry their full path, on which their hidden state is judged, while files
        // carry only their name.
        listing.subdirectories.push_back({dir / "root/pack/sub", std::move(sub)});
        auto secret = std::make_unique<Quelm::Base::DirectoryListing>();
        secret->files.push_back({"c.txt", 0});
        listing.subdirectories.push_back({dir / "root/pack/.secret", std::move(secret)});
        return listing;
    };
    const auto attributes = [](const std::string& path) -> uint32_t {
        // Takes what follows the last slash; if there is no slash, npos + 1 wraps to 0 and the
        // whole string is the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        return name[0] == '.' ? Quelm::Base::FILE_ATTRIBUTE_HIDDEN : 0x20u;
    };

    struct Case {
        const char* what;
        int flags;
        std::list<std::string> keys;
    };
    // Keys begin with the name of the listed folder, and a folder's own files come before those of
    // its subfolders. c.txt is not hidden itself, but its folder .secret is, so it needs both
    // flags.
    const Case cases[] = {
        {"visible files of the folder only", 0, {"pack\\a.txt"}},
        {"hidden files too", PACK_HIDDEN, {"pack\\a.txt", "pack\\.hidden"}},
        {"into visible subfolders", PACK_RECURSE, {"pack\\a.txt", "pack\\sub\\b.txt"}},
        {"everything",
         PACK_HIDDEN | PACK_RECURSE,
         {"pack\\a.txt", "pack\\.hidden", "pack\\sub\\b.txt", "pack\\.secret\\c.txt"}},
    };
    for (const Case& c : cases) {
        PackerImpl packer;
        // The path ends in a slash here and not in the later calls; the keys start with pack in
        // both forms.
        packer.AddListing(dir / "root/pack/", makeListing(), c.flags, attributes);
        ASSERT_NE(packer.GetPak(), nullptr) << c.what;
        std::list<std::string> keys;
        packer.GetPak()->ListNames(&keys);
        EXPECT_EQ(keys, c.keys) << c.what;
    }

    // The bytes come from the files themselves.
    PackerImpl packer;
    packer.AddListing(dir / "root/pack", makeListing(), PACK_RECURSE, attributes);
    PakEntryInfo info;
    ASSERT_TRUE(packer.GetPak()->FindEntry("pack/sub/b.txt", &info));
    EXPECT_EQ(zvtest::EntryText(info), "B");

    // This platform reports every attribute bit, the hidden one included.
    PackerImpl strict;
    strict.AddListing(dir / "root/pack", makeListing(), PACK_RECURSE, Quelm::Base::GetFileAttributes);
    // Without PACK_HIDDEN every file and folder looks hidden and is passed over, so no archive
    // comes into being.
    EXPECT_EQ(strict.GetPak(), nullptr);
}

TEST(Packer, FilterChainKeepsOrderAndReleasesEachOutputOnce) {
    std::string log;
    RecordingFilter a('a', &log), b('b', &log, false), c('c', &log);
    PackerImpl packer;
    packer.PopFilter(); // nothing to pop
    EXPECT_EQ(packer.GetFilterCount(), 0);
    packer.PushFilter(nullptr);
    packer.PushFilter(&a);
    packer.PushFilter(&b);
    packer.PushFilter(&c);
    // Four pushes give a count of 3 because the null one is ignored.
    EXPECT_EQ(packer.GetFilterCount(), 3);

    const uint8_t input[] = {'x'};
    // a turns "x" into "xa", b declines, and c receives "xa" and makes "xac". An output may be
    // released only when the next filter has finished reading it.
    PackerImpl::Filtered out = packer.RunFilters(input, 1);
    // b produced nothing and passed a's output on; a's output went once c had its own.
    EXPECT_EQ(log, "apbpcpar");
    ASSERT_EQ(out.length, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), 3), "xac");
    // The last output is still held by its filter, so the result names the producer, and the
    // caller must hand it to ReleaseFiltered once the bytes are no longer needed.
    EXPECT_EQ(out.producer, &c);
    PackerImpl::ReleaseFiltered(out);
    EXPECT_EQ(log, "apbpcparcr");

    // Pop takes away the filter pushed last, which leaves a and b. As b declines, a's output is
    // now the final one and has to stay alive until the caller releases it.
    packer.PopFilter();
    EXPECT_EQ(packer.GetFilterCount(), 2);
    log.clear();
    out = packer.RunFilters(input, 1);
    EXPECT_EQ(out.producer, &a);
    PackerImpl::ReleaseFiltered(out);
    EXPECT_EQ(log, "apbpar");
}

TEST(Packer, CompressedArchiveRoundTripsThroughZlibFilters) {
    TempDir dir;
    PakWriter writer = TwoEntries();
    writer.Add("data\\text.txt", "data\\text.txt", zvtest::ToBytes(std::string(2000, 'z')));
    const Bytes plain = writer.Build();

    // Read: a deflated archive written independently, through an inflating filter.
    const Bytes packed = zvtest::Deflate(plain);
    // Makes sure the bytes really were compressed, so that the opens below cannot pass by reading
    // a plain archive.
    ASSERT_LT(packed.size(), plain.size());
    ASSERT_TRUE(PakWriter::WriteBytes(dir / "packed.pak", packed));
    zvtest::InflateFilter inflate;
    PackerImpl reader;
    reader.PushFilter(&inflate);
    for (const int mode : {PAK_LOAD_WHOLE, PAK_LOAD_STREAMED}) {
        reader.SetLoadMode(mode);
        PakFile* pak = reader.OpenPak((dir / "packed.pak").c_str());
        PakEntryInfo info;
        ASSERT_TRUE(pak->FindEntry("data/TEXT.txt", &info)) << mode;
        EXPECT_EQ(info.size, 2000u);
        // Streamed mode gives no data pointer, so only the whole mode has text to compare.
        if (mode == PAK_LOAD_WHOLE) { EXPECT_EQ(zvtest::EntryText(info), std::string(2000, 'z')); }
    }
    const Bytes bytesInMemory = packed;
    PakFile* fromMemory = reader.OpenPak(bytesInMemory.data(), static_cast<int>(bytesInMemory.size()));
    // The mode is still streamed from the last turn of the loop, so this checks the table only.
    EXPECT_EQ(fromMemory->GetEntries().size(), 3u);
    EXPECT_EQ(inflate.produced, inflate.released);

    // Write: the saved bytes inflate to exactly the plain archive.
    reader.SetLoadMode(PAK_LOAD_WHOLE);
    // The archive is opened again in whole mode so that Save has the entries' bytes at hand.
    reader.OpenPak((dir / "packed.pak").c_str());
    zvtest::DeflateFilter deflate;
    // Reading and saving use the same chain, so the inflating filter has to go before the
    // deflating one comes in, or both would run on Save.
    reader.PopFilter();
    reader.PushFilter(&deflate);
    ASSERT_TRUE(reader.Save((dir / "resaved.pak").c_str()));
    // One output for three entries: the archive is filtered as a single block, not entry by entry.
    EXPECT_EQ(deflate.produced, 1);
    EXPECT_EQ(deflate.released, 1);
    const std::string resaved = TempDir::Read(dir / "resaved.pak");
    // The result is inflated before comparing, so the test does not depend on the exact compressed
    // bytes.
    EXPECT_EQ(zvtest::Inflate(Bytes(resaved.begin(), resaved.end()), plain.size()), plain);
}

TEST(Packer, CorruptCompressedArchiveLoadsEmpty) {
    PakWriter writer = TwoEntries();
    Bytes packed = zvtest::Deflate(writer.Build());
    zvtest::InflateFilter inflate;
    PackerImpl reader;
    reader.PushFilter(&inflate);
    // Damage the stream in the middle, cut it short, and feed a stream that is not zlib.
    Bytes damaged = packed;
    // Flipping all eight bits guarantees that the byte changes, whatever its value was.
    damaged[damaged.size() / 2] ^= 0xFF;
    Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    Bytes foreign = writer.Build();
    // A zlib stream has 8 in the low four bits of its first byte, and 0x55 has 5. The byte must be
    // spoiled because a filter that declines passes its input on, and an untouched plain archive
    // could then load.
    foreign[0] = 0x55;
    for (const Bytes* bad : {&damaged, &cut, &foreign}) {
        PakFile* pak = reader.OpenPak(bad->data(), static_cast<int>(bad->size()));
        ASSERT_NE(pak, nullptr);
        EXPECT_TRUE(pak->GetEntries().empty());
        EXPECT_EQ(pak->GetEntryCount(), 0u);
    }
    // Equal counts show that no output of a failed load was left unreleased.
    EXPECT_EQ(inflate.produced, inflate.released);
}
