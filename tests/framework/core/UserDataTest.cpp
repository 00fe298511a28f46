// User data: the typed user-defaults wrappers and their plain exports, dates, whole-file
// reads from the install path and the framework bundle, and "config.txt".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "framework/core/PlatformUtils.h"
#include "framework/core/UserData.h"
#include "framework/core/WyxLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace WyxExtension;

using zvtest::ReadFile;
using zvtest::WriteFile;

// Points the process-wide paths, defaults store and config singleton at a private directory for
// each test, and collects log lines. All of that state outlives a fixture object, so TearDown has
// to put it back.
class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and skips the test body, so no test runs against an
        // empty root.
        ASSERT_FALSE(temp_.Path().empty());
        root_ = temp_.Path();
        fs::create_directories(root_ / "Documents");
        fs::create_directories(root_ / "Bundle");
        // The old paths must be read before the two setters below overwrite them; TearDown has no
        // other source for them.
        oldDocs_ = zvp::Paths::DocumentsDir();
        oldBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetDocumentsDir((root_ / "Documents").string());
        zvp::Paths::SetBundleResourceDir((root_ / "Bundle").string());
        zvp::UserDefaults::SetSettingsDir("");
        // The reload follows the path changes, so the store that gets read belongs to this test's
        // directory and not to the previous one's.
        zvp::UserDefaults::Reload();
        installPath.clear();
        temp_str_path.clear();
        // The singleton is dropped so that the next sharedManager() call starts over with the new
        // Documents directory.
        ConfigSettingsFile::INTERNAL_reset();
        INTERNAL_WYX_setLogObserver([this](const std::string& l) { log_.push_back(l); });
    }
    void TearDown() override {
        // The observer captured this, so it must be removed before the fixture is destroyed, or a
        // later log line would write into a dead object.
        INTERNAL_WYX_setLogObserver(nullptr);
        ConfigSettingsFile::INTERNAL_reset();
        installPath.clear();
        zvp::Paths::SetDocumentsDir(oldDocs_);
        zvp::Paths::SetBundleResourceDir(oldBundle_);
        zvp::UserDefaults::Reload();
    }
    // Searches for a substring in everything logged since SetUp. The list is not cleared between
    // steps, so a match may come from an earlier call in the same test.
    bool Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    zvtest::TempDir temp_;
    fs::path root_;
    std::string oldDocs_, oldBundle_;
    std::vector<std::string> log_;
};

TEST_F(UserDataTest, TypedEntriesAndDefaults) {
    EXPECT_EQ(getUserDataInt("lives", 3), 3);
    EXPECT_EQ(getUserDataString("name", "none"), "none");
    setUserDataInt("lives", 5);
    // 0.75 has an exact binary form, so the value read back can be compared with plain equality.
    setUserDataFloat("volume", 0.75f);
    // 2^40 does not fit in 32 bits, so a store that narrowed the value would be caught.
    setUserDataLong("stamp", 1LL << 40);
    setUserDataBool("music", false);
    // The quotes, the newline and the two-byte UTF-8 character are there to break a store that
    // fails to escape or encode its text.
    setUserDataString("name", "Driver \"1\"\n\xC3\xA9");
    // This call sits between the writes and the reads to show that it disturbs none of the
    // entries.
    setUserDataName("ignored");
    EXPECT_EQ(getUserDataInt("lives", 3), 5);
    EXPECT_EQ(getUserDataFloat("volume", 1), 0.75f);
    EXPECT_EQ(getUserDataLong("stamp", 0), 1LL << 40);
    EXPECT_FALSE(getUserDataBool("music", true));
    EXPECT_EQ(getUserDataString("name", ""), "Driver \"1\"\n\xC3\xA9");
    EXPECT_EQ(temp_ios_json_sys_save, "Driver \"1\"\n\xC3\xA9");

    // The store is a file beside Documents, read back by a new process.
    EXPECT_TRUE(fs::exists(root_ / "Preferences" / zvp::UserDefaults::kFileName));
    zvp::UserDefaults::Reload();
    EXPECT_EQ(getUserDataLong("stamp", 0), 1LL << 40);
    EXPECT_EQ(getUserDataString("name", ""), "Driver \"1\"\n\xC3\xA9");

    // Readings of another type.
    setUserDataString("count", "12 cars");
    // Text read as an integer yields its leading digits, so "12 cars" gives 12 and not the
    // default.
    EXPECT_EQ(getUserDataInt("count", -1), 12);
    EXPECT_TRUE(getUserDataBool("count", false));
    // The conversion does not work the other way: lives holds the integer 5, and asking for a
    // string gives the default, not "5".
    EXPECT_EQ(getUserDataString("lives", "default"), "default");
    // 0.75 is cut to 0. The default of -1 is for a missing key, not for a value that loses its
    // fraction.
    EXPECT_EQ(getUserDataInt("volume", -1), 0);
    EXPECT_TRUE(getUserDataBool("lives", false));
    setUserDataString("word", "abc");
    // The key exists, so text without leading digits reads as 0 and the default 9 is not used.
    EXPECT_EQ(getUserDataInt("word", 9), 0);
}

TEST_F(UserDataTest, PlainExports) {
    __c_wyx_ios_set_user_data_int("a", 7);
    __c_wyx_ios_set_user_data_float("b", 1.5f);
    // Minus nine billion lies outside the 32-bit range, which checks both the width and the sign
    // of the export.
    __c_wyx_ios_set_user_data_long("c", -9000000000LL);
    __c_wyx_ios_set_user_data_bool("d", true);
    __c_wyx_ios_set_user_data_string("e", "text");
    EXPECT_EQ(__c_wyx_ios_get_user_data_int("a", 0), 7);
    EXPECT_EQ(__c_wyx_ios_get_user_data_float("b", 0), 1.5f);
    EXPECT_EQ(__c_wyx_ios_get_user_data_long("c", 0), -9000000000LL);
    EXPECT_TRUE(__c_wyx_ios_get_user_data_bool("d", false));
    EXPECT_STREQ(__c_wyx_ios_get_user_data_string("e", "x"), "text");
    const char* fallback = "fallback";
    // EXPECT_EQ on two char pointers compares addresses, so the caller's own fallback pointer has
    // to come back, not a copy of its text.
    EXPECT_EQ(__c_wyx_ios_get_user_data_string("missing", fallback), fallback);
    EXPECT_EQ(__c_wyx_ios_get_user_data_string("a", fallback), fallback); // not a string
    EXPECT_EQ(__c_wyx_ios_get_user_data_int(nullptr, 4), 4);
}

TEST_F(UserDataTest, Dates) {
    EXPECT_EQ(dateForKey("last"), nullptr);
    saveDate("last", 1700000123L);
    long* d = dateForKey("last");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d, 1700000123L);
    // dateForKey hands back a separately allocated long that the caller must delete; null is its
    // way of saying there is no date.
    delete d;
    zvp::UserDefaults::SetDate("frac", 12.75);
    long* f = dateForKey("frac");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*f, 12L);
    delete f;
    setUserDataInt("notdate", 5);
    // An entry of another type gives no date, even though the stored 5 could be taken for a number
    // of seconds.
    EXPECT_EQ(dateForKey("notdate"), nullptr);

    // Dates come from a file that may be damaged: one beyond what a long holds saturates,
    // one that is not a number at all reads as no date.
    struct Case {
        const char* key;
        double stored;
        bool present;
        long seconds;
    };
    // The third value is 2^63 - 1024, the largest double below 2^63, so it must convert exactly
    // and not saturate. Fractions are cut towards zero: -12.75 gives -12, where rounding down
    // would give -13. The limits expect a 64-bit long.
    const Case cases[] = {
        {"far future", 1e300, true, std::numeric_limits<long>::max()},
        {"far past", -1e300, true, std::numeric_limits<long>::min()},
        {"just below 2^63", 9223372036854774784.0, true, 9223372036854774784L},
        {"before 1970", -12.75, true, -12L},
        {"infinite", HUGE_VAL, false, 0},
        {"not a number", std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        zvp::UserDefaults::SetDate(c.key, c.stored);
        long* got = dateForKey(c.key);
        ASSERT_EQ(got != nullptr, c.present);
        if (got) { EXPECT_EQ(*got, c.seconds); }
        // Deleting null does nothing, so the rows without a date need no branch here.
        delete got;
    }
}

TEST_F(UserDataTest, InstallPathsAndWholeFileReads) {
    // The setter guarantees a trailing slash and adds one only when it is lacking: "/data/app"
    // gains it, "/data/app/" stays as it is, and empty text becomes "/".
    setPathInstall("");
    EXPECT_EQ(installPath, "/");
    setPathInstall("/data/app");
    EXPECT_EQ(installPath, "/data/app/");
    setPathInstall("/data/app/");
    EXPECT_EQ(installPath, "/data/app/");
    // Clearing the path undoes the setters above, so the lookups below start from the bundle
    // again.
    installPath.clear();

    WriteFile(root_ / "Bundle" / "tables" / "t.bin", "0123456789");
    EXPECT_FALSE(isFullPath("tables/t.bin"));
    EXPECT_FALSE(isFullPath(nullptr));
    // A relative name goes under the install path, which starts as the bundle.
    EXPECT_STREQ(getDataPathFromInstall("tables/t.bin"), ((root_ / "Bundle").string() + "/tables/t.bin").c_str());
    const std::string full = (root_ / "Bundle" / "tables" / "t.bin").string();
    EXPECT_TRUE(isFullPath(full.c_str()));
    // This compares pointers: a full path is returned as the very argument, without being copied
    // or prefixed.
    EXPECT_EQ(getDataPathFromInstall(full.c_str()), full.c_str());

    struct Case {
        const char* name;
        unsigned offset;
        // A size of 0 asks for everything from the offset onwards. A range that runs past the end
        // fails as a whole and is not shortened: offset 8 plus 4 bytes is 12, but the file has 10.
        unsigned size;
        bool ok;
        const char* data;
    };
    const Case cases[] = {
        {"whole file", 0, 0, true, "0123456789"}, {"middle", 3, 4, true, "3456"},
        {"to the end", 6, 4, true, "6789"},       {"rest from an offset", 4, 0, true, "456789"},
        {"past the end", 8, 4, false, nullptr},   {"offset beyond", 20, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker address that is never dereferenced; it shows whether a failed read has written
        // to the output pointer.
        char* out = reinterpret_cast<char*>(0x1);
        unsigned size = c.size;
        const bool ok = getDataFromPath(&out, "tables/t.bin", c.offset, size);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            // The size argument works both ways: the row with offset 4 and size 0 goes in as 0 and
            // must come back as 6 for the data to match.
            EXPECT_EQ(std::string(out, size), c.data);
            // The buffer belongs to the caller and is released with free, not delete.
            std::free(out);
        } else {
            EXPECT_EQ(out, reinterpret_cast<char*>(0x1)); // untouched
        }
    }
    char* out = nullptr;
    unsigned size = 0;
    EXPECT_FALSE(getDataFromPath(&out, "missing.bin", 0, size));
    EXPECT_TRUE(Logged("WyxExtension ERROR : the path is invalid \n"));
    EXPECT_TRUE(Logged("full path data open is : "));
    WriteFile(root_ / "Bundle" / "empty.bin", "");
    // An empty file is a successful read of 0 bytes, unlike the missing file above, which fails.
    EXPECT_TRUE(getDataFromPath(&out, "empty.bin", 0, size));
    EXPECT_EQ(size, 0u);
    std::free(out);
}

TEST_F(UserDataTest, AssetReadsFallBackToTheFrameworkBundle) {
    // The picture exists only in the framework's subdirectory, so finding it by its bare name
    // proves the second lookup.
    WriteFile(root_ / "Bundle" / kFrameworkBundleDir / "badge.png", "PNGDATA");
    unsigned size = 0;
    char* data = readDataFromAssert("badge.png", size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size), "PNGDATA");
    std::free(data);
    EXPECT_TRUE(Logged("GET PATH IOS FROM BUNDLE"));
    size = 0;
    EXPECT_EQ(readDataFromAssert("nothing.png", size), nullptr);

    WriteFile(root_ / "Bundle" / "music.ogg", std::string(1234, 'm'));
    // start holds 99 beforehand, so the 0 expected below must have been written by the call.
    unsigned start = 99, length = 0;
    FILE* f = readFileFromPathAssert("music.ogg", start, length);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 1234u);
    // The stream comes back positioned at its end, so a caller has to seek to start before
    // reading. Closing it is also the caller's job.
    EXPECT_EQ(std::ftell(f), 1234);
    std::fclose(f);
    EXPECT_EQ(readFileFromPathAssert("nothing.ogg", start, length), nullptr);
}

TEST_F(UserDataTest, ConfigFileWithItsDefaults) {
    const fs::path config = root_ / "Documents" / "config.txt";
    ConfigSettingsFile* c = ConfigSettingsFile::sharedManager();
    EXPECT_EQ(c, ConfigSettingsFile::sharedManager());
    // Missing: written with the defaults, pretty-printed.
    ASSERT_TRUE(fs::exists(config));
    const std::string text = ReadFile(config);
    // Compact JSON for this content would have no newline, so finding one is the sign of
    // pretty-printing.
    EXPECT_NE(text.find('\n'), std::string::npos);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["acceleration"].GetDouble(), 0.3);
    EXPECT_EQ(c->getConfigValueForKey("acceleration").asDouble(), 0.3);
    EXPECT_EQ(c->getDefaultConfig().at("acceleration").asDouble(), 0.3);

    // Re-read on every request; a key the file lacks takes the default in memory only.
    WriteFile(config, "{\"speed\": 12, \"name\": \"taxi\", \"nested\": {\"a\": [1, 2.5]}}");
    // No refresh is called between writing the file and this request; the new value shows that the
    // request itself reads the file.
    EXPECT_EQ(c->getConfigValueForKey("speed").asInt(), 12);
    EXPECT_EQ(c->getConfigValueForKey("name").asString(), "taxi");
    EXPECT_EQ(c->getConfigValueForKey("nested").asValueMap().at("a").asValueVector()[1].asDouble(), 2.5);
    EXPECT_EQ(c->getConfigValueForKey("acceleration").asDouble(), 0.3);
    EXPECT_EQ(c->configContent().count("acceleration"), 1u);
    // The default was merged into the content in memory, but the file on disk must not gain the
    // key.
    EXPECT_EQ(ReadFile(config).find("acceleration"), std::string::npos);
    // With neither a file entry nor a default, the answer is a value of type NONE.
    EXPECT_EQ(c->getConfigValueForKey("unknown").getType(), netlib::Value::Type::NONE);

    // A damaged file reads as an empty dictionary; the defaults still answer.
    WriteFile(config, "{\"speed\": ");
    EXPECT_EQ(c->getConfigValueForKey("speed").getType(), netlib::Value::Type::NONE);
    EXPECT_EQ(c->getConfigValueForKey("acceleration").asDouble(), 0.3);
    WriteFile(config, std::string(100000, '[') + std::string(100000, ']'));
    // 100000 nested arrays test the depth the parser can take; the outcome must be an empty
    // dictionary, not an exhausted stack.
    EXPECT_TRUE(c->refreshConfigContent().empty());

    netlib::ValueMap bad;
    // JSON has no way to write NaN, so the whole dictionary comes out as "{}" and the error is
    // logged.
    bad["x"] = netlib::Value(std::nan(""));
    EXPECT_EQ(NSDictionary_bv_jsonStringWithPrettyPrint(bad, false), "{}");
    EXPECT_TRUE(Logged("bv_jsonStringWithPrettyPrint: error: "));
    netlib::ValueMap ok;
    ok["b"] = netlib::Value(true);
    ok["a"] = netlib::Value(1);
    // The keys go in as b, then a, and come out sorted.
    EXPECT_EQ(NSDictionary_bv_jsonStringWithPrettyPrint(ok, false), "{\"a\":1,\"b\":true}");
    EXPECT_EQ(NSFileManager_getAppDocumentDirectoryPath(), (root_ / "Documents").string());
}

} // namespace
