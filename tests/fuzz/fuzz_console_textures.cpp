// Console textures: a 16-byte descriptor followed by its texel data, converted directly
// (with its data bounded by the input) and through the texture manager from the emulated
// memory; and the start of the input read as a texture list with palette banks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/texture/TextureConverter.h"
#include "tests/fuzz/ConsoleMemory.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zvfuzz::ConsoleInput console;
    TlTextureDesc desc;
    if (!tlReadTextureDesc(data, size, &desc)) return 0;
    const uint8_t* texels = data + kTlTextureDescSize;
    const size_t texelBytes = size - kTlTextureDescSize;

    // The reserved word picks the chain and the palette offset the caller would give.
    static uint16_t palette[kTevraPaletteEntries];
    for (size_t i = 0; i < kTevraPaletteEntries; ++i) palette[i] = static_cast<uint16_t>(i * 37u);
    const int allLevels = static_cast<int>(desc.reserved & 1u);
    const int paletteOffset = static_cast<int>(desc.reserved >> 1);
    {
        TevraTextureConverter converter(palette);
        converter.Convert(texels, texelBytes, desc.width, desc.height, desc.format, allLevels, paletteOffset);
        if (converter.output != nullptr) {
            ZV_FUZZ_CHECK(converter.outputPixels > 0);
            volatile uint32_t last = converter.output[converter.outputPixels - 1];
            (void)last;
        }
    }

    // The manager: the texels at the top of the memory, named by the descriptor.
    desc.data = zvfuzz::PlaceAtTop(texels, texelBytes);
    uint8_t bytes[kTlTextureDescSize];
    tlWriteTextureDesc(desc, bytes);
    tlSetPalette(0, palette, static_cast<int>(kTevraPaletteEntries));
    tlDispStripLoadTexture(1, bytes);
    tlReloadTexture(1, 0);
    tlReleaseTexture(1);

    // The input as a list of up to four entries (their data anywhere in the memory), its
    // banks the same bytes. Sides up to 4096 are the console's own: more entries would only
    // spend the run converting cleared images of that size.
    uint8_t list[5 * kTlTextureDescSize];
    const size_t listBytes = std::min(size, 4 * kTlTextureDescSize);
    std::memcpy(list, data, listBytes);
    TlTextureDesc end;
    end.data = kTlTextureListEnd;
    tlWriteTextureDesc(end, list + listBytes);
    const TlConsoleAddress at = zvfuzz::PlaceAtTop(list, listBytes + kTlTextureDescSize);
    const auto* host = static_cast<const int32_t*>(tlMapConsoleAddress(at));
    tlSetTextureBase(16);
    tlLoadTexList(host, host);
    tlReleaseTexList(host, 0);
    tlSetTextureBase(0);
    return 0;
}
