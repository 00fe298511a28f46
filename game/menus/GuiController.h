#pragma once
// The game's one instance of the widget layer: the GUI manager that receives every touch,
// the resources the widget tree is drawn with, the GUI font and the screen manager that
// builds the menu widget screens. The game host reaches it through the free functions.
#include <cstdint>
#include <map>
#include <string>

#include "game/engine/mgui/MManager.h"
#include "game/menus/GuiScreenManager.h"

namespace Quelm::RenderCore {
class InputLayout;
class Material;
class VertexShader;
class PixelShader;
class Texture;
class RenderDevice;
} // namespace Quelm::RenderCore

struct GuiGlyph {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    Quelm::RenderCore::Texture* texture = nullptr;
};

class TextManager {
public:
    TextManager() = default;
    virtual ~TextManager();
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;

    bool Load(const std::string& texturePath, const std::string& glyphPath);
    // The glyph-file rules, on text already in memory; every glyph points at texture.
    void ParseGlyphs(const char* text, size_t length, Quelm::RenderCore::Texture* texture);

    const std::map<uint8_t, GuiGlyph>& GetGlyphs() const { return glyphs_; }
    Quelm::RenderCore::Texture* GetTexture() const { return texture_; }

private:
    void Clear();

    std::map<uint8_t, GuiGlyph> glyphs_;
    Quelm::RenderCore::Texture* texture_ = nullptr;
};

class GuiController {
public:
    GuiController() = default;
    virtual ~GuiController();
    GuiController(const GuiController&) = delete;
    GuiController& operator=(const GuiController&) = delete;

    int Init(Quelm::RenderCore::RenderDevice* device, int width, int height);
    void Draw();

    Quelm::MGui::MManager& GetManager() { return manager_; }
    GuiScreenManager& GetScreenManager() { return screens_; }
    const float* GetProjection() const { return projection_; }
    TextManager* GetTextManager() const { return text_; }
    Quelm::RenderCore::Material* GetMaterial() const { return material_; }
    Quelm::RenderCore::VertexShader* GetVertexShader() const { return vs_; }
    Quelm::RenderCore::PixelShader* GetPixelShader() const { return ps_; }
    Quelm::RenderCore::InputLayout* GetInputLayout() const { return layout_; }

private:
    Quelm::RenderCore::InputLayout* layout_ = nullptr;
    Quelm::RenderCore::Material* material_ = nullptr;
    Quelm::RenderCore::VertexShader* vs_ = nullptr;
    Quelm::RenderCore::PixelShader* ps_ = nullptr;
    float projection_[16] = {};
    TextManager* text_ = nullptr;
    Quelm::RenderCore::RenderDevice* device_ = nullptr;
    Quelm::MGui::MManager manager_;
    GuiScreenManager screens_;
};

// Null before CreateGuiController and after DestroyGuiController.
extern GuiController* g_GuiController;
// The GUI design size: the coordinate space of every widget rectangle.
extern int32_t GuiDesignWidth;
extern int32_t GuiDesignHeight;

int CreateGuiController(Quelm::RenderCore::RenderDevice* device, int width, int height);
void DestroyGuiController();
void GuiProcessInput();
void GuiUpdate(float dt);
void GuiDraw();
Quelm::MGui::MManager* GetGuiManager();
