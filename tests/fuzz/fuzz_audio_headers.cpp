// Sound files: the audio middleware's ADX and WAV header analysis and its stream decoder
// (played through once, and around its loop), and the engine's WAV and Ogg Vorbis sources
// over data in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/engine/media/DataSource.h"
#include "platform/audio/AudioCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Enough to pass a few loops of a short stream without letting a long one take seconds.
constexpr size_t kMaxFrames = 1 << 16;

void Middleware(const uint8_t* data, size_t size) {
    zvp::AudioHeaderInfo info;
    if (!zvp::AnalyzeAudioHeader(data, size, &info)) return;
    ZV_FUZZ_CHECK(info.numChannels > 0);
    zvp::AudioStreamDecoder decoder;
    if (!decoder.Open(data, size)) return;
    const size_t channels = static_cast<size_t>(decoder.Info().numChannels);
    std::vector<int16_t> out(1024 * channels);
    for (bool loop : {false, true}) {
        decoder.Rewind();
        size_t total = 0;
        while (total < kMaxFrames) {
            const size_t got = decoder.Read(out.data(), 1024, loop);
            ZV_FUZZ_CHECK(got <= 1024);
            if (got == 0) break;
            total += got;
        }
    }
}

void EngineSource(Quelm::MEDIA::DataSource& source) {
    std::vector<uint8_t> out(4096);
    uint32_t total = 0;
    for (int round = 0; round < 2; ++round) {
        while (total < kMaxFrames * 4) {
            const uint32_t got = source.Read(out.data(), static_cast<uint32_t>(out.size()));
            ZV_FUZZ_CHECK(got <= out.size());
            if (got == 0) break;
            total += got;
        }
        source.StepBack();
    }
    source.Seek(static_cast<long>(source.Length() / 2), 0);
    source.Read(out.data(), static_cast<uint32_t>(out.size()));
    source.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    Middleware(data, size);
    {
        Quelm::MEDIA::WavHeader header;
        Quelm::MEDIA::ParseWavHeader(data, static_cast<uint32_t>(size), &header);
    }
    {
        Quelm::MEDIA::DataSourceWavFast wav;
        if (wav.Open(data, static_cast<uint32_t>(size))) EngineSource(wav);
    }
    {
        Quelm::MEDIA::DataSourceOgg ogg;
        if (ogg.Open(data, static_cast<uint32_t>(size))) EngineSource(ogg);
    }
    return 0;
}
