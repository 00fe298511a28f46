#pragma once
// Audio fixtures made at test time by standard tools (ffmpeg for ADX and WAV, oggenc for
// Ogg Vorbis) into a temporary folder, plus small byte-level writers. Header-only so the
// sound-system tests can use it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zvtest {

inline bool HaveTool(const std::string& tool) {
    const std::string command = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

#define ZV_REQUIRE_TOOL(tool)                                                                             \
    do {                                                                                                  \
        if (!::zvtest::HaveTool(tool)) GTEST_SKIP() << tool " is not installed: fixtures cannot be made"; \
    } while (0)

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A sine tone, encoded by ffmpeg's ADX encoder.
inline bool MakeAdxTone(const std::string& path, int frequency, int rate, double seconds, int channels) {
    char command[512];
    std::snprintf(command, sizeof(command),
                  "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=%d:sample_rate=%d:duration=%g -ac %d "
                  "-c:a adpcm_adx '%s'",
                  frequency, rate, seconds, channels, path.c_str());
    return Run(command);
}

inline bool MakeWavTone(const std::string& path, int frequency, int rate, double seconds, int channels) {
    char command[512];
    std::snprintf(command, sizeof(command),
                  "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=%d:sample_rate=%d:duration=%g -ac %d "
                  "-c:a pcm_s16le '%s'",
                  frequency, rate, seconds, channels, path.c_str());
    return Run(command);
}

// A WAV with the plain 44-byte header (no extra chunks: ffmpeg's bit-exact mode).
inline bool MakeCanonicalWavTone(const std::string& path, int frequency, int rate, double seconds, int channels) {
    char command[512];
    std::snprintf(command, sizeof(command),
                  "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=%d:sample_rate=%d:duration=%g -ac %d "
                  "-c:a pcm_s16le -fflags +bitexact -flags:a +bitexact '%s'",
                  frequency, rate, seconds, channels, path.c_str());
    return Run(command);
}

// Decodes any file ffmpeg reads to 16-bit little-endian samples.
inline bool FfmpegDecodeS16(const std::string& in, const std::string& rawOut, std::vector<int16_t>* samples) {
    if (!Run("ffmpeg -nostdin -v error -y -i '" + in + "' -f s16le -c:a pcm_s16le '" + rawOut + "'")) return false;
    const std::vector<uint8_t> raw = ReadBytes(rawOut);
    samples->resize(raw.size() / 2);
    for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = int16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    return true;
}

inline bool MakeOggTone(const std::string& folder, const std::string& name, int frequency, int rate, double seconds,
                        int channels) {
    const std::string wav = folder + "/" + name + ".src.wav";
    if (!MakeWavTone(wav, frequency, rate, seconds, channels)) return false;
    return Run("oggenc -Q -o '" + folder + "/" + name + "' '" + wav + "'");
}

inline uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Rewrites an ADX stream with a version-3 header long enough to carry a loop block (the
// encoder's own header has no room for one), looping samples [loopStart, loopEnd).
inline std::vector<uint8_t> WithAdxLoop(const std::vector<uint8_t>& adx, uint32_t loopStart, uint32_t loopEnd) {
    const uint32_t oldData = ((uint32_t(adx[2]) << 8) | adx[3]) + 4;
    const uint32_t newData = 0x38;
    std::vector<uint8_t> out(newData, 0);
    std::memcpy(out.data(), adx.data(), 0x14);
    out[2] = uint8_t((newData - 4) >> 8);
    out[3] = uint8_t(newData - 4);
    out[0x12] = 3;
    out[0x13] = 0;
    PutBe32(&out[0x18], 1);
    PutBe32(&out[0x1C], loopStart);
    PutBe32(&out[0x20], 0);
    PutBe32(&out[0x24], loopEnd);
    PutBe32(&out[0x28], 0);
    std::memcpy(&out[newData - 6], "(c)CRI", 6);
    // resize and copy: gcc 12 misreads vector::insert of a range here (-Warray-bounds)
    out.resize(newData + (adx.size() - oldData));
    std::memcpy(out.data() + newData, adx.data() + oldData, adx.size() - oldData);
    return out;
}

// A canonical 44-byte-header PCM WAV image.
inline std::vector<uint8_t> PcmWav(int rate, int channels, int bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> h(44, 0);
    auto le16 = [&](size_t at, uint32_t v) {
        h[at] = uint8_t(v);
        h[at + 1] = uint8_t(v >> 8);
    };
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(&h[0], "RIFF", 4);
    le32(4, uint32_t(data.size() + 36));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    le32(16, 16);
    le16(20, 1);
    le16(22, uint32_t(channels));
    le32(24, uint32_t(rate));
    le32(28, uint32_t(rate * channels * bits / 8));
    le16(32, uint32_t(channels * bits / 8));
    le16(34, uint32_t(bits));
    std::memcpy(&h[36], "data", 4);
    le32(40, uint32_t(data.size()));
    h.resize(44 + data.size());
    if (!data.empty()) std::memcpy(h.data() + 44, data.data(), data.size());
    return h;
}

} // namespace zvtest
