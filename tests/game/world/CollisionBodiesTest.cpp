// Collision bodies: the transcribed tables, the pool's bookkeeping, each pair kind with
// hand-worked numbers, the category masks, and bodies against the wall grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/world/CollisionBodies.h"
#include "tests/game/world/CollisionFixture.h"

namespace {

struct Body {
    CollisionObject obj{};
    BodyBasis basis{};
    Body(TlVector at, TlVector forward = {0, 0, 1}) {
        obj.position = at;
        obj.basis = &basis;
        basis.forward = forward;
        basis.up = {0, 1, 0};
        obj.playerDistance = kUnregisteredDistance;
    }
};

class CollisionBodiesTest : public ::testing::Test {
protected:
    void SetUp() override { initCollisionBodies(0); }
    Body* Make(int32_t category, TlVector at, TlVector forward = {0, 0, 1}) {
        bodies.push_back(std::make_unique<Body>(at, forward));
        EXPECT_EQ(registerCollisionBody(&bodies.back()->obj, category), 1);
        return bodies.back().get();
    }
    std::vector<std::unique_ptr<Body>> bodies;
};

TEST(CollisionTablesTest, Transcription) {
    initCollisionBodies(0);
    struct Row {
        int category;
        float nearRadius, bounding, mass, restitution, friction;
        uint32_t mask;
        int noSelf;
    } rows[] = {
        {0, 45, -1, 2500, 1.0f, 0.7f, 0x3, 0},       {4, 90, -1, 1600, 0.8f, 0.333333f, 0x3, 0},
        {9, 90, -1, 4000, 0.8f, 0.333333f, 0x3, 0},  {10, 100, -1, 8000, 0.8f, 0.333333f, 0x2, 0},
        {11, 80, -1, 8000, 0.8f, 0.333333f, 0x1, 0}, {14, 160, -1, 8000, 0.8f, 0.333333f, 0x3, 1},
        {15, 0, 0.4f, 60, 0.8f, 0.333333f, 0x3, 0},  {19, 0, 21, 3000, 0.8f, 0.333333f, 0x3, 0},
        {20, 0, 4, 30, 0.8f, 0.333333f, 0x3, 0},
    };
    for (const Row& r : rows) {
        const CollisionCategory& c = CollisionCategories[r.category];
        EXPECT_EQ(c.nearRadius, r.nearRadius) << r.category;
        if (r.bounding >= 0) { EXPECT_EQ(c.boundingRadius, r.bounding) << r.category; }
        EXPECT_EQ(c.mass, r.mass) << r.category;
        EXPECT_EQ(c.restitution, r.restitution) << r.category;
        EXPECT_EQ(c.friction, r.friction) << r.category;
        EXPECT_EQ(c.mask, r.mask) << r.category;
        EXPECT_EQ(c.noSelf, r.noSelf) << r.category;
        EXPECT_EQ(c.inverseMass, r.category < kBoxCategories ? 1.0f / r.mass : 1.0f) << r.category;
    }
    EXPECT_EQ(kTrafficBoxShapes[14].frontZ, 80.0f);
    EXPECT_EQ(kTrafficBoxShapes[12].halfWidth, 12.53f);
    EXPECT_EQ(kPlayerBoxShapes[4].height, 8.5f);
}

TEST(CollisionTablesTest, DerivedPlayerBoxByDriver) {
    // Driver 0: offset (0, -3, -3.25), half extents (10, 11, 26.75); the farthest corner is
    // (8, 8, -28) from the object's origin.
    initCollisionBodies(0);
    const CollisionBox& box = CollisionBoxes[0];
    EXPECT_EQ(box.offset.y, -3.0f);
    EXPECT_FLOAT_EQ(box.offset.z, -3.25f);
    EXPECT_FLOAT_EQ(box.half.z, 26.75f);
    EXPECT_FLOAT_EQ(box.corners[6].z, -28.0f);
    EXPECT_FLOAT_EQ(box.corners[6].y, 8.0f);
    EXPECT_FLOAT_EQ(CollisionCategories[0].boundingRadius, std::sqrt(64.0f + 64.0f + 784.0f));
    // The bike (and any index above it) has the smallest box.
    initCollisionBodies(7);
    EXPECT_FLOAT_EQ(CollisionBoxes[0].half.x, 9.0f);
    EXPECT_FLOAT_EQ(CollisionBoxes[0].half.z, 20.5f);
    // Traffic boxes sit on the ground (no y offset).
    EXPECT_EQ(CollisionBoxes[1].offset.y, 0.0f);
    EXPECT_NEAR(CollisionBoxes[1].offset.z, -0.3f, 1e-5f);

    deriveBodyWallOutlines();
    const BodyWallOutline& o = BodyWallOutlines[0];
    EXPECT_FLOAT_EQ(o.corners[0].x, 8.0f);
    EXPECT_FLOAT_EQ(o.corners[0].y, 2.5f);
    EXPECT_FLOAT_EQ(o.corners[0].z, 21.5f);
    EXPECT_FLOAT_EQ(o.axleFront.z, 11.5f);
    EXPECT_FLOAT_EQ(o.axleRear.z, -18.0f);
    EXPECT_EQ(o.radius, 10.0f);
}

TEST_F(CollisionBodiesTest, PoolBookkeeping) {
    std::vector<CollisionObject> owners(kCollisionSlots + 1);
    for (int i = 0; i < kCollisionSlots; ++i) ASSERT_EQ(registerCollisionBody(&owners[i], 15 + i % 6), 1) << i;
    EXPECT_EQ(CollisionBodyTotal, kCollisionSlots);
    CollisionObject& last = owners[kCollisionSlots];
    last.contactMask = 0xFF;
    last.nearMask = 0xFF;
    EXPECT_EQ(registerCollisionBody(&last, 15), 0);
    EXPECT_EQ(last.slot, nullptr);
    EXPECT_EQ(last.contactMask, 0u);
    EXPECT_EQ(last.nearMask, 0u);
    EXPECT_EQ(last.playerDistance, kUnregisteredDistance);

    unregisterCollisionBody(&owners[7]);
    EXPECT_EQ(owners[7].slot, nullptr);
    EXPECT_EQ(CollisionBodyTotal, kCollisionSlots - 1);
    EXPECT_EQ(registerCollisionBody(&last, 15), 1);
    EXPECT_EQ(CollisionLists[15].tail->owner, &last);
    unregisterCollisionBody(&owners[7]); // twice: nothing

    const int before = CollisionLists[16].count;
    setCollisionCategory(&last, 16);
    EXPECT_EQ(CollisionLists[16].count, before + 1);
    EXPECT_EQ(CollisionLists[16].tail->owner, &last);
    setCollisionCategory(&owners[7], 16); // unregistered: nothing
    EXPECT_EQ(CollisionLists[16].count, before + 1);
    // Registering an owner again moves it instead of taking a second slot.
    EXPECT_EQ(registerCollisionBody(&last, 17), 1);
    EXPECT_EQ(CollisionBodyTotal, kCollisionSlots);
    EXPECT_EQ(CollisionLists[17].tail->owner, &last);
    int walked = 0;
    for (const auto& list : CollisionLists) {
        for (CollisionBody* s = list.head; s != nullptr; s = s->next) ++walked;
    }
    EXPECT_EQ(walked, CollisionBodyTotal);
}

TEST_F(CollisionBodiesTest, CirclesApartAndBouncing) {
    Body* a = Make(15, {0, 0, 0});
    Body* b = Make(15, {0, 0, 0});
    checkCollisions();
    EXPECT_FLOAT_EQ(a->obj.position.x, 0.4f);
    EXPECT_FLOAT_EQ(b->obj.position.x, -0.4f);

    // Two of category 17 (radius 12) 20 apart, A running at 10 into B: contact 24, q = 0.5,
    // each moves 2 apart; j = 10 x 1.6 = 16, so A keeps 2 and B takes 8.
    Body* c = Make(17, {100, 0, 0});
    Body* d = Make(17, {120, 0, 0});
    c->obj.velocity = {10, 0, 0};
    checkCollisions();
    EXPECT_FLOAT_EQ(c->obj.position.x, 98.0f);
    EXPECT_FLOAT_EQ(d->obj.position.x, 122.0f);
    EXPECT_FLOAT_EQ(c->obj.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(d->obj.velocity.x, 8.0f);
    EXPECT_EQ(c->obj.contactMask, 1u << 17);
    EXPECT_EQ(d->obj.contactMask, 1u << 17);
    // Next frame they are apart: the masks clear.
    checkCollisions();
    EXPECT_EQ(c->obj.contactMask, 0u);
}

TEST_F(CollisionBodiesTest, PlayerBoxAgainstCircle) {
    // Circle of 6 in front of the player: local z 27 < 6 + 26.75; the +z face is the
    // shallowest (5.75), so it goes to z = 32.75. u = 10 x (1 + 0.8), q = 30 / 2530.
    Body* player = Make(0, {0, 0, 0});
    Body* ball = Make(16, {0, 5, 27});
    player->obj.velocity = {0, 0, 10};
    checkCollisions();
    const float q = 30.0f / 2530.0f;
    EXPECT_FLOAT_EQ(ball->obj.position.z, 32.75f);
    EXPECT_FLOAT_EQ(player->obj.velocity.z, 10.0f - 18.0f * q);
    EXPECT_FLOAT_EQ(ball->obj.velocity.z, 18.0f * (1.0f - q));
    EXPECT_FLOAT_EQ(ball->obj.impactImpulse, 18.0f * q);
    EXPECT_EQ(player->obj.contactMask, 1u << 16);
    EXPECT_EQ(ball->obj.contactMask, 1u << 0);
    EXPECT_NEAR(ball->obj.playerDistance, std::hypot(5.0f, 27.0f), 1e-4f);

    // Above the box and a circle's radius (14 + 6): no contact, but within the car's
    // bounding radius the circle notes it came near; the car does not (it is not ahead).
    Body* high = Make(16, {100, 21, 0});
    Body* car = Make(1, {100, 0, 0});
    checkCollisions();
    EXPECT_EQ(high->obj.contactMask, 0u);
    EXPECT_EQ(high->obj.nearMask, 1u << 1);
    EXPECT_EQ(car->obj.nearMask, 0u); // not ahead of the car
}

TEST_F(CollisionBodiesTest, PlayerRearEndsACar) {
    // The car's rear (z 19.7) overlaps the player's front (z 23.5) by 3.8.
    Body* player = Make(0, {0, 0, 0});
    Body* car = Make(1, {0, 0, 40});
    player->obj.velocity = {0, 0, 20};
    checkCollisions();
    EXPECT_LT(player->obj.position.z, 0.0f);
    EXPECT_GT(car->obj.position.z, 40.0f);
    EXPECT_LT(player->obj.velocity.z, 20.0f);
    EXPECT_GT(car->obj.velocity.z, 0.0f);
    EXPECT_GT(car->obj.impactImpulse, 0.0f);
    EXPECT_EQ(player->obj.contactMask & (1u << 1), 1u << 1);
    EXPECT_EQ(car->obj.contactMask & 1u, 1u);
    EXPECT_EQ(car->basis.nearPlayer, 1);
    EXPECT_FLOAT_EQ(car->basis.closingSpeed, 20.0f);
    EXPECT_NEAR(car->basis.impactCosine, 1.0f, 1e-4f);
    EXPECT_EQ(car->obj.playerDistance, 40.0f);

    // 100 ahead: within the pair's test distance (80 + the player's bounding radius) but
    // beyond 45, so the near-player flag drops; no contact; the distance is kept.
    car->obj.position = {0, 0, 100};
    checkCollisions();
    EXPECT_EQ(car->basis.nearPlayer, 0);
    EXPECT_EQ(car->obj.contactMask, 0u);
    EXPECT_FLOAT_EQ(car->obj.playerDistance, 100.0f - player->obj.position.z);
}

TEST_F(CollisionBodiesTest, CategoryMasksAndNoSelf) {
    // 10 (mask 0x2) and 11 (mask 0x1) share no bit; 14 never meets 14; the player (0x3)
    // meets all of them. Shapeless bodies only learn their distance.
    struct Case {
        int32_t a, b;
        bool contact;
        const char* what;
    } cases[] = {
        {10, 11, false, "masks 0x2 and 0x1"}, {14, 14, false, "no-self category"}, {13, 13, true, "same category"},
        {10, 0, true, "10 and the player"},   {11, 0, true, "11 and the player"},  {3, 18, true, "box and circle"},
    };
    for (const Case& c : cases) {
        initCollisionBodies(0);
        bodies.clear();
        Body* x = Make(c.a, {0, 0, 0});
        // A circle touches a box only above its floor (0 < y).
        Body* y = Make(c.b, {3, 1, 1});
        checkCollisions();
        EXPECT_EQ(x->obj.contactMask != 0, c.contact) << c.what;
        EXPECT_EQ(y->obj.contactMask != 0, c.contact) << c.what;
    }
    initCollisionBodies(0);
    bodies.clear();
    Body* player = Make(0, {0, 0, 0});
    Body* ghost = Make(kShapelessCategory, {0, 0, 5});
    checkCollisions();
    EXPECT_EQ(ghost->obj.playerDistance, 5.0f);
    EXPECT_EQ(ghost->obj.contactMask, 0u);
    EXPECT_EQ(player->obj.contactMask, 0u);
}

TEST_F(CollisionBodiesTest, ThePlayersReachFollowsTheDriverChosenAtEachInit) {
    // A car 105 ahead of the player, facing it, notes the player within its near radius (80)
    // plus the player's bounding radius: 110.2 with driver 0's box, 101.0 with the bike's.
    struct Case {
        int driver;
        bool near;
    } cases[] = {{0, true}, {7, false}, {0, true}};
    for (const Case& c : cases) {
        initCollisionBodies(c.driver);
        bodies.clear();
        Make(0, {0, 0, 0});
        Body* car = Make(1, {0, 0, 105}, {0, 0, -1});
        checkCollisions();
        EXPECT_EQ(car->obj.nearMask, c.near ? 1u : 0u) << "driver " << c.driver;
    }
}

TEST_F(CollisionBodiesTest, AStandingPairIsMetWithTheBoxOfTheDriverChosenSince) {
    // A car 40 ahead of the player, both standing: driver 0's box (front at 23.5) reaches the
    // car's rear corners (at 21.7), the bike's (front at 20) does not. The same two bodies in
    // the same slots and places after each init: the player's box of that init decides.
    Body player({0, 0, 0});
    Body car({0, 0, 40});
    struct Case {
        int driver;
        bool contact;
    } cases[] = {{0, true}, {7, false}, {0, true}};
    for (const Case& c : cases) {
        initCollisionBodies(c.driver);
        player.obj.position = {0, 0, 0};
        car.obj.position = {0, 0, 40};
        ASSERT_EQ(registerCollisionBody(&player.obj, 0), 1);
        ASSERT_EQ(registerCollisionBody(&car.obj, 1), 1);
        checkCollisions();
        EXPECT_EQ(car.obj.contactMask != 0, c.contact) << "driver " << c.driver;
        EXPECT_EQ(car.obj.position.z > 40.0f, c.contact) << "driver " << c.driver;
    }
    initCollisionBodies(0);
}

TEST_F(CollisionBodiesTest, APairIsTestedRightUpToItsDistanceWhateverTheAxis) {
    // A car (category 1) facing a small circle (16): the pair's test distance is the car's
    // near radius plus the circle's, 86, and a circle ahead and nearer than that sets the
    // car's near bit. The circle is placed a few steps of rounding either side of 86 along
    // x, along z and slantwise, from a place where positions round; the bit must follow the
    // plain distance between the stored positions.
    const CollisionCategory& car = CollisionCategories[1];
    const CollisionCategory& circle = CollisionCategories[16];
    const float reach = circle.boundingRadius + car.nearRadius;
    ASSERT_EQ(reach, 86.0f);
    ASSERT_GT(reach, car.boundingRadius + circle.boundingRadius);
    ASSERT_GT(reach, circle.nearRadius + car.boundingRadius);

    const TlVector from = {1234.56f, 7.0f, -987.65f};
    struct Way {
        const char* name;
        TlVector dir; // unit, y 0
        TlVector across;
    } ways[] = {
        {"+x", {1, 0, 0}, {0, 0, 0}},  {"-x", {-1, 0, 0}, {0, 0, 0}},         {"+z", {0, 0, 1}, {0, 0, 0}},
        {"-z", {0, 0, -1}, {0, 0, 0}}, {"slant", {0.6f, 0, 0.8f}, {0, 0, 0}}, {"+x, 3 aside", {1, 0, 0}, {0, 0, 3}},
    };
    // Steps of one rounding unit of the stored position, outwards along the way.
    auto stepped = [](float v, float dir, int steps) {
        for (int k = 0; k < std::abs(steps); ++k) { v = std::nextafter(v, (dir > 0) == (steps > 0) ? 1e30f : -1e30f); }
        return v;
    };
    int nearCount = 0, farCount = 0;
    for (const Way& w : ways) {
        const TlVector edge = {from.x + w.dir.x * reach + w.across.x, from.y, from.z + w.dir.z * reach + w.across.z};
        for (int step = -4; step <= 4; ++step) {
            const TlVector at = {w.dir.x != 0 ? stepped(edge.x, w.dir.x, step) : edge.x, edge.y,
                                 w.dir.z != 0 ? stepped(edge.z, w.dir.z, step) : edge.z};
            initCollisionBodies(0);
            bodies.clear();
            Body* a = Make(1, from, w.dir);
            Make(16, at);
            const float dx = from.x - at.x, dy = from.y - at.y, dz = from.z - at.z;
            const bool near = std::sqrt(dx * dx + dy * dy + dz * dz) < reach;
            (near ? nearCount : farCount) += 1;
            checkCollisions();
            EXPECT_EQ(a->obj.nearMask, near ? 1u << 16 : 0u) << w.name << ", step " << step;
        }
    }
    EXPECT_GT(nearCount, 0);
    EXPECT_GT(farCount, 0);
}

// Three cars side by side facing +z: A overlaps B, and C stands just past B's reach until A
// pushes B towards it. Each pair sees its bodies where the pairs before it left them.
TEST_F(CollisionBodiesTest, ABodyPushedByOnePairMeetsTheNextWhereThePushLeftIt) {
    const TlVector a0 = {500, 0, 300}, b0 = {511, 0, 300}, c0 = {525.75f, 0, 300};
    struct State {
        TlVector position, velocity, spin;
        uint32_t contact;
    };
    auto stateOf = [](const Body* b) {
        return State{b->obj.position, b->obj.velocity, b->basis.angularVelocity, b->obj.contactMask};
    };
    auto same = [](const State& x, const State& y) {
        return std::memcmp(&x.position, &y.position, sizeof(TlVector)) == 0 &&
               std::memcmp(&x.velocity, &y.velocity, sizeof(TlVector)) == 0 &&
               std::memcmp(&x.spin, &y.spin, sizeof(TlVector)) == 0;
    };

    // A and B alone: where A leaves B.
    Body* a = Make(1, a0);
    Body* b = Make(1, b0);
    a->obj.velocity = {1.5f, 0, 0};
    checkCollisions();
    ASSERT_NE(b->obj.contactMask & 2u, 0u);
    const State bPushed = stateOf(b);
    ASSERT_GT(bPushed.position.x, b0.x);

    // B where it started and C: apart.
    initCollisionBodies(0);
    bodies.clear();
    Make(1, b0);
    Body* c = Make(1, c0);
    checkCollisions();
    ASSERT_EQ(c->obj.contactMask, 0u);

    // B where A left it and C: they meet.
    initCollisionBodies(0);
    bodies.clear();
    b = Make(1, bPushed.position);
    b->obj.velocity = bPushed.velocity;
    b->basis.angularVelocity = bPushed.spin;
    c = Make(1, c0);
    checkCollisions();
    const State cAlone = stateOf(c);
    ASSERT_NE(cAlone.contact, 0u);

    // All three in one pass: pairs A-B, A-C (apart), then B-C with B pushed.
    initCollisionBodies(0);
    bodies.clear();
    a = Make(1, a0);
    Make(1, b0);
    c = Make(1, c0);
    a->obj.velocity = {1.5f, 0, 0};
    checkCollisions();
    EXPECT_TRUE(same(stateOf(c), cAlone));
    EXPECT_EQ(c->obj.contactMask, cAlone.contact);

    // The next pass turns C about its place, so that it now reaches into B: it must be met
    // with its new corners, not those of the pass before.
    initCollisionBodies(0);
    bodies.clear();
    b = Make(1, b0);
    c = Make(1, {b0.x + 24, 0, 300});
    checkCollisions();
    ASSERT_EQ(c->obj.contactMask, 0u);
    c->basis.forward = {1, 0, 0};
    checkCollisions();
    EXPECT_NE(c->obj.contactMask, 0u);
}

// Bodies join, leave and change category between passes: each pass meets the bodies listed
// at that moment, in their categories of that moment, and leaves an owner no longer listed
// alone.
TEST_F(CollisionBodiesTest, EachPassMeetsTheBodiesListedAtThatMoment) {
    Body* a = Make(17, {0, 0, 0});
    Body* b = Make(17, {20, 0, 0});
    checkCollisions();
    ASSERT_EQ(a->obj.contactMask, 1u << 17);

    unregisterCollisionBody(&b->obj);
    b->obj.contactMask = 0xABCu; // what its owner now keeps there is its own
    b->obj.position = a->obj.position;
    const TlVector left = b->obj.position;
    Body* c = Make(16, {10, 0, 0});
    checkCollisions();
    EXPECT_EQ(a->obj.contactMask, 1u << 16) << "the body that joined";
    EXPECT_EQ(c->obj.contactMask, 1u << 17);
    EXPECT_EQ(b->obj.contactMask, 0xABCu) << "the body that left";
    EXPECT_EQ(b->obj.position.x, left.x);
    EXPECT_EQ(b->obj.playerDistance, kUnregisteredDistance);

    // c is pushed to 18 from a's centre; as a circle of 9 it still reaches a (21).
    setCollisionCategory(&c->obj, 18);
    checkCollisions();
    EXPECT_EQ(a->obj.contactMask, 1u << 18) << "the body that changed category";
    EXPECT_EQ(c->obj.contactMask, 1u << 17);

    // A player joining last is met with every body, and sets their distances.
    Body* player = Make(0, {0, 0, 400});
    checkCollisions();
    const TlVector& pp = player->obj.position;
    const TlVector& cp = c->obj.position;
    EXPECT_FLOAT_EQ(c->obj.playerDistance, std::hypot(pp.x - cp.x, pp.y - cp.y, pp.z - cp.z));
    EXPECT_EQ(b->obj.playerDistance, kUnregisteredDistance);

    // A second body in c's category: the two now meet each other too.
    Body* e = Make(18, {cp.x + 5, cp.y, cp.z});
    checkCollisions();
    EXPECT_NE(e->obj.contactMask & (1u << 18), 0u);
    EXPECT_NE(c->obj.contactMask & (1u << 18), 0u);
}

class BodyWallTest : public worldtest::CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        initCollisionBodies(0);
    }
};

TEST_F(BodyWallTest, CornersPushedOutOfASegment) {
    // The wall z = 0 from x 0 to 200 faces -z. A player facing +x at z = -5 has its left
    // corners (local x -8 is world z +3) 3 behind the wall: pushed to z = -8.
    writer.AddSegment(0, 0, 200, 0, 0, 50, false, true, 40);
    ASSERT_EQ(Load(), 1);
    Body body({50, 0, -5}, {1, 0, 0});
    ASSERT_EQ(registerCollisionBody(&body.obj, 0), 1);
    body.obj.velocity = {0, 0, 10};
    LastScrapePoint = {1e6f, 0, 0};
    checkCollisions();
    EXPECT_NEAR(body.obj.position.z, -8.0f, 1e-4f);
    EXPECT_EQ(body.obj.contactMask & kWallContactBit, kWallContactBit);
    // The impulse 12 across the wall, less its spin share: r = (21.5, 2.5, 11) from the
    // body, share = sqrt(2.5^2 + 11^2) x 0.7 / bounding radius.
    const float share = std::sqrt(2.5f * 2.5f + 11.0f * 11.0f) * 0.7f / CollisionCategories[0].boundingRadius;
    EXPECT_NEAR(body.obj.velocity.z, 10.0f - 12.0f * (1.0f - share), 1e-3f);
    EXPECT_NE(body.basis.angularVelocity.y, 0.0f);
    EXPECT_EQ(LastScrapePoint.z, body.obj.position.z);
    // Moving away from the wall: pushed, but no bounce.
    body.obj.position = {50, 0, -5};
    body.obj.velocity = {0, 0, -10};
    checkCollisions();
    EXPECT_EQ(body.obj.velocity.z, -10.0f);
}

TEST_F(BodyWallTest, AxleAgainstAPost) {
    // The axle's front end (local z 11.5) meets a post of radius 2 at z 12: reach 12, so
    // the car backs off to 12 from the post.
    writer.AddPost(50, 12, 2, 0, 50, 40);
    ASSERT_EQ(Load(), 1);
    Body body({50, 0, 0});
    ASSERT_EQ(registerCollisionBody(&body.obj, 0), 1);
    checkCollisions();
    EXPECT_NEAR(body.obj.position.z, -11.5f, 1e-4f);
    EXPECT_EQ(body.obj.contactMask, kWallContactBit);
}

TEST_F(BodyWallTest, SegmentTestEndsAndSides) {
    WallSegment s{0, -1, 0, 0, 0, 50, 0, 100, false, false};
    struct Case {
        TlVector p;
        float r;
        int hit;
        float g;
        const char* what;
    } cases[] = {
        {{50, 0, -3}, 5, 1, 3, "in front, within reach"},
        {{50, 0, 3}, 5, 1, -3, "behind, within reach"},
        {{50, 0, -6}, 5, 0, 6, "out of reach"},
        {{-3, 0, -1}, 5, 1, 1, "beside the start, within the radius"},
        {{-4.9f, 0, -4}, 5, 0, 4, "beside the start, outside the radius"},
        {{99, 0, -1}, 5, 1, 1, "just before the end"},
        {{101, 0, -1}, 5, 0, 1, "past the end"},
        {{50, 51, -1}, 5, 0, 1, "above the top"},
    };
    for (const Case& c : cases) {
        float g = 0;
        EXPECT_EQ(testWallSegment(&s, &c.p, c.r, &g), c.hit) << c.what;
        EXPECT_FLOAT_EQ(g, c.g) << c.what;
    }
}

} // namespace

namespace {

TEST_F(BodyWallTest, SegmentsHitFromBehind) {
    // The body's centre 5 behind the wall z = 0 (g = -5): a segment flagged "ignore from
    // behind" is not kept and nothing moves; an unflagged one is kept and its deepest corner
    // (z = 13, g = -13) takes the body through to z = -8.
    struct Case {
        bool ignoreFromBehind;
        float wantZ;
        uint32_t wantMask;
        const char* what;
    } cases[] = {
        {true, 5.0f, 0u, "flagged"},
        {false, -8.0f, kWallContactBit, "unflagged"},
    };
    for (const Case& c : cases) {
        course_kind = -1;
        initCourseCollision();
        writer = zvtools::CollisionImageWriter();
        writer.SetPolygonGrid(worldtest::kArcadePolyCells, worldtest::kArcadePoly);
        writer.SetWallGrid(worldtest::kArcadeWallCells, worldtest::kArcadeWall);
        writer.AddSegment(0, 0, 200, 0, 0, 50, c.ignoreFromBehind, false, 40);
        ASSERT_EQ(Load(), 1);
        initCollisionBodies(0);
        Body body({50, 0, 5}, {1, 0, 0});
        ASSERT_EQ(registerCollisionBody(&body.obj, 0), 1);
        checkCollisions();
        EXPECT_NEAR(body.obj.position.z, c.wantZ, 1e-4f) << c.what;
        EXPECT_EQ(body.obj.contactMask, c.wantMask) << c.what;
    }
}

} // namespace
