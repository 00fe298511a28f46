#pragma once
// A 16-bit PCM WAV file written as frames arrive; the sizes in the header are filled in
// when it is closed, and the file appears under its name only then (written to a new
// temporary file beside it and renamed), so a reader never sees a half-written header.
#include <cstdint>
#include <cstdio>
#include <string>

namespace zvp {

// The 44-byte header of a 16-bit PCM WAV file whose samples take dataBytes.
void WriteWavHeader(uint8_t header[44], int samplingRate, int channels, uint32_t dataBytes);

class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter() { Close(); }
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    bool Open(const std::string& path, int samplingRate, int channels);
    // frames of interleaved samples, channels each
    bool Append(const int16_t* samples, uint32_t frames);
    bool Close();
    // Removes what was written; the target is left as it was.
    void Discard();
    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Frames() const { return frames_; }

private:
    FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
    int rate_ = 0;
    int channels_ = 0;
    uint64_t frames_ = 0;
};

} // namespace zvp
