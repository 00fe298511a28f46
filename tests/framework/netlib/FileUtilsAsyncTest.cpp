/*
 * Exercises the callback forms of the file utilities, where work is issued on the test's thread
 * and each answer comes back through a later tick. Callbacks append "label=value" strings to a log
 * local to the test, and the test ticks until the expected number has arrived before comparing the
 * whole log. That one comparison checks both results and delivery order. The cases also pin down
 * what is fixed at issue time: resolved names and the caller's data.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/NetworkMgr.h"
#include "tests/framework/netlib/FileUtilsTestSupport.h"
#include "tests/framework/netlib/NetTestSupport.h"

using namespace netlib;

namespace {

class FileUtilsAsyncTest : public fileutilstest::FileUtilsFixture {
protected:
    void SetUp() override
    {
        FileUtilsFixture::SetUp();
        // The manager exists before any worker asks for its scheduler.
        NetworkMgr::getInstance();
        // SetUp runs on the same thread as the test body, which also does the ticking, so this is
        // the id every callback must see.
        mainThread = std::this_thread::get_id();
    }

    // Records one answer, checking it arrives on the main thread.
    template <typename T>
    std::function<void(T)> record(std::vector<std::string>* log, const std::string& label)
    {
        // The lambda keeps raw pointers to the fixture and the log, so both must outlive every
        // pending callback. A wrong thread is reported but the answer is still logged, so the
        // count can be reached.
        return [this, log, label](T result) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread) << label;
            log->push_back(label + "=" + describe(result));
        };
    }

    static std::string describe(bool b) { return b ? "true" : "false"; }
    static std::string describe(long n) { return std::to_string(n); }
    static std::string describe(const std::string& s) { return "'" + s + "'"; }
    static std::string describe(const Data& d)
    {
        // The explicit length keeps bytes after an embedded zero, which a plain C-string
        // conversion would cut off.
        return "<" + std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize())) + ">";
    }

    bool tickUntilCount(const std::vector<std::string>& log, size_t n)
    {
        // Accepts more than n entries, so a surplus answer ends the wait and then shows up in the
        // caller's log comparison.
        return nettest::tickUntil([&] { return log.size() >= n; });
    }

    std::thread::id mainThread;
};

} // namespace

TEST_F(FileUtilsAsyncTest, OperationsCompleteInIssueOrderOnTheMainThread)
{
    std::vector<std::string> log;
    const std::string path = documents / "note.txt";
    fu->writeStringToFile("written", path, record<bool>(&log, "write"));
    fu->getStringFromFile(path, record<std::string>(&log, "read"));
    fu->getFileSize(path, record<long>(&log, "size"));
    fu->isFileExist(path, record<bool>(&log, "exists"));
    Data bytes;
    // The length is given because the literal holds a zero byte: r, a, w, zero, b makes 5.
    bytes.copy(reinterpret_cast<const unsigned char*>("raw\0b"), 5);
    const std::string rawPath = documents / "raw.bin";
    fu->writeDataToFile(bytes, rawPath, record<bool>(&log, "writeData"));
    // Emptying the caller's buffer straight after issuing shows the pending write has its own hold
    // on the bytes; the read below still expects all five.
    bytes.clear();
    fu->getDataFromFile(rawPath, record<Data>(&log, "readData"));
    // This form takes a directory and two names inside it, while the next call takes two full
    // paths. Each step needs the file left by the one before, so running out of order would turn a
    // result false.
    fu->renameFile(documents.Path() + "/", "raw.bin", "moved.bin", record<bool>(&log, "renameIn"));
    fu->renameFile(documents / "moved.bin", documents / "final.bin", record<bool>(&log, "rename"));
    fu->removeFile(documents / "final.bin", record<bool>(&log, "remove"));
    fu->createDirectory(documents / "d/e", record<bool>(&log, "mkdir"));
    fu->isDirectoryExist(documents / "d/e", record<bool>(&log, "isDir"));
    // Removes the parent while it still contains "e", so success requires a recursive delete.
    fu->removeDirectory(documents / "d", record<bool>(&log, "rmdir"));
    fu->isDirectoryExist(documents / "d", record<bool>(&log, "isDirAfter"));

    ASSERT_TRUE(tickUntilCount(log, 13));
    const std::vector<std::string> expected = {
        "write=true",       "read='written'", "size=7",
        "exists=true",      "writeData=true", "readData=<" + std::string("raw\0b", 5) + ">",
        "renameIn=true",    "rename=true",    "remove=true",
        "mkdir=true",       "isDir=true",     "rmdir=true",
        "isDirAfter=false",
    };
    EXPECT_EQ(log, expected);
    // Keeps ticking after all 13 answers are in, so a callback fired twice would lengthen the log
    // and fail the size check.
    nettest::tickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(log.size(), expected.size());
}

TEST_F(FileUtilsAsyncTest, RelativeNamesAreResolvedWhenIssued)
{
    std::vector<std::string> log;
    // Not there yet when the read is issued: it was resolved to nothing, even though the
    // file exists before the read's task can run. (Written after issuing, not by a task
    // issued before it: a worker may finish that write before the read is even issued.)
    fu->getStringFromFile("late.txt", record<std::string>(&log, "read"));
    ASSERT_TRUE(fu->writeStringToFile("late", bundle / "late.txt"));
    // A name that resolves to nothing still gets its answer: size 0, false or empty data, never
    // silence.
    fu->getFileSize("nowhere.txt", record<long>(&log, "size"));
    fu->removeFile("nowhere.txt", record<bool>(&log, "remove"));
    fu->isFileExist("nowhere.txt", record<bool>(&log, "exists"));
    fu->getDataFromFile("nowhere.txt", record<Data>(&log, "data"));
    ASSERT_TRUE(tickUntilCount(log, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"read=''", "size=0", "remove=false", "exists=false", "data=<>"}));
    // The file is found now, so the empty answer above came from the moment of issue and not from
    // a failed write.
    EXPECT_EQ(fu->getStringFromFile("late.txt"), "late");

    log.clear();
    fu->getStringFromFile("late.txt", record<std::string>(&log, "read"));
    fu->getFileSize("late.txt", record<long>(&log, "size"));
    ASSERT_TRUE(tickUntilCount(log, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"read='late'", "size=4"}));
}

TEST_F(FileUtilsAsyncTest, PropertyListWritersWorkOnTheirOwnCopy)
{
    std::vector<std::string> log;
    ValueMap map;
    map["kept"] = Value(3);
    // A null value is left out of the written file, which is why two entries go in and one is read
    // back.
    map["empty"] = Value();
    const std::string path = documents / "map.plist";
    fu->writeValueMapToFile(map, path, record<bool>(&log, "map"));
    ValueVector list{Value("a"), Value(2.5)};
    fu->writeValueVectorToFile(list, documents / "list.plist", record<bool>(&log, "list"));
    // A long long element cannot be written, so this call must answer false.
    ValueVector bad{Value(static_cast<long long>(1))};
    fu->writeValueVectorToFile(bad, documents / "bad.plist", record<bool>(&log, "bad"));
    ASSERT_TRUE(tickUntilCount(log, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"map=true", "list=true", "bad=false"}));
    // The null entry is still in the caller's map, so dropping it did not touch the original.
    EXPECT_EQ(map.size(), 2u);
    const ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), 1u);
    EXPECT_EQ(back.at("kept").asInt(), 3);
    EXPECT_EQ(fu->getValueVectorFromFile(documents / "list.plist").size(), 2u);
}

TEST_F(FileUtilsAsyncTest, AnswersWaitForTheTickButTheWorkIsDone)
{
    std::vector<std::string> log;
    const std::string path = documents / "untended.txt";
    fu->writeStringToFile("done", path, record<bool>(&log, "write"));
    // The worker writes the file whether or not anyone ticks; the answer waits for a tick.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Compares the content rather than mere existence, so a file created but not yet filled keeps
    // the loop waiting, up to five seconds.
    while (zvtest::TempDir::Read(path) != "done" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(zvtest::TempDir::Read(path), "done");
    // Nothing has ticked since the write was issued, so the finished work must not have produced
    // an answer yet.
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(tickUntilCount(log, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"write=true"}));
}
