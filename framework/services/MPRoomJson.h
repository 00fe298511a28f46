#pragma once
// Reading a room record checked whole: the record reader and the room-change handler share
// it, so that a text one of them refuses is refused by the other too.
#include <string>

#include "framework/services/MPRoom.h"

namespace WyxExtension {
namespace Play {
namespace MP {

struct ParsedRoomJson {
    ROOM_MP room;            // defaults where a member is absent
    bool hasID = false;      // "ID" was given
    bool hasStatus = false;  // "status" was given
    bool hasPlayers = false; // the players object was given
};

// False, with the reason, when the text is oversized, nested too deep, not JSON, not an
// object, or when any member the record knows has the wrong type; nothing is taken then.
bool INTERNAL_parseRoomJson(const std::string& json, ParsedRoomJson* out, std::string* reason);

} // namespace MP
} // namespace Play
} // namespace WyxExtension
