/*
 * Holds one set of constant tables in a file-wide object and answers bounded lookups on it. The
 * expected table shapes are built from the header's set lists; a byte buffer is parsed against
 * them, and its rows are decoded into typed vectors. Sets of motions and voice lines lie end to
 * end in one flat table each, so a lookup turns a set and index into a row by adding up the counts
 * of the earlier sets. Loading must come first: until then the lookups return null, zero or
 * another neutral value. Pointers handed out point into the held vectors and go stale when the
 * tables are cleared or replaced.
 */
#include "game/world/people/PeopleTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/WorldSound.h"

namespace {

using zv::emu::LoadLE32;

struct SetInfo {
    int count;
    int curve;
};
// Expanded from the same list as the enum in the header, so an enum value is also the index here.
// Reordering a set or changing its count shifts the rows of the sets after it, and the table file
// must follow.
constexpr SetInfo kMotionSets[] = {
#define ZV_X(name, count, curve) {count, curve},
    ZV_PEOPLE_MOTION_SETS(ZV_X)
#undef ZV_X
};
constexpr int kDriverSets[] = {
#define ZV_X(name, count) count,
    ZV_DRIVER_MOTION_SETS(ZV_X)
#undef ZV_X
};
constexpr int kVoiceSets[] = {
#define ZV_X(name, count) count,
    ZV_VOICE_LINE_SETS(ZV_X)
#undef ZV_X
};

// Adds the sizes of the sets before this one. For the people's DoorNear that is 6+10+7+5+3+3+5+5 =
// 44, so its index 1 is row 45. The caller must keep the set between 0 and N; N itself is allowed
// and gives the total.
template <typename T, size_t N>
int SetStart(const T (&sets)[N], int set, int (*count)(const T&)) {
    int start = 0;
    for (int i = 0; i < set; ++i) start += count(sets[i]);
    return start;
}
int CountOf(const SetInfo& s) { return s.count; }
int CountOfInt(const int& n) { return n; }

template <typename T, size_t N>
int Total(const T (&sets)[N], int (*count)(const T&)) {
    return SetStart(sets, static_cast<int>(N), count);
}

struct ExtraModel {
    int32_t type;
    int32_t node;
    uint32_t model;
};

struct PeopleTables {
    bool loaded = false;
    // Set by a failed attempt too, which is what stops loadPeopleTables from reading the file
    // again.
    bool tried = false;
    std::vector<PersonPartRecord> parts;
    std::vector<PersonKindRecord> kinds;
    std::vector<ExtraModel> extras;
    std::vector<uint32_t> motions;
    std::vector<DriverMotionRecord> driver;
    // Must not be resized once registered, since both the registration and the addresses from
    // riderMotion refer to this buffer.
    std::vector<uint8_t> riderBlob;
    uint32_t riderOffset[kRiderMotionCount] = {};
    std::vector<std::array<int32_t, 2>> faces;
    std::vector<VoiceScriptEntry> scripts; // ends with a terminator the file cannot omit
    std::vector<int32_t> lines;
    std::vector<int32_t> callEffects;
    std::vector<TlVector> outline;
    TlVector outlineExtent{0.0f, 0.0f, 0.0f};
};
PeopleTables g_peopleTables;

using namespace TableBytes;

// Fixed row counts come from the same constants and lists that the lookups use. Tables with
// kAnyRowCount have no count set here, so their readers go by what was loaded.
std::vector<ProgramTableSpec> MakeSpecs() {
    return {
        {"PersonParts", kPersonKindCount, kPersonPartRecordBytes, 0},
        {"PersonKinds", kPersonKindCount, kPersonKindRecordBytes, 0},
        {"PersonExtraModels", kAnyRowCount, 12, 0},
        {"PeopleMotions", Total(kMotionSets, CountOf), 4, 0},
        {"DriverMotions", Total(kDriverSets, CountOfInt), 16, 0},
        {"RiderMotions", kAnyRowCount, 1, 4},
        {"RiderMotionIndex", kRiderMotionCount, 4, 0},
        {"FaceTimings", kAnyRowCount, 8, 1},
        {"VoiceScripts", kAnyRowCount, 12, 1},
        {"VoiceLines", Total(kVoiceSets, CountOfInt), 4, 0},
        {"PersonCallEffects", kVoiceTypes, 4, 0},
        {"TaxiOutline", kTaxiOutlineRows, 12, 0},
    };
}

} // namespace

const std::vector<ProgramTableSpec>& peopleTableSpecs() {
    static const std::vector<ProgramTableSpec> specs = MakeSpecs();
    return specs;
}

int peopleMotionSetCount(int set) { return set >= 0 && set < kPeopleMotionSetCount ? kMotionSets[set].count : 0; }
int peopleMotionSetIsCurve(int set) { return set >= 0 && set < kPeopleMotionSetCount ? kMotionSets[set].curve : 0; }
int driverMotionSetCount(int set) { return set >= 0 && set < kDriverMotionSetCount ? kDriverSets[set] : 0; }
int voiceLineSetCount(int set) { return set >= 0 && set < kVoiceLineSetCount ? kVoiceSets[set] : 0; }
int peopleMotionRows() { return Total(kMotionSets, CountOf); }
int driverMotionRows() { return Total(kDriverSets, CountOfInt); }
int voiceLineRows() { return Total(kVoiceSets, CountOfInt); }

// The length 0 registration has to come before the assignment, which releases the buffer it names.
// The reset also drops the tried flag, so a later loadPeopleTables reads the file again.
void clearPeopleTables() {
    if (!g_peopleTables.riderBlob.empty()) registerProgramMotionData(g_peopleTables.riderBlob.data(), 0);
    g_peopleTables = PeopleTables{};
}

bool peopleTablesLoaded() { return g_peopleTables.loaded; }

// Old tables are dropped before the new bytes are parsed, so a failed parse leaves nothing held
// rather than the previous set. Rows are copied only after the whole file has passed, which is why
// the results of Find are used directly.
bool setPeopleTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors) {
    clearPeopleTables();
    g_peopleTables.tried = true;
    const std::vector<ProgramTableSpec>& specs = peopleTableSpecs();
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), specs.data(), specs.size(), errors)) return false;
    PeopleTables& t = g_peopleTables;
    const ProgramTable* parts = file.Find("PersonParts");
    for (uint32_t r = 0; r < parts->rows; ++r) {
        PersonPartRecord rec{};
        for (int i = 0; i < kPersonPartSlots; ++i) rec.models[i] = LoadLE32(parts->Row(r) + 4 * i);
        rec.farModel = LoadLE32(parts->Row(r) + 4 * kPersonPartSlots);
        t.parts.push_back(rec);
    }
    const ProgramTable* kinds = file.Find("PersonKinds");
    for (uint32_t r = 0; r < kinds->rows; ++r) {
        const uint8_t* p = kinds->Row(r);
        // Ten fields of four bytes each, at offsets 0 to 36, fill the 40 bytes of
        // kPersonKindRecordBytes. The order must match the struct's members, because the
        // initializer is positional.
        t.kinds.push_back({LoadLE32(p), I32(p + 4), I32(p + 8), I32(p + 12), F32(p + 16), F32(p + 20), F32(p + 24),
                           F32(p + 28), F32(p + 32), LoadLE32(p + 36)});
    }
    const ProgramTable* extras = file.Find("PersonExtraModels");
    for (uint32_t r = 0; r < extras->rows; ++r) {
        const uint8_t* p = extras->Row(r);
        t.extras.push_back({I32(p), I32(p + 4), LoadLE32(p + 8)});
    }
    const ProgramTable* motions = file.Find("PeopleMotions");
    for (uint32_t r = 0; r < motions->rows; ++r) t.motions.push_back(LoadLE32(motions->Row(r)));
    const ProgramTable* driver = file.Find("DriverMotions");
    for (uint32_t r = 0; r < driver->rows; ++r) {
        const uint8_t* p = driver->Row(r);
        t.driver.push_back({LoadLE32(p), I32(p + 4), I32(p + 8), I32(p + 12)});
    }
    const ProgramTable* rider = file.Find("RiderMotions");
    // The record size is one byte, so the row count is also the length in bytes.
    t.riderBlob.assign(rider->data, rider->data + rider->rows);
    const ProgramTable* riderIndex = file.Find("RiderMotionIndex");
    for (int i = 0; i < kRiderMotionCount; ++i) t.riderOffset[i] = LoadLE32(riderIndex->Row(i));
    const ProgramTable* faces = file.Find("FaceTimings");
    for (uint32_t r = 0; r < faces->rows; ++r) t.faces.push_back({I32(faces->Row(r)), I32(faces->Row(r) + 4)});
    const ProgramTable* scripts = file.Find("VoiceScripts");
    for (uint32_t r = 0; r < scripts->rows; ++r) {
        const uint8_t* p = scripts->Row(r);
        t.scripts.push_back({I32(p), I32(p + 4), I32(p + 8)});
    }
    // A script the file leaves open would run the voice channel past the table's end.
    t.scripts.push_back({0, 0, 0});
    const ProgramTable* lines = file.Find("VoiceLines");
    for (uint32_t r = 0; r < lines->rows; ++r) t.lines.push_back(I32(lines->Row(r)));
    const ProgramTable* calls = file.Find("PersonCallEffects");
    for (uint32_t r = 0; r < calls->rows; ++r) t.callEffects.push_back(I32(calls->Row(r)));
    const ProgramTable* outline = file.Find("TaxiOutline");
    for (uint32_t r = 0; r < outline->rows; ++r) {
        const uint8_t* p = outline->Row(r);
        const TlVector o{F32(p), F32(p + 4), F32(p + 8)};
        t.outline.push_back(o);
        // An infinite coordinate would stick in the maximum for good, so such a point is left out
        // of the extent entirely, though it stays in the outline. Points (-2, 1, 0) and (1, -3, 0)
        // give an extent of (2, 3, 0).
        if (std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z)) {
            t.outlineExtent = {std::max(t.outlineExtent.x, std::fabs(o.x)), std::max(t.outlineExtent.y, std::fabs(o.y)),
                               std::max(t.outlineExtent.z, std::fabs(o.z))};
        }
    }
    // Comes after the blob is filled, when its address no longer changes.
    if (!t.riderBlob.empty()) registerProgramMotionData(t.riderBlob.data(), t.riderBlob.size());
    t.loaded = true;
    return true;
}

bool loadPeopleTables() {
    // After one attempt the answer is simply whether it succeeded; only clearPeopleTables opens
    // the way for another read.
    if (g_peopleTables.loaded || g_peopleTables.tried) return g_peopleTables.loaded;
    std::vector<uint8_t> bytes;
    if (!ReadTableFile(kPeopleTableFile, &bytes)) {
        g_peopleTables.tried = true;
        return false;
    }
    return setPeopleTables(std::move(bytes));
}

const PersonPartRecord* personParts(int type) {
    return type >= 0 && static_cast<size_t>(type) < g_peopleTables.parts.size() ? &g_peopleTables.parts[type] : nullptr;
}

const PersonKindRecord* personKind(int kind) {
    return kind >= 0 && static_cast<size_t>(kind) < g_peopleTables.kinds.size() ? &g_peopleTables.kinds[kind] : nullptr;
}

// Calls draw once for each matching row, in file order, so one node may have several models. Rows
// with model 0 are skipped, and personHasExtraModels ignores them as well, so the two agree.
void forEachPersonExtraModel(int type, int node, void (*draw)(uint32_t model)) {
    for (const ExtraModel& e : g_peopleTables.extras) {
        if (e.type == type && e.node == node && e.model != 0) draw(e.model);
    }
}

bool personHasExtraModels(int type) {
    for (const ExtraModel& e : g_peopleTables.extras) {
        if (e.type == type && e.model != 0) return true;
    }
    return false;
}

// The first check uses the compiled set sizes and keeps an index from running into the next set;
// the second covers the case where no tables are held.
uint32_t peopleMotion(int set, int index) {
    if (set < 0 || set >= kPeopleMotionSetCount || index < 0 || index >= kMotionSets[set].count) return 0;
    const size_t row = static_cast<size_t>(SetStart(kMotionSets, set, CountOf) + index);
    return row < g_peopleTables.motions.size() ? g_peopleTables.motions[row] : 0;
}

// The fallback has motion 0 and wait frame 0, but -1 for both face timings, because 0 would be a
// valid first entry of the timing table.
DriverMotionRecord driverMotion(int set, int index) {
    if (set < 0 || set >= kDriverMotionSetCount || index < 0 || index >= kDriverSets[set]) return {0, 0, -1, -1};
    const size_t row = static_cast<size_t>(SetStart(kDriverSets, set, CountOfInt) + index);
    return row < g_peopleTables.driver.size() ? g_peopleTables.driver[row] : DriverMotionRecord{0, 0, -1, -1};
}

// With an empty blob even offset 0 fails the size test, so the result is 0 without a separate
// check for loaded tables.
uintptr_t riderMotion(int which) {
    if (which < 0 || which >= kRiderMotionCount || g_peopleTables.riderOffset[which] >= g_peopleTables.riderBlob.size())
        return 0;
    return reinterpret_cast<uintptr_t>(g_peopleTables.riderBlob.data() + g_peopleTables.riderOffset[which]);
}

// The outputs are left untouched when this returns false.
bool faceTiming(int index, int32_t* row, int32_t* endFrame) {
    if (index < 0 || static_cast<size_t>(index) >= g_peopleTables.faces.size()) return false;
    *row = g_peopleTables.faces[index][0];
    *endFrame = g_peopleTables.faces[index][1];
    return true;
}

// Two steps: set and index pick a row of the line table, and its value picks the first entry in
// the script table. With 10 scripts in the file the vector holds 11, so 9 is the last valid start;
// 10 and -1 both give null.
const VoiceScriptEntry* voiceLine(int set, int index) {
    if (set < 0 || set >= kVoiceLineSetCount || index < 0 || index >= kVoiceSets[set]) return nullptr;
    const size_t row = static_cast<size_t>(SetStart(kVoiceSets, set, CountOfInt) + index);
    if (row >= g_peopleTables.lines.size()) return nullptr;
    const int32_t first = g_peopleTables.lines[row];
    // The last script entry is the terminator added on load: a line never starts on it.
    if (first < 0 || static_cast<size_t>(first) + 1 >= g_peopleTables.scripts.size()) return nullptr;
    return &g_peopleTables.scripts[static_cast<size_t>(first)];
}

int32_t personCallEffect(int voiceType) {
    return voiceType >= 0 && static_cast<size_t>(voiceType) < g_peopleTables.callEffects.size()
               ? g_peopleTables.callEffects[voiceType]
               : 0;
}

TlVector taxiOutlinePoint(int index) {
    return index >= 0 && static_cast<size_t>(index) < g_peopleTables.outline.size() ? g_peopleTables.outline[index]
                                                                                    : TlVector{0.0f, 0.0f, 0.0f};
}

// Worked out once during loading; all zero while no tables are held.
TlVector taxiOutlineExtent() { return g_peopleTables.outlineExtent; }
