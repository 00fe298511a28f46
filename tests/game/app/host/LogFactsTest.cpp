#include "game/app/host/LogFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "game/core/DeviceProfile.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/DeviceMemory.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempFolders.h"

namespace {

using zv::host::ChooseLogLines;

// Each call site with the start of the line it writes, level included: the lines of a normal
// run keep the levels the game gives them, and only the host's choice hides them.
struct Case {
    const char* name;
    std::function<void()> call;
    std::string line;
};

class LogFactsTest : public ::testing::Test {
protected:
    void SetUp() override { GameFileCreate(file_); }
    void TearDown() override {
        SaveFileRelease(file_);
        ChooseLogLines(true);
        Quelm::Base::SetLogThreshold(Quelm::Base::LOG_TRACE);
    }

    static std::string Capture(const std::function<void()>& call) {
        ::testing::internal::CaptureStdout();
        call();
        return ::testing::internal::GetCapturedStdout();
    }

    zvtest::TempFolders folders_;
    // Raw storage for the in-place file object, as the game's callers hold it.
    alignas(Quelm::Base::File) unsigned char storage_[sizeof(Quelm::Base::File)];
    Quelm::Base::File* file_ = reinterpret_cast<Quelm::Base::File*>(storage_);
};

TEST_F(LogFactsTest, NormalRunReportsKeepTheirLevelsAndOnlyVerboseShowsThem) {
    const Case cases[] = {
        {"emulated memory", [] { tlInitLibraryHX(); }, "[ZV.IOS][Warning_1]tlInitLibraryHX 0x"},
        {"device profile", [] { InitDeviceProfile("iPhone10,4"); }, "[ZV.IOS][Error]FPS Type: "},
        {"memory status", [] { CheckDeviceMemory(); }, "[ZV.IOS][Trace]Memory: "},
        {"music switch", [] { SetMusicState(1); }, "[ZV.IOS][Warning_1]BMG_MUSIC_STATE SetMusicState 1"},
        {"ads on a menu", [] { ChangeScreen(nullptr, 1, 0); }, "[ZV.IOS][Warning_1]mopub ShowNativeAds\n"},
        {"ads on pause", [] { ChangeScreen(nullptr, 18, 0); }, "[ZV.IOS][Warning_1]mopub ShowNativeAds Pause game\n"},
        {"how to play's widgets",
         [] {
             const int type = g_MenuType, back = g_BackButtonFlag;
             GuiScreenManager manager;
             ChangeScreen(&manager, 23, 0);
             CreateWidgetControls(&manager);
             manager.ReleaseScreen();
             g_MenuType = type;
             g_BackButtonFlag = back;
         },
         "[ZV.IOS][Warning_1]CreateWidgetControls.\r\n"},
        {"the first main menu",
         [] {
             SetMenuBranch(0);
             SetMenuBranch(1);
         },
         "[ZV.IOS][Warning_1]mopub setMenuBranch check show cross ads\n"},
        {"first start's save file", [&] { SaveFileOpen(file_, "ZIPVANE_SYS", Quelm::Base::FILE_MODE_READ); },
         "[ZV.IOS][Error]File " + folders_.Documents("zipvane_sys") + " not exists.\n"},
    };
    for (const Case& c : cases) {
        ChooseLogLines(true);
        EXPECT_NE(Capture(c.call).find(c.line), std::string::npos) << c.name << ": " << c.line;
        ChooseLogLines(false);
        EXPECT_EQ(Capture(c.call).find(c.line.substr(c.line.find(']', 10) + 1)), std::string::npos) << c.name;
    }
    tlShutdownLibrary();
}

// What a user must act on still shows in a default run, even where its text is that of a
// normal run's report: a game file that is missing, a save file that cannot be created, and
// a warning the host does not know.
TEST_F(LogFactsTest, FaultsStillShowInADefaultRun) {
    const Case cases[] = {
        {"missing game file", [&] { GameFileOpen(file_, "absent.bin", Quelm::Base::FILE_MODE_READ); },
         "[ZV.IOS][Error]File " + folders_.Data("absent.bin") + " not exists.\n"},
        {"save file in a missing folder",
         [&] { SaveFileOpen(file_, "nowhere/zipvane_sys", Quelm::Base::FILE_MODE_CREATE); },
         "[ZV.IOS][Error]File " + folders_.Documents("nowhere/zipvane_sys") + " not exists.\n"},
        {"unknown warning", [] { Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "LoadUI: %s", "x"); },
         "[ZV.IOS][Warning_1]LoadUI: x\n"},
        {"known text in another module", [] { Quelm::Base::Log("Other", Quelm::Base::LOG_ERROR, "Memory: %d", 1); },
         "[Other.IOS][Error]Memory: 1\n"},
    };
    ChooseLogLines(false);
    for (const Case& c : cases) EXPECT_NE(Capture(c.call).find(c.line), std::string::npos) << c.name;
    // Traces stay below a default run's threshold.
    EXPECT_EQ(Capture([] { Quelm::Base::Log("ZV", Quelm::Base::LOG_TRACE, "a trace"); }), "");
}

// A save file that is there but will not open is a fault, told once however often the game
// tries it; --verbose shows every try, and the fault is told again once the file has opened
// in between.
TEST_F(LogFactsTest, ASaveThatWillNotOpenIsToldOnceUntilItOpens) {
    const std::string path = folders_.Documents("zipvane_sys");
    const std::string line = "[ZV.IOS][Error]File " + path + " not exists.\n";
    // How many times n tries tell of the fault.
    auto tries = [&](int n) {
        const std::string out = Capture([&] {
            for (int i = 0; i < n; ++i) SaveFileOpen(file_, "ZIPVANE_SYS", Quelm::Base::FILE_MODE_READ);
        });
        int told = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++told;
        return told;
    };
    std::filesystem::create_directories(path);
    ChooseLogLines(false);
    EXPECT_EQ(tries(3), 1);
    EXPECT_EQ(tries(2), 0) << "the same fault again";
    ChooseLogLines(true);
    EXPECT_EQ(tries(2), 2);

    std::filesystem::remove(path);
    zvtest::WriteFile(path, "x");
    ASSERT_TRUE(SaveFileOpen(file_, "ZIPVANE_SYS", Quelm::Base::FILE_MODE_READ));
    SaveFileRelease(file_);
    GameFileCreate(file_);
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    ChooseLogLines(false);
    EXPECT_EQ(tries(2), 1) << "a fault after the file opened is told again";
}

} // namespace
