#pragma once
// A temporary game bundle with a voice archive and music files, the sound system made over
// the real CRI back end, and a fixed-step clock.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/StreamHandler.h"
#include "game/emulation/storage/Adxf.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/game/engine/media/AudioFixtures.h"

namespace zvtest {

// n frames of 16-bit mono at the rate: a square wave, so it is audible.
inline std::vector<uint8_t> ToneWav(int frames, int rate = 8000) {
    std::vector<uint8_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) pcm[size_t(i) * 2 + 1] = (i / 8) % 2 ? 0x30 : 0xD0;
    return PcmWav(rate, 1, 16, pcm);
}

// An AFS archive: "AFS\0", the file count, then (offset, size) per file, then the files.
inline std::vector<uint8_t> AfsArchive(const std::vector<std::vector<uint8_t>>& files) {
    auto le32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
    };
    const size_t tableEnd = 8 + 8 * files.size();
    size_t total = (tableEnd + 2047) / 2048 * 2048;
    std::vector<size_t> offsets;
    for (const auto& f : files) {
        offsets.push_back(total);
        total += (f.size() + 2047) / 2048 * 2048;
    }
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), "AFS", 4);
    le32(out, 4, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        le32(out, 8 + 8 * i, uint32_t(offsets[i]));
        le32(out, 12 + 8 * i, uint32_t(files[i].size()));
        if (!files[i].empty()) std::memcpy(out.data() + offsets[i], files[i].data(), files[i].size());
    }
    return out;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        savedBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(bundle_.Path());
        ResetResourcePathCache();
        ResetGlobals();
        ASSERT_EQ(tlsndCreateSystem(), 0);
        ASSERT_NE(g_tlsndAudioSystem, nullptr);
        g_tlsndSoundOn = 1;
        tlsndCreateStreamHandler();
    }
    void TearDown() override {
        tlsndStreamShutdown();
        tlsndDestroySystem();
        ADXF_FreeAllPartitions();
        ResetGlobals();
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        ResetResourcePathCache();
        zvp::HostClock::Reset();
    }
    static void ResetGlobals() {
        g_tlsndSoundOn = 0;
        g_tlsndSoundPaused = 0;
        g_tlsndMusicPlaying = 0;
        g_tlsndLastVolume = 0;
        g_tlsndVoiceVolume = 0;
        g_tlsndMusicVolume = 0;
        g_tlsndMusicScale = -1.0f;
    }
    // A data file of the bundle (names are stored lower case).
    void PutData(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteBytes(bundle_.Path() + "/data/" + name, bytes));
    }
    // The voice archive with the given files at their indexes (the others empty).
    void PutVoices(const std::map<int, std::vector<uint8_t>>& voices) {
        std::vector<std::vector<uint8_t>> files(700);
        for (const auto& [index, bytes] : voices) files[size_t(index)] = bytes;
        PutData("voice01.afs", AfsArchive(files));
        ASSERT_EQ(ADXF_LoadPartition(kVoicePartition, "VOICE01.AFS", nullptr, 0), 0);
        ASSERT_EQ(ADXF_GetPartitionFileCount(kVoicePartition), 700);
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            zvp::HostClock::BeginFrame();
            tlsndUpdate();
        }
    }

    TempDir bundle_;
    std::string savedBundle_;
};

} // namespace zvtest
