#include "game/world/WorldSound.h"

#include <cstring>

#include "game/menus/HelpOptions.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/emulation/sound/SoundEffects.h"

SERequestQueue g_SEQueues[kSEQueueCount];
VoiceChannel g_VoiceChannels[kWorldVoiceChannels];

void initSERequests() {
    std::memset(g_SEQueues, 0, sizeof g_SEQueues);
    for (int slot = 0; slot < kVehicleLoopSlots; ++slot) tlsndIcsControl(slot, TLSND_ICS_CONTROL, 0);
    for (int channel = 0; channel < kSEStopChannels; ++channel) tlsndSystemControl(channel, TLSND_CMD_STOP_CHANNEL, 0);
    ApplySoundOutputMode();
    ApplySeVolume();
}

int requestSE(int32_t id, int queue) {
    // Outside a real game nothing is queued, yet the caller is told it went through.
    if (!is_real_game()) return 1;
    if (queue < 0 || queue >= kSEQueueCount) return 0;
    SERequestQueue& q = g_SEQueues[queue];
    if (q.ids[q.write] != 0) return 0;
    q.ids[q.write] = id;
    ++q.count;
    q.write = (q.write + 1) % kSEQueueSize;
    return 1;
}

void flushSERequests() {
    for (SERequestQueue& q : g_SEQueues) {
        while (q.count > 0) {
            const int32_t id = q.ids[q.read];
            const int played = tlsndPlaySE(id);
            q.ids[q.read] = 0;
            q.read = (q.read + 1) % kSEQueueSize;
            --q.count;
            if (played == -1) return;
        }
    }
}

void initVoiceChannels() {
    for (int channel = 0; channel < kWorldVoiceChannels; ++channel) {
        g_VoiceChannels[channel] = VoiceChannel{nullptr, kVoiceDefaultVolume, 0, 0};
        set_voice_stream_volume(channel, kVoiceDefaultVolume);
    }
    stop_voice_streams();
}

void requestVoice(const VoiceScriptEntry* script, int channel, int volume, int user) {
    if (channel < 0 || channel >= kWorldVoiceChannels) return;
    bool accepted;
    if (game_mode == GAME_MODE_IN_GAME) {
        accepted = channel == 0 || replay_flag == 0;
    } else {
        accepted = channel == 0 && voices_enabled;
    }
    VoiceChannel& ch = g_VoiceChannels[channel];
    if (!accepted || ch.script) return;
    ch.script = script;
    ch.volume = volume;
    ch.user = user;
    ch.frames = 0;
}

void stopVoice(int channel) {
    if (channel < 0 || channel >= kWorldVoiceChannels) return;
    VoiceChannel& ch = g_VoiceChannels[channel];
    if (!ch.script) return;
    stop_voice_stream(channel);
    ch.script = nullptr;
    ch.frames = 0;
}

void stopAllVoices() {
    for (int channel = 0; channel < kWorldVoiceChannels; ++channel) stopVoice(channel);
}

void updateVoiceChannels() {
    for (int channel = 0; channel < kWorldVoiceChannels; ++channel) {
        if (channel > 0 && game_mode != GAME_MODE_IN_GAME) continue;
        VoiceChannel& ch = g_VoiceChannels[channel];
        if (!ch.script) continue;
        const VoiceScriptEntry& e = *ch.script;
        if (ch.frames == e.startFrame) {
            // A line takes the volume in force when it starts: set after the start, it would
            // only reach the next line.
            set_voice_stream_volume(channel, ch.volume);
            play_voice_stream(channel, e.voice);
        } else if (ch.frames > e.startFrame) {
            if (is_voice_stream_playing(channel)) {
                // Stopping a stream stops every voice stream, so a line is cut at its length
                // only while no other channel's line sounds; otherwise it plays to its end.
                if (get_voice_stream_frames(channel) >= e.length && voice_streams_playing() <= 1)
                    stop_voice_stream(channel);
            } else {
                // The next entry counts its start frame from 0, this step's count included,
                // so an entry starting at frame 0 plays on the next step.
                ch.script = ch.script[1].voice != 0 ? ch.script + 1 : nullptr;
                ch.frames = ch.script ? -1 : 0;
            }
        }
        if (ch.script) ++ch.frames;
    }
}
