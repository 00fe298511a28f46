/*
 * Fills polygons in small bitmap contexts and reads single pixels back to pin down the fill rules
 * and source-over blending. The second test then nests two contexts on the stack of current
 * contexts. The stack is given pointers to the test's own locals, so the pops must empty it before
 * they go.
 */
#include <gtest/gtest.h>

#include "platform/coregraphics/GraphicsContext.h"

namespace {

TEST(GraphicsContextTest, FillRulesDifferOnASelfCrossingPath) {
    // A five-pointed star drawn in one stroke: its centre winds twice.
    const std::vector<zvp::Point> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    struct Case {
        zvp::FillRule rule;
        float centreAlpha;
    } cases[] = {{zvp::FillRule::NonZero, 1}, {zvp::FillRule::EvenOdd, 0}};
    for (const Case& c : cases) {
        zvp::BitmapContext ctx(100, 100);
        ctx.FillPolygon(star, {1, 0, 0, 1}, c.rule);
        // The centre's winding number is 2: not zero, so NonZero fills it, but even, so EvenOdd
        // leaves a hole.
        EXPECT_EQ(ctx.PixelAt(50, 50).a, c.centreAlpha);
        EXPECT_EQ(ctx.PixelAt(50, 10).a, 1) << "a point of the star is filled by both rules";
        EXPECT_EQ(ctx.PixelAt(5, 95).a, 0);
    }
}

TEST(GraphicsContextTest, BlendsOverWhatIsThereAndStacksContexts) {
    zvp::BitmapContext ctx(4, 4);
    const std::vector<zvp::Point> all = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ctx.FillPolygon(all, {0, 0, 1, 1}, zvp::FillRule::NonZero);
    // Half-transparent red over opaque blue: red 0.5 * 1, blue 0.5 * 1, alpha 0.5 + 0.5 * 1 = 1.
    ctx.FillPolygon(all, {1, 0, 0, 0.5f}, zvp::FillRule::NonZero);
    EXPECT_EQ(ctx.PixelAt(2, 2), (zvp::Color{0.5f, 0, 0.5f, 1}));
    EXPECT_EQ(ctx.PixelAt(-1, 0), zvp::Color{});
    EXPECT_EQ(ctx.PixelAt(4, 0), zvp::Color{});
    ctx.FillPolygon({{0, 0}, {1, 1}}, {1, 1, 1, 1}, zvp::FillRule::NonZero); // no area: nothing

    EXPECT_EQ(zvp::GraphicsGetCurrentContext(), nullptr);
    zvp::BitmapContext inner(1, 1);
    zvp::GraphicsPushContext(&ctx);
    zvp::GraphicsPushContext(&inner);
    EXPECT_EQ(zvp::GraphicsGetCurrentContext(), &inner);
    zvp::GraphicsPopContext();
    EXPECT_EQ(zvp::GraphicsGetCurrentContext(), &ctx);
    zvp::GraphicsPopContext();
    zvp::GraphicsPopContext(); // one too many is harmless
    EXPECT_EQ(zvp::GraphicsGetCurrentContext(), nullptr);
}

} // namespace
