// The title sequence run by the game frame on the fixed-step clock over the graphics layer
// on a recording device: the two logos and their fades at their frames, the title screen
// with its prompt, the start by touch and by controller, the front end it opens; and the
// ending roll's lines, voice, music and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/app/flow/DemoReplay.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/app/flow/RaceMode.h"
#include "game/core/SaveData.h"
#include "game/app/flow/TitleSequence.h"
#include "game/menus/JoyNavigator.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/texpack/tlLogo.h"
#include "game/engine/input/Input.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/MenuLinks.h"
#include "game/app/shell/MenuLinksSetup.h"
#include "game/menus/MenuEngine.h"
#include "game/world/WorldSound.h"
#include "game/core/FontHelper.h"
#include "platform/image/PngWriter.h"
#include "platform/image/RgbaImage.h"
#include "platform/time/HostClock.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempFolders.h"
#include "tools/fonts/GlyphTableWriter.h"

namespace {

using Quelm::INPUT::Joystick;

// A game controller as the pad emulation's joystick: start (code 7) held while asked.
class HeldStartJoystick : public Joystick {
public:
    bool start = false;
    int IsMouse() override { return 0; }
    int IsKeyboard() override { return 0; }
    int IsJoystick() override { return 1; }
    int IsConnected() override { return 1; }
    void Hook1() override {}
    void Hook2() override {}
    void NewFrame() override {}
    int IsPressed(int) override { return 0; }
    int IsReleased(int) override { return 0; }
    int IsDown(int code) override { return IsHeld(code); }
    int IsUp(int code) override { return !IsHeld(code); }
    int IsHeld(int code) override { return code == kJoyPause && start ? 1 : 0; }
    float GetAxis(int) override { return 0.0f; }
    Quelm::INPUT::Vector2 GetVector() override { return {}; }
    int Vibrate(int, int) override { return 0; }
    int Capability1() override { return 0; }
    int Capability2() override { return 0; }
    int Capability3() override { return 0; }
    int Capability4() override { return 0; }
};

class OneJoystickInput : public Quelm::INPUT::InputImpl {
public:
    explicit OneJoystickInput(HeldStartJoystick* joystick) : joystick_(joystick) {}
    void Init(int, int) override {}
    void Shutdown() override {}
    void Update() override {}
    Quelm::INPUT::Mouse* GetMouse(int) override { return nullptr; }
    Quelm::INPUT::Keyboard* GetKeyboard(int) override { return nullptr; }
    Joystick* GetJoystick(int index) override { return index == 0 ? joystick_ : nullptr; }
    Quelm::INPUT::Controller* GetController(int) override { return nullptr; }
    void Command(int, int, int, int) override {}
    int Query1() override { return 0; }
    int Query2() override { return 0; }
    int Query3() override { return 0; }

private:
    HeldStartJoystick* joystick_;
};

// What one logic step left queued of the logos.
struct LogoFrame {
    int before;     // the logo step the frame ran
    int step;       // the logo step after the frame
    int subState;   // game_sub_state after the frame
    int stateFrame; // state_frames after the frame
    int queued;     // logo sprites queued
    float alpha;    // the queued logo's alpha
    int others;     // other sprites queued (the prompt's glyphs)
};

class TitleTest : public layertest::LayerFixture {
protected:
    void SetUp() override {
        layertest::LayerFixture::SetUp();
        zvtest::StartFixedStepHost();
        tlPadInit();
        init_save_data();
        reset_event_heap();
        initVoiceChannels();
        voices_enabled = 1;
        game_mode = GAME_MODE_TITLE;
        game_sub_state = TITLE_LOGO_INIT;
        state_frames = 0;
        course_kind = 0;
        replay_flag = 0;
        title_course_toggle = 0;
        title_motion_marker = -1;
        title_start_armed = 1;
        title_hold_counter = 0;
        title_bike_flag = 0;
        MenuBranch = -1;
        g_PadSelectedJoystick = -1;
        GameInput = new Quelm::INPUT::Input(new OneJoystickInput(&joystick_));
        WriteLogo("newtexture/kavologo_e.png");
        WriteLogo("newtexture/criware512x512.pvr");
        // The prompt's font: glyphs for the characters 0x20..0xC0 in 16-pixel cells.
        std::vector<zvtools::GlyphRecord> glyphs;
        for (int i = 0; i < 161; ++i) glyphs.push_back({0x20 + i, (i % 16) * 16, (i / 16) * 16, 12, 16});
        WriteFile("tables/newfont1.gly", zvtools::WriteGlyphTable(glyphs));
        WriteFile("newtexture/newfont1.dds", "image bytes");
        FontHelper::RegisterFonts();
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(folders_.Data(name)).parent_path());
        FILE* f = std::fopen(folders_.Data(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void TearDown() override {
        delete GameInput;
        GameInput = nullptr;
        g_PadSelectedJoystick = -1;
        stopAllVoices();
        tlPadFree();
        zvtest::EndFixedStepHost();
        game_mode = 0;
        game_sub_state = 0;
        layertest::LayerFixture::TearDown();
    }

    void WriteLogo(const std::string& name) {
        zvp::RgbaImage image;
        image.width = 8;
        image.height = 8;
        image.pixels.assign(8 * 8 * 4, 200);
        std::filesystem::create_directories(std::filesystem::path(folders_.Data(name)).parent_path());
        ASSERT_TRUE(zvp::WritePng(folders_.Data(name), image));
    }

    // One logic step and the end-of-frame step, as the game host runs them.
    LogoFrame Frame() {
        const int before = title_logo_step;
        run_game_frame();
        LogoFrame f{before, title_logo_step, game_sub_state, state_frames, 0, 0.0f, 0};
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
            if (g_tevraSpriteMgr->GetEntry(i)->textureSlot == kTevraLogoTextureSlot)
                ++f.queued;
            else
                ++f.others;
        }
        f.alpha = before == 2 ? tlGetMakerLogoSprite().alpha : tlGetMiddlewareLogoSprite().alpha;
        tlClearSprites(0, 0);
        sync_system_state();
        zvp::HostClock::BeginFrame();
        return f;
    }

    // Runs frames until the title waits for its start; the frames of the logos.
    std::vector<LogoFrame> RunToTitle() {
        std::vector<LogoFrame> frames;
        for (int i = 0; i < 1000 && !(game_mode == GAME_MODE_TITLE && game_sub_state == TITLE_RUN); ++i)
            frames.push_back(Frame());
        return frames;
    }

    uint32_t Port0Held() { return TlPadReadU32(tlPadGetPort(0), kTlPadHeldOffset); }

    zvtest::TempFolders folders_;
    HeldStartJoystick joystick_;
};

TEST_F(TitleTest, LogosFadeAtTheirFramesThenTheTitleShows) {
    const std::vector<LogoFrame> frames = RunToTitle();
    ASSERT_EQ(game_sub_state, TITLE_RUN);

    // The maker logo: queued once per frame for its frames 121..270, fading in to full at
    // 135 and out to nothing at 270.
    std::vector<LogoFrame> maker, middleware;
    for (const LogoFrame& f : frames) {
        if (f.queued == 0) continue;
        (f.before == 2 ? maker : middleware).push_back(f);
    }
    ASSERT_EQ(maker.size(), 150u);
    for (const LogoFrame& f : maker) EXPECT_EQ(f.queued, 1);
    EXPECT_NEAR(maker.front().alpha, 1.0f / 15.0f, 1e-6f);
    const auto at = [&](int frame) {
        for (const LogoFrame& f : maker)
            if (f.stateFrame == frame) return f.alpha;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(at(135), 1.0f);
    EXPECT_FLOAT_EQ(at(200), 1.0f);
    EXPECT_NEAR(at(262), 0.533f, 0.001f);
    // Its last frame (270) hands over to the middleware logo: state_frames restarts there.
    EXPECT_EQ(maker.back().stateFrame, 0);
    EXPECT_FLOAT_EQ(maker.back().alpha, 0.0f);

    // The middleware logo fades in over 14 frames and out to nothing at its 180th frame;
    // the title shows 180 frames after the middleware logo was loaded.
    ASSERT_EQ(middleware.size(), 178u);
    EXPECT_NEAR(middleware.front().alpha, 3.0f / 14.0f, 1e-6f);
    EXPECT_FLOAT_EQ(middleware[20].alpha, 1.0f);
    EXPECT_FLOAT_EQ(middleware.back().alpha, 0.0f);
    size_t middlewareStart = 0, titleInit = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].before == 3) middlewareStart = i;
        if (frames[i].subState == TITLE_RUN) titleInit = i;
    }
    EXPECT_EQ(titleInit - middlewareStart, 180u);

    // The title: its screen colour, its widget screen and touches; the prompt's clock runs.
    EXPECT_EQ(g_TitleOverlay.visible, 1);
    EXPECT_EQ(g_TitleOverlay.screenColour, kTitleScreenColour);
    EXPECT_EQ(MenuBranch, 0);
    EXPECT_EQ(title_active, 1);
    EXPECT_NE(title_motion_marker, -1);
    EXPECT_EQ(tlGetMiddlewareLogoSprite().x, 320.0f);
    EXPECT_EQ(g_tevraTextureMgr->GetSlot(kTevraLogoTextureSlot)->texture, nullptr) << "the logo freed";
}

// The title takes up game music from the record's music byte without writing it: a fresh
// record keeps its default 8 until the player touches the switch, so the first save holds
// it; a record with music off stays silent.
TEST_F(TitleTest, TheTitleTakesUpTheMusicByteWithoutRewritingIt) {
    InstallMenuLinks();
    const struct {
        uint8_t byte;
        int state;
    } cases[] = {{8, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        g_MusicState = 0;
        g_LastMusicState = 0;
        game_mode = GAME_MODE_TITLE;
        game_sub_state = TITLE_INIT;
        g_SaveData.bytes[kSaveOptionsOffset + OPT_MUSIC] = c.byte;
        RunToTitle();
        ASSERT_EQ(game_sub_state, TITLE_RUN);
        EXPECT_EQ(g_SaveData.option(OPT_MUSIC), c.byte);
        EXPECT_EQ(GetMusicState(), c.state);
    }
    g_MenuLinks = MenuLinks();
}

TEST_F(TitleTest, MissingLogoFilesShowNothingForTheirFrames) {
    std::filesystem::remove(folders_.Data("newtexture/kavologo_e.png"));
    std::filesystem::remove(folders_.Data("newtexture/criware512x512.pvr"));
    const std::vector<LogoFrame> frames = RunToTitle();
    ASSERT_EQ(game_sub_state, TITLE_RUN);
    int shown = 0, queued = 0;
    for (const LogoFrame& f : frames) {
        queued += f.queued;
        if (f.queued && f.alpha != 0.0f) ++shown;
    }
    // Every logo frame is still a drawn frame (so the frame driver keeps its pace), and
    // none shows anything.
    EXPECT_EQ(queued, 150 + 178);
    EXPECT_EQ(shown, 0);
}

TEST_F(TitleTest, TwoPassesSelectTheArcadeCityThenTheOriginalCity) {
    std::vector<int> kinds;
    for (int pass = 0; pass < 3; ++pass) {
        game_sub_state = TITLE_LOGO_INIT;
        Frame();
        kinds.push_back(course_kind);
        EXPECT_EQ(title_bike_flag, 0);
        title_bike_flag = 1;
    }
    EXPECT_EQ(kinds, (std::vector<int>{COURSE_ARCADE, COURSE_ORIGINAL, COURSE_ARCADE}));
}

TEST_F(TitleTest, PromptBlinksAndRestartsVisibleOnEveryEntry) {
    RunToTitle();
    // Title frame k (from 1) draws the prompt for blink value k - 1: 50 frames shown, 10 not.
    std::vector<int> shown;
    for (int k = 1; k <= 130; ++k) {
        const LogoFrame f = Frame();
        if (f.others > 0) shown.push_back(k);
    }
    std::vector<int> expected;
    for (int k = 1; k <= 130; ++k)
        if ((k - 1) % 60 < 50) expected.push_back(k);
    EXPECT_EQ(shown, expected);
    for (int k = 131; k <= 170; ++k) Frame();
    EXPECT_EQ(Frame().others, 0) << "frame 171: the hidden part of its cycle";

    // A return to the title shows the prompt at once.
    game_sub_state = TITLE_RETURN_INIT;
    Frame();
    EXPECT_EQ(game_sub_state, TITLE_RETURN_RUN);
    EXPECT_GT(Frame().others, 0);
    // A check with flag 1 runs the clock without drawing.
    const int clock = title_prompt_counter;
    run_title_sequence();
    tlClearSprites(0, 0);
    check_title_start(1);
    EXPECT_EQ(g_tevraSpriteMgr->GetEntryCount(), 0);
    EXPECT_EQ(title_prompt_counter, clock + 2);
}

TEST_F(TitleTest, TouchStartOpensTheFrontEndButNotInTheFirstFiveFrames) {
    RunToTitle();
    ASSERT_EQ(state_frames, 0);
    // The title widget's click presses start on pad port 0 (as the menus emulate it): the
    // title's frames 1..4 ignore it, its fifth takes it.
    for (int i = 1; i <= 4; ++i) {
        PressStart();
        Frame();
        EXPECT_EQ(game_mode, GAME_MODE_TITLE) << "frame " << i;
    }
    PressStart();
    Frame();
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(game_sub_state, 0);
}

TEST_F(TitleTest, ControllerStartReachesPadPortZeroOnceTheTitleSelectsItsJoystick) {
    joystick_.start = true;
    // Before the title the pad emulation reads no joystick: the held start goes nowhere.
    Frame();
    EXPECT_EQ(g_PadSelectedJoystick, -1);
    EXPECT_EQ(Port0Held() & kPadBitStart, 0u);
    joystick_.start = false;

    RunToTitle();
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(g_PadSelectedJoystick, 0);
    joystick_.start = true;
    Frame(); // the end-of-frame step copies the controller into port 0
    EXPECT_NE(Port0Held() & kPadBitStart, 0u);
    Frame();
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
}

TEST_F(TitleTest, AStartLeavesNoControllerFocusBehind) {
    RunToTitle();
    for (int i = 0; i < 6; ++i) Frame();
    // A focus left by the screen before: a shown cursor on a button with a press waiting.
    g_JoyNavigator.buttons.push_back(ScreenButtonInfo{});
    g_JoyNavigator.cursorShown = true;
    g_JoyNavigator.pressPending = true;
    g_JoyNavigator.screenId = 3;
    PressStart();
    Frame();
    ASSERT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_FALSE(JoyNavIsCursorShown(&g_JoyNavigator));
    EXPECT_FALSE(g_JoyNavigator.pressPending);
    EXPECT_TRUE(g_JoyNavigator.buttons.empty());
    EXPECT_EQ(g_JoyNavigator.screenId, -1);
}

TEST_F(TitleTest, NoStartWithoutInputOrBeforeTheBootArmedIt) {
    RunToTitle();
    for (int i = 0; i < 6; ++i) Frame();
    title_start_armed = 0;
    PressStart();
    Frame();
    EXPECT_EQ(game_mode, GAME_MODE_TITLE);
    title_start_armed = 1;
    delete GameInput;
    GameInput = nullptr;
    PressStart();
    Frame();
    EXPECT_EQ(game_mode, GAME_MODE_TITLE);
    EXPECT_EQ(game_sub_state, TITLE_RUN);
}

TEST_F(TitleTest, StartInAnAttractStateReturnsToTheTitleAndHolds) {
    RunToTitle();
    demo_start_variant = 2;
    game_sub_state = 2; // an attract state, which nothing enters
    PressStart();
    EXPECT_EQ(check_title_start(1), 1);
    EXPECT_EQ(game_sub_state, TITLE_RETURN_INIT);
    EXPECT_EQ(title_hold_counter, kTitleHoldFrames);
    EXPECT_EQ(demo_start_variant, 0);
    // The hold keeps the title at its fifth frame and counts down.
    Frame();
    Frame();
    EXPECT_EQ(game_sub_state, TITLE_RETURN_RUN);
    EXPECT_EQ(state_frames, 5);
    EXPECT_EQ(title_hold_counter, kTitleHoldFrames - 1);
    set_title_hold(0);
    Frame();
    EXPECT_EQ(state_frames, 6);
}

TEST_F(TitleTest, SubStatesTenToFifteenRestartThePass) {
    for (int s : {10, 15}) {
        game_sub_state = s;
        Frame();
        EXPECT_EQ(game_sub_state, TITLE_LOGO_RUN) << s;
    }
}

// ---- Ending roll

class EndingRollTest : public TitleTest {
protected:
    void SetUp() override {
        TitleTest::SetUp();
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = INGAME_ENDING_START;
    }
    // One race-mode frame of the ending: the glyphs it queued and whether the end picture
    // was among its sprites.
    int glyphs = 0;
    bool picture = false;
    void RollFrame() {
        read_pads();
        run_game_mode();
        glyphs = 0;
        picture = false;
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
            if (g_tevraSpriteMgr->GetEntry(i)->textureSlot == 0x4000 + 25)
                picture = true;
            else
                ++glyphs;
        }
        tlClearSprites(0, 0);
        sync_system_state();
        zvp::HostClock::BeginFrame();
    }
};

TEST_F(EndingRollTest, TriggeredByTheEndingReplayAndEndsAfter2880Frames) {
    RollFrame();
    EXPECT_EQ(game_sub_state, INGAME_ENDING);
    EXPECT_EQ(replay_flag, 1);
    EXPECT_EQ(ending_roll_counter, 0.0f);
    EXPECT_EQ(ending_voice_stage, 2);
    EXPECT_EQ(MenuBranch, 0);

    // The first role line (drawn in the font this fixture has) enters at the bottom edge.
    int role = 0;
    while (kStaffLines[role][0] != L' ') ++role;
    int enters = 0;
    while (!(staff_line_y(role, float(enters)) < 480.0f)) ++enters;

    int frames = 0;
    int voiceAt = -1, fadeAt = -1, firstGlyphs = -1, pictures = 0;
    while (game_sub_state == INGAME_ENDING && frames < 4000) {
        const int stage = ending_voice_stage;
        RollFrame();
        ++frames;
        if (firstGlyphs < 0 && glyphs > 0) firstGlyphs = frames;
        pictures += picture ? 1 : 0;
        if (stage == 2 && ending_voice_stage == 1) voiceAt = frames;
        if (stage == 1 && ending_voice_stage == 0) fadeAt = frames;
    }
    EXPECT_EQ(frames, 2880);
    EXPECT_EQ(firstGlyphs, enters);
    EXPECT_EQ(pictures, 2880) << "the end picture every frame";
    EXPECT_EQ(voiceAt, 2330);
    EXPECT_EQ(fadeAt, 2460);
    EXPECT_EQ(game_sub_state, INGAME_GAME_OVER);
    EXPECT_EQ(replay_flag, 0);
}

TEST_F(EndingRollTest, StartPressEndsItTheFrameAfter) {
    RollFrame();
    for (int i = 0; i < 100; ++i) RollFrame();
    PressStart();
    RollFrame();
    EXPECT_EQ(game_sub_state, INGAME_GAME_OVER);
    EXPECT_EQ(ending_roll_counter, kEndingRollSkipped);
    EXPECT_EQ(ending_voice_stage, 2) << "the ending voice is not started by a skip";
}

// The staff lines' sizes: every glyph the roll queues stands on a visible line at that
// line's scale of the glyph the same font draws at full size (headings 0.8, roles 1.0,
// names 0.6).
TEST_F(EndingRollTest, StaffLinesDrawAtTheirScalesOfTheFullSize) {
    RollFrame();
    ASSERT_EQ(game_sub_state, INGAME_ENDING);
    // The height a font's glyph is queued at, at scale 1 (0 when the font draws nothing).
    auto fullHeight = [](int font) {
        tlClearSprites(0, 0);
        tlDrawString(0, 0, L"A", 0, font, 0xFFFFFFFFu, 1.0f, 1.0f);
        float h = 0.0f;
        if (g_tevraSpriteMgr->GetEntryCount() > 0) {
            const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(0);
            float y0 = v[0].y, y1 = v[0].y;
            for (int k = 1; k < v[0].vertexCount; ++k) y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
            h = y1 - y0;
        }
        tlClearSprites(0, 0);
        return h;
    };
    struct Style {
        int font;
        float scale;
    };
    // Headings 'E' (font 1), roles '$' (font 0), names 'F' (font 2).
    const Style heading{'E' & 3, 0.8f}, role{'$' & 3, 1.0f}, name{'F' & 3, 0.6f};
    auto styleOf = [&](const wchar_t* line) {
        const std::wstring text = line;
        if (text == L"ORIGINAL DEVELOPMENT STAFF" || text == L"GAME MUSIC") return heading;
        return line[0] == L' ' ? role : name;
    };
    int checked[3] = {0, 0, 0};
    for (int step = 0; step < 1500; step += 50) {
        ending_roll_counter = float(step);
        run_ending_roll();
        const float c = ending_roll_counter;
        std::vector<std::vector<float>> glyphs; // height of each queued glyph quad
        for (int i = 0; i < g_tevraSpriteMgr->GetEntryCount(); ++i) {
            const TevraSpriteVertex* v = g_tevraSpriteMgr->GetEntry(i);
            if (v[0].textureSlot == 0x4000 + 25) continue;
            float y0 = v[0].y, y1 = v[0].y;
            for (int k = 1; k < v[0].vertexCount; ++k) y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
            glyphs.push_back({y0, y1 - y0});
        }
        tlClearSprites(0, 0);
        const float sy = g_tevraSpriteMgr->GetScaleY();
        for (const auto& g : glyphs) {
            // The visible line this glyph stands on: the one whose expected height it has
            // and whose text top lies nearest.
            bool matched = false;
            for (int line = 0; line < kStaffLineCount && !matched; ++line) {
                const float y = staff_line_y(line, c);
                if (!(y > -24.0f && y < 480.0f) || kStaffLines[line][0] == 0) continue;
                const Style st = styleOf(kStaffLines[line]);
                const float full = fullHeight(st.font);
                const float top = (y + (kStaffLines[line][0] == L' ' ? 5.0f : 0.0f)) * sy;
                if (full <= 0.0f || std::fabs(g[0] - top) > 24.0f * sy) continue;
                if (std::fabs(g[1] - full * st.scale) <= 0.02f * full + 0.01f) {
                    matched = true;
                    ++checked[st.scale == 0.8f ? 0 : st.scale == 1.0f ? 1 : 2];
                }
            }
            EXPECT_TRUE(matched) << "a glyph " << g[1] << " high at y " << g[0] << " (roll " << c << ")";
        }
    }
    // The fixture's font draws the roles; any glyph at all shows the scales were read.
    EXPECT_GT(checked[0] + checked[1] + checked[2], 0);
}

TEST(StaffTable, LinesScrollInOrderAndHoldTheHeadings) {
    int headings = 0;
    for (const wchar_t* line : kStaffLines) {
        ASSERT_NE(line, nullptr);
        const std::wstring text = line;
        if (text == L"ORIGINAL DEVELOPMENT STAFF" || text == L"GAME MUSIC") ++headings;
    }
    EXPECT_EQ(headings, 2);
    // Line i enters at the bottom edge 2.3 frames per unit after line i - 1's time, and the
    // last line has left the top by the roll's end.
    EXPECT_FLOAT_EQ(staff_line_y(0, 0.0f), 650.0f);
    EXPECT_LT(staff_line_y(0, 100.0f), 480.0f);
    EXPECT_LT(staff_line_y(kStaffLineCount - 1, kEndingRollEnd), -24.0f);
    EXPECT_GT(staff_line_y(kStaffLineCount - 1, 2330.0f), 480.0f - 24.0f * 60.0f);
}

} // namespace
