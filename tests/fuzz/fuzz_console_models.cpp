// Console model images placed at the top of the emulated memory: the walk over their
// materials that loads their textures from a small fixed texture list, and the parse into
// vertex and index buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "tests/fuzz/ConsoleMemory.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr TlConsoleAddress kList = kTlConsoleMemoryBase + 0x1000;
constexpr TlConsoleAddress kTexels = kTlConsoleMemoryBase + 0x2000;

// Four 2x2 textures of the kinds models use, then the list's end.
void PlaceTextureList() {
    static const bool placed = [] {
        const uint32_t formats[] = {
            TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_RGB565),
            TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444),
            TlTextureFormatWord(TL_TEX_TWIDDLED_MIPMAP, TL_PIX_ARGB1555),
            TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB1555),
        };
        auto* list = static_cast<uint8_t*>(tlMapConsoleAddress(kList));
        auto* texels = static_cast<uint8_t*>(tlMapConsoleAddress(kTexels));
        for (size_t i = 0; i < 4; ++i) {
            TlTextureDesc d;
            d.width = d.height = 2;
            d.format = formats[i];
            d.data = kTexels + static_cast<TlConsoleAddress>(0x100 * i);
            for (size_t b = 0; b < 16; ++b) texels[0x100 * i + b] = static_cast<uint8_t>(0x11 * (i + 1) + b);
            tlWriteTextureDesc(d, list + 16 * i);
        }
        TlTextureDesc end;
        end.data = kTlTextureListEnd;
        tlWriteTextureDesc(end, list + 64);
        return true;
    }();
    (void)placed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty image has no address inside the memory to be placed at.
    if (size == 0) return 0;
    const zvfuzz::ConsoleInput console;
    PlaceTextureList();
    const TlConsoleAddress model = zvfuzz::PlaceAtTop(data, size);
    tlSetTextureBase(100);
    tlLoadModelTextures(tlMapConsoleAddress(model), tlMapConsoleAddress(kList), 0);
    tlSetTextureBase(0);
    if (TevraModel* parsed = g_tevraModelMgr->ParseModel(model, 1)) {
        for (const auto& list : parsed->lists) {
            for (const TevraMesh* mesh : list) {
                ZV_FUZZ_CHECK(mesh != nullptr && mesh->firstIndex >= 0 && mesh->indexCount >= 0);
            }
        }
    }
    g_tevraModelMgr->ReleaseModel(model);
    return 0;
}
