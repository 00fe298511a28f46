/*
 * Moves each sound through its states without producing output. Opening first unloads the old
 * content; a file open then succeeds without looking at the path, while a memory open checks the
 * WAV header and takes the length from it. The system hands each new sound to its AudioRegistry,
 * which also serves release, count, update and shutdown.
 */
#pragma once
// The placeholder back end of type 4: sounds keep their states and read the length of WAV
// data; nothing is decoded or heard.
#include <cstdint>
#include <string>

#include "game/engine/media/Audio.h"

namespace Quelm::MEDIA {

class OC_AudioFFmpeg : public OC_Audio {
public:
    void Reset() override;
    void Close() override { Unload(); }
    void Update() override {}
    bool OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) override;
    bool OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) override;
    void Unload() override;
    // Returns false since nothing is heard, yet state_ becomes playing, so false does not mean
    // that the state is unchanged.
    bool Play(int32_t playFlags) override;
    bool Pause() override;
    bool Resume() override;
    // Sets stopped even on a closed sound, so Unload() has to write the closed state after calling
    // this.
    void Stop() override { state_ = AUDIO_STATE_STOPPED; }
    float GetPosition() override { return 0.0f; }
    // Milliseconds from seconds: 176400 data bytes at 44100 Hz, stereo, 16 bits give 1 s, returned
    // as 1000. A closed sound gives -1; one opened from a file gives -1000, the unknown -1 s
    // scaled.
    float GetDuration() override;
    float GetVolume() override { return 0.0f; }
    void SetVolume(float) override {}
    void SetPan(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPitch(float) override {}
    void SetPosition3D(float, float, float) override {}
    void SetMinDistance(float) override {}
    void SetMaxDistance(float) override {}
    void SetRolloff(float) override {}
    int32_t GetState() override { return state_; }
    int32_t GetPlayFlags() override { return playFlags_; }

private:
    int32_t playFlags_ = 0;
    int32_t state_ = AUDIO_STATE_CLOSED;
    std::string path_;       // never filled
    float duration_ = -1.0f; // seconds
};

class OC_AudioSystemFFmpeg : public OC_AudioSystem {
public:
    void Init(long, long) override {}
    void Shutdown() override { registry_.Shutdown(); }
    void Update() override { registry_.Update(); }
    OC_Audio* CreateAudio() override { return registry_.AddEmpty(new OC_AudioFFmpeg()); }
    OC_Audio* CreateAudio(const char* path, const AudioOpenParams* params) override {
        return registry_.AddOpenedFile(new OC_AudioFFmpeg(), path, params, 0);
    }
    OC_Audio* CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) override {
        return registry_.AddOpenedMemory(new OC_AudioFFmpeg(), data, size, params);
    }
    int32_t ReleaseAudio(OC_Audio* audio) override { return registry_.Release(audio); }
    int32_t GetAudioCount() override { return registry_.Count(); }

private:
    AudioRegistry registry_;
};

} // namespace Quelm::MEDIA
