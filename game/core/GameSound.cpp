/*
 * Drives the music and voice players: it turns levels of 0 to 127 into player volumes, fades music
 * out, lowers it while the race is paused and moves from one race track to the next.
 * init_sound_streams creates the player handles first; without them the start, stop and volume
 * calls do nothing. update_bgm_fade and update_race_bgm count their time in calls, so each is
 * meant to be called once a frame. Both work from the shared bgm_level and write straight to the
 * one music player, so the last write in a frame is the one heard.
 */
#include "game/core/GameSound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/core/GameLinks.h"
#include "game/core/GameState.h"
#include "game/core/WyxBridge.h"
#include "game/core/SaveData.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/StreamHandler.h"
#include "game/emulation/storage/Adxf.h"
#include "game/engine/media/Audio.h"

const int kRaceTracks[kRaceTrackCount] = {7, 5, 6, 4};

TlsndPlayerHandle* g_MusicHandle = nullptr;
TlsndPlayerHandle* g_VoiceHandles[kVoiceChannelCount] = {};

int8_t bgm_level = kBgmDefaultLevel;
int race_bgm_index = 0;
int race_bgm_state = 0;
int race_bgm_end_counter = 0;
// Runs from 0, the normal level, to kBgmRampFrames, fully lowered for the pause.
int bgm_ramp_counter = 0;
int bgm_ramp_paused = 0;
int bgm_ramp_step = 0;
int bgm_ramp_volume = 0;
int bgm_fade_active = 0;
int bgm_fade_delay = 0;
int bgm_fade_remaining = 0;
int bgm_fade_total = 0;

namespace {

// The voice each channel started last; the stream that plays it gives the channel's position.
int channel_voice[kVoiceChannelCount] = {-1, -1, -1, -1};

// Takes a converted volume, not a 0 to 127 level.
void ApplyMusicDb(int db) {
    if (g_MusicHandle) tlsndPlayerSetVolume(g_MusicHandle, db);
}

int MusicState() { return g_tlsndMusic ? g_tlsndMusic->GetState() : Quelm::MEDIA::AUDIO_STATE_CLOSED; }

// The level as the current mode hears it: scaled down under a race overlay.
int LevelDb(int v) { return game_mode == GAME_MODE_IN_GAME ? bgm_volume_to_db(v) : volume_to_db(v); }

} // namespace

namespace {

// Gives tenths of a decibel: 127 is 0, and 64 is about -59.5, cut to -59. Zero has no logarithm,
// so callers handle it apart.
int LevelToDb(int v) { return int(200.0f * std::log10(float(v) / 127.0f)); }

// The music level is set every race frame from a level of 0-127: the logarithms of those
// levels are worked out once (the same expression, so the same values).
struct LevelDbTable {
    int db[128];
    LevelDbTable() {
        for (int v = 1; v < 128; ++v) db[v] = LevelToDb(v);
        db[0] = kSilentDb;
    }
};

} // namespace

int volume_to_db(int v) {
    if (v == 0) return kSilentDb;
    static const LevelDbTable table;
    // Levels above 127 miss the table and are worked out directly; they come out above 0.
    return v > 0 && v < 128 ? table.db[v] : LevelToDb(v);
}

int bgm_volume_to_db(int v) {
    // Multiplying before dividing keeps the precision that integer division would lose.
    if (RacePausedFlag) v = v * kBgmPausedLevelNumerator / 127;
    return volume_to_db(v);
}

// Tries again at once after a failure and returns -1 when the tries run out. The first ten
// failures stay out of read_error_count; later ones add one each.
int load_voice_archive() {
    for (int attempt = 1; attempt <= kVoiceArchiveTries; ++attempt) {
        if (ADXF_LoadPartition(kVoicePartition, kVoiceArchiveName, nullptr, kVoiceArchiveEntries) == 0) return 0;
        if (attempt > 10) ++read_error_count;
    }
    return -1;
}

void init_sound_streams() {
    for (auto& handle : g_VoiceHandles) handle = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
    g_MusicHandle = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
    for (int& voice : channel_voice) voice = -1;
    // The result is not looked at, so start-up goes on even when the archive could not be loaded.
    load_voice_archive();
    bgm_level = kBgmDefaultLevel;
    race_bgm_index = std::rand() % kRaceTrackCount;
    race_bgm_state = 0;
}

void play_bgm(int track) {
    // A fade left running would go on lowering the new track and then stop it.
    bgm_fade_active = 0;
    bgm_level = kBgmDefaultLevel;
    if (!g_MusicHandle) return;
    tlsndPlayerStop(g_MusicHandle);
    tlsndPlayerStart(g_MusicHandle, 0, track);
    ApplyMusicDb(LevelDb(bgm_level));
}

void stop_bgm() {
    if (g_MusicHandle) tlsndPlayerStop(g_MusicHandle);
}

// The level v reaches the player now, but bgm_level ends at the default, so a later fade or race
// update works from the default again.
void set_bgm_volume(int v) {
    bgm_level = int8_t(v);
    ApplyMusicDb(LevelDb(v));
    bgm_level = kBgmDefaultLevel;
}

void start_bgm_fade(int delayFrames, int fadeFrames) {
    bgm_fade_active = 1;
    bgm_fade_delay = delayFrames;
    bgm_fade_remaining = bgm_fade_total = fadeFrames;
}

// With a delay of 2 and a fade of 4, two calls change nothing, four play at 4/4, 3/4, 2/4 and 1/4
// of bgm_level, and the seventh stops the music. The test for remaining frames comes before the
// division, so a fade of 0 frames stops the music without dividing by zero.
void update_bgm_fade() {
    if (!bgm_fade_active) return;
    if (bgm_fade_delay >= 1) {
        --bgm_fade_delay;
        return;
    }
    if (bgm_fade_remaining < 1) {
        bgm_fade_active = 0;
        stop_bgm();
        return;
    }
    ApplyMusicDb(volume_to_db(int(float(bgm_fade_remaining) / float(bgm_fade_total) * float(bgm_level))));
    --bgm_fade_remaining;
}

// Recognises the loop track by looking for the file name of music track 0, without its extension,
// in the name of the current music. A nonzero flag answers false.
bool is_loop_bgm_playing(int flag) {
    if (!g_tlsndMusic || flag) return false;
    const int state = MusicState();
    if (state == Quelm::MEDIA::AUDIO_STATE_CLOSED || state == Quelm::MEDIA::AUDIO_STATE_STOPPED ||
        state == Quelm::MEDIA::AUDIO_STATE_FINISHED) {
        return false;
    }
    std::string title = kTlsndMusicTracks[0].file;
    title = title.substr(0, title.find('.'));
    return g_tlsndMusic->GetName().find(title) != std::string::npos;
}

void start_race_bgm() {
    if (g_MusicHandle) {
        tlsndPlayerStop(g_MusicHandle);
        tlsndPlayerStart(g_MusicHandle, 0, kRaceTracks[race_bgm_index]);
    }
    race_bgm_state = 1;
    // Starts the ramp value at the level in force, so that a pause right after the start ramps
    // from there.
    bgm_ramp_volume = bgm_volume_to_db(bgm_level);
    ApplyMusicDb(bgm_ramp_volume);
}

void stop_race_bgm() {
    stop_bgm();
    race_bgm_state = 0;
    // Moves on now, so the next race opens with the following track; after the last one the index
    // returns to 0.
    race_bgm_index = (race_bgm_index + 1) % kRaceTrackCount;
}

void update_race_bgm() {
    if (RacePausedFlag) {
        const int target = bgm_volume_to_db(bgm_level);
        // The step is worked out once, when the pause begins, from the volume reached so far, so
        // pausing halfway through a rise causes no large jump. With 10 frames left, a volume of
        // -10 and a target of -60, the step is 5 and the volume goes -10, -15 and so on down to
        // -60.
        if (!bgm_ramp_paused) {
            bgm_ramp_paused = 1;
            const int left = kBgmRampFrames - bgm_ramp_counter;
            bgm_ramp_step = left ? (bgm_ramp_volume - target) / left : 0;
        }
        bgm_ramp_volume = target + (kBgmRampFrames - bgm_ramp_counter) * bgm_ramp_step;
        ApplyMusicDb(bgm_ramp_volume);
        if (bgm_ramp_counter < kBgmRampFrames) ++bgm_ramp_counter;
    } else {
        const int target = bgm_volume_to_db(bgm_level);
        // The same ramp backwards: the counter falls from where the pause left it, so a short
        // pause also takes a short time to undo.
        if (bgm_ramp_paused) {
            bgm_ramp_paused = 0;
            bgm_ramp_step = bgm_ramp_counter ? (target - bgm_ramp_volume) / bgm_ramp_counter : 0;
        }
        bgm_ramp_volume = target - bgm_ramp_counter * bgm_ramp_step;
        ApplyMusicDb(bgm_ramp_volume);
        if (bgm_ramp_counter > 0) --bgm_ramp_counter;
    }

    // Near the end of a track the volume drops from full at count 120 to half at count 60, and at
    // 59 the next track starts, which sets the state back to 1. This runs after the ramp above so
    // that its volume replaces the ramp's in the same frame.
    if (race_bgm_state == 1) {
        if (get_stream_time_left(0) <= 120) {
            race_bgm_state = 2;
            race_bgm_end_counter = 120;
        }
    } else if (race_bgm_state == 2) {
        if (race_bgm_end_counter >= 60) {
            ApplyMusicDb(bgm_volume_to_db(int(float(race_bgm_end_counter) / 120.0f * float(bgm_level))));
        } else {
            race_bgm_index = (race_bgm_index + 1) % kRaceTrackCount;
            start_race_bgm();
        }
        --race_bgm_end_counter;
    }
}

int get_stream_time_left(int /*unused*/) {
    // The comparison relies on the order of the AUDIO_STATE values: states below STOPPED count as
    // having no music.
    if (!g_MusicHandle || MusicState() < Quelm::MEDIA::AUDIO_STATE_STOPPED) return kNoMusicTimeLeft;
    int64_t position = 0;
    tlsndPlayerGetTime(g_MusicHandle, &position);
    return int(tlsndPlayerGetLength(g_MusicHandle) - position);
}

void play_voice_stream(int channel, int voice) {
    if (channel < 0 || channel >= kVoiceChannelCount || !g_VoiceHandles[channel]) return;
    // Remembered so that get_voice_stream_frames can find the stream by the voice's name.
    channel_voice[channel] = voice;
    tlsndPlayerStart(g_VoiceHandles[channel], 0, voice);
}

void stop_voice_stream(int channel) {
    if (channel < 0 || channel >= kVoiceChannelCount || !g_VoiceHandles[channel]) return;
    tlsndPlayerStop(g_VoiceHandles[channel]);
}

void stop_voice_streams() {
    for (int channel = 0; channel < kVoiceChannelCount; ++channel) stop_voice_stream(channel);
}

int is_voice_stream_playing(int channel) {
    if (channel < 0 || channel >= kVoiceChannelCount || !g_VoiceHandles[channel]) return 0;
    const int status = tlsndPlayerGetStatus(g_VoiceHandles[channel]);
    return status >= 2 && status <= 4 ? 1 : 0;
}

// Finds the stream by voice name, not by channel, so two channels given the same voice both get
// the position of the first match. A position of 1500 ms gives 90 frames; no match gives 0.
int get_voice_stream_frames(int channel) {
    if (channel < 0 || channel >= kVoiceChannelCount || !g_tlsndStreamHandler) return 0;
    const char* name = tlsndGetVoiceName(0, channel_voice[channel]);
    if (!name) return 0;
    // The position of the stream playing the channel's voice, in milliseconds at the voice's
    // own rate, as frames at 60 per second.
    for (CAudioStream* stream : g_tlsndStreamHandler->Playing()) {
        CAudio* audio = stream->GetAudio();
        if (!audio || audio->GetName() != name) continue;
        const float ms = audio->GetTime();
        return ms > 0.0f ? int(ms * 60.0f / 1000.0f) : 0;
    }
    return 0;
}

int voice_streams_playing() { return g_tlsndStreamHandler ? int(g_tlsndStreamHandler->PlayingCount()) : 0; }

void set_voice_stream_volume(int channel, int v) {
    if (channel < 0 || channel >= kVoiceChannelCount || !g_VoiceHandles[channel]) return;
    // An option value of 4 leaves v unchanged and 2 halves it, so 100 becomes 50; an option of 0
    // gives silence.
    const int scaled = int(float(v) * float(g_SaveData.option(OPT_SE_VOLUME)) * 0.25f);
    tlsndPlayerSetVolume(g_VoiceHandles[channel], volume_to_db(scaled));
}

void set_voice_stream_pan(int /*channel*/) {}

void draw_read_error_notice() {
    if (game_mode == GAME_MODE_TITLE && game_sub_state == 1) return;
    // Language 0 has its own pair of sprites. In both pairs the second sits 30 to the right of the
    // first and 25 below it.
    if (GetOriginalGameLanguage() == 0) {
        g_GameLinks.drawCommonSprite(142, 370.0f, 335.0f);
        g_GameLinks.drawCommonSprite(143, 400.0f, 360.0f);
    } else {
        g_GameLinks.drawCommonSprite(167, 355.0f, 335.0f);
        g_GameLinks.drawCommonSprite(168, 385.0f, 360.0f);
    }
}
