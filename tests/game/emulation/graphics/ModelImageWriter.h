#pragma once
// Writes console model images byte by byte from the format: a 24-byte header, material
// records of 80 bytes whose last word sizes the strip records after them, strip records
// (flags, count, vertex entries), and the closing word 0. Kept apart from the reader it
// tests: it shares no code with the parser, only the format.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/emulation/memory/MainMemory.h"

namespace gfxtest {

struct ImageVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 1;
    float u = 0, v = 0;
    uint32_t colour = 0; // only for the packed-colour kind (-3)
};

struct ImageMaterial {
    bool depthWritesOff = false;
    int src = 4; // 0, 1, 4, 5
    int dest = 5;
    bool blend = false;
    bool punchBit6 = false;  // w2 bit 6
    bool punchBit19 = false; // w2 bit 19 (vetoes punch-through)
    int addressU = 0;        // 0 wrap, 1 mirror, 2 clamp
    int addressV = 0;
    int shading = 0;
    float sphere[4] = {0, 0, 0, 1};
    int32_t texture = -1;
    int kind = 1;
    float colourFactor = 0.25f;
    float alpha = 1.0f;
    float rgb[3] = {1, 1, 1};
    float extra[3] = {0, 0, 0};
    uint32_t w2Extra = 0;            // further w2 bits, as given
    int64_t stripBytesOverride = -1; // >= 0: w19 as given instead of the bytes written
};

class ModelImage {
public:
    explicit ModelImage(float cx = 0, float cy = 0, float cz = 0, float radius = 1, int32_t headerWord = 0) {
        Word(uint32_t(headerWord));
        Word(0);
        Float(cx);
        Float(cy);
        Float(cz);
        Float(radius);
    }

    // Closes the material before, if any; returns the record's offset.
    size_t Material(const ImageMaterial& m) {
        Close();
        const size_t at = bytes_.size();
        Word(0x80000000u);
        Word(m.depthWritesOff ? 0x04000000u : 0u);
        uint32_t w2 = (uint32_t(m.src) << 29) | (uint32_t(m.dest) << 26);
        if (m.blend) w2 |= 1u << 20;
        if (m.punchBit19) w2 |= 1u << 19;
        if (m.punchBit6) w2 |= 1u << 6;
        if (m.addressU == 1) w2 |= 1u << 18;
        if (m.addressU == 2) w2 |= 1u << 16;
        if (m.addressV == 1) w2 |= 1u << 17;
        if (m.addressV == 2) w2 |= 1u << 15;
        w2 = (w2 & ~0xC0u) | (uint32_t(m.shading & 3) << 6) | (m.punchBit6 ? 0x40u : 0u) | m.w2Extra;
        Word(w2);
        Word(0);
        for (float f : m.sphere) Float(f);
        Word(uint32_t(m.texture));
        Word(uint32_t(m.kind) & 0xFFu);
        Float(m.colourFactor);
        Float(m.alpha);
        for (float f : m.rgb) Float(f);
        Word(0);
        for (float f : m.extra) Float(f);
        Word(0); // w19, patched when the material closes
        open_ = at;
        override_ = m.stripBytesOverride;
        return at;
    }

    // flags: bits 0-1 cull, 3 list, 5 indirect, 6 no flat normals. count: vertices of a
    // strip, triangles of a list (or any value a test wants to see refused). A strip
    // record's first word must be positive (0 ends the model), so the writer sets a bit the
    // reader does not interpret.
    static constexpr uint32_t kStripMarker = 0x00010000u;
    size_t StripHeader(uint32_t flags, int32_t count) {
        const size_t at = bytes_.size();
        Word(flags | kStripMarker);
        Word(uint32_t(count));
        return at;
    }
    size_t Strip(uint32_t flags, const std::vector<ImageVertex>& vertices, bool packed = false) {
        const bool list = (flags & 8u) != 0;
        const size_t at = StripHeader(flags, int32_t(list ? vertices.size() / 3 : vertices.size()));
        for (const auto& v : vertices) Vertex(v, packed, false);
        return at;
    }
    // An inline vertex; mark sets bit 0 of its first byte as indirect records require.
    size_t Vertex(const ImageVertex& v, bool packed, bool mark) {
        const size_t at = bytes_.size();
        uint32_t x;
        std::memcpy(&x, &v.x, 4);
        Word(mark ? (x | 1u) : x);
        Float(v.y);
        Float(v.z);
        if (packed) {
            Word(0);
            Word(v.colour);
            Word(0);
        } else {
            Float(v.nx);
            Float(v.ny);
            Float(v.nz);
        }
        Float(v.u);
        Float(v.v);
        return at;
    }
    // A reference to the vertex at target (an offset in this image).
    size_t Reference(size_t target) {
        const size_t at = bytes_.size();
        Word(0);
        Word(uint32_t(int32_t(int64_t(target) - int64_t(at + 8))));
        return at;
    }
    size_t ReferenceRaw(int32_t offset) {
        const size_t at = bytes_.size();
        Word(0);
        Word(uint32_t(offset));
        return at;
    }

    // Closes the last material and writes the word 0 that ends the model.
    std::vector<uint8_t> Finish() {
        Close();
        Word(0);
        return bytes_;
    }
    size_t Size() const { return bytes_.size(); }
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void Float(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Word(v);
    }
    void PatchWord(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (8 * i));
    }

    // Copies an image into the emulated memory at a console address.
    static uint8_t* Place(TlConsoleAddress address, const std::vector<uint8_t>& image) {
        auto* at = static_cast<uint8_t*>(tlToHostAddress(uintptr_t(address)));
        std::memcpy(at, image.data(), image.size());
        return at;
    }

private:
    void Close() {
        if (open_ == kNone) return;
        const size_t size = bytes_.size() - (open_ + 80);
        PatchWord(open_ + 76, override_ >= 0 ? uint32_t(override_) : uint32_t(size));
        open_ = kNone;
    }
    static constexpr size_t kNone = size_t(-1);
    std::vector<uint8_t> bytes_;
    size_t open_ = kNone;
    int64_t override_ = -1;
};

} // namespace gfxtest
