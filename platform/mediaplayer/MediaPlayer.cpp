/*
 * Answers music library requests from settings held in file statics, without a lock. Authorisation
 * requests and pickers copy the current answer and deliver it through the main queue, so a setting
 * changed afterwards affects only later requests.
 */
#include "platform/mediaplayer/MediaPlayer.h"

#include "platform/dispatch/MainQueue.h"

namespace zvp {
namespace {
MediaLibraryAuthorizationStatus s_status = MediaLibraryAuthorizationStatus::Authorized;
MediaLibraryAuthorizationStatus s_requestAnswer = MediaLibraryAuthorizationStatus::Authorized;
MediaPickerController::Answer s_answer = MediaPickerController::Answer::Pick;
MediaItemCollection s_picked{{"Song 1"}};
std::shared_ptr<MusicPlayerController> s_player;
} // namespace

MediaLibraryAuthorizationStatus MediaLibrary::AuthorizationStatus() { return s_status; }

void MediaLibrary::RequestAuthorization(std::function<void(MediaLibraryAuthorizationStatus)> answer) {
    // Only an undecided status changes. With a request answer of Denied, the first request turns
    // NotDetermined into Denied, and later requests repeat that even if SetRequestAnswer is called
    // again.
    if (s_status == MediaLibraryAuthorizationStatus::NotDetermined) s_status = s_requestAnswer;
    const MediaLibraryAuthorizationStatus status = s_status;
    MainQueue::Async([answer = std::move(answer), status] {
        if (answer) answer(status);
    });
}

void MediaLibrary::SetAuthorizationStatus(MediaLibraryAuthorizationStatus status) { s_status = status; }
void MediaLibrary::SetRequestAnswer(MediaLibraryAuthorizationStatus status) { s_requestAnswer = status; }

std::shared_ptr<MusicPlayerController> MusicPlayerController::SystemMusicPlayer() {
    if (!s_player) s_player = std::make_shared<MusicPlayerController>();
    return s_player;
}

// With an empty queue the state stays as it was.
void MusicPlayerController::Play() {
    if (IsPreparedToPlay()) state_ = MusicPlaybackState::Playing;
}

// Stopped and Interrupted are left alone, so pausing never turns them into Paused.
void MusicPlayerController::Pause() {
    if (state_ == MusicPlaybackState::Playing) state_ = MusicPlaybackState::Paused;
}

// Drops only the shared reference: holders keep the old player, and the next SystemMusicPlayer
// call makes another.
void MusicPlayerController::ResetForTests() { s_player.reset(); }

void MediaPickerController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    if (s_answer == Answer::None) return;
    // A weak reference keeps the queued answer from prolonging the picker's life; one released
    // before its turn answers nobody.
    std::weak_ptr<MediaPickerController> weak = SharedAs<MediaPickerController>();
    const Answer answer = s_answer;
    const MediaItemCollection picked = s_picked;
    MainQueue::Async([weak, answer, picked] {
        // The strong reference keeps the picker alive during its callback, even if that callback
        // lets go of it.
        auto self = weak.lock();
        if (!self) return;
        if (answer == Answer::Pick && self->didPickMediaItems) self->didPickMediaItems(*self, picked);
        if (answer == Answer::Cancel && self->didCancel) self->didCancel(*self);
    });
}

void MediaPickerController::SetAnswer(Answer answer, const MediaItemCollection& picked) {
    s_answer = answer;
    s_picked = picked;
}

} // namespace zvp
