// The voices of the driver's and the passengers' actions: each stops the voice channel it
// uses and asks for a voice script on it. Lines come from the people's table file.
#include <algorithm>

#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/world/WorldSound.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"

namespace {

constexpr int kDriverChannel = 1;
constexpr int kPassengerChannel = 2;
constexpr int kStreetChannel = 3;
constexpr int kDriverVolume = 127;
constexpr int kPassengerVolume = 115;

// Clamping before the shift to zero-based keeps the row within 0-3 even when driverKind is outside
// 1-4: 0 reads as the first kind and 4 gives row 3.
int Kind() { return std::clamp(g_DriverWork.driverKind, 1, 4) - 1; }
int Bit() { return g_PeopleRandom[0] & 1; }
// The second modulo keeps a negative random word in range: -7 with n = 4 gives -3, then 1. A count
// of zero or less gives 0 instead of dividing by zero.
int Draw(int n) { return n > 0 ? (g_PeopleRandom[1] % n + n) % n : 0; }
int VoiceType(const PersonWork* p) { return p ? personVoiceType(p) : 0; }
bool VoicePassengerSits() { return (g_DriverWork.flags & kDriverPassengerAboard) != 0; }

// The line is looked up before the channel is stopped, so a missing line leaves the voice now on
// that channel playing.
void Say(int set, int index, int channel, int volume, int user = 0) {
    const VoiceScriptEntry* line = voiceLine(set, index);
    if (line == nullptr) return;
    stopVoice(channel);
    requestVoice(line, channel, volume, user);
}

// People in the street speak from their side of the screen; the stream layer has no pan of
// its own, so the channel carries it as its user value.
void SayInStreet(const PersonWork* p, int set, int index, int volume) {
    // A null person is placed on the right, like anyone without the left-half flag.
    const int pan = (p && (p->flags & kPersonLeftHalf)) ? -15 : 15;
    Say(set, index, kStreetChannel, volume, pan);
    set_voice_stream_pan(kStreetChannel);
}

// Voice types with bit 1 or bit 2 set speak more quietly: type 5 gives 80, types 0 and 1 give 100.
int StreetVolume(const PersonWork* p) { return (VoiceType(p) & 6) ? 80 : 100; }

// Looks for the person's current or next motion in the special climb set and folds its slot to
// 0-7, so slot 11 gives 3. The person must not be null, and no match falls back to pair 0.
int SpecialDoorIndex(const PersonWork* p) {
    for (int i = 0; i < peopleMotionSetCount(kMotionSetClimbSpecial); ++i) {
        // Empty slots are skipped, or a person whose motion is 0 would match one.
        const uint32_t m = peopleMotion(kMotionSetClimbSpecial, i);
        if (m != 0 && (p->motion == m || p->nextMotion == m)) return i % 8;
    }
    return 0;
}

} // namespace

void voiceGetIn(PersonWork* person) {
    Say(kVoiceSetGetInDriver, Kind() * 2 + Bit(), kDriverChannel, kDriverVolume);
    Say(kVoiceSetGetInPassenger, VoiceType(person) * 2 + Bit(), kPassengerChannel, kPassengerVolume);
}

void voiceGetOut(PersonWork* person, int specialDoorMotion) {
    if (specialDoorMotion && person) {
        const int pair = SpecialDoorIndex(person);
        Say(kVoiceSetGetOutSpecial, pair * 2, kDriverChannel, kDriverVolume);
        Say(kVoiceSetGetOutSpecial, pair * 2 + 1, kPassengerChannel, kPassengerVolume);
        return;
    }
    // The code is the one StateRide stores in the person's flags at drop-off. Without a person the
    // normal lines are used.
    switch (person ? personDeliveryCode(person) : 1) {
    case 0: Say(kVoiceSetGetOutFast, Kind(), kDriverChannel, kDriverVolume); break;
    case 2: Say(kVoiceSetGetOutLate, Kind() * 4 + Draw(4), kDriverChannel, kDriverVolume); break;
    default: Say(kVoiceSetGetOutNormal, Kind() * 4 + Draw(4), kDriverChannel, kDriverVolume); break;
    }
    Say(kVoiceSetGetOutPassenger, VoiceType(person), kPassengerChannel, kPassengerVolume);
}

void voiceDestination(PersonWork* person, int destinationId) {
    static int arenaCycle = 0;
    const int vt = VoiceType(person);
    bool passengerSpeaks = true;
    int set = -1, index = 0;
    if (course_kind == COURSE_ARENA) {
        set = kVoiceSetDestArena;
        index = vt * 5 + arenaCycle;
        arenaCycle = (arenaCycle + 1) % 5;
    } else if (course_kind == COURSE_ORIGINAL) {
        set = kVoiceSetDestOriginal;
        index = destinationId * kVoiceTypes + vt;
        passengerSpeaks = !(destinationId >= 1 && destinationId <= 5);
    } else {
        set = kVoiceSetDestArcade;
        index = destinationId * 5 + vt;
        passengerSpeaks = !(destinationId == 8 || (destinationId >= 11 && destinationId <= 14));
    }
    Say(kVoiceSetDestReply, Kind() * 3 + Draw(3), kDriverChannel, kDriverVolume);
    // A negative destination would make a negative index, so the passenger stays silent while the
    // driver's reply has still been asked for.
    if (passengerSpeaks && destinationId >= 0) Say(set, index, kPassengerChannel, kPassengerVolume);
}

void voiceRideReaction(PersonWork* person, int pointingMotion) {
    // The words follow the gesture: a pointing on the way names its direction (lines 0-7 by
    // sector), any pointing near the destination says it is close (line 8).
    static constexpr int8_t kLineOfPointing[16] = {8, 8, 8, 8, 8, 8, 8, 8, 0, 1, 2, 3, 4, 5, 6, 7};
    if (pointingMotion < 0 || pointingMotion >= 16) return;
    Say(kVoiceSetRideReaction, VoiceType(person) * 9 + kLineOfPointing[pointingMotion], kPassengerChannel,
        kPassengerVolume);
    Say(kVoiceSetRideReactionDriver, Kind(), kDriverChannel, kDriverVolume);
}

void voiceCrash(PersonWork* person, int level) {
    if (level < 0 || level > 2) return;
    Say(kVoiceSetCrash, VoiceType(person) * 6 + level * 2 + Bit(), kPassengerChannel, kPassengerVolume);
}

void voiceChatter(PersonWork* person) {
    Say(kVoiceSetChatter, VoiceType(person) * 4 + Draw(4), kPassengerChannel, kPassengerVolume);
}

void voiceJumpOut(PersonWork* person) {
    Say(kVoiceSetJumpOut, VoiceType(person) * 8 + Kind() * 2 + Bit(), kPassengerChannel, kPassengerVolume);
}

void voiceHurry() {
    if (VoicePassengerSits()) return;
    Say(kVoiceSetHurry, Kind(), kDriverChannel, 110);
}

void sePersonCall(PersonWork* person) {
    if (VoicePassengerSits()) return;
    const int32_t effect = personCallEffect(VoiceType(person));
    if (effect != 0) requestSE(effect, 1);
}

void voiceWave(PersonWork* person) {
    // Unlike the walk and call sounds, a wave is voiced even while a passenger is aboard.
    SayInStreet(person, kVoiceSetWave, VoiceType(person) * 2 + Bit(), StreetVolume(person));
}

void voiceWalk(PersonWork* person) {
    if (VoicePassengerSits()) return;
    SayInStreet(person, kVoiceSetWalk, VoiceType(person), StreetVolume(person));
}
