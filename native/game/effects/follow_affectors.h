// Effects that tie a game sprite to other things on screen: the draw layer of another sprite or map
// object, a place at an offset from a map object or a sprite, a move between two map positions,
// and a stretch that spans two moving ends. Map objects are read through the map's calls
// (map_objects.h); every target is read afresh on each update. A target that goes away ends the
// effect.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/map_objects.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

#include <cstdint>

class Sprite;

// layer = the target's layer (a sprite's, or a map object's draw order) + offset.
class FollowLayerAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FollowLayerAffector)
public:
    // Null, after a log line, without a target (or without the map's calls), or without memory.
    static FollowLayerAffector* create(float timeStart, float timeEnd, GameLuaObject* target,
                                       int32_t layerOffset);
    static FollowLayerAffector* create(float timeStart, float timeEnd, Sprite* target, int32_t layerOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new FollowLayerAffector(*this); }

private:
    FollowLayerAffector(float timeStart, float timeEnd, int32_t layerOffset)
        : TimeRangeAffector(timeStart, timeEnd), mLayerOffset(layerOffset) {}

    int32_t mLayerOffset;
    effects::Target<Sprite> mSprite;
    effects::Target<GameLuaObject> mObject;
};

// centre = the object's centre in map points + offset; with a layer offset of 0 or more, layer =
// the object's draw order + layer offset.
class FollowPositionAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FollowPositionAffector)
public:
    // Null, after a log line, without a target (or without the map's calls), or without memory.
    static FollowPositionAffector* create(float timeStart, float timeEnd, GameLuaObject* target,
                                          glm::vec2 offset, int32_t layerOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new FollowPositionAffector(*this); }

private:
    FollowPositionAffector(float timeStart, float timeEnd, GameLuaObject* target, glm::vec2 offset,
                           int32_t layerOffset)
        : TimeRangeAffector(timeStart, timeEnd), mTarget(target), mOffset(offset), mLayerOffset(layerOffset) {
    }

    effects::Target<GameLuaObject> mTarget;
    glm::vec2 mOffset;
    int32_t mLayerOffset;
};

// centre = the target's centre + offset; with rotation the offset turns with the target's angle
// and the sprite takes that angle.
class FollowSpriteAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FollowSpriteAffector)
public:
    // Null, after a log line, without a target, or without memory.
    static FollowSpriteAffector* create(float timeStart, float timeEnd, Sprite* target, glm::vec2 offset,
                                        bool withRotation);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new FollowSpriteAffector(*this); }

private:
    FollowSpriteAffector(float timeStart, float timeEnd, Sprite* target, glm::vec2 offset, bool withRotation)
        : TimeRangeAffector(timeStart, timeEnd), mOffset(offset), mTarget(target),
          mWithRotation(withRotation) {}

    glm::vec2 mOffset;
    effects::Target<Sprite> mTarget;
    bool mWithRotation;
};

// From one map position to another (both read on every update), the offsets blended alike; with
// acceleration the share of the way is progress squared. A clone starts again.
class MoveFromObjectToObjectAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(MoveFromObjectToObjectAffector)
public:
    // Null, after a log line, without both positions (or without the map's calls), or without memory.
    static MoveFromObjectToObjectAffector* create(float timeStart, float timeEnd, GamePosition* from,
                                                  glm::vec2 fromOffset, GamePosition* to, glm::vec2 toOffset,
                                                  bool withAcceleration);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override;

private:
    MoveFromObjectToObjectAffector(float timeStart, float timeEnd, effects::Target<GamePosition> from,
                                   glm::vec2 fromOffset, effects::Target<GamePosition> to, glm::vec2 toOffset,
                                   bool withAcceleration)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to), mFromOffset(fromOffset),
          mToOffset(toOffset), mWithAcceleration(withAcceleration) {}

    effects::Target<GamePosition> mFrom;
    effects::Target<GamePosition> mTo;
    glm::vec2 mFromOffset;
    glm::vec2 mToOffset;
    bool mWithAcceleration;
};

// Stretches the sprite along its x axis between two map objects (centre + offset each), each end
// pushed out along the line by its overlap's x and sideways by its y.
class StretchSpriteBetweenPointsWithOverlapAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(StretchSpriteBetweenPointsWithOverlapAffector)
public:
    // Null, after a log line, without both objects (or without the map's calls), or without memory.
    static StretchSpriteBetweenPointsWithOverlapAffector* create(float timeStart, float timeEnd,
                                                                 GameLuaObject* a, glm::vec2 offsetA,
                                                                 glm::vec2 overlapA, GameLuaObject* b,
                                                                 glm::vec2 offsetB, glm::vec2 overlapB);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new StretchSpriteBetweenPointsWithOverlapAffector(*this); }

private:
    StretchSpriteBetweenPointsWithOverlapAffector(float timeStart, float timeEnd, GameLuaObject* a,
                                                  glm::vec2 offsetA, glm::vec2 overlapA, GameLuaObject* b,
                                                  glm::vec2 offsetB, glm::vec2 overlapB)
        : TimeRangeAffector(timeStart, timeEnd), mA(a), mB(b), mOffsetA(offsetA), mOverlapA(overlapA),
          mOffsetB(offsetB), mOverlapB(overlapB) {}

    effects::Target<GameLuaObject> mA;
    effects::Target<GameLuaObject> mB;
    glm::vec2 mOffsetA;
    glm::vec2 mOverlapA;
    glm::vec2 mOffsetB;
    glm::vec2 mOverlapB;
};

// Stretches the sprite between two ends, each a sprite's centre (or, for end A, a map object's)
// plus an offset; an end without a target is its bare offset.
class StretchSpriteBetweenSpritesAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(StretchSpriteBetweenSpritesAffector)
public:
    // Null without memory, and for a map object without the map's calls.
    static StretchSpriteBetweenSpritesAffector* create(float timeStart, float timeEnd, Sprite* a,
                                                       glm::vec2 offsetA, Sprite* b, glm::vec2 offsetB);
    static StretchSpriteBetweenSpritesAffector* create(float timeStart, float timeEnd, GameLuaObject* a,
                                                       glm::vec2 offsetA, Sprite* b, glm::vec2 offsetB);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new StretchSpriteBetweenSpritesAffector(*this); }

private:
    StretchSpriteBetweenSpritesAffector(float timeStart, float timeEnd, glm::vec2 offsetA, Sprite* b,
                                        glm::vec2 offsetB)
        : TimeRangeAffector(timeStart, timeEnd), mOffsetA(offsetA), mSpriteB(b), mOffsetB(offsetB) {}

    effects::Target<Sprite> mSpriteA;
    effects::Target<GameLuaObject> mObjectA;
    glm::vec2 mOffsetA;
    effects::Target<Sprite> mSpriteB;
    glm::vec2 mOffsetB;
};

namespace effects {

// Spans the sprite from b to a: x scale = |a - b| / width (kept for a sprite without width), the
// angle of the line from b to a, the centre half-way.
void stretchBetween(Sprite* sprite, glm::vec2 a, glm::vec2 b);
// Degrees of the direction (x, y).
float degreesOf(glm::vec2 direction);

} // namespace effects
