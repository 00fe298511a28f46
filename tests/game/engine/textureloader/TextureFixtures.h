#pragma once
// Byte images for the texture decoder tests: PNG files written and read back by libpng (the
// oracle), hand-built zlib streams, and little-endian byte builders for the other formats.
#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

using Bytes = std::vector<uint8_t>;

// Appends little- and big-endian fields.
void PutLe16(Bytes& out, uint32_t v);
void PutLe32(Bytes& out, uint32_t v);
void PutBe32(Bytes& out, uint32_t v);
void PutText(Bytes& out, const char* text);
void SetLe32(Bytes& out, size_t offset, uint32_t v);

struct PngSpec {
    uint32_t width = 8;
    uint32_t height = 8;
    int colourType = 6; // PNG colour type
    int bitDepth = 8;
    bool interlaced = false;
    int compressionLevel = 6;
    int filter = -1;             // -1: libpng's choice, else one PNG filter type for every row
    size_t idatChunkSize = 8192; // libpng splits IDAT at this many bytes
    int paletteEntries = 0;      // colour type 3
    int transparentEntries = 0;  // tRNS entries for colour type 3
    uint32_t seed = 1;
};

// Raw sample rows (PNG byte order, packed) of a deterministic picture with smooth runs and
// noise, for the spec's colour type and depth.
Bytes MakePngRows(const PngSpec& spec);
// The PNG libpng writes for those rows.
Bytes WritePngWithLibpng(const PngSpec& spec, const Bytes& rows);
// libpng's decode of a PNG, reshaped to what the engine's texture holds: one byte per pixel
// for grey, else B, G, R, A (palette alpha applied; grey+alpha as B=G=R=grey).
bool DecodePngWithLibpng(const Bytes& png, Bytes& pixels, uint32_t& width, uint32_t& height, bool& grey);

// A PNG assembled by hand around a ready zlib stream.
struct PngChunk {
    std::string type;
    Bytes data;
};
Bytes AssemblePng(const std::vector<PngChunk>& chunks);
Bytes IhdrData(uint32_t width, uint32_t height, int depth, int colourType, int interlace);

// zlib streams built from stored blocks of the given sizes over the data.
Bytes StoredZlib(const Bytes& data, const std::vector<size_t>& blockSizes);
// zlib's own compression (for split and level tests).
Bytes ZlibCompress(const Bytes& data, int level);

// A deflate bit writer for hand-made fixed-code blocks.
class DeflateBits {
public:
    void Bits(uint32_t value, int count); // LSB first
    void FixedSymbol(uint32_t symbol);    // literal/length symbol, fixed code
    void FixedDistance(uint32_t code);    // distance code, fixed 5-bit code
    Bytes Finish();                       // pads the last byte
private:
    Bytes out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

std::string FixturePath(const std::string& name);

} // namespace zvtest

namespace zvtest {

// BMP: 14-byte file header, an info header of infoSize bytes (40, 108 or 124), palette,
// then the rows at dataOffset (0: right after the palette) padded to 4 bytes.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;
    int bits = 24;
    uint32_t infoSize = 40;
    uint32_t coloursUsed = 0;
    uint32_t gap = 0; // bytes between the palette and the rows (named by the data offset)
};
// rows: the file's rows bottom-up, each width x bits/8 bytes (no padding; added here);
// palette: B, G, R, 0 entries for 8 bits.
Bytes MakeBmp(const BmpSpec& spec, const Bytes& rows, const Bytes& palette = {});

struct TgaSpec {
    uint8_t type = 2;
    uint8_t mapType = 0;
    uint16_t mapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t bits = 32;
    uint8_t descriptor = 0x20;
    uint8_t idLength = 0;
};
Bytes MakeTga(const TgaSpec& spec, const Bytes& map, const Bytes& pixels);

struct DdsSpec {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t mipCount = 1;
    uint32_t pfFlags = 0x4;
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t alphaMask = 0;
    uint32_t caps2 = 0;
};
Bytes MakeDds(const DdsSpec& spec, const Bytes& payload);
uint32_t FourCC(const char* code);

struct PvrSpec {
    uint32_t headerSize = 52;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t mipCount = 0;
    uint32_t flags = 0x12;
    uint32_t surfaceSize = 0;
    uint32_t bits = 32;
    uint32_t surfaces = 1;
};
Bytes MakePvr(const PvrSpec& spec, const Bytes& payload);

struct Pvr3Spec {
    uint32_t pixelFormat = 3;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t depth = 1;
    uint32_t surfaces = 1;
    uint32_t faces = 1;
    uint32_t mipCount = 1;
    uint32_t metadataSize = 0;
};
Bytes MakePvr3(const Pvr3Spec& spec, const Bytes& payload);

struct KtxSpec {
    uint32_t glFormat = 0;
    uint32_t glInternalFormat = 0x8D64;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t faces = 1;
    uint32_t mipCount = 1;
    uint32_t keyValueBytes = 0;
};
// levels: each level's bytes, written as a 32-bit size and the bytes.
Bytes MakeKtx(const KtxSpec& spec, const std::vector<Bytes>& levels);

// Bytes 0, 1, 2 ... of the given length (mod 251, so runs never line up with sizes).
Bytes Counting(size_t length, uint32_t start = 0);

} // namespace zvtest
