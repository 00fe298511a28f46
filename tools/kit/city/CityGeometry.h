#pragma once
// The city description turned into one geometry: ground rectangles with their surface
// attributes, buildings, walls, the road paths (guide path, lanes and the far rows the city
// does not use), the drawn pieces with their area rows, and the area quads. Every file of
// the Arcade city is written from this, and the validator checks the files against it and
// against the formats' own rules.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/kit/city/CityDescription.h"

namespace zvkit::city {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Surface attributes the city uses (the course polygons' kinds).
enum Surface : int32_t { kRoad = 0, kWall = 2, kSidewalk = 10 };

// Flat ground, axis-aligned in XZ.
struct GroundRect {
    float x0, z0, x1, z1;
    int32_t attribute;
    int tile;
};

// A raised flat deck of road, axis-aligned in XZ, at its own height.
struct Deck {
    float x0, z0, x1, z1, y;
    int tile;
};

// A vertical wall face from a to b (XZ); its face normal is (t.z, -t.x) with t the unit
// direction from a to b, so the side the wall pushes toward is on the right of a -> b.
struct WallFace {
    float ax, az, bx, bz;
    float bottom, top;
    int tile;
};

struct Building {
    float x0, z0, x1, z1, height;
    int tile;
};

constexpr int kPathRows = 290;
// The Original city's recovery paths (315-318) and the nine special paths of its route
// finder (319-327) with the point counts the finder counts.
constexpr int kRecoveryPaths = 315;
constexpr int kFirstSpecialPath = 319;
constexpr int kSpecialPathCount = 9;
constexpr int kSpecialPathPoints[kSpecialPathCount] = {42, 10, 9, 20, 9, 22, 32, 26, 10};
constexpr int kGuidePath = 0;
constexpr int kLinkNone = 0;

struct RoadPathRow {
    std::vector<Vec3> points;
    uint32_t flags = 0;
    uint16_t next[2] = {0, 0};
    uint16_t previous = 0;
    uint16_t neighbour = 0;
    bool dummy = false;
    int sharesPointsWith = -1; // dummies share one point list
};

// A drawn piece of the city: one model, drawn as several area rows (copies) so that every
// guide node finds it exactly once among its candidates.
struct Piece {
    Vec3 centre;
    float radius = 0;
    std::vector<int> area0Rows; // rows of area list 0 that draw this piece
};

constexpr int kAreaRows0 = 255;
constexpr int kAreaRows1 = 240;
constexpr int kAreaQuads = 25;

struct AreaRow {
    float radius = 0;
    Vec3 centre;
    int32_t piece = -1; // -1: a dummy far away
};

// Where customers wait: a spot with a person type (-1: a row that is never used) and three
// destination zone ids (-1: none).
struct Spot {
    int32_t personType = -1;
    Vec3 position;
    int8_t dest[3] = {-1, -1, -1};
};
constexpr int kSpotRows = 246;
constexpr int kSpotRowsAlternate = 202;
constexpr int kZoneRows = 33;
constexpr int kMiniGame15Zones = 8;
// A destination zone: a quad over the road in XZ.
struct Zone {
    std::array<Vec3, 4> corners;
    bool real = false;
};
constexpr int kParkingLots = 16;
constexpr int kParkingPlaces = 20;
struct ParkingLot {
    int32_t fillRule = 1;
    Vec3 centre;
    float radius = -1.0f;                         // negative: never active
    std::vector<std::pair<Vec3, int32_t>> places; // position, heading
};
constexpr int kJunctionRows = 34;
constexpr int kJunctionEntries = 12;
struct Junction {
    Vec3 centre;
    int32_t entries[kJunctionEntries] = {};
};
constexpr int kOriginalParkingLots = 10;
constexpr int kOriginalJunctionRows = 44;
constexpr int kCrowdPoints = 572;
// The Original city's crowd points run sector by sector through its area quads (the course
// sectors the taxi is found in); per sector, the last point of its run and the sectors whose
// points are candidates while the taxi is in it (ended by -1).
constexpr int kOriginalCrowdPoints = 846;
constexpr int kOriginalCrowdSectors = 96;
constexpr int kOriginalCrowdListLength = 50;
struct CrowdPoint {
    Vec3 position;
    uint16_t heading = 0, radius = 30, members = 3;
};
constexpr int kCameraPoints = 11;

struct CityGeometry {
    CityDescription d;
    std::vector<GroundRect> ground;
    std::vector<Deck> decks;
    std::vector<WallFace> walls;
    std::vector<Building> buildings;
    std::vector<RoadPathRow> paths;               // kPathRows rows
    int lanePaths = 0;                            // rows 1 .. lanePaths are lanes
    std::vector<Piece> pieces;                    // one per tile
    std::vector<AreaRow> areas[2];                // kAreaRows0, kAreaRows1
    std::vector<std::array<float, 8>> areaQuads;  // kAreaQuads, corners (x, z) in order
    int cityQuads = 0;                            // the first ones cover the city
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0; // the city inside its wall
    int tilesX = 0;
    // Tile cuts along x and z (tilesX + 1 values each).
    std::vector<float> cutX, cutZ;
    int TileOf(float x, float z) const;

    std::vector<Spot> spots[2];     // the standard and the alternate table
    Spot miniGameSpot;              // mini-game 15's one spot
    std::vector<Zone> zones;        // kZoneRows
    std::vector<int> miniGameZones; // the zones mini-game 15 uses, by index
    std::vector<ParkingLot> lots;
    std::vector<Junction> junctions;
    std::vector<CrowdPoint> crowd;
    std::vector<int32_t> crowdLast;                 // the Original city: per sector
    std::vector<std::vector<int32_t>> crowdSectors; // the Original city: per sector, ended by -1
    std::vector<Vec3> cameraPoints;
};

// Fills the places of a built city: spots, zones, parking lots, junctions, crowd points and
// camera points (called by BuildCity).
void BuildPlaces(CityGeometry* g, const std::vector<float>& roadX, const std::vector<float>& roadZ);
// The guide node nearest a point (3D distance, first on ties).
int NearestGuideNode(const CityGeometry& g, const Vec3& p);
// A spot's route distance to a zone by the customers' rule for the cities without a route
// finder: 300 x the wrapped node difference plus the two points' distances from their nodes.
float RouteDistance(const CityGeometry& g, const Vec3& spot, const Zone& zone);
Vec3 ZoneCentre(const Zone& z);
float ZoneRadius(const Zone& z);

CityGeometry BuildCity(const CityDescription& d);

// Guide-node visibility for area list `list` (0 or 1): the area rows the course drawing
// takes as candidates at that node, by the drawing's own sector and range rules, where the
// node uses the range; nodes that use their visibility lists get `lists` instead.
struct VisibilityRules {
    static bool UsesList(int list, int node);
    static std::vector<int> RangeRows(int list, int node);
};
// The per-node visibility lists the kit writes: one copy of every piece per node (list 0),
// nothing in list 1; each list ends with -1 and has at most 34 entries.
std::vector<std::vector<int32_t>> BuildVisibilityLists(const CityGeometry& g, int list);
constexpr int kVisibilityEntries = 34;

} // namespace zvkit::city
