// Runs the built program as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sched.h>
#include <sys/file.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/host/Folders.h"
#include "game/app/host/Host.h"
#include "game/app/shell/BootFiles.h"
#include "platform/avfoundation/MovieDecoder.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/support/MovieFile.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Sanitizers.h"

extern char** environ;

namespace {

// The kit's layouts and screenshot helpers, named here and not borrowed from a file compiled
// before this one in a unity batch.
using namespace kitscreen;

struct Outcome {
    int status = -1;
    std::string err;
    std::string out;
};

using zvtest::ReadFile;

uint32_t FrameColor(uint64_t frame) {
    const auto c = zv::host::PlaceholderFrameColor(frame);
    return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3];
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ZipvaneProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("ZV_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "ZV_BUILD_DIR is not set";
        program = std::string(build) + "/game/Zipvane";
        ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
        char pattern[] = "/tmp/zv_host_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) {
            const std::string cmd = "rm -rf '" + dir + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
    }

    // env: variables to set (a value) or to remove (null) for this run.
    Outcome Run(std::vector<std::string> args, const std::vector<std::pair<std::string, const char*>>& env = {}) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            const std::string name = var.substr(0, var.find('='));
            if (std::none_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == name; }))
                vars.push_back(var);
        }
        for (const auto& [name, value] : env)
            if (value) vars.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome o;
        if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
            // A run that hangs is ended (and fails) rather than holding the suite.
            int st = 0;
            pid_t done = 0;
            for (int waited = 0; (done = waitpid(pid, &st, WNOHANG)) == 0 && waited < 600000; waited += 20)
                ::usleep(20000);
            if (done == 0) {
                ::kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                o.err = "the run did not end\n";
            } else if (done == pid && WIFEXITED(st)) {
                o.status = WEXITSTATUS(st);
            }
        }
        posix_spawn_file_actions_destroy(&fa);
        o.out = ReadFile(outPath);
        o.err += ReadFile(errPath);
        return o;
    }

    std::string program;
    std::string dir;
};

TEST_F(ZipvaneProgramTest, ThreeFixedStepFramesWriteAScreenshotOfTheScreenSize) {
    const std::string shot = dir + "/shot.png";
    const std::string docs = dir + "/home/Documents";
    Outcome o = Run({"--fixed-step", "--frames", "3", "--size", "96x54", "--documents", docs, "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;

    zvp::RgbaImage img;
    std::string err;
    ASSERT_TRUE(zvt::ReadPng(shot, &img, &err)) << err;
    EXPECT_EQ(img.width, 96);
    EXPECT_EQ(img.height, 54);
    // The game's own frame, not the host's placeholder: opaque, whatever it shows.
    EXPECT_NE(img.At(0, 0), FrameColor(2));
    EXPECT_EQ(img.At(0, 0) & 0xFFu, 0xFFu);
    EXPECT_EQ(img.At(95, 53) & 0xFFu, 0xFFu);

    struct stat st;
    EXPECT_EQ(::stat(docs.c_str(), &st), 0) << "the Documents folder is created";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ZipvaneProgramTest, ThreeRealTimeFramesWriteAScreenshotOfTheDefaultScreen) {
    const std::string shot = dir + "/shot.png";
    Outcome o = Run({"--frames", "3", "--documents", dir, "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    zvp::RgbaImage img;
    std::string err;
    ASSERT_TRUE(zvt::ReadPng(shot, &img, &err)) << err;
    EXPECT_EQ(img.width, 1334);
    EXPECT_EQ(img.height, 750);
}

// The maker's splash plays before the game's first frame: a headless screenshot taken during
// it shows the kit's movie full screen (its name in white over black, the taxi's yellow), and
// after its 90 frames the game's own boot takes the screen.
TEST_F(ZipvaneProgramTest, TheSplashMovieFillsTheScreenBeforeTheGamesFirstFrame) {
    auto white = [](uint32_t c) { return (c >> 24) > 220 && ((c >> 16) & 0xFF) > 220 && ((c >> 8) & 0xFF) > 220; };
    auto yellow = [](uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 80; };
    auto black = [](uint32_t c) { return (c >> 24) < 16 && ((c >> 16) & 0xFF) < 16 && ((c >> 8) & 0xFF) < 16; };
    struct Case {
        const char* size;
        const char* frames;
        bool splash;
    };
    const Case cases[] = {{"1334x750", "45", true}, {"2436x1125", "45", true}, {"1334x750", "120", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " after " + c.frames + " frames");
        const std::string shot = dir + "/splash.png";
        Outcome o = Run({"--fixed-step", "--frames", c.frames, "--size", c.size, "--documents",
                         dir + "/docs-" + c.size + c.frames, "--screenshot", shot});
        ASSERT_EQ(o.status, 0) << o.err;
        zvp::RgbaImage img;
        ASSERT_TRUE(zvt::ReadPng(shot, &img));
        const int w = img.width, h = img.height, area = w * h;
        if (c.splash) {
            EXPECT_GT(CountPixels(img, 0, 0, w, h / 2, white), area / 100) << "the name";
            EXPECT_GT(CountPixels(img, 0, h / 2, w, h, yellow), area / 200) << "the taxi";
            EXPECT_GT(CountPixels(img, 0, 0, w, h, black), area / 3) << "the movie's black ground";
            // Aspect fill: the road crosses the whole width.
            EXPECT_FALSE(black(img.At(2, h * 62 / 100)));
            EXPECT_FALSE(black(img.At(w - 3, h * 62 / 100)));
        } else {
            EXPECT_LT(CountPixels(img, 0, 0, w, h, black), area / 3) << "the game's boot has taken the screen";
        }
    }
}

// The splash on screen is the movie's picture in the colours its planes always gave it: the
// codec's Y'CbCr (BT.601, studio range) converted as the GPU converted them before the reader
// did, each screen pixel the nearest sample of the picture's part with the screen's shape
// (aspect fill). A frame of the run matches one of the movie's pictures within rounding.
TEST_F(ZipvaneProgramTest, TheSplashShowsTheMoviesPictureInItsOwnColours) {
    constexpr int kWidth = 1280, kHeight = 720, kScreenWidth = 1334, kScreenHeight = 750;
    const std::string movie =
        std::string(std::getenv("ZV_BUILD_DIR")) + "/kit/Frameworks/WyxExtensionFw_NoAds.framework/Kavo_720.mp4";
    // The codec's planes of every picture, decoded by the same libraries as the reader's.
    const std::string planesFile = dir + "/planes.yuv";
    ASSERT_EQ(std::system(("/usr/bin/ffmpeg -nostdin -loglevel error -y -i '" + movie +
                           "' -f rawvideo -pix_fmt yuv420p '" + planesFile + "'")
                              .c_str()),
              0);
    const std::string planes = ReadFile(planesFile);
    const size_t pictureBytes = size_t(kWidth) * kHeight * 3 / 2;
    ASSERT_GE(planes.size(), pictureBytes);
    const size_t pictures = planes.size() / pictureBytes;

    const std::string shot = dir + "/splash.png";
    Outcome o = Run(
        {"--fixed-step", "--frames", "45", "--size", "1334x750", "--documents", dir + "/docs", "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    zvp::RgbaImage screen;
    ASSERT_TRUE(zvt::ReadPng(shot, &screen));
    ASSERT_EQ(screen.width, kScreenWidth);
    ASSERT_EQ(screen.height, kScreenHeight);

    // The picture's rows and columns each screen pixel shows: the movie is a little less wide
    // for its height than the screen, so a sliver of its top and bottom is cut.
    const double keep = (double(kWidth) / kHeight) / (double(kScreenWidth) / kScreenHeight);
    const double v0 = (1 - keep) / 2;
    std::vector<int> column(kScreenWidth), row(kScreenHeight);
    for (int x = 0; x < kScreenWidth; ++x)
        column[size_t(x)] = std::min(kWidth - 1, int((x + 0.5) / kScreenWidth * kWidth));
    for (int y = 0; y < kScreenHeight; ++y)
        row[size_t(y)] = std::min(kHeight - 1, int((v0 + (y + 0.5) / kScreenHeight * keep) * kHeight));
    const auto unorm = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };

    // The differences from picture p on every `step`-th row: the mean of the channels', and the
    // pixels with a channel more than 8 away.
    const auto compare = [&](size_t p, int step, long& far) {
        const auto* y = reinterpret_cast<const uint8_t*>(planes.data()) + p * pictureBytes;
        const uint8_t* cb = y + size_t(kWidth) * kHeight;
        const uint8_t* cr = cb + size_t(kWidth / 2) * (kHeight / 2);
        double total = 0;
        long count = 0;
        far = 0;
        for (int sy = 0; sy < kScreenHeight; sy += step)
            for (int sx = 0; sx < kScreenWidth; ++sx, ++count) {
                const int px = column[size_t(sx)], py = row[size_t(sy)];
                const size_t c = size_t(py / 2) * (kWidth / 2) + size_t(px / 2);
                const double l = 1.164 * (y[size_t(py) * kWidth + size_t(px)] / 255.0 - 0.0627);
                const double u = cb[c] / 255.0 - 0.502, v = cr[c] / 255.0 - 0.502;
                const int expected[3] = {unorm(l + 1.596 * v), unorm(l - 0.392 * u - 0.813 * v), unorm(l + 2.017 * u)};
                const uint32_t shown = screen.At(sx, sy);
                int worst = 0;
                for (int k = 0; k < 3; ++k) {
                    const int d = std::abs(int((shown >> (24 - 8 * k)) & 255) - expected[k]);
                    total += d;
                    worst = std::max(worst, d);
                }
                far += worst > 8;
            }
        return total / (3.0 * double(count));
    };
    // The picture shown, found on a few rows, then compared whole.
    size_t shownPicture = 0;
    double nearest = 1e9;
    for (size_t p = 0; p < pictures; ++p) {
        long far = 0;
        const double mean = compare(p, 15, far);
        if (mean < nearest) nearest = mean, shownPicture = p;
    }
    long far = 0;
    const double mean = compare(shownPicture, 1, far);
    SCOPED_TRACE("the movie's picture " + std::to_string(shownPicture));
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(far, long(kScreenWidth) * kScreenHeight / 500) << "pixels more than 8 away";
    EXPECT_GT(shownPicture, 10u) << "a picture of the movie itself, past its fade from black";
}

// The splash's sound: a --wav run holds the movie's chime in the splash's frames (the game's
// own sound stays paused, so the stream is the movie's track alone), then the game's sound.
TEST_F(ZipvaneProgramTest, TheSplashMoviesChimeIsHeardThenTheGamesOwnSound) {
    constexpr long kTick = 735; // frames of sound per 1/60 s
    const std::string wav = dir + "/run.wav";
    Outcome o = Run({"--fixed-step", "--frames", "600", "--documents", dir + "/docs", "--wav", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string bytes = ReadFile(wav);
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> stream((bytes.size() - 44) / 2);
    std::memcpy(stream.data(), bytes.data() + 44, stream.size() * 2);
    const long frames = long(stream.size() / 2);
    ASSERT_GE(frames, 599 * kTick);
    auto peak = [&](long fromTick, long toTick) {
        int p = 0;
        for (long i = 2 * fromTick * kTick; i < std::min(2 * toTick * kTick, 2 * frames); ++i)
            p = std::max(p, std::abs(int(stream[size_t(i)])));
        return p;
    };

    // The kit's movie for the default screen, decoded as the player decodes it.
    zvp::MovieDecoder movie;
    std::string error;
    const std::string kit = std::string(std::getenv("ZV_BUILD_DIR")) + "/kit";
    ASSERT_TRUE(movie.Open(kit + "/Frameworks/WyxExtensionFw_NoAds.framework/Kavo_720.mp4", error)) << error;
    std::vector<int16_t> track;
    ASSERT_TRUE(movie.DecodeSound(44100, track, error)) << error;
    // The splash starts with the first game frame's queue; its sound is the track from its
    // first sample, within the first ticks of the run, for a second and a quarter.
    const size_t heard = 2 * size_t(75 * kTick);
    ASSERT_GT(track.size(), heard);
    long start = -1;
    for (long at = 0; at <= 4 * kTick && start < 0; ++at)
        if (std::equal(track.begin(), track.begin() + std::ptrdiff_t(heard), stream.begin() + 2 * at)) start = at;
    EXPECT_GE(start, 0) << "the splash frames do not hold the movie's track";
    EXPECT_GT(peak(5, 60), 4000) << "the chime";
    EXPECT_EQ(peak(0, 1), 0) << "nothing before the movie plays";
    EXPECT_GT(peak(100, 600), 1000) << "the game's own sound after the splash";
}

// A copy of the kit (links to its files) whose 720-line splash movie is `movie` (moved in);
// its folder.
std::string KitWithSplash(const std::string& at, const std::string& movie) {
    namespace fs = std::filesystem;
    const fs::path kit = fs::path(std::getenv("ZV_BUILD_DIR")) / "kit";
    const fs::path bundle = "Frameworks/WyxExtensionFw_NoAds.framework";
    fs::create_directories(fs::path(at) / bundle);
    for (const auto& e : fs::directory_iterator(kit))
        if (e.path().filename() != "Frameworks") fs::create_symlink(e.path(), fs::path(at) / e.path().filename());
    for (const auto& e : fs::directory_iterator(kit / bundle))
        if (e.path().filename() != "Kavo_720.mp4")
            fs::create_symlink(e.path(), fs::path(at) / bundle / e.path().filename());
    fs::rename(movie, fs::path(at) / bundle / "Kavo_720.mp4");
    return at;
}

// Movies the kit should not hold, and a reader that never answers: the splash plays what it
// can (a movie whose header claims more than its streams hold ends with them) or ends as an
// unplayable movie does, the game reaches its title and the run ends well,
// no reader left behind and nothing of the codecs on standard error in a default run.
TEST_F(ZipvaneProgramTest, MoviesTheKitShouldNotHoldStillLeadToTheTitle) {
    const std::string kit = std::string(std::getenv("ZV_BUILD_DIR")) + "/kit";
    const std::string fifo = dir + "/fifo.mp4", huge = dir + "/huge.mp4", damaged = dir + "/damaged.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(zvt::WritePlayableMovie(huge, 1.0, false, 8000, 8000, 1));
    ASSERT_TRUE(zvt::WriteDamagedMovie(kit + "/Frameworks/WyxExtensionFw_NoAds.framework/Kavo_720.mp4", damaged));
    // The kit's movie, its header claiming an hour, or 49.7 days (its streams hold 1.5 s).
    const std::string hour = dir + "/hour.mp4", days = dir + "/days.mp4";
    for (const auto& [to, duration] : {std::pair{hour, 3600u * 1000u}, std::pair{days, 0xFFFFFFFEu}}) {
        std::filesystem::copy_file(kit + "/Frameworks/WyxExtensionFw_NoAds.framework/Kavo_720.mp4", to);
        ASSERT_TRUE(zvt::SetMovieHeaderDuration(to, 1000, duration));
    }
    struct Case {
        const char* name;
        std::string data;
        bool stall;
        bool quietRun; // a default run as well, which shows nothing
    };
    const Case cases[] = {{"a pipe with no writer", KitWithSplash(dir + "/kit-fifo", fifo), false, false},
                          {"a reader that stalls past the bound", kit, true, false},
                          {"an 8000x8000 movie", KitWithSplash(dir + "/kit-huge", huge), false, false},
                          {"a damaged movie", KitWithSplash(dir + "/kit-damaged", damaged), false, true},
                          {"a header that claims an hour", KitWithSplash(dir + "/kit-hour", hour), false, false},
                          {"a header that claims 49.7 days", KitWithSplash(dir + "/kit-days", days), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool verbose : {true, false}) {
            if (!verbose && !c.quietRun) continue;
            std::vector<std::string> args = {"--fixed-step", "--frames",    "700",
                                             "--size",       "667x375",     "--data",
                                             c.data,         "--documents", dir + "/docs-" + std::to_string(verbose)};
            if (verbose) args.push_back("--verbose");
            Outcome o = Run(args, {{"ZV_MOVIE_READER_STALL_SECONDS", c.stall ? "60" : nullptr}});
            ASSERT_EQ(o.status, 0) << o.err;
            if (verbose) {
                EXPECT_NE(o.out.find("Init title!"), std::string::npos) << "the title was reached\n" << o.out;
            } else {
                EXPECT_EQ(o.out, "");
                EXPECT_EQ(o.err, "");
            }
        }
    }
}

// A ten-minute movie plays from its first picture on, a piece at a time: the run is in it
// two seconds later and ends well.
TEST_F(ZipvaneProgramTest, ATenMinuteSplashMoviePlaysFromItsStart) {
    const std::string movie = dir + "/long.mp4", shot = dir + "/long.png";
    ASSERT_TRUE(zvt::WritePlayableMovie(movie, 600, true, 64, 36, 1, 8000, "mp2"));
    Outcome o = Run({"--fixed-step", "--frames", "120", "--size", "667x375", "--data",
                     KitWithSplash(dir + "/kit-long", movie), "--documents", dir + "/docs", "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    zvp::RgbaImage img;
    ASSERT_TRUE(zvt::ReadPng(shot, &img));
    const uint32_t centre = img.At(img.width / 2, img.height / 2);
    EXPECT_GT(centre >> 24, 180u) << "the movie's red fills the screen";
    EXPECT_LT((centre >> 8) & 0xFF, 80u);
}

TEST_F(ZipvaneProgramTest, PortraitSizesRunInLandscape) {
    const std::string shot = dir + "/shot.png";
    Outcome o = Run({"--fixed-step", "--frames", "2", "--size", "36x64", "--documents", dir, "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    zvp::RgbaImage img;
    ASSERT_TRUE(zvt::ReadPng(shot, &img));
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.height, 36);
}

TEST_F(ZipvaneProgramTest, BadCommandLinesExitWithStatusTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frames", "none"}, "--frames"},
        {{"--size", "10by10"}, "--size"},
        {{"--data", "/no/such/folder/anywhere"}, "--data"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
    }
}

// A tap held three frames on the middle of a layout button, on the half-size screen the page
// tests run on.
std::string HalfScreenTap(int frame, const Rect& r) {
    const std::string at =
        std::to_string(int((r.x + r.w / 2) * kLayoutX / 2)) + " " + std::to_string(int((r.y + r.h / 2) * kLayoutY / 2));
    return std::to_string(frame) + " touch down 0 " + at + "\n" + std::to_string(frame + 3) + " touch up 0 " + at +
           "\n";
}

// The pixels of a page screen's light ground below its bar, on the half-size screen; and all
// there are there.
int PageGroundPixels(const zvp::RgbaImage& img) {
    const int w = kWidth / 2, h = kHeight / 2;
    return CountPixels(img, 0, h / 4, w, h, [](uint32_t c) {
        return (c >> 24) > 230 && ((c >> 16) & 0xFF) > 230 && ((c >> 8) & 0xFF) > 215;
    });
}
constexpr int kPageArea = (kWidth / 2) * (kHeight / 2 - kHeight / 2 / 4);

// HELP & OPTIONS, PRIVACY POLICY as a player takes it: the page shows in the game's own
// screen (the kit's page: its bar, its text on a light ground) and the game comes back on
// Escape; with --open-urls it opens in the desktop's browser (the file's URL, the only
// argument of xdg-open) and the game goes on at once. (A 667 x 375 screen of the 16:9
// class: half the pixels, a faster run. The bar's Close is tapped in HtmlPageScreenTest.)
TEST_F(ZipvaneProgramTest, ThePrivacyPolicyShowsAndClosesOrOpensOnTheDesktop) {
    Rect yes, help, privacy;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    ASSERT_TRUE(LayoutButton(KitLayout("mainmenunogamecenter.xml"), "HelpOption", &help));
    ASSERT_TRUE(LayoutButton(KitLayout("helpandoption.xml"), "PrivacyPolicy", &privacy));
    const Rect ok{680, 410, 180, 40};
    const auto tap = HalfScreenTap;
    const std::string road = "710 touch down 0 333 187\n713 touch up 0 333 187\n" + tap(790, yes) + tap(950, ok) +
                             tap(1090, help) + tap(1240, privacy);
    const int w = kWidth / 2, h = kHeight / 2;
    // The page's light ground over most of the screen.
    const auto pageGround = PageGroundPixels;
    const int screen = kPageArea;
    struct Case {
        const char* name;
        std::string then; // after the page was asked for
        const char* frames;
        bool openURLs;
        bool pageShown;
    };
    const Case cases[] = {
        {"shown", "", "1350", false, true},
        {"closed by Escape", "1380 key return up\n1390 key escape down\n1393 key escape up\n", "1450", false, false},
        {"opened on the desktop", "", "1350", true, false},
    };
    const std::string opener = dir + "/bin";
    std::filesystem::create_directories(opener);
    const std::string calls = dir + "/calls.log";
    zvtest::WriteFile(opener + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + calls + "'\n");
    std::filesystem::permissions(opener + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = opener + ":/usr/bin:/bin";
    for (const Case& c : cases) {
        const std::string script = dir + "/page.txt", shot = dir + "/page.png";
        zvtest::WriteFile(script, road + c.then);
        std::vector<std::string> args = {
            "--fixed-step",          "--frames", c.frames, "--size",       "667x375", "--documents",
            dir + "/docs-" + c.name, "--script", script,   "--screenshot", shot};
        if (c.openURLs) args.push_back("--open-urls");
        Outcome o = Run(args, {{"PATH", path.c_str()}});
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
        zvp::RgbaImage img;
        ASSERT_TRUE(zvt::ReadPng(shot, &img)) << c.name;
        if (c.pageShown) {
            EXPECT_GT(pageGround(img), screen / 2) << c.name << ": the page's ground";
            EXPECT_GT(DarkPixels(img, 0, h / 4, w, h), 300) << c.name << ": the page's text";
        } else {
            EXPECT_LT(pageGround(img), screen / 20) << c.name << ": the game's own screen is back";
        }
        if (!c.openURLs) continue;
        EXPECT_NE((o.out + o.err).find("opened in the desktop's browser"), std::string::npos) << o.out << o.err;
        const std::string log = ReadFile(calls);
        EXPECT_EQ(log.rfind("1|file://", 0), 0u) << log;
        EXPECT_NE(log.find("/data/html/privacy-policy-en.html\n"), std::string::npos) << log;
    }
}

// The first start's notice, MORE INFO as a player takes it, by a tap or by keys alone (the
// cursor brought over with Left, then Return): the maker's page is handed to the desktop's
// opener when the run allows links (--open-urls) and an opener is there, the notice staying
// on; otherwise the game says on its page screen that the link was not opened and why, the
// default log says the same, and the page closes by Escape back to the notice.
TEST_F(ZipvaneProgramTest, MoreInfoOnTheNoticeOpensTheLinkOrSaysWhyNot) {
    Rect yes;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    const Rect moreInfo{200, 410, 380, 40};
    const auto tap = HalfScreenTap;
    auto key = [](int frame, const char* name) {
        return std::to_string(frame) + " key " + name + " down\n" + std::to_string(frame + 4) + " key " + name +
               " up\n";
    };
    const std::string road = "710 touch down 0 333 187\n713 touch up 0 333 187\n" + tap(790, yes);
    const std::string byTap = tap(950, moreInfo);
    // The first key shows the cursor on OK (Down keeps it there); Left takes it to MORE INFO.
    const std::string byKeys = key(1000, "down") + key(1040, "left") + key(1100, "return");
    const std::string escape = key(1180, "escape");

    const std::string bin = dir + "/bin", failing = dir + "/failing", none = dir + "/none";
    for (const std::string& d : {bin, failing, none}) std::filesystem::create_directories(d);
    const std::string calls = dir + "/calls.log";
    zvtest::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + calls + "'\n");
    // An opener that finds no browser, as xdg-open does on a desktop without one.
    zvtest::WriteFile(failing + "/xdg-open", "#!/bin/sh\nexit 3\n");
    for (const std::string& d : {bin, failing})
        std::filesystem::permissions(d + "/xdg-open", std::filesystem::perms::owner_all);

    const int w = kWidth / 2, h = kHeight / 2;
    const auto pageGround = PageGroundPixels;
    const int screen = kPageArea;
    struct Case {
        const char* name;
        std::string input;
        int frames;
        bool openURLs;
        std::string path;   // the desktop's PATH: which opener there is
        const char* logged; // null: the link opened, nothing said
        bool signShown;
    };
    const Case cases[] = {
        {"tap, links kept closed", byTap, 1040, false, bin,
         "Link https://www.example.com/ not opened: links are kept closed in this run (--open-urls", true},
        {"keys, links kept closed", byKeys, 1170, false, bin, "not opened: links are kept closed", true},
        {"keys, the sign closed by Escape", byKeys + escape, 1240, false, bin, "not opened", false},
        {"tap, opened on the desktop", byTap, 1040, true, bin, nullptr, false},
        {"keys, opened on the desktop", byKeys, 1170, true, bin, nullptr, false},
        {"tap, no opener on the desktop", byTap, 1040, true, none,
         "not opened: the desktop has no xdg-open to open links with", true},
        {"tap, the opener fails", byTap, 1100, true, failing, "xdg-open could not open it (exit status 3)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(calls);
        const std::string script = dir + "/more.txt", shot = dir + "/more.png";
        zvtest::WriteFile(script, road + c.input);
        std::vector<std::string> args = {"--fixed-step",
                                         "--frames",
                                         std::to_string(c.frames),
                                         "--size",
                                         "667x375",
                                         "--documents",
                                         dir + "/docs-" + c.name,
                                         "--script",
                                         script,
                                         "--screenshot",
                                         shot};
        if (c.openURLs) args.push_back("--open-urls");
        Outcome o = Run(args, {{"PATH", c.path.c_str()}});
        ASSERT_EQ(o.status, 0) << o.err;
        zvp::RgbaImage img;
        ASSERT_TRUE(zvt::ReadPng(shot, &img));
        if (c.signShown) {
            EXPECT_GT(pageGround(img), screen / 2) << "the page screen's ground";
            // Its words in the notice's red.
            EXPECT_GT(CountPixels(img, 0, h / 4, w, h,
                                  [](uint32_t c) {
                                      return (c >> 24) > 100 && ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90;
                                  }),
                      300)
                << "its words";
        } else {
            EXPECT_LT(pageGround(img), screen / 20) << "the notice stays on";
        }
        if (c.logged != nullptr) {
            EXPECT_NE(o.out.find(c.logged), std::string::npos) << o.out << o.err;
        } else {
            EXPECT_EQ((o.out + o.err).find("not opened"), std::string::npos) << o.out << o.err;
        }
        // The opener is a process of its own: its line may come a moment after the run.
        const std::string opened = c.path == bin && c.openURLs ? "1|https://www.example.com/\n" : "";
        std::string log = ReadFile(calls);
        for (int i = 0; i < 400 && log != opened && !opened.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log = ReadFile(calls);
        }
        EXPECT_EQ(log, opened) << "the opener's calls";
    }
}

// The kit lays its menus out for 16:9 screens only: a size of another screen class would
// show menus without their buttons, so it is refused before anything starts, saying why and
// where the options are, as any refused option is.
TEST_F(ZipvaneProgramTest, SizesTheKitCannotLayOutAreRefusedWithTheHelpHint) {
    struct Case {
        const char* size;
        int status;
        const char* says; // null: runs
    };
    const Case cases[] = {
        {"1024x768", 2, "--size 1024x768: the data kit has no layouts for 4:3 screens (only for 16:9); use a size"},
        {"768x1024", 2, "no layouts for 4:3 screens"},
        {"960x640", 2, "no layouts for 3:2 screens"},
        {"800x480", 2, "no layouts for 5:3 screens"},
        {"1334x750", 0, nullptr},
        {"750x1334", 0, nullptr},
        {"2436x1125", 0, nullptr},
    };
    for (const Case& c : cases) {
        Outcome o = Run({"--fixed-step", "--frames", "2", "--size", c.size, "--documents", dir + "/docs"});
        EXPECT_EQ(o.status, c.status) << c.size << ": " << o.err;
        if (c.says == nullptr) continue;
        EXPECT_EQ(o.err.rfind("Zipvane: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << c.size << ": two lines\n" << o.err;
        EXPECT_NE(o.err.find("\nTry 'Zipvane --help' for the options.\n"), std::string::npos) << o.err;
    }
}

// A window with nothing to show it on is a failed run, not an invisible one: with no
// display SDL would fall back to a driver that draws into memory.
TEST_F(ZipvaneProgramTest, WindowWithoutADisplayFailsWithOneLine) {
    struct Case {
        const char* name;
        const char* driver; // SDL_VIDEODRIVER, null for SDL's own choice
        const char* says;
    };
    const Case cases[] = {
        {"no display, SDL's choice", nullptr, "no display to open the window on; neither DISPLAY nor WAYLAND_DISPLAY"},
        {"offscreen driver", "offscreen", "video driver 'offscreen' shows nothing"},
        {"dummy driver", "dummy", "video driver 'dummy' shows nothing"},
        {"evdev driver", "evdev", "video driver 'evdev' shows nothing"},
    };
    for (const Case& c : cases) {
        Outcome o = Run({"--window", "--fixed-step", "--frames", "5", "--size", "16x9", "--documents", dir + "/docs"},
                        {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", c.driver}});
        EXPECT_EQ(o.status, 1) << c.name << ": " << o.err;
        EXPECT_EQ(o.err.rfind("Zipvane: --window: ", 0), 0u) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.name << ": one line\n" << o.err;
    }
}

// A folder that is not the kit (its data/ folder, say) would run black; it is refused
// before anything starts, naming a file the boot reads that it lacks.
TEST_F(ZipvaneProgramTest, ADataFolderThatIsNotAKitIsRefusedNamingAFile) {
    const std::string kit = std::string(std::getenv("ZV_BUILD_DIR")) + "/kit";
    const std::string empty = dir + "/empty";
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    // Every file the boot reads but the last one, as empty files.
    const std::string almost = dir + "/almost";
    for (size_t i = 0; i + 1 < kBootDataFiles.size(); ++i) {
        const std::filesystem::path file = almost + "/" + kBootDataFiles[i];
        std::filesystem::create_directories(file.parent_path());
        zvtest::WriteFile(file.string(), "");
    }
    // A folder where a file should be.
    const std::string folded = dir + "/folded";
    std::filesystem::create_directories(folded + "/" + kBootDataFiles[0]);
    struct Case {
        std::string data;
        std::string says;
    };
    const Case cases[] = {
        {kit + "/data", "the data folder " + kit + "/data is not a data kit: it has no " + kBootDataFiles[0] +
                            "; the kit is its parent folder, " + kit},
        {empty, "the data folder " + empty + " is not a data kit: it has no " + kBootDataFiles[0]},
        {almost, "it has no " + std::string(kBootDataFiles.back())},
        {folded, "it has no " + std::string(kBootDataFiles[0])},
    };
    for (const Case& c : cases) {
        const std::string docs = dir + "/docs";
        Outcome o = Run({"--fixed-step", "--frames", "5", "--data", c.data, "--documents", docs});
        EXPECT_EQ(o.status, 2) << c.data << ": " << o.err;
        EXPECT_EQ(o.err.rfind("Zipvane: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out, "") << "nothing started";
        EXPECT_FALSE(std::filesystem::exists(docs)) << "nothing was created";
    }
}

// The child's exit statuses for a folder it could not make refuse files.
constexpr int kNoPrivateMount = 77;
constexpr int kStillWritable = 76;

// Takes the right to write past permission bits (which root has) away from this process and
// from what it runs next, so that a folder without write permission refuses it as it
// refuses any user. False when the right stays with the program it runs.
bool GiveUpOverridingPermissions() {
    // Leaving the bounding set needs a right of its own; a user without it never had the
    // override in the first place, which the probe below then shows.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_DAC_OVERRIDE, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    const uint32_t bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    if (::syscall(SYS_capset, &header, data) != 0) return false;
    // Root regains whatever is left in the bounding set when it starts a program.
    return ::geteuid() != 0 || ::prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
}

// Whether a new file can be made at the path now (in a forked child: nothing allocated).
bool TakesAFile(const char* probe) {
    const int fd = ::open(probe, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe);
    return true;
}

// A Documents folder that exists but takes no file: the game would run on and fail at its
// first save. Each case makes its folder refuse files in a child process of its own, then
// runs the program there: a folder without write permission, and a read-only file system
// mounted for the run where the machine allows it. The folders are the test's own, so the
// case does not hang on what a machine's /proc or /sys happen to be.
TEST_F(ZipvaneProgramTest, ADocumentsFolderThatTakesNoFileIsRefused) {
    struct Case {
        const char* name;
        const char* reason;
        // In the child, before the program starts; an exit status when it cannot.
        int (*refuseFiles)(const char* folder, const char* probe);
    };
    const Case cases[] = {
        {"no-write-permission", "Permission denied",
         [](const char* folder, const char* probe) {
             if (::chmod(folder, 0555) != 0 || !GiveUpOverridingPermissions()) return kStillWritable;
             return TakesAFile(probe) ? kStillWritable : 0;
         }},
        {"read-only-file-system", "Read-only file system",
         [](const char* folder, const char*) {
             // A mount of this child's own: nothing outside it sees the read-only folder.
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("zv-read-only", folder, "tmpfs", MS_RDONLY, nullptr) != 0)
                 return kNoPrivateMount;
             return 0;
         }},
    };
    int ran = 0;
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/" + c.name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::vector<std::string> args = {program, "--fixed-step", "--frames", "5", "--documents", folder};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errPath = dir + "/stderr", outPath = dir + "/stdout", probe = folder + "/probe";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int why = c.refuseFiles(folder.c_str(), probe.c_str());
            if (why != 0) _exit(why);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0) _exit(78);
            ::execve(program.c_str(), argv.data(), environ);
            _exit(79);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ::chmod(folder.c_str(), 0755); // the fixture's clean-up removes it
        if (WEXITSTATUS(status) == kNoPrivateMount) {
            skipped +=
                std::string(skipped.empty() ? "" : "; ") + c.name + ": no private mounts here (needs CAP_SYS_ADMIN)";
            continue;
        }
        if (WEXITSTATUS(status) == kStillWritable) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.name +
                       ": the folder still takes files (the right to write past permissions could not be given up)";
            continue;
        }
        ++ran;
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(ReadFile(errPath), "Zipvane: the Documents folder " + folder + " cannot be written (" + c.reason +
                                         "); the game could not save there\n");
        EXPECT_EQ(ReadFile(outPath), "") << "nothing started";
    }
    if (ran == 0) GTEST_SKIP() << skipped;
    if (!skipped.empty()) std::printf("[ skipped  ] %s\n", skipped.c_str());
}

// One game per Documents folder: a second run on a folder another holds says so and
// stops before its first frame; once the first is gone, the folder is free again.
TEST_F(ZipvaneProgramTest, ASecondRunOnOneDocumentsFolderIsRefused) {
    const std::string docs = dir + "/docs";
    ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
    // This process stands for the first run: it holds the lock as the program does.
    const std::string lockPath = docs + "/" + zv::host::kDocumentsLockName;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string pid = std::to_string(::getpid());
    ASSERT_EQ(::write(fd, (pid + "\n").data(), pid.size() + 1), static_cast<ssize_t>(pid.size() + 1));
    Outcome o = Run({"--fixed-step", "--frames", "5", "--documents", docs});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err, "Zipvane: another Zipvane (process " + pid + ") is running on the Documents folder " + docs +
                         "; one game at a time saves there (close it, or give another --documents)\n");
    EXPECT_EQ(o.out, "") << "nothing started";
    ::close(fd);

    o = Run({"--fixed-step", "--frames", "5", "--documents", docs});
    EXPECT_EQ(o.status, 0) << o.err;
}

// A default run shows what a user must act on: none of the game's reports of a normal run,
// whatever their level, and nothing of the application's debug lines on standard error
// (there, every line is the host's, with its prefix); a first start on the kit has nothing
// else to say. --verbose shows every line, texts and levels as the game writes them (its
// start-up facts at Error and Warning_1, a first start's missing save file at Error), each
// stamped with the host clock's time of day: on the fixed-step clock the run starts at
// midnight and the stamps follow the frames.
TEST_F(ZipvaneProgramTest, TheDefaultLogShowsWhatIsWrongAndVerboseShowsEverything) {
    const std::string script = dir + "/title.txt";
    zvtest::WriteFile(script, "710 touch down 0 667 375\n713 touch up 0 667 375\n");
    for (const bool verbose : {false, true}) {
        const std::string docs = dir + (verbose ? "/verbose" : "/quiet");
        std::vector<std::string> args = {"--fixed-step", "--frames", "790",      "--size", "667x375",
                                         "--documents",  docs,       "--script", script};
        if (verbose) args.push_back("--verbose");
        Outcome o = Run(args, {{"TZ", "UTC"}});
        ASSERT_EQ(o.status, 0) << o.err;
        if (!verbose) {
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, "");
            continue;
        }
        std::istringstream out(o.out);
        std::string firstStamp, lastStamp;
        for (std::string line; std::getline(out, line);) {
            if (line.empty() || line == "\r") continue; // a line's own "\r\n" ends
            ASSERT_GE(line.size(), 10u) << line;
            const std::string stamp = line.substr(0, 10);
            if (firstStamp.empty()) firstStamp = stamp;
            EXPECT_GE(stamp, lastStamp) << line;
            lastStamp = stamp;
        }
        for (const std::string& shown : std::vector<std::string>{
                 "[ZV.IOS][Warning_1]tlInitLibraryHX 0x",
                 "[ZV.IOS][Error]FPS Type: ",
                 "[ZV.IOS][Error]Device iPhone10,4: 667, 375",
                 "[RenderDevice_OpenGL.IOS][Error]GPU: ",
                 "[ZV.IOS][Warning_1]LoadUI:",
                 "[ZV.IOS][Error]File " + docs + "/zipvane_sys not exists.",
                 "[AdvManager.IOS][Trace]Init title!",
             })
            EXPECT_NE(o.out.find(shown), std::string::npos) << shown << "\n" << o.out;
        EXPECT_EQ(firstStamp, "[00:00:00]");
        // The title comes several seconds in.
        EXPECT_GE(lastStamp, "[00:00:05]");
        EXPECT_NE(o.err.find("applicationDidBecomeActive:application\n"), std::string::npos) << o.err;
    }
}

// Back in the menus, by Escape or a controller's B, is a normal run's input: a default run
// shows none of the lines the game logs for it (at Error), not the back press, not its
// button report, not a second press dropped inside 400 ms. --verbose shows them as written.
// The road: the first start to the main menu, HELP & OPTIONS, back twice in quick
// succession (the second is dropped), and back on the main menu to the title.
TEST_F(ZipvaneProgramTest, BackInTheMenusShowsNothingByDefault) {
    ZV_RELEASE_ONLY("a run through the menus takes minutes under the sanitizers");
    auto road = [](const std::string& connect, const std::string& press, const char* a, const char* b,
                   const char* down) {
        std::string s = connect;
        const std::pair<int, const char*> presses[] = {{641, b},  {790, a},  {950, a},  {1040, down},
                                                       {1070, a}, {1190, b}, {1200, b}, {1290, b}};
        for (const auto& [frame, button] : presses)
            s += std::to_string(frame) + " " + press + " " + button + " down\n" + std::to_string(frame + 3) + " " +
                 press + " " + button + " up\n";
        return s;
    };
    struct Case {
        const char* name;
        std::string script;
        bool verbose;
    } cases[] = {
        {"keyboard", road("", "key", "return", "escape", "down"), false},
        {"controller", road("10 controller connect\n", "button", "a", "b", "down"), false},
        {"keyboard, verbose", road("", "key", "return", "escape", "down"), true},
    };
    for (const Case& c : cases) {
        const std::string script = dir + "/back.txt";
        zvtest::WriteFile(script, c.script);
        std::vector<std::string> args = {
            "--fixed-step",          "--frames", "1390", "--size", "667x375", "--documents",
            dir + "/docs-" + c.name, "--script", script};
        if (c.verbose) args.push_back("--verbose");
        Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
        if (!c.verbose) {
            EXPECT_EQ(o.out, "") << c.name;
            EXPECT_EQ(o.err, "") << c.name;
            continue;
        }
        // Back reached the help menu (3) and the main menu (1); the quick second press was dropped.
        for (const char* shown :
             {"[ZV.IOS][Error]JOYBTN_CIRCLE\n", "[ZV.IOS][Error]g_BackButtonFlag: 1. g_MenuType: 3.",
              "[ZV.IOS][Error]g_BackButtonFlag: 1. g_MenuType: 1.", "[ZV.IOS][Error]BackButton return g_MenuType: "})
            EXPECT_NE(o.out.find(shown), std::string::npos) << c.name << ": " << shown << "\n" << o.out;
    }
}

// `make run`'s own run (its arguments, the kit and the script into a race) shows nothing by
// default: nothing is wrong, and the course's texture loading times, which the game logs as
// errors, are a normal run's report. Every table reader meets the other readers' tables of a
// shared file as known, so no warning of an unknown table either.
TEST_F(ZipvaneProgramTest, ANormalRunShowsNothingByDefault) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    const char* source = std::getenv("ZV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const bool verbose : {false, true}) {
        const std::string docs = dir + (verbose ? "/verbose" : "/quiet");
        std::vector<std::string> args = {"--fixed-step", "--frames", "1990",
                                         "--size",       "1334x750", "--documents",
                                         docs,           "--script", std::string(source) + "/scripts/play-arcade.txt"};
        if (verbose) args.push_back("--verbose");
        Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        if (verbose) {
            EXPECT_NE(o.out.find("[ZV.IOS][Error]ghx_CourseTexLoad tlDispStripLoadTexture true Time: "),
                      std::string::npos)
                << "the race was loaded";
        } else {
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, "");
        }
    }
}

TEST_F(ZipvaneProgramTest, HelpListsEveryOption) {
    Outcome o = Run({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* opt : {"--data", "--documents", "--size", "--model", "--lang", "--fixed-step", "--frames",
                            "--screenshot", "--open-urls", "--script", "--window", "--verbose", "--help"}) {
        EXPECT_NE(o.out.find(opt), std::string::npos) << opt;
    }
    // Every language the game offers.
    for (const char* code :
         {" en ", " de ", " fr ", " es ", " it ", " pt ", " ru ", " ja,", " ko,", " zh-Hans ", " zh-Hant"})
        EXPECT_NE(o.out.find(code), std::string::npos) << code;
}

TEST_F(ZipvaneProgramTest, TheFirstTickBelongsToTheSplashVideo) {
    // The game's first frame starts the framework's splash video and presents nothing; the
    // game draws from the next tick on (the splash ends at once with no video in the data).
    // Which frame is saved is the host's business, tested with its placeholder delegate.
    struct Case {
        const char* frames;
        int status;
    };
    const Case cases[] = {{"1", 1}, {"2", 0}, {"300", 0}};
    for (const Case& c : cases) {
        const std::string shot = dir + "/shot" + c.frames + ".png";
        Outcome o = Run({"--fixed-step", "--frames", c.frames, "--size", "16x9", "--documents", dir + "/docs",
                         "--screenshot", shot});
        ASSERT_EQ(o.status, c.status) << c.frames << ": " << o.err;
        zvp::RgbaImage img;
        if (c.status != 0) {
            EXPECT_NE(o.err.find("presented nothing"), std::string::npos) << o.err;
            EXPECT_FALSE(zvt::ReadPng(shot, &img)) << c.frames;
            continue;
        }
        ASSERT_TRUE(zvt::ReadPng(shot, &img)) << c.frames;
        EXPECT_EQ(img.width, 16);
        EXPECT_EQ(img.At(0, 0) & 0xFFu, 0xFFu) << "--frames " << c.frames;
    }
}

TEST_F(ZipvaneProgramTest, TheScreenshotReplacesOnlyARegularFileAndTouchesNothingElse) {
    // Beside the target: the user's own NAME.tmp, which the write must not use.
    const std::string shot = dir + "/shot.png";
    zvtest::WriteFile(shot + ".tmp", "the user's file");
    zvtest::WriteFile(shot, "an older picture");
    // A symlink to a regular file elsewhere is followed: the link stays, its file changes.
    ASSERT_EQ(::mkdir((dir + "/pictures").c_str(), 0755), 0);
    const std::string linked = dir + "/pictures/linked.png";
    zvtest::WriteFile(linked, "an older linked picture");
    const std::string link = dir + "/link.png";
    ASSERT_EQ(::symlink(linked.c_str(), link.c_str()), 0);
    for (const std::string& target : {shot, link}) {
        Outcome o = Run(
            {"--fixed-step", "--frames", "2", "--size", "16x9", "--documents", dir + "/docs", "--screenshot", target});
        ASSERT_EQ(o.status, 0) << target << ": " << o.err;
        zvp::RgbaImage img;
        EXPECT_TRUE(zvt::ReadPng(target, &img)) << target;
    }
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the symlink is not replaced";
    zvp::RgbaImage img;
    EXPECT_TRUE(zvt::ReadPng(linked, &img)) << "the linked file holds the picture";
    EXPECT_EQ(ReadFile(shot + ".tmp"), "the user's file");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"docs", "link.png", "pictures", "shot.png", "shot.png.tmp",
                                                    "stderr", "stdout"}))
        << "no temporary file is left behind";
    EXPECT_EQ(Names(dir + "/pictures"), (std::vector<std::string>{"linked.png"}));

    // What is not a regular file is refused before the first frame and left as it was.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string fifoLink = dir + "/fifo-link.png";
    ASSERT_EQ(::symlink(fifo.c_str(), fifoLink.c_str()), 0);
    struct Case {
        std::string target;
        const char* says;
    };
    const Case refused[] = {
        {fifo, "is a FIFO"},
        {fifoLink, "is a FIFO"},
        {"/proc/zv_shot.png", "cannot write in the folder /proc"},
    };
    for (const Case& c : refused) {
        Outcome o = Run({"--fixed-step", "--frames", "2", "--size", "16x9", "--documents", dir + "/docs",
                         "--screenshot", c.target});
        EXPECT_EQ(o.status, 2) << c.target;
        EXPECT_NE(o.err.find("--screenshot: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(fifoLink.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

} // namespace

namespace {

using namespace kitscreen;

} // namespace

// The first start on the kit has no backup file: the front end's load finds none and asks
// whether to save. The question's message rows and its Yes/No pair are on screen.
TEST_F(ZipvaneProgramTest, TheFirstStartAsksToSaveWithItsMessageRowsOnScreen) {
    const std::string script = dir + "/title.txt";
    zvtest::WriteFile(script, "710 touch down 0 667 375\n713 touch up 0 667 375\n");
    const std::string shot = dir + "/question.png";
    Outcome o = Run({"--fixed-step", "--frames", "790", "--size", "1334x750", "--documents", dir + "/docs", "--script",
                     script, "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    zvp::RgbaImage img;
    ASSERT_TRUE(zvt::ReadPng(shot, &img));
    ASSERT_EQ(img.width, kWidth);
    // Design units to pixels: 480 units high, the 640-unit area centred.
    const float unit = float(kHeight) / 480.0f;
    const float left = (float(kWidth) / unit - 640.0f) / 2.0f;
    auto px = [&](float x) { return int((x + left) * unit); };
    auto py = [&](float y) { return int(y * unit); };
    // Rows 36 and 37 stand on y 176 and 208 from x 190; row 7 on y 368 from x 220.
    EXPECT_GT(CountPixels(img, px(190), py(176 - 32), px(520), py(176), Bright), 300) << "row 36";
    EXPECT_GT(CountPixels(img, px(190), py(208 - 32), px(520), py(208), Bright), 300) << "row 37";
    EXPECT_GT(CountPixels(img, px(220), py(368 - 32), px(520), py(368), Bright), 300) << "row 7";
    // Yes (selected, yellow) and No (white) on the yes/no buttons.
    Rect yes, no;
    const std::string readyset = KitLayout("readyset.xml");
    ASSERT_TRUE(LayoutButton(readyset, "ReadySetList", &yes));
    no = yes;
    no.x += yes.w + 10;
    auto inside = [&](const Rect& r, bool (*test)(uint32_t)) {
        return CountPixels(img, int(r.x * kLayoutX), int(r.y * kLayoutY), int((r.x + r.w) * kLayoutX),
                           int((r.y + r.h) * kLayoutY), test);
    };
    EXPECT_GT(inside(yes, Yellow), 50) << "Yes";
    EXPECT_EQ(inside(no, Yellow), 0) << "No";
    EXPECT_GT(inside(no, Bright), 50) << "No";
    // Nothing is written before the answer.
    EXPECT_FALSE(std::filesystem::exists(dir + "/docs/zipvane_sys"));
}

// The whole road on the sample kit, as a player takes it: the boot's loading screen, the
// logos and the title; a touch on the title, Yes to the first start's save question (the
// backup file is written), a touch on the first visit's notice, and the front end's main
// menu shows its three buttons where the kit's layout puts them.
TEST_F(ZipvaneProgramTest, TouchOnTheTitleReachesTheMainMenuOnTheKit) {
    const std::string layout = KitLayout("mainmenunogamecenter.xml");
    ASSERT_FALSE(layout.empty());
    Rect yes;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    // The notice's OK button of a 16:9 screen (680, 410, 180 x 40 in layout units).
    const Rect ok{680, 410, 180, 40};
    const std::string script = dir + "/road.txt";
    zvtest::WriteFile(script,
                      "# the title's start, Yes to the save question, then the notice's OK\n"
                      "620 touch down 0 667 375\n"
                      "623 touch up 0 667 375\n"
                      "700 touch down 0 " +
                          TapAt(yes) + "\n703 touch up 0 " + TapAt(yes) + "\n860 touch down 0 " + TapAt(ok) +
                          "\n863 touch up 0 " + TapAt(ok) + "\n");
    const std::string shot = dir + "/menu.png";
    const std::string docs = dir + "/docs";
    Outcome o = Run({"--fixed-step", "--frames", "1000", "--size", "1334x750", "--documents", docs, "--script", script,
                     "--screenshot", shot, "--verbose"});
    ASSERT_EQ(o.status, 0) << o.err;

    // The road passed the title, and nothing of the kit was missing or unreadable (the save
    // file of a first run is not there yet, which is no fault).
    const std::string log = o.out + o.err;
    EXPECT_NE(log.find("Init title!"), std::string::npos);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(docs) != std::string::npos) continue;
        for (const char* fault : {"not exists", "not found", "not read", "missing", "does not decode", "damaged"})
            EXPECT_EQ(line.find(fault), std::string::npos) << line;
    }
    // Yes wrote the backup file: 23 blocks of 512 bytes.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(docs + "/zipvane_sys", ec), 23u * 512u) << ec.message();

    zvp::RgbaImage img;
    std::string err;
    ASSERT_TRUE(zvt::ReadPng(shot, &img, &err)) << err;
    ASSERT_EQ(img.width, kWidth);
    int right = 0;
    for (const char* control : {"PlayGame", "HelpOption", "MenuExit"}) {
        Rect r;
        ASSERT_TRUE(LayoutButton(layout, control, &r)) << control;
        const int x0 = int(r.x * kLayoutX), y0 = int(r.y * kLayoutY), x1 = int((r.x + r.w) * kLayoutX),
                  y1 = int((r.y + r.h) * kLayoutY);
        // The button's label is drawn on it.
        EXPECT_GT(DarkPixels(img, x0, y0, x1, y1), 100) << control;
        right = std::max(right, x1);
    }
    // Nothing else on the screen between the band (its title on the top 72 of the 480
    // design units) and the footer's strip (from 456): no label right of the buttons, no
    // title prompt, no question left behind.
    const int bandBottom = kHeight * 80 / 480, footerTop = kHeight * 450 / 480;
    EXPECT_EQ(DarkPixels(img, right + 100, bandBottom, kWidth, footerTop), 0);
    EXPECT_EQ(DarkPixels(img, 0, int(kHeight * 0.7f), kWidth, footerTop), 0) << "the title's prompt is gone";
    EXPECT_EQ(CountPixels(img, right + 100, bandBottom, kWidth, footerTop, Bright), 0) << "the question is gone";
}

// A damaged save file in the Documents folder (not a save record: the wrong size) on the
// kit: the front end's load shows its error screen, which the player answers by touch (on
// the OK under it), by a controller's pause button or by the keyboard's Return; the file
// is moved aside as "zipvane_sys.damaged", byte for byte, and Yes to the save question
// that follows writes a fresh record in its place.
TEST_F(ZipvaneProgramTest, ADamagedSaveFileIsAnsweredAndKeptAsideOnTheKit) {
    Rect yes;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    // A 667 x 375 screen of the 16:9 class: half the pixels of the layout's 1334 x 750.
    auto half = [](float x, float y) {
        return std::to_string(int(x * kLayoutX / 2)) + " " + std::to_string(int(y * kLayoutY / 2));
    };
    const std::string yesAt = half(yes.x + yes.w / 2, yes.y + yes.h / 2);
    const std::string okAt = half(680 + 90, 410 + 20); // the OK label under the error screen
    struct Road {
        const char* name;
        std::string script;
    } roads[] = {
        {"touch", "620 touch down 0 333 187\n623 touch up 0 333 187\n780 touch down 0 " + okAt + "\n783 touch up 0 " +
                      okAt + "\n900 touch down 0 " + yesAt + "\n903 touch up 0 " + yesAt + "\n"},
        {"controller",
         "10 controller connect\n620 button b down\n623 button b up\n780 pause\n"
         "900 button a down\n903 button a up\n"},
        {"keyboard",
         "10 key return up\n620 key escape down\n623 key escape up\n780 key return down\n"
         "783 key return up\n900 key return down\n903 key return up\n"},
    };
    std::string damaged(5000, '\0');
    for (size_t i = 0; i < damaged.size(); ++i) damaged[i] = char((i * 131 + 7) & 0xFF);
    for (const Road& r : roads) {
        const std::string docs = dir + "/docs-" + r.name;
        zvtest::WriteFile(docs + "/zipvane_sys", damaged);
        const std::string script = dir + "/" + r.name + ".txt";
        zvtest::WriteFile(script, r.script);
        Outcome o =
            Run({"--fixed-step", "--frames", "1000", "--size", "667x375", "--documents", docs, "--script", script});
        ASSERT_EQ(o.status, 0) << r.name << ": " << o.err;
        EXPECT_EQ(ReadFile(docs + "/zipvane_sys.damaged"), damaged) << r.name << ": the damaged file is kept";
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(docs + "/zipvane_sys", ec), 23u * 512u)
            << r.name << ": a fresh record is saved (" << ec.message() << ")";
        EXPECT_NE(ReadFile(docs + "/zipvane_sys"), damaged) << r.name;
        EXPECT_NE((o.out + o.err).find("it is kept as " + docs + "/zipvane_sys.damaged"), std::string::npos)
            << r.name << ": the player is told where the file went";
    }
}

// A FIFO in place of the save file, on the kit: the title's read and the front end's check
// never wait for its peer; the load's error screen offers a fresh record, the FIFO is kept
// aside as it is, and Yes to the save question that follows writes the record in its place.
// The load tries the file a score of times: a default run tells of it once, --verbose of
// every try.
TEST_F(ZipvaneProgramTest, AFifoInPlaceOfTheSaveReachesTheTitleAndTheSaveQuestion) {
    Rect yes;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    auto half = [](float x, float y) {
        return std::to_string(int(x * kLayoutX / 2)) + " " + std::to_string(int(y * kLayoutY / 2));
    };
    const std::string yesAt = half(yes.x + yes.w / 2, yes.y + yes.h / 2);
    const std::string okAt = half(680 + 90, 410 + 20);
    const std::string script = dir + "/fifo.txt";
    zvtest::WriteFile(script, "710 touch down 0 333 187\n713 touch up 0 333 187\n870 touch down 0 " + okAt +
                                  "\n873 touch up 0 " + okAt + "\n990 touch down 0 " + yesAt + "\n993 touch up 0 " +
                                  yesAt + "\n");
    for (const bool verbose : {true, false}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default run");
        const std::string docs = dir + (verbose ? "/docs-verbose" : "/docs");
        std::filesystem::create_directories(docs);
        ASSERT_EQ(::mkfifo((docs + "/zipvane_sys").c_str(), 0600), 0);
        std::vector<std::string> args = {"--fixed-step", "--frames", "1090",     "--size", "667x375",
                                         "--documents",  docs,       "--script", script};
        if (verbose) args.push_back("--verbose");
        Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        if (verbose) { EXPECT_NE((o.out + o.err).find("Init title!"), std::string::npos) << "the title was reached"; }
        const std::string fault = "[ZV.IOS][Error]File " + docs + "/zipvane_sys not exists.";
        size_t told = 0;
        for (size_t at = o.out.find(fault); at != std::string::npos; at = o.out.find(fault, at + 1)) ++told;
        if (verbose) {
            EXPECT_GT(told, 1u) << "every try";
        } else {
            EXPECT_EQ(told, 1u) << o.out;
        }
        struct stat st;
        ASSERT_EQ(::lstat((docs + "/zipvane_sys.damaged").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is kept aside as it is";
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(docs + "/zipvane_sys", ec), 23u * 512u)
            << "Yes to the save question wrote a fresh record (" << ec.message() << ")";
    }
}

// The same road with a game controller: its back button on the title opens the front end;
// the save question's cursor starts on Yes and the A button presses it, so the backup file
// is written; the first visit's notice shows (its heading, four lines and two labels in
// black) and A presses its
// OK; on the main menu down and A open the help and options menu, and B there leads back to
// the main menu, HELP & OPTIONS lit and the cursor on it, where up and A on PLAY GAME, A on
// Arcade and A on the first rule lead on to driver select and the course's load.
TEST_F(ZipvaneProgramTest, ControllerTakesTheFrontEndRoadOnTheKit) {
    const std::string script = dir + "/pad.txt";
    const std::string road =
        "10 controller connect\n620 button b down\n623 button b up\n"
        "700 button a down\n703 button a up\n";
    const std::string onward =
        "860 button a down\n863 button a up\n"
        "1000 button down down\n1003 button down up\n"
        "1020 button a down\n1023 button a up\n"
        "1150 button b down\n1153 button b up\n"
        "1270 button up down\n1273 button up up\n"
        "1300 button a down\n1303 button a up\n"
        "1400 button a down\n1403 button a up\n"
        "1500 button a down\n1503 button a up\n";
    // To the notice.
    zvtest::WriteFile(script, road);
    const std::string shot = dir + "/notice.png";
    Outcome o = Run({"--fixed-step", "--frames", "850", "--size", "1334x750", "--documents", dir + "/docs", "--script",
                     script, "--screenshot", shot});
    ASSERT_EQ(o.status, 0) << o.err;
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(dir + "/docs/zipvane_sys", ec), 23u * 512u) << ec.message();
    zvp::RgbaImage img;
    ASSERT_TRUE(zvt::ReadPng(shot, &img));
    ASSERT_EQ(img.height, kHeight);
    // Beside the controller's cursor, which stands on OK and reaches below it.
    EXPECT_EQ(DarkPixels(img, 0, 525, int(680 * kLayoutX), kHeight) +
                  DarkPixels(img, int(860 * kLayoutX), 525, kWidth, kHeight),
              0)
        << "the title's prompt is gone";
    // The notice's rows of the 16:9 class: the heading at y 96 of the 480 design units and
    // the lines 30 apart from 156, centred; the labels on the two buttons (layout units).
    auto rows = [&](int top, int bottom) {
        return DarkPixels(img, kWidth / 4, top * kHeight / 480, kWidth * 3 / 4, bottom * kHeight / 480);
    };
    EXPECT_GT(rows(84, 116), 150) << "the notice's heading";
    for (int line = 0; line < 4; ++line) EXPECT_GT(rows(150 + 30 * line, 172 + 30 * line), 150) << "line " << line;
    EXPECT_GT(DarkPixels(img, int(200 * kLayoutX), int(410 * kLayoutY), int(580 * kLayoutX), int(450 * kLayoutY)), 100)
        << "the notice's MORE INFO label";
    EXPECT_GT(DarkPixels(img, int(680 * kLayoutX), int(410 * kLayoutY), int(860 * kLayoutX), int(450 * kLayoutY)), 50)
        << "the notice's OK label";

    // On through the notice, the main menu and the help menu, back to the main menu and on
    // to driver select (a smaller screen of the same class: no pixel of the layout is
    // looked at, and the run is faster).
    zvtest::WriteFile(script, road + onward);
    const std::string select = dir + "/select.png";
    o = Run({"--fixed-step", "--frames", "1800", "--size", "667x375", "--documents", dir + "/docs2", "--script", script,
             "--screenshot", select, "--verbose"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The back button is logged with the screen it met: the title's, then the help menu's;
    // the course's load starts once the rule is chosen.
    const std::string log = o.out + o.err;
    const size_t title = log.find("g_MenuType: 0.");
    ASSERT_NE(title, std::string::npos);
    const size_t help = log.find("g_MenuType: 3.", title);
    ASSERT_NE(help, std::string::npos) << "B met the help and options menu";
    EXPECT_NE(log.find("ghx_CourseTexLoad", help), std::string::npos) << "the game was launched";
    // Driver select: the first driver's name under the scene.
    ASSERT_TRUE(zvt::ReadPng(select, &img));
    ASSERT_EQ(img.width, 667);
    // Driver 0's text colour is 0xE64023.
    auto driverColour = [](uint32_t rgba) {
        return (rgba >> 24) > 190 && ((rgba >> 16) & 0xFF) > 30 && ((rgba >> 16) & 0xFF) < 110 &&
               ((rgba >> 8) & 0xFF) < 80;
    };
    EXPECT_GT(CountPixels(img, 667 * 2 / 5, 375 * 4 / 5, 667 * 3 / 5, 375 * 19 / 20, driverColour), 50)
        << "the driver's name in the driver's colour";
}
