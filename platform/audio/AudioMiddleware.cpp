#include "platform/audio/AudioMiddleware.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/audio/WavFileWriter.h"
#include "platform/time/HostClock.h"

namespace zvp::audio {

namespace {

constexpr int kMaxPools = 8;
constexpr int kDecodeFrames = 256;
constexpr int kMaxMixFrames = 4096;
// A stall longer than this is not caught up: the output simply skips the time.
constexpr double kMaxCatchUpSeconds = 5.0;
// The output stopping and starting again ramps over this many frames (about 6 ms): short
// enough not to be heard as a fade, long enough not to be heard as a click.
constexpr int kOutputFadeFrames = 256;
constexpr int kSilenceChunkFrames = 1024;
constexpr int kVolumeRampFrames = 256;
constexpr uint32_t kMaxFileBytes = 256u << 20;

struct VoicePoolState {
    bool used = false;
    StandardVoicePoolConfig config;
    int32_t inUse = 0;
};

} // namespace

struct VoicePool {
    int index;
};

struct Player {
    PlayerConfig config;
    // source
    const uint8_t* data = nullptr;
    int32_t dataSize = 0;
    char path[256] = {};
    bool hasFile = false;
    // stored settings
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = false;
    // the current playback
    PlaybackId id = kInvalidPlaybackId;
    PlayerStatus status = kPlayerStop;
    bool opened = false;
    int pool = -1;
    uint8_t* fileBytes = nullptr;
    uint32_t fileSize = 0;
    AudioStreamDecoder decoder;
    float appliedVolume = 1.0f;
    float appliedPan = 0.0f;
    // the volume the mix is at: it follows appliedVolume over kVolumeRampFrames, so a
    // volume set at once does not click
    float mixVolume = 1.0f;
    // what the playback added to the mix's last frame: a playback cut short fades out from
    // there instead of stopping dead
    float lastOut[2] = {0.0f, 0.0f};
    double step = 1.0;
    double frac = 0.0;
    int16_t cur[2] = {0, 0};
    int16_t next[2] = {0, 0};
    bool dataEnded = false;
    int64_t played = 0;
    int16_t dec[kDecodeFrames * kMaxDecodeChannels] = {};
    int decCount = 0;
    int decPos = 0;
    bool decHeard = false; // dec holds decoded samples (not a skipped stretch)
    // format of the last opened playback, kept until the next start
    PlaybackId formatId = kInvalidPlaybackId;
    FormatInfo format;
};

namespace {

struct Library {
    bool initialised = false;
    LibraryConfig config;
    AllocFunc alloc = nullptr;
    FreeFunc free = nullptr;
    void* allocObject = nullptr;
    // the pair in force when the library was initialised: what it allocated goes back there
    AllocFunc liveAlloc = nullptr;
    FreeFunc liveFree = nullptr;
    void* liveObject = nullptr;
    ErrorCallback error = nullptr;
    void* errorUser = nullptr;
    StartObserver startObserver = nullptr;
    void* startObserverUser = nullptr;
    Player** players = nullptr;
    // Slots [0, playerSlots) have held a player; the ones past it never did, so the per-step
    // walks stop there.
    int32_t playerSlots = 0;
    VoicePoolState pools[kMaxPools];
    VoicePool poolHandles[kMaxPools];
    PlaybackId nextId = 0;
    uint64_t steps = 0;
    // output
    bool suspended = false;
    bool sessionActive = true;
    uint64_t mixedFrames = 0;
    float bufferSeconds = 0.010666667f;
    float* mix = nullptr;
    int16_t* pcm = nullptr;
    // the fading remains of playbacks cut short (stopped, paused, restarted)
    float release[2] = {0.0f, 0.0f};
    int releaseLeft = 0;
    int32_t peak = 0;
    WavFileWriter wav;
};

Library& Lib() {
    static Library library;
    return library;
}

struct SystemTrack {
    SystemTrackId id = kNoSystemTrack;
    // Held weakly: a track whose owner let its samples go is gone with them.
    std::weak_ptr<const std::vector<int16_t>> pcm;
    int64_t first = 0;
    // once stopped, the stream frames its fade-out starts and ends at
    uint64_t stopAt = UINT64_MAX;
    uint64_t silentFrom = UINT64_MAX;
};

// The speaker's stream outlives the library: it starts with the process's clock.
struct Speaker {
    std::vector<SystemTrack> tracks;
    SystemTrackId nextTrack = kNoSystemTrack;
    std::vector<OutputSink*> sinks;
    uint64_t frames = 0;
    // whether the last stretch of the stream was the mix (else silence)
    bool mixing = false;
    int16_t last[2] = {0, 0};
    int fadeIn = 0;
    int tail = 0;
    int16_t tailFrom[2] = {0, 0};
    int16_t chunk[2 * kSilenceChunkFrames] = {};
};

// Never destroyed: players and sounds held by the program's own statics (a splash still
// playing when the run ends) stop their tracks while the process exits, after a plain static
// here would already be gone.
Speaker& Spk() {
    static Speaker* const speaker = new Speaker;
    return *speaker;
}

uint64_t HostFrame(double now) {
    const double frames = std::floor(now * double(kSpeakerSamplingRate) + 1e-6);
    return frames > 0.0 ? uint64_t(frames) : 0;
}

// The system's tracks laid into `count` frames of the stream that start at stream frame `at`.
void AddSystemTracks(int16_t* frames, uint32_t count, uint64_t at) {
    for (const SystemTrack& t : Spk().tracks) {
        const auto pcm = t.pcm.lock();
        if (!pcm) continue;
        const int64_t length = int64_t(pcm->size() / 2);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t f = at + i;
            const int64_t k = int64_t(f) - t.first;
            if (k < 0) continue;
            if (k >= length || f >= t.silentFrom) break;
            float g = 1.0f;
            if (f >= t.stopAt) g = float(t.silentFrom - f - 1) / float(kOutputFadeFrames);
            for (int c = 0; c < 2; ++c) {
                const long v = frames[2 * i + c] + std::lround((*pcm)[size_t(2 * k + c)] * g);
                frames[2 * i + c] = int16_t(std::clamp(v, -32768L, 32767L));
            }
        }
    }
}

// Tracks the stream has played out go.
void RetireSystemTracks() {
    Speaker& spk = Spk();
    const auto done = [&spk](const SystemTrack& t) {
        const auto pcm = t.pcm.lock();
        return !pcm || t.first + int64_t(pcm->size() / 2) <= int64_t(spk.frames) || t.silentFrom <= spk.frames;
    };
    spk.tracks.erase(std::remove_if(spk.tracks.begin(), spk.tracks.end(), done), spk.tracks.end());
}

void SendToSinks(const int16_t* frames, uint32_t count) {
    Speaker& spk = Spk();
    for (OutputSink* sink : spk.sinks) sink->Write(frames, count);
    spk.frames += count;
    if (count > 0) {
        spk.last[0] = frames[2 * (count - 1)];
        spk.last[1] = frames[2 * (count - 1) + 1];
    }
}

// n frames of the stream without the mix: the fading tail of what played last, then zeros.
void PadSilence(uint64_t n) {
    Speaker& spk = Spk();
    if (spk.mixing) {
        spk.mixing = false;
        spk.tail = kOutputFadeFrames;
        spk.tailFrom[0] = spk.last[0];
        spk.tailFrom[1] = spk.last[1];
    }
    if (spk.sinks.empty()) {
        spk.frames += n;
        spk.tail = 0;
        spk.last[0] = spk.last[1] = 0;
        return;
    }
    while (n > 0) {
        const uint32_t count = uint32_t(std::min<uint64_t>(n, kSilenceChunkFrames));
        for (uint32_t i = 0; i < count; ++i) {
            int16_t l = 0, r = 0;
            if (spk.tail > 0) {
                const float g = float(spk.tail - 1) / float(kOutputFadeFrames);
                l = int16_t(std::lround(spk.tailFrom[0] * g));
                r = int16_t(std::lround(spk.tailFrom[1] * g));
                spk.tail--;
            }
            spk.chunk[2 * i] = l;
            spk.chunk[2 * i + 1] = r;
        }
        AddSystemTracks(spk.chunk, count, spk.frames);
        SendToSinks(spk.chunk, count);
        n -= count;
    }
}

void Report(const char* format, int32_t a1 = 0, int32_t a2 = 0) {
    Library& lib = Lib();
    if (lib.error) lib.error(format, a1, a2, lib.errorUser);
}

void* Allocate(size_t size) {
    Library& lib = Lib();
    if (size > 0x7FFFFFFFu) return nullptr;
    void* p = lib.liveAlloc ? lib.liveAlloc(lib.liveObject, uint32_t(size)) : std::malloc(size);
    if (!p) Report("E1001: memory allocation of %d bytes failed", int32_t(size));
    return p;
}

void Release(void* p) {
    if (!p) return;
    Library& lib = Lib();
    if (lib.liveFree) {
        lib.liveFree(lib.liveObject, p);
    } else {
        std::free(p);
    }
}

template <typename T>
T* New() {
    void* p = Allocate(sizeof(T));
    return p ? new (p) T() : nullptr;
}

template <typename T>
void Delete(T* p) {
    if (!p) return;
    p->~T();
    Release(p);
}

bool OutputRunning() {
    const Library& lib = Lib();
    return !lib.suspended && lib.sessionActive;
}

bool SinksTakeTheMix() { return !Spk().sinks.empty() && Lib().config.outputSamplingRate == kSpeakerSamplingRate; }

// Only a WAV file or a sink takes the samples; the null sink needs the playbacks' progress
// alone.
bool Heard() { return Lib().wav.IsOpen() || SinksTakeTheMix(); }

bool IsLivePlayer(PlayerHandle player) {
    Library& lib = Lib();
    if (!player || !lib.initialised) return false;
    for (int i = 0; i < lib.playerSlots; ++i) {
        if (lib.players[i] == player) return true;
    }
    return false;
}

// A handle that is null or no longer alive is reported, never followed.
PlayerHandle Checked(PlayerHandle player) {
    if (IsLivePlayer(player)) return player;
    Report("E2001: invalid player handle (%d)", player ? 1 : 0);
    return nullptr;
}

// A playback that stops while heard leaves its last value to fade out in the mix.
void FadeOutCut(Player* p) {
    Library& lib = Lib();
    if (!p->opened || (p->lastOut[0] == 0.0f && p->lastOut[1] == 0.0f)) return;
    const float left = float(lib.releaseLeft) / float(kVolumeRampFrames);
    for (int c = 0; c < 2; ++c) {
        lib.release[c] = lib.release[c] * left + p->lastOut[c];
        p->lastOut[c] = 0.0f;
    }
    lib.releaseLeft = kVolumeRampFrames;
}

void EndPlayback(Player* p, PlayerStatus status) {
    Library& lib = Lib();
    // A playback that reaches its end ends as its data does.
    if (status != kPlayerPlayEnd) FadeOutCut(p);
    if (p->pool >= 0 && p->pool < kMaxPools && lib.pools[p->pool].used) lib.pools[p->pool].inUse--;
    p->pool = -1;
    Release(p->fileBytes);
    p->fileBytes = nullptr;
    p->fileSize = 0;
    p->opened = false;
    p->status = status;
}

int TakeVoice() {
    Library& lib = Lib();
    for (int i = 0; i < kMaxPools; ++i) {
        VoicePoolState& pool = lib.pools[i];
        if (!pool.used || pool.inUse >= pool.config.numVoices) continue;
        pool.inUse++;
        return i;
    }
    return -1;
}

bool LoadFile(Player* p) {
    FILE* f = std::fopen(p->path, "rb");
    if (!f) {
        Report("E3001: cannot open the file of playback %d", int32_t(p->id));
        return false;
    }
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && uint64_t(size) <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            p->fileBytes = static_cast<uint8_t*>(Allocate(size_t(size)));
            if (p->fileBytes && std::fread(p->fileBytes, 1, size_t(size), f) == size_t(size)) {
                p->fileSize = uint32_t(size);
                ok = true;
            }
        }
    }
    std::fclose(f);
    if (!ok) Report("E3002: cannot read the file of playback %d", int32_t(p->id));
    return ok;
}

// The next source frame. Nobody hears the null sink, so there the decoder only moves on
// (the same frames, loops and end as decoding) and the frames read are silence.
bool NextFrame(Player* p, int16_t out[2], bool heard) {
    if (p->decPos >= p->decCount) {
        p->decCount = int(heard ? p->decoder.Read(p->dec, kDecodeFrames, true) : p->decoder.Skip(kDecodeFrames, true));
        p->decHeard = heard;
        p->decPos = 0;
        if (p->decCount == 0) return false;
    }
    if (p->decHeard) {
        const int channels = p->decoder.Info().numChannels;
        const int16_t* s = p->dec + p->decPos * channels;
        out[0] = s[0];
        out[1] = channels > 1 ? s[1] : s[0];
    } else {
        out[0] = out[1] = 0;
    }
    p->decPos++;
    return true;
}

// Opens the source of a playback that is preparing: the first server step after Start.
void Prepare(Player* p) {
    Library& lib = Lib();
    const uint8_t* bytes = p->data;
    size_t size = size_t(std::max(p->dataSize, 0));
    if (p->hasFile) {
        if (!LoadFile(p)) {
            EndPlayback(p, kPlayerError);
            return;
        }
        bytes = p->fileBytes;
        size = p->fileSize;
    }
    if (!p->decoder.Open(bytes, size)) {
        Report("E3003: playback %d holds no audio this library can decode", int32_t(p->id));
        EndPlayback(p, kPlayerError);
        return;
    }
    const AudioHeaderInfo& info = p->decoder.Info();
    p->opened = true;
    p->status = kPlayerPlaying;
    p->step = double(info.samplingRate) / double(lib.config.outputSamplingRate);
    p->frac = 0.0;
    p->played = 0;
    p->decCount = p->decPos = 0;
    p->dataEnded = false;
    p->cur[0] = p->cur[1] = p->next[0] = p->next[1] = 0;
    p->lastOut[0] = p->lastOut[1] = 0.0f;
    const bool heard = Heard();
    if (!NextFrame(p, p->cur, heard)) {
        p->dataEnded = true;
    } else if (!NextFrame(p, p->next, heard)) {
        p->next[0] = p->next[1] = 0;
        p->dataEnded = true;
    }
    p->formatId = p->id;
    p->format.samplingRate = info.samplingRate;
    p->format.numSamples = info.numSamples;
    p->format.numChannels = info.numChannels;
    p->format.loop = info.loop;
    p->format.loopStart = info.loopStart;
    p->format.loopEnd = info.loopEnd;
    if (info.numSamples == 0) EndPlayback(p, kPlayerPlayEnd);
}

void Gains(float volume, float pan, float* left, float* right) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    *left = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    *right = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

// Mixes n output frames of one playback into the accumulator.
void MixPlayer(Player* p, float* acc, int n) {
    float gl, gr;
    Gains(p->mixVolume, p->appliedPan, &gl, &gr);
    const float rampStep = 1.0f / float(kVolumeRampFrames);
    for (int i = 0; i < n; ++i) {
        if (p->mixVolume != p->appliedVolume) {
            const float d = p->appliedVolume - p->mixVolume;
            p->mixVolume = std::fabs(d) <= rampStep ? p->appliedVolume : p->mixVolume + (d > 0 ? rampStep : -rampStep);
            Gains(p->mixVolume, p->appliedPan, &gl, &gr);
        }
        const float f = float(p->frac);
        const float l = float(p->cur[0]) + (float(p->next[0]) - float(p->cur[0])) * f;
        const float r = float(p->cur[1]) + (float(p->next[1]) - float(p->cur[1])) * f;
        p->lastOut[0] = l * gl;
        p->lastOut[1] = r * gr;
        acc[2 * i] += p->lastOut[0];
        acc[2 * i + 1] += p->lastOut[1];
        p->frac += p->step;
        while (p->frac >= 1.0) {
            p->frac -= 1.0;
            p->played++;
            if (p->dataEnded) {
                EndPlayback(p, kPlayerPlayEnd);
                return;
            }
            p->cur[0] = p->next[0];
            p->cur[1] = p->next[1];
            if (!NextFrame(p, p->next, true)) {
                p->next[0] = p->next[1] = 0;
                p->dataEnded = true;
            }
        }
    }
}

// Moves a playback nobody hears on by k source frames, as MixPlayer's steps would one by one:
// each counts as played, the one after the data's end ends the playback.
void ConsumeSilently(Player* p, int64_t k) {
    while (k > 0) {
        if (p->dataEnded) {
            p->played++;
            EndPlayback(p, kPlayerPlayEnd);
            return;
        }
        const int64_t skipped = std::min<int64_t>(k, p->decCount - p->decPos);
        if (skipped > 0) {
            p->played += skipped;
            p->decPos += int(skipped);
            k -= skipped;
            continue;
        }
        p->played++;
        k--;
        if (!NextFrame(p, p->next, false)) p->dataEnded = true;
    }
}

// Whole multiples of 2^-20: sums of such steps and phases below 2^32 are exact in a double.
bool OnFineGrid(double v) {
    const double scaled = v * 1048576.0;
    return scaled == std::floor(scaled) && std::fabs(v) < 4096.0;
}

// What MixPlayer does to a playback's position, clock and end, for n output frames nobody
// hears. The resampling phase is a double sum, and the end must fall on the same output
// frame as when mixed: where the rate ratio is a fine binary fraction (the same rate, half,
// a quarter) every partial sum is exact and the n steps add up in one go; other ratios
// take the steps one by one, as the mixer rounds them.
void AdvancePlayer(Player* p, int n) {
    if (OnFineGrid(p->step) && OnFineGrid(p->frac)) {
        const double total = p->frac + double(n) * p->step;
        const double consumed = std::floor(total);
        p->frac = total - consumed;
        ConsumeSilently(p, int64_t(consumed));
    } else {
        for (int i = 0; i < n && p->opened; ++i) {
            p->frac += p->step;
            int64_t k = 0;
            while (p->frac >= 1.0) {
                p->frac -= 1.0;
                k++;
            }
            ConsumeSilently(p, k);
        }
    }
    p->cur[0] = p->cur[1] = p->next[0] = p->next[1] = 0;
    p->mixVolume = p->appliedVolume;
    p->lastOut[0] = p->lastOut[1] = 0.0f;
}

void MixFrames(uint64_t frames) {
    Library& lib = Lib();
    const int bufferFrames =
        std::clamp(int(std::lround(lib.bufferSeconds * lib.config.outputSamplingRate)), 64, kMaxMixFrames);
    const bool heard = Heard();
    while (frames > 0) {
        const int n = int(std::min<uint64_t>(frames, uint64_t(bufferFrames)));
        if (!heard) {
            for (int i = 0; i < lib.playerSlots; ++i) {
                Player* p = lib.players[i];
                if (p && p->opened && p->status == kPlayerPlaying && !p->paused) AdvancePlayer(p, n);
            }
            lib.mixedFrames += uint64_t(n);
            Spk().frames += uint64_t(n);
            frames -= uint64_t(n);
            continue;
        }
        std::fill(lib.mix, lib.mix + 2 * n, 0.0f);
        for (int i = 0; i < lib.playerSlots; ++i) {
            Player* p = lib.players[i];
            if (p && p->opened && p->status == kPlayerPlaying && !p->paused) MixPlayer(p, lib.mix, n);
        }
        for (int i = 0; i < n && lib.releaseLeft > 0; ++i) {
            const float g = float(--lib.releaseLeft) / float(kVolumeRampFrames);
            lib.mix[2 * i] += lib.release[0] * g;
            lib.mix[2 * i + 1] += lib.release[1] * g;
        }
        Speaker& spk = Spk();
        for (int i = 0; i < 2 * n; ++i) {
            float v = lib.mix[i];
            if (spk.fadeIn > 0) {
                v *= float(kOutputFadeFrames - spk.fadeIn) / float(kOutputFadeFrames);
                if (i % 2 == 1) spk.fadeIn--;
            }
            const int32_t s = int32_t(std::clamp(std::lround(v), -32768L, 32767L));
            lib.pcm[i] = int16_t(s);
            lib.peak = std::max(lib.peak, std::abs(s));
        }
        lib.wav.Append(lib.pcm, uint32_t(n));
        if (SinksTakeTheMix()) {
            // The fade when the output stops starts from the game's last sample alone.
            const int16_t last[2] = {lib.pcm[2 * (n - 1)], lib.pcm[2 * (n - 1) + 1]};
            AddSystemTracks(lib.pcm, uint32_t(n), spk.frames);
            SendToSinks(lib.pcm, uint32_t(n));
            spk.last[0] = last[0];
            spk.last[1] = last[1];
        } else {
            spk.frames += uint64_t(n);
        }
        lib.mixedFrames += uint64_t(n);
        frames -= uint64_t(n);
    }
}

// Brings the stream up to now: the mix while the output runs, else silence. Time the mix
// cannot catch up (a stall past kMaxCatchUpSeconds) is skipped as silence.
void AdvanceOutput(double now) {
    Library& lib = Lib();
    Speaker& spk = Spk();
    const uint64_t target = HostFrame(now);
    if (target <= spk.frames) {
        // A clock that went back (a test resetting it) starts the stream again, unless
        // someone listens.
        if (spk.sinks.empty()) spk.frames = target;
        return;
    }
    uint64_t frames = target - spk.frames;
    if (!lib.initialised || !OutputRunning()) {
        PadSilence(frames);
        RetireSystemTracks();
        return;
    }
    const uint64_t cap = uint64_t(kMaxCatchUpSeconds * lib.config.outputSamplingRate);
    if (frames > cap) {
        PadSilence(frames - cap);
        frames = cap;
    }
    if (!spk.mixing) {
        spk.mixing = true;
        spk.tail = 0;
        spk.fadeIn = kOutputFadeFrames;
    }
    MixFrames(frames);
    RetireSystemTracks();
}

} // namespace

void SetErrorCallback(ErrorCallback callback, void* user) {
    Lib().error = callback;
    Lib().errorUser = user;
}

void SetUserAllocator(AllocFunc alloc, FreeFunc free, void* object) {
    Library& lib = Lib();
    if (lib.initialised) {
        Report("E1002: the allocator cannot change while the library is initialised");
        return;
    }
    lib.alloc = alloc;
    lib.free = free;
    lib.allocObject = object;
}

bool InitializeLibrary(const LibraryConfig& config, void* /*work*/, int32_t /*workSize*/) {
    Library& lib = Lib();
    if (lib.initialised) {
        Report("E1003: the library is already initialised");
        return false;
    }
    if (config.outputChannels != 2 || config.outputSamplingRate < 8000 || config.outputSamplingRate > 192000 ||
        config.serverFrequency <= 0 || config.maxPlayers <= 0 || config.maxPlayers > 4096) {
        Report("E1004: invalid library configuration (%d Hz, %d channels)", config.outputSamplingRate,
               config.outputChannels);
        return false;
    }
    // Allocations must pair with the hooks in force now, even if they change later.
    if (lib.alloc && lib.free) {
        lib.liveAlloc = lib.alloc;
        lib.liveFree = lib.free;
        lib.liveObject = lib.allocObject;
    } else {
        lib.liveAlloc = nullptr;
        lib.liveFree = nullptr;
        lib.liveObject = nullptr;
    }
    lib.config = config;
    lib.players = static_cast<Player**>(Allocate(sizeof(Player*) * size_t(config.maxPlayers)));
    lib.mix = static_cast<float*>(Allocate(sizeof(float) * 2 * kMaxMixFrames));
    lib.pcm = static_cast<int16_t*>(Allocate(sizeof(int16_t) * 2 * kMaxMixFrames));
    if (!lib.players || !lib.mix || !lib.pcm) {
        Release(lib.players);
        Release(lib.mix);
        Release(lib.pcm);
        lib.players = nullptr;
        lib.mix = nullptr;
        lib.pcm = nullptr;
        return false;
    }
    std::fill(lib.players, lib.players + config.maxPlayers, nullptr);
    lib.playerSlots = 0;
    for (int i = 0; i < kMaxPools; ++i) {
        lib.pools[i] = VoicePoolState();
        lib.poolHandles[i].index = i;
    }
    lib.steps = 0;
    lib.release[0] = lib.release[1] = 0.0f;
    lib.releaseLeft = 0;
    lib.mixedFrames = 0;
    lib.peak = 0;
    lib.suspended = false;
    // Until now the speaker heard nothing; the mix starts from here.
    AdvanceOutput(HostClock::Now());
    lib.initialised = true;
    return true;
}

void FinalizeLibrary() {
    Library& lib = Lib();
    if (!lib.initialised) return;
    AdvanceOutput(HostClock::Now());
    for (int i = 0; i < lib.config.maxPlayers; ++i) {
        if (lib.players[i]) {
            EndPlayback(lib.players[i], kPlayerStop);
            Delete(lib.players[i]);
            lib.players[i] = nullptr;
        }
    }
    for (VoicePoolState& pool : lib.pools) pool = VoicePoolState();
    CloseOutputWavFile();
    Release(lib.players);
    Release(lib.mix);
    Release(lib.pcm);
    lib.players = nullptr;
    lib.playerSlots = 0;
    lib.mix = nullptr;
    lib.pcm = nullptr;
    lib.initialised = false;
    lib.liveAlloc = nullptr;
    lib.liveFree = nullptr;
    lib.liveObject = nullptr;
}

bool IsLibraryInitialized() { return Lib().initialised; }

VoicePoolHandle AllocateStandardVoicePool(const StandardVoicePoolConfig& config, void*, int32_t) {
    Library& lib = Lib();
    if (!lib.initialised) {
        Report("E1005: the library is not initialised");
        return nullptr;
    }
    if (config.numVoices <= 0 || config.maxChannels < 1 || config.maxChannels > kMaxDecodeChannels ||
        config.maxSamplingRate <= 0) {
        Report("E1006: invalid voice pool configuration (%d voices)", config.numVoices);
        return nullptr;
    }
    for (int i = 0; i < kMaxPools; ++i) {
        if (!lib.pools[i].used) {
            lib.pools[i].used = true;
            lib.pools[i].config = config;
            lib.pools[i].inUse = 0;
            return &lib.poolHandles[i];
        }
    }
    Report("E1007: no room for another voice pool");
    return nullptr;
}

void FreeVoicePool(VoicePoolHandle pool) {
    Library& lib = Lib();
    if (!pool || !lib.initialised || pool->index < 0 || pool->index >= kMaxPools) return;
    // Playbacks that hold one of its voices lose them.
    for (int i = 0; i < lib.config.maxPlayers; ++i) {
        Player* p = lib.players[i];
        if (p && p->pool == pool->index) EndPlayback(p, kPlayerStop);
    }
    lib.pools[pool->index] = VoicePoolState();
}

int32_t GetVoicePoolUsedVoices(VoicePoolHandle pool) {
    Library& lib = Lib();
    if (!pool || !lib.initialised || pool->index < 0 || pool->index >= kMaxPools) return 0;
    return lib.pools[pool->index].inUse;
}

void ExecuteServer() {
    Library& lib = Lib();
    if (!lib.initialised) return;
    lib.steps++;
    AdvanceOutput(HostClock::Now());
    // Playbacks started since the previous step open now and sound from the next one.
    for (int i = 0; i < lib.playerSlots; ++i) {
        Player* p = lib.players[i];
        if (p && p->status == kPlayerPrep) Prepare(p);
    }
}

uint64_t GetServerStepCount() { return Lib().steps; }

PlayerHandle CreatePlayer(const PlayerConfig& config, void*, int32_t) {
    Library& lib = Lib();
    if (!lib.initialised) {
        Report("E1005: the library is not initialised");
        return nullptr;
    }
    if (config.maxPathStrings < 0 || config.maxPath < 0 || config.maxPath > 256) {
        Report("E2003: invalid player configuration (path of %d bytes)", config.maxPath);
        return nullptr;
    }
    for (int i = 0; i < lib.config.maxPlayers; ++i) {
        if (lib.players[i]) continue;
        Player* p = New<Player>();
        if (!p) return nullptr;
        p->config = config;
        lib.players[i] = p;
        lib.playerSlots = std::max(lib.playerSlots, i + 1);
        return p;
    }
    Report("E2004: too many players (%d)", lib.config.maxPlayers);
    return nullptr;
}

void DestroyPlayer(PlayerHandle player) {
    Library& lib = Lib();
    if (!Checked(player)) return;
    EndPlayback(player, kPlayerStop);
    for (int i = 0; i < lib.config.maxPlayers; ++i) {
        if (lib.players[i] == player) lib.players[i] = nullptr;
    }
    Delete(player);
}

void SetData(PlayerHandle player, const void* data, int32_t size) {
    if (!Checked(player)) return;
    player->data = static_cast<const uint8_t*>(data);
    player->dataSize = data ? std::max(size, 0) : 0;
    player->hasFile = false;
    player->path[0] = '\0';
}

void SetFile(PlayerHandle player, void* binder, const char* path) {
    if (!Checked(player)) return;
    if (binder) Report("E2005: binders are not supported");
    const size_t length = path ? std::strlen(path) : 0;
    if (!path || player->config.maxPathStrings < 1 || length + 1 > size_t(player->config.maxPath)) {
        Report("E2006: the path does not fit the player (%d bytes)", int32_t(length));
        player->hasFile = false;
        player->path[0] = '\0';
        return;
    }
    std::memcpy(player->path, path, length + 1);
    player->hasFile = true;
    player->data = nullptr;
    player->dataSize = 0;
}

PlaybackId Start(PlayerHandle player) {
    if (!Checked(player)) return kInvalidPlaybackId;
    Library& lib = Lib();
    EndPlayback(player, kPlayerStop);
    player->paused = false;
    if (!player->hasFile && !player->data) {
        Report("E2007: nothing was set to play");
        player->status = kPlayerError;
        return kInvalidPlaybackId;
    }
    player->pool = TakeVoice();
    if (player->pool < 0) {
        Report("E2008: no free voice");
        player->status = kPlayerError;
        return kInvalidPlaybackId;
    }
    if (lib.nextId == kInvalidPlaybackId) lib.nextId = 0;
    player->id = lib.nextId++;
    player->status = kPlayerPrep;
    player->appliedVolume = player->volume;
    player->appliedPan = player->pan;
    player->mixVolume = player->volume;
    if (lib.startObserver) {
        lib.startObserver(player->hasFile ? nullptr : player->data, player->hasFile ? 0 : player->dataSize,
                          player->hasFile ? player->path : nullptr, lib.startObserverUser);
    }
    return player->id;
}

void Stop(PlayerHandle player) {
    if (!Checked(player)) return;
    EndPlayback(player, kPlayerStop);
    player->paused = false;
}

// A paused playback fades out from where it stood and, resumed, fades in from silence.
void Pause(PlayerHandle player, bool on) {
    if (!Checked(player)) return;
    if (on && !player->paused) FadeOutCut(player);
    if (!on && player->paused) player->mixVolume = 0.0f;
    player->paused = on;
}

void Resume(PlayerHandle player) {
    if (!Checked(player)) return;
    if (player->paused) player->mixVolume = 0.0f;
    player->paused = false;
}

bool IsPaused(PlayerHandle player) { return IsLivePlayer(player) && player->paused; }

PlayerStatus GetStatus(PlayerHandle player) {
    if (!Checked(player)) return kPlayerError;
    return player->status;
}

int64_t GetTime(PlayerHandle player) {
    if (!Checked(player)) return 0;
    if ((player->status != kPlayerPlaying && player->status != kPlayerPlayEnd) || player->formatId != player->id ||
        player->format.samplingRate <= 0) {
        return 0;
    }
    return player->played * 1000 / player->format.samplingRate;
}

bool GetFormatInfo(PlaybackId id, FormatInfo* info) {
    Library& lib = Lib();
    if (!lib.initialised || !info || id == kInvalidPlaybackId) return false;
    for (int i = 0; i < lib.config.maxPlayers; ++i) {
        Player* p = lib.players[i];
        if (p && p->formatId == id) {
            *info = p->format;
            return true;
        }
    }
    return false;
}

bool AnalyzeAudioHeader(const void* bytes, int32_t size, FormatInfo* info) {
    AudioHeaderInfo header;
    if (!bytes || size <= 0 || !info || !zvp::AnalyzeAudioHeader(bytes, size_t(size), &header)) return false;
    info->samplingRate = header.samplingRate;
    info->numSamples = header.numSamples;
    info->numChannels = header.numChannels;
    info->loop = header.loop;
    info->loopStart = header.loopStart;
    info->loopEnd = header.loopEnd;
    return true;
}

void SetVolume(PlayerHandle player, float volume) {
    if (!Checked(player)) return;
    player->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
}

void SetPan(PlayerHandle player, float pan) {
    if (!Checked(player)) return;
    player->pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
}

void Update(PlayerHandle player, PlaybackId id) {
    if (!Checked(player)) return;
    if (id != player->id || (player->status != kPlayerPrep && player->status != kPlayerPlaying)) return;
    player->appliedVolume = player->volume;
    player->appliedPan = player->pan;
}

void UpdateAll(PlayerHandle player) {
    if (IsLivePlayer(player)) Update(player, player->id);
}

float GetPlaybackVolume(PlayerHandle player) { return IsLivePlayer(player) ? player->appliedVolume : 0.0f; }

// The output stops and starts at the moment asked: the stream is brought up to now first
// (the mix up to a stop, silence up to a start), so time spent stopped is never mixed.
void SuspendOutput() {
    Library& lib = Lib();
    if (lib.suspended) return;
    AdvanceOutput(HostClock::Now());
    lib.suspended = true;
}

void ResumeOutput() {
    Library& lib = Lib();
    if (!lib.suspended) return;
    AdvanceOutput(HostClock::Now());
    lib.suspended = false;
}

bool IsOutputSuspended() { return Lib().suspended; }

void SetAudioSessionActive(bool active) {
    Library& lib = Lib();
    if (lib.sessionActive == active) return;
    AdvanceOutput(HostClock::Now());
    lib.sessionActive = active;
}

bool IsAudioSessionActive() { return Lib().sessionActive; }

bool SetOutputWavFile(const char* path) {
    Library& lib = Lib();
    CloseOutputWavFile();
    if (!path || !*path) return true;
    const int rate = lib.config.outputSamplingRate > 0 ? lib.config.outputSamplingRate : 44100;
    if (!lib.wav.Open(path, rate, 2)) {
        Report("E4001: cannot create the output file");
        return false;
    }
    return true;
}

void CloseOutputWavFile() { Lib().wav.Close(); }

uint64_t GetMixedFrameCount() { return Lib().mixedFrames; }
int32_t GetOutputPeak() { return Lib().peak; }
void ResetOutputPeak() { Lib().peak = 0; }

void AttachOutputSink(OutputSink* sink) {
    Speaker& spk = Spk();
    // The first listener finds the stream where the clock is (a clock reset by a test may
    // have gone back).
    if (spk.sinks.empty()) spk.frames = std::min(spk.frames, HostFrame(HostClock::Now()));
    if (sink && std::find(spk.sinks.begin(), spk.sinks.end(), sink) == spk.sinks.end()) spk.sinks.push_back(sink);
}

void DetachOutputSink(OutputSink* sink) {
    Speaker& spk = Spk();
    spk.sinks.erase(std::remove(spk.sinks.begin(), spk.sinks.end(), sink), spk.sinks.end());
}

void FlushOutput() { AdvanceOutput(HostClock::Now()); }

uint64_t GetSpeakerFrameCount() { return Spk().frames; }

SystemTrackId StartSystemTrack(const std::shared_ptr<const std::vector<int16_t>>& pcm, int64_t firstFrame) {
    if (!pcm || pcm->size() < 2) return kNoSystemTrack;
    Speaker& spk = Spk();
    // Tracks whose samples their owner let go are gone, even while no step retires them
    // (nothing listens and the game's output never started).
    spk.tracks.erase(
        std::remove_if(spk.tracks.begin(), spk.tracks.end(), [](const SystemTrack& t) { return t.pcm.expired(); }),
        spk.tracks.end());
    if (++spk.nextTrack == kNoSystemTrack) ++spk.nextTrack;
    SystemTrack t;
    t.id = spk.nextTrack;
    t.pcm = pcm;
    t.first = firstFrame;
    spk.tracks.push_back(std::move(t));
    return spk.nextTrack;
}

void StopSystemTrack(SystemTrackId id) {
    Speaker& spk = Spk();
    for (SystemTrack& t : spk.tracks)
        if (t.id == id && t.stopAt == UINT64_MAX) {
            t.stopAt = std::max(spk.frames, HostFrame(HostClock::Now()));
            t.silentFrom = t.stopAt + kOutputFadeFrames;
        }
}

size_t GetSystemTrackCount() {
    const std::vector<SystemTrack>& tracks = Spk().tracks;
    return size_t(std::count_if(tracks.begin(), tracks.end(), [](const SystemTrack& t) { return !t.pcm.expired(); }));
}

void SetStartObserver(StartObserver observer, void* user) {
    Lib().startObserver = observer;
    Lib().startObserverUser = user;
}

void SetOutputBufferDuration(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f && seconds < 1.0f) Lib().bufferSeconds = seconds;
}

float GetOutputBufferDuration() { return Lib().bufferSeconds; }

} // namespace zvp::audio
