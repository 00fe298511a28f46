// The multiplayer match: create, find, join, start, kick and quit; the changes the room
// service reports inside a room for host and player; the keep-alive; the error toasts; and
// whole matches scripted as the transport would report them, checked by what the game hears
// and the toasts the player sees.
#include <rapidjson/document.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/services/MPTransport.h"
#include "tests/framework/services/MPFixture.h"

namespace {

using namespace WyxExtension::Play::MP;
using zvtest::MPTest;
using Strings = std::vector<std::string>;

// Drives a match from both ends. The INTERNAL_WYX_on calls are what the local player asks for, and
// Hub delivers what the room service would report. Tests mix the two, because a room that was
// created or joined turns full with a reported player and not with the player's own call.
class MPMatchTest : public MPTest {
public: // the scripted steps below call them
    // Puts a room on the available list, which is where find and join look, so it has to come
    // before either of them.
    void Announce(const std::string& id, const std::string& ownerId, const std::string& status = "ROOM_IDLE",
                  const std::string& players = "{}") {
        INTERNAL_WYX_callbackListRoomsHandler(STATE_CHANGE_ROOM_ADD, id, RoomJson(id, ownerId, status, Now(), players));
    }
    // What key and value hold depends on the event: a room id with its JSON, a player id with a
    // name, or the key status with the name of a state. The answer is the hub's own, and is false
    // when it turns an event down, as with the start of an idle room.
    bool Hub(STATE_CHANGE_ROOM event, const std::string& key, const std::string& value) {
        return INTERNAL_WYX_callbackListRoomsHandler(event, key, value);
    }
    // The host's own room, with the other player in it.
    void HostFullRoom() {
        // Creating leaves the room idle and without players; the reported player then fills it. A
        // failed ASSERT in this helper ends the helper alone, and the calling test goes on.
        INTERNAL_WYX_onCreateMatch();
        Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "\"Bob\"");
        ASSERT_EQ(getCurrentRoom()->status, ROOM_FULL);
    }
    // A joined room of host P-1 that the service reports full with us in it.
    void JoinedFullRoom() {
        // The order matters. Join takes the room from the list, and the two reports after it act
        // on the current room and would do nothing without one.
        Announce("r1", "P-1");
        INTERNAL_WYX_onJoinMatch("r1");
        ASSERT_TRUE(getCurrentRoom());
        Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-ME", "\"Me\"");
        Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "status", "\"ROOM_FULL\"");
        ASSERT_EQ(getCurrentRoom()->status, ROOM_FULL);
    }
    static void Tick(float seconds, float step = 0.5f) {
        // The half step in the bound absorbs rounding in t. For 7.5 seconds at 0.5, t runs from 0
        // to 7.0, which makes 15 updates and not 16.
        for (float t = 0; t + step / 2 < seconds; t += step) INTERNAL_WYX_UpdateMP(step);
    }
    // False means that the keyword was taken as a sign of life and not handed to the game as data.
    static bool Alive(const char* key) { return INTERNAL_WYX_callbackReceveData(key, kVerifyKeyLength); }
};

// ---- Create, find, join -----------------------------------------------------------------------

TEST_F(MPMatchTest, CreatingNamesTheRoomAfterTheListAndRefusesASecondRoom) {
    // The id joins the player id and the device id, and the name counts the announced rooms plus
    // one: the empty list gives Room 1 here, and the three rooms announced further down give Room
    // 4.
    INTERNAL_WYX_onCreateMatch();
    ROOM_MP* room = getCurrentRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->ID, "room_id_P-ME_DEV-A");
    EXPECT_EQ(room->name, "Room 1");
    EXPECT_EQ(room->owner, "Me");
    EXPECT_EQ(room->owner_id, "P-ME");
    EXPECT_EQ(room->owner_device, "DEV-A");
    EXPECT_EQ(room->status, ROOM_IDLE);
    EXPECT_EQ(room->time, Now());
    EXPECT_EQ(room->duration, 21600);
    EXPECT_TRUE(room->players.empty());
    EXPECT_TRUE(room->isHost());
    EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_WYX_onCreateMatch : room id room_id_P-ME_DEV-A & json_data {"));

    // The second create is refused and logged. Comparing pointers shows that the first room was
    // kept and not replaced by an equal one.
    INTERNAL_WYX_onCreateMatch();
    EXPECT_EQ(getCurrentRoom(), room);
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : onCreateMatch this user already host a room !"));

    // Drops the hosted room, which would otherwise make the next create fail like the one above.
    INTERNAL_resetMP();
    BeMe();
    for (const char* id : {"a", "b", "c"}) Announce(id, std::string("P-") + id);
    INTERNAL_WYX_onCreateMatch();
    EXPECT_EQ(getCurrentRoom()->name, "Room 4");
}

// Finding draws an index among the idle rooms that are not banned and joins the room at that
// index. With no such room it creates one of its own.
TEST_F(MPMatchTest, FindingJoinsAnOpenRoomOrCreatesOne) {
    // The list is empty here, so asking for a draw at all is an error and fails the test.
    INTERNAL_setRandomSource([](int, int, int) -> int {
        ADD_FAILURE() << "nothing to draw from";
        return 0;
    });
    INTERNAL_WYX_onFindMatch(false);
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_TRUE(getCurrentRoom()->isHost());

    INTERNAL_resetMP();
    BeMe();
    Announce("full", "P-1", "ROOM_FULL");
    Announce("taken", "P-2", "ROOM_IDLE", R"({"P-7":"Gil"})");
    Announce("banned", "P-3");
    Announce("open1", "P-4");
    Announce("open2", "P-5");
    INTERNAL_banRoom("banned");
    std::vector<int> draws;
    // Answers the highest index, 2, which falls on the room that already has a player. The join is
    // refused, and find neither tries another candidate nor creates a room.
    INTERNAL_setRandomSource([&draws](int low, int high, int excluded) {
        draws = {low, high, excluded};
        return high;
    });
    INTERNAL_WYX_onFindMatch(true);
    // IDLE rooms that are not banned, in list order: open1, open2, taken (it has a player, and
    // joining it is refused), so the draw is 0..2.
    EXPECT_EQ(draws, (std::vector<int>{0, 2, -1}));
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : onJoinMatch room id taken is invalid !"));

    // Index 0 is open1, the first of the three candidates.
    INTERNAL_setRandomSource([](int low, int, int) { return low; });
    INTERNAL_WYX_onFindMatch(true);
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_EQ(getCurrentRoom()->ID, "open1");
    EXPECT_FALSE(getCurrentRoom()->isHost());
    // The joined room is a copy: the list keeps its own.
    EXPECT_NE(getCurrentRoom(), __wyx_multiplayer_list_available_room.at("open1").get());

    // A source that draws outside the range is not trusted.
    INTERNAL_resetMP();
    BeMe();
    Announce("open1", "P-4");
    // With one candidate the range is 0 to 0, so 5 lies outside it. Find then ends with no room,
    // neither joined nor created.
    INTERNAL_setRandomSource([](int, int, int) { return 5; });
    INTERNAL_WYX_onFindMatch(false);
    EXPECT_FALSE(getCurrentRoom());
}

TEST_F(MPMatchTest, JoiningOnesOwnRoomShowsToastFiveAndJoinsNothing) {
    // The owner id is ours but the owner's device is D-P-ME and not DEV-A, and we have no current
    // room. The refusal therefore rests on the player id and not on a room we are already in.
    Announce("mine-elsewhere", "P-ME");
    INTERNAL_WYX_onJoinMatch("mine-elsewhere");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_WYX_onJoinMatch same name ID with owner !"));
    EXPECT_EQ(Toasts(), Strings{"Could-not join the room that have same name.\nTry another room please !"});

    Announce("full", "P-1", "ROOM_FULL");
    // A full room and an unknown id are refused in the same way, with a log line and without a
    // toast.
    for (const char* id : {"full", "nowhere"}) {
        INTERNAL_WYX_onJoinMatch(id);
        EXPECT_FALSE(getCurrentRoom()) << id;
        EXPECT_TRUE(Logged(std::string("[Multiplayer] : ERROR : onJoinMatch room id ") + id + " is invalid !"));
    }
    EXPECT_TRUE(Toasts().empty());

    Announce("open", "P-1");
    INTERNAL_WYX_onJoinMatch("open");
    ROOM_MP* joined = getCurrentRoom();
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->players.empty()); // the service reports us, not the join
    // Even the room we are in cannot be joined again, and the refusal leaves the current object in
    // place.
    INTERNAL_WYX_onJoinMatch("open");
    EXPECT_EQ(getCurrentRoom(), joined);
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_WYX_onJoinMatch this user already handle a room !"));
}

// ---- Start, kick, quit ------------------------------------------------------------------------

TEST_F(MPMatchTest, StartingChecksInOrder) {
    // Start refuses in a fixed order: no room, not full, no player, not the host. The blocks below
    // meet one more condition each time, so that the next refusal in line is the one that gets
    // logged.
    INTERNAL_WYX_onStartMatch();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onStartMatch : this user dont handle any room !"));

    // IDLE and without a player: the "not full" line comes first.
    INTERNAL_WYX_onCreateMatch();
    // Emptied so that the absence of the later message is judged on this call alone.
    log.clear();
    INTERNAL_WYX_onStartMatch();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onStartMatch : this room is not full so cannot start !"));
    EXPECT_FALSE(Logged("dont have player"));

    // Set by hand, because a reported player would fill the room and its player list together and
    // this refusal could not be reached.
    getCurrentRoom()->status = ROOM_FULL;
    INTERNAL_WYX_onStartMatch();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onStartMatch : this room dont have player to join, so dont start !"));

    getCurrentRoom()->players = {{"P-2", "Bob"}};
    getCurrentRoom()->owner_id = "P-1"; // as if someone else hosted it
    INTERNAL_WYX_onStartMatch();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onStartMatch : non-host player cannot start the game !"));
    EXPECT_EQ(getCurrentRoom()->status, ROOM_FULL);

    // With the owner restored, the last condition holds and the same call now starts the match.
    getCurrentRoom()->owner_id = "P-ME";
    INTERNAL_WYX_onStartMatch();
    EXPECT_EQ(getCurrentRoom()->status, ROOM_PLAYING);
    EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_WYX_onStartMatch : INTERNAL_SERVER_onStartMatch : start the match"));
    // The start text is one object with both player ids as keys and empty values.
    EXPECT_EQ(INTERNAL_formStartText("P-ME", "P-2"), R"({"P-ME":"","P-2":""})");
    // An id cannot break out of its key: the text stays one object of two members.
    const std::string text = INTERNAL_formStartText("a\",\"evil\":\"x", std::string("b\\\n\x01", 4));
    EXPECT_EQ(text, R"({"a\",\"evil\":\"x":"","b\\\u000a\u0001":""})");
    // Parsing the text back shows that a JSON reader sees two members and gets the first id
    // unchanged.
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_EQ(doc.MemberCount(), 2u);
    EXPECT_STREQ(doc.MemberBegin()->name.GetString(), "a\",\"evil\":\"x");
}

TEST_F(MPMatchTest, KickingEmptiesTheRoomOnlyForItsHost) {
    // A kick is refused without a room and for anyone but the host. Otherwise it empties the
    // player list at once and does not wait for the service to report the player gone.
    INTERNAL_WYX_onKickPlayer();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onKickPlayer : this user dont handle any room !"));

    JoinedFullRoom();
    INTERNAL_WYX_onKickPlayer();
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : INTERNAL_WYX_onKickPlayer : non-host cannot kick player !"));
    EXPECT_EQ(getCurrentRoom()->status, ROOM_FULL);

    // The joined room has to go first, since being in a room would make the create inside
    // HostFullRoom fail.
    INTERNAL_resetMP();
    BeMe();
    HostFullRoom();
    INTERNAL_WYX_onKickPlayer();
    EXPECT_EQ(getCurrentRoom()->status, ROOM_IDLE);
    EXPECT_TRUE(getCurrentRoom()->players.empty());
    EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_WYX_onKickPlayer : room id room_id_P-ME_DEV-A & json_data {"));

    // Not full: logged, the players still go, a match keeps its status.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "Bob");
    // Start needs a full room, which the add just above has restored after the kick.
    INTERNAL_WYX_onStartMatch();
    ASSERT_EQ(getCurrentRoom()->status, ROOM_PLAYING);
    INTERNAL_WYX_onKickPlayer();
    EXPECT_TRUE(Logged("INTERNAL_WYX_onKickPlayer : this room is not full so cannot kick !"));
    EXPECT_TRUE(getCurrentRoom()->players.empty());
    EXPECT_EQ(getCurrentRoom()->status, ROOM_PLAYING);
    // A disabled room is set to idle by the kick, unlike the running match above, whose status
    // stayed as it was.
    getCurrentRoom()->status = ROOM_DISABLE;
    INTERNAL_WYX_onKickPlayer();
    EXPECT_EQ(getCurrentRoom()->status, ROOM_IDLE);
}

TEST_F(MPMatchTest, QuittingDropsTheRoomAndBansItOnlyWhenRemovedByTheHost) {
    INTERNAL_WYX_onQuitMatch(QUIT_ROOM_LEAVE);
    EXPECT_TRUE(Logged("[Multiplayer] : ERROR : onQuitMatch this user dont handle any room !"));

    // Of the three reasons only QUIT_ROOM_KICKED_BAN bans the room. After a leave or a plain kick,
    // find may offer the same room again.
    for (STATE_QUIT_ROOM reason : {QUIT_ROOM_LEAVE, QUIT_ROOM_KICKED_BAN, QUIT_ROOM_KICKED}) {
        INTERNAL_resetMP();
        BeMe();
        JoinedFullRoom();
        INTERNAL_WYX_onQuitMatch(reason);
        EXPECT_FALSE(getCurrentRoom());
        EXPECT_EQ(INTERNAL_isBannedRoom("r1"), reason == QUIT_ROOM_KICKED_BAN) << reason;
        EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_WYX_onQuitMatch : room id r1 & json_data {"));
    }

    // The host's quit forgets the hosted room.
    INTERNAL_WYX_onCreateMatch();
    // The hosted id is stored when the service confirms the room and not by the create call, so
    // the confirmation has to arrive before a quit has an id to forget.
    Hub(STATE_CHANGE_ROOM_CREATE, "room_id_P-ME_DEV-A", "{}");
    EXPECT_EQ(HostedKey(), "room_id_P-ME_DEV-A");
    INTERNAL_onLeaveMatch();
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_EQ(HostedKey(), "");
    EXPECT_TRUE(__wyx_list_banned_room.empty() || !INTERNAL_isBannedRoom("room_id_P-ME_DEV-A"));
}

TEST_F(MPMatchTest, TheServiceConfirmsOrRefusesACreatedOrJoinedRoom) {
    INTERNAL_WYX_onCreateMatch();
    // A confirmation that names another room is not ours, so no hosted id is stored and the
    // default still comes back.
    Hub(STATE_CHANGE_ROOM_CREATE, "another", "{}");
    EXPECT_EQ(HostedKey(), "?");
    Hub(STATE_CHANGE_ROOM_CREATE, "room_id_P-ME_DEV-A", "{}");
    EXPECT_EQ(HostedKey(), "room_id_P-ME_DEV-A");
    ASSERT_TRUE(getCurrentRoom());
    // Refused (an empty answer): the room goes.
    Hub(STATE_CHANGE_ROOM_CREATE, "room_id_P-ME_DEV-A", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_EQ(HostedKey(), "");

    // A joined room is never stored as hosted.
    Announce("r1", "P-1");
    INTERNAL_WYX_onJoinMatch("r1");
    // A confirmed join keeps the room but leaves the hosted id alone, because that key is about
    // rooms of our own.
    Hub(STATE_CHANGE_ROOM_JOIN, "r1", "{}");
    EXPECT_EQ(HostedKey(), "");
    EXPECT_TRUE(getCurrentRoom());
    // For a join the refusal is an empty id, whereas for a create it is an empty value.
    Hub(STATE_CHANGE_ROOM_JOIN, "", "{}");
    EXPECT_FALSE(getCurrentRoom());
}

TEST_F(MPMatchTest, AnEventNamingTheCurrentRoomByItsOwnFieldIsSafe) {
    ListenAsGame();
    INTERNAL_WYX_onCreateMatch();
    // The refusal deletes the room whose ID the caller passed by reference.
    EXPECT_TRUE(Hub(STATE_CHANGE_ROOM_CREATE, getCurrentRoom()->ID, ""));
    EXPECT_FALSE(getCurrentRoom());
    // The game hears the whole id after the room that held it is gone, so the hub must not read
    // the key through the caller's reference once the room is deleted.
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_CREATE, "room_id_P-ME_DEV-A", ""}}));
}

// ---- Inside the room --------------------------------------------------------------------------

TEST_F(MPMatchTest, TheHostKeepsTheFirstPlayerAndFollowsPlayersLeaving) {
    HostFullRoom();
    ROOM_MP* room = getCurrentRoom();
    EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-2", "Bob"}})); // quotes dropped

    // Besides the host there is place for one player. While the room is full, another id is
    // ignored and the first player keeps the place.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-3", "Cy");
    EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-2", "Bob"}}));
    EXPECT_EQ(room->status, ROOM_FULL);

    // The same player again while FULL changes nothing; in another status it is taken anew.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "Robert");
    EXPECT_EQ(room->players.at("P-2"), "Bob");
    room->status = ROOM_IDLE;
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "Robert");
    EXPECT_EQ(room->players.at("P-2"), "Robert");
    EXPECT_EQ(room->status, ROOM_FULL);

    // Another player's departure, or a "status" key, is not ours to act on.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-3", "");
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "status", "QUIT");
    EXPECT_EQ(room->status, ROOM_FULL);
    // The removal of the player who holds the place opens the room again.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-2", "");
    EXPECT_EQ(room->status, ROOM_IDLE);
    EXPECT_TRUE(room->players.empty());

    // "status" QUIT through a change: back to IDLE; through an add during a match: toast 3.
    HostFullRoom();
    // The value comes in quotes here and bare further down, and both forms are understood as QUIT.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_CHANGE, "status", "\"QUIT\"");
    EXPECT_EQ(room->status, ROOM_IDLE);
    EXPECT_TRUE(room->players.empty());
    EXPECT_TRUE(Toasts().empty());
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "Bob");
    INTERNAL_WYX_onStartMatch();
    // During a match the same message also shows a toast, whereas before the match it passed
    // quietly. In both cases the host keeps its room object, now idle and empty.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "status", "QUIT");
    EXPECT_EQ(room->status, ROOM_IDLE);
    EXPECT_TRUE(room->players.empty());
    EXPECT_EQ(Toasts(), Strings{"Have issue when begin the game."});
    EXPECT_EQ(getCurrentRoom(), room);
}

TEST_F(MPMatchTest, AHostStartingAnIdleRoomThroughTheServiceGetsToastThree) {
    ListenAsGame();
    INTERNAL_WYX_onCreateMatch();
    // The room is still idle, so the service's start is turned down before it reaches the game:
    // the hub answers false and heard stays empty. In the host's script further down the same
    // event arrives during ROOM_PLAYING and is passed on.
    EXPECT_FALSE(Hub(STATE_CHANGE_ROOM_START, "room_id_P-ME_DEV-A", "{}"));
    EXPECT_TRUE(Logged("START MATCH on host FAILED,  room id : room_id_P-ME_DEV-A & json_data {"));
    EXPECT_EQ(Toasts(), Strings{"Have issue when begin the game."});
    EXPECT_TRUE(heard.empty());
    // A start without a room id is turned down in the same way.
    EXPECT_FALSE(Hub(STATE_CHANGE_ROOM_START, "", "{}"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(MPMatchTest, APlayerRemovedByTheHostIsToldAndCannotFindTheRoomForEightSeconds) {
    JoinedFullRoom();
    // Seen from the player's side, a kick is the removal of our own id. The room goes, the toast
    // names its owner, and the room is banned for a while.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-ME", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_EQ(Toasts(), Strings{"You have been kicked by Owner P-1 !"});
    EXPECT_TRUE(INTERNAL_isBannedRoom("r1"));

    INTERNAL_setRandomSource([](int low, int, int) { return low; });
    // The only room on the list is r1, and it is banned, so find has no candidate left and creates
    // a room.
    INTERNAL_WYX_onFindMatch(false);
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_TRUE(getCurrentRoom()->isHost()); // not r1: a room of our own
    INTERNAL_WYX_onQuitMatch(QUIT_ROOM_LEAVE);

    // The ban runs down without a match and without a current room. It still holds after 7.5 s and
    // has run out at 8.5 s, which makes r1 a candidate again.
    Tick(7.5f);
    EXPECT_TRUE(INTERNAL_isBannedRoom("r1"));
    Tick(1.0f);
    EXPECT_FALSE(INTERNAL_isBannedRoom("r1"));
    INTERNAL_WYX_onFindMatch(false);
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_EQ(getCurrentRoom()->ID, "r1");
}

TEST_F(MPMatchTest, APlayerFollowsTheRoomsStatusAndOtherRemovals) {
    Announce("r1", "P-1");
    INTERNAL_WYX_onJoinMatch("r1");
    ROOM_MP* room = getCurrentRoom();
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-ME", "\"Me\"");
    EXPECT_EQ(room->status, ROOM_FULL);
    // The one place in the joined room is ours, so P-9 is not added.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-9", "Zed");
    EXPECT_EQ(room->players, (std::map<std::string, std::string>{{"P-ME", "Me"}}));
    // Names of states are matched with their case. The lower-case form is unknown and gives
    // ROOM_INVALID, which the next report puts right.
    Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "status", "\"room_full\"");
    EXPECT_EQ(room->status, ROOM_INVALID);
    Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "status", "\"ROOM_FULL\"");
    // Another key does not change the status, even when its value is the name of a state.
    Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "name", "\"ROOM_IDLE\"");
    EXPECT_EQ(room->status, ROOM_FULL);
    // Removal of someone else while FULL: nothing.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-9", "");
    EXPECT_EQ(getCurrentRoom(), room);
    // Removed while another player is listed first: toast 0 and a quit without a ban.
    room->players = {{"P-0", "Ann"}, {"P-ME", "Me"}};
    // The map sorts P-0 before P-ME. With another player in first place, our removal ends in a
    // plain quit, whereas after JoinedFullRoom, where our id stands first, it also brings a ban.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-ME", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_FALSE(INTERNAL_isBannedRoom("r1"));
    EXPECT_EQ(Toasts(), Strings{"You have been kicked by Owner P-1 !"});
    // Without a current room the in-room events do nothing.
    Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-ME", "Me");
    EXPECT_FALSE(getCurrentRoom());
}

TEST_F(MPMatchTest, TheHostLeavingIsToldOutsideAMatchAndStopsTheServiceInOne) {
    JoinedFullRoom();
    // The removal of the key owner means that the host has gone. No match is running in the full
    // room, so the player is told with a toast.
    INTERNAL_onRemoveInRoomView("owner", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_EQ(Toasts(), Strings{"The host Owner P-1 have quit the game !"});

    ListenAsGame();
    JoinedFullRoom();
    Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "status", "\"ROOM_PLAYING\"");
    EXPECT_TRUE(Logged("[Multiplayer] : INTERNAL_onChangeInRoomView : INTERNAL_SERVER_onStartMatch : start the match"));
    // Joining and the status change reached the game as well. They are dropped here so that only
    // the effect of the host's departure is compared.
    heard.clear();
    // In a running match the game gets the stop event with the room's id, and no toast is shown.
    INTERNAL_onRemoveInRoomView("owner", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(Toasts().empty());
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_STOP_MP_SERVICE, "r1", ""}}));

    // The host's own room goes too.
    INTERNAL_WYX_onCreateMatch();
    INTERNAL_onRemoveInRoomView("", "");
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(Toasts().empty());
}

// ---- Keep-alive and toasts --------------------------------------------------------------------

TEST_F(MPMatchTest, ThirteenSecondsWithoutAKeywordEndTheMatch) {
    ListenAsGame();
    HostFullRoom();
    // Outside a match the timers stand still.
    Tick(20.0f);
    EXPECT_TRUE(getCurrentRoom());
    EXPECT_FLOAT_EQ(__wyx_interval_time_to_make_sure_players_alive, 0.0f);

    // From here the timers run. Gaps of 12.0 and 12.5 s each end with a keyword, and either
    // keyword restarts the count. The third gap is still tolerated at 12.5 s and ends the match at
    // 13.0 s.
    INTERNAL_WYX_onStartMatch();
    Tick(12.0f);
    EXPECT_EQ(__wyx_mp_verify_step, 0); // flipped at 5 and 10 s
    EXPECT_FALSE(Alive(VERIFY_KEY_0));
    Tick(12.5f);
    EXPECT_TRUE(getCurrentRoom());
    EXPECT_FALSE(Alive(VERIFY_KEY_1));
    Tick(12.5f);
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_TRUE(Toasts().empty());
    // Emptied so that the stop event is compared without the events that filled the room.
    heard.clear();
    Tick(0.5f);
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_EQ(HostedKey(), "");
    EXPECT_EQ(Toasts(), Strings{"Your connection to your opponent has been lost.\nThe game is disconnected."});
    EXPECT_EQ(heard, (std::vector<Heard>{{STATE_CHANGE_ROOM_STOP_MP_SERVICE, "room_id_P-ME_DEV-A", ""}}));
}

TEST_F(MPMatchTest, TheVerifyStepChangesEveryFiveSecondsOfAMatch) {
    HostFullRoom();
    INTERNAL_WYX_onStartMatch();
    // The time adds up over the updates: 4.9 s keep step 0, 5.0 s turn it to 1, 9.0 s keep it,
    // 10.0 s turn it back to 0 and 15.0 s turn it to 1 again. One long update counts like several
    // short ones.
    const struct {
        float tick;
        int step;
    } script[] = {{4.9f, 0}, {0.1f, 1}, {4.0f, 1}, {1.0f, 0}, {5.0f, 1}};
    for (const auto& s : script) {
        INTERNAL_WYX_UpdateMP(s.tick);
        EXPECT_EQ(__wyx_mp_verify_step, s.step) << s.tick;
    }
}

TEST_F(MPMatchTest, OnlyAWholeKeywordIsAKeepAlive) {
    std::vector<std::string> received;
    // Records what the game is handed. A null pointer cannot be turned into a string, so it gets a
    // marker of its own.
    setCallBackReceiveData(
        [&](const char* data, unsigned length) { received.push_back(data ? std::string(data, length) : "<null>"); });
    // The length is given because the array has no terminator. It is exactly kVerifyKeyLength
    // bytes long and the second keyword follows at once, so reading up to a zero byte would run on
    // into that one.
    const std::string key0(VERIFY_KEY_0, kVerifyKeyLength);
    const std::string key1(VERIFY_KEY_1, kVerifyKeyLength);
    EXPECT_EQ(key0, "jwl-vgxyr-4131");
    EXPECT_EQ(key1, "wyx-ayook-2020");
    // The second keyword is stored right after the first, one 28-byte block.
    EXPECT_EQ(static_cast<const char*>(VERIFY_KEY_1), static_cast<const char*>(VERIFY_KEY_0) + kVerifyKeyLength);
    EXPECT_EQ(sizeof(VERIFY_KEY_0), kVerifyKeyLength);

    // Starts away from 0, so that a restarted count can be told from one that was not touched.
    __wyx_interval_time_to_make_sure_players_alive = 9.0f;
    EXPECT_FALSE(INTERNAL_WYX_callbackReceveData(key0.data(), 14));
    EXPECT_FLOAT_EQ(__wyx_interval_time_to_make_sure_players_alive, 0.0f);
    __wyx_interval_time_to_make_sure_players_alive = 9.0f;
    EXPECT_FALSE(INTERNAL_WYX_callbackReceveData(key1.data(), 14));
    EXPECT_FLOAT_EQ(__wyx_interval_time_to_make_sure_players_alive, 0.0f);

    __wyx_interval_time_to_make_sure_players_alive = 9.0f;
    const std::string longer = key0 + "!";
    // These are near misses: cut short, one character too long, the right length with another last
    // character, unrelated text, and three zero bytes. Each is handed on with its length, without
    // which the zero bytes would read as an empty text.
    const std::string data[] = {key0.substr(0, 5), longer, "jwl-vgxyr-4132", "hello", std::string(3, '\0')};
    for (const auto& d : data) EXPECT_TRUE(INTERNAL_WYX_callbackReceveData(d.data(), d.size()));
    EXPECT_TRUE(INTERNAL_WYX_callbackReceveData(nullptr, 0));
    // Null with the keyword's length is neither a keep-alive nor data. It does not restart the
    // count and is not handed on, so the single null marker in received comes from the call above
    // with length 0.
    EXPECT_FALSE(INTERNAL_WYX_callbackReceveData(nullptr, 14));
    EXPECT_EQ(received,
              (std::vector<std::string>{"jwl-v", longer, "jwl-vgxyr-4132", "hello", std::string(3, '\0'), "<null>"}));
    EXPECT_FLOAT_EQ(__wyx_interval_time_to_make_sure_players_alive, 9.0f);

    // With no game callback the data is still reported as handed on.
    setCallBackReceiveData(nullptr);
    EXPECT_TRUE(INTERNAL_WYX_callbackReceveData("x", 1));
}

TEST_F(MPMatchTest, ErrorToastsAndWhenTheyShow) {
    // The result is 0 or the code itself: 1, 6 and -1 come back unchanged and the others give 0.
    // The texts for codes 0 and 1 name the room's owner, and without a room neither shows a toast.
    const struct {
        int code;
        const char* text; // null: no toast
        int result;
    } withoutRoom[] = {
        {0, nullptr, 0},
        {1, nullptr, 1},
        {2, "Your connection to your opponent has been lost.\nThe game is disconnected.", 0},
        {3, "Have issue when begin the game.", 0},
        {4, "Have issue in game.\nThe game is disconnected.", 0},
        {5, "Could-not join the room that have same name.\nTry another room please !", 0},
        {6, nullptr, 6},
        {-1, nullptr, -1},
    };
    for (const auto& c : withoutRoom) {
        EXPECT_EQ(INTERNAL_handleMPErrorCode(static_cast<ERROR_CODE>(c.code)), c.result) << c.code;
        EXPECT_EQ(Toasts(), c.text ? Strings{c.text} : Strings{}) << c.code;
    }

    // The owner's name is placed as it is, never read as a format.
    Announce("r1", "%s%n");
    INTERNAL_WYX_onJoinMatch("r1");
    ASSERT_TRUE(getCurrentRoom());
    EXPECT_EQ(INTERNAL_handleMPErrorCode(ERROR_CODE_KICKED), 0);
    EXPECT_EQ(INTERNAL_handleMPErrorCode(ERROR_CODE_HOST_QUIT), 0);
    // Two toasts asked for in a row both appear, in the order they were asked for.
    EXPECT_EQ(Toasts(), (Strings{"You have been kicked by Owner %s%n !", "The host Owner %s%n have quit the game !"}));
    // In these three states the host's departure shows no toast and the call returns 1, while a
    // kick is still announced.
    for (STATE_ROOM status : {ROOM_PLAYING, ROOM_DISABLE, ROOM_INVALID}) {
        getCurrentRoom()->status = status;
        EXPECT_EQ(INTERNAL_handleMPErrorCode(ERROR_CODE_HOST_QUIT), 1);
        EXPECT_EQ(INTERNAL_handleMPErrorCode(ERROR_CODE_KICKED), 0);
        EXPECT_EQ(Toasts(), Strings{"You have been kicked by Owner %s%n !"});
    }
}

TEST_F(MPMatchTest, TransportHooksAreInert) {
    // The calls get null pointers, a zero length and ids of rooms that do not exist, and
    // afterwards there is neither a current room nor a listed one.
    INTERNAL_sendData("x", 1);
    sendDataToServer(nullptr, 0);
    INTERNAL_restoreRoom("r");
    INTERNAL_deleteRoom("r");
    INTERNAL_refreshMatchMP("a", "b");
    INTERNAL_ListRoomsViewChange(STATE_CHANGE_ROOM_ADD, nullptr);
    INTERNAL_InRoomViewChange(STATE_CHANGE_ROOM_IN_ROOM_ADD, "k", nullptr);
    INTERNAL_SERVER_onCreateMatch("r", "{}");
    INTERNAL_SERVER_onJoinMatch("r", "P", "N");
    INTERNAL_SERVER_onQuitMatch("r", "{}", true, 1);
    INTERNAL_SERVER_onStartMatch("r", "{}", "{}", "P", false);
    EXPECT_EQ(INTERNAL_onToggleMultiplayerService(true), 0);
    EXPECT_EQ(INTERNAL_onToggleMultiplayerService(false), 0);
    EXPECT_FALSE(getCurrentRoom());
    EXPECT_TRUE(__wyx_multiplayer_list_available_room.empty());
}

// ---- Whole matches as the transport reports them ----------------------------------------------

// One scripted match per side. Each step is what the player does or what the room service
// reports through the hub; after it, the events the game heard and the toasts shown.
struct MatchStep {
    const char* what;
    // The running test comes in as an argument, so the lambdas can call its helpers without
    // capturing it.
    std::function<void(MPMatchTest&)> run;
    std::vector<std::pair<int, std::string>> heard; // event and room id/key
    Strings toasts;
    int status; // of the current room; -2 when there is none
};

class MPScriptTest : public MPMatchTest {
protected:
    // The steps share one running module, so each starts from the room that the step before it
    // left. EXPECT lets the script run on after a mismatch, and the first step named in the output
    // is the place to start looking.
    void Play(const std::vector<MatchStep>& script) {
        ListenAsGame();
        for (const auto& step : script) {
            // Each step is compared with what it caused itself, so earlier events are dropped.
            // Toasts needs no such line, because it removes what it has read.
            heard.clear();
            step.run(*this);
            std::vector<std::pair<int, std::string>> got;
            // Keeps the event number and the id or key, and leaves the JSON out of the comparison.
            for (const auto& h : heard) got.emplace_back(h.event, h.id);
            EXPECT_EQ(got, step.heard) << step.what;
            EXPECT_EQ(Toasts(), step.toasts) << step.what;
            EXPECT_EQ(getCurrentRoom() ? static_cast<int>(getCurrentRoom()->status) : -2, step.status) << step.what;
        }
    }
    static constexpr int kNone = -2;
};

// The game hears nothing when its player creates, kicks or starts, but it hears each report that
// comes in through the hub. When the opponent leaves mid-match, the stop event 10 arrives before
// the removal 16: the match is ended first, and the report that caused it is passed on afterwards.
TEST_F(MPScriptTest, AHostCreatesStartsAndLosesItsOpponentMidMatch) {
    // Some steps hold this id by reference, which works because Play runs them before it returns.
    const std::string me = "room_id_P-ME_DEV-A";
    Play({
        {"service starts", [](auto&) { onStartAllMPService(); }, {{9, ""}}, {}, kNone},
        {"another room is announced", [](auto& t) { t.Announce("r1", "P-1"); }, {{0, "r1"}}, {}, kNone},
        {"create", [](auto&) { INTERNAL_WYX_onCreateMatch(); }, {}, {}, ROOM_IDLE},
        {"the service confirms it",
         [&](auto& t) { t.Hub(STATE_CHANGE_ROOM_CREATE, me, "{}"); },
         {{3, me}},
         {},
         ROOM_IDLE},
        {"a player arrives",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-2", "\"Bob\""); },
         {{14, "P-2"}},
         {},
         ROOM_FULL},
        {"kick", [](auto&) { INTERNAL_WYX_onKickPlayer(); }, {}, {}, ROOM_IDLE},
        {"the player leaves as told",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-2", ""); },
         {{16, "P-2"}},
         {},
         ROOM_IDLE},
        {"another player arrives",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-3", "\"Cy\""); },
         {{14, "P-3"}},
         {},
         ROOM_FULL},
        {"start", [](auto&) { INTERNAL_WYX_onStartMatch(); }, {}, {}, ROOM_PLAYING},
        {"the service echoes the start",
         [&](auto& t) { EXPECT_TRUE(t.Hub(STATE_CHANGE_ROOM_START, me, "{}")); },
         {{6, me}},
         {},
         ROOM_PLAYING},
        {"keep-alives for 20 s",
         [](auto& t) {
             // Four rounds of 5 s make 20 s, more than the 13 s limit, but a keyword ends each
             // round, so the count does not get past 5 s.
             for (int i = 0; i < 4; ++i) {
                 t.Tick(5.0f);
                 t.Alive(VERIFY_KEY_0);
             }
         },
         {},
         {},
         ROOM_PLAYING},
        {"the opponent leaves mid-match",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-3", ""); },
         {{10, me}, {16, "P-3"}},
         {"Have issue in game.\nThe game is disconnected."},
         kNone},
    });
    EXPECT_EQ(HostedKey(), "");
    // The room r1 was announced in the second step, so an empty list here shows that it was
    // cleared on the way.
    EXPECT_TRUE(__wyx_multiplayer_list_available_room.empty());
}

// The first match ends through silence and the second before it starts, through a kick. For the
// player, the status report turns the room to ROOM_PLAYING; a start call of the player's own
// leaves it full, and the echoed start that follows finds the match already running. After the
// kick r1 is still listed, but its ban makes find create a room.
TEST_F(MPScriptTest, APlayerJoinsPlaysLosesTheKeepAliveAndIsKickedNextTime) {
    Play({
        {"service starts", [](auto&) { onStartAllMPService(); }, {{9, ""}}, {}, kNone},
        {"a room is announced", [](auto& t) { t.Announce("r1", "P-1"); }, {{0, "r1"}}, {}, kNone},
        {"find joins it",
         [](auto&) {
             // The list holds r1 alone, so the lowest index picks it.
             INTERNAL_setRandomSource([](int low, int, int) { return low; });
             INTERNAL_WYX_onFindMatch(false);
         },
         {},
         {},
         ROOM_IDLE},
        {"the service confirms",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_JOIN, "r1", "{}"); },
         {{4, "r1"}},
         {},
         ROOM_IDLE},
        {"we are in",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-ME", "\"Me\""); },
         {{14, "P-ME"}},
         {},
         ROOM_FULL},
        {"the list sees the room full",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_CHANGE, "r1", RoomJson("r1", "P-1", "ROOM_FULL", Now())); },
         {{1, "r1"}},
         {},
         ROOM_FULL},
        {"a start from a player does nothing", [](auto&) { INTERNAL_WYX_onStartMatch(); }, {}, {}, ROOM_FULL},
        {"the host starts",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_IN_ROOM_CHANGE, "status", "\"ROOM_PLAYING\""); },
         {{12, "status"}},
         {},
         ROOM_PLAYING},
        {"the service echoes the start to the player",
         [](auto& t) { EXPECT_TRUE(t.Hub(STATE_CHANGE_ROOM_START, "r1", "{}")); },
         {{6, "r1"}},
         {},
         ROOM_PLAYING},
        {"no keep-alive for 13 s",
         [](auto& t) { t.Tick(13.0f); },
         {{10, "r1"}},
         {"Your connection to your opponent has been lost.\nThe game is disconnected."},
         kNone},
        {"service starts again", [](auto&) { onStartAllMPService(); }, {{9, ""}}, {}, kNone},
        {"the room is announced again", [](auto& t) { t.Announce("r1", "P-1"); }, {{0, "r1"}}, {}, kNone},
        {"join", [](auto&) { INTERNAL_WYX_onJoinMatch("r1"); }, {}, {}, ROOM_IDLE},
        {"we are in",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_ADD, "P-ME", "Me"); },
         {{14, "P-ME"}},
         {},
         ROOM_FULL},
        {"the host removes us",
         [](auto& t) { t.Hub(STATE_CHANGE_ROOM_REMAIN_PLAYER_REMOVE, "P-ME", ""); },
         {{16, "P-ME"}},
         {"You have been kicked by Owner P-1 !"},
         kNone},
        {"the list still shows it, but find makes a room of our own",
         [](auto&) { INTERNAL_WYX_onFindMatch(false); },
         {},
         {},
         ROOM_IDLE},
        {"quit", [](auto&) { INTERNAL_WYX_onQuitMatch(QUIT_ROOM_LEAVE); }, {}, {}, kNone},
    });
    // No Tick has run since the kick, so none of the ban's eight seconds have passed, and quitting
    // the room of our own has not lifted it.
    EXPECT_TRUE(INTERNAL_isBannedRoom("r1"));
}

} // namespace
