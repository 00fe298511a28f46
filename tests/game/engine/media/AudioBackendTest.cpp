// The audio factory, the sound registry, the CRI back end over the middleware stand-in,
// and the silent, placeholder and PCM back ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/engine/media/Audio.h"
#include "game/engine/media/AudioCRI.h"
#include "game/engine/media/AudioFFmpeg.h"
#include "game/engine/media/AudioNull.h"
#include "game/engine/media/AudioQuelm.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/AudioSession.h"
#include "tests/game/engine/media/AudioFixtures.h"

using namespace Quelm::MEDIA;
namespace mw = zvp::audio;

namespace {

// n frames of a 16-bit mono square wave at 8 kHz (exact lengths: 80 frames = 10 ms).
std::vector<uint8_t> MonoWav(int frames, int rate = 8000) {
    std::vector<uint8_t> pcm(size_t(frames) * 2);
    // Only the high byte of each sample is written, the low byte stays 0. Frames 0-7 get 0xD000 =
    // -12288 and frames 8-15 get 0x3000 = 12288, so the wave repeats every 16 frames.
    for (int i = 0; i < frames; ++i) pcm[size_t(i) * 2 + 1] = (i / 8) % 2 ? 0x30 : 0xD0;
    return zvtest::PcmWav(rate, 1, 16, pcm);
}

// Owns the back ends a test makes and takes them down in the order they were made, even when a
// failed ASSERT leaves the test early. Callers must not destroy what Make returns.
struct Systems {
    ~Systems() {
        for (auto* s : all) {
            s->Shutdown();
            DestroyAudioSystem(nullptr, s);
        }
    }
    // Returns an initialised system, or null for a type without a back end. Null is not kept, so
    // the destructor needs no check.
    OC_AudioSystem* Make(int type) {
        OC_AudioSystem* s = CreateAudioSystem(nullptr, type);
        if (s) {
            s->Init(0, 0);
            all.push_back(s);
        }
        return s;
    }
    std::vector<OC_AudioSystem*> all;
};

// Runs a CRI system on a clock that moves 1/60 s per BeginFrame, so positions and ends fall on
// known frames. The clock is global, hence the reset on both sides. systems_ goes with the
// fixture, after TearDown has reset the clock.
class CriTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        system_ = systems_.Make(AUDIO_SYSTEM_CRI);
        ASSERT_TRUE(CRI_System::IsInitialized());
    }
    void TearDown() override { zvp::HostClock::Reset(); }
    // The clock moves before the update, so the library sees one more frame of time. A test that
    // calls system_->Update() alone steps the library with no time passing, which takes a sound
    // from preparing to playing at position 0.
    void Frame() {
        zvp::HostClock::BeginFrame();
        system_->Update();
    }
    Systems systems_;
    OC_AudioSystem* system_ = nullptr;
};

TEST(AudioFactory, TypesMakeTheirBackEndsAndOthersNothing) {
    struct Case {
        int type;
        const char* expected;
    } cases[] = {{0, "null"},   {1, "cri"},   {2, nullptr}, {3, nullptr},
                 {4, "ffmpeg"}, {5, "quelm"}, {6, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        std::unique_ptr<OC_AudioSystem> s(CreateAudioSystem(nullptr, c.type));
        if (!c.expected) {
            EXPECT_EQ(s, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.type;
        const std::string kind = dynamic_cast<OC_AudioSystemNull*>(s.get())     ? "null"
                                 : dynamic_cast<OC_AudioSystemCRI*>(s.get())    ? "cri"
                                 : dynamic_cast<OC_AudioSystemFFmpeg*>(s.get()) ? "ffmpeg"
                                 : dynamic_cast<OC_AudioSystemQuelm*>(s.get())  ? "quelm"
                                                                                : "?";
        EXPECT_EQ(kind, c.expected);
    }
    DestroyAudioSystem(nullptr, nullptr);
    OnDeviceMusicStart();
    OnDeviceMusicStop();
}

// Releasing marks a sound and leaves it in the count; the next Update removes it. Releasing it
// again before that still answers 1, yet it goes only once: the count drops from 2 to 1, not to 0.
TEST(AudioRegistry, ReleasedSoundsCountUntilTheNextUpdateAndGoOnce) {
    Systems systems;
    OC_AudioSystem* s = systems.Make(AUDIO_SYSTEM_NULL);
    OC_AudioSystem* other = systems.Make(AUDIO_SYSTEM_NULL);
    OC_Audio* a = s->CreateAudio();
    OC_Audio* b = s->CreateAudio("x.adx", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetState(), AUDIO_STATE_CLOSED);
    EXPECT_EQ(b->GetState(), AUDIO_STATE_OPENED);
    EXPECT_EQ(other->ReleaseAudio(a), 0);
    EXPECT_EQ(s->ReleaseAudio(a), 1);
    EXPECT_EQ(s->ReleaseAudio(a), 1);
    EXPECT_EQ(s->GetAudioCount(), 2);
    s->Update();
    EXPECT_EQ(s->GetAudioCount(), 1);
    // The sound is gone by now, so a serves only as a value to look up; nothing may be called
    // through it.
    EXPECT_EQ(s->ReleaseAudio(a), 0);
}

// The delete flag acts on a finish. The 10 ms sound finishes and is removed by the system's own
// updates; the looping one carries the same flag but is started again at its end, so it stays.
TEST_F(CriTest, SoundsPlayedToDeleteVanishAfterFinishingLoopingOnesStay) {
    const std::vector<uint8_t> wav = MonoWav(80);
    OC_Audio* once = system_->CreateAudio(wav.data(), int32_t(wav.size()), nullptr);
    OC_Audio* looping = system_->CreateAudio(wav.data(), int32_t(wav.size()), nullptr);
    ASSERT_NE(once, nullptr);
    ASSERT_TRUE(once->Play(AUDIO_PLAY_DELETE_WHEN_FINISHED));
    ASSERT_TRUE(looping->Play(AUDIO_PLAY_LOOP | AUDIO_PLAY_DELETE_WHEN_FINISHED));
    EXPECT_EQ(system_->GetAudioCount(), 2);
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(system_->GetAudioCount(), 1);
    EXPECT_EQ(system_->ReleaseAudio(once), 0);
    EXPECT_EQ(looping->GetState(), AUDIO_STATE_PLAYING);
}

TEST_F(CriTest, StatesFollowThePlayerAndLoopsRestartInTheUpdateThatSeesTheEnd) {
    const std::vector<uint8_t> wav = MonoWav(400); // 50 ms
    OC_Audio* a = system_->CreateAudio(wav.data(), int32_t(wav.size()), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetState(), AUDIO_STATE_OPENED);
    EXPECT_FLOAT_EQ(a->GetDuration(), 50.0f);
    ASSERT_TRUE(a->Play(0));
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PREPARING);
    EXPECT_FLOAT_EQ(a->GetPosition(), 0.0f);
    system_->Update();
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PLAYING);
    Frame();
    EXPECT_NEAR(a->GetPosition(), 16.0f, 1.0f);
    EXPECT_TRUE(a->Pause());
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PAUSED);
    // Pausing works only from the playing state and resuming only from the paused one, so a repeat
    // is refused.
    EXPECT_FALSE(a->Pause());
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_NEAR(a->GetPosition(), 16.0f, 1.0f);
    EXPECT_TRUE(a->Resume());
    EXPECT_FALSE(a->Resume());
    // The 16.7 ms already played plus four frames make 83 ms, past the 50 ms end. The position
    // then reports the full length, not the elapsed time.
    for (int f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(a->GetState(), AUDIO_STATE_FINISHED);
    EXPECT_FLOAT_EQ(a->GetPosition(), 50.0f);
    a->Stop();
    EXPECT_EQ(a->GetState(), AUDIO_STATE_STOPPED);

    // looping: between the player's end and the back end's update the sound reports 4
    ASSERT_TRUE(a->Play(AUDIO_PLAY_LOOP));
    system_->Update();
    int frames = 0;
    // The library is stepped directly, without the back end, to hold the moment when the player
    // has ended and the sound has not yet noticed. The limit of 10 frames keeps a player that does
    // not end from hanging the test.
    while (mw::GetStatus(static_cast<OC_AudioCRI*>(a)->GetPlayer()) != mw::kPlayerPlayEnd && frames < 10) {
        zvp::HostClock::BeginFrame();
        mw::ExecuteServer();
        ++frames;
    }
    ASSERT_EQ(mw::GetStatus(static_cast<OC_AudioCRI*>(a)->GetPlayer()), mw::kPlayerPlayEnd);
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PLAYING);
    // This update sees the end and starts the player again. The new playback waits for a library
    // step, hence PREPARING, and the flags survive the restart so that the next end can loop too.
    a->Update();
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PREPARING);
    EXPECT_EQ(a->GetPlayFlags(), AUDIO_PLAY_LOOP);
    a->Unload();
    EXPECT_EQ(a->GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FLOAT_EQ(a->GetDuration(), -1.0f);
}

// A probed open knows the length at once: 800 frames at 8 kHz are 100 ms. Without the probe the
// sound reports a placeholder of 1000000 until a library step after Play has made the real length
// known; Play alone is not enough.
TEST_F(CriTest, DurationWithoutProbeIsProvisionalUntilPlaying) {
    zvtest::TempDir tmp;
    ASSERT_TRUE(zvtest::WriteBytes(tmp / "a.wav", MonoWav(800)));
    OC_Audio* probed = system_->CreateAudio((tmp / "a.wav").c_str(), nullptr);
    ASSERT_NE(probed, nullptr);
    EXPECT_FLOAT_EQ(probed->GetDuration(), 100.0f);
    EXPECT_EQ(system_->CreateAudio((tmp / "missing.wav").c_str(), nullptr), nullptr);

    OC_Audio* a = system_->CreateAudio();
    ASSERT_TRUE(a->OpenFile((tmp / "a.wav").c_str(), nullptr, AUDIO_OPEN_NO_DURATION_PROBE));
    EXPECT_FLOAT_EQ(a->GetDuration(), 1000000.0f);
    ASSERT_TRUE(a->Play(0));
    EXPECT_FLOAT_EQ(a->GetDuration(), 1000000.0f);
    system_->Update();
    EXPECT_FLOAT_EQ(a->GetDuration(), 100.0f);
}

TEST_F(CriTest, AdxFileFromFfmpegPlaysForItsLength) {
    ZV_REQUIRE_TOOL("ffmpeg");
    zvtest::TempDir tmp;
    ASSERT_TRUE(zvtest::MakeAdxTone(tmp / "m.adx", 440, 22050, 0.25, 2));
    const std::vector<uint8_t> bytes = zvtest::ReadBytes(tmp / "m.adx");
    const float headerMs = float(zvtest::Be32(&bytes[12])) * 1000.0f / 22050.0f;
    OC_Audio* a = system_->CreateAudio((tmp / "m.adx").c_str(), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->GetDuration(), headerMs);
    ASSERT_TRUE(a->Play(0));
    int frames = 0;
    while (a->GetState() != AUDIO_STATE_FINISHED && frames < 60) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(a->GetState(), AUDIO_STATE_FINISHED);
    EXPECT_EQ(frames, 17); // 250 ms and a little: 16 frames of output after the preparing one
    // the encoder's end frame is counted in the header but holds no samples
    EXPECT_NEAR(a->GetPosition(), headerMs, 32.0f * 1000.0f / 22050.0f + 1.0f);

    // With loop points in the header the middleware loops by itself.
    const std::vector<uint8_t> looped = zvtest::WithAdxLoop(bytes, 100, 4000);
    // Played without AUDIO_PLAY_LOOP, so the looping can only come from the header. Sixty frames
    // are a second, four times the tone's length, and the sound must still be playing.
    OC_Audio* l = system_->CreateAudio(looped.data(), int32_t(looped.size()), nullptr);
    ASSERT_TRUE(l->Play(0));
    for (int f = 0; f < 60; ++f) Frame();
    EXPECT_EQ(l->GetState(), AUDIO_STATE_PLAYING);
}

TEST_F(CriTest, OpenRulesVolumeAndPanClamps) {
    const std::vector<uint8_t> wav = MonoWav(80);
    const std::vector<uint8_t> junk(100, 0x55);
    const AudioOpenParams format2{2, 0};
    const AudioOpenParams positioned{1, 1};
    OC_Audio* a = system_->CreateAudio();
    EXPECT_FALSE(a->OpenMemory(junk.data(), int32_t(junk.size()), nullptr));
    EXPECT_EQ(a->GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FALSE(a->OpenMemory(nullptr, 10, nullptr));
    EXPECT_FALSE(a->OpenMemory(wav.data(), int32_t(wav.size()), &format2));
    EXPECT_FALSE(a->OpenFile("whatever.adx", &format2, AUDIO_OPEN_NO_DURATION_PROBE));
    EXPECT_FALSE(a->OpenMemory(wav.data(), int32_t(wav.size()), &positioned));
    EXPECT_FALSE(a->Play(0));
    // A failed open inside CreateAudio gives null, not a closed sound that the caller would have
    // to release.
    EXPECT_EQ(system_->CreateAudio(wav.data(), int32_t(wav.size()), &format2), nullptr);

    // the other back ends ignore the parameters
    Systems others;
    for (int type : {AUDIO_SYSTEM_NULL, AUDIO_SYSTEM_FFMPEG}) {
        OC_AudioSystem* s = others.Make(type);
        EXPECT_NE(s->CreateAudio(wav.data(), int32_t(wav.size()), &format2), nullptr) << type;
    }

    ASSERT_TRUE(a->OpenMemory(wav.data(), int32_t(wav.size()), nullptr));
    struct VolumeCase {
        float in, stored;
    } volumes[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const VolumeCase& c : volumes) {
        a->SetVolume(c.in);
        EXPECT_FLOAT_EQ(a->GetVolume(), c.stored) << c.in;
    }
    struct PanCase {
        // Pan is not cut at exactly 1: 1.05 is a little past the edge and is kept, while 1.2 goes
        // back to 1.0. The very large values check that the limit keeps the sign.
        float in, stored;
    } pans[] = {{1.05f, 1.05f}, {1.2f, 1.0f},  {-1.2f, -1.0f},  {-1.05f, -1.05f},
                {0.3f, 0.3f},   {1e10f, 1.0f}, {-1e10f, -1.0f}, {HUGE_VALF, 1.0f}}; // far out: still its own side
    for (const PanCase& c : pans) {
        a->SetPan(c.in);
        EXPECT_FLOAT_EQ(a->GetPan(), c.stored) << c.in;
    }
    // the volume reaches a running playback at once
    ASSERT_TRUE(a->Play(0));
    system_->Update();
    // The middleware's own SetVolume leaves a running playback alone until its Update is called,
    // so the back end has to do both. No system update comes between the set and the check.
    a->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(mw::GetPlaybackVolume(static_cast<OC_AudioCRI*>(a)->GetPlayer()), 0.25f);
    // 3D settings are kept only for positioned sounds
    auto* cri = static_cast<OC_AudioCRI*>(a);
    // The sound was opened without parameters, so it is not positioned: the setters are ignored
    // and the defaults stay.
    a->SetMinDistance(5.0f);
    a->SetMaxDistance(6.0f);
    a->SetRolloff(7.0f);
    EXPECT_FLOAT_EQ(cri->GetMinDistance(), 1.0f);
    EXPECT_FLOAT_EQ(cri->GetMaxDistance(), 1000000000.0f);
    EXPECT_FLOAT_EQ(cri->GetRolloff(), 1.0f);
}

TEST(CriSystem, LibraryIsSharedAndSteppedOncePerRound) {
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    std::unique_ptr<OC_AudioSystem> first(CreateAudioSystem(nullptr, AUDIO_SYSTEM_CRI));
    std::unique_ptr<OC_AudioSystem> second(CreateAudioSystem(nullptr, AUDIO_SYSTEM_CRI));
    EXPECT_EQ(first->CreateAudio(), nullptr); // not initialised yet
    first->Update();
    zvp::AudioSession::Shared().Reset();
    first->Init(0, 0);
    EXPECT_TRUE(mw::IsLibraryInitialized());
    // the library brings up an ambient, active audio session with a short output buffer
    EXPECT_EQ(zvp::AudioSession::Shared().Category(), "AVAudioSessionCategoryAmbient");
    EXPECT_TRUE(zvp::AudioSession::Shared().IsActive());
    EXPECT_FLOAT_EQ(mw::GetOutputBufferDuration(), 0.010666667f);
    EXPECT_EQ(CRI_System::UserCount(), 1);
    second->Init(0, 0);
    EXPECT_EQ(CRI_System::UserCount(), 2);

    // A round lasts until a system updates a second time. The first system's update steps the
    // library and the second's joins that step, giving +1; the first system updating three times
    // in a row opens three rounds, giving +3.
    uint64_t steps = mw::GetServerStepCount();
    first->Update();
    second->Update();
    EXPECT_EQ(mw::GetServerStepCount(), steps + 1);
    steps = mw::GetServerStepCount();
    first->Update();
    first->Update();
    first->Update();
    EXPECT_EQ(mw::GetServerStepCount(), steps + 3);

    // The user count falls from 2 to 1 and the library stays up for the second system; only the
    // last Shutdown takes it down. After that CreateAudio gives null, as it did before Init.
    first->Shutdown();
    EXPECT_TRUE(CRI_System::IsInitialized());
    EXPECT_TRUE(mw::IsLibraryInitialized());
    second->Shutdown();
    EXPECT_FALSE(CRI_System::IsInitialized());
    EXPECT_FALSE(mw::IsLibraryInitialized());
    EXPECT_EQ(second->CreateAudio(), nullptr);
    second->Update();
    zvp::HostClock::Reset();
}

TEST(CriSystem, AllocationHookKeepsAlignmentAndRefusesNegativeSizes) {
    std::vector<void*> blocks;
    // The sizes sit around the 16-byte boundary and include 0, which must still give a block. Each
    // block is written to its full size, so one shorter than asked would be overrun where a memory
    // checker can see it.
    for (uint32_t size : {0u, 1u, 3u, 7u, 15u, 16u, 17u, 100u, 4097u}) {
        void* p = CRI_System::AllocHook(nullptr, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
        std::memset(p, 0xAB, size);
        blocks.push_back(p);
    }
    for (void* p : blocks) CRI_System::FreeHook(nullptr, p);
    CRI_System::FreeHook(nullptr, nullptr);
    // Both sizes are negative when read as signed 32-bit numbers: 0x80000000 is -2147483648 and
    // 0xFFFFFFFF is -1.
    EXPECT_EQ(CRI_System::AllocHook(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(CRI_System::AllocHook(nullptr, 0xFFFFFFFFu), nullptr);
    CRI_System::ErrorCallback("E%d: %d", 1, 2, nullptr);
    CRI_System::ErrorCallback(nullptr, 1, 2, nullptr);
}

TEST(PlaceholderBackEnds, WavLengthStatesAndFailedPlays) {
    Systems systems;
    OC_AudioSystem* ff = systems.Make(AUDIO_SYSTEM_FFMPEG);
    const std::vector<uint8_t> second = zvtest::PcmWav(44100, 2, 16, std::vector<uint8_t>(176400, 0));
    OC_Audio* a = ff->CreateAudio();
    ASSERT_TRUE(a->OpenMemory(second.data(), int32_t(second.size()), nullptr));
    EXPECT_FLOAT_EQ(a->GetDuration(), 1000.0f);
    // Play returns false, yet the state and flags change as if it had started, so false does not
    // mean that the sound is unchanged.
    EXPECT_FALSE(a->Play(AUDIO_PLAY_LOOP));
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PLAYING);
    EXPECT_EQ(a->GetPlayFlags(), AUDIO_PLAY_LOOP);
    EXPECT_TRUE(a->Pause());
    EXPECT_EQ(a->GetState(), AUDIO_STATE_PAUSED);
    EXPECT_FLOAT_EQ(a->GetVolume(), 0.0f);

    std::vector<uint8_t> notRiff = second;
    // Breaks the RIFF signature. A failed open also closes what the sound had open before: state
    // and length go back to those of an empty sound.
    notRiff[0] = 'X';
    EXPECT_FALSE(a->OpenMemory(notRiff.data(), int32_t(notRiff.size()), nullptr));
    EXPECT_EQ(a->GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FLOAT_EQ(a->GetDuration(), -1.0f);
    EXPECT_FALSE(a->OpenMemory(second.data(), 20, nullptr)); // too short for the header
    EXPECT_EQ(ff->CreateAudio(notRiff.data(), int32_t(notRiff.size()), nullptr), nullptr);

    OC_AudioSystem* null = systems.Make(AUDIO_SYSTEM_NULL);
    auto* n = static_cast<OC_AudioNull*>(null->CreateAudio("music.adx", nullptr));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetPath(), "music.adx");
    EXPECT_FLOAT_EQ(n->GetDuration(), -1000.0f);
    n->SetVolume(2.0f);
    EXPECT_FLOAT_EQ(n->GetVolume(), 1.0f);
    // A volume other than 1 is set so that Close can be seen to put it back.
    n->SetVolume(0.3f);
    EXPECT_FALSE(n->Play(0));
    EXPECT_EQ(n->GetState(), AUDIO_STATE_PLAYING);
    n->Close();
    EXPECT_EQ(n->GetState(), AUDIO_STATE_CLOSED);
    EXPECT_FLOAT_EQ(n->GetVolume(), 1.0f);
    EXPECT_TRUE(n->GetPath().empty());
}

TEST(PcmBackEnd, NothingOpensAndPauseResumeMarkTheSounds) {
    PausePcmAudio(); // no back end: nothing happens
    ResumePcmAudio();
    Systems systems;
    auto* pcm = static_cast<OC_AudioSystemQuelm*>(systems.Make(AUDIO_SYSTEM_QUELM));
    EXPECT_EQ(OC_AudioSystemQuelm::Current(), pcm);
    const std::vector<uint8_t> wav = MonoWav(80);
    EXPECT_EQ(pcm->CreateAudio("a.wav", nullptr), nullptr);
    EXPECT_EQ(pcm->CreateAudio(wav.data(), int32_t(wav.size()), nullptr), nullptr);
    // Only the empty form of CreateAudio gives a sound here, because this back end opens nothing.
    // That sound is enough to see the system pause reach it.
    auto* a = static_cast<OC_AudioQuelm*>(pcm->CreateAudio());
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->Play(0));
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_FLOAT_EQ(a->GetDuration(), -1000.0f);
    EXPECT_FLOAT_EQ(a->GetVolume(), 0.0f);
    PausePcmAudio();
    EXPECT_TRUE(pcm->IsPaused());
    EXPECT_TRUE(a->IsPausedBySystem());
    ResumePcmAudio();
    EXPECT_FALSE(pcm->IsPaused());
    EXPECT_FALSE(a->IsPausedBySystem());
    OC_AudioSystem* older = pcm;
    {
        // Creating a PCM system, even without Init, makes it the current one. Destroying it leaves
        // none: Current() does not fall back to the older system, though that one is still alive.
        std::unique_ptr<OC_AudioSystem> gone(CreateAudioSystem(nullptr, AUDIO_SYSTEM_QUELM));
        EXPECT_NE(OC_AudioSystemQuelm::Current(), older);
    }
    EXPECT_EQ(OC_AudioSystemQuelm::Current(), nullptr);
}

} // namespace
