// The boot's screens, the whole program on the kit through the frame driver: every frame of
// the loading screen and of the two logos, faded or held at full strength, is drawn whole,
// whatever the colour buffer held before it (a phone's drawable keeps nothing after a
// present).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/TitleSequence.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/texpack/tlLogo.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "platform/app/Application.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"

// A namespace of its own: the folder's tests build as one unit.
namespace bootscreenrun {

class BootScreenRunTest : public kittest::KitRunTest {
protected:
    BootScreenRunTest() : KitRunTest(320, 180) {}
};

enum class Phase { Other, Loader, MakerLogo, MiddlewareLogo };

struct Frame {
    Phase phase = Phase::Other;
    float alpha = 0.0f; // the logo's strength
    uint64_t draws = 0, clears = 0;
    uint64_t copies = 0; // draws made by copying kept pixels
    zvp::RgbaImage picture;
};

uint64_t MagentaPixels(const zvp::RgbaImage& p) {
    uint64_t n = 0;
    for (size_t k = 0; k + 3 < p.pixels.size(); k += 4)
        n += p.pixels[k] > 240 && p.pixels[k + 1] < 16 && p.pixels[k + 2] > 240 ? 1 : 0;
    return n;
}

// Before each frame the colour buffer is painted magenta: a frame that drew only part of the
// screen, or left it as the frame before left it, shows it.
TEST_F(BootScreenRunTest, EveryLoaderAndLogoFrameIsDrawnWhole) {
    ZV_RELEASE_ONLY("the whole boot of the program");
    zvtest::TempDir documents;
    zvp::Paths::SetDocumentsDir(documents.Path());
    g_tevraFirstFrameShown = false;
    zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::EveryPresent);
    using namespace Quelm::RenderCore::GL;
    // The draws made on the screen: OpenGL's, and the device's copies of an opaque draw it
    // kept (a draw into the cache's storage to keep one is not on the screen).
    auto device = []() -> Quelm::RenderCore::RenderDevice_OpenGL* {
        TevraRenderImpl* render = g_tevraManager != nullptr ? g_tevraManager->GetRender() : nullptr;
        return render != nullptr ? static_cast<Quelm::RenderCore::RenderDevice_OpenGL*>(render->GetDevice()) : nullptr;
    };
    auto copies = [&]() -> uint64_t {
        auto* d = device();
        return d != nullptr && d->GetOpaqueDrawCache() != nullptr ? d->GetOpaqueDrawCache()->Copies() : 0;
    };
    // Keeping a draw clears the cache's storage and draws into it once.
    auto keeps = [&]() -> uint64_t {
        auto* d = device();
        return d != nullptr && d->GetOpaqueDrawCache() != nullptr ? d->GetOpaqueDrawCache()->KeepDraws() : 0;
    };
    auto draws = [&] { return CallCount(Fn::DrawArrays) + CallCount(Fn::DrawElements) + copies() - keeps(); };
    auto clears = [&] { return CallCount(Fn::Clear) - keeps(); };
    std::vector<Frame> frames;
    Frame now;
    uint64_t captured = 0;
    bool title = false;
    zvp::ApplicationRunOptions run;
    run.frameLimit = 700;
    run.beforeTick = [&](zvp::Application& app, uint64_t) {
        // The tick before: what it drew and presented.
        if (zvp::ScreenCapture::CapturedCount() > captured) {
            now.draws = draws() - now.draws;
            now.copies = copies() - now.copies;
            now.clears = clears() - now.clears;
            now.picture = zvp::ScreenCapture::LastFrame();
            frames.push_back(now);
        }
        captured = zvp::ScreenCapture::CapturedCount();
        if (title) app.Quit(0);
        now = Frame{};
        const bool logos =
            game_mode == GAME_MODE_TITLE && (game_sub_state == TITLE_LOGO_INIT || game_sub_state == TITLE_LOGO_RUN);
        if (g_GameZV.m_bootLoader != nullptr) {
            now.phase = Phase::Loader;
        } else if (logos && title_logo_step == 2) {
            now.phase = Phase::MakerLogo;
        } else if (logos && title_logo_step == 4) {
            now.phase = Phase::MiddlewareLogo;
        }
        title = game_mode == GAME_MODE_TITLE && game_sub_state == TITLE_RUN;
        now.draws = draws();
        now.copies = copies();
        now.clears = clears();
        if (device() != nullptr) zvt::PaintFramebuffer(device()->GetDefaultFramebuffer(), 1.0f, 0.0f, 1.0f, 1.0f);
    };
    run.afterTick = [&](zvp::Application&, uint64_t) {
        // The strength the frame drew its logo at.
        if (now.phase == Phase::MakerLogo) now.alpha = tlGetMakerLogoSprite().alpha;
        if (now.phase == Phase::MiddlewareLogo) now.alpha = tlGetMiddlewareLogoSprite().alpha;
    };
    ASSERT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run), 0);
    ASSERT_TRUE(title) << "the title was not reached";

    size_t loader = 0, held = 0, fading = 0, copiedLoader = 0, copiedHeld = 0;
    const Frame* firstLoader = nullptr;
    const Frame* lastLoader = nullptr;
    const Frame* heldBefore = nullptr;
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        ASSERT_TRUE(f.picture.Valid()) << "frame " << i;
        if (f.phase == Phase::Other) continue;
        EXPECT_EQ(MagentaPixels(f.picture), 0u) << "frame " << i;
        if (f.phase == Phase::Loader) {
            // The backdrop, the label and the bar (the very first frame draws through the
            // scene picture and copies it to the screen).
            if (firstLoader != nullptr) { EXPECT_EQ(f.draws, 3u) << "frame " << i; }
            if (firstLoader == nullptr) firstLoader = &f;
            lastLoader = &f;
            ++loader;
            copiedLoader += f.copies;
            continue;
        }
        if (f.alpha <= 0.0f) continue;
        // The background's clear and the logo's sprite, at every strength; the depth and
        // stencil part of the clear, which no picture tests, reaches OpenGL as the frame is
        // presented.
        EXPECT_EQ(f.clears, 2u) << "frame " << i << " at strength " << f.alpha;
        EXPECT_EQ(f.draws, 1u) << "frame " << i << " at strength " << f.alpha;
        if (f.alpha < 1.0f) {
            ++fading;
            heldBefore = nullptr;
            continue;
        }
        ++held;
        copiedHeld += f.copies;
        if (heldBefore != nullptr && heldBefore->phase == f.phase) {
            EXPECT_EQ(f.picture.pixels, heldBefore->picture.pixels) << "frame " << i;
        } else {
            // The logo is on the picture: it is not one colour.
            const uint32_t corner = f.picture.At(0, 0);
            bool other = false;
            for (int y = 0; y < f.picture.height && !other; ++y)
                for (int x = 0; x < f.picture.width && !other; ++x) other = f.picture.At(x, y) != corner;
            EXPECT_TRUE(other) << "frame " << i;
        }
        heldBefore = &f;
    }
    // The bar fills in 3500 ms: 210 frames on the fixed-step clock.
    EXPECT_GE(loader, 200u);
    ASSERT_NE(firstLoader, nullptr);
    EXPECT_NE(firstLoader->picture.pixels, lastLoader->picture.pixels) << "the bar grows";
    // Both logos, each held for more than a second between its fades.
    EXPECT_GT(held, 2 * 60u);
    EXPECT_GT(fading, 2 * 20u);
    // The backdrop repeats its draws exactly: the device copies them. The held logos repeat
    // theirs too, but their pictures are clear around the rounded panels and blend with the
    // screen's colour, which a copy of kept pixels would not do: they are drawn.
    EXPECT_GT(copiedLoader, loader / 2);
    EXPECT_EQ(copiedHeld, 0u);
}

} // namespace bootscreenrun
