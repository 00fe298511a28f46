/*
 * Turns one table file into the stage tables and, from them, brings course images, models,
 * textures and sprite banks into memory and texture slots. set_stage_tables fills g_StageTables,
 * and the loaders look their lists up there by course kind or bank index. A course change goes
 * through load_course_models, release_course_textures and select_course_archive, then
 * load_course_data frame after frame until it answers 1; step_model_loader prepares the models in
 * the same repeated way. Many files pass through the one stage image address, so the order of the
 * loads decides what is left there. sprite_bank_state tells a screen change which banks to
 * release.
 */
#include "game/app/flow/StageLoaders.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StagedLoading.h"
#include "game/core/GameFiles.h"
#include "game/core/WyxBridge.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/storage/Adxf.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/MenuArt.h"
#include "game/menus/MenuDraw.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "platform/time/HostClock.h"
#include "game/emulation/memory/ConsoleBytes.h"

// Names the family of banks now in the texture slots. The load_*_sprites functions use it to
// return early or to pick what to release, so it has to change together with the banks.
int32_t sprite_bank_state = SPRITE_BANKS_NONE;

// The row order is the bank index: LoadBank, ReleaseBank and g_StageTables.spriteLists share it.
// The first column is the bank's first texture slot, so a bank has room up to the next base:
// sprGJAP at 460 has ten slots before sprGENG at 470.
const SpriteBankInfo kSpriteBanks[kSpriteBankCount] = {
    {0, "sprCOMM.BIN", "sprcomm", "SprList_COMM"},   {125, "sprCJAP.BIN", "sprcjap", "SprList_CJAP"},
    {150, "sprCENG.BIN", "sprceng", "SprList_CENG"}, {225, "sprADV.BIN", "spradv", "SprList_ADV"},
    {240, "sprGAME.BIN", "sprgame", "SprList_GAME"}, {460, "sprGJAP.BIN", "sprgjap", "SprList_GJAP"},
    {470, "sprGENG.BIN", "sprgeng", "SprList_GENG"}, {480, "sprBOX.BIN", "sprbox", "SprList_BOX"},
    {520, "sprMENU.BIN", "sprmenu", "SprList_MENU"}, {580, "sprMJAP.BIN", "sprmjap", "SprList_MJAP"},
    {680, "sprMENG.BIN", "sprmeng", "SprList_MENG"},
};

namespace {

// Indexed by course kind and used as a suffix of the table names, so kind 1 reads "CourseTable_HX"
// and "AreaList_HX_0". The image files count from one instead, see KindFile.
constexpr const char* kKindNames[3] = {"ARCADE", "HX", "BOX"};
// Path table rows by course kind. SetSnapRanges checks its ranges against the tables read with
// these counts.
constexpr int32_t kPathRows[3] = {290, 328, 106};
// Rows of the two area lists of each kind. The arena's second list has none, so its loop in
// set_stage_tables adds nothing.
constexpr int32_t kAreaCounts[3][2] = {{255, 240}, {236, 164}, {130, 0}};
// Scenery lists per kind: the Arcade city has two of 45, the Original city one of 81, the
// arena one of 6.
constexpr int32_t kSceneryCounts[3][2] = {{45, 45}, {81, 0}, {6, 0}};
// How many of the two columns above are in use. A list beyond this number gets no spec and is not
// looked up, so its count of 0 is not read.
constexpr int kSceneryLists[3] = {2, 1, 1};

// Three 32-bit words (points, attributes, flags) and four 16-bit path links: 12 + 8 = 20 bytes.
constexpr uint32_t kPathRecord = 20;
// A float radius, three floats of centre, the block word and the archive entry: 4 + 12 + 4 + 4 =
// 24 bytes.
constexpr uint32_t kAreaRecord = 24;
constexpr uint32_t kDescriptorSize = 16;

// The specs hold bare character pointers, so the strings behind them must outlive the table and
// must not move.
std::vector<std::string> g_tagStore; // keeps the composed tags of the spec table alive

std::vector<ProgramTableSpec> BuildSpecs() {
    std::vector<ProgramTableSpec> specs;
    // Without the reserve a growing vector would move its strings and leave earlier specs pointing
    // at freed text. The loops below store 26 tags: 16 for the three kinds, 4 built-in models and
    // 6 model sets. Keep the reserve above that number when adding tables.
    g_tagStore.reserve(64);
    auto tag = [](std::string s) -> const char* {
        g_tagStore.push_back(std::move(s));
        return g_tagStore.back().c_str();
    };
    for (int k = 0; k < 3; ++k) {
        const std::string kind = kKindNames[k];
        specs.push_back({tag("CourseTable_" + kind), kPathRows[k], kPathRecord, 0});
        for (int l = 0; l < 2; ++l)
            specs.push_back({tag("AreaList_" + kind + "_" + std::to_string(l)), kAreaCounts[k][l], kAreaRecord, 0});
        specs.push_back({tag("CourseTex_" + kind), kAnyRowCount, kDescriptorSize, 0});
        for (int l = 0; l < kSceneryLists[k]; ++l)
            specs.push_back({tag("Scenery_" + kind + "_" + std::to_string(l)), kSceneryCounts[k][l], 4, 0});
    }
    specs.push_back({"CommonModels", kCommonModelCount, 4, 0});
    // The record size is one byte, so a model's row count is its length in bytes; set_stage_tables
    // copies it on that basis.
    for (int i = 0; i < 4; ++i) specs.push_back({tag("BuiltinModel" + std::to_string(i)), kAnyRowCount, 1, 4});
    specs.push_back({"BuiltinModelTex", kAnyRowCount, kDescriptorSize, 0});
    // Optional: a kit without it binds no scene textures, as before it existed.
    specs.push_back({"SceneTextures", kAnyRowCount, kDescriptorSize, 0, true});
    for (int i = 0; i < 6; ++i) specs.push_back({tag("ModelSet" + std::to_string(i)), kAnyRowCount, 4, 0});
    specs.push_back({"Palettes", kPaletteEntries, 2, 0});
    // The bank tags are string literals and need no place in the tag store.
    for (const SpriteBankInfo& bank : kSpriteBanks) specs.push_back({bank.tag, kAnyRowCount, kDescriptorSize, 0});
    specs.push_back({"BoxAreaRange", kBoxChallengeCount, 8, 0});
    specs.push_back({"StartPoints_HX", kAnyRowCount, 12, 1});
    specs.push_back({"SnapRanges", kSnapRangeRows, 8, 0});
    return specs;
}

const std::vector<ProgramTableSpec>& Specs() {
    // Built on the first call and kept, so the tag pointers stay valid and the tag store is filled
    // once.
    static const std::vector<ProgramTableSpec> specs = BuildSpecs();
    return specs;
}

using namespace TableBytes;

// Takes the first four bytes of each row as one number; a table without rows gives an empty list.
std::vector<uint32_t> Words(const ProgramTable& t) {
    std::vector<uint32_t> out(t.rows);
    for (uint32_t i = 0; i < t.rows; ++i) out[i] = U32(t.Row(i));
    return out;
}

// A texture list as the texture layer reads it: the descriptors and the end entry.
std::vector<uint8_t> DescriptorList(const ProgramTable& t) {
    std::vector<uint8_t> out(t.Row(0), t.Row(0) + size_t(t.rows) * kDescriptorSize);
    // The end entry is 16 bytes of zero except for 0xFF in bytes 8 to 11. It is counted in the
    // vector's size: three descriptors make 4 * 16 = 64 bytes, and the readers below get the count
    // back as 64 / 16 - 1 = 3.
    uint8_t end[kDescriptorSize] = {};
    std::memset(end + 8, 0xFF, 4);
    out.insert(out.end(), end, end + kDescriptorSize);
    return out;
}

// A list of just the end entry: 16 / 16 - 1 gives no textures, while the pointer handed to the
// texture layer is still a real list.
std::vector<uint8_t> EmptyDescriptorList() {
    std::vector<uint8_t> out(kDescriptorSize, 0);
    std::memset(out.data() + 8, 0xFF, 4);
    return out;
}

// The markers, tip pop-ups and tally sparkles draw the built-in models straight from the
// table's bytes (host memory), with their own texture list; nothing is bound while the
// tables are empty.
void BindBuiltinModels() {
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t>& model = g_StageTables.builtinModels[i];
        // The address points into the vector's own storage, so this has to run again whenever the
        // tables are replaced. A model of fewer than four bytes is bound as 0.
        BuiltinModels[i] = model.size() >= 4 ? reinterpret_cast<uintptr_t>(model.data()) : 0;
    }
    BuiltinModelTextureList =
        g_StageTables.builtinModelTextures.empty() ? nullptr : g_StageTables.builtinModelTextures.data();
    // Null when the optional table is absent; the boot loader tests for that before it loads the
    // scene textures.
    SceneTextureList = g_StageTables.sceneTextures.empty() ? nullptr : g_StageTables.sceneTextures.data();
}

// The host clock counts seconds and the slice limits are in milliseconds.
double HostClockMs() { return zvp::HostClock::Now() * 1000.0; }
StageClock g_clock = HostClockMs;

// Changed only by select_course_archive, after its range check, so it is a valid index into the
// three kinds.
int g_currentKind = 0;
// The next descriptor load_course_textures_timed converts. It lives outside the function because
// one course takes several calls.
int32_t g_textureListPosition = 0;

// Asked again at each release, so the language must be the same when a bank is released as when it
// was loaded; otherwise the other language's slots would be released.
bool IsOriginalJapanese() { return GetOriginalGameLanguage() == 0; }

// The file overwrites whatever was at the stage image address. The texture base and name are set
// before the list is loaded, and the base stays on this bank's slots, which is why the callers put
// it back to 0 afterwards.
void LoadBank(int bank) {
    const SpriteBankInfo& info = kSpriteBanks[bank];
    tlSetTextureBase(info.base);
    LoadGameFile(kStageImageAddress, info.file, 0);
    tlSetTextureName(info.textureName);
    const std::vector<uint8_t>& list = g_StageTables.spriteLists[bank];
    if (!list.empty()) tlLoadTextureList(list.data(), nullptr);
}

void ReleaseBank(int bank) {
    // The slots come from the same list the bank was loaded with, so the stage tables must not
    // change while the bank is in use.
    const std::vector<uint8_t>& list = g_StageTables.spriteLists[bank];
    tlSetTextureBase(kSpriteBanks[bank].base);
    if (!list.empty()) tlReleaseTexList(list.data(), 0);
}

// The counterpart of the three loads in load_game_sprites; a bank added there has to be released
// here too.
void ReleaseRaceBanks() {
    ReleaseBank(BANK_GAME);
    ReleaseBank(IsOriginalJapanese() ? BANK_GJAP : BANK_GENG);
    ReleaseBank(BANK_MENU);
}

// The ranges the world's snap to the road scans. A row naming paths outside its course's
// path table is refused (logged, that course snaps nowhere): the scan would otherwise read
// path records past the table.
void SetSnapRanges(const ProgramTable& t) {
    static_assert(kSnapRangeRows == 2 + kSnapMiniGames, "a row per city and per mini-game");
    for (int row = 0; row < kSnapRangeRows; ++row) {
        const int32_t first = int32_t(U32(t.Row(uint32_t(row))));
        const int32_t count = int32_t(U32(t.Row(uint32_t(row)) + 4));
        // The last mini-game is played on the Arcade city's roads, the others in the arena.
        const int kind = row == 0 || row == 2 + kArcadeCityMiniGame ? 0 : row == 1 ? 1 : 2;
        const int64_t paths = int64_t(g_StageTables.kinds[kind].paths.size());
        RoadPathRange range = {first, count};
        // The sum is made in 64 bits so that two large values cannot wrap round and pass. With 290
        // Arcade paths, first 280 and count 10 end exactly at 290 and are accepted; count 11 gives
        // 291 and is refused.
        if (first < 0 || count < 0 || int64_t(first) + count > paths) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR,
                             "table \"SnapRanges\" row %d refused: paths %d to %lld outside the course's %lld paths",
                             row, first, static_cast<long long>(int64_t(first) + count - 1),
                             static_cast<long long>(paths));
            range = {0, 0};
        }
        // Rows 0 and 1 go by play mode and the rest by mini-game, so row 5 is mini-game 3.
        if (row < 2) {
            g_SnapRangeByPlayMode[row] = range;
        } else {
            g_SnapRangeByMiniGame[row - 2] = range;
        }
    }
}

} // namespace

const std::vector<ProgramTableSpec>& stage_table_specs() { return Specs(); }

// A null clock brings the host clock back, so g_clock can be called without a test.
void set_stage_clock(StageClock clock) { g_clock = clock != nullptr ? clock : HostClockMs; }
double stage_clock_ms() { return g_clock(); }

// Resets the tables to a state the loaders can still run on: the sprite and course lists keep
// their end entry, and the snap ranges cover no path. The built-in models are bound again because
// the storage they pointed to is gone.
void clear_stage_tables() {
    g_StageTables = StageTables();
    for (RoadPathRange& r : g_SnapRangeByPlayMode) r = {0, 0};
    for (RoadPathRange& r : g_SnapRangeByMiniGame) r = {0, 0};
    for (auto& list : g_StageTables.spriteLists) list = EmptyDescriptorList();
    for (auto& kind : g_StageTables.kinds) kind.textureList = EmptyDescriptorList();
    BindBuiltinModels();
    invalidate_course_tables();
}

bool set_stage_tables(std::vector<uint8_t> bytes, ProgramTableFile* table) {
    ProgramTableFile local;
    ProgramTableFile& file = table != nullptr ? *table : local;
    // Cleared before the parse, so a refused file leaves empty tables and not those of an earlier
    // load.
    clear_stage_tables();
    const auto& specs = Specs();
    // Past this point the required tables are used without a null test; only the optional
    // "SceneTextures" is checked when it is looked up.
    if (!file.Parse(std::move(bytes), specs.data(), specs.size())) return false;

    StageTables& s = g_StageTables;
    for (int k = 0; k < 3; ++k) {
        const std::string kind = kKindNames[k];
        CourseKindTables& c = s.kinds[k];
        const ProgramTable* paths = file.Find("CourseTable_" + kind);
        for (uint32_t i = 0; i < paths->rows; ++i) {
            // The offsets follow the 20-byte record: words at 0, 4 and 8, then the two next paths
            // at 12 and 14, the previous one at 16 and the neighbour at 18.
            const uint8_t* r = paths->Row(i);
            CoursePathSource p;
            p.points = U32(r);
            p.attributes = U32(r + 4);
            p.link.flags = U32(r + 8);
            p.link.next[0] = U16(r + 12);
            p.link.next[1] = U16(r + 14);
            p.link.previous = U16(r + 16);
            p.link.neighbour = U16(r + 18);
            c.paths.push_back(p);
        }
        for (int l = 0; l < 2; ++l) {
            const ProgramTable* areas = file.Find("AreaList_" + kind + "_" + std::to_string(l));
            for (uint32_t i = 0; i < areas->rows; ++i) {
                const uint8_t* r = areas->Row(i);
                AreaRecord a;
                a.radius = F32(r);
                for (int j = 0; j < 3; ++j) a.centre[j] = F32(r + 4 + 4 * j);
                a.blocks = int32_t(U32(r + 16));
                c.areas[l].push_back(a);
                // The archive entry goes into a list of its own with the same index as its area;
                // select_course_archive hands both over with a single count, so they must stay
                // equally long.
                c.areaEntries[l].push_back(int32_t(U32(r + 20)));
            }
        }
        c.textureList = DescriptorList(*file.Find("CourseTex_" + kind));
        c.sceneryLists = kSceneryLists[k];
        for (int l = 0; l < kSceneryLists[k]; ++l)
            c.scenery[l] = Words(*file.Find("Scenery_" + kind + "_" + std::to_string(l)));
    }
    s.commonModels = Words(*file.Find("CommonModels"));
    for (int i = 0; i < 4; ++i) {
        const ProgramTable* t = file.Find("BuiltinModel" + std::to_string(i));
        // Copied because the table file may be a local that ends with this function, while the
        // models are drawn later.
        s.builtinModels[i].assign(t->Row(0), t->Row(0) + t->rows);
    }
    s.builtinModelTextures = DescriptorList(*file.Find("BuiltinModelTex"));
    if (const ProgramTable* scene = file.Find("SceneTextures")) s.sceneTextures = DescriptorList(*scene);
    // The second binding, needed because the vectors have been filled since clear_stage_tables. It
    // must stay below the scene textures, whose address it also takes.
    BindBuiltinModels();
    for (int i = 0; i < 6; ++i) s.modelSets[i] = Words(*file.Find("ModelSet" + std::to_string(i)));
    const ProgramTable* palettes = file.Find("Palettes");
    for (uint32_t i = 0; i < palettes->rows; ++i) s.palettes.push_back(U16(palettes->Row(i)));
    for (int b = 0; b < kSpriteBankCount; ++b) s.spriteLists[b] = DescriptorList(*file.Find(kSpriteBanks[b].tag));
    const ProgramTable* box = file.Find("BoxAreaRange");
    for (uint32_t i = 0; i < box->rows; ++i)
        s.boxAreaRange[i] = {int32_t(U32(box->Row(i))), int32_t(U32(box->Row(i) + 4))};
    const ProgramTable* starts = file.Find("StartPoints_HX");
    for (uint32_t i = 0; i < starts->rows; ++i)
        s.startPointsHX.push_back({F32(starts->Row(i)), F32(starts->Row(i) + 4), F32(starts->Row(i) + 8)});
    // Has to follow the path tables, since each range is checked against the number of paths just
    // read.
    SetSnapRanges(*file.Find("SnapRanges"));
    // Set last, so the flag is not seen on tables that are partly filled.
    s.loaded = true;
    return true;
}

bool load_stage_tables() {
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll(kStageTableFile, &bytes)) {
        // A missing file empties the tables as well, so nothing of an earlier load stays in use.
        clear_stage_tables();
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "table file \"%s\" missing", kStageTableFile);
        return false;
    }
    return set_stage_tables(std::move(bytes));
}

const CourseKindTables& current_course_tables() { return g_StageTables.kinds[g_currentKind]; }

const void* current_course_texture_list() {
    const std::vector<uint8_t>& list = current_course_tables().textureList;
    // Covers a call made before the tables were first filled or cleared, when the vector has no
    // end entry yet.
    if (list.empty()) {
        static const std::vector<uint8_t> empty = EmptyDescriptorList();
        return empty.data();
    }
    return list.data();
}

// ---- model preparation

void init_model_loader(ModelLoader* loader) {
    loader->state = 0;
    loader->progress = 0;
}

// Works through the list over several calls and answers 0 while entries are left. The place is
// kept in the loader, so the caller must pass the same list until the answer is 1.
int prepare_models_timed(ModelLoader* loader, const uint32_t* list, int count) {
    // A list short enough is prepared in one go; the state moves on here too, where the
    // original left it, so that a short or empty list cannot hold the loader in its state.
    if (count <= kPrepareAtOnceLimit) {
        for (int i = 0; i < count; ++i) tlPreloadModel(list[i], 1);
        ++loader->state;
        loader->progress = 0;
        return 1;
    }
    const double start = stage_clock_ms();
    while (loader->progress < count) {
        tlPreloadModel(list[loader->progress], 1);
        ++loader->progress;
        if (loader->progress >= count) break;
        // The clock is read after a model is done, so even a slow one moves the list on by one per
        // call. The break above lets the last model finish the list at once instead of costing
        // another frame.
        if (stage_clock_ms() - start > kModelSliceMs) return 0;
    }
    ++loader->state;
    loader->progress = 0;
    return 1;
}

// For each archive entry: open it, load its textures, prepare the model, close it. The state moves
// on only after the last entry; an archive with no entries moves on in the first call.
int prepare_archive_models_timed(ModelLoader* loader, int partition, int count) {
    const double start = stage_clock_ms();
    const void* textures = current_course_texture_list();
    while (loader->progress < count) {
        // Counted before the entry is opened, so one that fails is not tried again in the next
        // frame.
        const int entry = loader->progress++;
        AdxfFileHandle* handle = nullptr;
        for (int attempt = 0; attempt < kArchiveOpenTries && handle == nullptr; ++attempt)
            handle = ADXF_OpenFile(partition, entry);
        // An entry that will not open is counted and skipped: waiting for it would hold the
        // course load on this frame for ever.
        if (handle == nullptr || handle->data == nullptr) {
            ++read_error_count;
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "course model %d of partition %d cannot be read", entry,
                             partition);
        } else {
            // The entry's bytes are host memory: no console-address translation.
            tlSetTextureBase(kCourseTextureBase);
            tlPassModel(uint32_t(reinterpret_cast<uintptr_t>(handle->data)), 0);
            tlLoadModelTextures(handle->data, textures, 0);
            tlSetTextureBase(0);
            tlPreloadModel(reinterpret_cast<uintptr_t>(handle->data), 0);
            // Partition 0 is the one select_course_archive mounts; its prepared models are made
            // known to the area streaming under their entry number.
            if (partition == 0) set_stream_prepared_model(entry, handle->data);
        }
        // A handle can be open and still carry no data, so it is closed on the failed path too.
        if (handle != nullptr) ADXF_CloseFile(handle);
        if (loader->progress < count && stage_clock_ms() - start > kModelSliceMs) return 0;
    }
    loader->state = 1;
    loader->progress = 0;
    return 1;
}

// Called once a frame until it answers 1. State 0 prepares the archive, 2 the built-in models, 3
// and 5 the common list and 7 the scenery; 1, 4 and 6 just pass on to the next state. The answer
// turns 1 on reaching state 8 and stays so.
int step_model_loader(ModelLoader* loader) {
    switch (loader->state) {
    // The result can be ignored: the function moves the state to 1 itself when the archive is
    // done, and until then this case runs again.
    case 0: prepare_archive_models_timed(loader, 0, ADXF_GetPartitionFileCount(0)); break;
    case 1:
    case 4:
    case 6:
        ++loader->state;
        loader->progress = 0;
        break;
    case 2:
        // In these two modes the archive's data is let go once state 0 has gone through it, and
        // the streaming is told so. Other modes keep it.
        if (play_mode == 0 || play_mode == 1) {
            ADXF_ReleasePartitionData(0);
            set_stream_partition_released(1);
        }
        for (const auto& model : g_StageTables.builtinModels)
            if (model.size() >= 4) tlPreloadModel(reinterpret_cast<uintptr_t>(model.data()), 0);
        loader->state = 3;
        break;
    case 3:
    case 5:
        // Adds one to the state when the list is finished, so 3 leads to 4 and 5 to 6.
        prepare_models_timed(loader, g_StageTables.commonModels.data(), int(g_StageTables.commonModels.size()));
        break;
    case 7: {
        // An unknown kind falls back to the Arcade lists, which keeps the index in range.
        const int kind = course_kind >= 0 && course_kind < 3 ? course_kind : 0;
        const CourseKindTables& c = g_StageTables.kinds[kind];
        for (int l = 0; l < c.sceneryLists; ++l)
            for (uint32_t address : c.scenery[l]) tlPreloadModel(address, 1);
        // The scenery is prepared in one call without a clock check: 90 models for the Arcade
        // city, 81 for the Original city, 6 for the arena.
        loader->state = 8;
        return 1;
    }
    default: return 1;
    }
    return loader->state >= 8 ? 1 : 0;
}

// ---- course images and archive

namespace {
std::string KindFile(const char* stem, int kind, const char* ext) {
    // Kinds count from 0 and files from 1: "texHX" with kind 1 and ".BIN" gives "texHX2.BIN".
    return std::string(stem) + std::to_string(kind + 1) + ext;
}
} // namespace

void load_course_models(int kind, int flag) {
    // A flag of -1 leaves the area streaming running while the images are replaced.
    if (flag != -1) stop_area_streaming();
    tlSetTextureBase(kCourseTextureBase);
    if (kind < 0 || kind > 2) return;
    // The render fixes tell the three courses' textures apart by the course's kind.
    CourseTextureSet = kind;
    // Only reads the images. The textures are converted later, by load_course_data, so nothing
    // else may be read to the stage image address in between.
    LoadGameFile(kStageImageAddress, KindFile("texHX", kind, ".BIN").c_str(), 0);
    LoadGameFile(kCourseModelAddress, KindFile("polHX", kind, ".BIN").c_str(), 0);
    tlSetTextureName(KindFile("texhx", kind, "").c_str());
}

void select_course_archive(int kind) {
    if (kind < 0 || kind > 2) return;
    const std::string name = KindFile("BINC", kind, ".AFS");
    bool mounted = false;
    for (int attempt = 0; attempt < kArchiveOpenTries && !mounted; ++attempt)
        mounted = ADXF_LoadPartition(0, name.c_str(), nullptr, 505) == 0;
    // A failed mount is counted and logged, and the switch goes on: the kind and its area lists
    // change all the same.
    if (!mounted) {
        ++read_error_count;
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "course archive %s cannot be mounted", name.c_str());
    }
    // From here current_course_tables answers for the new course, so the old course's textures
    // must be released before this call. The texture position starts over with it.
    g_currentKind = kind;
    g_textureListPosition = 0;
    clear_stream_prepared_models();
    const CourseKindTables& c = g_StageTables.kinds[kind];
    for (int l = 0; l < 2; ++l)
        set_stream_area_list(l, c.areas[l].data(), c.areaEntries[l].data(), int32_t(c.areas[l].size()));
}

int load_course_textures_timed() {
    tlSetTextureBase(kCourseTextureBase);
    const std::vector<uint8_t>& list = current_course_tables().textureList;
    // The end entry is not a texture: 96 bytes are six entries and therefore five textures.
    const int32_t count = list.empty() ? 0 : int32_t(list.size() / kDescriptorSize) - 1;
    const double start = stage_clock_ms();
    while (g_textureListPosition < count) {
        tlDispStripLoadTexture(kCourseTextureBase + g_textureListPosition,
                               list.data() + size_t(g_textureListPosition) * kDescriptorSize);
        ++g_textureListPosition;
        // Checked after a texture is converted and only while more remain, so a call makes
        // progress and the last texture does not cost an extra frame.
        if (g_textureListPosition < count && stage_clock_ms() - start > kCourseTextureSliceMs) {
            Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR,
                             "ghx_CourseTexLoad tlDispStripLoadTexture false Time: %5.2f.\r\n",
                             stage_clock_ms() - start);
            return 0;
        }
    }
    // Back to the start, so that the next course begins with its first texture.
    g_textureListPosition = 0;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "ghx_CourseTexLoad tlDispStripLoadTexture true Time: %5.2f.\r\n",
                     stage_clock_ms() - start);
    return 1;
}

int load_course_data(int kind) {
    // The rest waits until the last texture is converted, because the collision file goes to the
    // same address as the texture image. The kind must already be the one given to
    // select_course_archive, whose list is used here.
    if (load_course_textures_timed() != 1) return 0;
    if (kind >= 0 && kind <= 2) {
        const CourseKindTables& c = g_StageTables.kinds[kind];
        tlSetTextureBase(kCourseTextureBase);
        for (int l = 0; l < c.sceneryLists; ++l)
            for (uint32_t address : c.scenery[l]) {
                tlPassModel(address, 1);
                tlLoadModelTextures(reinterpret_cast<const void*>(uintptr_t(address)), c.textureList.data(), 1);
                tlShadowRegisterModel(address, 1);
            }
        load_collision_image(KindFile("colHX", kind, ".BIN").c_str());
        LoadGameFile(kRoadsideObjectsAddress, KindFile("objHX", kind, ".BIN").c_str(), kRoadsideObjectsBytes);
        LoadGameFile(kSplineAddress, KindFile("splHX", kind, ".bin").c_str(), 0);
    }
    // The base moves from the course's slots to the model slots before the land streaming is set
    // up; this also happens for a kind outside 0 to 2.
    tlSetTextureBase(kModelTextureBase);
    init_land_streaming(kind);
    return 1;
}

// The grid reader stays inside the bytes the collision file really gave: a missing file
// leaves no image (the reader then builds no grid), a short one bounds it, so neither lets
// it parse whatever an earlier image left in memory behind it.
void load_collision_image(const char* file) {
    static_assert(kCollisionImageAddress == kStageImageAddress);
    const bool read = LoadGameFile(kStageImageAddress, file, 0) == 0;
    CollisionImageBytes = read ? GetLoadedGameFileBytes(kStageImageAddress) : 0;
}

// Reads the arena's collision and roadside files again without its textures or scenery, for a race
// in an arena that is already loaded.
void load_box_collision() {
    load_collision_image("colHX3.BIN");
    LoadGameFile(kRoadsideObjectsAddress, "objHX3.BIN", kRoadsideObjectsBytes);
}

void release_course_textures() {
    tlSetTextureBase(kCourseTextureBase);
    // Takes the number of slots from the currently selected kind, so it has to run before
    // select_course_archive changes it.
    const std::vector<uint8_t>& list = current_course_tables().textureList;
    const size_t count = list.empty() ? 0 : list.size() / kDescriptorSize - 1;
    for (size_t i = 0; i < count; ++i) tlReleaseTexture(kCourseTextureBase + int(i));
}

// ---- sprite banks

void load_common_sprites() {
    const std::vector<uint16_t>& p = g_StageTables.palettes;
    // The blocks cover 3 * 256 + 2 * 16 = 800 entries. Tables that were not loaded hold none, and
    // the palettes are then left as they are.
    if (p.size() == size_t(kPaletteEntries)) {
        tlSetPalette(0, p.data(), 256);
        tlSetPalette(256, p.data() + 256, 256);
        tlSetPalette(512, p.data() + 512, 256);
        tlSetPalette(768, p.data() + 768, 16);
        tlSetPalette(784, p.data() + 784, 16);
    }
    const bool japanese = IsOriginalJapanese();
    LoadBank(BANK_COMM);
    LoadBank(japanese ? BANK_CJAP : BANK_CENG);
    LoadBank(BANK_MENU);
    LoadBank(japanese ? BANK_MJAP : BANK_MENG);
    tlSetTextureBase(0);
    sprite_bank_state = SPRITE_BANKS_MENU;
    // The menu banks' sprite records, message table and art tables come with the banks.
    LoadMenuSpriteTables();
    LoadMenuPreloadTable();
    LoadMenuArtTables();
}

void release_menu_sprites() {
    ReleaseBank(BANK_MENU);
    ReleaseBank(IsOriginalJapanese() ? BANK_MJAP : BANK_MENG);
}

void load_menu_sprites() {
    // The arena counts as having the menu banks too, because load_box_sprites adds its bank
    // without releasing them.
    if (sprite_bank_state == SPRITE_BANKS_MENU || sprite_bank_state == SPRITE_BANKS_ARENA) return;
    release_course_textures();
    if (sprite_bank_state == SPRITE_BANKS_RACE) ReleaseRaceBanks();
    if (sprite_bank_state == SPRITE_BANKS_ATTRACT) ReleaseBank(BANK_ADV);
    LoadBank(BANK_MENU);
    LoadBank(IsOriginalJapanese() ? BANK_MJAP : BANK_MENG);
    tlSetTextureBase(0);
    sprite_bank_state = SPRITE_BANKS_MENU;
    // The course textures were released above, so the next race has to load its course again even
    // if it is the same one.
    loaded_course_kind = kNoCourseLoaded;
}

void load_message_sprites() {
    if (sprite_bank_state != SPRITE_BANKS_RACE) return;
    // The bank's file passes through the stage image area, where the race keeps its
    // collision and roadside data: that is put aside and back around the load. The bank's
    // own slots are free in a race (it loads no menu text bank), so no race sprite is lost.
    auto* area = static_cast<uint8_t*>(tlToHostAddressChecked(uintptr_t(kStageImageAddress), 1));
    if (area == nullptr) return;
    // Taken before the load and as long as the memory that follows the address, so the copy covers
    // whatever length the bank's file has.
    const std::vector<uint8_t> kept(area, area + tlHostBytesAvailable(area));
    LoadBank(IsOriginalJapanese() ? BANK_MJAP : BANK_MENG);
    std::copy(kept.begin(), kept.end(), area);
    tlSetTextureBase(0);
}

void load_game_sprites() {
    if (sprite_bank_state == SPRITE_BANKS_RACE) return;
    if (sprite_bank_state == SPRITE_BANKS_ARENA) {
        release_course_textures();
        ReleaseBank(BANK_BOX);
    }
    // The menu text bank goes and is not loaded again, while BANK_MENU is loaded anew below. This
    // is why load_message_sprites has to fetch the text during a race.
    release_menu_sprites();
    LoadBank(BANK_GAME);
    LoadBank(IsOriginalJapanese() ? BANK_GJAP : BANK_GENG);
    LoadBank(BANK_MENU);
    tlSetTextureBase(0);
    sprite_bank_state = SPRITE_BANKS_RACE;
    loaded_course_kind = kNoCourseLoaded;
}

// Releases nothing: the arena's bank at slots 480 to 519 joins what is already loaded, and the
// functions that leave the arena release both.
void load_box_sprites() {
    if (sprite_bank_state == SPRITE_BANKS_ARENA) return;
    LoadBank(BANK_BOX);
    tlSetTextureBase(0);
    sprite_bank_state = SPRITE_BANKS_ARENA;
    loaded_course_kind = kNoCourseLoaded;
}

void load_attract_sprites() {
    if (sprite_bank_state == SPRITE_BANKS_ATTRACT) return;
    // What has to go depends on the screen left behind: the menu has no course textures to
    // release, a race has its three banks, and the arena has its own bank on top of the menu
    // banks.
    if (sprite_bank_state == SPRITE_BANKS_MENU) release_menu_sprites();
    if (sprite_bank_state == SPRITE_BANKS_RACE) {
        release_course_textures();
        ReleaseRaceBanks();
    }
    if (sprite_bank_state == SPRITE_BANKS_ARENA) {
        release_course_textures();
        ReleaseBank(BANK_BOX);
        release_menu_sprites();
    }
    LoadBank(BANK_ADV);
    tlSetTextureBase(0);
    sprite_bank_state = SPRITE_BANKS_ATTRACT;
    loaded_course_kind = kNoCourseLoaded;
}
