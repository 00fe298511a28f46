// The people's table file: the kit's catalogue against what the game checks, the kit's
// own file read back, and faulty files refused whole.
#include <gtest/gtest.h>

#include "game/app/flow/ProgramTables.h"
#include "tests/game/world/people/PeopleFixture.h"
#include "tools/kit/KitPeople.h"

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
