// Sound effects and vehicle loops: the effect table's parsing, channels and kinds, the
// envelopes, and the loops' volume and pitch following the control value.
#include <gtest/gtest.h>

#include <cmath>

#include "game/emulation/sound/SoundEffects.h"
#include "tests/game/emulation/sound/SoundFixture.h"

using Quelm::MEDIA::AUDIO_STATE_PLAYING;
using Quelm::MEDIA::AUDIO_STATE_PREPARING;
using Quelm::MEDIA::AUDIO_STATE_STOPPED;
using zvtest::SoundTest;
using zvtest::ToneWav;

namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

bool Sounding(CAudio* audio) {
    const int32_t s = audio->GetState();
    return s == AUDIO_STATE_PREPARING || s == AUDIO_STATE_PLAYING;
}

class EffectsTest : public SoundTest {
protected:
    void TearDown() override {
        TermSE();
        SoundTest::TearDown();
        // the channel volumes are process-wide: back to their start values
        for (int c = 0; c < kSEChannelCount; ++c) g_sePlayer.SetChannelVolume(c, c < 7 ? 127 : 0);
        g_icsController.Control(0, TLSND_ICS_BIND_GROUP, 0);
    }
    void PutSamples(const std::vector<std::string>& names, int frames = 8000) {
        for (const std::string& n : names) PutData("sounddata/adx/" + n, ToneWav(frames));
    }
    CAudio* AudioOf(int id) {
        SEEntry* e = g_sePlayer.Find(id);
        return e && e->GetSample() ? e->GetSample()->GetAudio() : nullptr;
    }
};

TEST_F(EffectsTest, TableParsingIdsChannelsKindsAndSharedSamples) {
    std::string table =
        "0x1F,2,hit.adx,1,2,3,4,P\n"
        "\n"
        "0x2a,3,horn.adx,0,0,0,0,L\n"
        "0x2B,3,horn.adx,0,0,0,0,O\n" // shares the horn sample
        "12,7,quiet.adx,0,0,0,0,P\n"
        "13,12,hit.adx,0,0,0,0,P\n" // channel out of range: skipped
        "14,,hit.adx,0,0,0,0,P\n"   // no channel: reads as channel 0
        "15,1,,0,0,0,0,P\n"         // no sample: registered, plays nothing
        "16,1,hit.adx,0,0,0,0,X\n"  // unknown kind: registered, plays nothing
        "0x40,1,hit.adx,0,0,0,0,P," +
        std::string(300, 'z') +
        "\n"                       // split after 254 characters: the rest, "zzz...", registers effect 0 with no sample
        ",6,quiet.adx,0,0,0,0,L\n" // no id: reads as effect 0, replacing the rest above
        "31,4,hit.adx,9,8,7,6,L\n" // the same effect as 0x1F: replaces it
        "20,1,hit.adx,0,0,0,0,P\xFF"
        "21,1,hit.adx,0,0,0,0,O\n"; // 0xFF inside a line ends it
    // Exactly 254 characters, then the next line with no line feed between: the split
    // makes the rest a line of its own.
    std::string full = "0x41,5,hit.adx,0,0,0,0,P,";
    full += std::string(size_t(kSEMaxLineLength) - full.size(), 'y');
    table += full + "77,2,horn.adx,0,0,0,0,L\n";
    table +=
        "\xFF"
        "50,1,late.adx,0,0,0,0,P\n"; // after the end mark: no entry, sample still made
    PutData("sounddata/sedata_adx.dat", Text(table));
    PutSamples({"hit.adx", "horn.adx", "quiet.adx", "late.adx"});
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);

    // samples by first appearance, each file once
    const std::vector<CSample*>& samples = GetSESamples();
    ASSERT_EQ(samples.size(), 4u);
    const char* expected[] = {"SoundData/adx/hit.adx", "SoundData/adx/horn.adx", "SoundData/adx/quiet.adx",
                              "SoundData/adx/late.adx"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(samples[i]->GetPath(), expected[i]);
        EXPECT_TRUE(samples[i]->IsLoaded()) << i;
    }

    struct Case {
        int id;
        int channel;
        int sample;
        SEKind kind;
    } cases[] = {
        {31, 4, 0, SE_KIND_LOOP},   {0x2A, 3, 1, SE_KIND_LOOP}, {0x2B, 3, 1, SE_KIND_STOP}, {12, 7, 2, SE_KIND_PLAY},
        {16, 1, 0, SE_KIND_OTHER},  {0x40, 1, 0, SE_KIND_PLAY}, {20, 1, 0, SE_KIND_PLAY},   {21, 1, 0, SE_KIND_STOP},
        {0x41, 5, 0, SE_KIND_PLAY}, {77, 2, 1, SE_KIND_LOOP},   {14, 0, 0, SE_KIND_PLAY},   {0, 6, 2, SE_KIND_LOOP},
    };
    for (const Case& c : cases) {
        SEEntry* e = g_sePlayer.Find(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(g_sePlayer.GetChannel(c.id), c.channel) << c.id;
        EXPECT_EQ(e->GetSample(), samples[size_t(c.sample)]) << c.id;
        EXPECT_EQ(e->GetKind(), c.kind) << c.id;
    }
    EXPECT_EQ(g_sePlayer.Find(0x1F), g_sePlayer.Find(31));
    EXPECT_EQ(g_sePlayer.Find(31)->GetParam(0), 9);
    EXPECT_EQ(g_sePlayer.Find(31)->GetParam(3), 6);
    ASSERT_NE(g_sePlayer.Find(15), nullptr);
    EXPECT_EQ(g_sePlayer.Find(15)->GetSample(), nullptr);
    EXPECT_EQ(tlsndPlaySE(15), 1); // nothing to play, nothing breaks
    for (int skipped : {13, 50, 7}) EXPECT_EQ(g_sePlayer.Find(skipped), nullptr) << skipped;
    EXPECT_EQ(g_sePlayer.Count(), 13u);

    // the line without an id plays as effect 0 on its channel
    tlsndPlaySE(0);
    EXPECT_TRUE(Sounding(samples[2]->GetAudio()));
}

TEST_F(EffectsTest, MissingTableIsAnErrorAndMissingSamplesPlayNothing) {
    EXPECT_EQ(InitSE(g_tlsndAudioSystem), -1);
    EXPECT_EQ(g_sePlayer.Count(), 0u);
    EXPECT_EQ(tlsndPlaySE(1), 1);

    PutData("sounddata/sedata_adx.dat", Text("1,0,absent.adx,0,0,0,0,P\n"));
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);
    ASSERT_NE(g_sePlayer.Find(1), nullptr);
    EXPECT_FALSE(g_sePlayer.Find(1)->GetSample()->IsLoaded());
    EXPECT_EQ(AudioOf(1), nullptr);
    EXPECT_EQ(tlsndPlaySE(1), 1); // nothing happens
    EXPECT_EQ(g_tlsndAudioSystem->GetFreeVoiceCount(), 15);
}

TEST_F(EffectsTest, KindsChannelVolumesAndChannelStops) {
    PutData("sounddata/sedata_adx.dat", Text("1,0,a.adx,0,0,0,0,P\n"
                                             "2,0,a.adx,0,0,0,0,O\n"
                                             "3,6,b.adx,0,0,0,0,L\n"
                                             "4,7,c.adx,0,0,0,0,P\n"
                                             "5,9,d.adx,0,0,0,0,L\n"));
    PutSamples({"a.adx", "b.adx", "c.adx", "d.adx"});
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);

    EXPECT_EQ(tlsndPlaySE(1), 1);
    EXPECT_TRUE(Sounding(AudioOf(1)));
    EXPECT_FLOAT_EQ(AudioOf(1)->GetVoice()->GetVolume(), 1.0f); // 127 % clamps to full
    EXPECT_EQ(AudioOf(1)->GetVoice()->GetPlayFlags(), 0);
    tlsndPlaySE(2);
    EXPECT_EQ(AudioOf(1)->GetState(), AUDIO_STATE_STOPPED);
    tlsndPlaySE(3);
    EXPECT_EQ(AudioOf(3)->GetVoice()->GetPlayFlags(), Quelm::MEDIA::AUDIO_PLAY_LOOP);

    // channel 7 starts silent
    tlsndPlaySE(4);
    EXPECT_TRUE(Sounding(AudioOf(4)));
    EXPECT_FLOAT_EQ(AudioOf(4)->GetVoice()->GetVolume(), 0.0f);
    EXPECT_EQ(tlsndSystemControl(7, TLSND_CMD_CHANNEL_VOLUME, 80), 0);
    EXPECT_FLOAT_EQ(AudioOf(4)->GetVoice()->GetVolume(), 0.8f);

    // channel 8 means all ten for volumes ...
    tlsndSystemControl(8, TLSND_CMD_CHANNEL_VOLUME, 50);
    for (int c = 0; c < kSEChannelCount; ++c) EXPECT_EQ(g_sePlayer.GetChannelVolume(c), 50) << c;
    EXPECT_FLOAT_EQ(AudioOf(3)->GetVoice()->GetVolume(), 0.5f);
    // ... and channels 0-6 for stops
    tlsndPlaySE(5);
    tlsndPlaySE(1);
    tlsndSystemControl(8, TLSND_CMD_STOP_CHANNEL, 0);
    EXPECT_FALSE(Sounding(AudioOf(1)));
    EXPECT_FALSE(Sounding(AudioOf(3)));
    EXPECT_TRUE(Sounding(AudioOf(4)));
    EXPECT_TRUE(Sounding(AudioOf(5)));
    tlsndSystemControl(9, TLSND_CMD_STOP_CHANNEL_2, 0);
    EXPECT_FALSE(Sounding(AudioOf(5)));
    EXPECT_EQ(tlsndSystemControl(3, 0x1234, 0), 0);      // unknown command
    tlsndSystemControl(11, TLSND_CMD_CHANNEL_VOLUME, 5); // outside the channels: ignored
    tlsndSystemControl(-1, TLSND_CMD_STOP_CHANNEL, 0);

    // nothing plays while sound is paused
    tlsndPauseMusic();
    tlsndPlaySE(1);
    EXPECT_FALSE(Sounding(AudioOf(1)));
    tlsndResumeMusic();
    EXPECT_EQ(tlsndStreamInit(1, 2, 3), 1);
}

TEST(CEnvelopeTest, PointsStayOrderedAndEvaluateInterpolates) {
    CEnvelope e(0.0f, 1.0f);
    e.AddPoint(0.8f, 0.5f);
    e.AddPoint(0.9f, 0.5f); // same x: after the first one
    e.AddPoint(0.2f, 0.25f);
    const std::vector<CEnvelope::Point>& p = e.Points();
    ASSERT_EQ(p.size(), 5u);
    const float xs[] = {0.0f, 0.25f, 0.5f, 0.5f, 1.0f};
    const float ys[] = {0.0f, 0.2f, 0.8f, 0.9f, 1.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(p[i].x, xs[i]);
        EXPECT_FLOAT_EQ(p[i].y, ys[i]);
    }
    struct Case {
        float x, y;
    } cases[] = {{0.0f, 0.0f},   {0.125f, 0.1f}, {0.25f, 0.2f}, {0.375f, 0.5f}, {0.5f, 0.8f},
                 {0.75f, 0.95f}, {1.0f, 1.0f},   {2.0f, 1.2f},  {-1.0f, 0.6f}}; // outside: the last pair, extrapolated
    for (const Case& c : cases) EXPECT_NEAR(e.Evaluate(c.x), c.y, 1e-5f) << c.x;
    e.Reset(0.3f, 0.3f);
    EXPECT_EQ(e.Points().size(), 2u);
    EXPECT_FLOAT_EQ(e.Evaluate(0.7f), 0.3f);
    CEnvelope step(0.0f, 1.0f);
    step.AddPoint(0.0f, 1.0f);
    EXPECT_FALSE(std::isnan(step.Evaluate(2.0f)));
}

TEST(IcsTables, EveryLoopReadBackFromTheTable) {
    // The loops as the sound designers wrote them: sample, group, pitch ends, volume points.
    struct Row {
        const char* sample;
        int group;
        float pitch0, pitch1;
        std::vector<CEnvelope::Point> volume;
    };
    const float u = 1.0f / 127.0f;
    const Row rows[] = {
        {"SoundData/adx/boat05_01.adx", 1024, 0.5f, 0.6f, {{0, 103 * u}, {102 * u, 30 * u}, {103 * u, 0}, {1, 0}}},
        {"SoundData/adx/boat03_02_01.adx",
         1024,
         0.5f,
         0.6f,
         {{0, 0.001f}, {15 * u, 0.001f}, {16 * u, 32 * u}, {32 * u, 104 * u}, {82 * u, 117 * u}, {1, 82 * u}}},
        {"SoundData/adx/boat03_02_01.adx",
         1024,
         0.5f,
         0.6f,
         {{0, 0.001f}, {69 * u, 0.001f}, {70 * u, 25 * u}, {89 * u, 99 * u}, {98 * u, 122 * u}, {1, 1}}},
        {"SoundData/adx/bicycle01.adx", 768, 0.45f, 0.5f, {{0, 30 * u}, {1, 1}}},
        {"SoundData/adx/bicycle02.adx", 769, 0.52f, 0.57f, {{0, 40 * u}, {1, 1}}},
        {"SoundData/adx/bra_loop21.adx",
         256,
         0.48f,
         0.53f,
         {{0, 70 * u}, {58 * u, 60 * u}, {58.1f * u, 0.001f}, {1, 0.0001f}}},
        {"SoundData/adx/bra_loop20.adx",
         256,
         0.48f,
         0.53f,
         {{0, 0.0001f}, {58 * u, 0.001f}, {58.1f * u, 50 * u}, {70 * u, 60 * u}, {1, 70 * u}}},
        {"SoundData/adx/slide_loop01.adx", 257, 0.48f, 0.52f, {{0, 30 * u}, {1, 1}}},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == kIcsLoopCount);
    for (int i = 0; i < kIcsLoopCount; ++i) {
        const IcsLoopSpec& spec = kIcsLoops[i];
        const Row& row = rows[i];
        EXPECT_STREQ(spec.sample, row.sample) << i;
        EXPECT_EQ(spec.group, row.group) << i;
        EXPECT_FLOAT_EQ(spec.pitch0, row.pitch0) << i;
        EXPECT_FLOAT_EQ(spec.pitch1, row.pitch1) << i;
        ASSERT_EQ(size_t(spec.volumePoints), row.volume.size()) << i;
        for (size_t k = 0; k < row.volume.size(); ++k) {
            EXPECT_NEAR(spec.volume[k].x, row.volume[k].x, 1e-6f) << i << "/" << k;
            EXPECT_NEAR(spec.volume[k].y, row.volume[k].y, 1e-6f) << i << "/" << k;
        }
    }
    const int order[kIcsGroupCount] = {1024, 256, 257, 768, 769};
    for (int g = 0; g < kIcsGroupCount; ++g) EXPECT_EQ(kIcsGroupOrder[g], order[g]) << g;
}

TEST(IcsTables, EightLoopsInFiveGroups) {
    int perGroup[kIcsGroupCount] = {};
    for (const IcsLoopSpec& spec : kIcsLoops) {
        ASSERT_GE(spec.volumePoints, 2);
        EXPECT_FLOAT_EQ(spec.volume[0].x, 0.0f);
        EXPECT_FLOAT_EQ(spec.volume[spec.volumePoints - 1].x, 1.0f);
        for (int g = 0; g < kIcsGroupCount; ++g) perGroup[g] += kIcsGroupOrder[g] == spec.group;
    }
    const int expected[kIcsGroupCount] = {3, 2, 1, 1, 1}; // 1024, 256, 257, 768, 769
    for (int g = 0; g < kIcsGroupCount; ++g) EXPECT_EQ(perGroup[g], expected[g]) << kIcsGroupOrder[g];
    EXPECT_STREQ(kIcsLoops[2].sample, kIcsLoops[1].sample);
    EXPECT_FLOAT_EQ(kIcsLoops[5].volume[2].x, 58.1f / 127.0f);
    EXPECT_FLOAT_EQ(kIcsLoops[1].volume[3].y, 104.0f / 127.0f);
}

TEST_F(EffectsTest, VehicleLoopsFollowTheControlValue) {
    PutData("sounddata/sedata_adx.dat", Text("1,0,a.adx,0,0,0,0,P\n"));
    PutSamples({"a.adx", "boat05_01.adx", "boat03_02_01.adx", "bicycle01.adx", "bicycle02.adx", "bra_loop21.adx",
                "bra_loop20.adx", "slide_loop01.adx"});
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);
    EXPECT_NE(g_icsLoops[1].GetSample(), g_icsLoops[2].GetSample()); // one file, two sample objects
    // the curves are built point by point from the table
    for (int i = 0; i < kIcsLoopCount; ++i) {
        const IcsLoopSpec& spec = kIcsLoops[i];
        EXPECT_EQ(g_icsLoops[i].GetSample()->GetPath(), spec.sample) << i;
        const auto& volume = g_icsLoops[i].VolumeCurve().Points();
        ASSERT_EQ(volume.size(), size_t(spec.volumePoints)) << i;
        for (size_t k = 0; k < volume.size(); ++k) {
            EXPECT_FLOAT_EQ(volume[k].x, spec.volume[k].x) << i << "/" << k;
            EXPECT_FLOAT_EQ(volume[k].y, spec.volume[k].y) << i << "/" << k;
        }
        const auto& pitch = g_icsLoops[i].PitchCurve().Points();
        ASSERT_EQ(pitch.size(), 2u) << i;
        EXPECT_FLOAT_EQ(pitch[0].y, spec.pitch0) << i;
        EXPECT_FLOAT_EQ(pitch[1].y, spec.pitch1) << i;
    }
    ASSERT_EQ(g_icsController.FindGroup(1024)->Samples().size(), 3u);
    EXPECT_EQ(g_icsController.FindGroup(1024)->Samples().front(), &g_icsLoops[0]);

    CAudio* first = g_icsLoops[5].GetSample()->GetAudio();
    CAudio* second = g_icsLoops[6].GetSample()->GetAudio();
    // unbound slot: nothing
    EXPECT_EQ(tlsndIcsControl(2, TLSND_ICS_CONTROL, 58), 1);
    EXPECT_FALSE(Sounding(first));
    tlsndIcsControl(2, TLSND_ICS_BIND_GROUP, 256);
    tlsndIcsControl(2, TLSND_ICS_BIND_GROUP, 0); // 0 changes nothing
    EXPECT_EQ(g_icsController.GetSlot(2), 256);
    tlsndIcsControl(9, TLSND_ICS_BIND_GROUP, 256); // outside the slots: ignored

    tlsndIcsControl(2, TLSND_ICS_CONTROL, 58);
    ASSERT_TRUE(Sounding(first));
    ASSERT_TRUE(Sounding(second));
    EXPECT_EQ(first->GetVoice()->GetPlayFlags(), Quelm::MEDIA::AUDIO_PLAY_LOOP);
    EXPECT_NEAR(first->GetVoice()->GetVolume(), 60.0f / 127.0f, 1e-5f);
    EXPECT_NEAR(second->GetVoice()->GetVolume(), 0.001f, 1e-5f);
    tlsndIcsControl(2, TLSND_ICS_CONTROL, 59);
    EXPECT_NEAR(first->GetVoice()->GetVolume(), 0.001f, 1e-4f);
    EXPECT_NEAR(second->GetVoice()->GetVolume(), 50.0f / 127.0f, 0.01f);
    // pitch: the curve runs 0.48 .. 0.53 over the control range
    const float x = 59.0f / 127.0f;
    const float curve = 0.48f + x * 0.05f;
    EXPECT_NEAR(first->GetSource()->pitch, std::pow(1.065f, (curve - 0.5f) * 120.0f), 1e-4f);
    // set again to the same value, moved and moved back: the pitch follows each value
    for (int value : {59, 127, 1, 59, 59}) {
        tlsndIcsControl(2, TLSND_ICS_CONTROL, value);
        const float point = 0.48f + float(value) / 127.0f * 0.05f;
        EXPECT_NEAR(first->GetSource()->pitch, std::pow(1.065f, (point - 0.5f) * 120.0f), 1e-4f) << value;
    }

    // group volume: 0 silences without stopping, 127 restores the base volume
    tlsndIcsControl(2, TLSND_ICS_GROUP_VOLUME, 0);
    EXPECT_TRUE(Sounding(second));
    EXPECT_FLOAT_EQ(second->GetVoice()->GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(g_icsLoops[6].GetGroupVolume(), 0.0f);
    tlsndIcsControl(2, TLSND_ICS_GROUP_VOLUME, 127);
    EXPECT_FLOAT_EQ(g_icsLoops[6].GetGroupVolume(), 1.0f);
    EXPECT_NEAR(second->GetVoice()->GetVolume(), 50.0f / 127.0f, 0.01f);

    // control 0 stops every loop of the group; the next value starts them again
    tlsndIcsControl(2, TLSND_ICS_CONTROL, 0);
    EXPECT_FALSE(Sounding(first));
    EXPECT_FALSE(Sounding(second));
    tlsndIcsControl(2, TLSND_ICS_CONTROL, 100);
    EXPECT_TRUE(Sounding(first));
    EXPECT_TRUE(Sounding(second));
    tlsndIcsControl(2, 12345, 1); // unknown control: nothing

    // the bicycle: pitch 0.5 at full control is the recorded rate
    tlsndIcsControl(3, TLSND_ICS_BIND_GROUP, 768);
    tlsndIcsControl(3, TLSND_ICS_CONTROL, 127);
    EXPECT_NEAR(g_icsLoops[3].GetSample()->GetAudio()->GetSource()->pitch, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g_icsLoops[3].GetSample()->GetAudio()->GetVoice()->GetVolume(), 1.0f);
    tlsndIcsControl(3, TLSND_ICS_BIND_GROUP, 4096); // a group that does not exist
    EXPECT_EQ(tlsndIcsControl(3, TLSND_ICS_CONTROL, 10), 1);
    Frame(2);
}

} // namespace
