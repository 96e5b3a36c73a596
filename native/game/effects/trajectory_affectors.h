// Flights along curves: a rocket on a quadratic Bezier curve that leaves its start at a fixed
// angle, a rocket of a volley that climbs, crosses at a height and comes down (cubic), and a
// grenade on an arc between two points fixed when it is made. Ends are map objects read through
// the map's calls (map_objects.h); a rocket whose end object goes away ends.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/map_objects.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

namespace effects {

// The quadratic curve's control points: from, from + (cos a, sin a) x |to - from| / 2, to, where a
// is the launch angle in degrees from the x axis.
void rocketControlPoints(glm::vec2 from, glm::vec2 to, float launchAngle, glm::vec2 points[3]);
glm::vec2 bezier3(const glm::vec2 points[3], float t); // de Casteljau
glm::vec2 bezier4(glm::vec2 points[4], float t);       // de Casteljau, in place

} // namespace effects

// centre = the curve at the progress; the control points are fixed when it is made.
class RocketTrajectoryAffector : public TimeRangeAffector {
public:
    bool update(GameSprite* sprite, float dt) override;

protected:
    RocketTrajectoryAffector(float timeStart, float timeEnd, float launchAngle, glm::vec2 from, glm::vec2 to);

    glm::vec2 mPoints[3];
};

// The rocket curve rebuilt in cells on every update from the two objects' centres, then taken to
// map points, plus the blended offsets. The first running update puts it at the start.
class AdvancedRocketTrajectoryAffector : public RocketTrajectoryAffector {
    KIV_POOLED_AFFECTOR(AdvancedRocketTrajectoryAffector)
public:
    // Null, after a log line, without both objects (or without the map's calls), or without memory.
    static AdvancedRocketTrajectoryAffector* create(float timeStart, float timeEnd, float launchAngle,
                                                    GameLuaObject* from, glm::vec2 fromOffset,
                                                    GameLuaObject* to, glm::vec2 toOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new AdvancedRocketTrajectoryAffector(*this); }

private:
    AdvancedRocketTrajectoryAffector(float timeStart, float timeEnd, float launchAngle, GameLuaObject* from,
                                     glm::vec2 fromCell, glm::vec2 fromOffset, GameLuaObject* to,
                                     glm::vec2 toCell, glm::vec2 toOffset);

    effects::Target<GameLuaObject> mFrom;
    effects::Target<GameLuaObject> mTo;
    glm::vec2 mFromOffset;
    glm::vec2 mToOffset;
    float mLaunchAngle;
};

// A cubic curve from the start (object centre + offset, in map points) up by the height, across,
// and down onto the target; rebuilt from the objects on every update. The first running update
// puts it at the start.
class MultiRocketTrajectoryAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(MultiRocketTrajectoryAffector)
public:
    // Null, after a log line, without both objects (or without the map's calls), or without memory.
    static MultiRocketTrajectoryAffector* create(float timeStart, float timeEnd, float height,
                                                 GameLuaObject* from, glm::vec2 fromOffset, GameLuaObject* to,
                                                 glm::vec2 toOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new MultiRocketTrajectoryAffector(*this); }

private:
    MultiRocketTrajectoryAffector(float timeStart, float timeEnd, float height, GameLuaObject* from,
                                  glm::vec2 fromOffset, GameLuaObject* to, glm::vec2 toOffset);
    bool buildPoints(); // false when an end object is gone

    effects::Target<GameLuaObject> mFrom;
    effects::Target<GameLuaObject> mTo;
    glm::vec2 mFromOffset;
    glm::vec2 mToOffset;
    glm::vec2 mPoints[4];
    float mHeight;
};

// centre = A + (B - A) t + (0, height sin(pi t)); A and B (object centre + offset, in map points)
// are fixed when it is made.
class GrenadeTrajectoryAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(GrenadeTrajectoryAffector)
public:
    // Null, after a log line, without both objects (or without the map's calls), or without memory.
    static GrenadeTrajectoryAffector* create(float timeStart, float timeEnd, float height,
                                             GameLuaObject* from, glm::vec2 fromOffset, GameLuaObject* to,
                                             glm::vec2 toOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new GrenadeTrajectoryAffector(*this); }

private:
    GrenadeTrajectoryAffector(float timeStart, float timeEnd, float height, glm::vec2 a, glm::vec2 b)
        : TimeRangeAffector(timeStart, timeEnd), mA(a), mB(b), mHeight(height) {}

    glm::vec2 mA;
    glm::vec2 mB;
    float mHeight;
};
