#include "tests/gallery/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "game/engine/rendercore/KitPlaceholder.h"

namespace gallery {

namespace {

double Channel(uint32_t c) {
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t rgb) {
    return 0.2126 * Channel(rgb >> 16) + 0.7152 * Channel(rgb >> 8) + 0.0722 * Channel(rgb);
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

// The glyph cells of the fonts run above and below the letters: the part of a box that
// letters fill is taken as its middle, a sixth of its height in from the top and bottom.
TlProbeBox Letters(const TlProbeBox& b) {
    const float h = (b.y1 - b.y0) / 6.0f;
    return {b.x0 + 1.0f, b.y0 + h, b.x1 - 1.0f, b.y1 - h};
}

// The letters as the frame shows them: the pixels of the text's colour in its box (the cells
// of some faces run well beyond their letters); the box's middle when none are found (a
// picture's own colours, a text faded out).
TlProbeBox InkBox(const TlProbeText& t, const zvp::RgbaImage& frame) {
    const uint32_t ink = t.colour & 0xFFFFFFu;
    const int x0 = std::max(0, int(t.box.x0)), x1 = std::min(frame.width, int(std::ceil(t.box.x1)));
    const int y0 = std::max(0, int(t.box.y0)), y1 = std::min(frame.height, int(std::ceil(t.box.y1)));
    TlProbeBox b = {1e30f, 1e30f, -1e30f, -1e30f};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Distance(frame.At(x, y) >> 8, ink) <= 40) {
                b = {std::min(b.x0, float(x)), std::min(b.y0, float(y)), std::max(b.x1, float(x + 1)),
                     std::max(b.y1, float(y + 1))};
                ++n;
            }
    // Letters cover a good part of their box; a few pixels of the colour are the background's.
    const int area = std::max(1, (x1 - x0) * (y1 - y0));
    if (n * 200 < area) return Letters(t.box);
    // Soft edges of two lines may touch without their letters meeting.
    return {b.x0 + 1.0f, b.y0 + 1.0f, b.x1 - 1.0f, b.y1 - 1.0f};
}

bool Intersect(const TlProbeBox& a, const TlProbeBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool Contains(const TlProbeBox& outer, const TlProbeBox& inner, float slack) {
    return inner.x0 >= outer.x0 - slack && inner.x1 <= outer.x1 + slack && inner.y0 >= outer.y0 - slack &&
           inner.y1 <= outer.y1 + slack;
}

bool OnFrame(const TlProbeBox& b, const zvp::RgbaImage& frame) {
    return b.x1 > 0 && b.y1 > 0 && b.x0 < float(frame.width) && b.y0 < float(frame.height);
}

std::string Describe(const TlProbeText& t) {
    char where[96];
    std::snprintf(where, sizeof where, " at (%.0f,%.0f)-(%.0f,%.0f)", t.box.x0, t.box.y0, t.box.x1, t.box.y1);
    return "\"" + Narrow(t.text) + "\"" + where;
}

TlProbeBox Meet(const TlProbeBox& a, const TlProbeBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Pixels of a colour, and all pixels, in a box of the frame.
std::pair<int, int> InkIn(const zvp::RgbaImage& frame, const TlProbeBox& b, uint32_t ink, int within = 40) {
    const int x0 = std::max(0, int(std::floor(b.x0))), x1 = std::min(frame.width, int(std::ceil(b.x1)));
    const int y0 = std::max(0, int(std::floor(b.y0))), y1 = std::min(frame.height, int(std::ceil(b.y1)));
    int n = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            if (Distance(frame.At(x, y) >> 8, ink) <= within) ++n;
    return {n, all};
}

// The middle colour of what is not ink in a strip of the frame; false when the strip holds
// too little of it to tell.
bool BackColour(const zvp::RgbaImage& frame, int x0, int y0, int x1, int y1, uint32_t ink, uint32_t* out) {
    x0 = std::max(0, x0), x1 = std::min(frame.width, x1), y0 = std::max(0, y0), y1 = std::min(frame.height, y1);
    std::vector<uint32_t> r, g, b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t rgb = frame.At(x, y) >> 8;
            if (Distance(rgb, ink) <= 96) continue;
            r.push_back(rgb >> 16 & 0xFF), g.push_back(rgb >> 8 & 0xFF), b.push_back(rgb & 0xFF);
        }
    if (r.size() < 3) return false;
    const auto mid = [](std::vector<uint32_t>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    *out = mid(r) << 16 | mid(g) << 8 | mid(b);
    return true;
}

std::string DescribeShape(const TlProbeShape& s) {
    char where[96];
    std::snprintf(where, sizeof where, "a shape at (%.0f,%.0f)-(%.0f,%.0f)", s.box.x0, s.box.y0, s.box.x1, s.box.y1);
    return where;
}

// An edge of a shape under a text that runs through its letters and shows on the frame: the
// colours either side of it differ. x: a vertical edge at `at`, else a horizontal one.
bool EdgeThrough(const TlProbeText& text, const TlProbeBox& letters, const TlProbeShape& s, bool vertical, float at,
                 uint32_t ink, const zvp::RgbaImage& frame, const std::vector<TlProbeShape>& shapes,
                 bool seams = true) {
    const float lo = vertical ? letters.x0 : letters.y0, hi = vertical ? letters.x1 : letters.y1;
    if (!(at > lo + 2.0f && at < hi - 2.0f)) return false;
    // A seam between two tiles of one picture (a band, a pattern) is no edge.
    for (const TlProbeShape& o : shapes) {
        if (!seams || &o == &s || o.cover || o.depth != s.depth) continue;
        const bool abuts = vertical ? (std::abs(o.box.x0 - at) < 0.5f || std::abs(o.box.x1 - at) < 0.5f) &&
                                          o.box.y0 < s.box.y1 && s.box.y0 < o.box.y1
                                    : (std::abs(o.box.y0 - at) < 0.5f || std::abs(o.box.y1 - at) < 0.5f) &&
                                          o.box.x0 < s.box.x1 && s.box.x0 < o.box.x1;
        if (abuts) return false;
    }
    // The edge must run along a good part of the letters, not touch a corner.
    const float a0 = vertical ? std::max(letters.y0, s.box.y0) : std::max(letters.x0, s.box.x0);
    const float a1 = vertical ? std::min(letters.y1, s.box.y1) : std::min(letters.x1, s.box.x1);
    const float along = vertical ? letters.y1 - letters.y0 : letters.x1 - letters.x0;
    if (a1 - a0 < std::min(0.4f * along, 24.0f)) return false;
    // An opaque plate between the shape and the text (a dialog's panel over the menu under
    // it) hides the edge wherever it covers it: what the frame shows there beside the letters
    // is their own soft edge, not the shape's.
    const TlProbeBox run =
        vertical ? TlProbeBox{at - 2.0f, a0, at + 2.0f, a1} : TlProbeBox{a0, at - 2.0f, a1, at + 2.0f};
    for (const TlProbeShape& o : shapes) {
        if (&o == &s || o.cover || !o.flat || o.alpha < 0.99f) continue;
        if (!tlProbeDrawnOver(o.depth, o.order, s.depth, s.order) ||
            tlProbeDrawnOver(o.depth, o.order, text.depth, text.order))
            continue;
        if (o.box.x0 <= run.x0 && o.box.y0 <= run.y0 && o.box.x1 >= run.x1 && o.box.y1 >= run.y1) return false;
    }
    const int e = int(std::lround(at)), b0 = int(std::ceil(a0)), b1 = int(std::floor(a1));
    uint32_t before = 0, after = 0;
    const bool known =
        vertical
            ? BackColour(frame, e - 2, b0, e, b1, ink, &before) && BackColour(frame, e, b0, e + 2, b1, ink, &after)
            : BackColour(frame, b0, e - 2, b1, e, ink, &before) && BackColour(frame, b0, e, b1, e + 2, ink, &after);
    return known && Distance(before, after) > 24;
}

// The lowest pixel row of a text's letters on the frame (the base line of capitals and
// digits): the last row of its box where a good part of the row is ink; -1 when none is.
float InkBottom(const TlProbeText& t, const zvp::RgbaImage& frame) {
    const uint32_t ink = t.colour & 0xFFFFFFu;
    const int x0 = std::max(0, int(t.box.x0)), x1 = std::min(frame.width, int(std::ceil(t.box.x1)));
    const int y0 = std::max(0, int(t.box.y0)), y1 = std::min(frame.height, int(std::ceil(t.box.y1)));
    for (int y = y1 - 1; y >= y0; --y) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += Distance(frame.At(x, y) >> 8, ink) <= 40 ? 1 : 0;
        if (n >= 2 && n * 20 >= x1 - x0) return float(y);
    }
    return -1.0f;
}

// The colour of a picture's words on the frame: of the pixels in the middle of its box, one
// of those farthest in lightness from the ground just round the box.
uint32_t WordInk(const TlProbeBox& box, const zvp::RgbaImage& frame) {
    std::vector<double> ground;
    const int gx0 = int(std::floor(box.x0)) - 6, gx1 = int(std::ceil(box.x1)) + 6;
    const int gy0 = int(std::floor(box.y0)) - 6, gy1 = int(std::ceil(box.y1)) + 6;
    for (int y = std::max(0, gy0); y < std::min(frame.height, gy1); ++y)
        for (int x = std::max(0, gx0); x < std::min(frame.width, gx1); ++x) {
            const bool ring = x < gx0 + 4 || x >= gx1 - 4 || y < gy0 + 4 || y >= gy1 - 4;
            if (ring) ground.push_back(Luminance(frame.At(x, y) >> 8));
        }
    double g = 0.0;
    if (!ground.empty()) {
        std::nth_element(ground.begin(), ground.begin() + long(ground.size() / 2), ground.end());
        g = ground[ground.size() / 2];
    }
    const TlProbeBox l = Letters(box);
    std::vector<std::pair<double, uint32_t>> far;
    for (int y = std::max(0, int(l.y0)); y < std::min(frame.height, int(std::ceil(l.y1))); ++y)
        for (int x = std::max(0, int(l.x0)); x < std::min(frame.width, int(std::ceil(l.x1))); ++x) {
            const uint32_t rgb = frame.At(x, y) >> 8;
            far.push_back({std::abs(Luminance(rgb) - g), rgb});
        }
    if (far.empty()) return 0xFFFFFFu;
    // Not the very farthest: a stray pixel of an outline or of what shows through.
    const size_t at = far.size() * 49 / 50;
    std::nth_element(far.begin(), far.begin() + long(at), far.end());
    return far[at].second;
}

// Under a cover of another layer: the screen behind a dialog (a dialog's own words under its
// own fade are the dialog's, and read as such).
bool Dimmed(const TlProbeFrame& probe, float depth, int layer) {
    for (const TlProbeCover& c : probe.covers)
        if (c.depth < depth && !(layer == TL_PROBE_DIALOG && c.layer == TL_PROBE_DIALOG)) return true;
    return false;
}

// How much of what lies at `depth` the covers over it let through (1 nothing over it).
double ShowsThrough(const TlProbeFrame& probe, float depth) {
    double through = 1.0;
    for (const TlProbeCover& c : probe.covers)
        if (c.depth < depth) through *= 1.0 - double(c.alpha);
    return through;
}

// The most channels of the pixels of a small square of the frame: -1 when it is off the frame.
int Brightest(const zvp::RgbaImage& frame, int cx, int cy, int half, int* darkest) {
    if (cx - half < 0 || cy - half < 0 || cx + half >= frame.width || cy + half >= frame.height) return -1;
    int most = 0, least = 255;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            const uint32_t rgb = frame.At(x, y) >> 8;
            const int m = std::max({int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)});
            most = std::max(most, m);
            least = std::min(least, m);
        }
    if (darkest != nullptr) *darkest = least;
    return most;
}

// A picture drawn whole whose shape stands in a box of black: each of its corners the frame
// shows is black while the ground just outside it and the picture's middle are not.
bool BlackBox(const TlProbeShape& s, const zvp::RgbaImage& frame) {
    const float w = s.box.x1 - s.box.x0, h = s.box.y1 - s.box.y0;
    if (w < 48.0f || h < 48.0f) return false;
    int seen = 0, black = 0;
    for (int cx = 0; cx < 2; ++cx)
        for (int cy = 0; cy < 2; ++cy) {
            const float x = cx == 0 ? s.box.x0 : s.box.x1, y = cy == 0 ? s.box.y0 : s.box.y1;
            const int in = cx == 0 ? 1 : -1, down = cy == 0 ? 1 : -1;
            const int inside =
                Brightest(frame, int(std::lround(x)) + 4 * in, int(std::lround(y)) + 4 * down, 1, nullptr);
            int outsideDark = 0;
            const int outside =
                Brightest(frame, int(std::lround(x)) - 5 * in, int(std::lround(y)) - 5 * down, 1, &outsideDark);
            if (inside < 0 || outside < 0) continue;
            ++seen;
            if (inside <= 16 && outsideDark >= 40) ++black;
        }
    if (seen < 2 || black != seen) return false;
    // A picture, not a black plate: a good part of what the frame shows of it is not black.
    int shown = 0, bright = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const int x = int(s.box.x0 + (s.box.x1 - s.box.x0) * float(i) / 8.0f);
            const int y = int(s.box.y0 + (s.box.y1 - s.box.y0) * float(j) / 8.0f);
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            const uint32_t rgb = frame.At(x, y) >> 8;
            ++shown;
            bright += std::max({int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}) >= 40 ? 1 : 0;
        }
    return shown > 0 && bright * 10 >= shown * 3;
}

// Two boxes of the same size within a fiftieth of their width of each other.
bool SamePlace(const TlProbeBox& a, const TlProbeBox& b) {
    const float slack = std::max(1.0f, (a.x1 - a.x0) / 50.0f);
    return std::abs(a.x0 - b.x0) <= slack && std::abs(a.x1 - b.x1) <= slack && std::abs(a.y0 - b.y0) <= slack &&
           std::abs(a.y1 - b.y1) <= slack;
}

} // namespace

std::string Narrow(const std::wstring& text) {
    std::string s;
    for (wchar_t c : text) s += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
    return s;
}

namespace {

double LuminanceRatio(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

// The pixels a text's contrast is read from: its box and two pixels round it, on the frame.
struct PixelSpan {
    int x0, x1, y0, y1;
};
PixelSpan AroundText(const TlProbeText& text, const zvp::RgbaImage& frame) {
    return {std::max(0, int(std::floor(text.box.x0)) - 2), std::min(frame.width, int(std::ceil(text.box.x1)) + 2),
            std::max(0, int(std::floor(text.box.y0)) - 2), std::min(frame.height, int(std::ceil(text.box.y1)) + 2)};
}

} // namespace

double ContrastRatio(uint32_t a, uint32_t b) { return LuminanceRatio(Luminance(a), Luminance(b)); }

namespace {

// Letters in an edge of their own (light letters in a dark outline) are read against the
// edge, whatever lies behind it. Along the letters' rim (their pixels next to one that is not
// theirs) each pixel is taken with the best contrast found right next to it, and the
// text with the contrast three in four of its rim pixels reach: an edge carries the letters
// only where it runs all round them. Letters with no edge find their soft rim and the ground
// there, no more than the ground alone gives. 1 when the box holds too few letter pixels.
double EdgeContrast(const TlProbeText& text, const zvp::RgbaImage& frame) {
    const uint32_t ink = text.colour & 0xFFFFFFu;
    const auto [x0, x1, y0, y1] = AroundText(text, frame);
    if (x1 - x0 < 3 || y1 - y0 < 3) return 1.0;
    const int w = x1 - x0, h = y1 - y0;
    const double fore = Luminance(ink);
    std::vector<char> letter(size_t(w) * size_t(h), 0);
    std::vector<double> against(size_t(w) * size_t(h), 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = frame.At(x0 + x, y0 + y) >> 8;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            letter[i] = Distance(rgb, ink) <= 48;
            if (Distance(rgb, ink) <= 96) continue;
            const double back = Luminance(rgb);
            against[i] = LuminanceRatio(back, fore);
        }
    const auto at = [&](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    // A text on a ground of its own colour has no rim of letters to follow: the ground's
    // edge (a plate's border) is no edge of the letters.
    const TlProbeBox l = Letters(text.box);
    int inLetters = 0, area = 0;
    for (int y = std::max(y0, int(l.y0)); y < std::min(y1, int(std::ceil(l.y1))); ++y)
        for (int x = std::max(x0, int(l.x0)); x < std::min(x1, int(std::ceil(l.x1))); ++x, ++area)
            inLetters += letter[at(x - x0, y - y0)];
    if (area == 0 || inLetters * 10 >= area * 6) return 1.0;
    std::vector<double> rim;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!letter[at(x, y)]) continue;
            const bool inner = x > 0 && y > 0 && x + 1 < w && y + 1 < h && letter[at(x - 1, y)] &&
                               letter[at(x + 1, y)] && letter[at(x, y - 1)] && letter[at(x, y + 1)];
            if (inner) continue;
            double best = 1.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h) best = std::max(best, against[at(nx, ny)]);
                }
            rim.push_back(best);
        }
    if (rim.size() < 8) return 1.0;
    std::nth_element(rim.begin(), rim.begin() + long(rim.size() / 4), rim.end());
    return rim[rim.size() / 4];
}

double GroundContrast(const TlProbeText& text, const zvp::RgbaImage& frame) {
    const uint32_t ink = text.colour & 0xFFFFFFu;
    const auto [x0, x1, y0, y1] = AroundText(text, frame);
    std::vector<double> behind, all;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t rgb = frame.At(x, y) >> 8;
            const double l = Luminance(rgb);
            all.push_back(l);
            // Far from the ink in some channel: what the text stands on, not its letters or
            // their soft edges.
            if (Distance(rgb, ink) > 96) behind.push_back(l);
        }
    if (all.empty()) return 21.0;
    // The letters' own rows mostly of the ink's colour, and so either side of the text: the
    // text stands on a ground of its colour (white on a pale plate), whatever darker border
    // runs round the plate.
    {
        const TlProbeBox l = Letters(text.box);
        const auto mostly = [&](const TlProbeBox& b) {
            const auto [near, area] = InkIn(frame, b, ink, 96);
            return area > 0 && near * 10 >= area * 6;
        };
        if (mostly(l) && mostly({l.x0 - 8.0f, l.y0, l.x0 - 1.0f, l.y1}) &&
            mostly({l.x1 + 1.0f, l.y0, l.x1 + 8.0f, l.y1})) {
            std::vector<double> ground;
            for (int y = std::max(0, int(l.y0)); y < std::min(frame.height, int(std::ceil(l.y1))); ++y)
                for (int x = std::max(0, int(l.x0)); x < std::min(frame.width, int(std::ceil(l.x1))); ++x)
                    ground.push_back(Luminance(frame.At(x, y) >> 8));
            std::nth_element(ground.begin(), ground.begin() + long(ground.size() / 2), ground.end());
            const double back = ground[ground.size() / 2], fore = Luminance(ink);
            return LuminanceRatio(back, fore);
        }
    }
    // Hardly anything apart from the ink's colour: the text stands on its own colour.
    std::vector<double>& pick = behind.size() * 7 >= all.size() ? behind : all;
    std::nth_element(pick.begin(), pick.begin() + long(pick.size() / 2), pick.end());
    const double back = pick[pick.size() / 2], fore = Luminance(ink);
    return LuminanceRatio(back, fore);
}

} // namespace

double TextContrast(const TlProbeText& text, const zvp::RgbaImage& frame) {
    if (!OnFrame(text.box, frame)) return 21.0;
    return std::max(GroundContrast(text, frame), EdgeContrast(text, frame));
}

std::vector<Finding> CheckScreen(const TlProbeFrame& probe, const zvp::RgbaImage& frame,
                                 const std::vector<KitPlaceholder>& placeholders, const std::vector<WordPicture>& words,
                                 const std::vector<FocusTarget>& focus) {
    std::vector<Finding> out;
    // The pictures of words, as texts of their own, each its own item, in the colour the
    // frame shows them.
    std::vector<TlProbeText> pictured;
    for (size_t i = 0; i < probe.shapes.size(); ++i) {
        const TlProbeShape& s = probe.shapes[i];
        if (s.slot < 0 || s.cover || s.alpha < 0.05f || !OnFrame(s.box, frame)) continue;
        for (const WordPicture& w : words) {
            const auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
            if (w.slot != s.slot ||
                (!w.anyPart && !(near(w.u0, s.u0) && near(w.v0, s.v0) && near(w.u1, s.u1) && near(w.v1, s.v1))))
                continue;
            TlProbeText t;
            t.text = w.text;
            t.box = s.box;
            t.colour = 0xFF000000u | WordInk(s.box, frame);
            t.item = -1 - int(i);
            t.depth = s.depth;
            t.order = s.order;
            t.layer = s.layer;
            pictured.push_back(t);
            break;
        }
    }
    std::vector<const TlProbeText*> all, texts, dimmed;
    for (const TlProbeText& t : probe.texts) all.push_back(&t);
    for (const TlProbeText& t : pictured) all.push_back(&t);
    const std::set<const TlProbeText*> pictures = [&] {
        std::set<const TlProbeText*> p;
        for (const TlProbeText& t : pictured) p.insert(&t);
        return p;
    }();
    const auto isWord = [&](const TlProbeText* t) { return pictures.count(t) != 0; };
    // A text that an opaque plate drawn over it hides whole (a notice's ground over the menu
    // it stands on) is not on the screen at all.
    const auto hiddenWhole = [&](const TlProbeText* t) {
        for (const TlProbeShape& s : probe.shapes)
            if (!s.cover && s.flat && s.alpha >= 0.99f && s.box.x0 <= t->box.x0 && s.box.y0 <= t->box.y0 &&
                s.box.x1 >= t->box.x1 && s.box.y1 >= t->box.y1 &&
                tlProbeDrawnOver(s.depth, s.order, t->depth, t->order))
                return true;
        return false;
    };
    for (const TlProbeText* t : all) {
        // Blank texts, texts slid off the screen and texts hidden whole show nothing.
        bool blank = true;
        for (wchar_t c : t->text) blank = blank && (c == L' ');
        if (blank || !OnFrame(t->box, frame) || (t->colour >> 24) == 0 || hiddenWhole(t)) continue;
        // A text under an overlay's fade or dim is the background of the overlay's screen;
        // it still shows through a dim that lets a tenth of it through.
        if (!Dimmed(probe, t->depth, t->layer)) {
            texts.push_back(t);
        } else if (ShowsThrough(probe, t->depth) >= 0.1) {
            dimmed.push_back(t);
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const TlProbeText& a = *texts[i];
            const TlProbeText& b = *texts[j];
            if (a.item == b.item || !Intersect(InkBox(a, frame), InkBox(b, frame))) continue;
            // Two copies of one picture of words met where they stand as one (the countdown's
            // word slides in as two copies that meet in the middle) read as that one word.
            if (isWord(&a) && isWord(&b) && a.text == b.text && SamePlace(a.box, b.box)) continue;
            // A picture of words belongs to the layer that drew it (a race's message, a
            // countdown's word): over a text, or over a copy of itself apart from it, it is
            // another layer's.
            out.push_back({isWord(&a) || isWord(&b) ? "layers" : "overlap", Describe(a) + " over " + Describe(b)});
        }
    // A text over one of the screen behind the dialog, whose letters show through the dim
    // where no plate of the dialog hides them.
    for (const TlProbeText* t : texts)
        for (const TlProbeText* d : dimmed) {
            const TlProbeBox on = Meet(InkBox(*t, frame), Letters(d->box));
            if (on.x1 - on.x0 < 2.0f || on.y1 - on.y0 < 2.0f) continue;
            bool plated = false;
            for (const TlProbeShape& o : probe.shapes)
                plated =
                    plated || (!o.cover && o.flat && o.alpha >= 0.99f &&
                               tlProbeDrawnOver(o.depth, o.order, d->depth, d->order) && Contains(o.box, on, 0.0f));
            if (!plated) out.push_back({"layers", Describe(*t) + " over " + Describe(*d) + " seen through the dim"});
        }
    for (const TlProbeText* t : texts) {
        const float cx = (t->box.x0 + t->box.x1) / 2.0f, cy = (t->box.y0 + t->box.y1) / 2.0f;
        const TlProbeContainer* best = nullptr;
        // A text written in a panel's scope is held to that panel wherever it falls: a line
        // that ran wholly out of its frame has its middle in none.
        for (const TlProbeContainer& c : probe.containers)
            if (t->panel != 0 && c.id == t->panel) best = &c;
        for (const TlProbeContainer& c : probe.containers) {
            if (t->panel != 0) break;
            if (!(cx >= c.box.x0 && cx <= c.box.x1 && cy >= c.box.y0 && cy <= c.box.y1)) continue;
            // A frame under an overlay's fade or dim belongs to the screen behind it.
            if (Dimmed(probe, c.depth, TL_PROBE_OTHER)) continue;
            const float area = (c.box.x1 - c.box.x0) * (c.box.y1 - c.box.y0);
            if (best == nullptr || area < (best->box.x1 - best->box.x0) * (best->box.y1 - best->box.y0)) best = &c;
        }
        if (best != nullptr && !Contains(best->box, Letters(t->box), 1.0f)) {
            char box[96];
            std::snprintf(box, sizeof box, " leaves its %s (%.0f,%.0f)-(%.0f,%.0f)",
                          best->kind == 0 ? "frame" : "panel", best->box.x0, best->box.y0, best->box.x1, best->box.y1);
            out.push_back({"outside", Describe(*t) + box});
        }
        if (!Contains({0, 0, float(frame.width), float(frame.height)}, Letters(t->box), 1.0f))
            out.push_back({"outside", Describe(*t) + " leaves the screen"});
        // The edge of a panel or frame under the text, its own or one of the screen behind a
        // dialog seen through the dim, running through its letters.
        for (const TlProbeContainer& c : probe.containers) {
            if (&c == best || !tlProbeDrawnOver(t->depth, t->order, c.depth, -1)) continue;
            TlProbeShape edge;
            edge.box = c.box;
            edge.depth = c.depth;
            edge.order = -1;
            const TlProbeBox letters = InkBox(*t, frame);
            const uint32_t ink = t->colour & 0xFFFFFFu;
            if (!Intersect(c.box, letters)) continue;
            const bool cut = EdgeThrough(*t, letters, edge, true, c.box.x0, ink, frame, probe.shapes, false) ||
                             EdgeThrough(*t, letters, edge, true, c.box.x1, ink, frame, probe.shapes, false) ||
                             EdgeThrough(*t, letters, edge, false, c.box.y0, ink, frame, probe.shapes, false) ||
                             EdgeThrough(*t, letters, edge, false, c.box.y1, ink, frame, probe.shapes, false);
            if (!cut) continue;
            char box[96];
            std::snprintf(box, sizeof box, " across the edge of the %s (%.0f,%.0f)-(%.0f,%.0f)",
                          c.kind == 0 ? "frame" : "panel", c.box.x0, c.box.y0, c.box.x1, c.box.y1);
            out.push_back({"edge", Describe(*t) + box});
            break;
        }
        // What is drawn over a text hides the letters it covers; an edge of what lies under it
        // (a plate, a button, a picture, a panel's line) cuts through them.
        const uint32_t ink = t->colour & 0xFFFFFFu;
        // The letters the frame shows stop where something covers them: what is drawn over
        // is measured against the whole line.
        const TlProbeBox letters = InkBox(*t, frame), line = Letters(t->box);
        const auto [inkAll, areaAll] = InkIn(frame, line, ink);
        std::string hidden, edge, layered;
        int hiddenMore = 0, edgeMore = 0, layeredMore = 0;
        const auto note = [](std::string* first, int* more, const std::string& what) {
            if (first->empty()) {
                *first = what;
            } else {
                ++*more;
            }
        };
        for (const TlProbeShape& s : probe.shapes) {
            if (s.figure) {
                // The scene's figure lies under the whole 2D layer: a text standing on it cuts
                // through it even where a button's plate under the text hides its outline.
                const TlProbeBox on = Meet(s.box, letters);
                if (on.x1 - on.x0 >= 2.0f && on.y1 - on.y0 >= 2.0f)
                    note(&edge, &edgeMore, Describe(*t) + " across the scene's figure, " + DescribeShape(s));
                continue;
            }
            if (s.cover || !Intersect(s.box, line) || (isWord(t) && s.order == t->order)) continue;
            if (tlProbeDrawnOver(s.depth, s.order, t->depth, t->order)) {
                // A line drawn across a word hides what it covers as a plate does.
                const TlProbeBox hid = Meet(s.box, line);
                if (s.alpha < 0.5f || hid.x1 - hid.x0 < 2.0f || hid.y1 - hid.y0 < 2.0f ||
                    (hid.x1 - hid.x0) * (hid.y1 - hid.y0) < 24.0f)
                    continue;
                const auto [inkHid, areaHid] = InkIn(frame, hid, ink);
                // The text's letters show elsewhere but not where the shape lies.
                if (inkAll * 50 >= areaAll && inkHid * 400 < areaHid) {
                    // Under a plate of another layer's (a race's message under a menu's button
                    // over it): two layers' words stacked, the nearer hiding the other.
                    if (s.layer != t->layer)
                        note(&layered, &layeredMore, Describe(*t) + " under another layer's " + DescribeShape(s));
                    else
                        note(&hidden, &hiddenMore, Describe(*t) + " under " + DescribeShape(s));
                }
                continue;
            }
            if (s.alpha < 0.3f || !Intersect(s.box, letters)) continue;
            const bool cut = EdgeThrough(*t, letters, s, true, s.box.x0, ink, frame, probe.shapes) ||
                             EdgeThrough(*t, letters, s, true, s.box.x1, ink, frame, probe.shapes) ||
                             EdgeThrough(*t, letters, s, false, s.box.y0, ink, frame, probe.shapes) ||
                             EdgeThrough(*t, letters, s, false, s.box.y1, ink, frame, probe.shapes);
            if (cut) note(&edge, &edgeMore, Describe(*t) + " across the edge of " + DescribeShape(s));
        }
        const auto more = [](int n) { return n > 0 ? " and " + std::to_string(n) + " more" : std::string(); };
        if (!hidden.empty()) out.push_back({"hidden", hidden + more(hiddenMore)});
        if (!layered.empty()) out.push_back({"layers", layered + more(layeredMore)});
        if (!edge.empty()) out.push_back({"edge", edge + more(edgeMore)});
        const double contrast = TextContrast(*t, frame);
        if (contrast < 3.0) {
            char ratio[48];
            std::snprintf(ratio, sizeof ratio, " contrast %.2f:1", contrast);
            out.push_back({"contrast", Describe(*t) + ratio});
        }
    }
    // A name or number appended to a message row (the slot, the blocks a save needs) stands
    // on the row's base line: the lowest rows of their letters meet.
    for (const TlProbeText* row : texts) {
        if (row->text.rfind(L"message row ", 0) != 0) continue;
        const float rowBottom = InkBottom(*row, frame);
        for (const TlProbeText* t : texts) {
            if (t == row || t->box.x0 < row->box.x1 - 4.0f || t->box.x0 > row->box.x1 + 80.0f ||
                t->box.y1 < row->box.y0 || t->box.y0 > row->box.y1)
                continue;
            const float bottom = InkBottom(*t, frame);
            if (rowBottom < 0.0f || bottom < 0.0f || std::abs(bottom - rowBottom) <= 2.0f) continue;
            char off[64];
            std::snprintf(off, sizeof off, " %.0f pixels off the base line of ", bottom - rowBottom);
            out.push_back({"baseline", Describe(*t) + off + Describe(*row)});
            break;
        }
    }
    for (const TlProbeShape& s : probe.shapes) {
        if (s.slot < 0 || s.flat || s.cover || s.alpha < 0.9f || Dimmed(probe, s.depth, s.layer)) continue;
        if (BlackBox(s, frame))
            out.push_back({"opaque", "a picture in a box of black where it should be clear, " + DescribeShape(s)});
    }
    // A dialog lies over the menu it opened from: nothing the menu queues is drawn over
    // anything of the dialog's.
    struct Entry {
        TlProbeBox box;
        float depth;
        int order;
        std::string what;
    };
    std::vector<Entry> menu, dialog;
    for (const TlProbeText& t : probe.texts)
        if (t.layer == TL_PROBE_MENU || t.layer == TL_PROBE_DIALOG)
            (t.layer == TL_PROBE_MENU ? menu : dialog).push_back({t.box, t.depth, t.order, Describe(t)});
    for (const TlProbeShape& s : probe.shapes)
        if ((s.layer == TL_PROBE_MENU || s.layer == TL_PROBE_DIALOG) && s.alpha > 0.0f)
            (s.layer == TL_PROBE_MENU ? menu : dialog).push_back({s.box, s.depth, s.order, DescribeShape(s)});
    int over = 0;
    std::string first;
    for (const Entry& m : menu)
        for (const Entry& d : dialog)
            if (OnFrame(m.box, frame) && Intersect(m.box, d.box) &&
                tlProbeDrawnOver(m.depth, m.order, d.depth, d.order)) {
                if (over++ == 0) first = "the menu's " + m.what + " over the dialog's " + d.what;
                break;
            }
    if (over > 0) out.push_back({"order", first + (over > 1 ? " and " + std::to_string(over - 1) + " more" : "")});
    // A focus target is drawn when a text, or a shape of about a button's size (not the
    // screen's ground, a band or a page's picture behind everything), lies where it is; the
    // cursor itself is no drawing of the button's. A shape counts only when the most of it
    // lies on the target and it is not a small piece of it: a panel's edge running past it,
    // or a tile of the band's pattern behind it, is not the button's own.
    for (const FocusTarget& f : focus) {
        if (!OnFrame(f.box, frame) || f.box.Empty()) continue;
        const float area = (f.box.x1 - f.box.x0) * (f.box.y1 - f.box.y0);
        bool drawn = false;
        for (const TlProbeText* t : texts) drawn = drawn || Intersect(Letters(t->box), f.box);
        for (const TlProbeShape& sh : probe.shapes) {
            if (drawn) break;
            if (sh.cover || sh.cursor || sh.figure || sh.alpha < 0.3f || !Intersect(sh.box, f.box) ||
                Dimmed(probe, sh.depth, sh.layer))
                continue;
            const float shapeArea = (sh.box.x1 - sh.box.x0) * (sh.box.y1 - sh.box.y0);
            const float onTarget = (std::min(sh.box.x1, f.box.x1) - std::max(sh.box.x0, f.box.x0)) *
                                   (std::min(sh.box.y1, f.box.y1) - std::max(sh.box.y0, f.box.y0));
            drawn = shapeArea <= 8.0f * area && shapeArea >= 0.2f * area && onTarget >= 0.5f * shapeArea;
        }
        if (drawn) continue;
        char where[128];
        std::snprintf(where, sizeof where, "the focus target \"%s\" at (%.0f,%.0f)-(%.0f,%.0f) has nothing drawn",
                      f.name.c_str(), f.box.x0, f.box.y0, f.box.x1, f.box.y1);
        out.push_back({"cursor", where});
    }
    // The lit items of the screen in front, each named by the text standing in its frame.
    {
        // A list of rows in columns (a name and its value on each row) lights its chosen row
        // across: the lit cells of one line of such a table are that one row. It is a table
        // when another line holds unlit frames in the same columns; a lone line of tabs is
        // not, and two of its tabs lit are two items.
        const auto oneLine = [](const TlProbeBox& a, const TlProbeBox& b) {
            return std::abs(a.y0 - b.y0) <= 2.0f && std::abs(a.y1 - b.y1) <= 2.0f;
        };
        const auto oneColumn = [](const TlProbeBox& a, const TlProbeBox& b) { return a.x0 < b.x1 && b.x0 < a.x1; };
        const auto sameRow = [&](const TlProbeContainer& a, const TlProbeContainer& b) {
            if (a.layer != b.layer || !oneLine(a.box, b.box) || oneColumn(a.box, b.box)) return false;
            for (const TlProbeContainer& c : probe.containers) {
                if (c.lit || c.layer != a.layer || oneLine(c.box, a.box) || !oneColumn(c.box, a.box)) continue;
                for (const TlProbeContainer& d : probe.containers)
                    if (!d.lit && d.layer == a.layer && &d != &c && oneLine(d.box, c.box) && oneColumn(d.box, b.box))
                        return true;
            }
            return false;
        };
        std::vector<const TlProbeContainer*> rows;
        std::vector<std::string> lit;
        for (const TlProbeContainer& c : probe.containers) {
            if (!c.lit || !OnFrame(c.box, frame) || Dimmed(probe, c.depth, c.layer)) continue;
            bool counted = false;
            for (const TlProbeContainer* r : rows) counted = counted || sameRow(*r, c);
            rows.push_back(&c);
            if (counted) continue;
            std::string name;
            for (const TlProbeText& t : probe.texts) {
                const float cx = (t.box.x0 + t.box.x1) / 2.0f, cy = (t.box.y0 + t.box.y1) / 2.0f;
                if (cx >= c.box.x0 && cx <= c.box.x1 && cy >= c.box.y0 && cy <= c.box.y1) {
                    name = "\"" + Narrow(t.text) + "\" ";
                    break;
                }
            }
            char where[64];
            std::snprintf(where, sizeof where, "at (%.0f,%.0f)-(%.0f,%.0f)", c.box.x0, c.box.y0, c.box.x1, c.box.y1);
            lit.push_back(name + where);
        }
        if (lit.size() > 1) {
            std::string what = std::to_string(lit.size()) + " items lit:";
            for (const std::string& l : lit) what += " " + l + ";";
            what.pop_back();
            out.push_back({"lights", what});
        }
    }
    std::vector<std::string> seen;
    for (const TlProbePlaceholder& p : probe.placeholders) {
        if (!OnFrame(p.box, frame)) continue;
        char colour[32];
        std::snprintf(colour, sizeof colour, "fill #%06X %dx%d", unsigned(p.colour), p.width, p.height);
        std::string name = std::string("a placeholder (") + colour + ")";
        int best = 1 << 30;
        for (const KitPlaceholder& k : placeholders) {
            // A picture the game scales keeps its exact paint but not its size.
            const bool sized = k.width == p.width && k.height == p.height;
            const int d = Distance(Quelm::RenderCore::KitPlaceholderColour(uint32_t(k.id)), uint32_t(p.colour));
            if ((sized ? d <= 12 : d == 0) && d < best) {
                best = d;
                name = k.name + " #" + std::to_string(k.id);
            }
        }
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        out.push_back({"placeholder", name});
    }
    return out;
}

} // namespace gallery
