// Texture packs written with the independent PAK writer and holding PNG and DDS images made
// here: member names mapped to ids (first name found wins, language suffixes, the Russian
// set), replacement textures loaded into slot 0x4000 + id from the packs and from loose
// files (depth modes, the low-memory ".pvr" substitutes), freeing, and every way the data
// can be missing or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/engine/base/Log.h"
#include "tests/game/emulation/texpack/TexPackTestUtil.h"

namespace {

using packtest::Dds;
using packtest::Png;

constexpr int kSlotBase = kTevraExtraTextureSlotBase;

int g_lowMemory = 0;
int LowMemory() { return g_lowMemory; }

class NewTexturePackTest : public packtest::TexPackFixture {
protected:
    void SetUp() override {
        packtest::TexPackFixture::SetUp();
        g_lowMemory = 0;
        tlSetLowMemoryQuery(&LowMemory);
    }
    // A common pack with a few members, each image a different size so that the slot shows
    // which one it got.
    void WriteCommonPack() {
        zvtools::PakWriter pak;
        pak.Add("copyright.dds", "copyright.dds", Dds(4, 2, 0xFF112233));
        pak.Add("13tex_1.dds", "13tex_1.dds", Png(8, 8, 0x13, 0, 0));
        pak.Add("3tex_1.dds", "3tex_1.dds", Png(4, 4, 0x03, 0, 0));
        pak.Add("models\\popcorn1.dds", "models\\popcorn1.dds", Png(2, 2, 0x24, 0, 0));
        pak.Add("bar.dds", "bar.dds", Png(16, 2, 0x20, 0, 0));
        pak.Add("unrelated.dds", "unrelated.dds", Png(2, 2, 0x99, 0, 0));
        WritePack("common.pak", pak);
    }
};

TEST_F(NewTexturePackTest, MembersMapToTheFirstNameTheyHold) {
    WriteCommonPack();
    zvtools::PakWriter eng;
    eng.Add("howtoplay.dds", "howtoplay.dds", Png(4, 2, 0, 0, 3));
    eng.Add("rank.dds", "rank.dds", Png(2, 2, 0, 0, 13));
    WritePack("eng.pak", eng);
    tlLoadNewTexturePacks();

    TlNewTexturePackMap& map = tlGetNewTexturePackMap();
    struct Case {
        int id;
        int width, height, alpha;
    };
    // 13tex_1.dds also holds "3tex_1.dds", but 13Tex comes first in the table.
    const Case cases[] = {{6, 64, 32, 0},   {106, 128, 128, 0}, {108, 128, 128, 0}, {124, 128, 128, 0},
                          {20, 512, 32, 0}, {3, 640, 128, 0},   {13, 64, 32, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(map.count(c.id), 1u) << c.id;
        const TlNewTexturePackImage& image = map[c.id];
        EXPECT_GT(image.size, 0u) << c.id;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(tlReadNewTexturePackImage(image, &bytes)) << c.id;
        EXPECT_EQ(bytes.size(), image.size) << c.id;
        EXPECT_EQ(image.width, c.width) << c.id;
        EXPECT_EQ(image.height, c.height) << c.id;
        EXPECT_EQ(image.hasAlpha, c.alpha) << c.id;
    }
    EXPECT_EQ(map.size(), std::size(cases)); // the unrelated member is not mapped
    EXPECT_EQ(map[106].size, Png(8, 8, 0x13, 0, 0).size());
    // The bytes are read from the packs when asked for, each member's own.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tlReadNewTexturePackImage(map[106], &bytes));
    EXPECT_EQ(bytes, Png(8, 8, 0x13, 0, 0));
    ASSERT_TRUE(tlReadNewTexturePackImage(map[13], &bytes));
    EXPECT_EQ(bytes, Png(2, 2, 0, 0, 13));
}

TEST_F(NewTexturePackTest, PacksAreHeldFromTheBootWhateverBecomesOfTheirFiles) {
    // The packs are loaded whole at the boot and kept: a pack file cut short, rewritten with
    // other pictures or removed afterwards changes nothing the game is shown.
    zvtools::PakWriter pak;
    pak.Add("copyright.dds", "copyright.dds", Dds(4, 2, 0xFF112233));
    pak.Add("bar.dds", "bar.dds", Png(16, 2, 0x20, 0, 0));
    WritePack("common.pak", pak);
    zvtools::PakWriter eng;
    eng.Add("rank.dds", "rank.dds", Png(2, 2, 0, 0, 13));
    WritePack("eng.pak", eng);
    tlLoadNewTexturePacks();

    std::vector<uint8_t> cut = pak.Build();
    cut.resize(cut.size() - 5);
    WriteData("newtexture/little_endian/common.pak", cut);
    zvtools::PakWriter other;
    other.Add("rank.dds", "rank.dds", Png(8, 8, 0x77, 0, 0));
    WritePack("eng.pak", other);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tlReadNewTexturePackImage(tlGetNewTexturePackMap()[20], &bytes));
    EXPECT_EQ(bytes, Png(16, 2, 0x20, 0, 0));
    tlLoadNewTexture(20, 0, 0);
    const TevraTextureSlot* bar = Slot(kSlotBase + 20);
    ASSERT_NE(bar->texture, nullptr);
    EXPECT_TRUE(bar->texture->IsCreated());
    EXPECT_EQ(bar->width, 16);
    tlLoadNewTexture(13, 0, 0);
    ASSERT_NE(Slot(kSlotBase + 13)->texture, nullptr);
    EXPECT_EQ(Slot(kSlotBase + 13)->width, 2);
    EXPECT_EQ(Slot(kSlotBase + 13)->hasAlpha, 1);

    std::error_code ec;
    std::filesystem::remove(DataPath("newtexture/little_endian/common.pak"), ec);
    ASSERT_TRUE(tlReadNewTexturePackImage(tlGetNewTexturePackMap()[6], &bytes));
    EXPECT_EQ(bytes, Dds(4, 2, 0xFF112233));

    // After the teardown nothing is mapped.
    tlReleaseNewTexturePacks();
    EXPECT_TRUE(tlGetNewTexturePackMap().empty());
}

TEST_F(NewTexturePackTest, LanguagePackFollowsTheGameLanguage) {
    struct Case {
        GameLanguage language;
        const char* pack;
        const char* member;
        int id;
        int width;
    };
    const Case cases[] = {
        {GAME_LANGUAGE_FRE, "fre.pak", "howtoplay_f.dds", 3, 640},
        {GAME_LANGUAGE_JAP, "jap.pak", "settings_j.dds", 24, 640},
        {GAME_LANGUAGE_ENG, "eng.pak", "settings.dds", 24, 640},
        {GAME_LANGUAGE_RUS, "rus.pak", "help_r.dds", 23, 880},
        {GAME_LANGUAGE_RUS, "rus.pak", "total_r.dds", 54, 800},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(DataPath("newtexture"));
        zvtools::PakWriter pack;
        pack.Add(c.member, c.member, Png(2, 2, 1, 2, 3));
        // The same picture for another language is not taken.
        pack.Add("howtoplay_g.dds", "howtoplay_g.dds", Png(2, 2, 1, 2, 3));
        WritePack(c.pack, pack);
        GameLanguageIndex = c.language;
        tlLoadNewTexturePacks();
        TlNewTexturePackMap& map = tlGetNewTexturePackMap();
        EXPECT_EQ(map.size(), 1u) << c.member;
        EXPECT_GT(map[c.id].size, 0u) << c.member;
        EXPECT_EQ(map[c.id].width, c.width) << c.member;
    }
}

TEST_F(NewTexturePackTest, PackImagesLoadInTheDepthModesFormat) {
    WriteCommonPack();
    tlLoadNewTexturePacks();
    struct Case {
        int depthMode;
        int format;
    };
    for (const Case& c : {Case{1, 2}, Case{0, 7}}) {
        SetDepthMode(c.depthMode);
        tlLoadNewTexture(106, 0, 0);
        TevraTextureSlot* slot = Slot(kSlotBase + 106);
        ASSERT_NE(slot->texture, nullptr);
        ASSERT_TRUE(slot->texture->IsCreated());
        const packtest::FileCreate* create = device->CreateOf(slot->texture);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->format, c.format);
        EXPECT_EQ(create->levels, 1);
        EXPECT_EQ(create->flags, 512);
        EXPECT_EQ(create->firstPixel, 0xFF130000u);
        // The slot takes the image's own size, not the table's 128 x 128.
        EXPECT_EQ(slot->width, 8);
        EXPECT_EQ(slot->height, 8);
        EXPECT_EQ(slot->hasAlpha, 0);
        EXPECT_EQ(tlFreeNewTexture(106), 1);
        EXPECT_EQ(slot->texture, nullptr);
    }
}

TEST_F(NewTexturePackTest, LoadingTwiceCreatesOnceAndFreeingForgets) {
    zvtools::PakWriter eng;
    eng.Add("rank.dds", "rank.dds", Dds(2, 2, 0x80FF0000));
    WritePack("eng.pak", eng);
    tlLoadNewTexturePacks();
    tlLoadNewTexture(13, 158, 0);
    tlLoadNewTextureEx(13, 158, 0);
    EXPECT_EQ(device->creates.size(), 1u);
    const TevraTextureSlot* slot = Slot(kSlotBase + 13);
    EXPECT_EQ(slot->hasAlpha, 1);
    EXPECT_EQ(device->creates[0].firstPixel, 0x80FF0000u);
    ASSERT_EQ(tlGetLoadedNewTextures().count(13), 1u);
    EXPECT_EQ(tlGetLoadedNewTextures().at(13).row, 158);

    EXPECT_EQ(tlFreeNewTexture(13), 1);
    EXPECT_EQ(tlFreeNewTexture(13), 0);
    EXPECT_EQ(tlGetLoadedNewTextures().count(13), 0u);
    tlLoadNewTexture(13, 158, 0);
    EXPECT_EQ(device->creates.size(), 2u);
}

TEST_F(NewTexturePackTest, LooseFilesAndTheirLowMemorySubstitutes) {
    // Each file a different size, so the slot's texture shows which file was read.
    WriteData("newtexture/load_screen.png", Png(4, 4, 1, 0, 0));
    WriteData("newtexture/load_screen.pvr", Png(8, 8, 2, 0, 0));
    WriteData("newtexture/load_screen_iphone5.png", Png(16, 4, 3, 0, 0));
    WriteData("newtexture/load_screen_iphone5.pvr", Png(8, 2, 4, 0, 0));
    WriteData("newtexture/copyright.dds", Dds(4, 2, 0xFF445566));
    WriteData("newtexture/pad.dds", Dds(2, 2, 0xFF000001));
    WriteData("newtexture/pada.dds", Dds(2, 4, 0xFF000002));
    WriteData("newtexture/mini_logo_kavo.dds", Dds(4, 4, 0xFF000003));
    WriteData("newtexture/mini_logo_kavo.pvr", Png(2, 8, 5, 0, 0));
    WriteData("newtexture/howtoplay1_k.dds", Dds(8, 4, 0xFF000004));

    struct Case {
        const char* what;
        int id, row, offset, lowMemory, depthMode;
        int textureWidth, textureHeight, format;
        int slotWidth, slotHeight;
    };
    const Case cases[] = {
        {"png, 32-bit", 49, 513, 0, 0, 1, 4, 4, 2, 640, 480},
        {"png, 16-bit", 49, 513, 0, 0, 0, 4, 4, 7, 640, 480},
        {"pvr substitute, 32-bit", 49, 513, 0, 1, 1, 8, 8, 0, 640, 480},
        {"pvr substitute, 16-bit", 49, 513, 0, 1, 0, 8, 8, 0, 640, 480},
        {"no substitute for the iPhone 5 row", 49, 514, 0, 1, 1, 16, 4, 2, 640, 480},
        {"id 73 is loose only with offset 1", 73, 72, 1, 0, 1, 2, 2, 2, 2, 2},
        {"row + offset names the file", 6, 71, 1, 0, 1, 4, 2, 2, 64, 32},
        {"id 268 substitutes", 268, 269, 0, 1, 1, 2, 8, 0, 512, 512},
        {"id 268 without low memory", 268, 269, 0, 0, 1, 4, 4, 2, 512, 512},
        {"id 200 never substitutes", 200, 182, 10, 1, 1, 8, 4, 2, 8, 4},
    };
    for (const Case& c : cases) {
        g_lowMemory = c.lowMemory;
        SetDepthMode(c.depthMode);
        tlLoadNewTexture(c.id, c.row, c.offset);
        TevraTextureSlot* slot = Slot(kSlotBase + c.id);
        ASSERT_NE(slot->texture, nullptr) << c.what;
        EXPECT_TRUE(slot->texture->IsCreated()) << c.what;
        const packtest::FileCreate* create = device->CreateOf(slot->texture);
        ASSERT_NE(create, nullptr) << c.what;
        EXPECT_EQ(create->width, c.textureWidth) << c.what;
        EXPECT_EQ(create->height, c.textureHeight) << c.what;
        EXPECT_EQ(create->format, c.format) << c.what;
        EXPECT_EQ(create->levels, 1) << c.what;
        EXPECT_EQ(create->flags, 512) << c.what;
        EXPECT_EQ(slot->width, c.slotWidth) << c.what;
        EXPECT_EQ(slot->height, c.slotHeight) << c.what;
        EXPECT_EQ(tlFreeNewTexture(c.id), 1) << c.what;
    }
}

TEST_F(NewTexturePackTest, IdsWithoutASlotAndRowsOutsideTheTableAreIgnored) {
    WriteData("newtexture/title.dds", Dds(2, 2, 0xFF000000));
    for (int id : {-1, -0x4001, 1024, 1270, 1271, 5000}) {
        tlLoadNewTexture(id, 0, 0);
        EXPECT_EQ(tlGetLoadedNewTextures().count(id), 0u) << id;
        EXPECT_EQ(tlFreeNewTexture(id), 0) << id;
    }
    for (int row : {-1, 1319, 0x7FFFFFFF}) {
        tlLoadNewTexture(6, row, row == 0x7FFFFFFF ? 1 : 0);
        EXPECT_EQ(Slot(kSlotBase + 6)->texture, nullptr) << row;
    }
    EXPECT_TRUE(tlGetLoadedNewTextures().empty());
    EXPECT_TRUE(device->creates.empty());
}

// The lines the texture code logs above the trace level, which a default run shows.
std::vector<std::string> g_shownLines;
bool WatchLines(const char* module, Quelm::Base::LogLevel level, const char* format) {
    if (level > Quelm::Base::LOG_TRACE) g_shownLines.push_back(std::string(module) + ": " + format);
    return false;
}

TEST_F(NewTexturePackTest, MissingOrDamagedDataLeavesAnEmptyTexture) {
    g_shownLines.clear();
    Quelm::Base::SetLogFilter(&WatchLines);
    // A pack that is not there, and a language pack cut off inside its table.
    zvtools::PakWriter eng;
    eng.Add("rank.dds", "rank.dds", Png(2, 2, 1, 1, 1));
    std::vector<uint8_t> cut = eng.Build();
    cut.resize(70);
    WriteData("newtexture/little_endian/eng.pak", cut);
    tlLoadNewTexturePacks();
    EXPECT_TRUE(tlGetNewTexturePackMap().empty());

    // The game's lookup adds an empty entry; the slot keeps a texture without pixels and the
    // id counts as loaded.
    tlLoadNewTexture(20, 242, 0);
    const TevraTextureSlot* slot = Slot(kSlotBase + 20);
    ASSERT_NE(slot->texture, nullptr);
    EXPECT_FALSE(slot->texture->IsCreated());
    EXPECT_EQ(slot->width, 0);
    EXPECT_EQ(tlGetLoadedNewTextures().count(20), 1u);
    EXPECT_EQ(tlGetNewTexturePackMap().count(20), 1u);
    EXPECT_EQ(tlGetNewTexturePackMap()[20].size, 0u);

    // A loose file that is not there.
    tlLoadNewTexture(6, 72, 0);
    ASSERT_NE(Slot(kSlotBase + 6)->texture, nullptr);
    EXPECT_FALSE(Slot(kSlotBase + 6)->texture->IsCreated());
    EXPECT_TRUE(device->creates.empty());

    // A row outside the table and a member that is no picture.
    tlLoadNewTexture(49, kTlNewTextureRows, 0);
    zvtools::PakWriter p;
    p.Add("bar.dds", "bar.dds", std::vector<uint8_t>{'D', 'D', 'S', ' ', 1});
    WritePack("common.pak", p);
    tlLoadNewTexturePacks();
    tlLoadNewTexture(20, 0, 0);

    // None of it is a message for the player: a default run shows nothing.
    Quelm::Base::SetLogFilter(nullptr);
    EXPECT_EQ(g_shownLines, std::vector<std::string>{});
}

TEST_F(NewTexturePackTest, DamagedPacksAndImagesFailCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        zvtools::PakWriter p;
        p.Add("bar.dds", "bar.dds", Png(2, 2, 1, 1, 1));
        p.SetRecordCount(50); // more records than the file holds
        cases.push_back({"lying record count", p.Build()});
    }
    {
        zvtools::PakWriter p;
        auto& e = p.Add("bar.dds", "bar.dds", Png(2, 2, 1, 1, 1));
        e.size = 100000; // claims more bytes than it stores
        cases.push_back({"size beyond the stored bytes", p.Build()});
    }
    {
        zvtools::PakWriter p;
        auto& e = p.Add("bar.dds", "bar.dds", Png(2, 2, 1, 1, 1));
        e.stored = 0x7FFFFFF0; // reaches past the end of the file
        e.size = 0x7FFFFFF0;
        cases.push_back({"member past the end", p.Build()});
    }
    cases.push_back({"not a pack", std::vector<uint8_t>(200, 0xEE)});
    cases.push_back({"empty file", {}});
    for (const Case& c : cases) {
        WriteData("newtexture/little_endian/common.pak", c.bytes);
        tlLoadNewTexturePacks();
        EXPECT_EQ(tlGetNewTexturePackMap().count(20), 0u) << c.what;
    }

    // A member whose bytes are no image: the creation fails, nothing is read out of bounds.
    zvtools::PakWriter p;
    std::vector<uint8_t> png = Png(4, 4, 1, 1, 1);
    png.resize(png.size() / 2);
    p.Add("bar.dds", "bar.dds", png);
    p.Add("frenchdot.dds", "frenchdot.dds", std::vector<uint8_t>{'D', 'D', 'S', ' ', 1});
    WritePack("common.pak", p);
    tlLoadNewTexturePacks();
    for (int id : {20, 79}) {
        EXPECT_GT(tlGetNewTexturePackMap()[id].size, 0u) << id;
        tlLoadNewTexture(id, 0, 0);
        const TevraTextureSlot* slot = Slot(kSlotBase + id);
        ASSERT_NE(slot->texture, nullptr) << id;
        EXPECT_FALSE(slot->texture->IsCreated()) << id;
    }
    ASSERT_EQ(device->creates.size(), 2u);
    EXPECT_FALSE(device->creates[0].decoded);
    EXPECT_FALSE(device->creates[1].decoded);
}

TEST_F(NewTexturePackTest, SmallEntryPoints) {
    EXPECT_EQ(tlGetVideoOutputType(), 2);
    tlSetNewTextureOwner(nullptr);
    // The scene texture belongs to the render front end: detaching only forgets it.
    TevraTextureSlot* scene = Slot(kTevraSceneTextureSlot);
    Quelm::RenderCore::Texture borrowed;
    scene->texture = &borrowed;
    int token = 0;
    EXPECT_EQ(tlDetachSceneTexture(&token), &token);
    EXPECT_EQ(scene->texture, nullptr);
}

} // namespace
