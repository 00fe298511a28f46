/*
 * Draws the static world of the current course each frame and runs its small animations.
 * drawCourse refreshes the car's sector, draws the sky, then hands over to the routine for the
 * course kind, which picks area numbers from lists, windows or ranges, tests them against view and
 * distance, and passes the survivors to the streaming layer. The camera's guide node and the car's
 * road node are separate inputs: the first places the window and the draw limits, the second
 * switches between ways of choosing. initCourseScenery has to run before the first frame, since it
 * applies the tables and resets the counters and cached sectors that later frames carry forward.
 */
#include "game/world/scene/CourseScenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/core/GameLinks.h"
#include "game/core/CourseTables.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/Crowds.h"
#include "game/core/GameState.h"
#include "game/core/StageTables.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldSound.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/scene/SceneTables.h"

// Each entry is the last node of its sector, not the first, because findGuideSector looks for the
// first entry not below the node: nodes 0 to 18 are sector 0, 19 to 37 are sector 1.
const int32_t kGuideSectorStarts[kGuideSectorCount] = {18,  37,  57,  76,  95,  115, 134, 153, 165, 180,
                                                       210, 230, 254, 268, 288, 307, 326, 346, 366, 386};
// The last area number of each guide sector, one row for each area list. In list 0 sector 5 holds
// areas 58 to 70, from one past entry 4 up to entry 5.
const int32_t kSectorBoundaries[2][kGuideSectorCount] = {
    {8, 18, 41, 48, 57, 70, 90, 107, 122, 136, 150, 161, 165, 174, 191, 202, 218, 230, 242, 254},
    {5, 20, 41, 51, 61, 77, 92, 108, 109, 120, 122, 123, 136, 165, 194, 204, 208, 217, 228, 241},
};
// Indexed by mini_game_number: first area, number of areas, draw distance. Entries 7 and 11 share
// the same areas. The distance counts only for the mini-games that drawArena tests area by area.
const ArenaAreaRange kArenaAreaRanges[16] = {
    {0, 20, 20000},  {20, 1, 3000},  {21, 5, 10000},  {26, 7, 3000},  {33, 5, 10000}, {38, 17, 10000},
    {55, 1, 3000},   {56, 6, 6000},  {62, 5, 10000},  {67, 17, 3000}, {84, 9, 10000}, {56, 6, 6000},
    {93, 31, 10000}, {124, 1, 3000}, {125, 5, 20000}, {253, 1, 3000},
};

// One over the sine of half the field of view, or 0 when that sine is zero. The Arcade and arena
// drawing work it out again each frame.
float ViewConeFactor = 0.0f;
// The point of path 0 nearest the eye, or -1 when none is near enough. Code that indexes by it
// must check the sign first.
int32_t CameraGuideNode = 0;
// The kind given to initCourseScenery. It selects the shadow range on a reset, while the per-frame
// code goes by course_kind.
int32_t CourseSceneryKind = 0;
// The sector found last frame, handed back to findAreaOriginal as the place to start from.
int32_t OriginalSector = 0;

namespace {

constexpr uint32_t kSkyModels[2] = {0x0C462B70u, 0x0C46C730u};
// These two addresses give an object its position, through the centre of the model's bounding
// sphere. The model drawn there comes from the scenery table, frame by frame.
constexpr uint32_t kAnimatedObjectA = 0x0C5E0000u;
constexpr uint32_t kAnimatedObjectB = 0x0C5ECBB0u;
constexpr int32_t kAmbientStart = 135593;
constexpr int32_t kAmbientStop = 201129;
constexpr uint32_t kSignModelNear = 0x0C4573C8u, kSignModelFar = 0x0C4537F8u;
constexpr uint32_t kSignLightNear = 0x0C45E598u, kSignLightFar = 0x0C457018u;
constexpr uint8_t kListSeparator = 0xFF;
constexpr uint8_t kListEnd = 0xFE;

// Course data.
std::vector<int32_t> visibility[2];
std::vector<uint8_t> sectorLists;
std::vector<DrawRangeRule> drawRangeRules;
std::vector<SceneSign> signs;
std::vector<TlVector> landmarkPoints;

// Scenery animation.
int32_t frameCounters[3] = {};
// Flipped on each animation step; a counter moves on only when its toggle returns to 0, so every
// second step.
int32_t frameToggles[3] = {};
// Whether the start sound of each animated object has been requested and not yet stopped, so that
// a request goes out on a change and not on each frame.
int32_t ambientOn[2] = {};
SignState signStates[kSignCount] = {};
int32_t landmarkFrame = 0;
// Scenery table indices of the models that cast shadows; both ends are included.
int32_t shadowFirst = 0;
int32_t shadowEnd = 0;
// The car's Arcade sector, kept both as the next search's starting point and as input for the draw
// range rules. Negative means unknown, and a sector condition then fails.
int32_t carSectorCache = -1;

// Both ends of the node and sector ranges count as inside, while the height test is strict. An
// unknown condition counts as not holding, so the rule is passed over and the next one gets its
// turn.
bool ruleConditionHolds(const DrawRangeRule& r) {
    switch (r.condition) {
    case DRAW_RANGE_ALWAYS: return true;
    case DRAW_RANGE_CAR_NODE: {
        const float node = float(g_CarWork.roadPathIndex);
        return node >= r.a && node <= r.b;
    }
    case DRAW_RANGE_CAR_BELOW: return g_CarWork.position.y < r.a;
    case DRAW_RANGE_CAR_SECTOR: {
        const float sector = float(carSectorCache);
        return carSectorCache >= 0 && sector >= r.a && sector <= r.b;
    }
    default: return false;
    }
}

TlVector eye() { return g_CameraWork.outEye; }
float distanceTo(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The areas of a list that the streaming knows: a list's candidates look their records up
// here, found once for the list instead of once for each candidate.
struct AreaTable {
    const AreaRecord* records = nullptr;
    int32_t count = 0;
    // Null for a number outside the table, which callers take as an area to skip. Area numbers
    // from course data can therefore be passed in unchecked.
    const AreaRecord* at(int area) const { return area >= 0 && area < count ? records + area : nullptr; }
};

AreaTable areaTable(int list) {
    if (list < 0 || list > 1) return {};
    const std::vector<AreaRecord>& areas = g_GameLinks.current_course_tables().areas[list];
    // The smaller of the streaming count and the table size wins, so an index accepted by at() is
    // valid in both.
    const int32_t count = std::clamp(get_stream_area_count(list), 0, int32_t(areas.size()));
    return {areas.data(), count};
}

const AreaRecord* areaRecord(int list, int area) { return areaTable(list).at(area); }
TlVector centreOf(const AreaRecord& a) { return {a.centre[0], a.centre[1], a.centre[2]}; }
// An area's height plays no part in how far it is: the records' y is only where its view test
// looks, so an area high above or deep below the street is as near as the street under it.
float areaDistance(const AreaRecord& a, const TlVector& e) {
    const float dx = a.centre[0] - e.x, dz = a.centre[2] - e.z;
    return std::sqrt(dx * dx + dz * dz);
}

void drawArea(int area, int list, float distance) {
    if (areaRecord(list, area) == nullptr) return;
    draw_stream_area(area, list, distance);
}

// Held ready without being drawn this frame.
void requestArea(int area, int list, float distance) {
    if (areaRecord(list, area) == nullptr) return;
    request_stream_area(area, list, distance);
}

// A zero or negative view distance setting counts as 1, which keeps the division in
// isAreaInDrawRange valid.
float scale() { return g_ViewDistanceScale > 0.0f ? g_ViewDistanceScale : 1.0f; }

const std::vector<uint32_t>& sceneryTable(int list) { return g_GameLinks.current_course_tables().scenery[list]; }
// The scenery table as one run: list 0, then list 1.
uint32_t sceneryModel(int index) {
    const std::vector<uint32_t>& a = sceneryTable(0);
    // Zero stands for no model, and modelCentre and drawModelAt both refuse it. If list 0 held 100
    // entries, index 103 would give entry 3 of list 1.
    if (index < 0) return 0;
    if (size_t(index) < a.size()) return a[size_t(index)];
    const std::vector<uint32_t>& b = sceneryTable(1);
    const size_t j = size_t(index) - a.size();
    return j < b.size() ? b[j] : 0;
}

// On failure the output is left unwritten, so callers must test the result before they use the
// centre.
bool modelCentre(uint32_t address, TlVector* out) {
    if (address == 0 || g_tevraModelMgr == nullptr) return false;
    const TevraModel* m = g_tevraModelMgr->ParseModel(address, 1);
    if (m == nullptr) return false;
    *out = m->sphere.centre;
    return true;
}

// The angles are in 65536ths of a turn. The steps do not commute, so the order of move, yaw, pitch
// and scale has to stay. The one push is matched by the one pop, and the early return for model 0
// comes before both.
void drawModelAt(uint32_t model, const TlVector& at, int32_t pitch, int32_t yaw, float sx, float sy, float sz) {
    if (model == 0) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushTranslation(at.x, at.y, at.z);
    if (yaw != 0) tlRotateY(yaw);
    if (pitch != 0) tlRotateX(pitch);
    if (sx != 1.0f || sy != 1.0f || sz != 1.0f) tlScale(sx, sy, sz);
    tlDrawModel(uintptr_t(model), 1);
    tlPopMatrix(1);
}

// The mask wraps negative angles into one turn: 90 degrees gives 16384, and -90 gives -16384,
// which becomes 49152.
int32_t degreesToAngle(float degrees) { return int32_t(std::lround(degrees * 65536.0f / 360.0f)) & 0xFFFF; }

void computeViewCone() {
    // Half the field of view in 65536ths of a turn, plus one unit. A 60 degree view gives 5461 + 1
    // = 5462, whose sine is about 0.5, so the factor comes out near 2.
    const int32_t a = (int32_t(std::lround(g_CameraWork.fov * 0.5f * 65536.0f / 360.0f)) + 1) & 0xFFFF;
    float s = 0.0f, c = 0.0f;
    tlSinCos(a, &s, &c);
    ViewConeFactor = s != 0.0f ? 1.0f / s : 0.0f;
}

void findCameraGuideNode() {
    int32_t node = 0;
    const TlVector e = eye();
    if (nearestPathPointOfPathIndexed(0, &node, &e) >= kNoPathDistance) node = -1;
    CameraGuideNode = node;
}

void drawSky() {
    if (getCarSurfaceClass() == 2) return;
    if (course_kind == COURSE_ARENA && mini_game_number == 0) return;
    const TlVector e = eye();
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    // The arena starts at the second sky model and draws that one alone; the cities draw both.
    // Each is centred on the eye, so the camera cannot move nearer to any side of it.
    for (int i = course_kind == COURSE_ARENA ? 1 : 0; i < 2; ++i) {
        tlPushTranslation(e.x, e.y, e.z);
        tlScale(2.0f, 2.0f, 2.0f);
        tlSetScaleHint(2.0f);
        // In its queued place, first, like any opaque model: drawn after the others it would
        // cover every pixel a mesh without depth writes left in front of it.
        tlDrawModel(uintptr_t(kSkyModels[i]), 1);
        tlPopMatrix(1);
    }
}

bool inAny(int32_t n, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    for (const auto& r : ranges)
        if (n >= r.first && n <= r.second) return true;
    return false;
}

// An Arcade city candidate: in view and in range. Most candidates lie outside the view, so
// the view test, which needs the centre in view space, comes before the distance.
void tryArcadeArea(const AreaTable& areas, int list, int area, const TlVector& e) {
    const AreaRecord* a = areas.at(area);
    if (a == nullptr) return;
    const TlVector c = centreOf(*a);
    TlVector v = c;
    tlTransformToViewSpace(&c, &v);
    if (inFrustumView(&v, a->radius) == 0) return;
    const float d = areaDistance(*a, e);
    // The view-space x goes along because one stretch of nodes also limits how far an area may lie
    // to the side.
    if (isAreaInDrawRange(area, CameraGuideNode, list, d, v.x, a->radius) == 0) return;
    drawArea(area, list, d);
}

void drawArcade() {
    computeViewCone();
    findCameraGuideNode();
    const int c = findGuideSector(kGuideSectorStarts, kGuideSectorCount, CameraGuideNode);
    // Without a guide node there is no window to draw from. The return comes before
    // animateScenery, so the animations also stand still for that frame.
    if (c < 0) return;
    animateScenery();
    const int32_t carNode = g_CarWork.roadPathIndex;
    const TlVector e = eye();
    for (int list = 0; list < 2; ++list) {
        const AreaTable areas = areaTable(list);
        // The car's node decides whether the prepared lists are used, but the row is then looked
        // up by the camera's node. When that row is missing, the sector window below takes over.
        const bool useList = list == 0
                                 ? (carNode < 51 || inAny(carNode, {{58, 78}, {117, 122}, {138, 379}}))
                                 : (carNode < 53 || inAny(carNode, {{150, 155}, {159, 171}, {205, 300}, {332, 354}}));
        const std::vector<int32_t>& rows = visibility[list];
        const size_t rowAt = size_t(CameraGuideNode) * kVisibilityListLength;
        if (useList && CameraGuideNode >= 0 && rowAt + kVisibilityListLength <= rows.size()) {
            for (int i = 0; i < kVisibilityListLength; ++i) {
                const int32_t area = rows[rowAt + size_t(i)];
                // A negative entry ends a row that has fewer areas than the fixed length.
                if (area < 0) break;
                tryArcadeArea(areas, list, area, e);
            }
            continue;
        }
        const int32_t count = kArcadeAreaCounts[list];
        // The window runs from the start of the previous sector to the end of the next. For c = 5
        // in list 0 it is entry 3 plus one, 49, up to entry 6, 90. A node past the last start
        // gives c = 20, which the modulo turns into the same window as sector 0.
        const int32_t first = kSectorBoundaries[list][(c + kGuideSectorCount - 2) % kGuideSectorCount] + 1;
        const int32_t last = kSectorBoundaries[list][(c + 1) % kGuideSectorCount];
        // Counts the areas of a window that may wrap past the end of the list; the second modulo
        // makes a negative remainder positive. With 255 areas, first 243 and last 18 give -225,
        // then 30, so a span of 31: areas 243 to 254 and 0 to 18.
        const int32_t span = ((last - first) % count + count) % count + 1;
        // Most candidates lie out of view, and neighbours in the list lie near each other:
        // a run out of view as a whole is passed over without testing its areas one by one.
        const AreaRuns runs = get_stream_area_runs(list);
        // The run bounds may be used only if they were built for this very table; otherwise each
        // area gets its own test.
        const bool byRun = runs.runs != nullptr && runs.areas == areas.records && runs.count == areas.count;
        int32_t runInView = -1;
        for (int32_t k = 0; k < span; ++k) {
            const int32_t area = (first + k) % count;
            if (byRun && area < runs.count && area / kAreaRunLength != runInView) {
                const int32_t run = area / kAreaRunLength;
                if (!areaRunMayBeInView(runs.runs[run])) {
                    // Moves k to the last area of the run, and the loop's own step then enters the
                    // next one. With runs of 8, area 50 is in run 6, so k grows by 55 - 50 = 5 and
                    // the loop goes on at area 56. The minimum handles a shorter last run.
                    k += std::min((run + 1) * kAreaRunLength, runs.count) - 1 - area;
                    continue;
                }
                runInView = run;
            }
            // These cuts go by the car's node and apply to the sector window alone; areas taken
            // from a visibility row do not pass through them.
            if (list == 0 && carNode >= 127 && carNode <= 134 && area >= 94) continue;
            if (list == 1) {
                if (carNode >= 62 && carNode <= 76 && area < 40) continue;
                if (carNode >= 143 && carNode <= 149 && area < 107) continue;
                if (carNode >= 307 && carNode <= 316 && area >= 206) continue;
            }
            tryArcadeArea(areas, list, area, e);
        }
    }
}

void drawOriginal() {
    float range = scale() * 2500.0f;
    animateScenery();
    const TlVector e = eye();
    int32_t s = findAreaOriginal(&e, OriginalSector);
    // A failed search falls back to sector 0, which keeps the row offset below valid.
    if (s < 0 || s >= kOriginalSectorCount) s = 0;
    OriginalSector = s;
    if (s == 76 || s == 77) drawSectorDecorations();
    // This range replaces the scaled one, so the view distance setting has no effect in these two
    // sectors.
    if (s == 20 || s == 24) range = 2200.0f;
    const int surface = CameraSurfaceClass;
    const size_t at = size_t(s) * kOriginalSectorListBytes;
    if (at + kOriginalSectorListBytes <= sectorLists.size()) {
        int list = 0;
        for (int i = 0; i < kOriginalSectorListBytes; ++i) {
            const uint8_t b = sectorLists[at + size_t(i)];
            if (b == kListEnd) break;
            // A row lists areas of list 0, then a separator, then areas of list 1. The bytes 12,
            // 40, 255, 7, 254 mean areas 12 and 40 of list 0 and area 7 of list 1. Because 254 and
            // 255 are taken, a row can name areas up to 253.
            if (b == kListSeparator) {
                list = 1;
                continue;
            }
            const AreaRecord* a = areaRecord(list, b);
            if (a == nullptr) continue;
            const TlVector c = centreOf(*a);
            const float d = areaDistance(*a, e);
            if (!(d < range) || inFrustumWorld(&c, a->radius) == 0) continue;
            TlVector v = c;
            tlTransformToViewSpace(&c, &v);
            // Drops areas whose sphere lies wholly more than 1500 units to the side of the view
            // axis, even when they pass the frustum test.
            if (!(std::fabs(v.x) < a->radius + 1500.0f)) continue;
            // Areas 0 to 8 of list 0 pass on any surface class, and 9 to 28 need class 1 or more.
            // Everything else is dropped on class 2, so there only areas 0 to 28 of list 0 remain.
            if (list == 0 && b < 29) {
                if (b > 8 && surface < 1) continue;
            } else if (surface == 2) {
                continue;
            }
            drawArea(b, list, d);
        }
    }
    // In these sectors a fixed set of areas is requested whatever the view, so the streaming hears
    // of them before they need to be drawn.
    if (inAny(s, {{5, 6}, {13, 15}, {25, 28}, {36, 40}, {50, 51}, {62, 62}})) {
        static const int32_t kFixed[] = {106, 107, 108, 109, 110, 111, 112, 113, 224, 232, 233, 234};
        for (int32_t area : kFixed) {
            if (s >= 37 && s <= 40 && (area == 109 || area == 110)) continue;
            const AreaRecord* a = areaRecord(0, area);
            if (a != nullptr) requestArea(area, 0, areaDistance(*a, e));
        }
    }
    // Area 111 of list 1 is drawn here on the view test alone, without the range limit that the
    // sector's own list is held to.
    if (s >= 67 && s <= 70) {
        const AreaRecord* a = areaRecord(1, 111);
        if (a != nullptr) {
            const TlVector c = centreOf(*a);
            if (inFrustumWorld(&c, a->radius) != 0) drawArea(111, 1, areaDistance(*a, e));
        }
    }
}

void drawArena() {
    computeViewCone();
    findCameraGuideNode();
    animateScenery();
    const int g = mini_game_number;
    // The range table has 16 entries, so the number must be checked before it is used as an index.
    if (g < 0 || g > 15) return;
    const ArenaAreaRange& r = kArenaAreaRanges[g];
    const TlVector e = eye();
    switch (g) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 14:
        for (int32_t area = r.first; area < r.first + r.count; ++area) {
            const AreaRecord* a = areaRecord(0, area);
            if (a == nullptr) continue;
            const TlVector c = centreOf(*a);
            const float d = areaDistance(*a, e);
            // The distance comes straight from the table; the view distance setting does not
            // stretch it in the arena.
            if (d < r.distance && inFrustumWorld(&c, a->radius) != 0) drawArea(area, 0, d);
        }
        break;
    case 9:
        // The whole set is drawn with no view or distance test. The bounds are written out here
        // but match entry 9 of the table: 67 + 17 - 1 = 83.
        for (int32_t area = 67; area <= 83; ++area) {
            const AreaRecord* a = areaRecord(0, area);
            if (a != nullptr) drawArea(area, 0, areaDistance(*a, e));
        }
        break;
    // These mini-games' single area is their whole course and nothing else draws it: asked
    // for without being drawn, the arena would stay black.
    default: drawArea(r.first, 0, 1e6f); break;
    }
}

// Draws the current frame of an object and switches its sound. If the placing model cannot be
// read, the function leaves at once and the sound keeps its present state. The caller owns the
// frame counters and advances them after the objects are drawn.
void animateObject(uint32_t at, int firstModel, int counter, bool twice, int sound, float reach) {
    TlVector c;
    if (!modelCentre(at, &c)) return;
    const float d = distanceTo(c, eye());
    if (d < reach) {
        // The frames lie next to each other in the scenery table. With firstModel 49 and a counter
        // of 0 to 29, the models are entries 49 to 78, and the second object's frames follow from
        // 79.
        const uint32_t model = sceneryModel(firstModel + frameCounters[counter]);
        drawModelAt(model, c, 0, 0, 1.0f, 1.0f, 1.0f);
        if (twice) drawModelAt(model, {c.x + 300.0f, c.y, c.z}, 0, 0, 1.0f, 1.0f, 1.0f);
    }
    // The sound has its own radius of 400 units, independent of the drawing reach.
    const bool near = d < 400.0f;
    if (near && ambientOn[sound] == 0) {
        requestSE(kAmbientStart, 0);
        ambientOn[sound] = 1;
    } else if (!near && ambientOn[sound] != 0) {
        requestSE(kAmbientStop, 0);
        ambientOn[sound] = 0;
    }
}

} // namespace

// ---- course data

void setVisibilityLists(int list, const int32_t* rows, int32_t rowCount) {
    if (list < 0 || list > 1) return;
    if (rows == nullptr || rowCount <= 0) {
        visibility[list].clear();
        return;
    }
    // The rows are copied, so the caller's array may go away afterwards. It must hold rowCount
    // times kVisibilityListLength entries, one row for each guide node starting at node 0.
    visibility[list].assign(rows, rows + size_t(rowCount) * kVisibilityListLength);
}

void setOriginalSectorLists(const uint8_t* rows, int32_t rowCount) {
    if (rows == nullptr || rowCount <= 0) {
        sectorLists.clear();
        return;
    }
    sectorLists.assign(rows, rows + size_t(rowCount) * kOriginalSectorListBytes);
}

// The order of the rules matters, because isAreaInDrawRange stops at the first one that applies. A
// null list or a count of zero or less clears them.
void setDrawRangeRules(const DrawRangeRule* rules, int32_t count) {
    drawRangeRules.assign(rules, rules + (rules != nullptr && count > 0 ? count : 0));
}

void setSceneSigns(const SceneSign* list, int32_t count) {
    // Capped at kSignCount because blinkSigns uses a sign's position in this list as its index
    // into the fixed array of states.
    signs.assign(list, list + (list != nullptr && count > 0 ? std::min(count, kSignCount) : 0));
}

void setLandmarkPoints(const TlVector* points, int count) {
    // Stores either both points or none, as the dancing figures need the pair.
    landmarkPoints.assign(points, points + (points != nullptr && count >= 2 ? 2 : 0));
}

// The reference is to the live state, which blinkSigns changes from frame to frame. A number out
// of range gets a shared, unlit default instead.
const SignState& getSignState(int sign) {
    static const SignState none{};
    return sign >= 0 && sign < kSignCount ? signStates[sign] : none;
}

// ---- set-up and the frame

void resetSceneryAnimation() {
    for (int i = 0; i < 3; ++i) frameCounters[i] = frameToggles[i] = 0;
    ambientOn[0] = ambientOn[1] = 0;
    for (SignState& s : signStates) s = SignState{};
    landmarkFrame = 0;
    // Reads CourseSceneryKind, so the kind must be set before the reset, as initCourseScenery
    // does.
    if (CourseSceneryKind == COURSE_ORIGINAL) {
        shadowFirst = 10;
        shadowEnd = 18;
    } else {
        shadowFirst = 0;
        shadowEnd = 9;
    }
}

void initCourseScenery(int courseKind) {
    load_scene_tables();
    // The tables must be in place before the guide node is looked up and before the first frame
    // reads the lists and signs.
    apply_scene_tables(courseKind);
    CourseSceneryKind = courseKind;
    ViewConeFactor = 0.0f;
    OriginalSector = 0;
    carSectorCache = -1;
    findCameraGuideNode();
    resetSceneryAnimation();
}

// A binary search for the first entry not below the node. Node 18 gives 0, node 19 gives 1, and a
// node past the last entry gives count itself, so the result is not always a valid index. Negative
// nodes give -1.
int findGuideSector(const int32_t* starts, int count, int node) {
    if (starts == nullptr || count <= 0 || node < 0) return -1;
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (starts[mid] < node) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

namespace {
// What a run test needs of the model-view and the cone, worked out again only when either
// differs byte for byte from the last one seen: within a frame's candidates they stay put.
struct RunViewTerms {
    TlMatrix modelView{};
    float a = 0.0f, b = 0.0f;
    bool known = false;
    bool usable = false; // finite, affine, and a cone the bound holds for
    // Lengths of the matrix columns that yield view x and view z: how far each can change when the
    // centre moves by one unit.
    double sx = 0.0, sz = 0.0;
};
RunViewTerms runViewTerms;

const RunViewTerms& termsFor(const TlMatrix& modelView) {
    RunViewTerms& t = runViewTerms;
    // Comparing bytes instead of values lets even a NaN match itself, so unusable terms are cached
    // like usable ones.
    if (t.known && std::memcmp(&t.modelView, &modelView, sizeof modelView) == 0 &&
        std::memcmp(&t.a, &FrustumInvSin, sizeof(float)) == 0 && std::memcmp(&t.b, &FrustumInvTan, sizeof(float)) == 0)
        return t;
    t.known = true;
    t.modelView = modelView;
    t.a = FrustumInvSin;
    t.b = FrustumInvTan;
    const float* m = modelView.m;
    // The cone factor must not be negative, since the bound multiplies it by the largest radius of
    // the run, which is an upper limit only for a factor of zero or more.
    t.usable = std::isfinite(t.a) && t.a >= 0.0f && std::isfinite(t.b);
    for (int i = 0; i < 16; ++i) t.usable = t.usable && std::isfinite(m[i]);
    // A projective model-view divides the areas' view points by w: not bounded here.
    t.usable = t.usable && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
    auto length = [](double p, double q, double r) { return std::sqrt(p * p + q * q + r * r); };
    t.sx = length(m[0], m[4], m[8]);
    t.sz = length(m[2], m[6], m[10]);
    return t;
}
} // namespace

// An area passes when radius x a - z > |x| x b in view space (a = 1 / sin, b = 1 / tan of the
// half cone). Under an affine model-view, x and z are dot products of the centre with two
// columns of the linear part: an area whose centre lies within reach of the run's centre C
// lies within reach x |column| of C's view x and z, so its test value is at most the run's
// largest radius x a - z(C) - b |x(C)| + reach x (|z column| + |b| |x column|). When that,
// widened by far more than the rounding of the areas' float tests, is below zero, every
// area of the run fails.
bool areaRunMayBeInView(const AreaRun& run) {
    // Every doubtful case answers true, which merely costs the tests of the single areas. A wrong
    // false would make visible areas vanish.
    if (!run.bounded || g_tevraMatrixMgr == nullptr) return true;
    const RunViewTerms& t = termsFor(g_tevraMatrixMgr->GetModelView());
    if (!t.usable) return true;
    const float* m = t.modelView.m;
    const double a = t.a, b = std::fabs(double(t.b)), spread = t.sz + b * t.sx;
    const double* C = run.centre;
    const double x = C[0] * m[0] + C[1] * m[4] + C[2] * m[8] + m[12];
    const double z = C[0] * m[2] + C[1] * m[6] + C[2] * m[10] + m[14];
    // With an identity model-view, centre (0, 0, 500), radius 100, reach 50, a = 2 and b = 1.73,
    // this is 200 - 500 - 0 + 50 x 2.73 = -163.5. The margin below adds about 1.2, the sum stays
    // negative, and the run is skipped.
    const double widest = run.radius * a - z - double(t.b) * std::fabs(x) + run.reach * spread;
    // The sum of the magnitudes that enter the test, so that the rounding margin grows with the
    // coordinates.
    const double size = std::fabs(run.radius * a) +
                        spread * (std::fabs(C[0]) + std::fabs(C[1]) + std::fabs(C[2]) + run.reach) +
                        std::fabs(double(m[14])) + b * std::fabs(double(m[12]));
    // Written as a negated comparison so that a NaN gives true and the areas are tested singly.
    return !(widest + 1e-4 * size + 1.0 < 0.0);
}

// Here n is the camera's guide node, and its bands choose the limit; nodes outside every band,
// such as 51 to 57, keep 3000. The side offset and radius matter only for nodes 355 to 386.
int isAreaInDrawRange(int area, int n, int list, float distance, float viewX, float radius) {
    if (list < 0 || list > 1 || area < 0 || area >= get_stream_area_count(list)) return 0;
    // Dividing the distance once stretches every limit below: at a scale of 2, an area 5000 away
    // counts as 2500.
    const float d = distance / scale();
    float limit = 3000.0f;
    if (n >= 26 && n <= 50) {
        if (list == 1 && n >= 42 && n <= 45) limit = 4200.0f;
        if (list == 0 && n >= 43 && n <= 49) limit = 4000.0f;
    } else if (n >= 58 && n <= 78) {
        if (list == 0 && area == 35 && d < 4500.0f) return 1;
        if (list == 0 && (area == 28 || (area >= 51 && area <= 53))) limit = 4000.0f;
    } else if (n >= 80 && n <= 95) {
        limit = 2500.0f;
    } else if (n >= 107 && n <= 137) {
        limit = list == 0 && area >= 69 && area <= 71 ? 3500.0f : 2500.0f;
    } else if (n >= 138 && n <= 159) {
        if (list == 1) {
            limit = area == 108 || area == 110 ? 6000.0f : 3000.0f;
        } else {
            const bool wide =
                area == 95 || area == 96 || area == 98 || area == 100 || area == 104 || area == 110 || area == 116;
            limit = wide ? 7000.0f : 4100.0f;
        }
    } else if (n >= 355 && n <= 386) {
        if (n >= 366 && n <= 375 && d < 2000.0f) return 1;
        if (list == 0 && area == 235) return d < 3500.0f ? 1 : 0;
        // Keeps areas whose sphere comes within 800 units of the view axis. A side offset of 1000
        // with radius 250 gives 750 and passes, provided the distance is below 2800.
        if (std::fabs(viewX) - radius < 800.0f) return d < 2800.0f ? 1 : 0;
        return 0;
    } else if (n >= 160 && n <= 354) {
        for (const DrawRangeRule& r : drawRangeRules) {
            if (n < r.nodeFirst || n > r.nodeLast) continue;
            // A negative list in a rule matches both lists.
            if (r.list >= 0 && r.list != list) continue;
            if (area < r.areaFirst || area > r.areaLast) continue;
            if (!ruleConditionHolds(r)) continue;
            // The first rule that fits the node, list, area and condition settles the matter. It
            // may accept outright below one distance and may replace the limit; a zero in either
            // field leaves that part out. A limit of 5000 lets in an area at 4200 that the default
            // 3000 would refuse.
            if (r.acceptBelow > 0.0f && d < r.acceptBelow) return 1;
            if (r.limit > 0.0f) limit = r.limit;
            break;
        }
    }
    return d < limit ? 1 : 0;
}

void drawCourse() {
    // Must come before the drawing, because the draw range rules test this sector while the areas
    // are chosen.
    if (course_kind == COURSE_ARCADE) carSectorCache = findAreaArcade(&g_CarWork.position, carSectorCache);
    drawSky();
    switch (course_kind) {
    case COURSE_ARCADE: drawArcade(); break;
    case COURSE_ORIGINAL: drawOriginal(); break;
    case COURSE_ARENA: drawArena(); break;
    default: break;
    }
}

void animateScenery() {
    if (course_kind == COURSE_ARENA) return;
    const TlVector e = eye();
    // Each shadow is cast under an identity on the model stack, and nothing touches the
    // stack between them: one identity serves them all. Only a full stack, where the push
    // fails and each pop takes the caller's matrix, goes shadow by shadow.
    bool underIdentity = false;
    for (int i = shadowFirst; i <= shadowEnd; ++i) {
        const uint32_t model = sceneryModel(i);
        TlVector c;
        // The test is negated so that a NaN distance also skips the shadow.
        if (!modelCentre(model, &c) || !(distanceTo(c, e) < 3000.0f)) continue;
        if (!underIdentity) {
            tlSelectMatrixStack(TL_MATRIX_MODEL);
            underIdentity = tlPushIdentity() != 0;
            if (!underIdentity) {
                tlDrawShadow(uintptr_t(model), 1, 1);
                tlPopMatrix(1);
                continue;
            }
        }
        tlDrawShadow(uintptr_t(model), 1, 1);
    }
    if (underIdentity) tlPopMatrix(1);
    if (course_kind == COURSE_ORIGINAL) {
        // The Original city's two objects are drawn at any distance; only the Arcade city's
        // object has a reach.
        constexpr float kAnyDistance = std::numeric_limits<float>::infinity();
        animateObject(kAnimatedObjectA, 49, 0, true, 0, kAnyDistance);
        animateObject(kAnimatedObjectB, 79, 1, false, 1, kAnyDistance);
    } else {
        animateObject(kAnimatedObjectA, 19, 0, false, 0, 3000.0f);
    }
    for (int i = 0; i < 3; ++i) {
        frameToggles[i] ^= 1;
        // Each counter holds a frame for two calls and wraps after 30 frames, so a full loop takes
        // 60 calls.
        if (frameToggles[i] == 0) frameCounters[i] = (frameCounters[i] + 1) % 30;
    }
    if (course_kind == COURSE_ARCADE) {
        blinkSigns();
        // Both figures hang on the distance to the first point, so they appear and disappear
        // together.
        if (landmarkPoints.size() >= 2 && distanceTo(landmarkPoints[0], e) < 1500.0f) {
            const TlVector& a = landmarkPoints[0];
            const TlVector& b = landmarkPoints[1];
            drawDancingFigure({a.x + 12.0f, a.y + 7.0f, a.z - 23.0f}, 0x8000, 0x0C9EFE54u, 14, float(landmarkFrame));
            drawDancingFigure({b.x - 285.0f, b.y, b.z - 118.0f}, 0x4000, 0x0C9F173Cu, 15, float(landmarkFrame));
        }
        // Advances even while the figures are out of reach, so they come back further along in the
        // dance.
        landmarkFrame = (landmarkFrame + 1) % 10000;
    }
}

void blinkSigns() {
    const TlVector e = eye();
    const float reach = scale() * 3000.0f;
    for (size_t i = 0; i < signs.size(); ++i) {
        const SceneSign& s = signs[i];
        const float d = distanceTo(s.position, e);
        // A sign out of reach skips its counter too, so its blinking pauses and later resumes
        // where it stopped.
        if (!(d < reach)) continue;
        const bool near = d < 500.0f;
        const int32_t tilt = degreesToAngle(s.tilt);
        const int32_t turn = degreesToAngle(s.turn);
        drawModelAt(near ? kSignModelNear : kSignModelFar, s.position, tilt, turn, 1.0f, 1.0f, 1.0f);
        SignState& st = signStates[i];
        if (st.lit != 0) drawModelAt(near ? kSignLightNear : kSignLightFar, s.position, tilt, turn, 1.0f, 1.0f, 1.0f);
        // The light changes after 50 frames in reach: from a reset it is dark for 50 frames, then
        // lit for 50. The change comes after the drawing and shows on the next frame.
        if (++st.counter >= 50) {
            st.counter = 0;
            st.lit ^= 1;
        }
    }
}

// The angles are raw 65536ths of a turn: 19114 is about 105 degrees, 2730 about 15, and 0xC000 is
// 270. The second model is repeated three times, 56 units apart in z.
void drawSectorDecorations() {
    drawModelAt(0x0C5BDE50u, {-3666.0f, 103.5f, -3888.0f}, 19114, 0xC000, 25.0f, 25.0f, 25.0f);
    for (float z : {-3827.0f, -3883.0f, -3939.0f}) {
        drawModelAt(0x0C5C55D8u, {-3845.01f, 118.6682f, z}, 2730, 0xC000, 7.0f, 3.5f, 3.5f);
    }
}

namespace {

// The models the course drawing names by address: the sky, the signs and their lights, the
// sector decorations.
constexpr uint32_t kFixedSceneModels[] = {kSkyModels[0],  kSkyModels[1], kSignModelNear, kSignModelFar,
                                          kSignLightNear, kSignLightFar, 0x0C5BDE50u,    0x0C5C55D8u};

SceneModelRegistration registration;

// The game's own registration hook: this platform keeps no per-model scene data.
void registerFixedSceneModel(uint32_t /*model*/) { ++registration.fixedModels; }

} // namespace

void registerSceneModels() {
    // Starting from an empty record keeps the counts of a repeated call from adding to the earlier
    // ones.
    registration = SceneModelRegistration{};
    registration.light = getSceneLightDirection();
    for (int list = 0; list < 2; ++list) {
        // Reads the scenery tables of the current course, so these must be filled before this
        // call. The commit further down follows once both lists have been registered.
        for (uint32_t model : sceneryTable(list)) {
            tlShadowRegisterObject(uintptr_t(model), 0);
            ++registration.objects;
        }
    }
    for (uint32_t model : kFixedSceneModels) registerFixedSceneModel(model);
    tlCommitModelList(0, 0);
    ++registration.commits;
}

// Refers to the live record, so its contents change with the next registerSceneModels call.
const SceneModelRegistration& sceneModelRegistration() { return registration; }
