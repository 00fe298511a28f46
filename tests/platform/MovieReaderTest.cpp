// The movie reader: a program of its own, started without fork and waited on within a bound,
// so that a movie that never comes (a pipe with no writer, a reader that stalls) ends as an
// unplayable one and leaves no process behind; pictures within what the screen can use; the
// codec libraries' diagnostics in the device's log, never raw on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

#include "platform/avfoundation/MovieDecoder.h"
#include "platform/avfoundation/Player.h"
#include "platform/avfoundation/reader/MovieWire.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/SystemLog.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/Screen.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/MovieFile.h"
#include "tests/support/ProcessMaps.h"
#include "tests/support/TempDir.h"

namespace {

using zvp::Player;
using zvp::PlayerItem;

// The children of every thread of this process.
std::string Children() {
    std::string all;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(tasks)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
            std::string line;
            std::getline(in, line);
            all += line;
        }
        closedir(tasks);
    }
    return all;
}

// The reader's own bound is five seconds, which a loaded machine can pass while the reader
// merely waits for a core; tests that are not about the bound give it room.
zvp::MovieDecoder::Options Roomy() {
    zvp::MovieDecoder::Options options;
    options.readBound = 120;
    return options;
}

class MovieReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::NotificationCenter::Default().RemoveAllObservers();
        movie = dir.Path() + "/movie.mp4";
        ASSERT_TRUE(zvt::WritePlayableMovie(movie, 1.0, true));
    }
    void TearDown() override {
        unsetenv(zvp::moviewire::kStallVariable);
        zvp::NotificationCenter::Default().RemoveAllObservers();
        zvtest::EndFixedStepHost();
    }
    zvtest::TempDir dir;
    std::string movie;
};

// Fixed-step runs wait for the answer (within the bound), so that they repeat.
TEST_F(MovieReaderTest, AMovieThatIsNeverReadFailsWithinTheBoundAndLeavesNoReader) {
    const std::string fifo = dir.Path() + "/fifo.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        bool stall;
        const char* error;
    };
    const Case cases[] = {{"a pipe with no writer", fifo, false, "cannot open"},
                          {"a reader that stalls past the bound", movie, true, "not read within 5 s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stall) setenv(zvp::moviewire::kStallVariable, "60", 1);
        auto player = Player::Create(c.path);
        EXPECT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::Failed);
        EXPECT_NE(player->CurrentItem()->Error().find(c.error), std::string::npos) << player->CurrentItem()->Error();
        EXPECT_EQ(player->CurrentItem()->PictureAt(0), nullptr);
        player->Play();
        EXPECT_FALSE(player->IsAdvancing());
        EXPECT_EQ(Children(), "") << "the reader was ended and reaped";
        unsetenv(zvp::moviewire::kStallVariable);
    }
}

// In real time nothing waits: the item is unknown while the reader works, the player that
// was asked to play starts once it can, and one whose item fails says so to its observers.
TEST_F(MovieReaderTest, InRealTimeTheMovieOpensWhileTheCallerGoesOn) {
    zvp::HostClock::SetFixedStep(false);
    struct Case {
        const char* name;
        bool stall;
    };
    for (const Case& c : {Case{"a movie that opens", false}, Case{"a reader that stalls", true}}) {
        SCOPED_TRACE(c.name);
        if (c.stall) setenv(zvp::moviewire::kStallVariable, "60", 1);
        auto player = Player::Create(movie);
        if (c.stall) { EXPECT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::Unknown); }
        int failures = 0;
        const auto observer = zvp::NotificationCenter::Default().AddObserver(
            zvp::kPlayerItemFailedToPlayToEndTimeNotification, player->CurrentItem().get(), zvp::DeliveryQueue::Posting,
            [&](const zvp::Notification&) { ++failures; });
        player->Play();
        // Bounded: the reader's bound and a few seconds more.
        for (int i = 0; i < 1000 && failures == 0 && !player->IsAdvancing(); ++i) {
            zvp::HostClock::BeginFrame();
            zvp::MainQueue::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (c.stall) {
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::Failed);
        } else {
            EXPECT_EQ(failures, 0);
            EXPECT_TRUE(player->IsAdvancing());
        }
        unsetenv(zvp::moviewire::kStallVariable);
        zvp::NotificationCenter::Default().RemoveObserver(observer);
        player.reset();
        EXPECT_EQ(Children(), "");
    }
}

// The container and codec libraries (and the TLS and network libraries they bring) stay in
// the reader: nothing of them is resident in the game once the movie ends.
TEST_F(MovieReaderTest, TheContainerAndCodecLibrariesAreNeverMappedHere) {
    zvp::MovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(movie, error, Roomy())) << error;
    ASSERT_NE(decoder.PictureAt(0.5), nullptr);
    for (const char* library : {"libavformat.so", "libavcodec.so", "libswresample.so", "libswscale.so"})
        EXPECT_FALSE(zvtest::LibraryIsMapped(library)) << library;
    for (const char* library : zvtest::kNetworkLibraries) EXPECT_FALSE(zvtest::LibraryIsMapped(library)) << library;
}

TEST_F(MovieReaderTest, PicturesLargerThanTwiceTheScreenAreRefused) {
    const zvp::Rect bounds = zvp::Screen::MainBounds();
    const double scale = zvp::Screen::MainScale();
    const std::string large = dir.Path() + "/large.mp4";
    ASSERT_TRUE(zvt::WritePlayableMovie(large, 1.0, false, 168, 96));
    zvp::Screen::SetMain(zvp::Size(40, 24), 2); // 80x48 pixels: up to 160 a side
    struct Case {
        const std::string* path;
        PlayerItem::Status status;
    };
    for (const Case& c : {Case{&movie, PlayerItem::Status::ReadyToPlay}, Case{&large, PlayerItem::Status::Failed}}) {
        SCOPED_TRACE(*c.path);
        auto player = Player::Create(*c.path);
        EXPECT_EQ(player->CurrentItem()->GetStatus(), c.status);
        if (c.status == PlayerItem::Status::Failed) {
            EXPECT_EQ(player->CurrentItem()->Error(),
                      "the video's pictures (168x96) are larger than this screen shows");
        }
    }
    zvp::Screen::SetMain(bounds.size, scale);
}

// Pictures come as the screen shows them: RGB colours, at the size that covers the screen
// where that is smaller or a little larger (a much smaller picture keeps its size: the GPU
// scales it up).
TEST_F(MovieReaderTest, PicturesComeConvertedAndNoLargerThanTheScreenTakes) {
    const zvp::Rect bounds = zvp::Screen::MainBounds();
    const double scale = zvp::Screen::MainScale();
    const std::string wide = dir.Path() + "/wide.mp4";
    ASSERT_TRUE(zvt::WritePlayableMovie(wide, 1.0, false, 128, 72)); // red, then blue
    struct Case {
        const char* name;
        int screenWidth, screenHeight; // pixels; 0 x 0: none given
        bool throughThePlayer;         // the screen is the main screen (in points, at scale 2)
        int width, height;
    };
    const Case cases[] = {{"no screen", 0, 0, false, 128, 72},
                          {"a much larger screen", 256, 160, false, 128, 72},
                          {"a screen a little larger", 150, 80, false, 150, 84},
                          {"the movie's own size", 128, 72, false, 128, 72},
                          {"a smaller screen of the movie's shape", 64, 36, false, 64, 36},
                          {"a smaller, squarer screen: its height is covered", 80, 64, false, 114, 64},
                          {"a smaller, wider screen: its width is covered", 100, 40, false, 100, 56},
                          {"the main screen, in portrait", 48, 80, true, 85, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvp::MovieDecoder decoder;
        if (c.throughThePlayer) {
            zvp::Screen::SetMain(zvp::Size(c.screenWidth / 2.0, c.screenHeight / 2.0), 2);
            auto player = Player::Create(wide);
            ASSERT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::ReadyToPlay);
            const std::shared_ptr<const zvp::MoviePicture> picture = player->CurrentItem()->PictureAt(0.2);
            zvp::Screen::SetMain(bounds.size, scale);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->Width(), c.width);
            EXPECT_EQ(picture->Height(), c.height);
            continue;
        }
        zvp::MovieDecoder::Options options;
        options.screenWidth = c.screenWidth;
        options.screenHeight = c.screenHeight;
        decoder.Start(wide, options);
        ASSERT_EQ(decoder.Poll(true), zvp::MovieDecoder::Status::Ready) << decoder.Error();
        for (const double t : {0.2, 0.8}) {
            const std::shared_ptr<const zvp::MoviePicture> picture = decoder.Picture(t, true);
            ASSERT_NE(picture, nullptr);
            ASSERT_TRUE(picture->Valid());
            EXPECT_EQ(picture->Width(), c.width);
            EXPECT_EQ(picture->Height(), c.height);
            // The corners too: a scaled picture is the whole movie, not a part of it.
            for (const auto& [x, y] : {std::pair{picture->Width() / 2, picture->Height() / 2}, std::pair{0, 0},
                                       std::pair{picture->Width() - 1, picture->Height() - 1}}) {
                const uint32_t p = picture->At(x, y);
                const int r = int(p >> 24), b = int((p >> 8) & 255);
                if (t < 0.5)
                    EXPECT_TRUE(r > 200 && b < 60) << std::hex << p << " at " << x << "," << y;
                else
                    EXPECT_TRUE(b > 200 && r < 60) << std::hex << p << " at " << x << "," << y;
            }
        }
    }
    zvp::Screen::SetMain(bounds.size, scale);
}

TEST_F(MovieReaderTest, ADamagedMoviesDiagnosticsGoToTheDevicesLog) {
    const std::string damaged = dir.Path() + "/damaged.mp4", source = dir.Path() + "/source.mp4";
    ASSERT_TRUE(zvt::WritePlayableMovie(source, 2.0, true, 320, 180));
    ASSERT_TRUE(zvt::WriteDamagedMovie(source, damaged));
    const bool shown = zvp::IsSystemLogShown();
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "the log shown" : "the log hidden");
        zvp::SetSystemLogShown(show);
        testing::internal::CaptureStderr();
        {
            zvp::MovieDecoder decoder;
            std::string error;
            ASSERT_TRUE(decoder.Open(damaged, error, Roomy())) << error;
            EXPECT_NE(decoder.PictureAt(10), nullptr) << "what decodes plays";
            std::vector<int16_t> sound;
            decoder.DecodeSound(44100, sound, error);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (show)
            EXPECT_NE(err.find("movie"), std::string::npos) << "the diagnostics are in the log: " << err;
        else
            EXPECT_EQ(err, "");
    }
    zvp::SetSystemLogShown(shown);
}

} // namespace

namespace {

// The player's way of taking a movie over `seconds` of fixed steps: the picture of each frame,
// and the sound half a second ahead of it. Returns the frames of sound taken.
int64_t PlayAsThePlayerDoes(zvp::MovieDecoder& decoder, double seconds) {
    int64_t fed = 0;
    for (int frame = 0; frame <= int(seconds * 60); ++frame) {
        const double t = frame / 60.0;
        decoder.Picture(t, true);
        std::vector<int16_t> pcm;
        decoder.TakeSound(fed, std::llround((t + 0.5) * 44100), true, pcm);
        fed += int64_t(pcm.size() / 2);
    }
    return fed;
}

} // namespace

// Sound is read about a second ahead of what was taken, whatever the pictures do: a movie whose
// pictures end long before its sound, or whose next picture lies a minute ahead, keeps no more
// than that, and every frame of the sound still comes in turn.
TEST_F(MovieReaderTest, SoundIsReadAboutASecondAheadWhateverThePicturesDo) {
    struct Case {
        const char* name;
        double jump;
        double heldSeconds; // at most
    };
    const Case cases[] = {{"pictures for a second, sound for two minutes", 0, 1.2},
                          {"half a second of pictures, then the next a minute later", 60, 2.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uneven = dir.Path() + "/uneven.mp4";
        ASSERT_TRUE(zvt::WriteUnevenMovie(uneven, 1.0, 120, c.jump));
        zvp::MovieDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Open(uneven, error, Roomy())) << error;
        EXPECT_EQ(PlayAsThePlayerDoes(decoder, 3.0), std::llround(3.5 * 44100)) << "no sound is lost on the way";
        EXPECT_GT(decoder.HeldSoundFrames(true), 0);
        EXPECT_LE(decoder.HeldSoundFrames(true), int64_t(c.heldSeconds * 44100));
        const std::shared_ptr<const zvp::MoviePicture> shown = decoder.Picture(3.0, true);
        ASSERT_NE(shown, nullptr);
        EXPECT_LT(shown->time, 1.0) << "the picture stays the last one before the jump or the end";
    }
}

// A reader whose game dies ends at once, wherever it waits (here: before it opens the file),
// not at its next write. This process takes in the orphan to see it end.
TEST_F(MovieReaderTest, AReaderWhoseGameDiesEndsPromptly) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    setenv(zvp::moviewire::kStallVariable, "60", 1);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        zvp::MovieDecoder decoder;
        decoder.Start(movie, zvp::MovieDecoder::Options{});
        for (;;) pause();
    }
    unsetenv(zvp::moviewire::kStallVariable);
    // The game's reader, once it runs.
    pid_t reader = 0;
    for (int i = 0; i < 500 && reader == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string tasks = "/proc/" + std::to_string(game) + "/task";
        if (DIR* dir = opendir(tasks.c_str())) {
            while (const dirent* e = readdir(dir)) {
                std::ifstream in(tasks + "/" + e->d_name + "/children");
                pid_t child = 0;
                if (e->d_name[0] != '.' && (in >> child) && child > 0) reader = child;
            }
            closedir(dir);
        }
    }
    ASSERT_GT(reader, 0);
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(reader, nullptr, WNOHANG) == reader;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "the reader still runs two seconds after its game died";
    if (!ended) {
        kill(reader, SIGKILL);
        waitpid(reader, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
