/*
 * Builds simple models, motions and lookup tables for roadside objects, a crowd, a swimmer, fish
 * and a long finned creature, and checks a finished table file. Data moves in two stages: the
 * append callback puts models, then motions, into the common images and notes their addresses in
 * one shared record; the table builder then writes those addresses beside shapes, places and key
 * curves. The append must therefore succeed before the tables are built. The checker ignores the
 * shared record and tests the addresses in the file against the images themselves.
 */
#include "tools/kit/KitCityLife.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit {

// The row index is the kind number, and MakeParts and PlacedInCity refer to kinds by that number,
// so reordering rows would give parts and looks to the wrong objects. The three floats are half
// sizes: the bench's 4.0 makes it 8 units long in z.
const RoadsideLook kRoadsideLooks[kRoadsideKindCount] = {
    {"cone", 1.2f, 2.5f, 1.2f, 0xFF7010u},
    {"small cone", 0.9f, 1.8f, 0.9f, 0xFF9030u},
    {"litter bin", 1.5f, 2.5f, 1.5f, 0x208040u},
    {"barrel", 2.0f, 3.0f, 2.0f, 0x2050C0u},
    {"road sign", 1.5f, 4.0f, 0.3f, 0xC0C0C8u},
    {"pipe", 1.0f, 5.0f, 1.0f, 0x707070u},
    {"bench", 1.2f, 1.5f, 4.0f, 0x8B5A2Bu},
    {"crate stack", 3.0f, 3.0f, 3.0f, 0xC8A064u},
    {"vending machine", 2.0f, 4.0f, 2.0f, 0x40C0E0u},
    {"bollard", 0.5f, 3.0f, 0.5f, 0x909090u},
    {"sign post", 0.5f, 10.0f, 0.5f, 0xE0E0E0u},
    {"barrier", 5.0f, 2.0f, 0.8f, 0xE03030u},
    {"phone box", 2.0f, 5.0f, 2.0f, 0xC02020u},
    {"fence", 4.0f, 2.0f, 0.3f, 0xA08060u},
    {"glass panel", 3.0f, 3.0f, 0.5f, 0xA0D0F0u},
    {"statue", 1.5f, 4.0f, 1.5f, 0xB0B0A0u},
    {"big crate", 4.0f, 4.0f, 4.0f, 0x9A6A3Au},
    {"target", 2.0f, 2.0f, 0.5f, 0xF0E020u},
    {"can", 0.6f, 1.0f, 0.6f, 0xD0D0D0u},
    {"flag", 0.3f, 5.0f, 0.3f, 0x3060F0u},
    {"ball", 1.0f, 1.0f, 1.0f, 0xF0F0F0u},
    {"box", 1.5f, 1.5f, 1.5f, 0xB08050u},
    {"parking meter", 0.4f, 3.0f, 0.4f, 0x606080u},
    {"kiosk", 3.0f, 4.0f, 3.0f, 0x30A030u},
    {"billboard", 4.0f, 5.0f, 0.5f, 0xF0F0A0u},
    {"planter", 2.0f, 1.5f, 2.0f, 0x50A050u},
    {"lamp post", 0.5f, 8.0f, 0.5f, 0x404040u},
    {"crate", 2.0f, 2.0f, 2.0f, 0xB89060u},
};

namespace {

using zvtools::TableFileWriter;
using Record = TableFileWriter::Record;

// A piece or broken form: the box drawn (centred on its origin plus a shift) and its shape.
struct PartLook {
    // Roles 0 to 7 are loose pieces by slot; 8 and 9 are the broken forms that stay behind.
    int kind, variant, role;
    float hx, hy, hz;
    float sx, sy, sz; // where the box sits about the part's origin
    uint32_t colour;
};

// The order of this list is a contract: an entry's index gives both its model in partModels and
// its row in RoadsideShapes, counted on after the kinds.
std::vector<PartLook> MakeParts() {
    std::vector<PartLook> p;
    const auto& L = kRoadsideLooks;
    // The bench splits along its length.
    for (int i = 0; i < 2; ++i) p.push_back({6, -1, i, L[6].hx, L[6].hy, L[6].hz / 2, 0, 0, 0, L[6].colour});
    // Shards of the vending machine and the glass panel, one per piece slot.
    for (int i = 0; i < 8; ++i) p.push_back({8, -1, i, 0.8f, 0.8f, 0.6f, 0, 0, 0, 0x60D8F0u});
    // Eight shards with equal sizes and colour yield equal bytes, so Placer stores one model for
    // them, yet each keeps its own shape row and part row.
    for (int i = 0; i < 8; ++i) p.push_back({14, -1, i, 0.9f, 0.9f, 0.25f, 0, 0, 0, 0xC0E0FFu});
    // The sign post: the pole piece and the stump it leaves.
    p.push_back({10, -1, 0, 0.5f, 2.0f, 0.5f, 0, 0, 0, 0xE0E0E0u});
    // Role 8 lies outside the piece slots, which keeps the stump apart from the flying pole.
    p.push_back({10, -1, 8, 0.5f, 1.0f, 0.5f, 0, 0, 0, 0xD0D0D0u});
    // The barrier: its lamp flies off, the rail breaks to the side hit.
    p.push_back({11, -1, 0, 0.6f, 0.6f, 0.6f, 0, 0, 0, 0xFFC020u});
    // Halving the rail and shifting it by the same amount keeps the outer end in place: with a
    // half width of 5, this part covers x from 0 to 5 and the next one from -5 to 0.
    p.push_back({11, -1, 8, L[11].hx / 2, L[11].hy, L[11].hz, L[11].hx / 2, 0, 0, L[11].colour});
    p.push_back({11, -1, 9, L[11].hx / 2, L[11].hy, L[11].hz, -L[11].hx / 2, 0, 0, L[11].colour});
    // The statue: its top splits off, the base stays.
    p.push_back({15, -1, 0, 1.2f, 1.5f, 1.2f, 0, 0, 0, 0xC8C8B8u});
    p.push_back({15, -1, 8, 1.5f, 2.5f, 1.5f, 0, 0, 0, L[15].colour});
    // The big crate's planks.
    for (int i = 0; i < 8; ++i) p.push_back({16, -1, i, 2.0f, 0.5f, 2.0f, 0, 0, 0, 0xA87848u});
    return p;
}

const std::vector<PartLook>& Parts() {
    // Built once on first use, so the models, shapes and part rows are all drawn from the same
    // list in the same order.
    static const std::vector<PartLook> parts = MakeParts();
    return parts;
}

// The person types the kit draws: the crowd's (person type + 5 of its members) and the swimmer.
bool CrowdType(int t) { return (t >= 5 && t <= 13) || (t >= 17 && t <= 20); }
// Lies outside both ranges of CrowdType, so callers have to test for it separately.
constexpr int kSwimmerType = 21;

// Filled by the two append steps and read by CityLifePersonPart and BuildCityLifeTables. A new
// append clears the old lists rather than adding to them.
CityLifeAddresses g_addresses;

// The models share the common image's last room with every other appended model, so each
// is two crossed cards (four triangles, seen from every side) rather than a box, and a look
// used twice is placed once.
Bytes Cross(float hx, float hy, float hz, float sx, float sy, float sz, uint32_t colour) {
    ModelWriter m;
    // One card lies in the plane z = sz and uses only hx; the next lies in x = sx and uses only
    // hz. Both have the full height, so the outline matches the box from the front and from the
    // side.
    m.AddQuad({sx - hx, sy - hy, sz}, {sx + hx, sy - hy, sz}, {sx + hx, sy + hy, sz}, {sx - hx, sy + hy, sz}, colour);
    m.AddQuad({sx, sy - hy, sz - hz}, {sx, sy - hy, sz + hz}, {sx, sy + hy, sz + hz}, {sx, sy + hy, sz - hz}, colour);
    return m.Build();
}

// A flat diamond for the fish, nose forward (+z).
Bytes Diamond(float half, float length, uint32_t colour) {
    ModelWriter m;
    // All four corners have x = 0, so the fish is a single upright card with no thickness.
    m.AddQuad({0, 0, length}, {0, half, 0}, {0, 0, -length}, {0, -half, 0}, colour);
    return m.Build();
}

// Models are matched by their finished bytes, not by name, so the name passed on is that of the
// first user. The map lives only as long as the Placer, so sharing is limited to one append run.
struct Placer {
    city::CommonAppender* to;
    std::map<Bytes, uint32_t> placed;
    // The address of these bytes, appending them the first time.
    uint32_t operator()(const std::string& user, const Bytes& bytes) {
        auto it = placed.find(bytes);
        if (it != placed.end()) return it->second;
        const uint32_t at = to->Model(user, bytes);
        // An address of 0 means failure and is not remembered; otherwise a later request for the
        // same bytes would look like a hit.
        if (at != 0) placed.emplace(bytes, at);
        return at;
    }
};

// The kinds the city sets out get looks of their own; the others share one.
bool PlacedInCity(int kind) {
    // Twelve kinds are listed, so the other sixteen all resolve to one shared model.
    for (int k : {0, 2, 4, 6, 8, 9, 10, 11, 12, 14, 15, 16})
        if (k == kind) return true;
    return false;
}

// A baked motion of people: header, then per frame the root and sixteen node axis pairs.
// `pose` gives the root and each node's swing angle (radians about x) at a frame.
template <typename Pose>
Bytes Baked(uint32_t address, int32_t frames, Pose pose) {
    // Each frame takes 3 root floats plus 16 pairs of 3-float vectors: 99 floats, or 396 bytes.
    // CheckCityLifeTableFile uses the same stride, so the two must change together.
    ByteWriter w;
    w.I32(frames);
    // The checker demands exactly 15 here, although each frame carries sixteen pairs.
    w.I32(15);
    // The frames follow the 12-byte header directly, and the pointer is absolute. The record
    // therefore works only at the address it was built for.
    w.U32(address + 12);
    for (int32_t f = 0; f < frames; ++f) {
        float root[3], swing[16];
        pose(f, root, swing);
        w.F32(root[0]), w.F32(root[1]), w.F32(root[2]);
        for (float a : swing) {
            const float c = std::cos(a), s = std::sin(a);
            // The two vectors stay at unit length and at right angles for any angle. At 0 they are
            // +z and +y; at a quarter turn forward points up and up points to -z.
            w.F32(0), w.F32(s), w.F32(c);  // forward
            w.F32(0), w.F32(c), w.F32(-s); // up
        }
    }
    return w.Take();
}

// Pair indices of the baked record by node role: arms 2-7, legs 9-14 (pair k = vectors
// 2k + 1, 2k + 2), the first limb of each side swinging against the second.
float Limb(int pair, float phase, float amplitude) {
    const bool arm = pair >= 2 && pair <= 7, leg = pair >= 9 && pair <= 14;
    // Pairs 0, 1, 8 and 15 belong to no limb and stay still in a walk.
    if (!arm && !leg) return 0.0f;
    const bool second = arm ? pair >= 5 : pair >= 12;
    const float side = second ? -1.0f : 1.0f;
    // Arms take the opposite sign to legs, so an arm swings against the leg of its own side. With
    // amplitude 0.35 at a quarter cycle, pairs 2 and 12 get -0.35 while pairs 5 and 9 get +0.35.
    return (arm ? -amplitude : amplitude) * side * std::sin(phase);
}

// The creature: a tube of rings of eight along -z, split into segments of 45, 16 and 25
// vertices (nose tip, five rings and four fin points; two rings; three rings and the tail).
struct Creature {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
    // Runs parallel to faces: each face pushed needs one colour pushed with it, as the table
    // writer reads both by the same index.
    std::vector<uint32_t> colours;
};
Creature MakeCreature() {
    Creature c;
    // The step is an eighth of a turn, starting on the +x side. The height is squeezed to 0.7,
    // making the body wider than it is tall.
    auto ring = [&c](float z, float r) {
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 0.785398f;
            c.vertices.push_back({std::cos(a) * r, std::sin(a) * r * 0.7f, z});
        }
    };
    // The push order fixes the vertex numbers used by the faces and the split into segments. The
    // nose is vertex 0.
    c.vertices.push_back({0, 0, 6});
    const float radii[10] = {3.5f, 5.5f, 6.5f, 6.5f, 6.0f, 5.0f, 4.2f, 3.2f, 2.2f, 1.2f};
    const float zs[10] = {2, -3, -8, -13, -18, -23, -28, -33, -38, -43};
    for (int r = 0; r < 5; ++r) ring(zs[r], radii[r]);
    // These become vertices 41 to 44, after the nose and forty ring points, with +x and -x
    // alternating. They must come before ring 5 to stay inside the first segment of 45.
    c.vertices.push_back({9, -2, -8}), c.vertices.push_back({-9, -2, -8});
    c.vertices.push_back({9, -2, -14}), c.vertices.push_back({-9, -2, -14});
    for (int r = 5; r < 10; ++r) ring(zs[r], radii[r]);
    c.vertices.push_back({0, 0, -50});
    // Steps over the four fin points: ring 4 starts at 33, but ring 5 starts at 45, not 41.
    auto ringStart = [](int r) { return uint16_t(r < 5 ? 1 + 8 * r : 45 + 8 * (r - 5)); };
    const uint32_t body = 0x6070A0u, belly = 0xC0C8D0u, fin = 0x405080u;
    for (int i = 0; i < 8; ++i) {
        // Closes the front with a fan about the nose; the modulo joins the last point to the
        // first, so i = 7 uses vertices 1 and 8.
        c.faces.push_back({0, uint16_t(1 + (i + 1) % 8), uint16_t(1 + i)});
        c.colours.push_back(body);
    }
    for (int r = 0; r + 1 < 10; ++r)
        for (int i = 0; i < 8; ++i) {
            // a and b are neighbours on this ring, d and e the matching points on the next. For
            // ring 4 and i = 7 they are 40, 33, 52 and 45, so the strip wraps and passes over the
            // fin points.
            const uint16_t a = uint16_t(ringStart(r) + i), b = uint16_t(ringStart(r) + (i + 1) % 8);
            const uint16_t d = uint16_t(ringStart(r + 1) + i), e = uint16_t(ringStart(r + 1) + (i + 1) % 8);
            // Points 4 to 7 of a ring lie at half a turn or more, where y is negative, so those
            // strips are the underside.
            const uint32_t colour = i >= 4 ? belly : body;
            c.faces.push_back({a, b, e}), c.colours.push_back(colour);
            c.faces.push_back({a, e, d}), c.colours.push_back(colour);
        }
    for (int i = 0; i < 8; ++i) {
        // Vertex 85 is the tail tip, the last of the 86 vertices.
        c.faces.push_back({uint16_t(ringStart(9) + i), uint16_t(ringStart(9) + (i + 1) % 8), 85});
        c.colours.push_back(body);
    }
    // Fins on either side of the second and third rings.
    c.faces.push_back({uint16_t(ringStart(2)), 41, 43}), c.colours.push_back(fin);
    // Point 4 of a ring is on the -x side. The two fin tips are listed in the opposite order to
    // the other fin, which mirrors the winding.
    c.faces.push_back({uint16_t(ringStart(2) + 4), 44, 42}), c.colours.push_back(fin);
    return c;
}

} // namespace

const CityLifeAddresses& CityLifeKitAddresses() { return g_addresses; }

namespace {

bool AppendCityLifeModels(city::CommonAppender& to) {
    CityLifeAddresses& a = g_addresses;
    // Lowered before anything is cleared and raised only at the end, so a run that stops halfway
    // leaves the lists marked as unusable.
    a.modelsPlaced = false;
    a.kindModels.clear(), a.partModels.clear(), a.fishModels.clear(), a.personNodes.clear(), a.swimmerNodes.clear();
    Placer place{&to, {}};
    for (int k = 0; k < kRoadsideKindCount; ++k) {
        const RoadsideLook& l = kRoadsideLooks[k];
        // Kinds that share the plain model still get an entry each, so kindModels can be indexed
        // directly by kind.
        const uint32_t at = PlacedInCity(k)
                                ? place(std::string("roadside ") + l.name, Cross(l.hx, l.hy, l.hz, 0, 0, 0, l.colour))
                                : place("roadside object", Cross(1.5f, 1.5f, 1.5f, 0, 0, 0, 0xA0A0A0u));
        if (at == 0) return false;
        a.kindModels.push_back(at);
    }
    for (const PartLook& p : Parts()) {
        const std::string user =
            std::string("roadside ") + kRoadsideLooks[p.kind].name + " part " + std::to_string(p.role);
        const uint32_t at = place(user, Cross(p.hx, p.hy, p.hz, p.sx, p.sy, p.sz, p.colour));
        if (at == 0) return false;
        // Pushed even when Placer returned a shared address, which keeps this list in step with
        // Parts().
        a.partModels.push_back(at);
    }
    const uint32_t fishColours[7] = {0xF08020u, 0xF0D020u, 0x20A0F0u, 0xE04080u, 0x40E0A0u, 0xA060F0u, 0xF0F0F0u};
    for (int i = 0; i < 7; ++i) {
        // The seven fish grow from 0.6 to 1.2 in scale, so their half heights run from 0.3 to 0.6.
        const float s = 0.6f + 0.1f * float(i);
        const uint32_t at = place("fish " + std::to_string(i), Diamond(0.5f * s, 1.2f * s, fishColours[i]));
        if (at == 0) return false;
        a.fishModels.push_back(at);
    }
    for (int set = 0; set < 2; ++set) {
        std::vector<uint32_t>& nodes = set == 0 ? a.personNodes : a.swimmerNodes;
        const std::string who = set == 0 ? "crowd" : "swimmer";
        const uint32_t skin = 0xE0B090u, cloth = set == 0 ? 0x3050A0u : 0x202020u;
        // Torso pieces (pelvis, chest, hips), the head, and one limb piece for the rest.
        const uint32_t torso = place(who + " torso", Cross(1.6f, 1.4f, 1.0f, 0, 0, 0, cloth));
        const uint32_t head = place(who + " head", Cross(0.9f, 1.1f, 0.9f, 0, 0, 0, skin));
        const uint32_t limb = place(who + " limb", Cross(0.5f, 1.6f, 0.5f, 0, 0, 0, set == 0 ? 0x404040u : cloth));
        ModelWriter far;
        // The far figure is one card standing on y = 0 and 9 units tall, unlike the body pieces,
        // which are centred on their origins.
        far.AddQuad({-1.5f, 0, 0}, {1.5f, 0, 0}, {1.5f, 9, 0}, {-1.5f, 9, 0}, cloth);
        const uint32_t figure = place(who + " far figure", far.Build());
        if (torso == 0 || head == 0 || limb == 0 || figure == 0) return false;
        // Nodes 0, 1 and 9 take the torso and node 2 the head. With the figure added last, each
        // list has 17 entries, the size CityLifePersonPart requires.
        for (int n = 0; n < 16; ++n) nodes.push_back(n == 0 || n == 1 || n == 9 ? torso : n == 2 ? head : limb);
        nodes.push_back(figure);
    }
    a.modelsPlaced = true;
    return true;
}

bool AppendCityLifeMotions(city::CommonAppender& to, std::string* error) {
    CityLifeAddresses& a = g_addresses;
    a.motionsPlaced = false;
    a.walkMotions.clear(), a.flingMotions.clear();
    constexpr float kPi = 3.14159265f;
    // Four walking gaits of one stride each, in place (the member's walk is its own).
    for (int g = 0; g < 4; ++g) {
        // Longer gaits also swing wider: 30 frames with amplitude 0.35 up to 48 frames with 0.65.
        const int32_t frames = 30 + 6 * g;
        const float amplitude = 0.35f + 0.1f * float(g);
        // The address has to be known before the bytes are made, because Baked writes a pointer
        // based on it into the header.
        const uint32_t address = to.NextMotion();
        const Bytes bytes = Baked(address, frames, [&](int32_t f, float* root, float* swing) {
            // Dividing by frames - 1 brings the last frame to a full cycle, so it repeats the pose
            // of the first and the stride closes.
            const float phase = 2.0f * kPi * float(f) / float(frames - 1);
            // The absolute value makes the body rise twice in a stride, from 8.5 to 8.7, once for
            // each step.
            root[0] = 0, root[1] = 8.5f + 0.2f * std::fabs(std::sin(phase)), root[2] = 0;
            for (int n = 0; n < 16; ++n) swing[n] = Limb(n, phase, amplitude);
        });
        const uint32_t at = to.Motion("crowd walk " + std::to_string(g), bytes);
        if (at == 0) return false;
        // Had the motion landed elsewhere, its frame pointer would still refer to the predicted
        // place.
        if (at != address) {
            *error = "crowd walk motion placed at an unexpected address";
            return false;
        }
        a.walkMotions.push_back(at);
    }
    // Four flings: thrown back and up over 40 frames, tumbling, landing 30 units on.
    for (int k = 0; k < 4; ++k) {
        const int32_t frames = 40;
        // The four flings carry 30, 36, 42 and 48 units.
        const float reach = 30.0f + 6.0f * float(k);
        const uint32_t address = to.NextMotion();
        const Bytes bytes = Baked(address, frames, [&](int32_t f, float* root, float* swing) {
            const float t = float(f) / float(frames - 1);
            // Height starts at 8.5, is 25.5 halfway and ends at 2.5, since the sine term is back
            // at zero while the linear drop has taken off 6.
            root[0] = 0, root[1] = 8.5f + 20.0f * std::sin(kPi * t) - 6.0f * t, root[2] = reach * t;
            // Each node gets the same full turn over the motion, backwards for odd k, with the
            // limb flailing added on top.
            for (int n = 0; n < 16; ++n) swing[n] = (k % 2 == 0 ? 1.0f : -1.0f) * 2.0f * kPi * t + Limb(n, 8 * t, 0.8f);
        });
        const uint32_t at = to.Motion("crowd fling " + std::to_string(k), bytes);
        if (at == 0) return false;
        if (at != address) {
            *error = "crowd fling motion placed at an unexpected address";
            return false;
        }
        a.flingMotions.push_back(at);
    }
    a.motionsPlaced = true;
    return true;
}

} // namespace

city::CommonAppend CityLifeAppend() {
    return {"city life", true, [](city::CommonAppender& to, std::string* error) {
                // Motions are tried only once the models are in; a failure in either step fails
                // the whole append.
                return AppendCityLifeModels(to) && AppendCityLifeMotions(to, error);
            }};
}

uint32_t CityLifePersonPart(int personType, int slot) {
    const CityLifeAddresses& a = g_addresses;
    const std::vector<uint32_t>& nodes = personType == kSwimmerType ? a.swimmerNodes : a.personNodes;
    // The size test also covers the time before the models are appended, when the lists are empty
    // and the answer is 0.
    if (!(CrowdType(personType) || personType == kSwimmerType) || nodes.size() != 17) return 0;
    // Part table slots: 16 nodes, the extra part (none), the far figure.
    if (slot < 16) return nodes[size_t(slot)];
    // Slot 16 is the extra part and gives 0, so slot 17 reads entry 16 of the list.
    return slot == 17 ? nodes[16] : 0;
}

Bytes BuildCityLifeTables(std::string* error) {
    const CityLifeAddresses& a = g_addresses;
    // Both flags are needed: the rows below index the address lists directly, and the gait choice
    // takes a remainder by the number of walks.
    if (!a.modelsPlaced || !a.motionsPlaced) {
        *error = std::string(kCityLifeTablePath) + ": the city life's models and motions were not appended";
        return {};
    }
    TableFileWriter w;
    // Shapes: the eight corners of each box, weight 1, no rounding.
    auto shape = [&w](float hx, float hy, float hz, float sx, float sy, float sz) {
        Record r;
        // The row is 164 bytes: 4 for the count, then 8 points of 20 bytes each. Bits 0, 1 and 2
        // of i choose the sign of x, y and z, so i = 5 is the corner +x, -y, +z.
        r.I32(8);
        for (int i = 0; i < 8; ++i)
            r.F32(sx + (i & 1 ? hx : -hx)).F32(sy + (i & 2 ? hy : -hy)).F32(sz + (i & 4 ? hz : -hz)).I32(1).F32(0);
        w.Row(r);
    };
    w.Begin("RoadsideShapes", 164);
    // Kinds first, then parts: a kind's shape row equals its number, and part i has row
    // kRoadsideKindCount + i.
    for (const RoadsideLook& k : kRoadsideLooks) shape(k.hx, k.hy, k.hz, 0, 0, 0);
    for (const PartLook& p : Parts()) shape(p.hx, p.hy, p.hz, p.sx, p.sy, p.sz);
    w.Begin("RoadsideModels", 12);
    for (int k = 0; k < kRoadsideKindCount; ++k) w.Row(Record().I32(k).I32(-1).U32(a.kindModels[size_t(k)]));
    w.Begin("RoadsideParts", 20);
    for (size_t i = 0; i < Parts().size(); ++i) {
        // The shape number comes from the position in Parts(), not from the kind, so the first
        // bench half points at the row just after the last kind.
        const PartLook& p = Parts()[i];
        w.Row(
            Record().I32(p.kind).I32(p.variant).I32(p.role).I32(kRoadsideKindCount + int32_t(i)).U32(a.partModels[i]));
    }
    // Piece places by variant 0-3: a ring about the centre, each piece turned by its slot.
    w.Begin("RoadsidePiecePlaces", 24);
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 8; ++i) {
            // Slots are an eighth of a turn apart, and each variant turns the whole ring by
            // another 0.3 radians. Heights cycle through -1, 0 and 1.
            const float angle = 0.785398f * float(i) + 0.3f * float(v);
            w.Row(Record()
                      .I32(v)
                      .I32(i)
                      .F32(std::cos(angle) * 1.5f)
                      .F32(float(i % 3) - 1.0f)
                      .F32(std::sin(angle) * 1.5f)
                      .I32(i * 0x2000));
        }
    w.Begin("RoadsideShatterCounts", 8);
    // No count may exceed 8, because each variant has only eight piece places; the checker
    // enforces the same limit.
    const int counts[4] = {4, 6, 8, 3};
    for (int v = 0; v < 4; ++v) w.Row(Record().I32(v).I32(counts[v]));
    w.Begin("RoadsideBurstPlaces", 16);
    for (int i = 0; i < 8; ++i) {
        // Walks the corners of a cube of half size 2, with bit 2 choosing the height: i = 5 gives
        // x = 2, y = 2, z = -2.
        const float x = i & 1 ? 2.0f : -2.0f, z = i & 2 ? 2.0f : -2.0f, y = i < 4 ? -2.0f : 2.0f;
        w.Row(Record().F32(x).F32(y).F32(z).I32(i * 0x2000));
    }
    // The walking variants take the gaits in turn; person types scream high or low.
    w.Begin("CrowdWalkMotions", 4);
    // Twenty variants share four gaits by remainder, so variant 5 uses gait 1.
    for (int v = 0; v < 20; ++v) w.Row(Record().U32(a.walkMotions[size_t(v) % a.walkMotions.size()]));
    w.Words("CrowdFlingMotions", a.flingMotions);
    w.Begin("CrowdScreams", 4);
    for (int t = 0; t < 16; ++t) w.Row(Record().U32(t % 2 == 0 ? kScreamHigh : kScreamLow));
    w.Words("FishModels", a.fishModels);
    const Creature c = MakeCreature();
    w.Begin("CreatureVertices", 12);
    for (const auto& v : c.vertices) w.Row(Record().F32(v[0]).F32(v[1]).F32(v[2]));
    w.Begin("CreaturePivots", 12);
    // These depths match rings 2, 4 and 6. The second and third pivots thus sit on the last ring
    // of the segment in front, where the next segment joins on.
    for (float z : {-8.0f, -18.0f, -28.0f}) w.Row(Record().F32(0).F32(0).F32(z));
    w.Begin("CreatureFaces", 12);
    for (size_t i = 0; i < c.faces.size(); ++i)
        w.Row(Record().U16(c.faces[i][0]).U16(c.faces[i][1]).U16(c.faces[i][2]).U16(0).U32(c.colours[i]));
    // Key curves: a gentle bob, surge, pitch and roll over the 38-unit cycle, and each
    // segment's aim swaying from side to side, the tail the most.
    w.Begin("CreatureKeys", 20);
    auto key = [&w](int curve, float time, float value, float endTangent, float startTangent) {
        w.Row(Record().I32(curve).F32(time).F32(value).F32(endTangent).F32(startTangent));
    };
    // Both keys have the value 0, so the movement comes entirely from the tangents: away from zero
    // at the start and back towards it at the end.
    key(0, 0, 0, 0, 4), key(0, 38, 0, -4, 0);
    // This curve and the next swing one way and then the other, with keys at about a third and two
    // thirds of the cycle.
    key(1, 0, 0, 0, 0), key(1, 12.7f, 1.5f, 0, 0), key(1, 25.3f, -1.5f, 0, 0), key(1, 38, 0, 0, 0);
    key(2, 0, 0, 0, 0), key(2, 12.7f, 6, 0, 0), key(2, 25.3f, -6, 0, 0), key(2, 38, 0, 0, 0);
    key(3, 0, 0, 0, 8), key(3, 38, 0, -8, 0);
    for (int s = 0; s < 3; ++s) {
        // The sway is 2, 5 and 8 from front to back.
        const float sway = 2.0f + 3.0f * float(s);
        // The value at 38 equals the one at 0, as in the other curves, so the cycle repeats
        // without a jump.
        key(4 + 3 * s, 0, -sway, 0, 0), key(4 + 3 * s, 19, sway, 0, 0), key(4 + 3 * s, 38, -sway, 0, 0);
        key(5 + 3 * s, 0, 0, 0, 0), key(5 + 3 * s, 38, 0, 0, 0);
        // Three curves per segment after the four for the body make numbers 0 to 12; the checker's
        // limit of 13 follows from that.
        key(6 + 3 * s, 0, -10, 0, 0), key(6 + 3 * s, 38, -10, 0, 0);
    }
    // Begin sets a row size for each table, and a row that does not match it shows up here, before
    // any bytes are handed out.
    if (!w.Ok()) {
        *error = std::string(kCityLifeTablePath) + ": a row of the wrong size";
        return {};
    }
    return w.Build();
}

bool AddCityLifeTables(KitFiles* kit, std::string* error) {
    Bytes bytes = BuildCityLifeTables(error);
    // Empty bytes are the failure signal, and the builder has already filled in the error.
    if (bytes.empty()) return false;
    return kit->Add(std::string(catalogue::kDataFolder) + kCityLifeTablePath, std::move(bytes), error);
}

} // namespace zvkit

namespace zvkit {

namespace {

// Reads low byte first whatever the host's byte order. It does no bounds check, so callers must
// first prove that four bytes are there.
uint32_t Le32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct TableView {
    size_t offset = 0;
    uint32_t rows = 0, size = 0;
};

} // namespace

std::string CheckCityLifeTableFile(const Bytes& b, const std::map<std::string, Bytes>& all) {
    // The size test comes first so that the magic and header words can be read.
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || Le32At(b, 4) != 1) return "not a table file";
    const uint64_t count = Le32At(b, 8);
    // Worked out in 64 bits so that a huge count cannot wrap round and pass. Fourteen tables, for
    // instance, need 16 + 672 = 688 bytes.
    if (16 + count * 48 > b.size()) return "table directory runs past the end";
    std::map<std::string, TableView> tables;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t e = size_t(16 + i * 48);
        // The file stores rows, size and then offset, but TableView starts with offset, hence the
        // order of the reads.
        TableView t{Le32At(b, e + 40), Le32At(b, e + 32), Le32At(b, e + 36)};
        // A tag may fill all 32 bytes with no terminator, so its length is capped.
        const std::string tag(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32));
        // Records may not overlap the header or directory. An empty table passes as long as its
        // offset lies within these bounds.
        if (t.offset < 16 + count * 48 || t.offset + uint64_t(t.rows) * t.size > b.size())
            return tag + ": records outside the file";
        tables[tag] = t;
    }
    struct Want {
        const char* tag;
        int64_t rows; // -1 any
        uint32_t size;
    };
    // Exact record sizes must be settled before the row checks, since those read at fixed offsets
    // within a record.
    const Want wants[] = {{"RoadsideShapes", -1, 164},      {"RoadsideModels", -1, 12},
                          {"RoadsideParts", -1, 20},        {"RoadsidePiecePlaces", -1, 24},
                          {"RoadsideShatterCounts", -1, 8}, {"RoadsideBurstPlaces", 8, 16},
                          {"CrowdWalkMotions", 20, 4},      {"CrowdFlingMotions", 4, 4},
                          {"CrowdScreams", 16, 4},          {"FishModels", 7, 4},
                          {"CreatureVertices", 86, 12},     {"CreaturePivots", 3, 12},
                          {"CreatureFaces", -1, 12},        {"CreatureKeys", -1, 20}};
    for (const Want& w : wants) {
        auto it = tables.find(w.tag);
        if (it == tables.end()) return std::string(w.tag) + " missing";
        if (it->second.size != w.size || (w.rows >= 0 && it->second.rows != uint64_t(w.rows)))
            return std::string(w.tag) + ": not " + (w.rows >= 0 ? std::to_string(w.rows) : "any") + " records of " +
                   std::to_string(w.size) + " bytes";
    }
    auto image = [&all](const char* name) -> const Bytes* {
        auto it = all.find(std::string(catalogue::kDataFolder) + "data_little/" + name);
        return it != all.end() ? &it->second : nullptr;
    };
    const Bytes* models = image("polhx0.bin");
    const Bytes* motions = image("mothx.bin");
    if (models == nullptr || motions == nullptr) return "the common model or motion image is missing";
    constexpr uint32_t kModelBase = 0x0C390000u, kMotionBase = 0x0C880000u;
    // A model address starts a model of the common image (its header and end word inside).
    auto model = [&](uint32_t a) {
        // Address 0 is accepted as no model. Any other must be a multiple of 4 with at least 28
        // bytes of image left from there on.
        return a == 0 || (a >= kModelBase && (a & 3u) == 0 && a - kModelBase + 28 <= models->size());
    };
    // A motion address starts a baked motion of people whose frames lie inside the image.
    auto motion = [&](uint32_t a) {
        // The header must fit before it is read; the base test comes first because the subtraction
        // is unsigned.
        if (a < kMotionBase || (a & 3u) != 0 || a - kMotionBase + 12 > motions->size()) return false;
        const size_t at = a - kMotionBase;
        const uint32_t frames = Le32At(*motions, at), nodes = Le32At(*motions, at + 4), data = Le32At(*motions, at + 8);
        // Matches what Baked writes. A 30-frame walk needs 30 * 396 = 11880 bytes of frames, and
        // the product is taken in 64 bits against overflow.
        return frames >= 1 && nodes == 15 && data >= kMotionBase &&
               uint64_t(data - kMotionBase) + uint64_t(frames) * 396 <= motions->size();
    };
    // Gives the check the byte offset of each row and stops at the first complaint, adding the
    // table and row number to it.
    auto rows = [&](const char* tag, const std::function<std::string(size_t, uint32_t)>& check) -> std::string {
        const TableView& t = tables[tag];
        for (uint32_t r = 0; r < t.rows; ++r) {
            const std::string why = check(t.offset + size_t(r) * t.size, r);
            if (!why.empty()) return std::string(tag) + " row " + std::to_string(r) + ": " + why;
        }
        return {};
    };
    const uint32_t shapes = tables["RoadsideShapes"].rows;
    // The kinds use the first 28 shape rows by number, so a shorter table would leave some without
    // a shape.
    if (shapes < 28) return "RoadsideShapes: fewer than the 28 kinds";
    std::string why;
    // The tests run in order and stop at the first that leaves text in why; if all pass, why is
    // empty and the function goes on to return success.
    if (!(why = rows("RoadsideShapes",
                     [&](size_t at, uint32_t) -> std::string {
                         const int32_t n = int32_t(Le32At(b, at));
                         return n >= 1 && n <= 8 ? "" : "point count " + std::to_string(n);
                     }))
             .empty() ||
        !(why = rows("RoadsideModels",
                     [&](size_t at, uint32_t) -> std::string {
                         const int32_t kind = int32_t(Le32At(b, at)), variant = int32_t(Le32At(b, at + 4));
                         if (kind < 0 || kind >= 28 || variant < -1) return "kind or variant out of range";
                         return model(Le32At(b, at + 8)) ? "" : "model outside the common model image";
                     }))
             .empty() ||
        !(why = rows("RoadsideParts",
                     [&](size_t at, uint32_t) -> std::string {
                         const int32_t kind = int32_t(Le32At(b, at)), role = int32_t(Le32At(b, at + 8));
                         const int32_t shape = int32_t(Le32At(b, at + 12));
                         if (kind < 0 || kind >= 28 || role < 0 || role > 9) return "kind or role out of range";
                         // The sign is tested first, because a negative number cast to unsigned
                         // would become a large one.
                         if (shape < 0 || uint32_t(shape) >= shapes) return "shape not in RoadsideShapes";
                         return model(Le32At(b, at + 16)) ? "" : "model outside the common model image";
                     }))
             .empty() ||
        !(why = rows("RoadsideShatterCounts",
                     [&](size_t at, uint32_t) -> std::string {
                         const int32_t n = int32_t(Le32At(b, at + 4));
                         return n >= 1 && n <= 8 ? "" : "piece count " + std::to_string(n);
                     }))
             .empty() ||
        !(why = rows("CrowdWalkMotions",
                     [&](size_t at, uint32_t) -> std::string {
                         return motion(Le32At(b, at)) ? "" : "not a baked motion of the motion image";
                     }))
             .empty() ||
        !(why = rows("CrowdFlingMotions",
                     [&](size_t at, uint32_t) -> std::string {
                         return motion(Le32At(b, at)) ? "" : "not a baked motion of the motion image";
                     }))
             .empty() ||
        !(why = rows("FishModels",
                     [&](size_t at, uint32_t) -> std::string {
                         return model(Le32At(b, at)) ? "" : "model outside the common model image";
                     }))
             .empty() ||
        !(why = rows("CreatureFaces",
                     [&](size_t at, uint32_t) -> std::string {
                         // The three vertex numbers are 16-bit, low byte first, and are limited to
                         // the 86 vertices the size list above insists on.
                         for (int k = 0; k < 3; ++k)
                             if ((uint32_t(b[at + 2 * k]) | uint32_t(b[at + 2 * k + 1]) << 8) >= 86)
                                 return "vertex past the mesh";
                         return {};
                     }))
             .empty() ||
        !(why = rows("CreatureKeys", [&](size_t at, uint32_t) -> std::string {
              const int32_t curve = int32_t(Le32At(b, at));
              return curve >= 0 && curve < 13 ? "" : "curve " + std::to_string(curve);
          })).empty())
        return why;
    return {};
}

} // namespace zvkit
