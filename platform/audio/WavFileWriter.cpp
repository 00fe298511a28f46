/*
 * Writes 16-bit PCM WAV files so that the target path only ever receives a finished one. Open
 * creates a temporary file and reserves room for the header, Append adds interleaved samples and
 * counts frames, and Close fills in the sizes and renames the file to its target. Discard drops
 * the temporary file instead.
 */
#include "platform/audio/WavFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/TemporaryFile.h"

namespace zvp {

namespace {

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

void WriteWavHeader(uint8_t h[44], int rate, int channels, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    PutLe32(h + 4, dataBytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, uint32_t(channels));
    PutLe32(h + 24, uint32_t(rate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    PutLe32(h + 28, uint32_t(rate * channels * 2));
    PutLe16(h + 32, uint32_t(channels * 2));
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
}

bool WavFileWriter::Open(const std::string& path, int samplingRate, int channels) {
    // A file still open is finished and published first, even if the new arguments are then
    // rejected.
    Close();
    if (path.empty() || samplingRate <= 0 || channels < 1 || channels > 8) return false;
    // A new file of its own beside the target: nothing already there is opened or truncated.
    std::string error;
    const int fd = CreateTemporaryBeside(path, &tempPath_, &error);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        std::remove(tempPath_.c_str());
        return false;
    }
    path_ = path;
    rate_ = samplingRate;
    channels_ = channels;
    frames_ = 0;
    uint8_t h[44];
    // The length is unknown yet, so this header says 0 data bytes until Close overwrites it.
    WriteWavHeader(h, rate_, channels_, 0);
    if (std::fwrite(h, 1, sizeof(h), file_) != sizeof(h)) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(tempPath_.c_str());
        return false;
    }
    return true;
}

bool WavFileWriter::Append(const int16_t* samples, uint32_t frames) {
    if (!file_ || !samples) return false;
    // A RIFF file cannot describe more than 4 GiB of data.
    if ((frames_ + frames) * uint64_t(channels_) * 2 > 0xFFFFFFFFull - 36) return false;
    const size_t count = size_t(frames) * size_t(channels_);
    uint8_t buffer[4096];
    size_t done = 0;
    while (done < count) {
        // At most 2048 samples fit per pass: 5000 go out as 2048, 2048 and 904.
        const size_t n = std::min(count - done, sizeof(buffer) / 2);
        for (size_t i = 0; i < n; ++i) PutLe16(buffer + 2 * i, uint16_t(samples[done + i]));
        if (std::fwrite(buffer, 2, n, file_) != n) return false;
        done += n;
    }
    frames_ += frames;
    return true;
}

void WavFileWriter::Discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(tempPath_.c_str());
}

bool WavFileWriter::Close() {
    if (!file_) return false;
    uint8_t h[44];
    WriteWavHeader(h, rate_, channels_, uint32_t(frames_ * uint64_t(channels_) * 2));
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof(h), file_) == sizeof(h);
    // fclose stands first so that it runs even after a failed header write; it also reports errors
    // from flushing buffered data.
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(tempPath_.c_str());
    return ok;
}

} // namespace zvp
