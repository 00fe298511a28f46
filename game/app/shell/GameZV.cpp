#include "game/app/shell/GameZV.h"

#include <cmath>
#include <string>

#include "game/app/flow/GameLinksSetup.h"
#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/app/flow/StagedLoading.h"
#include "game/core/DeviceProfile.h"
#include "game/core/FontHelper.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/GuiInput.h"
#include "game/app/shell/MenuLinksSetup.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/base/FrameController.h"
#include "game/engine/base/FrameCounter.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Timer.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/GuiController.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/UiData.h"
#include "game/world/scene/CourseScenery.h"

GameZV g_GameZV;
Quelm::Base::FrameCounter g_GameFrameCounter;
Quelm::Base::FrameController g_GameFrameController(0.0);
LensFlareManager* g_LensFlareManager = nullptr;
FontHelper* g_FontHelper = nullptr;

const TevraShaderFiles kShaderPassTable[kShaderPassCount] = {
    {"zv_rt.wvu", "zv_rt.wpu"},
    {"zv_ui.wvu", "zv_ui.wpu"},
    {"zv_shadow.wvu", "zv_shadow.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_punch_vsl.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_0.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_1.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_2.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_99.wpu"},
};

const GuiDesignSize kGuiDesignSizes[4] = {{1024, 768}, {960, 640}, {800, 480}, {1136, 640}};

namespace {

// The eleven key codes of the pad emulation: up, down, left, right, start, cancel (pad bit
// 0x2), decide (0x4), the keys of pad bits 0x400 and 0x200, then up and down once more.
constexpr int32_t kGameKeyCodes[kPadKeyCount] = {120, 125, 122, 123, 27, 30, 29, 44, 20, 120, 125};

// Extra logic steps a displayed frame may run while nothing is queued for drawing.
constexpr int kMaxExtraLogicSteps = 11;

// The GUI advances by one 60th of a second per displayed frame, whatever the profile.
constexpr float kGuiFrameSeconds = 0.017f;

void DefaultInitSaveData() { init_save_data(); }
void DefaultBootGame() { boot_game(); }
void DefaultRunGameFrame() { run_game_frame(); }
void DefaultSyncSystemState() { sync_system_state(); }

GameZVSteps& Steps() {
    static GameZVSteps steps = {DefaultInitSaveData, DefaultBootGame, DefaultRunGameFrame, DefaultSyncSystemState};
    return steps;
}

TevraRenderImpl* Render() { return g_tevraManager != nullptr ? g_tevraManager->GetRender() : nullptr; }

void CountLogicFrame() {
    g_GameFrameCounter.Update();
    g_GameFrameCounter.CountFrame();
}

// The slow profiles run a logic step whose drawing is thrown away, so that the logic keeps
// 60 steps per second while only every second or third step is shown.
void RunSuspendedStep() {
    tlSetSuspend(1);
    Steps().runGameFrame();
    CountLogicFrame();
    Steps().syncSystemState();
    tlSetSuspend(0);
}

bool NothingQueuedToDraw() { return tlGetModelCount() == 0 && tlGetSpriteCount() == 0; }

void DrawFrame() {
    TevraRenderImpl* render = Render();
    if (render != nullptr) render->BeginFrame();
    tlDrawBackground();
    tlBeginScene(0, 0);
    tlFlush();
    // The widgets are updated and drawn over the game's picture, after its flush.
    GuiUpdate(kGuiFrameSeconds);
    GuiDraw();
    if (render != nullptr) render->EndFrame();
    UpdateAudioAndPresent();
}

// Waits, a millisecond at a time, until the pacer's period for this frame is over.
void PaceFrame() {
    const double t0 = g_GameFrameCounter.GetTime();
    const double wait = g_GameFrameController.Tick(t0);
    if (wait <= 0.0) return;
    while (g_GameFrameCounter.GetTime() - t0 <= wait - 0.5) Quelm::Base::SleepMs(1);
}

} // namespace

GameZVSteps& GetGameZVSteps() { return Steps(); }

void DrawScreenFrame() {
    TevraRenderImpl* render = Render();
    if (render != nullptr) render->BeginFrame();
    tlDrawBackground();
    tlBeginScene(0, 0);
    tlFlush();
    if (render != nullptr) render->EndFrame();
    UpdateAudioAndPresent();
}

void ResetGameZVSteps() {
    Steps() = {DefaultInitSaveData, DefaultBootGame, DefaultRunGameFrame, DefaultSyncSystemState};
}

int ScreenClassForSize(int width, int height) {
    if (height <= 0) return SCREEN_CLASS_16TO9;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (aspect < 1.4f) return SCREEN_CLASS_4TO3;
    if (aspect < 1.61f) return SCREEN_CLASS_3TO2;
    if (aspect < 1.7f) return SCREEN_CLASS_5TO3;
    return SCREEN_CLASS_16TO9;
}

UiFolderChoice ChooseUiFolders(int screenClass) {
    UiFolderChoice choice = {screenClass, "0com"};
    switch (screenClass) {
    case SCREEN_CLASS_4TO3:
        if (IsDeviceIPad()) choice.baseFolder = "ipad";
        break;
    case SCREEN_CLASS_3TO2:
    case SCREEN_CLASS_16TO9:
        if (IsDeviceIPod())
            choice.baseFolder = "itouch";
        else if (IsDeviceIPhone())
            choice.baseFolder = "iphone";
        break;
    default: break;
    }
    return choice;
}

TlMatrix MakeScreenMatrix(int width, int height) {
    TlMatrix m = {};
    if (width <= 0 || height <= 0) {
        m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
        return m;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float designWidth = 3.0f * w * w / (4.0f * h);
    const float shift = (designWidth - w) / 2.0f;
    // Row vectors: the translation by shift, then the orthographic projection of
    // 0..designWidth x 0..h onto -1..1 x 1..-1.
    m.m[0] = 2.0f / designWidth;
    m.m[5] = -2.0f / h;
    m.m[10] = 1.0f;
    m.m[12] = shift * (2.0f / designWidth) - 1.0f;
    m.m[13] = 1.0f;
    m.m[15] = 1.0f;
    return m;
}

int ApplyRenderConfig() {
    // Low-memory devices keep their textures in 16 bits; the 2D screen offset is zero.
    const TlSystemParams params = {{3, IsLowMemory() ? 0 : 1, 0, 1}, 0.0f, {1, 0}};
    tlSetSystemParams(&params);

    for (int i = 0; i < kPadKeyCount; ++i) g_PadKeyCodes[i] = kGameKeyCodes[i];

    tlCreateManager(nullptr);

    delete g_LensFlareManager;
    g_LensFlareManager = new LensFlareManager();

    if (!HasShadows()) tlSetShadowEnable(0);

    if (IsFrameRate20()) {
        g_ViewDistanceScale = 0.95f;
        g_NearDistanceScale = 0.85f;
    } else {
        g_ViewDistanceScale = 1.0f;
        g_NearDistanceScale = 1.0f;
    }
    return 1;
}

float NormalizeVec3(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1.1920929e-7f)) {
        v[0] = v[1] = v[2] = 0.0f;
        return 0.0f;
    }
    const float inverse = 1.0f / length;
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
    return length;
}

GameZV::~GameZV() { delete m_bootLoader; }

// The boot screens: one boot step and the loading screen per frame, no logic step; the
// pacer of the slow profiles starts when the boot is over.
static void RunBootFrame(GameZV* game) {
    BootLoader* boot = game->m_bootLoader;
    boot->Step();
    boot->Draw();
    if (boot->IsDone()) {
        delete boot;
        game->m_bootLoader = nullptr;
        StartFramePacing();
    }
    TevraRenderImpl* render = Render();
    if (render != nullptr) render->BeginFrame();
    tlFlushSprites();
    if (render != nullptr) render->EndFrame();
    UpdateAudioAndPresent();
}

void StartFramePacing() {
    if (IsFrameRate20()) {
        g_GameFrameController.SetFrameRate(20.0);
        g_GameFrameController.Reset(g_GameFrameCounter.GetTime());
    } else if (IsFrameRate30()) {
        g_GameFrameController.SetFrameRate(30.0);
        g_GameFrameController.Reset(g_GameFrameCounter.GetTime());
    }
}

void GameZV::Init(GameZV* game, void* layer, int width, int height) {
    SetScreenSize(width, height);
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Device %s: %d, %d", GetDeviceProfile().model.c_str(), width,
                     height);
    SetScreenClass(ScreenClassForSize(width, height));

    ApplyRenderConfig();
    TevraRenderImpl* render = Render();
    const std::string shaderFolder = GetResourcePath(kShaderFolder);
    if (render != nullptr) {
        render->SetDirectScreenMatrix(1);
        render->CreateDevice(layer, width, height);
        render->LoadShaders(kShaderPassTable, shaderFolder.c_str(), kShaderPassCount);
    }

    delete g_FontHelper;
    g_FontHelper = new FontHelper();

    const int screenClass = GetDeviceProfile().screenClass;
    const GuiDesignSize design = kGuiDesignSizes[screenClass];
    CreateGuiController(render != nullptr ? render->GetDevice() : nullptr, design.width, design.height);
    const UiFolderChoice folders = ChooseUiFolders(screenClass);
    LangFileDirData::SetFolders(&g_UiData, GameLanguageIndex, folders.aspect, folders.baseFolder);
    LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    JoyNavLoadData(&g_JoyNavigator);
    InstallGameLinks();
    InstallMenuLinks();
    // The controller's back press comes to the frame driver as its back-button request.
    JoyNavInstallPadLinks(&BackButtonRequest);

    if (render != nullptr) render->SetScreenMatrix(MakeScreenMatrix(width, height));

    tlPadInit();

    if (tlsndCreateSystem() >= 0) {
        InitSE(g_tlsndAudioSystem);
        g_tlsndSoundOn = 1;
    }

    Steps().initSaveData();
    Steps().bootGame();

    if (game != nullptr) {
        delete game->m_bootLoader;
        game->m_bootLoader = new BootLoader();
    }
    RegisterBootTextures();
}

void GameZV::Update(GameZV* game) {
    GuiProcessInput();

    if (PauseRequestCountdown > 0) {
        --PauseRequestCountdown;
    } else if (PauseRequestCountdown == 0) {
        PauseRequestFlag = 1;
        PauseRequestCountdown = -1;
    }

    if (game != nullptr && game->m_bootLoader != nullptr) {
        RunBootFrame(game);
        return;
    }

    const bool slow = IsFrameRate30() || IsFrameRate20();
    if (slow) RunSuspendedStep();

    Steps().runGameFrame();
    if (GuiInput::Exists()) GuiInput::Instance()->DrawControls();
    CountLogicFrame();

    // Steps that draw nothing (loading, fades) are repeated within one displayed frame.
    for (int i = 0; i < kMaxExtraLogicSteps && NothingQueuedToDraw(); ++i) {
        Steps().runGameFrame();
        Quelm::Base::SleepMs(1);
    }

    DrawFrame();

    if (slow) PaceFrame();
    Steps().syncSystemState();
    if (IsFrameRate20()) RunSuspendedStep();
}

void GameZV::Shutdown(GameZV* /*game*/) {
    UnmountPackages();
    DestroyGuiController();
    delete g_LensFlareManager;
    g_LensFlareManager = nullptr;
    // The player's shadow buffers live for the process; they go with the game.
    freeShadowBuffers();
}
