/*
 * Passes fog colour and density to the renderer, and drops them while there is none.
 */
#include "game/emulation/graphics/tlFog.h"

#include "game/emulation/graphics/TevraRenderImpl.h"

void tlSetFogColor(TlColor colour) {
    if (g_tevraRender != nullptr) g_tevraRender->SetFogColor(colour);
}

void tlSetFogColorA(TlColor colour) { tlSetFogColor(colour); }

void tlSetFogColorB(TlColor colour) { tlSetFogColor(colour); }

// The result is 1 even without a renderer.
int tlSetFogDensity(float density) {
    if (g_tevraRender != nullptr) g_tevraRender->SetFogDensity(1.0f, density);
    return 1;
}
