// A layer's picture on the screen: copied as it is onto an 8-bit RGB renderbuffer (the game's
// screen) when it has the size that covers the rectangle, drawn otherwise; either way the same
// picture, the right way up, its middle part where it overflows.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gl/LayerPicture.h"
#include "tests/support/HeadlessGL.h"

namespace {

// A w x h picture whose pixels say where they are: red its column, green its row from the top.
zvp::MoviePicture Grid(int w, int h) {
    zvp::MoviePicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h) * 3u);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            uint8_t* at = &p.pixels[(size_t(h - 1 - row) * size_t(w) + size_t(x)) * 3u]; // bottom row first
            at[0] = uint8_t(x * 3), at[1] = uint8_t(row * 3), at[2] = 200;
        }
    return p;
}

TEST(LayerPicture, ThePictureIsCopiedOrDrawnAsTheScreenShowsIt) {
    constexpr int kWidth = 64, kHeight = 32;
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(kWidth, kHeight)) << gl.Error();
    struct Case {
        const char* name;
        GLenum format; // of the screen's renderbuffer
        int width, height;
    };
    const Case cases[] = {{"the screen's size, onto RGB", GL_RGB8_OES, 64, 32},
                          {"taller than the screen's shape, onto RGB", GL_RGB8_OES, 64, 40},
                          {"wider than the screen's shape, onto RGB", GL_RGB8_OES, 70, 32},
                          {"taller, onto RGBA", GL_RGBA8_OES, 64, 40},
                          {"half the size, onto RGB", GL_RGB8_OES, 32, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint framebuffer = 0, colour = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, c.format, kWidth, kHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        const zvp::MoviePicture picture = Grid(c.width, c.height);
        EXPECT_TRUE(zvp::DrawLayerPicture(&picture, {0, 0, kWidth, kHeight}, kWidth, kHeight));
        std::vector<uint8_t> shown(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        EXPECT_GL_OK();

        // Aspect fill: the picture scaled to cover the screen, centred, each pixel the nearest.
        const double scale = std::max(double(kWidth) / c.width, double(kHeight) / c.height);
        const double left = (c.width * scale - kWidth) / 2, top = (c.height * scale - kHeight) / 2;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int px = int((x + 0.5 + left) / scale), py = int((y + 0.5 + top) / scale);
                const uint8_t* s =
                    &shown[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4]; // GL rows from the bottom
                if (s[0] != uint8_t(px * 3) || s[1] != uint8_t(py * 3) || s[2] != 200) {
                    if (wrong++ == 0)
                        ADD_FAILURE() << "at " << x << "," << y << " from the top: " << int(s[0]) << "," << int(s[1])
                                      << " for the picture's " << px << "," << py;
                }
            }
        EXPECT_EQ(wrong, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
    }
    zvp::ReleaseLayerPictures();
}

} // namespace
