// The user-defaults store: typed entries, their file (escaping, damaged lines kept), the
// settings folder beside Documents, and the platform's readings across types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/Paths.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using zvp::UserDefaults;
using zvtest::ReadFile;

// The store and the Documents folder are process-wide state, so each test points them at its own
// temporary folder and puts the old folder back afterwards. No Documents folder has to exist: the
// settings folder is worked out as its sibling, Preferences.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.Path().empty());
        root_ = temp_.Path();
        oldDocs_ = zvp::Paths::DocumentsDir();
        zvp::Paths::SetDocumentsDir((root_ / "Documents").string());
        UserDefaults::SetSettingsDir("");
        UserDefaults::Reload();
    }
    void TearDown() override {
        UserDefaults::SetSettingsDir("");
        zvp::Paths::SetDocumentsDir(oldDocs_);
        // Reload comes after the folders are restored, so that entries of this test do not stay in
        // memory for the next one.
        UserDefaults::Reload();
    }
    fs::path File() const { return root_ / "Preferences" / UserDefaults::kFileName; }

    zvtest::TempDir temp_;
    fs::path root_;
    std::string oldDocs_;
};

TEST_F(UserDefaultsTest, EntriesSurviveANewProcess) {
    EXPECT_EQ(UserDefaults::SettingsDir(), (root_ / "Preferences").string());
    // The key holds what could break a line-based file: spaces, which separate the fields, a
    // newline, which ends an entry, a percent sign, which starts an escape, and control bytes.
    const std::string oddKey = std::string("key with spaces\n%25 and \x01\x7f", 26);
    // This is -(2^53 + 1), which a double cannot hold; a store that went through double would give
    // back ...992.
    ASSERT_TRUE(UserDefaults::SetInteger("i", -9007199254740993LL));
    ASSERT_TRUE(UserDefaults::SetFloat("f", 0.1));
    ASSERT_TRUE(UserDefaults::SetBool("b", true));
    // The length is given because the text has a zero byte inside, where a plain literal would
    // end.
    ASSERT_TRUE(UserDefaults::SetString(oddKey, std::string("line1\nline2 %% \0 end", 20)));
    ASSERT_TRUE(UserDefaults::SetDate("d", 1700000000.25));
    ASSERT_TRUE(UserDefaults::SetString("empty", ""));
    // Reload stands in for the new process: the values checked below have to come from the file.
    // The float is compared exactly, so its text must carry enough digits to give the same double.
    UserDefaults::Reload();
    EXPECT_EQ(UserDefaults::IntegerForKey("i"), -9007199254740993LL);
    EXPECT_EQ(UserDefaults::FloatForKey("f"), 0.1);
    EXPECT_TRUE(UserDefaults::BoolForKey("b"));
    EXPECT_EQ(UserDefaults::StringForKey(oddKey), std::string("line1\nline2 %% \0 end", 20));
    EXPECT_EQ(UserDefaults::DateForKey("d"), 1700000000.25);
    EXPECT_EQ(UserDefaults::StringForKey("empty"), "");
    EXPECT_EQ(UserDefaults::KindOf("d"), UserDefaults::Kind::Date);
    EXPECT_EQ(UserDefaults::Keys().size(), 6u);

    // One line per entry, no temporary file left behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(root_ / "Preferences")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    ASSERT_TRUE(UserDefaults::RemoveObject("i"));
    UserDefaults::Reload();
    EXPECT_FALSE(UserDefaults::HasObject("i"));
    EXPECT_EQ(UserDefaults::IntegerForKey("i"), 0);
}

TEST_F(UserDefaultsTest, DamagedLinesAreKeptAndTheRestIsRead) {
    fs::create_directories(File().parent_path());
    {
        std::ofstream out(File(), std::ios::binary);
        // Each bad line fails in its own way: letters after a number, an unknown kind, an escape
        // that is not hex, a bool of 2, a number too large for a double, and a line with no
        // fields.
        out << "zvp-defaults 1\n"
               "int good 5\n"
               "int bad 5x\n"
               "mystery kind here\n"
               "string esc %ZZ\n"
               "bool b 2\n"
               "float f 1e999\n"
               "noline\n";
    }
    UserDefaults::Reload();
    EXPECT_EQ(UserDefaults::IntegerForKey("good"), 5);
    EXPECT_FALSE(UserDefaults::HasObject("bad"));
    EXPECT_FALSE(UserDefaults::HasObject("esc"));
    EXPECT_FALSE(UserDefaults::HasObject("b"));
    // Storing a new entry writes the file again, which is when lines that could not be read would
    // be lost if they were not carried along.
    ASSERT_TRUE(UserDefaults::SetInteger("new", 1));
    const std::string text = ReadFile(File());
    EXPECT_NE(text.find("int bad 5x\n"), std::string::npos);
    EXPECT_NE(text.find("mystery kind here\n"), std::string::npos);
    EXPECT_NE(text.find("int new 1\n"), std::string::npos);
    EXPECT_NE(text.find("int good 5\n"), std::string::npos);
}

TEST_F(UserDefaultsTest, ReadingsAcrossTypes) {
    struct Case {
        const char* key;
        int64_t integer;
        double number;
        bool flag;
        bool isString;
    };
    // A string is read by its leading number: blanks are skipped and "xyz" ignored, so 42.9 as a
    // float and 42 as an integer.
    UserDefaults::SetString("s_num", "  42.9xyz");
    UserDefaults::SetString("s_yes", "YES");
    UserDefaults::SetString("s_word", "maybe");
    // Integers are cut towards zero, so -3.7 gives -3 and not -4, and a float beyond the range
    // stops at INT64_MAX.
    UserDefaults::SetFloat("f_neg", -3.7);
    UserDefaults::SetFloat("f_huge", 1e300);
    UserDefaults::SetBool("b_true", true);
    // A date does not convert: as a number or a flag it reads like an absent key, although 99.0 is
    // stored.
    UserDefaults::SetDate("date", 99.0);
    const Case cases[] = {
        {"s_num", 42, 42.9, true, true},
        {"s_yes", 0, 0.0, true, true},
        {"s_word", 0, 0.0, false, true},
        {"f_neg", -3, -3.7, true, false},
        {"f_huge", INT64_MAX, 1e300, true, false},
        {"b_true", 1, 1.0, true, false},
        {"date", 0, 0.0, false, false},
        {"absent", 0, 0.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(UserDefaults::IntegerForKey(c.key), c.integer);
        EXPECT_EQ(UserDefaults::FloatForKey(c.key), c.number);
        EXPECT_EQ(UserDefaults::BoolForKey(c.key), c.flag);
        // Only entries stored as strings read as strings; numbers and flags are not turned into
        // text.
        EXPECT_EQ(UserDefaults::StringForKey(c.key).has_value(), c.isString);
    }
    EXPECT_FALSE(UserDefaults::DateForKey("s_num").has_value());
}

TEST_F(UserDefaultsTest, AnUnwritableFolderKeepsEntriesInMemory) {
    // A plain file stands where a parent folder is needed, so the settings folder cannot be made.
    // The setter then returns false, yet the value can be read, so false means "not saved" rather
    // than "not set".
    const fs::path blocker = root_ / "blocker";
    std::ofstream(blocker) << "x";
    UserDefaults::SetSettingsDir((blocker / "sub").string());
    EXPECT_FALSE(UserDefaults::SetInteger("k", 3));
    EXPECT_EQ(UserDefaults::IntegerForKey("k"), 3);
    EXPECT_EQ(ReadFile(blocker), "x");
}

// The store's file meets the same targets as every file the system keeps.
TEST_F(UserDefaultsTest, TheFileBehindALinkOrInAFifoStaysWhereItIs) {
    ASSERT_TRUE(UserDefaults::SetInteger("k", 1));
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(File().parent_path().string(), File().string(),
                                                       [] { return UserDefaults::SetInteger("k", 1); }),
              "");
}

// A FIFO in place of the file is read as no file, without waiting for a writer.
TEST_F(UserDefaultsTest, AFifoInPlaceOfTheFileIsReadAsNoFile) {
    fs::create_directories(File().parent_path());
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    UserDefaults::Reload();
    // Opening a FIFO for reading blocks until a writer comes, so the read is done in a child
    // process that can be given up on. The lambda's 0 means that no entry was found.
    const int status = zvtest::special_targets::InChild(false, [] { return UserDefaults::HasObject("k") ? 1 : 0; });
    EXPECT_EQ(status, 0) << "200 + 14: the read waited for a writer";
}

} // namespace
