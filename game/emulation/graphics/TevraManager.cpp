/*
 * Builds the graphics singletons, publishes each through its global pointer and takes them down
 * again. The other managers and the tl functions reach one another through those globals, so
 * drawing depends on a live manager. Per frame, Flush draws what was queued, and
 * SetProjectionParams records the camera's shape for the visibility test.
 */
#include "game/emulation/graphics/TevraManager.h"

#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"

TevraManager* g_tevraManager = nullptr;

// Takes ownership of a render passed in; the destructor deletes it. Each global is set as soon as
// its object exists, so a later constructor can already find the earlier ones. g_tevraManager is
// not set here: the creator has to publish the manager itself.
TevraManager::TevraManager(TevraRenderImpl* render) {
    render_ = render != nullptr ? render : new TevraRenderImpl();
    g_tevraRender = render_;
    lines_ = new TevraLineMgr();
    g_tevraLineMgr = lines_;
    models_ = new TevraModelMgr();
    g_tevraModelMgr = models_;
    shadows_ = new TevraShadowMgr();
    g_tevraShadowMgr = shadows_;
    uvOverrides_ = new TevraUvOverrideMap();
    g_tevraUvOverrideMap = uvOverrides_;
    textures_ = new TevraTextureMgr();
    g_tevraTextureMgr = textures_;
    textureNames_ = new TevraTextureNameMap();
    g_tevraTextureNameMap = textureNames_;
    // The sprite scale is relative to a 640 x 480 screen, so a 1280 x 960 device gives 2.0 on both
    // axes.
    sprites_ = new TevraSpriteMgr();
    g_tevraSpriteMgr = sprites_;
    // A front end whose pipeline is already set up passes its scale on now.
    if (render_->GetWidth() > 0 && render_->GetHeight() > 0)
        sprites_->SetScale(static_cast<float>(render_->GetWidth()) / 640.0f,
                           static_cast<float>(render_->GetHeight()) / 480.0f);
    matrices_ = new TevraMatrixMgr();
    g_tevraMatrixMgr = matrices_;
    // Zero until the first perspective call fills it.
    projection_ = new TevraProjection();
    g_tevraProjection = projection_;
    fonts_ = new TevraFontMgr();
    g_tevraFontMgr = fonts_;
}

// Each global is cleared before its object is deleted, so none is left dangling, and only if it
// still names this manager's object: one published by another manager stays.
TevraManager::~TevraManager() {
    if (g_tevraProjection == projection_) g_tevraProjection = nullptr;
    delete projection_;
    if (g_tevraMatrixMgr == matrices_) g_tevraMatrixMgr = nullptr;
    delete matrices_;
    if (g_tevraSpriteMgr == sprites_) g_tevraSpriteMgr = nullptr;
    delete sprites_;
    if (g_tevraTextureMgr == textures_) g_tevraTextureMgr = nullptr;
    delete textures_;
    if (g_tevraTextureNameMap == textureNames_) g_tevraTextureNameMap = nullptr;
    delete textureNames_;
    if (g_tevraShadowMgr == shadows_) g_tevraShadowMgr = nullptr;
    delete shadows_;
    if (g_tevraUvOverrideMap == uvOverrides_) g_tevraUvOverrideMap = nullptr;
    delete uvOverrides_;
    if (g_tevraModelMgr == models_) g_tevraModelMgr = nullptr;
    delete models_;
    if (g_tevraLineMgr == lines_) g_tevraLineMgr = nullptr;
    delete lines_;
    if (g_tevraRender == render_) g_tevraRender = nullptr;
    delete render_;
    if (g_tevraFontMgr == fonts_) g_tevraFontMgr = nullptr;
    delete fonts_;
    if (g_tevraManager == this) g_tevraManager = nullptr;
}

void TevraManager::Flush() {
    // Models (with shadows, lines and translucent models), then sprites.
    if (models_ != nullptr) models_->Flush();
    // Text appears here as well, since the font manager queues its glyphs as sprites.
    if (sprites_ != nullptr) sprites_->Flush();
}

void TevraManager::SetProjectionParams(float fov, float aspect, float nearZ, float farZ) {
    TevraSetProjectionParams(projection_, fov, aspect, nearZ, farZ);
}
