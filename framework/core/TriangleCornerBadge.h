#pragma once
// A button, made only from an interface file, that sits in one corner of its superview,
// fills a right triangle in that corner and draws its title along the triangle's long side.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/View.h"

enum class Corner : int { topLeft = 0, topRight = 1, bottomLeft = 2, bottomRight = 3 };
// No value for any other integer.
std::optional<Corner> CornerFromRawValue(int raw);

// The button's title label.
class BadgeTitleLabel : public zvp::View {
public:
    std::string text;
    std::string fontName = ".SFUI-Regular";
    double fontSize = 17;
    bool adjustsFontSizeToFitWidth = false;
};

// What the interface file holds for a button.
struct ButtonArchive {
    zvp::Rect frame;
    std::optional<zvp::Color> backgroundColor;
    std::optional<std::string> title; // a button with a title has a title label
    std::string fontName = ".SFUI-Regular";
    double fontSize = 17;
};

class TriangleCornerBadge : public zvp::View {
public:
    // Decoding from the interface file: the only way to make one.
    static std::shared_ptr<TriangleCornerBadge> initWithCoder(const ButtonArchive& archive);

    Corner corner() const { return corner_; }
    void setCorner(Corner c);
    double vertexSize() const { return vertexSize_; }
    void setVertexSize(double v);
    std::optional<zvp::Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<zvp::Color> c) { fillColor_ = c; }

    // The right-angle corner first, from the badge's own bounds.
    std::array<zvp::Point, 3> trianglePoints() const;
    zvp::Rect textRect() const;
    void placeInSuperview();
    void defineLayout(Corner at, double have);
    // The object-runtime entry: the corner as an integer; one outside 0 to 3 is refused.
    bool defineLayoutAt(int at, double have);

    void layoutSubviews() { placeInSuperview(); }
    void DidMoveToSuperview() override { placeInSuperview(); }
    void draw(const zvp::Rect& rect);

    std::shared_ptr<BadgeTitleLabel> titleLabel() const { return titleLabel_; }

    static constexpr zvp::Color kDefaultFill{0.0f, 0.5f, 0.0f, 0.6f};

    TriangleCornerBadge() = default; // for make_shared only; use initWithCoder

private:
    Corner corner_ = Corner::topLeft;
    double vertexSize_ = 300;
    std::optional<zvp::Color> fillColor_;
    std::shared_ptr<BadgeTitleLabel> titleLabel_;
    // The title's size as decoded or last set from outside; the drawing uses half of it.
    double titleBaseSize_ = 0;
    double titleDrawnSize_ = -1;
};
