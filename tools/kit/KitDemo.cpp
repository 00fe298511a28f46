#include "tools/kit/KitDemo.h"

#include <cstring>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityDescription.h"

namespace zvkit {

namespace {

using zvtools::TableFileWriter;
using Record = TableFileWriter::Record;

constexpr int kSampleSteps = 6;
constexpr int32_t kStepFrames = 600;
constexpr uint32_t kWheelMountTable = 0x8C0F0000u;
constexpr uint32_t kContactPointTable = 0x8C0F0100u;
constexpr uint32_t kModelListTable = 0x8C0F0200u;

struct DemoPoint {
    float x, y, z;
};

// Points along the first road running along x, one block apart.
DemoPoint RoadPoint(int k) {
    const city::CityDescription d;
    return {d.firstRoadX + d.roadPitch * float(k % (d.roads - 1)) + d.roadPitch * 0.5f, 0.0f, d.firstRoadZ};
}

// A console car record with what a parked car needs to be found again: driver, place,
// heading basis and the handling tables of set 0; the rest of the record is zero.
std::vector<uint8_t> CarRecord(int driver, const DemoPoint& p, uint32_t closing) {
    Record r;
    std::vector<uint32_t> words(240, 0);
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    words[0] = uint32_t(driver);
    words[1] = f(p.x), words[2] = f(p.y), words[3] = f(p.z); // body position
    words[15] = f(1.0f);                                     // basis forward z
    words[17] = f(1.0f);                                     // basis up y
    words[28] = kWheelMountTable, words[29] = kContactPointTable, words[30] = kModelListTable;
    words[31] = f(p.x), words[32] = f(p.y), words[33] = f(p.z); // car position
    words[239] = closing;
    for (uint32_t w : words) r.U32(w);
    return r.bytes();
}

void WriteCity(TableFileWriter& w, const char* city) {
    const std::string suffix = city;
    w.Begin("DemoCars_" + suffix, kDemoCarRecordBytes);
    for (int s = 0; s < kDemoCarRecords; ++s) w.Row(CarRecord(s % 4, RoadPoint(s), uint32_t(s)));
    w.Begin("DemoSteps_" + suffix, kDemoStepBytes);
    for (int s = 0; s < kSampleSteps; ++s)
        w.Row(Record().I32(s * kStepFrames).I32(0).I32(s).I32(s % 2 == 0 ? -1 : 0).I32(0).I32(s).I32(0).I32(12345));
    w.Begin("DemoPositions_" + suffix, 12);
    for (int s = 0; s < kSampleSteps; ++s) {
        const DemoPoint p = RoadPoint(s);
        w.Row(Record().F32(p.x).F32(p.y).F32(p.z));
    }
    w.Begin("DemoPrefetch_" + suffix, 16);
    for (int s = 1; s < kSampleSteps; ++s) w.Row(Record().I32(s).I32(120).I32(0).F32(1500.0f));
}

} // namespace

std::vector<uint8_t> BuildDemoTables() {
    TableFileWriter w;
    WriteCity(w, "ARCADE");
    WriteCity(w, "HX");
    return w.Build();
}

bool AddDemoTables(KitFiles* kit, std::string* error) {
    return kit->Add(std::string(catalogue::kDataFolder) + kDemoTablePath, BuildDemoTables(), error);
}

} // namespace zvkit
