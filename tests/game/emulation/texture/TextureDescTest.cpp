/*
 * Checks the 16-byte texture descriptor: decoding it from raw bytes, encoding it back, reading the
 * n-th record of a packed list, and the helpers that split and build the format word. Fields are
 * stored low byte first. A read that would run past the given size must fail without touching the
 * caller's record.
 */
#include "game/emulation/texture/TextureDesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextureDesc, ReadsTheSixteenBytesByOffset) {
    // Two 16-bit sizes come first, then 32-bit words: 00 01 gives 0x0100 = 256, 80 00 gives 128,
    // and 01 03 00 00 gives 0x0301.
    const uint8_t bytes[16] = {0x00, 0x01, 0x80, 0x00, 0x01, 0x03, 0x00, 0x00,
                               0x00, 0x00, 0xB4, 0x0C, 0xEF, 0xBE, 0xAD, 0xDE};
    TlTextureDesc d;
    ASSERT_TRUE(tlReadTextureDesc(bytes, sizeof(bytes), &d));
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.height, 128);
    EXPECT_EQ(d.format, 0x0301u);
    EXPECT_EQ(TlTextureStorageKind(d.format), TL_TEX_VQ);
    EXPECT_EQ(TlTexturePixelFormat(d.format), TL_PIX_RGB565);
    EXPECT_EQ(d.data, 0x0CB40000u);
    EXPECT_EQ(d.reserved, 0xDEADBEEFu);

    uint8_t written[16];
    tlWriteTextureDesc(d, written);
    EXPECT_EQ(std::memcmp(written, bytes, 16), 0);
}

TEST(TextureDesc, TruncatedDescriptorsFailAndLeaveTheRecordAlone) {
    uint8_t bytes[48] = {};
    bytes[0] = 8;
    bytes[16] = 16;
    std::memset(bytes + 40, 0xFF, 4); // entry 2: end marker
    TlTextureDesc d;
    d.width = 77;
    for (size_t size : {size_t{0}, size_t{1}, size_t{15}}) {
        EXPECT_FALSE(tlReadTextureDesc(bytes, size, &d)) << size;
        EXPECT_EQ(d.width, 77);
    }
    EXPECT_FALSE(tlReadTextureDesc(nullptr, 16, &d));

    ASSERT_TRUE(tlReadTextureListEntry(bytes, sizeof(bytes), 1, &d));
    EXPECT_EQ(d.width, 16);
    ASSERT_TRUE(tlReadTextureListEntry(bytes, sizeof(bytes), 2, &d));
    EXPECT_EQ(d.data, kTlTextureListEnd);
    d.width = 77;
    EXPECT_FALSE(tlReadTextureListEntry(bytes, sizeof(bytes), 3, &d));
    // Entry 2 covers bytes 32 to 47, so it needs all 48.
    EXPECT_FALSE(tlReadTextureListEntry(bytes, 47, 2, &d)); // last entry cut short
    // SIZE_MAX * 16 + 16 wraps to 0, so a bound computed that way would let this index through.
    EXPECT_FALSE(tlReadTextureListEntry(bytes, sizeof(bytes), SIZE_MAX, &d));
    EXPECT_EQ(d.width, 77);
}

TEST(TextureDesc, FormatWordHelpers) {
    EXPECT_EQ(TlTextureFormatWord(TL_TEX_PALETTE8, TL_PIX_ARGB4444), 0x0702u);
    for (uint32_t kind : {2u, 4u, 6u, 8u, 10u}) EXPECT_TRUE(TlTextureKindHasMipmaps(kind)) << kind;
    for (uint32_t kind : {0u, 1u, 3u, 5u, 7u, 9u, 11u, 13u}) EXPECT_FALSE(TlTextureKindHasMipmaps(kind)) << kind;
}

} // namespace
