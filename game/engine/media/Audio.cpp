#include "game/engine/media/Audio.h"

#include "game/engine/media/AudioCRI.h"
#include "game/engine/media/AudioFFmpeg.h"
#include "game/engine/media/AudioNull.h"
#include "game/engine/media/AudioQuelm.h"

namespace Quelm::MEDIA {

AudioRegistry::~AudioRegistry() {
    // A back end destroyed without Shutdown still owns its sounds.
    for (auto& entry : sounds_) {
        entry.first->Close();
        delete entry.first;
    }
    sounds_.clear();
}

OC_Audio* AudioRegistry::AddEmpty(OC_Audio* audio) {
    if (!audio) return nullptr;
    audio->Reset();
    sounds_.emplace(audio, false);
    return audio;
}

OC_Audio* AudioRegistry::AddOpenedFile(OC_Audio* audio, const char* path, const AudioOpenParams* params,
                                       int32_t openFlags) {
    if (!audio) return nullptr;
    audio->Reset();
    if (!audio->OpenFile(path, params, openFlags)) {
        audio->Close();
        delete audio;
        return nullptr;
    }
    sounds_.emplace(audio, false);
    return audio;
}

OC_Audio* AudioRegistry::AddOpenedMemory(OC_Audio* audio, const void* data, int32_t size,
                                         const AudioOpenParams* params) {
    if (!audio) return nullptr;
    audio->Reset();
    if (!audio->OpenMemory(data, size, params)) {
        audio->Close();
        delete audio;
        return nullptr;
    }
    sounds_.emplace(audio, false);
    return audio;
}

int32_t AudioRegistry::Release(OC_Audio* audio) {
    auto it = sounds_.find(audio);
    if (it == sounds_.end()) return 0;
    it->second = true;
    return 1;
}

void AudioRegistry::Update() {
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        OC_Audio* audio = it->first;
        bool remove = it->second;
        if (!remove) {
            audio->Update();
            remove =
                audio->GetState() == AUDIO_STATE_FINISHED && (audio->GetPlayFlags() & AUDIO_PLAY_DELETE_WHEN_FINISHED);
        }
        if (remove) {
            audio->Close();
            delete audio;
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioRegistry::Shutdown() {
    for (auto& entry : sounds_) {
        entry.first->Stop();
        entry.first->Close();
        delete entry.first;
    }
    sounds_.clear();
}

OC_AudioSystem* CreateAudioSystem(void* /*context*/, int32_t type) {
    switch (type) {
    case AUDIO_SYSTEM_NULL: return new OC_AudioSystemNull();
    case AUDIO_SYSTEM_CRI: return new OC_AudioSystemCRI();
    case AUDIO_SYSTEM_FFMPEG: return new OC_AudioSystemFFmpeg();
    case AUDIO_SYSTEM_QUELM: return new OC_AudioSystemQuelm();
    default: return nullptr;
    }
}

void DestroyAudioSystem(void* /*context*/, OC_AudioSystem* system) { delete system; }

void OnDeviceMusicStart() {}
void OnDeviceMusicStop() {}

} // namespace Quelm::MEDIA
