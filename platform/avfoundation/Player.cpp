#include "platform/avfoundation/Player.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/audio/AudioMiddleware.h"
#include "platform/avfoundation/MovieDecoder.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"

namespace zvp {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint64_t BigEndian64(const uint8_t* p) { return (uint64_t(BigEndian32(p)) << 32) | BigEndian32(p + 4); }

struct Box {
    char type[5] = {};
    uint64_t payloadStart = 0;
    uint64_t end = 0;
};

// The box starting at `at`, which must lie within [at, limit); false when the header is
// cut short or the box claims more than its container holds.
bool ReadBox(std::ifstream& in, uint64_t at, uint64_t limit, Box& box) {
    if (limit - at < 8) return false;
    uint8_t head[16];
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head), 8)) return false;
    uint64_t size = BigEndian32(head);
    std::copy_n(reinterpret_cast<const char*>(head + 4), 4, box.type);
    uint64_t header = 8;
    if (size == 1) {
        if (limit - at < 16 || !in.read(reinterpret_cast<char*>(head + 8), 8)) return false;
        size = BigEndian64(head + 8);
        header = 16;
    } else if (size == 0) {
        size = limit - at; // to the end of the container
    }
    if (size < header || size > limit - at) return false;
    box.payloadStart = at + header;
    box.end = at + size;
    return true;
}

bool FindChild(std::ifstream& in, uint64_t from, uint64_t limit, const char* type, Box& found) {
    for (uint64_t at = from; at < limit;) {
        Box box;
        if (!ReadBox(in, at, limit, box)) return false;
        if (std::equal(box.type, box.type + 4, type)) {
            found = box;
            return true;
        }
        at = box.end;
    }
    return false;
}

std::vector<std::weak_ptr<Player>>& Players() {
    static std::vector<std::weak_ptr<Player>> players;
    return players;
}

} // namespace

bool ReadMovieDuration(const std::string& path, double& seconds, std::string& error) {
    seconds = 0;
    // Only a plain file: opening a pipe or a device could wait for ever.
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<uint64_t>(std::max<std::streamoff>(0, in.tellg()));
    Box moov, mvhd;
    if (!FindChild(in, 0, fileSize, "moov", moov)) {
        error = "no movie box";
        return false;
    }
    if (!FindChild(in, moov.payloadStart, moov.end, "mvhd", mvhd)) {
        error = "no movie header";
        return false;
    }
    // version and flags, then (version 0) 32-bit or (version 1) 64-bit times and duration.
    uint8_t body[32] = {};
    const uint64_t available = mvhd.end - mvhd.payloadStart;
    in.clear();
    in.seekg(static_cast<std::streamoff>(mvhd.payloadStart));
    if (available < 1 || !in.read(reinterpret_cast<char*>(body), 1)) {
        error = "movie header cut short";
        return false;
    }
    const bool wide = body[0] == 1;
    const uint64_t need = wide ? 32 : 20;
    if (body[0] > 1 || available < need || !in.read(reinterpret_cast<char*>(body + 1), need - 1)) {
        error = body[0] > 1 ? "unknown movie header version" : "movie header cut short";
        return false;
    }
    const uint32_t timescale = wide ? BigEndian32(body + 20) : BigEndian32(body + 12);
    const uint64_t duration = wide ? BigEndian64(body + 24) : BigEndian32(body + 16);
    const bool unknown = wide ? duration == UINT64_MAX : duration == UINT32_MAX;
    if (timescale == 0 || unknown) {
        error = "movie duration unknown";
        return false;
    }
    seconds = static_cast<double>(duration) / timescale;
    return true;
}

namespace {

// Sound handed to the speaker ahead of the picture, so the stream never reaches a frame
// not yet given to it.
constexpr double kSoundLeadSeconds = 0.5;
// A movie whose streams end this much before its header's duration ends with its streams; one
// within it plays to the duration (the last picture's interval is an estimate).
constexpr double kEndTolerance = 0.1;
// How far the speaker's stream may trail the host clock (a step not yet run): sound the clock
// has passed by more than this is let go, heard or not, since nothing may listen at all
// (headless without a sound file, a window without a sound device).
constexpr double kHeardLatitudeSeconds = 0.5;

// The stream frame before which no piece of sound is needed any more.
int64_t PassedFrame() {
    const auto clock = static_cast<int64_t>(
        std::floor((HostClock::Now() - kHeardLatitudeSeconds) * audio::kSpeakerSamplingRate + 1e-6));
    return std::max(clock, static_cast<int64_t>(audio::GetSpeakerFrameCount()));
}

// A splash fills one screen: pictures more than twice the screen's size (each side, and so
// four times its area) only cost memory and time to be scaled down again, and a damaged or
// hostile file could claim any size.
MovieDecoder::Options DecoderOptions() {
    MovieDecoder::Options options;
    options.soundRate = audio::kSpeakerSamplingRate;
    const Rect bounds = Screen::MainBounds();
    const double scale = std::max(1.0, Screen::MainScale());
    const double w = bounds.size.width * scale, h = bounds.size.height * scale;
    if (w >= 1 && h >= 1) {
        options.maxSide = static_cast<int>(std::ceil(2 * std::max(w, h)));
        options.maxArea = static_cast<int64_t>(std::ceil(4 * w * h));
        // The layer is drawn over the landscape screen: its pictures come at the size that
        // covers it (within limits), to be copied onto it as they are.
        options.screenWidth = static_cast<int>(std::lround(std::max(w, h)));
        options.screenHeight = static_cast<int>(std::lround(std::min(w, h)));
    }
    return options;
}

} // namespace

PlayerItem::PlayerItem(const std::string& path) : path_(path) {
    if (!ReadMovieDuration(path, duration_, error_)) {
        status_ = Status::Failed;
        return;
    }
    decoder_ = std::make_unique<MovieDecoder>();
    decoder_->Start(path, DecoderOptions());
}

PlayerItem::~PlayerItem() = default;

void PlayerItem::Update(bool wait) const {
    if (status_ != Status::Unknown || !decoder_) return;
    switch (decoder_->Poll(wait)) {
    case MovieDecoder::Status::Ready: status_ = Status::ReadyToPlay; break;
    case MovieDecoder::Status::Opening:
        if (!wait) break;
        [[fallthrough]];
    case MovieDecoder::Status::Failed:
    case MovieDecoder::Status::Closed:
        status_ = Status::Failed;
        error_ = decoder_->Error();
        if (error_.empty()) error_ = "the movie was not read in time";
        decoder_.reset();
        break;
    }
}

PlayerItem::Status PlayerItem::GetStatus() const {
    Update(HostClock::IsFixedStep());
    return status_;
}

std::shared_ptr<const MoviePicture> PlayerItem::PictureAt(double seconds) {
    if (GetStatus() == Status::ReadyToPlay && decoder_)
        last_ = decoder_->Picture(std::clamp(seconds, 0.0, duration_), HostClock::IsFixedStep());
    return last_;
}

bool PlayerItem::EndsEarlyBy(double seconds, double& end) {
    if (GetStatus() != Status::ReadyToPlay || !decoder_) return false;
    return decoder_->EndsBy(seconds, end, HostClock::IsFixedStep()) && end < duration_ - kEndTolerance;
}

void PlayerItem::TakeSound(int64_t from, int64_t to, std::vector<int16_t>& stereo) {
    if (GetStatus() == Status::ReadyToPlay && decoder_) decoder_->TakeSound(from, to, HostClock::IsFixedStep(), stereo);
}

const std::vector<int16_t>& PlayerItem::Sound(int rate) {
    if (rate != soundRate_ && GetStatus() == Status::ReadyToPlay) {
        MovieDecoder apart;
        MovieDecoder::Options options = DecoderOptions();
        options.soundRate = rate;
        apart.Start(path_, options);
        std::string ignored; // a movie without sound plays silent
        if (apart.Poll(true) != MovieDecoder::Status::Ready || !apart.DecodeSound(rate, sound_, ignored))
            sound_.clear();
        soundRate_ = rate;
    }
    return sound_;
}

void PlayerItem::ReleaseDecoder() {
    // The last picture stays: the one at the end, when pictures were being shown.
    if (decoder_ && last_ && status_ == Status::ReadyToPlay)
        last_ = decoder_->Picture(duration_, HostClock::IsFixedStep());
    decoder_.reset();
}

void PlayerItem::ReleasePicture() {
    if (!last_) return;
    last_.reset();
    // The picture was read on the decoding thread, whose arena would keep its pages resident.
    if (!decoder_) malloc_trim(0);
}

std::shared_ptr<Player> Player::Create(const std::string& path) {
    std::shared_ptr<Player> player(new Player());
    player->item_ = std::make_shared<PlayerItem>(path);
    auto& all = Players();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.expired(); }), all.end());
    all.push_back(player);
    std::weak_ptr<Player> weak = player;
    NotificationCenter::Default().AddObserver(kDidEnterBackgroundNotification, nullptr, DeliveryQueue::Posting,
                                              [weak](const Notification&) {
                                                  if (auto p = weak.lock()) p->Pause();
                                              });
    return player;
}

// The background observer is left in place: it holds the player weakly and does nothing
// once the player is gone, and a player kept for the process may outlive the centre at exit.
Player::~Player() {
    for (const Piece& piece : pieces_) audio::StopSystemTrack(piece.track);
}

double Player::CurrentTime() const {
    if (!advancing_) return position_;
    const double duration = item_ ? item_->Duration() : 0;
    return std::min(duration, position_ + (HostClock::Now() - startedAt_));
}

void Player::Play() {
    rate_ = 1;
    if (advancing_ || ended_ || !item_) return;
    switch (item_->GetStatus()) {
    case PlayerItem::Status::ReadyToPlay: Start(); break;
    case PlayerItem::Status::Unknown: WaitForItem(); break;
    case PlayerItem::Status::Failed: break;
    }
}

// As a real player does, the clock starts once the item can be decoded; until then the
// layer shows no picture. An item that fails is told to the item's observers.
void Player::WaitForItem() {
    const uint64_t generation = ++generation_;
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    MainQueue::AsyncAfter(HostClock::kFrameSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation || self->rate_ == 0 || self->advancing_) return;
        switch (self->item_->GetStatus()) {
        case PlayerItem::Status::ReadyToPlay: self->Start(); break;
        case PlayerItem::Status::Unknown: self->WaitForItem(); break;
        case PlayerItem::Status::Failed: {
            std::shared_ptr<PlayerItem> item = self->item_;
            NotificationCenter::Default().Post(kPlayerItemFailedToPlayToEndTimeNotification, item.get());
            break;
        }
        }
    });
}

void Player::Start() {
    advancing_ = true;
    startedAt_ = HostClock::Now();
    ScheduleEnd();
    // Frame s of the track belongs to movie time s / rate, which the clock reaches at
    // startedAt_ + s / rate - position_.
    const int rate = audio::kSpeakerSamplingRate;
    streamBase_ = static_cast<int64_t>(std::floor((startedAt_ - position_) * rate + 1e-6));
    fed_ = static_cast<int64_t>(std::llround(position_ * rate));
    // What was handed out ahead of a pause is heard again from where the picture is.
    if (!held_.empty()) {
        auto shared = std::make_shared<const std::vector<int16_t>>(std::move(held_));
        const auto frames = static_cast<int64_t>(shared->size() / 2);
        pieces_.push_back(
            {audio::StartSystemTrack(shared, streamBase_ + fed_), shared, fed_, streamBase_ + fed_ + frames});
        fed_ += frames;
    }
    held_.clear();
    Feed();
    ScheduleFeed();
}

void Player::Feed() {
    const int rate = audio::kSpeakerSamplingRate;
    // The codec's padding past the movie's end is not part of it.
    const auto end = static_cast<int64_t>(std::llround(item_->Duration() * rate));
    const int64_t to = std::min(end, static_cast<int64_t>(std::llround((CurrentTime() + kSoundLeadSeconds) * rate)));
    if (fed_ < to) {
        std::vector<int16_t> pcm;
        item_->TakeSound(fed_, to, pcm);
        const auto frames = static_cast<int64_t>(pcm.size() / 2);
        if (frames > 0) {
            auto shared = std::make_shared<const std::vector<int16_t>>(std::move(pcm));
            const int64_t at = streamBase_ + fed_;
            pieces_.push_back({audio::StartSystemTrack(shared, at), shared, fed_, at + frames});
            fed_ += frames;
        }
    }
    const int64_t passed = PassedFrame();
    pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(), [passed](const Piece& p) { return p.end < passed; }),
                  pieces_.end());
}

int64_t Player::HeldSoundFrames() const {
    int64_t frames = static_cast<int64_t>(held_.size() / 2);
    for (const Piece& piece : pieces_) frames += static_cast<int64_t>(piece.pcm->size() / 2);
    return frames;
}

void Player::ScheduleFeed() {
    const uint64_t generation = generation_;
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    MainQueue::AsyncAfter(HostClock::kFrameSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self || !self->advancing_ || self->generation_ != generation) return;
        self->Feed();
        double end = 0;
        if (self->item_->EndsEarlyBy(self->CurrentTime(), end)) {
            self->ReachEnd(std::max(end, 0.0));
            return;
        }
        self->ScheduleFeed();
    });
}

void Player::Pause() {
    rate_ = 0;
    ++generation_; // a wait for the item ends too
    if (!advancing_) return;
    position_ = CurrentTime();
    advancing_ = false;
    const auto from = static_cast<int64_t>(std::llround(position_ * audio::kSpeakerSamplingRate));
    held_.clear();
    for (const Piece& piece : pieces_) {
        const auto frames = static_cast<int64_t>(piece.pcm->size() / 2);
        const int64_t at = std::max(from + static_cast<int64_t>(held_.size() / 2), piece.first);
        if (at != from + static_cast<int64_t>(held_.size() / 2) || at >= piece.first + frames) continue;
        held_.insert(held_.end(), piece.pcm->begin() + 2 * (at - piece.first), piece.pcm->end());
    }
    StopTrack();
}

// A stopped piece fades out from the stream's present: its samples are kept until the
// stream has passed them, then let go.
void Player::StopTrack() {
    const int64_t now = static_cast<int64_t>(std::floor(HostClock::Now() * audio::kSpeakerSamplingRate + 1e-6));
    for (Piece& piece : pieces_) {
        audio::StopSystemTrack(piece.track);
        piece.end = std::min(piece.end, now + 1024);
    }
    KeepUntilHeard();
}

void Player::KeepUntilHeard() {
    if (keeping_ || pieces_.empty()) return;
    keeping_ = true;
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    MainQueue::AsyncAfter(0.25, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->keeping_ = false;
        const int64_t passed = PassedFrame();
        auto& pieces = self->pieces_;
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                    [&](const Piece& p) { return p.end < passed && !self->advancing_; }),
                     pieces.end());
        if (!self->advancing_) self->KeepUntilHeard();
    });
}

void Player::ScheduleEnd() {
    const uint64_t generation = ++generation_;
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    MainQueue::AsyncAfter(std::max(0.0, item_->Duration() - position_), [weak, generation] {
        auto self = weak.lock();
        if (self && self->advancing_ && self->generation_ == generation) self->ReachEnd(self->item_->Duration());
    });
}

void Player::ReachEnd(double at) {
    Feed(); // the track's last frames, when a frame's feed had not reached them
    position_ = std::min(at, item_->Duration());
    advancing_ = false;
    ended_ = true;
    StopTrack();
    // What decoded the item goes now; the last picture stays.
    item_->ReleaseDecoder();
    // With no action at the end the rate stays as it was and the last picture stays.
    if (actionAtEnd_ != ActionAtItemEndNone) rate_ = 0;
    std::shared_ptr<PlayerItem> item = item_;
    NotificationCenter::Default().Post(kPlayerItemDidPlayToEndTimeNotification, item.get());
}

void Player::PauseAll() {
    // A copy: pausing cannot add players, but an observer might.
    const std::vector<std::weak_ptr<Player>> all = Players();
    for (const auto& w : all)
        if (auto p = w.lock()) p->Pause();
}

namespace {
std::vector<std::weak_ptr<PlayerLayer>>& LayersOnViews() {
    static std::vector<std::weak_ptr<PlayerLayer>> layers;
    return layers;
}
} // namespace

std::shared_ptr<PlayerLayer> PlayerLayer::Create(std::shared_ptr<Player> player) {
    return std::shared_ptr<PlayerLayer>(new PlayerLayer(std::move(player)));
}

PlayerLayer::~PlayerLayer() = default;

void PlayerLayer::AddToView(const std::shared_ptr<View>& view) {
    RemoveFromSuperlayer();
    superlayer_ = view;
    if (view) LayersOnViews().push_back(std::static_pointer_cast<PlayerLayer>(shared_from_this()));
}

void PlayerLayer::RemoveFromSuperlayer() {
    superlayer_.reset();
    auto& layers = LayersOnViews();
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [this](const std::weak_ptr<PlayerLayer>& w) {
                                    auto layer = w.lock();
                                    return !layer || layer.get() == this;
                                }),
                 layers.end());
    // Nothing shows the item's picture any more (whether its movie ended before or after):
    // while it plays the decoder has the picture again for a layer that comes back.
    if (!player_ || !player_->CurrentItem()) return;
    for (const auto& w : layers)
        if (auto layer = w.lock(); layer && layer->player_ == player_ && layer->SuperlayerView()) return;
    player_->CurrentItem()->ReleasePicture();
}

std::shared_ptr<const MoviePicture> PlayerLayer::CurrentPicture() const {
    if (!player_ || !player_->CurrentItem()) return nullptr;
    return player_->CurrentItem()->PictureAt(player_->CurrentTime());
}

std::vector<std::shared_ptr<PlayerLayer>> PlayerLayer::OnScreen() {
    std::vector<std::shared_ptr<PlayerLayer>> shown;
    for (const auto& w : LayersOnViews())
        if (auto layer = w.lock(); layer && layer->SuperlayerView()) shown.push_back(layer);
    return shown;
}

void AudioRoutes::RemoveOutputDevice() {
    Player::PauseAll();
    AudioSession::Shared().ChangeRoute(2);
}

void AudioRoutes::AddOutputDevice() { AudioSession::Shared().ChangeRoute(1); }

} // namespace zvp
