// The replacement-texture table, written once from its description: loose files named by
// their rows (with the language variants spelled out by two naming rules), then the members
// of the common pack with their ids and sizes; the language pack names and rows.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/texpack/tlNewTexture.h"

namespace {

// The eleven language variants of a loose name, in table order.
constexpr const char* kL11Suffixes[11] = {"_j", "_g", "_f", "_s", "_i", "_p", "_h", "_c", "_t", "_k", "_r"};
// The twelve language folders of a loose name, in table order (not the game's numbering).
constexpr const char* kF12Folders[12] = {"eng", "jap", "ger", "fre", "spa", "ita",
                                         "por", "hol", "chs", "cht", "kor", "rus"};

// Indexed by the game's language number, in the same order as kLanguageSuffixes. Japanese comes
// first here, whereas kF12Folders begins with English, so an index for one does not fit the other.
constexpr const char* kLanguagePacks[kGameLanguageCount] = {"jap.pak", "eng.pak", "ger.pak", "fre.pak",
                                                            "spa.pak", "ita.pak", "por.pak", "hol.pak",
                                                            "chs.pak", "cht.pak", "kor.pak", "rus.pak"};
// English has an empty suffix because its picture carries the plain name. Without that entry the
// order is that of kL11Suffixes.
constexpr const char* kLanguageSuffixes[kGameLanguageCount] = {"_j", "",   "_g", "_f", "_s", "_i",
                                                               "_p", "_h", "_c", "_t", "_k", "_r"};

// Both language tables come from this one list so that they can differ only in the widths of
// HELP.dds and total.dds. The last field is 1 for rank.dds alone, in step with the rows BuildTable
// marks as having alpha.
#define ZV_LANGUAGE_ROWS(HELP_WIDTH, TOTAL_WIDTH)                                                                   \
    {                                                                                                               \
        {0, "MAINMENU.dds", 640, 128, 0}, {1, "PLAYGAME.dds", 640, 128, 0}, {3, "HOWTOPLAY.dds", 640, 128, 0},      \
            {8, "distance.dds", 64, 32, 0}, {9, "earned.dds", 64, 32, 0}, {11, "time.dds", 64, 32, 0},              \
            {12, "cabbie.dds", 64, 32, 0}, {13, "rank.dds", 64, 32, 1}, {14, "combo.dds", 64, 32, 0},               \
            {23, "HELP.dds", HELP_WIDTH, 128, 0}, {24, "SETTINGS.dds", 640, 128, 0},                                \
            {46, "CONTROLS.dds", 640, 128, 0}, {52, "SAVELOAD.dds", 640, 128, 0}, {53, "RECORDS.dds", 640, 128, 0}, \
            {54, "total.dds", TOTAL_WIDTH, 128, 0}, {70, "ARCADE.dds", 640, 128, 0},                                \
            {71, "ORIGINAL.dds", 640, 128, 0}, {72, "ZORKYBOX.dds", 640, 128, 0}, {73, "date.dds", 64, 32, 0},      \
            {74, "license.dds", 64, 32, 0}, {75, "name.dds", 64, 32, 0}, {76, "score.dds", 64, 32, 0},              \
            {99, "boxicon.dds", 128, 64, 0}, {100, "cleared.dds", 256, 128, 0}, {101, "failed.dds", 256, 128, 0}, { \
            102, "newrecord.dds", 256, 128, 0                                                                       \
        }                                                                                                           \
    }

// Used for every language but Russian. SizeFrom also reads the sizes of loose pictures from this
// table.
const TlNewTextureLanguageRow kLanguageRows[kTlNewTextureLanguageRows] = ZV_LANGUAGE_ROWS(640, 640);
// Russian titles run longer.
const TlNewTextureLanguageRow kLanguageRowsRus[kTlNewTextureLanguageRows] = ZV_LANGUAGE_ROWS(880, 800);
#undef ZV_LANGUAGE_ROWS

struct CommonRow {
    int32_t id;
    // Must not be null, since SizeFrom compares it with a std::string and BuildTable copies it.
    // kCommonRows therefore needs exactly kTlNewTextureCommonRows entries: a missing one would be
    // zero-filled and leave a null name here.
    const char* name;
    int32_t width;
    int32_t height;
};

// The three clothing-brand signs and the two restaurant signs are named after what they
// show, not after the brands.
const CommonRow kCommonRows[kTlNewTextureCommonRows] = {
    {6, "copyright.dds", 64, 32},
    {20, "bar.dds", 512, 32},
    {21, "zvBack.png", 640, 480},
    {22, "zvBackwide.png", 640, 480},
    {25, "mini_logo_kavo.dds", 512, 512},
    {26, "mini_logo_kavo_alt.dds", 256, 256},
    {47, "title.png", 640, 360},
    {48, "Background.png", 640, 480},
    {103, "Hospital_view.png", 128, 128},
    {104, "TM_shopenter.dds", 64, 64},
    {105, "12Tex_1.dds", 128, 128},
    {106, "13Tex_1.dds", 128, 128},
    {107, "14Tex_1.dds", 128, 128},
    {108, "3Tex_1.dds", 128, 128},
    {109, "4Tex_1.dds", 128, 128},
    {110, "5Tex_1.dds", 128, 128},
    {111, "clothingstore.dds", 64, 64},
    {112, "gotads.dds", 64, 64},
    {113, "KAG.dds", 64, 64},
    {114, "sign_clothing1.dds", 64, 64},
    {115, "sign_clothing2.dds", 64, 64},
    {116, "sign_clothing3.dds", 64, 64},
    {117, "sign_restaurant1.dds", 256, 256},
    {118, "sign_restaurant2.dds", 128, 128},
    {119, "recordstore.dds", 64, 64},
    {121, "snowboy.dds", 64, 64},
    {122, "tower.dds", 64, 64},
    {123, "popcorn.dds", 64, 64},
    {124, "popcorn1.dds", 128, 128},
    {79, "frenchdot.dds", 16, 16},
    {80, "manual01.png", 1024, 1024},
    {81, "manual02.png", 1024, 1024},
    {82, "manual03.png", 1024, 1024},
    {83, "manual04.png", 1024, 1024},
    {84, "manual05.png", 1024, 1024},
    {85, "manual06.png", 1024, 1024},
    {86, "manual07.png", 1024, 1024},
    {87, "manual08.png", 1024, 1024},
    {88, "manual09.png", 1024, 1024},
    {89, "manual10.png", 1024, 1024},
    {90, "manual11.png", 1024, 1024},
    {91, "manual12.png", 1024, 1024},
    {92, "manual13.png", 1024, 1024},
    {93, "manual14.png", 1024, 1024},
    {94, "manual15.png", 1024, 1024},
    {95, "manual16.png", 1024, 1024},
    {96, "manual17.png", 1024, 1024},
    {97, "manualx.png", 128, 32},
    {98, "manualo.png", 128, 32},
};

// Puts the suffix before the extension, found by the last dot: "MAINMENU.dds" with "_j" gives
// "MAINMENU_j.dds". A name without a dot gets the suffix at its end.
std::string WithSuffix(const std::string& name, const char* suffix) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Loose pictures that no pack carries but whose drawn size their use fixes: the loading
// screen stretches its backdrop by the screen's design width over 640 and leaves its height
// unscaled from the top, so only a 640 x 480 quad covers the screen, whatever the picture's
// own pixel size.
const CommonRow kLooseOnlyRows[] = {
    {49, "load_screen.png", 640, 480},
    {49, "load_screen_iphone5.png", 640, 480},
};

// Appends rows to the caller's vector, which must outlive the builder. A row's id is its position
// at the moment it is added, so the order of the calls decides the ids, and inserting or dropping
// one call shifts all the loose rows after it. Sizes are looked up by the base name, so that
// language variants share the size of the plain picture.
class TableBuilder {
public:
    explicit TableBuilder(std::vector<TlNewTextureInfo>& rows) : rows_(rows) {}

    void One(const std::string& name) { Add(name, name); }
    // The rows are alike except for their ids: several ids show the same picture.
    void Many(const std::string& name, int count) {
        for (int i = 0; i < count; ++i) Add(name, name);
    }
    // Adds eleven rows and none for the plain name. Where a group needs twelve, BuildTable puts a
    // One call in front; PlainL11 does the same with the plain name itself.
    void L11(const std::string& name) {
        for (const char* s : kL11Suffixes) Add(WithSuffix(name, s), name);
    }
    void PlainL11(const std::string& name) {
        One(name);
        L11(name);
    }
    // The folder goes between the common prefix and the name, as in
    // "newtexture/eng/load_text.png". Twelve rows, English first.
    void F12(const std::string& name) {
        for (const char* f : kF12Folders) Add(std::string(f) + "/" + name, name);
    }
    // Nameless rows of size 0 x 0 that hold their places, so the rows after them keep their
    // numbers.
    void Unused(int count) {
        for (int i = 0; i < count; ++i) rows_.push_back(Blank());
    }
    // Row 512 lives outside the newtexture folder.
    void Bare(const std::string& name) {
        TlNewTextureInfo row = Blank();
        // Copies at most one byte less than the field holds; the row was zeroed by Blank, so the
        // name stays terminated even when it is cut.
        std::strncpy(row.name, name.c_str(), kTlNewTextureNameSize - 1);
        SizeFrom(name, &row);
        rows_.push_back(row);
    }

private:
    // The id is the current row count, so the row has to be appended before the next Blank call or
    // two rows would share an id.
    TlNewTextureInfo Blank() const {
        TlNewTextureInfo row{};
        row.id = static_cast<int32_t>(rows_.size());
        return row;
    }
    // Looks for an exact, case-sensitive match and stops at the first one. A name found in none of
    // the three lists keeps 0 x 0: "title.dds" does, although "title.png" has a size.
    void SizeFrom(const std::string& base, TlNewTextureInfo* row) const {
        for (const auto& r : kLanguageRows) {
            if (base == r.baseName) {
                row->width = r.width;
                row->height = r.height;
                return;
            }
        }
        for (const auto& r : kCommonRows) {
            if (base == r.name) {
                row->width = r.width;
                row->height = r.height;
                return;
            }
        }
        for (const auto& r : kLooseOnlyRows) {
            if (base == r.name) {
                row->width = r.width;
                row->height = r.height;
                return;
            }
        }
    }
    // The name is what gets stored, under the folder prefix; the base serves only the size lookup.
    // "MAINMENU_j.dds" thus takes 640 x 128 from the "MAINMENU.dds" entry.
    void Add(const std::string& name, const std::string& base) {
        TlNewTextureInfo row = Blank();
        std::strncpy(row.name, ("newtexture/" + name).c_str(), kTlNewTextureNameSize - 1);
        SizeFrom(base, &row);
        rows_.push_back(row);
    }

    std::vector<TlNewTextureInfo>& rows_;
};

// The numbers at the line ends are the position of the first row that line adds. Positions 0 to
// 1269 are the loose files and the common pack's rows follow from 1270. The two loops over fixed
// positions near the end rely on this numbering, so a change in the calls above must be carried
// over to them.
std::vector<TlNewTextureInfo> BuildTable() {
    std::vector<TlNewTextureInfo> rows;
    rows.reserve(kTlNewTextureRows);
    TableBuilder b(rows);
    // Fills the first place of a twelve-row group whose other eleven rows are the language
    // variants on the next line; the later title.dds rows in front of an L11 call do the same.
    b.One("title.dds");             // 0
    b.L11("MAINMENU.dds");          // 1
    b.One("title.dds");             // 12
    b.L11("PLAYGAME.dds");          // 13
    b.PlainL11("LEADERBOARDS.dds"); // 24
    b.PlainL11("HOWTOPLAY.dds");    // 36
    b.PlainL11("DAF.dds");          // 48
    b.One("DAF.dds");               // 60
    b.L11("DAF_2.dds");             // 61
    b.One("copyright.dds");         // 72
    b.One("pad.dds");               // 73
    // Fourteen names of twelve rows each make 168 rows, hence 242 next. rank.dds is the eighth
    // name, so its rows start at 74 + 7 * 12 = 158 and end at 169, the range given alpha below.
    for (const char* n :
         {"pada.dds", "padb.dds", "distance.dds", "earned.dds", "gamertag.dds", "time.dds", "cabbie.dds", "rank.dds",
          "combo.dds", "howtoplay1.dds", "howtoplay2.dds", "howtoplay3.dds", "howtoplay4.dds", "howtoplay5.dds"})
        b.PlainL11(n); // 74 .. 241
    b.One("bar.dds");  // 242
    b.One("zvBack.png");
    b.One("zvBackwide.png");
    b.One("title.dds"); // 245
    b.L11("HELP.dds");
    b.One("title.dds"); // 257
    b.L11("SETTINGS.dds");
    b.One("mini_logo_kavo.dds"); // 269
    b.One("mini_logo_kavo_alt.dds");
    // Keeps 36 positions empty so that returntogame.dds starts at 307.
    b.Unused(36); // 271 .. 306
    // Seventeen names of twelve rows, 204 in all, which puts title.png at 511.
    for (const char* n : {"returntogame.dds", "returntolibrary.dds", "OVERALLRANKINGS-Overall.dds",
                          "OVERALLRANKINGS-MyScore.dds", "OVERALLRANKINGS-Friends.dds", "WEEKLYRANKINGS-Overall.dds",
                          "WEEKLYRANKINGS-MyScore.dds", "WEEKLYRANKINGS-Friends.dds", "UDA.dds", "UDA2.dds",
                          "UDSLRS.dds", "LRA.dds", "LRA2.dds", "UDLRA.dds", "UDLRA2.dds", "UDLRS.dds", "CONTROLS.dds"})
        b.PlainL11(n);        // 307 .. 510
    b.One("title.png");       // 511
    b.Bare("Background.png"); // 512
    // The sizes of this row and the next come from kLooseOnlyRows. The id 49 given there is not
    // used: these rows get their positions, 513 and 514.
    b.One("load_screen.png");
    b.One("load_screen_iphone5.png"); // 514
    b.F12("load_text.png");           // 515
    b.One("load_bar.dds");            // 527
    b.One("title.dds");
    b.L11("SAVELOAD.dds"); // 529
    b.One("title.dds");
    b.L11("RECORDS.dds");    // 541
    b.PlainL11("total.dds"); // 552
    b.One("ending_bg.png");  // 564
    b.PlainL11("DAF2.dds");
    b.PlainL11("DAF2_2.dds");                                                    // 577
    for (int i = 1; i <= 12; ++i) b.One("newfont" + std::to_string(i) + ".dds"); // 589
    b.One("title.dds");                                                          // 601
    b.L11("ARCADE.dds");
    b.One("title.dds"); // 613
    b.L11("ORIGINAL.dds");
    b.One("title.dds"); // 625
    b.L11("ZORKYBOX.dds");
    for (const char* n : {"date.dds", "license.dds", "name.dds", "score.dds"}) b.PlainL11(n); // 637
    b.One("demobar.dds");                                                                     // 685
    b.One("frenchdot.dds");
    // The extra zero below 10 keeps two digits, manual01.png to manual17.png, matching the names
    // in kCommonRows, from which the sizes are taken.
    for (int i = 1; i <= 17; ++i) b.One((i < 10 ? "manual0" : "manual") + std::to_string(i) + ".png"); // 687
    b.One("manualx.png");                                                                              // 704
    b.One("manualo.png");
    // Twelve rows of one picture, as many as a PlainL11 group takes, but without language variants
    // in the names. The four such groups cover 706 to 753.
    b.Many("boxicon.dds", 12); // 706
    b.Many("cleared.dds", 12);
    b.Many("failed.dds", 12);
    b.Many("newrecord.dds", 12);
    b.Many("arrow.dds", 2); // 754
    for (const char* n : {"orvy01.dds", "orvy02.dds", "rkvan01.dds", "rkvan02.dds", "luma01.dds", "luma02.dds",
                          "ned01.dds", "ned02.dds"})
        b.One(n);                // 756
    b.Many("ascii_all.dds", 45); // 764
    b.Many("license.dds", 2);    // 809
    b.One("car_sel_arrow.dds");
    b.One("enter.dds");                                                                // 812
    // Five pictures in twelve languages, 60 rows up to 872.
    for (int i = 1; i <= 5; ++i) b.F12("control_" + std::to_string(i) + ".png");       // 813
    // Must keep the same count and order as the line above, because each of these rows is later
    // given the id 60 lower: row 873 becomes 813 and row 932 becomes 872, the same picture number
    // and language.
    for (int i = 1; i <= 5; ++i) b.F12("control_iphone" + std::to_string(i) + ".png"); // 873
    // Three kinds of seven pictures in twelve languages, 252 rows. The second iPhone picture in
    // Japanese, for example, is at 933 + 84 + 12 + 1 = 1030.
    for (const char* kind : {"loading_control_ipad_", "loading_control_iphone_", "loading_control_iphone5_"})
        for (int i = 1; i <= 7; ++i) b.F12(kind + std::to_string(i) + ".png"); // 933 .. 1184
    b.F12("title_special.dds");                                                // 1185
    for (const char* n : {"got_speed.dds", "got_arrow.dds", "got_another_day.dds", "got_bike.dds", "hint_1.dds",
                          "hint_2.dds", "hint_3.dds", "hint_speed.dds"})
        b.One(n);                // 1197
    b.Many("hint_arrow.dds", 2); // 1205
    for (const char* n : {"hint_another_day.dds", "advice_1_1.dds", "advice_2_1.dds", "rule_2_1.dds", "rule_s_1.dds",
                          "mini_logo_kavo_e.dds"})
        b.One(n);                // 1207
    b.Many("title_all.dds", 42); // 1213
    for (const char* n : {"game_ui.dds", "more_game.dds", "more_game_h.dds", "like.dds", "like_h.dds", "facebook.dds",
                          "free.png", "cursor.png", "light1.dds", "light2.dds", "light3.dds", "sun.dds", "new_luma.dds",
                          "new_adv1.dds", "classification.dds"})
        b.One(n); // 1255 .. 1269

    // The iPhone control pictures stand in for the same ids as the iPad ones.
    for (int row = 873; row <= 932 && row < static_cast<int>(rows.size()); ++row) rows[size_t(row)].id = row - 60;
    // Only the rank labels carry alpha.
    for (int row = 158; row <= 169 && row < static_cast<int>(rows.size()); ++row) rows[size_t(row)].hasAlpha = 1;

    for (const CommonRow& c : kCommonRows) {
        TlNewTextureInfo row{};
        row.id = c.id;
        std::strncpy(row.name, c.name, kTlNewTextureNameSize - 1);
        row.width = c.width;
        row.height = c.height;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The table is built on the first call and then stays unchanged, so the pointer remains valid
// while the program runs. If the number of rows built differs from kTlNewTextureRows the answer is
// null, so a row added or lost by mistake does not lead callers past the end; adding a row means
// raising that constant too.
const TlNewTextureInfo* tlGetNewTextureTable() {
    static const std::vector<TlNewTextureInfo> table = BuildTable();
    return table.size() == size_t(kTlNewTextureRows) ? table.data() : nullptr;
}

const char* tlGetLanguagePackName(int language) {
    return language >= 0 && language < kGameLanguageCount ? kLanguagePacks[language] : nullptr;
}

// Null only for a number out of range; English gives an empty string, so callers have to tell the
// two apart.
const char* tlGetLanguageSuffix(int language) {
    return language >= 0 && language < kGameLanguageCount ? kLanguageSuffixes[language] : nullptr;
}

// Never null: a number out of range gets the common table as well. Both tables have
// kTlNewTextureLanguageRows entries in the same order, so a row index holds for either.
const TlNewTextureLanguageRow* tlGetLanguageRows(int language) {
    return language == GAME_LANGUAGE_RUS ? kLanguageRowsRus : kLanguageRows;
}
