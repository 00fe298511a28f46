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
#include "platform/time/HostClock.h"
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

namespace {
// What the framebuffer holds from the last frame that drew the layers: a frame that follows it
// and would draw the same pictures in the same places presents it as it is (a movie at 30
// pictures a second on a 60-frame screen changes every other frame).
struct LayersDrawn {
    uint64_t frame = 0;
    std::vector<uint64_t> pictures; // serial and place of each layer
};
LayersDrawn g_LayersDrawn;
} // namespace

bool PresentPlayerLayers() {
    const std::vector<std::shared_ptr<zvp::PlayerLayer>> layers = zvp::PlayerLayer::OnScreen();
    if (layers.empty()) zvp::ReleaseLayerPictures();
    const uint64_t frame = zvp::HostClock::FrameIndex();
    LayersDrawn last = std::move(g_LayersDrawn);
    g_LayersDrawn = LayersDrawn{};
    if (layers.empty() || FrameBufferWidth <= 0 || FrameBufferHeight <= 0) return false;
    // The layers' frames are in points of the landscape screen; the framebuffer covers it.
    const zvp::Rect bounds = zvp::Screen::MainBounds();
    const double points = std::max(bounds.size.width, bounds.size.height);
    const double scale = points > 0 ? FrameBufferWidth / points : 1.0;
    struct Drawing {
        std::shared_ptr<const zvp::MoviePicture> picture;
        zvp::PixelRect rect;
    };
    std::vector<Drawing> drawings;
    LayersDrawn now{frame, {}};
    for (const auto& layer : layers) {
        // A movie still opening shows its layer's black.
        std::shared_ptr<const zvp::MoviePicture> picture = layer->CurrentPicture();
        const zvp::Rect f = layer->Frame();
        const zvp::PixelRect rect{
            static_cast<int>(std::lround(f.origin.x * scale)), static_cast<int>(std::lround(f.origin.y * scale)),
            static_cast<int>(std::lround(f.size.width * scale)), static_cast<int>(std::lround(f.size.height * scale))};
        for (uint64_t v : {picture ? picture->serial : 0, uint64_t(uint32_t(rect.x)) << 32 | uint32_t(rect.y),
                           uint64_t(uint32_t(rect.width)) << 32 | uint32_t(rect.height),
                           uint64_t(uint32_t(FrameBufferWidth)) << 32 | uint32_t(FrameBufferHeight)})
            now.pictures.push_back(v);
        drawings.push_back({std::move(picture), rect});
    }
    bool shown = false;
    if (last.frame + 1 == frame && last.pictures == now.pictures) {
        shown = true;
    } else {
        for (const Drawing& d : drawings)
            shown = zvp::DrawLayerPicture(d.picture.get(), d.rect, FrameBufferWidth, FrameBufferHeight) || shown;
    }
    if (shown) {
        PresentFrame();
        g_LayersDrawn = std::move(now);
    }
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
