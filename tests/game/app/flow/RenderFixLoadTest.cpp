// The render fixes fed by the course loader: the course's kind is the texture set the
// material hooks read, and the land picture that arrives in slot 122 is the stage the
// reload hook replaces pictures by.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/core/CourseTables.h"
#include "game/emulation/storage/Adxf.h"
#include "game/emulation/texpack/tlRenderFix.h"
#include "tests/game/emulation/texpack/TexPackTestUtil.h"
#include "tests/support/FixedStepHost.h"
#include "tools/afs/AfsWriter.h"

namespace {

constexpr int kLandSlot = 122;

class RenderFixLoadTest : public packtest::TexPackFixture {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        packtest::TexPackFixture::SetUp();
        tlRegisterRenderHooks();
        ADXF_FreeAllPartitions();
        read_error_count = 0;
        game_mode = GAME_MODE_IN_GAME;
        play_mode = 1;
        course_kind = 1;
        // Every land picture is a 2 x 2 RGB565 texture, the slot's own description.
        zvtools::AfsWriter land;
        for (int i = 0; i < 41; ++i) land.Add(std::vector<uint8_t>(8, uint8_t(i)));
        WriteData("landhx1.afs", land.Build());
        WriteData("landhx2.afs", land.Build());
        // The replacement of id 108, 4 texels wide.
        zvtools::PakWriter pak;
        pak.Add("3tex_1.dds", "3tex_1.dds", packtest::Png(4, 4, 0x08, 0, 0));
        WritePack("common.pak", pak);
        tlLoadNewTexturePacks();
        TlTextureDesc d;
        d.width = 2;
        d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_RGB565);
        d.data = kLandStagingAddress;
        gfxtest::ConsoleMemory::Put16(kLandStagingAddress, {0xF800, 0xF800, 0xF800, 0xF800});
        tlDispStripLoadTexture(kLandSlot, &d);
    }
    void TearDown() override {
        stop_area_streaming();
        reset_area_streaming();
        clear_stage_tables();
        ADXF_FreeAllPartitions();
        tlSetMipmapHook(nullptr);
        tlSetTextureLoadedHook(nullptr);
        tlSetTextureReloadedHook(nullptr);
        packtest::TexPackFixture::TearDown();
        play_mode = 0;
        course_kind = 0;
        zvtest::EndFixedStepHost();
    }
    // The course load of the stage loader: models, archive, then the course data (which
    // starts the land stream with picture 0).
    static void LoadCourse(int kind) {
        course_kind = kind;
        load_course_models(kind, 0);
        select_course_archive(kind);
        int calls = 0;
        while (load_course_data(kind) != 1 && ++calls < 10) {}
    }
    int LandWidth() const {
        const packtest::FileCreate* create = device->CreateOf(Slot(kLandSlot)->texture);
        return create != nullptr ? create->width : 0;
    }
};

TEST_F(RenderFixLoadTest, TheCourseLoadSetsTheTextureSetTheMaterialHooksRead) {
    struct Case {
        int kind;
        bool filterSkips; // 0x0CBF8460 is skipped in set 1 only
        bool unlit;       // 0x0CB41820 loses its lighting in set 0 only
        int value;        // 0x0CB43DA0 adds 3 in set 2 only
    };
    const Case cases[] = {{1, true, false, 10}, {0, false, true, 10}, {2, false, false, 13}};
    for (const Case& c : cases) {
        LoadCourse(c.kind);
        EXPECT_EQ(CourseTextureSet, c.kind);
        char skipRest = 0;
        int extra = 0;
        EXPECT_EQ(tlFixMaterialFilter(0x0CBF8460, &skipRest, &extra, nullptr, 0.0f), c.filterSkips) << c.kind;
        char lighting = 1;
        tlFixLighting(0, 0x0CB41820, &lighting);
        EXPECT_EQ(lighting == 0, c.unlit) << c.kind;
        int value = 10;
        tlFixMaterialValue(0x0CB43DA0, 0, &value);
        EXPECT_EQ(value, c.value) << c.kind;
    }
}

TEST_F(RenderFixLoadTest, TheLandPictureThatArrivesIsTheStageOfTheReloadHook) {
    LoadCourse(1);
    EXPECT_EQ(StageIndex, 0) << "the course data starts the land stream with picture 0";
    EXPECT_EQ(LandWidth(), 0) << "set 1 has no row for stage 0: the console picture stays";

    ASSERT_EQ(request_land_texture(3), 0);
    update_land_streaming();
    EXPECT_EQ(land_entry, 3);
    EXPECT_EQ(StageIndex, 3);
    EXPECT_EQ(LandWidth(), 4) << "set 1, stage 3: the picture of id 108";

    ASSERT_EQ(request_land_texture(2), 0);
    update_land_streaming();
    EXPECT_EQ(StageIndex, 2);
    EXPECT_EQ(LandWidth(), 0);

    reset_area_streaming();
    EXPECT_EQ(StageIndex, -1) << "no picture is known once the stream is reset";
}

} // namespace
