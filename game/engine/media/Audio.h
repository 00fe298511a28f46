#pragma once
// The engine's audio interface: a back end (OC_AudioSystem) that creates, owns and updates
// sounds (OC_Audio), chosen by a type code when it is created. Main thread only.
#include <cstdint>
#include <vector>

namespace Quelm::MEDIA {

// Sound states returned by OC_Audio::GetState.
enum AudioState : int32_t {
    AUDIO_STATE_ERROR = -1,
    AUDIO_STATE_CLOSED = 0,
    AUDIO_STATE_OPENED = 1,
    AUDIO_STATE_STOPPED = 2,
    AUDIO_STATE_PREPARING = 3,
    AUDIO_STATE_PLAYING = 4,
    AUDIO_STATE_FINISHED = 5,
    AUDIO_STATE_PAUSED = 6,
};

// Play flags (the argument of Play).
enum AudioPlayFlags : int32_t {
    AUDIO_PLAY_LOOP = 1,
    AUDIO_PLAY_DELETE_WHEN_FINISHED = 2,
};

// Open flags (third argument of OpenFile).
enum AudioOpenFlags : int32_t {
    AUDIO_OPEN_NO_DURATION_PROBE = 1,
};

// Back-end type codes of CreateAudioSystem; 2, 3 and other values create nothing.
enum AudioSystemType : int32_t {
    AUDIO_SYSTEM_NULL = 0,
    AUDIO_SYSTEM_CRI = 1,
    AUDIO_SYSTEM_FFMPEG = 4,
    AUDIO_SYSTEM_QUELM = 5,
};

// Open parameters: {format, 3D flag}. Null means format 1 without 3D.
struct AudioOpenParams {
    int32_t format = 1;
    int32_t is3D = 0;
};

// One playable sound of a back end. Volumes are linear gains 0..1; times are float ms
// with -1 for unknown.
class OC_Audio {
public:
    virtual ~OC_Audio() = default;
    virtual void Reset() = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual bool OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) = 0;
    virtual bool OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) = 0;
    virtual void Unload() = 0;
    virtual bool Play(int32_t playFlags) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual void Stop() = 0;
    virtual float GetPosition() = 0;
    virtual float GetDuration() = 0;
    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetPan(float pan) = 0;
    virtual float GetPan() = 0;
    virtual void SetPitch(float factor) = 0;
    virtual void SetPosition3D(float x, float y, float z) = 0;
    virtual void SetMinDistance(float distance) = 0;
    virtual void SetMaxDistance(float distance) = 0;
    virtual void SetRolloff(float rolloff) = 0;
    virtual int32_t GetState() = 0;
    virtual int32_t GetPlayFlags() = 0;
};

class OC_AudioSystem {
public:
    virtual void Init(long instance, long window) = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    virtual OC_Audio* CreateAudio() = 0;
    virtual OC_Audio* CreateAudio(const char* path, const AudioOpenParams* params) = 0;
    virtual OC_Audio* CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) = 0;
    virtual int32_t ReleaseAudio(OC_Audio* audio) = 0;
    virtual int32_t GetAudioCount() = 0;
    virtual ~OC_AudioSystem() = default;
};

// The sound registry every back end keeps: its sounds in identity order, each with a
// released mark; deletion is deferred to the next Update.
class AudioRegistry {
public:
    AudioRegistry() = default;
    ~AudioRegistry();
    AudioRegistry(const AudioRegistry&) = delete;
    AudioRegistry& operator=(const AudioRegistry&) = delete;

    // Takes a freshly made sound: Reset, then the open (when given); on failure the sound
    // is closed and deleted and null comes back.
    OC_Audio* AddEmpty(OC_Audio* audio);
    OC_Audio* AddOpenedFile(OC_Audio* audio, const char* path, const AudioOpenParams* params, int32_t openFlags);
    OC_Audio* AddOpenedMemory(OC_Audio* audio, const void* data, int32_t size, const AudioOpenParams* params);
    int32_t Release(OC_Audio* audio);
    int32_t Count() const { return int32_t(sounds_.size()); }
    void Update();
    void Shutdown();
    bool Contains(OC_Audio* audio) const;
    template <typename F>
    void ForEach(F&& f) {
        for (auto& entry : sounds_) f(entry.first);
    }

private:
    struct Entry {
        OC_Audio* first;
        bool second; // released
    };
    // Sorted by identity. Walked every frame, changed only when a sound comes or goes: a
    // flat array walks without chasing tree nodes.
    std::vector<Entry> sounds_;
    std::vector<Entry>::iterator Find(OC_Audio* audio);
    void Insert(OC_Audio* audio);
};

// The caller owns the result; null for a type without a back end. Init is not called.
OC_AudioSystem* CreateAudioSystem(void* context, int32_t type);
// Deletes the system (null allowed); the caller calls Shutdown first.
void DestroyAudioSystem(void* context, OC_AudioSystem* system);

// The shell's notices when the device's own music player takes over and when the game's
// music resumes; nothing in the engine needs them.
void OnDeviceMusicStart();
void OnDeviceMusicStop();

// Pause and resume of the own PCM back end (AudioQuelm.cpp).
void PausePcmAudio();
void ResumePcmAudio();

} // namespace Quelm::MEDIA
