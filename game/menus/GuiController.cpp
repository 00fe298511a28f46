/*
 * Creates the one GUI controller, loads what widgets are drawn with and passes the host's input,
 * update and draw calls on to the widget manager. CreateGuiController has to come first: until
 * then the other free functions do nothing or return null. Input is dispatched to the widgets by
 * GuiProcessInput, GuiUpdate advances the tree and then lets the screen manager build widgets, and
 * GuiDraw renders the tree with one material and one projection. Missing shader or font files do
 * not stop Init.
 */
#include "game/menus/GuiController.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/base/Path.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/Material.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/hostlink/GameHostWords.h"
#include "game/hostlink/ResourcePaths.h"

GuiController* g_GuiController = nullptr;
int32_t GuiDesignWidth = 0;
int32_t GuiDesignHeight = 0;

namespace {

using Quelm::RenderCore::RenderState;
using Quelm::RenderCore::VertexElement;

// Position (three floats), packed colour, texture coordinate: one stream of 24 bytes.
constexpr VertexElement kGuiVertexElements[] = {
    {0, 0, 2, 0, 0, 0},
    {0, 12, 4, 0, 9, 0},
    {0, 16, 1, 0, 5, 0},
    {255, 0, 17, 0, 0, 0},
};

// A longer line is not cut off: the next call returns its remainder as a line of its own, so 1500
// characters come back as 1023 and 477.
constexpr size_t kGlyphLineMax = 1023;

// One line of the glyph file from pos on: carriage returns vanish wherever they stand,
// line feeds before the first kept character are skipped, and a line stops at a line feed,
// the end, or 1023 characters. False when nothing is left.
bool ReadGlyphLine(const char* text, size_t length, size_t* pos, std::string* line) {
    line->clear();
    size_t i = *pos;
    while (i < length && (text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= length) {
        *pos = i;
        return false;
    }
    while (i < length && line->size() < kGlyphLineMax) {
        const char c = text[i++];
        if (c == '\n') break;
        if (c == '\r') continue;
        line->push_back(c);
    }
    *pos = i;
    return true;
}

} // namespace

// ---- text manager

TextManager::~TextManager() { Clear(); }

// The glyphs hold bare pointers to the texture, so both go together and no glyph outlives the
// texture it points at.
void TextManager::Clear() {
    glyphs_.clear();
    delete texture_;
    texture_ = nullptr;
}

void TextManager::ParseGlyphs(const char* text, size_t length, Quelm::RenderCore::Texture* texture) {
    if (text == nullptr) return;
    size_t pos = 0;
    std::string line;
    while (ReadGlyphLine(text, length, &pos, &line)) {
        std::vector<std::string> fields;
        Quelm::Base::Split(line, &fields, " \t", 1);
        // Four fields describe the space, which cannot stand as a field because it is a separator;
        // five or more start with the character. "A 10 20 8 12" is stored under 65 with x 10, y
        // 20, w 8, h 12, and "10 20 8 12" under 32. Shorter lines are skipped, and a repeated
        // character replaces the earlier glyph.
        if (fields.size() < 4) continue;
        GuiGlyph glyph;
        glyph.texture = texture;
        uint8_t character = ' ';
        size_t first = 0;
        if (fields.size() >= 5) {
            character = static_cast<uint8_t>(fields[0][0]);
            first = 1;
        }
        glyph.x = std::atoi(fields[first].c_str());
        glyph.y = std::atoi(fields[first + 1].c_str());
        glyph.w = std::atoi(fields[first + 2].c_str());
        glyph.h = std::atoi(fields[first + 3].c_str());
        glyphs_[character] = glyph;
    }
}

bool TextManager::Load(const std::string& texturePath, const std::string& glyphPath) {
    Clear();
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll(texturePath, &bytes)) return false;
    texture_ = new Quelm::RenderCore::Texture();
    texture_->CreateFromFileData(Quelm::RenderCore::kTexture2D, bytes.data(), static_cast<int>(bytes.size()), 0, 1, 0);
    std::vector<uint8_t> glyphText;
    // Failing here leaves the texture loaded and the glyph map empty; failing on the texture file
    // leaves both empty.
    if (!GameFileReadAll(glyphPath, &glyphText)) return false;
    ParseGlyphs(reinterpret_cast<const char*>(glyphText.data()), glyphText.size(), texture_);
    return true;
}

// ---- controller

GuiController::~GuiController() {
    // The screen widgets are children of the manager; the screen manager forgets them
    // before the manager (a later member) deletes the tree.
    screens_.ReleaseScreen();
    delete text_;
    // The controller owns the shaders as well as the material that was given them, so the material
    // goes first. Pointers left null by Init are harmless to delete.
    delete material_;
    delete vs_;
    delete ps_;
    delete layout_;
}

// Meant to run once on a new controller, since it overwrites its pointers without freeing them.
// The result is 1 whatever could be loaded.
int GuiController::Init(Quelm::RenderCore::RenderDevice* device, int width, int height) {
    device_ = device;
    layout_ = new Quelm::RenderCore::InputLayout();
    layout_->Create(kGuiVertexElements);

    for (float& m : projection_) m = 0.0f;
    // A size of zero or less becomes 1, which keeps the divisions here and in the scale below
    // finite.
    const float w = width > 0 ? static_cast<float>(width) : 1.0f;
    const float h = height > 0 ? static_cast<float>(height) : 1.0f;
    // Maps design units with y pointing down to clip space: x becomes 2x/w - 1 and y becomes 1 -
    // 2y/h. With 1024 x 768, (0, 0) gives (-1, 1) and (512, 384) gives (0, 0).
    projection_[0] = 2.0f / w;
    projection_[5] = -2.0f / h;
    projection_[10] = 1.0f;
    projection_[12] = -1.0f;
    projection_[13] = 1.0f;
    projection_[15] = 1.0f;

    std::vector<uint8_t> source;
    if (GameFileReadAll("Shader/glsl/zv_gui.wvu", &source)) {
        vs_ = new Quelm::RenderCore::VertexShader();
        if (!vs_->Create(reinterpret_cast<const char*>(source.data()), static_cast<int>(source.size()), 0)) {
            delete vs_;
            vs_ = nullptr;
        }
    }
    source.clear();
    if (GameFileReadAll("Shader/glsl/zv_gui.wpu", &source)) {
        ps_ = new Quelm::RenderCore::PixelShader();
        if (!ps_->Create(reinterpret_cast<const char*>(source.data()), static_cast<int>(source.size()), 0)) {
            delete ps_;
            ps_ = nullptr;
        }
    }
    material_ = new Quelm::RenderCore::Material();
    material_->SetShaders(vs_, ps_, false);

    text_ = new TextManager();
    text_->Load("NewTexture/ASCII_1.dds", "NewTexture/ASCII_1.txt");

    auto* handler = new Quelm::MGui::MMsgHandler_IOS(&manager_);
    handler->SetQueueMode(1);
    manager_.SetMsgHandler(handler);

    manager_.SetGeometry(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // Until the host knows the profile's screen, pixels and design units are taken as one.
    const float sw = ProfileScreenWidth > 0 ? static_cast<float>(ProfileScreenWidth) : w;
    const float sh = ProfileScreenHeight > 0 ? static_cast<float>(ProfileScreenHeight) : h;
    // Screen pixels per design unit: a 2048 x 1536 screen with a 1024 x 768 design gives 2 on both
    // axes.
    manager_.SetScale(Quelm::MGui::MVec2F(sw / w, sh / h));
    return 1;
}

void GuiController::Draw() {
    if (device_ != nullptr) {
        device_->SetRenderState(RenderState::CullMode, 0);
        device_->SetRenderState(RenderState::ZEnable, 0);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, 4);
        device_->SetRenderState(RenderState::DestBlend, 5);
    }
    if (material_ != nullptr) {
        material_->Apply();
        material_->CommitParameters();
    }
    if (device_ != nullptr) device_->SetShaderConstantMatrix(Quelm::RenderCore::kStageVertex, 0, projection_);
    manager_.Render(this);
    if (material_ != nullptr) material_->End();
    // Depth testing is switched back on for whatever is drawn next; the culling and blending
    // states stay as set above.
    if (device_ != nullptr) device_->SetRenderState(RenderState::ZEnable, 1);
    tlResetProfileTimes();
}

// ---- entry points

int CreateGuiController(Quelm::RenderCore::RenderDevice* device, int width, int height) {
    DestroyGuiController();
    g_GuiController = new GuiController();
    const int result = g_GuiController->Init(device, width, height);
    GuiDesignWidth = width;
    GuiDesignHeight = height;
    return result;
}

void DestroyGuiController() {
    delete g_GuiController;
    // Cleared after the delete, so the global still points at the controller while its destructor
    // releases the screen.
    g_GuiController = nullptr;
}

void GuiProcessInput() {
    if (g_GuiController == nullptr) return;
    g_GuiController->GetManager().DispatchMessages();
    TakeResumeRequest();
}

void GuiUpdate(float dt) {
    if (g_GuiController == nullptr) return;
    g_GuiController->GetManager().Update(dt);
    // Runs once Update has returned, so building a screen here does not change the tree while
    // Update walks it.
    CreateWidgetControls(&g_GuiController->GetScreenManager());
}

void GuiDraw() {
    if (g_GuiController != nullptr) g_GuiController->Draw();
}

// The manager is a member of the controller, so the pointer dies with it and must not be kept
// across a destroy or a new create.
Quelm::MGui::MManager* GetGuiManager() { return g_GuiController != nullptr ? &g_GuiController->GetManager() : nullptr; }
