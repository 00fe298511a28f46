// BMP, TGA, DDS, PVR v2/v3, KTX and JPEG decoding from small hand-built byte images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TextureFixtures.h"
#include "game/engine/textureloader/TextureLoaders.h"

using namespace Quelm::TextureLoader;
using zvtest::Bytes;

namespace {

using TexturePtr = std::unique_ptr<CommonTexture>;

// Decodes small hand-built images with one loader class at a time and compares format, level count
// and individual bytes with values worked out by hand. Each call uses a new loader, so no setting
// leaks between cases, and the returned texture outlives that loader. A refused file comes back as
// an empty pointer. Asking for 0 levels takes all that the file offers, while the default of 1
// takes the base level only. Most payloads fill each level, face or surface with its own byte
// value, so that reading from a wrong offset shows up as a wrong number.
template <typename Loader>
TexturePtr DecodeWith(const Bytes& data, uint32_t levels = 1, bool decompress = true) {
    Loader loader;
    loader.SetDecompressUnsupported(decompress);
    return TexturePtr(loader.Decode(data.data(), data.size(), levels));
}

// Copies the four bytes because a byte pointer need not be aligned for a 32-bit read. On a
// little-endian host, bytes stored as B, G, R, A read back as 0xAARRGGBB. The last two pixel
// arguments select level and face, both 0 here.
uint32_t DecodedPixel32(const CommonTexture& t, uint32_t x, uint32_t y) {
    uint32_t v;
    std::memcpy(&v, t.GetPixelPtr(x, y, 0, 0, 0), 4);
    return v;
}

// Writes each 0xRRGGBB value with the low byte first, so 0x010203 becomes 03 02 01, the order of
// 24-bit BMP pixels.
Bytes Bgr(std::initializer_list<uint32_t> colours) {
    Bytes out;
    for (uint32_t c : colours) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------
// BMP

TEST(BmpDecoder, DepthsAndRowOrder) {
    struct Case {
        const char* name;
        zvtest::BmpSpec spec;
        Bytes rows;
        Bytes palette;
        // Texture pixels, top row first.
        std::vector<uint32_t> expected;
    };
    // A full palette is 256 entries of 4 bytes. Entry 7 starts at byte 28 and holds blue 0x11,
    // green 0x22 and red 0x33, giving 0xFF332211; the untouched entry 0 gives opaque black.
    Bytes palette256(1024, 0);
    palette256[4 * 7 + 0] = 0x11;
    palette256[4 * 7 + 1] = 0x22;
    palette256[4 * 7 + 2] = 0x33;
    palette256[4 * 7 + 3] = 0x99; // reserved byte: alpha stays 255
    // Spec fields run width, height, bits, info header size, colours used, gap before the rows.
    // Rows are listed in file order, bottom row first, so the expected values have the two rows
    // swapped. In the 16-bit case 0x001F is full blue and 0x7C00 full red, and alpha is 255
    // although the top bit is clear.
    const Case cases[] = {
        {"24-bit width 3 (3 padding bytes per row)",
         {3, 2, 24, 40, 0, 0},
         Bgr({0x000001, 0x000002, 0x000003, 0x0000A1, 0x0000A2, 0x0000A3}),
         {},
         {0xFF0000A1, 0xFF0000A2, 0xFF0000A3, 0xFF000001, 0xFF000002, 0xFF000003}},
        {"negative height is still flipped",
         {1, -2, 24, 40, 0, 0},
         Bgr({0x010203, 0x040506}),
         {},
         {0xFF040506, 0xFF010203}},
        {"32-bit drops the fourth byte", {1, 1, 32, 40, 0, 0}, Bytes{1, 2, 3, 4}, {}, {0xFF030201}},
        {"16-bit read as ARGB1555", {2, 1, 16, 40, 0, 0}, Bytes{0x1F, 0x00, 0x00, 0x7C}, {}, {0xFF0000FF, 0xFFFF0000}},
        {"8-bit with colours used 0 reads 1024 palette bytes",
         {2, 1, 8, 40, 0, 0},
         Bytes{7, 0},
         palette256,
         {0xFF332211, 0xFF000000}},
        {"8-bit with 2 colours",
         {2, 1, 8, 40, 2, 0},
         Bytes{1, 0},
         Bytes{1, 2, 3, 0, 4, 5, 6, 0},
         {0xFF060504, 0xFF030201}},
        {"V5 header and a gap before the rows",
         {2, 1, 24, 124, 0, 6},
         Bgr({0x0A0B0C, 0x0D0E0F}),
         {},
         {0xFF0A0B0C, 0xFF0D0E0F}},
        {"V4 header, 8-bit palette after the header", {1, 1, 8, 108, 1, 0}, Bytes{0}, Bytes{9, 8, 7, 0}, {0xFF070809}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = zvtest::MakeBmp(c.spec, c.rows, c.palette);
        TexturePtr t = DecodeWith<BMPTextureLoader>(file);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetFormat(), TEXFMT_ARGB8888);
        EXPECT_EQ(t->GetValidLevelCount(), 1u);
        const uint32_t w = t->GetWidth();
        // Must stop the test on a mismatch: the loop below divides by the width and indexes pixels
        // by the expected count.
        ASSERT_EQ(static_cast<size_t>(w) * t->GetHeight(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(DecodedPixel32(*t, i % w, i / w), c.expected[i]) << "pixel " << i;
        }
    }
}

TEST(BmpDecoder, RefusalsAndShortData) {
    zvtest::BmpSpec spec;
    const Bytes good = zvtest::MakeBmp(spec, Bgr({1, 2, 3, 4}));
    EXPECT_FALSE(DecodeWith<BMPTextureLoader>(Bytes{'B', 'A', 0, 0}));
    Bytes zeroWidth = good;
    // Offset 18 is the width field, and offset 14 below is the info header size, where 12 is less
    // than the 40 bytes of the smallest header accepted above.
    zvtest::SetLe32(zeroWidth, 18, 0);
    EXPECT_FALSE(DecodeWith<BMPTextureLoader>(zeroWidth));
    Bytes tinyHeader = good;
    zvtest::SetLe32(tinyHeader, 14, 12);
    EXPECT_FALSE(DecodeWith<BMPTextureLoader>(tinyHeader));
    // Rows cut short: what is there is copied, the rest stays clear.
    Bytes cut(good.begin(), good.end() - 8);
    TexturePtr t = DecodeWith<BMPTextureLoader>(cut);
    ASSERT_TRUE(t);
    // A row of two 24-bit pixels is padded from 6 to 8 bytes, so the cut removes exactly the last
    // row in the file, which is the top row of the texture. The surviving bottom row decodes as
    // usual, while the lost one stays 0 even in its alpha.
    EXPECT_EQ(DecodedPixel32(*t, 0, 1), 0xFF000001u);
    EXPECT_EQ(DecodedPixel32(*t, 0, 0), 0u);
    // An unsupported depth keeps its size and leaves pixels unwritten.
    spec.bits = 4;
    TexturePtr four = DecodeWith<BMPTextureLoader>(zvtest::MakeBmp(spec, Bytes{0x12, 0x34}));
    ASSERT_TRUE(four);
    EXPECT_EQ(DecodedPixel32(*four, 1, 1), 0u);
}

// ---------------------------------------------------------------------------------------
// TGA

TEST(TgaDecoder, TypesDepthsAndOrientation) {
    struct Case {
        const char* name;
        zvtest::TgaSpec spec;
        Bytes map;
        Bytes pixels;
        std::vector<uint32_t> expected; // top row first; A8 values for type 3
    };
    // File pixels in file order: a b / c d (2 x 2, 32-bit BGRA).
    const Bytes abcd = {1, 0, 0, 0xA0, 2, 0, 0, 0xB0, 3, 0, 0, 0xC0, 4, 0, 0, 0xD0};
    // The same four pixels as 32-bit values: bytes 1, 0, 0, 0xA0 read as 0xA0000001.
    const uint32_t a = 0xA0000001, b = 0xB0000002, c = 0xC0000003, d = 0xD0000004;
    // Spec fields run type, map type, map entries, map entry bits, width, height, pixel bits,
    // descriptor, image id length. Descriptor bit 0x20 means the top row comes first and 0x10
    // means pixels run right to left, so 0x30 keeps the rows and turns a b into b a. In the 16-bit
    // case 0x0421 holds 1 in each 5-bit channel, which widens to 8, and 0x001F gives blue 255.
    const Case cases[] = {
        {"descriptor 0x20 keeps the row order", {2, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, abcd, {a, b, c, d}},
        {"descriptor 0x00 reverses the rows", {2, 0, 0, 0, 2, 2, 32, 0x00, 0}, {}, abcd, {c, d, a, b}},
        {"descriptor 0x30 also mirrors", {2, 0, 0, 0, 2, 2, 32, 0x30, 0}, {}, abcd, {b, a, d, c}},
        {"24-bit with an image id", {2, 0, 0, 0, 1, 1, 24, 0x20, 5}, {}, Bytes{9, 8, 7}, {0xFF070809}},
        {"16-bit widens 5-bit channels",
         {2, 0, 0, 0, 2, 1, 16, 0x20, 0},
         {},
         Bytes{0x1F, 0x00, 0x21, 0x04},
         {0xFF0000FF, 0xFF080808}},
        {"colour-mapped 24-bit entries",
         {1, 1, 2, 24, 2, 1, 8, 0x20, 0},
         Bytes{1, 2, 3, 4, 5, 6},
         Bytes{1, 0},
         {0xFF060504, 0xFF030201}},
        {"colour-mapped 16-bit entries", {1, 1, 1, 16, 1, 1, 8, 0x20, 0}, Bytes{0x00, 0x7C}, Bytes{0}, {0xFFFF0000}},
        {"index past the map is black", {1, 1, 1, 32, 1, 1, 8, 0x20, 0}, Bytes{1, 2, 3, 4}, Bytes{5}, {0xFF000000}},
        {"grey", {3, 0, 0, 0, 2, 1, 8, 0x20, 0}, {}, Bytes{0x10, 0xF0}, {0x10, 0xF0}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        TexturePtr t = DecodeWith<TGATextureLoader>(zvtest::MakeTga(cs.spec, cs.map, cs.pixels));
        ASSERT_TRUE(t);
        const uint32_t w = t->GetWidth();
        ASSERT_EQ(static_cast<size_t>(w) * t->GetHeight(), cs.expected.size());
        for (size_t i = 0; i < cs.expected.size(); ++i) {
            // Grey textures hold one byte per pixel, so a 4-byte read would run past the end of
            // this 2 x 1 image.
            if (cs.spec.type == 3) {
                EXPECT_EQ(t->GetFormat(), TEXFMT_A8);
                EXPECT_EQ(*t->GetPixelPtr(i % w, i / w, 0, 0, 0), cs.expected[i]);
            } else {
                EXPECT_EQ(DecodedPixel32(*t, i % w, i / w), cs.expected[i]) << "pixel " << i;
            }
        }
    }
}

TEST(TgaDecoder, Refusals) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // Sixteen bytes fill a 2 x 2 image at 32 bits, so the cases using them cannot fail for lack of
    // pixels.
    const Bytes four(16, 1);
    // Unlike BMP, a TGA with even one pixel byte missing is refused: 15 of 16 here. The short map
    // has 11 of the 12 bytes that four 24-bit entries need.
    const Case cases[] = {
        {"type 0", zvtest::MakeTga({0, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, four)},
        {"run-length type 10", zvtest::MakeTga({10, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, four)},
        {"pixels short", zvtest::MakeTga({2, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, Bytes(15, 1))},
        {"colour map short", zvtest::MakeTga({1, 1, 4, 24, 1, 1, 8, 0x20, 0}, Bytes(11, 0), {})},
        {"map declared but map type 0", zvtest::MakeTga({1, 0, 2, 24, 1, 1, 8, 0x20, 0}, Bytes(6, 0), Bytes{0})},
        {"colour-mapped without a map", zvtest::MakeTga({1, 0, 0, 24, 1, 1, 8, 0x20, 0}, {}, Bytes{0})},
        {"8-bit true colour", zvtest::MakeTga({2, 0, 0, 0, 2, 2, 8, 0x20, 0}, {}, four)},
        {"15-bit map entries", zvtest::MakeTga({1, 1, 1, 15, 1, 1, 8, 0x20, 0}, Bytes{0, 0}, Bytes{0})},
        {"shorter than the header", Bytes{0, 0, 2, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodeWith<TGATextureLoader>(c.file)) << c.name;
}

// ---------------------------------------------------------------------------------------
// DDS

TEST(DdsDecoder, PixelFormatTable) {
    struct Case {
        const char* name;
        uint32_t flags, fourCC, bits, alphaMask;
        bool decompress;
        CommonTextureFormat format;
    };
    const uint32_t FOURCC = 0x4, ALPHA = 0x1, RGB = 0x40, LUM = 0x80000;
    // For 16-bit pixels with the alpha flag the mask picks the layout: a single bit at either end
    // gives ARGB1555, four bits at either end give ARGB4444, and 0xFF00 gives A8. Some other
    // layouts, such as float code 113 or 24 bits with alpha, also come out as A8 and are not
    // refused. The decompress setting changes the result only for the DXT codes.
    const Case cases[] = {
        {"DXT1", FOURCC, zvtest::FourCC("DXT1"), 0, 0, false, TEXFMT_DXT1},
        {"DXT1 decompressed", FOURCC, zvtest::FourCC("DXT1"), 0, 0, true, TEXFMT_ARGB8888},
        {"DXT3", FOURCC, zvtest::FourCC("DXT3"), 0, 0, false, TEXFMT_DXT3},
        {"DXT5", FOURCC, zvtest::FourCC("DXT5"), 0, 0, false, TEXFMT_DXT5},
        {"DXT5 decompressed", FOURCC, zvtest::FourCC("DXT5"), 0, 0, true, TEXFMT_ARGB8888},
        {"code 63", FOURCC, 63, 0, 0, true, TEXFMT_ARGB8888},
        {"float code 113", FOURCC, 113, 0, 0, true, TEXFMT_A8},
        {"32 bits", RGB | ALPHA, 0, 32, 0xFF000000, true, TEXFMT_ARGB8888},
        {"24 bits RGB", RGB, 0, 24, 0, true, TEXFMT_RGB888},
        {"24 bits RGB with alpha flag", RGB | ALPHA, 0, 24, 0, true, TEXFMT_A8},
        {"16 bits alpha 0x8000", RGB | ALPHA, 0, 16, 0x8000, true, TEXFMT_ARGB1555},
        {"16 bits alpha 0x1", RGB | ALPHA, 0, 16, 0x1, true, TEXFMT_ARGB1555},
        {"16 bits alpha 0xF000", RGB | ALPHA, 0, 16, 0xF000, true, TEXFMT_ARGB4444},
        {"16 bits alpha 0xF", RGB | ALPHA, 0, 16, 0xF, true, TEXFMT_ARGB4444},
        {"16 bits alpha 0xFF00", RGB | ALPHA, 0, 16, 0xFF00, true, TEXFMT_A8},
        {"16 bits RGB", RGB, 0, 16, 0, true, TEXFMT_RGB565},
        {"16 bits luminance", LUM, 0, 16, 0, true, TEXFMT_A8},
        {"8 bits", LUM, 0, 8, 0, true, TEXFMT_A8},
    };
    for (const Case& c : cases) {
        zvtest::DdsSpec spec;
        spec.pfFlags = c.flags;
        spec.fourCC = c.fourCC;
        spec.bits = c.bits;
        spec.alphaMask = c.alphaMask;
        // 64 bytes cover a 4 x 4 image at 32 bits, the largest layout in the table, so one payload
        // serves all cases.
        TexturePtr t = DecodeWith<DDSTextureLoader>(zvtest::MakeDds(spec, Bytes(64, 0x5A)), 1, c.decompress);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->GetFormat(), c.format) << c.name;
    }
}

TEST(DdsDecoder, Dxt5KeptOrDecodedByDeviceSupport) {
    zvtest::DdsSpec spec;
    spec.fourCC = zvtest::FourCC("DXT5");
    // One block: alpha 0x40 everywhere (index 0), colour red everywhere.
    const Bytes block = {0x40, 0x40, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const Bytes file = zvtest::MakeDds(spec, block);
    TexturePtr kept = DecodeWith<DDSTextureLoader>(file, 1, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetFormat(), TEXFMT_DXT5);
    // With the format kept, the 16 block bytes must arrive unchanged.
    EXPECT_EQ(std::memcmp(kept->GetData(), block.data(), 16), 0);
    TexturePtr decoded = DecodeWith<DDSTextureLoader>(file, 1, true);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetFormat(), TEXFMT_ARGB8888);
    // Both alpha endpoints are 0x40 and both colour endpoints are 0xF800, pure red in RGB565. All
    // indices are 0, so the sixteen pixels share one value.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(DecodedPixel32(*decoded, x, y), 0x40FF0000u);
}

TEST(DdsDecoder, LevelsCubeFacesAndMipCountZero) {
    // 4 x 4 ARGB8888 cube, file holds 3 levels per face; two are wanted, the third skipped.
    zvtest::DdsSpec spec;
    spec.pfFlags = 0x41;
    spec.bits = 32;
    spec.mipCount = 3;
    spec.caps2 = 0x200;
    // The file stores a face's whole mip chain before the next face: 64, 16 and 4 bytes, 84 in
    // all. Face 1 therefore starts at byte 84 even though only 80 bytes of face 0 are wanted.
    const size_t faceBytes = (16 + 4 + 1) * 4;
    Bytes payload;
    for (int f = 0; f < 6; ++f) {
        Bytes face(faceBytes, static_cast<uint8_t>(0x10 * (f + 1)));
        face[16 * 4] = static_cast<uint8_t>(0x10 * (f + 1) + 1); // first byte of level 1
        payload.insert(payload.end(), face.begin(), face.end());
    }
    TexturePtr t = DecodeWith<DDSTextureLoader>(zvtest::MakeDds(spec, payload), 2);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsCubeMap());
    EXPECT_EQ(t->GetLevelCount(), 2u);
    EXPECT_EQ(t->GetValidLevelCount(), 2u);
    for (uint32_t f = 0; f < 6; ++f) {
        // If the unwanted level were not skipped, face 1 would start at byte 80 and read 0x10
        // where 0x20 is expected.
        EXPECT_EQ(*t->GetPixelPtr(0, 0, 0, 0, f), 0x10 * (f + 1)) << f;
        EXPECT_EQ(*t->GetPixelPtr(0, 0, 0, 1, f), 0x10 * (f + 1) + 1) << f;
    }

    // A mip count of 0 still gives the base level.
    spec.mipCount = 0;
    spec.caps2 = 0;
    // Asks for all levels of a file that claims none. The 64 bytes are exactly one 4 x 4 image at
    // 32 bits.
    TexturePtr single = DecodeWith<DDSTextureLoader>(zvtest::MakeDds(spec, Bytes(64, 7)), 0);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetValidLevelCount(), 1u);
    // Alpha comes from the file here, 0x07, and is not forced to 255.
    EXPECT_EQ(DecodedPixel32(*single, 3, 3), 0x07070707u);

    // Data ending early: what is present is copied.
    spec.mipCount = 1;
    TexturePtr cut = DecodeWith<DDSTextureLoader>(zvtest::MakeDds(spec, Bytes(10, 9)), 1);
    ASSERT_TRUE(cut);
    // Ten of 64 bytes are present: byte 9 is the last one copied and byte 10 the first left clear.
    EXPECT_EQ(cut->GetData()[9], 9);
    EXPECT_EQ(cut->GetData()[10], 0);

    // Three bytes cannot hold the 4-byte magic. In the next check the magic is complete but no
    // header follows.
    EXPECT_FALSE(DecodeWith<DDSTextureLoader>(Bytes{'D', 'D', 'S'}));
    EXPECT_FALSE(DecodeWith<DDSTextureLoader>(Bytes{'D', 'D', 'S', ' '})); // sides 0
}

TEST(DdsDecoder, DecompressedDxt1LevelsAdvanceByTheirBlockSize) {
    // 8 x 8 DXT1 with two levels: level 0 four green blocks, level 1 one blue block.
    zvtest::DdsSpec spec;
    spec.width = spec.height = 8;
    spec.fourCC = zvtest::FourCC("DXT1");
    spec.mipCount = 2;
    Bytes payload;
    const Bytes green = {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    const Bytes blue = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    // Level 0 takes 4 blocks of 8 bytes, so level 1 starts at byte 32. Stepping by 16 bytes per
    // block, or by the unpacked size, would go past the 40-byte payload and miss the blue block.
    for (int i = 0; i < 4; ++i) payload.insert(payload.end(), green.begin(), green.end());
    payload.insert(payload.end(), blue.begin(), blue.end());
    TexturePtr t = DecodeWith<DDSTextureLoader>(zvtest::MakeDds(spec, payload), 0, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetValidLevelCount(), 2u);
    EXPECT_EQ(DecodedPixel32(*t, 7, 7), 0xFF00FF00u);
    // Level 1 is 4 x 4, so (3, 3) is its last pixel; level 1 needs its own read because the helper
    // looks at level 0 only.
    uint32_t v;
    std::memcpy(&v, t->GetPixelPtr(3, 3, 0, 1, 0), 4);
    EXPECT_EQ(v, 0xFF0000FFu);
}

// ---------------------------------------------------------------------------------------
// PVR v2 and v3

TEST(PvrDecoder, PixelTypesAndHeaderSizes) {
    struct Case {
        const char* name;
        uint32_t headerSize, flags;
        bool ok;
        CommonTextureFormat format;
    };
    // The low byte of the flags is the pixel type. Bit 0x8000 selects the RGBA variant of the
    // PVRTC formats, and bit 0x200 marks twiddled data, which is accepted for PVRTC but refused
    // for type 0x12. Header sizes 44 and 52 are accepted and 48 is not. The format in a refused
    // row is never compared.
    const Case cases[] = {
        {"0x0C opaque", 52, 0x0C, true, TEXFMT_PVRTC2_RGB},
        {"0x0C alpha", 52, 0x800C, true, TEXFMT_PVRTC2_RGBA},
        {"0x18 twiddled alpha", 52, 0x8218, true, TEXFMT_PVRTC2_RGBA},
        {"0x0D", 52, 0x0D, true, TEXFMT_PVRTC4_RGB},
        {"0x19 alpha", 52, 0x8019, true, TEXFMT_PVRTC4_RGBA},
        {"0x10", 52, 0x10, true, TEXFMT_ARGB4444},
        {"0x11", 52, 0x11, true, TEXFMT_ARGB1555},
        {"0x12", 44, 0x12, true, TEXFMT_ARGB8888},
        {"0x13", 52, 0x13, true, TEXFMT_RGB565},
        {"0x15", 52, 0x15, true, TEXFMT_RGB888},
        {"0x16", 52, 0x16, true, TEXFMT_A8},
        {"0x1B", 52, 0x1B, true, TEXFMT_A8},
        {"unknown type 0x14", 52, 0x14, false, 0},
        {"twiddled 0x12", 52, 0x212, false, 0},
        {"header size 48", 48, 0x12, false, 0},
    };
    for (const Case& c : cases) {
        zvtest::PvrSpec spec;
        spec.headerSize = c.headerSize;
        spec.flags = c.flags;
        TexturePtr t = DecodeWith<PVRTextureLoader>(zvtest::MakePvr(spec, Bytes(8 * 8 * 4, 3)));
        EXPECT_EQ(t != nullptr, c.ok) << c.name;
        if (t) { EXPECT_EQ(t->GetFormat(), c.format) << c.name; }
    }
}

TEST(PvrDecoder, MipChainOfPvrtc4FillsEveryLevel) {
    // 256 x 256 PVRTC 4-bit (type 0x19), mip-map flag, count 8: nine levels in the file.
    zvtest::PvrSpec spec;
    spec.width = spec.height = 256;
    spec.flags = 0x119;
    spec.mipCount = 8;
    spec.bits = 4;
    Bytes payload;
    for (uint32_t level = 0, side = 256; level < 9; ++level, side /= 2) {
        // PVRTC at 4 bits stores at least 8 x 8 pixels per level: 256 x 256 takes 32,768 bytes, 8
        // x 8 takes 32, and so do 4 x 4, 2 x 2 and 1 x 1.
        const size_t bytes = 4u * std::max(side, 8u) * std::max(side, 8u) / 8;
        const Bytes data(bytes, static_cast<uint8_t>(level + 1));
        payload.insert(payload.end(), data.begin(), data.end());
    }
    TexturePtr t = DecodeWith<PVRTextureLoader>(zvtest::MakePvr(spec, payload), 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetLevelCount(), 9u);
    EXPECT_EQ(t->GetValidLevelCount(), 9u);
    for (uint32_t level = 0; level < 9; ++level) {
        const uint8_t* p = t->GetPixelPtr(0, 0, 0, level, 0);
        EXPECT_EQ(p[0], level + 1) << level;
        // Checking the last byte as well as the first catches a level that was only partly filled
        // or was given the wrong size.
        EXPECT_EQ(p[t->GetLevelBytes(level) - 1], level + 1) << level;
    }
    // Without the mip-map flag only the base level is read.
    spec.flags = 0x19;
    // The header still says 8 further levels and the payload still holds them, so the missing flag
    // alone limits the result to one.
    TexturePtr base = DecodeWith<PVRTextureLoader>(zvtest::MakePvr(spec, payload), 0);
    EXPECT_EQ(base->GetValidLevelCount(), 1u);
}

TEST(PvrDecoder, CubeSurfacesStartAtTheirSurfaceSize) {
    zvtest::PvrSpec spec;
    spec.width = spec.height = 2;
    spec.flags = 0x1012;   // cube, ARGB8888
    spec.surfaces = 0;     // 0 with the cube flag: six
    spec.surfaceSize = 20; // 16 bytes of pixels plus 4 of padding
    Bytes payload;
    for (int s = 0; s < 6; ++s) {
        // Surface f starts at byte 20 * f. Packing by pixel size instead would start face 1 at
        // byte 16, inside the padding of face 0, and read 1 where 2 is expected.
        const Bytes surface(20, static_cast<uint8_t>(s + 1));
        payload.insert(payload.end(), surface.begin(), surface.end());
    }
    TexturePtr t = DecodeWith<PVRTextureLoader>(zvtest::MakePvr(spec, payload), 1);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->IsCubeMap());
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(*t->GetPixelPtr(0, 0, 0, 0, f), f + 1) << f;
        // Byte 3 of pixel (1, 1) is the last of the face's 16 bytes, just before the padding.
        EXPECT_EQ(t->GetPixelPtr(1, 1, 0, 0, f)[3], f + 1) << f;
    }
}

TEST(PvrV3Decoder, FormatsLevelsAndRefusal) {
    struct Case {
        uint32_t pixelFormat;
        bool ok;
        CommonTextureFormat format;
    };
    // Only the four PVRTC codes are accepted; other codes are refused and do not fall back to A8.
    const Case cases[] = {{0, true, TEXFMT_PVRTC2_RGB},
                          {1, true, TEXFMT_PVRTC2_RGBA},
                          {2, true, TEXFMT_PVRTC4_RGB},
                          {3, true, TEXFMT_PVRTC4_RGBA},
                          {4, false, 0},
                          {7, false, 0}};
    for (const Case& c : cases) {
        zvtest::Pvr3Spec spec;
        spec.pixelFormat = c.pixelFormat;
        TexturePtr t = DecodeWith<PVRTextureLoader_V3>(zvtest::MakePvr3(spec, Bytes(64, 1)));
        EXPECT_EQ(t != nullptr, c.ok) << c.pixelFormat;
        if (t) { EXPECT_EQ(t->GetFormat(), c.format); }
    }
    // 16 x 16 PVRTC 4-bit with metadata and three levels (128, 32, 32 bytes in the file).
    zvtest::Pvr3Spec spec;
    spec.width = spec.height = 16;
    // In v3 the count includes the base level, so 3 means three levels, whereas v2 counts only
    // those after the base.
    spec.mipCount = 3;
    spec.metadataSize = 12;
    Bytes payload(128, 1);
    payload.insert(payload.end(), 32, 2);
    payload.insert(payload.end(), 32, 3);
    TexturePtr t = DecodeWith<PVRTextureLoader_V3>(zvtest::MakePvr3(spec, payload), 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetValidLevelCount(), 3u);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 0, 0)[127], 1);
    // This also proves that the 12 metadata bytes are skipped: reading from straight after the
    // header would put level 1 at payload byte 116, which still holds 1.
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 1, 0)[0], 2);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 2, 0)[31], 3);
}

// ---------------------------------------------------------------------------------------
// KTX and JPEG

TEST(KtxDecoder, CompressedFormatsAndLevels) {
    struct Case {
        uint32_t internal;
        CommonTextureFormat format;
    };
    // An internal format outside the known ones, such as 0x1234, gives an A8 texture and is not
    // refused.
    const Case cases[] = {{0x8C00, TEXFMT_PVRTC4_RGB},
                          {0x8C01, TEXFMT_PVRTC2_RGB},
                          {0x8C02, TEXFMT_PVRTC4_RGBA},
                          {0x8C03, TEXFMT_PVRTC2_RGBA},
                          {0x8C92, TEXFMT_ATC_RGB},
                          {0x8C93, TEXFMT_ATC_RGBA_EXPLICIT},
                          {0x87EE, TEXFMT_ATC_RGBA_INTERPOLATED},
                          {0x8D64, TEXFMT_ETC1},
                          {0x1234, TEXFMT_A8}};
    for (const Case& c : cases) {
        zvtest::KtxSpec spec;
        spec.glInternalFormat = c.internal;
        TexturePtr t = DecodeWith<KTXTextureLoader>(zvtest::MakeKtx(spec, {Bytes(8, 1)}));
        ASSERT_TRUE(t) << c.internal;
        EXPECT_EQ(t->GetFormat(), c.format) << c.internal;
    }
    // ETC1 8 x 8 with key-value data and all four levels.
    zvtest::KtxSpec spec;
    spec.width = spec.height = 8;
    spec.mipCount = 4;
    // These 20 bytes sit between the 64-byte header and the first level and must be skipped.
    spec.keyValueBytes = 20;
    TexturePtr t =
        DecodeWith<KTXTextureLoader>(zvtest::MakeKtx(spec, {Bytes(32, 1), Bytes(8, 2), Bytes(8, 3), Bytes(8, 4)}), 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetValidLevelCount(), 4u);
    // 8 x 8 ETC1 is four 8-byte blocks, so byte 31 is the last of level 0. The smaller levels take
    // one block each, so byte 7 ends level 3.
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 0, 0)[31], 1);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 1, 0)[0], 2);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 3, 0)[7], 4);
    // A level larger than its storage copies only what fits.
    TexturePtr big = DecodeWith<KTXTextureLoader>(zvtest::MakeKtx(spec, {Bytes(5000, 9)}), 1);
    ASSERT_TRUE(big);
    // One level of 8 x 8 ETC1 has 32 bytes of storage, so 4,968 of the 5,000 bytes offered are
    // left out.
    EXPECT_EQ(big->GetTotalSize(), 32u);

    // In KTX a compressed texture has a glFormat of 0, so a non-zero value declares uncompressed
    // pixels, and this loader refuses them.
    spec.glFormat = 0x1908;
    EXPECT_FALSE(DecodeWith<KTXTextureLoader>(zvtest::MakeKtx(spec, {Bytes(32, 1)})));
    // Only 11 of the identifier's 12 bytes are present.
    EXPECT_FALSE(DecodeWith<KTXTextureLoader>(Bytes{0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A}));
}

TEST(JpgDecoder, RecognisedAndRefused) {
    // Start marker, the beginning of a JFIF segment and an end marker, with no frame or scan to
    // decode. The segment claims 16 bytes, more than the file has left.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};
    EXPECT_FALSE(DecodeWith<JPGTextureLoader>(jpeg));
}
