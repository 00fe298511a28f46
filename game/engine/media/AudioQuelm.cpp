/*
 * Tracks the most recently made PCM back end in a file-level pointer and pauses or resumes its
 * sounds as a group. A sound paused by the group call is marked, and only marked sounds are
 * resumed, so those already paused stay as they were.
 */
#include "game/engine/media/AudioQuelm.h"

namespace Quelm::MEDIA {

namespace {
OC_AudioSystemQuelm* g_pcmSystem = nullptr;
} // namespace

// Opens and plays go to the output voice; no output device here makes one, so a source has
// nowhere to go and they fail.
bool OC_AudioQuelm::OpenFile(const char*, const AudioOpenParams*, int32_t) { return false; }
bool OC_AudioQuelm::OpenMemory(const void*, int32_t, const AudioOpenParams*) { return false; }

bool OC_AudioQuelm::Play(int32_t playFlags) {
    playFlags_ = playFlags;
    return false;
}

OC_AudioSystemQuelm::OC_AudioSystemQuelm() { g_pcmSystem = this; }

OC_AudioSystemQuelm::~OC_AudioSystemQuelm() {
    // A newer back end may have taken the pointer; destroying the older one must then leave it.
    if (g_pcmSystem == this) g_pcmSystem = nullptr;
}

OC_AudioSystemQuelm* OC_AudioSystemQuelm::Current() { return g_pcmSystem; }

void PausePcmAudio() {
    OC_AudioSystemQuelm* system = g_pcmSystem;
    if (!system) return;
    system->SetPaused(true);
    system->Registry().ForEach([](OC_Audio* audio) {
        // The cast holds because CreateAudio() puts only OC_AudioQuelm objects in this registry.
        auto* sound = static_cast<OC_AudioQuelm*>(audio);
        if (sound->GetState() == AUDIO_STATE_PAUSED) return;
        sound->SetPausedBySystem(true);
        sound->Pause();
    });
}

void ResumePcmAudio() {
    OC_AudioSystemQuelm* system = g_pcmSystem;
    if (!system) return;
    system->SetPaused(false);
    system->Registry().ForEach([](OC_Audio* audio) {
        auto* sound = static_cast<OC_AudioQuelm*>(audio);
        if (!sound->IsPausedBySystem()) return;
        sound->SetPausedBySystem(false);
        sound->Resume();
    });
}

} // namespace Quelm::MEDIA
