/*
 * Flies a sprite along a curve by turning window progress into a curve parameter t from start to
 * end and writing the resulting centre. The factories refuse to build an effect without both end
 * objects and the map's calls. The two rocket kinds that follow objects keep handles, look both
 * ends up again on each running update and finish early if one is gone. The grenade reads its ends
 * once in the factory and needs neither the map nor the objects afterwards.
 */
#include "native/game/effects/trajectory_affectors.h"

#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Includes the finished state, so the update that closes the window still places the sprite before
// the effect ends.
bool runs(const TimeRange& range) {
    return range.isActive() || range.isFinished();
}

glm::vec2 lerp(glm::vec2 p, glm::vec2 q, float t) {
    return p + (q - p) * t;
}

// The map's calls when both ends are given; null, after a log line, otherwise.
const effects::MapObjectCalls* mapCallsFor(const char* kind, const GameLuaObject* from,
                                           const GameLuaObject* to) {
    // With both ends missing, only the start is reported.
    if (!from || !to) {
        KIV_LOG_WARNING("%s: no %s object\n", kind, from ? "target" : "start");
        return nullptr;
    }
    const effects::MapObjectCalls* map = effects::getMapObjectCalls();
    if (!map) KIV_LOG_WARNING("%s: the map is not running\n", kind);
    return map;
}

// The offset is added after the conversion, so it is in map points, not cells.
glm::vec2 pointsOf(const effects::MapObjectCalls& map, const GameLuaObject* object, glm::vec2 offset) {
    return map.cellToPos(map.getObjectCenter(object)) + offset;
}

} // namespace

namespace effects {

void rocketControlPoints(glm::vec2 from, glm::vec2 to, float launchAngle, glm::vec2 points[3]) {
    // Degrees to radians. From (0, 0) to (100, 0) at 90 degrees the middle point is (0, 50), and
    // the curve passes (25, 25) at t = 0.5. The middle point is a pull, not a place the rocket
    // reaches.
    const float a = launchAngle * 0.017453292f;
    points[0] = from;
    points[1] = from + glm::vec2(std::cos(a), std::sin(a)) * (glm::length(to - from) * 0.5f);
    points[2] = to;
}

glm::vec2 bezier3(const glm::vec2 points[3], float t) {
    return lerp(lerp(points[0], points[1], t), lerp(points[1], points[2], t), t);
}

glm::vec2 bezier4(glm::vec2 points[4], float t) {
    // Each pass blends neighbours and leaves one point fewer: 4, 3, 2, 1. Writing points[i] in
    // place works because the pass reads points[i + 1] before overwriting it. The caller's array
    // is destroyed.
    for (int count = 4; count > 1; --count)
        for (int i = 0; i + 1 < count; ++i)
            points[i] = lerp(points[i], points[i + 1], t);
    return points[0];
}

} // namespace effects

RocketTrajectoryAffector::RocketTrajectoryAffector(float timeStart, float timeEnd, float launchAngle,
                                                   glm::vec2 from, glm::vec2 to)
    : TimeRangeAffector(timeStart, timeEnd) {
    effects::rocketControlPoints(from, to, launchAngle, mPoints);
}

bool RocketTrajectoryAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    if (Sprite* s = sprite->getSprite())
        s->setCenterPosition(effects::bezier3(mPoints, mTimeRange.getProgress()));
    return !mTimeRange.isFinished();
}

AdvancedRocketTrajectoryAffector*
AdvancedRocketTrajectoryAffector::create(float timeStart, float timeEnd, float launchAngle,
                                         GameLuaObject* from, glm::vec2 fromOffset, GameLuaObject* to,
                                         glm::vec2 toOffset) {
    const effects::MapObjectCalls* map = mapCallsFor("AdvancedRocketTrajectoryAffector", from, to);
    if (!map) return nullptr;
    // The centres go in as cells, without offsets, only to fill the base class's curve; update
    // rebuilds it before reading it.
    return new AdvancedRocketTrajectoryAffector(timeStart, timeEnd, launchAngle, from,
                                                map->getObjectCenter(from), fromOffset, to,
                                                map->getObjectCenter(to), toOffset);
}

AdvancedRocketTrajectoryAffector::AdvancedRocketTrajectoryAffector(float timeStart, float timeEnd,
                                                                   float launchAngle, GameLuaObject* from,
                                                                   glm::vec2 fromCell, glm::vec2 fromOffset,
                                                                   GameLuaObject* to, glm::vec2 toCell,
                                                                   glm::vec2 toOffset)
    : RocketTrajectoryAffector(timeStart, timeEnd, launchAngle, fromCell, toCell), mFrom(from), mTo(to),
      mFromOffset(fromOffset), mToOffset(toOffset), mLaunchAngle(launchAngle) {}

bool AdvancedRocketTrajectoryAffector::update(GameSprite* sprite, float dt) {
    // Must be read before the window advances, or the entering update could not be told from later
    // ones. If a long dt enters the window at progress 0.3, the sprite is still shown at t = 0
    // first.
    const bool wasActive = mTimeRange.isActive();
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const effects::MapObjectCalls* map = effects::getMapObjectCalls();
    const GameLuaObject* from = mFrom.get();
    const GameLuaObject* to = mTo.get();
    // Reached only once the window runs, so an end object lost during the delay ends the effect
    // when the window starts, not before.
    if (!map || !from || !to) return false;
    // A window entered on this update starts at the start point.
    const float t = wasActive ? mTimeRange.getProgress() : 0.0f;
    // The curve is built and evaluated in cells, and only the resulting point is converted. The
    // launch angle is therefore measured against the cell axes. Rebuilding each time lets the path
    // follow ends that move.
    effects::rocketControlPoints(map->getObjectCenter(from), map->getObjectCenter(to), mLaunchAngle, mPoints);
    // The offsets are blended in map points: from (0, 40) to (0, 0) at t = 0.25 adds (0, 30).
    if (Sprite* s = sprite->getSprite())
        s->setCenterPosition(map->cellToPos(effects::bezier3(mPoints, t)) +
                             (mFromOffset + (mToOffset - mFromOffset) * t));
    return !mTimeRange.isFinished();
}

MultiRocketTrajectoryAffector* MultiRocketTrajectoryAffector::create(float timeStart, float timeEnd,
                                                                     float height, GameLuaObject* from,
                                                                     glm::vec2 fromOffset, GameLuaObject* to,
                                                                     glm::vec2 toOffset) {
    // Only the check matters here; buildPoints fetches the calls itself.
    if (!mapCallsFor("MultiRocketTrajectoryAffector", from, to)) return nullptr;
    return new MultiRocketTrajectoryAffector(timeStart, timeEnd, height, from, fromOffset, to, toOffset);
}

MultiRocketTrajectoryAffector::MultiRocketTrajectoryAffector(float timeStart, float timeEnd, float height,
                                                             GameLuaObject* from, glm::vec2 fromOffset,
                                                             GameLuaObject* to, glm::vec2 toOffset)
    : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to), mFromOffset(fromOffset),
      mToOffset(toOffset), mHeight(height) {
    // The result can be ignored: update builds the points again, and checks them, before it uses
    // them.
    buildPoints();
}

bool MultiRocketTrajectoryAffector::buildPoints() {
    const effects::MapObjectCalls* map = effects::getMapObjectCalls();
    const GameLuaObject* from = mFrom.get();
    const GameLuaObject* to = mTo.get();
    if (!map || !from || !to) return false;
    // The end points come first because the middle two are derived from them. Between level ends
    // the curve peaks at three quarters of the height: a height of 200 lifts the rocket 150 at t =
    // 0.5.
    mPoints[0] = pointsOf(*map, from, mFromOffset);
    mPoints[1] = mPoints[0] + glm::vec2(0.0f, mHeight);
    mPoints[3] = pointsOf(*map, to, mToOffset);
    mPoints[2] = mPoints[3] + glm::vec2(0.0f, mHeight);
    return true;
}

bool MultiRocketTrajectoryAffector::update(GameSprite* sprite, float dt) {
    const bool wasActive = mTimeRange.isActive();
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    if (!buildPoints()) return false;
    const float t = wasActive ? mTimeRange.getProgress() : 0.0f;
    // bezier4 overwrites its input, so it gets a copy and mPoints stays intact.
    glm::vec2 points[4] = {mPoints[0], mPoints[1], mPoints[2], mPoints[3]};
    if (Sprite* s = sprite->getSprite()) s->setCenterPosition(effects::bezier4(points, t));
    return !mTimeRange.isFinished();
}

GrenadeTrajectoryAffector* GrenadeTrajectoryAffector::create(float timeStart, float timeEnd, float height,
                                                             GameLuaObject* from, glm::vec2 fromOffset,
                                                             GameLuaObject* to, glm::vec2 toOffset) {
    const effects::MapObjectCalls* map = mapCallsFor("GrenadeTrajectoryAffector", from, to);
    if (!map) return nullptr;
    // Both ends are turned into fixed map points here and no handles are kept, so the grenade
    // lands where the target stood even if that object moves or disappears.
    return new GrenadeTrajectoryAffector(timeStart, timeEnd, height, pointsOf(*map, from, fromOffset),
                                         pointsOf(*map, to, toOffset));
}

bool GrenadeTrajectoryAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!runs(mTimeRange)) return true;
    const float t = mTimeRange.getProgress();
    // The arc is added on top of the straight line: a height of 80 gives about 57 at t = 0.25, 80
    // at 0.5 and practically 0 at 1.
    const float arc = mHeight * float(std::sin(3.141592653589793 * double(t)));
    if (Sprite* s = sprite->getSprite()) s->setCenterPosition(mA + (mB - mA) * t + glm::vec2(0.0f, arc));
    return !mTimeRange.isFinished();
}
