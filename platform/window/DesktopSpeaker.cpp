#include "platform/window/DesktopSpeaker.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace zvp {

namespace {

constexpr int kDeviceBufferFrames = 1024;
constexpr size_t kQueueFrames = 32768;
// Paced: how far the producer may run ahead of the device before it waits for it, and how
// long it waits before it drops instead (a device that stopped taking frames).
constexpr size_t kPacedLeadFrames = audio::kSpeakerSamplingRate / 2;
constexpr auto kPacedProducerWait = std::chrono::seconds(2);
// Real time: the lead the device starts (and restarts) with, and the most it may grow to
// before the oldest frames go. The lead covers the game's longest frames (a screen's set-up,
// such as the race's after driver select, takes several frames' time in one) with the
// device's buffer on top: about 93 ms of latency, and no hole.
constexpr size_t kRealTimeStartLead = 4096;
constexpr size_t kRealTimeMaxLead = kRealTimeStartLead + audio::kSpeakerSamplingRate / 10;
// Ramps that keep a jump in the stream from clicking.
constexpr int kRampFrames = 64;
// The fade the stream ends with when the device closes (about 12 ms).
constexpr int kCloseFadeFrames = 512;

// ALSA prints its own lines ("ALSA lib ...") on standard error when SDL tries a device that
// is not there; the reason reaches the caller through SDL's error anyway. SDL loads the
// library itself, so its error handler is set through the same shared object, when there is
// one, before SDL opens it.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    static const bool done = [] {
        // Kept loaded: the handler must outlive every later open of the library by SDL.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) return false;
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set != nullptr) set(&QuietAlsa);
        return true;
    }();
    (void)done;
}

} // namespace

struct DesktopSpeaker::State {
    SDL_AudioDeviceID device = 0;
    bool paced = false;
    int bufferFrames = kDeviceBufferFrames;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int16_t> queue = std::vector<int16_t>(2 * kQueueFrames);
    size_t head = 0; // frame index of the oldest queued frame
    size_t count = 0;
    bool closing = false;
    bool closed = false;
    bool starved = true; // real time: silent until the start lead is queued
    int fadeIn = 0;
    int16_t last[2] = {0, 0};
    int16_t pushedLast[2] = {0, 0};
    uint64_t played = 0;
    uint64_t underruns = 0;
    uint64_t dropped = 0;

    int16_t* At(size_t i) { return &queue[2 * ((head + i) % kQueueFrames)]; }

    // Drops the n oldest queued frames, cross-fading from what would have played into what
    // plays instead.
    void DropOldest(size_t n) {
        n = std::min(n, count);
        if (n == 0) return;
        const size_t ramp = std::min<size_t>(kRampFrames, count - n);
        for (size_t i = 0; i < ramp; ++i) {
            const float t = float(i + 1) / float(ramp + 1);
            int16_t* from = At(i);
            int16_t* to = At(n + i);
            for (int c = 0; c < 2; ++c) to[c] = int16_t(std::lround(float(from[c]) * (1.0f - t) + float(to[c]) * t));
        }
        if (ramp == 0) fadeIn = kRampFrames;
        head = (head + n) % kQueueFrames;
        count -= n;
        dropped += n;
    }

    void Push(const int16_t* frames, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            int16_t* slot = &queue[2 * ((head + count) % kQueueFrames)];
            slot[0] = frames[2 * i];
            slot[1] = frames[2 * i + 1];
            ++count;
        }
        if (n > 0) {
            pushedLast[0] = frames[2 * (n - 1)];
            pushedLast[1] = frames[2 * (n - 1) + 1];
        }
    }

    // The stream's end: from its last frame down to silence, so that the device never stops
    // on a sample far from zero.
    void PushCloseFade() {
        int16_t ramp[2 * 64];
        const int16_t from[2] = {pushedLast[0], pushedLast[1]};
        for (int done = 0; done < kCloseFadeFrames && count < kQueueFrames;) {
            const int n = std::min({64, kCloseFadeFrames - done, int(kQueueFrames - count)});
            for (int i = 0; i < n; ++i) {
                const float g = float(kCloseFadeFrames - 1 - (done + i)) / float(kCloseFadeFrames);
                ramp[2 * i] = int16_t(std::lround(from[0] * g));
                ramp[2 * i + 1] = int16_t(std::lround(from[1] * g));
            }
            Push(ramp, size_t(n));
            done += n;
        }
    }

    // Fills out with `need` frames: the queue's, then (only when starved or closing) a
    // fade of the last frame played down to silence.
    void Fill(int16_t* out, size_t need) {
        const size_t take = std::min(need, count);
        for (size_t i = 0; i < take; ++i) {
            const int16_t* s = At(i);
            float gain = 1.0f;
            if (fadeIn > 0) {
                gain = float(kRampFrames - fadeIn) / float(kRampFrames);
                --fadeIn;
            }
            out[2 * i] = int16_t(std::lround(s[0] * gain));
            out[2 * i + 1] = int16_t(std::lround(s[1] * gain));
        }
        if (take > 0) {
            last[0] = out[2 * (take - 1)];
            last[1] = out[2 * (take - 1) + 1];
        }
        head = (head + take) % kQueueFrames;
        count -= take;
        played += take;
        for (size_t i = take; i < need; ++i) {
            const size_t k = i - take;
            const float g = k < size_t(kRampFrames) ? float(kRampFrames - 1 - k) / float(kRampFrames) : 0.0f;
            out[2 * i] = int16_t(std::lround(last[0] * g));
            out[2 * i + 1] = int16_t(std::lround(last[1] * g));
        }
        if (take < need) last[0] = last[1] = 0;
    }

    static void Callback(void* user, Uint8* stream, int len) {
        auto* s = static_cast<State*>(user);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const size_t need = size_t(len) / (2 * sizeof(int16_t));
        std::unique_lock<std::mutex> lock(s->mutex);
        if (s->paced) {
            // The host clock's time is the game's: the device waits for it.
            while (s->count < need && !s->closing) s->changed.wait_for(lock, std::chrono::milliseconds(50));
            s->Fill(out, need);
        } else if (s->starved) {
            if (s->count >= kRealTimeStartLead + need) {
                s->starved = false;
                s->fadeIn = kRampFrames;
                s->Fill(out, need);
            } else {
                std::memset(stream, 0, size_t(len));
            }
        } else {
            if (s->count < need && !s->closing) {
                // The game fell behind: fade out, and wait for a lead again.
                s->underruns++;
                s->starved = true;
            }
            s->Fill(out, need);
        }
        s->changed.notify_all();
    }
};

DesktopSpeaker::DesktopSpeaker(std::unique_ptr<State> state) : s_(std::move(state)) {}

DesktopSpeaker::~DesktopSpeaker() { Close(); }

std::unique_ptr<DesktopSpeaker> DesktopSpeaker::Open(bool pacedByHostClock, std::string* error) {
    QuietAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->paced = pacedByHostClock;
    state->starved = !pacedByHostClock;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = audio::kSpeakerSamplingRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = &State::Callback;
    want.userdata = state.get();
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the device takes.
    state->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (state->device == 0) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    state->bufferFrames = have.samples > 0 ? have.samples : kDeviceBufferFrames;
    SDL_PauseAudioDevice(state->device, 0);
    return std::unique_ptr<DesktopSpeaker>(new DesktopSpeaker(std::move(state)));
}

void DesktopSpeaker::Write(const int16_t* frames, uint32_t count) {
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (s_->closed || s_->closing) return;
    while (count > 0) {
        const size_t piece = std::min<size_t>(count, 4096);
        if (s_->paced) {
            const auto deadline = std::chrono::steady_clock::now() + kPacedProducerWait;
            while (s_->count + piece > kPacedLeadFrames) {
                if (s_->changed.wait_until(lock, deadline) == std::cv_status::timeout) {
                    s_->DropOldest(s_->count + piece - kPacedLeadFrames);
                    break;
                }
            }
        } else if (s_->count + piece > kRealTimeMaxLead) {
            // The device fell behind: catch up to the start lead at once.
            s_->DropOldest(s_->count + piece - kRealTimeStartLead);
        }
        s_->Push(frames, piece);
        frames += 2 * piece;
        count -= uint32_t(piece);
    }
    s_->changed.notify_all();
}

void DesktopSpeaker::Close() {
    if (!s_ || s_->closed) return;
    {
        std::unique_lock<std::mutex> lock(s_->mutex);
        if (!s_->paced && s_->starved) {
            // The device has already faded out and waits for a lead that will not come.
            s_->count = 0;
        } else {
            s_->PushCloseFade();
        }
        // What is queued still plays (the device's thread takes it), within reason: the
        // device takes the last part of a buffer now, and pads it with silence.
        s_->closing = true;
        s_->changed.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (s_->count > 0)
            if (s_->changed.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    SDL_CloseAudioDevice(s_->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->closed = true;
}

uint64_t DesktopSpeaker::PlayedFrames() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->played;
}

uint64_t DesktopSpeaker::Underruns() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->underruns;
}

uint64_t DesktopSpeaker::DroppedFrames() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->dropped;
}

} // namespace zvp
