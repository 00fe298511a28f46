/*
 * Builds a made-up layout for each widget screen and writes the whole set out, so that tests can
 * press controls at known places. ScreenKitLayouts gives a new map of file names to controls, with
 * Column and One as shorthands for their rectangles. StartKit swaps in a test's own controls,
 * turns each file into XML, adds it to the layouts and then starts the screen. A test calls
 * StartKit before it opens a screen.
 */
#pragma once
// A small layout kit for the widget screens: every control the builders look up, on a
// 1136 x 640 layout (16:9 class, 0com folders). Rows are laid out so that no two buttons
// of one screen overlap.
#include <map>
#include <string>
#include <vector>

#include "tests/game/menus/MenuFixture.h"

namespace menutest {

// n rows stacked downward from (x, y), each w x h, 60 units apart.
inline std::vector<Rect> Column(int n, float x, float y, float w = 200, float h = 40) {
    // The step of 60 is fixed, so h has to stay below 60 or neighbouring rows touch. Ten rows from
    // y 20 with h 30, as RecordsEntry has, end at 590, still inside the 640 of the layout.
    std::vector<Rect> rows;
    for (int i = 0; i < n; ++i) rows.push_back({x, y + 60.0f * static_cast<float>(i), w, h, ""});
    return rows;
}

// A control holds a list of rectangles, so a single one is wrapped in a list too.
inline std::vector<Rect> One(float x, float y, float w = 200, float h = 40) { return {{x, y, w, h, ""}}; }

// file -> controls
inline std::map<std::string, std::vector<Control>> ScreenKitLayouts() {
    std::map<std::string, std::vector<Control>> k;
    k["mainmenu.xml"] = {
        {"PlayGame", One(100, 100), {}}, {"HelpOption", One(100, 200), {}}, {"MenuExit", One(100, 300), {}}};
    k["playgame.xml"] = {{"Arcade", One(100, 20), {}},       {"Original", One(100, 80), {}},
                         {"ZorkyBox", One(100, 140), {}},    {"Records", One(100, 200), {}},
                         {"SaveAndLoad", One(100, 260), {}}, {"Exit", One(100, 320), {}}};
    k["helpandoption.xml"] = {{"HowToPlay", One(100, 20), {}},      {"Settings", One(100, 80), {}},
                              {"Credits", One(100, 140), {}},       {"Special", One(100, 200), {}},
                              {"PrivacyPolicy", One(100, 260), {}}, {"TermsOfUse", One(100, 320), {}},
                              {"Exit", One(100, 380), {}}};
    k["arcade.xml"] = {{"ArcadeList", Column(5, 100, 20), {}}};
    // The first rectangle of each list is a large panel and the rows come after it, so row n is
    // entry n when counting from 1.
    k["namesaveload.xml"] = {
        {"SaveLoadList",
         {{600, 20, 300, 200, ""}, {620, 40, 200, 40, ""}, {620, 120, 200, 40, ""}, {620, 400, 200, 40, ""}},
         {}},
        {"NameList",
         {{50, 20, 300, 300, ""},
          {60, 30, 200, 40, ""},
          {60, 90, 200, 40, ""},
          {60, 150, 200, 40, ""},
          {60, 210, 200, 40, ""}},
         {}}};
    // Entry 0 is the frame around the nine fields that follow.
    std::vector<Rect> editor = {{50, 20, 600, 400, ""}};
    // Goes down each column before the next, so the field at column c and row r is entry 1 + 3 * c
    // + r. Column 2, row 1 is entry 8, at x 480 and y 160. Swapping the loops would move every
    // field but those on the diagonal.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) editor.push_back({80.0f + 200.0f * c, 40.0f + 120.0f * r, 100, 60, ""});
    }
    k["nameenter.xml"] = {{"NameEnterList", editor, {}},
                          {"ExitAndEnter", {{700, 100, 200, 40, ""}, {700, 200, 200, 40, ""}}, {}}};
    k["readyset.xml"] = {{"ReadySetList", Column(2, 300, 200), {}}, {"RecordsEntry", Column(10, 300, 20, 200, 30), {}}};
    k["settings_ios_noselect_music.xml"] = {
        {"Back", One(20, 20), {}},      {"BGMSelect", One(300, 20), {}},
        {"BGMMute", One(300, 80), {}},  {"SEVolumeLevel", {{300, 140, 60, 40, ""}, {500, 140, 60, 40, ""}}, {}},
        {"Control", One(300, 200), {}}, {"Vibration", One(300, 260), {}},
        {"AgeGate", One(300, 320), {}}};
    k["record.xml"] = {{"RecordList", Column(6, 100, 20), {}}};
    // G1 is the area around the three PutRecordList buttons, which lie wholly inside it.
    k["putrecord.xml"] = {
        {"G1", One(100, 20, 700, 60), {}},
        {"PutRecordList", {{110, 30, 100, 40, ""}, {310, 30, 100, 40, ""}, {510, 30, 100, 40, ""}}, {}},
        {"Sign", {{20, 300, 60, 40, ""}, {1000, 300, 60, 40, ""}}, {}},
        {"Exit", One(900, 560), {}}};
    // The SelectMiniGame rectangles have no width or height: they carry positions only and give
    // nothing to press. In Choose the first entry is again the large area behind the controls.
    k["zorkybox.xml"] = {{"StartRule", One(900, 20), {}},
                         {"SelectMiniGame", {{100, 100, 0, 0, ""}, {90, 70, 0, 0, ""}, {80, 60, 0, 0, ""}}, {}},
                         {"Choose",
                          {{500, 300, 500, 300, ""},
                           {510, 310, 60, 40, ""},
                           {900, 310, 60, 40, ""},
                           {600, 310, 200, 40, ""},
                           {510, 400, 60, 40, ""},
                           {900, 400, 60, 40, ""},
                           {900, 560, 200, 40, ""}},
                          {}},
                         {"Enter", One(900, 100), {}},
                         {"ZbBikeCon", One(900, 200), {}}};
    k["carselect.xml"] = {
        {"Slider", One(300, 500, 500, 60), {}},
        {"Face", {{100, 20, 60, 60, ""}, {200, 20, 60, 60, ""}, {300, 20, 60, 60, ""}, {400, 20, 60, 60, ""}}, {}},
        {"Arrow", {{20, 300, 60, 40, ""}, {1000, 300, 60, 40, ""}}, {}},
        {"Back", One(900, 580, 200, 40), {}},
        {"Bike", One(600, 100), {}}};
    k["pauseongame.xml"] = {{"PauseOnGameList", Column(4, 400, 100), {}}};
    k["pausehelpandoption.xml"] = {{"PauseHandOList", Column(5, 400, 20), {}}};
    k["mainhowtoplay.xml"] = {
        {"LeftAndRight", {{20, 300, 60, 40, ""}, {1000, 300, 60, 40, ""}, {200, 500, 600, 60, ""}}, {}},
        {"Exit", One(900, 580), {}}};
    k["special.xml"] = {
        {"SpecialList", One(300, 100), {}}, {"Offset", One(0, 60, 0, 0), {}}, {"Exit", One(900, 560), {}}};
    // The same arrows and wide strip as in mainhowtoplay.xml, but in one list after the button, so
    // each has an index one higher than in LeftAndRight.
    k["loadinghowtoplay.xml"] = {
        {"LoadingHowToPlayList",
         {{900, 580, 200, 40, ""}, {20, 300, 60, 40, ""}, {1000, 300, 60, 40, ""}, {200, 500, 600, 60, ""}},
         {}}};
    return k;
}

class ScreenFixture : public MenuFixture {
protected:
    // Writes the kit (sized 1136 x 640, or unsized when scrWidth is 0), with the given
    // controls replaced, and starts a 16:9 screen of the given pixel size.
    void StartKit(int screenW = 1136, int screenH = 640, int scrWidth = 1136,
                  const std::map<std::string, std::vector<Control>>& replace = {}) {
        // A fresh copy for each call, so replacements never reach the next test. A replacement
        // stands for the whole file: controls it doesn't repeat are gone, and a file name new to
        // the kit is added.
        auto kit = ScreenKitLayouts();
        for (const auto& [file, controls] : replace) kit[file] = controls;
        for (const auto& [file, controls] : kit) {
            // A width of 0 makes the height 0 too, so a layout is either fully sized or not sized
            // at all.
            AddLayout("scr16to9", "0com", "0com", file, LayoutXml(scrWidth, scrWidth != 0 ? 640 : 0, controls));
        }
        // Comes after the layouts are added, so the screen starts with the full set. The pixel
        // size may differ from the layout's, while 1136 x 640 is passed even for an unsized kit.
        StartScreen(screenW, screenH, 3, 1136, 640);
    }
};

} // namespace menutest
