#include "platform/avfoundation/MovieDecoder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zvp {

namespace {

// Pictures larger than this are refused rather than allocated (a damaged header could claim
// anything).
constexpr int kMaxSide = 8192;
// A sound track longer than this is cut: the movies played here are short.
constexpr double kMaxSoundSeconds = 600;
// The compressed streams are held in memory; a file that holds more is refused.
constexpr size_t kMaxStreamBytes = size_t(256) << 20;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ParametersCloser {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersCloser>;

// One stream of the movie, demuxed: its codec's parameters, time base and packets in order.
struct Stream {
    ParametersPtr parameters;
    double timeBase = 0;
    std::vector<PacketPtr> packets;
};

// The container reader is loaded only while a movie is read, and unloaded at once: the
// system's build of it brings the TLS and network libraries with it, which a game that never
// goes online must not keep mapped.
class Demuxer {
public:
    Demuxer() {
        handle_ = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) return;
        open_ = reinterpret_cast<decltype(open_)>(dlsym(handle_, "avformat_open_input"));
        info_ = reinterpret_cast<decltype(info_)>(dlsym(handle_, "avformat_find_stream_info"));
        best_ = reinterpret_cast<decltype(best_)>(dlsym(handle_, "av_find_best_stream"));
        read_ = reinterpret_cast<decltype(read_)>(dlsym(handle_, "av_read_frame"));
        close_ = reinterpret_cast<decltype(close_)>(dlsym(handle_, "avformat_close_input"));
    }
    ~Demuxer() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // The best video stream and (when there is one) the best sound stream of the file.
    bool Read(const std::string& path, Stream& video, Stream& sound, std::string& error) {
        if (!open_ || !info_ || !best_ || !read_ || !close_) {
            error = "the system's movie reader (libavformat) is missing";
            return false;
        }
        AVFormatContext* format = nullptr;
        const int opened = open_(&format, path.c_str(), nullptr, nullptr);
        if (opened < 0) {
            error = "cannot open \"" + path + "\": " + ErrorText(opened);
            return false;
        }
        const bool read = ReadStreams(format, video, sound, error);
        close_(&format);
        return read;
    }

private:
    bool ReadStreams(AVFormatContext* format, Stream& video, Stream& sound, std::string& error) {
        const int found = info_(format, nullptr);
        if (found < 0) {
            error = "cannot read the streams: " + ErrorText(found);
            return false;
        }
        const int videoIndex = best_(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) {
            error = "no video stream that can be decoded";
            return false;
        }
        const int soundIndex = best_(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
        auto take = [&](int index, Stream& stream) {
            stream.parameters.reset(avcodec_parameters_alloc());
            if (!stream.parameters ||
                avcodec_parameters_copy(stream.parameters.get(), format->streams[index]->codecpar) < 0)
                return false;
            stream.timeBase = av_q2d(format->streams[index]->time_base);
            return true;
        };
        if (!take(videoIndex, video) || (soundIndex >= 0 && !take(soundIndex, sound))) {
            error = "out of memory";
            return false;
        }
        size_t bytes = 0;
        for (;;) {
            PacketPtr packet(av_packet_alloc());
            if (!packet) {
                error = "out of memory";
                return false;
            }
            if (read_(format, packet.get()) < 0) break; // the end, or damage: what was read plays
            bytes += static_cast<size_t>(std::max(0, packet->size));
            if (bytes > kMaxStreamBytes) {
                error = "the movie is too large";
                return false;
            }
            if (packet->stream_index == videoIndex)
                video.packets.push_back(std::move(packet));
            else if (packet->stream_index == soundIndex)
                sound.packets.push_back(std::move(packet));
        }
        return true;
    }

    void* handle_ = nullptr;
    decltype(&avformat_open_input) open_ = nullptr;
    decltype(&avformat_find_stream_info) info_ = nullptr;
    decltype(&av_find_best_stream) best_ = nullptr;
    decltype(&av_read_frame) read_ = nullptr;
    decltype(&avformat_close_input) close_ = nullptr;
};

bool OpenCodec(const Stream& stream, CodecPtr& codec, std::string& error) {
    const AVCodec* decoder = stream.parameters ? avcodec_find_decoder(stream.parameters->codec_id) : nullptr;
    if (decoder == nullptr) {
        error = "no decoder for the stream";
        return false;
    }
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.parameters.get()) < 0) {
        error = "cannot set up the decoder";
        return false;
    }
    // One thread: decoding stays on the calling thread and its results in a fixed order.
    codec->thread_count = 1;
    const int opened = avcodec_open2(codec.get(), decoder, nullptr);
    if (opened < 0) {
        error = "cannot open the decoder: " + ErrorText(opened);
        return false;
    }
    return true;
}

// The next decoded frame of the stream from packet `next` on; false at its end or on an
// error that ends it. Packets the decoder refuses (damaged data) are skipped.
bool NextFrame(const Stream& stream, AVCodecContext* codec, size_t& next, AVFrame* frame, bool& draining) {
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || draining) return false;
        if (next >= stream.packets.size()) {
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        avcodec_send_packet(codec, stream.packets[next++].get());
    }
}

// The demuxed streams cross from the reading process as plain records: for each stream a
// presence byte, its codec's parameters, its time base and its packets.
class Wire {
public:
    explicit Wire(int fd) : fd_(fd) {}
    bool Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    bool Get(void* data, size_t size) {
        auto* p = static_cast<uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = read(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    }
    template <class T>
    bool PutValue(T v) {
        return Put(&v, sizeof v);
    }
    template <class T>
    bool GetValue(T& v) {
        return Get(&v, sizeof v);
    }

private:
    int fd_;
};

bool SendStream(Wire& wire, const Stream& stream) {
    const uint8_t present = stream.parameters ? 1 : 0;
    if (!wire.PutValue(present)) return false;
    if (!present) return true;
    const AVCodecParameters& p = *stream.parameters;
    const int32_t fields[] = {int32_t(p.codec_type),
                              int32_t(p.codec_id),
                              p.width,
                              p.height,
                              p.format,
                              p.sample_rate,
                              p.ch_layout.nb_channels,
                              p.extradata_size > 0 ? p.extradata_size : 0};
    if (!wire.Put(fields, sizeof fields) || (fields[7] > 0 && !wire.Put(p.extradata, size_t(fields[7]))) ||
        !wire.PutValue(stream.timeBase) || !wire.PutValue(uint64_t(stream.packets.size())))
        return false;
    for (const PacketPtr& packet : stream.packets) {
        const int64_t times[] = {packet->pts, packet->dts};
        const int32_t sizes[] = {packet->flags, packet->size};
        if (!wire.Put(times, sizeof times) || !wire.Put(sizes, sizeof sizes) ||
            !wire.Put(packet->data, size_t(packet->size)))
            return false;
    }
    return true;
}

bool ReceiveStream(Wire& wire, Stream& stream, size_t& budget) {
    uint8_t present = 0;
    if (!wire.GetValue(present) || present > 1) return false;
    if (!present) return true;
    int32_t fields[8] = {};
    if (!wire.Get(fields, sizeof fields) || fields[7] < 0 || size_t(fields[7]) > budget) return false;
    stream.parameters.reset(avcodec_parameters_alloc());
    if (!stream.parameters) return false;
    AVCodecParameters& p = *stream.parameters;
    p.codec_type = AVMediaType(fields[0]);
    p.codec_id = AVCodecID(fields[1]);
    p.width = fields[2];
    p.height = fields[3];
    p.format = fields[4];
    p.sample_rate = fields[5];
    if (fields[6] > 0 && fields[6] <= 64) av_channel_layout_default(&p.ch_layout, fields[6]);
    if (fields[7] > 0) {
        p.extradata = static_cast<uint8_t*>(av_mallocz(size_t(fields[7]) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (p.extradata == nullptr || !wire.Get(p.extradata, size_t(fields[7]))) return false;
        p.extradata_size = fields[7];
        budget -= size_t(fields[7]);
    }
    uint64_t count = 0;
    if (!wire.GetValue(stream.timeBase) || !wire.GetValue(count) || count > budget) return false;
    for (uint64_t i = 0; i < count; ++i) {
        int64_t times[2] = {};
        int32_t sizes[2] = {};
        if (!wire.Get(times, sizeof times) || !wire.Get(sizes, sizeof sizes) || sizes[1] < 0 ||
            size_t(sizes[1]) > budget)
            return false;
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), sizes[1]) < 0 || !wire.Get(packet->data, size_t(sizes[1])))
            return false;
        budget -= size_t(sizes[1]);
        packet->pts = times[0];
        packet->dts = times[1];
        packet->flags = sizes[0];
        stream.packets.push_back(std::move(packet));
    }
    return true;
}

// Reads the movie in a short-lived process of its own, which alone loads the container
// reader (and the TLS libraries it brings, some of which stay mapped once loaded); this
// process only ever decodes.
bool DemuxApart(const std::string& path, Stream& video, Stream& sound, std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot read the movie (no pipe)";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "cannot read the movie (no process)";
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        Wire wire(fds[1]);
        Stream v, s;
        std::string reason;
        Demuxer demuxer;
        const bool read = demuxer.Read(path, v, s, reason);
        bool sent = wire.PutValue(uint8_t(read ? 1 : 0));
        if (read)
            sent = sent && SendStream(wire, v) && SendStream(wire, s);
        else
            sent = sent && wire.PutValue(uint32_t(reason.size())) && wire.Put(reason.data(), reason.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    Wire wire(fds[0]);
    uint8_t read = 0;
    size_t budget = kMaxStreamBytes;
    bool ok = wire.GetValue(read);
    if (ok && read == 1) {
        ok = ReceiveStream(wire, video, budget) && ReceiveStream(wire, sound, budget) && video.parameters;
        if (!ok) error = "the movie could not be read";
    } else if (ok) {
        uint32_t size = 0;
        ok = wire.GetValue(size) && size < 4096;
        error.assign(ok ? size : 0, ' ');
        ok = ok && wire.Get(error.data(), size);
        if (!ok) error = "the movie could not be read";
        ok = false;
    } else {
        error = "the movie could not be read";
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return ok;
}

} // namespace

struct MovieDecoder::State {
    Stream video, sound;
    CodecPtr codec;
    size_t next = 0;
    FramePtr pending{av_frame_alloc()};
    bool hasPending = false;
    double pendingTime = 0;
    bool draining = false;
    bool ended = false;
    SwsContext* scaler = nullptr;
    RgbaImage picture;
    bool hasPicture = false;
    double pictureTime = 0;

    ~State() { sws_freeContext(scaler); }

    double TimeOf(const AVFrame* f, double fallback) const {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return pts == AV_NOPTS_VALUE ? fallback : static_cast<double>(pts) * video.timeBase;
    }

    void Rewind() {
        avcodec_flush_buffers(codec.get());
        next = 0;
        hasPending = draining = ended = false;
        hasPicture = false;
    }

    void Show(const AVFrame* f) {
        const int w = f->width, h = f->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr) return;
        RgbaImage shown;
        shown.width = w;
        shown.height = h;
        shown.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        uint8_t* planes[4] = {shown.pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {w * 4, 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, h, planes, pitches) != h) return;
        picture = std::move(shown);
        hasPicture = true;
    }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::string& path, std::string& error) {
    state_.reset();
    auto state = std::make_unique<State>();
    if (!state->pending) {
        error = "out of memory";
        return false;
    }
    if (!DemuxApart(path, state->video, state->sound, error)) return false;
    if (!OpenCodec(state->video, state->codec, error)) return false;
    const AVCodecContext* v = state->codec.get();
    if (v->width <= 0 || v->height <= 0 || v->width > kMaxSide || v->height > kMaxSide) {
        error = "the video's picture size is unusable";
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool MovieDecoder::IsOpen() const { return state_ != nullptr; }
int MovieDecoder::Width() const { return state_ ? state_->codec->width : 0; }
int MovieDecoder::Height() const { return state_ ? state_->codec->height : 0; }

const RgbaImage* MovieDecoder::PictureAt(double seconds) {
    if (!state_) return nullptr;
    State& s = *state_;
    if (s.hasPicture && seconds < s.pictureTime) s.Rewind();
    for (;;) {
        if (!s.hasPending) {
            if (s.ended) break;
            if (!NextFrame(s.video, s.codec.get(), s.next, s.pending.get(), s.draining)) {
                s.ended = true;
                break;
            }
            s.hasPending = true;
            s.pendingTime = s.TimeOf(s.pending.get(), s.hasPicture ? s.pictureTime : 0.0);
        }
        // The first picture shows from the start, whatever its time stamp.
        const bool first = !s.hasPicture;
        if (!first && s.pendingTime > seconds) break;
        s.Show(s.pending.get());
        s.pictureTime = first ? std::min(s.pendingTime, seconds) : s.pendingTime;
        av_frame_unref(s.pending.get());
        s.hasPending = false;
    }
    return s.hasPicture ? &s.picture : nullptr;
}

bool MovieDecoder::DecodeSound(int rate, std::vector<int16_t>& stereo, std::string& error) {
    stereo.clear();
    if (!state_ || rate <= 0) {
        error = "no movie";
        return false;
    }
    if (!state_->sound.parameters) {
        error = "no sound track";
        return false;
    }
    CodecPtr codec;
    if (!OpenCodec(state_->sound, codec, error)) return false;
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(raw) < 0) {
        swr_free(&raw);
        error = "cannot convert the sound track";
        return false;
    }
    std::unique_ptr<SwrContext, SwrCloser> resampler(raw);
    FramePtr frame(av_frame_alloc());
    const size_t limit = static_cast<size_t>(kMaxSoundSeconds * rate) * 2;
    size_t next = 0;
    bool draining = false;
    auto convert = [&](const uint8_t** in, int inCount) {
        const int room = swr_get_out_samples(resampler.get(), inCount);
        if (room <= 0) return;
        const size_t at = stereo.size();
        stereo.resize(at + static_cast<size_t>(room) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(stereo.data() + at);
        const int made = swr_convert(resampler.get(), &out, room, in, inCount);
        stereo.resize(at + static_cast<size_t>(std::max(0, made)) * 2);
    };
    while (frame && stereo.size() < limit && NextFrame(state_->sound, codec.get(), next, frame.get(), draining)) {
        convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(frame.get());
    }
    convert(nullptr, 0);
    if (stereo.size() > limit) stereo.resize(limit);
    if (stereo.empty()) {
        error = "the sound track holds no samples";
        return false;
    }
    return true;
}

} // namespace zvp
