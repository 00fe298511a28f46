// The sound driver's player interface: system life cycle, player handles, music and the
// volume conversions.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/StreamHandler.h"
#include "game/hostlink/AssetMisses.h"

// Must be non-zero before any sound starts: tlsndPlayerStart and tlsndPlayMusicFile both return
// early while it is 0.
uint8_t g_tlsndSoundOn = 0;
uint8_t g_tlsndSoundPaused = 0;
CAudioSystem* g_tlsndAudioSystem = nullptr;
CAudioBGM* g_tlsndMusic = nullptr;
uint8_t g_tlsndMusicPlaying = 0;
CStreamHandler* g_tlsndStreamHandler = nullptr;
// The volumes are linear amplitudes shifted down by 10000, so 0 is full volume and negative values
// are quieter; they start at full.
int64_t g_tlsndLastVolume = 0;
int64_t g_tlsndVoiceVolume = 0;
int64_t g_tlsndMusicVolume = 0;
// The negative start differs from every scale between 0 and 1, so the first such scale is never
// dropped as unchanged by tlsndSetMusicVolumeScale.
float g_tlsndMusicScale = -1.0f;

// The position is the music index given to tlsndPlayerStart, and the second field becomes the loop
// argument of tlsndPlayMusicFile, so reordering rows changes which song an index plays.
const TlsndMusicTrack kTlsndMusicTracks[kMusicTrackCount] = {
    {"zipvane_theme.adx", true}, {"song01.adx", false}, {"song02.adx", true},  {"song03.adx", false},
    {"song04.adx", false},       {"song05.adx", false}, {"song06.adx", false}, {"song07.adx", false},
};

namespace {

// Handles live until the process ends.
std::vector<std::unique_ptr<TlsndPlayerHandle>>& Handles() {
    // Each handle has its own allocation, so pointers already given out stay valid when the vector
    // grows.
    static std::vector<std::unique_ptr<TlsndPlayerHandle>> handles;
    return handles;
}

uint8_t KindOf(const TlsndPlayerHandle* handle) { return handle ? handle->bytes[3] : 0; }

// The scale is multiplied in here rather than passed down, so the 0 to 1 clamp of
// tlsndVolumeToGain does not touch it.
float MusicGain(int64_t linearVolume) { return tlsndVolumeToGain(linearVolume, 1.0f) * g_tlsndMusicScale; }

} // namespace

std::string tlsndMusicTrackPath(int index) {
    if (index < 0 || index >= kMusicTrackCount) return std::string();
    return GetResourcePath(std::string("sounddata/music_adx/") + kTlsndMusicTracks[index].file);
}

// Returns 0 when the new system has a non-empty pool, else -1. The object stays in place after -1
// too, so a null test on the global does not reveal that failure.
int tlsndCreateSystem() {
    delete g_tlsndAudioSystem;
    g_tlsndAudioSystem = new CAudioSystem();
    return g_tlsndAudioSystem->GetPoolSize() > 0 ? 0 : -1;
}

void tlsndDestroySystem() {
    delete g_tlsndAudioSystem;
    g_tlsndAudioSystem = nullptr;
}

void tlsndCreateStreamHandler() {
    delete g_tlsndStreamHandler;
    g_tlsndStreamHandler = new CStreamHandler();
}

// Both pointers are nulled after the delete, so the null tests elsewhere see the objects as gone
// and a second call does nothing.
void tlsndStreamShutdown() {
    delete g_tlsndStreamHandler;
    g_tlsndStreamHandler = nullptr;
    delete g_tlsndMusic;
    g_tlsndMusic = nullptr;
}

void tlsndUpdate() {
    if (g_tlsndStreamHandler) g_tlsndStreamHandler->Update();
    if (g_tlsndAudioSystem) g_tlsndAudioSystem->Update();
}

// Only the kind is kept, cut to one byte; further arguments are ignored. The handle belongs to
// Handles(), so the caller must not delete it.
TlsndPlayerHandle* tlsndPlayerCreate(int kind, ...) {
    auto handle = std::make_unique<TlsndPlayerHandle>();
    std::fill(std::begin(handle->bytes), std::end(handle->bytes), uint8_t(0));
    handle->bytes[3] = uint8_t(kind);
    Handles().push_back(std::move(handle));
    return Handles().back().get();
}

void tlsndPlayerStart(TlsndPlayerHandle* handle, int /*ignored*/, int index) {
    if (!handle || !g_tlsndSoundOn) return;
    if (KindOf(handle) == TLSND_PLAYER_VOICE) {
        const char* name = tlsndGetVoiceName(0, index);
        // Noted before the pause test, so a refused voice index (266, for example) is recorded
        // even while sound is paused.
        if (!name) zv::assets::NoteAssetMiss(zv::assets::AssetKind::Sound, "voice " + std::to_string(index));
        if (!name || g_tlsndSoundPaused || !g_tlsndStreamHandler) return;
        g_tlsndStreamHandler->Request(22050, 1, g_tlsndAudioSystem, name, g_tlsndVoiceVolume, index);
    } else if (KindOf(handle) == TLSND_PLAYER_MUSIC) {
        if (index < 0 || index >= kMusicTrackCount) return;
        tlsndPlayMusicFile(tlsndMusicTrackPath(index).c_str(), kTlsndMusicTracks[index].loops);
    }
}

// Music stops only for a handle that is not a voice handle, but the voice streams are stopped for
// either kind.
void tlsndPlayerStop(TlsndPlayerHandle* handle) {
    if (!handle) return;
    if (KindOf(handle) != TLSND_PLAYER_VOICE && g_tlsndMusic) {
        g_tlsndMusicPlaying = 0;
        g_tlsndMusic->Stop();
    }
    if (g_tlsndStreamHandler) g_tlsndStreamHandler->StopAll(-1);
}

int tlsndPlayerGetStatus(TlsndPlayerHandle* handle) {
    if (!handle) return 0;
    // All voice handles share the one stream handler, so this tells whether it is busy, not
    // whether this handle's own voice is playing.
    if (KindOf(handle) == TLSND_PLAYER_VOICE) {
        return g_tlsndStreamHandler && g_tlsndStreamHandler->IsBusy() ? TLSND_STATUS_PLAYING : 0;
    }
    return g_tlsndMusicPlaying ? TLSND_STATUS_PLAYING : 0;
}

// Example: -60 (-6 dB) gives about 5011.9 - 10000, truncated to -4988. At -2000 the power term is
// about 0.000001, which single precision rounds away; in double precision the sum would truncate
// to -9999 instead.
int64_t tlsndDecibelsToLinear(int tenthsOfDecibel) {
    // Single precision on purpose: -2000 must land exactly on -10000.
    const float linear = 10000.0f * powf(10.0f, float(tenthsOfDecibel) / 200.0f) - 10000.0f;
    // Above about +300 dB the value no longer fits (undefined, and on x86 it came out as the
    // most negative number: silence). Anything at or above 0 is full volume anyway.
    if (!(linear < 9.0e18f)) return std::numeric_limits<int64_t>::max();
    return int64_t(linear);
}

// Volumes are kept per kind, not per handle: setting one voice handle changes the volume sent with
// every later voice request.
void tlsndPlayerSetVolume(TlsndPlayerHandle* handle, int tenthsOfDecibel) {
    if (!handle) return;
    const int64_t linear = tlsndDecibelsToLinear(tenthsOfDecibel);
    g_tlsndLastVolume = linear;
    if (KindOf(handle) == TLSND_PLAYER_VOICE) {
        g_tlsndVoiceVolume = linear;
        return;
    }
    if (linear == g_tlsndMusicVolume) return;
    g_tlsndMusicVolume = linear;
    // While paused the new volume is only stored; tlsndResumeMusic applies it.
    if (g_tlsndMusic && !g_tlsndSoundPaused) g_tlsndMusic->SetVolume(MusicGain(linear));
}

int64_t tlsndPlayerGetLength(TlsndPlayerHandle* handle) {
    if (KindOf(handle) == TLSND_PLAYER_MUSIC && g_tlsndMusic) return int64_t(g_tlsndMusic->GetLength());
    return 0;
}

// For a handle that is not a music handle the output is left untouched, so the caller should
// initialise it.
void tlsndPlayerGetTime(TlsndPlayerHandle* handle, int64_t* out) {
    if (!out || KindOf(handle) != TLSND_PLAYER_MUSIC) return;
    *out = g_tlsndMusic ? int64_t(g_tlsndMusic->GetTime()) : 0;
}

bool tlsndPlayMusicFile(const char* path, bool loop) {
    if (!path || !g_tlsndSoundOn || !g_tlsndAudioSystem) return false;
    delete g_tlsndMusic;
    g_tlsndMusic = new CAudioBGM(g_tlsndAudioSystem);
    g_tlsndMusic->SetSourceFile(path, nullptr);
    // Set before Play, so the track does not begin at another volume.
    g_tlsndMusic->SetVolume(MusicGain(g_tlsndMusicVolume));
    const bool played = g_tlsndMusic->Play(loop);
    if (!played) zv::assets::NoteAssetMiss(zv::assets::AssetKind::Sound, std::string("music ") + path);
    g_tlsndMusicPlaying = 1;
    return played;
}

// The flag is set even without music, because it also holds back new voices in tlsndPlayerStart.
void tlsndPauseMusic() {
    g_tlsndSoundPaused = 1;
    if (g_tlsndMusic) g_tlsndMusic->Pause();
}

void tlsndResumeMusic() {
    g_tlsndSoundPaused = 0;
    if (!g_tlsndMusic) return;
    g_tlsndMusic->Resume();
    // The music's own volume, not whichever handle was set last (a voice handle's volume
    // would otherwise end up on the music).
    g_tlsndMusic->SetVolume(MusicGain(g_tlsndMusicVolume));
}

void tlsndStopMusic() {
    if (g_tlsndMusic) g_tlsndMusic->Stop();
}

void tlsndSetMusicVolumeScale(int /*ignored*/, float scale) {
    if (scale == g_tlsndMusicScale) return;
    g_tlsndMusicScale = scale;
    // As on resume: the music volume, not the last volume set for any handle.
    if (g_tlsndMusic && !g_tlsndSoundPaused) g_tlsndMusic->SetVolume(MusicGain(g_tlsndMusicVolume));
}

// Undoes the shift made by tlsndDecibelsToLinear: -5000 gives 0.5, and with a scale of 0.5 the
// result is 0.25. The scale is clamped to 0 to 1, so the gain never exceeds 1.
float tlsndVolumeToGain(int64_t linearVolume, float scale) {
    float base;
    if (linearVolume >= 0) {
        base = 1.0f;
    } else if (linearVolume <= TLSND_VOLUME_SILENT) {
        base = 0.0f;
    } else {
        base = float(linearVolume + 10000) / 10000.0f;
    }
    if (scale < 0.0f) scale = 0.0f;
    if (scale > 1.0f) scale = 1.0f;
    return base * scale;
}
