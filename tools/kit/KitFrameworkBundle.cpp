/*
 * Makes the framework bundle's pictures, splash movies and Info.plist and adds them to the kit.
 * The small pictures come from a table that pairs each file name with a painter, and are stored as
 * PNG. For each movie size the sound track goes to a scratch folder, the painted frames are piped
 * in order to an ffmpeg process, and the finished file is read back. Picture and sound both take
 * their length from kSplashFrames and kSplashFramesPerSecond, so they end together. The first step
 * that fails ends the whole run.
 */
#include "tools/kit/KitFrameworkBundle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/kit/KitPictureCatalogue.h"

#ifndef ZV_PROJECT_VERSION
#error "the build passes the project's version"
#endif

namespace zvkit {

namespace fs = std::filesystem;
namespace cat = catalogue;

namespace {

Bytes PlistBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Packs red in the top byte down to alpha in the lowest, the order BlendOver and PaintSplashFrame
// unpack. Each channel is clamped first because callers pass shaded values out of range: blue 220
// + 40 = 260 becomes 255. Unclamped, an overflow or a negative value would spill into the
// neighbouring channels.
uint32_t OpaqueRgba(int r, int g, int b, int a) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(r) << 24 | c(g) << 16 | c(b) << 8 | c(a);
}

// Inside a rectangle with rounded corners of radius r (pixel centres).
bool InRoundedRect(int x, int y, int w, int h, int r) {
    // Moves the pixel to the nearest point of the inner rectangle that joins the four corner
    // centres, then measures the distance. With w 340, h 80 and r 20, pixel (0, 0) goes to (20,
    // 20), 800 > 400, so it is outside; (0, 40) goes to (20, 40), 400 <= 400, so it is inside.
    // Needs 2r < w and 2r < h, as std::clamp is undefined when its bounds cross.
    const int cx = std::clamp(x, r, w - 1 - r), cy = std::clamp(y, r, h - 1 - r);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// A dialog button's background: a rounded plate shaded top to bottom, the title is drawn
// over it by the button.
RgbaImage PaintButtonPlate(uint32_t w, uint32_t h, int r, int g, int b) {
    RgbaImage image(w, h, 0);
    for (uint32_t y = 0; y < h; ++y) {
        // Falls from +40 in the top row to about -20 at the bottom: for h 80, row 79 gives 40 - 59
        // = -19. The cast of y to int keeps the sum signed.
        const int shade = static_cast<int>(40 - 60 * static_cast<int>(y) / static_cast<int>(h));
        for (uint32_t x = 0; x < w; ++x) {
            if (!InRoundedRect(int(x), int(y), int(w), int(h), int(h) / 4)) continue;
            const bool rim = !InRoundedRect(int(x), int(y), int(w), int(h), int(h) / 4 - 3) || x < 3 || y < 3 ||
                             x + 3 >= w || y + 3 >= h;
            image.Set(x, y,
                      rim ? OpaqueRgba(r / 2, g / 2, b / 2, 255) : OpaqueRgba(r + shade, g + shade, b + shade, 255));
        }
    }
    return image;
}

RgbaImage PaintRedDot(uint32_t side) {
    RgbaImage image(side, side, 0);
    // The centre lies between pixels when the side is even: side 200 gives c 99.5 and radius 99.
    // Pixels further out than 99 - 12.5 = 86.5 form the white ring, and those beyond 99 stay
    // transparent.
    const double c = (side - 1) / 2.0, radius = side / 2.0 - 1;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d <= radius)
                image.Set(x, y,
                          d > radius - side / 16.0 ? OpaqueRgba(255, 255, 255, 255) : OpaqueRgba(230, 30, 40, 255));
        }
    return image;
}

RgbaImage PaintCheckBox(uint32_t side, bool checked) {
    RgbaImage image(side, side, 0);
    const int s = static_cast<int>(side), edge = std::max(2, s / 12);
    image.FillRect(0, 0, s, s, OpaqueRgba(255, 255, 255, 255));
    image.FillRect(0, 0, s, edge, OpaqueRgba(60, 60, 60, 255));
    image.FillRect(0, s - edge, s, edge, OpaqueRgba(60, 60, 60, 255));
    image.FillRect(0, 0, edge, s, OpaqueRgba(60, 60, 60, 255));
    image.FillRect(s - edge, 0, edge, s, OpaqueRgba(60, 60, 60, 255));
    if (!checked) return image;
    // A tick: down from the left third to the bottom middle, then up to the top right.
    const int thick = std::max(3, s / 10);
    // Drawn as one upright strip per column, with the two slopes meeting at the same height. For s
    // 64, x runs from 12 to 53: y goes from 32 down to 44 at x 24, is 44 again at x 25, then
    // climbs to 21 at x 53.
    for (int x = s / 5; x < s - s / 6; ++x) {
        const int y = x < s * 2 / 5 ? s / 2 + (x - s / 5) : s * 7 / 10 - (x - s * 2 / 5) * 5 / 6;
        image.FillRect(x, y - thick / 2, 1, thick, OpaqueRgba(20, 120, 230, 255));
    }
    return image;
}

// The painter is a plain function pointer, so table entries must be lambdas without captures;
// nothing is painted until AddFrameworkBundle calls it.
struct BundlePicture {
    const char* name;
    RgbaImage (*paint)();
};

// The pictures the framework's dialogs and controls ask of its bundle by name: the answer
// buttons (150 x 40 points, painted at twice that), the notice badge and the two check boxes.
const BundlePicture kBundlePictures[] = {
    {"btn_ok_privacy.png", [] { return PaintButtonPlate(340, 80, 40, 130, 220); }},
    {"btn_cancel_privacy.png", [] { return PaintButtonPlate(340, 80, 150, 150, 160); }},
    {"icon_red_dot.png", [] { return PaintRedDot(200); }},
    {"uicheckbox_checked.png", [] { return PaintCheckBox(64, true); }},
    {"uicheckbox_unchecked.png", [] { return PaintCheckBox(64, false); }},
};

// The splash's timeline, in seconds.
constexpr double kSplashSeconds = double(kSplashFrames) / kSplashFramesPerSecond;
constexpr double kFadeIn = 0.3, kFadeOut = 0.3;

// Blends the colour at coverage a (0..1) over the pixel.
void BlendOver(RgbaImage* image, uint32_t x, uint32_t y, uint32_t rgba, double a) {
    const uint32_t under = image->At(x, y);
    // Moves one channel from the pixel below towards the new colour by the share a: white at 0.5
    // over black gives 128. The alpha of both colours is ignored and the result is opaque.
    auto mix = [&](int shift) {
        const double u = (under >> shift) & 255, o = (rgba >> shift) & 255;
        return static_cast<int>(std::lround(u + (o - u) * a));
    };
    image->Set(x, y, OpaqueRgba(mix(24), mix(16), mix(8), 255));
}

// Inside single quotes the shell treats everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string QuoteForShell(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An empty file still counts as read, so the caller has to test for emptiness itself.
bool ReadAll(const std::string& path, Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A folder of the generator's own for the encoder's files, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // TMPDIR is used only when it is an absolute path. mkdtemp fills in the X's of the pattern
        // in place; if it fails, path_ stays empty, which is the only sign of failure and must be
        // checked before use.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zv_kitgen.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

BundleInfo ProjectBundleInfo() { return {"Zipvane", ZV_PROJECT_VERSION, ZV_PROJECT_VERSION}; }

// The values are pasted in unescaped, so they must not hold characters special to XML, such as &
// or <. The display name fills both name keys.
std::string BuildInfoPlist(const BundleInfo& info) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleDisplayName</key>\n\t<string>" +
           info.displayName + "</string>\n\t<key>CFBundleName</key>\n\t<string>" + info.displayName +
           "</string>\n\t<key>CFBundleShortVersionString</key>\n\t<string>" + info.shortVersion +
           "</string>\n\t<key>CFBundleVersion</key>\n\t<string>" + info.build + "</string>\n</dict>\n</plist>\n";
}

// Each picture depends only on its index, from 0 to kSplashFrames - 1. The brightness is the
// smaller of the two fade ramps, clamped to 0..1; the fade-out counts from index + 1, so it
// reaches exactly 0 on the last picture, while index 0 is black through t = 0.
RgbaImage PaintSplashFrame(const FontRaster& raster, uint32_t width, uint32_t height, int index) {
    const double t = double(index) / kSplashFramesPerSecond;
    // Fades in from black, holds, fades out to black: the last picture is black, as the
    // screen is before the game's first frame.
    const double light = std::clamp(
        std::min(t / kFadeIn, (kSplashSeconds - double(index + 1) / kSplashFramesPerSecond) / kFadeOut), 0.0, 1.0);
    RgbaImage frame(width, height, OpaqueRgba(0, 0, 0, 255));
    const int w = int(width), h = int(height);
    // The road: a grey band with yellow dashes running left, the taxi's yellow block driving
    // right along it, the name above.
    const int roadTop = h * 58 / 100, roadHeight = h / 8;
    const int grey = static_cast<int>(70 * light);
    frame.FillRect(0, roadTop, w, roadHeight, OpaqueRgba(grey, grey, grey, 255));
    // The dashes move half a screen width per second, and the shift wraps after one dash and one
    // gap, so the pattern repeats without a jump. At width 1280 a dash is 106 and the shift stays
    // within 0..211. The width must be at least 12, or the modulus would be zero.
    const int dash = w / 12, shift = static_cast<int>(t * w / 2) % (2 * dash);
    for (int x = -2 * dash - shift; x < w; x += 2 * dash)
        frame.FillRect(x, roadTop + roadHeight / 2 - h / 160, dash, std::max(2, h / 80),
                       OpaqueRgba(int(240 * light), int(200 * light), 0, 255));
    // The car starts wholly left of the screen at -car and would reach the right edge w at the
    // full running time.
    const int car = w / 6, carX = static_cast<int>(-car + (w + car) * t / kSplashSeconds);
    frame.FillRect(carX, roadTop - h / 14, car, h / 10,
                   OpaqueRgba(int(250 * light), int(200 * light), int(20 * light), 255));
    const std::u32string name = Utf32("ZIPVANE");
    const float size = float(h) / 5;
    const int x0 = (w - raster.Measure(name, size)) / 2, y0 = h / 5;
    // The name is drawn on a transparent layer of its own so that its alpha can serve as coverage
    // and be scaled by the fade, like the road's and the car's colours.
    RgbaImage words(width, height, 0);
    raster.Draw(&words, x0, y0, name, size, 0xFFFFFFFF);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = words.At(x, y) & 255;
            if (a != 0) BlendOver(&frame, x, y, 0xFFFFFFFF, light * a / 255.0);
        }
    return frame;
}

std::vector<int16_t> SynthSplashSound() {
    // Counts stereo sample pairs. Multiplying before dividing keeps a fractional number of seconds
    // from being cut off, and size_t gives the product room.
    const size_t count = size_t(kSplashSoundRate) * kSplashFrames / kSplashFramesPerSecond;
    std::vector<int16_t> pcm(count * 2, 0);
    // Two notes of a horn-like chime, the second a fifth above, each with a quick attack and
    // a slow decay.
    const struct { double start, frequency; } notes[] = {{0.15, 523.25}, {0.45, 783.99}};
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kSplashSoundRate;
        double v = 0;
        for (const auto& n : notes) {
            const double u = t - n.start;
            if (u < 0) continue;
            // Rises over the first 10 ms to avoid a click, then decays to about 37% after a
            // quarter of a second. A note with its octave overtone stays within 1.3, so two reach
            // at most 2.6 * 9000 = 23400; the clamp matters once notes or gain are added.
            const double envelope = std::min(1.0, u / 0.01) * std::exp(-u * 4.0);
            v += envelope * (std::sin(2 * pi * n.frequency * u) + 0.3 * std::sin(4 * pi * n.frequency * u));
        }
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v * 9000.0, -32767.0, 32767.0)));
        pcm[2 * i] = pcm[2 * i + 1] = s;
    }
    return pcm;
}

// The scratch folder lives as long as this call, so every return removes the sound and the movie
// file with it.
bool EncodeSplashMovie(const FontRaster& raster, uint32_t width, uint32_t height, Bytes* movie, std::string* error) {
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        *error = "cannot make a scratch folder for the splash movie";
        return false;
    }
    const std::string sound = scratch.Path() + "/sound.pcm", out = scratch.Path() + "/splash.mp4";
    {
        // The inner block closes the stream, and so flushes the sound to disk, before ffmpeg opens
        // the file. Samples are split low byte first by hand to match s16le whatever the machine's
        // byte order.
        const std::vector<int16_t> pcm = SynthSplashSound();
        std::ofstream file(sound, std::ios::binary);
        for (int16_t s : pcm) {
            const char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
            file.write(bytes, 2);
        }
        if (!file) {
            *error = "cannot write the splash sound track";
            return false;
        }
    }
    // One thread, bit-exact encoders and no metadata: the same frames give the same bytes.
    const std::string command =
        "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -f rawvideo -pix_fmt rgba -s " +
        std::to_string(width) + "x" + std::to_string(height) + " -framerate " + std::to_string(kSplashFramesPerSecond) +
        " -i pipe:0 -f s16le -ar " + std::to_string(kSplashSoundRate) + " -ac 2 -i " + QuoteForShell(sound) +
        " -map 0:v -map 1:a -c:v mpeg4 -q:v 4 -g 15 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 96k -threads 1"
        " -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -map_chapters -1 -y " +
        QuoteForShell(out);
    // popen hands the command to a shell, hence the quoted paths. The raw video has no header, so
    // ffmpeg splits the stream by the given size alone: each frame must be exactly width * height
    // * 4 bytes.
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) {
        *error = "cannot run /usr/bin/ffmpeg for the splash movie";
        return false;
    }
    bool written = true;
    for (int i = 0; i < kSplashFrames && written; ++i) {
        const RgbaImage frame = PaintSplashFrame(raster, width, height, i);
        written = std::fwrite(frame.pixels.data(), 1, frame.pixels.size(), pipe) == frame.pixels.size();
    }
    // Closing the pipe is what tells ffmpeg that the frames have ended, and pclose then waits for
    // it, so the movie must not be read earlier. It also has to run after a short write, to reap
    // the process. The exit code is meaningful only if WIFEXITED holds.
    const int status = pclose(pipe);
    if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ffmpeg could not encode the " + std::to_string(height) + "-line splash movie";
        return false;
    }
    if (!ReadAll(out, movie) || movie->empty()) {
        *error = "ffmpeg wrote no " + std::to_string(height) + "-line splash movie";
        return false;
    }
    return true;
}

bool AddFrameworkBundle(const FontRaster& raster, KitFiles* kit, std::string* error) {
    const std::string folder = cat::kFrameworkBundleFolder;
    for (const BundlePicture& p : kBundlePictures)
        if (!kit->Add(folder + p.name, EncodePng(p.paint()), error)) return false;
    // Both sides must be even for the yuv420p encoding, and the heights should differ because the
    // encoder's messages name a movie by its height.
    const struct {
        const char* name;
        uint32_t width, height;
    } movies[] = {{"Kavo_720.mp4", 1280, 720}, {"Kavo_1080.mp4", 1920, 1080}};
    for (const auto& m : movies) {
        Bytes movie;
        if (!EncodeSplashMovie(raster, m.width, m.height, &movie, error) || !kit->Add(folder + m.name, movie, error))
            return false;
    }
    // Unlike the pictures and movies, the plist is added under its own name without the bundle
    // folder in front.
    return kit->Add(kInfoPlistName, PlistBytes(BuildInfoPlist(ProjectBundleInfo())), error);
}

} // namespace zvkit
