#pragma once
// The replacement textures the kit packs: the members of the common pack and of the English
// pack (ids, names and sizes as the game's replacement table lists them; a test holds the
// two lists against the game's table), the other languages' packs and picture folders, the
// start-up logos and the bundle's HTML pages.
#include <cstdint>

namespace zvkit::catalogue {

struct PackPicture {
    int id;
    const char* name;
    uint32_t width, height;
};

inline constexpr const char* kCommonPackPath = "newtexture/little_endian/common.pak";
inline constexpr PackPicture kCommonPack[] = {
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

// The English pack: the language rows with no suffix (English carries none).
inline constexpr const char* kEnglishPackPath = "newtexture/little_endian/eng.pak";
inline constexpr PackPicture kEnglishPack[] = {
    {0, "MAINMENU.dds", 640, 128},  {1, "PLAYGAME.dds", 640, 128},    {3, "HOWTOPLAY.dds", 640, 128},
    {8, "distance.dds", 64, 32},    {9, "earned.dds", 64, 32},        {11, "time.dds", 64, 32},
    {12, "cabbie.dds", 64, 32},     {13, "rank.dds", 64, 32},         {14, "combo.dds", 64, 32},
    {23, "HELP.dds", 640, 128},     {24, "SETTINGS.dds", 640, 128},   {46, "CONTROLS.dds", 640, 128},
    {52, "SAVELOAD.dds", 640, 128}, {53, "RECORDS.dds", 640, 128},    {54, "total.dds", 640, 128},
    {70, "ARCADE.dds", 640, 128},   {71, "ORIGINAL.dds", 640, 128},   {72, "ZORKYBOX.dds", 640, 128},
    {73, "date.dds", 64, 32},       {74, "license.dds", 64, 32},      {75, "name.dds", 64, 32},
    {76, "score.dds", 64, 32},      {99, "boxicon.dds", 128, 64},     {100, "cleared.dds", 256, 128},
    {101, "failed.dds", 256, 128},  {102, "newrecord.dds", 256, 128},
};

// The languages the game offers besides English, each as the game runs it (Japanese, Korean
// and Chinese run in English): the folder of its own loose pictures ("newtexture/eng/" is
// English's) and its language pack, whose members carry the language's suffix before the
// extension. The kit's pictures for them are the English placeholders under the language's
// names; Russian's pack has the second set of sizes, two of its headings being wider.
struct PictureLanguage {
    const char* folder;
    const char* pack;
    const char* suffix;
    bool widerHeadings;
};
inline constexpr const char* kEnglishFolder = "newtexture/eng/";
inline constexpr const char* kPackFolder = "newtexture/little_endian/";
inline constexpr PictureLanguage kOtherLanguages[] = {
    {"ger", "ger.pak", "_g", false}, {"fre", "fre.pak", "_f", false}, {"spa", "spa.pak", "_s", false},
    {"ita", "ita.pak", "_i", false}, {"por", "por.pak", "_p", false}, {"rus", "rus.pak", "_r", true},
};
inline constexpr PackPicture kWiderHeadings[] = {{23, "HELP.dds", 880, 128}, {54, "total.dds", 800, 128}};

// Start-up logos: the middleware logo as PVR v2 (uncompressed RGBA), the maker logos as PNG.
struct LogoPicture {
    const char* path;
    uint32_t side;
};
inline constexpr LogoPicture kLogos[] = {
    {"newtexture/criware512x512.pvr", 512},
    {"newtexture/kavologo.png", 320},
    {"newtexture/kavologo_e.png", 320},
};

// The bundle's legal pages: sample texts of the kit's own, each linking to its companion.
struct HtmlPage {
    const char* name; // the file name without ".html"
    const char* title;
    const char* paragraphs[3];
    const char* link; // the companion page's name
    const char* linkText;
};
// The services framework's own bundle inside the program's bundle, with the names the
// framework reads (not game data: they keep their case).
inline constexpr const char* kFrameworkBundleFolder = "Frameworks/WyxExtensionFw_NoAds.framework/";
// The video feed's default-button picture, 100 x 100 points.
inline constexpr const char* kVuzAvuIconName = "icon_vuzavu.png";
inline constexpr uint32_t kVuzAvuIconSide = 100;

inline constexpr HtmlPage kHtmlPages[] = {
    {"license-agreement-en",
     "Licence Agreement",
     {"This is the sample licence agreement of the Zipvane data kit.",
      "You may play the game and copy the kit for your own use. The kit's pictures, sounds and texts are made "
      "by its generator; they stand in for the game's own.",
      "The game is provided as it is, without any warranty."},
     "privacy-policy-en",
     "Privacy Policy"},
    {"license-agreement-fre",
     "Contrat de licence",
     {"Ceci est le contrat de licence d'exemple du kit de données Zipvane.",
      "Vous pouvez jouer au jeu et copier le kit pour votre propre usage.", nullptr},
     "privacy-policy-fre",
     "Politique de confidentialité"},
    {"privacy-policy-en",
     "Privacy Policy",
     {"This is the sample privacy policy of the Zipvane data kit.",
      "The game keeps its records, names and settings in the Documents folder on this device. It sends nothing "
      "anywhere.",
      nullptr},
     "license-agreement-en",
     "Licence Agreement"},
    {"privacy-policy-fre",
     "Politique de confidentialité",
     {"Ceci est la politique de confidentialité d'exemple du kit de données Zipvane.",
      "Le jeu garde ses records, noms et réglages dans le dossier Documents de cet appareil. Il n'envoie rien.",
      nullptr},
     "license-agreement-fre",
     "Contrat de licence"},
};

} // namespace zvkit::catalogue
