// The system entry points: the manager's creation and teardown through tlShutdownLibrary,
// the flush without a manager, the suspend flag, the 32-byte parameter block, the profile
// accumulators and the calls without effect.
#include <gtest/gtest.h>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"

namespace {

TEST(GraphicsSystem, ManagerLifetime) {
    ASSERT_EQ(g_tevraManager, nullptr);
    EXPECT_EQ(tlFlush(), 1); // no manager: nothing to draw
    tlBeginScene(0, 0);
    EXPECT_EQ(tlIsSuspended(), 0);

    tlInitLibraryHX();
    TevraManager* manager = tlCreateManager(nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(g_tevraManager, manager);
    // Every singleton is published, the front end made by the manager.
    EXPECT_NE(g_tevraRender, nullptr);
    EXPECT_EQ(manager->GetRender(), g_tevraRender);
    EXPECT_EQ(g_tevraMatrixMgr, manager->GetMatrixMgr());
    EXPECT_EQ(g_tevraTextureMgr, manager->GetTextureMgr());
    EXPECT_EQ(g_tevraTextureNameMap, manager->GetTextureNameMap());
    EXPECT_EQ(g_tevraProjection, manager->GetProjection());
    EXPECT_NE(g_tevraTextureSlots, nullptr);
    EXPECT_EQ(tlFlush(), 1);

    EXPECT_EQ(tlSetSuspend(1), 1);
    EXPECT_EQ(tlIsSuspended(), 1);
    tlSetSuspend(0);
    EXPECT_EQ(tlIsSuspended(), 0);

    // A second creation replaces the first manager instead of leaking it.
    TevraManager* second = tlCreateManager(nullptr);
    EXPECT_EQ(g_tevraManager, second);

    tlInitPalette(nullptr, 0);
    tlShutdownLibrary();
    EXPECT_EQ(g_tevraManager, nullptr);
    EXPECT_EQ(g_tevraRender, nullptr);
    EXPECT_EQ(g_tevraMatrixMgr, nullptr);
    EXPECT_EQ(g_tevraTextureMgr, nullptr);
    EXPECT_EQ(g_tevraTextureSlots, nullptr);
    EXPECT_EQ(g_tevraPaletteTable, nullptr);
    EXPECT_EQ(tlGetMainMemory(), nullptr);
    tlShutdownLibrary(); // a second shutdown finds nothing
}

TEST(GraphicsSystem, ParameterBlock) {
    TlSystemParams params{};
    params.words[0] = 3;
    params.words[1] = 1;
    params.words[3] = 1;
    params.offset = 2.5f;
    params.lastWords[0] = 1;
    params.lastWords[1] = 7;
    tlSetSystemParams(&params);
    const TlSystemParams& held = tlGetSystemParams();
    EXPECT_EQ(held.words[0], 3);
    EXPECT_EQ(held.offset, 2.5f);
    EXPECT_EQ(held.lastWords[0], 1);
    EXPECT_EQ(held.lastWords[1], 7);
    EXPECT_EQ(tlKeepTextures32(), 1);
    params.words[1] = 0;
    tlSetSystemParams(&params);
    EXPECT_EQ(tlKeepTextures32(), 0);
    tlSetSystemParams(nullptr);
    EXPECT_EQ(tlGetSystemParams().words[1], 0);
}

TEST(GraphicsSystem, ProfileTimesAndCallsWithoutEffect) {
    double* times = tlGetProfileTimes();
    for (int i = 0; i < kTlProfileTimes; ++i) times[i] = i + 1.0;
    tlResetProfileTimes();
    for (int i = 0; i < kTlProfileTimes; ++i) EXPECT_EQ(times[i], 0.0);

    EXPECT_EQ(tlSysGetPrintArea(), nullptr);
    EXPECT_EQ(tlGetSystemStatus(), 0);
    EXPECT_EQ(tlSysSetWorkSize(1353728), 1353728);
    EXPECT_EQ(tlSysSetWorkAddress(0x0CEA0000u), 0x0CEA0000u);
    EXPECT_EQ(tlSetDisplayMode(1), 1);
    EXPECT_EQ(tlSetFogMode(0x807F), 0x807F);
    EXPECT_EQ(tlPassModel(0x0C400000u, 1), 0x0C400000u);
    EXPECT_EQ(tlShadowSetMode(-1), -1);
    EXPECT_EQ(tlSysEndFrame(4), 4);
    tlWaitVSync();
}

} // namespace
