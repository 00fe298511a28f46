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
    int colourType = 6;  // PNG colour type
    int bitDepth = 8;
    bool interlaced = false;
    int compressionLevel = 6;
    int filter = -1;              // -1: libpng's choice, else one PNG filter type for every row
    size_t idatChunkSize = 8192;  // libpng splits IDAT at this many bytes
    int paletteEntries = 0;       // colour type 3
    int transparentEntries = 0;   // tRNS entries for colour type 3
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
    void Bits(uint32_t value, int count);            // LSB first
    void FixedSymbol(uint32_t symbol);               // literal/length symbol, fixed code
    void FixedDistance(uint32_t code);               // distance code, fixed 5-bit code
    Bytes Finish();                                  // pads the last byte
private:
    Bytes out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

std::string FixturePath(const std::string& name);

} // namespace zvtest
