// Roadside groups read from an objects image in emulated memory: the copy made again for a
// new image, objects built one per frame in a game and at once in a demo, and a cone
// knocked over by the taxi (its body's category, its impact sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/world/CarWork.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/citylife/Roadside.h"
#include "tests/game/world/citylife/CityLifeKit.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

class RoadsideTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        Floor(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f, 0);
        ASSERT_EQ(Load(), 1);
        // Objects take their orientation from the matrix stack of a manager without renderer.
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        reset_event_heap();
        initCollisionBodies(0);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        course_kind = COURSE_ARCADE;
        initSERequests();
    }
    void TearDown() override {
        reset_event_heap();
        game_mode = GAME_MODE_TITLE;
        delete manager;
        g_tevraManager = nullptr;
        CollisionImageTest::TearDown();
    }
    static void Put32(uint32_t address, uint32_t v) { zv::emu::StoreLE32(At(address), v); }
    static void PutF(uint32_t address, float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        Put32(address, b);
    }
    // Group g at (x, 0, z) with `count` objects of `kind` in a list after the group table.
    static void WriteGroup(int g, float x, float z, int count, int kind, int variant = 0) {
        const uint32_t rec = kRoadsideImageAddress + uint32_t(g) * 32;
        const uint32_t first = kRoadsideImageAddress + 0x1000 + uint32_t(g) * 0x200;
        PutF(rec, x);
        PutF(rec + 4, 0.0f);
        PutF(rec + 8, z);
        At(rec + 16)[0] = uint8_t(count);
        At(rec + 16)[1] = 0;
        Put32(rec + 20, first);
        for (int i = 0; i < count; ++i) {
            const uint32_t o = first + uint32_t(i) * 24;
            PutF(o, x + float(i) * 10.0f);
            PutF(o + 4, 3.0f);
            PutF(o + 8, z);
            Put32(o + 12, 0);
            At(o + 16)[0] = uint8_t(kind);
            At(o + 16)[1] = 0;
            At(o + 18)[0] = uint8_t(variant);
            At(o + 18)[1] = 0;
            Put32(o + 20, i + 1 < count ? o + 24 : 0);
        }
    }
    TevraManager* manager = nullptr;
    static int Created(int g) {
        int n = 0;
        for (int s = 0; s < RoadsideGroups[g].count; ++s) n += RoadsideGroups[g].live[s].state >= 0;
        return n;
    }
};

TEST_F(RoadsideTest, NewObjectsImageIsCopiedAgain) {
    WriteGroup(0, 0.0f, 0.0f, 1, 0);
    requestRoadsideRebuild();
    initRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[0].count, 1);
    // Another course's image: without a rebuild request the copy stays, with one it follows.
    WriteGroup(0, 0.0f, 0.0f, 3, 0);
    initRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[0].count, 1);
    requestRoadsideRebuild();
    initRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[0].count, 3);
    // A list that starts outside the image is an empty group, not a read past it.
    Put32(kRoadsideImageAddress + 20, 0x0C000000u);
    requestRoadsideRebuild();
    initRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[0].count, 0);
}

TEST_F(RoadsideTest, GroupsGoLiveNearWhereTheImageNowPutsThem) {
    // Group 0 by the car first, then a new image moves it 2500 away and brings group 1 to
    // the car: the activation follows the new places and goes in group order.
    WriteGroup(0, 0.0f, 0.0f, 1, 0);
    requestRoadsideRebuild();
    initRoadsideObjects();
    WriteGroup(0, 2500.0f, 0.0f, 1, 0);
    WriteGroup(1, 0.0f, 100.0f, 1, 0);
    WriteGroup(2, 0.0f, -100.0f, 1, 0);
    requestRoadsideRebuild();
    initRoadsideObjects();
    activateRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[0].live, nullptr);
    ASSERT_NE(RoadsideGroups[1].live, nullptr);
    ASSERT_NE(RoadsideGroups[2].live, nullptr);
    EXPECT_EQ(event_head, RoadsideGroups[1].event);
    EXPECT_EQ(event_head->next, RoadsideGroups[2].event);
    // A live group is not made again; the moved one goes live once the car is near it.
    g_CarWork.position = {1000.0f, 0.0f, 0.0f};
    activateRoadsideObjects();
    ASSERT_NE(RoadsideGroups[0].live, nullptr);
    EXPECT_EQ(event_tail, RoadsideGroups[0].event);
    EXPECT_EQ(event_tail->previous, RoadsideGroups[2].event);
    // The arcade course keeps group 24 empty, whatever the image holds for it.
    reset_event_heap();
    WriteGroup(24, 1000.0f, 50.0f, 1, 0);
    requestRoadsideRebuild();
    initRoadsideObjects();
    activateRoadsideObjects();
    EXPECT_EQ(RoadsideGroups[24].live, nullptr);
    EXPECT_NE(RoadsideGroups[0].live, nullptr);
}

TEST_F(RoadsideTest, TenObjectsBuiltOverTenFramesInAGameAtOnceInADemo) {
    for (int demo = 0; demo < 2; ++demo) {
        SCOPED_TRACE(demo ? "demo" : "game");
        reset_event_heap();
        initCollisionBodies(0);
        game_mode = demo ? GAME_MODE_TITLE : GAME_MODE_IN_GAME;
        WriteGroup(0, 0.0f, 0.0f, 10, 1);
        requestRoadsideRebuild();
        initRoadsideObjects();
        activateRoadsideObjects();
        ASSERT_NE(RoadsideGroups[0].live, nullptr);
        exec_events();
        EXPECT_EQ(Created(0), demo ? 10 : 1);
        for (int f = 1; f < 10; ++f) exec_events();
        EXPECT_EQ(Created(0), 10);
    }
}

TEST_F(RoadsideTest, ConeKnockedOverByTheTaxi) {
    WriteGroup(0, 0.0f, 0.0f, 1, 0);
    requestRoadsideRebuild();
    initRoadsideObjects();
    activateRoadsideObjects();
    exec_events();
    RoadsideObject& cone = RoadsideGroups[0].live[0];
    ASSERT_NE(cone.body.slot, nullptr);
    EXPECT_EQ(cone.body.slot->category, 16);
    // The taxi's body touches it with an impulse: it moves and plays its sound on queue 1.
    cone.body.contactMask = 1u;
    cone.body.impactImpulse = 1.0f;
    cone.body.velocity = {3.0f, 1.0f, 0.0f};
    exec_events();
    EXPECT_GE(cone.state, 1);
    EXPECT_EQ(g_SEQueues[1].ids[0], 786601);
    EXPECT_GT(cone.body.position.x, 0.0f);
    // A touch from another body, or too soft a knock, is silent.
    initSERequests();
    cone.body.contactMask = 1u << 16;
    exec_events();
    cone.body.contactMask = 1u;
    cone.body.impactImpulse = 0.005f;
    exec_events();
    EXPECT_EQ(g_SEQueues[1].count, 0);
}

TEST_F(RoadsideTest, BrokenObjectStaysBrokenUntilItsGroupIsMadeAgain) {
    WriteGroup(0, 0.0f, 0.0f, 1, 6);
    requestRoadsideRebuild();
    initRoadsideObjects();
    activateRoadsideObjects();
    exec_events();
    RoadsideObject* post = &RoadsideGroups[0].live[0];
    ASSERT_EQ(post->state, kRoadsideMoving);
    post->body.velocity = {5.0f, 0.0f, 0.0f}; // a hit: more than 2 from the stored velocity
    exec_events();
    EXPECT_EQ(post->state, kRoadsideBroken);
    EXPECT_EQ(post->body.slot, nullptr);
    int pieces = 0;
    for (EventNode* n = event_head; n; n = n->next) pieces += n->callback == restingPieceEvent;
    EXPECT_EQ(pieces, 2);
    for (int f = 0; f < 5; ++f) exec_events();
    EXPECT_EQ(post->state, kRoadsideBroken);
    // The taxi leaves (the pieces go beyond 1800, the group beyond its range) and comes back.
    g_CarWork.position = {5000.0f, 0.0f, 0.0f};
    exec_events();
    EXPECT_EQ(RoadsideGroups[0].live, nullptr);
    EXPECT_EQ(event_head, nullptr);
    g_CarWork.position = {0.0f, 0.0f, 0.0f};
    activateRoadsideObjects();
    exec_events();
    ASSERT_NE(RoadsideGroups[0].live, nullptr);
    EXPECT_EQ(RoadsideGroups[0].live[0].state, kRoadsideMoving);
}

// The pieces alive in the event list: their models (pieces of one callback).
std::vector<uint32_t> PieceModels(EventCallback callback) {
    std::vector<uint32_t> models;
    for (EventNode* n = event_head; n; n = n->next)
        if (n->callback == callback) models.push_back(reinterpret_cast<RoadsidePiece*>(n + 1)->object.model);
    return models;
}

TEST_F(RoadsideTest, KitKindsBreakIntoTheirTablesPartsWithTheirKnock) {
    ASSERT_FALSE(lifetest::Kit().tables.empty()) << lifetest::Kit().error;
    ASSERT_TRUE(setCityLifeTables(lifetest::Kit().tables));
    const zvkit::CityLifeAddresses& kit = zvkit::CityLifeKitAddresses();
    auto part = [](int kind, int variant, int role) {
        const RoadsidePartRow* p = roadsidePart(kind, variant, role);
        return p != nullptr ? p->model : 0u;
    };
    struct Case {
        const char* name;
        int kind, variant;
        TlVector knock; // the velocity the taxi leaves it with
        int32_t sound;  // queue 1
        int pieces;     // resting pieces (kind 16: flying pieces)
        uint32_t pieceModel;
        int state;           // of the object afterwards
        uint32_t modelAfter; // 0: unchanged
    };
    const Case cases[] = {
        {"bench splits in two", 6, 0, {5, 0, 0}, 786601, 2, part(6, 0, 0), kRoadsideBroken, 0},
        {"vending machine of variant 1: three shards",
         8,
         1,
         {0.5f, 0, 0},
         786601,
         3,
         part(8, 1, 0),
         kRoadsideBroken,
         0},
        {"vending machine of variant 3: eight shards",
         8,
         3,
         {0.5f, 0, 0},
         786601,
         8,
         part(8, 3, 5),
         kRoadsideBroken,
         0},
        {"sign post loses its top",
         10,
         0,
         {5, 0, 0},
         786601,
         1,
         part(10, 0, 0),
         kRoadsideMoving,
         part(10, 0, kRoadsideFormRole)},
        // The two sides of a hit give the two broken forms.
        {"barrier hit towards +x",
         11,
         0,
         {5, 0, 0},
         852137,
         1,
         part(11, 0, 0),
         kRoadsideMoving,
         part(11, 0, kRoadsideFormRole)},
        {"barrier hit towards -x",
         11,
         0,
         {-5, 0, 0},
         852137,
         1,
         part(11, 0, 0),
         kRoadsideMoving,
         part(11, 0, kRoadsideSecondFormRole)},
        {"glass panel of variant 1: six pieces", 14, 1, {0.5f, 0, 0}, 721065, 6, part(14, 1, 0), kRoadsideBroken, 0},
        {"statue splits off its top",
         15,
         0,
         {5, 0, 0},
         721065,
         1,
         part(15, 0, 0),
         kRoadsideMoving,
         part(15, 0, kRoadsideFormRole)},
        {"big crate bursts", 16, 0, {5, 0, 0}, 786601, 8, part(16, 0, 0), kRoadsideBroken, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_event_heap();
        initCollisionBodies(0);
        initSERequests();
        WriteGroup(0, 0.0f, 0.0f, 1, c.kind, c.variant);
        requestRoadsideRebuild();
        initRoadsideObjects();
        activateRoadsideObjects();
        exec_events();
        RoadsideObject& o = RoadsideGroups[0].live[0];
        ASSERT_GE(o.state, 0);
        EXPECT_EQ(o.model, kit.kindModels[size_t(c.kind)]);
        EXPECT_EQ(o.kind->pointCount, 8); // the kit's box corners
        // Knocked by the taxi's body: a touch with an impulse and a new velocity.
        o.body.contactMask = 1u;
        o.body.impactImpulse = 1.0f;
        o.body.velocity = c.knock;
        exec_events();
        EXPECT_EQ(g_SEQueues[1].ids[0], c.sound);
        const std::vector<uint32_t> pieces = PieceModels(c.kind == 16 ? pieceEvent : restingPieceEvent);
        ASSERT_EQ(int(pieces.size()), c.pieces);
        EXPECT_NE(c.pieceModel, 0u);
        EXPECT_TRUE(std::count(pieces.begin(), pieces.end(), c.pieceModel) >= 1);
        if (c.state == kRoadsideBroken) {
            EXPECT_EQ(o.state, kRoadsideBroken);
            EXPECT_EQ(o.body.slot, nullptr);
        } else {
            EXPECT_GE(o.state, 0);
            EXPECT_NE(c.modelAfter, 0u);
            EXPECT_EQ(o.model, c.modelAfter);
            EXPECT_EQ(o.kind->breakBehaviour, kBreakNone); // a broken form does not break again
            o.body.contactMask = 1u;
            o.body.velocity = {-c.knock.x, -c.knock.y, -c.knock.z};
            exec_events();
            EXPECT_EQ(PieceModels(restingPieceEvent).size(), pieces.size());
            EXPECT_EQ(o.model, c.modelAfter);
        }
    }
    clearCityLifeTables();
}

TEST_F(RoadsideTest, RestingObjectsRunNoBreakBehaviour) {
    // A target and a knock flag lying tilted and still beside the taxi after the run: no knock
    // sound, no count and no flag, frame after frame; a new touch wakes them again.
    struct Case {
        const char* name;
        int kind;
        bool touched;
        int sounds; // of the target on queue 0
        int flag;   // the knock flag afterwards
    };
    const Case cases[] = {
        {"knocked target at rest", 17, false, 0, 0},
        {"knock flag object at rest", 19, false, 0, 0},
        {"knocked target touched again", 17, true, 1, 0},
        {"knock flag object touched again", 19, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_event_heap();
        initCollisionBodies(0);
        initSERequests();
        resetTargets();
        clearKnockedFlag();
        RoadsideTargetFreeze = 1; // the run has ended: hits no longer count
        WriteGroup(0, 0.0f, 0.0f, 1, c.kind, 1);
        requestRoadsideRebuild();
        initRoadsideObjects();
        activateRoadsideObjects();
        exec_events();
        RoadsideObject& o = RoadsideGroups[0].live[0];
        ASSERT_EQ(o.state, kRoadsideResting);
        o.basis.up = {0.0f, 0.5f, 0.8660254f}; // lying on its side
        int sounds = 0;
        for (int f = 0; f < 5; ++f) {
            if (c.touched && f == 0) o.body.contactMask = 1u << 16;
            exec_events();
            o.body.contactMask = 0;
            for (int i = 0; i < g_SEQueues[0].count; ++i) sounds += g_SEQueues[0].ids[i] == 200617;
            initSERequests();
            if (c.touched) o.state = kRoadsideResting; // it lies still again at once
        }
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(getKnockedFlag(), c.flag);
        EXPECT_EQ(getRemainingTargets(), kRoadsideTargets);
    }
    RoadsideTargetFreeze = 0;
}

TEST(RoadsideRules, CategoriesAndTargets) {
    const int expected[kRoadsideKinds] = {16, 16, 16, 16, 16, 16, 16, 17, 17, 16, 17, 18, 18, 16,
                                          17, 18, 18, 16, 16, 19, 20, 16, 16, 16, 16, 16, 16, 16};
    for (int k = 0; k < kRoadsideKinds; ++k) EXPECT_EQ(roadsideCategory(k), expected[k]) << k;
    resetTargets();
    RoadsideObject target{};
    RoadsideKind kind{};
    target.kind = &kind;
    target.variant = 7;
    target.body.velocity = {6.0f, 0.0f, 0.0f};
    target.basis.up = {0.0f, 1.0f, 0.0f};
    hitTarget(&target);
    hitTarget(&target); // counted once
    EXPECT_EQ(getRemainingTargets(), 69);
    EXPECT_EQ(isTargetBroken(7), 1);
    EXPECT_EQ(isTargetBroken(0), 0);
    EXPECT_EQ(isTargetBroken(71), 0);
}

} // namespace
