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
#include "platform/mediaplayer/MediaPlayer.h"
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

    // Touches: eleven slots, each touch posted to the widget toolkit under its slot index.
    void TouchesBegan(const zvp::TouchSet& touches) override;
    void TouchesMoved(const zvp::TouchSet& touches) override;
    void TouchesEnded(const zvp::TouchSet& touches) override;
    void TouchesCancelled(const zvp::TouchSet& touches) override;
    // type 0 takes the first free slot, 1 finds the touch's slot, 2 releases it; -1 when none.
    int getPointId(const void* touch, int type);
    // Releases every occupied slot with one end message.
    void resetTouch();
    // Open and close the touch-ignore window: touches stamped inside it are dropped.
    void disableTouchEvent();
    void enableTouchEvent();
    void accelerometerDidAccelerate(float x, float y, float z);

    void toggleHardwareController(int flag);
    void joystickConnected();
    void joystickDisconnected();
    // The view load's watch of the controllers: arrival of the first, loss of the last, and
    // loss of the one the game listens to while others stay (the first of them takes over),
    // then the binding of one already connected.
    void observeControllers();

    void showMusicPicker();
    void internalShowMusicPicker();
    void mediaPickerDidPickMediaItems(zvp::MediaPickerController& picker, const zvp::MediaItemCollection& collection);
    void mediaPickerDidCancel(zvp::MediaPickerController& picker);
    void updateMusicList(const zvp::MediaItemCollection& collection);
    void playMusic();
    // The frame driver's device-music polling.
    void pollDeviceMusic();
    void toggleMusicState();
    // kind 0 from the game, 1 from an audio-session interruption.
    void musicPause(int kind);
    void musicResume(int kind);
    void audioSessionSetup();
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
    std::shared_ptr<zvp::MusicPlayerController> m_musicPlayer;
    zvp::MediaItemCollection m_mediaItemCollection;
    std::shared_ptr<zvp::GameController> controller;
    zvp::NotificationCenter::Token connectObserver = 0;
    zvp::NotificationCenter::Token disconnectObserver = 0;
    zvp::NotificationCenter::Token replaceObserver = 0;

private:
    void handleTouches(const zvp::TouchSet& touches, int phase, int slotType);
    bool musicHandOffHolds(int savedState) const;
    void stopMiddlewareOutput();
    void restartMiddlewareOutput();

    bool deallocated_ = false;
};

// The one view controller, stored at view load; the bridges and the application delegate
// reach it through this.
extern std::shared_ptr<ZipvaneViewController> g_CurrentViewController;

// 1 between a music pause and the next resume: a second pause or resume does nothing.
extern uint8_t MusicPausedFlag;
// -1 unknown, 1 the music picker has appeared before, 0 it failed to (the Music app opens
// instead).
extern int32_t MusicPickerAvailability;
// The last accelerometer sample (x, y, z); the touch pad steers with y.
extern float g_AccelValues[3];
void SetAccelValues(float x, float y, float z);
