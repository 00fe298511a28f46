#include "game/emulation/graphics/tlSystem.h"

#include <cstring>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/memory/MainMemory.h"

namespace {

TlSystemParams g_systemParams{};
double g_profileTimes[kTlProfileTimes] = {};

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

int tlSetSuspend(int flag) {
    if (g_tevraManager != nullptr) g_tevraManager->suspend = static_cast<uint8_t>(flag != 0 ? 1 : 0);
    return flag;
}

int tlIsSuspended() { return g_tevraManager != nullptr ? g_tevraManager->suspend : 0; }

void tlSetSystemParams(const TlSystemParams* params) {
    if (params != nullptr) std::memcpy(&g_systemParams, params, sizeof(TlSystemParams));
}

const TlSystemParams& tlGetSystemParams() { return g_systemParams; }

int tlKeepTextures32() { return g_systemParams.words[1] == 1 ? 1 : 0; }

void tlResetProfileTimes() {
    for (double& t : g_profileTimes) t = 0.0;
}

double* tlGetProfileTimes() { return g_profileTimes; }

void tlWaitVSync() {}

void* tlSysInit(void* setup) { return setup; }
void* tlSysSetBuffer(void* area, int /*size*/) { return area; }
int tlSysSetWorkSize(int size) { return size; }
void* tlSysSetMatrixWork(void* area) { return area; }
void* tlSysSetCallback(void* callback) { return callback; }
uint32_t tlSysSetWorkAddress(uint32_t address) { return address; }
void* tlSysGetPrintArea() { return nullptr; }
int tlSetModelParam(int value, int) { return value; }
int tlSysEndFrame(int value) { return value; }
int tlSetDisplayMode(int mode) { return mode; }
int tlGetSystemStatus() { return 0; }
int tlSetLoadState(int value, int) { return value; }
const void* tlSetFogTable(const void* table) { return table; }
int tlSetFogMode(int mode) { return mode; }
const void* tlLoadFogTable(const void* table) { return table; }
uint32_t tlPassModel(uint32_t model, int /*value*/) { return model; }
uint32_t tlSetModelFrame(uint32_t model, int /*value*/) { return model; }
int tlCommitModelList(int value, int) { return value; }
uint32_t tlShadowRegisterModel(uint32_t model, int /*value*/) { return model; }
uint32_t tlShadowRegisterObject(uint32_t model, int /*value*/) { return model; }
int tlShadowSetMode(int value) { return value; }
int tlSetModelStatistics(int flag) { return flag; }
