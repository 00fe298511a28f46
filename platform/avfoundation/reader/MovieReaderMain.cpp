// ZvMovieReader: reads and decodes a movie and writes its pictures and sound to standard
// output (see MovieWire.h), a record at a time as the player takes them (the pipe's
// back-pressure holds it a piece ahead). The codec libraries live in this short-lived program
// alone: the system's container library maps the TLS and network libraries, which a game that
// never goes online must not keep mapped, the codecs' code would stay resident in the game
// after the splash, and a file that hangs or crashes them takes this program down, not the
// game.
//
// Usage: ZvMovieReader FILE SOUND_RATE MAX_SIDE MAX_AREA SCREEN_WIDTH SCREEN_HEIGHT PARENT_PID
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/avfoundation/reader/MovieWire.h"

namespace wire = zvp::moviewire;

namespace {

// Compressed packets waiting for their decoder (one stream read far ahead of the other); past
// this the file is read no further.
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;

bool Put(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, size);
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
bool PutText(char kind, const std::string& text) {
    const uint32_t size = uint32_t(std::min<size_t>(text.size(), wire::kMaxTextBytes));
    return PutValue(kind) && PutValue(size) && Put(text.data(), size);
}

// The libraries' diagnostics go to the player, which logs them where the host's trace goes,
// never raw on standard error.
void LogToPlayer(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    const uint32_t size = uint32_t(std::min<size_t>(text.size(), 1000));
    (void)(PutValue(wire::kLog) && PutValue(int32_t(level)) && PutValue(size) && Put(text.data(), size));
}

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
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

struct Limits {
    int soundRate = 44100;
    int maxSide = 4096;
    int64_t maxArea = int64_t(4096) * 4096;
    int screenWidth = 0, screenHeight = 0;
    bool Fit(int w, int h) const { return w > 0 && h > 0 && w <= maxSide && h <= maxSide && int64_t(w) * h <= maxArea; }
    // The size a w x h picture is sent at: the size that covers the screen (a full-screen
    // layer fills it, and is then copied onto it as it is) where that is smaller than its own
    // or at most a quarter larger each way; its own otherwise (the GPU scales it up: so many
    // more pixels would only cost memory).
    void DrawnSize(int w, int h, int& outWidth, int& outHeight) const {
        outWidth = w, outHeight = h;
        if (screenWidth <= 0 || screenHeight <= 0) return;
        const double scale = std::max(double(screenWidth) / w, double(screenHeight) / h);
        if (scale > kMostScaledUp) return;
        outWidth = std::max(1, int(std::lround(w * scale)));
        outHeight = std::max(1, int(std::lround(h * scale)));
    }
    static constexpr double kMostScaledUp = 1.25;
};

CodecPtr OpenCodec(const AVStream* stream, std::string& error) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) {
        error = "no decoder for the stream";
        return nullptr;
    }
    CodecPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) {
        error = "out of memory";
        return nullptr;
    }
    codec->pkt_timebase = stream->time_base;
    // One thread: the game runs beside it.
    codec->thread_count = 1;
    const int opened = avcodec_open2(codec.get(), decoder, nullptr);
    if (opened < 0) {
        error = "cannot open the decoder: " + ErrorText(opened);
        return nullptr;
    }
    return codec;
}

class Reader {
public:
    explicit Reader(const Limits& limits) : limits_(limits) {}
    ~Reader() { sws_freeContext(scaler_); }

    int Run(const char* path) {
        AVFormatContext* raw = nullptr;
        const int opened = avformat_open_input(&raw, path, nullptr, nullptr);
        if (opened < 0) return Fail("cannot open \"" + std::string(path) + "\": " + ErrorText(opened));
        format_.reset(raw);
        const int found = avformat_find_stream_info(raw, nullptr);
        if (found < 0) return Fail("cannot read the streams: " + ErrorText(found));
        video_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video_ < 0) return Fail("no video stream that can be decoded");
        const AVStream* v = raw->streams[video_];
        const int w = v->codecpar->width, h = v->codecpar->height;
        if (!limits_.Fit(w, h))
            return Fail(w > 0 && h > 0 ? "the video's pictures (" + std::to_string(w) + "x" + std::to_string(h) +
                                             ") are larger than this screen shows"
                                       : "the video's picture size is unusable");
        std::string error;
        videoCodec_ = OpenCodec(v, error);
        if (!videoCodec_) return Fail(error);
        timeBase_ = av_q2d(v->time_base);
        sound_ = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
        if (sound_ >= 0) OpenSound(raw->streams[sound_]); // one that cannot be decoded leaves the movie silent
        if (!soundCodec_) sound_ = -1;
        frame_.reset(av_frame_alloc());
        if (!frame_) return Fail("out of memory");
        const int32_t header[] = {w, h, soundCodec_ ? 1 : 0};
        if (!PutValue(wire::kOpened) || !Put(header, sizeof header)) return 1;

        // Whichever stream is behind goes next, the sound held kSoundLeadSeconds ahead of the
        // pictures: the player then keeps a few pictures and its second of sound, not the
        // pictures of however far the file interleaves its sound behind them. The end, or
        // damage: what was read plays.
        bool videoDone = false, soundDone = !soundCodec_;
        while (!videoDone || !soundDone) {
            const bool soundNext = !soundDone && (videoDone || soundTime_ - wire::kSoundLeadSeconds <= videoTime_);
            const Step step = soundNext ? Advance(soundCodec_.get(), soundPackets_, soundFlushed_)
                                        : Advance(videoCodec_.get(), videoPackets_, videoFlushed_);
            if (step == Step::Broken) return 1;
            // The player stops waiting for pictures that will not come, and takes the sound
            // from then on as it wants it.
            if (step == Step::Ended && !soundNext && !(videoDone = true, PutValue(wire::kPicturesEnd))) return 1;
            // The player stops waiting for sound that will not come.
            if (step == Step::Ended && soundNext && !(soundDone = true, PutValue(wire::kSoundEnd))) return 1;
        }
        return PutValue(wire::kEnd) ? 0 : 1;
    }

private:
    int Fail(const std::string& reason) { return PutText(wire::kFailure, reason) ? 0 : 1; }

    void OpenSound(const AVStream* stream) {
        std::string ignored;
        soundCodec_ = OpenCodec(stream, ignored);
        if (!soundCodec_) return;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        if (soundCodec_->ch_layout.nb_channels <= 0) av_channel_layout_default(&soundCodec_->ch_layout, 1);
        if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, limits_.soundRate, &soundCodec_->ch_layout,
                                soundCodec_->sample_fmt, soundCodec_->sample_rate, 0, nullptr) < 0 ||
            swr_init(raw) < 0) {
            swr_free(&raw);
            soundCodec_.reset();
            return;
        }
        resampler_.reset(raw);
    }

    using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
    enum class Step { Progress, Ended, Broken };

    // Reads the file until a packet waits in `packets`; false at its end (or once too much
    // waits for the other stream).
    bool ReadFor(const std::deque<PacketPtr>& packets) {
        while (packets.empty()) {
            if (fileDone_) return false;
            PacketPtr packet(av_packet_alloc());
            if (!packet || av_read_frame(format_.get(), packet.get()) < 0) {
                fileDone_ = true;
                return false;
            }
            std::deque<PacketPtr>* queue = packet->stream_index == video_   ? &videoPackets_
                                           : packet->stream_index == sound_ ? &soundPackets_
                                                                            : nullptr;
            if (queue == nullptr) continue;
            queuedBytes_ += size_t(std::max(0, packet->size));
            queue->push_back(std::move(packet));
            if (queuedBytes_ > kMaxQueuedBytes) fileDone_ = true;
        }
        return true;
    }

    // One step of a stream: a frame out (written), or a packet in; Broken when the player
    // stopped listening.
    Step Advance(AVCodecContext* codec, std::deque<PacketPtr>& packets, bool& flushed) {
        const int received = avcodec_receive_frame(codec, frame_.get());
        if (received == 0) {
            const bool sent = codec == videoCodec_.get() ? Show() : Hear();
            av_frame_unref(frame_.get());
            return sent ? Step::Progress : Step::Broken;
        }
        if (received != AVERROR(EAGAIN) || flushed) return Step::Ended;
        if (!ReadFor(packets)) {
            avcodec_send_packet(codec, nullptr);
            flushed = true;
            return Step::Progress;
        }
        // A damaged packet the decoder refuses is skipped.
        avcodec_send_packet(codec, packets.front().get());
        queuedBytes_ -= size_t(std::max(0, packets.front()->size));
        packets.pop_front();
        return Step::Progress;
    }

    bool Show() {
        const AVFrame* f = frame_.get();
        if (!limits_.Fit(f->width, f->height)) return true; // a damaged stream changing size midway
        int w = 0, h = 0;
        limits_.DrawnSize(f->width, f->height, w, h);
        // Made smaller, the pixels each one covers are blended; made larger, the colours are
        // made at the movie's size and each pixel is its nearest one's, as the GPU sampled them.
        const bool smaller = w < f->width || h < f->height;
        const int cw = smaller ? w : f->width, ch = smaller ? h : f->height;
        SwsContext* scaler = sws_getCachedContext(scaler_, f->width, f->height, AVPixelFormat(f->format), cw, ch,
                                                  AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr) return true;
        // The codec's studio-range (or full-range) BT.601 colours to the screen's full range.
        const int fullRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        if (scaler != scaler_ || fullRange != fullRange_) {
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
            fullRange_ = fullRange;
        }
        scaler_ = scaler;
        // The bottom row first, as GL takes it: the codec's planes are read upside down.
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(f->format));
        if (format == nullptr) return true;
        const uint8_t* source[4] = {};
        int sourcePitches[4] = {};
        for (int plane = 0; plane < 4 && f->data[plane] != nullptr; ++plane) {
            const bool chroma = (plane == 1 || plane == 2) && !(format->flags & AV_PIX_FMT_FLAG_RGB);
            const int rows = chroma ? AV_CEIL_RSHIFT(f->height, format->log2_chroma_h) : f->height;
            source[plane] = f->data[plane] + ptrdiff_t(rows - 1) * f->linesize[plane];
            sourcePitches[plane] = -f->linesize[plane];
        }
        const bool larger = cw != w || ch != h;
        std::vector<uint8_t>& colours = larger ? colours_ : pixels_;
        colours.resize(size_t(cw) * size_t(ch) * 3u);
        uint8_t* planes[4] = {colours.data(), nullptr, nullptr, nullptr};
        const int pitches[4] = {cw * 3, 0, 0, 0};
        if (sws_scale(scaler_, source, sourcePitches, 0, f->height, planes, pitches) != ch) return true;
        if (larger) Enlarge(cw, ch, w, h);
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        const double time = pts != AV_NOPTS_VALUE && timeBase_ > 0 ? double(pts) * timeBase_ : lastTime_;
        lastTime_ = videoTime_ = time;
        const int32_t size[] = {w, h};
        return PutValue(wire::kPicture) && PutValue(time) && Put(size, sizeof size) &&
               Put(pixels_.data(), pixels_.size());
    }

    // pixels_ (w x h) from colours_ (cw x ch), each pixel the one nearest its centre when the
    // movie is scaled to cover w x h and centred (the rows of both from the bottom).
    void Enlarge(int cw, int ch, int w, int h) {
        pixels_.resize(size_t(w) * size_t(h) * 3u);
        const double scale = std::max(double(w) / cw, double(h) / ch);
        const auto nearest = [scale](int at, int size, int from) {
            const double overflow = (from * scale - size) / 2; // cut on each side
            return std::clamp(int((at + 0.5 + overflow) / scale), 0, from - 1);
        };
        // Runs of columns whose nearest pixels follow each other are copied at once.
        spans_.clear();
        for (int x = 0; x < w; ++x) {
            const int from = nearest(x, w, cw);
            if (!spans_.empty() && spans_.back().from + spans_.back().count == from &&
                spans_.back().to + spans_.back().count == x)
                ++spans_.back().count;
            else
                spans_.push_back({x, from, 1});
        }
        int lastFrom = -1;
        for (int y = 0; y < h; ++y) {
            // Rows counted from the top, as the picture's centre is placed.
            const int fromTop = nearest(h - 1 - y, h, ch);
            uint8_t* to = pixels_.data() + size_t(y) * size_t(w) * 3u;
            if (fromTop == lastFrom) {
                std::memcpy(to, to - size_t(w) * 3u, size_t(w) * 3u);
                continue;
            }
            lastFrom = fromTop;
            const uint8_t* row = colours_.data() + size_t(ch - 1 - fromTop) * size_t(cw) * 3u;
            for (const Span& span : spans_)
                std::memcpy(to + size_t(span.to) * 3u, row + size_t(span.from) * 3u, size_t(span.count) * 3u);
        }
    }

    bool Hear() {
        const AVFrame* f = frame_.get();
        const int room = swr_get_out_samples(resampler_.get(), f->nb_samples);
        if (room <= 0 || room > wire::kMaxSoundFrames) return true;
        converted_.resize(size_t(room) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
        const int made =
            swr_convert(resampler_.get(), &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (made <= 0) return true;
        soundTime_ += double(made) / limits_.soundRate;
        return PutValue(wire::kSound) && PutValue(int32_t(made)) &&
               Put(converted_.data(), size_t(made) * 2 * sizeof(int16_t));
    }

    Limits limits_;
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    int video_ = -1, sound_ = -1;
    CodecPtr videoCodec_, soundCodec_;
    std::unique_ptr<SwrContext, SwrCloser> resampler_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    SwsContext* scaler_ = nullptr;
    int fullRange_ = -1; // the colour range the scaler was set for
    double timeBase_ = 0, lastTime_ = 0;
    double videoTime_ = -1e300, soundTime_ = 0; // of the last picture, and of the sound's end, written
    std::deque<PacketPtr> videoPackets_, soundPackets_;
    size_t queuedBytes_ = 0;
    bool fileDone_ = false, videoFlushed_ = false, soundFlushed_ = false;
    std::vector<uint8_t> pixels_, colours_; // the picture sent, and its colours at the movie's size
    struct Span {
        int to, from, count; // columns of the picture sent, and of the movie's
    };
    std::vector<Span> spans_; // Enlarge's
    std::vector<int16_t> converted_;
};

} // namespace

int main(int argc, char** argv) {
    Limits limits;
    long parent = 0;
    if (argc != 8 || (limits.soundRate = std::atoi(argv[2])) <= 0 || limits.soundRate > 384000 ||
        (limits.maxSide = std::atoi(argv[3])) <= 0 || (limits.maxArea = std::atoll(argv[4])) <= 0 ||
        (limits.screenWidth = std::atoi(argv[5])) < 0 || (limits.screenHeight = std::atoi(argv[6])) < 0 ||
        (parent = std::atol(argv[7])) <= 0) {
        std::fprintf(stderr, "usage: %s FILE SOUND_RATE MAX_SIDE MAX_AREA SCREEN_WIDTH SCREEN_HEIGHT PARENT_PID\n",
                     argv[0]);
        return 2;
    }
    // The reader ends with the game, wherever it waits (a file that never answers, a stall):
    // an orphan would otherwise live on until its next write. A parent gone before the signal
    // was asked for is seen at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != pid_t(parent)) return 1;
    if (const char* stall = std::getenv(wire::kStallVariable))
        std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(stall, nullptr)));
    av_log_set_callback(LogToPlayer);
    Reader reader(limits);
    return reader.Run(argv[1]);
}
