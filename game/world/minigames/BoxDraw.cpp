// The mini-games' overlays, mini-game 2's targets and mini-game 8's figures.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/EventList.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlVectorOps.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuPending.h"
#include "game/menus/Records.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/Printer.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/people/Motion.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/taxi/CarEffects.h"

namespace {

constexpr uint32_t kAnchorRightMiddle = 11; // x from -width to 0, y centred
constexpr uint32_t kAnchorLeftMiddle = 9;   // x from 0 to width, y centred

void DrawSprite(int slot, float x, float y, float r, float g, float b, uint32_t anchor = 10, float scale = 1.0f,
                float alpha = 1.0f) {
    if (!isHudSlot(slot)) return;
    TlSprite s = makeHudSprite(slot, x, y);
    s.flags = anchor;
    s.scaleX = s.scaleY = scale;
    s.alpha = alpha;
    drawTintedSprite(s, r, g, b);
}

// Items anchored to the right edge keep their place beside it on wide screens: they move
// out by the side margin, as the race HUD's do.
float RightEdge(float x) { return x + float(getSideMargin()); }

void DrawDigit(int digit, float x, float y, float r, float g, float b) {
    DrawSprite(80 + std::clamp(digit, 0, 9), x, y, r, g, b);
}

// Two digits of a remaining count; the tens only from 10. offset: the side margin for a
// count anchored to the right edge, else 0.
void DrawCount(int value, float y, float offset) {
    value = std::clamp(value, 0, 99);
    if (value >= 10) DrawDigit(value / 10, 474.0f + offset, y, 1, 1, 1);
    DrawDigit(value % 10, 498.0f + offset, y, 1, 1, 1);
}

// Mini-game 2's target.
struct BoxTarget {
    EventNode node;
    CollisionObject body;
    BodyBasis basis;
    int32_t index;
    int32_t hitFrames; // 0 until hit
    TlVector spin;
    TlVector lastVelocity;
};

// Target colours by target number mod 10.
const float kTargetColours[10][3] = {
    {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f},
    {0.0f, 0.7f, 0.0f}, {1.0f, 0.7f, 0.0f}, {1.0f, 0.7f, 0.7f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f},
};
constexpr float kTargetAlpha = 0.8f;
constexpr float kTargetStandingScale = 2.4f;
constexpr float kTargetHitScale = 4.8f;

const float kTargetXZ[kBoxTargetCount][2] = {
    {-32, 488},   {427, -455}, {241, -378},  {-448, 159},  {375, -132},        {-269.7f, -273.5f}, {161, -7},
    {-309, -435}, {-29, -404}, {-288, -256}, {161, 17},    {143, -150},        {-477, 483},        {-334, -21},
    {-155, 282},  {415, 492},  {433, 121},   {-496, -227}, {-261.8f, -246.2f}, {183.9f, 8.7f},
};

using tlvec::Cross, tlvec::Length;

// v turned by a radians about the unit axis k.
TlVector boxTurn(const TlVector& v, const TlVector& k, float a) {
    const float c = std::cos(a), sn = std::sin(a);
    const TlVector kxv = Cross(k, v);
    const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + kxv.x * sn + k.x * kv * (1.0f - c), v.y * c + kxv.y * sn + k.y * kv * (1.0f - c),
            v.z * c + kxv.z * sn + k.z * kv * (1.0f - c)};
}

// A model at a position under a basis, scaled, tinted and at an alpha; the tint is undone
// after (the next model of the frame keeps its own colour).
void DrawModelAt(uint32_t model, const TlVector& position, const WorldBasis* basis, int32_t yaw, float scale,
                 const float* tint, float alpha) {
    if (model == 0) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushIdentity();
    if (basis != nullptr) {
        loadBasisMatrix(basis, &position);
    } else {
        tlTranslate(position.x, position.y, position.z);
        tlRotateY(TlAngle(yaw));
    }
    if (scale != 1.0f) tlScale(scale, scale, scale);
    if (tint != nullptr) tlSetColor(tint[0], tint[1], tint[2]);
    if (alpha < 1.0f)
        tlDrawModelAlpha(uintptr_t(model), alpha);
    else
        tlDrawModel(uintptr_t(model), 1);
    if (tint != nullptr) tlSetColor(1.0f, 1.0f, 1.0f);
    tlPopMatrix(1);
    tlUpdateModelView();
}

// The target turns about its spin axis by its spin rate every frame; drawn standing, or
// after the hit as the hit model at twice the scale.
void DrawTarget(BoxTarget* t) {
    const float rate = Length(t->spin);
    if (rate > 1.0e-6f) {
        const TlVector k = {t->spin.x / rate, t->spin.y / rate, t->spin.z / rate};
        t->basis.forward = boxTurn(t->basis.forward, k, rate);
        t->basis.up = boxTurn(t->basis.up, k, rate);
    }
    const bool hit = t->hitFrames > 0;
    const WorldBasis b{t->basis.forward, t->basis.up, {}};
    DrawModelAt(boxTargetModel(hit ? 1 : 0), t->body.position, &b, 0, hit ? kTargetHitScale : kTargetStandingScale,
                kTargetColours[t->index % 10], kTargetAlpha);
}

} // namespace

void boxTargetEvent(EventNode* node, void*) {
    auto* t = reinterpret_cast<BoxTarget*>(node);
    TlVector& v = t->body.velocity;
    TlVector& p = t->body.position;
    v.y -= 0.1666f;
    v.x *= 0.995f;
    v.y *= 0.995f;
    v.z *= 0.995f;
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
    if (p.y < 12.0f) {
        p.y = 12.0f;
        const TlVector c = Cross(v, {0.0f, -12.0f, 0.0f});
        if (0.9f * v.y > -0.1666f) {
            t->spin = {c.x / 144.0f, c.y / 144.0f, c.z / 144.0f};
        } else {
            t->spin.x += c.x / 1728.0f;
            t->spin.y += c.y / 1728.0f;
            t->spin.z += c.z / 1728.0f;
        }
        v.x *= 0.98f;
        v.y *= 0.98f;
        v.z *= 0.98f;
        v.y *= -0.9f;
    }
    if (t->hitFrames == 0 && t->body.contactMask != 0) {
        if (g_BoxTargetsLeft > 0) {
            TlVector at = {p.x, p.y - 20.0f, p.z};
            TlVector up = {0.0f, 5.0f, 0.0f};
            spawnSparks(&at, &up, 50);
            if (!g_BoxRun.finished) --g_BoxTargetsLeft;
            requestSE(135081, 0);
        }
        const TlVector d = {v.x - t->lastVelocity.x, v.y - t->lastVelocity.y, v.z - t->lastVelocity.z};
        v.y += 0.4f * Length(d);
        t->hitFrames = 1;
    } else if (t->hitFrames > 0) {
        ++t->hitFrames;
    }
    t->spin.x *= 0.995f;
    t->spin.y *= 0.995f;
    t->spin.z *= 0.995f;
    t->lastVelocity = v;
    if (t->hitFrames >= 20) {
        unregisterCollisionBody(&t->body);
        kill_event(node);
        return;
    }
    DrawTarget(t);
}

namespace {

// Mini-game 8's figures: two sets of five.
const TlVector kStandPoints[5] = {
    {0.0f, 0.0f, -1500.0f},   {1426.6f, 0.0f, -463.5f},  {881.7f, 0.0f, 1213.5f},
    {-881.7f, 0.0f, 1213.5f}, {-1426.6f, 0.0f, -463.5f},
};
struct BoxMarker {
    EventNode node;
    int32_t index;
    int32_t set;
    uint16_t heading;
    int32_t walking;
    TlVector position;
    float frame; // of the walking motion
};
BoxMarker* g_Markers[2][5] = {};

constexpr float kMarkerFarDistance = 500.0f;
constexpr float kMarkerWalkStep = 0.625f;

float DistanceXYZ(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Heading of the direction from one point toward another, in the yaw the models turn by.
int32_t HeadingToward(const TlVector& from, const TlVector& to) {
    TlVector d = {to.x - from.x, 0.0f, to.z - from.z};
    if (d.x == 0.0f && d.z == 0.0f) return 0;
    const TlVector origin{};
    return angleBetweenXZ(&d, &origin) & 0xFFFF;
}

// Frames of a motion of either format (0 when the address holds none).
int32_t MotionFrames(uint32_t motion) {
    if (motion == 0) return 0;
    const int32_t curve = curveMotionLength(motion);
    return curve > 0 ? curve : bakedMotionLength(motion);
}

// A figure of a table row at a place: a person of its type playing its motion at a frame,
// or (no person type, or a motion that does not draw) its model.
void DrawFigure(const BoxFigureRecord* f, const TlVector& position, int32_t heading, uint32_t motion, float frame) {
    if (f == nullptr) return;
    if (f->personType >= 0 && motion != 0) {
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlPushIdentity();
        tlTranslate(position.x, position.y, position.z);
        tlRotateY(TlAngle(heading));
        const int drawn = curveMotionLength(motion) > 0 ? drawPersonFromCurves(motion, f->personType, frame)
                                                        : drawPersonPose(motion, f->personType, frame, 1);
        tlPopMatrix(1);
        tlUpdateModelView();
        if (drawn) return;
    }
    DrawModelAt(f->model, position, nullptr, heading, 1.0f, nullptr, 1.0f);
}

void DrawMarker(BoxMarker* m) {
    const BoxFigureRecord* f = boxFigure(m->set == 0 ? kBoxFigureStand : kBoxFigureWalker);
    if (f == nullptr) return;
    if (DistanceXYZ(m->position, g_CarWork.position) > kMarkerFarDistance) {
        // Far: the single model, turned to the camera.
        DrawModelAt(f->model, m->position, nullptr, HeadingToward(m->position, g_CameraWork.outEye), 1.0f, nullptr,
                    1.0f);
        return;
    }
    TlVector at = m->position;
    const GroundInfo* g = getGroundInfo(&at, 5.0f);
    if (g != nullptr && g->attribute != -1) at.y = g->height;
    const uint32_t motion = m->walking ? f->motion[0] : f->motion[1];
    float frame = 0.0f;
    if (m->walking) {
        const int32_t frames = MotionFrames(motion);
        frame = frames > 0 ? std::fmod(m->frame, float(frames)) : 0.0f;
    }
    DrawFigure(f, at, m->heading, motion, frame);
}

} // namespace

void boxMarkerEvent(EventNode* node, void*) {
    auto* m = reinterpret_cast<BoxMarker*>(node);
    if (!(g_BoxRun.markerMask[m->set] & (1u << (4 * m->index)))) return;
    if (m->walking) {
        const TlVector& s = kStandPoints[m->index];
        const float dx = s.x - m->position.x, dz = s.z - m->position.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d <= 3.0f) {
            m->walking = 0;
            m->heading = uint16_t(m->set == 0 ? 0x8000 : 0);
        } else {
            m->position.x += dx / d * kMarkerWalkStep;
            m->position.z += dz / d * kMarkerWalkStep;
            m->heading = uint16_t(HeadingToward(m->position, s));
            m->frame += 1.0f;
        }
    }
    DrawMarker(m);
}

int32_t g_BoxTargetsLeft = 0;

void spawnBoxTargets() {
    g_BoxTargetsLeft = kBoxTargetCount;
    for (int i = 0; i < kBoxTargetCount; ++i) {
        auto* t = reinterpret_cast<BoxTarget*>(set_event(sizeof(BoxTarget), boxTargetEvent));
        if (t == nullptr) return;
        t->body = CollisionObject{};
        t->basis = BodyBasis{};
        t->basis.forward = {0.0f, 0.0f, 1.0f};
        t->basis.up = {0.0f, 1.0f, 0.0f};
        t->body.basis = &t->basis;
        t->body.position = {kTargetXZ[i][0], 10.0f, kTargetXZ[i][1]};
        t->index = i;
        t->hitFrames = 0;
        t->spin = {};
        t->lastVelocity = {};
        registerCollisionBody(&t->body, 17);
    }
}

void drawBoxTargetHud() {
    if (!g_BoxRun.finished) {
        if (g_BoxTargetsLeft <= 0)
            boxSucceed();
        else if (g_RaceWork.gameClock <= 0)
            boxFail(kBoxFailTimeUp);
    }
    DrawSprite(492, 506.0f, 55.0f, 1, 0, 0);
    DrawSprite(493, 602.0f, 55.0f, 1, 0, 0);
    DrawCount(g_BoxTargetsLeft, 90.0f, 0.0f);
    DrawSprite(481, 523.0f, 90.0f, 1, 1, 1);
    DrawDigit(2, 550.0f, 90.0f, 1, 1, 1);
    DrawDigit(0, 574.0f, 90.0f, 1, 1, 1);
}

void spawnBoxMarkers() {
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < 5; ++i) {
            auto* m = reinterpret_cast<BoxMarker*>(set_event(sizeof(BoxMarker), boxMarkerEvent));
            g_Markers[set][i] = m;
            if (m == nullptr) continue;
            m->index = i;
            m->set = set;
            m->heading = uint16_t(set == 0 ? 0x8000 : 0);
            m->walking = 0;
            m->position = kStandPoints[i];
            m->frame = 0.0f;
        }
    }
}

void placeBoxMarker(int index, int set, const TlVector* position) {
    if (index < 0 || index >= 5 || position == nullptr) return;
    const int s = set == 0 ? 0 : 1;
    BoxMarker* m = g_Markers[s][index];
    if (m != nullptr) {
        m->position = *position;
        m->walking = s;
        m->frame = 0.0f;
        m->heading = uint16_t(s == 0 ? 0x8000 : HeadingToward(*position, kStandPoints[index]));
    }
    g_BoxRun.markerMask[s] |= 1u << (4 * index);
}

namespace {

const TlVector kGoalFigureFirst = {1323.8f, 0.0f, 8716.2f};
const TlVector kGoalFigureSecond = {1304.6f, 0.0f, 8708.7f};
const TlVector kGoalFigureRaised = {1338.1f - 3.0f, 0.0f, 8700.4f + 26.0f};
constexpr int32_t kGoalFigureLastFrame = 64;

} // namespace

void drawBoxGoalFigures() {
    const TlVector& car = g_CarWork.position;
    const bool raised = (g_BoxRun.overlay & kBoxGoalFigure) != 0;
    if (const BoxFigureRecord* f = boxFigure(kBoxFigureGoalFirst))
        DrawFigure(f, kGoalFigureFirst, (HeadingToward(kGoalFigureFirst, car) + (raised ? 0 : 0xC000)) & 0xFFFF,
                   f->motion[0], 0.0f);
    if (const BoxFigureRecord* f = boxFigure(kBoxFigureGoalSecond))
        DrawFigure(f, kGoalFigureSecond, HeadingToward(kGoalFigureSecond, car), f->motion[0], 0.0f);
    if (!raised) return;
    if (const BoxFigureRecord* f = boxFigure(kBoxFigureGoalRaise)) {
        // Turned a quarter while the motion plays, half once it holds its last frame.
        const int32_t frame = std::clamp(g_BoxRun.figureFrame, 0, kGoalFigureLastFrame);
        DrawFigure(f, kGoalFigureRaised, frame < kGoalFigureLastFrame ? 0x4000 : 0x8000, f->motion[0], float(frame));
    }
}

namespace {

// One half of the start banner (sprite 117): the left half ends at x and the right half
// begins there, so the halves meet as the whole picture once both offsets reach 0.
void DrawBannerHalf(int half, float x, float alpha) {
    constexpr int kBannerSprite = 117;
    if (!isHudSlot(kBannerSprite)) return;
    TlSprite sprite = makeHudSprite(kBannerSprite, x, 240.0f);
    sprite.flags = half == 0 ? kAnchorRightMiddle : kAnchorLeftMiddle;
    sprite.scaleX = 0.5f;
    sprite.u0 = half == 0 ? 0.0f : 0.5f;
    sprite.u1 = half == 0 ? 0.5f : 1.0f;
    sprite.alpha = alpha;
    drawTintedSprite(sprite, 1.0f, 0.643f, 0.161f);
}

} // namespace

void drawBoxStartBanner(int countdownFrames) {
    BoxRunState& s = g_BoxRun;
    const int n = ++s.startFrames;
    (void)countdownFrames;
    if (n == 1) {
        stopVoice(0);
        static VoiceScriptEntry first[2] = {{610, 0, 600}, {0, 0, 0}};
        requestVoice(first, 0, 127, 0);
    }
    if (n <= 140) {
        s.startOffsetA = float(int(s.startOffsetA * 0.9f));
        s.startOffsetB = float(int(s.startOffsetB * 0.9f));
        const float alpha = s.startOffsetA < -6.0f ? 0.5f : 1.0f;
        DrawBannerHalf(0, 320.0f + s.startOffsetA, alpha);
        DrawBannerHalf(1, 320.0f + s.startOffsetB, alpha);
    }
    if (n == 141) {
        stopVoice(0);
        static VoiceScriptEntry go[2] = {{600, 0, 600}, {0, 0, 0}};
        requestVoice(go, 0, 127, 0);
    }
    if (n >= 141 && n <= 180) {
        const float k = float(n - 140);
        DrawSprite(99, 320.0f, 240.0f, 0.996f, 0.286f, 0.0f, 10, 1.0f + 0.1f * k, std::max(0.0f, 1.0f - 0.02f * k));
    }
}

void drawBoxCountdown(int frames) { drawBoxStartBanner(frames); }

void drawBoxGoalPanel() {
    const BoxRunState& s = g_BoxRun;
    const int game = mini_game_number;
    int goals = 1;
    switch (game) {
    case 8: goals = 5; break;
    case 9: goals = 3; break;
    case 10: goals = 8; break;
    case 11:
    case 14: goals = 7; break;
    default: break;
    }
    const int reached = game == 14 ? std::min(s.deliveries, goals) : goals - s.goalsLeft;
    for (int i = 0; i < goals; ++i) {
        const float x = i < 4 ? 466.0f + 36.0f * float(i) : 322.0f + 36.0f * float(i - 4);
        const float y = i < 4 ? 78.0f : 114.0f;
        float tint = i < reached ? 0.3f : 1.0f;
        if (s.blinkFrames < 999 && i == reached && (s.blinkFrames % 60) < 30) continue;
        DrawSprite(485, RightEdge(x), y, tint, tint, tint);
    }
    // The decorations frame the first row of icons and go where the icons go.
    DrawSprite(494, RightEdge(490.0f), 78.0f, 0, 1, 0);
    DrawSprite(495, RightEdge(586.0f), 78.0f, 0, 1, 0);
}

void drawBoxDistance() {
    const BoxRunState& s = g_BoxRun;
    DrawSprite(501, RightEdge(523.0f), 80.0f, 0.0f, 0.8f, 0.4f);
    DrawSprite(489, RightEdge(601.0f), 108.0f, 1, 1, 1);
    const int32_t v = std::clamp(int32_t(s.jumpDistance * 100.0f), 0, 99999);
    const bool met = s.jumpDistance >= 150.0f;
    const float r = met ? 0.0f : 1.0f, g = 1.0f, b = met ? 1.0f : 0.0f;
    const bool blank = g_CarWork.position.y <= -5100.0f;
    auto digit = [&](int d, float x, float y) {
        if (blank)
            DrawSprite(480, RightEdge(x), y, r, g, b);
        else
            DrawDigit(d, RightEdge(x), y, r, g, b);
    };
    if (v >= 10000) digit(v / 10000, 464.0f, 102.0f);
    if ((v / 1000) % 10 != 0 || v >= 10000) digit((v / 1000) % 10, 488.0f, 102.0f);
    digit((v / 100) % 10, 512.0f, 102.0f);
    DrawSprite(92, RightEdge(532.0f), 118.0f, r, g, b);
    digit((v / 10) % 10, 548.0f, 102.0f);
    digit(v % 10, 572.0f, 102.0f);
}

namespace {

constexpr int kPanelSlots = 8;
int32_t g_PanelFrames[kPanelSlots] = {};

// Full-grown half extents of a panel frame; the corner pieces sit on them.
constexpr float kPanelHalfWidth = 128.0f;
constexpr float kPanelHalfHeight = 38.0f;

float PulseOffset() {
    const BoxRunState& s = g_BoxRun;
    const float a = float(s.pulseAngle) * (6.2831853f / 65536.0f);
    return s.pulseAmplitude * std::sin(-a);
}

void DrawBannerSlot(int slot) { DrawSprite(slot, 320.0f, 88.0f, 1, 1, 1, 10, 0.8f + PulseOffset()); }

void PrintAt(float x, float y, const char* text, TlColor a, TlColor b, bool centred) {
    setFontColors(a, b, a, b);
    if (centred)
        printTextCentered(x, y, text);
    else
        printTextAt(x, y, text);
}

// The result panel's frame stands round the ranking: its column labels and three rows, the
// ranks under "ranking", the records under "record" and the names under "name". The frame's
// own size would leave the labels on its top edge and the ranks outside it. Its inside is
// filled with the panels' ground: over the race the walls' stripes ran through the rows.
constexpr float kResultCentreX = 320.0f;
constexpr float kResultCentreY = 371.0f;
constexpr float kResultHalfWidth = 190.0f;
constexpr float kResultHalfHeight = 56.0f;
constexpr TlColor kResultFill = 0xFF182030u;
// The words above the frame ("your name" and the name, "your record" and the result) stand
// over the race with no ground of their own: the printer's letters carry a dark edge, so the
// red caption reads on the grey road.
constexpr float kResultTableX = 176.0f;
// The menus' letters are centred on their pen: the name's top stands at its y, under its
// caption.
constexpr float kResultNameHalf = 10.0f;
// Everything of the panel is drawn nearer than the race (the taxi stood over the words), and
// its texts nearer than its frame.
constexpr float kResultFrameDepth = 0.004f;
constexpr float kResultFillDepth = 0.0045f;
constexpr float kResultTextDepth = 500.0f;

void DrawResultPanel() {
    const BoxRunState& s = g_BoxRun;
    DrawBannerSlot(s.rankingRow == 0 ? 0x4066 : 0x4064);
    if (s.panelFrames < 87) return;
    const float savedMenuDepth = MenuDrawDepth;
    // The fill stands just behind the frame, once it has grown, under its edges.
    if (drawPanelFrameSized(kResultCentreX, kResultCentreY, kResultHalfWidth, kResultHalfHeight, 10, 0, 1, 1.0f,
                            kResultFrameDepth)) {
        MenuDrawDepth = 1.0f / kResultFillDepth;
        DrawShade(kResultCentreX - kResultHalfWidth + 4.0f, kResultCentreY - kResultHalfHeight + 4.0f,
                  kResultCentreX + kResultHalfWidth - 4.0f, kResultCentreY + kResultHalfHeight - 4.0f, kResultFill);
    }
    const float slide = s.panelSlide;
    const float savedGlyphDepth = g_PrinterState.glyphDepth;
    setPrintDepth(kResultTextDepth);
    MenuDrawDepth = kResultTextDepth;
    setFont(2);
    setFontScale(1.0f, 1.0f);
    setFontColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const int game = mini_game_number;
    if (game == 4 || game == 12)
        printComboCentered(320.0f + slide, 232.0f, s.resultValue, 1);
    else if (game == 0)
        printDecimalCentered(320.0f + slide, 232.0f, 1, s.jumpDistance);
    else
        printTimeCentered(320.0f + slide, 232.0f, s.elapsed);
    setFont(0);
    PrintAt(320.0f - slide, 144.0f, "your name", 0xFFFFFF00u, 0xFFFFFF00u, true);
    PrintAt(320.0f - slide, 214.0f, "your record", 0xFFFF0000u, 0xFFFF0000u, true);
    PrintAt(172.0f - slide, 324.0f, "ranking", 0xFFFFFFFFu, 0xFFFFFFFFu, false);
    PrintAt(320.0f - slide, 324.0f, "record", 0xFFFFFFFFu, 0xFFFFFFFFu, true);
    PrintAt(420.0f - slide, 324.0f, "name", 0xFFFFFFFFu, 0xFFFFFFFFu, false);
    const uint8_t* block = PlayerRecordBlock(CurrentPlayer);
    std::wstring name;
    for (int i = 0; i < 3 && block != nullptr && block[i] != 0; ++i) name += wchar_t(block[i]);
    DrawMenuTextSpaced(0x4, name.c_str(), 320.0f, 164.0f + kResultNameHalf, 32.0f, 0.0f);
    for (int r = 0; r < 3; ++r) {
        const float from = (r % 2 == 0 ? slide : -slide);
        DrawRecordTable(r == s.rankingRow ? 0x20 : 0, -1, 8 + game, r, r, 1, kResultTableX + from,
                        350.0f + 24.0f * float(r));
    }
    MenuDrawDepth = savedMenuDepth;
    g_PrinterState.glyphDepth = savedGlyphDepth;
}

void DrawCheckpointBanner() {
    const BoxRunState& s = g_BoxRun;
    if (s.checkpointBanner < 0 || s.checkpoint < 1 || s.checkpoint > 7) return;
    if (s.checkpointBanner % 60 >= 50) return;
    static const TlColor kColours[3][2] = {
        {0xFF00FF00u, 0xFFCCFFCCu}, {0xFFFF0000u, 0xFFFFCCCCu}, {0xFFFFFF00u, 0xFFFFFFFFu}};
    const TlColor* c = kColours[std::clamp(s.checkpointRating, 0, 2)];
    setFont(2);
    setFontScale(1.0f, 1.0f);
    setFontColors(c[0], c[1], c[0], c[1]);
    printTextCentered(320.0f, 350.0f, "Check Point!");
    printTimeCentered(320.0f, 400.0f, s.checkpointTimes[s.checkpoint - 1]);
}

// Mini-game 3: the group banners, the icon triangle and the remaining count.
void DrawTargetCourse() {
    const BoxRunState& s = g_BoxRun;
    if (s.groupBanner[0] < 120) {
        DrawSprite(497, 525.0f, 154.0f, 1, 1, 1, 10, 1.4f);
        DrawSprite(498, 525.0f, 221.0f, 1, 1, 1, 10, 1.4f);
    }
    if (s.groupBanner[1] < 120 && s.groupShown >= 1) {
        static const float kIcons[10][2] = {{526, 200}, {516, 180}, {536, 180}, {506, 160}, {526, 160},
                                            {546, 160}, {496, 140}, {516, 140}, {536, 140}, {556, 140}};
        for (int i = 0; i < 10; ++i) {
            const bool broken = isTargetBroken(10 * s.groupShown - 9 + i) != 0;
            if (broken)
                DrawSprite(502, kIcons[i][0], kIcons[i][1], 0.75f, 0.75f, 0.75f, 10, 2.0f);
            else
                DrawSprite(502, kIcons[i][0], kIcons[i][1], 1.0f, 1.0f, 0.0f, 10, 2.0f);
        }
    }
    DrawSprite(490, RightEdge(477.0f), 66.0f, 1, 1, 1);
    DrawSprite(491, RightEdge(501.0f), 66.0f, 1, 1, 1);
    DrawCount(getRemainingTargets(), 90.0f, float(getSideMargin()));
    DrawSprite(481, RightEdge(523.0f), 90.0f, 1, 1, 1);
    DrawDigit(7, RightEdge(550.0f), 90.0f, 1, 1, 1);
    DrawDigit(0, RightEdge(574.0f), 90.0f, 1, 1, 1);
}

void DrawComboGoal() {
    const int goal = mini_game_number == 4 ? 10 : 20;
    DrawDigit(goal / 10, 483.0f, 55.0f, 0, 1, 1);
    DrawDigit(0, 509.0f, 55.0f, 0, 1, 1);
    DrawSprite(486, 458.0f, 67.0f, 0.0f, 0.3f, 1.0f);
    DrawSprite(483, 559.0f, 60.0f, 0.0f, 0.3f, 1.0f);
    DrawSprite(484, 595.0f, 60.0f, 0.0f, 0.3f, 1.0f);
}

} // namespace

void resetPanelFrames(int slot) {
    if (slot == 6) {
        for (int32_t& f : g_PanelFrames) f = 0;
        return;
    }
    if (slot >= 0 && slot < kPanelSlots) g_PanelFrames[slot] = 0;
}

int drawPanelFrame(float x, float y, int growFrames, int holdFrames, int slot) {
    return drawPanelFrameSized(x, y, kPanelHalfWidth, kPanelHalfHeight, growFrames, holdFrames, slot, 1.0f, 1.0f);
}

int drawPanelFrameSized(float x, float y, float halfWidth, float halfHeight, int growFrames, int holdFrames, int slot,
                        float alpha, float depth) {
    if (slot < 0 || slot >= kPanelSlots) return 1;
    int32_t& n = g_PanelFrames[slot];
    const float t = growFrames > 0 ? std::min(1.0f, float(n) / float(growFrames)) : 1.0f;
    const float w = halfWidth * t, h = halfHeight * t;
    // The frame holds the texts written in it: the screen checks measure them against it.
    tlProbeBeginContainer(1);
    if (isHudSlot(119)) {
        // The piece is a square whose outer half is the frame's band. The sprite layer turns a
        // quarter turn anticlockwise per 0x4000, so the turns run anticlockwise round the
        // frame from the top-left corner (top, left, bottom, right), each half band outward:
        // the four bands meet at the corners and none runs past another.
        const TevraTextureSlot* piece = g_tevraTextureSlots != nullptr ? &g_tevraTextureSlots[119] : nullptr;
        const float side = piece != nullptr && piece->width > 0 ? float(piece->width) : 16.0f;
        const float corners[4][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
        for (int i = 0; i < 4; ++i) {
            TlSprite s = makeHudSprite(119, x + corners[i][0], y + corners[i][1]);
            s.angle = TlAngle(0x4000 * i);
            s.alpha = alpha;
            s.depth = depth;
            drawTintedSprite(s, 0.9f, 0.9f, 0.9f);
        }
        // Each edge is the piece stretched along its length before it is turned: the side
        // edges, a quarter turn round, are stretched by the panel's height in x.
        const float edges[4][4] = {
            {0, -h, 2 * w / side, 1}, {-w, 0, 2 * h / side, 1}, {0, h, 2 * w / side, 1}, {w, 0, 2 * h / side, 1}};
        for (int i = 0; i < 4; ++i) {
            TlSprite s = makeHudSprite(119, x + edges[i][0], y + edges[i][1]);
            s.scaleX = edges[i][2];
            s.scaleY = edges[i][3];
            s.angle = TlAngle(0x4000 * i);
            s.alpha = alpha;
            s.depth = depth;
            drawTintedSprite(s, 0.9f, 0.9f, 0.9f);
        }
    }
    tlProbeEndContainer();
    if (n < growFrames + holdFrames) {
        ++n;
        return 0;
    }
    return 1;
}

void drawBoxOverlays() {
    const BoxRunState& s = g_BoxRun;
    const int game = mini_game_number;
    if (s.overlay & kBoxFailureBanner) DrawBannerSlot(0x4065);
    if (s.overlay & kBoxResultPanel) DrawResultPanel();
    if (game == 0) {
        DrawSprite(487, RightEdge(491.0f), 57.0f, 1.0f, 0.7f, 0.0f);
        DrawSprite(488, RightEdge(531.0f), 57.0f, 1.0f, 0.7f, 0.0f);
        DrawSprite(482, RightEdge(580.0f), 50.0f, 1.0f, 0.7f, 0.0f);
    }
    if (game == 3) DrawTargetCourse();
    if (game == 4 || game == 12) DrawComboGoal();
    if (game == 15) DrawCheckpointBanner();
}
