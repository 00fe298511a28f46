/*
 * Corrects how particular console models and textures are drawn, recognising them by fixed console
 * addresses, at times together with the course texture set or the stage. tlRegisterRenderHooks
 * installs the functions as hooks; most of them get a texture or model address and answer through
 * their result or the pointers passed in. The two texture hooks look up a slot's address after a
 * load or reload and swap in a picture from the map that tlLoadNewTexturePacks fills, so without
 * mapped packs the console texture stays. The state kept between calls is g_toggles, which some
 * value rules flip.
 */
#include "game/emulation/texpack/tlRenderFix.h"

#include <bit>
#include <cstring>

#include "game/hostlink/GameGlobals.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlModelData.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/emulation/texpack/tlTexPackLoad.h"
#include "game/engine/base/Log.h"

namespace {

// Console texture address to pack image id, whatever the course or stage. Each address stands here
// once, so the order is free; several addresses may share an id, as 0x0CBFAC80 and 0x0CC080C0 do
// with 121.
constexpr TlAfterLoadRow kAfterLoad[kTlAfterLoadRows] = {
    {0x0CBFAC80, 121}, {0x0CC080C0, 121}, {0x0CBFB9E0, 113}, {0x0CC08E20, 113}, {0x0CC46F80, 114}, {0x0CC56080, 114},
    {0x0CC47CE0, 115}, {0x0CC56DE0, 115}, {0x0CC48A40, 116}, {0x0CC57B40, 116}, {0x0CC0DBC0, 119}, {0x0CC00780, 119},
    {0x0CC04B40, 112}, {0x0CBF7700, 112}, {0x0CC0A640, 111}, {0x0CBFD200, 111}, {0x0CC0F5C0, 122}, {0x0CC1CA00, 122},
    {0x0CBCB5E0, 123}, {0x0CBED7E0, 104}, {0x0CC0B3A0, 117}, {0x0CBFDF60, 117},
};

// A row with kTlAnyAddress replaces any slot reloaded on its set and stage. Each pair of set and
// stage occurs once; if a pair gets a second row, the one with an address must come before the
// wildcard, as the first match wins.
constexpr TlAfterReloadRow kAfterReload[kTlAfterReloadRows] = {
    {0, 8, 0x0CE98000, 118},     {1, 1, 0x0CE98000, 118},     {0, 10, 0x0CE98000, 124},    {1, 3, kTlAnyAddress, 108},
    {0, 14, kTlAnyAddress, 107}, {1, 5, kTlAnyAddress, 110},  {0, 12, kTlAnyAddress, 105}, {0, 13, kTlAnyAddress, 106},
    {1, 4, kTlAnyAddress, 109},  {0, 21, kTlAnyAddress, 103},
};

// Only the rows whose effect is known; further rows belong with the data images that give
// their addresses a meaning.
constexpr TlMaterialValueRule kValueRules[] = {
    {2, 0x0CB43DA0, TL_VALUE_ADD, 3}, {2, 0x0CB53940, TL_VALUE_SET, 1},   {2, 0x0CB6D600, TL_VALUE_ADD, 9},
    {2, 0x0CB86180, TL_VALUE_SET, 1}, {2, 0x0CB8FCE0, TL_VALUE_SET, 102},
};
// The value of this model ends as 0 with any texture, after the rules have run.
constexpr TlConsoleAddress kValueZeroModel = 0x0C627F40;

// No flag rows and no kept models are known; see tlFixMaterialFlags.
constexpr TlMaterialFlagsRule* kFlagsRules = nullptr;
// With a count of 0 the loops make no pass and the null table is not read; pointer and count have
// to change together.
constexpr size_t kFlagsRuleCount = 0;
constexpr uintptr_t* kPunchModels = nullptr;
constexpr size_t kPunchModelCount = 0;

constexpr uintptr_t kShadowInvertModels[] = {0x0C5FD7D0, 0x0C5FE6B0, 0x0C5FF1C0, 0x0C5FFF40, 0x0C600B80,
                                             0x0C601B60, 0x0C602B48, 0x0C603988, 0x0C603EB0, 0x0C62E290,
                                             0x0C633708, 0x0C636108, 0x0C636BE8, 0x0C6DB800};
constexpr uintptr_t kUnlitModels[] = {0x0C462698, 0x0C462790, 0x0C462888, 0x0C462980, 0x0C5E9BB0};

// The eight patched floats of the special material, relative to the record.
constexpr size_t kPatchOffsets[8] = {92, 124, 156, 188, 228, 260, 292, 324};
// Value i goes to offset i, so offset 92 gets -1166.284 and offset 228 gets -1123.583. The offsets
// step by 32 bytes except for the 40 between 188 and 228, which is why they are listed and not
// computed.
constexpr float kPatchValues[8] = {-1166.284f, -1181.619f, -1166.284f, -1181.619f,
                                   -1123.583f, -1158.583f, -1123.583f, -1158.583f};

uint8_t g_toggles = 0; // bit 0 first toggle, bit 1 second

// T is deduced from both the list and the value, so the two must have the same type.
template <typename T, size_t N>
bool Contains(const T (&list)[N], T value) {
    for (const T& v : list)
        if (v == value) return true;
    return false;
}

// Replaces the slot's texture by the pack image of id; the console texture stays when there
// is no image or it does not decode.
void ReplaceFromPack(TevraTextureSlot* slot, int id, int levels, int flags) {
    std::vector<uint8_t> bytes;
    // The lookup adds an empty entry for an id that no pack supplied, and the empty entry then
    // ends the call here.
    if (!tlReadNewTexturePackImage(tlGetNewTexturePackMap()[id], &bytes)) return;
    auto* texture = new Quelm::RenderCore::Texture();
    if (!TexPackCreateFromBytes(texture, bytes.data(), uint32_t(bytes.size()), tlGetNewTextureFormat(), levels, flags,
                                id)) {
        delete texture;
        return;
    }
    // The old texture goes only once the new one has decoded; destroying it earlier would leave
    // the slot empty after a failure.
    g_tevraTextureMgr->DestroySlotTexture(&slot->texture);
    // The slot keeps the console texture's width and height, unlike in tlLoadNewTexture, which
    // sets them anew.
    slot->texture = texture;
}

} // namespace

const TlAfterLoadRow* tlGetAfterLoadTable() { return kAfterLoad; }
const TlAfterReloadRow* tlGetAfterReloadTable() { return kAfterReload; }

const TlMaterialValueRule* tlGetMaterialValueRules(size_t* count) {
    if (count != nullptr) *count = sizeof(kValueRules) / sizeof(kValueRules[0]);
    return kValueRules;
}

const TlMaterialFlagsRule* tlGetMaterialFlagsRules(size_t* count) {
    if (count != nullptr) *count = kFlagsRuleCount;
    return kFlagsRules;
}

void tlApplyMaterialValueRules(const TlMaterialValueRule* rules, size_t count, TlConsoleAddress texture,
                               uintptr_t model, int* value) {
    if (value == nullptr) return;
    // The first rule that fits both set and texture decides, and a null table counts as empty. In
    // set 2 a value of 4 becomes 7 for 0x0CB43DA0 (add 3) and 102 for 0x0CB8FCE0 (set).
    for (size_t i = 0; rules != nullptr && i < count; ++i) {
        const TlMaterialValueRule& r = rules[i];
        if (r.courseTextureSet != CourseTextureSet || r.texture != texture) continue;
        switch (r.kind) {
        case TL_VALUE_SET: *value = r.amount; break;
        case TL_VALUE_ADD: *value += r.amount; break;
        // The bit is tested before it flips: after a reset the first call adds nothing, the second
        // adds the amount, the third nothing again.
        case TL_VALUE_ADD_EVERY_SECOND_CALL:
            if (g_toggles & 1u) *value += r.amount;
            g_toggles ^= 1u;
            break;
        // Ignores the old value and the amount: after a reset, successive calls give 0, 1, 0, 1.
        case TL_VALUE_SECOND_TOGGLE:
            *value = (g_toggles >> 1) & 1u;
            g_toggles ^= 2u;
            break;
        }
        break;
    }
    // Stands after the loop so that it overrides any rule; a toggle flipped by a rule stays
    // flipped.
    if (model == kValueZeroModel) *value = 0;
}

// The texture hooks read the pack map when they are called, not here, so registering may come
// before the packs are mapped.
void tlRegisterRenderHooks() {
    tlSetMaterialFilterHook(&tlFixMaterialFilter);
    tlSetMaterialFlagsHook(&tlFixMaterialFlags);
    tlSetMaterialValueHook(&tlFixMaterialValue);
    tlSetMaterialModeHook(&tlFixMaterialMode);
    tlSetCullModeHook(&tlFixCullMode);
    tlSetLightingHook(&tlFixLighting);
    tlSetTextureLoadedHook(&tlOnTextureLoaded);
    tlSetTextureReloadedHook(&tlOnTextureReloaded);
    tlSetMipmapHook(&tlFixMipmap);
    tlSetShadowModelHook(&tlFixShadow);
    tlSetMidFlushHook(&tlOnMidFlush);
}

// Restarts both alternating rules from their first call; the argument is only passed through.
int tlResetRenderFixToggles(int value) {
    g_toggles = 0;
    return value;
}

// Returns true at once for four textures, and also for a special material that fails its checks,
// in which case skipRest is set as well. After a successful patch, and for any other texture, it
// returns false.
bool tlFixMaterialFilter(TlConsoleAddress texture, char* skipRest, int* extra, uint8_t* material, float value) {
    const int set = CourseTextureSet;
    if ((set == 1 && (texture == 0x0CBF8460 || texture == 0x0CBF91C0)) ||
        (set == 0 && (texture == 0x0CC058A0 || texture == 0x0CC06600)))
        return true;
    const bool special = (set == 1 && texture == 0x0CBFDF60) || (set == 0 && texture == 0x0CC0B3A0);
    if (!special) return false;
    // Both numbers are multiples of 128, the step between floats of this size, so a float holds
    // them exactly and the plain comparison below works.
    const float wanted = set == 1 ? 1149440896.0f : 1182525568.0f;
    // The patched floats lie in the strips after the record: they must lie inside the
    // material's own strip region, and, for a record in the emulated memory, inside that
    // memory. A record elsewhere (a course area parsed where its archive holds it) is trusted
    // as far as its region reaches, as the model parser trusts it.
    bool room = false;
    if (material != nullptr) {
        // The strip byte count is rounded down to a multiple of 4 before it is added to the
        // record's size: 1003 counts as 1000.
        const size_t region =
            TlModelLayout::kMaterialSize + (zv::emu::LoadLE32(material + TlModelLayout::kMatStripBytes) & ~3u);
        const size_t available = tlHostBytesAvailable(material);
        // Zero available bytes alone do not prove that the record lies outside the emulated
        // memory, so the address is checked too. A record found inside with nothing available then
        // fails the room test.
        const bool inMemory = available != 0 || tlToHostAddressChecked(material, 0) != nullptr;
        // The last float starts at 324 and takes 4 bytes, so 328 bytes are needed.
        room = region >= kPatchOffsets[7] + 4 && (!inMemory || available >= kPatchOffsets[7] + 4);
    }
    // Tested before anything is written, so the patch is made whole or not at all. Only the lack
    // of room is logged, not a differing value.
    if (value != wanted || !room) {
        if (value == wanted)
            Quelm::Base::Log("Tevra", Quelm::Base::LOG_WARNING_1, "Material of 0x%x runs past its region.", texture);
        if (skipRest != nullptr) *skipRest = 1;
        return true;
    }
    // Patching a record again writes the same floats, but this adds 3 on each call.
    if (extra != nullptr) *extra += 3;
    for (int i = 0; i < 8; ++i)
        zv::emu::StoreLE32(material + kPatchOffsets[i], std::bit_cast<uint32_t>(kPatchValues[i]));
    return false;
}

// Every punch-through material of a model outside the kept list loses its punch-through.
// The list is not known here; an empty list would strip punch-through from every model,
// so that clearing waits for a list to exist.
void tlFixMaterialFlags(TlConsoleAddress texture, uintptr_t model, uint8_t* punchThrough, uint8_t* flag, int* value) {
    if (kPunchModelCount > 0) {
        bool kept = false;
        for (size_t i = 0; i < kPunchModelCount; ++i) kept = kept || kPunchModels[i] == model;
        if (!kept) {
            if (punchThrough != nullptr) *punchThrough = 0;
            if (flag != nullptr) *flag = 0;
        }
    }
    // As with the value rules, the first fitting row decides. Each output may be null and is then
    // passed over.
    for (size_t i = 0; i < kFlagsRuleCount; ++i) {
        const TlMaterialFlagsRule& r = kFlagsRules[i];
        if (r.courseTextureSet != CourseTextureSet || r.texture != texture) continue;
        switch (r.kind) {
        case TL_FLAGS_PUNCH:
            if (punchThrough != nullptr) *punchThrough = 1;
            if (flag != nullptr) *flag = 1;
            break;
        // Leaves flag as it was, unlike the kind above, which sets both.
        case TL_FLAGS_NO_PUNCH:
            if (punchThrough != nullptr) *punchThrough = 0;
            if (value != nullptr) *value = r.amount;
            break;
        case TL_FLAGS_VALUE_ZERO:
            if (value != nullptr) *value = 0;
            break;
        }
        break;
    }
}

void tlFixMaterialValue(TlConsoleAddress texture, uintptr_t model, int* value) {
    size_t count = 0;
    const TlMaterialValueRule* rules = tlGetMaterialValueRules(&count);
    tlApplyMaterialValueRules(rules, count, texture, model, value);
}

// Matches in any course texture set. On false, mode and value are untouched.
bool tlFixMaterialMode(TlConsoleAddress texture, int* mode, int* value) {
    if (texture != 0x0CC2E340 && texture != 0x0CB63080) return false;
    if (mode != nullptr) *mode = 1;
    if (value != nullptr) *value = 240;
    return true;
}

int tlFixCullMode(uintptr_t model, TlConsoleAddress texture) {
    // Either match is enough, since || binds tighter than the conditional.
    return model == 0x0C46BAB8 || texture == 0x0CC2B580 ? 1 : 0;
}

void tlFixLighting(uintptr_t model, TlConsoleAddress texture, char* lighting) {
    if (lighting == nullptr) return;
    // Clears lighting or leaves it as the caller had it. The listed models match in any set, the
    // texture only in set 0.
    if (Contains(kUnlitModels, model) || (texture == 0x0CB41820 && CourseTextureSet == 0)) *lighting = 0;
}

void tlOnTextureLoaded(int slotIndex) {
    TevraTextureSlot* slot = g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->GetSlot(slotIndex) : nullptr;
    if (slot == nullptr) return;
    for (const TlAfterLoadRow& row : kAfterLoad) {
        if (row.address != slot->dataAddress) continue;
        ReplaceFromPack(slot, row.id, 0, 0); // a full mip chain
        return;
    }
}

void tlOnTextureReloaded(int slotIndex) {
    TevraTextureSlot* slot = g_tevraTextureMgr != nullptr ? g_tevraTextureMgr->GetSlot(slotIndex) : nullptr;
    if (slot == nullptr) return;
    for (const TlAfterReloadRow& row : kAfterReload) {
        if (row.courseTextureSet != CourseTextureSet || row.stage != StageIndex) continue;
        if (row.address != kTlAnyAddress && row.address != int64_t(slot->dataAddress)) continue;
        // Asks for one level and flags 512, where the hook after a first load passes 0 for both.
        ReplaceFromPack(slot, row.id, 1, 512);
        return;
    }
}

int tlFixMipmap(int width, int height, TlConsoleAddress data) {
    if (width > 32 || height > 32) return 1;
    // Ignoring this bit lets one constant stand for two addresses: 0x0CB7A380 also covers
    // 0x0CB7AB80.
    const TlConsoleAddress masked = data & ~TlConsoleAddress(0x800);
    if (masked == 0x0CB7A380 || masked == 0x0CB704A0) return 1;
    // Compared unmasked, so these three match exactly; other textures of at most 32 by 32 give 0.
    return data == 0x0CB714A0 || data == 0x0CB53940 || data == 0x0CB54140 ? 1 : 0;
}

void tlFixShadow(uintptr_t model, uint8_t* invert) {
    // Writes on every call, so a model outside the list resets the flag to 0.
    if (invert != nullptr) *invert = Contains(kShadowInvertModels, model) ? 1 : 0;
}

void tlOnMidFlush(int) {
    // Gives the audio an update in the middle of a flush; the hook's argument plays no part.
    if (g_tlsndAudioSystem != nullptr) g_tlsndAudioSystem->Update();
}
