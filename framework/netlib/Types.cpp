/*
 * Converts colours between byte and float form, compares them across forms and defines the named
 * constants. Bytes become floats by division by 255, and floats become bytes through toByte, which
 * drops the fraction. In comparisons with a Color3B, which has no alpha, the other side must be
 * fully opaque. The inequality operators all negate the matching equality, so a change there
 * carries over.
 */
#include "framework/netlib/Types.h"

#include <cmath>

namespace netlib {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this file.
const std::string STD_STRING_EMPTY;

namespace {

// Component times 255, truncated toward zero, low 8 bits kept. The float-to-int cast is
// bounded first: a component far outside 0..1 must not be an undefined conversion.
unsigned char toByte(float component)
{
    // The product is taken in single precision, as the components are stored.
    double v = component * 255.0f;
    // NaN fails both range tests below and would reach the cast, so it is answered first.
    if (std::isnan(v)) {
        return 0;
    }
    // 2147483648 is the first value too large for an int.
    if (v >= 2147483648.0) {
        v = 2147483647.0;
    } else if (v <= -2147483649.0) {
        // The lower limit is one further out, since anything above -2147483649 truncates to a
        // value an int can hold.
        v = -2147483648.0;
    }
    // 1.0 gives 255 and 0.5 gives 127 (from 127.5). Values outside 0..1 wrap instead of
    // saturating: 2.0 gives 510, kept as 254.
    return static_cast<unsigned char>(static_cast<int>(v));
}

} // namespace

// ---- Color3B ---------------------------------------------------------------------------

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}
// Alpha is dropped, not blended into the components.
Color3B::Color3B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)) {}

bool Color3B::operator==(const Color3B& right) const
{
    return r == right.r && g == right.g && b == right.b;
}

bool Color3B::operator==(const Color4B& right) const
{
    return r == right.r && g == right.g && b == right.b && 255 == right.a;
}

// Compares as floats and exactly: the byte 127 equals 127/255.0f but not 0.5f.
bool Color3B::operator==(const Color4F& right) const
{
    return right.a == 1.0f && Color4F(*this) == right;
}

bool Color3B::operator!=(const Color3B& right) const
{
    return !(*this == right);
}
bool Color3B::operator!=(const Color4B& right) const
{
    return !(*this == right);
}
bool Color3B::operator!=(const Color4F& right) const
{
    return !(*this == right);
}

// ---- Color4B ---------------------------------------------------------------------------

Color4B::Color4B(const Color3B& color, unsigned char _a) : r(color.r), g(color.g), b(color.b), a(_a) {}
Color4B::Color4B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)), a(toByte(color.a))
{
}

bool Color4B::operator==(const Color4B& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool Color4B::operator==(const Color3B& right) const
{
    return r == right.r && g == right.g && b == right.b && a == 255;
}

// Compares as bytes, so a component matches every float that truncates to it.
bool Color4B::operator==(const Color4F& right) const
{
    return *this == Color4B(right);
}

bool Color4B::operator!=(const Color4B& right) const
{
    return !(*this == right);
}
bool Color4B::operator!=(const Color3B& right) const
{
    return !(*this == right);
}
bool Color4B::operator!=(const Color4F& right) const
{
    return !(*this == right);
}

// ---- Color4F ---------------------------------------------------------------------------

Color4F::Color4F(const Color3B& color, float _a) : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(_a)
{
}
Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f)
{
}

bool Color4F::operator==(const Color4F& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

// Here the float side is reduced to bytes, so 0.5f matches 127. The operand order therefore
// decides the precision of a mixed comparison.
bool Color4F::operator==(const Color3B& right) const
{
    return a == 1.0f && Color3B(*this) == right;
}

// The byte side is widened and the comparison is exact, unlike the one with Color4B on the left.
bool Color4F::operator==(const Color4B& right) const
{
    return *this == Color4F(right);
}

bool Color4F::operator!=(const Color4F& right) const
{
    return !(*this == right);
}
bool Color4F::operator!=(const Color3B& right) const
{
    return !(*this == right);
}
bool Color4F::operator!=(const Color4B& right) const
{
    return !(*this == right);
}

// ---- named constants -------------------------------------------------------------------

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
// 0.5 converts to 127, the green of the byte constants.
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
// 0.65 times 255 is 165.75, which toByte cuts to 165, while the byte constants hold 166.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

} // namespace netlib
