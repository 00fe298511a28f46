#pragma once
// The graphics manager: creates, owns and publishes every singleton of the graphics layer
// and runs the per-frame flush.
#include <cstdint>

class TevraRenderImpl;
class TevraMatrixMgr;
class TevraTextureMgr;
class TevraTextureNameMap;
struct TevraProjection;
// The model, line, shadow, UV-override, sprite and font managers join the manager as
// their modules are added to the layer.
class TevraLineMgr;
class TevraModelMgr;
class TevraShadowMgr;
class TevraUvOverrideMap;
class TevraSpriteMgr;
class TevraFontMgr;

class TevraManager {
public:
    // render: a front end made by the caller (the manager then owns it), or null for one
    // made here.
    explicit TevraManager(TevraRenderImpl* render);
    virtual ~TevraManager();
    TevraManager(const TevraManager&) = delete;
    TevraManager& operator=(const TevraManager&) = delete;

    void BeginScene(int /*value*/) {}
    void Flush();
    void SetProjectionParams(float fov, float aspect, float nearZ, float farZ);

    TevraRenderImpl* GetRender() const { return render_; }
    TevraMatrixMgr* GetMatrixMgr() const { return matrices_; }
    TevraModelMgr* GetModelMgr() const { return models_; }
    TevraTextureMgr* GetTextureMgr() const { return textures_; }
    TevraTextureNameMap* GetTextureNameMap() const { return textureNames_; }
    TevraProjection* GetProjection() const { return projection_; }

    uint8_t suspend = 0;

private:
    TevraRenderImpl* render_ = nullptr;
    TevraLineMgr* lines_ = nullptr;
    TevraModelMgr* models_ = nullptr;
    TevraShadowMgr* shadows_ = nullptr;
    TevraUvOverrideMap* uvOverrides_ = nullptr;
    TevraTextureMgr* textures_ = nullptr;
    TevraTextureNameMap* textureNames_ = nullptr;
    TevraSpriteMgr* sprites_ = nullptr;
    TevraMatrixMgr* matrices_ = nullptr;
    TevraProjection* projection_ = nullptr;
    TevraFontMgr* fonts_ = nullptr;
};

// The current manager (null before tlCreateManager and after tlShutdownLibrary).
extern TevraManager* g_tevraManager;
