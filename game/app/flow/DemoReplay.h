#pragma once
// Driving the world from recorded input: the replay recorder and its playback (one 20-byte
// entry per frame in the replay buffer of emulated memory), the highlight snapshots a race
// takes of the player car while customers ride, the demo timelines that cut between car
// snapshots, set scripted cameras and spawn people, and the demo race that the ending and
// the staff roll run. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/GameState.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/world/CarWork.h"
#include "game/world/taxi/CarSnapshot.h"

// ---- Replay entries

constexpr uint32_t kReplayBufferAddress = 0x0C30C000u;
constexpr uint32_t kReplayBufferBytes = 0x1C000u;
constexpr uint32_t kReplayEntryBytes = 20;
constexpr int32_t kReplayMaxFrames = 5400;

constexpr uint32_t kReplayShift1Held = 0x200000u;
constexpr uint32_t kReplayShift2Held = 0x100000u;
constexpr uint32_t kReplayShift1Pressed = 0x20u;
constexpr uint32_t kReplayShift2Pressed = 0x10u;
constexpr uint32_t kReplayButtonBits =
    kReplayShift1Held | kReplayShift2Held | kReplayShift1Pressed | kReplayShift2Pressed;

struct ReplayEntry {
    float steering;    // -1..1
    float accelerator; // 0..1
    float brake;       // 0..1
    uint32_t buttons;
    int32_t random; // 15-bit value of the world generator
};

// Little-endian, field by field. Decode answers false for an entry no recorder writes (a
// value out of its range, not a number, an unknown button bit): playback stops there.
void encodeReplayEntry(const ReplayEntry& entry, uint8_t (&bytes)[kReplayEntryBytes]);
bool decodeReplayEntry(const uint8_t* bytes, ReplayEntry* entry);

enum ReplayState : int32_t {
    REPLAY_IDLE = 0,
    REPLAY_RESET = 1,
    REPLAY_RECORDING = 2,
    REPLAY_PLAYBACK = 3,
    REPLAY_PLAYBACK_CAR_ONLY = 4, // the world is frozen
};

// Reads a replay image into the buffer. Bytes the file does not fill read as damaged
// entries, so a short or missing image ends its playback where its entries end.
int load_replay_image(const char* name);

void start_replay(int flag);
int replay_control(int command);
int isReplayPlayback();
int32_t getReplayFrame();
int32_t getHighlightCount();
int32_t getHighlightHold();
int32_t getHighlightFlag();

// ---- Car snapshots

constexpr int kDemoSnapshotSets = 2; // Arcade city, Original city
constexpr int kDemoSnapshots = 60;
constexpr int kDemoSnapshotDemoSlots = 40;
constexpr int kFirstHighlightSlot = 40;
constexpr int kHighlightMax = 11;

struct DemoSnapshot {
    int32_t valid; // the record converted (or a highlight was taken into the slot)
    int32_t driverIndex;
    CarWork car;
    uint32_t closingWord;
};

// One console record (240 little-endian words as bytes) into the host layout and back.
CarSnapshotStatus demoSnapshotFromBytes(const uint8_t* bytes, size_t size, DemoSnapshot* out);
void demoSnapshotToBytes(const DemoSnapshot& snapshot, uint8_t (&bytes)[kCarSnapshotWords * 4]);
DemoSnapshot* getDemoSnapshotSlot(int set, int slot);

struct DemoSnapshotPoint {
    TlVector position;
    uint32_t closingWord;
};
int get_demo_snapshot(int kind, int step, DemoSnapshotPoint* out);

// ---- Timelines

constexpr int kDemoKindRace = 0;
constexpr int kDemoKindArcade = 1;
constexpr int kDemoKindOriginal = 2;
constexpr int kDemoKindEnding = 3;
constexpr int kEndingSteps = 12; // eleven highlights and the closing step

struct DemoStep {
    int32_t frame; // demo_time at which the step fires
    int32_t kind;  // 1: camera only
    int32_t slot;
    int32_t cameraType; // -1 follow camera in view 7, 0 in view 0, else scripted type
    int32_t personId;   // above 22 spawns a demo person
    int32_t positionIndex;
    int32_t personA;
    int32_t personB;
};
constexpr int32_t kDemoStepNever = 0x7FFFFFFF;

struct DemoPrefetch {
    int32_t step;
    int32_t leadFrames; // requested this many frames before the step fires
    int32_t area;
    float distance;
};

// The demo table file: both cities' snapshots, demo timelines, positions and prefetch lists.
constexpr const char* kDemoTableFile = "tables/demo.tbl";
bool setDemoTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors);
bool loadDemoTables();
void clearDemoTables();

void select_demo_set(int kind);
int getDemoSet();
const std::vector<DemoStep>& getDemoTimeline(int kind);
const std::vector<TlVector>& getDemoPositions();
void set_replay_customer(int destinationId);
void add_replay_destination(int kind, int stopId, int deliveryCode, uint32_t seed, const TlVector* position);
const TlVector* get_demo_start_position();
int run_demo_timeline(int kind);
int getDemoStepNumber();
void prefetch_demo_areas(int kind, const DemoStep* step, int stepNumber);
void request_demo_start_areas();
void init_demo_race(int unused, int lightPreset);
void run_demo_race_frame(int cameraType);

// demo_start_variant (the start spot of the demo race): game/core/GameState.h.
