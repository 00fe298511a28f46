// The kit's sounds as the game takes them: every effect of the catalogue (the menus, the horns
// and the world's) is a row of the effect table the sound system reads, and the title music,
// the engine and the horn are loud enough to hear and sound nothing alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/SoundEffects.h"
#include "platform/audio/AudioCodec.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitCatalogue.h"

namespace {

namespace cat = zvkit::catalogue;

TEST(KitSoundsTest, EveryEffectOfTheCatalogueIsInTheTableTheSoundSystemReads) {
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    zvp::Paths::SetBundleResourceDir(SharedKit());
    ResetResourcePathCache();
    ASSERT_EQ(tlsndCreateSystem(), 0);
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);
    std::vector<uint32_t> ids(std::begin(cat::kMenuEffectIds), std::end(cat::kMenuEffectIds));
    ids.insert(ids.end(), std::begin(cat::kHornEffectIds), std::end(cat::kHornEffectIds));
    for (const cat::EffectEntry& e : cat::kEffects) ids.push_back(e.id);
    for (uint32_t id : ids) {
        const SEEntry* entry = g_sePlayer.Find(int(id));
        ASSERT_NE(entry, nullptr) << id;
        // Channels 7 to 9 start silent: none of these may be there.
        EXPECT_LT(g_sePlayer.GetChannel(int(id)), 7) << id;
    }
    TermSE();
    tlsndDestroySystem();
    zvp::HostClock::Reset();
}

// The first `seconds` of a kit sound as the middleware decodes it (mono: left).
std::vector<double> Decode(const std::string& file, double seconds, int* rate) {
    const std::string bytes = zvtest::ReadFile(SharedKit() + "/data/" + file);
    zvp::AudioStreamDecoder decoder;
    if (!decoder.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return {};
    *rate = decoder.Info().samplingRate;
    const int channels = decoder.Info().numChannels;
    const size_t frames = size_t(seconds * *rate);
    std::vector<int16_t> pcm(frames * size_t(channels));
    const size_t got = decoder.Read(pcm.data(), frames, true);
    std::vector<double> out(got);
    for (size_t i = 0; i < got; ++i) out[i] = pcm[i * size_t(channels)];
    return out;
}

double Rms(const std::vector<double>& s) {
    double sum = 0;
    for (double v : s) sum += v * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Loudness at every quarter tone from 40 Hz to 5 kHz (Goertzel), as a unit vector.
std::vector<double> Spectrum(const std::vector<double>& s, int rate) {
    std::vector<double> bins;
    double norm = 0;
    for (double hz = 40; hz < 5000; hz *= std::pow(2.0, 1.0 / 24)) {
        const double w = 2 * M_PI * hz / rate;
        double s1 = 0, s2 = 0;
        for (double v : s) {
            const double s0 = v + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
        bins.push_back(std::sqrt(std::max(power, 0.0)));
        norm += power;
    }
    for (double& b : bins) b /= std::sqrt(norm);
    return bins;
}

TEST(KitSoundsTest, TheTitleMusicTheEngineAndTheHornAreHeardAndToldApart) {
    struct Sound {
        const char* what;
        std::string file;
        std::vector<double> spectrum;
    };
    std::vector<Sound> sounds = {
        {"the title music", std::string(cat::kMusicFolder) + cat::kMusic[0].file, {}},
        {"the engine", std::string(cat::kEffectSampleFolder) + "boat05_01.adx", {}},
        {"the taxi's horn", std::string(cat::kEffectSampleFolder) + "se_taxi_horn_a.adx", {}},
        {"a car's horn", std::string(cat::kEffectSampleFolder) + "se_car_horn_0.adx", {}},
        {"the menus' cursor", std::string(cat::kEffectSampleFolder) + "se_cursor.adx", {}},
    };
    for (Sound& s : sounds) {
        int rate = 0;
        const std::vector<double> pcm = Decode(s.file, 0.4, &rate);
        ASSERT_GT(pcm.size(), size_t(rate / 5)) << s.what;
        EXPECT_GT(Rms(pcm), 3000.0) << s.what << " is too quiet to hear";
        s.spectrum = Spectrum(pcm, rate);
    }
    // The music, the engine and a horn share little of their sound (cosine of their
    // spectra), and nor do the menus.
    auto likeness = [&](size_t a, size_t b) {
        double dot = 0;
        for (size_t i = 0; i < sounds[a].spectrum.size(); ++i) dot += sounds[a].spectrum[i] * sounds[b].spectrum[i];
        return dot;
    };
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < sounds.size(); ++b)
            EXPECT_LT(likeness(a, b), 0.5) << sounds[a].what << " sounds like " << sounds[b].what;
}

// The world's effects: a loop only ever ends by a stop row on its own sample and channel,
// and the one-shots of each kind (a hit's noise, a bell, a glide, a blip) are short, heard
// and unlike each other.
TEST(KitSoundsTest, TheWorldsEffectsLoopInPairsAndTheirKindsAreToldApart) {
    std::vector<zvkit::EffectRow> rows;
    std::string error;
    ASSERT_TRUE(
        zvkit::ParseEffectTable(zvtest::ReadFile(SharedKit() + "/data/" + cat::kEffectTablePath), &rows, &error))
        << error;
    for (const zvkit::EffectRow& r : rows) {
        if (r.kind != 'L' && r.kind != 'O') continue;
        bool paired = false;
        for (const zvkit::EffectRow& o : rows)
            paired =
                paired || (o.kind == (r.kind == 'L' ? 'O' : 'L') && o.sample == r.sample && o.channel == r.channel);
        EXPECT_TRUE(paired) << r.id << " (" << r.kind << ") has no partner on " << r.sample;
    }
    struct Sound {
        const char* what;
        const char* sample;
        std::vector<double> spectrum;
    };
    std::vector<Sound> sounds = {
        {"the taxi's hard hit", "se_hit_0.adx", {}},
        {"a tram's bell", "se_bell_a.adx", {}},
        {"the dash", "se_dash.adx", {}},
        {"the clock's tick", "se_tick.adx", {}},
    };
    for (Sound& s : sounds) {
        int rate = 0;
        const std::vector<double> pcm = Decode(std::string(cat::kEffectSampleFolder) + s.sample, 2.0, &rate);
        ASSERT_GT(rate, 0) << s.what;
        EXPECT_LE(pcm.size(), size_t(rate * 6 / 10)) << s.what << " is not short";
        EXPECT_GT(Rms(pcm), 2000.0) << s.what << " is too quiet to hear";
        s.spectrum = Spectrum(pcm, rate);
    }
    for (size_t a = 0; a < sounds.size(); ++a)
        for (size_t b = a + 1; b < sounds.size(); ++b) {
            double dot = 0;
            for (size_t i = 0; i < sounds[a].spectrum.size(); ++i) dot += sounds[a].spectrum[i] * sounds[b].spectrum[i];
            EXPECT_LT(dot, 0.5) << sounds[a].what << " sounds like " << sounds[b].what;
        }
}

} // namespace
