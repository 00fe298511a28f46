/*
 * Turns the bytes of the ride table file into the spot lists, zone polygons, destination names and
 * motion ids that the lookups at the end hand out. RideSpecs tells the parser which tables to
 * expect, setRideTables converts them into a local RideTables, and KeepTables receives that set
 * with the collected errors. The lookups read the one shared g_rideTables, so a load has to come
 * first; before it they answer null, an empty list, "" or 0. Zones and box spots are stored flat,
 * and the count arrays of the header cut them into rows.
 */
#include "game/world/rides/RideTables.h"

#include <cstring>

#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/CustomerWork.h"

namespace {

using zv::emu::LoadLE32;

using namespace TableBytes;

// Ties a table's tag to its row count and to the kZoneCounts entry that limits its destination
// ids.
struct SpotTableInfo {
    const char* tag;
    int32_t rows;
    int zoneRow; // the zones its destination ids name
};

// The order must match SpotTableId 0 to 4, because setRideTables stores entry i in spots[i].
std::vector<SpotTableInfo> SpotTables() {
    std::vector<SpotTableInfo> t = {{"Spots_ARCADE", kArcadeSpots, 0},
                                    {"Spots_ARCADE_ALT", kArcadeAltSpots, 0},
                                    {"Spots_HX", kOriginalSpots, 1},
                                    {"Spots_HX_ALT", kOriginalSpots, 1},
                                    {"Spots_BOX15", kBox15Spots, 17}};
    return t;
}

// A default-constructed value is the empty state that clearRideTables restores.
struct RideTables {
    bool loaded = false;
    bool tried = false;
    std::vector<CustomerSpot> spots[kSpotTableCount];
    std::vector<ZonePolygon> zones[kZoneRows];
    std::vector<std::string> names[2];
    std::vector<uint32_t> rideMotions;
};
RideTables g_rideTables;

// All zone rows share one table, as do the spots of the box games, hence the totals. The vertex
// table has no fixed row count, so setRideTables checks each zone against the rows it really has.
std::vector<ProgramTableSpec> RideSpecs() {
    std::vector<ProgramTableSpec> s;
    for (const SpotTableInfo& t : SpotTables()) s.push_back({t.tag, t.rows, kSpotRecordBytes, 0});
    s.push_back({"Spots_BOX", totalBoxSpots(), kSpotRecordBytes, 0});
    s.push_back({"DestZones", totalZoneCount(), 8, 0});
    s.push_back({"DestZoneVertices", kAnyRowCount, 12, 3});
    s.push_back({"DestNames_ARCADE", kArcadeNames, kNameRecordBytes, 0});
    s.push_back({"DestNames_HX", kOriginalNames, kNameRecordBytes, 0});
    s.push_back({"RideMotions", kRideMotionRows, 4, 0});
    return s;
}

// Writes to out only when the whole record is in range. Person types run from -1 to 35,
// destinations from -1 to zoneCount - 1.
bool ReadSpot(const uint8_t* p, int zoneCount, CustomerSpot* out) {
    CustomerSpot s{};
    s.state = kSpotFree;
    s.personType = I32(p);
    s.x = F32(p + 4);
    s.y = F32(p + 8);
    s.z = F32(p + 12);
    s.pathPoint = 0;
    if (s.personType < -1 || s.personType > 35) return false;
    for (int k = 0; k < 3; ++k) {
        // The signed cast matters: byte 0xFF becomes -1, which is accepted, and not 255.
        s.destination[k] = static_cast<int8_t>(p[16 + k]);
        if (s.destination[k] < -1 || s.destination[k] >= zoneCount) return false;
        s.routeDistance[k] = 0.0f;
    }
    *out = s;
    return true;
}

// Stops at the first faulty row, with the rows before it already in out. The callers ignore the
// result; the entry in errors is what carries the failure to KeepTables.
bool ReadSpots(const ProgramTable* table, uint32_t first, uint32_t count, int zoneCount, std::vector<CustomerSpot>* out,
               const char* tag, std::vector<std::string>* errors) {
    for (uint32_t r = 0; r < count; ++r) {
        CustomerSpot s;
        if (!ReadSpot(table->Row(first + r), zoneCount, &s)) {
            errors->push_back(std::string(tag) + ": row " + std::to_string(first + r) +
                              " has a person type or destination out of range");
            return false;
        }
        out->push_back(s);
    }
    return true;
}

} // namespace

int totalZoneCount() {
    int n = 0;
    for (int c : kZoneCounts) n += c;
    return n;
}

// Index of a row's first zone in the flat table: row 5 starts at 33 + 29 = 62, as rows 2 to 4 are
// empty. Past the last row it gives the total.
int zoneRowStart(int row) {
    int n = 0;
    for (int i = 0; i < row && i < kZoneRows; ++i) n += kZoneCounts[i];
    return n;
}

int totalBoxSpots() {
    int n = 0;
    for (int c : kBoxSpotCounts) n += c;
    return n;
}

// Name pointers handed out earlier dangle after this, and spot and zone lists obtained earlier are
// emptied.
void clearRideTables() { g_rideTables = RideTables{}; }
bool rideTablesLoaded() { return g_rideTables.loaded; }

bool setRideTables(std::vector<uint8_t> bytes, std::vector<std::string>* errorsOut) {
    clearRideTables();
    // Set before anything can fail, so a failed parse still counts as an attempt.
    g_rideTables.tried = true;
    const std::vector<ProgramTableSpec> specs = RideSpecs();
    ProgramTableFile file;
    std::vector<std::string> errors;
    // Parse errors go straight to errorsOut, later ones are collected in errors. The code below
    // relies on Parse having accepted every table of the specs.
    if (!file.Parse(std::move(bytes), specs.data(), specs.size(), errorsOut)) return false;
    RideTables t;
    // Zones first: the spots are checked against them.
    const ProgramTable* zones = file.Find("DestZones");
    const ProgramTable* vertices = file.Find("DestZoneVertices");
    // index runs on across the rows and stays in step with zoneRowStart(row) + k.
    for (int row = 0, index = 0; row < kZoneRows; ++row) {
        for (int k = 0; k < kZoneCounts[row]; ++k, ++index) {
            const uint8_t* p = zones->Row(static_cast<uint32_t>(index));
            const int32_t count = I32(p);
            const int32_t first = I32(p + 4);
            // A polygon needs three corners. The sum is taken in 64 bits, since two large 32-bit
            // values from the file could overflow.
            if (count < 3 || first < 0 || static_cast<int64_t>(first) + count > vertices->rows) {
                errors.push_back("DestZones: row " + std::to_string(index) +
                                 " names vertices outside \"DestZoneVertices\"");
                // Going on reports the other faulty zones in the same pass.
                continue;
            }
            ZonePolygon z;
            for (int32_t v = 0; v < count; ++v) {
                const uint8_t* q = vertices->Row(static_cast<uint32_t>(first + v));
                const TlVector c{F32(q), F32(q + 4), F32(q + 8)};
                z.corners.push_back(c);
                z.xz.push_back(c.x);
                z.xz.push_back(c.z);
            }
            t.zones[row].push_back(std::move(z));
        }
    }
    const std::vector<SpotTableInfo> spotTables = SpotTables();
    for (size_t i = 0; i < spotTables.size(); ++i) {
        const SpotTableInfo& info = spotTables[i];
        const ProgramTable* table = file.Find(info.tag);
        ReadSpots(table, 0, table->rows, kZoneCounts[info.zoneRow], &t.spots[i], info.tag, &errors);
    }
    const ProgramTable* box = file.Find("Spots_BOX");
    // The step adds the count of the game just read before m moves on: m = 5 starts at row 5 and
    // has 10 spots, so m = 6 starts at 15.
    for (int m = 0, first = 0; m < kSpotBoxGames; first += kBoxSpotCounts[m], ++m) {
        // Box game m is mini-game 3 + m, and the arena rows begin at 2, so m = 0 reads zone row 5.
        const int row = 2 + kFirstSpotBoxGame + m;
        ReadSpots(box, static_cast<uint32_t>(first), static_cast<uint32_t>(kBoxSpotCounts[m]), kZoneCounts[row],
                  &t.spots[kSpotsBoxFirst + m], "Spots_BOX", &errors);
    }
    const char* nameTags[2] = {"DestNames_ARCADE", "DestNames_HX"};
    for (int c = 0; c < 2; ++c) {
        const ProgramTable* names = file.Find(nameTags[c]);
        for (uint32_t r = 0; r < names->rows; ++r) {
            const char* text = reinterpret_cast<const char*>(names->Row(r));
            // A name must end inside its record; one that does not would be read past it.
            if (std::memchr(text, 0, kNameRecordBytes) == nullptr) {
                errors.push_back(std::string(nameTags[c]) + ": row " + std::to_string(r) + " is not terminated");
                // Ends this city's list only; the other city is still checked.
                break;
            }
            t.names[c].emplace_back(text);
        }
    }
    const ProgramTable* motions = file.Find("RideMotions");
    for (uint32_t r = 0; r < motions->rows; ++r) t.rideMotions.push_back(LoadLE32(motions->Row(r)));
    return KeepTables(std::move(t), g_rideTables, errors, errorsOut);
}

bool loadRideTables() { return LoadTablesOnce(g_rideTables.loaded, g_rideTables.tried, kRideTableFile, setRideTables); }

const std::vector<CustomerSpot>* spotTable(int table) {
    if (table < 0 || table >= kSpotTableCount || !g_rideTables.loaded) return nullptr;
    return &g_rideTables.spots[table];
}

const std::vector<ZonePolygon>& zoneRow(int row) {
    // Gives the returned reference something lasting to name when the row is out of range.
    static const std::vector<ZonePolygon> none;
    return row >= 0 && row < kZoneRows ? g_rideTables.zones[row] : none;
}

// The size test also covers missing tables, whose name lists are empty. The pointer holds only
// until the tables are cleared or replaced.
const char* getDestinationName(int playMode, int id) {
    if (playMode < 0 || playMode > 1 || id < 0 || static_cast<size_t>(id) >= g_rideTables.names[playMode].size())
        return "";
    return g_rideTables.names[playMode][static_cast<size_t>(id)].c_str();
}

uint32_t rideMotionRow(int row) {
    return row >= 0 && static_cast<size_t>(row) < g_rideTables.rideMotions.size() ? g_rideTables.rideMotions[row] : 0;
}
