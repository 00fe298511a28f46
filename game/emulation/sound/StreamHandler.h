#pragma once
// The queue of recorded voice lines: requests wait in arrival order, start at the next
// update as one CAudioStream each, and leave the playing list when they finish.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CAudio;
class CAudioSystem;

struct StreamRequest {
    int32_t rate = 22050;
    int32_t channels = 1;
    CAudioSystem* system = nullptr;
    std::string path;
    int64_t volume = 0; // linear scale
    uint8_t loop = 0;
    int32_t index = 0;
};

class CAudioStream {
public:
    CAudioStream(uint64_t id, bool loop);
    virtual ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // The rate, channels and buffer size are not used for playback (the data carries its
    // own format) except to wrap headerless data read from a path (negative index).
    bool Start(int32_t rate, int32_t channels, int32_t bufferSize, CAudioSystem* system, const std::string& path,
               int64_t volume, int32_t index);
    CAudio* GetAudio() const { return audio_; }
    uint64_t GetId() const { return id_; }
    // After a failed Start: the line could not play only because no voice was free.
    bool WaitsForVoice() const;

private:
    uint64_t id_;
    uint8_t loop_;
    CAudio* audio_ = nullptr;
    std::vector<uint8_t> wrapped_; // the RIFF image of a headerless file
};

class CStreamHandler {
public:
    static constexpr int32_t kBufferSize = 0x8000;

    CStreamHandler();
    virtual ~CStreamHandler();
    CStreamHandler(const CStreamHandler&) = delete;
    CStreamHandler& operator=(const CStreamHandler&) = delete;

    void Request(int32_t rate, int32_t channels, CAudioSystem* system, const std::string& path, int64_t volume,
                 int32_t index);
    void Update();
    // id -1 stops every stream.
    void StopAll(int64_t id);

    bool IsBusy() const { return busy_ != 0; }
    size_t PendingCount() const { return pending_.size(); }
    size_t PlayingCount() const { return playing_.size(); }
    const std::list<CAudioStream*>& Playing() const { return playing_; }

private:
    std::list<StreamRequest> pending_;
    std::list<CAudioStream*> playing_;
    uint8_t busy_ = 0;
    uint8_t enabled_ = 1;
};

// A 44-byte RIFF/WAVE header for 16-bit PCM of the given channels and rate, followed by data.
std::vector<uint8_t> wav_wrapper(const uint8_t* data, uint32_t size, int32_t channels, int32_t rate);
