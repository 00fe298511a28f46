/*
 * Checks the file utilities from name lookup through reading and writing to directory handling.
 * Lookup-order tests install a RecordingFileUtils as the shared instance, so the candidate paths
 * can be seen without any file on disk; the TEST_F cases get `fu`, `bundle` and `documents` from
 * the fixture, which starts them with a fresh instance over empty folders. Search tables and the
 * path cache live in that instance, so steps inside a test build on the ones before and cannot be
 * reordered freely. Plain TEST cases have no fixture to tidy up and must destroy the shared
 * instance themselves before returning.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/FileUtils_apple.h"
#include "tests/framework/netlib/FileUtilsTestSupport.h"
#include "tests/support/SpecialTargets.h"

using namespace netlib;
using fileutilstest::FileUtilsFixture;

namespace {

// One pair per lookup, directory first, then file name. A list rather than a set, so order and
// repeats are both compared.
typedef std::vector<std::pair<std::string, std::string>> Probes;

// Finds nothing and remembers every directory and file name it was asked about, in order.
class RecordingFileUtils : public FileUtilsApple {
public:
    // Calls init() itself, because the tests hand a new object straight to setDelegate() with no
    // step in between. The list is borrowed and has to outlive any lookup made through this
    // instance.
    explicit RecordingFileUtils(Probes* probes) : _probes(probes) { init(); }

protected:
    // The empty answer means "not here", which makes the search move on to its next candidate. A
    // non-empty one would end it early and hide the rest of the order.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override
    {
        _probes->emplace_back(directory, filename);
        return std::string();
    }

private:
    Probes* _probes;
};

// The portable forms of the directory operations, with a plain folder for relative names.
class PortableFileUtils : public FileUtils {
public:
    PortableFileUtils() { init(); }
    std::string getWritablePath() const override { return "/tmp/"; }

protected:
    // True for folders as well as files, since stat() succeeds on both; a dangling link counts as
    // absent because stat() follows links.
    bool isFileExistInternal(const std::string& path) const override
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
};

// The system gives directory entries in no fixed order, so both sides of a listing comparison go
// through this. Taking the list by value leaves the caller's copy untouched.
std::vector<std::string> sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TEST(FileUtilsResolution, SearchPathsAndResolutionDirectoriesAreTriedInOrder)
{
    // A candidate is search path + the name's own directory + resolution directory, with the file
    // name kept apart. "a/b.png" splits into "a/" and "b.png"; two search paths and two
    // resolutions give 2 x 2 = 4 probes, and the resolution changes fastest: "x/a/hd/", "x/a/",
    // "a/hd/", "a/".
    const struct {
        const char* name;
        std::vector<std::string> searchPaths;
        std::vector<std::string> resolutions;
        Probes expected;
    } cases[] = {
        {"a fresh instance looks in the name's own directory", {}, {}, {{"a/", "b.png"}}},
        {"search paths outside, resolution directories inside",
         {"x/", ""},
         {"hd/", ""},
         {{"x/a/hd/", "b.png"}, {"x/a/", "b.png"}, {"a/hd/", "b.png"}, {"a/", "b.png"}}},
        {"a search path without its slash gets one", {"x"}, {}, {{"x/a/", "b.png"}, {"a/", "b.png"}}},
    };
    for (const auto& c : cases) {
        Probes probes;
        // A new delegate for each case discards the search tables and cache left by the one
        // before.
        FileUtils::setDelegate(new RecordingFileUtils(&probes));
        FileUtils* fu = FileUtils::getInstance();
        // Empty lists are not passed on, so the first case tests the built-in defaults and not
        // what a setter makes of an empty list.
        if (!c.searchPaths.empty()) {
            fu->setSearchPaths(c.searchPaths);
        }
        if (!c.resolutions.empty()) {
            fu->setSearchResolutionsOrder(c.resolutions);
        }
        EXPECT_EQ(fu->fullPathForFilename("a/b.png"), "") << c.name;
        EXPECT_EQ(probes, c.expected) << c.name;
        // A failed lookup leaves no entry, so a file that appears later can still be found under
        // the same name.
        EXPECT_TRUE(fu->getFullPathCache().empty()) << c.name;
    }
    // The last delegate still points at a list that went out of scope with the loop, so it must go
    // before another test can use the shared instance.
    FileUtils::destroyInstance();
}

// Follows one instance through a chain of table changes; each expected table depends on the calls
// above it.
TEST(FileUtilsResolution, SearchTablesAreBuiltFromWhatTheCallerGives)
{
    Probes probes;
    FileUtils::setDelegate(new RecordingFileUtils(&probes));
    FileUtils* fu = FileUtils::getInstance();
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{""}));
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{""}));

    // Entries gain a missing slash, and "" (the default root) is appended as the last resort. The
    // original list keeps the caller's spelling, without the slash or the extra entry.
    fu->setSearchPaths({"res", "/abs/"});
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"res/", "/abs/", ""}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), (std::vector<std::string>{"res", "/abs/"}));
    // A caller who names "" decides its place: it stays first and is not appended a second time.
    fu->setSearchPaths({"", "res"});
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "res/"}));

    fu->setSearchPaths({"res"});
    // An ordinary addition goes in front of the trailing default root, so that root remains the
    // last place searched.
    fu->addSearchPath("late");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"res/", "late/", ""}));
    fu->addSearchPath("/first", true);
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"/first/", "res/", "late/", ""}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), (std::vector<std::string>{"/first", "res", "late"}));

    // Changing the root also changes the search table: relative "res" becomes "root/res/", the
    // default entry "" becomes "root/", and the absolute "/first/" stays as it is.
    fu->setDefaultResourceRootPath("root");
    EXPECT_EQ(fu->getDefaultResourceRootPath(), "root/");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"/first/", "root/res/", "root/late/", "root/"}));

    // Even an empty list leaves "" in the table; without it, files outside a resolution directory
    // would have no candidate.
    fu->setSearchResolutionsOrder({});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{""}));
    fu->setSearchResolutionsOrder({"hd", "sd/"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", "sd/", ""}));
    // Unlike addSearchPath(), a plain addition here lands after the "" entry, so "end/" is tried
    // only after the undecorated directory.
    fu->addSearchResolutionsOrder("top", true);
    fu->addSearchResolutionsOrder("end");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"top/", "hd/", "sd/", "", "end/"}));

    // Takes everything up to the last slash of the second name and puts it before the first:
    // "x/y/z.plist" gives "x/y/". With no slash there is nothing to prepend.
    EXPECT_EQ(fu->fullPathFromRelativeFile("b.png", "x/y/z.plist"), "x/y/b.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("b.png", "z.plist"), "b.png");
    FileUtils::destroyInstance();
}

TEST(FileUtilsInstance, SharedInstanceIsCreatedReplacedAndDestroyed)
{
    // Other tests in the same process may have left an instance behind, so start from none.
    FileUtils::destroyInstance();
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<FileUtilsApple*>(first), nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    // Handing back the current instance must change nothing. Deleting the old one before storing
    // the new would leave the shared pointer dangling.
    FileUtils::setDelegate(first);
    EXPECT_EQ(FileUtils::getInstance(), first);
    Probes probes;
    auto* replacement = new RecordingFileUtils(&probes);
    FileUtils::setDelegate(replacement);
    EXPECT_EQ(FileUtils::getInstance(), replacement);
    // A null delegate drops the replacement, and the next getInstance() builds a default instance
    // again.
    FileUtils::setDelegate(nullptr);
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isPopupNotify());
    fresh->setPopupNotify(false);
    EXPECT_FALSE(fresh->isPopupNotify());
    fresh->setPopupNotify(true);
    FileUtils::destroyInstance();
}

TEST_F(FileUtilsFixture, NamesResolveInTheBundleAndAreCached)
{
    // Reachable from "a/b.png" only with search path "x" and resolution "hd" together: "x/" + "a/"
    // + "hd/" + "b.png". Until both are added, the plain file is the only match.
    const std::string hd = bundle.Write("x/a/hd/b.png", "hd");
    const std::string plain = bundle.Write("a/b.png", "plain");
    EXPECT_EQ(fu->fullPathForFilename("a/b.png"), plain);
    EXPECT_EQ(fu->getFullPathCache().at("a/b.png"), plain);
    EXPECT_EQ(fu->getStringFromFile("a/b.png"), "plain");

    // Additions leave earlier answers in the cache until it is emptied.
    fu->addSearchPath("x", true);
    fu->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(fu->fullPathForFilename("a/b.png"), plain);
    // With the cache empty the search runs again, and the new first candidate, "x/a/hd/b.png", now
    // wins.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a/b.png"), hd);

    // The lookup dictionary substitutes the name searched; the answer is cached under the
    // name asked.
    ValueMap lookup;
    lookup["alias.png"] = Value("a/b.png");
    fu->setFilenameLookupDictionary(lookup);
    // Installing a dictionary clears the cache, since earlier answers were found without its
    // substitutions.
    EXPECT_TRUE(fu->getFullPathCache().empty());
    EXPECT_EQ(fu->fullPathForFilename("alias.png"), hd);
    EXPECT_EQ(fu->getFullPathCache().count("alias.png"), 1u);
    EXPECT_EQ(fu->getFullPathCache().count("a/b.png"), 0u);

    // Absolute paths are answered as given and not cached; missing names are not cached.
    EXPECT_EQ(fu->fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(fu->fullPathForFilename("missing.png"), "");
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->getFullPathCache().count("/no/such/file"), 0u);
    EXPECT_EQ(fu->getFullPathCache().count("missing.png"), 0u);

    EXPECT_TRUE(fu->isFileExist("a/b.png"));
    EXPECT_TRUE(fu->isFileExist(plain));
    EXPECT_FALSE(fu->isFileExist("missing.png"));
    EXPECT_FALSE(fu->isFileExist(""));
    // isFileExist() does look at the disk for an absolute path, whereas fullPathForFilename()
    // returns one unchecked.
    EXPECT_FALSE(fu->isFileExist(bundle / "missing.png"));

    // The cache is never tested again: a removed file still resolves, and opening it fails.
    ASSERT_EQ(::unlink(hd.c_str()), 0);
    EXPECT_EQ(fu->fullPathForFilename("alias.png"), hd);
    std::string text;
    ResizableBufferAdapter<std::string> adapter(&text);
    // The stale cache entry still supplies a path, so the failure surfaces at opening and is not
    // reported as CONTENT_NOT_FOUND.
    EXPECT_EQ(fu->getContents("alias.png", &adapter), FileUtils::ContentStatus::CONTENT_OPEN_FAILED);
}

// A relative name may contain ".." as long as it ends up inside the bundle. What counts is where
// the path leads, not whether it has dots.
TEST_F(FileUtilsFixture, NamesThatClimbOutOfTheBundleResolveToNothing)
{
    zvtest::TempDir outside;
    const std::string inside = bundle.Write("sub/inside.txt", "in");
    const std::string sibling = outside.Write("secret.txt", "secret");
    // The last component of the other folder's path. "../" plus this name reaches the existing
    // secret.txt only while both temporary folders share a parent, so the refusal is tested
    // against a real file.
    const std::string outsideName = outside.Path().substr(outside.Path().rfind('/') + 1);
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"../" + outsideName + "/secret.txt", ""},
        {"sub/../../" + outsideName + "/secret.txt", ""},
        {"sub/../sub/inside.txt", bundle / "sub/../sub/inside.txt"},
        {"./sub/inside.txt", bundle / "./sub/inside.txt"},
    };
    // The accepted names come back with their dots still in place: the check does not rewrite the
    // path it returns.
    for (const auto& c : cases) {
        EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;
        EXPECT_EQ(fu->isFileExist(c.name), !c.expected.empty()) << c.name;
    }
    EXPECT_EQ(fu->getStringFromFile("../" + outsideName + "/secret.txt"), "");
    // The limit concerns relative names only; an absolute path outside the bundle is read as
    // given.
    EXPECT_EQ(fu->getStringFromFile(sibling), "secret");
}

TEST_F(FileUtilsFixture, DirectoriesResolveAndAreCachedUnderTheNameAsked)
{
    ASSERT_TRUE(fu->createDirectory(bundle / "levels/one"));
    EXPECT_TRUE(fu->isDirectoryExist("levels"));
    // Cached under "levels", exactly as asked, with no slash added to the key.
    EXPECT_EQ(fu->getFullPathCache().count("levels"), 1u);
    EXPECT_TRUE(fu->isDirectoryExist(bundle / "levels/one"));
    EXPECT_FALSE(fu->isDirectoryExist("nowhere"));
    bundle.Write("file.txt", "x");
    // An existing plain file is not a directory, whether it is named relative to the bundle or by
    // its full path.
    EXPECT_FALSE(fu->isDirectoryExist("file.txt"));
    EXPECT_FALSE(fu->isDirectoryExist(bundle / "file.txt"));
}

TEST_F(FileUtilsFixture, LookupDictionaryIsLoadedOnlyFromTheExpectedLayout)
{
    const char* layout =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>metadata</key><dict><key>version</key><integer>%d</integer></dict>"
        "<key>filenames</key><dict><key>icon.png</key><string>real/icon.png</string></dict>"
        "</dict></plist>\n";
    char text[512];
    // The two files differ only in the version number, so a difference in outcome can come from
    // nothing else.
    std::snprintf(text, sizeof(text), layout, 2);
    bundle.Write("lookup-v2.plist", text);
    std::snprintf(text, sizeof(text), layout, 1);
    bundle.Write("lookup-v1.plist", text);
    const std::string real = bundle.Write("real/icon.png", "icon");

    // A missing file and an unaccepted version are both passed over quietly, which leaves
    // "icon.png" unmapped; no such file lies at the bundle's top, so it resolves to nothing.
    fu->loadFilenameLookupDictionaryFromFile("missing.plist");
    fu->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    EXPECT_EQ(fu->fullPathForFilename("icon.png"), "");
    fu->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(fu->fullPathForFilename("icon.png"), real);
    // The dictionary applies here too: "icon.png" becomes "real/icon.png" and then gets the "x/"
    // of the plist. The result is not checked against the disk, where no such file was written.
    EXPECT_EQ(fu->fullPathFromRelativeFile("icon.png", "x/y.plist"), "x/real/icon.png");
}

TEST_F(FileUtilsFixture, ContentsReportTheirStatus)
{
    const std::string empty = documents.Write("empty.bin", "");
    // Starts with old text so the empty file below has something to clear; an untouched buffer
    // would still read "old".
    std::string text = "old";
    ResizableBufferAdapter<std::string> textBuffer(&text);
    EXPECT_EQ(fu->getContents("", &textBuffer), FileUtils::ContentStatus::CONTENT_NOT_FOUND);
    EXPECT_EQ(fu->getContents("missing.txt", &textBuffer), FileUtils::ContentStatus::CONTENT_NOT_FOUND);
    EXPECT_EQ(fu->getContents(empty, &textBuffer), FileUtils::ContentStatus::CONTENT_OK);
    EXPECT_EQ(text, "");

    Data data;
    ResizableBufferAdapter<Data> dataBuffer(&data);
    // An empty file counts as a successful read, so callers must tell it from a missing one by the
    // status, not by the null Data.
    EXPECT_EQ(fu->getContents(empty, &dataBuffer), FileUtils::ContentStatus::CONTENT_OK);
    EXPECT_TRUE(data.isNull());
    // The length is passed explicitly because the literal starts with a zero byte and would
    // otherwise make an empty string.
    const std::string binary("\0\x01\xff\x00zz", 6);
    const std::string path = documents.Write("binary.bin", binary);
    EXPECT_EQ(fu->getContents(path, &dataBuffer), FileUtils::ContentStatus::CONTENT_OK);
    ASSERT_EQ(data.getSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 6), binary);
    // A shorter file shrinks the Data to exactly its bytes.
    documents.Write("binary.bin", "ab");
    EXPECT_EQ(fu->getContents(path, &dataBuffer), FileUtils::ContentStatus::CONTENT_OK);
    ASSERT_EQ(data.getSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 2), "ab");

    // Shrinking to nothing leaves no block behind (nor a freed one).
    EXPECT_EQ(fu->getContents(empty, &dataBuffer), FileUtils::ContentStatus::CONTENT_OK);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getSize(), 0);
    // After the empty read left no block, the same Data has to be able to allocate a new one.
    EXPECT_EQ(fu->getContents(path, &dataBuffer), FileUtils::ContentStatus::CONTENT_OK);

    // 99 is a value neither outcome can produce, so seeing 2 or 0 afterwards proves the call wrote
    // the size itself.
    ssize_t size = 99;
    unsigned char* block = fu->getFileData(path, "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 2), "ab");
    // The block belongs to the caller and is released with free(), not delete[].
    std::free(block);
    size = 99;
    EXPECT_EQ(fu->getFileData("missing.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// The cases share one path, so each write must replace contents of a different length.
TEST_F(FileUtilsFixture, WritesReplaceTheWholeFileAndReadBack)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "hello, world\n"},
        {"empty", ""},
        {"binary with zero bytes", std::string("\0\x7f\x80\xff\0", 5)},
        {"large", std::string(300000, 'q')},
    };
    const std::string path = documents / "out.bin";
    // Starts with 1000 bytes so that leftovers would show: the 13 bytes of the first case, written
    // without truncating, would leave 987 x's behind them.
    documents.Write("out.bin", std::string(1000, 'x'));
    for (const auto& c : cases) {
        EXPECT_TRUE(fu->writeStringToFile(c.bytes, path)) << c.name;
        // Read back by the test's own helper first; a fault shared by the writer and reader under
        // test could cancel out in the next check.
        EXPECT_EQ(zvtest::TempDir::Read(path), c.bytes) << c.name;
        EXPECT_EQ(fu->getStringFromFile(path), c.bytes) << c.name;
        const Data back = fu->getDataFromFile(path);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.getBytes()), static_cast<size_t>(back.getSize())),
                  c.bytes)
            << c.name;
        EXPECT_EQ(fu->getFileSize(path), static_cast<long>(c.bytes.size())) << c.name;

        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<ssize_t>(c.bytes.size()));
        EXPECT_TRUE(fu->writeDataToFile(data, path)) << c.name;
        EXPECT_EQ(zvtest::TempDir::Read(path), c.bytes) << c.name;
    }
    // Nothing but the file itself is left in its folder: the temporary copy was renamed.
    EXPECT_EQ(sorted(fu->listFiles(documents.Path())),
              sorted({documents.Path() + "/./", documents.Path() + "/../", path}));

    // The replaced file keeps its mode.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(fu->writeStringToFile("mode", path));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Missing parent folders are not created by a write, and an existing folder at the path is
    // refused and left in place.
    EXPECT_FALSE(fu->writeStringToFile("x", documents / "no/such/folder/file"));
    EXPECT_FALSE(fu->writeStringToFile("x", ""));
    ASSERT_TRUE(fu->createDirectory(documents / "adir"));
    EXPECT_FALSE(fu->writeStringToFile("x", documents / "adir"));
    EXPECT_TRUE(fu->isDirectoryExist(documents / "adir"));
}

// A save kept behind a link stays behind it, and a FIFO or device at the path takes the
// bytes in place instead of being replaced by a plain file.
TEST_F(FileUtilsFixture, WritesGoThroughLinksAndIntoSpecialFiles)
{
    ASSERT_TRUE(fu->createDirectory(documents / "special"));
    const std::string path = documents / "special/out.bin";
    // The helper answers with text, and an empty string is the pass. The first callback writes to
    // the fixed path, the second to whatever location the helper passes in.
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(
                  documents / "special", path, [&] { return fu->writeStringToFile("the bytes", path); },
                  [&](const std::string& at) { return fu->writeStringToFile("the bytes", at); }),
              "");
}

TEST_F(FileUtilsFixture, SizesExtensionsRenamesAndRemoves)
{
    bundle.Write("res/five.txt", "12345");
    EXPECT_EQ(fu->getFileSize("res/five.txt"), 5);
    // Two different answers for a missing file: 0 for a relative name that resolves to nothing, -1
    // for an absolute path. Testing for only one of them misses the other.
    EXPECT_EQ(fu->getFileSize("res/none.txt"), 0);
    EXPECT_EQ(fu->getFileSize(documents / "none.txt"), -1);

    // The extension runs from the last dot of the whole string to its end, in lower case. Folders
    // are not treated specially, so "dir.d/file" gives ".d/file" and ".hidden" is all extension.
    const struct {
        const char* path;
        const char* extension;
    } extensions[] = {
        {"Photo.JPG", ".jpg"},
        {"archive.tar.gz", ".gz"},
        {"dir.d/file", ".d/file"},
        {"noextension", ""},
        {"", ""},
        {"/a/b/.hidden", ".hidden"},
    };
    for (const auto& e : extensions) {
        EXPECT_EQ(fu->getFileExtension(e.path), e.extension) << e.path;
    }

    const std::string dir = documents / "dir";
    ASSERT_TRUE(fu->createDirectory(dir));
    documents.Write("dir/a", "A");
    EXPECT_TRUE(fu->renameFile(dir + "/", "a", "b"));
    EXPECT_EQ(zvtest::TempDir::Read(dir + "/b"), "A");
    // The folder and names are joined without adding a separator: "dir" + "a" means the file
    // "dira" beside the folder, not "dir/a". Callers must supply the slash.
    documents.Write("dira", "dir-a");
    EXPECT_TRUE(fu->renameFile(dir, "a", "b"));
    EXPECT_EQ(zvtest::TempDir::Read(documents / "dirb"), "dir-a");
    EXPECT_FALSE(fu->renameFile(dir + "/", "missing", "other"));
    EXPECT_TRUE(fu->renameFile(dir + "/b", dir + "/c"));

    EXPECT_TRUE(fu->removeFile(dir + "/c"));
    EXPECT_FALSE(fu->removeFile(dir + "/c"));
    EXPECT_FALSE(fu->isFileExist(dir + "/c"));
}

TEST_F(FileUtilsFixture, DirectoriesAreCreatedListedAndRemoved)
{
    const std::string top = documents / "a";
    ASSERT_TRUE(fu->createDirectory(documents / "a/b/c"));
    EXPECT_TRUE(fu->isDirectoryExist(documents / "a/b/c"));
    // Asking for a folder that already exists succeeds, so callers need not check first.
    EXPECT_TRUE(fu->createDirectory(documents / "a/b/c"));
    EXPECT_TRUE(fu->createDirectory(documents / "trailing/"));
    EXPECT_TRUE(fu->isDirectoryExist(documents / "trailing"));
    documents.Write("a/b/file.txt", "f");
    documents.Write("a/.hidden", "h");
    documents.Write("a/top.txt", "t");
    // A plain file in the middle of the path cannot become a folder, so creation fails.
    EXPECT_FALSE(fu->createDirectory(documents / "a/top.txt/below"));
    EXPECT_FALSE(fu->createDirectory(""));

    // The flat listing includes "./", "../" and hidden names, and marks folders with a closing
    // slash.
    EXPECT_EQ(sorted(fu->listFiles(top)),
              sorted({top + "/./", top + "/../", top + "/b/", top + "/top.txt", top + "/.hidden"}));
    // A trailing slash does not double the separator in the entries.
    EXPECT_EQ(sorted(fu->listFiles(top + "/")), sorted(fu->listFiles(top)));
    EXPECT_TRUE(fu->listFiles(documents / "missing").empty());

    // The list starts with an entry to show that results are appended. The recursive form leaves
    // out "./", "../" and ".hidden", which the flat one reports.
    std::vector<std::string> all{"kept"};
    fu->listFilesRecursively(top, &all);
    EXPECT_EQ(sorted(all), sorted({"kept", top + "/b/", top + "/b/c/", top + "/b/file.txt", top + "/top.txt"}));

    // Relative names are listed from the bundle.
    bundle.Write("pack/one.txt", "1");
    // Three entries for one file: "./", "../" and "one.txt".
    EXPECT_EQ(fu->listFiles("pack").size(), 3u);

    EXPECT_FALSE(fu->removeDirectory(""));
    // Removes the folder with everything below it; it need not be emptied first. A second attempt
    // reports failure, as nothing is left.
    EXPECT_TRUE(fu->removeDirectory(top));
    EXPECT_FALSE(fu->isDirectoryExist(top));
    EXPECT_FALSE(fu->removeDirectory(top));
}

TEST_F(FileUtilsFixture, PortableDirectoryFormsCreateEachLevel)
{
    // A separate local object, so the base class's own directory code runs while `fu` stays the
    // shared instance.
    PortableFileUtils portable;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"nested levels", documents / "p/q/r"},
        {"a trailing separator", documents / "s/t/"},
        {"a doubled separator", documents / "u//v"},
        {"backslashes count as separators", documents / "w\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(portable.createDirectory(c.path)) << c.name;
        EXPECT_TRUE(portable.isDirectoryExist(c.path)) << c.name;
    }
    EXPECT_TRUE(portable.isDirectoryExist(documents / "p/q"));
    // A backslash is an ordinary character in a POSIX name, and each level is created with its
    // separator kept. "w\x" therefore yields a folder named "w\" beside one named "w\x".
    EXPECT_TRUE(portable.isDirectoryExist(documents / "w\\"));
    documents.Write("p/q/r/file", "x");
    EXPECT_FALSE(portable.createDirectory(documents / "p/q/r/file/deeper"));
    EXPECT_TRUE(portable.removeDirectory(documents / "p"));
    EXPECT_FALSE(portable.isDirectoryExist(documents / "p"));
    EXPECT_FALSE(portable.removeDirectory(""));
}

TEST_F(FileUtilsFixture, WritablePathIsDocumentsOrTheOverride)
{
    EXPECT_EQ(fu->getWritablePath(), documents.Path() + "/");
    // The override is returned exactly as given, without the closing slash the default has;
    // setting an empty string switches back to the default.
    fu->setWritablePath("/elsewhere");
    EXPECT_EQ(fu->getWritablePath(), "/elsewhere");
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(), documents.Path() + "/");
}
