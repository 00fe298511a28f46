#include "game/emulation/graphics/TevraTextureMgr.h"

#include <cstring>
#include <limits>

#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/rendercore/KitPlaceholder.h"
#include "game/emulation/texture/TextureConverter.h"
#include "game/engine/base/Log.h"

using Quelm::RenderCore::LockedRect;
using Quelm::RenderCore::Texture;
using zv::emu::LoadLE32;

TevraTextureMgr* g_tevraTextureMgr = nullptr;
TevraTextureNameMap* g_tevraTextureNameMap = nullptr;
TevraTextureSlot* g_tevraTextureSlots = nullptr;
TevraPaletteTable* g_tevraPaletteTable = nullptr;
static_assert(sizeof(TevraPaletteTable::entries) / sizeof(uint16_t) == kTevraPaletteEntries,
              "the converter reads the table the manager allocates");

namespace {

constexpr int kDeviceFormatArgb8888 = 2;
constexpr int kDeviceFormatRgb565 = 4;
constexpr int kDeviceFormatArgb4444 = 7;

// Bytes that may be read from p: up to the end of the emulated memory when p lies in it.
// A table of the program's own (outside the block) is trusted up to its terminator.
size_t ReadableBytes(const void* p) {
    const uint8_t* base = tlGetMainMemory();
    const auto* b = static_cast<const uint8_t*>(p);
    if (base != nullptr && b >= base && b <= base + kTlMainMemorySize)
        return static_cast<size_t>(base + kTlMainMemorySize - b);
    return std::numeric_limits<size_t>::max();
}

// Entry index of a list, only when every entry before it is a real one: an index past the
// list's terminator names no texture and must not read whatever follows the list.
bool ListEntryBeforeTerminator(const void* list, int index, TlTextureDesc* out) {
    // Data images refer to their lists by console address; a host pointer passes unchanged.
    list = tlToHostAddress(list);
    if (list == nullptr || index < 0) return false;
    const size_t size = ReadableBytes(list);
    for (int i = 0; i <= index; ++i) {
        TlTextureDesc desc;
        if (!tlReadTextureListEntry(list, size, static_cast<size_t>(i), &desc)) return false;
        if (desc.data == kTlTextureListEnd) return false;
        if (i == index) *out = desc;
    }
    return true;
}

// Entry index of a palette-bank array; false when it would lie past the end of the
// emulated memory (a list longer than its bank array, placed at the top of the block).
bool ReadBank(const int32_t* banks, size_t index, int32_t* out) {
    banks = static_cast<const int32_t*>(tlToHostAddress(banks));
    if (banks == nullptr) return false;
    const size_t readable = ReadableBytes(banks);
    if (index >= readable / sizeof(int32_t)) return false;
    *out = static_cast<int32_t>(LoadLE32(banks + index));
    return true;
}

int BankOffset(const int32_t* banks, size_t index) {
    if (banks == nullptr) return 0;
    int32_t bank = 0;
    if (!ReadBank(banks, index, &bank)) return -1;
    const int64_t offset = static_cast<int64_t>(bank) * 16;
    // An offset no palette can reach converts as a cleared image.
    if (offset < 0 || offset > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(offset);
}

bool IsPaletteKind(uint32_t format) {
    const uint32_t kind = TlTextureStorageKind(format);
    return kind == TL_TEX_PALETTE4 || kind == TL_TEX_PALETTE8;
}

} // namespace

// Most of the 0x4400 slots are never filled in a session; a zeroed table leaves their pages
// untaken until a slot is written.
TevraTextureMgr::TevraTextureMgr() : slots_(kTevraTextureSlots) { g_tevraTextureSlots = slots_.get(); }

TevraTextureMgr::~TevraTextureMgr() {
    for (int i = 0; i < kTevraTextureSlots; ++i) DestroySlotTexture(&slots_[i].texture);
    modelBases_.clear();
    if (g_tevraTextureSlots == slots_.get()) g_tevraTextureSlots = nullptr;
}

TevraTextureSlot* TevraTextureMgr::GetSlot(int index) { return ValidSlot(index) ? &slots_[index] : nullptr; }

int TevraTextureMgr::GetModelBase(const void* model) const {
    auto it = modelBases_.find(reinterpret_cast<uintptr_t>(model));
    return it != modelBases_.end() ? it->second : -1;
}

void TevraTextureMgr::TakeDescriptor(TevraTextureSlot& slot, const TlTextureDesc& desc) {
    slot.format = desc.format;
    slot.width = desc.width;
    slot.height = desc.height;
    slot.dataAddress = desc.data;
    const std::string& name = g_tevraTextureNameMap != nullptr ? g_tevraTextureNameMap->GetCurrentName() : "";
    if (!name.empty()) {
        std::memset(slot.name, 0, sizeof(slot.name));
        std::memcpy(slot.name, name.data(), std::min(name.size(), kTevraSlotNameSize - 1));
    }
}

void TevraTextureMgr::ConvertAndUpload(TevraTextureSlot& slot, int allLevels, int paletteOffset, int mipmap) {
    const void* data = tlMapConsoleAddress(static_cast<uintptr_t>(slot.dataAddress));
    TevraTextureConverter converter(g_tevraPaletteTable != nullptr ? g_tevraPaletteTable->entries : nullptr,
                                    kTevraPaletteEntries);
    converter.Convert(data, slot.width, slot.height, slot.format, allLevels, paletteOffset);
    slot.hasAlpha = converter.hasAlpha;
    // The top level is the last width x height pixels, whether the output holds the whole
    // chain or that level alone.
    const size_t top =
        static_cast<size_t>(slot.width > 0 ? slot.width : 0) * static_cast<size_t>(slot.height > 0 ? slot.height : 0);
    const uint32_t* pixels = nullptr;
    if (converter.output != nullptr && top > 0 && converter.outputPixels >= top)
        pixels = converter.output + (converter.outputPixels - top);
    UploadTexture(&slot.texture, pixels, slot.hasAlpha, slot.width, slot.height, mipmap, tlKeepTextures32(),
                  slot.dataAddress);
}

void TevraTextureMgr::UploadTexture(Texture** slotTexture, const uint32_t* pixels, int hasAlpha, int width, int height,
                                    int mipmap, int keep32, TlConsoleAddress dataAddress) {
    if (slotTexture == nullptr) return;
    DestroySlotTexture(slotTexture);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        // No pixels came out (a size the converter refuses): no device texture is made for
        // it, rather than one of whatever size the descriptor claims.
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_ERROR, "LoadTexture 0x%x failed.", dataAddress);
        return;
    }
    const int format =
        keep32 == 1 ? kDeviceFormatArgb8888 : (hasAlpha != 0 ? kDeviceFormatArgb4444 : kDeviceFormatRgb565);
    auto* texture = new Texture();
    *slotTexture = texture;
    texture->Create(Quelm::RenderCore::kTexture2D, width, height, 1, format, mipmap != 0 ? 0 : 1, 0, 0);
    LockedRect locked;
    const int bpp = format == kDeviceFormatArgb8888 ? 4 : 2;
    if (!texture->IsCreated() || !texture->Lock(0, &locked, nullptr) || locked.data == nullptr ||
        locked.pitch < width * bpp) {
        if (texture->GetLockedLevel() != -1) texture->Unlock();
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_ERROR, "LoadTexture 0x%x failed.", dataAddress);
        return;
    }
    auto* dst = static_cast<uint8_t*>(locked.data);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        if (format == kDeviceFormatArgb8888) {
            std::memcpy(out, row, static_cast<size_t>(width) * 4);
            continue;
        }
        auto* out16 = reinterpret_cast<uint16_t*>(out);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24, r = (p >> 16) & 0xFFu, g = (p >> 8) & 0xFFu, b = p & 0xFFu;
            uint16_t v;
            if (format == kDeviceFormatArgb4444) {
                v = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
            } else {
                v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            }
            std::memcpy(out16 + x, &v, sizeof(v));
        }
    }
    texture->Unlock();
    // Known from the 32-bit words even when the device keeps 16 bits (words 0xAARRGGBB:
    // blue first in memory).
    texture->SetKitPlaceholder(Quelm::RenderCore::FindKitPlaceholder(reinterpret_cast<const uint8_t*>(pixels), width,
                                                                     height, width * 4, true));
    if (mipmap != 0) texture->GenerateMipmaps();
}

void TevraTextureMgr::DestroySlotTexture(Texture** slotTexture) {
    if (slotTexture == nullptr || *slotTexture == nullptr) return;
    // The scene texture placed in its slot is the render front end's; it frees it itself.
    const bool borrowed = g_tevraRender != nullptr && *slotTexture == g_tevraRender->GetSceneTexture();
    if (!borrowed) delete *slotTexture;
    *slotTexture = nullptr;
}

int TevraTextureMgr::LoadList(const void* list, const int32_t* banks) {
    list = tlToHostAddress(list);
    if (list == nullptr) return 1;
    const size_t size = ReadableBytes(list);
    TlTextureDesc desc;
    int64_t slot = baseSlot_;
    for (size_t i = 0; tlReadTextureListEntry(list, size, i, &desc); ++i, ++slot) {
        if (desc.data == kTlTextureListEnd) break;
        if (slot < 0 || slot >= kTevraTextureSlots) continue;
        TevraTextureSlot& s = slots_[slot];
        if (s.texture != nullptr && s.dataAddress == desc.data) continue;
        TakeDescriptor(s, desc);
        const int offset = IsPaletteKind(desc.format) ? BankOffset(banks, i) : 0;
        ConvertAndUpload(s, 0, offset, 0);
    }
    return 1;
}

int TevraTextureMgr::ReleaseList(const void* list) {
    list = tlToHostAddress(list);
    if (list == nullptr) return 1;
    const size_t size = ReadableBytes(list);
    TlTextureDesc desc;
    int64_t slot = baseSlot_;
    for (size_t i = 0; tlReadTextureListEntry(list, size, i, &desc); ++i, ++slot) {
        if (desc.data == kTlTextureListEnd || slot >= kTevraTextureSlots) break;
        if (slot < 0) continue;
        slots_[slot].dataAddress = 0;
        DestroySlotTexture(&slots_[slot].texture);
    }
    return 1;
}

int TevraTextureMgr::LoadModelTextures(const void* model, const void* modelList, int translate) {
    const auto* m = static_cast<const uint8_t*>(translate != 0 ? tlMapConsoleAddress(model) : model);
    if (m == nullptr) return 0;
    const size_t size = ReadableBytes(m);
    if (size < 4 || LoadLE32(m) == 0xFFFFFFFFu) return 0;
    // Material records from byte 24: first word negative; texture index at byte 32; the next
    // record 80 bytes on plus the size word at byte 76 rounded down to 4; a 0 ends the chain.
    size_t offset = 24;
    while (offset <= size && size - offset >= 80) {
        const auto first = static_cast<int32_t>(LoadLE32(m + offset));
        // A positive first word is no material record: the walk cannot tell where the next
        // one starts, so the chain ends there.
        if (first >= 0) break;
        const auto index = static_cast<int32_t>(LoadLE32(m + offset + 32));
        const int64_t slot = static_cast<int64_t>(baseSlot_) + index;
        // Only -1 means "no texture"; any other negative index, or one that would run past
        // the slot table, names no slot at all.
        if (index >= 0 && slot >= 0 && slot < kTevraTextureSlots) LoadSlot(modelList, nullptr, index, baseSlot_);
        // In 64 bits: a size word near 0xFFFFFFB0 wrapped a 32-bit step to 0 and the walk
        // never ended. A step is at least one record, so the walk always advances.
        const uint64_t step = uint64_t{80} + (LoadLE32(m + offset + 76) & ~3u);
        if (step > size - offset) break;
        offset += step;
    }
    modelBases_[reinterpret_cast<uintptr_t>(model)] = baseSlot_;
    return 1;
}

int TevraTextureMgr::LoadSlot(const void* list, const int32_t* banks, int index, int base) {
    const int64_t slotIndex = static_cast<int64_t>(base) + index;
    if (slotIndex < 0 || slotIndex >= kTevraTextureSlots) return 1;
    TlTextureDesc desc;
    if (!ListEntryBeforeTerminator(list, index, &desc)) return 1;
    TevraTextureSlot& s = slots_[slotIndex];
    if (s.texture != nullptr && s.dataAddress == desc.data && s.format == desc.format) return 1;
    TakeDescriptor(s, desc);
    // The bank value as it stands (no bank scaling here); a bank past the end of the memory
    // reaches no palette entry.
    int offset = 0;
    if (IsPaletteKind(desc.format) && banks != nullptr) {
        int32_t bank = 0;
        offset = ReadBank(banks, static_cast<size_t>(index), &bank) ? bank : -1;
    }
    ConvertAndUpload(s, TlTextureKindHasMipmaps(TlTextureStorageKind(desc.format)) ? 1 : 0, offset, 1);
    return 1;
}

TevraTextureSlot* TevraTextureMgr::FindModelSlot(const void* material, const void* model) {
    // The texture index is the word at byte 32; a record cut off by the end of the memory
    // has none.
    if (material == nullptr || ReadableBytes(material) < 36) return nullptr;
    const auto index = static_cast<int32_t>(LoadLE32(static_cast<const uint8_t*>(material) + 32));
    if (index < 0) return nullptr;
    auto it = modelBases_.find(reinterpret_cast<uintptr_t>(model));
    const int64_t slot = static_cast<int64_t>(it != modelBases_.end() ? it->second : 0) + index;
    if (slot < 0 || slot >= kTevraTextureSlots) return nullptr;
    return &slots_[slot];
}

int TevraTextureMgr::LoadEntry(int slot, const TlTextureDesc& desc) {
    if (!ValidSlot(slot)) return 1;
    TevraTextureSlot& s = slots_[slot];
    TakeDescriptor(s, desc);
    const int mipmap = mipmapHook_ != nullptr ? mipmapHook_(desc.width, desc.height, desc.data) : 1;
    ConvertAndUpload(s, 0, 0, mipmap);
    if (afterLoadHook_ != nullptr) afterLoadHook_(slot);
    return 1;
}

int TevraTextureMgr::ReloadSlot(int slot) {
    if (!ValidSlot(slot)) return 0;
    TevraTextureSlot& s = slots_[slot];
    if (s.dataAddress == 0) return 0;
    ConvertAndUpload(s, 0, 0, 1);
    if (afterReloadHook_ != nullptr) afterReloadHook_(slot);
    return 1;
}

void TevraTextureMgr::ReleaseSlot(int slot) {
    if (!ValidSlot(slot)) return;
    slots_[slot].dataAddress = 0;
    DestroySlotTexture(&slots_[slot].texture);
}

// ---------------------------------------------------------------- entry points

void* tlInitPalette(void* area, int /*size*/) {
    if (g_tevraPaletteTable == nullptr) g_tevraPaletteTable = new TevraPaletteTable();
    return area;
}

void tlFreePalette() {
    delete g_tevraPaletteTable;
    g_tevraPaletteTable = nullptr;
}

void tlSetPalette(int first, const uint16_t* entries, int count) {
    if (g_tevraPaletteTable == nullptr || entries == nullptr || first < 0 || count <= 0) return;
    if (static_cast<size_t>(first) >= kTevraPaletteEntries) return;
    // Entries past the table's 2048 are dropped, and so are those a source at the top of the
    // emulated memory does not have.
    size_t n = std::min(static_cast<size_t>(count), kTevraPaletteEntries - static_cast<size_t>(first));
    n = std::min(n, ReadableBytes(entries) / sizeof(uint16_t));
    std::memcpy(g_tevraPaletteTable->entries + first, entries, n * sizeof(uint16_t));
}

int tlSetTextureBase(int slot) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->SetBaseSlot(slot);
    return slot;
}

int tlLoadTexList(const void* list, const int32_t* banks) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->LoadList(list, banks);
    return 1;
}

int tlLoadTextureList(const void* list, const int32_t* banks) { return tlLoadTexList(list, banks); }

int tlReleaseTexList(const void* list, int /*ignored*/) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->ReleaseList(list);
    return 1;
}

int tlLoadModelTextures(const void* model, const void* modelList, int translate) {
    return g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->LoadModelTextures(model, modelList, translate) : 0;
}

int tlDispStripLoadTexture(int slot, const void* desc) {
    if (g_tevraTextureMgr == nullptr || desc == nullptr) return 1;
    TlTextureDesc d;
    if (!tlReadTextureDesc(desc, std::min(ReadableBytes(desc), kTlTextureDescSize), &d)) return 1;
    return g_tevraTextureMgr->LoadEntry(slot, d);
}

int tlReloadTexture(int slot, int /*ignored*/) {
    return g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->ReloadSlot(slot) : 0;
}

void tlReleaseTexture(int slot) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->ReleaseSlot(slot);
}

const char* tlSetTextureName(const char* name) {
    if (g_tevraTextureNameMap != nullptr) g_tevraTextureNameMap->SetCurrentName(name);
    return name;
}

int tlGetTextureFreeMemory() { return 1; }
int tlSetTextureParam(int value, int /*ignored*/) { return value; }
int tlTextureEndFrame(int value) { return value; }
int tlSetTextureMode(int mode, int /*ignored*/) { return mode; }
void* tlInitTextureMemory(void* area, int /*size0*/, int /*size1*/) { return area; }

void tlSetMipmapHook(TlMipmapHook hook) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->SetMipmapHook(hook);
}

void tlSetTextureLoadedHook(TlTextureSlotHook hook) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->SetAfterLoadHook(hook);
}

void tlSetTextureReloadedHook(TlTextureSlotHook hook) {
    if (g_tevraTextureMgr != nullptr) g_tevraTextureMgr->SetAfterReloadHook(hook);
}
