// The screen checks on small frames of known content: each kind of fault is found, and a
// clean screen has no finding.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/engine/rendercore/KitPlaceholder.h"
#include "game/engine/textureloader/CommonTexture.h"
#include "tests/gallery/ScreenCheck.h"

namespace {

// A frame of one colour (0xRRGGBB) with rectangles of others.
struct Paint {
    // The far sides are exclusive: a Paint of {20, 10, 100, 90} colours x 20 to 99 and y 10 to 89.
    // Probe boxes are given with the same numbers, so a shape and its paint can share one
    // rectangle.
    int x0, y0, x1, y1;
    uint32_t rgb;
};

// Builds the presented frame by hand, 200 by 100 pixels. For each pixel the paints are tried in
// order and the last one that covers it wins, so the order of a case's paints is its drawing
// order. Parts of a paint beyond the frame are dropped, since the loop visits the frame's own
// pixels alone.
zvp::RgbaImage Frame(uint32_t background, const std::vector<Paint>& paints = {}) {
    zvp::RgbaImage f;
    f.width = 200;
    f.height = 100;
    f.pixels.resize(size_t(f.width) * size_t(f.height) * 4u);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            uint32_t c = background;
            for (const Paint& p : paints)
                if (x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1) c = p.rgb;
            // Four bytes a pixel, red first, rows packed without padding; the alpha is full, as on
            // a presented frame.
            uint8_t* px = &f.pixels[(size_t(y) * size_t(f.width) + size_t(x)) * 4u];
            px[0] = uint8_t(c >> 16);
            px[1] = uint8_t(c >> 8);
            px[2] = uint8_t(c);
            px[3] = 0xFF;
        }
    return f;
}

// Makes the probe's record of a text and paints nothing. A case must paint the letters itself,
// through Letters, or the record and the frame will disagree. The colour carries alpha in its top
// byte, unlike the 0xRRGGBB of Paint. Fields not set here, such as depth, order, layer and panel,
// keep their defaults until the case sets them.
TlProbeText Text(const wchar_t* s, float x0, float y0, float x1, float y1, uint32_t argb, int item) {
    TlProbeText t;
    t.text = s;
    t.box = {x0, y0, x1, y1};
    t.colour = argb;
    t.item = item;
    return t;
}

// Letters of the text's colour in its box: thin strokes, as a font draws them.
std::vector<Paint> Letters(float x0, float y0, float x1, float y1, uint32_t rgb) {
    std::vector<Paint> p;
    // Strokes two pixels wide, one every five, kept three rows clear of the top and bottom. For
    // the box 20,20 to 80,40 they start at x 21, 26 and so on up to 76, twelve in all, on rows 23
    // to 36. Cases that place an edge at x 50 rely on this: it falls between the strokes at 46 and
    // 51.
    for (int x = int(x0) + 1; x + 2 < int(x1); x += 5) p.push_back({x, int(y0) + 3, x + 2, int(y1) - 3, rgb});
    return p;
}

// Reduces findings to their kinds. Two findings of one kind count as one here, so a case states
// which kinds are found and not how many of each.
std::set<std::string> Kinds(const std::vector<gallery::Finding>& findings) {
    std::set<std::string> k;
    for (const auto& f : findings) k.insert(f.kind);
    return k;
}

// Runs a table of small scenes through CheckScreen. Each case pairs a probe, what was queued, with
// paints, what the frame shows, and names the exact set of kinds expected; one kind too many fails
// as surely as one missing. Many cases come in pairs that differ in a single value, so that a
// failure points to the rule that value drives.
TEST(ScreenCheck, FindsEachKindOfFaultAndNothingOnACleanScreen) {
    struct Case {
        const char* name;
        TlProbeFrame probe;
        uint32_t background;
        std::vector<Paint> paints;
        std::set<std::string> expected;
        // The defaults let a case leave out these last two members in its braces; the fields
        // before them are filled by position, so a new field belongs at the end.
        std::vector<gallery::WordPicture> words = {};
        std::vector<gallery::FocusTarget> focus = {};
    };
    // The letters of the box 20,20 to 80,40, shared by most cases below. A text with another box
    // needs its own call to Letters.
    auto white = Letters(20, 20, 80, 40, 0xFFFFFF);
    std::vector<Case> cases;
    {
        Case c{"white text on black is clean", {}, 0x000000, white, {}};
        c.probe.texts.push_back(Text(L"PLAY", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        cases.push_back(c);
    }
    {
        // The boxes share x 30 to 80 and y 22 to 40 and belong to items 1 and 2.
        Case c{"two items over each other", {}, 0x000000, white, {"overlap"}};
        c.probe.texts.push_back(Text(L"AAA", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.push_back(Text(L"RECORDS", 30, 22, 90, 42, 0xFFFFFFFFu, 2));
        cases.push_back(c);
    }
    {
        // The boxes share x 35 to 40, but both carry item 1, and pieces of one item may touch.
        Case c{"the letters of one item touch", {}, 0x000000, white, {}};
        c.probe.texts.push_back(Text(L"A", 20, 20, 40, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.push_back(Text(L"B", 35, 20, 60, 40, 0xFFFFFFFFu, 1));
        cases.push_back(c);
    }
    {
        // Two items again, yet the boxes share just rows 36 to 40 of their 20. A glyph cell is
        // taller than its letters, so this much must not count as an overlap.
        Case c{"lines whose glyph cells only touch", {}, 0x000000, white, {}};
        c.probe.texts.push_back(Text(L"LINE ONE", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.push_back(Text(L"LINE TWO", 20, 36, 80, 56, 0xFFFFFFFFu, 2));
        cases.push_back(c);
    }
    {
        // The text's middle, (50, 30), lies in the frame, which starts at y 28, so the frame is
        // held to contain it; the rows from 20 to 28 stick out.
        Case c{"a label across its frame's top edge", {}, 0x000000, white, {"outside"}};
        c.probe.texts.push_back(Text(L"EXIT", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.containers.push_back({{10, 28, 120, 60}, 0});
        cases.push_back(c);
    }
    {
        Case c{"a label inside its frame", {}, 0x000000, white, {}};
        c.probe.texts.push_back(Text(L"EXIT", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.containers.push_back({{10, 10, 120, 60}, 0});
        cases.push_back(c);
    }
    // A panel's own line held to it by the scope it was written in, its middle out of the
    // panel (below it) or in another, larger one.
    const auto panelLine = [&](const char* name, TlProbeBox panel, std::set<std::string> expected) {
        // The text is tied to its panel by the number 7, set on both. The full-frame container
        // holds the text whole, so a finding can come from the panel with that id alone.
        Case c{name, {}, 0x000000, white, expected};
        c.probe.texts.push_back(Text(L"DISPLAY SPEED", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().panel = 7;
        c.probe.containers.push_back({{0, 0, 200, 100}, 1});
        TlProbeContainer own{panel, 1};
        own.id = 7;
        c.probe.containers.push_back(own);
        cases.push_back(c);
    };
    // The panel ends at y 16 and the text starts at 20, so the middle rule would pick the larger
    // container and find nothing; the id is what gives the finding.
    panelLine("a panel's line below its panel, inside a larger one", {10, 2, 120, 16}, {"outside"});
    // Here the middle is inside the panel, but the text starts at x 20, ten pixels left of the
    // panel's side.
    panelLine("a panel's line past its panel's side", {30, 10, 120, 50}, {"outside"});
    panelLine("a panel's line inside its panel", {10, 10, 120, 50}, {});
    {
        // The geometry of the label across its frame's top edge, told apart by depth, where a
        // smaller value is nearer. The cover at 0.1 lies between the frame at 0.5 and the text at
        // 0.05, so the frame no longer holds the text.
        Case c{"a frame under an overlay's dim holds no text over the dim", {}, 0x000000, white, {}};
        c.probe.texts.push_back(Text(L"and keep the taxi straight.", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().depth = 0.05f;
        c.probe.containers.push_back({{10, 28, 120, 60}, 0, 0.5f});
        c.probe.covers.push_back({{0, 0, 200, 100}, 0.1f});
        cases.push_back(c);
    }
    {
        // The same again with the frame at 0.06, nearer than the cover at 0.1. Nothing separates
        // it from the text now, and the finding must come back.
        Case c{"a frame over the dim still holds its text", {}, 0x000000, white, {"outside"}};
        c.probe.texts.push_back(Text(L"EXIT", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().depth = 0.05f;
        c.probe.containers.push_back({{10, 28, 120, 60}, 0, 0.06f});
        c.probe.covers.push_back({{0, 0, 200, 100}, 0.1f});
        cases.push_back(c);
    }
    {
        // White against this cream has a ratio of about 1.1, far below the 3 that is asked for.
        Case c{"white on cream", {}, 0xFFF4DC, white, {"contrast"}};
        c.probe.texts.push_back(Text(L"ENTRY", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        cases.push_back(c);
    }
    {
        // The plate's dark border runs through the text's cell above and below its letters.
        Case c{"white on a pale plate with a dark border", {}, 0x000000, {}, {"contrast"}};
        // The order matters: dark border, pale fill inside it, then the letters. The text's box
        // runs from y 12 to 48, so 12 of its 36 rows are dark and 24 pale. The middle lightness of
        // the box is therefore the pale one; an average or a darkest pixel would let the border
        // speak for the ground under the letters.
        c.paints.push_back({0, 14, 160, 46, 0x504030});
        c.paints.push_back({0, 18, 160, 42, 0xF4EEDC});
        for (const Paint& p : white) c.paints.push_back(p);
        c.probe.texts.push_back(Text(L"ZIP", 20, 12, 80, 48, 0xFFFFFFFFu, 1));
        cases.push_back(c);
    }
    {
        // The two yellows differ by 3 in green and in nothing else, so the ratio is barely over 1.
        // A test of equal colours would not do; the lightness has to be compared.
        Case c{"yellow on a yellow taxi", {}, 0xFFC800, Letters(20, 20, 80, 40, 0xFFC500), {"contrast"}};
        c.probe.texts.push_back(Text(L"ZIPVANE TAXI", 20, 20, 80, 40, 0xFFFFC500u, 1));
        cases.push_back(c);
    }
    {
        // Low contrast at the dark end: about 1.6 to 1. The letters are the darker side here, so
        // the ratio must work in either direction.
        Case c{"black on dark grey", {}, 0x303030, Letters(20, 20, 80, 40, 0x000000), {"contrast"}};
        c.probe.texts.push_back(Text(L"LOGO", 20, 20, 80, 40, 0xFF000000u, 1));
        cases.push_back(c);
    }
    {
        // Red letters on the grey road; the same letters in a dark edge of a pixel, as the
        // kit's printer fonts draw them, read on it; an edge round half the letters does not
        // carry the text.
        constexpr uint32_t kRoad = 0xB0B0B0, kRed = 0xFF0000;
        // Gives the first `strokes` letters a dark rim. Each rim is the stroke's rectangle grown
        // by a pixel on every side, so the stroke 21 to 23 gets 20 to 24. The letters are pushed
        // after all the rims and so stay whole on top of them.
        const auto edged = [&](int strokes) {
            std::vector<Paint> p;
            const std::vector<Paint> letters = Letters(20, 20, 80, 40, kRed);
            for (size_t i = 0; i < letters.size(); ++i)
                if (int(i) < strokes) {
                    const Paint& l = letters[i];
                    p.push_back({l.x0 - 1, l.y0 - 1, l.x1 + 1, l.y1 + 1, 0x100808});
                }
            for (const Paint& l : letters) p.push_back(l);
            return p;
        };
        // Twelve strokes, so the half-edged case rims the first six. Red on the road is about 1.8
        // to 1 and fails, while red on the rim is nearly 5 to 1 and passes, but that counts only
        // when the rim runs round all the letters.
        const int all = int(Letters(20, 20, 80, 40, kRed).size());
        const struct {
            const char* name;
            int strokes;
            bool faint;
        } kEdges[] = {{"red on the grey road", 0, true},
                      {"red in a dark edge on the grey road", all, false},
                      {"red with a dark edge round half its letters", all / 2, true}};
        for (const auto& e : kEdges) {
            Case c{e.name, {}, kRoad, edged(e.strokes), {}};
            if (e.faint) c.expected = {"contrast"};
            c.probe.texts.push_back(Text(L"your record", 20, 20, 80, 40, 0xFF000000u | kRed, 1));
            cases.push_back(c);
        }
    }
    {
        Case c{"a placeholder picture", {}, 0x000000, {}, {"placeholder"}};
        TlProbePlaceholder p;
        // As a 16-bit copy keeps the paint of picture 813.
        p.colour = int(Quelm::RenderCore::KitPlaceholderColour(813) ^ 0x030102u);
        // The size of the texture, by which the kit's list is matched; the box below is where the
        // picture lies on the screen and may have other proportions.
        p.width = 64;
        p.height = 32;
        p.box = {10, 10, 60, 60};
        c.probe.placeholders.push_back(p);
        cases.push_back(c);
    }
    {
        // White on white would fail for contrast if it were measured. The box ends at x -200, so
        // it has no pixel on the frame.
        Case c{"a text slid off the screen is not checked", {}, 0xFFFFFF, {}, {}};
        c.probe.texts.push_back(Text(L"GONE", -300, 20, -200, 40, 0xFFFFFFFFu, 1));
        cases.push_back(c);
    }
    {
        // The text at 0.5 lies behind the cover at 0.1 and is left out, although it is white on a
        // white frame.
        Case c{"a text under an overlay's dim is background", {}, 0xFFFFFF, {}, {}};
        c.probe.texts.push_back(Text(L"MAIN MENU", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().depth = 0.5f;
        c.probe.covers.push_back({{0, 0, 200, 100}, 0.1f});
        cases.push_back(c);
    }
    {
        // The same white frame and cover, with the text at 0.05 in front of the cover. It is
        // measured and must fail, which shows that the case before it passes for its depth alone.
        Case c{"a text over the dim is checked", {}, 0xFFFFFF, {}, {"contrast"}};
        c.probe.texts.push_back(Text(L"Don't register.", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().depth = 0.05f;
        c.probe.covers.push_back({{0, 0, 200, 100}, 0.1f});
        cases.push_back(c);
    }
    // Shapes: a plate over or under a text, a dialog and its menu.
    const auto shape = [](float x0, float y0, float x1, float y1, float depth, int order, int layer = TL_PROBE_OTHER) {
        // Queues a shape without painting it. Depth decides what is in front, smaller being
        // nearer, and order breaks the tie between equal depths, the later one lying on top.
        TlProbeShape s;
        s.box = {x0, y0, x1, y1};
        s.depth = depth;
        s.order = order;
        s.layer = layer;
        return s;
    };
    // The box is fixed to the one `white` fills, so cases that use this text change its depth,
    // order and layer and nothing else.
    const auto textAt = [](float depth, int order, int layer = TL_PROBE_OTHER) {
        TlProbeText t = Text(L"EXIT", 20, 20, 80, 40, 0xFFFFFFFFu, 1);
        t.depth = depth;
        t.order = order;
        t.layer = layer;
        return t;
    };
    // The plate is painted last and starts at x 50, so it wipes out the strokes from 51 on: six of
    // the twelve stay visible.
    auto lettersThenPlate = white;
    lettersThenPlate.push_back({50, 10, 120, 50, 0xD0D0C0});
    {
        // Equal depths, so order decides: the plate at 2 lies over the text at 1.
        Case c{"a button drawn over half a text", {}, 0x000000, lettersThenPlate, {"hidden"}};
        c.probe.texts.push_back(textAt(0.5f, 1));
        c.probe.shapes.push_back(shape(50, 10, 120, 50, 0.5f, 2));
        cases.push_back(c);
    }
    // A notice's opaque ground over the menu it stands on: the menu's text it hides whole is
    // not seen, so the notice's line over it is no overlap; through a see-through plate it is.
    for (const float alpha : {1.0f, 0.5f}) {
        // The frame is the same for both alphas and shows no letter of the menu's text. Only the
        // alpha in the probe differs, so the outcome has to come from it.
        auto notice = std::vector<Paint>{{10, 10, 190, 90, 0x182030}};
        for (const Paint& p : Letters(30, 22, 90, 42, 0xFFFFFF)) notice.push_back(p);
        Case c{alpha == 1.0f ? "a text an opaque plate hides whole, under a line on the plate"
                             : "a text under a see-through plate, under a line on the plate",
               {},
               0x000000,
               notice,
               alpha == 1.0f ? std::set<std::string>{} : std::set<std::string>{"overlap"}};
        // From back to front: the menu's text at 0.9, the ground at 0.09, the notice's line at
        // 0.08. The two text boxes share x 30 to 80 and y 22 to 40, which is an overlap unless the
        // ground between them hides the first text entirely.
        c.probe.texts.push_back(textAt(0.9f, 1));
        TlProbeShape ground = shape(10, 10, 190, 90, 0.09f, 2);
        ground.flat = true;
        ground.alpha = alpha;
        c.probe.shapes.push_back(ground);
        TlProbeText line = Text(L"DISPLAY SPEED", 30, 22, 90, 42, 0xFFFFFFFFu, 2);
        line.depth = 0.08f;
        line.order = 3;
        c.probe.texts.push_back(line);
        cases.push_back(c);
    }
    {
        // The line has the lower order, 0 against 1, but the nearer depth, 0.4 against 0.5, and so
        // lies over the text. Depth must be compared before order. It takes rows 29 to 31 out of
        // strokes that run from 23 to 36.
        Case c{"a line drawn through a word", {}, 0x000000, white, {"hidden"}};
        c.paints.push_back({10, 29, 120, 32, 0x808080});
        c.probe.texts.push_back(textAt(0.5f, 1));
        c.probe.shapes.push_back(shape(10, 29, 120, 32, 0.4f, 0));
        cases.push_back(c);
    }
    {
        // The probe puts this shape over the whole text, but the frame still shows the letters
        // intact. Lying on top is no fault by itself; the pixels must show that letters are gone.
        Case c{"a cursor frame over a text that shows through it", {}, 0x000000, white, {}};
        c.probe.texts.push_back(textAt(0.5f, 1));
        c.probe.shapes.push_back(shape(15, 15, 85, 45, 0.5f, 2));
        cases.push_back(c);
    }
    // The plate starts at x 50, inside the text's 20 to 80, and the letters are painted over it,
    // so its left edge shows between two strokes.
    auto plateThenLetters = std::vector<Paint>{{50, 0, 200, 100, 0x3050A0}};
    for (const Paint& p : white) plateThenLetters.push_back(p);
    {
        Case c{"a text across the edge of a plate under it", {}, 0x000000, plateThenLetters, {"edge"}};
        c.probe.texts.push_back(textAt(0.5f, 2));
        c.probe.shapes.push_back(shape(50, 0, 200, 100, 0.5f, 1));
        cases.push_back(c);
    }
    {
        // The advice notice's fill over the menu behind it: the menu's edges do not show
        // through it, whatever a letter's soft edge beside one looks like.
        Case c{"an edge under an opaque plate the text stands on", {}, 0x000000, plateThenLetters, {}};
        // From back to front by order, all at one depth: the plate whose edge lies at x 50, the
        // fill, the text. The paints still show that edge, so a check of the frame alone would
        // report it. What clears it is the flat fill between them, which covers the whole text
        // box.
        c.probe.texts.push_back(textAt(0.5f, 3));
        c.probe.shapes.push_back(shape(50, 0, 200, 100, 0.5f, 1));
        TlProbeShape fill = shape(10, 10, 190, 90, 0.5f, 2);
        fill.flat = true;
        c.probe.shapes.push_back(fill);
        cases.push_back(c);
    }
    {
        // The plate's sides are the frame's own, so none of them passes through the text.
        Case c{"a text on a plate wider than it", {}, 0x3050A0, white, {}};
        c.probe.texts.push_back(textAt(0.5f, 2));
        c.probe.shapes.push_back(shape(0, 0, 200, 100, 0.6f, 1));
        cases.push_back(c);
    }
    {
        Case c{"a text on the seam of two tiles of a band", {}, 0x3050A0, white, {}};
        // Put first in the list so that the letters stay on top. The two tiles differ by 8 in blue
        // alone, too little to count as an edge, although the probe has two shapes that meet at x
        // 50 in the middle of the text.
        c.paints.insert(c.paints.begin(), {0, 0, 50, 100, 0x3050A8});
        c.probe.texts.push_back(textAt(0.5f, 3));
        c.probe.shapes.push_back(shape(0, 0, 50, 100, 0.6f, 1));
        c.probe.shapes.push_back(shape(50, 0, 200, 100, 0.6f, 2));
        cases.push_back(c);
    }
    {
        // The probe has an edge at x 50 but the frame is black on both sides of it. With the seam
        // above, this fixes the rule that a shape's edge must also show in the pixels.
        Case c{"an edge that does not show on the frame", {}, 0x000000, white, {}};
        c.probe.texts.push_back(textAt(0.5f, 2));
        c.probe.shapes.push_back(shape(50, 0, 200, 100, 0.6f, 1));
        cases.push_back(c);
    }
    // The driver of the select stage under a button: the plate hides the figure's outline,
    // so only the figure's own box tells that the button stands on it.
    auto figure = [&](float x0, float y0, float x1, float y1) {
        // Far behind everything at 1e9. The flag is what sets it apart from the shape above: its
        // edge counts without showing on the frame.
        TlProbeShape s = shape(x0, y0, x1, y1, 1e9f, 0);
        s.figure = true;
        return s;
    };
    {
        // The frame is one even colour behind the letters, so no pixel betrays the figure; its
        // box, x 45 to 60, inside the text's 20 to 80 is enough.
        Case c{"a button's text on the scene's figure", {}, 0x384050, white, {"edge"}};
        c.probe.texts.push_back(textAt(0.5f, 2));
        c.probe.shapes.push_back(figure(45, 0, 60, 100));
        cases.push_back(c);
    }
    {
        Case c{"a text beside the scene's figure", {}, 0x384050, white, {}};
        c.probe.texts.push_back(textAt(0.5f, 2));
        c.probe.shapes.push_back(figure(120, 0, 160, 100));
        cases.push_back(c);
    }
    // A dialog's panel over a menu button whose edge (x 50) falls on the soft edge of a
    // letter: the frame shows the letter's grey beside the edge, whatever lies under the panel.
    auto softLetterOnPanel = white;
    // Covers exactly the seventh stroke, x 51 to 53 on rows 23 to 36, with grey. Right beside x 50
    // it looks like the step in colour that a shape's edge would leave.
    softLetterOnPanel.push_back({51, 23, 53, 37, 0x707880});
    for (const float alpha : {1.0f, 0.8f}) {
        Case c{alpha == 1.0f ? "a text on an opaque panel over a button's edge"
                             : "a text on a translucent panel over a button's edge",
               {},
               0x283040,
               softLetterOnPanel,
               alpha == 1.0f ? std::set<std::string>{} : std::set<std::string>{"edge"}};
        // The text and the panel share depth 0.1 and are ordered 9 over 5; the button at 1.0 is
        // behind both. The frame is the same in both rounds, so an opaque flat panel must rule the
        // button's edge out, and one of alpha 0.8 must not.
        c.probe.texts.push_back(textAt(0.1f, 9));
        c.probe.shapes.push_back(shape(0, 0, 50, 100, 1.0f, 1)); // the menu's button
        TlProbeShape panel = shape(10, 5, 190, 95, 0.1f, 5);
        panel.alpha = alpha;
        panel.flat = true;
        c.probe.shapes.push_back(panel);
        cases.push_back(c);
    }
    {
        // The opaque panel's case without the flat mark. A picture may have clear texels through
        // which the button's edge shows, so it must not rule the edge out as a flat fill does.
        Case c{"a text on a picture over a button's edge", {}, 0x283040, softLetterOnPanel, {"edge"}};
        c.probe.texts.push_back(textAt(0.1f, 9));
        c.probe.shapes.push_back(shape(0, 0, 50, 100, 1.0f, 1));
        c.probe.shapes.push_back(shape(10, 5, 190, 95, 0.1f, 5)); // a sprite: its texels may be clear
        cases.push_back(c);
    }
    for (const int drop : {0, 6}) {
        auto rowAndSlot = white;
        // The slot name starts at x 82, two pixels after the row ends, and is as tall as the row.
        // A drop of 6 puts its bottom at 46 against 40; a drop of 0 keeps the two level.
        for (const Paint& p : Letters(82, 20 + float(drop), 95, 40 + float(drop), 0xFFFFFF)) rowAndSlot.push_back(p);
        Case c{drop == 0 ? "a slot name on its row's base line" : "a slot name below its row's base line",
               {},
               0x000000,
               rowAndSlot,
               drop == 0 ? std::set<std::string>{} : std::set<std::string>{"baseline"}};
        c.probe.texts.push_back(Text(L"message row 7", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.push_back(Text(L"A", 82, 20 + float(drop), 95, 40 + float(drop), 0xFFFFFFFFu, 2));
        cases.push_back(c);
    }
    {
        // The button lies inside the dialog's box at the same depth, and its order of 9 against 5
        // draws it later, on top.
        Case c{"a menu's button drawn over its dialog", {}, 0x000000, {}, {"order"}};
        c.probe.shapes.push_back(shape(10, 10, 190, 90, 0.1f, 5, TL_PROBE_DIALOG));
        c.probe.shapes.push_back(shape(100, 50, 150, 80, 0.1f, 9, TL_PROBE_MENU));
        cases.push_back(c);
    }
    {
        // The orders are unchanged, and the menu's button is still queued later. Its depth of 1.0
        // now puts it behind the dialog, so order alone must not raise the finding.
        Case c{"a menu under its dialog", {}, 0x000000, {}, {}};
        c.probe.shapes.push_back(shape(100, 50, 150, 80, 1.0f, 9, TL_PROBE_MENU));
        c.probe.shapes.push_back(shape(10, 10, 190, 90, 0.1f, 5, TL_PROBE_DIALOG));
        cases.push_back(c);
    }
    // Words seen through a dialog's dim, under the dialog's words or its plate.
    const auto cover = [](float depth, float alpha, int layer) {
        TlProbeCover c;
        c.box = {0, 0, 200, 100};
        c.depth = depth;
        c.alpha = alpha;
        c.layer = layer;
        return c;
    };
    for (const bool plate : {false, true}) {
        // The dimmed words grey on black; the dialog's white, lower and to the right.
        auto paints = Letters(20, 20, 80, 40, 0x404040);
        // Spans the whole box of the dimmed words, so none of their grey is left on the frame. It
        // goes in before the dialog's letters, which stand on it.
        if (plate) paints.push_back({10, 15, 120, 60, 0x283048});
        for (const Paint& p : Letters(40, 30, 110, 50, 0xFFFFFF)) paints.push_back(p);
        Case c{plate ? "a dialog's words on its plate over the dimmed menu"
                     : "a dialog's words over the dimmed menu's, seen through the dim",
               {},
               0x000000,
               paints,
               plate ? std::set<std::string>{} : std::set<std::string>{"layers"}};
        // The recorded colour is full white while the frame shows 0x404040: the probe holds a text
        // as it was queued, before the dim. The dim's alpha of 0.75 leaves a quarter of 255, about
        // 0x40.
        c.probe.texts.push_back(Text(L"NO ENTRY", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.texts.back().depth = 0.5f;
        c.probe.texts.back().layer = TL_PROBE_MENU;
        c.probe.covers.push_back(cover(0.2f, 0.75f, TL_PROBE_DIALOG));
        // The boxes share x 40 to 80 and y 30 to 40. The cover at 0.2 stands between the two
        // texts, so this is reported as layers and not as an overlap.
        c.probe.texts.push_back(Text(L"AAA has been registered", 40, 30, 110, 50, 0xFFFFFFFFu, 2));
        c.probe.texts.back().depth = 0.05f;
        c.probe.texts.back().layer = TL_PROBE_DIALOG;
        if (plate) {
            // At 0.1 the plate lies between the cover and the dialog's words at 0.05. Flat and
            // over all of the menu's text, it ends the finding.
            TlProbeShape p = shape(10, 15, 120, 60, 0.1f, 3, TL_PROBE_DIALOG);
            p.flat = true;
            c.probe.shapes.push_back(p);
        }
        cases.push_back(c);
    }
    {
        // The panel of the screen behind, grey through the dim from x 50 on.
        auto paints = std::vector<Paint>{{50, 0, 200, 100, 0x505050}};
        for (const Paint& p : white) paints.push_back(p);
        Case c{"a dialog's words across the edge of a dimmed panel", {}, 0x000000, paints, {"edge"}};
        c.probe.texts.push_back(textAt(0.05f, 9, TL_PROBE_DIALOG));
        // A container behind the cover does not have to hold a text in front of it, so nothing is
        // outside here. Its left side at x 50 still shows through the dim and crosses the text,
        // and that is the finding.
        c.probe.containers.push_back({{50, 0, 200, 100}, 1, 0.5f});
        c.probe.covers.push_back(cover(0.2f, 0.75f, TL_PROBE_DIALOG));
        cases.push_back(c);
    }
    // Pictures of words (slot 7 draws "GO!"): over a text, faint, and a dialog's own title under
    // the dialog's own dim; a sprite of another slot is no word.
    const auto picture = [&](float x0, float y0, float x1, float y1, int slot, int layer, float depth) {
        TlProbeShape p = shape(x0, y0, x1, y1, depth, 8, layer);
        p.slot = slot;
        return p;
    };
    // With anyPart set, the part's coordinates stay zero and the slot alone decides.
    const std::vector<gallery::WordPicture> go = {{7, 0, 0, 0, 0, true, L"GO!"}};
    {
        auto paints = white;
        for (const Paint& p : Letters(40, 26, 110, 46, 0xFFC000)) paints.push_back(p);
        // The picture's order of 8 puts it over the text at the same depth, and the two belong to
        // different layers. Their boxes share x 40 to 80 and y 26 to 40.
        Case c{"a picture of words over a text", {}, 0x000000, paints, {"layers"}, go};
        c.probe.texts.push_back(textAt(0.5f, 1, TL_PROBE_DIALOG));
        c.probe.shapes.push_back(picture(40, 26, 110, 46, 7, TL_PROBE_OTHER, 0.5f));
        cases.push_back(c);
        // Identical but for slot 8, which is not in the list of words, so the picture is an
        // ordinary sprite.
        Case other{"a picture of no words over a text", {}, 0x000000, paints, {}, go};
        other.probe.texts.push_back(textAt(0.5f, 1, TL_PROBE_DIALOG));
        other.probe.shapes.push_back(picture(40, 26, 110, 46, 8, TL_PROBE_OTHER, 0.5f));
        cases.push_back(other);
    }
    for (const uint32_t ink : {0x3A3010u, 0xFFD040u}) {
        Case c{
            ink == 0x3A3010u ? "a dialog's title faint under its own dim" : "a dialog's title bright under its own dim",
            {},
            0x000000,
            Letters(20, 20, 120, 60, ink),
            ink == 0x3A3010u ? std::set<std::string>{"contrast"} : std::set<std::string>{},
            go};
        // No text is recorded, so the ink has to be read from the frame: about 1.6 to 1 on black
        // for the first colour and over 14 for the second. The picture lies behind the cover, but
        // both are of the dialog's layer, and the faint title must be found all the same.
        c.probe.shapes.push_back(picture(20, 20, 120, 60, 7, TL_PROBE_DIALOG, 0.5f));
        c.probe.covers.push_back(cover(0.2f, 0.75f, TL_PROBE_DIALOG));
        cases.push_back(c);
    }
    // A picture's clear corners drawn black, a picture whose corners are the ground's, and a
    // black plate of a picture.
    for (const int kind : {0, 1, 2}) {
        // The three kinds share one shape and one ground and differ in the paint. Kind 0 has black
        // corners of ten pixels, kind 1 corners in the ground's own colour, kind 2 is black all
        // over. Black alone is no fault: it must stand in the corners of a picture that is
        // otherwise not black.
        std::vector<Paint> paints = {{20, 10, 100, 90, kind == 2 ? 0x000000u : 0x80A0FFu}};
        if (kind == 0)
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 10}, {90, 10}, {20, 80}, {90, 80}})
                paints.push_back({x, y, x + 10, y + 10, 0x000000});
        if (kind == 1)
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 10}, {90, 10}, {20, 80}, {90, 80}})
                paints.push_back({x, y, x + 10, y + 10, 0xC08040});
        Case c{kind == 0   ? "a picture in a box of black"
               : kind == 1 ? "a picture with clear corners"
                           : "a black picture",
               {},
               0xC08040,
               paints,
               kind == 0 ? std::set<std::string>{"opaque"} : std::set<std::string>{}};
        c.probe.shapes.push_back(picture(20, 10, 100, 90, 3, TL_PROBE_OTHER, 1.0f));
        cases.push_back(c);
    }
    // The controller's focus targets: a button drawn where it lies, one where only the
    // screen's ground (a band far wider than the button) and the cursor itself are.
    const auto ground = [&](float depth) {
        // A band of 200 by 70 that runs under the target of 50 by 20. It covers the target
        // completely, so covering it cannot be what makes a button count as drawn; the size has to
        // be close too.
        TlProbeShape g = shape(0, 10, 200, 80, depth, 0);
        g.flat = true;
        return g;
    };
    const auto cursorAt = [&](float x0, float y0) {
        // Marked as the cursor, so that it does not pass for the button it rests on.
        TlProbeShape k = shape(x0, y0, x0 + 8, y0 + 8, 0.1f, 9);
        k.cursor = true;
        return k;
    };
    const gallery::FocusTarget target{"Exit", {120, 40, 170, 60}};
    {
        Case c{"a focus target with its button drawn", {}, 0xF0E8D0, {}, {}};
        c.probe.shapes.push_back(ground(5.0f));
        // At 54 by 24 it is two pixels larger than the target on each side, near enough to be its
        // plate.
        c.probe.shapes.push_back(shape(118, 38, 172, 62, 1.0f, 1));
        c.probe.shapes.push_back(cursorAt(122, 46));
        c.focus = {target};
        cases.push_back(c);
    }
    {
        // No shape is queued at all; words inside the target's box are enough.
        Case c{"a focus target with its words drawn", {}, 0x000000, Letters(125, 42, 165, 58, 0xFFFFFF), {}};
        c.probe.texts.push_back(Text(L"EXIT", 125, 42, 165, 58, 0xFFFFFFFFu, 1));
        c.focus = {target};
        cases.push_back(c);
    }
    {
        // The first focus case with its button taken away: what is left, ground and cursor, must
        // not satisfy the target.
        Case c{"a focus target on the ground alone, the cursor on it", {}, 0xF0E8D0, {}, {"cursor"}};
        c.probe.shapes.push_back(ground(5.0f));
        c.probe.shapes.push_back(cursorAt(122, 46));
        c.focus = {target};
        cases.push_back(c);
    }
    {
        // A button of the menu under a dialog's dim is the dialog's ground, not the target's.
        Case c{"a dialog's focus target over a button of the menu under its dim", {}, 0x202020, {}, {"cursor"}};
        // The plate has the right size and place, but at 1.0 it is behind the cover at 0.5 and so
        // belongs to the menu under the dialog.
        c.probe.shapes.push_back(shape(118, 38, 172, 62, 1.0f, 1, TL_PROBE_MENU));
        c.probe.covers.push_back(cover(0.5f, 0.75f, TL_PROBE_DIALOG));
        c.focus = {target};
        cases.push_back(c);
    }
    // Lit frames: one on a screen, two, and one of the menu under the dim of a dialog with
    // its own.
    const auto litFrame = [](float x0, float y0, float x1, float y1, float depth, int layer) {
        TlProbeContainer f;
        f.box = {x0, y0, x1, y1};
        f.depth = depth;
        f.lit = true;
        f.layer = layer;
        return f;
    };
    {
        Case c{"one item lit", {}, 0x000000, {}, {}};
        c.probe.containers.push_back(litFrame(10, 10, 90, 30, 1.0f, TL_PROBE_MENU));
        // Left unlit, so that a second frame alone is no finding.
        c.probe.containers.push_back({{10, 40, 90, 60}, 0, 1.0f});
        cases.push_back(c);
    }
    {
        Case c{"EXIT and a tab both lit", {}, 0x000000, white, {"lights"}};
        c.probe.texts.push_back(Text(L"EXIT", 20, 20, 80, 40, 0xFFFFFFFFu, 1));
        c.probe.containers.push_back(litFrame(10, 15, 90, 45, 1.0f, TL_PROBE_MENU));
        // Both lit frames share rows 15 to 30, but no further row makes a table of them, so they
        // are two lit items.
        c.probe.containers.push_back(litFrame(120, 10, 150, 30, 1.0f, TL_PROBE_MENU));
        cases.push_back(c);
    }
    // A table of rows, a name and its value on each (SPECIAL's options), lights its chosen
    // row across; a lone line of tabs is no table.
    const auto unlitFrame = [&](float x0, float y0, float x1, float y1) {
        TlProbeContainer f = litFrame(x0, y0, x1, y1, 1.0f, TL_PROBE_MENU);
        f.lit = false;
        return f;
    };
    {
        // The second row is what makes this a table: its unlit frames stand under the lit ones,
        // around the same middles, x 50 and x 135. The two lit frames then count as one row,
        // though their widths differ from those below.
        Case c{"a table's chosen row lit across its name and its value", {}, 0x000000, {}, {}};
        c.probe.containers.push_back(litFrame(10, 10, 90, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(litFrame(120, 10, 150, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(unlitFrame(20, 40, 80, 60));
        c.probe.containers.push_back(unlitFrame(125, 40, 145, 60));
        cases.push_back(c);
    }
    {
        Case c{"a table's chosen row lit and another row's name", {}, 0x000000, {}, {"lights"}};
        c.probe.containers.push_back(litFrame(10, 10, 90, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(litFrame(120, 10, 150, 30, 1.0f, TL_PROBE_MENU));
        // Lit in the second row, while the first is already lit across. Belonging to a table
        // excuses one row and no more.
        c.probe.containers.push_back(litFrame(20, 40, 80, 60, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(unlitFrame(125, 40, 145, 60));
        c.probe.containers.push_back(unlitFrame(20, 70, 80, 90));
        c.probe.containers.push_back(unlitFrame(125, 70, 145, 90));
        cases.push_back(c);
    }
    {
        // All three frames stand on rows 10 to 30. Without a second line there are no columns, and
        // the two lit tabs are counted separately.
        Case c{"two tabs of a lone line lit", {}, 0x000000, {}, {"lights"}};
        c.probe.containers.push_back(litFrame(10, 10, 50, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(litFrame(60, 10, 100, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(unlitFrame(110, 10, 150, 30));
        cases.push_back(c);
    }
    {
        // The menu's frame at 1.0 is behind the cover at 0.5 and the dialog's at 0.2 is in front,
        // which leaves one light to count.
        Case c{"the menu's light under a dialog's dim, the dialog's own", {}, 0x000000, {}, {}};
        c.probe.containers.push_back(litFrame(10, 10, 90, 30, 1.0f, TL_PROBE_MENU));
        c.probe.containers.push_back(litFrame(110, 60, 190, 80, 0.2f, TL_PROBE_DIALOG));
        c.probe.covers.push_back(cover(0.5f, 0.75f, TL_PROBE_DIALOG));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets the same kit list. Two of its entries are decoys for the placeholder
        // case: 814 has the right size but another colour, and the second 813 has the right colour
        // but is 8 by 8.
        const auto findings = gallery::CheckScreen(
            c.probe, Frame(c.background, c.paints),
            {{813, "control.png", 64, 32}, {814, "other.png", 64, 32}, {813, "small.png", 8, 8}}, c.words, c.focus);
        EXPECT_EQ(Kinds(findings), c.expected);
        if (c.expected.count("placeholder") != 0) {
            // Guards the index on the next line, and also catches a double report, which the set
            // of kinds would hide. As a fatal check it ends the whole test, so later cases do not
            // run after it fails.
            ASSERT_EQ(findings.size(), 1u);
            EXPECT_EQ(findings[0].what, "control.png #813");
        }
    }
}

TEST(ScreenCheck, ContrastRatiosAreTheUsualOnes) {
    // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(gallery::ContrastRatio(0xFFFFFF, 0x000000), 21.0, 0.01);
    // The darker colour comes first here and second above, so the order of the arguments must not
    // matter.
    EXPECT_NEAR(gallery::ContrastRatio(0x777777, 0xFFFFFF), 4.48, 0.02);
    EXPECT_NEAR(gallery::ContrastRatio(0x123456, 0x123456), 1.0, 0.001);
}

// A picture painted as the kit paints its placeholders: the fill of its id, a white frame
// two texels wide, black writing from the fourth texel on.
std::vector<uint8_t> PaintedPlaceholder(int w, int h, uint32_t id, bool blueFirst) {
    // The fill depends on the id alone, so a picture can be known by its colour. With blueFirst
    // the red and blue bytes change places and green stays, giving the same picture in the other
    // byte order.
    const uint32_t fill = Quelm::RenderCore::KitPlaceholderColour(id);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            // For a width of 64 the ink falls on x 6, 9 and so on to 57, rows 4 to 9. It breaks
            // the fill as a written name would, so the search has to find the fill among other
            // colours.
            const bool ink = x >= 4 && x < w - 6 && y >= 4 && y < 10 && (x % 3 == 0);
            const uint32_t c = frame ? 0xFFFFFF : ink ? 0x000000 : fill;
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4u];
            p[blueFirst ? 2 : 0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[blueFirst ? 0 : 2] = uint8_t(c);
            p[3] = 0xFF;
        }
    return px;
}

TEST(ScreenCheck, KitPlaceholdersAreKnownByTheirPaint) {
    using Quelm::RenderCore::FindKitPlaceholder;
    for (bool blueFirst : {false, true}) {
        SCOPED_TRACE(blueFirst ? "blue first" : "red first");
        auto px = PaintedPlaceholder(64, 32, 813, blueFirst);
        // The result is the fill as 0xRRGGBB whatever the byte order of the input, and from
        // uncompressed pixels it must be exact.
        EXPECT_EQ(FindKitPlaceholder(px.data(), 64, 32, 64 * 4, blueFirst),
                  int(Quelm::RenderCore::KitPlaceholderColour(813)));
        // Real art: no frame.
        px[0] = 0x10;
        EXPECT_EQ(FindKitPlaceholder(px.data(), 64, 32, 64 * 4, blueFirst), -1);
    }
    // Too small to carry a frame and a name, and no picture at all.
    auto tiny = PaintedPlaceholder(6, 6, 5, false);
    // A frame two texels wide leaves 2 by 2 inside a picture of 6 by 6. The -1 means no
    // placeholder, the same answer as for art.
    EXPECT_EQ(FindKitPlaceholder(tiny.data(), 6, 6, 24, false), -1);
    EXPECT_EQ(FindKitPlaceholder(nullptr, 64, 32, 256, false), -1);
}

// The kit stores some placeholders as DXT1 .dds files, which reach the GPU still compressed.
TEST(ScreenCheck, KitPlaceholdersInCompressedBlocksAreKnown) {
    namespace TL = Quelm::TextureLoader;
    // Encodes the pixels into the image as DXT1. The fatal checks need a function that returns
    // nothing, and when one fails it leaves this lambda alone, not the test that called it.
    const auto blocksOf = [](const std::vector<uint8_t>& px, TL::CommonTexture& image) {
        ASSERT_TRUE(image.Allocate(TL::TEXFMT_DXT1, 64, 32, 1, 1, false));
        ASSERT_TRUE(TL::EncodeDXT(TL::TEXFMT_DXT1, px.data(), 64 * 4, 64, 32, image.GetPixelPtr(0, 0, 0, 0, 0)));
    };
    TL::CommonTexture placeholder;
    blocksOf(PaintedPlaceholder(64, 32, 756, true), placeholder);
    const int found = Quelm::RenderCore::FindKitPlaceholderInImage(placeholder);
    // A negative result must stop the test here, before the cast below would turn it into a large
    // unsigned number and compare its bytes as colours.
    ASSERT_GE(found, 0);
    const uint32_t fill = Quelm::RenderCore::KitPlaceholderColour(756);
    // Compares blue, green and red in turn. DXT1 keeps its block colours in 5, 6 and 5 bits, and a
    // step of 5 bits is about 8 in 255, so the fill comes back near its value and not equal to it.
    for (int s = 0; s < 24; s += 8)
        EXPECT_NEAR(int((uint32_t(found) >> s) & 0xFF), int((fill >> s) & 0xFF), 8) << "channel at bit " << s;
    // Art with a light corner but no frame down its left edge, and art that is dark at once.
    auto art = PaintedPlaceholder(64, 32, 756, true);
    // Darkens the first texel of each row from 8 down, two of its bytes. The top left corner keeps
    // its white, so a search that looked at the corner alone would still take this for a
    // placeholder.
    for (int y = 8; y < 32; ++y) art[size_t(y) * 64u * 4u] = art[size_t(y) * 64u * 4u + 1] = 0x20;
    TL::CommonTexture light;
    blocksOf(art, light);
    EXPECT_EQ(Quelm::RenderCore::FindKitPlaceholderInImage(light), -1);
    TL::CommonTexture dark;
    // Every byte is 0x10, so not even the corner is light.
    blocksOf(std::vector<uint8_t>(64u * 32u * 4u, 0x10), dark);
    EXPECT_EQ(Quelm::RenderCore::FindKitPlaceholderInImage(dark), -1);
}

} // namespace
