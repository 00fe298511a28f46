/*
 * Stores a colour as three bytes, four bytes or four floats, with conversions and equality tests
 * between the three. Only a conversion from Color3B, which adds an alpha, is implicit; the others
 * must be written out. Each pairing has its own comparison operators, so mixed colours compare
 * without a cast.
 */
#pragma once
// The runtime's colour records and the shared empty text.
#include <string>

namespace netlib {

// Declared here and defined once in Types.cpp, so all users share one object.
extern const std::string STD_STRING_EMPTY;

// Color3B takes references to both types before they are defined.
struct Color4B;
struct Color4F;

struct Color3B {
    // constexpr so that the named constants are set before any dynamic initialiser runs.
    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(unsigned char _r, unsigned char _g, unsigned char _b) : r(_r), g(_g), b(_b) {}
    explicit Color3B(const Color4B& color);
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& right) const;
    bool operator==(const Color4B& right) const;
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color3B& right) const;
    bool operator!=(const Color4B& right) const;
    bool operator!=(const Color4F& right) const;

    unsigned char r;
    unsigned char g;
    unsigned char b;

    // Only declared here: a type is incomplete inside its own braces, so the constants are defined
    // in Types.cpp.
    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// The default is black with alpha 0, fully transparent, while a Color3B converts to alpha 255.
struct Color4B {
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(unsigned char _r, unsigned char _g, unsigned char _b, unsigned char _a)
        : r(_r), g(_g), b(_b), a(_a)
    {
    }
    // Not explicit, so a Color3B can be passed where a Color4B is expected.
    Color4B(const Color3B& color, unsigned char _a = 255);
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& right) const;
    bool operator==(const Color3B& right) const;
    bool operator==(const Color4F& right) const;
    bool operator!=(const Color4B& right) const;
    bool operator!=(const Color3B& right) const;
    bool operator!=(const Color4F& right) const;

    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// The usual range is 0..1, but no constructor clamps: a component of 2 is stored as 2.
struct Color4F {
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float _r, float _g, float _b, float _a) : r(_r), g(_g), b(_b), a(_a) {}
    Color4F(const Color3B& color, float _a = 1.0f);
    // Maps 0..255 onto 0..1, alpha included.
    explicit Color4F(const Color4B& color);

    bool operator==(const Color4F& right) const;
    bool operator==(const Color3B& right) const;
    bool operator==(const Color4B& right) const;
    bool operator!=(const Color4F& right) const;
    bool operator!=(const Color3B& right) const;
    bool operator!=(const Color4B& right) const;

    float r;
    float g;
    float b;
    float a;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

} // namespace netlib
