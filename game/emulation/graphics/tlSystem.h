#pragma once
// The graphics library's system entry points: the manager's creation, the frame calls, the
// suspend flag of the extra logic steps, the system parameter block and the per-frame
// profile reset, plus the console set-up calls that have no effect here.
#include <cstdint>

class TevraManager;
class TevraRenderImpl;

// The game's system parameter block, seven 32-bit words (28 bytes): word 1 = 1 keeps
// textures 32-bit (anything else stores them 16-bit); word 4 is the float 2D screen offset
// that the sprite layer subtracts from both coordinates of its vertices. The other words are
// not read.
struct TlSystemParams {
    int32_t words[4];
    float offset;
    int32_t lastWords[2];
};
static_assert(sizeof(TlSystemParams) == 28, "the game hands in a 28-byte block");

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

// Console set-up calls without effect, one list: each returns its first argument (or the
// result the console library gave). The game still makes every one of them where the
// console game did; each call is counted so that a run can show it was made.
#define TL_NO_EFFECT_CALLS(X) \
    X(tlSysInit)              \
    X(tlSysSetBuffer)         \
    X(tlSysSetWorkSize)       \
    X(tlSysSetMatrixWork)     \
    X(tlSysSetCallback)       \
    X(tlSysSetWorkAddress)    \
    X(tlSysGetPrintArea)      \
    X(tlSetModelParam)        \
    X(tlSysEndFrame)          \
    X(tlSetDisplayMode)       \
    X(tlGetSystemStatus)      \
    X(tlSetLoadState)         \
    X(tlSetFogTable)          \
    X(tlSetFogMode)           \
    X(tlLoadFogTable)         \
    X(tlPassModel)            \
    X(tlSetModelFrame)        \
    X(tlCommitModelList)      \
    X(tlShadowRegisterModel)  \
    X(tlShadowRegisterObject) \
    X(tlShadowSetMode)        \
    X(tlSetModelStatistics)

enum TlNoEffectCall : int {
#define TL_NO_EFFECT_ENUM(name) TL_CALL_##name,
    TL_NO_EFFECT_CALLS(TL_NO_EFFECT_ENUM)
#undef TL_NO_EFFECT_ENUM
        kTlNoEffectCallCount
};
// How many times the entry point was called since the process started.
int tlNoEffectCallCount(TlNoEffectCall call);

// The work size and console work address the game's library set-up passes.
constexpr int kTlSysWorkSize = 1353728;
constexpr uint32_t kTlSysWorkAddress = 0x0CEA0000u;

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
