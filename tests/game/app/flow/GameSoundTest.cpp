// Music and voice volumes in tenths of a decibel as the sound layer receives them: the level
// rule, the race music's pause ramp and track change, fades over fixed steps.
#include <gtest/gtest.h>

#include <vector>

#include "game/menus/MenuEngine.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/emulation/sound/Sound.h"

namespace {

// The music volume last applied, back in tenths of a decibel.
bool MusicAt(int db) { return g_tlsndMusicVolume == tlsndDecibelsToLinear(db); }

class GameSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_MusicHandle) g_MusicHandle = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
        for (auto& handle : g_VoiceHandles) {
            if (!handle) handle = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
        }
        init_save_data();
        game_mode = GAME_MODE_IN_GAME;
        RacePausedFlag = 0;
        bgm_level = kBgmDefaultLevel;
        bgm_ramp_counter = 0;
        bgm_ramp_paused = 0;
        bgm_ramp_step = 0;
        race_bgm_state = 0;
        race_bgm_index = 0;
        bgm_fade_active = 0;
    }
    void TearDown() override {
        RacePausedFlag = 0;
        game_mode = 0;
    }
};

TEST_F(GameSoundTest, LevelsBecomeTenthsOfADecibel) {
    struct Case {
        int level;
        int db;
    } cases[] = {{0, -999}, {127, 0}, {76, -44}, {64, -59}, {17, -174}, {1, -420}};
    for (const Case& c : cases) EXPECT_EQ(c.db, volume_to_db(c.level)) << c.level;
    EXPECT_EQ(-44, bgm_volume_to_db(76));
    RacePausedFlag = 1;
    EXPECT_EQ(-174, bgm_volume_to_db(76)) << "76 x 30 / 127 = 17 under an overlay";
    EXPECT_EQ(-999, bgm_volume_to_db(4)) << "4 x 30 / 127 = 0 is silence";
}

TEST_F(GameSoundTest, PauseRampSlidesToThePausedLevelAndBack) {
    start_race_bgm();
    EXPECT_EQ(1, race_bgm_state);
    EXPECT_TRUE(MusicAt(-44));
    EXPECT_EQ(kNoMusicTimeLeft, get_stream_time_left(0));

    // Held open past 64 frames: the music rests at the paused level, falling all the way.
    RacePausedFlag = 1;
    int last = bgm_ramp_volume;
    for (int frame = 0; frame < 80; ++frame) {
        update_race_bgm();
        ASSERT_LE(bgm_ramp_volume, last) << "frame " << frame;
        last = bgm_ramp_volume;
    }
    EXPECT_EQ(-174, bgm_ramp_volume);
    EXPECT_TRUE(MusicAt(-174));
    EXPECT_EQ(1, race_bgm_state) << "no track change without music";

    // Closed again: back at full level once the counter has run down.
    RacePausedFlag = 0;
    for (int frame = 0; frame <= kBgmRampFrames; ++frame) update_race_bgm();
    EXPECT_EQ(-44, bgm_ramp_volume);

    // Open for 10 frames, then closed: it climbs back over as many frames as it fell (the
    // volume of each frame is taken before the counter moves, so the full level is applied
    // on the frame after the counter's last step).
    RacePausedFlag = 1;
    for (int frame = 0; frame < 10; ++frame) update_race_bgm();
    EXPECT_EQ(-174 + 55 * 2, bgm_ramp_volume) << "a step of (-44 + 174) / 64 = 2 per frame";
    RacePausedFlag = 0;
    std::vector<int> back;
    for (int frame = 0; frame < 11; ++frame) {
        update_race_bgm();
        back.push_back(bgm_ramp_volume);
    }
    EXPECT_EQ((std::vector<int>{-64, -62, -60, -58, -56, -54, -52, -50, -48, -46, -44}), back);
    EXPECT_TRUE(MusicAt(-44));
}

TEST_F(GameSoundTest, TrackChangeFadesOverSixtyFramesThenStartsTheNextTrack) {
    start_race_bgm();
    race_bgm_state = 2;
    race_bgm_end_counter = 120;
    for (int frame = 0; frame <= 60; ++frame) {
        update_race_bgm();
        const int counter = 120 - frame;
        ASSERT_TRUE(MusicAt(bgm_volume_to_db(int(float(counter) / 120.0f * 76.0f)))) << "frame " << frame;
        ASSERT_EQ(2, race_bgm_state);
    }
    update_race_bgm();
    EXPECT_EQ(1, race_bgm_state);
    EXPECT_EQ(1, race_bgm_index);
    stop_race_bgm();
    EXPECT_EQ(0, race_bgm_state);
    EXPECT_EQ(2, race_bgm_index) << "the next race starts with the next track";
}

TEST_F(GameSoundTest, FadeWaitsItsDelayThenFallsFrameByFrame) {
    game_mode = GAME_MODE_FRONT_END;
    set_bgm_volume(127);
    start_bgm_fade(2, 4);
    std::vector<int> expected = {0, 0, -44, -69, -104, -165};
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        update_bgm_fade();
        EXPECT_TRUE(MusicAt(expected[frame])) << "frame " << frame;
    }
    EXPECT_EQ(1, bgm_fade_active);
    update_bgm_fade();
    EXPECT_EQ(0, bgm_fade_active);
    play_bgm(3);
    EXPECT_EQ(0, bgm_fade_active) << "a new track cancels a fade";
}

TEST_F(GameSoundTest, VolumeSettersOutsideTheRace) {
    game_mode = GAME_MODE_FRONT_END;
    RacePausedFlag = 1; // not heard outside the in-game mode
    set_bgm_volume(0);
    EXPECT_TRUE(MusicAt(-999));
    EXPECT_EQ(kBgmDefaultLevel, bgm_level);
    set_bgm_volume(64);
    EXPECT_TRUE(MusicAt(-59));

    struct Case {
        uint8_t option;
        int volume;
        int db;
    } cases[] = {{2, 127, volume_to_db(63)}, {2, 75, volume_to_db(37)}, {1, 75, volume_to_db(18)}, {0, 127, -999}};
    for (const Case& c : cases) {
        g_SaveData.bytes[OPT_SE_VOLUME] = c.option;
        set_voice_stream_volume(1, c.volume);
        EXPECT_EQ(tlsndDecibelsToLinear(c.db), g_tlsndVoiceVolume) << int(c.option) << " " << c.volume;
    }
    EXPECT_EQ(0, get_voice_stream_frames(1)) << "nothing plays";
    EXPECT_EQ(0, is_voice_stream_playing(1));
}

} // namespace
