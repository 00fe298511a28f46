// Platform utilities: bundle information and its caches, framework-bundle resource paths,
// the development-build test, screen and safe area, localised strings with the Base
// fallback, the helper singletons and the anchor-point move.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/Exports.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/TextUtils.h"
#include "framework/netlib/AutoreleasePool.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/View.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace WyxExtension;

using zvtest::WriteFile;

// Wraps ready-made key and value elements in the XML header and the single root dictionary. The
// entries go in as they are, without escaping, so a caller passes well-formed markup and writes <
// or & as entities.
std::string InfoPlist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

// A binary property list of a dictionary of ASCII strings, written from the format: one-byte
// offsets and references, the dictionary first, then its keys, then its values.
std::string BinaryInfoPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Object 0 is the dictionary, whose marker carries the entry count in its low four bits, so
    // this works for at most 14 entries. Three entries give 0xD3, and the references are appended
    // to it once all strings are known.
    std::vector<std::string> objects(1, std::string(1, static_cast<char>(0xD0 | entries.size())));
    auto text = [](const std::string& s) {
        // A string shorter than 15 bytes keeps its length in the marker: "Zipvane" has 7 and
        // starts with 0x57. Longer ones use 0x5F, then 0x10 and one length byte, so
        // "CFBundleDisplayName" with 19 starts 5F 10 13.
        std::string object(1, static_cast<char>(s.size() < 15 ? 0x50 | s.size() : 0x5F));
        if (s.size() >= 15) object += std::string{'\x10', static_cast<char>(s.size())};
        return object + s;
    };
    // Keys and values are pushed in two passes because the dictionary lists all key references
    // before all value references. Three entries put the keys at 1 to 3 and the values at 4 to 6,
    // so the references are simply 1 to 6 in order.
    for (const auto& entry : entries) objects.push_back(text(entry.first));
    for (const auto& entry : entries) objects.push_back(text(entry.second));
    for (size_t i = 1; i < objects.size(); ++i) objects[0] += static_cast<char>(i);
    std::string out = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        // The offset is noted before the object is appended, so it points at the object's marker
        // byte. With three entries the dictionary starts at 8, right after the header, and takes 7
        // bytes, which puts the first key at 15.
        offsets += static_cast<char>(out.size());
        out += object;
    }
    const size_t table = out.size();
    // The trailer's numbers are big-endian. Bytes 6 and 7 give the width of an offset and of a
    // reference; the object count ends at byte 15 and the table's position at byte 31. Setting
    // only the last byte is enough while the values stay below 256, and the zeros between them
    // name object 0 as the root.
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<char>(objects.size());
    trailer[31] = static_cast<char>(table);
    EXPECT_LT(table + offsets.size(), 256u); // what one-byte offsets reach
    return out + offsets + trailer;
}

// Points the platform layer at an empty temporary bundle for each test. The framework keeps its
// answers in process-wide variables, so these are emptied on both sides of a test; otherwise an
// answer read from one test's bundle would be returned in the next.
class PlatformUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.Path().empty());
        bundle_ = temp_.Path();
        // The old folder has to be saved before the next line replaces it, since TearDown puts
        // this value back.
        oldBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(bundle_.string());
        Forget();
    }
    void TearDown() override {
        Forget();
        zvp::Paths::SetBundleResourceDir(oldBundle_);
        zvp::Device::Reset();
        zvp::Locale::Reset();
    }
    // Returns the caches to their unread state: an empty string means not found yet, and -1 means
    // not decided yet. The build flag needs a value of its own because 0 is a real answer. Tests
    // also call this midway to force a fresh read.
    static void Forget() {
        __wyx_ios_game_name.clear();
        __wyx_ios_get_version_name.clear();
        __wyx_ios_get_version_code.clear();
        __wyx_ios_is_developer_build = -1;
    }

    zvtest::TempDir temp_;
    fs::path bundle_;
    std::string oldBundle_;
};

// Checks the answers that need no file. The documents folder is set with a trailing slash, and the
// framework's path comes back without it.
TEST_F(PlatformUtilsTest, FixedConnectionAnswersAndPaths) {
    EXPECT_EQ(IOS_getInternetState(), 2);
    EXPECT_EQ(__c_wyx_ios_is_network_connected(), 1);
    INTERNAL_WYX_IOS_onEndNetworkChecking();
    EXPECT_EQ(IOS_getBundlePath(), bundle_.string());
    const std::string savedDocuments = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(temp_.Path() + "/docs/");
    EXPECT_EQ(IOS_getLocalPath(), temp_.Path() + "/docs");
    // TearDown restores the bundle folder but not this one, so the test puts it back itself. The
    // check before it is an EXPECT, which lets this line run even when it fails.
    zvp::Paths::SetDocumentsDir(savedDocuments);
}

// Follows one cache through its states: nothing found, found, file changed underneath, and
// forgotten. Only a found text is kept, so an application that asks before its information file
// exists still gets the right answer later.
TEST_F(PlatformUtilsTest, BundleInformationIsCachedOnceFound) {
    EXPECT_EQ(IOS_getVersionName(), ""); // no information file
    WriteFile(bundle_ / "Info.plist", InfoPlist("<key>CFBundleDisplayName</key><string>Zipvane</string>\n"
                                                "<key>CFBundleShortVersionString</key><string>1.4.2</string>\n"
                                                "<key>CFBundleVersion</key>\n  <string>412</string>\n"
                                                "<key>UIRequiresFullScreen</key><true/>\n"));
    // An empty answer was not cached, so the file is read now.
    EXPECT_EQ(IOS_getVersionName(), "1.4.2");
    EXPECT_EQ(IOS_getGameName(), "Zipvane");
    EXPECT_EQ(IOS_getVersionCode(), "412");
    EXPECT_STREQ(__c_ios_get_version(), "1.4.2");

    // The new file has another version and no display name. The cached 1.4.2 must survive it, and
    // after Forget the version becomes 9.9 while the name becomes empty, which shows that the name
    // was dropped and looked up again too.
    WriteFile(bundle_ / "Info.plist", InfoPlist("<key>CFBundleShortVersionString</key><string>9.9</string>\n"));
    EXPECT_EQ(IOS_getVersionName(), "1.4.2"); // cached
    Forget();
    EXPECT_EQ(IOS_getVersionName(), "9.9");
    EXPECT_EQ(IOS_getGameName(), "");

    // The text stops right after a key, with no value and no closing tags.
    WriteFile(bundle_ / "Info.plist", "<plist><dict><key>CFBundleVersion</key>");
    Forget();
    EXPECT_EQ(IOS_getVersionCode(), ""); // damaged file: nothing, no crash
}

// The information dictionary is read by the runtime's property-list reader, so every form of
// it gives the same answers, the plain export's among them.
TEST_F(PlatformUtilsTest, BundleInformationReadsEveryFormOfInfoPlist) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"CFBundleDisplayName", "Zipvane"}, {"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "412"}};
    // One row for each form of the same three entries. The found flag picks the expected texts, so
    // the missing form shares the loop and expects empty strings from all four queries.
    const struct {
        const char* name;
        std::string file; // empty: no Info.plist at all
        bool found;
    } forms[] = {
        {"XML",
         InfoPlist("<key>CFBundleDisplayName</key><string>Zipvane</string>\n"
                   "<key>CFBundleShortVersionString</key><string>1.4.2</string>\n"
                   "<key>CFBundleVersion</key><string>412</string>\n"),
         true},
        {"binary", BinaryInfoPlist(entries), true},
        {"old-style",
         "{ CFBundleDisplayName = Zipvane; CFBundleShortVersionString = \"1.4.2\";\n"
         "  CFBundleVersion = 412; /* build */ }\n",
         true},
        {"missing", "", false},
    };
    for (const auto& f : forms) {
        Forget();
        // The file of the previous form has to go, or the missing form would read the old-style
        // one. Removing a file that is not there is no error, which covers the first pass.
        fs::remove(bundle_ / "Info.plist");
        if (!f.file.empty()) WriteFile(bundle_ / "Info.plist", f.file);
        // The plain export at the end of the loop hands out a pointer whose text is held by the
        // current pool. A pool for each pass holds it during the comparison and lets it go before
        // the next form.
        netlib::AutoreleasePool pool;
        EXPECT_EQ(IOS_getGameName(), f.found ? "Zipvane" : "") << f.name;
        EXPECT_EQ(IOS_getVersionName(), f.found ? "1.4.2" : "") << f.name;
        EXPECT_EQ(IOS_getVersionCode(), f.found ? "412" : "") << f.name;
        EXPECT_STREQ(__c_ios_get_version(), f.found ? "1.4.2" : "") << f.name;
    }
}

// Runs the query on a thread of its own; false when it has not answered within a generous
// bound. A query left waiting on the FIFO is then let go by writers that open and close it
// (each ends a wait at the open with an empty read), so the test ends either way.
bool AnswersAtOnce(const std::function<void()>& query, const std::string& fifo) {
    std::promise<void> done;
    std::future<void> answered = done.get_future();
    // The query and the promise are captured by reference. That holds because the function does
    // not return before the join below, so neither can go away while the thread uses it.
    std::thread asking([&] {
        query();
        done.set_value();
    });
    // The verdict is taken before any writer touches the FIFO. A query that is freed by the loop
    // below finishes as well, but it still counts as having waited.
    const bool inTime = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Goes round until the query is done, since one query could wait at more than one open. When
    // it has already answered, the first check is ready at once and no writer is opened.
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody has it open for
        // reading, so this thread can't get stuck itself. The failure is simply tried again 50 ms
        // later.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    asking.join();
    return inTime;
}

// Every file the bundle queries read is opened once, without waiting, and read only when it
// is a regular file: anything else in its place (a FIFO, a link to one, a folder) answers at
// once as a missing file does, never waiting for a writer.
TEST_F(PlatformUtilsTest, BundleFilesThatAreNoRegularFilesAreAnsweredAtOnce) {
    zvp::LocaleSettings l;
    // One fixed language makes the lookup go to en.lproj, the folder in which the loop below
    // replaces the table.
    l.preferredLanguages = {"en"};
    zvp::Locale::Set(l);
    // Neither mkfifo nor create_symlink makes parent folders, so en.lproj must exist before the
    // loop. The loop removes only the table inside it.
    fs::create_directories(bundle_ / "en.lproj");
    // Each row pairs a file with the query that reads it and the two answers to expect. They
    // differ by query when the file is unusable: the build test says 0, the string lookup returns
    // its key, and the version is empty. The lambdas copy the answer into a std::string, so no
    // pointer leaves the asking thread.
    const struct {
        const char* file;
        std::string contents;
        std::function<std::string()> ask;
        std::string found, notFound;
    } files[] = {
        {"embedded.mobileprovision", "<key>get-task-allow</key><true/>",
         [] { return std::to_string(IOS_isDevelopementBuild()); }, "1", "0"},
        {"en.lproj/Localizable.strings", "\"hello\" = \"Hello\";",
         [] { return std::string(Foundation_getNSLocalizedString("hello")); }, "Hello", "hello"},
        {"Info.plist", InfoPlist("<key>CFBundleShortVersionString</key><string>1.4.2</string>\n"),
         [] { return IOS_getVersionName(); }, "1.4.2", ""},
    };
    enum class Kind { Regular, Fifo, LinkToFifo, Folder, Missing };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"a regular file", Kind::Regular}, {"a FIFO", Kind::Fifo},     {"a link to a FIFO", Kind::LinkToFifo},
        {"a folder", Kind::Folder},        {"missing", Kind::Missing},
    };
    const fs::path aside = bundle_ / "aside";
    for (const auto& f : files) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(f.file) + " as " + k.name);
            // A version or build answer from the regular file would otherwise be repeated from the
            // cache for the FIFO, and the file in its place would never be opened.
            Forget();
            std::error_code ec;
            const fs::path path = bundle_ / f.file;
            // The earlier kind may have left a folder with something in it, which a plain remove
            // would refuse. The error code keeps a failure from throwing.
            fs::remove_all(path, ec);
            fs::remove_all(aside, ec);
            fs::create_directories(aside);
            // AnswersAtOnce needs the path of the FIFO itself. By default that is the one in the
            // aside folder, reached through the link; when the FIFO stands directly in place of
            // the file, it is changed to that path. For the other kinds nothing exists there and
            // nothing should wait.
            std::string fifo = (aside / "fifo").string();
            switch (k.kind) {
            case Kind::Regular: WriteFile(path, f.contents); break;
            case Kind::Fifo:
                fifo = path.string();
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                break;
            case Kind::LinkToFifo:
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                fs::create_symlink(fifo, path);
                break;
            case Kind::Folder: fs::create_directories(path / "inside"); break;
            case Kind::Missing: break;
            }
            netlib::AutoreleasePool pool;
            std::string answer;
            EXPECT_TRUE(AnswersAtOnce([&] { answer = f.ask(); }, fifo)) << "the query waited";
            EXPECT_EQ(answer, k.kind == Kind::Regular ? f.found : f.notFound);
            fs::remove_all(path, ec);
        }
    }
}

// The name is split at its dots and looked up by its first two pieces: "Kavo_720.mp4.old" finds
// Kavo_720.mp4. A name without a dot comes back unchanged, even though a png with that name
// exists, while a name whose file is not there gives an empty string.
TEST_F(PlatformUtilsTest, FrameworkBundleResourcePaths) {
    const fs::path fw = bundle_ / kFrameworkBundleDir;
    WriteFile(fw / "icon_vuzavu.png", "png");
    WriteFile(fw / "Kavo_720.mp4", "mp4");
    EXPECT_EQ(IOS_getFullPathFileBundle("icon_vuzavu"), "icon_vuzavu");
    EXPECT_EQ(IOS_getFullPathFileBundle("icon_vuzavu.png"), (fw / "icon_vuzavu.png").string());
    EXPECT_EQ(IOS_getFullPathFileBundle("Kavo_720.mp4.old"), (fw / "Kavo_720.mp4").string());
    EXPECT_EQ(IOS_getFullPathFileBundle("missing.png"), "");
    EXPECT_EQ(IOS_getFullPathFileBundle("icon_vuzavu.jpg"), "");
    EXPECT_EQ(IOS_getFullPathFileBundle(""), "");
}

TEST_F(PlatformUtilsTest, DevelopmentBuildFromTheProvisioningProfile) {
    struct Case {
        const char* name;
        bool present;
        std::string profile;
        int result;
    };
    // Only the key followed by a true element counts, with any spaces, tabs or line breaks between
    // them. The last row gives its length, 4 + 33 + 2 = 39, because the bytes around the text
    // contain zeros and a plain C string would end at the first of them.
    const Case cases[] = {
        {"store build", false, "", 0},
        {"debugger allowed", true, "<dict><key>get-task-allow</key><true/></dict>", 1},
        {"spaces and line breaks", true, "<key>get-task-allow</key>\r\n\t  <true/>", 1},
        {"debugger refused", true, "<key>get-task-allow</key><false/>", 0},
        {"binary around it", true, std::string("\x30\x82\x00\x01<key>get-task-allow</key> <true/>\xff\x00", 39), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        std::error_code ec;
        fs::remove(bundle_ / "embedded.mobileprovision", ec);
        if (c.present) WriteFile(bundle_ / "embedded.mobileprovision", c.profile);
        EXPECT_EQ(IOS_isDevelopementBuild(), c.result);
        // The flag holds the decision itself, so a refusal is stored as 0 and is told apart from
        // the undecided -1.
        EXPECT_EQ(__wyx_ios_is_developer_build, c.result);
    }
    // Decided once: a profile that appears later is not read.
    Forget();
    std::error_code ec;
    fs::remove(bundle_ / "embedded.mobileprovision", ec);
    // Unlike the empty version name, this 0 is a complete answer and is cached. The missing
    // profile therefore settles the question for the rest of the process.
    EXPECT_EQ(IOS_isDevelopementBuild(), 0);
    WriteFile(bundle_ / "embedded.mobileprovision", "<key>get-task-allow</key><true/>");
    EXPECT_EQ(IOS_isDevelopementBuild(), 0);
}

TEST_F(PlatformUtilsTest, ScreenAndSafeArea) {
    zvp::DeviceSettings d;
    d.screenWidth = 667;
    d.screenHeight = 375;
    d.scale = 3;
    zvp::Device::Set(d);
    int w = 0, h = 0;
    IOS_getScreenSize(&w, &h);
    EXPECT_EQ(w, 667);
    EXPECT_EQ(h, 375);
    // A portrait screen with fractions: the longer side is still reported as the width, and both
    // are cut rather than rounded. 375.9 by 667.5 becomes 667 by 375, the same as the landscape
    // screen above.
    d.screenWidth = 375.9;
    d.screenHeight = 667.5;
    zvp::Device::Set(d);
    IOS_getScreenSize(&w, &h);
    EXPECT_EQ(w, 667);
    EXPECT_EQ(h, 375);
    // Null pointers for the results are accepted.
    IOS_getScreenSize(nullptr, nullptr);

    float first = 0, second = 0;
    IOS_getScreenScale(&first, &second);
    EXPECT_EQ(first, 3.0f);
    EXPECT_EQ(second, 3.0f);

    // The cast also passes numbers outside the usual edges, such as -1, and every one of them
    // answers zero.
    for (int edge : {0, 1, 2, 3, 4, -1}) EXPECT_EQ(IOS_getSafeSize(static_cast<SAFE_AREA>(edge)), 0.0f) << edge;
    EXPECT_EQ(IOS_IsDeviceWithHomeIndicator(), 0);

    EXPECT_EQ(IOS_getDeviceName(), "iPhone10,4");
    // A model name of 150 characters comes back cut to 99. The device settings have to be set
    // again for the change to count, because Set is given the whole structure.
    d.model = std::string(150, 'M');
    zvp::Device::Set(d);
    EXPECT_EQ(IOS_getDeviceName().size(), 99u);
    EXPECT_EQ(IOS_getIDFA(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(__c_ios_get_idfa(), IOS_getIDFA());
    // A search from the back limited to position 0 is a test for the prefix, so the version number
    // behind it is left open.
    EXPECT_EQ(std::string(__c_ios_get_os_version()).rfind("iOS ", 0), 0u);
    const std::string udid = IOS_getDeviceUDID();
    // An empty identifier is allowed here, and then there is nothing to check. Otherwise it has
    // the 36-character form with dashes at 8 and 23, the version digit at 14, and the same value
    // on a second call.
    if (!udid.empty()) {
        ASSERT_EQ(udid.size(), 36u);
        EXPECT_EQ(udid[8], '-');
        EXPECT_EQ(udid[23], '-');
        EXPECT_EQ(udid[14], '4'); // a version 4 UUID
        EXPECT_EQ(udid, IOS_getDeviceUDID());
    }
}

TEST_F(PlatformUtilsTest, LocalisedStringsFallBackToBase) {
    zvp::LocaleSettings l;
    // There is no fr-CA folder, so the region is dropped and fr.lproj is used. English is second
    // in the list but has no table here, and Base is the last place searched.
    l.preferredLanguages = {"fr-CA", "en"};
    zvp::Locale::Set(l);
    WriteFile(bundle_ / "fr.lproj" / "Localizable.strings",
              "/* greeting */\n\"hello\" = \"Bonjour\";\n// line comment\n\"quote\" = \"dit \\\"oui\\\"\\n\";\n"
              "\"accent\" = \"\\U00e9t\\u00E9\";\n");
    WriteFile(bundle_ / "Base.lproj" / "Localizable.strings",
              "\"base_only\" = \"Base text\";\n\"hello\" = \"Hello\";\n");
    const FoundationHelper* f = FoundationHelper::sharedManager();
    EXPECT_EQ(f, FoundationHelper::sharedManager());
    // The lookup order is the language's table, then Base, then the caller's fallback, then the
    // key. "hello" is in both tables and the French one wins; "nowhere" is in neither and gives
    // the fallback, or the key itself when the fallback is empty.
    EXPECT_EQ(f->getLocalizedStringAutoBase("hello", ""), "Bonjour");
    EXPECT_EQ(f->getLocalizedStringAutoBase("quote", ""), "dit \"oui\"\n");
    EXPECT_EQ(f->getLocalizedStringAutoBase("accent", ""), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(f->getLocalizedStringAutoBase("base_only", "fallback"), "Base text");
    EXPECT_EQ(f->getLocalizedStringAutoBase("nowhere", ""), "nowhere");
    EXPECT_EQ(f->getLocalizedStringAutoBase("nowhere", "fallback"), "fallback");
    EXPECT_STREQ(Foundation_getNSLocalizedString("hello"), "Bonjour");
    const auto* u16 = static_cast<const char16_t*>(Foundation_getNSLocalizedString_utf16("accent"));
    EXPECT_EQ(std::u16string(u16), u"\u00e9t\u00e9");

    // A table saved as UTF-16 with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("\"hello\" = \"Salut\";")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    WriteFile(bundle_ / "fr.lproj" / "Localizable.strings", utf16);
    EXPECT_EQ(f->getLocalizedStringAutoBase("hello", ""), "Salut");

    // A damaged table keeps what it read before the damage.
    WriteFile(bundle_ / "fr.lproj" / "Localizable.strings", "\"hello\" = \"Allo\";\n\"broken\" = \"no end");
    // The entry before the damage is complete and is used. "broken" has no closing quote, so it
    // counts as absent and the lookup returns its key.
    EXPECT_EQ(f->getLocalizedStringAutoBase("hello", ""), "Allo");
    EXPECT_EQ(f->getLocalizedStringAutoBase("broken", ""), "broken");
}

TEST_F(PlatformUtilsTest, EnvironmentAndErrorRecords) {
    // The receipt's file name decides, not its contents: with no receipt the environment is
    // unknown, and a sandboxReceipt holding a single letter is enough for TestFlight.
    EXPECT_EQ(FoundationHelper::getAppEnvironment(), "unknown");
    WriteFile(bundle_ / "StoreKit" / "sandboxReceipt", "r");
    EXPECT_EQ(FoundationHelper::getAppEnvironment(), "TestFlight");

    NSException full;
    full.name = "NSRangeException";
    full.reason = "index 5 beyond bounds";
    full.callStackReturnAddresses = std::vector<uint64_t>{0x1000, 0x2000};
    full.callStackSymbols = std::vector<std::string>{"0 main", "1 start"};
    full.userInfo = std::map<std::string, std::string>{{"k", "v"}};
    // The error's information gets one entry for each part the exception has. All five are filled
    // here, so five entries come out; the exception below has only a name and gives one, with no
    // empty entries for the rest.
    NSError e = FoundationHelper::sharedManager()->getNSErrorfromNSException(full);
    EXPECT_EQ(e.code, 23);
    // The suffix is 13 characters long, counting the space in front. What stands before it is left
    // open.
    EXPECT_EQ(e.domain.substr(e.domain.size() - 13), " Error Domain");
    EXPECT_EQ(e.userInfo.size(), 5u);
    EXPECT_EQ(e.userInfo.at("ExceptionName").asString(), "NSRangeException");
    EXPECT_EQ(e.userInfo.at("ExceptionReason").asString(), "index 5 beyond bounds");
    EXPECT_EQ(e.userInfo.at("ExceptionCallStackReturnAddresses").asValueVector().size(), 2u);
    EXPECT_EQ(e.userInfo.at("ExceptionCallStackSymbols").asValueVector()[1].asString(), "1 start");
    EXPECT_EQ(e.userInfo.at("ExceptionUserInfo").asValueMap().at("k").asString(), "v");

    NSException partial;
    partial.name = "X";
    e = FoundationHelper::sharedManager()->getNSErrorfromNSException(partial);
    EXPECT_EQ(e.userInfo.size(), 1u);
    EXPECT_EQ(e.userInfo.count("ExceptionReason"), 0u);

    EXPECT_EQ(ErrorHandler::sharedManager(), ErrorHandler::sharedManager());
    // These two calls have no result to compare; the test only requires that they return.
    ErrorHandler::sharedManager()->recordException(full);
    ErrorHandler::sharedManager()->recordError(e);
}

// Moving the anchor alone would shift a view, because its centre is the place where the anchor
// lies. setAnchorPoint must therefore change the centre by the same amount, taking the view's
// transform into account.
TEST_F(PlatformUtilsTest, AnchorPointKeepsTheViewWhereItIsOnScreen) {
    struct Case {
        const char* name;
        zvp::AffineTransform transform;
        V2 anchor;
        zvp::Point position; // where the new anchor lies in the superview
    };
    // A 100 x 50 view centred on (200, 100) in a parent at (1000, 2000).
    const Case cases[] = {
        {"top left, no transform", {}, {0, 0}, {150, 75}},
        {"bottom right, no transform", {}, {1, 1}, {250, 125}},
        {"middle, no transform", {}, {0.5f, 0.5f}, {200, 100}},
        {"bottom right, scaled twice", zvp::AffineTransform::MakeScale(2, 2), {1, 1}, {300, 150}},
        {"top left, scaled and moved",
         zvp::AffineTransform::MakeScale(2, 0.5).Concat({1, 0, 0, 1, 7, 9}),
         {0, 0},
         {100, 87.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<zvp::View>(zvp::Rect(1000, 2000, 800, 600));
        auto view = std::make_shared<zvp::View>();
        parent->AddSubview(view);
        view->SetBounds(zvp::Rect(0, 0, 100, 50));
        view->SetCenter({200, 100});
        view->SetTransform(c.transform);
        // Taken before the anchor moves, as the reference for the checks below. The window point
        // (1250, 2110) is (250, 110) in the parent, so converting it back tests the inverse path
        // as well.
        const zvp::Rect frame = view->Frame();
        const zvp::Point corner = view->ConvertToWindow({0, 0});
        const zvp::Point back = view->ConvertFromWindow({1250, 2110});

        setAnchorPoint(c.anchor, view.get());
        EXPECT_EQ(view->Center(), c.position);
        EXPECT_EQ(INTERNAL_IOS_getAnchorPoint(view.get()).x, c.anchor.x);
        EXPECT_EQ(INTERNAL_IOS_getAnchorPoint(view.get()).y, c.anchor.y);
        // The view has not moved: its frame, its points on screen and back are the same.
        EXPECT_EQ(view->Frame(), frame);
        EXPECT_EQ(view->ConvertToWindow({0, 0}), corner);
        EXPECT_EQ(view->ConvertFromWindow({1250, 2110}), back);
        // A frame set afterwards is the frame read back.
        view->SetFrame(zvp::Rect(10, 20, 40, 30));
        // Setting a frame has to work back through the scaling and the moved anchor to find bounds
        // and centre. The comparison allows for rounding in that division, while the unchanged
        // values above are compared exactly.
        const zvp::Rect placed = view->Frame();
        EXPECT_DOUBLE_EQ(placed.origin.x, 10);
        EXPECT_DOUBLE_EQ(placed.origin.y, 20);
        EXPECT_DOUBLE_EQ(placed.size.width, 40);
        EXPECT_DOUBLE_EQ(placed.size.height, 30);
    }
    // A null view is accepted and ignored.
    setAnchorPoint({0, 0}, nullptr);
}

TEST_F(PlatformUtilsTest, PlainExportTextsLiveUntilThePoolDrains) {
    // Each plain export puts its text into the current pool and returns a pointer into it. The
    // pointers are good until the pool is cleared, so a caller that needs a text for longer has to
    // copy it.
    netlib::AutoreleasePool pool;
    const char* idfa = __c_ios_get_idfa();
    const char* model = __c_ios_get_device_name();
    const char* system = __c_ios_get_os_version();
    const char* version = __c_ios_get_version();
    // Each answer keeps its own text while the others are asked for.
    EXPECT_EQ(idfa, IOS_getIDFA());
    EXPECT_EQ(model, IOS_getDeviceName());
    EXPECT_EQ(system, IOS_getOSVersion());
    EXPECT_STREQ(version, "");
    // Four exports make four entries, the empty version included. The std::string forms used for
    // the comparisons add none.
    EXPECT_EQ(pool.getObjectCount(), 4u);
    pool.clear();
    EXPECT_EQ(pool.getObjectCount(), 0u);
}

TEST_F(PlatformUtilsTest, LocalisedTextLivesUntilThePoolDrains) {
    // The texts are put in Base, so the test needs no language settings of its own.
    WriteFile(bundle_ / "Base.lproj" / "Localizable.strings", "\"one\" = \"First\";\n\"two\" = \"Second\";\n");
    netlib::AutoreleasePool pool;
    const char* first = Foundation_getNSLocalizedString("one");
    const auto* firstWide = static_cast<const char16_t*>(Foundation_getNSLocalizedString_utf16("one"));
    const char* second = Foundation_getNSLocalizedString("two");
    const auto* secondWide = static_cast<const char16_t*>(Foundation_getNSLocalizedString_utf16("two"));
    // Each answer keeps its own text while later ones are asked for.
    EXPECT_STREQ(first, "First");
    EXPECT_EQ(std::u16string(firstWide), u"First");
    EXPECT_STREQ(second, "Second");
    EXPECT_EQ(std::u16string(secondWide), u"Second");
    // The UTF-8 and UTF-16 forms of the same string are separate entries, so two keys asked in two
    // forms make four.
    EXPECT_EQ(pool.getObjectCount(), 4u);
    pool.clear();
    EXPECT_EQ(pool.getObjectCount(), 0u);
}

// A host that never runs the framework's tick still gets its texts back: they go at the end of
// the run loop's turn in which they were asked for, so many calls over many turns stay flat.
TEST_F(PlatformUtilsTest, PlainExportTextsGoAtTheEndOfEveryTurnOfTheRunLoop) {
    constexpr int kTurns = 200, kCallsPerTurn = 500;
    zvtest::StartFixedStepHost();
    // No local pool is made here: the run loop has to empty the manager's own current pool. It is
    // cleared first because tests that call the plain exports without a pool of their own leave
    // texts in it, and the counts below start from zero.
    netlib::AutoreleasePool* pool = netlib::PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    for (int turn = 0; turn < kTurns; ++turn) {
        const char* first = __c_ios_get_str_id(100019);
        const char* device = __c_ios_get_device_name();
        for (int i = 0; i < kCallsPerTurn; ++i) {
            __c_ios_get_str_id(i);
            __c_ios_get_os_version();
        }
        // Valid all through the turn, whatever is asked meanwhile.
        ASSERT_STREQ(first, "Privacy Policy");
        ASSERT_EQ(device, IOS_getDeviceName());
        // The two texts held since the start of the turn plus two for each of the 500 passes make
        // 1002. Each call adds an entry, even when the same text or an arbitrary number is asked
        // for.
        ASSERT_EQ(pool->getObjectCount(), 2u + 2u * kCallsPerTurn);
        // One turn of the host: the frame begins, then the run loop runs once and empties the pool
        // at its end. From here on the pointers taken in this turn must not be used.
        zvp::HostClock::BeginFrame();
        zvp::RunLoop::Main().RunOnce();
        ASSERT_EQ(pool->getObjectCount(), 0u) << "turn " << turn;
    }
    zvtest::EndFixedStepHost();
}

} // namespace
