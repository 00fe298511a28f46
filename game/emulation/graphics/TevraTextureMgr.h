#pragma once
// The console library's texture table: 0x4400 slots filled from texture lists at a base
// slot, from the texture lists of models, or one descriptor at a time, each owning one
// device texture made from the converter's 32-bit output (kept 32-bit or packed to 16
// bits), and the shared palette table the palette kinds are recoloured through.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "game/emulation/memory/MainMemory.h"
#include "game/engine/base/ZeroedArray.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/engine/rendercore/RenderResource.h"

constexpr int kTevraTextureSlots = 0x4400;
constexpr int kTevraSceneTextureSlot = 0x3FFD;
constexpr int kTevraLogoTextureSlot = 0x3FFF;
constexpr int kTevraExtraTextureSlotBase = 0x4000; // fonts and replacement textures
constexpr size_t kTevraSlotNameSize = 20;

struct TevraTextureSlot {
    Quelm::RenderCore::Texture* texture = nullptr; // owned; null when empty
    uint32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    TlConsoleAddress dataAddress = 0; // 0 marks a released slot
    uint8_t hasAlpha = 0;
    char name[kTevraSlotNameSize] = {};
};

// Non-zero: build mip levels for a texture of that size and data.
using TlMipmapHook = int (*)(int width, int height, TlConsoleAddress data);
using TlTextureSlotHook = void (*)(int slot);

// The current texture name: copied into every slot loaded while it is not empty.
class TevraTextureNameMap {
public:
    TevraTextureNameMap() = default;
    virtual ~TevraTextureNameMap() = default;
    void SetCurrentName(const char* name) { current_ = name != nullptr ? name : ""; }
    const std::string& GetCurrentName() const { return current_; }

private:
    std::string current_;
};

class TevraTextureMgr {
public:
    TevraTextureMgr();
    virtual ~TevraTextureMgr();
    TevraTextureMgr(const TevraTextureMgr&) = delete;
    TevraTextureMgr& operator=(const TevraTextureMgr&) = delete;

    // Lists are arrays of 16-byte descriptors ended by a data address of 0xFFFFFFFF;
    // banks (or null) gives each entry's palette bank.
    int LoadList(const void* list, const int32_t* banks);
    int ReleaseList(const void* list);
    // 0 for an empty model (first word -1), else 1.
    int LoadModelTextures(const void* model, const void* modelList, int translate);
    int LoadSlot(const void* list, const int32_t* banks, int index, int base);
    // The slot of a material record's texture for a model loaded earlier; null for none.
    TevraTextureSlot* FindModelSlot(const void* material, const void* model);
    TevraTextureSlot* GetSlot(int index);
    int LoadEntry(int slot, const TlTextureDesc& desc);
    int ReloadSlot(int slot);
    void ReleaseSlot(int slot);
    void UploadTexture(Quelm::RenderCore::Texture** slotTexture, const uint32_t* pixels, int hasAlpha, int width,
                       int height, int mipmap, int keep32, TlConsoleAddress dataAddress);
    void DestroySlotTexture(Quelm::RenderCore::Texture** slotTexture);

    void SetMipmapHook(TlMipmapHook hook) { mipmapHook_ = hook; }
    void SetAfterLoadHook(TlTextureSlotHook hook) { afterLoadHook_ = hook; }
    void SetAfterReloadHook(TlTextureSlotHook hook) { afterReloadHook_ = hook; }

    int GetBaseSlot() const { return baseSlot_; }
    void SetBaseSlot(int slot) { baseSlot_ = slot; }
    // The base slot recorded for a model; -1 when the model was never loaded.
    int GetModelBase(const void* model) const;

private:
    bool ValidSlot(int slot) const { return slot >= 0 && slot < kTevraTextureSlots; }
    void TakeDescriptor(TevraTextureSlot& slot, const TlTextureDesc& desc);
    // Converts and uploads one descriptor into a slot.
    void ConvertAndUpload(TevraTextureSlot& slot, int allLevels, int paletteOffset, int mipmap);

    Quelm::Base::ZeroedArray<TevraTextureSlot> slots_;
    int baseSlot_ = 0;
    std::map<uintptr_t, int> modelBases_;
    TlMipmapHook mipmapHook_ = nullptr;
    TlTextureSlotHook afterLoadHook_ = nullptr;
    TlTextureSlotHook afterReloadHook_ = nullptr;
};

// Published by the graphics manager (null without one).
extern TevraTextureMgr* g_tevraTextureMgr;
extern TevraTextureNameMap* g_tevraTextureNameMap;
// The slot array, for the game and its glue; set while a texture manager exists.
extern TevraTextureSlot* g_tevraTextureSlots;
// The shared palette table: 2048 16-bit entries (bank n starts at entry 16 n).
struct TevraPaletteTable {
    uint16_t entries[2048];
};
// Null until tlInitPalette and after tlFreePalette.
extern TevraPaletteTable* g_tevraPaletteTable;

// ---- entry points
void* tlInitPalette(void* area, int size);
void tlFreePalette();
void tlSetPalette(int first, const uint16_t* entries, int count);
int tlSetTextureBase(int slot);
int tlLoadTexList(const void* list, const int32_t* banks);
int tlLoadTextureList(const void* list, const int32_t* banks);
int tlReleaseTexList(const void* list, int ignored);
int tlLoadModelTextures(const void* model, const void* modelList, int translate);
int tlDispStripLoadTexture(int slot, const void* desc);
int tlReloadTexture(int slot, int ignored);
void tlReleaseTexture(int slot);
const char* tlSetTextureName(const char* name);
int tlGetTextureFreeMemory();
int tlSetTextureParam(int value, int ignored);
int tlTextureEndFrame(int value);
int tlSetTextureMode(int mode, int ignored);
void* tlInitTextureMemory(void* area, int size0, int size1);
void tlSetMipmapHook(TlMipmapHook hook);
void tlSetTextureLoadedHook(TlTextureSlotHook hook);
void tlSetTextureReloadedHook(TlTextureSlotHook hook);
