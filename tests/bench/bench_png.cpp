// The engine's PNG decoder against libpng on the same 2048 x 2048 RGBA file, in one run.
// Both produce a full image in memory: the engine a texture of B, G, R, A pixels, libpng
// rows of R, G, B, A.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/engine/textureloader/TextureLoaders.h"
#include "tests/support/PngMemoryIo.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSide = 2048;

// A photograph-like picture: gradients, soft shapes and a little noise, so the encoder's
// adaptive filters and matches behave as they do on real art.
const Bytes& TestFile() {
    // Built on the first call and kept for the whole run. Both benchmarks fetch it before their
    // timing loop, so neither the painting nor the encoding is measured.
    static const Bytes file = [] {
        Bytes rows(static_cast<size_t>(kSide) * kSide * 4);
        uint32_t state = 12345;
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                // The seed is fixed and the unsigned product wraps modulo 2^32, so each run
                // encodes the same picture.
                state = state * 1664525u + 1013904223u;
                const uint32_t noise = (state >> 28) & 3;
                uint8_t* p = &rows[(static_cast<size_t>(y) * kSide + x) * 4];
                // Subtracting the smaller from the larger keeps the unsigned distances from
                // wrapping. Each is at most 1024, so the sum of squares fits in 32 bits.
                const uint32_t dx = x > 1024 ? x - 1024 : 1024 - x, dy = y > 1024 ? y - 1024 : 1024 - y;
                const bool disc = dx * dx + dy * dy < 600u * 600u;
                // The cast wraps past 255: at x = 2047 the gradient gives 255, and noise of 3
                // makes 258, stored as 2.
                p[0] = static_cast<uint8_t>((x / 8) + noise);
                p[1] = static_cast<uint8_t>((y / 8) + (disc ? 60 : 0));
                p[2] = static_cast<uint8_t>(((x + y) / 16) ^ (disc ? 0x40 : 0));
                p[3] = static_cast<uint8_t>(disc ? 255 : 128 + (x % 64));
            }
        }
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, zvtest::PngWriteToMemory, zvtest::PngFlushNothing);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < kSide; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * kSide * 4]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

void BM_EnginePng(benchmark::State& state) {
    const Bytes& file = TestFile();
    Quelm::TextureLoader::PNGTextureLoader loader;
    for (auto _ : state) {
        // The texture is freed at the end of each pass, so the time covers allocation, decoding
        // and release.
        std::unique_ptr<Quelm::TextureLoader::CommonTexture> t(loader.Decode(file.data(), file.size(), 1));
        if (!t) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("engine decode failed");
            break;
        }
        benchmark::DoNotOptimize(t->GetData());
    }
    // Counts decoded pixels, not compressed input: 2048 * 2048 * 4 = 16777216 bytes a pass. The
    // cast comes first so the product is 64-bit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_Libpng(benchmark::State& state) {
    const Bytes& file = TestFile();
    for (auto _ : state) {
        // Allocated inside the loop because the engine's side also makes a new image in each pass.
        // The vector's zero fill is timed too.
        Bytes pixels(static_cast<size_t>(kSide) * kSide * 4);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Made anew in each pass, so every decode begins from the same reader state.
        zvtest::PngMemoryReader reader{&file, 0};
        png_set_read_fn(png, &reader, zvtest::PngReadFromMemory);
        png_read_info(png, info);
        // No transforms are requested, so rows arrive as stored, 2048 * 4 = 8192 bytes each, which
        // is the stride used here.
        for (uint32_t y = 0; y < kSide; ++y) png_read_row(png, &pixels[static_cast<size_t>(y) * kSide * 4], nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

BENCHMARK(BM_EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
