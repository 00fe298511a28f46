// The shell's tables and small rules: the device language rows, the frame time, the
// vector normalisation of the graphics code, the screen classes, the 2D screen matrix and
// the shader pass table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/app/shell/GameHost.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/app/shell/ZipvaneViewController.h"

namespace {

// A region after the language is ignored in rows such as de-AT and fr-CA, but Chinese matches as a
// whole string: zh-Hans gives 8, while zh-Hans-CN and plain zh fall back to the English pair {1,
// 0}. So do nl-NL, an empty string, a single letter and upper-case EN. The game and text numbers
// differ for English (1, 0) and Japanese (0, 1), so the two can't be interchanged.
TEST(ShellLanguage, PreferredLanguageRows) {
    struct Case {
        const char* preferred;
        int game;
        int text;
    };
    const Case cases[] = {
        {"en", 1, 0},    {"en-GB", 1, 0},   {"eng", 1, 0},     {"ja", 0, 1},         {"ja-JP", 0, 1},
        {"jpn", 0, 1},   {"de-AT", 2, 2},   {"deu", 2, 2},     {"fr-CA", 3, 3},      {"es-419", 4, 4},
        {"it", 5, 5},    {"pt-BR", 6, 6},   {"por", 6, 6},     {"ru", 11, 11},       {"ko-KR", 10, 10},
        {"kor", 10, 10}, {"zh-Hans", 8, 8}, {"zh-Hant", 9, 9}, {"zh-Hans-CN", 1, 0}, {"zh-Hant-TW", 1, 0},
        {"zh", 1, 0},    {"nl-NL", 1, 0},   {"", 1, 0},        {"e", 1, 0},          {"EN", 1, 0},
    };
    for (const Case& c : cases) {
        const LanguageChoice choice = ChooseLanguage(c.preferred);
        EXPECT_EQ(choice.gameLanguage, c.game) << c.preferred;
        EXPECT_EQ(choice.textLanguage, c.text) << c.preferred;
    }
}

TEST(ShellOrientation, AllFourOnlyWhileTheMusicPickerIsUp) {
    const ZipvaneAppDelegate delegate;
    for (const int state : {-1, 0, 1}) {
        MusicPickerState = state;
        // The masks are UIKit's: 24 is 8 + 16, the two landscape sides, and 30 adds 2 and 4 for
        // the portrait ones.
        EXPECT_EQ(delegate.supportedInterfaceOrientationsForWindow(nullptr), state == -1 ? 24u : 30u) << state;
    }
    // The delegate reads this global, so it goes back to -1 for the tests that follow.
    MusicPickerState = -1;
}

TEST(ShellFrameTime, TicksBecomeWholeMicroseconds) {
    const zvp::TimebaseInfo nanos = {1, 1};
    // Nanoseconds are cut to whole microseconds, not rounded: 16666667 ns becomes 16666 us, and
    // 999 ns becomes 0.
    EXPECT_FLOAT_EQ(HostTicksToSeconds(16666667, nanos), 0.016666f);
    EXPECT_FLOAT_EQ(HostTicksToSeconds(999, nanos), 0.0f);
    EXPECT_FLOAT_EQ(HostTicksToSeconds(0, nanos), 0.0f);
    // A device-style time base of 125/3 ns per tick.
    EXPECT_FLOAT_EQ(HostTicksToSeconds(24000, {125, 3}), 0.001f);
}

TEST(ShellFrameTime, LongPauseIsHeldNotWrapped) {
    const zvp::TimebaseInfo nanos = {1, 1};
    // 4,294.967296 s is one microsecond past the 32-bit range: it used to come out as 0.
    const uint64_t justPast = (uint64_t{1} << 32) * 1000u;
    // The result is held at 2^32 - 1 us. A float near 4295 moves in steps of about 0.0005, so this
    // tells the ceiling from a wrapped value, but not one microsecond from the next.
    EXPECT_FLOAT_EQ(HostTicksToSeconds(justPast, nanos), 4294.967295f);
    // Two hours of pause stay the longest time the frame can report, never a short frame.
    EXPECT_FLOAT_EQ(HostTicksToSeconds(uint64_t{7200} * 1000000000u, nanos), 4294.967295f);
    // This tick count times 125 does not fit in 64 bits, so a plain product would wrap before the
    // ceiling could apply.
    EXPECT_GT(HostTicksToSeconds(UINT64_MAX, {125, 3}), 4294.0f);
    // A zero denominator must not reach the division: 1000 ticks come out as 1 us, as they would
    // with a denominator of 1.
    EXPECT_FLOAT_EQ(HostTicksToSeconds(1000, {1, 0}), 0.000001f);
}

TEST(ShellVectors, NormalizeVec3) {
    struct Case {
        float in[3];
        float length;
        float out[3];
    };
    // The length is returned and the vector is scaled in place. A length of 2^-23 (about 1.19e-7)
    // or less gives zero for both, which also keeps the zero vector from dividing by zero; 2.4e-7
    // is just above and still becomes a unit vector.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
        {{3, 4, 0}, 5.0f, {0.6f, 0.8f, 0.0f}},
        {{0, 0, -2}, 2.0f, {0, 0, -1}},
        {{1, 1, 1}, 1.7320508f, {0.57735026f, 0.57735026f, 0.57735026f}},
        // Not above 2^-23: set to zero.
        {{1.1920929e-7f, 0, 0}, 0.0f, {0, 0, 0}},
        {{1e-9f, -1e-9f, 1e-9f}, 0.0f, {0, 0, 0}},
        {{2.4e-7f, 0, 0}, 2.4e-7f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_FLOAT_EQ(NormalizeVec3(v), c.length) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]) << i;
    }
}

TEST(ShellScreen, ClassesByAspect) {
    struct Case {
        int width, height, screenClass;
    };
    // The class changes at width/height 1.4, 1.61 and 1.7, and each boundary belongs to the higher
    // class: 1399x1000 is 0 and 1400x1000 is 1.
    const Case cases[] = {
        {1024, 768, 0},  {2048, 1536, 0}, {1399, 1000, 0}, {1400, 1000, 1}, {960, 640, 1},
        {1609, 1000, 1}, {1610, 1000, 2}, {800, 480, 2},   {1699, 1000, 2}, {1700, 1000, 3},
        {1136, 640, 3},  {1334, 750, 3},  {2436, 1125, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenClassForSize(c.width, c.height), c.screenClass) << c.width << "x" << c.height;
    // The design sizes are indexed by the screen class.
    EXPECT_EQ(kGuiDesignSizes[0].width, 1024);
    EXPECT_EQ(kGuiDesignSizes[1].height, 640);
    EXPECT_EQ(kGuiDesignSizes[2].width, 800);
    EXPECT_EQ(kGuiDesignSizes[3].width, 1136);
}

// Row vector times the matrix, x and y only.
void Transform(const TlMatrix& m, float x, float y, float* ox, float* oy) {
    *ox = x * m.m[0] + y * m.m[4] + m.m[12];
    *oy = x * m.m[1] + y * m.m[5] + m.m[13];
}

TEST(ShellScreen, ScreenMatrixCentresTheFourByThreeLayout) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1334, 750}, Case{1024, 768}, Case{2436, 1125}}) {
        const TlMatrix m = MakeScreenMatrix(c.width, c.height);
        const float w = float(c.width), h = float(c.height);
        // The layout is scaled by height, so a wide screen leaves side margins: 1334x750 gives a
        // design width of about 1779.6, and its left edge lands at -0.75 instead of -1.
        const float designWidth = 3.0f * w * w / (4.0f * h);
        float x, y;
        Transform(m, 0, 0, &x, &y);
        EXPECT_NEAR(x, -w / designWidth, 1e-5) << c.width;
        EXPECT_NEAR(y, 1.0f, 1e-6);
        Transform(m, w, h, &x, &y);
        EXPECT_NEAR(x, w / designWidth, 1e-5) << c.width;
        EXPECT_NEAR(y, -1.0f, 1e-6);
        Transform(m, w / 2, h / 2, &x, &y);
        EXPECT_NEAR(x, 0.0f, 1e-5);
        EXPECT_NEAR(y, 0.0f, 1e-6);
        EXPECT_FLOAT_EQ(m.m[10], 1.0f);
        EXPECT_FLOAT_EQ(m.m[14], 0.0f);
        EXPECT_FLOAT_EQ(m.m[15], 1.0f);
    }
    // On 4:3 the layout fills the screen.
    const TlMatrix square = MakeScreenMatrix(1024, 768);
    EXPECT_NEAR(square.m[12], -1.0f, 1e-6);
}

TEST(ShellShaders, PassTableReadsBack) {
    // Fatal on a mismatch, because the checks below index the table up to entry 8.
    ASSERT_EQ(kShaderPassCount, 9);
    EXPECT_STREQ(kShaderFolder, "shader/glsl/");
    EXPECT_STREQ(kShaderPassTable[0].vertex, "zv_rt.wvu");
    EXPECT_STREQ(kShaderPassTable[0].pixel, "zv_rt.wpu");
    EXPECT_STREQ(kShaderPassTable[2].pixel, "zv_shadow.wpu");
    EXPECT_STREQ(kShaderPassTable[4].pixel, "zv_obj_punch_vsl.wpu");
    for (int pass = 3; pass < kShaderPassCount; ++pass) EXPECT_STREQ(kShaderPassTable[pass].vertex, "zv_obj_vsl.wvu");
    EXPECT_STREQ(kShaderPassTable[8].pixel, "zv_obj_vsl_99.wpu");
}

} // namespace
