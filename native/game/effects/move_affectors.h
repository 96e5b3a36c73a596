// Effects that move a game sprite's centre: a straight move, one-shot jumps to a random place,
// floating wobbles and a motion with velocity and acceleration.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/timerange.h"

#include <glm/vec2.hpp>

class PositionAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(PositionAffector)
public:
    PositionAffector(float timeStart, float timeEnd, glm::vec2 from, glm::vec2 to)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new PositionAffector(*this); }

private:
    glm::vec2 mFrom;
    glm::vec2 mTo;
};

// After the delay: centre = the game sprite's own position + position + a random point of the box
// (0, 0)..range.
class RandomPositionAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(RandomPositionAffector)
public:
    RandomPositionAffector(float delay, glm::vec2 position, glm::vec2 range)
        : SetValueAffector(delay), mPosition(position), mRange(range) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new RandomPositionAffector(mDelay, mPosition, mRange); }

private:
    glm::vec2 mPosition;
    glm::vec2 mRange;
};

// After the delay: centre += offset + a random point of a box of the range's size around (0, 0).
class RandomPositionOffsetAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(RandomPositionOffsetAffector)
public:
    RandomPositionOffsetAffector(float delay, glm::vec2 offset, glm::vec2 range)
        : SetValueAffector(delay), mOffset(offset), mRange(range) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new RandomPositionOffsetAffector(mDelay, mOffset, mRange); }

private:
    glm::vec2 mOffset;
    glm::vec2 mRange;
};

// Adds offset + cos(2 pi elapsed / period) x amplitude / 2 to the centre's y on every update while
// active (so the move adds up frame by frame).
class FloatAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FloatAffector)
public:
    FloatAffector(float timeStart, float timeEnd, float period, float offset, float amplitude)
        : TimeRangeAffector(timeStart, timeEnd), mPeriod(period), mOffset(offset), mAmplitude(amplitude) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new FloatAffector(*this); }

private:
    float mPeriod;
    float mOffset;
    float mAmplitude;
};

// FloatAffector on both axes with one phase.
class FloatVecAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(FloatVecAffector)
public:
    FloatVecAffector(float timeStart, float timeEnd, float period, float offsetX, float amplitudeX,
                     float offsetY, float amplitudeY)
        : TimeRangeAffector(timeStart, timeEnd), mPeriod(period), mOffset(offsetX, offsetY),
          mAmplitude(amplitudeX, amplitudeY) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new FloatVecAffector(*this); }

private:
    float mPeriod;
    glm::vec2 mOffset;
    glm::vec2 mAmplitude;
};

// Moves by velocity x dt while its range runs; the acceleration adds to the velocity from the
// acceleration start on. The random form adds random01 x the random vectors on the first running
// update. In offset mode the whole offset gathered so far is added on every update.
class VelocityAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(VelocityAffector)
public:
    VelocityAffector(float timeStart, float timeEnd, glm::vec2 velocity, glm::vec2 randomVelocity,
                     glm::vec2 acceleration, glm::vec2 randomAcceleration, float accelerationStart,
                     float accelerationEnd);
    VelocityAffector(float timeStart, float timeEnd, glm::vec2 velocity, glm::vec2 acceleration,
                     float accelerationStart, float accelerationEnd, bool offsetMode);
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new VelocityAffector(*this); }
    glm::vec2 getVelocity() const { return mVelocity; }
    glm::vec2 getAcceleration() const { return mAcceleration; }

private:
    TimeRange mAccelerationRange;
    glm::vec2 mVelocity;
    glm::vec2 mAcceleration;
    glm::vec2 mRandomVelocity;
    glm::vec2 mRandomAcceleration;
    bool mRandomise;
    bool mFirstUpdate = true;
    bool mOffsetMode;
    glm::vec2 mOffset{0.0f};
};
