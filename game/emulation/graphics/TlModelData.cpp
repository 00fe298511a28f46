#include "game/emulation/graphics/TlModelData.h"

#include <bit>
#include <limits>

#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"

using namespace TlModelLayout;
using zv::emu::LoadLE32;
using zv::emu::StoreLE32;

namespace {

// A buffer inside the emulated memory may be written up to its end; a buffer of the
// program's own is the caller's to size.
struct BuildTarget {
    uint8_t* bytes = nullptr;
    size_t size = 0;

    bool Fits(size_t offset, size_t n) const { return bytes != nullptr && offset <= size && n <= size - offset; }
    void Put(size_t offset, uint32_t v) const {
        if (Fits(offset, 4)) StoreLE32(bytes + offset, v);
    }
    void PutF(size_t offset, float v) const { Put(offset, std::bit_cast<uint32_t>(v)); }
    uint32_t Get(size_t offset) const { return Fits(offset, 4) ? LoadLE32(bytes + offset) : 0; }
};

BuildTarget Target(void* buffer) {
    BuildTarget t;
    t.bytes = static_cast<uint8_t*>(tlToHostAddress(buffer));
    if (t.bytes == nullptr) return t;
    const size_t available = tlHostBytesAvailable(t.bytes);
    t.size = available != 0 ? available : std::numeric_limits<size_t>::max();
    return t;
}

} // namespace

void tlBuildModelStrip(void* buffer, int cullBits, int noFlatNormals, int vertexKind, int value, int, int, int,
                       float f0, float f1, float f2, float f3, float f4, float f5, float f6, float f7, int listFlag,
                       int vertexCount) {
    const BuildTarget t = Target(buffer);
    // A negative count would put the end marker in front of the buffer.
    if (t.bytes == nullptr || vertexCount < 0 || vertexCount > kMaxStripVertices) return;
    const size_t m = kBuiltMaterial;
    t.Put(m + 0, 0x8000002Du);
    t.Put(m + kMatDepthWord, 0x83400000u);
    t.Put(m + kMatModeWord, t.Get(m + kMatModeWord) | (static_cast<uint32_t>(value) << 19) | kBlendOn);
    t.Put(m + 12, kDepthWriteOff);
    t.Put(m + kMatTexture, 0xFFFFFFFFu);
    t.Put(m + kMatKind, static_cast<uint32_t>(vertexKind));
    t.PutF(m + kMatColorFactor, f0);
    t.PutF(m + kMatAlpha, f1);
    t.PutF(m + kMatColor + 0, f2);
    t.PutF(m + kMatColor + 4, f3);
    t.PutF(m + kMatColor + 8, f4);
    t.PutF(m + kMatExtra + 0, f5);
    t.PutF(m + kMatExtra + 4, f6);
    t.PutF(m + kMatExtra + 8, f7);
    t.Put(m + kMatStripBytes, static_cast<uint32_t>(vertexCount) * 32u + 8u);

    // Only the low half of the flags word is the builder's; its other bits stay.
    const uint32_t old = t.Get(kBuiltStrip);
    uint32_t low = old & 0xFFFFu & ~(kStripCullBits | kStripList | kStripNoFlatNormals);
    low |= static_cast<uint32_t>(cullBits) & kStripCullBits;
    if ((listFlag & 1) != 0) low |= kStripList;
    if (noFlatNormals != 0) low |= kStripNoFlatNormals;
    t.Put(kBuiltStrip, (old & 0xFFFF0000u) | low);
    t.Put(kBuiltStrip + 4, static_cast<uint32_t>(vertexCount));
    t.Put(kBuiltVertices + kVertexSize * static_cast<size_t>(vertexCount), 0);
}

void tlBuildModelVertex(void* buffer, int index, float x, float y, float z, float nx, float ny, float nz, float u,
                        float v) {
    const BuildTarget t = Target(buffer);
    if (t.bytes == nullptr || index < 0 || index >= kMaxStripVertices) return;
    const size_t at = kBuiltVertices + kVertexSize * static_cast<size_t>(index);
    // Bit 0 of the first byte marks an inline vertex for the indirect reader; v carries the
    // same bit so that both ends of the record read as vertex data.
    t.Put(at + 0, std::bit_cast<uint32_t>(x) | 1u);
    t.PutF(at + 4, y);
    t.PutF(at + 8, z);
    t.PutF(at + 12, nx);
    t.PutF(at + 16, ny);
    t.PutF(at + 20, nz);
    t.PutF(at + 24, u);
    t.Put(at + 28, std::bit_cast<uint32_t>(v) | 1u);
    t.Put(at + kVertexSize, 0);
    t.Put(at + kVertexSize + 4, static_cast<uint32_t>(index));
}

void tlBuildModelMaterialFloats(void* buffer, int, float x, float y, float z, float radius) {
    const BuildTarget t = Target(buffer);
    const size_t at = kBuiltMaterial + kMatSphere;
    t.PutF(at + 0, x);
    t.PutF(at + 4, y);
    t.PutF(at + 8, z);
    t.PutF(at + 12, radius);
}

void tlBuildModelColor(void* buffer, float r, float g, float b) {
    const BuildTarget t = Target(buffer);
    const size_t at = kBuiltMaterial + kMatColor;
    t.PutF(at + 0, r);
    t.PutF(at + 4, g);
    t.PutF(at + 8, b);
}

void tlBuildModelSetId(void* buffer, int textureIndex, int) {
    Target(buffer).Put(kBuiltMaterial + kMatTexture, static_cast<uint32_t>(textureIndex));
}
