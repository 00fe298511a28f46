#include "platform/avfoundation/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace zvp {

namespace {

// Pictures larger than this are refused rather than allocated (a damaged header could claim
// anything).
constexpr int kMaxSide = 8192;
// A sound track longer than this is cut: the movies played here are short.
constexpr double kMaxSoundSeconds = 600;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

bool OpenInput(const std::string& path, FormatPtr& format, std::string& error) {
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (opened < 0) {
        error = "cannot open \"" + path + "\": " + ErrorText(opened);
        return false;
    }
    format.reset(raw);
    const int found = avformat_find_stream_info(raw, nullptr);
    if (found < 0) {
        error = "cannot read the streams: " + ErrorText(found);
        return false;
    }
    return true;
}

bool OpenStream(AVFormatContext* format, AVMediaType type, int& index, CodecPtr& codec, std::string& error) {
    const AVCodec* decoder = nullptr;
    index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) {
        error = type == AVMEDIA_TYPE_VIDEO ? "no video stream that can be decoded" : "no sound track";
        return false;
    }
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) < 0) {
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

// The next decoded frame of the stream; false at its end or on an error that ends it.
// Packets the decoder refuses (damaged data) are skipped.
bool NextFrame(AVFormatContext* format, AVCodecContext* codec, int index, AVPacket* packet, AVFrame* frame,
               bool& draining) {
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || draining) return false;
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == index) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
}

} // namespace

struct MovieDecoder::State {
    FormatPtr format;
    CodecPtr video;
    int videoIndex = -1;
    double timeBase = 0;
    PacketPtr packet{av_packet_alloc()};
    FramePtr pending{av_frame_alloc()};
    bool hasPending = false;
    double pendingTime = 0;
    bool draining = false;
    bool ended = false;
    SwsContext* scaler = nullptr;
    RgbaImage picture;
    bool hasPicture = false;
    double pictureTime = 0;
    std::string path;

    ~State() { sws_freeContext(scaler); }

    double TimeOf(const AVFrame* f, double fallback) const {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return pts == AV_NOPTS_VALUE ? fallback : static_cast<double>(pts) * timeBase;
    }

    void Rewind() {
        av_seek_frame(format.get(), videoIndex, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(video.get());
        hasPending = draining = ended = false;
        hasPicture = false;
    }

    void Show(const AVFrame* f) {
        const int w = f->width, h = f->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr) return;
        RgbaImage next;
        next.width = w;
        next.height = h;
        next.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        uint8_t* planes[4] = {next.pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {w * 4, 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, h, planes, pitches) != h) return;
        picture = std::move(next);
        hasPicture = true;
    }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::string& path, std::string& error) {
    state_.reset();
    auto state = std::make_unique<State>();
    if (!state->packet || !state->pending) {
        error = "out of memory";
        return false;
    }
    if (!OpenInput(path, state->format, error) ||
        !OpenStream(state->format.get(), AVMEDIA_TYPE_VIDEO, state->videoIndex, state->video, error))
        return false;
    const AVCodecContext* v = state->video.get();
    if (v->width <= 0 || v->height <= 0 || v->width > kMaxSide || v->height > kMaxSide) {
        error = "the video's picture size is unusable";
        return false;
    }
    state->timeBase = av_q2d(state->format->streams[state->videoIndex]->time_base);
    state->path = path;
    state_ = std::move(state);
    return true;
}

bool MovieDecoder::IsOpen() const { return state_ != nullptr; }
int MovieDecoder::Width() const { return state_ ? state_->video->width : 0; }
int MovieDecoder::Height() const { return state_ ? state_->video->height : 0; }

const RgbaImage* MovieDecoder::PictureAt(double seconds) {
    if (!state_) return nullptr;
    State& s = *state_;
    if (s.hasPicture && seconds < s.pictureTime) s.Rewind();
    for (;;) {
        if (!s.hasPending) {
            if (s.ended) break;
            if (!NextFrame(s.format.get(), s.video.get(), s.videoIndex, s.packet.get(), s.pending.get(), s.draining)) {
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
    FormatPtr format;
    CodecPtr codec;
    int index = -1;
    if (!OpenInput(state_->path, format, error) || !OpenStream(format.get(), AVMEDIA_TYPE_AUDIO, index, codec, error))
        return false;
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
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    const size_t limit = static_cast<size_t>(kMaxSoundSeconds * rate) * 2;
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
    while (stereo.size() < limit && NextFrame(format.get(), codec.get(), index, packet.get(), frame.get(), draining)) {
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
