// The PCM back end's sources on files made by standard tools: Ogg Vorbis from oggenc, WAV
// from ffmpeg; durations, lengths, reads, seeks and bad data.
#include <gtest/gtest.h>

#include <cmath>

#include "game/engine/media/DataSource.h"
#include "tests/game/engine/media/AudioFixtures.h"

using namespace Quelm::MEDIA;

namespace {

// Starts at the source's current position and stops at the first read that returns 0, so a caller
// who has just called Seek gets the byte count from there to the end.
uint32_t ReadAll(DataSource& source, uint32_t chunk) {
    std::vector<char> buffer(chunk);
    uint32_t total = 0;
    for (;;) {
        // A read shorter than chunk doesn't end the loop; it just adds fewer bytes.
        const uint32_t n = source.Read(buffer.data(), chunk);
        if (n == 0) break;
        total += n;
    }
    return total;
}

TEST(DataSourceOgg, DurationLengthAndDecodeOfOggencFiles) {
    ZV_REQUIRE_TOOL("ffmpeg");
    ZV_REQUIRE_TOOL("oggenc");
    struct Case {
        const char* name;
        int rate, channels;
        double seconds;
    } cases[] = {{"mono.ogg", 22050, 1, 1.5}, {"stereo.ogg", 44100, 2, 2.75}};
    zvtest::TempDir tmp;
    for (const Case& c : cases) {
        ASSERT_TRUE(zvtest::MakeOggTone(tmp.Path(), c.name, 500, c.rate, c.seconds, c.channels)) << c.name;
        const std::vector<uint8_t> bytes = zvtest::ReadBytes(tmp / c.name);
        DataSourceOgg ogg;
        ASSERT_TRUE(ogg.Open(bytes.data(), uint32_t(bytes.size()))) << c.name;
        EXPECT_NEAR(ogg.GetDuration(), c.seconds, 0.001) << c.name;
        EXPECT_EQ(ogg.GetChannels(), c.channels);
        EXPECT_EQ(ogg.GetSampleRate(), c.rate);
        EXPECT_EQ(ogg.GetBitsPerSample(), 16);
        // Length counts decoded PCM bytes, not the size of the Ogg file. For mono.ogg that is 1.5
        // s * 22050 = 33075 frames of 2 bytes, 66150 in total; for stereo.ogg it is 121275 frames
        // of 4 bytes, 485100.
        EXPECT_EQ(ogg.Length(), uint32_t(std::lround(c.seconds * c.rate)) * c.channels * 2) << c.name;
        EXPECT_EQ(ogg.IsInMemory(), 0);

        ogg.DecodeAhead();
        EXPECT_EQ(ogg.Buffered(), std::min(DataSourceOgg::kBufferLimit, ogg.Length()));
        // Reading the full length after DecodeAhead shows that buffered bytes and those decoded
        // later join up with none lost or repeated.
        EXPECT_EQ(ReadAll(ogg, 7000), ogg.Length());
        EXPECT_EQ(ogg.Tell(), long(ogg.Length()));
        // The reading flag stays set at the end of the data until ClearReading drops it.
        EXPECT_EQ(ogg.IsReading(), 1);
        ogg.ClearReading();
        EXPECT_EQ(ogg.IsReading(), 0);

        // Offsets are in PCM bytes and 2 means from the end. A frame takes 2 * channels bytes, so
        // this leaves exactly two frames to read.
        ASSERT_EQ(ogg.Seek(-4 * c.channels, 2), 0);
        EXPECT_EQ(ReadAll(ogg, 1000), uint32_t(4 * c.channels));
        EXPECT_EQ(ogg.Seek(1, 2), -1);
        ogg.StepBack();
        EXPECT_EQ(ogg.Tell(), 0);
        EXPECT_EQ(ReadAll(ogg, 200000), ogg.Length());
    }

    // not Ogg, and Ogg cut short
    const std::vector<uint8_t> bytes = zvtest::ReadBytes(tmp / "mono.ogg");
    DataSourceOgg bad;
    // 0x4F is 'O', so the junk matches the first byte of the "OggS" page mark and fails on the
    // second.
    const std::vector<uint8_t> junk(1000, 0x4F);
    EXPECT_FALSE(bad.Open(junk.data(), uint32_t(junk.size())));
    // Fifty bytes end inside the first Ogg page, before the Vorbis identification header is
    // complete.
    EXPECT_FALSE(bad.Open(bytes.data(), 50));
    EXPECT_FALSE(bad.Open(nullptr, 0));
    EXPECT_EQ(bad.Read(nullptr, 0), 0u);
}

TEST(DataSourceWav, FileAndMemoryFormsOfAnFfmpegWav) {
    ZV_REQUIRE_TOOL("ffmpeg");
    zvtest::TempDir tmp;
    ASSERT_TRUE(zvtest::MakeCanonicalWavTone(tmp / "t.wav", 300, 11025, 0.8, 2));
    const std::vector<uint8_t> bytes = zvtest::ReadBytes(tmp / "t.wav");
    // 0.8 s * 11025 = 8820 frames, times 2 channels and 2 bytes per sample, gives 35280.
    const uint32_t dataBytes = 8820 * 2 * 2;
    // The offsets used further down rely on a plain 44-byte header with the samples right behind
    // it.
    ASSERT_EQ(bytes.size(), 44u + dataBytes);

    DataSourceWav file;
    ASSERT_TRUE(file.Open(tmp / "t.wav"));
    DataSourceWavFast memory;
    ASSERT_TRUE(memory.Open(bytes.data(), uint32_t(bytes.size())));
    for (DataSource* s : {static_cast<DataSource*>(&file), static_cast<DataSource*>(&memory)}) {
        EXPECT_FLOAT_EQ(s->GetDuration(), 0.8f);
        EXPECT_EQ(s->GetChannels(), 2);
        EXPECT_EQ(s->GetSampleRate(), 11025);
        EXPECT_EQ(s->GetBitsPerSample(), 16);
        EXPECT_EQ(s->Length(), dataBytes);
        // 999 is odd, so reads end in the middle of a sample: 35 full reads and a last one of 315
        // bytes make 35280.
        EXPECT_EQ(ReadAll(*s, 999), dataBytes);
        ASSERT_EQ(s->Seek(100, 0), 0);
        EXPECT_EQ(s->Tell(), 100);
        char first[4];
        ASSERT_EQ(s->Read(first, 4), 4u);
        // Byte 100 of the PCM data lies at 44 + 100 = 144 in the file.
        EXPECT_EQ(std::memcmp(first, bytes.data() + 144, 4), 0);
        EXPECT_EQ(s->Seek(-1, 0), -1);
        s->StepBack();
        EXPECT_EQ(s->Tell(), 0);
    }
    EXPECT_EQ(file.IsInMemory(), 0);
    EXPECT_EQ(memory.IsInMemory(), 1);

    // a data count larger than the block: only what is there is copied
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 144);
    // The header in cut still announces 35280 data bytes, but only 144 - 44 = 100 follow it.
    DataSourceWavFast shortMemory;
    ASSERT_TRUE(shortMemory.Open(cut.data(), uint32_t(cut.size())));
    EXPECT_EQ(shortMemory.Length(), 100u);

    struct Bad {
        const char* name;
        size_t at;
        uint8_t value;
    } bads[] = {{"no RIFF", 0, 'X'}, {"no WAVE", 8, 'X'}, {"no channels", 22, 0}, {"no rate", 24, 0}};
    for (const Bad& b : bads) {
        std::vector<uint8_t> broken = bytes;
        broken[b.at] = b.value;
        // The rate fills four little-endian bytes. Clearing just the first would turn 11025
        // (0x2B11) into 11008, still a usable rate.
        if (b.at == 24) broken[25] = broken[26] = broken[27] = 0;
        EXPECT_FALSE(DataSourceWavFast().Open(broken.data(), uint32_t(broken.size()))) << b.name;
    }
    // One byte less than the 44-byte header.
    EXPECT_FALSE(DataSourceWavFast().Open(bytes.data(), 43));
    EXPECT_FALSE(DataSourceWav().Open(tmp / "missing.wav"));
}

} // namespace
