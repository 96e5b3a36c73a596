// Particle emitters: game sprites made from a template at a steady rate while the emitter's range
// runs. EmitterAffector drops them along the path of its own sprite; RectEmitterAffector scatters
// them over a rectangle around its sprite or a map object, and may make them ride along with it.
// An emitter whose template (or followed object) goes away ends.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/map_objects.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

#include <cstdint>

class GameSpriteTemplate;

namespace effects {

// Particles one update may make at most; the rest of a longer backlog is dropped, so a tiny
// interval or a long frame cannot stall the frame.
constexpr int kMaxEmissionsPerUpdate = 256;

} // namespace effects

class EmitterAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(EmitterAffector)
public:
    // Null, after a log line, without a template, for an interval that is not positive, or without
    // memory. A negative random interval counts as 0.
    static EmitterAffector* create(float timeStart, float timeEnd, GameSpriteTemplate* recipe, float interval,
                                   float randomInterval, int16_t layerOffset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new EmitterAffector(*this); }

private:
    EmitterAffector(float timeStart, float timeEnd, GameSpriteTemplate* recipe, float interval,
                    float randomInterval, int16_t layerOffset);
    void drawInterval();

    effects::Target<GameSpriteTemplate> mTemplate;
    float mInterval;
    float mRandomInterval;
    float mCurrentInterval;
    float mAccumulated = 0.0f;
    glm::vec2 mLastPoint{0.0f};
    bool mFirstUpdate = true;
    int16_t mLayerOffset;
};

// Particles at random points of a rectangle (offset and size) around the emitter's sprite or a
// followed map object. The rectangle form leaves each on a random layer in layer..layer + spread,
// turned by angle + random01 x angle spread. The follow forms attach to each particle, for the
// follow window of its own clock, a FollowPositionAffector on the object (the layer is the layer
// offset) or a FollowSpriteAffector and a FollowLayerAffector on the emitter's sprite.
class RectEmitterAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(RectEmitterAffector)
public:
    // Null, after a log line, as for EmitterAffector; a negative layer spread counts as 0.
    static RectEmitterAffector* create(float timeStart, float timeEnd, GameSpriteTemplate* recipe,
                                       float interval, float randomInterval, glm::vec2 offset, glm::vec2 size,
                                       int32_t layer, int16_t layerSpread, float angle, float angleSpread);
    // Null, after a log line, as above and without a followed object (or without the map's calls).
    static RectEmitterAffector* createFollowingObject(float timeStart, float timeEnd,
                                                      GameSpriteTemplate* recipe, float interval,
                                                      float randomInterval, glm::vec2 offset, glm::vec2 size,
                                                      int32_t layerOffset, GameLuaObject* followed,
                                                      float followStart, float followEnd);
    static RectEmitterAffector* createFollowingSprite(float timeStart, float timeEnd,
                                                      GameSpriteTemplate* recipe, float interval,
                                                      float randomInterval, int32_t layerOffset,
                                                      float followStart, float followEnd);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new RectEmitterAffector(*this); }

private:
    RectEmitterAffector(float timeStart, float timeEnd, GameSpriteTemplate* recipe, float interval,
                        float randomInterval, glm::vec2 offset, glm::vec2 size, int32_t layer,
                        int16_t layerSpread, float angle, float angleSpread);
    void emit(GameSprite* sprite, GameSpriteTemplate* recipe);
    void follow(GameSprite* particle, GameSprite* sprite, glm::vec2 relative);

    effects::Target<GameSpriteTemplate> mTemplate;
    float mInterval;
    float mRandomInterval;
    float mCurrentInterval;
    float mAccumulated = 0.0f;
    glm::vec2 mOffset;
    glm::vec2 mSize;
    int32_t mLayer;
    int16_t mLayerSpread;
    float mAngle;
    float mAngleSpread;
    effects::Target<GameLuaObject> mFollowed;
    float mFollowStart = 0.0f;
    float mFollowEnd = 0.0f;
    bool mFollow = false;
};
