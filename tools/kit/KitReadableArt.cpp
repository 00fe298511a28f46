#include "tools/kit/KitReadableArt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "tools/kit/KitHudArt.h"

namespace zvkit {

namespace readable {

// ---- words on pictures

enum class Style : uint8_t {
    Banner,  // large outlined words on a transparent ground (the game tints or shows them as they are)
    Heading, // a heading band: outlined words on a transparent ground, filling the band's height
    Label,   // a small label: white outlined words
    Logo,    // words on a framed panel with rounded corners, clear around it
    EndLogo, // the credits' end picture: a small logo panel on a clear ground (below)
};

struct Words {
    const char* name; // file or member name without folders and language suffix
    Style style;
    const char* text;
    uint32_t rgba;
};

constexpr uint32_t kGold = 0xFFD84AFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFF5A4AFFu;

constexpr Words kWords[] = {
    // The mini-games' end banners.
    {"cleared.dds", Style::Banner, "CLEARED!", kGold},
    {"failed.dds", Style::Banner, "FAILED", kRed},
    {"newrecord.dds", Style::Banner, "NEW RECORD!", kGold},
    // The menus' headings.
    {"mainmenu.dds", Style::Heading, "MAIN MENU", kGold},
    {"playgame.dds", Style::Heading, "PLAY GAME", kGold},
    {"howtoplay.dds", Style::Heading, "HOW TO PLAY", kGold},
    {"help.dds", Style::Heading, "HELP & OPTIONS", kGold},
    {"settings.dds", Style::Heading, "SETTINGS", kGold},
    {"controls.dds", Style::Heading, "CONTROLS", kGold},
    {"saveload.dds", Style::Heading, "NAME REGISTER", kGold},
    {"records.dds", Style::Heading, "RECORDS", kGold},
    {"total.dds", Style::Heading, "TOTAL", kGold},
    {"arcade.dds", Style::Heading, "ARCADE", kGold},
    {"original.dds", Style::Heading, "ORIGINAL", kGold},
    {"zorkybox.dds", Style::Heading, "ZORKY BOX", kGold},
    // The results' and records' labels.
    {"distance.dds", Style::Label, "DISTANCE", kWhite},
    {"earned.dds", Style::Label, "EARNED", kWhite},
    {"time.dds", Style::Label, "TIME", kWhite},
    {"cabbie.dds", Style::Label, "CABBIE", kWhite},
    {"rank.dds", Style::Label, "RANK", kWhite},
    {"combo.dds", Style::Label, "COMBO", kWhite},
    {"date.dds", Style::Label, "DATE", kWhite},
    {"license.dds", Style::Label, "LICENSE", kWhite},
    {"name.dds", Style::Label, "NAME", kWhite},
    {"score.dds", Style::Label, "SCORE", kWhite},
    {"boxicon.dds", Style::Label, "ZORKY BOX", kWhite},
    // The start-up logos: the maker's and the sound middleware's, in words of our own.
    {"kavologo.png", Style::Logo, "KAVO", kWhite},
    {"kavologo_e.png", Style::Logo, "KAVO", kWhite},
    {"mini_logo_kavo.dds", Style::EndLogo, "KAVO", kWhite},
    {"mini_logo_kavo_alt.dds", Style::Logo, "KAVO", kWhite},
    {"mini_logo_kavo_e.dds", Style::EndLogo, "KAVO", kWhite},
    {"criware512x512.pvr", Style::Logo, "SOUND", kWhite},
};

// The drivers' face boxes: the face pictures of driver select and the results.
struct Face {
    const char* stem; // "orvy" for orvy01.dds and orvy02.dds
    const char* name;
    uint32_t panel, skin, hair;
};
constexpr Face kFaces[] = {
    {"orvy", "ORVY", 0x2A5CB8FFu, 0xF0C8A0FFu, 0x5A3A20FFu},
    {"rkvan", "R.K.VAN", 0xB83A2AFFu, 0xC89870FFu, 0x202020FFu},
    {"luma", "LUMA", 0x3A9A4AFFu, 0xF4D0B0FFu, 0xE0B040FFu},
    {"ned", "NED", 0x8A4AB0FFu, 0xA87850FFu, 0x703010FFu},
};

// The how-to-play pages, in our own words about the controls: the help menu's pages and
// the how-to-play before a race show the first five, a course's loading screen any of the
// seven.
struct Page {
    const char* title;
    const char* lines[5];
};
constexpr Page kPages[] = {
    {"DRIVING",
     {"Touch: hold DRIVE to go; REVERSE slows the taxi down, then backs it up.",
      "CONTROLS: TILT steers by tilting the phone, BRAKE slides; TOUCH has arrows instead.",
      "Keys: A goes, Z brakes, the arrows steer; Esc puts the taxi in reverse, Return back in drive.",
      "Controller: R goes, L brakes; B puts it in reverse, A back in drive.", nullptr}},
    {"PICKING UP",
     {"Customers wait by the road with a marker over them.", "Slow down and stop close to a customer to let them in.",
      "The arrow at the top of the screen points the way to their destination.", nullptr, nullptr}},
    {"DROPPING OFF",
     {"Stop at the DESTINATION sign to let the customer out.",
      "The ride timer over the customer counts down: arrive before it runs out.",
      "A quick ride rates GREAT! or GOOD and earns more; a late one earns less.", nullptr, nullptr}},
    {"CLOCK AND MONEY",
     {"The clock at the top left runs down; at zero it is TIME UP.", "Quick deliveries add a TIME BONUS to the clock.",
      "The money counter at the top right adds up every fare.",
      "Your total decides your licence grade and your rank in the records.", nullptr}},
    {"PAUSE",
     {"Pause with the pause button, Space or P, or the controller's menu button.",
      "The pause menu: RESUME GAME, HELP & OPTIONS, MAIN MENU or RETRY.",
      "HELP & OPTIONS, SETTINGS switches between touch and tilt steering.", nullptr, nullptr}},
    {"SPECIAL MOVES",
     {"A controller's triggers, pressed past half way, start the special moves:",
      "a dash forward and a sliding drift round the corners.", nullptr, nullptr, nullptr}},
    {"ZORKY BOX",
     // A course's loading shows any of the pages, to a player with a name as to one without.
     {"The Zorky Box is played under a registered name (PLAY GAME, NAME REGISTER).",
      "Its mini-games test jumps, targets, combos and deliveries against the clock.",
      "Clearing them opens the SPECIAL options.", nullptr, nullptr}},
};

// The name without folders and without a language pack's suffix ("_g" ... before the dot).
std::string BaseName(const std::string& name) {
    std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot >= 2 && base[dot - 2] == '_') {
        static constexpr char kSuffixes[] = "gfsipr";
        const std::string stripped = base.substr(0, dot - 2) + base.substr(dot);
        for (const Words& w : kWords)
            if (stripped == w.name && std::string_view(kSuffixes).find(base[dot - 1]) != std::string_view::npos)
                return stripped;
    }
    return base;
}

uint32_t Blend(uint32_t under, uint32_t over) {
    const float a = float(over & 0xFF) / 255.0f;
    if (a <= 0.0f) return under;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - 8 * c;
        const float u = float((under >> shift) & 0xFF), o = float((over >> shift) & 0xFF);
        out |= uint32_t(std::lround(u + (o - u) * a)) << shift;
    }
    const float ua = float(under & 0xFF) / 255.0f;
    return out | uint32_t(std::lround((a + ua * (1.0f - a)) * 255.0f));
}

// Outlined words fitted into a box of the picture.
void PaintWordsAt(const FontRaster& raster, RgbaImage* image, int x, int y, int w, int h, const std::string& text,
                  uint32_t rgba) {
    if (w <= 0 || h <= 0) return;
    RgbaImage part(uint32_t(w), uint32_t(h), 0xFFFFFF00u);
    PaintHudText(raster, &part, text, text, rgba);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || uint32_t(px) >= image->width || uint32_t(py) >= image->height) continue;
            image->Set(uint32_t(px), uint32_t(py),
                       Blend(image->At(uint32_t(px), uint32_t(py)), part.At(uint32_t(i), uint32_t(j))));
        }
}

void PaintDisc(RgbaImage* image, float cx, float cy, float rx, float ry, uint32_t rgba) {
    for (uint32_t y = 0; y < image->height; ++y)
        for (uint32_t x = 0; x < image->width; ++x) {
            const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) image->Set(x, y, rgba);
        }
}

// A driver's face box: the plain one, or with a gold frame the chosen driver's ("02").
void PaintFace(const FontRaster& raster, const Face& face, bool chosen, RgbaImage* image) {
    const int w = int(image->width), h = int(image->height);
    *image = RgbaImage(uint32_t(w), uint32_t(h), 0x00000000u);
    PaintHudRounded(image, 0, 0, w, h, std::max(2, std::min(w, h) / 8), std::max(1, w / (chosen ? 12 : 32)), face.panel,
                    chosen ? kGold : kWhite);
    // A head with hair, eyes and a smile over the lower third, which carries the name.
    const float cx = float(w) / 2, cy = float(h) * 0.40f, r = float(std::min(w, h)) * 0.26f;
    PaintDisc(image, cx, cy - r * 0.25f, r * 1.08f, r * 1.0f, face.hair);
    PaintDisc(image, cx, cy + r * 0.1f, r * 0.92f, r * 0.95f, face.skin);
    PaintDisc(image, cx - r * 0.35f, cy, r * 0.12f, r * 0.14f, 0x202020FFu);
    PaintDisc(image, cx + r * 0.35f, cy, r * 0.12f, r * 0.14f, 0x202020FFu);
    image->FillRect(int(cx - r * 0.35f), int(cy + r * 0.5f), std::max(1, int(r * 0.7f)), std::max(1, h / 40),
                    0x802020FFu);
    const int band = std::max(8, h * 30 / 100);
    PaintWordsAt(raster, image, 2, h - band - 1, w - 4, band, face.name, kWhite);
}

// Wraps a line of text into rows no wider than width at the pixel height.
std::vector<std::string> Wrap(const FontRaster& raster, const std::string& text, float size, int width) {
    std::vector<std::string> rows;
    std::string row;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        i = end + 1;
        const std::string trial = row.empty() ? word : row + " " + word;
        if (row.empty() || raster.Measure(Utf32(trial), size) <= width) {
            row = trial;
        } else {
            rows.push_back(row);
            row = word;
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// A how-to-play page's text column, in units of the 640-wide page: the pages before a race
// stand their turning arrows centred 30 units in from either side (to about 39 units in), so
// the column keeps 56 units clear on both sides, where the arrows stand apart from its words.
constexpr int kPageTextMargin = 56;
constexpr int kPageTextTop = 104, kPageTextBottom = 400, kPageLineStep = 32;

// The rows of a page's lines as its column wraps them, each with its y; `cut` counts the rows
// that do not fit above the bottom (none are drawn past it).
struct PageRow {
    std::string text;
    int y;
};
std::vector<PageRow> PageRows(const FontRaster& raster, const Page& page, float k, int w, int* cut) {
    const float size = 24.0f * k;
    const int width = w - int(2 * kPageTextMargin * k), step = int(kPageLineStep * k),
              bottom = int(kPageTextBottom * k);
    std::vector<PageRow> rows;
    *cut = 0;
    int y = int(kPageTextTop * k);
    for (const char* line : page.lines) {
        if (line == nullptr) break;
        for (const std::string& row : Wrap(raster, line, size, width)) {
            if (y + step > bottom) {
                ++*cut;
                continue;
            }
            rows.push_back({row, y});
            y += step;
        }
        y += step / 3;
    }
    return rows;
}

// A how-to-play page: a panel with the page's title and its lines, the bottom free for the
// screen's own arrows, page counter or dots and buttons. Returns the number of rows that did
// not fit above that bottom and were left out.
int PaintPage(const FontRaster& raster, const Page& page, RgbaImage* image) {
    const int w = int(image->width), h = int(image->height);
    *image = RgbaImage(uint32_t(w), uint32_t(h), 0x101828FFu);
    const float k = std::min(float(w) / 640.0f, float(h) / 480.0f); // 1 at 640 x 480
    PaintHudRounded(image, int(12 * k), int(12 * k), w - int(24 * k), h - int(24 * k), int(18 * k),
                    std::max(2, int(4 * k)), 0x1C2C4CFFu, 0xFFD84AFFu);
    PaintWordsAt(raster, image, int(40 * k), int(28 * k), w - int(80 * k), int(56 * k), page.title, kGold);
    int cut = 0;
    for (const PageRow& row : PageRows(raster, page, k, w, &cut))
        raster.Draw(image, int(kPageTextMargin * k), row.y, Utf32(row.text), 24.0f * k, 0xFFFFFFFFu);
    return cut;
}

// The page number of a how-to-play picture ("control_iphone3.png" -> 3,
// "loading_control_iphone5_7.png" -> 7; 0 when the name is not a page).
int PageNumber(const std::string& base) {
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    const bool loading = base.rfind("loading_control_", 0) == 0;
    if (!loading && base.rfind("control_", 0) != 0) return 0;
    const char digit = base[dot - 1];
    if (digit < '1' || digit > '0' + (loading ? kLoadingControlPages : kControlPages)) return 0;
    return digit - '0';
}

} // namespace readable

namespace readable {

// Where the credits put their end picture at rest, and where its logo should stand then (units
// of the 640 x 480 screen).
constexpr float kEndPictureX = 410.0f, kEndPictureY = 20.0f, kEndPictureScale = 1.2f;
constexpr float kEndLogoCentreX = 320.0f, kEndLogoCentreY = 200.0f;
constexpr float kEndLogoWidth = 288.0f, kEndLogoHeight = 144.0f;

// A logo's framed panel with rounded corners and its words, in the rectangle given.
void PaintLogoPanel(const FontRaster& raster, RgbaImage* image, int x, int y, int w, int h, const Words& words) {
    PaintHudRounded(image, x, y, w, h, std::min(w, h) / 8, std::max(2, w / 40), 0x1C3C8CFFu, kWhite);
    PaintWordsAt(raster, image, x + w / 10, y + h / 3, w - w / 5, h / 3, words.text, words.rgba);
}

bool PaintByBaseName(const FontRaster& raster, const std::string& base, uint32_t width, uint32_t height,
                     RgbaImage* image) {
    if (const int page = PageNumber(base)) {
        *image = RgbaImage(width, height, 0);
        PaintPage(raster, readable::kPages[page - 1], image);
        return true;
    }
    for (const Face& face : kFaces) {
        const std::string stem = face.stem;
        if (base == stem + "01.dds" || base == stem + "02.dds") {
            *image = RgbaImage(width, height, 0);
            PaintFace(raster, face, base == stem + "02.dds", image);
            return true;
        }
    }
    if (base == "ascii_all.dds") {
        // The results' panel, drawn as horizontal slices: a light veil with gold sides, the
        // same in every slice, so the words over it stay readable.
        *image = RgbaImage(width, height, 0x24306080u);
        const int side = std::max(2, int(width) / 100);
        image->FillRect(0, 0, side, int(height), 0xFFD84AFFu);
        image->FillRect(int(width) - side, 0, side, int(height), 0xFFD84AFFu);
        return true;
    }
    if (base == "load_screen.png" || base == "load_screen_iphone5.png") {
        // The loading screen's ground behind the page and the bar: broad taxi-yellow stripes.
        *image = RgbaImage(width, height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) image->Set(x, y, ((x + y) / 48) % 2 == 0 ? 0xF0B428FFu : 0xE8A020FFu);
        return true;
    }
    if (base == "load_text.png") {
        *image = RgbaImage(width, height, 0xFFFFFF00u);
        PaintHudText(raster, image, "LOADING", "LOADING", kWhite);
        return true;
    }
    if (base == "bar.dds" || base == "load_bar.dds") {
        // The load bar: drawn stretched to the progress, so it is a gradient with no words.
        *image = RgbaImage(width, height, 0x000000FFu);
        for (uint32_t y = 0; y < height; ++y) {
            const float t = (float(y) + 0.5f) / float(height);
            const float light = 1.0f - 0.45f * std::abs(t - 0.35f) * 2.0f;
            const uint32_t r = uint32_t(255 * light), g = uint32_t(200 * light), b = uint32_t(40 * light);
            image->FillRect(0, int(y), int(width), 1, r << 24 | g << 16 | b << 8 | 0xFF);
        }
        image->FillRect(0, 0, int(width), 1, 0x503800FFu);
        image->FillRect(0, int(height) - 1, int(width), 1, 0x503800FFu);
        return true;
    }
    for (const Words& words : kWords) {
        if (base != words.name) continue;
        const int w = int(width), h = int(height);
        switch (words.style) {
        case Style::Banner:
        case Style::Heading:
        case Style::Label:
            *image = RgbaImage(width, height, 0xFFFFFF00u);
            PaintHudText(raster, image, words.text, words.text, words.rgba);
            break;
        case Style::Logo:
            // The logos are drawn over the screen's colour (black, then white at the boot) and
            // the credits' street: outside the panel's rounded corners the picture is clear,
            // of the frame's colour so that the filtered edge does not darken.
            *image = RgbaImage(width, height, kWhite & 0xFFFFFF00u);
            PaintLogoPanel(raster, image, 0, 0, w, h, words);
            break;
        case Style::EndLogo: {
            // The credits centre this picture on x 410, y 20 of the 640 x 480 screen at 1.2
            // times its size, where it rests while the roll closes: the panel is painted where
            // that puts it in the middle of the screen's width, in the lower part of its
            // height, below the roll's last line; the rest of the picture is clear.
            // A pixel of the picture is drawn over 1.2 units of the screen.
            *image = RgbaImage(width, height, kWhite & 0xFFFFFF00u);
            const int cx = w / 2 + int((kEndLogoCentreX - kEndPictureX) / kEndPictureScale);
            const int cy = h / 2 + int((kEndLogoCentreY - kEndPictureY) / kEndPictureScale);
            const int pw = std::min(w, int(kEndLogoWidth / kEndPictureScale));
            const int ph = std::min(h, int(kEndLogoHeight / kEndPictureScale));
            PaintLogoPanel(raster, image, std::clamp(cx - pw / 2, 0, w - pw), std::clamp(cy - ph / 2, 0, h - ph), pw,
                           ph, words);
            break;
        }
        }
        return true;
    }
    return false;
}

} // namespace readable

namespace readable {
// Each language's pack repeats the English pictures: each is painted once per generation.
std::map<std::string, RgbaImage>& Painted() {
    static std::map<std::string, RgbaImage> painted;
    return painted;
}
} // namespace readable

void ForgetReadablePictures() { readable::Painted().clear(); }

int HowToPlayRowsLeftOut(const FontRaster& raster, int page, uint32_t width, uint32_t height) {
    if (page < 1 || page > kLoadingControlPages || width == 0 || height == 0) return 0;
    RgbaImage image(width, height, 0);
    return readable::PaintPage(raster, readable::kPages[page - 1], &image);
}

const char* HowToPlayRow(int page, int row) {
    if (page < 1 || page > kLoadingControlPages || row < 0 || row >= 5) return nullptr;
    return readable::kPages[page - 1].lines[row];
}

bool PaintReadablePicture(const FontRaster& raster, const std::string& name, uint32_t width, uint32_t height,
                          RgbaImage* image) {
    static_assert(std::size(readable::kPages) == kLoadingControlPages);
    if (width == 0 || height == 0) return false;
    std::map<std::string, RgbaImage>& painted = readable::Painted();
    const std::string base = readable::BaseName(name);
    const std::string key = base + "@" + std::to_string(width) + "x" + std::to_string(height);
    auto found = painted.find(key);
    if (found == painted.end()) {
        RgbaImage fresh;
        if (!readable::PaintByBaseName(raster, base, width, height, &fresh)) return false;
        found = painted.emplace(key, std::move(fresh)).first;
    }
    *image = found->second;
    return true;
}

} // namespace zvkit
