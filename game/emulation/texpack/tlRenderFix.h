#pragma once
// Render fixes: hooks registered with the model, texture and shadow managers that
// recognise a few of the game's assets by the console addresses of their texture or model
// data and adjust how they are drawn, replace some console textures by pack images, and
// give the game's audio update its place in the frame.
#include <cstddef>
#include <cstdint>

#include "game/emulation/memory/MainMemory.h"

constexpr int kTlAfterLoadRows = 22;
constexpr int kTlAfterReloadRows = 10;
constexpr int32_t kTlAnyAddress = -1;

struct TlAfterLoadRow {
    TlConsoleAddress address;
    int id;
};
struct TlAfterReloadRow {
    int courseTextureSet;
    int stage;
    int64_t address; // kTlAnyAddress for any texture
    int id;
};

const TlAfterLoadRow* tlGetAfterLoadTable();
const TlAfterReloadRow* tlGetAfterReloadTable();

// Material value rules: by course texture set and texture address, what happens to the
// material's depth-bias value.
enum TlValueRuleKind : int {
    TL_VALUE_SET = 0,
    TL_VALUE_ADD = 1,
    TL_VALUE_ADD_EVERY_SECOND_CALL = 2, // on the first toggle
    TL_VALUE_SECOND_TOGGLE = 3,         // the value becomes the second toggle's bit
};
struct TlMaterialValueRule {
    int courseTextureSet;
    TlConsoleAddress texture;
    TlValueRuleKind kind;
    int amount;
};
// Material flag rules for punch-through materials.
enum TlFlagsRuleKind : int {
    TL_FLAGS_PUNCH = 0,      // punch-through and flag to 1
    TL_FLAGS_NO_PUNCH = 1,   // punch-through to 0, the value to the amount
    TL_FLAGS_VALUE_ZERO = 2, // the value to 0, punch-through and flag left
};
struct TlMaterialFlagsRule {
    int courseTextureSet;
    TlConsoleAddress texture;
    TlFlagsRuleKind kind;
    int amount;
};
const TlMaterialValueRule* tlGetMaterialValueRules(size_t* count);
const TlMaterialFlagsRule* tlGetMaterialFlagsRules(size_t* count);
// The first rule of the set for the texture decides; then the model 0x0C627F40 forces 0.
void tlApplyMaterialValueRules(const TlMaterialValueRule* rules, size_t count, TlConsoleAddress texture,
                               uintptr_t model, int* value);

// ---- entry points
void tlRegisterRenderHooks();
int tlResetRenderFixToggles(int value);

// ---- the hooks
bool tlFixMaterialFilter(TlConsoleAddress texture, char* skipRest, int* extra, uint8_t* material, float value);
void tlFixMaterialFlags(TlConsoleAddress texture, uintptr_t model, uint8_t* punchThrough, uint8_t* flag, int* value);
void tlFixMaterialValue(TlConsoleAddress texture, uintptr_t model, int* value);
bool tlFixMaterialMode(TlConsoleAddress texture, int* mode, int* value);
int tlFixCullMode(uintptr_t model, TlConsoleAddress texture);
void tlFixLighting(uintptr_t model, TlConsoleAddress texture, char* lighting);
void tlOnTextureLoaded(int slot);
void tlOnTextureReloaded(int slot);
int tlFixMipmap(int width, int height, TlConsoleAddress data);
void tlFixShadow(uintptr_t model, uint8_t* invert);
void tlOnMidFlush(int value);
