/*
 * Checks a download back end against a local peer that answers according to the request path and
 * logs each request as a line. DownloadRecorder turns the back end's two callbacks into lists; its
 * add starts a download, and waitForFinishes ticks until enough have ended. Transfers proceed on
 * their own thread but callbacks come only from a tick, so the lists need no lock. A task without
 * a storage path delivers its bytes with the finish, while one with a path writes a file in
 * Documents or at an absolute place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/netlib/DownloaderApple.h"
#include "framework/netlib/UrlLoading.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/framework/netlib/TlsTestCertificates.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SpecialTargets.h"
#include "tests/support/TempFolders.h"

using netlib::network::DownloaderApple;
using netlib::network::DownloaderAppleImpl;
using netlib::network::DownloaderHints;
using netlib::network::DownloadTask;
using netlib::network::DownloadTaskApple;
using netlib::network::DownloadTaskWrapper;
using netlib::network::IDownloaderImpl;
using netlib::network::IDownloadTask;

namespace fs = std::filesystem;

namespace {

// The peer's body bytes.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // Must agree with the bytes the peer sends. The values repeat every 251 bytes, which does
        // not line up with the usual block sizes, so a lost or doubled block shows. For example,
        // indices 0, 1 and 36 give 3, 10 and 4.
        bytes[i] = static_cast<uint8_t>((i * 7 + 3) % 251);
    }
    return bytes;
}

// The "/chunked" answer: three chunks of 10, 20 and 30 bytes, each its own pattern.
std::vector<uint8_t> chunkedBody()
{
    std::vector<uint8_t> body;
    for (size_t size : {10, 20, 30}) {
        // Each chunk starts the pattern afresh, so the 60 bytes differ from pattern(60).
        const std::vector<uint8_t> chunk = pattern(size);
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return body;
}

// One progress call. For a data task received is the number of bytes held at that moment; for a
// file task it is the growth since the last call. expected is -1 when the server gives no length.
struct Progress {
    int64_t received;
    int64_t total;
    int64_t expected;
    bool hasTransfer;
};

// One finish call, copied so that it outlasts the callback's references. A code of 0 is success;
// internal gives the detail behind a failure code.
struct Finish {
    std::string url;
    int code;
    int internal;
    std::string text;
    std::vector<uint8_t> data;
};

// A back end with its two callbacks recording into the fixture.
struct DownloadRecorder {
    std::unique_ptr<DownloaderApple> downloader;
    std::vector<Progress> progress;
    std::vector<Finish> finishes;
    // Members are destroyed in reverse order, so the tasks go before the back end that created
    // them.
    std::vector<std::unique_ptr<IDownloadTask>> tasks;

    explicit DownloadRecorder(const DownloaderHints& hints) : downloader(std::make_unique<DownloaderApple>(hints))
    {
        // Both callbacks capture this, so a recorder must stay where it was built; a moved one
        // would leave them pointing at the old object.
        downloader->onTaskProgress = [this](const DownloadTask&, int64_t received, int64_t total, int64_t expected,
                                            IDownloaderImpl::TransferDataToBuffer& transfer) {
            // Notes whether a transfer function came along but does not call it, so a data task
            // keeps its bytes until the finish.
            progress.push_back({received, total, expected, static_cast<bool>(transfer)});
        };
        downloader->onTaskFinish = [this](const DownloadTask& task, int code, int internal, const std::string& text,
                                          std::vector<unsigned char>& data) {
            finishes.push_back({task.requestURL, code, internal, text, std::vector<uint8_t>(data.begin(), data.end())});
        };
    }

    void add(const std::string& url, const std::string& storagePath = std::string())
    {
        std::shared_ptr<const DownloadTask> task = std::make_shared<DownloadTask>(url, storagePath);
        // The raw pointer from createCoTask is owned from here on, until the recorder goes or a
        // test clears the list.
        tasks.emplace_back(downloader->createCoTask(task));
    }

    bool waitForFinishes(size_t count)
    {
        // Callers assert the result before indexing finishes, since a false one means that there
        // may be fewer entries than count.
        return nettest::tickUntil([&] { return finishes.size() >= count; });
    }
};

// The suffix is added to the destination to name the file with the resume data: "resumed.bin" with
// ".tmp" gives "resumed.bin.tmp".
DownloaderHints hints(uint32_t count = 4, const std::string& suffix = ".tmp")
{
    DownloaderHints h;
    h.countOfMaxProcessingTasks = count;
    h.timeoutInSeconds = 10;
    h.tempFileNameSuffix = suffix;
    return h;
}

// The names in a folder, for checks that no partial file stayed behind.
std::vector<std::string> listFolder(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code form a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting makes the comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

// One peer serves the whole suite, so its request log grows from test to test, whereas the
// temporary folders are new for each test.
class DownloaderAppleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zvtest::startSuitePeer(peer, "download_peer.py")); }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }
    void SetUp() override { netlib::network::setUrlLoadingExtraCaFile(""); }

    static std::string url(const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
    }

    zvtest::TempFolders folders;
    static zvtest::LoopbackPeer* peer;
};

zvtest::LoopbackPeer* DownloaderAppleTest::peer = nullptr;

TEST(DownloadTaskWrapperTest, TransfersWholeChunksOldestFirstWhileTheyFit)
{
    // Copying stops at the first chunk that does not fit. With chunks of 10, 20 and 30 bytes, a
    // 25-byte buffer takes 10 and leaves 50, as the next chunk would need 30 in all. A 59-byte
    // buffer takes 30, as all three need 60.
    const struct {
        const char* name;
        int64_t buffer;
        int64_t copied;
        int64_t heldAfter;
    } cases[] = {
        {"a 25-byte buffer takes the 10-byte chunk only", 25, 10, 50},
        {"a 30-byte buffer takes 10 and 20", 30, 30, 30},
        {"a 5-byte buffer takes nothing", 5, 0, 60},
        {"a 59-byte buffer stops before the 30-byte chunk", 59, 30, 30},
        {"a 100-byte buffer takes all", 100, 60, 0},
    };
    const std::vector<uint8_t> all = pattern(60);
    for (const auto& c : cases) {
        DownloadTaskWrapper wrapper(std::make_shared<DownloadTask>("u", ""));
        wrapper.addData(std::vector<uint8_t>(all.begin(), all.begin() + 10));
        wrapper.addData(std::vector<uint8_t>(all.begin() + 10, all.begin() + 30));
        wrapper.addData(std::vector<uint8_t>(all.begin() + 30, all.end()));
        EXPECT_EQ(wrapper.bytesReceived, 60) << c.name;
        std::vector<uint8_t> buffer(static_cast<size_t>(c.buffer), 0xEE);
        EXPECT_EQ(wrapper.transferDataToBuffer(buffer.data(), c.buffer), c.copied) << c.name;
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + c.copied, buffer.begin())) << c.name;
        // bytesReceived falls by what was handed over, while totalBytesReceived keeps counting
        // everything that arrived.
        EXPECT_EQ(wrapper.bytesReceived, c.heldAfter) << c.name;
        EXPECT_EQ(wrapper.totalBytesReceived, 60) << c.name;
        // What is left comes next, in order.
        std::vector<uint8_t> rest(64);
        EXPECT_EQ(wrapper.transferDataToBuffer(rest.data(), 64), c.heldAfter) << c.name;
        EXPECT_TRUE(std::equal(all.begin() + c.copied, all.end(), rest.begin())) << c.name;
    }
}

TEST(DownloaderApplePathsTest, StoragePathsLandInDocumentsOrWhereTheySay)
{
    zvtest::TempFolders folders;
    const std::string docs = folders.Documents();
    // An empty destination means that the path is refused. Dots are resolved before the check, so
    // "sub/../pack.bin" stays in Documents while "sub/../../pack.bin" climbs out of it.
    const struct {
        const char* storage;
        std::string destination;
    } cases[] = {
        {"pack.bin", docs + "pack.bin"},
        {"sub/./pack.bin", docs + "sub/pack.bin"},
        {"sub/../pack.bin", docs + "pack.bin"},
        {"/var/tmp/zv/pack.bin", "/var/tmp/zv/pack.bin"},
        {"file:///tmp/pack.bin", ""},
        {"../pack.bin", ""},
        {"sub/../../pack.bin", ""},
        {".", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloaderAppleImpl::destinationPath(c.storage), fs::path(c.destination).string()) << c.storage;
    }
}

TEST_F(DownloaderAppleTest, DataTaskDeliversChunksWithProgressOnlyWhenTheTickRuns)
{
    DownloadRecorder r(hints());
    r.add(url("/chunked"));
    // The transfer ends on its own thread; nothing reaches the owner without a tick.
    ASSERT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ /chunked -"; }));
    // The request is already logged; the pause leaves time for the chunks to arrive, so the empty
    // lists point to the missing tick and not to a slow transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(r.progress.empty());
    EXPECT_TRUE(r.finishes.empty());

    ASSERT_TRUE(r.waitForFinishes(1));
    const Finish& f = r.finishes[0];
    EXPECT_EQ(f.code, 0);
    EXPECT_EQ(f.internal, 0);
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.data, chunkedBody());
    ASSERT_FALSE(r.progress.empty());
    // The progress callback never took bytes: held and total grow together to 60.
    for (const auto& p : r.progress) {
        EXPECT_EQ(p.received, p.total);
        // A chunked answer carries no total length, hence -1.
        EXPECT_EQ(p.expected, -1);
        EXPECT_TRUE(p.hasTransfer);
    }
    EXPECT_EQ(r.progress.back().total, 60);
    // A finished task must also leave the back end's table, or every download would leave an entry
    // behind.
    EXPECT_EQ(r.downloader->impl()->taskDictCount(), 0u);
}

TEST_F(DownloaderAppleTest, BytesTakenDuringProgressAreNotDeliveredAgain)
{
    DownloadRecorder r(hints());
    std::vector<uint8_t> taken;
    // Takes the place of the recorder's own callback, so r.progress stays empty in this test.
    r.downloader->onTaskProgress = [&](const DownloadTask&, int64_t, int64_t, int64_t,
                                       IDownloaderImpl::TransferDataToBuffer& transfer) {
        std::vector<uint8_t> buffer(15);
        // Only whole chunks are handed over, so a 15-byte buffer may receive fewer bytes or none
        // at all; n says how many are valid.
        const int64_t n = transfer(buffer.data(), 15);
        taken.insert(taken.end(), buffer.begin(), buffer.begin() + n);
    };
    r.add(url("/file/40000"));
    ASSERT_TRUE(r.waitForFinishes(1));
    // However the network splits the body, the bytes taken early followed by those of the finish
    // must give it exactly once.
    std::vector<uint8_t> whole = taken;
    whole.insert(whole.end(), r.finishes[0].data.begin(), r.finishes[0].data.end());
    EXPECT_EQ(whole, pattern(40000));
}

TEST_F(DownloaderAppleTest, FileTaskWritesTheFileWithProgressAndLeavesNoPartBehind)
{
    DownloadRecorder r(hints());
    // Made beforehand because a file task does not create missing folders; the table of failures
    // has a row for that.
    fs::create_directories(folders.Documents("packs"));
    r.add(url("/file/300000"), "packs/city.pak");
    ASSERT_TRUE(r.waitForFinishes(1));
    EXPECT_EQ(r.finishes[0].code, 0) << r.finishes[0].text;
    EXPECT_TRUE(r.finishes[0].data.empty());
    EXPECT_EQ(zvtest::ReadBytes(folders.Documents("packs/city.pak")), pattern(300000));
    EXPECT_EQ(listFolder(folders.Documents("packs")), std::vector<std::string>{"city.pak"});

    ASSERT_FALSE(r.progress.empty());
    int64_t sum = 0;
    for (const auto& p : r.progress) {
        // Each call reports only its own growth, so the running sum must equal total every time
        // and end at 300000.
        sum += p.received;
        EXPECT_EQ(p.total, sum);
        EXPECT_EQ(p.expected, 300000);
        EXPECT_FALSE(p.hasTransfer);
    }
    EXPECT_EQ(sum, 300000);

    // An absolute path is used as it is, and replaces what was there.
    const std::string absolute = folders.Root() + "/elsewhere.bin";
    zvtest::WriteFile(absolute, "old");
    r.add(url("/file/1000"), absolute);
    // The count includes the first download of this recorder, so 2 means that the second one has
    // ended.
    ASSERT_TRUE(r.waitForFinishes(2));
    EXPECT_EQ(r.finishes[1].code, 0);
    EXPECT_EQ(zvtest::ReadBytes(absolute), pattern(1000));
}

// The finished download is put in place the way every file the system keeps is written:
// through links, into FIFOs and devices, never splitting a hard link or taking another
// user's file; a folder at the storage path gives way to the file, as the platform's copy
// would make it.
TEST_F(DownloaderAppleTest, TheDownloadedFileMeetsLinksFifosAndOwnersAsEveryFileDoes)
{
    fs::create_directories(folders.Documents("special"));
    // Each download gets its own recorder, so nothing carries over between targets. The result is
    // true only for a finish with code 0.
    auto download = [&](const std::string& at) {
        DownloadRecorder r(hints());
        r.add(url("/file/70000"), at);
        return r.waitForFinishes(1) && r.finishes[0].code == 0;
    };
    const std::string path = folders.Documents("special/out.bin");
    // The shared checks get one callback for the fixed path and one that accepts a path of their
    // choosing; an empty result means they had nothing to report.
    EXPECT_EQ(zvtest::CheckWritesThroughSpecialTargets(
                  folders.Documents("special"), path, [&] { return download(path); }, download, true),
              "");
}

TEST_F(DownloaderAppleTest, FailuresReportTheirCodesAndKeepTheOldFile)
{
    const int closedPort = zvtest::unusedLoopbackPort();
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/file/10";
    // Code -3 marks a failed transfer and -2 a file that could not be put in place. An HTTP error
    // has an internal code of 0 and a fixed text; where a row gives no text, the test just asks
    // for some message.
    const struct {
        const char* name;
        std::string address;
        std::string storage;
        int code;
        int internal;
        std::string text;
    } cases[] = {
        {"404 for a file task", url("/status/404"), "keep.bin", -3, 0,
         "Downloader: Failed to download " + url("/status/404") + " with status code (404)"},
        {"500 for a file task", url("/status/500"), "keep.bin", -3, 0,
         "Downloader: Failed to download " + url("/status/500") + " with status code (500)"},
        {"server drops mid-transfer, file task", url("/drop/100000"), "keep.bin", -3,
         netlib::network::kUrlErrorNetworkConnectionLost, ""},
        {"server drops mid-transfer, data task", url("/drop/100000"), "", -3,
         netlib::network::kUrlErrorNetworkConnectionLost, ""},
        {"closed port", closed, "keep.bin", -3, netlib::network::kUrlErrorCannotConnectToHost, ""},
        {"a file:// storage path has no place", url("/file/10"), "file:///tmp/keep.bin", -2, 514, ""},
        {"a path out of Documents has no place", url("/file/10"), "../keep.bin", -2, 514, ""},
        {"a missing folder", url("/file/10"), "missing/keep.bin", -2, 4, ""},
    };
    for (const auto& c : cases) {
        // Written anew for each row, so finding "previous" afterwards means that this row's
        // failure left the existing file alone.
        zvtest::WriteFile(folders.Documents("keep.bin"), "previous");
        DownloadRecorder r(hints());
        r.add(c.address, c.storage);
        ASSERT_TRUE(r.waitForFinishes(1)) << c.name;
        // Ticks on after the finish, so that a second finish for the same task would be caught by
        // the count below.
        nettest::tickFor(std::chrono::milliseconds(50));
        ASSERT_EQ(r.finishes.size(), 1u) << c.name;
        const Finish& f = r.finishes[0];
        EXPECT_EQ(f.code, c.code) << c.name;
        EXPECT_EQ(f.internal, c.internal) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(f.text, c.text) << c.name;
        } else {
            EXPECT_FALSE(f.text.empty()) << c.name;
        }
        EXPECT_TRUE(f.data.empty()) << c.name;
        EXPECT_EQ(zvtest::ReadFile(folders.Documents("keep.bin")), "previous") << c.name;
        EXPECT_EQ(listFolder(folders.Documents()), std::vector<std::string>{"keep.bin"}) << c.name;
        // This is where "../keep.bin" would land if the path were followed out of Documents.
        EXPECT_FALSE(fs::exists(folders.Root() + "/keep.bin")) << c.name;
    }
}

TEST_F(DownloaderAppleTest, DataTaskErrorPageArrivesAsData)
{
    DownloadRecorder r(hints());
    r.add(url("/status/404"));
    ASSERT_TRUE(r.waitForFinishes(1));
    // For a data task an HTTP error status is no failure: the body of the error page arrives as
    // the data with code 0, where a file task would report -3.
    EXPECT_EQ(r.finishes[0].code, 0);
    const std::string page = "error page 404";
    EXPECT_EQ(r.finishes[0].data, std::vector<uint8_t>(page.begin(), page.end()));
}

TEST_F(DownloaderAppleTest, AtMostTheAllowedCountRunsTheRestWaits)
{
    DownloadRecorder r(hints(2));
    // Other tests of the suite request the same path, so later counts are compared with this
    // starting value.
    const size_t before = peer->countLines("REQ /chunked");
    r.add(url("/chunked"));
    r.add(url("/chunked"));
    r.add(url("/chunked"));
    // Two entries that started at once, and the waiting third.
    EXPECT_EQ(r.downloader->impl()->pendingQueueSize(), 3u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the peer without ticking, because a tick could deliver a completion and let the third
    // download start.
    while (peer->countLines("REQ /chunked") < before + 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(peer->countLines("REQ /chunked"), before + 2);
    // Without a tick no completion is seen, so the third cannot start.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(peer->countLines("REQ /chunked"), before + 2);

    ASSERT_TRUE(r.waitForFinishes(3));
    EXPECT_EQ(peer->countLines("REQ /chunked"), before + 3);
    for (const auto& f : r.finishes) {
        EXPECT_EQ(f.code, 0);
        EXPECT_EQ(f.data, chunkedBody());
    }
    EXPECT_EQ(r.downloader->impl()->pendingQueueSize(), 0u);
}

TEST_F(DownloaderAppleTest, DestroyedFileTaskLeavesResumeDataAndTheNextOneResumes)
{
    const size_t size = 200000;
    std::string resumeLine;
    {
        DownloadRecorder r(hints(4, ".tmp"));
        r.add(url("/stall/200000"), "resumed.bin");
        // The peer sends half of the 200000 bytes and holds back the rest, so total reaches 100000
        // while the task is still unfinished.
        ASSERT_TRUE(nettest::tickUntil([&] { return !r.progress.empty() && r.progress.back().total >= 100000; }));
        // The back end goes while the server still holds the rest.
    }
    // Destroying the back end keeps the bytes received so far, under the destination's name plus
    // the suffix.
    const std::vector<uint8_t> resume = zvtest::ReadBytes(folders.Documents("resumed.bin.tmp"));
    ASSERT_EQ(resume.size(), size / 2);
    EXPECT_FALSE(fs::exists(folders.Documents("resumed.bin")));

    DownloadRecorder r(hints(4, ".tmp"));
    // The address differs from the first download's, but the storage path is the same, and the
    // resume data is found through that.
    r.add(url("/file/200000"), "resumed.bin");
    ASSERT_TRUE(r.waitForFinishes(1));
    EXPECT_EQ(r.finishes[0].code, 0) << r.finishes[0].text;
    // The range begins at the size of the kept part: bytes 0 to 99999 are there, so 100000 is the
    // next one needed.
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ /file/200000 bytes=100000-"; }));
    EXPECT_EQ(zvtest::ReadBytes(folders.Documents("resumed.bin")), pattern(size));
    // The resume data is gone once the file is in place.
    EXPECT_EQ(listFolder(folders.Documents()), std::vector<std::string>{"resumed.bin"});
    ASSERT_FALSE(r.progress.empty());
    // The kept half counts as progress from the start, so the first report is already above
    // 100000.
    EXPECT_GT(r.progress.front().total, static_cast<int64_t>(size / 2));
    EXPECT_EQ(r.progress.back().total, static_cast<int64_t>(size));
    EXPECT_EQ(r.progress.back().expected, static_cast<int64_t>(size));
}

TEST_F(DownloaderAppleTest, AServerThatIgnoresTheRangeStartsTheFileOver)
{
    // The kept part is deliberately wrong data. The peer answers with the whole file in spite of
    // the range, so appending would give 25000 bytes that begin with 0xAA instead of the 20000
    // expected.
    zvtest::WriteBytes(folders.Documents("over.bin.part"), std::vector<uint8_t>(5000, 0xAA));
    DownloadRecorder r(hints(4, ".part"));
    r.add(url("/norange/20000"), "over.bin");
    ASSERT_TRUE(r.waitForFinishes(1));
    EXPECT_EQ(r.finishes[0].code, 0);
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ /norange/20000 bytes=5000-"; }));
    EXPECT_EQ(zvtest::ReadBytes(folders.Documents("over.bin")), pattern(20000));
    EXPECT_FALSE(fs::exists(folders.Documents("over.bin.part")));
}

TEST_F(DownloaderAppleTest, OwnerMayDestroyTheBackEndInItsFinishCallback)
{
    // Runs once as a data task and once as a file task, since both must survive the destruction.
    for (const char* storage : {"", "gone.bin"}) {
        auto r = std::make_unique<DownloadRecorder>(hints());
        bool finished = false;
        r->downloader->onTaskFinish = [&](const DownloadTask&, int code, int, const std::string&,
                                          std::vector<unsigned char>&) {
            finished = true;
            EXPECT_EQ(code, 0);
            r->tasks.clear();
            // This also destroys the holder of the running callback, so nothing it captured may be
            // used after this statement. The back end, too, must not touch its members once the
            // callback returns.
            r->downloader.reset();
        };
        r->add(url("/file/1000"), storage);
        // The stalled download is still unfinished when the first one ends, so the back end is
        // destroyed with work outstanding.
        r->add(url("/stall/100000"), "");
        ASSERT_TRUE(nettest::tickUntil([&] { return finished; })) << storage;
        // Further ticks give late events of either transfer the chance to arrive, and they must
        // not reach the destroyed back end.
        nettest::tickFor(std::chrono::milliseconds(50));
    }
}

// Each test here starts its own TLS peers. The extra CA file is a process-wide setting, so it is
// reset for the tests that follow.
class DownloaderAppleHttpsTest : public ::testing::Test {
protected:
    void TearDown() override { netlib::network::setUrlLoadingExtraCaFile(""); }
    zvtest::TempFolders folders;
};

TEST_F(DownloaderAppleHttpsTest, PeerAndHostNameAreVerified)
{
    const auto& certs = nettest::TlsTestCertificates::get();
    ASSERT_TRUE(certs.ok);
    zvtest::LoopbackPeer loopback;
    // Reached at the same loopback address as the first peer, but its certificate is issued for
    // another host name.
    zvtest::LoopbackPeer otherHost;
    ASSERT_TRUE(loopback.start("download_peer.py", {"--cert", certs.loopbackCert, "--key", certs.loopbackKey}));
    ASSERT_TRUE(otherHost.start("download_peer.py", {"--cert", certs.otherHostCert, "--key", certs.otherHostKey}));
    const std::string right = "https://127.0.0.1:" + std::to_string(loopback.port()) + "/file/5000";
    const std::string wrongHost = "https://127.0.0.1:" + std::to_string(otherHost.port()) + "/file/5000";
    // The rows separate trust from naming: in the last one the certificate itself is trusted, so
    // only the host name can make the download fail.
    const struct {
        const char* name;
        std::string address;
        std::string caFile;
        bool succeeded;
    } cases[] = {
        {"the right CA file", right, certs.loopbackCert, true},
        {"no CA file: the system store does not know it", right, "", false},
        {"a CA file of another certificate", right, certs.otherHostCert, false},
        {"trusted, but issued for another host name", wrongHost, certs.otherHostCert, false},
    };
    for (const auto& c : cases) {
        // Must be in place before the download starts, as the row's outcome depends on it.
        netlib::network::setUrlLoadingExtraCaFile(c.caFile);
        for (const char* storage : {"", "secure.bin"}) {
            // Removes what a successful row left behind, which would otherwise break the check
            // that a refused download writes no file.
            fs::remove(folders.Documents("secure.bin"));
            DownloadRecorder r(hints());
            r.add(c.address, storage);
            ASSERT_TRUE(r.waitForFinishes(1)) << c.name;
            const Finish& f = r.finishes[0];
            if (c.succeeded) {
                EXPECT_EQ(f.code, 0) << c.name << ": " << f.text;
                if (*storage != '\0') {
                    EXPECT_EQ(zvtest::ReadBytes(folders.Documents("secure.bin")), pattern(5000)) << c.name;
                } else {
                    EXPECT_EQ(f.data, pattern(5000)) << c.name;
                }
            } else {
                EXPECT_EQ(f.code, -3) << c.name;
                // The rows are refused for different reasons, so either code is accepted; a lost
                // connection or another network error is not.
                EXPECT_TRUE(f.internal == netlib::network::kUrlErrorServerCertificateUntrusted ||
                            f.internal == netlib::network::kUrlErrorSecureConnectionFailed)
                    << c.name << ": " << f.internal << " " << f.text;
                EXPECT_FALSE(fs::exists(folders.Documents("secure.bin"))) << c.name;
            }
        }
    }
}

} // namespace
