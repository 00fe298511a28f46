#pragma once
// What the 2D layer queued in a frame, in screen pixels, for the screen checks (the screen
// gallery): every text with its box and colour and the item it belongs to, the frames and
// panels drawn behind texts, and the kit's placeholder pictures (KitPlaceholder.h). Off
// unless a check turns it on; then it keeps what was queued since the last clear.
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

struct TlProbeBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return !(x1 > x0 && y1 > y0); }
};

// Who queued a text or a shape: a menu, or the dialog (overlay) over it; 0 anything else.
enum TlProbeLayer { TL_PROBE_OTHER = 0, TL_PROBE_MENU = 1, TL_PROBE_DIALOG = 2 };

struct TlProbeText {
    std::wstring text;
    TlProbeBox box;
    TlColor colour = 0;
    int item = 0;    // texts of one item (a spaced name, a choice row's value and arrows) share it
    float depth = 0; // of its nearest letter: the smaller, the nearer
    int order = 0;   // queue position of its first letter; of two at one depth the later is drawn over
    int layer = TL_PROBE_OTHER;
    // The container (its id) in whose scope the text was drawn: the panel it is written in,
    // which it must stand inside wherever its middle falls; 0 none.
    int panel = 0;
};

// A quad or polygon that is not part of a text: a picture, a plate, a button's frame, a line.
struct TlProbeShape {
    TlProbeBox box;
    float depth = 0;
    int order = 0;
    float alpha = 1;
    int layer = TL_PROBE_OTHER;
    bool cover = false; // the screen-wide fade or dim (TlProbeCover)
    // A part of a figure of the 3D scene (a driver on the select stage): the screen box of
    // its bounds. The scene is drawn before anything of the 2D layer, so under all of it.
    bool figure = false;
    bool cursor = false;                  // the controller's focus cursor (TlProbeBeginCursor)
    bool flat = false;                    // a polygon of one colour, no picture: at alpha 1 nothing shows through it
    int slot = -1;                        // the texture slot of a sprite: which picture it draws (-1 a polygon)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // the part of the slot's texture a sprite draws
};

struct TlProbeContainer {
    TlProbeBox box;
    int kind = 0;     // 0 a button frame, 1 a panel
    float depth = 0;  // of its nearest shape: the smaller, the nearer
    bool lit = false; // a button frame drawn lit: the item the screen shows as the chosen one
    int layer = TL_PROBE_OTHER;
    int id = 0; // what the texts drawn in its scope name it by (TlProbeText::panel)
};

struct TlProbePlaceholder {
    int colour = -1;           // the fill colour (0xRRGGBB) the kit paints the picture with
    int width = 0, height = 0; // the texture's
    TlProbeBox box;
};

// A shape over (nearly) the whole screen, drawn at least half opaque: the fade or dim of an
// overlay, which turns what lies behind it into background.
struct TlProbeCover {
    TlProbeBox box;
    float depth = 0;
    float alpha = 1;
    int layer = TL_PROBE_OTHER;
};

struct TlProbeFrame {
    std::vector<TlProbeText> texts;
    std::vector<TlProbeCover> covers;
    std::vector<TlProbeContainer> containers;
    std::vector<TlProbePlaceholder> placeholders;
    std::vector<TlProbeShape> shapes;
    // The focus map the menus' controller step used in this frame ("" none ran).
    std::string focusScreen;
};

// A is drawn over B: nearer, or at one depth queued later (the sprite layer's order).
inline bool tlProbeDrawnOver(float depthA, int orderA, float depthB, int orderB) {
    return depthA < depthB || (depthA == depthB && orderA > orderB);
}

void tlProbeEnable(bool on);
bool tlProbeEnabled();
void tlProbeClear();
const TlProbeFrame& tlProbeFrame();

// Texts drawn between these are one item; nested pairs belong to the outermost.
void tlProbeBeginItem();
void tlProbeEndItem();
// What is queued from now on belongs to this layer (TlProbeLayer).
void tlProbeSetLayer(int layer);
int tlProbeLayer();
// The sprites of one text, between these (the font layer's strings).
void tlProbeBeginText(TlColor colour);
void tlProbeEndText(const wchar_t* text);
// The next quad of the text is a blank glyph (a space): it inks nothing, so it does not
// widen the text's box (a line indented with spaces starts where its letters do).
void tlProbeBlankGlyph();
// The polygons and sprites drawn between these make one frame or panel that texts stand in;
// the texts drawn between them are its contents, held to it wherever they fall.
// lit: the frame is drawn lit (the list's chosen item, a lit button).
void tlProbeBeginContainer(int kind, bool lit = false);
void tlProbeEndContainer();
// The controller's focus step ran in this frame with the focus map of this screen.
void tlProbeFocusScreen(const char* screen);
// The sprites queued between these are the controller's focus cursor.
void tlProbeBeginCursor();
void tlProbeEndCursor();
// The models queued between these are the parts of one figure the player is to see whole.
void tlProbeBeginFigure();
void tlProbeEndFigure();
bool tlProbeInFigure();
// Called by the model layer for each part of a figure: the corners of its bounds on a screen
// of this size, in screen pixels.
void tlProbeFigurePart(const float* xs, const float* ys, int count);

// Called by the sprite layer for each quad or polygon it queues, in screen pixels, with its
// depth and alpha, on a screen of this size.
// placeholder: the fill colour of a kit placeholder's texture (-1 none), of this size;
// textureSlot: the slot of a sprite's texture (-1 a polygon), uv the part it draws (u0, v0,
// u1, v1).
void tlProbeQueued(const float* xs, const float* ys, int count, int placeholder, float depth, float alpha,
                   float screenWidth, float screenHeight, int textureWidth = 0, int textureHeight = 0,
                   int textureSlot = -1, const float* uv = nullptr);
