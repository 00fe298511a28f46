/*
 * Declares a middleware-backed audio back end in two layers: static library state shared by the
 * whole process, and sound objects that each hold their own player handle. OC_AudioSystemCRI joins
 * the two, deriving from CRI_System for the library and keeping an AudioRegistry for its sounds.
 * Because the library state is static, two back ends see one user count, one voice pool and one
 * shared frame, while each has its own frame_ and registry_. A sound starts closed, with a null
 * player and an invalid playback id.
 */
#pragma once
// The back end of type 1: sounds played through the sound middleware's players. The
// library is shared by every back-end object (a user count) and stepped once per frame
// number.
#include <cstdint>
#include <string>

#include "game/engine/media/Audio.h"
#include "platform/audio/AudioMiddleware.h"

namespace Quelm::MEDIA {

class CRI_System {
public:
    static void Initialize();
    static void Finalize();
    // Runs the server step once per shared frame number (see the .cpp).
    static void ExecuteMain(int32_t* frame);
    static bool IsInitialized() { return initialized_; }
    static int32_t UserCount() { return userCount_; }
    static int32_t SharedFrame() { return sharedFrame_; }
    static zvp::audio::VoicePoolHandle VoicePool() { return voicePool_; }

    // The middleware's allocation hooks and error callback (public for tests).
    static void* AllocHook(void* object, uint32_t size);
    // Static, like the hooks around it, so its address fits a plain C callback; context arrives
    // through the void* argument instead of a this pointer.
    static void FreeHook(void* object, void* memory);
    static void ErrorCallback(const char* format, int32_t arg1, int32_t arg2, void* user);

protected:
    static void InitLibrary();

private:
    static int32_t userCount_;
    static bool initialized_;
    static zvp::audio::VoicePoolHandle voicePool_;
    static int32_t sharedFrame_;
};

class OC_AudioCRI : public OC_Audio {
public:
    OC_AudioCRI() = default;
    ~OC_AudioCRI() override;
    void Reset() override;
    void Close() override;
    void Update() override;
    bool OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) override;
    bool OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) override;
    void Unload() override;
    bool Play(int32_t playFlags) override;
    bool Pause() override;
    bool Resume() override;
    void Stop() override;
    float GetPosition() override;
    float GetDuration() override;
    float GetVolume() override;
    void SetVolume(float volume) override;
    void SetPan(float pan) override;
    float GetPan() override;
    void SetPitch(float factor) override;
    void SetPosition3D(float x, float y, float z) override;
    void SetMinDistance(float distance) override;
    void SetMaxDistance(float distance) override;
    void SetRolloff(float rolloff) override;
    int32_t GetState() override;
    int32_t GetPlayFlags() override;

    // tests
    zvp::audio::PlayerHandle GetPlayer() const { return player_; }
    float GetMinDistance() const { return minDistance_; }
    float GetMaxDistance() const { return maxDistance_; }
    float GetRolloff() const { return rolloff_; }

private:
    bool CreatePlayer();
    float FormatDuration();

    int32_t playFlags_ = 0;
    int32_t state_ = AUDIO_STATE_CLOSED;
    zvp::audio::PlayerHandle player_ = nullptr;
    zvp::audio::PlaybackId playbackId_ = zvp::audio::kInvalidPlaybackId;
    std::string path_;
    // A bare pointer: the member itself neither copies nor frees the block, so the memory has to
    // outlive each use made of it through data_.
    const void* data_ = nullptr;
    int32_t dataSize_ = 0;
    // Starts at -1, which no real length can be, so an unset duration differs from an empty sound
    // of 0.
    float duration_ = -1.0f;
    float pan_ = 0.0f;
    float volume_ = 1.0f;
    bool is3D_ = false;
    float minDistance_ = 1.0f;
    float maxDistance_ = 1000000000.0f;
    float rolloff_ = 1.0f;
};

// Delete through OC_AudioSystem*, whose destructor is virtual, as the override below requires;
// CRI_System has no virtual destructor to delete through.
class OC_AudioSystemCRI : public OC_AudioSystem, public CRI_System {
public:
    OC_AudioSystemCRI();
    void Init(long instance, long window) override;
    void Shutdown() override;
    void Update() override;
    OC_Audio* CreateAudio() override;
    OC_Audio* CreateAudio(const char* path, const AudioOpenParams* params) override;
    OC_Audio* CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) override;
    int32_t ReleaseAudio(OC_Audio* audio) override;
    int32_t GetAudioCount() override;
    ~OC_AudioSystemCRI() override = default;

private:
    // One per back end, unlike sharedFrame_. It has no default initializer here, so its first
    // value depends on the constructor.
    int32_t frame_;
    AudioRegistry registry_;
};

} // namespace Quelm::MEDIA
