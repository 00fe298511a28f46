/*
 * Snapshots front-end and device state at the moment of an indexed draw, so that a test can check
 * a model's geometry and settings after the event. Buffer bytes are kept under the buffer's
 * address when it is created, and a draw stores those addresses together with copied register and
 * state values. The triangle and vertex readers join the two by looking the addresses up again, so
 * they need buffers that are still alive. The fixture builds the library, the manager and the
 * device in that order, and tears them down with the device last.
 */
#pragma once
// The model tests' recording device: it keeps the bytes every vertex and index buffer was
// created with, and for every indexed draw the program, registers, states and texture the
// front end had in force; plus a fixture with memory, a manager and that device.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"

namespace gfxtest {

class ModelDevice : public RecordingDevice {
public:
    struct Draw {
        const VertexBuffer* vb = nullptr;
        const IndexBuffer* ib = nullptr;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        int program = -1;
        int variant = -1;
        std::map<int, TlVector4> vs; // c5, c7, c10, c11, c12, c13
        TlVector4 p4{};
        std::array<int, Quelm::RenderCore::kRenderStateCount> states{};
        float alphaTest = 0, alphaRef = 0;
        const Texture* texture = nullptr;
        SamplerState sampler{};
        // Taken after the draw has logged itself, so the draw's own entry is at event - 1 in the
        // call log.
        size_t event = 0; // position among the recorded calls
        TlMatrix view{};
    };

    // Vertex and index buffers share one map, keyed by object address; a buffer created without
    // data gets no entry here.
    std::map<const void*, std::vector<uint8_t>> created;
    std::vector<Draw> draws;
    // Stays in force from draw to draw until the next SetTexture, whatever stage that call names.
    const Texture* boundTexture = nullptr;
    SamplerState boundSampler{};

    // The base call goes first, so a failed creation leaves no bytes behind. The copy is count *
    // stride bytes: 4 vertices of 36 bytes give 144.
    bool CreateVertexBuffer(VertexBuffer* vb, const void* data, int count, int stride, int usage) override {
        const bool ok = RecordingDevice::CreateVertexBuffer(vb, data, count, stride, usage);
        if (ok && data != nullptr) {
            const auto* b = static_cast<const uint8_t*>(data);
            created[vb].assign(b, b + size_t(count) * size_t(stride));
        }
        return ok;
    }
    bool CreateIndexBuffer(IndexBuffer* ib, const void* data, int count, int size, int usage) override {
        const bool ok = RecordingDevice::CreateIndexBuffer(ib, data, count, size, usage);
        if (ok && data != nullptr) {
            const auto* b = static_cast<const uint8_t*>(data);
            created[ib].assign(b, b + size_t(count) * size_t(size));
        }
        return ok;
    }
    // The entry goes with the buffer, so a later buffer at the same address can't be read with the
    // old bytes.
    void DestroyVertexBuffer(VertexBuffer* vb) override {
        created.erase(vb);
        RecordingDevice::DestroyVertexBuffer(vb);
    }
    void DestroyIndexBuffer(IndexBuffer* ib) override {
        created.erase(ib);
        RecordingDevice::DestroyIndexBuffer(ib);
    }
    void SetTexture(int stage, int sampler, Texture* texture, const SamplerState* state) override {
        Record("SetTexture", zvtest::fake_detail::FormatArgs(stage, sampler, texture));
        boundTexture = texture;
        // A null state keeps the sampler of the earlier call.
        if (state != nullptr) boundSampler = *state;
    }
    void DrawIndexedPrimitive(InputLayout*, VertexBuffer* vb, int firstVertex, int vertexCount, IndexBuffer* ib,
                              int firstIndex, int indexCount) override {
        Record("DrawIndexedPrimitive",
               zvtest::fake_detail::FormatArgs(firstVertex, vertexCount, firstIndex, indexCount));
        Draw d;
        d.vb = vb;
        d.ib = ib;
        d.firstVertex = firstVertex;
        d.vertexCount = vertexCount;
        d.firstIndex = firstIndex;
        d.indexCount = indexCount;
        // The registers come from the front end's own values, not from the uploads, so a register
        // the current program skips is still recorded with its latest value.
        const TevraRenderImpl* r = g_tevraRender;
        d.program = r->GetCurrentProgram();
        d.variant = r->GetShadingVariant();
        for (int reg : {5, 7, 10, 11, 12, 13}) d.vs[reg] = r->GetVertexConstant(reg);
        d.p4 = r->GetPixelConstant(TEVRA_P_ALPHA);
        for (int s = 0; s < Quelm::RenderCore::kRenderStateCount; ++s) d.states[s] = State(s);
        // The alpha test settings are held by the front end and don't reach the device, so the
        // states array above can't show them.
        d.alphaTest = r->GetAlphaTestEnable();
        d.alphaRef = r->GetAlphaRef();
        d.texture = boundTexture;
        d.sampler = boundSampler;
        d.event = Calls().size();
        d.view = r->GetViewMatrix();
        draws.push_back(d);
    }

    // The triangles of a draw as the x coordinates of their vertices (tests give each
    // vertex its number as x).
    std::vector<std::array<int, 3>> Triangles(const Draw& d) const {
        std::vector<std::array<int, 3>> out;
        auto v = created.find(d.vb);
        auto i = created.find(d.ib);
        // A buffer with no recorded bytes gives an empty list, not a failure.
        if (v == created.end() || i == created.end()) return out;
        // Only whole triples count: an indexCount of 7 gives two triangles and drops the last
        // index.
        for (int k = 0; k + 2 < d.indexCount; k += 3) {
            std::array<int, 3> t{};
            for (int j = 0; j < 3; ++j) {
                uint16_t index;
                // Indices are 16 bits wide. With firstIndex 6, k 3 and j 1 this reads index 10, at
                // byte 20. The draw's range must lie within the recorded bytes.
                std::memcpy(&index, i->second.data() + 2 * size_t(d.firstIndex + k + j), 2);
                float x;
                // A vertex takes 36 bytes with x first, so index 4 is read at byte 144. The index
                // counts from the start of the buffer; firstVertex is not added.
                std::memcpy(&x, v->second.data() + 36 * size_t(index), 4);
                // Rounds to the nearest number, so a small float error in x doesn't turn vertex 3
                // into 2.
                t[size_t(j)] = int(x + 0.5f);
            }
            out.push_back(t);
        }
        return out;
    }
    // The vertex records a model's buffer was created with.
    std::vector<TevraVertex> Vertices(const VertexBuffer* vb) const {
        std::vector<TevraVertex> out;
        auto v = created.find(vb);
        if (v == created.end()) return out;
        out.resize(v->second.size() / sizeof(TevraVertex));
        std::memcpy(out.data(), v->second.data(), out.size() * sizeof(TevraVertex));
        return out;
    }
    // Works without any draw having been made: it fills in just the fields Triangles reads, taking
    // the range from the mesh.
    std::vector<std::array<int, 3>> MeshTriangles(const TevraModel* model, const TevraMesh* mesh) const {
        Draw d;
        d.vb = model->vertexBuffer;
        d.ib = model->indexBuffer;
        d.firstIndex = mesh->firstIndex;
        d.indexCount = mesh->indexCount;
        return Triangles(d);
    }
};

// Vertices numbered by x: vertex i at (i, 0, 0), normal (0, 0, 1), uv (0, 0).
inline std::vector<ImageVertex> Numbered(int n, int first = 0) {
    // first shifts the numbering, so Numbered(3, 4) gives x = 4, 5, 6 and a second batch can be
    // told from the first.
    std::vector<ImageVertex> out;
    for (int i = 0; i < n; ++i) {
        ImageVertex v;
        v.x = float(first + i);
        out.push_back(v);
    }
    return out;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tlInitLibraryHX();
        // Clears what an earlier test may have left in the emulated memory, so each test sees only
        // the images it places.
        std::memset(tlGetMainMemory(), 0, kTlMainMemorySize);
        g_tevraFirstFrameShown = true;
        device = new ModelDevice();
        tlCreateManager(nullptr);
        // Read only after tlCreateManager, as is the model manager below; the device's draw
        // recording uses the same global.
        render = g_tevraRender;
        // The device stays the fixture's: TearDown deletes it.
        render->AttachDevice(device, false);
        render->LoadShaders(kPassTable, ShaderFolder().c_str(), 9);
        mgr = g_tevraModelMgr;
        // A fatal failure here skips the test body, so tests can use mgr unchecked.
        ASSERT_NE(mgr, nullptr);
        tlInitMatrix(nullptr, 0);
        TlSystemParams params{};
        params.words[1] = 1;
        tlSetSystemParams(&params);
        tlSetTextureBase(0);
    }
    void TearDown() override {
        // The library goes first, while the device still exists to take the calls made as its
        // resources are destroyed.
        tlShutdownLibrary();
        // Releases the global device only if shutdown left one set, and before the object itself
        // is deleted.
        if (Quelm::RenderCore::GetRenderDevice() != nullptr) Quelm::RenderCore::ReleaseRenderDevice();
        delete device;
    }

    // A 2x2 ARGB4444 texture in a slot; alpha below full makes it one with alpha.
    void LoadTexture(int slot, uint16_t texel, TlConsoleAddress data) {
        // Four 16-bit texels fill the 2x2 image. Alpha is the top four bits: 0xFFFF is opaque,
        // 0x8FFF has alpha 8 of 15.
        ConsoleMemory::Put16(data, {texel, texel, texel, texel});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = data;
        tlDispStripLoadTexture(slot, &d);
        // A failure here leaves only this helper; the calling test runs on and is marked failed.
        ASSERT_NE(g_tevraTextureSlots[slot].texture, nullptr);
    }

    TevraModel* Parse(TlConsoleAddress at, const std::vector<uint8_t>& image) {
        // The image must be in emulated memory first, since ParseModel is given just its address.
        ModelImage::Place(at, image);
        return mgr->ParseModel(at, 1);
    }

    ModelDevice* device = nullptr;
    TevraRenderImpl* render = nullptr;
    TevraModelMgr* mgr = nullptr;
};

} // namespace gfxtest
