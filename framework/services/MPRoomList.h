#pragma once
// Multiplayer rooms on the service side: the rooms the service announces, the bans, the local
// player's identity, the hub through which the transport reports every room event and which
// passes it on to the game, and the start and stop of the service. The module keeps no lock:
// everything runs on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/services/MPRoom.h"

namespace WyxExtension {
namespace Play {

// Switches beside the multiplayer module, kept for the game; nothing reads them here.
extern bool __wyx_use_firebase_feature;
void useFirebaseFeature(bool use);
bool INTERNAL_WYX_useFirebaseFeature();
void INTERNAL_WYX_initPlayService();
void INTERNAL_WYX_updatePlay(float elapsedSeconds);

namespace MP {

// Entries of the local player's identity.
enum USER_ID_PARAMS : int32_t {
    USER_ID_PARAMS_PLAYER_ID = 0,
    USER_ID_PARAMS_OTHER = 1, // kept for the game; the module does not read it
    USER_ID_PARAMS_DISPLAY_NAME = 2,
};
inline constexpr int kUserIdParamsCount = 3;

// Match data waiting to be sent or read. The queues are never filled in this system.
struct INTERNAL_MP_DATA {
    std::string bytes;
};

using RoomHandlerCallback = std::function<bool(STATE_CHANGE_ROOM, const char*, const char*)>;
using ReceiveDataCallback = std::function<void(const char*, unsigned)>;

// The user-defaults key of the room this device hosts ("" when none); it survives restarts.
inline constexpr const char* kKeyHostRoomId = "WYX_NAME_USER_HOST_ID";

extern std::map<std::string, std::unique_ptr<ROOM_MP>> __wyx_multiplayer_list_available_room;
extern std::unique_ptr<ROOM_MP> __wyx_room_handler;
extern std::vector<std::unique_ptr<BANNED_ROOM>> __wyx_list_banned_room;
extern std::string __wyx_player_id_params[kUserIdParamsCount];
extern std::string __wyx_mp_name_db;
extern RoomHandlerCallback __wyx_callback_room_handler;
extern ReceiveDataCallback __wyx_callback_receive_data_mp;
extern std::vector<std::unique_ptr<INTERNAL_MP_DATA>> __wyx_queue_data_receive;
extern std::vector<std::unique_ptr<INTERNAL_MP_DATA>> __wyx_queue_data_send;

int onStartAllMPService();
int onStopAllMPService();

// The room-event hub, the transport's entry point. For the in-room events the room id carries
// the changed key and the JSON text its value.
bool INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM event, const std::string& roomId, const std::string& json);
void setCallBackStateRoomHandler(const RoomHandlerCallback& callback);
void setCallBackReceiveData(const ReceiveDataCallback& callback);

// The current room (hosted or joined), or null; the module keeps ownership.
ROOM_MP* getCurrentRoom();

// An index outside 0..2 reads as "" and is not stored.
std::string INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS index);
std::string getMPUserID(USER_ID_PARAMS index);
void INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS index, const std::string& value);
void setMultiplayerName(const std::string& name);
std::string INTERNAL_WYX_getMultiplyerName();

void INTERNAL_addRoom(const std::string& roomId, const std::string& json);
void INTERNAL_modifyRoom(const std::string& roomId, const std::string& json);
void INTERNAL_removeRoom(const std::string& roomId);

bool INTERNAL_isBannedRoom(const std::string& roomId);
void INTERNAL_checkResetTimeBannedRoom(const std::string& roomId);
#ifdef WYX_FRAMEWORK_PRIVATE
// Appends a ban of 8 seconds for the room.
void INTERNAL_banRoom(const std::string& roomId);
// Ages the bans by the elapsed seconds (run by the match tick).
void INTERNAL_updateBannedRooms(float elapsedSeconds);
#endif

} // namespace MP
} // namespace Play
} // namespace WyxExtension
