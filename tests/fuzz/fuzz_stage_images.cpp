// The data images the stage loaders read besides the collision image, each through the code
// that reads it. The first byte picks the image and the course, the rest is the image:
//   0-2   a replay recording ("rec*.BIN") read into the replay buffer and played to its end
//         (the course kind 0-2);
//   3-5   the roadside objects image ("objHX<n>.BIN") of course kind 0-2 (the arena's
//         mini-game from the second byte): the groups copied, then brought to life with the
//         taxi at each group in turn and their events run;
//   6-8   a road-spline image ("splHX<n>.bin") at the top of the emulated memory, under a
//         course table whose paths point into it (kind 0-2), every path's points walked as
//         the world walks them;
//   9     one demo car record of the demo table (240 words), converted to a car snapshot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/CourseTables.h"
#include "game/app/flow/DemoReplay.h"
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CarWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/citylife/Roadside.h"
#include "platform/foundation/Paths.h"
#include "tests/fuzz/ConsoleMemory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/kit/TableFileWriter.h"

namespace {

void Recording(int kind, const uint8_t* data, size_t size) {
    zvfuzz::WriteInput(zvfuzz::BundleDataFolder() + "data_little/recfuzz.bin", data, size);
    course_kind = kind;
    load_replay_image("recFUZZ.BIN");
    replay_control(REPLAY_PLAYBACK);
    for (int frame = 0; frame < kReplayMaxFrames + 2 && isReplayPlayback(); ++frame) {
        replay_control(5);
        if (getReplayFrame() < frame) break; // ended: the frame no longer moves
    }
    replay_control(REPLAY_IDLE);
}

void Roadside(int kind, int miniGame, const uint8_t* data, size_t size) {
    uint8_t* image = static_cast<uint8_t*>(tlToHostAddress(kRoadsideImageAddress));
    std::memset(image, 0, kRoadsideImageBytes);
    std::memcpy(image, data, std::min<size_t>(size, kRoadsideImageBytes));
    course_kind = kind;
    mini_game_number = miniGame;
    reset_event_heap();
    kill_all_events();
    requestRoadsideRebuild();
    initRoadsideObjects();
    for (int g = RoadsideFirstGroup; g < RoadsideEndGroup && g < kRoadsideGroups; ++g) {
        g_CarWork.position = RoadsideGroups[g].position;
        activateRoadsideObjects();
        for (int frame = 0; frame < 3; ++frame) exec_events();
    }
    kill_all_events();
    for (RoadsideGroup& g : RoadsideGroups) g.live = nullptr, g.event = nullptr;
    g_CarWork.position = {};
}

// A stage table whose three course tables give each of their paths a point list and an
// attribute word in the spline image, in 64-byte steps from its start: the image decides
// every count and point.
const std::vector<uint8_t>& SplineStageTables(TlConsoleAddress image) {
    static std::vector<uint8_t> bytes;
    static TlConsoleAddress built = 0;
    if (built == image && !bytes.empty()) return bytes;
    built = image;
    zvtools::TableFileWriter w;
    const char* kinds[3] = {"ARCADE", "HX", "BOX"};
    const uint32_t rows[3] = {290, 328, 106};
    for (const auto& spec : stage_table_specs()) {
        w.Begin(spec.tag, spec.recordSize);
        const std::string tag = spec.tag;
        uint32_t count = spec.rows == kAnyRowCount ? std::max<uint32_t>(spec.minRows, 0) : uint32_t(spec.rows);
        for (int k = 0; k < 3; ++k) {
            if (tag != std::string("CourseTable_") + kinds[k]) continue;
            for (uint32_t r = 0; r < rows[k]; ++r) {
                const uint32_t at = image + 64 * r;
                zvtools::TableFileWriter::Record rec;
                rec.U32(at + 4).U32(at).U32(0).U16(uint16_t((r + 1) % rows[k])).U16(0).U16(uint16_t(r)).U16(0);
                w.Row(rec);
            }
            count = 0;
        }
        for (uint32_t r = 0; r < count; ++r) w.Row(std::vector<uint8_t>(spec.recordSize, 0));
    }
    bytes = w.Build();
    return bytes;
}

void Splines(int kind, const uint8_t* data, size_t size) {
    const TlConsoleAddress image = zvfuzz::PlaceAtTop(data, size);
    if (!set_stage_tables(SplineStageTables(image))) return;
    invalidate_course_tables();
    change_course_table(kind);
    double sum = 0;
    for (int path = -1; path <= current_course_table.count; ++path) {
        const int count = get_course_path_count(path);
        const auto* points = static_cast<const uint8_t*>(get_course_path_points(path));
        if (points == nullptr) continue;
        for (int i = 0; i < count; ++i) sum += double(points[12 * size_t(i) + 11]);
        (void)get_course_path_link(path);
    }
    for (int32_t p = 0; p < g_RoadPathCount; ++p) {
        const RoadPath& r = g_RoadPaths[p];
        if (r.count == nullptr || r.points == nullptr) continue;
        const int32_t n = std::min(*r.count, get_course_path_count(p));
        for (int32_t i = 0; i < n; ++i) sum += double(r.points[3 * i + 1]);
    }
    (void)sum;
    clear_stage_tables();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zvfuzz::ConsoleInput console;
    (void)zvfuzz::BundleDataFolder();
    if (size < 2) return 0;
    const int image = data[0] % 10;
    const int miniGame = data[1] % 16;
    data += 2;
    size -= 2;
    if (image < 3) {
        Recording(image, data, size);
    } else if (image < 6) {
        Roadside(image - 3, miniGame, data, size);
    } else if (image < 9) {
        Splines(image - 6, data, size);
    } else {
        DemoSnapshot snapshot{};
        (void)demoSnapshotFromBytes(data, size, &snapshot);
    }
    course_kind = 0;
    mini_game_number = 0;
    return 0;
}
