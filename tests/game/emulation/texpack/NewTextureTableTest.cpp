// The replacement-texture table read back row by row: the loose rows and their naming rules,
// the unused rows, the iPhone ids, the rank labels' alpha, the common pack's members with
// their ids and sizes; the language pack names, suffixes and the two sets of language rows.
#include <gtest/gtest.h>

#include <string>

#include "game/emulation/texpack/tlNewTexture.h"

namespace {

// Row number and id agree for most rows here but not for all: rows 873 to 932 reuse earlier ids,
// and from row 1270 on the names lose their folder and the ids start over. Both are therefore
// checked separately for each sampled row.
TEST(NewTextureTable, HoldsEveryRowInOrder) {
    ASSERT_NE(tlGetNewTextureTable(), nullptr);
    EXPECT_EQ(kTlNewTextureRows, 1319);
    // One step outside either end gives null rather than a neighbouring row, so a caller can test
    // an unknown row by the pointer alone.
    EXPECT_EQ(tlGetNewTextureInfo(-1), nullptr);
    EXPECT_EQ(tlGetNewTextureInfo(1319), nullptr);
    ASSERT_NE(tlGetNewTextureInfo(1318), nullptr);

    struct Case {
        int row;
        int id;
        const char* name;
        int width, height, alpha;
    };
    // The samples sit mostly at the edges of runs, where a missing or doubled row would show. Rows
    // 1 and 11 are the _j and _r ends of one label's languages, and row 12 must already be the
    // next name. If a row were lost at 5, each later sample would fail as well.
    const Case cases[] = {
        {0, 0, "newtexture/title.dds", 0, 0, 0},
        {1, 1, "newtexture/MAINMENU_j.dds", 640, 128, 0},
        {11, 11, "newtexture/MAINMENU_r.dds", 640, 128, 0},
        {12, 12, "newtexture/title.dds", 0, 0, 0},
        {24, 24, "newtexture/LEADERBOARDS.dds", 0, 0, 0},
        {35, 35, "newtexture/LEADERBOARDS_r.dds", 0, 0, 0},
        {60, 60, "newtexture/DAF.dds", 0, 0, 0},
        {61, 61, "newtexture/DAF_2_j.dds", 0, 0, 0},
        {72, 72, "newtexture/copyright.dds", 64, 32, 0},
        {73, 73, "newtexture/pad.dds", 0, 0, 0},
        {157, 157, "newtexture/cabbie_r.dds", 64, 32, 0},
        {158, 158, "newtexture/rank.dds", 64, 32, 1},
        {169, 169, "newtexture/rank_r.dds", 64, 32, 1},
        {170, 170, "newtexture/combo.dds", 64, 32, 0},
        {241, 241, "newtexture/howtoplay5_r.dds", 0, 0, 0},
        {242, 242, "newtexture/bar.dds", 512, 32, 0},
        {270, 270, "newtexture/mini_logo_kavo_alt.dds", 256, 256, 0},
        {271, 271, "", 0, 0, 0},
        {306, 306, "", 0, 0, 0},
        {307, 307, "newtexture/returntogame.dds", 0, 0, 0},
        {331, 331, "newtexture/OVERALLRANKINGS-Overall.dds", 0, 0, 0},
        {510, 510, "newtexture/CONTROLS_r.dds", 640, 128, 0},
        {511, 511, "newtexture/title.png", 640, 360, 0},
        {512, 512, "Background.png", 640, 480, 0},
        {513, 513, "newtexture/load_screen.png", 640, 480, 0},
        {514, 514, "newtexture/load_screen_iphone5.png", 640, 480, 0},
        {515, 515, "newtexture/eng/load_text.png", 0, 0, 0},
        {516, 516, "newtexture/jap/load_text.png", 0, 0, 0},
        {526, 526, "newtexture/rus/load_text.png", 0, 0, 0},
        {527, 527, "newtexture/load_bar.dds", 0, 0, 0},
        {552, 552, "newtexture/total.dds", 640, 128, 0},
        {588, 588, "newtexture/DAF2_2_r.dds", 0, 0, 0},
        {589, 589, "newtexture/newfont1.dds", 0, 0, 0},
        {600, 600, "newtexture/newfont12.dds", 0, 0, 0},
        {684, 684, "newtexture/score_r.dds", 64, 32, 0},
        {687, 687, "newtexture/manual01.png", 1024, 1024, 0},
        {703, 703, "newtexture/manual17.png", 1024, 1024, 0},
        {705, 705, "newtexture/manualo.png", 128, 32, 0},
        {753, 753, "newtexture/newrecord.dds", 256, 128, 0},
        {764, 764, "newtexture/ascii_all.dds", 0, 0, 0},
        {808, 808, "newtexture/ascii_all.dds", 0, 0, 0},
        {812, 812, "newtexture/enter.dds", 0, 0, 0},
        {813, 813, "newtexture/eng/control_1.png", 0, 0, 0},
        {825, 825, "newtexture/eng/control_2.png", 0, 0, 0},
        {873, 813, "newtexture/eng/control_iphone1.png", 0, 0, 0},
        {932, 872, "newtexture/rus/control_iphone5.png", 0, 0, 0},
        {933, 933, "newtexture/eng/loading_control_ipad_1.png", 0, 0, 0},
        {1184, 1184, "newtexture/rus/loading_control_iphone5_7.png", 0, 0, 0},
        {1185, 1185, "newtexture/eng/title_special.dds", 0, 0, 0},
        {1212, 1212, "newtexture/mini_logo_kavo_e.dds", 0, 0, 0},
        {1254, 1254, "newtexture/title_all.dds", 0, 0, 0},
        {1269, 1269, "newtexture/classification.dds", 0, 0, 0},
        {1270, 6, "copyright.dds", 64, 32, 0},
        {1275, 26, "mini_logo_kavo_alt.dds", 256, 256, 0},
        {1279, 104, "TM_shopenter.dds", 64, 64, 0},
        {1280, 105, "12Tex_1.dds", 128, 128, 0},
        {1299, 79, "frenchdot.dds", 16, 16, 0},
        {1316, 96, "manual17.png", 1024, 1024, 0},
        {1318, 98, "manualo.png", 128, 32, 0},
    };
    for (const Case& c : cases) {
        const TlNewTextureInfo* row = tlGetNewTextureInfo(c.row);
        // An ASSERT leaves the test here, because the checks below read through the pointer.
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(row->id, c.id) << c.row;
        EXPECT_STREQ(row->name, c.name) << c.row;
        EXPECT_EQ(row->width, c.width) << c.row;
        EXPECT_EQ(row->height, c.height) << c.row;
        EXPECT_EQ(row->hasAlpha, c.alpha) << c.row;
    }
}

TEST(NewTextureTable, OnlyTheRankLabelsCarryAlphaAndIphoneRowsRepeatTheirIds) {
    int alphaRows = 0;
    for (int row = 0; row < kTlNewTextureRows; ++row) {
        const TlNewTextureInfo* info = tlGetNewTextureInfo(row);
        if (info->hasAlpha) {
            ++alphaRows;
            // This only proves that no row outside 158 to 169 has alpha. The count after the loop
            // proves the other half.
            EXPECT_TRUE(row >= 158 && row <= 169) << row;
        }
        // Past the loose rows the ids follow no such formula: row 1270 has id 6 and row 1299 has
        // id 79.
        if (row < kTlNewTextureLooseRows) {
            // Sixty rows repeat the ids of the sixty before them: row 873 has id 813 and row 932
            // has id 872, which rows 813 and 872 carry too. An id in that span therefore does not
            // name one row, and a search by id has to know which of the two it wants.
            EXPECT_EQ(info->id, row >= 873 && row <= 932 ? row - 60 : row) << row;
            // Strictly less, so that the terminating zero still fits into a buffer of that size.
            EXPECT_LT(std::string(info->name).size(), kTlNewTextureNameSize) << row;
        }
    }
    // The range 158 to 169 holds twelve rows, so twelve hits inside it mean that not one of them
    // lacks alpha.
    EXPECT_EQ(alphaRows, 12);
}

TEST(NewTextureTable, LanguagePacksSuffixesAndRows) {
    // The position in both arrays is the language number, so the order is part of what is tested.
    // A language inserted in the middle would shift each pack and suffix behind it.
    const char* packs[] = {"jap.pak", "eng.pak", "ger.pak", "fre.pak", "spa.pak", "ita.pak",
                           "por.pak", "hol.pak", "chs.pak", "cht.pak", "kor.pak", "rus.pak"};
    // Language 1 has an empty suffix, which is a valid answer and differs from the null that a
    // language number out of range gives.
    const char* suffixes[] = {"_j", "", "_g", "_f", "_s", "_i", "_p", "_h", "_c", "_t", "_k", "_r"};
    for (int i = 0; i < kGameLanguageCount; ++i) {
        EXPECT_STREQ(tlGetLanguagePackName(i), packs[i]);
        EXPECT_LT(std::string(packs[i]).size(), kTlLanguagePackNameSize);
        EXPECT_STREQ(tlGetLanguageSuffix(i), suffixes[i]);
    }
    EXPECT_EQ(tlGetLanguagePackName(12), nullptr);
    EXPECT_EQ(tlGetLanguageSuffix(-1), nullptr);

    // French and Russian stand for the two sets of rows. They have the same ids in the same order
    // and differ only in some widths.
    const TlNewTextureLanguageRow* rows = tlGetLanguageRows(GAME_LANGUAGE_FRE);
    const TlNewTextureLanguageRow* rus = tlGetLanguageRows(GAME_LANGUAGE_RUS);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_STREQ(rows[0].baseName, "MAINMENU.dds");
    EXPECT_EQ(rows[7].id, 13);
    EXPECT_EQ(rows[7].hasAlpha, 1);
    EXPECT_EQ(rows[25].id, 102);
    EXPECT_EQ(rows[25].width, 256);
    int alpha = 0;
    for (int i = 0; i < kTlNewTextureLanguageRows; ++i) {
        // Row 7 is already known to have 1 here, so a total of 1 leaves nothing for the other
        // rows.
        alpha += rows[i].hasAlpha;
        EXPECT_EQ(rus[i].id, rows[i].id) << i;
        const bool wider = rows[i].id == 23 || rows[i].id == 54;
        // This works in both directions: ids 23 and 54 must differ in width between the sets, and
        // the remaining ids must not. The exact Russian widths are checked after the loop.
        EXPECT_EQ(rus[i].width == rows[i].width, !wider) << i;
    }
    EXPECT_EQ(alpha, 1);
    EXPECT_EQ(rus[9].width, 880);  // HELP
    EXPECT_EQ(rus[14].width, 800); // total
}

} // namespace
