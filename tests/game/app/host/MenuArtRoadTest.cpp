// The menus' art on the kit, as a player meets it on the first visit (the end-of-service
// notice, shown once per process, is read in the program's own run, ZipvaneProgramTest;
// here only its button labels' scale in English and in Chinese): the main menu's and the
// play-game menu's titles and the main menu's footer strip; the Zorky Box menu's side
// panel (the ENTRY slot, the driver profile while CABBIE is chosen, the mini-game's rule
// caption and picture, inside its frame) and the bike switch's text; the advice notice's
// picture in front of its fade; the record table's labelled header band. The host runs
// the game in this process on the fixed-step clock with a script of touches; between
// frames the test registers a name and moves the Zorky Box cursor as the screen's buttons
// would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/minigames/BoxGames.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/TempDir.h"

namespace {

using namespace kitscreen;

// A rectangle of the 640 x 480 design space (the 16:9 class runs from x -106 to 746) in
// screen pixels of the 1334 x 750 run.
struct DesignRect {
    float x0, y0, x1, y1;
};
int Count(const zvp::RgbaImage& img, const DesignRect& r, bool (*test)(uint32_t)) {
    auto sx = [](float x) { return int((x + 106.0f) * float(kWidth) / 852.0f); };
    auto sy = [](float y) { return int(y * float(kHeight) / 480.0f); };
    return CountPixels(img, sx(r.x0), sy(r.y0), sx(r.x1), sy(r.y1), test);
}

// The first and the last screen column of a rectangle with dark ink in it.
std::pair<int, int> InkColumns(const zvp::RgbaImage& img, const DesignRect& r) {
    auto sx = [](float x) { return int((x + 106.0f) * float(kWidth) / 852.0f); };
    auto sy = [](float y) { return int(y * float(kHeight) / 480.0f); };
    int left = kWidth, right = -1;
    for (int x = sx(r.x0); x < sx(r.x1); ++x)
        for (int y = sy(r.y0); y < sy(r.y1); ++y)
            if (Dark(img.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Near black: the Zorky Box rows' texts (on the pale band and on the orange ground).
bool Black(uint32_t c) { return (c >> 24) < 40 && ((c >> 16) & 0xFF) < 40 && ((c >> 8) & 0xFF) < 40; }
// Pure white: the text cores (the band's cream has less blue).
bool White(uint32_t c) { return (c >> 24) >= 250 && ((c >> 16) & 0xFF) >= 250 && ((c >> 8) & 0xFF) >= 250; }
// The panel frames' white, tinted and see-through over the orange ground.
bool Pale(uint32_t c) { return (c >> 24) > 150 && ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150; }
// The titles' orange (the kind's 1.0, 0.77, 0 on white letters).
bool Orange(uint32_t c) {
    return (c >> 24) > 220 && std::abs(int((c >> 16) & 0xFF) - 196) < 24 && ((c >> 8) & 0xFF) < 60;
}
// The rule caption's yellow (0xFFC500).
bool CaptionYellow(uint32_t c) {
    return (c >> 24) > 240 && std::abs(int((c >> 16) & 0xFF) - 197) < 12 && ((c >> 8) & 0xFF) < 40;
}
// The first group's picture colour (0x40C0FF).
bool GroupBlue(uint32_t c) {
    return std::abs(int(c >> 24) - 0x40) < 24 && std::abs(int((c >> 16) & 0xFF) - 0xC0) < 24 && ((c >> 8) & 0xFF) > 220;
}

// The texts of one item (a spaced number or name, letter by letter) joined in their order
// without blanks, at the design x of their middle, in the order of their rows.
struct RoadTap {
    int frame;
    Rect at;
};
const Rect kWholeScreen{0, 0, 1136, 640};

// The first visit's road as the road test takes it, from the title up to the Zorky Box menu.
void RoadToTheZorkyBox(std::vector<RoadTap>* taps) {
    Rect yes, play, box;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    ASSERT_TRUE(LayoutButton(KitLayout("mainmenunogamecenter.xml"), "PlayGame", &play));
    ASSERT_TRUE(LayoutButton(KitLayout("playgame.xml"), "ZorkyBox", &box));
    const Rect ok{680, 410, 180, 40};
    *taps = {{635, kWholeScreen}, {663, yes}, {750, ok}, {797, play}, {844, box}};
}

struct ProbeItem {
    std::wstring text;
    float designX = 0.0f, y = 0.0f;
};
std::vector<ProbeItem> ProbeItems(const std::vector<TlProbeText>& texts) {
    std::map<int, ProbeItem> byItem;
    std::map<int, std::pair<float, float>> span;
    for (const TlProbeText& t : texts) {
        ProbeItem& i = byItem[t.item];
        auto [it, fresh] = span.try_emplace(t.item, t.box.x0, t.box.x1);
        if (!fresh) {
            it->second.first = std::min(it->second.first, t.box.x0);
            it->second.second = std::max(it->second.second, t.box.x1);
        }
        for (wchar_t c : t.text)
            if (c != L' ') i.text += c; // a number's unused places are blanks
        i.y = t.box.y0;
    }
    std::vector<ProbeItem> out;
    for (auto& [item, i] : byItem) {
        const float middle = (span[item].first + span[item].second) / 2.0f;
        i.designX = middle * 852.0f / float(kWidth) - 106.0f;
        out.push_back(i);
    }
    std::stable_sort(out.begin(), out.end(), [](const ProbeItem& a, const ProbeItem& b) { return a.y < b.y; });
    return out;
}

} // namespace

TEST(MenuArtRoadTest, TitlesFooterAndTheZorkyBoxSidePanelStandOnTheKitsScreens) {
    std::vector<RoadTap> taps;
    ASSERT_NO_FATAL_FAILURE(RoadToTheZorkyBox(&taps));
    // Frames read back: the main menu, the play-game menu, then the Zorky Box menu with the
    // name row (no name yet), with CABBIE (a name registered) and with the first mini-game
    // chosen (the bike unlocked), each after its panel frame has grown.
    // Then Start on the mini-game opens its advice notice over the menu, read once the fade
    // has reached its 0.75 and the notice's panel has grown.
    // Last, the merged rankings' Arcade table, its header band labelled.
    // Before them, the first visit's notice in English and, a frame later, in Chinese.
    constexpr int kNotice = 747, kNoticeCjk = 748;
    constexpr int kMainMenu = 796, kPlayGame = 843, kNameRow = 900, kCabbie = 930, kMiniGame = 960, kAdvice = 1020,
                  kRecordTable = 1080;
    // Then the ZR tab of the merged rankings on its page of games 3-1 and 3-2, whose texts
    // are read as the frame queued them.
    constexpr int kZorkyRankings = 1100;
    const int shots[] = {kNotice, kNoticeCjk, kMainMenu, kPlayGame,   kNameRow,
                         kCabbie, kMiniGame,  kAdvice,   kRecordTable};

    zvtest::TempDir dir;
    WriteTapScript(dir.Path(), taps);

    std::map<int, zvp::RgbaImage> frames;
    std::map<int, int> modeAt;
    bool adviceOpen = false;
    std::vector<TlProbeText> rankingTexts;
    const zv::host::HostOptions options = ScriptedRunOptions(dir.Path(), kZorkyRankings + 1);
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        for (int s : shots) {
            if (f + 1 == s) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
            if (f == s && zvp::ScreenCapture::HasFrame()) frames[s] = zvp::ScreenCapture::LastFrame();
        }
        modeAt[f] = game_mode;
        if (f == kRecordTable) MenuPaths[kFrontEndPath].index[3] = 2;
        if (f > kRecordTable && f < kZorkyRankings) RecordPage = 4; // games 8 and 9
        if (f + 1 == kZorkyRankings) {
            tlProbeEnable(true);
            tlProbeClear();
        }
        if (f == kZorkyRankings) {
            rankingTexts = tlProbeFrame().texts;
            tlProbeEnable(false);
        }
        // The notice shows once per install: runs of this program's tests that came before
        // have had it; this road expects it, as the first run of all does.
        if (f == 663) ShutdownNoticePending = 1;
        if (f == kNotice) GameLanguageIndex = GameLanguage(8);
        if (f == kNoticeCjk) GameLanguageIndex = GAME_LANGUAGE_ENG;
        MenuPath& p = MenuPaths[kFrontEndPath];
        if (f == kNameRow) {
            // A registered name "ABC", and the cursor on CABBIE.
            g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
            uint8_t* b = PlayerRecordBlock(0);
            b[0] = 'A';
            b[1] = 'B';
            b[2] = 'C';
            b[3] = 0;
            p.index[2] = 1;
        }
        if (f == kCabbie) {
            g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] |= 0x1;
            p.index[2] = 2;
        }
        if (f == kMiniGame) OpenAdviceNotice();
        if (f == kAdvice) {
            adviceOpen = OverlayRoot == OverlayTreeRoot(15);
            // The notice closed, then RECORDS, TOTAL RECORDS and the Arcade tab as the
            // records menus' buttons would set the path.
            CloseOverlayMenu();
            p.depth = 3;
            p.index[1] = 3;
            p.index[2] = 0;
            p.index[3] = 0;
            p.flags = MENU_SLIDE_IN;
        }
    };
    // The run is the process's first visit of the front end, as the road expects, whichever
    // runs of this program's tests came before it.
    FrontEndStarted = 0;
    std::string log;
    const int status = RunGameLogged(options, hooks, &log);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("menuart.tbl"), std::string::npos) << log;
    for (int s : shots) ASSERT_EQ(frames.count(s), 1u) << "frame " << s;
    ASSERT_EQ(modeAt[kMiniGame], GAME_MODE_FRONT_END);
    ASSERT_EQ(MenuPaths[kFrontEndPath].depth, 3);
    ASSERT_TRUE(adviceOpen) << "the advice notice is open";

    // The notice's MORE INFO label: at the font's own size in English, at its layout row's
    // 0.8 in Chinese; the label stays centred on its button.
    const DesignRect moreInfo{40, 300, 340, 335};
    const auto [enLeft, enRight] = InkColumns(frames[kNotice], moreInfo);
    const auto [cjkLeft, cjkRight] = InkColumns(frames[kNoticeCjk], moreInfo);
    ASSERT_GT(enRight - enLeft, 100) << "MORE INFO in English";
    EXPECT_NEAR(double(cjkRight - cjkLeft) / double(enRight - enLeft), 0.8, 0.05);
    EXPECT_NEAR(cjkLeft + cjkRight, enLeft + enRight, 6);
    // The titles on the band, right of the lists; the main menu's footer strip of checker
    // tiles across the whole width (each tile advanced by its width, so dark and light
    // halve the strip).
    EXPECT_GT(Count(frames[kMainMenu], {384, 16, 640, 64}, Orange), 400) << "MAIN MENU";
    EXPECT_GT(Count(frames[kPlayGame], {384, 16, 640, 64}, Orange), 400) << "PLAY GAME";
    const int strip = Count(frames[kMainMenu], {-106, 457, 746, 471}, Dark);
    const int stripArea = kWidth * int(14.0f * float(kHeight) / 480.0f);
    EXPECT_GT(strip, stripArea * 35 / 100);
    EXPECT_LT(strip, stripArea * 65 / 100);
    EXPECT_LT(Count(frames[kPlayGame], {-106, 457, 746, 471}, Dark), stripArea / 10) << "only the main menu's";

    // The Zorky Box menu: ENTRY in the name row while no name is registered, the side panel
    // holding the name entry's request; with CABBIE chosen the driver's name
    // between the arrows and the profile in the side panel; with a mini-game, the yellow
    // RULE caption, the game's picture and the bike switch's text.
    const zvp::RgbaImage& nameRow = frames[kNameRow];
    const DesignRect name{140, 30, 250, 62}, panel{320, 80, 620, 260}, picture{510, 206, 638, 270};
    EXPECT_GT(Count(nameRow, name, Black), 40) << "ENTRY";
    EXPECT_GT(Count(nameRow, panel, White), 40) << "the request in the side panel with the name row chosen";
    const zvp::RgbaImage& cabbie = frames[kCabbie];
    EXPECT_GT(Count(cabbie, {140, 90, 250, 122}, Black), 30) << "the driver's name";
    EXPECT_GT(Count(cabbie, panel, White), 400) << "the profile";
    const zvp::RgbaImage& game = frames[kMiniGame];
    EXPECT_GT(Count(game, {325, 90, 420, 120}, CaptionYellow), 40) << "RULE";
    // With a mini-game chosen, the name and driver rows still name the player and driver.
    EXPECT_GT(Count(game, name, Black), 30) << "ABC";
    EXPECT_GT(Count(game, {140, 90, 250, 122}, Black), 30) << "the driver's name";
    EXPECT_GT(Count(game, picture, GroupBlue), 500) << "the picture";
    EXPECT_EQ(Count(cabbie, picture, GroupBlue), 0);
    // BIKE OFF under the grid, whole on the menu's ground left of the side panel's frame.
    EXPECT_GT(Count(game, {140, 420, 250, 450}, White), 40) << "BIKE OFF";
    EXPECT_EQ(Count(game, {255, 420, 305, 450}, White), 0) << "BIKE OFF ends before the side panel";
    // The side panel's frame: pale lines along its sides (the left one near x 308), and
    // nothing of it beyond them (its side edges run down, not across the screen).
    EXPECT_GT(Count(game, {300, 150, 316, 400}, Pale), 100) << "the frame's left side";
    EXPECT_EQ(Count(game, {645, 240, 746, 262}, Pale), 0) << "right of the frame";

    // The advice notice: its picture at (64, 304) in its own colours (the group's blue
    // border), in front of the fade that dims the menu behind, where the side panel's
    // picture of the same game has no blue left.
    const zvp::RgbaImage& advice = frames[kAdvice];
    const DesignRect noticePicture{64, 304, 192, 368};
    EXPECT_GT(Count(advice, noticePicture, GroupBlue), 800) << "the notice's picture, undimmed";
    EXPECT_EQ(Count(advice, picture, GroupBlue), 0) << "the menu's picture, dimmed";
    EXPECT_GT(Count(advice, {4, 300, 12, 400}, Pale), 100) << "the notice's frame, undimmed";
    EXPECT_GT(Count(advice, {20, 265, 620, 420}, White), 400) << "the advice lines";

    // The record table's header band (from x 26, y 126 to 144) names its columns in white,
    // each over the centre of its rows' column: the grade, the money, the driver and the
    // player's name.
    const zvp::RgbaImage& table = frames[kRecordTable];
    const float columns[4] = {82, 210, 350, 466};
    for (float x : columns) {
        EXPECT_GT(Count(table, {x - 20, 127, x + 20, 141}, Bright), 30) << "the label over " << x;
    }
    EXPECT_EQ(Count(table, {26, 127, 50, 141}, Bright), 0) << "left of the first label";
    EXPECT_EQ(Count(table, {250, 127, 300, 141}, Bright), 0) << "between the money and the driver";

    // The ZR rankings of games 8 and 9 (the reference rows only): the ranks 1 2 3 and
    // dashes for the two empty rows; the times read as minutes, seconds and hundredths
    // stored as digit groups (game 8's 11000 is 1'10"00).
    const std::vector<ProbeItem> items = ProbeItems(rankingTexts);
    auto column = [&](float designX, float halfWidth) {
        std::vector<std::wstring> texts;
        for (const ProbeItem& i : items)
            if (std::abs(i.designX - designX) < halfWidth) texts.push_back(i.text);
        return texts;
    };
    const std::vector<std::wstring> ranks = column(170.0f, 20.0f);
    const std::vector<std::wstring> wantRanks = {L"1", L"2", L"3", L"---", L"---", L"1", L"2", L"3", L"---", L"---"};
    EXPECT_EQ(ranks, wantRanks);
    std::vector<std::wstring> values;
    for (const std::wstring& t : column(274.0f, 20.0f))
        if (t.find(L'\'') != std::wstring::npos) values.push_back(t); // not the games' names above
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[0], L"1'10\"00");
    EXPECT_EQ(values[2], L"1'20\"00");
    EXPECT_EQ(values[5], L"0'40\"00");
}

namespace {

// The unlock notice the Zorky Box menu shows, -1 for none.
int ShownNotice() {
    for (int page = 0; page < 4; ++page)
        if (UnlockPageState[page] == 2) return page;
    return -1;
}

} // namespace

// Three unlock notices due at once on the Zorky Box menu, as a player meets them: one stands
// there at a time, in their order, each closed by its own press: a tap, then Return (the
// keyboard's first key only shows the focus cursor), then Return again. The mini-game chosen
// under them does not start.
TEST(MenuArtRoadTest, NoticesDueTogetherAreClosedOneByOneByTapAndByReturn) {
    constexpr int kDue = 900, kTap = 960, kFirstKey = 1000, kReturn = 1040, kLastReturn = 1080, kEnd = 1120;
    std::vector<RoadTap> taps;
    ASSERT_NO_FATAL_FAILURE(RoadToTheZorkyBox(&taps));
    taps.push_back({kTap, kWholeScreen});
    zvtest::TempDir dir;
    WriteTapScript(dir.Path(), taps);
    {
        std::ostringstream keys;
        for (int f : {kFirstKey, kReturn, kLastReturn})
            keys << f << " key return down\n" << f + 3 << " key return up\n";
        zvtest::WriteFile(dir.Path() + "/road.txt", zvtest::ReadFile(dir.Path() + "/road.txt") + keys.str());
    }
    std::map<int, int> shown;
    int mode = -1, depth = -1, screen = -1;
    // The frame before the second Return: the focus cursor the first key showed, and the
    // second notice's words, none of which it may stand on.
    std::vector<TlProbeBox> cursor;
    std::vector<TlProbeText> words;
    const zv::host::HostOptions options = ScriptedRunOptions(dir.Path(), kEnd + 1);
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        if (f == 663) ShutdownNoticePending = 1;
        if (f == kDue) {
            g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
            std::memcpy(PlayerRecordBlock(0), "ABC", 4);
            MenuPaths[kFrontEndPath].index[2] = 2; // 1-1 chosen
            UnlockPageState[0] = UnlockPageState[1] = UnlockPageState[3] = 1;
            resetPanelFrames(4);
        }
        for (int at : {kTap, kFirstKey, kReturn, kLastReturn, kEnd})
            if (f == at - 1) shown[at] = ShownNotice();
        if (f + 2 == kReturn) {
            tlProbeEnable(true);
            tlProbeClear();
        }
        if (f + 1 == kReturn) {
            const TlProbeFrame probe = tlProbeFrame();
            for (const TlProbeShape& sh : probe.shapes)
                if (sh.cursor) cursor.push_back(sh.box);
            // The notice's lines stand in front of everything (the menu's texts under its
            // ground are not seen).
            float nearest = 1e9f;
            for (const TlProbeText& t : probe.texts) nearest = std::min(nearest, t.depth);
            for (const TlProbeText& t : probe.texts)
                if (t.depth == nearest) words.push_back(t);
            tlProbeEnable(false);
        }
        if (f == kEnd) {
            mode = game_mode;
            depth = MenuPaths[kFrontEndPath].depth;
            screen = g_MenuType;
        }
    };
    FrontEndStarted = 0;
    std::string log;
    ASSERT_EQ(RunGameLogged(options, hooks, &log), 0) << log;
    EXPECT_EQ(shown[kTap], 0) << "the tricycle's notice first";
    EXPECT_EQ(shown[kFirstKey], 1) << "the tap closed it alone";
    EXPECT_EQ(shown[kReturn], 1) << "the keyboard's first key shows the cursor only";
    EXPECT_EQ(shown[kLastReturn], 3) << "Return closed the second";
    ASSERT_FALSE(cursor.empty()) << "the first key showed the focus cursor";
    ASSERT_FALSE(words.empty()) << "the second notice's words";
    for (const TlProbeBox& c : cursor)
        for (const TlProbeText& t : words)
            EXPECT_FALSE(c.x0 < t.box.x1 && t.box.x0 < c.x1 && c.y0 < t.box.y1 && t.box.y0 < c.y1)
                << "the focus cursor stands on \"" << std::string(t.text.begin(), t.text.end()) << "\"";
    EXPECT_EQ(shown[kEnd], -1) << "and the last";
    EXPECT_EQ(mode, GAME_MODE_FRONT_END) << "no press started the chosen game";
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(screen, 13) << "the Zorky Box menu's own buttons are back";
}
