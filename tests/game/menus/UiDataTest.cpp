// Layout variants chosen by aspect, device family and language; coordinates converted into
// the GUI design space; lookups by "screen|control"; the device table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/hostlink/AssetMisses.h"
#include "game/menus/MenuDraw.h"
#include "tests/game/menus/MenuFixture.h"

using menutest::Control;
using menutest::LayoutXml;
using menutest::MenuFixture;

namespace {

// Each test writes layout files into the fixture's directory, then StartScreen loads them into the
// global g_UiData, where lookups find them. StartScreen takes the screen's size, the aspect index
// and the GUI size in that order; a test that starts again calls DestroyGuiController first.
class UiDataTest : public MenuFixture {
protected:
    // Writes each variant of mainmenu.xml (its PlayGame x tells which it is) and lists the
    // paths in the given order.
    void ListVariants(const std::vector<std::string>& listed) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < listed.size(); ++i) {
            // The listing keeps its backslashes and letter case, while the file on disk gets
            // forward slashes and lower case. A variant listed as "iPhone" thus has its file, and
            // a lookup that finds nothing is due to the listed name alone.
            const std::string path = "xml_ui\\scr16to9\\" + listed[i] + "\\mainmenu.xml";
            paths.push_back(path);
            std::string disk = "data/xml_ui/scr16to9/" + listed[i] + "/mainmenu.xml";
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which a plain char can hold.
            for (char& c : disk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : disk) c = c == '\\' ? '/' : c;
            // The count starts at 1, so the first variant has x 10 and the third 30. No variant
            // has x 0, which leaves 0 free to mean that none was chosen.
            dir_.Write(disk, LayoutXml(1136, 640, {{"PlayGame", {{float(10 * (i + 1)), 0, 50, 20, "P"}}, {}}}));
        }
        dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml(paths));
    }

    // The PlayGame x of the chosen variant: 10 x (its place in the listing), 0 when none.
    float ChosenX() {
        ButtonRow rows[10];
        if (LangFileDirData::GetButtonList(&g_UiData, "mainmenu|PlayGame", rows) != 1) return 0.0f;
        return rows[0].x;
    }
};

TEST_F(UiDataTest, VariantChoiceFollowsListingOrderAndSpecificity) {
    struct Case {
        const char* what;
        std::vector<std::string> listed; // base\language under scr16to9
        float chosenX;                   // 10 x the 1-based place of the expected variant
    };
    // The running device is of the iphone family with language eng. Only the variant matching both
    // wins wherever it is listed; among the other usable ones the last listed wins. So "0com\eng"
    // in first place loses to "0com\0com" in second, giving 20, although it names the language.
    const Case cases[] = {
        {"family default listed last wins", {"0com\\0com", "iphone\\0com"}, 20},
        {"common default listed last wins", {"iphone\\0com", "0com\\0com"}, 20},
        {"exact variant wins listed first", {"iphone\\eng", "0com\\0com", "iphone\\0com"}, 10},
        {"exact variant wins listed last", {"0com\\0com", "iphone\\0com", "iphone\\eng"}, 30},
        {"common language before common default", {"0com\\eng", "0com\\0com"}, 20},
        {"other family and language ignored", {"ipad\\eng", "iphone\\fre"}, 0},
        {"comparison is case-sensitive", {"iPhone\\eng"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites filename.xml with this case's paths alone, and has to come before StartScreen,
        // which reads it.
        ListVariants(c.listed);
        StartScreen(1136, 640, 3, 1136, 640);
        EXPECT_EQ(ChosenX(), c.chosenX);
        DestroyGuiController();
    }
}

// Language numbers past either end, here 12 and -1, fall back to the common folder "0com" instead
// of indexing outside the names.
TEST_F(UiDataTest, FoldersByLanguageAndAspectIndex) {
    EXPECT_STREQ(UiLanguageFolder(0), "jap");
    EXPECT_STREQ(UiLanguageFolder(7), "eng");
    EXPECT_STREQ(UiLanguageFolder(11), "rus");
    EXPECT_STREQ(UiLanguageFolder(12), "0com");
    EXPECT_STREQ(UiLanguageFolder(-1), "0com");
    EXPECT_STREQ(UiAspectFolder(0), "scr4to3");
    EXPECT_STREQ(UiAspectFolder(3), "scr16to9");
    EXPECT_STREQ(UiAspectFolder(4), "scr3to2");
    // The screen name is the file name without folders, extension and the "_ios_noselect_music"
    // ending. Lookups for this layout therefore say "settings|...", as the next test does.
    EXPECT_EQ(UiScreenName("xml_ui\\scr16to9\\iphone\\eng\\settings_ios_noselect_music.xml"), "settings");
    EXPECT_EQ(UiScreenName("xml_ui\\scr16to9\\iphone\\eng\\mainmenu.xml"), "mainmenu");
}

// A listing and a layout with a byte-order mark and CR LF line ends, values given as
// attributes: a 960 x 640 layout on the 4:3 class (GUI 1024 x 768) scales its buttons.
TEST_F(UiDataTest, BomCrlfAndAttributesOnFourThree) {
    // The three bytes of the UTF-8 mark go in front of both files, since the listing and the
    // layout are parsed separately and either could stumble over them.
    const std::string bom = "\xEF\xBB\xBF";
    dir_.Write("data/xml_ui/filename.xml",
               bom +
                   "<?xml version=\"1.0\"?>\r\n<L>\r\n <Vector>\r\n  <a>xml_ui\\scr4to3\\0com\\0com\\"
                   "settings_ios_noselect_music.xml</a>\r\n </Vector>\r\n</L>\r\n");
    dir_.Write("data/xml_ui/scr4to3/0com/0com/settings_ios_noselect_music.xml",
               bom +
                   "<?xml version=\"1.0\"?>\r\n<I ScrWidth=\"960\" ScrHeight=\"640\">\r\n<Vector>\r\n<Back>\r\n"
                   "<Button><B x=\"96\" y=\"10\" w=\"192\" h=\"40\" m_name=\"Back\"/></Button>\r\n"
                   "</Back>\r\n</Vector>\r\n</I>\r\n");
    StartScreen(1024, 768, 0, 1024, 768);
    ButtonRow rows[10];
    ASSERT_EQ(LangFileDirData::GetButtonList(&g_UiData, "settings|Back", rows), 1);
    // Width and height scale separately: across by 1024 / 960, so 96 becomes 102.4 and 192 becomes
    // 204.8; down by 768 / 640 = 1.2, so 10 becomes 12 and 40 becomes 48.
    EXPECT_FLOAT_EQ(rows[0].x, 102.4f);
    EXPECT_FLOAT_EQ(rows[0].w, 204.8f);
    EXPECT_FLOAT_EQ(rows[0].y, 12.0f);
    EXPECT_FLOAT_EQ(rows[0].h, 48.0f);
    EXPECT_EQ(rows[0].name, "Back");
    EXPECT_TRUE(g_LayoutSized);
}

TEST_F(UiDataTest, ButtonConversionBySizeAndClass) {
    struct Case {
        const char* what;
        int scrW, scrH;
        int aspect, gw, gh;
        float x, w, y, h; // expected for a button authored at 96, 10, 192, 40
    };
    // This is 1136 / 960, the stretch for a layout that gives no size: x 96 becomes 113.6 and w
    // 192 becomes 227.2, while y and h stay as authored.
    const float s = 1.1833333f;
    const Case cases[] = {
        {"authored for the class keeps its rectangle", 1136, 640, 3, 1136, 640, 96, 192, 10, 40},
        {"unsized on 16:9 stretches x and w", 0, 0, 3, 1136, 640, 96 * s, 192 * s, 10, 40},
        {"unsized on 3:2 is used as authored", 0, 0, 1, 960, 640, 96, 192, 10, 40},
        {"height without width is unsized, not divided by zero", 0, 640, 3, 1136, 640, 96 * s, 192 * s, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the layout of the previous case, so that the one added below is the only
        // candidate.
        listed_.clear();
        // The folder comes from the same aspect index that StartScreen receives, so the layout is
        // put where that class looks for it.
        const char* aspect = UiAspectFolder(c.aspect);
        AddLayout(aspect, "0com", "0com", "mainmenu.xml",
                  LayoutXml(c.scrW, c.scrH, {{"PlayGame", {{96, 10, 192, 40, "P"}}, {}}}));
        StartScreen(c.gw, c.gh, c.aspect, c.gw, c.gh);
        ButtonRow rows[10];
        ASSERT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|PlayGame", rows), 1);
        EXPECT_FLOAT_EQ(rows[0].x, c.x);
        EXPECT_FLOAT_EQ(rows[0].w, c.w);
        EXPECT_FLOAT_EQ(rows[0].y, c.y);
        EXPECT_FLOAT_EQ(rows[0].h, c.h);
        // A width of 0 used as a divisor would give infinity here; the last case has a height but
        // no width to provoke exactly that.
        EXPECT_TRUE(std::isfinite(rows[0].x));
        DestroyGuiController();
    }
}

TEST_F(UiDataTest, AnchorsMoveWithTheScreenAspect) {
    AddLayout(
        "scr16to9", "0com", "0com", "loading.xml",
        LayoutXml(0, 0,
                  {{"LoadingBar",
                    {},
                    {{"Bar", 0, 5, 1}, {"BarScale", 0, 6, 2}, {"MiniGameOffset", 7, 0, 1}, {"Mid", 426, 1, 1}}}}));
    StartScreen(1136, 640, 3, 1136, 640);
    CoordRow rows[10];
    ASSERT_EQ(LangFileDirData::GetCoordList(&g_UiData, "loading|LoadingBar", rows), 4);
    EXPECT_FLOAT_EQ(rows[0].x, 0.0f) << "a 16:9 screen of the class's own aspect";
    EXPECT_FLOAT_EQ(rows[3].x, 426.0f);
    EXPECT_STREQ(rows[1].name, "BarScale");
    DestroyGuiController();

    // The layout added above serves this second start too; only the screen's shape changes, while
    // the GUI size stays 1136 x 640.
    StartScreen(2436, 1125, 3, 1136, 640);
    ASSERT_EQ(LangFileDirData::GetCoordList(&g_UiData, "loading|LoadingBar", rows), 4);
    // The space is 480 x 2436 / 1125 = 1039 wide, and 106 is the 16:9 margin, (852 - 640) / 2. So
    // x 0 becomes 129.27 - 199 = -69.73. On a 16:9 screen the same sum is 106 - 106 = 0, which is
    // why the first half sees no change.
    EXPECT_FLOAT_EQ(rows[0].x, (106.0f / 852.0f) * 1039.0f - 199.0f);
    EXPECT_FLOAT_EQ(rows[0].y, 5.0f);
    // The exception goes by the row's name: these two rows hold a scale and an offset instead of a
    // place on the screen, so moving them with the margin would spoil them.
    EXPECT_FLOAT_EQ(rows[1].x, 0.0f) << "BarScale keeps its x";
    EXPECT_FLOAT_EQ(rows[2].x, 7.0f) << "MiniGameOffset keeps its x";
}

TEST_F(UiDataTest, LookupsAndTheLayoutSizedFlag) {
    AddLayout("scr16to9", "0com", "0com", "mainmenu.xml",
              LayoutXml(1136, 640, {{"PlayGame", {{1, 2, 3, 4, "P"}}, {}}}));
    AddLayout("scr16to9", "0com", "0com", "playgame.xml", LayoutXml(0, 0, {{"Arcade", {{1, 2, 3, 4, "A"}}, {}}}));
    StartScreen(1136, 640, 3, 1136, 640);

    ButtonRow rows[10];
    rows[0].name = "untouched";
    // An unknown control, a key without the "|" and an unknown screen all return 0 and leave the
    // caller's rows as they were. A caller must go by the returned count, because the rows may
    // still hold older data.
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|MenuList", rows), 0);
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu", rows), 0);
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "nosuch|PlayGame", rows), 0);
    EXPECT_EQ(rows[0].name, "untouched");

    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|PlayGame", rows), 1);
    EXPECT_TRUE(g_LayoutSized);
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "playgame|Arcade", rows), 1);
    // The flag describes the layout of the latest successful lookup, so it has to be read before
    // the next one: the sized main menu sets it and the unsized play game screen clears it.
    EXPECT_FALSE(g_LayoutSized);
    EXPECT_EQ(g_UiData.root.GetName(), "eng");
}

// What a screen asks of the kit and does not find is counted under its id: a layout a list
// names, a menu sprite the bank lacks (the controller's cursor was one, drawn as nothing).
TEST_F(UiDataTest, LayoutsAndMenuSpritesTheKitLacksAreCountedByTheirIds) {
    AddLayout("scr16to9", "0com", "0com", "mainmenu.xml",
              LayoutXml(1136, 640, {{"PlayGame", {{1, 2, 3, 4, "P"}}, {{"Row", 1, 2, 1}}}}));
    StartScreen(1136, 640, 3, 1136, 640);
    // Cleared after StartScreen, so that anything missed while loading doesn't enter the counts
    // below.
    ClearMenuSpriteRecords();
    zv::assets::ClearAssetMisses();
    // Four rows are fewer than the ten GetButtonList may write; they suffice because this layout
    // has one button and one coordinate row.
    ButtonRow buttons[4];
    CoordRow coords[4];
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|PlayGame", buttons), 1);
    EXPECT_EQ(LangFileDirData::GetCoordList(&g_UiData, "mainmenu|PlayGame", coords), 1);
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|NoSuchList", buttons), 0);
    EXPECT_EQ(LangFileDirData::GetCoordList(&g_UiData, "nosuch|Rows", coords), 0);
    EXPECT_EQ(LangFileDirData::GetCoordList(&g_UiData, "nosuch|Rows", coords), 0);
    EXPECT_EQ(DrawMenuSprite(16659, 10.0f, 20.0f, 1.0f), 0);

    const auto misses = zv::assets::AssetMisses();
    // Six requests leave three records: the two that succeed add nothing, and the repeated
    // "nosuch|Rows" raises the count of its record to 2. Records stand in the order of their first
    // miss.
    ASSERT_EQ(misses.size(), 3u);
    EXPECT_EQ(misses[0].kind, zv::assets::AssetKind::Layout);
    EXPECT_EQ(misses[0].id, "mainmenu|NoSuchList");
    EXPECT_EQ(misses[1].id, "nosuch|Rows");
    EXPECT_EQ(misses[1].count, 2);
    EXPECT_EQ(misses[2].kind, zv::assets::AssetKind::Picture);
    EXPECT_EQ(misses[2].id, "menu sprite 16659");
    // The list is global to the process, so it is emptied again for the tests that follow.
    zv::assets::ClearAssetMisses();
}

// GetButtonList takes no capacity and stops at ten rows, which is why callers elsewhere pass
// arrays of ten. Of the twelve buttons B0 to B9 arrive, and the marker in row 10 shows that
// nothing was written past them.
TEST_F(UiDataTest, RowsAndNamesAreBoundedByTheirCapacity) {
    Control many{"List", {}, {}};
    for (int i = 0; i < 12; ++i) many.buttons.push_back({float(i), 0, 1, 1, "B" + std::to_string(i)});
    const std::string longName(60, 'n');
    many.coords.push_back({longName, 1, 2, 3});
    AddLayout("scr16to9", "0com", "0com", "record.xml", LayoutXml(1136, 640, {many}));
    StartScreen(1136, 640, 3, 1136, 640);

    ButtonRow rows[12];
    rows[10].name = "beyond";
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "record|List", rows), 10);
    EXPECT_EQ(rows[9].name, "B9");
    EXPECT_EQ(rows[10].name, "beyond");

    CoordRow coords[2];
    // A name too long for its field would run on into the next row, so that row is filled with a
    // marker. Of the 60 letters 47 are kept, followed by the terminating zero that strlen relies
    // on.
    std::memset(coords[1].name, 'z', sizeof coords[1].name);
    EXPECT_EQ(LangFileDirData::GetCoordList(&g_UiData, "record|List", coords, 1), 1);
    EXPECT_EQ(std::strlen(coords[0].name), 47u);
    EXPECT_EQ(coords[1].name[0], 'z');
}

TEST_F(UiDataTest, MissingFilesLoadNothingAndLookupsReturnZero) {
    StartScreen(1136, 640, 3, 1136, 640);
    ButtonRow rows[10];
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "mainmenu|PlayGame", rows), 0);
    DestroyGuiController();

    // Listed but absent, or broken: the screen exists, empty and unsized.
    dir_.Write("data/xml_ui/filename.xml", menutest::FileListXml({"xml_ui\\scr16to9\\0com\\0com\\mainmenu.xml",
                                                                  "xml_ui\\scr16to9\\0com\\0com\\playgame.xml"}));
    // The width of 12 stands before the point where the XML breaks off, yet it is expected to read
    // 0: a file that fails to parse contributes nothing, not even its readable start.
    dir_.Write("data/xml_ui/scr16to9/0com/0com/playgame.xml", "<I><ScrWidth>12</ScrWidth><Vector><Arcade>");
    StartScreen(1136, 640, 3, 1136, 640);
    // Both listed screens exist, in listing order, even though one file is absent and the other
    // broken. Fatal, because the next lines index into the list.
    ASSERT_EQ(g_UiData.screens.Size(), 2);
    EXPECT_EQ(g_UiData.screens[0]->GetName(), "mainmenu");
    EXPECT_EQ(g_UiData.screens[1]->scrWidth.Get(), 0);
    EXPECT_EQ(LangFileDirData::GetButtonList(&g_UiData, "playgame|Arcade", rows), 0);
}

TEST_F(UiDataTest, DeviceTable) {
    // g_UiData is global, so devices loaded earlier in the process would otherwise be counted
    // here; the last line of the test empties the table again for the same reason.
    g_UiData.deviceTable.devices.Clear();
    std::vector<DeviceRecord> out;
    LangFileDirData::LoadDeviceData(&g_UiData, "xml_ui");
    EXPECT_EQ(g_UiData.deviceTable.GetDevices(&out), 0) << "no file";
    EXPECT_TRUE(out.empty());

    // The first device gives its values as child elements, the second as attributes, and both
    // forms must load. The tags "iPhone1" and "x" play no part in the record's name. A vibrate
    // value of 2 reads as true, so a value other than 1 can also switch it on.
    dir_.Write("data/xml_ui/devicedata.xml",
               "<DeviceAll><Vector>"
               "<iPhone1><name>iPhone10,3</name><fps>60</fps><shadow>1</shadow><vibrate>0</vibrate></iPhone1>"
               "<x name=\"iPad2,1\" fps=\"30\" shadow=\"0\" vibrate=\"2\"/>"
               "</Vector></DeviceAll>");
    LangFileDirData::LoadDeviceData(&g_UiData, "xml_ui");
    ASSERT_EQ(g_UiData.deviceTable.GetDevices(&out), 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "iPhone10,3");
    EXPECT_EQ(out[0].fps, 60);
    EXPECT_TRUE(out[0].shadow);
    EXPECT_FALSE(out[0].vibrate);
    EXPECT_EQ(out[1].name, "iPad2,1");
    EXPECT_EQ(out[1].fps, 30);
    EXPECT_FALSE(out[1].shadow);
    EXPECT_TRUE(out[1].vibrate);
    EXPECT_EQ(g_UiData.deviceTable.devices[1]->GetName(), "DeviceDatas");
    g_UiData.deviceTable.devices.Clear();
}

} // namespace
