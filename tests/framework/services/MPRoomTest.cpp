// Multiplayer rooms: the text forms, the room record's JSON in both directions and what is
// refused, the room list and its age filter, room changes, bans, the room-event hub and the
// service's start and stop.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "framework/services/MPRoomJson.h"
#include "platform/device/Device.h"
#include "tests/framework/services/MPFixture.h"

namespace {

using namespace WyxExtension::Play::MP;
using zvtest::MPTest;

// Returns a borrowed pointer into the module's own list, or null when the id is not listed. The
// map entry keeps ownership, so the pointer is good only while that entry stays.
ROOM_MP* Listed(const std::string& id) {
    auto it = __wyx_multiplayer_list_available_room.find(id);
    return it == __wyx_multiplayer_list_available_room.end() ? nullptr : it->second.get();
}

TEST(MPTextForms, RoomStatesReadBackBothWays) {
    // Values outside 0 to 3 are cast into the enum on purpose: whatever integer arrives, the
    // converter must answer with ROOM_INVALID's text and not index past its names.
    const struct {
        int value;
        const char* text;
    } rows[] = {{0, "ROOM_IDLE"},     {1, "ROOM_FULL"},    {2, "ROOM_PLAYING"},  {3, "ROOM_DISABLE"},
                {-1, "ROOM_INVALID"}, {4, "ROOM_INVALID"}, {-2, "ROOM_INVALID"}, {INT_MAX, "ROOM_INVALID"}};
    for (const auto& row : rows)
        EXPECT_EQ(INTERNAL_convertRoomStateToString(static_cast<STATE_ROOM>(row.value)), row.text) << row.value;
    // Only the four real states are tried here, since for them text and value are exact inverses.
    // Out-of-range values are not: 4 is written as ROOM_INVALID and would come back as -1.
    for (int v = 0; v <= 3; ++v)
        EXPECT_EQ(INTERNAL_convertStringToRoomState(INTERNAL_convertRoomStateToString(static_cast<STATE_ROOM>(v))), v);
    // Matching is exact. Another case, a trailing space or a newline makes the text unknown, and
    // the text ROOM_INVALID reads as the same state as an unknown one.
    for (const char* other : {"ROOM_INVALID", "room_idle", "Room_Full", "ROOM_IDLE ", "", "ROOM_PLAYING\n"})
        EXPECT_EQ(INTERNAL_convertStringToRoomState(other), ROOM_INVALID) << other;
}

TEST(MPTextForms, RoomEventsHaveTheirSeventeenNames) {
    // The position in this array is the expected enum value, so the order matters: the loop below
    // compares names[v] with the text for v. An event inserted in the middle would shift each one
    // after it.
    const char* const names[] = {"STATE_CHANGE_ROOM_ADD",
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
                                 "STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE"};
    // Keeps the loop below within the array: its bound of 17 is written out by hand.
    ASSERT_EQ(std::size(names), 17u);
    for (int v = 0; v < 17; ++v)
        EXPECT_EQ(INTERNAL_convertRoomChangeStateToString(static_cast<STATE_CHANGE_ROOM>(v)), names[v]) << v;
    // Pins two numbers directly, because the loop alone would not show which constant a value
    // belongs to. STATE_CHANGE_ROOM_START is names[6], and the last event is names[16].
    EXPECT_EQ(STATE_CHANGE_ROOM_START, 6);
    EXPECT_EQ(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, 16);
    for (int v : {-1, 17, 1000})
        EXPECT_EQ(INTERNAL_convertRoomChangeStateToString(static_cast<STATE_CHANGE_ROOM>(v)),
                  "STATE_CHANGE_ROOM_INVALID");
}

// ---- The record's JSON ------------------------------------------------------------------------

class MPRoomJsonTest : public MPTest {};

TEST_F(MPRoomJsonTest, AOnePlayerRoomIsWrittenWithNineMembersInOrderPlayersLast) {
    ROOM_MP room;
    room.ID = "r1";
    room.name = "Room 1";
    room.owner = "Ann";
    room.owner_id = "P-1";
    room.owner_device = "D-1";
    room.status = ROOM_FULL;
    room.players = {{"P-2", "Bob"}};
    room.time = 1772366400;
    room.duration = 21600;
    // The whole text is compared, so indentation, member order and the lack of a final newline all
    // count. Status is written as its name, while time and duration are bare numbers.
    EXPECT_EQ(INTERNAL_createJsonRoom(&room),
              "{\n"
              "    \"ID\": \"r1\",\n"
              "    \"name\": \"Room 1\",\n"
              "    \"owner\": \"Ann\",\n"
              "    \"owner_id\": \"P-1\",\n"
              "    \"owner_device\": \"D-1\",\n"
              "    \"status\": \"ROOM_FULL\",\n"
              "    \"time\": 1772366400,\n"
              "    \"duration\": 21600,\n"
              "    \"remain_players\": {\n"
              "        \"P-2\": \"Bob\"\n"
              "    }\n"
              "}");
    // A null room gives empty text, which the reader refuses as no JSON, so the two functions
    // agree that there is no record.
    EXPECT_EQ(INTERNAL_createJsonRoom(nullptr), "");
}

TEST_F(MPRoomJsonTest, RecordsRoundTrip) {
    // Left at its defaults, so a record with nothing filled in must also survive writing and
    // reading.
    ROOM_MP plain;
    ROOM_MP full;
    full.ID = "room_id_P-1_D-1";
    // Mixes what the writer has to escape (quotes, a backslash, a tab, a newline) with multi-byte
    // UTF-8, which must come back byte for byte.
    full.name = "Salle \"café\" \\ \xE6\x97\xA5\xE6\x9C\xAC \t\n";
    // The NUL is added as a counted string, since appending a literal would stop at it. The name
    // only survives if neither direction treats it as a C string.
    full.name += std::string(1, '\0') + "after nul";
    // Percent signs would be altered if a field were ever passed as a format string.
    full.owner = "%s%n";
    full.owner_id = "P-1";
    full.owner_device = "D-1";
    full.status = ROOM_PLAYING;
    // An empty name and an empty id are both legal entries. The map orders them by id, so the
    // written order does not depend on the order given here.
    full.players = {{"P-2", "Bob"}, {"P-0", ""}, {"", "no id"}};
    // The two ends of the 64-bit range. INT64_MAX has no exact double, so a reader going through
    // floating point would fail here.
    full.time = INT64_MIN;
    full.duration = INT64_MAX;
    ROOM_MP invalid = full;
    invalid.status = static_cast<STATE_ROOM>(7); // written as ROOM_INVALID, read back as -1
    // A negative time is kept as it is; reading a record does not judge its age, which is left to
    // the room list.
    invalid.time = -5;
    for (const ROOM_MP* room : {&plain, &full, &invalid}) {
        const std::string text = INTERNAL_createJsonRoom(room);
        auto back = INTERNAL_createRoomFromJson(text);
        // Stops the test before the dereferences below, and prints the text that could not be
        // read.
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->ID, room->ID);
        EXPECT_EQ(back->name, room->name);
        EXPECT_EQ(back->owner, room->owner);
        EXPECT_EQ(back->owner_id, room->owner_id);
        EXPECT_EQ(back->owner_device, room->owner_device);
        // Status is the one field that may differ after the trip: 7 has no name of its own, so it
        // is written as ROOM_INVALID.
        EXPECT_EQ(back->status, room == &invalid ? ROOM_INVALID : room->status);
        EXPECT_EQ(back->players, room->players);
        EXPECT_EQ(back->time, room->time);
        EXPECT_EQ(back->duration, room->duration);
        // And the copy the module keeps for a joined room.
        auto copy = back->clone();
        // Comparing the two texts covers all nine written members of the clone at once.
        EXPECT_EQ(INTERNAL_createJsonRoom(copy.get()), INTERNAL_createJsonRoom(back.get()));
    }
}

TEST_F(MPRoomJsonTest, AbsentMembersKeepTheDefaultsAndBothPlayerKeysAreRead) {
    // An empty object is a valid record, unlike empty text. With its time at 0 it is far too old
    // for the room list, though.
    auto empty = INTERNAL_createRoomFromJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ID, "");
    EXPECT_EQ(empty->status, ROOM_INVALID);
    EXPECT_EQ(empty->time, 0);
    EXPECT_EQ(empty->duration, 0);
    EXPECT_TRUE(empty->players.empty());

    // Covers two things at once: the older key "remain_player" still fills the players, and an
    // unknown member is skipped together with everything nested in it.
    auto old = INTERNAL_createRoomFromJson(R"({"remain_player":{"P-2":"Bob"},"unknown":[1,{"x":null}]})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->players, (std::map<std::string, std::string>{{"P-2", "Bob"}}));

    // Both keys: the one records are written with wins.
    auto both = INTERNAL_createRoomFromJson(R"({"remain_player":{"P-2":"Bob"},"remain_players":{"P-3":"Cy"}})");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->players, (std::map<std::string, std::string>{{"P-3", "Cy"}}));

    // A repeated player keeps the first name.
    auto repeated = INTERNAL_createRoomFromJson(R"({"remain_players":{"P-2":"Bob","P-2":"Eve"}})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->players.at("P-2"), "Bob");
}

// A member of another type leaves its default and the record is made; only text that is no
// JSON object, or a player's name that is not a string, refuses it: no record, a log line,
// and no ban renewed from its "ID".
TEST_F(MPRoomJsonTest, MembersOfAnotherTypeLeaveTheirDefaults) {
    // Most rows pair the wrongly typed member with a good one, sometimes placed after it, to show
    // that reading goes on past the mismatch. Two rows sit near a plausible value: status 0 would
    // be ROOM_IDLE as a number yet stays ROOM_INVALID, and 9223372036854775808 is one more than
    // INT64_MAX, so time stays 0 rather than wrapping or being clamped.
    const struct {
        const char* name;
        std::string json;
        std::function<bool(const ROOM_MP&)> holds;
    } kept[] = {
        {"ID number", R"({"ID":5,"name":"n"})", [](const ROOM_MP& r) { return r.ID.empty() && r.name == "n"; }},
        {"name null", R"({"ID":"r8","name":null})", [](const ROOM_MP& r) { return r.ID == "r8" && r.name.empty(); }},
        {"owner bool", R"({"owner":true,"owner_id":"P-1"})",
         [](const ROOM_MP& r) { return r.owner.empty() && r.owner_id == "P-1"; }},
        {"owner_id array", R"({"owner_id":["P-1"],"owner":"Al"})",
         [](const ROOM_MP& r) { return r.owner_id.empty() && r.owner == "Al"; }},
        {"owner_device object", R"({"owner_device":{},"status":"ROOM_FULL"})",
         [](const ROOM_MP& r) { return r.owner_device.empty() && r.status == ROOM_FULL; }},
        {"status number", R"({"status":0,"name":"n"})", [](const ROOM_MP& r) { return r.status == ROOM_INVALID; }},
        {"time text", R"({"time":"1772366400","duration":21600})",
         [](const ROOM_MP& r) { return r.time == 0 && r.duration == 21600; }},
        {"time fraction", R"({"time":1772366400.5})", [](const ROOM_MP& r) { return r.time == 0; }},
        {"time beyond 64 bits", R"({"time":9223372036854775808})", [](const ROOM_MP& r) { return r.time == 0; }},
        {"duration bool", R"({"duration":false,"time":7})",
         [](const ROOM_MP& r) { return r.duration == 0 && r.time == 7; }},
        {"players array", R"({"remain_players":[],"name":"n"})",
         [](const ROOM_MP& r) { return r.players.empty() && r.name == "n"; }},
        {"players text", R"({"remain_players":"P-2"})", [](const ROOM_MP& r) { return r.players.empty(); }},
    };
    for (const auto& c : kept) {
        auto room = INTERNAL_createRoomFromJson(c.json);
        ASSERT_TRUE(room) << c.name;
        EXPECT_TRUE(c.holds(*room)) << c.name;
    }

    // Most of these texts name "r9" before or around the fault, so a reader that acted on the ID
    // before accepting the whole text would renew the ban and be caught below.
    const struct {
        const char* name;
        std::string json;
    } refused[] = {
        {"player name number", R"({"ID":"r9","remain_players":{"P-2":2}})"},
        {"old players key, name object", R"({"ID":"r9","remain_player":{"P-2":{}}})"},
        {"root array", R"([{"ID":"r9"}])"},
        {"root text", R"("r9")"},
        {"not JSON", R"({"ID":"r9",})"},
        {"trailing bytes", R"({"ID":"r9"} x)"},
        {"empty text", ""},
        {"cut short", R"({"ID":"r9","name":"Ro)"},
    };
    // The only ban in the list, which is why front() is its entry throughout the loop.
    INTERNAL_banRoom("r9");
    for (const auto& c : refused) {
        // Cleared for each row, otherwise the line logged for an earlier row would satisfy the
        // check for this one.
        log.clear();
        // Lowered from the full 8 seconds so that a renewal shows: 1.0 afterwards means the ban
        // was left alone, 8.0 that it was renewed.
        __wyx_list_banned_room.front()->timeLeft = 1.0f;
        EXPECT_FALSE(INTERNAL_createRoomFromJson(c.json)) << c.name;
        EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_createRoomFromJson have issue with read json data"))
            << c.name;
        EXPECT_FLOAT_EQ(__wyx_list_banned_room.front()->timeLeft, 1.0f) << c.name;
    }
    // A record of the room renews its ban, whatever its other members hold.
    EXPECT_TRUE(INTERNAL_createRoomFromJson(R"({"ID":"r9","time":"late"})"));
    // The text in "time" only costs that member its value. The record is still made, so the ban
    // goes from 1.0 back to 8.0.
    EXPECT_FLOAT_EQ(__wyx_list_banned_room.front()->timeLeft, 8.0f);
}

TEST_F(MPRoomJsonTest, LongAndDeeplyNestedTextIsReadWithoutDeepCalls) {
    // Long enough to overrun any modest fixed buffer or length limit on a string member.
    const std::string name(200000, 'a');
    auto longRoom = INTERNAL_createRoomFromJson(R"({"ID":"r1","name":")" + name + R"("})");
    ASSERT_TRUE(longRoom);
    EXPECT_EQ(longRoom->name, name);

    // Far deeper than any call stack would take, in a member the record does not know.
    const int depth = 200000;
    // The nesting is balanced and sits in an unknown member, so it has to be walked to its end
    // before the object can close. A parser that calls itself once per bracket would exhaust the
    // stack.
    std::string nested = R"({"ID":"r1","extra":)";
    nested += std::string(depth, '[') + std::string(depth, ']') + "}";
    auto deep = INTERNAL_createRoomFromJson(nested);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->ID, "r1");
    // Unbalanced: no JSON.
    EXPECT_FALSE(INTERNAL_createRoomFromJson("{\"a\":" + std::string(depth, '[')));
    // Brackets inside strings are text.
    auto quoted = INTERNAL_createRoomFromJson(R"({"ID":"r1","name":"[[[[[[[[[[[[[[[[[[[[{{{{\"[[["})");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->name, "[[[[[[[[[[[[[[[[[[[[{{{{\"[[[");
}

// ---- The room list ----------------------------------------------------------------------------

TEST_F(MPRoomJsonTest, OnlyRecentRoomsNotInPlayAreListed) {
    // The window is 21600 seconds either side of now, both ends included: 21600 is listed and
    // 21601 is not. LLONG_MIN and LLONG_MAX must be turned away without the age calculation
    // overflowing. "no time" and "malformed" both end with time 0 and fail on age, not on parsing.
    // The one-second edges need Now() to give the same second here and when the room is added.
    const struct {
        const char* id;
        std::string json;
        bool listed;
    } cases[] = {
        {"now", RoomJson("x", "P-1", "ROOM_IDLE", Now()), true},
        {"6h old", RoomJson("x", "P-1", "ROOM_IDLE", Now() - 21600), true},
        {"6h and 1s old", RoomJson("x", "P-1", "ROOM_IDLE", Now() - 21601), false},
        {"6h ahead", RoomJson("x", "P-1", "ROOM_FULL", Now() + 21600), true},
        {"6h and 1s ahead", RoomJson("x", "P-1", "ROOM_IDLE", Now() + 21601), false},
        {"playing", RoomJson("x", "P-1", "ROOM_PLAYING", Now()), false},
        {"disabled", RoomJson("x", "P-1", "ROOM_DISABLE", Now()), true},
        {"no time", R"({"status":"ROOM_IDLE"})", false},
        {"earliest time", RoomJson("x", "P-1", "ROOM_IDLE", LLONG_MIN), false},
        {"latest time", RoomJson("x", "P-1", "ROOM_IDLE", LLONG_MAX), false},
        {"malformed", R"({"time":"now"})", false},
    };
    for (const auto& c : cases) {
        // Each row has its own id, so no row is turned away as a duplicate of an earlier one. The
        // records themselves say "x" or nothing, which lets the check below tell the announced id
        // from the written one.
        INTERNAL_addRoom(c.id, c.json);
        EXPECT_EQ(Listed(c.id) != nullptr, c.listed) << c.id;
        // Listed under the announced id, whatever the record says.
        if (Listed(c.id)) { EXPECT_EQ(Listed(c.id)->ID, c.id); }
    }
}

TEST_F(MPRoomJsonTest, RoomTimesAreUtcWhateverTheDevicesTimeZone) {
    // Restores the zone in a destructor because a failing ASSERT returns from the test early, and
    // a leftover zone would affect the tests that run after it.
    struct ZoneGuard {
        ~ZoneGuard() {
            zvp::Locale::Reset();
            zvp::Locale::ApplyTimeZone();
        }
    } guard;
    // The three offsets away from UTC are all larger than the 21600-second window. If local time
    // slipped into the clock, Tokyo's 32400 seconds alone would push a room made a minute ago out
    // of the list.
    const struct {
        const char* zone;
        long offset; // seconds east of UTC on the test's date
    } zones[] = {{"Asia/Tokyo", 32400}, {"America/Los_Angeles", -28800}, {"Pacific/Kiritimati", 50400}, {"UTC", 0}};
    for (const auto& z : zones) {
        zvp::LocaleSettings settings = zvp::Locale::Settings();
        settings.timeZone = z.zone;
        zvp::Locale::Set(settings);
        zvp::Locale::ApplyTimeZone();
        const time_t now = static_cast<time_t>(Now());
        struct tm local {};
        ASSERT_TRUE(localtime_r(&now, &local));
        // Without this check the loop could pass with the zone never applied, proving nothing
        // about time zones.
        ASSERT_EQ(local.tm_gmtoff, z.offset) << z.zone << ": the zone did not take effect";

        // Starts each zone afresh, since "r" is reused and the match created in the last round
        // must not carry over. The identity is set again after the reset because creating a match
        // needs it.
        INTERNAL_resetMP();
        BeMe();
        EXPECT_EQ(INTERNAL_getRoomClock(), Now()) << z.zone;
        // A room made a minute ago by a host anywhere is listed.
        INTERNAL_addRoom("r", RoomJson("r", "P-1", "ROOM_IDLE", Now() - 60));
        EXPECT_TRUE(Listed("r")) << z.zone;
        // And a room made here carries the same UTC seconds.
        INTERNAL_WYX_onCreateMatch();
        ASSERT_TRUE(getCurrentRoom());
        EXPECT_EQ(getCurrentRoom()->time, Now()) << z.zone;
    }
}

TEST_F(MPRoomJsonTest, AddingTwiceOrAddingTheRoomThisDeviceHostedChangesNothing) {
    INTERNAL_addRoom("r1", RoomJson("r1", "P-1", "ROOM_IDLE", Now()));
    // Same id but another owner and status: the first record stays, so the owner is still P-1.
    // Updates are the business of INTERNAL_modifyRoom.
    INTERNAL_addRoom("r1", RoomJson("r1", "P-9", "ROOM_FULL", Now()));
    ASSERT_TRUE(Listed("r1"));
    EXPECT_EQ(Listed("r1")->owner_id, "P-1");
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_addRoom with ID r1 already have in list"));

    // The stored key marks a room this device hosted earlier. The first announcement of that room
    // is swallowed and uses up the key, which is why the same call further down lists it.
    WyxExtension::setUserDataString(kKeyHostRoomId, "mine");
    INTERNAL_addRoom("mine", RoomJson("mine", "P-ME", "ROOM_IDLE", Now()));
    EXPECT_FALSE(Listed("mine"));
    EXPECT_EQ(HostedKey(), "");
    // Announced again later, it is an ordinary room.
    INTERNAL_addRoom("mine", RoomJson("mine", "P-ME", "ROOM_IDLE", Now()));
    EXPECT_TRUE(Listed("mine"));
}

TEST_F(MPRoomJsonTest, ChangesTakeStatusAndPlayersOnly) {
    INTERNAL_addRoom("r1", RoomJson("r1", "P-1", "ROOM_IDLE", Now(), R"({"P-2":"Bob"})"));
    ASSERT_TRUE(Listed("r1"));

    // Every member but "unknown" ones differs from the listed record, so each field that must not
    // change would show it if it did.
    INTERNAL_modifyRoom("r1", R"({"ID":"other","name":"New","owner":"X","time":5,"duration":1,"status":"ROOM_FULL",)"
                              R"("remain_players":{"P-3":"Cy","P-4":"Di"}})");
    // Kept across the calls below, which works because a change is made in the listed record
    // itself and r1 is not removed in this test.
    ROOM_MP* room = Listed("r1");
    EXPECT_EQ(room->status, ROOM_FULL);
    EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-3", "Cy"}, {"P-4", "Di"}}));
    EXPECT_EQ(room->ID, "r1");
    EXPECT_EQ(room->name, "Room of P-1");
    EXPECT_EQ(room->owner, "Owner P-1");
    EXPECT_EQ(room->time, Now());
    EXPECT_EQ(room->duration, 21600);

    // Without players the room has none; without status the status stays.
    INTERNAL_modifyRoom("r1", "{}");
    EXPECT_TRUE(room->players.empty());
    EXPECT_EQ(room->status, ROOM_FULL);
    // A status text that is not recognised is taken as ROOM_INVALID, unlike a missing one, which
    // leaves the status alone. The older players key works here too.
    INTERNAL_modifyRoom("r1", R"({"status":"full","remain_player":{"P-5":"Ed"}})");
    EXPECT_EQ(room->status, ROOM_INVALID);
    EXPECT_EQ(room->players.at("P-5"), "Ed");

    // Text that is no JSON object, or a player's name that is not a string, changes nothing.
    for (const char* bad : {R"({"status":"ROOM_IDLE","remain_players":{"P-6":6}})", R"(["ROOM_IDLE"])", "not json"}) {
        log.clear();
        INTERNAL_modifyRoom("r1", bad);
        EXPECT_EQ(room->status, ROOM_INVALID) << bad;
        EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-5", "Ed"}})) << bad;
        EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_modifyRoom have issue with read json data")) << bad;
    }
    // Any other member of another type is passed over: a status that is no string leaves the
    // status, players that are no object leave the room with none.
    INTERNAL_modifyRoom("r1", R"({"status":1,"remain_players":{"P-6":"Fay"}})");
    EXPECT_EQ(room->status, ROOM_INVALID);
    EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-6", "Fay"}}));
    INTERNAL_modifyRoom("r1", R"({"status":"ROOM_IDLE","time":"x","remain_players":[]})");
    EXPECT_EQ(room->status, ROOM_IDLE);
    EXPECT_TRUE(room->players.empty());

    // A change for a room not listed adds it as an announcement would.
    INTERNAL_modifyRoom("r2", RoomJson("r2", "P-2", "ROOM_IDLE", Now()));
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_modifyRoom with ID r2 failed because the room not found"));
    EXPECT_TRUE(Listed("r2"));
    // Adding by way of a change goes through the same filter as an announcement, so a room in play
    // stays off the list.
    INTERNAL_modifyRoom("r3", RoomJson("r3", "P-3", "ROOM_PLAYING", Now()));
    EXPECT_FALSE(Listed("r3"));

    INTERNAL_removeRoom("r2");
    EXPECT_FALSE(Listed("r2"));
    // Removing a room that is already gone changes nothing and is only logged.
    INTERNAL_removeRoom("r2");
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_removeRoom with ID r2 failed because the room not found"));
}

// ---- Bans -------------------------------------------------------------------------------------

TEST_F(MPRoomJsonTest, BansRunOutAfterEightSecondsOfTicks) {
    INTERNAL_banRoom("r1");
    ASSERT_EQ(__wyx_list_banned_room.size(), 1u);
    EXPECT_EQ(__wyx_list_banned_room[0]->name, "r1");
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[0]->timeLeft, 8.0f);
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[0]->banLength, 8.0f);
    // Ids are compared whole: neither a prefix nor a trailing space matches.
    EXPECT_FALSE(INTERNAL_isBannedRoom("r"));
    EXPECT_FALSE(INTERNAL_isBannedRoom("r1 "));

    // Leaves about 0.1 of the 8 seconds, so the ban still holds; the next tick uses up the rest.
    INTERNAL_WYX_UpdateMP(7.9f);
    EXPECT_TRUE(INTERNAL_isBannedRoom("r1"));
    INTERNAL_WYX_UpdateMP(0.1f);
    EXPECT_FALSE(INTERNAL_isBannedRoom("r1"));

    // Frame by frame on the host clock: still banned at 7.9 s, gone by 8.1 s.
    INTERNAL_banRoom("r2");
    // Ticks are differences of the host clock, taken from this starting point, so the ban sees the
    // same small uneven steps as in a running game.
    double last = zvp::HostClock::Now();
    auto runFrames = [&last](int frames) {
        for (int i = 0; i < frames; ++i) {
            zvp::HostClock::BeginFrame();
            zvp::HostClock::Advance(zvp::HostClock::kFrameSeconds);
            const double now = zvp::HostClock::Now();
            INTERNAL_WYX_UpdateMP(static_cast<float>(now - last));
            last = now;
        }
    };
    // At 60 frames a second, 474 frames are 7.9 s and 12 more make 8.1 s. The margin of 0.1 s on
    // each side absorbs the rounding that builds up over hundreds of float subtractions.
    runFrames(474);
    EXPECT_TRUE(INTERNAL_isBannedRoom("r2"));
    runFrames(12);
    EXPECT_FALSE(INTERNAL_isBannedRoom("r2"));
}

TEST_F(MPRoomJsonTest, OneBanGoesPerTickAndReadingARoomRenewsItsBan) {
    INTERNAL_banRoom("a");
    INTERNAL_banRoom("b");
    // Both bans drop from 8 to 3 seconds.
    INTERNAL_WYX_UpdateMP(5.0f);
    // "a" is read again: back to 8 seconds.
    INTERNAL_addRoom("a", RoomJson("a", "P-1", "ROOM_IDLE", Now()));
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[0]->timeLeft, 8.0f);
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[1]->timeLeft, 3.0f);
    // A tick long enough for both: the first ban that runs out goes, the rest wait.
    INTERNAL_WYX_UpdateMP(100.0f);
    EXPECT_FALSE(INTERNAL_isBannedRoom("a"));
    ASSERT_TRUE(INTERNAL_isBannedRoom("b"));
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[0]->timeLeft, 3.0f);
    INTERNAL_WYX_UpdateMP(2.9f);
    EXPECT_TRUE(INTERNAL_isBannedRoom("b"));
    INTERNAL_WYX_UpdateMP(0.1f);
    EXPECT_FALSE(INTERNAL_isBannedRoom("b"));
    // A broken frame time ages nothing.
    INTERNAL_banRoom("c");
    // NaN would spread into timeLeft and make every later comparison false, leaving the ban in
    // place for good. The negative step below would stretch it from 8 to 58 seconds.
    INTERNAL_WYX_UpdateMP(std::numeric_limits<float>::quiet_NaN());
    INTERNAL_WYX_UpdateMP(-50.0f);
    EXPECT_FLOAT_EQ(__wyx_list_banned_room[0]->timeLeft, 8.0f);
}

// ---- Hub, identity, service -------------------------------------------------------------------

TEST_F(MPRoomJsonTest, WithoutAGameCallbackTheHubAnswersTrueButForAFailedStart) {
    for (int e = 0; e <= 16; ++e) {
        // Several events change the module's state, so each one starts from a reset module with
        // the identity set again.
        INTERNAL_resetMP();
        BeMe();
        // The one event whose default answer is false; it is checked on its own after the loop.
        if (e == STATE_CHANGE_ROOM_START) continue;
        EXPECT_TRUE(INTERNAL_WYX_callbackListRoomsHandler(static_cast<STATE_CHANGE_ROOM>(e), "k", "v")) << e;
    }
    EXPECT_FALSE(INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_START, "r", "{}"));
    EXPECT_TRUE(Logged("START MATCH FAILED due the __wyx_room_handler is nullptr"));
    // This line comes from the loop's first pass, so the log has to last through the resets. It
    // also shows that ADD answered true although "v" is no JSON and no room was made from it.
    EXPECT_TRUE(
        Logged("[Multiplayer] INTERNAL_WYX_callbackListRoomsHandler : state STATE_CHANGE_ROOM_ADD , id_room : "
               "k , json_data: v"));
}

TEST_F(MPRoomJsonTest, TheGameHearsListChangesAfterTheListIsUpToDate) {
    bool listedWhenHeard = false;
    setCallBackStateRoomHandler([&](STATE_CHANGE_ROOM event, const char* id, const char* json) {
        heard.push_back({event, id, json});
        // Looked up inside the callback, because a check made after the hub returns could not tell
        // whether the list was updated before or after the game was told.
        if (event == STATE_CHANGE_ROOM_ADD) listedWhenHeard = Listed(id) != nullptr;
        // The hub passes the game's answer on, so false here is what the call below must return;
        // without a callback the same event gives true.
        return false;
    });
    const std::string record = RoomJson("r1", "P-1", "ROOM_IDLE", Now());
    EXPECT_FALSE(INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_ADD, "r1", record));
    EXPECT_TRUE(listedWhenHeard);
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_ADD, "r1", record}}));

    // The game may swap its callback from inside it.
    setCallBackStateRoomHandler([&](STATE_CHANGE_ROOM event, const char* id, const char*) {
        heard.push_back({event, id, "first"});
        // Replaces the callback while it is still running. The hub has to keep the running one
        // alive until it returns, or its captures would be gone before the return below.
        setCallBackStateRoomHandler(nullptr);
        return true;
    });
    EXPECT_TRUE(INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_REMOVE, "r1", ""));
    EXPECT_FALSE(Listed("r1"));
    // No callback is left, so the default answer is true and the count stays at two: the ADD and
    // the REMOVE.
    EXPECT_TRUE(INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_REFRESH, "", ""));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(MPRoomJsonTest, IdentityEntriesAndTheMultiplayerName) {
    INTERNAL_WYX_setUserIDParam(USER_ID_PARAMS_OTHER, "token");
    // Writing one entry must leave the others as they were.
    EXPECT_EQ(INTERNAL_WYX_getUserIDParams(USER_ID_PARAMS_PLAYER_ID), "P-ME");
    EXPECT_EQ(getMPUserID(USER_ID_PARAMS_OTHER), "token");
    EXPECT_EQ(getMPUserID(USER_ID_PARAMS_DISPLAY_NAME), "Me");
    // An index outside the enum stores nothing and reads as empty text, so a bad cast cannot reach
    // past the stored entries.
    for (int bad : {-1, 3, 1000}) {
        INTERNAL_WYX_setUserIDParam(static_cast<USER_ID_PARAMS>(bad), "x");
        EXPECT_EQ(INTERNAL_WYX_getUserIDParams(static_cast<USER_ID_PARAMS>(bad)), "");
    }
    EXPECT_EQ(INTERNAL_WYX_getMultiplyerName(), "");
    setMultiplayerName("Driver 7");
    EXPECT_EQ(INTERNAL_WYX_getMultiplyerName(), "Driver 7");

    namespace Play = WyxExtension::Play;
    EXPECT_FALSE(Play::INTERNAL_WYX_useFirebaseFeature());
    Play::useFirebaseFeature(true);
    EXPECT_TRUE(Play::INTERNAL_WYX_useFirebaseFeature());
}

TEST_F(MPRoomJsonTest, StartingAndStoppingTheServiceEmptiesTheList) {
    ListenAsGame();
    INTERNAL_addRoom("r1", RoomJson("r1", "P-1", "ROOM_IDLE", Now()));
    // Stands for a room hosted before the service starts. The start event carries this key as its
    // id.
    WyxExtension::setUserDataString(kKeyHostRoomId, "room_id_P-ME_DEV-A");
    EXPECT_EQ(onStartAllMPService(), 0);
    EXPECT_TRUE(__wyx_multiplayer_list_available_room.empty());
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_START_MP_SERVICE, "room_id_P-ME_DEV-A", ""}}));

    // A host stopping: its room goes, and the key with it.
    INTERNAL_addRoom("r1", RoomJson("r1", "P-1", "ROOM_IDLE", Now()));
    INTERNAL_WYX_onCreateMatch();
    // Drops what was heard so far, so the comparison below sees the stop event alone.
    heard.clear();
    EXPECT_EQ(onStopAllMPService(), 0);
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(__wyx_multiplayer_list_available_room.empty());
    EXPECT_EQ(HostedKey(), "");
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_STOP_MP_SERVICE, "room_id_P-ME_DEV-A", ""}}));

    // A player stopping leaves the room; without a room the id is empty.
    INTERNAL_addRoom("r1", RoomJson("r1", "P-1", "ROOM_IDLE", Now()));
    // Joining looks the room up by id, so r1 had to be listed again first: the last stop emptied
    // the list.
    INTERNAL_WYX_onJoinMatch("r1");
    ASSERT_TRUE(getCurrentRoom());
    heard.clear();
    onStopAllMPService();
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_onLeaveMatch"));
    // Stopping twice in a row is allowed. The second event carries an empty id, while the first
    // still names r1 even though the room has been left by the time the call returns.
    onStopAllMPService();
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_STOP_MP_SERVICE, "r1", ""},
                                         {STATE_CHANGE_ROOM_STOP_MP_SERVICE, "", ""}}));
}

} // namespace
