// Voice scripts against the real sound system on the fixed-step clock: a channel's position
// comes from its own stream at the voice's own rate, and a voice that outlives its entry's
// length is cut there.
#include <gtest/gtest.h>

#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/world/WorldSound.h"
#include "tests/game/emulation/sound/SoundFixture.h"

namespace {

class WorldVoiceTest : public zvtest::SoundTest {
protected:
    void SetUp() override {
        zvtest::SoundTest::SetUp();
        for (auto& handle : g_VoiceHandles) handle = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
        g_MusicHandle = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
        init_save_data();
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        initVoiceChannels();
    }
    void TearDown() override {
        game_mode = 0;
        zvtest::SoundTest::TearDown();
    }
    // One logic step's sound work and the end-of-frame voice step.
    static void Step() {
        Frame();
        updateVoiceChannels();
    }
};

TEST_F(WorldVoiceTest, ChannelPositionIsItsStreamsAtTheVoicesRate) {
    // One second of voice at 22,050 Hz.
    PutVoices({{5, zvtest::ToneWav(22050, 22050)}});
    static const VoiceScriptEntry script[] = {{5, 0, 600}, {0, 0, 0}};
    requestVoice(script, 1, 100, 0);
    updateVoiceChannels();
    for (int frame = 0; frame < 30; ++frame) Step();
    EXPECT_EQ(1, is_voice_stream_playing(1));
    // The stream starts at the first step's sound update, so it has played 29 steps; counted
    // in samples of 44,100 per second it would show half that.
    EXPECT_NEAR(29, get_voice_stream_frames(1), 2);
    EXPECT_EQ(0, get_voice_stream_frames(2)) << "a channel that plays nothing is at 0";
}

TEST_F(WorldVoiceTest, AVoiceIsCutAtItsEntrysLengthAndTheScriptMovesOn) {
    PutVoices({{5, zvtest::ToneWav(22050, 22050)}, {6, zvtest::ToneWav(2205, 22050)}});
    static const VoiceScriptEntry script[] = {{5, 0, 12}, {6, 0, 600}, {0, 0, 0}};
    requestVoice(script, 0, 127, 0);
    updateVoiceChannels();
    int frames = 0;
    while (g_VoiceChannels[0].script == &script[0] && frames < 120) {
        Step();
        ++frames;
    }
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 16) << "cut after about 12 frames instead of the voice's 60";
    // The second entry plays to its end (a tenth of a second) and ends the script.
    while (g_VoiceChannels[0].script && frames < 240) {
        Step();
        ++frames;
    }
    EXPECT_EQ(nullptr, g_VoiceChannels[0].script);
    EXPECT_LT(frames, 40);
    EXPECT_EQ(0u, g_tlsndStreamHandler->PlayingCount());
}

// Channels share the stream layer, whose stop ends every voice: a line that reaches its
// length while another channel's line sounds plays on rather than cut the other short.
TEST_F(WorldVoiceTest, ALineAtItsLengthLeavesOtherChannelsSounding) {
    PutVoices({{5, zvtest::ToneWav(22050, 22050)}, {7, zvtest::ToneWav(22050, 22050)}});
    static const VoiceScriptEntry shortLine[] = {{5, 0, 6}, {0, 0, 0}};
    static const VoiceScriptEntry longLine[] = {{7, 0, 600}, {0, 0, 0}};
    requestVoice(shortLine, 1, 100, 0);
    requestVoice(longLine, 2, 100, 0);
    updateVoiceChannels();
    for (int frame = 0; frame < 20; ++frame) Step();
    EXPECT_EQ(2u, g_tlsndStreamHandler->PlayingCount()) << "the long line still sounds";
    EXPECT_GE(get_voice_stream_frames(2), 15);
}

// Each line starts at its own channel's volume, not at the volume the line before it set.
TEST_F(WorldVoiceTest, ALineStartsAtItsChannelsVolume) {
    PutVoices({{5, zvtest::ToneWav(2205, 22050)}, {6, zvtest::ToneWav(2205, 22050)}});
    static const VoiceScriptEntry first[] = {{5, 0, 600}, {0, 0, 0}};
    static const VoiceScriptEntry second[] = {{6, 0, 600}, {0, 0, 0}};
    struct Case {
        const VoiceScriptEntry* script;
        int volume;
    } cases[] = {{first, 127}, {second, 20}};
    for (const Case& c : cases) {
        requestVoice(c.script, 0, c.volume, 0);
        set_voice_stream_volume(0, c.volume);
        const float want = tlsndVolumeToGain(g_tlsndVoiceVolume, 1.0f);
        set_voice_stream_volume(0, 75);
        updateVoiceChannels();
        Step();
        ASSERT_EQ(1u, g_tlsndStreamHandler->PlayingCount()) << c.volume;
        const CAudio* audio = g_tlsndStreamHandler->Playing().front()->GetAudio();
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(audio->GetSource(), nullptr);
        EXPECT_FLOAT_EQ(audio->GetSource()->volume, want) << c.volume;
        while (g_VoiceChannels[0].script != nullptr) Step();
    }
}

TEST_F(WorldVoiceTest, StoppingTheMusicSilencesEveryVoice) {
    PutVoices({{5, zvtest::ToneWav(22050, 22050)}, {7, zvtest::ToneWav(22050, 22050)}});
    play_voice_stream(0, 5);
    play_voice_stream(3, 7);
    Frame();
    ASSERT_EQ(2u, g_tlsndStreamHandler->PlayingCount());
    stop_bgm();
    EXPECT_EQ(0u, g_tlsndStreamHandler->PlayingCount());
    EXPECT_EQ(0, is_voice_stream_playing(0));
}

} // namespace
