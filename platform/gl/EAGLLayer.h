#pragma once
// The layer behind the GL view: what the context gives a colour renderbuffer its storage
// from. Its pixel size is the bounds (points) times the contents scale, truncated, as the
// platform's layers do. The drawable itself is offscreen storage of that size with the
// channels the requested colour format has: RGBA8 or, for RGB565, red, green and blue
// without alpha. Storage is always 8 bits per channel (nothing here can show 16-bit colour).
#include <cstdint>
#include <string>

namespace zvp {

class EAGLLayer {
public:
    // Colour formats a GL view may ask for in its drawable properties.
    enum class ColorFormat { RGBA8, RGB565 };

    struct DrawableProperties {
        bool retainedBacking = false;
        ColorFormat colorFormat = ColorFormat::RGBA8;
    };

    EAGLLayer() = default;
    EAGLLayer(double widthPoints, double heightPoints, double contentsScale);

    void SetBounds(double widthPoints, double heightPoints);
    double BoundsWidth() const { return width_; }
    double BoundsHeight() const { return height_; }

    void SetContentsScale(double scale);
    double ContentsScale() const { return scale_; }

    void SetOpaque(bool opaque) { opaque_ = opaque; }
    bool IsOpaque() const { return opaque_; }

    void SetDrawableProperties(const DrawableProperties& p) { props_ = p; }
    const DrawableProperties& GetDrawableProperties() const { return props_; }

    // Size of the drawable in pixels.
    int PixelWidth() const;
    int PixelHeight() const;

    // Number of frames presented from a renderbuffer backed by this layer.
    uint64_t PresentedFrames() const { return presented_; }
    void CountPresent() { ++presented_; }

private:
    double width_ = 0.0;
    double height_ = 0.0;
    double scale_ = 1.0;
    bool opaque_ = false;
    DrawableProperties props_;
    uint64_t presented_ = 0;
};

} // namespace zvp
