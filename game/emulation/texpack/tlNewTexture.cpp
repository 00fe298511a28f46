/*
 * Puts high-resolution replacement pictures into texture-manager slots, each built from a loose
 * image file or from the bytes of a pack member. tlLoadNewTexturePacks has to run before a
 * pack-backed id is loaded: it opens the common pack and the language pack and notes in g_packMap
 * where each id's bytes lie in memory. tlLoadNewTexture then picks the source by id, builds the
 * texture in the id's slot and records the request in g_loaded; tlFreeNewTexture undoes both. The
 * map holds bare pointers into the packs kept by g_packers, so both are dropped together.
 */
#include "game/emulation/texpack/tlNewTexture.h"

#include <climits>
#include <list>
#include <memory>
#include <string>

#include "game/hostlink/DeviceMemory.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/texpack/tlTexPackLoad.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/engine/packer/Packer.h"
#include "game/hostlink/AssetMisses.h"

using Quelm::RenderCore::Texture;

namespace {

using PackerHandle = std::unique_ptr<Quelm::Packer::PackerImpl, void (*)(Quelm::Packer::PackerImpl*)>;

// The two packers, the common pack's and the language pack's, each holding its whole pack
// in memory from the boot to the end of the process: the map's entries point into them.
PackerHandle g_packers[2] = {PackerHandle(nullptr, &Quelm::Packer::DestroyPacker),
                             PackerHandle(nullptr, &Quelm::Packer::DestroyPacker)};
// Keyed by id and shared by both packs. The language pack is mapped second, so its picture
// replaces a common one with the same id.
TlNewTexturePackMap g_packMap;
// The requests by id, kept even when the picture did not decode; tlFreeNewTexture takes its result
// from here.
std::map<int, TlNewTextureLoaded> g_loaded;
// Stays non-null, as tlSetLowMemoryQuery turns null into the device's own check; the loader calls
// it without testing.
TlLowMemoryQuery g_lowMemoryQuery = &IsLowMemory;

// Decides where an id's picture comes from: the table row at row + offset when true, the pack map
// when false. Id 73 can use both: offset 1 reads a file, another offset the pack.
bool LoadsLooseFile(int id, int offset) {
    if (id == 6 || id == 26 || (id >= 49 && id <= 51) || (id >= 58 && id <= 60) || (id >= 125 && id <= 136) ||
        (id >= 181 && id <= 218) || (id >= 220 && id <= 226) || (id >= 268 && id <= 270))
        return true;
    return id == 73 && offset == 1;
}

// A pack member can map to the id: some common row or language row (of either set) names it.
bool AnyPackRowNames(int id) {
    const TlNewTextureInfo* table = tlGetNewTextureTable();
    for (int i = 0; table != nullptr && i < kTlNewTextureCommonRows; ++i)
        if (table[kTlNewTextureLooseRows + i].id == id) return true;
    for (int language : {int(GAME_LANGUAGE_ENG), int(GAME_LANGUAGE_RUS)}) {
        const TlNewTextureLanguageRow* rows = tlGetLanguageRows(language);
        for (int i = 0; i < kTlNewTextureLanguageRows; ++i)
            if (rows[i].id == id) return true;
    }
    return false;
}

// Here row is the sum of row and offset, not the caller's row: id 49 asked for with row 513 and
// offset 1 is row 514 and gets no substitute.
bool HasPvrSubstitute(int id, int row) { return (id == 49 && row != 514) || (id >= 128 && id <= 136) || id == 268; }

// Every member of the pack whose name holds one of the names maps to that name's id: the
// first name found decides. The pack is loaded whole and kept, so its pictures stay as they
// were at the boot whatever becomes of the file.
template <typename NameOf>
void MapPack(int pack, const std::string& name, int count, NameOf nameOf) {
    const std::string path = GetResourcePath(Quelm::Base::NormalizePath(Quelm::Base::ToLower(name)));
    // The local handle destroys the packer on the early return below, so a pack that cannot be
    // used leaves g_packers as it was.
    PackerHandle packer(Quelm::Packer::CreatePacker(), &Quelm::Packer::DestroyPacker);
    packer->SetLoadMode(Quelm::Packer::PAK_LOAD_WHOLE);
    const Quelm::Packer::PakFile* pak = packer->OpenPak(path.c_str());
    std::list<std::string> members;
    if (pak != nullptr) pak->ListNames(&members);
    // A pack that did not open and one that lists no names both leave the list empty and end here.
    if (members.empty()) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "Texture pack %s is missing or damaged.", name.c_str());
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Picture, "texture pack " + name);
        return;
    }
    for (const std::string& member : members) {
        Quelm::Packer::PakEntryInfo entry;
        if (!pak->FindEntry(member.c_str(), &entry)) continue;
        for (int i = 0; i < count; ++i) {
            const TlNewTextureLanguageRow row = nameOf(i);
            // This is a substring test, so a member may carry a folder before the name, but a
            // short name also matches inside a longer one. The order of the rows therefore
            // matters. Only the row's name is lowered, not the member's.
            if (member.find(Quelm::Base::ToLower(row.baseName)) == std::string::npos) continue;
            // The whole load has checked that every member's bytes are there.
            if (entry.size == 0 || entry.data == nullptr || entry.size > INT_MAX) {
                Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "Texture pack %s: member %s is empty.", name.c_str(),
                                 member.c_str());
                // The member is given up, not offered to later rows; an entry already mapped for
                // this id stays.
                break;
            }
            // When two members match the same id, the later one in the list overwrites the
            // earlier.
            TlNewTexturePackImage& image = g_packMap[row.id];
            image.size = entry.size;
            image.data = entry.data;
            image.width = row.width;
            image.height = row.height;
            image.hasAlpha = row.hasAlpha;
            break;
        }
    }
    // Keeps the pack's memory alive for the pointers just stored. Moving the handle does not move
    // the packer itself, so they stay valid.
    g_packers[pack] = std::move(packer);
}

TevraTextureSlot* NewTextureSlot(int id) {
    if (g_tevraTextureMgr == nullptr) return nullptr;
    return g_tevraTextureMgr->GetSlot(kTevraExtraTextureSlotBase + id);
}

} // namespace

TlNewTexturePackMap& tlGetNewTexturePackMap() { return g_packMap; }
const std::map<int, TlNewTextureLoaded>& tlGetLoadedNewTextures() { return g_loaded; }
void tlSetLowMemoryQuery(TlLowMemoryQuery query) { g_lowMemoryQuery = query != nullptr ? query : &IsLowMemory; }
int tlGetNewTextureFormat() { return tlKeepTextures32() ? 2 : 7; }

void tlReleaseNewTexturePacks() {
    // The entries go before the memory they point into.
    g_packMap.clear();
    for (PackerHandle& packer : g_packers) packer.reset();
}

bool tlReadNewTexturePackImage(const TlNewTexturePackImage& image, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (image.size == 0 || image.data == nullptr) return false;
    bytes->assign(image.data, image.data + image.size);
    return true;
}

void tlLoadNewTexturePacks() {
    // A second call maps the packs afresh.
    tlReleaseNewTexturePacks();

    const TlNewTextureInfo* table = tlGetNewTextureTable();
    // The common rows follow the loose ones in the same table: i = 0 is row 1270 and i = 48 is row
    // 1318.
    MapPack(0, kTlCommonPackName, kTlNewTextureCommonRows, [table](int i) {
        const TlNewTextureInfo& r = table[kTlNewTextureLooseRows + i];
        return TlNewTextureLanguageRow{r.id, r.name, r.width, r.height, r.hasAlpha};
    });

    const int language = static_cast<int>(GameLanguageIndex);
    const char* packName = tlGetLanguagePackName(language);
    // Without a language pack the common images mapped above stay usable.
    if (packName == nullptr) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "No texture pack for language %d.", language);
        return;
    }
    const std::string languagePack = std::string(kTlPackFolder) + packName;
    const TlNewTextureLanguageRow* rows = tlGetLanguageRows(language);
    const std::string suffix = tlGetLanguageSuffix(language);
    // Owns the finished names for the whole MapPack call, since a row carries only a pointer to
    // its name.
    std::vector<std::string> names(kTlNewTextureLanguageRows);
    for (int i = 0; i < kTlNewTextureLanguageRows; ++i) {
        const std::string base = rows[i].baseName;
        const size_t dot = base.rfind('.');
        // The suffix goes before the last dot: "a.b.png" with "_x" becomes "a.b_x.png". A name
        // without a dot gets it at the end.
        names[size_t(i)] = dot == std::string::npos ? base + suffix : base.substr(0, dot) + suffix + base.substr(dot);
    }
    MapPack(1, languagePack, kTlNewTextureLanguageRows, [&](int i) {
        TlNewTextureLanguageRow r = rows[i];
        r.baseName = names[size_t(i)].c_str();
        return r;
    });
}

void tlLoadNewTexture(int id, int row, int offset) {
    // Slots stop at 0x4400: ids from 1024 on (and negative ids) have no slot to go to.
    TevraTextureSlot* slot = id >= 0 && id <= kTlNewTextureMaxId ? NewTextureSlot(id) : nullptr;
    // A filled slot is left alone, whatever row is asked for. To change the picture of an id, free
    // it first.
    if (slot == nullptr || slot->texture != nullptr) return;

    const bool loose = LoadsLooseFile(id, offset);
    // Added in 64 bits so that the sum cannot overflow before the range check: 1300 + 18 = 1318
    // passes, 1319 is refused.
    const long long wideRow = static_cast<long long>(row) + offset;
    if (loose && (wideRow < 0 || wideRow >= kTlNewTextureRows)) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "NewTexture %d: row %lld is outside the table.", id, wideRow);
        return;
    }
    const int tableRow = static_cast<int>(wideRow);

    // From here the slot counts as filled, even if decoding fails, and later calls for this id
    // return early.
    slot->texture = new Texture();
    if (loose) {
        const TlNewTextureInfo& info = tlGetNewTextureTable()[tableRow];
        std::string name = info.name;
        // The length test protects the replace below, where size() - 3 would wrap around for a
        // shorter name.
        const bool pvr = g_lowMemoryQuery() != 0 && HasPvrSubstitute(id, tableRow) && name.size() >= 3;
        if (pvr) name.replace(name.size() - 3, 3, "pvr");
        const int format = pvr ? 0 : tlGetNewTextureFormat();
        TexPackCreateFromFile(slot->texture, name, format, 1, 512);
        // Must follow the decoding, as a row without a size falls back to the texture's own. Width
        // and height fall back separately.
        slot->width = info.width > 0 ? info.width : slot->texture->GetWidth();
        slot->height = info.height > 0 ? info.height : slot->texture->GetHeight();
        slot->hasAlpha = info.hasAlpha;
    } else {
        const TlNewTexturePackImage& image = g_packMap[id];
        // The title asks for an id (275) that no pack row names: no data can carry it, so
        // its empty texture is the game's own and no sign of a missing picture.
        if (image.size != 0 || AnyPackRowNames(id)) {
            // An id that a row names but no pack supplied still goes to the decoder, with zero
            // bytes.
            std::vector<uint8_t> bytes;
            tlReadNewTexturePackImage(image, &bytes);
            TexPackCreateFromBytes(slot->texture, bytes.data(), uint32_t(bytes.size()), tlGetNewTextureFormat(), 1, 512,
                                   id);
        }
        slot->hasAlpha = image.hasAlpha == 1 ? 1 : 0;
        // Pack pictures take their decoded size; the width and height in the map entry are not
        // used here.
        slot->width = slot->texture->GetWidth();
        slot->height = slot->texture->GetHeight();
    }
    g_loaded[id] = TlNewTextureLoaded{id, row, offset};
}

void tlLoadNewTextureEx(int id, int row, int offset) { tlLoadNewTexture(id, row, offset); }

int tlFreeNewTexture(int id) {
    TevraTextureSlot* slot = id >= 0 && id <= kTlNewTextureMaxId ? NewTextureSlot(id) : nullptr;
    // The slot is emptied even when g_loaded has no entry for the id; the result tells only
    // whether there was one, so a second call returns 0.
    if (slot != nullptr) g_tevraTextureMgr->DestroySlotTexture(&slot->texture);
    return g_loaded.erase(id) != 0 ? 1 : 0;
}

const TlNewTextureInfo* tlGetNewTextureInfo(int row) {
    const TlNewTextureInfo* table = tlGetNewTextureTable();
    return table != nullptr && row >= 0 && row < kTlNewTextureRows ? &table[row] : nullptr;
}

void* tlDetachSceneTexture(void* value) {
    if (g_tevraTextureMgr != nullptr) {
        TevraTextureSlot* slot = g_tevraTextureMgr->GetSlot(kTevraSceneTextureSlot);
        // Clears the pointer without destroying the texture, which must then be released by
        // whoever else holds it.
        if (slot != nullptr) slot->texture = nullptr;
    }
    return value;
}

int tlGetVideoOutputType() { return 2; }

void tlSetNewTextureOwner(void*) {}
