#pragma once
// The media player stand-in: a player for one movie file, its item and its layer. An item
// reads the movie's duration from the container's movie header (MP4 / QuickTime
// "moov"/"mvhd") and opens its pictures with the system's codecs (MovieDecoder); a playing
// player runs through that duration on the host clock, then posts the item's end
// notification on the main queue; an item whose streams end before that (or whose reader
// ended, or stalled) ends there. While it plays, the item's sound track goes to the
// speaker beside the game's mix, in step with the same clock. Its layer, once on a view, shows the picture of the
// player's current time: the host draws the layers on screen over its frame. Once the item has
// played to its end (or failed), what decoded it is let go, and its last picture when its
// layer leaves the view; its sound goes as the clock passes it, heard or not. A file that is
// missing, has no readable header or no picture that can be decoded gives an item that has
// failed, with the reason.
//
// The system's own reactions happen before observers hear of them, as on the device:
// entering the background pauses every playing player, and losing the output device
// (headphones pulled, RemoveOutputDevice) pauses them before the route change is posted.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/MoviePicture.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/Object.h"

namespace zvp {

class View;
class MovieDecoder;

constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
// Posted (the item as object) when a player asked to play finds that its item failed.
constexpr const char* kPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
constexpr const char* kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";

// The duration of a movie file from its movie header, in seconds; false with a reason when
// the file cannot be read or holds no usable header.
bool ReadMovieDuration(const std::string& path, double& seconds, std::string& error);

class PlayerItem : public Object {
public:
    enum class Status { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

    // Reads the movie's header at once and starts reading its pictures and sound in the
    // background: the status is unknown until they can be decoded (in a fixed-step run the
    // status waits for that answer, so that runs repeat).
    explicit PlayerItem(const std::string& path);
    ~PlayerItem() override;

    const std::string& Path() const { return path_; }
    Status GetStatus() const;
    const std::string& Error() const { return error_; }
    double Duration() const { return duration_; }
    // The picture `seconds` into the movie; null for a failed item and before the first.
    std::shared_ptr<const MoviePicture> PictureAt(double seconds);
    // The stereo frames [from, to) of the sound track at the speaker's rate, as far as they
    // are decoded (a fixed-step run waits for them); earlier frames are let go.
    void TakeSound(int64_t from, int64_t to, std::vector<int16_t>& stereo);
    // Whether the movie's streams have ended by `seconds`, well before the duration its header
    // gives (a damaged or hostile file may claim hours or days); then where they end.
    bool EndsEarlyBy(double seconds, double& end);
    // The whole sound track as 16-bit stereo at `rate`, decoded once on its own (tools and
    // tests; playing takes the sound a piece at a time); empty when it has none.
    const std::vector<int16_t>& Sound(int rate);

    // The item played to its end: what decodes it is let go, the last picture stays (until
    // ReleasePicture, when the layer that showed it leaves its view).
    void ReleaseDecoder();
    void ReleasePicture();

private:
    void Update(bool wait) const;

    std::string path_;
    mutable std::unique_ptr<MovieDecoder> decoder_;
    mutable std::shared_ptr<const MoviePicture> last_;
    std::vector<int16_t> sound_;
    int soundRate_ = 0;
    mutable Status status_ = Status::Unknown;
    mutable std::string error_;
    double duration_ = 0;
};

class Player : public Object {
public:
    enum ActionAtItemEnd { ActionAtItemEndAdvance = 0, ActionAtItemEndPause = 1, ActionAtItemEndNone = 2 };

    // A player for the movie file at path (a file URL's path); an empty path gives a failed
    // item, as a nil URL would.
    static std::shared_ptr<Player> Create(const std::string& path);
    ~Player() override;

    std::shared_ptr<PlayerItem> CurrentItem() const { return item_; }
    ActionAtItemEnd GetActionAtItemEnd() const { return actionAtEnd_; }
    void SetActionAtItemEnd(ActionAtItemEnd action) { actionAtEnd_ = action; }

    // A failed item does not play; a player at the end of its item stays there.
    void Play();
    void Pause();
    float Rate() const { return rate_; }
    bool IsAdvancing() const { return advancing_; }
    // Seconds into the item, on the host clock.
    double CurrentTime() const;
    bool ReachedEnd() const { return ended_; }
    // Frames of the item's sound this player holds for the speaker (playing, fading or kept
    // over a pause); none once the clock has passed them, whether or not anything heard them.
    int64_t HeldSoundFrames() const;

    // Every player alive, for the system's reactions.
    static void PauseAll();

private:
    Player() = default;
    void Start();
    void WaitForItem();
    void ScheduleEnd();
    void ScheduleFeed();
    void Feed();
    void ReachEnd(double at);
    void StopTrack();
    void KeepUntilHeard();

    // A piece of the sound track handed to the speaker, which holds it weakly: kept here
    // until the stream has played it (and its fade, when stopped), or the clock has passed it.
    struct Piece {
        uint32_t track = 0;
        std::shared_ptr<const std::vector<int16_t>> pcm;
        int64_t first = 0; // the track's frame of its first
        int64_t end = 0;   // the stream frame after its last
    };

    std::shared_ptr<PlayerItem> item_;
    ActionAtItemEnd actionAtEnd_ = ActionAtItemEndPause;
    float rate_ = 0;
    bool advancing_ = false; // the clock is running through the item
    bool ended_ = false;
    double position_ = 0;       // seconds into the item when the clock last started or stopped
    double startedAt_ = 0;      // host-clock time it last started
    uint64_t generation_ = 0;   // cancels a scheduled end, feed or wait on pause
    int64_t streamBase_ = 0;    // the stream frame of the track's frame 0 while playing
    int64_t fed_ = 0;           // the track's next frame for the speaker
    std::vector<Piece> pieces_; // playing or fading
    std::vector<int16_t> held_; // given to the speaker ahead of a pause, from the paused frame on
    bool keeping_ = false;      // a check for heard pieces is scheduled
};

// The layer that shows a player's pictures. It is placed on a view's layer; only its frame,
// gravity and place are kept.
class PlayerLayer : public Object {
public:
    // Made here only: the platform keeps a weak hold on a layer it shows, so the code that
    // ends the layer's shared ownership must be the platform's own, not that of a library
    // that made it and may be unloaded before that hold goes.
    static std::shared_ptr<PlayerLayer> Create(std::shared_ptr<Player> player);
    ~PlayerLayer() override;

    std::shared_ptr<Player> GetPlayer() const { return player_; }
    Rect Frame() const { return frame_; }
    void SetFrame(const Rect& frame) { frame_ = frame; }
    const std::string& VideoGravity() const { return gravity_; }
    void SetVideoGravity(const std::string& gravity) { gravity_ = gravity; }

    void AddToView(const std::shared_ptr<View>& view);
    void RemoveFromSuperlayer();
    // The view whose layer holds this one, if any.
    std::shared_ptr<View> SuperlayerView() const { return superlayer_.lock(); }
    // The player's picture at its current time; null while its item has none.
    std::shared_ptr<const MoviePicture> CurrentPicture() const;

    // The layers on a view, in the order they were added (the host draws them last).
    static std::vector<std::shared_ptr<PlayerLayer>> OnScreen();

private:
    explicit PlayerLayer(std::shared_ptr<Player> player) : player_(std::move(player)) {}

    std::shared_ptr<Player> player_;
    Rect frame_;
    std::string gravity_ = kLayerVideoGravityResizeAspect;
    std::weak_ptr<View> superlayer_;
};

// Output-device events of the device, raised by the host's scripted input or by tests.
class AudioRoutes {
public:
    // Headphones pulled: every playing player pauses, then the route change is posted with
    // reason 2 (the old device became unavailable).
    static void RemoveOutputDevice();
    // Headphones plugged in: the route change is posted with reason 1; nothing pauses.
    static void AddOutputDevice();
};

} // namespace zvp
