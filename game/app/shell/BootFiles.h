#pragma once
// Files of the data folder (the bundle's resource folder) that the launch and the boot read
// before the title: without any of them the game starts on a black screen. The host refuses
// a data folder that lacks one, before the first frame.
#include <array>

inline constexpr std::array<const char*, 10> kBootDataFiles = {
    "data/xml_ui/devicedata.xml",    // the device table, read at launch
    "data/tables/newfont1.gly",      // the glyph tables of the fonts
    "data/shader/glsl/zv_gui.wvu",   // the GUI's shader pair
    "data/newtexture/ascii_1.dds",   // the debug font's texture
    "data/xml_ui/filename.xml",      // the UI layouts' file list
    "data/xml_ui/joydata.xml",       // the controller focus map
    "data/sounddata/sedata_adx.dat", // the sound effect table
    "data/data_little/sprpeng.bin",  // the boot's sprite bank
    "data/tables/stage.tbl",         // the stage table
    "data/data_little/sprcomm.bin",  // the common sprites of the loading screen
};
