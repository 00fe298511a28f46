/*
 * Turns a city's geometry into console images, archives, table files and a text manifest, and
 * hands each to the kit. The two entry points run the same builders in the same order, and the
 * geometry's original flag selects the file names, grids and fixed addresses through one shared
 * lookup. Some builders also fill stage rows with the addresses and archive entry numbers they
 * have just assigned, so rows and files are only valid together when they come from the same run.
 * Trouble travels upward as false plus a message, and the first failure ends the run.
 */
#include "tools/kit/city/CityFiles.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "tools/afs/AfsWriter.h"
#include "tools/collision/CollisionImageWriter.h"
#include "tools/kit/ConsoleImage.h"
#include "tools/kit/ConsoleTextures.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit::city {

namespace {

using Record = zvtools::TableFileWriter::Record;

// The result is a new string, so passing the c_str() of a temporary, as the callers below do, is
// fine: the characters are copied before the temporary goes away.
std::string Image(const char* name) { return std::string("data/data_little/") + name; }

// Any attribute other than kRoad gets the pale colour, so a new ground kind would look like
// sidewalk until it is given a case here.
uint32_t GroundColour(int32_t attribute) { return attribute == kRoad ? 0x404048u : 0xB0A890u; }

// Returns false in every case, so a caller can write "return Fail(...)" and set the message in one
// step. The error pointer is written without a check and must not be null.
bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
}

// What the two cities' files differ in: their names, the collision grids the game's code
// gives for the city and the course models it names.
struct CityFileNames {
    int number; // 1 the Arcade city's files, 2 the Original city's
    const char* endReplay;
    const char* demoReplay;
    const char* land;
    const char* kind; // the tag suffix of the city's tables
    // Console addresses of the two cell tables, handed to the collision writer with the matching
    // grid.
    uint32_t polygonCells, wallCells;
    zvtools::ColGridHeader polygonGrid, wallGrid;
    // Points at one of the constant arrays in the header, so nothing here owns or frees it;
    // pinnedCount is that array's length.
    const PinnedModel* pinned;
    size_t pinnedCount;
    // At most 2, because it indexes the two scenery lists of CityStageRows.
    int sceneryLists;
    int sceneryRows;
};

std::string Numbered(const char* stem, int number, const char* ext) {
    return std::string(stem) + std::to_string(number) + ext;
}

// Both descriptions are function statics, so the returned reference stays valid for the rest of
// the program. The numbers in each grid depend on one another: for the first, 164 + 157 + 1 = 322,
// 140 + 142 + 1 = 283 and 322 * 283 = 91126. Changing a bound means recomputing the spans and the
// product.
const CityFileNames& NamesOf(const CityGeometry& g) {
    static const CityFileNames arcade{1,
                                      "recendac.bin",
                                      "recadvac.bin",
                                      "data/landhx1.afs",
                                      "ARCADE",
                                      kArcadePolygonCells,
                                      kArcadeWallCells,
                                      {-157, -142, 164, 140, 322, 283, 91126, 100.0f},
                                      {-157, -142, 164, 138, 322, 281, 90482, 100.0f},
                                      kArcadeCourseModels,
                                      std::size(kArcadeCourseModels),
                                      2,
                                      kSceneryRows};
    static const CityFileNames original{2,
                                        "recendhx.bin",
                                        "recadvhx.bin",
                                        "data/landhx2.afs",
                                        "HX",
                                        kOriginalPolygonCells,
                                        kOriginalWallCells,
                                        {-58, -53, 82, 73, 141, 127, 17907, 150.0f},
                                        {-86, -80, 123, 110, 210, 191, 40110, 100.0f},
                                        kOriginalCourseModels,
                                        std::size(kOriginalCourseModels),
                                        1,
                                        kOriginalSceneryRows};
    return g.d.original ? original : arcade;
}

} // namespace

// Feeds ground, decks and walls to the writer, then checks the finished size against the room up
// to the roadside objects; an image ending exactly at that address still fits. When the size check
// fails, *out already holds the oversized image, so only the return value tells whether it may be
// used.
bool BuildCollisionImage(const CityGeometry& g, Bytes* out, std::string* error) {
    const CityFileNames& n = NamesOf(g);
    const std::string file = Numbered("colhx", n.number, ".bin");
    zvtools::CollisionImageWriter w(kCollisionAddress);
    w.SetPolygonGrid(n.polygonCells, n.polygonGrid);
    w.SetWallGrid(n.wallCells, n.wallGrid);
    const float y = g.d.groundY;
    // The corners run (x0,z0), (x0,z1), (x1,z1), (x1,z0); the cross product of the first two edges
    // then points up. The decks below use the same order, and a changed order would turn the
    // surface over. The pad, whose tile is -1, is included here although no piece draws it.
    for (const GroundRect& r : g.ground)
        w.AddPolygon({{r.x0, y, r.z0}, {r.x0, y, r.z1}, {r.x1, y, r.z1}, {r.x1, y, r.z0}}, r.attribute, true);
    for (const Deck& k : g.decks)
        w.AddPolygon({{k.x0, k.y, k.z0}, {k.x0, k.y, k.z1}, {k.x1, k.y, k.z1}, {k.x1, k.y, k.z0}}, kRoad, true);
    // Each face goes in twice, as an upright polygon and as a ground-plan segment with its height
    // range. The direction from a to b decides the facing: a wall running toward +x faces -z,
    // which is outward for the low-z side of a building.
    for (const WallFace& f : g.walls) {
        // Wound so that the polygon's normal is the segment's face normal.
        w.AddPolygon({{f.ax, f.bottom, f.az}, {f.ax, f.top, f.az}, {f.bx, f.top, f.bz}, {f.bx, f.bottom, f.bz}}, kWall,
                     false);
        w.AddSegment(f.ax, f.az, f.bx, f.bz, f.bottom, f.top);
    }
    // Build reports trouble by throwing, and the catch turns that into the false-and-message form
    // the callers expect.
    try {
        *out = w.Build();
    } catch (const std::exception& e) {
        return Fail(error, file + ": the collision records reach the polygon cell table at " +
                               HexAddress(n.polygonCells) + " (" + e.what() + ")");
    }
    // The records and cells lie below the polygon cell table; the wall cell table follows
    // it and the image must end before the roadside objects.
    if (kCollisionAddress + out->size() > kObjectsAddress)
        return Fail(error,
                    file + ": the wall cell table runs into the roadside objects at " + HexAddress(kObjectsAddress));
    return true;
}

namespace {

// Works in two passes: the first stores the point lists and notes their addresses, the second
// writes one row per path from those addresses. The row number is the path number, which next,
// previous and neighbour refer to, so no path may be skipped.
bool AddSplines(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error) {
    const std::string file = Numbered("splhx", NamesOf(g).number, ".bin");
    ConsoleImage image(file, kSplineAddress, kSplineRoom);
    std::vector<uint32_t> pointsAt(g.paths.size()), countAt(g.paths.size());
    for (size_t i = 0; i < g.paths.size(); ++i) {
        const RoadPathRow& p = g.paths[i];
        // A sharing path must name an earlier one, whose addresses are already known; a later
        // index would copy the zero the vectors start with. The unused rows meet this rule: the
        // first of them stores its two points and the others refer back to it.
        if (p.sharesPointsWith >= 0) {
            pointsAt[i] = pointsAt[size_t(p.sharesPointsWith)];
            countAt[i] = countAt[size_t(p.sharesPointsWith)];
            continue;
        }
        ByteWriter pts;
        for (const Vec3& v : p.points) pts.F32(v.x), pts.F32(v.y), pts.F32(v.z);
        // The block labelled attributes holds a single 32-bit value, the number of points in the
        // list.
        ByteWriter count;
        count.I32(int32_t(p.points.size()));
        const std::string user = "path " + std::to_string(i);
        pointsAt[i] = image.Append(user + " points", pts.Take());
        countAt[i] = image.Append(user + " attributes", count.Take());
        // Append gives address 0 when it fails, so 0 can never stand for a stored block.
        if (pointsAt[i] == 0 || countAt[i] == 0) return Fail(error, image.Error());
    }
    for (size_t i = 0; i < g.paths.size(); ++i) {
        const RoadPathRow& p = g.paths[i];
        // Three 32-bit and four 16-bit fields make the 20 bytes of a path row.
        rows->paths.push_back(Record()
                                  .U32(pointsAt[i])
                                  .U32(countAt[i])
                                  .U32(p.flags)
                                  .U16(p.next[0])
                                  .U16(p.next[1])
                                  .U16(p.previous)
                                  .U16(p.neighbour)
                                  .bytes());
    }
    // The guide path comes first and the lanes follow at rows 1 to lanePaths, hence the extra one
    // in the count. With 4 roads each way there are 2 * 4 * 3 * 2 = 48 lanes, so snapCount is 49.
    rows->snapFirst = 0;
    rows->snapCount = 1 + g.lanePaths;
    return kit->Add(Image(file.c_str()), image.Build(), error);
}

// Collects the parts whose tile equals the piece number. Geometry with tile -1, such as the pad,
// matches no piece and stays undrawn.
Bytes PieceModel(const CityGeometry& g, int piece) {
    ModelWriter m;
    const float y = g.d.groundY;
    // Uses the same corner order as the collision polygons, so the drawn ground and the ground
    // driven on coincide.
    for (const GroundRect& r : g.ground)
        if (r.tile == piece)
            m.AddQuad({r.x0, y, r.z0}, {r.x0, y, r.z1}, {r.x1, y, r.z1}, {r.x1, y, r.z0}, GroundColour(r.attribute));
    for (const Deck& k : g.decks)
        if (k.tile == piece)
            m.AddQuad({k.x0, k.y, k.z0}, {k.x0, k.y, k.z1}, {k.x1, k.y, k.z1}, {k.x1, k.y, k.z0}, GroundColour(kRoad));
    for (const Building& b : g.buildings)
        if (b.tile == piece) m.AddBox(b.x0, y, b.z0, b.x1, y + b.height, b.z1, 0x8090A8u);
    for (const WallFace& f : g.walls) {
        // Outer wall faces are exactly wallHeight tall and pass; building faces are meant to be
        // dropped here because their box is already drawn. That works only while buildings stand
        // more than half a unit taller than the outer wall. The 0.5 absorbs rounding from adding
        // groundY to the top and subtracting it again.
        if (f.tile != piece || f.top - f.bottom > g.d.wallHeight + 0.5f) continue;
        // The outer wall seen from inside the city (buildings draw as boxes).
        m.AddQuad({f.ax, f.bottom, f.az}, {f.ax, f.top, f.az}, {f.bx, f.top, f.bz}, {f.bx, f.bottom, f.bz}, 0x705848u);
    }
    return m.Build();
}

// Writes one archive entry per area row, list 0 first and then list 1, with the numbering running
// on across both. A model is stored again for each row that shows it: in the Arcade city piece 0
// sits at rows 42, 71 and 243 and so takes three entries.
bool AddCourseArchive(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error) {
    std::vector<Bytes> models;
    // Built once per piece up front, since several rows can use the same model.
    for (size_t p = 0; p < g.pieces.size(); ++p) models.push_back(PieceModel(g, int(p)));
    const Bytes empty = ModelWriter::Empty();
    zvtools::AfsWriter afs;
    int entry = 0;
    for (int l = 0; l < 2; ++l) {
        for (const AreaRow& a : g.areas[l]) {
            // A row with a negative piece draws nothing but still gets an entry with the empty
            // model, which keeps the row order and the entry numbers in step.
            const Bytes& model = a.piece >= 0 ? models[size_t(a.piece)] : empty;
            afs.Add(model);
            // Rounds up to whole stream blocks: 2048 bytes give 1 and 2049 give (2049 + 2047) /
            // 2048 = 2.
            const int32_t blocks = int32_t((model.size() + kStreamBlockBytes - 1) / kStreamBlockBytes);
            // The entry number advances once per row, matching the single Add above; an Add
            // without a row, or the reverse, would shift every later row onto the wrong model.
            rows->areas[l].push_back(Record()
                                         .F32(a.radius)
                                         .F32(a.centre.x)
                                         .F32(a.centre.y)
                                         .F32(a.centre.z)
                                         .I32(blocks)
                                         .I32(entry++)
                                         .bytes());
        }
    }
    return kit->Add(Numbered("data/binc", NamesOf(g).number, ".afs"), afs.Build(), error);
}

// Fills the course model image with empty models only: what matters here is that each address the
// game's code or a scenery row refers to holds a valid model.
bool AddCourseModels(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error) {
    const CityFileNames& n = NamesOf(g);
    const std::string file = Numbered("polhx", n.number, ".bin");
    ConsoleImage image(file, kCourseModelAddress, kCourseModelRoom);
    const Bytes empty = ModelWriter::Empty();
    // The pinned models have fixed addresses, so they are placed before Append chooses any place
    // for the scenery.
    for (size_t k = 0; k < n.pinnedCount; ++k)
        if (!image.Pin(n.pinned[k].user, n.pinned[k].address, empty)) return Fail(error, image.Error());
    // The Original city has a single list, so its scenery[1] is left as the caller passed it.
    for (int l = 0; l < n.sceneryLists; ++l) {
        for (int i = 0; i < n.sceneryRows; ++i) {
            const uint32_t at = image.Append("scenery " + std::to_string(l) + "/" + std::to_string(i), empty);
            if (at == 0) return Fail(error, image.Error());
            rows->scenery[l].push_back(at);
        }
    }
    return kit->Add(Image(file.c_str()), image.Build(), error);
}

// Adds the texture list, the roadside objects, two replays, the Arcade city's sound bank and the
// land pictures, in that order. Any failing Add returns at once and leaves the earlier files in
// the kit.
bool AddSmallImages(const CityGeometry& g, KitFiles* kit, std::string* error) {
    // No course textures: the pieces are coloured, so the list is its end entry alone.
    const CityFileNames& n = NamesOf(g);
    if (!kit->Add(Image(Numbered("texhx", n.number, ".bin").c_str()), EncodeTextureDesc({0, 0, 0, kTextureListEnd}),
                  error))
        return false;

    // Roadside object groups on the strip beside the ring road, each by a crowd point: a row
    // of three cones (kind 0), a sign post (kind 10), and by the start a group of each kind
    // that breaks (with the variants that choose their pieces) and a few plain ones; the
    // other groups empty at the far pad.
    struct Placed {
        // An index into the city's crowd points, whose position becomes the group's place.
        int crowdPoint;
        // Also the index into kRoadsideLooks, which gives the height the object is raised by.
        int kind;
        int count;
        int variant;
    };
    const Placed placed[] = {{20, 0, 3, 0},   {40, 10, 1, 0},  {190, 6, 2, 0},  {193, 8, 1, 3},
                             {196, 11, 2, 0}, {199, 14, 2, 0}, {202, 16, 1, 0}, {205, 15, 1, 0},
                             {208, 2, 3, 0},  {211, 9, 4, 0},  {214, 12, 1, 0}, {217, 4, 2, 0}};
    // The Original city sets out nothing yet: every group empty on the pad.
    const int placedGroups = g.d.original ? 0 : int(std::size(placed));
    // The group headers take 63 * 32 = 2016 bytes, just under this offset of 2048. There is room
    // for one more header; beyond that the object records would have to move.
    constexpr uint32_t kObjectListOffset = 0x800;
    // Must equal what the record loop writes: three floats, a 32-bit word, two 16-bit values and a
    // 32-bit link, 12 + 4 + 4 + 4 = 24.
    constexpr uint32_t kObjectRecordBytes = 24;
    std::vector<Vec3> groupAt;
    // A crowd point number past the end of the city's list falls back to the far pad instead of
    // reading out of range.
    for (const Placed& p : placed)
        groupAt.push_back(size_t(p.crowdPoint) < g.crowd.size() ? g.crowd[size_t(p.crowdPoint)].position
                                                                : Vec3{g.d.padX, g.d.groundY, g.d.padZ});
    ByteWriter objects;
    // Runs ahead of the records, which are written only after all the headers. The first group has
    // 3 objects, so it starts at 0x800 and the second at 0x800 + 3 * 24 = 0x848.
    uint32_t nextRecord = kObjectListOffset;
    for (int i = 0; i < kObjectGroups; ++i) {
        const bool real = i < placedGroups;
        const Vec3 at = real ? groupAt[size_t(i)] : Vec3{g.d.padX, g.d.groundY, g.d.padZ};
        objects.F32(at.x), objects.F32(at.y), objects.F32(at.z);
        objects.U32(0);
        objects.I16(real ? int16_t(placed[i].count) : 0), objects.I16(0);
        // Address of the group's first object record, or 0 for an empty group.
        objects.U32(real ? kObjectsAddress + nextRecord : 0);
        objects.U32(0), objects.U32(0);
        if (real) nextRecord += uint32_t(placed[i].count) * kObjectRecordBytes;
    }
    objects.PadTo(kObjectListOffset);
    // Second walk over the same groups in the same order; it must advance exactly as nextRecord
    // did, or the headers would point into the wrong group.
    uint32_t record = kObjectListOffset;
    for (int i = 0; i < placedGroups; ++i) {
        for (int k = 0; k < placed[i].count; ++k) {
            const Vec3 at = groupAt[size_t(i)];
            // Standing on the strip: the kinds' boxes are centred on their origin.
            // The first two groups' objects stand 12 apart; the others 30, clear of their
            // neighbours' collision circles (up to radius 12), so none starts touched.
            const float lift = zvkit::kRoadsideLooks[placed[i].kind].hy, spacing = i < 2 ? 12.0f : 30.0f;
            objects.F32(at.x + float(k) * spacing), objects.F32(at.y + lift), objects.F32(at.z);
            objects.U32(0);
            // Glass panels take the variants in turn, so both piece counts stand in the city.
            const int variant = placed[i].variant + (placed[i].kind == 14 ? k : 0);
            // For kind 14 the object's index is added to the variant, so the group of two gets
            // variants 0 and 1.
            objects.I16(int16_t(placed[i].kind)), objects.I16(int16_t(variant));
            // Stepped before the link is written, so the link names the following record. In the
            // first group the object at 0x800 links to 0x818, that one to 0x830, and the last
            // holds 0 to end the chain.
            record += kObjectRecordBytes;
            objects.U32(k + 1 < placed[i].count ? kObjectsAddress + record : 0);
        }
    }
    objects.PadTo(kObjectsBytes);
    if (!kit->Add(Image(Numbered("objhx", n.number, ".bin").c_str()), objects.Take(), error)) return false;

    // The ending replay and the title's demo replay of the city: the whole room of entries
    // with no input, each with the world generator's next value as a recording holds it.
    ByteWriter replay;
    // A fixed seed makes each build write the same replay bytes.
    uint32_t seed = 12345;
    // An entry is 20 bytes, so 0x1C000 bytes hold 5734 of them; the 8 bytes left over are filled
    // by the padding below.
    for (uint32_t i = 0; i < kReplayBytes / 20; ++i) {
        replay.F32(0), replay.F32(0), replay.F32(0), replay.U32(0);
        // Relies on unsigned 32-bit arithmetic wrapping round, which is well defined; a signed
        // seed would not be. The value stored is 15 bits wide, 0 to 32767.
        seed = seed * 1103515245u + 12345u;
        replay.I32(int32_t((seed >> 16) & 0x7FFF));
    }
    replay.PadTo(kReplayBytes);
    // Both files get the same bytes. The || runs left to right, so Data reads the writer before
    // Take is called on it.
    if (!kit->Add(Image(n.endReplay), replay.Data(), error) || !kit->Add(Image(n.demoReplay), replay.Take(), error))
        return false;

    // The taxi's sound bank: nothing reads its contents; one silent sector holds its place.
    if (!g.d.original && !kit->Add(Image("sndhx3.bin"), Bytes(2048, 0), error)) return false;

    // Land pictures: one 128 x 128 16-bit picture per entry, a colour of its own.
    zvtools::AfsWriter land;
    for (uint32_t e = 0; e < kLandEntries; ++e) {
        ByteWriter px;
        // The top bit is set and three 5-bit channels follow; the % 32 keeps each channel within
        // its field. Entry 1 gives 7, 13 and 3, which pack to 0x9DA3.
        const uint16_t c = uint16_t(0x8000u | ((e * 7u) % 32u) << 10 | ((e * 13u) % 32u) << 5 | ((e * 3u) % 32u));
        for (uint32_t i = 0; i < kLandEntryBytes / 2; ++i) px.U16(c);
        land.Add(px.Take());
    }
    return kit->Add(n.land, land.Build(), error);
}

// Fills two table files side by side: t for the world table and places for the spots and zones.
// Begin opens a table with its row size and the Row calls after it belong to that table, so tables
// in one writer cannot be interleaved. With original null, the HX tables are left out.
bool AddCityTables(const CityGeometry& g, const CityGeometry* original, KitFiles* kit, std::string* error) {
    zvtools::TableFileWriter t;
    auto quads = [&](const std::string& tag, const CityGeometry& city) {
        t.Begin(tag, 32);
        for (const auto& q : city.areaQuads) {
            Record r;
            for (float f : q) r.F32(f);
            t.Row(r);
        }
    };
    quads("AreaQuads_ARCADE", g);
    if (original != nullptr) quads("AreaQuads_HX", *original);
    for (int l = 0; l < 2; ++l) {
        t.Begin("Visibility_ARCADE_" + std::to_string(l), 4 * kVisibilityEntries);
        // One row per guide path node. Lists shorter than kVisibilityEntries are filled up with -1
        // and longer ones are cut; list 1 comes from BuildVisibilityLists with no pieces, so its
        // rows are -1 throughout.
        for (const auto& list : BuildVisibilityLists(g, l)) {
            Record r;
            for (int i = 0; i < kVisibilityEntries; ++i) r.I32(i < int(list.size()) ? list[size_t(i)] : -1);
            t.Row(r);
        }
    }
    auto vec = [](Record& r, const Vec3& v) { r.F32(v.x).F32(v.y).F32(v.z); };
    zvtools::TableFileWriter places;
    auto spots = [&](const std::string& tag, const std::vector<Spot>& rows) {
        places.Begin(tag, kSpotBytes);
        for (const Spot& s : rows) {
            Record r;
            // An unused spot has a negative person type and gets -1 in the first field too; it
            // keeps its row so that later spot numbers do not move.
            r.I32(s.personType < 0 ? -1 : 0).I32(s.personType);
            vec(r, s.position);
            r.I32(0);
            // The destinations and the zero byte after them fill one 4-byte word, which the
            // 40-byte row depends on: 4 + 4 + 12 + 4 + 4 + 12. A destination of -1 is stored as
            // 0xFF.
            for (int8_t d : s.dest) r.U8(uint8_t(d));
            r.U8(0).F32(0).F32(0).F32(0);
            places.Row(r);
        }
    };
    spots("Spots_ARCADE", g.spots[0]);
    spots("SpotsAlt_ARCADE", g.spots[1]);
    spots("Spots_ARCADE_15", {g.miniGameSpot});
    // Takes zone indices, not zones, so the full table and the mini-game's selection share this
    // code. The indices are not range-checked and must lie within g.zones.
    auto zones = [&](const std::string& tag, const std::vector<int>& which) {
        places.Begin(tag, kZoneBytes);
        for (int k : which) {
            Record r;
            // The leading word and four corners of 12 bytes make the 52 bytes of kZoneBytes.
            r.I32(4);
            for (const Vec3& v : g.zones[size_t(k)].corners) vec(r, v);
            places.Row(r);
        }
    };
    std::vector<int> all;
    for (int k = 0; k < kZoneRows; ++k) all.push_back(k);
    zones("Zones_ARCADE", all);
    zones("Zones_ARCADE_15", g.miniGameZones);
    // The city life of a city: its parking lots, junction lights and crowd points.
    auto cityLife = [&](const CityGeometry& city, const std::string& kind) {
        t.Begin("ParkingLots_" + kind, kParkingLotBytes);
        for (const ParkingLot& l : city.lots) {
            Record r;
            // The true number of places. It is not limited to kParkingPlaces, so a lot must not
            // have more places than a row can hold.
            r.I32(0).I32(l.fillRule).I32(int32_t(l.places.size()));
            vec(r, l.centre);
            r.F32(l.radius).I32(0);
            // Rows have a fixed size, so missing places are filled with the lot's centre and a 0;
            // the count above tells the real ones apart.
            for (int p = 0; p < kParkingPlaces; ++p) {
                const auto place =
                    p < int(l.places.size()) ? l.places[size_t(p)] : std::pair<Vec3, int32_t>{l.centre, 0};
                vec(r, place.first);
                r.I32(place.second);
            }
            t.Row(r);
        }
        t.Begin("Junctions_" + kind, kJunctionBytes);
        for (const Junction& j : city.junctions) {
            Record r;
            vec(r, j.centre);
            for (int32_t e : j.entries) r.I32(e);
            t.Row(r);
        }
        t.Begin("CrowdPoints_" + kind, kCrowdPointBytes);
        for (const CrowdPoint& c : city.crowd) {
            Record r;
            vec(r, c.position);
            r.U16(c.heading).U16(c.radius).U16(c.members).U16(0);
            t.Row(r);
        }
    };
    cityLife(g, "ARCADE");
    if (original != nullptr) {
        cityLife(*original, "HX");
        t.Begin("CrowdLast_HX", 4);
        for (int32_t last : original->crowdLast) t.Row(Record().I32(last));
        t.Begin("CrowdSectors_HX", 4 * kOriginalCrowdListLength);
        // Sector lists are brought to a fixed length: -1 fills the short ones and entries past
        // kOriginalCrowdListLength are dropped.
        for (const std::vector<int32_t>& list : original->crowdSectors) {
            Record r;
            for (int k = 0; k < kOriginalCrowdListLength; ++k) r.I32(k < int(list.size()) ? list[size_t(k)] : -1);
            t.Row(r);
        }
    }
    t.Begin("CameraPoints_ARCADE", 12);
    for (const Vec3& c : g.cameraPoints) {
        Record r;
        vec(r, c);
        t.Row(r);
    }
    // Row sizes are checked once here, not at each Row, and before either file is added, so a
    // layout mistake puts neither table into the kit.
    if (!t.Ok()) return Fail(error, std::string(kWorldTablePath) + ": a row of the wrong size");
    if (!places.Ok()) return Fail(error, std::string(kCityPlacesPath) + ": a row of the wrong size");
    return kit->Add(std::string("data/") + kWorldTablePath, t.Build(), error) &&
           kit->Add(kCityPlacesPath, places.Build(), error);
}

// Three decimals throughout keep the manifest's text stable between builds. The buffer holds 31
// characters, ample for city coordinates, and snprintf would cut anything longer.
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(v));
    return text;
}

// Describes the city in text, one line per item. Zones and spots that are not in use are skipped
// but the others keep their own index, so the numbers in the file can have gaps.
bool AddCityManifest(const CityGeometry& g, KitFiles* kit, std::string* error, const char* path = kCityManifestPath) {
    const std::vector<Vec3>& guide = g.paths[kGuidePath].points;
    // Horizontal length from the first guide point to the last; the stretch that closes the loop
    // back to the first point is not counted.
    float length = 0;
    for (size_t i = 1; i < guide.size(); ++i)
        length += std::hypot(guide[i].x - guide[i - 1].x, guide[i].z - guide[i - 1].z);
    // Read for both cities, so the guide path needs at least 101 points even where the start is
    // fixed.
    const Vec3 s = guide[100];
    std::string text =
        g.d.original
            ? "# The Original city of the kit: the start (fixed by the game), the guide path, the destination\n"
              "# zones and the customer spots (route 0: the city's route finder measures the trips).\n"
            : "# The Arcade city of the kit: the start, the guide path, the destination zones and the customer\n"
              "# spots with the route distance to each destination (300 per guide node between the two nearest\n"
              "# nodes, plus the spot's and the zone centre's distances from their nodes).\n";
    // The Original city's start is a constant, so only its nearest node is worked out from the
    // geometry. The Arcade start is taken from node 100 itself, raised by 20.
    if (g.d.original)
        text += "start 288.460 2304.320 4535.490 yaw 13471 node " +
                std::to_string(NearestGuideNode(g, {288.46f, 2304.32f, 4535.49f})) + "\n";
    else
        text += "start " + Num(s.x) + " " + Num(s.y + 20.0f) + " " + Num(s.z) + " yaw 16384 node 100\n";
    text += "guide points " + std::to_string(guide.size()) + " length " + Num(length) + "\n";
    text += "city " + Num(g.minX) + " " + Num(g.minZ) + " " + Num(g.maxX) + " " + Num(g.maxZ) + "\n";
    for (size_t k = 0; k < g.zones.size(); ++k) {
        const Zone& z = g.zones[k];
        if (!z.real) continue;
        const Vec3 c = ZoneCentre(z);
        text += "zone " + std::to_string(k) + " centre " + Num(c.x) + " " + Num(c.y) + " " + Num(c.z) + " radius " +
                Num(ZoneRadius(z)) + " node " + std::to_string(NearestGuideNode(g, c)) + "\n";
    }
    for (int t = 0; t < 2; ++t) {
        for (size_t i = 0; i < g.spots[t].size(); ++i) {
            const Spot& s = g.spots[t][i];
            if (s.personType < 0) continue;
            text += std::string(t == 0 ? "spot " : "spot-alternate ") + std::to_string(i) + " type " +
                    std::to_string(s.personType) + " at " + Num(s.position.x) + " " + Num(s.position.y) + " " +
                    Num(s.position.z) + " node " + std::to_string(NearestGuideNode(g, s.position));
            // The sign of d is tested before it is used as an index; a negative destination cast
            // to size_t would reach far outside the zones. Such destinations, and those of the
            // Original city, get route 0.
            for (int8_t d : s.dest)
                text +=
                    " dest " + std::to_string(d) + " route " +
                    (d < 0 || g.d.original ? std::string("0") : Num(RouteDistance(g, s.position, g.zones[size_t(d)])));
            text += "\n";
        }
    }
    return kit->Add(path, Bytes(text.begin(), text.end()), error);
}

} // namespace

bool AddArcadeCity(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error,
                   const CityGeometry* original) {
    Bytes collision;
    // The && chain fixes the order and stops at the first failure, leaving earlier files in the
    // kit and the rows partly filled, so a false result means both should be discarded. The
    // collision file name is fixed to the Arcade city's, so g must not be the Original city.
    return BuildCollisionImage(g, &collision, error) && kit->Add(Image("colhx1.bin"), std::move(collision), error) &&
           AddSplines(g, kit, rows, error) && AddCourseArchive(g, kit, rows, error) &&
           AddCourseModels(g, kit, rows, error) && AddSmallImages(g, kit, error) &&
           AddCityTables(g, original, kit, error) && AddCityManifest(g, kit, error);
}

bool AddOriginalCity(const CityGeometry& g, KitFiles* kit, CityStageRows* rows, std::string* error) {
    Bytes collision;
    // Checked before anything is written: the builders take their names from g, so an Arcade
    // geometry here would produce the Arcade city's files again.
    if (!g.d.original) return Fail(error, "the Original city's files from another city's description");
    if (!BuildCollisionImage(g, &collision, error) || !kit->Add(Image("colhx2.bin"), std::move(collision), error) ||
        !AddSplines(g, kit, rows, error) || !AddCourseArchive(g, kit, rows, error) ||
        !AddCourseModels(g, kit, rows, error) || !AddSmallImages(g, kit, error))
        return false;
    // No table step comes before this: the Original city's world tables are written by
    // AddArcadeCity when it is given this geometry.
    return AddCityManifest(g, kit, error, kOriginalManifestPath);
}

} // namespace zvkit::city
