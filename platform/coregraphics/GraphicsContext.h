#pragma once
// A Core Graphics stand-in: a bitmap context of RGBA8 pixels (one pixel per point, origin
// at the top left as UIKit draws), filled paths and a record of drawn text, and the
// current-context stack a view's drawing runs under. Text is not rasterised here; what was
// asked to be drawn, where and in which font, is kept for the caller to inspect.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/View.h"

namespace zvp {

enum class FillRule { NonZero, EvenOdd };

struct DrawnText {
    std::string text;
    Rect rect;
    std::string fontName;
    double fontSize = 0;
};

class BitmapContext {
public:
    BitmapContext(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixel's red, green, blue, alpha (0 to 1, not premultiplied); out of range gives 0s.
    Color PixelAt(int x, int y) const;

    // Fills a closed polygon in the colour, blending over what is there; pixels whose
    // centres lie inside by the rule are painted.
    void FillPolygon(const std::vector<Point>& points, Color color, FillRule rule);
    void DrawText(const std::string& text, const Rect& rect, const std::string& fontName, double fontSize);
    const std::vector<DrawnText>& DrawnTexts() const { return texts_; }

private:
    int width_, height_;
    std::vector<float> rgba_; // straight colour, 0 to 1
    std::vector<DrawnText> texts_;
};

// The current graphics context (the innermost pushed), or null.
BitmapContext* GraphicsGetCurrentContext();
void GraphicsPushContext(BitmapContext* context);
void GraphicsPopContext();

} // namespace zvp
