#include "tools/kit/KitPeople.h"

#include <cstring>

#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

// The motion a row of "PeopleMotions" names: the customers' way into the taxi and out of it
// have motions, the other actions none (the person keeps its idle motion).
uint32_t PeopleMotionOfRow(int row) {
    for (const PeopleMotionRows& r : kPeopleDoorMotionRows)
        if (row >= r.first && row < r.first + r.count) return r.motion;
    return 0;
}

uint32_t PersonCallEffect(int voiceType) { return catalogue::kPersonCallEffectIds[voiceType & 1]; }

bool AddPeopleTables(KitFiles* kit, std::string* error) {
    using zvtools::TableFileWriter;
    using Record = TableFileWriter::Record;
    TableFileWriter w;
    for (const PeopleTableEntry& t : kPeopleTables) {
        w.Begin(t.tag, t.recordSize);
        const std::string tag = t.tag;
        if (tag == "PersonParts") {
            // The crowd's and the swimmers' person types are boxes; the others draw nothing.
            for (int i = 0; i < t.rows; ++i) {
                Record r;
                for (int slot = 0; slot < 18; ++slot) r.U32(CityLifePersonPart(i, slot));
                w.Row(r);
            }
        } else if (tag == "PersonKinds") {
            // No walking motion, no face timing (-1), no texture offsets; the ordinary start
            // flags (voice type 0).
            for (int i = 0; i < t.rows; ++i)
                w.Row(Record().U32(0).I32(-1).I32(-1).I32(0).F32(0).F32(0).F32(0).F32(0).F32(0).U32(0x400600));
        } else if (tag == "DriverMotions") {
            for (int i = 0; i < t.rows; ++i) w.Row(Record().U32(0).I32(0).I32(-1).I32(-1));
        } else if (tag == "RiderMotions") {
            w.Row(Record().U8(0));
            w.Row(Record().U8(0));
            w.Row(Record().U8(0));
            w.Row(Record().U8(0));
        } else if (tag == "TaxiOutline") {
            // A box of the taxi's size, 17 points down each side, front to back.
            for (int i = 0; i < t.rows; ++i) {
                const float side = i < 17 ? 9.0f : -9.0f;
                const float along = 22.0f - 44.0f * static_cast<float>(i % 17) / 16.0f;
                w.Row(Record().F32(side).F32(5.0f).F32(along));
            }
        } else if (tag == "FaceTimings") {
            w.Row(Record().I32(0).I32(0x7FFFFFFF)); // one face row for every frame
        } else if (tag == "VoiceScripts") {
            w.Row(Record().I32(0).I32(0).I32(0)); // the empty script
        } else if (tag == "VoiceLines") {
            for (int i = 0; i < t.rows; ++i) w.Row(Record().I32(-1));
        } else if (tag == "PeopleMotions") {
            for (int i = 0; i < t.rows; ++i) w.Row(Record().U32(PeopleMotionOfRow(i)));
        } else if (tag == "PersonCallEffects") {
            for (int i = 0; i < t.rows; ++i) w.Row(Record().I32(int32_t(PersonCallEffect(i))));
        } else if (t.rows > 0) {
            for (int i = 0; i < t.rows; ++i) w.Row(std::vector<uint8_t>(t.recordSize, 0));
        }
    }
    if (!w.Ok()) {
        *error = std::string(kPeopleTablePath) + ": a row of the wrong size";
        return false;
    }
    return kit->Add(std::string(catalogue::kDataFolder) + kPeopleTablePath, w.Build(), error);
}

namespace {

uint32_t PeopleLe32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

std::string CheckPeopleTableFile(const Bytes& b, const std::map<std::string, Bytes>& all) {
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || PeopleLe32(b, 4) != 1) return "not a table file";
    const uint64_t count = PeopleLe32(b, 8);
    if (16 + count * 48 > b.size()) return "table directory runs past the end";
    // The rows of one table, or null when it is missing or not the size the game reads.
    auto table = [&](const char* want, uint32_t rows, uint32_t size) -> const uint8_t* {
        for (uint64_t i = 0; i < count; ++i) {
            const size_t e = size_t(16 + i * 48);
            if (strnlen(reinterpret_cast<const char*>(&b[e]), 32) != std::strlen(want) ||
                std::memcmp(&b[e], want, std::strlen(want)) != 0)
                continue;
            const uint64_t offset = PeopleLe32(b, e + 40);
            if (PeopleLe32(b, e + 32) != rows || PeopleLe32(b, e + 36) != size ||
                offset + uint64_t(rows) * size > b.size())
                return nullptr;
            return &b[size_t(offset)];
        }
        return nullptr;
    };
    const uint8_t* motions = table("PeopleMotions", 172, 4);
    if (motions == nullptr) return "PeopleMotions: missing, or not 172 rows of 4 bytes";
    // Without them a customer never gets in, and the get-out cut-scene lasts one frame.
    for (const PeopleMotionRows& r : kPeopleDoorMotionRows) {
        for (int row = r.first; row < r.first + r.count; ++row) {
            const uint32_t m = PeopleLe32(b, size_t(motions - b.data()) + size_t(row) * 4);
            bool pinned = false;
            for (const city::PinnedMotion& p : city::PinnedMotions())
                pinned = pinned || (p.address == m && p.kind == city::MotionKind::Curve);
            if (!pinned)
                return "PeopleMotions row " + std::to_string(row) + " (" + r.what +
                       "): not a curve motion of the motion image";
        }
    }
    const uint8_t* calls = table("PersonCallEffects", 8, 4);
    if (calls == nullptr) return "PersonCallEffects: missing, or not 8 rows of 4 bytes";
    auto effects = all.find(std::string(catalogue::kDataFolder) + catalogue::kEffectTablePath);
    std::vector<EffectRow> rows;
    std::string error;
    if (effects == all.end() ||
        !ParseEffectTable(std::string(effects->second.begin(), effects->second.end()), &rows, &error))
        return "the effect table is missing or unreadable";
    for (int v = 0; v < 8; ++v) {
        const uint32_t id = PeopleLe32(b, size_t(calls - b.data()) + size_t(v) * 4);
        bool listed = false;
        for (const EffectRow& r : rows) listed = listed || r.id == id;
        if (!listed) return "PersonCallEffects row " + std::to_string(v) + ": effect not in the effect table";
    }
    return {};
}

} // namespace zvkit
