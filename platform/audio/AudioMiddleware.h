#pragma once
// The sound middleware the engine's CRI back end talks to: a library with allocation and
// error hooks, a standard voice pool, players over a memory block or a file, a server step
// that advances every playback by the time the host clock moved since the previous step,
// header analysis, volume and pan, and suspend and resume of the sound output.
//
// Playbacks decode ADX and WAV for real (positions, durations and loops come from the data)
// and are mixed to 2 channels at the output rate. The mix goes to the speaker: the output
// sinks the host attaches (a sound device, a WAV file of the run), and a 16-bit WAV file
// when a test asks for one. With neither, nobody hears it: the playbacks then move on
// through their data exactly as when mixed (same clocks, loops and ends) but no sample is
// decoded or mixed. The middleware itself runs on the thread that calls the
// server step; its allocation hooks may be called from any call below.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioCodec.h"

namespace zvp::audio {

// Allocation hooks: every allocation of the middleware goes through them once set.
using AllocFunc = void* (*)(void* object, uint32_t size);
using FreeFunc = void (*)(void* object, void* memory);
// Error reports: a message format with up to two integer arguments (only %d conversions).
using ErrorCallback = void (*)(const char* format, int32_t arg1, int32_t arg2, void* user);

void SetErrorCallback(ErrorCallback callback, void* user);
void SetUserAllocator(AllocFunc alloc, FreeFunc free, void* object);

struct LibraryConfig {
    int32_t serverFrequency = 60; // server steps per second the client intends
    int32_t outputChannels = 2;
    int32_t outputSamplingRate = 44100;
    int32_t mixerSamplingRate = 44100;
    int32_t maxPlayers = 64;
};

// False (with an error report) when already initialised or the configuration is invalid.
// The work area is not used: memory comes from the allocation hooks.
bool InitializeLibrary(const LibraryConfig& config, void* work, int32_t workSize);
// Destroys whatever players and pools remain, closes a WAV output.
void FinalizeLibrary();
bool IsLibraryInitialized();

struct StandardVoicePoolConfig {
    int32_t numVoices = 16;
    int32_t maxChannels = 2;
    int32_t maxSamplingRate = 44100;
};
struct VoicePool;
using VoicePoolHandle = VoicePool*;
VoicePoolHandle AllocateStandardVoicePool(const StandardVoicePoolConfig& config, void* work, int32_t workSize);
void FreeVoicePool(VoicePoolHandle pool);
int32_t GetVoicePoolUsedVoices(VoicePoolHandle pool);

// One server step: every playback moves forward by the host-clock time since the previous
// step (nothing while the output is suspended), is mixed, and updates its status.
void ExecuteServer();
uint64_t GetServerStepCount();

struct PlayerConfig {
    int32_t maxPathStrings = 1;
    int32_t maxPath = 256;
};
struct Player;
using PlayerHandle = Player*;
using PlaybackId = uint32_t;
constexpr PlaybackId kInvalidPlaybackId = 0xFFFFFFFFu;

enum PlayerStatus : int32_t {
    kPlayerStop = 0,
    kPlayerPrep = 1,
    kPlayerPlaying = 2,
    kPlayerPlayEnd = 3,
    kPlayerError = 4,
};

struct FormatInfo {
    int32_t samplingRate = 0;
    int64_t numSamples = 0;
    int32_t numChannels = 0;
    bool loop = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
};

PlayerHandle CreatePlayer(const PlayerConfig& config, void* work, int32_t workSize);
void DestroyPlayer(PlayerHandle player);
// The next Start plays these bytes (kept alive by the caller) ...
void SetData(PlayerHandle player, const void* data, int32_t size);
// ... or streams this file (the binder is not supported and must be null).
void SetFile(PlayerHandle player, void* binder, const char* path);
// Stops what plays and starts the set source; the playback is preparing until the next
// server step opens it. kInvalidPlaybackId when nothing was set or no voice is free.
PlaybackId Start(PlayerHandle player);
void Stop(PlayerHandle player);
void Pause(PlayerHandle player, bool on);
void Resume(PlayerHandle player);
bool IsPaused(PlayerHandle player);
PlayerStatus GetStatus(PlayerHandle player);
// Playback time in ms: samples played (through loops) at the data's own rate; 0 when
// nothing plays.
int64_t GetTime(PlayerHandle player);
// Format of a playback that has been opened.
bool GetFormatInfo(PlaybackId id, FormatInfo* info);
bool AnalyzeAudioHeader(const void* bytes, int32_t size, FormatInfo* info);
// Stored in the player for its playbacks; Update applies them to a running one.
void SetVolume(PlayerHandle player, float volume);
void SetPan(PlayerHandle player, float pan);
void Update(PlayerHandle player, PlaybackId id);
void UpdateAll(PlayerHandle player);
// Volume the running playback mixes at (tests).
float GetPlaybackVolume(PlayerHandle player);

// The sound output: stopped while suspended (time stands still), restarted from the current
// host-clock time on resume.
void SuspendOutput();
void ResumeOutput();
bool IsOutputSuspended();
// The client tells the library whether the platform's audio session is active; the output
// only runs while it is (it starts out active).
void SetAudioSessionActive(bool active);
bool IsAudioSessionActive();
// Mixed frames go to this WAV file (16-bit stereo at the output rate) until it is closed or
// the library is finalised; an empty path or null returns to the null sink.
bool SetOutputWavFile(const char* path);
void CloseOutputWavFile();
uint64_t GetMixedFrameCount();
// Largest absolute sample the mixer produced since the last reset, while a WAV file takes
// the output (tests).
int32_t GetOutputPeak();
void ResetOutputPeak();
// The output's buffer duration in seconds; the mixer renders in buffers of this length.
void SetOutputBufferDuration(float seconds);
float GetOutputBufferDuration();

// The speaker: what a listener hears, as one stream of 16-bit stereo frames at
// kSpeakerSamplingRate that starts at host-clock time 0 and stays in step with it, frame
// n sounding at n / rate seconds. Time without output (before the library starts, while
// the output is suspended or the session inactive, after it ends) is silence in it, so
// the stream never drifts from the clock; the output stopping fades the last sample out
// and its restart fades the mix in, so neither clicks.
constexpr int32_t kSpeakerSamplingRate = 44100;
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // The next frames of the stream (interleaved left, right), in order, on the thread that
    // runs the server step.
    virtual void Write(const int16_t* frames, uint32_t count) = 0;
};
// An attached sink takes the stream from the current position on.
void AttachOutputSink(OutputSink* sink);
void DetachOutputSink(OutputSink* sink);
// Brings the stream up to the host clock's now: mixed while the output runs, silence
// otherwise (the host calls it at the end of a run; the server step does it every step).
void FlushOutput();
// Frames of the stream so far.
uint64_t GetSpeakerFrameCount();

// Sounds the system plays beside the game's mix (a movie's sound track): 16-bit stereo at
// kSpeakerSamplingRate, frame i of `pcm` sounding at stream frame `firstFrame + i` (frames
// the stream has already passed are never heard). They sound whatever the game's output
// does, so the game's pause, which suspends its output, leaves them heard; a WAV file a test
// opened for the mixer does not take them. The caller keeps `pcm`: the speaker holds it
// weakly, and a track whose samples are released is silent from then on.
using SystemTrackId = uint32_t;
constexpr SystemTrackId kNoSystemTrack = 0;
SystemTrackId StartSystemTrack(const std::shared_ptr<const std::vector<int16_t>>& pcm, int64_t firstFrame);
// The track fades out from the host clock's now and is gone; an unknown id does nothing.
void StopSystemTrack(SystemTrackId id);
// Tracks not yet played out (tests).
size_t GetSystemTrackCount();

// Tests: told of every playback started, with its source (the bytes set, or the path of the
// file), at the moment it starts.
using StartObserver = void (*)(const void* data, int32_t size, const char* path, void* user);
void SetStartObserver(StartObserver observer, void* user);

} // namespace zvp::audio
