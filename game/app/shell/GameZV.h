#pragma once
// The game application object: one global instance that the shell initialises once the GL
// view exists, steps once per timer tick and shuts down when the view controller goes
// away. Its initialisation builds the game stack in a fixed order; its update decides how
// many logic steps run per displayed frame on the 60, 30 and 20 frames-per-second device
// profiles, so that the logic always advances 60 steps per second.
#include <cstdint>

#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraRenderImpl.h"

namespace Quelm::Base {
class FrameCounter;
class FrameController;
} // namespace Quelm::Base

class BootLoader;

class GameZV {
public:
    GameZV() = default;
    virtual ~GameZV();
    GameZV(const GameZV&) = delete;
    GameZV& operator=(const GameZV&) = delete;

    // Once, from GameHostInit; width and height are the landscape screen in pixels and the
    // layer is null.
    static void Init(GameZV* game, void* layer, int width, int height);
    // One displayed frame.
    static void Update(GameZV* game);
    static void Shutdown(GameZV* game);

    // The boot sequence while it runs, else null.
    BootLoader* m_bootLoader = nullptr;
};

extern GameZV g_GameZV;

// Draws and presents what is queued for the 2D layer alone, as a screen of the shell's own
// (the web page) draws while the game stands paused: no game step, no widgets.
void DrawScreenFrame();

// The frame clock (milliseconds since the program started) and the frame pacer of the 30
// and 20 frames-per-second profiles (start time 0). Both live for the process.
extern Quelm::Base::FrameCounter g_GameFrameCounter;
extern Quelm::Base::FrameController g_GameFrameController;

// Kept by the render set-up and never read; the three values start at 20.
class LensFlareManager {
public:
    LensFlareManager() = default;
    virtual ~LensFlareManager() = default;
    int32_t m_values[3] = {20, 20, 20};
};
// Null before the render set-up and after shutdown.
extern LensFlareManager* g_LensFlareManager;

// The nine shader passes in program order, and the folder they are loaded from (under the
// bundle's data folder).
constexpr int kShaderPassCount = 9;
extern const TevraShaderFiles kShaderPassTable[kShaderPassCount];
inline constexpr const char* kShaderFolder = "shader/glsl/";

// The view-distance and near-distance scales it sets: game/core/GameState.h.

// The design sizes of the touch widgets by screen class (4:3, 3:2, 5:3, 16:9).
struct GuiDesignSize {
    int width;
    int height;
};
extern const GuiDesignSize kGuiDesignSizes[4];

// The text fonts of the game language; made by the initialisation, deleted at teardown.
class FontHelper;
extern FontHelper* g_FontHelper;

// The UI layout folders of a screen class on this device: the aspect index (the class) and
// the base folder, "0com" unless the device kind has folders of its own ("ipad" for 4:3 on
// an iPad; "itouch" on an iPod, "iphone" on an iPhone for 3:2 and 16:9).
struct UiFolderChoice {
    int aspect;
    const char* baseFolder;
};
UiFolderChoice ChooseUiFolders(int screenClass);

// Screen class from the aspect ratio width / height: below 1.4 4:3, below 1.61 3:2, below
// 1.7 5:3, else 16:9.
int ScreenClassForSize(int width, int height);

// The 2D screen matrix for a screen of w x h pixels: the 4:3 design width L = 3w^2 / 4h is
// centred (T = (L - w) / 2) and mapped to -1..1 in x, 0..h to 1..-1 in y.
TlMatrix MakeScreenMatrix(int width, int height);

// The render and emulation-layer configuration of the initialisation; returns 1.
int ApplyRenderConfig();

// Normalises v (three floats) in place and returns its length; a vector not longer than
// 2^-23 becomes zero and 0 is returned.
float NormalizeVec3(float* v);

// Starts the frame pacer of the 30 and 20 frames-per-second profiles at the current
// frame-clock time; called when the boot is over.
void StartFramePacing();

// The game's own steps that the host drives: the flow's boot, logic step and end-of-frame
// step, and the default save record. Tests put recorders in their place to watch the order
// of a frame; the program keeps the defaults.
struct GameZVSteps {
    void (*initSaveData)();
    void (*bootGame)();
    void (*runGameFrame)();
    void (*syncSystemState)();
};
GameZVSteps& GetGameZVSteps();
// Back to the game's own steps.
void ResetGameZVSteps();
