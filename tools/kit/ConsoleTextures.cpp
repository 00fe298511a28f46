/*
 * Turns RGBA pictures into 16-bit texels in row, twiddled or vector-quantised order, and lays
 * encoded textures out as a bank in a console image. The encoders share Pack for the pixel format,
 * and the two square kinds share Spread for the interleaved index. A bank is built in two passes:
 * the texels are placed behind a reserved list to learn their addresses, then the image is rebuilt
 * with the real list at its base.
 */
#include "tools/kit/ConsoleTextures.h"

#include <array>
#include <map>

namespace zvkit {

Bytes EncodeTextureDesc(const ConsoleTextureDesc& desc) {
    ByteWriter out;
    out.U16(desc.width);
    out.U16(desc.height);
    out.U32(desc.format);
    out.U32(desc.address);
    out.U32(0);
    return out.Take();
}

namespace {

// Channels are cut to their top bits, not rounded. For example 0xFF8040FF in kRgb565 gives 31 <<
// 11 | 32 << 5 | 8, which is 0xFC08; alpha is dropped there and becomes a single bit, set from 128
// up, in kArgb1555.
uint16_t Pack(uint32_t rgba, ConsolePixelFormat format) {
    const uint32_t r = rgba >> 24, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF, a = rgba & 0xFF;
    switch (format) {
    case kArgb1555: return uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case kRgb565: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case kArgb4444: return uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    }
    return 0;
}

// Moves bit i to bit 2i + 1, leaving the even bits free for the other coordinate: 3 (binary 11)
// becomes 10 (binary 1010). Ten bits cover coordinates up to 1023, which is why the callers refuse
// sides above 1024.
uint32_t Spread(uint32_t v) {
    uint32_t out = 0;
    for (int i = 0; i < 10; ++i)
        if (v & (1u << i)) out |= 1u << (2 * i + 1);
    return out;
}

} // namespace

Bytes EncodeRectangleTexels(const RgbaImage& image, ConsolePixelFormat format) {
    ByteWriter out;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) out.U16(Pack(image.At(x, y), format));
    return out.Take();
}

Bytes EncodeTwiddledTexels(const RgbaImage& image, ConsolePixelFormat format) {
    const uint32_t n = image.width;
    if (n != image.height || n == 0 || n > 1024 || (n & (n - 1)) != 0) return {};
    Bytes out(size_t(n) * n * 2);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // x takes the odd bits and y the even ones, so (0, 1) lands at index 1, (1, 0) at 2
            // and (3, 1) at 10 | 1 = 11.
            const size_t index = Spread(x) | (Spread(y) >> 1);
            const uint16_t v = Pack(image.At(x, y), format);
            out[index * 2] = uint8_t(v);
            out[index * 2 + 1] = uint8_t(v >> 8);
        }
    return out;
}

Bytes EncodeVqTexels(const RgbaImage& image, ConsolePixelFormat format) {
    const uint32_t n = image.width;
    if (n != image.height || n < 2 || n > 1024 || (n & (n - 1)) != 0) return {};
    const uint32_t blocks = n / 2;
    using Block = std::array<uint16_t, 4>;
    std::map<Block, uint8_t> codes;
    std::vector<Block> codebook;
    Bytes indices(size_t(blocks) * blocks);
    for (uint32_t by = 0; by < blocks; ++by) {
        for (uint32_t bx = 0; bx < blocks; ++bx) {
            // The texels go down each column first, the same order that twiddling gives a 2 x 2
            // square.
            const Block block = {Pack(image.At(2 * bx, 2 * by), format), Pack(image.At(2 * bx, 2 * by + 1), format),
                                 Pack(image.At(2 * bx + 1, 2 * by), format),
                                 Pack(image.At(2 * bx + 1, 2 * by + 1), format)};
            auto found = codes.find(block);
            if (found == codes.end()) {
                // Checked before a new code is made, so the codebook size always fits the one-byte
                // index.
                if (codebook.size() == 256) return {};
                found = codes.emplace(block, uint8_t(codebook.size())).first;
                codebook.push_back(block);
            }
            indices[Spread(bx) | (Spread(by) >> 1)] = found->second;
        }
    }
    ByteWriter out;
    // Unused entries are written as zeros, because the indices must start at byte 2048 however few
    // blocks there are.
    for (size_t i = 0; i < 256; ++i)
        for (uint16_t texel : i < codebook.size() ? codebook[i] : Block{}) out.U16(texel);
    out.Raw(indices);
    return out.Take();
}

EncodedTexture RectangleTexture(const RgbaImage& image, ConsolePixelFormat format) {
    // The storage kind goes above the pixel format, so kRgb565 gives 0x0901. The picture's sides
    // must fit in 16 bits.
    return {uint16_t(image.width), uint16_t(image.height), uint32_t(format) | kRectangle << 8,
            EncodeRectangleTexels(image, format)};
}

bool BuildSpriteBank(const std::vector<RgbaImage>& pictures, ConsolePixelFormat format, ConsoleImage* image,
                     std::vector<ConsoleTextureDesc>* descriptors) {
    std::vector<EncodedTexture> textures;
    for (const RgbaImage& p : pictures) textures.push_back(RectangleTexture(p, format));
    return BuildSpriteBankTextures(textures, image, descriptors);
}

bool BuildSpriteBankTextures(const std::vector<EncodedTexture>& textures, ConsoleImage* image,
                             std::vector<ConsoleTextureDesc>* descriptors) {
    descriptors->clear();
    // One extra descriptor for the end entry: three textures reserve 64 bytes.
    const uint32_t listBytes = uint32_t(textures.size() + 1) * 16;
    // The texels first go in after the room reserved for the list, so their addresses are
    // known when the list is pinned.
    if (!image->Pin("texture list", image->Base(), Bytes(listBytes, 0))) return false;
    for (size_t i = 0; i < textures.size(); ++i) {
        const EncodedTexture& t = textures[i];
        // An external texture adds no piece but still takes its descriptor, so list positions keep
        // matching the input order.
        if (t.externalAddress != 0) {
            descriptors->push_back({t.width, t.height, t.format, t.externalAddress});
            continue;
        }
        const uint32_t at = image->Append("texture " + std::to_string(i), t.texels, 32);
        if (at == 0) return false;
        descriptors->push_back({t.width, t.height, t.format, at});
    }
    // Pin refuses overlaps and a piece cannot be replaced, so the zero placeholder is swapped out
    // by filling a fresh image with the same base and room.
    ConsoleImage rebuilt(image->Name(), image->Base(), image->Room());
    ByteWriter list;
    for (const auto& d : *descriptors) list.Raw(EncodeTextureDesc(d));
    list.Raw(EncodeTextureDesc({0, 0, 0, kTextureListEnd}));
    if (!rebuilt.Pin("texture list", image->Base(), list.Take())) return false;
    // The texels return to the addresses already written in the list. The placeholder is
    // recognised by its user name, so no other piece may be called that.
    for (const auto& piece : image->Pieces())
        if (piece.user != "texture list" && !rebuilt.Pin(piece.user, piece.address, piece.bytes)) return false;
    *image = std::move(rebuilt);
    return true;
}

} // namespace zvkit
