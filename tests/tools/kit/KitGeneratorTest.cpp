// The generator and validator on a whole kit, and the kit read through the game's own
// readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/RoadPaths.h"
#include "game/core/ProgramTables.h"
#include "game/app/flow/StageLoaders.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/emulation/storage/Adxf.h"
#include "platform/time/HostClock.h"
#include "game/engine/datastream/XmlTree.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/textureloader/CommonTexture.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/UiData.h"
#include "platform/audio/AudioCodec.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"
#include "tools/afs/AfsWriter.h"
#include "tools/kit/AdxEncoder.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitMenuCatalogue.h"
#include "tools/kit/KitFrontEndArt.h"
#include "tools/kit/KitGenerator.h"
#include "tools/kit/KitMenuArt.h"
#include "tools/kit/KitGradeArt.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitPictureCatalogue.h"
#include "tools/kit/KitUiCatalogue.h"
#include "tools/kit/Manifest.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/Results.h"
#include "tools/kit/KitHudCatalogue.h"
#include "tools/kit/ResultsTableWriter.h"
#include "tools/kit/city/CommonImages.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitPrinterCatalogue.h"
#include "tools/kit/PrinterFontWriter.h"
#include "tools/kit/KitLooseCatalogue.h"
#include "tests/support/Sanitizers.h"

namespace {

namespace fs = std::filesystem;
namespace cat = zvkit::catalogue;
using zvkit::Bytes;

using kittest::Generate;
using kittest::SharedKit;

// Gives a test a kit tree of its own to damage, so the shared kit that the other tests read stays
// whole. The name must be new within dir: a recursive copy without an overwrite option throws when
// a file is already there.
std::string CopyOfSharedKit(const zvtest::TempDir& dir, const std::string& name) {
    const std::string root = dir.Path() + "/" + name;
    fs::copy(SharedKit(), root, fs::copy_options::recursive);
    return root;
}

// Takes the file as raw bytes, with no newline translation, so the text can be written back
// changed in one byte. The result of the read is dropped here; a caller that needs the file to be
// there has to look at the text itself.
std::string Slurp(const std::string& path) {
    Bytes b;
    zvkit::ReadFileBytes(path, &b);
    return std::string(b.begin(), b.end());
}

// Compares the kits through their manifests. The validator finds changed sizes and checksums
// against the manifest, so two equal manifests on validated content stand for equal files without
// reading both trees.
TEST(KitGeneratorTest, TwoRunsGiveTheSameKitAndItValidates) {
    // The shared kit's own generation already takes every writer through the sanitizers.
    ZV_RELEASE_ONLY("two more kits take a minute under the sanitizers");
    zvtest::TempDir dir;
    const std::string& a = SharedKit();
    const std::string b = Generate(dir, "b");
    const std::string manifest = Slurp(a + "/manifest.txt");
    // Two manifests that could not be read would both come back as empty text and compare equal,
    // so an empty one is ruled out first.
    EXPECT_FALSE(manifest.empty());
    EXPECT_EQ(manifest, Slurp(b + "/manifest.txt"));
    std::vector<std::string> problems;
    EXPECT_TRUE(zvkit::ValidateKit(a, &problems)) << ::testing::PrintToString(problems);
    // Generating again over a kit replaces it whole.
    zvkit::WriteFileText(b + "/data/stale.bin", "old");
    // stale.bin was planted after the kit in b was complete and the generator does not write it,
    // so only clearing the folder can remove it; writing file over file would leave it behind.
    Generate(dir, "b");
    EXPECT_FALSE(fs::exists(b + "/data/stale.bin"));
    EXPECT_EQ(manifest, Slurp(b + "/manifest.txt"));
}

// Calls the generator directly, because here the refusal is the wanted result and its message is
// needed. The note is read back as well: a generator that cleared the folder first and refused
// afterwards would still return false.
TEST(KitGeneratorTest, AFolderThatHoldsNoKitIsNeverCleared) {
    zvtest::TempDir dir;
    zvkit::WriteFileText(dir.Path() + "/mine/notes.txt", "keep");
    std::string error;
    EXPECT_FALSE(zvkit::GenerateKitFolder(kittest::Options(), dir.Path() + "/mine", &error));
    EXPECT_NE(error.find("holds no kit"), std::string::npos) << error;
    EXPECT_EQ(Slurp(dir.Path() + "/mine/notes.txt"), "keep");
}

TEST(KitGeneratorTest, TheValidatorFindsDamage) {
    // One way to break a kit: damage works on a copy's root folder, and problem is a fragment that
    // must turn up in what the validator reports. The lambdas capture nothing, which is what lets
    // them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*damage)(const std::string& root);
        const char* problem;
    };
    const Case cases[] = {
        {"a changed byte",
         [](const std::string& r) {
             // Flips the lowest bit of the third byte from the end. The length stays the same, so
             // the size check cannot notice it and only the checksum can.
             std::string s = Slurp(r + "/data/xml_ui/devicedata.xml");
             s[s.size() - 3] ^= 1;
             zvkit::WriteFileText(r + "/data/xml_ui/devicedata.xml", s);
         },
         "devicedata.xml: checksum differs"},
        {"a missing file", [](const std::string& r) { fs::remove(r + "/data/voice01.afs"); }, "voice01.afs: missing"},
        {"a file nobody listed", [](const std::string& r) { zvkit::WriteFileText(r + "/data/extra.txt", "x"); },
         "extra.txt: not in the manifest"},
        {"a shorter file",
         [](const std::string& r) {
             // One byte less is the smallest change of length; the validator must call it a size
             // problem and not just a differing checksum.
             std::string s = Slurp(r + "/data/sounddata/sedata_adx.dat");
             s.pop_back();
             zvkit::WriteFileText(r + "/data/sounddata/sedata_adx.dat", s);
         },
         "sedata_adx.dat: size differs"},
        {"a vehicle loop sample gone",
         [](const std::string& r) { fs::remove(r + "/data/sounddata/adx/bicycle01.adx"); },
         "vehicle loop sample data/sounddata/adx/bicycle01.adx is missing"},
        {"no manifest", [](const std::string& r) { fs::remove(r + "/manifest.txt"); }, "no manifest"},
        {"a garbled manifest", [](const std::string& r) { zvkit::WriteFileText(r + "/manifest.txt", "a b c\n"); },
         "manifest line 1"},
    };
    zvtest::TempDir dir;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh copy (k0, k1 and so on), so one case's damage cannot show up
        // among the problems of the next.
        const std::string root = CopyOfSharedKit(dir, std::string("k").append(std::to_string(number++)));
        c.damage(root);
        std::vector<std::string> problems;
        EXPECT_FALSE(zvkit::ValidateKit(root, &problems));
        bool found = false;
        // One damage may raise several problems, and their order is not part of the rule, so the
        // fragment may stand in any of them.
        for (const auto& p : problems) found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << ::testing::PrintToString(problems);
    }
}

// The kit's own printer table with one glyph of one font changed (font -1: font 3 dropped).
Bytes PrinterTable(int font, char ch, float x, float width, int row) {
    Bytes bytes;
    EXPECT_TRUE(zvkit::ReadFileBytes(SharedKit() + "/data/" + cat::kPrinterTablePath, &bytes));
    // The table is taken apart into glyph lists, changed in one place and built again by the kit's
    // own writer. Everything but the changed glyph therefore stays well formed, and a complaint
    // can be laid to that glyph.
    std::vector<std::vector<zvkit::PrinterGlyph>> fonts(4);
    for (int f = 0; f < 4; ++f) {
        for (int c = 0; c < 96; ++c) {
            zvkit::PrinterGlyph g;
            // A 16-byte header is followed by one 48-byte entry per font, with the offset of its
            // glyphs in the entry's bytes 40 to 43. For font 2 the entry starts at 16 + 96 = 112
            // and the offset at 152.
            const size_t entry = 16 + size_t(f) * 48;
            // Little-endian. The top byte is widened to unsigned on its own, because shifting a
            // promoted int by 24 could run into its sign bit.
            const uint32_t offset = uint32_t(bytes[entry + 40] | bytes[entry + 41] << 8 | bytes[entry + 42] << 16) |
                                    uint32_t(bytes[entry + 43]) << 24;
            // A glyph record is 12 bytes: x and width as floats, then the row as an integer. The
            // records start at the space, character 32, so 'A' (65) is record 33, at 396 bytes
            // from the font's offset.
            const uint8_t* r = bytes.data() + offset + 12 * c;
            std::memcpy(&g.x, r, 4);
            std::memcpy(&g.width, r + 4, 4);
            std::memcpy(&g.row, r + 8, 4);
            fonts[size_t(f)].push_back(g);
        }
    }
    // Dropping the last list leaves three fonts; the other arguments go unused then. Otherwise ch
    // must lie in 32 to 127, since ch - 32 indexes the 96 glyphs directly.
    if (font < 0)
        fonts.pop_back();
    else
        fonts[size_t(font)][size_t(ch - 32)] = {x, width, row};
    return zvkit::BuildPrinterTableFile(fonts);
}

// The checker takes a path and bytes, so nothing is written to disk. The path picks the rule: the
// extension for ADX, AFS, XML and PNG, the full name for the effect table and the printer table.
TEST(KitGeneratorTest, FormatRulesCatchBrokenFiles) {
    const Bytes adx = zvkit::EncodeAdx(std::vector<int16_t>(100, 1000), 1, {});
    // The last 18 bytes are the end frame; the header and the sound frames before it are kept.
    Bytes adxNoEnd(adx.begin(), adx.end() - 18);
    Bytes adxNoSignature = adx;
    // One wrong character inside the signature is enough, and the length and all other bytes stay
    // as they were.
    adxNoSignature[0x33] = 'x';
    zvtools::AfsWriter afs;
    afs.Add(Bytes(10, 1));
    afs.Add(Bytes(10, 2));
    const Bytes goodAfs = afs.Build();
    Bytes afsMisaligned = goodAfs;
    // The index holds offset and size pairs from byte 8 on, so byte 16 is the low byte of the
    // second offset. On a multiple of 2048 that byte is 0; setting it to 4 puts the entry 4 bytes
    // past a sector boundary.
    afsMisaligned[16] = 4; // second entry at an offset off the sector grid
    Bytes afsPastEnd = goodAfs;
    // Byte 13 is the second byte of the first entry's size: 10 becomes 0x400A, or 16,394 bytes,
    // more than a file with two 10-byte entries holds.
    afsPastEnd[13] = 0x40; // first entry 16 KiB long
    // One effect line followed by the end mark, byte 0xFF with a newline. Those last two bytes are
    // what the case without an end mark cuts off.
    const std::string effects = "0x1,0,gone.adx,0,0,0,0,P\n\xFF\n";
    struct Case {
        const char* what;
        const char* path;
        Bytes bytes;
        const char* problem; // null: passes
    };
    // Most broken inputs are one edit away from a good file, so the message can be traced to that
    // edit. In the printer cases a glyph at x 125 with width 9 ends at 134, past the right edge,
    // and '<' is given a picture in font 0, whose set leaves it out.
    const Case cases[] = {
        {"a good ADX", "a.adx", adx, nullptr},
        {"ADX without an end frame", "a.adx", adxNoEnd, "end frame"},
        {"ADX without its signature", "a.adx", adxNoSignature, "(c)CRI"},
        {"ADX cut in its header", "a.adx", Bytes(adx.begin(), adx.begin() + 10), "header"},
        {"a good AFS", "a.afs", goodAfs, nullptr},
        {"AFS entry off the sector grid", "a.afs", afsMisaligned, "2048"},
        {"AFS entry past the end", "a.afs", afsPastEnd, "past the end"},
        {"XML never closed", "a.xml", Bytes{'<', 'a', '>', '<', 'b', '>', '<', '/', 'b', '>'}, "never closed"},
        {"XML crossed tags", "a.xml", Bytes{'<', 'a', '>', '<', 'b', '>', '<', '/', 'a', '>'}, "out of place"},
        {"effect table naming a missing sample", "data/sounddata/sedata_adx.dat", Bytes(effects.begin(), effects.end()),
         "missing sample"},
        {"effect table without its end mark", "data/sounddata/sedata_adx.dat",
         Bytes(effects.begin(), effects.end() - 2), "end mark"},
        {"PNG that is not one", "a.png", Bytes(20, 0), "signature"},
        {"printer glyphs on a row the font lacks", "data/tables/printer.tbl", PrinterTable(0, 'A', 10, 9, 9), "row"},
        {"printer glyph past the texture", "data/tables/printer.tbl", PrinterTable(0, 'A', 125, 9, 0), "right edge"},
        {"printer glyph for a character the font lacks", "data/tables/printer.tbl", PrinterTable(0, '<', 1, 9, 0),
         "presence"},
        {"printer table missing a font", "data/tables/printer.tbl", PrinterTable(-1, 'A', 0, 0, 0), "PrinterFont3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = zvkit::CheckFileFormat(c.path, c.bytes, {});
        // A good file must give an empty answer, not just one without a certain fragment. The good
        // cases also keep a checker that refuses everything from passing this test.
        if (c.problem == nullptr)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// Follows the game's own path into the kit: point the resource lookup at it, then load the device
// table, the voice archive and the music through the readers that the game or the platform uses,
// not through the kit's validator.
TEST(KitGeneratorTest, TheGameReadsTheKit) {
    const std::string& root = SharedKit();
    zvp::Paths::SetBundleResourceDir(root);
    // Must come after the change of folder: paths found under an earlier folder are cached, and a
    // kept entry would lead the readers back there.
    ResetResourcePathCache();

    // The device table, with the host's default model at 60 frames per second.
    UiData ui;
    ASSERT_TRUE(LangFileDirData::LoadDeviceData(&ui, "xml_ui"));
    std::vector<DeviceRecord> devices;
    // The count is asserted because devices[0] is read straight after it.
    ASSERT_EQ(ui.deviceTable.GetDevices(&devices), int(std::size(cat::kDevices)));
    EXPECT_EQ(devices[0].name, "iPhone10,4");
    EXPECT_EQ(devices[0].fps, 60);

    // The voice archive through the console's file partitions: 700 playable entries.
    ASSERT_EQ(ADXF_LoadPartition(2, "VOICE01.AFS", nullptr, cat::kVoiceCount), 0);
    ASSERT_EQ(ADXF_GetPartitionFileCount(2), cat::kVoiceCount);
    // The first and the last entry and three in between stand for the whole archive; 699 is the
    // highest index of 700 entries.
    for (int index : {0, 165, 266, 698, 699}) {
        AdxfFileHandle* handle = ADXF_OpenFile(2, index);
        ASSERT_NE(handle, nullptr) << index;
        // The read works in whole sectors of 2048 bytes, so the buffer is sized in sectors too.
        // One sized to the entry's own length would be overrun by the padding of its last sector.
        std::vector<uint8_t> sectors(size_t(ADXF_GetFileSectors(handle)) * 2048);
        ADXF_ReadNw32(handle, ADXF_GetFileSectors(handle), sectors.data(), 0);
        zvp::AudioHeaderInfo info;
        EXPECT_TRUE(zvp::AnalyzeAudioHeader(sectors.data(), sectors.size(), &info)) << index;
        ADXF_CloseFile(handle);
    }
    // The partitions are global to the program, so they are given back here and do not stay loaded
    // for the tests that follow.
    ADXF_FreeAllPartitions();

    // Music: each track plays, and loops exactly when the track table says so.
    for (const cat::MusicEntry& m : cat::kMusic) {
        SCOPED_TRACE(m.file);
        Bytes bytes;
        ASSERT_TRUE(zvkit::ReadFileBytes(root + "/data/" + cat::kMusicFolder + m.file, &bytes));
        zvp::AudioHeaderInfo info;
        ASSERT_TRUE(zvp::AnalyzeAudioHeader(bytes.data(), bytes.size(), &info));
        EXPECT_EQ(info.loop, m.loops);
        // 22,050 samples are half a second at 44.1 kHz, so a track that has a good header but next
        // to no sound fails.
        EXPECT_GT(info.numSamples, 22050);
    }
}

// The game spells some file names with capitals while the kit's files are in lower case. The cast
// matters: std::tolower is undefined for a negative char, which a byte above 127 can be.
std::string LowerCase(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The message rows the backup screens draw name pictures of their sprite language's bank,
// and each has a sprite record; the game takes the file whole.
TEST(KitGeneratorTest, TheMessageTableNamesPicturesOfItsLanguagesBank) {
    Bytes bytes;
    ASSERT_TRUE(zvkit::ReadFileBytes(SharedKit() + "/data/" + cat::kMenuTablePath, &bytes));
    // The game's loader has to accept the file first; the same bytes are then parsed here a second
    // time, to get at the rows one by one.
    EXPECT_TRUE(SetMenuSpriteTables(bytes));
    // The message table must have exactly one row per message and language, while the sprite table
    // may have any number of rows. The last argument of Parse below is the number of these specs.
    const ProgramTableSpec specs[] = {
        {cat::kMessageTableTag, cat::kMessageRows * cat::kMessageLanguages, cat::kMessageRecordSize, 0},
        {cat::kMenuSpritesTag, kAnyRowCount, cat::kMenuSpriteRecordSize, 0},
    };
    ProgramTableFile file;
    ASSERT_TRUE(file.Parse(bytes, specs, 2));
    const ProgramTable* rows = file.Find(cat::kMessageTableTag);
    const ProgramTable* sprites = file.Find(cat::kMenuSpritesTag);
    for (int language = 0; language < 2; ++language) {
        const cat::StageBankEntry* bank = nullptr;
        for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
            if (std::string_view(b.tag) == cat::kMessageBankTags[language]) bank = &b;
        // The bank is needed for its slot numbers in every check below, so a tag that matches no
        // bank ends the test here.
        ASSERT_NE(bank, nullptr);
        for (const cat::MessageEntry& m : cat::kMessageEntries) {
            SCOPED_TRACE(std::to_string(language) + " row " + std::to_string(m.row));
            // The rows of one message stand side by side, one per language: with L languages,
            // message row 3 in language 1 is table row 3 * L + 1.
            const uint8_t* r = rows->Row(uint32_t(m.row * cat::kMessageLanguages + language));
            const int sprite = r[0] | r[1] << 8;
            // The message pictures follow the bank's placeholder textures. With firstSlot 100, 4
            // textures and 10 messages, for example, the sprite has to lie in 104 to 113.
            EXPECT_GE(sprite, bank->firstSlot + bank->textures);
            EXPECT_LT(sprite, bank->firstSlot + bank->textures + int(std::size(cat::kMessageEntries)));
            const int32_t offsetX = int32_t(r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24);
            const int32_t appendX = int32_t(r[8] | r[9] << 8 | r[10] << 16 | uint32_t(r[11]) << 24);
            // A negative gap marks a message after which nothing is drawn, and its append position
            // must then be zero.
            if (m.appendGap < 0) {
                EXPECT_EQ(appendX, 0);
            } else {
                // After the text, inside the picture's width or just past it.
                EXPECT_GT(appendX - offsetX, m.appendGap);
                EXPECT_LT(appendX - offsetX, cat::kMessagePictureWidth + m.appendGap);
            }
            bool recorded = false;
            for (uint32_t i = 0; i < sprites->rows; ++i) {
                const uint8_t* s = sprites->Row(i);
                const int slot = s[4] | s[5] << 8 | s[6] << 16;
                // A record counts only when both its sprite number and its texture slot are the
                // message's; a record with the right number but another texture would draw a
                // different picture.
                if ((s[0] | s[1] << 8) != sprite || slot != sprite) continue;
                recorded = true;
                // The quad shows as much of the texture as it is wide, and an appended
                // name or number starts after it.
                float u1 = 0.0f, scaleX = 0.0f;
                std::memcpy(&u1, s + 16, 4);
                std::memcpy(&scaleX, s + 24, 4);
                EXPECT_FLOAT_EQ(u1, scaleX);
                EXPECT_GT(u1, 0.0f);
                EXPECT_LE(u1, 1.0f);
                if (m.appendGap >= 0) { EXPECT_LE(u1 * float(cat::kMessagePictureWidth), float(appendX - offsetX)); }
                // The line (picture and appended text) stands in the middle of the panel
                // the screens draw it on, x 40 to 600.
                const float left = m.drawX + float(offsetX);
                // The right end of the line depends on the message: with an appended text it is
                // that text's start plus kMessageAppendedHalf, without one it is the end of the
                // part of the picture that is shown, u1 times its width.
                const float right = m.appendGap >= 0 ? m.drawX + float(appendX) + cat::kMessageAppendedHalf
                                                     : left + u1 * float(cat::kMessagePictureWidth);
                EXPECT_GE(left, 40.0f);
                EXPECT_LE(right, 600.0f);
                EXPECT_NEAR((left + right) / 2.0f, cat::kMessagePanelCentre, 3.0f);
            }
            // Without this the checks inside the loop would pass unseen for a sprite that has no
            // record at all.
            EXPECT_TRUE(recorded);
        }
    }
}

TEST(KitGeneratorTest, TheStageTablesPassTheGamesChecksAndDescribeTheirBanks) {
    const std::string& root = SharedKit();
    Bytes bytes;
    ASSERT_TRUE(zvkit::ReadFileBytes(root + "/data/" + cat::kStageTablePath, &bytes));
    ProgramTableFile file;
    // On success this also fills the game's global tables (g_StageTables and the snap ranges), and
    // the checks below read those globals, not the parsed file. They are emptied again at the end
    // of the test.
    ASSERT_TRUE(set_stage_tables(bytes, &file)) << (file.Errors().empty() ? "" : file.Errors()[0]);
    // The streamed text is evaluated only when the expectation fails, and then there is at least
    // one notice, so taking element 0 is in range.
    EXPECT_TRUE(file.Notices().empty()) << file.Notices()[0];
    // The last mini-game is played in the Arcade city: a car off its roads goes back onto
    // that city's guide path and lanes, as in an Arcade game.
    EXPECT_GT(g_SnapRangeByMiniGame[15].count, 0);
    EXPECT_EQ(g_SnapRangeByMiniGame[15].first, g_SnapRangeByPlayMode[0].first);
    EXPECT_EQ(g_SnapRangeByMiniGame[15].count, g_SnapRangeByPlayMode[0].count);
    EXPECT_EQ(g_SnapRangeByMiniGame[14].count, 0) << "the arena has no road";

    // Every bank the game reads at the stage-image address: the kit's file by the game's
    // name, and the list the game takes from the table is the one at the image's start,
    // each texture's texels inside the image.
    ASSERT_EQ(std::size(cat::kStageSpriteBanks), size_t(kSpriteBankCount));
    // The two bank lists are compared index by index, so the kit's catalogue must keep the game's
    // order as well as its contents. The assertion on their sizes above keeps the index inside
    // both.
    for (int b = 0; b < kSpriteBankCount; ++b) {
        const SpriteBankInfo& game = ::kSpriteBanks[b];
        const cat::StageBankEntry& kit = cat::kStageSpriteBanks[b];
        SCOPED_TRACE(kit.file);
        EXPECT_EQ(LowerCase(game.file), kit.file);
        EXPECT_STREQ(game.textureName, kit.name);
        EXPECT_STREQ(game.tag, kit.tag);
        EXPECT_EQ(game.base, kit.firstSlot);
        Bytes image;
        ASSERT_TRUE(zvkit::ReadFileBytes(root + "/data/" + cat::kConsoleImageFolder + kit.file, &image));
        const std::vector<uint8_t>& list = g_StageTables.spriteLists[b];
        // The sprite-language menu banks carry the message pictures after their placeholders,
        // the common text banks the title logo's two layers, the menu bank the background
        // and the band, and then the menus' art.
        int pictures = 0;
        // Counts the pictures that this bank carries after its placeholders; banks with none of
        // these tags keep 0.
        for (const char* tag : cat::kMessageBankTags)
            if (std::string_view(tag) == kit.tag) pictures = int(std::size(cat::kMessageEntries));
        for (const char* tag : {"SprList_CJAP", "SprList_CENG", "SprList_MENU"})
            if (std::string_view(tag) == kit.tag) pictures = 2;
        // The menu bank already counts its background and band as 2, so the art is added to that
        // and does not replace it.
        if (std::string_view(kit.tag) == "SprList_MENU") pictures += cat::kMenuArtPictures;
        // Each texture has a 16-byte descriptor and one more entry closes the list: 4 placeholders
        // and 2 pictures make 7 entries, or 112 bytes.
        ASSERT_EQ(list.size(), size_t(kit.textures + pictures + 1) * 16);
        // Has to be asserted before the comparison: std::equal is given no end for the image and
        // would read past a shorter one.
        ASSERT_GE(image.size(), list.size());
        EXPECT_TRUE(std::equal(list.begin(), list.end(), image.begin()));
        // Stops before the closing entry, which describes no texture.
        for (int t = 0; t < kit.textures + pictures; ++t) {
            // In a descriptor the width is at byte 0, the height at 2 and the texel address at 8,
            // all little-endian.
            const uint8_t* d = list.data() + 16 * t;
            const uint32_t w = d[0] | d[1] << 8, h = d[2] | d[3] << 8;
            const uint32_t address = uint32_t(d[8] | d[9] << 8 | d[10] << 16) | uint32_t(d[11]) << 24;
            // The expected size starts as the bank's placeholder size and is replaced step by step
            // below, so a later match wins over an earlier one. A bytes value still at 0 at the
            // end means plain 16-bit texels, w * h * 2.
            uint32_t wantW = kit.width, wantH = kit.height, bytes = 0;
            const std::string_view tag = kit.tag;
            if (t >= kit.textures) {
                if (tag == "SprList_CJAP" || tag == "SprList_CENG") {
                    wantW = cat::kTitleLogoWidth, wantH = cat::kTitleLogoHeight;
                } else if (tag == "SprList_MENU") {
                    // The first picture after the placeholders is the background and the second
                    // the band; the art that follows takes the band's size until a test below
                    // gives it another.
                    wantW = wantH = t == kit.textures ? cat::kBackgroundSide : cat::kBandTileSide;
                    // Then the menus' art: the titles, the footer's tile, the mini-games'
                    // pictures, the big letter sheet, the record tables' header labels and
                    // last the focus cursor.
                    const int art = t - kit.textures - 2;
                    // art is -2 for the background and -1 for the band, so the titles start at 0.
                    constexpr int kTitles = int(std::size(cat::kMenuTitles));
                    if (art >= 0 && art < kTitles) wantW = cat::kTitleWidth, wantH = cat::kTitleHeight;
                    // Index kTitles itself is skipped on purpose: it is the footer's tile and
                    // keeps the band's size. The 16 mini-game pictures are kTitles + 1 to kTitles
                    // + 16, and the letter sheet is kTitles + 17.
                    if (art > kTitles && art <= kTitles + 16)
                        wantW = cat::kMiniGamePictureWidth, wantH = cat::kMiniGamePictureHeight;
                    if (art == kTitles + 17) wantW = cat::kBigSheetWidth, wantH = cat::kBigSheetHeight;
                    if (art > kTitles + 17) wantW = cat::kHeaderLabelWidth, wantH = cat::kHeaderLabelHeight;
                    // Has to come after the test for the header labels, because the cursor's
                    // index, the last one, passes that test too.
                    if (art == cat::kMenuArtPictures - 1)
                        wantW = cat::kFocusCursorWidth, wantH = cat::kFocusCursorHeight;
                } else {
                    wantW = cat::kMessagePictureWidth, wantH = cat::kMessagePictureHeight;
                }
            }
            for (const cat::PrinterFontEntry& f : cat::kPrinterFonts)
                if (f.slot == kit.firstSlot + t) wantW = f.width, wantH = f.height;
            // The painted HUD sprites at their own sizes; the land picture's slot names the
            // land staging area, where the streamed pictures arrive.
            if (const cat::HudArt* art = zvkit::FindHudArt(kit.firstSlot + t); art != nullptr && t < kit.textures)
                wantW = art->width, wantH = art->height;
            // This descriptor points outside the bank's image, so it is checked against the
            // staging address and leaves the loop before the range checks, which it could not
            // pass.
            if (tag == "SprList_COMM" && kit.firstSlot + t == cat::kLandPictureSlot) {
                EXPECT_EQ(w, cat::kLandPictureSide);
                EXPECT_EQ(h, cat::kLandPictureSide);
                EXPECT_EQ(address, cat::kLandStagingAddress);
                continue;
            }
            // The grade pictures: vector-quantised squares (codebook, a byte per 2 x 2 block).
            for (const cat::GradePicture& g : cat::kGradePictures)
                if (tag == "SprList_GAME" && g.slot == kit.firstSlot + t) {
                    wantW = wantH = cat::kGradePictureSide;
                    // Without this the range check would ask for far too many bytes. A side of 64,
                    // for example, takes 2048 + 1024 = 3072 bytes in this format, against 8192 as
                    // plain 16-bit texels.
                    bytes = 2048 + wantW * wantH / 4;
                }
            EXPECT_EQ(w, wantW) << t;
            EXPECT_EQ(h, wantH) << t;
            // Texels may not overlap the descriptor list at the image's start. It is an assertion
            // because the next line subtracts unsigned numbers: an address below the image's base
            // would wrap round to a huge offset.
            ASSERT_GE(address, cat::kStageImageAddress + list.size());
            EXPECT_LE(address - cat::kStageImageAddress + (bytes != 0 ? bytes : w * h * 2), image.size());
        }
    }
    // The common model list points into the common model image, and names every model the
    // game's code names by address; the Original city has two start points (the taxi's
    // start and the other layout's), whose areas the load asks for first.
    Bytes common;
    ASSERT_TRUE(zvkit::ReadFileBytes(root + "/data/data_little/polhx0.bin", &common));
    // Putting the addresses in a set serves twice: equal sizes show that no model is listed two
    // times, and the pinned models are looked up in it below.
    std::set<uint32_t> listed(g_StageTables.commonModels.begin(), g_StageTables.commonModels.end());
    EXPECT_EQ(listed.size(), g_StageTables.commonModels.size());
    for (uint32_t m : g_StageTables.commonModels) {
        EXPECT_GE(m, cat::kCommonModelAddress);
        // At least 28 bytes of a model must lie inside the image, so an address just before its
        // end is refused.
        EXPECT_LE(m + 28, cat::kCommonModelAddress + common.size());
    }
    for (const auto& p : zvkit::city::PinnedCommonModels()) EXPECT_EQ(listed.count(p.address), 1u) << p.user;
    EXPECT_EQ(g_StageTables.startPointsHX.size(), 2u);
    clear_stage_tables();
}

TEST(KitGeneratorTest, ThePrinterReadsItsFontsFromTheKit) {
    const std::string& root = SharedKit();
    Bytes bytes;
    ASSERT_TRUE(zvkit::ReadFileBytes(root + "/data/" + cat::kPrinterTablePath, &bytes));
    // The kit's checker and the game's own loader are both asked, so the two cannot drift apart on
    // what a valid table is.
    EXPECT_EQ(zvkit::CheckPrinterTableFile(bytes), "");
    ASSERT_TRUE(setPrinterGlyphTables(bytes));
    // Every font prints the digits, the capitals and the signs its texts use, and lacks
    // exactly the characters its set leaves out; the space advances as the font says.
    for (int f = 0; f < 4; ++f) {
        const cat::PrinterFontEntry& kit = cat::kPrinterFonts[f];
        SCOPED_TRACE(kit.tag);
        EXPECT_EQ(kPrinterFontInfo[f].textureSlot, kit.slot);
        // Glyph positions are in pixels of the font's texture, and this factor turns them into
        // texture coordinates. It has to follow the width of the kit's picture or the glyphs would
        // be cut at the wrong places.
        EXPECT_FLOAT_EQ(kPrinterFontInfo[f].uScale, 1.0f / float(kit.width));
        for (char c : std::string("0123456789ACEIKMOXZacmo!.'?")) {
            const FontGlyph* g = getPrinterGlyph(f, c);
            ASSERT_NE(g, nullptr);
            // An x of zero or more means that the font has a picture for the character; a negative
            // x marks one it lacks.
            EXPECT_GE(g->x, 0.0f) << c;
            EXPECT_GE(g->width, 2.0f) << c;
        }
        EXPECT_LT(getPrinterGlyph(f, '\\')->x, 0.0f);
        EXPECT_LT(getPrinterGlyph(f, ' ')->x, 0.0f);
        // The space has no picture, yet its width still moves the pen. The table stores it one
        // larger than the advance: an advance of 6 is kept as 7.
        EXPECT_FLOAT_EQ(getPrinterGlyph(f, ' ')->width - 1.0f, float(kit.spaceAdvance));
    }
    EXPECT_GE(getPrinterGlyph(1, '0')->x, 0.0f);
    EXPECT_LT(getPrinterGlyph(1, '$')->x, 0.0f) << "font 1 has no dollar sign";
    EXPECT_GE(getPrinterGlyph(3, '<')->x, 0.0f) << "font 3 has the angle brackets";
    setPrinterGlyphTables({});
}

TEST(KitGeneratorTest, TheResultsReadTheirVoicesFromTheKit) {
    zvp::Paths::SetBundleResourceDir(SharedKit());
    ResetResourcePathCache();
    Bytes bytes;
    ASSERT_TRUE(zvkit::ReadFileBytes(SharedKit() + "/data/" + cat::kResultsTablePath, &bytes));
    EXPECT_EQ(zvkit::CheckResultsTableFile(bytes, cat::kVoiceCount), "");
    game_mode = GAME_MODE_IN_GAME;
    replay_flag = 0;
    // Emptied first, so that a script found on channel 0 afterwards can only have been put there
    // by the results screen.
    for (VoiceChannel& v : g_VoiceChannels) v.script = nullptr;
    initResults(0);
    // One update after the init is enough for the opening voice to be placed on its channel.
    updateResults();
    ASSERT_NE(g_VoiceChannels[0].script, nullptr) << "the opening voice";
    EXPECT_EQ(g_VoiceChannels[0].script->voice, cat::kResultsVoices[0].voice);
    // The voice channels and the game mode are globals shared with other tests, so the race state
    // set up above is taken back before the file check.
    for (VoiceChannel& v : g_VoiceChannels) v.script = nullptr;
    game_mode = 0;
    // A voice outside the archive is refused by the validator.
    Bytes bad = bytes;
    // The table's first entry starts after the 16-byte header and keeps the offset of its rows in
    // bytes 40 to 43, the same layout that PrinterTable reads.
    const uint32_t offset = uint32_t(bad[16 + 40] | bad[16 + 41] << 8 | bad[16 + 42] << 16) | uint32_t(bad[16 + 43])
                                                                                                  << 24;
    // The first two bytes of the first row are the voice number, low byte first. Entries run from
    // 0 to 699, so 700 is the lowest number that must be refused and tests the limit itself.
    bad[offset] = 0xBC;
    bad[offset + 1] = 0x02; // 700
    EXPECT_NE(zvkit::CheckResultsTableFile(bad, cat::kVoiceCount).find("outside"), std::string::npos);
}

TEST(KitGeneratorTest, TheSoundSystemBuildsItsEffectsAndLoopsFromTheKit) {
    zvp::HostClock::Reset();
    // With a fixed step the time that the sound code sees does not depend on how fast the test
    // machine runs.
    zvp::HostClock::SetFixedStep(true);
    zvp::Paths::SetBundleResourceDir(SharedKit());
    ResetResourcePathCache();
    ASSERT_EQ(tlsndCreateSystem(), 0);
    // Needs the system created on the line before, since it is handed the global that the system
    // is kept in.
    ASSERT_EQ(InitSE(g_tlsndAudioSystem), 0);
    const std::vector<CSample*>& samples = GetSESamples();
    // One sample per file: a loop and the stop that ends it share theirs.
    std::set<std::string> files;
    // A set, because several effects may name one file; its size is the number of distinct samples
    // to be loaded.
    for (const cat::EffectEntry& e : cat::kEffects) files.insert(e.sample);
    ASSERT_EQ(samples.size(), files.size());
    for (const CSample* sample : samples) EXPECT_TRUE(sample->IsLoaded()) << sample->GetPath();
    for (const cat::EffectEntry& e : cat::kEffects) {
        // An effect that cannot be found ends the test, before its channel is asked for.
        ASSERT_NE(g_sePlayer.Find(int(e.id)), nullptr) << e.id;
        EXPECT_EQ(g_sePlayer.GetChannel(int(e.id)), e.channel) << e.id;
    }
    for (int i = 0; i < kIcsLoopCount; ++i) {
        ASSERT_NE(g_icsLoops[i].GetSample(), nullptr) << kIcsLoops[i].sample;
        EXPECT_TRUE(g_icsLoops[i].GetSample()->IsLoaded()) << kIcsLoops[i].sample;
    }
    EXPECT_EQ(tlsndPlaySE(168), 1);
    // Taken down in the reverse of the order it was built: the effects go before the audio system
    // they were created on, and the clock's fixed step goes last.
    TermSE();
    tlsndDestroySystem();
    zvp::HostClock::Reset();
}

TEST(KitGeneratorTest, TheMenusFindEveryControlTheirBuildersAskFor) {
    const std::string& root = SharedKit();
    zvp::Paths::SetBundleResourceDir(root);
    ResetResourcePathCache();

    UiData ui;
    LangFileDirData::SetFolders(&ui, 1, 3, "iphone"); // English, 16:9, phone
    LangFileDirData::LoadUI(&ui, "xml_ui");
    ASSERT_EQ(ui.screens.Size(), int(std::size(cat::kLayoutFiles)));
    for (const cat::UiControl& c : cat::kUiControls) {
        std::string screen = c.file;
        screen = screen.substr(0, screen.rfind('.'));
        // Leaves the screen's bare name: the extension is cut at the last dot, then everything
        // from the first underscore on, so "shop_wide.xml" would become "shop". A name with no
        // underscore is kept whole.
        screen = screen.substr(0, screen.find('_'));
        const std::string id = screen + "|" + c.control;
        ButtonRow rows[LangFileDirData::kDefaultRowCapacity];
        // The list is asked for as "screen|control" and must give exactly the catalogue's number
        // of rows; a missing control would come back with the wrong count.
        EXPECT_EQ(LangFileDirData::GetButtonList(&ui, id, rows), c.rows) << id;
        // Controls of this kind need a real area, so every row must have a width and a height
        // above zero.
        if (c.kind == cat::UiRows::Band) {
            for (int r = 0; r < c.rows; ++r) EXPECT_TRUE(rows[r].w > 0 && rows[r].h > 0) << id << " row " << r;
        }
    }

    // The focus map names the screens and buttons of the catalogue, in its order, with
    // neighbours inside the screen's list (0: none).
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    // The catalogue keeps the focus map in two lists, so both are flattened into one list of
    // screens, the columns first, as the file has them. Null entries are unused places in the
    // fixed-size button arrays and are skipped.
    for (const cat::JoyColumn& c : cat::kJoyColumns) {
        expected.push_back({c.screen, {}});
        for (const char* b : c.buttons)
            if (b != nullptr) expected.back().second.push_back(b);
    }
    for (const cat::JoyScreen& c : cat::kJoyScreens) {
        expected.push_back({c.screen, {}});
        for (const cat::JoyButton& b : c.buttons)
            if (b.name != nullptr) expected.back().second.push_back(b.name);
    }
    AllJoyData joy;
    ASSERT_TRUE(Quelm::DataStream::LoadXmlIntoNode(root + "/data/xml_ui/joydata.xml", &joy));
    ASSERT_EQ(joy.screens.Size(), int(expected.size()));
    size_t s = 0;
    for (const JoyData* screen : joy.screens) {
        SCOPED_TRACE(expected[s].first);
        EXPECT_EQ(screen->GetName(), expected[s].first);
        // Asserted, because the loop below uses the position in the file's list to index the
        // expected names.
        ASSERT_EQ(screen->entries.Size(), int(expected[s].second.size()));
        const int count = screen->entries.Size();
        int i = 0;
        for (const JoyDataNode* e : screen->entries) {
            EXPECT_EQ(e->name.Get(), expected[s].second[size_t(i)]);
            // Ids count from 1 in list order, and the neighbour numbers checked below refer to
            // them.
            EXPECT_EQ(e->id.Get(), i + 1);
            // Neighbours are 1-based numbers of the list; a button with none that way names
            // itself (0 is no number of the list).
            for (int n : {e->up.Get(), e->down.Get(), e->left.Get(), e->right.Get()})
                EXPECT_TRUE(n >= 1 && n <= count) << e->name.Get() << " -> " << n;
            ++i;
        }
        ++s;
    }
}

TEST(KitGeneratorTest, PicturesMatchTheReplacementTableAndDecode) {
    // The kit's lists against the game's table: same ids, names and sizes.
    const TlNewTextureInfo* table = tlGetNewTextureTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(std::size(cat::kCommonPack), size_t(kTlNewTextureCommonRows));
    for (int i = 0; i < kTlNewTextureCommonRows; ++i) {
        // The game's table starts with the loose pictures and the common pack's rows follow, so
        // row i of the pack is found kTlNewTextureLooseRows further on.
        const TlNewTextureInfo& row = table[kTlNewTextureLooseRows + i];
        EXPECT_EQ(row.id, cat::kCommonPack[i].id);
        EXPECT_STREQ(row.name, cat::kCommonPack[i].name);
        EXPECT_EQ(uint32_t(row.width), cat::kCommonPack[i].width);
        EXPECT_EQ(uint32_t(row.height), cat::kCommonPack[i].height);
    }
    const TlNewTextureLanguageRow* english = tlGetLanguageRows(GAME_LANGUAGE_ENG);
    ASSERT_EQ(std::size(cat::kEnglishPack), size_t(kTlNewTextureLanguageRows));
    for (int i = 0; i < kTlNewTextureLanguageRows; ++i) {
        EXPECT_EQ(english[i].id, cat::kEnglishPack[i].id);
        EXPECT_STREQ(english[i].baseName, cat::kEnglishPack[i].name);
        EXPECT_EQ(uint32_t(english[i].width), cat::kEnglishPack[i].width);
        EXPECT_EQ(uint32_t(english[i].height), cat::kEnglishPack[i].height);
    }

    // The game maps every member of both packs, and each member decodes at its size.
    zvp::Paths::SetBundleResourceDir(SharedKit());
    ResetResourcePathCache();
    const GameLanguage saved = GameLanguageIndex;
    // Set before the packs are loaded, because the current language decides which language pack is
    // opened. The old value is put back once the packs are released.
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    tlLoadNewTexturePacks();
    const TlNewTexturePackMap& map = tlGetNewTexturePackMap();
    Quelm::TextureLoader::TextureLoaderManager decoders;
    // Looks a picture up by its id, reads its bytes and decodes them. A failed assertion returns
    // from the lambda only, so the remaining pictures are still tried.
    auto expectDecodes = [&](const cat::PackPicture& p) {
        SCOPED_TRACE(p.name);
        auto found = map.find(p.id);
        ASSERT_NE(found, map.end());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(tlReadNewTexturePackImage(found->second, &bytes));
        // The loader is chosen from the bytes themselves and not from the file name, so one path
        // serves every picture format. The texture goes back to the loader that made it.
        auto* loader = decoders.GetLoader(bytes.data(), bytes.size());
        auto* texture = loader->Load(bytes.data(), bytes.size(), 1, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), p.width);
        EXPECT_EQ(texture->GetHeight(), p.height);
        loader->Release(texture);
    };
    for (const cat::PackPicture& p : cat::kCommonPack) expectDecodes(p);
    for (const cat::PackPicture& p : cat::kEnglishPack) expectDecodes(p);
    // Equal totals mean that the packs hold nothing beyond the catalogue, and also that no id is
    // used by both packs, since one entry would then hide the other.
    EXPECT_EQ(map.size(), std::size(cat::kCommonPack) + std::size(cat::kEnglishPack));
    tlReleaseNewTexturePacks();
    GameLanguageIndex = saved;

    // The logos decode at their sides; the HTML pages exist under the names the shell asks for.
    for (const cat::LogoPicture& logo : cat::kLogos) {
        SCOPED_TRACE(logo.path);
        Bytes bytes;
        ASSERT_TRUE(zvkit::ReadFileBytes(SharedKit() + "/data/" + logo.path, &bytes));
        auto* loader = decoders.GetLoader(bytes.data(), bytes.size());
        auto* texture = loader->Load(bytes.data(), bytes.size(), 1, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), logo.side);
        loader->Release(texture);
    }
    // Loose pictures: each is a row of the game's table, and every file an English run can
    // load is there, decoding at the table's size.
    std::map<std::string, const TlNewTextureInfo*> englishRows;
    // Another language's variant: a one-letter language suffix in a run of the eleven
    // suffixes (a lone "_h" marks a highlighted picture, not Dutch), or a language folder.
    std::set<std::string> tableNames;
    for (int i = 0; i < kTlNewTextureLooseRows; ++i) tableNames.insert(table[i].name);
    // A suffix counts only when the table also has the same name with "_j". "failed_g.dds" is
    // German if "failed_j.dds" exists; a highlighted "arrow_h.png" without an "arrow_j.png" stays
    // in the English set. The check that the dot is at index 2 or later keeps the look back inside
    // the name.
    auto otherLanguage = [&tableNames](const std::string& name) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot >= 2 && name[dot - 2] == '_' &&
            std::string("jgfsiphctkr").find(name[dot - 1]) != std::string::npos &&
            tableNames.count(name.substr(0, dot - 1) + "j" + name.substr(dot)) != 0)
            return true;
        for (const char* folder : {"jap", "ger", "fre", "spa", "ita", "por", "hol", "chs", "cht", "kor", "rus"})
            if (name.rfind(std::string("newtexture/") + folder + "/", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < kTlNewTextureLooseRows; ++i) {
        const std::string name = table[i].name;
        if (name.empty() || otherLanguage(name)) continue;
        // A name listed in more than one row keeps its first row, as emplace does not overwrite.
        englishRows.emplace(name, &table[i]);
    }
    // This and the lookup in the loop work together: the lookup shows that each of the kit's
    // pictures is in the game's table, and the equal count shows that the table asks for no
    // others.
    EXPECT_EQ(englishRows.size(), std::size(cat::kLoosePictures));
    for (const cat::LoosePicture& p : cat::kLoosePictures) {
        SCOPED_TRACE(p.name);
        auto row = englishRows.find(p.name);
        ASSERT_NE(row, englishRows.end());
        EXPECT_EQ(row->second->id, p.id);
        EXPECT_EQ(uint32_t(row->second->width), p.width);
        EXPECT_EQ(uint32_t(row->second->height), p.height);
        Bytes bytes;
        std::string path = p.name;
        for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_TRUE(zvkit::ReadFileBytes(SharedKit() + "/data/" + path, &bytes));
        auto* loader = decoders.GetLoader(bytes.data(), bytes.size());
        auto* texture = loader->Load(bytes.data(), bytes.size(), 1, false);
        ASSERT_NE(texture, nullptr);
        // A width of 0 means that the table gives no size, so the picture only has to decode.
        if (p.width != 0) { EXPECT_EQ(texture->GetWidth(), p.width); }
        loader->Release(texture);
    }
    // The pages as the game's page screen reads them: the title, the text, the companion's link.
    for (const cat::HtmlPage& page : cat::kHtmlPages) {
        SCOPED_TRACE(page.name);
        const HtmlPageText text = ReadHtmlPageText(Slurp(SharedKit() + "/data/html/" + page.name + ".html"));
        EXPECT_EQ(text.title, page.title);
        // The catalogue's first paragraph is expected as the page's second one, so at least two
        // are needed before index 1 is read.
        ASSERT_GE(text.paragraphs.size(), 2u);
        EXPECT_EQ(text.paragraphs[1], page.paragraphs[0]);
        ASSERT_EQ(text.links.size(), 1u);
        EXPECT_EQ(text.links[0], std::make_pair(std::string(page.linkText), std::string(page.link) + ".html"));
        // The page that the link names must exist too, or following it would lead nowhere.
        EXPECT_TRUE(fs::exists(SharedKit() + "/data/html/" + page.link + ".html"));
    }
}

// Every other language the game offers: its pack is the one the game opens for it, with the
// member names the game looks for (the language's suffix, Russian's wider headings), and the
// game maps all of its pictures; its picture folder holds every picture the English folder does.
TEST(KitGeneratorTest, EveryLanguageHasItsPackAndPictureFolder) {
    struct Case {
        GameLanguage game;
        const char* folder;
    };
    const Case cases[] = {{GAME_LANGUAGE_GER, "ger"}, {GAME_LANGUAGE_FRE, "fre"}, {GAME_LANGUAGE_SPA, "spa"},
                          {GAME_LANGUAGE_ITA, "ita"}, {GAME_LANGUAGE_POR, "por"}, {GAME_LANGUAGE_RUS, "rus"}};
    // The two lists are walked with one index below, so they must be equally long and in the same
    // order of languages.
    ASSERT_EQ(std::size(cat::kOtherLanguages), std::size(cases));
    zvp::Paths::SetBundleResourceDir(SharedKit());
    ResetResourcePathCache();
    const GameLanguage saved = GameLanguageIndex;
    Quelm::TextureLoader::TextureLoaderManager decoders;
    std::vector<std::string> englishFolder;
    for (const cat::LoosePicture& p : cat::kLoosePictures) {
        std::string name = p.name;
        // Keeps the part after the English folder's name, so the same file can be looked for under
        // every other language's folder.
        if (name.rfind(cat::kEnglishFolder, 0) == 0)
            englishFolder.push_back(name.substr(std::strlen(cat::kEnglishFolder)));
    }
    // An empty list would let the folder check at the end of the loop pass without looking at any
    // file.
    ASSERT_FALSE(englishFolder.empty());
    for (size_t l = 0; l < std::size(cases); ++l) {
        const cat::PictureLanguage& language = cat::kOtherLanguages[l];
        SCOPED_TRACE(language.pack);
        EXPECT_STREQ(language.folder, cases[l].folder);
        EXPECT_STREQ(tlGetLanguagePackName(cases[l].game), language.pack);
        EXPECT_STREQ(tlGetLanguageSuffix(cases[l].game), language.suffix);
        // The language is switched before its packs are loaded; the map read below then holds the
        // common pictures and this language's.
        GameLanguageIndex = cases[l].game;
        tlLoadNewTexturePacks();
        const TlNewTexturePackMap& map = tlGetNewTexturePackMap();
        // The same total as for English: a translated pack replaces the English one picture for
        // picture and adds none.
        EXPECT_EQ(map.size(), std::size(cat::kCommonPack) + std::size(cat::kEnglishPack));
        const TlNewTextureLanguageRow* rows = tlGetLanguageRows(cases[l].game);
        for (int i = 0; i < kTlNewTextureLanguageRows; ++i) {
            SCOPED_TRACE(rows[i].baseName);
            auto found = map.find(rows[i].id);
            ASSERT_NE(found, map.end());
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(tlReadNewTexturePackImage(found->second, &bytes));
            auto* loader = decoders.GetLoader(bytes.data(), bytes.size());
            ASSERT_NE(loader, nullptr);
            auto* texture = loader->Load(bytes.data(), bytes.size(), 1, false);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetWidth(), uint32_t(rows[i].width));
            EXPECT_EQ(texture->GetHeight(), uint32_t(rows[i].height));
            loader->Release(texture);
        }
        // Released before the next language is loaded, so that a picture missing from one pack
        // cannot be covered by the one before it.
        tlReleaseNewTexturePacks();
        for (const std::string& file : englishFolder)
            EXPECT_TRUE(fs::exists(SharedKit() + "/data/newtexture/" + language.folder + "/" + LowerCase(file)))
                << file;
    }
    GameLanguageIndex = saved;
}

// Has a second, independent XML parser read the files, so a slip shared by the kit's writer and
// the game's own lenient or strict reading still shows.
TEST(KitGeneratorTest, PythonParsesEveryXmlFileOfTheKit) {
    zvtest::TempDir dir;
    const std::string& root = SharedKit();
    const std::string script =
        "import sys, pathlib, xml.etree.ElementTree as E\n"
        "n = 0\n"
        "for p in sorted(pathlib.Path(sys.argv[1]).rglob('*.xml')):\n"
        "    E.parse(p); n += 1\n"
        "print(n)\n";
    zvkit::WriteFileText(dir.Path() + "/check.py", script);
    // The script stops with an error status at the first file it cannot parse. Sending its error
    // output into the same pipe puts that message in the buffer, and so into the test's failure
    // text.
    FILE* pipe = popen(("/usr/bin/python3 '" + dir.Path() + "/check.py' '" + root + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char out[256] = {};
    // One byte less than the buffer is read, which leaves a closing zero, so the output can be
    // printed as a string.
    const size_t n = fread(out, 1, sizeof out - 1, pipe);
    EXPECT_EQ(pclose(pipe), 0) << out;
    // devicedata, filename, joydata and the 26 layouts, in English and for any language, and
    // the settings layouts of the languages that keep their own.
    EXPECT_EQ(std::string(out, n),
              std::to_string(3 + 2 * std::size(cat::kLayoutFiles) + std::size(cat::kShiftedSettingsLanguages)) + "\n");
}

} // namespace

namespace {

// The kit's list of the pictures it still paints as placeholders: every line names a file
// of the kit; the art a player reads (the how-to-play pages, the mini-game banners and HUD
// sprites, the headings, the faces, the load bar, the logos) is not in it, and a picture
// still a placeholder is.
TEST(KitGeneratorTest, ThePlaceholderListNamesWhatIsStillAPlaceholder) {
    const std::string text = Slurp(SharedKit() + "/" + cat::kPlaceholderListName);
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::set<std::string> entries;
    std::string previous;
    for (std::string line; std::getline(lines, line);) {
        // Strictly smaller, so a repeated line fails as well as one out of order. The first line
        // is compared with empty text, which also rules out a blank line there.
        EXPECT_LT(previous, line) << "sorted, once each";
        previous = line;
        std::istringstream words(line);
        std::string file, name, id, extra;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(bool(words >> file >> name >> id >> width >> height)) << line;
        EXPECT_GT(width * height, 0u) << line;
        // Exactly five fields are allowed; a name with a space in it would shift the fields or
        // leave a sixth.
        EXPECT_FALSE(bool(words >> extra)) << line;
        // A picture inside a pack is written as "pack:member", and only the pack is a file on
        // disk: "common.pak:bar.dds" is cut to "common.pak". Without a colon the whole field is
        // the path.
        const std::string path = file.substr(0, file.find(':'));
        EXPECT_TRUE(fs::is_regular_file(SharedKit() + "/" + path)) << line;
        // The size is left out, so the entries below can be looked up by file, name and id alone.
        entries.insert(file + " " + name + " " + id);
    }
    const char* const art[] = {
        "data/newtexture/eng/control_iphone1.png control_iphone1.png 813",
        "data/newtexture/eng/control_5.png control_5.png 861",
        "data/newtexture/little_endian/eng.pak:failed.dds failed.dds 101",
        "data/newtexture/little_endian/eng.pak:cleared.dds cleared.dds 100",
        "data/newtexture/little_endian/eng.pak:newrecord.dds newrecord.dds 102",
        "data/newtexture/little_endian/ger.pak:failed_g.dds failed_g.dds 101",
        "data/newtexture/little_endian/common.pak:bar.dds bar.dds 20",
        "data/newtexture/kavologo.png kavologo.png 1",
        "data/data_little/sprbox.bin sprbox 481",
        "data/data_little/sprbox.bin sprbox 502",
    };
    // Whole entries are looked up here, so one that is spelled differently would count as absent.
    // The fragments searched for next do not depend on the full spelling.
    for (const char* line : art) EXPECT_EQ(entries.count(line), 0u) << line;
    // Fragments reach the variants that the exact lines leave out: "failed" also matches a member
    // such as "failed_g.dds" in any language's pack.
    for (const std::string& line : entries) {
        for (const char* painted : {"eng/control_", "loading_control_iphone5_", "load_bar", "failed", "cleared.dds",
                                    "newrecord", "kavologo", "orvy0"})
            EXPECT_EQ(line.find(painted), std::string::npos) << line;
    }
    // The other direction: these two must be listed, so a list that has merely lost its entries
    // cannot pass. Sprite 496 comes from the same bank as the painted 481 and 502, which shows
    // that the list tells sprites of one file apart.
    EXPECT_EQ(entries.count("data/newtexture/little_endian/common.pak:manual01.png manual01.png 80"), 1u);
    EXPECT_EQ(entries.count("data/data_little/sprbox.bin sprbox 496"), 1u);
}

} // namespace
