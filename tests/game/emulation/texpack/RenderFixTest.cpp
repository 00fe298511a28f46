// The render-fix hooks: their tables read back, each hook's cases as a table, the material
// patch written into the emulated memory (and refused where it would run past it), the
// alternating value rules and their reset, and the after-load and after-reload replacements
// through the texture manager with pack images, missing images and broken ones.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/texpack/tlRenderFix.h"
#include "tests/game/emulation/texpack/TexPackTestUtil.h"

namespace {

using gfxtest::ConsoleMemory;
using packtest::Png;

TEST(RenderFixTables, RowsReadBack) {
    const TlAfterLoadRow* load = tlGetAfterLoadTable();
    EXPECT_EQ(kTlAfterLoadRows, 22);
    EXPECT_EQ(load[0].address, 0x0CBFAC80u);
    EXPECT_EQ(load[0].id, 121);
    EXPECT_EQ(load[4].address, 0x0CC46F80u);
    EXPECT_EQ(load[4].id, 114);
    EXPECT_EQ(load[19].address, 0x0CBED7E0u);
    EXPECT_EQ(load[19].id, 104);
    EXPECT_EQ(load[21].address, 0x0CBFDF60u);
    EXPECT_EQ(load[21].id, 117);

    const TlAfterReloadRow* reload = tlGetAfterReloadTable();
    EXPECT_EQ(kTlAfterReloadRows, 10);
    // Columns are course texture set, stage, address and id. A row with -1 as address applies to
    // whatever texture is reloaded in that course and stage, while the first three rows also
    // demand the address. Two of them lead to the same id, 118.
    const TlAfterReloadRow expected[kTlAfterReloadRows] = {
        {0, 8, 0x0CE98000, 118}, {1, 1, 0x0CE98000, 118}, {0, 10, 0x0CE98000, 124}, {1, 3, -1, 108}, {0, 14, -1, 107},
        {1, 5, -1, 110},         {0, 12, -1, 105},        {0, 13, -1, 106},         {1, 4, -1, 109}, {0, 21, -1, 103},
    };
    for (int i = 0; i < kTlAfterReloadRows; ++i) {
        EXPECT_EQ(reload[i].courseTextureSet, expected[i].courseTextureSet) << i;
        EXPECT_EQ(reload[i].stage, expected[i].stage) << i;
        EXPECT_EQ(reload[i].address, expected[i].address) << i;
        EXPECT_EQ(reload[i].id, expected[i].id) << i;
    }
}

TEST(RenderFixHooks, Mipmap) {
    struct Case {
        int w, h;
        TlConsoleAddress data;
        int mip;
    };
    // Three kinds of case are mixed here. Small textures are decided by address, textures with
    // address 0 by size alone: 64 x 16 and 16 x 33 give 1, 32 x 32 gives 0, so a side must exceed
    // 32. The last case is one byte off a known address and gives 0.
    const Case cases[] = {
        {16, 16, 0x0CB7AB80, 1}, // bit 0x800 is not looked at for this address
        {16, 16, 0x0CB7A380, 1}, {16, 16, 0x0CB704A0, 1}, {16, 16, 0x0CB70CA0, 1},
        {16, 16, 0x0CB714A0, 1}, {16, 16, 0x0CB71CA0, 0}, // no mask for the exact addresses
        {16, 16, 0x0CB53940, 1}, {16, 16, 0x0CB54140, 1}, {64, 16, 0, 1},
        {16, 33, 0, 1},          {32, 32, 0, 0},          {1, 1, 0x0CB7A381, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(tlFixMipmap(c.w, c.h, c.data), c.mip) << std::hex << c.data;
}

TEST(RenderFixHooks, ShadowCullLightingAndMode) {
    for (uintptr_t model : {0x0C5FD7D0u, 0x0C603EB0u, 0x0C6DB800u}) {
        // Starts as the opposite of the expected result, so a hook that writes nothing fails.
        uint8_t invert = 0;
        tlFixShadow(model, &invert);
        EXPECT_EQ(invert, 1) << std::hex << model;
    }
    // A model four bytes off must turn a 1 back into 0: the hook writes its answer for unknown
    // models too and does not just leave the caller's value.
    uint8_t invert = 1;
    tlFixShadow(0x0C5FD7D4, &invert);
    EXPECT_EQ(invert, 0);
    // A missing output is allowed; the call only has to return.
    tlFixShadow(0x0C5FD7D0, nullptr);

    // Either the model or the texture is enough to give 1. The third call moves both four bytes
    // off and falls back to 0.
    EXPECT_EQ(tlFixCullMode(0x0C46BAB8, 0), 1);
    EXPECT_EQ(tlFixCullMode(0, 0x0CC2B580), 1);
    EXPECT_EQ(tlFixCullMode(0x0C46BAB8 + 4, 0x0CC2B584), 0);

    struct LightCase {
        int set;
        uintptr_t model;
        TlConsoleAddress texture;
        char lighting;
    };
    // Texture 0x0CB41820 switches lighting off in course set 0 but not in set 1, so the address
    // alone does not decide. The last case has a model eight bytes past a known one, which leaves
    // the 1 as it was.
    const LightCase lights[] = {
        {0, 0x0C462698, 0, 0}, {2, 0x0C5E9BB0, 0, 0}, {0, 0, 0x0CB41820, 0},
        {1, 0, 0x0CB41820, 1}, {0, 0x0C4626A0, 0, 1},
    };
    for (const LightCase& c : lights) {
        CourseTextureSet = c.set;
        char lighting = 1;
        tlFixLighting(c.model, c.texture, &lighting);
        EXPECT_EQ(lighting, c.lighting) << std::hex << c.model << " " << c.texture;
    }
    // The course set is a global that other hooks read as well, so each test that changes it puts
    // it back to 0.
    CourseTextureSet = 0;

    // True comes with both outputs written. The miss further down returns false and has to leave 2
    // and 7 untouched, so a caller may pass its live values.
    for (TlConsoleAddress t : {0x0CC2E340u, 0x0CB63080u}) {
        int mode = 2, value = 7;
        EXPECT_TRUE(tlFixMaterialMode(t, &mode, &value));
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(value, 240);
    }
    int mode = 2, value = 7;
    EXPECT_FALSE(tlFixMaterialMode(0x0CC2E344, &mode, &value));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(value, 7);
}

TEST(RenderFixHooks, MaterialValueRules) {
    struct Case {
        int set;
        TlConsoleAddress texture;
        uintptr_t model;
        int before, after;
    };
    // Texture 0x0CB8FCE0 gives 102 in course set 2 but keeps the 5 in set 1, and four bytes
    // further on nothing matches. Model 0x0C627F40 gives 0 even together with that texture, where
    // 102 would otherwise come out, and it does so in set 0 without a texture too.
    const Case cases[] = {
        {2, 0x0CB43DA0, 0, 5, 8}, {2, 0x0CB53940, 0, 5, 1},          {2, 0x0CB6D600, 0, 5, 14},
        {2, 0x0CB86180, 0, 5, 1}, {2, 0x0CB8FCE0, 0, 5, 102},        {1, 0x0CB8FCE0, 0, 5, 5},
        {2, 0x0CB8FCE4, 0, 5, 5}, {2, 0x0CB8FCE0, 0x0C627F40, 5, 0}, {0, 0, 0x0C627F40, 9, 0},
    };
    for (const Case& c : cases) {
        CourseTextureSet = c.set;
        int value = c.before;
        tlFixMaterialValue(c.texture, c.model, &value);
        EXPECT_EQ(value, c.after) << std::hex << c.texture;
    }
    CourseTextureSet = 0;
}

TEST(RenderFixHooks, AlternatingValuesRestartAtEveryLogicStep) {
    // The test brings its own rules so that it does not depend on the real tables. The first two
    // add 3 on every second call, the third replaces the value by its toggle's state.
    const TlMaterialValueRule rules[] = {
        {1, 0x1000, TL_VALUE_ADD_EVERY_SECOND_CALL, 3},
        {1, 0x2000, TL_VALUE_ADD_EVERY_SECOND_CALL, 3},
        {1, 0x3000, TL_VALUE_SECOND_TOGGLE, 0},
    };
    CourseTextureSet = 1;
    // The argument comes back unchanged, whatever the reset does to the toggles.
    EXPECT_EQ(tlResetRenderFixToggles(42), 42);
    std::vector<int> added, bits;
    for (int i = 0; i < 4; ++i) {
        int v = 10;
        // The two addresses share the first toggle.
        tlApplyMaterialValueRules(rules, 3, i % 2 ? 0x2000 : 0x1000, 0, &v);
        added.push_back(v - 10);
        // Starting from 7 and ending at 0 or 1 shows that this rule overwrites the value. It also
        // keeps its own toggle: it alternates in step although the adding rules are called in
        // between.
        int b = 7;
        tlApplyMaterialValueRules(rules, 3, 0x3000, 0, &b);
        bits.push_back(b);
    }
    // The calls go to 0x1000, 0x2000, 0x1000, 0x2000. With a toggle per address the result would
    // be 0, 0, 3, 3; sharing one gives 0, 3, 0, 3.
    EXPECT_EQ(added, (std::vector<int>{0, 3, 0, 3}));
    EXPECT_EQ(bits, (std::vector<int>{0, 1, 0, 1}));
    int v = 10;
    // Four calls in the loop brought the toggle back to its start, so this fifth one adds nothing
    // and leaves the next call due to add 3.
    tlApplyMaterialValueRules(rules, 3, 0x1000, 0, &v); // toggle now 1
    tlResetRenderFixToggles(0);
    v = 10;
    tlApplyMaterialValueRules(rules, 3, 0x1000, 0, &v);
    // Without the reset in between this would be 13.
    EXPECT_EQ(v, 10);
    // The call before left the toggle half way; the state outlives the test, so it is cleared for
    // whichever test runs next.
    tlResetRenderFixToggles(0);
    CourseTextureSet = 0;
}

TEST(RenderFixHooks, MaterialFlagsLeaveKnownMaterialsAlone) {
    // Starts at 1 so that the 0 below must have been written by the call.
    size_t count = 1;
    tlGetMaterialFlagsRules(&count);
    EXPECT_EQ(count, 0u);
    uint8_t punch = 1, flag = 1;
    int value = 5;
    // With an empty rule list there is nothing to match, so all three outputs keep what the caller
    // put in.
    tlFixMaterialFlags(0x0CB43DA0, 0x0C400000, &punch, &flag, &value);
    EXPECT_EQ(punch, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(value, 5);
}

// Runs each test between library start and shutdown, because the material records are written into
// the emulated memory. The course set is reset in TearDown, which also runs after an ASSERT has
// left a test early.
class MaterialFilterTest : public ::testing::Test {
protected:
    void SetUp() override { tlInitLibraryHX(); }
    void TearDown() override {
        tlShutdownLibrary();
        CourseTextureSet = 0;
    }
    // Takes the four bytes as a little-endian word and reads its bits as a float, so the values
    // can be compared exactly.
    static float FloatAt(const uint8_t* p) { return std::bit_cast<float>(zv::emu::LoadLE32(p)); }
};

TEST_F(MaterialFilterTest, SkipsAndPatches) {
    struct Case {
        int set;
        TlConsoleAddress texture;
        float value;
        bool skip;
        char skipRest;
        int extra;
        bool patched;
    };
    // Four outcomes are covered. Some textures are skipped by address and course set alone.
    // 0x0CBFDF60 in set 1 and 0x0CC0B3A0 in set 0 are patched when the value is the one that
    // belongs to them, which raises extra by 3. With another value, even the other texture's, they
    // are skipped and skipRest becomes 1. In any other set nothing happens.
    const Case cases[] = {
        {1, 0x0CBF8460, 0.0f, true, 0, 0, false},           {1, 0x0CBF91C0, 0.0f, true, 0, 0, false},
        {0, 0x0CC058A0, 0.0f, true, 0, 0, false},           {0, 0x0CC06600, 0.0f, true, 0, 0, false},
        {0, 0x0CBF8460, 0.0f, false, 0, 0, false},          {2, 0x0CC058A0, 0.0f, false, 0, 0, false},
        {1, 0x0CBFDF60, 1.0f, true, 1, 0, false},           {0, 0x0CC0B3A0, 1149440896.0f, true, 1, 0, false},
        {1, 0x0CBFDF60, 1149440896.0f, false, 0, 3, true},  {0, 0x0CC0B3A0, 1182525568.0f, false, 0, 3, true},
        {2, 0x0CBFDF60, 1149440896.0f, false, 0, 0, false},
    };
    const TlConsoleAddress record = 0x0C600000;
    uint8_t* material = ConsoleMemory::At(record);
    for (const Case& c : cases) {
        // All cases use the same record, so it is cleared each time; otherwise the floats of an
        // earlier patch would make a later unpatched case look patched.
        std::memset(material, 0, 400);
        zv::emu::StoreLE32(material + 76, 320); // strips up to byte 400
        CourseTextureSet = c.set;
        char skipRest = 0;
        int extra = 0;
        EXPECT_EQ(tlFixMaterialFilter(c.texture, &skipRest, &extra, material, c.value), c.skip)
            << std::hex << c.texture;
        EXPECT_EQ(skipRest, c.skipRest) << std::hex << c.texture;
        EXPECT_EQ(extra, c.extra) << std::hex << c.texture;
        // Byte 92 is the first of the eight patched floats and was cleared above, so any value
        // other than zero there comes from the patch.
        EXPECT_EQ(FloatAt(material + 92) != 0.0f, c.patched) << std::hex << c.texture;
    }
    // The last patched case: eight floats, nothing between them touched.
    CourseTextureSet = 0;
    std::memset(material, 0, 400);
    zv::emu::StoreLE32(material + 76, 320);
    char skipRest = 0;
    // Starts at 1 and must end at 4: the patch adds 3 to what the caller already has and does not
    // set it.
    int extra = 1;
    ASSERT_FALSE(tlFixMaterialFilter(0x0CC0B3A0, &skipRest, &extra, material, 1182525568.0f));
    EXPECT_EQ(extra, 4);
    // Two groups of four floats, 32 bytes apart within a group, with a step of 40 from 188 to 228
    // between the groups. The last float occupies bytes 324 to 327.
    const size_t offsets[8] = {92, 124, 156, 188, 228, 260, 292, 324};
    const float values[8] = {-1166.284f, -1181.619f, -1166.284f, -1181.619f,
                             -1123.583f, -1158.583f, -1123.583f, -1158.583f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(FloatAt(material + offsets[i]), values[i]) << offsets[i];
    // Byte 96 follows directly on the first float and byte 328 on the last, so a write that is too
    // wide or one float too many would show here.
    EXPECT_EQ(zv::emu::LoadLE32(material + 96), 0u);
    EXPECT_EQ(zv::emu::LoadLE32(material + 328), 0u);
}

// The patch stays inside the material's own strip region, and inside the emulated memory for
// a record there; a record in host memory (a course area parsed where its archive holds it)
// is patched as far as its region reaches.
TEST_F(MaterialFilterTest, PatchStaysInsideTheMaterialsRegion) {
    struct Case {
        const char* name;
        bool inMemory;
        size_t bytes;        // of the record and what follows it
        uint32_t stripBytes; // the record's strip region after its 80 bytes
        bool patched;
    };
    // The last float ends at byte 328, and 80 + 248 = 328 is just enough, while 80 + 244 = 324
    // stops right before it. In the last case the region claims 1000 bytes, but the memory ends
    // 300 bytes after the record's start, so the claim by itself must not be believed.
    const Case cases[] = {
        {"host record, region reaching the last float", false, 328, 248, true},
        {"host record, region one float short", false, 328, 244, false},
        {"host record without strips", false, 80, 0, false},
        {"emulated record, region reaching the last float", true, 400, 248, true},
        {"emulated record, region past the end of memory", true, 300, 1000, false},
    };
    CourseTextureSet = 1;
    for (const Case& c : cases) {
        std::vector<uint8_t> host(c.bytes, 0);
        // Counting back from the end of memory puts the record's last byte on the memory's last
        // byte, so the memory's own limit is what gets tested. Host records live in a vector of
        // exactly the given size.
        uint8_t* material = c.inMemory ? ConsoleMemory::At(kTlConsoleMemoryEnd - uint32_t(c.bytes)) : host.data();
        std::memset(material, 0, c.bytes);
        zv::emu::StoreLE32(material + 76, c.stripBytes);
        char skipRest = 0;
        int extra = 0;
        // A refused patch is reported like a wrong value: the call returns true, skipRest becomes
        // 1 and extra stays as it was.
        EXPECT_EQ(tlFixMaterialFilter(0x0CBFDF60, &skipRest, &extra, material, 1149440896.0f), !c.patched) << c.name;
        EXPECT_EQ(skipRest, c.patched ? 0 : 1) << c.name;
        EXPECT_EQ(extra, c.patched ? 3 : 0) << c.name;
        // The check must stay behind this condition, since the refused records can be shorter than
        // 328 bytes and the read would run past them.
        if (c.patched) { EXPECT_EQ(FloatAt(material + 324), -1158.583f) << c.name; }
    }
}

// ---- the replacement hooks through the texture manager

constexpr int kSlot = 600;

// Puts the real hooks in place for each test and takes the three texture hooks out again before
// the base fixture shuts down, so textures loaded by later tests are not replaced.
class ReplacementHookTest : public packtest::TexPackFixture {
protected:
    void SetUp() override {
        packtest::TexPackFixture::SetUp();
        tlRegisterRenderHooks();
    }
    void TearDown() override {
        tlSetMipmapHook(nullptr);
        tlSetTextureLoadedHook(nullptr);
        tlSetTextureReloadedHook(nullptr);
        packtest::TexPackFixture::TearDown();
    }
    // A 2 x 2 RGB565 console texture at data, loaded into the slot.
    void LoadConsoleTexture(TlConsoleAddress data) {
        // 0xF800 is pure red in RGB565. The pack images use other colours, so the two sources
        // cannot be confused.
        ConsoleMemory::Put16(data, {0xF800, 0xF800, 0xF800, 0xF800});
        TlTextureDesc d;
        d.width = 2;
        d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_RGB565);
        d.data = data;
        tlDispStripLoadTexture(kSlot, &d);
    }
    // Writes a common pack with a single member and loads the packs again. It has to run before
    // the texture is loaded, because the hook looks for its replacement during that load.
    void WriteCommon(const std::string& member, const std::vector<uint8_t>& image) {
        zvtools::PakWriter pak;
        pak.Add(member, member, image);
        WritePack("common.pak", pak);
        tlLoadNewTexturePacks();
    }
    const TevraTextureSlot* S() const { return Slot(kSlot); }
};

TEST_F(ReplacementHookTest, RegistersTheShadowHook) {
    ASSERT_NE(g_tevraShadowMgr, nullptr);
    // Compared by address: registering must have installed this very function as the model hook.
    EXPECT_EQ(g_tevraShadowMgr->GetModelHook(), &tlFixShadow);
    tlOnMidFlush(0); // no audio system: nothing to update
}

TEST_F(ReplacementHookTest, AfterLoadReplacesKnownTexturesWithPackImages) {
    WriteCommon("clothingstore.dds", Png(8, 8, 0x11, 0x22, 0x33));
    struct Case {
        int depthMode;
        int format;
    };
    // The same image is created in format 2 in depth mode 1 and in format 7 in depth mode 0, so
    // the format follows the mode at the time of loading and not the image.
    for (const Case& c : {Case{1, 2}, Case{0, 7}}) {
        SetDepthMode(c.depthMode);
        LoadConsoleTexture(0x0CC0A640);
        ASSERT_NE(S()->texture, nullptr);
        const packtest::FileCreate* create = device->CreateOf(S()->texture);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->format, c.format);
        EXPECT_EQ(create->levels, 0); // the full chain
        EXPECT_EQ(create->flags, 0);
        // The image has no alpha of its own, so the first pixel comes out fully opaque with the
        // three colour bytes in order.
        EXPECT_EQ(create->firstPixel, 0xFF112233u);
        // The slot still names the console's address although its texture now comes from the pack.
        EXPECT_EQ(S()->dataAddress, 0x0CC0A640u);
        EXPECT_EQ(S()->width, 2); // the console's size stays for the game's coordinates
    }
    // Another address keeps the console's own texture.
    const size_t before = device->creates.size();
    LoadConsoleTexture(0x0CC0A644);
    // Four bytes further on no row matches, so the number of textures created from files must not
    // grow. CreateOf giving null below says the same of this texture.
    EXPECT_EQ(device->creates.size(), before);
    ASSERT_NE(S()->texture, nullptr);
    EXPECT_EQ(device->CreateOf(S()->texture), nullptr);
    EXPECT_TRUE(S()->texture->IsCreated());
}

TEST_F(ReplacementHookTest, WithoutAUsableImageTheConsoleTextureStays) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<uint8_t> cut = Png(8, 8, 1, 1, 1);
    // A PNG ends with a 12-byte closing chunk, so losing 20 bytes also damages the chunk before
    // it. The header is still intact, and the fault shows only while decoding.
    cut.resize(cut.size() - 20);
    const Case cases[] = {
        {"no member for the id", {}},
        {"a cut-off image", cut},
        {"bytes that are no image", std::vector<uint8_t>(64, 0x5A)},
    };
    for (const Case& c : cases) {
        // An empty image stands for a pack that loads well but has no member for this id, so
        // another member is written in its place.
        if (c.image.empty()) {
            WriteCommon("gotads.dds", Png(2, 2, 1, 1, 1));
        } else {
            WriteCommon("clothingstore.dds", c.image);
        }
        LoadConsoleTexture(0x0CBFD200); // id 111
        ASSERT_NE(S()->texture, nullptr) << c.what;
        EXPECT_TRUE(S()->texture->IsCreated()) << c.what;
        EXPECT_EQ(device->CreateOf(S()->texture), nullptr) << c.what;
        // The console texture is 2 wide and the cut-off image claims 8, so the width shows which
        // of them is in the slot.
        EXPECT_EQ(S()->texture->GetWidth(), 2) << c.what;
    }
}

TEST_F(ReplacementHookTest, AfterReloadFollowsCourseAndStage) {
    zvtools::PakWriter pak;
    // The widths 4, 8 and 16 identify the images for ids 108, 124 and 118. Nothing is packed for
    // id 107, which gives the case of a matching row without an image.
    pak.Add("3tex_1.dds", "3tex_1.dds", Png(4, 4, 0x08, 0, 0));
    pak.Add("popcorn1.dds", "popcorn1.dds", Png(8, 4, 0x24, 0, 0));
    pak.Add("sign_restaurant2.dds", "sign_restaurant2.dds", Png(16, 4, 0x18, 0, 0));
    WritePack("common.pak", pak);
    tlLoadNewTexturePacks();

    struct Case {
        const char* what;
        int set, stage;
        TlConsoleAddress data;
        int replacedWidth; // 0: the console texture stays
    };
    const Case cases[] = {
        {"set 1 stage 3 takes id 108 for any texture", 1, 3, 0x0C500000, 4},
        {"set 0 stage 10 at its address takes 124", 0, 10, 0x0CE98000, 8},
        {"set 0 stage 10 elsewhere keeps its own", 0, 10, 0x0C500000, 0},
        {"set 0 stage 8 at its address takes 118", 0, 8, 0x0CE98000, 16},
        {"set 1 stage 1 takes 118 too", 1, 1, 0x0CE98000, 16},
        {"set 2 has no rows", 2, 3, 0x0C500000, 0},
        {"no stage", 1, -1, 0x0C500000, 0},
        {"set 0 stage 14 has no image (id 107)", 0, 14, 0x0C500000, 0},
    };
    for (const Case& c : cases) {
        CourseTextureSet = 0;
        // Stage -1 is in no row of the reload table. The case's own course and stage are set only
        // after the first load, so a replacement found later is the work of the reload.
        StageIndex = -1;
        LoadConsoleTexture(c.data);
        CourseTextureSet = c.set;
        StageIndex = c.stage;
        // The reload returns 1 whether or not a replacement was found, so the result alone does
        // not tell the two apart.
        EXPECT_EQ(tlReloadTexture(kSlot, 0), 1) << c.what;
        ASSERT_NE(S()->texture, nullptr) << c.what;
        EXPECT_TRUE(S()->texture->IsCreated()) << c.what;
        const packtest::FileCreate* create = device->CreateOf(S()->texture);
        // Here the console's texture has to remain; there is no file creation to look into, so the
        // size checks are passed over.
        if (c.replacedWidth == 0) {
            EXPECT_EQ(create, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(create, nullptr) << c.what;
        EXPECT_EQ(create->width, c.replacedWidth) << c.what;
        // Unlike the replacement after loading, which asks for the full chain with no flags, the
        // one after a reload has a single level and flags 512.
        EXPECT_EQ(create->levels, 1) << c.what;
        EXPECT_EQ(create->flags, 512) << c.what;
        EXPECT_EQ(create->format, 2) << c.what;
    }
}

} // namespace

namespace {

// Calls the hook before the audio system exists, while it exists and after it is gone. It takes
// the system from a global, and the check after the destroy makes sure that the last call meets a
// null there.
TEST(RenderFixMidFlush, UpdatesTheGameAudioWhenItExists) {
    tlOnMidFlush(0); // before the sound system: nothing to do
    ASSERT_EQ(tlsndCreateSystem(), 0);
    ASSERT_NE(g_tlsndAudioSystem, nullptr);
    tlOnMidFlush(0);
    tlsndDestroySystem();
    EXPECT_EQ(g_tlsndAudioSystem, nullptr);
    tlOnMidFlush(0);
}

} // namespace
