#pragma once
// The console library's matrix interface: three matrix stacks (model, view, projection),
// transforms multiplied onto the top of the current stack, binary-angle rotations, a
// look-at camera, a perspective projection with the sphere visibility test, small vector
// and scalar functions and the library's random number generator.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

enum TlMatrixStackSelector : int {
    TL_MATRIX_MODEL = 1,
    TL_MATRIX_VIEW = 2,
    TL_MATRIX_PROJECTION = 3,
};

class TevraMatrixMgr {
public:
    static constexpr int kStackDepth = 64;

    struct Stack {
        TlMatrix entries[kStackDepth];
        int count = 1;
    };

    TevraMatrixMgr();
    TevraMatrixMgr(const TevraMatrixMgr&) = delete;
    TevraMatrixMgr& operator=(const TevraMatrixMgr&) = delete;

    // Selector 1; three identities pushed on the projection stack (while it has room);
    // the model stack becomes current. Returns its top.
    TlMatrix* Reset();
    // 3 projection, 2 view, anything else model.
    void Select(int selector);
    // 0 on a full stack; else pushes a copy of matrix (of the top for null) and returns 1.
    int Push(const TlMatrix* matrix);
    // Pops one at a time, never the last entry; 1 when n entries went (or n <= 0), else 0.
    int Pop(int n);
    // Overwrites the top; null does nothing.
    void Load(const TlMatrix* matrix);
    // With out: out = the entry below the top. With null: that entry is copied over the
    // top. A stack of one entry first gets a second copy of it (it is its own parent).
    void GetParent(TlMatrix* out);

    // Null while no stack is current (before Reset or Select).
    TlMatrix* Top();
    // Whether a stack is current, and whether Push would find room on it.
    bool HasCurrent() const { return current_ != nullptr; }
    bool CanPush() const { return current_ != nullptr && current_->count < kStackDepth; }
    TlMatrix* ModelTop() { return &model_.entries[model_.count - 1]; }
    TlMatrix* ViewTop() { return &view_.entries[view_.count - 1]; }
    TlMatrix* ProjectionTop() { return &projection_.entries[projection_.count - 1]; }

    // cached model-view = model top x view top.
    void UpdateModelView();
    const TlMatrix& GetModelView() const { return modelView_; }
    // model top x view top now, whatever the cached model-view holds.
    TlMatrix CurrentModelView() { return TlMatrixProduct(*ModelTop(), *ViewTop()); }
    // current top = current top x (view top x projection top).
    void MultViewProjection();

    int GetSelector() const { return selector_; }
    // Entries of a stack by selector (1, 2, 3); 0 for any other value.
    int GetDepth(int selector) const;

private:
    int selector_ = TL_MATRIX_MODEL;
    TlMatrix modelView_;
    Stack* current_ = nullptr;
    Stack model_;
    Stack view_;
    Stack projection_;
};

// The frustum terms of the last perspective, for the sphere visibility test.
struct TevraProjection {
    float tA = 0.0f; // tan(fov / 2) x aspect
    float t = 0.0f;  // tan(fov / 2)
    float sA = 0.0f; // sqrt(1 + tA^2)
    float s = 0.0f;  // sqrt(1 + t^2)
    float nearZ = 0.0f;
    float farZ = 0.0f;
    float fov = 0.0f; // radians
    float aspect = 0.0f;
};

// Published by the graphics manager (null without one).
extern TevraMatrixMgr* g_tevraMatrixMgr;
extern TevraProjection* g_tevraProjection;

// Stores the four values and the side terms of the frustum into the projection record.
void TevraSetProjectionParams(TevraProjection* projection, float fov, float aspect, float nearZ, float farZ);

// ---- matrix entry points (on the current stack of the published manager)
TlMatrix* tlInitMatrix(void* work, int depth);
void tlSelectMatrixStack(int selector);
int tlPushMatrix(const TlMatrix* matrix);
int tlPushIdentity();
// tlPushIdentity then tlTranslate, bit for bit.
int tlPushTranslation(float tx, float ty, float tz);
int tlPopMatrix(int n);
void tlLoadMatrix(const TlMatrix* matrix);
void tlLoadIdentity();
TlMatrix* tlGetMatrix(TlMatrix* out);
void tlGetParentMatrix(TlMatrix* out);
void tlMultMatrix(const TlMatrix* matrix);
void tlMultMatrixAlt(const TlMatrix* matrix);
void tlMultView();
void tlPushMultView();
void tlMultViewProjection();
void tlUpdateModelView();
void tlTranslate(float tx, float ty, float tz);
void tlTranslateVec(const TlVector* v);
void tlTranslateNeg(const TlVector* v);
void tlSetTranslation(const TlVector* v);
void tlGetTranslation(TlVector* out);
void tlScale(float sx, float sy, float sz);
void tlRotateX(TlAngle angle);
void tlRotateY(TlAngle angle);
void tlRotateZ(TlAngle angle);
void tlRotateXRad(float radians);
TlMatrix* tlRotateAxis(const TlVector* axis, TlAngle angle);
TlMatrix* tlRotateAxisAlt(const TlVector* axis, TlAngle angle);
void tlRotateVecToVec(const TlVector* from, const TlVector* to);
void tlLookAt(TlVector* eye, const TlVector* target, TlAngle roll);
void tlLookAtUp(TlVector* eye, const TlVector* target, const TlVector* up);
float tlInvertMatrix(TlMatrix* matrix);
void tlInvertRigidMatrix();
void tlTransformPoint(const TlVector* src, TlVector* dst);
void tlTransformVector(const TlVector* v, TlVector* out);
void tlTransformToViewSpace(const TlVector* src, TlVector* dst);

// ---- projection
void tlSetPerspective(TlAngle fov, float aspect, float nearZ, float farZ);
void tlSetPerspectiveHFov(TlAngle angle, float aspect, float nearZ, float farZ);
void tlProjectToScreen(const TlVector* p, float* out);
int tlIsSphereVisible(const TlVector* centre, float radius);
float tlSetScaleHint(float value);

// ---- vectors
void tlVecAdd(TlVector* a, const TlVector* b);
void tlVecSub(TlVector* a, const TlVector* b);
void tlVecAddTo(TlVector* out, const TlVector* a, const TlVector* b);
void tlVecSubTo(TlVector* out, const TlVector* a, const TlVector* b);
void tlVecScale(TlVector* out, const TlVector* v, float s);
void tlVecCombine(const TlVector* a, const TlVector* b, TlVector* out, float s, float t);
float tlVecDot(const TlVector* a, const TlVector* b);
void tlVecCross(const TlVector* a, const TlVector* b, TlVector* out);
float tlVecDistance(const TlVector* a, const TlVector* b);
float tlVecLength(const TlVector* v);
float tlVecLengthSq(const TlVector* v);
float tlVecNormalize(TlVector* v);
float tlVecUnit(TlVector* v);
float tlVecNormalizeTo(const TlVector* src, TlVector* dst);
void tlVecSetLength(TlVector* out, const TlVector* v, float length);

// ---- scalar maths and the random generator
int tlRand();
float tlRandFloat();
void tlSeedRand(uint32_t seed);
void tlSinCos(TlAngle angle, float* sinOut, float* cosOut);
TlAngle tlAtan2(float y, float x);
float tlSqrt(float x);
float tlFraction(float x);

// The rotation matrices, for the layer's own use (rows as the console library builds them).
TlMatrix TlRotationX(float radians);
TlMatrix TlRotationY(float radians);
TlMatrix TlRotationZ(float radians);
// Axis normalised inside; a zero axis gives the identity.
TlMatrix TlRotationAxis(const TlVector& axis, float radians);
