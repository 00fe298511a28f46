#pragma once
// Reading a room record: the record reader and the room-change handler share it, so that a
// text one of them refuses is refused by the other too.
#include <string>

#include "framework/services/MPRoom.h"

namespace WyxExtension {
namespace Play {
namespace MP {

struct ParsedRoomJson {
    ROOM_MP room;            // defaults where a member is absent
    bool hasID = false;      // "ID" was given
    bool hasStatus = false;  // "status" was given as a string
    bool hasPlayers = false; // the players member was given as an object
};

// False, with the reason, when the text is not JSON, its root is not an object, or a player's
// name is not a string; nothing is taken then. Any other member of another type is skipped.
bool INTERNAL_parseRoomJson(const std::string& json, ParsedRoomJson* out, std::string* reason);

} // namespace MP
} // namespace Play
} // namespace WyxExtension
