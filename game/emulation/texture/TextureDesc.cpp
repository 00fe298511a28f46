/*
 * Copies texture descriptors field by field between console memory and the host struct, so neither
 * the struct's layout nor the host's byte order matters. List reads go through the single-entry
 * reader.
 */
#include "game/emulation/texture/TextureDesc.h"

#include "game/emulation/memory/ConsoleBytes.h"

using zv::emu::LoadLE16;
using zv::emu::LoadLE32;
using zv::emu::StoreLE16;
using zv::emu::StoreLE32;

bool tlReadTextureDesc(const void* bytes, size_t size, TlTextureDesc* out) {
    if (bytes == nullptr || out == nullptr || size < kTlTextureDescSize) return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    out->width = LoadLE16(b + 0);
    out->height = LoadLE16(b + 2);
    out->format = LoadLE32(b + 4);
    out->data = LoadLE32(b + 8);
    out->reserved = LoadLE32(b + 12);
    return true;
}

bool tlReadTextureListEntry(const void* list, size_t size, size_t index, TlTextureDesc* out) {
    // Dividing first keeps the multiplication below from overflowing: a 40-byte list has 40 / 16 =
    // 2 whole entries, so index 2 is refused.
    if (list == nullptr || index >= size / kTlTextureDescSize) return false;
    return tlReadTextureDesc(static_cast<const uint8_t*>(list) + index * kTlTextureDescSize,
                             size - index * kTlTextureDescSize, out);
}

void tlWriteTextureDesc(const TlTextureDesc& desc, void* bytes) {
    auto* b = static_cast<uint8_t*>(bytes);
    StoreLE16(b + 0, desc.width);
    StoreLE16(b + 2, desc.height);
    StoreLE32(b + 4, desc.format);
    StoreLE32(b + 8, desc.data);
    StoreLE32(b + 12, desc.reserved);
}
