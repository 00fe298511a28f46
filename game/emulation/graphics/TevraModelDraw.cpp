// Model instances: queuing with the state of the moment, culling, and the flush in the
// console's pass order.
#include <algorithm>
#include <cstdio>

#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/base/Profiler.h"
#include "game/hostlink/AssetMisses.h"

using Quelm::RenderCore::RenderState;
using Quelm::RenderCore::SamplerState;

namespace {

// Turns draw calls into per-frame instances and draws them at the flush. An entry point resolves
// the model address through Queue, and QueueInstance snapshots matrices, light, colour, clipping
// and alpha into one of four lists, split by opaque or translucent and by with or without the view
// matrix. Flush captures the view, culls, draws the opaque passes, lets shadows and lines draw,
// then does the blended and translucent passes and deletes the instances. DrawList reads the view
// matrix back from the renderer, so a pass must set it before drawing its list.
const SamplerState kUntexturedSampler = {2, 2, 2, 2, 2, 2, 0};

using namespace TevraDraw;

// Without a graphics manager nothing counts as suspended.
bool Suspended() { return g_tevraManager != nullptr && g_tevraManager->suspend != 0; }

// A draw made while suspended is dropped, not deferred, and its model is not even parsed. A model
// that can't be parsed is noted as an asset miss under its hex address, then QueueInstance ignores
// the null.
void Queue(uintptr_t address, int translate, int withoutView, float alpha) {
    if (g_tevraModelMgr == nullptr || Suspended()) return;
    TevraModel* model = g_tevraModelMgr->ParseModel(address, translate);
    if (model == nullptr) {
        char id[32];
        std::snprintf(id, sizeof id, "at 0x%llx", static_cast<unsigned long long>(address));
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Model, id);
    }
    g_tevraModelMgr->QueueInstance(model, withoutView, alpha);
}

// A part of a figure the frame probe follows: the square round its bounding sphere, facing
// the camera, on the screen.
void ProbeFigurePart(const TevraModel& model, const TlMatrix& modelMatrix, const TlMatrix& projection) {
    const TevraRenderImpl* render = g_tevraRender;
    if (render == nullptr || g_tevraMatrixMgr == nullptr) return;
    const TlVector c =
        TlTransformCoord(TlTransformCoord(model.sphere.centre, modelMatrix), *g_tevraMatrixMgr->ViewTop());
    const float r = model.sphere.radius, w = float(render->GetWidth()), h = float(render->GetHeight());
    const float* e = projection.m;
    float xs[4], ys[4];
    // Bit 0 of i picks the x side and bit 1 the y side, so the corners come as (-r,-r), (+r,-r),
    // (-r,+r), (+r,+r).
    for (int i = 0; i < 4; ++i) {
        const float x = c.x + ((i & 1) ? r : -r), y = c.y + ((i & 2) ? r : -r);
        const float cw = x * e[3] + y * e[7] + c.z * e[11] + e[15];
        // One corner with w at or below zero drops the whole part, since dividing by it would
        // mirror the point or blow up. The negated test also catches NaN.
        if (!(cw > 0.0f)) return; // behind the camera
        const float cx = (x * e[0] + y * e[4] + c.z * e[8] + e[12]) / cw;
        const float cy = (x * e[1] + y * e[5] + c.z * e[9] + e[13]) / cw;
        // Maps -1..1 to pixels with y flipped, as screen rows grow downwards. On a 640 by 480
        // target, cx 0.5 gives 1.5 / 2 x 640 = 480 and cy 0.5 gives 0.5 / 2 x 480 = 120.
        xs[i] = (cx + 1.0f) / 2.0f * w;
        ys[i] = (1.0f - cy) / 2.0f * h;
    }
    tlProbeFigurePart(xs, ys, 4);
}

} // namespace

// Affects only models queued afterwards, because QueueInstance copies the colour into the
// instance.
void TevraModelMgr::SetColor(float r, float g, float b) {
    color_[0] = r;
    color_[1] = g;
    color_[2] = b;
}

void TevraModelMgr::SetColorOffset(float a, float b, float c) {
    colorOffset_[0] = a;
    colorOffset_[1] = b;
    colorOffset_[2] = c;
}

void TevraModelMgr::ClearColorOffsets() {
    colorOffset_[0] = 0.0f;
    colorOffset_[1] = 0.0f;
}

void TevraModelMgr::SetLightIntensity(float v) { intensity_[0] = intensity_[1] = intensity_[2] = v; }

void TevraModelMgr::QueueInstance(TevraModel* model, int withoutView, float alpha) {
    if (model == nullptr) return;
    // Owned by the list it lands in until ClearInstances deletes it. The model is held by plain
    // pointer, so it must stay alive until then.
    auto* instance = new TevraModelInstance();
    instance->model = model;
    // Model and projection tops are copied now, so the caller may pop or change the stacks right
    // after the draw call. The view is not copied here; Flush captures it once for the whole
    // queue.
    instance->modelMatrix = g_tevraMatrixMgr != nullptr ? *g_tevraMatrixMgr->ModelTop() : TlMatrixIdentity();
    instance->projection = g_tevraMatrixMgr != nullptr ? *g_tevraMatrixMgr->ProjectionTop() : TlMatrixIdentity();
    instance->light = {{intensity_[0], intensity_[1], intensity_[2], 0.0f}, lightDirection_};
    instance->color[0] = color_[0];
    instance->color[1] = color_[1];
    instance->color[2] = color_[2];
    instance->clipping = clipping_;
    instance->alpha = alpha;
    if (tlProbeInFigure()) ProbeFigurePart(*model, instance->modelMatrix, instance->projection);
    // Exactly 1 is opaque and 0.99 is translucent. DrawList compares the same alpha with 1 to
    // decide who sets the blend states, so the two tests must agree.
    if (alpha < 1.0f) {
        (withoutView != 0 ? translucentNoView_ : translucent_).push_back(instance);
    } else {
        (withoutView != 0 ? opaqueNoView_ : opaque_).push_back(instance);
    }
}

// Sets visible on each queued instance, which the passes then rely on. It needs capturedView_, so
// Flush fills that first.
void TevraModelMgr::Cull() {
    auto cull = [](const std::vector<TevraModelInstance*>& list, const TlMatrix* view) {
        for (TevraModelInstance* instance : list) {
            // Clipping 0 skips the sphere test and the instance is drawn wherever it is.
            if (instance->clipping == 0) {
                instance->visible = 1;
                continue;
            }
            const TevraSphere& sphere = instance->model->sphere;
            TlVector c = TlTransformCoord(sphere.centre, instance->modelMatrix);
            // Lists without a view pass null: their model matrix already takes the centre to the
            // space the test works in.
            if (view != nullptr) c = TlTransformCoord(c, *view);
            // The radius is not scaled by the matrices.
            instance->visible = tlIsSphereVisible(&c, sphere.radius) != 0 ? 1 : 0;
        }
    };
    cull(opaque_, &capturedView_);
    cull(opaqueNoView_, nullptr);
    cull(translucent_, &capturedView_);
    cull(translucentNoView_, nullptr);
}

// Draws one mesh list of one instance, setting the render states mesh by mesh. The caller has
// already set the view, model and projection matrices; blended is true only for the blended list.
void TevraModelMgr::DrawList(TevraModelInstance* instance, int list, bool blended) {
    TevraRenderImpl* r = g_tevraRender;
    TevraModel* model = instance->model;
    if (r == nullptr || model->vertexBuffer == nullptr) return;
    // The view comes from the renderer, so this product is right for both kinds of list: the
    // captured view for one, identity for the other.
    const TlMatrix m = TlMatrixProduct(instance->modelMatrix, r->GetViewMatrix());
    TlVector4* material = instance->material;
    for (TevraMesh* mesh : model->lists[list]) {
        const TevraMeshState& s = mesh->state;
        // A mesh that names a texture slot is skipped while that slot holds no texture, rather
        // than drawn untextured.
        if (s.slot != nullptr && s.slot->texture == nullptr) continue;
        // Only clipping 1 tests single meshes as well; other non-zero values stop at the
        // whole-model test in Cull.
        if (instance->clipping == 1) {
            const TlVector c = TlTransformCoord(s.sphere.centre, m);
            if (tlIsSphereVisible(&c, s.sphere.radius) == 0) continue;
        }

        float v = s.depthBias;
        // The second step sees the value already raised by the first. For a textured blended mesh,
        // 10 becomes 13 and then 22, while 88 becomes 91 and stays there because it is past 90.
        // Zero, negative values and 96 or more pass through unchanged.
        if (v > 0.0f && v < 96.0f) v += 3.0f;
        if (s.hasTexture != 0 && blended && v > 0.0f && v < 90.0f) v += 9.0f;
        r->SetFogDistance(v);

        State(r, RenderState::ZWriteEnable, s.depthWrite);
        State(r, RenderState::AlphaTestEnable, 1);
        State(r, RenderState::AlphaRef, s.alphaRef);
        r->SetAlpha(instance->alpha);

        const float* f = s.floats;
        const TlVector4 colour{f[1] * instance->color[0], f[2] * instance->color[1], f[3] * instance->color[2], f[4]};
        switch (s.vertexKind) {
        case TlModelLayout::kKindPackedColor:
            r->SetMaterialColorF(colour, 0);
            r->SetTextureEnable(0);
            break;
        // Sets no colour, lighting or texture enable, so the mesh takes what earlier draws left
        // and depends on the mesh order in the list.
        case TlModelLayout::kKindKeepConstants: break;
        case TlModelLayout::kKindFlatColor:
            r->SetMaterialColorF(colour, 1);
            r->SetTextureEnable(0);
            break;
        default:
            // Written into the instance, not a local, so the pointers handed over below stay valid
            // until ClearInstances. The second colour is the first scaled by f[0], with alpha
            // unscaled: f[0] 0.5, f[1] 0.8 and instance red 0.5 give reds of 0.4 and 0.2.
            material[0] = colour;
            material[1] = {f[0] * colour.x, f[0] * colour.y, f[0] * colour.z, colour.w};
            r->SetLightingEnable(s.vertexKind != TlModelLayout::kKindUnlit ? 1 : 0);
            r->SetTextureEnable(1);
            r->SetMaterialParams(&material[0], &material[1]);
            r->SetLightParams(&instance->light);
            break;
        }

        if (s.hasTexture != 0) {
            r->SetShadingVariant(s.shading);
            r->SetTexture(0, s.slot->texture, s.sampler);
        } else {
            r->SetShadingVariant(99);
            r->SetTexture(0, nullptr, kUntexturedSampler);
        }

        // Below alpha 1 the blend states are left alone, since DrawTranslucent set them once for
        // its whole pass. Otherwise they are set for each mesh, so blending from one mesh can't
        // leak into the next.
        if (instance->alpha >= 1.0f) {
            if (blended && s.blended != 0) {
                State(r, RenderState::AlphaBlendEnable, 1);
                State(r, RenderState::SrcBlend, s.srcBlend);
                State(r, RenderState::DestBlend, s.destBlend);
            } else {
                State(r, RenderState::AlphaBlendEnable, 0);
            }
        }
        State(r, RenderState::CullMode, s.cull);

        if (model->indexBuffer != nullptr) {
            r->DrawIndexed(model->vertexBuffer, 0, model->vertexBuffer->GetVertexCount(), model->indexBuffer,
                           mesh->firstIndex, mesh->indexCount);
        } else {
            // With no index buffer, firstIndex and indexCount are a range of vertices.
            r->DrawIndexed(model->vertexBuffer, mesh->firstIndex, mesh->indexCount, nullptr, 0, 0);
        }
    }
}

// Goes through both opaque lists in queue order for one mesh list. Flush calls it once per list,
// so all instances finish one kind of mesh before the next kind starts.
void TevraModelMgr::DrawOpaquePass(int list) {
    TevraRenderImpl* r = g_tevraRender;
    if (r == nullptr) return;
    auto pass = [this, r, list](const std::vector<TevraModelInstance*>& instances) {
        for (TevraModelInstance* instance : instances) {
            if (instance->visible == 0 || instance->model->lists[list].empty()) continue;
            r->SetModelMatrix(instance->modelMatrix);
            r->SetProjectionMatrix(instance->projection);
            DrawList(instance, list, false);
        }
    };
    r->SetViewMatrix(capturedView_);
    pass(opaque_);
    r->SetViewMatrix(TlMatrixIdentity());
    pass(opaqueNoView_);
}

void TevraModelMgr::DrawBlendedPass() {
    TevraRenderImpl* r = g_tevraRender;
    if (r == nullptr) return;
    // Back to front in queue terms: the game queues near things first.
    auto pass = [this, r](const std::vector<TevraModelInstance*>& instances) {
        // Reverse order holds within each list only; instances with a view all come before those
        // without.
        for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
            TevraModelInstance* instance = *it;
            if (instance->visible == 0 || instance->model->lists[TEVRA_MESH_BLENDED].empty()) continue;
            r->SetModelMatrix(instance->modelMatrix);
            r->SetProjectionMatrix(instance->projection);
            DrawList(instance, TEVRA_MESH_BLENDED, true);
        }
    };
    r->SetViewMatrix(capturedView_);
    pass(opaque_);
    r->SetViewMatrix(TlMatrixIdentity());
    pass(opaqueNoView_);
}

// Translucent instances draw all their mesh lists together here, in queue order, and take no part
// in the earlier passes.
void TevraModelMgr::DrawTranslucent() {
    TevraRenderImpl* r = g_tevraRender;
    if (r == nullptr || (translucent_.empty() && translucentNoView_.empty())) return;
    // These factors apply to the whole pass and replace the meshes' own, which DrawList ignores
    // below alpha 1.
    State(r, RenderState::AlphaBlendEnable, 1);
    State(r, RenderState::SrcBlend, 4);
    State(r, RenderState::DestBlend, 5);
    auto pass = [this, r](const std::vector<TevraModelInstance*>& instances) {
        for (TevraModelInstance* instance : instances) {
            if (instance->visible == 0 || !instance->model->HasMeshes()) continue;
            r->SetModelMatrix(instance->modelMatrix);
            r->SetProjectionMatrix(instance->projection);
            for (int list = 0; list < kTevraMeshLists; ++list) DrawList(instance, list, list == TEVRA_MESH_BLENDED);
        }
    };
    r->SetViewMatrix(capturedView_);
    pass(translucent_);
    r->SetViewMatrix(TlMatrixIdentity());
    pass(translucentNoView_);
}

void TevraModelMgr::Flush() {
    // Taken at flush time, so instances queued under different view tops are all drawn with the
    // view that is current now.
    capturedView_ = g_tevraMatrixMgr != nullptr ? *g_tevraMatrixMgr->ViewTop() : TlMatrixIdentity();
    TlProfileSample sample = {&tlGetProfileTimes()[TL_PROFILE_MODELS], nullptr,
                              Quelm::Base::SimpleProfiler::GetAbsoluteTime()};
    TevraRenderImpl* r = g_tevraRender;
    if (r != nullptr) {
        r->SetVertexFormat(TEVRA_VF_MODEL);
        State(r, RenderState::AlphaFunc, 6);
    }
    Cull();
    DrawOpaquePass(TEVRA_MESH_UNTEXTURED);
    DrawOpaquePass(TEVRA_MESH_TEXTURED);
    DrawOpaquePass(TEVRA_MESH_ALPHA_TESTED);
    if (midFlushHook_ != nullptr) midFlushHook_(0);
    if (g_tevraShadowMgr != nullptr) g_tevraShadowMgr->Draw();
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->Draw(1);
    // Set again because the hook, shadows and lines run in between and may have changed the
    // format.
    if (r != nullptr) r->SetVertexFormat(TEVRA_VF_MODEL);
    DrawBlendedPass();
    DrawTranslucent();
    // Runs even without a renderer, so the queue can't grow from frame to frame.
    ClearInstances();
    tlProfileSampleEnd(&sample);
}

void TevraModelMgr::ClearInstances() {
    for (auto* instances : {&opaque_, &opaqueNoView_, &translucent_, &translucentNoView_}) {
        for (TevraModelInstance* instance : *instances) delete instance;
        instances->clear();
    }
}

// Counts queued draws, not distinct models: one model queued twice counts as 2.
int TevraModelMgr::GetInstanceCount() const {
    return static_cast<int>(opaque_.size() + opaqueNoView_.size() + translucent_.size() + translucentNoView_.size());
}

// ---------------------------------------------------------------- entry points

void tlDrawModel(uintptr_t model, int translate) { Queue(model, translate, 0, 1.0f); }
void tlDrawModelNoView(uintptr_t model) { Queue(model, 1, 1, 1.0f); }
void tlDrawModelAlpha(uintptr_t model, float alpha) { Queue(model, 1, 0, alpha); }
void tlDrawModelNoViewAlpha(uintptr_t model, float alpha) { Queue(model, 1, 1, alpha); }

void tlReleaseModels() {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->ReleaseAll();
    if (g_tevraShadowMgr != nullptr) g_tevraShadowMgr->ClearVolumes();
}

// Reports 1 without a manager, the value that asks for both the model and mesh tests.
int tlGetModelClipping() { return g_tevraModelMgr != nullptr ? g_tevraModelMgr->GetClipping() : 1; }

int tlGetModelCount() { return g_tevraModelMgr != nullptr ? g_tevraModelMgr->GetInstanceCount() : 0; }

void tlSetColor(float r, float g, float b) {
    if (g_tevraModelMgr == nullptr) return;
    g_tevraModelMgr->SetColor(r, g, b);
    g_tevraModelMgr->ClearColorOffsets();
}

// Leaves the colour offsets untouched, unlike tlSetColor.
void tlSetColorRGB(float r, float g, float b) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetColor(r, g, b);
}

void tlSetColorOffset(float a, float b, float c) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetColorOffset(a, b, c);
}

void tlSetLightIntensity(float v) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetLightIntensity(v);
}

void tlSetLightDirection(const TlVector* direction) {
    if (g_tevraModelMgr != nullptr && direction != nullptr)
        g_tevraModelMgr->SetLightDirection(direction->x, direction->y, direction->z);
}

void tlSetLightDirectionXYZ(float x, float y, float z) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetLightDirection(x, y, z);
}

// Leaves out unchanged when there is no manager, so callers should initialise it.
void tlGetLightDirection(TlVector* out) {
    if (out != nullptr && g_tevraModelMgr != nullptr) *out = g_tevraModelMgr->GetLightDirection();
}

// Applies to models queued from now on: 0 draws without testing, 1 tests model and meshes, other
// values test the model only.
void tlSetModelClipping(int flag) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetClipping(flag);
}
