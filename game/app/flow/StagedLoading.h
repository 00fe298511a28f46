#pragma once
// Staged loading: the boot sequence and the course loader spread their work over frames
// behind the loading screen, whose progress bar fills on the frame clock so that a load
// is shown for a minimum time however fast the data arrive.
#include <cstdint>

// The course kind whose images are loaded; 3 when none (every bank change sets it back).
constexpr int32_t kNoCourseLoaded = 3;
extern int32_t loaded_course_kind;

constexpr double kCourseLoadMinimumMs = 3000.0;
constexpr double kLoadingBarFillMs = 3500.0;
constexpr float kCourseBarStep = 0.015f;
constexpr float kBootBarStep = 0.02f;
constexpr int kLoadingBackdropTexture = 49;
constexpr int kLoadingLabelTexture = 50;
constexpr int kLoadingBarTexture = 51;

class loading_display {
public:
    explicit loading_display(int noPicture);
    virtual ~loading_display();
    loading_display(const loading_display&) = delete;
    loading_display& operator=(const loading_display&) = delete;
    void Draw(float progress);

    int32_t pictureId = -1;
    // The picture index 0..6 of the last loading screen (-1 before the first).
    static int32_t previousPicture;
};

struct ModelLoader;

class GameLoadWrapper {
public:
    GameLoadWrapper();
    virtual ~GameLoadWrapper();
    GameLoadWrapper(const GameLoadWrapper&) = delete;
    GameLoadWrapper& operator=(const GameLoadWrapper&) = delete;
    void Step();
    void Draw();
    bool IsDone() const { return state > 7; }
    void SetStopMusic(int flag) { stopMusic = uint8_t(flag != 0); }

    loading_display display;
    int32_t* stageStep = nullptr;
    ModelLoader* modelLoader = nullptr;
    uint8_t stopMusic = 1;
    int32_t state = 0;
    float startTime = 0.0f;
    float progress = 0.0f;
};

class BootLoader {
public:
    BootLoader();
    ~BootLoader();
    BootLoader(const BootLoader&) = delete;
    BootLoader& operator=(const BootLoader&) = delete;
    void Step();
    void Draw();
    bool IsDone() const { return step > 17; }

    int32_t step = 0;
    float startTime = 0.0f;
    float progress = 0.0f;
    loading_display display;
};

// One step of a course's stage load; true once, when it is complete.
bool run_stage_loader(int32_t* step);
void load_stage_files();
void RegisterBootTextures();
// The loading screen's backdrop and bar are drawn on loading screens only: a race lets them go,
// and the next loading screen loads them again.
void FreeLoadingScreenTextures();

// The frame clock the loaders time themselves by (milliseconds).
float loading_clock_ms();
