#pragma once
// The graphics library's system entry points: the manager's creation, the frame calls, the
// suspend flag of the extra logic steps, the system parameter block and the per-frame
// profile reset, plus the console set-up calls that have no effect here.
#include <cstdint>

class TevraManager;
class TevraRenderImpl;

// The game's system parameter block, 32 bytes: word 1 = 1 keeps textures 32-bit (anything
// else stores them 16-bit); bytes 16-23 the 2D screen offset that the sprite layer
// subtracts from its vertices. The other words are not read.
struct TlSystemParams {
    int32_t words[4];
    float offsetX;
    float offsetY;
    int32_t reserved[2];
};
static_assert(sizeof(TlSystemParams) == 32, "the game hands in a 32-byte block");

constexpr int kTlProfileTimes = 9;
// The accumulators the model, shadow and sprite flushes add their times to.
enum TlProfileTime : int {
    TL_PROFILE_MODELS = 0,
    TL_PROFILE_SHADOWS = 1,
    TL_PROFILE_SPRITES = 2,
};

TevraManager* tlCreateManager(TevraRenderImpl* render);
void tlBeginScene(int value, int);
int tlFlush();
int tlSetSuspend(int flag);
int tlIsSuspended();
void tlSetSystemParams(const TlSystemParams* params);
// The block in force (all zero until tlSetSystemParams).
const TlSystemParams& tlGetSystemParams();
// 1 when word 1 of the system parameters asks for 32-bit textures.
int tlKeepTextures32();
void tlResetProfileTimes();
// The nine per-frame accumulators (milliseconds) the flushes add to.
double* tlGetProfileTimes();
void tlWaitVSync();

// Console set-up calls without effect: each returns its first argument.
void* tlSysInit(void* setup);
void* tlSysSetBuffer(void* area, int size);
int tlSysSetWorkSize(int size);
void* tlSysSetMatrixWork(void* area);
void* tlSysSetCallback(void* callback);
uint32_t tlSysSetWorkAddress(uint32_t address);
void* tlSysGetPrintArea();
int tlSetModelParam(int value, int);
int tlSysEndFrame(int value);
int tlSetDisplayMode(int mode);
int tlGetSystemStatus();
int tlSetLoadState(int value, int);
const void* tlSetFogTable(const void* table);
int tlSetFogMode(int mode);
const void* tlLoadFogTable(const void* table);
uint32_t tlPassModel(uint32_t model, int value);
uint32_t tlSetModelFrame(uint32_t model, int value);
int tlCommitModelList(int value, int);
uint32_t tlShadowRegisterModel(uint32_t model, int value);
uint32_t tlShadowRegisterObject(uint32_t model, int value);
int tlShadowSetMode(int value);
int tlSetModelStatistics(int flag);
