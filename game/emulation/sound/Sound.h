#pragma once
// The console sound driver's player interface, re-created over the engine's audio back
// end: player handles for voice lines and music, volumes in tenths of a decibel (0 = full),
// status queries. Internally volumes are on a linear scale of -10000 (silent) to 0 (full)
// and reach the back end as gains of 0 to 1. Main thread only.
#include <cstdint>
#include <string>

class CAudioSystem;
class CAudioBGM;
class CStreamHandler;

// A zeroed work area handed to the game; byte 3 holds the kind.
struct TlsndPlayerHandle {
    uint8_t bytes[296];
};
constexpr uint8_t TLSND_PLAYER_VOICE = 1;
constexpr uint8_t TLSND_PLAYER_MUSIC = 2;
constexpr int TLSND_STATUS_PLAYING = 3;

constexpr int64_t TLSND_VOLUME_SILENT = -10000;
constexpr int kVoiceCount = 699;
constexpr int kMusicTrackCount = 8;
// The voice archive is registered as this partition (file i = voice i).
constexpr int kVoicePartition = 2;

// Sound globals.
extern uint8_t g_tlsndSoundOn; // set by the game host once the system and effects are ready
extern uint8_t g_tlsndSoundPaused;
extern CAudioSystem* g_tlsndAudioSystem;
extern CAudioBGM* g_tlsndMusic;
extern uint8_t g_tlsndMusicPlaying;
extern CStreamHandler* g_tlsndStreamHandler;
extern int64_t g_tlsndLastVolume; // linear scale, the last value set for any handle
extern int64_t g_tlsndVoiceVolume;
extern int64_t g_tlsndMusicVolume;
extern float g_tlsndMusicScale; // -1 until the shell sets 0 or 1: music silent until then

// System and frame.
// 0, or -1 when the back end gave no voices (the system still exists and stays silent).
int tlsndCreateSystem();
void tlsndDestroySystem();
void tlsndCreateStreamHandler();
void tlsndStreamShutdown();
void tlsndUpdate();

// Players.
// The console's further arguments (work areas, sizes) are accepted and ignored.
TlsndPlayerHandle* tlsndPlayerCreate(int kind, ...);
void tlsndPlayerStart(TlsndPlayerHandle* handle, int ignored, int index);
void tlsndPlayerStop(TlsndPlayerHandle* handle);
int tlsndPlayerGetStatus(TlsndPlayerHandle* handle);
void tlsndPlayerSetVolume(TlsndPlayerHandle* handle, int tenthsOfDecibel);
int64_t tlsndPlayerGetLength(TlsndPlayerHandle* handle);
void tlsndPlayerGetTime(TlsndPlayerHandle* handle, int64_t* out);

// Music control.
bool tlsndPlayMusicFile(const char* path, bool loop);
void tlsndPauseMusic();
void tlsndResumeMusic();
void tlsndStopMusic();
void tlsndSetMusicVolumeScale(int ignored, float scale);

// Conversions and lookups.
const char* tlsndGetVoiceName(int ignored, int index);
float tlsndVolumeToGain(int64_t linearVolume, float scale);
// Tenths of a decibel to the linear scale: truncate(10000 x 10^(v/200) - 10000), in float.
int64_t tlsndDecibelsToLinear(int tenthsOfDecibel);

// The music track table: file name under "sounddata/music_adx/" and whether it loops.
struct TlsndMusicTrack {
    const char* file;
    bool loops;
};
extern const TlsndMusicTrack kTlsndMusicTracks[kMusicTrackCount];
std::string tlsndMusicTrackPath(int index);
