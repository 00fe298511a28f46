// The game sound system: volume conversions, the voice pool with stealing, music, the
// voice-line queue, and the voice table.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "tests/game/emulation/sound/SoundFixture.h"

using zvtest::SoundTest;
using zvtest::ToneWav;

namespace {

// Both conversions are checked as a pair, since the output of tlsndDecibelsToLinear goes straight
// into tlsndVolumeToGain. The linear value is an offset from full volume in ten-thousandths of
// amplitude: 10000 * 10^(tenths/200) - 10000, cut toward zero. For -100 that is 3162.28 - 10000 =
// -6837.72, stored as -6837, and the gain comes back as 3163/10000 = 0.3163.
TEST(TlsndVolume, TenthsOfDecibelToLinearAndGain) {
    struct Case {
        const char* name;
        int tenths;
        // 0 is full volume and -10000 is silence. Requests above full give positive values, and
        // those too big for 64 bits stop at the int64_t maximum instead of wrapping round to a
        // negative, silent one.
        int64_t linear;
        float gain;
    } cases[] = {
        {"full", 0, 0, 1.0f},
        {"-20 dB", -200, -9000, 0.1f},
        {"-200 dB is silent", -2000, -10000, 0.0f},
        {"far below silent", -3000, -10000, 0.0f},
        {"the game's silence", -999, -9999, 0.0001f},
        {"-10 dB", -100, -6837, 0.3163f},
        {"-6 dB", -60, -4988, 0.5012f},
        {"louder than full", 100, 21622, 1.0f},
        {"far louder: no overflow", 4000, std::numeric_limits<int64_t>::max(), 1.0f},
        {"largest request", std::numeric_limits<int>::max(), std::numeric_limits<int64_t>::max(), 1.0f},
        {"smallest request", std::numeric_limits<int>::min(), -10000, 0.0f},
    };
    for (const Case& c : cases) {
        const int64_t linear = tlsndDecibelsToLinear(c.tenths);
        EXPECT_EQ(linear, c.linear) << c.name;
        // The gain is clamped to 1, so the positive linear values of the "louder" rows play at
        // full volume.
        EXPECT_NEAR(tlsndVolumeToGain(linear, 1.0f), c.gain, 1e-6f) << c.name;
    }
    // (-5000 + 10000) / 10000 = 0.5, times the scale 0.5, gives 0.25.
    EXPECT_FLOAT_EQ(tlsndVolumeToGain(-5000, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(tlsndVolumeToGain(-5000, 2.0f), 0.5f);  // scale clamped to 1
    EXPECT_FLOAT_EQ(tlsndVolumeToGain(-5000, -1.0f), 0.0f); // and to 0
    // An offset below -10000 would give a gain of -1.0 here; it has to come out as silence, not as
    // a negative gain.
    EXPECT_FLOAT_EQ(tlsndVolumeToGain(-20000, 1.0f), 0.0f);
}

// A missing voice is reported as a null pointer, both for gaps inside the table (266, 267, 274)
// and for indexes outside it (-1, 699), so callers have to test the result before using it as a
// string.
TEST(TlsndVoiceTable, IndexesNamesAndEmptyEntries) {
    struct Case {
        int index;
        const char* name;
    } cases[] = {{0, "SoundData/stream/A/A034_03.raw"},
                 {165, "SoundData/stream/Dj/DJ09_02.raw"},
                 {698, "SoundData/stream/Hx/box_23.raw"},
                 {266, nullptr},
                 {267, nullptr},
                 {274, nullptr},
                 {699, nullptr},
                 {-1, nullptr}};
    for (const Case& c : cases) {
        const char* name = tlsndGetVoiceName(0, c.index);
        if (!c.name) {
            EXPECT_EQ(name, nullptr) << c.index;
        } else {
            ASSERT_NE(name, nullptr) << c.index;
            EXPECT_STREQ(name, c.name);
        }
    }
    int named = 0;
    std::vector<std::string> all;
    for (int i = 0; i < kVoiceCount; ++i) {
        if (const char* n = tlsndGetVoiceName(0, i)) {
            ++named;
            all.push_back(n);
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // "starts with" test.
            EXPECT_EQ(std::string(n).rfind("SoundData/stream/", 0), 0u) << i;
        }
    }
    // Indexes 0 to 698 less the three empty entries 266, 267 and 274 make 696.
    EXPECT_EQ(named, 696);
    // adjacent_find compares neighbours only, so equal names must first be sorted next to each
    // other.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "duplicate voice name";
}

// The table's order matters: a track is requested by its index, so moving an entry changes which
// song a caller gets and whether it loops.
TEST(TlsndMusicTracks, EightTracksWhereOnlyTheThemeAndTheSecondSongLoop) {
    const bool loops[kMusicTrackCount] = {true, false, true, false, false, false, false, false};
    std::vector<std::string> files;
    for (int i = 0; i < kMusicTrackCount; ++i) {
        EXPECT_EQ(kTlsndMusicTracks[i].loops, loops[i]) << i;
        const std::string file = kTlsndMusicTracks[i].file;
        // Takes the last four characters, so every file name in the table must be at least four
        // long.
        EXPECT_EQ(file.substr(file.size() - 4), ".adx") << i;
        files.push_back(file);
        const std::string path = tlsndMusicTrackPath(i);
        // Only the bundle-relative part of the path is fixed here; whatever directory comes before
        // it is left open.
        EXPECT_NE(path.find("sounddata/music_adx/" + file), std::string::npos) << path;
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end()) << "two tracks share a file";
    // The track count is the first invalid index. Out-of-range tracks give an empty path at both
    // ends.
    EXPECT_EQ(tlsndMusicTrackPath(kMusicTrackCount), "");
    EXPECT_EQ(tlsndMusicTrackPath(-1), "");
}

// Multi-byte header fields are little-endian. The RIFF size is 36 + 6 = 42, the rate 22050 is
// 0x5622 and so stored as 0x22, 0x56, and the byte rate 22050 * 2 = 44100 is 0xAC44. The 44 header
// bytes plus 6 data bytes make the 50-byte image.
TEST(WavWrapper, HeaderDescribesTheRawData) {
    const uint8_t raw[6] = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> image = wav_wrapper(raw, 6, 1, 22050);
    const uint8_t expected[44] = {'R', 'I', 'F', 'F', 42, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                  ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
                                  0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  6,    0,   0,   0};
    ASSERT_EQ(image.size(), 50u);
    EXPECT_EQ(std::memcmp(image.data(), expected, 44), 0);
    EXPECT_EQ(std::memcmp(image.data() + 44, raw, 6), 0);
}

// A sound takes a voice from the free queue first. When the queue is empty it takes one from a
// sound that has finished or been stopped, and it never interrupts one that is still playing.
// Sounds that end keep their voice until another sound needs it or they are destroyed.
TEST_F(SoundTest, PoolOfFifteenThenStealingInVoiceOrder) {
    CAudioSystem* system = g_tlsndAudioSystem;
    EXPECT_EQ(system->GetPoolSize(), 15);
    EXPECT_EQ(system->GetFreeVoiceCount(), 15);
    ASSERT_NE(system->GetMusicVoice(), nullptr);
    // The fifteen pooled voices plus the music voice, which is kept outside the pool.
    EXPECT_EQ(system->GetBackEnd()->GetAudioCount(), 16);

    const std::vector<uint8_t> longTone = ToneWav(8000); // 1 s
    const std::vector<uint8_t> shortTone = ToneWav(80);  // 10 ms
    // Held by pointer so that a single sound can be destroyed later to watch its voice return. The
    // tones are declared earlier and therefore outlive the sounds using them.
    std::vector<std::unique_ptr<CAudio>> sounds;
    for (int i = 0; i < 15; ++i) {
        sounds.push_back(std::make_unique<CAudio>(system));
        const auto& tone = i == 4 ? shortTone : longTone;
        sounds.back()->SetSourceMemory(tone.data(), int32_t(tone.size()), nullptr, "tone");
        ASSERT_TRUE(sounds.back()->Play(false)) << i;
    }
    EXPECT_EQ(system->GetFreeVoiceCount(), 0);
    CAudio extra(system);
    extra.SetSourceMemory(longTone.data(), int32_t(longTone.size()), nullptr, "extra");
    EXPECT_FALSE(extra.Play(false)); // all fifteen playing: nothing to steal
    EXPECT_EQ(extra.GetVoice(), nullptr);

    // Long enough for the 10 ms tone of sound 4 to end while the 1 s tones go on, which leaves
    // exactly one voice to steal.
    Frame(3);
    EXPECT_EQ(sounds[4]->GetState(), Quelm::MEDIA::AUDIO_STATE_FINISHED);
    Quelm::MEDIA::OC_Audio* finishedVoice = sounds[4]->GetVoice();
    ASSERT_TRUE(extra.Play(false));
    EXPECT_EQ(extra.GetVoice(), finishedVoice);
    // The robbed sound is detached completely: it has no voice, its state reads 0, and the voice's
    // holder is now the new sound.
    EXPECT_EQ(sounds[4]->GetVoice(), nullptr);
    EXPECT_EQ(sounds[4]->GetState(), 0);
    EXPECT_EQ(system->GetHolder(finishedVoice), &extra);

    // Two stopped sounds: the one whose voice comes first in voice order goes first.
    sounds[2]->Stop();
    sounds[9]->Stop();
    // Voice order is the order of the voice pointers, which can differ from the order in which the
    // sounds were started. The victim must be worked out before the next Play, because afterwards
    // its GetVoice returns null.
    CAudio* expectedVictim = sounds[2]->GetVoice() < sounds[9]->GetVoice() ? sounds[2].get() : sounds[9].get();
    CAudio thief(system);
    thief.SetSourceMemory(longTone.data(), int32_t(longTone.size()), nullptr, "thief");
    ASSERT_TRUE(thief.Play(false));
    EXPECT_EQ(expectedVictim->GetVoice(), nullptr);
    // Without a voice a sound reports time -1 and length 0.
    EXPECT_EQ(expectedVictim->GetTime(), -1.0f);
    EXPECT_EQ(expectedVictim->GetLength(), 0.0f);

    // A sound that goes away gives its voice back to the free queue.
    sounds[0].reset();
    EXPECT_EQ(system->GetFreeVoiceCount(), 1);
}

TEST_F(SoundTest, PlayFailsCleanlyAndRestartsWhatTheVoiceHolds) {
    CAudio noSource(g_tlsndAudioSystem);
    EXPECT_FALSE(noSource.Play(false));
    const std::vector<uint8_t> junk(64, 0x11);
    CAudio bad(g_tlsndAudioSystem);
    // These 64 equal bytes hold no RIFF header, so the source cannot be opened as a WAV.
    bad.SetSourceMemory(junk.data(), int32_t(junk.size()), nullptr, "junk");
    EXPECT_FALSE(bad.Play(false));
    EXPECT_EQ(bad.GetVoice(), nullptr);
    EXPECT_EQ(g_tlsndAudioSystem->GetFreeVoiceCount(), 15); // the voice went back

    const std::vector<uint8_t> tone = ToneWav(800);
    CAudio a(g_tlsndAudioSystem);
    a.SetSourceMemory(tone.data(), int32_t(tone.size()), nullptr, "a");
    // Volume and pitch are set while no voice is held; the sound stores them and hands them on
    // when Play obtains one.
    a.SetVolume(0.5f);
    a.SetPitch(1.5f);
    ASSERT_TRUE(a.Play(true));
    EXPECT_FLOAT_EQ(a.GetVoice()->GetVolume(), 0.5f);
    EXPECT_EQ(a.GetVoice()->GetPlayFlags(), Quelm::MEDIA::AUDIO_PLAY_LOOP);
    Frame(3);
    EXPECT_GT(a.GetTime(), 20.0f);
    // 800 frames at 8000 Hz are 100 ms. The length is that of the source and does not shrink with
    // the pitch of 1.5.
    EXPECT_FLOAT_EQ(a.GetLength(), 100.0f);
    ASSERT_TRUE(a.Play(false)); // same voice, from the start
    EXPECT_EQ(a.GetState(), Quelm::MEDIA::AUDIO_STATE_PREPARING);
    EXPECT_EQ(a.GetVoice()->GetPlayFlags(), 0);
}

TEST_F(SoundTest, SystemDestroyedBeforeItsSoundsLeavesThemVoiceless) {
    const std::vector<uint8_t> tone = ToneWav(800);
    auto survivor = std::make_unique<CAudio>(g_tlsndAudioSystem);
    survivor->SetSourceMemory(tone.data(), int32_t(tone.size()), nullptr, "s");
    ASSERT_TRUE(survivor->Play(false));
    // Same order as in TearDown: the stream handler goes before the system.
    tlsndStreamShutdown();
    tlsndDestroySystem();
    EXPECT_EQ(survivor->GetVoice(), nullptr);
    EXPECT_FALSE(survivor->Play(false));
    // The sound is destroyed while no system exists, so its destructor must not reach for the old
    // one.
    survivor.reset();
    // Gives TearDown a system to destroy again.
    tlsndCreateSystem();
}

TEST_F(SoundTest, MusicVolumesScaleStatusAndStop) {
    PutData("sounddata/music_adx/zipvane_theme.adx", ToneWav(4000)); // 0.5 s, looping track
    PutData("sounddata/music_adx/song01.adx", ToneWav(400));         // 50 ms, plays once
    TlsndPlayerHandle* music = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
    TlsndPlayerHandle* voice = tlsndPlayerCreate(TLSND_PLAYER_VOICE, nullptr, 0); // console extras ignored
    // Byte 3 of a handle carries the player kind; for the music handle the bytes from 4 to 295 are
    // checked to be zero.
    EXPECT_EQ(voice->bytes[3], TLSND_PLAYER_VOICE);
    EXPECT_EQ(music->bytes[3], TLSND_PLAYER_MUSIC);
    EXPECT_TRUE(std::all_of(music->bytes + 4, music->bytes + 296, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(tlsndPlayerGetStatus(music), 0);

    tlsndPlayerStart(music, 0, 0);
    ASSERT_NE(g_tlsndMusic, nullptr);
    Quelm::MEDIA::OC_Audio* musicVoice = g_tlsndAudioSystem->GetMusicVoice();
    EXPECT_EQ(g_tlsndMusic->GetVoice(), musicVoice);
    EXPECT_EQ(tlsndPlayerGetStatus(music), TLSND_STATUS_PLAYING);
    EXPECT_FLOAT_EQ(musicVoice->GetVolume(), 0.0f); // the shell has not set the scale yet
    tlsndSetMusicVolumeScale(0, 1.0f);
    // The fixture starts the scale at -1, which comes out as gain 0. With scale 1 the untouched
    // music volume 0 gives full gain.
    EXPECT_FLOAT_EQ(musicVoice->GetVolume(), 1.0f);

    tlsndPlayerSetVolume(music, -200);
    EXPECT_EQ(g_tlsndMusicVolume, -9000);
    EXPECT_NEAR(musicVoice->GetVolume(), 0.1f, 1e-6f);
    // A marker value written past the music code: if the repeated request below were applied, it
    // would put 0.1 back.
    musicVoice->SetVolume(0.7f);
    tlsndPlayerSetVolume(music, -200); // same value: not applied again
    EXPECT_FLOAT_EQ(musicVoice->GetVolume(), 0.7f);

    Frame(10);
    EXPECT_EQ(tlsndPlayerGetLength(music), 500);
    EXPECT_EQ(tlsndPlayerGetLength(voice), 0);
    // -5 is a marker too: a voice handle must leave the caller's variable unwritten.
    int64_t time = -5;
    tlsndPlayerGetTime(voice, &time);
    EXPECT_EQ(time, -5);
    tlsndPlayerGetTime(music, &time);
    EXPECT_NEAR(double(time), 150.0, 2.0);

    // Pause and resume: the voice handle's volume (set last) must not reach the music.
    tlsndPlayerSetVolume(voice, -1000);
    EXPECT_EQ(g_tlsndLastVolume, -10000 + 1); // 10^-5 of full, truncated
    tlsndPauseMusic();
    EXPECT_EQ(musicVoice->GetState(), Quelm::MEDIA::AUDIO_STATE_PAUSED);
    tlsndSetMusicVolumeScale(0, 0.5f); // paused: stored only
    EXPECT_FLOAT_EQ(musicVoice->GetVolume(), 0.7f);
    tlsndResumeMusic();
    EXPECT_EQ(musicVoice->GetState(), Quelm::MEDIA::AUDIO_STATE_PLAYING);
    // Resuming applies the music's own volume with the stored scale: (10000 - 9000) / 10000 * 0.5
    // = 0.05. Using g_tlsndLastVolume, now -9999, would make the music almost silent.
    EXPECT_NEAR(musicVoice->GetVolume(), 0.05f, 1e-6f);
    tlsndSetMusicVolumeScale(0, 1.0f);
    EXPECT_NEAR(musicVoice->GetVolume(), 0.1f, 1e-6f);

    // A track that ends by itself keeps reporting status 3.
    tlsndPlayerStart(music, 0, 1);
    Frame(10);
    EXPECT_EQ(g_tlsndMusic->GetState(), Quelm::MEDIA::AUDIO_STATE_FINISHED);
    EXPECT_EQ(tlsndPlayerGetStatus(music), TLSND_STATUS_PLAYING);
    tlsndPlayerStop(music);
    EXPECT_EQ(tlsndPlayerGetStatus(music), 0);
    EXPECT_EQ(musicVoice->GetState(), Quelm::MEDIA::AUDIO_STATE_STOPPED);

    // Unknown tracks do nothing.
    CAudioBGM* before = g_tlsndMusic;
    tlsndPlayerStart(music, 0, 8);
    tlsndPlayerStart(music, 0, -1);
    EXPECT_EQ(g_tlsndMusic, before);
    EXPECT_FALSE(tlsndPlayMusicFile(nullptr, false));
    // With sound switched off, a music file is refused whatever its name.
    g_tlsndSoundOn = 0;
    EXPECT_FALSE(tlsndPlayMusicFile("x.adx", false));
}

// A request only queues a line; the next update starts it, and later updates remove it once it has
// ended. Status belongs to the voice lines as a whole, so any voice handle reports it.
TEST_F(SoundTest, VoiceLinesQueueStartFinishAndStop) {
    PutVoices({{0, ToneWav(400)}, {165, ToneWav(400)}, {5, ToneWav(8000)}, {7, ToneWav(8000)}});
    TlsndPlayerHandle* voiceA = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
    TlsndPlayerHandle* voiceB = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
    TlsndPlayerHandle* music = tlsndPlayerCreate(TLSND_PLAYER_MUSIC);
    CStreamHandler* handler = g_tlsndStreamHandler;

    tlsndPlayerStart(voiceA, 0, 266); // empty entry
    tlsndPlayerStart(voiceA, 0, 699); // past the table
    // Indexes without a voice name are turned away at the request and never reach the queue.
    EXPECT_EQ(handler->PendingCount(), 0u);

    tlsndPlayerSetVolume(voiceA, -60); // about -5000
    EXPECT_EQ(g_tlsndVoiceVolume, -4988);
    // Set directly to get an exact gain of 0.5 in place of 0.5012.
    g_tlsndVoiceVolume = -5000;
    tlsndPlayerStart(voiceA, 0, 165);
    tlsndPlayerStart(voiceA, 0, 0);
    EXPECT_EQ(handler->PendingCount(), 2u);
    // A queued line does not count as playing yet.
    EXPECT_EQ(tlsndPlayerGetStatus(voiceB), 0);
    Frame();
    EXPECT_EQ(handler->PendingCount(), 0u);
    ASSERT_EQ(handler->PlayingCount(), 2u);
    EXPECT_EQ(tlsndPlayerGetStatus(voiceB), TLSND_STATUS_PLAYING); // any voice handle
    EXPECT_EQ(tlsndPlayerGetStatus(music), 0);
    const CAudioStream* quiet = handler->Playing().front();
    const CAudioStream* plain = handler->Playing().back();
    // Ids are handed out consecutively, and the playing list keeps the order of the requests.
    EXPECT_EQ(plain->GetId(), quiet->GetId() + 1);
    EXPECT_EQ(quiet->GetAudio()->GetName(), "SoundData/stream/Dj/DJ09_02.raw");
    // A line plays straight from the voice archive's bytes, entry by index.
    AdxfFileHandle* entry = ADXF_OpenFile(kVoicePartition, 165);
    ASSERT_NE(entry, nullptr);
    const auto* source = dynamic_cast<const CAudio::_BackUpsD*>(quiet->GetAudio()->GetSource());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->data, entry->data);
    EXPECT_EQ(source->size, int32_t(entry->size));
    ADXF_CloseFile(entry);
    EXPECT_FLOAT_EQ(quiet->GetAudio()->GetVoice()->GetVolume(), 1.0f); // 0.5 doubled
    EXPECT_FLOAT_EQ(plain->GetAudio()->GetVoice()->GetVolume(), 0.5f);
    // Outlasts the 50 ms tones, so both lines end by themselves and return their voices.
    Frame(5);
    EXPECT_EQ(handler->PlayingCount(), 0u);
    EXPECT_EQ(tlsndPlayerGetStatus(voiceA), 0);
    EXPECT_EQ(g_tlsndAudioSystem->GetFreeVoiceCount(), 15);

    // Stopping music also ends every voice line.
    tlsndPlayerStart(voiceA, 0, 5);
    tlsndPlayerStart(voiceB, 0, 7);
    Frame();
    EXPECT_EQ(handler->PlayingCount(), 2u);
    // Takes effect at once, without an update in between.
    tlsndPlayerStop(music);
    EXPECT_EQ(handler->PlayingCount(), 0u);
    EXPECT_EQ(tlsndPlayerGetStatus(voiceA), 0);
    EXPECT_EQ(g_tlsndAudioSystem->GetFreeVoiceCount(), 15);

    // No voice lines while sound is paused.
    tlsndPauseMusic();
    tlsndPlayerStart(voiceA, 0, 5);
    EXPECT_EQ(handler->PendingCount(), 0u);
    tlsndResumeMusic();
}

// Two kinds of failure are kept apart: a line whose data cannot be opened is dropped, while a line
// that merely finds no voice stays at the head of the queue and is tried again on each update.
TEST_F(SoundTest, ALineThatCannotPlayIsDroppedOneWaitingForAVoiceWaitsAndOneThatLostItsVoiceIsReaped) {
    PutVoices({{5, ToneWav(8000)}});
    TlsndPlayerHandle* voice = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
    CStreamHandler* handler = g_tlsndStreamHandler;
    tlsndPlayerStart(voice, 0, 3); // an empty file: nothing to open
    tlsndPlayerStart(voice, 0, 5);
    Frame();
    EXPECT_EQ(handler->PendingCount(), 1u); // the failed one is gone, the next waits a step
    EXPECT_EQ(handler->PlayingCount(), 0u);
    Frame();
    EXPECT_EQ(handler->PendingCount(), 0u);
    ASSERT_EQ(handler->PlayingCount(), 1u);

    // Its sound stops and another sound takes the voice: the stream is over.
    CAudio* line = handler->Playing().front()->GetAudio();
    // A stopped line still holds its voice. Fourteen others are free, so the fifteenth sound below
    // has to steal this one.
    line->Stop();
    const std::vector<uint8_t> tone = ToneWav(8000);
    std::vector<std::unique_ptr<CAudio>> others;
    for (int i = 0; i < 15; ++i) {
        others.push_back(std::make_unique<CAudio>(g_tlsndAudioSystem));
        others.back()->SetSourceMemory(tone.data(), int32_t(tone.size()), nullptr, "o");
        ASSERT_TRUE(others.back()->Play(false)) << i;
    }
    EXPECT_EQ(line->GetVoice(), nullptr);
    Frame();
    EXPECT_EQ(handler->PlayingCount(), 0u);
    EXPECT_EQ(tlsndPlayerGetStatus(voice), 0);

    // Every voice busy: the line waits first in the queue, and the lines behind it wait
    // too, until a voice comes free; then they play one update after another.
    tlsndPlayerStart(voice, 0, 5);
    tlsndPlayerStart(voice, 0, 5);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(handler->PendingCount(), 2u);
    EXPECT_EQ(handler->PlayingCount(), 0u);
    EXPECT_EQ(tlsndPlayerGetStatus(voice), 0);
    EXPECT_EQ(g_tlsndAudioSystem->GetFreeVoiceCount(), 0);
    others[0]->Stop(); // a stopped sound's voice may be taken
    // The first line takes the voice of the stopped sound. The second finds none left and stays
    // queued.
    Frame();
    EXPECT_EQ(handler->PendingCount(), 1u);
    ASSERT_EQ(handler->PlayingCount(), 1u);
    EXPECT_EQ(tlsndPlayerGetStatus(voice), 3);
    EXPECT_EQ(others[0]->GetVoice(), nullptr);
    // Ending that line gives its voice back: the last waiting line takes it.
    tlsndPlayerStop(voice);
    // The stop ended the playing line but left the queued one, which this update starts.
    Frame();
    EXPECT_EQ(handler->PendingCount(), 0u);
    EXPECT_EQ(handler->PlayingCount(), 1u);

    // Without the voice archive a line has nothing to play and is dropped.
    tlsndPlayerStop(voice);
    // The playing line has to be stopped first, as above, because lines play directly from the
    // archive's bytes.
    ADXF_FreeAllPartitions();
    tlsndPlayerStart(voice, 0, 5);
    Frame();
    EXPECT_EQ(handler->PendingCount(), 0u);
    EXPECT_EQ(handler->PlayingCount(), 0u);
}

TEST_F(SoundTest, HeaderlessFileStreamsAreWrappedAndRequestsNeedSound) {
    std::vector<uint8_t> raw(22050 * 2, 0); // 1 s of 22,050 Hz mono 16-bit
    for (size_t i = 1; i < raw.size(); i += 64) raw[i] = 0x20;
    PutData("voice/raw_line.raw", raw);
    CAudioStream stream(99, false);
    // A zero third argument and a null system are both refused, and the failed attempts leave the
    // stream usable for the valid Start that follows.
    EXPECT_FALSE(stream.Start(22050, 1, 0, g_tlsndAudioSystem, "voice/raw_line.raw", 0, -1));
    EXPECT_FALSE(stream.Start(22050, 1, 4096, nullptr, "voice/raw_line.raw", 0, -1));
    ASSERT_TRUE(stream.Start(22050, 1, 4096, g_tlsndAudioSystem, "voice/raw_line.raw", 0, -1));
    // 44100 raw bytes are 22050 samples of 16 bits, one second at the rate passed to Start. The
    // file has no header, so the duration can only come from those arguments.
    EXPECT_FLOAT_EQ(stream.GetAudio()->GetVoice()->GetDuration(), 1000.0f);
    CAudioStream missing(100, false);
    EXPECT_FALSE(missing.Start(22050, 1, 4096, g_tlsndAudioSystem, "voice/none.raw", 0, -1));

    g_tlsndSoundOn = 0;
    // With sound off the request is dropped at once, before its path matters.
    g_tlsndStreamHandler->Request(22050, 1, g_tlsndAudioSystem, "x", 0, 0);
    EXPECT_EQ(g_tlsndStreamHandler->PendingCount(), 0u);
    CAudioStream off(101, false);
    // Start checks the sound switch itself as well: the same file and arguments worked a moment
    // ago.
    EXPECT_FALSE(off.Start(22050, 1, 4096, g_tlsndAudioSystem, "voice/raw_line.raw", 0, -1));
}

} // namespace
