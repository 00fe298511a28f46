/*
 * Builds image files in memory for the texture tests and decodes PNGs through libpng for a
 * reference result. PNGs come about in two ways: MakePngRows feeds WritePngWithLibpng for regular
 * files, while AssemblePng joins hand-made chunks whose data can come from StoredZlib,
 * ZlibCompress or DeflateBits. The BMP, TGA, DDS, PVR and KTX builders append header, extra data
 * and payload in file order through the small integer writers. Those hand builders write the
 * spec's fields without checking them against the payload, so a test can also make files that
 * contradict themselves.
 */
#include "TextureFixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/PngMemoryIo.h"

namespace zvtest {

// Keeps the low 16 bits and drops the rest: 0x12345 becomes 45 23.
void PutLe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// PNG lengths, sizes and CRCs and the zlib checksum are big-endian, unlike the other formats built
// here: 37 becomes 00 00 00 25.
void PutBe32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Leaves out the terminating zero, so tags of exact length such as "DDS " can be written; a caller
// that needs the zero appends it.
void PutText(Bytes& out, const char* text) {
    while (*text) out.push_back(static_cast<uint8_t>(*text++));
}
// Overwrites instead of appending, so out must already hold offset + 4 bytes.
void SetLe32(Bytes& out, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

namespace {

// Samples per pixel by PNG colour type. Grey (0) and palette (3) share the default: a palette
// pixel is a single index.
int Channels(int colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

} // namespace

// Makes packed rows in PNG sample layout but without filter bytes, which libpng adds while
// writing. The same spec and seed give the same rows, so a failing case can be repeated.
Bytes MakePngRows(const PngSpec& s) {
    const int channels = Channels(s.colourType);
    const size_t bitsPerPixel = static_cast<size_t>(channels) * s.bitDepth;
    // Rounds up to whole bytes: 37 pixels of 1 bit give (37 + 7) / 8 = 5.
    const size_t rowBytes = (s.width * bitsPerPixel + 7) / 8;
    Bytes rows(rowBytes * s.height, 0);
    uint32_t state = s.seed * 2654435761u + 12345;
    auto rnd = [&]() {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat after a few steps, so
        // they are dropped.
        return state >> 8;
    };
    const uint32_t maxSample = (1u << s.bitDepth) - 1;
    // The lower bound of 1 keeps the modulus below from becoming zero when a spec has no palette
    // entries.
    const uint32_t paletteMax =
        s.colourType == 3 ? static_cast<uint32_t>(std::max(s.paletteEntries, 1)) - 1 : maxSample;
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                uint32_t v;
                // Bands of smooth gradient (long matches) between bands of noise (literals).
                if (((x / 7 + y / 5) & 3) != 0) {
                    // The factor c + 1 and the offset c * 40 tell the channels apart: at x = 7, y
                    // = 0, channel 0 is 21 and channel 1 is 82. The mask wraps the value at low
                    // depths, so 82 becomes 2 at 4 bits.
                    v = (x * (c + 1) * 3 + y * 5 + c * 40) & maxSample;
                } else {
                    v = rnd() & maxSample;
                }
                // Keeps the index inside a palette smaller than the depth allows: with 10 entries,
                // 13 becomes 3.
                if (s.colourType == 3) v = v % (paletteMax + 1);
                if (s.bitDepth == 16) {
                    // PNG stores 16-bit samples high byte first.
                    uint8_t* p = &rows[y * rowBytes + (static_cast<size_t>(x) * channels + c) * 2];
                    p[0] = static_cast<uint8_t>(v >> 8);
                    p[1] = static_cast<uint8_t>(v);
                } else if (s.bitDepth == 8) {
                    rows[y * rowBytes + static_cast<size_t>(x) * channels + c] = static_cast<uint8_t>(v);
                } else {
                    const size_t bit = static_cast<size_t>(x) * s.bitDepth;
                    // Pixels fill a byte from the top bits down: at depth 2, x = 5 starts at bit
                    // 10, which is byte 1 with a shift of 8 - 2 - 2 = 4. The OR relies on the rows
                    // starting as zeros. The channel isn't part of the position, since PNG allows
                    // depths under 8 for one-sample pixels only.
                    rows[y * rowBytes + bit / 8] |= static_cast<uint8_t>(v << (8 - s.bitDepth - bit % 8));
                }
            }
        }
    }
    return rows;
}

// rows must hold s.height rows of equal length and s.height must not be 0, because the row length
// is worked out by division. The result is empty if libpng reports an error.
Bytes WritePngWithLibpng(const PngSpec& s, const Bytes& rows) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. Both structs
    // are freed on this path as well as on the normal one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWriteToMemory, PngFlushNothing);
    png_set_compression_level(png, s.compressionLevel);
    // libpng emits an IDAT whenever this buffer fills, so its size sets how the stream is split
    // into chunks.
    png_set_compression_buffer_size(png, s.idatChunkSize);
    // A negative filter leaves the choice to libpng; otherwise it must be 0 to 4, numbered as in
    // the PNG format.
    if (s.filter >= 0) {
        static const int kFilterFlags[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                            PNG_FILTER_PAETH};
        png_set_filter(png, 0, kFilterFlags[s.filter]);
    }
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    if (s.colourType == 3) {
        for (int i = 0; i < s.paletteEntries; ++i) {
            // The casts wrap, which keeps large palettes varied: entry 1 is 48, 242, 91, and green
            // at entry 20 is 255 - 260, stored as 251.
            palette.push_back({static_cast<png_byte>(i * 37 + 11), static_cast<png_byte>(255 - i * 13),
                               static_cast<png_byte>(i * 91)});
        }
        png_set_PLTE(png, info, palette.data(), s.paletteEntries);
        // tRNS may be shorter than the palette, and the entries it doesn't reach stay opaque. With
        // a count of 0 the chunk is left out.
        if (s.transparentEntries > 0) {
            for (int i = 0; i < s.transparentEntries; ++i) alpha.push_back(static_cast<png_byte>(i * 29 + 3));
            png_set_tRNS(png, info, alpha.data(), s.transparentEntries, nullptr);
        }
    }
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / s.height;
    std::vector<png_bytep> pointers(s.height);
    for (uint32_t y = 0; y < s.height; ++y) pointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);
    // Takes whole-image rows for interlaced files too; libpng picks out the pixels of the seven
    // passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Gives tightly packed pixels in the engine's layout: one byte for plain grey, otherwise blue,
// green, red, alpha. On an error it returns false and leaves pixels alone, though width and height
// may already be set.
bool DecodePngWithLibpng(const Bytes& bytes, Bytes& pixels, uint32_t& width, uint32_t& height, bool& grey) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngMemoryReader reader{&bytes, 0};
    Bytes raw;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngReadFromMemory);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Read before the transforms are applied, because png_read_update_info changes the type that
    // info reports and the choices below need the file's own.
    const int colourType = png_get_color_type(png, info);
    // Keeps the high byte without rounding, 0x12FF becoming 0x12, so the engine has to cut 16-bit
    // samples the same way to match.
    png_set_strip_16(png);
    // Spreads 1, 2 and 4-bit pixels to a byte each but leaves their values as they are; scaling
    // grey to the full range is a separate step below.
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        // Either branch ends with four bytes per pixel, the alpha coming from tRNS or a constant
        // 0xFF. The copy loop below depends on that.
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        else
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Scales to 0..255 as well as widening: a 2-bit grey of 2 becomes 170.
    if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow all the transform calls and come before png_get_rowbytes, which then reports
    // the output size: a row of four 4-bit palette pixels grows from 2 bytes to 16.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    raw.resize(rowBytes * height);
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y) pointers[y] = raw.data() + y * rowBytes;
    png_read_image(png, pointers.data());
    // Reads on to IEND, so a file that breaks off after its pixels counts as an error here too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    grey = colourType == PNG_COLOR_TYPE_GRAY;
    pixels.clear();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = raw.data() + y * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            if (grey) {
                pixels.push_back(row[x]);
            } else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                const uint8_t g = row[2 * x], a = row[2 * x + 1];
                // Grey is repeated into the three colour channels, as the engine has no two-byte
                // result to compare with.
                pixels.insert(pixels.end(), {g, g, g, a});
            } else {
                const uint8_t* p = row + 4 * x;
                pixels.insert(pixels.end(), {p[2], p[1], p[0], p[3]});
            }
        }
    }
    return true;
}

// Chunk types, order and contents are taken as given, so malformed files are possible, but length
// and CRC are correct for each chunk.
Bytes AssemblePng(const std::vector<PngChunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const PngChunk& c : chunks) {
        PutBe32(out, static_cast<uint32_t>(c.data.size()));
        Bytes typed;
        PutText(typed, c.type.c_str());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        // The CRC covers type and data but not the length, which is why typed is put together
        // first. The length written above counts the data alone.
        PutBe32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    }
    return out;
}

// Makes the 13 bytes of IHDR. The two zeros are the compression and filter methods, for which PNG
// defines no other value.
Bytes IhdrData(uint32_t width, uint32_t height, int depth, int colourType, int interlace) {
    Bytes d;
    PutBe32(d, width);
    PutBe32(d, height);
    d.push_back(static_cast<uint8_t>(depth));
    d.push_back(static_cast<uint8_t>(colourType));
    d.push_back(0);
    d.push_back(0);
    d.push_back(static_cast<uint8_t>(interlace));
    return d;
}

// Wraps data in uncompressed deflate blocks, going through blockSizes again and again, or in one
// block if the list is empty. A size must fit the 16-bit LEN, so 65535 at most, and for non-empty
// data the list needs a non-zero size or pos never advances.
Bytes StoredZlib(const Bytes& data, const std::vector<size_t>& blockSizes) {
    // 0x78 0x01 read big-endian is 30721 = 31 * 991, the multiple of 31 that zlib requires.
    Bytes out = {0x78, 0x01};
    size_t pos = 0;
    size_t i = 0;
    // Runs at least once, so empty data still gets the final block a stream has to have.
    do {
        size_t n = blockSizes.empty() ? data.size() : blockSizes[i % blockSizes.size()];
        n = std::min(n, data.size() - pos);
        ++i;
        const bool last = pos + n == data.size();
        // Bit 0 marks the last block, the two type bits are 0 for stored, and the rest pads to the
        // byte boundary where LEN starts.
        out.push_back(last ? 1 : 0);
        PutLe16(out, static_cast<uint32_t>(n));
        PutLe16(out, static_cast<uint32_t>(~n & 0xFFFF));
        out.insert(out.end(), data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) break;
    } while (true);
    // The checksum is taken over the uncompressed data and starts from 1.
    const uint32_t adler = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
    PutBe32(out, adler);
    return out;
}

Bytes ZlibCompress(const Bytes& data, int level) {
    // compressBound is enough room for the worst case. compress2 then sets size to the length
    // used, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

// Deflate fills bytes from the lowest bit up. Bits(1, 1) followed by Bits(1, 2) leaves 011 in
// acc_, a final block with fixed codes.
void DeflateBits::Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        acc_ |= ((value >> i) & 1u) << count_;
        if (++count_ == 8) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ = 0;
            count_ = 0;
        }
    }
}

namespace {
// Huffman codes go most significant bit first.
void Msb(DeflateBits& w, uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) w.Bits((code >> i) & 1u, 1);
}
} // namespace

// The four ranges of deflate's fixed code. Symbol 257 becomes 0000001 in 7 bits, and 144 becomes
// 0x190 in 9. Length symbols that need extra bits must have them added by the caller through Bits.
void DeflateBits::FixedSymbol(uint32_t s) {
    if (s < 144)
        Msb(*this, 0x30 + s, 8);
    else if (s < 256)
        Msb(*this, 0x190 + (s - 144), 9);
    else if (s < 280)
        Msb(*this, s - 256, 7);
    else
        Msb(*this, 0xC0 + (s - 280), 8);
}

// Fixed distance codes are plain 5-bit numbers, so 30 and 31 can be written although deflate gives
// them no meaning.
void DeflateBits::FixedDistance(uint32_t code) { Msb(*this, code, 5); }

// Pads the last byte with zero bits. There is no zlib header or checksum in the result; callers
// add what they need.
Bytes DeflateBits::Finish() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    count_ = 0;
    return out_;
}

std::string FixturePath(const std::string& name) {
    const char* dir = std::getenv("ZV_FIXTURES");
    return std::string(dir != nullptr ? dir : "tests/fixtures") + "/textures/" + name;
}

} // namespace zvtest

namespace zvtest {

// Negative sides are written with their sign, while the layout uses their magnitude. Rows are
// stored in the order given, so the caller decides what that means for top and bottom.
Bytes MakeBmp(const BmpSpec& s, const Bytes& rows, const Bytes& palette) {
    const uint32_t w = static_cast<uint32_t>(s.width < 0 ? -s.width : s.width);
    const uint32_t h = static_cast<uint32_t>(s.height < 0 ? -s.height : s.height);
    const size_t rowBytes = static_cast<size_t>(w) * s.bits / 8;
    // BMP rows take a multiple of four bytes: three 24-bit pixels are 9 bytes and are padded to
    // 12.
    const size_t padded = (rowBytes + 3) & ~size_t{3};
    const uint32_t dataOffset = 14 + s.infoSize + static_cast<uint32_t>(palette.size()) + s.gap;
    Bytes out;
    PutText(out, "BM");
    PutLe32(out, static_cast<uint32_t>(dataOffset + padded * h));
    PutLe32(out, 0);
    PutLe32(out, dataOffset);
    PutLe32(out, s.infoSize);
    PutLe32(out, static_cast<uint32_t>(s.width));
    PutLe32(out, static_cast<uint32_t>(s.height));
    PutLe16(out, 1);
    PutLe16(out, static_cast<uint32_t>(s.bits));
    PutLe32(out, 0); // no compression
    PutLe32(out, static_cast<uint32_t>(padded * h));
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, s.coloursUsed);
    PutLe32(out, 0);
    // The fields above make 14 + 40 bytes. A larger infoSize is filled up, 108 adding 68 bytes,
    // and a smaller one cuts the header short.
    out.resize(14 + s.infoSize, 0xEE); // the longer headers' fields: never pixels
    out.insert(out.end(), palette.begin(), palette.end());
    // Sits between palette and pixels, so pixels are found only by following dataOffset.
    out.insert(out.end(), s.gap, 0xDD);
    for (uint32_t y = 0; y < h; ++y) {
        out.insert(out.end(), rows.begin() + static_cast<long>(y * rowBytes),
                   rows.begin() + static_cast<long>((y + 1) * rowBytes));
        // Padding that isn't zero shows up as wrong colours if it is ever read as pixels.
        out.insert(out.end(), padded - rowBytes, 0xAA);
    }
    return out;
}

// Writes the 18-byte header, then ID, colour map and pixels. mapLength comes from the spec, not
// from map's size, so the two can be made to disagree.
Bytes MakeTga(const TgaSpec& s, const Bytes& map, const Bytes& pixels) {
    Bytes out = {s.idLength, s.mapType, s.type, 0, 0};
    PutLe16(out, s.mapLength);
    out.push_back(s.entryBits);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, s.width);
    PutLe16(out, s.height);
    out.push_back(s.bits);
    out.push_back(s.descriptor);
    out.insert(out.end(), s.idLength, 0x77);
    out.insert(out.end(), map.begin(), map.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The first character lands in the lowest byte, so PutLe32 writes the text in reading order:
// "DXT1" is 0x31545844. The inner casts stop a negative char from spreading its sign over the
// upper bytes.
uint32_t FourCC(const char* c) {
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24);
}

Bytes MakeDds(const DdsSpec& s, const Bytes& payload) {
    Bytes out;
    PutText(out, "DDS ");
    // Offsets below count from after the magic, so they are 4 less than the position in the file.
    // Fields that aren't set stay zero.
    Bytes h(124, 0);
    SetLe32(h, 0, 124);
    SetLe32(h, 8, s.height);
    SetLe32(h, 12, s.width);
    SetLe32(h, 20, s.depth);
    SetLe32(h, 24, s.mipCount);
    SetLe32(h, 72, 32);
    SetLe32(h, 76, s.pfFlags);
    SetLe32(h, 80, s.fourCC);
    SetLe32(h, 84, s.bits);
    SetLe32(h, 100, s.alphaMask);
    SetLe32(h, 108, s.caps2);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes MakePvr(const PvrSpec& s, const Bytes& payload) {
    Bytes out;
    PutLe32(out, s.headerSize);
    PutLe32(out, s.height);
    PutLe32(out, s.width);
    PutLe32(out, s.mipCount);
    PutLe32(out, s.flags);
    PutLe32(out, s.surfaceSize);
    PutLe32(out, s.bits);
    for (int i = 0; i < 4; ++i) PutLe32(out, 0);
    PutText(out, "PVR!");
    // The count is the thirteenth word and completes a header of 52 bytes; for other sizes it is
    // left out.
    if (s.headerSize == 52) PutLe32(out, s.surfaces);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes MakePvr3(const Pvr3Spec& s, const Bytes& payload) {
    Bytes out;
    PutText(out, "PVR");
    out.push_back(3);
    PutLe32(out, 0);
    // Low half of a 64-bit field. A zero high half marks the value as a format number and not as
    // channel letters.
    PutLe32(out, s.pixelFormat);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, s.height);
    PutLe32(out, s.width);
    PutLe32(out, s.depth);
    PutLe32(out, s.surfaces);
    PutLe32(out, s.faces);
    PutLe32(out, s.mipCount);
    PutLe32(out, s.metadataSize);
    // Filler that a loader must skip by metadataSize to reach the payload.
    out.insert(out.end(), s.metadataSize, 0x55);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes MakeKtx(const KtxSpec& s, const std::vector<Bytes>& levels) {
    Bytes out = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    // Comes out as 01 02 03 04, which tells a reader that the numbers are little-endian.
    PutLe32(out, 0x04030201);
    PutLe32(out, 0); // glType
    PutLe32(out, 1); // glTypeSize
    PutLe32(out, s.glFormat);
    PutLe32(out, s.glInternalFormat);
    PutLe32(out, 0); // glBaseInternalFormat
    PutLe32(out, s.width);
    PutLe32(out, s.height);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, s.faces);
    PutLe32(out, s.mipCount);
    PutLe32(out, s.keyValueBytes);
    out.insert(out.end(), s.keyValueBytes, 0x66);
    for (const Bytes& level : levels) {
        // Each level is preceded by its byte count. No padding is added, so levels should be
        // multiples of 4 bytes to keep KTX's alignment.
        PutLe32(out, static_cast<uint32_t>(level.size()));
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

// Wrapping at 251 instead of 256 makes data copied from 256 bytes away differ from what belongs
// there. From start 250 the bytes run 250, 0, 1.
Bytes Counting(size_t length, uint32_t start) {
    Bytes out(length);
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>((start + i) % 251);
    return out;
}

} // namespace zvtest
