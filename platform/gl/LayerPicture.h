#pragma once
// Draws a layer's picture (a movie's frame) over the current context's bound framebuffer,
// as the system's compositor puts a video layer over the views below it. GL state is left as
// it was found, so a renderer that keeps its own record of the state is not misled.
#include "platform/image/MoviePicture.h"

namespace zvp {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0; // from the framebuffer's top-left corner
};

// Clears the framebuffer (framebufferWidth x framebufferHeight pixels) to the backing
// colour black, then fills the rectangle with the picture, keeping its aspect and cutting
// what overflows (aspect fill). The picture goes to the GPU only when it differs from the one
// drawn last. A picture of the size that covers the rectangle (as a full-screen layer's comes)
// is copied onto the framebuffer's renderbuffer as it is, where the context can copy between
// images; others are drawn, one texture read a pixel (nearest). False when the picture is
// empty or GL refuses the drawing; with no picture (a movie still opening) only the black is
// drawn.
bool DrawLayerPicture(const MoviePicture* picture, const PixelRect& rect, int framebufferWidth, int framebufferHeight);

// Lets go of the textures and program of the current context, once no layer is shown.
void ReleaseLayerPictures();

} // namespace zvp
