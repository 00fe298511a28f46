/*
 * Lets the engine make its sound calls with no output: a sound remembers its state, path, play
 * flags and volume and ignores settings such as pan, pitch and 3D position. The system creates
 * such sounds and passes each to its AudioRegistry, which also handles release, counting, updates
 * and shutdown. The source itself is never read, so an open succeeds whatever it is given.
 */
#pragma once
// The silent back end of type 0: sounds keep their states and nothing is heard.
#include <cstdint>
#include <string>

#include "game/engine/media/Audio.h"

namespace Quelm::MEDIA {

class OC_AudioNull : public OC_Audio {
public:
    void Reset() override;
    void Close() override { Unload(); }
    void Update() override {}
    bool OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) override;
    bool OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) override;
    void Unload() override;
    bool Play(int32_t playFlags) override;
    bool Pause() override;
    bool Resume() override;
    void Stop() override { state_ = AUDIO_STATE_STOPPED; }
    float GetPosition() override { return 0.0f; }
    float GetDuration() override;
    // The last value set, held within 0 to 1. Opening or unloading puts it back to 1, so the
    // volume has to be set after the open: 0.5 followed by OpenFile() reads 1.
    float GetVolume() override { return volume_; }
    void SetVolume(float volume) override;
    void SetPan(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPitch(float) override {}
    void SetPosition3D(float, float, float) override {}
    void SetMinDistance(float) override {}
    void SetMaxDistance(float) override {}
    void SetRolloff(float) override {}
    int32_t GetState() override { return state_; }
    int32_t GetPlayFlags() override { return playFlags_; }

    const std::string& GetPath() const { return path_; }

private:
    // Reset() and Unload() leave this alone, so it holds the flags of the last Play() even after
    // closing.
    int32_t playFlags_ = 0;
    int32_t state_ = AUDIO_STATE_CLOSED;
    std::string path_;
    float volume_ = 1.0f;
    float duration_ = -1.0f; // seconds
};

class OC_AudioSystemNull : public OC_AudioSystem {
public:
    void Init(long, long) override {}
    void Shutdown() override { registry_.Shutdown(); }
    void Update() override { registry_.Update(); }
    OC_Audio* CreateAudio() override { return registry_.AddEmpty(new OC_AudioNull()); }
    OC_Audio* CreateAudio(const char* path, const AudioOpenParams* params) override {
        return registry_.AddOpenedFile(new OC_AudioNull(), path, params, 0);
    }
    OC_Audio* CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) override {
        return registry_.AddOpenedMemory(new OC_AudioNull(), data, size, params);
    }
    int32_t ReleaseAudio(OC_Audio* audio) override { return registry_.Release(audio); }
    int32_t GetAudioCount() override { return registry_.Count(); }

private:
    AudioRegistry registry_;
};

} // namespace Quelm::MEDIA
