// The view controller's touches, tilt, game controllers, the device's music and the audio
// session.
#include <cstdio>

#include "game/app/shell/EAGLView.h"
#include "game/app/shell/GameHost.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/emulation/sound/Sound.h"
#include "game/engine/media/Audio.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/time/HostTime.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"

// Carries the platform's input and music events into the game. Touch callbacks go through
// handleTouches, which swaps each touch object for a slot index with getPointId and hands the
// batch to PostTouches. Controller callbacks end in the menu-pad functions, and tilt ends in
// g_AccelValues. The music methods share the music state (0 off, 1 the game's own, 2 the device's)
// and m_musicChangeCount, which holds polling back around a change. musicPause and musicResume
// work as a pair through MusicPausedFlag and the state saved in m_musicPauseState.
float g_AccelValues[3] = {0.0f, 0.0f, 0.0f};
// -1 until a first picker has been tried, 1 once one has appeared, 0 when the first did not appear
// in time. At 0 internalShowMusicPicker opens the Music app straight away.
int32_t MusicPickerAvailability = -1;

namespace {

void InputLog(const char* text) { zvp::SystemLog(text); }

// The status bar's orientation when the device's right side is down.
constexpr int kLandscapeRight = 3;
// The application's own page in the Settings app.
constexpr const char* kOpenSettingsURLString = "app-settings:";

// Seconds the first picker may take to appear before the Music app is opened instead.
constexpr double kPickerAppearSeconds = 5.0;
// Frames the device-music polling waits after the music changed hands.
constexpr int kMusicSettleFrames = 10;

// Phase 0 is a touch beginning, 1 moving, 2 ending or cancelled. Positions are x, y pairs, so
// entry i is at 2 * i and 2 * i + 1. An empty batch, a missing manager or a handler of another
// type drops the message silently.
void PostTouches(int phase, int count, const float* positions, const int* ids) {
    if (count <= 0) return;
    Quelm::MGui::MManager* manager = GetGuiManager();
    if (manager == nullptr) return;
    auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(manager->GetMsgHandler());
    if (handler != nullptr) handler->PostTouchMsg(phase, count, positions, ids);
}

void SetVolumeFactor(float factor) { tlsndSetMusicVolumeScale(0, factor); }

} // namespace

void SetAccelValues(float x, float y, float z) {
    g_AccelValues[0] = x;
    g_AccelValues[1] = y;
    g_AccelValues[2] = z;
}

// ---- touches

int ZipvaneViewController::getPointId(const void* touch, int type) {
    // A null slot means free, so a null touch must be turned away here: the searches below would
    // otherwise match it to the first free slot.
    if (touch == nullptr) return -1;
    switch (type) {
    // Type 0 claims the lowest free slot. With slots 0 and 1 held and 0 then released, the next
    // touch gets 0. When all slots are taken the result is -1 and handleTouches skips the touch.
    case 0:
        for (int i = 0; i < kTouchSlots; ++i) {
            if (m_id[i] == nullptr) {
                m_id[i] = touch;
                return i;
            }
        }
        return -1;
    // Type 1 only looks the touch up. One that holds no slot, for instance because
    // enableTouchEvent cleared it, gives -1 and its moves are skipped.
    case 1:
        for (int i = 0; i < kTouchSlots; ++i) {
            if (m_id[i] == touch) return i;
        }
        return -1;
    // Type 2 looks the touch up and frees its slot in the same step, so the index returned is
    // still the one the toolkit knows from the beginning of the touch.
    case 2:
        for (int i = 0; i < kTouchSlots; ++i) {
            if (m_id[i] == touch) {
                m_id[i] = nullptr;
                return i;
            }
        }
        return -1;
    default: return -1;
    }
}

// Sends one message for the whole set. slotType is passed on to getPointId and must fit the phase:
// claim on begin, look up on move, release on end.
void ZipvaneViewController::handleTouches(const zvp::TouchSet& touches, int phase, int slotType) {
    if (IsTouchDisabled()) return;
    float positions[kTouchSlots * 2];
    int ids[kTouchSlots];
    int count = 0;
    // Locations are in view points and the toolkit gets them multiplied by this factor: x = 100.5
    // at a scale of 2 is sent as 201.
    const double scale = IsViewLoaded() ? GetView()->ContentScaleFactor() : 1.0;
    for (const std::shared_ptr<zvp::Touch>& touch : touches) {
        if (!touch) continue;
        // Touch timestamps are compared with the SystemUptime values stored by disableTouchEvent
        // and enableTouchEvent. With a window from 10.0 to 12.0, a touch stamped 11.0 that arrives
        // late is dropped and one stamped 12.5 passes. The return abandons the whole set, not just
        // this touch.
        const double t = touch->Timestamp();
        // Until the window has been closed once its end is 0 and nothing is dropped.
        if (m_disableTouchEndTime > 0.0 && m_disableTouchStartTime <= t && t <= m_disableTouchEndTime) return;
        if (!m_isFocused) return;
        const zvp::Point p = touch->LocationInView(IsViewLoaded() ? GetView().get() : nullptr);
        const int slot = getPointId(touch.get(), slotType);
        // Only a slot index ever reaches the toolkit as a touch id.
        if (slot < 0 || slot >= kTouchSlots || count >= kTouchSlots) continue;
        positions[2 * count] = static_cast<float>(p.x * scale);
        positions[2 * count + 1] = static_cast<float>(p.y * scale);
        ids[count] = slot;
        ++count;
    }
    PostTouches(phase, count, positions, ids);
}

void ZipvaneViewController::TouchesBegan(const zvp::TouchSet& touches) { handleTouches(touches, 0, 0); }

void ZipvaneViewController::TouchesMoved(const zvp::TouchSet& touches) {
    zvp::TouchSet moving;
    for (const auto& t : touches) {
        // The set may hold touches in other phases, which must not be reported as moves. If
        // nothing is left, the count stays 0 and PostTouches sends nothing.
        if (t && (t->Phase() == zvp::TouchPhase::Moved || t->Phase() == zvp::TouchPhase::Stationary))
            moving.push_back(t);
    }
    handleTouches(moving, 1, 1);
}

void ZipvaneViewController::TouchesEnded(const zvp::TouchSet& touches) { handleTouches(touches, 2, 2); }

// A cancelled touch has to free its slot just as an ended one does, or the slot would stay taken.
void ZipvaneViewController::TouchesCancelled(const zvp::TouchSet& touches) { handleTouches(touches, 2, 2); }

// Ends every held touch on the toolkit's side and frees the slots. With slots 0 and 3 held it
// sends ids 0 and 3 with phase 2. The positions are all zero because only the touch pointers are
// kept, not their places.
void ZipvaneViewController::resetTouch() {
    float positions[kTouchSlots * 2] = {};
    int ids[kTouchSlots];
    int count = 0;
    for (int i = 0; i < kTouchSlots; ++i) {
        if (m_id[i] == nullptr) continue;
        m_id[i] = nullptr;
        ids[count++] = i;
    }
    PostTouches(2, count, positions, ids);
}

void ZipvaneViewController::disableTouchEvent() { m_disableTouchStartTime = zvp::SystemUptime(); }

// Closes the window that disableTouchEvent opened. The slots are cleared without telling the
// toolkit, unlike in resetTouch; a finger still down from before has no slot afterwards, so its
// later moves and its end are ignored.
void ZipvaneViewController::enableTouchEvent() {
    m_disableTouchEndTime = zvp::SystemUptime();
    for (const void*& slot : m_id) slot = nullptr;
}

void ZipvaneViewController::accelerometerDidAccelerate(float x, float y, float z) {
    // This orientation is half a turn from the other landscape one, which reverses both axes in
    // the plane of the screen. The z axis points out of the screen and keeps its sign: (0.2, -0.5,
    // -0.8) becomes (-0.2, 0.5, -0.8).
    if (zvp::UIApplicationShared::StatusBarOrientation() == kLandscapeRight) {
        x = -x;
        y = -y;
    }
    SetAccelValues(x, y, z);
}

// ---- game controllers

namespace {

// A web page over the game takes the buttons first: what closes or scrolls the page must not
// reach the menu beneath.
void ReportButton(int code, const zvp::ControllerButtonInput& b) {
    if (HtmlPageScreenButton(code, b.IsPressed())) return;
    tlPadMenuButton(code, b.IsPressed());
}

// Reports the changed element of a controller's profile to the menu-button input.
template <class Profile>
void ReportElement(Profile& pad, zvp::ControllerElement& element, bool extended) {
    // The changed element is recognised by its address, so it is compared with the profile's own
    // members and not by value.
    if (&element == &pad.ButtonA()) return ReportButton(kJoyA, pad.ButtonA());
    if (&element == &pad.ButtonB()) return ReportButton(kJoyB, pad.ButtonB());
    if (&element == &pad.ButtonX()) return ReportButton(kJoyX, pad.ButtonX());
    if (&element == &pad.ButtonY()) return ReportButton(kJoyY, pad.ButtonY());
    if (&element == &pad.LeftShoulder()) return tlPadMenuLeftShoulder(pad.LeftShoulder().Value());
    if (&element == &pad.RightShoulder()) return tlPadMenuRightShoulder(pad.RightShoulder().Value());
    if (&element == &pad.Dpad()) {
        // The pad changes as one element, so all four directions are reported each time. Rolling
        // from up to right therefore sends the release of up along with the press of right.
        zvp::ControllerDirectionPad& d = pad.Dpad();
        ReportButton(kJoyUp, d.Up());
        ReportButton(kJoyDown, d.Down());
        ReportButton(kJoyLeft, d.Left());
        ReportButton(kJoyRight, d.Right());
        return;
    }
    // The trigger accessors are compiled only for the extended profile; the plain Gamepad instance
    // of this template does not need to have them.
    if constexpr (std::is_same_v<Profile, zvp::ExtendedGamepad>) {
        if (!extended) return;
        if (&element == &pad.LeftTrigger()) return ReportButton(kJoyLeftTrigger, pad.LeftTrigger());
        if (&element == &pad.RightTrigger()) return ReportButton(kJoyRightTrigger, pad.RightTrigger());
    }
}

} // namespace

// Only the first controller in the list is used. A flag of 0 does nothing; it does not take
// handlers off.
void ZipvaneViewController::toggleHardwareController(int flag) {
    if (flag == 0) return;
    const auto controllers = zvp::GameController::Controllers();
    if (controllers.empty()) return;
    controller = controllers.front();
    if (controller->GetGamepad()) {
        controller->SetControllerPausedHandler([](zvp::GameController&) { ControllerPausePress = 2; });
    }
    // The extended profile is preferred because it brings the thumbstick and triggers. Only one of
    // the two profiles gets a handler, so a controller offering both does not report a press
    // twice.
    if (auto extended = controller->GetExtendedGamepad()) {
        extended->SetValueChangedHandler(
            [](zvp::ExtendedGamepad& pad, zvp::ControllerElement& element) { ReportElement(pad, element, true); });
        // The stick needs its own handler, since ReportElement matches no thumbstick.
        extended->LeftThumbstick().SetValueChangedHandler(
            [](zvp::ControllerDirectionPad&, float x, float y) { tlPadMenuStick(0, 0, x, y); });
    } else if (auto gamepad = controller->GetGamepad()) {
        gamepad->SetValueChangedHandler(
            [](zvp::Gamepad& pad, zvp::ControllerElement& element) { ReportElement(pad, element, false); });
    }
}

void ZipvaneViewController::joystickConnected() {
    NoGameControllerFlag = 0;
    toggleHardwareController(1);
    InputLog("joystickConnected");
}

void ZipvaneViewController::joystickDisconnected() {
    NoGameControllerFlag = 1;
    InputLog("joystickDisconnected");
}

// ---- the device's music

void ZipvaneViewController::showMusicPicker() {
    // Weak, because the answer to the permission request may come after this controller is gone.
    std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
    switch (zvp::MediaLibrary::AuthorizationStatus()) {
    case zvp::MediaLibraryAuthorizationStatus::NotDetermined:
        zvp::MediaLibrary::RequestAuthorization([weak](zvp::MediaLibraryAuthorizationStatus status) {
            if (status != zvp::MediaLibraryAuthorizationStatus::Authorized) return;
            // The answer may arrive on another thread, while presenting the picker belongs on the
            // main one.
            zvp::MainQueue::Async([weak] {
                if (auto self = weak.lock()) self->internalShowMusicPicker();
            });
        });
        break;
    case zvp::MediaLibraryAuthorizationStatus::Authorized: internalShowMusicPicker(); break;
    // Once access has been refused the system does not ask again, so the player is sent to the
    // settings page to change it.
    default: zvp::UIApplicationShared::OpenURL(kOpenSettingsURLString, nullptr); break;
    }
}

void ZipvaneViewController::internalShowMusicPicker() {
    // The player is made on the first request. Until then m_musicPlayer is null, and
    // pollDeviceMusic, playMusic and musicHandOffHolds treat that as no device music.
    if (!m_musicPlayer) {
        m_musicPlayer = zvp::MusicPlayerController::SystemMusicPlayer();
        m_musicPlayer->SetShuffleMode(0);
        m_musicPlayer->SetRepeatMode(0);
        // Music may already be playing on the device at this point, so the game's state is brought
        // into line with it at once.
        const zvp::MusicPlaybackState state = m_musicPlayer->PlaybackState();
        if (state != zvp::MusicPlaybackState::Stopped && state != zvp::MusicPlaybackState::Paused) {
            SetMusicState(2);
            Quelm::MEDIA::OnDeviceMusicStart();
        }
    }
    if (MusicPickerAvailability == 0) {
        zvp::UIApplicationShared::OpenURL("music://", nullptr);
        return;
    }
    auto picker = std::make_shared<zvp::MediaPickerController>(zvp::MediaPickerController::kMediaTypeAnyAudio);
    std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
    picker->didPickMediaItems = [weak](zvp::MediaPickerController& p, const zvp::MediaItemCollection& items) {
        if (auto self = weak.lock()) self->mediaPickerDidPickMediaItems(p, items);
    };
    picker->didCancel = [weak](zvp::MediaPickerController& p) {
        if (auto self = weak.lock()) self->mediaPickerDidCancel(p);
    };
    picker->SetAllowsPickingMultipleItems(true);
    picker->SetPrompt("Add Songs");

    // 0 while the picker is being presented, 1 once it is up, -1 when it has closed or was given
    // up.
    MusicPickerState = 0;
    // Read before presenting, because the completion below sets the availability to 1.
    const int32_t availabilityBefore = MusicPickerAvailability;
    PresentViewController(picker, true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        MusicPickerState = 1;
        MusicPickerAvailability = 1;
        // A negative count stops pollDeviceMusic altogether while the picker is up; the pick and
        // cancel handlers set it again.
        self->m_musicChangeCount = -1;
        AppActiveGame(GetAppInstance(), false, 0);
    });
    if (availabilityBefore == -1) {
        // Runs only for the first attempt. If the picker appeared, the state is 1, or -1 after it
        // closed, and the timer does nothing. If it is still 0 after the wait, the picker is
        // marked unavailable and the Music app opens.
        zvp::MainQueue::AsyncAfter(kPickerAppearSeconds, [] {
            if (MusicPickerState != 0) return;
            MusicPickerState = -1;
            MusicPickerAvailability = 0;
            zvp::UIApplicationShared::OpenURL("music://", nullptr);
        });
    }
}

void ZipvaneViewController::mediaPickerDidPickMediaItems(zvp::MediaPickerController& picker,
                                                         const zvp::MediaItemCollection& collection) {
    std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
    // Copied, because the dismissal callback runs later, when the caller's collection may no
    // longer exist.
    const zvp::MediaItemCollection picked = collection;
    picker.DismissViewController(true, [weak, picked] {
        auto self = weak.lock();
        if (!self) return;
        // Set before playback starts, so that the polling does not read the player while it is
        // taking on the new queue.
        self->m_musicChangeCount = kMusicSettleFrames;
        MusicPickerState = -1;
        AppActiveGame(GetAppInstance(), true, 0);
        self->updateMusicList(picked);
    });
}

void ZipvaneViewController::mediaPickerDidCancel(zvp::MediaPickerController& picker) {
    std::weak_ptr<ZipvaneViewController> weak = SharedAs<ZipvaneViewController>();
    picker.DismissViewController(true, [weak] {
        auto self = weak.lock();
        if (!self) return;
        MusicPickerState = -1;
        // Nothing was changed, so polling starts again on the next call without the settling wait.
        self->m_musicChangeCount = 0;
        AppActiveGame(GetAppInstance(), true, 0);
    });
}

void ZipvaneViewController::updateMusicList(const zvp::MediaItemCollection& collection) {
    m_mediaItemCollection = collection;
    // Already on the main thread: performing it there and waiting is calling it.
    playMusic();
}

void ZipvaneViewController::playMusic() {
    if (!m_musicPlayer) return;
    // The picked items replace the player's queue, so this has to come before Play.
    m_musicPlayer->SetQueue(m_mediaItemCollection);
    m_musicPlayer->Play();
}

void ZipvaneViewController::pollDeviceMusic() {
    if (!m_musicPlayer) return;
    // Counts down one per call. From 10, ten calls only count and the eleventh reads the player.
    if (m_musicChangeCount >= 1) {
        --m_musicChangeCount;
        return;
    }
    if (m_musicChangeCount != 0) return;
    const zvp::MusicPlaybackState state = m_musicPlayer->PlaybackState();
    if (state == zvp::MusicPlaybackState::Stopped || state == zvp::MusicPlaybackState::Paused ||
        state == zvp::MusicPlaybackState::Interrupted)
        return;
    // Takes over music started outside the game. The test keeps OnDeviceMusicStart from running on
    // every poll while the music plays. Music that stops does not change the state here.
    if (GetMusicState() != 2) {
        SetMusicState(2);
        Quelm::MEDIA::OnDeviceMusicStart();
    }
}

void ZipvaneViewController::toggleMusicState() {
    switch (GetMusicState()) {
    case 1:
        SetVolumeFactor(0.0f);
        SetMusicState(0);
        break;
    case 2:
        // The volume factor does not reach the device's player, so it has to be paused itself.
        if (m_musicPlayer) m_musicPlayer->Pause();
        SetVolumeFactor(0.0f);
        SetMusicState(0);
        break;
    case 0:
        SetVolumeFactor(1.0f);
        RestoreMusicState();
        // RestoreMusicState may bring back the device's music as the state. In that case the audio
        // session is configured, then activated, and only then is output resumed. If the game's
        // music came back, raising the volume was enough.
        if (GetMusicState() == 2) {
            // Turning music on always means the game's music.
            SetMusicState(1);
            Quelm::MEDIA::OnDeviceMusicStop();
            audioSessionSetup();
            audioSessionSetActive(true);
            zvp::audio::SetAudioSessionActive(true);
            zvp::audio::ResumeOutput();
            atomExIsPlaying = true;
            InputLog("startTimer");
            Quelm::MEDIA::ResumePcmAudio();
        }
        break;
    default: break;
    }
    // Gives the player time to settle after the change. Polled at once, it might still report
    // playing and turn the state just set to 0 back to 2.
    m_musicChangeCount = kMusicSettleFrames;
}

bool ZipvaneViewController::musicHandOffHolds(int savedState) const {
    if (!m_musicPlayer) return false;
    const bool prepared = m_musicPlayer->IsPreparedToPlay();
    // True means musicPause and musicResume leave the sound alone. With a player present, state 1
    // holds when the player is prepared, state 2 when it is not prepared or an interstitial is
    // shown, and state 0 does not hold.
    return (prepared && savedState == 1) || (!prepared && savedState == 2) ||
           (AdsHaveInterstitialShown(GetAppInstance()) && savedState == 2);
}

void ZipvaneViewController::stopMiddlewareOutput() {
    // The flag keeps output from being suspended twice; the PCM audio is paused either way.
    if (atomExIsPlaying) {
        zvp::audio::SuspendOutput();
        atomExIsPlaying = false;
    }
    InputLog("stopTimer");
    Quelm::MEDIA::PausePcmAudio();
}

void ZipvaneViewController::restartMiddlewareOutput() {
    if (!atomExIsPlaying) {
        // The session must be active before output is resumed, as in toggleMusicState.
        audioSessionSetActive(true);
        zvp::audio::SetAudioSessionActive(true);
        zvp::audio::ResumeOutput();
        atomExIsPlaying = true;
    }
    InputLog("startTimer");
    Quelm::MEDIA::ResumePcmAudio();
}

void ZipvaneViewController::musicPause(int kind) {
    // A second pause must not get further: the state is 0 by then, and saving it would lose the
    // one to resume.
    if (MusicPausedFlag) return;
    MusicPausedFlag = 1;
    m_musicPauseState = GetMusicState();
    if (musicHandOffHolds(m_musicPauseState)) {
        // Nothing was paused, so the flag is taken back and the matching musicResume returns at
        // once.
        MusicPausedFlag = 0;
        return;
    }
    const bool interstitial = AdsHaveInterstitialShown(GetAppInstance());
    if (GetMusicState() == 1) {
        InputLog("@#@ musicPause MUSIC GAME");
        stopMiddlewareOutput();
        SetVolumeFactor(0.0f);
        SetMusicState(0);
    } else if (kind != 0 || m_musicPauseState != 2 || interstitial) {
        // Reached with the music off, or with device music when kind is nonzero or an interstitial
        // is shown. Only the game's output stops; the music state and the device's player stay as
        // they are.
        stopMiddlewareOutput();
    } else {
        InputLog("@#@ musicPause MUSIC DEVICE");
        // Makes the device branch of musicResume activate the audio session again before it plays.
        atomExIsPlaying = false;
        if (m_musicPlayer) m_musicPlayer->Pause();
        SetVolumeFactor(0.0f);
        SetMusicState(0);
    }
}

void ZipvaneViewController::musicResume(int kind) {
    if (!MusicPausedFlag) return;
    MusicPausedFlag = 0;
    // Asked again with the saved state, since the current one may have been set to 0 by the pause
    // and the player may have changed meanwhile. The flag is already cleared, so the next pause
    // starts afresh.
    if (musicHandOffHolds(m_musicPauseState)) return;
    const bool interstitial = AdsHaveInterstitialShown(GetAppInstance());
    if (m_musicPauseState == 1) {
        InputLog("@#@ musicResume MUSIC GAME");
        restartMiddlewareOutput();
        SetVolumeFactor(1.0f);
        RestoreMusicState();
    } else if (kind != 0 || m_musicPauseState != 2 || interstitial) {
        // Mirrors the middle branch of musicPause: the music state was not changed there, so it
        // needs no restoring.
        restartMiddlewareOutput();
    } else {
        InputLog("@#@ musicResume MUSIC DEVICE");
        if (!atomExIsPlaying) {
            audioSessionSetActive(true);
            atomExIsPlaying = true;
        }
        if (m_musicPlayer) m_musicPlayer->Play();
        RestoreMusicState();
    }
}

// ---- the audio session

void ZipvaneViewController::audioSessionSetup() {
    zvp::AudioSession& session = zvp::AudioSession::Shared();
    std::string error;
    // Without the first category the second still gives the game its sound.
    if (!session.SetCategory("AVAudioSessionCategoryPlayAndRecord", 8, &error))
        InputLog(("audioSessionSetup: " + error).c_str());
    if (!session.SetCategory("AVAudioSessionCategorySoloAmbient", 0, &error))
        InputLog(("audioSessionSetup: " + error).c_str());
}

void ZipvaneViewController::audioSessionSetActive(bool flag) {
    // No error string is passed, so a failed activation goes unreported to the callers.
    zvp::AudioSession::Shared().SetActive(flag, 0, nullptr);
}
