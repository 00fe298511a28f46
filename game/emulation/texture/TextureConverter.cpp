#include "game/emulation/texture/TextureConverter.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "game/emulation/memory/ConsoleBytes.h"

namespace {

constexpr size_t kCodebookBytes = 2048;

// T(v): bit i of v goes to bit 2i + 1.
constexpr std::array<uint32_t, kTevraTwiddleTableSize> MakeTwiddleTable() {
    std::array<uint32_t, kTevraTwiddleTableSize> table{};
    for (uint32_t v = 0; v < table.size(); ++v) {
        uint32_t t = 0;
        for (uint32_t bit = 0; bit < 10; ++bit) {
            if (v & (1u << bit)) t |= 1u << (2 * bit + 1);
        }
        table[v] = t;
    }
    return table;
}
constexpr auto kTwiddle = MakeTwiddleTable();

// A rectangle is a row of squares of its short side along its long side. The caller keeps
// the short side within the table.
size_t TwiddleIndex(size_t x, size_t y, size_t w, size_t h) {
    if (h < w) return h * h * (x / h) + (kTwiddle[x % h] | (kTwiddle[y] >> 1));
    return w * w * (y / w) + (kTwiddle[x] | (kTwiddle[y % w] >> 1));
}

// Bytes of the smaller vector-quantised levels: one index byte per 2 x 2 block, one byte
// for a level too small to hold a block.
size_t VqLevelBytes(size_t side) { return side * side > 7 ? side * side / 4 : 1; }

enum class Source { Twiddled16, Vq, Palette4, Palette8, Rectangle16 };

bool SourceOf(uint32_t kind, Source* source) {
    switch (kind) {
    case TL_TEX_TWIDDLED:
    case TL_TEX_TWIDDLED_MIPMAP:
    case TL_TEX_TWIDDLED_RECTANGLE: *source = Source::Twiddled16; return true;
    case TL_TEX_VQ:
    case TL_TEX_VQ_MIPMAP: *source = Source::Vq; return true;
    case TL_TEX_PALETTE4:
    case TL_TEX_PALETTE4_MIPMAP: *source = Source::Palette4; return true;
    case TL_TEX_PALETTE8:
    case TL_TEX_PALETTE8_MIPMAP: *source = Source::Palette8; return true;
    case TL_TEX_RECTANGLE:
    case TL_TEX_RECTANGLE_MIPMAP: *source = Source::Rectangle16; return true;
    default: return false;
    }
}

// Reads one level of texel values (16-bit colours, palette entries already looked up) into
// a row-major grid. Positions are in bytes, or in nibbles for the 4-bit palette kind.
class LevelReader {
public:
    LevelReader(const uint8_t* data, size_t size, const uint16_t* palette, size_t paletteEntries, int paletteOffset)
        : data_(data), size_(size), palette_(palette), paletteEntries_(paletteEntries), paletteOffset_(paletteOffset) {}

    bool Read(Source source, size_t position, size_t w, size_t h, std::vector<uint16_t>* grid) {
        grid->assign(w * h, 0);
        switch (source) {
        case Source::Rectangle16:
            for (size_t y = 0; y < h; ++y) {
                for (size_t x = 0; x < w; ++x) {
                    if (!Texel16(position + 2 * (x + y * w), &(*grid)[x + y * w])) return false;
                }
            }
            return true;
        case Source::Vq: return ReadVq(position, w, h, grid);
        default: break;
        }
        if (w > 0 && h > 0 && (w < h ? w : h) > static_cast<size_t>(kTevraTwiddleTableSize)) return false;
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                const size_t t = TwiddleIndex(x, y, w, h);
                uint16_t& out = (*grid)[x + y * w];
                bool ok = false;
                if (source == Source::Twiddled16) {
                    ok = Texel16(position + 2 * t, &out);
                } else if (source == Source::Palette8) {
                    ok = position + t < size_ && Lookup(data_[position + t], &out);
                } else {
                    const size_t nibble = position + t;
                    if (nibble / 2 < size_) {
                        const uint8_t b = data_[nibble / 2];
                        ok = Lookup((nibble & 1) ? (b >> 4) : (b & 0x0F), &out);
                    }
                }
                if (!ok) return false;
            }
        }
        return true;
    }

private:
    bool Texel16(size_t position, uint16_t* out) const {
        if (position > size_ || size_ - position < 2) return false;
        *out = zv::emu::LoadLE16(data_ + position);
        return true;
    }

    bool Lookup(unsigned index, uint16_t* out) const {
        if (paletteOffset_ < 0) return false;
        const size_t entry = static_cast<size_t>(paletteOffset_) + index;
        if (entry >= paletteEntries_) return false;
        *out = palette_[entry];
        return true;
    }

    // Index byte j covers the 2 x 2 block at the twiddled position j of the block grid; its
    // codebook entry holds (0, 0), (0, 1), (1, 0), (1, 1) of the block in that order.
    bool ReadVq(size_t position, size_t w, size_t h, std::vector<uint16_t>* grid) const {
        if (size_ < kCodebookBytes) return false;
        const size_t bw = (w + 1) / 2;
        const size_t bh = (h + 1) / 2;
        if (bw > 0 && bh > 0 && (bw < bh ? bw : bh) > static_cast<size_t>(kTevraTwiddleTableSize)) return false;
        static constexpr int kDx[4] = {0, 0, 1, 1};
        static constexpr int kDy[4] = {0, 1, 0, 1};
        for (size_t by = 0; by < bh; ++by) {
            for (size_t bx = 0; bx < bw; ++bx) {
                const size_t j = position + TwiddleIndex(bx, by, bw, bh);
                if (j >= size_) return false;
                const uint8_t* entry = data_ + 8 * size_t{data_[j]};
                for (int k = 0; k < 4; ++k) {
                    const size_t x = 2 * bx + kDx[k];
                    const size_t y = 2 * by + kDy[k];
                    if (x < w && y < h) (*grid)[x + y * w] = zv::emu::LoadLE16(entry + 2 * k);
                }
            }
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    const uint16_t* palette_;
    size_t paletteEntries_;
    int paletteOffset_;
};

// Decodes a grid of 16-bit values into pixels, with the channel offset of ARGB4444 and the
// clamp that follows it.
class PixelWriter {
public:
    PixelWriter(uint32_t pixelFormat, bool rectangle) : format_(pixelFormat), rectangle_(rectangle) {
        offset_ = pixelFormat == TL_PIX_ARGB4444 ? 15 : 0;
    }

    void Write(const std::vector<uint16_t>& grid, size_t w, size_t h, uint32_t* out, uint8_t* hasAlpha) const {
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                const uint16_t v = grid[x + y * w];
                int r, g, b, a;
                switch (format_) {
                case TL_PIX_ARGB1555:
                case TL_PIX_RGB555:
                    r = (v >> 7) & 0xF8;
                    g = (v >> 2) & 0xF8;
                    b = (v & 0x1F) << 3;
                    a = (format_ == TL_PIX_RGB555 || (v & 0x8000)) ? 255 : 0;
                    break;
                case TL_PIX_RGB565:
                    r = (v >> 11) << 3;
                    g = (v >> 3) & 0xFC;
                    b = (v & 0x1F) << 3;
                    a = 255;
                    break;
                case TL_PIX_ARGB4444:
                    r = ((v >> 4) & 0xF0) + offset_;
                    g = (v & 0xF0) + offset_;
                    b = ((v & 0x0F) << 4) + offset_;
                    a = ((v >> 12) << 4) + offset_;
                    break;
                case TL_PIX_YUV422:
                    if (!rectangle_) {
                        Yuv(grid, x, y, w, &r, &g, &b);
                        a = 255;
                        break;
                    }
                    [[fallthrough]];
                default:
                    r = 0;
                    g = 240;
                    b = 0;
                    a = 240;
                    break;
                }
                const uint32_t pixel = (Clamp(a) << 24) | (Clamp(r) << 16) | (Clamp(g) << 8) | Clamp(b);
                if ((pixel >> 24) != 255) *hasAlpha = 1;
                out[x + y * w] = pixel;
            }
        }
    }

private:
    uint32_t Clamp(int c) const {
        if (c <= offset_) return 0;
        if (c >= 255 - offset_) return 255;
        return static_cast<uint32_t>(c);
    }

    // A horizontal texel pair shares its chroma: U is the low byte of the even texel, V
    // that of the odd one (the even texel's own when the row has no partner for it).
    static void Yuv(const std::vector<uint16_t>& grid, size_t x, size_t y, size_t w, int* r, int* g, int* b) {
        const size_t even = x & ~size_t{1};
        const size_t odd = even + 1 < w ? even + 1 : even;
        const float Y = static_cast<float>((grid[x + y * w] >> 8) - 16);
        const float U = static_cast<float>((grid[even + y * w] & 0xFF) - 128);
        const float V = static_cast<float>((grid[odd + y * w] & 0xFF) - 128);
        *r = static_cast<int>(1.164f * Y + 1.596f * V);
        *g = static_cast<int>(1.164f * Y - 0.392f * U - 0.813f * V);
        *b = static_cast<int>(1.164f * Y + 2.017f * U);
    }

    uint32_t format_;
    bool rectangle_;
    int offset_;
};

// Levels in the square chain width, width >> 1, ..., 1.
int LevelCount(int width) {
    int count = 1;
    while ((width >> count) > 0) ++count;
    return count;
}

// Units (bytes, nibbles for 4-bit palettes, index bytes for VQ) of a smaller square level,
// and the padding the chain carries after the level of side width / 2.
size_t MipLevelUnits(Source source, size_t side) {
    switch (source) {
    case Source::Twiddled16:
    case Source::Rectangle16: return 2 * side * side;
    case Source::Vq: return VqLevelBytes(side);
    case Source::Palette4:
    case Source::Palette8: return side * side;
    }
    return 0;
}

size_t MipPadding(Source source) {
    switch (source) {
    case Source::Twiddled16: return 2;
    case Source::Palette4:
    case Source::Palette8: return 1;
    default: return 0;
    }
}

} // namespace

size_t TevraAllLevelsPixelCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    size_t total = 0;
    for (int k = LevelCount(width) - 1; k >= 0; --k) {
        total += static_cast<size_t>(width >> k) * static_cast<size_t>(height >> k);
    }
    return total;
}

TevraTextureConverter::~TevraTextureConverter() { Release(); }

void TevraTextureConverter::Release() {
    delete[] output;
    output = nullptr;
    outputPixels = 0;
}

bool TevraTextureConverter::Convert(const void* data, int width, int height, uint32_t format, int allLevels,
                                    int paletteOffset) {
    return Convert(data, tlHostBytesAvailable(data), width, height, format, allLevels, paletteOffset);
}

bool TevraTextureConverter::Convert(const void* data, size_t dataSize, int width, int height, uint32_t format,
                                    int allLevels, int paletteOffset) {
    Release();
    hasAlpha = 0;
    if (width <= 0 || height <= 0) return width == 0 || height == 0;
    if (width > kTevraMaxTextureSide || height > kTevraMaxTextureSide) return false;
    if (data == nullptr) dataSize = 0;

    const uint32_t kind = TlTextureStorageKind(format);
    const uint32_t pixelFormat = TlTexturePixelFormat(format);
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const bool chain = allLevels != 0 && (kind == TL_TEX_TWIDDLED_MIPMAP || kind == TL_TEX_VQ_MIPMAP ||
                                          kind == TL_TEX_PALETTE4_MIPMAP || kind == TL_TEX_PALETTE8_MIPMAP);

    outputPixels = chain ? TevraAllLevelsPixelCount(width, height) : w * h;
    output = new uint32_t[outputPixels]();

    Source source;
    if (!SourceOf(kind, &source)) return false;

    const auto* bytes = static_cast<const uint8_t*>(data);
    LevelReader reader(bytes, dataSize, palette_, paletteEntries_, paletteOffset);
    const PixelWriter writer(pixelFormat, source == Source::Rectangle16);
    std::vector<uint16_t> grid;
    // The 4-bit palette kind counts its positions in nibbles; the VQ kinds count theirs
    // from the end of the codebook.
    const size_t base = source == Source::Vq ? kCodebookBytes : 0;
    bool ok = true;

    if (chain && w == h) {
        size_t position = base;
        size_t out = 0;
        for (int k = LevelCount(width) - 1; k >= 0 && ok; --k) {
            const size_t side = w >> k;
            ok = reader.Read(source, position, side, side, &grid);
            if (ok) writer.Write(grid, side, side, output + out, &hasAlpha);
            out += side * side;
            position += MipLevelUnits(source, side);
            if (k == 1) position += MipPadding(source);
        }
    } else {
        size_t position = base;
        if (TlTextureKindHasMipmaps(kind)) {
            // The top level follows the smaller square levels of sides width / 2 .. 1.
            for (size_t side = w / 2; side >= 1; side /= 2) position += MipLevelUnits(source, side);
            if (kind != TL_TEX_RECTANGLE_MIPMAP) position += MipPadding(source);
        }
        // A non-square chain has no smaller levels to read: they stay clear and the top
        // level takes its place at the end, where the texture manager looks for it.
        const size_t topAt = chain ? outputPixels - w * h : 0;
        ok = reader.Read(source, position, w, h, &grid);
        if (ok) writer.Write(grid, w, h, output + topAt, &hasAlpha);
    }

    if (!ok) {
        std::memset(output, 0, outputPixels * sizeof(uint32_t));
        hasAlpha = 0;
    }
    return ok;
}
