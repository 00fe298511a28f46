#include "game/emulation/graphics/TevraManager.h"

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"

TevraManager* g_tevraManager = nullptr;

TevraManager::TevraManager(TevraRenderImpl* render) {
    render_ = render != nullptr ? render : new TevraRenderImpl();
    g_tevraRender = render_;
    textures_ = new TevraTextureMgr();
    g_tevraTextureMgr = textures_;
    textureNames_ = new TevraTextureNameMap();
    g_tevraTextureNameMap = textureNames_;
    matrices_ = new TevraMatrixMgr();
    g_tevraMatrixMgr = matrices_;
    // Zero until the first perspective call fills it.
    projection_ = new TevraProjection();
    g_tevraProjection = projection_;
}

TevraManager::~TevraManager() {
    if (g_tevraProjection == projection_) g_tevraProjection = nullptr;
    delete projection_;
    if (g_tevraMatrixMgr == matrices_) g_tevraMatrixMgr = nullptr;
    delete matrices_;
    if (g_tevraTextureMgr == textures_) g_tevraTextureMgr = nullptr;
    delete textures_;
    if (g_tevraTextureNameMap == textureNames_) g_tevraTextureNameMap = nullptr;
    delete textureNames_;
    if (g_tevraRender == render_) g_tevraRender = nullptr;
    delete render_;
    if (g_tevraManager == this) g_tevraManager = nullptr;
}

void TevraManager::Flush() {
    // Models (with shadows, lines and translucent models), then sprites: the managers that
    // draw them hook in here.
}

void TevraManager::SetProjectionParams(float fov, float aspect, float nearZ, float farZ) {
    TevraSetProjectionParams(projection_, fov, aspect, nearZ, farZ);
}
