/*
 * Plays sounds through the middleware behind the mw alias. CRI_System holds what all back-end
 * objects share: a user count, one voice pool and a frame counter. OC_AudioCRI wraps one
 * middleware player, created by an open and given its file or memory block again at each Play.
 * OC_AudioSystemCRI joins the two: Init comes before any sound is created, each Update steps the
 * server and then the sounds, and Shutdown deletes the sounds before it gives up its share of the
 * library.
 */
#include "game/engine/media/AudioCRI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/engine/base/File.h"
#include "platform/uikit/AudioSession.h"

namespace Quelm::MEDIA {

namespace mw = zvp::audio;

namespace {

// The start of a file or memory block handed to the header analysis.
constexpr uint32_t kProbeBytes = 20480;
// Every middleware allocation carries a header this long, so the address handed out keeps
// the system allocator's alignment (a one-byte header would misalign every block).
constexpr size_t kAllocHeader = alignof(std::max_align_t);
static_assert(kAllocHeader <= 255, "the header length must fit the byte before the block");

float DurationMs(int64_t samples, int32_t rate) {
    // No rate means an unknown length, -1, instead of a division by zero. Otherwise 88200 samples
    // at 44100 give 2000 ms.
    if (rate == 0) return -1.0f;
    return float(samples) * 1000.0f / float(rate);
}

} // namespace

int32_t CRI_System::userCount_ = 0;
bool CRI_System::initialized_ = false;
mw::VoicePoolHandle CRI_System::voicePool_ = nullptr;
int32_t CRI_System::sharedFrame_ = 0;

void* CRI_System::AllocHook(void* /*object*/, uint32_t size) {
    // A size of 2 GB or more turns negative here and is refused.
    if (int32_t(size) < 0) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size_t(size) + kAllocHeader));
    if (!block) return nullptr;
    // The byte just before the returned address records how far back the real block starts. With a
    // 16-byte header, byte 15 holds 16 and the caller gets block + 16; FreeHook reads that 16 and
    // steps back by it.
    block[kAllocHeader - 1] = static_cast<unsigned char>(kAllocHeader);
    return block + kAllocHeader;
}

void CRI_System::FreeHook(void* /*object*/, void* memory) {
    // Has to come first, since the header byte is read through the pointer.
    if (!memory) return;
    auto* p = static_cast<unsigned char*>(memory);
    std::free(p - p[-1]);
}

void CRI_System::ErrorCallback(const char* format, int32_t arg1, int32_t arg2, void* /*user*/) {
    // The middleware's reports are formatted and dropped: nothing is logged.
    char message[512];
    if (format) std::snprintf(message, sizeof(message), format, arg1, arg2);
}

void CRI_System::InitLibrary() {
    // The audio session: ambient, active, a short IO buffer. Results are not examined.
    zvp::AudioSession& session = zvp::AudioSession::Shared();
    session.SetCategory("AVAudioSessionCategoryAmbient", 0, nullptr);
    session.SetActive(true, 0, nullptr);
    mw::SetOutputBufferDuration(0.010666667f);

    mw::SetErrorCallback(&CRI_System::ErrorCallback, nullptr);
    // Registered before the library starts, and as a pair: FreeHook can only take back blocks that
    // AllocHook made, because it trusts the header byte.
    mw::SetUserAllocator(&CRI_System::AllocHook, &CRI_System::FreeHook, nullptr);

    mw::LibraryConfig config;
    config.serverFrequency = 60;
    config.outputChannels = 2;
    config.outputSamplingRate = 44100;
    config.mixerSamplingRate = 44100;
    mw::InitializeLibrary(config, nullptr, 0);

    mw::StandardVoicePoolConfig pool;
    pool.numVoices = 16;
    pool.maxChannels = 2;
    pool.maxSamplingRate = 44100;
    voicePool_ = mw::AllocateStandardVoicePool(pool, nullptr, 0);
    initialized_ = true;
}

void CRI_System::Initialize() {
    // Two systems calling Initialize bring the count to 2 but set the library up once. The first
    // Finalize leaves it running at 1, the second tears it down.
    ++userCount_;
    if (!initialized_) InitLibrary();
}

void CRI_System::Finalize() {
    // A Finalize without a matching Initialize changes nothing, so the count cannot go negative.
    if (userCount_ <= 0) return;
    if (--userCount_ > 0) return;
    initialized_ = false;
    // Teardown runs in the reverse order of InitLibrary: the pool goes while the library still
    // exists.
    mw::FreeVoicePool(voicePool_);
    voicePool_ = nullptr;
    mw::FinalizeLibrary();
}

// With A, B and the shared counter at 0, A's update steps the server and moves itself and the
// counter to 1. B, still at 0, only catches up to 1. On the next round A matches again and steps.
void CRI_System::ExecuteMain(int32_t* frame) {
    // Several back-end objects updated in turn step the server once per round; one object
    // updated several times steps it every time.
    if (*frame == sharedFrame_) {
        mw::ExecuteServer();
        ++sharedFrame_;
        ++*frame;
    } else {
        *frame = sharedFrame_;
    }
}

// ---------------------------------------------------------------------------------------

OC_AudioCRI::~OC_AudioCRI() { Unload(); }

// Only writes fields. A player made earlier is left in place; Unload is what destroys one.
void OC_AudioCRI::Reset() {
    state_ = AUDIO_STATE_CLOSED;
    duration_ = -1.0f;
    pan_ = 0.0f;
    volume_ = 1.0f;
    is3D_ = false;
    minDistance_ = 1.0f;
    maxDistance_ = 1000000000.0f;
    rolloff_ = 1.0f;
}

void OC_AudioCRI::Close() { Unload(); }

bool OC_AudioCRI::CreatePlayer() {
    if (player_) return true;
    // No player is made for a 3D sound, so an open with the 3D flag set fails here.
    if (is3D_) return false;
    mw::PlayerConfig config;
    config.maxPathStrings = 1;
    config.maxPath = 256;
    player_ = mw::CreatePlayer(config, nullptr, 0);
    return player_ != nullptr;
}

// Can be called repeatedly: without a player it just clears fields. Every open starts with it, and
// Close and the destructor end in it.
void OC_AudioCRI::Unload() {
    path_.clear();
    data_ = nullptr;
    dataSize_ = 0;
    duration_ = -1.0f;
    if (player_) {
        Stop();
        // A player outliving the library was already destroyed by its finalisation.
        if (mw::IsLibraryInitialized()) mw::DestroyPlayer(player_);
        player_ = nullptr;
        // Has to follow Stop, which sets STOPPED.
        state_ = AUDIO_STATE_CLOSED;
    }
}

bool OC_AudioCRI::OpenFile(const char* path, const AudioOpenParams* params, int32_t openFlags) {
    Unload();
    if (params && params->format != 1) return false;
    is3D_ = params ? params->is3D != 0 : false;
    if (!path) return false;
    path_ = path;
    // The probe also shows whether the file can be opened. With the flag set, a missing file is
    // not noticed here and the duration stays -1 until playback supplies it.
    if (!(openFlags & AUDIO_OPEN_NO_DURATION_PROBE)) {
        Quelm::Base::File file;
        if (!file.Open(path_, Quelm::Base::FILE_MODE_READ)) return false;
        std::vector<unsigned char> scratch(kProbeBytes);
        uint32_t got = 0;
        file.Read(scratch.data(), kProbeBytes, &got);
        mw::FormatInfo info;
        if (mw::AnalyzeAudioHeader(scratch.data(), int32_t(got), &info)) {
            duration_ = DurationMs(info.numSamples, info.samplingRate);
        } else {
            // An unrecognised header does not fail a file open; Update asks again once the sound
            // is playing.
            duration_ = -1.0f;
        }
        file.Close();
    }
    if (!CreatePlayer()) return false;
    pan_ = 0.0f;
    volume_ = 1.0f;
    state_ = AUDIO_STATE_OPENED;
    return true;
}

bool OC_AudioCRI::OpenMemory(const void* data, int32_t size, const AudioOpenParams* params) {
    Unload();
    if (params && params->format != 1) return false;
    is3D_ = params ? params->is3D != 0 : false;
    // Keeps the caller's pointer, not a copy. Each Play passes it on again, loop restarts
    // included, so the block must stay valid as long as the sound may be played.
    data_ = data;
    dataSize_ = size;
    if (!data) {
        dataSize_ = 0;
        return false;
    }
    mw::FormatInfo info;
    // Stricter than OpenFile: a block whose header is not recognised is refused. Only its first
    // 20480 bytes are looked at, or fewer if the block is smaller.
    if (!mw::AnalyzeAudioHeader(data, std::min<int32_t>(size, int32_t(kProbeBytes)), &info)) return false;
    duration_ = DurationMs(info.numSamples, info.samplingRate);
    if (!CreatePlayer()) return false;
    pan_ = 0.0f;
    volume_ = 1.0f;
    state_ = AUDIO_STATE_OPENED;
    return true;
}

bool OC_AudioCRI::Play(int32_t playFlags) {
    if (!CreatePlayer()) return false;
    // A sound that was Reset but never opened gets a player from the line above, yet is still
    // CLOSED, so nothing is started.
    if (GetState() == AUDIO_STATE_CLOSED) return false;
    playFlags_ = playFlags;
    // Unload clears both sources and an open sets one, so a null data_ means the sound comes from
    // a file.
    if (data_) {
        mw::SetData(player_, data_, dataSize_);
    } else {
        mw::SetFile(player_, nullptr, path_.c_str());
    }
    // Each start brings a new id, which later volume changes and format queries use.
    playbackId_ = mw::Start(player_);
    state_ = AUDIO_STATE_PREPARING;
    return true;
}

void OC_AudioCRI::Update() {
    // Only a preparing or playing sound follows the middleware. Stored states such as PAUSED or
    // STOPPED would otherwise be overwritten by the player's status.
    if (!player_ || (state_ != AUDIO_STATE_PREPARING && state_ != AUDIO_STATE_PLAYING)) return;
    switch (mw::GetStatus(player_)) {
    case mw::kPlayerPrep: state_ = AUDIO_STATE_PREPARING; break;
    case mw::kPlayerPlaying:
        state_ = AUDIO_STATE_PLAYING;
        if (duration_ == -1.0f) {
            mw::FormatInfo info;
            if (mw::GetFormatInfo(playbackId_, &info)) duration_ = DurationMs(info.numSamples, info.samplingRate);
        }
        break;
    case mw::kPlayerPlayEnd:
        if (playFlags_ & AUDIO_PLAY_LOOP) {
            // Looping is a fresh start at the end of the data, so the state goes back to PREPARING
            // for a while.
            Play(playFlags_);
        } else {
            state_ = AUDIO_STATE_FINISHED;
        }
        break;
    case mw::kPlayerError: state_ = AUDIO_STATE_ERROR; break;
    default: break;
    }
}

// Asks the player directly, so the answer can be ahead of state_, which is left for Update to
// change.
int32_t OC_AudioCRI::GetState() {
    if (!player_) return AUDIO_STATE_CLOSED;
    if (state_ != AUDIO_STATE_PREPARING && state_ != AUDIO_STATE_PLAYING) return state_;
    switch (mw::GetStatus(player_)) {
    case mw::kPlayerPrep: return AUDIO_STATE_PREPARING;
    case mw::kPlayerPlaying: return AUDIO_STATE_PLAYING;
    // A looping sound at its end still counts as playing, because Update is about to restart it.
    // With play flags 3 (loop and delete when finished), FINISHED here would make the registry
    // delete it.
    case mw::kPlayerPlayEnd: return (playFlags_ & AUDIO_PLAY_LOOP) ? AUDIO_STATE_PLAYING : AUDIO_STATE_FINISHED;
    case mw::kPlayerError: return AUDIO_STATE_ERROR;
    default: return state_;
    }
}

bool OC_AudioCRI::Pause() {
    const int32_t state = GetState();
    if (state != AUDIO_STATE_PREPARING && state != AUDIO_STATE_PLAYING) return false;
    mw::Pause(player_, true);
    state_ = AUDIO_STATE_PAUSED;
    return true;
}

bool OC_AudioCRI::Resume() {
    if (GetState() != AUDIO_STATE_PAUSED) return false;
    mw::Resume(player_);
    // A sound paused while preparing also becomes PLAYING; the next Update sets it back if the
    // player still reports preparation.
    state_ = AUDIO_STATE_PLAYING;
    return true;
}

void OC_AudioCRI::Stop() {
    if (player_ && mw::IsLibraryInitialized()) mw::Stop(player_);
    // STOPPED is not CLOSED, so a sound that has its player can be played again without reopening.
    state_ = AUDIO_STATE_STOPPED;
}

float OC_AudioCRI::FormatDuration() {
    mw::FormatInfo info;
    if (!mw::GetFormatInfo(playbackId_, &info)) return -1.0f;
    return DurationMs(info.numSamples, info.samplingRate);
}

float OC_AudioCRI::GetDuration() {
    const int32_t state = GetState();
    if (state == AUDIO_STATE_CLOSED) return -1.0f;
    if (duration_ != -1.0f) return duration_;
    if (state == AUDIO_STATE_OPENED || state == AUDIO_STATE_PREPARING) return 1000000.0f;
    return FormatDuration();
}

float OC_AudioCRI::GetPosition() {
    // Without a player the position is 0 (nothing is asked of the middleware).
    const float time = player_ ? float(mw::GetTime(player_)) : 0.0f;
    const float duration = GetDuration();
    // Keeps the position from running past the end: a time of 2010 ms in a 2000 ms sound gives
    // 2000. An unknown duration sets no limit.
    return duration != -1.0f ? std::min(time, duration) : time;
}

float OC_AudioCRI::GetVolume() { return volume_; }

// Both opens put the volume back to 1, so a caller sets it after opening.
void OC_AudioCRI::SetVolume(float volume) {
    if (volume >= 1.0f) {
        volume_ = 1.0f;
    } else if (volume <= 0.0f) {
        volume_ = 0.0f;
    } else {
        volume_ = volume;
    }
    if (player_) {
        mw::SetVolume(player_, volume_);
        // Setting the volume on the player is followed by an update for the current playback id,
        // so that the running playback is addressed too.
        mw::Update(player_, playbackId_);
    }
}

void OC_AudioCRI::SetPan(float pan) {
    // int(p x 15) < -15 and > 15, compared before the conversion: a pan far outside the
    // range would not fit an int (undefined, and on x86 it turns into the wrong side).
    const float steps = std::trunc(pan * 15.0f);
    // A pan of 1.1 makes 16 steps and becomes 1. One of 1.05 truncates to 15 steps, passes the
    // test and is stored as given.
    if (steps < -15.0f) {
        pan_ = -1.0f;
    } else if (steps > 15.0f) {
        pan_ = 1.0f;
    } else {
        pan_ = pan;
    }
}

float OC_AudioCRI::GetPan() { return pan_; }
void OC_AudioCRI::SetPitch(float /*factor*/) {}
void OC_AudioCRI::SetPosition3D(float /*x*/, float /*y*/, float /*z*/) {}

void OC_AudioCRI::SetMinDistance(float distance) {
    if (is3D_) minDistance_ = distance;
}

void OC_AudioCRI::SetMaxDistance(float distance) {
    if (is3D_) maxDistance_ = distance;
}

void OC_AudioCRI::SetRolloff(float rolloff) {
    if (is3D_) rolloff_ = rolloff;
}

int32_t OC_AudioCRI::GetPlayFlags() { return playFlags_; }

// ---------------------------------------------------------------------------------------

OC_AudioSystemCRI::OC_AudioSystemCRI() : frame_(SharedFrame()) {}

// Each Init adds a user, so each needs its own Shutdown before the library can go.
void OC_AudioSystemCRI::Init(long /*instance*/, long /*window*/) { CRI_System::Initialize(); }

void OC_AudioSystemCRI::Shutdown() {
    // The sounds go first, while the library is still up, so that their players are destroyed one
    // by one.
    registry_.Shutdown();
    CRI_System::Finalize();
}

void OC_AudioSystemCRI::Update() {
    if (!IsInitialized()) return;
    // The server runs before the sounds are walked, so they read the statuses it has just
    // produced.
    CRI_System::ExecuteMain(&frame_);
    registry_.Update();
}

OC_Audio* OC_AudioSystemCRI::CreateAudio() {
    // Tested before the sound is made, so a refused call leaves nothing to delete.
    if (!IsInitialized()) return nullptr;
    return registry_.AddEmpty(new OC_AudioCRI());
}

OC_Audio* OC_AudioSystemCRI::CreateAudio(const char* path, const AudioOpenParams* params) {
    if (!IsInitialized()) return nullptr;
    // Open flags 0: a file sound made this way is probed for its duration and needs a readable
    // file.
    return registry_.AddOpenedFile(new OC_AudioCRI(), path, params, 0);
}

OC_Audio* OC_AudioSystemCRI::CreateAudio(const void* data, int32_t size, const AudioOpenParams* params) {
    if (!IsInitialized()) return nullptr;
    return registry_.AddOpenedMemory(new OC_AudioCRI(), data, size, params);
}

int32_t OC_AudioSystemCRI::ReleaseAudio(OC_Audio* audio) { return registry_.Release(audio); }
int32_t OC_AudioSystemCRI::GetAudioCount() { return registry_.Count(); }

} // namespace Quelm::MEDIA
