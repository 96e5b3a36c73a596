/*
 * Ties a game sprite's layer, place, angle or stretch to targets that can move or vanish while the
 * effect runs. The create() functions check what an effect needs and log what is missing; update()
 * then reads the targets again through their handles and the shared table of map calls in
 * gMapCalls. Each update advances its time range, waits until the window has begun, resolves its
 * targets, writes to the sprite and returns false when the window is finished. A target that was
 * set but no longer resolves ends the effect early, before anything is written. The map calls must
 * therefore be set before an effect on a map object is created, and stay set while it runs.
 */
#include "native/game/effects/follow_affectors.h"

#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/graphics/2d/sprite.h"
#include "native/math/math.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Counts the finished state as running, so that the update which ends the window still places the
// sprite once more before it returns false.
bool runs(const TimeRange& range) {
    return range.isActive() || range.isFinished();
}

seams::Slot<const effects::MapObjectCalls*>
    gMapCalls({"effects::setMapObjectCalls", seams::kProgram, seams::kScene, "the map (map::init)"}, nullptr,
              [](const effects::MapObjectCalls* const& c) {
                  // Asks for all six entries, because the effects test the table pointer alone
                  // before they call through it.
                  return c && c->cellToPos && c->getObjectCenter && c->getObjectZ && c->getPositionCenter &&
                         c->getLogicType && c->getLogicHealth;
              });

// The map's calls for an effect that reads map objects; null, after a log line, without them.
const effects::MapObjectCalls* mapCallsFor(const char* kind) {
    if (!gMapCalls) KIV_LOG_WARNING("%s: the map is not running\n", kind);
    return gMapCalls;
}

// True means refuse. Creators chain these checks with ||, so the first thing missing is logged and
// the later checks are skipped.
bool refuseWithout(const void* target, const char* kind, const char* what) {
    if (target) return false;
    KIV_LOG_WARNING("%s: no %s\n", kind, what);
    return true;
}

// A map object's centre in map points.
glm::vec2 pointsOf(const effects::MapObjectCalls& map, const GameLuaObject* object) {
    // The centre is in the map's cell coordinates and needs cellToPos before an offset in points
    // can be added.
    return map.cellToPos(map.getObjectCenter(object));
}

// (x cos - y sin, x sin + y cos) of the angle in radians.
glm::vec2 turned(glm::vec2 v, double radians) {
    // A quarter turn (pi / 2) takes (10, 0) to (0, 10).
    const double c = std::cos(radians), s = std::sin(radians);
    return glm::vec2(float(v.x * c - v.y * s), float(v.x * s + v.y * c));
}

} // namespace

namespace effects {

void setMapObjectCalls(const MapObjectCalls* calls) {
    gMapCalls = calls;
}

const MapObjectCalls* getMapObjectCalls() {
    return gMapCalls;
}

float degreesOf(glm::vec2 direction) {
    // atan2 takes y first and covers the full circle, from -180 to 180: (0, 5) gives 90 and (-5,
    // 0) gives 180. A zero vector gives 0 instead of failing, which matters when both ends of a
    // stretch coincide.
    return float(double(std::atan2(direction.y, direction.x)) * kDegreesPerRadian);
}

void stretchBetween(Sprite* sprite, glm::vec2 a, glm::vec2 b) {
    const float width = sprite->getSize().x;
    // Sets the x scale outright, so repeated updates do not build up, and keeps the y scale. With
    // width 50, a = (100, 0) and b = (0, 0), the x scale is 2, the angle 0 and the centre (50, 0).
    // The test avoids a division by zero; such a sprite is still turned and centred.
    if (width != 0.0f) sprite->setScale(glm::vec2(glm::length(a - b) / width, sprite->getScale().y));
    sprite->setAngle(degreesOf(a - b));
    sprite->setCenterPosition(a + (b - a) * 0.5f);
}

} // namespace effects

FollowLayerAffector* FollowLayerAffector::create(float timeStart, float timeEnd, GameLuaObject* target,
                                                 int32_t layerOffset) {
    if (refuseWithout(target, "FollowLayerAffector", "map object") || !mapCallsFor("FollowLayerAffector"))
        return nullptr;
    auto* affector = new FollowLayerAffector(timeStart, timeEnd, layerOffset);
    // The constructor takes no target, so each create() fills in one of the two handles and leaves
    // the other unset; update() uses that to tell which kind it follows. The null test covers a
    // failed allocation.
    if (affector) affector->mObject = effects::Target<GameLuaObject>(target);
    return affector;
}

FollowLayerAffector* FollowLayerAffector::create(float timeStart, float timeEnd, Sprite* target,
                                                 int32_t layerOffset) {
    // A sprite target is read directly, so this overload works without the map's calls.
    if (refuseWithout(target, "FollowLayerAffector", "sprite")) return nullptr;
    auto* affector = new FollowLayerAffector(timeStart, timeEnd, layerOffset);
    if (affector) affector->mSprite = effects::Target<Sprite>(target);
    return affector;
}

bool FollowLayerAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    int32_t layer;
    // isSet() says which kind of target was given, get() whether it still exists. Testing get()
    // alone would send a vanished sprite on to the map object branch.
    if (mSprite.isSet()) {
        const Sprite* target = mSprite.get();
        if (!target) return false;
        layer = target->getLayer();
    } else {
        const GameLuaObject* target = mObject.get();
        // The map's calls were present at creation but can be gone by now, so they are tested
        // again on every update.
        if (!target || !gMapCalls) return false;
        layer = gMapCalls->getObjectZ(target);
    }
    if (Sprite* s = sprite->getSprite()) s->setLayer(math::addLayers(layer, mLayerOffset));
    return !mTimeRange.isFinished();
}

FollowPositionAffector* FollowPositionAffector::create(float timeStart, float timeEnd, GameLuaObject* target,
                                                       glm::vec2 offset, int32_t layerOffset) {
    if (refuseWithout(target, "FollowPositionAffector", "map object") ||
        !mapCallsFor("FollowPositionAffector"))
        return nullptr;
    return new FollowPositionAffector(timeStart, timeEnd, target, offset, layerOffset);
}

bool FollowPositionAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const GameLuaObject* target = mTarget.get();
    if (!target || !gMapCalls) return false;
    if (Sprite* s = sprite->getSprite()) {
        s->setCenterPosition(pointsOf(*gMapCalls, target) + mOffset);
        // A negative layer offset means the sprite keeps its own layer; 0 puts it on the object's
        // draw order.
        if (mLayerOffset >= 0) s->setLayer(math::addLayers(gMapCalls->getObjectZ(target), mLayerOffset));
    }
    return !mTimeRange.isFinished();
}

FollowSpriteAffector* FollowSpriteAffector::create(float timeStart, float timeEnd, Sprite* target,
                                                   glm::vec2 offset, bool withRotation) {
    if (refuseWithout(target, "FollowSpriteAffector", "sprite")) return nullptr;
    return new FollowSpriteAffector(timeStart, timeEnd, target, offset, withRotation);
}

bool FollowSpriteAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const Sprite* target = mTarget.get();
    if (!target) return false;
    if (Sprite* s = sprite->getSprite()) {
        if (mWithRotation) {
            // Sprite angles are in degrees while turned() takes radians: 90 becomes about 1.5708,
            // so an offset of (10, 0) ends up at about (0, 10) from the target's centre.
            const double theta = double(target->getAngle() / 180.0f) * 3.14159;
            // Turning the offset keeps the sprite at the same spot relative to the target as the
            // target rotates; without rotation the offset stays fixed on screen and the sprite's
            // own angle is left alone.
            s->setCenterPosition(target->getCenterPosition() + turned(mOffset, theta));
            s->setAngle(target->getAngle());
        } else {
            s->setCenterPosition(target->getCenterPosition() + mOffset);
        }
    }
    return !mTimeRange.isFinished();
}

MoveFromObjectToObjectAffector* MoveFromObjectToObjectAffector::create(float timeStart, float timeEnd,
                                                                       GamePosition* from,
                                                                       glm::vec2 fromOffset, GamePosition* to,
                                                                       glm::vec2 toOffset,
                                                                       bool withAcceleration) {
    const char* kind = "MoveFromObjectToObjectAffector";
    if (refuseWithout(from, kind, "start position") || refuseWithout(to, kind, "end position") ||
        !mapCallsFor(kind))
        return nullptr;
    return new MoveFromObjectToObjectAffector(timeStart, timeEnd, effects::Target<GamePosition>(from),
                                              fromOffset, effects::Target<GamePosition>(to), toOffset,
                                              withAcceleration);
}

bool MoveFromObjectToObjectAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const GamePosition* from = mFrom.get();
    const GamePosition* to = mTo.get();
    if (!from || !to || !gMapCalls) return false;
    const float progress = mTimeRange.getProgress();
    // Squaring gives a slow start and a fast finish: half-way through the time, the sprite has
    // covered 0.25 of the way.
    const float t = mWithAcceleration ? progress * progress : progress;
    // Both ends are read again here, so the path bends along with ends that move during the
    // window.
    const glm::vec2 a = gMapCalls->getPositionCenter(from);
    const glm::vec2 b = gMapCalls->getPositionCenter(to);
    // The positions are blended in cells and converted afterwards, while the offsets are already
    // in points and are blended separately. Adding an offset before cellToPos would scale it as if
    // it were cells.
    if (Sprite* s = sprite->getSprite())
        s->setCenterPosition(gMapCalls->cellToPos(a + (b - a) * t) +
                             (mFromOffset + (mToOffset - mFromOffset) * t));
    return !mTimeRange.isFinished();
}

GameSprite::Affector* MoveFromObjectToObjectAffector::clone() const {
    // Passes the start and end times rather than copying this object, so the clone gets a fresh
    // time range instead of the progress made here.
    return new MoveFromObjectToObjectAffector(mTimeRange.getStart(), mTimeRange.getEnd(), mFrom, mFromOffset,
                                              mTo, mToOffset, mWithAcceleration);
}

StretchSpriteBetweenPointsWithOverlapAffector*
StretchSpriteBetweenPointsWithOverlapAffector::create(float timeStart, float timeEnd, GameLuaObject* a,
                                                      glm::vec2 offsetA, glm::vec2 overlapA, GameLuaObject* b,
                                                      glm::vec2 offsetB, glm::vec2 overlapB) {
    const char* kind = "StretchSpriteBetweenPointsWithOverlapAffector";
    if (refuseWithout(a, kind, "map object A") || refuseWithout(b, kind, "map object B") ||
        !mapCallsFor(kind))
        return nullptr;
    return new StretchSpriteBetweenPointsWithOverlapAffector(timeStart, timeEnd, a, offsetA, overlapA, b,
                                                             offsetB, overlapB);
}

bool StretchSpriteBetweenPointsWithOverlapAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const GameLuaObject* objectA = mA.get();
    const GameLuaObject* objectB = mB.get();
    if (!objectA || !objectB || !gMapCalls) return false;
    const glm::vec2 a = pointsOf(*gMapCalls, objectA) + mOffsetA;
    const glm::vec2 b = pointsOf(*gMapCalls, objectB) + mOffsetB;
    // Each overlap turns with the direction pointing outward from its end.
    const glm::vec2 endA = a + turned(mOverlapA, effects::degreesOf(a - b) * 0.017453292f);
    // The factor turns degrees back into radians. With a = (100, 0) and b = (0, 0), end A turns by
    // 0 and end B by 180 degrees: overlaps of (5, 0) move the ends to (105, 0) and (-5, 0). Equal
    // sideways overlaps of (0, 5) go to opposite sides, (100, 5) and (0, -5).
    const glm::vec2 endB = b + turned(mOverlapB, effects::degreesOf(b - a) * 0.017453292f);
    if (Sprite* s = sprite->getSprite()) effects::stretchBetween(s, endA, endB);
    return !mTimeRange.isFinished();
}

// Accepts null for either sprite, unlike the other creators. The two overloads differ in the type
// of a, so a bare nullptr there is ambiguous and needs a typed pointer.
StretchSpriteBetweenSpritesAffector* StretchSpriteBetweenSpritesAffector::create(float timeStart,
                                                                                 float timeEnd, Sprite* a,
                                                                                 glm::vec2 offsetA, Sprite* b,
                                                                                 glm::vec2 offsetB) {
    auto* affector = new StretchSpriteBetweenSpritesAffector(timeStart, timeEnd, offsetA, b, offsetB);
    if (affector) affector->mSpriteA = effects::Target<Sprite>(a);
    return affector;
}

StretchSpriteBetweenSpritesAffector*
StretchSpriteBetweenSpritesAffector::create(float timeStart, float timeEnd, GameLuaObject* a,
                                            glm::vec2 offsetA, Sprite* b, glm::vec2 offsetB) {
    // The map's calls matter just when there is an object to read; a null object passes and leaves
    // end A at its offset.
    if (a && !mapCallsFor("StretchSpriteBetweenSpritesAffector")) return nullptr;
    auto* affector = new StretchSpriteBetweenSpritesAffector(timeStart, timeEnd, offsetA, b, offsetB);
    if (affector) affector->mObjectA = effects::Target<GameLuaObject>(a);
    return affector;
}

bool StretchSpriteBetweenSpritesAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    // Starts from the offset and adds the target's centre if there is one, so an end without a
    // target stays at a fixed point.
    glm::vec2 a = mOffsetA;
    if (mSpriteA.isSet()) {
        const Sprite* target = mSpriteA.get();
        // A target that was given and has since vanished ends the effect; falling back to the bare
        // offset would make the sprite jump.
        if (!target) return false;
        a += target->getCenterPosition();
    } else if (mObjectA.isSet()) {
        const GameLuaObject* target = mObjectA.get();
        if (!target || !gMapCalls) return false;
        a += pointsOf(*gMapCalls, target);
    }
    glm::vec2 b = mOffsetB;
    if (mSpriteB.isSet()) {
        const Sprite* target = mSpriteB.get();
        if (!target) return false;
        b += target->getCenterPosition();
    }
    if (Sprite* s = sprite->getSprite()) effects::stretchBetween(s, a, b);
    return !mTimeRange.isFinished();
}
