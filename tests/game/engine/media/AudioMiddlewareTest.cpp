// The audio middleware stand-in: ADX and WAV decoding against ffmpeg's own decode, header
// analysis and loops, player statuses and time on the fixed-step clock, hooks and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/audio/AudioCodec.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/time/HostClock.h"
#include "tests/game/engine/media/AudioFixtures.h"

namespace audio = zvp::audio;
using zvtest::TempDir;

namespace {

// Decodes an image in pieces of 100 frames, which is not a multiple of the 32-sample ADX block, so
// reads stop and resume inside blocks. An image that cannot be opened gives an empty result. With
// loop set on a looping stream Read does not run dry, so the caller must pass limitFrames.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& bytes, bool loop, size_t limitFrames = SIZE_MAX) {
    zvp::AudioStreamDecoder decoder;
    std::vector<int16_t> out;
    if (!decoder.Open(bytes.data(), bytes.size())) return out;
    const int ch = decoder.Info().numChannels;
    std::vector<int16_t> buf(100 * ch);
    size_t total = 0;
    while (total < limitFrames) {
        const size_t n = decoder.Read(buf.data(), std::min<size_t>(100, limitFrames - total), loop);
        if (n == 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + n * ch);
        total += n;
    }
    return out;
}

// A small looping ADX image (6 blocks a channel, loop 40-150) of noise with small scales.
std::vector<uint8_t> SmallAdx(int version, int channels) {
    const uint32_t dataAt = 0x40;
    // A block is 18 bytes for 32 samples of one channel, so mono comes to 64 + 108 = 172 bytes and
    // stereo to 64 + 216 = 280.
    std::vector<uint8_t> b(dataAt + 18 * size_t(channels) * 6, 0);
    b[0] = 0x80;
    b[3] = uint8_t(dataAt - 4);
    b[4] = 3;
    b[5] = 18;
    b[6] = 4;
    b[7] = uint8_t(channels);
    zvtest::PutBe32(&b[8], 22050);
    zvtest::PutBe32(&b[12], 32 * 6);
    b[0x10] = 0x01;
    b[0x11] = 0xF4;
    b[0x12] = uint8_t(version);
    // The place of the loop block depends on the version: 0x14 in version 3, while version 4
    // leaves 4 bytes a channel before it, and at least 8. One and two channels therefore both give
    // 0x20. The loop end then lands at 0x30 to 0x33, clear of the signature at 0x3A.
    const uint32_t loopAt = version == 3 ? 0x14 : 0x18 + (channels > 1 ? 4u * channels : 8u);
    zvtest::PutBe32(&b[loopAt + 4], 1);
    zvtest::PutBe32(&b[loopAt + 8], 40);
    zvtest::PutBe32(&b[loopAt + 0x10], 150);
    std::memcpy(&b[dataAt - 6], "(c)CRI", 6);
    for (size_t i = dataAt; i < b.size(); ++i) b[i] = uint8_t(i * 37);
    // Overrides the first scale byte of each block. The noise would put the low byte of 82 * 37,
    // 0xDA, there for block 1, a huge scale; the tests mark an end frame by writing 0x80 at this
    // same place.
    for (size_t f = dataAt; f < b.size(); f += 18) b[f] = 0x01; // small scales, no end frames
    return b;
}

struct ToneCase {
    const char* name;
    int rate;
    int channels;
    double seconds;
};

class AdxDecodeTest : public ::testing::TestWithParam<ToneCase> {};

// The header is checked against the file's own count field and the samples against ffmpeg's decode
// of the same file. A sample may differ by 1, but the sizes must match exactly, since a cut stream
// would otherwise go unseen.
TEST_P(AdxDecodeTest, MatchesFfmpegDecodeAndHeaderLength) {
    ZV_REQUIRE_TOOL("ffmpeg");
    const ToneCase& c = GetParam();
    TempDir tmp;
    ASSERT_TRUE(zvtest::MakeAdxTone(tmp / "t.adx", 440, c.rate, c.seconds, c.channels));
    const std::vector<uint8_t> adx = zvtest::ReadBytes(tmp / "t.adx");
    std::vector<int16_t> reference;
    ASSERT_TRUE(zvtest::FfmpegDecodeS16(tmp / "t.adx", tmp / "t.raw", &reference));

    zvp::AudioHeaderInfo info;
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(adx.data(), adx.size(), &info));
    EXPECT_EQ(info.codec, zvp::AudioCodec::Adx);
    EXPECT_EQ(info.samplingRate, c.rate);
    EXPECT_EQ(info.numChannels, c.channels);
    EXPECT_EQ(info.numSamples, int64_t(zvtest::Be32(&adx[12])));
    EXPECT_FALSE(info.loop);
    // The header counts whole frames: the tone's length rounded up, at most two frames more
    // (the encoder's end-of-stream frame is counted too).
    const int64_t toneSamples = std::llround(c.seconds * c.rate);
    EXPECT_GE(info.numSamples, toneSamples);
    EXPECT_LE(info.numSamples, toneSamples + 2 * zvp::kAdxFrameSamples);

    const std::vector<int16_t> decoded = DecodeAll(adx, false);
    ASSERT_EQ(decoded.size(), reference.size());
    int maxDiff = 0;
    for (size_t i = 0; i < decoded.size(); ++i) maxDiff = std::max(maxDiff, std::abs(decoded[i] - reference[i]));
    EXPECT_LE(maxDiff, 1);
    // and it is a tone, not silence
    EXPECT_GT(*std::max_element(decoded.begin(), decoded.end()), 2000); // lavfi sine: 1/8 of full scale
}

INSTANTIATE_TEST_SUITE_P(Tones, AdxDecodeTest,
                         ::testing::Values(ToneCase{"mono22050", 22050, 1, 0.5}, ToneCase{"stereo44100", 44100, 2, 0.3},
                                           ToneCase{"mono32000short", 32000, 1, 0.01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdxLoop, HeaderLoopPointsAndDecodeContinuesAtLoopStart) {
    ZV_REQUIRE_TOOL("ffmpeg");
    TempDir tmp;
    ASSERT_TRUE(zvtest::MakeAdxTone(tmp / "t.adx", 300, 22050, 0.25, 1));
    const std::vector<uint8_t> plain = zvtest::ReadBytes(tmp / "t.adx");
    // a loop start in the middle of a frame, to check the history carried to it
    const uint32_t loopStart = 1000, loopEnd = 4000;
    // 1000 is 31 * 32 + 8, eight samples into a block; 4000 is 125 * 32, a block's edge. The tone
    // has about 5512 samples, so the loop end lies inside it.
    const std::vector<uint8_t> looped = zvtest::WithAdxLoop(plain, loopStart, loopEnd);

    audio::FormatInfo fi;
    ASSERT_TRUE(audio::AnalyzeAudioHeader(looped.data(), int32_t(looped.size()), &fi));
    EXPECT_TRUE(fi.loop);
    EXPECT_EQ(fi.loopStart, loopStart);
    EXPECT_EQ(fi.loopEnd, loopEnd);
    EXPECT_EQ(fi.samplingRate, 22050);

    const std::vector<int16_t> once = DecodeAll(plain, false);
    // The limit is the first pass of 4000 frames, two full turns of 3000 and 5 more, 10005 in all,
    // so the jump back is crossed three times.
    const std::vector<int16_t> looping = DecodeAll(looped, true, loopEnd + 2 * (loopEnd - loopStart) + 5);
    ASSERT_EQ(looping.size(), size_t(loopEnd + 2 * (loopEnd - loopStart) + 5));
    for (size_t i = 0; i < looping.size(); ++i) {
        // Maps a frame of the looped output to the frame of a single pass: 4000 gives 1000, 6999
        // gives 3999 and 10004 gives 1004.
        const size_t src = i < loopEnd ? i : loopStart + (i - loopEnd) % (loopEnd - loopStart);
        ASSERT_EQ(looping[i], once[src]) << "frame " << i;
    }
    // Without honouring the loop the stream plays through once.
    EXPECT_EQ(DecodeAll(looped, false), once);
}

TEST(WavDecode, ChunkedWavFromFfmpegMatches) {
    ZV_REQUIRE_TOOL("ffmpeg");
    TempDir tmp;
    // Made without the bit-exact mode, so ffmpeg may put further chunks before the data and the
    // decoder cannot count on a 44-byte header. 0.2 s at 16 kHz are the 3200 frames expected
    // below.
    ASSERT_TRUE(zvtest::MakeWavTone(tmp / "t.wav", 1000, 16000, 0.2, 2));
    const std::vector<uint8_t> wav = zvtest::ReadBytes(tmp / "t.wav");
    std::vector<int16_t> reference;
    ASSERT_TRUE(zvtest::FfmpegDecodeS16(tmp / "t.wav", tmp / "t.raw", &reference));
    zvp::AudioHeaderInfo info;
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(wav.data(), wav.size(), &info));
    EXPECT_EQ(info.codec, zvp::AudioCodec::Wav);
    EXPECT_EQ(info.numSamples, 3200);
    EXPECT_EQ(DecodeAll(wav, false), reference);
}

TEST(AudioHeader, BadInputIsRefusedOrEndsEarly) {
    std::vector<uint8_t> adx(0x24 + 18 * 4, 0);
    adx[0] = 0x80;
    adx[3] = 0x20;
    adx[4] = 3;
    adx[5] = 18;
    adx[6] = 4;
    adx[7] = 1;
    zvtest::PutBe32(&adx[8], 22050);
    zvtest::PutBe32(&adx[12], 32 * 100); // announces far more frames than it holds
    adx[0x10] = 0x01;
    adx[0x11] = 0xF4;
    adx[0x12] = 3;
    std::memcpy(&adx[0x1E], "(c)CRI", 6);
    zvp::AudioHeaderInfo info;
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(adx.data(), adx.size(), &info));
    // Cut short: the decoder stops at the last whole frame, never reads past the bytes.
    EXPECT_EQ(DecodeAll(adx, true).size(), 4u * 32u);

    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"bad signature", 0x1E, 'x'}, {"no channels", 7, 0},     {"five channels", 7, 5}, {"exponential scale", 4, 4},
        {"wide frames", 5, 36},       {"encrypted", 0x13, 0x08}, {"not ADX", 0, 0x7F},    {"offset past end", 2, 0xFF},
    };
    // Each case starts from a fresh copy and spoils one byte, so a refusal can only come from that
    // field. The last one turns the data offset into 0xFF20 + 4, far past the 108 bytes of the
    // image.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = adx;
        bad[c.at] = c.value;
        EXPECT_FALSE(zvp::AnalyzeAudioHeader(bad.data(), bad.size(), &info)) << c.name;
    }
    for (size_t n = 0; n < 0x24; ++n) EXPECT_FALSE(zvp::AnalyzeAudioHeader(adx.data(), n, &info)) << n;

    std::vector<uint8_t> wav = zvtest::PcmWav(8000, 1, 16, std::vector<uint8_t>(100, 0));
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(wav.data(), wav.size(), &info));
    // Bytes 40 and 41 make the size field 65535 while 100 bytes follow. Analysis accepts that, and
    // decoding ends with the 50 samples that are there.
    wav[40] = 0xFF; // data chunk larger than the file
    wav[41] = 0xFF;
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(wav.data(), wav.size(), &info));
    EXPECT_EQ(DecodeAll(wav, false).size(), 50u);
    for (size_t n = 0; n < 44; ++n) EXPECT_FALSE(zvp::AnalyzeAudioHeader(wav.data(), n, &info)) << n;
    wav[34] = 12; // 12-bit samples
    EXPECT_FALSE(zvp::AnalyzeAudioHeader(wav.data(), wav.size(), &info));
}

// Random damage to small ADX (version 3 and 4, with loop blocks) and WAV images: analysis
// and decoding either refuse or stay inside the bytes (ASan checks the reads), and a
// looping decode always produces frames or ends.
TEST(AudioHeader, DamagedStreamsStayInsideTheirBytes) {
    const auto adx = SmallAdx;
    std::vector<uint8_t> pcm(200);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 13);
    const std::vector<std::vector<uint8_t>> seeds = {adx(3, 1), adx(4, 2), adx(4, 1), zvtest::PcmWav(8000, 2, 16, pcm),
                                                     zvtest::PcmWav(11025, 1, 8, pcm)};
    // A fixed start value makes each run damage the images in the same way, so a failure comes
    // back when the test is run again.
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seeds[size_t(round) % seeds.size()];
        const int flips = 1 + int(next() >> 29);
        for (int k = 0; k < flips; ++k) {
            // mostly the header, where the offsets and counts live
            const size_t at = (next() >> 8) % std::min<size_t>(bytes.size(), (next() & 1) ? 0x48 : bytes.size());
            bytes[at] = uint8_t(next() >> 24);
        }
        if (next() & 1) bytes.resize((next() >> 8) % (bytes.size() + 1));
        // a copy of exactly that size, so ASan sees any read past the end
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
        if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
        zvp::AudioHeaderInfo info;
        if (!zvp::AnalyzeAudioHeader(exact.get(), bytes.size(), &info)) continue;
        ++accepted;
        zvp::AudioStreamDecoder decoder;
        // What analysis accepts, Open must accept too. Both decoders get the same bytes and differ
        // only in how they advance.
        ASSERT_TRUE(decoder.Open(exact.get(), bytes.size()));
        // A skipping decoder (nobody hears it) must move through the damage in step.
        zvp::AudioStreamDecoder skipper;
        ASSERT_TRUE(skipper.Open(exact.get(), bytes.size()));
        int16_t out[64 * zvp::kMaxDecodeChannels];
        size_t total = 0;
        for (int reads = 0; reads < 200; ++reads) {
            // The sizes run 1, 8, 15 and on, reaching each value from 1 to 64 because 7 and 64
            // share no factor; 64 frames is also what out has room for. The limit of 200 reads is
            // needed because a looping stream may not end.
            const size_t want = 1 + size_t(reads * 7) % 64;
            const size_t n = decoder.Read(out, want, true);
            ASSERT_EQ(skipper.Skip(want, true), n) << "round " << round << " read " << reads;
            ASSERT_EQ(skipper.Position(), decoder.Position());
            if (n == 0) break;
            ASSERT_LE(n, want);
            total += n;
        }
        EXPECT_LE(decoder.FramesRead(), int64_t(total));
        EXPECT_EQ(skipper.FramesRead(), decoder.FramesRead());
    }
    EXPECT_GT(accepted, 300); // the damage left enough streams readable to exercise the decoder
}

// A skip over many blocks at once leaves the decoder exactly where skipping one frame at a
// time (the block-by-block walk) does: the same counts, positions, loops and end, and the
// same samples once it is heard again (the history and loop snapshot it carries).
TEST(AudioHeader, LongSkipsLeaveTheDecoderAsFrameByFrameSkips) {
    struct Image {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loop;
    };
    std::vector<Image> images;
    images.push_back({"looping mono", SmallAdx(4, 1), true});
    images.push_back({"looping stereo", SmallAdx(4, 2), true});
    images.push_back({"loop ignored", SmallAdx(3, 1), false});
    std::vector<uint8_t> ended = SmallAdx(4, 2);
    ended[0x40 + 18 * 2 * 3 + 18] = 0x80; // an end frame in the right channel of block 3
    images.push_back({"end frame", ended, true});
    std::vector<uint8_t> cut = SmallAdx(4, 1);
    // 172 - 20 leaves 152 bytes, of which 88 are data: four whole blocks, 128 frames, and a piece
    // of the fifth. The bytes thus run out before the loop end at 150.
    cut.resize(cut.size() - 20); // the last block is cut short
    images.push_back({"cut short", cut, true});
    std::vector<uint8_t> endBeforeLoop = SmallAdx(4, 1);
    // Block 1 covers frames 32 to 63 and the loop starts at 40, so the stream ends without having
    // reached the loop.
    endBeforeLoop[0x40 + 18] = 0x80; // block 1 ends the stream before the loop's block
    images.push_back({"end before loop", endBeforeLoop, true});

    for (const Image& image : images) {
        // The leads start the skip at the beginning, inside block 0, at the loop start and on a
        // block edge past it. The chunks are less than a block, one block, as long as the way to
        // the loop end and, with 1000, several turns of the 110-frame loop.
        for (const size_t lead : {size_t(0), size_t(20), size_t(40), size_t(64)}) {
            for (const size_t chunk : {size_t(7), size_t(32), size_t(150), size_t(1000)}) {
                SCOPED_TRACE(std::string(image.name) + " lead " + std::to_string(lead) + " chunk " +
                             std::to_string(chunk));
                zvp::AudioStreamDecoder fast, slow;
                ASSERT_TRUE(fast.Open(image.bytes.data(), image.bytes.size()));
                ASSERT_TRUE(slow.Open(image.bytes.data(), image.bytes.size()));
                const int ch = fast.Info().numChannels;
                std::vector<int16_t> a(600 * ch), b(600 * ch);
                ASSERT_EQ(fast.Read(a.data(), lead, image.loop), slow.Read(b.data(), lead, image.loop));
                size_t fastSkipped = 0, slowSkipped = 0;
                // Both sides ask for 3 * chunk frames and only the size of the steps differs.
                // Where the stream ends, both must come up short by the same amount.
                for (int round = 0; round < 3; ++round) fastSkipped += fast.Skip(chunk, image.loop);
                for (size_t i = 0; i < 3 * chunk; ++i) slowSkipped += slow.Skip(1, image.loop);
                EXPECT_EQ(fastSkipped, slowSkipped);
                EXPECT_EQ(fast.Position(), slow.Position());
                EXPECT_EQ(fast.FramesRead(), slow.FramesRead());
                // Skipping hands out no samples, so a wrong history would show only here, once
                // both are read again. 600 frames take a looping image through more than five
                // turns.
                const size_t na = fast.Read(a.data(), 600, image.loop);
                ASSERT_EQ(na, slow.Read(b.data(), 600, image.loop));
                EXPECT_TRUE(std::equal(a.begin(), a.begin() + long(na * ch), b.begin()));
            }
        }
    }
}

// Counts what goes through the allocation hooks.
struct Hooks {
    int allocs = 0;
    int frees = 0;
    bool fail = false;
    int errors = 0;
};
// Global because the hooks are plain functions. SetUp clears it so that counts do not carry over
// between tests.
Hooks gHooks;

void* CountingAlloc(void*, uint32_t size) {
    // A refused request is not counted, and neither is the freeing of null, so allocs and frees
    // stay comparable after a forced failure.
    if (gHooks.fail) return nullptr;
    gHooks.allocs++;
    return std::malloc(size);
}
void CountingFree(void*, void* p) {
    if (p) gHooks.frees++;
    std::free(p);
}
void CountingError(const char*, int32_t, int32_t, void*) { gHooks.errors++; }

// Brings up the library with counting hooks, one voice pool and the fixed-step clock. Teardown
// frees the pool and the library, then compares the allocation counts, and only then takes the
// hooks off. Some tests leave their players to FinalizeLibrary, so the balance also depends on it
// freeing them.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHooks = Hooks();
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        audio::SetErrorCallback(CountingError, nullptr);
        // The hooks must be in place before InitializeLibrary, or memory taken without them could
        // be given back through them and upset the count.
        audio::SetUserAllocator(CountingAlloc, CountingFree, nullptr);
        ASSERT_TRUE(audio::InitializeLibrary(audio::LibraryConfig(), nullptr, 0));
        pool_ = audio::AllocateStandardVoicePool(audio::StandardVoicePoolConfig(), nullptr, 0);
        ASSERT_NE(pool_, nullptr);
    }
    void TearDown() override {
        audio::FreeVoicePool(pool_);
        audio::FinalizeLibrary();
        EXPECT_EQ(gHooks.allocs, gHooks.frees);
        audio::SetUserAllocator(nullptr, nullptr, nullptr);
        audio::SetErrorCallback(nullptr, nullptr);
        zvp::HostClock::Reset();
    }
    static void Frame() {
        zvp::HostClock::BeginFrame();
        audio::ExecuteServer();
    }
    audio::VoicePoolHandle pool_ = nullptr;
};

TEST_F(PlayerTest, StatusAndTimeFollowTheFixedStepClock) {
    // 0.5 s of 8 kHz WAV: exact sample counts make the times exact.
    std::vector<uint8_t> pcm(8000, 0);
    for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = (i / 2) % 16 < 8 ? 0x40 : 0xC0;
    const std::vector<uint8_t> wav = zvtest::PcmWav(8000, 1, 16, pcm);
    audio::PlayerHandle p = audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerStop);
    audio::SetData(p, wav.data(), int32_t(wav.size()));
    const audio::PlaybackId id = audio::Start(p);
    ASSERT_NE(id, audio::kInvalidPlaybackId);
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerPrep);
    audio::FormatInfo fi;
    EXPECT_FALSE(audio::GetFormatInfo(id, &fi));
    // Before this step the format is not available. The step starts playback, and with no
    // BeginFrame before it the time stays 0.
    audio::ExecuteServer();
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerPlaying);
    EXPECT_EQ(audio::GetTime(p), 0);
    ASSERT_TRUE(audio::GetFormatInfo(id, &fi));
    EXPECT_EQ(fi.samplingRate, 8000);
    EXPECT_EQ(fi.numSamples, 4000);
    EXPECT_EQ(audio::GetVoicePoolUsedVoices(pool_), 1);

    for (int f = 1; f <= 6; ++f) {
        Frame();
        EXPECT_NEAR(double(audio::GetTime(p)), f * 1000.0 / 60.0, 1.0) << "frame " << f;
    }
    // The middleware keeps the status at playing during a pause; only the time stands still.
    audio::Pause(p, true);
    const int64_t pausedAt = audio::GetTime(p);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(audio::GetTime(p), pausedAt);
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerPlaying);
    audio::Resume(p);
    // The pause is over, so from here it is the output that stops time. Suspended output and an
    // inactive session each hold the clock alone: resuming the output while the session is off
    // does not set it going.
    audio::SuspendOutput();
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(audio::GetTime(p), pausedAt);
    audio::SetAudioSessionActive(false);
    audio::ResumeOutput();
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(audio::GetTime(p), pausedAt); // no session: still no output
    audio::SetAudioSessionActive(true);
    Frame();
    EXPECT_NEAR(double(audio::GetTime(p)), double(pausedAt) + 1000.0 / 60.0, 1.0); // no catching up
    // About 383 ms remain, 23 frames, so the limit of 40 is ample and only guards against a hang.
    // The end time is the stream's exact length, 500, not a multiple of the frame step.
    for (int f = 0; f < 40 && audio::GetStatus(p) == audio::kPlayerPlaying; ++f) Frame();
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerPlayEnd);
    EXPECT_EQ(audio::GetTime(p), 500);
    EXPECT_EQ(audio::GetVoicePoolUsedVoices(pool_), 0);
    audio::Stop(p);
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerStop);
    EXPECT_EQ(audio::GetTime(p), 0);
    audio::DestroyPlayer(p);
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerError); // a dead handle is reported, not used
    EXPECT_GT(gHooks.errors, 0);
}

// Nobody hears the null sink, so nothing is decoded or mixed there; the playbacks' clocks,
// loops and ends must still fall on the frames they fall on when mixed into a file.
TEST_F(PlayerTest, NullSinkPlaybacksKeepTheClocksAndEndsOfMixedOnes) {
    // The odd length leaves half a sample over in the 16-bit mono images and half a frame in the
    // 8-bit stereo one, which both ways of running must treat alike.
    std::vector<uint8_t> pcm(3001);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 29);
    std::vector<uint8_t> endsEarly = SmallAdx(4, 2);
    // Block 3 begins at frame 96, between the loop's 40 and 150, so this stream ends on its first
    // pass although its header loops.
    endsEarly[0x40 + 3 * 36] = 0x80; // an end frame in block 3, inside the loop
    const std::vector<std::vector<uint8_t>> sources = {zvtest::PcmWav(11025, 1, 16, pcm),
                                                       zvtest::PcmWav(32000, 2, 8, pcm), SmallAdx(3, 1), endsEarly,
                                                       zvtest::PcmWav(44100, 1, 16, pcm)};
    TempDir tmp;
    // Plays the sources for 60 frames, into a file when heard is set, and notes each player's
    // status and time after each frame. EXPECT is used inside because ASSERT would need a lambda
    // that returns nothing.
    auto run = [&](bool heard) {
        if (heard) { EXPECT_TRUE(audio::SetOutputWavFile((tmp / "out.wav").c_str())); }
        std::vector<audio::PlayerHandle> players;
        for (const std::vector<uint8_t>& s : sources) {
            players.push_back(audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0));
            audio::SetData(players.back(), s.data(), int32_t(s.size()));
            audio::Start(players.back());
        }
        std::vector<std::pair<int, int64_t>> seen;
        for (int f = 0; f < 60; ++f) {
            if (f == 7) audio::Start(players[0]); // a restart mid-run
            if (f == 9) audio::Pause(players[4], true);
            if (f == 12) audio::Resume(players[4]);
            Frame();
            for (audio::PlayerHandle p : players) seen.emplace_back(audio::GetStatus(p), audio::GetTime(p));
        }
        for (audio::PlayerHandle p : players) audio::DestroyPlayer(p);
        audio::CloseOutputWavFile();
        return seen;
    };
    const auto unheard = run(false);
    const auto heard = run(true);
    EXPECT_EQ(unheard, heard);
    // The run covers both ends: the damaged stream ends at its end frame, the loop plays on.
    EXPECT_EQ(heard[heard.size() - 2].first, audio::kPlayerPlayEnd);
    // Each frame adds five entries in the order of sources, so the last five belong to the last
    // frame: size() - 2 is the stream with the end frame, size() - 3 the looping mono one.
    EXPECT_EQ(heard[heard.size() - 3].first, audio::kPlayerPlaying);
    EXPECT_GT(audio::GetOutputPeak(), 0);
}

TEST_F(PlayerTest, LoopingAdxNeverEndsAndTimeRunsOn) {
    ZV_REQUIRE_TOOL("ffmpeg");
    TempDir tmp;
    ASSERT_TRUE(zvtest::MakeAdxTone(tmp / "t.adx", 300, 22050, 0.2, 1));
    // 2205 samples at 22050 Hz loop every 100 ms, half of the 200 ms tone. The time counts what
    // has been played and does not go back with each turn.
    const std::vector<uint8_t> looped = zvtest::WithAdxLoop(zvtest::ReadBytes(tmp / "t.adx"), 0, 2205);
    audio::PlayerHandle p = audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0);
    audio::SetData(p, looped.data(), int32_t(looped.size()));
    audio::Start(p);
    for (int f = 0; f < 60; ++f) Frame();
    EXPECT_EQ(audio::GetStatus(p), audio::kPlayerPlaying);
    EXPECT_NEAR(double(audio::GetTime(p)), 983.0, 2.0); // 59 frames of playing
}

TEST_F(PlayerTest, FilePlayersStreamAndMissingFilesReportErrors) {
    ZV_REQUIRE_TOOL("ffmpeg");
    TempDir tmp;
    ASSERT_TRUE(zvtest::MakeAdxTone(tmp / "t.adx", 440, 44100, 0.1, 2));
    audio::PlayerHandle good = audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0);
    audio::PlayerHandle bad = audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0);
    audio::SetFile(good, nullptr, (tmp / "t.adx").c_str());
    audio::SetFile(bad, nullptr, (tmp / "missing.adx").c_str());
    const audio::PlaybackId id = audio::Start(good);
    audio::Start(bad);
    // Taken after both starts, so the new error must come from the library step: that is where a
    // missing file is expected to show.
    const int errorsBefore = gHooks.errors;
    audio::ExecuteServer();
    EXPECT_EQ(audio::GetStatus(good), audio::kPlayerPlaying);
    EXPECT_EQ(audio::GetStatus(bad), audio::kPlayerError);
    EXPECT_GT(gHooks.errors, errorsBefore);
    audio::FormatInfo fi;
    ASSERT_TRUE(audio::GetFormatInfo(id, &fi));
    EXPECT_EQ(fi.numChannels, 2);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(audio::GetStatus(good), audio::kPlayerPlayEnd);

    // A path longer than the player's room is refused.
    audio::SetFile(good, nullptr, std::string(300, 'a').c_str());
    EXPECT_EQ(audio::Start(good), audio::kInvalidPlaybackId);
}

TEST_F(PlayerTest, VolumeReachesARunningPlaybackOnlyThroughUpdate) {
    std::vector<uint8_t> pcm(16000);
    for (size_t i = 0; i < pcm.size(); i += 2) {
        // Full swing on alternate samples makes the peak of a mixed stretch equal 16000 times the
        // volume: 8000 at 0.5 and 4000 at 0.25.
        const int16_t s = (i / 2) % 2 ? 16000 : -16000;
        pcm[i] = uint8_t(s);
        pcm[i + 1] = uint8_t(uint16_t(s) >> 8);
    }
    const std::vector<uint8_t> wav = zvtest::PcmWav(44100, 1, 16, pcm);
    TempDir tmp;
    // A file output is set because sounds are mixed only when something receives them, and the
    // peak is measured on the mix.
    ASSERT_TRUE(audio::SetOutputWavFile((tmp / "out.wav").c_str()));
    audio::PlayerHandle p = audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0);
    audio::SetData(p, wav.data(), int32_t(wav.size()));
    audio::SetVolume(p, 0.5f);
    const audio::PlaybackId id = audio::Start(p);
    audio::ExecuteServer();
    Frame();
    EXPECT_NEAR(audio::GetOutputPeak(), 8000, 2);
    // SetVolume changes the player's setting but not what is already running; Update carries it to
    // the playback named by id.
    audio::SetVolume(p, 0.25f);
    EXPECT_FLOAT_EQ(audio::GetPlaybackVolume(p), 0.5f);
    audio::Update(p, id);
    EXPECT_FLOAT_EQ(audio::GetPlaybackVolume(p), 0.25f);
    // The mix glides to the new volume over a few milliseconds (a step would click), and
    // stays there.
    audio::ResetOutputPeak();
    Frame();
    EXPECT_NEAR(audio::GetOutputPeak(), 8000, 100);
    audio::ResetOutputPeak();
    Frame();
    EXPECT_NEAR(audio::GetOutputPeak(), 4000, 2);
    const uint64_t mixed = audio::GetMixedFrameCount();
    audio::CloseOutputWavFile();
    zvp::AudioHeaderInfo info;
    const std::vector<uint8_t> out = zvtest::ReadBytes(tmp / "out.wav");
    ASSERT_TRUE(zvp::AnalyzeAudioHeader(out.data(), out.size(), &info));
    EXPECT_EQ(info.numChannels, 2);
    EXPECT_EQ(info.samplingRate, 44100);
    EXPECT_EQ(uint64_t(info.numSamples), mixed);
}

TEST_F(PlayerTest, VoicePoolLimitsPlaybacksAndFailedAllocationsAreNull) {
    std::vector<uint8_t> wav = zvtest::PcmWav(8000, 1, 16, std::vector<uint8_t>(800, 0));
    std::vector<audio::PlayerHandle> players;
    // One player more than the pool's 16 voices. The voice is taken in Start, before a library
    // step, so the 17th start fails at once and puts that player into error.
    for (int i = 0; i < 17; ++i) {
        players.push_back(audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0));
        audio::SetData(players.back(), wav.data(), int32_t(wav.size()));
    }
    for (int i = 0; i < 16; ++i) EXPECT_NE(audio::Start(players[i]), audio::kInvalidPlaybackId);
    EXPECT_EQ(audio::Start(players[16]), audio::kInvalidPlaybackId);
    EXPECT_EQ(audio::GetStatus(players[16]), audio::kPlayerError);
    // Stop returns the voice straight away, and the player in error can then be started again.
    audio::Stop(players[3]);
    EXPECT_NE(audio::Start(players[16]), audio::kInvalidPlaybackId);
    gHooks.fail = true;
    EXPECT_EQ(audio::CreatePlayer(audio::PlayerConfig(), nullptr, 0), nullptr);
    gHooks.fail = false;
    for (auto* p : players) audio::DestroyPlayer(p);
}

} // namespace
