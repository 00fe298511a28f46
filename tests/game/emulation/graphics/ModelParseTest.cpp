// Console model images to meshes: strip and list winding, culling, the mesh lists and the
// material state, merging of equal materials, indirect vertices, the seven material hooks,
// the cache, the model builder, and images that are cut off or malformed (each must fail
// cleanly without reading outside the emulated memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "game/emulation/graphics/TlModelData.h"
#include "tests/game/emulation/graphics/ModelTestUtil.h"

using namespace gfxtest;
using Tri = std::array<int, 3>;
using Quelm::RenderCore::SamplerState;

namespace {

// Tests that parse several images step upwards from here, by 0x1000 for small ones and 0x100000
// for large ones, because the manager caches models by address. Reusing an address without
// releasing it would hand back the previous case's model instead of parsing the new image.
constexpr TlConsoleAddress kParseModel = 0x0C400000u;
constexpr TlConsoleAddress kParseTexData = 0x0C600000u;
constexpr int kOpaqueSlot = 3; // texture index 3 at base 0
constexpr int kAlphaSlot = 4;
// SetUp loads nothing into this slot, so it stands for an index inside the slot table that has no
// texture behind it.
constexpr int kEmptySlot = 5;

// Copies the bits instead of converting the number, so 0x3F800000 gives 1.0f. The builder test
// uses it to compare stored words as floats.
float FloatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Shared base of the parser tests. The helpers build a small image, then find its mesh again among
// the model's lists; the fixture adds two loaded textures, one with alpha and one without.
class ModelParseTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LoadTexture(kOpaqueSlot, 0xFFFF, kParseTexData);
        LoadTexture(kAlphaSlot, 0x8FFF, kParseTexData + 0x100);
        // The punch-through cases depend on this difference between the two slots. If the texture
        // loader judged alpha otherwise, they would fail for a reason outside the parser, so setup
        // stops here first.
        ASSERT_EQ(g_tevraTextureSlots[kAlphaSlot].hasAlpha, 1);
        ASSERT_EQ(g_tevraTextureSlots[kOpaqueSlot].hasAlpha, 0);
    }

    // One material, one strip.
    static std::vector<uint8_t> OneStrip(const ImageMaterial& m, uint32_t flags, int vertices) {
        // The header keeps its defaults. With three vertices the result is 24 + 80 + 8 + 3 * 32 +
        // 4 = 212 bytes, well inside the 0x1000 step between cases. Finish has to come last, since
        // it fills in the material's strip size and adds the closing word.
        ModelImage image;
        image.Material(m);
        image.Strip(flags, Numbered(vertices));
        return image.Finish();
    }
    // Searches every list and returns null for no mesh as well as for more than one. A test that
    // gets a pointer has therefore also proved that the parse made a single mesh.
    static const TevraMesh* OnlyMesh(const TevraModel* model) {
        const TevraMesh* found = nullptr;
        int n = 0;
        for (const auto& list : model->lists)
            for (const TevraMesh* mesh : list) {
                found = mesh;
                ++n;
            }
        return n == 1 ? found : nullptr;
    }
    // Compares mesh pointers, not contents, and gives -1 when the mesh belongs to none of the
    // model's lists, a value that cannot match an expected list.
    static int ListOf(const TevraModel* model, const TevraMesh* mesh) {
        for (int l = 0; l < kTevraMeshLists; ++l)
            for (const TevraMesh* m : model->lists[l])
                if (m == mesh) return l;
        return -1;
    }
};

// The hook is a plain function without a context argument, so the answer for the current case has
// to travel through this global.
int g_cullHookAnswer = 0;
int CullHook(uintptr_t, TlConsoleAddress) { return g_cullHookAnswer; }

// A strip of n vertices gives n - 2 triangles whose winding alternates, so that they face the same
// way. Bit 0 of the flags decides whether the first triangle is reversed, and bit 1 decides
// whether the mesh culls.
TEST_F(ModelParseTest, StripAndListWindingAndCulling) {
    struct Case {
        const char* name;
        uint32_t flags;
        int vertices;
        int cullHook;
        // Each number is the x of a corner, which the numbered vertices set to their index. The
        // triples thus show both which vertices were used and in what order.
        std::vector<Tri> want;
        int cull;
    };
    // With flags 0 and five vertices, even triangles i are (i, i + 1, i + 2) and odd ones (i, i +
    // 2, i + 1), which gives (0, 1, 2), (1, 3, 2), (2, 3, 4). Bit 0 swaps the two patterns. A list
    // has no alternation, so there the bit reverses every triangle alike. When the cull hook
    // answers 1 with flags 2, the strip starts reversed although bit 0 is clear, and culling is
    // off although bit 1 is set.
    const Case cases[] = {
        {"strip, cull bits 0", 0, 5, 0, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}, 0},
        {"strip, cull bits 1 start reversed", 1, 4, 0, {{0, 2, 1}, {1, 2, 3}}, 0},
        {"strip, cull bits 2 cull front faces", 2, 3, 0, {{0, 1, 2}}, 2},
        {"strip, cull bits 3", 3, 4, 0, {{0, 2, 1}, {1, 2, 3}}, 2},
        {"list, cull bits 0", 8, 6, 0, {{0, 1, 2}, {3, 4, 5}}, 0},
        {"list, cull bits 3 reversed", 8 | 3, 3, 0, {{0, 2, 1}}, 2},
        {"list, cull bits 2 keep order", 8 | 2, 3, 0, {{0, 1, 2}}, 2},
        {"cull hook: separate triangles, culling off", 2, 5, 1, {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}}, 0},
        {"cull hook answering 0 changes nothing", 2, 3, 0, {{0, 1, 2}}, 2},
    };
    // The hook stays installed for the whole table. Cases with answer 0 therefore also check that
    // an installed hook which declines leaves winding and culling as the flags ask.
    tlSetCullModeHook(&CullHook);
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_cullHookAnswer = c.cullHook;
        TevraModel* model = Parse(at, OneStrip(ImageMaterial{}, c.flags, c.vertices));
        at += 0x1000;
        ASSERT_NE(model, nullptr);
        const TevraMesh* mesh = OnlyMesh(model);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(ListOf(model, mesh), TEVRA_MESH_UNTEXTURED);
        EXPECT_EQ(device->MeshTriangles(model, mesh), c.want);
        EXPECT_EQ(mesh->state.cull, c.cull);
    }
}

// A triangle needs three corners, so two vertices yield no indices. The vertices are still
// uploaded, and the missing index buffer is a valid state that code using the model must expect.
TEST_F(ModelParseTest, TwoVerticesStageWithoutTriangles) {
    TevraModel* model = Parse(kParseModel, OneStrip(ImageMaterial{}, 0, 2));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->vertexBuffer, nullptr);
    EXPECT_EQ(model->vertexBuffer->GetVertexCount(), 2);
    EXPECT_EQ(model->indexBuffer, nullptr);
}

// Every case starts from a default material, changes a few fields, and names the list its mesh
// must land in. The list follows from blending, the alpha reference and whether the texture index
// leads to a loaded texture.
TEST_F(ModelParseTest, MeshListsAndMaterialState) {
    struct Case {
        const char* name;
        std::function<void(ImageMaterial&)> edit;
        int list;
        std::function<void(const TevraMeshState&)> check;
    };
    // Answers for one texture address only. Mode 1 shows up as filter value 1 in the sampler, and
    // the alpha reference of 240 moves the mesh from the textured list to the alpha-tested one.
    auto modeHook = [](TlConsoleAddress texture, int* mode, int* alphaRef) {
        if (texture == kParseTexData) {
            *mode = 1;
            *alphaRef = 240;
        }
        return true;
    };
    // Three rules are easy to miss in this table. The blend bit decides whether the material's
    // alpha is used; without it the state holds 1. Punch-through sends a mesh to the blended list
    // without the blend bit, but needs a texture with alpha and bit 19 clear. A texture index that
    // leads nowhere, be it negative, past the table or an empty slot, makes the mesh untextured
    // and does not fail the parse.
    const Case cases[] = {
        {"untextured", [](ImageMaterial&) {}, TEVRA_MESH_UNTEXTURED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.hasTexture, 0);
             EXPECT_EQ(s.slot, nullptr);
             EXPECT_EQ(s.depthWrite, 1);
             EXPECT_FLOAT_EQ(s.floats[4], 1.0f);
         }},
        {"textured, address modes and shading",
         [](ImageMaterial& m) {
             m.texture = kOpaqueSlot;
             m.addressU = 1;
             m.addressV = 2;
             m.shading = 2;
         },
         TEVRA_MESH_TEXTURED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.slot, &g_tevraTextureSlots[kOpaqueSlot]);
             // U is mirrored and V clamped, so the lone 1 in the fourth place is the U mode and
             // the 2 after it the V mode. A mix-up of the two axes would swap them.
             EXPECT_TRUE((s.sampler == SamplerState{2, 2, 2, 1, 2, 2, 0}));
             EXPECT_EQ(s.shading, 2);
             EXPECT_EQ(s.blended, 0);
         }},
        {"mirror wins over clamp",
         [](ImageMaterial& m) {
             m.texture = kOpaqueSlot;
             // The writer's address fields can set just one of the two bits per axis, so the
             // conflict is made by hand: bits 18 and 16 are mirror and clamp for U, bits 17 and 15
             // the same for V.
             m.w2Extra = (1u << 18) | (1u << 16) | (1u << 17) | (1u << 15);
         },
         TEVRA_MESH_TEXTURED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.sampler.addressU, 1);
             EXPECT_EQ(s.sampler.addressV, 1);
         }},
        {"blend bit: factors without their middle bit, alpha from w11",
         [](ImageMaterial& m) {
             m.blend = true;
             // The parser drops the middle bit of each three-bit factor: 7 is binary 111 and
             // becomes 101, which is 5, while 6 is 110 and becomes 100, which is 4.
             m.src = 7;
             m.dest = 6;
             m.alpha = 0.25f;
         },
         TEVRA_MESH_BLENDED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.srcBlend, 5);
             EXPECT_EQ(s.destBlend, 4);
             EXPECT_FLOAT_EQ(s.floats[4], 0.25f);
         }},
        {"no blend bit: alpha 1 whatever w11 holds", [](ImageMaterial& m) { m.alpha = 0.25f; }, TEVRA_MESH_UNTEXTURED,
         [](const TevraMeshState& s) { EXPECT_FLOAT_EQ(s.floats[4], 1.0f); }},
        {"punch-through with a texture that has alpha",
         [](ImageMaterial& m) {
             m.texture = kAlphaSlot;
             // Bit 6 of this word is also the low bit of the two-bit shading field, so a
             // punch-through material carries an odd shading value as well.
             m.punchBit6 = true;
         },
         TEVRA_MESH_BLENDED, [](const TevraMeshState& s) { EXPECT_EQ(s.blended, 1); }},
        {"punch-through vetoed by bit 19",
         [](ImageMaterial& m) {
             m.texture = kAlphaSlot;
             m.punchBit6 = true;
             m.punchBit19 = true;
         },
         TEVRA_MESH_TEXTURED, [](const TevraMeshState&) {}},
        {"punch-through needs a texture with alpha",
         [](ImageMaterial& m) {
             m.texture = kOpaqueSlot;
             m.punchBit6 = true;
         },
         TEVRA_MESH_TEXTURED, [](const TevraMeshState&) {}},
        {"a slot without a texture is untextured", [](ImageMaterial& m) { m.texture = kEmptySlot; },
         TEVRA_MESH_UNTEXTURED, [](const TevraMeshState& s) { EXPECT_EQ(s.slot, nullptr); }},
        {"a negative index other than -1 is untextured", [](ImageMaterial& m) { m.texture = -7; },
         TEVRA_MESH_UNTEXTURED, [](const TevraMeshState&) {}},
        {"an index past the slot table is untextured", [](ImageMaterial& m) { m.texture = 0x4400; },
         TEVRA_MESH_UNTEXTURED, [](const TevraMeshState&) {}},
        {"mode hook: filters and alpha reference",
         [](ImageMaterial& m) {
             m.texture = kOpaqueSlot;
             m.kind = 100; // marks the one case that runs with the mode hook
         },
         TEVRA_MESH_ALPHA_TESTED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.alphaRef, 240);
             EXPECT_EQ(s.sampler.minFilter, 1);
             EXPECT_EQ(s.sampler.magFilter, 1);
             EXPECT_EQ(s.sampler.mipFilter, 1);
         }},
        {"depth writes off, vertex kind and floats",
         [](ImageMaterial& m) {
             m.depthWritesOff = true;
             // The writer stores just the low byte, 0xFF. The expected -1 shows that the parser
             // extends the sign of that byte instead of reading 255.
             m.kind = -1;
             m.colourFactor = 0.5f;
             m.rgb[0] = 0.1f;
             m.rgb[1] = 0.2f;
             m.rgb[2] = 0.3f;
             m.extra[0] = 7.0f;
             m.sphere[0] = 3.0f;
             m.sphere[3] = 9.0f;
         },
         TEVRA_MESH_UNTEXTURED,
         [](const TevraMeshState& s) {
             EXPECT_EQ(s.depthWrite, 0);
             EXPECT_EQ(s.vertexKind, -1);
             // The order of the nine floats is the colour factor, red, green, blue, alpha, then
             // the extra values. Alpha is 1 here because the blend bit is clear.
             const float want[9] = {0.5f, 0.1f, 0.2f, 0.3f, 1.0f, 7.0f, 0.0f, 0.0f, 0.0f};
             for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(s.floats[i], want[i]) << i;
             EXPECT_FLOAT_EQ(s.sphere.centre.x, 3.0f);
             // The lower bound leaves room for the parser to enlarge the written radius when
             // vertices lie outside it, so an exact comparison would test more than is meant here.
             EXPECT_GE(s.sphere.radius, 9.0f);
         }},
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaterial m;
        c.edit(m);
        // Set anew for each case, null included, because an installed hook would otherwise stay in
        // force for the next material and change its filters and list.
        tlSetMaterialModeHook(m.kind == 100 ? TlMaterialModeHook(modeHook) : nullptr);
        TevraModel* model = Parse(at, OneStrip(m, 0, 3));
        at += 0x1000;
        ASSERT_NE(model, nullptr);
        const TevraMesh* mesh = OnlyMesh(model);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(ListOf(model, mesh), c.list);
        c.check(mesh->state);
    }
}

// Two materials with equal state are drawn as one mesh. Floats count as equal within a tolerance
// that lies between 0.0005 and 0.002, while flags, vertex kind and shading must match exactly.
TEST_F(ModelParseTest, EqualMaterialsShareOneMesh) {
    struct Case {
        const char* name;
        std::function<void(ImageMaterial&)> edit; // applied to the second material only
        bool textured;
        size_t meshes;
    };
    // Address modes matter only when there is a texture to sample, hence the pair of cases that
    // differ in nothing but the texture. The extra floats take part in the comparison even where
    // this material makes no use of them.
    const Case cases[] = {
        {"identical", [](ImageMaterial&) {}, false, 1},
        {"identical, textured", [](ImageMaterial&) {}, true, 1},
        {"a colour 0.002 apart", [](ImageMaterial& m) { m.rgb[1] += 0.002f; }, false, 2},
        {"a colour 0.0005 apart", [](ImageMaterial& m) { m.rgb[1] += 0.0005f; }, false, 1},
        {"an unused float 0.002 apart", [](ImageMaterial& m) { m.extra[2] += 0.002f; }, false, 2},
        {"address modes, untextured", [](ImageMaterial& m) { m.addressU = 2; }, false, 1},
        {"address modes, textured", [](ImageMaterial& m) { m.addressU = 2; }, true, 2},
        {"depth writes", [](ImageMaterial& m) { m.depthWritesOff = true; }, false, 2},
        {"vertex kind", [](ImageMaterial& m) { m.kind = 0; }, false, 2},
        {"shading", [](ImageMaterial& m) { m.shading = 1; }, false, 2},
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaterial a;
        a.sphere[3] = 1.0f;
        if (c.textured) a.texture = kOpaqueSlot;
        ImageMaterial b = a;
        // The spheres always differ, so the cases with one mesh prove that the sphere is not part
        // of the comparison. Together they reach from x = -1 to x = 5, and half that length is the
        // merged radius.
        b.sphere[0] = 4.0f;
        c.edit(b);
        ModelImage image;
        image.Material(a);
        image.Strip(0, Numbered(3, 0));
        image.Material(b);
        // The numbering goes on from 3, so the corners of the second strip can be told from those
        // of the first once both are in one mesh.
        image.Strip(0, Numbered(3, 3));
        TevraModel* model = Parse(at, image.Finish());
        at += 0x1000;
        ASSERT_NE(model, nullptr);
        const int list = c.textured ? TEVRA_MESH_TEXTURED : TEVRA_MESH_UNTEXTURED;
        // Looking at the expected list alone also shows that the second material did not end up in
        // a different list.
        ASSERT_EQ(model->lists[list].size(), c.meshes);
        if (c.meshes == 1) {
            const TevraMesh* mesh = model->lists[list][0];
            EXPECT_EQ(device->MeshTriangles(model, mesh), (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
            // Spheres (0, 0, 0) r 1 and (4, 0, 0) r 1 merge into (2, 0, 0) r 3, which already
            // holds every vertex.
            EXPECT_FLOAT_EQ(mesh->state.sphere.centre.x, 2.0f);
            EXPECT_FLOAT_EQ(mesh->state.sphere.radius, 3.0f);
        }
    }
}

// Guards the special case in merging spheres. Here the distance is 2 and the radii are 10 and 1,
// so the usual formula gives (2 + 10 + 1) / 2 = 6.5, less than the sphere it started from. The
// larger sphere must be kept whole when it already holds the other.
TEST_F(ModelParseTest, SphereThatHoldsTheOtherIsKept) {
    ImageMaterial a;
    a.sphere[3] = 10.0f;
    ImageMaterial b = a;
    b.sphere[0] = 2.0f;
    b.sphere[3] = 1.0f;
    // The header radius of 1 is too small on purpose, so that growth to fit the vertices can be
    // seen.
    ModelImage image(0, 0, 0, 1);
    image.Material(a);
    image.Strip(0, Numbered(3));
    image.Material(b);
    image.Strip(0, Numbered(3));
    TevraModel* model = Parse(kParseModel, image.Finish());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->lists[TEVRA_MESH_UNTEXTURED].size(), 1u);
    const TevraSphere& s = model->lists[TEVRA_MESH_UNTEXTURED][0]->state.sphere;
    EXPECT_FLOAT_EQ(s.centre.x, 0.0f);
    EXPECT_FLOAT_EQ(s.radius, 10.0f);
    // The header's sphere grows to the farthest vertex (x = 2).
    EXPECT_FLOAT_EQ(model->sphere.radius, 2.0f);
}

// For flat shading, a lit strip gives each vertex the normal of the vertex two places later, the
// last corner of the triangle it starts. The normals 1, 2, 3, 4 become 3, 4, 3, 4, because the
// last two vertices have nothing two places on and keep their own. Bit 6, a list, or kind -1 turns
// the copying off.
TEST_F(ModelParseTest, VertexRecordsByKind) {
    struct Case {
        const char* name;
        int kind;
        uint32_t flags;
        std::vector<float> nz; // normals' z after the parse, vertex by vertex
    };
    // Vertex i carries the normal (0, 0, i + 1).
    const Case cases[] = {
        {"lit strip: each normal comes from two vertices on", 1, 0, {3, 4, 3, 4}},
        {"no flat-normal copy with bit 6", 1, 0x40, {1, 2, 3, 4}},
        {"kind -1 keeps its normals", -1, 0, {1, 2, 3, 4}},
        {"lists keep their normals", 1, 8, {1, 2, 3}},
        {"kind -3 carries a colour and no normal", -3, 0, {0, 0, 0, 0}},
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaterial m;
        m.kind = c.kind;
        const bool list = (c.flags & 8) != 0;
        // A list needs a multiple of three vertices, while the strip needs a fourth one to show
        // where the copying stops.
        std::vector<ImageVertex> vertices = Numbered(list ? 3 : 4);
        for (size_t i = 0; i < vertices.size(); ++i) {
            vertices[i].nz = float(i + 1);
            vertices[i].u = 0.5f;
            vertices[i].v = float(i);
            // Given to every vertex, but the writer puts it in the image for the packed kind
            // alone. There it takes the middle of the three normal words, which is why that kind
            // ends up with a zero normal.
            vertices[i].colour = 0xFF000000u | uint32_t(i);
        }
        ModelImage image;
        image.Material(m);
        image.Strip(c.flags, vertices, c.kind == -3);
        TevraModel* model = Parse(at, image.Finish());
        at += 0x1000;
        ASSERT_NE(model, nullptr);
        const std::vector<TevraVertex> got = device->Vertices(model->vertexBuffer);
        ASSERT_EQ(got.size(), c.nz.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const size_t source = i; // lists copy their vertices in order 0, 1, 2
            EXPECT_FLOAT_EQ(got[i].nz, c.nz[i]) << i;
            EXPECT_FLOAT_EQ(got[i].u, 0.5f);
            EXPECT_FLOAT_EQ(got[i].v, float(source));
            // For the other kinds the colour must be 0, so normal bits that leak into the colour
            // field would be noticed.
            EXPECT_EQ(got[i].color, c.kind == -3 ? (0xFF000000u | uint32_t(source)) : 0u);
        }
    }
}

// An indirect strip mixes vertices stored in place with 8-byte references to earlier ones. Bit 0
// of the first byte tells them apart: set for a vertex, clear for a reference.
TEST_F(ModelParseTest, IndirectEntriesReferToEarlierVertices) {
    ModelImage image;
    image.Material(ImageMaterial{});
    // The count covers all entries, the reference included, so three stored vertices and one
    // reference make 4. Bit 6 keeps normal copying out of this test.
    image.StripHeader(0x20 | 0x40, 4);
    ImageVertex v;
    v.x = 10;
    const size_t first = image.Vertex(v, false, true);
    v.x = 11;
    image.Vertex(v, false, true);
    // Offsets count from the end of the reference. The first vertex is at 24 + 80 + 8 = 112 and
    // the reference at 176, so the stored value is 112 - 184 = -72.
    image.Reference(first);
    v.x = 12;
    image.Vertex(v, false, true);
    TevraModel* model = Parse(kParseModel, image.Finish());
    ASSERT_NE(model, nullptr);
    const TevraMesh* mesh = OnlyMesh(model);
    ASSERT_NE(mesh, nullptr);
    // The four entries resolve to 10, 11, 10, 12. The second triangle is an odd one and takes
    // entries 1, 3, 2, which gives 11, 12, 10.
    EXPECT_EQ(device->MeshTriangles(model, mesh), (std::vector<Tri>{{10, 11, 10}, {11, 12, 10}}));
}

// ---------------------------------------------------------------- hooks

struct HookLog {
    // One name per hook call, in the order of the calls. The test compares the whole sequence, so
    // a missing, extra or misplaced call fails it.
    std::vector<std::string> calls;
    int filterCalls = 0;
    int skipOn = -1;     // the filter call (0-based) that skips its material
    int skipRestOn = -1; // the filter call that sets skip-rest
    std::vector<float> values;
    std::vector<TlConsoleAddress> textures;
    std::vector<uintptr_t> models;
};
// The hooks are plain functions with no place for a context, so they read their orders from this
// object and record into it.
HookLog g_hooks;

// Adds 1 where the value hook adds 10, so the final sum tells whether both worked on the same
// number. Returning true drops the current material; the skip-rest flag affects materials after it
// and leaves the current one alone.
bool FilterHook(TlConsoleAddress texture, char* skipRest, int* extra, uint8_t*, float value) {
    const int call = g_hooks.filterCalls++;
    g_hooks.calls.push_back("filter");
    g_hooks.values.push_back(value);
    g_hooks.textures.push_back(texture);
    *extra += 1;
    if (call == g_hooks.skipRestOn) *skipRest = 1;
    return call == g_hooks.skipOn;
}
// Takes back punch-through and supplies an alpha reference instead, which moves the mesh from the
// blended list to the alpha-tested one.
void FlagsHook(TlConsoleAddress, uintptr_t model, uint8_t* punch, uint8_t* blend, int* alphaRef) {
    g_hooks.calls.push_back("flags");
    g_hooks.models.push_back(model);
    *punch = 0;
    *blend = 0;
    *alphaRef = 63;
}
void LightingHook(uintptr_t model, TlConsoleAddress, char* depthWrite) {
    g_hooks.calls.push_back("lighting");
    g_hooks.models.push_back(model);
    *depthWrite = 0;
}
void ParseValueHook(TlConsoleAddress, uintptr_t, int* extra) {
    g_hooks.calls.push_back("value");
    *extra += 10;
}
// The expected 2 is the mode before a hook has changed it. Returning false here leaves the alpha
// reference from the flags hook in force.
bool ParseModeHook(TlConsoleAddress, int* mode, int*) {
    g_hooks.calls.push_back("mode");
    EXPECT_EQ(*mode, 2);
    return false;
}

class ModelHookTest : public ModelParseTest {
protected:
    void SetUp() override {
        ModelParseTest::SetUp();
        // A fresh log also puts both trigger indexes back to -1, which no call number can equal,
        // so the filter hook skips nothing unless a test asks for it.
        g_hooks = HookLog();
    }
    // Three materials of different red so that none merge; the second punch-through.
    std::vector<uint8_t> ThreeMaterials(int32_t thirdTexture) {
        ModelImage image;
        for (int i = 0; i < 3; ++i) {
            ImageMaterial m;
            // The reds 1, 2 and 3 also serve as names: after the parse they tell which materials
            // survived.
            m.rgb[0] = float(i + 1);
            m.sphere[0] = 1.0f; // read by the filter hook as the integer 0x3F800000
            if (i == 1) {
                m.texture = kAlphaSlot;
                m.punchBit6 = true;
            }
            if (i == 2) m.texture = thirdTexture;
            image.Material(m);
            image.Strip(0, Numbered(3, 3 * i));
        }
        return image.Finish();
    }
    // Meshes are spread over lists by their state, so the order found is not the order in the
    // image. Sorting makes the result comparable with a fixed sequence.
    static std::vector<float> Reds(const TevraModel* model) {
        std::vector<float> out;
        for (const auto& list : model->lists)
            for (const TevraMesh* mesh : list) out.push_back(mesh->state.floats[1]);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ModelHookTest, OrderArgumentsAndEffects) {
    tlSetMaterialFilterHook(&FilterHook);
    tlSetMaterialFlagsHook(&FlagsHook);
    tlSetLightingHook(&LightingHook);
    tlSetMaterialValueHook(&ParseValueHook);
    tlSetMaterialModeHook(&ParseModeHook);
    TevraModel* model = Parse(kParseModel, ThreeMaterials(-1));
    ASSERT_NE(model, nullptr);
    // The flags hook runs for the punch-through material only.
    EXPECT_EQ(g_hooks.calls,
              (std::vector<std::string>{"filter", "lighting", "value", "mode", "filter", "flags", "lighting", "value",
                                        "mode", "filter", "lighting", "value", "mode"}));
    // The bits of the float 1.0 are taken as an integer and then converted: 0x3F800000 is
    // 1065353216, which a float can hold exactly, so comparing for equality works.
    EXPECT_EQ(g_hooks.values, (std::vector<float>{1065353216.0f, 1065353216.0f, 1065353216.0f}));
    // A material without a texture passes 0, and a textured one passes the console address of its
    // texture data, not a slot number or a host pointer.
    EXPECT_EQ(g_hooks.textures, (std::vector<TlConsoleAddress>{0, kParseTexData + 0x100, 0}));
    for (uintptr_t m : g_hooks.models) EXPECT_EQ(m, uintptr_t(kParseModel));
    // The flags hook turned punch-through off and set an alpha reference: alpha tested.
    ASSERT_EQ(model->lists[TEVRA_MESH_ALPHA_TESTED].size(), 1u);
    const TevraMeshState& s = model->lists[TEVRA_MESH_ALPHA_TESTED][0]->state;
    EXPECT_EQ(s.alphaRef, 63);
    EXPECT_EQ(s.blended, 0);
    EXPECT_EQ(s.depthWrite, 0);
    // The filter's 1 plus the value hook's 10. This is the second material, so the number must
    // start from zero for each material; if it ran on from the first, it would be 22 here.
    EXPECT_FLOAT_EQ(s.depthBias, 11.0f);
}

TEST_F(ModelHookTest, FilterSkipsOneMaterialAndItsStrips) {
    g_hooks.skipOn = 1;
    tlSetMaterialFilterHook(&FilterHook);
    TevraModel* model = Parse(kParseModel, ThreeMaterials(-1));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Reds(model), (std::vector<float>{1, 3}));
    // Two remaining strips of three vertices. The skipped material's strips must be stepped over
    // without staging their vertices.
    EXPECT_EQ(model->vertexBuffer->GetVertexCount(), 6);
}

// The first filter call raises the flag but does not skip its own material, so red 1 stays. Red 2
// stays because it has a texture slot. The third material depends on whether its index leads to a
// slot.
TEST_F(ModelHookTest, SkipRestDropsLaterMaterialsWithoutASlot) {
    struct Case {
        const char* name;
        int32_t thirdTexture;
        std::vector<float> reds;
    };
    const Case cases[] = {
        {"untextured third material skipped", -1, {1, 2}},
        {"textured third material kept", kOpaqueSlot, {1, 2, 3}},
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call counter has to restart at 0, or the first filter call of the second case would
        // no longer match the trigger.
        g_hooks = HookLog();
        g_hooks.skipRestOn = 0;
        tlSetMaterialFilterHook(&FilterHook);
        TevraModel* model = Parse(at, ThreeMaterials(c.thirdTexture));
        at += 0x1000;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Reds(model), c.reds);
    }
}

// The pointer leads to the material record inside the image itself, and the strips follow right
// behind it.
bool PatchingFilter(TlConsoleAddress, char*, int*, uint8_t* material, float) {
    // The record's red and the first vertex's x of the strip after it, rewritten in place.
    const float red = 0.75f, x = 9.0f;
    // Red is the thirteenth word of the record, at byte 48. The first strip's vertices begin after
    // the 80-byte record and the 8-byte strip header.
    std::memcpy(material + 48, &red, 4);
    std::memcpy(material + 80 + 8, &x, 4);
    return false;
}

// Fixes the order inside the parser: the filter must run before the material's fields and vertices
// are read. Values fetched earlier would show the old red of 1 and the corner 0 in place of 9.
TEST_F(ModelHookTest, FilterMayRewriteTheRecordAndItsStripsFirst) {
    tlSetMaterialFilterHook(&PatchingFilter);
    TevraModel* model = Parse(kParseModel, OneStrip(ImageMaterial{}, 0, 3));
    ASSERT_NE(model, nullptr);
    const TevraMesh* mesh = OnlyMesh(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->state.floats[1], 0.75f);
    EXPECT_EQ(device->MeshTriangles(model, mesh), (std::vector<Tri>{{9, 1, 2}}));
}

TEST_F(ModelParseTest, TextureIndexesCountFromTheModelsBase) {
    // A texture list of three entries loaded for the model at base 100: index 2 is slot 102.
    constexpr TlConsoleAddress kList = 0x0C700000u;
    std::vector<TlTextureDesc> entries;
    for (int i = 0; i < 3; ++i) {
        // Starts 0x1000 above the textures from SetUp, so the new texels do not overwrite theirs.
        const TlConsoleAddress data = kParseTexData + 0x1000 + 0x100 * TlConsoleAddress(i);
        ConsoleMemory::Put16(data, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = data;
        entries.push_back(d);
    }
    ConsoleMemory::PutList(kList, entries);
    ImageMaterial m;
    m.texture = 2;
    ModelImage::Place(kParseModel, OneStrip(m, 0, 3));
    tlSetTextureBase(100);
    // The model by its console address (the key the parse uses), the list by host pointer.
    ASSERT_EQ(tlLoadModelTextures(reinterpret_cast<const void*>(uintptr_t(kParseModel)), ConsoleMemory::At(kList), 1),
              1);
    // Put back before the parse on purpose. The base has to be remembered with the model when its
    // textures are loaded; a parser that used the current base would look in slot 2.
    tlSetTextureBase(0);
    TevraModel* model = mgr->ParseModel(kParseModel, 1);
    ASSERT_NE(model, nullptr);
    const TevraMesh* mesh = OnlyMesh(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->state.slot, &g_tevraTextureSlots[102]);
    EXPECT_EQ(ListOf(model, mesh), TEVRA_MESH_TEXTURED);
}

// ---------------------------------------------------------------- cache

TEST_F(ModelParseTest, CacheKeysAndRelease) {
    // A header word of -1 means there is no model: the parse returns null and leaves no cache
    // entry, unlike a failed parse, which does leave one.
    std::vector<uint8_t> none = ModelImage(0, 0, 0, 1, -1).Finish();
    EXPECT_EQ(Parse(kParseModel, none), nullptr);
    EXPECT_EQ(mgr->GetCacheSize(), 0u);

    const std::vector<uint8_t> image = OneStrip(ImageMaterial{}, 0, 3);
    ModelImage::Place(kParseModel, image);
    TevraModel* byAddress = mgr->ParseModel(kParseModel, 1);
    void* host = tlToHostAddress(uintptr_t(kParseModel));
    // The same bytes reached by another key. The cache goes by the value passed in and does not
    // recognise that both lead to one place, so there are two models, each to be released under
    // its own key.
    TevraModel* byPointer = mgr->ParseModel(reinterpret_cast<uintptr_t>(host), 0);
    ASSERT_NE(byAddress, nullptr);
    ASSERT_NE(byPointer, nullptr);
    EXPECT_NE(byAddress, byPointer);
    EXPECT_EQ(mgr->GetCacheSize(), 2u);
    EXPECT_EQ(mgr->ParseModel(kParseModel, 1), byAddress);

    // Release needs the exact key. An address inside the image matches nothing, and the return
    // value tells whether something was removed.
    EXPECT_EQ(tlReleaseModel(kParseModel + 4), 0);
    EXPECT_EQ(mgr->GetCacheSize(), 2u);
    EXPECT_EQ(tlReleaseModel(kParseModel), 1);
    EXPECT_EQ(mgr->GetCacheSize(), 1u);
    EXPECT_EQ(tlReleaseModel(kParseModel), 0);
    tlPreloadModel(kParseModel, 1);
    // The entry under the host pointer was still there, so preloading brings the count back to
    // two.
    EXPECT_EQ(mgr->GetCacheSize(), 2u);
    tlReleaseModels();
    EXPECT_EQ(mgr->GetCacheSize(), 0u);
    EXPECT_TRUE(device->created.empty()); // every buffer destroyed

    // A console address without the translate flag is still read from the emulated memory.
    TevraModel* untranslated = mgr->ParseModel(kParseModel, 0);
    ASSERT_NE(untranslated, nullptr);
    EXPECT_TRUE(untranslated->HasMeshes());
}

// The first call reports failure with null, but later calls return the empty entry and do not
// parse again. Callers must therefore check for meshes as well as for null.
TEST_F(ModelParseTest, FailedParseStaysCachedAndEmpty) {
    // A strip record before any material.
    ModelImage image;
    image.Strip(0, Numbered(3));
    EXPECT_EQ(Parse(kParseModel, image.Finish()), nullptr);
    ASSERT_EQ(mgr->GetCacheSize(), 1u);
    TevraModel* again = mgr->ParseModel(kParseModel, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->HasMeshes());
    EXPECT_EQ(again->vertexBuffer, nullptr);
}

// ---------------------------------------------------------------- builder

TEST_F(ModelParseTest, BuilderWritesAOneStripModel) {
    uint8_t* buffer = ConsoleMemory::At(kParseModel);
    void* target = reinterpret_cast<void*>(uintptr_t(kParseModel)); // a console address works too
    // This and the next word are filled before the builder runs. It must merge its bits into them,
    // so their old bits have to survive in the values expected below.
    ConsoleMemory::Put32(kParseModel + 32, 0x00000003u);            // w2 bits the builder must keep
    ConsoleMemory::Put32(kParseModel + 104, 0x00010080u);           // strip flags: other bits kept
    tlBuildModelStrip(target, 1, 1, -1, 1, 9, 9, 9, 0.5f, 0.75f, 0.1f, 0.2f, 0.3f, 5.0f, 6.0f, 7.0f, 0, 4);
    for (int i = 0; i < 4; ++i) tlBuildModelVertex(target, i, float(i), 0, 0, 0, 0, 1, 0.25f, 0.5f);
    tlBuildModelMaterialFloats(target, 0, 1.0f, 2.0f, 3.0f, 4.0f);
    // Comes after the strip call on purpose: it must replace the colour 0.1, 0.2, 0.3 given there,
    // and the checks expect the later values.
    tlBuildModelColor(target, 0.4f, 0.5f, 0.6f);
    tlBuildModelSetId(target, kOpaqueSlot, 0);

    struct Word {
        size_t at;
        uint32_t value;
    };
    // Offsets count from the image start: material at 24, strip record at 104, vertices from 112.
    // The strip size at 100 is 4 * 32 + 8 = 136, and the closing word follows the vertices at 240.
    // The strip flags show the merge: 0x80 was there, and bits 0 and 6 were added, giving 0xC1.
    const Word words[] = {
        {24, 0x8000002Du},     {28, 0x83400000u}, {32, 0x00180003u},  {36, 0x04000000u}, {56, uint32_t(kOpaqueSlot)},
        {60, 0xFFFFFFFFu},     {100, 4 * 32 + 8}, {104, 0x000100C1u}, {108, 4},          {112 + 4 * 32, 0},
        {112 + 4 * 32 + 4, 3}, {40, 0x3F800000u}, {52, 0x40800000u},
    };
    for (const auto& w : words) EXPECT_EQ(zv::emu::LoadLE32(buffer + w.at), w.value) << w.at;
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 72)), 0.4f);
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 80)), 0.6f);
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 64)), 0.5f);
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 68)), 0.75f);
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 88)), 5.0f);
    EXPECT_FLOAT_EQ(FloatOfBits(zv::emu::LoadLE32(buffer + 96)), 7.0f);
    // x and v of each vertex carry bit 0.
    EXPECT_EQ(zv::emu::LoadLE32(buffer + 112 + 32 * 2) & 1u, 1u);
    // The v of 0.5 is 0x3F000000, stored as the last of the vertex's eight words, with bit 0 set
    // on top.
    EXPECT_EQ(zv::emu::LoadLE32(buffer + 112 + 32 * 2 + 28), 0x3F000001u);

    // The game's header words; then the image parses as one blended flat-colour mesh.
    ConsoleMemory::Put32(kParseModel, 0);
    TevraModel* model = mgr->ParseModel(kParseModel, 1);
    ASSERT_NE(model, nullptr);
    const TevraMesh* mesh = OnlyMesh(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ListOf(model, mesh), TEVRA_MESH_BLENDED);
    EXPECT_EQ(mesh->state.vertexKind, -1);
    EXPECT_EQ(mesh->state.slot, &g_tevraTextureSlots[kOpaqueSlot]);
    // The alpha passed to the builder reaches the state only because the built material has its
    // blend bit set.
    EXPECT_FLOAT_EQ(mesh->state.floats[4], 0.75f);
    // Bit 0 in the built strip flags makes the first triangle start reversed.
    EXPECT_EQ(device->MeshTriangles(model, mesh), (std::vector<Tri>{{0, 2, 1}, {1, 2, 3}}));
}

TEST_F(ModelParseTest, BuilderRefusesCountsThatWriteOutsideTheBuffer) {
    uint8_t* buffer = ConsoleMemory::At(kParseModel);
    // A known pattern in front of the buffer reveals writes at negative offsets, which a negative
    // count or index would cause.
    std::memset(buffer - 64, 0xAB, 64);
    tlBuildModelStrip(buffer, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    tlBuildModelVertex(buffer, -1, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(buffer[i - 64], 0xAB) << i;
    // The material's first word is still zero, so the refused strip call wrote no record at all
    // rather than a partial one.
    EXPECT_EQ(zv::emu::LoadLE32(buffer + 24), 0u);
    // A builder call on the last bytes of the memory writes what fits and nothing past it.
    uint8_t* top = tlGetMainMemory() + kTlMainMemorySize - 120;
    tlBuildModelStrip(top, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100);
    tlBuildModelVertex(top, 0, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(zv::emu::LoadLE32(top + 24), 0x8000002Du);
}

// ---------------------------------------------------------------- malformed images

TEST_F(ModelParseTest, CutOffAndMalformedImagesFailCleanly) {
    const TlConsoleAddress top = kTlConsoleMemoryEnd;
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> image;
        bool atTop;       // placed so that its last byte is the memory's last byte
        size_t keepBytes; // cut the image to this many bytes first (0: whole)
        // Zero means the place follows from the flag before it; a case gives an address only when
        // the fault depends on it.
        TlConsoleAddress at = 0;
    };
    // The count in the record is independent of the vertices really written, which lets a case
    // promise more than the image holds.
    auto strip = [](uint32_t flags, int32_t count, int vertices) {
        return [=]() {
            ModelImage image;
            image.Material(ImageMaterial{});
            image.StripHeader(flags, count);
            for (const auto& v : Numbered(vertices)) image.Vertex(v, false, (flags & 0x20) != 0);
            return image.Finish();
        };
    };
    // Two valid vertices come first, so the parse gets as far as the reference and fails there.
    auto reference = [](int32_t offset) {
        return [=]() {
            ModelImage image;
            image.Material(ImageMaterial{});
            image.StripHeader(0x20, 3);
            image.Vertex(ImageVertex{}, false, true);
            image.Vertex(ImageVertex{}, false, true);
            image.ReferenceRaw(offset);
            return image.Finish();
        };
    };
    // The cut points add up the parts of a 212-byte image: a 24-byte header, an 80-byte material,
    // an 8-byte strip header and 96 bytes of vertices. Keeping 208 bytes loses just the closing
    // word. A strip record may hold up to 3,840 vertices, which for a list means 1,280 triangles,
    // so 3,841 and 1,281 are each one too many. The backward reference is placed at the start of
    // memory so that its target lies before it.
    const Case cases[] = {
        {"header cut off", strip(0, 3, 3), true, 12},
        {"material record cut off", strip(0, 3, 3), true, 24 + 40},
        {"strip header cut off", strip(0, 3, 3), true, 24 + 80 + 4},
        {"vertices cut off", strip(0, 3, 3), true, 24 + 80 + 8 + 40},
        {"chain without its closing word", strip(0, 3, 3), true, 24 + 80 + 8 + 96},
        {"count past the end of memory", strip(0, 3000, 3), true, 0},
        {"count beyond a strip record's limit", strip(0, 3841, 3), false, 0},
        {"list count beyond the limit", strip(8, 1281, 3), false, 0},
        {"negative count", strip(0, -5, 3), false, 0},
        {"inline entry cut off", strip(0x20, 4, 3), true, 0},
        {"reference before the memory", reference(-0x01000000), false, 0, kTlConsoleMemoryBase},
        {"reference past the memory", reference(0x01000000), false, 0},
        {"strip before any material",
         []() {
             ModelImage image;
             image.Strip(0, Numbered(3));
             return image.Finish();
         },
         false, 0},
        {"strip beyond its material's region",
         []() {
             ImageMaterial m;
             // The record claims 8 bytes of strips, room for a strip header alone, while the first
             // strip takes 8 + 96 = 104.
             m.stripBytesOverride = 8;
             ModelImage image;
             image.Material(m);
             image.Strip(0, Numbered(3));
             image.Strip(0, Numbered(3));
             return image.Finish();
         },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes left by an earlier case could complete or change a broken image, and the cache
        // would answer for an address used before. Both are cleared, so every case is a real
        // parse.
        std::memset(tlGetMainMemory(), 0, kTlMainMemorySize);
        tlReleaseModels();
        std::vector<uint8_t> image = c.image();
        if (c.keepBytes != 0) image.resize(c.keepBytes);
        // Worked out after the cut, because the distance from the top of memory must be the
        // shortened size for the image to end on the last byte.
        const TlConsoleAddress at = c.at != 0 ? c.at : (c.atTop ? top - TlConsoleAddress(image.size()) : 0x0C400000u);
        ModelImage::Place(at, image);
        EXPECT_EQ(mgr->ParseModel(at, 1), nullptr);
        TevraModel* cached = mgr->FindCached(at);
        ASSERT_NE(cached, nullptr);
        EXPECT_FALSE(cached->HasMeshes());
        EXPECT_EQ(cached->vertexBuffer, nullptr);
        // Queued and flushed, it draws nothing.
        tlSetModelClipping(0);
        tlDrawModel(at, 1);
        // Forgets whatever was recorded up to now, so the check afterwards sees only what the
        // flush itself draws.
        device->draws.clear();
        tlFlush();
        EXPECT_TRUE(device->draws.empty());
    }
}

// The address given is a host pointer into an ordinary vector, passed without the translate flag.
// The first vector is still alive when the second is parsed, so their addresses differ and the
// cache cannot mix them up.
TEST_F(ModelParseTest, ProgramDataImagesParseAndAForwardReferenceFails) {
    // Images of the program's own data (outside the emulated memory) are read in place.
    const std::vector<uint8_t> good = OneStrip(ImageMaterial{}, 0, 3);
    TevraModel* model = mgr->ParseModel(reinterpret_cast<uintptr_t>(good.data()), 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->vertexBuffer->GetVertexCount(), 3);

    ModelImage image;
    image.Material(ImageMaterial{});
    image.StripHeader(0x20, 3);
    image.Vertex(ImageVertex{}, false, true);
    // Offsets count from the end of the 8-byte reference, so a positive one lands beyond the next
    // entry's start. References may lead only to vertices already passed.
    image.ReferenceRaw(8); // points forward
    image.Vertex(ImageVertex{}, false, true);
    const std::vector<uint8_t> bad = image.Finish();
    EXPECT_EQ(mgr->ParseModel(reinterpret_cast<uintptr_t>(bad.data()), 0), nullptr);
}

// Too many vertices is not a parse failure: the model is returned, but without buffers. Code that
// draws must therefore check the buffers and not just the model pointer.
TEST_F(ModelParseTest, ModelBeyondTheBufferLimitsGetsNoBuffers) {
    struct Case {
        const char* name;
        int strips;
        int vertices;
        bool buffers;
    };
    // 5,000 strips of two vertices make exactly 10,000, which is still accepted. Three strips of
    // 3,840 are each within the limit for one record, but together they reach 11,520.
    const Case cases[] = {
        {"10,000 vertices fit", 5000, 2, true},
        {"10,002 vertices do not", 5001, 2, false},
        {"three full strip records do not", 3, 3840, false},
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelImage image;
        image.Material(ImageMaterial{});
        // Two vertices per strip record: no indices, so only the vertex limit is at stake.
        for (int s = 0; s < c.strips; ++s) image.Strip(0x40, Numbered(c.vertices));
        TevraModel* model = Parse(at, image.Finish());
        // The largest of these images takes several hundred thousand bytes, so the small step used
        // elsewhere would let one image overwrite another.
        at += 0x100000;
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->vertexBuffer != nullptr, c.buffers);
    }
}

// Both cases stay below 7,000 vertices, far from the vertex limit, so the index count alone
// decides.
TEST_F(ModelParseTest, IndexLimit) {
    struct Case {
        const char* name;
        int vertices; // of each of two strip records
        bool buffers;
    };
    // A strip of 3,335 vertices has 3,333 triangles, and two strips make 2 * 3,333 * 3 = 19,998
    // indices. Two more vertices per strip give 2 * 3,335 * 3 = 20,010.
    const Case cases[] = {
        {"19,998 indices fit", 3335, true},     // 2 x 3,333 triangles
        {"20,010 indices do not", 3337, false}, // 2 x 3,335 triangles
    };
    TlConsoleAddress at = kParseModel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelImage image;
        image.Material(ImageMaterial{});
        image.Strip(0x40, Numbered(c.vertices));
        image.Strip(0x40, Numbered(c.vertices));
        TevraModel* model = Parse(at, image.Finish());
        at += 0x100000;
        ASSERT_NE(model, nullptr);
        // Both buffers go together: when the indices do not fit, the vertex buffer is missing too,
        // although its vertices alone would have fitted.
        EXPECT_EQ(model->vertexBuffer != nullptr, c.buffers);
        EXPECT_EQ(model->indexBuffer != nullptr, c.buffers);
    }
}

} // namespace
