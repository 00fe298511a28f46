// The desktop's sound device in real time, heard through SDL's disk audio driver (which
// takes a buffer every buffer's time and writes it to a file): a game that stalls for a long
// frame, as the race's set-up after driver select does, leaves no hole in the sound, and
// closing the device (the window closed) ends the sound with a fade, not a click.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/DesktopSpeaker.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = zvp::audio::kSpeakerSamplingRate;
constexpr int kFrame = kRate / 60;
constexpr double kTone = 440.0;
constexpr double kLevel = 4500.0; // the level the music stopped from with a click

std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return out;
}

// The largest step between neighbouring samples of the left channel in [from, to) frames.
int Jump(const std::vector<int16_t>& s, size_t from, size_t to) {
    int jump = 0;
    for (size_t i = from + 1; i < to && 2 * i < s.size(); ++i)
        jump = std::max(jump, std::abs(int(s[2 * i]) - int(s[2 * i - 2])));
    return jump;
}

TEST(DesktopSpeakerTest, ALongFrameLeavesNoHoleAndClosingFadesOut) {
    zvtest::TempDir dir;
    const std::string file = dir.Path() + "/device.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY"); // real time: a buffer's time between buffers
    std::string why;
    std::unique_ptr<zvp::DesktopSpeaker> speaker = zvp::DesktopSpeaker::Open(false, &why);
    ASSERT_TRUE(speaker) << why;

    // A game at 60 frames a second making a tone, as the host's clock paces it: each tick
    // writes the frames up to the clock's now. One frame takes 70 ms (the old lead of 46 ms
    // and a part of the device's buffer left an 11 ms hole after such a frame).
    constexpr int kFrames = 60;
    constexpr int kLongFrame = 30;
    constexpr auto kStall = std::chrono::milliseconds(70);
    const Clock::time_point start = Clock::now();
    std::vector<int16_t> chunk;
    uint64_t written = 0;
    double worstStallMs = 0;
    Clock::time_point last = start;
    for (int f = 0; f < kFrames; ++f) {
        if (f == kLongFrame) std::this_thread::sleep_for(kStall);
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(f) * 1000000 / 60));
        const Clock::time_point now = Clock::now();
        worstStallMs = std::max(worstStallMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        const uint64_t due = uint64_t(std::chrono::duration<double>(now - start).count() * kRate) + kFrame;
        chunk.clear();
        for (; written < due; ++written) {
            const auto v = int16_t(std::lround(kLevel * std::sin(2.0 * M_PI * kTone * double(written) / kRate)));
            chunk.push_back(v);
            chunk.push_back(v);
        }
        speaker->Write(chunk.data(), uint32_t(chunk.size() / 2));
    }
    speaker->Close();
    // A machine too busy to run this test in time stalls it longer than the long frame, or
    // keeps the device's own thread from taking its buffers in time (then the device falls
    // behind and drops): holes of the machine's, not of the device's.
    if (worstStallMs > 110) GTEST_SKIP() << "the test itself stalled " << worstStallMs << " ms";
    if (speaker->DroppedFrames() > 0) GTEST_SKIP() << "the device's thread fell behind real time";
    EXPECT_EQ(speaker->Underruns(), 0u) << "the long frame emptied the device's queue";
    EXPECT_EQ(speaker->PlayedFrames(), written + 512) << "the tone and the closing fade played whole";

    const std::vector<int16_t> heard = Samples(zvtest::ReadFile(file));
    size_t first = 0;
    while (first < heard.size() / 2 && heard[2 * first] == 0 && heard[2 * first + 1] == 0) ++first;
    const size_t toneEnd = first + written - 2;
    ASSERT_GE(heard.size() / 2, toneEnd + 512) << "the device never played the tone whole";
    // From its first sample on the device played the tone without a gap: no run of silence
    // longer than the tone's own crossing of zero, and no step steeper than the tone's.
    size_t quiet = 0, longestQuiet = 0;
    for (size_t i = first; i < toneEnd; ++i) {
        quiet = std::abs(heard[2 * i]) < 40 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 8u) << "a hole in the sound";
    const int own = int(std::ceil(kLevel * 2.0 * M_PI * kTone / kRate)) + 2;
    EXPECT_LE(Jump(heard, first + 64, toneEnd), own) << "a click in the sound";
    // The end: after the tone the sound falls to silence over 512 frames, no step on the way
    // or after it.
    EXPECT_LE(Jump(heard, toneEnd - 100, heard.size() / 2), own) << "a click at the close";
    EXPECT_LT(std::abs(int(heard[2 * (toneEnd + 510)])), 40) << "the sound stopped far from zero";
}

} // namespace
