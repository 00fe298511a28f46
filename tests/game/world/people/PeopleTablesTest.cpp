// The people's table file: the kit's catalogue against what the game checks, the kit's
// own file read back, and faulty files refused whole.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/core/ProgramTables.h"
#include "game/world/people/Motion.h"
#include "tests/game/world/people/PeopleFixture.h"
#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitPeople.h"
#include "tools/kit/city/CommonImages.h"

using namespace peopletest;

namespace {

TEST(PeopleTablesTest, KitCatalogueMatchesTheGame) {
    const std::vector<ProgramTableSpec>& specs = peopleTableSpecs();
    ASSERT_EQ(specs.size(), std::size(zvkit::kPeopleTables));
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_STREQ(specs[i].tag, zvkit::kPeopleTables[i].tag);
        EXPECT_EQ(specs[i].rows, zvkit::kPeopleTables[i].rows) << specs[i].tag;
        EXPECT_EQ(specs[i].recordSize, zvkit::kPeopleTables[i].recordSize) << specs[i].tag;
    }
    zvkit::KitFiles kit;
    std::string error;
    ASSERT_TRUE(zvkit::AddPeopleTables(&kit, &error)) << error;
    std::vector<std::string> errors;
    ASSERT_TRUE(setPeopleTables(kit.Files().at("data/tables/people.tbl"), &errors)) << errors[0];
    EXPECT_EQ(peopleMotion(kMotionSetIdlePlain, 0), 0u);
    EXPECT_EQ(voiceLine(kVoiceSetHurry, 0), nullptr);
    clearPeopleTables();
}

// The kit's driver sits: every motion of his, read from the kit's motion image by the game,
// holds the body's pitch inside the bounds his sway keeps it in, near a quarter turn, with
// the chest turned back upright, so that a still taxi's driver keeps his motion's pose.
TEST_F(PeopleTest, KitDriverMotionsSitWithinTheSwaysBounds) {
    zvkit::Bytes models, motions;
    std::vector<uint32_t> list;
    std::string error;
    ASSERT_TRUE(zvkit::city::BuildCommonImages(&models, &motions, &list, &error, {})) << error;
    Place(zvkit::city::kMotionAddress, motions);
    int driverMotions = 0;
    for (const zvkit::city::PinnedMotion& p : zvkit::city::PinnedMotions()) {
        if (std::string(p.user).rfind("driver ", 0) != 0) continue;
        ++driverMotions;
        for (float frame : {0.0f, float(p.length) / 2.0f, float(p.length - 1)}) {
            MotionPose pose{};
            startMotion(p.address, &pose, frame);
            const int32_t pitch = pose.angles[kAngleBody][0];
            EXPECT_GE(pitch, 8192) << p.user << " at " << frame;
            EXPECT_LE(pitch, 20025) << p.user << " at " << frame;
            EXPECT_NEAR(pose.angles[kAngleChest][2], -16384, 1024) << p.user << " at " << frame;
        }
    }
    EXPECT_EQ(driverMotions, 17);
}

// The kit carries the customers' way into and out of the taxi and their call effects: read
// through the game's own loader, every row of those sets names a curve motion of the motion
// image long enough for the frames the game plays, and every call is an effect the kit lists.
TEST(PeopleTablesTest, KitGivesTheGetInAndGetOutMotionsAndTheCalls) {
    zvkit::KitFiles kit;
    std::string error;
    ASSERT_TRUE(zvkit::AddPeopleTables(&kit, &error)) << error;
    std::vector<std::string> errors;
    ASSERT_TRUE(setPeopleTables(kit.Files().at("data/tables/people.tbl"), &errors)) << errors[0];
    struct Case {
        PeopleMotionSet set;
        int32_t frames; // the last frame the game plays of it, plus one
    } cases[] = {{kMotionSetGetIn, 49},        {kMotionSetGetInKind35, 49}, {kMotionSetClimbSpecial, 2},
                 {kMotionSetClimbOrdinary, 2}, {kMotionSetClimbBox11, 2},   {kMotionSetClimbBox14, 2},
                 {kMotionSetClimbBox10, 2},    {kMotionSetStepAway, 13}};
    for (const Case& c : cases) {
        ASSERT_TRUE(peopleMotionSetIsCurve(c.set)) << c.set;
        for (int i = 0; i < peopleMotionSetCount(c.set); ++i) {
            const uint32_t m = peopleMotion(c.set, i);
            bool found = false;
            for (const zvkit::city::PinnedMotion& p : zvkit::city::PinnedMotions()) {
                if (p.address != m) continue;
                found = true;
                EXPECT_EQ(p.kind, zvkit::city::MotionKind::Curve) << c.set << " " << i;
                EXPECT_GE(p.length, c.frames) << c.set << " " << i;
            }
            EXPECT_TRUE(found) << "set " << c.set << " row " << i << " names no motion of the image";
        }
    }
    std::set<uint32_t> effects;
    for (const zvkit::catalogue::EffectEntry& e : zvkit::catalogue::kEffects) effects.insert(e.id);
    for (int v = 0; v < kVoiceTypes; ++v) {
        const int32_t id = personCallEffect(v);
        EXPECT_NE(id, 0) << v;
        EXPECT_TRUE(effects.count(uint32_t(id))) << v;
    }
    for (uint32_t id : {4521u, 70057u}) EXPECT_TRUE(effects.count(id)) << "turntable " << id;
    // The validator's check agrees, and catches a table that lost them.
    std::map<std::string, zvkit::Bytes> all = kit.Files();
    std::vector<zvkit::EffectRow> rows;
    for (const zvkit::catalogue::EffectEntry& e : zvkit::catalogue::kEffects) {
        zvkit::EffectRow r;
        r.id = e.id;
        r.channel = e.channel;
        r.sample = e.sample;
        r.kind = e.kind;
        rows.push_back(r);
    }
    std::string table;
    ASSERT_TRUE(zvkit::BuildEffectTable(rows, &table, &error)) << error;
    all["data/sounddata/sedata_adx.dat"] = zvkit::Bytes(table.begin(), table.end());
    EXPECT_EQ(zvkit::CheckPeopleTableFile(all.at("data/tables/people.tbl"), all), "");
    PeopleTableContent none;
    zvkit::Bytes stripped = none.Build();
    EXPECT_NE(zvkit::CheckPeopleTableFile(stripped, all), "");
    clearPeopleTables();
}

TEST_F(PeopleTest, LookupsStayInsideTheirSets) {
    PeopleTableContent t;
    t.SetMotion(kMotionSetWaveHigh, 4, 0x0C900000u);
    t.SetMotion(kMotionSetDodgeFar, 7, 0x0C900100u); // the last row of the table
    t.scripts = {{12, 0, 30}, {13, 0, 30}, {0, 0, 0}, {14, 5, 10}};
    t.SetLine(kVoiceSetWalk, 7, 3); // a script the file leaves open at its end
    t.SetLine(kVoiceSetWave, 0, 0);
    t.SetLine(kVoiceSetWave, 1, 4);  // the terminator added on load: no line
    t.SetLine(kVoiceSetWave, 2, 99); // outside the scripts
    UseTables(t);
    EXPECT_EQ(peopleMotion(kMotionSetWaveHigh, 4), 0x0C900000u);
    EXPECT_EQ(peopleMotion(kMotionSetWaveHigh, 5), 0u);
    EXPECT_EQ(peopleMotion(kMotionSetWaveHigh, -1), 0u);
    EXPECT_EQ(peopleMotion(kMotionSetDodgeFar, 7), 0x0C900100u);
    EXPECT_EQ(peopleMotion(kPeopleMotionSetCount, 0), 0u);
    const VoiceScriptEntry* open = voiceLine(kVoiceSetWalk, 7);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open[0].voice, 14);
    EXPECT_EQ(open[1].voice, 0); // closed by the loader
    EXPECT_EQ(voiceLine(kVoiceSetWave, 0)->voice, 12);
    EXPECT_EQ(voiceLine(kVoiceSetWave, 1), nullptr);
    EXPECT_EQ(voiceLine(kVoiceSetWave, 2), nullptr);
    EXPECT_EQ(voiceLine(kVoiceSetWave, 16), nullptr);
    EXPECT_EQ(personParts(kPersonKindCount), nullptr);
    EXPECT_EQ(personKind(-1), nullptr);
}

TEST(PeopleTablesTest, FaultyFilesLeaveNoTables) {
    PeopleTableContent good;
    struct Case {
        const char* name;
        PeopleTableContent content;
    } cases[4] = {
        {"short part table", good}, {"oversized voice lines", good}, {"no rider data", good}, {"no face timing", good}};
    cases[0].content.parts.pop_back();
    cases[1].content.lines.push_back(-1);
    cases[2].content.rider.clear();
    cases[3].content.faces.clear();
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(setPeopleTables(c.content.Build(), &errors)) << c.name;
        EXPECT_FALSE(errors.empty()) << c.name;
        EXPECT_FALSE(peopleTablesLoaded()) << c.name;
        EXPECT_EQ(personParts(0), nullptr) << c.name;
    }
    EXPECT_FALSE(setPeopleTables({'Z', 'V'}));
    clearPeopleTables();
}

} // namespace
