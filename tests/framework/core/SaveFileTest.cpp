// The framework's save file: binding, reading and writing with every value kind, files
// written and read by Python's json module, damaged files, an unwritable folder, and a
// process killed in the middle of saving.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include "framework/core/SaveFile.h"
#include "framework/core/WyxLog.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "platform/time/HostTime.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Type = netlib::Value::Type;
using namespace WyxExtension;

using zvtest::ReadFile;
using zvtest::WriteFile;

// Runs Debian's Python with a script; its standard output, or a failed assertion.
std::string RunPython(const std::string& script, int* status) {
    // mkstemp replaces the six X characters in this array with a unique ending and creates the
    // file, so the array has to be writable. Its descriptor is closed because the script is
    // written through the name.
    char name[] = "/tmp/zv_py_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    ::close(fd);
    WriteFile(name, script);
    // Errors are sent to the same pipe, so a Python traceback ends up in the returned text and the
    // tests can print it when the status is not 0.
    const std::string cmd = std::string("/usr/bin/python3 ") + name + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = p ? pclose(p) : -1;
    // By now pclose has waited for Python to end, so the script is no longer needed.
    std::remove(name);
    return out;
}

// Gives each test an empty Documents folder and an unbound framework. The save lives in
// process-wide variables, a map and the path it is bound to, and Forget empties them, which lets
// one process play several launches in a row.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.Path().empty());
        dir_ = temp_.Path();
        zvp::Paths::SetDocumentsDir(dir_);
        Forget();
        // The observer captures this fixture, so TearDown has to take it away again before the
        // fixture is destroyed. A later message would otherwise be written into a vector that no
        // longer exists.
        INTERNAL_WYX_setLogObserver([this](const std::string& l) { log_.push_back(l); });
    }
    void TearDown() override {
        Forget();
        INTERNAL_WYX_setLogObserver(nullptr);
    }

    // The process as it was at load.
    static void Forget() {
        // Emptying the map alone would not be enough: while the path is set, binding again does
        // nothing and the file would not be read.
        _map_save_data.clear();
        full_path_name.clear();
        __wyx_force_show_merchandise = false;
    }

    std::string SavePath() const { return dir_ + "/WyxSave.bin"; }

    // A fresh process reading the file again.
    void Relaunch() {
        // Memory goes first, so whatever a test finds afterwards came from the file.
        Forget();
        ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    }

    // Looks for a part of any message since the test began. Forget and Relaunch do not empty the
    // log, so a match may come from an earlier launch in the same test.
    bool Logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    zvtest::TempDir temp_;
    std::string dir_;
    std::vector<std::string> log_;
};

TEST_F(SaveFileTest, BindingCreatesTheFileOnceAndOnlyTheFirstNameCounts) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    EXPECT_EQ(full_path_name, SavePath());
    EXPECT_TRUE(fs::exists(SavePath()));
    EXPECT_EQ(fs::file_size(SavePath()), 0u);
    EXPECT_TRUE(Logged("full name save path is : " + SavePath()));
    // A second binding reports success but changes nothing: the path stays and no second file
    // appears. Callers may bind again without knowing whether it was already done.
    EXPECT_TRUE(setWyxSaveFile("Other.bin"));
    EXPECT_EQ(full_path_name, SavePath());
    EXPECT_FALSE(fs::exists(dir_ + "/Other.bin"));
    // An empty map writes nothing.
    EXPECT_FALSE(saveWyxfile());
    EXPECT_EQ(fs::file_size(SavePath()), 0u);
}

TEST_F(SaveFileTest, WritesCompactSortedJsonAndOnlyOnChange) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    setValueByKeyFromSave("b", netlib::Value(2));
    saveShowShutdown();
    setValueByKeyFromSave("a", netlib::Value("x"));
    // Every change writes the whole map at once, with no spaces. Keys are sorted by their bytes,
    // so the capitals of SHUTDOWN_KEY come before the small letters.
    EXPECT_EQ(ReadFile(SavePath()), "{\"SHUTDOWN_KEY\":1,\"a\":\"x\",\"b\":2}");

    // The same value again does not rewrite the file.
    WriteFile(SavePath(), "marker");
    saveShowShutdown();
    setValueByKeyFromSave("b", netlib::Value(2));
    EXPECT_EQ(ReadFile(SavePath()), "marker");
    setValueByKeyFromSave("b", netlib::Value(3));
    // The real change writes the full map from memory and does not look at the file, so all three
    // keys return and nothing of the marker is left.
    EXPECT_EQ(ReadFile(SavePath()), "{\"SHUTDOWN_KEY\":1,\"a\":\"x\",\"b\":3}");
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SaveFileTest, ASaveBehindALinkOrInAFifoStaysWhereItIs) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    // A value is needed first because an empty map would write nothing. The helper then calls the
    // save for each special target and returns an empty text when it has no complaint.
    setValueByKeyFromSave("k", netlib::Value(1));
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(dir_, SavePath(), [] { return saveWyxfile(); }), "");
}

// A FIFO in place of the save: the binding and the read never wait for its peer, the read
// finds no save, and a write with no reader fails; the FIFO stays. (A hang is ended by the
// child's alarm: 214.)
TEST_F(SaveFileTest, AFifoInPlaceOfTheSaveIsNoSaveAndNothingWaits) {
    ASSERT_EQ(::mkfifo(SavePath().c_str(), 0600), 0);
    // The checks run in a child because a wait on the FIFO would stop the whole test program. Each
    // failed check sets its own bit, so one exit status can tell several of them apart.
    const int status = zvtest::special_targets::InChild(false, [] {
        int failures = 0;
        if (!setWyxSaveFile("WyxSave.bin")) failures |= 1;
        if (readWyxfile()) failures |= 2;
        // Setting a value already tries to write, and that fails without a report. The explicit
        // save after it returns the failure, which can't be blamed on an empty map now.
        setValueByKeyFromSave("k", netlib::Value(1));
        if (saveWyxfile()) failures |= 4;
        return failures;
    });
    EXPECT_EQ(status, 0) << "1 not bound, 2 read, 4 written, 214 a hang";
    EXPECT_TRUE(zvtest::special_targets::IsKind(SavePath(), S_IFIFO));
}

TEST_F(SaveFileTest, ValueTexts) {
    struct Case {
        const char* name;
        netlib::Value value;
        const char* text;
    };
    netlib::ValueVector items{netlib::Value(1)};
    // The text carries the kind as well as the value, as JSON has only one sort of number. A float
    // is written in fixed form with a fraction, a double with an exponent, and the reader tells
    // them apart by that. So 2.0f is "2.0" and not "2", and 1e-7f must not be shortened to
    // exponent form. The byte 200 is written as 200 - 256 = -56.
    const Case cases[] = {
        {"byte 200 as signed", netlib::Value(static_cast<unsigned char>(200)), "-56"},
        {"long", netlib::Value(-1099511627776LL), "-1099511627776"},
        {"ulong", netlib::Value(18446744073709551615ULL), "18446744073709551615"},
        {"integer", netlib::Value(-7), "-7"},
        {"unsigned", netlib::Value(4000000000u), "4000000000"},
        {"float keeps a fraction", netlib::Value(2.0f), "2.0"},
        {"float shortest", netlib::Value(0.1f), "0.1"},
        {"tiny float in fixed form", netlib::Value(1e-7f), "0.0000001"},
        {"double in exponent form", netlib::Value(2.5), "2.5e+00"},
        {"double 1e300", netlib::Value(1e300), "1e+300"},
        {"true", netlib::Value(true), "true"},
        {"escaped string", netlib::Value(std::string("q\"b\\n\n\x01\xC3\xA9", 9)), "\"q\\\"b\\\\n\\n\\u0001\xC3\xA9\""},
        {"none", netlib::Value(), "\"null\""},
        {"vector", netlib::Value(items), "\"null\""},
    };
    // Kinds that the save can't hold, an empty value and a vector here, become the quoted word
    // null. That is a string, so it reads back as a string and not as an empty value.
    for (const auto& c : cases) EXPECT_EQ(printValue(c.value), c.text) << c.name;
}

TEST_F(SaveFileTest, EveryKindReadsBackExactly) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    struct Case {
        const char* key;
        netlib::Value stored;
        Type readKind;
    };
    // The reader picks the kind from the number's size, not from what was stored. 5LL comes back
    // as INTEGER, 4000000000 is above 2147483647 and becomes UNSIGNED, and only values beyond 32
    // bits become LONG or ULONG. The last row checks that keys are escaped as strings are.
    const std::vector<Case> cases = {
        {"byte", netlib::Value(static_cast<unsigned char>(200)), Type::INTEGER},
        {"long small", netlib::Value(5LL), Type::INTEGER},
        {"long big", netlib::Value(1LL << 40), Type::LONG},
        {"long min", netlib::Value(static_cast<long long>(INT64_MIN)), Type::LONG},
        {"ulong max", netlib::Value(18446744073709551615ULL), Type::ULONG},
        {"int min", netlib::Value(INT32_MIN), Type::INTEGER},
        {"unsigned", netlib::Value(4000000000u), Type::UNSIGNED},
        {"float tenth", netlib::Value(0.1f), Type::FLOAT},
        {"float tiny", netlib::Value(1.17549435e-38f), Type::FLOAT},
        {"float max", netlib::Value(FLT_MAX), Type::FLOAT},
        {"float odd", netlib::Value(16777217.0f), Type::FLOAT},
        {"double tenth", netlib::Value(0.1), Type::DOUBLE},
        {"double half", netlib::Value(2.5), Type::DOUBLE},
        {"double huge", netlib::Value(1e300), Type::DOUBLE},
        {"double denormal", netlib::Value(4.9406564584124654e-324), Type::DOUBLE},
        {"true", netlib::Value(true), Type::BOOLEAN},
        {"false", netlib::Value(false), Type::BOOLEAN},
        {"quote and backslash", netlib::Value("say \"hi\" \\ bye"), Type::STRING},
        {"control and nul", netlib::Value(std::string("a\0b\tc\x1f", 6)), Type::STRING},
        {"none", netlib::Value(), Type::STRING},
        {"k\"ey\\", netlib::Value(1), Type::INTEGER},
    };
    for (const auto& c : cases) setValueByKeyFromSave(c.key, c.stored);
    // Without this the lookups would return the values still in memory, with their original kinds.
    Relaunch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const netlib::Value& v = getValueByKeyFromSave(c.key);
        ASSERT_EQ(v.getType(), c.readKind);
        switch (c.readKind) {
        // Compared exactly, not within a tolerance: the written digits have to be enough to give
        // back the same float or double, down to the smallest denormal.
        case Type::FLOAT: EXPECT_EQ(v.asFloat(), c.stored.asFloat()); break;
        case Type::DOUBLE: EXPECT_EQ(v.asDouble(), c.stored.asDouble()); break;
        case Type::STRING:
            EXPECT_EQ(v.asString(), c.stored.getType() == Type::NONE ? "null" : c.stored.asString());
            break;
        case Type::BOOLEAN: EXPECT_EQ(v.asBool(), c.stored.asBool()); break;
        case Type::ULONG: EXPECT_EQ(v.asUnsignedLong(), c.stored.asUnsignedLong()); break;
        case Type::LONG: EXPECT_EQ(v.asLong(), c.stored.asLong()); break;
        // Whole numbers of 32 bits arrive here, INTEGER and UNSIGNED alike, and are compared as
        // long so that one check serves both. The stored byte 200 has to be turned into -56 first.
        default: {
            // A BYTE is written as the signed value of its eight bits.
            const long long want =
                c.stored.getType() == Type::BYTE ? static_cast<signed char>(c.stored.asByte()) : c.stored.asLong();
            EXPECT_EQ(v.asLong(), want);
        }
        }
    }
}

TEST_F(SaveFileTest, NonFiniteNumbersAreRefused) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    setValueByKeyFromSave("ok", netlib::Value(1));
    // JSON has no form for these numbers, so one of them would make the whole file unreadable at
    // the next launch. They are refused before they reach the map: the lookups find nothing and
    // the file keeps its earlier text.
    const std::string before = ReadFile(SavePath());
    setValueByKeyFromSave("nan", netlib::Value(std::nanf("")));
    setValueByKeyFromSave("inf", netlib::Value(HUGE_VAL));
    setValueByKeyFromSave("-inf", netlib::Value(-HUGE_VALF));
    EXPECT_EQ(getValueByKeyFromSave("nan").getType(), Type::NONE);
    EXPECT_EQ(getValueByKeyFromSave("inf").getType(), Type::NONE);
    EXPECT_EQ(getValueByKeyFromSave("-inf").getType(), Type::NONE);
    EXPECT_EQ(ReadFile(SavePath()), before);
    EXPECT_TRUE(Logged("not finite"));
}

TEST_F(SaveFileTest, ReadsWhatPythonWrites) {
    // Binding first fixes the path; Python then overwrites the file, and Relaunch reads it as a
    // new process would.
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin")); // the file exists, empty
    int status = 0;
    const std::string out = RunPython(
        "import json\n"
        "d = {'i31': 2**31, 'i32': 2**32, 'i63': 2**63, 'i64': 2**64, 'neg31': -2**31, 'neg31m': -2**31 - 1,\n"
        "     'neg63m': -2**63 - 1, 'half': 0.5, 'tenth': 0.1, 'big': 1e300, 'small': 1e-05,\n"
        "     's': 'q\"\\\\\\n\\u00e9\\U0001F695', 't': True, 'n': None, 'arr': [1, [2]], 'obj': {'x': {'y': 1}},\n"
        "     'zero': 0}\n"
        "open('" +
            SavePath() + "', 'w').write(json.dumps(d))\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    Relaunch();
    struct Case {
        const char* key;
        Type kind;
    };
    // The limits of each whole-number kind: 2**31 no longer fits INTEGER, 2**32 passes UNSIGNED,
    // 2**63 passes LONG, and 2**64 passes ULONG and falls back to FLOAT. For fractions the
    // spelling decides: 0.1 is FLOAT, while 1e-05 has an exponent and is DOUBLE. Null, arrays and
    // objects give no value.
    const Case cases[] = {
        {"i31", Type::UNSIGNED},  {"i32", Type::LONG},    {"i63", Type::ULONG},    {"i64", Type::FLOAT},
        {"neg31", Type::INTEGER}, {"neg31m", Type::LONG}, {"neg63m", Type::FLOAT}, {"half", Type::FLOAT},
        {"tenth", Type::FLOAT},   {"big", Type::DOUBLE},  {"small", Type::DOUBLE}, {"s", Type::STRING},
        {"t", Type::BOOLEAN},     {"n", Type::NONE},      {"arr", Type::NONE},     {"obj", Type::NONE},
        {"zero", Type::INTEGER},
    };
    for (const auto& c : cases) EXPECT_EQ(getValueByKeyFromSave(c.key).getType(), c.kind) << c.key;
    EXPECT_EQ(getValueByKeyFromSave("i31").asUnsignedInt(), 2147483648u);
    EXPECT_EQ(getValueByKeyFromSave("i32").asLong(), 4294967296LL);
    EXPECT_EQ(getValueByKeyFromSave("i63").asUnsignedLong(), 9223372036854775808ULL);
    // 2**64 is a power of two, so a float holds it exactly and the comparison can be exact.
    EXPECT_EQ(getValueByKeyFromSave("i64").asFloat(), 18446744073709551616.0f);
    EXPECT_EQ(getValueByKeyFromSave("neg31").asInt(), INT32_MIN);
    EXPECT_EQ(getValueByKeyFromSave("tenth").asFloat(), 0.1f);
    EXPECT_EQ(getValueByKeyFromSave("big").asDouble(), 1e300);
    EXPECT_EQ(getValueByKeyFromSave("s").asString(), "q\"\\\n\xC3\xA9\xF0\x9F\x9A\x95");
}

TEST_F(SaveFileTest, PythonReadsWhatWeWrite) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    setValueByKeyFromSave("tenth", netlib::Value(0.1));
    setValueByKeyFromSave("f", netlib::Value(0.25f));
    setValueByKeyFromSave("u64", netlib::Value(18446744073709551615ULL));
    setValueByKeyFromSave("i64", netlib::Value(static_cast<long long>(INT64_MIN)));
    // The length, 14 bytes, covers a tab, quotes, a backslash, a control character and a two-byte
    // letter, so each escaping rule is met once by a parser that isn't ours.
    setValueByKeyFromSave("s", netlib::Value(std::string("tab\t\"q\" \\ \x01 \xC3\xA9", 14)));
    setValueByKeyFromSave("b", netlib::Value(false));
    setValueByKeyFromSave("none", netlib::Value());
    int status = 0;
    const std::string out = RunPython(
        "import json\n"
        "d = json.load(open('" +
            SavePath() +
            "', encoding='utf-8'))\n"
            "assert d['tenth'] == 0.1, d\n"
            "assert d['f'] == 0.25, d\n"
            "assert d['u64'] == 2**64 - 1, d\n"
            "assert d['i64'] == -2**63, d\n"
            "assert d['s'] == 'tab\\t\"q\" \\\\ \\x01 \\u00e9', repr(d['s'])\n"
            "assert d['b'] is False\n"
            "assert d['none'] == 'null'\n"
            "assert list(d) == sorted(d)\n"
            "print('ok')\n",
        &status);
    // A failed assert in the script ends Python with a status other than 0, and the traceback in
    // the output shows the dictionary it read.
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "ok\n");
}

TEST_F(SaveFileTest, DamagedFilesAreIgnoredAndReplacedByTheNextWrite) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Only one complete object with nothing but space around it counts as a save. In the truncated
    // and trailing cases a whole member comes before the damage, yet it is not kept either. The
    // deep nesting ends in a stray x, so the parser gets through all 200000 levels before it finds
    // the fault and must not run out of stack.
    const std::vector<Case> cases = {
        {"array root", "[1,2,3]"},
        {"string root", "\"x\""},
        {"garbage", "\x89PNG\r\n\x1a\n\0\0\0"},
        {"truncated", "{\"a\":1,\"b\":"},
        {"trailing text", "{\"a\":1} {\"b\":2}"},
        {"deep nesting", "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}x"},
        {"empty", ""},
        {"only spaces", "   \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        WriteFile(SavePath(), c.text);
        // Binding succeeds even on a damaged file; readWyxfile is what reports that nothing usable
        // was found. A player with a broken save therefore still gets a working one.
        ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
        EXPECT_TRUE(_map_save_data.empty());
        EXPECT_FALSE(readWyxfile());
        // The file stays as it was until the next change replaces it.
        EXPECT_EQ(ReadFile(SavePath()), c.text);
        // The write starts from the empty map, so nothing of the damaged text can find its way
        // into the new file.
        setValueByKeyFromSave("k", netlib::Value(1));
        EXPECT_EQ(ReadFile(SavePath()), "{\"k\":1}");
    }
}

TEST_F(SaveFileTest, NestedContainersDeepInsideAMemberAreTolerated) {
    // This text is valid JSON, so it may not be refused as a whole. The nested member is skipped
    // without a value, and the one after it is still read.
    WriteFile(SavePath(), "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"b\":2}");
    Relaunch();
    EXPECT_EQ(getValueByKeyFromSave("a").getType(), Type::NONE);
    EXPECT_EQ(getValueByKeyFromSave("b").asInt(), 2);
}

TEST_F(SaveFileTest, DuplicateKeysAndKeysSetBeforeBinding) {
    WriteFile(SavePath(), "{\"dup\":1,\"dup\":2,\"early\":\"file\",\"other\":3}");
    // Loading adds only keys that the map does not have yet. That one rule explains both results:
    // the value set in memory beats the file, and the first of two equal keys beats the second.
    setValueByKeyFromSave("early", netlib::Value("memory")); // no file yet: memory only
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    EXPECT_EQ(getValueByKeyFromSave("dup").asInt(), 1);
    EXPECT_EQ(getValueByKeyFromSave("early").asString(), "memory");
    EXPECT_EQ(getValueByKeyFromSave("other").asInt(), 3);
    EXPECT_EQ(getValueByKeyFromSave("missing").getType(), Type::NONE);
    // A missing key returns a reference to one shared empty value and is not added to the map. The
    // file text below confirms it, since no "missing" key appears there.
    EXPECT_EQ(&getValueByKeyFromSave("missing"), &null_value);
    saveShowShutdown();
    EXPECT_EQ(ReadFile(SavePath()), "{\"SHUTDOWN_KEY\":1,\"dup\":1,\"early\":\"memory\",\"other\":3}");
}

// A Documents folder the host chose and nobody made yet, nested: the save binds and is
// written as into the default folder, which is made on first use too.
TEST_F(SaveFileTest, AChosenFolderNotYetMadeTakesTheSave) {
    const std::string chosen = dir_ + "/player/one/Documents";
    zvp::Paths::SetDocumentsDir(chosen);
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    EXPECT_EQ(full_path_name, chosen + "/WyxSave.bin");
    setValueByKeyFromSave("laps", netlib::Value(3));
    // The value was already written by the line above. An explicit save still writes the map and
    // returns true; skipping unchanged values is the setter's rule, not this function's.
    EXPECT_TRUE(saveWyxfile());
    EXPECT_EQ(ReadFile(chosen + "/WyxSave.bin"), "{\"laps\":3}");
}

TEST_F(SaveFileTest, UnusableFolderLeavesTheFrameworkUnboundUntilALaterTry) {
    // Root ignores permission bits, so the folder is made unusable by a file in its place.
    const std::string blocker = dir_ + "/not-a-folder";
    WriteFile(blocker, "x");
    zvp::Paths::SetDocumentsDir(blocker);
    EXPECT_FALSE(setWyxSaveFile("WyxSave.bin"));
    // The path is emptied again after the failure. If it stayed set, the next call would take the
    // framework for bound and never try the good folder.
    EXPECT_TRUE(full_path_name.empty());
    EXPECT_TRUE(Logged("WyxExtension ERROR : save path is empty or invalid \n"));
    EXPECT_EQ(ReadFile(blocker), "x");
    setValueByKeyFromSave("k", netlib::Value(1)); // memory only
    EXPECT_FALSE(saveWyxfile());

    zvp::Paths::SetDocumentsDir(dir_);
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    // The value differs from the 1 already in memory on purpose, because setting the same value
    // again would not write the file.
    setValueByKeyFromSave("k", netlib::Value(2));
    EXPECT_EQ(ReadFile(SavePath()), "{\"k\":2}");
}

// A folder the process may read but not write: the save that is there is read, a change
// cannot be written and leaves that save as it was, and a save that is not there cannot be
// bound. Permission bits do not bind root, so the check runs in a child process that gives
// up root first.
TEST_F(SaveFileTest, ReadOnlyFolderKeepsItsSave) {
    const std::string ro = dir_ + "/ro";
    const std::string empty = dir_ + "/ro-empty";
    fs::create_directory(ro);
    fs::create_directory(empty);
    const std::string saved = "{\"SHUTDOWN_KEY\":1,\"kept\":\"yes\"}";
    WriteFile(ro + "/WyxSave.bin", saved);
    // The child runs as another user and has to pass through the test's folder to reach the ones
    // inside it.
    fs::permissions(dir_, fs::perms(0755));
    fs::permissions(ro + "/WyxSave.bin", fs::perms(0644));
    // The folders lose their write permission last, after the save has been placed in them.
    fs::permissions(ro, fs::perms(0555));
    fs::permissions(empty, fs::perms(0555));
    // A save the process may write but not read: binding fails rather than creating it
    // afresh over the player's data.
    const std::string wo = dir_ + "/wo";
    fs::create_directory(wo);
    WriteFile(wo + "/WyxSave.bin", saved);
    fs::permissions(wo, fs::perms(0777));
    fs::permissions(wo + "/WyxSave.bin", fs::perms(0222));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is given up before the user, since a process that is no longer root may not
        // change its group. When the test does not run as root, the permission bits already apply
        // and nothing is given up. Status 77 tells the parent to skip.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        int failures = 0;
        Forget();
        zvp::Paths::SetDocumentsDir(ro);
        if (!setWyxSaveFile("WyxSave.bin")) failures |= 1;
        // Both answers come from the file: the kept text, and the shutdown notice that is already
        // marked as shown.
        if (getValueByKeyFromSave("kept").asString() != "yes" || shouldShowShutdown()) failures |= 2;
        setValueByKeyFromSave("new", netlib::Value(5));
        if (saveWyxfile()) failures |= 4;
        if (ReadFile(ro + "/WyxSave.bin") != saved) failures |= 8;
        if (getValueByKeyFromSave("new").asInt() != 5) failures |= 16; // kept in memory

        Forget();
        zvp::Paths::SetDocumentsDir(empty);
        // The empty folder has no save and none can be made, so binding has to fail and leave the
        // path empty, unlike the read-only folder above whose save could be read.
        if (setWyxSaveFile("WyxSave.bin") || !full_path_name.empty()) failures |= 32;
        if (fs::exists(empty + "/WyxSave.bin")) failures |= 64;

        Forget();
        zvp::Paths::SetDocumentsDir(wo);
        if (setWyxSaveFile("WyxSave.bin")) failures |= 128;
        // _exit ends the child without running the test framework's own shutdown or the fixture's
        // destructors, which belong to the parent and would work on the same temporary folder. The
        // bits go up to 128, the last that fits an exit status.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission is given back only after the child has ended, so that the folders can be
    // emptied when the test is cleaned up.
    fs::permissions(ro, fs::perms(0755));
    fs::permissions(empty, fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    EXPECT_EQ(ReadFile(wo + "/WyxSave.bin"), saved);
    // Nothing else appeared in the folder (no temporary file left behind).
    int entries = 0;
    for (const auto& e : fs::directory_iterator(ro)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SaveFileTest, AnUnreadableSaveIsNeverEmptied) {
    // A save path that exists but is no file: binding reads nothing, writing fails, and
    // nothing there is replaced or truncated.
    fs::create_directory(SavePath());
    WriteFile(SavePath() + "/inside", "keep");
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    // The map now holds something, so the refused save below is due to the folder in the file's
    // place and not to an empty map.
    setValueByKeyFromSave("k", netlib::Value(1));
    EXPECT_FALSE(saveWyxfile());
    EXPECT_EQ(ReadFile(SavePath() + "/inside"), "keep");
}

TEST_F(SaveFileTest, KillDuringSavesLeavesAReadableFile) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipefd[0]);
        // Each value is 256 KiB and every save writes all values so far, so after twelve keys a
        // save is over 3 MiB. That makes it likely that the kill arrives while a file is being
        // written.
        const std::string payload(256 * 1024, 'p');
        for (int i = 0;; ++i) {
            std::string key = "k";
            // Starting at 1000000 keeps all numbers at seven digits, so the map's text order is
            // also the order in which the keys were stored. With plain numbers k10 would sort
            // before k2.
            key += std::to_string(1000000 + i);
            setValueByKeyFromSave(key, netlib::Value(payload));
            const char tick = 1;
            // The byte goes out only after the setter has returned, so each one the parent reads
            // stands for a finished save.
            if (::write(pipefd[1], &tick, 1) != 1) _exit(1);
        }
    }
    ::close(pipefd[1]);
    char tick;
    // Waits for twelve finished saves. The parent has closed its own writing end, so a child that
    // dies early ends the read with 0 and fails the test instead of leaving it waiting.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(::read(pipefd[0], &tick, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipefd[0]);
    // The child never leaves its loop by itself, so it must have been ended by the signal; a
    // normal exit would mean that its write to the pipe failed.
    EXPECT_TRUE(WIFSIGNALED(status));

    Relaunch();
    // At least twelve, not exactly: the child goes on saving while the parent reads, so later
    // saves may have been finished before the kill.
    ASSERT_GE(_map_save_data.size(), 12u);
    // Whole saves only: the keys run without a gap and every value is complete.
    int expected = 1000000;
    for (const auto& [key, value] : _map_save_data) {
        EXPECT_EQ(key, "k" + std::to_string(expected++));
        EXPECT_EQ(value.asString().size(), 256u * 1024u);
    }
}

TEST_F(SaveFileTest, NoticeFlags) {
    ASSERT_TRUE(setWyxSaveFile("WyxSave.bin"));
    EXPECT_TRUE(shouldShowShutdown());
    saveShowShutdown();
    EXPECT_FALSE(shouldShowShutdown());
    // Storing 0 still hides the notice, so it is the presence of the key that counts and not its
    // value.
    setValueByKeyFromSave(kShutdownKey, netlib::Value(0));
    EXPECT_FALSE(shouldShowShutdown());

    EXPECT_TRUE(shouldShowAmzIntro());
    saveShowAmzIntro();
    saveShowAmzIntro();
    // This notice is counted and not just marked: after two saves it is still shown, and the third
    // ends it with the stored number 3.
    EXPECT_TRUE(shouldShowAmzIntro());
    saveShowAmzIntro();
    EXPECT_FALSE(shouldShowAmzIntro());
    EXPECT_EQ(getValueByKeyFromSave(kAmzShowIntroKey).asInt(), 3);

    EXPECT_FALSE(shouldShowMerchandise());
    setForceShowMerchandise();
    // The forced showing is used up by the question itself, so the second call answers false. Code
    // that needs the answer twice has to keep it.
    EXPECT_TRUE(shouldShowMerchandise());
    EXPECT_FALSE(shouldShowMerchandise());

    // With a fixed step the clock does not follow real time, so the saved time and the one asked
    // for two lines later are the same second. Reset gives the real clock back.
    zvp::HostClock::SetFixedStep(true);
    saveMerchandiseShowTime();
    const netlib::Value& t = getValueByKeyFromSave(kMerchandiseTimeKey);
    EXPECT_EQ(t.getType(), Type::LONG);
    EXPECT_EQ(t.asLong(), static_cast<long long>(zvp::CurrentDate()));
    zvp::HostClock::Reset();

    Relaunch();
    EXPECT_FALSE(shouldShowShutdown());
    EXPECT_FALSE(shouldShowAmzIntro());
}

TEST_F(SaveFileTest, ParsedJsonValuesByTheirKinds) {
    rapidjson::Document doc;
    doc.Parse(
        "{\"i\":-3,\"u\":3000000000,\"l\":-5000000000,\"ul\":10000000000000000000,\"f\":1.5,"
        "\"d\":1e300,\"b\":true,\"s\":\"t\",\"n\":null,\"a\":[],\"o\":{}}");
    ASSERT_FALSE(doc.HasParseError());
    struct Case {
        const char* key;
        Type kind;
    };
    // Without the number's text the kind follows from the value alone: 1.5 becomes FLOAT, while
    // 1e300 is far beyond the float range of about 3.4e38 and becomes DOUBLE.
    const Case cases[] = {{"i", Type::INTEGER}, {"u", Type::UNSIGNED}, {"l", Type::LONG},    {"ul", Type::ULONG},
                          {"f", Type::FLOAT},   {"d", Type::DOUBLE},   {"b", Type::BOOLEAN}, {"s", Type::STRING},
                          {"n", Type::NONE},    {"a", Type::NONE},     {"o", Type::NONE}};
    for (const auto& c : cases) EXPECT_EQ(convertToValue(doc[c.key]).getType(), c.kind) << c.key;
    // The number's own text decides when it is known: an exponent means DOUBLE.
    EXPECT_EQ(convertToValue(doc["f"], "1.5e0", 5).getType(), Type::DOUBLE);
}

} // namespace
