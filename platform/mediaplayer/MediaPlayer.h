#pragma once
// The device's music library stand-in: the authorisation to read it, the system music
// player with its playback state, and the picker in which the player chooses songs. There
// is no music library here: a picker answers as the host set it (by default, on the next
// turn of the main queue after it appears, with a pick of placeholder songs), and the
// player only keeps its state; nothing sounds. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

namespace zvp {

enum class MediaLibraryAuthorizationStatus { NotDetermined = 0, Denied = 1, Restricted = 2, Authorized = 3 };

class MediaLibrary {
public:
    static MediaLibraryAuthorizationStatus AuthorizationStatus();
    // The answer comes on the next turn of the main queue (the system answers on a queue
    // of its own); a status other than NotDetermined is answered as it stands.
    static void RequestAuthorization(std::function<void(MediaLibraryAuthorizationStatus)> answer);
    // Host side: the current status and what a request turns NotDetermined into.
    static void SetAuthorizationStatus(MediaLibraryAuthorizationStatus status);
    static void SetRequestAnswer(MediaLibraryAuthorizationStatus status);
};

struct MediaItemCollection {
    std::vector<std::string> titles;
};

enum class MusicPlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };

class MusicPlayerController {
public:
    // The one system music player.
    static std::shared_ptr<MusicPlayerController> SystemMusicPlayer();

    MusicPlaybackState PlaybackState() const { return state_; }
    // Prepared once a queue with songs was set.
    bool IsPreparedToPlay() const { return !queue_.titles.empty(); }
    int ShuffleMode() const { return shuffle_; }
    int RepeatMode() const { return repeat_; }
    void SetShuffleMode(int mode) { shuffle_ = mode; }
    void SetRepeatMode(int mode) { repeat_ = mode; }
    void SetQueue(const MediaItemCollection& collection) { queue_ = collection; }
    const MediaItemCollection& Queue() const { return queue_; }
    // Plays only with a queue.
    void Play();
    void Pause();

    // Host side: the state as another application (or an interruption) left it.
    void SetPlaybackState(MusicPlaybackState state) { state_ = state; }
    // Tests: a fresh player.
    static void ResetForTests();

private:
    MusicPlaybackState state_ = MusicPlaybackState::Stopped;
    MediaItemCollection queue_;
    int shuffle_ = 0;
    int repeat_ = 0;
};

class MediaPickerController : public ViewController {
public:
    enum class Answer { Pick, Cancel, None };
    static constexpr unsigned kMediaTypeAnyAudio = 255;

    explicit MediaPickerController(unsigned mediaTypes) : mediaTypes_(mediaTypes) {}

    unsigned MediaTypes() const { return mediaTypes_; }
    bool AllowsPickingMultipleItems() const { return multiple_; }
    void SetAllowsPickingMultipleItems(bool on) { multiple_ = on; }
    const std::string& Prompt() const { return prompt_; }
    void SetPrompt(const std::string& prompt) { prompt_ = prompt; }

    // The delegate's two answers.
    std::function<void(MediaPickerController&, const MediaItemCollection&)> didPickMediaItems;
    std::function<void(MediaPickerController&)> didCancel;

    void ViewDidAppear(bool animated) override;

    // Host side: how pickers answer once on screen, and the songs a pick returns.
    static void SetAnswer(Answer answer, const MediaItemCollection& picked = MediaItemCollection{{"Song 1"}});

private:
    unsigned mediaTypes_;
    bool multiple_ = false;
    std::string prompt_;
};

} // namespace zvp
