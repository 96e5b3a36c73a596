/*
 * Moves a game sprite by writing the centre of its inner Sprite. The windowed kinds first advance
 * their window, leave the sprite alone until it starts, still act on the update that finishes it,
 * and return false then. The inner Sprite is fetched on each call and may be null; the window
 * still advances in that case. Kinds that add to the present centre build on whatever else moved
 * the sprite before them.
 */
#include "native/game/effects/move_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"

#include <cmath>

namespace {

// The random point of the box lo..hi, y drawn first.
glm::vec2 randomInBox(glm::vec2 lo, glm::vec2 hi) {
    // The order in which function arguments are evaluated is not fixed in C++, so two draws inside
    // the constructor call could swap x and y between compilers. The named y pins the order.
    const float y = effects::randomIn(lo.y, hi.y);
    return glm::vec2(effects::randomIn(lo.x, hi.x), y);
}

// One full turn per period of elapsed time: elapsed 0.5 with period 2 gives pi / 2, where the
// cosine is 0. The period is a divisor and must not be 0.
float phaseOf(const TimeRange& range, float period) {
    return float(double(range.getElapsed() / period) * 2.0 * M_PI);
}

} // namespace

bool PositionAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (mTimeRange.isActive() || mTimeRange.isFinished()) {
        if (Sprite* s = sprite->getSprite())
            s->setCenterPosition(mFrom + (mTo - mFrom) * mTimeRange.getProgress());
    }
    return !mTimeRange.isFinished();
}

void RandomPositionAffector::apply(GameSprite* sprite) {
    // Built on the game sprite's own position, so the inner sprite's earlier centre is discarded.
    if (Sprite* s = sprite->getSprite())
        s->setCenterPosition(sprite->getPosition() + mPosition + randomInBox(glm::vec2(0.0f), mRange));
}

void RandomPositionOffsetAffector::apply(GameSprite* sprite) {
    // Half the range to each side: a range of (4, 6) shifts x by -2 to 2 and y by -3 to 3.
    if (Sprite* s = sprite->getSprite())
        s->setCenterPosition(s->getCenterPosition() + mOffset + randomInBox(-mRange * 0.5f, mRange * 0.5f));
}

bool FloatAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (s && (mTimeRange.isActive() || mTimeRange.isFinished())) {
        glm::vec2 centre = s->getCenterPosition();
        // The step is not scaled by dt, so the total drift depends on the number of updates. With
        // offset 0 and amplitude 4 it is +2 at phase 0 and -2 half a period later.
        centre.y += mOffset + std::cos(phaseOf(mTimeRange, mPeriod)) * mAmplitude * 0.5f;
        s->setCenterPosition(centre);
    }
    return !mTimeRange.isFinished();
}

bool FloatVecAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (s && (mTimeRange.isActive() || mTimeRange.isFinished())) {
        const float c = std::cos(phaseOf(mTimeRange, mPeriod));
        s->setCenterPosition(s->getCenterPosition() + mOffset + c * mAmplitude * 0.5f);
    }
    return !mTimeRange.isFinished();
}

VelocityAffector::VelocityAffector(float timeStart, float timeEnd, glm::vec2 velocity,
                                   glm::vec2 randomVelocity, glm::vec2 acceleration,
                                   glm::vec2 randomAcceleration, float accelerationStart,
                                   float accelerationEnd)
    : TimeRangeAffector(timeStart, timeEnd), mAccelerationRange(accelerationStart, accelerationEnd),
      mVelocity(velocity), mAcceleration(acceleration), mRandomVelocity(randomVelocity),
      mRandomAcceleration(randomAcceleration), mRandomise(true), mOffsetMode(false) {}

VelocityAffector::VelocityAffector(float timeStart, float timeEnd, glm::vec2 velocity, glm::vec2 acceleration,
                                   float accelerationStart, float accelerationEnd, bool offsetMode)
    : TimeRangeAffector(timeStart, timeEnd), mAccelerationRange(accelerationStart, accelerationEnd),
      mVelocity(velocity), mAcceleration(acceleration), mRandomVelocity(0.0f), mRandomAcceleration(0.0f),
      mRandomise(false), mOffsetMode(offsetMode) {}

bool VelocityAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    // Ticks while the main window is still waiting too, so both windows count from the same
    // moment.
    mAccelerationRange.update(dt);
    if (mTimeRange.isActive() || mTimeRange.isFinished()) {
        if (mFirstUpdate) {
            // The draw happens once. A copy made before this point carries the flag still set and
            // draws its own values; a later copy shares the drawn ones. One random factor scales
            // both axes, so the random part keeps its direction.
            mFirstUpdate = false;
            if (mRandomise) {
                mVelocity += math::random01() * mRandomVelocity;
                mAcceleration += math::random01() * mRandomAcceleration;
            }
        }
        // A finished acceleration window keeps accelerating until the main window ends.
        if (mAccelerationRange.isActive() || mAccelerationRange.isFinished()) mVelocity += mAcceleration * dt;
        // The velocity has already been raised for this step: from rest with acceleration 10 and
        // dt 0.1 it is 1, and the first move is 0.1.
        if (Sprite* s = sprite->getSprite()) {
            if (mOffsetMode) {
                // At velocity 10 and dt 0.1 the offset grows 1, 2, 3. If nothing else resets the
                // centre between updates, it has then moved 1, 3 and 6 in total.
                mOffset += mVelocity * dt;
                s->setCenterPosition(s->getCenterPosition() + mOffset);
            } else {
                s->setCenterPosition(s->getCenterPosition() + mVelocity * dt);
            }
        }
    }
    return !mTimeRange.isFinished();
}
