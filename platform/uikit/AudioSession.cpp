/*
 * Keeps the session's state in plain fields and turns device events into notifications on the
 * default centre, with the session itself as object. Of the events, only the start of an
 * interruption changes a field; the others just post.
 */
#include "platform/uikit/AudioSession.h"

#include "platform/uikit/NotificationCenter.h"

namespace zvp {

AudioSession& AudioSession::Shared() {
    static AudioSession session;
    return session;
}

bool AudioSession::SetActive(bool active, unsigned, std::string* error) {
    // Only activations use up a planned failure; deactivating succeeds while some remain. After
    // FailNextActivations(2), two SetActive(true) calls return false with active_ unchanged, and
    // the third succeeds.
    if (active && failActivations_ > 0) {
        --failActivations_;
        if (error) *error = "Error Domain=NSOSStatusErrorDomain Code=561017449 \"Session activation failed\"";
        return false;
    }
    active_ = active;
    if (error) error->clear();
    return true;
}

bool AudioSession::SetCategory(const std::string& category, unsigned options, std::string* error) {
    category_ = category;
    categoryOptions_ = options;
    if (error) error->clear();
    return true;
}

void AudioSession::BeginInterruption() {
    // Cleared before posting, so an observer run inside Post already sees IsActive() as false.
    active_ = false;
    NotificationCenter::Default().Post(kAudioSessionInterruptionNotification, this,
                                       {{kAudioSessionInterruptionTypeKey, static_cast<long long>(InterruptionBegan)}});
}

void AudioSession::EndInterruption() {
    // Does not reactivate: active_ stays as it is until a SetActive call succeeds.
    NotificationCenter::Default().Post(kAudioSessionInterruptionNotification, this,
                                       {{kAudioSessionInterruptionTypeKey, static_cast<long long>(InterruptionEnded)}});
}

void AudioSession::ResetMediaServices() {
    NotificationCenter::Default().Post(kAudioSessionMediaServicesWereResetNotification, this);
}

void AudioSession::ChangeRoute(long long reason) {
    NotificationCenter::Default().Post(kAudioSessionRouteChangeNotification, this,
                                       {{kAudioSessionRouteChangeReasonKey, reason}});
}

void AudioSession::Reset() {
    active_ = false;
    category_ = "AVAudioSessionCategorySoloAmbient";
    categoryOptions_ = 0;
    failActivations_ = 0;
}

} // namespace zvp
