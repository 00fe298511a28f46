// What a player hears in a window, checked where it lands: the program runs in this process
// with --window on a virtual X server, its sound device being SDL's disk driver, which
// writes every sample the device took to a file. The run takes the road from the title
// into a race on the fixed-step clock (the same taps as scripts/play-arcade.txt), presses
// the horn, leaves the application inactive for a while and comes back, and also writes
// its sound with --wav. The device's samples are then compared with the middleware's own
// decode of the kit's sounds, with the host clock and with the WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "platform/audio/AudioCodec.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/time/HostClock.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kFrameSamples = 735; // 44100 / 60
constexpr int kFrames = 1900;
// In the race (it starts about frame 1550): the horn, then the application inactive.
constexpr int kHornKey = 1640;
constexpr int kResign = 1760;
constexpr int kActive = 1800;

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
    std::vector<int16_t> heard;  // the device's
    std::vector<Start> starts;
};

// One window run of the program on the kit with the device's samples written to a file.
WindowRun RunInWindow(const std::string& dir, const std::string& documents, const std::string& script, int frames) {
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
    options.window = true;
    options.wav = wav;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t) {
        const int64_t clock = int64_t(std::floor(zvp::HostClock::Now() * zvp::audio::kSpeakerSamplingRate + 1e-6));
        const int64_t drift = std::llabs(int64_t(zvp::audio::GetSpeakerFrameCount()) - clock);
        run.worstDrift = std::max(run.worstDrift, drift);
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
    run.heard = Samples(zvtest::ReadFile(device), 0);
    return run;
}

// The first start whose file has this name.
const Start* FileStart(const std::vector<Start>& starts, const std::string& name) {
    for (const Start& s : starts)
        if (s.path.size() >= name.size() && s.path.compare(s.path.size() - name.size(), name.size(), name) == 0)
            return &s;
    return nullptr;
}

// The sound of a start sounds from the frame the game asked for it, within that frame's
// samples: the device's stream, heard `listen` frames after the request for `length`
// frames, is the sound's own decode placed at one start within a few frames of the request
// (a looping sound still silent at its start is heard later, in its phase), and that start
// lies within the request's frame. `least`: how clearly it must stand out of the other
// sounds playing.
void ExpectOnsetInItsFrame(const char* what, const std::vector<int16_t>& heard, const Start& s, long listen,
                           size_t length, double least) {
    const std::string bytes = s.bytes.empty() ? zvtest::ReadFile(s.path) : s.bytes;
    const long asked = long(s.frame) * kFrameSamples;
    const long from = asked - 2 * kFrameSamples;
    const long to = asked + 3 * kFrameSamples;
    const long at = asked + listen;
    const std::vector<float> ref = Reference(bytes, size_t(at - from) + length);
    ASSERT_EQ(ref.size(), size_t(at - from) + length) << what;
    long best = -1;
    double bestValue = least;
    for (long o = from; o <= to; ++o) {
        const double c = Correlation(heard, size_t(at), ref, size_t(at - o), length);
        if (c > bestValue) {
            bestValue = c;
            best = o;
        }
    }
    ASSERT_GE(best, 0) << what << " asked for at frame " << s.frame << " is not in the device's stream";
    EXPECT_LE(std::labs(best - asked), kFrameSamples) << what;
}

// The WAV file is the device's stream: the same samples from the first on, the device
// only adding its closing fade and the silence of its last buffers (no frame dropped, no
// gap of an underrun), and both as long as the run on the host clock; frame by frame, the
// stream stood where the clock did.
void ExpectTheDeviceHeardTheRunInStep(const WindowRun& run, int frames) {
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("no sound device"), std::string::npos) << run.log;
    const size_t n = run.stream.size() / 2;
    EXPECT_EQ(int64_t(n), int64_t(std::floor(run.end * zvp::audio::kSpeakerSamplingRate + 1e-6)));
    EXPECT_GE(n, size_t(frames - 1) * kFrameSamples);
    ASSERT_GE(run.heard.size(), run.stream.size());
    EXPECT_TRUE(std::equal(run.stream.begin(), run.stream.end(), run.heard.begin()))
        << "the device heard another stream";
    EXPECT_LE(run.heard.size() - run.stream.size(), size_t(2 * 4 * 1024));
    EXPECT_EQ(Peak(run.heard, n + 64, run.heard.size() / 2), 0);
    EXPECT_EQ(run.worstDrift, 0);
}

TEST(WindowSoundTest, TheDeviceHearsTheGameInStepWithTheHostClock) {
#if defined(__SANITIZE_ADDRESS__)
    // A whole game into a race takes minutes under the sanitizers (and the desktop's sound
    // stack leaks on its own there); the mixer's own tests run in that build.
    GTEST_SKIP() << "a run into the race takes minutes under the sanitizers; the release build runs it";
#endif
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

    // The music the run plays (driver select's track) is the kit's track as the middleware
    // decodes it: a third of a second of it between driver select's voices.
    const Start* music = FileStart(race.starts, "song02.adx");
    ASSERT_NE(music, nullptr) << "driver select's music never started";
    ExpectOnsetInItsFrame("driver select's music", heard, *music, 23 * kFrameSamples, 14000, 0.9);
}

} // namespace
