// Sprite banks ("spr<name>.BIN") with their texture lists ("SprList_<name>" of the stage
// tables), loaded as the stage loader loads a bank: the list's textures from the bank image,
// into the bank's slots, then every slot drawn as a sprite and the list released. The first
// byte picks the bank, a 16-bit count gives the list's entries (16-byte descriptors, without
// the end entry, their data addresses in the bank image at its console address), the rest is
// the bank image. The image is laid at the top of the emulated memory (the addresses moved
// with it), so a texture that reads past the image reads past the memory's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/app/flow/StageLoaders.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/texture/TextureDesc.h"
#include "tests/fuzz/ConsoleMemory.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zvfuzz::ConsoleInput console;
    if (size < 3) return 0;
    const SpriteBankInfo& bank = kSpriteBanks[data[0] % kSpriteBankCount];
    // More entries than a bank's slots have room for would only convert more of the same.
    const size_t count = std::min<size_t>(data[1] | data[2] << 8, 64);
    data += 3;
    size -= 3;
    if (size < count * kTlTextureDescSize) return 0;
    const uint8_t* image = data + count * kTlTextureDescSize;
    const size_t imageBytes = size - count * kTlTextureDescSize;
    const TlConsoleAddress at = zvfuzz::PlaceAtTop(image, imageBytes);

    std::vector<uint8_t> list((count + 1) * kTlTextureDescSize);
    for (size_t i = 0; i < count; ++i) {
        TlTextureDesc d;
        if (!tlReadTextureDesc(data + i * kTlTextureDescSize, kTlTextureDescSize, &d)) return 0;
        d.data = d.data - kStageImageAddress + at;
        tlWriteTextureDesc(d, list.data() + i * kTlTextureDescSize);
    }
    TlTextureDesc end;
    end.data = kTlTextureListEnd;
    tlWriteTextureDesc(end, list.data() + count * kTlTextureDescSize);

    tlSetTextureBase(bank.base);
    tlSetTextureName(bank.textureName);
    tlLoadTextureList(list.data(), nullptr);
    for (size_t i = 0; i < count; ++i) {
        TlSprite s{};
        s.textureSlot = bank.base + int(i);
        s.x = 10.0f;
        s.y = 20.0f;
        s.depth = 1.0f;
        s.scaleX = s.scaleY = 1.0f;
        s.u1 = s.v1 = s.alpha = 1.0f;
        tlDrawSprite(&s);
    }
    tlSetTextureBase(bank.base);
    tlReleaseTexList(list.data(), 0);
    tlSetTextureBase(0);
    return 0;
}
