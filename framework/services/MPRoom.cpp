/*
 * Turns room records into JSON text and back, and gives states and events their text names. Both
 * directions share the same key names and status texts, so a record written here can be read back
 * by a peer. Reading goes through one parser that fills a local record and hands it out only when
 * the whole text was accepted; the wrapper that builds a room adds logging and restarts a ban. The
 * host test relies on the local identity kept with the room list.
 */
#include "framework/services/MPRoom.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <new>

#include "framework/core/WyxLog.h"
#include "framework/services/MPRoomJson.h"
#include "framework/services/MPRoomList.h"
#include "platform/time/HostClock.h"

namespace WyxExtension {
namespace Play {
namespace MP {

namespace {

// Indexed by the numeric value of STATE_ROOM, so the order must follow the enum. ROOM_INVALID is
// -1 and has no entry.
constexpr const char* kRoomStateTexts[] = {"ROOM_IDLE", "ROOM_FULL", "ROOM_PLAYING", "ROOM_DISABLE"};

// Indexed by STATE_CHANGE_ROOM, 0 to 16: a new event needs its text at the same position here.
constexpr const char* kChangeStateTexts[] = {
    "STATE_CHANGE_ROOM_ADD",
    "STATE_CHANGE_ROOM_CHANGE",
    "STATE_CHANGE_ROOM_REMOVE",
    "STATE_CHANGE_ROOM_CREATE",
    "STATE_CHANGE_ROOM_JOIN",
    "STATE_CHANGE_ROOM_EXIT",
    "STATE_CHANGE_ROOM_START",
    "STATE_CHANGE_ROOM_KICK",
    "STATE_CHANGE_ROOM_REFRESH",
    "STATE_CHANGE_ROOM_START_MP_SERVICE",
    "STATE_CHANGE_ROOM_STOP_MP_SERVICE",
    "STATE_CHANGE_ROOM_IN_ROOM_ADD",
    "STATE_CHANGE_ROOM_IN_ROOM_CHANGE",
    "STATE_CHANGE_ROOM_IN_ROOM_REMOVE",
    "STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD",
    "STATE_CHANGE_ROOM_REMAIN_PLAYER_CHANGE",
    "STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE",
};

using Value = rapidjson::Value;

// The value must be a string. Passing the length keeps text that contains a zero byte whole.
std::string Text(const Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

} // namespace

std::string INTERNAL_convertRoomStateToString(STATE_ROOM state) {
    // The range test guards the array index: -1 or 4 falls through to the invalid text.
    if (state >= ROOM_IDLE && state <= ROOM_DISABLE) return kRoomStateTexts[state];
    return "ROOM_INVALID";
}

STATE_ROOM INTERNAL_convertStringToRoomState(const std::string& text) {
    for (int i = 0; i < 4; ++i)
        if (text == kRoomStateTexts[i]) return static_cast<STATE_ROOM>(i);
    // The text "ROOM_INVALID" also ends here, so that state survives a round trip.
    return ROOM_INVALID;
}

std::string INTERNAL_convertRoomChangeStateToString(STATE_CHANGE_ROOM state) {
    if (state >= STATE_CHANGE_ROOM_ADD && state <= STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE)
        return kChangeStateTexts[state];
    return "STATE_CHANGE_ROOM_INVALID";
}

// Every member is held by value, so the copy shares nothing with the original, players included.
std::unique_ptr<ROOM_MP> ROOM_MP::clone() const { return std::make_unique<ROOM_MP>(*this); }

bool ROOM_MP::isHost() const {
    return owner == INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_DISPLAY_NAME) &&
           owner_id == INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID);
}

// The caller owns the result. Both times start from the member defaults, so only the ID is set.
BANNED_ROOM* BANNED_ROOM::create(const std::string& roomId) {
    auto* ban = new (std::nothrow) BANNED_ROOM;
    if (ban) ban->name = roomId;
    return ban;
}

int64_t INTERNAL_getRoomClock() {
    // UTC on both sides: the host stores it, every reader compares against it, and neither
    // the host's nor the reader's time zone or daylight saving enters.
    return static_cast<int64_t>(std::floor(zvp::HostClock::UnixTime()));
}

// A null room gives an empty string, which the parser refuses as not being JSON.
std::string INTERNAL_createJsonRoom(const ROOM_MP* room) {
    if (!room) return std::string();
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    auto string = [&writer](const std::string& s) {
        writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    };
    writer.StartObject();
    writer.Key("ID");
    string(room->ID);
    writer.Key("name");
    string(room->name);
    writer.Key("owner");
    string(room->owner);
    writer.Key("owner_id");
    string(room->owner_id);
    writer.Key("owner_device");
    string(room->owner_device);
    writer.Key("status");
    string(INTERNAL_convertRoomStateToString(room->status));
    writer.Key("time");
    writer.Int64(room->time);
    writer.Key("duration");
    writer.Int64(room->duration);
    writer.Key(kPlayersKey);
    writer.StartObject();
    // The writer takes strings inside an object alternately as key and value, so each pair must be
    // written id first, then name. The map is sorted, so equal rooms give equal text.
    for (const auto& [id, name] : room->players) {
        string(id);
        string(name);
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool INTERNAL_parseRoomJson(const std::string& json, ParsedRoomJson* out, std::string* reason) {
    auto refuse = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    // The iterative parse keeps deep nesting off the call stack.
    rapidjson::Document doc;
    // The whole text has to be one JSON value: anything but white space after the closing brace is
    // a parse error.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError()) return refuse("the record is not JSON");
    if (!doc.IsObject()) return refuse("the record is not a JSON object");

    // A member that is absent or of another type leaves its default.
    ParsedRoomJson parsed;
    static constexpr const char* kStringKeys[] = {"ID", "name", "owner", "owner_id", "owner_device", "status"};
    // Runs parallel to kStringKeys. The null slot stands for "status", which is converted to the
    // enum instead of copied.
    std::string* const stringFields[] = {&parsed.room.ID,       &parsed.room.name,         &parsed.room.owner,
                                         &parsed.room.owner_id, &parsed.room.owner_device, nullptr};
    for (size_t i = 0; i < std::size(kStringKeys); ++i) {
        auto it = doc.FindMember(kStringKeys[i]);
        if (it == doc.MemberEnd() || !it->value.IsString()) continue;
        if (stringFields[i]) {
            *stringFields[i] = Text(it->value);
            if (i == 0) parsed.hasID = true;
        } else {
            // An unknown status text becomes ROOM_INVALID and still counts as given.
            parsed.room.status = INTERNAL_convertStringToRoomState(Text(it->value));
            parsed.hasStatus = true;
        }
    }
    static constexpr const char* kIntegerKeys[] = {"time", "duration"};
    int64_t* const integerFields[] = {&parsed.room.time, &parsed.room.duration};
    for (size_t i = 0; i < std::size(kIntegerKeys); ++i) {
        auto it = doc.FindMember(kIntegerKeys[i]);
        // A fraction such as 1.5, or a number beyond 64 signed bits, is not taken and the field
        // stays 0.
        if (it != doc.MemberEnd() && it->value.IsInt64()) *integerFields[i] = it->value.GetInt64();
    }
    auto players = doc.FindMember(kPlayersKey);
    // The older key is tried only when the first is absent; a first key holding another type does
    // not lead here.
    if (players == doc.MemberEnd()) players = doc.FindMember(kPlayersKeyAlternative);
    if (players != doc.MemberEnd() && players->value.IsObject()) {
        for (const auto& member : players->value.GetObject()) {
            // One bad name refuses the whole record, and out is still untouched at this point.
            if (!member.value.IsString()) return refuse("a player's name is not a string");
            // A repeated player id keeps its first name.
            parsed.room.players.emplace(Text(member.name), Text(member.value));
        }
        parsed.hasPlayers = true;
    }
    // With a null out the call only checks the text.
    if (out) *out = std::move(parsed);
    return true;
}

std::unique_ptr<ROOM_MP> INTERNAL_createRoomFromJson(const std::string& json) {
    ParsedRoomJson parsed;
    std::string reason;
    if (!INTERNAL_parseRoomJson(json, &parsed, &reason)) {
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_createRoomFromJson have issue with read json data");
        INTERNAL_WYX_log("[Multiplayer] : ERROR : INTERNAL_createRoomFromJson : %s", reason.c_str());
        return nullptr;
    }
    // Reading a record has this side effect: if the ID in the text is banned, its ban starts
    // again, for example from 3 seconds left back to 8.
    if (parsed.hasID) INTERNAL_checkResetTimeBannedRoom(parsed.room.ID);
    return std::make_unique<ROOM_MP>(std::move(parsed.room));
}

} // namespace MP
} // namespace Play
} // namespace WyxExtension
