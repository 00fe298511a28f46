/*
 * Paints polygons into a float RGBA buffer by testing each pixel's centre against the outline, and
 * keeps drawn text as a list rather than as pixels. Winding tells inside from outside, and
 * FillPolygon blends the colour wherever it is not 0. Each thread has its own stack of contexts,
 * whose top is the current one.
 */
#include "platform/coregraphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace zvp {

BitmapContext::BitmapContext(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      rgba_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0.0f) {}

Color BitmapContext::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const float* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {
// An edge counts only when one end is at or above p.y and the other below it. So a vertex shared
// by two edges is not counted twice, and a level edge, which would divide by zero, is skipped.
int Winding(const std::vector<Point>& poly, Point p, bool evenOdd) {
    int winding = 0, crossings = 0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Point a = poly[i], b = poly[(i + 1) % n];
        if ((a.y <= p.y) != (b.y <= p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) {
                ++crossings;
                winding += b.y > a.y ? 1 : -1;
            }
        }
    }
    return evenOdd ? (crossings & 1) : winding;
}
} // namespace

void BitmapContext::FillPolygon(const std::vector<Point>& points, Color color, FillRule rule) {
    if (points.size() < 3) return;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (Winding(points, {x + 0.5, y + 0.5}, rule == FillRule::EvenOdd) == 0) continue;
            float* d = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
            const float sa = color.a, da = d[3];
            // Source over destination in straight colour, hence the division by the resulting
            // alpha: red at alpha 0.5 over opaque black gives oa 1 and red 0.5.
            const float oa = sa + da * (1 - sa);
            if (oa <= 0) continue;
            const float src[3] = {color.r, color.g, color.b};
            for (int c = 0; c < 3; ++c) d[c] = (src[c] * sa + d[c] * da * (1 - sa)) / oa;
            d[3] = oa;
        }
    }
}

void BitmapContext::DrawText(const std::string& text, const Rect& rect, const std::string& fontName, double fontSize) {
    texts_.push_back(DrawnText{text, rect, fontName, fontSize});
}

namespace {
// The pointers are not owned: a context must outlive its time on the stack.
std::vector<BitmapContext*>& Stack() {
    static thread_local std::vector<BitmapContext*> stack;
    return stack;
}
} // namespace

BitmapContext* GraphicsGetCurrentContext() { return Stack().empty() ? nullptr : Stack().back(); }
void GraphicsPushContext(BitmapContext* context) { Stack().push_back(context); }
void GraphicsPopContext() {
    if (!Stack().empty()) Stack().pop_back();
}

} // namespace zvp
