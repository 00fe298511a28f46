#include "game/core/GameLinks.h"

#include "game/core/StageTables.h"

GameLinks g_GameLinks;

// Course kind 0's tables: what the stage loaders answer before any course archive is chosen.
const CourseKindTables& GameLinks::DefaultCourseTables() { return g_StageTables.kinds[0]; }
