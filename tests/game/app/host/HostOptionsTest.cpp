/*
 * Checks how the host turns a command line into its options, mostly through one table of argument
 * lists, each paired with the result, option values or error text it must give. The table's paths
 * point at files, links, a FIFO and a socket made beforehand in a temporary folder, and once the
 * rows have run the test looks at that folder again to see that parsing left it as it was. A
 * second test repeats the folder check in a forked child without root's rights and reads the
 * outcome from its exit status. The last two call plain functions, for the documents folder and
 * the placeholder colour, and need no set-up.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/host/HostOptions.h"
#include "tests/support/TempDir.h"

namespace {

using zv::host::HostOptions;
using zv::host::ParseHostOptions;
using zv::host::ParseResult;

// A listening-free Unix socket node at path; false when it cannot be made.
bool MakeSocketNode(const std::string& path, int* fd) {
    sockaddr_un addr{};
    // The `>=` keeps one byte for the terminating zero that the copy below takes along: where
    // sun_path has 108 bytes, a path of 107 characters fits and one of 108 is refused. On this
    // return *fd is left as the caller set it.
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    *fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // It is bind that creates the node in the file system. Nothing listens or connects, since the
    // parser only has to see the file's type.
    return *fd >= 0 && ::bind(*fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

TEST(HostOptionsTest, CommandLinesGoodAndBad) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string tmpDir = temp.Path();
    const std::string aFile = temp.Write("zv_host_options_file", "keep");
    // Screenshot targets of every kind. Parsing never writes to them, so even the real
    // /dev/null is safe to name here.
    const std::string fifo = tmpDir + "/fifo";
    // Opening a FIFO for writing normally blocks until a reader comes, and there is none here. A
    // parser that opened its target before looking at the type would hang on this row instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    int socketFd = -1;
    const std::string socketPath = tmpDir + "/sock";
    ASSERT_TRUE(MakeSocketNode(socketPath, &socketFd));
    // The text is known so that it can be read back after all the rows: several of them name this
    // file, directly or through the link, as a target to be replaced.
    const std::string oldShot = temp.Write("old.png", "an older picture");
    const std::string linkToFile = tmpDir + "/link-to-file.png";
    ASSERT_EQ(::symlink(oldShot.c_str(), linkToFile.c_str()), 0);
    const std::string linkToFifo = tmpDir + "/link-to-fifo.png";
    ASSERT_EQ(::symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    // symlink does not need its target to exist, so this makes a link that lstat finds and stat
    // does not.
    const std::string dangling = tmpDir + "/dangling.png";
    ASSERT_EQ(::symlink((tmpDir + "/nothing-here").c_str(), dangling.c_str()), 0);

    // One row of the table. `errorHas` is looked for anywhere in the message and only when the
    // expected result is Error, so a row can pin a whole phrase or just the option's name.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ParseResult result;
        // Called only when set. A std::function rather than a plain function pointer, because some
        // rows capture the paths made above.
        std::function<void(const HostOptions&)> check;
        const char* errorHas = "";
    };
    const Case cases[] = {
        {"no arguments keeps the defaults",
         {},
         ParseResult::Run,
         [](const HostOptions& o) {
             EXPECT_EQ(o.width, 1334);
             EXPECT_EQ(o.height, 750);
             EXPECT_EQ(o.model, "iPhone10,4");
             EXPECT_EQ(o.language, "en-US");
             EXPECT_FALSE(o.fixedStep);
             // Zero stands for no frame count given. It cannot be confused with a request, as the
             // row for `--frames 0` expects an error.
             EXPECT_EQ(o.frames, 0u);
             EXPECT_EQ(o.screenshot, "");
             EXPECT_FALSE(o.openURLs);
         }},
        {"every option",
         {"--data", tmpDir, "--documents", tmpDir + "/docs", "--size", "640x480", "--model", "iPad7,5", "--lang",
          "zh-Hans", "--fixed-step", "--frames", "3", "--screenshot", tmpDir + "/shot.png", "--open-urls"},
         ParseResult::Run,
         [&](const HostOptions& o) {
             EXPECT_EQ(o.dataDir, tmpDir);
             // The docs folder was never made, and the row still parses: a documents folder may be
             // missing, while the `--data` folder must exist and a documents path that is a
             // regular file is refused.
             EXPECT_EQ(o.documentsDir, tmpDir + "/docs");
             EXPECT_EQ(o.width, 640);
             EXPECT_EQ(o.height, 480);
             EXPECT_EQ(o.model, "iPad7,5");
             EXPECT_EQ(o.language, "zh-Hans");
             EXPECT_TRUE(o.fixedStep);
             EXPECT_EQ(o.frames, 3u);
             // The target itself does not exist yet; it is enough that its folder does and can be
             // written.
             EXPECT_EQ(o.screenshot, tmpDir + "/shot.png");
             EXPECT_TRUE(o.openURLs);
         }},
        {"name=value form",
         {"--size=100x50", "--frames=7", "--lang=ja"},
         ParseResult::Run,
         [](const HostOptions& o) {
             EXPECT_EQ(o.width, 100);
             EXPECT_EQ(o.height, 50);
             EXPECT_EQ(o.frames, 7u);
             EXPECT_EQ(o.language, "ja");
         }},
        {"languages with a region",
         {"--lang", "pt-BR", "--lang", "zh-Hant-TW"},
         ParseResult::Run,
         [](const HostOptions& o) { EXPECT_EQ(o.language, "zh-Hant-TW"); }},
        {"the last of a repeated option wins",
         {"--frames", "2", "--frames", "9"},
         ParseResult::Run,
         [](const HostOptions& o) { EXPECT_EQ(o.frames, 9u); }},
        {"help", {"--frames", "2", "--help"}, ParseResult::Help, nullptr},
        {"screenshot in the working folder",
         {"--screenshot", "shot.png"},
         ParseResult::Run,
         [](const HostOptions& o) { EXPECT_EQ(o.screenshot, "shot.png"); }},

        {"unknown option", {"--speed", "2"}, ParseResult::Error, nullptr, "unknown option '--speed'"},
        {"positional argument", {"game"}, ParseResult::Error, nullptr, "unexpected argument 'game'"},
        {"single dash", {"-h"}, ParseResult::Error, nullptr, "unexpected argument"},
        {"missing value", {"--frames"}, ParseResult::Error, nullptr, "--frames needs a value"},
        {"flag with a value", {"--fixed-step=1"}, ParseResult::Error, nullptr, "takes no value"},
        {"open-urls with a value", {"--open-urls=yes"}, ParseResult::Error, nullptr, "--open-urls takes no value"},
        {"zero frames", {"--frames", "0"}, ParseResult::Error, nullptr, "--frames"},
        {"negative frames", {"--frames", "-3"}, ParseResult::Error, nullptr, "--frames"},
        {"frames with junk", {"--frames", "3x"}, ParseResult::Error, nullptr, "--frames"},
        {"frames beyond the limit", {"--frames", "99999999999999999999"}, ParseResult::Error, nullptr, "--frames"},
        {"size without x", {"--size", "640"}, ParseResult::Error, nullptr, "--size"},
        {"size with a zero side", {"--size", "0x480"}, ParseResult::Error, nullptr, "--size"},
        {"size too large", {"--size", "20000x480"}, ParseResult::Error, nullptr, "--size"},
        {"size with a sign", {"--size", "+640x480"}, ParseResult::Error, nullptr, "--size"},
        {"size with spaces", {"--size", "640 x 480"}, ParseResult::Error, nullptr, "--size"},
        {"bad language", {"--lang", "english!"}, ParseResult::Error, nullptr, "--lang"},
        {"one-letter language", {"--lang", "e"}, ParseResult::Error, nullptr, "--lang"},
        {"unknown language", {"--lang", "xx"}, ParseResult::Error, nullptr, "--lang: unknown language 'xx'"},
        {"unknown language with a region", {"--lang", "nl-BE"}, ParseResult::Error, nullptr, "unknown language"},
        {"Chinese without its script", {"--lang", "zh"}, ParseResult::Error, nullptr, "unknown language 'zh'"},
        {"a known language's letters inside another", {"--lang", "eng"}, ParseResult::Error, nullptr, "unknown"},
        {"empty model", {"--model", ""}, ParseResult::Error, nullptr, "--model"},
        {"model with a slash", {"--model", "../iPhone"}, ParseResult::Error, nullptr, "--model"},
        {"model too long", {"--model", std::string(100, 'a')}, ParseResult::Error, nullptr, "--model"},
        {"data folder missing",
         {"--data", tmpDir + "/no/such/folder"},
         ParseResult::Error,
         nullptr,
         "--data: no such folder"},
        {"documents is a file", {"--documents", aFile}, ParseResult::Error, nullptr, "--documents: not a folder"},
        {"screenshot in a missing folder",
         {"--screenshot", tmpDir + "/no/such/shot.png"},
         ParseResult::Error,
         nullptr,
         "--screenshot: no such folder"},
        {"screenshot is a folder", {"--screenshot", tmpDir}, ParseResult::Error, nullptr, "--screenshot"},
        {"screenshot over an existing regular file",
         {"--screenshot", oldShot},
         ParseResult::Run,
         [&](const HostOptions& o) { EXPECT_EQ(o.screenshot, oldShot); }},
        {"screenshot through a symlink to a regular file",
         {"--screenshot", linkToFile},
         ParseResult::Run,
         [&](const HostOptions& o) { EXPECT_EQ(o.screenshot, linkToFile) << "followed when written"; }},
        {"screenshot is a FIFO", {"--screenshot", fifo}, ParseResult::Error, nullptr, "is a FIFO"},
        {"screenshot is a socket", {"--screenshot", socketPath}, ParseResult::Error, nullptr, "is a socket"},
        {"screenshot is a device", {"--screenshot", "/dev/null"}, ParseResult::Error, nullptr, "is a device"},
        {"screenshot through a symlink to a FIFO",
         {"--screenshot", linkToFifo},
         ParseResult::Error,
         nullptr,
         "is a FIFO"},
        {"screenshot through a symlink to nothing",
         {"--screenshot", dangling},
         ParseResult::Error,
         nullptr,
         "symlink to nothing"},
        {"screenshot in a folder nothing can write, even root",
         {"--screenshot", "/proc/zv_shot.png"},
         ParseResult::Error,
         nullptr,
         "cannot write in the folder /proc"},
        {"one frame", {"--frames", "1"}, ParseResult::Run, [](const HostOptions& o) { EXPECT_EQ(o.frames, 1u); }},
        // The sound file is put in place as the screenshot is.
        {"sound file over an existing regular file",
         {"--wav", oldShot},
         ParseResult::Run,
         [&](const HostOptions& o) { EXPECT_EQ(o.wav, oldShot); }},
        {"sound file is a device", {"--wav", "/dev/null"}, ParseResult::Error, nullptr, "replaced by the sound file"},
        {"sound file through a symlink to a FIFO", {"--wav", linkToFifo}, ParseResult::Error, nullptr, "is a FIFO"},
        {"sound file in a missing folder",
         {"--wav", tmpDir + "/no/such/run.wav"},
         ParseResult::Error,
         nullptr,
         "--wav: no such folder"},
    };
    for (const Case& c : cases) {
        // Fresh defaults for each row, so no value carries over from the row before and the rows
        // can be reordered freely.
        HostOptions o = zv::host::DefaultHostOptions();
        const HostOptions before = o;
        std::string error;
        const ParseResult r = ParseHostOptions(c.args, &o, &error);
        EXPECT_EQ(r, c.result) << c.name << " (" << error << ")";
        if (c.check) c.check(o);
        if (c.result == ParseResult::Error) {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
            // Catches a parser that stores a value before it has finished checking it: `3x` must
            // not leave 3 in frames, nor `20000x480` leave 20000 in width.
            EXPECT_EQ(o.frames, before.frames) << c.name << ": a failed parse changes nothing";
            EXPECT_EQ(o.width, before.width) << c.name;
        }
    }
    ::close(socketFd);
    struct stat st;
    // lstat looks at the entry itself. With stat the link would be followed and reported as a
    // regular file, and the S_ISLNK check below would fail.
    EXPECT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(::lstat(linkToFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(zvtest::ReadFile(oldShot), "an older picture") << "reading the options writes nothing";
    // Only the top level is listed, which is the folder the accepted screenshot rows write to. The
    // name searched for has to match the one the parser gives its probe file, or this loop passes
    // without checking anything.
    for (const auto& entry : std::filesystem::directory_iterator(tmpDir)) {
        EXPECT_EQ(entry.path().filename().string().find(".zipvane-probe"), std::string::npos)
            << "the folder probe leaves nothing behind";
    }
}

// The permission bits stop an ordinary user but not root (CI runs as root), so the
// parse runs in a child that gives up root.
TEST(HostOptionsTest, AScreenshotInAFolderTheUserCannotWriteIsRefused) {
    zvtest::TempDir temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string readOnly = temp / "read-only", writable = temp / "writable";
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(writable.c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask, chmod's is not. Under a umask of 022 the 0777 folder
    // would come out as 0755, and the child, running as another user, would be refused there too.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(writable.c_str(), 0777), 0);
    // The child needs search permission on the parent folder as well; without it both paths would
    // fail and the two cases could not be told apart.
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because once the user is no longer root setgid would be refused. A
        // run that is not root to begin with skips both calls. 77 lies outside the 0 to 7 that the
        // failure bits can add up to.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        // A failed EXPECT in the child would not reach the parent's results, so each check sets
        // its own bit and the sum travels as the exit status: 5 means the first and third failed.
        int failures = 0;
        HostOptions o = zv::host::DefaultHostOptions();
        std::string error;
        if (ParseHostOptions({"--screenshot", readOnly + "/shot.png"}, &o, &error) != ParseResult::Error) failures |= 1;
        // Read before the next parse, which is handed the same string.
        if (error.find("cannot write in the folder " + readOnly) == std::string::npos) failures |= 2;
        if (ParseHostOptions({"--screenshot", writable + "/shot.png"}, &o, &error) != ParseResult::Run) failures |= 4;
        // _exit skips destructors and exit handlers, so the copies of the TempDir and of the test
        // framework's state that fork made are not torn down in the child.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself; one killed by a signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    // This has to stop the test: read as bits, 77 contains 1 and 4 and would look like two failed
    // checks.
    ASSERT_NE(WEXITSTATUS(status), 77) << "could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read-only folder accepted, 2: message without the folder, "
                                         "4: writable folder refused";
}

TEST(HostOptionsTest, DefaultDocumentsFolderFollowsTheEnvironment) {
    EXPECT_EQ(zv::host::DefaultDocumentsDir("/data/xdg", "/home/u"), "/data/xdg/zipvane/Documents");
    // A relative first path is passed over just like an empty or null one, and the folder is then
    // built under the home path.
    EXPECT_EQ(zv::host::DefaultDocumentsDir("relative/xdg", "/home/u"), "/home/u/.local/share/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir("", "/home/u"), "/home/u/.local/share/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir(nullptr, "/home/u"), "/home/u/.local/share/zipvane/Documents");
    // With neither path to build on, the result is empty rather than a folder relative to wherever
    // the program was started.
    EXPECT_EQ(zv::host::DefaultDocumentsDir(nullptr, nullptr), "");
}

TEST(HostOptionsTest, PlaceholderFramesChangeColourEveryFrame) {
    // Only neighbours are compared, from 0 with 1 up to 599 with 600, so a colour may come back
    // later as long as two frames in a row differ.
    for (uint64_t f = 0; f < 600; ++f) {
        EXPECT_NE(zv::host::PlaceholderFrameColor(f), zv::host::PlaceholderFrameColor(f + 1)) << f;
        EXPECT_EQ(zv::host::PlaceholderFrameColor(f)[3], 255) << "the screen is opaque";
    }
}

} // namespace
