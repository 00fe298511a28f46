/*
 * Collects what the 2D layer queues into one frame record while the probe is on. Begin and end
 * calls open and close scopes; tlProbeQueued sorts each quad by them, growing the open text's box
 * or adding a shape, and widening the open container. Texts and containers reach the record when
 * their scope closes, shapes as soon as they are queued. The scopes are file-level state, so calls
 * must come in drawing order.
 */
#include "game/emulation/graphics/TlFrameProbe.h"

#include <algorithm>

namespace {

bool s_Enabled = false;
TlProbeFrame s_Frame;
int s_ItemDepth = 0;
// Ids start at 1 because 0 means that no item is open. A clear does not reset the counter, so the
// next frame does not reuse an id.
int s_NextItem = 1;
int s_OpenItem = 0;
bool s_InText = false;
TlColor s_TextColour = 0;
TlProbeBox s_TextBox;
float s_TextDepth = 0;
int s_ContainerDepth = 0;
int s_ContainerKind = 0;
bool s_ContainerLit = false;
int s_ContainerLayer = TL_PROBE_OTHER;
int s_CursorDepth = 0;
TlProbeBox s_ContainerBox;
float s_ContainerNearest = 1e30f;
int s_ContainerId = 0;
int s_NextContainerId = 1;
int s_Layer = TL_PROBE_OTHER;
int s_Order = 0;
int s_TextOrder = -1;
int s_FigureDepth = 0;
bool s_BlankGlyph = false;
// Deeper than anything the 2D layer queues: the 3D scene is drawn before it.
constexpr float kSceneDepth = 1e9f;

// A box that grows from nothing.
constexpr TlProbeBox kNoBox = {1e30f, 1e30f, -1e30f, -1e30f};

void Grow(TlProbeBox* box, const float* xs, const float* ys, int count) {
    for (int i = 0; i < count; ++i) {
        box->x0 = std::min(box->x0, xs[i]);
        box->y0 = std::min(box->y0, ys[i]);
        box->x1 = std::max(box->x1, xs[i]);
        box->y1 = std::max(box->y1, ys[i]);
    }
}

} // namespace

// Begin and end calls are ignored while the probe is off, so the clear drops the counts of scopes
// that were open at the switch.
void tlProbeEnable(bool on) {
    s_Enabled = on;
    tlProbeClear();
}

bool tlProbeEnabled() { return s_Enabled; }

// The layer and the id counters survive. The scope depths go to 0, so an end call whose begin came
// before the clear is ignored.
void tlProbeClear() {
    s_Frame = TlProbeFrame{};
    s_ItemDepth = 0;
    s_OpenItem = 0;
    s_InText = false;
    s_ContainerDepth = 0;
    s_CursorDepth = 0;
    s_FigureDepth = 0;
    s_Order = 0;
}

void tlProbeBeginFigure() {
    if (s_Enabled) ++s_FigureDepth;
}

void tlProbeEndFigure() {
    if (s_Enabled && s_FigureDepth > 0) --s_FigureDepth;
}

bool tlProbeInFigure() { return s_Enabled && s_FigureDepth > 0; }

void tlProbeFigurePart(const float* xs, const float* ys, int count) {
    if (!s_Enabled || count <= 0) return;
    TlProbeShape shape;
    shape.box = kNoBox;
    Grow(&shape.box, xs, ys, count);
    shape.depth = kSceneDepth;
    shape.order = s_Order++;
    shape.layer = s_Layer;
    shape.figure = true;
    s_Frame.shapes.push_back(shape);
}

void tlProbeSetLayer(int layer) { s_Layer = layer; }

int tlProbeLayer() { return s_Layer; }

const TlProbeFrame& tlProbeFrame() { return s_Frame; }

void tlProbeBeginItem() {
    if (!s_Enabled) return;
    // Only the outermost begin takes an id: if it takes 7, texts in nested pairs also get 7, and
    // the next item gets 8.
    if (s_ItemDepth++ == 0) s_OpenItem = s_NextItem++;
}

void tlProbeEndItem() {
    if (!s_Enabled || s_ItemDepth == 0) return;
    if (--s_ItemDepth == 0) s_OpenItem = 0;
}

void tlProbeBeginText(TlColor colour) {
    if (!s_Enabled) return;
    s_InText = true;
    s_BlankGlyph = false;
    s_TextColour = colour;
    s_TextBox = kNoBox;
    s_TextDepth = 1e30f;
    s_TextOrder = -1;
}

void tlProbeBlankGlyph() { s_BlankGlyph = s_Enabled && s_InText; }

void tlProbeEndText(const wchar_t* text) {
    if (!s_Enabled || !s_InText) return;
    s_InText = false;
    // A text that inked nothing, such as one made only of blank glyphs, still has the inverted
    // kNoBox and is not recorded.
    if (s_TextBox.Empty()) return;
    TlProbeText t;
    t.text = text != nullptr ? text : L"";
    t.box = s_TextBox;
    t.colour = s_TextColour;
    t.depth = s_TextDepth;
    t.order = s_TextOrder;
    t.layer = s_Layer;
    // Outside an item, a text takes a fresh id from the same counter, so it cannot pass for part
    // of another item.
    t.item = s_OpenItem != 0 ? s_OpenItem : s_NextItem++;
    t.panel = s_ContainerDepth > 0 ? s_ContainerId : 0;
    s_Frame.texts.push_back(std::move(t));
}

void tlProbeBeginContainer(int kind, bool lit) {
    if (!s_Enabled) return;
    // Nested containers merge into the outermost, which alone sets the kind, lit flag, layer and
    // id.
    if (s_ContainerDepth++ == 0) {
        s_ContainerKind = kind;
        s_ContainerLit = lit;
        s_ContainerLayer = s_Layer;
        s_ContainerBox = kNoBox;
        s_ContainerNearest = 1e30f;
        s_ContainerId = s_NextContainerId++;
    }
}

void tlProbeEndContainer() {
    if (!s_Enabled || s_ContainerDepth == 0) return;
    // Recorded at the outermost end, when the box is complete; a container whose box has no area
    // is left out.
    if (--s_ContainerDepth == 0 && !s_ContainerBox.Empty())
        s_Frame.containers.push_back(
            {s_ContainerBox, s_ContainerKind, s_ContainerNearest, s_ContainerLit, s_ContainerLayer, s_ContainerId});
}

void tlProbeFocusScreen(const char* screen) {
    if (s_Enabled) s_Frame.focusScreen = screen != nullptr ? screen : "";
}

void tlProbeBeginCursor() {
    if (s_Enabled) ++s_CursorDepth;
}

void tlProbeEndCursor() {
    if (s_Enabled && s_CursorDepth > 0) --s_CursorDepth;
}

void tlProbeQueued(const float* xs, const float* ys, int count, int placeholder, float depth, float alpha,
                   float screenWidth, float screenHeight, int textureWidth, int textureHeight, int textureSlot,
                   const float* uv) {
    if (!s_Enabled || count <= 0) return;
    // Text quads count too, so texts and shapes can be compared by order.
    const int order = s_Order++;
    if (s_InText) {
        if (!s_BlankGlyph) Grow(&s_TextBox, xs, ys, count);
        // The mark covers one quad only, and that quad still counts for the text's depth and
        // order.
        s_BlankGlyph = false;
        s_TextDepth = std::min(s_TextDepth, depth);
        if (s_TextOrder < 0) s_TextOrder = order;
    } else {
        TlProbeShape shape;
        shape.box = kNoBox;
        Grow(&shape.box, xs, ys, count);
        shape.depth = depth;
        shape.order = order;
        shape.alpha = alpha;
        shape.layer = s_Layer;
        shape.cursor = s_CursorDepth > 0;
        shape.flat = placeholder < 0 && textureWidth == 0 && textureHeight == 0;
        shape.slot = textureSlot;
        if (uv != nullptr) shape.u0 = uv[0], shape.v0 = uv[1], shape.u1 = uv[2], shape.v1 = uv[3];
        const TlProbeBox& box = shape.box;
        // Each side may fall short by 5% of the screen: at 1280 x 720 the box must span about x 64
        // to 1216 and y 36 to 684.
        shape.cover = alpha >= 0.5f && box.x0 <= 0.05f * screenWidth && box.x1 >= 0.95f * screenWidth &&
                      box.y0 <= 0.05f * screenHeight && box.y1 >= 0.95f * screenHeight;
        if (shape.cover) s_Frame.covers.push_back({box, depth, alpha, s_Layer});
        s_Frame.shapes.push_back(shape);
    }
    // A text in a container's scope is what stands in it, not part of its outline.
    if (s_ContainerDepth > 0 && !s_InText) {
        Grow(&s_ContainerBox, xs, ys, count);
        s_ContainerNearest = std::min(s_ContainerNearest, depth);
    }
    if (placeholder >= 0) {
        TlProbePlaceholder p;
        p.colour = placeholder;
        p.width = textureWidth;
        p.height = textureHeight;
        p.box = kNoBox;
        Grow(&p.box, xs, ys, count);
        s_Frame.placeholders.push_back(p);
    }
}
