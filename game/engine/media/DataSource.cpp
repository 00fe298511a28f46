/*
 * Supplies PCM bytes from WAV files, WAV data in memory and Ogg Vorbis data in memory through a
 * common Read, Seek and Tell pattern. Positions in the data sources count sample bytes, so neither
 * a WAV header nor the compressed size shows in them. For Ogg, vorbisfile pulls compressed bytes
 * from a VRFileMem through callbacks, DecodeMore() appends PCM to buffer_, and Read() takes it
 * from the front. Each data source's Open() closes the former content first, and a failed open
 * leaves the source closed.
 */
#include "game/engine/media/DataSource.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Quelm::MEDIA {

namespace {

// Built byte by byte, so the result depends on neither the host's byte order nor the pointer's
// alignment.
uint32_t SourceLe16(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t SourceLe32(const unsigned char* p) { return SourceLe16(p) | (SourceLe16(p + 2) << 16); }

// Resolves a seek request to an absolute offset in [0, length]; false outside.
bool ResolveSeek(long offset, int whence, long current, long length, long* target) {
    // A whence other than 1 or 2 counts from the start.
    long base = 0;
    if (whence == 1)
        base = current;
    else if (whence == 2)
        base = length;
    // Tests before adding, since signed overflow is undefined. With a base of zero or more, a
    // negative offset cannot overflow, so only positive ones are checked.
    if ((offset > 0 && base > std::numeric_limits<long>::max() - offset)) return false;
    const long t = base + offset;
    // The end itself is a valid target: with length 100, offset 0 from the end gives 100, while
    // offset 1 fails and leaves *target untouched.
    if (t < 0 || t > length) return false;
    *target = t;
    return true;
}

// vorbisfile callbacks over the memory byte source.
size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
    // Guards the division below, which turns bytes read into whole items as fread does.
    if (size == 0) return 0;
    const size_t want = std::min<size_t>(size * count, std::numeric_limits<uint32_t>::max());
    return static_cast<VRFileMem*>(source)->Read(ptr, uint32_t(want)) / size;
}
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<VRFileMem*>(source)->Seek(long(offset), whence);
}
long OggTell(void* source) { return static_cast<VRFileMem*>(source)->Tell(); }

} // namespace

// --- byte sources ----------------------------------------------------------------------

bool VRFileFile::Open(const std::string& path) { return file_.Open(path, Quelm::Base::FILE_MODE_READ) != 0; }

// Zero stands for a closed file and a failed read as well as for the end.
uint32_t VRFileFile::Read(void* destination, uint32_t size) {
    uint32_t got = 0;
    if (!file_.IsOpen() || !file_.Read(destination, size, &got)) return 0;
    return got;
}

int VRFileFile::Seek(long offset, int whence) { return file_.Seek(offset, whence) ? 0 : -1; }
long VRFileFile::Tell() { return file_.Tell(); }
void VRFileFile::Close() { file_.Close(); }

bool VRFileMem::Open(const void* data, uint32_t size) {
    if (!data) return false;
    const auto* b = static_cast<const unsigned char*>(data);
    // Keeps its own copy, so the caller may free the block once Open() returns.
    bytes_.assign(b, b + size);
    position_ = 0;
    return true;
}

uint32_t VRFileMem::Read(void* destination, uint32_t size) {
    // position_ never passes the size, because Read() and Seek() both bound it, so this
    // subtraction cannot wrap.
    const size_t n = std::min<size_t>(size, bytes_.size() - position_);
    if (n) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return uint32_t(n);
}

int VRFileMem::Seek(long offset, int whence) {
    long target = 0;
    if (!ResolveSeek(offset, whence, long(position_), long(bytes_.size()), &target)) return -1;
    position_ = size_t(target);
    return 0;
}

long VRFileMem::Tell() { return long(position_); }

void VRFileMem::Close() {
    bytes_.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    bytes_.shrink_to_fit();
    position_ = 0;
}

// --- WAV -------------------------------------------------------------------------------

bool ParseWavHeader(const void* bytes, uint32_t size, WavHeader* header) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    if (!b || size < kWavHeaderBytes || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        return false;
    }
    // Filled locally, so a rejected header leaves the caller's struct unchanged.
    WavHeader h;
    h.channels = uint16_t(SourceLe16(b + 22));
    h.sampleRate = int32_t(SourceLe32(b + 24));
    h.bitsPerSample = uint16_t(SourceLe16(b + 34));
    h.dataBytes = SourceLe32(b + 40);
    // The rate is signed here: a stored value above 2147483647 turns negative and the test below
    // rejects it along with zeros.
    const double bitsPerSecond = double(h.channels) * double(h.sampleRate) * double(h.bitsPerSample);
    // A header without channels, rate or sample size describes no playable audio.
    if (!(bitsPerSecond > 0.0)) return false;
    // For example, 88200 bytes at 22050 Hz, mono, 16 bits: 705600 bits / 352800 per second = 2 s.
    h.durationSeconds = float(double(h.dataBytes) * 8.0 / bitsPerSecond);
    *header = h;
    return true;
}

bool DataSourceWav::Open(const std::string& path) {
    Close();
    if (!file_.Open(path)) return false;
    unsigned char head[kWavHeaderBytes];
    WavHeader h;
    if (file_.Read(head, kWavHeaderBytes) != kWavHeaderBytes || !ParseWavHeader(head, kWavHeaderBytes, &h)) {
        // open_ is still false, so Close() would skip the file; it is closed directly.
        file_.Close();
        return false;
    }
    channels_ = h.channels;
    sampleRate_ = h.sampleRate;
    bitsPerSample_ = h.bitsPerSample;
    duration_ = h.durationSeconds;
    dataBytes_ = h.dataBytes;
    open_ = true;
    return true;
}

void DataSourceWav::Close() {
    if (open_) file_.Close();
    open_ = false;
    reading_ = 0;
}

uint32_t DataSourceWav::Read(void* destination, uint32_t size) {
    if (!open_) return 0;
    reading_ = 1;
    const long at = Tell();
    if (at < 0 || uint32_t(at) >= dataBytes_) return 0;
    // Stops at the end of the samples, so chunks stored after them are not returned as sound. With
    // 1000 data bytes and position 900, a request for 200 reads 100.
    return file_.Read(destination, std::min<uint32_t>(size, dataBytes_ - uint32_t(at)));
}

void DataSourceWav::StepBack() { Seek(0, 0); }

int DataSourceWav::Seek(long offset, int whence) {
    if (!open_) return -1;
    long target = 0;
    if (!ResolveSeek(offset, whence, Tell(), long(dataBytes_), &target)) return -1;
    // Samples start right after the fixed header; chunks are not walked.
    return file_.Seek(target + long(kWavHeaderBytes), 0);
}

// Reading the header in Open() leaves the file right behind it, which is position 0 here.
long DataSourceWav::Tell() { return open_ ? file_.Tell() - long(kWavHeaderBytes) : -1; }

bool DataSourceWavFast::Open(const void* data, uint32_t size) {
    Close();
    WavHeader h;
    if (!ParseWavHeader(data, size, &h)) return false;
    // Data cut short keeps what is there; a count larger than the block is not trusted.
    const uint32_t available = std::min(h.dataBytes, size - kWavHeaderBytes);
    samples_.Assign(static_cast<const char*>(data) + kWavHeaderBytes, available);
    channels_ = h.channels;
    sampleRate_ = h.sampleRate;
    bitsPerSample_ = h.bitsPerSample;
    duration_ = h.durationSeconds;
    return true;
}

void DataSourceWavFast::Close() {
    samples_.Clear();
    position_ = 0;
    reading_ = 0;
}

uint32_t DataSourceWavFast::Read(void* destination, uint32_t size) {
    reading_ = 1;
    // position_ stays within Count(), so this cannot wrap; at the end it gives 0.
    const uint32_t n = std::min(size, samples_.Count() - position_);
    if (n) std::memcpy(destination, samples_.Data() + position_, n);
    position_ += n;
    return n;
}

int DataSourceWavFast::Seek(long offset, int whence) {
    long target = 0;
    if (!ResolveSeek(offset, whence, long(position_), long(samples_.Count()), &target)) return -1;
    position_ = uint32_t(target);
    return 0;
}

// --- Ogg Vorbis ------------------------------------------------------------------------

bool DataSourceOgg::Open(const void* data, uint32_t size) {
    Close();
    if (!memory_.Open(data, size)) return false;
    // The null entry is the close callback: memory_ belongs to this object, and Close() releases
    // it, not vorbisfile.
    const ov_callbacks callbacks = {OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&memory_, &vorbis_, nullptr, 0, callbacks) != 0) {
        memory_.Close();
        return false;
    }
    // Set before the checks below so that Close() on their failure path also runs ov_clear().
    open_ = true;
    const vorbis_info* info = ov_info(&vorbis_, -1);
    const ogg_int64_t samples = ov_pcm_total(&vorbis_, -1);
    // The decoded length in bytes must fit length_, a 32-bit count; a negative total means
    // vorbisfile could not tell it.
    if (!info || info->channels < 1 || info->channels > 255 || samples < 0 ||
        uint64_t(samples) * uint64_t(info->channels) * 2 > std::numeric_limits<uint32_t>::max()) {
        Close();
        return false;
    }
    channels_ = uint16_t(info->channels);
    sampleRate_ = int32_t(info->rate);
    bitsPerSample_ = 16;
    // Two bytes per sample and channel: 44100 samples in stereo make 176400 bytes.
    length_ = uint32_t(uint64_t(samples) * channels_ * 2);
    duration_ = float(ov_time_total(&vorbis_, -1));
    return true;
}

void DataSourceOgg::Close() {
    // Only an opened vorbis_ may be cleared, and it goes before the memory its callbacks read.
    if (open_) ov_clear(&vorbis_);
    open_ = false;
    ended_ = false;
    memory_.Close();
    buffer_.clear();
    length_ = 0;
    reading_ = 0;
}

bool DataSourceOgg::DecodeMore(uint32_t want) {
    if (!open_ || ended_) return false;
    const size_t start = buffer_.size();
    const uint32_t room = kBufferLimit > start ? kBufferLimit - uint32_t(start) : 0;
    // Limited by the request, the chunk size and the space left in the buffer. A full buffer
    // returns true without progress, so callers that loop must check for space themselves, as
    // DecodeAhead() does.
    want = std::min({want, kReadChunk, room});
    if (want == 0) return true;
    buffer_.resize(start + want);
    size_t filled = 0;
    while (filled < want) {
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples. ov_read() may return less than
        // requested, hence the loop.
        const long got = ov_read(&vorbis_, buffer_.data() + start + filled, int(want - filled), 0, 2, 1, &section);
        if (got == OV_HOLE) continue; // a gap in the data: decoding carries on after it
        if (got <= 0) {
            // End of stream and decoding errors both stop here; ended_ stays set until a seek or a
            // close.
            ended_ = true;
            break;
        }
        filled += size_t(got);
    }
    // Drops the part that was not filled, or Read() would hand out zero bytes as sound.
    buffer_.resize(start + filled);
    return filled > 0;
}

uint32_t DataSourceOgg::Read(void* destination, uint32_t size) {
    if (!open_) return 0;
    reading_ = 1;
    auto* out = static_cast<char*>(destination);
    uint32_t done = 0;
    while (done < size) {
        // Decodes only once the buffer is used up: with 100 bytes buffered, a request for 300
        // takes those first, then decodes for the other 200.
        if (buffer_.empty() && !DecodeMore(std::min(size - done, kReadChunk))) break;
        const uint32_t n = std::min<uint32_t>(size - done, uint32_t(buffer_.size()));
        std::memcpy(out + done, buffer_.data(), n);
        buffer_.erase(buffer_.begin(), buffer_.begin() + n);
        done += n;
    }
    return done;
}

void DataSourceOgg::DecodeAhead() {
    // Ends when the buffer is full or DecodeMore() adds nothing more.
    while (open_ && buffer_.size() < kBufferLimit && DecodeMore(kBufferLimit - uint32_t(buffer_.size()))) {}
}

void DataSourceOgg::StepBack() { Seek(0, 0); }

int DataSourceOgg::Seek(long offset, int whence) {
    if (!open_ || channels_ == 0) return -1;
    long target = 0;
    if (!ResolveSeek(offset, whence, Tell(), long(length_), &target)) return -1;
    // Bytes become sample positions, rounded down so channels stay aligned: in stereo, byte 4002 /
    // 4 gives sample 1000, which is byte 4000.
    if (ov_pcm_seek(&vorbis_, ogg_int64_t(target) / (2 * channels_)) != 0) return -1;
    // Old PCM belongs to the former position, and Tell() subtracts its size, so it must go once
    // the decoder has moved.
    buffer_.clear();
    ended_ = false;
    return 0;
}

long DataSourceOgg::Tell() {
    if (!open_) return -1;
    // The decoder runs ahead of the reader by what is buffered: at sample 1000 in stereo with 1000
    // bytes waiting, 4000 - 1000 = 3000.
    return long(ov_pcm_tell(&vorbis_) * 2 * channels_) - long(buffer_.size());
}

} // namespace Quelm::MEDIA
