/*
 * Records the player's input frame by frame into the replay buffer and plays it back, and runs the
 * timelines that cut a demo or the ending replay from scene to scene. The recorder advances
 * through replay_control(5); run_demo_timeline compares demo_time with the next step and, at a
 * cut, rebuilds the world, restores a car snapshot and points the playback at that step's frame.
 * While a race is recorded, highlights fill the ending timeline and spare snapshot slots, which
 * the ending replay later reads like a shipped demo. Both halves share g_replay and the step
 * number, and select_demo_set must have loaded and converted the tables before a demo can cut.
 */
#include "game/app/flow/DemoReplay.h"

#include <array>
#include <cmath>
#include <cstring>

#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/app/flow/TitleSequence.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/rides/RideTables.h"
#include "game/world/traffic/Traffic.h"
#include "game/app/flow/GameModes.h"
#include "game/core/ProgramTables.h"
#include "game/core/GameFiles.h"
#include "game/core/TableBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/ScreenFade.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/taxi/PlayerDrive.h"

namespace {

// Counted in recorder steps: frame 0 sets this hold and frames 1 to 179 use it up, so the first
// highlight can start at frame 180 at the earliest.
constexpr int32_t kFirstHighlightHold = 179;
// Steps recorded after a highlight's first entry. A highlight starting at frame 180 fills entries
// 180 to 480, and the next can start at 481.
constexpr int32_t kHighlightHold = 300;
constexpr int32_t kHighlightCameraType = 4;
constexpr int32_t kHighlightPersonBase = 24;
constexpr int32_t kHighlightSeed = 12345;
constexpr int kEndingPositionCount = 64; // indexed by destination id
// Ids up to this one mean that the step has no person. With the last type at 35, that leaves the
// 13 types 23 to 35.
constexpr int32_t kDemoPersonThreshold = 22;
constexpr int32_t kLastPersonType = 35;

struct ReplayWork {
    int32_t state = REPLAY_IDLE;
    int32_t frame = 0;
    // Index of the last highlight taken, not their number: -1 means none, 0 means one.
    int32_t highlightCount = -1;
    // Recorder steps left before another highlight may be taken.
    int32_t hold = 0;
    // Destination id of the customer the next highlight will show, -1 for none. Taking the
    // highlight uses it up.
    int32_t markedCustomer = -1;
    // Set by run_demo_timeline during the ending replay's steps and read by run_demo_race_frame,
    // which then leaves the customers alone.
    int32_t highlightFlag = 0;
    // Set when a playback ran out of entries (frame 5400, or an entry that is not one): the
    // car gets no input until the next start or cut, rather than the live pad's.
    int32_t exhausted = 0;
    float lookAtHeight = 0.0f;
    CarWork savedCar{};
};
ReplayWork g_replay;

struct DemoTables {
    bool loaded = false;
    bool tried = false;
    std::vector<DemoStep> timelines[kDemoSnapshotSets];
    std::vector<TlVector> positions[kDemoSnapshotSets];
    std::vector<DemoPrefetch> prefetch[kDemoSnapshotSets];
    std::vector<std::vector<uint8_t>> snapshotBytes[kDemoSnapshotSets]; // console records, read once
};
DemoTables g_demoTables;

// First index is the set (0 arcade, 1 original), as in the other tables here. The shipped demo
// cars and the highlights taken during a race share the slots of a set, so a slot must be tested
// for valid before use.
DemoSnapshot g_snapshots[kDemoSnapshotSets][kDemoSnapshots];
bool g_snapshotsConverted = false;

std::array<DemoStep, kEndingSteps> g_ending[kDemoSnapshotSets];
std::vector<TlVector> g_endingPositions[kDemoSnapshotSets];

int32_t g_demoSet = kDemoKindRace;
// The timeline step waiting to fire. It moves on before the step is carried out.
int32_t g_stepNumber = 0;
int32_t g_savedDriverIndex = 0;
// The demo_time of the previous timeline call; crossed() needs it to report a moment once.
int32_t g_lastTimelineTime = 0;
// The course whose collision and scenery were last set up by initDemoWorld, -1 before the first
// time.
int32_t g_demoWorldCity = -1;

int cityIndex() { return course_kind == COURSE_ORIGINAL ? 1 : 0; }

using namespace TableBytes;
void put32(uint8_t* p, uint32_t v) {
    // Writes the lowest byte first whatever the byte order of the host, since these bytes are a
    // stored format.
    for (int b = 0; b < 4; ++b) p[b] = uint8_t(v >> (8 * b));
}
float f32From(uint32_t u) {
    float f;
    // Copying the bytes keeps the exact bit pattern, NaNs included, without breaking the aliasing
    // rules.
    std::memcpy(&f, &u, 4);
    return f;
}
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint8_t* entryBytes(int32_t frame) {
    // The division drops a partial entry at the buffer's end, so a frame that passes has all its
    // bytes inside. Callers must still expect null from the address lookup.
    if (frame < 0 || uint32_t(frame) >= kReplayBufferBytes / kReplayEntryBytes) return nullptr;
    return static_cast<uint8_t*>(tlToHostAddressChecked(
        uintptr_t(kReplayBufferAddress + kReplayEntryBytes * uint32_t(frame)), kReplayEntryBytes));
}

void resetEndingTimeline(int city) {
    // An unused step carries the "never" frame, which run_demo_timeline tests before it does
    // anything with the step.
    for (int i = 0; i < kEndingSteps; ++i) g_ending[city][size_t(i)] = DemoStep{kDemoStepNever, 0, 0, 0, 0, 0, 0, 0};
    g_endingPositions[city].assign(kEndingPositionCount, TlVector{0.0f, 0.0f, 0.0f});
}

void ensureEnding() {
    // An empty position table marks a set that was not initialised yet; the reset always leaves 64
    // positions in it.
    for (int c = 0; c < kDemoSnapshotSets; ++c)
        if (g_endingPositions[c].empty()) resetEndingTimeline(c);
}

// A customer counts as riding once the customer rules have put one aboard the taxi.
bool markedCustomerRides() { return g_replay.markedCustomer >= 0 && g_CustomerAboardFlag != 0; }

void writeEntry() {
    // A full buffer drops the entry without a report. The caller still advances the frame.
    if (g_replay.frame >= kReplayMaxFrames) return;
    uint8_t* at = entryBytes(g_replay.frame);
    if (at == nullptr) return;
    const PadState& pad = g_PadState[0];
    ReplayEntry e{};
    e.steering = g_PadSteer;
    e.accelerator = g_PadAccel;
    e.brake = g_PadBrake;
    if (pad.buttons[0]) e.buttons |= kReplayShift1Held;
    if (pad.buttons[1]) e.buttons |= kReplayShift2Held;
    if (pad.pressEdges[0]) e.buttons |= kReplayShift1Pressed;
    if (pad.pressEdges[1]) e.buttons |= kReplayShift2Pressed;
    // Each entry written draws one number from the world's random sequence. Playback draws one per
    // entry too, so both sides move the sequence on by the same amount here.
    e.random = worldRand();
    uint8_t bytes[kReplayEntryBytes];
    encodeReplayEntry(e, bytes);
    std::memcpy(at, bytes, kReplayEntryBytes);
}

void takeHighlight() {
    const int city = cityIndex();
    // With none taken yet, n is -1: the highlight goes to ending step 0, snapshot slot
    // kFirstHighlightSlot and person 23. The next one goes to step 1, the following slot and
    // person 24.
    const int32_t n = g_replay.highlightCount;
    const int index = n + 1;
    DemoStep& step = g_ending[city][size_t(index)];
    // The step's frame is the entry recordStep writes right after this call, so playback starts
    // with the input that belongs to the saved car. The random person value and the fixed seed are
    // provisional: add_replay_destination replaces them when the ride's destination is known.
    step = DemoStep{g_replay.frame,
                    0,
                    kFirstHighlightSlot + 1 + n,
                    kHighlightCameraType,
                    kHighlightPersonBase + n,
                    g_replay.markedCustomer,
                    worldRand() % 3,
                    kHighlightSeed};
    DemoSnapshot& slot = g_snapshots[city][kFirstHighlightSlot + 1 + n];
    slot.valid = 1;
    slot.driverIndex = g_PlayerDriverIndex;
    slot.car = g_CarWork;
    // The copied pointer would still refer to the live car's basis, so the copy is pointed at its
    // own. The collision slot belongs to the live car and is not kept.
    slot.car.body.basis = &slot.car.basis;
    slot.car.body.slot = nullptr;
    slot.closingWord = 0;
    g_replay.highlightCount = n + 1;
    g_replay.hold = kHighlightHold;
    // The next highlight needs a newly marked customer.
    g_replay.markedCustomer = -1;
}

void recordStep() {
    // Without highlights, every frame is recorded one after the other from frame 0.
    const bool highlights = is_real_game() && !(play_mode == 2);
    if (!highlights) {
        writeEntry();
        g_replay.frame += 1;
        return;
    }
    // Frame 0 marks a new race: the ending of the previous one is wiped for this course, and no
    // entry is written.
    if (g_replay.frame == 0) {
        ensureEnding();
        resetEndingTimeline(cityIndex());
        g_replay.highlightCount = -1;
        g_replay.markedCustomer = -1;
        g_replay.hold = kFirstHighlightHold;
        g_replay.frame += 1;
        return;
    }
    // The first hold passes without entries, so the buffer keeps its old content in frames 0 to
    // 179.
    if (g_replay.highlightCount < 0 && g_replay.hold > 0) {
        g_replay.hold -= 1;
        g_replay.frame += 1;
        return;
    }
    // Waiting for a customer returns without advancing the frame. The entries of successive
    // highlights therefore lie back to back, and the frame number is a place in the buffer rather
    // than race time.
    if (g_replay.hold == 0) {
        if (g_replay.highlightCount + 1 >= kHighlightMax) return; // all highlights taken
        if (!markedCustomerRides()) return;
        takeHighlight();
    } else {
        // Inside a highlight the entry is still written below; the hold only counts down to its
        // end.
        g_replay.hold -= 1;
    }
    writeEntry();
    g_replay.frame += 1;
}

// Hand-tuned corrections of the shipped demo drives, by frame.
void demoOverrides(int32_t f) {
    if (g_demoSet == kDemoKindOriginal) {
        if (f >= 1672 && f <= 1902) g_PadAccel = 0.0f;
        return;
    }
    // The race and ending kinds play their entries unchanged. In the arcade demo, frame 840 for
    // example ends up with the accelerator at 0 and steering at 0.1, whatever its entry says.
    if (g_demoSet != kDemoKindArcade) return;
    // The whole of 800..864 coasts, the swerve at 832 included; frame 838 takes the later
    // steering of the two ranges that name it.
    if (f >= 800 && f <= 864) g_PadAccel = 0.0f;
    if (f >= 832 && f < 838) g_PadSteer = -0.67f;
    if (f >= 838 && f <= 850) g_PadSteer = 0.1f;
    if (f >= 875 && f <= 896) g_PadSteer = 0.1f;
    if (f >= 1300 && f <= 1319) g_PadSteer = -1.0f;
    if (f >= 4168 && f <= 4175) g_PadSteer = 0.0f;
    if (f >= 4272 && f <= 4275) g_PadSteer = 0.15f;
    if (f >= 4464 && f <= 4468) g_PadSteer = -0.5f;
    if (f >= 4469 && f <= 4608) g_PadSteer = 0.0f;
}

// A playback that has run out holds the car's input at rest. It stays a playback: the
// demo car must never fall to the live pad, which read_pads fills afresh every frame.
void holdInputAtRest() {
    g_PadSteer = g_PadAccel = g_PadBrake = 0.0f;
    g_PadSteerRaw = g_PadAccelRaw = g_PadBrakeRaw = 0.0f;
    PadState& pad = g_PadState[0];
    pad.buttons[0] = pad.buttons[1] = 0;
    pad.pressEdges[0] = pad.pressEdges[1] = 0;
}

void playStep() {
    // Once the entries have run out, the frame number stays put and each further step only repeats
    // the rest input.
    if (g_replay.exhausted || g_replay.frame >= kReplayMaxFrames) {
        g_replay.exhausted = 1;
        holdInputAtRest();
        return;
    }
    const uint8_t* at = entryBytes(g_replay.frame);
    ReplayEntry e{};
    // A refused entry ends the playback instead of being skipped, because later inputs would no
    // longer fit the car's place.
    if (at == nullptr || !decodeReplayEntry(at, &e)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_2, "replay ends at frame %d: no valid entry", g_replay.frame);
        g_replay.exhausted = 1;
        holdInputAtRest();
        return;
    }
    g_PadSteer = e.steering;
    g_PadAccel = e.accelerator;
    g_PadBrake = e.brake;
    PadState& pad = g_PadState[0];
    pad.buttons[0] = (e.buttons & kReplayShift1Held) ? 1 : 0;
    pad.buttons[1] = (e.buttons & kReplayShift2Held) ? 1 : 0;
    pad.pressEdges[0] = (e.buttons & kReplayShift1Pressed) ? 1 : 0;
    pad.pressEdges[1] = (e.buttons & kReplayShift2Pressed) ? 1 : 0;
    // The number is thrown away; the draw matches the one writeEntry made for this entry.
    worldRand();
    // Must come after the entry's values are set, which it overwrites, and before the frame
    // advances, as its ranges name the entry just read.
    demoOverrides(g_replay.frame);
    g_replay.frame += 1;
}

std::vector<ProgramTableSpec> DemoSpecs() {
    // The record sizes follow the reading code in setDemoTables: a step is eight 4-byte integers,
    // a position three floats, and a prefetch row three integers and a float.
    return {
        {"DemoCars_ARCADE", kDemoSnapshots, kCarSnapshotWords * 4, 0},
        {"DemoCars_HX", kDemoSnapshots, kCarSnapshotWords * 4, 0},
        {"DemoSteps_ARCADE", kAnyRowCount, 32, 1},
        {"DemoSteps_HX", kAnyRowCount, 32, 1},
        {"DemoPositions_ARCADE", kAnyRowCount, 12, 1},
        {"DemoPositions_HX", kAnyRowCount, 12, 1},
        {"DemoPrefetch_ARCADE", kAnyRowCount, 16, 0},
        {"DemoPrefetch_HX", kAnyRowCount, 16, 0},
    };
}

void convertSnapshots() {
    if (g_snapshotsConverted) return;
    // Set even when no records are loaded. Only clearDemoTables takes it back, so the tables must
    // be loaded before this runs.
    g_snapshotsConverted = true;
    for (int c = 0; c < kDemoSnapshotSets; ++c) {
        const std::vector<std::vector<uint8_t>>& records = g_demoTables.snapshotBytes[c];
        for (int s = 0; s < kDemoSnapshots; ++s) {
            DemoSnapshot& slot = g_snapshots[c][s];
            if (slot.valid) continue; // a highlight already taken into the slot
            if (size_t(s) >= records.size()) continue;
            // A refused record leaves its slot invalid, and a cut to it keeps the car as the
            // world's initialisation placed it.
            if (demoSnapshotFromBytes(records[size_t(s)].data(), records[size_t(s)].size(), &slot) != kCarSnapshotOk)
                Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "demo car %d of set %d: unreadable record", s, c);
        }
    }
}

const std::vector<TlVector>& positionsOf(int kind, int city) {
    // The two shipped demos have fixed position tables. The race and ending kinds use the
    // positions gathered during the race, indexed by destination id.
    ensureEnding();
    if (kind == kDemoKindArcade || kind == kDemoKindOriginal) return g_demoTables.positions[city];
    return g_endingPositions[city];
}

const TlVector* positionAt(int index) {
    const std::vector<TlVector>& table = positionsOf(g_demoSet, cityIndex());
    // Step data may name no position, with -1 for instance; callers then leave the camera as it
    // is.
    if (index < 0 || size_t(index) >= table.size()) return nullptr;
    return &table[size_t(index)];
}

// The demo world from scratch, without reading any file.
void initDemoWorld() {
    reset_event_heap();
    // The random sequence starts from the same point at every cut and at every demo race start.
    setWorldSeed(12345);
    initHud();
    initGameClock();
    initCollisionBodies(getPlayerDriverIndex());
    // Collision and scenery are set up again only when the course has changed, so repeated cuts on
    // one course reuse them.
    if (g_demoWorldCity != course_kind) {
        initCourseCollision();
        initCourseScenery(course_kind == COURSE_ORIGINAL ? 1 : 0);
        g_demoWorldCity = course_kind;
    }
    // The heap's reset took the groups away but not what they counted: without this the
    // ending replay starts with the race's pedestrians and every cut adds its own, until the
    // budget is spent and no group spawns.
    initCrowds(courseCrowdLimit());
    initPlayerCar();
    initGameCamera(0);
    initCustomers();
    initRoadsideObjects();
    initRaceWorld();
    drawTrafficCars(0);
    updateTraffic(0);
}

void restoreSnapshot(const DemoSnapshot& snapshot) {
    // The live car's basis and collision slot must outlive the copy: the snapshot's basis pointer
    // refers to the snapshot itself, and its slot is not the one the car holds now.
    WorldBasis* basis = g_CarWork.body.basis;
    CollisionBody* slot = g_CarWork.body.slot;
    g_CarWork = snapshot.car;
    g_CarWork.body.basis = basis != nullptr ? basis : &g_CarWork.basis;
    g_CarWork.body.slot = slot;
}

void spawnStepPerson(const DemoStep& s, int stepNumber) {
    if (s.personId <= kDemoPersonThreshold) return;
    int32_t kind = s.personId;
    if (game_mode == GAME_MODE_TITLE) {
        // cutTo passes the number after it has moved on, so 6 and 22 mean the timeline's entries 5
        // and 21.
        if (stepNumber == 6) {
            kind = 25;
        } else if (stepNumber == 22) {
            kind = 30;
        } else {
            kind += worldRand() % 31;
        }
        // Person types stop at 35: the random part wraps inside the demo people.
        if (kind > kLastPersonType) kind = kDemoPersonThreshold + 1 + (kind - kDemoPersonThreshold - 1) % 13;
    }
    // Outside the title nothing wraps, and an id above 35 spawns nobody.
    if (kind > kLastPersonType) return;
    spawnDemoPerson(kind, s.positionIndex, s.personA, s.personB);
}

// The title's attract demo, the staff roll's demo (run with the title's mode words) and the
// ending replay play entries back; a race records them.
bool playbackContext() { return game_mode == GAME_MODE_TITLE || replay_flag != 0; }

void cutTo(int kind, const DemoStep& s) {
    g_replay.frame = s.frame;
    const int city = cityIndex();
    // A slot out of range or without a valid snapshot gives null. The cut still happens, with the
    // car where initPlayerCar puts it.
    const DemoSnapshot* snap = s.slot >= 0 && s.slot < kDemoSnapshots && g_snapshots[city][s.slot].valid
                                   ? &g_snapshots[city][s.slot]
                                   : nullptr;
    // The driver is chosen before the world is built, because the collision bodies are set up for
    // a driver index. Variant 2 shifts it by four, so driver 1 becomes 5. The ending keeps the
    // current driver.
    if (kind != kDemoKindEnding && snap != nullptr)
        g_PlayerDriverIndex = snap->driverIndex + (demo_start_variant == 2 ? 4 : 0);
    initDemoWorld();
    // Has to follow initDemoWorld, whose initPlayerCar sets the car up afresh.
    if (snap != nullptr) restoreSnapshot(*snap);
    // Each cut starts a new playback at its step's frame, also after the last one ran out;
    // the world re-initialisation reads no file and leaves the replay frame where it is.
    g_replay.frame = s.frame;
    g_replay.exhausted = 0;
    // A car-only playback stays car-only through its cuts.
    if (playbackContext() && g_replay.state != REPLAY_PLAYBACK_CAR_ONLY) g_replay.state = REPLAY_PLAYBACK;
    resetGameCamera(0);
    // Camera type -1 selects mode 7, type 0 selects mode 0, and other types place a scripted
    // camera at the position. Without a position the camera stays as resetGameCamera left it.
    if (const TlVector* p = positionAt(s.positionIndex)) {
        if (s.cameraType == -1) {
            setCameraMode(7);
        } else if (s.cameraType == 0) {
            setCameraMode(0);
        } else {
            setScriptedCamera(p, s.cameraType);
        }
    }
    spawnStepPerson(s, g_stepNumber);
}

// True for a single timeline call even if demo_time skips the target itself: with 99 before and
// 101 now, target 100 is crossed, and the next call compares from 101.
bool crossed(int32_t target) { return g_lastTimelineTime < target && demo_time >= target; }

} // namespace

// ---------------------------------------------------------------- entries

void encodeReplayEntry(const ReplayEntry& e, uint8_t (&bytes)[kReplayEntryBytes]) {
    // Five words in the order steering, accelerator, brake, buttons, random. decodeReplayEntry
    // must read the same offsets.
    put32(bytes, bitsOf(e.steering));
    put32(bytes + 4, bitsOf(e.accelerator));
    put32(bytes + 8, bitsOf(e.brake));
    put32(bytes + 12, e.buttons);
    put32(bytes + 16, uint32_t(e.random));
}

bool decodeReplayEntry(const uint8_t* bytes, ReplayEntry* out) {
    // Decoded into a local first, so a refused entry leaves the caller's one untouched.
    ReplayEntry e;
    e.steering = f32From(U32(bytes));
    e.accelerator = f32From(U32(bytes + 4));
    e.brake = f32From(U32(bytes + 8));
    e.buttons = U32(bytes + 12);
    e.random = int32_t(U32(bytes + 16));
    // The comparisons are false for a NaN, so a NaN fails them too.
    if (!(e.steering >= -1.0f && e.steering <= 1.0f)) return false;
    if (!(e.accelerator >= 0.0f && e.accelerator <= 1.0f)) return false;
    if (!(e.brake >= 0.0f && e.brake <= 1.0f)) return false;
    // A bit outside the known buttons marks the bytes as something other than an entry.
    if ((e.buttons & ~kReplayButtonBits) != 0) return false;
    if (e.random < 0 || e.random > 0x7FFF) return false;
    *out = e;
    return true;
}

int load_replay_image(const char* name) {
    // Filled with 0xFF because four such bytes read as a NaN, which decodeReplayEntry refuses.
    // After a file shorter than the buffer, playback thus stops at the first entry it did not
    // fill.
    if (void* buffer = tlToHostAddressChecked(uintptr_t(kReplayBufferAddress), kReplayBufferBytes))
        std::memset(buffer, 0xFF, kReplayBufferBytes);
    return LoadGameFile(kReplayBufferAddress, name, kReplayBufferBytes);
}

// ---------------------------------------------------------------- recorder

void start_replay(int flag) {
    // Only flag 0 starts anything; the call with 1 at the end of run_demo_race_frame returns here.
    if (flag != 0) return;
    TrafficSwitch = 1;
    g_replay.highlightCount = -1;
    g_replay.hold = 0;
    g_replay.highlightFlag = 0;
    g_replay.lookAtHeight = getCameraHeight() + 10.0f;
    g_replay.savedCar = g_CarWork;
    setFadeLevel(0.5f);
    // The race kind has no input overrides and uses the gathered positions. The call also makes
    // sure the shipped tables are loaded and converted.
    select_demo_set(kDemoKindRace);
    g_replay.frame = 0;
    g_replay.exhausted = 0;
    // The step in the reset state puts the frame to 0. The real state is chosen only afterwards,
    // so no entry is recorded or played by this call.
    g_replay.state = REPLAY_RESET;
    replay_control(5);
    g_replay.state = playbackContext() ? REPLAY_PLAYBACK : REPLAY_RECORDING;
}

int replay_control(int command) {
    // Command 0 only asks for the state and 5 runs one step of it. Other values become the new
    // state and take effect at the next step.
    if (command == 0) return g_replay.state;
    if (command != 5) {
        // A playback set anew reads entries again from the frame it stands at.
        if (command == REPLAY_PLAYBACK || command == REPLAY_PLAYBACK_CAR_ONLY || command == REPLAY_RESET)
            g_replay.exhausted = 0;
        g_replay.state = command;
        return g_replay.state;
    }
    switch (g_replay.state) {
    case REPLAY_RESET: g_replay.frame = 0; break;
    case REPLAY_RECORDING: recordStep(); break;
    case REPLAY_PLAYBACK:
    case REPLAY_PLAYBACK_CAR_ONLY: playStep(); break;
    default: break;
    }
    return g_replay.state;
}

int isReplayPlayback() {
    return g_replay.state == REPLAY_PLAYBACK || g_replay.state == REPLAY_PLAYBACK_CAR_ONLY ? 1 : 0;
}
int32_t getReplayFrame() { return g_replay.frame; }
int32_t getHighlightCount() { return g_replay.highlightCount; }
int32_t getHighlightHold() { return g_replay.hold; }
int32_t getHighlightFlag() { return g_replay.highlightFlag; }

// The id becomes the position index of the highlight's step, which is how the step later finds the
// place add_replay_destination stores under the same id.
void set_replay_customer(int destinationId) { g_replay.markedCustomer = destinationId; }

void add_replay_destination(int, int stopId, int deliveryCode, uint32_t seed, const TlVector* position) {
    // Without this test, a destination set during playback would overwrite the ending being shown.
    if (position == nullptr || g_replay.state != REPLAY_RECORDING) return;
    ensureEnding();
    const int city = cityIndex();
    if (stopId < 0 || stopId >= kEndingPositionCount) return;
    // Four units over the ground found 50 units from the destination toward the car.
    TlVector p = *position;
    const float dx = g_CarWork.position.x - p.x;
    const float dz = g_CarWork.position.z - p.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // A car exactly on the destination has no direction, and the division would give NaN.
    // Otherwise a car 300 units away along x moves the point 50 units along x.
    if (d > 0.0f) {
        p.x += dx / d * 50.0f;
        p.z += dz / d * 50.0f;
    }
    const GroundInfo* g = getGroundInfo(&p, 20.0f);
    // Where no usable ground is found, the destination's own height is the base.
    p.y = (g != nullptr && g->attribute != -1 ? g->height : position->y) + 4.0f;
    g_endingPositions[city][size_t(stopId)] = p;
    const int index = g_replay.highlightCount;
    // Only the latest highlight is completed, and only if its step names this stop. Other steps
    // keep the values they have.
    if (index >= 0 && index < kEndingSteps && g_ending[city][size_t(index)].positionIndex == stopId) {
        g_ending[city][size_t(index)].personA = deliveryCode;
        g_ending[city][size_t(index)].personB = int32_t(seed);
    }
}

// ---------------------------------------------------------------- snapshots

CarSnapshotStatus demoSnapshotFromBytes(const uint8_t* bytes, size_t size, DemoSnapshot* out) {
    // Extra bytes after the needed words are ignored.
    if (bytes == nullptr || size < size_t(kCarSnapshotWords) * 4) return kCarSnapshotTooShort;
    uint32_t words[kCarSnapshotWords];
    for (int i = 0; i < kCarSnapshotWords; ++i) words[i] = U32(bytes + 4 * i);
    DemoSnapshot s{};
    const CarSnapshotStatus status =
        carWorkFromSnapshot(words, kCarSnapshotWords, &s.car, &s.driverIndex, &s.closingWord);
    if (status != kCarSnapshotOk) return status;
    s.valid = 1;
    *out = s;
    // The pointer copied from the local snapshot could refer to that local, which is gone after
    // the return, so it is aimed at the stored car's own basis.
    out->car.body.basis = &out->car.basis;
    return kCarSnapshotOk;
}

void demoSnapshotToBytes(const DemoSnapshot& snapshot, uint8_t (&bytes)[kCarSnapshotWords * 4]) {
    uint32_t words[kCarSnapshotWords];
    carWorkToSnapshot(snapshot.car, snapshot.driverIndex, snapshot.closingWord, words);
    // Same byte order as the reading side, so the bytes go back through demoSnapshotFromBytes.
    for (int i = 0; i < kCarSnapshotWords; ++i) put32(bytes + 4 * i, words[i]);
}

DemoSnapshot* getDemoSnapshotSlot(int set, int slot) {
    // The slot returned may still be invalid; only the indexes are checked here.
    if (set < 0 || set >= kDemoSnapshotSets || slot < 0 || slot >= kDemoSnapshots) return nullptr;
    return &g_snapshots[set][slot];
}

int get_demo_snapshot(int kind, int step, DemoSnapshotPoint* out) {
    if (out == nullptr || step < 0 || step > 40) return 0;
    // The shipped demos have a fixed set, while the race and ending kinds follow the current
    // course. On a return of 0 the output is not written.
    const int city = kind == kDemoKindOriginal ? 1 : kind == kDemoKindArcade ? 0 : cityIndex();
    const std::vector<DemoStep>& timeline = getDemoTimeline(kind);
    if (size_t(step) >= timeline.size()) return 0;
    const int slot = timeline[size_t(step)].slot;
    if (slot < 0 || slot >= kDemoSnapshots || !g_snapshots[city][slot].valid) return 0;
    out->position = g_snapshots[city][slot].car.position;
    out->closingWord = g_snapshots[city][slot].closingWord;
    return 1;
}

// ---------------------------------------------------------------- tables

void clearDemoTables() {
    // Also drops the highlights and both ending timelines, as they refer to snapshots cleared
    // here.
    g_demoTables = DemoTables{};
    for (auto& set : g_snapshots)
        for (DemoSnapshot& s : set) s = DemoSnapshot{};
    g_snapshotsConverted = false;
    for (int c = 0; c < kDemoSnapshotSets; ++c) resetEndingTimeline(c);
}

bool setDemoTables(std::vector<uint8_t> bytes, std::vector<std::string>* errorsOut) {
    // The old tables go before the new bytes are parsed, so refused bytes leave empty tables and
    // not the previous ones.
    clearDemoTables();
    // Set after the clearing, which has just reset it, so that a failed attempt is remembered too.
    g_demoTables.tried = true;
    const std::vector<ProgramTableSpec> specs = DemoSpecs();
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), specs.data(), specs.size(), errorsOut)) return false;
    // The order must match cityIndex(): 0 arcade, 1 original.
    static const char* const kCity[kDemoSnapshotSets] = {"ARCADE", "HX"};
    DemoTables t;
    std::vector<std::string> errors;
    for (int c = 0; c < kDemoSnapshotSets; ++c) {
        const ProgramTable* cars = file.Find(std::string("DemoCars_") + kCity[c]);
        for (uint32_t r = 0; r < cars->rows; ++r)
            t.snapshotBytes[c].emplace_back(cars->Row(r), cars->Row(r) + cars->recordSize);
        const ProgramTable* positions = file.Find(std::string("DemoPositions_") + kCity[c]);
        for (uint32_t r = 0; r < positions->rows; ++r) {
            const uint8_t* p = positions->Row(r);
            t.positions[c].push_back({f32From(U32(p)), f32From(U32(p + 4)), f32From(U32(p + 8))});
        }
        const ProgramTable* steps = file.Find(std::string("DemoSteps_") + kCity[c]);
        for (uint32_t r = 0; r < steps->rows; ++r) {
            const uint8_t* p = steps->Row(r);
            // The integers are read in the order of DemoStep's fields. A step of kind 1 moves only
            // the camera, so its slot is not checked below.
            DemoStep s{I32(p), I32(p + 4), I32(p + 8), I32(p + 12), I32(p + 16), I32(p + 20), I32(p + 24), I32(p + 28)};
            // A step must name a snapshot slot and a position the tables hold.
            if (s.kind != 1 && (s.slot < 0 || s.slot >= kDemoSnapshotDemoSlots))
                errors.push_back(std::string("DemoSteps_") + kCity[c] + ": row " + std::to_string(r) +
                                 " names no demo snapshot");
            if (s.positionIndex < 0 || uint32_t(s.positionIndex) >= positions->rows)
                errors.push_back(std::string("DemoSteps_") + kCity[c] + ": row " + std::to_string(r) +
                                 " names no position");
            t.timelines[c].push_back(s);
        }
        const ProgramTable* prefetch = file.Find(std::string("DemoPrefetch_") + kCity[c]);
        for (uint32_t r = 0; r < prefetch->rows; ++r) {
            const uint8_t* p = prefetch->Row(r);
            t.prefetch[c].push_back({I32(p), I32(p + 4), I32(p + 8), f32From(U32(p + 12))});
        }
    }
    // Bad rows were collected rather than ending the loops, so one load reports them all.
    return KeepTables(std::move(t), g_demoTables, errors, errorsOut);
}

bool loadDemoTables() { return LoadTablesOnce(g_demoTables.loaded, g_demoTables.tried, kDemoTableFile, setDemoTables); }

// ---------------------------------------------------------------- timelines

void select_demo_set(int kind) {
    g_demoSet = kind;
    ensureEnding();
    // Loading comes before converting, which reads the loaded bytes. Highlights already in a slot
    // are left alone by the conversion.
    loadDemoTables();
    convertSnapshots();
}

int getDemoSet() { return g_demoSet; }

const std::vector<DemoStep>& getDemoTimeline(int kind) {
    static std::vector<DemoStep> ending;
    if (kind == kDemoKindArcade) return g_demoTables.timelines[0];
    if (kind == kDemoKindOriginal) return g_demoTables.timelines[1];
    ensureEnding();
    const auto& e = g_ending[cityIndex()];
    // The ending is copied into one shared vector: a reference returned earlier sees the new
    // content after the next call for the ending.
    ending.assign(e.begin(), e.end());
    return ending;
}

const std::vector<TlVector>& getDemoPositions() { return positionsOf(g_demoSet, cityIndex()); }

const TlVector* get_demo_start_position() {
    const std::vector<TlVector>& table = getDemoPositions();
    return table.empty() ? nullptr : &table[0];
}

int getDemoStepNumber() { return g_stepNumber; }

void prefetch_demo_areas(int kind, const DemoStep* step, int stepNumber) {
    if (step == nullptr || (kind != kDemoKindArcade && kind != kDemoKindOriginal)) return;
    // A row asks for its area once, leadFrames before its step: a step at frame 900 with a lead of
    // 120 asks at 780.
    for (const DemoPrefetch& p : g_demoTables.prefetch[kind == kDemoKindOriginal ? 1 : 0])
        if (p.step == stepNumber && crossed(step->frame - p.leadFrames)) request_stream_area(p.area, 0, p.distance);
}

void request_demo_start_areas() {
    auto around = [](int kind, int step, float margin) {
        DemoSnapshotPoint point{};
        // A step without a valid snapshot asks for nothing.
        if (get_demo_snapshot(kind, step, &point))
            request_areas_in_view(point.position.x, point.position.y, point.position.z, margin);
    };
    select_demo_set(course_kind == COURSE_ORIGINAL ? kDemoKindOriginal : kDemoKindArcade);
    // With this flag, only the original demo's first step is prepared, whatever the course. Its
    // snapshot can be read because both sets are converted.
    if (title_bike_flag != 0) {
        around(kDemoKindOriginal, 0, 800.0f);
        return;
    }
    const bool original = course_kind == COURSE_ORIGINAL;
    const int kind = original ? kDemoKindOriginal : kDemoKindArcade;
    // The margins cover the first six steps: 1000, 800, 600 and then 400 three times on the
    // original course, 1500 throughout on the arcade one.
    const float first[3] = {original ? 1000.0f : 1500.0f, original ? 800.0f : 1500.0f, original ? 600.0f : 1500.0f};
    for (int s = 0; s < 3; ++s) around(kind, s, first[s]);
    for (int s = 3; s < 6; ++s) around(kind, s, original ? 400.0f : 1500.0f);
}

int run_demo_timeline(int kind) {
    // Kind -2 keeps the driver index and kind -1 restores it and rewinds the timeline. The -2 call
    // must come before the first cut, since cuts change the index.
    if (kind == -2) {
        g_savedDriverIndex = g_PlayerDriverIndex;
        return 0;
    }
    if (kind == -1) {
        g_PlayerDriverIndex = g_savedDriverIndex;
        demo_time = 0;
        g_replay.frame = 0;
        g_stepNumber = 0;
        g_lastTimelineTime = 0;
        return 0;
    }
    if (kind < kDemoKindArcade || kind > kDemoKindEnding) return 0;
    g_replay.highlightFlag = (replay_flag != 0 && g_stepNumber >= 1 && g_stepNumber <= 11) ? 1 : 0;
    // At frame 0 the demo clock starts over. The previous time becomes -1, not 0, so that a moment
    // at 0 still counts as crossed.
    if (g_replay.frame == 0) {
        demo_time = 0;
        g_lastTimelineTime = -1;
    }
    const std::vector<DemoStep>& timeline = getDemoTimeline(kind);
    int cut = 0;
    if (size_t(g_stepNumber) < timeline.size()) {
        const DemoStep s = timeline[size_t(g_stepNumber)];
        if (kind != kDemoKindEnding) {
            prefetch_demo_areas(kind, &s, g_stepNumber);
        } else if (const TlVector* p = positionAt(s.positionIndex)) {
            // The last ending step asks for areas in a wider range.
            const bool last = g_stepNumber == 11;
            // The ending asks in two stages: for a step at frame 481, range 450 once demo_time
            // reaches 281 and range 900 at 331. An unused step asks for nothing.
            if (s.frame != kDemoStepNever && crossed(s.frame - 200))
                request_areas_in_view(p->x, p->y, p->z, last ? 850.0f : 450.0f);
            if (s.frame != kDemoStepNever && crossed(s.frame - 150))
                request_areas_in_view(p->x, p->y, p->z, last ? 1700.0f : 900.0f);
        }
        // At most one step fires per call, even if demo_time has passed several; the rest follow
        // in later calls.
        if (s.frame != kDemoStepNever && demo_time >= s.frame) {
            g_stepNumber += 1;
            // Kind 1 changes the camera within the running scene. The world, the car and the
            // replay frame stay, and the call does not report a cut.
            if (s.kind == 1) {
                if (const TlVector* p = positionAt(s.positionIndex)) setScriptedCamera(p, s.cameraType);
                if (s.cameraType == 0) setCameraMode(0);
            } else {
                cutTo(kind, s);
                cut = 1;
            }
        }
    }
    // Stored last: set any earlier, it would equal demo_time and crossed() could never be true.
    g_lastTimelineTime = demo_time;
    return cut;
}

// ---------------------------------------------------------------- demo race

void init_demo_race(int, int lightPreset) {
    restoreLight();
    setLightDirection(0x2200, 0x2900);
    // A preset of 0 means the default light mode 5.
    setLightMode(lightPreset != 0 ? lightPreset : 5);
    PlayerStartMode = kStartModeDemo;
    initDemoWorld();
    // As at a race start: with the replay flag set (or on the title) the recorder turns to
    // playback from frame 0, instead of recording over the race's entries.
    start_replay(0);
    initFog();
    resetDestMarker();
    resetDestinationPanel();
    resetFlyerEvent();
}

void run_demo_race_frame(int cameraType) {
    (void)cameraType;
    // The cameras are updated before the car, so they work from where the car stood after the
    // previous frame.
    updateScriptedCamera();
    updateGameCamera(0);
    updateFog();
    // A car-only playback moves the car and still runs the events and draws the course, but leaves
    // out customers, traffic, crowds and collisions.
    if (replay_control(0) == REPLAY_PLAYBACK_CAR_ONLY) {
        updatePlayerCar();
    } else {
        updatePlayerCar();
        // During a highlight the customer rules rest; the person shown was spawned by the cut.
        if (!g_replay.highlightFlag) updateCustomers();
        activateRoadsideObjects();
        updateMarkerPulse();
        if (course_kind == COURSE_ARCADE) updateFlyerEvent();
        updateDriverAndLandmarks();
    }
    exec_events();
    if (replay_control(0) != REPLAY_PLAYBACK_CAR_ONLY) {
        drawTrafficCars(1);
        updateTraffic(1);
        updateCrowds();
        checkCollisions();
    }
    drawCourse();
    start_replay(1);
}
