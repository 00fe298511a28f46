#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/host/HostOptions.h"

namespace {

using zv::host::HostOptions;
using zv::host::ParseHostOptions;
using zv::host::ParseResult;

TEST(HostOptionsTest, CommandLinesGoodAndBad) {
    const std::string tmp = ::testing::TempDir();
    const std::string tmpDir = tmp.size() > 1 && tmp.back() == '/' ? tmp.substr(0, tmp.size() - 1) : tmp;
    const std::string aFile = tmpDir + "/zv_host_options_file";
    if (std::FILE* f = std::fopen(aFile.c_str(), "w")) std::fclose(f);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        ParseResult result;
        std::function<void(const HostOptions&)> check;
        const char* errorHas = "";
    };
    const Case cases[] = {
        {"no arguments keeps the defaults",
         {},
         ParseResult::Run,
         [](const HostOptions& o) {
             EXPECT_EQ(o.width, 1334);
             EXPECT_EQ(o.height, 750);
             EXPECT_EQ(o.model, "iPhone10,4");
             EXPECT_EQ(o.language, "en-US");
             EXPECT_FALSE(o.fixedStep);
             EXPECT_EQ(o.frames, 0u);
             EXPECT_EQ(o.screenshot, "");
             EXPECT_FALSE(o.openURLs);
         }},
        {"every option",
         {"--data", tmpDir, "--documents", tmpDir + "/docs", "--size", "640x480", "--model", "iPad7,5", "--lang",
          "zh-Hans", "--fixed-step", "--frames", "3", "--screenshot", tmpDir + "/shot.png", "--open-urls"},
         ParseResult::Run,
         [&](const HostOptions& o) {
             EXPECT_EQ(o.dataDir, tmpDir);
             EXPECT_EQ(o.documentsDir, tmpDir + "/docs");
             EXPECT_EQ(o.width, 640);
             EXPECT_EQ(o.height, 480);
             EXPECT_EQ(o.model, "iPad7,5");
             EXPECT_EQ(o.language, "zh-Hans");
             EXPECT_TRUE(o.fixedStep);
             EXPECT_EQ(o.frames, 3u);
             EXPECT_EQ(o.screenshot, tmpDir + "/shot.png");
             EXPECT_TRUE(o.openURLs);
         }},
        {"name=value form",
         {"--size=100x50", "--frames=7", "--lang=ja"},
         ParseResult::Run,
         [](const HostOptions& o) {
             EXPECT_EQ(o.width, 100);
             EXPECT_EQ(o.height, 50);
             EXPECT_EQ(o.frames, 7u);
             EXPECT_EQ(o.language, "ja");
         }},
        {"the last of a repeated option wins",
         {"--frames", "2", "--frames", "9"},
         ParseResult::Run,
         [](const HostOptions& o) { EXPECT_EQ(o.frames, 9u); }},
        {"help", {"--frames", "2", "--help"}, ParseResult::Help, nullptr},
        {"screenshot in the working folder",
         {"--screenshot", "shot.png"},
         ParseResult::Run,
         [](const HostOptions& o) { EXPECT_EQ(o.screenshot, "shot.png"); }},

        {"unknown option", {"--speed", "2"}, ParseResult::Error, nullptr, "unknown option '--speed'"},
        {"positional argument", {"game"}, ParseResult::Error, nullptr, "unexpected argument 'game'"},
        {"single dash", {"-h"}, ParseResult::Error, nullptr, "unexpected argument"},
        {"missing value", {"--frames"}, ParseResult::Error, nullptr, "--frames needs a value"},
        {"flag with a value", {"--fixed-step=1"}, ParseResult::Error, nullptr, "takes no value"},
        {"open-urls with a value", {"--open-urls=yes"}, ParseResult::Error, nullptr, "--open-urls takes no value"},
        {"zero frames", {"--frames", "0"}, ParseResult::Error, nullptr, "--frames"},
        {"negative frames", {"--frames", "-3"}, ParseResult::Error, nullptr, "--frames"},
        {"frames with junk", {"--frames", "3x"}, ParseResult::Error, nullptr, "--frames"},
        {"frames beyond the limit", {"--frames", "99999999999999999999"}, ParseResult::Error, nullptr, "--frames"},
        {"size without x", {"--size", "640"}, ParseResult::Error, nullptr, "--size"},
        {"size with a zero side", {"--size", "0x480"}, ParseResult::Error, nullptr, "--size"},
        {"size too large", {"--size", "20000x480"}, ParseResult::Error, nullptr, "--size"},
        {"size with a sign", {"--size", "+640x480"}, ParseResult::Error, nullptr, "--size"},
        {"size with spaces", {"--size", "640 x 480"}, ParseResult::Error, nullptr, "--size"},
        {"bad language", {"--lang", "english!"}, ParseResult::Error, nullptr, "--lang"},
        {"one-letter language", {"--lang", "e"}, ParseResult::Error, nullptr, "--lang"},
        {"empty model", {"--model", ""}, ParseResult::Error, nullptr, "--model"},
        {"model with a slash", {"--model", "../iPhone"}, ParseResult::Error, nullptr, "--model"},
        {"model too long", {"--model", std::string(100, 'a')}, ParseResult::Error, nullptr, "--model"},
        {"data folder missing",
         {"--data", tmpDir + "/no/such/folder"},
         ParseResult::Error,
         nullptr,
         "--data: no such folder"},
        {"documents is a file", {"--documents", aFile}, ParseResult::Error, nullptr, "--documents: not a folder"},
        {"screenshot in a missing folder",
         {"--screenshot", tmpDir + "/no/such/shot.png"},
         ParseResult::Error,
         nullptr,
         "--screenshot: no such folder"},
        {"screenshot is a folder", {"--screenshot", tmpDir}, ParseResult::Error, nullptr, "--screenshot"},
    };
    for (const Case& c : cases) {
        HostOptions o = zv::host::DefaultHostOptions();
        const HostOptions before = o;
        std::string error;
        const ParseResult r = ParseHostOptions(c.args, &o, &error);
        EXPECT_EQ(r, c.result) << c.name << " (" << error << ")";
        if (c.check) c.check(o);
        if (c.result == ParseResult::Error) {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(o.frames, before.frames) << c.name << ": a failed parse changes nothing";
            EXPECT_EQ(o.width, before.width) << c.name;
        }
    }
    std::remove(aFile.c_str());
}

TEST(HostOptionsTest, DefaultDocumentsFolderFollowsTheEnvironment) {
    EXPECT_EQ(zv::host::DefaultDocumentsDir("/data/xdg", "/home/u"), "/data/xdg/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir("relative/xdg", "/home/u"), "/home/u/.local/share/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir("", "/home/u"), "/home/u/.local/share/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir(nullptr, "/home/u"), "/home/u/.local/share/zipvane/Documents");
    EXPECT_EQ(zv::host::DefaultDocumentsDir(nullptr, nullptr), "");
}

TEST(HostOptionsTest, PlaceholderFramesChangeColourEveryFrame) {
    for (uint64_t f = 0; f < 600; ++f) {
        EXPECT_NE(zv::host::PlaceholderFrameColor(f), zv::host::PlaceholderFrameColor(f + 1)) << f;
        EXPECT_EQ(zv::host::PlaceholderFrameColor(f)[3], 255) << "the screen is opaque";
    }
}

} // namespace
