// The engine's PNG decoder against libpng's decode of the same files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TextureFixtures.h"
#include "game/engine/textureloader/TextureLoaders.h"

using namespace Quelm::TextureLoader;
using zvtest::Bytes;
using zvtest::PngSpec;

namespace {

// Owns the decoder's result. The explicit bool lets ASSERT_TRUE and EXPECT_FALSE take a Decoded
// directly; a null texture stands for a refused file.
struct Decoded {
    std::unique_ptr<CommonTexture> texture;
    explicit operator bool() const { return texture != nullptr; }
};

// Decode hands back a raw pointer, which the unique_ptr takes over at once, so a failing assertion
// later can't leak it. The loader dies on return, so the texture is used without its loader from
// then on. levels is passed straight through: 1 asks for a single level, 0 for the full chain.
Decoded DecodeEngine(const Bytes& png, uint32_t levels = 1) {
    PNGTextureLoader loader;
    return Decoded{std::unique_ptr<CommonTexture>(loader.Decode(png.data(), png.size(), levels))};
}

// Decodes with both and compares every pixel of level 0.
void ExpectMatchesLibpng(const Bytes& png, const std::string& what) {
    // Puts the description in front of failures below. The ASSERTs here leave this helper alone,
    // not the calling test, so a loop over many cases goes on after one bad image and the trace
    // tells which one it was.
    SCOPED_TRACE(what);
    Bytes expected;
    uint32_t w = 0, h = 0;
    bool grey = false;
    ASSERT_TRUE(zvtest::DecodePngWithLibpng(png, expected, w, h, grey));
    Decoded ours = DecodeEngine(png);
    ASSERT_TRUE(ours);
    const CommonTexture& t = *ours.texture;
    ASSERT_EQ(t.GetWidth(), w);
    ASSERT_EQ(t.GetHeight(), h);
    // grey is true for plain greyscale alone, which stays one byte per pixel. Grey with alpha
    // comes out as four bytes like the colour types, so it counts as ARGB8888 here and in the size
    // check below.
    EXPECT_EQ(t.GetFormat(), grey ? TEXFMT_A8 : TEXFMT_ARGB8888);
    EXPECT_EQ(t.GetValidLevelCount(), 1u);
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * h * (grey ? 1 : 4));
    const uint8_t* got = t.GetData();
    size_t mismatches = 0, first = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Counts all differences but notes just the first. The && runs the increment for differing
        // bytes alone, and the post-increment yields 0 once, on the first of them. One EXPECT at
        // the end then replaces thousands of failure lines.
        if (got[i] != expected[i] && mismatches++ == 0) first = i;
    }
    EXPECT_EQ(mismatches, 0u) << "first difference at byte " << first << ": " << int(got[first]) << " vs "
                              << int(expected[first]);
}

// A function that returns a value can't use ASSERT, so a libpng write error is recorded as a
// failure and the empty file still goes back to the caller.
Bytes LibpngFile(const PngSpec& spec) {
    Bytes png = zvtest::WritePngWithLibpng(spec, zvtest::MakePngRows(spec));
    EXPECT_FALSE(png.empty());
    return png;
}

std::string Describe(const PngSpec& s) {
    return "type " + std::to_string(s.colourType) + " depth " + std::to_string(s.bitDepth) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + (s.interlaced ? " interlaced" : "") + " level " +
           std::to_string(s.compressionLevel) + " filter " + std::to_string(s.filter) + " idat " +
           std::to_string(s.idatChunkSize);
}

} // namespace

TEST(PngDecoder, EveryColourTypeAndDepthMatchesLibpng) {
    struct Case {
        int colourType, depth;
    };
    // The fifteen pairs of colour type and bit depth that PNG allows. Palette images stop at 8
    // bits, and RGB and the alpha types start there.
    const Case cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                          {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            PngSpec s;
            // Odd sides leave part-filled bytes at row ends: 37 pixels of 1 bit take 5 bytes with
            // 3 bits spare, and 37 of 2 bits take 10 bytes with 6 spare. They also make the Adam7
            // passes uneven.
            s.width = 37;
            s.height = 23;
            s.colourType = c.colourType;
            s.bitDepth = c.depth;
            s.interlaced = interlaced;
            if (c.colourType == 3) {
                // Fills the palette to the most the depth can index, 2 entries at 1 bit and 256 at
                // 8 bits, so all index values are legal.
                s.paletteEntries = 1 << c.depth;
                s.transparentEntries = s.paletteEntries / 2; // the rest stay opaque
            }
            ExpectMatchesLibpng(LibpngFile(s), Describe(s));
        }
    }
}

TEST(PngDecoder, EveryCompressionLevelMatchesLibpng) {
    // Level 0 writes stored blocks far longer than 499 bytes, crossing the window's pauses.
    for (int level = 0; level <= 9; ++level) {
        PngSpec s;
        s.width = 211;
        s.height = 97;
        s.compressionLevel = level;
        // Larger than the whole stream even for 16-bit RGBA (97 rows of 1689 bytes, about 164 KB),
        // so IDAT splitting plays no part and the compression level is what varies.
        s.idatChunkSize = 1 << 20;
        ExpectMatchesLibpng(LibpngFile(s), Describe(s));
    }
}

TEST(PngDecoder, EveryFilterTypeMatchesLibpng) {
    // The filters predict from the byte one whole pixel to the left. These types put that byte 1,
    // 3, 2 and 4 back at 8 bits and 2, 6, 4 and 8 back at 16 bits, which covers each distance from
    // 1 to 8 that whole-byte pixels can have.
    for (int colourType : {0, 2, 4, 6}) {
        for (int depth : {8, 16}) {
            for (int filter = 0; filter <= 4; ++filter) {
                PngSpec s;
                s.width = 45;
                s.height = 19;
                s.colourType = colourType;
                s.bitDepth = depth;
                s.filter = filter;
                ExpectMatchesLibpng(LibpngFile(s), Describe(s));
            }
        }
    }
}

TEST(PngDecoder, OddSizesAndSplitIdatMatchLibpng) {
    struct Case {
        uint32_t w, h;
        bool interlaced;
        size_t idat;
    };
    // Narrow interlaced images leave Adam7 passes empty, and an empty pass has no filter bytes in
    // the stream either. One column skips passes 2, 4 and 6; one row skips 3, 5 and 7; 9x3 skips
    // pass 3, which starts at row 4. Chunks of 37 and 6 bytes cut the deflate stream at points
    // unrelated to rows, blocks or codes, so the input has to carry on across IDATs.
    const Case cases[] = {
        {1, 1, true, 8192}, {1, 1, false, 8192}, {1, 17, true, 8192}, {17, 1, true, 8192},     {8, 8, true, 8192},
        {9, 3, true, 8192}, {64, 64, false, 37}, {64, 64, true, 6},   {300, 200, false, 8192},
    };
    for (const Case& c : cases) {
        PngSpec s;
        s.width = c.w;
        s.height = c.h;
        s.interlaced = c.interlaced;
        s.idatChunkSize = c.idat;
        ExpectMatchesLibpng(LibpngFile(s), Describe(s));
    }
}

TEST(PngDecoder, RgbaBytesAreBlueGreenRedAlpha) {
    // Four different values make any swap of channels show. Here the expected bytes are written
    // out by hand, so the check doesn't lean on the reordering in the libpng helper.
    const Bytes raw = {0, 0x10, 0x20, 0x30, 0x40}; // filter none, one RGBA pixel
    const Bytes png = zvtest::AssemblePng(
        {{"IHDR", zvtest::IhdrData(1, 1, 8, 6, 0)}, {"IDAT", zvtest::StoredZlib(raw, {})}, {"IEND", {}}});
    Decoded d = DecodeEngine(png);
    ASSERT_TRUE(d);
    const uint8_t* p = d.texture->GetData();
    EXPECT_EQ(p[0], 0x30);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x10);
    EXPECT_EQ(p[3], 0x40);
}

namespace {

// A w x h RGBA image of raw rows with filter 0 and a varied pattern.
Bytes RawRgbaRows(uint32_t w, uint32_t h) {
    Bytes raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < w * 4; ++x) raw.push_back(static_cast<uint8_t>(x * 7 + y * 13 + (x * y >> 3)));
    }
    return raw;
}

// Wraps a finished zlib stream as an 8-bit RGBA PNG and compares the result with raw. The rows in
// raw must use filter 0, since nothing here undoes a filter. A refused file and a wrong pixel both
// give false.
bool DecodesToRaw(const Bytes& zlib, const Bytes& raw, uint32_t w, uint32_t h) {
    const Bytes png = zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(w, h, 8, 6, 0)}, {"IDAT", zlib}, {"IEND", {}}});
    Decoded d = DecodeEngine(png);
    if (!d) return false;
    const uint8_t* p = d.texture->GetData();
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Source rows have a filter byte in front and decoded rows don't. With w = 3, pixel
            // (1, 2) starts at 2 * 13 + 1 + 4 = 31 in raw but at (2 * 3 + 1) * 4 = 28 in the
            // texture.
            const uint8_t* s = &raw[y * (w * 4 + 1) + 1 + x * 4];
            const uint8_t* t = p + (y * w + x) * 4;
            // Red and blue change places between the file's RGBA and the texture's BGRA.
            if (t[0] != s[2] || t[1] != s[1] || t[2] != s[0] || t[3] != s[3]) return false;
        }
    }
    return true;
}

} // namespace

TEST(PngDecoder, StoredBlocksOfAnyLegalLengthDecode) {
    const uint32_t w = 250, h = 180; // 180 KB of rows: several window pauses
    const Bytes raw = RawRgbaRows(w, h);
    // Each list is repeated until the 180180 raw bytes are used up, the last block being cut to
    // fit. {65535} is the longest a 16-bit LEN can state and gives 65535, 65535 and 49110. {1}
    // makes a new block header for each byte, and {0, 1000} puts an empty block before each full
    // one.
    const std::vector<std::vector<size_t>> splits = {
        {499}, {500}, {1}, {65535}, {7, 40000, 3}, {0, 1000}, {32768}, {40268}, {40961},
    };
    for (const auto& sizes : splits) {
        SCOPED_TRACE("first block " + std::to_string(sizes[0]));
        EXPECT_TRUE(DecodesToRaw(zvtest::StoredZlib(raw, sizes), raw, w, h));
    }
}

TEST(PngDecoder, CorruptDeflateStreamsFail) {
    const uint32_t w = 4, h = 2;
    const Bytes raw = RawRgbaRows(w, h);
    struct Case {
        const char* name;
        Bytes zlib;
    };
    std::vector<Case> cases;
    {
        Bytes z = zvtest::StoredZlib(raw, {});
        // Bytes 0 and 1 are the zlib header, 2 the block header, 3 and 4 LEN, 5 and 6 NLEN. The 34
        // raw bytes make LEN 0x0022 and NLEN 0xFFDD, which this flip turns into 0xFFDC.
        z[5] ^= 0x01; // NLEN no longer the complement of LEN
        cases.push_back({"stored NLEN mismatch", z});
    }
    {
        // Fixed block whose first symbol is a match: nothing precedes it.
        zvtest::DeflateBits b;
        // One bit marks the final block, then two bits give type 1, the fixed Huffman codes.
        b.Bits(1, 1);
        b.Bits(1, 2);
        b.FixedSymbol(257); // length 3
        b.FixedDistance(0); // distance 1
        b.FixedSymbol(256);
        Bytes z = {0x78, 0x01};
        const Bytes body = b.Finish();
        z.insert(z.end(), body.begin(), body.end());
        cases.push_back({"distance before the output", z});
    }
    {
        zvtest::DeflateBits b;
        b.Bits(1, 1);
        b.Bits(1, 2);
        // A literal goes first, so the match has a byte before it and the distance code is what's
        // wrong.
        b.FixedSymbol(0);
        b.FixedSymbol(257);
        b.FixedDistance(30); // no such distance code
        Bytes z = {0x78, 0x01};
        const Bytes body = b.Finish();
        z.insert(z.end(), body.begin(), body.end());
        cases.push_back({"distance code 30", z});
    }
    {
        zvtest::DeflateBits b;
        b.Bits(1, 1);
        b.Bits(3, 2); // reserved block type
        Bytes z = {0x78, 0x01};
        const Bytes body = b.Finish();
        z.insert(z.end(), body.begin(), body.end());
        cases.push_back({"reserved block type", z});
    }
    {
        Bytes z = zvtest::ZlibCompress(raw, 9);
        // The headers and the first codes are still good, so decoding starts and then runs out of
        // input.
        z.resize(z.size() / 2);
        cases.push_back({"stream cut in the middle", z});
    }
    // The low four bits of the first zlib byte name the method: 7 here, where deflate is 8.
    cases.push_back({"method not deflate", {0x77, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF}});
    {
        // A complete stream that holds fewer bytes than the rows need.
        Bytes shortRaw(raw.begin(), raw.begin() + static_cast<long>(raw.size() / 2));
        cases.push_back({"stream shorter than the image", zvtest::StoredZlib(shortRaw, {})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AssemblePng computes correct chunk CRCs and the header is valid, which leaves the zlib
        // data as the reason to refuse.
        const Bytes png =
            zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(w, h, 8, 6, 0)}, {"IDAT", c.zlib}, {"IEND", {}}});
        EXPECT_FALSE(DecodeEngine(png));
    }
}

TEST(PngDecoder, GzipWrappedStreamDecodes) {
    const uint32_t w = 3, h = 3;
    const Bytes raw = RawRgbaRows(w, h);
    Bytes zlib = zvtest::StoredZlib(raw, {});
    // A gzip member with a file name, then the same deflate blocks.
    Bytes gz = {31, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3};
    zvtest::PutText(gz, "name");
    gz.push_back(0);
    // Skips the two zlib header bytes, as the gzip header above takes their place. The four
    // Adler-32 bytes still follow the blocks, so passing doesn't depend on a gzip trailer with its
    // CRC and size.
    gz.insert(gz.end(), zlib.begin() + 2, zlib.end());
    EXPECT_TRUE(DecodesToRaw(gz, raw, w, h));
}

TEST(PngDecoder, MalformedFilesAreRefused) {
    const Bytes raw = RawRgbaRows(2, 2);
    const Bytes idat = zvtest::StoredZlib(raw, {});
    const Bytes ihdr = zvtest::IhdrData(2, 2, 8, 6, 0);
    // 771 bytes are 257 whole RGB entries, one more than an 8-bit index can reach, so the length
    // fails for its size and not for being no multiple of 3.
    Bytes bigPalette(771, 0);
    struct Case {
        const char* name;
        Bytes file;
    };
    // Most entries change one thing in the valid 2x2 file that is decoded at the end of the test.
    // The two large images test sizes: 16384 squared at four bytes is 1 GiB claimed by a tiny
    // IDAT, and the product for 0x7FFFFFFF squared no longer fits in 32 bits.
    std::vector<Case> cases = {
        {"no signature", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"signature only", zvtest::AssemblePng({})},
        {"short IHDR", zvtest::AssemblePng({{"IHDR", Bytes(12, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"no IDAT", zvtest::AssemblePng({{"IHDR", ihdr}, {"IEND", {}}})},
        {"palette without PLTE",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(2, 2, 8, 3, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"colour type 1",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(2, 2, 8, 1, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"colour type 5",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(2, 2, 8, 5, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"colour type 7",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(2, 2, 8, 7, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"RGB of 4 bits",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(2, 2, 4, 2, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"zero width", zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(0, 2, 8, 6, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"largest sides with a few bytes of data",
         zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(16384, 16384, 8, 6, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"huge sides",
         zvtest::AssemblePng(
             {{"IHDR", zvtest::IhdrData(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, 0)}, {"IDAT", idat}, {"IEND", {}}})},
        {"PLTE over 768 bytes",
         zvtest::AssemblePng(
             {{"IHDR", zvtest::IhdrData(2, 2, 8, 3, 0)}, {"PLTE", bigPalette}, {"IDAT", idat}, {"IEND", {}}})},
    };
    {
        Bytes endsAfterIdat = zvtest::AssemblePng({{"IHDR", ihdr}, {"IDAT", idat}});
        cases.push_back({"ends right after the last IDAT", endsAfterIdat});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeEngine(c.file));
    }
    // The same file with its IEND decodes, so the refusals above are the chunks' doing.
    EXPECT_TRUE(DecodeEngine(zvtest::AssemblePng({{"IHDR", ihdr}, {"IDAT", idat}, {"IEND", {}}})));
}

TEST(PngDecoder, FourBitPaletteWithShortTransparencyKeepsRestOpaque) {
    // Indices 0..3 of a 4-bit palette; tRNS covers only entries 0 and 1.
    Bytes plte;
    // Red, green and blue differ for entries 1 to 3, so a wrong index or channel order shows:
    // entry 3 is 180, 60, 3.
    for (int i = 0; i < 4; ++i) {
        plte.push_back(uint8_t(i * 60));
        plte.push_back(uint8_t(i * 20));
        plte.push_back(uint8_t(i));
    }
    // The high four bits are the left pixel, so 0x01 holds indices 0 and 1. Reading the low half
    // first would give 1 0 3 2.
    const Bytes raw = {0, 0x01, 0x23}; // one row: indices 0 1 2 3
    const Bytes png = zvtest::AssemblePng({{"IHDR", zvtest::IhdrData(4, 1, 4, 3, 0)},
                                           {"PLTE", plte},
                                           {"tRNS", Bytes{10, 20}},
                                           {"IDAT", zvtest::StoredZlib(raw, {})},
                                           {"IEND", {}}});
    Decoded d = DecodeEngine(png);
    ASSERT_TRUE(d);
    const uint8_t* p = d.texture->GetData();
    const uint8_t alpha[4] = {10, 20, 255, 255};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i * 4 + 0], uint8_t(i)) << i;
        EXPECT_EQ(p[i * 4 + 1], uint8_t(i * 20)) << i;
        EXPECT_EQ(p[i * 4 + 2], uint8_t(i * 60)) << i;
        EXPECT_EQ(p[i * 4 + 3], alpha[i]) << i;
    }
}

TEST(PngDecoder, WantedLevelsSizeTheTextureButOnlyLevelZeroIsValid) {
    PngSpec s;
    s.width = 64;
    s.height = 16;
    Decoded d = DecodeEngine(LibpngFile(s), 0);
    ASSERT_TRUE(d);
    // Level count 0 asks for the full chain: 64, 32, 16, 8, 4, 2 and 1 on the longer side make 7.
    // The file supplies pixels for the first alone.
    EXPECT_EQ(d.texture->GetLevelCount(), 7u);
    EXPECT_EQ(d.texture->GetValidLevelCount(), 1u);
}

TEST(PngDecoder, MostCompressibleImageStillDecodes) {
    // All zeros at level 9 comes close to deflate's largest expansion.
    PngSpec s;
    s.width = 1024;
    s.height = 1024;
    s.colourType = 6;
    s.compressionLevel = 9;
    s.filter = 0;
    s.idatChunkSize = 1 << 20;
    const Bytes png = zvtest::WritePngWithLibpng(s, Bytes(1024 * 1024 * 4, 0));
    // Checks that the input is as extreme as intended: 4195328 bytes of rows in under 5000 is more
    // than 839 to 1, where deflate can reach about 1032 to 1. A decoder that weighs image size
    // against data size must still accept it.
    EXPECT_LT(png.size(), 5000u);
    ExpectMatchesLibpng(png, "all zeros");
}
