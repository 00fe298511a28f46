/*
 * Pins down the values of the named colours and the rules for converting and comparing the byte
 * and float colour types. Conversion to bytes truncates and does not round, so a colour may change
 * on the way from float to byte. The comparison tests build on this: the result can depend on
 * which operand stands on the left.
 */
#include <gtest/gtest.h>

#include "framework/netlib/Types.h"

using namespace netlib;

TEST(Colors, NamedConstants)
{
    struct Row {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color3B e3;
        Color4B e4;
        Color4F ef;
    };
    // Byte and float values are listed separately because one does not always follow from the
    // other: GRAY is 166 in bytes, but 0.65 * 255 is 165.75.
    const Row rows[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, {255, 255, 255, 255}, {1, 1, 1, 1}},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, {255, 255, 0, 255}, {1, 1, 0, 1}},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, {0, 255, 0, 255}, {0, 1, 0, 1}},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, {0, 0, 255, 255}, {0, 0, 1, 1}},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {"MAGENTA",
         Color3B::MAGENTA,
         Color4B::MAGENTA,
         Color4F::MAGENTA,
         {255, 0, 255},
         {255, 0, 255, 255},
         {1, 0, 1, 1}},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 1}},
        {"ORANGE",
         Color3B::ORANGE,
         Color4B::ORANGE,
         Color4F::ORANGE,
         {255, 127, 0},
         {255, 127, 0, 255},
         {1, 0.5f, 0, 1}},
        {"GRAY",
         Color3B::GRAY,
         Color4B::GRAY,
         Color4F::GRAY,
         {166, 166, 166},
         {166, 166, 166, 255},
         {0.65f, 0.65f, 0.65f, 1}},
    };
    EXPECT_EQ(9u, sizeof(rows) / sizeof(rows[0]));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.c3 == r.e3);
        EXPECT_TRUE(r.c4 == r.e4);
        EXPECT_TRUE(r.cf == r.ef);
    }
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}

TEST(Colors, ConversionsTruncate)
{
    Color3B half(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    EXPECT_TRUE(half == Color3B(127, 127, 127));
    EXPECT_TRUE(Color3B(Color4F::WHITE) == Color3B::WHITE);
    Color4B gray(Color4F::GRAY);
    // 165.75 truncates to 165, one below the byte constant, so the converted gray and
    // Color4B::GRAY differ.
    EXPECT_TRUE(gray == Color4B(165, 165, 165, 255));
    EXPECT_FALSE(gray == Color4B::GRAY);
    EXPECT_TRUE(Color4B(Color3B::RED, 7) == Color4B(255, 0, 0, 7));
    EXPECT_TRUE(Color3B(Color4B(1, 2, 3, 4)) == Color3B(1, 2, 3));
    Color4F f(Color4B(255, 0, 51, 255));
    EXPECT_EQ(1.0f, f.r);
    EXPECT_EQ(51 / 255.0f, f.b);
    // Out-of-range components keep their low 8 bits instead of an undefined conversion.
    EXPECT_TRUE(Color3B(Color4F(2.0f, -0.5f, 1e20f, 1.0f)) == Color3B(254, 129, 255));
    EXPECT_TRUE(Color3B() == Color3B::BLACK);
    // The default Color4B has alpha 0, so unlike the default Color3B it does not equal its BLACK
    // constant, whose alpha is 255.
    EXPECT_TRUE(Color4B() == Color4B(0, 0, 0, 0));
}

TEST(Colors, MixedComparisonsAreNotSymmetric)
{
    const Color4F halfRed(0.5f, 0.0f, 0.0f, 1.0f);
    const Color3B byteRed(127, 0, 0);
    // With the float colour on the left the values match as bytes, since 0.5 * 255 truncates to
    // 127. The other way round they are compared as floats, and 127 / 255 is about 0.498.
    EXPECT_TRUE(halfRed == byteRed);
    EXPECT_FALSE(byteRed == halfRed) << "127/255 is not 0.5";
    EXPECT_TRUE(byteRed != halfRed);

    EXPECT_TRUE(Color3B::WHITE == Color4B::WHITE);
    EXPECT_TRUE(Color4B::WHITE == Color3B::WHITE);
    // A Color3B has no alpha and counts as opaque, so it equals a four-part colour only when that
    // one has full alpha.
    EXPECT_FALSE(Color3B::BLACK == Color4B(0, 0, 0, 0));
    EXPECT_FALSE(Color4B(0, 0, 0, 0) == Color3B::BLACK);

    // For Color4B the order works the other way: the byte colour on the left gives equality, the
    // float colour on the left does not.
    EXPECT_TRUE(Color4B(127, 0, 0, 255) == halfRed);
    EXPECT_FALSE(halfRed == Color4B(127, 0, 0, 255));
    EXPECT_TRUE(Color4F::WHITE == Color4B::WHITE);
    EXPECT_TRUE(Color3B::WHITE == Color4F::WHITE);
    EXPECT_FALSE(Color3B::WHITE == Color4F(1, 1, 1, 0.5f));
    EXPECT_FALSE(Color4F(1, 1, 1, 0.5f) == Color3B::WHITE);
}
