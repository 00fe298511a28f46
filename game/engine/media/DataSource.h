#pragma once
// Decoded-audio sources of the engine's own PCM back end: WAV from a file, WAV from memory
// (samples copied), Ogg Vorbis from memory (decoded with vorbisfile), and the byte sources
// they read through.
#include <cstdint>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "game/engine/base/File.h"

namespace Quelm::MEDIA {

// A byte source: read, seek (whence 0 start, 1 current, 2 end), tell and close.
class VRFile {
public:
    virtual ~VRFile() = default;
    virtual uint32_t Read(void* destination, uint32_t size) = 0;
    // 0 on success, -1 when the position would leave the source.
    virtual int Seek(long offset, int whence) = 0;
    virtual long Tell() = 0;
    virtual void Close() = 0;
};

// Over the engine's file object (mounted packages first).
class VRFileFile : public VRFile {
public:
    bool Open(const std::string& path);
    uint32_t Read(void* destination, uint32_t size) override;
    int Seek(long offset, int whence) override;
    long Tell() override;
    void Close() override;

private:
    Quelm::Base::File file_;
};

// Over an owned copy of a memory block.
class VRFileMem : public VRFile {
public:
    bool Open(const void* data, uint32_t size);
    uint32_t Read(void* destination, uint32_t size) override;
    int Seek(long offset, int whence) override;
    long Tell() override;
    void Close() override;
    uint32_t Size() const { return uint32_t(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
    size_t position_ = 0;
};

// An owned array.
template <typename T>
class DataArray {
public:
    void Assign(const T* data, uint32_t count) { items_.assign(data, data + count); }
    void Clear() { items_.clear(); }
    T* Data() { return items_.data(); }
    uint32_t Count() const { return uint32_t(items_.size()); }

private:
    std::vector<T> items_;
};

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void Close() = 0;
    // Bytes of 16-bit (or the file's) little-endian samples delivered, at most size.
    virtual uint32_t Read(void* destination, uint32_t size) = 0;
    // Back to the first sample (WAV: the start of the sample data; Ogg: the decoder too).
    virtual void StepBack() = 0;
    virtual void ClearReading() { reading_ = 0; }
    // Byte offsets in the sample data; 0 on success, -1 outside it.
    virtual int Seek(long offset, int whence) = 0;
    virtual long Tell() = 0;
    virtual uint32_t Length() = 0;
    virtual void DecodeAhead() {}
    virtual int IsInMemory() { return 0; }

    float GetDuration() const { return duration_; } // seconds, -1 unknown
    uint16_t GetChannels() const { return channels_; }
    int32_t GetSampleRate() const { return sampleRate_; }
    uint16_t GetBitsPerSample() const { return bitsPerSample_; }
    uint8_t IsReading() const { return reading_; }

protected:
    float duration_ = -1.0f;
    uint16_t channels_ = 0;
    int32_t sampleRate_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint8_t reading_ = 0;
};

// The fixed 44-byte WAV header: "RIFF" at 0 and "WAVE" at 8 required, samples from 44.
struct WavHeader {
    uint16_t channels = 0;
    int32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataBytes = 0;
    float durationSeconds = -1.0f;
};
constexpr uint32_t kWavHeaderBytes = 44;
bool ParseWavHeader(const void* bytes, uint32_t size, WavHeader* header);

class DataSourceWav : public DataSource {
public:
    ~DataSourceWav() override { Close(); }
    bool Open(const std::string& path);
    void Close() override;
    uint32_t Read(void* destination, uint32_t size) override;
    void StepBack() override;
    int Seek(long offset, int whence) override;
    long Tell() override;
    uint32_t Length() override { return dataBytes_; }

private:
    VRFileFile file_;
    bool open_ = false;
    uint32_t dataBytes_ = 0;
};

class DataSourceWavFast : public DataSource {
public:
    bool Open(const void* data, uint32_t size);
    void Close() override;
    uint32_t Read(void* destination, uint32_t size) override;
    void StepBack() override { position_ = 0; }
    int Seek(long offset, int whence) override;
    long Tell() override { return long(position_); }
    uint32_t Length() override { return samples_.Count(); }
    int IsInMemory() override { return 1; }

private:
    DataArray<char> samples_;
    uint32_t position_ = 0;
};

class DataSourceOgg : public DataSource {
public:
    static constexpr uint32_t kReadChunk = 128000;
    static constexpr uint32_t kBufferLimit = 384000;

    ~DataSourceOgg() override { Close(); }
    bool Open(const void* data, uint32_t size);
    void Close() override;
    uint32_t Read(void* destination, uint32_t size) override;
    void StepBack() override;
    int Seek(long offset, int whence) override;
    long Tell() override;
    uint32_t Length() override { return length_; }
    void DecodeAhead() override;
    uint32_t Buffered() const { return uint32_t(buffer_.size()); }

private:
    // Decodes up to want more bytes into the buffer; false at the end of the stream.
    bool DecodeMore(uint32_t want);

    VRFileMem memory_;
    OggVorbis_File vorbis_{};
    bool open_ = false;
    bool ended_ = false;
    uint32_t length_ = 0;
    std::vector<char> buffer_;
};

} // namespace Quelm::MEDIA
