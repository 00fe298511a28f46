#include "platform/avfoundation/MovieDecoder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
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
// The most sound held ahead of what was last taken (or asked for), on the way to a picture:
// the reader writes the sound its lead ahead of the pictures, so a picture is never held up
// by this in a movie whose pictures follow each other; one whose next picture lies far ahead
// (or never comes) keeps no more than this of its sound.
constexpr double kSoundHeldSeconds = kSoundAheadSeconds + wire::kSoundLeadSeconds;

Clock::time_point Bound(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The reader program beside the library this code is in (the build tree and an install keep
// them together).
std::string ReaderPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ReaderPath), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + wire::kReaderProgram;
}

std::atomic<uint64_t> gSerial{0};
std::atomic<int64_t> gPicturesAlive{0};

// The reader's standard output, read in blocks; every wait ends by a deadline.
class PipeIn {
public:
    explicit PipeIn(int fd) : fd_(fd) {}
    // False at the end of the pipe, on an error, or when the deadline passed (stalled set).
    bool Get(void* out, size_t size, Clock::time_point deadline, bool& stalled) {
        auto* p = static_cast<uint8_t*>(out);
        while (size > 0) {
            // A picture's pixels go straight where they are kept, not through the buffer.
            if (at_ == end_ && size >= sizeof buffer_) {
                const size_t n = ReadInto(p, size, deadline, stalled);
                if (n == 0) return false;
                p += n, size -= n;
                continue;
            }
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
        const size_t n = ReadInto(buffer_, sizeof buffer_, deadline, stalled);
        at_ = 0, end_ = n;
        return n > 0;
    }
    // Up to `size` bytes as soon as some come; 0 at the end, on an error or past the deadline.
    size_t ReadInto(uint8_t* out, size_t size, Clock::time_point deadline, bool& stalled) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                stalled = true;
                return 0;
            }
            pollfd pfd{fd_, POLLIN, 0};
            const int ready = poll(&pfd, 1, int(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return 0;
            if (ready <= 0) continue;
            const ssize_t n = read(fd_, out, size);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return n > 0 ? size_t(n) : 0;
        }
    }
    int fd_;
    uint8_t buffer_[64 * 1024];
    size_t at_ = 0, end_ = 0;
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
    std::deque<std::shared_ptr<const MoviePicture>> pictures;
    bool picturesDone = false;
    std::deque<int16_t> sound; // stereo frames from soundBase on
    int64_t soundBase = 0;
    bool soundDone = false;
    int64_t soundTaken = 0, soundWanted = 0;
    double lastPictureTime = -1, pictureInterval = 0; // of the pictures read
    bool waiting = false;                             // the thread waits for the caller to want more
    bool soundFull = false;                           // and the reader's next record is sound it may not take yet

    // The caller's.
    std::shared_ptr<const MoviePicture> current;
    bool stalled = false; // a wait ran out: no more waiting

    std::thread thread;

    int64_t SoundEnd() const { return soundBase + int64_t(sound.size() / 2); }
    bool WantsPictures() const { return !picturesDone && pictures.size() < kPicturesAhead; }
    bool WantsSound() const {
        const int64_t ahead = std::max(soundTaken + int64_t(kSoundAheadSeconds * options.soundRate), soundWanted);
        return hasSound && !soundDone && SoundEnd() < ahead;
    }
    bool Ended() const { return picturesDone && soundDone; }
    // Where the streams read so far end: the last picture's time and its interval (taken as
    // the one before it), or the sound's end.
    double ReadTo() const {
        return std::max(lastPictureTime + pictureInterval, double(SoundEnd()) / options.soundRate);
    }
    bool SoundRoom() const {
        return SoundEnd() < std::max(soundTaken + int64_t(kSoundHeldSeconds * options.soundRate), soundWanted);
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
            if (!ReadHeader(in, error))
                Fail(error);
            else
                Receive(in);
        }
        EndReader(fd, child);
        // Whatever the reading held goes now, while its thread still runs.
        pool_.clear();
        std::vector<int16_t>().swap(heard_);
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.picturesDone = s_.soundDone = true;
        s_.waiting = true;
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
        const std::string rate = std::to_string(s_.options.soundRate), side = std::to_string(s_.options.maxSide),
                          area = std::to_string(s_.options.maxArea),
                          screenWidth = std::to_string(std::max(0, s_.options.screenWidth)),
                          screenHeight = std::to_string(std::max(0, s_.options.screenHeight)),
                          parent = std::to_string(getpid());
        char* argv[] = {const_cast<char*>(program.c_str()),
                        const_cast<char*>(s_.path.c_str()),
                        const_cast<char*>(rate.c_str()),
                        const_cast<char*>(side.c_str()),
                        const_cast<char*>(area.c_str()),
                        const_cast<char*>(screenWidth.c_str()),
                        const_cast<char*>(screenHeight.c_str()),
                        const_cast<char*>(parent.c_str()),
                        nullptr};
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

    bool FitsLimits(int w, int h) const {
        return w > 0 && h > 0 && w <= s_.options.maxSide && h <= s_.options.maxSide &&
               int64_t(w) * h <= s_.options.maxArea;
    }

    // Until the movie opened, within the bound from the start.
    bool ReadHeader(PipeIn& in, std::string& error) {
        const Clock::time_point deadline = Bound(s_.options.readBound);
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
            int32_t header[3] = {};
            if (kind == wire::kOpened && in.Get(header, sizeof header, deadline, stalled) &&
                FitsLimits(header[0], header[1]) && (header[2] == 0 || header[2] == 1)) {
                std::lock_guard<std::mutex> lock(s_.mutex);
                s_.width = header[0];
                s_.height = header[1];
                s_.hasSound = header[2] == 1;
                s_.soundDone = !s_.hasSound;
                return true;
            }
            break;
        }
        char bound[64];
        std::snprintf(bound, sizeof bound, "%g", s_.options.readBound);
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

    // Takes the reader's records while more is wanted; the reader decodes no further ahead
    // than the pipe holds.
    void Receive(PipeIn& in) {
        bool done = false;
        char next = 0; // a record's kind, read before there was room for it
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(s_.mutex);
                if (done) s_.picturesDone = s_.soundDone = true;
                // Ready to play, as a player that has buffered: the first picture is there,
                // and the sound's first half second (or all there is).
                if (s_.status == MovieDecoder::Status::Opening && (s_.picturesDone || !s_.pictures.empty()) &&
                    (s_.soundDone || s_.SoundEnd() >= s_.options.soundRate / 2))
                    s_.status = MovieDecoder::Status::Ready;
                s_.soundFull = next == wire::kSound && !s_.SoundRoom();
                s_.waiting = true;
                s_.changed.notify_all();
                if (done) return;
                s_.changed.wait(lock, [&] {
                    return s_.closing ||
                           ((s_.WantsPictures() || s_.WantsSound()) && (next != wire::kSound || s_.SoundRoom()));
                });
                s_.waiting = s_.soundFull = false;
                if (s_.closing) return;
            }
            done = !ReadRecord(in, next);
        }
    }

    // Reads one record (or only its kind, into `next`, when it is sound with no room for it
    // now); false once the movie gives no more.
    bool ReadRecord(PipeIn& in, char& next) {
        const Clock::time_point deadline = Bound(s_.options.readBound);
        bool stalled = false;
        char kind = next;
        next = 0;
        if (kind != 0 || in.GetValue(kind, deadline, stalled)) {
            if (kind == wire::kSound && !HasSoundRoom()) {
                next = kind;
                return true;
            }
            if (kind == wire::kLog) return ReadLog(in, deadline, stalled);
            if (kind == wire::kPicture && ReadPicture(in, deadline, stalled)) return true;
            if (kind == wire::kSound && ReadSound(in, deadline, stalled)) return true;
            if (kind == wire::kSoundEnd || kind == wire::kPicturesEnd) {
                std::lock_guard<std::mutex> lock(s_.mutex);
                (kind == wire::kSoundEnd ? s_.soundDone : s_.picturesDone) = true;
                return true;
            }
        }
        if (stalled) SystemLog("movie: the reader stalled; the movie ends where it was read to");
        return false;
    }

    bool HasSoundRoom() const {
        std::lock_guard<std::mutex> lock(s_.mutex);
        return s_.SoundRoom();
    }

    bool ReadPicture(PipeIn& in, Clock::time_point deadline, bool& stalled) {
        double time = 0;
        int32_t size[2] = {};
        if (!in.GetValue(time, deadline, stalled) || !in.Get(size, sizeof size, deadline, stalled) ||
            !FitsLimits(size[0], size[1]) || !std::isfinite(time))
            return false;
        std::shared_ptr<MoviePicture> picture = Reusable();
        picture->width = size[0];
        picture->height = size[1];
        picture->pixels.resize(size_t(size[0]) * size_t(size[1]) * 3u);
        if (!in.Get(picture->pixels.data(), picture->pixels.size(), deadline, stalled)) return false;
        picture->time = time;
        picture->serial = ++gSerial;
        std::lock_guard<std::mutex> lock(s_.mutex);
        if (s_.lastPictureTime >= 0) s_.pictureInterval = std::max(0.0, time - s_.lastPictureTime);
        s_.lastPictureTime = time;
        s_.pictures.push_back(std::move(picture));
        return true;
    }

    // A picture no one holds any more (the caller and the queue let go of it), or a new one:
    // the pixels' memory is written once, not allocated and cleared for every picture.
    std::shared_ptr<MoviePicture> Reusable() {
        for (const std::shared_ptr<MoviePicture>& p : pool_) {
            if (p.use_count() != 1) continue;
            std::atomic_thread_fence(std::memory_order_acquire);
            return p;
        }
        ++gPicturesAlive;
        std::shared_ptr<MoviePicture> fresh(new MoviePicture, [](MoviePicture* p) {
            --gPicturesAlive;
            delete p;
        });
        if (pool_.size() < kPicturesAhead + 3) pool_.push_back(fresh);
        return fresh;
    }

    bool ReadSound(PipeIn& in, Clock::time_point deadline, bool& stalled) {
        int32_t frames = 0;
        if (!in.GetValue(frames, deadline, stalled) || frames < 0 || frames > wire::kMaxSoundFrames) return false;
        heard_.resize(size_t(frames) * 2);
        if (!in.Get(heard_.data(), heard_.size() * sizeof(int16_t), deadline, stalled)) return false;
        std::lock_guard<std::mutex> lock(s_.mutex);
        if (s_.hasSound) s_.sound.insert(s_.sound.end(), heard_.begin(), heard_.end());
        return true;
    }

    MovieDecoder::State& s_;
    std::vector<std::shared_ptr<MoviePicture>> pool_;
    std::vector<int16_t> heard_;
};

} // namespace

int64_t MoviePicturesAlive() { return gPicturesAlive.load(); }

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() { Close(); }

void MovieDecoder::Start(const std::string& path, const Options& options) {
    Close();
    auto state = std::make_shared<State>();
    state->path = path;
    state->options = options;
    state_ = state;
    state->thread = std::thread([state] {
        Worker worker(*state);
        worker.Run();
    });
}

namespace {
std::atomic<double> g_defaultReadBound{MovieDecoder::kReadBound};
} // namespace

double MovieDecoder::DefaultReadBound() { return g_defaultReadBound.load(); }

void MovieDecoder::SetDefaultReadBound(double seconds) { g_defaultReadBound.store(seconds > 0 ? seconds : kReadBound); }

bool MovieDecoder::Open(const std::string& path, std::string& error) { return Open(path, error, Options{}); }

bool MovieDecoder::Open(const std::string& path, std::string& error, const Options& options) {
    Start(path, options);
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
        state_->changed.wait_until(lock, Bound(state_->options.readBound) + std::chrono::seconds(1),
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
int64_t MovieDecoder::HeldSoundFrames(bool wait) const {
    if (!state_) return 0;
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (wait) state_->changed.wait_until(lock, Bound(state_->options.readBound), [&] { return state_->waiting; });
    return int64_t(state_->sound.size() / 2);
}

bool MovieDecoder::HasSound() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->hasSound;
}

std::shared_ptr<const MoviePicture> MovieDecoder::Picture(double seconds, bool wait) {
    if (!state_) return nullptr;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const Clock::time_point deadline = Bound(s.options.readBound);
    for (;;) {
        bool took = false;
        while (!s.pictures.empty() && (!s.current || s.pictures.front()->time <= seconds)) {
            s.current = std::move(s.pictures.front());
            s.pictures.pop_front();
            took = true;
        }
        if (took) s.changed.notify_all();
        // A picture still to come could be the one for this time, unless sound that is not yet
        // wanted comes before it.
        if (!wait || s.stalled || s.status != Status::Ready || !s.pictures.empty() || s.picturesDone || s.soundFull)
            break;
        if (!s.changed.wait_until(lock, deadline,
                                  [&] { return !s.pictures.empty() || s.picturesDone || s.soundFull; })) {
            s.stalled = true;
            break;
        }
    }
    return s.current;
}

bool MovieDecoder::EndsBy(double seconds, double& end, bool wait) {
    if (!state_) return false;
    // The pictures up to then are taken, as a layer showing them would, so that reading goes on.
    Picture(seconds, wait);
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (wait && !s.stalled && s.status == Status::Ready && !s.changed.wait_until(lock, Bound(s.options.readBound), [&] {
            return s.Ended() || s.ReadTo() > seconds || s.soundFull;
        }))
        s.stalled = true;
    if (!s.Ended() || s.ReadTo() > seconds) return false;
    end = s.ReadTo();
    return true;
}

const RgbaImage* MovieDecoder::PictureAt(double seconds) {
    Poll(true);
    const std::shared_ptr<const MoviePicture> picture = Picture(seconds, true);
    if (!picture) return nullptr;
    converted_ = picture->ToImage();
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
        !s.changed.wait_until(lock, Bound(s.options.readBound), [&] { return s.soundDone || s.SoundEnd() >= to; }))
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
