#include "game/emulation/sound/StreamHandler.h"

#include <cstring>
#include <new>

#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/storage/Adxf.h"
#include "platform/audio/WavFileWriter.h"

namespace {

uint64_t g_nextStreamId = 0;

// These voice lines were recorded quieter than the rest and play at twice the gain.
bool IsQuietVoice(int32_t index) { return index == 165 || index == 170 || index == 184 || index == 185; }

} // namespace

std::vector<uint8_t> wav_wrapper(const uint8_t* data, uint32_t size, int32_t channels, int32_t rate) {
    std::vector<uint8_t> image(44 + size_t(size));
    zvp::WriteWavHeader(image.data(), rate, channels, size);
    if (size) std::memcpy(image.data() + 44, data, size);
    return image;
}

CAudioStream::CAudioStream(uint64_t id, bool loop) : id_(id), loop_(loop ? 1 : 0) {}

CAudioStream::~CAudioStream() { delete audio_; }

bool CAudioStream::WaitsForVoice() const { return audio_ != nullptr && audio_->LastPlayFoundNoVoice(); }

bool CAudioStream::Start(int32_t rate, int32_t channels, int32_t bufferSize, CAudioSystem* system,
                         const std::string& path, int64_t volume, int32_t index) {
    if (!system || bufferSize <= 0 || !g_tlsndSoundOn) return false;
    delete audio_;
    audio_ = new CAudio(system);
    AdxfFileHandle* handle = nullptr;
    if (index >= 0) {
        handle = ADXF_OpenFile(kVoicePartition, index);
        // An unregistered voice archive or an index outside it has nothing to play.
        if (!handle) return false;
        audio_->SetSourceMemory(handle->data, int32_t(handle->size), nullptr, path);
    } else {
        std::vector<uint8_t> raw;
        if (!GameFileReadAll(path, &raw)) return false;
        wrapped_ = wav_wrapper(raw.data(), uint32_t(raw.size()), channels, rate);
        audio_->SetSourceMemory(wrapped_.data(), int32_t(wrapped_.size()), nullptr, path);
    }
    float gain = tlsndVolumeToGain(volume, 1.0f);
    if (IsQuietVoice(index)) gain *= 2.0f;
    audio_->SetVolume(gain);
    // The voice archive stays registered while its lines play, so the bytes outlive the
    // handle.
    const bool played = audio_->Play(loop_ != 0);
    ADXF_CloseFile(handle);
    return played;
}

CStreamHandler::CStreamHandler() = default;

CStreamHandler::~CStreamHandler() {
    for (CAudioStream* stream : playing_) delete stream;
    playing_.clear();
}

void CStreamHandler::Request(int32_t rate, int32_t channels, CAudioSystem* system, const std::string& path,
                             int64_t volume, int32_t index) {
    if (!g_tlsndSoundOn || !enabled_) return;
    StreamRequest request;
    request.rate = rate;
    request.channels = channels;
    request.system = system;
    request.path = path;
    request.volume = volume;
    request.loop = 0;
    request.index = index;
    pending_.push_back(std::move(request));
}

void CStreamHandler::Update() {
    if (!g_tlsndSoundOn) return;
    while (!pending_.empty()) {
        const StreamRequest& request = pending_.front();
        auto* stream = new CAudioStream(g_nextStreamId++, request.loop != 0);
        if (!stream->Start(request.rate, request.channels, kBufferSize, request.system, request.path, request.volume,
                           request.index)) {
            // A line waiting for a free voice stays first in the queue and is tried again at
            // the next update. One that can never play (no data, a sound the back end cannot
            // open) is dropped instead: retried forever, it would hold back every later line.
            // Either way the lines after it wait for the next update.
            const bool retry = stream->WaitsForVoice();
            delete stream;
            if (!retry) pending_.pop_front();
            break;
        }
        playing_.push_back(stream);
        pending_.pop_front();
    }
    busy_ = 0;
    for (auto it = playing_.begin(); it != playing_.end();) {
        CAudio* audio = (*it)->GetAudio();
        // A stream whose sound lost (or never kept) its voice can never finish: it is
        // over, not playing forever.
        const bool over = !audio || !audio->GetVoice() || audio->GetState() == Quelm::MEDIA::AUDIO_STATE_FINISHED;
        if (over) {
            delete *it;
            it = playing_.erase(it);
        } else {
            busy_ = 1;
            ++it;
        }
    }
}

void CStreamHandler::StopAll(int64_t id) {
    if (g_tlsndSoundOn) {
        for (auto it = playing_.begin(); it != playing_.end();) {
            if (id == -1 || int64_t((*it)->GetId()) == id) {
                if ((*it)->GetAudio()) (*it)->GetAudio()->Stop();
                delete *it;
                it = playing_.erase(it);
            } else {
                ++it;
            }
        }
    }
    busy_ = 0;
    // The list is emptied either way; what is left goes with it rather than leaking (its
    // sound stops as its voice returns to the pool).
    for (CAudioStream* stream : playing_) delete stream;
    playing_.clear();
}
