#pragma once
// The game's side of the sound system: one music player and four voice-stream players, the
// music volume rule (a 0..127 level in tenths of a decibel), race music with its pause ramp
// and track change, music fades, and the voice archive. Main thread only.
#include <cstdint>

struct TlsndPlayerHandle;

constexpr int kVoiceChannelCount = 4;
constexpr int kBgmDefaultLevel = 76;
constexpr int kBgmRampFrames = 64;
constexpr int kBgmPausedLevelNumerator = 30;
constexpr int kSilentDb = -999;
// Answered for the time left while no music plays, so no track change starts.
constexpr int kNoMusicTimeLeft = 362340;
constexpr int kRaceTrackCount = 4;
extern const int kRaceTracks[kRaceTrackCount];
constexpr const char* kVoiceArchiveName = "VOICE01.AFS";
constexpr int kVoiceArchiveEntries = 700;
// Mount tries before the voice archive is given up (the notice shows from the third error
// count, i.e. the thirteenth try).
constexpr int kVoiceArchiveTries = 13;

extern TlsndPlayerHandle* g_MusicHandle;
extern TlsndPlayerHandle* g_VoiceHandles[kVoiceChannelCount];

extern int8_t bgm_level;
extern int race_bgm_index;
extern int race_bgm_state; // 0 off, 1 playing, 2 ending
extern int race_bgm_end_counter;
extern int bgm_ramp_counter;
extern int bgm_ramp_paused; // which way the ramp last went: 1 toward the paused level
extern int bgm_ramp_step;
extern int bgm_ramp_volume; // tenths of a dB
extern int bgm_fade_active;
extern int bgm_fade_delay;
extern int bgm_fade_remaining;
extern int bgm_fade_total;

void init_sound_streams();
// 0 when mounted; -1 when every try failed (voices stay silent).
int load_voice_archive();

int volume_to_db(int v);
int bgm_volume_to_db(int v);

void play_bgm(int track);
void stop_bgm();
void set_bgm_volume(int v);
void start_bgm_fade(int delayFrames, int fadeFrames);
void update_bgm_fade();
bool is_loop_bgm_playing(int flag);
void start_race_bgm();
void stop_race_bgm();
void update_race_bgm();
int get_stream_time_left(int unused);

void play_voice_stream(int channel, int voice);
void stop_voice_stream(int channel);
void stop_voice_streams();
int is_voice_stream_playing(int channel);
int get_voice_stream_frames(int channel);
// How many voice lines are sounding now, on every channel together.
int voice_streams_playing();
void set_voice_stream_volume(int channel, int v);
void set_voice_stream_pan(int channel);

void draw_read_error_notice();
