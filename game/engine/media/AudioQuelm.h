#pragma once
// The engine's own PCM back end (type 5). Its sounds play through an output voice of an
// audio output device; this system has no such device, so its sounds cannot open or play
// and answer every query with the values of a sound without output.
#include <cstdint>

#include "game/engine/media/Audio.h"

namespace Quelm::MEDIA {

class OC_AudioSystemQuelm;

// The output voice a sound of this back end would play through (none exists here).
class OC_PcmOutputVoice;

class OC_AudioQuelm : public OC_Audio {
public:
    explicit OC_AudioQuelm(OC_AudioSystemQuelm* owner) : owner_(owner) {}
    void Reset() override {}
    void Close() override { Unload(); }
    void Update() override {}
    bool OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) override;
    bool OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) override;
    void Unload() override {}
    bool Play(int32_t playFlags) override;
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    void Stop() override {}
    float GetPosition() override { return 0.0f; }
    // The unknown duration of -1 s, in milliseconds.
    float GetDuration() override { return -1000.0f; }
    float GetVolume() override { return 0.0f; }
    void SetVolume(float) override {}
    void SetPan(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPitch(float) override {}
    void SetPosition3D(float, float, float) override {}
    void SetMinDistance(float) override {}
    void SetMaxDistance(float) override {}
    void SetRolloff(float) override {}
    int32_t GetState() override { return 0; }
    int32_t GetPlayFlags() override { return playFlags_; }

    bool IsPausedBySystem() const { return pausedBySystem_; }
    void SetPausedBySystem(bool on) { pausedBySystem_ = on; }
    OC_AudioSystemQuelm* GetOwner() const { return owner_; }

private:
    OC_AudioSystemQuelm* owner_;
    int32_t playFlags_ = 0;
    OC_PcmOutputVoice* voice_ = nullptr;
    bool pausedBySystem_ = false;
};

class OC_AudioSystemQuelm : public OC_AudioSystem {
public:
    OC_AudioSystemQuelm();
    ~OC_AudioSystemQuelm() override;
    void Init(long, long) override {}
    void Shutdown() override { registry_.Shutdown(); }
    void Update() override { registry_.Update(); }
    OC_Audio* CreateAudio() override { return registry_.AddEmpty(new OC_AudioQuelm(this)); }
    OC_Audio* CreateAudio(const char* path, const AudioOpenParams* params) override {
        return registry_.AddOpenedFile(new OC_AudioQuelm(this), path, params, 0);
    }
    OC_Audio* CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) override {
        return registry_.AddOpenedMemory(new OC_AudioQuelm(this), data, size, params);
    }
    int32_t ReleaseAudio(OC_Audio* audio) override { return registry_.Release(audio); }
    int32_t GetAudioCount() override { return registry_.Count(); }

    bool IsPaused() const { return paused_; }
    void SetPaused(bool on) { paused_ = on; }
    AudioRegistry& Registry() { return registry_; }

    // The back end that exists now (the last one made), or null.
    static OC_AudioSystemQuelm* Current();

private:
    AudioRegistry registry_;
    bool paused_ = false;
};

} // namespace Quelm::MEDIA
