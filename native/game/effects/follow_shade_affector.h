// A delayed shade of a walking unit or hero: every 0.1 s it records where the unit's map object is
// (plus an offset), the unit sprite's layer - 1 and its animation, and walks its own animated sprite
// along that path at a per-axis speed. When the unit dies (or its sprite goes) recording stops and
// the shade walks to the last point and stays there until its window ends.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/map_objects.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

class AnimSprite;
class Sprite;

class FollowShadeAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FollowShadeAffector)
public:
    struct PointState {
        glm::vec2 position; // map points
        int32_t layer;
        int32_t frameStorageId;
    };

    // Null, after a log line, without a target or an owner, for an owner that no unit or hero logic
    // drives, without the map's calls, or without memory.
    static FollowShadeAffector* create(float timeStart, float timeEnd, AnimSprite* target, glm::vec2 speed,
                                       GameLuaObject* owner, glm::vec2 offset);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override; // cannot be copied: reports it and gives null
    const std::vector<PointState>& getPath() const { return mPath; }

private:
    FollowShadeAffector(float timeStart, float timeEnd, Sprite* target, glm::vec2 speed, GameLuaObject* owner,
                        glm::vec2 offset)
        : TimeRangeAffector(timeStart, timeEnd), mTarget(target), mSpeed(speed), mOffset(offset),
          mOwner(owner) {}
    AnimSprite* target() const; // null once the unit died or its sprite went
    void record(AnimSprite* target, glm::vec2 ownerPosition);
    void show(AnimSprite* shade, const PointState& point);

    effects::Target<Sprite> mTarget;
    bool mTargetAlive = true;
    glm::vec2 mSpeed;
    bool mShown = false;
    glm::vec2 mOffset;
    std::vector<PointState> mPath;
    float mSampleTimer = 0.0f;
    int32_t mPointIndex = -1;
    glm::vec2 mCurrent{0.0f};
    effects::Target<GameLuaObject> mOwner;
};
