/*
 * Gives the transport hooks bodies that do nothing, so the module links without a network layer; a
 * call returns at once, changes no state and raises no room event in answer.
 */
#include "framework/services/MPTransport.h"

namespace WyxExtension {
namespace Play {
namespace MP {

// The pointer is not read, so null with any length is accepted.
void INTERNAL_sendData(const char*, unsigned) {}
void sendDataToServer(const char*, unsigned) {}
void INTERNAL_restoreRoom(const std::string&) {}
void INTERNAL_deleteRoom(const std::string&) {}
void INTERNAL_refreshMatchMP(const std::string&, const std::string&) {}
void INTERNAL_ListRoomsViewChange(STATE_CHANGE_ROOM, ROOM_MP*) {}
void INTERNAL_InRoomViewChange(STATE_CHANGE_ROOM, const std::string&, ROOM_MP*) {}
void INTERNAL_SERVER_onCreateMatch(const std::string&, const std::string&) {}
void INTERNAL_SERVER_onJoinMatch(const std::string&, const std::string&, const std::string&) {}
void INTERNAL_SERVER_onQuitMatch(const std::string&, const std::string&, bool, int) {}
void INTERNAL_SERVER_onStartMatch(const std::string&, const std::string&, const std::string&, const std::string&,
                                  bool) {}
// Gives 0 for on and off alike, since the flag is ignored.
int INTERNAL_onToggleMultiplayerService(bool) { return 0; }

} // namespace MP
} // namespace Play
} // namespace WyxExtension
