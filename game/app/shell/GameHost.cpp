#include "game/app/shell/GameHost.h"

#include "framework/core/App.h"
#include "game/core/FontHelper.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/GuiInput.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/emulation/storage/Adxf.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/input/Input.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/CreditsRoll.h"
#include "platform/avfoundation/Player.h"
#include "platform/gl/LayerPicture.h"
#include "platform/uikit/Screen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

uint8_t PauseRequestFlag = 0;
int32_t ControllerPausePress = 0;
uint8_t BackButtonRequest = 0;
int32_t MusicPickerState = -1;
uint8_t GameHostFirstFrameDone = 0;

void GameHostInit(void* layer, int width, int height) {
    GameZV::Init(&g_GameZV, layer, width, height);
    SetupWyxExtensionOnce(GetAppInstance());
    InstallTouchPadMenuLinks();
    // A second start-up replaces the input object of the first.
    if (GameInput != nullptr) {
        GameInput->Shutdown();
        delete GameInput;
    }
    GameInput = new Quelm::INPUT::Input(GuiInput::Instance());
    GameInput->Init(0, 0);
}

void GameHostFrame() {
    // The first call starts the framework's splash video; the game waits until it ends,
    // its screen showing the video's layer.
    if (WyxExtension::App::playKavoLogo()) {
        PresentPlayerLayers();
        return;
    }
    // A web page over the game is drawn by the GL screen while the page holds the game paused.
    if (HtmlPageScreenFrame()) return;
    if (WyxExtension::App::isGamePause()) {
        PresentPlayerLayers();
        return;
    }
    if (!GameHostFirstFrameDone) {
        GameHostFirstFrameDone = 1;
        // The splash's layer has left the screen: its textures go.
        if (zvp::PlayerLayer::OnScreen().empty()) zvp::ReleaseLayerPictures();
        SetAdvState(2);
    }
    GameZV::Update(&g_GameZV);
}

void GameHostShutdown() {
    GameZV::Shutdown(&g_GameZV);
    tlReleaseNewTexturePacks();
    tlDetachSceneTexture(nullptr);
    delete g_FontHelper;
    g_FontHelper = nullptr;
    tlPadFree();
    DeleteCreditsRoll();
    tlsndStreamShutdown();
    TermSE();
    tlsndDestroySystem();
    // The next start-up decides afresh whether sound is ready.
    g_tlsndSoundOn = 0;
    ADXF_FreeAllPartitions();
    if (GameInput != nullptr) {
        // Deleting the facade deletes the touch pad, which forgets the singleton and the
        // long-press list with it.
        GameInput->Shutdown();
        delete GameInput;
        GameInput = nullptr;
    }
    tlShutdownLibrary();
}

void UpdateAudioAndPresent() {
    if (g_tlsndAudioSystem != nullptr) g_tlsndAudioSystem->Update();
    PresentFrame();
}

void PresentFrame() {
    if (g_CurrentViewController) g_CurrentViewController->present();
}

bool PresentPlayerLayers() {
    const std::vector<std::shared_ptr<zvp::PlayerLayer>> layers = zvp::PlayerLayer::OnScreen();
    if (layers.empty()) zvp::ReleaseLayerPictures();
    if (layers.empty() || FrameBufferWidth <= 0 || FrameBufferHeight <= 0) return false;
    // The layers' frames are in points of the landscape screen; the framebuffer covers it.
    const zvp::Rect bounds = zvp::Screen::MainBounds();
    const double points = std::max(bounds.size.width, bounds.size.height);
    const double scale = points > 0 ? FrameBufferWidth / points : 1.0;
    bool shown = false;
    for (const auto& layer : layers) {
        // A movie still opening shows its layer's black.
        const std::shared_ptr<const zvp::YuvImage> picture = layer->CurrentPicture();
        const zvp::Rect f = layer->Frame();
        const zvp::PixelRect rect{
            static_cast<int>(std::lround(f.origin.x * scale)), static_cast<int>(std::lround(f.origin.y * scale)),
            static_cast<int>(std::lround(f.size.width * scale)), static_cast<int>(std::lround(f.size.height * scale))};
        shown = zvp::DrawLayerPicture(picture.get(), rect, FrameBufferWidth, FrameBufferHeight) || shown;
    }
    if (shown) PresentFrame();
    return shown;
}

void MusicPauseResumeBridge(int resume, int kind) {
    if (!g_CurrentViewController) return;
    if (resume != 0)
        g_CurrentViewController->musicResume(kind);
    else
        g_CurrentViewController->musicPause(kind);
}

void ResetTouchBridge() {
    if (g_CurrentViewController) g_CurrentViewController->resetTouch();
}
