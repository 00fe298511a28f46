#pragma once
// The hooks through which a transport would carry requests to the room service and match
// data between the two players. No transport is attached in this system: every hook is
// empty and nothing calls them. Events come back through the room-event hub and
// INTERNAL_WYX_callbackReceveData.
#include <string>

#include "framework/services/MPRoom.h"

namespace WyxExtension {
namespace Play {
namespace MP {

void INTERNAL_sendData(const char* data, unsigned length);
void sendDataToServer(const char* data, unsigned length);
void INTERNAL_restoreRoom(const std::string& roomId);
void INTERNAL_deleteRoom(const std::string& roomId);
void INTERNAL_refreshMatchMP(const std::string& first, const std::string& second);
void INTERNAL_ListRoomsViewChange(STATE_CHANGE_ROOM event, ROOM_MP* room);
void INTERNAL_InRoomViewChange(STATE_CHANGE_ROOM event, const std::string& key, ROOM_MP* room);
void INTERNAL_SERVER_onCreateMatch(const std::string& roomId, const std::string& json);
void INTERNAL_SERVER_onJoinMatch(const std::string& roomId, const std::string& playerId, const std::string& playerName);
void INTERNAL_SERVER_onQuitMatch(const std::string& roomId, const std::string& json, bool host, int reason);
void INTERNAL_SERVER_onStartMatch(const std::string& roomId, const std::string& json, const std::string& startText,
                                  const std::string& playerId, bool host);
// 0: nothing to toggle.
int INTERNAL_onToggleMultiplayerService(bool on);

} // namespace MP
} // namespace Play
} // namespace WyxExtension
