#pragma once
// Points, sizes, rectangles and affine transforms of the UIKit stand-in, in points with
// the origin at the top left and y growing downwards, as on the device.
#include <cmath>

namespace zvp {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double MinX() const { return size.width >= 0 ? origin.x : origin.x + size.width; }
    double MinY() const { return size.height >= 0 ? origin.y : origin.y + size.height; }
    double MaxX() const { return MinX() + std::fabs(size.width); }
    double MaxY() const { return MinY() + std::fabs(size.height); }
    double MidX() const { return (MinX() + MaxX()) / 2; }
    double MidY() const { return (MinY() + MaxY()) / 2; }
    bool IsEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open, as the platform's own containment test: the right and bottom edges are out.
    bool Contains(Point p) const {
        return !IsEmpty() && p.x >= MinX() && p.x < MaxX() && p.y >= MinY() && p.y < MaxY();
    }
    bool operator==(const Rect&) const = default;
};

// The 2D affine matrix [a b 0; c d 0; tx ty 1] applied to row vectors (x, y, 1).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform Identity() { return {}; }
    static AffineTransform MakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform MakeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform MakeRotation(double radians) {
        const double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }
    bool IsIdentity() const { return *this == AffineTransform{}; }
    // this first, then t.
    AffineTransform Concat(const AffineTransform& t) const {
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    Point Apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A singular matrix has no inverse; the platform then hands back the matrix unchanged.
    AffineTransform Inverted() const {
        const double det = a * d - b * c;
        if (det == 0) return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    bool operator==(const AffineTransform&) const = default;
};

// The bounding box of a rectangle after a transform.
Rect ApplyTransform(const Rect& r, const AffineTransform& t);

} // namespace zvp
