#include "game/engine/media/AudioFFmpeg.h"

#include <cstring>

namespace Quelm::MEDIA {

namespace {

uint32_t Le16(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

} // namespace

void OC_AudioFFmpeg::Reset() {
    state_ = AUDIO_STATE_CLOSED;
    duration_ = -1.0f;
}

void OC_AudioFFmpeg::Unload() {
    Stop();
    state_ = AUDIO_STATE_CLOSED;
    path_.clear();
    duration_ = -1.0f;
}

bool OC_AudioFFmpeg::OpenFile(const char*, const AudioOpenParams*, int32_t) {
    Unload();
    state_ = AUDIO_STATE_OPENED;
    return true;
}

bool OC_AudioFFmpeg::OpenMemory(const void* data, int32_t size, const AudioOpenParams*) {
    Unload();
    // The header fields sit in the first 44 bytes; shorter data is not read past its end,
    // and a header that gives no rate, channels or sample size has no length to compute.
    const auto* b = static_cast<const unsigned char*>(data);
    if (!b || size < 44 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
    const uint32_t channels = Le16(b + 22);
    const uint32_t rate = Le32(b + 24);
    const uint32_t bits = Le16(b + 34);
    const uint32_t dataBytes = Le32(b + 40);
    const double bitsPerSecond = double(rate) * double(channels) * double(bits);
    if (bitsPerSecond <= 0.0) return false;
    duration_ = float(double(dataBytes) * 8.0 / bitsPerSecond);
    state_ = AUDIO_STATE_OPENED;
    return true;
}

bool OC_AudioFFmpeg::Play(int32_t playFlags) {
    playFlags_ = playFlags;
    state_ = AUDIO_STATE_PLAYING;
    return false;
}

bool OC_AudioFFmpeg::Pause() {
    state_ = AUDIO_STATE_PAUSED;
    return true;
}

bool OC_AudioFFmpeg::Resume() {
    state_ = AUDIO_STATE_PLAYING;
    return true;
}

float OC_AudioFFmpeg::GetDuration() { return state_ != AUDIO_STATE_CLOSED ? duration_ * 1000.0f : -1.0f; }

} // namespace Quelm::MEDIA
