#pragma once
// One catalogue of what the sample kit holds: names, counts and the rows of its small
// tables. The generator writes the kit from these lists, and the validator and the tests
// check the kit against them, so the kit and what the game reads cannot drift apart.
#include <cstdint>

namespace zvkit::catalogue {

// The bundle layout: every game file sits under "data/", lower case.
inline constexpr const char* kDataFolder = "data/";
inline constexpr const char* kManifestName = "manifest.txt";
// The pictures the kit still paints as placeholders (their name and id on a colour of their
// own), one line each, sorted: "<kit file> <name> <id> <width> <height>", where the kit file
// of a pack member is "<pack>:<member>"; the names are those the placeholders show, spaces
// written as "_".
inline constexpr const char* kPlaceholderListName = "placeholders.txt";

// Device table: the host's default model first, at 60 frames per second.
struct DeviceRow {
    const char* name;
    int fps;
    int shadow;
    int vibrate;
};
inline constexpr DeviceRow kDevices[] = {
    {"iPhone10,4", 60, 1, 1},
    {"iPhone10,5", 60, 1, 1},
    {"iPad7,5", 60, 1, 0},
};
inline constexpr const char* kDeviceTablePath = "xml_ui/devicedata.xml";

// Sound: the effect table, its samples and the vehicle loops' samples.
inline constexpr const char* kEffectTablePath = "sounddata/sedata_adx.dat";
inline constexpr const char* kEffectSampleFolder = "sounddata/adx/";
inline constexpr uint32_t kEffectSampleRate = 22050;
// How a synthesised sound is made, so that a player tells the kinds apart by ear.
enum class Tone {
    Blip,   // a short sine note: the menus, knocks, calls
    Horn,   // two square-ish notes at once, held: a car horn
    Engine, // a low buzz of many harmonics pulsing like cylinders firing, looping seamlessly
    Whine,  // a steady sine, looping seamlessly: brakes, skids, pedals, machines
    Hit,    // a burst of noise fading out (looping: steady noise), bright at a high hz: knocks,
            // crashes, splashes, water
    Chime,  // a bell-like note of odd harmonics ringing out: bells, sparkles, coins, cheers
    Glide,  // a sine sliding from hz to toHz: whooshes, passes, rises and falls
};
struct EffectEntry {
    uint32_t id;
    int channel;
    const char* sample;
    char kind;
    double hz; // the synthesised tone (a horn's lower note, a noise's brightness x 10 kHz)
    Tone tone = Tone::Blip;
    double toHz = 0; // where a glide ends
};
// The menu's cursor, decide and page sounds, the boot sound and the city life's sounds.
inline constexpr EffectEntry kEffects[] = {
    {328873, 0, "se_change.adx", 'P', 880.0},
    {394665, 0, "se_decide.adx", 'P', 1320.0},
    {722089, 0, "se_page.adx", 'P', 660.0},
    // The rest of the menus' sounds: list cursor, name-entry cursor, the bike's bell (driver
    // select) and the two the menus play elsewhere.
    {263337, 0, "se_cursor.adx", 'P', 1047.0},
    {525481, 0, "se_name_cursor.adx", 'P', 1397.0},
    {198825, 0, "se_bell.adx", 'P', 1760.0},
    {265129, 0, "se_select.adx", 'P', 932.0},
    {656553, 0, "se_unlock.adx", 'P', 1568.0},
    {168, 1, "se_boot.adx", 'P', 440.0},
    // Horns: the taxi's (by driver kind) and the traffic's four kinds.
    {328105, 1, "se_taxi_horn_a.adx", 'P', 370.0, Tone::Horn},
    {262569, 1, "se_taxi_horn_b.adx", 'P', 330.0, Tone::Horn},
    {425, 2, "se_car_horn_0.adx", 'P', 415.0, Tone::Horn},
    {65961, 2, "se_car_horn_1.adx", 'P', 349.0, Tone::Horn},
    {197033, 2, "se_car_horn_2.adx", 'P', 311.0, Tone::Horn},
    {131497, 2, "se_car_horn_3.adx", 'P', 277.0, Tone::Horn},
    // Roadside objects knocked by the taxi (light, metal, heavy) and the targets' two hits.
    {786601, 2, "se_obj_light.adx", 'P', 520.0},
    {721065, 2, "se_obj_metal.adx", 'P', 740.0},
    {852137, 2, "se_obj_heavy.adx", 'P', 180.0},
    {4009, 2, "se_target_hit.adx", 'P', 990.0},
    {200617, 2, "se_target_bump.adx", 'P', 620.0},
    // The crowd's screams (the ids "tables/citylife.tbl" gives each person type).
    {0x000E00A9, 3, "se_scream_high.adx", 'P', 1480.0},
    {0x000F00A9, 3, "se_scream_low.adx", 'P', 1175.0},
    // The cable-car turntables: the turning loop and the stop that ends it (one sample).
    {4521, 4, "se_turntable.adx", 'L', 98.0, Tone::Whine},
    {70057, 4, "se_turntable.adx", 'O', 98.0, Tone::Whine},
    // A waiting customer's call (the ids "tables/people.tbl" gives each voice type).
    {0x001000A9, 5, "se_call_high.adx", 'P', 1568.0},
    {0x001100A9, 5, "se_call_low.adx", 'P', 1047.0},

    // The world's own sounds. Ids of one family differ by a command in the upper half-word;
    // a loop and the stop that ends it are two of them on one sample and channel.
    // The taxi's hard hit and its seven variants (169 + 0x10000 x 0..7; three of them are also
    // traffic impacts), the dash, the drift and the gear click. The soft hit is the crowd's
    // high scream's id (0x000E00A9) and sounds as it.
    {169, 1, "se_hit_0.adx", 'P', 9500.0, Tone::Hit},
    {65705, 1, "se_hit_1.adx", 'P', 9000.0, Tone::Hit},
    {131241, 1, "se_hit_2.adx", 'P', 8500.0, Tone::Hit},
    {196777, 1, "se_hit_3.adx", 'P', 8000.0, Tone::Hit},
    {262313, 1, "se_hit_4.adx", 'P', 7500.0, Tone::Hit},
    {327849, 1, "se_hit_5.adx", 'P', 7000.0, Tone::Hit},
    {393385, 1, "se_hit_6.adx", 'P', 6500.0, Tone::Hit},
    {458921, 1, "se_hit_7.adx", 'P', 6000.0, Tone::Hit},
    {67753, 1, "se_dash.adx", 'P', 220.0, Tone::Glide, 880.0},
    {66217, 1, "se_drift.adx", 'P', 900.0, Tone::Glide, 600.0},
    {2985, 1, "se_gear.adx", 'P', 9800.0, Tone::Hit},
    // The taxi in water: the splash while the wheels are in (3241 / 68777), the wading while it
    // moves (134313 / 199849), the splash on the way out, and a mini-game's water.
    {3241, 1, "se_splash_loop.adx", 'L', 2500.0, Tone::Hit},
    {68777, 1, "se_splash_loop.adx", 'O', 2500.0, Tone::Hit},
    {134313, 1, "se_wade_loop.adx", 'L', 600.0, Tone::Hit},
    {199849, 1, "se_wade_loop.adx", 'O', 600.0, Tone::Hit},
    {265385, 1, "se_splash_out.adx", 'P', 3200.0, Tone::Hit},
    {69545, 1, "se_water.adx", 'P', 1500.0, Tone::Hit},
    // The flyer's whirr from its take-off until it is far away.
    {266665, 1, "se_flyer.adx", 'L', 62.0, Tone::Engine},
    {332201, 1, "se_flyer.adx", 'O', 62.0, Tone::Engine},
    // Traffic: the impacts beside the taxi's hit variants (655529 is also the results' letter
    // thump) and the near misses on either side (the right one of the second kind is 265129).
    {524457, 2, "se_crash_a.adx", 'P', 2400.0, Tone::Hit},
    {589993, 2, "se_crash_b.adx", 'P', 1400.0, Tone::Hit},
    {655529, 2, "se_crash_c.adx", 'P', 900.0, Tone::Hit},
    {68521, 2, "se_pass_left_a.adx", 'P', 520.0, Tone::Glide, 300.0},
    {199593, 2, "se_pass_left_b.adx", 'P', 440.0, Tone::Glide, 250.0},
    {134057, 2, "se_pass_right_a.adx", 'P', 300.0, Tone::Glide, 520.0},
    // The trams' and cable cars' bells, the tram starting and stopping, the cable car's phases,
    // the crossings' bells and their running loops.
    {4265, 4, "se_bell_a.adx", 'P', 1245.0, Tone::Chime},
    {69801, 4, "se_bell_b.adx", 'P', 1109.0, Tone::Chime},
    {135337, 4, "se_bell_c.adx", 'P', 988.0, Tone::Chime},
    {200873, 4, "se_tram_start.adx", 'P', 120.0, Tone::Glide, 240.0},
    {266409, 4, "se_tram_stop.adx", 'P', 240.0, Tone::Glide, 110.0},
    {592553, 4, "se_cable_arrive.adx", 'P', 196.0, Tone::Glide, 131.0},
    {395945, 4, "se_cable_fast.adx", 'P', 262.0, Tone::Glide, 392.0},
    {330409, 4, "se_cable_step.adx", 'P', 294.0},
    {264873, 4, "se_cable_back.adx", 'P', 330.0, Tone::Glide, 247.0},
    {461481, 4, "se_crossing_a.adx", 'P', 1397.0, Tone::Chime},
    {527017, 4, "se_crossing_b.adx", 'P', 1175.0, Tone::Chime},
    {133801, 4, "se_train_loop.adx", 'L', 150.0, Tone::Whine},
    {199337, 4, "se_train_loop.adx", 'O', 150.0, Tone::Whine},
    {2729, 4, "se_cable_loop.adx", 'L', 82.0, Tone::Whine},
    {68265, 4, "se_cable_loop.adx", 'O', 82.0, Tone::Whine},
    // The scenery's ambience near its animated objects, and a target spinning away.
    {135593, 4, "se_ambience.adx", 'L', 300.0, Tone::Hit},
    {201129, 4, "se_ambience.adx", 'O', 300.0, Tone::Hit},
    {135081, 2, "se_target_spin.adx", 'P', 6000.0, Tone::Hit},
    // Customers: the door as one gets in, the step away (937) and the cheer (2473, also a
    // passenger's cheer in the seat).
    {681, 5, "se_door.adx", 'P', 1100.0, Tone::Hit},
    {937, 5, "se_step_away.adx", 'P', 660.0, Tone::Glide, 440.0},
    {2473, 5, "se_cheer.adx", 'P', 784.0, Tone::Chime},
    // The race HUD and the results: the tips' coin, the money roll and its end, a digit
    // settling, panels in and dropping, the clock's tick and blink, the sparkle, the
    // destination beacon, the reveal, the bars and the separators.
    {66985, 0, "se_tip.adx", 'P', 1976.0, Tone::Chime},
    {394409, 0, "se_roll.adx", 'P', 440.0, Tone::Glide, 1320.0},
    {459945, 0, "se_roll_end.adx", 'P', 1661.0},
    {132521, 0, "se_digit.adx", 'P', 2093.0},
    {460201, 0, "se_panel_in.adx", 'P', 330.0, Tone::Glide, 660.0},
    {591273, 0, "se_panel_drop.adx", 'P', 400.0, Tone::Hit},
    {1193, 0, "se_tick.adx", 'P', 1865.0},
    {329129, 0, "se_clock_blink.adx", 'P', 1480.0},
    {1449, 0, "se_sparkle.adx", 'P', 2637.0, Tone::Chime},
    {525737, 0, "se_beacon.adx", 'P', 1319.0, Tone::Chime},
    {263593, 0, "se_reveal.adx", 'P', 523.0, Tone::Glide, 1047.0},
    {197801, 0, "se_bar.adx", 'P', 587.0},
    {66729, 0, "se_separator.adx", 'P', 698.0},
};
// The effects the world asks for by number whose sounds the kit carries: each must be a row of
// the effect table.
inline constexpr uint32_t kTurntableEffects[] = {4521, 70057};
inline constexpr uint32_t kPersonCallEffectIds[2] = {0x001000A9, 0x001100A9};
// Every effect the menus play, and the horns of the taxi and the traffic.
inline constexpr uint32_t kMenuEffectIds[] = {198825, 263337, 265129, 328873, 394665, 525481, 656553, 722089};
inline constexpr uint32_t kHornEffectIds[] = {328105, 262569, 425, 65961, 197033, 131497};

// The vehicle loops' samples: read by path when the sound system starts, not through the
// effect table; they loop over their whole length. The taxi's engine is the three "boat"
// loops (idle, mid, high).
struct LoopSample {
    const char* sample;
    double hz;
    Tone tone = Tone::Whine;
};
inline constexpr LoopSample kLoopSamples[] = {
    {"boat05_01.adx", 55.0, Tone::Engine},
    {"boat03_02_01.adx", 73.0, Tone::Engine},
    {"bicycle01.adx", 220.0},
    {"bicycle02.adx", 247.0},
    {"bra_loop21.adx", 1319.0},
    {"bra_loop20.adx", 1397.0},
    {"slide_loop01.adx", 1175.0},
};

// Voices: one archive whose entry i is the audio of voice i.
inline constexpr const char* kVoiceArchivePath = "voice01.afs";
inline constexpr int kVoiceCount = 700;
inline constexpr uint32_t kVoiceSampleRate = 22050;

// Music: eight tracks, the first and third looping (the game's track table).
inline constexpr const char* kMusicFolder = "sounddata/music_adx/";
struct MusicEntry {
    const char* file;
    bool loops;
};
inline constexpr MusicEntry kMusic[] = {
    {"zipvane_theme.adx", true}, {"song01.adx", false}, {"song02.adx", true},  {"song03.adx", false},
    {"song04.adx", false},       {"song05.adx", false}, {"song06.adx", false}, {"song07.adx", false},
};
inline constexpr uint32_t kMusicSampleRate = 22050;

// Shaders are written by hand in the source tree and copied unchanged.
inline constexpr const char* kShaderFolder = "shader/glsl/";

// Device fonts: the images the replacement-texture rows name ("newtexture/newfont<n>.dds",
// white glyphs with coverage in alpha, at the sizes the font faces give) and their glyph
// tables ("tables/newfont<n>.gly", exactly the glyph count the game reads). Glyph sets are
// ranges of character codes, taken in order until the count is reached.
struct CodeRange {
    char32_t first, last;
};
struct FontEntry {
    const char* image;
    const char* table; // null: the face shares another font's table
    uint32_t width, height;
    int glyphCount;
    float maxPixelHeight;
    CodeRange ranges[8];
    int fixedAdvance = 0; // pixels every glyph advances by (0: by its own width)
};
inline constexpr CodeRange kAscii{0x20, 0x7E};
inline constexpr CodeRange kLatin1{0xA0, 0xFF};
inline constexpr CodeRange kCyrillic{0x400, 0x45F};
inline constexpr FontEntry kFonts[] = {
    {"newfont1.dds", "newfont1.gly", 512, 352, 161, 30.0f, {kAscii, kLatin1, {0, 0}}},
    {"newfont2.dds", "newfont2.gly", 512, 320, 160, 28.0f, {kAscii, kLatin1, {0, 0}}},
    // Font 3's 63 glyphs are what its texts hold: every letter the name editor's wheel offers
    // (the capitals, the digits, ".", "&", "!", "?" and the accented capital E) and the space,
    // apostrophe and hyphen of the staff rolls' names and subtitles ("THE KIT'S TONE
    // SYNTHESISER", "MINI-GAME DESIGN"); the count leaves room for the small letters from a to
    // s, which no text of the face needs. It is drawn at a fixed advance of 25 pixels, so its
    // glyphs stay within that width.
    {"newfont3.dds",
     "newfont3.gly",
     256,
     256,
     63,
     24.0f,
     {{0x20, 0x21}, {0x26, 0x27}, {0x2D, 0x2E}, {0x30, 0x39}, {0x3F, 0x3F}, {0x41, 0x5A}, {0xC9, 0xC9}, {0x61, 0x7A}},
     25},
    {"newfont4.dds", nullptr, 1, 1, 0, 0.0f, {{0, 0}, {0, 0}, {0, 0}}},
    // The Russian face of font 1, which the game draws at 0.85 of font 1's scale: at 35 pixels
    // its lines come out at font 1's size, so they keep to the places and boxes set for it (at
    // 48 the notices' lines, 25 units apart, ran into one another).
    {"newfont11.dds", "newfont11.gly", 512, 1024, 207, 35.0f, {kAscii, kCyrillic, kLatin1}},
    {"newfont12.dds", "newfont12.gly", 512, 1024, 241, 48.0f, {kAscii, kCyrillic, kLatin1}},
};
inline constexpr const char* kFontImageFolder = "newtexture/";
inline constexpr const char* kGlyphTableFolder = "tables/";

// The menus' own text face: "newtexture/ascii_1.dds" with its glyph file
// "newtexture/ascii_1.txt" ("c x y w h" per character, "x y w h" for the space).
inline constexpr const char* kGuiFontImage = "newtexture/ascii_1.dds";
inline constexpr const char* kGuiGlyphFile = "newtexture/ascii_1.txt";
inline constexpr uint32_t kGuiFontWidth = 512;
inline constexpr uint32_t kGuiFontHeight = 256;
inline constexpr float kGuiFontPixelHeight = 32.0f;

// Sprite banks: console images under "data_little/", loaded at their console address;
// each holds its texture list at its start, then the painted textures.
struct SpriteBankEntry {
    const char* file;
    const char* name; // the texture name the game gives the bank
    uint32_t address;
    uint32_t room;
    int firstSlot; // the texture slot of its first texture
    int textures;
    uint16_t width, height;
};
inline constexpr SpriteBankEntry kSpriteBanks[] = {
    {"sprpeng.bin", "sprpeng", 0x0CB40000, 0x80000, 205, 8, 128, 64},
    {"sprpal.bin", "sprpal", 0x0C390000, 0x40000, 190, 4, 128, 64},
};
inline constexpr const char* kConsoleImageFolder = "data_little/";

// The banks read at the stage-image address in turn (the boot reads the common and menu
// banks, the title and the races the others): each replaces the one before, so each is
// checked against the address's room alone. Their texture lists are also the "SprList_"
// tables of the stage table file, as the game reads them from there.
inline constexpr uint32_t kStageImageAddress = 0x0CB40000;
inline constexpr uint32_t kStageImageRoom = 0x80000;
struct StageBankEntry {
    const char* file;
    const char* name; // the texture name the game gives the bank
    const char* tag;  // its texture list's table
    int firstSlot;
    int textures;
    uint16_t width, height;
};
inline constexpr StageBankEntry kStageSpriteBanks[] = {
    // The common bank also carries the printer's fonts (KitPrinterCatalogue.h) and reaches
    // the land picture's slot 122 (KitHudArt.h), with small placeholders around them; the
    // English text bank reaches the read-error notice (167, 168).
    {"sprcomm.bin", "sprcomm", "SprList_COMM", 0, 123, 32, 16},
    {"sprcjap.bin", "sprcjap", "SprList_CJAP", 125, 4, 128, 64},
    {"sprceng.bin", "sprceng", "SprList_CENG", 150, 19, 128, 64},
    {"spradv.bin", "spradv", "SprList_ADV", 225, 4, 128, 64},
    // The race's own sprites run from the results' digits (240) through the results, the
    // game over letters, the time-up message and the money counter (445): every slot the
    // kit paints no picture for (KitHudArt.h) gets a small placeholder.
    {"sprgame.bin", "sprgame", "SprList_GAME", 240, 220, 40, 20},
    {"sprgjap.bin", "sprgjap", "SprList_GJAP", 460, 4, 128, 64},
    {"sprgeng.bin", "sprgeng", "SprList_GENG", 470, 4, 128, 64},
    // The Zorky Box bank holds the mini-games' HUD sprites 480-502 (KitHudArt.h).
    {"sprbox.bin", "sprbox", "SprList_BOX", 480, 23, 40, 20},
    {"sprmenu.bin", "sprmenu", "SprList_MENU", 520, 4, 128, 64},
    {"sprmjap.bin", "sprmjap", "SprList_MJAP", 580, 4, 128, 64},
    {"sprmeng.bin", "sprmeng", "SprList_MENG", 680, 4, 128, 64},
};

// The boot's other images: the common models and the motions (written by the city's
// writer, every model and motion at its pinned address) and the common texture image, an
// empty texture list.
inline constexpr const char* kCommonModelImage = "polhx0.bin";
inline constexpr const char* kMotionImage = "mothx.bin";
inline constexpr uint32_t kCommonModelAddress = 0x0C390000;
inline constexpr const char* kCommonTextureImage = "texhx0.bin";

// The stage table file and the row counts of its fixed-length tables. Kinds in order:
// Arcade city, Original city, arena.
inline constexpr const char* kStageTablePath = "tables/stage.tbl";
inline constexpr const char* kCourseKinds[3] = {"ARCADE", "HX", "BOX"};
inline constexpr int kCoursePathRows[3] = {290, 328, 106};
inline constexpr int kAreaRows[3][2] = {{255, 240}, {236, 164}, {130, 0}};
inline constexpr int kSceneryLists[3] = {2, 1, 1};
inline constexpr int kSceneryRows[3][2] = {{45, 45}, {81, 0}, {6, 0}};
inline constexpr int kCommonModelCount = 1563;
inline constexpr int kBuiltinModels = 4;
inline constexpr int kModelSets = 6;
inline constexpr int kPaletteEntries = 800;
inline constexpr int kBoxChallenges = 16;
// "SnapRanges": the Arcade city, the Original city, then the sixteen mini-games.
inline constexpr int kSnapRangeRows = 2 + kBoxChallenges;
// The mini-game played in the Arcade city rather than the arena.
inline constexpr int kArcadeCityMiniGame = 15;

} // namespace zvkit::catalogue
