#pragma once
// Globals of the game host that the emulation layer's glue reads: the game's language, and
// the course texture set and stage the render fixes tell textures apart by. The course loader
// writes the set (the kind of the course it loads); the land-picture stream writes the stage
// (the entry of the picture it last brought into its texture slot).

// The game's own language numbering (not the framework's or the texts').
enum GameLanguage : int {
    GAME_LANGUAGE_JAP = 0,
    GAME_LANGUAGE_ENG = 1,
    GAME_LANGUAGE_GER = 2,
    GAME_LANGUAGE_FRE = 3,
    GAME_LANGUAGE_SPA = 4,
    GAME_LANGUAGE_ITA = 5,
    GAME_LANGUAGE_POR = 6,
    GAME_LANGUAGE_HOL = 7,
    GAME_LANGUAGE_CHS = 8,
    GAME_LANGUAGE_CHT = 9,
    GAME_LANGUAGE_KOR = 10,
    GAME_LANGUAGE_RUS = 11,
};
constexpr int kGameLanguageCount = 12;

// English until the game host reads the device's language.
extern GameLanguage GameLanguageIndex;
// 0, 1 or 2; 0 until a course is loaded.
extern int CourseTextureSet;
// -1 while no land picture is known.
extern int StageIndex;
