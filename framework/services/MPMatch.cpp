/*
 * Runs one two-player match around a single room, __wyx_room_handler, which is set by creating a
 * room or by cloning a listed one. Room events then arrive and are split by role, host or joined
 * player, and move the room between IDLE, FULL and PLAYING. Starting needs a FULL room, and the
 * frame update runs its keep-alive timers just while PLAYING. Quitting, a refused creation or a
 * removed room empties the handler, so code that may trigger one of these must not use its room
 * pointer afterwards. Messages that need the owner's name have to be shown before that.
 */
#include "framework/services/MPMatch.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/core/UserData.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/MPRoomList.h"

namespace WyxExtension {
namespace Play {
namespace MP {

// Time since the verify step last flipped; creating or joining a room also sets it to zero.
float __wyx_interval_time_to_confirm_alive = 0.0f;
// Time in play without a keyword from the peer. INTERNAL_WYX_callbackReceveData zeroes it, and
// reaching kKeepAliveSeconds ends the match.
float __wyx_interval_time_to_make_sure_players_alive = 0.0f;
int32_t __wyx_mp_verify_step = 0;
namespace {
// The keywords are what peers send, byte for byte: a protocol constant, not a secret.
const char g_verifyKeys[2][kVerifyKeyLength] = {
    {'j', 'w', 'l', '-', 'v', 'g', 'x', 'y', 'r', '-', '4', '1', '3', '1'},
    {'w', 'y', 'x', '-', 'a', 'y', 'o', 'o', 'k', '-', '2', '0', '2', '0'},
};
} // namespace
// These refer to plain byte arrays whose initialisers add no terminator, so compare them by
// kVerifyKeyLength and not as C strings.
const VerifyKey& VERIFY_KEY_0 = g_verifyKeys[0];
const VerifyKey& VERIFY_KEY_1 = g_verifyKeys[1];

namespace {

// Replaces getRandom while set; INTERNAL_resetMP empties it again.
std::function<int(int, int, int)> g_randomSource;

int Random(int low, int high, int excluded) {
    return g_randomSource ? g_randomSource(low, high, excluded) : getRandom(low, high, excluded);
}

// The player id of the room's first player (null when it has none).
const std::string* FirstPlayerId(const ROOM_MP& room) {
    return room.players.empty() ? nullptr : &room.players.begin()->first;
}

// Makes this the single player and the room FULL. The arguments must not refer into room.players,
// because that is cleared before they are read.
void OnlyPlayer(ROOM_MP& room, const std::string& id, const std::string& name) {
    room.players.clear();
    room.players.emplace(id, name);
    room.status = ROOM_FULL;
}

// Values can arrive still wrapped in JSON quotes, and "QUIT" with its quotes would fail the
// comparison with the bare word. Quotes inside the text are dropped as well.
std::string WithoutQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '"') out += c;
    return out;
}

void Toast(const std::string& text) { showSystemToast(text, kToastDelaySeconds, kToastDurationSeconds); }

// The host's view: an added key is a player id, unless it is "status" with the value QUIT, which
// empties the room. The room accepts one player, and the first to arrive holds the place.
void ChangeAsHost(ROOM_MP& room, const std::string& key, const std::string& value, STATE_CHANGE_ROOM event) {
    const bool statusQuit = key == "status" && value == "QUIT";
    switch (event) {
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD:
        if (statusQuit) {
            const bool wasPlaying = room.status == ROOM_PLAYING;
            room.players.clear();
            if (wasPlaying) INTERNAL_handleMPErrorCode(ERROR_CODE_BEGIN_GAME);
            room.status = ROOM_IDLE;
        } else if (const std::string* first = FirstPlayerId(room); !first) {
            OnlyPlayer(room, key, value);
        } else if (*first == key) {
            // The same player reported again while the room is FULL changes nothing.
            if (room.status != ROOM_FULL) OnlyPlayer(room, key, value);
        } else {
            // A second player while one is in: the first keeps the place.
            room.status = ROOM_FULL;
        }
        break;
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_CHANGE:
        if (statusQuit) {
            room.players.clear();
            room.status = ROOM_IDLE;
        }
        break;
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE: {
        // The status entry shares the key space with player ids, so its removal says nothing about
        // a player.
        if (key == "status") break;
        const std::string* first = FirstPlayerId(room);
        // Just the departure of the player who holds the place matters. Someone turned away
        // earlier can leave without emptying the room.
        if (room.status == ROOM_IDLE || !first || *first != key) break;
        if (room.status == ROOM_PLAYING) {
            INTERNAL_handleMPErrorCode(ERROR_CODE_IN_GAME);
            onStopAllMPService(); // the room is gone afterwards
        } else {
            room.players.clear();
            room.status = ROOM_IDLE;
        }
        break;
    }
    default: break;
    }
}

// The joined player's view: the room status follows the host's, and removal of this player's own
// id means having been kicked.
void ChangeAsPlayer(ROOM_MP& room, const std::string& key, const std::string& value, STATE_CHANGE_ROOM event) {
    switch (event) {
    case STATE_CHANGE_ROOM_IN_ROOM_CHANGE:
        if (key == "status") room.status = INTERNAL_convertStringToRoomState(value);
        if (room.status == ROOM_PLAYING) {
            const std::string start =
                INTERNAL_formStartText(INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID), room.owner_id);
            (void)start; // no transport carries it in this system
            INTERNAL_WYX_log(
                "[Multiplayer] : INTERNAL_onChangeInRoomView : INTERNAL_SERVER_onStartMatch : start the match");
        }
        break;
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD:
        // The first player seen holds the place; later ones are ignored, which is how the removal
        // case can tell a kicked player from one who never got in.
        if (room.players.empty()) OnlyPlayer(room, key, value);
        break;
    case STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE: {
        if (room.status == ROOM_PLAYING) {
            onStopAllMPService(); // no toast during a match
            break;
        }
        const std::string playerId = INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID);
        if (room.status != ROOM_FULL || key != playerId) break;
        // The message needs the owner's name, so it must come before INTERNAL_WYX_onQuitMatch
        // destroys the room.
        INTERNAL_handleMPErrorCode(ERROR_CODE_KICKED);
        const std::string* first = FirstPlayerId(room);
        // If this player held the place, or nobody did, the room is banned as well. With p1 in the
        // place and this player being p2, the removal quits without a ban.
        if (!first || *first == playerId) {
            room.players.clear();
            room.status = ROOM_IDLE;
            // The room reference is dead after this call, so the players and status are set first
            // and nothing follows.
            INTERNAL_WYX_onQuitMatch(QUIT_ROOM_KICKED_BAN);
        } else {
            INTERNAL_WYX_onQuitMatch(QUIT_ROOM_KICKED);
        }
        break;
    }
    default: break;
    }
}

} // namespace

namespace {
// An id is a JSON key of the start text: quotes, backslashes and control characters are
// escaped so that no id can end the key early or add members of its own.
std::string JsonKey(const std::string& id) {
    std::string out;
    // The unsigned type matters: as signed char, the bytes of a UTF-8 id would be negative and
    // fall into the control-character branch.
    for (unsigned char c : id) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
} // namespace

// Builds an object with both ids as keys and empty values: ids a and b give {"a":"","b":""}. The
// caller's own id goes first.
std::string INTERNAL_formStartText(const std::string& first, const std::string& second) {
    return "{\"" + JsonKey(first) + "\":\"\",\"" + JsonKey(second) + "\":\"\"}";
}

void INTERNAL_setRandomSource(std::function<int(int, int, int)> source) { g_randomSource = std::move(source); }

// ---- Create, find, join ----------------------------------------------------------------------

void INTERNAL_WYX_onCreateMatch() {
    // A user handles one room at a time, whether created or joined, so an existing one is kept and
    // the request dropped.
    if (__wyx_room_handler) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : onCreateMatch this user already host a room !");
        return;
    }
    const int64_t now = INTERNAL_getRoomClock();
    const size_t listed = __wyx_multiplayer_list_available_room.size();
    const std::string playerId = INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID);
    const std::string device = getDeviceID();
    auto room = std::make_unique<ROOM_MP>();
    room->ID = "room_id_" + playerId + "_" + device;
    // Numbered from the rooms listed at this moment: with three listed the name is Room 4. It is a
    // label and need not be unique; the ID is built from player and device.
    room->name = "Room " + std::to_string(listed + 1);
    room->owner = INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_DISPLAY_NAME);
    room->owner_id = playerId;
    room->owner_device = device;
    room->status = ROOM_IDLE;
    room->time = now;
    room->duration = kRoomDuration;
    // The local pointer is null after the move, so the log below reads through the handler.
    __wyx_room_handler = std::move(room);
    __wyx_interval_time_to_confirm_alive = 0.0f;
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onCreateMatch : room id %s & json_data %s",
                     __wyx_room_handler->ID.c_str(), INTERNAL_createJsonRoom(__wyx_room_handler.get()).c_str());
}

void INTERNAL_WYX_onFindMatch(bool /*unused*/) {
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onFindMatch : ");
    std::vector<std::string> open;
    // Banned rooms are left out, so a player who was kicked with a ban is not matched straight
    // back into the same room.
    for (const auto& [id, room] : __wyx_multiplayer_list_available_room)
        if (room->status == ROOM_IDLE && !INTERNAL_isBannedRoom(id)) open.push_back(id);
    if (open.empty()) {
        INTERNAL_WYX_onCreateMatch();
        return;
    }
    const int last = static_cast<int>(open.size()) - 1;
    // The third argument is a value to exclude, and -1 lies outside the range, so every open room
    // can be drawn.
    const int index = Random(0, last, -1);
    // An installed random source may return anything, and the index is used on the vector without
    // a further check.
    if (index < 0 || index > last) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onFindMatch : drawn index %d outside 0..%d", index,
                         last);
        return;
    }
    INTERNAL_WYX_onJoinMatch(open[static_cast<size_t>(index)]);
}

void INTERNAL_WYX_onJoinMatch(const std::string& roomId) {
    if (__wyx_room_handler) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onJoinMatch this user already handle a room !");
        return;
    }
    auto it = __wyx_multiplayer_list_available_room.find(roomId);
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onJoinMatch : room id %s ", roomId.c_str());
    // A listed room can be joined when it is IDLE and has no player; both are tested on the
    // listing as last received.
    if (it == __wyx_multiplayer_list_available_room.end() || it->second->status != ROOM_IDLE ||
        !it->second->players.empty()) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : onJoinMatch room id %s is invalid !", roomId.c_str());
        return;
    }
    if (it->second->owner_id == INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onJoinMatch same name ID with owner !");
        INTERNAL_handleMPErrorCode(ERROR_CODE_SAME_NAME_ROOM);
        return;
    }
    // The handler gets its own copy, so later changes to it leave the listing alone. This player
    // is not added here; the players are filled by the events in ChangeAsPlayer.
    __wyx_room_handler = it->second->clone();
    __wyx_interval_time_to_confirm_alive = 0.0f;
}

// ---- Start, kick, quit -----------------------------------------------------------------------

void INTERNAL_WYX_onStartMatch() {
    ROOM_MP* room = __wyx_room_handler.get();
    if (!room) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onStartMatch : this user dont handle any room !");
        return;
    }
    if (room->status != ROOM_FULL) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onStartMatch : this room is not full so cannot start !");
        return;
    }
    // The start text below reads the first player, which must not be done on an empty container,
    // so FULL alone is not relied on.
    if (room->players.empty()) {
        INTERNAL_WYX_log(
            "[Multiplayer] : ERROR : INTERNAL_WYX_onStartMatch : this room dont have player to join, so dont start !");
        return;
    }
    if (!room->isHost()) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onStartMatch : non-host player cannot start the game !");
        return;
    }
    // From here on INTERNAL_WYX_UpdateMP counts its keep-alive timers for this room.
    room->status = ROOM_PLAYING;
    const std::string start =
        INTERNAL_formStartText(INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID), room->players.begin()->first);
    (void)start; // no transport carries it in this system
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onStartMatch : INTERNAL_SERVER_onStartMatch : start the match");
}

void INTERNAL_WYX_onKickPlayer() {
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onKickPlayer");
    ROOM_MP* room = __wyx_room_handler.get();
    if (!room) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onKickPlayer : this user dont handle any room !");
        return;
    }
    if (!room->isHost()) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onKickPlayer : non-host cannot kick player !");
        return;
    }
    if (room->status == ROOM_FULL) {
        room->status = ROOM_IDLE;
        room->players.clear();
        INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onKickPlayer : room id %s & json_data %s", room->ID.c_str(),
                         INTERNAL_createJsonRoom(room).c_str());
        return;
    }
    INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_onKickPlayer : this room is not full so cannot kick !");
    room->players.clear();
    if (room->status != ROOM_PLAYING) room->status = ROOM_IDLE;
}

// Ends this user's part in the room, for host and player alike. The role, the ban and the log all
// read the room, so the handler is emptied last. Just a joined player's KICKED_BAN bans the room,
// and just a host clears the remembered room id.
void INTERNAL_WYX_onQuitMatch(STATE_QUIT_ROOM reason) {
    ROOM_MP* room = __wyx_room_handler.get();
    if (!room) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : onQuitMatch this user dont handle any room !");
        return;
    }
    const bool host = room->isHost();
    if (!host) {
        if (room->status != ROOM_PLAYING) room->status = ROOM_IDLE;
        room->players.clear();
        if (reason == QUIT_ROOM_KICKED_BAN) INTERNAL_banRoom(room->ID);
    }
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_WYX_onQuitMatch : room id %s & json_data %s", room->ID.c_str(),
                     INTERNAL_createJsonRoom(room).c_str());
    if (host) setUserDataString(kKeyHostRoomId, "");
    __wyx_room_handler.reset();
}

void INTERNAL_onLeaveMatch() {
    INTERNAL_WYX_log("[Multiplayer] : INTERNAL_onLeaveMatch");
    INTERNAL_WYX_onQuitMatch(QUIT_ROOM_LEAVE);
}

// ---- Events inside the room ------------------------------------------------------------------

void INTERNAL_onCreateInRoomView(const std::string& roomId, const std::string& json) {
    // Both texts filled means the room was accepted. The id is remembered only if it still names
    // the room this user hosts, so a late answer for an earlier room is ignored.
    if (!roomId.empty() && !json.empty()) {
        if (__wyx_room_handler && __wyx_room_handler->ID == roomId && __wyx_room_handler->isHost())
            setUserDataString(kKeyHostRoomId, roomId);
        return;
    }
    // The service refused the room.
    __wyx_room_handler.reset();
    setUserDataString(kKeyHostRoomId, "");
}

void INTERNAL_onChangeInRoomView(const std::string& key, const std::string& value, STATE_CHANGE_ROOM event) {
    // The chosen branch may destroy the room, so it is the last step and room is not used after
    // it.
    ROOM_MP* room = __wyx_room_handler.get();
    if (!room) return;
    const std::string text = WithoutQuotes(value);
    if (room->isHost())
        ChangeAsHost(*room, key, text, event);
    else
        ChangeAsPlayer(*room, key, text, event);
}

void INTERNAL_onRemoveInRoomView(const std::string& /*key*/, const std::string& /*value*/) {
    // The host-quit message reads the owner's name and status, so it precedes the reset. If
    // stopping the services already emptied the handler, the reset does nothing.
    if (__wyx_room_handler && !__wyx_room_handler->isHost()) {
        if (__wyx_room_handler->status == ROOM_PLAYING)
            onStopAllMPService();
        else
            INTERNAL_handleMPErrorCode(ERROR_CODE_HOST_QUIT);
    }
    __wyx_room_handler.reset();
}

// ---- Keep-alive and toasts -------------------------------------------------------------------

void INTERNAL_WYX_UpdateMP(float elapsedSeconds) {
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds < 0.0f) {
        // A broken frame time would freeze every timer for good (NaN never reaches a limit).
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_UpdateMP : elapsed time %f ignored",
                         static_cast<double>(elapsedSeconds));
        elapsedSeconds = 0.0f;
    }
    // Runs ahead of the room check so that bans keep ageing while no match is in play.
    INTERNAL_updateBannedRooms(elapsedSeconds);
    if (!__wyx_room_handler || __wyx_room_handler->status != ROOM_PLAYING) return;
    __wyx_interval_time_to_confirm_alive += elapsedSeconds;
    __wyx_interval_time_to_make_sure_players_alive += elapsedSeconds;
    // The timer restarts from zero and any excess is dropped, so one long frame flips the step
    // once and not several times.
    if (__wyx_interval_time_to_confirm_alive >= kVerifyStepSeconds) {
        __wyx_interval_time_to_confirm_alive = 0.0f;
        __wyx_mp_verify_step = __wyx_mp_verify_step == 0 ? 1 : 0;
    }
    if (__wyx_interval_time_to_make_sure_players_alive >= kKeepAliveSeconds) {
        __wyx_interval_time_to_make_sure_players_alive = 0.0f;
        onStopAllMPService();
        INTERNAL_handleMPErrorCode(ERROR_CODE_CONNECTION_LOST);
    }
}

// Returns true for data meant for the game, even when no callback is set, and false for a keyword
// or a missing buffer. A keyword must match in full length and content, so a message that merely
// starts with one is passed on. Game data itself does not reset the silence timer.
bool INTERNAL_WYX_callbackReceveData(const char* data, unsigned length) {
    if (data && length == kVerifyKeyLength &&
        (std::memcmp(data, VERIFY_KEY_0, kVerifyKeyLength) == 0 ||
         std::memcmp(data, VERIFY_KEY_1, kVerifyKeyLength) == 0)) {
        __wyx_interval_time_to_make_sure_players_alive = 0.0f;
        return false;
    }
    // A null pointer with length 0 is not an error and still reaches the callback as an empty
    // message.
    if (!data && length > 0) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_WYX_callbackReceveData : no bytes for a length of %u",
                         length);
        return false;
    }
    if (__wyx_callback_receive_data_mp) {
        // The copy lets the callback replace or clear the global while it is running.
        const ReceiveDataCallback callback = __wyx_callback_receive_data_mp;
        callback(data, length);
    }
    return true;
}

// Returns 0 once a message has been shown and the code itself when there was none, either because
// the code is unknown or because the room it needs is absent.
int INTERNAL_handleMPErrorCode(ERROR_CODE code) {
    const ROOM_MP* room = __wyx_room_handler.get();
    switch (code) {
    case ERROR_CODE_KICKED:
        if (!room) return code;
        // The owner's name comes from the room service: it is placed, never used as a format.
        Toast("You have been kicked by " + room->owner + " !");
        return 0;
    case ERROR_CODE_HOST_QUIT:
        // In a PLAYING room this message is withheld; INTERNAL_onRemoveInRoomView stops the
        // services in that case instead.
        if (!room || (room->status != ROOM_IDLE && room->status != ROOM_FULL)) return code;
        Toast("The host " + room->owner + " have quit the game !");
        return 0;
    case ERROR_CODE_CONNECTION_LOST:
        Toast("Your connection to your opponent has been lost.\nThe game is disconnected.");
        return 0;
    case ERROR_CODE_BEGIN_GAME: Toast("Have issue when begin the game."); return 0;
    case ERROR_CODE_IN_GAME: Toast("Have issue in game.\nThe game is disconnected."); return 0;
    case ERROR_CODE_SAME_NAME_ROOM:
        Toast("Could-not join the room that have same name.\nTry another room please !");
        return 0;
    }
    return code;
}

// Brings the shared multiplayer state back to empty, including the callbacks, queues, bans, timers
// and the random source. It shows no message and does not go through the quit path, so the
// remembered host room id in the user data stays.
void INTERNAL_resetMP() {
    __wyx_multiplayer_list_available_room.clear();
    __wyx_room_handler.reset();
    __wyx_list_banned_room.clear();
    for (auto& entry : __wyx_player_id_params) entry.clear();
    __wyx_mp_name_db.clear();
    __wyx_callback_room_handler = nullptr;
    __wyx_callback_receive_data_mp = nullptr;
    __wyx_queue_data_receive.clear();
    __wyx_queue_data_send.clear();
    __wyx_interval_time_to_confirm_alive = 0.0f;
    __wyx_interval_time_to_make_sure_players_alive = 0.0f;
    __wyx_mp_verify_step = 0;
    g_randomSource = nullptr;
    __wyx_use_firebase_feature = false;
}

} // namespace MP
} // namespace Play
} // namespace WyxExtension
