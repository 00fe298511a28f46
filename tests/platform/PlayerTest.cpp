// The media player stand-in: movie durations from the container's header, playback through
// the duration on the fixed-step host clock, and the system's own pauses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioMiddleware.h"
#include "platform/avfoundation/MovieDecoder.h"
#include "platform/avfoundation/Player.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/MovieFile.h"
#include "tests/support/TempDir.h"

namespace {

using zvp::HostClock;
using zvp::MainQueue;
using zvp::NotificationCenter;
using zvp::Player;
using zvp::PlayerItem;
using zvp::PlayerLayer;

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "zv_player_" + std::to_string(getpid()) + "_" + name;
}

using zvtest::WriteBytes;

TEST(MovieDuration, ReadsTheMovieHeaderAndRejectsWhatIsNotOne) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        double seconds;
    };
    auto movie = [](uint32_t timescale, uint64_t duration, int version, bool large = false) {
        return zvt::MovieBytes({timescale, duration, version, large});
    };
    std::vector<uint8_t> cut = movie(600, 1200, 0);
    cut.resize(cut.size() - 70); // the header's box claims more than the file holds
    std::vector<uint8_t> toEnd = movie(1000, 2500, 0);
    toEnd[20] = toEnd[21] = toEnd[22] = toEnd[23] = 0; // a movie box "to the end of the file"
    std::vector<uint8_t> version2 = movie(600, 1200, 0);
    version2[20 + 8 + 8 + 8] = 2;
    std::vector<uint8_t> noMovie = movie(600, 1200, 0);
    noMovie.resize(20); // the file-type box only
    std::vector<uint8_t> shortHeader = movie(600, 1200, 0);
    // A movie header box of 12 bytes: version and flags only, then the rest of the box.
    shortHeader[20 + 8 + 8 + 3] = 12;
    const Case cases[] = {
        {"version 0", movie(600, 1200, 0), true, 2.0},
        {"version 1, 64-bit fields", movie(90000, 90000ull * 3 / 2, 1), true, 1.5},
        {"a movie box with a 64-bit size", movie(1000, 250, 0, true), true, 0.25},
        {"a movie box that runs to the end", toEnd, true, 2.5},
        {"timescale 0", movie(0, 1200, 0), false, 0},
        {"unknown duration", movie(600, 0xffffffffu, 0), false, 0},
        {"unknown 64-bit duration", movie(600, ~0ull, 1), false, 0},
        {"unknown header version", version2, false, 0},
        {"a box larger than the file", cut, false, 0},
        {"a header too short for its fields", shortHeader, false, 0},
        {"no movie box", noMovie, false, 0},
        {"empty file", {}, false, 0},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("case.mp4");
        WriteBytes(path, c.bytes);
        double seconds = -1;
        std::string error;
        EXPECT_EQ(zvp::ReadMovieDuration(path, seconds, error), c.ok) << error;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        } else {
            EXPECT_FALSE(error.empty());
        }
        std::remove(path.c_str());
    }
    double seconds = 0;
    std::string error;
    EXPECT_FALSE(zvp::ReadMovieDuration(TempPath("absent.mp4"), seconds, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(zvp::ReadMovieDuration("", seconds, error));
}

TEST(MovieDuration, ReadsAMovieMadeByFfmpeg) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    const std::string path = TempPath("ffmpeg.mp4");
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i color=c=black:s=16x16:r=10:d=1.2 -pix_fmt yuv420p "
        "-f mp4 '" +
        path + "' </dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "ffmpeg could not write an MP4 here";
    double seconds = 0;
    std::string error;
    ASSERT_TRUE(zvp::ReadMovieDuration(path, seconds, error)) << error;
    EXPECT_NEAR(seconds, 1.2, 0.05);
    std::remove(path.c_str());
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        NotificationCenter::Default().RemoveAllObservers();
        zvp::AudioSession::Shared().Reset();
        path = TempPath("movie.mp4");
        ASSERT_TRUE(zvt::WritePlayableMovie(path, 2.0)); // red for 1 s, then blue
    }
    void TearDown() override {
        std::remove(path.c_str());
        NotificationCenter::Default().RemoveAllObservers();
        zvtest::EndFixedStepHost();
    }
    // Runs whole frames for the given time.
    static void Run(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            HostClock::BeginFrame();
            MainQueue::Drain();
        }
    }
    int ObserveEnd(const std::shared_ptr<Player>& player) {
        NotificationCenter::Default().AddObserver(zvp::kPlayerItemDidPlayToEndTimeNotification,
                                                  player->CurrentItem().get(), zvp::DeliveryQueue::Main,
                                                  [this](const zvp::Notification&) { ++ends; });
        return 0;
    }

    std::string path;
    int ends = 0;
};

TEST_F(PlayerTest, PlaysThroughTheDurationOnTheHostClockThenPostsTheEndOnce) {
    auto player = Player::Create(path);
    ASSERT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::ReadyToPlay);
    EXPECT_DOUBLE_EQ(player->CurrentItem()->Duration(), 2.0);
    ObserveEnd(player);
    player->Play();
    EXPECT_EQ(player->Rate(), 1.0f);
    Run(1.0);
    EXPECT_NEAR(player->CurrentTime(), 1.0, 1e-9);
    EXPECT_EQ(ends, 0);

    // A pause stops the clock; playing on needs the rest of the duration.
    player->Pause();
    EXPECT_EQ(player->Rate(), 0.0f);
    Run(5.0);
    EXPECT_EQ(ends, 0);
    player->Play();
    Run(0.5);
    EXPECT_EQ(ends, 0);
    Run(0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(player->ReachedEnd());
    EXPECT_DOUBLE_EQ(player->CurrentTime(), 2.0);
    EXPECT_EQ(player->Rate(), 0.0f); // the default action at the end pauses

    player->Play(); // at the end it stays there
    Run(3.0);
    EXPECT_EQ(ends, 1);
}

TEST_F(PlayerTest, WithNoActionAtTheEndTheRateStays) {
    auto player = Player::Create(path);
    player->SetActionAtItemEnd(Player::ActionAtItemEndNone);
    ObserveEnd(player);
    player->Play();
    Run(2.0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->Rate(), 1.0f);
    EXPECT_FALSE(player->IsAdvancing());
}

TEST_F(PlayerTest, AMissingOrBrokenMovieFailsAndNeverPlays) {
    const std::string broken = TempPath("broken.mp4");
    WriteBytes(broken, {0, 0, 0, 8, 'f', 'r', 'e', 'e'});
    for (const std::string& p : {TempPath("absent.mp4"), broken, std::string()}) {
        SCOPED_TRACE(p);
        auto player = Player::Create(p);
        EXPECT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::Failed);
        EXPECT_FALSE(player->CurrentItem()->Error().empty());
        ends = 0;
        ObserveEnd(player);
        player->Play();
        Run(1.0);
        EXPECT_FALSE(player->IsAdvancing());
        EXPECT_EQ(ends, 0);
    }
    std::remove(broken.c_str());
}

TEST_F(PlayerTest, TheSystemPausesPlayersBeforeObserversHear) {
    auto player = Player::Create(path);
    player->Play();
    Run(0.5);

    // Headphones pulled: an observer of the route change finds the player paused already.
    std::vector<std::pair<long long, bool>> seen; // reason, advancing
    NotificationCenter::Default().AddObserver(zvp::kAudioSessionRouteChangeNotification, nullptr,
                                              zvp::DeliveryQueue::Main, [&](const zvp::Notification& n) {
                                                  long long reason = -1;
                                                  n.IntegerValue(zvp::kAudioSessionRouteChangeReasonKey, reason);
                                                  seen.emplace_back(reason, player->IsAdvancing());
                                              });
    zvp::AudioRoutes::RemoveOutputDevice();
    player->Play();
    zvp::AudioRoutes::AddOutputDevice(); // plugging in pauses nothing
    EXPECT_EQ(seen, (std::vector<std::pair<long long, bool>>{{2, false}, {1, true}}));

    // Entering the background pauses it as well.
    zvp::UIApplicationShared::PostLifecycle(zvp::LifecycleEvent::DidEnterBackground);
    MainQueue::Drain();
    EXPECT_FALSE(player->IsAdvancing());
    EXPECT_NEAR(player->CurrentTime(), 0.5, 1e-9);
}

// What a listener hears: the speaker's stream from the moment it attaches.
struct RecordingSink : zvp::audio::OutputSink {
    std::vector<int16_t> samples;
    uint64_t from = 0; // the stream frame its first sample is
    void Write(const int16_t* frames, uint32_t count) override {
        samples.insert(samples.end(), frames, frames + 2 * count);
    }
    int Peak(uint64_t begin, uint64_t end) const {
        int peak = 0;
        for (uint64_t f = std::max(begin, from); f < end && 2 * (f - from) + 1 < samples.size(); ++f)
            for (int c = 0; c < 2; ++c) peak = std::max(peak, std::abs(int(samples[2 * (f - from) + c])));
        return peak;
    }
    // Whether the stream from `at` holds `count` frames of the track from its frame `k`.
    bool Holds(uint64_t at, const std::vector<int16_t>& track, size_t k, size_t count) const {
        if (at < from || 2 * (at - from + count) > samples.size() || 2 * (k + count) > track.size()) return false;
        return std::equal(track.begin() + std::ptrdiff_t(2 * k), track.begin() + std::ptrdiff_t(2 * (k + count)),
                          samples.begin() + std::ptrdiff_t(2 * (at - from)));
    }
};

uint64_t StreamFrameNow() { return uint64_t(std::floor(HostClock::Now() * zvp::audio::kSpeakerSamplingRate + 1e-6)); }

// The movie's sound reaches the speaker in step with its picture, whether the game's sound
// output is off, suspended (the game paused for the movie) or running; a pause cuts it
// short with a fade, playing on continues where the picture is, and it ends with the movie.
TEST_F(PlayerTest, TheSoundTrackIsHeardInStepWhateverTheGamesOutputDoes) {
    namespace audio = zvp::audio;
    const std::string withSound = TempPath("track.mp4");
    ASSERT_TRUE(zvt::WritePlayableMovie(withSound, 1.0, true));
    enum class Game { Off, Suspended, Running };
    for (Game game : {Game::Off, Game::Suspended, Game::Running}) {
        SCOPED_TRACE(int(game));
        zvtest::StartFixedStepHost();
        if (game != Game::Off) { ASSERT_TRUE(audio::InitializeLibrary(audio::LibraryConfig(), nullptr, 0)); }
        if (game == Game::Suspended) audio::SuspendOutput();
        RecordingSink sink;
        audio::AttachOutputSink(&sink);
        sink.from = audio::GetSpeakerFrameCount();
        auto player = Player::Create(withSound);
        const std::vector<int16_t> track = player->CurrentItem()->Sound(audio::kSpeakerSamplingRate);
        ASSERT_GT(track.size(), 2u * 44100 * 9 / 10);

        Run(0.25);
        const uint64_t start = StreamFrameNow();
        player->Play();
        Run(0.5);
        const uint64_t cut = StreamFrameNow();
        const double cutTime = player->CurrentTime();
        player->Pause();
        Run(0.25);
        audio::FlushOutput();
        const uint64_t again = StreamFrameNow();
        player->Play();
        Run(1.0);
        audio::FlushOutput();

        EXPECT_EQ(sink.Peak(0, start), 0) << "nothing before the movie plays";
        EXPECT_TRUE(sink.Holds(start, track, 0, cut - start)) << "the track from the movie's start";
        EXPECT_GT(sink.Peak(start, cut), 2000);
        EXPECT_GT(sink.Peak(cut, cut + 64), 0) << "the pause fades the sound out";
        EXPECT_EQ(sink.Peak(cut + 256, again), 0) << "and it stays silent while paused";
        // Playing on continues where the picture is (within a frame of rounding).
        const auto resumed = static_cast<size_t>(std::llround(cutTime * audio::kSpeakerSamplingRate));
        bool inStep = false;
        for (size_t k = resumed - 1; k <= resumed + 1; ++k) inStep = inStep || sink.Holds(again, track, k, 4410);
        EXPECT_TRUE(inStep);
        const uint64_t end = again + (44100 - resumed);
        EXPECT_EQ(sink.Peak(end + 1, StreamFrameNow()), 0) << "nothing past the movie's end";
        EXPECT_TRUE(player->ReachedEnd());
        EXPECT_EQ(audio::GetSystemTrackCount(), 0u);
        EXPECT_EQ(audio::IsOutputSuspended(), game == Game::Suspended) << "the game's output is left as it was";

        audio::DetachOutputSink(&sink);
        if (game != Game::Off) audio::FinalizeLibrary();
        zvtest::EndFixedStepHost();
    }
    std::remove(withSound.c_str());
}

} // namespace

// The picture a movie shows at a time, read back through the layer as the host draws it.
TEST_F(PlayerTest, TheLayerShowsThePictureOfThePlayersTimeOnceOnAView) {
    auto player = Player::Create(path);
    ASSERT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::ReadyToPlay) << player->CurrentItem()->Error();
    auto layer = PlayerLayer::Create(player);
    EXPECT_TRUE(PlayerLayer::OnScreen().empty());
    auto view = std::make_shared<zvp::View>(zvp::Rect(0, 0, 64, 36));
    layer->AddToView(view);
    ASSERT_EQ(PlayerLayer::OnScreen().size(), 1u);

    // Red, green and blue of the picture's centre, loosely (the codec's colours are near).
    auto centre = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::shared_ptr<const zvp::MoviePicture> picture = layer->CurrentPicture();
        EXPECT_NE(picture, nullptr);
        if (picture == nullptr) return std::string("none");
        EXPECT_EQ(picture->Width(), 64);
        EXPECT_EQ(picture->Height(), 36);
        const uint32_t c = picture->At(32, 18);
        const int r = c >> 24, b = (c >> 8) & 255;
        return r > 180 && b < 80 ? std::string("red") : b > 180 && r < 80 ? std::string("blue") : std::string("?");
    };
    EXPECT_EQ(centre("before playing"), "red");
    player->Play();
    Run(0.5);
    EXPECT_EQ(centre("half a second in"), "red");
    Run(1.0);
    EXPECT_EQ(centre("after a second and a half"), "blue");
    Run(1.0);
    EXPECT_TRUE(player->ReachedEnd());
    EXPECT_EQ(centre("at the end the last picture stays"), "blue");
    // What decoded the movie is gone; the last picture stays while the layer shows it.
    EXPECT_EQ(player->CurrentItem()->PictureAt(0.2), layer->CurrentPicture());

    layer->RemoveFromSuperlayer();
    EXPECT_TRUE(PlayerLayer::OnScreen().empty());
    EXPECT_EQ(layer->CurrentPicture(), nullptr) << "the ended movie's last picture goes with its layer";
    layer->AddToView(view);
    layer.reset(); // a layer that goes away leaves the screen
    EXPECT_TRUE(PlayerLayer::OnScreen().empty());
}

TEST_F(PlayerTest, AMovieWithoutAPictureToDecodeFails) {
    const std::string headerOnly = TempPath("header-only.mp4");
    ASSERT_TRUE(zvt::WriteMovieFile(headerOnly, {600, 1200, 0, false}));
    auto player = Player::Create(headerOnly);
    EXPECT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::Failed);
    EXPECT_EQ(player->CurrentItem()->Error(), "no video stream that can be decoded");
    EXPECT_EQ(player->CurrentItem()->PictureAt(0), nullptr);
    EXPECT_TRUE(player->CurrentItem()->Sound(44100).empty());
    std::remove(headerOnly.c_str());
}

TEST_F(PlayerTest, TheSoundTrackDecodesToStereoAtTheAskedRate) {
    const std::string withSound = TempPath("sound.mp4");
    ASSERT_TRUE(zvt::WritePlayableMovie(withSound, 1.0, true));
    auto sounding = Player::Create(withSound);
    ASSERT_EQ(sounding->CurrentItem()->GetStatus(), PlayerItem::Status::ReadyToPlay);
    const std::vector<int16_t>& pcm = sounding->CurrentItem()->Sound(44100);
    // One second of two channels, give or take the codec's priming and padding.
    EXPECT_NEAR(static_cast<double>(pcm.size()), 2 * 44100.0, 2 * 4096.0);
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 2000); // the tone is an eighth of full scale, spread over two channels
    // The silent movie has none.
    EXPECT_TRUE(Player::Create(path)->CurrentItem()->Sound(44100).empty());
    std::remove(withSound.c_str());
}

// What a movie holds once it has ended and its layer has gone (the splash's order, the layer
// leaving inside the end notification, and a layer that left while it played): no picture,
// no sound for the speaker, none of the speaker's tracks, although nothing listened to it.
TEST_F(PlayerTest, NothingOfAMovieStaysOnceItEndedAndItsLayerLeft) {
    const std::string withSound = TempPath("held.mp4");
    ASSERT_TRUE(zvt::WritePlayableMovie(withSound, 1.0, true));
    struct Case {
        const char* name;
        double layerLeavesAt; // seconds into the movie; < 0: inside the end notification
    };
    for (const Case& c :
         {Case{"the layer leaves as the movie ends", -1}, Case{"the layer leaves while it plays", 0.5}}) {
        SCOPED_TRACE(c.name);
        zvtest::StartFixedStepHost();
        zvp::audio::FlushOutput(); // the speaker's stream starts again with the clock; nothing listens
        {
            auto player = Player::Create(withSound);
            auto layer = PlayerLayer::Create(player);
            layer->AddToView(std::make_shared<zvp::View>(zvp::Rect(0, 0, 64, 36)));
            const auto observer = NotificationCenter::Default().AddObserver(
                zvp::kPlayerItemDidPlayToEndTimeNotification, player->CurrentItem().get(), zvp::DeliveryQueue::Posting,
                [&](const zvp::Notification&) {
                    if (c.layerLeavesAt < 0) layer->RemoveFromSuperlayer();
                });
            player->Play();
            for (int frame = 0; frame < 150; ++frame) {
                if (c.layerLeavesAt >= 0 && frame == int(c.layerLeavesAt * 60)) layer->RemoveFromSuperlayer();
                if (layer->SuperlayerView()) layer->CurrentPicture(); // as the host draws it
                HostClock::BeginFrame();
                MainQueue::Drain();
                if (frame == 30) {
                    EXPECT_GT(zvp::MoviePicturesAlive(), 0);
                    EXPECT_GT(player->HeldSoundFrames(), 0);
                }
            }
            ASSERT_TRUE(player->ReachedEnd());
            EXPECT_EQ(layer->SuperlayerView(), nullptr);
            // The player, its item and its layer stay (the splash keeps them for the process).
            EXPECT_EQ(zvp::MoviePicturesAlive(), 0);
            EXPECT_EQ(player->HeldSoundFrames(), 0);
            EXPECT_EQ(zvp::audio::GetSystemTrackCount(), 0u);
            NotificationCenter::Default().RemoveObserver(observer);
        }
        zvtest::EndFixedStepHost();
    }
    std::remove(withSound.c_str());
}

// With nothing listening to the speaker (no step ever advances its stream), the sound a playing
// movie hands out goes as the clock passes it: what the player holds, and the tracks the
// speaker knows, stay as they are after the first second however long it plays.
TEST_F(PlayerTest, SoundNobodyHearsGoesAsTheClockPassesIt) {
    const std::string movie = TempPath("unheard.mp4");
    ASSERT_TRUE(zvt::WriteUnevenMovie(movie, 1.0, 60));
    zvp::audio::FlushOutput(); // the speaker's stream starts again with the clock; nothing listens
    auto player = Player::Create(movie);
    player->Play();
    int64_t most = 0;
    size_t tracks = 0;
    for (int second = 1; second <= 8; ++second) {
        Run(1.0);
        most = std::max(most, player->HeldSoundFrames());
        tracks = std::max(tracks, zvp::audio::GetSystemTrackCount());
    }
    EXPECT_GT(player->HeldSoundFrames(), 0);
    EXPECT_LE(most, int64_t(2 * zvp::audio::kSpeakerSamplingRate));
    EXPECT_LE(tracks, 120u) << "two seconds of pieces, a frame's each";
    std::remove(movie.c_str());
}

// A header that claims far more than the streams hold (damaged, or hostile) does not hold the
// player on the last picture: the item ends where its streams end, sound or none.
TEST_F(PlayerTest, AnItemEndsWhereItsStreamsEndWhateverItsHeaderClaims) {
    struct Case {
        const char* name;
        uint32_t timescale, duration;
        bool sound;
    };
    const Case cases[] = {{"an hour, with sound", 1000, 3600 * 1000, true},
                          {"an hour, silent", 1000, 3600 * 1000, false},
                          {"49.7 days", 1000, 0xFFFFFFFEu, true}};
    const std::string movie = TempPath("lying.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zvt::WritePlayableMovie(movie, 1.0, c.sound));
        ASSERT_TRUE(zvt::SetMovieHeaderDuration(movie, c.timescale, c.duration));
        auto player = Player::Create(movie);
        ASSERT_EQ(player->CurrentItem()->GetStatus(), PlayerItem::Status::ReadyToPlay);
        EXPECT_DOUBLE_EQ(player->CurrentItem()->Duration(), double(c.duration) / c.timescale);
        ends = 0;
        ObserveEnd(player);
        player->Play();
        Run(0.9);
        EXPECT_EQ(ends, 0);
        Run(0.3);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(player->ReachedEnd());
        EXPECT_NEAR(player->CurrentTime(), 1.0, 0.1);
        Run(1.0);
        EXPECT_EQ(ends, 1);
        NotificationCenter::Default().RemoveAllObservers();
    }
    std::remove(movie.c_str());
}
