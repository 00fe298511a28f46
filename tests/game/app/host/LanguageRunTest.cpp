// A first start in every language the game offers, on the kit: the title's start, Yes to the
// save question and OK on the first visit's notice lead to the main menu, as the game's own
// state shows it; the name register then shows its empty slots' words as the language sets
// them. Each language runs in a child process of its own (the game's globals live
// for one run), all at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/host/Host.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/UiData.h"
#include "tests/game/app/host/KitScreen.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/support/Sanitizers.h"

extern char** environ;

namespace languagerun {

using namespace kitscreen;

// The languages of the host's --lang, each with the game language it runs in: Japanese,
// Korean and Chinese run the game in English.
struct Language {
    const char* code;
    GameLanguage game;
};
constexpr Language kLanguages[] = {
    {"en", GAME_LANGUAGE_ENG},      {"ja", GAME_LANGUAGE_ENG},      {"de", GAME_LANGUAGE_GER},
    {"fr", GAME_LANGUAGE_FRE},      {"es", GAME_LANGUAGE_SPA},      {"it", GAME_LANGUAGE_ITA},
    {"pt", GAME_LANGUAGE_POR},      {"ru", GAME_LANGUAGE_RUS},      {"ko", GAME_LANGUAGE_ENG},
    {"zh-Hans", GAME_LANGUAGE_ENG}, {"zh-Hant", GAME_LANGUAGE_ENG},
};

// The taps of the road (the frame the finger goes down; it lifts 3 frames later), each a
// frame or two after its screen has slid in, and the frame the main menu takes input.
constexpr int kTitleTap = 635, kYesTap = 663, kOkTap = 750, kMainMenuFrame = 796;
// From the main menu the name register, shot once it has slid in: its four empty slots.
constexpr int kRegisterShot = kMainMenuFrame + 60;
constexpr int kSaveQuestionScreen = 9, kNoticeScreen = 30, kMainMenuScreen = 1;

constexpr const char* kChildVariable = "ZV_LANGUAGE_RUN";

// The child: one run of the game in the language of the variable, checked from the game's
// state on the frames of the taps and at the end.
TEST(LanguageRunTest, DISABLED_OneLanguage) {
    const char* code = std::getenv(kChildVariable);
    ASSERT_NE(code, nullptr);
    GameLanguage expected = GAME_LANGUAGE_ENG;
    for (const Language& l : kLanguages)
        if (std::string(code) == l.code) expected = l.game;

    Rect yes;
    ASSERT_TRUE(LayoutButton(KitLayout("readyset.xml"), "ReadySetList", &yes));
    // The whole screen is the title's button; the notice's OK is on the notice-dialog
    // rectangle of a 16:9 screen.
    const Rect title{0, 0, 1136, 640}, ok{680, 410, 180, 40};
    zvtest::TempDir dir;
    std::ostringstream script;
    for (const auto& [frame, at] : {std::pair{kTitleTap, title}, {kYesTap, yes}, {kOkTap, ok}})
        script << frame << " touch down 0 " << TapAt(at) << "\n" << frame + 3 << " touch up 0 " << TapAt(at) << "\n";
    zvtest::WriteFile(dir.Path() + "/road.txt", script.str());

    zv::host::HostOptions options = zv::host::DefaultHostOptions();
    options.documentsDir = dir.Path() + "/docs";
    options.language = code;
    options.fixedStep = true;
    options.frames = kRegisterShot + 1;
    options.script = dir.Path() + "/road.txt";
    int screenAtYes = -1, screenAtOk = -1, screenAtEnd = -1, modeAtEnd = -1, yesRows = 0;
    struct {
        std::vector<TlProbeText> whole, first, second;
    } slotTexts;
    bool readyAtEnd = false;
    zv::host::RunHooks hooks;
    hooks.afterTick = [&](zvp::Application&, uint64_t tick) {
        const int f = int(tick);
        if (f + 1 == kYesTap) {
            screenAtYes = g_MenuType;
            ButtonRow rows[LangFileDirData::kDefaultRowCapacity];
            yesRows = LangFileDirData::GetButtonList(&g_UiData, "readyset|ReadySetList", rows);
        }
        if (f + 1 == kOkTap) screenAtOk = g_MenuType;
        if (f == kMainMenuFrame) {
            screenAtEnd = g_MenuType;
            modeAtEnd = game_mode;
            readyAtEnd = (MenuPaths[kFrontEndPath].flags & MENU_READY) != 0;
            kittest::GoFrontEnd({0, 4, 0});
        }
        if (f + 1 == kRegisterShot) tlProbeClear();
        if (f == kRegisterShot) {
            for (const TlProbeText& t : tlProbeFrame().texts) {
                if (t.text == L"NO ENTRY") slotTexts.whole.push_back(t);
                if (t.text == L"NO") slotTexts.first.push_back(t);
                if (t.text == L"ENTRY") slotTexts.second.push_back(t);
            }
        }
    };
    tlProbeEnable(true);
    testing::internal::CaptureStdout();
    const int status = zv::host::RunHost(
        options,
        [](const zv::host::HostOptions&) {
            return std::unique_ptr<zvp::ApplicationDelegate>(std::make_unique<ZipvaneAppDelegate>());
        },
        hooks);
    const std::string log = testing::internal::GetCapturedStdout();
    tlProbeEnable(false);
    ASSERT_EQ(status, 0) << log;

    // The name register's empty slots: "NO ENTRY" on one line, on two (one item, the second
    // under the first) in text language 6, whose words for it run long.
    const bool twoLines = GetTextLanguage() == 6;
    EXPECT_EQ(twoLines, std::string(code) == "pt");
    EXPECT_EQ(slotTexts.whole.size(), twoLines ? 0u : 4u);
    EXPECT_EQ(slotTexts.first.size(), twoLines ? 4u : 0u);
    ASSERT_EQ(slotTexts.second.size(), slotTexts.first.size());
    for (size_t i = 0; i < slotTexts.first.size(); ++i) {
        const TlProbeText &first = slotTexts.first[i], &second = slotTexts.second[i];
        EXPECT_EQ(first.item, second.item);
        EXPECT_GE(second.box.y0, first.box.y1 - 1.0f) << "the second line under the first";
        EXPECT_NEAR(second.box.x0, first.box.x0, 2.0f) << "both lines start at the name's point";
    }

    EXPECT_EQ(GameLanguageIndex, expected);
    // The save question stood with its Yes and No buttons from the language's layouts.
    EXPECT_EQ(screenAtYes, kSaveQuestionScreen);
    EXPECT_EQ(yesRows, 2);
    // Yes wrote the save file (23 blocks of 512 bytes), and the notice came.
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(options.documentsDir + "/zipvane_sys", ec), 23u * 512u) << ec.message();
    EXPECT_EQ(screenAtOk, kNoticeScreen);
    // The main menu, slid in and taking input.
    EXPECT_EQ(modeAtEnd, GAME_MODE_FRONT_END);
    EXPECT_EQ(screenAtEnd, kMainMenuScreen);
    EXPECT_TRUE(readyAtEnd);
    // Nothing of the kit the language reads was missing (the save file of a first start
    // is not there yet).
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(options.documentsDir) != std::string::npos) continue;
        for (const char* fault : {"not exists", "not found", "missing or damaged", "no pack image"})
            EXPECT_EQ(line.find(fault), std::string::npos) << line;
    }
}

TEST(LanguageRunTest, EveryLanguageReachesTheMainMenuOnAFirstStart) {
    ASSERT_EQ(std::getenv(kChildVariable), nullptr);
    zvtest::TempDir dir;
    // Under the sanitizers a run takes minutes: two languages stand for the rest there, one
    // with its own suffixed pictures and one with its own fonts and wider headings.
    std::vector<std::string> codes;
    for (const Language& l : kLanguages)
        if (!zvtest::kUnderSanitizers || std::string(l.code) == "de" || std::string(l.code) == "ru")
            codes.push_back(l.code);

    struct Child {
        std::string code;
        pid_t pid = -1;
        std::string log;
    };
    std::vector<Child> children;
    for (const std::string& code : codes) {
        Child c{code, -1, dir.Path() + "/" + code + ".log"};
        std::string self = "/proc/self/exe", filter = "--gtest_filter=LanguageRunTest.DISABLED_OneLanguage",
                    disabled = "--gtest_also_run_disabled_tests";
        std::vector<char*> argv = {self.data(), filter.data(), disabled.data(), nullptr};
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) vars.push_back(*e);
        vars.push_back(std::string(kChildVariable) + "=" + code);
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, c.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        EXPECT_EQ(posix_spawn(&c.pid, self.c_str(), &fa, nullptr, argv.data(), envp.data()), 0) << code;
        posix_spawn_file_actions_destroy(&fa);
        children.push_back(c);
    }
    for (const Child& c : children) {
        if (c.pid < 0) continue;
        int st = 0;
        ASSERT_EQ(waitpid(c.pid, &st, 0), c.pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "--lang " << c.code << ":\n" << zvtest::ReadFile(c.log);
    }
}

} // namespace languagerun
