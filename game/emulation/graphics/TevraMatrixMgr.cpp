/*
 * Holds the model, view and projection matrix stacks and the maths built on them. Points are row
 * vectors, with the translation in elements 12 to 14, so the left factor of a product applies
 * first. The tl calls change the top of whichever stack tlSelectMatrixStack chose last, so the
 * selection must come before any load, push or camera call. Two results are kept beside the
 * stacks: the model-view product, refreshed only by tlUpdateModelView, and the projection
 * parameters, refreshed by the perspective calls and read by tlIsSphereVisible.
 */
#include "game/emulation/graphics/TevraMatrixMgr.h"

#include <cmath>
#include <numbers>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TlVectorOps.h"

TevraMatrixMgr* g_tevraMatrixMgr = nullptr;
TevraProjection* g_tevraProjection = nullptr;

namespace {

// One sequence shared by every caller of tlRand and tlRandFloat; the same seed replays the same
// numbers.
uint32_t g_randSeed = 1;

TlMatrix* CurrentTop() { return g_tevraMatrixMgr != nullptr ? g_tevraMatrixMgr->Top() : nullptr; }

// top = x x top: the new transform applies to a point before those on the stack.
void Premultiply(const TlMatrix& x) {
    // After tlTranslate(10, 0, 0) and a quarter turn about z, the point (1, 0, 0) is first turned
    // to (0, 1, 0) and then moved to (10, 1, 0).
    if (TlMatrix* top = CurrentTop()) *top = TlMatrixProduct(x, *top);
}

using tlvec::Cross, tlvec::Dot, tlvec::Length;

// Zero when the length is at most the epsilon.
TlVector NormalizedOrZero(const TlVector& v) {
    const float len = Length(v);
    if (len <= kTlEpsilon) return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

TlMatrix Translation(float x, float y, float z) {
    TlMatrix m = TlMatrixIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Replaces the current top rather than multiplying it, and hands the same matrix to the render
// device. The camera's axes stand in the columns and the last row takes the eye to the origin.
// From eye (0, 0, 5) to a target at the origin, zaxis is (0, 0, 1) and the target lands at z = -5,
// in front of a camera that looks along -z.
void LookAtMatrix(TlVector* eye, const TlVector& target, const TlVector& up) {
    const TlVector zaxis = NormalizedOrZero({eye->x - target.x, eye->y - target.y, eye->z - target.z});
    // up must not be parallel to the line of sight: the cross product would then be zero, and
    // xaxis and yaxis with it.
    const TlVector xaxis = NormalizedOrZero(Cross(up, zaxis));
    const TlVector yaxis = Cross(zaxis, xaxis);
    TlMatrix m = {{xaxis.x, yaxis.x, zaxis.x, 0.0f, xaxis.y, yaxis.y, zaxis.y, 0.0f, xaxis.z, yaxis.z, zaxis.z, 0.0f,
                   -Dot(xaxis, *eye), -Dot(yaxis, *eye), -Dot(zaxis, *eye), 1.0f}};
    if (g_tevraRender != nullptr) g_tevraRender->SetLookAtMatrix(m);
    if (TlMatrix* top = CurrentTop()) *top = m;
}

// The eye and target must differ, or the camera has no direction.
void SeparateEye(TlVector* eye, const TlVector& target) {
    // This moves the caller's own eye, not a copy.
    if (eye->x == target.x && eye->y == target.y && eye->z == target.z) eye->z -= 0.001f;
}

} // namespace

// ---------------------------------------------------------------- stack manager

TevraMatrixMgr::TevraMatrixMgr() : modelView_(TlMatrixIdentity()) {
    // Each stack starts with one identity and Pop never removes the last entry, so indexing with
    // count - 1 is valid everywhere below.
    for (Stack* s : {&model_, &view_, &projection_}) {
        s->entries[0] = TlMatrixIdentity();
        s->count = 1;
    }
}

// Selects the model stack without clearing anything: the model and view stacks keep their entries,
// and the returned top may hold an earlier matrix.
TlMatrix* TevraMatrixMgr::Reset() {
    selector_ = TL_MATRIX_MODEL;
    // Each boot leaves three more identities on the projection stack; faithful, and bounded.
    for (int i = 0; i < 3; ++i) {
        if (projection_.count < kStackDepth) projection_.entries[projection_.count++] = TlMatrixIdentity();
    }
    current_ = &model_;
    return ModelTop();
}

void TevraMatrixMgr::Select(int selector) {
    selector_ = selector;
    // Any selector other than projection or view picks the model stack, though selector_ keeps the
    // value as given.
    current_ = selector == TL_MATRIX_PROJECTION ? &projection_ : selector == TL_MATRIX_VIEW ? &view_ : &model_;
}

// A null matrix duplicates the top, which saves it for a later Pop. A full stack returns 0 and
// stays as it was.
int TevraMatrixMgr::Push(const TlMatrix* matrix) {
    if (current_ == nullptr || current_->count >= kStackDepth) return 0;
    const TlMatrix copy = matrix != nullptr ? *matrix : current_->entries[current_->count - 1];
    current_->entries[current_->count++] = copy;
    return 1;
}

// Removes as many entries as it can before failing: Pop(5) on three entries leaves one and returns
// 0.
int TevraMatrixMgr::Pop(int n) {
    if (n <= 0) return 1;
    if (current_ == nullptr) return 0;
    for (int i = 0; i < n; ++i) {
        if (current_->count <= 1) return 0;
        --current_->count;
    }
    return 1;
}

void TevraMatrixMgr::Load(const TlMatrix* matrix) {
    if (matrix == nullptr || current_ == nullptr) return;
    current_->entries[current_->count - 1] = *matrix;
}

// With out given, the parent is copied there and the top stays; with null, the parent overwrites
// the top. On a lone entry the stack grows by one, which the caller's pops have to take into
// account.
void TevraMatrixMgr::GetParent(TlMatrix* out) {
    if (current_ == nullptr) return;
    Stack& s = *current_;
    if (s.count == 1) {
        // The console library read the parent by pushing first; a lone entry thus ends up
        // twice on the stack, which the game's camera code expects.
        s.entries[1] = s.entries[0];
        s.count = 2;
    }
    const TlMatrix parent = s.entries[s.count - 2];
    if (out != nullptr) {
        *out = parent;
    } else {
        s.entries[s.count - 1] = parent;
    }
}

// Points into the stack itself. After a Push the same pointer names the parent, so fetch it again
// after any change of depth.
TlMatrix* TevraMatrixMgr::Top() { return current_ != nullptr ? &current_->entries[current_->count - 1] : nullptr; }

// Stores a snapshot for tlTransformToViewSpace; later changes to either stack do not reach it
// until this runs again.
void TevraMatrixMgr::UpdateModelView() { modelView_ = TlMatrixProduct(*ModelTop(), *ViewTop()); }

// The top goes on the left, so its own transform applies first, then the view, then the
// projection. The product lands on the selected stack, whichever that is.
void TevraMatrixMgr::MultViewProjection() {
    TlMatrix* top = Top();
    if (top == nullptr) return;
    *top = TlMatrixProduct(*top, TlMatrixProduct(*ViewTop(), *ProjectionTop()));
}

int TevraMatrixMgr::GetDepth(int selector) const {
    switch (selector) {
    case TL_MATRIX_MODEL: return model_.count;
    case TL_MATRIX_VIEW: return view_.count;
    case TL_MATRIX_PROJECTION: return projection_.count;
    default: return 0;
    }
}

void TevraSetProjectionParams(TevraProjection* p, float fov, float aspect, float nearZ, float farZ) {
    if (p == nullptr) return;
    p->fov = fov;
    p->aspect = aspect;
    p->nearZ = nearZ;
    p->farZ = farZ;
    // t and tA are the slopes of the upper and side planes of the view, s and sA the factors that
    // turn a sphere's radius into a distance along y and x. A 90 degree fov with aspect 4/3 gives
    // t = 1, s = 1.414, tA = 1.333 and sA = 1.667.
    p->t = std::tan(fov / 2.0f);
    p->tA = p->t * aspect;
    p->sA = std::sqrt(1.0f + p->tA * p->tA);
    p->s = std::sqrt(1.0f + p->t * p->t);
}

// ---------------------------------------------------------------- rotations

TlMatrix TlRotationX(float radians) {
    // A positive angle turns +y towards +z.
    const float c = std::cos(radians), s = std::sin(radians);
    TlMatrix m = TlMatrixIdentity();
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
    return m;
}

TlMatrix TlRotationY(float radians) {
    // A positive angle turns +z towards +x, so the sines carry the opposite signs to those of the
    // other two rotations.
    const float c = std::cos(radians), s = std::sin(radians);
    TlMatrix m = TlMatrixIdentity();
    m.m[0] = c;
    m.m[2] = -s;
    m.m[8] = s;
    m.m[10] = c;
    return m;
}

TlMatrix TlRotationZ(float radians) {
    // A positive angle turns +x towards +y.
    const float c = std::cos(radians), s = std::sin(radians);
    TlMatrix m = TlMatrixIdentity();
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

TlMatrix TlRotationAxis(const TlVector& axisIn, float radians) {
    // The formula below holds for a unit axis only. With axis (0, 0, 1) it reduces to TlRotationZ,
    // so the sense of the angle is the same.
    const TlVector a = NormalizedOrZero(axisIn);
    // A zero axis names no rotation. Built from the general formula it would come out as
    // diag(c, c, c, 1), a scaling by the cosine that shrinks whatever is drawn with it.
    if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f) return TlMatrixIdentity();
    const float c = std::cos(radians), s = std::sin(radians), C = 1.0f - c;
    const float x = a.x, y = a.y, z = a.z;
    TlMatrix m = TlMatrixIdentity();
    m.m[0] = x * x * C + c;
    m.m[1] = x * y * C + z * s;
    m.m[2] = x * z * C - y * s;
    m.m[4] = x * y * C - z * s;
    m.m[5] = y * y * C + c;
    m.m[6] = y * z * C + x * s;
    m.m[8] = x * z * C + y * s;
    m.m[9] = y * z * C - x * s;
    m.m[10] = z * z * C + c;
    return m;
}

// ---------------------------------------------------------------- matrix entry points

TlMatrix* tlInitMatrix(void* /*work*/, int /*depth*/) {
    // The caller's work area and depth are ignored, as the stacks live inside the manager.
    return g_tevraMatrixMgr != nullptr ? g_tevraMatrixMgr->Reset() : nullptr;
}

void tlSelectMatrixStack(int selector) {
    if (g_tevraMatrixMgr != nullptr) g_tevraMatrixMgr->Select(selector);
}

int tlPushMatrix(const TlMatrix* matrix) { return g_tevraMatrixMgr != nullptr ? g_tevraMatrixMgr->Push(matrix) : 0; }

int tlPushIdentity() {
    const TlMatrix identity = TlMatrixIdentity();
    return tlPushMatrix(&identity);
}

int tlPushTranslation(float tx, float ty, float tz) {
    // A full stack still translates its top, as the two calls do.
    const int pushed = tlPushIdentity();
    tlTranslate(tx, ty, tz);
    return pushed;
}

// Without a manager the answer matches Pop: removing nothing succeeds and removing something
// fails.
int tlPopMatrix(int n) { return g_tevraMatrixMgr != nullptr ? g_tevraMatrixMgr->Pop(n) : (n <= 0 ? 1 : 0); }

void tlLoadMatrix(const TlMatrix* matrix) {
    if (g_tevraMatrixMgr != nullptr) g_tevraMatrixMgr->Load(matrix);
}

void tlLoadIdentity() {
    if (TlMatrix* top = CurrentTop()) *top = TlMatrixIdentity();
}

// Null asks for a pointer to the live top, through which the stack can be changed. With out given
// a copy is made, and out comes back unwritten when there is no matrix to copy.
TlMatrix* tlGetMatrix(TlMatrix* out) {
    TlMatrix* top = CurrentTop();
    if (out == nullptr) return top;
    if (top != nullptr) *out = *top;
    return out;
}

void tlGetParentMatrix(TlMatrix* out) {
    if (g_tevraMatrixMgr != nullptr) g_tevraMatrixMgr->GetParent(out);
}

void tlMultMatrix(const TlMatrix* matrix) {
    if (matrix != nullptr) Premultiply(*matrix);
}

void tlMultMatrixAlt(const TlMatrix* matrix) { tlMultMatrix(matrix); }

// Multiplies on the right, unlike tlMultMatrix: the view applies after what the top already does.
// CurrentTop is null without a manager, so the dereference is covered by the same test.
void tlMultView() {
    TlMatrix* top = CurrentTop();
    if (top != nullptr) *top = TlMatrixProduct(*top, *g_tevraMatrixMgr->ViewTop());
}

void tlPushMultView() {
    if (g_tevraMatrixMgr == nullptr) return;
    // While the stack has room, the duplicate takes the view and the entry beneath keeps its value
    // for the matching pop.
    g_tevraMatrixMgr->Push(nullptr);
    tlMultView();
}

void tlMultViewProjection() {
    if (g_tevraMatrixMgr != nullptr) g_tevraMatrixMgr->MultViewProjection();
}

void tlUpdateModelView() {
    if (g_tevraMatrixMgr != nullptr) g_tevraMatrixMgr->UpdateModelView();
}

void tlTranslate(float tx, float ty, float tz) { Premultiply(Translation(tx, ty, tz)); }

void tlTranslateVec(const TlVector* v) {
    if (v != nullptr) Premultiply(Translation(v->x, v->y, v->z));
}

// Brings the point v to the origin, so a rotation about v is tlTranslateVec, the rotation, then
// this call.
void tlTranslateNeg(const TlVector* v) {
    if (v != nullptr) Premultiply(Translation(-v->x, -v->y, -v->z));
}

// Overwrites the position alone; rotation and scale stay, and nothing is multiplied in.
void tlSetTranslation(const TlVector* v) {
    TlMatrix* top = CurrentTop();
    if (v == nullptr || top == nullptr) return;
    top->m[12] = v->x;
    top->m[13] = v->y;
    top->m[14] = v->z;
}

void tlGetTranslation(TlVector* out) {
    TlMatrix* top = CurrentTop();
    if (out == nullptr || top == nullptr) return;
    *out = {top->m[12], top->m[13], top->m[14]};
}

// The scale applies to points before the transforms already on the stack, so a translation set
// earlier keeps its length.
void tlScale(float sx, float sy, float sz) {
    TlMatrix m = TlMatrixIdentity();
    m.m[0] = sx;
    m.m[5] = sy;
    m.m[10] = sz;
    Premultiply(m);
}

void tlRotateX(TlAngle angle) { Premultiply(TlRotationX(TlAngleToRadians(angle))); }
void tlRotateY(TlAngle angle) { Premultiply(TlRotationY(TlAngleToRadians(angle))); }
void tlRotateZ(TlAngle angle) { Premultiply(TlRotationZ(TlAngleToRadians(angle))); }
void tlRotateXRad(float radians) { Premultiply(TlRotationX(radians)); }

// A null axis changes nothing and returns null; otherwise the result is the live top, which is
// null without a manager.
TlMatrix* tlRotateAxis(const TlVector* axis, TlAngle angle) {
    if (axis == nullptr) return nullptr;
    Premultiply(TlRotationAxis(*axis, TlAngleToRadians(angle)));
    return CurrentTop();
}

TlMatrix* tlRotateAxisAlt(const TlVector* axis, TlAngle angle) { return tlRotateAxis(axis, angle); }

void tlRotateVecToVec(const TlVector* from, const TlVector* to) {
    if (from == nullptr || to == nullptr) return;
    const TlVector axis = Cross(*from, *to);
    // The cross product is zero for parallel, opposite or zero vectors. No rotation is applied
    // then, and the division by the lengths below is not reached with a zero vector.
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) return;
    const float cosine = Dot(*from, *to) / (Length(*from) * Length(*to));
    // Rounding can carry the cosine of nearly parallel vectors just past 1, where acos would give
    // a NaN and spoil the top.
    if (std::fabs(cosine) > 1.0f) return;
    const float angle = std::acos(cosine);
    Premultiply(TlRotationAxis(axis, angle));
}

void tlLookAt(TlVector* eye, const TlVector* target, TlAngle roll) {
    if (eye == nullptr || target == nullptr) return;
    // Done first, so that both the direction used for the roll and LookAtMatrix see the moved eye.
    SeparateEye(eye, *target);
    TlVector up = {0.0f, 1.0f, 0.0f};
    if (roll != 0) {
        TlVector d = {target->x - eye->x, target->y - eye->y, target->z - eye->z};
        const float len = Length(d);
        if (len != 0.0f) d = {d.x / len, d.y / len, d.z / len};
        const float r = TlAngleToRadians(roll);
        const float s = std::sin(r), c = std::cos(r);
        // (d.z, 0, -d.x) is horizontal and at right angles to the view, and the roll tilts up from
        // world y towards it. Looking along -z, a quarter turn gives (-1, 0, 0).
        up = {d.z * s, c, -d.x * s};
    }
    LookAtMatrix(eye, *target, up);
}

// up need not be of unit length or at right angles to the view, since LookAtMatrix normalizes
// xaxis and derives yaxis again; it must not lie along the view.
void tlLookAtUp(TlVector* eye, const TlVector* target, const TlVector* up) {
    if (eye == nullptr || target == nullptr || up == nullptr) return;
    SeparateEye(eye, *target);
    LookAtMatrix(eye, *target, *up);
}

// Inverts in place by cofactors, the current top when matrix is null, and returns the determinant.
// The cofactors go to a local array because each one reads elements of the matrix that is about to
// be overwritten.
float tlInvertMatrix(TlMatrix* matrix) {
    TlMatrix* target = matrix != nullptr ? matrix : CurrentTop();
    if (target == nullptr) return 0.0f;
    const float* m = target->m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A singular matrix becomes all zeros, so callers should test the returned value. The limit
    // applies to the determinant, which shrinks fast with scale: a uniform scale of 0.01 already
    // brings it down to 0.000001.
    if (std::fabs(det) <= kTlEpsilon) {
        *target = TlMatrix{};
        return det;
    }
    for (int i = 0; i < 16; ++i) target->m[i] = inv[i] / det;
    return det;
}

// Meant for a rotation with a translation. The 3x3 part is only transposed, which equals its
// inverse just when the rows are of unit length and at right angles; use tlInvertMatrix for a
// matrix with scale.
void tlInvertRigidMatrix() {
    TlMatrix* top = CurrentTop();
    if (top == nullptr) return;
    const TlMatrix src = *top;
    auto r = [&](int i, int j) { return src.m[i * 4 + j]; };
    // Adjugate of the 3x3 part: adj[i][j] = cofactor[j][i].
    float adj[3][3];
    adj[0][0] = r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1);
    adj[0][1] = r(0, 2) * r(2, 1) - r(0, 1) * r(2, 2);
    adj[0][2] = r(0, 1) * r(1, 2) - r(0, 2) * r(1, 1);
    adj[1][0] = r(1, 2) * r(2, 0) - r(1, 0) * r(2, 2);
    adj[1][1] = r(0, 0) * r(2, 2) - r(0, 2) * r(2, 0);
    adj[1][2] = r(0, 2) * r(1, 0) - r(0, 0) * r(1, 2);
    adj[2][0] = r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0);
    adj[2][1] = r(0, 1) * r(2, 0) - r(0, 0) * r(2, 1);
    adj[2][2] = r(0, 0) * r(1, 1) - r(0, 1) * r(1, 0);
    TlMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i * 4 + j] = r(j, i);
    const float t[3] = {src.m[12], src.m[13], src.m[14]};
    // Moves the old translation back through the inverse rotation. Without any rotation, (3, 0, 0)
    // becomes (-3, 0, 0).
    for (int j = 0; j < 3; ++j) out.m[12 + j] = -(t[0] * adj[0][j] + t[1] * adj[1][j] + t[2] * adj[2][j]);
    out.m[15] = 1.0f;
    *top = out;
}

void tlTransformPoint(const TlVector* src, TlVector* dst) {
    TlMatrix* top = CurrentTop();
    if (src == nullptr || dst == nullptr || top == nullptr) return;
    *dst = TlTransformCoord(*src, *top);
}

void tlTransformVector(const TlVector* v, TlVector* out) {
    TlMatrix* top = CurrentTop();
    if (v == nullptr || out == nullptr || top == nullptr) return;
    const float* m = top->m;
    // Elements 12 to 14 are left out, so a direction is turned and scaled but not moved. The copy
    // lets out be the same vector as v.
    const TlVector in = *v;
    *out = {in.x * m[0] + in.y * m[4] + in.z * m[8], in.x * m[1] + in.y * m[5] + in.z * m[9],
            in.x * m[2] + in.y * m[6] + in.z * m[10]};
}

// Uses the product stored by the last tlUpdateModelView, not the current top.
void tlTransformToViewSpace(const TlVector* src, TlVector* dst) {
    if (src == nullptr || dst == nullptr || g_tevraMatrixMgr == nullptr) return;
    *dst = TlTransformCoord(*src, g_tevraMatrixMgr->GetModelView());
}

// ---------------------------------------------------------------- projection

namespace {
// fov is the vertical angle in radians, and aspect narrows x. The matrix replaces the top of the
// selected stack, so the projection stack has to be selected first. nearZ and farZ must differ, or
// the depth terms divide by zero.
void LoadPerspective(float fov, float aspect, float nearZ, float farZ) {
    const float f = 1.0f / std::tan(fov / 2.0f);
    TlMatrix m{};
    m.m[0] = f / aspect;
    m.m[5] = f;
    // Depth lands in 0..1 with the camera looking along -z; the shaders move it into the
    // -1..1 clip range of GL.
    m.m[10] = farZ / (nearZ - farZ);
    // Puts -z, the distance in front of the camera, into w. With near 1 and far 101, elements 10
    // and 14 are both -1.01: z = -1 gives depth 0, and z = -101 gives 102.01 - 1.01 = 101 over a w
    // of 101, depth 1.
    m.m[11] = -1.0f;
    m.m[14] = nearZ * farZ / (nearZ - farZ);
    if (TlMatrix* top = CurrentTop()) *top = m;
    if (g_tevraManager != nullptr) g_tevraManager->SetProjectionParams(fov, aspect, nearZ, farZ);
}
} // namespace

// An angle counts 65536 to the full turn, so 8192 is 45 degrees and f comes to about 2.414.
void tlSetPerspective(TlAngle angle, float aspect, float nearZ, float farZ) {
    const float turns = static_cast<float>(angle) / 65536.0f;
    LoadPerspective(static_cast<float>(static_cast<double>(turns) * 2.0 * std::numbers::pi), aspect, nearZ, farZ);
}

// Gets the vertical angle by dividing the horizontal angle itself by aspect, not its tangent:
// 16384 at aspect 4/3 gives about 67.5 degrees.
void tlSetPerspectiveHFov(TlAngle angle, float aspect, float nearZ, float farZ) {
    // 65535, not 65536, and the angle is not masked: as the game's horizontal field of view
    // was tuned against.
    const float turns = static_cast<float>(angle) / 65535.0f;
    LoadPerspective(static_cast<float>(static_cast<double>(turns) * 2.0 * std::numbers::pi / aspect), aspect, nearZ,
                    farZ);
}

// The top must already hold the whole path to projected space, as tlMultViewProjection leaves it.
// x = 1 lands at 0 and x = -1 at 640; y = 1 lands at 0, the top edge.
void tlProjectToScreen(const TlVector* p, float* out) {
    TlMatrix* top = CurrentTop();
    if (p == nullptr || out == nullptr || top == nullptr) return;
    const TlVector q = TlTransformCoord(*p, *top);
    // x mirrored: the console's screen mapping, kept as the game's 2D overlays expect it.
    out[0] = 320.0f - 320.0f * q.x;
    out[1] = 240.0f - 240.0f * q.y;
    out[2] = q.z * 502.0f;
}

// The centre is in view space, where the camera looks along -z, so d is the distance ahead of it.
int tlIsSphereVisible(const TlVector* c, float r) {
    if (c == nullptr) return 0;
    const TevraProjection* p = g_tevraProjection;
    // Without projection data nothing can be ruled out, so the sphere counts as visible.
    if (p == nullptr) return 1;
    const float d = -c->z;
    if (d <= p->nearZ - r || d >= p->farZ + r) return 0;
    // Also limits the straight distance from the eye, which cuts the far corners: with farZ 100
    // and r 0, x = 60 at d = 90 is about 108 away and is rejected.
    if (c->x * c->x + c->y * c->y + c->z * c->z >= (p->farZ + r) * (p->farZ + r)) return 0;
    // The side plane lies at tA x d, and a sphere still touches it up to sA x r further out. In
    // the vertical test with t = 1 and s = 1.414, d = 10 and r = 1 let y reach about 11.41.
    if (std::fabs(c->x) > p->tA * d + p->sA * r) return 0;
    return std::fabs(c->y) <= p->t * d + p->s * r ? 1 : 0;
}

float tlSetScaleHint(float value) { return value; }

// ---------------------------------------------------------------- vectors

void tlVecAdd(TlVector* a, const TlVector* b) {
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
}

void tlVecSub(TlVector* a, const TlVector* b) {
    a->x -= b->x;
    a->y -= b->y;
    a->z -= b->z;
}

// The sums are formed before the assignment, so out may be a or b. Like the other two-vector
// calls, this one does not test for null.
void tlVecAddTo(TlVector* out, const TlVector* a, const TlVector* b) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }

void tlVecSubTo(TlVector* out, const TlVector* a, const TlVector* b) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }

void tlVecScale(TlVector* out, const TlVector* v, float s) { *out = {v->x * s, v->y * s, v->z * s}; }

void tlVecCombine(const TlVector* a, const TlVector* b, TlVector* out, float s, float t) {
    *out = {a->x * s + b->x * t, a->y * s + b->y * t, a->z * s + b->z * t};
}

float tlVecDot(const TlVector* a, const TlVector* b) { return Dot(*a, *b); }

void tlVecCross(const TlVector* a, const TlVector* b, TlVector* out) { *out = Cross(*a, *b); }

float tlVecDistance(const TlVector* a, const TlVector* b) { return Length({a->x - b->x, a->y - b->y, a->z - b->z}); }

float tlVecLength(const TlVector* v) { return v != nullptr ? Length(*v) : 0.0f; }

float tlVecLengthSq(const TlVector* v) { return v != nullptr ? Dot(*v, *v) : 0.0f; }

// Returns the length from before the change. A zero vector stays as it is and gives 0, whereas
// tlVecNormalizeTo writes a zero vector to dst.
float tlVecNormalize(TlVector* v) {
    if (v == nullptr) return 0.0f;
    const float len = Length(*v);
    if (len == 0.0f) return 0.0f;
    *v = {v->x / len, v->y / len, v->z / len};
    return len;
}

float tlVecUnit(TlVector* v) { return tlVecNormalize(v); }

float tlVecNormalizeTo(const TlVector* src, TlVector* dst) {
    // Copied first so that src and dst may be the same vector.
    const TlVector in = *src;
    const float len = Length(in);
    *dst = len == 0.0f ? TlVector{0.0f, 0.0f, 0.0f} : TlVector{in.x / len, in.y / len, in.z / len};
    return len;
}

void tlVecSetLength(TlVector* out, const TlVector* v, float length) {
    const TlVector in = *v;
    const float len = Length(in);
    if (len == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // (3, 4, 0) with length 10 has k = 2 and gives (6, 8, 0); a negative length reverses the
    // direction.
    const float k = length / len;
    *out = {in.x * k, in.y * k, in.z * k};
}

// ---------------------------------------------------------------- scalar maths

int tlRand() {
    // The unsigned product wraps modulo 2 to the power 32, which the sequence relies on. The
    // result is bits 16 to 30, so 0 to 32767; seed 1 gives 16838 first.
    g_randSeed = g_randSeed * 1103515245u + 12345u;
    return static_cast<int>((g_randSeed >> 16) & 0x7FFFu);
}

// The divisor is one above the largest tlRand value, so the result stays below 1.
float tlRandFloat() { return static_cast<float>(tlRand()) / 32768.0f; }

void tlSeedRand(uint32_t seed) { g_randSeed = seed; }

void tlSinCos(TlAngle angle, float* sinOut, float* cosOut) {
    const float r = TlAngleToRadians(angle);
    if (sinOut != nullptr) *sinOut = std::sin(r);
    if (cosOut != nullptr) *cosOut = std::cos(r);
}

TlAngle tlAtan2(float y, float x) {
    float a = std::atan2(y, x);
    if (a < 0.0f) a = static_cast<float>(static_cast<double>(a) + 2.0 * std::numbers::pi);
    // Adding a half rounds to the nearest step: y = 1, x = 0 gives 16384.5, cut to 16384, a
    // quarter turn.
    const double steps = static_cast<double>(a) * 65536.0 / (2.0 * std::numbers::pi) + 0.5;
    if (!(steps >= 0.0 && steps < 131072.0)) return 0; // NaN input
    // An angle just short of a full turn can round up to 65536, which the mask turns into 0.
    return static_cast<TlAngle>(static_cast<int>(steps) & 0xFFFF);
}

// Negative input gives 0 instead of a NaN.
float tlSqrt(float x) { return x <= 0.0f ? 0.0f : std::sqrt(x); }

// Keeps the sign of x: -1.25 gives -0.25.
float tlFraction(float x) { return x - std::trunc(x); }
