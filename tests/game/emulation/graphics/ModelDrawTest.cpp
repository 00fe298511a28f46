// Model instances through a recording device: the four instance lists, the flush's pass
// order (opaque lists 1, 2, 0, the mid-flush hook, lines, blended meshes last to first,
// translucent instances), the program, registers and states of each mesh draw, the depth
// term, culling with and without the clipping flag, the suspend flag, and releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "tests/game/emulation/graphics/ModelTestUtil.h"

using namespace gfxtest;
using Quelm::RenderCore::RenderState;
using Quelm::RenderCore::SamplerState;

namespace {

// Drives the engine's drawing calls against a device that records draws, then checks both the
// queued instances and what was recorded. A typical test writes a model image into emulated
// memory, parses it, queues it by address and calls Flush, which empties the recording first so
// that call positions count from that flush alone. Recorded draws are tied back to models by
// vertex buffer and first index. The hooks are plain functions, so they exchange data with the
// tests through globals that SetUp resets before each test.
constexpr TlConsoleAddress kModelA = 0x0C400000u;
constexpr TlConsoleAddress kModelB = 0x0C410000u;
constexpr TlConsoleAddress kModelC = 0x0C420000u;
constexpr TlConsoleAddress kModelT = 0x0C430000u;
constexpr TlConsoleAddress kTexData = 0x0C600000u;
constexpr TlConsoleAddress kTestedData = 0x0C600100u;
constexpr int kTexSlot = 3;
constexpr int kTestedSlot = 4; // materials on this texture get an alpha reference

// Recognises the texture by its data address, not its slot, which is why the two test textures are
// loaded from different addresses. Other textures leave alphaRef as the caller set it.
bool ModeHook(TlConsoleAddress texture, int*, int* alphaRef) {
    if (texture == kTestedData) *alphaRef = 128;
    return false;
}
// Depth bias that ValueHook hands out. A test must set it before building the model and drawing,
// since the hook takes no context of its own.
int g_extra = 0;
void ValueHook(TlConsoleAddress, uintptr_t, int* extra) { *extra = g_extra; }
// Length of the device's call record each time the mid-flush hook ran. This puts the hook on the
// same scale as the recorded draws, so the two can be sorted together.
std::vector<size_t> g_hookEvents;
ModelDevice* g_device = nullptr;
void MidFlush(int value) {
    EXPECT_EQ(value, 0);
    g_hookEvents.push_back(g_device->Calls().size());
}

// Compares all four components with an absolute tolerance of 1e-5, which suits the small register
// values used here. A NaN in either vector makes the result false.
bool Near(const TlVector4& a, const TlVector4& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
           std::fabs(a.w - b.w) < 1e-5f;
}
std::string Str(const TlVector4& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    return out.str();
}

ImageMaterial Untextured(float red = 1.0f) {
    ImageMaterial m;
    m.rgb[0] = red;
    return m;
}
ImageMaterial Textured(int slot) {
    ImageMaterial m;
    m.texture = slot;
    return m;
}
// The factors are raw numbers that reach the device unchanged for an opaque instance: the defaults
// 1 and 1 come back as SrcBlend 1 and DestBlend 1 in FlushPassOrder.
ImageMaterial Blended(int src = 1, int dest = 1) {
    ImageMaterial m;
    m.blend = true;
    m.src = src;
    m.dest = dest;
    m.alpha = 0.5f;
    return m;
}

class ModelDrawTest : public ModelTest {
protected:
    // The base SetUp has to run first, because the device pointer copied for MidFlush comes from
    // it. Clipping starts off so that a test's models are drawn wherever they stand; the culling
    // tests turn it on themselves.
    void SetUp() override {
        ModelTest::SetUp();
        g_device = device;
        g_hookEvents.clear();
        g_extra = 0;
        LoadTexture(kTexSlot, 0xFFFF, kTexData);
        LoadTexture(kTestedSlot, 0xFFFF, kTestedData);
        tlSetMaterialModeHook(&ModeHook);
        tlSetMidFlushHook(&MidFlush);
        tlSetModelClipping(0);
    }

    // A model of one strip per material, placed and parsed.
    TevraModel* Make(TlConsoleAddress at, const std::vector<ImageMaterial>& materials, uint32_t stripFlags = 0) {
        ModelImage image;
        for (const auto& m : materials) {
            image.Material(m);
            // One strip of three vertices per material gives one mesh per material, so a test can
            // predict the number of draws from the materials it passes.
            image.Strip(stripFlags, Numbered(3));
        }
        ModelImage::Place(at, image.Finish());
        TevraModel* model = mgr->ParseModel(at, 1);
        EXPECT_NE(model, nullptr);
        return model;
    }

    // Draws named "<model>.<list>" by the mesh each one drew.
    std::vector<std::string> Labels(const std::map<const TevraModel*, std::string>& names) const {
        // The result runs parallel to device->draws, so the same index serves both. A draw that
        // belongs to none of the given models, such as a shadow volume, keeps the label "?" for
        // the caller to replace.
        std::vector<std::string> out;
        for (const auto& d : device->draws) {
            std::string label = "?";
            for (const auto& [model, name] : names) {
                // Meshes of one model share its vertex buffer, so the buffer selects the model and
                // the first index then selects the mesh within it.
                if (d.vb != model->vertexBuffer) continue;
                for (int l = 0; l < kTevraMeshLists; ++l)
                    for (const TevraMesh* mesh : model->lists[l])
                        if (mesh->firstIndex == d.firstIndex) {
                            label = name;
                            label += '.';
                            label += char('0' + l);
                        }
            }
            out.push_back(label);
        }
        return out;
    }

    // Clears the record just before flushing, so draws and call positions describe this flush
    // only. g_hookEvents is left alone and keeps growing across the flushes of a test.
    void Flush() {
        device->draws.clear();
        device->ClearCalls();
        tlFlush();
    }
};

TEST_F(ModelDrawTest, DrawCallsChooseTheirInstanceLists) {
    Make(kModelA, {Untextured()});
    std::vector<uint8_t> none = ModelImage(0, 0, 0, 1, -1).Finish();
    ModelImage::Place(kModelB, none);

    tlDrawModel(kModelA, 1);
    tlDrawModelNoView(kModelA);
    tlDrawModelAlpha(kModelA, 0.5f);
    // An alpha of 1 or more is not translucent: this call joins the opaque list, and the 2.0 call
    // below joins the opaque list without view. That gives 2 + 2 + 1 + 1 = 6 instances.
    tlDrawModelAlpha(kModelA, 1.0f);
    tlDrawModelNoViewAlpha(kModelA, 0.25f);
    tlDrawModelNoViewAlpha(kModelA, 2.0f);
    tlDrawModel(kModelB, 1); // no model: nothing queued
    EXPECT_EQ(mgr->GetOpaque().size(), 2u);
    EXPECT_EQ(mgr->GetOpaqueNoView().size(), 2u);
    EXPECT_EQ(mgr->GetTranslucent().size(), 1u);
    EXPECT_EQ(mgr->GetTranslucentNoView().size(), 1u);
    EXPECT_FLOAT_EQ(mgr->GetTranslucentNoView()[0]->alpha, 0.25f);
    EXPECT_EQ(tlGetModelCount(), 6);

    tlDrawModelAt(kModelA); // the memory module's entry reaches the model draw
    EXPECT_EQ(tlGetModelCount(), 7);

    // While suspended, all four draw calls return without queuing, so the count stays at 7. The
    // instances queued earlier survive and are drawn by the flush once the flag is cleared.
    tlSetSuspend(1);
    tlDrawModel(kModelA, 1);
    tlDrawModelNoView(kModelA);
    tlDrawModelAlpha(kModelA, 0.5f);
    tlDrawModelNoViewAlpha(kModelA, 0.5f);
    EXPECT_EQ(tlGetModelCount(), 7);
    tlSetSuspend(0);

    Flush();
    EXPECT_EQ(tlGetModelCount(), 0);
    EXPECT_EQ(device->draws.size(), 7u);
}

TEST_F(ModelDrawTest, FlushPassOrder) {
    // The materials spread the meshes over the lists: untextured goes to list 1, plain textured to
    // list 2, alpha-tested to list 0 and blended to list 3. T has one mesh in each.
    TevraModel* a = Make(kModelA, {Untextured(), Blended()});
    TevraModel* b = Make(kModelB, {Textured(kTexSlot), Textured(kTestedSlot)});
    TevraModel* c = Make(kModelC, {Untextured()});
    TevraModel* t = Make(kModelT, {Textured(kTestedSlot), Untextured(), Textured(kTexSlot), Blended()});
    ASSERT_EQ(b->lists[TEVRA_MESH_ALPHA_TESTED].size(), 1u);
    for (int l = 0; l < kTevraMeshLists; ++l) ASSERT_EQ(t->lists[l].size(), 1u) << l;
    // A shadow model (its reader wants marked inline vertices).
    constexpr TlConsoleAddress kShadow = 0x0C440000u;
    ModelImage shadow;
    shadow.Material(Untextured());
    shadow.StripHeader(0x20 | 2, 3); // culled: an increment and a decrement draw
    // The last argument marks the vertex as the shadow reader needs.
    for (const auto& v : Numbered(3)) shadow.Vertex(v, false, true);
    ModelImage::Place(kShadow, shadow.Finish());
    tlInitShadow(128);

    // A view that is not the identity is needed here; otherwise the checks below could not tell an
    // instance drawn with the captured view from one drawn without it.
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    tlTranslate(0.0f, 0.0f, -5.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    const TlMatrix view = *g_tevraMatrixMgr->ViewTop();

    // T is queued first and still expected last, so the sequence below can only come from the
    // flush's pass order and not from the order of these calls.
    tlDrawModelAlpha(kModelT, 0.5f);
    tlDrawModel(kModelA, 1);
    tlDrawModel(kModelB, 1);
    tlDrawModelNoView(kModelC);
    tlDrawShadow(kShadow, 0, 1);
    // {n 1, colour, two points at the origin}, then 0.
    const uint32_t lineList[] = {1, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(tlDrawLineStrips(lineList), 1);

    Flush();
    // Shadow volume draws "S", the darkening quad "Q", the line "L" and the mid-flush hook
    // "hook", placed among the mesh draws by their positions in the device's call record.
    std::vector<std::string> order = Labels({{a, "A"}, {b, "B"}, {c, "C"}, {t, "T"}});
    std::vector<std::pair<size_t, std::string>> events;
    for (size_t i = 0; i < device->draws.size(); ++i) {
        // Shadow draws use buffers of the shadow manager, so Labels left them as "?". They are
        // recognised by those buffers and renamed in place, which keeps order and device->draws at
        // matching indexes.
        const auto& d = device->draws[i];
        if (d.vb == g_tevraShadowMgr->GetPositionBuffer()) order[i] = "S";
        if (d.vb == g_tevraShadowMgr->GetQuadBuffer()) order[i] = "Q";
        events.push_back({d.event, order[i]});
    }
    for (size_t e : g_hookEvents) events.push_back({e, "hook"});
    // Line draws are looked up by name in the call record. Index i becomes i + 1, the length of
    // the record once that call is in it, which is the same measure the hook stored.
    for (size_t i = 0; i < device->Calls().size(); ++i)
        if (device->Calls()[i].name == "DrawPrimitiveUP") events.push_back({i + 1, "L"});
    // The sort must be stable: when a draw and the hook have equal positions, the draw was
    // inserted first and stays ahead of the hook.
    std::stable_sort(events.begin(), events.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> sequence;
    for (const auto& e : events) sequence.push_back(e.second);
    // Passes go list by list across all instances, not model by model: A and C are both drawn from
    // list 1 before B's list 2. The one culled shadow strip accounts for both "S" entries, and A's
    // blended mesh waits until after the lines.
    EXPECT_EQ(sequence, (std::vector<std::string>{"A.1", "C.1", "B.2", "B.0", "hook", "S", "S", "Q", "L", "A.3", "T.0",
                                                  "T.1", "T.2", "T.3"}));

    // Finds the first draw with the label and returns it by reference into device->draws, so the
    // result is valid only until the next Flush clears that vector.
    auto drawOf = [&](const std::string& label) -> const ModelDevice::Draw& {
        const auto it = std::find(order.begin(), order.end(), label);
        EXPECT_NE(it, order.end()) << label;
        return device->draws[size_t(it - order.begin())];
    };
    // Views: the captured view, identity for the instance queued without it.
    const TlMatrix identity = TlMatrixIdentity();
    EXPECT_EQ(std::memcmp(&drawOf("A.1").view, &view, sizeof(TlMatrix)), 0);
    EXPECT_EQ(std::memcmp(&drawOf("C.1").view, &identity, sizeof(TlMatrix)), 0);
    EXPECT_EQ(std::memcmp(&drawOf("T.0").view, &view, sizeof(TlMatrix)), 0);

    // The recorded states are indexed by the numeric value of the RenderState enumerators, hence
    // the casts.
    const int blend = int(RenderState::AlphaBlendEnable), src = int(RenderState::SrcBlend),
              dest = int(RenderState::DestBlend);
    for (const char* label : {"A.1", "C.1", "B.2", "B.0"}) EXPECT_EQ(drawOf(label).states[blend], 0) << label;
    // The blended mesh of an opaque instance: its own factors, the vertex format of models.
    const auto& blended = drawOf("A.3");
    EXPECT_EQ(blended.states[blend], 1);
    EXPECT_EQ(blended.states[src], 1);
    EXPECT_EQ(blended.states[dest], 1);
    EXPECT_FLOAT_EQ(blended.p4.z, 1.0f);
    EXPECT_EQ(blended.program, TEVRA_PROG_OBJ_UNTEXTURED);
    // The translucent instance: source-alpha blending for every list, its alpha multiplier.
    for (const char* label : {"T.0", "T.1", "T.2", "T.3"}) {
        const auto& d = drawOf(label);
        EXPECT_EQ(d.states[blend], 1) << label;
        EXPECT_EQ(d.states[src], 4) << label;
        EXPECT_EQ(d.states[dest], 5) << label;
        EXPECT_FLOAT_EQ(d.p4.z, 0.5f) << label;
    }
}

// N is queued second but drawn last, because instances without a view sit in their own list, which
// is drawn after the one with a view. Only within the first list does the order run backwards: C,
// B, A.
TEST_F(ModelDrawTest, BlendedMeshesAreDrawnLastQueuedFirst) {
    TevraModel* a = Make(kModelA, {Blended()});
    TevraModel* b = Make(kModelB, {Blended()});
    TevraModel* c = Make(kModelC, {Blended()});
    TevraModel* n = Make(kModelT, {Blended()});
    tlDrawModel(kModelA, 1);
    tlDrawModelNoView(kModelT);
    tlDrawModel(kModelB, 1);
    tlDrawModel(kModelC, 1);
    Flush();
    EXPECT_EQ(Labels({{a, "A"}, {b, "B"}, {c, "C"}, {n, "N"}}), (std::vector<std::string>{"C.3", "B.3", "A.3", "N.3"}));
}

TEST_F(ModelDrawTest, MeshRegistersProgramsAndStates) {
    // These values apply to all the cases below. The colour multiplies the material's rgb, and the
    // intensity fills x, y and z of its register with w at 0, while the direction gets w = 1.
    tlSetColor(0.5f, 1.0f, 2.0f);
    tlSetLightIntensity(0.75f);
    tlSetLightDirectionXYZ(0.0f, -1.0f, 0.5f);
    const TlVector4 c5{0.75f, 0.75f, 0.75f, 0.0f}, c7{0.0f, -1.0f, 0.5f, 1.0f};

    struct Case {
        const char* name;
        std::function<void(ImageMaterial&)> edit;
        int extra;      // depth bias from the value hook
        float alpha;    // instance alpha
        uint32_t flags; // strip flags
        int program;
        TlVector4 terms; // c11; -1 for a term the case does not fix
        bool lightBlock; // c12, c13, c5, c7 set from this mesh
        bool colourC10;  // c10 = the material colour
        bool textured;
        int zWrite;
        int cull;
    };
    // Marks a term that a case leaves unchecked. It cannot clash with a real expectation, since
    // the lowest one in the table is -0.01.
    const float any = -1.0f;
    // The fourth term is the depth bias over 1000 after adjustment. A textured or a blended mesh
    // adds 3, so 10 becomes 13 and gives 0.013; a mesh that is both adds 9 more. An untextured
    // opaque mesh adds nothing, so 96 gives 0.096, while a bias of 100 turns the term negative.
    const Case cases[] = {
        {"lit, untextured",
         [](ImageMaterial&) {},
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, 0},
         true,
         false,
         false,
         1,
         0},
        {"unlit kind 0, textured, modulate",
         [](ImageMaterial& m) {
             // Kind 0 still sends the light block and keeps the first term at 1; only the second
             // term drops to 0.
             m.kind = 0;
             m.texture = kTexSlot;
             m.shading = 1;
         },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_VARIANT1,
         {1, 0, any, 0},
         true,
         false,
         true,
         1,
         0},
        {"shading 3 uses the modulate program",
         [](ImageMaterial& m) {
             // Shading 3 shares its program with shading 1, but the recorded variant is still 3,
             // as the check against m.shading below requires.
             m.texture = kTexSlot;
             m.shading = 3;
         },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_VARIANT1,
         {1, 1, any, 0},
         true,
         false,
         true,
         1,
         0},
        {"decal",
         [](ImageMaterial& m) { m.texture = kTexSlot; },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_VARIANT0,
         {1, 1, any, 0},
         true,
         false,
         true,
         1,
         0},
        {"kind -1: flat colour",
         [](ImageMaterial& m) { m.kind = -1; },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {0, any, 1, 0},
         false,
         true,
         false,
         1,
         0},
        {"kind -3: vertex colours",
         [](ImageMaterial& m) { m.kind = -3; },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {0, any, 0, 0},
         false,
         false,
         false,
         1,
         0},
        {"alpha reference: the punch-through program",
         [](ImageMaterial& m) { m.texture = kTestedSlot; },
         0,
         1.0f,
         0,
         TEVRA_PROG_OBJ_PUNCH,
         {1, 1, any, 0},
         true,
         false,
         true,
         1,
         0},
        {"depth writes off, front faces culled",
         [](ImageMaterial& m) { m.depthWritesOff = true; },
         0,
         1.0f,
         2,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, 0},
         true,
         false,
         false,
         0,
         2},
        {"bias 95, blended: 98",
         [](ImageMaterial& m) { m.blend = true; },
         95,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, 0.098f},
         true,
         false,
         false,
         1,
         0},
        {"bias 10, textured, blended: 22",
         [](ImageMaterial& m) {
             // Both adjustments apply: 10 + 3 + 9 = 22, so the term is 0.022.
             m.blend = true;
             m.texture = kTexSlot;
         },
         10,
         1.0f,
         0,
         TEVRA_PROG_OBJ_VARIANT0,
         {1, 1, any, 0.022f},
         true,
         false,
         true,
         1,
         0},
        {"bias 10, textured, opaque: 13",
         [](ImageMaterial& m) { m.texture = kTexSlot; },
         10,
         1.0f,
         0,
         TEVRA_PROG_OBJ_VARIANT0,
         {1, 1, any, 0.013f},
         true,
         false,
         true,
         1,
         0},
        {"bias 10, untextured, blended: 13",
         [](ImageMaterial& m) { m.blend = true; },
         10,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, 0.013f},
         true,
         false,
         false,
         1,
         0},
        {"bias 96 stays",
         [](ImageMaterial&) {},
         96,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, 0.096f},
         true,
         false,
         false,
         1,
         0},
        {"bias 100 pushes back",
         [](ImageMaterial&) {},
         100,
         1.0f,
         0,
         TEVRA_PROG_OBJ_UNTEXTURED,
         {1, 1, any, -0.01f},
         true,
         false,
         false,
         1,
         0},
        {"bias 10 on a translucent instance: textured list 2 gets no +9",
         [](ImageMaterial& m) { m.texture = kTexSlot; },
         10,
         0.5f,
         0,
         TEVRA_PROG_OBJ_VARIANT0,
         {1, 1, any, 0.013f},
         true,
         false,
         true,
         1,
         0},
    };
    TlConsoleAddress at = kModelA;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaterial m;
        m.rgb[0] = 1.0f;
        m.rgb[1] = 0.5f;
        m.rgb[2] = 0.25f;
        m.colourFactor = 0.5f;
        c.edit(m);
        g_extra = c.extra;
        // The hook and its value are in place before Make and the draw, so the bias holds from
        // parsing through to the flush.
        tlSetMaterialValueHook(&ValueHook);
        Make(at, {m}, c.flags);
        // One call covers opaque and translucent cases alike, since an alpha of 1 is queued as
        // opaque.
        tlDrawModelAlpha(at, c.alpha);
        // Gives every case a model address of its own. The fifteenth and last case uses
        // 0x0C40E000, which is still below kModelB.
        at += 0x1000;
        Flush();
        ASSERT_EQ(device->draws.size(), 1u);
        const ModelDevice::Draw& d = device->draws[0];
        EXPECT_EQ(d.program, c.program);
        const TlVector4 t = d.vs.at(TEVRA_C_TERMS);
        const float want[4] = {c.terms.x, c.terms.y, c.terms.z, c.terms.w};
        const float got[4] = {t.x, t.y, t.z, t.w};
        for (int i = 0; i < 4; ++i)
            if (want[i] != any) { EXPECT_NEAR(got[i], want[i], 1e-6f) << "c11[" << i << "]"; }
        // The material's alpha counts only when the material is blended; an opaque one is expected
        // to send 1 whatever its alpha field holds.
        const float alpha = m.blend ? m.alpha : 1.0f;
        // Material rgb times the colour set at the top of the test: each channel comes to 0.5. The
        // second material block is that result times colourFactor, 0.5 * 0.5 = 0.25, with the same
        // alpha.
        const TlVector4 colour{1.0f * 0.5f, 0.5f * 1.0f, 0.25f * 2.0f, alpha};
        if (c.lightBlock) {
            EXPECT_TRUE(Near(d.vs.at(TEVRA_C_MATERIAL0), colour)) << Str(d.vs.at(TEVRA_C_MATERIAL0));
            EXPECT_TRUE(Near(d.vs.at(TEVRA_C_MATERIAL1), {0.25f, 0.25f, 0.25f, alpha}))
                << Str(d.vs.at(TEVRA_C_MATERIAL1));
            EXPECT_TRUE(Near(d.vs.at(TEVRA_C_LIGHT_INTENSITY), c5));
            EXPECT_TRUE(Near(d.vs.at(TEVRA_C_LIGHT_DIRECTION), c7));
        }
        if (c.colourC10) { EXPECT_TRUE(Near(d.vs.at(TEVRA_C_COLOR), colour)) << Str(d.vs.at(TEVRA_C_COLOR)); }
        if (c.textured) {
            EXPECT_EQ(d.texture, g_tevraTextureSlots[m.texture].texture);
            EXPECT_EQ(d.variant, m.shading);
        } else {
            // The cases share one device, so this also shows that a texture does not linger: "kind
            // -1" runs straight after "decal" and must still see none bound.
            EXPECT_EQ(d.texture, nullptr);
            EXPECT_EQ(d.variant, 99);
            EXPECT_TRUE((d.sampler == SamplerState{2, 2, 2, 2, 2, 2, 0}));
        }
        EXPECT_EQ(d.states[int(RenderState::ZWriteEnable)], c.zWrite);
        EXPECT_EQ(d.states[int(RenderState::CullMode)], c.cull);
        EXPECT_FLOAT_EQ(d.alphaTest, 1.0f);
        EXPECT_FLOAT_EQ(d.p4.z, c.alpha);
        // The reference 128 set by ModeHook reaches the shader scaled to the range 0 to 1, about
        // 0.502.
        if (c.program == TEVRA_PROG_OBJ_PUNCH) { EXPECT_FLOAT_EQ(d.p4.y, 128.0f / 255.0f); }
    }
}

// The second material is green, but its mesh must be drawn with the red constants of the first.
// This works only because both meshes fall in the same list and are drawn one after the other in
// material order.
TEST_F(ModelDrawTest, KindMinus2KeepsThePreviousMeshConstants) {
    ImageMaterial red;
    red.rgb[1] = red.rgb[2] = 0.0f;
    ImageMaterial keep = red;
    keep.kind = -2;
    keep.rgb[0] = 0.0f;
    keep.rgb[1] = 1.0f;
    TevraModel* model = Make(kModelA, {red, keep});
    ASSERT_EQ(model->lists[TEVRA_MESH_UNTEXTURED].size(), 2u);
    tlDrawModel(kModelA, 1);
    Flush();
    ASSERT_EQ(device->draws.size(), 2u);
    for (int reg : {TEVRA_C_MATERIAL0, TEVRA_C_MATERIAL1, TEVRA_C_TERMS, TEVRA_C_LIGHT_INTENSITY})
        EXPECT_TRUE(Near(device->draws[1].vs.at(reg), device->draws[0].vs.at(reg))) << reg;
    EXPECT_TRUE(Near(device->draws[1].vs.at(TEVRA_C_MATERIAL0), {1, 0, 0, 1}));
}

TEST_F(ModelDrawTest, InstancesKeepTheStateOfTheirQueueTime) {
    Make(kModelA, {Untextured()});
    tlSetColor(1.0f, 0.0f, 0.0f);
    tlSetLightIntensity(0.5f);
    const TlVector down{0.0f, -1.0f, 0.0f};
    tlSetLightDirection(&down);
    tlDrawModel(kModelA, 1);
    tlSetColorRGB(0.0f, 1.0f, 0.0f);
    tlSetLightIntensity(1.0f);
    tlSetLightDirectionXYZ(1.0f, 0.0f, 0.0f);
    // The getter returns the current direction, already replaced, while the first queued draw must
    // still carry the downward one.
    TlVector got{};
    tlGetLightDirection(&got);
    EXPECT_FLOAT_EQ(got.x, 1.0f);
    tlDrawModel(kModelA, 1);
    Flush();
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_TRUE(Near(device->draws[0].vs.at(TEVRA_C_MATERIAL0), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(device->draws[0].vs.at(TEVRA_C_LIGHT_INTENSITY), {0.5f, 0.5f, 0.5f, 0}));
    EXPECT_TRUE(Near(device->draws[0].vs.at(TEVRA_C_LIGHT_DIRECTION), {0, -1, 0, 1}));
    EXPECT_TRUE(Near(device->draws[1].vs.at(TEVRA_C_MATERIAL0), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(device->draws[1].vs.at(TEVRA_C_LIGHT_DIRECTION), {1, 0, 0, 1}));

    // Colour offsets: tlSetColor clears the first two, tlSetColorRGB none.
    tlSetColorOffset(1.0f, 2.0f, 3.0f);
    tlSetColorRGB(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(mgr->GetColorOffset()[0], 1.0f);
    tlSetColor(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(mgr->GetColorOffset()[0], 0.0f);
    EXPECT_FLOAT_EQ(mgr->GetColorOffset()[1], 0.0f);
    EXPECT_FLOAT_EQ(mgr->GetColorOffset()[2], 3.0f);
}

TEST_F(ModelDrawTest, EveryInstanceCopiesTheProjectionAndLightOfItsQueueTime) {
    Make(kModelA, {Untextured()});
    tlSetLightDirectionXYZ(0.0f, -1.0f, 0.0f);
    // Returns a copy of the projection, so later changes to the stack do not alter the expected
    // value. It also selects the model stack again, as the draws that follow expect.
    auto perspective = [](TlAngle fov) {
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        tlSetPerspective(fov, 1.0f, 1.0f, 1000.0f);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        return *g_tevraMatrixMgr->ProjectionTop();
    };
    struct Queued {
        TlMatrix projection;
        float intensity;
    };
    std::vector<Queued> queued;
    // Queues a draw and notes what it should have captured, at the same index it will have in the
    // opaque list.
    auto queue = [&](const TlMatrix& projection, float intensity) {
        tlSetLightIntensity(intensity);
        tlDrawModel(kModelA, 1);
        queued.push_back({projection, intensity});
    };
    const TlMatrix wide = perspective(0x3000);
    queue(wide, 0.5f);
    queue(wide, 0.5f);
    const TlMatrix narrow = perspective(0x1000);
    queue(narrow, 0.5f);
    queue(narrow, 0.25f);
    const TlMatrix wideAgain = perspective(0x3000);
    queue(wideAgain, 0.25f); // back to an earlier projection: still drawn with it
    // The stacks and light change after queuing: the instances keep their own copies.
    perspective(0x0800);
    tlSetLightIntensity(0.75f);
    tlSetLightDirectionXYZ(0.0f, 0.0f, 1.0f);

    const auto& instances = mgr->GetOpaque();
    ASSERT_EQ(instances.size(), queued.size());
    // These checks must come before the flush, which deletes the instances.
    for (size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        const TevraModelInstance& instance = *instances[i];
        EXPECT_EQ(std::memcmp(&instance.projection, &queued[i].projection, sizeof(TlMatrix)), 0);
        EXPECT_FLOAT_EQ(instance.light.intensity.x, queued[i].intensity);
        EXPECT_FLOAT_EQ(instance.light.intensity.z, queued[i].intensity);
        EXPECT_FLOAT_EQ(instance.light.intensity.w, 0.0f);
        EXPECT_FLOAT_EQ(instance.light.direction.y, -1.0f);
        for (const TlVector4& block : instance.material) {
            EXPECT_TRUE(Near(block, {0, 0, 0, 1})) << "material blocks start as (0, 0, 0, 1)";
        }
        // Compares each pointer with all earlier ones. Two draws with the same projection and
        // light, such as the first two, must still not share a record.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(instances[j], instances[i]) << "one record per queued draw";
    }
    Flush();
    ASSERT_EQ(device->draws.size(), queued.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        const float v = queued[i].intensity;
        EXPECT_TRUE(Near(device->draws[i].vs.at(TEVRA_C_LIGHT_INTENSITY), {v, v, v, 0})) << i;
    }
    // The flush deletes the instances and empties the lists.
    EXPECT_TRUE(mgr->GetOpaque().empty());
    EXPECT_EQ(tlGetModelCount(), 0);
}

TEST_F(ModelDrawTest, CullingByTheModelAndMeshSpheres) {
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 1.0f, 1.0f, 1000.0f); // 45 degrees, camera looking down -z
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    struct Case {
        const char* name;
        float z; // model translation
        int clipping;
        float meshX; // the material sphere's centre x (the mesh's own test)
        bool drawn;
    };
    // At z = 10 the model sphere of radius 3 lies wholly behind the camera. At depth 10 a 45
    // degree view reaches only a few units to each side, so a mesh at x = 500 is well outside it.
    const Case cases[] = {
        {"in front, clipping on", -10.0f, 1, 0.0f, true},
        {"behind the camera, clipping on", 10.0f, 1, 0.0f, false},
        {"behind the camera, clipping off", 10.0f, 0, 0.0f, true},
        {"model in view, its mesh far to the side", -10.0f, 1, 500.0f, false},
        {"mesh far to the side, clipping off", -10.0f, 0, 500.0f, true},
    };
    TlConsoleAddress at = kModelA;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMaterial m;
        m.sphere[0] = c.meshX;
        m.sphere[3] = 0.5f;
        // Three vertices around the mesh sphere's centre: the mesh sphere grows to hold them
        // (radius 1), and so does the model's (from 3 about the origin).
        ModelImage image(0, 0, 0, 3);
        image.Material(m);
        // With meshX = 500 the vertices lie around x = 500 and the model sphere, centred on the
        // origin, grows to reach them. It therefore still touches the view, and only the mesh's
        // own test can reject the draw.
        image.Strip(0, Numbered(3, int(c.meshX) - 1));
        ModelImage::Place(at, image.Finish());
        tlSetModelClipping(c.clipping);
        // The push and pop keep one case's translation from adding to the next.
        tlPushMatrix(nullptr);
        tlTranslate(0.0f, 0.0f, c.z);
        tlDrawModel(at, 1);
        tlPopMatrix(1);
        at += 0x1000;
        Flush();
        EXPECT_EQ(device->draws.size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(ModelDrawTest, ShadowVolumesFollowTheModelClippingFlag) {
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(0x2000, 1.0f, 1.0f, 1000.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    // Shadow models mark their inline vertices, as their reader requires.
    ModelImage image;
    image.Material(Untextured());
    image.StripHeader(0x20, 3);
    for (const auto& v : Numbered(3)) image.Vertex(v, false, true);
    ModelImage::Place(kModelA, image.Finish());
    tlTranslate(0.0f, 0.0f, 10.0f); // behind the camera
    struct Case {
        int clipping;
        size_t volumes;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        // There is no flush between the two cases, so volumes left from one would be counted in
        // the next.
        g_tevraShadowMgr->ClearVolumes();
        tlSetModelClipping(c.clipping);
        tlDrawShadow(kModelA, 0, 1);
        // The count is read without flushing, which shows that the clipping test is made when the
        // shadow is queued.
        EXPECT_EQ(g_tevraShadowMgr->GetVolumes().size(), c.volumes) << c.clipping;
    }
}

TEST_F(ModelDrawTest, FramesOfManyInstancesKeepEachOnesMatrixColourAndAlpha) {
    // Counts growing and shrinking from frame to frame, with the opaque and translucent lists
    // interleaved: every queued draw has its own record.
    TevraModel* a = Make(kModelA, {Untextured()});
    TevraModel* b = Make(kModelB, {Untextured()});
    for (int count : {150, 70, 200, 1}) {
        SCOPED_TRACE(count);
        std::vector<TlMatrix> matrices;
        for (int i = 0; i < count; ++i) {
            // Using both i and count makes each matrix unique within its frame and different from
            // those of the other frames, so a stale record would be noticed.
            tlPushTranslation(float(i), float(count), 0.0f);
            matrices.push_back(*g_tevraMatrixMgr->ModelTop());
            // Dividing by 256 keeps each value exact in a float, and the largest, 199 / 256, stays
            // below 1.
            tlSetColor(float(i) / 256.0f, 1.0f, 0.0f);
            // Every third draw is translucent: of 150 draws, 50 go to that list and 100 to the
            // opaque one. With a count of 1 the only draw is translucent.
            if (i % 3 == 0) {
                tlDrawModelAlpha(kModelB, 0.5f);
            } else {
                tlDrawModel(kModelA, 1);
            }
            tlPopMatrix(1);
        }
        ASSERT_EQ(tlGetModelCount(), count);
        std::vector<const TevraModelInstance*> seen;
        size_t opaque = 0, translucent = 0;
        for (int i = 0; i < count; ++i) {
            const bool blended = i % 3 == 0;
            // Each list keeps its own queue order, so one cursor per list is enough to recover the
            // i-th draw from the two.
            const TevraModelInstance* instance =
                blended ? mgr->GetTranslucent().at(translucent++) : mgr->GetOpaque().at(opaque++);
            EXPECT_EQ(instance->model, blended ? b : a) << i;
            EXPECT_EQ(std::memcmp(&instance->modelMatrix, &matrices[size_t(i)], sizeof(TlMatrix)), 0) << i;
            EXPECT_FLOAT_EQ(instance->color[0], float(i) / 256.0f) << i;
            EXPECT_FLOAT_EQ(instance->alpha, blended ? 0.5f : 1.0f) << i;
            seen.push_back(instance);
        }
        // Sorting the pointers brings equal ones together, so a single pass over neighbours finds
        // a shared record.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two queued draws share an instance";
        Flush();
        EXPECT_EQ(device->draws.size(), size_t(count));
        EXPECT_EQ(tlGetModelCount(), 0);
    }
}

TEST_F(ModelDrawTest, ReleasingAQueuedModelDropsItsInstances) {
    Make(kModelA, {Untextured()});
    TevraModel* b = Make(kModelB, {Untextured()});
    tlDrawModel(kModelA, 1);
    tlDrawModel(kModelB, 1);
    tlDrawModelAlpha(kModelA, 0.5f);
    // Removes A's instances from both the opaque and the translucent list, leaving one of the
    // three queued draws.
    EXPECT_EQ(tlReleaseModel(kModelA), 1);
    EXPECT_EQ(tlGetModelCount(), 1);
    Flush();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].vb, b->vertexBuffer);

    tlDrawModel(kModelB, 1);
    // Releasing every model empties the queue too, so the flush that follows has nothing to draw.
    tlReleaseModels();
    EXPECT_EQ(tlGetModelCount(), 0);
    Flush();
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(ModelDrawTest, MeshesWhoseTextureWasReleasedAreSkipped) {
    Make(kModelA, {Textured(kTexSlot), Untextured()});
    tlDrawModel(kModelA, 1);
    // The texture goes away between queuing and flushing. Only the mesh that used it is dropped;
    // the untextured mesh of the same instance is still drawn, recognised below by its null
    // texture.
    tlReleaseTexture(kTexSlot);
    Flush();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].texture, nullptr);
}

TEST_F(ModelDrawTest, MidFlushHookRunsOncePerFlushWithoutModels) {
    Flush();
    Flush();
    // Counts both flushes, since Flush clears the device's record but not the hook's. The hook
    // therefore must not depend on anything being queued.
    EXPECT_EQ(g_hookEvents.size(), 2u);
    EXPECT_TRUE(device->draws.empty());
}

} // namespace
