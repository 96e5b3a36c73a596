// Effects that turn, scale and re-layer a game sprite: rotation ramps, a random spin, a rotation
// along the direction of movement, scale ramps, a pulsing scale and a layer that follows the
// sprite's height on screen.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

#include <cstdint>

class RotateAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(RotateAffector)
public:
    RotateAffector(float timeStart, float timeEnd, float angleFrom, float angleTo)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(angleFrom), mTo(angleTo) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new RotateAffector(*this); }

private:
    float mFrom;
    float mTo;
};

// Turns by base + random01 x random radians (drawn once) over the window; 0 before the start.
class RandomRotateAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(RandomRotateAffector)
public:
    RandomRotateAffector(float timeStart, float timeEnd, float baseTurn, float randomTurn);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new RandomRotateAffector(*this); }
    float getTotalTurn() const { return mTotalTurn; }

private:
    float mBaseTurn;
    float mRandomTurn;
    float mTotalTurn;
};

// Points the sprite along its last move, plus an offset in degrees.
class RotateOnTrajectoryAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(RotateOnTrajectoryAffector)
public:
    RotateOnTrajectoryAffector(float timeStart, float timeEnd, float angleOffset, glm::vec2 previous)
        : TimeRangeAffector(timeStart, timeEnd), mAngleOffset(angleOffset), mPrevious(previous) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new RotateOnTrajectoryAffector(*this); }

private:
    float mAngleOffset;
    glm::vec2 mPrevious;
};

class ScaleAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(ScaleAffector)
public:
    ScaleAffector(float timeStart, float timeEnd, glm::vec2 from, glm::vec2 to)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new ScaleAffector(*this); }

protected:
    glm::vec2 mFrom;
    glm::vec2 mTo;
};

// A scale ramp from a random scale in minimum..maximum to that scale x factor; proportional uses the
// x values for both axes. A clone draws a new scale and starts again.
class RandomScaleAffector : public ScaleAffector {
    KIV_POOLED_AFFECTOR(RandomScaleAffector)
public:
    RandomScaleAffector(float timeStart, float timeEnd, glm::vec2 minimum, glm::vec2 maximum,
                        glm::vec2 factor, bool proportional);
    Affector* clone() const override;
    glm::vec2 getFrom() const { return mFrom; }

private:
    glm::vec2 mMinimum;
    glm::vec2 mMaximum;
    glm::vec2 mFactor;
    bool mProportional;
};

// scale = A + (B - A) x cos(2 pi phase / period) while active; the last scale stays at the end.
class ScalePulseAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(ScalePulseAffector)
public:
    ScalePulseAffector(float timeStart, float timeEnd, glm::vec2 scaleA, glm::vec2 scaleB, float period)
        : TimeRangeAffector(timeStart, timeEnd), mScaleA(scaleA), mScaleB(scaleB), mPeriod(period) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new ScalePulseAffector(*this); }

private:
    glm::vec2 mScaleA;
    glm::vec2 mScaleB;
    float mPeriod;
    float mPhase = 0.0f;
};

// Sorts the sprite by its height as map objects are sorted (1000 + centre y + offset), once at the
// start and once half-way.
class UpdateLayerAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(UpdateLayerAffector)
public:
    UpdateLayerAffector(float timeStart, float timeEnd, int32_t layerOffset)
        : TimeRangeAffector(timeStart, timeEnd), mLayerOffset(layerOffset) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new UpdateLayerAffector(*this); }

private:
    int32_t mLayerOffset;
    bool mFirstLayerSet = false;
    bool mHalfLayerSet = false;
};
