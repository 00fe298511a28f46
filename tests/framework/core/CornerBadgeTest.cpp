/*
 * Takes a triangular corner badge from decoding through placement to drawing. Badge() decodes a
 * square badge from a hand-filled archive, and Draw() renders it into a bitmap as large as its
 * bounds. The placement tests attach the badge to a superview before calling defineLayout(),
 * because the origin is worked out from the superview's size. The drawing tests then read pixels
 * or recorded text back from the bitmap, which has to be the current context while draw() runs, so
 * each push is paired with a pop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/core/TriangleCornerBadge.h"
#include "platform/coregraphics/GraphicsContext.h"

namespace {

std::shared_ptr<TriangleCornerBadge> Badge(double side, std::optional<zvp::Color> bg = std::nullopt,
                                           std::optional<std::string> title = std::nullopt) {
    ButtonArchive a;
    // The origin is off zero so that a badge still at its decoded position can be told from one
    // placed at (0, 0).
    a.frame = zvp::Rect(5, 7, side, side);
    a.backgroundColor = bg;
    a.title = title;
    a.fontSize = 20;
    return TriangleCornerBadge::initWithCoder(a);
}

// Draws the badge into a context of its own size and hands the context back.
std::unique_ptr<zvp::BitmapContext> Draw(TriangleCornerBadge& badge) {
    auto ctx = std::make_unique<zvp::BitmapContext>(static_cast<int>(badge.Bounds().size.width),
                                                    static_cast<int>(badge.Bounds().size.height));
    zvp::GraphicsPushContext(ctx.get());
    badge.draw(badge.Bounds());
    zvp::GraphicsPopContext();
    return ctx;
}

TEST(CornerBadgeTest, DecodedStateAndCornerRawValues) {
    auto b = Badge(40);
    EXPECT_EQ(b->corner(), Corner::topLeft);
    EXPECT_EQ(b->vertexSize(), 300);
    EXPECT_FALSE(b->fillColor());
    EXPECT_EQ(b->Frame().origin, (zvp::Point{5, 7})) << "no superview to place in yet";
    for (int raw : {0, 1, 2, 3}) EXPECT_EQ(static_cast<int>(*CornerFromRawValue(raw)), raw);
    // -1 and 4 sit just outside the valid range 0 to 3.
    for (int raw : {-1, 4, 100}) EXPECT_FALSE(CornerFromRawValue(raw)) << raw;
    // A refused raw value must leave the corner as it was, which the next line checks.
    EXPECT_FALSE(b->defineLayoutAt(4, 10));
    EXPECT_EQ(b->corner(), Corner::topLeft);
}

TEST(CornerBadgeTest, PlacementByCornerInTheSuperview) {
    struct Case {
        Corner corner;
        zvp::Point origin;
        // The title runs along the long side of the triangle. Diagonally opposite corners have
        // parallel long sides, so they share an angle.
        double rotation;
    } cases[] = {
        {Corner::topLeft, {0, 0}, -std::numbers::pi / 4},
        {Corner::topRight, {200, 0}, std::numbers::pi / 4},
        {Corner::bottomLeft, {0, 360}, std::numbers::pi / 4},
        {Corner::bottomRight, {200, 360}, -std::numbers::pi / 4},
    };
    auto parent = std::make_shared<zvp::View>(zvp::Rect(0, 0, 320, 480));
    for (const Case& c : cases) {
        auto b = Badge(120, std::nullopt, std::string("NEW"));
        parent->AddSubview(b);
        b->defineLayout(c.corner, 120);
        // In a 320 by 480 parent, a side of 120 gives 320 - 120 = 200 and 480 - 120 = 360 for the
        // far edges.
        EXPECT_EQ(b->Frame(), zvp::Rect(c.origin.x, c.origin.y, 120, 120)) << static_cast<int>(c.corner);
        EXPECT_EQ(b->titleLabel()->Transform(), zvp::AffineTransform::MakeRotation(c.rotation));
        EXPECT_TRUE(b->titleLabel()->adjustsFontSizeToFitWidth);
        b->RemoveFromSuperview();
        EXPECT_EQ(b->Frame().origin, (zvp::Point{0, 0})) << "without a superview the origin is (0, 0)";
    }
    // The superview's own coordinates count, wherever it sits in its own parent.
    auto offset = std::make_shared<zvp::View>(zvp::Rect(50, 60, 320, 480));
    auto b = Badge(120);
    offset->AddSubview(b);
    b->defineLayout(Corner::bottomRight, 120);
    EXPECT_EQ(b->Frame().origin, (zvp::Point{200, 360}));
}

TEST(CornerBadgeTest, TriangleAndTextRectangleFollowTheCorner) {
    auto b = Badge(100);
    struct Case {
        Corner corner;
        std::array<zvp::Point, 3> points;
        zvp::Rect text;
    } cases[] = {
        {Corner::topLeft, {{{0, 0}, {100, 0}, {0, 100}}}, zvp::Rect(0, 0, 50, 50)},
        {Corner::topRight, {{{100, 0}, {0, 0}, {100, 100}}}, zvp::Rect(50, 0, 50, 50)},
        {Corner::bottomLeft, {{{0, 100}, {0, 0}, {100, 100}}}, zvp::Rect(0, 50, 50, 50)},
        {Corner::bottomRight, {{{100, 100}, {100, 0}, {0, 100}}}, zvp::Rect(50, 50, 50, 50)},
    };
    for (const Case& c : cases) {
        b->setCorner(c.corner);
        // Order counts in this comparison: the right-angle vertex comes first. The text square
        // takes half the side, 100 / 2 = 50, and sits at that vertex.
        EXPECT_EQ(b->trianglePoints(), c.points);
        EXPECT_EQ(b->textRect(), c.text);
    }
}

TEST(CornerBadgeTest, DrawingFillsTheTriangleInTheDecodedOrDefaultColour) {
    auto blue = Badge(20, zvp::Color{0, 0, 1, 1});
    EXPECT_EQ(blue->BackgroundColor().a, 0) << "the background becomes clear";
    ASSERT_TRUE(blue->fillColor());
    auto parent = std::make_shared<zvp::View>(zvp::Rect(0, 0, 100, 100));
    parent->AddSubview(blue);
    blue->defineLayout(Corner::bottomRight, 20);
    auto ctx = Draw(*blue);
    // The long side joins (20, 0) and (0, 20), so a pixel is inside when x + y exceeds 20: 18 + 18
    // does, 1 + 1 does not.
    EXPECT_EQ(ctx->PixelAt(18, 18), (zvp::Color{0, 0, 1, 1})) << "inside, at the right-angle corner";
    EXPECT_EQ(ctx->PixelAt(1, 1).a, 0) << "the opposite corner stays clear";

    auto plain = Badge(20);
    auto ctx2 = Draw(*plain);
    const zvp::Color px = ctx2->PixelAt(1, 1);
    // This badge keeps the default corner, topLeft, so the filled and the clear sample points swap
    // places.
    EXPECT_FLOAT_EQ(px.g, 0.5f);
    EXPECT_FLOAT_EQ(px.a, 0.6f);
    EXPECT_EQ(ctx2->PixelAt(18, 18).a, 0);

    // No current context: nothing is drawn and nothing fails.
    plain->draw(plain->Bounds());
}

TEST(CornerBadgeTest, TitleIsDrawnAtHalfItsSizeOnEveryRedraw) {
    auto b = Badge(80, std::nullopt, std::string("SALE"));
    auto ctx = std::make_unique<zvp::BitmapContext>(80, 80);
    zvp::GraphicsPushContext(ctx.get());
    b->draw(b->Bounds());
    b->draw(b->Bounds());
    b->titleLabel()->fontSize = 30; // set from outside: the new size is the base
    b->draw(b->Bounds());
    zvp::GraphicsPopContext();
    const auto& texts = ctx->DrawnTexts();
    // One context collects the text of all three draws in order. The assertion stops the test
    // before an index could run past the end.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "SALE");
    EXPECT_EQ(texts[0].rect, zvp::Rect(0, 0, 40, 40));
    EXPECT_EQ(texts[0].fontSize, 10);
    // Still 20 / 2: halving the already halved size would give 5 here.
    EXPECT_EQ(texts[1].fontSize, 10);
    EXPECT_EQ(texts[2].fontSize, 15);
}

} // namespace
