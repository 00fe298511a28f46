/*
 * Holds the shared stage tables and scene texture pointer, both initially empty.
 */
#include "game/core/StageTables.h"

const void* SceneTextureList = nullptr;
StageTables g_StageTables;
