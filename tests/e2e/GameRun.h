#pragma once
// One whole game on the sample kit in this process, driven as a player drives it: the host
// runs the program's own delegate on the fixed-step clock; touches take the road from the
// title through the front end into an Arcade race, where an autopilot holds a controller's
// buttons from the taxi's state; after the game the controller registers a new name at the
// records entry and saves the result. Every frame the rules' record and the replay buffer
// are hashed into a trace; the checks of the rules are made on the same frames.
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/RaceWork.h"

namespace e2e {

// One frame of the trace.
struct TraceFrame {
    uint64_t tick = 0;
    uint64_t logicFrame = 0;
    int32_t mode = 0, subState = 0;
    uint64_t raceWorkHash = 0;
    uint64_t replayHash = 0;
    RaceWork raceWork{};
};

struct RideRecord {
    int spot = -1;
    int slot = -1;
    int zone = -1;
    int spawnedAt = -1, pickedUpAt = -1, droppedAt = -1, countedAt = -1; // race frames
    std::vector<int32_t> spotStates;                                     // the spot's states as they changed
    float tripDistance = 0;
    int32_t rideTimerAtPickup = 0;
    int32_t fare = 0;
    int32_t rideTimeBonus = 0; // ride time left at the drop-off x 10
    int rating = -1;
    // The HUD's tally of the ride: the seconds it counted down from (frames, rounded up to
    // a whole second less one) and the frames it took to reach nothing.
    int32_t tallyFrom = -1;
    int tallyFrames = 0;
};

struct RunSummary {
    int bootEndedAt = -1; // tick
    int titleAt = -1, frontEndEnteredAt = -1, savedAt = -1, mainMenuAt = -1;
    int raceStartedAt = -1;       // tick of the first race frame
    int releasedAtRaceFrame = -1; // race frame at which the taxi's control is released
    int clockStartedAtRaceFrame = -1;
    int firstClockTickAtRaceFrame = -1;
    int timeUpAtRaceFrame = -1;
    int resultsAtRaceFrame = -1;
    int raceFrames = 0;
    int resultsFrames = 0;
    int gameOverFrames = 0;
    int frontEndAtTick = -1;
    // The ending (a top grade): the tick of its first frame, its frames and the staff roll's
    // counter at its last frame, the replay flag while it ran.
    int endingAtTick = -1;
    int endingFrames = 0;
    float rollAtEnd = 0;
    int replayFlagInEnding = -1;
    // The pause: the ticks at which the pause was pressed, the pause menu took input and
    // the race ran again; the race's record and the taxi's position as the menu opened and
    // as the race went on (they must not have moved), and the race frames run meanwhile.
    int pausePressedAtTick = -1, pauseMenuAtTick = -1, resumedAtTick = -1;
    int32_t framesPlayedAtPause = -1, framesPlayedAtResume = -1;
    float carAtPause[3] = {0, 0, 0}, carAtResume[3] = {0, 0, 0};
    int raceFramesWhilePaused = 0;
    int pauseSteps = 0; // presses the pause menu took
    // The title while it stood: its ticks, the title sub-states seen (bit n: sub-state n),
    // the replay state's highest value and whether demo_time ran past the logos.
    int titleTicks = 0;
    uint32_t titleSubStates = 0;
    int titleReplayState = 0;
    int32_t titleDemoTime = 0;
    int32_t money = 0;
    int32_t grade = -1;
    int32_t rank = -1;
    int32_t deliveredCount = 0;
    int gaveUp = 0; // customers whose time ran out
    // The ranking table of the game's city in the save record once the results have entered
    // the total (960 bytes).
    std::vector<uint8_t> rankingAfterResults;
    std::vector<uint8_t> rankingBefore; // at the race's start
    int recordsEntryOverlay = 0;        // the overlay the front end opened after the game
    // The records entry as the player answered it: the screens that took a press (bits 0-3:
    // the entry, the name entry, the name's confirmation, the save question) and the tick
    // at which the last of them closed with the main menu back.
    int recordsSteps = 0;
    int recordsLeftAtTick = -1;
    std::vector<RideRecord> rides;
    // Race frames on which the HUD read the player car's gear word (bound to it and seen
    // with its value), and those on which the car was in reverse.
    int gearFollowedFrames = 0;
    int reverseFrames = 0;
    // The SPECIAL menu: the tick it first took a tap, the rows it switched (bit r) and its
    // four values as the player left it; the race's first frame: the speedometer flag, the
    // layout variant, the rows of the customer spot table, whether the customers' direction
    // arrow is enabled, the taxi's position and yaw. The
    // race frames on which the speedometer flag was set.
    int specialAt = -1, specialLeftAt = -1;
    uint32_t specialSwitched = 0;
    int specialValues[4] = {-1, -1, -1, -1};
    int speedometerFlag = -1, layoutVariant = -1, spotRows = -1, arrowEnabled = -1;
    float startAt[3] = {0, 0, 0};
    int startYaw = -1;
    int speedometerFrames = 0;
    // The touch pad's controller hold-off: its value on the frame the how-to-play pages
    // ended, and the frame on which it ran out (ticks).
    int holdOffAtPagesEnd = -1, holdOffOutAtTick = -1, pagesEndedAtTick = -1;
    std::vector<std::string> failures; // rule checks that did not hold, with their frame
    uint64_t ticks = 0;
    uint64_t logicFrames = 0;
};

struct RunOptions {
    std::string kitDir;
    std::string documentsDir;
    std::string outDir;            // trace, replay buffer, recorded input
    int rides = 1;                 // customers to carry before parking
    int width = 480, height = 270; // the screen in pixels
    int framesAfterGame = 30;      // frames of the front end after the records entry
    uint64_t frameLimit = 20000;
    // The Original rule's game: ORIGINAL on the play-game menu, its first rule, the
    // Original city (its manifest and guide path) and its ranking.
    bool original = false;
    // A top grade: on the clock's first running frame the test adds $3,500.00 to the race's
    // money (what the autopilot cannot earn in the kit's small city), so that the HUD's
    // ranking, the game's own time up, results and grade lead into the ending replay and the
    // staff roll.
    bool topGrade = false;
    // Pause: at this race frame the controller's pause button opens the pause menu, where
    // the controller chooses RESUME GAME (-1: no pause).
    int pauseAtRaceFrame = -1;
    // The title left standing: the touch that opens the front end comes this many ticks
    // after the title first takes it; with stopAtMainMenu the run ends a few frames after
    // the main menu first takes input.
    int titleWaitTicks = 0;
    bool stopAtMainMenu = false;
    // The SPECIAL menu before the game: on the main menu HELP & OPTIONS, then SPECIAL, where
    // the player taps each of these rows once (0 DISPLAY SPEED, 1 ARROW, 2 DESTINATION MARK,
    // 3 ANOTHER DAY) and then EXIT, and EXIT again back to the main menu and on to the game.
    // A row switches only when its group is open in the save record the run starts from.
    // With ANOTHER DAY switched on the race starts at the city's alternate start with the
    // alternate customer spots, and its result is not recorded: no records entry follows.
    std::vector<int> specialRows;
    bool anotherDay = false;
};

// Runs the game; false when the host failed to run (the summary says how far it got).
bool RunWholeGame(const RunOptions& options, RunSummary* summary, std::string* error);

// Trace files.
bool WriteTrace(const std::string& path, const std::vector<TraceFrame>& trace);
bool ReadTrace(const std::string& path, std::vector<TraceFrame>* trace);
// The first difference of two traces: "" when they are equal.
std::string CompareTraces(const std::vector<TraceFrame>& a, const std::vector<TraceFrame>& b);
// The name of the RaceWork field at a byte offset.
std::string RaceWorkFieldAt(size_t offset);

} // namespace e2e
