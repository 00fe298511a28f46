#pragma once
// Shared pieces of the replacement-texture tests: a recording device that really decodes
// the image files it is handed (with the engine's decoders), a fixture running the graphics
// manager on it over a temporary data folder, and small PNG and DDS images and PAK packs
// made in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/hostlink/GameGlobals.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/image/PngWriter.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/support/TempDir.h"
#include "tools/pak/PakWriter.h"

namespace packtest {

using Quelm::RenderCore::Texture;

// What one creation from file data asked for and what the decoder made of the bytes.
struct FileCreate {
    const Texture* texture = nullptr;
    std::vector<uint8_t> bytes;
    int format = -1;
    int levels = -1;
    int flags = -1;
    bool decoded = false;
    int width = 0;
    int height = 0;
    uint32_t firstPixel = 0; // 0xAARRGGBB of texel (0, 0)
};

class DecodingDevice : public gfxtest::RecordingDevice {
public:
    std::vector<FileCreate> creates;

    bool CreateTextureFromFileData(Texture* t, int type, const void* data, int length, int* w, int* h, int* d,
                                   int* format, int* levels, int* flags) override {
        FileCreate c;
        c.texture = t;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (bytes != nullptr && length > 0) c.bytes.assign(bytes, bytes + length);
        c.format = *format;
        c.levels = *levels;
        c.flags = *flags;
        Quelm::TextureLoader::ITextureLoader* loader = loaders_.GetLoader(bytes, size_t(length));
        Quelm::TextureLoader::CommonTexture* image =
            loader->Load(bytes, size_t(length), *levels > 0 ? uint32_t(*levels) : 0u, (*flags & 0x200) == 0);
        if (image != nullptr) {
            c.decoded = true;
            c.width = int(image->GetWidth());
            c.height = int(image->GetHeight());
            std::memcpy(&c.firstPixel, image->GetPixelPtr(0, 0, 0, 0, 0), 4);
            loader->Release(image);
        }
        creates.push_back(c);
        if (!c.decoded) {
            Record("CreateTextureFromFileData", "undecodable");
            return false;
        }
        fileWidth = c.width;
        fileHeight = c.height;
        return FakeRenderDevice::CreateTextureFromFileData(t, type, data, length, w, h, d, format, levels, flags);
    }

    // A texture's address may come back for a later one: forget it with the texture.
    void DestroyTexture(Texture* t) override {
        for (FileCreate& c : creates)
            if (c.texture == t) c.texture = nullptr;
        gfxtest::RecordingDevice::DestroyTexture(t);
    }
    // The creation from file data of a live texture; null when it was made otherwise.
    const FileCreate* CreateOf(const Texture* t) const {
        for (auto it = creates.rbegin(); it != creates.rend(); ++it)
            if (it->texture == t) return &*it;
        return nullptr;
    }

private:
    Quelm::TextureLoader::TextureLoaderManager loaders_;
};

// A w x h PNG of one colour (r, g, b, a), as file bytes.
inline std::vector<uint8_t> Png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    zvp::RgbaImage image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, a});
    zvtest::TempDir dir;
    const std::string path = dir.Path() + "/image.png";
    if (!zvp::WritePng(path, image)) return {};
    const std::string text = zvtest::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A w x h uncompressed 32-bit DDS of one 0xAARRGGBB texel value.
inline std::vector<uint8_t> Dds(int w, int h, uint32_t argb) {
    std::vector<uint8_t> out(128, 0);
    auto put = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x100F); // caps, height, width, pitch, pixel format
    put(12, uint32_t(h));
    put(16, uint32_t(w));
    put(20, uint32_t(w) * 4);
    put(76, 32);   // pixel format size
    put(80, 0x41); // RGB with alpha
    put(88, 32);   // bits
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    put(108, 0x1000); // texture
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(argb >> (8 * k)));
    return out;
}

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The graphics manager on a decoding device, 32-bit textures, over a temporary bundle whose
// data folder the test fills.
class TexPackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedBundle_ = zvp::Paths::BundleResourceDir();
        ASSERT_FALSE(dir_.Path().empty());
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        tlInitLibraryHX();
        device = new DecodingDevice();
        tlCreateManager(nullptr);
        g_tevraManager->GetRender()->AttachDevice(device, true);
        ASSERT_EQ(Quelm::RenderCore::GetRenderDevice(), device);
        SetDepthMode(1);
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        CourseTextureSet = 0;
        StageIndex = -1;
        tlSetLowMemoryQuery(nullptr);
    }
    void TearDown() override {
        std::vector<int> ids;
        for (const auto& [id, loaded] : tlGetLoadedNewTextures()) ids.push_back(id);
        for (int id : ids) tlFreeNewTexture(id);
        tlShutdownLibrary();
        // Empty packs: the map forgets the images of this test's packs before they go.
        std::filesystem::remove_all(dir_.Path() + "/data");
        tlLoadNewTexturePacks();
        const TlSystemParams none{};
        tlSetSystemParams(&none);
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        CourseTextureSet = 0;
        StageIndex = -1;
        tlSetLowMemoryQuery(nullptr);
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        ResetResourcePathCache();
    }

    static void SetDepthMode(int mode) {
        TlSystemParams params{};
        params.words[0] = 3;
        params.words[1] = mode;
        params.words[3] = 1;
        tlSetSystemParams(&params);
    }
    // A file of the data folder, by its lower-case path.
    std::string DataPath(const std::string& name) const { return dir_.Path() + "/data/" + name; }
    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes) const {
        zvtest::WriteFile(DataPath(name), Text(bytes));
    }
    void WritePack(const std::string& packName, const zvtools::PakWriter& writer) const {
        WriteData("newtexture/little_endian/" + packName, writer.Build());
    }
    TevraTextureSlot* Slot(int index) const { return g_tevraTextureMgr->GetSlot(index); }

    DecodingDevice* device = nullptr;

private:
    zvtest::TempDir dir_;
    std::string savedBundle_;
};

} // namespace packtest
