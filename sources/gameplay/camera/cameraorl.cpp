/*
 * Position and zoom are each held twice, as the current value and as a target. Calls with aForce
 * change both at once, calls with aAnimate change only the target, and update() then closes a
 * fixed share of the gap per frame. Positions are in scaled-world units, so a new scale also needs
 * a new position; applyScale() does the two together and clampPos() keeps the view on the map. The
 * zoom limits come from the map and screen sizes, so the map must be ready before init().
 */
#include "sources/gameplay/camera/cameraorl.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/seams.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/graphics/render.h"
#include "native/graphics/textureloader.h"
#include "native/ui/elems/uielement.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cameraorl {
namespace {

constexpr float kStartScale = 0.5f;
constexpr float kKeySpeed = 1000.0f; // scaled-world units per second
constexpr uint8_t kKeyRight = 1, kKeyLeft = 2, kKeyDown = 4, kKeyUp = 8;

float gScale = kStartScale;
float gMinScale = 1.0f;
float gMaxScale = 1.0f;
float gTargetScale = kStartScale;
math::Vec2 gTargetPos{0.0f, 0.0f};
math::Vec2 gVelocity{0.0f, 0.0f};
// Screen point for zooms that keep a point in place; gCenterPoint below is a world point and
// counts only while gCenterMode is set.
math::Vec2 gScaleAnchor{0.0f, 0.0f};
math::Vec2 gCenterPoint{0.0f, 0.0f};
bool gCenterMode = false;
bool gMoving = false;
bool gFollowArmy = false;
bool gSlow = false;
bool gFreeze = false;
uint8_t gKeyFlags = 0;
int gLayerScaleId = -1;
// In world units, unlike the pinch distance below, which is in screen units and -1 for a single
// finger.
math::Vec2 gTouchStart{0.0f, 0.0f};
float gLastPinchDistance = -1.0f;
math::Vec2 gOwnPos{0.0f, 0.0f}; // the position while no renderer exists
seams::Slot<ArmyCentreSource> gArmyCentre({"cameraorl::setArmyCentreSource", seams::kProgram, seams::kScene,
                                           "the map (map::init)"});

math::Vec2 screenSize() {
    Render* render = Render::getInstance();
    return render ? render->getScreenSize() : math::Vec2(0.0f, 0.0f);
}

math::Vec2 cameraPos() {
    Render* render = Render::getInstance();
    return render ? render->getCamera()->getPosition() : gOwnPos;
}

void setCameraPos(math::Vec2 p) {
    gOwnPos = p;
    if (Render* render = Render::getInstance()) render->getCamera()->setPosition(p);
}

// The minimum is taken first and the maximum last, so on a map smaller than the screen the low
// bound wins. With a screen 1000 wide, a map 3000 wide and scale 0.5, the scaled map is 1500 wide
// and x stays within 500 to 1000.
math::Vec2 clampPos(float x, float y) {
    const math::Vec2 s = screenSize(), map = map::getMapSizeInPoints();
    const double hw = double(s.x) / 2, hh = double(s.y) / 2;
    const double cx = std::max(hw, std::min(double(x), double(map.x) * gScale - hw));
    const double cy = std::max(hh, std::min(double(y), double(map.y) * gScale - hh));
    return math::Vec2(float(cx), float(cy));
}

void applyPosition(float x, float y) {
    setCameraPos(clampPos(x, y));
}

// In centre mode p is a world point, otherwise a screen point. Example for a screen point: screen
// width 1000, camera x 500, anchor x 800, scale 0.5 to 1. The world x under the anchor goes from
// 1600 to 800, so d is -800 and the camera moves to 1300, where the anchor shows 1600 again.
void applyScale(float scale, math::Vec2 p) {
    // Must be read before gScale changes, since the conversion divides by it.
    const math::Vec2 before = convertScreenToWorld(p);
    const math::Vec2 cam = cameraPos();
    gScale = std::max(gMinScale, std::min(scale, gMaxScale));
    if (Render* render = Render::getInstance()) render->setLayerScale(gLayerScaleId, gScale);
    if (UIElement* root = UIElement::getRoot()) root->setInputScale(math::Vec2(gScale, gScale), true);
    if (gCenterMode) {
        setPos(p.x * gScale, p.y * gScale, aForce);
    } else {
        const math::Vec2 d = (convertScreenToWorld(p) - before) * gScale;
        setPos(cam.x - d.x, cam.y - d.y, aForce);
    }
    GameSoundGroup::setScale(gScale);
}

// The smallest scale is the one at which the map still covers the screen on both axes: a 1000x600
// screen on a 4000x3000 map gives max(0.25, 0.2) = 0.25. The current scale and position are then
// forced again so that they obey the new limits.
void updateScaleLimits() {
    gVelocity = math::Vec2(0.0f, 0.0f);
    gMoving = false;
    gMaxScale = TextureLoader::use05xTextures() ? 0.5f : 1.0f;
    gMinScale = 1.0f;
    const math::Vec2 s = screenSize(), map = map::getMapSizeInPoints();
    if (map.x > 0 && map.y > 0) gMinScale = std::max(s.x / map.x, s.y / map.y);
    gTargetScale = gScale;
    setScale(gScale, s * 0.5f, aForce);
    setPos(gTargetPos.x, gTargetPos.y, aForce);
}

void onScreenResized(uint8_t eventId, void*) {
    if (eventId != EVENT_SCREEN_SIZE_CHANGED) return;
    // Finishes a running glide at once; the target may lie outside the new bounds until
    // updateScaleLimits() clamps it.
    setCameraPos(gTargetPos);
    updateScaleLimits();
}

// The world point of the headquarters' centre; false (reported) when there is none.
bool headquartersPoint(math::Vec2* point) {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    gameAPI::Building* hq = base ? base->getCurrentHQ() : nullptr;
    if (!KIV_REPORT_MSG(hq, "hqBuilding")) return false;
    *point = map::cellToPos(hq->getPosition() + math::Vec2(1.5f, 1.5f));
    return true;
}

// Moves 4% of the way to the midpoint between army and headquarters per call, so 100 units of
// distance give a step of 4. The step is forced, so it also replaces the target of any other
// glide. Without an army or headquarters the camera stays where it is.
void followArmy() {
    math::Vec2 centre;
    if (!gArmyCentre || !gArmyCentre(&centre)) return;
    const math::Vec2 army = map::cellToPos(centre);
    math::Vec2 hq;
    if (!headquartersPoint(&hq)) return;
    const math::Vec2 mid = (army + hq) * 0.5f;
    const math::Vec2 cam = cameraPos();
    const math::Vec2 p = cam + (mid * gScale - cam) * 0.04f;
    setPos(p.x, p.y, aForce);
}

// Two codes lead to each direction. Other keys give 0, which leaves gKeyFlags unchanged when
// onInput() sets or clears bits.
uint8_t keyFlag(int key) {
    switch (key) {
    case 39:
    case 1103:
        return kKeyRight;
    case 37:
    case 1104:
        return kKeyLeft;
    case 40:
    case 1105:
        return kKeyDown;
    case 38:
    case 1106:
        return kKeyUp;
    default:
        return 0;
    }
}

// Opposite keys held together cancel to 0.
float axis(uint8_t plus, uint8_t minus) {
    return ((gKeyFlags & plus) ? kKeySpeed : 0.0f) - ((gKeyFlags & minus) ? kKeySpeed : 0.0f);
}

} // namespace

void setArmyCentreSource(ArmyCentreSource source) {
    gArmyCentre = source;
}

ArmyCentreSource getArmyCentreSource() {
    return gArmyCentre;
}

void init() {
    gScale = kStartScale;
    gCenterMode = false;
    gMoving = false;
    gVelocity = math::Vec2(0.0f, 0.0f);
    gLastPinchDistance = -1.0f;
    Render* render = Render::getInstance();
    // The layer must exist before updateScaleLimits() below, which already sends it a scale.
    gLayerScaleId = render ? render->addLayerScale(1000, 6000, 1.0f) : -1;
    if (render) render->setLayerScale(gLayerScaleId, gScale);
    GameSoundGroup::setScale(gScale);
    gScaleAnchor = screenSize() * 0.5f;
    updateScaleLimits();
    gKeyFlags = 0;
    // Left at the origin, so the caller has to set a position next; otherwise update() would glide
    // to the map's low corner.
    gTargetPos = math::Vec2(0.0f, 0.0f);
    gFollowArmy = gSlow = gFreeze = false;
    event::registerCallback(EVENT_SCREEN_SIZE_CHANGED, &onScreenResized);
}

void shutdown() {
    event::unregisterCallback(EVENT_SCREEN_SIZE_CHANGED, &onScreenResized);
    if (Render* render = Render::getInstance(); render && gLayerScaleId >= 0)
        render->removeLayerScale(gLayerScaleId);
    gLayerScaleId = -1;
}

void update(float dt) {
    const math::Vec2 cam = cameraPos();
    if (gKeyFlags)
        setPos(cam.x + axis(kKeyRight, kKeyLeft) * dt, cam.y + axis(kKeyDown, kKeyUp) * dt, aForce);
    // During a drag the fingers own the camera, so inertia and both glides wait until the touch
    // ends.
    if (!gMoving) {
        if (std::fabs(gVelocity.x) < 0.01f && std::fabs(gVelocity.y) < 0.01f) {
            gVelocity = math::Vec2(0.0f, 0.0f);
        } else {
            setPos(cam.x + gVelocity.x, cam.y + gVelocity.y, aForce);
            // The decay is per frame, not per second: a velocity of 10 falls below the 0.01 limit
            // after 66 frames.
            gVelocity *= 0.9f;
        }
        if (std::fabs(gTargetPos.x - cam.x) > 0.1f || std::fabs(gTargetPos.y - cam.y) > 0.1f) {
            const float k = gSlow ? 0.06f : 0.4f;
            const math::Vec2 p = cam + (gTargetPos - cam) * k;
            applyPosition(p.x, p.y);
        }
        if (std::fabs(gTargetScale - gScale) > 0.01f) {
            const float k = gSlow ? 0.06f : 0.25f;
            float s = gScale + (gTargetScale - gScale) * k;
            // The step that comes within 0.01 lands on the exact target, as the check above would
            // run no further step. Centre mode is dropped only after applyScale() has used it for
            // this last step.
            const bool reached = std::fabs(gTargetScale - s) <= 0.01f;
            if (reached) s = gTargetScale;
            if (gCenterMode) {
                applyScale(s, gCenterPoint);
                if (reached) gCenterMode = false;
            } else {
                applyScale(s, gScaleAnchor);
            }
        }
    }
    if (gFollowArmy) followArmy();
}

void onInput(const app::InputEvent& e) {
    if (gFreeze) return;
    math::Vec2 centre;
    float dist;
    if (e.numTouches == 1) {
        centre = e.touches[0];
        dist = -1.0f;
        gLastPinchDistance = -1.0f;
    } else {
        centre = (e.touches[0] + e.touches[1]) * 0.5f;
        dist = glm::length(e.touches[0] - e.touches[1]);
    }
    const math::Vec2 c = convertScreenToWorld(centre);
    switch (e.type) {
    case app::ieTouchBegan:
        gTouchStart = c;
        gLastPinchDistance = dist;
        // A touch stops a running glide where the camera is now.
        gTargetPos = cameraPos();
        gKeyFlags = 0;
        break;
    case app::ieTouchMoved:
        if (!gMoving) {
            // The threshold falls as the zoom grows: 100 at the smallest scale, 50 halfway, never
            // below 20. The event that passes it only starts the drag; the camera moves from the
            // next one on. With one finger both distances are -1, so only the pan part counts.
            const float t = std::max(20.0f, (1.0f - getScalePrc()) * 100.0f);
            gMoving = std::fabs(gTouchStart.x - c.x) + std::fabs(gTouchStart.y - c.y) > t ||
                      std::fabs(dist - gLastPinchDistance) > t;
        } else if (e.numTouches <= 1) {
            const math::Vec2 d = e.prevTouches[0] - e.touches[0];
            // Averages the old velocity with three quarters of the new movement. A steady drag of
            // 8 units per event settles at a velocity of 6, which update() uses once the finger
            // lifts.
            gVelocity = (gVelocity + d * 0.75f) * 0.5f;
            const math::Vec2 cam = cameraPos();
            setPos(cam.x + d.x, cam.y + d.y, aForce);
        } else {
            const float before = glm::length(e.prevTouches[0] - e.prevTouches[1]);
            const float now = glm::length(e.touches[0] - e.touches[1]);
            // Two fingers that started on one point give no ratio: the scale stays.
            const float r = before > 0.0f ? now / before : 1.0f;
            // Fingers going from 100 to 120 apart turn scale 0.5 into 0.6. The zoom moves the
            // camera as well, so the position for the pan below is read again afterwards.
            setScale(gScale * r, (e.touches[0] + e.touches[1]) * 0.5f, aForce);
            const math::Vec2 d =
                (e.prevTouches[0] + e.prevTouches[1]) * 0.5f - (e.touches[0] + e.touches[1]) * 0.5f;
            const math::Vec2 cam = cameraPos();
            setPos(cam.x + d.x, cam.y + d.y, aForce);
            gVelocity = (gVelocity + d * 0.75f) * 0.5f;
        }
        break;
    case app::ieTouchEnded:
        if (e.numTouches <= 1) gMoving = false;
        gKeyFlags = 0;
        break;
    case app::ieWheel: {
        const float step = 0.25f * (gMaxScale - gMinScale);
        const float sign = e.scrollDelta.y < 0.0f ? -1.0f : 1.0f;
        // A negative delta zooms in and any other, zero included, zooms out, by a quarter of the
        // range. With limits 0.2 and 1, a negative delta takes 0.5 to a target of 0.7. It counts
        // from the current scale, so quick notches during a glide do not add up in full.
        gTargetScale = std::max(gMinScale, std::min(gScale - sign * step, gMaxScale));
        break;
    }
    case app::ieKeyDown:
        gKeyFlags |= keyFlag(e.key);
        break;
    case app::ieKeyUp:
        gKeyFlags &= uint8_t(~keyFlag(e.key));
        break;
    default:
        break;
    }
}

bool isMoving() {
    return gMoving;
}

// Clamps with the current scale, so a target set before a zoom is bound to the map's size at that
// moment.
void setPos(float x, float y, Action action) {
    gTargetPos = clampPos(x, y);
    if (action == aForce) applyPosition(x, y);
}

void setScale(float scale, math::Vec2 anchor, Action action) {
    // Cleared before applyScale(), which would otherwise take the screen anchor for a world point.
    gCenterMode = false;
    gScaleAnchor = anchor;
    gTargetScale = scale;
    if (action == aForce) applyScale(scale, anchor);
}

// Changes no scale or position itself; update() makes the steps and keeps the point centred in
// each, as far as the map's edges allow.
void setScaleAndCenter(float scale, math::Vec2 worldPoint) {
    gCenterMode = true;
    gTargetScale = scale;
    gCenterPoint = worldPoint;
}

// With a screen 1000 wide, camera x 700 and scale 0.5, screen x 500 is world x 1400;
// convertWorldToScreen() is the exact inverse.
math::Vec2 convertScreenToWorld(math::Vec2 s) {
    return (s + cameraPos() - screenSize() * 0.5f) / gScale;
}

math::Vec2 convertWorldToScreen(math::Vec2 p) {
    return p * gScale - (cameraPos() - screenSize() * 0.5f);
}

math::Vec2 getPos() {
    return cameraPos();
}

float getScale() {
    return gScale;
}

float getMinScale() {
    return gMinScale;
}

float getMaxScale() {
    return gMaxScale;
}

float getTargetScale() {
    return gTargetScale;
}

math::Vec2 getTargetPos() {
    return gTargetPos;
}

math::Vec2 getVelocity() {
    return gVelocity;
}

float getScalePrc() {
    // Equal limits would divide by zero; the answer 1 then also gives onInput() its smallest drag
    // threshold.
    if (!KIV_REPORT_MSG(gMaxScale > gMinScale, "gMaxScale > gMinScale")) return 1.0f;
    return (gScale - gMinScale) / (gMaxScale - gMinScale);
}

void enableFollowingArmy(bool enable) {
    gFollowArmy = enable;
}

// Stops input only: update() still runs, so scripted glides and army following go on.
void setFreeze(bool freeze) {
    gFreeze = freeze;
    if (freeze) gMoving = false;
}

// Slows both glides: the share per frame drops to 0.06, from 0.4 for the position and 0.25 for the
// scale.
void setScaleSlow(bool slow) {
    gSlow = slow;
}

} // namespace cameraorl
