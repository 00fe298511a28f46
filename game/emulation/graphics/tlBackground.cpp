/*
 * Keeps three background colours and fills the screen with them, by a device clear when the corner
 * colours match and by a two-triangle strip when they differ. Both paths need g_tevraRender and
 * its device, and nothing is drawn without them. Until colours are set all three are 0, so the
 * first path runs.
 */
#include "game/emulation/graphics/tlBackground.h"

#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraRenderImpl.h"

using namespace Quelm::RenderCore;

namespace {

TlColor g_backColors[3] = {0, 0, 0};

using namespace TevraDraw;

} // namespace

void tlSetBackColor(TlColor first, TlColor second, TlColor third) {
    g_backColors[0] = first;
    g_backColors[1] = second;
    g_backColors[2] = third;
}

void tlGetBackColor(TlColor out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = g_backColors[i];
}

// The third colour goes to both bottom corners, since the corner order is top left, bottom left,
// top right, bottom right.
void tlDrawBackground() { tlDrawBackGradient(g_backColors[0], g_backColors[2], g_backColors[1], g_backColors[2]); }

void tlDrawBackGradient(TlColor c0, TlColor c1, TlColor c2, TlColor c3) {
    TevraRenderImpl* render = g_tevraRender;
    if (render == nullptr || render->GetDevice() == nullptr) return;
    // Top bytes count in this comparison: 0x00112233 beside 0xFF112233 takes the gradient path.
    if (c0 == c1 && c0 == c2 && c0 == c3) {
        // Colour, depth and stencil.
        render->GetDevice()->Clear(7, c0 | 0xFF000000u, 1.0f, 0);
        return;
    }
    const float w = static_cast<float>(render->GetWidth()), h = static_cast<float>(render->GetHeight());
    TevraBackgroundVertex* v = render->GetBackgroundVertices();
    const float xs[4] = {0.0f, 0.0f, w, w};
    const float ys[4] = {0.0f, h, 0.0f, h};
    const TlColor colours[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].colour = colours[i];
    }
    render->SetVertexFormat(TEVRA_VF_BACKGROUND);
    render->SetTexture(0, nullptr, kNoTextureSampler);
    // Without culling the strip's winding does not matter.
    State(render, RenderState::CullMode, CullNone);
    State(render, RenderState::ZEnable, 0);
    State(render, RenderState::ZWriteEnable, 0);
    State(render, RenderState::AlphaBlendEnable, 0);
    State(render, RenderState::StencilEnable, 0);
    render->DrawUser(PrimitiveType::TriangleStrip, 2, v, static_cast<int>(sizeof(TevraBackgroundVertex)));
    State(render, RenderState::ZEnable, 1);
}
