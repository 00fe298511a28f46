// Driver select's scene on real Mesa with the kit's own data: the table file as the kit
// writes it (the drivers' people and motions appended to the kit's images, the taxis and the
// bike it names), the frame counts the select states take from it, the pose blend's two
// ends, the car row with and without the bike, and malformed files refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/DriverSelectScene.h"
#include "game/world/people/Motion.h"
#include "game/world/people/PeopleTables.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/KitDriverSelect.h"
#include "tools/kit/KitPeople.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/city/CommonImages.h"

namespace {

struct KitData {
    zvkit::Bytes models, motions, table, people;
    zvkit::DriverSelectKit at;
    std::string error;
};

// The kit's images and tables, built once per program as the generator builds them.
const KitData& Kit() {
    static const KitData kit = [] {
        KitData k;
        std::vector<uint32_t> list;
        if (!zvkit::city::BuildCommonImages(&k.models, &k.motions, &list, &k.error,
                                            {zvkit::CityLifeAppend(), zvkit::DriverSelectAppend(&k.at)}))
            return k;
        k.table = zvkit::BuildDriverSelectTables(k.at);
        zvkit::KitFiles files;
        if (zvkit::AddPeopleTables(&files, &k.error)) k.people = files.Files().at("data/tables/people.tbl");
        return k;
    }();
    return kit;
}

uint32_t Le32(const zvkit::Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(zvkit::Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The first record of a table of the file.
size_t RowOf(const zvkit::Bytes& file, const char* tag) {
    for (uint32_t i = 0; i < Le32(file, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (std::strncmp(reinterpret_cast<const char*>(&file[e]), tag, 32) == 0) return Le32(file, e + 40);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

bool Yellow(uint32_t p) { return (p >> 24) > 150 && ((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) < 80; }
// The drivers' clothes (blue) and skin.
bool Driver(uint32_t p) {
    const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
    return b > r + 60 || (r > 150 && g > 100 && b > 70 && r > b + 30);
}

constexpr uint32_t kBackground = 0x20202000u;

class DriverSceneTest : public gfxtest::MesaFrameFixture {
protected:
    static constexpr int kW = kSize;
    void SetUp() override {
        ASSERT_FALSE(Kit().table.empty()) << Kit().error;
        ASSERT_FALSE(Kit().people.empty()) << Kit().error;
        StartFrame(true);
        if (HasFatalFailure()) return;
        tlInitDrawBuffers(nullptr, 0, 0);
        FrameBufferWidth = FrameBufferHeight = kSize;
        std::memcpy(tlToHostAddress(zvkit::city::kCommonModelAddress), Kit().models.data(), Kit().models.size());
        std::memcpy(tlToHostAddress(zvkit::city::kMotionAddress), Kit().motions.data(), Kit().motions.size());
        ASSERT_TRUE(setPeopleTables(Kit().people));
        ASSERT_TRUE(setDriverSelectTables(Kit().table));
        initDriverSelectScene();
        tlSetColor(1.0f, 1.0f, 1.0f);
    }
    void TearDown() override {
        clearDriverSelectTables();
        clearPeopleTables();
        FrameBufferWidth = FrameBufferHeight = 0;
        MesaFrameFixture::TearDown();
    }

    // One frame of the scene as driver select sets up its camera; the pixels read back.
    std::vector<uint32_t> Frame(int driver, int state, float choosing, int pose, int blend, int bike = 0,
                                float slide = 0.0f) {
        BeginSceneFrame();
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        tlSetPerspective(7464, 1.0f, 3.0f, 15000.0f);
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        TlVector eye{0.0f, 0.0f, 0.0f};
        const TlVector target{0.0f, 0.0f, 10.0f}, up{0.0f, 1.0f, 0.0f};
        tlLookAtUp(&eye, &target, &up);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlUpdateModelView();
        drawDriverSelectScene(driver, state, choosing, pose, blend, bike, slide);
        queued = tlGetModelCount();
        return EndSceneFrame();
    }
    // A frame on the scene's background; what was drawn in it, read back row by row.
    void BeginSceneFrame() {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF202020u, 0xFF202020u, 0xFF202020u); // kBackground
        tlDrawBackground();
    }
    std::vector<uint32_t> EndSceneFrame() {
        tlFlush();
        render->EndFrame();
        EXPECT_GL_OK();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) pixels.push_back(ScreenPixel(x, y));
        return pixels;
    }
    int queued = 0;
    static int Count(const std::vector<uint32_t>& px, bool (*match)(uint32_t), int x0 = 0, int x1 = kSize) {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = x0; x < x1; ++x) n += match(px[size_t(y * kSize + x)]) ? 1 : 0;
        return n;
    }
};

// The unlock notice's bike before its own camera: drawn in the middle of the screen,
// smaller while it is still pushed back, and turned by its yaw.
TEST_F(DriverSceneTest, TheUnlockNoticeShowsTheBikeBeforeItsOwnCamera) {
    auto frame = [this](int32_t yaw, float offset) {
        BeginSceneFrame();
        drawUnlockNoticeBike(yaw, 0, offset);
        return EndSceneFrame();
    };
    auto drawn = [](const std::vector<uint32_t>& px) {
        int n = 0;
        for (uint32_t p : px) n += p != kBackground;
        return n;
    };
    const std::vector<uint32_t> settled = frame(0, 0.0f);
    EXPECT_GT(drawn(settled), 40) << "the bike faces the player";
    EXPECT_LT(drawn(frame(0, kUnlockBikeStartOffset)), drawn(settled)) << "farther while spinning";
    EXPECT_NE(frame(0x4000, 0.0f), settled) << "turned a quarter";
}

TEST_F(DriverSceneTest, TheDriverStandsBeforeTheRowOfTaxisAndTheBikeTakesTheFourthPlace) {
    const std::vector<uint32_t> taxis = Frame(0, 0, 10.0f, 0, 0);
    EXPECT_GT(queued, 20) << "floor, four bodies and their wheels, the driver's sixteen parts";
    int drawn = 0;
    for (uint32_t p : taxis) drawn += p != kBackground;
    EXPECT_GT(drawn, kSize * kSize / 3) << "the floor under the lower half";
    EXPECT_GT(Count(taxis, Driver), 20) << "the driver in front";
    // The four taxis' bodies across the row; where the fourth stands (the side of the row
    // that changes when the bike is shown) the bike's narrow body is less yellow.
    const std::vector<uint32_t> bike = Frame(0, 0, 10.0f, 0, 0, 1);
    const int half = kSize / 2;
    const int taxisLeft = Count(taxis, Yellow, 0, half), taxisRight = Count(taxis, Yellow, half, kSize);
    const int bikeLeft = Count(bike, Yellow, 0, half), bikeRight = Count(bike, Yellow, half, kSize);
    EXPECT_GT(taxisLeft, 40);
    EXPECT_GT(taxisRight, 40);
    EXPECT_TRUE((bikeLeft == taxisLeft) != (bikeRight == taxisRight)) << "one side changes";
    const int changed = bikeLeft == taxisLeft ? bikeRight : bikeLeft,
              before = bikeLeft == taxisLeft ? taxisRight : taxisLeft;
    EXPECT_LT(changed, before);
    EXPECT_GT(changed, 0) << "the bike is drawn";
    // Slid by its offset, the row leaves the middle of the screen.
    const std::vector<uint32_t> slid = Frame(0, 0, 10.0f, 0, 0, 1, 480.0f);
    EXPECT_NE(Count(slid, Yellow, 0, half), bikeLeft);
    // Each driver is drawn; a driver outside 0-3 draws nothing.
    for (int d = 1; d < 4; ++d) EXPECT_GT(Count(Frame(d, 0, 0.0f, 0, 0), Driver), 20) << d;
    EXPECT_EQ(Count(Frame(4, 0, 0.0f, 0, 0), Yellow), 0);
}

TEST_F(DriverSceneTest, TheBlendStartsAtTheChoosingPoseAndEndsOnTheChosenMotionsFirstFrame) {
    constexpr float kChoosing = 7.0f;
    for (int d : {0, 2}) {
        const int blend = d == 0 ? 15 : 3;
        const std::vector<uint32_t> choosing = Frame(d, 1, kChoosing, 0, blend);
        const std::vector<uint32_t> start = Frame(d, 2, kChoosing, 0, blend);
        const std::vector<uint32_t> end = Frame(d, 2, kChoosing, blend, blend);
        const std::vector<uint32_t> chosen = Frame(d, 3, kChoosing, 0, blend);
        EXPECT_EQ(start, choosing) << d;
        EXPECT_EQ(end, chosen) << d;
        EXPECT_NE(choosing, chosen) << d << ": the two motions differ";
        if (blend > 2) {
            const std::vector<uint32_t> middle = Frame(d, 2, kChoosing, blend / 2, blend);
            EXPECT_NE(middle, choosing) << d;
            EXPECT_NE(middle, chosen) << d;
        }
    }
    // The chosen motion holds its last frame.
    const int last = getDriverMotionFrames(1, 1) - 1;
    EXPECT_EQ(Frame(1, 3, 0.0f, last, 8), Frame(1, 3, 0.0f, last + 19, 8));
    EXPECT_NE(Frame(1, 3, 0.0f, last, 8), Frame(1, 3, 0.0f, 0, 8));
}

TEST_F(DriverSceneTest, MotionFramesComeFromTheTable) {
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(getDriverMotionFrames(d, 0), zvkit::kKitChoosingRecords[d] - 1) << d;
        EXPECT_EQ(getDriverMotionFrames(d, 1), zvkit::kKitChosenRecords[d] - 1) << d;
    }
    EXPECT_EQ(getDriverMotionFrames(0, 1), 60) << "driver 0's chosen motion keeps the road's timing";
    EXPECT_EQ(getDriverMotionFrames(-1, 1), 0);
    EXPECT_EQ(getDriverMotionFrames(4, 1), 0);
    // A row naming no baked motion (a curve motion or nothing) gives no frames.
    zvkit::Bytes other = Kit().table;
    Put32(&other, RowOf(other, "DriverSelect") + 8, 0x0C880000u);
    ASSERT_TRUE(setDriverSelectTables(other));
    EXPECT_EQ(getDriverMotionFrames(0, 1), 0);
    clearDriverSelectTables();
    EXPECT_EQ(getDriverMotionFrames(0, 1), 0) << "no table, no motion";
}

TEST_F(DriverSceneTest, AMalformedFileIsRefusedWholeAndTheSceneKeepsWhatItHad) {
    const zvkit::Bytes good = Kit().table;
    const size_t drivers = RowOf(good, "DriverSelect"), scene = RowOf(good, "DriverSelectScene");
    const float nan = std::nanf("");
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"person type past the kinds", drivers + 36 * 2, 59},
        {"negative person type", drivers, 0xFFFFFFFFu},
        {"choosing motion outside the motion image", drivers + 4, 0x0C390000u},
        {"chosen motion of none", drivers + 36 * 3 + 8, 0},
        {"taxi model outside the model images", drivers + 12, 0x0CB40000u},
        {"misaligned bike model", scene, 0x0C3B7C12u},
        {"driver place not finite", drivers + 16, nanBits},
        {"row slide not finite", scene + 32, nanBits},
        {"a table with three drivers", 16 + 32, 3},
        {"a record size of its own", 16 + 48 + 36, 32},
        {"a directory past the end", 8, 1000},
    };
    for (const Case& c : cases) {
        zvkit::Bytes bad = good;
        Put32(&bad, c.at, c.value);
        std::vector<std::string> errors;
        EXPECT_FALSE(setDriverSelectTables(bad, &errors)) << c.what;
        EXPECT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(getDriverMotionFrames(0, 1), 60) << c.what << ": the accepted file stays";
    }
    zvkit::Bytes cut(good.begin(), good.begin() + 40);
    EXPECT_FALSE(setDriverSelectTables(cut));
    EXPECT_FALSE(setDriverSelectTables({}));
    ASSERT_NE(driverSelectTables(), nullptr);

    // With no file taken the scene draws nothing and the states take no motion frames.
    clearDriverSelectTables();
    EXPECT_FALSE(setDriverSelectTables(cut));
    EXPECT_EQ(driverSelectTables(), nullptr);
    const std::vector<uint32_t> empty = Frame(0, 0, 0.0f, 0, 0);
    EXPECT_EQ(Count(empty, Yellow) + Count(empty, Driver), 0);
}

TEST(DriverSelectKitTest, TheValidatorNamesRowsThatPointOutsideTheImages) {
    ASSERT_FALSE(Kit().table.empty()) << Kit().error;
    std::map<std::string, zvkit::Bytes> files = {{"data/data_little/polhx0.bin", Kit().models},
                                                 {"data/data_little/mothx.bin", Kit().motions},
                                                 {"data/tables/carselect.tbl", Kit().table}};
    std::vector<std::string> problems;
    zvkit::ValidateDriverSelectTables(files, &problems);
    EXPECT_TRUE(problems.empty()) << problems[0];
    const size_t drivers = RowOf(Kit().table, "DriverSelect");
    for (const auto& [at, value] : std::vector<std::pair<size_t, uint32_t>>{
             {drivers + 4, Kit().at.chosen[0] + 4}, {drivers + 12, 0x0C5DFFF0u}, {drivers + 36, 77}}) {
        files["data/tables/carselect.tbl"] = Kit().table;
        Put32(&files["data/tables/carselect.tbl"], at, value);
        problems.clear();
        zvkit::ValidateDriverSelectTables(files, &problems);
        EXPECT_EQ(problems.size(), 1u) << at;
    }
}

} // namespace
