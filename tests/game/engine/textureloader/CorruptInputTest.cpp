// Truncated, corrupted and forged files of every format: each decode either fails cleanly
// or gives a well-formed texture; the sanitizer run catches any read outside the data.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TextureFixtures.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "game/engine/textureloader/TextureLoaders.h"

using namespace Quelm::TextureLoader;
using zvtest::Bytes;

namespace {

// Builds small valid PNG, BMP, TGA, DDS, PVR and KTX images in memory, damages them and feeds them
// to the texture loaders. The first test proves that the intact images decode, so a later refusal
// can be put down to the damage. Truncation, random damage and forged fields go through one helper
// that accepts either a null result or a texture with consistent fields. The last test is
// stricter: it states for each file whether it must decode or be refused. Fixture names label
// failures, and two tests also select cases by name.
struct Fixture {
    std::string name;
    Bytes data;
};

// Payload lengths are worked out by hand from each spec, so changing a side, depth or level count
// means recomputing the byte count beside it. A name starting with "png" also opts the fixture
// into the stricter truncation check.
std::vector<Fixture> AllFormats() {
    std::vector<Fixture> out;
    {
        zvtest::PngSpec s;
        s.width = 19;
        s.height = 11;
        s.interlaced = true;
        s.idatChunkSize = 64;
        out.push_back({"png rgba interlaced split", zvtest::WritePngWithLibpng(s, zvtest::MakePngRows(s))});
        // The same spec is reused, so the 19 x 11 size and the 64-byte IDAT split carry over into
        // the next two images.
        s.colourType = 3;
        s.bitDepth = 4;
        s.paletteEntries = 16;
        s.transparentEntries = 5;
        s.interlaced = false;
        out.push_back({"png palette", zvtest::WritePngWithLibpng(s, zvtest::MakePngRows(s))});
        s.colourType = 4;
        s.bitDepth = 16;
        s.compressionLevel = 0;
        out.push_back({"png grey alpha 16 stored", zvtest::WritePngWithLibpng(s, zvtest::MakePngRows(s))});
    }
    {
        zvtest::BmpSpec s;
        s.width = 5;
        s.height = 3;
        // Rows are passed without padding: 5 pixels of 3 bytes make 15 per row, 45 for three rows.
        out.push_back({"bmp 24", zvtest::MakeBmp(s, zvtest::Counting(45))});
        s.bits = 8;
        s.coloursUsed = 4;
        s.infoSize = 124;
        // Four colours of 4 bytes give the 16 palette bytes, and 5 x 3 one-byte indices give the
        // 15.
        out.push_back({"bmp 8 v5", zvtest::MakeBmp(s, zvtest::Counting(15), zvtest::Counting(16))});
    }
    {
        // A map of 4 entries at 24 bits takes 12 bytes, and 3 x 2 one-byte indices take 6.
        zvtest::TgaSpec s{1, 1, 4, 24, 3, 2, 8, 0x30, 3};
        out.push_back({"tga mapped", zvtest::MakeTga(s, zvtest::Counting(12), zvtest::Counting(6))});
        zvtest::TgaSpec t{2, 0, 0, 0, 3, 2, 16, 0x00, 0};
        out.push_back({"tga 16", zvtest::MakeTga(t, {}, zvtest::Counting(12))});
    }
    {
        zvtest::DdsSpec s;
        s.width = s.height = 8;
        s.fourCC = zvtest::FourCC("DXT5");
        s.mipCount = 4;
        s.caps2 = 0x200;
        // One DXT5 face is 4 blocks of 16 bytes for 8 x 8, then one whole block each for 4 x 4, 2
        // x 2 and 1 x 1: 112 bytes, times six faces.
        out.push_back({"dds dxt5 cube", zvtest::MakeDds(s, zvtest::Counting(6 * (64 + 16 + 16 + 16)))});
        zvtest::DdsSpec r;
        r.pfFlags = 0x40;
        r.bits = 24;
        r.width = 5;
        r.height = 3;
        out.push_back({"dds rgb", zvtest::MakeDds(r, zvtest::Counting(45))});
    }
    {
        zvtest::PvrSpec s;
        s.width = s.height = 16;
        s.flags = 0x8119;
        s.mipCount = 4;
        s.bits = 4;
        // The PVR v2 count leaves out the base level, so 4 means five levels. At 4 bits per pixel
        // 16 x 16 takes 128 bytes, and the levels from 8 x 8 down take the 32-byte minimum.
        out.push_back({"pvr2 pvrtc", zvtest::MakePvr(s, zvtest::Counting(128 + 32 + 32 + 32 + 32))});
        zvtest::Pvr3Spec t;
        t.mipCount = 2;
        t.metadataSize = 8;
        out.push_back({"pvr3", zvtest::MakePvr3(t, zvtest::Counting(64))});
    }
    {
        zvtest::KtxSpec s;
        s.width = s.height = 8;
        s.mipCount = 4;
        s.keyValueBytes = 8;
        out.push_back({"ktx etc1", zvtest::MakeKtx(s, {zvtest::Counting(32), zvtest::Counting(8), zvtest::Counting(8),
                                                       zvtest::Counting(8)})});
    }
    return out;
}

// Decodes through the manager, prepared and not, and checks what comes back is consistent.
void DecodeAnyway(TextureLoaderManager& manager, const Bytes& data) {
    // The ASSERT macros return from this helper only, so after a failure the calling test goes on
    // with its next input.
    for (bool prepare : {false, true}) {
        ITextureLoader* loader = manager.GetLoader(data.data(), data.size());
        CommonTexture* t = loader->Load(data.data(), data.size(), 0, prepare);
        if (t != nullptr) {
            ASSERT_NE(t->GetData(), nullptr);
            ASSERT_GT(t->GetWidth(), 0u);
            ASSERT_LE(t->GetValidLevelCount(), t->GetLevelCount());
        }
        // This is reached for a refused file too, with a null pointer.
        loader->Release(t);
    }
}

} // namespace

TEST(CorruptInput, EveryFixtureDecodesWhole) {
    TextureLoaderManager manager;
    for (const Fixture& f : AllFormats()) {
        // Both settings must succeed: block-compressed data is either kept as it is or unpacked to
        // plain pixels.
        for (bool decompress : {false, true}) {
            ITextureLoader* loader = manager.GetLoader(f.data.data(), f.data.size());
            loader->SetDecompressUnsupported(decompress);
            std::unique_ptr<CommonTexture> t(loader->Load(f.data.data(), f.data.size(), 0, false));
            EXPECT_TRUE(t) << f.name;
        }
    }
}

TEST(CorruptInput, TruncationAtEveryLengthFailsCleanly) {
    TextureLoaderManager manager;
    for (const Fixture& f : AllFormats()) {
        SCOPED_TRACE(f.name);
        // Large files are cut at every seventh length to keep the run short. Seven is odd, so the
        // cuts still fall on all alignments within a 4- or 8-byte field.
        const size_t step = f.data.size() > 2048 ? 7 : 1;
        // Starts with an empty buffer, whose data pointer may be null, and stops one byte short of
        // the whole file.
        for (size_t n = 0; n < f.data.size(); n += step) {
            // A copy of exactly n bytes, so the sanitizer sees any read past them.
            const Bytes cut(f.data.begin(), f.data.begin() + static_cast<long>(n));
            DecodeAnyway(manager, cut);
        }
        // A PNG cut anywhere before its last chunk is refused outright.
        if (f.name.rfind("png", 0) == 0) {
            // The closing IEND chunk is 12 bytes, so these cuts lose at least one byte before it.
            // For a 1,000-byte file the last length tried is 985.
            for (size_t n = 0; n + 12 < f.data.size(); n += 5) {
                const Bytes cut(f.data.begin(), f.data.begin() + static_cast<long>(n));
                PNGTextureLoader png;
                EXPECT_EQ(png.Decode(cut.data(), cut.size(), 1), nullptr) << n;
            }
        }
    }
}

TEST(CorruptInput, RandomByteDamageNeverReadsOutside) {
    TextureLoaderManager manager;
    // A fixed seed makes failures repeatable. The sequence runs on from fixture to fixture, so
    // inserting one changes the damage done to those after it.
    uint32_t state = 0x1234567;
    auto rnd = [&]() {
        // Multiplier and increment are both odd, so the lowest state bit just alternates. Dropping
        // the low 8 bits keeps that pattern out of the coin toss and the small remainders below.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (const Fixture& f : AllFormats()) {
        SCOPED_TRACE(f.name);
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = f.data;
            const int hits = 1 + static_cast<int>(rnd() % 4);
            for (int h = 0; h < hits; ++h) {
                // Position in the whole file; about half the time it is folded into the first 128
                // bytes, so 300 becomes 44. The minimum keeps the index valid for files shorter
                // than that.
                const size_t at = rnd() % damaged.size();
                // Header bytes more often: that is where sizes and counts live.
                const size_t where = (rnd() & 1) ? at % std::min<size_t>(damaged.size(), 128) : at;
                damaged[where] = static_cast<uint8_t>(rnd());
            }
            DecodeAnyway(manager, damaged);
        }
    }
}

TEST(CorruptInput, ForgedSizesAndCountsAreRefusedOrBounded) {
    TextureLoaderManager manager;
    std::vector<Fixture> forged;
    {
        zvtest::DdsSpec s;
        // The product of the sides is 2^60, whose low 32 bits are all zero, so a size computed in
        // 32 bits would look tiny.
        s.width = 0x40000000;
        s.height = 0x40000000;
        forged.push_back({"dds huge sides", zvtest::MakeDds(s, Bytes(64, 0))});
        s.width = s.height = 4;
        s.mipCount = 0xFFFFFFFF;
        s.caps2 = 0x200;
        s.depth = 0xFFFFFFFF;
        forged.push_back({"dds huge counts", zvtest::MakeDds(s, Bytes(64, 0))});
    }
    {
        zvtest::PvrSpec s;
        s.surfaceSize = 0xFFFFFFFF;
        s.surfaces = 0xFFFFFFFF;
        // Adding the uncounted base level to this value wraps to 0 in 32 bits.
        s.mipCount = 0xFFFFFFFF;
        s.flags = 0x1112;
        s.bits = 0xFFFFFFFF;
        forged.push_back({"pvr huge fields", zvtest::MakePvr(s, Bytes(300, 0))});
        s.width = 0xFFFFFFFF;
        forged.push_back({"pvr huge width", zvtest::MakePvr(s, Bytes(300, 0))});
    }
    {
        zvtest::Pvr3Spec s;
        s.mipCount = 0xFFFFFFFF;
        s.surfaces = 0xFFFFFFFF;
        s.faces = 6;
        Bytes p = zvtest::MakePvr3(s, Bytes(64, 0));
        // In 32 bits, adding the 52-byte header to this wraps to 36, an offset that looks valid
        // inside the file.
        zvtest::SetLe32(p, 48, 0xFFFFFFF0); // metadata size
        forged.push_back({"pvr3 huge metadata", p});
        s.depth = 0xFFFFFFFF;
        forged.push_back({"pvr3 huge depth", zvtest::MakePvr3(s, Bytes(64, 0))});
    }
    {
        zvtest::KtxSpec s;
        s.mipCount = 0xFFFFFFFF;
        Bytes kv = zvtest::MakeKtx(s, {Bytes(8, 0)});
        // Added to the 64-byte header this wraps to 48 in 32 bits, again inside the file.
        zvtest::SetLe32(kv, 60, 0xFFFFFFF0); // key-value bytes
        forged.push_back({"ktx huge key-values", kv});
        Bytes k = zvtest::MakeKtx(s, {Bytes(8, 0)});
        // Rounding this size up to a multiple of four wraps to 0 in 32 bits.
        zvtest::SetLe32(k, 64, 0xFFFFFFFF); // level image size
        forged.push_back({"ktx huge image size", k});
    }
    {
        zvtest::BmpSpec s;
        Bytes b = zvtest::MakeBmp(s, Bytes(12, 1));
        zvtest::SetLe32(b, 10, 0xFFFFFFF0); // data offset
        forged.push_back({"bmp data offset past the end", b});
        // The bad data offset set above is still in place, so this file carries both forged
        // fields.
        zvtest::SetLe32(b, 14, 0xFFFFFFF0); // info size
        forged.push_back({"bmp huge info size", b});
        Bytes w = zvtest::MakeBmp(s, Bytes(12, 1));
        zvtest::SetLe32(w, 18, 0x7FFFFFFF);
        forged.push_back({"bmp huge width", w});
    }
    {
        zvtest::PngSpec s;
        s.width = s.height = 4;
        Bytes png = zvtest::WritePngWithLibpng(s, zvtest::MakePngRows(s));
        Bytes hugeChunk = png;
        // The IDAT's length field (after signature 8 and IHDR 25).
        for (int i = 0; i < 4; ++i) hugeChunk[33 + i] = 0xFF;
        forged.push_back({"png huge IDAT length", hugeChunk});
        Bytes hugeIhdr = png;
        // The first chunk's length field follows the 8-byte signature directly.
        for (int i = 0; i < 4; ++i) hugeIhdr[8 + i] = 0xFF;
        forged.push_back({"png huge IHDR length", hugeIhdr});
    }
    for (const Fixture& f : forged) {
        SCOPED_TRACE(f.name);
        DecodeAnyway(manager, f.data);
    }
    // Most forged files may be refused or decoded within bounds; this one has a single right
    // answer, so it is checked again by name.
    for (const Fixture& f : forged) {
        if (f.name == "bmp huge info size") {
            EXPECT_FALSE(
                std::unique_ptr<CommonTexture>(manager.GetLoader(LOADER_BMP)->Decode(f.data.data(), f.data.size(), 1)));
        }
    }
}

// A header of a few dozen bytes must not make the decoder allocate (and clear) gigabytes:
// a file missing more than 64 KiB and more than half of its top level's pixel data (of
// every face) is refused; a shorter tail is still decoded with what is there.
TEST(CorruptInput, HeadersPromisingFarMoreThanTheFileHoldsAreRefused) {
    // The sides sit at the allowed maximum, so a refusal has to come from the missing data and not
    // from the side limit.
    constexpr uint32_t kHuge = kMaxTextureSide;
    struct Case {
        const char* name;
        Bytes data;
        bool decoded;
    };
    std::vector<Case> cases;
    {
        // The writer wants whole rows: sides and depth are forged after, and files cut.
        auto cut = [](Bytes b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
        zvtest::BmpSpec s;
        // 54 bytes are the 14-byte file header and the 40-byte info header, with no rows at all.
        Bytes huge = cut(zvtest::MakeBmp(s, Bytes(12, 0)), 54);
        zvtest::SetLe32(huge, 18, kHuge);
        zvtest::SetLe32(huge, 22, kHuge);
        cases.push_back({"bmp 54 bytes for 16384 x 16384", huge, false});
        huge[28] = 1; // a depth never decoded still may not claim the storage
        cases.push_back({"bmp 1-bit 16384 x 16384", huge, false});
        s.width = s.height = 256; // 196,608 bytes of rows
        const Bytes whole = zvtest::MakeBmp(s, Bytes(196608, 5));
        // Exactly 65,536 bytes are missing, which is neither above 64 KiB nor above half of
        // 196,608.
        cases.push_back({"bmp missing a third", cut(whole, 54 + 131072), true});
        // Now 131,073 bytes are missing, over both limits.
        cases.push_back({"bmp missing two thirds", cut(whole, 54 + 65535), false});
    }
    {
        zvtest::DdsSpec s;
        s.pfFlags = 0x40;
        s.bits = 32;
        s.width = s.height = kHuge;
        cases.push_back({"dds 128 bytes for 16384 x 16384", zvtest::MakeDds(s, {}), false});
        s.fourCC = zvtest::FourCC("DXT1");
        s.pfFlags = 0x4;
        s.caps2 = 0x200;
        cases.push_back({"dds dxt1 cube 16384 x 16384", zvtest::MakeDds(s, Bytes(4096, 0)), false});
        s.width = s.height = 256; // 6 faces of 32 KiB of blocks
        // 98,304 of 196,608 bytes are missing: exactly half, which still passes.
        cases.push_back({"dds dxt1 cube with half its faces", zvtest::MakeDds(s, Bytes(3 * 32768, 1)), true});
        cases.push_back({"dds dxt1 cube with one face", zvtest::MakeDds(s, Bytes(32768, 1)), false});
        s = zvtest::DdsSpec();
        s.pfFlags = 0x40;
        s.bits = 32;
        s.width = s.height = 128; // exactly 64 KiB
        // All the pixels are missing, yet 65,536 bytes is not more than 64 KiB. Both limits must
        // be exceeded for a refusal.
        cases.push_back({"dds empty within the 64 KiB tail", zvtest::MakeDds(s, {}), true});
        s.width = 512; // 256 KiB
        // 512 x 128 x 4 is 262,144 bytes; with 131,071 present, one byte more than half is
        // missing.
        cases.push_back({"dds one byte short of half", zvtest::MakeDds(s, Bytes(131071, 2)), false});
        cases.push_back({"dds exactly half", zvtest::MakeDds(s, Bytes(131072, 2)), true});
    }
    {
        zvtest::PvrSpec s;
        s.width = s.height = kHuge;
        cases.push_back({"pvr 52 bytes for 16384 x 16384", zvtest::MakePvr(s, {}), false});
        s.width = s.height = 256;
        s.flags = 0x1012; // cube: six faces of 256 KiB
        s.surfaces = 6;
        // The first face is complete, so only a check that counts all six faces refuses this file.
        cases.push_back({"pvr cube with one face", zvtest::MakePvr(s, Bytes(262144, 3)), false});
        s.flags = 0x12;
        s.surfaces = 1;
        cases.push_back({"pvr missing a short tail", zvtest::MakePvr(s, Bytes(262144 - 1000, 3)), true});
    }
    {
        zvtest::Pvr3Spec s;
        s.width = s.height = kHuge;
        cases.push_back({"pvr3 for 16384 x 16384", zvtest::MakePvr3(s, Bytes(64, 0)), false});
        s.faces = 6;
        s.width = s.height = 8;
        // Five of six 32-byte faces are missing, but 160 bytes is far below 64 KiB.
        cases.push_back({"pvr3 small cube", zvtest::MakePvr3(s, Bytes(32, 0)), true});
    }
    {
        zvtest::KtxSpec s;
        s.width = s.height = kHuge;
        s.faces = 6;
        cases.push_back({"ktx etc1 cube 16384 x 16384", zvtest::MakeKtx(s, {Bytes(64, 0)}), false});
    }
    TextureLoaderManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ITextureLoader* loader = manager.GetLoader(c.data.data(), c.data.size());
        // Unpacking raises the stakes: an 8-byte DXT1 block becomes 64 bytes of ARGB8888.
        loader->SetDecompressUnsupported(true);
        std::unique_ptr<CommonTexture> t(loader->Decode(c.data.data(), c.data.size(), 1));
        EXPECT_EQ(t != nullptr, c.decoded);
        if (t) {
            // What the file holds is kept; the missing tail stays clear.
            EXPECT_LE(t->GetWidth(), 512u);
        }
    }
}
