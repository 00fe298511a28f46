// The world's effect request queues and voice channels: what is queued in and out of a real
// game, overflow, the flush, and voice scripts stepped frame by frame against the voice
// stream queue.
#include <gtest/gtest.h>

#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/StreamHandler.h"
#include "game/world/WorldSound.h"

namespace {

// Checks the sound effect rings and the voice channels by reading their global state, so nothing
// has to be heard. The fixture sets up a race with no replay, a stream handler, and empty queues
// and channels. Requests go in through requestSE and requestVoice, and the results are read from
// g_SEQueues, g_VoiceChannels and the handler's pending count. Voice steps depend on call order:
// updateVoiceChannels makes a due voice pending, tlsndUpdate takes it off the queue, and the next
// updateVoiceChannels finds it over and moves the script on.
class WorldSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only empty slots get a player, so handles still set from an earlier test in the same
        // process are used again.
        for (auto& handle : g_VoiceHandles) {
            if (!handle) handle = tlsndPlayerCreate(TLSND_PLAYER_VOICE);
        }
        g_tlsndSoundOn = 1;
        tlsndCreateStreamHandler();
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        voices_enabled = 1;
        initSERequests();
        initVoiceChannels();
    }
    void TearDown() override {
        tlsndStreamShutdown();
        g_tlsndSoundOn = 0;
        game_mode = 0;
    }
    static int Queued(int queue) { return g_SEQueues[queue].count; }
};

TEST_F(WorldSoundTest, RequestsOutsideARealGameReportSuccessAndQueueNothing) {
    struct Case {
        int mode;
        int replay;
    } cases[] = {{GAME_MODE_TITLE, 0}, {GAME_MODE_FRONT_END, 0}, {GAME_MODE_IN_GAME, 1}, {GAME_MODE_LOADING, 0}};
    for (const Case& c : cases) {
        game_mode = c.mode;
        replay_flag = c.replay;
        // An ignored request returns 1 just as a queued one does, so only the count shows that
        // nothing went in.
        EXPECT_EQ(1, requestSE(1234, 0));
        EXPECT_EQ(0, Queued(0)) << c.mode << "/" << c.replay;
    }
}

TEST_F(WorldSoundTest, SeventyThirdRequestInAFrameIsDropped) {
    for (int i = 0; i < kSEQueueSize; ++i) ASSERT_EQ(1, requestSE(100 + i, 1)) << i;
    // A full ring answers 0 and its count stays at kSEQueueSize.
    EXPECT_EQ(0, requestSE(999, 1));
    EXPECT_EQ(kSEQueueSize, Queued(1));
    EXPECT_EQ(1, requestSE(5, 0)) << "the other queues have their own rings";
    EXPECT_EQ(1, requestSE(6, 2));

    flushSERequests();
    for (int q = 0; q < kSEQueueCount; ++q) {
        EXPECT_EQ(0, Queued(q));
        for (int32_t id : g_SEQueues[q].ids) EXPECT_EQ(0, id);
    }
    // Each flushed entry moves the read position on by one, so kSEQueueSize entries bring it back
    // to 0 instead of one past the end.
    EXPECT_EQ(0, g_SEQueues[1].read) << "the read position went round the ring once";
    // Emptied, the ring takes another frame's worth from where it stopped.
    for (int i = 0; i < kSEQueueSize; ++i) ASSERT_EQ(1, requestSE(200 + i, 1)) << i;
    EXPECT_EQ(0, requestSE(999, 1));
    // The ring is full again at this point, so the reset has to drop a whole frame's requests
    // without a flush.
    initSERequests();
    EXPECT_EQ(0, Queued(1));
    EXPECT_EQ(0, g_SEQueues[1].write);
}

TEST_F(WorldSoundTest, VoiceRequestsByModeAndChannel) {
    static const VoiceScriptEntry script[] = {{5, 0, 60}, {0, 0, 0}};
    struct Case {
        const char* what;
        int mode;
        int replay;
        int enabled;
        int channel;
        bool accepted;
    } cases[] = {
        {"in a race, channel 0", GAME_MODE_IN_GAME, 0, 1, 0, true},
        {"in a race, channel 3", GAME_MODE_IN_GAME, 0, 1, 3, true},
        {"in the replay, channel 0", GAME_MODE_IN_GAME, 1, 1, 0, true},
        {"in the replay, channel 1", GAME_MODE_IN_GAME, 1, 1, 1, false},
        {"title, channel 0 after the boot's set-up", GAME_MODE_TITLE, 0, 1, 0, true},
        {"title, channel 0 before it", GAME_MODE_TITLE, 0, 0, 0, false},
        {"title, channel 1", GAME_MODE_TITLE, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Needed for each case because a script stays in its channel: the fifth case fills channel
        // 0, and the sixth expects to find it empty.
        initVoiceChannels();
        game_mode = c.mode;
        replay_flag = c.replay;
        voices_enabled = c.enabled;
        requestVoice(script, c.channel, 100, 7);
        // Acceptance is read from the channel, which holds the caller's own array by pointer; a
        // script must therefore outlive its playing, hence the static arrays.
        EXPECT_EQ(c.accepted, g_VoiceChannels[c.channel].script == script) << c.what;
        if (c.accepted) {
            EXPECT_EQ(100, g_VoiceChannels[c.channel].volume);
            EXPECT_EQ(7, g_VoiceChannels[c.channel].user);
        }
    }
    static const VoiceScriptEntry other[] = {{6, 0, 60}, {0, 0, 0}};
    initVoiceChannels();
    game_mode = GAME_MODE_IN_GAME;
    replay_flag = 0;
    requestVoice(script, 0, 100, 0);
    requestVoice(other, 0, 50, 0);
    EXPECT_EQ(script, g_VoiceChannels[0].script) << "a busy channel keeps its script";
    stopAllVoices();
    for (const VoiceChannel& ch : g_VoiceChannels) EXPECT_EQ(nullptr, ch.script);
}

TEST_F(WorldSoundTest, ScriptEntriesPlayOneAfterAnother) {
    // An entry gives the voice, its start frame and its length limit in frames, and the all-zero
    // entry ends the script. Voice 6 waits until frame 2, counted from the start of its own entry.
    static const VoiceScriptEntry script[] = {{5, 0, 600}, {6, 2, 600}, {0, 0, 0}};
    requestVoice(script, 2, 90, 0);
    // First entry starts at frame 0: in the end-of-frame step of the requesting frame.
    updateVoiceChannels();
    EXPECT_EQ(1u, g_tlsndStreamHandler->PendingCount());
    EXPECT_EQ(1, g_VoiceChannels[2].frames);

    // The stream layer cannot start it here (no audio back end), so it is over at once.
    tlsndUpdate();
    EXPECT_EQ(0, is_voice_stream_playing(2));
    updateVoiceChannels(); // over: on to the second entry, counting from 0
    EXPECT_EQ(&script[1], g_VoiceChannels[2].script);
    updateVoiceChannels(); // frame 0
    updateVoiceChannels(); // frame 1
    EXPECT_EQ(0u, g_tlsndStreamHandler->PendingCount());
    updateVoiceChannels(); // frame 2: the second voice starts
    EXPECT_EQ(1u, g_tlsndStreamHandler->PendingCount());
    tlsndUpdate();
    updateVoiceChannels(); // over, and the script with it
    EXPECT_EQ(nullptr, g_VoiceChannels[2].script);
    EXPECT_EQ(0, g_VoiceChannels[2].frames);
}

TEST_F(WorldSoundTest, OutsideTheRaceOnlyChannelZeroSteps) {
    static const VoiceScriptEntry script[] = {{5, 0, 60}, {0, 0, 0}};
    // Both requests are made while still in the race, since channel 1 can be refused outside it.
    // The mode then changes with both scripts loaded, so the difference in frames comes from the
    // stepping alone.
    requestVoice(script, 0, 90, 0);
    requestVoice(script, 1, 90, 0);
    game_mode = GAME_MODE_FRONT_END;
    updateVoiceChannels();
    EXPECT_EQ(1, g_VoiceChannels[0].frames);
    EXPECT_EQ(0, g_VoiceChannels[1].frames);
    EXPECT_EQ(1u, g_tlsndStreamHandler->PendingCount());
}

} // namespace
