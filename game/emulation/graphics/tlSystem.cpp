/*
 * Owns the life of g_tevraManager and forwards the frame calls to it, each doing nothing while no
 * manager exists. Creating the manager also registers callbacks with the memory module, so that
 * tlShutdownLibrary can tear the graphics down without depending on this layer. Beside that it
 * holds the system parameter block, the profile accumulators and a counter for each set-up call
 * without effect.
 */
#include "game/emulation/graphics/tlSystem.h"

#include <cstring>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/memory/MainMemory.h"

namespace {

TlSystemParams g_systemParams{};
double g_profileTimes[kTlProfileTimes] = {};
int g_noEffectCalls[kTlNoEffectCallCount] = {};

// Adds one to the call's counter and hands the result through, so each stub below is a single
// expression. T follows the argument, which keeps pointer and integer results in their own type.
template <typename T>
T Counted(TlNoEffectCall call, T result) {
    ++g_noEffectCalls[call];
    return result;
}

// Clearing the pointer makes a repeated call harmless, as happens when tlCreateManager runs with
// no manager or after a shutdown.
void DeleteManager() {
    delete g_tevraManager;
    g_tevraManager = nullptr;
}

void DrawModelAt(uintptr_t model, int translate) { tlDrawModel(model, translate); }

} // namespace

TevraManager* tlCreateManager(TevraRenderImpl* render) {
    // A second call replaces the first manager rather than leaking it with its device.
    DeleteManager();
    g_tevraManager = new TevraManager(render);
    // tlShutdownLibrary (in the memory module, below this one) deletes the manager and frees
    // the palette table through these.
    TlGraphicsLink link;
    link.drawModel = &DrawModelAt;
    link.deleteManager = &DeleteManager;
    link.freePalette = &tlFreePalette;
    // The link is copied, so the local may go out of scope.
    tlSetGraphicsLink(link);
    return g_tevraManager;
}

void tlBeginScene(int value, int) {
    if (g_tevraManager != nullptr) g_tevraManager->BeginScene(value);
}

int tlFlush() {
    if (g_tevraManager != nullptr) g_tevraManager->Flush();
    return 1;
}

// Any non-zero flag is stored as 1 but returned as given: 4 stores 1 and returns 4.
int tlSetSuspend(int flag) {
    if (g_tevraManager != nullptr) g_tevraManager->suspend = static_cast<uint8_t>(flag != 0 ? 1 : 0);
    return flag;
}

int tlIsSuspended() { return g_tevraManager != nullptr ? g_tevraManager->suspend : 0; }

// Copies the whole block, so the caller's may change afterwards; null keeps the values in force.
void tlSetSystemParams(const TlSystemParams* params) {
    if (params != nullptr) std::memcpy(&g_systemParams, params, sizeof(TlSystemParams));
}

const TlSystemParams& tlGetSystemParams() { return g_systemParams; }

int tlKeepTextures32() { return g_systemParams.words[1] == 1 ? 1 : 0; }

void tlResetProfileTimes() {
    for (double& t : g_profileTimes) t = 0.0;
}

// This is the live array, so what callers add stays until tlResetProfileTimes.
double* tlGetProfileTimes() { return g_profileTimes; }

void tlWaitVSync() {}

int tlNoEffectCallCount(TlNoEffectCall call) {
    // The range check also turns away kTlNoEffectCallCount itself, which is one past the last
    // counter.
    return call >= 0 && call < kTlNoEffectCallCount ? g_noEffectCalls[call] : 0;
}

void* tlSysInit(void* setup) { return Counted(TL_CALL_tlSysInit, setup); }
void* tlSysSetBuffer(void* area, int /*size*/) { return Counted(TL_CALL_tlSysSetBuffer, area); }
int tlSysSetWorkSize(int size) { return Counted(TL_CALL_tlSysSetWorkSize, size); }
void* tlSysSetMatrixWork(void* area) { return Counted(TL_CALL_tlSysSetMatrixWork, area); }
void* tlSysSetCallback(void* callback) { return Counted(TL_CALL_tlSysSetCallback, callback); }
uint32_t tlSysSetWorkAddress(uint32_t address) { return Counted(TL_CALL_tlSysSetWorkAddress, address); }
// T is named here because a bare nullptr would be deduced as std::nullptr_t.
void* tlSysGetPrintArea() { return Counted<void*>(TL_CALL_tlSysGetPrintArea, nullptr); }
int tlSetModelParam(int value, int) { return Counted(TL_CALL_tlSetModelParam, value); }
int tlSysEndFrame(int value) { return Counted(TL_CALL_tlSysEndFrame, value); }
int tlSetDisplayMode(int mode) { return Counted(TL_CALL_tlSetDisplayMode, mode); }
int tlGetSystemStatus() { return Counted(TL_CALL_tlGetSystemStatus, 0); }
int tlSetLoadState(int value, int) { return Counted(TL_CALL_tlSetLoadState, value); }
const void* tlSetFogTable(const void* table) { return Counted(TL_CALL_tlSetFogTable, table); }
int tlSetFogMode(int mode) { return Counted(TL_CALL_tlSetFogMode, mode); }
const void* tlLoadFogTable(const void* table) { return Counted(TL_CALL_tlLoadFogTable, table); }
uint32_t tlPassModel(uint32_t model, int /*value*/) { return Counted(TL_CALL_tlPassModel, model); }
uint32_t tlSetModelFrame(uint32_t model, int /*value*/) { return Counted(TL_CALL_tlSetModelFrame, model); }
int tlCommitModelList(int value, int) { return Counted(TL_CALL_tlCommitModelList, value); }
uint32_t tlShadowRegisterModel(uint32_t model, int /*value*/) { return Counted(TL_CALL_tlShadowRegisterModel, model); }
uint32_t tlShadowRegisterObject(uint32_t model, int /*value*/) {
    return Counted(TL_CALL_tlShadowRegisterObject, model);
}
int tlShadowSetMode(int value) { return Counted(TL_CALL_tlShadowSetMode, value); }
int tlSetModelStatistics(int flag) { return Counted(TL_CALL_tlSetModelStatistics, flag); }
