// The texture manager against a recording device and texture lists, palettes and models
// written into the emulated main memory: slots from a base, the 16-bit packings, palette
// banks, model texture lists with their bases, single entries with their hooks, names, and
// indexes outside the table or past a list's end (which must touch nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"

using namespace Quelm::RenderCore;
using gfxtest::ConsoleMemory;
using gfxtest::RecordingDevice;

namespace {

constexpr TlConsoleAddress kTexMgrList = 0x0C400000u;
constexpr TlConsoleAddress kModelList = 0x0C401000u;
constexpr TlConsoleAddress kTexMgrModel = 0x0C402000u;
constexpr TlConsoleAddress kTexMgrData = 0x0C500000u;

uint32_t RectWord(uint32_t pixelFormat) { return TlTextureFormatWord(TL_TEX_RECTANGLE, pixelFormat); }

TlTextureDesc Desc(uint16_t w, uint16_t h, uint32_t format, TlConsoleAddress data) {
    TlTextureDesc d;
    d.width = w;
    d.height = h;
    d.format = format;
    d.data = data;
    return d;
}

// A 2x2 RGB565 rectangle of one texel value at data.
TlTextureDesc Solid565(TlConsoleAddress data, uint16_t texel) {
    ConsoleMemory::Put16(data, {texel, texel, texel, texel});
    return Desc(2, 2, RectWord(TL_PIX_RGB565), data);
}

int g_hookSlot = -1;
int g_texMgrHookCalls = 0;
// What the hook found in its slot: the glue's hooks replace the texture the load just made.
const Quelm::RenderCore::Texture* g_hookSawTexture = nullptr;
void CountingHook(int slot) {
    g_hookSlot = slot;
    g_hookSawTexture = g_tevraTextureSlots[slot].texture;
    ++g_texMgrHookCalls;
}
int NoMipmaps(int, int, TlConsoleAddress) { return 0; }

class TextureMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        tlInitLibraryHX();
        device = new RecordingDevice();
        ASSERT_TRUE(SetRenderDevice(device));
        tlCreateManager(nullptr);
        mgr = g_tevraTextureMgr;
        ASSERT_NE(mgr, nullptr);
        SetKeep32(1);
        tlSetTextureBase(0);
        g_hookSlot = -1;
        g_hookSawTexture = nullptr;
        g_texMgrHookCalls = 0;
    }
    void TearDown() override {
        tlShutdownLibrary(); // the manager, the palette table and the memory
        EXPECT_EQ(g_tevraTextureSlots, nullptr);
        EXPECT_EQ(g_tevraPaletteTable, nullptr);
        ReleaseRenderDevice();
        delete device;
    }

    static void SetKeep32(int keep) {
        TlSystemParams params{};
        params.words[0] = 3;
        params.words[1] = keep;
        params.words[3] = 1;
        tlSetSystemParams(&params);
    }

    // The device texture a slot holds (null for an empty slot or one outside the table).
    Texture* Held(int slot) {
        const TevraTextureSlot* s = mgr->GetSlot(slot);
        return s != nullptr ? s->texture : nullptr;
    }

    // The first 32-bit pixel of a slot's texture as uploaded.
    uint32_t Pixel32(int slot, int index = 0) {
        const Texture* t = Held(slot);
        if (t == nullptr || device->pixels.count(t) == 0) return 0xDEADBEEFu;
        uint32_t v;
        std::memcpy(&v, device->pixels[t].data() + 4 * index, 4);
        return v;
    }
    uint16_t Pixel16(int slot) {
        const Texture* t = Held(slot);
        if (t == nullptr || device->pixels.count(t) == 0) return 0xDEAD;
        uint16_t v;
        std::memcpy(&v, device->pixels[t].data(), 2);
        return v;
    }

    RecordingDevice* device = nullptr;
    TevraTextureMgr* mgr = nullptr;
};

TEST_F(TextureMgrTest, ListsFillSlotsFromTheBase) {
    std::vector<TlTextureDesc> list;
    for (int i = 0; i < 4; ++i) list.push_back(Solid565(kTexMgrData + 0x100 * i, uint16_t(0x001F << i)));
    ConsoleMemory::PutList(kTexMgrList, list);
    // Slot 524, just past the list, holds a texture of its own.
    const TlTextureDesc other = Solid565(kTexMgrData + 0x1000, 0xFFFF);
    tlDispStripLoadTexture(524, &other);

    EXPECT_EQ(tlSetTextureBase(520), 520);
    EXPECT_EQ(tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr), 1);
    const TevraTextureSlot& s = g_tevraTextureSlots[523];
    EXPECT_EQ(s.dataAddress, kTexMgrData + 0x300);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.format, RectWord(TL_PIX_RGB565));
    ASSERT_NE(Held(523), nullptr);
    EXPECT_EQ(s.texture->GetFormat(), 2);
    EXPECT_EQ(s.texture->GetLevelCount(), 1);
    EXPECT_EQ(Pixel32(520), 0xFF0000F8u);    // blue 0x1F
    EXPECT_EQ(Pixel32(521, 3), 0xFF0004F0u); // 0x003E: green 4, blue 0xF0

    // The same list again converts nothing.
    const int creates = device->Count("CreateTexture");
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr);
    EXPECT_EQ(device->Count("CreateTexture"), creates);

    // Released with the same base: exactly the list's slots.
    tlReleaseTexList(ConsoleMemory::At(kTexMgrList), 0);
    for (int i = 520; i < 524; ++i) {
        EXPECT_EQ(Held(i), nullptr) << i;
        EXPECT_EQ(g_tevraTextureSlots[i].dataAddress, 0u) << i;
    }
    EXPECT_NE(Held(524), nullptr);

    // A list whose first entry is the terminator changes nothing.
    ConsoleMemory::PutList(kTexMgrList + 0x800, {});
    const int before = device->Count("CreateTexture");
    tlLoadTexList(ConsoleMemory::At(kTexMgrList + 0x800), nullptr);
    EXPECT_EQ(device->Count("CreateTexture"), before);
}

TEST_F(TextureMgrTest, SixteenBitPacking) {
    struct Case {
        const char* name;
        int keep32;
        uint32_t pixelFormat;
        uint16_t texel;
        int deviceFormat;
        uint32_t uploaded; // the 16-bit value, or the 32-bit pixel
    };
    const Case cases[] = {
        {"4444 kept 16-bit", 0, TL_PIX_ARGB4444, 0x8F4C, 7, 0x8F4C},
        {"565 kept 16-bit", 0, TL_PIX_RGB565, 0xF81F, 4, 0xF81F},
        {"565 green", 0, TL_PIX_RGB565, 0x07E0, 4, 0x07E0},
        {"4444 as 32-bit", 1, TL_PIX_ARGB4444, 0x8F4C, 2, 0x8FFF4FCFu},
        {"565 as 32-bit", 1, TL_PIX_RGB565, 0xF81F, 2, 0xFFF800F8u},
        {"word 1 other than 1 means 16-bit", 2, TL_PIX_RGB565, 0x001F, 4, 0x001F},
    };
    int slot = 100;
    for (const auto& c : cases) {
        SetKeep32(c.keep32);
        ConsoleMemory::Put16(kTexMgrData, {c.texel, c.texel, c.texel, c.texel});
        const TlTextureDesc d = Desc(2, 2, RectWord(c.pixelFormat), kTexMgrData);
        tlDispStripLoadTexture(slot, &d);
        const TevraTextureSlot& s = g_tevraTextureSlots[slot];
        ASSERT_NE(Held(slot), nullptr) << c.name;
        EXPECT_EQ(s.texture->GetFormat(), c.deviceFormat) << c.name;
        EXPECT_EQ(s.hasAlpha, c.pixelFormat == TL_PIX_ARGB4444 ? 1 : 0) << c.name;
        if (c.deviceFormat == 2) {
            EXPECT_EQ(Pixel32(slot), c.uploaded) << c.name;
        } else {
            EXPECT_EQ(Pixel16(slot), c.uploaded) << c.name;
        }
        ++slot;
    }
}

TEST_F(TextureMgrTest, PaletteBanks) {
    tlInitPalette(nullptr, 0);
    ASSERT_NE(g_tevraPaletteTable, nullptr);
    tlSetPalette(0, std::vector<uint16_t>{0x0000, 0xF800}.data(), 2);  // bank 0: index 1 red
    tlSetPalette(48, std::vector<uint16_t>{0x0000, 0x07E0}.data(), 2); // bank 3: index 1 green
    // Entries past the 2048 of the table are dropped, not written after it.
    const std::vector<uint16_t> many(40, 0x1234);
    tlSetPalette(2040, many.data(), 40);
    EXPECT_EQ(g_tevraPaletteTable->entries[2047], 0x1234);
    tlSetPalette(-4, many.data(), 8);
    tlSetPalette(5000, many.data(), 8);

    // 8-bit palette texture, 2x2, every index 1; entries 565.
    const uint8_t indices[4] = {1, 1, 1, 1};
    std::memcpy(ConsoleMemory::At(kTexMgrData), indices, 4);
    ConsoleMemory::PutList(kTexMgrList,
                           {Desc(2, 2, TlTextureFormatWord(TL_TEX_PALETTE8, TL_PIX_RGB565), kTexMgrData),
                            Desc(2, 2, TlTextureFormatWord(TL_TEX_PALETTE8, TL_PIX_RGB565), kTexMgrData + 16)});
    std::memcpy(ConsoleMemory::At(kTexMgrData + 16), indices, 4);
    const int32_t banks[2] = {0, 3};
    tlSetTextureBase(10);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), banks);
    EXPECT_EQ(Pixel32(10), 0xFFF80000u);
    EXPECT_EQ(Pixel32(11), 0xFF00FC00u);
    // Without banks both read bank 0.
    tlSetTextureBase(20);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr);
    EXPECT_EQ(Pixel32(21), 0xFFF80000u);
    // A bank beyond the table gives a cleared image, not a read after it.
    const int32_t far[2] = {1000, -5};
    tlSetTextureBase(30);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), far);
    EXPECT_EQ(Pixel32(30), 0u);
    EXPECT_EQ(Pixel32(31), 0u);
}

// Loading a list converts and uploads every texture at once, from the memory and the palette
// as they are then: the stage area taking the next bank and a new palette afterwards change
// nothing. A second load of the same list converts nothing; a reload converts from the
// memory as it is now.
TEST_F(TextureMgrTest, ATextureIsUploadedWhenItsSlotIsLoaded) {
    SetKeep32(0);
    tlInitPalette(nullptr, 0);
    tlSetPalette(16, std::vector<uint16_t>{0x0000, 0xFC00}.data(), 2); // bank 1: index 1 opaque red (1555)
    const uint8_t indices[4] = {1, 1, 1, 1};
    std::memcpy(ConsoleMemory::At(kTexMgrData), indices, 4);
    ConsoleMemory::Put16(kTexMgrData + 0x100, {0xFC00, 0xFC00, 0xFC00, 0x7C00}); // one clear texel
    ConsoleMemory::Put16(kTexMgrData + 0x200, {0xF0F0, 0xF0F0, 0xF0F0, 0xF0F0}); // opaque 4444
    ConsoleMemory::PutList(kTexMgrList, {Desc(2, 2, TlTextureFormatWord(TL_TEX_PALETTE8, TL_PIX_ARGB1555), kTexMgrData),
                                         Desc(2, 2, RectWord(TL_PIX_ARGB1555), kTexMgrData + 0x100),
                                         Desc(2, 2, RectWord(TL_PIX_ARGB4444), kTexMgrData + 0x200)});
    const int32_t banks[3] = {1, 0, 0};
    tlSetTextureBase(40);
    const int creates = device->Count("CreateTexture");
    const int locks = device->Count("LockTexture");
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), banks);
    EXPECT_EQ(device->Count("CreateTexture"), creates + 3);
    EXPECT_EQ(device->Count("LockTexture"), locks + 3);
    const uint8_t alpha[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const TevraTextureSlot& s = g_tevraTextureSlots[40 + i];
        ASSERT_NE(s.texture, nullptr) << i;
        EXPECT_EQ(s.texture->GetWidth(), 2) << i;
        EXPECT_EQ(s.hasAlpha, alpha[i]) << i;
    }
    const Texture* loaded[3] = {Held(40), Held(41), Held(42)};

    // The stage area takes the next bank and the palette is set again.
    std::memset(ConsoleMemory::At(kTexMgrData), 0x55, 0x400);
    tlSetPalette(16, std::vector<uint16_t>{0x1234, 0x1234}.data(), 2);

    EXPECT_EQ(Pixel16(40), 0xF800);      // opaque red as 565: the palette as it was at loading
    EXPECT_EQ(Held(41)->GetFormat(), 7); // a clear texel: kept as 4444
    EXPECT_EQ(Pixel16(41), 0xFF00);
    EXPECT_EQ(Pixel16(42), 0x07E0); // 0xF0F0 with the 4444 offset: opaque green, 565

    // The same list again, over memory that now holds other bytes: every slot already holds
    // its data address, so nothing is converted and the textures stay as they were.
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), banks);
    EXPECT_EQ(device->Count("CreateTexture"), creates + 3);
    EXPECT_EQ(device->Count("LockTexture"), locks + 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Held(40 + i), loaded[i]) << i;
    EXPECT_EQ(Pixel16(40), 0xF800);

    // A released slot is empty; a reload converts from the memory as it is now, at once.
    tlReleaseTexture(40);
    EXPECT_EQ(Held(40), nullptr);
    ConsoleMemory::Put16(kTexMgrData + 0x200, {0x0000, 0x0000, 0x0000, 0x0000});
    EXPECT_EQ(tlReloadTexture(42, 0), 1);
    EXPECT_EQ(Pixel16(42), 0x0000);
    EXPECT_EQ(device->Count("CreateTexture"), creates + 4);
}

// A model: header word, then from byte 24 the material records (80 bytes plus the size
// word at 76 rounded down to 4), ended by a 0.
struct ModelMaterial {
    int32_t first;
    int32_t textureIndex;
    uint32_t extraSize;
};
std::vector<TlConsoleAddress> PutModel(TlConsoleAddress at, const std::vector<ModelMaterial>& materials) {
    std::memset(ConsoleMemory::At(at), 0, 0x400);
    ConsoleMemory::Put32(at, 0x00000010u);
    std::vector<TlConsoleAddress> records;
    TlConsoleAddress r = at + 24;
    for (const auto& m : materials) {
        records.push_back(r);
        ConsoleMemory::Put32(r, uint32_t(m.first));
        ConsoleMemory::Put32(r + 32, uint32_t(m.textureIndex));
        ConsoleMemory::Put32(r + 76, m.extraSize);
        r += 80 + (m.extraSize & ~3u);
    }
    ConsoleMemory::Put32(r, 0);
    return records;
}

TEST_F(TextureMgrTest, ModelTexturesAndTheirBase) {
    std::vector<TlTextureDesc> list;
    for (int i = 0; i < 6; ++i) list.push_back(Solid565(kTexMgrData + 0x100 * i, uint16_t(0xF800)));
    // Entry 2: twiddled with mip levels; the top level comes from the end of the chain.
    ConsoleMemory::Put16(kTexMgrData + 0x200, {0x001F, 0x0000, 0x07E0, 0x07E0, 0x07E0, 0x07E0});
    list[2] = Desc(2, 2, TlTextureFormatWord(TL_TEX_TWIDDLED_MIPMAP, TL_PIX_RGB565), kTexMgrData + 0x200);
    ConsoleMemory::PutList(kModelList, list);
    const auto records = PutModel(kTexMgrModel, {
                                                    {-1, 5, 0},      // slot base + 5
                                                    {-2, -1, 6},     // no texture; the next record 84 bytes on
                                                    {-1, 2, 0},      // the mipmapped entry
                                                    {-1, -7, 0},     // negative: names no slot
                                                    {-1, 0x4000, 0}, // past the table with base 2000
                                                    {-1, 9, 0},      // past the list's terminator
                                                });
    const void* model = ConsoleMemory::At(kTexMgrModel);
    tlSetTextureBase(2000);
    const int creates = device->Count("CreateTexture");
    EXPECT_EQ(tlLoadModelTextures(model, ConsoleMemory::At(kModelList), 0), 1);
    EXPECT_EQ(device->Count("CreateTexture"), creates + 2) << "uploaded when loaded";
    ASSERT_NE(Held(2005), nullptr);
    EXPECT_NE(Held(2002), nullptr);
    EXPECT_EQ(Held(2005)->GetLevelCount(), 2); // model textures get mip levels
    EXPECT_EQ(Pixel32(2002), 0xFF00FC00u);     // the top level, green
    EXPECT_EQ(Held(2009), nullptr);
    EXPECT_GE(device->Count("GenerateMipmaps"), 2);

    // Drawn later, with the base back at 0: the recorded base still applies.
    tlSetTextureBase(0);
    EXPECT_EQ(mgr->FindModelSlot(ConsoleMemory::At(records[0]), model), &g_tevraTextureSlots[2005]);
    EXPECT_EQ(mgr->FindModelSlot(ConsoleMemory::At(records[1]), model), nullptr);
    EXPECT_EQ(mgr->FindModelSlot(ConsoleMemory::At(records[3]), model), nullptr);
    EXPECT_EQ(mgr->FindModelSlot(ConsoleMemory::At(records[4]), model), nullptr);
    // A model never loaded counts from base 0.
    EXPECT_EQ(mgr->FindModelSlot(ConsoleMemory::At(records[0]), ConsoleMemory::At(kTexMgrList)),
              &g_tevraTextureSlots[5]);

    // Loading again converts nothing; the console address form with translation works too.
    const int again = device->Count("CreateTexture");
    tlSetTextureBase(2000);
    EXPECT_EQ(
        tlLoadModelTextures(reinterpret_cast<const void*>(uintptr_t(kTexMgrModel)), ConsoleMemory::At(kModelList), 1),
        1);
    EXPECT_EQ(device->Count("CreateTexture"), again);
    EXPECT_EQ(mgr->GetModelBase(reinterpret_cast<const void*>(uintptr_t(kTexMgrModel))), 2000);

    // Data images name their lists by console address: the list is translated, never
    // followed as a host pointer.
    tlSetTextureBase(3000);
    EXPECT_EQ(tlLoadModelTextures(model, reinterpret_cast<const void*>(uintptr_t(kModelList)), 0), 1);
    ASSERT_NE(Held(3005), nullptr);
    EXPECT_EQ(g_tevraTextureSlots[3005].dataAddress, kTexMgrData + 0x500);
    tlSetTextureBase(3100);
    EXPECT_EQ(tlLoadTexList(reinterpret_cast<const void*>(uintptr_t(kModelList)), nullptr), 1);
    EXPECT_NE(Held(3100), nullptr);

    // An empty model gives 0 and is not recorded.
    ConsoleMemory::Put32(kTexMgrModel + 0x800, 0xFFFFFFFFu);
    EXPECT_EQ(tlLoadModelTextures(ConsoleMemory::At(kTexMgrModel + 0x800), ConsoleMemory::At(kModelList), 0), 0);
    EXPECT_EQ(mgr->GetModelBase(ConsoleMemory::At(kTexMgrModel + 0x800)), -1);
}

// A size word that makes the step to the next record a multiple of 2^32 (0 in 32 bits)
// ends the walk at that record instead of visiting it again forever.
TEST_F(TextureMgrTest, ModelWalkEndsAtASizeWordThatWrapsTheStep) {
    ConsoleMemory::PutList(kModelList, {Solid565(kTexMgrData, 0xF800), Solid565(kTexMgrData + 0x100, 0x07E0)});
    for (uint32_t sizeWord : {0xFFFFFFB0u, 0xFFFFFFB3u, 0xFFFFFFFCu}) {
        SCOPED_TRACE(sizeWord);
        const auto records = PutModel(kTexMgrModel, {{-1, 0, 0}, {-1, 1, sizeWord}});
        // The writer's own 32-bit step wrapped too and put the terminator over the record.
        ConsoleMemory::Put32(records[1], 0xFFFFFFFFu);
        tlSetTextureBase(100 + static_cast<int>(sizeWord & 0xFF));
        EXPECT_EQ(tlLoadModelTextures(ConsoleMemory::At(kTexMgrModel), ConsoleMemory::At(kModelList), 0), 1);
        const int base = mgr->GetModelBase(ConsoleMemory::At(kTexMgrModel));
        EXPECT_NE(Held(base), nullptr);
        EXPECT_NE(Held(base + 1), nullptr);
    }
}

TEST_F(TextureMgrTest, IndexesOutsideTheTableTouchNothing) {
    std::vector<TlTextureDesc> list;
    for (int i = 0; i < 5; ++i) list.push_back(Solid565(kTexMgrData + 0x100 * i, 0xFFFF));
    ConsoleMemory::PutList(kTexMgrList, list);
    // A base below 0: only the entries that land in the table are loaded.
    tlSetTextureBase(-3);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr);
    EXPECT_EQ(g_tevraTextureSlots[0].dataAddress, kTexMgrData + 0x300);
    EXPECT_EQ(g_tevraTextureSlots[1].dataAddress, kTexMgrData + 0x400);
    tlReleaseTexList(ConsoleMemory::At(kTexMgrList), 0);
    EXPECT_EQ(Held(1), nullptr);
    // At the end of the table.
    tlSetTextureBase(kTevraTextureSlots - 2);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr);
    EXPECT_NE(Held(kTevraTextureSlots - 1), nullptr);
    tlReleaseTexList(ConsoleMemory::At(kTexMgrList), 0);
    EXPECT_EQ(Held(kTevraTextureSlots - 1), nullptr);

    const TlTextureDesc d = Solid565(kTexMgrData, 0xFFFF);
    for (int slot : {-1, kTevraTextureSlots, 0x7FFFFFFF}) {
        tlDispStripLoadTexture(slot, &d);
        EXPECT_EQ(tlReloadTexture(slot, 0), 0);
        tlReleaseTexture(slot);
        EXPECT_EQ(mgr->GetSlot(slot), nullptr);
    }
    EXPECT_NE(mgr->GetSlot(kTevraTextureSlots - 1), nullptr);
    EXPECT_EQ(mgr->LoadSlot(ConsoleMemory::At(kTexMgrList), nullptr, 3, 0x7FFFFFFF), 1);
    EXPECT_EQ(mgr->LoadSlot(ConsoleMemory::At(kTexMgrList), nullptr, 7, 0), 1); // past the terminator
    EXPECT_EQ(Held(7), nullptr);
    EXPECT_EQ(mgr->LoadSlot(ConsoleMemory::At(kTexMgrList), nullptr, -1, 10), 1);
    EXPECT_EQ(Held(9), nullptr);
    // A list at the very end of the memory, without its terminator: read up to the end only.
    uint8_t* end = ConsoleMemory::At(kTlConsoleMemoryBase) + kTlMainMemorySize - 32;
    tlWriteTextureDesc(d, end);
    tlWriteTextureDesc(d, end + 16);
    tlSetTextureBase(40);
    tlLoadTexList(end, nullptr);
    EXPECT_NE(Held(41), nullptr);
    EXPECT_EQ(Held(42), nullptr);
}

// The table is taken zeroed rather than built slot by slot: every slot of a new table must
// read as an empty one, also when an earlier table held textures, names and addresses.
TEST_F(TextureMgrTest, EverySlotOfANewTableIsEmpty) {
    auto expectAllEmpty = [](const char* when) {
        const TevraTextureSlot empty{};
        int filled = 0;
        for (int i = 0; i < kTevraTextureSlots; ++i) {
            const TevraTextureSlot& s = g_tevraTextureSlots[i];
            if (s.texture != empty.texture || s.format != empty.format || s.width != empty.width ||
                s.height != empty.height || s.dataAddress != empty.dataAddress || s.hasAlpha != empty.hasAlpha ||
                std::memcmp(s.name, empty.name, sizeof s.name) != 0)
                ++filled;
        }
        EXPECT_EQ(filled, 0) << when;
    };
    expectAllEmpty("the first table");

    std::vector<TlTextureDesc> list;
    for (int i = 0; i < 3; ++i) list.push_back(Solid565(kTexMgrData + 0x100 * i, 0xF800));
    ConsoleMemory::PutList(kTexMgrList, list);
    tlSetTextureName("named");
    for (int base : {0, kTevraSceneTextureSlot - 1, kTevraExtraTextureSlotBase, kTevraTextureSlots - 3}) {
        tlSetTextureBase(base);
        tlLoadTexList(ConsoleMemory::At(kTexMgrList), nullptr);
        ASSERT_NE(Held(base), nullptr);
    }
    tlSetTextureName("");

    // A second manager on the same library, after the first was deleted with its textures.
    tlShutdownLibrary();
    tlInitLibraryHX();
    tlCreateManager(nullptr);
    ASSERT_NE(g_tevraTextureSlots, nullptr);
    expectAllEmpty("a table made after a filled one");
}

// Tables of the game that sit at the top of the emulated memory: the bank array of a list,
// the source of a palette, a material record. Each is read up to the end of the block and
// no further (under ASan a read past it fails the test).
TEST_F(TextureMgrTest, TablesAtTheTopOfMemoryAreReadUpToItsEnd) {
    uint8_t* top = ConsoleMemory::At(kTlConsoleMemoryBase) + kTlMainMemorySize;
    tlInitPalette(nullptr, 0);
    tlSetPalette(0, std::vector<uint16_t>{0x0000, 0xF800}.data(), 2);  // bank 0: index 1 red
    tlSetPalette(16, std::vector<uint16_t>{0x0000, 0x07E0}.data(), 2); // bank 1: index 1 green

    // Three 8-bit palette textures but room for one bank only.
    const uint8_t indices[4] = {1, 1, 1, 1};
    std::memcpy(ConsoleMemory::At(kTexMgrData), indices, 4);
    const uint32_t pal8 = TlTextureFormatWord(TL_TEX_PALETTE8, TL_PIX_RGB565);
    ConsoleMemory::PutList(
        kTexMgrList, {Desc(2, 2, pal8, kTexMgrData), Desc(2, 2, pal8, kTexMgrData), Desc(2, 2, pal8, kTexMgrData)});
    zv::emu::StoreLE32(top - 4, 1);
    const auto* banks = reinterpret_cast<const int32_t*>(top - 4);
    tlSetTextureBase(50);
    tlLoadTexList(ConsoleMemory::At(kTexMgrList), banks);
    EXPECT_EQ(Pixel32(50), 0xFF00FC00u); // bank 1 as given
    EXPECT_EQ(Pixel32(51), 0u);          // no bank left to read: a cleared image
    EXPECT_EQ(Pixel32(52), 0u);
    tlSetTextureBase(0);
    // The single-entry form reads its bank the same way.
    mgr->LoadSlot(ConsoleMemory::At(kTexMgrList), banks, 1, 60);
    EXPECT_EQ(Pixel32(61), 0u);

    // A palette source of two entries at the top: the rest of the count is not there.
    tlSetPalette(100, std::vector<uint16_t>(8, 0x5555).data(), 8);
    zv::emu::StoreLE16(top - 4, 0x1111);
    zv::emu::StoreLE16(top - 2, 0x2222);
    tlSetPalette(100, reinterpret_cast<const uint16_t*>(top - 4), 8);
    EXPECT_EQ(g_tevraPaletteTable->entries[100], 0x1111);
    EXPECT_EQ(g_tevraPaletteTable->entries[101], 0x2222);
    EXPECT_EQ(g_tevraPaletteTable->entries[102], 0x5555);

    // A material record cut off before its texture index names no slot.
    std::memset(top - 20, 0xFF, 20);
    EXPECT_EQ(mgr->FindModelSlot(top - 20, nullptr), nullptr);
    std::memset(top - 36, 0, 36);
    EXPECT_EQ(mgr->FindModelSlot(top - 36, nullptr), &g_tevraTextureSlots[0]);
}

TEST_F(TextureMgrTest, SingleEntriesReloadsAndHooks) {
    tlSetTextureLoadedHook(CountingHook);
    const TlTextureDesc d = Solid565(kTexMgrData, 0xF800);
    tlDispStripLoadTexture(300, &d);
    EXPECT_EQ(g_hookSlot, 300);
    ASSERT_NE(g_hookSawTexture, nullptr); // the hook runs after the upload
    EXPECT_EQ(g_hookSawTexture, Held(300));
    EXPECT_EQ(Held(300)->GetLevelCount(), 2); // no hook: mip levels
    tlSetMipmapHook(NoMipmaps);
    tlDispStripLoadTexture(301, &d);
    EXPECT_EQ(Held(301)->GetLevelCount(), 1);

    g_texMgrHookCalls = 0;
    tlSetTextureReloadedHook(CountingHook);
    ConsoleMemory::Put16(kTexMgrData, {0x001F, 0x001F, 0x001F, 0x001F});
    g_hookSawTexture = nullptr;
    EXPECT_EQ(tlReloadTexture(300, 0), 1);
    EXPECT_EQ(g_texMgrHookCalls, 1);
    EXPECT_EQ(g_hookSawTexture, Held(300));
    EXPECT_NE(g_hookSawTexture, nullptr);
    EXPECT_EQ(Pixel32(300), 0xFF0000F8u); // converted again from memory
    tlReleaseTexture(300);
    EXPECT_EQ(Held(300), nullptr);
    EXPECT_EQ(tlReloadTexture(300, 0), 0);
    EXPECT_EQ(g_texMgrHookCalls, 1);
}

TEST_F(TextureMgrTest, NamesAndFailures) {
    const TlTextureDesc d = Solid565(kTexMgrData, 0xF800);
    EXPECT_STREQ(tlSetTextureName("sprmenu"), "sprmenu");
    tlDispStripLoadTexture(1, &d);
    EXPECT_STREQ(g_tevraTextureSlots[1].name, "sprmenu");
    tlSetTextureName("a_name_of_more_than_nineteen_characters");
    tlDispStripLoadTexture(2, &d);
    EXPECT_STREQ(g_tevraTextureSlots[2].name, "a_name_of_more_than");
    tlSetTextureName("");
    tlDispStripLoadTexture(1, &d);
    EXPECT_STREQ(g_tevraTextureSlots[1].name, "sprmenu"); // an empty name keeps the earlier one

    // A size the converter refuses: no device texture, the failure logged.
    const TlTextureDesc huge = Desc(5000, 5000, RectWord(TL_PIX_RGB565), kTexMgrData);
    testing::internal::CaptureStdout();
    tlDispStripLoadTexture(3, &huge);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Tevra.IOS][Error]LoadTexture 0xc500000 failed."), std::string::npos) << out;
    EXPECT_EQ(Held(3), nullptr);
    for (const auto& call : device->Calls()) EXPECT_NE(call.args.rfind("1,5000", 0), 0u) << call.name;

    // The device refusing the texture: logged, the slot keeps an empty texture.
    device->failCreates = true;
    testing::internal::CaptureStdout();
    tlDispStripLoadTexture(4, &d);
    ASSERT_NE(Held(4), nullptr);
    out = testing::internal::GetCapturedStdout();
    device->failCreates = false;
    EXPECT_NE(out.find("LoadTexture 0xc500000 failed."), std::string::npos) << out;
    EXPECT_FALSE(Held(4)->IsCreated());

    // Data outside the emulated memory: a cleared image, not a wild read.
    const TlTextureDesc outside = Desc(2, 2, RectWord(TL_PIX_RGB565), 0x00001000u);
    tlDispStripLoadTexture(5, &outside);
    EXPECT_EQ(Pixel32(5), 0u);

    EXPECT_EQ(tlGetTextureFreeMemory(), 1);
    EXPECT_EQ(tlSetTextureParam(7, 1), 7);
    EXPECT_EQ(tlTextureEndFrame(9), 9);
}

TEST(TextureMgrOwnership, TheBorrowedSceneTextureIsLeftToTheFrontEnd) {
    auto* device = new RecordingDevice();
    auto* render = new TevraRenderImpl();
    render->AttachDevice(device, true);
    TevraManager* manager = tlCreateManager(render);
    ASSERT_NE(render->GetSceneTexture(), nullptr);
    ASSERT_TRUE(render->GetSceneTexture()->IsCreated()); // made with the front end's pipeline
    g_tevraTextureSlots[kTevraSceneTextureSlot].texture = render->GetSceneTexture();
    tlReleaseTexture(kTevraSceneTextureSlot);
    EXPECT_EQ(g_tevraTextureSlots[kTevraSceneTextureSlot].texture, nullptr);
    EXPECT_TRUE(render->GetSceneTexture()->IsCreated());
    g_tevraTextureSlots[kTevraSceneTextureSlot].texture = render->GetSceneTexture();
    delete manager; // texture manager first, then the front end: one delete of the texture
    EXPECT_EQ(g_tevraManager, nullptr);
    EXPECT_EQ(g_tevraRender, nullptr);
    EXPECT_EQ(GetRenderDevice(), nullptr);
}

} // namespace
