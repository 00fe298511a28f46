// The view controller's touches (slots, the ignore window, reset) on a real window and
// widget tree, and its music state machine, without the game host: the controller here
// loads its view but starts no game.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/shell/GameHost.h"
#include "game/hostlink/GameHostWords.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MWidget.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "platform/audio/AudioMiddleware.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/device/Device.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "tests/support/FixedStepHost.h"

namespace {

// The controller as the shell makes it, minus the game host its view load would start.
class InputOnlyController : public ZipvaneViewController {
public:
    void ViewDidLoad() override {}
};

// Records the touch ids of every message that reaches the GUI.
class TouchRecorder : public Quelm::MGui::MWidget {
public:
    explicit TouchRecorder(Quelm::MGui::MObject* parent) : MWidget(parent) {
        for (int id = 0; id < 16; ++id) SetTouchIdEnabled(id, true);
    }
    void TouchBegin(Quelm::MGui::MTouchEvent* e) override { Record(e, 'B'); }
    void TouchEnd(Quelm::MGui::MTouchEvent* e) override { Record(e, 'E'); }
    void Record(Quelm::MGui::MTouchEvent* e, char kind) {
        for (const auto& p : e->GetTouchPoints()) seen.push_back({kind, p.touchId});
        e->Accept();
    }
    struct Seen {
        char kind;
        int id;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
};

class ViewControllerTouches : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::Device::Reset();
        zvp::Screen::SetMain({zvp::Device::ScreenWidth(), zvp::Device::ScreenHeight()}, zvp::Device::Scale());
        // Earlier suites may leave the framework holding the game inactive.
        OnActiveGame(true, static_cast<WyxExtension::App::REASON_PAUSE>(0), 0, true);
        ASSERT_FALSE(IsTouchDisabled());
        ProfileScreenWidth = 1334;
        ProfileScreenHeight = 750;
        ASSERT_EQ(CreateGuiController(nullptr, 1136, 640), 1);
        // One recorder per finger column: a widget hears only the touches it owns.
        for (int i = 0; i < kColumns; ++i) {
            auto* r = new TouchRecorder(GetGuiManager());
            r->SetGeometry(i * kColumnWidth, 0, kColumnWidth, 640);
            recorders_.push_back(r);
        }
        GetGuiManager()->Update(0.0f);
        GetGuiManager()->Render(nullptr);
        window_ = zvp::Window::Create(zvp::Screen::MainBounds());
        vc_ = std::make_shared<InputOnlyController>();
        window_->SetRootViewController(vc_);
        window_->MakeKeyAndVisible();
    }
    void TearDown() override {
        window_->SetRootViewController(nullptr);
        vc_.reset();
        zvp::Window::RemoveAllWindows();
        DestroyGuiController();
        zvtest::EndFixedStepHost();
    }
    // Finger f lands in column f mod 12 (window points; the view draws at the screen's scale).
    void Finger(int finger, zvp::TouchPhase phase) {
        const double design = ((finger % kColumns) + 0.5) * kColumnWidth;
        const double pixels = design * GetGuiManager()->GetScale().x;
        const double pixelY = 320.0 * GetGuiManager()->GetScale().y;
        const double viewScale = vc_->GetView()->ContentScaleFactor();
        window_->SendTouch(finger, phase, zvp::Point{pixels / viewScale, pixelY / viewScale});
    }
    std::vector<TouchRecorder::Seen> Dispatch() {
        for (TouchRecorder* r : recorders_) r->seen.clear();
        GuiProcessInput();
        std::vector<TouchRecorder::Seen> all;
        for (TouchRecorder* r : recorders_) all.insert(all.end(), r->seen.begin(), r->seen.end());
        return all;
    }

    static constexpr int kColumns = 12;
    static constexpr float kColumnWidth = 1136.0f / kColumns;
    std::vector<TouchRecorder*> recorders_;
    std::shared_ptr<zvp::Window> window_;
    std::shared_ptr<InputOnlyController> vc_;
};

TEST_F(ViewControllerTouches, ElevenSlotsTheTwelfthFingerIsNotPosted) {
    for (int f = 0; f < 12; ++f) Finger(f, zvp::TouchPhase::Began);
    const auto began = Dispatch();
    ASSERT_EQ(began.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(began[i].id, i);
    EXPECT_EQ(vc_->getPointId(nullptr, 0), -1);

    // Slot 3 freed: the next finger takes it.
    Finger(3, zvp::TouchPhase::Ended);
    Dispatch();
    Finger(15, zvp::TouchPhase::Began); // column 3 again
    EXPECT_EQ(Dispatch(), (std::vector<TouchRecorder::Seen>{{'B', 3}}));
    EXPECT_EQ(vc_->getPointId(nullptr, 0), -1);
}

TEST_F(ViewControllerTouches, IgnoreWindowDropsTouchesStampedInsideIt) {
    zvp::HostClock::BeginFrame();
    vc_->disableTouchEvent();
    Finger(0, zvp::TouchPhase::Began); // while the window is open its end is unknown: posted
    EXPECT_EQ(Dispatch(), (std::vector<TouchRecorder::Seen>{{'B', 0}}));
    zvp::HostClock::BeginFrame();
    vc_->enableTouchEvent();
    Finger(1, zvp::TouchPhase::Began); // stamped at the window's end: dropped
    EXPECT_TRUE(Dispatch().empty());
    zvp::HostClock::BeginFrame();
    // Finger 0's slot was emptied when the window closed: its move is not posted, and the
    // next finger takes slot 0.
    Finger(0, zvp::TouchPhase::Moved);
    Finger(2, zvp::TouchPhase::Began);
    EXPECT_EQ(Dispatch(), (std::vector<TouchRecorder::Seen>{{'B', 0}}));
}

TEST_F(ViewControllerTouches, ResetReleasesEveryHeldSlotOnce) {
    Finger(0, zvp::TouchPhase::Began);
    Finger(1, zvp::TouchPhase::Began);
    Dispatch();
    vc_->resetTouch();
    EXPECT_EQ(Dispatch(), (std::vector<TouchRecorder::Seen>{{'E', 0}, {'E', 1}}));
    vc_->resetTouch();
    EXPECT_TRUE(Dispatch().empty());
}

TEST_F(ViewControllerTouches, UnfocusedControllerDropsTouches) {
    vc_->m_isFocused = false;
    Finger(0, zvp::TouchPhase::Began);
    EXPECT_TRUE(Dispatch().empty());
}

TEST_F(ViewControllerTouches, ControllerElementsReachTheMenuButtons) {
    auto pad = zvp::GameController::Connect(zvp::GameController::Profile::ExtendedGamepad, "test");
    zvp::MainQueue::Drain();
    g_PadMenuButtonMask = 0;
    vc_->toggleHardwareController(1);
    pad->GetExtendedGamepad()->ButtonA().Press();
    pad->GetExtendedGamepad()->RightTrigger().Press();
    pad->GetExtendedGamepad()->Dpad().SetValue(0, 1);
    EXPECT_EQ(g_PadMenuButtonMask, (1ull << 0) | (1ull << 37) | (1ull << 32));
    pad->GetExtendedGamepad()->ButtonA().Release();
    pad->GetExtendedGamepad()->RightTrigger().Release();
    pad->GetExtendedGamepad()->Dpad().SetValue(0, 0);
    EXPECT_EQ(g_PadMenuButtonMask, 0u);
    ControllerPausePress = 0;
    pad->PressPause();
    EXPECT_EQ(ControllerPausePress, 2);
    ControllerPausePress = 0;
    zvp::GameController::RemoveAllForTests();
}

// The game listens to the first connected controller: a second one is not heard. When the
// first goes while the second stays, the second takes its place (the touch pad stays off, so
// without it nothing would be heard); when the last goes, the game is told none is left.
TEST_F(ViewControllerTouches, TheFirstControllerIsHeardAndTheNextTakesOverWhenItGoes) {
    zvp::GameController::RemoveAllForTests();
    NoGameControllerFlag = 1;
    vc_->observeControllers();
    using Profile = zvp::GameController::Profile;
    auto first = zvp::GameController::Connect(Profile::ExtendedGamepad, "first");
    zvp::MainQueue::Drain();
    EXPECT_EQ(NoGameControllerFlag, 0);
    auto second = zvp::GameController::Connect(Profile::Gamepad, "second");
    zvp::MainQueue::Drain();
    g_PadMenuButtonMask = 0;
    const struct {
        zvp::GameController* pad;
        uint64_t heard;
        const char* what;
    } presses[] = {{second.get(), 0, "the second is not heard"}, {first.get(), 1, "the first is heard"}};
    for (const auto& p : presses) {
        p.pad->GetGamepad()->ButtonA().Press();
        EXPECT_EQ(g_PadMenuButtonMask, p.heard) << p.what;
        p.pad->GetGamepad()->ButtonA().Release();
    }
    first->Disconnect();
    zvp::MainQueue::Drain();
    EXPECT_EQ(NoGameControllerFlag, 0) << "a controller is still connected";
    second->GetGamepad()->ButtonA().Press();
    EXPECT_EQ(g_PadMenuButtonMask, 1u) << "the second took the first's place";
    second->GetGamepad()->ButtonA().Release();
    ControllerPausePress = 0;
    second->PressPause();
    EXPECT_EQ(ControllerPausePress, 2);
    ControllerPausePress = 0;
    // A third arriving now is not heard either; the last to go leaves the flag set.
    auto third = zvp::GameController::Connect(Profile::Gamepad, "third");
    zvp::MainQueue::Drain();
    third->GetGamepad()->ButtonB().Press();
    EXPECT_EQ(g_PadMenuButtonMask, 0u);
    third->GetGamepad()->ButtonB().Release();
    second->Disconnect();
    zvp::MainQueue::Drain();
    EXPECT_EQ(NoGameControllerFlag, 0);
    third->GetGamepad()->ButtonB().Press();
    EXPECT_NE(g_PadMenuButtonMask, 0u) << "the third took over";
    third->GetGamepad()->ButtonB().Release();
    third->Disconnect();
    zvp::MainQueue::Drain();
    EXPECT_EQ(NoGameControllerFlag, 1);
    zvp::GameController::RemoveAllForTests();
}

// ---- music

struct MusicStep {
    char op;     // 'p' pause, 'r' resume, 't' toggle
    int kind;    // pause and resume
    int state;   // music state after the step
    bool paused; // the music-paused flag after the step
    bool output; // the middleware's output runs after the step
    int player;  // device player: -1 none, else the playback state after the step
};

struct MusicCase {
    const char* name;
    int startState;
    int lastState; // the last non-zero state before the start
    bool devicePlaying;
    std::vector<MusicStep> steps;
};

class MusicStates : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::MusicPlayerController::ResetForTests();
        MusicPausedFlag = 0;
        zvp::audio::ResumeOutput();
    }
    void TearDown() override {
        MusicPausedFlag = 0;
        zvp::audio::ResumeOutput();
        zvp::MusicPlayerController::ResetForTests();
        zvtest::EndFixedStepHost();
    }
};

TEST_F(MusicStates, PauseAndResumeAlternate) {
    const MusicCase cases[] = {
        {"game music: paused once, a second pause and resume do nothing",
         1,
         1,
         false,
         {{'p', 0, 0, true, false, -1},
          {'p', 1, 0, true, false, -1},
          {'r', 0, 1, false, true, -1},
          {'r', 0, 1, false, true, -1}}},
        {"device music paused by the game and resumed",
         2,
         2,
         true,
         {{'p', 0, 0, true, true, 2}, {'r', 0, 2, false, true, 1}}},
        {"an interruption keeps the device music state and stops the output",
         2,
         2,
         true,
         {{'p', 1, 2, true, false, 1}, {'r', 1, 2, false, true, 1}}},
        {"no music: the output stops and restarts, the state stays",
         0,
         1,
         false,
         {{'p', 0, 0, true, false, -1}, {'r', 0, 0, false, true, -1}}},
        {"the switch turns game music off and on",
         1,
         1,
         false,
         {{'t', 0, 0, false, true, -1}, {'t', 0, 1, false, true, -1}}},
        {"the switch after device music turns on the game's music",
         2,
         2,
         true,
         {{'t', 0, 0, false, true, 2}, {'t', 0, 1, false, true, 2}}},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vc = std::make_shared<InputOnlyController>();
        vc->atomExIsPlaying = true;
        zvp::audio::ResumeOutput();
        MusicPausedFlag = 0;
        SetMusicState(c.lastState);
        SetMusicState(c.startState);
        if (c.devicePlaying) {
            vc->m_musicPlayer = zvp::MusicPlayerController::SystemMusicPlayer();
            vc->m_mediaItemCollection = zvp::MediaItemCollection{{"Song"}};
            vc->playMusic();
        }
        for (const MusicStep& s : c.steps) {
            if (s.op == 'p') vc->musicPause(s.kind);
            if (s.op == 'r') vc->musicResume(s.kind);
            if (s.op == 't') vc->toggleMusicState();
            EXPECT_EQ(GetMusicState(), s.state) << s.op;
            EXPECT_EQ(MusicPausedFlag != 0, s.paused) << s.op;
            EXPECT_EQ(!zvp::audio::IsOutputSuspended(), s.output) << s.op;
            if (s.player >= 0) {
                ASSERT_TRUE(vc->m_musicPlayer);
                EXPECT_EQ(static_cast<int>(vc->m_musicPlayer->PlaybackState()), s.player) << s.op;
            }
        }
        vc->dealloc();
        zvp::MusicPlayerController::ResetForTests();
    }
}

TEST_F(MusicStates, PickedSongsBecomeDeviceMusicTenFramesLater) {
    auto vc = std::make_shared<InputOnlyController>();
    auto window = zvp::Window::Create(zvp::Screen::MainBounds());
    window->SetRootViewController(vc);
    SetMusicState(1);
    zvp::MediaPickerController::SetAnswer(zvp::MediaPickerController::Answer::Pick);
    vc->showMusicPicker();
    EXPECT_EQ(MusicPickerState, 1);
    EXPECT_EQ(MusicPickerAvailability, 1);
    zvp::MainQueue::Drain(); // the picker answers
    zvp::MainQueue::Drain(); // the dismissal completes
    EXPECT_EQ(MusicPickerState, -1);
    ASSERT_TRUE(vc->m_musicPlayer);
    EXPECT_EQ(vc->m_musicPlayer->PlaybackState(), zvp::MusicPlaybackState::Playing);
    for (int i = 0; i < 10; ++i) vc->pollDeviceMusic();
    EXPECT_EQ(GetMusicState(), 1) << "polling waits ten frames";
    vc->pollDeviceMusic();
    EXPECT_EQ(GetMusicState(), 2);
    window->SetRootViewController(nullptr);
    zvp::Window::RemoveAllWindows();
    vc->dealloc();
    MusicPickerAvailability = -1;
}

} // namespace
