/*
 * Makes the mini-games' models, table file and objects image, and checks the finished files by
 * reading their bytes back. Control runs in a fixed order: the step from ArenaAppend places the
 * models and collects their addresses, then AddArenaFiles builds the files from that list. The
 * position of a model in the list decides which table row names it. The builders and the
 * validators each spell out the byte layouts, so a change to a row or record has to be made on
 * both sides.
 */
#include "tools/kit/KitArena.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/kit/KitArenaCourse.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityValidator.h"

namespace zvkit {

namespace {

using Record = zvtools::TableFileWriter::Record;

// Targets are white so that the colour each one is tinted with shows as it is; the hit
// model, drawn at twice the standing model's scale, lies as a low slab.
Bytes Box(float hx, float hy, float hz, uint32_t colour) {
    // hx, hy and hz are half sizes, but the box rises from 0 to 2 * hy so that it stands on its
    // origin: 2, 2.5, 2 gives a box 4 wide, 5 high and 4 deep.
    ModelWriter m;
    m.AddBox(-hx, 0.0f, -hz, hx, 2.0f * hy, hz, colour);
    return m.Build();
}

// A figure of a person's height: body and head.
Bytes Figure(uint32_t body, uint32_t head) {
    // The head starts at 12, where the body ends, and brings the figure to 15 units.
    ModelWriter m;
    m.AddBox(-2.0f, 0.0f, -1.2f, 2.0f, 12.0f, 1.2f, body);
    m.AddBox(-1.2f, 12.0f, -1.2f, 1.2f, 15.0f, 1.2f, head);
    return m.Build();
}

// A model waiting to be appended: the label handed to the appender with it, and its bytes, which
// ArenaAppend moves out.
struct ArenaModel {
    const char* user;
    Bytes bytes;
};

// The order is a contract with BuildArenaTables: entries 0 and 1 fill the target rows, 2 to 6 the
// figure rows. Adding or moving one means changing the row counts to match.
std::vector<ArenaModel> ArenaModels() {
    constexpr uint32_t kWhite = 0xFFFFFFu, kSkin = 0xE0B090u;
    return {
        {"mini-game target standing", Box(2.0f, 2.5f, 2.0f, kWhite)},
        {"mini-game target hit", Box(2.0f, 0.5f, 2.0f, kWhite)},
        {"mini-game figure of the first set", Figure(0x30C030u, kSkin)},
        {"mini-game figure of the second set", Figure(0x3060E0u, kSkin)},
        {"goal figure 1", Figure(0xE08020u, kSkin)},
        {"goal figure 2", Figure(0xE0E020u, kSkin)},
        {"goal figure raised", Figure(0xE02080u, kSkin)},
    };
}

} // namespace

// The returned step keeps the pointer, so the vector must outlive it and is filled when the step
// runs, not when this returns. Clearing first keeps a second run from doubling the list.
city::CommonAppend ArenaAppend(std::vector<uint32_t>* modelAddresses) {
    return {"arena", true, [modelAddresses](city::CommonAppender& to, std::string*) {
                modelAddresses->clear();
                for (ArenaModel& m : ArenaModels()) {
                    const uint32_t at = to.Model(m.user, std::move(m.bytes));
                    // Address 0 means the model was not placed. The list is then left short, which
                    // AddArenaFiles refuses.
                    if (at == 0) return false;
                    modelAddresses->push_back(at);
                }
                return true;
            }};
}

std::vector<uint8_t> BuildArenaTables(const std::vector<uint32_t>& at) {
    zvtools::TableFileWriter w;
    // An index past the list gives 0, which ValidateArenaFiles accepts as "no model"; the count
    // check in AddArenaFiles is what keeps a short list from passing quietly.
    auto model = [&](size_t i) { return i < at.size() ? at[i] : 0u; };
    w.Begin("BoxTargetModels", 4);
    for (int i = 0; i < kArenaTargetModels; ++i) w.Row(Record().U32(model(size_t(i))));
    // A row is -1, the model address at byte 4 and two zero words: 16 bytes. The validator reads
    // the address at that same byte 4.
    w.Begin("BoxFigures", 16);
    for (int i = 0; i < kArenaFigureRows; ++i)
        w.Row(Record().I32(-1).U32(model(size_t(kArenaTargetModels + i))).U32(0).U32(0));
    // Seven integers and a float make the 32 bytes; ValidateArenaFiles decodes the fields in this
    // order.
    w.Begin("ArenaGridHeaders", 32);
    for (const ArenaGridHeader& h : ArenaGridHeaders())
        w.Row(Record().I32(h.minX).I32(h.minZ).I32(h.maxX).I32(h.maxZ).I32(h.width).I32(h.height).I32(h.count).F32(
            h.cellSize));
    return w.Build();
}

namespace {

constexpr int kObjectGroups = 63;
// The 63 group headers of 32 bytes take 0x7E0 bytes, so they end before the object lists start at
// 0x800.
constexpr uint32_t kGroupBytes = 32, kObjectBytes = 24, kObjectListOffset = 0x800;
constexpr int16_t kTargetKind = 17, kKnockKind = 19;

struct Point {
    float x, y, z;
};
// Mini-game 3's start and group points, and mini-game 1's beacon.
constexpr Point kCourseStart = {0.0f, 5.0f, -4501.22f};
// Neighbouring points must differ, since BuildArenaObjects divides by the distance between them. A
// file of ten reaches 270 units back, well inside the shortest leg of about 1421.
constexpr Point kGroupPoints[7] = {{300.0f, 5.0f, -3000.0f}, {-400.0f, 5.0f, -1700.0f}, {-110.7f, 5.0f, -252.1f},
                                   {-1293.3f, 5.0f, 536.2f}, {-1015.0f, 5.0f, 1930.0f}, {-2408.7f, 5.0f, 2208.2f},
                                   {-55.5f, 5.0f, 5658.1f}};
constexpr Point kKnockPoint = {0.0f, 5.0f, 900.0f};
constexpr float kTargetSpacing = 30.0f;

// For a target, variant is its number from 1 to 70; the knocked-flag object has 0.
struct ObjectRow {
    Point at;
    int16_t kind, variant;
};

} // namespace

// Writes the group headers first and the linked objects after them. Both passes work out the
// offsets on their own, so they must go through the lists in the same order: 70 targets of 24
// bytes from 0x800 put group 1's list at 0xE90.
Bytes BuildArenaObjects() {
    // Each group's ten stand in a file along the way from the previous group point to its own,
    // the last at the point, so a taxi driving the course can take all ten in one pass.
    std::vector<ObjectRow> targets;
    Point from = kCourseStart;
    for (int k = 0; k < 7; ++k) {
        const Point p = kGroupPoints[k];
        // The direction is taken on the ground plane; the height comes from the group point.
        float dx = p.x - from.x, dz = p.z - from.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        dx /= len, dz /= len;
        for (int i = 0; i < 10; ++i) {
            // The first of the ten stands 270 units before the point, the last at 0.
            const float back = float(9 - i) * kTargetSpacing;
            // Numbers run on across the groups: k = 2, i = 3 gives 24.
            targets.push_back({{p.x - dx * back, p.y, p.z - dz * back}, kTargetKind, int16_t(10 * k + i + 1)});
        }
        from = p;
    }
    const std::vector<ObjectRow> knock = {{kKnockPoint, kKnockKind, 0}};
    const std::vector<ObjectRow>* lists[2] = {&targets, &knock};
    const Point groupAt[2] = {{0.0f, 5.0f, 0.0f}, kKnockPoint};

    ByteWriter w;
    uint32_t next = kObjectListOffset;
    for (int g = 0; g < kObjectGroups; ++g) {
        // The other 61 groups are written with a zero position, count and list address.
        const bool used = g < 2;
        const Point at = used ? groupAt[g] : Point{0.0f, 0.0f, 0.0f};
        w.F32(at.x), w.F32(at.y), w.F32(at.z);
        w.U32(0);
        // The count lands at byte 16 of the header and the list address at byte 20, where
        // ValidateArenaObjects looks for them.
        w.I16(used ? int16_t(lists[g]->size()) : 0), w.I16(0);
        w.U32(used ? kArenaObjectsAddress + next : 0);
        w.U32(0), w.U32(0);
        if (used) next += uint32_t(lists[g]->size()) * kObjectBytes;
    }
    // Fills the gap after the headers so that the first object really lies at the offset they
    // name.
    w.PadTo(kObjectListOffset);
    uint32_t record = kObjectListOffset;
    for (const std::vector<ObjectRow>* list : lists) {
        for (size_t i = 0; i < list->size(); ++i) {
            const ObjectRow& o = (*list)[i];
            w.F32(o.at.x), w.F32(o.at.y), w.F32(o.at.z);
            w.U32(0);
            w.I16(o.kind), w.I16(o.variant);
            // Moved on before the link is written, so the link names the following object: the
            // first target points to 0x0CE90818. The last of a list gets 0.
            record += kObjectBytes;
            w.U32(i + 1 < list->size() ? kArenaObjectsAddress + record : 0);
        }
    }
    w.PadTo(kArenaObjectsBytes);
    return w.Take();
}

bool AddArenaFiles(const std::vector<uint32_t>& modelAddresses, KitFiles* kit, std::string* error) {
    // BuildArenaTables would write 0 for a missing address without complaint, so a short list is
    // stopped here.
    if (modelAddresses.size() != size_t(kArenaModelCount)) {
        *error = std::string(kArenaTablePath) + ": the arena's models were not all placed";
        return false;
    }
    // The chain stops at the first file that fails; files added before it are not taken back here.
    return kit->Add(std::string(catalogue::kDataFolder) + kArenaTablePath, BuildArenaTables(modelAddresses), error) &&
           kit->Add(kArenaObjectsPath, BuildArenaObjects(), error) &&
           kit->Add(kArenaCollisionPath, BuildArenaCollision(), error);
}

namespace {

// The objects image: group 0 the seventy targets once each, group 1 the knocked-flag
// object, every list inside the image and ending.
void ValidateArenaObjects(const Bytes& b, std::vector<std::string>* problems) {
    const std::string name = kArenaObjectsPath;
    // The exact size is required first because the header reads below have no bounds check of
    // their own.
    if (b.size() != kArenaObjectsBytes) {
        problems->push_back(name + ": not " + std::to_string(kArenaObjectsBytes) + " bytes");
        return;
    }
    // Follows one group's list, collecting variants, and returns a kind to compare; an empty list
    // gives -1, which matches neither expected kind. The count bounds the walk, so links that form
    // a loop cannot hang it.
    auto kinds = [&](int group, std::vector<int>* variants) {
        const size_t g = size_t(group) * kGroupBytes;
        const int count = int16_t(b[g + 16] | b[g + 17] << 8);
        uint32_t at = Le32(b, g + 20);
        int16_t kind = -1;
        for (int i = 0; i < count; ++i) {
            // The lower bound is tested first so that the unsigned subtraction cannot wrap. The
            // last offset that passes is 0x8000 - 24 = 0x7FE8.
            if (at < kArenaObjectsAddress || at - kArenaObjectsAddress + kObjectBytes > b.size()) {
                problems->push_back(name + ": group " + std::to_string(group) + " lists an object outside the image");
                return kind;
            }
            const size_t o = at - kArenaObjectsAddress;
            kind = int16_t(b[o + 16] | b[o + 17] << 8);
            variants->push_back(int16_t(b[o + 18] | b[o + 19] << 8));
            at = Le32(b, o + 20);
            // The link must be 0 at the last object and nowhere earlier: with a count of 70, at i
            // = 69.
            if ((at == 0) != (i + 1 == count)) {
                problems->push_back(name + ": group " + std::to_string(group) + " list does not end with its count");
                return kind;
            }
        }
        return kind;
    };
    std::vector<int> variants, knock;
    if (kinds(0, &variants) != kTargetKind || variants.size() != size_t(kArenaCourseTargets))
        problems->push_back(name + ": group 0 is not the seventy targets");
    // Once sorted, index i must hold i + 1, so a repeat and a gap both show: 1, 2, 2 fails at
    // index 2. The order in the list itself does not matter.
    std::sort(variants.begin(), variants.end());
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i] != int(i) + 1) {
            problems->push_back(name + ": the targets are not numbered 1 to 70 once each");
            break;
        }
    if (kinds(1, &knock) != kKnockKind || knock.size() != 1)
        problems->push_back(name + ": group 1 is not the one knocked-flag object");
}

} // namespace

// Adds to the problem list and carries on where it can. Without a readable table or model image it
// returns early, so the collision file is not looked at then.
void ValidateArenaFiles(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    auto objects = files.find(kArenaObjectsPath);
    if (objects == files.end())
        problems->push_back(std::string(kArenaObjectsPath) + ": missing");
    else
        ValidateArenaObjects(objects->second, problems);

    const std::string path = std::string(catalogue::kDataFolder) + kArenaTablePath;
    auto table = files.find(path);
    auto image = files.find("data/data_little/polhx0.bin");
    if (table == files.end() || image == files.end()) {
        problems->push_back(path + ": missing, or the common model image is");
        return;
    }
    const Bytes& b = table->second;
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0) {
        problems->push_back(path + ": not a table file");
        return;
    }
    const uint32_t n = Le32(b, 8);
    // Computed in 64 bits so that a huge table count cannot wrap past the test. Three tables need
    // 16 + 3 * 48 = 160 bytes.
    if (uint64_t(16) + uint64_t(n) * 48 > b.size()) {
        problems->push_back(path + ": directory outside the file");
        return;
    }
    // modelAt is the byte of the model address within a row; ~0u marks a table without one, whose
    // rows are decoded as grid headers instead.
    struct Want {
        const char* tag;
        uint32_t rows, size, modelAt;
    } const wants[] = {{"BoxTargetModels", kArenaTargetModels, 4, 0},
                       {"BoxFigures", kArenaFigureRows, 16, 4},
                       {"ArenaGridHeaders", kArenaHeaderCount, 32, ~0u}};
    std::vector<ArenaGridHeader> headers;
    for (const Want& want : wants) {
        bool found = false;
        for (uint32_t i = 0; i < n && !found; ++i) {
            const size_t e = 16 + size_t(i) * 48;
            // A directory entry starts with a 32-byte name; the length limit keeps the comparison
            // inside it even when no zero ends the name.
            if (strncmp(reinterpret_cast<const char*>(&b[e]), want.tag, 32) != 0) continue;
            // Set before the shape test, so a table of the wrong shape is not reported as missing
            // too.
            found = true;
            const uint32_t rows = Le32(b, e + 32), size = Le32(b, e + 36), offset = Le32(b, e + 40);
            if (rows != want.rows || size != want.size || uint64_t(offset) + uint64_t(rows) * size > b.size()) {
                problems->push_back(path + ": " + want.tag + " has the wrong shape");
                break;
            }
            for (uint32_t r = 0; r < rows && want.modelAt == ~0u; ++r) {
                const size_t at = offset + size_t(r) * size;
                ArenaGridHeader h{};
                h.minX = int32_t(Le32(b, at)), h.minZ = int32_t(Le32(b, at + 4));
                h.maxX = int32_t(Le32(b, at + 8)), h.maxZ = int32_t(Le32(b, at + 12));
                h.width = int32_t(Le32(b, at + 16)), h.height = int32_t(Le32(b, at + 20));
                h.count = int32_t(Le32(b, at + 24));
                const uint32_t size32 = Le32(b, at + 28);
                // The float's bits are copied, since converting the integer would change the
                // value.
                std::memcpy(&h.cellSize, &size32, 4);
                headers.push_back(h);
            }
            for (uint32_t r = 0; r < rows && want.modelAt != ~0u; ++r) {
                const uint32_t address = Le32(b, offset + size_t(r) * size + want.modelAt);
                // A zero address is allowed as "no model"; an extent of 0 means that no whole
                // model starts there.
                if (address != 0 && city::ModelExtentIn(image->second, city::kCommonModelAddress, address) == 0)
                    problems->push_back(path + ": " + want.tag + " row " + std::to_string(r) +
                                        " names no whole model of the common model image");
            }
        }
        if (!found) problems->push_back(path + ": no table " + want.tag);
    }
    // The contents are checked only against a full set of headers; a table that gave fewer has
    // been reported above.
    auto collision = files.find(kArenaCollisionPath);
    if (collision == files.end())
        problems->push_back(std::string(kArenaCollisionPath) + ": missing");
    else if (headers.size() == size_t(kArenaHeaderCount))
        ValidateArenaCollision(collision->second, headers, problems);
}

} // namespace zvkit
