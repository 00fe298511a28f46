#pragma once
// Multiplayer rooms: the room record, its status and event kinds with their text forms, the
// record's JSON form, and a room the local player may not join for a while.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace WyxExtension {
namespace Play {
namespace MP {

enum STATE_ROOM : int32_t {
    ROOM_INVALID = -1,
    ROOM_IDLE = 0,
    ROOM_FULL = 1,
    ROOM_PLAYING = 2,
    ROOM_DISABLE = 3,
};

enum STATE_CHANGE_ROOM : int32_t {
    STATE_CHANGE_ROOM_ADD = 0,
    STATE_CHANGE_ROOM_CHANGE = 1,
    STATE_CHANGE_ROOM_REMOVE = 2,
    STATE_CHANGE_ROOM_CREATE = 3,
    STATE_CHANGE_ROOM_JOIN = 4,
    STATE_CHANGE_ROOM_EXIT = 5,
    STATE_CHANGE_ROOM_START = 6,
    STATE_CHANGE_ROOM_KICK = 7,
    STATE_CHANGE_ROOM_REFRESH = 8,
    STATE_CHANGE_ROOM_START_MP_SERVICE = 9,
    STATE_CHANGE_ROOM_STOP_MP_SERVICE = 10,
    STATE_CHANGE_ROOM_IN_ROOM_ADD = 11,
    STATE_CHANGE_ROOM_IN_ROOM_CHANGE = 12,
    STATE_CHANGE_ROOM_IN_ROOM_REMOVE = 13,
    STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD = 14,
    STATE_CHANGE_ROOM_REMAIN_PLAYER_CHANGE = 15,
    STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE = 16,
};

// Rooms live six hours; older records are not listed.
inline constexpr int64_t kRoomDuration = 21600;

// Records are written with this key for the players object. Readers take it, and the older
// "remain_player" when it is absent, so peers using either key are understood.
inline constexpr const char* kPlayersKey = "remain_players";
inline constexpr const char* kPlayersKeyAlternative = "remain_player";

struct ROOM_MP {
    std::string ID;
    std::string name;
    std::string owner;
    std::string owner_id;
    std::string owner_device;
    STATE_ROOM status = ROOM_INVALID;
    // Player identifier to player name: the players besides the host.
    std::map<std::string, std::string> players;
    // Creation time in seconds since 1970 (UTC), as the room clock gives it.
    int64_t time = 0;
    int64_t duration = 0;

    std::unique_ptr<ROOM_MP> clone() const;
    // Whether the local player hosts the room (display name and player id both match).
    bool isHost() const;
};

struct BANNED_ROOM {
    static constexpr float kBanSeconds = 8.0f;

    std::string name; // the room's ID
    float timeLeft = kBanSeconds;
    float banLength = kBanSeconds;

    // Null when memory is short.
    static BANNED_ROOM* create(const std::string& roomId);
};

std::string INTERNAL_convertRoomStateToString(STATE_ROOM state);
// Exactly one of the four status texts, else ROOM_INVALID.
STATE_ROOM INTERNAL_convertStringToRoomState(const std::string& text);
std::string INTERNAL_convertRoomChangeStateToString(STATE_CHANGE_ROOM state);

std::string INTERNAL_createJsonRoom(const ROOM_MP* room);
// Null (and a log line) for text that is not a well-formed room record.
std::unique_ptr<ROOM_MP> INTERNAL_createRoomFromJson(const std::string& json);

#ifdef WYX_FRAMEWORK_PRIVATE
// The room clock: seconds since 1970 in UTC, from the host clock.
int64_t INTERNAL_getRoomClock();
#endif

} // namespace MP
} // namespace Play
} // namespace WyxExtension
