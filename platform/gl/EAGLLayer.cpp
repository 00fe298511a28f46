#include "platform/gl/EAGLLayer.h"

#include <cmath>
#include <limits>

namespace zvp {
namespace {

// Sizes come from outside (host options, views); a NaN or negative size is an empty layer.
double CleanSize(double v) { return (std::isfinite(v) && v > 0.0) ? v : 0.0; }

int ToPixels(double points, double scale) {
    // A pixel size turned into points and back (1334 / 3 * 3) must not lose its last pixel
    // to rounding, so truncation allows a hair of slack.
    double px = std::floor(points * scale + 1e-6);
    if (!(px > 0.0)) return 0;
    if (px > static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(px);
}

} // namespace

EAGLLayer::EAGLLayer(double widthPoints, double heightPoints, double contentsScale) {
    SetBounds(widthPoints, heightPoints);
    SetContentsScale(contentsScale);
}

void EAGLLayer::SetBounds(double widthPoints, double heightPoints) {
    width_ = CleanSize(widthPoints);
    height_ = CleanSize(heightPoints);
}

void EAGLLayer::SetContentsScale(double scale) { scale_ = CleanSize(scale); }

int EAGLLayer::PixelWidth() const { return ToPixels(width_, scale_); }
int EAGLLayer::PixelHeight() const { return ToPixels(height_, scale_); }

} // namespace zvp
