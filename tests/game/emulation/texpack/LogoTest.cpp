// The start-up logos: their fades frame by frame on the fixed-step clock, the sprites they
// queue, the files and formats they load into slot 0x3FFF (the maker logo by language), the
// background colours, and logos whose files are missing or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/texpack/tlLogo.h"
#include "platform/time/HostClock.h"
#include "tests/game/emulation/texpack/TexPackTestUtil.h"

namespace {

using packtest::Png;

// Each test starts from the pack fixture's device and sprite manager. Both logos share one texture
// slot, so a load replaces whatever logo was there, and the tests read the slot again after a load
// or free.
class LogoTest : public packtest::TexPackFixture {
protected:
    TevraTextureSlot* LogoSlot() const { return Slot(kTevraLogoTextureSlot); }
    // Drops the calls recorded so far, draws the background once and returns the arguments of the
    // first Clear, so the result reflects the colour set at that moment. Callers test find()
    // against 0, which pins only the start of the arguments: 4294967295 is 0xFFFFFFFF and
    // 4278190080 is 0xFF000000.
    std::string ClearArgs() {
        device->ClearCalls();
        tlDrawBackground();
        for (const auto& c : device->Calls())
            if (c.name == "Clear") return c.args;
        return "";
    }
};

TEST(LogoFade, AlphaByFrame) {
    struct Case {
        int frame;
        float middleware;
        float maker;
    };
    // The middleware logo rises as frame / 14 and falls as (180 - frame) / 15; the maker logo
    // rises as (frame - 120) / 15 and falls as (270 - frame) / 15. Both stop at 1 but not at 0: at
    // frame 200 the middleware value is -20 / 15.
    const Case cases[] = {
        {0, 0.0f, -8.0f},
        {7, 0.5f, -113.0f / 15.0f},
        {14, 1.0f, -106.0f / 15.0f},
        {100, 1.0f, -20.0f / 15.0f},
        {119, 1.0f, -1.0f / 15.0f},
        {120, 1.0f, 0.0f},
        {135, 1.0f, 1.0f},
        {165, 1.0f, 1.0f},
        {180, 0.0f, 1.0f},
        {200, -20.0f / 15.0f, 1.0f},
        {262, -82.0f / 15.0f, 8.0f / 15.0f},
        {270, -6.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(tlMiddlewareLogoAlpha(c.frame), c.middleware) << c.frame;
        EXPECT_FLOAT_EQ(tlMakerLogoAlpha(c.frame), c.maker) << c.frame;
    }
    EXPECT_NEAR(tlMakerLogoAlpha(262), 0.533f, 0.001f);
    EXPECT_LT(tlMakerLogoAlpha(119), 0.0f);
}

TEST_F(LogoTest, MiddlewareLogoRunsOnTheFrameClock) {
    WriteData("newtexture/criware512x512.pvr", Png(4, 4, 255, 255, 255));
    tlLoadMiddlewareLogo();
    TevraTextureSlot* slot = LogoSlot();
    ASSERT_NE(slot->texture, nullptr);
    EXPECT_TRUE(slot->texture->IsCreated());
    // The slot size is fixed by the logo, not by the picture: the file holds a 4 x 4 image.
    EXPECT_EQ(slot->width, 384);
    EXPECT_EQ(slot->height, 384);
    const packtest::FileCreate* create = device->CreateOf(slot->texture);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->format, 0);
    EXPECT_EQ(create->levels, 1);
    EXPECT_EQ(create->flags, 512);
    // The sprite waits at x -512 after the load; the position checked after the loop, 320, comes
    // from drawing.
    EXPECT_EQ(tlGetMiddlewareLogoSprite().x, -512.0f);
    EXPECT_EQ(ClearArgs().find("7,4294967295"), 0u) << ClearArgs(); // white

    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    // Taken before the first BeginFrame, which advances the index by one. The first pass therefore
    // sees start + 1, and taking 1 off again makes the logo frames begin at 0.
    const uint64_t start = zvp::HostClock::FrameIndex();
    int queued = 0;
    for (int i = 0; i <= 180; ++i) {
        zvp::HostClock::BeginFrame();
        const int frame = int(zvp::HostClock::FrameIndex() - start) - 1;
        ASSERT_EQ(frame, i);
        tlDrawMiddlewareLogo(frame);
        queued += g_tevraSpriteMgr->GetEntryCount();
        const TlSprite& s = tlGetMiddlewareLogoSprite();
        EXPECT_FLOAT_EQ(s.alpha, tlMiddlewareLogoAlpha(frame));
        if (frame == 7) {
            EXPECT_FLOAT_EQ(s.alpha, 0.5f);
            ASSERT_EQ(g_tevraSpriteMgr->GetEntryCount(), 1);
            EXPECT_EQ(g_tevraSpriteMgr->GetEntry(0)->textureSlot, kTevraLogoTextureSlot);
        }
        // Emptying the queue every frame keeps the entry count at one per draw, so the sum of 0 to
        // 180 comes to 181. The fully transparent frames 0 and 180 are queued as well.
        tlClearSprites(0, 0);
    }
    zvp::HostClock::Reset();
    EXPECT_EQ(queued, 181);
    const TlSprite& s = tlGetMiddlewareLogoSprite();
    EXPECT_EQ(s.textureSlot, kTevraLogoTextureSlot);
    EXPECT_EQ(s.x, 320.0f);
    EXPECT_EQ(s.y, 240.0f);
    EXPECT_EQ(s.flags, 0x80Au);
    EXPECT_EQ(s.depth, 1.0f);
    EXPECT_EQ(s.u0, 0.0f);
    // The v coordinates run from 1 to 0, so the picture is sampled upside down relative to u,
    // which runs from 0 to 1.
    EXPECT_EQ(s.v0, 1.0f);
    EXPECT_EQ(s.u1, 1.0f);
    EXPECT_EQ(s.v1, 0.0f);
    EXPECT_EQ(s.reserved, 2);
    EXPECT_EQ(s.scaleX, 1.0f);

    tlFreeMiddlewareLogo();
    EXPECT_EQ(slot->texture, nullptr);
    EXPECT_EQ(ClearArgs().find("7,4278190080"), 0u) << ClearArgs(); // opaque black
}

TEST_F(LogoTest, MakerLogoByLanguage) {
    WriteData("newtexture/kavologo.png", Png(8, 8, 1, 0, 0));
    WriteData("newtexture/kavologo_e.png", Png(4, 2, 2, 0, 0));
    struct Case {
        GameLanguage language;
        int width;
    };
    // The two files differ in width, so the created width tells which one was read: 8 for
    // Japanese, 4 for the other two languages. Nothing is freed between the passes.
    for (const Case& c : {Case{GAME_LANGUAGE_JAP, 8}, Case{GAME_LANGUAGE_ENG, 4}, Case{GAME_LANGUAGE_RUS, 4}}) {
        GameLanguageIndex = c.language;
        tlLoadMakerLogo();
        TevraTextureSlot* slot = LogoSlot();
        ASSERT_NE(slot->texture, nullptr);
        const packtest::FileCreate* create = device->CreateOf(slot->texture);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->width, c.width) << c.language;
        EXPECT_EQ(create->format, 2);
        EXPECT_EQ(slot->width, 320);
        EXPECT_EQ(slot->height, 320);
    }
    // Each load replaced the texture before it: only one is alive.
    EXPECT_EQ(device->creates.size(), 3u);
    // Frame 262 lies in the fade-out: (270 - 262) / 15 = 0.533.
    tlDrawMakerLogo(262);
    EXPECT_NEAR(tlGetMakerLogoSprite().alpha, 0.533f, 0.001f);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntryCount(), 1);
    tlFreeMakerLogo();
    EXPECT_EQ(LogoSlot()->texture, nullptr);
    // Nothing to draw any more: the sprite layer refuses a slot without texture.
    tlClearSprites(0, 0);
    // The alpha curve gives 1 at frame 200, so an empty queue here is due to the freed texture and
    // not to the fade.
    tlDrawMakerLogo(200);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntryCount(), 0);
}

// A logo without a picture still takes its frames on screen, drawn fully transparent, so
// that no white square shows and the frame driver does not hurry past a frame with nothing
// drawn.
TEST_F(LogoTest, MissingAndBrokenLogoFiles) {
    tlLoadMiddlewareLogo(); // no file at all
    ASSERT_NE(LogoSlot()->texture, nullptr);
    EXPECT_FALSE(LogoSlot()->texture->IsCreated());
    EXPECT_TRUE(device->creates.empty());
    // Frame 100 would be fully opaque by the curve, so an alpha of 0 can only come from the
    // missing picture.
    tlDrawMiddlewareLogo(100);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntryCount(), 1);
    EXPECT_EQ(tlGetMiddlewareLogoSprite().alpha, 0.0f);
    tlClearSprites(0, 0);

    std::vector<uint8_t> cut = Png(16, 16, 1, 2, 3);
    // 40 bytes keep the PNG signature and header (33 bytes) but no pixel data.
    cut.resize(40);
    WriteData("newtexture/kavologo_e.png", cut);
    tlLoadMakerLogo();
    ASSERT_NE(LogoSlot()->texture, nullptr);
    EXPECT_FALSE(LogoSlot()->texture->IsCreated());
    // Unlike the missing file, the broken one does reach the device: one creation is recorded, and
    // it fails to decode.
    ASSERT_EQ(device->creates.size(), 1u);
    EXPECT_FALSE(device->creates[0].decoded);
    tlDrawMakerLogo(200);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntryCount(), 1);
    EXPECT_EQ(tlGetMakerLogoSprite().alpha, 0.0f);
    tlClearSprites(0, 0);

    // A good file after a missing one shows again.
    WriteData("newtexture/kavologo_e.png", Png(4, 4, 1, 2, 3));
    // Loaded over the failed texture without a free in between. The same frame 200 now gives alpha
    // 1, so the forced transparency does not outlast the load that caused it.
    tlLoadMakerLogo();
    tlDrawMakerLogo(200);
    EXPECT_EQ(tlGetMakerLogoSprite().alpha, 1.0f);
    tlClearSprites(0, 0);
    tlFreeMakerLogo();
    EXPECT_EQ(LogoSlot()->texture, nullptr);
}

// A plain TEST without the fixture, so no sprite manager is set up for it. It has no expectations:
// it passes if these calls return without crashing.
TEST(LogoWithoutManager, DoesNothing) {
    tlLoadMiddlewareLogo();
    tlDrawMiddlewareLogo(10);
    tlFreeMiddlewareLogo();
    tlLoadMakerLogo();
    tlFreeMakerLogo();
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
}

} // namespace
