#pragma once
// Emulated memory with a collision image written by the kit's writer, loaded where the
// course loader puts it, and the course collision built over it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CourseCollision.h"
#include "tools/collision/CollisionImageWriter.h"

namespace worldtest {

// The Arcade city's grids, restated from the course table so that a transcription slip in
// the game's copy shows here.
constexpr uint32_t kArcadePolyCells = 0x0CD5A3D8u;
constexpr uint32_t kArcadeWallCells = 0x0CDF6150u;
constexpr zvtools::ColGridHeader kArcadePoly = {-157, -142, 164, 140, 322, 283, 91126, 100.0f};
constexpr zvtools::ColGridHeader kArcadeWall = {-157, -142, 164, 138, 322, 281, 90482, 100.0f};

class CollisionImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        tlInitLibraryHX();
        testing::internal::GetCapturedStdout();
        std::memset(tlGetMainMemory(), 0, kTlMainMemorySize);
        writer.SetPolygonGrid(kArcadePolyCells, kArcadePoly);
        writer.SetWallGrid(kArcadeWallCells, kArcadeWall);
    }
    void TearDown() override {
        course_kind = -1;
        initCourseCollision();
        course_kind = 0;
        CollisionImageBytes = 0;
        tlShutdownLibrary();
    }
    // Copies the image to its console address and builds the Arcade city's grids over it.
    int Load(int kind = COURSE_ARCADE) {
        image = writer.Build();
        std::memcpy(tlToHostAddress(kCollisionImageAddress), image.data(), image.size());
        CollisionImageBytes = static_cast<uint32_t>(image.size());
        course_kind = kind;
        return initCourseCollision();
    }
    static uint8_t* At(uint32_t address) { return static_cast<uint8_t*>(tlToHostAddress(address)); }
    // A flat quad at height y over [x0, x1] x [z0, z1], wound to face up.
    uint32_t Floor(float x0, float z0, float x1, float z1, float y, int32_t attribute = 0) {
        return writer.AddPolygon({{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}, attribute, true);
    }

    zvtools::CollisionImageWriter writer;
    std::vector<uint8_t> image;
};

} // namespace worldtest
