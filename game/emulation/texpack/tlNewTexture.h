#pragma once
// The game's high-resolution 2D art: replacement textures placed in slots 0x4000 + id
// from loose image files or from the two texture packs (the common pack and the pack of
// the game's language), the table that names them, and the small entry points around them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "game/hostlink/GameGlobals.h"

constexpr size_t kTlNewTextureNameSize = 68;

// One row of the replacement-texture table (84 bytes).
struct TlNewTextureInfo {
    int32_t id;
    char name[kTlNewTextureNameSize];
    int32_t width; // 0 where the row gives no size: the slot then takes the image's own
    int32_t height;
    uint8_t hasAlpha;
    uint8_t padding[3];
};
static_assert(sizeof(TlNewTextureInfo) == 84, "a table row is 84 bytes");

constexpr int kTlNewTextureLooseRows = 1270; // rows 0-1269
constexpr int kTlNewTextureCommonRows = 49;  // rows 1270-1318
constexpr int kTlNewTextureRows = kTlNewTextureLooseRows + kTlNewTextureCommonRows;
constexpr int kTlNewTextureLanguageRows = 26;
constexpr int kTlNewTextureMaxId = 1270;
constexpr size_t kTlLanguagePackNameSize = 16;

constexpr const char* kTlCommonPackName = "NewTexture\\LITTLE_ENDIAN\\common.pak";
constexpr const char* kTlPackFolder = "NewTexture\\LITTLE_ENDIAN\\";

struct TlNewTextureLanguageRow {
    int32_t id;
    const char* baseName;
    int32_t width;
    int32_t height;
    uint8_t hasAlpha;
};

// Pack image map entry: the member's bytes inside its pack, which is held whole in memory
// from the boot to the end of the process.
struct TlNewTexturePackImage {
    uint32_t size = 0;
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t hasAlpha = 0;
};
using TlNewTexturePackMap = std::map<int, TlNewTexturePackImage>;

struct TlNewTextureLoaded {
    int id = 0;
    int row = 0;
    int offset = 0;
};

// ---- tables
const TlNewTextureInfo* tlGetNewTextureTable();
// The language pack name of a game language ("jap.pak" ...); null outside 0-11.
const char* tlGetLanguagePackName(int language);
// The suffix put before the extension of a language image ("" for English); null outside 0-11.
const char* tlGetLanguageSuffix(int language);
// The 26 language rows; language 11 has its own set.
const TlNewTextureLanguageRow* tlGetLanguageRows(int language);

// ---- state
// Looking up an id that is not there adds an empty entry, as the game's lookups do.
TlNewTexturePackMap& tlGetNewTexturePackMap();
const std::map<int, TlNewTextureLoaded>& tlGetLoadedNewTextures();
// The device's memory check; tests put their own in place of the device profile's.
using TlLowMemoryQuery = int (*)();
void tlSetLowMemoryQuery(TlLowMemoryQuery query);
// Texture depth mode: 1 = 32-bit (device format code 2), 0 = ARGB4444 (code 7).
int tlGetNewTextureFormat();

// ---- entry points
// Opens the common pack and the pack of GameLanguageIndex and maps their images by id.
// A second call closes the packs of the first.
void tlLoadNewTexturePacks();
// Closes the two packs and forgets the images mapped into them (the host's shutdown).
void tlReleaseNewTexturePacks();
// A copy of the bytes of a mapped pack image; false (and no bytes) when the entry is empty.
bool tlReadNewTexturePackImage(const TlNewTexturePackImage& image, std::vector<uint8_t>* bytes);
void tlLoadNewTexture(int id, int row, int offset);
void tlLoadNewTextureEx(int id, int row, int offset);
int tlFreeNewTexture(int id);
// Row of the table; null outside it.
const TlNewTextureInfo* tlGetNewTextureInfo(int row);
void* tlDetachSceneTexture(void* value);
int tlGetVideoOutputType();
void tlSetNewTextureOwner(void* owner);
