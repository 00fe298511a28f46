/*
 * Holds the multiplayer module's shared state and changes it as room events arrive. An event
 * enters the hub, which updates the room list or hands over to the match code, and then normally
 * goes on to the game's callback, whose answer the hub returns. Starting and stopping the service
 * empty the list first and then report through that same hub. Bans live apart from the list: they
 * age with the match tick and are restarted when a record of the banned room is read.
 */
#include "framework/services/MPRoomList.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/UserData.h"
#include "framework/core/WyxLog.h"
#include "framework/services/MPMatch.h"
#include "framework/services/MPRoomJson.h"

namespace WyxExtension {
namespace Play {

bool __wyx_use_firebase_feature = false;

void useFirebaseFeature(bool use) { __wyx_use_firebase_feature = use; }
bool INTERNAL_WYX_useFirebaseFeature() { return __wyx_use_firebase_feature; }
void INTERNAL_WYX_initPlayService() {}
void INTERNAL_WYX_updatePlay(float /*elapsedSeconds*/) {}

namespace MP {

// Keyed by room ID and owning its rooms; erasing an entry destroys the room.
std::map<std::string, std::unique_ptr<ROOM_MP>> __wyx_multiplayer_list_available_room;
// Sole owner of the current room. Resetting it invalidates pointers obtained from getCurrentRoom.
std::unique_ptr<ROOM_MP> __wyx_room_handler;
std::vector<std::unique_ptr<BANNED_ROOM>> __wyx_list_banned_room;
std::string __wyx_player_id_params[kUserIdParamsCount];
std::string __wyx_mp_name_db;
RoomHandlerCallback __wyx_callback_room_handler;
ReceiveDataCallback __wyx_callback_receive_data_mp;
std::vector<std::unique_ptr<INTERNAL_MP_DATA>> __wyx_queue_data_receive;
std::vector<std::unique_ptr<INTERNAL_MP_DATA>> __wyx_queue_data_send;

namespace {

// An enum variable can carry a value outside its named entries, so the index is checked before it
// reaches the array.
bool ValidIndex(USER_ID_PARAMS index) { return index >= 0 && index < kUserIdParamsCount; }

} // namespace

// ---- Identity and callbacks ------------------------------------------------------------------

std::string INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS index) {
    if (!ValidIndex(index)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : no identity entry %d", static_cast<int>(index));
        return std::string();
    }
    return __wyx_player_id_params[index];
}

std::string getMPUserID(USER_ID_PARAMS index) { return INTERNAL_WYX_getUserIDParams(index); }

void INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS index, const std::string& value) {
    if (!ValidIndex(index)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : no identity entry %d", static_cast<int>(index));
        return;
    }
    __wyx_player_id_params[index] = value;
}

void setMultiplayerName(const std::string& name) { __wyx_mp_name_db = name; }
std::string INTERNAL_WYX_getMultiplyerName() { return __wyx_mp_name_db; }

void setCallBackStateRoomHandler(const RoomHandlerCallback& callback) { __wyx_callback_room_handler = callback; }
void setCallBackReceiveData(const ReceiveDataCallback& callback) { __wyx_callback_receive_data_mp = callback; }

// Do not keep the pointer across a room event: the room may be gone afterwards.
ROOM_MP* getCurrentRoom() { return __wyx_room_handler.get(); }

// ---- The room list ---------------------------------------------------------------------------

void INTERNAL_addRoom(const std::string& roomId, const std::string& json) {
    // The first announcement wins. A repeated one is dropped before its JSON is read, so it
    // changes neither the room nor a ban.
    if (__wyx_multiplayer_list_available_room.count(roomId)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_addRoom with ID %s already have in list", roomId.c_str());
        return;
    }
    const std::string hosted = getUserDataString(kKeyHostRoomId, "");
    if (!hosted.empty() && hosted == roomId) {
        // The room this device hosted in an earlier run, still announced: it is gone for us.
        INTERNAL_WYX_log(
            "[Multiplayer] : ERROR : INTERNAL_addRoom : have room have same id that we have been added, so delete the "
            "room");
        // Emptying the key means this branch is taken once per stored ID.
        setUserDataString(kKeyHostRoomId, "");
        return;
    }
    std::unique_ptr<ROOM_MP> room = INTERNAL_createRoomFromJson(json);
    if (!room) return;
    // The announced ID replaces whatever the record says, so the map key and the room's own ID
    // agree.
    room->ID = roomId;
    // The limit applies both ways and is inclusive: with now at 1000000, times from 978400 to
    // 1021600 pass, while 978399 and 1021601 do not. Subtracting as unsigned gives the true
    // distance even for the smallest 64-bit time. A record without "time" reads as 0 and so counts
    // as too old.
    const int64_t now = INTERNAL_getRoomClock();
    // Computed without overflow: "time" comes from outside and may be any 64-bit value.
    const bool tooOld =
        room->time > now
            ? static_cast<uint64_t>(room->time) - static_cast<uint64_t>(now) > static_cast<uint64_t>(kRoomDuration)
            : static_cast<uint64_t>(now) - static_cast<uint64_t>(room->time) > static_cast<uint64_t>(kRoomDuration);
    // Only a running match is kept out by its status; full rooms are listed.
    if (tooOld || room->status == ROOM_PLAYING) {
        INTERNAL_WYX_log("[Multiplayer] : WARNING : INTERNAL_addRoom : room id %s not listed (%s)", roomId.c_str(),
                         tooOld ? "created too long ago or in the future" : "match in progress");
        return;
    }
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_addRoom : room id %s & json_data %s", roomId.c_str(), json.c_str());
    __wyx_multiplayer_list_available_room.emplace(roomId, std::move(room));
}

void INTERNAL_modifyRoom(const std::string& roomId, const std::string& json) {
    auto it = __wyx_multiplayer_list_available_room.find(roomId);
    if (it == __wyx_multiplayer_list_available_room.end()) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_modifyRoom with ID %s failed because the room not found",
                         roomId.c_str());
        INTERNAL_WYX_log("[Multiplayer] : INFO : INTERNAL_modifyRoom , so we will add to room list");
        // The usual checks for a new room still apply, so a change event for an unknown room may
        // list nothing.
        INTERNAL_addRoom(roomId, json);
        return;
    }
    // Parsed directly instead of through INTERNAL_createRoomFromJson, so changing a listed room
    // does not restart its ban. A refused text leaves the entry as it was.
    ParsedRoomJson parsed;
    std::string reason;
    if (!INTERNAL_parseRoomJson(json, &parsed, &reason)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_modifyRoom have issue with read json data");
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_modifyRoom : %s", reason.c_str());
        return;
    }
    ROOM_MP& room = *it->second;
    // Status and players are the only parts taken over; name, owner and times stay as first
    // announced. Without a status in the record the old one stays.
    if (parsed.hasStatus) room.status = parsed.room.status;
    // Replaced, not merged: players a and b with a record naming only b leave b, and a record
    // without players leaves none.
    room.players = std::move(parsed.room.players);
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_modifyRoom : room id %s & json_data %s", roomId.c_str(), json.c_str());
}

void INTERNAL_removeRoom(const std::string& roomId) {
    auto it = __wyx_multiplayer_list_available_room.find(roomId);
    if (it == __wyx_multiplayer_list_available_room.end()) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_removeRoom with ID %s failed because the room not found",
                         roomId.c_str());
        return;
    }
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_removeRoom : room id %s ", roomId.c_str());
    __wyx_multiplayer_list_available_room.erase(it);
}

// ---- Bans ------------------------------------------------------------------------------------

bool INTERNAL_isBannedRoom(const std::string& roomId) {
    // A room is banned as long as an entry with its ID exists; the time left is not looked at
    // here.
    return std::any_of(__wyx_list_banned_room.begin(), __wyx_list_banned_room.end(),
                       [&roomId](const std::unique_ptr<BANNED_ROOM>& ban) { return ban->name == roomId; });
}

// Restarts an existing ban at its full 8 seconds and does nothing for a room that has none.
void INTERNAL_checkResetTimeBannedRoom(const std::string& roomId) {
    for (auto& ban : __wyx_list_banned_room) {
        if (ban->name != roomId) continue;
        ban->timeLeft = BANNED_ROOM::kBanSeconds;
        ban->banLength = BANNED_ROOM::kBanSeconds;
        return;
    }
}

void INTERNAL_banRoom(const std::string& roomId) {
    BANNED_ROOM* ban = BANNED_ROOM::create(roomId);
    // The list takes ownership. When memory is short there is no entry, and so no ban.
    if (ban) __wyx_list_banned_room.emplace_back(ban);
}

void INTERNAL_updateBannedRooms(float elapsedSeconds) {
    for (auto it = __wyx_list_banned_room.begin(); it != __wyx_list_banned_room.end(); ++it) {
        BANNED_ROOM& ban = **it;
        ban.timeLeft -= elapsedSeconds;
        // Written as a negation so that a time that is not a number also ends the ban. With 0.5
        // and 5 seconds left and 1 second elapsed, the first ban is erased and the second still
        // has 5. The erase invalidates the iterator and the reference, so the loop must not go on.
        if (!(ban.timeLeft > 0.0f)) {
            // The first ban that ran out goes; the ones after it wait for the next tick.
            __wyx_list_banned_room.erase(it);
            return;
        }
    }
}

// ---- The hub and the service -----------------------------------------------------------------

bool INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM event, const std::string& roomIdArg,
                                           const std::string& jsonArg) {
    // Copies: a caller may pass a field of the current room, which the event can delete.
    const std::string roomId = roomIdArg;
    const std::string json = jsonArg;
    INTERNAL_WYX_log("[Multiplayer] INTERNAL_WYX_callbackListRoomsHandler : state %s , id_room : %s , json_data: %s",
                     INTERNAL_convertRoomChangeStateToString(event).c_str(), roomId.c_str(), json.c_str());
    switch (event) {
    case STATE_CHANGE_ROOM_ADD: INTERNAL_addRoom(roomId, json); break;
    case STATE_CHANGE_ROOM_CHANGE: INTERNAL_modifyRoom(roomId, json); break;
    case STATE_CHANGE_ROOM_REMOVE: INTERNAL_removeRoom(roomId); break;
    case STATE_CHANGE_ROOM_CREATE:
    case STATE_CHANGE_ROOM_JOIN: INTERNAL_onCreateInRoomView(roomId, json); break;
    case STATE_CHANGE_ROOM_START: {
        ROOM_MP* room = getCurrentRoom();
        // Both failures return before the callback, so the game does not hear of this start.
        if (roomId.empty() || !room) {
            INTERNAL_WYX_log(
                "[Multiplayer] :INTERNAL_WYX_callbackListRoomsHandler : START MATCH FAILED due the __wyx_room_handler "
                "is nullptr");
            return false;
        }
        // Only the host's room status is tested; on the other player's device the start goes
        // straight on to the game.
        if (room->isHost()) {
            const std::string text = INTERNAL_createJsonRoom(room);
            // An idle room, still waiting for an opponent, is refused here with an error code.
            // ROOM_PLAYING is accepted as well as ROOM_FULL.
            if (room->status != ROOM_FULL && room->status != ROOM_PLAYING) {
                INTERNAL_WYX_log(
                    "[Multiplayer] :INTERNAL_WYX_callbackListRoomsHandler : START MATCH on host FAILED,  room id : %s "
                    "& "
                    "json_data %s ",
                    room->ID.c_str(), text.c_str());
                INTERNAL_handleMPErrorCode(ERROR_CODE_BEGIN_GAME);
                return false;
            }
            INTERNAL_WYX_log(
                "[Multiplayer] :INTERNAL_WYX_callbackListRoomsHandler : START MATCH on host, so notify on client to "
                "start, room id : %s & json_data %s ",
                room->ID.c_str(), text.c_str());
        }
        break;
    }
    case STATE_CHANGE_ROOM_IN_ROOM_CHANGE:
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD:
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_CHANGE:
    // These four share one handler, which gets the event so that it can tell them apart.
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE: INTERNAL_onChangeInRoomView(roomId, json, event); break;
    // Other events, such as exit, kick, refresh and the service start and stop, change nothing
    // here and only go to the callback.
    default: break;
    }
    // Without a callback the event counts as handled.
    if (!__wyx_callback_room_handler) return true;
    // A copy: the game may replace its callback from inside it.
    const RoomHandlerCallback callback = __wyx_callback_room_handler;
    // The two pointers refer to the local copies and end with this call, so a callback that needs
    // the text later must copy it.
    return callback(event, roomId.c_str(), json.c_str());
}

int onStartAllMPService() {
    INTERNAL_WYX_log("[Multiplayer] : onStartAllMPService");
    __wyx_multiplayer_list_available_room.clear();
    const std::string hosted = getUserDataString(kKeyHostRoomId, "");
    // Sent after the clearing, so the game starts from an empty list. It receives the hosted
    // room's ID, or "" for none, and its answer is ignored.
    INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_START_MP_SERVICE, hosted, "");
    return 0;
}

int onStopAllMPService() {
    INTERNAL_WYX_log("[Multiplayer] : onStopAllMPService");
    __wyx_multiplayer_list_available_room.clear();
    // The ID is copied now because the room is destroyed before the stop event that carries it.
    const std::string current = __wyx_room_handler ? __wyx_room_handler->ID : std::string();
    if (__wyx_room_handler) {
        // A host drops the room and forgets the stored ID, so the next start reports none. A guest
        // runs the leave step while the room still exists and drops it afterwards.
        if (__wyx_room_handler->isHost()) {
            __wyx_room_handler.reset();
            setUserDataString(kKeyHostRoomId, "");
        } else {
            INTERNAL_onLeaveMatch();
            __wyx_room_handler.reset();
        }
    }
    INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_STOP_MP_SERVICE, current, "");
    return 0;
}

} // namespace MP
} // namespace Play
} // namespace WyxExtension
