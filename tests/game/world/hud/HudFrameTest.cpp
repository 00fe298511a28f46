// One race HUD frame drawn on real Mesa and read back: the seconds clock, the money
// counter dimmed while a ride runs, the ride panel's earnings, and a printed glyph's texture
// row the right way up.
#include <GLES2/gl2.h>

#include "game/core/DeviceProfile.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/texture/TextureDesc.h"
#include "game/menus/MenuEngine.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/RaceHud.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/game/world/hud/HudFixture.h"
#include "tests/support/HeadlessGL.h"

namespace {

constexpr int kWidth = 320, kHeight = 240; // half the design space
constexpr TlConsoleAddress kTexels = 0x0C600000u;

class HudFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        tlInitLibraryHX();
        TevraManager* manager = nullptr;
        ASSERT_NO_FATAL_FAILURE(gfxtest::OpenMesaRender(gl, kWidth, kHeight, true, manager, render));
        tlInitDrawBuffers(nullptr, 0, 0);
        tlInitShadow(128);
        tlSetModelClipping(0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        SetScreenSize(0, 0);
        ASSERT_GL_OK();
    }
    void TearDown() override {
        tlShutdownLibrary();
        game_mode = 0;
        EXPECT_GL_OK();
    }
    // A 32 x 32 texture of one ARGB4444 value (or top half / bottom half of two) in a slot.
    void Fill(int slot, uint16_t top, uint16_t bottom) {
        std::vector<uint16_t> texels(32 * 32, top);
        for (int i = 32 * 16; i < 32 * 32; ++i) texels[size_t(i)] = bottom;
        gfxtest::ConsoleMemory::Put16(next, texels);
        TlTextureDesc d;
        d.width = d.height = 32;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = next;
        tlDispStripLoadTexture(slot, &d);
        ASSERT_NE(g_tevraTextureSlots[slot].texture, nullptr);
        next += 32 * 32 * 2;
    }
    void DrawFrame(bool render) {
        if (render) {
            this->render->BeginFrame();
            tlBeginScene(0, 0);
            tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
            tlDrawBackground();
        }
        drawHud();
        exec_events();
        if (render) {
            tlFlush();
            this->render->EndFrame();
            ASSERT_GL_OK();
        } else {
            g_tevraSpriteMgr->Clear();
        }
    }
    // Design-space point to a read-back pixel (GL rows count from the bottom).
    uint32_t At(float x, float y) const { return gl.PixelAt(int(x / 2.0f), kHeight - 1 - int(y / 2.0f)) & 0xFFFFFF00u; }

    zvt::HeadlessGL gl;
    TevraRenderImpl* render = nullptr;
    TlConsoleAddress next = kTexels;
};

TEST_F(HudFrameTest, ClockMoneyAndRidePanel) {
    for (int d = 0; d < 10; ++d) {
        Fill(5 + d, 0xF0F0, 0xF0F0);   // clock digits: green
        Fill(421 + d, 0xF00F, 0xF00F); // money dollars: blue
        Fill(434 + d, 0xF00F, 0xF00F); // money cents
        Fill(259 + d, 0xFF00, 0xFF00); // ride dollars: red
        Fill(272 + d, 0xFF00, 0xFF00); // ride cents
    }
    hudtest::StartRealRace();
    MenuPaths[kFrontEndPath].index[2] = 0;
    g_RaceWork = RaceWork{};
    g_RaceWork.gameClock = 3000; // 50 seconds
    initHud();
    int32_t gear = 1;
    bindClockHud(&g_RaceWork.gameClock, &g_RaceWork.pendingBonus, &g_RaceWork.money, &g_RaceWork.rideEarnings, &gear);
    for (int i = 0; i < 100; ++i) DrawFrame(false); // the clock's intro and the lamp's flashes
    g_RaceWork.rideTimer = 1200;
    bindRideHud(&g_RaceWork.rideTimer);
    setRideTimerScale(0.0f, 0.0f);
    g_RaceWork.fareTotal = 1234;
    for (int i = 0; i < 60; ++i) DrawFrame(false); // the panel slides in, its digits roll
    ASSERT_EQ(g_HudState.introState, 2);
    ASSERT_EQ(g_HudState.rideState, 2);
    ASSERT_EQ(g_HudState.rideMoney, 1234);
    DrawFrame(true);

    // Clock "50": tens at x 104, units at 146, y 94; yellow tint on green stays green.
    EXPECT_EQ(At(104, 94), 0x00FF0000u);
    EXPECT_EQ(At(146, 94), 0x00FF0000u);
    EXPECT_EQ(At(62, 94), 0u) << "no hundreds under 100 seconds";
    // Money $0.00: three digits standing on y 43, dimmed to 0.55 while a ride runs.
    EXPECT_TRUE(gfxtest::Near(At(584, 30), 0x00008C00u, 3)) << std::hex << At(584, 30);
    EXPECT_TRUE(gfxtest::Near(At(528, 30), 0x00008C00u, 3)) << std::hex << At(528, 30);
    EXPECT_EQ(At(504, 30), 0u) << "blank above the highest digit";
    // Ride money $12.34: digits standing on y 111 at x 576 .. 520.
    for (float x : {576.0f, 560.0f, 536.0f, 520.0f}) EXPECT_EQ(At(x, 100), 0xFF000000u) << x;
    EXPECT_EQ(At(492, 100), 0u) << "blank above the thousands";
}

TEST_F(HudFrameTest, PrintedGlyphsShowTheirRowUpright) {
    // Font 0's texture in slot 3: the top half red, the bottom half blue. A glyph on row 0
    // (the top eighth) prints red; one on row 7 (the bottom eighth) prints blue.
    Fill(3, 0xFF00, 0xF00F);
    initFontPrinter(0);
    ASSERT_TRUE(hudtest::GlyphTables().Set(0, 'A', 0, 17, 0).Set(0, 'B', 0, 17, 7).Install());
    setFont(0);
    setFontScale(4.0f, 4.0f); // 64 x 64 design units
    render->BeginFrame();
    tlBeginScene(0, 0);
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
    tlDrawBackground();
    printTextAt(100, 100, "A");
    printTextAt(300, 100, "B");
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();
    EXPECT_EQ(At(130, 130), 0xFF000000u);
    EXPECT_EQ(At(330, 130), 0x0000FF00u);
    setPrinterGlyphTables({});
}

} // namespace
