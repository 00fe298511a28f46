/*
 * Builds the bytes of two console images, one of models and one of motions, by putting simple
 * shapes and generated movements at the fixed addresses of two tables. BuildCommonImages pins the
 * table entries first, then lets the callers' appends add their own pieces through a
 * CommonAppender. The model list grows alongside and its order matters: pinned addresses, then
 * listed appends, then empty models up to kCommonModelCount. Unlisted appends run last and leave
 * the list alone. A failed pin or append ends the build with a message.
 */
#include "tools/kit/city/CommonImages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/kit/ModelWriter.h"

namespace zvkit::city {

namespace {

constexpr ModelShape E = ModelShape::Empty, B = ModelShape::Box, C = ModelShape::Card, T = ModelShape::Chip,
                     A = ModelShape::Arrow;
// Red, green and blue from the high byte down: kBrake, 0xE02020, is mostly red.
constexpr uint32_t kYellow = 0xF0C020u, kTyre = 0x202020u, kGlass = 0x6080A0u, kLamp = 0xFFF0C0u, kBrake = 0xE02020u,
                   kSkin = 0xE0B090u, kGrey = 0xA0A0A0u;

// One car set: four wheels, body, lights, brake lights, the driver twice, four further
// parts and the second body, in the taxi's table order.
void CarSet(std::vector<PinnedCommonModel>* out, const char* who, const uint32_t (&a)[14], bool ownWheels) {
    // The index ties each role to its address in a and to the tests in the loop below, so a role
    // added or moved here needs both changed too.
    static const char* const kRole[14] = {"wheel 0", "wheel 1",      "wheel 2",       "wheel 3",   "body",
                                          "lights",  "brake lights", "driver riding", "driver",    "part 0",
                                          "part 1",  "part 2",       "part 3",        "front body"};
    for (int i = 0; i < 14; ++i) {
        // Without its own wheels a car reuses another set's wheels and four parts, whose addresses
        // are already in the table. Such a set adds 6 models instead of 14.
        const bool shared = !ownWheels && (i < 4 || (i >= 9 && i <= 12));
        if (shared) continue;
        const std::string name = std::string(who) + " " + kRole[i];
        // Starts out as a wheel; the tests below replace it for the other roles, so indices 0 to 3
        // keep this box.
        PinnedCommonModel m{a[i], name, B, 1.5f, 3.0f, 3.0f, kTyre};
        if (i == 4 || i == 13) m = {a[i], name, B, 6.0f, 4.5f, 11.0f, kYellow};
        if (i == 5) m = {a[i], name, C, 4.0f, 1.0f, 0, kLamp};
        if (i == 6) m = {a[i], name, C, 4.0f, 1.0f, 0, kBrake};
        if (i == 7 || i == 8) m = {a[i], name, C, 1.5f, 3.0f, 0, kSkin};
        if (i >= 9 && i <= 12) m = {a[i], name, B, 1.0f, 1.0f, 1.0f, kGlass};
        out->push_back(m);
    }
}

// Faces wound so that their normals point out of the arrow: its outline in the x-z plane
// (the head's tip at +z), a top and a bottom face and the sides between them.
void AddArrow(ModelWriter* m, float hx, float hy, float hz, uint32_t colour) {
    struct P {
        float x, z;
    };
    // The shaft is narrower than the head: for hx 0.08 its half width is 0.032.
    const float shaft = 0.4f * hx;
    const P outline[7] = {{0, hz}, {-hx, 0}, {-shaft, 0}, {-shaft, -hz}, {shaft, -hz}, {shaft, 0}, {hx, 0}};
    // Adds one triangle facing the side that (ox, oy, oz) points to. Callers may give the corners
    // in either order, and the length of the direction doesn't matter because only the sign of the
    // dot product is used.
    auto face = [m, colour](ModelVertex a, ModelVertex b, ModelVertex c, float ox, float oy, float oz) {
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // A negative dot product means the cross product of the edges points inward; swapping two
        // corners turns it round.
        if (n[0] * ox + n[1] * oy + n[2] * oz < 0) std::swap(b, c);
        m->AddTriangle(a, b, c, colour);
    };
    for (float y : {hy, -hy}) {
        const float up = y > 0 ? 1.0f : -1.0f;
        // One triangle for the head and two for the rectangular shaft. The seven-point outline is
        // concave where they meet, so a fan from one corner would not do.
        face({0, y, hz}, {-hx, y, 0}, {hx, y, 0}, 0, up, 0);
        face({-shaft, y, 0}, {-shaft, y, -hz}, {shaft, y, -hz}, 0, up, 0);
        face({-shaft, y, 0}, {shaft, y, -hz}, {shaft, y, 0}, 0, up, 0);
    }
    // The modulo joins the last point to the tip, which closes the outline.
    for (int i = 0; i < 7; ++i) {
        const P a = outline[i], b = outline[(i + 1) % 7];
        // The outline turns from +x toward +z (the tip, then the -x side): outward is the
        // edge turned the other way.
        const float ox = b.z - a.z, oz = -(b.x - a.x);
        // Each side is a quad cut along the diagonal from a's bottom to b's top. For the first
        // edge, from (0, hz) to (-hx, 0), the outward direction is (-hz, hx), which is left and
        // forward.
        face({a.x, -hy, a.z}, {b.x, -hy, b.z}, {b.x, hy, b.z}, ox, 0, oz);
        face({a.x, -hy, a.z}, {b.x, hy, b.z}, {a.x, hy, a.z}, ox, 0, oz);
    }
}

// Collects the four car sets and the remaining models into one table in address order.
std::vector<PinnedCommonModel> MakeModels() {
    std::vector<PinnedCommonModel> m;
    CarSet(&m, "taxi 0",
           {0x0C3A15F0, 0x0C3A2540, 0x0C3A34F0, 0x0C3A4440, 0x0C3938E8, 0x0C3B1220, 0x0C3B46C8, 0x0C3B0F20, 0x0C3B10A0,
            0x0C3A53F0, 0x0C3A5A30, 0x0C3B0240, 0x0C3B0880, 0x0C3A60D0},
           true);
    // The first four addresses and the four parts are the same as taxi 0's, hence the false:
    // listing them again would give two entries for one address.
    CarSet(&m, "taxi 1",
           {0x0C3A15F0, 0x0C3A2540, 0x0C3A34F0, 0x0C3A4440, 0x0C3C0CE8, 0x0C3DE628, 0x0C3DFDC8, 0x0C3DE328, 0x0C3DE4A8,
            0x0C3A53F0, 0x0C3A5A30, 0x0C3B0240, 0x0C3B0880, 0x0C3D32E0},
           false);
    CarSet(&m, "taxi 2",
           {0x0C40FB50, 0x0C4109C8, 0x0C4118A0, 0x0C412718, 0x0C3FF3C0, 0x0C421D18, 0x0C421ED8, 0x0C421A18, 0x0C421B98,
            0x0C4135F0, 0x0C413B58, 0x0C420EE8, 0x0C421450, 0x0C414120},
           true);
    CarSet(&m, "taxi 3",
           {0x0C3EFA70, 0x0C3F08E8, 0x0C3F17C0, 0x0C3F2638, 0x0C3E1568, 0x0C3FD880, 0x0C3FE620, 0x0C3FD580, 0x0C3FD700,
            0x0C3F3510, 0x0C3F3A78, 0x0C3FCAB0, 0x0C3FD018, 0x0C3F3FE0},
           true);
    const std::vector<PinnedCommonModel> rest = {
        {0x0C3BD538, "bike front wheel", B, 0.8f, 3.0f, 3.0f, kTyre},
        {0x0C3BE3B0, "bike rear wheel", B, 0.8f, 3.0f, 3.0f, kTyre},
        {0x0C3B7C10, "bike body", B, 1.5f, 3.0f, 6.0f, kYellow},
        {0x0C3C09E8, "bike rider riding", C, 1.5f, 3.0f, 0, kSkin},
        {0x0C3C0B68, "bike rider", C, 1.5f, 3.0f, 0, kSkin},
        {0x0C3BFFE0, "bike crank", B, 0.5f, 0.5f, 0.5f, kGrey},
        {0x0C3C05A8, "bike pedal 0", C, 0.8f, 0.3f, 0, kGrey},
        {0x0C3C07C8, "bike pedal 1", C, 0.8f, 0.3f, 0, kGrey},
        {0x0C4537F8, "sign far", E, 0, 0, 0, 0},
        {0x0C457018, "sign light far", E, 0, 0, 0, 0},
        {0x0C4573C8, "sign near", E, 0, 0, 0, 0},
        {0x0C45E598, "sign light near", E, 0, 0, 0, 0},
        // The effect sprites whose render words the water set-up patches: each needs its
        // material record right after the header.
        {0x0C462698, "smoke 0", T, 2.0f, 2.0f, 0, 0xC0C0C0u},
        {0x0C462790, "smoke 1", T, 2.0f, 2.0f, 0, 0xC0C0C0u},
        {0x0C462888, "dust 0", T, 2.0f, 2.0f, 0, 0xB09070u},
        {0x0C462980, "dust 1", T, 2.0f, 2.0f, 0, 0xB09070u},
        {0x0C462A78, "splash", T, 2.0f, 2.0f, 0, 0xE0F0FFu},
        {0x0C462B70, "sky", B, 3000.0f, 3000.0f, 3000.0f, 0x87B8E8u},
        {0x0C463460, "bubble", T, 0.5f, 0.5f, 0, 0xE0F0FFu},
        // White: the game tints it by the distance to the destination. Drawn 12.2 times its
        // size 8.7 ahead of the camera, and 100 to 600 times as the beacon.
        {0x0C46BAB8, "direction arrow", A, 0.08f, 0.02f, 0.1f, 0xFFFFFFu},
        {0x0C46C730, "sky layer", E, 0, 0, 0, 0},
        {0x0C492DA0, "person 3 extra", E, 0, 0, 0, 0},
        {0x0C493068, "person 3 node model 1", E, 0, 0, 0, 0},
        {0x0C495C20, "person 3 node model 0", E, 0, 0, 0, 0},
        {0x0C55F218, "flyer shadow", E, 0, 0, 0, 0},
        {0x0C5634F8, "person 1 model 2", E, 0, 0, 0, 0},
        {0x0C5638B8, "person 1 model 3", E, 0, 0, 0, 0},
        {0x0C563D68, "person 1 node model 1", E, 0, 0, 0, 0},
        {0x0C567178, "person 1 node model 0", E, 0, 0, 0, 0},
        {0x0C5A3430, "person 14 model 1", E, 0, 0, 0, 0},
        {0x0C5A3788, "person 14 model 0", E, 0, 0, 0, 0},
        {0x0C5AA038, "person ground model", E, 0, 0, 0, 0},
        {0x0C5BDE50, "original city decoration 0", E, 0, 0, 0, 0},
        {0x0C5C55D8, "original city decoration 1", E, 0, 0, 0, 0},
    };
    m.insert(m.end(), rest.begin(), rest.end());
    // BuildCommonImages finds repeated addresses by comparing neighbours, which works only on a
    // sorted table. The sort promises no order between equal addresses, so entries sharing one
    // should describe the same model.
    std::sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    return m;
}

// The number is the length in frames, and a curve's last key lies one before it: 61 ends at frame
// 60, and the swimmer's 50 at frame 49. Position matters as well, because BuildCommonImages seeds
// the curves by their order here, so an inserted curve changes the movement of those after it.
std::vector<PinnedMotion> MakeMotions() {
    constexpr MotionKind K = MotionKind::Curve;
    std::vector<PinnedMotion> m = {
        // The driver: starts by kind (waiting = length + 120), steering (frames 0.1..38.9).
        {0x0C880000, "driver start 1", K, 120, true},
        {0x0C881D84, "driver start 2", K, 120, true},
        {0x0C8A3428, "driver start 3", K, 120, true},
        {0x0C8A55AC, "driver start 4", K, 120, true},
        {0x0C8A6B30, "driver cheer", K, 61, true},
        {0x0C8AC34C, "driver look back", K, 61, true},
        // Deliveries end at frame 60 rather than at their end.
        {0x0C8D1824, "driver delivery 0", K, 90, true},
        {0x0C8D2488, "driver delivery 1", K, 90, true},
        {0x0C8D2EEC, "driver talk 0", K, 61, true},
        {0x0C8D5798, "driver horn", K, 61, true},
        {0x0C8D62BC, "driver hurry", K, 61, true},
        {0x0C8E2204, "driver steering at reset", K, 40, true},
        {0x0C8E3D50, "driver hurry with marker", K, 61, true},
        {0x0C8E4D64, "driver steering", K, 40, true},
        {0x0C8E5AF8, "driver strong reaction", K, 61, true},
        {0x0C8E8E0C, "driver after boarding", K, 61, true},
        {0x0C8EAF88, "driver talk 1", K, 61, true},
        {0x0C91C4BC, "passenger fixed 8", K, 61},
        {0x0C91D170, "passenger fixed 7", K, 61},
        // Played up to frame 58 and held there.
        {0x0C945094, "passenger worried / jump out", K, 90},
        {0x0C956FCC, "door motion 0", K, 61},
        {0x0C95A230, "door motion 1", K, 61},
        {0x0C95D7C4, "door motion 2", K, 61},
        {0x0C960308, "door motion 3", K, 61},
        {0x0C962F0C, "door motion 4", K, 61},
        {0x0C9659C0, "door motion 5", K, 61},
        {0x0C9684A4, "door motion 6", K, 61},
        {0x0C96B138, "door motion 7", K, 61},
        {0x0C96DE8C, "boarding motion 0", K, 61},
        {0x0C9702C0, "boarding motion 1", K, 61},
        {0x0C9726F4, "person idle", K, 61},
        {0x0C972E68, "person idle alternative", K, 61},
        // Looks back to length - 2, then turns forward again from frame 73.
        {0x0C979F64, "passenger looks back", K, 75},
        {0x0C9EFE54, "landmark figure 14", K, 61},
        // Its frame wraps at 49.
        {0x0C9F0978, "swimmer", K, 50},
        {0x0C9F173C, "landmark figure 15", K, 61},
        {0x0CADB018, "person run", MotionKind::Baked, 8},
        {0x0CADBCA8, "balcony figure", K, 61},
        // The customers' way into the taxi (door step at frame 48) and out of it.
        {kPersonGetInMotion, "person get in", K, kPersonDoorMotionFrames},
        {kPersonClimbOutMotion, "person climb out", K, kPersonDoorMotionFrames},
        {kPersonStepAwayMotion, "person step away", K, kPersonDoorMotionFrames},
    };
    return m;
}

// Writes one curve value as a float for a vector channel, or rounded to a whole number for a joint
// angle. Both take one 32-bit word, which the fixed curve size in CurveMotion relies on.
void Put(ByteWriter& w, bool vector, float v) {
    if (vector)
        w.F32(v);
    else
        w.I32(int32_t(std::lround(v)));
}

} // namespace

// Built on the first call and kept for the program's life, so the reference stays valid.
const std::vector<PinnedCommonModel>& PinnedCommonModels() {
    static const std::vector<PinnedCommonModel> models = MakeModels();
    return models;
}

const std::vector<PinnedMotion>& PinnedMotions() {
    static const std::vector<PinnedMotion> motions = MakeMotions();
    return motions;
}

// Writes the length, a table with one offset per channel, then for each channel three curves, one
// per axis. The length should be at least 2; at 1 both keys would fall on frame 0.
Bytes CurveMotion(int32_t length, uint32_t seed, bool seated) {
    // Every curve has two keys, at frame 0 and at the last frame, so the motion moves over
    // its whole length: vectors drift a little, joints swing by a few degrees.
    ByteWriter w;
    w.I32(length);
    // A curve is a key count and two keys of four words (frame, value and two zeros), so 9 words,
    // and a channel's three axes take 27. Changing the keys written below means changing this too,
    // or the offsets go wrong.
    constexpr uint32_t kCurveWords = 1 + 4 * 2, kBlockWords = 3 * kCurveWords;
    // Offsets count words from the start of the motion, not bytes. Channel 1 starts right after
    // the length and the table, channel 2 27 words later.
    for (int c = 1; c <= kCurveChannels; ++c) w.U32(uint32_t(1 + kCurveChannels) + uint32_t(c - 1) * kBlockWords);
    for (int c = 1; c <= kCurveChannels; ++c) {
        const bool vec = kVectorChannel[c];
        for (int axis = 0; axis < 3; ++axis) {
            // A whole number from -5 to 5 that varies the curves by seed, channel and axis. Seeds
            // 11 apart give the same motion.
            const float phase = float((seed + uint32_t(c) * 7u + uint32_t(axis) * 3u) % 11u) - 5.0f;
            // Angles count 16384 to a quarter turn, so the largest swing, 5 * 64 = 320, is about
            // 1.8 degrees either way. Vectors drift by at most 1.
            float from = vec ? phase * 0.2f : phase * 64.0f;
            float to = vec ? -from : -from;
            // Seated: the body (channel 2) pitched a quarter turn about its first axis; the
            // chest (3) turned back upright about its third, which the body's quarter turn
            // about y (the drawing's) has brought across the taxi.
            const float rest = seated && c == 2 && axis == 0   ? 16384.0f
                               : seated && c == 3 && axis == 2 ? -16384.0f
                                                               : 0.0f;
            // Added to both ends, so the joint swings around its resting pose. With seed 0,
            // channel 2 and axis 0 the phase is 14 % 11 - 5 = -2, and the seated angle runs from
            // 16256 to 16512.
            from += rest;
            to += rest;
            w.I32(2);
            w.I32(0), Put(w, vec, from), Put(w, vec, 0), Put(w, vec, 0);
            w.I32(length - 1), Put(w, vec, to), Put(w, vec, 0), Put(w, vec, 0);
        }
    }
    return w.Take();
}

// Writes a pose for each frame instead of curves. The bytes contain their own console address, so
// they are right only when placed at the address passed in.
Bytes BakedMotion(uint32_t address, int32_t frames) {
    ByteWriter w;
    w.I32(frames);
    w.I32(kBakedNodes);
    // The frame data begins after the three header words, 12 bytes in.
    w.U32(address + 12);
    for (int32_t f = 0; f < frames; ++f) {
        const float step = float(f) * 1.5f;
        w.F32(0), w.F32(0), w.F32(step); // the root moves forward
        for (int n = 0; n < 16; ++n) {
            // Each node's two axis directions: forward and up, tilted a little per frame.
            const float t = 0.05f * float((f + n) % 5);
            w.F32(0), w.F32(t), w.F32(1);
            w.F32(0), w.F32(1), w.F32(-t);
        }
    }
    return w.Take();
}

// Returns the model's console address, or 0 on failure with the image's message kept for Error().
// Only a listed appender records the address in the model list.
uint32_t CommonAppender::Model(const std::string& user, Bytes bytes) {
    const uint32_t at = models_->Append(user, std::move(bytes));
    if (at == 0) {
        error_ = models_->Error();
        return 0;
    }
    if (listed_) modelList_->push_back(at);
    return at;
}

// Works like Model, but motions have no list to join.
uint32_t CommonAppender::Motion(const std::string& user, Bytes bytes) {
    const uint32_t at = motions_->Append(user, std::move(bytes));
    if (at == 0) error_ = motions_->Error();
    return at;
}

// The end of the furthest motion piece so far, rounded up to a multiple of 4, or the rounded image
// base when there are none. Useful for bytes that must know their address before they are built,
// as BakedMotion's do.
uint32_t CommonAppender::NextMotion() const {
    uint32_t end = motions_->Base();
    for (const ConsoleImage::Piece& p : motions_->Pieces()) end = std::max(end, p.address + uint32_t(p.bytes.size()));
    return (end + 3u) / 4u * 4u;
}

// Appends to modelList without clearing it, so the caller should pass it empty. On failure the
// list may be partly filled, while models and motions are left untouched.
bool BuildCommonImages(Bytes* models, Bytes* motions, std::vector<uint32_t>* modelList, std::string* error,
                       const std::vector<CommonAppend>& appends) {
    ConsoleImage image("polhx0.bin", kCommonModelAddress, kCommonModelRoom);
    const auto& pinned = PinnedCommonModels();
    for (size_t i = 0; i < pinned.size(); ++i) {
        const PinnedCommonModel& p = pinned[i];
        // A repeated address is pinned and listed once, with the first entry's shape.
        if (i > 0 && pinned[i - 1].address == p.address) continue;
        ModelWriter m;
        switch (p.shape) {
        // Nothing is added, yet the model is still built and pinned, so the address holds a model
        // that draws no faces.
        case ModelShape::Empty: break;
        case ModelShape::Box: m.AddBox(-p.hx, -p.hy, -p.hz, p.hx, p.hy, p.hz, p.colour); break;
        case ModelShape::Card:
            // Cards and chips lie flat in the plane z = 0 and ignore hz.
            m.AddQuad({-p.hx, -p.hy, 0}, {p.hx, -p.hy, 0}, {p.hx, p.hy, 0}, {-p.hx, p.hy, 0}, p.colour);
            break;
        case ModelShape::Chip: m.AddTriangle({-p.hx, -p.hy, 0}, {p.hx, -p.hy, 0}, {0, p.hy, 0}, p.colour); break;
        case ModelShape::Arrow: AddArrow(&m, p.hx, p.hy, p.hz, p.colour); break;
        }
        if (!image.Pin(p.user, p.address, m.Build())) {
            *error = image.Error();
            return false;
        }
        modelList->push_back(p.address);
    }
    ConsoleImage motion("mothx.bin", kMotionAddress, kMotionRoom);
    uint32_t seed = 0;
    for (const PinnedMotion& p : PinnedMotions()) {
        const Bytes bytes =
            p.kind == MotionKind::Curve ? CurveMotion(p.length, seed++, p.seated) : BakedMotion(p.address, p.length);
        if (!motion.Pin(p.user, p.address, bytes)) {
            *error = motion.Error();
            return false;
        }
    }
    // Runs the appends of one kind in the order given. Each gets a fresh CommonAppender, so an
    // error kept by one cannot show up under another's name.
    auto run = [&](bool listed) {
        for (const CommonAppend& a : appends) {
            if (a.listed != listed) continue;
            CommonAppender to(&image, &motion, modelList, listed);
            std::string own;
            if (!a.run(to, &own)) {
                *error = a.owner + ": " + (own.empty() ? to.Error() : own);
                return false;
            }
        }
        return true;
    };
    // Listed appends must come before the filling below, so that their addresses directly follow
    // the pinned ones in the list.
    if (!run(true)) return false;
    const Bytes empty = ModelWriter::Empty();
    // Fills the remaining places with empty models, each at its own address. A list already at or
    // above kCommonModelCount gets none and is not cut short.
    while (modelList->size() < size_t(kCommonModelCount)) {
        const uint32_t at = image.Append("common model " + std::to_string(modelList->size()), empty);
        if (at == 0) {
            *error = image.Error();
            return false;
        }
        modelList->push_back(at);
    }
    // These come after the filling and add nothing to the list, so its length stays as it is.
    if (!run(false)) return false;
    *models = image.Build();
    *motions = motion.Build();
    return true;
}

} // namespace zvkit::city
