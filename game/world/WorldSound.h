#pragma once
// World sound requests: three rings of sound-effect requests filled during a frame and
// played together at the end of the logic step, and four voice channels that play voice
// scripts (voice files with start frames and lengths). Main thread only.
#include <cstdint>

constexpr int kSEQueueCount = 3;
constexpr int kSEQueueSize = 72;

struct SERequestQueue {
    int32_t ids[kSEQueueSize]; // 0 = empty slot
    int32_t write;
    int32_t read;
    int32_t count;
};
extern SERequestQueue g_SEQueues[kSEQueueCount];

// One script entry; a voice number of 0 ends the script.
struct VoiceScriptEntry {
    int32_t voice;
    int32_t startFrame;
    int32_t length;
};

struct VoiceChannel {
    const VoiceScriptEntry* script; // the current entry; null while idle
    int32_t volume;
    int32_t user;
    int32_t frames;
};
constexpr int kWorldVoiceChannels = 4;
constexpr int32_t kVoiceDefaultVolume = 75;
extern VoiceChannel g_VoiceChannels[kWorldVoiceChannels];

// The effect channels whose sounds initSERequests stops, and the vehicle-loop slots whose
// control it zeroes.
constexpr int kSEStopChannels = 9;
constexpr int kVehicleLoopSlots = 4;

void initSERequests();
int requestSE(int32_t id, int queue);
void flushSERequests();

void initVoiceChannels();
void requestVoice(const VoiceScriptEntry* script, int channel, int volume, int user);
void stopAllVoices();
void stopVoice(int channel);
void updateVoiceChannels();
