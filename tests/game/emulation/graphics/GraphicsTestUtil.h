#pragma once
// Shared pieces of the graphics-layer tests: a recording device that keeps constant
// uploads, texture pixels and user-pointer vertices; the game's shader pass table; console
// memory with texture lists and model records written by offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/texture/TextureDesc.h"
#include "tests/support/FakeRenderDevice.h"

namespace gfxtest {

// Per channel of 0xRRGGBBxx, within a tolerance (alpha is not compared).
inline bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 8; shift < 32; shift += 8) {
        const int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// Inline positions get bit 0 of x set, as the game's builder marks them.
inline float Marked(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits |= 1u;
    std::memcpy(&x, &bits, 4);
    return x;
}

// The game's nine passes, in program order.
inline const TevraShaderFiles kPassTable[9] = {
    {"zv_rt.wvu", "zv_rt.wpu"},
    {"zv_ui.wvu", "zv_ui.wpu"},
    {"zv_shadow.wvu", "zv_shadow.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_punch_vsl.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_0.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_1.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_2.wpu"},
    {"zv_obj_vsl.wvu", "zv_obj_vsl_99.wpu"},
};

// The game's shaders, from the source tree that ZV_SOURCE_DIR names (CTest sets it). Without
// them every frame comes out blank and a test fails far from the cause, so a missing or wrong
// ZV_SOURCE_DIR stops the test here, saying so.
inline std::string ShaderFolder() {
    const char* root = std::getenv("ZV_SOURCE_DIR");
    if (root == nullptr || root[0] == '\0') {
        GTEST_MESSAGE_AT_(__FILE__, __LINE__,
                          "ZV_SOURCE_DIR is not set: the game's shaders are read from "
                          "$ZV_SOURCE_DIR/bundle/data/shader/glsl. CTest sets it; to run this test program by "
                          "hand, set ZV_SOURCE_DIR to the source folder.",
                          ::testing::TestPartResult::kFatalFailure);
        return "";
    }
    const std::string folder = std::string(root) + "/bundle/data/shader/glsl/";
    if (!std::filesystem::is_regular_file(folder + "zv_ui.wvu"))
        GTEST_MESSAGE_AT_(__FILE__, __LINE__,
                          ("ZV_SOURCE_DIR=" + std::string(root) + " holds no shaders in " + folder +
                           ": set ZV_SOURCE_DIR to the source folder.")
                              .c_str(),
                          ::testing::TestPartResult::kFatalFailure);
    return folder;
}

class RecordingDevice : public zvtest::FakeRenderDevice {
public:
    struct Upload {
        int stage;
        int reg;
        std::vector<float> values;
    };

    int width = 64;
    int height = 32;
    std::vector<Upload> uploads;
    std::map<const Texture*, std::vector<uint8_t>> pixels; // level 0 as last unlocked
    std::vector<float> lastUserVertices;                   // of the last 20-byte-stride draw

    void GetDisplayMode(DisplayMode* mode) override {
        Record("GetDisplayMode", "");
        mode->width = uint32_t(width);
        mode->height = uint32_t(height);
    }
    void SetShaderConstantVector(int stage, int reg, const float* v) override {
        Record("SetShaderConstantVector", zvtest::fake_detail::FormatArgs(stage, reg));
        uploads.push_back({stage, reg, std::vector<float>(v, v + 4)});
    }
    void SetShaderConstantMatrix(int stage, int reg, const float* m) override {
        Record("SetShaderConstantMatrix", zvtest::fake_detail::FormatArgs(stage, reg));
        uploads.push_back({stage, reg, std::vector<float>(m, m + 16)});
    }
    bool LockTexture(Texture* t, int level, void** data, int* pitch, const int* rect) override {
        const bool ok = FakeRenderDevice::LockTexture(t, level, data, pitch, rect);
        locked_[t] = {static_cast<uint8_t*>(*data), size_t(*pitch) * size_t(t->GetHeight())};
        return ok;
    }
    void UnlockTexture(Texture* t) override {
        FakeRenderDevice::UnlockTexture(t);
        auto it = locked_.find(t);
        if (it != locked_.end()) pixels[t].assign(it->second.first, it->second.first + it->second.second);
    }
    void DestroyTexture(Texture* t) override {
        pixels.erase(t);
        locked_.erase(t);
        FakeRenderDevice::DestroyTexture(t);
    }
    void DrawPrimitiveUP(InputLayout* layout, PrimitiveType type, int count, const void* vertices) override {
        Record("DrawPrimitiveUP", zvtest::fake_detail::FormatArgs(int(type), count));
        if (layout != nullptr && layout->GetStride(0) == 20 && vertices != nullptr) {
            const int n = Quelm::RenderCore::VertexCountFromPrimitives(type, count) * 5;
            const auto* f = static_cast<const float*>(vertices);
            lastUserVertices.assign(f, f + n);
        }
    }

    // Registers uploaded (stage, reg) in order, as "v20" / "p4".
    std::vector<std::string> UploadNames() const {
        std::vector<std::string> out;
        for (const auto& u : uploads) {
            std::string name(1, u.stage == 0 ? 'v' : 'p');
            name += std::to_string(u.reg);
            out.push_back(name);
        }
        return out;
    }
    const Upload* LastUpload(int stage, int reg) const {
        for (auto it = uploads.rbegin(); it != uploads.rend(); ++it)
            if (it->stage == stage && it->reg == reg) return &*it;
        return nullptr;
    }

private:
    std::map<const Texture*, std::pair<uint8_t*, size_t>> locked_;
};

// The emulated main memory for one test; console data written by offset.
class ConsoleMemory {
public:
    ConsoleMemory() { tlInitLibraryHX(); }
    ~ConsoleMemory() { tlShutdownLibrary(); }
    ConsoleMemory(const ConsoleMemory&) = delete;
    ConsoleMemory& operator=(const ConsoleMemory&) = delete;

    static uint8_t* At(TlConsoleAddress address) {
        return static_cast<uint8_t*>(tlToHostAddress(static_cast<uintptr_t>(address)));
    }
    static void Put16(TlConsoleAddress address, const std::vector<uint16_t>& values) {
        for (size_t i = 0; i < values.size(); ++i) zv::emu::StoreLE16(At(address) + 2 * i, values[i]);
    }
    static void Put32(TlConsoleAddress address, uint32_t value) { zv::emu::StoreLE32(At(address), value); }
    // A texture list of the descriptors, then the terminator.
    static void PutList(TlConsoleAddress address, const std::vector<TlTextureDesc>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) tlWriteTextureDesc(entries[i], At(address) + 16 * i);
        TlTextureDesc end;
        end.data = kTlTextureListEnd;
        tlWriteTextureDesc(end, At(address) + 16 * entries.size());
    }
};

} // namespace gfxtest
