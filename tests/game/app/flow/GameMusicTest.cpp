// Music requests against the real sound system on the fixed-step clock: the looping title
// track query, the time left, and the race music handing over to the next track.
#include <gtest/gtest.h>

#include "game/menus/MenuEngine.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "tests/game/emulation/sound/SoundFixture.h"

namespace {

// Runs the music code against sound data made by the test. SetUp creates the music player that
// play_bgm and the race music need, and sets the race music's counters back, as they are globals.
class GameMusicTest : public zvtest::SoundTest {
protected:
    void SetUp() override {
        zvtest::SoundTest::SetUp();
        g_MusicHandle = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
        tlsndSetMusicVolumeScale(0, 1.0f);
        game_mode = GAME_MODE_IN_GAME;
        RacePausedFlag = 0;
        race_bgm_index = 0;
        race_bgm_state = 0;
        bgm_ramp_counter = 0;
        bgm_ramp_paused = 0;
    }
    void TearDown() override {
        game_mode = 0;
        zvtest::SoundTest::TearDown();
    }
    // 8,000 Hz tones: frames / 8 ms.
    void PutTrack(const char* file, int frames) {
        // The length sets the timing: 4000 frames last 500 ms and 80000 last 10 s.
        PutData(std::string("sounddata/music_adx/") + file, zvtest::ToneWav(frames));
    }
};

TEST_F(GameMusicTest, LoopingTitleTrackAndTimeLeft) {
    PutTrack("zipvane_theme.adx", 8000);
    PutTrack("song03.adx", 4000);
    EXPECT_FALSE(is_loop_bgm_playing(0)) << "no music";
    EXPECT_EQ(kNoMusicTimeLeft, get_stream_time_left(0));

    play_bgm(0);
    // Six frames are 100 ms, so about 900 of the track's 1000 ms remain; the tolerance is a little
    // over one frame.
    Frame(6);
    EXPECT_TRUE(is_loop_bgm_playing(0));
    EXPECT_FALSE(is_loop_bgm_playing(1));
    EXPECT_NEAR(1000 - 100, get_stream_time_left(0), 20);

    play_bgm(3);
    Frame();
    EXPECT_FALSE(is_loop_bgm_playing(0)) << "another track";
    stop_bgm();
    EXPECT_FALSE(is_loop_bgm_playing(0)) << "stopped";
}

TEST_F(GameMusicTest, RaceMusicFadesOutAndTheNextTrackOfTheRotationStarts) {
    PutTrack("song07.adx", 4000); // half a second
    PutTrack("song05.adx", 80000);
    start_race_bgm();
    ASSERT_NE(nullptr, g_tlsndMusic);
    EXPECT_NE(std::string::npos, g_tlsndMusic->GetName().find("song07"));
    int frames = 0;
    // The fade starts with 120 ms left, that is after 380 ms or about 23 frames. The limit of 60
    // keeps the loop from hanging.
    while (race_bgm_state == 1 && frames < 60) {
        Frame();
        update_race_bgm();
        ++frames;
    }
    EXPECT_EQ(2, race_bgm_state);
    EXPECT_NEAR(23, frames, 2) << "120 ms left of 500";
    // State 2 must hold for 61 updates; the one after them starts the next track, moves the index
    // on and returns to state 1.
    for (int frame = 0; frame < 61; ++frame) {
        Frame();
        update_race_bgm();
        ASSERT_EQ(2, race_bgm_state) << frame;
    }
    Frame();
    update_race_bgm();
    EXPECT_EQ(1, race_bgm_state);
    EXPECT_EQ(1, race_bgm_index);
    EXPECT_NE(std::string::npos, g_tlsndMusic->GetName().find("song05"));
}

TEST_F(GameMusicTest, VoiceArchiveMountsAsPartitionTwo) {
    read_error_count = 0;
    // 700 empty entries are enough, since only the mount and the file count are checked, not the
    // voices themselves.
    PutData("voice01.afs", zvtest::AfsArchive(std::vector<std::vector<uint8_t>>(700)));
    EXPECT_EQ(0, load_voice_archive());
    EXPECT_EQ(0, read_error_count);
    EXPECT_EQ(700, ADXF_GetPartitionFileCount(kVoicePartition));
}

} // namespace
