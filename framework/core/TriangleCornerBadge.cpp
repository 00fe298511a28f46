/*
 * Builds a corner badge from archived button data, places it against its superview and paints a
 * filled triangle with the title at half size. A change of corner or vertex size ends in
 * placeInSuperview, which derives the frame's origin from the superview's bounds, and draw repeats
 * that placement before painting. trianglePoints lists the right-angle corner first, and both the
 * fill and textRect build on that order. The title label carries state between redraws: its font
 * size is compared with the last drawn one to tell an outside change from the badge's own halving.
 */
#include "framework/core/TriangleCornerBadge.h"

#include <cmath>
#include <numbers>

#include "platform/coregraphics/GraphicsContext.h"

std::optional<Corner> CornerFromRawValue(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Corner>(raw);
}

std::shared_ptr<TriangleCornerBadge> TriangleCornerBadge::initWithCoder(const ButtonArchive& archive) {
    auto badge = std::make_shared<TriangleCornerBadge>();
    badge->SetFrame(archive.frame);
    if (archive.title) {
        auto label = std::make_shared<BadgeTitleLabel>();
        label->text = *archive.title;
        label->fontName = archive.fontName;
        label->fontSize = archive.fontSize;
        label->SetFrame(zvp::Rect(0, 0, archive.frame.size.width, archive.frame.size.height));
        badge->titleLabel_ = label;
        badge->AddSubview(label);
    }
    // The archived background becomes the triangle's fill and the view's own background turns
    // clear; otherwise the colour would fill the whole rectangle behind the triangle.
    if (archive.backgroundColor) {
        badge->fillColor_ = archive.backgroundColor;
        badge->SetBackgroundColor(zvp::Color{0, 0, 0, 0});
    }
    return badge;
}

void TriangleCornerBadge::setCorner(Corner c) {
    corner_ = c;
    placeInSuperview();
}

void TriangleCornerBadge::setVertexSize(double v) {
    vertexSize_ = v;
    placeInSuperview();
}

void TriangleCornerBadge::defineLayout(Corner at, double have) {
    setCorner(at);
    setVertexSize(have);
}

bool TriangleCornerBadge::defineLayoutAt(int at, double have) {
    const std::optional<Corner> c = CornerFromRawValue(at);
    // A refused integer leaves the current corner, vertex size and frame as they were.
    if (!c) return false;
    defineLayout(*c, have);
    return true;
}

void TriangleCornerBadge::placeInSuperview() {
    const zvp::Size size = Bounds().size;
    auto superview = Superview();
    if (!superview) {
        SetFrame(zvp::Rect(0, 0, size.width, size.height));
        return;
    }
    // The superview's corners in its own coordinates, where the badge's frame lives.
    const zvp::Rect s = superview->Bounds();
    // The vertex size moves the origin and leaves the frame's size alone: with superview bounds
    // from 0 to 400, a size of 300 puts a right-hand badge at x = 100.
    const double v = vertexSize_;
    zvp::Point origin;
    switch (corner_) {
    case Corner::topLeft: origin = {s.MinX(), s.MinY()}; break;
    case Corner::topRight: origin = {s.MaxX() - v, s.MinY()}; break;
    case Corner::bottomLeft: origin = {s.MinX(), s.MaxY() - v}; break;
    case Corner::bottomRight: origin = {s.MaxX() - v, s.MaxY() - v}; break;
    }
    SetFrame(zvp::Rect(origin.x, origin.y, size.width, size.height));
    if (titleLabel_) {
        const bool up = corner_ == Corner::topRight || corner_ == Corner::bottomLeft;
        titleLabel_->SetTransform(
            zvp::AffineTransform::MakeRotation(up ? std::numbers::pi / 4 : -std::numbers::pi / 4));
        titleLabel_->adjustsFontSizeToFitWidth = true;
    }
}

std::array<zvp::Point, 3> TriangleCornerBadge::trianglePoints() const {
    // The badge draws in its own coordinates, so its bounds give the corners.
    const zvp::Rect b = Bounds();
    const zvp::Point tl{b.MinX(), b.MinY()}, tr{b.MaxX(), b.MinY()}, bl{b.MinX(), b.MaxY()}, br{b.MaxX(), b.MaxY()};
    switch (corner_) {
    case Corner::topLeft: return {tl, tr, bl};
    case Corner::topRight: return {tr, tl, br};
    case Corner::bottomLeft: return {bl, tl, br};
    case Corner::bottomRight: return {br, tr, bl};
    }
    return {tl, tr, bl};
}

zvp::Rect TriangleCornerBadge::textRect() const {
    const auto p = trianglePoints();
    // Midpoint of the long side. For the top left corner in 100 by 100 bounds the points are
    // (0,0), (100,0) and (0,100), so the midpoint is (50,50) and the text rectangle (0,0,50,50).
    const zvp::Point mid{(p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2};
    return zvp::Rect(std::min(p[0].x, mid.x), std::min(p[0].y, mid.y), std::fabs(p[0].x - mid.x),
                     std::fabs(p[0].y - mid.y));
}

void TriangleCornerBadge::draw(const zvp::Rect&) {
    placeInSuperview();
    zvp::BitmapContext* ctx = zvp::GraphicsGetCurrentContext();
    if (!ctx) return;
    const auto p = trianglePoints();
    ctx->FillPolygon({p[0], p[1], p[2]}, fillColor_.value_or(kDefaultFill), zvp::FillRule::NonZero);
    if (!titleLabel_) return;
    titleLabel_->adjustsFontSizeToFitWidth = true;
    // Half the title's own size, once: halving the label's size on every redraw would
    // shrink the title away.
    if (titleLabel_->fontSize != titleDrawnSize_) titleBaseSize_ = titleLabel_->fontSize;
    // A decoded 17 is drawn at 8.5; the next redraw finds 8.5 unchanged and keeps 17 as the base.
    // Setting 20 from outside makes the base 20 and draws at 10.
    titleLabel_->fontSize = titleBaseSize_ / 2;
    titleDrawnSize_ = titleLabel_->fontSize;
    ctx->DrawText(titleLabel_->text, textRect(), titleLabel_->fontName, titleLabel_->fontSize);
}
