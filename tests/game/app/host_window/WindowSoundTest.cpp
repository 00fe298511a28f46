// What a player hears in a window, checked where it lands: the program runs in this process
// with --window on a virtual X server, its sound device being SDL's disk driver, which
// writes every sample the device took to a file. The run takes the road from the title
// into a race on the fixed-step clock (the same taps as scripts/play-arcade.txt), presses
// the horn, leaves the application inactive for a while and comes back, and also writes
// its sound with --wav. The device's samples are then compared with the middleware's own
// decode of the kit's sounds, with the host clock and with the WAV file. The music of the
// road is followed by the same decode: the title track in the front end (after the first
// start's save question, on a later start and back from a race), stopped by the course load,
// driver select's track and the race's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "platform/audio/AudioCodec.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/time/HostClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/Sanitizers.h"

namespace {

constexpr int kFrameSamples = 735; // 44100 / 60
constexpr int kFrames = 1990;
// In the race (it starts about frame 1640): the horn, then the application inactive.
constexpr int kHornKey = 1730;
constexpr int kResign = 1850;
constexpr int kActive = 1890;

struct Start {
    int frame;
    uint64_t speaker;
    std::string bytes; // the source set (empty for a file)
    std::string path;
};
std::vector<Start> gStarts;

void OnStart(const void* data, int32_t size, const char* path, void*) {
    Start s;
    s.frame = int(zvp::HostClock::FrameIndex());
    s.speaker = zvp::audio::GetSpeakerFrameCount();
    if (data && size > 0) s.bytes.assign(static_cast<const char*>(data), size_t(size));
    if (path) s.path = path;
    gStarts.push_back(s);
}

std::string KitFile(const std::string& name) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    return zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/" + name);
}

// The middleware's decode of a sound, at the output rate as its mixer resamples it (linear
// steps between the source's samples), mono (left).
std::vector<float> Reference(const std::string& bytes, size_t frames) {
    zvp::AudioStreamDecoder decoder;
    if (!decoder.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return {};
    const zvp::AudioHeaderInfo& info = decoder.Info();
    std::vector<int16_t> pcm(size_t(info.numChannels) * (frames + 2));
    const size_t got = decoder.Read(pcm.data(), frames + 2, true);
    std::vector<float> src(got);
    for (size_t i = 0; i < got; ++i) src[i] = pcm[i * size_t(info.numChannels)];
    std::vector<float> out;
    const double step = double(info.samplingRate) / zvp::audio::kSpeakerSamplingRate;
    double pos = 0;
    while (out.size() < frames) {
        const size_t i = size_t(pos);
        if (i + 1 >= src.size()) break;
        const double f = pos - double(i);
        out.push_back(float(src[i] + (src[i + 1] - src[i]) * f));
        pos += step;
    }
    return out;
}

// Normalised correlation of `length` frames of the reference from `refAt` with the stream's
// left channel from frame `at`.
double Correlation(const std::vector<int16_t>& stream, size_t at, const std::vector<float>& ref, size_t refAt = 0,
                   size_t length = 0) {
    if (length == 0) length = ref.size();
    if (refAt + length > ref.size()) return 0;
    double sx = 0, sy = 0, sxy = 0;
    for (size_t i = 0; i < length; ++i) {
        const size_t k = 2 * (at + i);
        if (k >= stream.size()) return 0;
        const double x = stream[k];
        const double y = ref[refAt + i];
        sx += x * x;
        sy += y * y;
        sxy += x * y;
    }
    return sx > 0 && sy > 0 ? sxy / std::sqrt(sx * sy) : 0;
}

int Peak(const std::vector<int16_t>& stream, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = 2 * from; i < 2 * to && i < stream.size(); ++i) peak = std::max(peak, std::abs(int(stream[i])));
    return peak;
}

// The largest step between two neighbouring samples of either channel.
int Jump(const std::vector<int16_t>& stream, size_t from, size_t to) {
    int jump = 0;
    for (size_t i = 2 * from + 2; i < 2 * to && i < stream.size(); ++i)
        jump = std::max(jump, std::abs(int(stream[i]) - int(stream[i - 2])));
    return jump;
}

std::vector<int16_t> Samples(const std::string& bytes, size_t offset) {
    std::vector<int16_t> out;
    for (size_t i = offset; i + 1 < bytes.size(); i += 2)
        out.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    return out;
}

struct WindowRun {
    int status = -1;
    std::string log;
    double end = 0;
    int64_t worstDrift = 0;
    std::vector<int16_t> stream; // the WAV file's samples
    std::vector<int16_t> heard;  // the device's, from the first buffer the game's stream filled
    size_t deviceLead = 0;       // frames of silence the device played before it
    std::vector<Start> starts;
    std::vector<std::pair<int, int>> modes; // game_mode and game_sub_state after each tick
};

// The device buffer SDL was asked for.
constexpr size_t kDeviceBufferFrames = 1024;

// SDL opens a device paused and its thread plays silence while it is paused: when that
// thread runs before the open returns (a busy machine), the device's file begins with whole
// buffers of silence the game never made. Their frames: the least such lead after which the
// device's samples are the stream's (0 when there is none).
size_t DeviceLead(const std::vector<int16_t>& stream, const std::vector<int16_t>& heard) {
    for (size_t lead = 0; 2 * lead + stream.size() <= heard.size(); lead += kDeviceBufferFrames) {
        if (Peak(heard, 0, lead) != 0) break;
        if (std::equal(stream.begin(), stream.end(), heard.begin() + std::ptrdiff_t(2 * lead))) return lead;
    }
    return 0;
}

// One window run of the program on the kit with the device's samples written to a file
// (headless with window false: the WAV file only, `heard` left empty).
WindowRun RunInWindow(const std::string& dir, const std::string& documents, const std::string& script, int frames,
                      bool window = true) {
    WindowRun run;
    const std::string device = dir + "/device.raw";
    const std::string wav = dir + "/run.wav";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    // The disk driver otherwise waits a buffer's real time between buffers; the fixed-step
    // clock's device takes the stream as it comes (a short wait lets the device close).
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    zvtest::WriteFile(dir + "/road.txt", script);

    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    options.documentsDir = documents;
    options.fixedStep = true;
    options.frames = uint64_t(frames);
    options.script = dir + "/road.txt";
    options.window = window;
    options.wav = wav;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t) {
        const int64_t clock = int64_t(std::floor(zvp::HostClock::Now() * zvp::audio::kSpeakerSamplingRate + 1e-6));
        const int64_t drift = std::llabs(int64_t(zvp::audio::GetSpeakerFrameCount()) - clock);
        run.worstDrift = std::max(run.worstDrift, drift);
        run.modes.emplace_back(game_mode, game_sub_state);
    };
    gStarts.clear();
    zvp::audio::SetStartObserver(&OnStart, nullptr);
    zvp::HostClock::Reset();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = zv::host::RunHost(
        options,
        [](const zv::host::HostOptions&) {
            return std::unique_ptr<zvp::ApplicationDelegate>(std::make_unique<ZipvaneAppDelegate>());
        },
        hooks);
    run.end = zvp::HostClock::Now();
    run.log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    zvp::audio::SetStartObserver(nullptr, nullptr);
    run.starts = gStarts;
    const std::string wavBytes = zvtest::ReadFile(wav);
    if (wavBytes.size() > 44 && wavBytes.compare(0, 4, "RIFF") == 0) run.stream = Samples(wavBytes, 44);
    if (window) {
        run.heard = Samples(zvtest::ReadFile(device), 0);
        run.deviceLead = DeviceLead(run.stream, run.heard);
        run.heard.erase(run.heard.begin(), run.heard.begin() + std::ptrdiff_t(2 * run.deviceLead));
    }
    return run;
}

// The sound of a start sounds from the frame the game asked for it, within that frame's
// samples: the device's stream, heard `listen` frames after the request for `length`
// frames, is the sound's own decode placed at one start within a few frames of the request
// (a looping sound still silent at its start is heard later, in its phase), and that start
// lies within the request's frame. `least`: how clearly it must stand out of the other
// sounds playing.
// Returns the sample the sound's decode begins at in the stream (-1 when it is not there).
long ExpectOnsetInItsFrame(const char* what, const std::vector<int16_t>& heard, const Start& s, long listen,
                           size_t length, double least) {
    const std::string bytes = s.bytes.empty() ? zvtest::ReadFile(s.path) : s.bytes;
    const long asked = long(s.frame) * kFrameSamples;
    const long from = asked - 2 * kFrameSamples;
    const long to = asked + 3 * kFrameSamples;
    const long at = asked + listen;
    const std::vector<float> ref = Reference(bytes, size_t(at - from) + length);
    EXPECT_EQ(ref.size(), size_t(at - from) + length) << what;
    if (ref.size() != size_t(at - from) + length) return -1;
    long best = -1;
    double bestValue = least;
    for (long o = from; o <= to; ++o) {
        const double c = Correlation(heard, size_t(at), ref, size_t(at - o), length);
        if (c > bestValue) {
            bestValue = c;
            best = o;
        }
    }
    EXPECT_GE(best, 0) << what << " asked for at frame " << s.frame << " is not in the device's stream";
    if (best >= 0) { EXPECT_LE(std::labs(best - asked), kFrameSamples) << what; }
    return best;
}

// How clearly a sound that began at stream sample `onset` is what the stream holds for
// `frames` frames from frame `at`: the correlation with its decode at that phase (0 for a
// silent stream).
double HeardAt(const std::vector<int16_t>& heard, const Start& s, long onset, int at, int frames) {
    const std::string bytes = s.bytes.empty() ? zvtest::ReadFile(s.path) : s.bytes;
    const long from = long(at) * kFrameSamples - onset;
    if (onset < 0 || from < 0) return 0;
    const size_t length = size_t(frames) * kFrameSamples;
    return Correlation(heard, size_t(at) * kFrameSamples, Reference(bytes, size_t(from) + length), size_t(from),
                       length);
}

// The first tick after `from` on which the game stood in this mode (and sub-state, unless -1).
int FirstTickIn(const WindowRun& run, int mode, int subState = -1, int from = 0) {
    for (size_t t = size_t(std::max(from, 0)); t < run.modes.size(); ++t)
        if (run.modes[t].first == mode && (subState < 0 || run.modes[t].second == subState)) return int(t);
    return -1;
}

// The first start of one of these files at or after a frame.
const Start* FileStartAfter(const std::vector<Start>& starts, const std::vector<std::string>& names, int frame) {
    for (const Start& s : starts) {
        if (s.frame < frame) continue;
        for (const std::string& name : names)
            if (s.path.size() >= name.size() && s.path.compare(s.path.size() - name.size(), name.size(), name) == 0)
                return &s;
    }
    return nullptr;
}

// A road of its own runs in a child process of this test program (a start of the game in a
// fresh process, as a player's next start is), with its Documents folder in this variable.
constexpr const char* kChildDocuments = "ZV_SOUND_ROAD_DOCUMENTS";

void ExpectChildRoadPasses(const std::string& test, const std::string& documents, const std::string& log) {
    std::string self = "/proc/self/exe", filter = "--gtest_filter=" + test,
                disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {self.data(), filter.data(), disabled.data(), nullptr};
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.push_back(*e);
    vars.push_back(std::string(kChildDocuments) + "=" + documents);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_EQ(spawned, 0) << test;
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    const std::string out = zvtest::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << test << ":\n" << out;
    // A child that ran no test (a filter that matched nothing) proves nothing.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << test << ":\n" << out;
}

const std::vector<std::string> kTitleTrack = {"zipvane_theme.adx"};
const std::vector<std::string> kRaceTracks = {"song07.adx", "song05.adx", "song06.adx", "song04.adx"};
constexpr double kHeard = 0.9;
constexpr double kGone = 0.3;

// The WAV file is the device's stream: the same samples from the first on, the device
// only adding its closing fade (from the stream's last sample to silence) and the silence of its last buffers (no frame dropped, no
// gap of an underrun), and both as long as the run on the host clock; frame by frame, the
// stream stood where the clock did. Before it, the device played at most a few buffers of
// the silence of its opening.
void ExpectTheDeviceHeardTheRunInStep(const WindowRun& run, int frames) {
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("no sound device"), std::string::npos) << run.log;
    const size_t n = run.stream.size() / 2;
    EXPECT_EQ(int64_t(n), int64_t(std::floor(run.end * zvp::audio::kSpeakerSamplingRate + 1e-6)));
    EXPECT_GE(n, size_t(frames - 1) * kFrameSamples);
    ASSERT_GE(run.heard.size(), run.stream.size());
    EXPECT_TRUE(std::equal(run.stream.begin(), run.stream.end(), run.heard.begin()))
        << "the device heard another stream";
    EXPECT_LE(run.heard.size() - run.stream.size(), size_t(2 * 4 * kDeviceBufferFrames));
    EXPECT_LE(run.deviceLead, size_t(zvp::audio::kSpeakerSamplingRate)) << "the device was long silent at its start";
    // The device's close ends the sound with a fade of 512 frames, never a click: no step
    // there steeper than the sound's own just before.
    EXPECT_EQ(Peak(run.heard, n + 512, run.heard.size() / 2), 0);
    EXPECT_LE(Jump(run.heard, n - 1, run.heard.size() / 2), std::max(64, Jump(run.heard, n - 4096, n)))
        << "the close clicks";
    EXPECT_EQ(run.worstDrift, 0);
}

// The music of a road from the front end into a race, as the game orders it: the title
// track starts in the front end between `titleAfter` and `titleBefore` and is heard in its
// menus until the course load begins, which stops it; driver select starts its own track,
// whose fade and stop leave the race's start silent of it; the race clock's start plays the
// race track of the rotation. Returns the race track's start and where it lies in the stream.
struct RaceMusic {
    const Start* track = nullptr;
    long onset = -1;
};
RaceMusic ExpectTheRoadsMusic(const char* road, const WindowRun& run, const std::vector<int16_t>& heard, int titleAfter,
                              int titleBefore) {
    SCOPED_TRACE(road);
    RaceMusic race;
    const Start* title = FileStartAfter(run.starts, kTitleTrack, titleAfter);
    EXPECT_NE(title, nullptr) << "the title track never started in the front end";
    if (title == nullptr) return race;
    EXPECT_LT(title->frame, titleBefore) << "the title track started late";
    EXPECT_EQ(run.modes[size_t(title->frame)].first, GAME_MODE_FRONT_END);
    const long onset = ExpectOnsetInItsFrame("the title track", heard, *title, 5 * kFrameSamples, 8000, kHeard);
    const int loading = FirstTickIn(run, GAME_MODE_LOADING, -1, title->frame);
    EXPECT_GT(loading, title->frame) << "no course load followed";
    if (loading < 0) return race;
    // Heard in the menus between the taps, still playing when the load begins, gone once
    // the load's first step has stopped it.
    EXPECT_GT(HeardAt(heard, *title, onset, loading - 45, 12), kHeard);
    EXPECT_LT(HeardAt(heard, *title, onset, loading + 4, 60), kGone) << "the load did not stop the title track";
    const Start* restart = FileStartAfter(run.starts, kTitleTrack, title->frame + 1);
    EXPECT_TRUE(restart == nullptr || restart->frame > loading) << "the title track started again in the menus";

    const int select = FirstTickIn(run, GAME_MODE_IN_GAME, 5, loading);
    const Start* selectTrack = FileStartAfter(run.starts, {"song02.adx"}, loading);
    EXPECT_NE(selectTrack, nullptr) << "driver select's music never started";
    const int running = FirstTickIn(run, GAME_MODE_IN_GAME, 1, select);
    EXPECT_GT(running, select) << "the race never ran";
    if (selectTrack == nullptr || running < 0) return race;
    EXPECT_LE(std::abs(selectTrack->frame - select), 1) << "driver select's music is not its first frame's";
    const long selectOnset =
        ExpectOnsetInItsFrame("driver select's music", heard, *selectTrack, 23 * kFrameSamples, 14000, kHeard);
    EXPECT_LT(HeardAt(heard, *selectTrack, selectOnset, running, 60), kGone) << "driver select's music in the race";

    race.track = FileStartAfter(run.starts, kRaceTracks, running);
    EXPECT_NE(race.track, nullptr) << "the race's music never started";
    if (race.track == nullptr) return race;
    EXPECT_EQ(run.modes[size_t(race.track->frame)], std::make_pair(int(GAME_MODE_IN_GAME), 1));
    race.onset = ExpectOnsetInItsFrame("the race's music", heard, *race.track, 5 * kFrameSamples, 8000, 0.5);
    return race;
}

TEST(WindowSoundTest, TheDeviceHearsTheGameInStepWithTheHostClock) {
    // The desktop's sound stack also leaks on its own under the sanitizers; the mixer's own
    // tests run in that build.
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    zvtest::TempDir dir;
    const std::string documents = dir.Path() + "/docs";
    const char* source = std::getenv("ZV_SOURCE_DIR");
    const std::string road = zvtest::ReadFile(std::string(source ? source : ".") + "/scripts/play-arcade.txt");
    ASSERT_FALSE(road.empty());

    // The first start: into a race, where the horn is pressed and the application left
    // inactive for a while.
    std::ostringstream more;
    more << kHornKey << " key y down\n" << kHornKey + 4 << " key y up\n";
    more << kResign << " app resign\n" << kActive << " app active\n";
    const WindowRun race = RunInWindow(dir.Path(), documents, road + more.str(), kFrames);
    ExpectTheDeviceHeardTheRunInStep(race, kFrames);
    const std::vector<int16_t>& heard = race.heard;

    const std::string engine = KitFile("sounddata/adx/boat05_01.adx");
    const std::string voices = KitFile("voice01.afs");
    std::vector<std::string> horns;
    for (const char* h :
         {"se_taxi_horn_a", "se_taxi_horn_b", "se_car_horn_0", "se_car_horn_1", "se_car_horn_2", "se_car_horn_3"})
        horns.push_back(KitFile(std::string("sounddata/adx/") + h + ".adx"));
    ASSERT_FALSE(engine.empty());
    ASSERT_FALSE(voices.empty());
    const Start* engineStart = nullptr;
    const Start* horn = nullptr;
    const Start* voice = nullptr;
    for (const Start& s : race.starts) {
        if (!engineStart && s.bytes == engine) engineStart = &s;
        if (!horn && std::find(horns.begin(), horns.end(), s.bytes) != horns.end()) horn = &s;
        if (!voice && engineStart && s.bytes.size() > 64 && voices.find(s.bytes) != std::string::npos) voice = &s;
    }
    ASSERT_NE(engineStart, nullptr) << "the race's engine never started";
    ASSERT_NE(horn, nullptr) << "no horn sounded in the race";
    ASSERT_NE(voice, nullptr) << "no voice in the race";
    // The engine starts silent at the race's set-up and is heard once the taxi's engine runs.
    ExpectOnsetInItsFrame("the engine", heard, *engineStart, 100 * kFrameSamples, 4096, 0.9);
    ExpectOnsetInItsFrame("the horn", heard, *horn, 4 * kFrameSamples, 4096, 0.5);
    ExpectOnsetInItsFrame("a voice", heard, *voice, 4 * kFrameSamples, 2048, 0.5);

    // Inactive, the application is silent once the last sound has faded (a few ms); active
    // again, it sounds again.
    EXPECT_GT(Peak(heard, size_t(kResign - 30) * kFrameSamples, size_t(kResign) * kFrameSamples), 0);
    EXPECT_EQ(Peak(heard, size_t(kResign + 2) * kFrameSamples, size_t(kActive) * kFrameSamples), 0);
    EXPECT_GT(Peak(heard, size_t(kActive) * kFrameSamples, size_t(kActive + 30) * kFrameSamples), 0);
    // Neither the stop nor the start clicks: no step there is steeper than the sounds' own.
    const int own = std::max(Jump(heard, size_t(kResign - 30) * kFrameSamples, size_t(kResign - 2) * kFrameSamples),
                             Jump(heard, size_t(kActive + 2) * kFrameSamples, size_t(kActive + 30) * kFrameSamples));
    EXPECT_LE(Jump(heard, size_t(kResign - 2) * kFrameSamples, size_t(kResign + 2) * kFrameSamples), own);
    EXPECT_LE(Jump(heard, size_t(kActive - 2) * kFrameSamples, size_t(kActive + 2) * kFrameSamples), own);

    // The music: on this first start the save question holds the title track off until it is
    // answered (Yes, frame 669 of the road), and the menus play it until PLAY GAME's course
    // load; then driver select's track and the race's.
    ExpectTheRoadsMusic("first start", race, heard, 672, 756);

    // A later start, on the save the first one wrote, in a process of its own as a player's
    // next start is (the game's globals start afresh).
    ExpectChildRoadPasses("WindowSoundTest.DISABLED_LaterStartRoad", documents, dir.Path() + "/later.log");
}

// A later start, on the save a first start wrote: the title track once the load has read it;
// into the race again, then MAIN MENU from the pause menu: the race's music stops and the
// title track plays in the front end again. Run as a child of the test above.
TEST(WindowSoundTest, DISABLED_LaterStartRoad) {
    const char* documents = std::getenv(kChildDocuments);
    ASSERT_NE(documents, nullptr);
    zvtest::TempDir dir;
    const char* source = std::getenv("ZV_SOURCE_DIR");
    const std::string road = zvtest::ReadFile(std::string(source ? source : ".") + "/scripts/play-arcade.txt");
    ASSERT_FALSE(road.empty());
    ASSERT_FALSE(zvtest::ReadFile(std::string(documents) + "/zipvane_sys").empty()) << "no save to start from";
    std::ostringstream later;
    std::istringstream lines(road);
    // No save question on this start: the road's Yes is left out.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("669 ", 0) != 0 && line.rfind("672 ", 0) != 0) later << line << "\n";
    constexpr int kPause = 1740, kMainMenu = 1780, kYes = 1820;
    later << kPause << " touch down 0 43 37\n" << kPause + 3 << " touch up 0 43 37\n";
    later << kMainMenu << " touch down 0 667 415\n" << kMainMenu + 3 << " touch up 0 667 415\n";
    later << kYes << " touch down 0 537 437\n" << kYes + 3 << " touch up 0 537 437\n";
    const WindowRun run = RunInWindow(dir.Path(), documents, later.str(), kFrames, false);
    ASSERT_EQ(run.status, 0) << run.log;
    const RaceMusic music = ExpectTheRoadsMusic("later start", run, run.stream, 644, 756);
    ASSERT_NE(music.track, nullptr);
    const int back = FirstTickIn(run, GAME_MODE_FRONT_END, -1, music.track->frame);
    ASSERT_GT(back, kYes) << "the quit never reached the front end";
    EXPECT_GT(HeardAt(run.stream, *music.track, music.onset, back - 40, 20), 0.5) << "the race's music before the quit";
    EXPECT_LT(HeardAt(run.stream, *music.track, music.onset, back + 2, 60), kGone) << "the race's music after the quit";
    const Start* title = FileStartAfter(run.starts, kTitleTrack, music.track->frame);
    ASSERT_NE(title, nullptr) << "no title track back from the race";
    // The overlay leaves for the front end; the front end's entry step starts the track on
    // the frame after.
    EXPECT_LE(std::abs(title->frame - back), 2);
    const long onset = ExpectOnsetInItsFrame("the title track back from the race", run.stream, *title,
                                             5 * kFrameSamples, 8000, kHeard);
    EXPECT_GT(HeardAt(run.stream, *title, onset, kFrames - 40, 30), kHeard) << "the title track in the menus";
}

// A No to the first start's save question: the skip notice closes back to the front end's
// entry, which starts the title track, and no save file is written.
TEST(WindowSoundTest, TheTitleTrackPlaysAfterANoToSaving) {
    ZV_RELEASE_ONLY("a whole-game run takes minutes under the sanitizers");
    zvtest::TempDir dir;
    ExpectChildRoadPasses("WindowSoundTest.DISABLED_NoToSavingRoad", dir.Path() + "/docs", dir.Path() + "/no.log");
}

TEST(WindowSoundTest, DISABLED_NoToSavingRoad) {
    const char* documents = std::getenv(kChildDocuments);
    ASSERT_NE(documents, nullptr);
    zvtest::TempDir dir;
    // The title's start, then No (the right-hand button of the question).
    const std::string road =
        "641 touch down 0 667 375\n644 touch up 0 667 375\n"
        "669 touch down 0 797 437\n672 touch up 0 797 437\n";
    const WindowRun run = RunInWindow(dir.Path(), documents, road, 890, false);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(zvtest::ReadFile(std::string(documents) + "/zipvane_sys").empty()) << "a No wrote the save file";
    const Start* title = FileStartAfter(run.starts, kTitleTrack, 672);
    ASSERT_NE(title, nullptr) << "the front end stayed silent after the No";
    EXPECT_EQ(run.modes[size_t(title->frame)].first, GAME_MODE_FRONT_END);
    const long onset = ExpectOnsetInItsFrame("the title track", run.stream, *title, 5 * kFrameSamples, 8000, kHeard);
    EXPECT_GT(HeardAt(run.stream, *title, onset, 850, 30), kHeard) << "the title track is not heard in the menus";
}

} // namespace
