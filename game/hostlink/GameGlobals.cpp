/*
 * Defines the shared globals with their values before anything is loaded.
 */
#include "game/hostlink/GameGlobals.h"

GameLanguage GameLanguageIndex = GAME_LANGUAGE_ENG;
int CourseTextureSet = 0;
int StageIndex = -1;
