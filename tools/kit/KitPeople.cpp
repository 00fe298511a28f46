#include "tools/kit/KitPeople.h"

#include <cstring>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit {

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

} // namespace zvkit
