#include "platform/avfoundation/MovieDecoder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/avfoundation/reader/MovieWire.h"
#include "platform/foundation/SystemLog.h"

extern char** environ;

namespace zvp {

namespace wire = moviewire;

namespace {

using Clock = std::chrono::steady_clock;

// Pictures decoded ahead of the one last asked for, and sound ahead of what was last taken.
constexpr size_t kPicturesAhead = 3;
constexpr double kSoundAheadSeconds = 1.0;
// Compressed packets waiting for their decoder (one stream read far ahead of the other);
// past this the file is read no further.
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;

Clock::time_point Bound() {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(MovieDecoder::kReadBound));
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The codec libraries' diagnostics (of a damaged movie, say) are trace lines of the device's
// log, which the host shows only when asked for every line.
void LogThroughSystem(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    std::string text = std::string("movie: ") + line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    SystemLog(text.c_str());
}

std::once_flag gLogRouted;

// The reader program beside the library this code is in (the build tree and an install keep
// them together).
std::string ReaderPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ReaderPath), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + wire::kReaderProgram;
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
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using SwrPtr = std::unique_ptr<SwrContext, SwrCloser>;

std::atomic<uint64_t> gSerial{0};

// The reader's standard output, read in blocks; every wait ends by a deadline.
class PipeIn {
public:
    explicit PipeIn(int fd) : fd_(fd) {}
    // False at the end of the pipe, on an error, or when the deadline passed (stalled set).
    bool Get(void* out, size_t size, Clock::time_point deadline, bool& stalled) {
        auto* p = static_cast<uint8_t*>(out);
        while (size > 0) {
            if (at_ == end_ && !Fill(deadline, stalled)) return false;
            const size_t n = std::min(size, end_ - at_);
            std::memcpy(p, buffer_ + at_, n);
            at_ += n, p += n, size -= n;
        }
        return true;
    }
    template <class T>
    bool GetValue(T& v, Clock::time_point deadline, bool& stalled) {
        return Get(&v, sizeof v, deadline, stalled);
    }

private:
    bool Fill(Clock::time_point deadline, bool& stalled) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                stalled = true;
                return false;
            }
            pollfd pfd{fd_, POLLIN, 0};
            const int ready = poll(&pfd, 1, int(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            const ssize_t n = read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            at_ = 0, end_ = size_t(n);
            return true;
        }
    }
    int fd_;
    uint8_t buffer_[64 * 1024];
    size_t at_ = 0, end_ = 0;
};

struct StreamInfo {
    bool present = false;
    int32_t fields[wire::kStreamFields] = {};
    std::vector<uint8_t> extra;
    double timeBase = 0;
};

} // namespace

struct MovieDecoder::State {
    // Set before the thread starts, then the thread's alone.
    std::string path;
    Options options;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Shared, under the mutex.
    Status status = Status::Opening;
    std::string error;
    int width = 0, height = 0;
    bool hasSound = false;
    bool closing = false;
    pid_t child = 0; // the reader while it runs
    std::deque<std::shared_ptr<const YuvImage>> pictures;
    bool picturesDone = false;
    std::deque<int16_t> sound; // stereo frames from soundBase on
    int64_t soundBase = 0;
    bool soundDone = false;
    int64_t soundTaken = 0, soundWanted = 0;

    // The caller's.
    std::shared_ptr<const YuvImage> current;
    bool stalled = false; // a wait ran out: no more waiting

    std::thread thread;

    int64_t SoundEnd() const { return soundBase + int64_t(sound.size() / 2); }
    bool WantsPictures() const { return !picturesDone && pictures.size() < kPicturesAhead; }
    bool WantsSound() const {
        const int64_t ahead = std::max(soundTaken + int64_t(kSoundAheadSeconds * options.soundRate), soundWanted);
        return hasSound && !soundDone && SoundEnd() < ahead;
    }
};

namespace {

// What the decoding thread works with; none of it is seen by the caller.
class Worker {
public:
    explicit Worker(MovieDecoder::State& s) : s_(s) {}

    void Run() {
        int fd = -1;
        pid_t child = Spawn(fd);
        if (child <= 0) {
            Fail("cannot start the movie reader " + std::string(wire::kReaderProgram));
        } else {
            PipeIn in(fd);
            std::string error;
            if (!ReadHeader(in, error) || !OpenCodecs(error)) {
                Fail(error);
            } else {
                {
                    std::lock_guard<std::mutex> lock(s_.mutex);
                    s_.width = video_->width;
                    s_.height = video_->height;
                    s_.hasSound = sound_ != nullptr;
                    s_.soundDone = sound_ == nullptr;
                }
                Decode(in, fd, child);
            }
        }
        EndReader(fd, child);
        // Whatever the decoding held goes now, while its thread still runs.
        video_.reset(), sound_.reset(), resampler_.reset(), frame_.reset();
        pool_.clear();
        videoPackets_.clear(), soundPackets_.clear();
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.picturesDone = s_.soundDone = true;
        s_.changed.notify_all();
    }

private:
    pid_t Spawn(int& fd) {
        const std::string program = ReaderPath();
        int fds[2];
        if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Nothing else of this process (sockets, files the game has open) reaches the reader.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(s_.path.c_str()), nullptr};
        pid_t child = 0;
        std::unique_lock<std::mutex> lock(s_.mutex);
        const int spawned =
            s_.closing ? ECANCELED : posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
        if (spawned == 0) s_.child = child;
        lock.unlock();
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            return -1;
        }
        fd = fds[0];
        return child;
    }

    // The reader has done its part (or is ended now) and is reaped: no child outlives it.
    void EndReader(int& fd, pid_t& child) {
        if (fd >= 0) close(fd);
        fd = -1;
        if (child <= 0) return;
        {
            std::lock_guard<std::mutex> lock(s_.mutex);
            s_.child = 0;
        }
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        child = 0;
    }

    void Fail(const std::string& error) {
        {
            std::lock_guard<std::mutex> lock(s_.mutex);
            s_.status = MovieDecoder::Status::Failed;
            s_.error = error;
        }
        s_.changed.notify_all();
    }

    bool ReadText(PipeIn& in, Clock::time_point deadline, bool& stalled, std::string& text) {
        uint32_t size = 0;
        if (!in.GetValue(size, deadline, stalled) || size > wire::kMaxTextBytes) return false;
        text.assign(size, ' ');
        return in.Get(text.data(), size, deadline, stalled);
    }

    bool ReadStream(PipeIn& in, Clock::time_point deadline, bool& stalled, StreamInfo& info) {
        uint8_t present = 0;
        if (!in.GetValue(present, deadline, stalled) || present > 1) return false;
        info.present = present == 1;
        if (!info.present) return true;
        if (!in.Get(info.fields, sizeof info.fields, deadline, stalled)) return false;
        const int32_t extra = info.fields[wire::kExtraSize];
        if (extra < 0 || extra > wire::kMaxExtraBytes) return false;
        info.extra.resize(size_t(extra));
        if (!in.Get(info.extra.data(), info.extra.size(), deadline, stalled)) return false;
        const int32_t num = info.fields[wire::kTimeBaseNum], den = info.fields[wire::kTimeBaseDen];
        info.timeBase = num > 0 && den > 0 ? double(num) / den : 0;
        return true;
    }

    // Until the streams' record, within the bound from the start.
    bool ReadHeader(PipeIn& in, std::string& error) {
        const Clock::time_point deadline = Bound();
        bool stalled = false;
        for (;;) {
            char kind = 0;
            if (!in.GetValue(kind, deadline, stalled)) break;
            if (kind == wire::kLog) {
                if (!ReadLog(in, deadline, stalled)) break;
                continue;
            }
            if (kind == wire::kFailure) {
                if (ReadText(in, deadline, stalled, error)) return false;
                break;
            }
            if (kind == wire::kStreams)
                if (ReadStream(in, deadline, stalled, videoInfo_) && ReadStream(in, deadline, stalled, soundInfo_) &&
                    videoInfo_.present)
                    return true;
            break;
        }
        char bound[64];
        std::snprintf(bound, sizeof bound, "%g", MovieDecoder::kReadBound);
        error = stalled ? "the movie was not read within " + std::string(bound) + " s" : "the movie could not be read";
        return false;
    }

    bool ReadLog(PipeIn& in, Clock::time_point deadline, bool& stalled) {
        int32_t level = 0;
        std::string text;
        if (!in.GetValue(level, deadline, stalled) || !ReadText(in, deadline, stalled, text)) return false;
        SystemLog(("movie reader: " + text).c_str());
        return true;
    }

    static CodecPtr OpenCodec(const StreamInfo& info, AVMediaType type, std::string& error) {
        const AVCodec* decoder = avcodec_find_decoder(AVCodecID(info.fields[wire::kCodecId]));
        if (decoder == nullptr || decoder->type != type) {
            error = "no decoder for the stream";
            return nullptr;
        }
        CodecPtr codec(avcodec_alloc_context3(decoder));
        if (!codec) {
            error = "out of memory";
            return nullptr;
        }
        codec->codec_type = type;
        codec->width = info.fields[wire::kWidth];
        codec->height = info.fields[wire::kHeight];
        if (type == AVMEDIA_TYPE_VIDEO) codec->pix_fmt = AVPixelFormat(info.fields[wire::kFormat]);
        if (type == AVMEDIA_TYPE_AUDIO) {
            codec->sample_fmt = AVSampleFormat(info.fields[wire::kFormat]);
            codec->sample_rate = info.fields[wire::kSampleRate];
            const int channels = info.fields[wire::kChannels];
            if (channels > 0 && channels <= 64) av_channel_layout_default(&codec->ch_layout, channels);
        }
        if (!info.extra.empty()) {
            codec->extradata = static_cast<uint8_t*>(av_mallocz(info.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (codec->extradata == nullptr) {
                error = "out of memory";
                return nullptr;
            }
            std::memcpy(codec->extradata, info.extra.data(), info.extra.size());
            codec->extradata_size = int(info.extra.size());
        }
        // One thread: this one, already off the caller's.
        codec->thread_count = 1;
        const int opened = avcodec_open2(codec.get(), decoder, nullptr);
        if (opened < 0) {
            error = "cannot open the decoder: " + ErrorText(opened);
            return nullptr;
        }
        return codec;
    }

    bool FitsLimits(int w, int h) const {
        return w > 0 && h > 0 && w <= s_.options.maxSide && h <= s_.options.maxSide &&
               int64_t(w) * h <= s_.options.maxArea;
    }

    bool OpenCodecs(std::string& error) {
        const int w = videoInfo_.fields[wire::kWidth], h = videoInfo_.fields[wire::kHeight];
        if (!FitsLimits(w, h)) {
            error = w > 0 && h > 0 ? "the video's pictures (" + std::to_string(w) + "x" + std::to_string(h) +
                                         ") are larger than this screen shows"
                                   : "the video's picture size is unusable";
            return false;
        }
        video_ = OpenCodec(videoInfo_, AVMEDIA_TYPE_VIDEO, error);
        if (!video_) return false;
        frame_.reset(av_frame_alloc());
        if (!frame_) {
            error = "out of memory";
            return false;
        }
        if (soundInfo_.present) {
            std::string ignored; // a sound track that cannot be decoded leaves the movie silent
            sound_ = OpenCodec(soundInfo_, AVMEDIA_TYPE_AUDIO, ignored);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            SwrContext* raw = nullptr;
            if (sound_ &&
                (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, s_.options.soundRate, &sound_->ch_layout,
                                     sound_->sample_fmt, sound_->sample_rate, 0, nullptr) < 0 ||
                 swr_init(raw) < 0)) {
                sound_.reset();
            }
            resampler_.reset(raw);
            if (!sound_) resampler_.reset();
        }
        return true;
    }

    // Reads one record; false once the file gives no more packets.
    bool ReadRecord(PipeIn& in) {
        const Clock::time_point deadline = Bound();
        bool stalled = false;
        char kind = 0;
        if (in.GetValue(kind, deadline, stalled)) {
            if (kind == wire::kLog) return ReadLog(in, deadline, stalled);
            if (kind == wire::kPacket && ReadPacket(in, deadline, stalled)) return true;
        }
        if (stalled) SystemLog("movie: the reader stalled; the movie ends where it was read to");
        return false;
    }

    bool ReadPacket(PipeIn& in, Clock::time_point deadline, bool& stalled) {
        uint8_t stream = 0;
        int64_t times[2] = {};
        int32_t sizes[2] = {};
        if (!in.GetValue(stream, deadline, stalled) || stream > 1 || !in.Get(times, sizeof times, deadline, stalled) ||
            !in.Get(sizes, sizeof sizes, deadline, stalled) || sizes[1] < 0 || sizes[1] > wire::kMaxPacketBytes)
            return false;
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), sizes[1]) < 0 ||
            !in.Get(packet->data, size_t(sizes[1]), deadline, stalled))
            return false;
        packet->pts = times[0];
        packet->dts = times[1];
        packet->flags = sizes[0];
        if (stream == 0) {
            queuedBytes_ += size_t(sizes[1]);
            videoPackets_.push_back(std::move(packet));
        } else if (sound_) {
            queuedBytes_ += size_t(sizes[1]);
            soundPackets_.push_back(std::move(packet));
        }
        return queuedBytes_ <= kMaxQueuedBytes;
    }

    // One step of a stream's decoding: a frame out, or a packet in (read from the pipe when
    // none waits); false once the stream has no more frames.
    bool Step(AVCodecContext* codec, std::deque<PacketPtr>& packets, bool& draining, PipeIn& in, bool& demuxDone,
              int& fd, pid_t& child) {
        const int received = avcodec_receive_frame(codec, frame_.get());
        if (received == 0) {
            if (codec == video_.get())
                Show();
            else
                Hear();
            av_frame_unref(frame_.get());
            return true;
        }
        if (received != AVERROR(EAGAIN) || draining) return false;
        if (!packets.empty()) {
            const int sent = avcodec_send_packet(codec, packets.front().get());
            if (sent == AVERROR(EAGAIN)) return true; // frames first
            queuedBytes_ -= size_t(std::max(0, packets.front()->size));
            packets.pop_front(); // a damaged packet the decoder refuses is skipped
            return true;
        }
        if (!demuxDone && ReadRecord(in)) return true;
        if (!demuxDone) {
            demuxDone = true;
            EndReader(fd, child);
        }
        draining = true;
        avcodec_send_packet(codec, nullptr);
        return true;
    }

    void Decode(PipeIn& in, int& fd, pid_t& child) {
        bool demuxDone = false, videoDraining = false, soundDraining = false;
        bool videoDone = false, soundDone = sound_ == nullptr;
        for (;;) {
            bool wantPictures = false, wantSound = false;
            {
                std::unique_lock<std::mutex> lock(s_.mutex);
                s_.picturesDone = videoDone;
                s_.soundDone = soundDone;
                // Ready to play, as a player that has buffered: the first picture is there,
                // and the sound's first half second (or all there is).
                if (s_.status == MovieDecoder::Status::Opening && (videoDone || !s_.pictures.empty()) &&
                    (soundDone || s_.SoundEnd() >= s_.options.soundRate / 2))
                    s_.status = MovieDecoder::Status::Ready;
                s_.changed.notify_all();
                if (videoDone && soundDone) return;
                s_.changed.wait(lock, [&] { return s_.closing || s_.WantsPictures() || s_.WantsSound(); });
                if (s_.closing) return;
                wantPictures = s_.WantsPictures();
                wantSound = s_.WantsSound();
            }
            if (wantPictures) videoDone = !Step(video_.get(), videoPackets_, videoDraining, in, demuxDone, fd, child);
            if (wantSound && !soundDone)
                soundDone = !Step(sound_.get(), soundPackets_, soundDraining, in, demuxDone, fd, child);
        }
    }

    void Show() {
        const AVFrame* f = frame_.get();
        if (!FitsLimits(f->width, f->height)) return; // a damaged stream changing size midway
        std::shared_ptr<YuvImage> picture = Reusable();
        picture->width = f->width;
        picture->height = f->height;
        const int cw = picture->ChromaWidth(), ch = picture->ChromaHeight();
        picture->y.resize(size_t(f->width) * size_t(f->height));
        picture->u.resize(size_t(cw) * size_t(ch));
        picture->v.resize(picture->u.size());
        uint8_t* planes[4] = {picture->y.data(), picture->u.data(), picture->v.data(), nullptr};
        const int pitches[4] = {f->width, cw, cw, 0};
        if (f->format == AV_PIX_FMT_YUV420P && f->color_range != AVCOL_RANGE_JPEG) {
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? f->height : ch;
                for (int r = 0; r < rows; ++r)
                    std::memcpy(planes[plane] + size_t(r) * size_t(pitches[plane]),
                                f->data[plane] + size_t(r) * size_t(f->linesize[plane]), size_t(pitches[plane]));
            }
        } else {
            scaler_ = sws_getCachedContext(scaler_, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                           AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (scaler_ == nullptr ||
                sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, pitches) != f->height)
                return;
        }
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        picture->time =
            pts != AV_NOPTS_VALUE && videoInfo_.timeBase > 0 ? double(pts) * videoInfo_.timeBase : lastTime_;
        lastTime_ = picture->time;
        picture->serial = ++gSerial;
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.pictures.push_back(std::move(picture));
    }

    // A picture no one holds any more (the caller and the queue let go of it), or a new one:
    // the planes' memory is written once, not allocated and cleared for every picture.
    std::shared_ptr<YuvImage> Reusable() {
        for (const std::shared_ptr<YuvImage>& p : pool_) {
            if (p.use_count() != 1) continue;
            std::atomic_thread_fence(std::memory_order_acquire);
            return p;
        }
        auto fresh = std::make_shared<YuvImage>();
        if (pool_.size() < kPicturesAhead + 3) pool_.push_back(fresh);
        return fresh;
    }

    void Hear() {
        const AVFrame* f = frame_.get();
        const int room = swr_get_out_samples(resampler_.get(), f->nb_samples);
        if (room <= 0) return;
        converted_.resize(size_t(room) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
        const int made =
            swr_convert(resampler_.get(), &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (made <= 0) return;
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.sound.insert(s_.sound.end(), converted_.begin(), converted_.begin() + ptrdiff_t(made) * 2);
    }

    MovieDecoder::State& s_;
    StreamInfo videoInfo_, soundInfo_;
    CodecPtr video_, sound_;
    SwrPtr resampler_;
    FramePtr frame_;
    SwsContext* scaler_ = nullptr;
    std::deque<PacketPtr> videoPackets_, soundPackets_;
    std::vector<std::shared_ptr<YuvImage>> pool_;
    size_t queuedBytes_ = 0;
    double lastTime_ = 0;
    std::vector<int16_t> converted_;
};

} // namespace

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() { Close(); }

void MovieDecoder::Start(const std::string& path, const Options& options) {
    Close();
    std::call_once(gLogRouted, [] { av_log_set_callback(LogThroughSystem); });
    auto state = std::make_shared<State>();
    state->path = path;
    state->options = options;
    state_ = state;
    state->thread = std::thread([state] {
        Worker worker(*state);
        worker.Run();
    });
}

bool MovieDecoder::Open(const std::string& path, std::string& error) {
    Start(path, Options{});
    if (Poll(true) == Status::Ready) return true;
    error = Error();
    return false;
}

void MovieDecoder::Close() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closing = true;
        if (state_->child > 0) kill(state_->child, SIGKILL); // its pipe ends, so a read in progress does
    }
    state_->changed.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
    converted_ = RgbaImage{};
    // The decoding thread's pictures came from an arena of its own, which would otherwise
    // keep them resident for the life of the process.
    malloc_trim(0);
}

MovieDecoder::Status MovieDecoder::Poll(bool wait) {
    if (!state_) return Status::Closed;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // A little past the reader's own bound, so that its answer (a stall included) comes first.
    if (wait && state_->status == Status::Opening)
        state_->changed.wait_until(lock, Bound() + std::chrono::seconds(1),
                                   [&] { return state_->status != Status::Opening; });
    return state_->status;
}

std::string MovieDecoder::Error() const {
    if (!state_) return "no movie";
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->error;
}

bool MovieDecoder::IsOpen() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->status == Status::Ready;
}
int MovieDecoder::Width() const {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->width;
}
int MovieDecoder::Height() const {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->height;
}
bool MovieDecoder::HasSound() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->hasSound;
}

std::shared_ptr<const YuvImage> MovieDecoder::Picture(double seconds, bool wait) {
    if (!state_) return nullptr;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const Clock::time_point deadline = Bound();
    for (;;) {
        bool took = false;
        while (!s.pictures.empty() && (!s.current || s.pictures.front()->time <= seconds)) {
            s.current = std::move(s.pictures.front());
            s.pictures.pop_front();
            took = true;
        }
        if (took) s.changed.notify_all();
        // A picture still to come could be the one for this time.
        if (!wait || s.stalled || s.status != Status::Ready || !s.pictures.empty() || s.picturesDone) break;
        if (!s.changed.wait_until(lock, deadline, [&] { return !s.pictures.empty() || s.picturesDone; })) {
            s.stalled = true;
            break;
        }
    }
    return s.current;
}

const RgbaImage* MovieDecoder::PictureAt(double seconds) {
    Poll(true);
    const std::shared_ptr<const YuvImage> picture = Picture(seconds, true);
    if (!picture) return nullptr;
    converted_ = picture->ToRgba();
    return &converted_;
}

void MovieDecoder::TakeSound(int64_t from, int64_t to, bool wait, std::vector<int16_t>& stereo) {
    if (!state_ || to <= from) return;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.soundTaken = std::max(s.soundTaken, from);
    s.soundWanted = std::max(s.soundWanted, to);
    s.changed.notify_all();
    if (wait && !s.stalled && s.status == Status::Ready &&
        !s.changed.wait_until(lock, Bound(), [&] { return s.soundDone || s.SoundEnd() >= to; }))
        s.stalled = true;
    const int64_t drop = std::clamp<int64_t>(from - s.soundBase, 0, int64_t(s.sound.size() / 2));
    s.sound.erase(s.sound.begin(), s.sound.begin() + ptrdiff_t(drop) * 2);
    s.soundBase += drop;
    const int64_t last = std::min(to, s.SoundEnd());
    if (last > s.soundBase && from >= s.soundBase) {
        const auto begin = s.sound.begin() + ptrdiff_t(from - s.soundBase) * 2;
        stereo.insert(stereo.end(), begin, begin + ptrdiff_t(last - from) * 2);
    }
    s.soundTaken = std::max(s.soundTaken, last);
    s.changed.notify_all();
}

bool MovieDecoder::DecodeSound(int rate, std::vector<int16_t>& stereo, std::string& error) {
    stereo.clear();
    if (!state_ || Poll(true) != Status::Ready) {
        error = "no movie";
        return false;
    }
    if (rate != state_->options.soundRate) {
        error = "the sound is decoded at " + std::to_string(state_->options.soundRate) + " Hz";
        return false;
    }
    if (!HasSound()) {
        error = "no sound track";
        return false;
    }
    // Cut at ten minutes: the movies played here are short.
    TakeSound(0, int64_t(600) * rate, true, stereo);
    if (stereo.empty()) {
        error = "the sound track holds no samples";
        return false;
    }
    return true;
}

} // namespace zvp
