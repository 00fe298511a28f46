#include "platform/avfoundation/Player.h"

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
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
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

PlayerItem::PlayerItem(const std::string& path) : path_(path) {
    status_ = Status::Failed;
    if (!ReadMovieDuration(path, duration_, error_)) return;
    auto decoder = std::make_shared<MovieDecoder>();
    if (!decoder->Open(path, error_)) return;
    decoder_ = std::move(decoder);
    status_ = Status::ReadyToPlay;
}

const RgbaImage* PlayerItem::PictureAt(double seconds) {
    return decoder_ ? decoder_->PictureAt(std::clamp(seconds, 0.0, duration_)) : nullptr;
}

const std::vector<int16_t>& PlayerItem::Sound(int rate) {
    if (decoder_ && rate != soundRate_) {
        std::string ignored; // a movie without sound plays silent
        decoder_->DecodeSound(rate, sound_, ignored);
        soundRate_ = rate;
    }
    return sound_;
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
Player::~Player() = default;

double Player::CurrentTime() const {
    if (!advancing_) return position_;
    const double duration = item_ ? item_->Duration() : 0;
    return std::min(duration, position_ + (HostClock::Now() - startedAt_));
}

void Player::Play() {
    rate_ = 1;
    if (advancing_ || ended_ || !item_ || item_->GetStatus() != PlayerItem::Status::ReadyToPlay) return;
    advancing_ = true;
    startedAt_ = HostClock::Now();
    ScheduleEnd();
    if (!sound_) {
        const int rate = audio::kSpeakerSamplingRate;
        std::vector<int16_t> pcm = item_->Sound(rate);
        // The codec's padding past the movie's end is not part of it.
        const auto frames = static_cast<size_t>(std::llround(item_->Duration() * rate));
        if (pcm.size() > 2 * frames) pcm.resize(2 * frames);
        sound_ = std::make_shared<const std::vector<int16_t>>(std::move(pcm));
    }
    // Sample s belongs to movie time s / rate, which the clock reaches at startedAt_ + s / rate - position_.
    const double at = (startedAt_ - position_) * audio::kSpeakerSamplingRate;
    track_ = audio::StartSystemTrack(sound_, static_cast<int64_t>(std::floor(at + 1e-6)));
}

void Player::Pause() {
    rate_ = 0;
    if (!advancing_) return;
    position_ = CurrentTime();
    advancing_ = false;
    ++generation_;
    StopTrack();
}

void Player::StopTrack() {
    audio::StopSystemTrack(track_);
    track_ = audio::kNoSystemTrack;
}

void Player::ScheduleEnd() {
    const uint64_t generation = ++generation_;
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    MainQueue::AsyncAfter(std::max(0.0, item_->Duration() - position_), [weak, generation] {
        auto self = weak.lock();
        if (self && self->advancing_ && self->generation_ == generation) self->ReachEnd();
    });
}

void Player::ReachEnd() {
    position_ = item_->Duration();
    advancing_ = false;
    ended_ = true;
    StopTrack();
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
}

const RgbaImage* PlayerLayer::CurrentPicture() const {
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
