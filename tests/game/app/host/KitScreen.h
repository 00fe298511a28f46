#pragma once
// The kit's layouts against a screenshot of a 1334 x 750 run (the 16:9 phone class): a
// control's button rectangles, a tap at a rectangle's centre for a script, and pixel counts
// inside a rectangle.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/RgbaImage.h"
#include "tests/support/TempDir.h"

namespace kitscreen {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

constexpr int kWidth = 1334, kHeight = 750;
// Screen pixels of a point of the 1136 x 640 layout space of a 16:9 screen.
constexpr float kLayoutX = float(kWidth) / 1136.0f, kLayoutY = float(kHeight) / 640.0f;

// A layout file of the kit the build generated.
inline std::string KitLayout(const char* file) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    return zvtest::ReadFile(std::string(build ? build : ".") + "/kit/data/xml_ui/scr16to9/iphone/eng/" + file);
}

// Every button row of a control in a layout file: its <x>, <y>, <w>, <h>, in row order.
inline std::vector<Rect> LayoutButtons(const std::string& xml, const std::string& control) {
    std::vector<Rect> rows;
    const size_t at = xml.find("<" + control + ">");
    if (at == std::string::npos) return rows;
    const size_t end = xml.find("</" + control + ">", at);
    auto value = [&](size_t from, const char* tag) {
        const std::string open = std::string("<") + tag + ">";
        const size_t p = xml.find(open, from);
        return p == std::string::npos || p > end ? -1.0f : std::stof(xml.substr(p + open.size()));
    };
    for (size_t p = xml.find("<ButtonDatas>", at); p != std::string::npos && p < end;
         p = xml.find("<ButtonDatas>", p + 1))
        rows.push_back({value(p, "x"), value(p, "y"), value(p, "w"), value(p, "h")});
    return rows;
}

// The first button of a control; false when the control has none of some size.
inline bool LayoutButton(const std::string& xml, const std::string& control, Rect* out) {
    const std::vector<Rect> rows = LayoutButtons(xml, control);
    if (rows.empty()) return false;
    *out = rows[0];
    return out->w > 0 && out->h > 0;
}

// The centre of a layout rectangle in screen pixels, "x y" for a script line.
inline std::string TapAt(const Rect& r) {
    return std::to_string(int((r.x + r.w / 2) * kLayoutX)) + " " + std::to_string(int((r.y + r.h / 2) * kLayoutY));
}

inline bool Dark(uint32_t rgba) { return (rgba >> 24) < 80 && ((rgba >> 16) & 0xFF) < 80 && ((rgba >> 8) & 0xFF) < 80; }
inline bool Bright(uint32_t rgba) {
    return (rgba >> 24) > 200 && ((rgba >> 16) & 0xFF) > 200 && ((rgba >> 8) & 0xFF) > 200;
}
inline bool Yellow(uint32_t rgba) {
    return (rgba >> 24) > 200 && ((rgba >> 16) & 0xFF) > 150 && ((rgba >> 8) & 0xFF) < 80;
}

inline int CountPixels(const zvp::RgbaImage& img, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += test(img.At(x, y)) ? 1 : 0;
    return n;
}

inline int DarkPixels(const zvp::RgbaImage& img, int x0, int y0, int x1, int y1) {
    return CountPixels(img, x0, y0, x1, y1, Dark);
}

// Pixels inside a layout rectangle that pass a test.
inline int CountInside(const zvp::RgbaImage& img, const Rect& r, bool (*test)(uint32_t)) {
    return CountPixels(img, int(r.x * kLayoutX), int(r.y * kLayoutY), int((r.x + r.w) * kLayoutX),
                       int((r.y + r.h) * kLayoutY), test);
}

} // namespace kitscreen
