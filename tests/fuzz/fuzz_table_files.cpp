// The game's program table files ("tables/*.tbl"): the first byte picks the reader, the rest
// is the file. Every reader the game has is driven from bytes, as it reads its file, and
// where the reader keeps rows the game later indexes, every row is asked for through the
// game's own accessors. A reader must refuse what it cannot use; nothing may read outside
// the file or crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/flow/DemoReplay.h"
#include "game/core/ProgramTables.h"
#include "game/app/flow/StageLoaders.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/menus/DriverSelectScene.h"
#include "game/menus/MenuDraw.h"
#include "game/world/CustomerWork.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/Results.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/rides/RideTables.h"
#include "game/world/scene/SceneTables.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/traffic/TrafficModels.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

enum Reader : uint8_t {
    kStage,         // tables/stage.tbl
    kPeople,        // tables/people.tbl
    kCityLife,      // tables/citylife.tbl
    kCrowds,        // tables/world.tbl, the crowds' places
    kTraffic,       // tables/world.tbl, the traffic's paths and lots
    kTrafficModels, // tables/traffic.tbl
    kRides,         // tables/rides.tbl
    kArena,         // tables/arena.tbl
    kDemo,          // tables/demo.tbl
    kDriverSelect,  // tables/carselect.tbl
    kScene,         // tables/scene.tbl
    kVisibility,    // tables/world.tbl, the scene's visibility
    kPrinter,       // tables/printer.tbl, the printer's glyph tables
    kResults,       // tables/results.tbl
    kMenus,         // tables/menus.tbl
    kReaderCount
};

// The people's rows by set and index, as the people's code asks for them.
void WalkPeople() {
    for (int type = -1; type <= 60; ++type) {
        (void)personParts(type);
        (void)personKind(type);
        for (int node = 0; node <= kPersonNodes; ++node) forEachPersonExtraModel(type, node, [](uint32_t) {});
    }
    for (int set = 0; set < 200; ++set) {
        for (int i = -1; i <= peopleMotionSetCount(set); ++i) (void)peopleMotion(set, i);
        for (int i = -1; i <= driverMotionSetCount(set); ++i) (void)driverMotion(set, i);
    }
    for (int set = 0; set < kVoiceLineSetCount; ++set)
        for (int i = -1; i <= voiceLineSetCount(set); ++i) (void)voiceLine(set, i);
    for (int which = 0; which < 8; ++which) (void)riderMotion(which);
    int32_t row = 0, end = 0;
    for (int i = -1; i < 4096 && (i < 0 || faceTiming(i, &row, &end)); ++i) {}
    for (int v = -1; v <= kVoiceTypes; ++v) (void)personCallEffect(v);
    for (int i = -1; i <= kTaxiOutlineRows; ++i) (void)taxiOutlinePoint(i);
}

void WalkRides() {
    for (int t = -1; t <= kSpotTableCount; ++t) {
        if (const auto* spots = spotTable(t)) ZV_FUZZ_CHECK(spots->size() < 100000);
    }
    (void)totalZoneCount();
    (void)totalBoxSpots();
    for (int row = -1; row <= kZoneRows; ++row) (void)zoneRowStart(row);
}

void WalkPrinter() {
    for (int font = -1; font <= 4; ++font)
        for (int ch = 0; ch < 256; ++ch) (void)getPrinterGlyph(font, ch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::Once([] { tlInitLibraryHX(); });
    if (size < 1) return 0;
    const Reader reader = Reader(data[0] % kReaderCount);
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::vector<std::string> errors;
    switch (reader) {
    case kStage:
        if (!set_stage_tables(std::move(bytes))) ZV_FUZZ_CHECK(!g_StageTables.loaded);
        clear_stage_tables();
        break;
    case kPeople:
        if (!setPeopleTables(std::move(bytes), &errors)) ZV_FUZZ_CHECK(!errors.empty() && !peopleTablesLoaded());
        WalkPeople();
        clearPeopleTables();
        break;
    case kCityLife:
        if (!setCityLifeTables(std::move(bytes), &errors)) ZV_FUZZ_CHECK(!errors.empty());
        clearCityLifeTables();
        break;
    case kCrowds:
        setCrowdTables(bytes, &errors);
        setCrowdTables(CrowdTables{});
        break;
    case kTraffic:
        set_traffic_tables(std::move(bytes), &errors);
        clear_traffic_tables();
        break;
    case kTrafficModels:
        set_traffic_models(std::move(bytes), &errors);
        clear_traffic_models();
        break;
    case kRides:
        if (!setRideTables(std::move(bytes), &errors)) ZV_FUZZ_CHECK(!errors.empty() && !rideTablesLoaded());
        WalkRides();
        clearRideTables();
        break;
    case kArena:
        if (!setArenaTables(std::move(bytes), &errors)) ZV_FUZZ_CHECK(!errors.empty() && !arenaTablesLoaded());
        (void)boxTargetModel(0);
        (void)boxTargetModel(1);
        clearArenaTables();
        break;
    case kDemo:
        setDemoTables(std::move(bytes), &errors);
        clearDemoTables();
        break;
    case kDriverSelect:
        if (setDriverSelectTables(std::move(bytes), &errors)) ZV_FUZZ_CHECK(driverSelectTables() != nullptr);
        clearDriverSelectTables();
        break;
    case kScene:
        if (set_scene_tables(std::move(bytes)))
            for (int kind = 0; kind < 3; ++kind) apply_scene_tables(kind);
        clear_scene_tables();
        break;
    case kVisibility:
        set_visibility_tables(std::move(bytes));
        clear_scene_tables();
        break;
    case kPrinter:
        setPrinterGlyphTables(std::move(bytes));
        WalkPrinter();
        break;
    case kResults: setResultsTables(std::move(bytes)); break;
    case kMenus:
        SetMenuSpriteTables(std::move(bytes));
        SetMenuSpriteTables({});
        break;
    case kReaderCount: break;
    }
    return 0;
}
