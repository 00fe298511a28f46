/*
 * Records what the graphics manager sends to its device, so that tests can inspect each draw after
 * the fact. The fixture installs the recorder as the render device and clears the start-up
 * traffic; a test then writes input into the emulated memory, runs a layer and reads the recorded
 * draws. Each record is a snapshot taken inside the draw call, because render states, program and
 * texture may be changed again before the test looks.
 */
#pragma once
// Pieces shared by the tests of the lines, shadows, sprites, fonts and background: a device
// that keeps every draw with the render states and program in force and the vertices it
// was given, and a fixture that runs the whole graphics manager on it over the emulated
// main memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"

namespace layertest {

using Quelm::RenderCore::PrimitiveType;
using Quelm::RenderCore::RenderState;

// One recorded draw. The -1 defaults mean "not known": program and vertex format keep them when no
// renderer exists, the primitive type when an indexed draw has no vertex buffer.
struct Draw {
    std::string kind; // "user" or "indexed"
    int program = -1;
    int vertexFormat = -1;
    int primitiveType = -1;
    int count = 0; // primitives (user) or indices / vertices (indexed)
    int first = 0; // first index, or first vertex without indices
    int stride = 0;
    std::vector<uint8_t> vertices; // user draws: the bytes handed in
    // Set for indexed draws only, and just the pointer: the buffer's contents are not copied, so
    // later writes to it are not told apart from what was drawn.
    const void* buffer = nullptr;
    std::array<int, Quelm::RenderCore::kRenderStateCount> states{};
    const Quelm::RenderCore::Texture* texture = nullptr; // pixel sampler 0
    Quelm::RenderCore::SamplerState sampler;

    int State(RenderState s) const { return states[static_cast<int>(s)]; }
    // Reinterprets the copied bytes as whole elements of T and drops an incomplete tail. 512 bytes
    // read as a 16-byte vertex give 32 elements. T must be trivially copyable, as the bytes are
    // copied straight in.
    template <typename T>
    std::vector<T> As() const {
        std::vector<T> out(vertices.size() / sizeof(T));
        if (!out.empty()) std::memcpy(out.data(), vertices.data(), out.size() * sizeof(T));
        return out;
    }
};

class DrawRecorder : public gfxtest::RecordingDevice {
public:
    std::vector<Draw> draws;
    // While true, both lock calls below return false before reaching the base device, and the
    // caller's out pointer is left as it was.
    bool failLocks = false;

    void DrawPrimitiveUP(InputLayout* layout, PrimitiveType type, int count, const void* vertices) override {
        gfxtest::RecordingDevice::DrawPrimitiveUP(layout, type, count, vertices);
        Draw d = Snapshot("user", layout);
        d.primitiveType = static_cast<int>(type);
        d.count = count;
        // The device is given primitives, not vertices, so the size of the copy is derived: 16
        // line-list primitives are 32 vertices, which at a stride of 16 makes 512 bytes. The bytes
        // are copied now because the caller may reuse its staging memory after the call.
        const int n = Quelm::RenderCore::VertexCountFromPrimitives(type, count);
        if (vertices != nullptr && d.stride > 0) {
            const auto* b = static_cast<const uint8_t*>(vertices);
            d.vertices.assign(b, b + size_t(n) * size_t(d.stride));
        }
        draws.push_back(std::move(d));
    }
    void DrawIndexedPrimitive(InputLayout* layout, VertexBuffer* vb, int firstVertex, int vertexCount, IndexBuffer* ib,
                              int startIndex, int indexCount) override {
        Record("DrawIndexedPrimitive",
               zvtest::fake_detail::FormatArgs(firstVertex, vertexCount, startIndex, indexCount));
        Draw d = Snapshot("indexed", layout);
        d.buffer = vb;
        d.primitiveType = vb != nullptr ? static_cast<int>(vb->GetPrimitiveType()) : -1;
        // first and count change meaning together: with an index buffer they are a range of
        // indices, without one a range of vertices.
        d.first = ib != nullptr ? startIndex : firstVertex;
        d.count = ib != nullptr ? indexCount : vertexCount;
        draws.push_back(std::move(d));
    }
    void SetTexture(int stage, int sampler, Texture* texture, const SamplerState* state) override {
        gfxtest::RecordingDevice::SetTexture(stage, sampler, texture, state);
        // Other stages and samplers are passed on but not remembered. A null state keeps the
        // previous sampler settings while the texture is still replaced.
        if (stage == 1 && sampler == 0) {
            texture_ = texture;
            if (state != nullptr) sampler_ = *state;
        }
    }
    bool LockVertexBuffer(VertexBuffer* vb, void** out, int offset, int size, int flags) override {
        if (failLocks) return false;
        return gfxtest::RecordingDevice::LockVertexBuffer(vb, out, offset, size, flags);
    }
    bool LockIndexBuffer(IndexBuffer* ib, void** out, int offset, int size, int flags) override {
        if (failLocks) return false;
        return gfxtest::RecordingDevice::LockIndexBuffer(ib, out, offset, size, flags);
    }

    // Returns copies in draw order, so the result stays valid after a test clears draws.
    std::vector<Draw> DrawsOf(int program) const {
        std::vector<Draw> out;
        for (const auto& d : draws)
            if (d.program == program) out.push_back(d);
        return out;
    }

private:
    // Fills what both kinds of draw share; the caller adds the type and counts. The states are
    // read one by one at this moment, not referenced.
    Draw Snapshot(const char* kind, InputLayout* layout) {
        Draw d;
        d.kind = kind;
        if (g_tevraRender != nullptr) {
            d.program = g_tevraRender->GetCurrentProgram();
            d.vertexFormat = g_tevraRender->GetVertexFormat();
        }
        d.stride = layout != nullptr ? layout->GetStride(0) : 0;
        for (int i = 0; i < Quelm::RenderCore::kRenderStateCount; ++i) d.states[size_t(i)] = State(i);
        d.texture = texture_;
        d.sampler = sampler_;
        return d;
    }

    const Texture* texture_ = nullptr;
    SamplerState sampler_;
};

// The graphics manager on a recording device of width x height, shaders loaded.
class LayerFixture : public ::testing::Test {
protected:
    // The order matters: the device gets its size before it is attached, and shaders load only
    // once it is the current render device. A failed assertion leaves this method early, and as it
    // runs from SetUp the test body is then skipped.
    void StartManager(int width, int height) {
        tlInitLibraryHX();
        device = new DrawRecorder();
        device->width = width;
        device->height = height;
        tlCreateManager(nullptr);
        render = g_tevraManager->GetRender();
        render->AttachDevice(device, true);
        ASSERT_EQ(Quelm::RenderCore::GetRenderDevice(), device);
        render->LoadShaders(gfxtest::kPassTable, gfxtest::ShaderFolder().c_str(), 9);
        TlSystemParams params{};
        params.words[1] = 1;
        tlSetSystemParams(&params);
        tlSetSuspend(0);
        // Leaves the model stack selected, so a test's matrix calls act on it until the test
        // selects another.
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        // Start-up makes calls and uploads of its own; clearing them last lets a test count only
        // what it caused.
        device->ClearCalls();
        device->draws.clear();
        device->uploads.clear();
    }
    void SetUp() override { StartManager(640, 480); }
    void TearDown() override {
        tlShutdownLibrary();
        EXPECT_EQ(Quelm::RenderCore::GetRenderDevice(), nullptr);
        // Writes the system parameters back as all zeros, so the word set in StartManager does not
        // carry over into the next test.
        const TlSystemParams none{};
        tlSetSystemParams(&none);
    }

    DrawRecorder* device = nullptr;
    TevraRenderImpl* render = nullptr;
};

// Little-endian words into the emulated main memory, one after another.
class ConsoleWriter {
public:
    explicit ConsoleWriter(TlConsoleAddress at) : at_(at) {}
    ConsoleWriter& U32(uint32_t v) {
        zv::emu::StoreLE32(gfxtest::ConsoleMemory::At(at_), v);
        at_ += 4;
        return *this;
    }
    // The cast keeps the two's complement bits: -4 is stored as 0xFFFFFFFC.
    ConsoleWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    // Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000.
    ConsoleWriter& F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    ConsoleWriter& Zeros(int words) {
        for (int i = 0; i < words; ++i) U32(0);
        return *this;
    }
    // The address of the next word to be written. After an entry of three points (8 + 36 bytes) it
    // is 44 past the start.
    TlConsoleAddress Here() const { return at_; }

private:
    TlConsoleAddress at_;
};

// Only widens the number; the result is still an emulated address, not a host pointer such as
// ConsoleMemory::At gives.
inline uintptr_t Addr(TlConsoleAddress a) { return static_cast<uintptr_t>(a); }

} // namespace layertest
