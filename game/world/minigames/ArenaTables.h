#pragma once
// The mini-games' own table file ("tables/arena.tbl"): the models mini-game 2's targets are
// drawn with, the figures of mini-games 8 and 10 (person type, model, motions) and the 28
// collision grid headers the arena's mini-games select (copied into `ArenaGridHeaders`). The
// file is read once; a malformed file, or a row naming a model outside the common model
// image or a motion outside the motion image, is refused whole and nothing of it is used
// (targets and figures are then not drawn; the games are judged all the same).
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kArenaTableFile = "tables/arena.tbl";

// Rows of "BoxFigures".
enum BoxFigureRow : int {
    kBoxFigureStand = 0,      // mini-game 8: the first set, placed where a special customer got out
    kBoxFigureWalker = 1,     // mini-game 8: the second set, walking to its stand point
    kBoxFigureGoalFirst = 2,  // mini-game 10: the first figure beside the last goal
    kBoxFigureGoalSecond = 3, // mini-game 10: the second
    kBoxFigureGoalRaise = 4,  // mini-game 10: the goal figure raised by the last passenger
    kBoxFigureRows = 5,
};

struct BoxFigureRecord {
    int32_t personType; // -1: no person, the model is drawn near as well as far
    uint32_t model;     // the single model (0 none)
    uint32_t motion[2]; // mini-game 8: walking, standing; mini-game 10: its motion, 0
};

constexpr int kBoxTargetModelRows = 2; // standing, hit
constexpr int kBoxPersonTypes = 59;

bool loadArenaTables();
bool setArenaTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors = nullptr);
void clearArenaTables();
bool arenaTablesLoaded();

// The target's standing (0) or hit (1) model; 0 without tables.
uint32_t boxTargetModel(int hit);
// A figure row; null without tables or for a row out of range.
const BoxFigureRecord* boxFigure(int row);
