#pragma once
// The checks a screen of the gallery must pass, on what the 2D layer queued for the frame
// (TlFrameProbe.h) and the frame as it was presented:
// - the text boxes of two different items never overlap;
// - a text whose middle stands in a button frame or panel stays inside it;
// - each text stands out from what is drawn behind it (contrast of at least 3:1, measured on
//   the frame in and around its box, or against the letters' own outline round them);
// - nothing is drawn over a text where it hides its letters, and no edge of a picture, plate,
//   button or line drawn under a text runs through its letters, nor does a text stand on a
//   figure of the 3D scene (a driver), whose outline a plate under the text may hide;
// - no text stands over another seen through a dim (a dialog's words over the menu's under
//   its fade), nor over a picture of words of another layer (a race's message under a menu);
// - no text runs across the edge of a panel or frame, even one under a dialog's fade;
// - a picture drawn whole shows no box of black round its shape (a picture whose clear
//   corners came out black);
// - nothing of the menu is drawn over the dialog opened over it;
// - a name or number appended to a message row stands on the row's base line;
// - no kit placeholder picture is drawn;
// - every button the controller's focus can rest on has something of its own drawn where it
//   lies (a text, a plate, a picture of about its size; not only the screen's ground);
// - one item at most is lit on a screen (of the layer in front: a menu under a dialog's dim
//   is the dialog's ground; a table's row lit across its name and value is one item).
#include <string>
#include <vector>

#include "game/emulation/graphics/TlFrameProbe.h"
#include "platform/image/RgbaImage.h"

namespace gallery {

struct Finding {
    // "overlap", "layers", "outside", "contrast", "hidden", "edge", "opaque", "order", "baseline",
    // "placeholder", "cursor", "lights"
    std::string kind;
    std::string what;
};

// The WCAG contrast ratio of two colours (0xRRGGBB).
double ContrastRatio(uint32_t a, uint32_t b);

// The contrast of a text against the frame around it: its colour against the middle
// lightness of the pixels in and around its box that are not of its colour, or, for letters
// in an edge of their own (a dark outline), against the edge where it runs all round their
// rim. 21 when the box is off the frame.
double TextContrast(const TlProbeText& text, const zvp::RgbaImage& frame);

// A placeholder picture of the kit's list ("placeholders.txt").
struct KitPlaceholder {
    int id = 0;
    std::string name;
    int width = 0, height = 0;
};

// A picture of words (a menu's title, a message row, a race's message): the sprites of
// texture `slot`, of its part (u0, v0)-(u1, v1), or of any part when `anyPart`. Its words are
// checked as a text's are, their colour taken from the frame.
struct WordPicture {
    int slot = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool anyPart = true;
    std::wstring text;
};

// A button the controller's focus may rest on (an entry of the screen's focus map whose
// button is there and enabled): its name and its box in screen pixels.
struct FocusTarget {
    std::string name;
    TlProbeBox box;
};

// Every finding on one screen; placeholders are named from the kit's list: the picture of
// the texture's size whose fill colour is nearest the one found.
std::vector<Finding> CheckScreen(const TlProbeFrame& probe, const zvp::RgbaImage& frame,
                                 const std::vector<KitPlaceholder>& placeholders,
                                 const std::vector<WordPicture>& words = {},
                                 const std::vector<FocusTarget>& focus = {});

std::string Narrow(const std::wstring& text);

} // namespace gallery
