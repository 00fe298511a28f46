#pragma once
// The few calls every manager's drawing makes of the render device and the texture slots,
// written once: the managers' sources are compiled in batches, where a private copy in each
// would meet the others.
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/engine/rendercore/RenderTypes.h"

namespace TevraDraw {

// A sampler that samples nothing: lines, shadows and plain fills draw untextured.
inline const Quelm::RenderCore::SamplerState kNoTextureSampler = {2, 2, 2, 2, 2, 2, 0};

inline TlMatrix TopOr(TlMatrix* top) { return top != nullptr ? *top : TlMatrixIdentity(); }

inline void State(TevraRenderImpl* render, Quelm::RenderCore::RenderState state, int value) {
    render->SetRenderState(static_cast<int>(state), value);
}

inline TevraTextureSlot* SlotOf(int index) {
    TevraTextureMgr* textures = g_tevraTextureMgr;
    return textures != nullptr ? textures->GetSlot(index) : nullptr;
}

} // namespace TevraDraw
