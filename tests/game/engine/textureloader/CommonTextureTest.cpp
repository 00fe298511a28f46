// The common texture, its format table, the loader choice and the shared steps around the
// decoders (resize, mip levels, conversion, DXT).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TextureFixtures.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "game/engine/textureloader/TextureLoaders.h"

using namespace Quelm::TextureLoader;
using zvtest::Bytes;

namespace {

// A decoder with no format of its own, for the shared operations.
class PlainLoader : public ITextureLoader {
public:
    // Stays unused: the tests create textures through CreateTexture and fill the storage
    // themselves.
    CommonTexture* Decode(const uint8_t*, size_t, uint32_t) override { return nullptr; }
};

using TexturePtr = std::unique_ptr<CommonTexture>;

// Copies the four bytes in host order, so on a little-endian machine an ARGB8888 pixel reads as
// 0xAARRGGBB. GetPixelPtr returns null outside the texture, so the coordinates must be valid.
uint32_t Pixel32(const CommonTexture& t, uint32_t x, uint32_t y, uint32_t level = 0, uint32_t face = 0) {
    uint32_t v;
    std::memcpy(&v, t.GetPixelPtr(x, y, 0, level, face), 4);
    return v;
}

void SetPixel32(CommonTexture& t, uint32_t x, uint32_t y, uint32_t v, uint32_t level = 0) {
    std::memcpy(t.GetPixelPtr(x, y, 0, level, 0), &v, 4);
}

// Joins the bytes low first, which gives the stored 16-bit value whatever the host order.
uint16_t Pixel16(const CommonTexture& t, uint32_t x, uint32_t y) {
    const uint8_t* p = t.GetPixelPtr(x, y, 0, 0, 0);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

TEST(CommonTextureFormats, TableRowsReadBack) {
    struct Row {
        CommonTextureFormat id;
        uint32_t bits, unit, device;
    };
    // For plain formats the unit is one pixel, bits / 8. For the compressed ones, from id 7 on, it
    // is a block, and unit x 8 / bits is 16 texels: id 7 gives 8 x 8 / 4 = 16 and id 10 gives 4 x
    // 8 / 2 = 16.
    const Row rows[] = {{0, 8, 1, 8},   {1, 16, 2, 4},   {2, 16, 2, 6},  {3, 16, 2, 7},  {4, 24, 3, 1},
                        {5, 32, 4, 2},  {6, 64, 8, 12},  {7, 4, 8, 14},  {8, 8, 16, 16}, {9, 8, 16, 18},
                        {10, 2, 4, 31}, {11, 4, 8, 32},  {12, 2, 4, 33}, {13, 4, 8, 34}, {14, 4, 8, 35},
                        {15, 4, 8, 36}, {16, 8, 16, 37}, {17, 8, 16, 38}};
    // Stops the build when a format is added without a row here.
    static_assert(sizeof(rows) / sizeof(rows[0]) == TEXFMT_COUNT);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(GetFormatBitsPerPixel(r.id), r.bits);
        EXPECT_EQ(GetFormatUnitBytes(r.id), r.unit);
        EXPECT_EQ(GetFormatDeviceCode(r.id), r.device);
        EXPECT_EQ(GetFormatForDeviceCode(r.device), r.id);
    }
    // Ids past the table give 0 for both sizes. Device code 3 belongs to no row and so maps to
    // TEXFMT_MIXED, while id 18 maps to 39.
    EXPECT_EQ(GetFormatBitsPerPixel(18), 0u);
    EXPECT_EQ(GetFormatUnitBytes(99), 0u);
    EXPECT_EQ(GetFormatDeviceCode(18), 39u);
    EXPECT_EQ(GetFormatForDeviceCode(3), TEXFMT_MIXED);
    // Checks the edges of the id ranges the predicates rely on: DXT ends at 9, PVRTC runs from 10
    // to 13, ETC1 is 14 and ATC runs from 15 to 17. Inserting a format in between would shift
    // them.
    EXPECT_TRUE(IsDXTFormat(9) && !IsDXTFormat(10) && IsPVRTCFormat(10) && IsPVRTCFormat(13));
    EXPECT_TRUE(IsETC1Format(14) && IsATCFormat(15) && IsATCFormat(17) && !IsATCFormat(18));
}

TEST(CommonTextureFormats, LevelSizes) {
    struct Case {
        CommonTextureFormat f;
        uint32_t w, h, d;
        uint64_t bytes;
    };
    // Block formats round each side up to whole blocks: DXT5 at 5 x 5 with depth 2 takes 2 x 2
    // blocks of 16 bytes, twice, so 128. A depth of 0 counts as 1, as in the DXT3 row. Small PVRTC
    // levels have a floor: 8 x 8 at 2 bits would be 16 bytes but takes 32.
    const Case cases[] = {
        {TEXFMT_PVRTC2_RGB, 8, 8, 1, 32},   {TEXFMT_PVRTC2_RGBA, 32, 16, 1, 128},
        {TEXFMT_PVRTC4_RGB, 1, 1, 1, 32},   {TEXFMT_PVRTC4_RGBA, 16, 8, 1, 64},
        {TEXFMT_ETC1, 1, 1, 1, 16},         {TEXFMT_ATC_RGBA_EXPLICIT, 8, 4, 1, 32},
        {TEXFMT_DXT1, 1, 1, 1, 8},          {TEXFMT_DXT5, 5, 5, 2, 128},
        {TEXFMT_DXT3, 8, 4, 0, 32},         {TEXFMT_RGB888, 3, 3, 4, 27},
        {TEXFMT_ARGB16161616, 2, 2, 1, 32}, {TEXFMT_A8, 16384, 16384, 1, 268435456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeLevelSize(c.f, c.w, c.h, c.d), c.bytes) << kCommonTextureFormats[c.f].name;
    }
}

TEST(CommonTexture, LevelCountsFollowTheFullChain) {
    PlainLoader loader;
    struct Case {
        uint32_t w, h, wanted, levels;
    };
    // The longer side sets the full chain: 256 x 64 has 9 levels, 256 down to 1. A wanted count of
    // 0 means all of them, and a larger one is cut, so 20 becomes 9. If a side is not a power of
    // two there is one level, whatever was wanted.
    const Case cases[] = {{1, 1, 0, 1},     {256, 64, 0, 9},  {256, 64, 20, 9}, {256, 64, 3, 3}, {300, 200, 0, 1},
                          {300, 200, 5, 1}, {256, 256, 5, 5}, {64, 16, 0, 7},   {1, 1024, 0, 11}};
    for (const Case& c : cases) {
        TexturePtr t(loader.CreateTexture(TEXFMT_ARGB8888, c.w, c.h, 1, c.wanted, false));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetLevelCount(), c.levels) << c.w << "x" << c.h << " wanted " << c.wanted;
        // Creation only reserves storage. Whoever fills levels must set the valid count, which
        // GenerateMipmaps goes by.
        EXPECT_EQ(t->GetValidLevelCount(), 0u);
    }
    TexturePtr t(loader.CreateTexture(TEXFMT_ARGB8888, 256, 64, 1, 0, false));
    EXPECT_EQ(t->GetLevelWidth(7), 2u);
    // 64 halved seven times would be 0; a side stops at 1 while the other goes on shrinking.
    EXPECT_EQ(t->GetLevelHeight(7), 1u);
    EXPECT_EQ(t->GetLevelWidth(8), 1u);
}

TEST(CommonTexture, StorageLayoutOfFacesAndLevels) {
    PlainLoader loader;
    // The last argument asks for a cube, hence the factor of six in the total size.
    TexturePtr t(loader.CreateTexture(TEXFMT_ARGB8888, 4, 2, 1, 0, true));
    ASSERT_TRUE(t);
    // Levels 4x2, 2x1, 1x1: 32 + 8 + 4 bytes per face.
    EXPECT_EQ(t->GetLevelCount(), 3u);
    EXPECT_EQ(t->GetTotalSize(), 44u * 6);
    const uint8_t* base = t->GetData();
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 0, 0), base);
    // Pixel (3, 1) in a row of 4: (1 x 4 + 3) x 4 bytes = 28.
    EXPECT_EQ(t->GetPixelPtr(3, 1, 0, 0, 0), base + 28);
    // Level 1 starts after the 32 bytes of level 0, and its second pixel is 4 bytes further on.
    EXPECT_EQ(t->GetPixelPtr(1, 0, 0, 1, 0), base + 36);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 2, 0), base + 40);
    // A face keeps its whole level chain together, so faces are 44 bytes apart.
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 0, 5), base + 44 * 5);
    // One past the end in x, level and face in turn: each is answered with null, not with an
    // address in neighbouring storage.
    EXPECT_EQ(t->GetPixelPtr(4, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 3, 0), nullptr);
    EXPECT_EQ(t->GetPixelPtr(0, 0, 0, 0, 6), nullptr);

    TexturePtr d(loader.CreateTexture(TEXFMT_DXT1, 8, 8, 1, 0, false));
    EXPECT_EQ(d->GetPixelPtr(0, 0, 0, 1, 0), d->GetData() + 32);
    // Level 0 has 2 x 2 blocks of 8 bytes, 32 in all. Levels 1 and 2 still take a whole block
    // each, so level 3 starts at 32 + 8 + 8 = 48.
    EXPECT_EQ(d->GetPixelPtr(0, 0, 0, 3, 0), d->GetData() + 48);

    CommonTexture empty;
    EXPECT_EQ(empty.GetPixelPtr(0, 0, 0, 0, 0), nullptr);
    empty.GenerateMipmaps(); // no storage: nothing happens
}

TEST(CommonTexture, CreationRefusesEmptyAndOversizedSides) {
    PlainLoader loader;
    // The temporary owner frees the texture should a creation succeed where it must not.
    EXPECT_FALSE(TexturePtr(loader.CreateTexture(TEXFMT_A8, 0, 4, 1, 1, false)));
    EXPECT_FALSE(TexturePtr(loader.CreateTexture(TEXFMT_A8, 4, 0, 1, 1, false)));
    EXPECT_FALSE(TexturePtr(loader.CreateTexture(TEXFMT_A8, kMaxTextureSide + 1, 4, 1, 1, false)));
    EXPECT_FALSE(TexturePtr(loader.CreateTexture(TEXFMT_A8, 4, 4, kMaxTextureDepth + 1, 1, false)));
    EXPECT_FALSE(TexturePtr(loader.CreateTexture(TEXFMT_MIXED, 4, 4, 1, 1, false)));
    // The limit itself is allowed; only a side above it is refused.
    EXPECT_TRUE(TexturePtr(loader.CreateTexture(TEXFMT_A8, kMaxTextureSide, 1, 1, 1, false)));
}

TEST(TextureLoaderManager, ChoosesDecoderByLeadingBytes) {
    // Pads the head with 0x41 and ends with the tail, so the result is exactly size bytes long.
    // The tail must not be longer than size, since the subtraction is unsigned.
    auto withTail = [](Bytes head, size_t size, Bytes tail = {}) {
        head.resize(size - tail.size(), 0x41);
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    Bytes pvr = withTail({0x34, 0, 0, 0}, 52);
    // This tag sits at offset 44, not at the front, so it is written over the padding. The first
    // byte, 0x34, is 52, the size of the buffer.
    std::memcpy(pvr.data() + 44, "PVR!", 4);
    struct Case {
        const char* name;
        Bytes data;
        TextureLoaderKind kind;
    };
    // BMP is the fallback: a PNG signature one byte short, a JPEG without its end marker and an
    // empty buffer all go there, and it is left to that decoder to refuse them.
    const Case cases[] = {
        {"BM", withTail({'B', 'M'}, 60), LOADER_BMP},
        {"TGA type 2", withTail({0, 0, 2}, 30), LOADER_TGA},
        {"TGA type 3", withTail({0, 0, 3}, 30), LOADER_TGA},
        {"PNG", withTail({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 30), LOADER_PNG},
        {"PNG signature cut", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, LOADER_BMP},
        {"DDS", withTail({'D', 'D', 'S', ' '}, 130), LOADER_DDS},
        {"JPEG", withTail({0xFF, 0xD8}, 40, {0xFF, 0xD9}), LOADER_JPG},
        {"JPEG without end marker", withTail({0xFF, 0xD8}, 40), LOADER_BMP},
        {"PVR v2", pvr, LOADER_PVR},
        {"KTX", withTail({0xAB, 'K', 'T', 'X'}, 70), LOADER_KTX},
        {"KTY", withTail({0xAB, 'K', 'T', 'Y'}, 70), LOADER_BMP},
        {"PVR v3", withTail({'P', 'V', 'R', 0x03}, 60), LOADER_PVR_V3},
        {"nothing known", withTail({'x', 'y', 'z'}, 60), LOADER_BMP},
        {"empty", Bytes{}, LOADER_BMP},
    };
    TextureLoaderManager manager;
    for (const Case& c : cases) {
        EXPECT_EQ(TextureLoaderManager::ChooseLoader(c.data.data(), c.data.size()), c.kind) << c.name;
        // Pointers can be compared because the manager returns the same decoder object each time a
        // kind is asked for.
        EXPECT_EQ(manager.GetLoader(c.data.data(), c.data.size()), manager.GetLoader(c.kind)) << c.name;
    }
    // 0xAB 'K' 'T' but not 'X' is refused by the BMP decoder it goes to.
    const Bytes kty = withTail({0xAB, 'K', 'T', 'Y'}, 70);
    EXPECT_EQ(manager.GetLoader(kty.data(), kty.size())->Load(kty.data(), kty.size(), 0, true), nullptr);
    EXPECT_TRUE(manager.GetLoader(LOADER_PNG)->GetDecompressUnsupported());
}

TEST(TexturePixelRecords, WriteRulesPerFormat) {
    // Fields are the format, then alpha, red, green and blue, each from 0 to 1.
    TexturePixel full{TEXFMT_ARGB8888, 1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t out[8] = {};
    full.Write(TEXFMT_RGB565, out);
    EXPECT_EQ(out[0] | (out[1] << 8), 0xFFFF);
    full.Write(TEXFMT_ARGB4444, out);
    EXPECT_EQ(out[0] | (out[1] << 8), 0xFFFF);
    full.Write(TEXFMT_ARGB16161616, out);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 0xFF);

    // Alpha of ARGB1555 is int(a x 2): half is already opaque.
    TexturePixel half{TEXFMT_ARGB8888, 0.5f, 0.0f, 0.0f, 0.0f};
    half.Write(TEXFMT_ARGB1555, out);
    EXPECT_EQ(out[0] | (out[1] << 8), 0x8000);
    TexturePixel under{TEXFMT_ARGB8888, 0.49f, 2.0f, -1.0f, 0.0f}; // colours clamp first
    under.Write(TEXFMT_ARGB1555, out);
    // Alpha int(0.49 x 2) is 0. Red is clamped from 2 to 1 and fills its five bits, 31 << 10 =
    // 0x7C00, and green is clamped from -1 to 0.
    EXPECT_EQ(out[0] | (out[1] << 8), 0x7C00);

    // Every 8-bit value survives a read and a write.
    for (int v = 0; v < 256; ++v) {
        // Going through floats and truncating on the way back could lose a step, so every byte
        // value is tried. For v = 1 the bytes are 1, 254, 0 and 0x5B.
        const uint8_t in[4] = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v ^ 0x5A)};
        TexturePixel::Read(TEXFMT_ARGB8888, in).Write(TEXFMT_ARGB8888, out);
        ASSERT_EQ(std::memcmp(in, out, 4), 0) << v;
    }
    // Records of different formats add up to the marker with all channels zero.
    const TexturePixel mixed = TexturePixel{TEXFMT_A8, 1, 1, 1, 1} + TexturePixel{TEXFMT_RGB565, 1, 1, 1, 1};
    EXPECT_EQ(mixed.format, TEXFMT_MIXED);
    EXPECT_EQ(mixed.a + mixed.r + mixed.g + mixed.b, 0.0f);
    // Dividing by zero leaves the record as it was, so no infinity can reach a later Write.
    const TexturePixel same = (TexturePixel{TEXFMT_A8, 0.5f, 0, 0, 0} / 0.0f);
    EXPECT_EQ(same.a, 0.5f);
}

TEST(TextureConversion, ConvertsEveryPixelOrRefuses) {
    PlainLoader loader;
    TexturePtr src(loader.CreateTexture(TEXFMT_ARGB4444, 2, 1, 1, 0, false));
    ASSERT_TRUE(src);
    // As alpha, red, green, blue these are 15, 0, 0, 15 and 8, 4, 2, 1. Each 4-bit value v widens
    // to v x 17, so the second pixel becomes 0x88442211.
    const uint16_t pixels[2] = {0xF00F, 0x8421};
    std::memcpy(src->GetData(), pixels, 4);
    src->SetValidLevelCount(1);

    // The same format returns the source itself, even with the release flag set, so the result
    // must not get a second owner.
    EXPECT_EQ(loader.ConvertFormat(src.get(), TEXFMT_ARGB4444, true), src.get());
    for (CommonTextureFormat target : {7u, 8u, 9u, 10u, 13u, 18u, 40u}) {
        // A refused conversion must leave the source alive despite the release flag, since src is
        // used again below.
        EXPECT_EQ(loader.ConvertFormat(src.get(), target, true), nullptr) << target;
    }
    TexturePtr argb(loader.ConvertFormat(src.get(), TEXFMT_ARGB8888, false));
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->GetValidLevelCount(), 1u);
    EXPECT_EQ(argb->GetLevelCount(), src->GetLevelCount());
    EXPECT_EQ(Pixel32(*argb, 0, 0), 0xFF0000FFu); // alpha 15, blue 15
    EXPECT_EQ(Pixel32(*argb, 1, 0), 0x88442211u);

    TexturePtr rgb565(loader.ConvertFormat(argb.get(), TEXFMT_RGB565, false));
    // Opaque blue: alpha is dropped and blue fills the low five bits.
    EXPECT_EQ(Pixel16(*rgb565, 0, 0), 0x001F);
    TexturePtr a8(loader.ConvertFormat(argb.get(), TEXFMT_A8, false));
    EXPECT_EQ(*a8->GetPixelPtr(1, 0, 0, 0, 0), 0x88);
    TexturePtr wide(loader.ConvertFormat(argb.get(), TEXFMT_ARGB16161616, false));
    const uint8_t* w = wide->GetPixelPtr(0, 0, 0, 0, 0);
    EXPECT_EQ(w[0] | (w[1] << 8), 0xFFFF); // alpha first
    EXPECT_EQ(w[6] | (w[7] << 8), 0xFFFF); // blue last
    EXPECT_EQ(w[2] | w[3] | w[4] | w[5], 0);

    // With the release flag the source goes (the sanitizer run sees a leak otherwise).
    CommonTexture* released = loader.CreateTexture(TEXFMT_RGB888, 3, 3, 1, 1, false);
    TexturePtr converted(loader.ConvertFormat(released, TEXFMT_ARGB8888, true));
    EXPECT_TRUE(converted);

    TexturePtr dxt(loader.CreateTexture(TEXFMT_DXT1, 4, 4, 1, 1, false));
    EXPECT_EQ(loader.ConvertFormat(dxt.get(), TEXFMT_ARGB8888, true), nullptr);

    // ETC1 has no pixel reader: its pixels convert as zero.
    TexturePtr etc(loader.CreateTexture(TEXFMT_ETC1, 4, 4, 1, 1, false));
    // Non-zero data, so the zero result cannot simply be the source bytes passing through.
    std::memset(etc->GetData(), 0xFF, 8);
    TexturePtr fromEtc(loader.ConvertFormat(etc.get(), TEXFMT_ARGB8888, false));
    ASSERT_TRUE(fromEtc);
    EXPECT_EQ(Pixel32(*fromEtc, 3, 3), 0u);
}

TEST(TextureResize, GrowsToPowerOfTwoByBilinearSampling) {
    PlainLoader loader;
    // Held raw because a resize that makes a new texture takes the source over and releases it.
    CommonTexture* src = loader.CreateTexture(TEXFMT_A8, 3, 1, 1, 1, false);
    const uint8_t row[3] = {0, 255, 0};
    std::memcpy(src->GetData(), row, 3);
    TexturePtr out(loader.ResizeToPowerOfTwo(src, 1));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetWidth(), 4u);
    ASSERT_EQ(out->GetHeight(), 1u);
    EXPECT_EQ(out->GetValidLevelCount(), 1u);
    // Column i samples x = (i + 1) x 3 / 4: 0.75, 1.5, 2.25, 3.
    const uint8_t expected[4] = {191, 127, 0, 0};
    EXPECT_EQ(std::memcmp(out->GetData(), expected, 4), 0);

    TexturePtr pot(loader.CreateTexture(TEXFMT_A8, 4, 2, 1, 1, false));
    // Nothing to resize, so the same object comes back and pot remains its only owner.
    EXPECT_EQ(loader.ResizeToPowerOfTwo(pot.get(), 0), pot.get());
}

TEST(TextureResize, PreparedLoadOfA300x200ImageGives512x256WithEveryLevel) {
    zvtest::BmpSpec spec;
    spec.width = 300;
    spec.height = 200;
    // A row is 300 x 3 = 900 bytes, already a multiple of four, so no BMP row padding is needed.
    const Bytes bmp = zvtest::MakeBmp(spec, Bytes(300 * 200 * 3, 0x80));
    TextureLoaderManager manager;
    ITextureLoader* loader = manager.GetLoader(bmp.data(), bmp.size());
    TexturePtr t(loader->Load(bmp.data(), bmp.size(), 0, true));
    ASSERT_TRUE(t);
    // Each side grows to the next power of two on its own, 300 to 512 and 200 to 256. The chain
    // then has 10 levels, 512 down to 1, and level 9 is the single pixel read below.
    EXPECT_EQ(t->GetWidth(), 512u);
    EXPECT_EQ(t->GetHeight(), 256u);
    EXPECT_EQ(t->GetLevelCount(), 10u);
    EXPECT_EQ(t->GetValidLevelCount(), 10u);
    // The float box filter truncates, so a flat grey may lose one step on the way down.
    const uint32_t last = Pixel32(*t, 0, 0, 9);
    EXPECT_EQ(last >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((last >> shift) & 0xFF), 0x80, 1);

    // Without preparation the image stays as decoded.
    TexturePtr raw(loader->Load(bmp.data(), bmp.size(), 0, false));
    EXPECT_EQ(raw->GetWidth(), 300u);
    EXPECT_EQ(raw->GetValidLevelCount(), 1u);
}

TEST(TextureMipmaps, BoxFilterBuildsMissingLevels) {
    PlainLoader loader;
    TexturePtr t(loader.CreateTexture(TEXFMT_ARGB8888, 4, 1, 1, 0, false));
    ASSERT_EQ(t->GetLevelCount(), 3u);
    const uint32_t row[4] = {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x00FF00FF};
    std::memcpy(t->GetData(), row, 16);
    // Has to come before GenerateMipmaps: levels beyond the valid count are the ones it builds,
    // and the last valid one is its source.
    t->SetValidLevelCount(1);
    t->GenerateMipmaps();
    EXPECT_EQ(t->GetValidLevelCount(), 3u);
    // A source one pixel high repeats its row: each average is over two distinct pixels.
    EXPECT_EQ(Pixel32(*t, 0, 0, 1), 0xFF00007Fu);
    EXPECT_EQ(Pixel32(*t, 1, 0, 1), 0x00FF007Fu);
    // Built from level 1, not level 0: alpha is (0xFF + 0) / 2 = 127, red likewise, and blue (0x7F
    // + 0x7F) / 2 = 0x7F.
    EXPECT_EQ(Pixel32(*t, 0, 0, 2), 0x7F7F007Fu);

    // A texture whose levels are all valid is left alone.
    SetPixel32(*t, 0, 0, 0x12345678, 2);
    t->GenerateMipmaps();
    EXPECT_EQ(Pixel32(*t, 0, 0, 2), 0x12345678u);
}

namespace {

// Lays out one 8-byte colour block: two 565 end colours, then 2 bits per texel with texel 0 in the
// lowest bits, all little-endian.
Bytes Block565(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b;
    zvtest::PutLe16(b, c0);
    zvtest::PutLe16(b, c1);
    zvtest::PutLe32(b, indices);
    return b;
}

// The output starts as 0xDEADBEEF, so a texel the decoder did not write can be told apart. Success
// is expected here even when the data holds fewer blocks than the level needs.
std::vector<uint32_t> DecodeBlocks(CommonTextureFormat f, const Bytes& blocks, uint32_t w, uint32_t h) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
    EXPECT_TRUE(DecodeDXT(f, blocks.data(), blocks.size(), w, h, reinterpret_cast<uint8_t*>(out.data()), w * 4));
    return out;
}

} // namespace

TEST(DxtDecoding, Dxt1FourAndThreeColourModes) {
    // Index i % 4 for texel i.
    const uint32_t ramp = 0xE4E4E4E4;
    {
        const auto px = DecodeBlocks(TEXFMT_DXT1, Block565(0xF800, 0x001F, ramp), 4, 4);
        // Colour 0 is the larger number, which selects four colours. Index 2 is two thirds red and
        // one third blue, 170 and 85 or 0xAA and 0x55, and index 3 is the reverse.
        const uint32_t expected[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], expected[i % 4]) << i;
    }
    {
        // colour 0 below colour 1: three colours, index 3 the average with alpha 0.
        const auto px = DecodeBlocks(TEXFMT_DXT1, Block565(0x001F, 0xF800, ramp), 4, 4);
        const uint32_t expected[4] = {0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x007F007F};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], expected[i % 4]) << i;
    }
    {
        // Equal colours decode in three-colour mode too. 0x8410: 16/31, 32/63, 16/31.
        const auto px = DecodeBlocks(TEXFMT_DXT1, Block565(0x8410, 0x8410, 0xFFFFFFFF), 4, 4);
        // 16 / 31 x 255 = 131.6 gives 0x83 and 32 / 63 x 255 = 129.5 gives 0x81. Alpha is 0
        // because all texels use index 3.
        EXPECT_EQ(px[0], 0x00838183u);
    }
}

TEST(DxtDecoding, Dxt3AndDxt5Alpha) {
    {
        Bytes block;
        // Texel i gets the 4-bit alpha i, two to a byte with the earlier texel in the low half, so
        // the first byte is 0x10. Decoding widens it to i x 17.
        for (int i = 0; i < 8; ++i) block.push_back(static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4)));
        // Colour 0 is below colour 1, which in DXT1 would mean three colours. DXT3 ignores the
        // order, so index 3 is one third blue and two thirds red.
        const Bytes colour = Block565(0x001F, 0xF800, 0xFFFFFFFF); // index 3: four-colour mode
        block.insert(block.end(), colour.begin(), colour.end());
        const auto px = DecodeBlocks(TEXFMT_DXT3, block, 4, 4);
        for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(px[i], ((i * 17) << 24) | 0x00AA0055u) << i;
    }
    {
        // a0 < a1: six interpolated values, then 0 and 255. Texel i takes index i % 8.
        Bytes block = {10, 200};
        uint64_t bits = 0;
        // Sixteen 3-bit indices fill 48 bits from the lowest up, and the next line stores them as
        // six bytes, low byte first.
        for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(i % 8) << (3 * i);
        for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        const Bytes colour = Block565(0xFFFF, 0xFFFF, 0);
        block.insert(block.end(), colour.begin(), colour.end());
        const auto px = DecodeBlocks(TEXFMT_DXT5, block, 4, 4);
        // Between the ends the step is (200 - 10) / 5 = 38, so indices 2 to 5 give 48, 86, 124 and
        // 162.
        const uint32_t six[8] = {10, 200, 48, 86, 124, 162, 0, 255};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i] >> 24, six[i % 8]) << i;

        // Swapping the ends so that a0 > a1 selects the mode with eight interpolated values; the
        // indices stay the same.
        block[0] = 200;
        block[1] = 10;
        const auto px8 = DecodeBlocks(TEXFMT_DXT5, block, 4, 4);
        // Each term of (k a0 + (7 - k) a1) / 7 is truncated on its own.
        const uint32_t eight[8] = {200, 10, 172, 144, 118, 90, 64, 36};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(px8[i] >> 24, eight[i % 8]) << i;
        EXPECT_EQ(px8[0] & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(DxtDecoding, TexelsOutsideTheLevelAreDropped) {
    // Two blocks across, one down, for a 5 x 3 level: the output holds exactly 15 pixels.
    Bytes blocks = Block565(0xF800, 0xF800, 0);
    const Bytes second = Block565(0x07E0, 0x07E0, 0);
    blocks.insert(blocks.end(), second.begin(), second.end());
    const auto px = DecodeBlocks(TEXFMT_DXT1, blocks, 5, 3);
    ASSERT_EQ(px.size(), 15u);
    // Pixel 3 is the last column of the red block and pixel 4 the only column the green block
    // contributes. Pixel 14 is the bottom right corner, (4, 2).
    EXPECT_EQ(px[3], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0xFF00FF00u);
    EXPECT_EQ(px[14], 0xFF00FF00u);
    // Fewer block bytes than the level needs: the missing blocks are left as they were.
    const auto partial = DecodeBlocks(TEXFMT_DXT1, Bytes(blocks.begin(), blocks.begin() + 8), 5, 3);
    // Eight bytes are one block, so column 4, which needs the second, keeps the fill value.
    EXPECT_EQ(partial[4], 0xDEADBEEFu);
    // The output pointer is null, so a format that is not DXT must be refused before anything is
    // written.
    EXPECT_FALSE(DecodeDXT(TEXFMT_ARGB8888, blocks.data(), blocks.size(), 4, 4, nullptr, 16));
}

TEST(DxtMipmaps, RebuiltLevelsDecodeToTheFilteredColours) {
    PlainLoader loader;
    for (CommonTextureFormat f : {TEXFMT_DXT1, TEXFMT_DXT3, TEXFMT_DXT5}) {
        SCOPED_TRACE(kCommonTextureFormats[f].name);
        TexturePtr t(loader.CreateTexture(f, 8, 8, 1, 0, false));
        ASSERT_EQ(t->GetLevelCount(), 4u);
        // Level 0: left half red, right half blue, encoded from 32-bit pixels.
        std::vector<uint32_t> level0(64);
        // The colour changes on a block boundary, so each 4 x 4 block of level 0 holds one colour
        // and encoding adds no blending.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) level0[y * 8 + x] = x < 4 ? 0xFFFF0000u : 0x880000FFu;
        // DXT1 has no partial alpha, so the test makes all pixels opaque rather than depend on how
        // 0x88 would be rounded.
        if (f == TEXFMT_DXT1) {
            for (uint32_t& p : level0) p |= 0xFF000000u;
        }
        ASSERT_TRUE(EncodeDXT(f, reinterpret_cast<uint8_t*>(level0.data()), 32, 8, 8, t->GetData()));
        t->SetValidLevelCount(1);
        t->GenerateMipmaps();
        EXPECT_EQ(t->GetValidLevelCount(), 4u);
        // 0x88 is 8 x 17, which DXT3 holds exactly in its 4 bits, and DXT5 can store it as an
        // 8-bit end value. Exact comparison is therefore possible on level 1.
        const uint32_t blueAlpha = f == TEXFMT_DXT1 ? 0xFF : (f == TEXFMT_DXT3 ? 0x88 : 0x88);
        // Level 1 (4 x 4) keeps the halves; level 3 (1 x 1) is their average.
        std::vector<uint32_t> l1(16), l3(1);
        DecodeDXT(f, t->GetPixelPtr(0, 0, 0, 1, 0), t->GetLevelBytes(1), 4, 4, reinterpret_cast<uint8_t*>(l1.data()),
                  16);
        DecodeDXT(f, t->GetPixelPtr(0, 0, 0, 3, 0), t->GetLevelBytes(3), 1, 1, reinterpret_cast<uint8_t*>(l3.data()),
                  4);
        EXPECT_EQ(l1[0], 0xFFFF0000u);
        EXPECT_EQ(l1[3], (blueAlpha << 24) | 0x0000FFu);
        const uint32_t avg = l3[0];
        // An average of 127 falls between two 5-bit steps, 15 / 31 giving 123 and 16 / 31 giving
        // 131, so a difference of 4 is unavoidable.
        EXPECT_NEAR(static_cast<int>((avg >> 16) & 0xFF), 127, 4);
        EXPECT_NEAR(static_cast<int>(avg & 0xFF), 127, 4);
        // The mean alpha is 195, and the nearest DXT3 steps are 11 x 17 = 187 and 12 x 17 = 204,
        // up to 9 away.
        EXPECT_NEAR(static_cast<int>(avg >> 24), f == TEXFMT_DXT1 ? 255 : (0xFF + 0x88) / 2, 9);
    }
}

TEST(DxtMipmaps, PreparedLoadLeavesDxtLevelsAsDecoded) {
    zvtest::DdsSpec spec;
    spec.width = spec.height = 8;
    spec.fourCC = zvtest::FourCC("DXT1");
    // An 8 x 8 DXT1 image is 2 x 2 blocks of 8 bytes, 32 in all, with no further levels supplied.
    const Bytes dds = zvtest::MakeDds(spec, Bytes(32, 0));
    DDSTextureLoader loader;
    // With the flag off the image stays compressed, which is the case to check. The last argument
    // of Load still asks for preparation, yet no further levels are built.
    loader.SetDecompressUnsupported(false);
    TexturePtr t(loader.Load(dds.data(), dds.size(), 0, true));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetFormat(), TEXFMT_DXT1);
    EXPECT_EQ(t->GetValidLevelCount(), 1u);
}
