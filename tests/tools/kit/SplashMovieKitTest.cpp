// The maker's splash movies the kit writes into the framework's bundle: the system's codecs
// play them at the sizes their names give, with the kit's logo animation and a sound track,
// and the encoder makes the same bytes from the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/avfoundation/MovieDecoder.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/KitFrameworkBundle.h"
#include "tools/kit/KitPictureCatalogue.h"

namespace {

int CountPixels(const zvp::RgbaImage& img, bool (*test)(uint32_t)) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += test(img.At(x, y)) ? 1 : 0;
    return n;
}
bool White(uint32_t c) { return (c >> 24) > 220 && ((c >> 16) & 255) > 220 && ((c >> 8) & 255) > 220; }
bool Yellow(uint32_t c) { return (c >> 24) > 200 && ((c >> 16) & 255) > 150 && ((c >> 8) & 255) < 80; }

TEST(SplashMovieKitTest, BothMoviesPlayTheLogoAnimationWithItsSound) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"Kavo_720.mp4", 1280, 720}, {"Kavo_1080.mp4", 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = kittest::SharedKit() + "/" + zvkit::catalogue::kFrameworkBundleFolder + c.name;
        zvp::MovieDecoder movie;
        std::string error;
        ASSERT_TRUE(movie.Open(path, error)) << error;
        EXPECT_EQ(movie.Width(), c.width);
        EXPECT_EQ(movie.Height(), c.height);
        // Black at the start, the name and the taxi in the middle, black again at the end.
        const zvp::RgbaImage* first = movie.PictureAt(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(CountPixels(*first, White), 0);
        const zvp::RgbaImage* middle = movie.PictureAt(0.75);
        ASSERT_NE(middle, nullptr);
        EXPECT_GT(CountPixels(*middle, White), c.width * c.height / 100) << "the name";
        EXPECT_GT(CountPixels(*middle, Yellow), c.width * c.height / 100) << "the taxi and the road's marks";
        const zvp::RgbaImage* last = movie.PictureAt(10);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(CountPixels(*last, White), 0);

        std::vector<int16_t> sound;
        ASSERT_TRUE(movie.DecodeSound(44100, sound, error)) << error;
        EXPECT_NEAR(double(sound.size()), 2.0 * 44100 * zvkit::kSplashFrames / zvkit::kSplashFramesPerSecond,
                    2 * 4096.0);
        int peak = 0;
        for (int16_t v : sound) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 4000) << "the chime is heard";
    }
}

TEST(SplashMovieKitTest, TheSameFramesEncodeToTheSameBytes) {
    zvkit::FontRaster raster;
    ASSERT_TRUE(raster.Load(kittest::Options().fontPath));
    zvkit::Bytes once, again;
    std::string error;
    ASSERT_TRUE(zvkit::EncodeSplashMovie(raster, 160, 90, &once, &error)) << error;
    ASSERT_TRUE(zvkit::EncodeSplashMovie(raster, 160, 90, &again, &error)) << error;
    EXPECT_FALSE(once.empty());
    EXPECT_TRUE(once == again);
}

} // namespace
