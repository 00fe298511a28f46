#pragma once
// The people's constant tables that are data of the kit ("tables/people.tbl"): the part
// models of each person type, the motions the people's and the driver's actions choose
// from, the face timing tables, the rider's own motions (program data, addressed by host
// pointer) and the voice scripts with the lines that select them. Each table is checked
// against the row count and record size below; a kit without the file (or a faulty one)
// leaves every table empty, so no motion is evaluated and no model drawn from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/people/Motion.h"

// Person kinds 0-58 (customers are 23-58).
constexpr int kPersonKindCount = 59;

struct PersonPartRecord {
    uint32_t models[kPersonPartSlots]; // the sixteen nodes, then the extra part
    uint32_t farModel;
};
constexpr uint32_t kPersonPartRecordBytes = 4 * (kPersonPartSlots + 1);

struct PersonKindRecord {
    uint32_t walkMotion; // baked
    int32_t eyeTiming;   // first entry of the face timing table, -1 none
    int32_t mouthTiming;
    int32_t stepVariant; // chooses the step-away table after a get-out (0 or 1)
    float eyeU, eyeV, mouthU, mouthV;
    float rowStep;         // texture offset of one face row
    uint32_t initialFlags; // voice type (bits 0-2) and flag bits 4-25 of a new person
};
constexpr uint32_t kPersonKindRecordBytes = 40;
// What a kind outside the table (or without tables) starts with.
constexpr uint32_t kPersonDefaultFlags = 0x400600u;

// Motion sets of the people. name, count, curve (1) or baked (0).
#define ZV_PEOPLE_MOTION_SETS(X)                                          \
    X(IdlePlain, 6, 0)                                                    \
    X(IdleAlt, 10, 0)                                                     \
    X(WaveLow, 7, 0)                                                      \
    X(WaveHigh, 5, 0)                                                     \
    X(BoxWait, 3, 0)                                                      \
    X(Approach, 3, 0)                                                     \
    X(Stroll, 5, 0)                                                       \
    X(StrollAlt, 5, 0)                                                    \
    X(DoorNear, 2, 0)      /* by side */                                  \
    X(DoorFar, 8, 0)       /* side x 4 */                                 \
    X(GetIn, 8, 1)         /* door index 0-3 x side */                    \
    X(GetInKind35, 2, 1)   /* by side */                                  \
    X(ClimbSpecial, 16, 1) /* side x 8 */                                 \
    X(ClimbOrdinary, 6, 1) /* side x 3 */                                 \
    X(ClimbBox11, 2, 1)                                                   \
    X(ClimbBox14, 2, 1)                                                   \
    X(ClimbBox10, 2, 1)                                                   \
    X(StepAway, 64, 1) /* variant x delivery code x side x driver kind */ \
    X(JumpOutA, 3, 0)                                                     \
    X(JumpOutB, 3, 0)                                                     \
    X(DodgeNear, 2, 0) /* by side */                                      \
    X(DodgeFar, 8, 0)  /* side x 4 */

enum PeopleMotionSet : int {
#define ZV_X(name, count, curve) kMotionSet##name,
    ZV_PEOPLE_MOTION_SETS(ZV_X)
#undef ZV_X
        kPeopleMotionSetCount
};

// Driver motion sets; each row {motion, wait frame, eye timing, mouth timing}.
#define ZV_DRIVER_MOTION_SETS(X)                          \
    X(GetInDriver, 32)   /* approach class x 8 sectors */ \
    X(GetInDriver3, 32)  /* the same for driver kind 3 */ \
    X(GetInTurn, 2)      /* by door side */               \
    X(GetInWait, 2)      /* by door side */               \
    X(DeliveryFirst, 8)  /* side x delivery code */       \
    X(DeliverySecond, 8) /* side x delivery code */       \
    X(FaceDefault, 1)                                     \
    X(RiderFace, 1)

enum DriverMotionSet : int {
#define ZV_X(name, count) kDriverSet##name,
    ZV_DRIVER_MOTION_SETS(ZV_X)
#undef ZV_X
        kDriverMotionSetCount
};

struct DriverMotionRecord {
    uint32_t motion;
    int32_t waitFrame;
    int32_t eyeTiming;
    int32_t mouthTiming;
};

// The rider's curve motions.
enum RiderMotion : int {
    kRiderRide0,
    kRiderRide1,
    kRiderRide2,
    kRiderLookBack,
    kRiderDoor,
    kRiderStart,
    kRiderMotionCount
};

// Voice lines: each row is the first entry of a voice script in the script table, or -1.
#define ZV_VOICE_LINE_SETS(X)                                                \
    X(GetInDriver, 8)        /* driver kind x random bit */                  \
    X(GetInPassenger, 16)    /* voice type x random bit */                   \
    X(GetOutSpecial, 16)     /* special door motion x (driver, passenger) */ \
    X(GetOutLate, 16)        /* driver kind x random draw of 4 */            \
    X(GetOutNormal, 16)      /* driver kind x random draw of 4 */            \
    X(GetOutFast, 4)         /* driver kind */                               \
    X(GetOutPassenger, 8)    /* voice type */                                \
    X(DestArena, 40)         /* voice type x 5 */                            \
    X(DestOriginal, 224)     /* destination id 0-27 x voice type */          \
    X(DestArcade, 165)       /* destination id x 5 + voice type */           \
    X(DestReply, 12)         /* driver kind x 3 */                           \
    X(RideReaction, 72)      /* voice type x 9 */                            \
    X(RideReactionDriver, 4) /* driver kind */                               \
    X(Crash, 48)             /* voice type x level x random bit */           \
    X(Chatter, 32)           /* voice type x 4 */                            \
    X(JumpOut, 64)           /* voice type x driver kind x random bit */     \
    X(Hurry, 4)              /* driver kind */                               \
    X(Wave, 16)              /* voice type x random bit */                   \
    X(Walk, 8)               /* voice type */

enum VoiceLineSet : int {
#define ZV_X(name, count) kVoiceSet##name,
    ZV_VOICE_LINE_SETS(ZV_X)
#undef ZV_X
        kVoiceLineSetCount
};

// Sound effect of a waiting customer's call, by voice type.
constexpr int kVoiceTypes = 8;
constexpr int kTaxiOutlineRows = 34;

inline constexpr const char* kPeopleTableFile = "tables/people.tbl";

int peopleMotionSetCount(int set);
int peopleMotionSetIsCurve(int set);
int driverMotionSetCount(int set);
int voiceLineSetCount(int set);
struct ProgramTableSpec;
// The tables the file must hold, with their row counts and record sizes.
const std::vector<ProgramTableSpec>& peopleTableSpecs();
int peopleMotionRows();
int driverMotionRows();
int voiceLineRows();

// Reads "tables/people.tbl" when no tables are held yet (once per run; a failed read is
// not retried). Returns whether tables are held.
bool loadPeopleTables();
// Takes the file's bytes; false (and no tables) when they do not match.
bool setPeopleTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors = nullptr);
void clearPeopleTables();
bool peopleTablesLoaded();

// Null for a type outside the table or without tables.
const PersonPartRecord* personParts(int type);
const PersonKindRecord* personKind(int kind);
void forEachPersonExtraModel(int type, int node, void (*draw)(uint32_t model));
// Whether any node of the type has an extra model.
bool personHasExtraModels(int type);
// 0 when the index lies outside the set or no tables are held.
uint32_t peopleMotion(int set, int index);
// A zero record when outside.
DriverMotionRecord driverMotion(int set, int index);
// Host address of the rider's motion (program data), 0 without tables.
uintptr_t riderMotion(int which);
// Face timing entry {texture row, end frame}; false outside the table.
bool faceTiming(int index, int32_t* row, int32_t* endFrame);
// The voice script of a line (null for none) and the call effect of a voice type.
const struct VoiceScriptEntry* voiceLine(int set, int index);
int32_t personCallEffect(int voiceType);
// The taxi's outline point in its body frame (the origin without tables).
TlVector taxiOutlinePoint(int index);
// The largest |x|, |y| and |z| over the outline points with finite coordinates.
TlVector taxiOutlineExtent();
