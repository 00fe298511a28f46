#pragma once
// The shared audio session: activation, category, and the interruption, route-change and
// media-reset notifications it posts (object: the shared session).
#include <string>

namespace zvp {

constexpr const char* kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
constexpr const char* kAudioSessionMediaServicesWereResetNotification =
    "AVAudioSessionMediaServicesWereResetNotification";
constexpr const char* kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
constexpr const char* kAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
constexpr const char* kAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";

class AudioSession {
public:
    enum InterruptionType { InterruptionEnded = 0, InterruptionBegan = 1 };
    enum : unsigned { OptionNotifyOthersOnDeactivation = 1 };

    static AudioSession& Shared();

    // False with an error text when activation is refused (see FailNextActivations).
    bool SetActive(bool active, unsigned options, std::string* error);
    bool IsActive() const { return active_; }
    bool SetCategory(const std::string& category, unsigned options, std::string* error);
    const std::string& Category() const { return category_; }
    unsigned CategoryOptions() const { return categoryOptions_; }

    // Events of the device, raised by the host's scripted input or by tests.
    void BeginInterruption();
    void EndInterruption();
    void ResetMediaServices();
    void ChangeRoute(long long reason);

    // The next n activations fail (another application holds the audio hardware).
    void FailNextActivations(int n) { failActivations_ = n; }
    void Reset();

private:
    bool active_ = false;
    std::string category_ = "AVAudioSessionCategorySoloAmbient";
    unsigned categoryOptions_ = 0;
    int failActivations_ = 0;
};

} // namespace zvp
