#pragma once
// What the cameras and the course drawing read of the people and the driver: narrow
// accessors, so those modules need not know the person block's layout.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

// The person record stays the people module's; these accessors are all the cut-scene
// cameras need of it.
struct PersonWork;
const TlVector* getPersonPosition(const PersonWork* person);
int getPersonState(const PersonWork* person);
int getPersonSubState(const PersonWork* person);
uint32_t getPersonFlags(const PersonWork* person);
uint32_t getPersonMotion(const PersonWork* person); // console address of the current motion
uint32_t getDoorActionFlags();                      // bit 0 getting in, bit 1 getting out
// The taxi's side and up vectors as the customer sees them (the driver code keeps them).
const TlVector* getCustomerSideVector();
const TlVector* getCustomerUpVector();
// The passenger riding (null when none), its behaviour flags (reactions) and destination id.
PersonWork* getCurrentPassenger();
uint32_t getPassengerBehaviourFlags();
int getPassengerDestinationId();
