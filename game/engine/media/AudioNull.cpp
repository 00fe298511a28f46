/*
 * Carries out the state changes of a silent sound: both opens unload first, so each starts from
 * full volume and an unknown duration, and neither looks at its source.
 */
#include "game/engine/media/AudioNull.h"

namespace Quelm::MEDIA {

void OC_AudioNull::Reset() {
    state_ = AUDIO_STATE_CLOSED;
    volume_ = 1.0f;
    duration_ = -1.0f;
}

void OC_AudioNull::Unload() {
    Stop();
    // Must follow Stop(), which leaves the state at stopped.
    state_ = AUDIO_STATE_CLOSED;
    path_.clear();
    volume_ = 1.0f;
    duration_ = -1.0f;
}

bool OC_AudioNull::OpenFile(const char* path, const AudioOpenParams*, int32_t) {
    Unload();
    // A std::string must not be built from a null pointer, so null becomes an empty path.
    path_ = path ? path : "";
    state_ = AUDIO_STATE_OPENED;
    return true;
}

bool OC_AudioNull::OpenMemory(const void*, int32_t, const AudioOpenParams*) {
    Unload();
    state_ = AUDIO_STATE_OPENED;
    return true;
}

// The state moves to playing although nothing plays, and the answer says so.
bool OC_AudioNull::Play(int32_t playFlags) {
    playFlags_ = playFlags;
    state_ = AUDIO_STATE_PLAYING;
    return false;
}

bool OC_AudioNull::Pause() {
    state_ = AUDIO_STATE_PAUSED;
    return true;
}

bool OC_AudioNull::Resume() {
    state_ = AUDIO_STATE_PLAYING;
    return true;
}

// duration_ stays at -1 in this class, so an open sound answers -1000 and a closed one -1.
float OC_AudioNull::GetDuration() { return state_ != AUDIO_STATE_CLOSED ? duration_ * 1000.0f : -1.0f; }

void OC_AudioNull::SetVolume(float volume) { volume_ = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume); }

} // namespace Quelm::MEDIA
