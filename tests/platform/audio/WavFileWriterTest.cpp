// The 16-bit PCM WAV header shared by the output writer and the game's raw-voice wrapper,
// and a file that appears under its name, with its sizes, only once it is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/audio/WavFileWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Reads a little-endian number by starting at the highest byte and shifting down. For 44 AC, v
// becomes 0xAC and then 0xAC44, which is 44100.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

TEST(WavHeader, FieldsFollowRateChannelsAndDataSize) {
    struct Case {
        const char* name;
        int rate, channels;
        uint32_t dataBytes;
        // Both follow from 2-byte samples: the block is channels * 2 and the byte rate is rate *
        // block, so 48000 * 16 = 768000 for eight channels.
        uint32_t byteRate, blockAlign;
    };
    const Case cases[] = {
        {"mono voice", 22050, 1, 6, 44100, 2},
        {"stereo output", 44100, 2, 0, 176400, 4},
        {"eight channels, largest data", 48000, 8, 0xFFFFFFFFu - 36, 768000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t h[44];
        zvp::WriteWavHeader(h, c.rate, c.channels, c.dataBytes);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus
        // the data. The largest case lands exactly on 0xFFFFFFFF without wrapping.
        EXPECT_EQ(Le(h + 4, 4), c.dataBytes + 36);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 8), 8), "WAVEfmt ");
        EXPECT_EQ(Le(h + 16, 4), 16u);
        EXPECT_EQ(Le(h + 20, 2), 1u); // PCM
        EXPECT_EQ(Le(h + 22, 2), uint32_t(c.channels));
        EXPECT_EQ(Le(h + 24, 4), uint32_t(c.rate));
        EXPECT_EQ(Le(h + 28, 4), c.byteRate);
        EXPECT_EQ(Le(h + 32, 2), c.blockAlign);
        EXPECT_EQ(Le(h + 34, 2), 16u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 36), 4), "data");
        EXPECT_EQ(Le(h + 40, 4), c.dataBytes);
    }
}

TEST(WavFileWriter, TheFileAppearsWithItsSizesWhenClosed) {
    zvtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir / "out.wav";
    zvp::WavFileWriter wav;
    ASSERT_TRUE(wav.Open(path, 44100, 2));
    // The values show byte order and sign: 0x1234 is stored as 34 12, and -32768 as 00 80.
    const int16_t samples[6] = {1, -1, 0x1234, -0x1234, 32767, -32768};
    // The count is in frames, so 3 stereo frames take all six samples, or 12 bytes.
    ASSERT_TRUE(wav.Append(samples, 3));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(wav.Close());
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const std::string bytes = zvtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    uint8_t expected[44];
    zvp::WriteWavHeader(expected, 44100, 2, 12);
    EXPECT_EQ(bytes.substr(0, 44), std::string(reinterpret_cast<char*>(expected), 44));
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after the first byte.
    EXPECT_EQ(bytes.substr(44), std::string("\x01\x00\xFF\xFF\x34\x12\xCC\xED\xFF\x7F\x00\x80", 12));
}

TEST(WavFileWriter, RefusesWhatCannotBeWritten) {
    zvtest::TempDir dir;
    zvp::WavFileWriter wav;
    EXPECT_FALSE(wav.Open("", 44100, 2));
    EXPECT_FALSE(wav.Open(dir / "a.wav", 0, 2));
    EXPECT_FALSE(wav.Open(dir / "a.wav", 44100, 0));
    // Nine channels is one more than the largest count used in the header cases.
    EXPECT_FALSE(wav.Open(dir / "a.wav", 44100, 9));
    EXPECT_FALSE(wav.Open(dir / "no/such/folder/a.wav", 44100, 2));
    const int16_t sample = 0;
    // The refused opens above must leave the writer closed, so both appending and closing fail.
    EXPECT_FALSE(wav.Append(&sample, 1)); // nothing open
    EXPECT_FALSE(wav.Close());
}

} // namespace
