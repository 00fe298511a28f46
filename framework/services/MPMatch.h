#pragma once
// The multiplayer match as the local player lives it: create, find and join a room, start the
// match, remove the other player, quit, follow the changes the room service reports inside
// the room, watch during a match that the opponent still sends its keep-alive, and tell the
// player of failures in short toasts.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/services/MPRoom.h"

namespace WyxExtension {
namespace Play {
namespace MP {

// Why the local player leaves a room.
enum STATE_QUIT_ROOM : int32_t {
    QUIT_ROOM_LEAVE = 1,      // the player leaves
    QUIT_ROOM_KICKED_BAN = 2, // the host removed the player; the room is banned for a while
    QUIT_ROOM_KICKED = 4,     // removed without a ban
};

enum ERROR_CODE : int32_t {
    ERROR_CODE_KICKED = 0,
    ERROR_CODE_HOST_QUIT = 1,
    ERROR_CODE_CONNECTION_LOST = 2,
    ERROR_CODE_BEGIN_GAME = 3,
    ERROR_CODE_IN_GAME = 4,
    ERROR_CODE_SAME_NAME_ROOM = 5,
};

inline constexpr float kToastDelaySeconds = 0.1f;
inline constexpr float kToastDurationSeconds = 3.0f;
inline constexpr float kVerifyStepSeconds = 5.0f;
inline constexpr float kKeepAliveSeconds = 13.0f;
inline constexpr unsigned kVerifyKeyLength = 14;

extern float __wyx_interval_time_to_confirm_alive;
extern float __wyx_interval_time_to_make_sure_players_alive;
extern int32_t __wyx_mp_verify_step;
// The two keep-alive keywords, 14 bytes each without a terminator, the second stored right
// after the first: two views of one 28-byte array.
using VerifyKey = char[kVerifyKeyLength];
extern const VerifyKey& VERIFY_KEY_0;
extern const VerifyKey& VERIFY_KEY_1;

void INTERNAL_WYX_onCreateMatch();
void INTERNAL_WYX_onFindMatch(bool unused);
void INTERNAL_WYX_onJoinMatch(const std::string& roomId);
void INTERNAL_WYX_onStartMatch();
void INTERNAL_WYX_onKickPlayer();
void INTERNAL_WYX_onQuitMatch(STATE_QUIT_ROOM reason);
void INTERNAL_onLeaveMatch();

void INTERNAL_onCreateInRoomView(const std::string& roomId, const std::string& json);
void INTERNAL_onChangeInRoomView(const std::string& key, const std::string& value, STATE_CHANGE_ROOM event);
void INTERNAL_onRemoveInRoomView(const std::string& key, const std::string& value);

// The game calls it regularly with the seconds since the previous call.
void INTERNAL_WYX_UpdateMP(float elapsedSeconds);
// True when the data went to the game; a keep-alive keyword is taken here and gives false.
bool INTERNAL_WYX_callbackReceveData(const char* data, unsigned length);
// 0 after a toast, otherwise the code.
int INTERNAL_handleMPErrorCode(ERROR_CODE code);

#ifdef WYX_FRAMEWORK_PRIVATE
// The start text sent to the room service when a match begins (not sent in this system).
std::string INTERNAL_formStartText(const std::string& first, const std::string& second);
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// The source of random choices: called as getRandom is (low, high, excluded value); by
// default the framework's getRandom. Null restores the default.
void INTERNAL_setRandomSource(std::function<int(int, int, int)> source);
#endif

#ifdef WYX_FRAMEWORK_PRIVATE
// Every process-wide state of the multiplayer module back to load time (tests).
void INTERNAL_resetMP();
#endif

} // namespace MP
} // namespace Play
} // namespace WyxExtension
