#pragma once
// The game's root view controller: it builds the GL context and the framebuffer, maps the
// device language, starts the game host, and runs the frame driver from a repeating 1 ms
// timer on the main run loop. Touches, tilt, game controllers, the device's music and the
// audio session are handled here as well. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/MainViewController.h"
#include "platform/gl/EAGLContext.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostTime.h"
#include "platform/uikit/NotificationCenter.h"

class EAGLView;

namespace zvp {
class GameController;
}

// The game's language index and the text language for a preferred language L (its first
// two characters P): "en"/P "en"/"eng" English (1, 0), "ja"/"jpn" (0, 1), "de"/"deu"
// (2, 2), "fr"/"fra" (3, 3), "es"/"spa" (4, 4), "it"/"ita" (5, 5), "pt"/"por" (6, 6),
// "ru"/"rus" (11, 11), "ko"/"kor" (10, 10), exactly "zh-Hans" (8, 8) and "zh-Hant"
// (9, 9); anything else English.
struct LanguageChoice {
    int gameLanguage;
    int textLanguage;
};
LanguageChoice ChooseLanguage(const std::string& preferred);

// The frame time between two host-time readings in seconds: nanoseconds by the time base,
// whole microseconds, then seconds. Kept in 64 bits and held at 2^32 - 1 microseconds, so a
// pause of more than an hour and a quarter cannot wrap round to a short frame.
float HostTicksToSeconds(uint64_t ticks, zvp::TimebaseInfo timebase);

class ZipvaneViewController : public Wyx_iOS_Main_VC {
public:
    static constexpr int kTouchSlots = 11;
    // The frame driver sleeps out the rest of this after each tick's work.
    static constexpr float kFrameSeconds = 0.016666668f;

    ZipvaneViewController() = default;
    // dealloc.
    ~ZipvaneViewController() override;

    void LoadView() override;
    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void viewDidUnload();
    int preferredStatusBarStyle() const { return 0; }
    unsigned PreferredScreenEdgesDeferringSystemGestures() const override { return 4; }

    // The frame timer: created by the first startTimer and kept; pausing only sets
    // m_PauseFlag, which makes drawFrame return at once.
    void startTimer();
    void stopTimer();
    void drawFrame();
    void present();

    void resetTouch();
    void disableTouchEvent();
    void enableTouchEvent();
    void musicPause(int kind);
    void musicResume(int kind);
    void toggleHardwareController(int flag);
    void joystickConnected();
    void joystickDisconnected();
    void audioSessionSetActive(bool flag);

    // The end of the controller: the audio session goes inactive, the game host is torn
    // down and the GL context released. Runs once, from the destructor or from the
    // application's end (the framework keeps the controller for the life of the process).
    void dealloc();

    std::shared_ptr<EAGLView> glView();

    std::shared_ptr<zvp::EAGLContext> m_gl_context;
    std::shared_ptr<zvp::Timer> m_pTimer;
    bool m_PauseFlag = false;
    bool m_isFocused = false;
    const void* m_id[kTouchSlots] = {};
    double m_disableTouchStartTime = 0.0;
    double m_disableTouchEndTime = 0.0;
    bool atomExIsPlaying = false;
    int m_musicChangeCount = 0;
    int m_musicPauseState = 0;
    std::shared_ptr<zvp::GameController> controller;
    zvp::NotificationCenter::Token connectObserver = 0;
    zvp::NotificationCenter::Token disconnectObserver = 0;

private:
    bool deallocated_ = false;
};

// The one view controller, stored at view load; the bridges and the application delegate
// reach it through this.
extern std::shared_ptr<ZipvaneViewController> g_CurrentViewController;

// 1 between a music pause and the next resume: a second pause or resume does nothing.
extern uint8_t MusicPausedFlag;
