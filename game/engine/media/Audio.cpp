/*
 * Keeps the sounds of a back end from creation to deletion, and makes the back end itself from its
 * type code. A sound enters the registry through one of the Add calls, after its Reset and a
 * successful open. Release only marks it; the next Update closes and deletes it, as it does with
 * finished sounds that asked for that. Entries stay sorted by address, which the binary searches
 * rely on.
 */
#include "game/engine/media/Audio.h"

#include <algorithm>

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

std::vector<AudioRegistry::Entry>::iterator AudioRegistry::Find(OC_Audio* audio) {
    // std::less orders unrelated pointers consistently, which a bare < does not promise. The
    // search gives the first entry not below audio, so the caller still has to compare for
    // equality.
    auto it = std::lower_bound(sounds_.begin(), sounds_.end(), audio,
                               [](const Entry& e, OC_Audio* a) { return std::less<OC_Audio*>()(e.first, a); });
    return it != sounds_.end() && it->first == audio ? it : sounds_.end();
}

// Kept once, in identity order, as the walk of Update has always gone.
void AudioRegistry::Insert(OC_Audio* audio) {
    auto it = std::lower_bound(sounds_.begin(), sounds_.end(), audio,
                               [](const Entry& e, OC_Audio* a) { return std::less<OC_Audio*>()(e.first, a); });
    if (it == sounds_.end() || it->first != audio) sounds_.insert(it, Entry{audio, false});
}

bool AudioRegistry::Contains(OC_Audio* audio) const {
    return const_cast<AudioRegistry*>(this)->Find(audio) != sounds_.end();
}

OC_Audio* AudioRegistry::AddEmpty(OC_Audio* audio) {
    if (!audio) return nullptr;
    audio->Reset();
    Insert(audio);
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
    Insert(audio);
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
    Insert(audio);
    return audio;
}

int32_t AudioRegistry::Release(OC_Audio* audio) {
    auto it = Find(audio);
    if (it == sounds_.end()) return 0;
    // Marking leaves the array alone, so a sound may be released from inside the walk of Update.
    // The pointer stays valid, and counted, until the entry is removed; releasing it twice before
    // then answers 1 both times.
    it->second = true;
    return 1;
}

void AudioRegistry::Update() {
    size_t kept = 0;
    for (size_t i = 0; i < sounds_.size(); ++i) {
        OC_Audio* audio = sounds_[i].first;
        // Read before the sound's own Update: a mark set during that call is acted on in the next
        // round.
        bool remove = sounds_[i].second;
        if (!remove) {
            audio->Update();
            remove =
                audio->GetState() == AUDIO_STATE_FINISHED && (audio->GetPlayFlags() & AUDIO_PLAY_DELETE_WHEN_FINISHED);
        }
        if (remove) {
            audio->Close();
            delete audio;
        } else {
            // Survivors move down in order. With A, B, C and B removed, C goes from slot 2 to slot
            // 1 and the resize leaves two entries, still sorted.
            sounds_[kept++] = sounds_[i];
        }
    }
    sounds_.resize(kept);
}

void AudioRegistry::Shutdown() {
    for (auto& entry : sounds_) {
        entry.first->Stop();
        entry.first->Close();
        delete entry.first;
    }
    // Leaves the destructor nothing to delete a second time.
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
