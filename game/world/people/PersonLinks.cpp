/*
 * Reads shared people and driver state for callers that never see the records themselves, changing
 * none of it; a null person gives a null position or zeros.
 */
#include "game/world/people/PersonLinks.h"

#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"

const TlVector* getPersonPosition(const PersonWork* person) { return person ? &person->position : nullptr; }
int getPersonState(const PersonWork* person) { return person ? person->state : 0; }
int getPersonSubState(const PersonWork* person) { return person ? person->subState : 0; }
// The 64-bit word is cut to its low 32 bits, which still hold every flag bit PersonWork.h names,
// the highest being bit 25.
uint32_t getPersonFlags(const PersonWork* person) { return person ? uint32_t(person->flags) : 0; }
uint32_t getPersonMotion(const PersonWork* person) { return person ? uint32_t(person->motion) : 0; }
uint32_t getDoorActionFlags() { return uint32_t(g_DoorActionFlags); }
const TlVector* getCustomerSideVector() { return &g_TaxiHistory.side; }
const TlVector* getCustomerUpVector() { return &g_TaxiHistory.up; }
PersonWork* getCurrentPassenger() { return g_CurrentPassenger; }
uint32_t getPassengerBehaviourFlags() { return g_DriverWork.flags; }
int getPassengerDestinationId() { return g_CurrentPassenger ? g_CurrentPassenger->stopId : -1; }
