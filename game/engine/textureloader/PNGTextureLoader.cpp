// PNG files to A8 (grey) or ARGB8888 textures, through the engine's own inflater.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/engine/textureloader/PngInflater.h"
#include "game/engine/textureloader/TextureLoaders.h"

namespace Quelm::TextureLoader {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint64_t kMaxDeflateRatio = 1032;

// PNG stores its numbers with the highest byte first. The casts to unsigned come before the shifts
// because p[0] << 24 on a promoted int could reach the sign bit.
uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// p points at the chunk's length field, so the type starts four bytes further on. Eight bytes must
// be readable at p; the callers test pos + 8 against the length first.
bool IsType(const uint8_t* p, const char* type) { return std::memcmp(p + 4, type, 4) == 0; }

// A grid of pixels within the image: the first column and row, then the distance to the next ones.
struct Pass {
    uint32_t xStart, yStart, xStep, yStep;
};
// The Adam7 interlace order. Together the passes touch each pixel once: in an 8 x 8 block they
// hold 1, 1, 2, 4, 8, 16 and 32 pixels, 64 in all.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWholeImage = {0, 0, 1, 1};

// The later code relies on this table. A palette image cannot have 16 bits, so an index stays
// within 0 to 255, and the shift by 8 - depth in RowWriter is only reached with depths below 8.
bool DepthAllowed(uint8_t colourType, uint8_t depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

uint32_t ChannelCount(uint8_t colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Undoes one row filter in place, modulo 256. unit is the distance in bytes to the matching byte
// of the pixel on the left and must be at least 1. prev must already be unfiltered, and the loops
// run left to right because row[i - unit] has to be restored before it is used.
void Unfilter(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, size_t unit) {
    switch (type) {
    case 1:
        for (size_t i = unit; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - unit]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        break;
    case 3:
        // The first pixel has no left neighbour, which counts as 0, so the average is half the
        // byte above.
        for (size_t i = 0; i < unit && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        // The sum is formed as an int, so it does not wrap before halving: 200 and 100 give 150.
        for (size_t i = unit; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - unit] + prev[i]) >> 1));
        break;
    case 4: {
        // Left and upper-left are 0 for the first pixel, so Paeth picks the byte above.
        for (size_t i = 0; i < unit && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (size_t i = unit; i < n; ++i) {
            const int a = row[i - unit], b = prev[i], c = prev[i - unit];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            // Ties go to left, then above, then upper left, and the encoder's order must be
            // matched exactly. With a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is
            // the prediction.
            const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = static_cast<uint8_t>(row[i] + pred);
        }
        break;
    }
    default: break; // none, or an unknown type: the row stays as it is
    }
}

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colourType = 0;
    uint8_t interlace = 0;
};

// One row of a pass into the texture: pixel k goes to column xStart + k x xStep.
class RowWriter {
public:
    // Holds the header by reference and the rest as bare pointers without owning them, so all of
    // them must outlive the writer.
    RowWriter(const PngHeader& h, const uint8_t* palette, const uint8_t* paletteAlpha, uint8_t* texels,
              size_t texelBytes)
        : h_(h), palette_(palette), alpha_(paletteAlpha), texels_(texels), texelBytes_(texelBytes) {}

    // src is an unfiltered row without its filter byte, y is a row of the texture and count is the
    // number of pixels the pass has in it. Four-byte texels are written as blue, green, red,
    // alpha, which is ARGB8888 in little-endian memory.
    void Write(const uint8_t* src, uint32_t y, const Pass& pass, uint32_t count) const {
        uint8_t* row = texels_ + static_cast<size_t>(y) * h_.width * texelBytes_;
        const size_t step = static_cast<size_t>(pass.xStep) * texelBytes_;
        uint8_t* out = row + static_cast<size_t>(pass.xStart) * texelBytes_;
        // A 16-bit sample comes high byte first, so taking its first byte keeps the top 8 bits and
        // drops the rest.
        const bool wide = h_.depth == 16;
        switch (h_.colourType) {
        case 0:
            if (h_.depth < 8) {
                const uint32_t depth = h_.depth, mask = (1u << depth) - 1;
                // Stretches the largest sample to 255: 1 x 255, 3 x 85 and 15 x 17.
                const uint32_t scale = depth == 1 ? 255 : (depth == 2 ? 85 : 17);
                for (uint32_t k = 0; k < count; ++k, out += step) {
                    const uint32_t bit = k * depth;
                    // Samples are packed from the top bit down. For depth 2 and k = 5, bit is 10,
                    // so the sample lies in byte 1 and is shifted down by 8 - 2 - 2 = 4.
                    const uint32_t v = (src[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
                    *out = static_cast<uint8_t>(v * scale);
                }
            } else {
                const size_t stride = wide ? 2 : 1;
                for (uint32_t k = 0; k < count; ++k, out += step) *out = src[k * stride];
            }
            break;
        case 2: {
            // s is the size of a source pixel and o the distance from one channel to the next, so
            // one loop serves both depths.
            const size_t s = wide ? 6 : 3, o = wide ? 2 : 1;
            for (uint32_t k = 0; k < count; ++k, out += step, src += s) {
                out[0] = src[2 * o];
                out[1] = src[o];
                out[2] = src[0];
                out[3] = 255;
            }
            break;
        }
        case 3: {
            const uint32_t depth = h_.depth, mask = (1u << depth) - 1;
            for (uint32_t k = 0; k < count; ++k, out += step) {
                uint32_t index;
                if (depth == 8) {
                    index = src[k];
                } else {
                    const uint32_t bit = k * depth;
                    index = (src[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
                }
                // The index is at most 255 and the palette has room for 256 entries of three
                // bytes, so even an index beyond the file's own PLTE stays inside the array.
                const uint8_t* entry = palette_ + index * 3;
                out[0] = entry[2];
                out[1] = entry[1];
                out[2] = entry[0];
                out[3] = alpha_[index];
            }
            break;
        }
        case 4: {
            const size_t s = wide ? 4 : 2, o = wide ? 2 : 1;
            for (uint32_t k = 0; k < count; ++k, out += step, src += s) {
                out[0] = out[1] = out[2] = src[0];
                out[3] = src[o];
            }
            break;
        }
        case 6:
            // Holds for a plain image and for the last Adam7 pass. Both start at column 0 and fill
            // neighbouring texels, so whole 32-bit words can be converted.
            if (!wide && pass.xStep == 1) {
                for (uint32_t k = 0; k < count; ++k) {
                    uint32_t v;
                    std::memcpy(&v, src + 4 * k, 4);
                    // Swaps red and blue while alpha and green stay put: 0x44332211 becomes
                    // 0x44112233. The masks assume a little-endian host.
                    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
                    std::memcpy(out + 4 * k, &v, 4);
                }
            } else {
                const size_t s = wide ? 8 : 4, o = wide ? 2 : 1;
                for (uint32_t k = 0; k < count; ++k, out += step, src += s) {
                    out[0] = src[2 * o];
                    out[1] = src[o];
                    out[2] = src[0];
                    out[3] = src[3 * o];
                }
            }
            break;
        default: break;
        }
    }

private:
    const PngHeader& h_;
    const uint8_t* palette_;
    const uint8_t* alpha_;
    uint8_t* texels_;
    size_t texelBytes_;
};

} // namespace

// Walks the chunks to find the header, palette and image data, then inflates, unfilters and writes
// one row at a time. It returns nullptr on failure; once the texture exists, each failing path
// must release it first, and on success the caller receives it.
CommonTexture* PNGTextureLoader::Decode(const uint8_t* data, size_t length, uint32_t wantedLevels) {
    if (data == nullptr || length < 8 || std::memcmp(data, kSignature, 8) != 0) return nullptr;

    // Chunk positions are 64-bit so that a forged length cannot wrap them.
    uint64_t pos = 8;
    PngHeader header;
    for (;;) {
        if (pos + 8 > length) return nullptr;
        const uint32_t chunkLength = BigEndian32(data + pos);
        const uint64_t body = pos + 8;
        if (IsType(data + pos, "IHDR")) {
            if (chunkLength < 13 || body + 13 > length) return nullptr;
            const uint8_t* p = data + body;
            header.width = BigEndian32(p);
            header.height = BigEndian32(p + 4);
            header.depth = p[8];
            header.colourType = p[9];
            header.interlace = p[12];
            // Steps over the chunk body and its four checksum bytes. An IHDR of 13 bytes at
            // position 8 leads to 8 + 8 + 13 + 4 = 33.
            pos = body + chunkLength + 4;
            break;
        }
        pos = body + chunkLength + 4;
    }

    // Entries past the palette's own count read as black.
    uint8_t palette[256 * 3] = {};
    uint8_t paletteAlpha[256];
    std::memset(paletteAlpha, 255, sizeof paletteAlpha);
    bool havePalette = false;
    // Gathers the palette and its alpha until the first IDAT. A file without IDAT leaves the loop
    // through the length test.
    for (;;) {
        if (pos + 8 > length) return nullptr;
        const uint32_t chunkLength = BigEndian32(data + pos);
        const uint64_t body = pos + 8;
        if (IsType(data + pos, "IDAT")) break;
        if (IsType(data + pos, "PLTE")) {
            if (chunkLength > sizeof palette || body + chunkLength > length) return nullptr;
            // Copies whole three-byte entries only, so one or two stray bytes at the end are
            // dropped.
            std::memcpy(palette, data + body, chunkLength / 3 * 3);
            havePalette = true;
        } else if (IsType(data + pos, "tRNS")) {
            // Entries beyond the 256th are ignored, and those the chunk does not reach keep their
            // opaque 255.
            const uint32_t n = std::min<uint32_t>(chunkLength, 256);
            if (body + n > length) return nullptr;
            std::memcpy(paletteAlpha, data + body, n);
        }
        pos = body + chunkLength + 4;
    }

    if (header.colourType == 3 && !havePalette) return nullptr;
    if (!DepthAllowed(header.colourType, header.depth)) return nullptr;
    if (header.width == 0 || header.height == 0 || header.width > kMaxTextureSide || header.height > kMaxTextureSide) {
        return nullptr;
    }

    // The run of IDAT chunks, which must be followed by a complete chunk header.
    const uint64_t firstIdat = pos;
    uint64_t idatBytes = 0;
    uint32_t idatCount = 0;
    for (;;) {
        if (pos + 8 > length) return nullptr;
        if (!IsType(data + pos, "IDAT")) break;
        const uint32_t chunkLength = BigEndian32(data + pos);
        // Each IDAT must lie in the file with its checksum, so the gathering loop below can walk
        // the same chunks again without tests.
        if (pos + 8 + chunkLength + 4 > length) return nullptr;
        idatBytes += chunkLength;
        ++idatCount;
        pos += 12 + static_cast<uint64_t>(chunkLength);
    }
    // Deflate cannot expand more than 1032 to 1 (a 258-byte match in two bits), so image data
    // this short cannot fill the image: refuse before allocating the texture.
    const uint64_t leastRawBytes =
        static_cast<uint64_t>(header.width) * header.height * ChannelCount(header.colourType) * header.depth / 8;
    // For 100 x 100 RGBA at 8 bits the image needs 40000 bytes, so 38 bytes of IDAT (39216 at
    // most) are refused and 39 pass. Filter bytes are left out of the sum, which keeps it a lower
    // bound.
    if (idatBytes * kMaxDeflateRatio < leastRawBytes) return nullptr;
    std::vector<uint8_t> gathered;
    // A single chunk is inflated straight from the file data. Several are joined first, because
    // the inflater needs one unbroken range; gathered must live until the last row is read.
    const uint8_t* stream = data + firstIdat + 8;
    if (idatCount > 1) {
        gathered.resize(static_cast<size_t>(idatBytes));
        uint64_t at = firstIdat;
        size_t filled = 0;
        for (uint32_t i = 0; i < idatCount; ++i) {
            const uint32_t chunkLength = BigEndian32(data + at);
            // Empty chunks are allowed. If all of them are empty, gathered.data() may be null,
            // which memcpy must not be given.
            if (chunkLength != 0) std::memcpy(gathered.data() + filled, data + at + 8, chunkLength);
            filled += chunkLength;
            at += 12 + static_cast<uint64_t>(chunkLength);
        }
        stream = gathered.data();
    }

    const bool grey = header.colourType == 0;
    CommonTexture* texture =
        CreateTexture(grey ? TEXFMT_A8 : TEXFMT_ARGB8888, header.width, header.height, 1, wantedLevels, false);
    if (texture == nullptr) return nullptr;
    if (texture->GetData() == nullptr) {
        Release(texture);
        return nullptr;
    }

    auto inflater = std::make_unique<PngInflater>();
    if (!inflater->Start(stream, static_cast<size_t>(idatBytes))) {
        Release(texture);
        return nullptr;
    }

    const uint32_t bitsPerPixel = ChannelCount(header.colourType) * header.depth;
    // Rounded up, so packed pixels use the byte before as their left neighbour: 1-bit grey gives
    // 1, 16-bit RGB gives 6.
    const size_t unit = (bitsPerPixel + 7) / 8;
    const size_t maxRowBytes = (static_cast<uint64_t>(header.width) * bitsPerPixel + 7) / 8;
    // Sized for the full width, which no pass exceeds, plus one byte for the filter type.
    std::vector<uint8_t> rowA(maxRowBytes + 1), rowB(maxRowBytes + 1);
    uint8_t* cur = rowA.data();
    uint8_t* prev = rowB.data();
    const RowWriter writer(header, palette, paletteAlpha, texture->GetData(), grey ? 1 : 4);

    const Pass* passes = header.interlace != 0 ? kAdam7 : &kWholeImage;
    const int passCount = header.interlace != 0 ? 7 : 1;
    for (int p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        // A pass without pixels has no bytes in the stream, not even filter types, so it must be
        // skipped and not read. An image 4 pixels wide has no second pass.
        if (pass.xStart >= header.width || pass.yStart >= header.height) continue;
        // Rounds up to count a partly filled last step. With width 10, start 2 and step 4 this is
        // 11 / 4 = 2, for columns 2 and 6.
        const uint32_t cols = (header.width - pass.xStart + pass.xStep - 1) / pass.xStep;
        const uint32_t rows = (header.height - pass.yStart + pass.yStep - 1) / pass.yStep;
        const size_t rowBytes = (static_cast<uint64_t>(cols) * bitsPerPixel + 7) / 8;
        // Each pass is filtered as an image of its own, so the row above its first row counts as
        // zeros and not as the last row of the pass before.
        std::memset(prev, 0, rowBytes + 1);
        for (uint32_t r = 0; r < rows; ++r) {
            if (!inflater->Read(cur, rowBytes + 1)) {
                Release(texture);
                return nullptr;
            }
            Unfilter(cur[0], cur + 1, prev + 1, rowBytes, unit);
            writer.Write(cur + 1, pass.yStart + r * pass.yStep, pass, cols);
            // The unfiltered row becomes the row above for the next one; the older buffer is
            // overwritten.
            std::swap(cur, prev);
        }
    }
    // Only the top level has been filled, however many levels were asked for.
    texture->SetValidLevelCount(1);
    return texture;
}

} // namespace Quelm::TextureLoader
